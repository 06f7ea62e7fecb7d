/*
 * Converts dates, times and stamps to and from fixed-width stored text, and wraps one driver
 * statement as a move-only handle with binding, stepping and column reading. Binding and reading
 * share the text helpers, so what bind() writes, date(), time() and timestamp() can parse. Values
 * are bound first, then next(), exec() or queue() runs the statement, and columns are read while
 * next() answers true. The end-of-rows flag m_done ties next(), exec(), queue() and reset()
 * together. Destruction or move assignment hands the driver statement back to the owning Database,
 * which must still exist then.
 */
#include "platform/db/Statement.h"

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"

namespace pelorn::db {

namespace {

// Fixed-width decimal digits, written without the cost of format parsing
// (bulk inserts bind a date and a stamp per row).
template <typename Char>
inline void digits(Char*& out, int value, int width)
{
    // Filled from the right, so missing high places become zeros: 7 in width 2 gives "07". A value
    // too wide loses its high digits (12345 in width 4 gives "2345"), so callers check the year
    // first.
    for (int i = width - 1; i >= 0; --i) {
        out[i] = Char('0' + value % 10);
        value /= 10;
    }
    out += width;
}

template <typename Char>
inline void putDate(Char*& p, const QDate& date)
{
    int y = 0, m = 0, d = 0;
    date.getDate(&y, &m, &d);
    digits(p, y, 4);
    *p++ = Char('-');
    digits(p, m, 2);
    *p++ = Char('-');
    digits(p, d, 2);
}

template <typename Char>
inline void putTime(Char*& p, const QTime& time)
{
    digits(p, time.hour(), 2);
    *p++ = Char(':');
    digits(p, time.minute(), 2);
    *p++ = Char(':');
    digits(p, time.second(), 2);
    *p++ = Char('.');
    digits(p, time.msec(), 3);
}

}  // namespace

// An invalid date gives a null string, which the text overload of bind() stores as NULL. The fixed
// buffer serves only years 1 to 9999, which fit four digits.
QString storedDate(const QDate& date)
{
    if (!date.isValid() || date.year() < 1 || date.year() > 9999)
        return date.isValid() ? date.toString(Qt::ISODate) : QString();
    char16_t buf[10];
    char16_t* p = buf;
    putDate(p, date);
    // The buffer has no terminating zero, so the length is passed: 4 + 1 + 2 + 1 + 2 = 10.
    return QString(reinterpret_cast<const QChar*>(buf), 10);
}

QString storedTime(const QTime& time)
{
    if (!time.isValid())
        return {};
    char16_t buf[12];
    char16_t* p = buf;
    putTime(p, time);
    return QString(reinterpret_cast<const QChar*>(buf), 12);
}

QString storedTimestamp(const QDateTime& stamp)
{
    if (!stamp.isValid())
        return {};
    const QDate date = stamp.date();
    if (date.year() < 1 || date.year() > 9999)
        return stamp.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
    // Ten characters of date, one space and twelve of time make 23.
    char16_t buf[23];
    char16_t* p = buf;
    putDate(p, date);
    *p++ = u' ';
    putTime(p, stamp.time());
    return QString(reinterpret_cast<const QChar*>(buf), 23);
}

// Only the first ten characters count, so the date can also be read from a full stamp: "2024-03-05
// 10:20:30.000" gives 5 March 2024.
QDate dateFromStored(const QString& text) { return QDate::fromString(text.left(10), Qt::ISODate); }

QTime timeFromStored(const QString& text) { return QTime::fromString(text, Qt::ISODateWithMs); }

namespace {

// The C library reads the zone file again, a file-system call, at every
// conversion of a local time while TZ is not set; set to the default zone's
// file, it keeps what it read. A stamp of every row read costs two such
// conversions. Set when the program loads, before any thread runs.
const bool kLocalZoneKept = [] {
    // A TZ already in the environment is left as it is. The constant's value carries nothing; its
    // initialiser is run for this side effect.
    if (!qEnvironmentVariableIsSet("TZ"))
        qputenv("TZ", ":/etc/localtime");
    return true;
}();

// Fixed-width decimal digits of a stored text; -1 when one is no digit.
int storedDigits(const QChar* p, int width)
{
    // No sign is accepted, so -1 cannot be mistaken for a parsed number.
    int value = 0;
    for (int i = 0; i < width; ++i) {
        const char16_t c = p[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// A stamp in its stored form "YYYY-MM-DD HH:MM:SS" with up to three digits
// of the second's fraction (a "T" for the space as well); false for any
// other text.
bool parseStoredTimestamp(const QString& text, QDate& date, QTime& time)
{
    // Length 20 would be a point with no digit after it, so it is refused. The length test also
    // comes first because the fixed positions below are read without further bounds checks.
    const qsizetype n = text.size();
    if (n != 19 && (n < 21 || n > 23))
        return false;
    const QChar* p = text.constData();
    if (p[4] != u'-' || p[7] != u'-' || (p[10] != u' ' && p[10] != u'T') || p[13] != u':' || p[16] != u':' ||
        (n > 19 && p[19] != u'.'))
        return false;
    const int y = storedDigits(p, 4), mo = storedDigits(p + 5, 2), d = storedDigits(p + 8, 2);
    const int h = storedDigits(p + 11, 2), mi = storedDigits(p + 14, 2), s = storedDigits(p + 17, 2);
    int ms = 0;
    if (n > 19) {
        const int digits = int(n - 20);
        ms = storedDigits(p + 20, digits);
        if (ms < 0)
            return false;
        // Scales a short fraction to milliseconds: ".5" reads as 5, then 50, then 500.
        for (int i = digits; i < 3; ++i)
            ms *= 10;
    }
    if (y < 0 || mo < 0 || d < 0 || h < 0 || mi < 0 || s < 0)
        return false;
    date = QDate(y, mo, d);
    time = QTime(h, mi, s, ms);
    // Digits alone do not make a date: "2023-02-30 10:00:00" passes the checks above and is
    // refused here. The output arguments are already overwritten by then, so they mean something
    // only when the answer is true.
    return date.isValid() && time.isValid();
}

}  // namespace

// Tries the strict parser first, which handles the form storedTimestamp() writes for years 1 to
// 9999. Other text goes to Qt's ISO parser, and a bare ten-character date becomes midnight of that
// day.
QDateTime timestampFromStored(const QString& text)
{
    Q_UNUSED(kLocalZoneKept);
    QDate date;
    QTime time;
    if (parseStoredTimestamp(text, date, time))
        return QDateTime(date, time);
    QString t = text;
    if (t.size() > 10 && t.at(10) == QLatin1Char(' '))
        t[10] = QLatin1Char('T');
    if (t.size() == 10)
        return QDateTime(QDate::fromString(t, Qt::ISODate), QTime(0, 0));
    return QDateTime::fromString(t, Qt::ISODateWithMs);
}

Statement::Statement(Database* owner, std::unique_ptr<driver::DriverStatement> stmt, const QString& cacheKey)
    : m_owner(owner), m_stmt(std::move(stmt)), m_generation(owner->m_generation), m_cacheKey(cacheKey)
{
}

// The source is left without owner or driver statement, so its destructor gives nothing back and
// the statement is returned once.
Statement::Statement(Statement&& other) noexcept
    : m_owner(other.m_owner),
      m_stmt(std::move(other.m_stmt)),
      m_generation(other.m_generation),
      m_done(other.m_done),
      m_cacheKey(std::move(other.m_cacheKey))
{
    other.m_owner = nullptr;
}

Statement& Statement::operator=(Statement&& other) noexcept
{
    if (this != &other) {
        // Must come before the members are overwritten: release() hands back the old statement
        // with its own generation and cache key. The self-assignment test keeps it from giving
        // away the statement being assigned.
        release();
        m_owner = other.m_owner;
        m_stmt = std::move(other.m_stmt);
        m_generation = other.m_generation;
        m_done = other.m_done;
        m_cacheKey = std::move(other.m_cacheKey);
        other.m_owner = nullptr;
    }
    return *this;
}

Statement::~Statement() { release(); }

// Gives the driver statement back together with the generation and SQL key recorded at
// construction. It can be called again without effect, since both pointers are null afterwards.
void Statement::release()
{
    if (m_stmt && m_owner)
        m_owner->giveBack(std::move(m_stmt), m_generation, m_cacheKey);
    m_stmt.reset();
    m_owner = nullptr;
}

// Tolerates an empty handle, default-constructed or moved from. The calls below dereference m_stmt
// directly, so isValid() must hold for them.
QString Statement::sql() const { return m_stmt ? m_stmt->sql() : QString(); }

int Statement::parameterCount() const { return m_stmt->parameterCount(); }

// The named bind() and bindNull() look the name up here on every call, so a loop over many rows
// can fetch the index once and bind by number.
int Statement::parameterIndex(const QString& name) const
{
    const int i = m_stmt->parameterIndex(name.toUtf8());
    // Positions start at 1, so zero or less means the name was not found.
    if (i <= 0)
        throw EngineError::make(EngineErrorCode::InvalidStatement, QStringLiteral("neznámý parametr %1").arg(name),
                                m_stmt->sql());
    return i;
}

Statement& Statement::bindNull(int index)
{
    m_stmt->bindNull(index);
    return *this;
}

Statement& Statement::bind(int index, std::int64_t value)
{
    m_stmt->bindInt64(index, value);
    return *this;
}

Statement& Statement::bind(int index, double value)
{
    m_stmt->bindDouble(index, value);
    return *this;
}

Statement& Statement::bind(int index, const QString& value)
{
    m_stmt->bindText(index, value);
    return *this;
}

Statement& Statement::bind(int index, const QByteArray& blob)
{
    m_stmt->bindBlob(index, blob);
    return *this;
}

static bool plainYear(const QDate& date) { return date.year() >= 1 && date.year() <= 9999; }

Statement& Statement::bind(int index, const QDate& value)
{
    // An invalid date goes on as a null string and is stored as NULL; a year outside four digits
    // would not fit the buffer below.
    if (!value.isValid() || !plainYear(value))
        return bind(index, storedDate(value));
    char buf[10];
    char* p = buf;
    putDate(p, value);
    // buf ends with this method, so bindUtf8(), which needs its bytes to stay valid after the
    // call, would not do here.
    m_stmt->bindUtf8Copy(index, buf, 10);
    return *this;
}

Statement& Statement::bind(int index, const QTime& value)
{
    if (!value.isValid())
        return bindNull(index);
    char buf[12];
    char* p = buf;
    putTime(p, value);
    m_stmt->bindUtf8Copy(index, buf, 12);
    return *this;
}

Statement& Statement::bind(int index, const QDateTime& value)
{
    if (!value.isValid() || !plainYear(value.date()))
        return bind(index, storedTimestamp(value));
    char buf[23];
    char* p = buf;
    putDate(p, value.date());
    *p++ = ' ';
    putTime(p, value.time());
    m_stmt->bindUtf8Copy(index, buf, 23);
    return *this;
}

// Picks the overload by the variant's own type, so a date gets its stored form and a bool becomes
// 0 or 1. Types not listed are bound as their string conversion.
Statement& Statement::bind(int index, const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return bindNull(index);
    switch (value.typeId()) {
        case QMetaType::Bool:
            return bind(index, value.toBool());
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Long:
        case QMetaType::LongLong:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
            return bind(index, std::int64_t(value.toLongLong()));
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            const qulonglong v = value.toULongLong();
            // The column integer is signed. Without this test 18446744073709551615 would be stored
            // as -1; the largest value accepted is 9223372036854775807.
            if (v > qulonglong(std::numeric_limits<std::int64_t>::max()))
                throw EngineError::make(EngineErrorCode::ValueOutOfRange, {}, QString::number(v));
            return bind(index, std::int64_t(v));
        }
        case QMetaType::Double:
        case QMetaType::Float:
            return bind(index, value.toDouble());
        case QMetaType::QByteArray:
            return bind(index, value.toByteArray());
        case QMetaType::QDate:
            return bind(index, value.toDate());
        case QMetaType::QTime:
            return bind(index, value.toTime());
        case QMetaType::QDateTime:
            return bind(index, value.toDateTime());
        default:
            return bind(index, value.toString());
    }
}

Statement& Statement::bindUtf8(int index, const char* data, int bytes)
{
    m_stmt->bindUtf8(index, data, bytes);
    return *this;
}

Statement& Statement::bindAll(const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i)
        bind(i + 1, values.at(i));
    return *this;
}

Statement& Statement::clearBindings()
{
    m_stmt->clearBindings();
    return *this;
}

// The rewind is put off until the call after the end. With two rows the answers are true, true,
// false, and then true again on the first row of a new run.
bool Statement::next()
{
    if (m_done) {
        m_stmt->reset();
        m_done = false;
    }
    const bool row = m_stmt->step();
    if (!row)
        m_done = true;
    return row;
}

std::int64_t Statement::exec()
{
    m_stmt->reset();  // from the start, whatever an earlier next() left
    while (m_stmt->step()) {
    }
    // The count belongs to the connection, not to this statement, so a read-only statement answers
    // 0 without asking. It is read before the reset, straight after the run.
    const std::int64_t changed = m_stmt->readOnly() ? 0 : m_owner->connection().changes();
    m_stmt->reset();
    m_done = false;
    return changed;
}

void Statement::queue()
{
    m_stmt->reset();
    m_stmt->queue();
    // Clears an end left by an earlier next(), as the statement has just been reset.
    m_done = false;
}

void Statement::reset()
{
    m_stmt->reset();
    m_done = false;
}

int Statement::columnCount() const { return m_stmt->columnCount(); }

QString Statement::columnName(int column) const { return m_stmt->columnName(column); }

// Scans the names from the left on each call, so the first of several equal names wins. Look the
// position up before a row loop rather than inside it.
int Statement::columnIndex(const QString& name) const
{
    const int n = m_stmt->columnCount();
    for (int i = 0; i < n; ++i)
        if (m_stmt->columnName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

bool Statement::isNull(int column) const { return m_stmt->columnKind(column) == driver::ValueKind::Null; }

driver::ValueKind Statement::kind(int column) const { return m_stmt->columnKind(column); }

std::int64_t Statement::int64(int column) const { return m_stmt->columnInt64(column); }

double Statement::real(int column) const { return m_stmt->columnDouble(column); }

QString Statement::text(int column) const { return m_stmt->columnText(column); }

bool Statement::textUtf8(int column, const char*& data, int& bytes) const
{
    return m_stmt->columnUtf8(column, data, bytes);
}

QByteArray Statement::blob(int column) const { return m_stmt->columnBlob(column); }

QDate Statement::date(int column) const { return isNull(column) ? QDate() : dateFromStored(text(column)); }

QTime Statement::time(int column) const { return isNull(column) ? QTime() : timeFromStored(text(column)); }

QDateTime Statement::timestamp(int column) const
{
    return isNull(column) ? QDateTime() : timestampFromStored(text(column));
}

// Follows the kind of the stored value, not a declared field type: a date bound through bind()
// comes back as a QString, and date() is needed to get a QDate.
QVariant Statement::value(int column) const
{
    switch (m_stmt->columnKind(column)) {
        case driver::ValueKind::Integer:
            return QVariant(qlonglong(int64(column)));
        case driver::ValueKind::Real:
            return QVariant(real(column));
        case driver::ValueKind::Text:
            return QVariant(text(column));
        case driver::ValueKind::Blob:
            return QVariant(blob(column));
        case driver::ValueKind::Null:
            break;
    }
    return QVariant();
}

}  // namespace pelorn::db
