#pragma once

#include "platform/db/Driver.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <QVariant>

#include <concepts>
#include <cstdint>
#include <memory>
#include <vector>

namespace pelorn::db {

class Database;

// Stored forms of the field types: dates "YYYY-MM-DD", times "HH:MM:SS.zzz",
// timestamps "YYYY-MM-DD HH:MM:SS.zzz" (local time, as the program keeps
// them), booleans 0/1, every value may be NULL.
QString storedDate(const QDate& date);
QString storedTime(const QTime& time);
QString storedTimestamp(const QDateTime& stamp);
QDate dateFromStored(const QString& text);
QTime timeFromStored(const QString& text);
QDateTime timestampFromStored(const QString& text);

// A prepared statement with its result cursor. Obtained from
// Database::prepare(); when it goes out of scope the compiled statement goes
// back to the database's cache. Must not outlive its Database.
//
//   auto st = db.prepare("select Nazev from Lagendy where Kod >= :kod order by Kod");
//   st.bind(":kod", 10);
//   while (st.next()) use(st.text(0));
//
// Values bound: parameters are numbered from 1, or named with their prefix.
// A QVariant is stored by its type (QDate/QTime/QDateTime in their stored
// forms, bool as 0/1, an invalid or null variant as NULL).
class Statement {
public:
    Statement() = default;
    Statement(Statement&& other) noexcept;
    Statement& operator=(Statement&& other) noexcept;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement();

    bool isValid() const { return m_stmt != nullptr; }
    QString sql() const;
    int parameterCount() const;
    // Position of a named parameter; raises InvalidStatement when unknown.
    int parameterIndex(const QString& name) const;

    Statement& bindNull(int index);
    Statement& bind(int index, std::int64_t value);
    // Any other integer type (int, qlonglong, uint ...) binds as a 64-bit integer.
    template <std::integral I>
    requires(!std::same_as<I, bool> && !std::same_as<I, std::int64_t>) Statement& bind(int index, I value)
    {
        return bind(index, static_cast<std::int64_t>(value));
    }
    Statement& bind(int index, double value);
    Statement& bind(int index, bool value) { return bind(index, std::int64_t(value ? 1 : 0)); }
    Statement& bind(int index, const QString& value);        // a null QString binds NULL
    Statement& bind(int index, const char* value) = delete;  // say QString or QStringLiteral
    Statement& bind(int index, const QByteArray& blob);
    Statement& bind(int index, const QDate& value);
    Statement& bind(int index, const QTime& value);
    Statement& bind(int index, const QDateTime& value);
    Statement& bind(int index, const QVariant& value);
    // UTF-8 text that stays valid until it is rebound, reset or the statement ends.
    Statement& bindUtf8(int index, const char* data, int bytes);
    template <typename T>
    Statement& bind(const QString& name, const T& value)
    {
        return bind(parameterIndex(name), value);
    }
    Statement& bindNull(const QString& name) { return bindNull(parameterIndex(name)); }
    // Binds values to positions 1..n.
    Statement& bindAll(const QVariantList& values);
    Statement& clearBindings();

    // Steps to the next row: true when a row is there to read. After the
    // last row the next call runs the statement again from the start.
    bool next();
    // Runs to the end and answers the rows changed (insert, update, delete).
    std::int64_t exec();
    // Runs a statement that changes rows and returns none (an insert, an
    // update or a delete of many rows in one unit of work) when the caller
    // needs neither the rows changed nor its error at once. On a server,
    // inside a unit of work, it is sent without waiting for the answer: its
    // error (a key violation, say) is raised by a later statement that
    // waits for its answer, or by the commit at the latest, and the unit
    // then fails as a whole. Elsewhere it is exec().
    void queue();
    // Makes the statement ready to run again with new values.
    void reset();

    int columnCount() const;
    QString columnName(int column) const;
    // Column position by name, compared without case; -1 when absent.
    int columnIndex(const QString& name) const;

    bool isNull(int column) const;
    driver::ValueKind kind(int column) const;
    std::int64_t int64(int column) const;  // NULL reads 0
    int integer(int column) const { return int(int64(column)); }
    double real(int column) const;  // NULL reads 0
    bool boolean(int column) const { return int64(column) != 0; }
    QString text(int column) const;  // NULL reads a null QString
    // The UTF-8 bytes text() decodes, without decoding them: valid until
    // the next step or reset, or a read of the column in another form.
    // False for NULL and where the engine makes the text otherwise (text()
    // then reads it).
    bool textUtf8(int column, const char*& data, int& bytes) const;
    QByteArray blob(int column) const;
    QDate date(int column) const;  // NULL reads an invalid date
    QTime time(int column) const;
    QDateTime timestamp(int column) const;
    // The value in its storage class (qlonglong, double, QString, QByteArray
    // or a null QVariant).
    QVariant value(int column) const;

    driver::DriverStatement& driverStatement() { return *m_stmt; }

private:
    friend class Database;
    Statement(Database* owner, std::unique_ptr<driver::DriverStatement> stmt, const QString& cacheKey);
    void release();

    Database* m_owner = nullptr;  // not owned
    std::unique_ptr<driver::DriverStatement> m_stmt;
    int m_generation = 0;
    bool m_done = false;
    QString m_cacheKey;  // the SQL text it was prepared from
};

}  // namespace pelorn::db
