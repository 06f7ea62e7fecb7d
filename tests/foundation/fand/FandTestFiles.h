#pragma once

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QString>
#include <QtEndian>

#include <cmath>
#include <initializer_list>

// Writers of small FAND files for the tests: the 6-byte header, records put
// together field by field, the 6-byte reals of kinds R and D.
namespace pelorn::exchange::test {

inline QByteArray FandHeader(qint32 count, quint16 length)
{
    QByteArray header(6, '\0');
    qToLittleEndian<qint32>(count, header.data());
    qToLittleEndian<quint16>(length, header.data() + 4);
    return header;
}

inline QByteArray FandFile(const QList<QByteArray>& records, qint32 count = -1)
{
    const auto length = static_cast<quint16>(records.isEmpty() ? 0 : records.front().size());
    QByteArray file = FandHeader(count < 0 ? qint32(records.size()) : count, length);
    for (const auto& r : records)
        file += r;
    return file;
}

inline QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(static_cast<char>(v));
    return out;
}

// A text of a fixed width, padded with zero bytes (latin-1 / windows-1250 bytes).
inline QByteArray Text(const QByteArray& text, int width, char pad = '\0')
{
    QByteArray out = text.left(width);
    out.append(QByteArray(width - out.size(), pad));
    return out;
}

inline QByteArray Real48(double value)
{
    QByteArray out(6, '\0');
    if (value == 0)
        return out;
    int exponent = 0;
    const double mantissa = std::frexp(std::fabs(value), &exponent);  // [0.5, 1)
    const auto fraction = static_cast<quint64>(std::llround((mantissa * 2 - 1) * std::ldexp(1.0, 39)));
    out[0] = static_cast<char>(exponent + 128);
    for (int i = 0; i < 5; ++i)
        out[1 + i] = static_cast<char>((fraction >> (8 * i)) & 0xFF);
    if (value < 0)
        out[5] = static_cast<char>(static_cast<quint8>(out[5]) | 0x80);
    return out;
}

// The stored real of a date: day 1 is 1 January of year 1.
inline QByteArray FandDate(int year, int month, int day, double dayFraction = 0)
{
    const double days = static_cast<double>(QDate(1899, 12, 30).daysTo(QDate(year, month, day)));
    return Real48(days + 693594.0 + dayFraction);
}

inline QByteArray Le32(quint32 v)
{
    QByteArray out(4, '\0');
    qToLittleEndian<quint32>(v, out.data());
    return out;
}

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

// One catalog record (107 bytes): task, table, Ar (one byte of two digits),
// stored path, label.
inline QByteArray CatalogRecord(const QByteArray& table, int ar, const QByteArray& path)
{
    return Text("TASK", 8) + Text(table, 8) + Bytes({ar}) + Text(path, 79) + Text("", 11);
}

}  // namespace pelorn::exchange::test
