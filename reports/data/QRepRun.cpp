/*
 * Turns a report's description file into opened datasets, a template and a description text, and
 * afterwards undoes what that did to the program's tables. BeginPrepare creates the run state and
 * Prepare fills it: it builds the selection and period conditions, collects tables or opens
 * queries, then calls the routine of the report's type or filters the main dataset itself.
 * EndPrepare puts filters and positions back, frees the queries and drops the work tables.
 * Databases, the window lookup, the step runner and the runs in progress are registries shared by
 * the whole process and hold pointers they do not own.
 */
#include "reports/data/QRepRun.h"

#include "data/DAbs.h"
#include "data/QDb.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/DataModLRozvrh.h"
#include "foundation/FDBTable.h"
#include "foundation/FErrors.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FSqlTexts.h"
#include "platform/dataset/FilterExpr.h"
#include "platform/dataset/StorageValues.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/ReadingQuery.h"
#include "platform/db/WorkDatabase.h"
#include "reports/data/QRepFiles.h"

#include <QHash>
#include <QSet>

#include <utility>

namespace pelorn::reports {

using dataset::TDataSet;
using dataset::TDataSetState;

namespace {

const QString kRunNastaveni = QStringLiteral("Nastaveni");

TWindowTableLookup& WindowLookup()
{
    static TWindowTableLookup lookup;
    return lookup;
}

// Keys are names as NormalDatabaseName returns them, so inserting, removing and looking up must
// all pass through it. The pointers are borrowed: a database has to be unregistered before it is
// destroyed.
QHash<QString, db::Database*>& Databases()
{
    static QHash<QString, db::Database*> map;
    return map;
}

TStepRunner*& InstalledRunner()
{
    static TStepRunner* runner = nullptr;
    return runner;
}

TAutoTemplateGenerator*& Generator()
{
    static TAutoTemplateGenerator* generator = nullptr;
    return generator;
}

TSavedFilterConversion& SavedFilterConversion()
{
    static TSavedFilterConversion conversion;
    return conversion;
}

// The reports in a preparation run now.
QSet<const TReportRec*>& RunsInProgress()
{
    static QSet<const TReportRec*> runs;
    return runs;
}

// Makes names comparable: " work " becomes "WORK". A blank name stands for PELORNSS, so a Data
// section that gives no Database reads from there.
QString NormalDatabaseName(const QString& name)
{
    const QString n = name.trimmed().toUpper();
    return n.isEmpty() ? QStringLiteral("PELORNSS") : n;
}

// These exception types carry their message as a QString, which is taken as it is. For others the
// text of what() is read as UTF-8.
QString ErrorText(const std::exception& e)
{
    if (const auto* x = dynamic_cast<const Exception*>(&e))
        return x->message();
    if (const auto* x = dynamic_cast<const dataset::EDatabaseError*>(&e))
        return x->message();
    if (const auto* x = dynamic_cast<const db::EngineError*>(&e))
        return x->message();
    return QString::fromUtf8(e.what());
}

// The SQL condition of a filter text over a dataset's fields, values bound;
// empty when some part cannot be said in SQL exactly.
db::SqlBuilder FilterToSql(const TDataSet& dataSet, const QString& filter, dataset::TFilterOptions options)
{
    if (filter.trimmed().isEmpty())
        return {};
    const auto expr = dataset::FilterExpr::Parse(filter);
    dataset::FilterSqlContext context;
    context.field = [&dataSet](const QString& name) -> const dataset::TField* { return dataSet.FindField(name); };
    context.column = [](const dataset::TField* field) { return db::quoteIdentifier(field->FieldName()); };
    context.toStorage = [](const dataset::TField* field, const QVariant& value) {
        return dataset::StorageValue(field, value);
    };
    context.caseInsensitiveCollation = QLatin1String(db::kCollationCzechCI);
    context.caseSensitiveCollation = QLatin1String(db::kCollationCzech);
    QString sql;
    QVariantList params;
    if (!expr->ToSql(context, options, sql, params))
        return {};
    // The context bound the values in the same order as their "?".
    db::SqlBuilder out;
    int next = 0;
    QString piece;
    // Rebuilds the text as a builder by cutting it at each "?" and binding the next value there.
    // For A = ? and B = ? with 1 and 2 it adds "A = ", the value 1, " and B = ", then the value 2.
    // Once the values run out, a further "?" stays plain text.
    for (QChar c : sql) {
        if (c == QLatin1Char('?') && next < params.size()) {
            out.raw(piece).value(params.at(next++));
            piece.clear();
        } else {
            piece += c;
        }
    }
    out.raw(piece);
    return out;
}

// The names of a list that are fields of the dataset, each quoted as an
// identifier (a trailing " desc" kept), joined with ", ".
QString QuotedFieldList(const TDataSet* dataSet, const QString& list, QChar separator)
{
    // For a dataset with the fields Datum and Cislo, the list "Datum desc,Foo,Cislo" gives the
    // quoted Datum with desc and the quoted Cislo; Foo is dropped. Without a dataset no name can
    // be checked, so the result is empty.
    QStringList out;
    for (const QString& item : list.split(separator, Qt::SkipEmptyParts)) {
        QString name = item.trimmed();
        bool descending = false;
        if (name.endsWith(QStringLiteral(" desc"), Qt::CaseInsensitive)) {
            descending = true;
            // The five characters are the blank and "desc", so that the bare name can be looked up
            // as a field.
            name = name.chopped(5).trimmed();
        }
        if (dataSet && dataSet->FindField(name))
            out << db::quoteIdentifier(name) + (descending ? QStringLiteral(" desc") : QString());
    }
    return out.join(QStringLiteral(", "));
}

// An empty text switches filtering off, so calling this with no condition shows all rows again.
void SetDataSetFilter(TDataSet& dataSet, const QString& filter, dataset::TFilterOptions options)
{
    dataSet.SetFilterOptions(options);
    dataSet.SetFilter(filter);
    dataSet.SetFiltered(!filter.isEmpty());
}

}  // namespace

db::SqlBuilder DataSetFilterToSql(const TDataSet& dataSet, const QString& filter, dataset::TFilterOptions options)
{
    return FilterToSql(dataSet, filter, options);
}

// --- finding tables ---------------------------------------------------------------------

void SetWindowTableLookup(TWindowTableLookup lookup) { WindowLookup() = std::move(lookup); }

// Data modules are searched before the open windows, and the first table with exactly this name
// wins, upper and lower case being distinct. A window's table that shares its name with a module's
// table is therefore not reached.
TFTable* FindTableByName(const QString& name)
{
    if (name.isEmpty())
        return nullptr;
    for (data::TdmAbs* module : data::TdmAbs::Modules())
        for (TFTable* t : module->Tables())
            if (t->Name() == name)
                return t;
    return WindowLookup() ? WindowLookup()(name) : nullptr;
}

// Answers true just where FindTableByName would have had to ask the window lookup. The run records
// such tables by name with a null pointer and looks them up again at each use, so it keeps no
// pointer into a window.
bool IsWindowTable(const QString& name)
{
    for (data::TdmAbs* module : data::TdmAbs::Modules())
        for (TFTable* t : module->Tables())
            if (t->Name() == name)
                return false;
    return WindowLookup() && WindowLookup()(name) != nullptr;
}

// --- databases ---------------------------------------------------------------------------

void SetReportDatabase(const QString& name, db::Database* database)
{
    if (database)
        Databases().insert(NormalDatabaseName(name), database);
    else
        Databases().remove(NormalDatabaseName(name));
}

namespace {

// The company database the work database is attached to, and on a server
// the work database made on its connection.
struct TWorkAttachment {
    db::Database* Company = nullptr;               // not owned
    std::unique_ptr<db::WorkDatabase> ServerWork;  // on a server only
    QString AttachedFile;                          // on a file: the work file attached
};

TWorkAttachment& WorkAttachment()
{
    static TWorkAttachment attachment;
    return attachment;
}

void DetachReportWorkDatabase()
{
    TWorkAttachment& a = WorkAttachment();
    if (!a.Company)
        return;
    // The company is forgotten before anything that can fail, so a second call finds nothing left
    // to do even if detaching throws.
    db::Database* company = std::exchange(a.Company, nullptr);
    Databases().remove(NormalDatabaseName(QStringLiteral("WORK")));
    try {
        if (company->isOpen() && company->attachedSchemas().contains(ReportWorkSchema()))
            company->detach(ReportWorkSchema());
    } catch (const db::EngineError&) {
        // The company is closing: its connection ends with the attachment.
    }
    // Released after the schema has been detached, because on a server this object is the work
    // database that the company's connection was using.
    a.ServerWork.reset();
    a.AttachedFile.clear();
}

}  // namespace

QString ReportWorkSchema() { return QStringLiteral("work"); }

void AttachReportWorkDatabase(db::Database* company)
{
    // Any earlier attachment ends first, so at most one company has the work database. Passing
    // null or a closed company just detaches.
    DetachReportWorkDatabase();
    if (!company || !company->isOpen())
        return;
    TWorkAttachment& a = WorkAttachment();
    std::unique_ptr<db::WorkDatabase> serverWork;
    db::Database* work = nullptr;
    if (company->isServer()) {
        // The temporary tables of the company's own connection: private to
        // this instance and gone with its session.
        serverWork = std::make_unique<db::WorkDatabase>(*company);
        serverWork->attachTo(*company, ReportWorkSchema());
        work = &serverWork->database();
    } else {
        // Attaching the ledger's work file to the company's connection lets a single statement
        // reach company tables and work tables together.
        work = &ledger::LedgerWorkDatabase();
        company->attach(ReportWorkSchema(), work->path());
        a.AttachedFile = work->path();
    }
    // Recorded after attaching has succeeded. If it throws, Company is still null and the state
    // reads as not attached.
    a.Company = company;
    a.ServerWork = std::move(serverWork);
    Databases().insert(NormalDatabaseName(QStringLiteral("WORK")), work);
}

void KeepReportWorkAttached()
{
    TWorkAttachment& a = WorkAttachment();
    // On a server the work tables belong to the company's own connection, so there is no file that
    // could be replaced under it.
    if (!a.Company || a.ServerWork)
        return;
    db::Database& work = ledger::LedgerWorkDatabase();  // made anew when its file was removed
    // An unchanged path means the right file is attached already. During a transaction the
    // exchange is put off, and a later call makes it once the depth is back to 0.
    if (work.path() == a.AttachedFile || a.Company->transactionDepth() > 0 || !a.Company->isOpen())
        return;
    if (a.Company->attachedSchemas().contains(ReportWorkSchema()))
        a.Company->detach(ReportWorkSchema());
    // Emptied before attaching, so a failure here does not pass for a finished exchange: the paths
    // still differ and the next call tries again.
    a.AttachedFile.clear();
    a.Company->attach(ReportWorkSchema(), work.path());
    a.AttachedFile = work.path();
}

db::Database* ReportWorkAttachedTo() { return WorkAttachment().Company; }

// Detaching comes first because it also takes the work schema off the company's connection, which
// clearing the map alone would not do.
void ClearReportDatabases()
{
    DetachReportWorkDatabase();
    Databases().clear();
}

// A registered database takes precedence over the ones named below. Null means the name is unknown
// or its data module has no database now; PrepareSteps turns that into an error naming the
// database.
db::Database* FindReportDatabase(const QString& name)
{
    const QString n = NormalDatabaseName(name);
    if (db::Database* d = Databases().value(n, nullptr))
        return d;
    // Not registered: the open company's shared and local parts, the
    // program data and the work database as the data modules have them.
    if (n == QStringLiteral("PELORNSS") && ledger::dmL && ledger::dmL->taAlgoritmy.Database())
        return ledger::dmL->taAlgoritmy.Database();
    if (n == QStringLiteral("PELORNLS") && ledger::dmL && ledger::dmL->taAgendy.Database())
        return ledger::dmL->taAgendy.Database();
    if (n == QStringLiteral("PELORNPRG"))
        return &data::ProgramSharedDatabase();
    if (n == QStringLiteral("WORK"))
        return &ledger::LedgerWorkDatabase();
    return nullptr;
}

// --- walks ---------------------------------------------------------------------------

bool TDirectStepRunner::Run(TStepWalk& walk)
{
    // With Counter 0 and Maximum 3 the step runs for 0, 1 and 2 and the walk ends at 3.
    // StopBeforeStep 2 runs 0 and 1 and then answers false; a negative value never stops. A walk
    // with nothing to do answers true.
    while (walk.Counter < walk.Maximum) {
        if (StopBeforeStep >= 0 && walk.Counter >= StopBeforeStep)
            return false;
        if (!walk.Step(walk))
            return false;
        // The limit is tested again after the step, so a step that finishes the walk by setting
        // Counter to Maximum is not counted past it.
        if (walk.Counter < walk.Maximum)
            ++walk.Counter;
    }
    return true;
}

void SetStepRunner(TStepRunner* runner) { InstalledRunner() = runner; }

// Falls back to the direct runner, so callers get a usable reference whether or not one is
// installed.
TStepRunner& StepRunner()
{
    static TDirectStepRunner direct;
    return InstalledRunner() ? *InstalledRunner() : direct;
}

QString IncompleteReportText() { return QStringLiteral("Sestava není úplná: příprava dat byla přerušena."); }

// --- template settings ----------------------------------------------------------------------

TAutoTemplateSettings ReadAutoTemplateSettings(const TExIniFile& ini)
{
    TAutoTemplateSettings s;
    // The struct's own text is passed as the default, so a missing key keeps it; Font below works
    // the same way.
    QString empty = ini.ReadString(kRunNastaveni, QStringLiteral("CaptionSestavaJePrazdna"), s.EmptyText);
    if (empty.startsWith(QLatin1Char('\'')))
        empty.remove(0, 1);
    int end = empty.size();
    // Trailing apostrophes are overwritten with blanks, not removed, while a leading one is cut
    // off. 'Nic k tisku' in apostrophes thus becomes the bare text followed by one blank.
    while (end > 0 && empty.at(end - 1) == QLatin1Char('\''))
        empty[--end] = QLatin1Char(' ');
    s.EmptyText = empty;
    const QString v = QStringLiteral("Vzhled");
    s.Columns = ini.ReadString(v, QStringLiteral("Sloupce"), QString());
    s.Sums = ini.ReadString(v, QStringLiteral("SouctyPro"), QString());
    s.Groups = ini.ReadString(v, QStringLiteral("SkupinyPodle"), QString());
    s.DateFormat = ini.ReadInteger(v, QStringLiteral("FormatDatumu"), 1);
    s.Orientation = ini.ReadInteger(v, QStringLiteral("Orientace"), 0);
    s.SeparateFirstLevelGroups = ini.ReadBool(v, QStringLiteral("OddelitSkupinu1Urovne"), false);
    s.TotalsOnly = ini.ReadBool(v, QStringLiteral("PouzeSoucty"), false);
    s.RowsMayWrap = ini.ReadBool(v, QStringLiteral("LzeZalomitRadek"), true);
    s.Font = ini.ReadString(v, QStringLiteral("Font"), s.Font);
    s.FontSize = ini.ReadInteger(v, QStringLiteral("FontVelikost"), 8);
    s.MinFontSize = ini.ReadInteger(v, QStringLiteral("MinVelikostFontu"), 2);
    s.PageHeader = ini.ReadBool(v, QStringLiteral("ZobrazitZahlaviStrany"), true);
    s.PageNumber = ini.ReadBool(v, QStringLiteral("ZobrazitCisloStrany"), true);
    s.ColumnHeaders = ini.ReadBool(v, QStringLiteral("ZobrazitZahlaviSloupcu"), true);
    s.GroupHeaders = ini.ReadBool(v, QStringLiteral("ZobrazitZahlaviSkupiny"), true);
    s.GroupLevel = ini.ReadBool(v, QStringLiteral("ZobrazitUrovenZanoreniSkupiny"), true);
    s.RecordCount = ini.ReadBool(v, QStringLiteral("ZobrazitPocetZaznamu"), true);
    s.GroupSeparators = ini.ReadBool(v, QStringLiteral("ZobrazitOddelovacSkupin"), true);
    s.GrandTotalSeparator = ini.ReadBool(v, QStringLiteral("ZobrazitOddelovacCelkovychSouctu"), true);
    // These three sections are kept as raw name=value lines; PrepareSteps splits the captions when
    // it applies them to fields.
    ini.ReadSectionValues(QStringLiteral("MinSirkaMM"), s.MinWidths);
    ini.ReadSectionValues(QStringLiteral("MaxSirkaMM"), s.MaxWidths);
    ini.ReadSectionValues(QStringLiteral("Nazev2Navesti"), s.Captions);
    return s;
}

void SetAutoTemplateGenerator(TAutoTemplateGenerator* generator) { Generator() = generator; }

TAutoTemplateGenerator* AutoTemplateGenerator() { return Generator(); }

// --- selection and period ----------------------------------------------------------------------

void SetSavedFilterConversion(TSavedFilterConversion conversion) { SavedFilterConversion() = std::move(conversion); }

// Expresses one choice of records in up to three forms: a text for the page, a filter expression
// for datasets and an SQL condition for queries. A form that cannot be built stays empty, and the
// caller decides whether that is an error.
TSelectionDescription BuildSelectionDescription(TFTable* table, int kind)
{
    TSelectionDescription d;
    switch (kind) {
        case skAll:
            d.Description = QStringLiteral("Všechny záznamy");
            break;
        case skCurrent:
            d.Description = QStringLiteral("Aktuální záznam");
            // With no row to stand on both conditions stay empty, and PrepareSteps then refuses
            // the report instead of printing all rows.
            if (table && table->Active() && !table->IsEmpty()) {
                d.SelectionFilter = PrimaryKeyFilterText(table);
                d.SelectionSql = PrimaryKeySqlWhere(QString(), table);
            }
            break;
        case skMarked:
            d.Description = QStringLiteral("Označené záznamy");
            if (table && table->MarkedRows().Count() > 0) {
                // The table's position is noted before the marks are turned into conditions and
                // put back afterwards, provided the row can still be reached.
                const dataset::TBookmark here = table->GetBookmark();
                d.SelectionFilter = table->MarkedRows().GetFilterText();
                d.SelectionSql = table->MarkedRows().GetSqlCondition();
                if (!here.isEmpty() && table->BookmarkValid(here))
                    table->GotoBookmark(here);
            }
            break;
        case skFilter: {
            if (!table)
                break;
            d.FilterOptions = table->FilterOptions();
            std::optional<TSavedFilterForms> forms;
            // An installed conversion is asked first, and its answer counts even when the table's
            // own filter is off. The table's filter is used when the conversion gives nothing.
            if (SavedFilterConversion())
                forms = SavedFilterConversion()(*table);
            if (!forms && table->Filtered() && !table->Filter().trimmed().isEmpty()) {
                TSavedFilterForms own;
                own.Expression = table->Filter();
                own.Text = table->Filter();
                // A filter that cannot be turned into SQL loses that form alone. Its expression
                // and text are kept, so datasets can still be filtered by it and the page still
                // names it.
                try {
                    own.Sql = FilterToSql(*table, own.Expression, d.FilterOptions);
                } catch (const std::exception&) {
                    own.Sql = {};
                }
                forms = own;
            }
            if (forms) {
                d.SelectionFilter = forms->Expression;
                d.SelectionSql = forms->Sql;
            }
            d.Description = QStringLiteral("Podle filtru '%1'").arg(forms ? forms->Text : QString());
            // Case sensitivity changes which rows match, so the page mentions it whenever the
            // case-insensitive option is not set.
            if (!(d.FilterOptions & dataset::foCaseInsensitive))
                d.Description += QStringLiteral(", rozlišovat malá a velká písmena");
            break;
        }
        default:
            break;
    }
    return d;
}

// Day and month have no leading zeros: 5 March 2024 gives "5.3.2024". An invalid date gives an
// empty text.
QString CzechDateText(const QDate& date)
{
    return date.isValid() ? QStringLiteral("%1.%2.%3").arg(date.day()).arg(date.month()).arg(date.year()) : QString();
}

// Reads lines such as Datum=OdDo, where the key is a field and the value says which bounds apply
// to it: Od the start, Do the end, OdDo both. The condition is built twice in step, once as filter
// text and once as SQL with bound dates, so a change to one must be made to the other.
TPeriodCondition ReadPeriodCondition(const TExIniFile& ini, TDataSet* table, const QDate& from, const QDate& to,
                                     bool fromActive, bool toActive)
{
    TPeriodCondition result;
    QStringList lines;
    ini.ReadSectionValues(QStringLiteral("Obdobi"), lines);
    QStringList keys;
    for (const QString& line : lines) {
        const int eq = line.indexOf(QLatin1Char('='));
        if (eq > 0)
            keys << line.left(eq).trimmed();
    }
    // A bound counts when it is both switched on and a real date; otherwise that side of the
    // period stays open.
    const bool useFrom = fromActive && from.isValid();
    const bool useTo = toActive && to.isValid();
    auto part = [](const QString& field, const char* op, const QDate& d) {
        return QStringLiteral("(%1%2%3)").arg(FilterFieldName(field), QLatin1String(op), FilterDateStr(d));
    };
    auto sqlPart = [](const QString& field, const char* op, const QDate& d) {
        db::SqlBuilder b;
        b.raw(QStringLiteral("(")).ident(field).raw(QLatin1String(op)).value(d).raw(QStringLiteral(")"));
        return b;
    };
    QString filter;
    db::SqlBuilder sql;
    QString singleText;
    for (const QString& key : keys) {
        // Keys that name no field of the table are skipped; names are
        // quoted as identifiers.
        const dataset::TField* field = table ? table->FindField(key) : nullptr;
        if (!field)
            continue;
        const QString value = ini.ReadString(QStringLiteral("Obdobi"), key, QString()).trimmed();
        QString f;
        db::SqlBuilder s;
        const bool od = value.compare(QStringLiteral("Od"), Qt::CaseInsensitive) == 0;
        const bool doo = value.compare(QStringLiteral("Do"), Qt::CaseInsensitive) == 0;
        const bool oddo = value.compare(QStringLiteral("OdDo"), Qt::CaseInsensitive) == 0;
        if ((od || oddo) && useFrom) {
            f = part(field->FieldName(), ">=", from);
            s = sqlPart(field->FieldName(), ">=", from);
        }
        // The joining word is needed only when both bounds of this field are written. OdDo with
        // just a start date gives the lower bound alone.
        if (oddo && useFrom && useTo) {
            f += QStringLiteral("and");
            s.raw(QStringLiteral("and"));
        }
        if ((doo || oddo) && useTo) {
            f += part(field->FieldName(), "<=", to);
            s.append(sqlPart(field->FieldName(), "<=", to));
        }
        // Skips a key that produced no bound, such as Do when no end date is active, before the
        // joining word is added. Otherwise the condition would hold an "and" with nothing beside
        // it.
        if (f.isEmpty())
            continue;
        if (!filter.isEmpty()) {
            filter += QStringLiteral("and");
            sql.raw(QStringLiteral("and"));
        }
        filter += f;
        sql.append(s);
        const QString label = field->DisplayLabel();
        if (oddo && useFrom && useTo)
            singleText = QStringLiteral("Období %1 až %2 (%3)").arg(CzechDateText(from), CzechDateText(to), label);
        else if ((od || oddo) && useFrom)
            singleText = QStringLiteral("Období od %1 (%2)").arg(CzechDateText(from), label);
        else
            singleText = QStringLiteral("Období do %1 (%2)").arg(CzechDateText(to), label);
    }
    result.Filter = filter;
    result.Sql = sql;
    // One key gives a readable sentence, while several give the filter expression itself. Keys are
    // counted before fields are looked up, so one that names no field counts too.
    result.Text = keys.size() > 1 ? filter : singleText;
    return result;
}

// Replaces each bound "?" with a numbered name, so the first becomes :pelornRozsah1, and adds name
// and value to the caller's list. PrepareSteps recognises the prefix and leaves these parameters
// alone when it fills the query's own.
QString NamedParameters(const db::SqlBuilder& q, QList<QPair<QString, QVariant>>& params)
{
    QString out;
    int next = 0;
    bool inText = false;
    bool inName = false;
    for (QChar c : q.sql()) {
        // Tracks string literals and quoted names, because a "?" inside either is text and not a
        // parameter. A doubled apostrophe flips the flag twice and so stays within the literal.
        if (c == QLatin1Char('\'') && !inName)
            inText = !inText;
        else if (c == QLatin1Char('"') && !inText)
            inName = !inName;
        if (c == QLatin1Char('?') && !inText && !inName && next < q.values().size()) {
            const QString name = QStringLiteral("pelornRozsah%1").arg(next + 1);
            params.append({name, q.values().at(next++)});
            out += QLatin1Char(':') + name;
        } else {
            out += c;
        }
    }
    return out;
}

// Puts the condition where the query's author marked a place for it. "where X = 1 %%Rozsah"
// continues with "and" plus the condition, while %%WhereRozsah brings its own WHERE. A query with
// neither marker comes back unchanged, so the range does not narrow it.
db::SqlBuilder ApplyRangeToSql(const QString& sql, const db::SqlBuilder& condition)
{
    QString marker;
    QString word;
    // The order of the two tests is harmless: %%WhereRozsah does not contain %%Rozsah, as a W
    // follows its percent signs.
    if (sql.contains(QStringLiteral("%%Rozsah"))) {
        marker = QStringLiteral("%%Rozsah");
        word = QStringLiteral("and ");
    } else if (sql.contains(QStringLiteral("%%WhereRozsah"))) {
        marker = QStringLiteral("%%WhereRozsah");
        word = QStringLiteral("WHERE ");
    } else {
        return db::SqlBuilder(sql);
    }
    db::SqlBuilder out;
    const QStringList pieces = sql.split(marker);
    for (int i = 0; i < pieces.size(); ++i) {
        out.raw(pieces.at(i));
        // Splitting at n markers gives n + 1 pieces, so the condition follows each piece but the
        // last. An empty condition simply removes the markers, and a repeated marker binds the
        // values again.
        if (i + 1 < pieces.size() && !condition.isEmpty())
            out.raw(word).append(condition);
    }
    return out;
}

// Shares out the space left around a smaller form. For a 210 by 297 page and a 148 by 210 form, 62
// is left across and 87 along. Placement 1 puts the 87 on one end, 2 splits it into 43.5 and 43.5,
// and 3 puts it on the other end and moves the 62 to the opposite side. Any other placement sets
// just the height.
TSmallerPlacementResult PlaceSmallerForm(double pageWidth, double pageLength, int smallerWidth, int smallerHeight,
                                         int placement)
{
    TSmallerPlacementResult r;
    r.DetailHeight = smallerHeight;
    const double W = pageWidth, L = pageLength;
    switch (placement) {
        case 1:
            r = {0, W - smallerWidth, L - smallerHeight, 0, smallerHeight, true};
            break;
        case 2:
            r = {(L - smallerHeight) / 2, W - smallerWidth, (L - smallerHeight) / 2, 0, smallerHeight, true};
            break;
        case 3:
            r = {L - smallerHeight, 0, 0, W - smallerWidth, smallerHeight, true};
            break;
        default:
            break;
    }
    return r;
}

// --- the run ---------------------------------------------------------------------------

void FilterMainDataSet(TDataSet* main, int kind, const QString& selectionFilter, dataset::TFilterOptions options,
                       const QString& periodFilter)
{
    if (!main)
        return;
    QString filter;
    switch (kind) {
        // Marked rows and the current row were picked one by one, so the period does not narrow
        // them further. Other kinds must satisfy the selection and the period together.
        case skMarked:
        case skCurrent:
            filter = selectionFilter;
            break;
        default:
            filter = CombineConditions(selectionFilter, QStringLiteral("and"), periodFilter);
            break;
    }
    // A filter over fields the dataset lacks (a query of a Data section,
    // which got the range in its SQL already) is not set.
    if (!filter.isEmpty())
        for (const QString& f : dataset::FilterExpr::Parse(filter)->FieldNames())
            if (!main->FindField(f))
                return;
    // For the current record an empty condition leaves the dataset's own filter in place. For
    // other kinds it goes on and switches that filter off, so that all rows are shown.
    if (kind == skCurrent && filter.isEmpty())
        return;
    SetDataSetFilter(*main, filter, options);
}

// Covers each report whose run has not ended, so two runs open side by side can avoid giving their
// queries the same name. It relies on registered reports having a run state, which BeginPrepare
// and EndPrepare ensure by their order.
bool ReportQueryNameBusy(const QString& name)
{
    for (const TReportRec* r : RunsInProgress())
        for (const auto& ds : r->Run().PreparedDataSets)
            if (ds->Name() == name)
                return true;
    return false;
}

void TReportRec::BeginPrepare()
{
    // A run still open is ended first, so its tables get their filters back before a new run could
    // save the changed ones as the original state.
    EndPrepare();
    m_run = std::make_unique<TReportRunState>();
    RunsInProgress().insert(this);
}

// Valid between BeginPrepare and EndPrepare. The reference must not be kept past EndPrepare, which
// destroys the state.
TReportRunState& TReportRec::Run() const
{
    Q_ASSERT(m_run);
    return *m_run;
}

void TReportRec::MarkIncomplete()
{
    if (m_run)
        m_run->Incomplete = true;
}

bool TReportRec::IsIncomplete() const { return m_run && m_run->Incomplete; }

namespace {

TFilterInfo SavedFilterState(TFTable& t)
{
    TFilterInfo f;
    f.Filter = t.Filter();
    f.Filtered = t.Filtered();
    f.Options = t.FilterOptions();
    f.OnFilterRecord = t.OnFilterRecord();
    // A position is taken only where there is a row to return to; HasPosition tells RestoreFilters
    // whether the bookmark means anything.
    if (t.Active() && !t.IsEmpty()) {
        f.Position = t.GetBookmark();
        f.HasPosition = !f.Position.isEmpty();
    }
    return f;
}

}  // namespace

// Fills FilterInfos so that entry i belongs to DataSets entry i. A table that cannot be found
// still gets an empty place, as skipping it would shift the states of those after it.
void TReportRec::SaveFilters()
{
    TReportRunState& r = *m_run;
    r.FilterInfos.clear();
    for (const TDataSetEntry& e : r.DataSets) {
        TFTable* t = e.Table ? e.Table : FindTableByName(e.Name);
        if (!t) {
            r.FilterInfos.emplace_back(std::nullopt);
            continue;
        }
        r.FilterInfos.emplace_back(SavedFilterState(*t));
    }
}

// Adds a table to a run already under way, so that EndPrepare returns its filter and position too.
// It has to be called before the table is changed, because the state is read at this moment.
void TReportRec::LendTable(TFTable* table)
{
    if (!m_run || !table)
        return;
    TReportRunState& r = *m_run;
    // A table already listed keeps the state saved earlier; saving again could record a filter the
    // run itself had set.
    for (const TDataSetEntry& e : r.DataSets)
        if ((e.Table ? e.Table : FindTableByName(e.Name)) == table)
            return;
    const QString name = table->Name();
    // A named window table is stored without its pointer and found by name later. A table without
    // a name could not be found that way, so its pointer is kept.
    r.DataSets.push_back({name, !name.isEmpty() && IsWindowTable(name) ? nullptr : table});
    // Pads the list so the new state gets the same index as its table. If a third table is lent
    // while no states are saved yet, two empty places come first and its state lands at index 2.
    r.FilterInfos.resize(r.DataSets.size() - 1);
    r.FilterInfos.emplace_back(SavedFilterState(*table));
}

void TReportRec::RestoreFilters()
{
    TReportRunState& r = *m_run;
    // Both lengths limit the loop because a run can end before SaveFilters was reached; then there
    // are no states and nothing has to be put back.
    for (size_t i = 0; i < r.DataSets.size() && i < r.FilterInfos.size(); ++i) {
        const auto& saved = r.FilterInfos[i];
        if (!saved)
            continue;
        TFTable* t = r.DataSets[i].Table ? r.DataSets[i].Table : FindTableByName(r.DataSets[i].Name);
        if (!t)
            continue;
        // Compared first so that a table the run left alone is not filtered anew. Filter handlers
        // are compared just by whether one is set.
        if (t->Filter() != saved->Filter || t->Filtered() != saved->Filtered || t->FilterOptions() != saved->Options) {
            // Filtering goes off before the parts are exchanged and gets its saved value last, so
            // the rows are not filtered by a mixture of old and new settings.
            t->SetFiltered(false);
            t->SetOnFilterRecord(saved->OnFilterRecord);
            t->SetFilterOptions(saved->Options);
            t->SetFilter(saved->Filter);
            t->SetFiltered(saved->Filtered);
        } else if (bool(t->OnFilterRecord()) != bool(saved->OnFilterRecord)) {
            t->SetOnFilterRecord(saved->OnFilterRecord);
        }
        // Follows the filter, since the row may be hidden until the old filter is back. A row
        // deleted in the meantime fails the check, and the table stays where it is.
        if (saved->HasPosition && t->Active() && t->BookmarkValid(saved->Position))
            t->GotoBookmark(saved->Position);
    }
}

void TReportRec::EndPrepare()
{
    if (!m_run)
        return;
    TReportRunState& r = *m_run;
    // Done while the controls are still disabled, so grids do not follow the changes of filter and
    // position.
    try {
        RestoreFilters();
    } catch (const std::exception&) {
        // A table that cannot be filtered back any more (closed meanwhile)
        // keeps what it has; the run still ends.
    }
    for (const TDataSetEntry& e : r.DataSets) {
        TFTable* t = e.Table ? e.Table : FindTableByName(e.Name);
        // Tables added by LendTable were not disabled by it, hence the test before enabling.
        if (t && t->ControlsDisabled())
            t->EnableControls();
    }
    // Details before their masters: in the reverse order of making.
    while (!r.PreparedDataSets.empty())
        r.PreparedDataSets.pop_back();
    // Dropped after the queries are gone, as those may still be reading these tables. Each table
    // has its own try, so one failure does not keep the rest from being dropped.
    for (const TRunWorkTable& w : r.WorkTables) {
        try {
            if (w.Database && w.Database->isOpen() && w.Database->tableExists(w.Name))
                w.Database->dropTable(w.Name);
        } catch (const std::exception&) {
            // A work database already gone takes its tables with it.
        }
    }
    // Unregistered before the state is freed, because ReportQueryNameBusy calls Run on each
    // registered report.
    RunsInProgress().remove(this);
    m_run.reset();
}

// Gives query fields the look of table fields with the same name. The first listed table that has
// the field decides, even when its format is empty. Only tables already in DataSets are seen, so
// in PrepareSteps those of earlier Data sections count.
void TReportRec::CopyFieldFormats(TDataSet& dataSet) const
{
    if (!m_run)
        return;
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        dataset::TField* target = dataSet.Fields(i);
        for (const TDataSetEntry& e : m_run->DataSets) {
            TFTable* t = e.Table ? e.Table : FindTableByName(e.Name);
            const dataset::TField* source = t ? t->FindField(target->FieldName()) : nullptr;
            if (!source)
                continue;
            if (!source->DisplayFormat().isEmpty())
                target->SetDisplayFormat(source->DisplayFormat());
            target->SetDisplayWidth(source->DisplayWidth());
            break;
        }
    }
}

bool TReportRec::Prepare(const TPrepareRequest& request)
{
    Q_ASSERT(m_run);
    // Declared outside the try and filled by PrepareSteps through a reference, so that an error
    // message can carry the table's label as its caption.
    TFTable* marked = nullptr;
    try {
        return PrepareSteps(request, marked);
    } catch (const dataset::EAbort&) {
        return false;
    } catch (const std::exception& e) {
        MsgBoxInfo(marked ? marked->DisplayLabel() : QString(), ErrorText(e));
        return false;
    }
}

bool TReportRec::PrepareSteps(const TPrepareRequest& rq, TFTable*& marked)
{
    TReportRunState& R = *m_run;
    const QString file = FullFileName();
    TExIniFile ini(file);
    R.MarginsFromTemplate = ini.ReadBool(kRunNastaveni, QStringLiteral("OkrajeZPredlohy"), false);
    marked = FindTableByName(ini.ReadString(kRunNastaveni, QStringLiteral("ZdrojOznacenychZaznamu"), QString()));
    TFTable* periodTable = FindTableByName(ini.ReadString(kRunNastaveni, QStringLiteral("ZdrojProObdobi"), QString()));
    // A description that names no table for the period, or one that is not found, applies it to
    // the table of marked records.
    if (!periodTable)
        periodTable = marked;
    // An edit in progress is stored first, because the queries read the database and would miss
    // it. If the row is still being edited after Post, the preparation stops with false and no
    // further message.
    if (marked && (marked->State() == TDataSetState::dsEdit || marked->State() == TDataSetState::dsInsert)) {
        try {
            marked->Post();
        } catch (const std::exception&) {
        }
        if (marked->State() == TDataSetState::dsEdit || marked->State() == TDataSetState::dsInsert)
            return false;
    }
    R.SmallerThanA4 = !ini.ReadBool(kRunNastaveni, QStringLiteral("A4"), true);
    R.SmallerHeight = ini.ReadInteger(kRunNastaveni, QStringLiteral("MensiA4Vyska"), 0);
    R.SmallerWidth = ini.ReadInteger(kRunNastaveni, QStringLiteral("MensiA4Sirka"), 0);
    R.SmallerPlacement = rq.SmallerPlacement;

    // A period whose start lies after its end selects nothing: the report
    // that reads a period is refused before anything is prepared.
    QStringList periodKeys;
    ini.ReadSection(QStringLiteral("Obdobi"), periodKeys);
    periodKeys.removeAll(QString());
    if (!periodKeys.isEmpty() && rq.FromActive && rq.ToActive && rq.DateFrom.isValid() && rq.DateTo.isValid() &&
        rq.DateFrom > rq.DateTo)
        throw Exception(QStringLiteral("Počátek období %1 leží za jeho koncem %2. Sestava nebyla připravena.")
                            .arg(CzechDateText(rq.DateFrom), CzechDateText(rq.DateTo)));

    const TPeriodCondition period =
        ReadPeriodCondition(ini, periodTable, rq.DateFrom, rq.DateTo, rq.FromActive, rq.ToActive);
    const TSelectionDescription sel = BuildSelectionDescription(marked, rq.SelectionKind);
    // The current record of the window's table: there must be one, and it
    // must still be stored (another station may have deleted it).
    if (rq.SelectionKind == skCurrent && marked) {
        if (!marked->Active() || marked->IsEmpty())
            throw Exception(QStringLiteral("Není vybrán žádný záznam, sestava nebyla připravena."));
        // The check needs a stored table and a key condition; with either missing it is skipped
        // and the row on screen is taken as it is.
        const QString table = marked->Database() && !marked->TableName().isEmpty()
                                  ? marked->Database()->findTable(marked->TableName())
                                  : QString();
        if (!table.isEmpty() && !sel.SelectionSql.isEmpty()) {
            db::SqlBuilder stored;
            stored.raw(QStringLiteral("select count(*) from ")).ident(table);
            stored.where(sel.SelectionSql);
            if (marked->Database()->scalar(stored).toLongLong() == 0)
                throw Exception(
                    QStringLiteral("Vybraný záznam již neexistuje, byl mezitím smazán. Sestava nebyla připravena."));
        }
    }

    R.TemplateFile = ReadTemplateFile();
    R.FromDataModule = false;
    // Used twice, for the template the description names and for the one a routine may put in its
    // place. An empty name passes, as it asks for the automatic template.
    auto refuseForeignTemplate = [](const QString& templateFile) {
        if (!templateFile.isEmpty() && !IsFirstEngineTemplate(templateFile))
            throw Exception(QStringLiteral("Předlohu %1 nelze použít: program tiskne jen předlohy s příponou .qr2.")
                                .arg(templateFile));
    };
    refuseForeignTemplate(R.TemplateFile);

    // The condition for the markers in the Data queries. Current and marked records go in by their
    // keys without the period, and the other kinds bring the period alone. A saved filter is not
    // part of it: it reaches the routine or FilterMainDataSet instead.
    db::SqlBuilder range;
    switch (rq.SelectionKind) {
        case skCurrent:
            range = sel.SelectionSql;
            break;
        case skMarked:
            range = sel.SelectionSql;
            // Refused here because an empty condition would just remove the markers and the report
            // would print all records.
            if (range.isEmpty())
                throw Exception(QStringLiteral("Není označen žádný záznam."));
            break;
        default:
            range = period.Sql;
            break;
    }
    const QString description = (rq.SelectionKind == skAll || rq.SelectionKind == skFilter)
                                    ? sel.Description + QStringLiteral("\r\n") + period.Text
                                    : sel.Description;

    QString rawOrderBy;
    QString rawOrderFields;
    QStringList sections;
    ini.ReadSections(sections);
    // Sections are taken in the order the file lists them. Main dataset, source name and ordering
    // are overwritten as the loop goes, so the last Data section to set them decides.
    for (const QString& section : sections) {
        if (!section.startsWith(QStringLiteral("Data"), Qt::CaseInsensitive))
            continue;
        const QString source = ini.ReadString(section, QStringLiteral("Zdroj"), QString());
        R.SourceName = source;
        R.MarkedSource = marked;
        rawOrderBy = ini.ReadString(section, QStringLiteral("OrderBy"), QString());
        rawOrderFields = ini.ReadString(section, QStringLiteral("OrderFlds"), QString());
        R.FromDataModule = source == QStringLiteral("Datamodul");
        if (R.FromDataModule) {
            const QStringList names =
                ini.ReadString(section, QStringLiteral("Tabulky"), QString()).split(QLatin1Char(';'));
            // Walked from the end so that the first table listed becomes the main dataset: "A;B;C"
            // is taken as C, B, A and leaves A in MainDataSet.
            for (auto it = names.crbegin(); it != names.crend(); ++it) {
                const QString name = it->trimmed();
                TFTable* t = FindTableByName(name);
                if (!t)
                    continue;
                R.DataSets.push_back({name, IsWindowTable(name) ? nullptr : t});
                R.DataSetNames << name;
                // Keeps the windows still while the report moves through the table; EndPrepare
                // enables the controls again.
                t->DisableControls();
                R.MainDataSet = t;
            }
            continue;
        }
        const QString text = ReadIniSectionText(file, source);
        if (text.trimmed().isEmpty())
            continue;
        const QString dbName = ini.ReadString(section, QStringLiteral("Database"), QString());
        db::Database* database = FindReportDatabase(dbName);
        if (!database)
            throw Exception(QStringLiteral("Databáze %1 uvedená v popisu sestavy %2 není známa.").arg(dbName, file));
        QList<QPair<QString, QVariant>> params;
        // The range goes in before the naming, so that its values are the ones that get the
        // reserved parameter names.
        const QString sql = NamedParameters(ApplyRangeToSql(text, range), params);
        auto query = std::make_unique<dataset::TQuery>(database);
        query->SetName(source);
        query->SetSQL(sql);
        for (const auto& p : params)
            query->ParamByName(p.first).SetValue(p.second);
        const QString parSection = source + QStringLiteral("Parametry");
        // The main dataset so far, from a table or an earlier query, serves as master. A query
        // that depends on another must therefore stand after it in the description.
        TDataSet* master = R.MainDataSet;
        for (int i = 0; i < query->ParamCount(); ++i) {
            dataset::TParam& p = query->Params(i);
            if (p.Name().startsWith(QStringLiteral("pelornRozsah")))
                continue;
            // A parameter is filled from the period if its entry says Od or Do, and otherwise from
            // the master's current row when a field has the same name. A parameter that fits
            // neither is left as the query has it.
            const QString kind = ini.ReadString(parSection, p.Name(), QString()).trimmed();
            if (kind.compare(QStringLiteral("Od"), Qt::CaseInsensitive) == 0)
                p.SetValue(rq.DateFrom);
            else if (kind.compare(QStringLiteral("Do"), Qt::CaseInsensitive) == 0)
                p.SetValue(rq.DateTo);
            else if (master && master->Active() && master->FindField(p.Name()))
                p.SetValue(master->FieldByName(p.Name())->Value());
            // The list ends up holding the range values and the query's own parameters, since the
            // check before opening needs them all.
            params.append({p.Name(), p.Value()});
        }
        bool isDetail = false;
        for (int i = 0; i < query->ParamCount(); ++i)
            if (master && master->FindField(query->Params(i).Name()))
                isDetail = true;
        try {
            // The statement is checked before it is opened, and the opening itself runs inside a
            // reading scope that ends with this block. A failure of any of these is raised again
            // with the names of the query and the description file.
            db::checkReadingQuery(*database, sql, params, db::tablesReportsMayNotRead());
            db::ReadingScope scope(*database);
            query->Open();
        } catch (const std::exception& e) {
            throw Exception(
                QStringLiteral("Dotaz %1 popisu sestavy %2 nelze použít:\n%3").arg(source, file, ErrorText(e)));
        }
        CopyFieldFormats(*query);
        // The plain pointer stays good after the query is moved into PreparedDataSets, because
        // moving a unique_ptr does not move the object it owns.
        if (isDetail)
            R.DetailLinks.push_back({query.get(), master});
        R.MainDataSet = query.get();
        R.DataSetNames << source;
        R.PreparedDataSets.push_back(std::move(query));
    }

    // An ordering chosen for this run replaces both orderings of the description.
    if (!rq.OrderBy.isEmpty())
        rawOrderBy = rawOrderFields = rq.OrderBy;
    // The ordering handed to the routine names fields of the main dataset
    // only, quoted as identifiers; other names are skipped.
    const QString orderBy = QuotedFieldList(R.MainDataSet, rawOrderBy, QLatin1Char(','));
    const QString orderFieldList = QuotedFieldList(R.MainDataSet, rawOrderFields, QLatin1Char(';'));
    const QStringList orderFields = orderFieldList.isEmpty() ? QStringList() : QStringList{orderFieldList};

    const TReportType* routine = TReportTypes::Instance().Find(GetTypeNumber());
    // Has to follow the loop that fills DataSets and precede the routine and FilterMainDataSet,
    // the first steps here that may change the tables' filters.
    SaveFilters();
    R.DetachDataSet = false;
    R.Description = description;
    bool prepared = true;
    TReportMargins margins = rq.Margins;
    if (routine) {
        TrppInfo info;
        info.Report = this;
        info.DataSet = R.MainDataSet;
        info.DataSetNames = R.DataSetNames;
        info.Purpose = rq.Purpose;
        info.TemplateFile = R.TemplateFile;
        info.SelectionKind = rq.SelectionKind;
        info.SelectionFilter = sel.SelectionFilter;
        info.PeriodFilter = period.Filter;
        info.FilterOptions = sel.FilterOptions;
        info.SelectionSql = sel.SelectionSql;
        info.PeriodSql = period.Sql;
        info.OrderBy = orderBy;
        info.OrderFields = orderFields;
        // A bound that is switched off reaches the routine as a null date, whatever date the
        // request still holds.
        info.DateFrom = rq.FromActive ? rq.DateFrom : QDate();
        info.DateTo = rq.ToActive ? rq.DateTo : QDate();
        info.Margins = rq.Margins;
        info.Description = description;
        // A routine that answers false does not end the function: its results are still taken over
        // and the template settled, and the false is returned at the end.
        prepared = routine->Routine(info);
        // The routine may have exchanged the dataset, names, template, margins or description, so
        // the run takes them back from the info before going on.
        R.MainDataSet = info.DataSet;
        R.DataSetNames = info.DataSetNames;
        R.TemplateFile = info.TemplateFile;
        margins = info.Margins;
        R.Description = info.Description;
        R.EmailAddress = info.EmailAddress;
        refuseForeignTemplate(R.TemplateFile);
    } else {
        FilterMainDataSet(R.MainDataSet, rq.SelectionKind, sel.SelectionFilter, sel.FilterOptions, period.Filter);
    }
    R.Margins = margins;
    if (R.TemplateFile.isEmpty()) {
        R.TemplateGiven = false;
        if (R.MainDataSet) {
            R.MainDataSet->DisableControls();
            R.AutoTemplate = ReadAutoTemplateSettings(ini);
            R.MainDataSet->EnableControls();
            // Captions from the description are written to fields of a query, which go away with
            // the run. On a listed data module table they would outlast the report and show up in
            // its grids, so such a table is left alone.
            bool fromTables = false;
            for (const TDataSetEntry& e : R.DataSets)
                fromTables = fromTables || (e.Table && e.Table == R.MainDataSet);
            if (!fromTables) {
                for (const QString& line : R.AutoTemplate->Captions) {
                    const int eq = line.indexOf(QLatin1Char('='));
                    // A line needs a name before its "=". "Castka=Cena" relabels the field Castka,
                    // while "Castka=" and names of unknown fields change nothing.
                    if (eq <= 0)
                        continue;
                    dataset::TField* f = R.MainDataSet->FindField(line.left(eq).trimmed());
                    const QString caption = line.mid(eq + 1);
                    if (f && !caption.isEmpty())
                        f->SetDisplayLabel(caption);
                }
            }
            // Without a generator the run keeps the settings just read, and TemplateGiven false
            // tells that no template file was supplied.
            if (Generator())
                Generator()->Generate(*this, *R.MainDataSet, *R.AutoTemplate, margins);
        }
    } else {
        R.TemplateGiven = true;
    }
    return prepared;
}

}  // namespace pelorn::reports
