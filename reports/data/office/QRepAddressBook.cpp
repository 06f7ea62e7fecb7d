/*
 * Prepares the reports built on the partners' addresses: lists, label sheets, letters, a check of
 * the address data and the documents of each partner. The usual path is to start a query, turn the
 * run's selection into a condition, compose the select and open it as the main dataset. Label
 * sheets and the address check fill a work table first and print from that, while the window
 * report only sets a filter on the dataset it was given. Routines that ask the user something do
 * so before they create a query or a table, so a cancelled question ends them early.
 */
#include "reports/data/office/QRepAddressBook.h"

#include "data/DataModLsys.h"
#include "data/tables/MakeTables.h"
#include "foundation/FSqlTexts.h"
#include "foundation/QGGenUtils.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepStepStates.h"
#include "reports/data/cashjournal/QRepCashJournal.h"
#include "reports/data/documents/QRepDocumentsCommon.h"
#include "foundation/FDBTable.h"
#include "reports/data/ledger/QRepLedgerCommon.h"

#include <QStringList>

#include <algorithm>

namespace pelorn::reports::office {

using namespace Qt::Literals::StringLiterals;
using cashjournal::OpenCashJournalReportQuery;
using cashjournal::StartReportQuery;
using documents::Col;
using documents::FlagNotSet;
using documents::OrderAsWindowTable;

namespace {

// The window's table of the address book (the ledger module's).
const QString kAdresyTable = u"taAdresy"_s;

db::SqlBuilder AndAddr(const db::SqlBuilder& a, const db::SqlBuilder& b)
{
    return db::SqlBuilder::combine(a, u"and"_s, b);
}

// " order by" the address window's index over Alias, else the fields given.
QString AddressOrder(const char* alias, const QStringList& fallback)
{
    // OrderAsWindowTable returns a complete clause, which is used unchanged; only the fallback
    // needs the keyword and the alias put together here.
    const QString own = OrderAsWindowTable(kAdresyTable, alias);
    if (!own.isEmpty())
        return own;
    QStringList fields;
    for (const QString& f : fallback)
        fields << Col(alias, f);
    return u" order by "_s + fields.join(u", "_s);
}

// Trims each part and drops the blank ones, so a missing part leaves no double blank: "A ", "" and
// "B" give "A B".
QString JoinParts(std::initializer_list<QString> parts)
{
    QStringList kept;
    for (const QString& p : parts)
        if (const QString t = p.trimmed(); !t.isEmpty())
            kept << t;
    return kept.join(u' ');
}

// Opens the query over Statement as the main dataset without the logo
// hook (the plain lists and the label sheets).
bool OpenPlainReportQuery(TrppInfo& info, TAuxQuery& query, const db::SqlBuilder& statement)
{
    // The dataset and its name are entered in info only after the query has opened, so a failure
    // leaves info as it was. The test on the name keeps it from being listed twice.
    SetReportQueryStatement(query, statement);
    if (!query.OpenChecked())
        return false;
    info.DataSet = &query;
    if (!info.DataSetNames.contains(query.Name()))
        info.DataSetNames << query.Name();
    info.Report->CopyFieldFormats(query);
    return true;
}

// --- labels ----------------------------------------------------------------------------------

const char* const kLabelParts[] = {"Nazev", "Oddeleni", "Titul", "KrestniJmeno", "Prijmeni", "ZaPrijmenim",
                                   "Ulice", "POBox",    "PSC",   "Misto",        "Stat"};

// The size comes from the table definition, with the case of the name ignored. A field the
// definition does not have counts as 0 and adds no width.
int AddressFieldSize(const QString& table, const QString& field)
{
    for (const db::FieldDef& f : documents::DocumentsTableDef(tables::TablesL(), table).fields)
        if (f.name.compare(field, Qt::CaseInsensitive) == 0)
            return f.size;
    return 0;
}

int LadresySize(const char* field) { return AddressFieldSize(u"LADRESY"_s, QString::fromLatin1(field)); }

// The label work table: Poradi, then the five lines wide enough for their
// parts and the blanks between them.
QString NewLabelTable(TrppInfo& info)
{
    // The constants are the blanks JoinParts puts between the parts: three between four parts, one
    // between two, two between three. With sizes 10, 15, 20 and 10 the third line needs 58
    // characters. Trimming can only shorten the result, so the joined text fits.
    const int line3 =
        LadresySize("Titul") + LadresySize("KrestniJmeno") + LadresySize("Prijmeni") + LadresySize("ZaPrijmenim") + 3;
    const int line4 = LadresySize("Ulice") + LadresySize("POBox") + 1;
    const int line5 = LadresySize("PSC") + LadresySize("Misto") + LadresySize("Stat") + 2;
    return ledger::NewRunWorkTable(info, u"Stitky"_s,
                                   {{u"Poradi"_s, db::FieldType::Int32, 0},
                                    {u"Radek1"_s, db::FieldType::String, LadresySize("Nazev")},
                                    {u"Radek2"_s, db::FieldType::String, LadresySize("Oddeleni")},
                                    {u"Radek3"_s, db::FieldType::String, line3},
                                    {u"Radek4"_s, db::FieldType::String, line4},
                                    {u"Radek5"_s, db::FieldType::String, line5}});
}

// The label sheet: Skip empty labels, then the label lines of the rows of
// Addresses (its columns those of kLabelParts), as the main dataset.
bool PrepareLabelSheet(TrppInfo& info, const db::SqlBuilder& addresses, int skip)
{
    db::Database* company = FindReportDatabase(QString());
    if (!company)
        return false;
    const QString table = NewLabelTable(info);
    // Each skipped label is a row of five empty lines. The lower bound of 0 matters because a
    // negative count converted to size_t would ask for an enormous vector.
    std::vector<QStringList> rows(std::size_t(std::max(skip, 0)), QStringList(5));
    {
        // The rows are collected in memory first, and the end of the block closes the reading
        // statement before the work table is written.
        db::Statement st = company->prepare(addresses);
        while (st.next()) {
            // The columns are read by position, so both label queries have to select in the order
            // of kLabelParts, and the call of AddressLabelLines repeats that order. Nulls turn
            // into empty strings.
            QString v[std::size(kLabelParts)];
            for (int i = 0; i < int(std::size(kLabelParts)); ++i)
                v[i] = st.isNull(i) ? QString() : st.text(i);
            rows.push_back(AddressLabelLines({v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]}));
        }
    }
    db::Database& work = ReportWorkDatabase();
    // One transaction covers all the inserts and is committed before the report query is created
    // on the same database.
    db::Transaction tx(work);
    const QStringList columns = {u"Poradi"_s, u"Radek1"_s, u"Radek2"_s, u"Radek3"_s, u"Radek4"_s, u"Radek5"_s};
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Poradi numbers the labels from 1 and is the sort key of the final select, which would
        // otherwise have no defined order. With three labels skipped the first address gets Poradi
        // 4.
        QVariantList values{int(i + 1)};
        for (const QString& line : rows[i])
            values << line;
        work.exec(db::SqlBuilder::insert(table, columns, values));
    }
    tx.commit();
    TAuxQuery* query = CreateReportQuery(info.Report->Run().SourceName, *info.Report, work);
    if (!query)
        return false;
    db::SqlBuilder q(u"select "_s);
    q.identList(columns).raw(u" from "_s).ident(table).raw(u" order by "_s).ident(u"Poradi"_s);
    return OpenPlainReportQuery(info, *query, q);
}

// The selection without a query: the period for all rows, the selection
// otherwise.
db::SqlBuilder LabelSelection(const TrppInfo& info)
{
    // No query is passed, because the report's query is created later and reads the label table,
    // which has none of the address columns a filter could name.
    db::SqlBuilder selection;
    ApplyReportSelection(info, nullptr, selection);
    return selection;
}

// Selects exactly the columns of kLabelParts, in that order, as PrepareLabelSheet expects, and
// sorts them as the address window does.
db::SqlBuilder AddressLabelRows(db::Database& company, const TrppInfo& info)
{
    QStringList fields;
    for (const char* f : kLabelParts)
        fields << Col("t1", QString::fromLatin1(f));
    db::SqlBuilder q(u"select "_s + fields.join(u", "_s) + u" from "_s);
    q.ident(company.requireTable(u"LADRESY.DB"_s)).raw(u" t1"_s).where(LabelSelection(info));
    q.raw(AddressOrder("t1", {u"Firma"_s}));
    return q;
}

// The additional addresses with their partner's name as one table t1 of
// LADRADR's columns and the partner's name columns, so that the selection
// over the additional addresses applies.
db::SqlBuilder AdditionalAddressLabelRows(db::Database& company, const TrppInfo& info)
{
    // The inner select supplies no POBox, so an empty literal holds its place. Without it each
    // later column would move up by one and PSC would be read as the post box.
    QStringList fields;
    for (const char* f : kLabelParts)
        fields << (QLatin1String(f) == "POBox" ? u"''"_s : Col("t1", QString::fromLatin1(f)));
    const QStringList own = {u"Firma"_s, u"Oddeleni"_s, u"Ulice"_s, u"PSC"_s, u"Misto"_s, u"Stat"_s};
    const QStringList partner = {u"Nazev"_s, u"Titul"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"ZaPrijmenim"_s};
    QStringList inner;
    for (const QString& f : own)
        inner << Col("tA", f);
    for (const QString& f : partner)
        inner << Col("t2", f);
    // The left join keeps an additional address whose Firma has no row in LADRESY; its name
    // columns are then null and the label lines made from them come out empty.
    db::SqlBuilder q(u"select "_s + fields.join(u", "_s) + u" from (select "_s + inner.join(u", "_s) + u" from "_s);
    q.ident(company.requireTable(u"LADRADR.DB"_s)).raw(u" tA left outer join "_s);
    q.ident(company.requireTable(u"LADRESY.DB"_s)).raw(u" t2 on ("_s + Col("tA", u"Firma"_s) + u" = "_s);
    q.raw(Col("t2", u"Firma"_s) + u")) t1"_s).where(LabelSelection(info));
    // The order is fixed here; the index of the address window plays no part for these labels.
    q.raw(u" order by "_s + QStringList{Col("t1", u"Firma"_s), Col("t1", u"Oddeleni"_s), Col("t1", u"Ulice"_s),
                                        Col("t1", u"PSC"_s), Col("t1", u"Misto"_s)}
                                .join(u", "_s));
    return q;
}

// The number of labels to leave empty (none while the template is edited);
// false when the question is cancelled.
bool LabelsToSkip(const TrppInfo& info, int& skip)
{
    // The count is set before the test for design mode, so the caller has a valid value even when
    // no question is asked.
    skip = 0;
    if (info.Purpose == rpDesign)
        return true;
    return AskReportLabelsToSkip(info.Report->GetTitle(), skip);
}

// --- lists ---------------------------------------------------------------------------------

// Every column of the selected addresses in the window's order.
bool PrepareAddressBookQuery(TrppInfo& info)
{
    // Shared by the address book, the request letter and the power of attorney for addresses; a
    // change to the columns or the order reaches all three reports.
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    db::SqlBuilder selection;
    ApplyReportSelection(info, query, selection);
    db::SqlBuilder q(u"select * from "_s);
    q.ident(company->requireTable(u"LADRESY.DB"_s)).raw(u" t1"_s).where(selection);
    q.raw(AddressOrder("t1", {u"Firma"_s}));
    return OpenCashJournalReportQuery(info, *query, q);
}

// The open documents: unpaid or partly paid, not cancelled, not marked
// settled.
db::SqlBuilder OpenPZ()
{
    // The two payment states stand in parentheses of their own, so that the "or" is settled before
    // the flags are added with "and". A document whose StavUhrad is null passes neither comparison
    // and is left out.
    db::SqlBuilder state(u"(("_s);
    state.ident(u"StavUhrad"_s).raw(u" = "_s).value(u"N"_s).raw(u") or ("_s);
    state.ident(u"StavUhrad"_s).raw(u" = "_s).value(u"C"_s).raw(u"))"_s);
    return AndAddr(AndAddr(state, FlagNotSet(u"Stornovano"_s)), FlagNotSet(u"UhrazenoVse"_s));
}

}  // namespace

// The result has five entries, one for each of Radek1 to Radek5. An empty line keeps its place, so
// the lines below it do not move up.
QStringList AddressLabelLines(const TLabelAddress& a)
{
    return {a.Nazev.trimmed(), a.Oddeleni.trimmed(), JoinParts({a.Titul, a.KrestniJmeno, a.Prijmeni, a.ZaPrijmenim}),
            JoinParts({a.Ulice, a.POBox}), JoinParts({a.PSC, a.Misto, a.Stat})};
}

bool PrepareAddressListReport(TrppInfo& info)
{
    const auto [company, query] = StartReportQuery(info, u"Adresy"_s, false);
    if (!query)
        return false;
    db::SqlBuilder selection;
    ApplyReportSelection(info, query, selection);
    db::SqlBuilder q(u"select "_s + QStringList{Col("t1", u"Firma"_s), Col("t1", u"Nazev"_s)}.join(u", "_s));
    // In SQL a null operand makes the whole concatenation null, so each part is replaced by an
    // empty text first. The trim then removes the blank that remains when the title or the surname
    // is missing.
    q.raw(u", trim(coalesce("_s + Col("t1", u"Titul"_s) + u", '') || ' ' || coalesce("_s + Col("t1", u"Prijmeni"_s) +
          u", '')) as "_s);
    q.ident(u"caCeleJmeno"_s)
        .raw(u", "_s + QStringList{Col("t1", u"PSC"_s), Col("t1", u"Misto"_s), Col("t1", u"Prijmeni"_s)}.join(u", "_s));
    q.raw(u" from "_s).ident(company->requireTable(u"LADRESY.DB"_s)).raw(u" t1"_s).where(selection);
    q.raw(AddressOrder("t1", {u"Firma"_s}));
    return OpenPlainReportQuery(info, *query, q);
}

// Prints the dataset that info already carries instead of opening a query, so it fails only when
// there is no dataset or no report.
bool PrepareWindowDatasetReport(TrppInfo& info)
{
    dataset::TDataSet* ds = info.DataSet;
    if (!ds || !info.Report)
        return false;
    if (auto* table = dynamic_cast<TFTable*>(ds))
        info.Report->LendTable(table);
    if (!info.DataSetNames.contains(ds->Name()))
        info.DataSetNames << ds->Name();
    QString filter;
    // For all rows and for a filter, the selection and the period are both applied; marked rows
    // are taken without the period. Other selection kinds return at once and leave the dataset's
    // present filter as it is.
    switch (info.SelectionKind) {
        case skAll:
        case skFilter:
            filter = CombineConditions(info.SelectionFilter, u"and"_s, info.PeriodFilter);
            break;
        case skMarked:
            filter = info.SelectionFilter;
            break;
        default:
            return true;
    }
    // The options and the text are set before filtering is switched, so the filter takes effect
    // complete. An empty text switches filtering off.
    ds->SetFilterOptions(info.FilterOptions);
    ds->SetFilter(filter);
    ds->SetFiltered(!filter.isEmpty());
    return true;
}

bool PreparePowerOfAttorneyCompanyReport(TrppInfo& info)
{
    if (!AskPowerOfAttorneyText(100))
        return false;
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    // LFIRMA is read whole: neither the run's selection nor an order is applied.
    db::SqlBuilder q(u"select * from "_s);
    q.ident(company->requireTable(u"LFIRMA.DB"_s));
    return OpenCashJournalReportQuery(info, *query, q);
}

bool PrepareLabelsReport(TrppInfo& info)
{
    db::Database* company = FindReportDatabase(QString());
    return company && PrepareLabelSheet(info, AddressLabelRows(*company, info), 0);
}

bool PrepareLabelsSkipReport(TrppInfo& info)
{
    // The question comes before the label table is made, so cancelling leaves no work table
    // behind.
    int skip = 0;
    if (!LabelsToSkip(info, skip))
        return false;
    db::Database* company = FindReportDatabase(QString());
    return company && PrepareLabelSheet(info, AddressLabelRows(*company, info), skip);
}

// The additional addresses can use the same sheet because AdditionalAddressLabelRows returns the
// same eleven columns as the query over LADRESY.
bool PrepareEnvelopeLabelsReport(TrppInfo& info)
{
    db::Database* company = FindReportDatabase(QString());
    return company && PrepareLabelSheet(info, AdditionalAddressLabelRows(*company, info), 0);
}

bool PrepareEnvelopeLabelsSkipReport(TrppInfo& info)
{
    int skip = 0;
    if (!LabelsToSkip(info, skip))
        return false;
    db::Database* company = FindReportDatabase(QString());
    return company && PrepareLabelSheet(info, AdditionalAddressLabelRows(*company, info), skip);
}

bool PrepareAddressBookReport(TrppInfo& info) { return PrepareAddressBookQuery(info); }

// Opens two linked queries: the partners as the main dataset and, as its detail, the documents of
// the partner whose Firma fills the :Firma parameter. The partners have to be open first, since
// the detail takes its parameter from them.
bool PrepareAddressDocumentsReport(TrppInfo& info)
{
    const auto [company, partners] = StartReportQuery(info, {}, false);
    if (!partners)
        return false;
    // The partners by the selection only: the run's period bounds the
    // documents' issue date.
    db::SqlBuilder q(u"select * from "_s);
    q.ident(company->requireTable(u"LADRESY.DB"_s)).raw(u" t1"_s).where(info.SelectionSql);
    q.raw(AddressOrder("t1", {u"Firma"_s}));
    if (!OpenCashJournalReportQuery(info, *partners, q))
        return false;
    db::SqlBuilder period;
    AddNumberRangeCondition(u"KdyVystaveno"_s, period, info.DateFrom, info.DateTo);
    db::SqlBuilder own(u"("_s + Col("tP", u"Firma"_s) + u" = :Firma)"_s);
    // A null Stornovano is read as false, so a document without the flag counts as not cancelled.
    db::SqlBuilder notCancelled(u"(coalesce("_s + Col("tP", u"Stornovano"_s) + u", "_s);
    notCancelled.value(false).raw(u") = "_s).value(false).raw(u")"_s);
    // The test for null is needed because a comparison with null is never true; with "<>" alone,
    // documents without a type would disappear from the report.
    db::SqlBuilder type(u"(("_s + Col("tP", u"TypDokladu"_s) + u" <> "_s);
    type.value(u"P"_s).raw(u") or ("_s + Col("tP", u"TypDokladu"_s) + u" is null))"_s);
    db::SqlBuilder documents(u"select * from "_s);
    documents.ident(company->requireTable(u"CPZ.DB"_s)).raw(u" tP"_s);
    documents.where(AndAddr(period, AndAddr(AndAddr(own, notCancelled), type)));
    documents.raw(u" order by "_s + Col("tP", u"DokladS"_s));
    return OpenReportDetailQuery(info, *company, *partners, documents, {u"Firma"_s});
}

bool PrepareAddressCheckReport(TrppInfo& info)
{
    ::pelorn::ledger::TdmL* module = ::pelorn::ledger::dmL;
    if (!module)
        return false;
    const auto [company, query] = StartReportQuery(info, {}, true);
    if (!query)
        return false;
    // The state carries the database and the name of the message table; the transaction below runs
    // on that database, and the final select reads that table.
    TSRepKontData state = ledger::StartRunCheckTable(info, u"KontrolaAdres"_s);
    db::Database& work = *state.Query;

    // The selection narrows the addresses checked.
    dataset::TQuery cursor(company);
    ledger::OpenSelectedRecords(info, *company, cursor, u"LADRESY.DB"_s, {u"Firma"_s});

    // An address is reported in the form of a checked document: its Firma goes into VarSym, its
    // company name into FirmaNazev and the person's name into Text. The values are therefore cut
    // to the sizes of the matching document fields.
    const int nameSize = DocumentsFieldSize(u"CPOKL"_s, u"FirmaNazev"_s);
    const int textSize = DocumentsFieldSize(u"CDENIK"_s, u"Text"_s);
    const int codeSize = DocumentsFieldSize(u"CDENIK"_s, u"VarSym"_s);
    TStepWalk walk;
    walk.Caption = u"Příprava dat"_s;
    walk.Action = u"Probíhá příprava dat pro sestavu"_s;
    // The walk makes one step per selected address, so the record count is its length, and the
    // cursor is set to the first record before it starts.
    walk.Maximum = cursor.RecordCount();
    cursor.First();
    auto tx = work.begin();
    // Checks the current address, writes its messages and moves the cursor on. The lists are new
    // in each step, so the messages of one address do not carry over to the next; without the
    // final Next every step would check the same record.
    walk.Step = [&](TStepWalk&) {
        data::TCheckList errors, warnings;
        module->CheckAddressErrors(errors, cursor, nullptr);
        module->CheckAddressWarnings(warnings, cursor, nullptr);
        state.Errors = errors.Lines;
        state.Warnings = warnings.Lines;
        const auto f = [&cursor](const QString& name) { return cursor.FieldByName(name)->AsString(); };
        TCheckedDocument address;
        address.VarSym = f(u"Firma"_s).left(codeSize);
        address.FirmaNazev = f(u"Nazev"_s).left(nameSize);
        address.Text = FormatPersonName(f(u"Titul"_s), f(u"KrestniJmeno"_s), f(u"Prijmeni"_s), QString(), QString())
                           .left(textSize);
        InsertCheckMessages(state, address);
        cursor.Next();
        return true;
    };
    // The commit follows a stopped walk too: the messages found so far are kept and printed, and
    // MarkStoppedBuild is told whether the walk was completed.
    const bool completed = StepRunner().Run(walk);
    tx.commit();
    cashjournal::MarkStoppedBuild(*info.Report, completed);
    // VarSym holds the partner's Firma here, so the messages of one address stand together,
    // grouped by TypChyby.
    db::SqlBuilder q(u"select * from "_s);
    q.ident(state.FileName).raw(documents::OrderBy({u"VarSym"_s, u"TypChyby"_s, u"Chyba"_s}));
    return OpenCashJournalReportQuery(info, *query, q);
}

bool PrepareRequestLetterReport(TrppInfo& info)
{
    if (!AskRequestLetter())
        return false;
    if (!PrepareAddressBookQuery(info))
        return false;
    // The letter's body is read from where the question stored it, and it becomes a caption only
    // once the addresses are open.
    info.Report->Run().LabelCaptions.emplace_back(u"MemoZadost"_s, StoredRequestLetterBody());
    return true;
}

bool PreparePowerOfAttorneyAddressReport(TrppInfo& info)
{
    // The order of the two calls matters: a cancelled question short-circuits the expression and
    // no query is started.
    return AskPowerOfAttorneyText(100) && PrepareAddressBookQuery(info);
}

bool PrepareOpenDocumentsByPartnerReport(TrppInfo& info)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    // WindowSeriesAndSelection may append a text to the description. Comparing it with the earlier
    // value isolates the added part, which is put back behind the new description below: "A" grown
    // to "A, B" yields ", B". If the old text no longer stands at the start, nothing is carried
    // over.
    const QString before = info.Description;
    const db::SqlBuilder chosen = documents::WindowSeriesAndSelection(info, query, u"fmCPZ"_s, u"DoklSRada"_s);
    const QString seriesLine = info.Description.startsWith(before) ? info.Description.mid(before.size()) : QString();
    db::SqlBuilder q(u"select * from "_s);
    q.ident(company->requireTable(u"CPZ.DB"_s)).raw(u" t1"_s).where(AndAddr(chosen, OpenPZ()));
    q.raw(documents::OrderBy({u"Firma"_s, u"DatumSpl"_s}));
    if (!OpenCashJournalReportQuery(info, *query, q))
        return false;
    const auto shortDate = [](const QDate& d) { return d.isValid() ? CzechDateText(d) : QString(); };
    // The description is replaced only after the query has opened. An invalid date is shown as an
    // empty text.
    info.Description = u"se splatností od %1 %2"_s.arg(shortDate(info.DateFrom), shortDate(info.DateTo)) + seriesLine;
    return true;
}

bool PrepareAdditionalAddressesReport(TrppInfo& info)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    db::SqlBuilder selection;
    ApplyReportSelection(info, query, selection);
    // The columns are listed one by one because both tables have fields such as Firma and Ulice,
    // and the columns of a nested select need distinct names. The names already used are collected
    // in taken and passed to OtherColumns, which adds the columns of LADRESY.
    QStringList taken;
    QString columns;
    for (const db::FieldDef& f : documents::DocumentsTableDef(tables::TablesL(), u"LADRADR"_s).fields) {
        taken << f.name;
        columns += (columns.isEmpty() ? QString() : u", "_s) + Col("tA", f.name);
    }
    columns += documents::OtherColumns(documents::DocumentsTableDef(tables::TablesL(), u"LADRESY"_s), "t2", taken,
                                       u"Adr"_s, u"Firma"_s);
    // The join is wrapped into a single table t1, so the selection and the window's order apply to
    // it as to a plain table. The left join keeps addresses whose partner is missing.
    db::SqlBuilder q(u"select * from (select "_s + columns + u" from "_s);
    q.ident(company->requireTable(u"LADRADR.DB"_s)).raw(u" tA left outer join "_s);
    q.ident(company->requireTable(u"LADRESY.DB"_s)).raw(u" t2 on ("_s + Col("tA", u"Firma"_s) + u" = "_s);
    q.raw(Col("t2", u"Firma"_s) + u")) t1"_s).where(selection);
    q.raw(AddressOrder("t1", {u"Firma"_s, u"Oddeleni"_s, u"Ulice"_s, u"PSC"_s, u"Misto"_s}));
    return OpenCashJournalReportQuery(info, *query, q);
}

void RegisterAddressReportTypes()
{
    // The local static is initialised once, so repeated calls of this function do not add the
    // types again. Its value carries no meaning; only the initialiser's work counts.
    static const bool registered = [] {
        const std::pair<int, TReportRoutine> types[] = {
            {kAddressListType, PrepareAddressListReport},
            {kWindowDatasetType, PrepareWindowDatasetReport},
            {kPowerOfAttorneyCompanyType, PreparePowerOfAttorneyCompanyReport},
            {kLabelsSkipType, PrepareLabelsSkipReport},
            {kLabelsType, PrepareLabelsReport},
            {kAddressBookType, PrepareAddressBookReport},
            {kAddressDocumentsType, PrepareAddressDocumentsReport},
            {kAddressCheckType, PrepareAddressCheckReport},
            {kRequestLetterType, PrepareRequestLetterReport},
            {kPowerOfAttorneyAddressType, PreparePowerOfAttorneyAddressReport},
            {kOpenDocumentsByPartnerType, PrepareOpenDocumentsByPartnerReport},
            {kEnvelopeLabelsSkipType, PrepareEnvelopeLabelsSkipReport},
            {kEnvelopeLabelsType, PrepareEnvelopeLabelsReport},
            {kAdditionalAddressesType, PrepareAdditionalAddressesReport},
        };
        for (const auto& [number, routine] : types)
            TReportTypes::Instance().Add(number, routine);
        return true;
    }();
    Q_UNUSED(registered);
}

}  // namespace pelorn::reports::office
