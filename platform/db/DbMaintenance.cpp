/*
 * Checks tables for damage, reads their stored indexes, compacts and analyses them, and rebuilds a
 * damaged SQLite file. The rebuild reads the schema and copies table by table into a new file
 * beside the old one, stepping over unreadable parts and noting them as gaps. For a table with
 * gaps, the old indexes are asked which rows were lost, and a problem table in the new file
 * records the findings. Indexes and the other schema objects follow, the copy is committed, and
 * only then are the files swapped and the Database given a new connection.
 */
#include "platform/db/DbMaintenance.h"

#include "platform/db/Database.h"
#include "platform/db/Driver.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QTemporaryFile>

#include <limits>
#include <map>

namespace pelorn::db {

namespace {

using driver::DriverConnection;
using driver::DriverStatement;
using driver::ValueKind;

QString q(const QString& name) { return quoteIdentifier(name); }

// Messages of SQLite's integrity check that concern an index alone.
bool isIndexOnlyMessage(const QString& message)
{
    // Only the fixed start can be compared, since the rest carries row numbers and names, as in
    // "row 12 missing from index X". A message with any other start makes checkTableIntegrity()
    // clear indexesOnly.
    return message.startsWith(QLatin1String("row ")) ||
           message.startsWith(QLatin1String("wrong # of entries in index")) ||
           message.startsWith(QLatin1String("non-unique entry in index"));
}

// Reads every row of the table, every column, so that a record the pages
// can no longer give back is found. Answers the engine's message, or an
// empty text.
QString readAllRows(DriverConnection& conn, const QString& storedTable)
{
    try {
        auto st = conn.prepare(QStringLiteral("select * from ") + q(storedTable));
        const int columns = st->columnCount();
        while (st->step()) {
            for (int c = 0; c < columns; ++c) {
                // In SQLite a long text or blob continues on overflow pages that are loaded when
                // the value is asked for, so stepping alone would not touch them. Numbers lie in
                // the record itself and need no such read.
                switch (st->columnKind(c)) {
                    case ValueKind::Text:
                        st->columnText(c);
                        break;
                    case ValueKind::Blob:
                        st->columnBlob(c);
                        break;
                    default:
                        break;
                }
            }
        }
    } catch (const EngineError& e) {
        return e.message();
    }
    return {};
}

void copyValue(DriverStatement& from, int column, DriverStatement& to, int index)
{
    // The kind is taken from the value, not from the column's declaration, because SQLite lets
    // rows of one column differ in kind. Result columns count from 0, parameters from 1.
    switch (from.columnKind(column)) {
        case ValueKind::Null:
            to.bindNull(index);
            break;
        case ValueKind::Integer:
            to.bindInt64(index, from.columnInt64(column));
            break;
        case ValueKind::Real:
            to.bindDouble(index, from.columnDouble(column));
            break;
        case ValueKind::Text:
            to.bindText(index, from.columnText(column));
            break;
        case ValueKind::Blob:
            to.bindBlob(index, from.columnBlob(column));
            break;
    }
}

QString describeValue(DriverStatement& st, int column)
{
    switch (st.columnKind(column)) {
        case ValueKind::Null:
            return QStringLiteral("NULL");
        case ValueKind::Integer:
            return QString::number(st.columnInt64(column));
        case ValueKind::Real:
            // Fifteen significant digits keep the text readable: 0.1 stays 0.1, where 17 digits
            // would show 0.10000000000000001.
            return QString::number(st.columnDouble(column), 'g', 15);
        case ValueKind::Text:
            return st.columnText(column);
        case ValueKind::Blob:
            // A blob is shown by its size alone, so 20 bytes give "<20 B>".
            return QStringLiteral("<%1 B>").arg(st.columnBlob(column).size());
    }
    return {};
}

// One object of the SQLite schema. For an index or trigger, table names the table it belongs to;
// sql is the create statement that the salvage runs again in the new file.
struct SchemaEntry {
    QString type;
    QString name;
    QString table;
    QString sql;
};

std::vector<SchemaEntry> readSchema(DriverConnection& conn)
{
    std::vector<SchemaEntry> entries;
    // Automatic indexes have no sql and come back with their table's constraints; names beginning
    // with sqlite_ are reserved for the engine and cannot be created by hand. The escape makes the
    // underscore literal, as it would otherwise match any character. Tables come first because the
    // other objects refer to them, and rowid keeps the stored order within each group.
    auto st = conn.prepare(QStringLiteral(
        "select type, name, tbl_name, sql from sqlite_schema where sql is not null and name not like 'sqlite\\_%' "
        "escape '\\' order by case type when 'table' then 0 when 'index' then 1 else 2 end, rowid"));
    while (st->step())
        entries.push_back({st->columnText(0), st->columnText(1), st->columnText(2), st->columnText(3)});
    return entries;
}

// Copies what can be read of one table from the damaged connection into
// the new one, in rowid order, stepping over parts that cannot be read.
class TableCopier {
public:
    // Keeps references to both connections, which must outlive the copier and the statements it
    // prepares on them.
    TableCopier(DriverConnection& from, DriverConnection& to, const QString& table)
        : m_from(from), m_to(to), m_table(table)
    {
    }

    void run()
    {
        m_columns.clear();
        {
            auto info = m_from.prepare(QStringLiteral("select name from pragma_table_info(?) order by cid"));
            info->bindText(1, m_table);
            while (info->step())
                m_columns.append(info->columnText(0));
        }
        if (m_columns.isEmpty())
            return;
        QStringList quoted;
        for (const QString& c : m_columns)
            quoted.append(q(c));
        // One question mark stands for the rowid and one more is added per column: columns a and b
        // give "(rowid, a, b) values (?, ?, ?)".
        const QString insertSql =
            QStringLiteral("insert into %1(rowid, %2) values (?%3)")
                .arg(q(m_table), quoted.join(QStringLiteral(", ")), QStringLiteral(", ?").repeated(m_columns.size()));
        m_insert = m_to.prepare(insertSql);
        m_select = m_from.prepare(QStringLiteral("select rowid, %1 from %2 where rowid >= ? order by rowid")
                                      .arg(quoted.join(QStringLiteral(", ")), q(m_table)));
        // Rowids may be negative, so the first pass starts at the lowest possible key rather than
        // at 0 or 1.
        std::int64_t from = std::numeric_limits<std::int64_t>::min();
        while (true) {
            const std::optional<std::int64_t> stopped = copyFrom(from);
            // No value means that the pass reached the end of the table; otherwise it holds the
            // last key before the damage.
            if (!stopped)
                break;
            // A damaged part: find the first key from which reading works again.
            const std::optional<std::int64_t> resume = findResumePoint(*stopped);
            m_gaps.push_back({*stopped, resume});
            if (!resume)
                break;
            from = *resume;
        }
    }

    const QSet<std::int64_t>& copied() const { return m_copied; }
    const QStringList& columns() const { return m_columns; }
    // Damaged parts: read up to the first key; reading went on after the second (none: not at all).
    const std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>>& gaps() const { return m_gaps; }

private:
    // Copies rows with rowid >= from until the end (no value) or an error
    // (then the last rowid copied, or from - 1 when none).
    std::optional<std::int64_t> copyFrom(std::int64_t from)
    {
        // The lowest key stays as it is, since one less would overflow. writeProblemTable() reads
        // that value as the beginning of the table.
        std::int64_t last = from == std::numeric_limits<std::int64_t>::min() ? from : from - 1;
        try {
            m_select->reset();
            m_select->bindInt64(1, from);
            while (m_select->step()) {
                const std::int64_t rowid = m_select->columnInt64(0);
                m_insert->reset();
                // The row keeps its rowid, so references to it stay valid and the copied set can
                // be compared with the rowids the old indexes give.
                m_insert->bindInt64(1, rowid);
                for (int c = 0; c < m_columns.size(); ++c)
                    copyValue(*m_select, c + 1, *m_insert, c + 2);
                m_insert->step();
                // Noted only after the insert has succeeded, so a row that failed halfway is not
                // taken for a copied one.
                m_copied.insert(rowid);
                last = rowid;
            }
        } catch (const EngineError& e) {
            // These three codes are taken as damage and end only this pass. Any other error goes
            // up through run() and ends the whole salvage before the files are swapped.
            if (e.code() != EngineErrorCode::DatabaseUnreadable && e.code() != EngineErrorCode::IoError &&
                e.code() != EngineErrorCode::Internal)
                throw;
            return last;
        }
        return std::nullopt;
    }

    // A seek to the key and a read of the row found there succeed.
    bool readableFrom(std::int64_t key)
    {
        try {
            auto st = m_from.prepare(
                QStringLiteral("select rowid, * from %1 where rowid >= ? order by rowid limit 1").arg(q(m_table)));
            st->bindInt64(1, key);
            // Finding no row is a success too. A key past the last readable row therefore counts
            // as readable, and the next copyFrom() from it simply ends without rows.
            st->step();
            return true;
        } catch (const EngineError&) {
            return false;
        }
    }

    // The smallest key k > stopped from which the table reads again: the
    // probe jumps ahead in growing steps, then halves back to the edge.
    std::optional<std::int64_t> findResumePoint(std::int64_t stopped)
    {
        constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
        std::int64_t bad = stopped;
        std::int64_t good = 0;
        bool found = false;
        // With stopped at 100 and reading possible again from 105, the probes 101 and 103 fail and
        // 107 succeeds. The halving then tries 105, which works, and 104, which fails, so the
        // answer is 105.
        for (std::int64_t step = 1; step > 0 && bad < kMax; step *= 2) {
            const std::int64_t probe = (kMax - bad < step) ? kMax : bad + step;
            if (readableFrom(probe)) {
                good = probe;
                found = true;
                break;
            }
            bad = probe;
        }
        // No probe could be read: run() records a gap without an end and gives up the rest of the
        // table.
        if (!found)
            return std::nullopt;
        while (good - bad > 1) {
            const std::int64_t mid = bad + (good - bad) / 2;
            if (readableFrom(mid))
                good = mid;
            else
                bad = mid;
        }
        return good;
    }

    DriverConnection& m_from;
    DriverConnection& m_to;
    QString m_table;
    QStringList m_columns;
    std::unique_ptr<DriverStatement> m_insert;
    std::unique_ptr<DriverStatement> m_select;
    QSet<std::int64_t> m_copied;
    std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> m_gaps;
};

// Rows the table's indexes still name but that could not be copied.
struct LostRow {
    std::int64_t rowid;
    QString values;
};

std::vector<LostRow> lostRowsFromIndexes(DriverConnection& from, const QString& table,
                                         const std::vector<SchemaEntry>& schema, const QSet<std::int64_t>& copied)
{
    // The map keeps one entry per rowid, in rowid order. The first index that names a lost row
    // supplies its values; later indexes add nothing to it.
    std::map<std::int64_t, QString> lost;
    for (const SchemaEntry& e : schema) {
        if (e.type != QLatin1String("index") || e.table.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        QStringList columns;
        try {
            // An expression in an index has no column name and is left out below. An index with no
            // named column, or whose description cannot be read, is skipped.
            auto info = from.prepare(QStringLiteral("select name from pragma_index_info(?) order by seqno"));
            info->bindText(1, e.name);
            while (info->step())
                if (!info->columnText(0).isEmpty())
                    columns.append(info->columnText(0));
        } catch (const EngineError&) {
            continue;
        }
        if (columns.isEmpty())
            continue;
        QStringList quoted;
        for (const QString& c : columns)
            quoted.append(q(c));
        try {
            // An index entry holds the indexed values and the rowid, so this query can be answered
            // without the table's damaged pages. "indexed by" forces that index: SQLite raises an
            // error rather than choose another way.
            auto st = from.prepare(QStringLiteral("select rowid, %1 from %2 indexed by %3")
                                       .arg(quoted.join(QStringLiteral(", ")), q(table), q(e.name)));
            while (st->step()) {
                const std::int64_t rowid = st->columnInt64(0);
                if (copied.contains(rowid) || lost.count(rowid))
                    continue;
                QStringList values;
                for (int c = 0; c < columns.size(); ++c)
                    values.append(columns[c] + QStringLiteral("=") + describeValue(*st, c + 1));
                // The text lists the columns of that one index, for example "Kod=12; Nazev=abc".
                lost[rowid] = values.join(QStringLiteral("; "));
            }
        } catch (const EngineError&) {
            // A damaged index gives what it gave up to the damage.
        }
    }
    std::vector<LostRow> rows;
    for (const auto& [rowid, values] : lost)
        rows.push_back({rowid, values});
    return rows;
}

QString problemTableName(const QString& table, const QString& runStamp)
{
    // Table Lagendy with stamp S gives PROBLEM_Lagendy_S. A problem table of an earlier run is
    // copied like any other table, so each run needs a stamp of its own or the create statement
    // may meet an existing name.
    return QStringLiteral("PROBLEM_%1_%2").arg(table, runStamp);
}

void writeProblemTable(DriverConnection& to, const QString& name, const std::vector<LostRow>& lost,
                       const std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>>& gaps)
{
    to.execScript(QStringLiteral("create table %1(\"RowId\" integer, \"Hodnoty\" text, \"Chyba\" text)").arg(q(name)));
    auto ins =
        to.prepare(QStringLiteral("insert into %1(\"RowId\", \"Hodnoty\", \"Chyba\") values (?, ?, ?)").arg(q(name)));
    for (const LostRow& row : lost) {
        ins->reset();
        ins->bindInt64(1, row.rowid);
        ins->bindText(2, row.values);
        ins->bindText(3, QStringLiteral("Záznam nelze přečíst"));
        ins->step();
    }
    // Each gap gets a row without a RowId. Both bounds lie outside the gap: with 100 and 105, the
    // keys not read are 101 to 104.
    for (const auto& [from, resumed] : gaps) {
        ins->reset();
        ins->bindNull(1);
        ins->bindText(2, QString());
        const QString start = from == std::numeric_limits<std::int64_t>::min() ? QStringLiteral("začátku tabulky")
                                                                               : QStringLiteral("záznamu %1").arg(from);
        ins->bindText(3, resumed ? QStringLiteral("Nečitelná část tabulky od %1 do záznamu %2").arg(start).arg(*resumed)
                                 : QStringLiteral("Nečitelná část tabulky od %1 do jejího konce").arg(start));
        ins->step();
    }
}

bool renameWithCompanions(const QString& from, const QString& to)
{
    if (!QFile::rename(from, to))
        return false;
    // SQLite finds these files by the database's name. The -wal file may hold committed pages not
    // yet in the main file, and left behind it would lie beside the new database under its name.
    for (const char* suffix : {"-wal", "-shm"}) {
        const QString companion = from + QLatin1String(suffix);
        if (QFileInfo::exists(companion))
            QFile::rename(companion, to + QLatin1String(suffix));
    }
    return true;
}

}  // namespace

TableIntegrity checkTableIntegrity(Database& db, const QString& storedTable)
{
    TableIntegrity result;
    const QString table = db.requireTable(storedTable);
    DriverConnection& conn = db.connection();
    if (!conn.isServer()) {
        // The check reports damage as rows but can also fail outright. Such an error is added as
        // one more problem, so the caller gets a result either way.
        try {
            auto st = conn.prepare(QStringLiteral("select * from pragma_integrity_check(?)"));
            st->bindText(1, table);
            while (st->step()) {
                const QString line = st->columnText(0);
                if (line == QLatin1String("ok"))
                    continue;
                result.problems.append(line);
                if (!isIndexOnlyMessage(line))
                    result.indexesOnly = false;
            }
        } catch (const EngineError& e) {
            if (!result.problems.contains(e.message()))
                result.problems.append(e.message());
            result.indexesOnly = false;
        }
    }
    const QString readError = readAllRows(conn, table);
    if (!readError.isEmpty() && !result.problems.contains(readError)) {
        result.problems.append(readError);
        result.indexesOnly = false;
    }
    return result;
}

QStringList storedIndexNames(Database& db, const QString& storedTable)
{
    return db.connection().tableIndexes(db.requireTable(storedTable));
}

QStringList storedIndexColumns(Database& db, const QString& storedIndex)
{
    // On the server, "with ordinality" numbers the index's columns so that their order survives
    // the joins. An expression has attribute number 0 and matches no column; the SQLite query
    // drops it by its null name. The schema condition matters because other schemas may have an
    // index of the same name.
    const QString sql =
        db.isServer() ? QStringLiteral(
                            "select a.attname from pg_index x join pg_class i on i.oid = x.indexrelid"
                            " cross join lateral unnest(x.indkey) with ordinality as k(attnum, ord)"
                            " join pg_attribute a on a.attrelid = x.indrelid and a.attnum = k.attnum"
                            " where i.relname = ? and i.relnamespace = current_schema()::regnamespace"
                            " and a.attname <> 'rowid' order by k.ord")
                      : QStringLiteral("select name from pragma_index_info(?) where name is not null order by seqno");
    Statement st = db.prepare(sql);
    st.bind(1, storedIndex);
    QStringList columns;
    while (st.next())
        columns << st.text(0);
    return columns;
}

void compactTable(Database& db, const QString& storedTable)
{
    // SQLite's vacuum rewrites the whole database, so the table name matters only on a server.
    // Neither engine allows vacuum inside a transaction, so none may be open on this connection.
    DriverConnection& conn = db.connection();
    if (conn.isServer())
        conn.execScript(QStringLiteral("vacuum ") + q(db.requireTable(storedTable)));
    else
        conn.execScript(QStringLiteral("vacuum"));
}

void updateStatistics(Database& db, const QString& storedTable)
{
    // For a file this returns before requireTable(), so a missing table raises nothing there.
    if (!db.isServer())
        return;
    // A statement of its own, so the rows queued before it are sent first.
    db.exec(QStringLiteral("analyze ") + q(db.requireTable(storedTable)));
}

SalvageResult FileSalvage::run(Database& db, const QString& runStamp, const std::function<bool(int)>& progress)
{
    if (!db.isOpen() || db.isServer())
        throw EngineError(EngineErrorCode::InvalidStatement, QStringLiteral("Obnovit lze jen databázový soubor."));
    // The swap closes the connection, which would throw away a transaction under way, and replaces
    // a file that nobody else may be using.
    if (db.m_useLockFd < 0 || db.transactionDepth() > 0)
        throw EngineError::make(EngineErrorCode::DatabaseInUse, db.displayName(), QStringLiteral("not exclusive"));
    const QString file = QFileInfo(db.path()).absoluteFilePath();
    DriverConnection& from = db.connection();
    // Read before anything is created: if the schema itself cannot be read, the error leaves no
    // new file behind.
    const std::vector<SchemaEntry> schema = readSchema(from);

    // The new file is made exclusively beside the old one, so that the
    // final rename stays on one file system.
    QTemporaryFile target(file + QStringLiteral(".obnova-XXXXXX"));
    if (!target.open())
        throw EngineError::make(EngineErrorCode::ReadOnly, QFileInfo(file).absolutePath());
    const QString targetFile = target.fileName();
    // Closing leaves the empty file on disk under its unique name, and SQLite takes an empty file
    // for a new database, so create can stay off. The object's destructor removes whatever still
    // has that name, also when an exception ends the run.
    target.close();

    SalvageResult result;
    {
        driver::ConnectionOptions options;
        options.create = false;
        options.fullSync = true;
        std::unique_ptr<DriverConnection> to = driver::sqliteDriver().open(targetFile, options);
        // One transaction spans all tables, problem tables and indexes, which spares a disk sync
        // per row.
        to->execScript(QStringLiteral("begin"));
        int tableCount = 0;
        for (const SchemaEntry& e : schema)
            tableCount += e.type == QLatin1String("table");
        int done = 0;
        for (const SchemaEntry& e : schema) {
            if (e.type != QLatin1String("table"))
                continue;
            // Only the table is created now. Triggers come after the copying, so they do not fire
            // for the copied rows.
            to->execScript(e.sql);
            TableCopier copier(from, *to, e.name);
            copier.run();
            // Without a gap the copier reached the end of the table, so there is nothing to look
            // for in the indexes.
            const std::vector<LostRow> lost = copier.gaps().empty()
                                                  ? std::vector<LostRow>{}
                                                  : lostRowsFromIndexes(from, e.name, schema, copier.copied());
            if (!copier.gaps().empty()) {
                SalvagedTable t;
                t.table = e.name;
                t.kept = copier.copied().size();
                // Counts only the rows that some index still names. The gap may have held more, so
                // 0 does not mean that nothing was lost.
                t.lost = std::int64_t(lost.size());
                t.unreadableRange = true;
                t.problemTable = problemTableName(e.name, runStamp);
                writeProblemTable(*to, t.problemTable, lost, copier.gaps());
                result.tables.push_back(t);
            }
            ++done;
            // Whole percent by tables finished: 3 of 7 gives 42. The value 100 comes before the
            // indexes are built and the files swapped, and that call is the last chance to stop.
            if (progress && !progress(done * 100 / std::max(1, tableCount))) {
                // The connection goes first, which rolls back the open transaction and releases
                // the file before it is removed. The original has not been touched.
                to.reset();
                QFile::remove(targetFile);
                throw EngineError(EngineErrorCode::TransactionAborted,
                                  QStringLiteral("Proces byl přerušen uživatelem"));
            }
        }
        // Indexes are made anew from their definitions over the copied rows.
        for (const SchemaEntry& e : schema)
            if (e.type != QLatin1String("table"))
                to->execScript(e.sql);
        to->execScript(QStringLiteral("commit"));
        // Moves everything from the write-ahead log into the main file, because the swap renames
        // that file alone.
        to->execScript(QStringLiteral("pragma wal_checkpoint(TRUNCATE)"));
    }

    // The swap. The use lock stays held (exclusively) all along; only the
    // engine's connection is closed and made again on the new file.
    const QString kept = file + QStringLiteral(".poskozeny-") + runStamp;
    // Cached statements belong to the old connection and must go before it does. After the reset,
    // the reference "from" points to a destroyed object and must not be used.
    db.m_cache.clear();
    db.m_conn.reset();
    // QFile::rename does not overwrite, so a kept name already in use makes the first step fail
    // with the file still in place. If only the second step fails, the old file is moved back
    // under its own name.
    const bool movedAside = renameWithCompanions(file, kept);
    const bool movedIn = movedAside && QFile::rename(targetFile, file);
    if (movedAside && !movedIn)
        renameWithCompanions(kept, file);
    driver::ConnectionOptions o;
    o.create = false;
    o.readOnly = db.m_options.readOnly;
    o.fullSync = db.m_options.shared;
    o.busyTimeoutMs = db.m_options.busyTimeoutMs;
    o.cacheKiB = db.m_options.cacheKiB;
    // Opened again after a failed swap too, so that db has a connection when the error is raised
    // below.
    db.m_conn = driver::sqliteDriver().open(file, o);
    // Tells statements prepared on the closed connection from new ones, so they are not put into
    // the cache.
    ++db.m_generation;
    // The locking mode belongs to a connection and has to be set anew. SQLite takes the lock only
    // at the next access, so the empty write transaction takes it now, and exclusive mode keeps it
    // after the commit.
    db.m_conn->execScript(QStringLiteral("pragma locking_mode=exclusive; begin immediate; commit"));
    if (!movedIn) {
        QFile::remove(targetFile);
        throw EngineError::make(EngineErrorCode::ReadOnly, QFileInfo(file).absolutePath());
    }
    // The damaged file is kept, and the result tells the caller where it is.
    result.originalKeptAs = kept;
    return result;
}

}  // namespace pelorn::db
