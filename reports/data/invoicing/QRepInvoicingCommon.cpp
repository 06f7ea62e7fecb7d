/*
 * Builds, opens and hands over the queries behind the invoicing and warehouse reports. A routine
 * fills a TDocumentQuery or a TLabelTable and passes it to RunDocumentQuery or RunLabelTable; both
 * create the report query under the run's source name, turn the window's navigation and record
 * selection into conditions, and end in OpenAndHandOver. RunDocumentQuery reads the company
 * database directly, while RunLabelTable first copies the rows into a work table. The small
 * helpers supply SQL fragments that depend on each other's aliases, t1 being the document header.
 */
#include "reports/data/invoicing/QRepInvoicingCommon.h"

#include "foundation/FDBTable.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepRun.h"

namespace pelorn::reports::invoicing {

using namespace Qt::Literals::StringLiterals;

QString CompanyTable(db::Database& company, const QString& logicalName, const QString& alias)
{
    return db::quoteIdentifier(company.requireTable(logicalName)) + u" "_s + alias;
}

// The parentheses let the condition be combined with others. A NULL field never equals the value,
// so on an outer-joined alias this also drops the rows whose join found nothing.
db::SqlBuilder AliasEquals(const QString& alias, const QString& field, const QVariant& value)
{
    db::SqlBuilder b;
    b.raw(u"("_s + alias + u"."_s).ident(field).raw(u" = "_s).value(value).raw(u")"_s);
    return b;
}

db::Database* InvoicingCompany(const TrppInfo& info) { return info.Report ? FindReportDatabase(QString()) : nullptr; }

QString WindowIndexOrder(const QString& tableName)
{
    TFTable* table = FindTableByName(tableName);
    return table ? IndexFieldsForOrderBy(*table) : QString();
}

QString HeaderWithSeries(db::Database& company, const QString& headerTable)
{
    return CompanyTable(company, headerTable, u"t1"_s) + u" left outer join "_s +
           CompanyTable(company, u"LDOKLADY.DB"_s, u"t2"_s) + u" on (t1."_s + db::quoteIdentifier(u"DoklSRada"_s) +
           u" = t2."_s + db::quoteIdentifier(u"Rada"_s) + u")"_s;
}

// Needs a from clause that already defines t1, as HeaderWithSeries gives. The same memo table is
// joined twice so that one header row carries both texts; a missing text leaves NULLs and keeps
// the document.
QString MemoJoins(db::Database& company)
{
    const QString memo = db::quoteIdentifier(company.requireTable(u"LMEMO.DB"_s));
    const QString klic = db::quoteIdentifier(u"Klic"_s);
    return u" left outer join "_s + memo + u" t3 on (t1."_s + db::quoteIdentifier(u"TextNahoruKlic"_s) + u" = t3."_s +
           klic + u") left outer join "_s + memo + u" t4 on (t1."_s + db::quoteIdentifier(u"TextDoluKlic"_s) +
           u" = t4."_s + klic + u")"_s;
}

bool OpenAndHandOver(TrppInfo& info, TAuxQuery& query, const db::SqlBuilder& statement,
                     const std::function<void(TReportRec&)>& hook)
{
    SetReportQueryStatement(query, statement);
    if (!query.OpenChecked())
        return false;
    // Reached only once the query is open, so after a failed open info still holds its former
    // dataset and names.
    info.DataSet = &query;
    if (!info.DataSetNames.contains(query.Name()))
        info.DataSetNames << query.Name();
    info.Report->CopyFieldFormats(query);
    // An empty hook leaves the run's AfterLoadHook as it was; RunLabelTable relies on this.
    if (hook)
        info.Report->Run().AfterLoadHook = hook;
    return true;
}

bool RunDocumentQuery(TrppInfo& info, db::Database& company, const TDocumentQuery& spec, TAuxQuery** opened)
{
    TReportRec& report = *info.Report;
    TReportRunState& run = report.Run();
    const QString name = run.SourceName;
    TAuxQuery* query = CreateReportQuery(name, report, company);
    if (!query)
        return false;

    db::SqlBuilder selection;
    ApplyReportSelection(info, query, selection);
    db::SqlBuilder navig;
    if (spec.NavigByNode)
        AddNavigNodeCondition(FindWindowNavig(spec.NavigWindow), navig, info.Description, spec.NavigField,
                              QString::fromUtf8(kNavigLineFormat));
    else
        AddNavigSeriesCondition(FindWindowNavig(spec.NavigWindow), navig, info.Description, spec.NavigField,
                                QString::fromUtf8(kNavigLineFormat));

    // The joined rows with the routine's own condition inside, the window's
    // conditions outside over the result's names, which the window's
    // selection and filters use.
    db::SqlBuilder statement;
    // The derived table q hides the inner aliases: Own has to stand inside, where t1 and t2 exist,
    // while navigation, period, selection and OrderBy see just the result's column names. The
    // shape is select * from (select ... where Own) q where ... order by ...
    statement.raw(u"select * from ("_s + spec.Select);
    statement.where(spec.Own);
    statement.raw(u") q"_s);
    statement.where(
        db::SqlBuilder::combine(db::SqlBuilder::combine(navig, u"and"_s, spec.Period), u"and"_s, selection));
    if (!spec.OrderBy.isEmpty())
        statement.raw(u" order by "_s + spec.OrderBy);
    if (!OpenAndHandOver(info, *query, statement, spec.Hook))
        return false;
    // Set only after a successful open; on false the caller's pointer is left untouched.
    if (opened)
        *opened = query;
    return true;
}

db::FieldDef CompanyColumn(db::Database& company, const QString& table, const QString& field, const QString& name)
{
    const db::TableDef def = company.tableDef(company.requireTable(table));
    const db::FieldDef* f = def.field(field);
    // A field the table lacks gives a one-character string column instead of an error.
    db::FieldDef out = f ? *f : db::FieldDef{field, db::FieldType::String, 1};
    if (!name.isEmpty())
        out.name = name;
    return out;
}

bool RunLabelTable(TrppInfo& info, db::Database& company, const TLabelTable& spec)
{
    TReportRec& report = *info.Report;
    TReportRunState& run = report.Run();
    db::Database& work = ReportWorkDatabase();
    const QString name = run.SourceName;
    TAuxQuery* query = CreateReportQuery(name, report, work);
    if (!query)
        return false;
    int blank = 0;
    // Asked before the work table is created, so a cancel leaves no table behind. In design mode
    // the question is skipped and blank stays 0.
    if (info.Purpose != rpDesign && !AskReportLabelsToSkip(report.GetTitle(), blank))
        return false;

    db::SqlBuilder selection;
    ApplyReportSelection(info, nullptr, selection);
    db::SqlBuilder navig;
    AddNavigSeriesCondition(FindWindowNavig(spec.NavigWindow), navig, info.Description, spec.NavigField,
                            QString::fromUtf8(kNavigLineFormat));
    // Unlike in RunDocumentQuery, navigation, selection and Own share one WHERE directly on
    // Select, so unqualified field names must be unambiguous among the tables Select reads.
    db::SqlBuilder statement(spec.Select);
    statement.where(db::SqlBuilder::combine(db::SqlBuilder::combine(navig, u"and"_s, selection), u"and"_s, spec.Own));
    if (!spec.Order.isEmpty())
        statement.raw(u" order by "_s + spec.Order);

    std::vector<db::FieldDef> columns = {{u"Poradi"_s, db::FieldType::Int32, 1}};
    columns.insert(columns.end(), spec.Columns.begin(), spec.Columns.end());
    QStringList names;
    for (const db::FieldDef& c : columns)
        names << c.name;
    const QString table = NewWorkTableName(u"Stitky"_s);
    CreateWorkTable(work, table, columns);
    run.WorkTables.push_back({&work, table});

    // The empty labels first, then the documents in the order read.
    std::vector<QVariantList> rows;
    for (int i = 1; i <= blank; ++i) {
        QVariantList row = {i};
        for (std::size_t c = 0; c < spec.Columns.size(); ++c)
            row << QVariant();
        rows.push_back(row);
    }
    db::Statement st = company.prepare(statement);
    while (st.next()) {
        // The numbering goes on from the empty labels: with blank = 3 they hold Poradi 1 to 3 and
        // the first document gets 4.
        QVariantList row = {int(rows.size()) + 1};
        // Values are matched to the columns by position, not by name; anything Select returns
        // beyond spec.Columns is ignored.
        for (int c = 0; c < st.columnCount() && c < int(spec.Columns.size()); ++c)
            row << st.value(c);
        rows.push_back(row);
    }
    auto tx = work.begin();
    for (const QVariantList& row : rows)
        work.queue(db::SqlBuilder::insert(table, names, row));
    tx.commit();

    // A table has no row order of its own, so sorting by Poradi is what puts the empty labels
    // first on the sheet.
    db::SqlBuilder read;
    read.raw(u"select * from "_s).ident(table).raw(u" order by "_s).ident(u"Poradi"_s);
    return OpenAndHandOver(info, *query, read, {});
}

}  // namespace pelorn::reports::invoicing
