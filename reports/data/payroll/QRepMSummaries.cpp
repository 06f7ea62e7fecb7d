/*
 * Prepares two payroll summaries: worked time per wage, with the totals of its compensation,
 * supplement and absence rows, and yearly totals per employee. Both take the wages of the report's
 * selection from MMZDY.DB, put their figures into a work table and hand a sorted select over it to
 * the report query. The first reads the wages into memory and writes them one at a time under the
 * step runner; the second fills its table with a single statement.
 */
#include "reports/data/payroll/QRepMSummaries.h"

#include "platform/db/Database.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/ledger/QRepLedgerCommon.h"
#include "reports/data/payroll/QRepMCommon.h"

namespace pelorn::reports::wages {

using namespace Qt::Literals::StringLiterals;

namespace {

// "coalesce(sum(Field), 0)" of each field of Table's rows of one wage.
db::Statement DetailSums(db::Database& company, const QString& table, const QStringList& fields)
{
    // A sum over no rows is null in SQL; coalesce turns it into 0, so a wage without detail rows
    // still yields a number for each field.
    QStringList sums;
    for (const QString& f : fields)
        sums << u"coalesce(sum("_s + Id(f) + u"), 0)"_s;
    return company.prepare(u"select "_s + sums.join(u", "_s) + u" from "_s + Id(company.requireTable(table)) +
                           u" where "_s + Id(u"KlicMzdy"_s) + u" = ?"_s);
}

// The sums of one wage's rows, in the order of the statement's fields.
QVariantList SumsOf(db::Statement& sums, int klic)
{
    sums.bind(1, klic);
    QVariantList out;
    if (sums.next())
        for (int i = 0; i < sums.columnCount(); ++i)
            out << sums.value(i).toDouble();
    // The same statement serves every wage of the walk, so it is reset here before the next key is
    // bound.
    sums.reset();
    return out;
}

}  // namespace

bool PrepareWorkedTimeReport(TrppInfo& info)
{
    db::Database* company = nullptr;
    TAuxQuery* query = CreateWageReportQuery(info, u"Mzdy"_s, company);
    if (!query)
        return false;
    using enum db::FieldType;
    const std::vector<db::FieldDef> wageColumns = {
        {u"Klic"_s, Int32, 1},           {u"Rok"_s, Int32, 1},
        {u"Mesic"_s, Int32, 1},          {u"MzOb"_s, Date, 1},
        {u"Prac"_s, String, 10},         {u"Prijmeni"_s, String, 20},
        {u"KrestniJmeno"_s, String, 15}, {u"Stredisko"_s, String, 5},
        {u"OdpracovaneD"_s, Float, 1},   {u"OdpracovaneH"_s, Float, 1},
        {u"HrubaMzda"_s, Float, 1},      {u"OmluvAbsence"_s, Float, 1},
        {u"VylouceneDoby"_s, Float, 1},
    };
    std::vector<db::FieldDef> columns = wageColumns;
    // These four follow the wage's own 13 columns, making 17. Rows are bound by position, so their
    // order must match the order in which the walk appends the detail sums.
    for (const QString& c : {u"NahrD"_s, u"NahrH"_s, u"PriplH"_s, u"NeodprD"_s})
        columns.push_back({c, Float, 1});
    const QString table = ledger::NewRunWorkTable(info, u"MOdprCas"_s, columns);

    QStringList wageNames;
    for (const db::FieldDef& c : wageColumns)
        wageNames << Id(c.name);
    db::SqlBuilder selection;
    ApplyReportSelection(info, nullptr, selection);
    db::SqlBuilder walk;
    walk.raw(u"select "_s + wageNames.join(u", "_s) + u" from "_s + Id(company->requireTable(u"MMZDY.DB"_s)));
    walk.where(selection);
    // This order decides which wages a stopped walk has already written: the earliest months come
    // first. The finished report is sorted anew by the closing select.
    walk.raw(u" order by "_s + Id(u"Rok"_s) + u", "_s + Id(u"Mesic"_s) + u", "_s + CzechOrdered(Id(u"Prijmeni"_s)) +
             u", "_s + CzechOrdered(Id(u"KrestniJmeno"_s)));
    std::vector<QVariantList> wages;
    for (db::Statement st = company->prepare(walk); st.next();) {
        QVariantList row;
        for (int i = 0; i < st.columnCount(); ++i)
            row << st.value(i);
        wages.push_back(std::move(row));
    }

    db::Statement compensations = DetailSums(*company, u"MNAHR.DB"_s, {u"Dny"_s, u"Hod"_s});
    db::Statement supplements = DetailSums(*company, u"MPRIPL.DB"_s, {u"Hod"_s});
    db::Statement absences = DetailSums(*company, u"MNEODPR.DB"_s, {u"Dny"_s});
    db::Statement insert = PrepareWorkInsert(ReportWorkDatabase(), table, int(columns.size()));
    // The step runner is given only a count, so the position in the list is kept outside the step
    // and moves on by one wage per call.
    std::size_t next = 0;
    // A stopped walk keeps the wages written so far and marks the report
    // incomplete; a failed insert ends the run.
    RunWorkWalk(info, u"Probíhá příprava dat pro sestavu"_s, std::int64_t(wages.size()), [&] {
        QVariantList row = wages[next++];
        const int klic = row[0].toInt();
        // Compensations give days and hours, supplements hours, absences days: NahrD, NahrH,
        // PriplH, NeodprD. A wage with compensation of 2 days and 16 hours and no other detail
        // rows gets 2, 16, 0, 0.
        row << SumsOf(compensations, klic) << SumsOf(supplements, klic) << SumsOf(absences, klic);
        insert.bindAll(row);
        insert.exec();
        insert.reset();
    });

    const QStringList keys = {u"Stredisko"_s, u"Klic"_s, u"Rok"_s,      u"Mesic"_s,
                              u"MzOb"_s,      u"Prac"_s, u"Prijmeni"_s, u"KrestniJmeno"_s};
    QStringList keyNames;
    for (const QString& k : keys)
        keyNames << Id(k);
    const auto aggregate = [](const QString& function, const QString& field, const QString& name) {
        return function + u"("_s + Id(field) + u") as "_s + Id(name);
    };
    // Klic is among the grouping keys, so a group holds the rows of one wage key. With a single
    // row in it, avg and sum alike return that row's value: 21 days worked stay 21.
    const QStringList figures = {
        aggregate(u"avg"_s, u"OdpracovaneD"_s, u"OdprD"_s),    aggregate(u"avg"_s, u"OdpracovaneH"_s, u"OdprH"_s),
        aggregate(u"avg"_s, u"HrubaMzda"_s, u"HrubaMzda"_s),   aggregate(u"sum"_s, u"NahrD"_s, u"NahrD"_s),
        aggregate(u"sum"_s, u"NahrH"_s, u"NahrH"_s),           aggregate(u"sum"_s, u"PriplH"_s, u"PriplH"_s),
        aggregate(u"sum"_s, u"NeodprD"_s, u"NeodprD"_s),       aggregate(u"avg"_s, u"OmluvAbsence"_s, u"OmluvAbs"_s),
        aggregate(u"avg"_s, u"VylouceneDoby"_s, u"VylDoby"_s),
    };
    db::SqlBuilder statement;
    statement.raw(u"select "_s + keyNames.join(u", "_s) + u", "_s + figures.join(u", "_s) + u" from "_s +
                  ledger::WorkTableRef(*company, table) + u" tM group by "_s + keyNames.join(u", "_s) +
                  u" order by "_s + CzechOrdered(Id(u"Stredisko"_s)) + u", "_s + Id(u"Rok"_s) + u", "_s +
                  Id(u"Mesic"_s) + u", "_s + CzechOrdered(Id(u"Prijmeni"_s)));
    return HandOverReportQuery(info, *query, statement, false);
}

// Builds one row per employee and year from the selected wages and returns the work table's name.
// The name is empty when the run has no report or its database isn't found, and the caller must
// check for that before using it.
QString CreatePensionYearTable(TrppInfo& info)
{
    db::Database* company = info.Report ? FindReportDatabase(QString()) : nullptr;
    if (!company)
        return {};
    using enum db::FieldType;
    const QString table = ledger::NewRunWorkTable(info, u"MRokDuch"_s,
                                                  {{u"Prac"_s, String, 10},
                                                   {u"Rok"_s, Int32, 1},
                                                   {u"KalDny"_s, Float, 1},
                                                   {u"VylouceneDoby"_s, Float, 1},
                                                   {u"VymerZakl"_s, Float, 1},
                                                   {u"MesOd"_s, Int32, 1},
                                                   {u"MesDo"_s, Int32, 1},
                                                   {u"PocetMezd"_s, Int32, 1}});
    db::SqlBuilder selection;
    ApplyReportSelection(info, nullptr, selection);
    const auto m = [](const QString& column) { return u"tM."_s + Id(column); };
    db::SqlBuilder fill;
    // The insert names no columns, so the select list must keep the order of the table definition
    // above. Wages for January and February, with 31 and 28 days in the calendar, give KalDny 59,
    // MesOd 1, MesDo 2 and PocetMezd 2.
    fill.raw(u"insert into "_s + ledger::WorkTableRef(*company, table) + u" select "_s + m(u"Prac"_s) + u", "_s +
             m(u"Rok"_s) + u", sum(tK."_s + Id(u"KalDny"_s) + u"), sum("_s + m(u"VylouceneDoby"_s) + u"), sum("_s +
             m(u"ZaklSP"_s) + u"), min("_s + m(u"Mesic"_s) + u"), max("_s + m(u"Mesic"_s) +
             u"), count(*) from (select * from "_s + Id(company->requireTable(u"MMZDY.DB"_s)));
    // The selection is applied inside the subquery, before the join, where its field names can
    // only mean the wage table; Rok and Mesic exist in the calendar as well.
    fill.where(selection);
    // The outer join keeps wages whose month has no calendar row: they still count in the other
    // figures and add nothing to KalDny. The totals rely on one calendar row per year and month,
    // as a second would count the wage twice.
    fill.raw(u") tM left outer join "_s + Id(company->requireTable(u"MPLANKAL.DB"_s)) + u" tK on (tK."_s +
             Id(u"Rok"_s) + u" = "_s + m(u"Rok"_s) + u" and tK."_s + Id(u"Mesic"_s) + u" = "_s + m(u"Mesic"_s) +
             u") group by "_s + m(u"Prac"_s) + u", "_s + m(u"Rok"_s));
    company->exec(fill);
    return table;
}

bool PreparePensionYearReport(TrppInfo& info)
{
    db::Database* company = nullptr;
    TAuxQuery* query = CreateWageReportQuery(info, u"Mzdy"_s, company);
    if (!query)
        return false;
    // The table is built only once the report query exists, so a run that fails there leaves no
    // work table behind.
    const QString table = CreatePensionYearTable(info);
    if (table.isEmpty())
        return false;
    db::SqlBuilder statement;
    statement.raw(u"select * from "_s + ledger::WorkTableRef(*company, table) + u" order by "_s +
                  CzechOrdered(Id(u"Prac"_s)) + u", "_s + Id(u"Rok"_s));
    return HandOverReportQuery(info, *query, statement, true);
}

}  // namespace pelorn::reports::wages
