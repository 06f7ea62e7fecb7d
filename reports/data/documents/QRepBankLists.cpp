/*
 * Assembles the SQL for bank statements, bank items, internal documents and payment orders and
 * opens it as report datasets. A preparing routine obtains the company and the query from
 * StartReportQuery, builds a select with the documents as t1, and hands it to
 * OpenCashJournalReportQuery. The variants with posting then open a second query on the journal,
 * whose parameters are filled from key fields of the first, so the master has to be open before
 * the detail is created.
 */
#include "reports/data/documents/QRepBankLists.h"

#include "data/tables/MakeTables.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/db/Database.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/cashjournal/QRepCashJournal.h"
#include "reports/data/cashjournal/QRepCashJournalOverviews.h"
#include "reports/data/documents/QRepCashBook.h"
#include "reports/data/documents/QRepDocumentsCommon.h"

namespace pelorn::reports::documents {

using namespace Qt::Literals::StringLiterals;
using cashjournal::AmountSumExpr;
using cashjournal::OpenCashJournalReportQuery;
using cashjournal::StartReportQuery;

// WithSeries supplies the from clause that joins the series as t2, so it has to come after the
// select list and before the where.
bool PrepareBankStatementListReport(TrppInfo& info)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    db::SqlBuilder q(u"select *"_s);
    q.append(WithSeries(*company, u"CBANKA.DB"_s))
        .where(WindowSeriesAndSelection(info, query, u"fmCBanka"_s, u"DoklRada"_s));
    q.raw(u" order by "_s + Col("t1", u"DoklRada"_s) + u", "_s + Col("t1", u"KdyVystaveno"_s));
    return OpenCashJournalReportQuery(info, *query, q);
}

// With a valid period start the query is a union of two selects: the statements of the period row
// by row, and the earlier ones summed per series and currency. A union pairs columns by position,
// so a column added to one half needs a counterpart at the same place in the other.
bool PrepareBankBookReport(TrppInfo& info)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    // Besides the two conditions this call fills in the description of the run, so it must run
    // even when there is no opening part.
    const TPeriodSplit split = BuildOpeningBalanceConditions(u"fmCBanka"_s, u"KdyVystaveno"_s, info.DateFrom,
                                                             info.Description, info.PeriodSql);
    db::SqlBuilder q(u"select "_s + Col("t1", u"KdyVystaveno"_s) + u", "_s + Col("t1", u"Doklad"_s) + u", "_s +
                     Col("t1", u"DoklRada"_s) + u", "_s + Col("t2", u"Nazev"_s) + NoMark());
    for (const QString& f : {u"CelkemKredit"_s, u"CelkemDebet"_s, u"PocetPolozek"_s, u"Poznamka"_s})
        q.raw(u", "_s + Col("t1", f));
    q.raw(u", "_s + Col("t2", u"Mena"_s));
    q.append(WithSeries(*company, u"CBANKA.DB"_s)).where(split.Period);
    if (info.DateFrom.isValid()) {
        const auto sum = [&company](const char* field) {
            return AmountSumExpr(*company, Col("t1", QString::fromLatin1(field)));
        };
        // Null amounts count as zero here, and the totals are compared as whole hundredths, so a
        // fraction left over from adding cannot pass for a balance.
        const auto cents = [&company](const char* field) {
            return SqlHundredthsSum(*company, u"coalesce("_s + Col("t1", QString::fromLatin1(field)) + u", 0)"_s);
        };
        // Columns whose values differ within a group, the document and the note, are replaced by
        // empty text. The item count is averaged: statements with 3, 4 and 4 items give 3.67,
        // which is carried as 4.
        q.raw(u" union all "_s).append(CarryForwardHead(*company, u"KdyVystaveno"_s));
        q.raw(u", "_s + EmptyText(u"CBANKA"_s, u"Doklad"_s) + u", "_s + Col("t1", u"DoklRada"_s) + u", "_s +
              Col("t2", u"Nazev"_s));
        q.append(CarryForwardMark());
        q.raw(u", "_s + sum("CelkemKredit") + u", "_s + sum("CelkemDebet") + u", cast(round(avg("_s +
              Col("t1", u"PocetPolozek"_s) + u")) as integer), "_s + EmptyText(u"CBANKA"_s, u"Poznamka"_s) + u", "_s +
              Col("t2", u"Mena"_s));
        q.append(WithSeries(*company, u"CBANKA.DB"_s)).where(split.Opening);
        // Credits and debits are tested separately. A series with 500 credited and 500 debited
        // before the start has a net of zero but keeps its row, because both turnovers are shown.
        // The series name and the currency are grouped as well, since the select list uses them
        // outside an aggregate.
        q.raw(u" group by "_s + Col("t1", u"DoklRada"_s) + u", "_s + Col("t2", u"Nazev"_s) + u", "_s +
              Col("t2", u"Mena"_s) + u" having "_s + cents("CelkemKredit") + u" <> 0 or "_s + cents("CelkemDebet") +
              u" <> 0"_s);
    }
    // The statements in the order of their series and dates also without a
    // period start.
    q.raw(OrderBy({u"DoklRada"_s, u"KdyVystaveno"_s, u"Mena"_s}));
    return OpenCashJournalReportQuery(info, *query, q);
}

namespace {

}  // namespace

// The joins are wrapped in an inner select that is again called t1, so callers can add a where and
// an order by on t1 as if the items were a plain table. This needs unique column names inside,
// which is why the names of the item's own fields are collected first and passed as already taken.
db::SqlBuilder BankItemsWithStatement(db::Database& company, bool paidSeries)
{
    QStringList taken;
    for (const db::FieldDef& f : DocumentsTableDef(tables::TablesC(), u"CBANKAP"_s).fields)
        taken << f.name;
    db::SqlBuilder q(u"select * from (select t1.*"_s);
    q.raw(OtherColumns(DocumentsTableDef(tables::TablesC(), u"CBANKA"_s), "tB", taken));
    // These columns come from the t2 joined further down under the same flag; the two tests must
    // stay in step. Here t2 is the series of the paid document (DoklSRada), not the series of the
    // statement.
    if (paidSeries)
        q.raw(OtherColumns(DocumentsTableDef(tables::TablesL(), u"LDOKLADY"_s), "t2", taken));
    // Outer joins keep an item in the list when its statement or the paid document's series is not
    // found; the joined columns are then null.
    q.raw(u" from "_s).ident(company.requireTable(u"CBANKAP.DB"_s)).raw(u" t1 left outer join "_s);
    q.ident(company.requireTable(u"CBANKA.DB"_s)).raw(u" tB on ("_s + Col("t1", u"DoklRada"_s) + u" = "_s);
    q.raw(Col("tB", u"DoklRada"_s) + u") and ("_s + Col("t1", u"DoklCislo"_s) + u" = "_s + Col("tB", u"DoklCislo"_s));
    q.raw(u")"_s);
    if (paidSeries) {
        q.raw(u" left outer join "_s).ident(company.requireTable(u"LDOKLADY.DB"_s));
        q.raw(u" t2 on ("_s + Col("t1", u"DoklSRada"_s) + u" = "_s + Col("t2", u"Rada"_s) + u")"_s);
    }
    q.raw(u") t1"_s);
    return q;
}

bool PrepareBankItemsListReport(TrppInfo& info)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    db::SqlBuilder q = BankItemsWithStatement(*company, true);
    // The series condition falls on the item's own DoklRada, which is also the key that ties it to
    // its statement.
    q.where(WindowSeriesAndSelection(info, query, u"fmCBanka"_s, u"DoklRada"_s));
    q.raw(OrderAsWindowTable(u"taBankaP"_s, "t1"));
    return OpenCashJournalReportQuery(info, *query, q);
}

namespace {

// The internal documents with their series and partner; ordered as the
// window's table (AsWindow) or by series, date and number.
bool PrepareIntDoklList(TrppInfo& info, bool asWindow, bool withPosting)
{
    // The partner is joined by an outer join, so a document without a known Firma is still listed.
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    db::SqlBuilder q(u"select *"_s);
    q.append(WithSeries(*company, u"CINTDOKL.DB"_s)).raw(u" left outer join "_s);
    q.ident(company->requireTable(u"LADRESY.DB"_s));
    q.raw(u" t3 on ("_s + Col("t1", u"Firma"_s) + u" = "_s + Col("t3", u"Firma"_s) + u")"_s);
    q.where(WindowSeriesAndSelection(info, query, u"fmCIntDokl"_s, u"DoklRada"_s));
    q.raw(asWindow ? OrderAsWindowTable(u"taIntDokl"_s, "t1")
                   : u" order by "_s + Col("t1", u"DoklRada"_s) + u", "_s + Col("t1", u"KdyUcPripad"_s) + u", "_s +
                         Col("t1", u"DoklCislo"_s));
    if (!OpenCashJournalReportQuery(info, *query, q))
        return false;
    // Without posting the result is true at once and no detail is created. Otherwise the master
    // opened just above supplies the series and number for the journal lines.
    return !withPosting ||
           OpenJournalDetail(info, *company, *query, {u"DoklRada"_s, u"DoklCislo"_s}, {u"DokladS"_s}, false);
}

}  // namespace

bool PrepareIntDoklListReport(TrppInfo& info) { return PrepareIntDoklList(info, true, false); }

bool PrepareIntDoklWithPostingReport(TrppInfo& info) { return PrepareIntDoklList(info, false, true); }

// Differs from the routine above in the order alone.
bool PrepareIntDoklIndexedWithPostingReport(TrppInfo& info) { return PrepareIntDoklList(info, true, true); }

// Klic is part of the key because one statement holds several items: two items with the same
// series and number but Klic 1 and 2 each get their own journal lines. The paid document's series
// is not joined.
bool PrepareBankItemsWithPostingReport(TrppInfo& info)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    db::SqlBuilder q = BankItemsWithStatement(*company, false);
    q.where(WindowSeriesAndSelection(info, query, u"fmCBanka"_s, u"DoklRada"_s));
    q.raw(OrderAsWindowTable(u"taBankaP"_s, "t1"));
    if (!OpenCashJournalReportQuery(info, *query, q))
        return false;
    return OpenJournalDetail(info, *company, *query, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s},
                             {u"Poradi"_s, u"Doklad"_s, u"Klic"_s}, true);
}

// Builds just the select and leaves the where and order by to OpenDetailQuery, so the text must
// end after the join and the alias passed on must be the tD used in it. Journal lines without a
// known partner stay in, as the join is an outer one.
bool OpenJournalDetail(TrppInfo& info, db::Database& company, dataset::TDataSet& master, const QStringList& keys,
                       const QStringList& order, bool documentBands)
{
    QStringList taken;
    for (const db::FieldDef& f : DocumentsTableDef(tables::TablesC(), u"CDENIK"_s).fields)
        taken << f.name;
    const QString select =
        u"select tD.*"_s +
        OtherColumns(DocumentsTableDef(tables::TablesL(), u"LADRESY"_s), "tA", taken, u"Adr"_s, u"Firma"_s) +
        u" from "_s + db::quoteIdentifier(company.requireTable(u"CDENIK.DB"_s)) + u" tD left outer join "_s +
        db::quoteIdentifier(company.requireTable(u"LADRESY.DB"_s)) + u" tA on ("_s + Col("tD", u"Firma"_s) + u" = "_s +
        Col("tA", u"Firma"_s) + u")"_s;
    return OpenDetailQuery(info, company, master, select, "tD", keys, order, documentBands);
}

// Each key serves as column of the detail, as parameter and as field of the master, so it must
// exist under one name in both. The keys DoklRada and DoklCislo give two equalities joined by
// "and". Neither list may be empty, or the where or the order by would be left without an operand.
bool OpenDetailQuery(TrppInfo& info, db::Database& company, dataset::TDataSet& master, const QString& select,
                     const char* alias, const QStringList& keys, const QStringList& order, bool documentBands)
{
    TAuxQuery* detail = CreateReportQuery(info.Report->Run().SourceName + u"P"_s, *info.Report, company);
    if (!detail)
        return false;
    QStringList matches, sorted;
    for (const QString& k : keys)
        matches << Col(alias, k) + u" = :"_s + k;
    for (const QString& o : order)
        sorted << Col(alias, o);
    detail->SetSQL(select + u" where "_s + matches.join(u" and "_s) + u" order by "_s + sorted.join(u", "_s));
    // A closed or empty master gives null parameters. An equality with null matches no row, so the
    // detail opens empty but with its fields in place.
    for (const QString& k : keys)
        detail->ParamByName(k).SetValue(master.Active() && !master.IsEmpty() ? master.FieldByName(k)->Value()
                                                                             : QVariant());
    // The run is told of the detail only after it has opened; on failure its names, links and main
    // dataset stay as they were.
    if (!detail->OpenChecked())
        return false;
    info.Report->CopyFieldFormats(*detail);
    info.DataSetNames << detail->Name();
    info.Report->Run().DetailLinks.push_back({detail, &master});
    info.DataSet = detail;
    // Without an installed hook the run keeps the AfterLoadHook it already has.
    if (documentBands && TemplateHooks().DocumentBands)
        info.Report->Run().AfterLoadHook = TemplateHooks().DocumentBands;
    return true;
}

namespace {

// The flag changes nothing but the order: that of the window's table, or series and then number.
bool PreparePaymentOrderList(TrppInfo& info, bool asWindow)
{
    const auto [company, query] = StartReportQuery(info, {}, false);
    if (!query)
        return false;
    db::SqlBuilder q(u"select *"_s);
    q.append(WithSeries(*company, u"CPREPR.DB"_s))
        .where(WindowSeriesAndSelection(info, query, u"fmCPrevPrik"_s, u"DoklRada"_s));
    q.raw(asWindow ? OrderAsWindowTable(u"taPrevPrik"_s, "t1")
                   : u" order by "_s + Col("t1", u"DoklRada"_s) + u", "_s + Col("t1", u"DoklCislo"_s));
    return OpenCashJournalReportQuery(info, *query, q);
}

}  // namespace

bool PreparePaymentOrderListReport(TrppInfo& info) { return PreparePaymentOrderList(info, false); }

bool PreparePaymentOrderIndexedListReport(TrppInfo& info) { return PreparePaymentOrderList(info, true); }

}  // namespace pelorn::reports::documents
