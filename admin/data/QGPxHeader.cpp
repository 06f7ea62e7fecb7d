/*
 * Parses the start of a table file into the separate blocks of its header and can put chosen
 * blocks back in place. A cursor walks the bytes once, in file order, and the block lengths follow
 * from the version, the field count and the password count in the base header. From version 40 on,
 * offsets stored in the extended header are compared with the cursor, so a header whose sizes
 * disagree is refused. Write repeats the same walk over the blocks in memory, which is why raw
 * bytes are kept beside the texts made from them.
 */
#include "admin/data/QGPxHeader.h"

#include "foundation/FStrUtils.h"

#include <QFile>

namespace pelorn::admin {

namespace {

constexpr int kMaxHeader = 65536;  // the end offset at 0x51 is 16 bits

std::uint16_t U16(const QByteArray& b, int offset)
{
    // The casts to unsigned keep a byte such as 0xFF from being extended as a negative char; the
    // bytes 0x34 0x12 give 0x1234.
    return std::uint16_t(std::uint8_t(b.at(offset)) | (std::uint8_t(b.at(offset + 1)) << 8));
}

std::uint32_t U32(const QByteArray& b, int offset)
{
    return std::uint32_t(U16(b, offset)) | (std::uint32_t(U16(b, offset + 2)) << 16);
}

// Reads through the header's bytes; any read past the end is an invalid header.
class TCursor {
public:
    explicit TCursor(const QByteArray& bytes) : m_bytes(bytes) {}
    QByteArray Take(int count)
    {
        if (count < 0 || m_pos + count > m_bytes.size())
            throw EInvalidHeader();
        QByteArray part = m_bytes.mid(m_pos, count);
        m_pos += count;
        return part;
    }
    void Skip(int count) { Take(count); }
    // A zero-terminated text ending within 256 bytes, with its zero.
    QByteArray TakeZeroTerminated()
    {
        for (int i = 0; i < 256; ++i) {
            if (m_pos + i >= m_bytes.size())
                throw EInvalidHeader();
            if (m_bytes.at(m_pos + i) == 0)
                return Take(i + 1);
        }
        throw EInvalidHeader();
    }
    int Pos() const { return m_pos; }

private:
    // Held by reference, so the bytes must outlive the cursor.
    const QByteArray& m_bytes;
    int m_pos = 0;
};

}  // namespace

T_PxHeader::T_PxHeader(const QString& fileName)
{
    QFile file(fileName);
    // A file that cannot be opened ends in the same exception as a malformed header.
    if (!file.open(QIODevice::ReadOnly))
        throw EInvalidHeader();
    Read(file.read(kMaxHeader));
}

T_PxHeader::T_PxHeader(const QByteArray& bytes) { Read(bytes); }

int T_PxHeader::VersionOfIdentifier(int identifier)
{
    if (identifier < 0)
        return -1;
    if (identifier <= 3)
        return 30;
    if (identifier == 4)
        return 35;
    if (identifier <= 9)
        return 40;
    if (identifier <= 11)
        return 50;
    if (identifier == 12)
        return 70;
    return -1;
}

int T_PxHeader::CryptInfoSizeOf(int auxPasswords, int fields)
{
    if (auxPasswords == 0)
        return 0;
    // The product is rounded up to whole 256-byte blocks, one byte per field is added, and the sum
    // is cut to 16 bits. One password and 10 fields: (34 - 1) / 256 + 1 = 1 block, so 266; eight
    // passwords need 272 bytes, hence 2 blocks and 522.
    return std::uint16_t(((auxPasswords * (fields + 24) - 1) / 256 + 1) * 256 + fields);
}

void T_PxHeader::Read(const QByteArray& bytes)
{
    TCursor cursor(bytes);
    m_base = cursor.Take(kBaseSize);
    const int fields = U16(m_base, 0x21);
    if (fields < 1 || fields > 255)
        throw EInvalidHeader();
    const int version = Version();
    if (version < 0)
        return;  // an unknown version: the base header alone
    int highestField = 0;
    if (version >= 40) {
        m_extended = cursor.Take(kExtendedSize);
        highestField = U16(m_extended, 0x0C);
        // The highest identifier must exceed the field count, and further down each field number
        // must stay below it.
        if (fields >= highestField)
            throw EInvalidHeader();
    }
    m_fieldDescs = cursor.Take(2 * fields);
    // These bytes are not kept. Write passes over the same length, 16 bytes for three fields.
    cursor.Skip(4 + 4 * fields);
    m_tableName = cursor.Take(TableNameSize());
    m_fieldNames.clear();
    m_fieldNameBytes.clear();
    for (int i = 0; i < fields; ++i) {
        const QByteArray name = cursor.TakeZeroTerminated();
        // The raw bytes with their zeros are kept for Write, while callers get the converted text.
        m_fieldNameBytes += name;
        m_fieldNames.append(DecodeWindows1250(name.left(name.size() - 1)));
    }
    if (HasAuxPasswords())
        m_cryptInfo = cursor.Take(CryptInfoSize());
    if (version >= 40) {
        // The cursor must now stand where the extended header says; a wrong name length or crypt
        // size shows here.
        if (cursor.Pos() != kBaseSize + U16(m_extended, 0x0E))
            throw EInvalidHeader();
        m_fieldNumbers = cursor.Take(2 * fields);
        for (int i = 0; i < fields; ++i)
            if (U16(m_fieldNumbers, 2 * i) >= highestField)
                throw EInvalidHeader();
        if (cursor.Pos() != kBaseSize + U16(m_extended, 0x16))
            throw EInvalidHeader();
        m_sortOrderBytes = cursor.TakeZeroTerminated();
        m_sortOrder = DecodeWindows1250(m_sortOrderBytes.left(m_sortOrderBytes.size() - 1));
    }
    // Below version 40 this is the one comparison of the position with a stored offset.
    if (cursor.Pos() != VariablePartEnd())
        throw EInvalidHeader();
}

int T_PxHeader::Version() const { return VersionOfIdentifier(std::uint8_t(m_base.at(0x39))); }
int T_PxHeader::FieldCount() const { return U16(m_base, 0x21); }
int T_PxHeader::HeaderSize() const { return U16(m_base, 0x02); }
int T_PxHeader::FileType() const { return std::uint8_t(m_base.at(0x04)); }
int T_PxHeader::AuxPasswords() const { return std::uint8_t(m_base.at(0x3D)); }
int T_PxHeader::CryptInfoSize() const { return CryptInfoSizeOf(AuxPasswords(), FieldCount()); }
std::uint32_t T_PxHeader::RecordCount() const { return U32(m_base, 0x06); }
std::int32_t T_PxHeader::AutoIncValue() const { return std::int32_t(U32(m_base, 0x49)); }
std::uint8_t T_PxHeader::ValChangeByte() const { return std::uint8_t(m_base.at(0x2E)); }
int T_PxHeader::VariablePartEnd() const { return U16(m_base, 0x51); }

std::uint32_t T_PxHeader::EncryptionValue() const
{
    if (Version() >= 40 && m_extended.size() == kExtendedSize)
        return U32(m_extended, 0x04);
    return U32(m_base, 0x25);
}

void T_PxHeader::SetAutoIncValue(std::int32_t value)
{
    // Changes the base header in memory; the file gets the new value through Write with pxBase.
    const std::uint32_t v = std::uint32_t(value);
    for (int i = 0; i < 4; ++i)
        m_base[0x49 + i] = char((v >> (8 * i)) & 0xFF);
}

void T_PxHeader::Write(const QString& fileName, unsigned parts) const
{
    QFile file(fileName);
    // Opening with ReadWrite would create a missing file, so existence is tested first.
    if (!file.exists() || !file.open(QIODevice::ReadWrite))
        throw std::runtime_error(file.errorString().toStdString());
    auto writeAt = [&](qint64 pos, const QByteArray& bytes) {
        if (!file.seek(pos) || file.write(bytes) != bytes.size())
            throw std::runtime_error(file.errorString().toStdString());
    };
    unsigned highest = 0;
    for (unsigned bit = 0x80; bit; bit >>= 1)
        if (parts & bit) {
            highest = bit;
            break;
        }
    // The base header.
    if (parts & pxBase) {
        writeAt(0, m_base);
    } else if (parts & pxCryptInfo) {
        // The crypt block cannot change alone: the password count and the end offset that depend
        // on it go with it.
        writeAt(0x3D, m_base.mid(0x3D, 1));
        writeAt(0x51, m_base.mid(0x51, 2));
    }
    if (highest <= pxBase || Version() < 40)
        return;
    qint64 pos = kBaseSize;
    if (parts & pxExtended) {
        writeAt(pos, m_extended);
    } else {
        if (parts & pxFieldNumbers)
            writeAt(pos + 0x0C, m_extended.mid(0x0C, 2));
        if (parts & pxCryptInfo) {
            writeAt(pos + 0x0E, m_extended.mid(0x0E, 2));
            writeAt(pos + 0x16, m_extended.mid(0x16, 2));
        }
    }
    pos += kExtendedSize;
    const int fields = FieldCount();
    const std::pair<unsigned, const QByteArray*> sequence[] = {
        {pxFieldDescs, &m_fieldDescs},    {0, nullptr},
        {pxTableName, &m_tableName},      {pxFieldNames, &m_fieldNameBytes},
        {pxCryptInfo, &m_cryptInfo},      {pxFieldNumbers, &m_fieldNumbers},
        {pxSortOrder, &m_sortOrderBytes},
    };
    // Positions come from the block sizes in this object, so the target file must have the same
    // layout. The position grows past unselected blocks too: with three fields the table name lies
    // at 120 + 6 + 16 = 142. The bits rise along the list, so the first one above the highest
    // selected bit ends the walk.
    for (const auto& [bit, bytes] : sequence) {
        if (!bytes) {
            pos += 4 + 4 * fields;  // the pointer area is always skipped
            continue;
        }
        if (bit > highest)
            break;
        if (parts & bit)
            writeAt(pos, *bytes);
        pos += bytes->size();
    }
}

}  // namespace pelorn::admin
