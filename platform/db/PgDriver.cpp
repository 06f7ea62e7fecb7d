// The PostgreSQL implementation of the driver interfaces: the shared data of
// several stations on one server. This file is the only place that speaks
// libpq.
//
// The layer above writes one SQL for both engines; this driver turns it into
// PostgreSQL's:
// - "?", "?NNN", ":name", "@name" and "$name" parameters become "$n";
// - identifiers, quoted or not, are folded to lower case, so that table and
//   field names compare without case as they always have in the program
//   (a collation name after COLLATE keeps its spelling);
// - "<work alias>.<table>" names the session's temporary tables (pg_temp).
// Values travel as text of unknown type and the server reads them as the
// column they meet needs (a date text into a date column, "12" into an
// integer), which is how SQLite's column affinity treated them; binary
// values travel as bytea.
#include "platform/db/Driver.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/ServerRequests.h"
#include "platform/db/SqlBuilder.h"

#include <QCryptographicHash>
#include <QHash>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QThread>

#include <atomic>
#include <charconv>
#include <cstring>
#include <mutex>

#include <libpq-fe.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace pelorn::db::driver {

namespace {

// Type numbers of the server's built-in types that the reader tells apart.
constexpr Oid kBoolOid = 16;
constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kOidOid = 26;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kTimeOid = 1083;
constexpr Oid kTimestampOid = 1114;
constexpr Oid kNumericOid = 1700;

// The class number of the program's two-key advisory locks (the schema's use
// lock); single-key locks are the connections' liveness keys.
constexpr int kUseLockClass = 0x50454C4F;

// Collation of string columns, and the ones made in every schema under the
// names the SQL of the layer uses (unquoted names fold to lower case).
constexpr const char* kColumnCollation = "cs-CZ-x-icu";

using ResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;

std::atomic<std::int64_t> g_requests{0};
std::atomic<std::int64_t> g_roundTrips{0};

// Counts `requests` sent to the server and, with `wait`, one wait for answers.
void countRequests(std::int64_t requests, bool wait)
{
    g_requests.fetch_add(requests, std::memory_order_relaxed);
    if (wait)
        g_roundTrips.fetch_add(1, std::memory_order_relaxed);
}

ResultPtr wrap(PGresult* r) { return ResultPtr(r, &PQclear); }

// Reads the answers of the requests sent in pipeline mode up to the sync
// sent after them and leaves pipeline mode: `take` gets each answer in the
// order of the requests (and owns it). Answers false when the connection
// broke before the sync came back (pipeline mode then stays).
template <typename Take>
bool readPipeline(PGconn* conn, Take&& take)
{
    for (;;) {
        PGresult* r = PQgetResult(conn);
        if (!r) {
            // The end of one request's answer; a lost server ends them all.
            if (PQstatus(conn) == CONNECTION_BAD)
                return false;
            continue;
        }
        if (PQresultStatus(r) == PGRES_PIPELINE_SYNC) {
            PQclear(r);
            PQexitPipelineMode(conn);
            return true;
        }
        take(wrap(r));
    }
}

QString sqlState(const PGresult* r)
{
    const char* s = r ? PQresultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    return s ? QString::fromLatin1(s) : QString();
}

// Maps a failed result (or a failed connection when r is null) to the
// program's engine error; `object` names the database in messages.
[[noreturn]] void raise(PGconn* conn, const PGresult* r, const QString& object)
{
    QString detail = r ? QString::fromUtf8(PQresultErrorMessage(r)) : QString();
    if (detail.isEmpty() && conn)
        detail = QString::fromUtf8(PQerrorMessage(conn));
    detail = detail.trimmed();
    const QString state = sqlState(r);
    auto field = [r](int code) {
        const char* v = r ? PQresultErrorField(r, code) : nullptr;
        return v ? QString::fromUtf8(v) : QString();
    };
    const QString cls = state.left(2);
    if (state == QLatin1String("23505")) {
        const QString table = field(PG_DIAG_TABLE_NAME);
        EngineError e = EngineError::make(EngineErrorCode::KeyViolation, table, detail);
        e.withTable(table);
        throw e;
    }
    EngineErrorCode code = EngineErrorCode::Internal;
    // As SQLite's messages do: the engine's own words for a programming error.
    QString what = field(PG_DIAG_MESSAGE_PRIMARY);
    if (state.isEmpty()) {
        // No answer from the server: the connection is broken.
        code = EngineErrorCode::IoError;
        what = object;
    } else if (cls == QLatin1String("23") || state == QLatin1String("22P02") || state == QLatin1String("22007") ||
               state == QLatin1String("22008") || state == QLatin1String("22023")) {
        // A rule of the table, or a value the column's type cannot read
        // ("sto korun" into a number): as SQLite's strict tables refuse it.
        code = EngineErrorCode::Constraint;
        what.clear();
    } else if (cls == QLatin1String("22")) {
        code = EngineErrorCode::ValueOutOfRange;
        what.clear();
    } else if (state == QLatin1String("42P01")) {
        code = EngineErrorCode::TableMissing;
        // relation "name" does not exist
        const int a = detail.indexOf(QLatin1Char('"'));
        const int b = a >= 0 ? detail.indexOf(QLatin1Char('"'), a + 1) : -1;
        what = b > a ? detail.mid(a + 1, b - a - 1).section(QLatin1Char('.'), -1) : QString();
    } else if (state == QLatin1String("42P07")) {
        code = EngineErrorCode::TableExists;
        const int a = detail.indexOf(QLatin1Char('"'));
        const int b = a >= 0 ? detail.indexOf(QLatin1Char('"'), a + 1) : -1;
        what = b > a ? detail.mid(a + 1, b - a - 1) : QString();
    } else if (state == QLatin1String("42501") || state == QLatin1String("25006")) {
        code = EngineErrorCode::ReadOnly;
        what = object;
    } else if (state == QLatin1String("25P02")) {
        code = EngineErrorCode::TransactionAborted;
        what.clear();
    } else if (cls == QLatin1String("40") || state == QLatin1String("55P03") || state == QLatin1String("57014")) {
        // Serialisation failure, deadlock, lock wait or statement timeout.
        code = EngineErrorCode::Busy;
        what = object;
    } else if (state == QLatin1String("53100")) {
        code = EngineErrorCode::DiskFull;
        what = object;
    } else if (cls == QLatin1String("42") || cls == QLatin1String("0A") || state == QLatin1String("08P01")) {
        code = EngineErrorCode::InvalidStatement;
    } else if (state == QLatin1String("3D000") || state == QLatin1String("3F000")) {
        code = EngineErrorCode::DatabaseMissing;
        what = object;
    } else if (state.startsWith(QLatin1String("XX"))) {
        code = EngineErrorCode::DatabaseUnreadable;
        what = object;
    } else if (cls == QLatin1String("08") || cls == QLatin1String("53") || cls == QLatin1String("57") ||
               cls == QLatin1String("58")) {
        code = EngineErrorCode::IoError;
        what = object;
    }
    throw EngineError::make(code, what, state.isEmpty() ? detail : state + QLatin1String(": ") + detail);
}

// UTF-8 of a text, a lone surrogate as U+FFFD (as the SQLite driver writes it).
QByteArray utf8(const QString& v)
{
    const qsizetype n = v.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = v.at(i);
        if (!c.isSurrogate())
            continue;
        if (c.isHighSurrogate() && i + 1 < n && v.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        QString fixed = v;
        for (qsizetype j = 0; j < n; ++j) {
            const QChar d = fixed.at(j);
            if (d.isHighSurrogate() && j + 1 < n && fixed.at(j + 1).isLowSurrogate())
                ++j;
            else if (d.isSurrogate())
                fixed[j] = QChar(0xFFFD);
        }
        return fixed.toUtf8();
    }
    return v.toUtf8();
}

bool identStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }

bool identPart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$'); }

// The statement text in PostgreSQL's spelling (see the head of the file),
// with the names of its parameters in order of their numbers.
struct Translated {
    QByteArray sql;
    int parameters = 0;
    QList<QByteArray> names;  // names[i] is parameter i + 1 (empty for "?")
    // The statement may make, drop or rename tables, or change how the
    // catalogue spells them: what the connection knows of its tables is
    // forgotten when it runs. `drops` also when it may drop one.
    bool tablesChange = false;
    bool drops = false;
    // The statement writes the catalogue of tables: the spelling of the
    // tables it names by its values may change.
    bool catalogueWrite = false;
    // The tables a "create", "alter" or "drop table" makes, changes or drops
    // (folded); `schemaChange` for a schema made, changed or dropped.
    QStringList changedTables;
    bool schemaChange = false;
    // The statement's unquoted and quoted words, folded, sorted, each once:
    // whether it names a table changed since it was prepared.
    std::vector<QString> words;
};

Translated translate(const QString& in, const QSet<QString>& workAliases)
{
    QString out;
    out.reserve(in.size() + 16);
    Translated t;
    QHash<QString, int> named;
    bool afterCollate = false;
    const qsizetype n = in.size();
    qsizetype i = 0;
    auto word = [&](qsizetype from, qsizetype to) { return in.mid(from, to - from); };
    // "<alias>." of the work database becomes "pg_temp.".
    auto workPrefix = [&](const QString& folded, qsizetype next) {
        return next < n && in.at(next) == QLatin1Char('.') && workAliases.contains(folded);
    };
    // ORDER BY items without NULLS FIRST/LAST get the layer's order (NULL
    // before every value, as SQLite orders), which the indexes keep too.
    struct OrderBy {
        int depth;
        bool desc = false;
        bool nulls = false;
        bool any = false;
    };
    std::vector<OrderBy> orders;
    int depth = 0;
    QString previousWord;
    QString firstWord;  // of the statement the text is at
    // After "create/alter table": 1 while its table's name is to come; after
    // "drop table": 2 for the names of its list.
    int namingTables = 0;
    // Takes a word that names a table of a "create/alter/drop table"
    // (answers true), or ends the names. "work.t" and "pg_temp.t" name t.
    auto ddlName = [&](const QString& folded, qsizetype next) {
        if (!namingTables)
            return false;
        static const QSet<QString> skipped = {QStringLiteral("if"), QStringLiteral("not"), QStringLiteral("exists"),
                                              QStringLiteral("only")};
        if (skipped.contains(folded))
            return true;
        if (next < n && in.at(next) == QLatin1Char('.'))
            return true;  // the schema of the name that follows
        if (folded == QLatin1String("cascade") || folded == QLatin1String("restrict")) {
            namingTables = 0;
            return true;
        }
        t.changedTables << folded;
        if (namingTables == 1)
            namingTables = 0;
        return true;
    };
    auto inOrder = [&] { return !orders.empty() && orders.back().depth == depth; };
    auto endItem = [&] {
        OrderBy& o = orders.back();
        if (o.any && !o.nulls) {
            if (!out.isEmpty() && !out.back().isSpace())
                out += QLatin1Char(' ');
            out += o.desc ? QLatin1String("nulls last ") : QLatin1String("nulls first ");
        }
        o.desc = o.nulls = o.any = false;
    };
    auto token = [&] {
        if (inOrder())
            orders.back().any = true;
    };
    while (i < n) {
        const QChar c = in.at(i);
        if (c == QLatin1Char('(')) {
            token();
            ++depth;
            out += c;
            ++i;
            previousWord.clear();
            continue;
        }
        if (c == QLatin1Char(')') || c == QLatin1Char(',') || c == QLatin1Char(';')) {
            if (inOrder()) {
                endItem();
                if (c != QLatin1Char(','))
                    orders.pop_back();
            }
            if (c == QLatin1Char(';')) {
                orders.clear();
                firstWord.clear();
            }
            if (c != QLatin1Char(',') || depth > 0)
                namingTables = 0;
            if (c == QLatin1Char(')'))
                depth = std::max(0, depth - 1);
            out += c;
            ++i;
            previousWord.clear();
            afterCollate = false;
            continue;
        }
        if (c == QLatin1Char('\'')) {
            token();
            const qsizetype start = i++;
            while (i < n) {
                if (in.at(i) == QLatin1Char('\'')) {
                    if (i + 1 < n && in.at(i + 1) == QLatin1Char('\'')) {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
            out += word(start, i);
            afterCollate = false;
            continue;
        }
        if (c == QLatin1Char('"')) {
            token();
            qsizetype j = i + 1;
            QString name;
            while (j < n) {
                if (in.at(j) == QLatin1Char('"')) {
                    if (j + 1 < n && in.at(j + 1) == QLatin1Char('"')) {
                        name += QLatin1Char('"');
                        j += 2;
                        continue;
                    }
                    break;
                }
                name += in.at(j++);
            }
            i = std::min(j + 1, n);
            const QString folded = afterCollate ? name : name.toLower();
            if (!afterCollate) {
                t.words.push_back(folded);
                ddlName(folded, i);
            }
            if (!afterCollate && workPrefix(folded, i))
                out += QLatin1String("pg_temp");
            else
                out += quoteIdentifier(folded);
            afterCollate = false;
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && in.at(i + 1) == QLatin1Char('-')) {
            while (i < n && in.at(i) != QLatin1Char('\n'))
                out += in.at(i++);
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && in.at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = in.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            out += word(i, stop);
            i = stop;
            continue;
        }
        if (c == QLatin1Char('?')) {
            token();
            qsizetype j = i + 1;
            while (j < n && in.at(j).isDigit())
                ++j;
            int number = 0;
            if (j > i + 1) {
                number = word(i + 1, j).toInt();
            } else {
                number = ++t.parameters;
                t.names.append(QByteArray());
            }
            t.parameters = std::max(t.parameters, number);
            while (t.names.size() < t.parameters)
                t.names.append(QByteArray());
            out += QLatin1Char('$') + QString::number(number);
            i = j;
            afterCollate = false;
            continue;
        }
        if ((c == QLatin1Char(':') || c == QLatin1Char('@') || c == QLatin1Char('$')) && i + 1 < n &&
            identStart(in.at(i + 1)) && !(c == QLatin1Char(':') && i > 0 && in.at(i - 1) == QLatin1Char(':'))) {
            token();
            qsizetype j = i + 1;
            while (j < n && identPart(in.at(j)) && in.at(j) != QLatin1Char('$'))
                ++j;
            const QString name = word(i, j);
            int number = named.value(name);
            if (!number) {
                number = ++t.parameters;
                named.insert(name, number);
                t.names.append(name.toUtf8());
            }
            out += QLatin1Char('$') + QString::number(number);
            i = j;
            afterCollate = false;
            continue;
        }
        if (identStart(c)) {
            qsizetype j = i + 1;
            while (j < n && identPart(in.at(j)))
                ++j;
            const QString w = word(i, j);
            const QString folded = w.toLower();
            i = j;
            if (!afterCollate) {
                t.words.push_back(folded);
                if (firstWord.isEmpty()) {
                    firstWord = folded;
                    if (folded == QLatin1String("rollback"))
                        t.tablesChange = t.drops = true;
                } else if (ddlName(folded, i)) {
                } else if ((folded == QLatin1String("table") || folded == QLatin1String("schema")) &&
                           (firstWord == QLatin1String("create") || firstWord == QLatin1String("alter") ||
                            firstWord == QLatin1String("drop"))) {
                    // Not an index, a sequence or a collation: a table or a schema.
                    t.tablesChange = true;
                    t.drops = t.drops || firstWord == QLatin1String("drop");
                    if (folded == QLatin1String("schema"))
                        t.schemaChange = true;
                    else
                        namingTables = firstWord == QLatin1String("drop") ? 2 : 1;
                } else if ((folded == QLatin1String("pelorn_tables") || folded == QLatin1String("pelorn_fields") ||
                            folded == QLatin1String("pelorn_indexes") || folded == QLatin1String("pelorn_checks")) &&
                           firstWord != QLatin1String("select")) {
                    t.catalogueWrite = true;
                } else if (folded == QLatin1String("into") &&
                           (firstWord == QLatin1String("select") || firstWord == QLatin1String("with"))) {
                    t.tablesChange = true;  // "select ... into" makes a table
                }
            }
            static const QSet<QString> ends = {
                QStringLiteral("limit"),     QStringLiteral("offset"), QStringLiteral("fetch"),
                QStringLiteral("for"),       QStringLiteral("rows"),   QStringLiteral("range"),
                QStringLiteral("groups"),    QStringLiteral("union"),  QStringLiteral("except"),
                QStringLiteral("intersect"), QStringLiteral("window")};
            if (inOrder() && !afterCollate) {
                if (ends.contains(folded)) {
                    endItem();
                    orders.pop_back();
                } else if (folded == QLatin1String("desc")) {
                    orders.back().desc = true;
                } else if (folded == QLatin1String("asc")) {
                    orders.back().desc = false;
                } else if (folded == QLatin1String("nulls")) {
                    orders.back().nulls = true;
                } else {
                    orders.back().any = true;
                }
            }
            if (folded == QLatin1String("by") && previousWord == QLatin1String("order"))
                orders.push_back(OrderBy{depth});
            previousWord = folded;
            if (afterCollate) {
                out += w;
                afterCollate = false;
                continue;
            }
            if (workPrefix(folded, i))
                out += QLatin1String("pg_temp");
            else if (folded.compare(w) != 0 && !w.isEmpty() && w.at(0).unicode() >= 0x80)
                out += quoteIdentifier(folded);
            else
                out += folded;
            afterCollate = folded == QLatin1String("collate");
            continue;
        }
        if (!c.isSpace()) {
            afterCollate = false;
            token();
        }
        out += c;
        ++i;
    }
    while (!orders.empty()) {
        endItem();
        orders.pop_back();
    }
    std::sort(t.words.begin(), t.words.end());
    t.words.erase(std::unique(t.words.begin(), t.words.end()), t.words.end());
    t.sql = out.toUtf8();
    return t;
}

// For an insert of one row of parameters only ("insert into T (a, b)
// values ($1, $2)", numbered in order): the text before the row, so that
// rows can go to the server several at a time. Empty for any other shape.
QByteArray singleRowInsertPrefix(const Translated& t)
{
    static const QRegularExpression shape(
        QStringLiteral("^\\s*(insert\\s+into\\s+[^;()]+(?:\\([^;()]*\\))?\\s*values)\\s*\\(([^()]*)\\)\\s*;?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    if (t.parameters < 1)
        return {};
    const QRegularExpressionMatch m = shape.match(QString::fromUtf8(t.sql));
    if (!m.hasMatch())
        return {};
    const QStringList values = m.captured(2).split(QLatin1Char(','));
    if (values.size() != t.parameters)
        return {};
    for (int i = 0; i < values.size(); ++i)
        if (values.at(i).trimmed() != QLatin1Char('$') + QString::number(i + 1))
            return {};
    return m.captured(1).toUtf8();
}

// Server sessions kept after their database closed, for the next open with
// the same connection text: a new session costs the server a process of
// its own, and its first statements are slow while the process's caches
// of the catalogue fill. A session is parked only when it is idle and
// healthy, and only after "discard all" ended everything it held (its
// locks, among them the liveness key and the schema's use lock, its
// temporary tables, prepared statements and settings), so that other
// stations see it closed as they would after a disconnect. At most
// kParked sessions are kept per process; a process never takes a session
// another process parked (a child made by fork shares its parent's
// sockets). The pool lives as long as the process: the server ends the
// sessions still parked when the process exits.
class SessionPool {
public:
    static SessionPool& instance()
    {
        static auto* pool = new SessionPool;  // never destroyed: connections close after it
        return *pool;
    }

    // A session this process parked for `info` (reset already); nullptr when none.
    PGconn* take(const QByteArray& info)
    {
        const pid_t self = ::getpid();
        const std::lock_guard guard(m_lock);
        for (auto it = m_parked.rbegin(); it != m_parked.rend(); ++it) {
            if (it->pid != self || it->info != info)
                continue;
            PGconn* conn = it->conn;
            m_parked.erase(std::next(it).base());
            return conn;
        }
        return nullptr;
    }
    // Resets an idle session and parks it (one round trip), or closes it
    // when it is busy, broken or the pool is full.
    void give(const QByteArray& info, PGconn* conn)
    {
        if (!reset(conn)) {
            PQfinish(conn);
            return;
        }
        PGconn* closed = nullptr;
        {
            const std::lock_guard guard(m_lock);
            m_parked.push_back(Parked{info, conn, ::getpid()});
            if (m_parked.size() > kParked) {
                closed = m_parked.front().conn;
                m_parked.erase(m_parked.begin());
            }
        }
        if (closed)
            PQfinish(closed);
    }

private:
    static bool reset(PGconn* conn)
    {
        if (PQstatus(conn) != CONNECTION_OK || PQtransactionStatus(conn) != PQTRANS_IDLE ||
            PQpipelineStatus(conn) != PQ_PIPELINE_OFF || PQisBusy(conn))
            return false;
        countRequests(1, true);
        ResultPtr r = wrap(PQexec(conn, "discard all"));
        return r && PQresultStatus(r.get()) == PGRES_COMMAND_OK && PQtransactionStatus(conn) == PQTRANS_IDLE;
    }

    static constexpr size_t kParked = 4;
    struct Parked {
        QByteArray info;
        PGconn* conn;
        pid_t pid;
    };
    std::mutex m_lock;
    std::vector<Parked> m_parked;
};

class PgConnection;

class PgStatement final : public DriverStatement {
public:
    // The statement is prepared on the server together with its first run
    // (or description): one round trip instead of two.
    PgStatement(PgConnection* conn, std::weak_ptr<int> alive, QString sql, Translated t, QByteArray name, bool temp,
                std::int64_t shape)
        : m_conn(conn),
          m_alive(std::move(alive)),
          m_temp(temp),
          m_sql(std::move(sql)),
          m_t(std::move(t)),
          m_name(std::move(name)),
          m_values(size_t(m_t.parameters)),
          m_null(size_t(m_t.parameters), true),
          m_binary(size_t(m_t.parameters), 0),
          m_shape(shape)
    {
    }
    ~PgStatement() override;

    QString sql() const override { return m_sql; }
    int parameterCount() const override { return m_t.parameters; }
    int parameterIndex(const QByteArray& name) const override
    {
        for (int i = 0; i < m_t.names.size(); ++i)
            if (!m_t.names.at(i).isEmpty() && m_t.names.at(i) == name)
                return i + 1;
        return 0;
    }
    void bindNull(int i) override
    {
        auto& v = slot(i);
        v.clear();
        m_null[size_t(i - 1)] = true;
        m_binary[size_t(i - 1)] = 0;
    }
    void bindInt64(int i, std::int64_t v) override { setText(i, QByteArray::number(qlonglong(v))); }
    void bindDouble(int i, double v) override
    {
        if (v != v) {
            setText(i, QByteArrayLiteral("NaN"));
            return;
        }
        // Seventeen significant digits give the double back exactly; the
        // standard library writes them several times faster than
        // QByteArray::number, and a negative zero is sent as "0", as before.
        if (v == 0) {
            setText(i, QByteArrayLiteral("0"));
            return;
        }
        char text[32];
        const std::to_chars_result written = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 17);
        setText(i, QByteArray(text, int(written.ptr - text)));
    }
    void bindText(int i, const QString& v) override
    {
        if (v.isNull()) {
            bindNull(i);
            return;
        }
        setText(i, utf8(v));
    }
    void bindUtf8(int i, const char* data, int bytes) override { setText(i, QByteArray(data ? data : "", bytes)); }
    void bindUtf8Copy(int i, const char* data, int bytes) override { bindUtf8(i, data, bytes); }
    void bindBlob(int i, const QByteArray& v) override
    {
        if (v.isNull()) {
            bindNull(i);
            return;
        }
        auto& s = slot(i);
        s = v;
        m_null[size_t(i - 1)] = false;
        m_binary[size_t(i - 1)] = 1;
    }
    void clearBindings() override
    {
        for (int i = 1; i <= m_t.parameters; ++i)
            bindNull(i);
    }

    bool step() override;
    void queue() override;
    // Sends the rows held for a multi-row insert: full groups in one
    // statement, the rest one by one. Called before anything else goes to
    // the server, so that the server sees every statement in its order.
    void sendHeldRows();
    // Drops the rows held (the transaction is being rolled back).
    void discardHeldRows();
    void reset() override
    {
        m_result.reset();
        m_row = -1;
    }
    bool readOnly() const override { return m_readOnly; }

    int columnCount() const override
    {
        if (m_result)
            return PQnfields(m_result.get());
        describe();
        return m_described ? PQnfields(resultOrDescription()) : 0;
    }
    QString columnName(int c) const override
    {
        describe();
        return QString::fromUtf8(PQfname(resultOrDescription(), c));
    }
    ValueKind columnKind(int c) const override
    {
        if (!m_result || m_row < 0 || PQgetisnull(m_result.get(), m_row, c))
            return ValueKind::Null;
        switch (PQftype(m_result.get(), c)) {
            case kBoolOid:
            case kInt2Oid:
            case kInt4Oid:
            case kInt8Oid:
            case kOidOid:
                return ValueKind::Integer;
            case kFloat4Oid:
            case kFloat8Oid:
            case kNumericOid:
                return ValueKind::Real;
            case kByteaOid:
                return ValueKind::Blob;
            default:
                return ValueKind::Text;
        }
    }
    std::int64_t columnInt64(int c) const override
    {
        const char* v = raw(c);
        if (!v)
            return 0;
        if (PQftype(m_result.get(), c) == kBoolOid)
            return *v == 't' ? 1 : 0;
        char* end = nullptr;
        const long long n = std::strtoll(v, &end, 10);
        if (end && *end == '.')  // a numeric or float read as an integer
            return std::int64_t(std::strtod(v, nullptr));
        return n;
    }
    double columnDouble(int c) const override
    {
        const char* v = raw(c);
        if (!v)
            return 0.0;
        if (PQftype(m_result.get(), c) == kBoolOid)
            return *v == 't' ? 1.0 : 0.0;
        return std::strtod(v, nullptr);
    }
    QString columnText(int c) const override
    {
        const char* v = raw(c);
        if (!v)
            return {};
        const Oid type = PQftype(m_result.get(), c);
        if (type == kByteaOid)
            return QString::fromUtf8(columnBlob(c));
        if (type == kBoolOid)
            return QString::fromLatin1(*v == 't' ? "1" : "0");
        QString text = QString::fromUtf8(v, PQgetlength(m_result.get(), m_row, c));
        if (type == kTimeOid || type == kTimestampOid)
            text = withMilliseconds(text);
        return text;
    }
    bool columnUtf8(int c, const char*& data, int& bytes) const override
    {
        const char* v = raw(c);
        if (!v)
            return false;
        const Oid type = PQftype(m_result.get(), c);
        if (type == kByteaOid || type == kBoolOid || type == kTimeOid || type == kTimestampOid)
            return false;
        data = v;
        bytes = PQgetlength(m_result.get(), m_row, c);
        return true;
    }
    QByteArray columnBlob(int c) const override
    {
        const char* v = raw(c);
        if (!v)
            return {};
        if (PQftype(m_result.get(), c) != kByteaOid)
            return QByteArray(v, PQgetlength(m_result.get(), m_row, c));
        size_t length = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(v), &length);
        if (!bytes)
            return QByteArray("");
        QByteArray out(reinterpret_cast<const char*>(bytes), qsizetype(length));
        PQfreemem(bytes);
        return out.isNull() ? QByteArray("") : out;
    }

private:
    // Times and stamps as the layer stores them: always three digits of
    // milliseconds ("14:05:09" -> "14:05:09.000", ".1" -> ".100").
    static QString withMilliseconds(QString text)
    {
        const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
        if (colon < 0)
            return text;
        const qsizetype dot = text.indexOf(QLatin1Char('.'), colon);
        if (dot < 0)
            return text + QLatin1String(".000");
        const qsizetype digits = text.size() - dot - 1;
        if (digits < 3)
            text += QString(3 - digits, QLatin1Char('0'));
        else if (digits > 3)
            text.truncate(dot + 4);
        return text;
    }
    QByteArray& slot(int i)
    {
        if (i < 1 || i > m_t.parameters)
            throw EngineError::make(EngineErrorCode::ValueOutOfRange, {},
                                    QStringLiteral("parameter %1 of %2").arg(i).arg(m_t.parameters));
        reset();
        return m_values[size_t(i - 1)];
    }
    void setText(int i, QByteArray v)
    {
        auto& s = slot(i);
        s = std::move(v);
        m_null[size_t(i - 1)] = false;
        m_binary[size_t(i - 1)] = 0;
    }
    const char* raw(int c) const
    {
        if (!m_result || m_row < 0 || c < 0 || c >= PQnfields(m_result.get()) || PQgetisnull(m_result.get(), m_row, c))
            return nullptr;
        return PQgetvalue(m_result.get(), m_row, c);
    }
    const PGresult* resultOrDescription() const { return m_result ? m_result.get() : m_description.get(); }
    void describe() const;

    // A queued insert of one row waits here until a group of rows goes to
    // the server in one statement.
    struct HeldRow {
        std::vector<QByteArray> values;
        std::vector<bool> null;
        std::vector<int> binary;
    };
    void prepareGroup();
    // Sends rows as one statement: the group insert or (`group` false) the
    // statement itself.
    void sendGroup(const std::vector<HeldRow>& rows, size_t first, size_t count, bool group);
    // Prepares the statement again when a table it names changed its shape
    // since it was prepared (by this connection, or by another station as
    // the server's refusal showed: m_stale).
    void prepareAgainIfChanged();
    void prepareAgain();
    // Runs the statement once with the values bound (preparing it first in
    // the same round trip when the server does not know it yet).
    PGresult* execute();
    // False when the server does not know the statement by m_name (not yet
    // prepared, or its preparation sent without waiting failed).
    bool known();
    bool groupKnown();
    // The text of the insert of m_groupRows rows ("... values ($1, ...), ($n, ...)").
    const QByteArray& groupSql();

    PgConnection* m_conn;        // not owned; valid while m_alive has not expired
    std::weak_ptr<int> m_alive;  // expires when the connection closes (a statement may outlive it)
    std::vector<HeldRow> m_held;
    QByteArray m_groupName;    // of the prepared insert of kGroupRows rows; empty until needed
    QByteArray m_groupPrefix;  // the text of that insert before its rows
    QByteArray m_groupSql;     // its whole text, written when a group is first sent
    bool m_groupPrepared = false;
    int m_groupRows = 0;  // rows in one group; 0: the statement is no single-row insert
    bool m_groupChecked = false;
    bool m_temp;  // a statement of the work database (temporary tables first)
    QString m_sql;
    Translated m_t;
    QByteArray m_name;        // of the server's prepared statement
    bool m_prepared = false;  // the preparation of m_name was sent
    std::vector<QByteArray> m_values;
    std::vector<bool> m_null;
    std::vector<int> m_binary;
    ResultPtr m_result{nullptr, &PQclear};
    mutable ResultPtr m_description{nullptr, &PQclear};
    mutable bool m_described = false;
    int m_row = -1;
    bool m_readOnly = true;
    std::int64_t m_shape;  // the connection's shape generation the statement was prepared at
    bool m_stale = false;
};

class PgConnection final : public DriverConnection {
public:
    // `info` is the connection text the session was made with: the pool
    // keeps the session under it when the connection closes.
    PgConnection(PGconn* conn, QByteArray info, QString schema, QString display)
        : m_conn(conn), m_info(std::move(info)), m_schema(std::move(schema)), m_display(std::move(display))
    {
    }
    ~PgConnection() override { SessionPool::instance().give(m_info, m_conn); }

    // The connection for a statement that waits for its answer: the writes
    // still on their way are settled first.
    PGconn* raw() const
    {
        settle();
        return m_conn;
    }
    bool pipelining() const { return m_pipeline || !m_holding.empty(); }
    bool inTransactionNow() const { return m_pipeline || PQtransactionStatus(m_conn) == PQTRANS_INTRANS; }

    // Statements holding rows for a multi-row insert. Anything else that goes
    // to the server first sends their rows, in the order they were held.
    void holdRows(PgStatement* statement)
    {
        if (std::find(m_holding.begin(), m_holding.end(), statement) == m_holding.end())
            m_holding.push_back(statement);
    }
    void forget(PgStatement* statement) const
    {
        m_holding.erase(std::remove(m_holding.begin(), m_holding.end(), statement), m_holding.end());
    }
    void sendHeldRows(const PgStatement* except = nullptr) const
    {
        if (m_holding.empty())
            return;
        const std::vector<PgStatement*> holding = m_holding;
        for (PgStatement* statement : holding)
            if (statement != except)
                statement->sendHeldRows();
    }

    // Sends a prepared statement that changes rows and returns none without
    // waiting for its answer (libpq's pipeline mode), inside an open
    // transaction only. The answers are read in one go every so many
    // statements, and before anything else is sent that waits for its
    // answer; the first error among them is raised then, with the SQL of the
    // statement that failed. The transaction is then doomed on the server.
    // Answers false when no transaction is open: the caller runs it as usual.
    // With `prepareSql` the statement is prepared first, also without
    // waiting, and `*prepared` is set as soon as that is sent; when the
    // preparation fails, the name is noted as unknown to the server
    // (preparationLost()).
    bool queuePrepared(const QByteArray& name, const QByteArray& prepareSql, bool* prepared, bool temp,
                       const std::vector<const char*>& values, const std::vector<int>& lengths,
                       const std::vector<int>& formats, const QString& sql)
    {
        if (!m_pipeline && PQtransactionStatus(m_conn) != PQTRANS_INTRANS)
            return false;
        if (m_tempFirst != temp)
            syncPath(temp);  // settles first
        if (!m_pipeline) {
            if (PQenterPipelineMode(m_conn) != 1)
                raise(m_conn, nullptr, m_display);
            m_pipeline = true;
        }
        if (!prepareSql.isEmpty()) {
            countRequests(1, false);
            m_pendingSql.push_back(Pending{sql, name});
            if (PQsendPrepare(m_conn, name.constData(), prepareSql.constData(), 0, nullptr) != 1) {
                const QString detail = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
                m_pendingSql.pop_back();
                settle(true);
                throw EngineError::make(EngineErrorCode::IoError, m_display, detail);
            }
            *prepared = true;
        }
        countRequests(1, false);
        if (PQsendQueryPrepared(m_conn, name.constData(), int(values.size()), values.data(), lengths.data(),
                                formats.data(), 0) != 1) {
            const QString detail = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
            settle(true);
            throw EngineError::make(EngineErrorCode::IoError, m_display, detail);
        }
        m_pendingSql.push_back(Pending{sql, {}});
        for (int length : lengths)
            m_pendingBytes += size_t(std::max(length, 0));
        if (!m_settling && (m_pendingSql.size() >= kPipelineStatements || m_pendingBytes >= kPipelineBytes))
            settle();
        return true;
    }
    // The start of a transaction, a savepoint and its release go out
    // without waiting for their answers (pipeline mode), with the next
    // request that waits: their answer says nothing but success, and an
    // error among them is raised from that request, as a queued write's is.
    // Rows held for a multi-row insert go out first, so that a savepoint
    // never comes before a write the unit made earlier. Answers false for
    // any other statement (the caller runs it as usual).
    bool queueScript(const QByteArray& text, const QString& sql)
    {
        const QByteArray head = text.trimmed().toLower();
        const bool begin = head == "begin";
        if (head.contains(';'))
            return false;
        if (begin ? inTransactionNow() || PQtransactionStatus(m_conn) != PQTRANS_IDLE
                  : !(head.startsWith("savepoint ") || head.startsWith("release savepoint ")) || !inTransactionNow())
            return false;
        sendHeldRows();
        if (m_tempFirst != m_wantTemp)
            syncPath(m_wantTemp);  // settles first
        if (!m_pipeline) {
            if (PQenterPipelineMode(m_conn) != 1)
                raise(m_conn, nullptr, m_display);
            m_pipeline = true;
        }
        countRequests(1, false);
        if (PQsendQueryParams(m_conn, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) != 1) {
            const QString detail = QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
            settle(true);
            throw EngineError::make(EngineErrorCode::IoError, m_display, detail);
        }
        m_pendingSql.push_back(Pending{sql, {}});
        if (!m_settling && m_pendingSql.size() >= kPipelineStatements)
            settle();
        return true;
    }
    // Reads the answers of the statements sent without waiting and leaves
    // pipeline mode. Raises the first error among them, unless `quiet` (a
    // rollback follows and discards the transaction anyway).
    void settle(bool quiet = false) const
    {
        if (m_settling)
            return;
        struct Settling {
            bool& flag;
            explicit Settling(bool& f) : flag(f) { flag = true; }
            ~Settling() { flag = false; }
        };
        {
            const Settling settling(m_settling);
            if (quiet) {
                const std::vector<PgStatement*> holding = m_holding;
                for (PgStatement* statement : holding)
                    statement->discardHeldRows();
            } else {
                sendHeldRows();
            }
        }
        if (!m_pipeline)
            return;
        std::vector<Pending> pending;
        pending.swap(m_pendingSql);
        m_pendingBytes = 0;
        ResultPtr failure = wrap(nullptr);
        QString failedSql;
        countRequests(0, true);
        size_t index = 0;
        const bool broken = PQpipelineSync(m_conn) != 1 || !readPipeline(m_conn, [&](ResultPtr r) {
                                const ExecStatusType st = PQresultStatus(r.get());
                                const bool preparation = index < pending.size() && !pending[index].prepared.isEmpty();
                                if (preparation && st != PGRES_COMMAND_OK)
                                    m_unprepared.insert(pending[index].prepared);
                                if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) {
                                    // Rows changed, by a statement that changes rows (not by a
                                    // savepoint or the start of the transaction).
                                    if (!preparation && *PQcmdTuples(r.get())) {
                                        const std::int64_t n = std::strtoll(PQcmdTuples(r.get()), nullptr, 10);
                                        m_changes = n;
                                        m_total += n;
                                    }
                                } else if (st != PGRES_PIPELINE_ABORTED && !failure) {
                                    failure = std::move(r);
                                    failedSql = index < pending.size() ? pending[index].sql : QString();
                                }
                                ++index;
                            });
        // Preparations whose answer never came (a lost server) are unknown too.
        for (; index < pending.size(); ++index)
            if (!pending[index].prepared.isEmpty())
                m_unprepared.insert(pending[index].prepared);
        m_pipeline = false;
        if (m_deallocate.size() >= kDeallocateBatch)
            sendDeallocations();
        if (quiet)
            return;
        if (failure)
            fail(failure.get(), failedSql);
        if (broken)
            raise(m_conn, nullptr, m_display);
    }
    // Prepares statement text already in the server's dialect under `name`
    // and, in the same round trip, sends what `then` sends (a run or a
    // description of it); answers that request's result. Raises the error
    // of a failed preparation (the name stays unknown to the server then).
    template <typename Then>
    ResultPtr prepareWith(const QByteArray& name, const QByteArray& sql, bool temp, const QString& originalSql,
                          Then&& then)
    {
        PGconn* conn = raw();  // settles what is on its way
        syncPath(temp);
        if (PQenterPipelineMode(conn) != 1)
            raise(conn, nullptr, m_display);
        countRequests(2, true);
        const bool sent = PQsendPrepare(conn, name.constData(), sql.constData(), 0, nullptr) == 1 && then(conn) == 1 &&
                          PQpipelineSync(conn) == 1;
        ResultPtr prepared = wrap(nullptr);
        ResultPtr answer = wrap(nullptr);
        int results = 0;
        const bool broken = !sent || !readPipeline(conn, [&](ResultPtr r) {
            if (results == 0)
                prepared = std::move(r);
            else if (results == 1)
                answer = std::move(r);
            ++results;
        });
        if (broken || !prepared || PQresultStatus(prepared.get()) != PGRES_COMMAND_OK) {
            if (!broken && prepared)
                fail(prepared.get(), originalSql);
            const QString detail = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
            throw EngineError::make(EngineErrorCode::IoError, m_display, detail);
        }
        return answer;
    }
    // True (once) when the preparation of `name`, sent without waiting,
    // failed: the server does not know the statement.
    bool preparationLost(const QByteArray& name) { return !m_unprepared.isEmpty() && m_unprepared.remove(name); }
    // Ends a prepared statement. The names gather and go to the server
    // together, in one request for every kDeallocateBatch statements, so
    // that the server keeps only so many statements nobody uses.
    void deallocate(const QByteArray& name)
    {
        m_deallocate.push_back(name);
        if (m_deallocate.size() >= kDeallocateBatch && !m_pipeline)
            sendDeallocations();
    }
    // Sends the deallocations gathered, unless writes are on their way (the
    // end of them sends these) or the transaction has failed (the server
    // takes no statement before its rollback; the next deallocation sends them).
    void sendDeallocations() const
    {
        if (m_deallocate.empty() || m_pipeline || PQstatus(m_conn) != CONNECTION_OK ||
            PQtransactionStatus(m_conn) == PQTRANS_INERROR)
            return;
        QByteArray sql;
        for (const QByteArray& name : m_deallocate)
            sql += "deallocate " + name + ';';
        m_deallocate.clear();
        countRequests(1, true);
        PQclear(PQexec(m_conn, sql.constData()));
    }

    // Raises the error of a failed statement with table names spelled as the
    // program wrote them (the server knows them folded to lower case).
    [[noreturn]] void fail(const PGresult* r, const QString& originalSql) const
    {
        // A table another station dropped or made: what this connection
        // knows of its tables may be out of date.
        const QString state = sqlState(r);
        if (state == QLatin1String("42P01") || state == QLatin1String("42P07"))
            forgetTables(true);
        try {
            raise(m_conn, r, m_display);
        } catch (const EngineError& e) {
            if (e.code() != EngineErrorCode::KeyViolation && e.code() != EngineErrorCode::TableMissing)
                throw;
            if (e.table().isEmpty())
                throw;  // known by its number alone ("relation with OID ...")
            const QString folded = e.table().toLower();
            QString spelled = m_spelling.value(folded);
            if (spelled.isEmpty()) {
                const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(folded)),
                                              QRegularExpression::CaseInsensitiveOption);
                const auto m = word.match(originalSql);
                spelled = m.hasMatch() ? m.captured(0) : e.table();
            }
            if (e.code() == EngineErrorCode::KeyViolation) {
                EngineError fixed = EngineError::make(EngineErrorCode::KeyViolation, spelled, e.detail());
                fixed.withTable(spelled);
                throw fixed;
            }
            throw EngineError::make(EngineErrorCode::TableMissing, spelled, e.detail());
        }
    }
    void learnSpelling(const QString& stored) { m_spelling.insert(stored.toLower(), stored); }
    // A statement that makes, changes or drops tables has run (or is about
    // to): the prepared statements naming those tables are prepared again
    // before they run next, since the server refuses a prepared statement
    // whose table changed the shape of its rows ("cached plan must not
    // change result type"). A rollback after such a statement, and a change
    // of a schema, concern every statement.
    void noteTablesChanged(const Translated& t, bool rollback)
    {
        if (!t.changedTables.isEmpty() || t.schemaChange || (rollback && m_changedInTransaction)) {
            ++m_shapeGeneration;
            for (const QString& table : t.changedTables)
                m_changedAt.insert(table, m_shapeGeneration);
            if (t.schemaChange || rollback)
                m_allChangedAt = m_shapeGeneration;
        }
        if (!t.changedTables.isEmpty() || t.schemaChange)
            m_changedInTransaction = true;
    }
    // After a commit or rollback that left no transaction open.
    void noteTransactionEnded()
    {
        if (!inTransactionNow()) {
            m_changedInTransaction = false;
            m_forgetOnRollback = false;
        }
    }
    std::int64_t shapeGeneration() const { return m_shapeGeneration; }
    // True when a table among `words` changed after generation `since`.
    bool changedSince(const std::vector<QString>& words, std::int64_t since) const
    {
        if (m_allChangedAt > since)
            return true;
        for (const QString& w : words) {
            const auto at = m_changedAt.constFind(w);
            if (at != m_changedAt.constEnd() && at.value() > since)
                return true;
        }
        return false;
    }
    // Forgets the tables a statement writing the catalogue names by its values.
    void forgetTables(const std::vector<QByteArray>& values) const
    {
        for (const QByteArray& v : values) {
            const QString folded = QString::fromUtf8(v).toLower();
            m_found[0].remove(folded);
            m_found[1].remove(folded);
        }
        // The statements' answers may hold the old spelling.
        m_statementTables[0].clear();
        m_statementTables[1].clear();
        ++m_tablesGeneration;
        if (inTransactionNow())
            m_forgetOnRollback = true;
    }
    // Forgets what a statement that makes, changes or drops tables, or
    // writes the catalogue, may have changed: the tables it names when it
    // names them all (a table of "create", "alter" or "drop table"), every
    // table otherwise (a schema changed, "select ... into", a catalogue
    // written by the statement's own text). The other tables found stay: each
    // change of a company's many tables would otherwise ask for them all again.
    void forgetChanged(const Translated& t) const
    {
        if (t.schemaChange || t.changedTables.isEmpty() || t.catalogueWrite) {
            forgetTables(t.drops);
            return;
        }
        bool catalogue = false;
        for (const QString& table : t.changedTables) {
            m_found[0].remove(table);
            m_found[1].remove(table);
            catalogue = catalogue || table.startsWith(QLatin1String("pelorn_"));
        }
        m_statementTables[0].clear();
        m_statementTables[1].clear();
        ++m_tablesGeneration;
        if (catalogue && t.drops)
            m_catalogued[0] = m_catalogued[1] = false;
        if (inTransactionNow())
            m_forgetOnRollback = true;
    }
    // Forgets the tables found (after a statement that may make, drop or
    // rename tables or respell them in the catalogue, after a transaction
    // undone and after any error about a missing table); with `catalogue`
    // also whether the catalogue table is there (it may be dropped, or made
    // in a transaction undone).
    void forgetTables(bool catalogue) const
    {
        m_found[0].clear();
        m_found[1].clear();
        m_listed[0] = m_listed[1] = false;
        m_statementTables[0].clear();
        m_statementTables[1].clear();
        ++m_tablesGeneration;
        if (catalogue)
            m_catalogued[0] = m_catalogued[1] = false;
        if (inTransactionNow())
            m_forgetOnRollback = true;
    }

    // The search path: the schema first (the database's own statements), or
    // the session's temporary tables first (the statements of its work
    // database, whose new tables are then temporary). Switched only when the
    // other side runs next.
    void syncPath(bool tempFirst)
    {
        if (tempFirst == m_tempFirst)
            return;
        const QByteArray quoted = quoteIdentifier(m_schema).toUtf8();
        const QByteArray sql =
            tempFirst ? "set search_path = pg_temp, " + quoted : "set search_path = " + quoted + ", pg_temp";
        countRequests(1, true);
        ResultPtr r = wrap(PQexec(raw(), sql.constData()));
        if (!r || PQresultStatus(r.get()) != PGRES_COMMAND_OK)
            raise(m_conn, r.get(), m_display);
        m_tempFirst = tempFirst;
    }
    // Set by the work database's connection while it speaks through this one.
    bool m_wantTemp = false;
    // Notes a statement that may insert rows (see lastInsertRowId()).
    void noteSent(const QByteArray& sql) const
    {
        if (!m_inserted && sql.toLower().contains("insert"))
            m_inserted = true;
    }
    const QString& display() const { return m_display; }
    void setChanges(std::int64_t n)
    {
        m_changes = n;
        m_total += n;
    }
    QByteArray nextStatementName() { return "pelorn_" + QByteArray::number(++m_statements); }

    // Runs text without parameters through the simple protocol (several
    // statements allowed); answers the last result.
    ResultPtr run(const QByteArray& sql)
    {
        if (sql.contains("create ") || sql.contains("drop ") || sql.startsWith("rollback")) {
            const Translated t = translate(QString::fromUtf8(sql), m_workAliases);
            if (sql.startsWith("rollback"))
                forgetTables(true);
            else
                forgetChanged(t);
            noteTablesChanged(t, sql.startsWith("rollback"));
        }
        syncPath(m_wantTemp);
        noteSent(sql);
        countRequests(1, true);
        ResultPtr r = wrap(PQexec(raw(), sql.constData()));
        const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            raise(m_conn, r.get(), m_display);
        return r;
    }
    // Runs one statement with text values; answers its result.
    ResultPtr query(const char* sql, std::initializer_list<QByteArray> values)
    {
        std::vector<const char*> ptrs;
        for (const QByteArray& v : values)
            ptrs.push_back(v.constData());
        syncPath(m_wantTemp);
        countRequests(1, true);
        ResultPtr r = wrap(PQexecParams(raw(), sql, int(ptrs.size()), nullptr, ptrs.data(), nullptr, nullptr, 0));
        const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            raise(m_conn, r.get(), m_display);
        return r;
    }
    QString queryText(const char* sql, std::initializer_list<QByteArray> values)
    {
        ResultPtr r = query(sql, values);
        if (PQntuples(r.get()) < 1 || PQgetisnull(r.get(), 0, 0))
            return {};
        return QString::fromUtf8(PQgetvalue(r.get(), 0, 0));
    }

    // Sends statements with text values in one round trip (libpq's pipeline
    // mode; they run as one implicit transaction) and answers the result of
    // the last. Raises the first error among them.
    ResultPtr runTogether(const std::vector<std::pair<QByteArray, std::vector<QByteArray>>>& statements)
    {
        PGconn* conn = raw();
        if (PQenterPipelineMode(conn) != 1)
            raise(conn, nullptr, m_display);
        countRequests(std::int64_t(statements.size()), true);
        bool sent = true;
        for (const auto& [sql, values] : statements) {
            std::vector<const char*> ptrs;
            for (const QByteArray& v : values)
                ptrs.push_back(v.constData());
            sent = sent && PQsendQueryParams(conn, sql.constData(), int(ptrs.size()), nullptr, ptrs.data(), nullptr,
                                             nullptr, 0) == 1;
        }
        sent = sent && PQpipelineSync(conn) == 1;
        ResultPtr last = wrap(nullptr);
        ResultPtr failure = wrap(nullptr);
        const bool broken = !sent || !readPipeline(conn, [&](ResultPtr r) {
            const ExecStatusType st = PQresultStatus(r.get());
            if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
                last = std::move(r);
            else if (st != PGRES_PIPELINE_ABORTED && !failure)
                failure = std::move(r);
        });
        if (failure)
            raise(conn, failure.get(), m_display);
        if (broken || !last)
            raise(conn, nullptr, m_display);
        return last;
    }

    void connectSession(const ConnectionOptions& o)
    {
        // The server's notices ("already exists, skipping") are not for the user.
        PQsetNoticeProcessor(
            m_conn, [](void*, const char*) {}, nullptr);
        // A station opens its databases often and each request waits for
        // the server: the session's settings, its key, whether the schema is
        // there, what of its collations and functions is missing, whether
        // its catalogue is there, and the schema's use lock go in one round
        // trip. The server holds the key for as long as the connection
        // lives: it tells other stations whether this one is alive (record
        // locks). Every open connection holds the schema's use lock shared;
        // exclusive use takes it exclusively.
        m_sessionKey = std::int64_t(QRandomGenerator::system()->generate64() >> 2) + 1;
        const QByteArray schema = m_schema.toUtf8();
        const QByteArray quoted = quoteIdentifier(m_schema).toUtf8();
        static const char* const kMissingObjects =
            "select string_agg(n, ',') from unnest(array['cz', 'cz_ci', 'nocase', 'pelorn_fold']) n"
            " where not exists (select 1 from pg_collation c where c.collname = n and c.collnamespace = s.oid)"
            " and not exists (select 1 from pg_proc p where p.proname = n and p.pronamespace = s.oid)";
        std::vector<std::pair<QByteArray, std::vector<QByteArray>>> statements = {
            {"set datestyle = 'ISO, YMD'", {}},
            {"set intervalstyle = 'iso_8601'", {}},
            {"set standard_conforming_strings = on", {}},
            {"set application_name = 'Pelorn'", {}},
            {"set lock_timeout = " + QByteArray::number(std::max(o.busyTimeoutMs, 0)), {}},
            // Work tables (temporary) come last, so they never hide a table
            // of the schema; "work.<table>" names them directly.
            {"set search_path = " + quoted + ", pg_temp", {}},
        };
        if (o.readOnly)
            statements.push_back({"set default_transaction_read_only = on", {}});
        statements.push_back(
            {QByteArray("select pg_advisory_lock($1::int8), (s.oid is not null)::text, (") + kMissingObjects +
                 "), pg_try_advisory_lock_shared($3::int4, $4::int4)::text,"
                 " exists (select 1 from pg_class c where c.relname = 'pelorn_tables' and c.relkind in ('r', 'p')"
                 " and c.relnamespace = s.oid)::text,"
                 " (select c.relname from pg_class c where c.relname = 'pelorn_checks' and c.relkind in ('r', 'p')"
                 " and c.relnamespace = s.oid)"
                 " from (select 1) x left join pg_namespace s on s.nspname = $2",
             {QByteArray::number(qlonglong(m_sessionKey)), schema, QByteArray::number(kUseLockClass),
              QByteArray::number(useKey())}});
        ResultPtr first = runTogether(statements);
        const bool exists = QByteArray(PQgetvalue(first.get(), 0, 1)) == "true";
        const bool complete = exists && PQgetisnull(first.get(), 0, 2);
        if (!exists && !o.create)
            throw EngineError::make(EngineErrorCode::DatabaseMissing, m_display);
        if (QByteArray(PQgetvalue(first.get(), 0, 3)) != "true")
            throw EngineError::make(EngineErrorCode::DatabaseInUse, m_display);
        // What the catalogue's first look-up would ask (findTable()).
        m_catalogued[0] = QByteArray(PQgetvalue(first.get(), 0, 4)) == "true";
        if (!PQgetisnull(first.get(), 0, 5)) {
            const QString checks = QString::fromUtf8(PQgetvalue(first.get(), 0, 5));
            learnSpelling(checks);
            m_found[0].insert(checks, checks);
        }
        // Makes the schema and its collations and functions once; stations
        // starting together wait for each other here.
        if (!complete && !(o.readOnly && exists)) {
            run("begin");
            try {
                query("select pg_advisory_xact_lock($1::int4, 0)", {QByteArray::number(kUseLockClass)});
                if (o.create && !o.readOnly)
                    run("create schema if not exists " + quoted);
                run("set local search_path = " + quoted);
                if (!o.readOnly) {
                    const QString missing = queryText(
                        "select string_agg(n, ',') from unnest(array['cz', 'cz_ci', 'nocase', 'pelorn_fold']) n"
                        " where not exists (select 1 from pg_collation c where c.collname = n and c.collnamespace = "
                        "$1::regnamespace)"
                        " and not exists (select 1 from pg_proc p where p.proname = n and p.pronamespace = "
                        "$1::regnamespace)",
                        {quoted});
                    if (!missing.isEmpty())
                        run(QByteArray(
                            "create collation if not exists cz (provider = icu, locale = 'cs-CZ');"
                            "create collation if not exists cz_ci (provider = icu, locale = 'cs-CZ-u-ks-level2',"
                            " deterministic = false);"
                            "create collation if not exists nocase (provider = icu, locale = 'und-u-ks-level2',"
                            " deterministic = false);"
                            // The fast search's folding, as foldForSearch() does it
                            // in the program: no accents, lower case.
                            "create or replace function pelorn_fold(text) returns text language sql immutable strict"
                            " parallel safe as $f$ select lower(regexp_replace(normalize($1, NFD),"
                            " '[\\u0300-\\u036f\\u1ab0-\\u1aff\\u1dc0-\\u1dff\\u20d0-\\u20ff\\ufe20-\\ufe2f]', '', "
                            "'g'))"
                            " $f$;"));
                }
                run("commit");
            } catch (...) {
                settle(true);
                countRequests(1, true);
                PQclear(PQexec(m_conn, "rollback"));
                forgetTables(true);
                throw;
            }
        }
    }

    std::unique_ptr<DriverStatement> prepare(const QString& sql) override
    {
        Translated t = translate(sql, m_workAliases);
        if (t.sql.trimmed().isEmpty())
            throw EngineError::make(EngineErrorCode::InvalidStatement, QStringLiteral("prázdný příkaz"));
        // Prepared on the server with its first run.
        QByteArray name = nextStatementName();
        return std::make_unique<PgStatement>(this, m_alive, sql, std::move(t), std::move(name), m_wantTemp,
                                             m_shapeGeneration);
    }
    void execScript(const QString& sql) override
    {
        const Translated t = translate(sql, m_workAliases);
        const QByteArray head = t.sql.trimmed().toLower();
        if (queueScript(t.sql, sql))
            return;
        const bool rollback = head.startsWith("rollback");
        // A rollback (of the transaction or to a savepoint) forgets what was
        // found only when the transaction changed tables or the catalogue:
        // what the unit of work undoes is then unknown here.
        if (rollback ? m_forgetOnRollback : t.tablesChange || t.catalogueWrite)
            rollback ? forgetTables(true) : forgetChanged(t);
        noteTablesChanged(t, rollback);
        // A rollback discards the transaction with whatever failed on the way.
        if (rollback)
            settle(true);
        syncPath(m_wantTemp);
        countRequests(1, true);
        noteSent(t.sql);
        ResultPtr r = wrap(PQexec(raw(), t.sql.constData()));
        const ExecStatusType st = r ? PQresultStatus(r.get()) : PGRES_FATAL_ERROR;
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
            fail(r.get(), sql);
        // A transaction that failed part-way ends with "ROLLBACK" however it
        // was asked to end: a commit of it must not look like success.
        if (QByteArray(PQcmdStatus(r.get())) == "ROLLBACK") {
            if (m_forgetOnRollback)
                forgetTables(true);
            if (!rollback)
                noteTablesChanged(Translated(), true);
            noteTransactionEnded();
            if (head.startsWith("commit"))
                throw EngineError::make(EngineErrorCode::TransactionAborted);
        }
        if (head.startsWith("commit") || head.startsWith("end") || rollback)
            noteTransactionEnded();
    }
    // A savepoint's start and release are statements prepared once per
    // depth and sent without waiting for their answers, as execScript()
    // sends their texts; a rollback waits, and forgets what it must, there.
    void savepoint(SavepointStep step, int depth) override
    {
        if (step == SavepointStep::RollBack || depth < 1 || m_wantTemp) {
            DriverConnection::savepoint(step, depth);
            return;
        }
        if (m_savepoints.size() < size_t(depth))
            m_savepoints.resize(size_t(depth));
        auto& s = m_savepoints[size_t(depth) - 1];
        std::unique_ptr<DriverStatement>& statement = step == SavepointStep::Mark ? s.first : s.second;
        if (!statement)
            statement = prepare(
                (step == SavepointStep::Mark ? QStringLiteral("savepoint ") : QStringLiteral("release savepoint ")) +
                savepointName(depth));
        statement->queue();
    }
    // The row identity of the last insert: lastval(), which the identity
    // column of the table written to sets. A connection that has sent no
    // insert yet answers 0 without asking (lastval() would fail there and
    // with it the transaction).
    std::int64_t lastInsertRowId() const override
    {
        if (!m_inserted)
            return 0;
        countRequests(1, true);
        ResultPtr r = wrap(PQexec(raw(), "select lastval()"));
        if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK || PQntuples(r.get()) < 1)
            return 0;
        return std::strtoll(PQgetvalue(r.get(), 0, 0), nullptr, 10);
    }
    std::int64_t changes() const override { return m_changes; }
    std::int64_t totalChanges() const override { return m_total; }
    // The next transaction number the server will give out: it moves
    // whenever any connection begins a writing transaction.
    std::int64_t dataVersion() override
    {
        return queryText("select pg_snapshot_xmax(pg_current_snapshot())::text", {}).toLongLong();
    }
    // Statements are sent without waiting only inside a transaction.
    bool inTransaction() const override { return m_pipeline || PQtransactionStatus(m_conn) != PQTRANS_IDLE; }
    void setBusyTimeout(int ms) override { run("set lock_timeout = " + QByteArray::number(std::max(ms, 0))); }
    QString filePath() const override { return m_display; }

    bool isServer() const override { return true; }
    QString columnType(FieldType type) const override
    {
        switch (type) {
            case FieldType::String:
                return QStringLiteral("text collate ") + quoteIdentifier(QLatin1String(kColumnCollation));
            case FieldType::BlobMemo:
                return QStringLiteral("text");
            case FieldType::Date:
                return QStringLiteral("date");
            case FieldType::Time:
                return QStringLiteral("time(3)");
            case FieldType::Timestamp:
                return QStringLiteral("timestamp(3)");
            case FieldType::Bool:
            case FieldType::Int16:
                return QStringLiteral("smallint");
            case FieldType::Int32:
                return QStringLiteral("integer");
            case FieldType::Float:
            case FieldType::Money:
                return QStringLiteral("double precision");
            case FieldType::BlobBinary:
                return QStringLiteral("bytea");
        }
        return QStringLiteral("text");
    }
    QString tableOptions() const override { return {}; }
    QString tableExtraColumns() const override
    {
        return QStringLiteral("rowid bigint generated by default as identity");
    }
    QString indexTieBreak(bool descending) const override
    {
        return descending ? QStringLiteral(", rowid desc") : QStringLiteral(", rowid");
    }
    QString indexNulls(bool descending) const override
    {
        return descending ? QStringLiteral(" nulls last") : QStringLiteral(" nulls first");
    }
    QString beginTransaction() const override { return QStringLiteral("begin"); }
    void ensureCatalog() override
    {
        if (!findTable(QStringLiteral("pelorn_checks")).isEmpty())
            return;
        const bool outer = inTransaction();
        if (!outer)
            run("begin");
        try {
            query("select pg_advisory_xact_lock($1::int4, 1)", {QByteArray::number(kUseLockClass)});
            run("create table if not exists pelorn_tables("
                " TableName text collate nocase not null primary key, FileName text, DriverType text,"
                " LangDriver text, BlockSize integer);"
                "create table if not exists pelorn_fields("
                " TableName text collate nocase not null, FieldNo integer not null, FieldName text not null,"
                " FieldType text not null, Size integer not null, primary key(TableName, FieldNo));"
                "create table if not exists pelorn_indexes("
                " TableName text collate nocase not null, IndexNo integer not null, IndexName text,"
                " SqlName text not null, Fields text not null, Options integer not null, IndexId integer,"
                " KeyLength integer, RestructureNo integer, primary key(TableName, IndexNo));"
                "create table if not exists pelorn_checks("
                " TableName text collate nocase not null, FieldNo integer not null, Required integer,"
                " MinValue text, MaxValue text, DefaultValue text, primary key(TableName, FieldNo));");
            if (!outer)
                run("commit");
        } catch (...) {
            if (!outer)
                settle(true);
            countRequests(1, true);
            PQclear(PQexec(m_conn, "rollback"));
            forgetTables(true);
            throw;
        }
    }
    void ensureLockTable() override
    {
        if (!findTable(QStringLiteral("pelorn_locks")).isEmpty())
            return;
        const bool outer = inTransaction();
        if (!outer)
            run("begin");
        try {
            query("select pg_advisory_xact_lock($1::int4, 1)", {QByteArray::number(kUseLockClass)});
            run("create table if not exists pelorn_locks("
                " TableName text collate nocase not null, RecordKey text not null, UserName text, Station text,"
                " SessionId bigint, Since text, Host text, Pid bigint, Token text not null, ServerSession bigint,"
                " primary key(TableName, RecordKey));"
                "create index if not exists \"pelorn_locks$session\" on pelorn_locks(SessionId);");
            if (!outer)
                run("commit");
        } catch (...) {
            if (!outer)
                settle(true);
            countRequests(1, true);
            PQclear(PQexec(m_conn, "rollback"));
            forgetTables(true);
            throw;
        }
    }
    // Every statement of the program names its tables, so the look-up runs
    // for nearly every statement: the tables found are kept (per side of the
    // search path) until a statement of this connection may have changed
    // them or a statement fails on a missing table. A table another station
    // drops meanwhile is still found here; the statements using it then fail
    // as missing, and that failure forgets it. A table not found is asked
    // for again each time: another station may have made it since.
    QString findTable(const QString& name) override
    {
        const int side = m_wantTemp ? 1 : 0;
        const QString folded = name.toLower();
        auto known = m_found[side].constFind(folded);
        if (known == m_found[side].constEnd() && !m_listed[side]) {
            listTables(side);
            known = m_found[side].constFind(folded);
        }
        if (known != m_found[side].constEnd())
            return known.value();
        const QByteArray key = folded.toUtf8();
        QString stored;
        if (!m_catalogued[side]) {
            // Whether the catalogue is there, and the table by its folded name.
            ResultPtr r = query(
                "select exists (select 1 from pg_class c where c.relname = 'pelorn_tables'"
                " and c.relkind in ('r', 'p') and c.relnamespace = current_schema()::regnamespace)::text,"
                " (select c.relname from pg_class c where c.relname = $1 and c.relkind in ('r', 'p')"
                " and c.relnamespace = current_schema()::regnamespace)",
                {key});
            m_catalogued[side] = QByteArray(PQgetvalue(r.get(), 0, 0)) == "true";
            stored = QString::fromUtf8(PQgetvalue(r.get(), 0, 1));
            if (stored.isEmpty())
                return {};
        }
        // The catalogue keeps the spelling of the definition; the server
        // knows the table by its folded name.
        if (m_catalogued[side] && !stored.startsWith(QLatin1String("pelorn_")))
            stored = queryText(
                "select case when c.relname like 'pelorn\\_%' then c.relname::text else coalesce("
                "(select t.TableName from pelorn_tables t"
                " where lower(t.TableName) collate \"C\" = c.relname::text limit 1), c.relname::text) end"
                " from pg_class c where c.relname = $1 and c.relkind in ('r', 'p')"
                " and c.relnamespace = current_schema()::regnamespace",
                {key});
        if (stored.isEmpty())
            return {};
        learnSpelling(stored);
        m_found[side].insert(folded, stored);
        return stored;
    }
    // The first look-up of a side (after connecting, or after everything
    // found was forgotten) takes every table of the schema with its spelling
    // in one request: a module opening its tables then asks nothing more.
    // Only where the catalogue is known to be there; otherwise tables are
    // asked for one by one, which also asks for the catalogue.
    void listTables(int side)
    {
        if (m_listed[side] || !m_catalogued[side])
            return;
        ResultPtr r = query(
            "select c.relname::text, case when c.relname like 'pelorn\\_%' then c.relname::text"
            " else coalesce(t.TableName, c.relname::text) end"
            " from pg_class c left join pelorn_tables t on lower(t.TableName) collate \"C\" = c.relname::text"
            " where c.relkind in ('r', 'p') and c.relnamespace = current_schema()::regnamespace",
            {});
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            const QString stored = QString::fromUtf8(PQgetvalue(r.get(), i, 1));
            learnSpelling(stored);
            m_found[side].insert(QString::fromUtf8(PQgetvalue(r.get(), i, 0)), stored);
        }
        m_listed[side] = true;
    }
    // Looks up tables by their folded names in one request (two the first
    // time the catalogue is asked about); the ones found join m_found.
    void lookUpTables(const QStringList& folded, int side)
    {
        QByteArray names = "{";
        for (const QString& f : folded) {
            if (names.size() > 1)
                names += ',';
            QByteArray v = f.toUtf8();
            v.replace('\\', "\\\\").replace('"', "\\\"");
            names += '"' + v + '"';
        }
        names += '}';
        if (!m_catalogued[side]) {
            ResultPtr r = query(
                "select exists (select 1 from pg_class c where c.relname = 'pelorn_tables'"
                " and c.relkind in ('r', 'p') and c.relnamespace = current_schema()::regnamespace)::text,"
                " (select count(*) from pg_class c where c.relname = any($1::text[])"
                " and c.relkind in ('r', 'p') and c.relnamespace = current_schema()::regnamespace)",
                {names});
            m_catalogued[side] = QByteArray(PQgetvalue(r.get(), 0, 0)) == "true";
            if (std::strtoll(PQgetvalue(r.get(), 0, 1), nullptr, 10) == 0)
                return;
            if (!m_catalogued[side]) {
                // No catalogue: the server's names are the stored ones.
                ResultPtr t = query(
                    "select c.relname::text from pg_class c where c.relname = any($1::text[])"
                    " and c.relkind in ('r', 'p') and c.relnamespace = current_schema()::regnamespace",
                    {names});
                for (int i = 0; i < PQntuples(t.get()); ++i) {
                    const QString stored = QString::fromUtf8(PQgetvalue(t.get(), i, 0));
                    learnSpelling(stored);
                    m_found[side].insert(stored, stored);
                }
                return;
            }
        }
        ResultPtr r = query(
            "select c.relname::text, case when c.relname like 'pelorn\\_%' then c.relname::text else"
            " coalesce((select t.TableName from pelorn_tables t"
            " where lower(t.TableName) collate \"C\" = c.relname::text limit 1), c.relname::text) end"
            " from pg_class c where c.relname = any($1::text[]) and c.relkind in ('r', 'p')"
            " and c.relnamespace = current_schema()::regnamespace",
            {names});
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            const QString stored = QString::fromUtf8(PQgetvalue(r.get(), i, 1));
            learnSpelling(stored);
            m_found[side].insert(QString::fromUtf8(PQgetvalue(r.get(), i, 0)), stored);
        }
    }
    // The words of a statement that ran: the tables not found before are
    // asked for in one request, and the answer for the same words is kept
    // with the tables found (see findTable()). A word kept as no table of
    // the statement cannot hide one of its tables: those existed when the
    // statement first ran and were found then.
    QStringList findStatementTables(const QStringList& words) override
    {
        const int side = m_wantTemp ? 1 : 0;
        QString key;
        QStringList folded;
        folded.reserve(words.size());
        for (const QString& w : words) {
            folded << w.toLower();
            key += folded.back() + QLatin1Char(' ');
        }
        const auto kept = m_statementTables[side].constFind(key);
        if (kept != m_statementTables[side].constEnd())
            return kept.value();
        QStringList unknown;
        for (const QString& f : folded)
            if (!f.isEmpty() && !m_found[side].contains(f) && !unknown.contains(f))
                unknown << f;
        if (!unknown.isEmpty() && !m_listed[side]) {
            listTables(side);
            unknown.removeIf([&](const QString& f) { return m_found[side].contains(f); });
        }
        if (!unknown.isEmpty())
            lookUpTables(unknown, side);
        QStringList stored;
        stored.reserve(folded.size());
        for (const QString& f : folded)
            stored << m_found[side].value(f);
        // Kept while the tables found are: forgetTables() drops both.
        if (m_statementTables[side].size() >= kStatementTablesKept)
            m_statementTables[side].clear();
        m_statementTables[side].insert(key, stored);
        return stored;
    }
    std::int64_t tablesGeneration() const override { return m_tablesGeneration; }
    QStringList tableNames() override
    {
        ResultPtr r = query(
            "select coalesce(t.TableName, c.relname) from pg_class c"
            " left join pelorn_tables t on lower(t.TableName) collate \"C\" = c.relname::text"
            " where c.relkind in ('r', 'p') and c.relnamespace = current_schema()::regnamespace"
            " and c.relname not like 'pelorn\\_%'",
            {});
        QStringList names;
        for (int i = 0; i < PQntuples(r.get()); ++i)
            names << QString::fromUtf8(PQgetvalue(r.get(), i, 0));
        std::sort(names.begin(), names.end(),
                  [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
        return names;
    }
    QStringList tableIndexes(const QString& storedTable) override
    {
        ResultPtr r = query(
            "select i.relname from pg_index x join pg_class i on i.oid = x.indexrelid"
            " join pg_class t on t.oid = x.indrelid"
            " where t.relname = $1 and t.relnamespace = current_schema()::regnamespace"
            " and not exists (select 1 from pg_constraint k where k.conindid = x.indexrelid)",
            {storedTable.toLower().toUtf8()});
        QStringList names;
        for (int i = 0; i < PQntuples(r.get()); ++i)
            names << QString::fromUtf8(PQgetvalue(r.get(), i, 0));
        return names;
    }
    QList<QPair<QString, QString>> tableColumns(const QString& storedTable) override
    {
        ResultPtr r = query(
            "select a.attname, upper(format_type(a.atttypid, null)) from pg_attribute a"
            " join pg_class t on t.oid = a.attrelid"
            " where t.relname = $1 and t.relnamespace = current_schema()::regnamespace"
            " and a.attnum > 0 and not a.attisdropped and a.attname <> 'rowid' order by a.attnum",
            {storedTable.toLower().toUtf8()});
        QList<QPair<QString, QString>> columns;
        for (int i = 0; i < PQntuples(r.get()); ++i) {
            QString type = QString::fromUtf8(PQgetvalue(r.get(), i, 1));
            // The SQLite words the layer reads types by.
            if (type == QLatin1String("BYTEA"))
                type = QStringLiteral("BLOB");
            else if (type == QLatin1String("DOUBLE PRECISION"))
                type = QStringLiteral("REAL");
            else if (type == QLatin1String("BIGINT") || type == QLatin1String("SMALLINT"))
                type = QStringLiteral("INTEGER");
            columns.append({QString::fromUtf8(PQgetvalue(r.get(), i, 0)), type});
        }
        return columns;
    }
    QString sumExpression(const QString& column) const override
    {
        return QStringLiteral("coalesce(sum(%1), 0)::float8").arg(column);
    }
    void flush() override {}  // a commit is durable on the server
    bool mapWorkSchema(const QString& alias) override
    {
        m_workAliases.insert(alias.toLower());
        return true;
    }
    void unmapWorkSchema(const QString& alias) override { m_workAliases.remove(alias.toLower()); }
    std::int64_t sessionKey() const override { return m_sessionKey; }
    bool sessionAlive(std::int64_t key) override
    {
        if (key == m_sessionKey)
            return true;
        if (key <= 0)
            return false;
        // Held by a live connection exactly while pg_locks shows it granted.
        const QString held = queryText(
            "select exists (select 1 from pg_locks where locktype = 'advisory' and granted and objsubid = 1"
            " and database = (select oid from pg_database where datname = current_database())"
            " and ((classid::int8 << 32) | objid::int8) = $1::int8)::text",
            {QByteArray::number(qlonglong(key))});
        return held == QLatin1String("true");
    }
    bool tryExclusiveUse() override
    {
        // A connection's own shared lock does not stand in its way; any other
        // connection's does. A station that has just closed is given a
        // moment: the server ends its session a little after it leaves.
        for (int attempt = 0;; ++attempt) {
            const QString got = queryText("select pg_try_advisory_lock($1::int4, $2::int4)::text",
                                          {QByteArray::number(kUseLockClass), QByteArray::number(useKey())});
            if (got == QLatin1String("true"))
                return true;
            if (attempt == 20)
                return false;
            QThread::msleep(50);
        }
    }
    void endExclusiveUse() override
    {
        query("select pg_advisory_unlock($1::int4, $2::int4)",
              {QByteArray::number(kUseLockClass), QByteArray::number(useKey())});
    }

private:
    int useKey() const
    {
        const QByteArray h = QCryptographicHash::hash("pelorn:" + m_schema.toUtf8(), QCryptographicHash::Sha1);
        std::int32_t key = 0;
        std::memcpy(&key, h.constData(), sizeof key);
        return key;
    }

    // How many statements, and how many bytes of their values, go out
    // before their answers are read.
    static constexpr size_t kPipelineStatements = 1000;
    static constexpr size_t kPipelineBytes = size_t(8) << 20;
    // Prepared statements ended that wait to be deallocated together.
    static constexpr size_t kDeallocateBatch = 32;

    PGconn* m_conn;
    QByteArray m_info;
    mutable bool m_pipeline = false;  // in pipeline mode with statements on their way
    // Each request on its way: its statement's SQL and, for a preparation,
    // the name it prepares.
    struct Pending {
        QString sql;
        QByteArray prepared;
    };
    mutable std::vector<Pending> m_pendingSql;
    mutable QSet<QByteArray> m_unprepared;  // preparations sent without waiting that failed
    mutable size_t m_pendingBytes = 0;
    mutable std::vector<QByteArray> m_deallocate;
    mutable bool m_settling = false;
    mutable std::vector<PgStatement*> m_holding;  // not owned; each forgets itself when it ends
    QString m_schema;
    QString m_display;
    mutable std::int64_t m_changes = 0;
    mutable std::int64_t m_total = 0;
    std::int64_t m_statements = 0;
    std::int64_t m_sessionKey = 0;
    QSet<QString> m_workAliases;
    // The start and release of the savepoint of each depth, from 1 (before
    // m_alive: they end after it, with nothing more to tell the server).
    std::vector<std::pair<std::unique_ptr<DriverStatement>, std::unique_ptr<DriverStatement>>> m_savepoints;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    bool m_tempFirst = false;
    QHash<QString, QString> m_spelling;  // folded table name -> as the program spells it
    // Changes of tables' shapes by this connection (noteTablesChanged()).
    std::int64_t m_shapeGeneration = 0;
    std::int64_t m_allChangedAt = 0;
    QHash<QString, std::int64_t> m_changedAt;  // folded table -> generation of its last change
    bool m_changedInTransaction = false;
    // The open transaction changed tables or the catalogue (or forgot tables
    // found for another reason): its rollback forgets every table found.
    mutable bool m_forgetOnRollback = false;
    // Tables found, by folded name: [0] in the schema, [1] among the temporary tables.
    mutable QHash<QString, QString> m_found[2];
    mutable bool m_inserted = false;                // a statement that may insert rows was sent
    mutable bool m_catalogued[2] = {false, false};  // the catalogue table is there (schema, temporary)
    mutable bool m_listed[2] = {false, false};      // every table of the side was taken into m_found (listTables())
    // Moves whenever tables found are forgotten (tablesGeneration()).
    mutable std::int64_t m_tablesGeneration = 0;
    // findStatementTables() answers by the statement's folded words, per side.
    mutable QHash<QString, QStringList> m_statementTables[2];
    static constexpr qsizetype kStatementTablesKept = 4096;
};

// The work database of a server connection: the same server session, its
// temporary tables first. Its units of work join a transaction the database
// has open as a savepoint, so they never end the database's own.
class PgWorkConnection final : public DriverConnection {
public:
    explicit PgWorkConnection(PgConnection& pg) : m_pg(pg) {}
    ~PgWorkConnection() override
    {
        // Temporary tables outlive the work database only until the session ends; they go now.
        try {
            const QStringList own = as([&] { return m_pg.tableNames(); });
            for (const QString& t :
                 own + QStringList{QStringLiteral("pelorn_tables"), QStringLiteral("pelorn_fields"),
                                   QStringLiteral("pelorn_indexes"), QStringLiteral("pelorn_checks")})
                as([&] { m_pg.run("drop table if exists pg_temp." + quoteIdentifier(t.toLower()).toUtf8()); });
        } catch (const EngineError&) {
            // The session's end removes them anyway.
        }
    }

    std::unique_ptr<DriverStatement> prepare(const QString& sql) override
    {
        return as([&] { return m_pg.prepare(sql); });
    }
    void execScript(const QString& sql) override
    {
        const QString word = sql.trimmed().toLower();
        if (word == QLatin1String("begin")) {
            if (m_pg.inTransaction()) {
                as([&] { m_pg.execScript(QStringLiteral("savepoint pelorn_work")); });
                m_levels.push_back(true);
            } else {
                as([&] { m_pg.execScript(sql); });
                m_levels.push_back(false);
            }
            return;
        }
        if ((word == QLatin1String("commit") || word == QLatin1String("rollback")) && !m_levels.empty()) {
            const bool savepoint = m_levels.back();
            m_levels.pop_back();
            if (!savepoint) {
                as([&] { m_pg.execScript(sql); });
            } else if (word == QLatin1String("commit")) {
                as([&] { m_pg.execScript(QStringLiteral("release savepoint pelorn_work")); });
            } else {
                as([&] {
                    m_pg.execScript(QStringLiteral("rollback to savepoint pelorn_work; release savepoint pelorn_work"));
                });
            }
            return;
        }
        as([&] { m_pg.execScript(sql); });
    }
    std::int64_t lastInsertRowId() const override { return m_pg.lastInsertRowId(); }
    std::int64_t changes() const override { return m_pg.changes(); }
    std::int64_t totalChanges() const override { return m_pg.totalChanges(); }
    std::int64_t dataVersion() override { return m_pg.dataVersion(); }
    // Only what the work database began itself.
    bool inTransaction() const override { return !m_levels.empty() && m_pg.inTransaction(); }
    void setBusyTimeout(int ms) override { m_pg.setBusyTimeout(ms); }
    QString filePath() const override { return QStringLiteral("pg_temp@") + m_pg.filePath(); }
    bool isServer() const override { return true; }
    QString columnType(FieldType type) const override { return m_pg.columnType(type); }
    QString tableOptions() const override { return m_pg.tableOptions(); }
    QString tableExtraColumns() const override { return m_pg.tableExtraColumns(); }
    QString indexTieBreak(bool descending) const override { return m_pg.indexTieBreak(descending); }
    QString indexNulls(bool descending) const override { return m_pg.indexNulls(descending); }
    QString beginTransaction() const override { return QStringLiteral("begin"); }
    void ensureCatalog() override
    {
        as([&] { m_pg.ensureCatalog(); });
    }
    void ensureLockTable() override
    {
        as([&] { m_pg.ensureLockTable(); });
    }
    QString findTable(const QString& name) override
    {
        return as([&] { return m_pg.findTable(name); });
    }
    std::int64_t tablesGeneration() const override { return m_pg.tablesGeneration(); }
    QStringList findStatementTables(const QStringList& words) override
    {
        return as([&] { return m_pg.findStatementTables(words); });
    }
    QStringList tableNames() override
    {
        return as([&] { return m_pg.tableNames(); });
    }
    QStringList tableIndexes(const QString& t) override
    {
        return as([&] { return m_pg.tableIndexes(t); });
    }
    QList<QPair<QString, QString>> tableColumns(const QString& t) override
    {
        return as([&] { return m_pg.tableColumns(t); });
    }
    QString sumExpression(const QString& column) const override { return m_pg.sumExpression(column); }
    void flush() override {}
    bool mapWorkSchema(const QString& alias) override { return m_pg.mapWorkSchema(alias); }
    void unmapWorkSchema(const QString& alias) override { m_pg.unmapWorkSchema(alias); }
    std::int64_t sessionKey() const override { return m_pg.sessionKey(); }
    bool sessionAlive(std::int64_t key) override { return m_pg.sessionAlive(key); }
    bool tryExclusiveUse() override { return true; }  // private to this instance already
    void endExclusiveUse() override {}

private:
    // Runs f with the temporary tables first.
    template <typename F>
    auto as(F&& f) const -> decltype(f())
    {
        struct Guard {
            PgConnection& pg;
            ~Guard() { pg.m_wantTemp = false; }
        } guard{m_pg};
        m_pg.m_wantTemp = true;
        return f();
    }

    PgConnection& m_pg;          // not owned; the server database outlives its work database
    std::vector<bool> m_levels;  // per unit begun: true for a savepoint inside the database's transaction
};

PgStatement::~PgStatement()
{
    // The connection ends its prepared statements itself when it closes.
    if (m_alive.expired())
        return;
    try {
        sendHeldRows();
    } catch (const EngineError&) {
        // The server is gone; the unit of work fails with the connection.
    }
    m_conn->forget(this);
    if (known())
        m_conn->deallocate(m_name);
    if (groupKnown())
        m_conn->deallocate(m_groupName);
}

bool PgStatement::known()
{
    if (m_prepared && m_conn->preparationLost(m_name))
        m_prepared = false;
    return m_prepared;
}

bool PgStatement::groupKnown()
{
    if (m_groupPrepared && m_conn->preparationLost(m_groupName))
        m_groupPrepared = false;
    return m_groupPrepared;
}

void PgStatement::describe() const
{
    if (m_result || m_described || m_alive.expired())
        return;
    auto* self = const_cast<PgStatement*>(this);
    if (!self->known()) {
        // Prepared and described in one round trip.
        const QByteArray& name = m_name;
        m_description = m_conn->prepareWith(name, m_t.sql, m_temp, m_sql, [&name](PGconn* conn) {
            return PQsendDescribePrepared(conn, name.constData());
        });
        self->m_prepared = true;
    } else {
        countRequests(1, true);
        m_description = wrap(PQdescribePrepared(m_conn->raw(), m_name.constData()));
    }
    m_described = m_description && PQresultStatus(m_description.get()) == PGRES_COMMAND_OK;
}

void PgStatement::prepareAgainIfChanged()
{
    if (m_stale || (m_shape != m_conn->shapeGeneration() && m_conn->changedSince(m_t.words, m_shape)))
        prepareAgain();
    m_shape = m_conn->shapeGeneration();
}

void PgStatement::prepareAgain()
{
    m_conn->sendHeldRows();
    // Under a new name, prepared with the next run.
    if (known())
        m_conn->deallocate(m_name);
    m_name = m_conn->nextStatementName();
    m_prepared = false;
    if (groupKnown())
        m_conn->deallocate(m_groupName);
    m_groupName.clear();
    m_groupPrefix.clear();
    m_groupSql.clear();
    m_groupPrepared = false;
    m_groupRows = 0;
    m_groupChecked = false;
    m_description.reset();
    m_described = false;
    m_stale = false;
}

PGresult* PgStatement::execute()
{
    m_conn->noteSent(m_t.sql);
    std::vector<const char*> values(m_values.size());
    std::vector<int> lengths(m_values.size());
    for (size_t i = 0; i < m_values.size(); ++i) {
        values[i] = m_null[i] ? nullptr : m_values[i].constData();
        lengths[i] = int(m_values[i].size());
    }
    if (!known()) {
        ResultPtr r = m_conn->prepareWith(m_name, m_t.sql, m_temp, m_sql, [&](PGconn* conn) {
            return PQsendQueryPrepared(conn, m_name.constData(), int(values.size()), values.data(), lengths.data(),
                                       m_binary.data(), 0);
        });
        m_prepared = true;
        return r.release();
    }
    m_conn->syncPath(m_temp);
    countRequests(1, true);
    return PQexecPrepared(m_conn->raw(), m_name.constData(), int(values.size()), values.data(), lengths.data(),
                          m_binary.data(), 0);
}

// The server refuses a prepared statement whose table another connection
// dropped and made anew with rows of another shape.
bool shapeChanged(const PGresult* r)
{
    const char* message = r ? PQresultErrorField(r, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    return sqlState(r) == QLatin1String("0A000") && message &&
           std::strcmp(message, "cached plan must not change result type") == 0;
}

bool PgStatement::step()
{
    if (!m_result) {
        if (m_alive.expired())
            throw EngineError::make(EngineErrorCode::DatabaseMissing, {}, QStringLiteral("connection closed"));
        prepareAgainIfChanged();
        if (m_t.tablesChange)
            m_conn->forgetChanged(m_t);
        if (m_t.catalogueWrite)
            m_conn->forgetTables(m_values);
        m_conn->noteTablesChanged(m_t, false);
        const bool outside = !m_conn->inTransactionNow();
        PGresult* r = execute();
        m_result = wrap(r);
        ExecStatusType st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && shapeChanged(r)) {
            // Outside a transaction nothing was undone: prepared anew, the
            // statement runs once more. Inside one the unit of work fails
            // (the server ended it); the statement is prepared anew when it
            // runs next.
            m_stale = true;
            if (outside) {
                m_result.reset();
                prepareAgain();
                r = execute();
                m_result = wrap(r);
                st = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
            }
        }
        m_shape = m_conn->shapeGeneration();
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
            ResultPtr failed = std::move(m_result);
            m_result = wrap(nullptr);
            m_conn->fail(failed.get(), m_sql);
        }
        const QByteArray status(PQcmdStatus(r));
        m_readOnly = status.startsWith("SELECT") || status.startsWith("SHOW") || status.startsWith("VALUES") ||
                     status.startsWith("FETCH") || status.startsWith("EXPLAIN");
        if (!m_readOnly)
            m_conn->setChanges(std::strtoll(PQcmdTuples(r), nullptr, 10));
        m_row = -1;
    }
    if (m_row + 1 < PQntuples(m_result.get())) {
        ++m_row;
        return true;
    }
    m_row = PQntuples(m_result.get());
    return false;
}

void PgStatement::prepareGroup()
{
    m_groupChecked = true;
    const QByteArray prefix = singleRowInsertPrefix(m_t);
    if (prefix.isEmpty())
        return;
    // As many rows as fit the protocol's 65,535 parameters, at most kGroupRows.
    constexpr int kGroupRows = 200;
    const int rows = std::min(kGroupRows, 65535 / m_t.parameters);
    if (rows < 2)
        return;
    // Prepared with the first group sent; most statements never fill one
    // (a table of a few rows), so its text is written only then.
    m_groupName = m_conn->nextStatementName();
    m_groupPrefix = prefix;
    m_groupSql.clear();
    m_groupPrepared = false;
    m_groupRows = rows;
}

const QByteArray& PgStatement::groupSql()
{
    if (!m_groupSql.isEmpty())
        return m_groupSql;
    QByteArray& sql = m_groupSql;
    sql.reserve(m_groupPrefix.size() + qsizetype(m_groupRows) * m_t.parameters * 7);
    sql += m_groupPrefix;
    char digits[16];
    int number = 0;
    for (int r = 0; r < m_groupRows; ++r) {
        sql += r ? ",(" : " (";
        for (int c = 0; c < m_t.parameters; ++c) {
            if (c)
                sql += ',';
            sql += '$';
            const auto end = std::to_chars(digits, digits + sizeof digits, ++number).ptr;
            sql.append(digits, end - digits);
        }
        sql += ')';
    }
    return sql;
}

void PgStatement::sendGroup(const std::vector<HeldRow>& rows, size_t first, size_t count, bool group)
{
    m_conn->noteSent(m_t.sql);
    const QByteArray& name = group ? m_groupName : m_name;
    // Prepared on the way when the server does not know the statement yet.
    QByteArray prepareSql;
    if (group ? !groupKnown() : !known())
        prepareSql = group ? groupSql() : m_t.sql;
    const size_t width = m_values.size();
    std::vector<const char*> values(count * width);
    std::vector<int> lengths(count * width);
    std::vector<int> formats(count * width);
    for (size_t r = 0; r < count; ++r) {
        const HeldRow& row = rows[first + r];
        for (size_t c = 0; c < width; ++c) {
            values[r * width + c] = row.null[c] ? nullptr : row.values[c].constData();
            lengths[r * width + c] = int(row.values[c].size());
            formats[r * width + c] = row.binary[c];
        }
    }
    if (!m_conn->queuePrepared(name, prepareSql, group ? &m_groupPrepared : &m_prepared, m_temp, values, lengths,
                               formats, m_sql))
        throw EngineError::make(EngineErrorCode::TransactionAborted);
}

void PgStatement::sendHeldRows()
{
    if (m_held.empty() || m_alive.expired())
        return;
    // Taken out first: sending may settle the connection, which sends what
    // is held again.
    std::vector<HeldRow> held;
    held.swap(m_held);
    m_conn->forget(this);
    size_t at = 0;
    for (; held.size() - at >= size_t(m_groupRows); at += size_t(m_groupRows))
        sendGroup(held, at, size_t(m_groupRows), true);
    for (; at < held.size(); ++at)
        sendGroup(held, at, 1, false);
}

void PgStatement::discardHeldRows()
{
    m_held.clear();
    if (!m_alive.expired())
        m_conn->forget(this);
}

void PgStatement::queue()
{
    if (m_alive.expired())
        throw EngineError::make(EngineErrorCode::DatabaseMissing, {}, QStringLiteral("connection closed"));
    m_result.reset();
    m_row = -1;
    prepareAgainIfChanged();
    if (m_t.tablesChange) {
        // Runs at once (below), so that what it changes is noted in order.
        while (step()) {
        }
        reset();
        return;
    }
    if (m_t.catalogueWrite)
        m_conn->forgetTables(m_values);
    // A single-row insert inside a transaction is held and goes out with the
    // next rows as one statement.
    if (m_conn->inTransactionNow()) {
        if (!m_groupChecked)
            prepareGroup();
        if (m_groupRows > 0) {
            m_conn->sendHeldRows(this);  // what others held goes first
            m_held.push_back(HeldRow{m_values, m_null, m_binary});
            m_conn->holdRows(this);
            m_readOnly = false;
            if (m_held.size() >= size_t(m_groupRows))
                sendHeldRows();
            return;
        }
    }
    // Rows another statement holds were queued first: they go first.
    m_conn->sendHeldRows();
    m_conn->noteSent(m_t.sql);
    std::vector<const char*> values(m_values.size());
    std::vector<int> lengths(m_values.size());
    for (size_t i = 0; i < m_values.size(); ++i) {
        values[i] = m_null[i] ? nullptr : m_values[i].constData();
        lengths[i] = int(m_values[i].size());
    }
    if (m_conn->queuePrepared(m_name, known() ? QByteArray() : m_t.sql, &m_prepared, m_temp, values, lengths, m_binary,
                              m_sql)) {
        m_readOnly = false;
        return;
    }
    while (step()) {
    }
    reset();
}

class PgDriver final : public Driver {
public:
    QString name() const override { return QStringLiteral("POSTGRESQL"); }
    std::unique_ptr<DriverConnection> open(const QString& location, const ConnectionOptions& o) override
    {
        const qsizetype hash = location.lastIndexOf(QLatin1Char('#'));
        const QString connection = hash >= 0 ? location.left(hash) : location;
        const QString schema = hash >= 0 ? location.mid(hash + 1) : QString();
        if (schema.isEmpty())
            throw EngineError::make(EngineErrorCode::DatabaseMissing, location, QStringLiteral("no schema"));
        // A bare word is a service of the libpq service file.
        const QString conninfo = connection.contains(QLatin1Char('=')) || connection.contains(QLatin1String("://"))
                                     ? connection
                                     : QStringLiteral("service=") + connection;
        const QByteArray info = conninfo.toUtf8();
        char* error = nullptr;
        PQconninfoOption* options = PQconninfoParse(info.constData(), &error);
        if (!options) {
            const QString detail = error ? QString::fromUtf8(error) : QString();
            PQfreemem(error);
            throw EngineError::make(EngineErrorCode::InvalidStatement,
                                    QStringLiteral("chybné připojení k serveru: %1").arg(detail.trimmed()));
        }
        bool password = false;
        QString database;
        for (PQconninfoOption* opt = options; opt->keyword; ++opt) {
            if (std::strcmp(opt->keyword, "password") == 0 && opt->val && *opt->val)
                password = true;
            if (std::strcmp(opt->keyword, "dbname") == 0 && opt->val)
                database = QString::fromUtf8(opt->val);
        }
        PQconninfoFree(options);
        // The program's settings never keep a password: libpq's password
        // file or service file does.
        if (password)
            throw EngineError::make(
                EngineErrorCode::InvalidStatement,
                QStringLiteral("heslo nepatří do nastavení připojení, uložte je do souboru ~/.pgpass"));
        const QString display = database.isEmpty() ? schema : schema + QLatin1Char('@') + database;
        // The client's encoding is set with the connection (the settings
        // after it override the connection string's).
        // A session parked by an earlier connection first; one the server
        // ended meanwhile fails its first request and gives way to a new one.
        while (PGconn* parked = SessionPool::instance().take(info)) {
            auto pg = std::make_unique<PgConnection>(parked, info, schema, display);
            try {
                pg->connectSession(o);
                return pg;
            } catch (const EngineError&) {
                if (PQstatus(parked) == CONNECTION_OK)
                    throw;
            }
        }
        const char* const keywords[] = {"dbname", "client_encoding", nullptr};
        const char* const values[] = {info.constData(), "UTF8", nullptr};
        PGconn* conn = PQconnectdbParams(keywords, values, 1);
        if (!conn)
            throw EngineError::make(EngineErrorCode::IoError, display, QStringLiteral("out of memory"));
        auto pg = std::make_unique<PgConnection>(conn, info, schema, display);
        if (PQstatus(conn) != CONNECTION_OK) {
            const QString detail = QString::fromUtf8(PQerrorMessage(conn)).trimmed();
            const bool missing = detail.contains(QLatin1String("does not exist"));
            throw EngineError::make(missing ? EngineErrorCode::DatabaseMissing : EngineErrorCode::IoError, display,
                                    detail);
        }
        pg->connectSession(o);
        return pg;
    }
};

}  // namespace

std::unique_ptr<DriverConnection> temporaryTablesOf(DriverConnection& server)
{
    auto* pg = dynamic_cast<PgConnection*>(&server);
    if (!pg)
        throw EngineError::make(EngineErrorCode::InvalidStatement,
                                QStringLiteral("pracovní tabulky na serveru vyžadují databázi na serveru"));
    return std::make_unique<PgWorkConnection>(*pg);
}

}  // namespace pelorn::db::driver

namespace pelorn::db {

ServerRequestCount serverRequestCount()
{
    return ServerRequestCount{driver::g_requests.load(std::memory_order_relaxed),
                              driver::g_roundTrips.load(std::memory_order_relaxed)};
}

}  // namespace pelorn::db

namespace pelorn::db::driver {

Driver& postgresDriver()
{
    static PgDriver driver;
    return driver;
}

QString serverLocation(const QString& connection, const QString& schema)
{
    return connection + QLatin1Char('#') + schema;
}

}  // namespace pelorn::db::driver
