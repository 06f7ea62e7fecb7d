/*
 * Prepares the sums of income and expenses over time, by day or by month. The daily reports run
 * two queries, receipts and expenses, directly over the company's tables. The monthly ones first
 * copy the journal into a work table that splits each amount by direction, then sum both sides in
 * one query. Either way the source is a derived table u, and the shared condition is written
 * against it, so u has to offer DoklRada, Sloupec, Typ and Druh.
 */
#include "reports/data/cashjournal/QRepDevelopment.h"

#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/cashjournal/QRepCashJournal.h"
#include "reports/data/cashjournal/QRepCashJournalOverviews.h"

#include <vector>

namespace pelorn::reports::cashjournal {

using namespace Qt::Literals::StringLiterals;

namespace {

QString Q(const QString& name) { return db::quoteIdentifier(name); }

// The condition every development report shares, over the columns of the
// derived table u: the series of the window, the record selection, the
// transit columns (single-entry books) and the opening balances left out.
db::SqlBuilder DevelopmentCondition(TrppInfo& info, dataset::TDataSet* query, const QString& window)
{
    // The series column is given without an alias, which stays unambiguous because the outer
    // queries read from u alone.
    db::SqlBuilder series;
    AddNavigSeriesCondition(FindWindowNavig(window), series, info.Description, u"DoklRada"_s, u"Dokladová řada %s "_s);
    db::SqlBuilder selection;
    ApplyReportSelection(info, query, selection);
    db::SqlBuilder c = db::SqlBuilder::combine(series, u"and"_s, selection);
    // In double-entry books this exclusion is empty, and the transit columns stay in the sums.
    c = db::SqlBuilder::combine(c, u"and"_s, ColumnExclusion(CompanyKeepsDoubleEntryBooks(), "u"));
    return db::SqlBuilder::combine(c, u"and"_s, OpeningBalanceExclusion(OverviewDruhPS(), "u"));
}

// The monthly movements of the journal built for the run; the report is
// marked incomplete after a stopped walk.
QString BuildMonthlyForReport(TReportRec& report, db::Database& company)
{
    const QString table = NewWorkTableName(u"VyvojPV"_s);
    // The table is tied to the run before it is built, so a stopped walk still leaves it known to
    // the run.
    KeepRunTable(report, ReportWorkDatabase(), table);
    MarkStoppedBuild(report, BuildMonthlyMovementTable(company, ReportWorkDatabase(), StepRunner(), table));
    return table;
}

// The monthly sums over the movements: the months in their order, with the
// first day when WithDay.
bool PrepareMonthly(TrppInfo& info, const QString& name, bool withDay)
{
    TReportRec& report = *info.Report;
    // True goes with a query over work tables, as here; the daily pair reads the company's tables
    // and passes false.
    const auto [company, query] = StartReportQuery(info, name, true);
    if (!query)
        return false;
    db::Database& work = ReportWorkDatabase();
    const db::SqlBuilder condition = DevelopmentCondition(info, query, u"fmCDenik"_s);
    const QString table = BuildMonthlyForReport(report, *company);
    // The types of the columns beside the movements in the work database.
    const QString columns = CopyColumnRegister(*company, work, {u"Sloupec"_s, u"Typ"_s});
    KeepRunTable(report, work, columns);
    db::SqlBuilder derived;
    // The left join keeps a movement whose column is not in the register; its Typ is then null.
    derived.raw(u"select t1.*, t3."_s + Q(u"Typ"_s) + u" as "_s + Q(u"Typ"_s) + u" from "_s).ident(table);
    derived.raw(u" t1 left outer join "_s).ident(columns);
    derived.raw(u" t3 on (t1."_s + Q(u"Sloupec"_s) + u" = t3."_s + Q(u"Sloupec"_s) + u")"_s);
    db::SqlBuilder q;
    q.raw(u"select "_s + (withDay ? u"u."_s + Q(u"DenMesRok"_s) + u", "_s : QString()) + u"u."_s + Q(u"MesRok"_s) +
          u", "_s + AmountSumExpr(work, u"u."_s + Q(u"Prijem"_s)) + u" as "_s + Q(u"CelkemPrijem"_s) + u", "_s +
          AmountSumExpr(work, u"u."_s + Q(u"Vydej"_s)) + u" as "_s + Q(u"CelkemVydej"_s));
    q.raw(u" from ("_s).append(derived).raw(u") u"_s);
    // The build copies the journal without any narrowing, so the series, the selection and the
    // exclusions take effect only here, before the grouping.
    q.where(condition);
    // The months of a period over two years in the order of the years.
    if (withDay)
        q.raw(u" group by u."_s + Q(u"DenMesRok"_s) + u", u."_s + Q(u"MesRok"_s) + u" order by u."_s +
              Q(u"DenMesRok"_s) + u", u."_s + Q(u"MesRok"_s));
    else
        q.raw(u" group by u."_s + Q(u"MesRok"_s) + u" order by min(u."_s + Q(u"DenMesRok"_s) + u")"_s);
    return OpenCashJournalReportQuery(info, *query, q);
}

}  // namespace

bool PrepareDailyPair(TrppInfo& info, const QString& window, const QString& from, const QString& dateField,
                      const QString& amountField, const QString& incomeName, const QString& expenseName,
                      bool incomeMain)
{
    TReportRec& report = *info.Report;
    const auto [company, income] = StartReportQuery(info, incomeName, false);
    if (!income)
        return false;
    // Built once and used for both directions. The series step also receives the report's
    // description, so a second call for the expenses could repeat its text there.
    const db::SqlBuilder condition = DevelopmentCondition(info, income, window);
    TAuxQuery* expense = CreateReportQuery(expenseName, report, *company);
    if (!expense)
        return false;
    // The expense query needs the selection applied to it as well, but the SQL part is already in
    // the shared condition, so this copy is dropped.
    db::SqlBuilder unused;
    ApplyReportSelection(info, expense, unused);
    auto statement = [&](const QString& smer) {
        db::SqlBuilder q;
        // One row per day that has a line of the direction; other days are missing, not zero.
        // Receipts of 100 and 50 and an expense of 30 on one day give 150 in the first query and
        // 30 in the second.
        q.raw(u"select u."_s + Q(dateField) + u", "_s +
              AmountSumExpr(*company, u"coalesce(u."_s + Q(amountField) + u", 0)"_s) + u" as "_s + Q(amountField));
        q.raw(u" from ("_s + from + u") u"_s);
        q.where(db::SqlBuilder::combine(condition, u"and"_s, DirectionCondition(smer, "u")));
        // Lines without a date form one group of their own, put first explicitly because engines
        // differ in where they sort nulls.
        q.raw(u" group by u."_s + Q(dateField) + u" order by u."_s + Q(dateField) + u" nulls first"_s);
        return q;
    };
    if (!OpenCashJournalReportQuery(info, *income, statement(u"P"_s)))
        return false;
    const bool opened = OpenCashJournalReportQuery(info, *expense, statement(u"V"_s));
    // Done after both queries are opened, so the receipts are the final choice of main dataset. It
    // happens even when the expenses failed to open; the result still reports that failure.
    if (incomeMain)
        info.DataSet = income;
    return opened;
}

bool BuildMonthlyMovementTable(db::Database& company, db::Database& work, TStepRunner& runner, const QString& table)
{
    struct TLine {
        QString SmerPlatby, DoklRada, Sloupec, Druh;
        QDate KdyUcPripad;
        double Celkem = 0.0;
    };
    // The lines are read into memory first: their count gives the walk its maximum, and the
    // reading statement is closed before the work table is filled.
    std::vector<TLine> lines;
    {
        db::SqlBuilder q;
        // The order of the columns has to match both the indexes read below and the order of the
        // fields in TLine.
        q.raw(u"select "_s).identList({u"SmerPlatby"_s, u"DoklRada"_s, u"Sloupec"_s, u"Druh"_s, u"KdyUcPripad"_s});
        q.raw(u", coalesce("_s + Q(u"Celkem"_s) + u", 0) from "_s).ident(company.requireTable(u"CDENIK.DB"_s));
        db::Statement st = company.prepare(q);
        while (st.next())
            lines.push_back({st.text(0), st.text(1), st.text(2), st.text(3), st.date(4), st.real(5)});
    }
    // The insert below names no columns, so the order here, the nine placeholders and the order of
    // the binds must change together.
    CreateWorkTable(work, table,
                    {{u"SmerPlatby"_s, db::FieldType::String, CompanyFieldSize(u"CDENIK"_s, u"SmerPlatby"_s)},
                     {u"DoklRada"_s, db::FieldType::String, CompanyFieldSize(u"CDENIK"_s, u"DoklRada"_s)},
                     {u"KdyUcPripad"_s, db::FieldType::Date, 1},
                     {u"MesRok"_s, db::FieldType::String, 7},
                     {u"DenMesRok"_s, db::FieldType::Date, 1},
                     {u"Sloupec"_s, db::FieldType::String, CompanyFieldSize(u"CDENIK"_s, u"Sloupec"_s)},
                     {u"Druh"_s, db::FieldType::String, CompanyFieldSize(u"CDENIK"_s, u"Druh"_s)},
                     {u"Prijem"_s, db::FieldType::Money, 1},
                     {u"Vydej"_s, db::FieldType::Money, 1}});
    db::SqlBuilder insert;
    insert.raw(u"insert into "_s).ident(table).raw(u" values (?, ?, ?, ?, ?, ?, ?, ?, ?)"_s);
    db::Statement st = work.prepare(insert);
    TStepWalk walk;
    walk.Caption = u"Příprava dat"_s;
    walk.Action = u"Probíhá příprava dat pro sestavu"_s;
    walk.Maximum = std::int64_t(lines.size());
    std::size_t next = 0;
    walk.Step = [&](TStepWalk&) {
        const TLine& l = lines.at(next++);
        // A line without a date belongs to no month and is skipped. It still counts as a step,
        // since next has already moved on, and true lets the walk continue.
        if (!l.KdyUcPripad.isValid())
            return true;
        const QDate first(l.KdyUcPripad.year(), l.KdyUcPripad.month(), 1);
        int i = 1;
        st.bind(i++, l.SmerPlatby.isNull() ? u""_s : l.SmerPlatby);
        st.bind(i++, l.DoklRada.isNull() ? u""_s : l.DoklRada);
        st.bind(i++, l.KdyUcPripad);
        st.bind(i++, first.toString(u"MM/yyyy"_s));
        // The first day gives the months an order their text cannot: "01/2024" sorts before
        // "12/2023", while 2023-12-01 comes before 2024-01-01.
        st.bind(i++, first);
        st.bind(i++, l.Sloupec.isNull() ? u""_s : l.Sloupec);
        st.bind(i++, l.Druh.isNull() ? u""_s : l.Druh);
        // A receipt of 120 is stored as 120 and 0, an expense of 80 as 0 and 80. A line of any
        // other direction gets 0 in both, yet its month can still appear in the report.
        st.bind(i++, l.SmerPlatby == u"P"_s ? l.Celkem : 0.0);
        st.bind(i++, l.SmerPlatby == u"V"_s ? l.Celkem : 0.0);
        st.exec();
        st.reset();
        return true;
    };
    // One transaction spans the whole walk, and it is committed after a stop too, so the rows
    // written so far can be reported; the result tells the caller that they are incomplete.
    auto tx = work.begin();
    const bool complete = runner.Run(walk);
    tx.commit();
    return complete;
}

bool PrepareBankDevelopmentReport(TrppInfo& info)
{
    // The database is needed here already, as the derived table is written with its real table
    // names before PrepareDailyPair starts the queries.
    db::Database* company = FindReportDatabase(QString());
    if (!company)
        return false;
    // The day comes from the statement's header tB, matched by series and number together. A line
    // without a header stays with a null day. Each join should find at most one row, otherwise an
    // amount would be summed more than once.
    const QString from = u"select t1.*, tB."_s + Q(u"KdyVystaveno"_s) + u" as "_s + Q(u"KdyVystaveno"_s) + u", t3."_s +
                         Q(u"Typ"_s) + u" as "_s + Q(u"Typ"_s) + u" from "_s +
                         Q(company->requireTable(u"CBANKAP.DB"_s)) + u" t1 left outer join "_s +
                         Q(company->requireTable(u"CBANKA.DB"_s)) + u" tB on (t1."_s + Q(u"DoklRada"_s) + u" = tB."_s +
                         Q(u"DoklRada"_s) + u") and (t1."_s + Q(u"DoklCislo"_s) + u" = tB."_s + Q(u"DoklCislo"_s) +
                         u") left outer join "_s + Q(company->requireTable(u"LSLOUPCE.DB"_s)) + u" t3 on (t1."_s +
                         Q(u"Sloupec"_s) + u" = t3."_s + Q(u"Sloupec"_s) + u")"_s;
    return PrepareDailyPair(info, u"fmCBanka"_s, from, u"KdyVystaveno"_s, u"CastkaVlastni"_s, u"BankaVyvojPG"_s,
                            u"BankaVyvojVG"_s, false);
}

bool PrepareDailyDevelopmentReport(TrppInfo& info)
{
    db::Database* company = FindReportDatabase(QString());
    if (!company)
        return false;
    // The journal line carries its own date, so only the column register is joined, for Typ.
    // Celkem is summed as it stands, with no DPH taken off for a VAT payer.
    const QString from = u"select t1.*, t3."_s + Q(u"Typ"_s) + u" as "_s + Q(u"Typ"_s) + u" from "_s +
                         Q(company->requireTable(u"CDENIK.DB"_s)) + u" t1 left outer join "_s +
                         Q(company->requireTable(u"LSLOUPCE.DB"_s)) + u" t3 on (t1."_s + Q(u"Sloupec"_s) + u" = t3."_s +
                         Q(u"Sloupec"_s) + u")"_s;
    return PrepareDailyPair(info, u"fmCDenik"_s, from, u"KdyUcPripad"_s, u"Celkem"_s,
                            u"UcKnihaVyvojPrijmuAVydajuDnyPrijmy"_s, u"UcKnihaVyvojPrijmuAVydajuDnyVydaje"_s, true);
}

bool PrepareMonthlyDevelopmentReport(TrppInfo& info)
{
    return PrepareMonthly(info, info.Report->Run().SourceName, false);
}

bool PrepareMonthlyDayDevelopmentReport(TrppInfo& info)
{
    // Grouping by the first day as well does not split a month, since all lines of a month share
    // one first day; the rows match those of the report without it.
    return PrepareMonthly(info, u"UcKnihaVyvojPrijmuAVydajuMesPrijmy"_s, true);
}

}  // namespace pelorn::reports::cashjournal
