/*
 * Builds the SQL for the stock-movement reports and registers each of them under its type number.
 * The list reports share one builder that fills a TDocumentQuery and leaves running it to
 * RunDocumentQuery; they differ only in the transfer flag and the sort order held in a table at
 * registration. The two account totals assemble their own grouped statement and pass it on through
 * OpenAndHandOver. Both paths look up the invoicing company first and answer false without one.
 */
#include "reports/data/invoicing/QRepMovements.h"

#include "platform/db/Database.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/invoicing/QRepInvoicingCommon.h"

namespace pelorn::reports::invoicing {

using namespace Qt::Literals::StringLiterals;

namespace {

// The movements with their warehouse and price-list rows ("Sklad_1" the
// warehouse's code, "Nazev_1" its name, the price list's columns after
// them), narrowed by the warehouse of the window's tree, the period, the
// transfers when NoTransfers and the record selection, ordered by the
// warehouse and then Order.
bool OpenPohybyReportQuery(TrppInfo& info, bool noTransfers, const QStringList& order)
{
    db::Database* company = InvoicingCompany(info);
    if (!company)
        return false;
    TSelectList list(*company);
    // The aliases have to match those given in the from clause below. The movements come first so
    // that their columns keep the plain names; equal names of the later tables get a suffix, as in
    // Sklad_1.
    list.AllOf(u"SPOHYBY.DB"_s, u"t1"_s).AllOf(u"SSKLADY.DB"_s, u"t2"_s).AllOf(u"SCENIK.DB"_s, u"tC"_s);
    TDocumentQuery spec;
    // Outer joins keep a movement whose warehouse or price-list row is missing. The price list is
    // joined on item and warehouse together, because the item code alone could pair a movement
    // with rows of other warehouses.
    spec.Select = u"select "_s + list.Sql() + u" from "_s + CompanyTable(*company, u"SPOHYBY.DB"_s, u"t1"_s) +
                  u" left outer join "_s + CompanyTable(*company, u"SSKLADY.DB"_s, u"t2"_s) + u" on (t1."_s +
                  Id(u"Sklad"_s) + u" = t2."_s + Id(u"Sklad"_s) + u") left outer join "_s +
                  CompanyTable(*company, u"SCENIK.DB"_s, u"tC"_s) + u" on (t1."_s + Id(u"PolozkaSkladu"_s) +
                  u" = tC."_s + Id(u"PolozkaSkladu"_s) + u") and (t1."_s + Id(u"Sklad"_s) + u" = tC."_s +
                  Id(u"Sklad"_s) + u")"_s;
    if (noTransfers)
        spec.Own = AliasEquals(u"t1"_s, u"Prevod"_s, false);
    // The period's description replaces the selection's; the warehouse's
    // line follows it.
    AddDateRangeCondition(u"Datum"_s, info.UseDateFrom, info.UseDateTo, info.DateFrom, info.DateTo, spec.Period,
                          info.Description);
    spec.NavigWindow = u"fmSPohyb"_s;
    spec.NavigField = u"Sklad"_s;
    spec.NavigByNode = true;
    // The warehouse leads each order, even where the list does not name it: {Datum, DoklRada,
    // DoklCislo} becomes Sklad, Datum, DoklRada, DoklCislo. An order that starts with Sklad itself
    // names it twice, and the second mention no longer affects the sort.
    QStringList fields = QStringList{u"Sklad"_s} + order;
    for (QString& f : fields)
        f = Id(f);
    spec.OrderBy = fields.join(u", "_s);
    spec.Hook = TemplateHooks().LogoAndLabels;
    return RunDocumentQuery(info, *company, spec);
}

// Groups the selected movements by the given columns, which also become the leading columns of the
// result. No order is set, so the sequence of the rows is not fixed.
bool OpenPohybyTotalsQuery(TrppInfo& info, const QStringList& groupBy)
{
    db::Database* company = InvoicingCompany(info);
    if (!company)
        return false;
    db::SqlBuilder selection;
    // The selection is handed in here by reference, so this call has to come before the where
    // clause that uses it.
    TAuxQuery* query = CreateRunReportQuery(info, *company, selection);
    if (!query)
        return false;
    db::SqlBuilder statement;
    statement.raw(u"select "_s).identList(groupBy);
    // Each movement counts as price times quantity times base units per unit: a price of 10, a
    // quantity of 3 and 12 base units per unit add 360 to Celkem.
    statement.raw(u", sum(t1."_s + Id(u"SkladovaCena"_s) + u" * t1."_s + Id(u"Mnozstvi"_s) + u" * t1."_s +
                  Id(u"ZaklJednVJedn"_s) + u") as "_s + Id(u"Celkem"_s) + u" from "_s +
                  CompanyTable(*company, u"SPOHYBY.DB"_s, u"t1"_s));
    statement.where(selection);
    // The list selected and the list grouped by must stay the same, as a selected column outside
    // both the grouping and the sum has no single value per group.
    statement.raw(u" group by "_s).identList(groupBy);
    return OpenAndHandOver(info, *query, statement, TemplateHooks().LogoAndLabels);
}

}  // namespace

bool PreparePohybyAccountTotals(TrppInfo& info) { return OpenPohybyTotalsQuery(info, {u"UcetMD"_s, u"UcetDal"_s}); }

bool PreparePohybyDocAccountTotals(TrppInfo& info)
{
    return OpenPohybyTotalsQuery(info, {u"Doklad"_s, u"UcetMD"_s, u"UcetDal"_s});
}

void RegisterMovementReportTypes()
{
    // One row per list report. A new order needs only a row here and its type constant; the
    // warehouse need not be named, since the query builder puts it in front.
    const struct {
        int Type;
        bool NoTransfers;
        QStringList Order;
    } lists[] = {
        {kPohybyByDateType, false, {u"Datum"_s, u"DoklRada"_s, u"DoklCislo"_s}},
        {kPohybyByTypeType, false, {u"TypPohybu"_s, u"Datum"_s, u"DoklRada"_s, u"DoklCislo"_s}},
        {kPohybyByDocumentType, false, {u"DoklRada"_s, u"DoklCislo"_s, u"Datum"_s}},
        {kPohybyByItemAltType, false, {u"Sklad"_s, u"PolozkaSkladu"_s}},
        {kPohybyNoTransferByDateType, true, {u"Sklad"_s, u"Datum"_s}},
        {kPohybyNoTransferByItemType, true, {u"Sklad"_s, u"PolozkaSkladu"_s}},
        {kPohybyByItemType, false, {u"Sklad"_s, u"PolozkaSkladu"_s}},
        {kPohybyByFirmaType, false, {u"FirmaNazev"_s, u"Firma"_s, u"Datum"_s, u"DoklRada"_s, u"DoklCislo"_s}},
        {kPohybyByNameType, false, {u"Sklad"_s, u"Nazev"_s, u"PolozkaSkladu"_s}},
        {kPohybyByDateItemType, false, {u"Sklad"_s, u"Datum"_s, u"PolozkaSkladu"_s}},
        {kPohybyNoTransferByFirmaDateType, true, {u"Sklad"_s, u"FirmaNazev"_s, u"Firma"_s, u"Datum"_s}},
        {kPohybyNoTransferByFirmaItemType, true, {u"Sklad"_s, u"FirmaNazev"_s, u"Firma"_s, u"PolozkaSkladu"_s}},
    };
    TReportTypes& types = TReportTypes::Instance();
    for (const auto& l : lists)
        types.Add(l.Type, [noTransfers = l.NoTransfers, order = l.Order](TrppInfo& info) {
            return OpenPohybyReportQuery(info, noTransfers, order);
        });
    types.Add(kPohybyAccountTotalsType, PreparePohybyAccountTotals);
    types.Add(kPohybyDocAccountTotalsType, PreparePohybyDocAccountTotals);
}

}  // namespace pelorn::reports::invoicing
