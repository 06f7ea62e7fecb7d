/*
 * Produces the stock inventory as at a date. Two work tables are rebuilt with columns copied from
 * the price list and the movements, the invoicing data module fills them, and the report then
 * reads the state table in the order asked for. The tables have fixed names, so each run replaces
 * the content of the one before.
 */
#include "reports/data/invoicing/QRepStockState.h"

#include "foundation/FDBTable.h"
#include "invoicing/data/DataModS.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "reports/data/invoicing/QRepInvoicingCommon.h"

namespace pelorn::reports::invoicing {

using namespace Qt::Literals::StringLiterals;

namespace {

// The column of a field of the price list (or of the movements) as the
// data module's table has it, else as the company's table defines it.
db::FieldDef ColumnOf(const QString& dataModuleTable, const QString& companyTable, const QString& field)
{
    // The open table of the data module goes first; the company's definition is used only if that
    // table or the field is not found there. With no company either, the column becomes a
    // one-character text.
    if (TFTable* table = FindTableByName(dataModuleTable))
        if (const dataset::TField* f = table->FindField(field))
            return SqlColumnDef(*f);
    db::Database* company = FindReportDatabase(QString());
    return company ? CompanyColumn(*company, companyTable, field) : db::FieldDef{field, db::FieldType::String, 1};
}

bool OpenStockStateReportQuery(TrppInfo& info, const QStringList& order)
{
    // The data module computes the figures, so without it the report stops before any table is
    // touched.
    if (!info.Report || !pelorn::invoicing::dmS)
        return false;
    TReportRec& report = *info.Report;
    db::Database& work = ReportWorkDatabase();
    const QString name = report.Run().SourceName;
    TAuxQuery* query = CreateReportQuery(name, report, work);
    if (!query)
        return false;
    // An open end of the period takes the state as at today.
    const QDate date = info.DateTo.isValid() ? info.DateTo : QDate::currentDate();
    // Must run before the statement below is opened, since it recreates the table which that
    // statement reads.
    BuildStockStateTables(work, date);
    info.Description = u"Inventura k :"_s + CzechDateText(date);

    db::SqlBuilder statement;
    statement.raw(u"select * from "_s).ident(QString::fromLatin1(kStockStateTable));
    statement.raw(u" order by "_s).identList(order);
    return OpenAndHandOver(info, *query, statement, TemplateHooks().LogoAndLabels);
}

}  // namespace

// Creates both tables before the computation that writes to them. Without the data module they are
// merely created and the answer is true.
bool BuildStockStateTables(db::Database& work, const QDate& date)
{
    const QString cenik = u"SCENIK.DB"_s;
    std::vector<db::FieldDef> state;
    for (const QString& f : {u"Sklad"_s, u"PolozkaSkladu"_s, u"Nazev"_s, u"SkladovaCena"_s, u"Mnozstvi"_s,
                             u"Jednotka"_s, u"Ucet"_s, u"TypPolozky"_s})
        state.push_back(ColumnOf(u"taCenik"_s, cenik, f));
    // The stock value has no column in the price list to copy from, so its type is set here.
    state.push_back({u"CELKEMSKL"_s, db::FieldType::Money, 1});
    std::vector<db::FieldDef> errors;
    for (const QString& f : {u"Datum"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"Nazev"_s})
        errors.push_back(ColumnOf(u"taPohyby"_s, u"SPOHYBY.DB"_s, f));
    // The quantity of the error table takes its type from the price list and not from the
    // movements, unlike the other four columns.
    errors.push_back(ColumnOf(u"taCenik"_s, cenik, u"Mnozstvi"_s));
    const QString stateTable = QString::fromLatin1(kStockStateTable);
    const QString errorTable = QString::fromLatin1(kStockStateErrorTable);
    CreateWorkTable(work, stateTable, state);
    CreateWorkTable(work, errorTable, errors);

    // Warehouse "00000" with every warehouse, as the warehouse's own check.
    return !pelorn::invoicing::dmS ||
           pelorn::invoicing::dmS->ComputeStockStateAtDate(u"00000"_s, true, work, errorTable, stateTable, date);
}

bool PrepareStockStateByItem(TrppInfo& info)
{
    return OpenStockStateReportQuery(info, {u"Sklad"_s, u"PolozkaSkladu"_s});
}

// The item code stays as the last key, so that items of the same name within a warehouse keep a
// fixed sequence.
bool PrepareStockStateByName(TrppInfo& info)
{
    return OpenStockStateReportQuery(info, {u"Sklad"_s, u"Nazev"_s, u"PolozkaSkladu"_s});
}

}  // namespace pelorn::reports::invoicing
