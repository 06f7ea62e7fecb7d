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

// Writes into the check table every cash document whose amount differs from
// its journal lines in hundredths.
void AddAmountMismatches(db::Database& company, db::Database& work, const QString& table)
{
    const QString cents = SqlHundredths(company, u"coalesce("_s + Col("tP", u"CastkaVlastni"_s) + u", 0)"_s);
    db::SqlBuilder q(u"select "_s);
    q.raw(Col("tP", u"KdyUcPripad"_s) + u", "_s + Col("tP", u"Doklad"_s) + u", "_s + Col("tP", u"Text"_s) + u", "_s +
          Col("tP", u"CastkaVlastni"_s) + u" from "_s);
    q.ident(company.requireTable(u"CPOKL.DB"_s)).raw(u" tP join (select "_s).ident(u"Doklad"_s);
    q.raw(u", "_s + SqlHundredthsSum(company, u"coalesce("_s + db::quoteIdentifier(u"Celkem"_s) + u", 0)"_s) +
          u" as "_s + db::quoteIdentifier(u"Celkem"_s) + u" from "_s);
    q.ident(company.requireTable(u"CDENIK.DB"_s)).raw(u" group by "_s).ident(u"Doklad"_s);
    q.raw(u") tD on ("_s + Col("tD", u"Doklad"_s) + u" = "_s + Col("tP", u"Doklad"_s) + u") where "_s + cents +
          u" <> "_s + Col("tD", u"Celkem"_s));
    db::Statement st = company.prepare(q);
    auto tx = work.begin();
    while (st.next())
        work.exec(db::SqlBuilder::insert(table, {u"Datum"_s, u"Doklad"_s, u"Text"_s, u"Castka"_s, u"Chyba"_s},
                                         {st.date(0), st.text(1), st.text(2), st.real(3),
                                          u"Částka v prvotní evidenci neodpovídá částce v deníku"_s}));
    tx.commit();
}

}  // namespace

bool PrepareCashJournalAmountCheckReport(TrppInfo& info)
{
    const auto [company, query] = StartReportQuery(info, {}, true);
    if (!query)
        return false;
    const db::SqlBuilder condition = WindowSeriesAndSelection(info, query, u"fmCPokladna"_s, u"DoklRada"_s);
    db::SqlBuilder documents(u"select "_s);
    documents.identList({u"KdyUcPripad"_s, u"DoklRada"_s, u"Doklad"_s, u"Text"_s, u"ZpusobUctovani"_s, u"Uctovano"_s});
    documents.raw(u", "_s).ident(u"CastkaVlastni"_s).raw(u" as "_s).ident(u"Castka"_s).raw(u" from "_s);
    documents.ident(company->requireTable(u"CPOKL.DB"_s)).where(condition);
    db::Database& work = ReportWorkDatabase();
    const QString table = NewWorkTableName(u"KontrolaP"_s);
    // A stopped check still lists what it found (the report is marked).
    RunPostingStateCheck(u"P"_s, table, *company, documents, info);
    ledger::KeepRunWorkTable(info, work, table);
    AddAmountMismatches(*company, work, table);
    db::SqlBuilder q(u"select * from "_s);
    q.ident(table).raw(u" order by "_s).identList({u"Doklad"_s, u"Chyba"_s});
    return OpenCashJournalReportQuery(info, *query, q);
}

bool PrepareUnpostedCashDocumentsReport(TrppInfo& info)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    db::SqlBuilder unposted(u"("_s);
    unposted.ident(u"Uctovano"_s).raw(u" = "_s).value(u"N"_s).raw(u") and (coalesce("_s).ident(u"ZpusobUctovani"_s);
    unposted.raw(u", '') <> "_s).value(u"S"_s).raw(u")"_s);
    db::SqlBuilder q(u"select * from "_s);
    q.ident(company->requireTable(u"CPOKL.DB"_s));
    q.where(db::SqlBuilder::combine(WindowSeriesAndSelection(info, query, u"fmCPokladna"_s, u"DoklRada"_s), u"and"_s,
                                    unposted));
    q.raw(u" order by "_s).identList({u"DoklRada"_s, u"KdyUcPripad"_s, u"DoklCislo"_s});
    return OpenCashJournalReportQuery(info, *query, q);
}

bool PrepareDuplicateVarSymReport(TrppInfo& info)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    db::SqlBuilder given(u"("_s);
    given.ident(u"VarSym"_s).raw(u" <> '')"_s);
    const QString cash = db::quoteIdentifier(company->requireTable(u"CPOKL.DB"_s));
    db::SqlBuilder q(u"select "_s + Col("tR", u"Pocet"_s) + u", tp.* from (select "_s);
    q.ident(u"VarSym"_s).raw(u", count(*) as "_s).ident(u"Pocet"_s).raw(u" from "_s + cash);
    q.where(db::SqlBuilder::combine(WindowSeriesAndSelection(info, query, u"fmCPokladna"_s, u"DoklRada"_s), u"and"_s,
                                    given));
    q.raw(u" group by "_s).ident(u"VarSym"_s).raw(u" having count(*) > 1) tR join "_s + cash);
    q.raw(u" tp on ("_s + Col("tp", u"VarSym"_s) + u" = "_s + Col("tR", u"VarSym"_s) + u") order by "_s +
          Col("tp", u"VarSym"_s) + u", "_s + Col("tp", u"DoklRada"_s) + u", "_s + Col("tp", u"DoklCislo"_s));
    return OpenCashJournalReportQuery(info, *query, q);
}

}  // namespace pelorn::reports::documents
