/*
 * Helper layer for preparing report data: it opens the queries a report run prints from, builds
 * SQL conditions with matching Czech descriptions, sums money in whole hundredths, and fills work
 * tables. Report queries are created under a name that must be free and are then owned by the
 * run's PreparedDataSets, so callers hold plain pointers. Selection settings reach a query in two
 * ways, as an SQL condition and as a dataset filter, and ApplyReportSelection decides which
 * carries what. The work-table functions create the table first, then insert rows; the search for
 * missing numbers runs as a step walk that can be stopped, keeping what it found.
 */
#include "reports/data/QRepHelpers.h"

#include "data/DataModG.h"
#include "data/tables/MakeTables.h"
#include "foundation/FErrors.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordLocate.h"
#include "foundation/FRounding.h"
#include "foundation/FSqlTexts.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/DataModLRozvrh.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Transaction.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepStepStates.h"

#include <QAtomicInt>

#include <algorithm>
#include <cmath>

namespace pelorn::reports {

namespace {

// The field goes in as an identifier and the value as a value of the builder, but op is written
// raw, so it must be a literal operator. The parentheses keep the comparison whole when it is
// joined to other conditions.
db::SqlBuilder Bound(const QString& field, const char* op, const QVariant& value)
{
    db::SqlBuilder b;
    b.raw(QStringLiteral("(")).ident(field).raw(QLatin1String(op)).value(value).raw(QStringLiteral(")"));
    return b;
}

// The declared size of a field of a company table ("CDENIK", "Doklad").
int FieldSize(const std::vector<db::TableDef>& tables, const QString& table, const QString& field)
{
    // Only the table name is compared here without regard to case. If the table or the field is
    // not found, the search ends in the exception below instead of returning a size, so a
    // misspelled name stops the table from being created.
    for (const db::TableDef& def : tables)
        if (def.storedName().compare(table, Qt::CaseInsensitive) == 0)
            if (const db::FieldDef* f = def.field(field))
                return f->size;
    throw EAssertionFailed(QStringLiteral("Udaj nenalezen"));
}

int JournalSize(const QString& field) { return DocumentsFieldSize(QStringLiteral("CDENIK"), field); }

QString HundredthsSum(const db::Database& database, const QString& column)
{
    return SqlHundredthsSum(database, db::quoteIdentifier(column));
}

}  // namespace

// Takes an SQL expression and inserts it unchanged, so a plain column must be quoted first, as
// HundredthsSum does. Rounding happens per row before the sum: 0.10 and 0.20 add up as 10 + 20 =
// 30, without floating-point drift. Over no rows SQL gives NULL, which the reader must handle.
QString SqlHundredthsSum(const db::Database& database, const QString& expression)
{
    return QStringLiteral("sum(") + SqlHundredths(database, expression) + QLatin1Char(')');
}

// The expression appears twice in the result, so it should be free of side effects. For -1.005 the
// sum is -100.5 - 0.500001 = -101.000001, which truncates to -101; 1.004 gives 100.4 + 0.500001 =
// 100.900001, so 100.
QString SqlHundredths(const db::Database& database, const QString& expression)
{
    // Halves away from zero, a value a hair below a half (1.005 held as
    // 1.00499...) taken as the half, as the foundation's rounding does.
    if (database.isServer())
        return QStringLiteral("cast(trunc(%1 * 100 + sign(%1) * 0.500001) as bigint)").arg(expression);
    // This branch relies on the cast to cut off the fraction. The case expression picks the sign
    // of the half, so negative amounts round away from zero too.
    return QStringLiteral("cast(%1 * 100 + (case when %1 < 0 then -0.500001 else 0.500001 end) as integer)")
        .arg(expression);
}

// --- queries ---------------------------------------------------------------------------

bool TAuxQuery::OpenChecked()
{
    // Both exception types end in the same message and a false result, so the caller only has to
    // stop. Exceptions of other types still pass through.
    try {
        Open();
        return true;
    } catch (const db::EngineError&) {
        MsgBoxError(QString(), QStringLiteral("Pro tisk sestavy nelze použít nastavený filtr"));
        return false;
    } catch (const dataset::EDatabaseError&) {
        MsgBoxError(QString(), QStringLiteral("Pro tisk sestavy nelze použít nastavený filtr"));
        return false;
    }
}

// Returns null after a warning when a query of this name is still in use. Otherwise the run owns
// the query, and the returned pointer is valid only as long as its entry in PreparedDataSets.
TAuxQuery* CreateReportQuery(const QString& name, TReportRec& report, db::Database& database)
{
    if (ReportQueryNameBusy(name)) {
        MsgBoxWarning(QString(), QStringLiteral("Prosím vyčtejte až bude dokončena příprava sestavy."));
        return nullptr;
    }
    auto query = std::make_unique<TAuxQuery>(&database);
    query->SetName(name);
    TAuxQuery* raw = query.get();
    report.Run().PreparedDataSets.push_back(std::move(query));
    return raw;
}

bool CompanyKeepsDoubleEntryBooks()
{
    // The empty check is needed beyond the null check: an empty string is contained in every
    // string, so a company without a kind would otherwise count as a match. Only the first letter
    // of the kind decides.
    return ledger::dmL && !ledger::dmL->FirmaKind().isEmpty() &&
           QStringLiteral("PNRV").contains(ledger::dmL->FirmaKind().left(1));
}

void SetReportQueryStatement(dataset::TQuery& query, const db::SqlBuilder& statement)
{
    QList<QPair<QString, QVariant>> params;
    // The text must be set before the loop, because the parameters are looked up by the names that
    // NamedParameters put into that text.
    query.SetSQL(NamedParameters(statement, params));
    for (const auto& p : params)
        query.ParamByName(p.first).SetValue(p.second);
}

// Overwrites condition instead of adding to it. With a query, the user's filter is set on the
// dataset; with a null query there is nothing to carry a filter, so the SQL must hold the whole
// selection.
void ApplyReportSelection(const TrppInfo& info, dataset::TDataSet* query, db::SqlBuilder& condition)
{
    switch (info.SelectionKind) {
        case skAll:
            condition = info.PeriodSql;
            break;
        case skCurrent:
        case skMarked:
            condition = info.SelectionSql;
            break;
        case skFilter:
            // With a dataset the filter itself is applied below, so SQL only needs the period.
            // Without one, SelectionSql stands in for the filter.
            condition = query ? info.PeriodSql : info.SelectionSql;
            break;
        default:
            // An unknown kind leaves both the condition and the query's filter as they were.
            return;
    }
    if (query) {
        query->SetFilterOptions(info.FilterOptions);
        query->SetFilter(info.SelectionFilter);
        // Filtering is switched on last, once the options and text are in place, and an empty text
        // switches it off.
        query->SetFiltered(!info.SelectionFilter.isEmpty());
    }
}

// Opens the query for the rows that belong to the master's current row, under the run's source
// name with "P" added. Each key field must exist both as a field of the master and as a parameter
// of the statement. On false, info.DataSet and the detail links are unchanged.
bool OpenReportDetailQuery(TrppInfo& info, db::Database& company, dataset::TDataSet& master,
                           const db::SqlBuilder& statement, const QStringList& keyFields)
{
    TReportRec& report = *info.Report;
    const QString name = report.Run().SourceName + QStringLiteral("P");
    TAuxQuery* detail = CreateReportQuery(name, report, company);
    if (!detail)
        return false;
    SetReportQueryStatement(*detail, statement);
    // An inactive or empty master has no row to read from, so the keys are then bound as empty
    // strings and the query can still open.
    const bool onRow = master.Active() && !master.IsEmpty();
    for (const QString& field : keyFields)
        detail->ParamByName(field).SetValue(onRow ? master.FieldByName(field)->Value() : QVariant(QString()));
    if (!detail->OpenChecked())
        return false;
    // The link is recorded only after the query has opened. It holds plain pointers to both
    // datasets, so the master must outlive its use.
    report.Run().DetailLinks.push_back({detail, &master});
    info.DataSet = detail;
    if (!info.DataSetNames.contains(name))
        info.DataSetNames << name;
    report.CopyFieldFormats(*detail);
    return true;
}

// Creates the run's main query but leaves it closed and without a statement: the caller still has
// to put selection into the SQL. When the name is busy the result is null and selection is not
// touched.
TAuxQuery* CreateRunReportQuery(TrppInfo& info, db::Database& database, db::SqlBuilder& selection)
{
    TReportRec& report = *info.Report;
    TAuxQuery* query = CreateReportQuery(report.Run().SourceName, report, database);
    if (query)
        ApplyReportSelection(info, query, selection);
    return query;
}

// Turns the semicolon-separated index fields into a quoted, comma-separated list: "Datum;Doklad"
// becomes the two quoted names joined by ", ". With no index fields the result is empty, so "order
// by" must not be written in front of it unconditionally.
QString IndexFieldsForOrderBy(dataset::TTable& table)
{
    QStringList out;
    for (const QString& f : ActiveIndexFields(table).split(QLatin1Char(';'), Qt::SkipEmptyParts))
        out << db::quoteIdentifier(f.trimmed());
    return out.join(QStringLiteral(", "));
}

// Reads from the row the dataset stands on. A missing field gives an empty string rather than an
// exception, which is why the fields are searched instead of asked for by name.
QString QueryEmailFieldValue(dataset::TDataSet& dataSet)
{
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        if (dataSet.Fields(i)->FieldName().compare(QStringLiteral("EMAIL"), Qt::CaseInsensitive) == 0)
            return dataSet.Fields(i)->AsString();
    return {};
}

// Two sets are kept in lower case: m_listed holds alias.field, so that AllOf can skip it, and
// m_taken holds output names, so that none repeats. Doklad from a first table keeps its name, from
// a second it becomes Doklad_1, from a third Doklad_2.
TSelectList& TSelectList::Column(const QString& alias, const QString& field)
{
    m_listed.insert((alias + QStringLiteral(".") + field).toLower());
    QString name = field;
    for (int n = 1; m_taken.contains(name.toLower()); ++n)
        name = field + QStringLiteral("_") + QString::number(n);
    m_taken.insert(name.toLower());
    m_items << alias + QStringLiteral(".") + db::quoteIdentifier(field) + QStringLiteral(" as ") +
                   db::quoteIdentifier(name);
    return *this;
}

// Adds the fields of the table not yet listed under this alias. Columns that need a fixed place or
// an unsuffixed name must therefore be added with Column before this call; a later Column call
// would list them a second time.
TSelectList& TSelectList::AllOf(const QString& table, const QString& alias)
{
    for (const db::FieldDef& f : m_db.tableDef(m_db.requireTable(table)).fields)
        if (!m_listed.contains((alias + QStringLiteral(".") + f.name).toLower()))
            Column(alias, f.name);
    return *this;
}

// Saves the state a walk may change, then turns filtering off so the walk sees rows the filter
// hid. Index and master link are only saved, so the master link still limits the rows unless the
// walk removes it. A null table makes the guard do nothing; otherwise the table must outlive it.
TTableWalkGuard::TTableWalkGuard(dataset::TTable* table) : m_table(table)
{
    if (!m_table)
        return;
    m_table->DisableControls();
    m_filter = m_table->Filter();
    m_filtered = m_table->Filtered();
    m_filterOptions = m_table->FilterOptions();
    m_onFilterRecord = m_table->OnFilterRecord();
    m_indexName = m_table->IndexName();
    m_masterSource = m_table->MasterSource();
    m_masterFields = m_table->MasterFields();
    m_hadRow = m_table->Active() && !m_table->IsEmpty();
    // The bookmark is taken while the original filter still applies, before SetFiltered below can
    // move the table to another row.
    if (m_hadRow)
        m_row = m_table->GetBookmark();
    if (m_filtered)
        m_table->SetFiltered(false);
}

TTableWalkGuard::~TTableWalkGuard()
{
    if (!m_table)
        return;
    // An exception leaving a destructor would end the program, so failures to restore are
    // swallowed here. EnableControls stands after the block so that it still balances the
    // DisableControls of the constructor.
    try {
        if (m_table->IndexName() != m_indexName)
            m_table->SetIndexName(m_indexName);
        if (m_table->MasterSource() != m_masterSource || m_table->MasterFields() != m_masterFields) {
            m_table->SetMasterFields(m_masterFields);
            m_table->SetMasterSource(m_masterSource);
        }
        // Filter text, options and handler come back before the filtered flag, so filtering does
        // not resume with the walk's settings.
        m_table->SetFilter(m_filter);
        m_table->SetFilterOptions(m_filterOptions);
        m_table->SetOnFilterRecord(m_onFilterRecord);
        m_table->SetFiltered(m_filtered);
        // The row is restored last, because changing the index, master link or filter can move it.
        // The bookmark is checked first, since the walk may have removed that row.
        if (m_hadRow && m_table->Active() && m_table->BookmarkValid(m_row))
            m_table->GotoBookmark(m_row);
    } catch (const std::exception&) {
        // The table stays where the walk left it; the windows still hear of it.
    }
    m_table->EnableControls();
}

// --- conditions -------------------------------------------------------------------------

void AddDateRangeCondition(const QString& fieldName, bool useFrom, bool useTo, const QDate& from, const QDate& to,
                           db::SqlBuilder& condition, QString& description)
{
    // A bound counts only if it is both requested and a valid date; otherwise that side stays
    // open. Both ends are inclusive.
    const bool f = useFrom && from.isValid();
    const bool t = useTo && to.isValid();
    db::SqlBuilder a;
    if (f)
        a = Bound(fieldName, ">=", from);
    if (t)
        a = db::SqlBuilder::combine(a, QStringLiteral("and"), Bound(fieldName, "<=", to));
    // The range is joined to what condition already holds, while description is replaced, and
    // cleared when there is no bound. The joins rely on combine accepting an empty side.
    condition = db::SqlBuilder::combine(condition, QStringLiteral("and"), a);
    if (f && t)
        description = QStringLiteral("Období %1 až %2 (%3)").arg(CzechDateText(from), CzechDateText(to), fieldName);
    else if (f)
        description = QStringLiteral("Období od %1 (%2)").arg(CzechDateText(from), fieldName);
    else if (t)
        description = QStringLiteral("Období do %1 (%2)").arg(CzechDateText(to), fieldName);
    else
        description.clear();
}

// Unlike AddDateRangeCondition, this replaces condition, so earlier content is lost and two
// invalid dates leave it empty. Despite the name, the bounds are dates.
void AddNumberRangeCondition(const QString& fieldName, db::SqlBuilder& condition, const QDate& from, const QDate& to)
{
    db::SqlBuilder a;
    if (from.isValid())
        a = Bound(fieldName, ">=", from);
    if (to.isValid())
        a = db::SqlBuilder::combine(a, QStringLiteral("and"), Bound(fieldName, "<=", to));
    condition = a;
}

bool NavigHasSelection(const TNavigSelection* navig) { return navig && navig->HasSelection(); }

static TWindowNavigLookup& WindowNavigLookup()
{
    // A function-local static is created at first use, so the lookup can be installed or asked for
    // from other static initialisers regardless of their order.
    static TWindowNavigLookup lookup;
    return lookup;
}

void SetWindowNavigLookup(TWindowNavigLookup lookup) { WindowNavigLookup() = std::move(lookup); }

// Returns null both when no lookup has been installed and when the lookup itself gives null, so
// callers need a single check.
const TNavigSelection* FindWindowNavig(const QString& windowName)
{
    return WindowNavigLookup() ? WindowNavigLookup()(windowName) : nullptr;
}

static bool AddNavigCondition(const TNavigSelection* navig, db::SqlBuilder& condition, QString& description,
                              const QString& fieldName, const QString& descriptionFormat)
{
    // The condition is cleared before the null check, so no old restriction survives. The result
    // says whether there is a navigator, not whether a condition was added: without a selection it
    // is true with an empty condition.
    condition = {};
    if (!navig)
        return false;
    if (navig->HasSelection()) {
        const QString value = navig->SelectedValue();
        condition = Bound(fieldName, "=", value);
        // The description is appended on a new line, with "%s" replaced as plain text: the format
        // "Rada %s" and the value "FV" give "Rada FV".
        description += QStringLiteral("\r\n") + QString(descriptionFormat).replace(QStringLiteral("%s"), value);
    }
    return true;
}

bool AddNavigSeriesCondition(const TNavigSelection* navig, db::SqlBuilder& condition, QString& description,
                             const QString& fieldName, const QString& descriptionFormat)
{
    return AddNavigCondition(navig, condition, description, fieldName, descriptionFormat);
}

bool AddNavigNodeCondition(const TNavigSelection* navig, db::SqlBuilder& condition, QString& description,
                           const QString& fieldName, const QString& descriptionFormat)
{
    return AddNavigCondition(navig, condition, description, fieldName, descriptionFormat);
}

QString JoinWithComma(const QString& a, const QString& b)
{
    if (!a.isEmpty() && !b.isEmpty())
        return a + QStringLiteral(", ") + b;
    return a.isEmpty() ? b : a;
}

QString Parenthesize(const QString& s) { return QLatin1Char('(') + s + QLatin1Char(')'); }

// Blanks the text for open companies of kind P, N or R. Kind V, which CompanyKeepsDoubleEntryBooks
// accepts, keeps its text here, so the two tests are not interchangeable. Without an open company
// the text is returned unchanged.
QString TextUnlessFirmaTypePRN(const QString& s)
{
    const TReportCompany c = OpenReportCompany();
    if (c.open && (c.kind == QLatin1Char('P') || c.kind == QLatin1Char('N') || c.kind == QLatin1Char('R')))
        return {};
    return s;
}

// --- aggregates ---------------------------------------------------------------------------

double SqlSumOfField(db::Database& database, const QString& table, const QString& field,
                     const db::SqlBuilder& condition)
{
    db::SqlBuilder q;
    q.raw(QStringLiteral("select ") + HundredthsSum(database, field) + QStringLiteral(" from ")).ident(table);
    q.where(condition);
    const QVariant v = database.scalar(q);
    // The query returns whole hundredths, so 1235 becomes 12.35. NULL, the sum over no rows,
    // becomes 0.
    return v.isNull() ? 0.0 : RoundEx(-2, double(v.toLongLong()) / 100.0);
}

double SqlCountOfTable(db::Database& database, const QString& table, const db::SqlBuilder& condition)
{
    return double(SqlRecordCount(database, table, condition));
}

std::int64_t SqlRecordCount(db::Database& database, const QString& table, const db::SqlBuilder& condition)
{
    db::SqlBuilder q;
    q.raw(QStringLiteral("select count(*) from ")).ident(table);
    q.where(condition);
    return database.scalar(q).toLongLong();
}

// Two kinds of "nothing" differ: a statement without rows gives 0 and ignores defaultValue, while
// a row whose first column is NULL gives defaultValue.
void SqlScalarValue(db::Database& database, const db::SqlBuilder& statement, const QVariant& defaultValue,
                    QVariant& value)
{
    db::Statement st = database.prepare(statement);
    if (!st.next()) {
        value = 0;
        return;
    }
    value = st.isNull(0) ? defaultValue : st.value(0);
}

// Surrounding spaces are allowed, but the rest must be a whole number in range: " 42 " gives 42,
// while "12a", an empty text and an overflowing number give 0. A result of 0 therefore does not
// prove that the text was "0".
std::int64_t StrToInt64OrZero(const QString& s)
{
    bool ok = false;
    const qlonglong n = s.trimmed().toLongLong(&ok);
    return ok ? n : 0;
}

// Goes through the text of the first column, so numbers stored in a text column are read too. No
// row and unreadable text both give 0.
std::int64_t SqlInt64Value(db::Database& database, const db::SqlBuilder& statement)
{
    db::Statement st = database.prepare(statement);
    if (!st.next())
        return 0;
    return StrToInt64OrZero(st.text(0));
}

// --- work tables ------------------------------------------------------------------------------

db::Database& ReportWorkDatabase()
{
    // The attachment is renewed before the lookup, so that WORK can be found; if it still is not,
    // the ledger's work database is used.
    KeepReportWorkAttached();
    if (db::Database* work = FindReportDatabase(QStringLiteral("WORK")))
        return *work;
    return ledger::LedgerWorkDatabase();
}

// One counter serves every prefix, and being atomic it never hands the same number to two threads.
// It restarts at 1 with the program, so a name may meet a table left in the database;
// CreateWorkTable drops such a table.
QString NewWorkTableName(const QString& prefix)
{
    static QAtomicInt counter;
    return prefix + QString::number(counter.fetchAndAddRelaxed(1) + 1);
}

db::FieldDef SqlColumnDef(const dataset::TField& field)
{
    db::FieldDef d;
    d.name = field.FieldName();
    // Only strings carry a real length. Other types keep 1, and the binary blob used for unlisted
    // types gets 0.
    d.size = 1;
    switch (field.DataType()) {
        case dataset::TFieldType::ftString:
            d.type = db::FieldType::String;
            d.size = field.Size();
            break;
        case dataset::TFieldType::ftSmallint:
            d.type = db::FieldType::Int16;
            break;
        case dataset::TFieldType::ftInteger:
        case dataset::TFieldType::ftLargeint:
            d.type = db::FieldType::Int32;
            break;
        case dataset::TFieldType::ftBoolean:
            d.type = db::FieldType::Bool;
            break;
        case dataset::TFieldType::ftCurrency:
            d.type = db::FieldType::Money;
            break;
        case dataset::TFieldType::ftFloat:
            d.type = db::FieldType::Float;
            break;
        case dataset::TFieldType::ftDate:
            d.type = db::FieldType::Date;
            break;
        case dataset::TFieldType::ftTime:
            d.type = db::FieldType::Time;
            break;
        case dataset::TFieldType::ftDateTime:
            d.type = db::FieldType::Timestamp;
            break;
        case dataset::TFieldType::ftMemo:
            d.type = db::FieldType::BlobMemo;
            break;
        default:
            d.type = db::FieldType::BlobBinary;
            d.size = 0;
            break;
    }
    return d;
}

// Replaces an existing table of the same name together with its rows, so the name must not belong
// to a table still being read.
void CreateWorkTable(db::Database& work, const QString& tableName, const std::vector<db::FieldDef>& columns)
{
    if (work.tableExists(tableName))
        work.dropTable(tableName);
    db::TableDef def;
    def.name = tableName;
    def.fields = columns;
    work.createTable(def);
}

std::int64_t CopyQueryToTable(db::Database& source, db::Database& work, const QString& tableName,
                              const db::SqlBuilder& statement)
{
    // Compared by address: when source and target are the same object, the database can build the
    // table from the query itself and no row passes through the program.
    if (&source == &work)
        return work.createTableFromQuery(tableName, statement);
    // Rows of another database: read them and insert them bound, in one
    // unit of work on the work database.
    db::Statement st = source.prepare(statement);
    // The whole result is held in memory, because the table can only be defined once the first row
    // has shown the column kinds.
    std::vector<QVariantList> rows;
    QStringList columns;
    bool first = true;
    std::vector<db::FieldDef> defs;
    while (st.next()) {
        if (first) {
            for (int i = 0; i < st.columnCount(); ++i) {
                columns << st.columnName(i);
                db::FieldDef d;
                d.name = st.columnName(i);
                // The type comes from the value in the first row, not from a declaration. A column
                // whose first value is neither integer, real nor blob becomes a memo, even if
                // later rows hold numbers.
                switch (st.kind(i)) {
                    case db::driver::ValueKind::Integer:
                        d.type = db::FieldType::Int32;
                        d.size = 1;
                        break;
                    case db::driver::ValueKind::Real:
                        d.type = db::FieldType::Float;
                        d.size = 1;
                        break;
                    case db::driver::ValueKind::Blob:
                        d.type = db::FieldType::BlobBinary;
                        d.size = 0;
                        break;
                    default:
                        d.type = db::FieldType::BlobMemo;
                        d.size = 1;
                        break;
                }
                defs.push_back(d);
            }
            first = false;
        }
        QVariantList row;
        for (int i = 0; i < st.columnCount(); ++i)
            row << st.value(i);
        rows.push_back(row);
    }
    // Without rows there are no values to judge by, so each column becomes a memo; the table still
    // exists with the right names for the report to open.
    if (first)
        for (int i = 0; i < st.columnCount(); ++i) {
            columns << st.columnName(i);
            defs.push_back({st.columnName(i), db::FieldType::BlobMemo, 1});
        }
    CreateWorkTable(work, tableName, defs);
    auto tx = work.begin();
    for (const QVariantList& row : rows)
        work.queue(db::SqlBuilder::insert(tableName, columns, row));
    tx.commit();
    return std::int64_t(rows.size());
}

// Returns the number of copied rows, or -1 when nothing was attempted: no report, or its query
// name still in use. Callers must tell -1 from 0, which is a valid empty result.
std::int64_t CopySelectionToTable(db::Database& source, const QString& statement, const QString& tableName,
                                  const TrppInfo& info)
{
    if (!info.Report)
        return -1;
    const QString name = info.Report->Preparing() ? info.Report->Run().SourceName : QString();
    if (!name.isEmpty() && ReportQueryNameBusy(name)) {
        MsgBoxWarning(QString(), QStringLiteral("Prosím vyčtejte až bude dokončena příprava sestavy."));
        return -1;
    }
    db::SqlBuilder condition;
    // There is no dataset to filter here, so null is passed and a filter selection arrives as SQL.
    ApplyReportSelection(info, nullptr, condition);
    db::SqlBuilder q(statement);
    // The WHERE is appended to the end of the statement, which must therefore have no WHERE, GROUP
    // BY or ORDER BY of its own at that level.
    if (!condition.isEmpty())
        q.raw(QStringLiteral("\r\n WHERE \r\n")).append(condition).raw(QStringLiteral("\r\n"));
    return CopyQueryToTable(source, ReportWorkDatabase(), tableName, q);
}

int DocumentsFieldSize(const QString& table, const QString& field)
{
    return FieldSize(tables::TablesC(), table, field);
}

// Text columns take their lengths from the company tables, so values copied from there fit. The
// length 2 of TypChyby matches the marks "Ch" and "V" written by InsertCheckMessages.
void CreateCheckErrorTable(db::Database& work, const QString& tableName)
{
    const int pokladnaNazev = FieldSize(tables::TablesC(), QStringLiteral("CPOKL"), QStringLiteral("FirmaNazev"));
    CreateWorkTable(work, tableName,
                    {{QStringLiteral("Datum"), db::FieldType::Date, 1},
                     {QStringLiteral("Doklad"), db::FieldType::String, JournalSize(QStringLiteral("Doklad"))},
                     {QStringLiteral("DoklRada"), db::FieldType::String, JournalSize(QStringLiteral("DoklRada"))},
                     {QStringLiteral("DokladS"), db::FieldType::String, JournalSize(QStringLiteral("DokladS"))},
                     {QStringLiteral("VarSym"), db::FieldType::String, JournalSize(QStringLiteral("VarSym"))},
                     {QStringLiteral("FirmaNazev"), db::FieldType::String, pokladnaNazev},
                     {QStringLiteral("Text"), db::FieldType::String, JournalSize(QStringLiteral("Text"))},
                     {QStringLiteral("Castka"), db::FieldType::Money, 1},
                     {QStringLiteral("TypChyby"), db::FieldType::String, 2},
                     {QStringLiteral("Chyba"), db::FieldType::String, 150}});
}

void InsertCheckErrorRow(db::Database& work, const QString& tableName, const QString& doklad, const QDate& datum,
                         const QString& doklRada, const QString& dokladS, const QString& varSym,
                         const QString& firmaNazev, const QString& text, double castka, const QString& typChyby,
                         const QString& chyba)
{
    // A check writes many rows into one table: its statement is written
    // once.
    thread_local QString lastTable, insert;
    if (tableName != lastTable || insert.isEmpty()) {
        insert = db::SqlBuilder::insert(tableName,
                                        {QStringLiteral("Datum"), QStringLiteral("Doklad"), QStringLiteral("DoklRada"),
                                         QStringLiteral("DokladS"), QStringLiteral("VarSym"),
                                         QStringLiteral("FirmaNazev"), QStringLiteral("Text"), QStringLiteral("Castka"),
                                         QStringLiteral("TypChyby"), QStringLiteral("Chyba")},
                                        QVariantList(10))
                     .sql();
        lastTable = tableName;
    }
    // Queued: on a server the rows go in groups instead of one round trip
    // each; an error comes up at the next statement that waits.
    work.queue(insert,
               {datum, doklad, doklRada, dokladS, varSym, firmaNazev, text, RoundEx(-2, castka), typChyby, chyba});
}

// Writes one row per message, errors before warnings, repeating the document's data in each. The
// table data.FileName must already exist. The count covers queued rows, and without a database it
// is 0.
int InsertCheckMessages(const TSRepKontData& data, const TCheckedDocument& document)
{
    if (!data.Query)
        return 0;
    int written = 0;
    for (const auto& [messages, typ] :
         {std::pair{&data.Errors, QStringLiteral("Ch")}, std::pair{&data.Warnings, QStringLiteral("V")}})
        for (const QString& message : *messages) {
            InsertCheckErrorRow(*data.Query, data.FileName, document.Doklad, document.Datum, document.DoklRada,
                                document.DokladS, document.VarSym, document.FirmaNazev, document.Text, document.Castka,
                                typ, message);
            ++written;
        }
    return written;
}

void CreateMissingNumbersTable(db::Database& work, const QString& tableName)
{
    const int size = JournalSize(QStringLiteral("Doklad"));
    CreateWorkTable(work, tableName,
                    {{QStringLiteral("Doklad"), db::FieldType::String, size},
                     {QStringLiteral("Cislo"), db::FieldType::String, size},
                     {QStringLiteral("Rozmezi"), db::FieldType::String, 30},
                     {QStringLiteral("Msg"), db::FieldType::String, 40}});
}

void InsertMissingNumberRow(db::Database& work, const QString& tableName, const QString& prefix, std::int64_t number,
                            const QString& range)
{
    work.exec(db::SqlBuilder::insert(
        tableName,
        {QStringLiteral("Doklad"), QStringLiteral("Cislo"), QStringLiteral("Rozmezi"), QStringLiteral("Msg")},
        {prefix + QString::number(number), QString::number(number), range, QStringLiteral("... chybí")}));
}

// Lists the numbers missing between the smallest and largest number found. For 3, 4, 7, 7, 10 the
// missing ones are 5, 6, 8 and 9, reported as "5 až 6" and "8 až 9". The report table is created
// first, so with no rows the report still has an empty table and the result is true.
bool PrepareMissingNumbersTable(db::Database& source, const QString& table, const QString& reportTableName,
                                const db::SqlBuilder& condition, const QString& seriesField, const QString& numberField,
                                TrppInfo& info)
{
    db::Database& work = ReportWorkDatabase();
    CreateMissingNumbersTable(work, reportTableName);
    // The numbered rows in number order, read once.
    TSRepOdDo walkState;
    walkState.NumberField = numberField;
    walkState.SeriesField = seriesField;
    db::SqlBuilder q;
    q.raw(QStringLiteral("select ")).ident(seriesField).raw(QStringLiteral(", ")).ident(numberField);
    q.raw(QStringLiteral(" from ")).ident(table).where(condition);
    q.raw(QStringLiteral(" order by ")).ident(numberField);
    std::vector<std::pair<QString, std::int64_t>>& rows = walkState.Source;
    {
        // The block ends the statement before the walk starts, so no read stays open on the source
        // while the steps run.
        db::Statement st = source.prepare(q);
        while (st.next()) {
            // A number that is not a number counts as 0 and is skipped.
            const std::int64_t n = StrToInt64OrZero(st.text(1));
            if (n != 0)
                rows.emplace_back(st.text(0), n);
        }
    }
    // Sorted again by value, because a number column held as text comes in text order, with "10"
    // before "9". The walk needs rising numbers, or it would report gaps that do not exist.
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    // Gaps found, as numbers in order.
    std::vector<std::int64_t>& gaps = walkState.Missing;
    bool completed = true;
    if (!rows.empty()) {
        std::int64_t minimum = rows.front().second, maximum = rows.front().second;
        for (const auto& r : rows) {
            minimum = std::min(minimum, r.second);
            maximum = std::max(maximum, r.second);
        }
        // Starting one below the smallest number makes the first row count as the expected next
        // one, so nothing below it is reported.
        walkState.LastNumber = minimum - 1;
        TStepWalk walk;
        walk.Caption = QStringLiteral("Příprava dat");
        walk.Action = QStringLiteral("Probíhá příprava dat pro sestavu");
        walk.Maximum = maximum - minimum;
        // Each call does one small piece of work, recording one missing number or passing one row,
        // so a wide gap does not block the walk. The lambda refers to walkState, which therefore
        // has to live until Run returns.
        walk.Step = [&walkState](TStepWalk& w) {
            TSRepOdDo& s = walkState;
            if (s.Current >= s.Source.size()) {
                w.Counter = w.Maximum;
                return true;
            }
            const std::int64_t n = s.Source[s.Current].second;
            // LastNumber is the last number accounted for. With LastNumber 4 and n 7, two calls
            // record 5 and 6, and the third finds 7 = 6 + 1 and moves to the next row.
            if (n - 1 > s.LastNumber) {
                s.Missing.push_back(++s.LastNumber);
            } else if (n == s.LastNumber + 1) {
                ++s.Current;
                s.LastNumber = n;
            } else {
                // Only a repeated number gets here, as the rows are sorted. It uses up a step that
                // maximum - minimum did not count, so the limit grows by one.
                if (n > 0)
                    ++w.Maximum;
                ++s.Current;
            }
            if (s.Current >= s.Source.size())
                w.Counter = w.Maximum;
            return true;
        };
        completed = StepRunner().Run(walk);
    }
    // The runs of consecutive gaps become the report's rows, also after a
    // stop: what was found so far is kept.
    {
        auto tx = work.begin();
        for (size_t i = 0; i < gaps.size();) {
            size_t j = i;
            // Extends j while the next number follows directly. For gaps 5, 6, 9 the first pass
            // covers 5 and 6, and the next starts at 9 and writes a single number.
            while (j + 1 < gaps.size() && gaps[j + 1] == gaps[j] + 1)
                ++j;
            const QString range = i == j ? QString::number(gaps[i])
                                         : QString::number(gaps[i]) + QStringLiteral(" až ") + QString::number(gaps[j]);
            InsertMissingNumberRow(work, reportTableName, QString(), 0, range);
            i = j + 1;
        }
        tx.commit();
    }
    // Reached after the commit, so the partial rows are already stored. The report is marked
    // incomplete and false tells the caller that the walk was stopped.
    if (!completed) {
        MsgBoxInfo(QString(), QStringLiteral("Byla přerušena příprava dat"));
        if (info.Report)
            info.Report->MarkIncomplete();
        return false;
    }
    return true;
}

}  // namespace pelorn::reports
