#pragma once

// Paradox table files written by the tests byte by byte from the published
// layout of the format (the base and extended header, the field
// descriptors and names, the data blocks; the memo file with its blocks),
// so that the reader is tested against files no program of ours wrote.
// Numbers in the headers are little-endian; the values in the records are
// big-endian with the sign bit inverted.
#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>

#include <cstdint>
#include <cstring>
#include <vector>

namespace pelorn::paradox::test {

inline void PutLe(QByteArray& b, int offset, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[offset + i] = char((value >> (8 * i)) & 0xFF);
}
inline QByteArray Be(std::uint64_t value, int bytes)
{
    QByteArray b(bytes, '\0');
    for (int i = 0; i < bytes; ++i)
        b[bytes - 1 - i] = char((value >> (8 * i)) & 0xFF);
    return b;
}

// --- values as a record keeps them -------------------------------------------------------
inline QByteArray PxInteger(qint64 value, int bytes)
{
    const int bits = 8 * bytes;
    const std::uint64_t mask = bits == 64 ? ~std::uint64_t(0) : ((std::uint64_t(1) << bits) - 1);
    return Be((std::uint64_t(value) & mask) ^ (std::uint64_t(1) << (bits - 1)), bytes);
}
inline QByteArray PxDouble(double value)
{
    std::uint64_t v = 0;
    std::memcpy(&v, &value, sizeof v);
    if (v & (std::uint64_t(1) << 63))
        v = ~v;
    else
        v |= std::uint64_t(1) << 63;
    return Be(v, 8);
}
// Day 1 is 1 January of the year 1.
inline qint64 PxDayNumber(const QDate& date) { return date.toJulianDay() - 1721425; }
inline QByteArray PxDate(const QDate& date) { return PxInteger(PxDayNumber(date), 4); }
inline QByteArray PxTime(const QTime& time) { return PxInteger(time.msecsSinceStartOfDay(), 4); }
inline QByteArray PxTimestamp(const QDateTime& when)
{
    return PxDouble(double(PxDayNumber(when.date())) * 86400000.0 + when.time().msecsSinceStartOfDay());
}
inline QByteArray PxLogical(bool value) { return QByteArray(1, char(value ? 0x81 : 0x80)); }
inline QByteArray PxAlpha(const QByteArray& bytes, int size)
{
    QByteArray b = bytes.left(size);
    b.append(size - b.size(), '\0');
    return b;
}
// A BCD value: the digits as text ("-123.45"), Scale digits after the point.
inline QByteArray PxBcd(const QString& value, int scale)
{
    const bool negative = value.startsWith(u'-');
    QString digits = negative ? value.mid(1) : value;
    QString whole = digits.section(u'.', 0, 0);
    QString fraction = digits.section(u'.', 1, 1);
    fraction = fraction.leftJustified(scale, u'0', true);
    whole = whole.rightJustified(32 - scale, u'0');
    const QString all = whole + fraction;
    QByteArray b(17, '\0');
    b[0] = char(negative ? 32 : 0x80 | 32);
    for (int i = 0; i < 32; ++i) {
        int nibble = all.at(i).digitValue();
        if (negative)
            nibble = 0x0F - nibble;
        b[1 + i / 2] = char(std::uint8_t(b[1 + i / 2]) | (nibble << (i % 2 ? 0 : 4)));
    }
    return b;
}
// A memo, BLOB or graphic field of Size bytes: its leading bytes, then the
// pointer into the memo file, the length and the modification number.
inline QByteArray PxMemo(const QByteArray& value, int size, std::uint32_t pointer)
{
    QByteArray b = PxAlpha(value.left(size - 10), size - 10);
    QByteArray tail(10, '\0');
    PutLe(tail, 0, value.size() <= size - 10 && pointer == 0 ? 0 : pointer, 4);
    PutLe(tail, 4, std::uint64_t(value.size()), 4);
    PutLe(tail, 8, 1, 2);
    return b + tail;
}

// --- the memo file ----------------------------------------------------------------------
// Block 0 is the file's header; each value goes into a block of its own
// (type 2) or into a shared block (type 3) with its table of 64 entries.
class TPxMemoFile {
public:
    TPxMemoFile() : m_bytes(4096, '\0') {}
    std::uint32_t AddSingle(const QByteArray& value)
    {
        const int blocks = int((value.size() + 9 + 4095) / 4096);
        const auto offset = std::uint32_t(m_bytes.size());
        QByteArray block(blocks * 4096, '\0');
        block[0] = 2;
        PutLe(block, 1, std::uint64_t(blocks), 2);
        PutLe(block, 3, std::uint64_t(value.size()), 4);
        PutLe(block, 7, 1, 2);
        std::memcpy(block.data() + 9, value.constData(), size_t(value.size()));
        m_bytes += block;
        return offset | 0xFF;
    }
    // Small values together in one shared block; their pointers.
    std::vector<std::uint32_t> AddShared(const std::vector<QByteArray>& values)
    {
        const auto offset = std::uint32_t(m_bytes.size());
        QByteArray block(4096, '\0');
        block[0] = 3;
        PutLe(block, 1, 1, 2);
        int at = 12 + 64 * 5;
        at = (at + 15) / 16 * 16;
        std::vector<std::uint32_t> pointers;
        for (size_t i = 0; i < values.size(); ++i) {
            const QByteArray& v = values[i];
            const int entry = 12 + int(i) * 5;
            block[entry] = char(at / 16);
            block[entry + 1] = char((v.size() + 15) / 16);
            PutLe(block, entry + 2, 1, 2);
            block[entry + 4] = char(v.size() % 16);
            std::memcpy(block.data() + at, v.constData(), size_t(v.size()));
            at += (int(v.size()) + 15) / 16 * 16;
            pointers.push_back(offset | std::uint32_t(i));
        }
        m_bytes += block;
        return pointers;
    }
    const QByteArray& Bytes() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

// --- the table file ----------------------------------------------------------------------
struct TPxTestField {
    QByteArray Name;
    std::uint8_t Type;
    int Size;  // as the descriptor gives it (BCD: the digits after the point)
    int Bytes() const { return Type == 0x17 ? 17 : Size; }
};

struct TPxTestTable {
    std::vector<TPxTestField> Fields;
    std::vector<std::vector<QByteArray>> Rows;  // each value in its field's bytes
    int VersionId = 12;                         // 7.0
    int CodePage = 1250;
    int BlockKb = 2;
    int RowsPerBlock = 0;  // 0: as many as fit
    std::uint32_t Encryption = 0;

    int RecordSize() const
    {
        int size = 0;
        for (const TPxTestField& f : Fields)
            size += f.Bytes();
        return size;
    }
    // The offset of the first data block.
    static constexpr int kHeaderSize = 2048;

    QByteArray Write() const
    {
        const int n = int(Fields.size());
        const int recordSize = RecordSize();
        const int blockSize = BlockKb * 1024;
        int perBlock = RowsPerBlock > 0 ? RowsPerBlock : (blockSize - 6) / recordSize;
        const int blocks = Rows.empty() ? 0 : int((Rows.size() + size_t(perBlock) - 1) / size_t(perBlock));
        const bool extended = VersionId >= 5;

        QByteArray h(kHeaderSize, '\0');
        PutLe(h, 0x00, std::uint64_t(recordSize), 2);
        PutLe(h, 0x02, kHeaderSize, 2);
        h[0x04] = 2;
        h[0x05] = char(BlockKb);
        PutLe(h, 0x06, Rows.size(), 4);
        PutLe(h, 0x0A, std::uint64_t(blocks), 2);
        PutLe(h, 0x0C, std::uint64_t(blocks), 2);
        PutLe(h, 0x0E, blocks ? 1 : 0, 2);
        PutLe(h, 0x10, std::uint64_t(blocks), 2);
        PutLe(h, 0x21, std::uint64_t(n), 2);
        h[0x39] = char(VersionId);
        if (!extended)
            PutLe(h, 0x25, Encryption, 4);
        int pos = 88;
        const int ext = pos;
        if (extended) {
            PutLe(h, ext + 0x04, Encryption, 4);
            PutLe(h, ext + 0x0C, std::uint64_t(n + 1), 2);
            PutLe(h, ext + 0x12, std::uint64_t(CodePage), 2);
            pos += 32;
        }
        for (const TPxTestField& f : Fields) {
            h[pos++] = char(f.Type);
            h[pos++] = char(f.Size);
        }
        pos += 4 + 4 * n;
        const QByteArray tableName = "TABULKA.DB";
        std::memcpy(h.data() + pos, tableName.constData(), size_t(tableName.size()));
        pos += VersionId >= 12 ? 261 : 79;
        for (const TPxTestField& f : Fields) {
            std::memcpy(h.data() + pos, f.Name.constData(), size_t(f.Name.size()));
            pos += int(f.Name.size()) + 1;
        }
        if (extended) {
            PutLe(h, ext + 0x0E, std::uint64_t(pos - 88), 2);
            for (int i = 0; i < n; ++i)
                PutLe(h, pos + 2 * i, std::uint64_t(i + 1), 2);
            pos += 2 * n;
            PutLe(h, ext + 0x16, std::uint64_t(pos - 88), 2);
            const QByteArray sort = "ascii";
            std::memcpy(h.data() + pos, sort.constData(), size_t(sort.size()));
            pos += int(sort.size()) + 1;
        }
        PutLe(h, 0x51, std::uint64_t(pos), 2);

        QByteArray file = h;
        for (int b = 0; b < blocks; ++b) {
            QByteArray block(blockSize, '\0');
            const int first = b * perBlock;
            const int count = std::min(perBlock, int(Rows.size()) - first);
            PutLe(block, 0, std::uint64_t(b + 1 < blocks ? b + 2 : 0), 2);
            PutLe(block, 2, std::uint64_t(b), 2);
            PutLe(block, 4, std::uint64_t(std::uint16_t((count - 1) * recordSize)), 2);
            int at = 6;
            for (int r = first; r < first + count; ++r)
                for (int i = 0; i < n; ++i) {
                    const QByteArray v = PxAlpha(Rows[size_t(r)][size_t(i)], Fields[size_t(i)].Bytes());
                    std::memcpy(block.data() + at, v.constData(), size_t(v.size()));
                    at += int(v.size());
                }
            file += block;
        }
        return file;
    }
};

}  // namespace pelorn::paradox::test
