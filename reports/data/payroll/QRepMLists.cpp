/*
 * Opens the wages of the run's selection as the report's query, either alone, with an optional
 * "greater than zero" test on one field, or as the master of a second query that reads one detail
 * table by the wage's key. OpenWages builds and hands over the wage statement for both paths,
 * while DetailOf turns a report type into the detail table and the window whose order is borrowed.
 * The wages have to be opened first, because the detail query is tied to the master query that
 * OpenWages gives back. A failing step ends the preparation with false.
 */
#include "reports/data/payroll/QRepMLists.h"
#include "reports/data/payroll/QRepMCommon.h"

#include "foundation/FDBTable.h"
#include "payroll/data/DataModM.h"
#include "platform/db/Database.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"

namespace pelorn::reports::wages {

using namespace Qt::Literals::StringLiterals;

namespace {

// The order of a window's table (quoted fields, texts in the Czech order);
// empty without a module or an index.
QString WindowOrder(TFTable* table) { return CzechWindowOrder(table); }
// Null while the payroll module does not exist; WindowOrder then gives an empty text and the
// window adds nothing to the sort.
TFTable* WagesTable() { return payroll::dmM ? &payroll::dmM->taMzdy : nullptr; }

// The wages of the selection narrowed by Extra, in Order; the main dataset
// of the run. Master receives the query.
bool OpenWages(TrppInfo& info, const db::SqlBuilder& extra, const QString& order, TAuxQuery** master = nullptr)
{
    db::Database* company = info.Report ? FindReportDatabase(QString()) : nullptr;
    if (!company)
        return false;
    db::SqlBuilder selection;
    TAuxQuery* query = CreateRunReportQuery(info, *company, selection);
    if (!query)
        return false;
    db::SqlBuilder statement;
    statement.raw(u"select * from "_s + Id(company->requireTable(u"MMZDY.DB"_s)) + u" tV"_s);
    statement.where(db::SqlBuilder::combine(selection, u"and"_s, extra));
    if (!order.isEmpty())
        statement.raw(u" order by "_s + order);
    if (!HandOverReportQuery(info, *query, statement, false))
        return false;
    // Master is set after the hand-over has succeeded, so a caller that gets false must not use
    // it.
    if (master)
        *master = query;
    return true;
}

bool PrepareWageList(TrppInfo& info, const QString& positiveField, const QString& orderPrefix)
{
    db::SqlBuilder extra;
    // An empty PositiveField adds no test. With a field the comparison also drops wages where it
    // is null, as null > 0 is not true in SQL.
    if (!positiveField.isEmpty())
        extra.raw(u"("_s).ident(positiveField).raw(u" > "_s).value(0.0).raw(u")"_s);
    return OpenWages(info, extra, JoinWithComma(orderPrefix, WindowOrder(WagesTable())));
}

// The detail register of a type and the window table whose order it takes.
bool DetailOf(int type, QString& table, TFTable*& window)
{
    using payroll::dmM;
    // The window is held as a pointer to a member, so the static table does not depend on dmM
    // existing; the module is applied at the lookup.
    struct TRow {
        int Type;
        const char* Table;
        TFTable payroll::TdmM::*Window;
    };
    // 4211 and 4300 read the same table; 4300 names no window because its caller fixes both orders
    // itself.
    static const TRow rows[] = {
        {4211, "MVYKAZ.DB", &payroll::TdmM::taMz2Vykaz},
        {4212, "MPRIPL.DB", &payroll::TdmM::taMz2Pripl},
        {4213, "MNAHR.DB", &payroll::TdmM::taMz2Nahr},
        {4214, "MSLOZKY.DB", &payroll::TdmM::taMz2Slozky},
        {4215, "MNEZDC.DB", &payroll::TdmM::taMz2NezdC},
        {4216, "MSRAZKY.DB", &payroll::TdmM::taMz2Srazky},
        {4217, "MNEODPR.DB", &payroll::TdmM::taMz2Neodpr},
        {4218, "MDAVKY.DB", &payroll::TdmM::taMz2Davky},
        {4300, "MVYKAZ.DB", nullptr},
    };
    for (const TRow& r : rows)
        if (r.Type == type) {
            table = QString::fromLatin1(r.Table);
            window = dmM && r.Window ? &(dmM->*r.Window) : nullptr;
            return true;
        }
    return false;
}

bool OpenWagesWithDetail(TrppInfo& info, int type, const QString& masterOrder, const QString& detailOrder)
{
    QString table;
    TFTable* window = nullptr;
    if (!DetailOf(type, table, window))
        return false;
    TAuxQuery* master = nullptr;
    if (!OpenWages(info, {}, masterOrder, &master))
        return false;
    db::Database* company = FindReportDatabase(QString());
    db::SqlBuilder statement;
    // The parameter Klic takes the master's field of that name, so the detail holds the rows whose
    // KlicMzdy is the current wage's key.
    statement.raw(u"select * from "_s + Id(company->requireTable(table)) + u" tP where ("_s + Id(u"KlicMzdy"_s) +
                  u" = :Klic)"_s);
    if (!detailOrder.isEmpty())
        statement.raw(u" order by "_s + detailOrder);
    if (!OpenReportDetailQuery(info, *company, *master, statement, {u"Klic"_s}))
        return false;
    info.Report->Run().AfterLoadHook = TemplateHooks().LogoAndLabels;
    return true;
}

}  // namespace

bool PrepareWageListReport(TrppInfo& info) { return PrepareWageList(info, QString(), QString()); }

bool PrepareWageNVDaysReport(TrppInfo& info)
{
    return PrepareWageList(info, u"NVDny"_s, Id(u"Rok"_s) + u", "_s + Id(u"Mesic"_s));
}

bool PrepareWageNVAmountReport(TrppInfo& info)
{
    return PrepareWageList(info, u"NVZa"_s, Id(u"Rok"_s) + u", "_s + Id(u"Mesic"_s));
}

bool PrepareWageDetailReport(TrppInfo& info, int type)
{
    QString table;
    TFTable* window = nullptr;
    // Looked up here for the window; OpenWagesWithDetail repeats it for the table. An unknown type
    // such as 4219 ends here, before a query is opened.
    if (!DetailOf(type, table, window))
        return false;
    return OpenWagesWithDetail(info, type, WindowOrder(WagesTable()), WindowOrder(window));
}

bool PrepareWagePieceWorkByDateReport(TrppInfo& info)
{
    return OpenWagesWithDetail(info, 4300, Id(u"Rok"_s) + u", "_s + Id(u"Mesic"_s) + u", "_s + Id(u"Prac"_s),
                               Id(u"Datum"_s));
}

}  // namespace pelorn::reports::wages
