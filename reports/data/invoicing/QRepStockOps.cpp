/*
 * Prepares the stock operations, either as a plain list of headers or as headers with their items.
 * Both reports take the headers from one builder; the second keeps the opened query as master and
 * adds an item query driven by its current row.
 */
#include "reports/data/invoicing/QRepStockOps.h"

#include "platform/db/Database.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/invoicing/QRepInvoicingCommon.h"

namespace pelorn::reports::invoicing {

using namespace Qt::Literals::StringLiterals;

namespace {

// OrderBy goes into the query unchanged and must be quoted already. Opened receives the query for
// a caller that needs it as master.
bool OpenSklOperHReportQuery(TrppInfo& info, const QString& orderBy, TAuxQuery** opened = nullptr)
{
    db::Database* company = InvoicingCompany(info);
    if (!company)
        return false;
    TSelectList list(*company);
    list.AllOf(u"SKLOPERH.DB"_s, u"t1"_s).AllOf(u"LDOKLADY.DB"_s, u"t2"_s);
    TDocumentQuery spec;
    spec.Select = u"select "_s + list.Sql() + u" from "_s + HeaderWithSeries(*company, u"SKLOPERH.DB"_s);
    spec.NavigWindow = u"fmSklOper"_s;
    spec.NavigField = u"DoklSRada"_s;
    spec.OrderBy = orderBy;
    spec.Hook = TemplateHooks().LogoAndLabels;
    return RunDocumentQuery(info, *company, spec, opened);
}

}  // namespace

bool PrepareSklOperByIndex(TrppInfo& info) { return OpenSklOperHReportQuery(info, WindowIndexOrder(u"taSklOperH"_s)); }

bool PrepareSklOperWithItems(TrppInfo& info)
{
    TAuxQuery* master = nullptr;
    if (!OpenSklOperHReportQuery(
            info, Id(u"DoklSRada"_s) + u", "_s + Id(u"KdyUskutUP"_s) + u", "_s + Id(u"DoklSCislo"_s), &master))
        return false;
    // Not tested again: opening the master has already returned false if there was no company.
    db::Database* company = InvoicingCompany(info);
    TSelectList list(*company);
    list.AllOf(u"SKLOPERP.DB"_s, u"t1"_s).AllOf(u"SCENIK.DB"_s, u"tC"_s);
    db::SqlBuilder statement;
    // The price-list row is found by warehouse and item together, and the outer join keeps items
    // that have none.
    statement.raw(u"select "_s + list.Sql() + u" from "_s + CompanyTable(*company, u"SKLOPERP.DB"_s, u"t1"_s) +
                  u" left outer join "_s + CompanyTable(*company, u"SCENIK.DB"_s, u"tC"_s) + u" on (t1."_s +
                  Id(u"Sklad"_s) + u" = tC."_s + Id(u"Sklad"_s) + u") and (t1."_s + Id(u"PolozkaSkladu"_s) +
                  u" = tC."_s + Id(u"PolozkaSkladu"_s) + u")"_s);
    // Series and number together identify one operation. Both parameters must keep the names
    // listed in the call below, as these are the master fields they are filled from.
    statement.raw(u" where (t1."_s + Id(u"DoklSRada"_s) + u" = :DoklSRada) and (t1."_s + Id(u"DoklSCislo"_s) +
                  u" = :DoklSCislo)"_s);
    return OpenReportDetailQuery(info, *company, *master, statement, {u"DoklSRada"_s, u"DoklSCislo"_s});
}

}  // namespace pelorn::reports::invoicing
