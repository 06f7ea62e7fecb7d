/*
 * Builds the cash reports: cash books with a carried-forward opening, a plain document list, lists
 * with journal lines or items as detail, and the daily development. The books split their period
 * condition at the start date, list the documents of the period and sum those before it, and join
 * both halves with union all. Most of them query CPOKL directly; the book over a period first
 * copies the selected documents to a work table and runs both halves on the copy. The split itself
 * also serves the bank book.
 */
#include "reports/data/documents/QRepCashBook.h"

#include "platform/db/Database.h"
#include "data/tables/MakeTables.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/documents/QRepBankLists.h"
#include "reports/data/documents/QRepDocumentsCommon.h"
#include "reports/data/cashjournal/QRepCashJournal.h"
#include "reports/data/cashjournal/QRepCashJournalOverviews.h"
#include "reports/data/cashjournal/QRepDevelopment.h"
#include "reports/data/ledger/QRepLedgerCommon.h"

#include <QStringList>

namespace pelorn::reports::documents {

using namespace Qt::Literals::StringLiterals;
using cashjournal::AmountSumExpr;
using cashjournal::OpenCashJournalReportQuery;
using cashjournal::StartReportQuery;

namespace {

// "having (sum of CastkaVlastni in hundredths <> 0)".
QString NonZeroOwnSum(const db::Database& company)
{
    // Hundredths make the comparison with zero exact. A group with 100.10 and -100.10 adds up to 0
    // and gets no carried-forward row; the test looks at CastkaVlastni alone, whatever Castka
    // comes to.
    return u" having "_s + SqlHundredthsSum(company, Col("t1", u"CastkaVlastni"_s)) + u" <> 0"_s;
}

// Both halves of the union produce sixteen columns that must agree in position: date, series,
// name, eight document fields, SmerPlatby, the mark, two amounts and the currency. The caller's
// order applies to the whole union, so it can name only columns of the result.
bool PrepareCashBook(TrppInfo& info, const QStringList& order)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    const TPeriodSplit split = BuildOpeningBalanceConditions(u"fmCPokladna"_s, u"KdyUcPripad"_s, info.DateFrom,
                                                             info.Description, info.PeriodSql);
    db::SqlBuilder q(u"select "_s);
    for (const QString& f : {u"KdyUcPripad"_s, u"DoklRada"_s})
        q.raw(Col("t1", f) + u", "_s);
    q.raw(Col("t2", u"Nazev"_s));
    for (const QString& f : {u"DoklCislo"_s, u"Doklad"_s, u"DokladS"_s, u"Druh"_s, u"Text"_s, u"Firma"_s,
                             u"FirmaNazev"_s, u"FirmaJmeno"_s, u"SmerPlatby"_s})
        q.raw(u", "_s + Col("t1", f));
    q.raw(NoMark() + u", "_s + Col("t1", u"CastkaVlastni"_s) + u", "_s + Col("t1", u"Castka"_s) + u", "_s +
          Col("t2", u"Mena"_s));
    q.append(WithSeries(*company, u"CPOKL.DB"_s)).where(split.Period);
    if (info.DateFrom.isValid()) {
        q.raw(u" union all "_s).append(CarryForwardHead(*company, u"KdyUcPripad"_s));
        q.raw(u", "_s + Col("t1", u"DoklRada"_s) + u", "_s + Col("t2", u"Nazev"_s));
        // A carried-forward row stands for many documents, so the fields that identify a single
        // one are filled with empty text to keep the column positions.
        for (const QString& f : {u"DoklCislo"_s, u"Doklad"_s, u"DokladS"_s, u"Druh"_s, u"Text"_s, u"Firma"_s,
                                 u"FirmaNazev"_s, u"FirmaJmeno"_s})
            q.raw(u", "_s + EmptyText(u"CPOKL"_s, f));
        q.raw(u", "_s + Col("t1", u"SmerPlatby"_s)).append(CarryForwardMark());
        q.raw(u", "_s + AmountSumExpr(*company, Col("t1", u"CastkaVlastni"_s)) + u", "_s +
              AmountSumExpr(*company, Col("t1", u"Castka"_s)) + u", "_s + Col("t2", u"Mena"_s));
        q.append(WithSeries(*company, u"CPOKL.DB"_s)).where(split.Opening);
        // SmerPlatby is part of the group, so the directions are carried separately: 1000 in one
        // and 400 in the other before the start give two rows for the series, not one net row.
        q.raw(u" group by "_s + Col("t1", u"DoklRada"_s) + u", "_s + Col("t2", u"Mena"_s) + u", "_s +
              Col("t1", u"SmerPlatby"_s) + u", "_s + Col("t2", u"Nazev"_s) + NonZeroOwnSum(*company));
    }
    q.raw(OrderBy(order));
    return OpenCashJournalReportQuery(info, *query, q);
}

}  // namespace

// The series chosen in the window is combined into both halves; left out of the opening, it would
// carry forward amounts of series that the report does not list. With no valid start the Opening
// part holds no date bound, so callers must test the start before they use it.
TPeriodSplit BuildOpeningBalanceConditions(const QString& windowName, const QString& dateField,
                                           const QDate& periodStart, QString& description,
                                           const db::SqlBuilder& periodCondition)
{
    TPeriodSplit split = SplitPeriodConditions(dateField, periodCondition, periodStart);
    // The text is assigned, not appended, so this has to come before the series condition, which
    // receives the same description.
    if (periodStart.isValid())
        description = u"Všechny záznamy\r\nObdobí od "_s + CzechDateText(periodStart);
    db::SqlBuilder series;
    AddNavigSeriesCondition(FindWindowNavig(windowName), series, description, u"DoklRada"_s, u"Dokladová řada %s "_s);
    split.Period = db::SqlBuilder::combine(series, u"and"_s, split.Period);
    split.Opening = db::SqlBuilder::combine(series, u"and"_s, split.Opening);
    return split;
}

// The given condition becomes Period unchanged, and Opening takes the dates strictly before the
// start. A document dated on the start day is therefore not in the opening; with a period that
// includes its first day it is counted once. The field is written without a table alias, so in a
// query with joins its name must be unambiguous.
TPeriodSplit SplitPeriodConditions(const QString& dateField, const db::SqlBuilder& condition, const QDate& periodStart)
{
    TPeriodSplit split;
    split.Period = condition;
    if (periodStart.isValid())
        split.Opening.raw(u"("_s).ident(dateField).raw(u" < "_s).value(periodStart).raw(u")"_s);
    return split;
}

// The date outranks the number within a series. If number 8 is dated two days before number 7,
// this book prints 8 first and the one by number prints 7 first.
bool PrepareCashBookByDateReport(TrppInfo& info)
{
    return PrepareCashBook(info, {u"DoklRada"_s, u"KdyUcPripad"_s, u"DoklCislo"_s, u"SmerPlatby"_s});
}

bool PrepareCashBookByNumberReport(TrppInfo& info)
{
    return PrepareCashBook(info, {u"DoklRada"_s, u"DoklCislo"_s, u"KdyUcPripad"_s, u"SmerPlatby"_s});
}

// The period half still returns one row per document; only the rows before the start are summed in
// SQL.
bool PrepareCashBookSummaryReport(TrppInfo& info)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    const TPeriodSplit split = BuildOpeningBalanceConditions(u"fmCPokladna"_s, u"KdyUcPripad"_s, info.DateFrom,
                                                             info.Description, info.PeriodSql);
    // Used in both halves, which keeps these two columns in the same place. The text ends with a
    // comma, so another column has to follow it.
    const QString seriesAndName = Col("t1", u"DoklRada"_s) + u", "_s + Col("t2", u"Nazev"_s) + u", "_s;
    db::SqlBuilder q(u"select "_s + Col("t1", u"KdyUcPripad"_s) + u", "_s + seriesAndName + Col("t1", u"SmerPlatby"_s) +
                     NoMark() + u", "_s + Col("t1", u"CastkaVlastni"_s));
    q.append(WithSeries(*company, u"CPOKL.DB"_s)).where(split.Period);
    if (info.DateFrom.isValid()) {
        // The rows carry no document number, so two receipts of one day with equal amounts look
        // identical. A union without "all" would merge them and lose one amount.
        q.raw(u" union all "_s).append(CarryForwardHead(*company, u"KdyUcPripad"_s));
        q.raw(u", "_s + seriesAndName + Col("t1", u"SmerPlatby"_s)).append(CarryForwardMark());
        q.raw(u", "_s + AmountSumExpr(*company, Col("t1", u"CastkaVlastni"_s)));
        q.append(WithSeries(*company, u"CPOKL.DB"_s)).where(split.Opening);
        // The currency is absent from the group because this book does not select it.
        q.raw(u" group by "_s + Col("t1", u"DoklRada"_s) + u", "_s + Col("t1", u"SmerPlatby"_s) + u", "_s +
              Col("t2", u"Nazev"_s) + NonZeroOwnSum(*company));
    }
    q.raw(OrderBy({u"DoklRada"_s, u"KdyUcPripad"_s, u"SmerPlatby"_s}));
    return OpenCashJournalReportQuery(info, *query, q);
}

bool PrepareCashDocumentListReport(TrppInfo& info)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    // Only two columns are taken from the series, so its other fields cannot repeat names of the
    // document's own.
    db::SqlBuilder q(u"select t1.*, "_s + Col("t2", u"Nazev"_s) + u", "_s + Col("t2", u"Mena"_s));
    q.append(WithSeries(*company, u"CPOKL.DB"_s))
        .where(WindowSeriesAndSelection(info, query, u"fmCPokladna"_s, u"DoklRada"_s));
    q.raw(u" order by "_s + Col("t1", u"DoklRada"_s) + u", "_s + Col("t1", u"KdyUcPripad"_s) + u", "_s +
          Col("t1", u"DoklCislo"_s));
    return OpenCashJournalReportQuery(info, *query, q);
}

namespace {

// The selected cash documents with their series, narrowed by the series of
// the cash-book window and the record selection, ordered as the window's
// table.
bool OpenCashDocumentsMaster(TrppInfo& info, db::Database& company, TAuxQuery& query)
{
    // The result serves as master: DoklRada and DoklCislo come in with t1.* and are the fields the
    // detail queries look up by name.
    db::SqlBuilder q(u"select t1.*, "_s + Col("t2", u"Nazev"_s) + u", "_s + Col("t2", u"Mena"_s));
    q.append(WithSeries(company, u"CPOKL.DB"_s))
        .where(WindowSeriesAndSelection(info, &query, u"fmCPokladna"_s, u"DoklRada"_s));
    q.raw(OrderAsWindowTable(u"taPokladna"_s, "t1"));
    return OpenCashJournalReportQuery(info, query, q);
}

// The columns of the documents that the period's cash book lists.
const QStringList kPeriodColumns = {u"KdyUcPripad"_s, u"DoklRada"_s,   u"DoklCislo"_s,     u"Doklad"_s,
                                    u"Druh"_s,        u"Text"_s,       u"Firma"_s,         u"FirmaNazev"_s,
                                    u"FirmaJmeno"_s,  u"SmerPlatby"_s, u"CastkaVlastni"_s, u"Castka"_s};

}  // namespace

bool PrepareCashDevelopmentReport(TrppInfo& info)
{
    db::Database* company = FindReportDatabase(QString());
    if (!company)
        return false;
    // The cash documents are extended by Typ of their column in LSLOUPCE. A document whose Sloupec
    // is not found there stays in with a null Typ.
    const QString from = u"select t1.*, t3."_s + db::quoteIdentifier(u"Typ"_s) + u" as "_s +
                         db::quoteIdentifier(u"Typ"_s) + u" from "_s +
                         db::quoteIdentifier(company->requireTable(u"CPOKL.DB"_s)) + u" t1 left outer join "_s +
                         db::quoteIdentifier(company->requireTable(u"LSLOUPCE.DB"_s)) + u" t3 on ("_s +
                         Col("t1", u"Sloupec"_s) + u" = "_s + Col("t3", u"Sloupec"_s) + u")"_s;
    return cashjournal::PrepareDailyPair(info, u"fmCPokladna"_s, from, u"KdyUcPripad"_s, u"CastkaVlastni"_s,
                                         u"PokladnaPrijmyVyvojPV"_s, u"PokladnaVydajeVyvojPV"_s, false);
}

bool PrepareCashDocumentsWithPostingReport(TrppInfo& info)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    // The order of the tests matters: the query is dereferenced only once it is known to exist,
    // and the detail below is created only over an opened master.
    if (!query || !OpenCashDocumentsMaster(info, *company, *query))
        return false;
    return OpenJournalDetail(info, *company, *query, {u"DoklRada"_s, u"DoklCislo"_s},
                             {u"Poradi"_s, u"Doklad"_s, u"Klic"_s}, true);
}

bool PrepareCashDocumentsWithItemsReport(TrppInfo& info)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query || !OpenCashDocumentsMaster(info, *company, *query))
        return false;
    // The text stops before the where, which OpenDetailQuery adds from the keys; the alias tS must
    // match the one passed with it.
    const QString select = u"select * from "_s + db::quoteIdentifier(company->requireTable(u"CPOKLSD.DB"_s)) + u" tS"_s;
    return OpenDetailQuery(info, *company, *query, select, "tS", {u"DoklRada"_s, u"DoklCislo"_s}, {u"Klic"_s}, false);
}

// Runs in two stages. The selected documents are first copied without regard to the period,
// because those dated before the start are needed for the opening sums; the period is applied
// afterwards to the copy.
bool PrepareCashBookPeriodReport(TrppInfo& info)
{
    const auto [company, query] = StartReportQuery(info, {}, true);
    if (!query)
        return false;
    // The selected documents, copied with the columns of the cash book.
    const db::TableDef& cash = DocumentsTableDef(tables::TablesC(), u"CPOKL"_s);
    std::vector<db::FieldDef> columns;
    // The outer loop runs over the wanted names, so the work table gets its columns in that order
    // and not in the order of CPOKL. Each name has to be defined in CPOKL: one that is not found
    // adds no column, while the insert below would still list it.
    for (const QString& c : kPeriodColumns)
        for (const db::FieldDef& f : cash.fields)
            if (f.name.compare(c, Qt::CaseInsensitive) == 0)
                columns.push_back(f);
    const QString table = ledger::NewRunWorkTable(info, u"Pokl"_s, columns);
    db::SqlBuilder selection;
    ApplyReportSelection(info, nullptr, selection);
    // The select follows the same list as the target columns, so values and columns pair up by
    // position.
    QStringList selected;
    for (const QString& c : kPeriodColumns)
        selected << Col("t1", c);
    db::SqlBuilder rows(u"select "_s + selected.join(u", "_s));
    rows.append(WithSeries(*company, u"CPOKL.DB"_s)).where(selection);
    InsertRowsIntoWorkTable(*company, table, kPeriodColumns, rows);

    db::Database& work = ReportWorkDatabase();
    AddDateRangeCondition(u"KdyUcPripad"_s, info.UseDateFrom, info.UseDateTo, info.DateFrom, info.DateTo,
                          info.PeriodSql, info.Description);
    // A start that does not bound the period carries nothing forward: the
    // documents before it are listed already.
    const QDate start = info.UseDateFrom ? info.DateFrom : QDate();
    const TPeriodSplit split = SplitPeriodConditions(u"KdyUcPripad"_s, info.PeriodSql, start);
    db::SqlBuilder q(u"select "_s);
    // The last two of the twelve names are the amounts. The loop writes entries 0 to 9, up to
    // SmerPlatby, and the mark goes in before CastkaVlastni and Castka, so these two must remain
    // at the end of the list.
    for (int i = 0; i < kPeriodColumns.size() - 2; ++i)
        q.raw((i ? u", "_s : QString()) + Col("t1", kPeriodColumns.at(i)));
    q.raw(NoMark() + u", "_s + Col("t1", u"CastkaVlastni"_s) + u", "_s + Col("t1", u"Castka"_s));
    q.raw(u" from "_s).ident(table).raw(u" t1"_s).where(split.Period);
    if (start.isValid()) {
        // From here on the SQL helpers get the work database, not the company's, since the copy
        // lives there and the expressions must suit the engine that holds it.
        q.raw(u" union all "_s).append(CarryForwardHead(work, u"KdyUcPripad"_s));
        for (const QString& f : {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"Druh"_s, u"Text"_s, u"Firma"_s,
                                 u"FirmaNazev"_s, u"FirmaJmeno"_s})
            q.raw(u", "_s + EmptyText(u"CPOKL"_s, f));
        q.raw(u", "_s + Col("t1", u"SmerPlatby"_s)).append(CarryForwardMark());
        q.raw(u", "_s + AmountSumExpr(work, Col("t1", u"CastkaVlastni"_s)) + u", "_s +
              AmountSumExpr(work, Col("t1", u"Castka"_s)));
        q.raw(u" from "_s).ident(table).raw(u" t1"_s).where(split.Opening);
        // The series is not part of this group: receipts of 100, 200 and 300 in three series
        // become one opening row of 600. That is why DoklRada is empty text in this half.
        q.raw(u" group by "_s + Col("t1", u"SmerPlatby"_s) + NonZeroOwnSum(work));
    }
    // The date leads, so the documents of different series are interleaved day by day.
    q.raw(OrderBy({u"KdyUcPripad"_s, u"DoklRada"_s, u"DoklCislo"_s, u"SmerPlatby"_s}));
    return OpenCashJournalReportQuery(info, *query, q);
}

}  // namespace pelorn::reports::documents
