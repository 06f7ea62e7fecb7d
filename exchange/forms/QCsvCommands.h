#pragma once

#include "exchange/forms/QFExportCSVPruv.h"
#include "exchange/forms/QFImportCSVPruv.h"

#include <QString>

#include <functional>

class QWidget;

namespace pelorn {
class TFTable;
}
namespace pelorn::data {
class TdmAbs;
}
namespace pelorn::dataset {
class TDataSource;
}
namespace pelorn::shell {
class TfmAbsDb;
}

namespace pelorn::exchange::forms {

// Installs the CSV wizards as the "&Import" and "&Export" commands of every
// agenda window (TfmAbsDb::SetDataExchangeCommands): the table of the active
// grid, all duplicate options, no master option. ImportExportDir answers
// the main window's folder of import and export files, which the other
// exports propose too (shell::SetExportFolderSource); SetImportExportDir
// takes the folder of the file chosen in either wizard.
void InstallDataExchangeCommands(std::function<QString()> importExportDir,
                                 std::function<void(const QString&)> setImportExportDir = {});
// The folder the installed commands start in (empty before they are installed).
QString CsvImportExportDir();
// Makes Dir the folder of the next import or export (the main window's).
void SetCsvImportExportDir(const QString& dir);

// The window's import command for a table: asks for the file in the
// import/export folder (shell::ExportFolder: another existing folder when
// that one is missing), keeps the chosen file's folder as that folder and
// runs the import wizard with Options; the table is read again afterwards.
void RunCsvImportCommand(QWidget* parent, TFTable& table, const TImportCsvOptions& options);
// The window's export command for a data source: the export wizard ticks
// the fields the window's grid of the source shows.
void RunCsvExportCommand(shell::TfmAbsDb& form, dataset::TDataSource* source, TExportCsvOptions options = {});

}  // namespace pelorn::exchange::forms
