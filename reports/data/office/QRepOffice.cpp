#include "reports/data/office/QRepOffice.h"

#include "data/tables/MakeTables.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/cashjournal/QRepCashJournal.h"
#include "reports/data/cashjournal/QRepCashJournalOverviews.h"
#include "reports/data/documents/QRepDocumentsCommon.h"
#include "reports/data/ledger/QRepLedgerCommon.h"

#include <QStringList>

namespace pelorn::reports::office {

using namespace Qt::Literals::StringLiterals;
using cashjournal::AmountSumExpr;
using cashjournal::OpenCashJournalReportQuery;
using cashjournal::StartReportQuery;

namespace {

QString Q(const QString& name) { return db::quoteIdentifier(name); }
QString T1(const QString& field) { return u"t1."_s + Q(field); }
QString Value(const QString& field) { return u"coalesce("_s + T1(field) + u", 0)"_s; }

// The consumed quantities of the two tariffs and the amount of a reading.
QString Used() { return u"("_s + Value(u"KonStav"_s) + u" - "_s + Value(u"PocStav"_s) + u")"_s; }
QString UsedReduced() { return u"("_s + Value(u"KonStavSnizena"_s) + u" - "_s + Value(u"PocStavSnizena"_s) + u")"_s; }
QString Amount()
{
    return u"("_s + Used() + u" * "_s + Value(u"Sazba"_s) + u" + "_s + UsedReduced() + u" * "_s +
           Value(u"SazbaSnizena"_s) + u" + "_s + Value(u"Pausal"_s) + u")"_s;
}

// " from (the readings with their type's NazevSpotreby and Jednotka) t1":
// one table, so that the conditions over the readings' names are not
// ambiguous.
QString ReadingsWithTypes(db::Database& company)
{
    return u" from (select t1.*, t2."_s + Q(u"Nazev"_s) + u" as "_s + Q(u"NazevSpotreby"_s) + u", t2."_s +
           Q(u"Jednotka"_s) + u" as "_s + Q(u"Jednotka"_s) + u" from "_s + Q(company.requireTable(u"KSPOTREB.DB"_s)) +
           u" t1 left outer join "_s + Q(company.requireTable(u"KTYPYSP.DB"_s)) + u" t2 on ("_s + T1(u"Spotreba"_s) +
           u" = t2."_s + Q(u"Spotreba"_s) + u")) t1"_s;
}

// The code selected in the window's tree ((Field = code), its line in the
// description), then the record selection (the query gets its filter).
db::SqlBuilder NodeAndSelection(TrppInfo& info, dataset::TDataSet* query, const QString& window, const QString& field,
                                const QString& line)
{
    db::SqlBuilder node;
    AddNavigNodeCondition(FindWindowNavig(window), node, info.Description, field, line);
    db::SqlBuilder selection;
    ApplyReportSelection(info, query, selection);
    return db::SqlBuilder::combine(node, u"and"_s, selection);
}

db::SqlBuilder ReadingsCondition(TrppInfo& info, dataset::TDataSet* query)
{
    return NodeAndSelection(info, query, u"fmKSpotreby"_s, u"Spotreba"_s, u"Spotřeba - %s "_s);
}

const db::TableDef& OfficeTableDef(const QString& table)
{
    return documents::DocumentsTableDef(tables::TablesK(), table);
}

int OfficeFieldSize(const QString& table, const QString& field)
{
    for (const db::FieldDef& f : OfficeTableDef(table).fields)
        if (f.name.compare(field, Qt::CaseInsensitive) == 0)
            return f.size;
    return 0;
}

// Every reading, whatever the window shows, as a row of a new work table of
// the run: Spotreba, Datum, MesRok ("MM/YYYY"), DenMesRok (the month's
// first day), Celkem (the amount) and Zalohy (the advance).
QString BuildSpotrebyMonthTable(TrppInfo& info, db::Database& company)
{
    const QString table =
        ledger::NewRunWorkTable(info, u"SpotrebyMes"_s,
                                {{u"Spotreba"_s, db::FieldType::String, OfficeFieldSize(u"KSPOTREB"_s, u"Spotreba"_s)},
                                 {u"Datum"_s, db::FieldType::Date, 1},
                                 {u"MesRok"_s, db::FieldType::String, 7},
                                 {u"DenMesRok"_s, db::FieldType::Date, 1},
                                 {u"Celkem"_s, db::FieldType::Money, 1},
                                 {u"Zalohy"_s, db::FieldType::Money, 1}});
    db::SqlBuilder readings(u"select "_s + T1(u"Spotreba"_s) + u", "_s + T1(u"Datum"_s) + u", "_s + Amount() + u", "_s +
                            Value(u"Zaloha"_s) + u" from "_s + Q(company.requireTable(u"KSPOTREB.DB"_s)) + u" t1"_s);
    db::Database& work = ReportWorkDatabase();
    db::Statement st = company.prepare(readings);
    std::vector<QVariantList> rows;
    while (st.next()) {
        const QDate datum = st.isNull(1) ? QDate() : st.date(1);
        rows.push_back({st.isNull(0) ? QString() : st.text(0), datum.isValid() ? QVariant(datum) : QVariant(),
                        datum.isValid() ? QVariant(datum.toString(u"MM/yyyy"_s)) : QVariant(),
                        datum.isValid() ? QVariant(QDate(datum.year(), datum.month(), 1)) : QVariant(), st.real(2),
                        st.real(3)});
    }
    db::Transaction tx(work);
    for (const QVariantList& row : rows) {
        db::SqlBuilder insert(u"insert into "_s);
        insert.ident(table).raw(u" ("_s);
        insert.identList({u"Spotreba"_s, u"Datum"_s, u"MesRok"_s, u"DenMesRok"_s, u"Celkem"_s, u"Zalohy"_s});
        insert.raw(u") values ("_s);
        for (int i = 0; i < row.size(); ++i) {
            if (i)
                insert.raw(u", "_s);
            insert.value(row.at(i));
        }
        insert.raw(u")"_s);
        work.exec(insert);
    }
    tx.commit();
    return table;
}

bool PrepareJizdy(TrppInfo& info, const db::SqlBuilder& own)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    // One table of the trips with the columns of their vehicle that they
    // lack, so that the conditions over the trips' names are not ambiguous.
    QStringList taken;
    for (const db::FieldDef& f : OfficeTableDef(u"KJIZDY"_s).fields)
        taken << f.name;
    QString vehicle;
    for (const db::FieldDef& f : OfficeTableDef(u"KAUTA"_s).fields)
        if (!taken.contains(f.name, Qt::CaseInsensitive))
            vehicle += u", t2."_s + Q(f.name);
    db::SqlBuilder q(u"select * from (select t1.*"_s + vehicle);
    q.raw(u" from "_s + Q(company->requireTable(u"KJIZDY.DB"_s)) + u" t1 left outer join "_s +
          Q(company->requireTable(u"KAUTA.DB"_s)) + u" t2 on ("_s + T1(u"Vozidlo"_s) + u" = t2."_s + Q(u"Vozidlo"_s) +
          u")) t1"_s);
    const db::SqlBuilder chosen = NodeAndSelection(info, query, u"fmKJizdy"_s, u"Vozidlo"_s, u"Vozidlo - %s "_s);
    q.where(db::SqlBuilder::combine(chosen, u"and"_s, own));
    q.raw(u" order by "_s + T1(u"Vozidlo"_s) + u", "_s + T1(u"Datum"_s) + u", "_s + T1(u"KonStavTachometru"_s));
    return OpenCashJournalReportQuery(info, *query, q);
}

// (coalesce(t1.Soukrome, false) = Private): an unset flag is a business
// trip.
db::SqlBuilder PrivateTrip(bool isPrivate)
{
    db::SqlBuilder b(u"(coalesce("_s + T1(u"Soukrome"_s) + u", "_s);
    b.value(false).raw(u") = "_s).value(isPrivate).raw(u")"_s);
    return b;
}

}  // namespace

bool PrepareSpotrebyList(TrppInfo& info)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    db::SqlBuilder q(u"select "_s + T1(u"Spotreba"_s) + u", "_s + T1(u"NazevSpotreby"_s) + u", "_s + T1(u"Datum"_s) +
                     u", "_s + Used() + u" as "_s + Q(u"Spotrebovano"_s) + u", "_s + UsedReduced() + u" as "_s +
                     Q(u"SpotrebovanoSnizena"_s));
    // The unit is the type's.
    q.raw(u", "_s + T1(u"Jednotka"_s));
    for (const QString& f : {u"Sazba"_s, u"SazbaSnizena"_s, u"Pausal"_s})
        q.raw(u", "_s + T1(f));
    q.raw(u", "_s + Amount() + u" as "_s + Q(u"CelkovaCastka"_s) + u", "_s + T1(u"Zaloha"_s) + u", "_s +
          Value(u"Zaloha"_s) + u" - "_s + Amount() + u" as "_s + Q(u"Rozdil"_s));
    q.raw(ReadingsWithTypes(*company)).where(ReadingsCondition(info, query));
    q.raw(u" order by "_s + T1(u"Spotreba"_s) + u", "_s + T1(u"NazevSpotreby"_s) + u", "_s + T1(u"Datum"_s));
    return OpenCashJournalReportQuery(info, *query, q);
}

bool PrepareSpotrebyTotals(TrppInfo& info)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    db::SqlBuilder selection;
    ApplyReportSelection(info, query, selection);
    db::SqlBuilder q(u"select "_s + T1(u"Spotreba"_s) + u", "_s + T1(u"NazevSpotreby"_s) + u", "_s +
                     AmountSumExpr(*company, Amount()) + u" as "_s + Q(u"CelkovaCastka"_s));
    q.raw(ReadingsWithTypes(*company)).where(selection);
    q.raw(u" group by "_s + T1(u"Spotreba"_s) + u", "_s + T1(u"NazevSpotreby"_s) + u" order by "_s + T1(u"Spotreba"_s) +
          u", "_s + T1(u"NazevSpotreby"_s));
    return OpenCashJournalReportQuery(info, *query, q);
}

bool PrepareSpotrebyByDate(TrppInfo& info)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    db::SqlBuilder q(u"select "_s + T1(u"Datum"_s) + u", "_s + AmountSumExpr(*company, Amount()) + u" as "_s +
                     Q(u"CelkovaCastka"_s) + u", "_s + AmountSumExpr(*company, Value(u"Zaloha"_s)) + u" as "_s +
                     Q(u"Zalohy"_s));
    q.raw(ReadingsWithTypes(*company)).where(ReadingsCondition(info, query));
    q.raw(u" group by "_s + T1(u"Datum"_s) + u" order by "_s + T1(u"Datum"_s));
    return OpenCashJournalReportQuery(info, *query, q);
}

bool PrepareSpotrebyByMonth(TrppInfo& info)
{
    db::Database* company = FindReportDatabase(QString());
    if (!company)
        return false;
    const QString table = BuildSpotrebyMonthTable(info, *company);
    const auto [unused, query] = StartReportQuery(info, {}, true);
    if (!query)
        return false;
    db::Database& work = ReportWorkDatabase();
    db::SqlBuilder q(u"select "_s + T1(u"DenMesRok"_s) + u", "_s + T1(u"MesRok"_s) + u", "_s +
                     AmountSumExpr(work, T1(u"Celkem"_s)) + u" as "_s + Q(u"Celkem"_s) + u", "_s +
                     AmountSumExpr(work, T1(u"Zalohy"_s)) + u" as "_s + Q(u"Zalohy"_s) + u" from "_s + Q(table) +
                     u" t1"_s);
    q.where(ReadingsCondition(info, query));
    q.raw(u" group by "_s + T1(u"DenMesRok"_s) + u", "_s + T1(u"MesRok"_s) + u" order by "_s + T1(u"DenMesRok"_s) +
          u", "_s + T1(u"MesRok"_s));
    return OpenCashJournalReportQuery(info, *query, q);
}

bool PrepareJizdyList(TrppInfo& info) { return PrepareJizdy(info, {}); }

bool PrepareJizdyBusiness(TrppInfo& info) { return PrepareJizdy(info, PrivateTrip(false)); }

bool PrepareJizdyPrivate(TrppInfo& info) { return PrepareJizdy(info, PrivateTrip(true)); }

void RegisterOfficeReportTypes()
{
    static const bool registered = [] {
        const std::pair<int, TReportRoutine> types[] = {
            {kSpotrebyListType, PrepareSpotrebyList},     {kSpotrebyTotalsType, PrepareSpotrebyTotals},
            {kSpotrebyByDateType, PrepareSpotrebyByDate}, {kSpotrebyByMonthType, PrepareSpotrebyByMonth},
            {kJizdyListType, PrepareJizdyList},           {kJizdyBusinessType, PrepareJizdyBusiness},
            {kJizdyPrivateType, PrepareJizdyPrivate},
        };
        for (const auto& [number, routine] : types)
            TReportTypes::Instance().Add(number, routine);
        return true;
    }();
    Q_UNUSED(registered);
}

}  // namespace pelorn::reports::office
