#include "reports/data/payroll/QRepMPremium.h"
#include "reports/data/payroll/QRepMCommon.h"

#include "foundation/FMsgBoxes.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "reports/data/ledger/QRepLedgerCommon.h"

namespace pelorn::reports::wages {

using namespace Qt::Literals::StringLiterals;

namespace {

// "sum(case when Kinds then Expression else 0 end) as Name" with the kinds
// and the other tests bound.
void AddKindSum(db::Database& company, db::SqlBuilder& q, const QStringList& kinds, const QString& expression,
                const QString& name, bool counted)
{
    q.raw(u", coalesce(sum(case when ("_s);
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        if (i > 0)
            q.raw(u" or "_s);
        q.raw(u"a."_s).ident(u"TypSkladby"_s).raw(u" = "_s).value(kinds.at(i));
    }
    q.raw(u")"_s);
    if (counted) {
        if (kinds == QStringList{u"P"_s})
            q.raw(u" and a."_s).ident(u"DnyMinMes"_s).raw(u" = "_s).value(0);
        q.raw(u" and a."_s).ident(u"DatumOd"_s).raw(u" is not null then 1"_s);
    } else {
        q.raw(u" then "_s + SqlHundredths(company, expression));
    }
    q.raw(u" else 0 end), 0) as "_s).ident(name);
}

}  // namespace

const QStringList& PremiumOverviewColumns()
{
    static const QStringList columns = {u"UhrnVymZakl"_s, u"PrumPocZam"_s, u"UhrnPoj"_s, u"NemDny"_s,
                                        u"NemKc"_s,       u"OCRDny"_s,     u"OCRKc"_s,   u"PPMCnt"_s,
                                        u"PPMKc"_s,       u"VPTMCnt"_s,    u"VPTMKc"_s};
    return columns;
}

std::vector<TPremiumWageRow> PremiumOverviewRows(db::Database& company, const db::SqlBuilder& selection)
{
    const QString dny = u"a."_s + Id(u"Dny"_s), castka = u"a."_s + Id(u"Castka"_s);
    // The selected wages first, so that the selection reads the wage's own
    // columns.
    db::SqlBuilder wages;
    wages.raw(u"select * from "_s + Id(company.requireTable(u"MMZDY.DB"_s)));
    wages.where(selection);

    // One pass over the wages joined to their category and their absences,
    // grouped by the wage: the key and the category's primary key make one
    // group a wage, and the absences are read through their index on the
    // wage's key instead of being summed into a table of their own first.
    const QString zaklSP = SqlHundredths(company, u"coalesce(w."_s + Id(u"ZaklSP"_s) + u", 0)"_s);
    const QString spZa = SqlHundredths(company, u"coalesce(w."_s + Id(u"SPZa"_s) + u", 0)"_s);
    db::SqlBuilder insured;
    insured.raw(u"case when coalesce(trim(o."_s).ident(u"SocPoj"_s).raw(u"), '') = "_s).value(u"0"_s);
    insured.raw(u" then 0 else 1 end"_s);
    db::SqlBuilder q;
    q.raw(u"select w."_s).ident(u"Klic"_s).raw(u", w."_s).ident(u"Rok"_s).raw(u", w."_s).ident(u"Mesic"_s);
    q.raw(u", "_s + zaklSP + u", "_s).append(insured).raw(u", "_s + spZa);
    AddKindSum(company, q, {u"N"_s, u"U"_s}, dny, u"NemDny"_s, false);
    AddKindSum(company, q, {u"N"_s, u"U"_s}, castka, u"NemKc"_s, false);
    AddKindSum(company, q, {u"O"_s}, dny, u"OCRDny"_s, false);
    AddKindSum(company, q, {u"O"_s}, castka, u"OCRKc"_s, false);
    AddKindSum(company, q, {u"P"_s}, QString(), u"PPMCnt"_s, true);
    AddKindSum(company, q, {u"P"_s}, castka, u"PPMKc"_s, false);
    AddKindSum(company, q, {u"V"_s}, QString(), u"VPTMCnt"_s, true);
    AddKindSum(company, q, {u"V"_s}, castka, u"VPTMKc"_s, false);
    q.raw(u" from ("_s).append(wages).raw(u") w"_s);
    q.raw(u" left outer join "_s + Id(company.requireTable(u"MODVODY.DB"_s)) + u" o on (o."_s + Id(u"Odvod"_s) +
          u" = w."_s + Id(u"Odvod"_s) + u")"_s);
    q.raw(u" left outer join "_s + Id(company.requireTable(u"MNEODPR.DB"_s)) + u" a on (a."_s + Id(u"KlicMzdy"_s) +
          u" = w."_s + Id(u"Klic"_s) + u")"_s);
    // The order is the grouping's, so that one sort gives both; the key
    // decides it, the columns after it never come to be compared.
    const QString groups = u"w."_s + Id(u"Rok"_s) + u", w."_s + Id(u"Mesic"_s) + u", w."_s + Id(u"Klic"_s) + u", w."_s +
                           Id(u"ZaklSP"_s) + u", w."_s + Id(u"SPZa"_s) + u", o."_s + Id(u"SocPoj"_s);
    q.raw(u" group by "_s + groups + u" order by "_s + groups);

    std::vector<TPremiumWageRow> rows;
    db::Statement st = company.prepare(q);
    while (st.next()) {
        TPremiumWageRow r;
        r.Klic = st.integer(0);
        r.Rok = st.integer(1);
        r.Mesic = st.integer(2);
        for (int i = 0; i < pfCount; ++i)
            r.Figures[std::size_t(i)] = st.int64(3 + i);
        rows.push_back(r);
    }
    return rows;
}

bool PreparePremiumOverviewReport(TrppInfo& info)
{
    if (!AskPrintDatesParams())
        return false;
    db::Database* company = nullptr;
    TAuxQuery* query = CreateWageReportQuery(info, u"PrehledPojistneho"_s, company);
    if (!query)
        return false;
    db::SqlBuilder selection;
    ApplyReportSelection(info, nullptr, selection);

    std::vector<db::FieldDef> columns = {{u"Rok"_s, db::FieldType::Int32, 1}, {u"Mesic"_s, db::FieldType::Int32, 1}};
    for (const QString& c : PremiumOverviewColumns())
        columns.push_back({c, db::FieldType::Money, 1});
    const QString table = ledger::NewRunWorkTable(info, u"MPrehlPoj"_s, columns);

    // One row per wage; the counts as they are, the amounts and days in
    // crowns and days.
    const std::vector<TPremiumWageRow> rows = PremiumOverviewRows(*company, selection);
    db::Statement insert = PrepareWorkInsert(ReportWorkDatabase(), table, 2 + pfCount);
    std::size_t next = 0;
    RunWorkWalk(info, u"Probíhá příprava dat pro sestavu"_s, std::int64_t(rows.size()), [&] {
        const TPremiumWageRow& r = rows[next++];
        insert.bind(1, r.Rok).bind(2, r.Mesic);
        for (int i = 0; i < pfCount; ++i) {
            const std::int64_t v = r.Figures[std::size_t(i)];
            const bool count = i == pfPrumPocZam || i == pfPPMCnt || i == pfVPTMCnt;
            insert.bind(3 + i, count ? double(v) : double(v) / 100.0);
        }
        insert.queue();
        insert.reset();
    });

    // The months: the wages' rows summed, amounts in whole hundredths.
    db::SqlBuilder statement;
    statement.raw(u"select "_s).ident(u"Rok"_s).raw(u", "_s).ident(u"Mesic"_s);
    for (const QString& c : PremiumOverviewColumns())
        statement.raw(u", coalesce("_s + SqlHundredthsSum(*company, u"tM."_s + Id(c)) + u", 0) / 100.0 as "_s + Id(c));
    statement.raw(u" from "_s + ledger::WorkTableRef(*company, table) + u" tM group by "_s + Id(u"Rok"_s) + u", "_s +
                  Id(u"Mesic"_s) + u" order by "_s + Id(u"Rok"_s) + u", "_s + Id(u"Mesic"_s));
    return HandOverReportQuery(info, *query, statement, false);
}

}  // namespace pelorn::reports::wages
