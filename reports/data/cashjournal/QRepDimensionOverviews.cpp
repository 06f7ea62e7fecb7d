#include "reports/data/cashjournal/QRepCashJournalOverviews.h"

#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"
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
    QString Sql;
    QString Name;
};

TItem Field(const char* alias, const QString& field, const QString& name = {})
{
    return {QLatin1String(alias) + u"."_s + db::quoteIdentifier(field), name.isEmpty() ? field : name};
}

QString Coalesced(const QString& field) { return u"coalesce(t2."_s + db::quoteIdentifier(field) + u", 0)"_s; }

// The dimension an overview groups the journal by: its register (alias t1)
// and the code the register and the journal share. The code of a line is
// the journal's; a line whose code is not in the register (or has none)
// stays with an empty name.
struct TDimension {
    QString Register;
    QString Code;
};

const TDimension kKinds{u"LDRUHY.DB"_s, u"Druh"_s};
const TDimension kCentres{u"LSTRED.DB"_s, u"Stredisko"_s};
const TDimension kActivities{u"LVYKONY.DB"_s, u"Vykon"_s};
const TDimension kJobs{u"LZAKAZKY.DB"_s, u"Zakazka"_s};
const TDimension kPartners{u"LADRESY.DB"_s, u"Firma"_s};

// The journal with the register of the dimension and, under Columns (an
// alias or nothing), its columns.
QString JournalWith(db::Database& company, const TDimension& d, const char* columns)
{
    QString from = u" from "_s + db::quoteIdentifier(company.requireTable(u"CDENIK.DB"_s)) + u" t2 left outer join "_s +
                   db::quoteIdentifier(company.requireTable(d.Register)) + u" t1 on (t1."_s +
                   db::quoteIdentifier(d.Code) + u" = t2."_s + db::quoteIdentifier(d.Code) + u")"_s;
    if (columns)
        from += u" left outer join "_s + db::quoteIdentifier(company.requireTable(u"LSLOUPCE.DB"_s)) + u" "_s +
                QLatin1String(columns) + u" on (t2."_s + db::quoteIdentifier(u"Sloupec"_s) + u" = "_s +
                QLatin1String(columns) + u"."_s + db::quoteIdentifier(u"Sloupec"_s) + u")"_s;
    return from;
}

// An ORDER BY item: a column of the statement and its direction.
struct TOrder {
    QString Name;
    bool Descending = false;
};

std::vector<TOrder> Ascending(const QStringList& names)
{
    std::vector<TOrder> out;
    for (const QString& n : names)
        out.push_back({n, false});
    return out;
}

db::SqlBuilder OrderBy(const std::vector<TOrder>& order)
{
    QStringList names;
    std::vector<bool> descending;
    for (const TOrder& o : order) {
        names << o.Name;
        descending.push_back(o.Descending);
    }
    return db::SqlBuilder::orderBy(names, descending);
}

// "select groups, sums from ... where condition group by groups order by
// the order's columns" (nulls first on every engine).
db::SqlBuilder Grouped(const QString& from, const std::vector<TItem>& groups, const std::vector<TItem>& sums,
                       const db::SqlBuilder& condition, const std::vector<TOrder>& order)
{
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
    q.append(OrderBy(order));
    return q;
}

QStringList Names(const std::vector<TItem>& items)
{
    QStringList out;
    for (const TItem& i : items)
        out << i.Name;
    return out;
}

std::vector<TItem> operator+(std::vector<TItem> a, const std::vector<TItem>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The line's direction when With.
std::vector<TItem> DirectionItem(bool with)
{
    if (!with)
        return {};
    return {Field("t2", u"SmerPlatby"_s)};
}

// The direction is grouped in single-entry books.
bool CompanyDirection() { return !CompanyKeepsDoubleEntryBooks(); }

TItem Sum(db::Database& company, const QString& field, const QString& name = {})
{
    return {AmountSumExpr(company, Coalesced(field)), name.isEmpty() ? field : name};
}

TItem GrossOrNet(db::Database& company, bool net)
{
    return {AmountSumExpr(company, net ? u"("_s + Coalesced(u"Celkem"_s) + u" - "_s + Coalesced(u"DPH"_s) + u")"_s
                                       : Coalesced(u"Celkem"_s)),
            u"Celkem"_s};
}

using TStatement = std::function<db::SqlBuilder(db::Database&, const db::SqlBuilder&)>;

// A report of one query named Name (the report's data source when empty).
bool PrepareOneQuery(TrppInfo& info, const QString& name, const TStatement& statement)
{
    const auto [company, query] = StartReportQuery(info, name, false);
    if (!query)
        return false;
    const db::SqlBuilder condition = OverviewRunCondition(info, query);
    return OpenCashJournalReportQuery(info, *query, statement(*company, condition));
}

// The column of a group of the pair's run table: the journal's code and
// date as the journal keeps them, the register's name as the register
// keeps it.
db::FieldDef PairColumn(db::Database& company, const TDimension& d, const TItem& item)
{
    if (item.Name == u"KdyUcPripad"_s)
        return {item.Name, db::FieldType::Date, 1};
    if (item.Name == u"Nazev"_s) {
        const db::TableDef def = company.tableDef(company.requireTable(d.Register));
        const db::FieldDef* nazev = def.field(u"Nazev"_s);
        return {item.Name, db::FieldType::String, nazev ? nazev->size : 60};
    }
    return {item.Name, db::FieldType::String, DocumentsFieldSize(u"CDENIK"_s, item.Name)};
}

// The pair of receipts and expenses per code of the dimension (per day
// with Daily), gross or without VAT, transit columns (single-entry) and
// opening balances left out; the main dataset is the expenses, the
// receipts with IncomeMain. The journal is read once: the sums of both
// directions go into a table of the run, which the two queries read.
bool PreparePair(TrppInfo& info, const TDimension& d, const QString& incomeName, const QString& expenseName, bool daily,
                 bool net, bool incomeMain)
{
    TReportRec& report = *info.Report;
    const auto [company, income] = StartReportQuery(info, incomeName, true);
    if (!income)
        return false;
    db::SqlBuilder condition = OverviewRunCondition(info, income);
    db::Database& work = ReportWorkDatabase();
    TAuxQuery* expense = CreateReportQuery(expenseName, report, work);
    if (!expense)
        return false;
    db::SqlBuilder unused;
    ApplyReportSelection(info, expense, unused);
    condition = db::SqlBuilder::combine(
        db::SqlBuilder::combine(condition, u"and"_s, ColumnExclusion(CompanyKeepsDoubleEntryBooks(), "tS")), u"and"_s,
        OpeningBalanceExclusion(OverviewDruhPS()));
    std::vector<TItem> groups = {Field("t2", d.Code), Field("t1", u"Nazev"_s)};
    if (daily)
        groups.insert(groups.begin(), Field("t2", u"KdyUcPripad"_s));
    const QStringList names = Names(groups);

    // The sums of both directions.
    db::SqlBuilder directions;
    directions.raw(u"("_s)
        .append(DirectionCondition(u"P"_s))
        .raw(u" or "_s)
        .append(DirectionCondition(u"V"_s))
        .raw(u")"_s);
    const db::SqlBuilder sums =
        Grouped(JournalWith(*company, d, "tS"), groups + std::vector<TItem>{Field("t2", u"SmerPlatby"_s)},
                {GrossOrNet(*company, net)}, db::SqlBuilder::combine(condition, u"and"_s, directions), {});
    std::vector<db::FieldDef> columns;
    for (const TItem& g : groups)
        columns.push_back(PairColumn(*company, d, g));
    columns.push_back({u"SmerPlatby"_s, db::FieldType::String, 1});
    columns.push_back({u"Celkem"_s, db::FieldType::Money, 1});
    const QString table = NewWorkTableName();
    CreateWorkTable(work, table, columns);
    KeepRunTable(report, work, table);
    QStringList all = names;
    all << u"SmerPlatby"_s << u"Celkem"_s;
    {
        db::Statement read = company->prepare(sums);
        auto tx = work.begin();
        while (read.next()) {
            QVariantList row;
            for (int i = 0; i < int(columns.size()); ++i) {
                if (read.isNull(i))
                    row << QVariant();
                else if (columns[i].type == db::FieldType::Date)
                    row << read.date(i);
                else if (columns[i].type == db::FieldType::Money)
                    row << read.real(i);
                else
                    row << read.value(i).toString();
            }
            work.queue(db::SqlBuilder::insert(table, all, row));
        }
        tx.commit();
    }
    auto statement = [&](const QString& smer) {
        db::SqlBuilder q;
        q.raw(u"select "_s);
        q.identList(names + QStringList{u"Celkem"_s});
        q.raw(u" from "_s).ident(table);
        q.raw(u" where "_s).ident(u"SmerPlatby"_s).raw(u" = "_s).value(smer);
        q.append(OrderBy(Ascending(names)));
        return q;
    };
    if (!OpenCashJournalReportQuery(info, *income, statement(u"P"_s)))
        return false;
    const bool opened = OpenCashJournalReportQuery(info, *expense, statement(u"V"_s));
    if (incomeMain)
        info.DataSet = income;
    return opened;
}

// The sums per code of either direction (per day with Daily), gross or
// without VAT, opening balances left out; no column is read.
bool PrepareTurnover(TrppInfo& info, const TDimension& d, const QString& name, bool daily, bool net, bool withVat)
{
    return PrepareOneQuery(info, name, [&](db::Database& company, const db::SqlBuilder& condition) {
        std::vector<TItem> groups = {Field("t2", d.Code), Field("t1", u"Nazev"_s)};
        if (daily)
            groups.insert(groups.begin(), Field("t2", u"KdyUcPripad"_s));
        std::vector<TItem> sums = {GrossOrNet(company, net)};
        if (withVat)
            sums.push_back(Sum(company, u"DPH"_s));
        return Grouped(JournalWith(company, d, nullptr), groups, sums,
                       db::SqlBuilder::combine(condition, u"and"_s, OpeningBalanceExclusion(OverviewDruhPS())),
                       Ascending(Names(groups)));
    });
}

// The sums by column type and code (and direction); Budget adds the
// register's budget; Order overrides the order of the groups.
bool PrepareTotals(TrppInfo& info, const TDimension& d, bool direction, bool budget,
                   const std::vector<TOrder>& order = {})
{
    return PrepareOneQuery(info, {}, [&](db::Database& company, const db::SqlBuilder& condition) {
        const std::vector<TItem> groups =
            std::vector<TItem>{Field("t3", u"Typ"_s), Field("t2", d.Code), Field("t1", u"Nazev"_s)} +
            DirectionItem(direction);
        std::vector<TItem> sums;
        if (budget)
            sums.push_back({u"avg(t1."_s + db::quoteIdentifier(u"Rozpocet"_s) + u")"_s, u"Rozpocet"_s});
        // The gross sum is named Celkem for the templates.
        sums.push_back(Sum(company, u"Celkem"_s));
        sums.push_back(Sum(company, u"DPH"_s));
        return Grouped(JournalWith(company, d, "t3"), groups, sums, condition,
                       order.empty() ? Ascending(Names(groups)) : order);
    });
}

// The sums by column type, code, day (and direction).
bool PrepareDaily(TrppInfo& info, const TDimension& d, bool direction)
{
    return PrepareOneQuery(info, {}, [&](db::Database& company, const db::SqlBuilder& condition) {
        const std::vector<TItem> groups = std::vector<TItem>{Field("t3", u"Typ"_s), Field("t2", d.Code),
                                                             Field("t1", u"Nazev"_s), Field("t2", u"KdyUcPripad"_s)} +
                                          DirectionItem(direction);
        return Grouped(JournalWith(company, d, "t3"), groups, {Sum(company, u"Celkem"_s), Sum(company, u"DPH"_s)},
                       condition, Ascending(Names(groups)));
    });
}

// The lines with the register's name (and budget), the column's type and
// name, in Order (columns of the journal but Typ and Nazev).
bool PrepareEntries(TrppInfo& info, const TDimension& d, bool budget, const QStringList& order)
{
    return PrepareOneQuery(info, {}, [&](db::Database& company, const db::SqlBuilder& condition) {
        QStringList items = {u"t2.*"_s, Field("t1", u"Nazev"_s).Sql + u" as "_s + db::quoteIdentifier(u"Nazev"_s)};
        if (budget)
            items << Field("t1", u"Rozpocet"_s).Sql + u" as "_s + db::quoteIdentifier(u"Rozpocet"_s);
        items << Field("t3", u"Typ"_s).Sql + u" as "_s + db::quoteIdentifier(u"Typ"_s);
        items << Field("t3", u"Nazev"_s).Sql + u" as "_s + db::quoteIdentifier(u"NazevSloupce"_s);
        db::SqlBuilder q;
        q.raw(u"select "_s + items.join(u", "_s) + JournalWith(company, d, "t3"));
        q.where(condition);
        QStringList terms;
        for (const QString& o : order)
            terms << Field(o == u"Typ"_s ? "t3" : o == u"Nazev"_s ? "t1" : "t2", o).Sql + u" nulls first"_s;
        q.raw(u" order by "_s + terms.join(u", "_s));
        return q;
    });
}

QStringList EntriesOrder(const TDimension& d, bool direction)
{
    QStringList order = {u"Typ"_s, d.Code, u"Nazev"_s};
    if (direction)
        order << u"SmerPlatby"_s;
    return order << u"KdyUcPripad"_s << u"Doklad"_s;
}

// The routines of one of the three dimensions of the journal (xx000 to
// xx002, xx020 to xx022), the pairs and turnover under the report's data
// source with "P" and "V".
void RegisterDimension(TReportTypes& types, int base, const TDimension& d)
{
    types.Add(base, [d](TrppInfo& info) { return PrepareTotals(info, d, CompanyDirection(), false); });
    types.Add(base + 1,
              [d](TrppInfo& info) { return PrepareEntries(info, d, false, EntriesOrder(d, CompanyDirection())); });
    types.Add(base + 2, [d](TrppInfo& info) { return PrepareDaily(info, d, CompanyDirection()); });
    auto pair = [d](bool net) {
        return [d, net](TrppInfo& info) {
            const QString source = info.Report->Run().SourceName;
            return PreparePair(info, d, source + u"P"_s, source + u"V"_s, false, net, false);
        };
    };
    types.Add(base + 20, pair(false));
    types.Add(base + 22, pair(true));
    types.Add(base + 21, [d](TrppInfo& info) {
        return PrepareTurnover(info, d, info.Report->Run().SourceName + u"P"_s, false, false, false);
    });
}

}  // namespace

void RegisterDimensionOverviewTypes()
{
    TReportTypes& types = TReportTypes::Instance();
    // The kinds.
    types.Add(10000, [](TrppInfo& info) { return PrepareTotals(info, kKinds, CompanyDirection(), true); });
    types.Add(10001, [](TrppInfo& info) {
        return PreparePair(info, kKinds, u"DruhyPrehlPVDPrijmy"_s, u"DruhyPrehlPVDVydaje"_s, false, false, false);
    });
    types.Add(10002, [](TrppInfo& info) { return PrepareDaily(info, kKinds, CompanyDirection()); });
    types.Add(10003, [](TrppInfo& info) {
        return PreparePair(info, kKinds, u"DruhyVyvojPVDPrijmy"_s, u"DruhyVyvojPVDVydaje"_s, true, false, true);
    });
    types.Add(10004, [](TrppInfo& info) {
        return PrepareOneQuery(info, {}, [](db::Database& company, const db::SqlBuilder& condition) {
            const std::vector<TItem> groups = {Field("t2", u"SmerPlatby"_s), Field("t3", u"Typ"_s),
                                               Field("t3", u"Sloupec"_s),    Field("t3", u"Nazev"_s, u"NazevSloupce"_s),
                                               Field("t2", u"Druh"_s),       Field("t1", u"Nazev"_s)};
            return Grouped(
                JournalWith(company, kKinds, "t3"), groups, {Sum(company, u"Celkem"_s), Sum(company, u"DPH"_s)},
                condition,
                Ascending({u"Typ"_s, u"Sloupec"_s, u"NazevSloupce"_s, u"Druh"_s, u"Nazev"_s, u"SmerPlatby"_s}));
        });
    });
    types.Add(10005, [](TrppInfo& info) {
        return PrepareEntries(info, kKinds, true, EntriesOrder(kKinds, CompanyDirection()));
    });
    types.Add(10006, [](TrppInfo& info) {
        return PrepareTurnover(info, kKinds, u"DruhyPrehlPVDPrijmy"_s, false, false, true);
    });
    types.Add(10007, [](TrppInfo& info) {
        return PrepareTurnover(info, kKinds, u"DruhyVyvojPVDPrijmy"_s, true, false, false);
    });
    types.Add(10008, [](TrppInfo& info) {
        return PreparePair(info, kKinds, u"DruhyPrehlPVDPrijmy"_s, u"DruhyPrehlPVDVydaje"_s, false, true, false);
    });
    types.Add(10009, [](TrppInfo& info) {
        return PreparePair(info, kKinds, u"DruhyVyvojPVDPrijmy"_s, u"DruhyVyvojPVDVydaje"_s, true, true, true);
    });

    // Cost centres, activities and jobs.
    RegisterDimension(types, 15000, kCentres);
    RegisterDimension(types, 16000, kActivities);
    RegisterDimension(types, 17000, kJobs);

    // The partners: the direction by the report's type.
    types.Add(18000, [](TrppInfo& info) { return PrepareTotals(info, kPartners, true, false); });
    types.Add(18010, [](TrppInfo& info) { return PrepareTotals(info, kPartners, false, false); });
    types.Add(18003, [](TrppInfo& info) {
        return PrepareTotals(info, kPartners, true, false, {{u"SmerPlatby"_s, false}, {u"Celkem"_s, true}});
    });
    types.Add(18013, [](TrppInfo& info) {
        return PrepareTotals(info, kPartners, false, false, {{u"Typ"_s, false}, {u"Celkem"_s, true}});
    });
    types.Add(18001,
              [](TrppInfo& info) { return PrepareEntries(info, kPartners, false, EntriesOrder(kPartners, true)); });
    types.Add(18011,
              [](TrppInfo& info) { return PrepareEntries(info, kPartners, false, EntriesOrder(kPartners, false)); });
    types.Add(18004, [](TrppInfo& info) {
        return PrepareEntries(info, kPartners, false, {u"SmerPlatby"_s, u"Firma"_s});
    });
    types.Add(18002, [](TrppInfo& info) { return PrepareDaily(info, kPartners, true); });
    types.Add(18012, [](TrppInfo& info) { return PrepareDaily(info, kPartners, false); });
    auto partnerPair = [](bool net) {
        return [net](TrppInfo& info) {
            const QString source = info.Report->Run().SourceName;
            return PreparePair(info, kPartners, source + u"P"_s, source + u"V"_s, false, net, false);
        };
    };
    types.Add(18020, partnerPair(false));
    types.Add(18022, partnerPair(true));
    auto partnerTurnover = [](bool net) {
        return [net](TrppInfo& info) {
            return PrepareTurnover(info, kPartners, info.Report->Run().SourceName + u"P"_s, false, net, false);
        };
    };
    types.Add(18021, partnerTurnover(false));
    types.Add(18023, partnerTurnover(true));
}

}  // namespace pelorn::reports::cashjournal
