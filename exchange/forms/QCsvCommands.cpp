/*
 * Starts the CSV import and export wizards from an agenda window and keeps the getter and setter
 * of the folder they begin in. InstallDataExchangeCommands ties this together: it stores the two
 * functions in one shared static, passes the getter on to the shell and registers two lambdas as
 * the window commands. Each lambda takes the form's active data source and goes through the
 * matching Run function, which returns quietly when the dataset is not open.
 */
#include "exchange/forms/QCsvCommands.h"

#include "data/DAbs.h"
#include "foundation/FDBTable.h"
#include "foundation/forms/FSysUtils.h"
#include "platform/dataset/TDataSource.h"
#include "framework/QFAbsDb.h"
#include "framework/QFUnivExport.h"

#include <QFileDialog>
#include <QFileInfo>

namespace pelorn::exchange::forms {

namespace {

struct TImportExportDir {
    std::function<QString()> Get;
    std::function<void(const QString&)> Set;
};

// Both functions are empty until installation, so callers test them before the call.
TImportExportDir& ImportExportDirSource()
{
    static TImportExportDir source;
    return source;
}

// Null when no module claims the dataset.
data::TdmAbs* OwnerOf(const dataset::TDataSet* dataSet)
{
    for (data::TdmAbs* module : data::TdmAbs::Modules())
        if (module->OwnsDataSet(dataSet))
            return module;
    return nullptr;
}

}  // namespace

QString CsvImportExportDir() { return ImportExportDirSource().Get ? ImportExportDirSource().Get() : QString(); }

void SetCsvImportExportDir(const QString& dir)
{
    if (ImportExportDirSource().Set && !dir.isEmpty())
        ImportExportDirSource().Set(dir);
}

void RunCsvImportCommand(QWidget* parent, TFTable& table, const TImportCsvOptions& options)
{
    if (!table.Active())
        return;
    // Both cases of the extensions are offered: files from other systems
    // often carry upper-case ones.
    const QString file = QFileDialog::getOpenFileName(
        parent, QStringLiteral("Import"), shell::ExportFolder(),
        QStringLiteral("Textové CSV soubory (*.csv *.CSV);;Textové soubory (*.txt *.TXT);;Všechny soubory (*)"));
    if (file.isEmpty())
        return;
    // Stored before the wizard runs, so the folder is kept even if the import is then given up.
    SetCsvImportExportDir(QFileInfo(file).absolutePath());
    RunImportCSVWizard(file, OwnerOf(&table), table, options, parent);
    table.Refresh();
}

void RunCsvExportCommand(shell::TfmAbsDb& form, dataset::TDataSource* source, TExportCsvOptions options)
{
    dataset::TDataSet* dataSet = source ? source->DataSet() : nullptr;
    if (!dataSet || !dataSet->Active())
        return;
    // A test passed in by the caller wins. The lambda holds a bare grid pointer, so the grid must
    // outlive the wizard; with no grid found the test stays empty and the wizard takes every field
    // as shown.
    if (!options.ShownInGrid)
        if (TFDBGrid* grid = form.FindGridOfDataSource(source))
            options.ShownInGrid = [grid](dataset::TField* field) { return GridHasColumnForField(field, grid); };
    if (options.ImportExportDir.isEmpty())
        options.ImportExportDir = shell::ExportFolder();
    RunExportCSVWizard(*dataSet, options, &form);
}

void InstallDataExchangeCommands(std::function<QString()> importExportDir,
                                 std::function<void(const QString&)> setImportExportDir)
{
    ImportExportDirSource() = {std::move(importExportDir), std::move(setImportExportDir)};
    // The universal export and the saved reports propose the same folder.
    shell::SetExportFolderSource(ImportExportDirSource().Get);
    shell::TfmAbsDb::TDataExchangeCommands commands;
    commands.Import = [](shell::TfmAbsDb& form) {
        dataset::TDataSource* source = form.GetActiveDataSource();
        // The cast yields null for a dataset that is not a TFTable, and the command then does
        // nothing.
        if (auto* table = source ? dynamic_cast<TFTable*>(source->DataSet()) : nullptr)
            RunCsvImportCommand(&form, *table, TImportCsvOptions{});
    };
    commands.Export = [](shell::TfmAbsDb& form) { RunCsvExportCommand(form, form.GetActiveDataSource()); };
    shell::TfmAbsDb::SetDataExchangeCommands(std::move(commands));
}

}  // namespace pelorn::exchange::forms
