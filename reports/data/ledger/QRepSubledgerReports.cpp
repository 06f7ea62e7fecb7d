/*
 * Prepares the subledger reports by account (10400) and by partner (10401) with one shared
 * routine. The items are collected from the company database into memory, copied into a work table
 * of the run and read back by a sorted query. The account states are prepared only for the
 * confirmation of the period; an empty result ends the report. An interrupted collection does not:
 * the report is marked incomplete and goes on with the items it has.
 */
#include "foundation/FMsgBoxes.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepSubledger.h"
#include "reports/data/ledger/QRepLedgerCommon.h"
#include "reports/data/ledger/QRepLedgerReports.h"

namespace pelorn::reports::ledger {

using namespace Qt::Literals::StringLiterals;

namespace {

// 10400 (by account) and 10401 (by partner): the open items of the
// accounts kept with a subledger as at the period's end, or the settled
// ones for another variant than "SldNU"/"SldNUS" ("SldNF"/"SldNFS").
bool PrepareSubledgerReport(TrppInfo& info, bool byPartner)
{
    db::Database* company = LedgerRoutineCompany(info);
    // Without a company database no query is created, so the one null test below covers both
    // failures and company can be dereferenced after it.
    TAuxQuery* query = company ? CreateWorkQuery(info) : nullptr;
    if (!query)
        return false;
    db::Database& work = ReportWorkDatabase();
    const QString name = info.Report->Run().SourceName;
    // The period confirmed as for the account states of the other reports.
    if (PrepareReportAccountStates(info, *company, StartedFromJournal(info)).isEmpty())
        return false;

    // The dates are read after the period step above, so they hold what that step left in info.
    // JournalCondition stays empty for a marked source outside the journal, unless the chart
    // window supplies its current account.
    TSubledgerRequest request;
    request.From = info.DateFrom;
    request.To = info.DateTo;
    request.DruhPS = ReadLedgerSettings(*company).DruhPS;
    request.ByPartner = byPartner;
    // The same name means opposite things in the two reports: SldNU gives open items by account
    // but settled ones by partner, and SldNF the reverse. A name outside the list counts as
    // settled, and the comparison is case-sensitive.
    const QStringList open = byPartner ? QStringList{u"SldNF"_s, u"SldNFS"_s} : QStringList{u"SldNU"_s, u"SldNUS"_s};
    request.Settled = !open.contains(name);
    // From the journal its selection narrows the lines; from the chart
    // window the current account's lines on either side are read.
    if (StartedFromJournal(info) || !info.Report->Run().MarkedSource)
        ApplyReportSelection(info, nullptr, request.JournalCondition);
    else if (StartedFrom(info, u"taRozvrh"_s) && info.SelectionKind == skCurrent)
        request.JournalCondition = EitherSideOfCurrentAccount(info, u"x."_s);

    std::vector<TSubledgerItem> items;
    if (!PrepareSubledgerItems(*company, request, items)) {
        MsgBoxInfo(QString(), u"Byla přerušena příprava dat"_s);
        info.Report->MarkIncomplete();
    }
    const db::FieldType text = db::FieldType::String;
    const QString table = NewRunWorkTable(info, u"Saldo"_s,
                                          {{u"Ucet"_s, text, 6},
                                           {u"ParZnak"_s, text, 12},
                                           {u"VarSym"_s, text, 10},
                                           {u"Doklad"_s, text, 12},
                                           {u"DoklRada"_s, text, 5},
                                           {u"Klic"_s, db::FieldType::Int32, 1},
                                           {u"DoklCislo"_s, text, 11},
                                           {u"KdyUcPripad"_s, db::FieldType::Date, 1},
                                           {u"CelkemMD"_s, db::FieldType::Money, 1},
                                           {u"CelkemD"_s, db::FieldType::Money, 1},
                                           {u"TypUctu"_s, text, 1},
                                           {u"Firma"_s, text, 10},
                                           {u"NazevFirmy"_s, text, 80},
                                           {u"KrestniJmeno"_s, text, 15},
                                           {u"Prijmeni"_s, text, 20},
                                           {u"Text"_s, text, 40}});
    // These names have to exist in the table definition above, and the values of each insert
    // follow them by position; a new column needs a change in all three places.
    const QStringList columns = {u"Ucet"_s,       u"ParZnak"_s,      u"VarSym"_s,    u"Doklad"_s,
                                 u"DoklRada"_s,   u"Klic"_s,         u"DoklCislo"_s, u"KdyUcPripad"_s,
                                 u"CelkemMD"_s,   u"CelkemD"_s,      u"TypUctu"_s,   u"Firma"_s,
                                 u"NazevFirmy"_s, u"KrestniJmeno"_s, u"Prijmeni"_s,  u"Text"_s};
    {
        // One transaction holds all the inserts and is committed after the last one. The block
        // ends its lifetime before the query reads the table.
        auto tx = work.begin();
        for (const TSubledgerItem& i : items)
            work.queue(db::SqlBuilder::insert(
                table, columns,
                {i.Ucet, i.ParZnak, i.VarSym, i.Doklad, i.DoklRada, i.Klic, i.DoklCislo, i.KdyUcPripad, i.CelkemMD,
                 i.CelkemD, i.TypUctu, i.Firma, i.NazevFirmy, i.KrestniJmeno, i.Prijmeni, i.Text}));
        tx.commit();
    }
    // Sorting by account or partner first keeps the items of each together, and within them those
    // with the same ParZnak, by date and then document.
    db::SqlBuilder sql;
    sql.raw(u"select * from "_s + Ident(table) + u" order by "_s);
    sql.raw(QStringList{Ident(byPartner ? u"Firma"_s : u"Ucet"_s), Ident(u"ParZnak"_s), Ident(u"KdyUcPripad"_s),
                        Ident(u"Doklad"_s)}
                .join(u", "_s));
    // The query is handed over whether or not it opened; the return value alone tells the caller
    // about a failure.
    const bool ok = OpenRunQuery(info, *query, sql);
    HandOver(info, query);
    return ok;
}

}  // namespace

// The flag also reverses which source names mean open items, so the two registrations are not
// interchangeable.
void RegisterSubledgerReports()
{
    TReportTypes::Instance().Add(10400, [](TrppInfo& info) { return PrepareSubledgerReport(info, false); });
    TReportTypes::Instance().Add(10401, [](TrppInfo& info) { return PrepareSubledgerReport(info, true); });
}

}  // namespace pelorn::reports::ledger
