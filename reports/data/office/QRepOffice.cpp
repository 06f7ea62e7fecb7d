/*
 * Builds the datasets behind the office module's reports on consumption readings, vehicle trips
 * and mail. The list and total routines get the company database and a query from
 * StartReportQuery, put together SQL whose source is aliased t1, add the window's selection and
 * open the query through OpenCashJournalReportQuery, whose result they return. The monthly totals
 * and the record checks first fill a work table of the run and then select from that table. A
 * routine returns false as soon as its database, query or module is not available.
 * RegisterOfficeReportTypes ties the routines to their report type numbers, and the runs reach
 * them through that registration.
 */
#include "reports/data/office/QRepOffice.h"

#include "data/DataModLsys.h"
#include "data/tables/MakeTables.h"
#include "office/data/DataModK.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepStepStates.h"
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
// The conditions and sort orders built here name their columns through this alias, so a query that
// uses them has to call its source t1, also when that source is a subquery.
QString T1(const QString& field) { return u"t1."_s + Q(field); }
// A null counts as 0, because a single null operand would make the whole SQL expression null. With
// KonStav 120 and PocStav null, Used() gives 120 - 0 = 120.
QString Value(const QString& field) { return u"coalesce("_s + T1(field) + u", 0)"_s; }

// The consumed quantities of the two tariffs and the amount of a reading.
QString Used() { return u"("_s + Value(u"KonStav"_s) + u" - "_s + Value(u"PocStav"_s) + u")"_s; }
QString UsedReduced() { return u"("_s + Value(u"KonStavSnizena"_s) + u" - "_s + Value(u"PocStavSnizena"_s) + u")"_s; }
// Both tariffs plus the flat part. For example, (150 - 100) * 4 + (30 - 10) * 2 + 60 gives 300.
// The outer parentheses are needed because PrepareSpotrebyList subtracts this expression from the
// advance; without them only the first product would be subtracted and the rest added.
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
    // The outer join keeps a reading whose Spotreba has no row in KTYPYSP; its NazevSpotreby and
    // Jednotka are then null. The subquery is named t1 again so that T1(), Value() and the
    // selection work on the joined rows just as on a plain table.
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
    // The result covers both limits, the tree node and the record selection. A caller with a
    // condition of its own has to combine it with this result, as PrepareJizdy does.
    db::SqlBuilder node;
    AddNavigNodeCondition(FindWindowNavig(window), node, info.Description, field, line);
    db::SqlBuilder selection;
    ApplyReportSelection(info, query, selection);
    return db::SqlBuilder::combine(node, u"and"_s, selection);
}

// Fits each source that offers Spotreba under t1, so the list, the totals by date and the monthly
// work table share it.
db::SqlBuilder ReadingsCondition(TrppInfo& info, dataset::TDataSet* query)
{
    return NodeAndSelection(info, query, u"fmKSpotreby"_s, u"Spotreba"_s, u"Spotřeba - %s "_s);
}

const db::TableDef& OfficeTableDef(const QString& table)
{
    return documents::DocumentsTableDef(tables::TablesK(), table);
}

// Looks the column up without regard to case and gives 0 when the table has no such field, so a
// mistyped name shows up as a size of 0 and not as an error.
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
    // Spotreba takes its width from KSPOTREB so that the codes fit unchanged. MesRok needs 7
    // characters, as in "03/2024".
    const QString table =
        ledger::NewRunWorkTable(info, u"SpotrebyMes"_s,
                                {{u"Spotreba"_s, db::FieldType::String, OfficeFieldSize(u"KSPOTREB"_s, u"Spotreba"_s)},
                                 {u"Datum"_s, db::FieldType::Date, 1},
                                 {u"MesRok"_s, db::FieldType::String, 7},
                                 {u"DenMesRok"_s, db::FieldType::Date, 1},
                                 {u"Celkem"_s, db::FieldType::Money, 1},
                                 {u"Zalohy"_s, db::FieldType::Money, 1}});
    // The loop below reads these four columns by position, 0 to 3, so their order has to stay in
    // step with it. The amount and the advance can't be null thanks to Value(), which is why only
    // the code and the date are tested for null.
    db::SqlBuilder readings(u"select "_s + T1(u"Spotreba"_s) + u", "_s + T1(u"Datum"_s) + u", "_s + Amount() + u", "_s +
                            Value(u"Zaloha"_s) + u" from "_s + Q(company.requireTable(u"KSPOTREB.DB"_s)) + u" t1"_s);
    db::Database& work = ReportWorkDatabase();
    db::Statement st = company.prepare(readings);
    std::vector<QVariantList> rows;
    // The rows are collected in memory first, so the inserts into the work database start only
    // after the company's table has been read to its end.
    while (st.next()) {
        const QDate datum = st.isNull(1) ? QDate() : st.date(1);
        // A reading of 17 March 2024 gives MesRok "03/2024" and DenMesRok 1 March 2024. Without a
        // valid date all three date columns stay null, and such readings later form one group
        // without a month.
        rows.push_back({st.isNull(0) ? QString() : st.text(0), datum.isValid() ? QVariant(datum) : QVariant(),
                        datum.isValid() ? QVariant(datum.toString(u"MM/yyyy"_s)) : QVariant(),
                        datum.isValid() ? QVariant(QDate(datum.year(), datum.month(), 1)) : QVariant(), st.real(2),
                        st.real(3)});
    }
    // One transaction spans all the inserts, and it is committed before the table's name is handed
    // back, so the caller's query finds the complete set of rows.
    db::Transaction tx(work);
    for (const QVariantList& row : rows) {
        db::SqlBuilder insert(u"insert into "_s);
        insert.ident(table).raw(u" ("_s);
        // This column order must match the order in which the values were put into each row above,
        // since the values are added by index.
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

// The three trip reports differ only in the condition passed as own, which is empty for the full
// list.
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
    // Where both tables have a column, as with Vozidlo, the trip's value is the one selected. The
    // names are compared without regard to case, so a different spelling of the same name doesn't
    // bring in a second column.
    for (const db::FieldDef& f : OfficeTableDef(u"KAUTA"_s).fields)
        if (!taken.contains(f.name, Qt::CaseInsensitive))
            vehicle += u", t2."_s + Q(f.name);
    db::SqlBuilder q(u"select * from (select t1.*"_s + vehicle);
    // A trip whose Vozidlo is not found in KAUTA stays in the report, with null in the vehicle's
    // columns.
    q.raw(u" from "_s + Q(company->requireTable(u"KJIZDY.DB"_s)) + u" t1 left outer join "_s +
          Q(company->requireTable(u"KAUTA.DB"_s)) + u" t2 on ("_s + T1(u"Vozidlo"_s) + u" = t2."_s + Q(u"Vozidlo"_s) +
          u")) t1"_s);
    const db::SqlBuilder chosen = NodeAndSelection(info, query, u"fmKJizdy"_s, u"Vozidlo"_s, u"Vozidlo - %s "_s);
    q.where(db::SqlBuilder::combine(chosen, u"and"_s, own));
    // Trips of one vehicle on the same day follow each other by KonStavTachometru.
    q.raw(u" order by "_s + T1(u"Vozidlo"_s) + u", "_s + T1(u"Datum"_s) + u", "_s + T1(u"KonStavTachometru"_s));
    return OpenCashJournalReportQuery(info, *query, q);
}

// (coalesce(t1.Soukrome, false) = Private): an unset flag is a business
// trip.
db::SqlBuilder PrivateTrip(bool isPrivate)
{
    // Without coalesce a null flag would compare as neither true nor false, and the trip would be
    // missing from both the business and the private report. With it, each trip falls into exactly
    // one of the two.
    db::SqlBuilder b(u"(coalesce("_s + T1(u"Soukrome"_s) + u", "_s);
    b.value(false).raw(u") = "_s).value(isPrivate).raw(u")"_s);
    return b;
}

// Shared by the three mail reports; own is the direction condition, empty for the full list.
bool OpenPostaReportQuery(TrppInfo& info, const db::SqlBuilder& own)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    db::SqlBuilder q(u"select * from "_s);
    q.ident(company->requireTable(u"KPOSTA.DB"_s)).raw(u" t1"_s);
    // The selected mail type, its line with the type's name and code.
    db::SqlBuilder node;
    // The description text of the shared helper is not used here, because the line for a mail type
    // needs two values, the name and the code. It is added separately below.
    QString unused;
    const TNavigSelection* navig = FindWindowNavig(u"fmKPosta"_s);
    AddNavigNodeCondition(navig, node, unused, u"Typ"_s, QString());
    if (NavigHasSelection(navig)) {
        const QString code = navig->SelectedValue();
        // Without the office module the name stays empty and the line shows only the code in its
        // parentheses.
        const QString name = ::pelorn::office::dmK ? ::pelorn::office::dmK->PostaTypNazev(code) : QString();
        // Both values are put in by one call of arg, so a "%2" inside the type's name is kept as
        // text and not replaced by the code.
        info.Description += u"\r\nTyp pošty - %1 (%2)"_s.arg(name, code);
    }
    db::SqlBuilder selection;
    ApplyReportSelection(info, query, selection);
    q.where(db::SqlBuilder::combine(db::SqlBuilder::combine(node, u"and"_s, selection), u"and"_s, own));
    q.raw(u" order by "_s + T1(u"Typ"_s) + u", "_s + T1(u"Datum"_s) + u", "_s + T1(u"EvidencniCislo"_s));
    return OpenCashJournalReportQuery(info, *query, q);
}

// The callers pass "O" for sent and "P" for received mail. An item with another or a null
// DruhPosty matches neither and appears only in the full list.
db::SqlBuilder MailDirection(const QString& druh)
{
    db::SqlBuilder b(u"("_s + T1(u"DruhPosty"_s) + u" = "_s);
    b.value(druh).raw(u")"_s);
    return b;
}

// A check of the office module's records as the reports run it: the rows
// of Table under the record selection, read in Order by a cursor of the
// run (the window's table is never touched); Check fills the messages of
// the cursor's row, Document gives its values in the check table, listed
// in ResultOrder.
struct TOfficeCheck {
    QString Table;
    QString WorkPrefix;
    // Columns of the checked table; they set the order in which the records are walked.
    QStringList Order;
    // Columns of the check table, not of the checked one, so they name the places where Document
    // puts its values.
    QStringList ResultOrder;
    std::function<void(::pelorn::office::TdmK&, dataset::TDataSet&, data::TCheckList& errors,
                       data::TCheckList& warnings)>
        Check;
    // Reads the cursor's current row, so it has to be called before the cursor moves on.
    std::function<TCheckedDocument(dataset::TDataSet&)> Document;
};

// Walks the selected records one by one, writes their messages to a check table of the run and
// opens the report over that table.
bool PrepareOfficeCheck(TrppInfo& info, const TOfficeCheck& check)
{
    ::pelorn::office::TdmK* module = ::pelorn::office::dmK;
    // The check rules are methods of the office module, so nothing can be checked without the
    // module and an open company.
    if (!module || !module->IsFirmaOpen())
        return false;
    // The last argument is true here and in PrepareSpotrebyByMonth, the two routines whose final
    // query reads a work table; the others pass false.
    const auto [company, query] = StartReportQuery(info, {}, true);
    if (!query)
        return false;
    TSRepKontData state = ledger::StartRunCheckTable(info, check.WorkPrefix);
    db::Database& work = *state.Query;

    // The selection narrows the records checked.
    dataset::TQuery cursor(company);
    ledger::OpenSelectedRecords(info, *company, cursor, check.Table, check.Order);

    TStepWalk walk;
    walk.Caption = u"Příprava dat"_s;
    walk.Action = u"Probíhá příprava dat pro sestavu"_s;
    // The number of selected records is the walk's upper bound, so the cursor has to be open by
    // now.
    walk.Maximum = cursor.RecordCount();
    cursor.First();
    // Begun before the walk and committed after it whether or not the walk was completed, so the
    // messages found before a stop are kept and shown.
    auto tx = work.begin();
    // Handles one record per call. The lists are local to the call, so no message is carried over
    // to the next record. It returns true each time, so the step itself never asks for a stop.
    walk.Step = [&](TStepWalk&) {
        data::TCheckList errors, warnings;
        check.Check(*module, cursor, errors, warnings);
        state.Errors = errors.Lines;
        state.Warnings = warnings.Lines;
        InsertCheckMessages(state, check.Document(cursor));
        // The only move of the cursor during the walk; without it each step would check the same
        // record again. It comes after Document has read the row.
        cursor.Next();
        return true;
    };
    const bool completed = StepRunner().Run(walk);
    tx.commit();
    // The report is opened even after a stopped walk, so it has to be marked here as incomplete.
    cashjournal::MarkStoppedBuild(*info.Report, completed);
    db::SqlBuilder q(u"select * from "_s);
    q.ident(state.FileName).raw(documents::OrderBy(check.ResultOrder));
    return OpenCashJournalReportQuery(info, *query, q);
}

// Cuts the value to the width of the column it is going to: field is read from the record, while
// table and column name the target. With a target of 10 characters, a value of 14 keeps its first
// 10.
QString Text(dataset::TDataSet& record, const QString& field, const QString& table, const QString& column)
{
    return record.FieldByName(field)->AsString().left(DocumentsFieldSize(table, column));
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
    // Rozdil is the advance minus the amount: 500 paid against 300 gives 200, and 200 against 300
    // gives -100. The Zaloha column is shown as stored and may be null, while the difference
    // counts a missing advance as 0.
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
    // Only the record selection applies here. The code chosen in the window's tree is left out, so
    // the totals can cover several consumption types.
    db::SqlBuilder selection;
    ApplyReportSelection(info, query, selection);
    db::SqlBuilder q(u"select "_s + T1(u"Spotreba"_s) + u", "_s + T1(u"NazevSpotreby"_s) + u", "_s +
                     AmountSumExpr(*company, Amount()) + u" as "_s + Q(u"CelkovaCastka"_s));
    q.raw(ReadingsWithTypes(*company)).where(selection);
    q.raw(u" group by "_s + T1(u"Spotreba"_s) + u", "_s + T1(u"NazevSpotreby"_s) + u" order by "_s + T1(u"Spotreba"_s) +
          u", "_s + T1(u"NazevSpotreby"_s));
    return OpenCashJournalReportQuery(info, *query, q);
}

// Readings of the same day are added up across their types: amounts of 300 and 150 on one date
// give one row with 450.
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
    // The table takes in all readings; they are narrowed only by the condition on the query below.
    const QString table = BuildSpotrebyMonthTable(info, *company);
    const auto [unused, query] = StartReportQuery(info, {}, true);
    if (!query)
        return false;
    // The sum expression is built for the database it runs in, which is the work database here and
    // not the company's.
    db::Database& work = ReportWorkDatabase();
    db::SqlBuilder q(u"select "_s + T1(u"DenMesRok"_s) + u", "_s + T1(u"MesRok"_s) + u", "_s +
                     AmountSumExpr(work, T1(u"Celkem"_s)) + u" as "_s + Q(u"Celkem"_s) + u", "_s +
                     AmountSumExpr(work, T1(u"Zalohy"_s)) + u" as "_s + Q(u"Zalohy"_s) + u" from "_s + Q(table) +
                     u" t1"_s);
    q.where(ReadingsCondition(info, query));
    // DenMesRok leads the sort because the text would put "01/2024" before "12/2023"; the date
    // keeps the months in calendar order.
    q.raw(u" group by "_s + T1(u"DenMesRok"_s) + u", "_s + T1(u"MesRok"_s) + u" order by "_s + T1(u"DenMesRok"_s) +
          u", "_s + T1(u"MesRok"_s));
    return OpenCashJournalReportQuery(info, *query, q);
}

bool PrepareJizdyList(TrppInfo& info) { return PrepareJizdy(info, {}); }

bool PrepareJizdyBusiness(TrppInfo& info) { return PrepareJizdy(info, PrivateTrip(false)); }

bool PrepareJizdyPrivate(TrppInfo& info) { return PrepareJizdy(info, PrivateTrip(true)); }

// Supplies the trip table, its rules and the mapping of its columns; the walk itself is
// PrepareOfficeCheck.
bool PrepareJizdyCheck(TrppInfo& info)
{
    TOfficeCheck check;
    check.Table = u"KJIZDY.DB"_s;
    check.WorkPrefix = u"KontrolaJizd"_s;
    check.Order = {u"Vozidlo"_s, u"Datum"_s, u"KonStavTachometru"_s, u"Klic"_s};
    // Doklad holds the vehicle and DokladS the value of Ridic, so the messages come out by
    // vehicle, then date, then Ridic.
    check.ResultOrder = {u"Doklad"_s, u"Datum"_s, u"DokladS"_s, u"TypChyby"_s, u"Chyba"_s};
    check.Check = [](::pelorn::office::TdmK& module, dataset::TDataSet& record, data::TCheckList& errors,
                     data::TCheckList& warnings) {
        module.CheckJizdyErrors(errors, record, nullptr);
        module.CheckJizdyWarnings(warnings, record, nullptr);
    };
    check.Document = [](dataset::TDataSet& record) {
        TCheckedDocument trip;
        // The check table has document columns, so the trip's values are placed in them and cut to
        // the widths of the CDENIK columns.
        trip.Doklad = Text(record, u"Vozidlo"_s, u"CDENIK"_s, u"Doklad"_s);
        trip.Datum = record.FieldByName(u"Datum"_s)->AsDate();
        trip.DokladS = Text(record, u"Ridic"_s, u"CDENIK"_s, u"DokladS"_s);
        return trip;
    };
    return PrepareOfficeCheck(info, check);
}

bool PreparePostaList(TrppInfo& info) { return OpenPostaReportQuery(info, {}); }

bool PreparePostaSent(TrppInfo& info) { return OpenPostaReportQuery(info, MailDirection(u"O"_s)); }

bool PreparePostaReceived(TrppInfo& info) { return OpenPostaReportQuery(info, MailDirection(u"P"_s)); }

// Works as the check of trips does, with the mail's own rules and columns.
bool PreparePostaCheck(TrppInfo& info)
{
    TOfficeCheck check;
    check.Table = u"KPOSTA.DB"_s;
    check.WorkPrefix = u"KontrolaPosty"_s;
    check.Order = {u"Typ"_s, u"Datum"_s, u"EvidencniCislo"_s, u"Klic"_s};
    // DoklRada carries the mail type, so the messages are grouped by type before date and
    // EvidencniCislo.
    check.ResultOrder = {u"DoklRada"_s, u"Datum"_s, u"Doklad"_s, u"TypChyby"_s, u"Chyba"_s};
    check.Check = [](::pelorn::office::TdmK& module, dataset::TDataSet& record, data::TCheckList& errors,
                     data::TCheckList& warnings) {
        module.CheckPostaErrors(errors, record, nullptr);
        module.CheckPostaWarnings(warnings, record, nullptr);
    };
    check.Document = [](dataset::TDataSet& record) {
        TCheckedDocument item;
        item.Doklad = Text(record, u"EvidencniCislo"_s, u"CDENIK"_s, u"Doklad"_s);
        item.Datum = record.FieldByName(u"Datum"_s)->AsDate();
        item.DoklRada = Text(record, u"Typ"_s, u"CDENIK"_s, u"DoklRada"_s);
        item.VarSym = Text(record, u"Vec"_s, u"CDENIK"_s, u"VarSym"_s);
        return item;
    };
    return PrepareOfficeCheck(info, check);
}

void RegisterOfficeReportTypes()
{
    // The initializer of a static local runs once, on the first call, so later calls leave the
    // registered types as they are.
    static const bool registered = [] {
        const std::pair<int, TReportRoutine> types[] = {
            {kSpotrebyListType, PrepareSpotrebyList},     {kSpotrebyTotalsType, PrepareSpotrebyTotals},
            {kSpotrebyByDateType, PrepareSpotrebyByDate}, {kSpotrebyByMonthType, PrepareSpotrebyByMonth},
            {kJizdyListType, PrepareJizdyList},           {kJizdyBusinessType, PrepareJizdyBusiness},
            {kJizdyPrivateType, PrepareJizdyPrivate},     {kJizdyCheckType, PrepareJizdyCheck},
            {kPostaListType, PreparePostaList},           {kPostaSentType, PreparePostaSent},
            {kPostaReceivedType, PreparePostaReceived},   {kPostaCheckType, PreparePostaCheck},
        };
        for (const auto& [number, routine] : types)
            TReportTypes::Instance().Add(number, routine);
        return true;
    }();
    Q_UNUSED(registered);
}

}  // namespace pelorn::reports::office
