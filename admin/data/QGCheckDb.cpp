/*
 * Checks the selected tables of a data folder against their definitions and, depending on the
 * mode, repairs them, looks for detail rows without a master and compacts. CheckDatabase takes the
 * tables one after another; a table that is missing, cannot be verified or stays damaged skips the
 * orphan search and compacting. Findings go out through TReporter, whose callbacks can cancel the
 * run by an exception. Pending orphans, rebuilt files and compacted files are kept in static
 * stores that outlive a call. The last two are matched by run stamp and file, because one SQLite
 * file holds many tables and is rebuilt or compacted once in a run.
 */
#include "admin/data/QGCheckDb.h"

#include "foundation/FExIniFiles.h"
#include "platform/db/Database.h"
#include "platform/db/DbMaintenance.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QDir>
#include <QFileInfo>

#include <cmath>
#include <map>

namespace pelorn::admin {

using db::SqlBuilder;

// The base class gets a byte string for what(), while m_message keeps the QString, so that a
// handler can join it to its own text without converting it back.
EInvalidCheckRule::EInvalidCheckRule(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

namespace {

// --- pending orphans ------------------------------------------------------------

struct TPendingOrphan {
    QString Table;  // upper case
    // Primary key values in the order PrimaryKeyOf gives the fields; Find compares the lists
    // position by position, so the order is part of the identity.
    QVariantList Key;
    // The pass that last met this orphan. When it equals the Pass of the store, the row was
    // already counted in the current pass.
    int Pass = 0;
};

// Orphan rows that were found and not deleted at the time, kept across calls of CheckDatabase for
// one folder. They let orphans spread down a chain: if A is the master of B and B the master of C,
// a B row without its A stays in the table, yet its C rows are then found as orphans too.
struct TPendingOrphans {
    std::vector<TPendingOrphan> Entries;
    QString Folder;
    int Pass = 0;

    // The pointer leads into Entries, so it holds only until the next Add that appends.
    TPendingOrphan* Find(const QString& table, const QVariantList& key)
    {
        const QString upper = table.toUpper();
        for (TPendingOrphan& e : Entries)
            if (e.Table == upper && e.Key == key)
                return &e;
        return nullptr;
    }
    // A known key only gets its pass renewed, so a row has one entry however many rules or passes
    // meet it.
    void Add(const QString& table, const QVariantList& key)
    {
        if (TPendingOrphan* e = Find(table, key))
            e->Pass = Pass;
        else
            Entries.push_back({table.toUpper(), key, Pass});
    }
    bool HasTable(const QString& table) const
    {
        const QString upper = table.toUpper();
        for (const TPendingOrphan& e : Entries)
            if (e.Table == upper)
                return true;
        return false;
    }
    // Has to run before the orphan search of a folder. The same folder again raises the pass and
    // keeps the entries: an orphan noted in pass 1 differs from pass 2 and is counted once more.
    // Another folder drops them, since their keys belong to other tables. The paths are cleaned
    // and compared without case.
    void Examine(const QString& folder)
    {
        if (QDir::cleanPath(folder).compare(QDir::cleanPath(Folder), Qt::CaseInsensitive) != 0) {
            Entries.clear();
            Folder = folder;
            Pass = 1;
        } else {
            ++Pass;
        }
    }
};

TPendingOrphans& Pending()
{
    static TPendingOrphans pending;
    return pending;
}

// Databases rebuilt in a run, with what the rebuild could not keep:
// reported when their tables come up, in whichever folder.
struct TSalvageRecord {
    QString RunStamp;
    QString File;
    db::SalvageResult Result;
    // Tables whose loss was already announced, so that one rebuild is not reported twice for the
    // same table.
    QStringList Reported;
};
std::vector<TSalvageRecord>& Salvages()
{
    static std::vector<TSalvageRecord> salvages;
    return salvages;
}
// Stamp and file must both match, so a rebuild of an earlier run does not stop one in this run.
// The pointer holds until the next record is pushed to the vector.
TSalvageRecord* FindSalvage(const QString& runStamp, const QString& file)
{
    for (TSalvageRecord& r : Salvages())
        if (r.RunStamp == runStamp && r.File == file)
            return &r;
    return nullptr;
}

// Databases compacted in a run (SQLite compacts the whole file at once).
std::vector<std::pair<QString, QString>>& Compacted()
{
    // Pairs of run stamp and database file. Pairs of other runs stay in the list but do not match
    // a new stamp.
    static std::vector<std::pair<QString, QString>> compacted;
    return compacted;
}

QString StoredName(const QString& tableFile) { return db::storedTableName(tableFile); }

// The column of the table as stored, found without case; empty when absent.
QString FindColumn(const QList<QPair<QString, QString>>& columns, const QString& name)
{
    // The wanted name is trimmed because splitting a rule line at ';' leaves blanks: "Rok; Cislo"
    // gives "Rok" and " Cislo".
    for (const auto& c : columns)
        if (c.first.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return c.first;
    return {};
}

[[noreturn]] void RaiseInvalidRule(const QString& detail, const TCheckRule& rule)
{
    // One arg() call with all the values fills the places in a single pass, so a "%2" inside a
    // name read from the file is not taken for a place to fill.
    throw EInvalidCheckRule(
        QStringLiteral("Invalid file %1 for detail %2: \rMaster=%3\rMaster fields=%4\rDetail fields=%5")
            .arg(QStringLiteral("OCHECK.INI"), detail, rule.Master, rule.MasterFields.join(u';'),
                 rule.DetailFields.join(u';')));
}

// A rule resolved against the schema: stored names only.
struct TResolvedRule {
    QString Master;
    // MasterFields and DetailFields run in parallel: the field at index i of one is linked to the
    // field at index i of the other.
    QStringList MasterFields;
    QStringList DetailFields;
    // Empty when the master has no primary key; DetailsOfPendingMasters then finds nothing for the
    // rule.
    QStringList MasterKey;
};

// A table without a primary key gives an empty list rather than an error, and the caller decides
// what that means: FindOrphans refuses such a detail table but accepts such a master.
QStringList PrimaryKeyOf(db::Database& database, const QString& stored)
{
    const db::TableDef def = database.tableDef(stored);
    const db::IndexDef* pk = def.primaryKey();
    if (!pk)
        return {};
    QStringList fields;
    for (const QString& f : pk->fields)
        if (const db::FieldDef* fd = def.field(f))
            fields.append(fd->name);
    return fields;
}

TResolvedRule Resolve(db::Database& database, const QString& detail, const QString& detailStored,
                      const TCheckRule& rule)
{
    // Both lists are walked with one index below. Three master fields against two detail fields
    // would read past the end of the shorter list, and an empty rule would give a query without a
    // condition.
    if (rule.MasterFields.isEmpty() || rule.MasterFields.size() != rule.DetailFields.size())
        RaiseInvalidRule(detail, rule);
    TResolvedRule r;
    r.Master = database.findTable(StoredName(rule.Master));
    if (r.Master.isEmpty())
        RaiseInvalidRule(detail, rule);
    const auto masterColumns = database.connection().tableColumns(r.Master);
    const auto detailColumns = database.connection().tableColumns(detailStored);
    for (int i = 0; i < rule.MasterFields.size(); ++i) {
        const QString m = FindColumn(masterColumns, rule.MasterFields.at(i));
        const QString d = FindColumn(detailColumns, rule.DetailFields.at(i));
        if (m.isEmpty() || d.isEmpty())
            RaiseInvalidRule(detail, rule);
        r.MasterFields.append(m);
        r.DetailFields.append(d);
    }
    r.MasterKey = PrimaryKeyOf(database, r.Master);
    return r;
}

QVariantList RowValues(db::Statement& st, int from, int count)
{
    QVariantList values;
    for (int i = 0; i < count; ++i)
        values.append(st.value(from + i));
    return values;
}

// Detail keys whose link fields match no master row.
std::vector<QVariantList> DetailsWithoutMaster(db::Database& database, const QString& detail,
                                               const QStringList& detailKey, const TResolvedRule& rule)
{
    // For the key ID and a link from X to Y the text reads: select d.ID from D d where not exists
    // (select 1 from M m where (m.X = d.Y or (m.X is null and d.Y is null))). Further link fields
    // are joined with "and", so a master has to match in all of them.
    SqlBuilder q;
    q.raw(QStringLiteral("select "));
    for (int i = 0; i < detailKey.size(); ++i) {
        if (i)
            q.raw(QStringLiteral(", "));
        q.raw(QStringLiteral("d.")).ident(detailKey.at(i));
    }
    q.raw(QStringLiteral(" from ")).ident(detail).raw(QStringLiteral(" d where not exists (select 1 from "));
    q.ident(rule.Master).raw(QStringLiteral(" m where "));
    for (int i = 0; i < rule.MasterFields.size(); ++i) {
        if (i)
            q.raw(QStringLiteral(" and "));
        // A NULL link finds a master whose field is NULL, as a search by
        // value does.
        q.raw(QStringLiteral("(m."))
            .ident(rule.MasterFields.at(i))
            .raw(QStringLiteral(" = d."))
            .ident(rule.DetailFields.at(i));
        q.raw(QStringLiteral(" or (m.")).ident(rule.MasterFields.at(i)).raw(QStringLiteral(" is null and d."));
        q.ident(rule.DetailFields.at(i)).raw(QStringLiteral(" is null))"));
    }
    q.raw(QStringLiteral(")"));
    // The keys are gathered whole and the statement ends with this function, so no query is still
    // reading the table when FindOrphans deletes from it.
    std::vector<QVariantList> keys;
    db::Statement st = database.prepare(q);
    while (st.next())
        keys.push_back(RowValues(st, 0, int(detailKey.size())));
    return keys;
}

// Detail keys whose every master row is itself a pending orphan.
std::vector<QVariantList> DetailsOfPendingMasters(db::Database& database, const QString& detail,
                                                  const QStringList& detailKey, const TResolvedRule& rule)
{
    // Works in two steps: first the link values of the pending masters are read, then the details
    // of those values are collected, provided that no other master has the same values.
    std::vector<QVariantList> keys;
    TPendingOrphans& pending = Pending();
    if (rule.MasterKey.isEmpty() || !pending.HasTable(rule.Master))
        return keys;
    const QString upper = rule.Master.toUpper();
    std::vector<QVariantList> linkValues;
    for (const TPendingOrphan& e : pending.Entries) {
        if (e.Table != upper || e.Key.size() != rule.MasterKey.size())
            continue;
        SqlBuilder q;
        q.raw(QStringLiteral("select ")).identList(rule.MasterFields).raw(QStringLiteral(" from ")).ident(rule.Master);
        q.where(SqlBuilder::equals(rule.MasterKey, e.Key));
        db::Statement st = database.prepare(q);
        // A pending master that has since left the table gives no row and is passed over. Equal
        // link values of several masters are kept once, so their details are not listed
        // repeatedly.
        if (st.next()) {
            QVariantList values = RowValues(st, 0, int(rule.MasterFields.size()));
            if (std::find(linkValues.begin(), linkValues.end(), values) == linkValues.end())
                linkValues.push_back(values);
        }
    }
    for (const QVariantList& values : linkValues) {
        // Any master of these values that is not pending keeps its details.
        bool allPending = true;
        {
            SqlBuilder q;
            q.raw(QStringLiteral("select ")).identList(rule.MasterKey).raw(QStringLiteral(" from ")).ident(rule.Master);
            q.where(SqlBuilder::equals(rule.MasterFields, values));
            db::Statement st = database.prepare(q);
            while (st.next())
                if (!pending.Find(rule.Master, RowValues(st, 0, int(rule.MasterKey.size()))))
                    allPending = false;
        }
        // Example: masters 5 and 9 both have the link value "A" and only 5 is pending. Master 9
        // still owns the details of "A", so none of them is an orphan.
        if (!allPending)
            continue;
        SqlBuilder q;
        q.raw(QStringLiteral("select ")).identList(detailKey).raw(QStringLiteral(" from ")).ident(detail);
        q.where(SqlBuilder::equals(rule.DetailFields, values));
        db::Statement st = database.prepare(q);
        while (st.next())
            keys.push_back(RowValues(st, 0, int(detailKey.size())));
    }
    return keys;
}

}  // namespace

// The folder is forgotten too, so the next Examine starts again at pass 1 even for the folder
// checked last.
void ClearPendingOrphans() { Pending() = TPendingOrphans(); }

std::vector<std::pair<QString, std::vector<TCheckRule>>> ReadCheckRules(const QString& folder)
{
    std::vector<std::pair<QString, std::vector<TCheckRule>>> result;
    const QString file = QDir(folder).filePath(QStringLiteral("OCHECK.INI"));
    if (!QFileInfo::exists(file))
        return result;
    TExIniFile ini(file);
    QStringList sections;
    ini.ReadSections(sections);
    for (const QString& section : sections) {
        std::vector<TCheckRule> rules;
        // Numbering ends at the first gap: with rules 1 and 3 complete and no MASTER2, only rule 1
        // is read.
        for (int n = 1;; ++n) {
            const QString master = ini.ReadString(section, QStringLiteral("MASTER%1").arg(n), QString()).trimmed();
            const QString mfields = ini.ReadString(section, QStringLiteral("MFIELDS%1").arg(n), QString()).trimmed();
            const QString dfields = ini.ReadString(section, QStringLiteral("DFIELDS%1").arg(n), QString()).trimmed();
            if (master.isEmpty() || mfields.isEmpty() || dfields.isEmpty())
                break;
            TCheckRule rule;
            // Folder and last extension are cut off before ".DB" is added, so "X/Kauta.DBF" and
            // "Kauta" both become "Kauta.DB".
            rule.Master = QFileInfo(master).completeBaseName() + QStringLiteral(".DB");
            rule.MasterFields = mfields.split(u';');
            rule.DetailFields = dfields.split(u';');
            rules.push_back(rule);
        }
        if (!rules.empty())
            result.emplace_back(section, rules);
    }
    return result;
}

// For each rule, rows without a master are joined with rows whose masters are all pending. A
// deleted row raises both counters; a row that stays raises only found and becomes pending. The
// counters are added to and not reset, so the caller has to start them at zero.
void FindOrphans(db::Database& database, const QString& folder, const QString& detailTable,
                 const std::vector<TCheckRule>& rules, bool remove, int& found, int& deleted,
                 const std::function<bool(int)>& progress)
{
    Q_UNUSED(folder);
    const QString detail = database.findTable(StoredName(detailTable));
    if (detail.isEmpty()) {
        // Without rules a missing table is no error; the test also guards front(), which needs a
        // filled vector.
        if (!rules.empty())
            RaiseInvalidRule(detailTable, rules.front());
        return;
    }
    const QStringList detailKey = PrimaryKeyOf(database, detail);
    // Orphans are remembered and deleted by their key, so a row that cannot be named by one could
    // not be handled at all.
    if (detailKey.isEmpty())
        throw EInvalidCheckRule(
            QStringLiteral("Orphans detection/removal requires primary index (table %1)").arg(detail));
    TPendingOrphans& pending = Pending();
    for (const TCheckRule& rule : rules) {
        // Asked anew before each rule, because an earlier rule may have deleted the last row. The
        // names in the remaining rules are then not checked either.
        if (database.rowCount(detail) == 0)
            break;
        const TResolvedRule resolved = Resolve(database, detailTable, detail, rule);
        std::vector<QVariantList> candidates = DetailsWithoutMaster(database, detail, detailKey, resolved);
        for (QVariantList& key : DetailsOfPendingMasters(database, detail, detailKey, resolved))
            if (std::find(candidates.begin(), candidates.end(), key) == candidates.end())
                candidates.push_back(std::move(key));
        int position = 0;
        for (const QVariantList& key : candidates) {
            ++position;
            // With 3 candidates the calls give 33, 67 and 100. An answer of false leaves at once,
            // and rows deleted until then are not brought back here.
            if (progress && !progress(int(std::lround(position * 100.0 / double(candidates.size())))))
                throw EUdrzbaAbort();
            const TPendingOrphan* known = pending.Find(detail, key);
            // A row that breaks rules 1 and 2 and could not be removed under rule 1 carries the
            // current pass and is left out under rule 2. A row known from an earlier pass is
            // counted and, if asked for, tried again.
            if (known && known->Pass == pending.Pass)
                continue;  // counted once in a pass
            ++found;
            bool removed = false;
            if (remove) {
                try {
                    removed = database.exec(SqlBuilder::remove(detail, SqlBuilder::equals(detailKey, key))) > 0;
                } catch (const db::EngineError&) {
                    // A refused delete only means that the row stays: it becomes pending below and
                    // the search goes on with the next one.
                    removed = false;
                }
            }
            if (removed)
                ++deleted;
            else
                pending.Add(detail, key);
        }
    }
    if (progress)
        progress(0);
}

namespace {

// Carries one record through the whole check. CheckDatabase fills in the table's name, count and
// percent, and a report changes only phase, event, code and text. An answer of 2 becomes
// EUdrzbaAbort, so a cancel gets out from nested callbacks without return codes. The parameters
// are held by reference and must outlive the reporter.
class TReporter {
public:
    TReporter(const TCheckDatabaseParams& params) : m_params(params) {}
    TCallbackRecord Record;

    // CheckDatabase uses phase 0 for the check, 1 for the repair, 2 for compacting and 3 for
    // orphans; event 0 is the start, 1 a finding and 2 the end. The defaults clear the code and
    // text of the previous report.
    void operator()(int phase, int event, int code = 0, const QString& text = {})
    {
        Record.Phase = phase;
        Record.Event = event;
        Record.Code = code;
        Record.Text = text;
        if (m_params.OnTableProgress && m_params.OnTableProgress(Record) == 2)
            throw EUdrzbaAbort();
    }
    void Progress(int client, int percent, const QString& text = {})
    {
        if (m_params.OnEngineProgress && m_params.OnEngineProgress(client, percent, text) == 2)
            throw EUdrzbaAbort();
    }

private:
    const TCheckDatabaseParams& m_params;
};

// A count that cannot be read gives -1, the same value a missing table gets, so a damaged table
// still reaches its reports.
std::int64_t SafeRowCount(db::Database& database, const QString& stored)
{
    try {
        return database.rowCount(stored);
    } catch (const db::EngineError&) {
        return -1;
    }
}

// Index problems the definition shows: an index it names that the engine
// does not hold, or holds over other fields than it defines (a primary key
// over exactly its fields, any other index led by its fields).
QStringList MissingIndexes(db::Database& database, const QString& stored, const db::TableDef& def)
{
    QStringList missing;
    const QStringList present = db::storedIndexNames(database, stored);
    // Secondary indexes without a name are called ix1, ix2 and so on in the order of the
    // definition, so reordering them there changes the names looked for.
    int unnamed = 0;
    for (const db::IndexDef& ix : def.indexes) {
        QString name = ix.primary() ? QString() : ix.name;
        if (!ix.primary() && name.isEmpty())
            name = QStringLiteral("ix%1").arg(++unnamed);
        const QString sqlName = db::Database::sqlIndexName(stored, name);
        QString found;
        for (const QString& p : present)
            if (p.compare(sqlName, Qt::CaseInsensitive) == 0)
                found = p;
        const QString shown = ix.primary() ? QStringLiteral("primární") : name;
        if (found.isEmpty()) {
            missing.append(QStringLiteral("Chybí index %1").arg(shown));
            continue;
        }
        const QStringList columns = db::storedIndexColumns(database, found);
        // For defined fields A and B, an index stored over A, B, C passes as an ordinary index but
        // not as the primary key; one over A alone fails as either. The size test also keeps
        // columns.at(i) within range.
        bool same = ix.primary() ? columns.size() == ix.fields.size() : columns.size() >= ix.fields.size();
        for (qsizetype i = 0; same && i < ix.fields.size(); ++i)
            same = columns.at(i).compare(ix.fields.at(i), Qt::CaseInsensitive) == 0;
        if (!same)
            missing.append(QStringLiteral("Chybí index %1 (%2); uložený index je nad %3")
                               .arg(shown, ix.fields.join(QStringLiteral(", ")), columns.join(QStringLiteral(", "))));
    }
    return missing;
}

// CheckDatabase picks the report code by this beginning of the text, so the message and the test
// have to share the constant.
const QString kMissingFieldText = QStringLiteral("Chybí údaj ");

// The fields of the definition the stored table lacks, as problems
// ("Chybí údaj <field>").
QStringList MissingFields(db::Database& database, const db::TableDef& def)
{
    QStringList problems;
    for (const QString& field : database.missingFields(def))
        problems << kMissingFieldText + field;
    return problems;
}

// Reports what a rebuild of the table's file could not keep of this table.
bool ReportSalvageLoss(TReporter& report, TSalvageRecord& salvage, const QString& stored)
{
    for (const db::SalvagedTable& t : salvage.Result.tables) {
        if (t.table.compare(stored, Qt::CaseInsensitive) != 0 || salvage.Reported.contains(t.table))
            continue;
        // Noted before reporting, because the report may throw on a cancel. A later call for the
        // table then returns false.
        salvage.Reported.append(t.table);
        QString text = QStringLiteral("Část záznamů tabulky nelze přečíst");
        if (t.lost > 0)
            text += QStringLiteral(" (známé záznamy: %1)").arg(t.lost);
        text += QStringLiteral("; údaje o nich jsou v tabulce %1. Obnovte data ze zálohy").arg(t.problemTable);
        report(0, 1, kCodeUnrepairable, text);
        return true;
    }
    return false;
}

}  // namespace

void CheckDatabase(const TCheckDatabaseParams& p)
{
    db::Database& database = *p.Database;
    // Points into p.Tables, so the definitions must not change while the check runs.
    std::vector<const db::TableDef*> tables;
    for (const db::TableDef& def : p.Tables)
        if (p.TableName.isEmpty() || StoredName(def.name).compare(StoredName(p.TableName), Qt::CaseInsensitive) == 0)
            tables.push_back(&def);
    if (tables.empty())
        throw std::runtime_error(QStringLiteral("Databáze neobsahuje tabulky").toStdString());
    Pending().Examine(p.Folder);
    const auto rules = ReadCheckRules(p.Folder);
    // The absolute path is the key for Salvages and Compacted, so one file reached by different
    // relative paths is still recognised.
    const QString file = database.isServer() ? database.path() : QFileInfo(database.path()).absoluteFilePath();

    TReporter report(p);
    const int n = int(tables.size());
    for (int k = 0; k < n; ++k) {
        const db::TableDef& def = *tables[k];
        TCallbackRecord& rec = report.Record;
        // rec refers to the record inside the reporter, so this reset clears what the previous
        // table left, and later changes of RecordCount show in the next report.
        rec = TCallbackRecord();
        // The table just begun counts as done: the first of 4 tables shows 25 from its start.
        rec.PercentDone = int(std::lround((k + 1) * 100.0 / n));
        rec.Directory = p.Folder;
        rec.Name = def.storedName();
        rec.Extension = QStringLiteral(".DB");
        const QString stored = database.findTable(def.name);
        rec.RecordCount = stored.isEmpty() ? -1 : SafeRowCount(database, stored);
        report(0, 0);

        if (stored.isEmpty()) {
            report(0, 1, kCodeMissingTable, QStringLiteral("Tabulka chybí"));
            if (p.Mode != 0) {
                report(1, 0);
                try {
                    database.createTable(def);
                    rec.RecordCount = 0;
                    report(1, 2, 0, QStringLiteral("Tabulka vytvořena podle definice"));
                } catch (const db::EngineError& e) {
                    report(1, 2, kCodeException, QStringLiteral("Nemohu opravit tabulku: ") + e.message());
                }
            }
            continue;
        }

        // A rebuild of the file for an earlier table may have left this one short.
        bool tableOk = true;
        if (TSalvageRecord* salvage = FindSalvage(p.RunStamp, file))
            if (ReportSalvageLoss(report, *salvage, stored))
                tableOk = false;

        bool verifyRan = true;
        bool errorsFound = false;
        bool indexesOnly = true;
        // Mode 3 skips the check, so errorsFound stays false and the repair takes the branch that
        // rebuilds indexes, not the one that rebuilds the file.
        if (p.Mode != 3) {
            report.Progress(0, 0, QStringLiteral("data tabulky"));
            QStringList problems;
            try {
                const db::TableIntegrity integrity = db::checkTableIntegrity(database, stored);
                problems = integrity.problems;
                // Tells only about the engine's own findings. Missing indexes and fields are added
                // to the problems afterwards without changing it, so by themselves they do not
                // lead to a rebuild of the file.
                indexesOnly = integrity.indexesOnly;
                const QStringList missing = MissingIndexes(database, stored, def);
                problems += missing;
                problems += MissingFields(database, def);
            } catch (const db::EngineError& e) {
                verifyRan = false;
                tableOk = false;
                report(0, 2, kCodeException, QStringLiteral("Nemohu zkontrolovat tabulku: ") + e.message());
            }
            report.Progress(0, 100, QStringLiteral("data tabulky"));
            if (verifyRan) {
                // The missing field is tested first: with indexesOnly true, the second test would
                // otherwise give it the index code.
                for (const QString& problem : problems)
                    report(0, 1,
                           problem.startsWith(kMissingFieldText)                             ? kCodeMissingField
                           : problem.startsWith(QLatin1String("Chybí index")) || indexesOnly ? kCodeIndex
                                                                                             : kCodeDamagedRows,
                           problem);
                errorsFound = !problems.isEmpty();
                if (errorsFound)
                    tableOk = false;
                report(0, 2, 0);
            }
        }
        if (!verifyRan)
            continue;

        // Mode 0 only reports, mode 1 repairs when the check found something, and modes 2 and
        // above repair regardless.
        const bool repair = p.Mode >= 2 || (p.Mode == 1 && errorsFound);
        if (repair) {
            report(1, 0);
            bool lost = false;
            try {
                if (errorsFound && !indexesOnly) {
                    if (database.isServer() || FindSalvage(p.RunStamp, file)) {
                        // The server guards its own pages; a file rebuilt once in a run is not rebuilt again.
                        report(0, 1, kCodeUnrepairable,
                               QStringLiteral("Vyskytly se neopravitelné chyby. Obnovte data ze zálohy"));
                        continue;
                    }
                    TSalvageRecord record;
                    record.RunStamp = p.RunStamp;
                    record.File = file;
                    record.Result = db::FileSalvage::run(database, p.RunStamp, [&](int percent) {
                        report.Progress(1, percent);
                        return true;
                    });
                    // Stored before anything is reported: a report may throw on a cancel, and the
                    // run must still know that this file was rebuilt. The loss is then marked in
                    // the stored copy, which later tables look at.
                    Salvages().push_back(record);
                    report(0, 1, kCodeDamagedRows,
                           QStringLiteral("Databáze byla znovu sestavena, poškozený soubor je uložen jako %1")
                               .arg(QFileInfo(record.Result.originalKeptAs).fileName()));
                    lost = ReportSalvageLoss(report, Salvages().back(), stored);
                } else {
                    // A table of an earlier build gets the fields the
                    // definition added, with their defaults; its rows stay.
                    database.addMissingFields(def);
                    database.rebuildIndexes(def);
                }
                // The table is checked once more, so success is told from its state and not merely
                // from the lack of an exception.
                const db::TableIntegrity after = db::checkTableIntegrity(database, stored);
                const QStringList missing = MissingIndexes(database, stored, def) + MissingFields(database, def);
                rec.RecordCount = SafeRowCount(database, stored);
                if (after.problems.isEmpty() && missing.isEmpty()) {
                    // When the rebuild lost rows, tableOk stays false and the orphan search and
                    // compacting leave the table alone.
                    tableOk = !lost;
                    if (errorsFound && !lost)
                        report(1, 2, 0, QStringLiteral("Chyby opraveny"));
                    else
                        report(1, 2, 0);
                } else {
                    tableOk = false;
                    report(1, 2, kCodeException,
                           QStringLiteral("Nemohu opravit tabulku: ") + (after.problems + missing).constFirst());
                }
            } catch (const EUdrzbaAbort&) {
                throw;
            } catch (const db::EngineError& e) {
                tableOk = false;
                report(1, 2, kCodeException, QStringLiteral("Nemohu opravit tabulku: ") + e.message());
            }
        }
        if (!tableOk)
            continue;

        // Records without their master, by the folder's rules.
        for (const auto& [section, tableRules] : rules) {
            if (StoredName(section).compare(stored, Qt::CaseInsensitive) != 0)
                continue;
            report(3, 0);
            try {
                int found = 0;
                int deleted = 0;
                const bool remove = p.Mode != 0 && p.RemoveOrphans;
                // The answer is a plain true because a cancel leaves through report.Progress as an
                // exception.
                FindOrphans(database, p.Folder, stored, tableRules, remove, found, deleted, [&](int percent) {
                    report.Progress(2, percent);
                    return true;
                });
                if (found > 0) {
                    report(3, 1, kCodeOrphans,
                           QStringLiteral("Tabulka obsahuje nepřiřazené záznamy (celkem %1)").arg(found));
                    // Of 5 orphans, 5 deleted gives the "all removed" text and 3 deleted the
                    // partial one; with 0 deleted a text follows only if removal was asked for.
                    if (deleted == found)
                        report(3, 1, kCodeOrphans, QStringLiteral("Všechny nepřiřazené záznamy odstraněny"));
                    else if (deleted > 0)
                        report(3, 1, kCodeOrphans,
                               QStringLiteral(
                                   "Odstraněno %1 nepřiřazených záznamů. Některé nepřiřazené záznamy nebyly vymazány.")
                                   .arg(deleted));
                    else if (remove)
                        report(3, 1, kCodeOrphans, QStringLiteral("Nepřiřazené záznamy nelze vymazat"));
                }
                rec.RecordCount = SafeRowCount(database, stored);
                report(3, 2);
            } catch (const EUdrzbaAbort&) {
                throw;
            } catch (const EInvalidCheckRule& e) {
                report(3, 2, kCodeException, QStringLiteral("Nemohu zjistit nepřiřazené záznamy:") + e.message());
            } catch (const db::EngineError& e) {
                report(3, 2, kCodeException, QStringLiteral("Nemohu zjistit nepřiřazené záznamy:") + e.message());
            }
            // Only the first section that names this table is used.
            break;
        }

        if (p.Pack) {
            report(2, 0);
            try {
                const std::pair<QString, QString> key{p.RunStamp, file};
                auto& compacted = Compacted();
                if (database.isServer() || std::find(compacted.begin(), compacted.end(), key) == compacted.end()) {
                    db::compactTable(database, stored);
                    // Noted only after success, so when compacting fails, the next table of the
                    // same file tries again.
                    if (!database.isServer())
                        compacted.push_back(key);
                }
                report(2, 2, 0);
            } catch (const db::EngineError& e) {
                report(2, 2, kCodeException, QStringLiteral("Nemohu zkomprimovat tabulku: ") + e.message());
            }
        }
    }
}

}  // namespace pelorn::admin
