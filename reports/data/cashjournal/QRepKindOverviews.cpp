/*
 * Builds the cash journal overviews grouped by kind, plus one listing of the single entries with
 * their kind. Most reports pass a statement builder to PrepareOneQuery, which finds the database,
 * creates the query, works out the run condition and opens the result; the receipts and expenses
 * reports go through PrepareKindPair, which opens two queries. The SQL relies on fixed aliases: t2
 * is the journal, t1 the kinds, and the columns table takes the alias its caller passes. Select
 * items are kept as expression and name pairs, so one list can feed the select, group by and order
 * by clauses.
 */
#include "reports/data/cashjournal/QRepCashJournalOverviews.h"

#include "platform/db/Database.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/cashjournal/QRepCashJournal.h"

#include <functional>
#include <vector>

namespace pelorn::reports::cashjournal {

using namespace Qt::Literals::StringLiterals;

namespace {

// A select item: its expression and the name of its column.
struct TItem {
    // Used as it stands in both the select list and the group by clause, so it must carry its
    // table alias.
    QString Sql;
    // The output column name, which Names hands on as a sort key.
    QString Name;
};

// Without a name the column keeps its own; one is needed when two tables offer the same field, as
// with Nazev of the kinds and of the columns.
TItem Field(const char* alias, const QString& field, const QString& name = {})
{
    return {QLatin1String(alias) + u"."_s + db::quoteIdentifier(field), name.isEmpty() ? field : name};
}

// Reads from t2, so it fits only statements built on JournalWithKinds. A null amount becomes 0 and
// can't turn a difference into null.
QString Coalesced(const QString& field) { return u"coalesce(t2."_s + db::quoteIdentifier(field) + u", 0)"_s; }

// The journal with its kinds and, under Columns (an alias or nothing), its
// columns.
QString JournalWithKinds(db::Database& company, const char* columns)
{
    // Starting from the journal with outer joins keeps lines whose kind or column has no lookup
    // row; their names are null and they form groups of their own.
    QString from = u" from "_s + db::quoteIdentifier(company.requireTable(u"CDENIK.DB"_s)) + u" t2 left outer join "_s +
                   db::quoteIdentifier(company.requireTable(u"LDRUHY.DB"_s)) + u" t1 on (t1."_s +
                   db::quoteIdentifier(u"Druh"_s) + u" = t2."_s + db::quoteIdentifier(u"Druh"_s) + u")"_s;
    // With a null alias the columns table is left out, and nothing in the statement may then refer
    // to it.
    if (columns)
        from += u" left outer join "_s + db::quoteIdentifier(company.requireTable(u"LSLOUPCE.DB"_s)) + u" "_s +
                QLatin1String(columns) + u" on (t2."_s + db::quoteIdentifier(u"Sloupec"_s) + u" = "_s +
                QLatin1String(columns) + u"."_s + db::quoteIdentifier(u"Sloupec"_s) + u")"_s;
    return from;
}

// "select groups, sums from ... where condition group by groups order by
// the order's columns" (nulls first on every engine).
db::SqlBuilder Grouped(const QString& from, const std::vector<TItem>& groups, const std::vector<TItem>& sums,
                       const db::SqlBuilder& condition, const QStringList& order)
{
    // Grouping repeats the expression instead of the output name, while the order parameter takes
    // output names, so a sort key should be the name of a selected item.
    QStringList items, groupBy;
    for (const TItem& g : groups) {
        items << g.Sql + u" as "_s + db::quoteIdentifier(g.Name);
        groupBy << g.Sql;
    }
    for (const TItem& s : sums)
        items << s.Sql + u" as "_s + db::quoteIdentifier(s.Name);
    db::SqlBuilder q;
    q.raw(u"select "_s + items.join(u", "_s) + from);
    q.where(condition);
    if (!groupBy.isEmpty())
        q.raw(u" group by "_s + groupBy.join(u", "_s));
    // orderBy takes one flag per sort column, hence a vector sized from order.
    q.append(db::SqlBuilder::orderBy(order, std::vector<bool>(std::size_t(order.size()), false)));
    return q;
}

// The line's direction, in single-entry books only.
std::vector<TItem> DirectionItem()
{
    // An empty list leaves the direction out of select, grouping and sorting at once, because
    // these are all derived from the same groups. In single-entry books a kind with lines in both
    // directions yields two rows.
    if (CompanyKeepsDoubleEntryBooks())
        return {};
    return {Field("t2", u"SmerPlatby"_s)};
}

QStringList Names(const std::vector<TItem>& items)
{
    QStringList out;
    for (const TItem& i : items)
        out << i.Name;
    return out;
}

// Takes the left list by value and appends to that copy, so neither argument changes; adding an
// empty DirectionItem returns the left list as it was.
std::vector<TItem> operator+(std::vector<TItem> a, const std::vector<TItem>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A report of one query under the report's name.
bool PrepareOneQuery(TrppInfo& info, const QString& name,
                     const std::function<db::SqlBuilder(db::Database&, const db::SqlBuilder&)>& statement)
{
    TReportRec& report = *info.Report;
    db::Database* company = FindReportDatabase(QString());
    if (!company)
        return false;
    // An empty name falls back to the source name of the current run.
    TAuxQuery* query = CreateReportQuery(name.isEmpty() ? report.Run().SourceName : name, report, *company);
    if (!query)
        return false;
    // Worked out before the statement is built, because the callback receives it ready-made and
    // places it in the where clause.
    const db::SqlBuilder condition = OverviewRunCondition(info, query);
    return OpenCashJournalReportQuery(info, *query, statement(*company, condition));
}

// The pair of receipts and expenses per kind (per day with Daily), gross or
// without VAT; the main dataset is the expenses, or the receipts with
// IncomeStaysMain.
bool PrepareKindPair(TrppInfo& info, bool daily, bool net)
{
    // Both queries are created before either is opened. They share the from clause, groups, sums
    // and condition and differ in the direction alone, so their rows can be compared kind by kind.
    TReportRec& report = *info.Report;
    db::Database* company = FindReportDatabase(QString());
    if (!company)
        return false;
    TAuxQuery* income =
        CreateReportQuery(daily ? u"DruhyVyvojPVDPrijmy"_s : u"DruhyPrehlPVDPrijmy"_s, report, *company);
    if (!income)
        return false;
    db::SqlBuilder condition = OverviewRunCondition(info, income);
    TAuxQuery* expense =
        CreateReportQuery(daily ? u"DruhyVyvojPVDVydaje"_s : u"DruhyPrehlPVDVydaje"_s, report, *company);
    if (!expense)
        return false;
    // The selection is also applied for the expense dataset, but its condition is dropped: the one
    // obtained with the income query already serves both statements.
    db::SqlBuilder unused;
    ApplyReportSelection(info, expense, unused);
    // The alias tS must be the one passed to JournalWithKinds below, or the column exclusion would
    // name a table that isn't joined.
    condition = db::SqlBuilder::combine(
        db::SqlBuilder::combine(condition, u"and"_s, ColumnExclusion(CompanyKeepsDoubleEntryBooks(), "tS")), u"and"_s,
        OpeningBalanceExclusion(OverviewDruhPS()));
    std::vector<TItem> groups = {Field("t2", u"Druh"_s), Field("t1", u"Nazev"_s)};
    // Inserted at the front because the groups also give the sort order: rows then run by day
    // first and by kind within the day.
    if (daily)
        groups.insert(groups.begin(), Field("t2", u"KdyUcPripad"_s));
    // The net variant subtracts line by line before summing: Celkem 121 with DPH 21 adds 100, and
    // with DPH null it adds 121. The parentheses keep the difference together as one operand.
    const std::vector<TItem> sums = {
        {AmountSumExpr(*company, net ? u"("_s + Coalesced(u"Celkem"_s) + u" - "_s + Coalesced(u"DPH"_s) + u")"_s
                                     : Coalesced(u"Celkem"_s)),
         u"Celkem"_s}};
    const QString from = JournalWithKinds(*company, "tS");
    // Captures by reference, which is fine as both calls happen before this function returns.
    auto statement = [&](const QString& smer) {
        return Grouped(from, groups, sums, db::SqlBuilder::combine(condition, u"and"_s, DirectionCondition(smer)),
                       Names(groups));
    };
    // If the receipts can't be opened, the expenses are not tried.
    if (!OpenCashJournalReportQuery(info, *income, statement(u"P"_s)))
        return false;
    // The result is held back so that the daily case can still choose the main dataset; coming
    // after both opens, that choice is not overwritten by them.
    const bool opened = OpenCashJournalReportQuery(info, *expense, statement(u"V"_s));
    // The daily pair's templates print from the receipts.
    if (daily)
        info.DataSet = income;
    return opened;
}

}  // namespace

bool PrepareKindTotalsReport(TrppInfo& info)
{
    return PrepareOneQuery(info, {}, [](db::Database& company, const db::SqlBuilder& condition) {
        const std::vector<TItem> groups =
            std::vector<TItem>{Field("t3", u"Typ"_s), Field("t2", u"Druh"_s), Field("t1", u"Nazev"_s)} +
            DirectionItem();
        // Rozpocet belongs to the kind and is repeated on each joined journal line, so it is
        // averaged, not summed: 500 on three lines stays 500, where a sum would give 1500.
        const std::vector<TItem> sums = {{u"avg(t1."_s + db::quoteIdentifier(u"Rozpocet"_s) + u")"_s, u"Rozpocet"_s},
                                         {AmountSumExpr(company, Coalesced(u"Celkem"_s)), u"Celkem"_s},
                                         {AmountSumExpr(company, Coalesced(u"DPH"_s)), u"DPH"_s}};
        return Grouped(JournalWithKinds(company, "t3"), groups, sums, condition, Names(groups));
    });
}

bool PrepareKindIncomeExpenseReport(TrppInfo& info) { return PrepareKindPair(info, false, false); }
bool PrepareKindIncomeExpenseNetReport(TrppInfo& info) { return PrepareKindPair(info, false, true); }
bool PrepareKindDailyIncomeExpenseReport(TrppInfo& info) { return PrepareKindPair(info, true, false); }
bool PrepareKindDailyIncomeExpenseNetReport(TrppInfo& info) { return PrepareKindPair(info, true, true); }

// The date follows the kind in the groups, so the days are listed within a kind, unlike the daily
// pair, which sorts by day first.
bool PrepareKindDailyReport(TrppInfo& info)
{
    return PrepareOneQuery(info, {}, [](db::Database& company, const db::SqlBuilder& condition) {
        const std::vector<TItem> groups = std::vector<TItem>{Field("t3", u"Typ"_s), Field("t2", u"Druh"_s),
                                                             Field("t1", u"Nazev"_s), Field("t2", u"KdyUcPripad"_s)} +
                                          DirectionItem();
        const std::vector<TItem> sums = {{AmountSumExpr(company, Coalesced(u"Celkem"_s)), u"Celkem"_s},
                                         {AmountSumExpr(company, Coalesced(u"DPH"_s)), u"DPH"_s}};
        return Grouped(JournalWithKinds(company, "t3"), groups, sums, condition, Names(groups));
    });
}

bool PrepareKindByColumnReport(TrppInfo& info)
{
    return PrepareOneQuery(info, {}, [](db::Database& company, const db::SqlBuilder& condition) {
        const std::vector<TItem> groups = {
            Field("t3", u"Typ"_s),  Field("t3", u"Sloupec"_s), Field("t3", u"Nazev"_s, u"NazevSloupce"_s),
            Field("t2", u"Druh"_s), Field("t1", u"Nazev"_s),   Field("t2", u"SmerPlatby"_s)};
        // The gross sum is named Celkem for the templates.
        const std::vector<TItem> sums = {{AmountSumExpr(company, Coalesced(u"Celkem"_s)), u"Celkem"_s},
                                         {AmountSumExpr(company, Coalesced(u"DPH"_s)), u"DPH"_s}};
        // Direction becomes the first selected column but stays the last sort key, since the order
        // is taken from groups and not from this list. The indexes depend on the order of groups
        // above.
        std::vector<TItem> selected = {groups[5], groups[0], groups[1], groups[2], groups[3], groups[4]};
        return Grouped(JournalWithKinds(company, "t3"), selected, sums, condition, Names(groups));
    });
}

// Lists single lines with no grouping, so it assembles its own select and reuses only the shared
// joins.
bool PrepareKindEntriesReport(TrppInfo& info)
{
    return PrepareOneQuery(info, {}, [](db::Database& company, const db::SqlBuilder& condition) {
        db::SqlBuilder q;
        q.raw(u"select t2.*, t1."_s + db::quoteIdentifier(u"Nazev"_s) + u" as "_s + db::quoteIdentifier(u"Nazev"_s) +
              u", t1."_s + db::quoteIdentifier(u"Rozpocet"_s) + u" as "_s + db::quoteIdentifier(u"Rozpocet"_s) +
              u", t3."_s + db::quoteIdentifier(u"Typ"_s) + u" as "_s + db::quoteIdentifier(u"Typ"_s) + u", t3."_s +
              db::quoteIdentifier(u"Nazev"_s) + u" as "_s + db::quoteIdentifier(u"NazevSloupce"_s));
        q.raw(JournalWithKinds(company, "t3"));
        q.where(condition);
        // By column type, kind and name (and direction), date and document.
        QStringList order = {u"Typ"_s, u"Druh"_s, u"Nazev"_s};
        // The direction takes part in the sort only in single-entry books, where DirectionItem is
        // not empty.
        order << Names(DirectionItem()) << u"KdyUcPripad"_s << u"Doklad"_s;
        QStringList terms;
        // Each key is qualified with the table it comes from: Nazev here means the kind's name in
        // t1, although t3 has a Nazev too. A key from a table other than t2 needs its own case
        // here.
        for (const QString& o : order)
            terms << (o == u"Typ"_s     ? u"t3."_s
                      : o == u"Nazev"_s ? u"t1."_s
                                        : u"t2."_s) +
                         db::quoteIdentifier(o) + u" nulls first"_s;
        q.raw(u" order by "_s + terms.join(u", "_s));
        return q;
    });
}

// Uses the dataset name of the receipts query in PrepareKindPair, but without a direction
// condition, so both directions fall into one row per kind. No column data is needed, hence the
// null alias.
bool PrepareKindTurnoverReport(TrppInfo& info)
{
    return PrepareOneQuery(info, u"DruhyPrehlPVDPrijmy"_s, [](db::Database& company, const db::SqlBuilder& condition) {
        const std::vector<TItem> groups = {Field("t2", u"Druh"_s), Field("t1", u"Nazev"_s)};
        const std::vector<TItem> sums = {{AmountSumExpr(company, Coalesced(u"Celkem"_s)), u"Celkem"_s},
                                         {AmountSumExpr(company, Coalesced(u"DPH"_s)), u"DPH"_s}};
        return Grouped(JournalWithKinds(company, nullptr), groups, sums,
                       db::SqlBuilder::combine(condition, u"and"_s, OpeningBalanceExclusion(OverviewDruhPS())),
                       Names(groups));
    });
}

// The per-day counterpart of PrepareKindTurnoverReport: the date leads both grouping and sorting,
// and only Celkem is summed.
bool PrepareKindDailyTurnoverReport(TrppInfo& info)
{
    return PrepareOneQuery(info, u"DruhyVyvojPVDPrijmy"_s, [](db::Database& company, const db::SqlBuilder& condition) {
        const std::vector<TItem> groups = {Field("t2", u"KdyUcPripad"_s), Field("t2", u"Druh"_s),
                                           Field("t1", u"Nazev"_s)};
        const std::vector<TItem> sums = {{AmountSumExpr(company, Coalesced(u"Celkem"_s)), u"Celkem"_s}};
        return Grouped(JournalWithKinds(company, nullptr), groups, sums,
                       db::SqlBuilder::combine(condition, u"and"_s, OpeningBalanceExclusion(OverviewDruhPS())),
                       Names(groups));
    });
}

}  // namespace pelorn::reports::cashjournal
