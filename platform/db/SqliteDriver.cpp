// The SQLite implementation of the driver interfaces. This file and the lock
// helpers are the only places that speak SQLite's C interface.
#include "platform/db/Driver.h"
#include "platform/db/ByteCollation.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"

#include <QFileInfo>
#include <QHash>

#include <cstring>

#include <sqlite3.h>
#include <unicode/ucol.h>

#include <vector>

namespace pelorn::db::driver {

namespace {

// Maps a SQLite result to the program's engine error.
[[noreturn]] void raise(sqlite3* db, int rc, const QString& object)
{
    // The message is copied before anything else touches the connection, because the next call on
    // it may replace the text. Without a connection the code's general description is used.
    const QString detail = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    EngineErrorCode code = EngineErrorCode::Internal;
    QString what = detail;
    // Extended codes keep the primary code in the low byte: SQLITE_CONSTRAINT_UNIQUE is 2067, and
    // 2067 & 0xff gives 19, SQLITE_CONSTRAINT. The cases that look at `rc` itself need the
    // extended code, so callers must pass that one.
    switch (rc & 0xff) {
        case SQLITE_CONSTRAINT:
            if (rc == SQLITE_CONSTRAINT_UNIQUE || rc == SQLITE_CONSTRAINT_PRIMARYKEY) {
                // "UNIQUE constraint failed: Table.Field, ..." names the table.
                const int colon = detail.indexOf(QLatin1Char(':'));
                // From "UNIQUE constraint failed: Zak.Id, Zak.Kod" the part after the colon is
                // "Zak.Id, Zak.Kod", and the text before its first dot is "Zak". A message without
                // a colon leaves the name empty.
                what = colon >= 0 ? detail.mid(colon + 1).trimmed().section(QLatin1Char('.'), 0, 0) : QString();
                EngineError e = EngineError::make(EngineErrorCode::KeyViolation, what, detail);
                e.withTable(what);
                throw e;
            }
            code = EngineErrorCode::Constraint;
            what.clear();
            break;
        case SQLITE_BUSY:
        case SQLITE_LOCKED:
            code = EngineErrorCode::Busy;
            what = object;
            break;
        case SQLITE_FULL:
            code = EngineErrorCode::DiskFull;
            what = object;
            break;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
            code = EngineErrorCode::ReadOnly;
            what = object;
            break;
        case SQLITE_NOTADB:
        case SQLITE_CORRUPT:
            code = EngineErrorCode::DatabaseUnreadable;
            what = object;
            break;
        case SQLITE_CANTOPEN:
            // SQLite gives the same code for a file that is not there and for one it may not open,
            // so the disk decides. This needs `object` to be the path of the database.
            code = QFileInfo::exists(object) ? EngineErrorCode::ReadOnly : EngineErrorCode::DatabaseMissing;
            what = object;
            break;
        case SQLITE_IOERR:
        case SQLITE_PROTOCOL:
            // Running out of memory inside a file operation also arrives as an I/O error; it is no
            // fault of the disk and stays Internal with the engine's message.
            if (rc != SQLITE_IOERR_NOMEM) {
                code = EngineErrorCode::IoError;
                what = object;
            }
            break;
        case SQLITE_TOOBIG:
        case SQLITE_RANGE:
        case SQLITE_MISMATCH:
            code = EngineErrorCode::ValueOutOfRange;
            what.clear();
            break;
        case SQLITE_ERROR:
            if (detail.startsWith(QLatin1String("no such table: "))) {
                code = EngineErrorCode::TableMissing;
                // 15 is the length of "no such table: ". The last part after a dot drops the
                // schema, so "main.Zak" gives "Zak".
                what = detail.mid(15).section(QLatin1Char('.'), -1);
            } else if (detail.contains(QLatin1String("already exists"))) {
                code = EngineErrorCode::TableExists;
                // The second word of "table Zak already exists" is the name.
                what = detail.section(QLatin1Char(' '), 1, 1);
            } else {
                code = EngineErrorCode::InvalidStatement;
            }
            break;
        default:
            break;
    }
    throw EngineError::make(code, what, detail);
}

// UTF-16 to UTF-8 into a buffer of at least 3 bytes per code unit; a lone
// surrogate becomes U+FFFD. Short texts, mostly ASCII: a plain loop beats a
// general converter here.
char* encodeUtf8(const char16_t* s, qsizetype n, char* out)
{
    // Three bytes per unit are enough: a single unit takes at most three, and a surrogate pair
    // takes four for its two units. No terminator is written; the caller gets the length from the
    // returned end.
    for (qsizetype i = 0; i < n; ++i) {
        char32_t c = s[i];
        if (c < 0x80) {
            *out++ = char(c);
            continue;
        }
        // Two bytes hold 11 bits: U+010D gives 0xC4 (0xC0 | 4) and 0x8D (0x80 | 0x0D).
        if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
            continue;
        }
        if (c >= 0xD800 && c <= 0xDFFF) {
            // A high half counts as a pair only with a low half right after it; the test of `i + 1
            // < n` keeps the look-ahead inside the text.
            if (c <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
                // The low half is used up here, otherwise the loop would meet it again as a lone
                // surrogate.
                ++i;
                *out++ = char(0xF0 | (c >> 18));
                *out++ = char(0x80 | ((c >> 12) & 0x3F));
                *out++ = char(0x80 | ((c >> 6) & 0x3F));
                *out++ = char(0x80 | (c & 0x3F));
                continue;
            }
            c = 0xFFFD;
        }
        *out++ = char(0xE0 | (c >> 12));
        *out++ = char(0x80 | ((c >> 6) & 0x3F));
        *out++ = char(0x80 | (c & 0x3F));
    }
    return out;
}

// One ICU collator per connection and collation.
struct Collator {
    // Owned by this struct and closed in destroyCollator().
    UCollator* coll = nullptr;
    bool tieBreak = false;  // case-sensitive order: texts equal by ICU but different sort by code points
};

// Compares UTF-8 texts as stored, so SQLite converts nothing per comparison.
int compareUtf8(void* arg, int n1, const void* s1, int n2, const void* s2)
{
    // The pointer given at registration; SQLite hands it back with each comparison. The texts come
    // with their lengths and need not end in a zero byte.
    auto* c = static_cast<Collator*>(arg);
    const auto* a = static_cast<const char*>(s1);
    const auto* b = static_cast<const char*>(s2);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(c->coll, a, n1, b, n2, &status);
    if (U_SUCCESS(status) && r != UCOL_EQUAL)
        return r == UCOL_LESS ? -1 : 1;
    // In the case-insensitive order "Kos" and "kos" end here as equal, so a unique index in that
    // order refuses the second one. A failed ICU comparison goes on to the bytes in both orders,
    // so sorting still has a definite answer.
    if (!c->tieBreak && U_SUCCESS(status))
        return 0;
    // Texts the collation holds equal (or cannot read) order by code points,
    // which the UTF-8 bytes give.
    const int n = std::min(n1, n2);
    // An empty text may come with a null pointer, which memcmp must not be given even for zero
    // bytes.
    const int m = n ? std::memcmp(a, b, size_t(n)) : 0;
    if (m != 0)
        return m < 0 ? -1 : 1;
    // With a common beginning the shorter text goes first: "ab" before "abc".
    return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
}

// The byte order of the UTF-8 texts (kCollationBytes).
int compareBytes(void*, int n1, const void* s1, int n2, const void* s2)
{
    // memcmp compares unsigned bytes, and for UTF-8 that equals the order of code points.
    const int n = std::min(n1, n2);
    const int m = n ? std::memcmp(s1, s2, size_t(n)) : 0;
    if (m != 0)
        return m < 0 ? -1 : 1;
    return n1 == n2 ? 0 : (n1 < n2 ? -1 : 1);
}

// SQLite calls this when the collation is replaced or the connection goes away;
// registerFunctions() calls it itself when the registration fails.
void destroyCollator(void* arg)
{
    auto* c = static_cast<Collator*>(arg);
    if (c->coll)
        ucol_close(c->coll);
    delete c;
}

// Returns a collator the caller owns until SQLite takes it over. Secondary strength ignores case
// but still tells accents apart, so "A" equals "a" and "á" does not; tertiary strength also tells
// case apart.
Collator* makeCollator(bool caseInsensitive)
{
    UErrorCode status = U_ZERO_ERROR;
    UCollator* coll = ucol_open("cs", &status);
    if (U_FAILURE(status) || !coll)
        throw EngineError::make(EngineErrorCode::Internal, QStringLiteral("české řazení (ICU) není k dispozici"));
    ucol_setStrength(coll, caseInsensitive ? UCOL_SECONDARY : UCOL_TERTIARY);
    // With normalization on, a letter with an accent compares equal to the same letter followed by
    // a combining accent. The case-sensitive order then separates the two by their bytes.
    ucol_setAttribute(coll, UCOL_NORMALIZATION_MODE, UCOL_ON, &status);
    // The tie break belongs to the case-sensitive order alone; in the other one it would undo the
    // equality of "Kos" and "kos".
    return new Collator{coll, !caseInsensitive};
}

// The SQL side of foldForSearch(): a stored text is folded by the same function that C++ code can
// call, so both sides of a search can match. NULL stays NULL.
void foldFunction(sqlite3_context* ctx, int, sqlite3_value** argv)
{
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // The text must be asked for before its length: the call may convert the value to UTF-8, and
    // the byte count then belongs to the converted form.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    const int bytes = sqlite3_value_bytes(argv[0]);
    const QByteArray folded = foldForSearch(QString::fromUtf8(text, bytes)).toUtf8();
    // SQLite has to take its own copy, since `folded` ends with this function.
    sqlite3_result_text(ctx, folded.constData(), int(folded.size()), SQLITE_TRANSIENT);
}

// Collations and functions belong to one connection and are not stored in the file, so each
// connection needs this before it runs a statement that uses them.
void registerFunctions(sqlite3* db)
{
    auto add = [db](const char* name, bool ci) {
        Collator* c = makeCollator(ci);
        // On success the connection owns the collator and frees it through destroyCollator().
        const int rc = sqlite3_create_collation_v2(db, name, SQLITE_UTF8, c, compareUtf8, destroyCollator);
        if (rc != SQLITE_OK) {
            // sqlite3_create_collation_v2 does not call the destructor when it fails, unlike the
            // similar call for functions, so the collator is freed here before raise() throws.
            destroyCollator(c);
            raise(db, rc, {});
        }
    };
    add(kCollationCzech, false);
    add(kCollationCzechCI, true);
    if (const int rc = sqlite3_create_collation_v2(db, kCollationBytes, SQLITE_UTF8, nullptr, compareBytes, nullptr);
        rc != SQLITE_OK)
        raise(db, rc, {});
    // SQLite accepts a function in an index expression only when it is declared deterministic. The
    // innocuous flag lets views and triggers use it even where the schema is not trusted.
    const int rc =
        sqlite3_create_function_v2(db, kFoldFunction, 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                   foldFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        raise(db, rc, {});
}

// One compiled statement, used in the order bind, step until false, then reset or bind again.
// Column calls read the current row, so they count only after step() returned true. SQLite numbers
// parameters from 1 and columns from 0. The path serves error reports only.
class SqliteStatement final : public DriverStatement {
public:
    SqliteStatement(sqlite3* db, sqlite3_stmt* stmt, QString path)
        : m_db(db), m_stmt(stmt), m_path(std::move(path)), m_buffers(size_t(sqlite3_bind_parameter_count(stmt)) + 1)
    {
    }
    // Finalizing happens before the members are destroyed, so SQLite lets go of the bound pointers
    // while m_buffers still holds their text.
    ~SqliteStatement() override { sqlite3_finalize(m_stmt); }

    QString sql() const override { return QString::fromUtf8(sqlite3_sql(m_stmt)); }
    int parameterCount() const override { return sqlite3_bind_parameter_count(m_stmt); }
    int parameterIndex(const QByteArray& name) const override
    {
        // The name includes its prefix, as in ":id". An unknown name gives 0, which no bind
        // accepts.
        return sqlite3_bind_parameter_index(m_stmt, name.constData());
    }
    void bindNull(int i) override
    {
        // SQLite refuses to bind to a statement that has been stepped and not reset, so each bind
        // goes through ready() first.
        ready();
        check(sqlite3_bind_null(m_stmt, i));
    }
    void bindInt64(int i, std::int64_t v) override
    {
        ready();
        check(sqlite3_bind_int64(m_stmt, i, v));
    }
    void bindDouble(int i, double v) override
    {
        ready();
        check(sqlite3_bind_double(m_stmt, i, v));
    }
    void bindText(int i, const QString& v) override
    {
        // The reset must come before the buffer is touched: a run in progress may still read the
        // text bound there.
        ready();
        // A null QString means SQL NULL, while an empty one is bound as the empty text.
        if (v.isNull()) {
            bindNull(i);
            return;
        }
        // Encoded into the parameter's own buffer, which keeps its capacity
        // from row to row: a bulk insert allocates nothing per value.
        char* out = buffer(i, v.size() * 3);
        const char* end = encodeUtf8(reinterpret_cast<const char16_t*>(v.utf16()), v.size(), out);
        // SQLITE_STATIC makes SQLite keep the pointer without copying. The buffer therefore has to
        // stay unchanged until this parameter is bound again or the statement ends.
        check(sqlite3_bind_text(m_stmt, i, out, int(end - out), SQLITE_STATIC));
    }
    void bindUtf8Copy(int i, const char* data, int bytes) override
    {
        ready();
        char* out = buffer(i, bytes);
        // The caller may reuse its memory as soon as this returns; bindUtf8() is the variant
        // without the copy.
        std::memcpy(out, data, size_t(bytes));
        check(sqlite3_bind_text(m_stmt, i, out, bytes, SQLITE_STATIC));
    }
    void bindUtf8(int i, const char* data, int bytes) override
    {
        ready();
        // SQLite keeps the caller's own pointer here, so the data must outlive the run, until the
        // parameter is bound anew or cleared. A null pointer would bind NULL, hence the
        // replacement by an empty text.
        check(sqlite3_bind_text(m_stmt, i, data ? data : "", bytes, SQLITE_STATIC));
    }
    void bindBlob(int i, const QByteArray& v) override
    {
        ready();
        if (v.isNull()) {
            bindNull(i);
            return;
        }
        // Blobs are copied by SQLite and do not use m_buffers, so the caller's array may change
        // right after the call.
        check(sqlite3_bind_blob(m_stmt, i, v.constData(), int(v.size()), SQLITE_TRANSIENT));
    }
    void clearBindings() override
    {
        ready();
        sqlite3_clear_bindings(m_stmt);
    }

    bool step() override
    {
        // Set before the run, so a finished or failed run also makes the next bind reset the
        // statement.
        m_stepped = true;
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        // The extended code is read before any other call on the connection can change it.
        const int ext = sqlite3_extended_errcode(m_db);
        const QString path = m_path;
        sqlite3* db = m_db;
        try {
            raise(db, ext, path);
        } catch (...) {
            // The exception already holds its own copy of the message. The reset ends the failed
            // run, so the statement keeps no lock and can be bound and run again.
            sqlite3_reset(m_stmt);
            m_stepped = false;
            throw;
        }
    }
    void reset() override
    {
        // The bound values survive a reset; clearBindings() is what removes them. The returned
        // code is ignored because it only repeats the error step() has reported.
        sqlite3_reset(m_stmt);
        m_stepped = false;
    }
    bool readOnly() const override { return sqlite3_stmt_readonly(m_stmt) != 0; }

    int columnCount() const override { return sqlite3_column_count(m_stmt); }
    QString columnName(int c) const override { return QString::fromUtf8(sqlite3_column_name(m_stmt, c)); }
    ValueKind columnKind(int c) const override
    {
        // SQLite types belong to the value in this row, not to the column. Ask for the kind before
        // reading the value in another form, since after a conversion the reported type is
        // undefined.
        switch (sqlite3_column_type(m_stmt, c)) {
            case SQLITE_INTEGER:
                return ValueKind::Integer;
            case SQLITE_FLOAT:
                return ValueKind::Real;
            case SQLITE_TEXT:
                return ValueKind::Text;
            case SQLITE_BLOB:
                return ValueKind::Blob;
            default:
                return ValueKind::Null;
        }
    }
    std::int64_t columnInt64(int c) const override { return sqlite3_column_int64(m_stmt, c); }
    double columnDouble(int c) const override { return sqlite3_column_double(m_stmt, c); }
    QString columnText(int c) const override
    {
        // As in foldFunction(), the text is fetched first so that the byte count matches its UTF-8
        // form.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, c));
        if (!p)
            return {};
        return QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, c));
    }
    bool columnUtf8(int c, const char*& data, int& bytes) const override
    {
        // The pointer handed out is SQLite's own memory. It ends with the next step or reset and
        // may end with another read of the same column in a different form. For NULL the outputs
        // are left as they were.
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, c));
        if (!p)
            return false;
        data = p;
        bytes = sqlite3_column_bytes(m_stmt, c);
        return true;
    }
    QByteArray columnBlob(int c) const override
    {
        const void* p = sqlite3_column_blob(m_stmt, c);
        const int n = sqlite3_column_bytes(m_stmt, c);
        // SQLite returns a null pointer for a zero-length blob too, so the type decides: NULL
        // gives a null array, x'' an empty one that is not null.
        if (!p)
            return sqlite3_column_type(m_stmt, c) == SQLITE_NULL ? QByteArray() : QByteArray("");
        return QByteArray(static_cast<const char*>(p), n);
    }

private:
    // Gives parameter `i` room for `bytes` bytes. Growing may move memory that SQLite still points
    // to from the previous bind, so the caller must bind the new pointer before the next step.
    char* buffer(int i, qsizetype bytes)
    {
        // m_buffers has one unused place at index 0. With two parameters its size is 3, so 1 and 2
        // pass while 0 and 3 raise an out-of-range error.
        if (i < 1 || size_t(i) >= m_buffers.size())
            check(SQLITE_RANGE);
        QByteArray& buf = m_buffers[size_t(i)];
        // The buffer grows and never shrinks. A text of 10 units asks for 30 bytes and gets 32; a
        // later one of 5 units reuses them.
        if (buf.size() < bytes)
            buf.resize(std::max<qsizetype>(bytes, 32));
        return buf.data();
    }
    // Values may be bound again once a run has started or ended.
    void ready()
    {
        if (m_stepped) {
            sqlite3_reset(m_stmt);
            m_stepped = false;
        }
    }
    // Suits calls that return the extended code themselves, which open() switches on for the
    // connection.
    void check(int rc) const
    {
        if (rc != SQLITE_OK)
            raise(m_db, rc, m_path);
    }

    sqlite3* m_db;  // not owned
    sqlite3_stmt* m_stmt;
    QString m_path;
    std::vector<QByteArray> m_buffers;  // text of bound parameters, alive while bound
    // True from the first step until a reset, also after the last row.
    bool m_stepped = false;
};

// Owns the SQLite handle and a few statements it keeps compiled. The hook registered in the
// constructor holds `this`, so the object must stay at one address; it is created on the heap and
// handled by pointer.
class SqliteConnection final : public DriverConnection {
public:
    SqliteConnection(sqlite3* db, QString path) : m_db(db), m_path(std::move(path))
    {
        // A rolled-back schema change gives the schema version back, which
        // a later change may take again: names found meanwhile are forgotten.
        sqlite3_rollback_hook(
            m_db, [](void* self) { static_cast<SqliteConnection*>(self)->forgetTables(); }, this);
    }
    ~SqliteConnection() override
    {
        // The kept statements are finalized before the handle is closed. As members they would
        // otherwise outlive the body of this destructor.
        m_savepoints.clear();
        m_dataVersion.reset();
        m_schemaVersion.reset();
        // If a statement given out by prepare() is still alive, close_v2 puts off the real closing
        // until that statement is finalized.
        sqlite3_close_v2(m_db);
    }

    std::unique_ptr<DriverStatement> prepare(const QString& sql) override
    {
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* stmt = nullptr;
        // The persistent flag tells SQLite that the statement will be kept for long. Only the
        // first statement of the text is compiled; a text with several belongs in execScript().
        const int rc =
            sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            raise(m_db, sqlite3_extended_errcode(m_db), m_path);
        }
        // Such text compiles without an error but yields no statement, and a null one must not
        // reach SqliteStatement.
        if (!stmt)  // only white space or a comment
            throw EngineError::make(EngineErrorCode::InvalidStatement, QStringLiteral("prázdný příkaz"));
        return std::make_unique<SqliteStatement>(m_db, stmt, m_path);
    }
    // The engine's authorizer sees every table and action the statement
    // would touch while it is compiled: only reading of tables other than
    // the refused ones, selects and function calls pass.
    bool checkReadingOnly(const QString& sql, const QStringList& refusedTables, QString& reason) override
    {
        // Carries the findings out of the callback, which is a plain C function pointer and can
        // capture nothing.
        struct Check {
            const QStringList* refused;
            QString deniedTable;
            bool deniedAction = false;
        } check{&refusedTables, {}, false};
        auto authorize = [](void* data, int action, const char* a1, const char*, const char*, const char*) -> int {
            auto* c = static_cast<Check*>(data);
            switch (action) {
                case SQLITE_SELECT:
                case SQLITE_FUNCTION:
                case SQLITE_RECURSIVE:
                    return SQLITE_OK;
                // Reported for columns being read, with the table name in the first argument.
                // Names compare without case, so "zak" does not slip past a refused "Zak".
                case SQLITE_READ: {
                    const QString table = QString::fromUtf8(a1 ? a1 : "");
                    if (c->refused->contains(table, Qt::CaseInsensitive)) {
                        c->deniedTable = table;
                        return SQLITE_DENY;
                    }
                    return SQLITE_OK;
                }
                default:
                    c->deniedAction = true;
                    return SQLITE_DENY;
            }
        };
        sqlite3_set_authorizer(m_db, authorize, &check);
        const QByteArray text = sql.toUtf8();
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        // The statement is compiled and never stepped, so nothing runs during the check.
        const int rc = sqlite3_prepare_v3(m_db, text.constData(), int(text.size()), 0, &stmt, &tail);
        // Removed at once: `check` lives on this stack frame, and later statements of the
        // connection must not be filtered.
        sqlite3_set_authorizer(m_db, nullptr, nullptr);
        const bool readOnly = stmt && sqlite3_stmt_readonly(stmt);
        // Copied before sqlite3_finalize, which may change the connection's message.
        const QString error = rc == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_finalize(stmt);
        // For "select 1; select 2" the tail is " select 2" and the query is refused; "select 1; "
        // leaves white space alone and passes.
        const bool oneStatement = tail && QByteArray(tail).trimmed().isEmpty();
        // The findings of the callback are tested before `rc`, because a denial also fails the
        // compilation and would otherwise show the engine's general message.
        if (!check.deniedTable.isEmpty()) {
            reason = QStringLiteral("Dotaz čte tabulku %1, kterou sestava číst nesmí.").arg(check.deniedTable);
            return false;
        }
        if (check.deniedAction || (rc == SQLITE_OK && !readOnly)) {
            reason = QStringLiteral("Dotaz sestavy smí data jen číst.");
            return false;
        }
        if (rc != SQLITE_OK) {
            reason = error;
            return false;
        }
        if (!stmt || !oneStatement) {
            reason = QStringLiteral("Dotaz sestavy musí být jeden příkaz SELECT.");
            return false;
        }
        return true;
    }
    void execScript(const QString& sql) override
    {
        // A savepoint's rollback calls no hook.
        if (sql.startsWith(QLatin1String("rollback"), Qt::CaseInsensitive))
            forgetTables();
        const QByteArray text = sql.toUtf8();
        // Runs the statements one after another and drops their rows. It stops at the first error,
        // and without an enclosing transaction the earlier statements stay done.
        const int rc = sqlite3_exec(m_db, text.constData(), nullptr, nullptr, nullptr);
        if (rc != SQLITE_OK)
            raise(m_db, sqlite3_extended_errcode(m_db), m_path);
    }
    // The statements of each depth are compiled once and kept: a record's
    // unit inside a long run is then two steps of compiled statements.
    void savepoint(SavepointStep step, int depth) override
    {
        // Depth counts from 1; 0 would wrap around in the index below.
        if (depth < 1)
            throw EngineError::make(EngineErrorCode::InvalidStatement, QStringLiteral("chybná úroveň bodu návratu"));
        // Growing comes before the reference `s` is taken, since a resize may move the elements.
        // Depth 2 uses the element at index 1.
        if (m_savepoints.size() < size_t(depth))
            m_savepoints.resize(size_t(depth));
        SavepointStatements& s = m_savepoints[size_t(depth) - 1];
        const QString name = savepointName(depth);
        // Compiles at first use, then only steps. The first reset clears what a failed run may
        // have left, the last one ends the run so that no statement stays active.
        auto run = [this](std::unique_ptr<DriverStatement>& statement, const QString& sql) {
            if (!statement)
                statement = prepare(sql);
            statement->reset();
            statement->step();
            statement->reset();
        };
        switch (step) {
            case SavepointStep::Mark:
                run(s.mark, QStringLiteral("savepoint ") + name);
                break;
            case SavepointStep::Release:
                run(s.release, QStringLiteral("release savepoint ") + name);
                break;
            case SavepointStep::RollBack:
                // A savepoint's rollback calls no hook.
                forgetTables();
                run(s.rollBack, QStringLiteral("rollback to savepoint ") + name);
                // Rolling back to a savepoint leaves it on the stack. Releasing it as well brings
                // the nesting back to where it was before the mark.
                run(s.release, QStringLiteral("release savepoint ") + name);
                break;
        }
    }
    std::int64_t lastInsertRowId() const override { return sqlite3_last_insert_rowid(m_db); }
    std::int64_t changes() const override { return sqlite3_changes64(m_db); }
    std::int64_t totalChanges() const override { return sqlite3_total_changes64(m_db); }
    // The number moves when another connection changes the file, not through this connection's own
    // commits. It means something only compared with an earlier value from the same connection.
    std::int64_t dataVersion() override
    {
        if (!m_dataVersion)
            m_dataVersion = prepare(QStringLiteral("pragma data_version"));
        m_dataVersion->reset();
        const std::int64_t v = m_dataVersion->step() ? m_dataVersion->columnInt64(0) : 0;
        m_dataVersion->reset();
        return v;
    }
    // SQLite leaves autocommit mode while a transaction is open, so 0 means being inside one.
    bool inTransaction() const override { return sqlite3_get_autocommit(m_db) == 0; }
    void setBusyTimeout(int ms) override { sqlite3_busy_timeout(m_db, ms); }
    QString filePath() const override { return m_path; }

    bool isServer() const override { return false; }
    // Tables are created strict, which allows just a few type names: these here and "any". Strings
    // carry the case-sensitive Czech collation in the column itself, so comparisons and indexes
    // use it by default; memos and dates compare by bytes.
    QString columnType(FieldType type) const override
    {
        switch (type) {
            case FieldType::String:
                return QStringLiteral("text collate ") + QLatin1String(kCollationCzech);
            case FieldType::BlobMemo:
            case FieldType::Date:
            case FieldType::Time:
            case FieldType::Timestamp:
                return QStringLiteral("text");
            case FieldType::Bool:
            case FieldType::Int16:
            case FieldType::Int32:
                return QStringLiteral("integer");
            case FieldType::Float:
            case FieldType::Money:
                return QStringLiteral("real");
            case FieldType::BlobBinary:
                return QStringLiteral("blob");
        }
        return QStringLiteral("any");
    }
    // A strict table refuses a value that does not fit the column's type; raise() reports that as
    // a Constraint error.
    QString tableOptions() const override { return QStringLiteral(" strict"); }
    QString tableExtraColumns() const override { return {}; }
    QString indexTieBreak(bool) const override { return {}; }  // every index ends with the rowid
    QString indexNulls(bool) const override { return {}; }     // NULL is the smallest value already
    // Takes the write lock at the start, so a busy database shows itself here and not at the first
    // write in the middle of the work.
    QString beginTransaction() const override { return QStringLiteral("begin immediate"); }
    void ensureCatalog() override
    {
        // Can be called repeatedly, as existing tables are left alone. Table names compare without
        // case, so "Zak" and "ZAK" cannot both have a row under the same key.
        execScript(
            QStringLiteral("create table if not exists pelorn_tables("
                           " TableName text not null primary key collate nocase, FileName text, DriverType text,"
                           " LangDriver text, BlockSize integer);"
                           "create table if not exists pelorn_fields("
                           " TableName text not null collate nocase, FieldNo integer not null, FieldName text not null,"
                           " FieldType text not null, Size integer not null, primary key(TableName, FieldNo));"
                           "create table if not exists pelorn_indexes("
                           " TableName text not null collate nocase, IndexNo integer not null, IndexName text,"
                           " SqlName text not null, Fields text not null, Options integer not null, IndexId integer,"
                           " KeyLength integer, RestructureNo integer, primary key(TableName, IndexNo));"
                           "create table if not exists pelorn_checks("
                           " TableName text not null collate nocase, FieldNo integer not null, Required integer,"
                           " MinValue text, MaxValue text, DefaultValue text, primary key(TableName, FieldNo));"));
    }
    void ensureLockTable() override
    {
        // The primary key admits one row per table and record key, so inserting a second lock for
        // the same record fails as a key violation.
        execScript(QStringLiteral(
            "create table if not exists pelorn_locks("
            " TableName text not null collate nocase, RecordKey text not null, UserName text, Station text,"
            " SessionId integer, Since text, Host text, Pid integer, Token text not null,"
            " primary key(TableName, RecordKey));"
            "create index if not exists \"pelorn_locks$Session\" on pelorn_locks(SessionId);"));
    }
    // Every statement names its tables, so the look-up runs for nearly
    // every statement. Its answers are kept while the schema stays as it
    // was: the schema version moves with any change to it, by this
    // connection or by any other.
    QString findTable(const QString& name) override
    {
        if (!m_schemaVersion)
            m_schemaVersion = prepare(QStringLiteral("pragma schema_version"));
        m_schemaVersion->reset();
        const std::int64_t version = m_schemaVersion->step() ? m_schemaVersion->columnInt64(0) : -1;
        m_schemaVersion->reset();
        if (version != m_tablesVersion) {
            m_tables.clear();
            m_tablesVersion = version;
        }
        // The engine compares names without case in ASCII letters only.
        QString key = name;
        // "ZAK" becomes "zak", while in "ŽÁK" only the K changes. QString's own lower-casing would
        // join names that SQLite keeps apart.
        for (QChar& c : key)
            if (c.unicode() >= 'A' && c.unicode() <= 'Z')
                c = QChar(c.unicode() + ('a' - 'A'));
        // A hit may hold an empty text, which means the table was looked for and not found; that
        // answer is kept too.
        const auto found = m_tables.constFind(key);
        if (found != m_tables.constEnd())
            return found.value();
        const QString stored =
            firstTexts(
                QStringLiteral("select name from sqlite_schema where type = 'table' and name = ? collate nocase"), name)
                .value(0);
        m_tables.insert(key, stored);
        return stored;
    }
    QStringList tableNames() override
    {
        // The underscore is a LIKE wildcard, so it is escaped to match itself. This hides the
        // layer's own catalog tables and SQLite's internal ones.
        return firstTexts(
            QStringLiteral(
                "select name from sqlite_schema where type = 'table'"
                " and name not like 'pelorn\\_%' escape '\\' and name not like 'sqlite\\_%' escape '\\' order by name"),
            {});
    }
    QStringList tableIndexes(const QString& storedTable) override
    {
        // Indexes that SQLite makes itself for primary keys and unique constraints have no SQL
        // text and cannot be dropped on their own, so they are left out.
        return firstTexts(QStringLiteral("select name from sqlite_schema where type = 'index'"
                                         " and tbl_name = ? collate nocase and sql is not null"),
                          storedTable);
    }
    QList<QPair<QString, QString>> tableColumns(const QString& storedTable) override
    {
        auto st = prepare(QStringLiteral("select name, upper(type) from pragma_table_info(?) order by cid"));
        st->bindText(1, storedTable);
        QList<QPair<QString, QString>> columns;
        while (st->step())
            columns.append({st->columnText(0), st->columnText(1)});
        return columns;
    }
    // total() gives 0.0 where sum() gives NULL, for no rows or nothing but NULLs, and its result
    // is always a real number.
    QString sumExpression(const QString& column) const override { return QStringLiteral("total(%1)").arg(column); }
    // A passive checkpoint copies what it can from the log to the database file without waiting
    // for other readers or writers.
    void flush() override { execScript(QStringLiteral("pragma wal_checkpoint(passive)")); }
    bool mapWorkSchema(const QString&) override { return false; }
    void unmapWorkSchema(const QString&) override {}
    std::int64_t sessionKey() const override { return 0; }
    bool sessionAlive(std::int64_t) override { return false; }
    // The layer's "<file>.use" lock and SQLite's own exclusive lock mode
    // guard a file; nothing more to take here.
    bool tryExclusiveUse() override { return true; }
    void endExclusiveUse() override {}

private:
    // The first column of every row of a query with at most one text value.
    void forgetTables()
    {
        m_tables.clear();
        // No real schema version equals -1, so the next findTable() starts with an empty cache.
        m_tablesVersion = -1;
    }
    QStringList firstTexts(const QString& sql, const QString& value)
    {
        auto st = prepare(sql);
        // A null value means the query has no parameter; an empty text is still bound.
        if (!value.isNull())
            st->bindText(1, value);
        QStringList out;
        while (st->step())
            out << st->columnText(0);
        return out;
    }

    // The savepoint's name is part of the SQL text and cannot be bound, so each depth needs its
    // own three statements.
    struct SavepointStatements {
        std::unique_ptr<DriverStatement> mark;
        std::unique_ptr<DriverStatement> release;
        std::unique_ptr<DriverStatement> rollBack;
    };

    // Owned; the destructor closes it.
    sqlite3* m_db;
    QString m_path;
    std::vector<SavepointStatements> m_savepoints;  // by depth, from 1
    std::unique_ptr<DriverStatement> m_dataVersion;
    std::unique_ptr<DriverStatement> m_schemaVersion;
    // Stored table names by their folded names (empty: no such table), as
    // the schema of version m_tablesVersion had them.
    QHash<QString, QString> m_tables;
    std::int64_t m_tablesVersion = -1;
};

class SqliteDriver final : public Driver {
public:
    QString name() const override { return QStringLiteral("SQLITE"); }
    std::unique_ptr<DriverConnection> open(const QString& path, const ConnectionOptions& o) override
    {
        // Checked beforehand so that a missing file is reported as missing and not as a general
        // failure to open.
        if (!o.create && !QFileInfo::exists(path))
            throw EngineError::make(EngineErrorCode::DatabaseMissing, path);
        int flags = o.readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE;
        // Read-only wins over create: a file is never made for a connection that could not write
        // to it.
        if (o.create && !o.readOnly)
            flags |= SQLITE_OPEN_CREATE;
        // Without SQLite's own mutex a connection and its statements must not be used by two
        // threads at the same time.
        flags |= SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_PRIVATECACHE;
        sqlite3* db = nullptr;
        const QByteArray file = path.toUtf8();
        const int rc = sqlite3_open_v2(file.constData(), &db, flags, nullptr);
        if (rc != SQLITE_OK) {
            // A failed open usually still returns a handle, which holds the error text. It has to
            // be read first and closed afterwards; closing a null handle does nothing.
            const int ext = db ? sqlite3_extended_errcode(db) : rc;
            try {
                raise(db, ext, path);
            } catch (...) {
                sqlite3_close_v2(db);
                throw;
            }
        }
        // From here the connection object owns the handle, so an exception in the steps below
        // closes it.
        auto conn = std::make_unique<SqliteConnection>(db, path);
        // Makes step and bind calls return extended codes, which raise() needs to tell a duplicate
        // key from other constraints.
        sqlite3_extended_result_codes(db, 1);
        // Set before the first statement, so that switching the journal mode already waits for a
        // file in use.
        sqlite3_busy_timeout(db, o.busyTimeoutMs);
        registerFunctions(db);
        // The first statement reads the header: a file that is not a database fails here.
        if (!o.readOnly)
            conn->execScript(QStringLiteral("pragma journal_mode=WAL"));
        else
            conn->execScript(QStringLiteral("pragma schema_version"));
        // A negative cache size is in KiB rather than pages: cacheKiB 2000 gives
        // "cache_size=-2000". With the write-ahead log, NORMAL may lose the last commits after a
        // power failure but keeps the database consistent; FULL syncs the log at each commit.
        conn->execScript(QStringLiteral("pragma synchronous=%1; pragma cache_size=-%2; pragma foreign_keys=OFF")
                             .arg(o.fullSync ? QStringLiteral("FULL") : QStringLiteral("NORMAL"))
                             .arg(o.cacheKiB));
        return conn;
    }
};

}  // namespace

// The driver holds no state of its own, so one instance, made at the first call, serves all
// connections.
Driver& sqliteDriver()
{
    static SqliteDriver driver;
    return driver;
}

}  // namespace pelorn::db::driver
