#include "reports/data/documents/QRepCashChecks.h"

#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/cashjournal/QRepCashJournal.h"
#include "reports/data/documents/QRepDocumentsCommon.h"
#include "reports/data/documents/QRepPostingState.h"
#include "reports/data/ledger/QRepLedgerCommon.h"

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
    const char* WorkPrefix;
};
const TCheckedTable kCash{"CPOKL.DB", "fmCPokladna",   "DoklRada", "DoklCislo",
                          "Doklad",   "CastkaVlastni", "P",        "KontrolaP"};
const TCheckedTable kPZ{"CPZ.DB", "fmCPZ", "DoklSRada", "DoklSCislo", "DokladS", "CelkemVlastni", "PZ", "KontrolaPZ"};

QString F(const char* field) { return QString::fromLatin1(field); }

// Writes into the check table every document whose amount differs from its
// journal lines in hundredths.
void AddAmountMismatches(const TCheckedTable& t, db::Database& company, db::Database& work, const QString& table)
{
    const QString cents = SqlHundredths(company, u"coalesce("_s + Col("tP", F(t.Amount)) + u", 0)"_s);
    db::SqlBuilder q(u"select "_s);
    q.raw(Col("tP", u"KdyUcPripad"_s) + u", "_s + Col("tP", F(t.Designation)) + u", "_s + Col("tP", u"Text"_s) +
          u", "_s + Col("tP", F(t.Amount)) + u" from "_s);
    q.ident(company.requireTable(F(t.Table))).raw(u" tP join (select "_s).ident(u"Doklad"_s);
    q.raw(u", "_s + SqlHundredthsSum(company, u"coalesce("_s + db::quoteIdentifier(u"Celkem"_s) + u", 0)"_s) +
          u" as "_s + db::quoteIdentifier(u"Celkem"_s) + u" from "_s);
    q.ident(company.requireTable(u"CDENIK.DB"_s)).raw(u" group by "_s).ident(u"Doklad"_s);
    q.raw(u") tD on ("_s + Col("tD", u"Doklad"_s) + u" = "_s + Col("tP", F(t.Designation)) + u") where "_s + cents +
          u" <> "_s + Col("tD", u"Celkem"_s));
    db::Statement st = company.prepare(q);
    auto tx = work.begin();
    while (st.next())
        work.exec(db::SqlBuilder::insert(table, {u"Datum"_s, u"Doklad"_s, u"Text"_s, u"Castka"_s, u"Chyba"_s},
                                         {st.date(0), st.text(1), st.text(2), st.real(3),
                                          u"Částka v prvotní evidenci neodpovídá částce v deníku"_s}));
    tx.commit();
}

bool PrepareJournalAmountCheck(TrppInfo& info, const TCheckedTable& t)
{
    const auto [company, query] = StartReportQuery(info, {}, true);
    if (!query)
        return false;
    const db::SqlBuilder condition = WindowSeriesAndSelection(info, query, F(t.Window), F(t.Series));
    db::SqlBuilder documents(u"select "_s);
    documents.identList(
        {u"KdyUcPripad"_s, F(t.Series), F(t.Designation), u"Text"_s, u"ZpusobUctovani"_s, u"Uctovano"_s});
    documents.raw(u", "_s).ident(F(t.Amount)).raw(u" as "_s).ident(u"Castka"_s).raw(u" from "_s);
    documents.ident(company->requireTable(F(t.Table))).where(condition);
    db::Database& work = ReportWorkDatabase();
    const QString table = NewWorkTableName(F(t.WorkPrefix));
    // A stopped check still lists what it found (the report is marked).
    RunPostingStateCheck(F(t.Agenda), table, *company, documents, info);
    ledger::KeepRunWorkTable(info, work, table);
    AddAmountMismatches(t, *company, work, table);
    db::SqlBuilder q(u"select * from "_s);
    q.ident(table).raw(u" order by "_s).identList({u"Doklad"_s, u"Chyba"_s});
    return OpenCashJournalReportQuery(info, *query, q);
}

bool PrepareUnposted(TrppInfo& info, const TCheckedTable& t, const db::SqlBuilder& own)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    db::SqlBuilder unposted(u"("_s);
    unposted.ident(u"Uctovano"_s).raw(u" = "_s).value(u"N"_s).raw(u")"_s);
    db::SqlBuilder q(u"select * from "_s);
    q.ident(company->requireTable(F(t.Table)));
    q.where(db::SqlBuilder::combine(WindowSeriesAndSelection(info, query, F(t.Window), F(t.Series)), u"and"_s,
                                    db::SqlBuilder::combine(unposted, u"and"_s, own)));
    q.raw(u" order by "_s).identList({F(t.Series), u"KdyUcPripad"_s, F(t.Number)});
    return OpenCashJournalReportQuery(info, *query, q);
}

bool PrepareDuplicateVarSym(TrppInfo& info, const TCheckedTable& t)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    db::SqlBuilder given(u"("_s);
    given.ident(u"VarSym"_s).raw(u" <> '')"_s);
    const QString documents = db::quoteIdentifier(company->requireTable(F(t.Table)));
    db::SqlBuilder q(u"select "_s + Col("tR", u"Pocet"_s) + u", tp.* from (select "_s);
    q.ident(u"VarSym"_s).raw(u", count(*) as "_s).ident(u"Pocet"_s).raw(u" from "_s + documents);
    q.where(db::SqlBuilder::combine(WindowSeriesAndSelection(info, query, F(t.Window), F(t.Series)), u"and"_s, given));
    q.raw(u" group by "_s).ident(u"VarSym"_s).raw(u" having count(*) > 1) tR join "_s + documents);
    q.raw(u" tp on ("_s + Col("tp", u"VarSym"_s) + u" = "_s + Col("tR", u"VarSym"_s) + u") order by "_s +
          Col("tp", u"VarSym"_s) + u", "_s + Col("tp", F(t.Series)) + u", "_s + Col("tp", F(t.Number)));
    return OpenCashJournalReportQuery(info, *query, q);
}

}  // namespace

bool PrepareCashJournalAmountCheckReport(TrppInfo& info) { return PrepareJournalAmountCheck(info, kCash); }

bool PrepareUnpostedCashDocumentsReport(TrppInfo& info)
{
    // Documents posted in the items of their summary document are not
    // posted themselves.
    db::SqlBuilder own(u"(coalesce("_s);
    own.ident(u"ZpusobUctovani"_s).raw(u", '') <> "_s).value(u"S"_s).raw(u")"_s);
    return PrepareUnposted(info, kCash, own);
}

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

}  // namespace pelorn::reports::documents
