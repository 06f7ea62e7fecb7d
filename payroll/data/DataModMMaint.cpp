// The data phase of the payroll maintenance: the tables made ready, the
// recalculations of the wages, the leave and the yearly bases, the record
// check of every payroll table when the item asks for it, and the end of
// the maintenance, each step reported in the item's protocol.
#include "payroll/data/DataModM.h"

#include "admin/data/QGUdrzbaItem.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "platform/dataset/TField.h"

#include <functional>

namespace pelorn::payroll {

using dataset::TDataSetState;
using namespace Qt::Literals::StringLiterals;

namespace {

// One step of the protocol: begun when made, ended when it goes; an
// exception of its work becomes a line of its errors. Answers whether the
// work ended without an error.
bool RunStep(admin::TUdrzbaItem* item, const QString& caption, const std::function<void(QStringList& errors)>& work)
{
    QStringList *warnings = nullptr, *errors = nullptr, *critical = nullptr;
    admin::BeginStep(item, caption, warnings, errors, critical);
    QStringList own;
    QStringList& lines = errors ? *errors : own;
    const int before = int(lines.size());
    try {
        work(lines);
    } catch (const std::exception& e) {
        lines.append(admin::OneLine(admin::FailureText(e)));
    }
    const bool ok = lines.size() == before;
    admin::EndStep(item);
    return ok;
}

}  // namespace

void TdmM::SetMaintenanceSteps(TMaintenanceSteps steps) { m_maintenanceSteps = std::move(steps); }

void TdmM::RunMaintenance() { MaintainData(admin::CurrentUdrzbaItem()); }

void TdmM::MaintainData(admin::TUdrzbaItem* item)
{
    if (!IsFirmaOpen())
        return;
    // Nothing runs while a payroll record waits to be saved.
    const bool ready = RunStep(item, u"Inicializace tabulek mezd"_s, [this](QStringList& errors) {
        QString names;
        for (TFTable* t : Tables())
            data::CollectEditingTable(*t, names);
        if (!names.isEmpty())
            errors.append(u"Tabulky mezd obsahují rozpracované a neuložené záznamy [%1]."_s.arg(names));
    });
    if (!ready)
        return;
    const std::pair<QString, std::function<void(admin::TUdrzbaItem*)>*> recalcs[] = {
        {u"Přepočet měsíčních mezd"_s, &m_maintenanceSteps.RecalcWages},
        {u"Přepočet dovolené"_s, &m_maintenanceSteps.RecalcLeave},
        {u"Přepočet ročních vyměřovacích základů"_s, &m_maintenanceSteps.RecalcYearlyBases},
    };
    for (const auto& [caption, step] : recalcs) {
        if (!admin::CanContinueDataSteps(item))
            break;
        // A recalculation not provided is not reported as run.
        if (*step)
            RunStep(item, caption, [&step, item](QStringList&) { (*step)(item); });
    }
    if (admin::CanContinueDataSteps(item) && item && item->Options.CheckRecords)
        RunStep(item, u"Kontrola záznamů mezd"_s, [this](QStringList& errors) {
            QStringList warnings;
            CheckRecords(warnings, errors);
            errors << warnings;
        });
    // The end follows every step once the tables were made ready.
    RunStep(item, u"Ukončení údržby mezd"_s, [this](QStringList&) {
        for (TFTable* t : Tables())
            if (t->Active() && t->State() == TDataSetState::dsBrowse)
                t->Refresh();
    });
}

void TdmM::CheckRecords(QStringList& warnings, QStringList& errors)
{
    // Every row of each table whose record check is attached, by a cursor of
    // the maintenance's own so that no window's row moves.
    for (const auto& [table, check] : m_checks) {
        if (!check || !table->Active())
            continue;
        TFTable rows(table->Database());
        rows.SetTableName(table->TableName());
        rows.Open();
        const QString label = table->DisplayLabel().isEmpty() ? table->TableName() : table->DisplayLabel();
        for (rows.First(); !rows.Eof(); rows.Next()) {
            data::TCheckList rowErrors, rowWarnings;
            check(rows, rowErrors, rowWarnings);
            for (const QString& line : rowErrors.Lines)
                errors << u"%1: %2"_s.arg(label, line);
            for (const QString& line : rowWarnings.Lines)
                warnings << u"%1: %2"_s.arg(label, line);
        }
        rows.Close();
    }
}

}  // namespace pelorn::payroll
