// The stored totals of a monthly wage: every save or delete of a detail row
// writes the sums of the wage's detail rows into the wage within the same
// unit of work, so a row and its wage's totals are never stored apart. A
// wage being inserted keeps its totals in the edit buffer until it is saved.
#include "payroll/data/DataModM.h"

#include "data/DRules.h"
#include "foundation/FRounding.h"
#include "payroll/data/QMLookups.h"
#include "payroll/data/QMShared.h"
#include "payroll/data/QMWageTotals.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

#include <QDateTime>

namespace pelorn::payroll {

using dataset::TDataSet;
using dataset::TDataSetState;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

bool SameAmount(double a, double b) { return RoundEx(-2, a) == RoundEx(-2, b); }

}  // namespace

bool TdmM::IsCurrentWage(int klicMzdy) const
{
    return taMzdy.Active() && !taMzdy.IsEmpty() && taMzdy.FieldByName(u"Klic"_s)->AsInteger() == klicMzdy;
}

int TdmM::DetailWageKey(const TFTable& detail) const
{
    const dataset::TField* key = detail.FindField(u"KlicMzdy"_s);
    if (key && !key->IsNull())
        return key->AsInteger();
    return taMzdy.Active() ? taMzdy.FieldByName(u"Klic"_s)->AsInteger() : 0;
}

QVariant TdmM::WageValue(int klicMzdy, const QString& field)
{
    if (IsCurrentWage(klicMzdy))
        return taMzdy.FieldByName(field)->Value();
    db::Database& database = SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s)
        .ident(field)
        .raw(u" from "_s)
        .ident(database.requireTable(taMzdy.TableName()))
        .where(SqlBuilder::equals({u"Klic"_s}, {klicMzdy}));
    return database.scalar(q);
}

void TdmM::WriteWageTotals(int klicMzdy, const TWageValues& values, bool updatePPS)
{
    if (IsCurrentWage(klicMzdy)) {
        const bool inserting = taMzdy.State() == TDataSetState::dsInsert;
        if (!inserting && taMzdy.State() != TDataSetState::dsEdit)
            taMzdy.Edit();
        for (const auto& [name, value] : values)
            taMzdy.FieldByName(name)->SetValue(value);
        // A wage being inserted keeps the totals for its own save; a stored
        // one keeps the results of its new totals, and its save moves its
        // concurrent-employment totals unless told not to.
        if (!inserting) {
            StoreWageResults();
            const bool held = m_soubehHeld;
            m_soubehHeld = held || !updatePPS;
            try {
                PostWithoutEvents(taMzdy);
            } catch (...) {
                m_soubehHeld = held;
                throw;
            }
            m_soubehHeld = held;
        }
        return;
    }
    // A wage that is not the current one is written by its key within the
    // unit under way; it is not computed here, so its concurrent-employment
    // shares do not change.
    db::Database& database = SharedDb();
    if (dataset::TSaveUnit* unit = dataset::TSaveUnit::Current())
        unit->Join(database);
    const TMzdaVstup before = ReadStoredWage(klicMzdy);
    QStringList fields;
    QVariantList bound;
    for (const auto& [name, value] : values) {
        fields << name;
        bound << value;
    }
    fields << u"Zmeneno"_s;
    bound << QDateTime::currentDateTime();
    database.exec(SqlBuilder::update(database.requireTable(taMzdy.TableName()), fields, bound,
                                     SqlBuilder::equals({u"Klic"_s}, {klicMzdy})));
    StoreWageResultsByKey(klicMzdy, before);
    TFTable* shown = &taMzdy;
    database.runAfterOutermostCommit([shown] {
        if (shown->Active() && shown->State() == TDataSetState::dsBrowse)
            shown->Refresh();
    });
}

double TdmM::DetailSum(TFTable& detail, const QString& detailField, int klicMzdy)
{
    db::Database& database = SharedDb();
    // The calculated amounts of supplements and piece work are summed by
    // their formulas over the stored values.
    if (&detail == &taMz2Pripl && detailField == u"CaCelkem"_s)
        return ReadPriplatky(database, klicMzdy);
    if (&detail == &taMz2Vykaz && detailField == u"CaCelkem"_s)
        return ReadUkolovaMzda(database, klicMzdy);
    return ReadDetailSum(database, detail.TableName(), detailField, klicMzdy);
}

void TdmM::StoreDetailSum(TFTable& detail, const QString& detailField, const QString& mzdyField, bool updatePPS)
{
    const int klic = DetailWageKey(detail);
    WriteWageTotals(klic, {{mzdyField, DetailSum(detail, detailField, klic)}}, updatePPS);
}

TdmM::TWageValues TdmM::NeodprTotalValues(int klicMzdy, bool followTyped)
{
    const TNeodprTotals t = ReadNeodprTotals(
        SharedDb(), klicMzdy, GetZamestDailyHours(SharedDb(), WageValue(klicMzdy, u"Prac"_s).toString()));
    TWageValues values{{u"Neodpr"_s, t.Neodpr},
                       {u"NemocD"_s, t.NemocD},
                       {u"NeprKalDny"_s, t.NeprKalDny},
                       {u"OmluvAbsencePr"_s, t.OmluvAbsencePr},
                       {u"VylouceneDobyPr"_s, t.VylouceneDobyPr},
                       {u"FillDbl4"_s, t.FillDbl4}};
    if (followTyped) {
        // A value the user typed over stays; one that equals the old sum
        // follows the new one.
        for (const auto& [typed, sum, value] :
             {std::tuple{u"OmluvAbsence"_s, u"OmluvAbsencePr"_s, t.OmluvAbsencePr},
              std::tuple{u"VylouceneDoby"_s, u"VylouceneDobyPr"_s, t.VylouceneDobyPr}})
            if (SameAmount(WageValue(klicMzdy, typed).toDouble(), WageValue(klicMzdy, sum).toDouble()))
                values.emplace_back(typed, value);
    }
    return values;
}

TdmM::TWageValues TdmM::NahrTotalValues(int klicMzdy)
{
    const TNahrTotals t = ReadNahrTotals(SharedDb(), klicMzdy);
    return {{u"Nahrady"_s, t.Nahrady}, {u"DovolenaD"_s, t.DovolenaD}, {u"FillDbl3"_s, t.FillDbl3}};
}

TdmM::TWageValues TdmM::NezdCTotalValues(int klicMzdy)
{
    const TNezdCTotals t = ReadNezdCTotals(SharedDb(), klicMzdy, WageValue(klicMzdy, u"Rok"_s).toInt());
    return {{u"DanZvyh"_s, t.DanZvyh},
            {u"DanSleva"_s, t.DanSleva},
            {u"NezdCastky"_s, t.NezdCastky},
            {u"FillInt1"_s, t.FillInt1}};
}

void TdmM::RecalcNeodprTotals()
{
    const int klic = DetailWageKey(taMz2Neodpr);
    TWageValues values = NeodprTotalValues(klic, true);
    values.emplace_back(u"NeodprPracDny"_s, DetailSum(taMz2Neodpr, u"DnyPrac"_s, klic));
    WriteWageTotals(klic, values, true);
}

void TdmM::RecalcNahrTotals()
{
    const int klic = DetailWageKey(taMz2Nahr);
    WriteWageTotals(klic, NahrTotalValues(klic), true);
}

void TdmM::RecalcNezdCTotals(bool updatePPS)
{
    const int klic = DetailWageKey(taMz2NezdC);
    WriteWageTotals(klic, NezdCTotalValues(klic), updatePPS);
}

void TdmM::RecalcMzdaTotals()
{
    if (!taMzdy.Active() || taMzdy.IsEmpty())
        return;
    const int klic = taMzdy.FieldByName(u"Klic"_s)->AsInteger();
    if (taMzdy.State() == TDataSetState::dsBrowse)
        taMzdy.Edit();
    const TMzdaTotals totals = ReadMzdaTotals(SharedDb(), klic, taMzdy.FieldByName(u"Rok"_s)->AsInteger(),
                                              taMzdy.FieldByName(u"Prac"_s)->AsString());
    // The wage stays in edit for its caller.
    for (const auto& [name, value] : MzdaTotalValues(totals))
        taMzdy.FieldByName(name)->SetValue(value);
}

void TdmM::InstallWageTotalRules()
{
    const auto both = [](TFTable& table, std::function<void()> recalc) {
        data::Rules(table)
            .InUnit(data::TUnitStep::AfterPost, [recalc](TDataSet&) { recalc(); })
            .InUnit(data::TUnitStep::AfterDelete, [recalc](TDataSet&) { recalc(); });
    };
    for (const auto& [detail, field, mzdyField] :
         {std::tuple{&taMz2Srazky, u"Castka"_s, u"Srazky"_s}, std::tuple{&taMz2Davky, u"Castka"_s, u"Davky"_s},
          std::tuple{&taMz2Vykaz, u"CaCelkem"_s, u"UkolovaMzda"_s},
          std::tuple{&taMz2Pripl, u"CaCelkem"_s, u"Priplatky"_s}, std::tuple{&taMz2Slozky, u"Celkem"_s, u"Slozky"_s}}) {
        TFTable* table = detail;
        both(*table, [this, table, f = field, m = mzdyField] { StoreDetailSum(*table, f, m, true); });
    }
    both(taMz2Neodpr, [this] { RecalcNeodprTotals(); });
    both(taMz2Nahr, [this] { RecalcNahrTotals(); });
    both(taMz2NezdC, [this] { RecalcNezdCTotals(true); });
}

}  // namespace pelorn::payroll
