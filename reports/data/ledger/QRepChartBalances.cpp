#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepRun.h"
#include "reports/data/ledger/QRepLedgerCommon.h"
#include "reports/data/ledger/QRepLedgerReports.h"

namespace pelorn::reports::ledger {

using namespace Qt::Literals::StringLiterals;

namespace {

// The amounts the synthetic accounts are recomputed in.
const QStringList& RecomputedFields()
{
    static const QStringList fields = {u"CaZustatek"_s, u"CaZustatekMD"_s, u"CaZustatekD"_s, u"CaPS"_s,  u"CaObrat"_s,
                                       u"PSMD"_s,       u"PSD"_s,          u"ObratMD"_s,     u"ObratD"_s};
    return fields;
}

// Started from the register of centres, activities or jobs.
bool FromCostRegister(const TrppInfo& info)
{
    return StartedFrom(info, u"taStred"_s) || StartedFrom(info, u"taVykony"_s) || StartedFrom(info, u"taZakazky"_s);
}

// The period of the posting date as the header ("Období ... (KdyUcPripad)").
void SetPeriodHeader(TrppInfo& info)
{
    db::SqlBuilder ignored;
    AddDateRangeCondition(u"KdyUcPripad"_s, info.UseDateFrom, info.UseDateTo, info.DateFrom, info.DateTo, ignored,
                          info.Description);
}

// 10200: the balance-sheet accounts with their own amounts and their
// synthetic account's type; "RozvrhRozvahaPS" from the opening-balance
// lines only, as at the period's start.
bool PrepareChartBalanceReport(TrppInfo& info)
{
    db::Database* company = LedgerRoutineCompany(info);
    TAuxQuery* query = company ? CreateWorkQuery(info) : nullptr;
    if (!query)
        return false;
    QString states;
    if (info.Report->Run().SourceName == u"RozvrhRozvahaPS"_s) {
        const QString druhPS = ReadLedgerSettings(*company).DruhPS;
        const QString filter = u"Druh = '"_s + QString(druhPS).replace(u"'"_s, u"''"_s) + u"'"_s;
        states = PrepareReportAccountStates(info, *company, false, filter);
        if (!states.isEmpty())
            info.Description = u"Všechny záznamy\r\nk "_s + CzechDateText(info.DateFrom);
    } else {
        states = PrepareReportAccountStates(info, *company, true);
        if (!states.isEmpty()) {
            if (FromCostRegister(info))
                SetPeriodHeader(info);
            info.Description += u"\r\n"_s + info.SelectionFilter;
        }
    }
    if (states.isEmpty()) {
        HandOver(info, query);
        return false;
    }
    // Each account with the type of its synthetic account (the row of its
    // first three characters).
    const QString tR = u"tR."_s;
    db::SqlBuilder sql;
    sql.raw(u"select "_s + tR + Ident(u"Ucet"_s) + u", substr("_s + tR + Ident(u"Ucet"_s) + u", 1, 3) as "_s +
            Ident(u"SU"_s) + u", "_s + tR + Ident(u"AU"_s) + u", t1."_s + Ident(u"TypUctu"_s));
    for (const char* f : {"PSMD", "PSD", "Nazev", "ObratMD", "ObratD", "CaTrida", "CaPrevStr", "PocetAU", "Saldokontni",
                          "Danovy", "Vyber"})
        sql.raw(u", "_s + tR + Ident(QLatin1String(f)));
    sql.raw(u" from "_s + Ident(states) + u" tR left outer join "_s + Ident(states) + u" t1 on (rtrim(t1."_s +
            Ident(u"Ucet"_s) + u") = substr("_s + tR + Ident(u"Ucet"_s) + u", 1, 3))"_s);
    sql.where(db::SqlBuilder::combine(TypeIn(u"t1."_s, u"A"_s, u"P"_s), u"and"_s, AnyAmount(tR)));
    sql.raw(u" order by t1."_s + Ident(u"TypUctu"_s) + u", "_s + tR + Ident(u"Ucet"_s));
    const bool ok = OpenRunQuery(info, *query, sql);
    HandOver(info, query);
    return ok;
}

// Keeps in the account states the amounts of the leaf accounts whose
// Danovy is Wanted and makes every synthetic account with analytics the sum
// of those of its analytics (in whole hundredths).
void RecomputeSyntheticBalances(db::Database& work, const QString& states, bool wanted)
{
    const QString table = Ident(states);
    auto tx = work.begin();
    // The leaves of the other kind and the accounts with analytics start at 0.
    db::SqlBuilder clear;
    clear.raw(u"update "_s + table + u" set "_s);
    QStringList zeros;
    for (const QString& f : RecomputedFields())
        zeros << Ident(f) + u" = 0"_s;
    clear.raw(zeros.join(u", "_s));
    clear.raw(u" where (coalesce("_s + Ident(u"PocetAU"_s) + u", 0) > 0) or (coalesce("_s + Ident(u"Danovy"_s) +
              u", "_s);
    clear.value(false).raw(u") <> "_s).value(wanted).raw(u")"_s);
    work.exec(clear);
    // Each synthetic account with analytics: the sums of its leaves.
    db::SqlBuilder sums;
    sums.raw(u"update "_s + table + u" set "_s);
    QStringList sets;
    const QString of = u" from "_s + table + u" a where (coalesce(a."_s + Ident(u"PocetAU"_s) + u", 0) = 0) and (a."_s +
                       Ident(u"Ucet"_s) + u" <> "_s + table + u"."_s + Ident(u"Ucet"_s) + u") and (substr(a."_s +
                       Ident(u"Ucet"_s) + u", 1, 3) = rtrim("_s + table + u"."_s + Ident(u"Ucet"_s) + u"))"_s;
    for (const QString& f : RecomputedFields())
        sets << Ident(f) + u" = (select coalesce("_s + SqlHundredthsSum(work, u"a."_s + Ident(f)) + u", 0) / 100.0"_s +
                    of;
    for (int i = 0; i < sets.size(); ++i) {
        sums.raw((i ? u", "_s : QString()) + sets.at(i));
        sums.raw(u" and (coalesce(a."_s + Ident(u"Danovy"_s) + u", "_s).value(false).raw(u") = "_s).value(wanted);
        sums.raw(u"))"_s);
    }
    sums.raw(u" where coalesce("_s + Ident(u"PocetAU"_s) + u", 0) > 0"_s);
    work.exec(sums);
    tx.commit();
}

// 10201, 10202, 10204, 10205: the profit-and-loss accounts with an amount;
// "RozvrhVysl" from every journal line, any other name from the lines of
// the selection. TaxKind: 10204 (true) and 10205 (false) recompute the
// synthetic accounts from the analytics of that kind.
bool PrepareResultAccountsReport(TrppInfo& info, int taxKind)
{
    db::Database* company = LedgerRoutineCompany(info);
    TAuxQuery* query = company ? CreateWorkQuery(info) : nullptr;
    if (!query)
        return false;
    db::Database& work = ReportWorkDatabase();
    const bool ofSelection = info.Report->Run().SourceName != u"RozvrhVysl"_s;
    const QString states = PrepareReportAccountStates(info, *company, ofSelection);
    if (states.isEmpty()) {
        HandOver(info, query);
        return false;
    }
    if (taxKind < 0 && FromCostRegister(info)) {
        SetPeriodHeader(info);
        info.Description += u"\r\n"_s + info.SelectionFilter;
    } else if (!info.SelectionSql.isEmpty()) {
        info.Description += u" "_s + info.SelectionFilter;
    }
    if (taxKind >= 0)
        RecomputeSyntheticBalances(work, states, taxKind == 1);
    db::SqlBuilder sql;
    sql.raw(u"select * from "_s + Ident(states));
    sql.where(db::SqlBuilder::combine(TypeIn(QString(), u"N"_s, u"V"_s), u"and"_s, AnyAmount(QString())));
    sql.raw(u" order by "_s + Ident(u"TypUctu"_s) + u", "_s + Ident(u"Ucet"_s));
    const bool ok = OpenRunQuery(info, *query, sql);
    HandOver(info, query);
    return ok;
}

}  // namespace

void RegisterChartBalanceReports()
{
    TReportTypes& types = TReportTypes::Instance();
    types.Add(10200, PrepareChartBalanceReport);
    types.Add(10201, [](TrppInfo& info) { return PrepareResultAccountsReport(info, -1); });
    types.Add(10202, [](TrppInfo& info) { return PrepareResultAccountsReport(info, -1); });
    types.Add(10204, [](TrppInfo& info) { return PrepareResultAccountsReport(info, 1); });
    types.Add(10205, [](TrppInfo& info) { return PrepareResultAccountsReport(info, 0); });
}

}  // namespace pelorn::reports::ledger
