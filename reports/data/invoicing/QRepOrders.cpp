/*
 * Prepares the reports of the orders window on two query builders, one for order headers and one
 * for order items, each taking an optional state and a finished order-by text. The Prepare
 * functions only choose the state and the order. The item totals stand apart: they build a grouped
 * statement over a subselect and open it themselves. An empty state means no condition on it, so
 * the plain lists and the lists by state run through the same code.
 */
#include "reports/data/invoicing/QRepOrders.h"

#include "platform/dataset/TDataSet.h"
#include "platform/db/Database.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/invoicing/QRepInvoicingCommon.h"

namespace pelorn::reports::invoicing {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kOrdersWindow = u"fmSObjednavky"_s;

// Quotes the field names and joins them with commas, without a table alias: {Sklad, Text} gives
// the two quoted names in that sequence. The result serves in order by, group by and select lists
// alike.
QString FieldList(const QStringList& fields)
{
    QStringList quoted;
    for (const QString& f : fields)
        quoted << Id(f);
    return quoted.join(u", "_s);
}

// (Alias.Stav = State) with the state bound; empty for no state.
db::SqlBuilder InState(const QString& alias, const QString& state)
{
    return state.isEmpty() ? db::SqlBuilder() : AliasEquals(alias, u"Stav"_s, state);
}

// The state is tested on the header here, whereas the item reports test it on the item. OrderBy is
// put into the query as it stands, so the caller has to quote the names.
bool OpenObjHReportQuery(TrppInfo& info, const QString& state, const QString& orderBy)
{
    db::Database* company = InvoicingCompany(info);
    if (!company)
        return false;
    TSelectList list(*company);
    list.AllOf(u"SOBJH.DB"_s, u"t1"_s)
        .AllOf(u"LMEMO.DB"_s, u"t3"_s)
        .AllOf(u"LMEMO.DB"_s, u"t4"_s)
        .AllOf(u"LDOKLADY.DB"_s, u"t2"_s)
        .AllOf(u"LADRESY.DB"_s, u"tA"_s);
    TDocumentQuery spec;
    // Only the address book gets its alias here. The aliases t1 to t4 used in the select list have
    // to come from HeaderWithSeries and MemoJoins, so a change of alias there must be followed
    // above. The outer join keeps orders without an address-book row.
    spec.Select = u"select "_s + list.Sql() + u" from "_s + HeaderWithSeries(*company, u"SOBJH.DB"_s) +
                  MemoJoins(*company) + u" left outer join "_s + CompanyTable(*company, u"LADRESY.DB"_s, u"tA"_s) +
                  u" on (t1."_s + Id(u"Firma"_s) + u" = tA."_s + Id(u"Firma"_s) + u")"_s;
    spec.Own = InState(u"t1"_s, state);
    spec.NavigWindow = kOrdersWindow;
    spec.NavigField = u"DoklSRada"_s;
    spec.OrderBy = orderBy;
    spec.Hook = TemplateHooks().LogoAndLabels;
    TAuxQuery* query = nullptr;
    if (!RunDocumentQuery(info, *company, spec, &query))
        return false;
    // Has to follow the run, since it looks at the opened rows. Exactly one order gives its own
    // address; no order, two or more, or a query that is not active give "@".
    info.EmailAddress = query->Active() && query->RecordCount() == 1 ? QueryEmailFieldValue(*query) : u"@"_s;
    return true;
}

// Lists order items, each with its series row and its header. Unlike the header reports it leaves
// the e-mail address of the run untouched.
bool OpenObjPReportQuery(TrppInfo& info, const QString& state, const QString& orderBy)
{
    db::Database* company = InvoicingCompany(info);
    if (!company)
        return false;
    TSelectList list(*company);
    list.AllOf(u"SOBJP.DB"_s, u"tP"_s).AllOf(u"LDOKLADY.DB"_s, u"t2"_s).AllOf(u"SOBJH.DB"_s, u"tH"_s);
    const auto q = [](const QString& alias, const QString& field) { return alias + u"."_s + Id(field); };
    TDocumentQuery spec;
    // An order is identified by series and number together, so the header join needs both; on the
    // series alone each item would repeat for every order of that series. The outer joins keep
    // items whose header or series row is missing.
    spec.Select = u"select "_s + list.Sql() + u" from "_s + CompanyTable(*company, u"SOBJP.DB"_s, u"tP"_s) +
                  u" left outer join "_s + CompanyTable(*company, u"LDOKLADY.DB"_s, u"t2"_s) + u" on ("_s +
                  q(u"tP"_s, u"DoklSRada"_s) + u" = "_s + q(u"t2"_s, u"Rada"_s) + u") left outer join "_s +
                  CompanyTable(*company, u"SOBJH.DB"_s, u"tH"_s) + u" on ("_s + q(u"tP"_s, u"DoklSRada"_s) + u" = "_s +
                  q(u"tH"_s, u"DoklSRada"_s) + u") and ("_s + q(u"tP"_s, u"DoklSCislo"_s) + u" = "_s +
                  q(u"tH"_s, u"DoklSCislo"_s) + u")"_s;
    // The state of the item itself.
    spec.Own = InState(u"tP"_s, state);
    spec.NavigWindow = kOrdersWindow;
    spec.NavigField = u"DoklSRada"_s;
    spec.OrderBy = orderBy;
    spec.Hook = TemplateHooks().LogoAndLabels;
    return RunDocumentQuery(info, *company, spec);
}

const QStringList kHeaderOrder = {u"DoklSRada"_s, u"Datum"_s, u"DoklSCislo"_s};
const QStringList kItemOrder = {u"PolozkaSkladu"_s, u"DoklSRada"_s, u"DoklSCislo"_s};

}  // namespace

bool PrepareObjHList(TrppInfo& info) { return OpenObjHReportQuery(info, {}, FieldList(kHeaderOrder)); }
bool PrepareObjHProcessed(TrppInfo& info) { return OpenObjHReportQuery(info, u"V"_s, FieldList(kHeaderOrder)); }
bool PrepareObjHUnprocessed(TrppInfo& info) { return OpenObjHReportQuery(info, u"N"_s, FieldList(kHeaderOrder)); }
bool PrepareObjHPartlyProcessed(TrppInfo& info) { return OpenObjHReportQuery(info, u"C"_s, FieldList(kHeaderOrder)); }
// The order comes from the index of the window's table and not from kHeaderOrder, so the report
// follows the sequence set in the window.
bool PrepareObjHByIndex(TrppInfo& info) { return OpenObjHReportQuery(info, {}, WindowIndexOrder(u"taObjH"_s)); }

bool PrepareObjPList(TrppInfo& info)
{
    // Only the full item list starts with the warehouse: Sklad, PolozkaSkladu, DoklSRada,
    // DoklSCislo. The lists by state use kItemOrder alone and so mix the warehouses within an
    // item.
    return OpenObjPReportQuery(info, {}, FieldList(QStringList{u"Sklad"_s} + kItemOrder));
}
bool PrepareObjPProcessed(TrppInfo& info) { return OpenObjPReportQuery(info, u"V"_s, FieldList(kItemOrder)); }
bool PrepareObjPUnprocessed(TrppInfo& info) { return OpenObjPReportQuery(info, u"N"_s, FieldList(kItemOrder)); }
bool PrepareObjPPartlyProcessed(TrppInfo& info) { return OpenObjPReportQuery(info, u"C"_s, FieldList(kItemOrder)); }

// Sums the ordered quantities in the database. Items and headers are first joined in a subselect
// q, then filtered by the record selection and by the test for a named warehouse and item, and
// last grouped.
bool PrepareObjPItemTotals(TrppInfo& info)
{
    db::Database* company = InvoicingCompany(info);
    if (!company)
        return false;
    TReportRec& report = *info.Report;
    TAuxQuery* query = CreateReportQuery(report.Run().SourceName, report, *company);
    if (!query)
        return false;
    db::SqlBuilder selection;
    ApplyReportSelection(info, nullptr, selection);
    // The items with their headers under the names the window's selection
    // uses (the item's own first).
    TSelectList list(*company);
    // The items are listed first so that a name found in both tables, such as DoklSRada, means the
    // item's column.
    list.AllOf(u"SOBJP.DB"_s, u"t1"_s).AllOf(u"SOBJH.DB"_s, u"t2"_s);
    // An empty text, not a null: a missing code is empty or null alike.
    const QString empty = u""_s;
    db::SqlBuilder named;
    named.raw(u"(coalesce("_s + Id(u"Sklad"_s) + u", "_s).value(empty).raw(u") <> "_s).value(empty);
    named.raw(u") and (coalesce("_s + Id(u"PolozkaSkladu"_s) + u", "_s).value(empty).raw(u") <> "_s);
    named.value(empty).raw(u")"_s);
    // Text and unit belong to the group, so quantities in different units are never added up: 5 of
    // an item in one unit and 2 in another give two rows. The same text serves as select list and
    // grouping, which keeps the two in step.
    const QString groups = FieldList({u"Sklad"_s, u"PolozkaSkladu"_s, u"Text"_s, u"Jednotka"_s});
    db::SqlBuilder statement;
    statement.raw(u"select "_s + groups + u", sum("_s + Id(u"Mnozstvi"_s) + u") as "_s + Id(u"SumMnozstvi"_s));
    // The join sits inside a subselect because the selection names its columns without an alias.
    // Outside q only the output names are visible, so a column that both tables have is not
    // ambiguous there.
    statement.raw(u" from (select "_s + list.Sql() + u" from "_s + CompanyTable(*company, u"SOBJP.DB"_s, u"t1"_s) +
                  u" left outer join "_s + CompanyTable(*company, u"SOBJH.DB"_s, u"t2"_s) + u" on ((t1."_s +
                  Id(u"DoklSRada"_s) + u" = t2."_s + Id(u"DoklSRada"_s) + u") and (t1."_s + Id(u"DoklSCislo"_s) +
                  u" = t2."_s + Id(u"DoklSCislo"_s) + u"))) q"_s);
    statement.where(db::SqlBuilder::combine(selection, u"and"_s, named));
    // Rows of one item that differ only in text or unit come in no fixed sequence, as neither is
    // part of the order.
    statement.raw(u" group by "_s + groups + u" order by "_s + FieldList({u"Sklad"_s, u"PolozkaSkladu"_s}));
    return OpenAndHandOver(info, *query, statement, TemplateHooks().LogoAndLabels);
}

}  // namespace pelorn::reports::invoicing
