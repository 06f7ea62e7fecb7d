/*
 * Builds the datasets of the check reports on documents: amounts and posting state against the
 * journal, unposted documents, repeated VarSym values, numbers missing in a series, and the
 * documents' own record checks. The constant table descriptors drive the first three kinds, so one
 * query shape serves tables whose columns are named differently. The record checks are driven by
 * TRecordCheck values whose callbacks test a row and turn it into a listed document. Unposted and
 * repeated-symbol lists read the company database directly, while the other kinds first fill a
 * work table belonging to the run and then list it. A preparation returns false when it cannot
 * start, and otherwise ends in OpenCashJournalReportQuery with the query it got from
 * StartReportQuery.
 */
#include "reports/data/documents/QRepCashChecks.h"

#include "documents/data/DataModC.h"
#include "foundation/FRounding.h"
#include "data/DataModLsys.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepStepStates.h"
#include "reports/data/cashjournal/QRepCashJournal.h"
#include "reports/data/documents/QRepBankLists.h"
#include "reports/data/documents/QRepDocumentsCommon.h"
#include "reports/data/documents/QRepPostingState.h"
#include "reports/data/ledger/QRepLedgerCommon.h"

#include <vector>

namespace pelorn::reports::documents {

using namespace Qt::Literals::StringLiterals;
using cashjournal::OpenCashJournalReportQuery;
using cashjournal::StartReportQuery;

namespace {

// A table of documents as its checks read it.
struct TCheckedTable {
    const char* Table;
    const char* Window;       // the window whose series narrows the checks
    const char* Series;       // the series field
    const char* Number;       // the number in the series
    const char* Designation;  // the designation the journal lines carry
    const char* Amount;       // the own-currency amount
    const char* Agenda;       // of the posting-state check
    // Prefix for the name of the work table; like Agenda, it matters just to the journal amount
    // check, the one user of a work table among the descriptor-driven reports.
    const char* WorkPrefix;
    // Shown as the row's date in the amount check and used as the second sort key of the unposted
    // list.
    const char* DateField = "KdyUcPripad";
    // Bank items: read with their statement's columns, matched with the
    // journal lines of their series, number and key.
    bool BankItems = false;
};
// The initializers are positional. Eight strings are enough here because DateField and BankItems
// keep their defaults; a field inserted in the middle of the struct would shift the values of the
// four descriptors.
const TCheckedTable kCash{"CPOKL.DB", "fmCPokladna",   "DoklRada", "DoklCislo",
                          "Doklad",   "CastkaVlastni", "P",        "KontrolaP"};
// Series, number, designation and amount have other names here than in the other three tables,
// which is why the queries below take these names from the descriptor instead of writing them out.
const TCheckedTable kPZ{"CPZ.DB", "fmCPZ", "DoklSRada", "DoklSCislo", "DokladS", "CelkemVlastni", "PZ", "KontrolaPZ"};
const TCheckedTable kIntDokl{"CINTDOKL.DB", "fmCIntDokl",    "DoklRada", "DoklCislo",
                             "Doklad",      "CastkaVlastni", "ID",       "KontrolaID"};
// DateField has to be spelled out to reach the BankItems flag behind it.
const TCheckedTable kBankItems{"CBANKAP.DB",    "fmCBanka", "DoklRada",  "DoklCislo",    "Doklad",
                               "CastkaVlastni", "B",        "KontrolaB", "KdyVystaveno", true};

QString F(const char* field) { return QString::fromLatin1(field); }

// What the checks read from: the table, or the bank items with their
// statement's columns as one derived table.
QString SourceOf(const TCheckedTable& t, db::Database& company)
{
    // The parentheses make the select usable as a derived table, so the caller must put an alias
    // right after the returned text. Just the text is returned: values bound in the inner select
    // would not travel with it.
    if (t.BankItems)
        return u"("_s + BankItemsWithStatement(company, false).sql() + u")"_s;
    return db::quoteIdentifier(company.requireTable(F(t.Table)));
}

// Writes into the check table every document whose amount differs from its
// journal lines in hundredths.
void AddAmountMismatches(const TCheckedTable& t, db::Database& company, db::Database& work, const QString& table)
{
    const QString cents = SqlHundredths(company, u"coalesce("_s + Col("tP", F(t.Amount)) + u", 0)"_s);
    // Journal keys and the document's fields they match.
    const QStringList journalKeys =
        t.BankItems ? QStringList{u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s} : QStringList{u"Doklad"_s};
    // Paired with journalKeys by position in the join below, so both lists must keep the same
    // length and order.
    const QStringList documentKeys = t.BankItems ? journalKeys : QStringList{F(t.Designation)};
    db::SqlBuilder q(u"select "_s);
    q.raw(Col("tP", F(t.DateField)) + u", "_s + Col("tP", F(t.Designation)) + u", "_s + Col("tP", u"Text"_s) + u", "_s +
          Col("tP", F(t.Amount)) + u" from "_s + SourceOf(t, company) + u" tP join (select "_s);
    // The journal is summed per key before the join, so a document meets one total however many
    // lines it has. Joining the lines directly would compare the amount with single lines.
    q.identList(journalKeys);
    q.raw(u", "_s + SqlHundredthsSum(company, u"coalesce("_s + db::quoteIdentifier(u"Celkem"_s) + u", 0)"_s) +
          u" as "_s + db::quoteIdentifier(u"Celkem"_s) + u" from "_s);
    // An inner join: a document without journal lines finds no total and gets no row from this
    // query.
    q.ident(company.requireTable(u"CDENIK.DB"_s)).raw(u" group by "_s).identList(journalKeys).raw(u") tD on ("_s);
    for (int i = 0; i < journalKeys.size(); ++i)
        q.raw((i ? u" and "_s : QString()) + Col("tD", journalKeys.at(i)) + u" = "_s + Col("tP", documentKeys.at(i)));
    q.raw(u") where "_s + cents + u" <> "_s + Col("tD", u"Celkem"_s));
    // The rows are read from the company database and inserted into the work database, so the two
    // cannot be one insert-select. The column indexes 0 to 3 below follow the select list: date,
    // designation, text, amount.
    db::Statement st = company.prepare(q);
    auto tx = work.begin();
    while (st.next())
        work.exec(db::SqlBuilder::insert(table, {u"Datum"_s, u"Doklad"_s, u"Text"_s, u"Castka"_s, u"Chyba"_s},
                                         {st.date(0), st.text(1), st.text(2), st.real(3),
                                          u"Částka v prvotní evidenci neodpovídá částce v deníku"_s}));
    tx.commit();
}

// Two passes write into one work table, first the posting-state check and then the amount
// comparison, so a document can be listed more than once with different messages in Chyba.
bool PrepareJournalAmountCheck(TrppInfo& info, const TCheckedTable& t)
{
    // The third argument is true in the preparations that go through a work table and false in
    // those that read the company's tables directly.
    const auto [company, query] = StartReportQuery(info, {}, true);
    if (!query)
        return false;
    const db::SqlBuilder condition = WindowSeriesAndSelection(info, query, F(t.Window), F(t.Series));
    db::SqlBuilder documents(u"select "_s);
    QStringList fields = {F(t.DateField), F(t.Series), F(t.Designation), u"Text"_s, u"ZpusobUctovani"_s, u"Uctovano"_s};
    // The journal lines of a bank item are matched by series, number and key, so the key has to be
    // among the columns the check reads.
    if (t.BankItems)
        fields << u"Klic"_s;
    documents.identList(fields);
    // The alias gives the amount one name for the check, whether the table stores it as
    // CastkaVlastni or CelkemVlastni.
    documents.raw(u", "_s).ident(F(t.Amount)).raw(u" as "_s).ident(u"Castka"_s).raw(u" from "_s);
    documents.raw(SourceOf(t, *company) + u" t1"_s).where(condition);
    db::Database& work = ReportWorkDatabase();
    // This only makes a name. Nothing in this function creates the table itself, so the
    // posting-state check, which receives the name, has to run before the mismatches are inserted.
    const QString table = NewWorkTableName(F(t.WorkPrefix));
    // A stopped check still lists what it found (the report is marked).
    RunPostingStateCheck(F(t.Agenda), table, *company, documents, info);
    ledger::KeepRunWorkTable(info, work, table);
    AddAmountMismatches(t, *company, work, table);
    db::SqlBuilder q(u"select * from "_s);
    // Ordering by designation first brings the messages of both passes for one document together.
    q.ident(table).raw(u" order by "_s).identList({u"Doklad"_s, u"Chyba"_s});
    return OpenCashJournalReportQuery(info, *query, q);
}

// Lists the records whose Uctovano is "N", narrowed by the window's series, the selection and the
// condition in own, with which the caller leaves out documents that are not posted by themselves.
bool PrepareUnposted(TrppInfo& info, const TCheckedTable& t, const db::SqlBuilder& own)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    // A null Uctovano does not equal "N" in SQL, so such a record is not listed.
    db::SqlBuilder unposted(u"("_s);
    unposted.ident(u"Uctovano"_s).raw(u" = "_s).value(u"N"_s).raw(u")"_s);
    db::SqlBuilder q(u"select * from "_s + SourceOf(t, *company) + u" t1"_s);
    q.where(db::SqlBuilder::combine(WindowSeriesAndSelection(info, query, F(t.Window), F(t.Series)), u"and"_s,
                                    db::SqlBuilder::combine(unposted, u"and"_s, own)));
    q.raw(u" order by "_s).identList({F(t.Series), F(t.DateField), F(t.Number)});
    return OpenCashJournalReportQuery(info, *query, q);
}

// Counts the symbols in a subquery and joins the documents back to it, because a grouped row alone
// could not show the single documents. Three documents with symbol 4711 among the narrowed rows
// give three result rows, each with Pocet 3.
bool PrepareDuplicateVarSym(TrppInfo& info, const TCheckedTable& t)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    // Grouping would gather the documents without a symbol into one large false duplicate. The
    // comparison also drops nulls, since it is not true for them.
    db::SqlBuilder given(u"("_s);
    given.ident(u"VarSym"_s).raw(u" <> '')"_s);
    const QString documents = SourceOf(t, *company);
    db::SqlBuilder q(u"select "_s + Col("tR", u"Pocet"_s) + u", tp.* from (select "_s);
    q.ident(u"VarSym"_s).raw(u", count(*) as "_s).ident(u"Pocet"_s).raw(u" from "_s + documents + u" tc"_s);
    // The series and the selection narrow the counting; the outer join is made on the symbol
    // alone.
    q.where(db::SqlBuilder::combine(WindowSeriesAndSelection(info, query, F(t.Window), F(t.Series)), u"and"_s, given));
    q.raw(u" group by "_s).ident(u"VarSym"_s).raw(u" having count(*) > 1) tR join "_s + documents);
    q.raw(u" tp on ("_s + Col("tp", u"VarSym"_s) + u" = "_s + Col("tR", u"VarSym"_s) + u") order by "_s +
          Col("tp", u"VarSym"_s) + u", "_s + Col("tp", F(t.Series)) + u", "_s + Col("tp", F(t.Number)));
    // Several items of one statement share its series and number, so the key is needed to give
    // them a definite order.
    if (t.BankItems)
        q.raw(u", "_s + Col("tp", u"Klic"_s));
    return OpenCashJournalReportQuery(info, *query, q);
}

// Documents posted in the items of their summary document (posting mode
// "S") are not posted themselves; an unset mode is not "S".
db::SqlBuilder NotInSummary()
{
    // Without coalesce a null mode would make the comparison unknown, and the document would drop
    // out of the unposted list.
    db::SqlBuilder own(u"(coalesce("_s);
    own.ident(u"ZpusobUctovani"_s).raw(u", '') <> "_s).value(u"S"_s).raw(u")"_s);
    return own;
}

}  // namespace

// Searches one series, which the user is asked for, so the series chosen in a window plays no part
// here. The caller names the table, its series and number fields, and the agendas passed on to the
// question.
bool PrepareSeriesMissingNumbersReport(TrppInfo& info, const QString& table, const QString& seriesField,
                                       const QString& numberField, const QStringList& agendas)
{
    const auto [company, query] = StartReportQuery(info, {}, true);
    if (!query)
        return false;
    db::SqlBuilder selection;
    ApplyReportSelection(info, nullptr, selection);
    QString series;
    // Leaving the question without a series ends the preparation before the description is changed
    // or a work table is named.
    if (!AskDocumentSeries(*company, agendas, series))
        return false;
    info.Description += u"\r\n"_s + u"Dokladová řada %1 "_s.arg(series);
    const db::SqlBuilder condition =
        db::SqlBuilder::combine(db::SqlBuilder::equals({seriesField}, {series}), u"and"_s, selection);
    db::Database& work = ReportWorkDatabase();
    const QString workTable = NewWorkTableName(u"ChybiCisla"_s);
    // The name is handed to the run before the table is filled, so the run already knows it when
    // the filling fails and the function returns early.
    ledger::KeepRunWorkTable(info, work, workTable);
    if (!PrepareMissingNumbersTable(*company, company->requireTable(table), workTable, condition, seriesField,
                                    numberField, info))
        return false;
    db::SqlBuilder q(u"select * from "_s);
    q.ident(workTable).raw(u" tR"_s);
    return OpenCashJournalReportQuery(info, *query, q);
}

// Wraps a single check so that it shares the walk below with the reports that check heads and
// items. The vector type must be named: a bare {check} would also fit this overload, which would
// then call itself.
bool PrepareRecordCheckReport(TrppInfo& info, const TRecordCheck& check)
{
    return PrepareRecordCheckReport(info, std::vector<TRecordCheck>{check});
}

// Runs the checks one after another into one work table and lists the messages together. For each
// check it builds the select, counts its rows, walks them with a cursor and stores the messages in
// batches. The first check's WorkPrefix names the table; those of later checks are not read.
bool PrepareRecordCheckReport(TrppInfo& info, const std::vector<TRecordCheck>& checks)
{
    ::pelorn::documents::TdmC* module = ::pelorn::documents::dmC;
    // Tested before anything is started: the callbacks get the module by reference, and front()
    // below needs at least one check.
    if (!module || !module->IsFirmaOpen() || checks.empty())
        return false;
    const auto [company, query] = StartReportQuery(info, {}, true);
    if (!query)
        return false;

    // The state carries the work database in Query and the table's name in FileName;
    // InsertCheckMessages takes the messages from its Errors and Warnings.
    TSRepKontData state = ledger::StartRunCheckTable(info, checks.front().WorkPrefix);
    db::Database& work = *state.Query;

    bool completed = true;
    for (const TRecordCheck& check : checks) {
        // The cursor's rows are the records the report lists: the series
        // and the selection narrow the rows checked instead of the messages.
        const db::SqlBuilder condition = WindowSeriesAndSelection(info, nullptr, check.Window, check.SeriesField);
        db::SqlBuilder records(u"select * from "_s);
        records.ident(company->requireTable(check.Table));
        // Rows with a head table are tested through their heads, but with no condition to test the
        // plain select gives the same rows without the subquery.
        if (check.HeadTable.isEmpty() || condition.isEmpty()) {
            records.where(condition);
        } else {
            // The condition's names resolve in the heads' scope first.
            records.raw(u" tI where exists (select 1 from "_s).ident(company->requireTable(check.HeadTable));
            // Series and number tie an item to its head, so an item is checked when its head meets
            // the condition. With exists, unlike a join, "select *" returns just the item's own
            // columns and an item comes once.
            records.raw(u" t1 where "_s + Col("t1", u"DoklRada"_s) + u" = "_s + Col("tI", u"DoklRada"_s) + u" and "_s +
                        Col("t1", u"DoklCislo"_s) + u" = "_s + Col("tI", u"DoklCislo"_s) + u" and "_s);
            records.append(condition).raw(u")"_s);
        }
        // The rows are counted apart and read as the walk goes: the open
        // cursor keeps one read of the company for the record checks' own
        // look-ups instead of one each.
        db::SqlBuilder counted(u"select count(*) from ("_s);
        counted.append(records).raw(u") tC"_s);
        // Added after the count was built from the same select, which has no use for an order.
        records.raw(OrderBy(check.Order));
        dataset::TQuery cursor(company);
        SetReportQueryStatement(cursor, records);
        // The walk goes forward only: no row is kept after it was checked.
        cursor.SetUniDirectional(true);
        TStepWalk walk;
        walk.Caption = u"Příprava dat"_s;
        walk.Action = check.Action;
        walk.Maximum = company->scalar(counted).toLongLong();
        cursor.Open();
        cursor.First();
        // One transaction per check covers its whole walk, so the batches written on the way are
        // committed together at the end.
        auto tx = work.begin();
        // The messages are written some hundreds at a time: on a server the
        // work table shares the connection with the checks' look-ups, and
        // each look-up would first wait for every row written before it.
        struct TFound {
            QStringList Errors, Warnings;
            // Built while the cursor still stands on the row; when the batch is written, the
            // cursor has moved on.
            TCheckedDocument Document;
        };
        std::vector<TFound> found;
        // Counts message lines, not documents: two errors and one warning add 3. A document's
        // messages are not split, so a batch can pass the limit, for example 499 + 3 = 502.
        std::size_t pending = 0;
        // Moves the collected messages through the state into the work table and empties the
        // batch. With nothing collected it has no effect, so the closing call after the walk needs
        // no test.
        const auto write = [&] {
            for (TFound& f : found) {
                state.Errors = std::move(f.Errors);
                state.Warnings = std::move(f.Warnings);
                InsertCheckMessages(state, f.Document);
            }
            found.clear();
            pending = 0;
        };
        // Handles one record per call. It holds the cursor, the batch and the check by reference,
        // so it must not outlive this turn of the loop.
        walk.Step = [&](TStepWalk&) {
            if (cursor.Eof()) {
                // Fewer rows than counted: another station deleted some.
                walk.Counter = walk.Maximum;
                return true;
            }
            ::pelorn::data::TCheckList errors, warnings;
            check.Check(*module, cursor, errors, warnings);
            // A record without messages leaves no row, so the report lists just the documents with
            // something to say.
            if (!errors.Lines.isEmpty() || !warnings.Lines.isEmpty()) {
                pending += std::size_t(errors.Lines.size() + warnings.Lines.size());
                found.push_back({errors.Lines, warnings.Lines, check.Document(cursor)});
                if (pending >= 500)
                    write();
            }
            cursor.Next();
            return true;
        };
        completed = StepRunner().Run(walk);
        // Stores the last, incomplete batch. It runs for a stopped walk too, so what was found up
        // to the stop is still listed.
        write();
        tx.commit();
        // After a stop the remaining checks are skipped, for example the items when the walk over
        // the heads was stopped; the report is then marked below.
        if (!completed)
            break;
    }
    if (info.Report)
        cashjournal::MarkStoppedBuild(*info.Report, completed);
    db::SqlBuilder q(u"select * from "_s);
    // Sorting by series and designation mixes the messages of the separate walks, so those of
    // heads and items do not stand in two blocks.
    q.ident(state.FileName).raw(OrderBy({u"DoklRada"_s, u"Doklad"_s, u"TypChyby"_s, u"Chyba"_s}));
    return OpenCashJournalReportQuery(info, *query, q);
}

bool PreparePZCheckReport(TrppInfo& info)
{
    // Filled field by field because the RecordCheck helper further down fixes the names DoklRada
    // and DoklCislo, while this table has DoklSRada and DoklSCislo.
    TRecordCheck check;
    check.Table = F(kPZ.Table);
    check.Window = F(kPZ.Window);
    check.SeriesField = F(kPZ.Series);
    check.Order = {F(kPZ.Series), F(kPZ.Number)};
    check.WorkPrefix = u"KontrolaPZD"_s;
    check.Check = [](::pelorn::documents::TdmC& module, dataset::TDataSet& record, ::pelorn::data::TCheckList& errors,
                     ::pelorn::data::TCheckList& warnings) {
        module.CheckPZErrors(errors, record, nullptr, true);
        module.CheckPZWarnings(warnings, record, nullptr, true);
    };
    check.Document = [](dataset::TDataSet& record) {
        // FieldByName is used without a null test, so the columns named below must exist in the
        // table.
        const auto f = [&record](const QString& name) { return record.FieldByName(name); };
        TCheckedDocument document;
        document.Datum = f(u"KdyVystaveno"_s)->AsDate();
        // In this table DokladS is the document's own designation, so it goes into Doklad and the
        // result's DokladS member stays unset.
        document.Doklad = f(u"DokladS"_s)->AsString();
        document.DoklRada = f(u"DoklSRada"_s)->AsString();
        document.VarSym = f(u"VarSym"_s)->AsString();
        document.FirmaNazev = ::pelorn::ledger::FormatNazevInformativni(
            f(u"FirmaNazev"_s)->AsString(), f(u"FirmaJmeno"_s)->AsString(), f(u"FirmaMisto"_s)->AsString());
        document.Text = f(u"Text"_s)->AsString();
        document.Castka = f(u"CelkemVlastni"_s)->AsFloat();
        return document;
    };
    return PrepareRecordCheckReport(info, check);
}

bool PrepareCashMissingNumbersReport(TrppInfo& info)
{
    return PrepareSeriesMissingNumbersReport(info, F(kCash.Table), F(kCash.Series), F(kCash.Number), {u"P"_s});
}

bool PreparePZMissingNumbersReport(TrppInfo& info)
{
    // Three agendas are passed to the series question for this table, where the other reports of
    // this kind pass one.
    return PrepareSeriesMissingNumbersReport(info, F(kPZ.Table), F(kPZ.Series), F(kPZ.Number),
                                             {u"PZ"_s, u"PF"_s, u"VF"_s});
}

bool PrepareCashJournalAmountCheckReport(TrppInfo& info) { return PrepareJournalAmountCheck(info, kCash); }

// The condition leaves out documents posted through their summary document, which would otherwise
// be listed here although they are not posted by themselves.
bool PrepareUnpostedCashDocumentsReport(TrppInfo& info) { return PrepareUnposted(info, kCash, NotInSummary()); }

bool PrepareDuplicateVarSymReport(TrppInfo& info) { return PrepareDuplicateVarSym(info, kCash); }

bool PreparePZJournalAmountCheckReport(TrppInfo& info) { return PrepareJournalAmountCheck(info, kPZ); }

bool PreparePZUnpostedReport(TrppInfo& info)
{
    // Advance payments and their settlements ("P", "Z") are never posted;
    // an unset type counts as empty.
    db::SqlBuilder own(u"(coalesce("_s);
    own.ident(u"TypDokladu"_s).raw(u", '') not in ("_s).value(u"P"_s).raw(u", "_s).value(u"Z"_s).raw(u"))"_s);
    return PrepareUnposted(info, kPZ, own);
}

bool PreparePZDuplicateVarSymReport(TrppInfo& info) { return PrepareDuplicateVarSym(info, kPZ); }

bool PrepareBankJournalCheckReport(TrppInfo& info) { return PrepareJournalAmountCheck(info, kBankItems); }

bool PrepareBankUnpostedReport(TrppInfo& info) { return PrepareUnposted(info, kBankItems, NotInSummary()); }

bool PrepareBankDuplicateVarSymReport(TrppInfo& info) { return PrepareDuplicateVarSym(info, kBankItems); }

bool PrepareIntDoklJournalCheckReport(TrppInfo& info) { return PrepareJournalAmountCheck(info, kIntDokl); }

bool PrepareIntDoklUnpostedReport(TrppInfo& info) { return PrepareUnposted(info, kIntDokl, NotInSummary()); }

bool PrepareBankMissingNumbersReport(TrppInfo& info)
{
    // Reads the statement heads and not the table of kBankItems: the items of a statement repeat
    // its number, while a head carries it as its own.
    return PrepareSeriesMissingNumbersReport(info, u"CBANKA.DB"_s, u"DoklRada"_s, u"DoklCislo"_s, {u"B"_s});
}

bool PrepareIntDoklMissingNumbersReport(TrppInfo& info)
{
    return PrepareSeriesMissingNumbersReport(info, F(kIntDokl.Table), F(kIntDokl.Series), F(kIntDokl.Number),
                                             {u"ID"_s});
}

bool PreparePaymentOrderMissingNumbersReport(TrppInfo& info)
{
    return PrepareSeriesMissingNumbersReport(info, u"CPREPR.DB"_s, u"DoklRada"_s, u"DoklCislo"_s, {u"PP"_s});
}

namespace {

// The values of a checked head or item row as the check table keeps them.
QString Text(dataset::TDataSet& record, const QString& name)
{
    // A column the table lacks gives an empty text instead of an error, so the builders below can
    // serve tables with different columns.
    const dataset::TField* f = record.FindField(name);
    return f ? f->AsString() : QString();
}

double Amount(dataset::TDataSet& record, const QString& name)
{
    // As with the texts, a missing column is tolerated; it gives 0.0.
    const dataset::TField* f = record.FindField(name);
    return f ? f->AsFloat() : 0.0;
}

// The partner's name as the documents show it: the name the record keeps
// itself, else the address book's.
QString PartnerName(dataset::TDataSet& record)
{
    // The choice depends on whether the column exists, not on its content: a record with an empty
    // FirmaNazev does not fall back to the address book.
    if (record.FindField(u"FirmaNazev"_s))
        return ::pelorn::ledger::FormatNazevInformativni(Text(record, u"FirmaNazev"_s), Text(record, u"FirmaJmeno"_s),
                                                         Text(record, u"FirmaMisto"_s));
    const QString firma = Text(record, u"Firma"_s);
    // Without a partner key, or while the ledger module does not exist, there is nothing to look
    // up and the name stays empty.
    return firma.isEmpty() || !::pelorn::ledger::dmL ? QString()
                                                     : ::pelorn::ledger::dmL->LookupAdresyNazevInformativni(firma);
}

// A head: its designation, series, date and text.
TCheckedDocument HeadDocument(dataset::TDataSet& record, const QString& dateField, const QString& textField,
                              double amount)
{
    TCheckedDocument document;
    document.Doklad = Text(record, u"Doklad"_s);
    document.DoklRada = Text(record, u"DoklRada"_s);
    // Unlike the texts, the date is read without a test for the column, so dateField must name one
    // the table has.
    document.Datum = record.FieldByName(dateField)->AsDate();
    document.Text = Text(record, textField);
    // The amount comes in ready-made because the heads differ: a bank statement has to compute it
    // from two columns.
    document.Castka = amount;
    return document;
}

// An item: its series and number as the designation, its partner, symbol
// and paid document; no date.
TCheckedDocument ItemDocument(dataset::TDataSet& record, const QString& textField, const QString& amountField)
{
    TCheckedDocument document;
    document.DoklRada = Text(record, u"DoklRada"_s);
    // The parts are joined without a separator, so series "B1" and number "12" give "B112".
    document.Doklad = document.DoklRada + Text(record, u"DoklCislo"_s);
    document.DokladS = Text(record, u"DokladS"_s);
    document.VarSym = Text(record, u"VarSym"_s);
    document.FirmaNazev = PartnerName(record);
    document.Text = Text(record, textField);
    document.Castka = Amount(record, amountField);
    return document;
}

using TCheck = std::function<void(::pelorn::documents::TdmC&, dataset::TDataSet&, ::pelorn::data::TCheckList&,
                                  ::pelorn::data::TCheckList&)>;

// Fills a check for the tables that use DoklRada and DoklCislo. HeadTable stays empty; a check of
// item rows must set it afterwards.
TRecordCheck RecordCheck(const QString& table, const QString& window, const QString& prefix, const QString& action,
                         TCheck check, std::function<TCheckedDocument(dataset::TDataSet&)> document)
{
    TRecordCheck c;
    c.Table = table;
    c.Window = window;
    c.SeriesField = u"DoklRada"_s;
    c.Order = {u"DoklRada"_s, u"DoklCislo"_s};
    c.WorkPrefix = prefix;
    c.Action = action;
    c.Check = std::move(check);
    c.Document = std::move(document);
    return c;
}

// A document's own checks, errors and (when it has any) warnings, both
// over the record and for the whole record.
using TCheckMethod = bool (::pelorn::documents::TdmC::*)(::pelorn::data::TCheckList&, dataset::TDataSet&,
                                                         dataset::TField*, bool);
// Adapts the module's check methods to the callback that the walk calls. Their bool results are
// ignored: what counts is the lines they put into the two lists.
TCheck Checks(TCheckMethod errors, TCheckMethod warnings = nullptr)
{
    return [errors, warnings](::pelorn::documents::TdmC& m, dataset::TDataSet& r, ::pelorn::data::TCheckList& e,
                              ::pelorn::data::TCheckList& w) {
        (m.*errors)(e, r, nullptr, true);
        if (warnings)
            (m.*warnings)(w, r, nullptr, true);
    };
}

// A cash or internal document: its head with the paid document, the
// symbol and the partner.
TCheckedDocument PartnerDocument(dataset::TDataSet& record, const QString& dateField)
{
    // The date field is a parameter because the cash documents show KdyVystaveno and the internal
    // documents KdyUcPripad; the amount and text columns have the same names in both.
    TCheckedDocument document = HeadDocument(record, dateField, u"Text"_s, Amount(record, u"CastkaVlastni"_s));
    document.DokladS = Text(record, u"DokladS"_s);
    document.VarSym = Text(record, u"VarSym"_s);
    document.FirmaNazev = PartnerName(record);
    return document;
}

}  // namespace

bool PrepareCashDocumentCheckReport(TrppInfo& info)
{
    using ::pelorn::documents::TdmC;
    return PrepareRecordCheckReport(
        info, RecordCheck(u"CPOKL.DB"_s, u"fmCPokladna"_s, u"KontrolaPD"_s, u"Probíhá příprava dat pro sestavu"_s,
                          Checks(&TdmC::CheckPokladnaErrors, &TdmC::CheckPokladnaWarnings),
                          [](dataset::TDataSet& r) { return PartnerDocument(r, u"KdyVystaveno"_s); }));
}

bool PrepareBankErrorsReport(TrppInfo& info)
{
    using ::pelorn::documents::TdmC;
    // The heads come first in the list, so their WorkPrefix names the table that receives the
    // messages of both walks.
    TRecordCheck heads = RecordCheck(u"CBANKA.DB"_s, u"fmCBanka"_s, u"KontrolaBD"_s, u"Příprava dat z hlaviček banky"_s,
                                     Checks(&TdmC::CheckBankaErrors), [](dataset::TDataSet& r) {
                                         // Credits less debits, so a statement with 200.00
                                         // credited and 500.00 debited shows -300.00. The
                                         // difference is rounded because subtracting two floating
                                         // amounts can leave a binary remainder.
                                         const double castka =
                                             RoundEx(-2, Amount(r, u"CelkemKredit"_s) - Amount(r, u"CelkemDebet"_s));
                                         return HeadDocument(r, u"KdyVystaveno"_s, u"Poznamka"_s, castka);
                                     });
    TRecordCheck items =
        RecordCheck(u"CBANKAP.DB"_s, u"fmCBanka"_s, u"KontrolaBD"_s, u"Příprava dat z položek banky"_s,
                    Checks(&TdmC::CheckBankaPErrors, &TdmC::CheckBankaPWarnings),
                    [](dataset::TDataSet& r) { return ItemDocument(r, u"Text"_s, u"CastkaVlastni"_s); });
    // Makes the window's series and the selection apply to the statement head of each item. Left
    // empty, the same condition would be put on the item's own columns.
    items.HeadTable = u"CBANKA.DB"_s;
    return PrepareRecordCheckReport(info, std::vector<TRecordCheck>{heads, items});
}

bool PrepareIntDoklErrorsReport(TrppInfo& info)
{
    using ::pelorn::documents::TdmC;
    return PrepareRecordCheckReport(
        info, RecordCheck(u"CINTDOKL.DB"_s, u"fmCIntDokl"_s, u"KontrolaIDD"_s, u"Probíhá příprava dat pro sestavu"_s,
                          Checks(&TdmC::CheckIntDoklErrors, &TdmC::CheckIntDoklWarnings),
                          [](dataset::TDataSet& r) { return PartnerDocument(r, u"KdyUcPripad"_s); }));
}

bool PreparePaymentOrderErrorsReport(TrppInfo& info)
{
    using ::pelorn::documents::TdmC;
    TRecordCheck heads = RecordCheck(
        u"CPREPR.DB"_s, u"fmCPrevPrik"_s, u"KontrolaPPD"_s, u"Hlavičky převodních příkazů"_s,
        Checks(&TdmC::CheckPrevPrikErrors, &TdmC::CheckPrevPrikWarnings),
        [](dataset::TDataSet& r) { return HeadDocument(r, u"Datum"_s, u"Poznamka"_s, Amount(r, u"Celkem"_s)); });
    // The items of a payment order keep their text in Poznamka and their amount in Castka, where
    // the bank items use Text and CastkaVlastni.
    TRecordCheck items =
        RecordCheck(u"CPREPRP.DB"_s, u"fmCPrevPrik"_s, u"KontrolaPPD"_s, u"Položky převodních příkazů"_s,
                    Checks(&TdmC::CheckPrevPrikPErrors, &TdmC::CheckPrevPrikPWarnings),
                    [](dataset::TDataSet& r) { return ItemDocument(r, u"Poznamka"_s, u"Castka"_s); });
    // As with the bank items, the condition is tested on the order's head, so heads and items are
    // narrowed to the same orders.
    items.HeadTable = u"CPREPR.DB"_s;
    return PrepareRecordCheckReport(info, std::vector<TRecordCheck>{heads, items});
}

}  // namespace pelorn::reports::documents
