#include "exchange/forms/QCsvCommands.h"

#include "data/DAbs.h"
#include "exchange/forms/QFExportCSVPruv.h"
#include "exchange/forms/QFImportCSVPruv.h"
#include "foundation/FDBTable.h"
#include "foundation/forms/FSysUtils.h"
#include "platform/dataset/TDataSource.h"
#include "shell/framework/QFAbsDb.h"

#include <QFileDialog>

namespace pelorn::exchange::forms {

namespace {

std::function<QString()>& ImportExportDirSource()
{
    static std::function<QString()> source;
    return source;
}

data::TdmAbs* OwnerOf(const dataset::TDataSet* dataSet)
{
    for (data::TdmAbs* module : data::TdmAbs::Modules())
        if (module->OwnsDataSet(dataSet))
            return module;
    return nullptr;
}

}  // namespace

QString CsvImportExportDir()
{
    return ImportExportDirSource() ? ImportExportDirSource()() : QString();
}

void InstallDataExchangeCommands(std::function<QString()> importExportDir)
{
    ImportExportDirSource() = importExportDir;
    shell::TfmAbsDb::TDataExchangeCommands commands;
    commands.Import = [importExportDir](shell::TfmAbsDb& form) {
        dataset::TDataSource* source = form.GetActiveDataSource();
        auto* table = source ? dynamic_cast<TFTable*>(source->DataSet()) : nullptr;
        if (!table || !table->Active())
            return;
        const QString file = QFileDialog::getOpenFileName(
            &form, QStringLiteral("Import"), importExportDir ? importExportDir() : QString(),
            QStringLiteral("Textové CSV soubory (*.csv);;Textové soubory (*.txt);;Všechny soubory (*)"));
        if (file.isEmpty())
            return;
        RunImportCSVWizard(file, OwnerOf(table), *table, TImportCsvOptions{}, &form);
    };
    commands.Export = [importExportDir](shell::TfmAbsDb& form) {
        dataset::TDataSource* source = form.GetActiveDataSource();
        dataset::TDataSet* dataSet = source ? source->DataSet() : nullptr;
        if (!dataSet || !dataSet->Active())
            return;
        TExportCsvOptions options;
        TFDBGrid* grid = form.FindGridOfDataSource(source);
        if (grid)
            options.ShownInGrid = [grid](dataset::TField* field) { return GridHasColumnForField(field, grid); };
        options.ImportExportDir = importExportDir ? importExportDir() : QString();
        RunExportCSVWizard(*dataSet, options, &form);
    };
    shell::TfmAbsDb::SetDataExchangeCommands(std::move(commands));
}

}  // namespace pelorn::exchange::forms
