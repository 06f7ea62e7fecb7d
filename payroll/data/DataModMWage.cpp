// The services of a monthly wage record and its employee: the wage filled
// from the employee, the compensations following the wage's year, the
// recurring deductions and tax reliefs copied anew when the period of a new
// wage changes, the open absence at a month's end, the links of the detail
// tables and the account fields of the payroll tables.
#include "payroll/data/DataModM.h"

#include "foundation/FMsgBoxes.h"
#include "payroll/data/QMLookups.h"
#include "payroll/data/QMWageTotals.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Transaction.h"

#include <QDateTime>

namespace pelorn::payroll {

using dataset::TDataSetState;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

bool IsEditing(const TFTable& table)
{
    return table.State() == TDataSetState::dsEdit || table.State() == TDataSetState::dsInsert;
}

// Refreshes a browsing table once the unit under way has committed (at once
// outside one).
void RefreshWhenCommitted(db::Database& database, TFTable& table)
{
    // The callback keeps a pointer to the table, which must therefore outlive the commit. State is
    // tested when the callback runs, so a table that has gone into edit by then keeps its row.
    TFTable* shown = &table;
    database.runAfterOutermostCommit([shown] {
        if (shown->Active() && shown->State() == TDataSetState::dsBrowse)
            shown->Refresh();
    });
}

}  // namespace

// The wage must already be in edit or insert; this is not tested here. MzdyPracChange calls it
// when a new wage gets its employee, before the old detail rows are replaced.
void TdmM::FillMzdaFromZamest(const QString& prac)
{
    TZamestWageDefaults w;
    GetZamestWageDefaults(SharedDb(), prac, w);
    const auto set = [this](const QString& name, const QVariant& value) { taMzdy.FieldByName(name)->SetValue(value); };
    set(u"MesTarif"_s, w.MesTarif);
    set(u"HodTarif"_s, w.HodTarif);
    set(u"Pojistovna"_s, w.Pojistovna);
    set(u"Odvod"_s, w.Odvod);
    set(u"ZaklDanZv"_s, w.ZaklDanZv);
    set(u"ZdanitPrijemT"_s, w.ZdanitPrijemT);
    set(u"ZdanitPrijem"_s, w.ZdanitPrijem);
    set(u"Prohlaseni"_s, w.Prohlaseni);
    set(u"Stredisko"_s, w.Stredisko);
    set(u"Vykon"_s, w.Vykon);
    set(u"Zakazka"_s, w.Zakazka);
    // A zero advance is not written, so the field keeps what it held. The amount paid to the
    // account also needs the employee's own mark for such payment.
    if (w.Zaloha > 0)
        set(u"Zaloha"_s, w.Zaloha);
    if (w.NaUcet > 0 && GetZamestMzdaNaUcet(SharedDb(), prac))
        set(u"NaUcet"_s, w.NaUcet);
}

// Brings the compensation rows to the year of the edited wage by one update. False means either
// that the wage is not being edited or that no row differed.
bool TdmM::SyncNahrRok()
{
    if (!IsEditing(taMzdy))
        return false;
    const int klic = taMzdy.FieldByName(u"Klic"_s)->AsInteger();
    const int rok = taMzdy.FieldByName(u"Rok"_s)->AsInteger();
    db::Database& database = SharedDb();
    // Every compensation row of the wage, whatever the window filters.
    SqlBuilder where = SqlBuilder::equals({u"KlicMzdy"_s}, {klic});
    where.raw(u" and ("_s).ident(u"Rok"_s).raw(u" is null or "_s).ident(u"Rok"_s).raw(u" <> "_s).value(rok);
    where.raw(u")"_s);
    const qint64 changed =
        database.exec(SqlBuilder::update(database.requireTable(taMz2Nahr.TableName()), {u"Rok"_s, u"Zmeneno"_s},
                                         {rok, QDateTime::currentDateTime()}, where));
    RefreshWhenCommitted(database, taMz2Nahr);
    return changed > 0;
}

void TdmM::SetWageCopies(TWageCopies copies) { m_wageCopies = std::move(copies); }

// The delete and the copy share one transaction, and the commit is reached only when both went
// through. The totals are recalculated after it, from the new rows.
bool TdmM::RecopyOpNezdCToMzda(const QString& prac, int rok, int klic)
{
    // Without the copy the wage's rows would only be lost.
    if (!m_wageCopies.CopyOpNezdC)
        return false;
    db::Database& database = SharedDb();
    auto tx = database.begin();
    DeleteWageDetailRows(taMz2NezdC, klic);
    m_wageCopies.CopyOpNezdC(prac, rok, klic);
    tx.commit();
    RefreshWhenCommitted(database, taMz2NezdC);
    if (m_wageCopies.RecalcNezdC)
        m_wageCopies.RecalcNezdC();
    return true;
}

bool TdmM::RecopyOpSrOnPeriodChange(const QString& prac, int rok, int mesic, int klic)
{
    // Only a new wage is copied anew; a stored wage keeps its deductions. The employee and both
    // parts of the period must be known, as they choose what is copied.
    if (taMzdy.State() != TDataSetState::dsInsert || prac.isEmpty() || rok == 0 || mesic == 0 || !m_wageCopies.CopyOpSr)
        return false;
    db::Database& database = SharedDb();
    auto tx = database.begin();
    DeleteWageDetailRows(taMz2Srazky, klic);
    m_wageCopies.CopyOpSr(prac, rok, mesic, klic);
    // Read after the copy and inside the transaction, so it sums the new rows. The wage's field is
    // set only after the commit, and a failed copy leaves it as it was.
    const double total = ReadDetailSum(database, taMz2Srazky.TableName(), u"Castka"_s, klic);
    tx.commit();
    taMzdy.FieldByName(u"Srazky"_s)->SetAsFloat(total);
    RefreshWhenCommitted(database, taMz2Srazky);
    return true;
}

void TdmM::WagePeriodChanged(bool yearChanged)
{
    const QString prac = taMzdy.FieldByName(u"Prac"_s)->AsString();
    const int rok = taMzdy.FieldByName(u"Rok"_s)->AsInteger();
    const int mesic = taMzdy.FieldByName(u"Mesic"_s)->AsInteger();
    const int klic = taMzdy.FieldByName(u"Klic"_s)->AsInteger();
    RemindPeriodComputations(rok, mesic);
    // The month alone affects just the deductions. A change of year also moves the compensations,
    // and on a new wage it replaces the tax relief rows.
    if (yearChanged) {
        SyncNahrRok();
        if (taMzdy.State() == TDataSetState::dsInsert)
            RecopyOpNezdCToMzda(prac, rok, klic);
    }
    RecopyOpSrOnPeriodChange(prac, rok, mesic, klic);
}

bool TdmM::RefuseMzdyFormWhileInserting()
{
    if (taMzdy.State() != TDataSetState::dsInsert)
        return false;
    MsgBoxInfo(u"Mzda"_s, u"Nelze otevřít formulář mezd, pokud pořizujete novou mzdu"_s);
    return true;
}

bool TdmM::LocateOpenNeodpr(dataset::TDataSet& query, const QString& prac, const QDate& date)
{
    if (!date.isValid())
        return false;
    // The absence must end exactly on the last day of the month and be unfinished: for 12 March
    // 2024 a row to 31 March is found, one to 30 March is not.
    const QDate monthEnd(date.year(), date.month(), date.daysInMonth());
    return query.Locate(u"Prac;DatumDo;Ukonceno"_s, QVariantList{prac, monthEnd, false});
}

// --- detail links ----------------------------------------------------------------------------------

bool TdmM::EnsureZamestDetailLink(TFTable& table)
{
    // A table that already has an index or index fields keeps its order and link, and false tells
    // the caller that nothing was set.
    if (!table.IndexName().isEmpty() || !table.IndexFieldNames().isEmpty())
        return false;
    table.SetIndexFieldNames(u"Prac"_s);
    table.SetMasterSource(&dsZamest);
    table.SetMasterFields(u"Prac"_s);
    return true;
}

bool TdmM::EnsureMzdaDetailLink(TFTable& table)
{
    if (!table.IndexName().isEmpty() || !table.IndexFieldNames().isEmpty())
        return false;
    LinkMzdaDetail(table);
    return true;
}

// Sets the link without looking at the present one, so RelinkMzdaDetails can restore it after
// another index or master was used.
void TdmM::LinkMzdaDetail(TFTable& table)
{
    table.SetMasterSource(&dsMzdy);
    table.SetMasterFields(u"Klic"_s);
    table.SetIndexFieldNames(u"KlicMzdy"_s);
}

void TdmM::RelinkMzdaDetails()
{
    for (TFTable* table : WageDetailTables())
        LinkMzdaDetail(*table);
}

// --- account fields -------------------------------------------------------------------------------

void TdmM::ListAccountFields(std::vector<TField*>& fields)
{
    // Appends to the caller's list without clearing it. A table lacking one of the two fields is
    // passed over, and the pointers still belong to the tables.
    for (TFTable* table : {&taMParUct, &taZa2OpSr, &taMz2Srazky, &taZa2OpSloz, &taMz2Davky, &taMz2Neodpr})
        for (const QString& name : {u"UcetMD"_s, u"UcetD"_s})
            if (TField* field = table->FindField(name))
                fields.push_back(field);
}

}  // namespace pelorn::payroll
