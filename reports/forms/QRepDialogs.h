#pragma once

// The windows of the report questions and of long walks: the program's ask
// dialogs answer the report questions, the progress window runs the walks
// with "Storno". Installed once at start.
namespace pelorn::reports {

void InstallReportDialogs();
void UninstallReportDialogs();

}  // namespace pelorn::reports
