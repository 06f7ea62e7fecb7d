/*
 * Turns each payroll listing into one SQL statement over the company's tables and opens it as the
 * run's main dataset. The public routines choose columns, conditions and order, then use one of
 * three builders: OpenDetailWithWages joins a detail register to its wages, OpenGroupedWages
 * aggregates wages, and OpenSelectedRows lists a single table. Each builder obtains the query,
 * adds the run's selection and finishes in HandOverReportQuery. Routines with a question ask it
 * first, so a refusal returns false before a query exists. Orders over the join qualify their
 * fields with tM for the wages and tP for the detail.
 */
#include "reports/data/payroll/QRepMDetails.h"
#include "reports/data/payroll/QRepMCommon.h"

#include "foundation/FRecordLocate.h"
#include "payroll/data/DataModM.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepQuestions.h"

namespace pelorn::reports::wages {

using namespace Qt::Literals::StringLiterals;

namespace {

// The window's order with each field qualified by Alias (the joined
// tables share column names), texts in the Czech order.
QString QualifiedWindowOrder(TFTable payroll::TdmM::*table, const QString& alias)
{
    return payroll::dmM ? CzechWindowOrder(&(payroll::dmM->*table), alias) : QString();
}

// A detail register joined with its wages; the selection of wages (marked
// or filtered) keeps the rows of the selected wages.
bool OpenDetailWithWages(TrppInfo& info, const QString& detailTable, const QString& order, bool logoAndLabels)
{
    db::Database* company = nullptr;
    TAuxQuery* query = CreateWageReportQuery(info, u"Mzdy"_s, company);
    if (!query)
        return false;
    db::SqlBuilder selection;
    ApplyReportSelection(info, nullptr, selection);
    const QString wages = Id(company->requireTable(u"MMZDY.DB"_s));
    db::SqlBuilder statement;
    // The left join keeps detail rows whose KlicMzdy finds no wage, with the wage columns null.
    // That holds only without a selection: the condition on tM.Klic below drops them.
    statement.raw(u"select * from "_s + Id(company->requireTable(detailTable)) + u" tP left outer join "_s + wages +
                  u" tM on (tP."_s + Id(u"KlicMzdy"_s) + u" = tM."_s + Id(u"Klic"_s) + u")"_s);
    if (!selection.isEmpty()) {
        // The selection goes into a subquery over the wages alone, where its column names cannot
        // clash with equal names in the detail table.
        statement.raw(u" where tM."_s + Id(u"Klic"_s) + u" in (select "_s + Id(u"Klic"_s) + u" from "_s + wages +
                      u" where "_s);
        statement.append(selection).raw(u")"_s);
    }
    if (!order.isEmpty())
        statement.raw(u" order by "_s + order);
    return HandOverReportQuery(info, *query, statement, logoAndLabels);
}

QString QuotedNames(const QStringList& names)
{
    QStringList out;
    for (const QString& n : names)
        out << Id(n);
    return out.join(u", "_s);
}

// The order of text columns (quoted) in the Czech order.
QString CzechOrder(const QStringList& names)
{
    QStringList out;
    for (const QString& n : names)
        out << CzechOrdered(Id(n));
    return out.join(u", "_s);
}

// Grouped wages: Columns selected and grouped with Aggregates, Having
// after, Ordered by the columns (texts all) when asked.
bool OpenGroupedWages(TrppInfo& info, const QStringList& columns, const QString& aggregates, const QString& having,
                      bool ordered = false)
{
    db::Database* company = nullptr;
    TAuxQuery* query = CreateWageReportQuery(info, u"Mzdy"_s, company);
    if (!query)
        return false;
    db::SqlBuilder selection;
    ApplyReportSelection(info, query, selection);
    db::SqlBuilder statement;
    // Columns serve both as select list and as group by, so each of them has a single value within
    // its group.
    statement.raw(u"select "_s + QuotedNames(columns) + u", "_s + aggregates + u" from "_s +
                  Id(company->requireTable(u"MMZDY.DB"_s)) + u" tM"_s);
    statement.where(selection);
    // Having is appended as given, so it must bring its own leading space; an empty text adds no
    // condition.
    statement.raw(u" group by "_s + QuotedNames(columns) + having);
    if (ordered)
        statement.raw(u" order by "_s + CzechOrder(columns));
    return HandOverReportQuery(info, *query, statement, false);
}

}  // namespace

// Query is written only on success; after a false result the caller's pointer keeps its earlier
// value.
bool OpenSelectedRows(TrppInfo& info, const QString& table, const QString& alias, const db::SqlBuilder& extra,
                      const QString& order, bool logoAndLabels, TAuxQuery** query)
{
    db::Database* company = info.Report ? FindReportDatabase(QString()) : nullptr;
    if (!company)
        return false;
    db::SqlBuilder selection;
    TAuxQuery* opened = CreateRunReportQuery(info, *company, selection);
    if (!opened)
        return false;
    db::SqlBuilder statement;
    statement.raw(u"select * from "_s + Id(company->requireTable(table)) + u" "_s + alias);
    statement.where(db::SqlBuilder::combine(extra, u"and"_s, selection));
    if (!order.isEmpty())
        statement.raw(u" order by "_s + order);
    if (!HandOverReportQuery(info, *opened, statement, logoAndLabels))
        return false;
    if (query)
        *query = opened;
    return true;
}

bool PrepareAbsencesReport(TrppInfo& info, int type)
{
    const QString order = JoinWithComma(QualifiedWindowOrder(&payroll::TdmM::taMzdy, u"tM"_s),
                                        QualifiedWindowOrder(&payroll::TdmM::taMz2Neodpr, u"tP"_s));
    // 4222 leaves First empty, so the window order alone decides. The other types put one column
    // in front, and the window order still settles rows that are equal in it. An unknown type
    // returns before a query is created.
    QString first;
    if (type == 4223)
        first = CzechOrdered(u"tM."_s + Id(u"Prac"_s));
    else if (type == 4224)
        first = CzechOrdered(u"tP."_s + Id(u"Skladba"_s));
    else if (type == 4225)
        first = CzechOrdered(u"tM."_s + Id(u"Stredisko"_s));
    else if (type != 4222)
        return false;
    return OpenDetailWithWages(info, u"MNEODPR.DB"_s, JoinWithComma(first, order), true);
}

bool PrepareNonTaxableAmountsReport(TrppInfo& info)
{
    return OpenDetailWithWages(info, u"MNEZDC.DB"_s,
                               CzechOrdered(u"tM."_s + Id(u"Prac"_s)) + u", "_s +
                                   CzechOrdered(u"tP."_s + Id(u"Typ"_s)) + u", tM."_s + Id(u"Rok"_s) + u", tM."_s +
                                   Id(u"Mesic"_s),
                               true);
}

bool PreparePieceWorkReport(TrppInfo& info, int type)
{
    // Indexed by type - 4301, so the range check must come before the lookup. The null entry
    // stands for 4301, which has no leading column; 4303 takes index 2 and sorts by Stredisko,
    // then by date, year and month.
    static const char* const first[] = {nullptr, "Prace", "Stredisko", "Vykon", "Zakazka"};
    if (type < 4301 || type > 4305)
        return false;
    QString order = u"tP."_s + Id(u"Datum"_s) + u", tM."_s + Id(u"Rok"_s) + u", tM."_s + Id(u"Mesic"_s);
    if (const char* f = first[type - 4301])
        order = CzechOrdered(u"tP."_s + Id(QString::fromLatin1(f))) + u", "_s + order;
    return OpenDetailWithWages(info, u"MVYKAZ.DB"_s, order, false);
}

bool PrepareWageTaxKindReport(TrppInfo& info, const QString& typDan)
{
    if (!AskReportPaymentDate())
        return false;
    db::SqlBuilder kind;
    // The brackets keep this a single condition when it is joined with the run's selection.
    kind.raw(u"("_s).ident(u"TypDan"_s).raw(u" = "_s).value(typDan).raw(u")"_s);
    return OpenSelectedRows(
        info, u"MMZDY.DB"_s, u"tM"_s, kind,
        QuotedNames({u"Rok"_s, u"Mesic"_s}) + u", "_s + CzechOrder({u"Prijmeni"_s, u"KrestniJmeno"_s}), false);
}

bool PrepareWagesByInsurerReport(TrppInfo& info)
{
    if (!AskReportPaymentDate())
        return false;
    return OpenSelectedRows(info, u"MMZDY.DB"_s, u"tM"_s, {},
                            CzechOrder({u"Pojistovna"_s}) + u", "_s + QuotedNames({u"Rok"_s, u"Mesic"_s}) + u", "_s +
                                CzechOrder({u"Prijmeni"_s}),
                            false);
}

bool PrepareInsurerCountsReport(TrppInfo& info)
{
    if (!AskAndStoreReportDate(u"Dne"_s))
        return false;
    // MzOb is among the grouping columns, so wages of one insurer, year and month with different
    // MzOb values come out as separate rows.
    return OpenGroupedWages(info, {u"Pojistovna"_s, u"Rok"_s, u"Mesic"_s, u"MzOb"_s},
                            u"count(*) as "_s + Id(u"PocetMezd"_s) + u", sum("_s + Id(u"ZaklZP"_s) + u") as "_s +
                                Id(u"SUMZaklZP"_s) + u", sum("_s + Id(u"ZPZa"_s) + u") as "_s + Id(u"SUMZPZa"_s),
                            QString());
}

bool PrepareDuplicateWagesReport(TrppInfo& info)
{
    // Two wages of one employee in the same year and month make one row with Pocet 2; a single
    // wage is dropped by the having clause.
    return OpenGroupedWages(info, {u"Rok"_s, u"Mesic"_s, u"Prac"_s}, u"count(*) as "_s + Id(u"Pocet"_s),
                            u" having count(*) > 1"_s);
}

bool PrepareWageAveragesReport(TrppInfo& info)
{
    const auto aggregate = [](const QString& function, const QString& field, const QString& name) {
        return function + u"("_s + Id(field) + u") as "_s + Id(name);
    };
    // Averages run over the selected wage rows, not over calendar months: gross wages of 30000 and
    // 34000 give HMCelk 64000, HMPrum 32000 and Pocet 2. The names are grouped too, so an employee
    // whose wages carry different surnames gets a row for each.
    return OpenGroupedWages(
        info, {u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s},
        QStringList{aggregate(u"sum"_s, u"HrubaMzda"_s, u"HMCelk"_s), aggregate(u"avg"_s, u"HrubaMzda"_s, u"HMPrum"_s),
                    aggregate(u"sum"_s, u"CistaMzda"_s, u"CMCelk"_s), aggregate(u"avg"_s, u"CistaMzda"_s, u"CMPrum"_s),
                    u"count(*) as "_s + Id(u"Pocet"_s)}
            .join(u", "_s),
        QString(), true);
}

}  // namespace pelorn::reports::wages
