/*
 * Prepares the price-list reports: plain lists, lists with the movements of each item, and labels.
 * The lists go through one builder that takes an extra condition, empty for the full list. The
 * reports with movements open the price list first, as master, and then a parameterised detail
 * query that follows its current row. The labels bypass both and describe their columns to
 * RunLabelTable.
 */
#include "reports/data/invoicing/QRepPriceList.h"

#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/invoicing/QRepInvoicingCommon.h"

namespace pelorn::reports::invoicing {

using namespace Qt::Literals::StringLiterals;

namespace {

// The price list of the warehouse selected in the window's tree with the
// record selection and Own, ordered by warehouse and item.
bool OpenCenikReportQuery(TrppInfo& info, const db::SqlBuilder& own, TAuxQuery** opened = nullptr)
{
    db::Database* company = InvoicingCompany(info);
    if (!company)
        return false;
    TSelectList list(*company);
    list.AllOf(u"SCENIK.DB"_s, u"t1"_s);
    TDocumentQuery spec;
    spec.Select = u"select "_s + list.Sql() + u" from "_s + CompanyTable(*company, u"SCENIK.DB"_s, u"t1"_s);
    // The condition is joined to the rest by RunDocumentQuery, so callers have to write it for the
    // alias t1.
    spec.Own = own;
    spec.NavigWindow = u"fmSCenik"_s;
    spec.NavigField = u"Sklad"_s;
    spec.NavigByNode = true;
    spec.OrderBy = Id(u"Sklad"_s) + u", "_s + Id(u"PolozkaSkladu"_s);
    spec.Hook = TemplateHooks().LogoAndLabels;
    return RunDocumentQuery(info, *company, spec, opened);
}

// The movements of the master's current item in the period, reopened for
// every master row, as the main dataset.
bool OpenCenikMovementsQuery(TrppInfo& info, dataset::TDataSet& master, const QString& orderBy)
{
    db::Database* company = InvoicingCompany(info);
    if (!company)
        return false;
    db::SqlBuilder period;
    // The period narrows only the movements, not the price list; an item without movements in the
    // period still appears as a master row with an empty detail.
    AddNumberRangeCondition(u"Datum"_s, period, info.DateFrom, info.DateTo);
    // The parameter names have to agree with the field list handed to OpenReportDetailQuery below,
    // which ties them to the master's columns.
    db::SqlBuilder ofItem(u"("_s + Id(u"PolozkaSkladu"_s) + u" = :PolozkaSkladu) and ("_s + Id(u"Sklad"_s) +
                          u" = :Sklad)"_s);
    db::SqlBuilder statement;
    statement.raw(u"select * from "_s + CompanyTable(*company, u"SPOHYBY.DB"_s, u"t1"_s));
    statement.where(db::SqlBuilder::combine(period, u"and"_s, ofItem));
    statement.raw(u" order by "_s + orderBy);
    return OpenReportDetailQuery(info, *company, master, statement, {u"PolozkaSkladu"_s, u"Sklad"_s});
}

// The master has to be open before the detail, which takes its item and warehouse from it. If the
// master fails, no detail is attempted.
bool PrepareCenikWithMovements(TrppInfo& info, const QString& orderBy)
{
    TAuxQuery* master = nullptr;
    if (!OpenCenikReportQuery(info, {}, &master))
        return false;
    return OpenCenikMovementsQuery(info, *master, orderBy);
}

}  // namespace

bool PrepareCenikList(TrppInfo& info) { return OpenCenikReportQuery(info, {}); }

bool PrepareCenikInStock(TrppInfo& info)
{
    db::SqlBuilder own;
    // A quantity that is null fails the comparison, so such an item is not listed.
    own.raw(u"(t1."_s + Id(u"Mnozstvi"_s) + u" > "_s).value(0.0).raw(u")"_s);
    return OpenCenikReportQuery(info, own);
}

bool PrepareCenikBelowMinimum(TrppInfo& info)
{
    db::SqlBuilder own;
    // The coalesce keeps a null reservation from making the whole sum null. With quantity 5,
    // minimum 3 and reservation 3 the test is 5 < 6 and the item is listed; without a reservation
    // it is 5 < 3 and it is not.
    own.raw(u"(t1."_s + Id(u"Mnozstvi"_s) + u" < t1."_s + Id(u"MinMnozstvi"_s) + u" + coalesce(t1."_s +
            Id(u"Rezervace"_s) + u", "_s)
        .value(0.0)
        .raw(u"))"_s);
    return OpenCenikReportQuery(info, own);
}

bool PrepareCenikMovementsByDate(TrppInfo& info)
{
    return PrepareCenikWithMovements(info, Id(u"Datum"_s) + u", "_s + Id(u"DoklRada"_s) + u", "_s + Id(u"DoklCislo"_s));
}

bool PrepareCenikMovementsByType(TrppInfo& info)
{
    // Warehouse and item are the same for all movements of one master row, so within an item only
    // the movement type decides the sequence.
    return PrepareCenikWithMovements(info,
                                     Id(u"Sklad"_s) + u", "_s + Id(u"PolozkaSkladu"_s) + u", "_s + Id(u"TypPohybu"_s));
}

bool PrepareCenikLabels(TrppInfo& info)
{
    db::Database* company = InvoicingCompany(info);
    if (!company)
        return false;
    TLabelTable spec;
    QStringList fields;
    for (const db::FieldDef& f : company->tableDef(company->requireTable(u"SCENIK.DB"_s)).fields) {
        // Column definitions and select list grow in the same loop, so the n-th definition
        // describes the n-th selected column. Both follow the table's definition, and a column
        // added to SCENIK reaches the labels without a change here.
        spec.Columns.push_back(f);
        fields << u"t1."_s + Id(f.name);
    }
    spec.Select = u"select "_s + fields.join(u", "_s) + u" from "_s + CompanyTable(*company, u"SCENIK.DB"_s, u"t1"_s);
    return RunLabelTable(info, *company, spec);
}

}  // namespace pelorn::reports::invoicing
