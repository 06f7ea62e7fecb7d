#pragma once

#include <QString>

#include <functional>

namespace pelorn::exchange::forms {

// Installs the CSV wizards as the "&Import" and "&Export" commands of every
// agenda window (TfmAbsDb::SetDataExchangeCommands): the table of the active
// grid, all duplicate options, no master option. ImportExportDir answers
// the main window's folder of import and export files.
void InstallDataExchangeCommands(std::function<QString()> importExportDir);
// The folder the installed commands start in (empty before they are installed).
QString CsvImportExportDir();

}  // namespace pelorn::exchange::forms
