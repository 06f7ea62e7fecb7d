/*
 * Reads a Paradox table record by record. The constructor opens the file read-only, turns the
 * header into field descriptors and follows the chain of data blocks, so damage in that structure
 * is found before the first record. Next then moves through the listed blocks, holding one in
 * memory, and Value decodes a field of the record Next last reached. Memo and blob fields go on to
 * MemoValue, which finds their data in the record or in the .MB file beside the table. Blank
 * values come back as invalid variants; damage throws EParadoxError, while a missing .MB file only
 * adds a warning.
 */
#include "platform/paradox/ParadoxTable.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QTime>

#include <unicode/ucnv.h>

#include <cmath>
#include <cstring>

namespace pelorn::paradox {

using namespace Qt::Literals::StringLiterals;

// The base class gets the text as UTF-8 for what(); the QString is kept beside it, so the Czech
// text needs no converting back.
EParadoxError::EParadoxError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}

namespace {

constexpr int kBaseHeader = 88;
constexpr int kExtendedHeader = 32;
constexpr int kBlockHeader = 6;
constexpr int kMemoBlock = 4096;
// The day number of 1 January of the year 1 is 1; Qt counts Julian days.
constexpr qint64 kJulianDayOfDayZero = 1721425;
constexpr qint64 kMsPerDay = 86400000;

// Each byte goes through uint8_t first, because a plain char may be signed and a byte such as 0x90
// would then spread ones over the high bits. The bytes 34 12 give 0x1234.
std::uint16_t LeU16(const char* p) { return std::uint16_t(std::uint8_t(p[0]) | (std::uint8_t(p[1]) << 8)); }
std::uint32_t LeU32(const char* p) { return std::uint32_t(LeU16(p)) | (std::uint32_t(LeU16(p + 2)) << 16); }
std::uint64_t BeU(const char* p, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | std::uint8_t(p[i]);
    return v;
}
// Tells a blank from a zero: a stored integer 0 has its inverted sign bit set (80 00 in two
// bytes), so all zero bytes are free to mean no value.
bool AllZero(const char* p, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        if (p[i] != 0)
            return false;
    return true;
}

// The integers are stored big-endian with the sign bit inverted, so that
// they sort as bytes; all zero bytes are a blank value.
qint64 StoredInteger(const char* p, int bytes)
{
    // Two bytes 80 05 become 0x0005, which is 5. Two bytes 7F FF become 0xFFFF, whose sign bit is
    // set, so 65536 is taken from 65535 and the result is -1.
    const int bits = 8 * bytes;
    const std::uint64_t sign = std::uint64_t(1) << (bits - 1);
    const std::uint64_t v = BeU(p, bytes) ^ sign;
    // Two's complement of the width.
    return (v & sign) ? qint64(v) - qint64(sign << 1) : qint64(v);
}

// A double stored big-endian: a positive value with its sign bit set, a
// negative one with every bit inverted.
double StoredDouble(const char* p)
{
    // 1.0 is 3FF0 followed by zeros and is stored as BFF0 and zeros, so clearing the top bit
    // restores it. -1.0 is stored as 400F followed by ones, and inverting every bit gives BFF0 and
    // zeros.
    std::uint64_t v = BeU(p, 8);
    if (v & (std::uint64_t(1) << 63))
        v &= ~(std::uint64_t(1) << 63);
    else
        v = ~v;
    double d = 0;
    static_assert(sizeof d == sizeof v);
    std::memcpy(&d, &v, sizeof d);
    return d;
}

// The bytes a field of the type takes in a record, or 0 when the size the
// descriptor gives is not one the type can have.
int FieldBytes(std::uint8_t type, int size)
{
    // There is no default branch: a type number outside the enumeration falls through to the 0 at
    // the end, and ReadHeader reports the field as damaged.
    switch (static_cast<TPxFieldType>(type)) {
        case TPxFieldType::Alpha:
        case TPxFieldType::Bytes:
            return size >= 1 ? size : 0;
        case TPxFieldType::Logical:
            return size == 1 ? 1 : 0;
        case TPxFieldType::Short:
            return size == 2 ? 2 : 0;
        case TPxFieldType::Date:
        case TPxFieldType::Long:
        case TPxFieldType::Time:
        case TPxFieldType::AutoInc:
            return size == 4 ? 4 : 0;
        case TPxFieldType::Money:
        case TPxFieldType::Number:
        case TPxFieldType::Timestamp:
            return size == 8 ? 8 : 0;
        case TPxFieldType::Memo:
        case TPxFieldType::Blob:
        case TPxFieldType::FormattedMemo:
        case TPxFieldType::Ole:
        case TPxFieldType::Graphic:
            // The last 10 bytes belong to the reference into the .MB file; what lies before them
            // can hold a short memo. A size of 10 therefore leaves no room for text in the record.
            return size >= 10 && size <= 250 ? size : 0;
        case TPxFieldType::Bcd:
            // The size is the number of decimal places here, not a length: the field takes a sign
            // byte and 16 bytes with two digits each.
            return size <= 32 ? 17 : 0;
    }
    return 0;
}

QString TypeName(std::uint8_t type) { return u"0x%1"_s.arg(int(type), 2, 16, QChar(u'0')); }

}  // namespace

// The converter of the table's code page (ICU), opened once per table.
class TParadoxTable::TDecoder {
public:
    explicit TDecoder(int codePage) : m_codePage(codePage)
    {
        // 1250 gives windows-1250 and 852 gives ibm-852, the names under which ICU knows these
        // code pages.
        const QByteArray name = (codePage >= 1250 && codePage <= 1258) ? "windows-" + QByteArray::number(codePage)
                                                                       : "ibm-" + QByteArray::number(codePage);
        UErrorCode status = U_ZERO_ERROR;
        m_converter = ucnv_open(name.constData(), &status);
        // A code page ICU does not know falls back to windows-1250. Only when that cannot be
        // opened either does the pointer stay null, and Decode then reads the bytes as Latin-1.
        if (U_FAILURE(status) || !m_converter) {
            status = U_ZERO_ERROR;
            m_converter = ucnv_open("windows-1250", &status);
            if (U_FAILURE(status))
                m_converter = nullptr;
        }
    }
    ~TDecoder()
    {
        if (m_converter)
            ucnv_close(m_converter);
    }
    TDecoder(const TDecoder&) = delete;
    TDecoder& operator=(const TDecoder&) = delete;

    QString Decode(const QByteArray& bytes) const
    {
        if (bytes.isEmpty())
            return QString();
        if (!m_converter)
            return QString::fromLatin1(bytes);
        // A single-byte code page gives at most two UTF-16 units a byte.
        QString out(2 * bytes.size() + 2, Qt::Uninitialized);
        UErrorCode status = U_ZERO_ERROR;
        ucnv_reset(m_converter);
        const int32_t length = ucnv_toUChars(m_converter, reinterpret_cast<UChar*>(out.data()), int32_t(out.size()),
                                             bytes.constData(), int32_t(bytes.size()), &status);
        if (U_FAILURE(status))
            return QString::fromLatin1(bytes);
        // Drops the unused tail of the buffer. The patch below indexes the text by byte position,
        // which is right only while every byte gave one unit, hence its comparison of the two
        // lengths.
        out.truncate(length);
        // ICU's table of code page 852 leaves 0xAA unassigned; the DOS
        // code page has the negation sign there.
        if (m_codePage == 852 && length == bytes.size())
            for (qsizetype i = 0; i < bytes.size(); ++i)
                if (std::uint8_t(bytes.at(i)) == 0xAA)
                    out[i] = QChar(0x00AC);
        return out;
    }

private:
    int m_codePage;
    UConverter* m_converter = nullptr;
};

TParadoxTable::TParadoxTable(const QString& fileName) : m_fileName(fileName), m_file(fileName)
{
    if (!m_file.open(QIODevice::ReadOnly))
        throw EParadoxError(
            u"Tabulku %1 nelze otevřít: %2"_s.arg(QDir::toNativeSeparators(fileName), m_file.errorString()));
    // The order matters: ReadHeader checks its values against the file size, and WalkBlocks needs
    // the header, block and record sizes ReadHeader has found.
    m_fileSize = m_file.size();
    ReadHeader();
    WalkBlocks();
}

TParadoxTable::~TParadoxTable() = default;

// Does not return, so the checks that call it need no return of their own and the code after them
// can rely on the tested condition.
void TParadoxTable::Damaged(const QString& detail) const
{
    throw EParadoxError(
        u"Tabulka %1 je poškozená nebo neúplná (%2)."_s.arg(QDir::toNativeSeparators(m_fileName), detail));
}

QByteArray TParadoxTable::ReadAt(QFile& file, qint64 offset, qint64 size, bool memo) const
{
    const auto fail = [&] {
        if (memo)
            throw EParadoxError(
                u"Soubor poznámek %1 je poškozený nebo neúplný."_s.arg(QDir::toNativeSeparators(file.fileName())));
        Damaged(u"soubor je kratší, než udává jeho obsah"_s);
    };
    // Written as a subtraction so that a huge size cannot overflow the sum of offset and size. The
    // offset is known to be within the file by then. Reading 0 bytes at the very end is allowed.
    if (offset < 0 || size < 0 || offset > file.size() || size > file.size() - offset)
        fail();
    if (!file.seek(offset))
        fail();
    QByteArray bytes = file.read(size);
    if (bytes.size() != size)
        fail();
    return bytes;
}

void TParadoxTable::ReadHeader()
{
    if (m_fileSize < kBaseHeader)
        Damaged(u"hlavička je neúplná"_s);
    // The length of the whole header stands inside its first 88 bytes, so these are read and
    // checked first and the full header is read afterwards.
    const QByteArray base = ReadAt(m_file, 0, kBaseHeader, false);
    const char* b = base.constData();
    m_recordSize = LeU16(b);
    m_headerSize = LeU16(b + 0x02);
    const int fileType = std::uint8_t(b[0x04]);
    const int blockKb = std::uint8_t(b[0x05]);
    m_recordCount = LeU32(b + 0x06);
    const int fieldCount = LeU16(b + 0x21);
    const int identifier = std::uint8_t(b[0x39]);
    if (fileType != 0 && fileType != 2)
        throw EParadoxError(u"Soubor %1 není tabulka Paradoxu."_s.arg(QDir::toNativeSeparators(m_fileName)));
    if (identifier <= 3)
        m_version = 30;
    else if (identifier == 4)
        m_version = 35;
    else if (identifier <= 9)
        m_version = 40;
    else if (identifier <= 11)
        m_version = 50;
    else if (identifier == 12)
        m_version = 70;
    else
        throw EParadoxError(
            u"Tabulka %1 má neznámou verzi formátu (%2)."_s.arg(QDir::toNativeSeparators(m_fileName)).arg(identifier));
    if (fieldCount < 1 || fieldCount > 255)
        Damaged(u"počet polí %1"_s.arg(fieldCount));
    // 1 to 4 KB are accepted in every version, 8, 16 and 32 KB only from version 70 on. The block
    // size later serves as a divisor, so zero must not get past this point.
    if (!(blockKb >= 1 && blockKb <= 4) && !(m_version >= 70 && (blockKb == 8 || blockKb == 16 || blockKb == 32)))
        Damaged(u"velikost bloku %1"_s.arg(blockKb));
    m_blockSize = blockKb * 1024;
    if (m_headerSize < kBaseHeader || m_headerSize > m_fileSize)
        Damaged(u"velikost hlavičky %1"_s.arg(m_headerSize));
    // At least one record has to fit behind the block header: a 2 KB block leaves 2048 - 6 = 2042
    // bytes. A record size of 0 would make the division in WalkBlocks fail.
    if (m_recordSize < 1 || m_recordSize > m_blockSize - kBlockHeader)
        Damaged(u"velikost záznamu %1"_s.arg(m_recordSize));

    const QByteArray header = ReadAt(m_file, 0, m_headerSize, false);
    const char* h = header.constData();
    int pos = kBaseHeader;
    std::uint32_t encryption = LeU32(h + 0x25);
    // From version 40 on another 32 bytes follow the base header, so the field descriptors begin
    // at 120 instead of 88.
    if (m_version >= 40) {
        if (pos + kExtendedHeader > m_headerSize)
            Damaged(u"hlavička je neúplná"_s);
        encryption = LeU32(h + pos + 0x04);
        // Zero means that the table names no code page; m_codePage then keeps the value it had.
        const int codePage = LeU16(h + pos + 0x12);
        if (codePage != 0)
            m_codePage = codePage;
        pos += kExtendedHeader;
    }
    // The value from the extended header has replaced the base one in the variable, so the base
    // field is tested again: either of them being set refuses the table.
    if (encryption != 0 || LeU32(h + 0x25) != 0)
        throw EParadoxError(
            u"Tabulka %1 je chráněna heslem; převést ji nelze."_s.arg(QDir::toNativeSeparators(m_fileName)));

    // The field descriptors, the pointers, the table name, the field names.
    const int names = pos + 2 * fieldCount + 4 + 4 * fieldCount + (m_version >= 70 ? 261 : 79);
    // With 10 fields in version 40 the names start at 120 + 20 + 4 + 40 + 79 = 263; in version 70
    // the table name takes 261 bytes and they start at 445.
    if (names > m_headerSize)
        Damaged(u"hlavička je neúplná"_s);
    std::vector<TPxField> fields;
    int offset = 0;
    for (int i = 0; i < fieldCount; ++i) {
        const std::uint8_t type = std::uint8_t(h[pos + 2 * i]);
        const int size = std::uint8_t(h[pos + 2 * i + 1]);
        const int bytes = FieldBytes(type, size);
        if (bytes == 0)
            Damaged(u"pole %1 typu %2 o velikosti %3"_s.arg(i + 1).arg(TypeName(type)).arg(size));
        TPxField field;
        field.Type = static_cast<TPxFieldType>(type);
        field.Size = size;
        field.Bytes = bytes;
        // Fields lie in the record without gaps: sizes of 20, 2 and 4 bytes give the offsets 0, 20
        // and 22.
        field.Offset = offset;
        offset += bytes;
        fields.push_back(field);
    }
    // Value computes its pointers from these offsets without further checks, so the fields must
    // fill the record exactly.
    if (offset != m_recordSize)
        Damaged(u"pole nevyplňují záznam"_s);
    pos = names;
    // Has to wait until the code page is known and has to come before the names, which are stored
    // in that code page.
    m_decoder = std::make_unique<TDecoder>(m_codePage);
    for (TPxField& field : fields) {
        // The search stops at the end of the header, so a name without its closing zero is
        // reported instead of being read past the buffer. After a last name that ends the header,
        // nothing is left and a further field fails here too.
        const void* end = std::memchr(h + pos, 0, size_t(m_headerSize - pos));
        if (!end)
            Damaged(u"názvy polí jsou neúplné"_s);
        const int length = int(static_cast<const char*>(end) - (h + pos));
        field.Name = m_decoder->Decode(QByteArray(h + pos, length));
        pos += length + 1;
    }
    m_fields = std::move(fields);
}

void TParadoxTable::WalkBlocks()
{
    // The division drops an incomplete block at the end of the file; a chain leading into it is
    // reported as lying outside.
    const qint64 available = (m_fileSize - m_headerSize) / m_blockSize;
    const auto header = ReadAt(m_file, 0, kBaseHeader, false);
    // Blocks are numbered from 1 and 0 ends the chain. With a header of 2048 bytes and 4 KB
    // blocks, block 3 starts at 2048 + 2 * 4096 = 10240.
    std::uint32_t number = LeU16(header.constData() + 0x0E);
    std::vector<bool> seen(static_cast<size_t>(available) + 1, false);
    std::uint64_t total = 0;
    while (number != 0) {
        // Must come before the lookup in seen, which has room for the numbers up to available
        // only.
        if (number > available)
            Damaged(u"blok dat %1 leží mimo soubor"_s.arg(number));
        // A number met twice would keep the loop running for good.
        if (seen[number])
            Damaged(u"bloky dat tvoří smyčku"_s);
        seen[number] = true;
        const QByteArray head = ReadAt(m_file, m_headerSize + qint64(number - 1) * m_blockSize, kBlockHeader, false);
        const std::uint32_t next = LeU16(head.constData());
        // The offset of the last record, counted from the end of the block header, and signed
        // because an empty block has a negative one. With records of 50 bytes, 150 means 4 records
        // and -50 means none.
        const int last = std::int16_t(LeU16(head.constData() + 4));
        int records = 0;
        if (last >= 0) {
            if (last % m_recordSize != 0 || last + m_recordSize > m_blockSize - kBlockHeader)
                Damaged(u"blok dat %1 udává nesprávnou délku"_s.arg(number));
            records = last / m_recordSize + 1;
        }
        if (records > 0)
            m_blocks.push_back({number, records});
        total += std::uint64_t(records);
        number = next;
    }
    // A chain cut short by a wrong zero link shows up here, as fewer records than the header
    // promises.
    if (total != m_recordCount)
        Damaged(u"počet záznamů %1 neodpovídá hlavičce (%2)"_s.arg(total).arg(m_recordCount));
}

// Ignores case; of two fields with the same name the first one wins.
int TParadoxTable::FieldIndex(const QString& name) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].Name.compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

bool TParadoxTable::Next()
{
    // The step comes before the test, so m_record has to start one before the first record. In a
    // block of 4 records, going from 3 to 4 moves on to record 0 of the next block.
    ++m_record;
    while (m_block < m_blocks.size() && m_record >= m_blocks[m_block].Records) {
        ++m_block;
        m_record = 0;
    }
    if (m_block >= m_blocks.size())
        return false;
    // Compares positions in m_blocks, not block numbers, so a block is read once for all its
    // records.
    if (m_loadedBlock != m_block) {
        m_blockData =
            ReadAt(m_file, m_headerSize + qint64(m_blocks[m_block].Number - 1) * m_blockSize, m_blockSize, false);
        // Set only after the read has succeeded; when ReadAt throws, Value sees the mismatch and
        // does not decode the data of another block.
        m_loadedBlock = m_block;
    }
    return true;
}

QString TParadoxTable::Text(const QByteArray& bytes) const { return m_decoder->Decode(bytes); }

// Opens and closes a converter for each call; the text of an open table goes through the decoder
// it keeps.
QString TParadoxTable::DecodeText(const QByteArray& bytes, int codePage) { return TDecoder(codePage).Decode(bytes); }

QVariant TParadoxTable::Value(int index)
{
    if (index < 0 || size_t(index) >= m_fields.size() || m_loadedBlock != m_block || m_block >= m_blocks.size())
        return {};
    const TPxField& field = m_fields[size_t(index)];
    // Record 2 of 50 bytes and a field at offset 20 give 6 + 100 + 20 = 126 within the block.
    const char* p = m_blockData.constData() + kBlockHeader + qint64(m_record) * m_recordSize + field.Offset;
    const auto badValue = [&]() -> QVariant {
        throw EParadoxError(u"Tabulka %1 obsahuje v poli %2 nesprávnou hodnotu."_s.arg(
            QDir::toNativeSeparators(m_fileName), field.Name));
    };
    switch (field.Type) {
        case TPxFieldType::Alpha: {
            // Shorter text is ended by a zero byte; text that fills the field has none, so the
            // full width is taken then.
            const void* end = std::memchr(p, 0, size_t(field.Bytes));
            const int length = end ? int(static_cast<const char*>(end) - p) : field.Bytes;
            if (length == 0)
                return {};
            return Text(QByteArray(p, length));
        }
        case TPxFieldType::Bytes:
            if (AllZero(p, field.Bytes))
                return {};
            return QByteArray(p, field.Bytes);
        case TPxFieldType::Logical:
            if (p[0] == 0)
                return {};
            // 0x80 is false and 0x81 is true, while 0 was already taken as blank above.
            return (std::uint8_t(p[0]) ^ 0x80) != 0;
        case TPxFieldType::Short:
        case TPxFieldType::Long:
        case TPxFieldType::AutoInc:
            if (AllZero(p, field.Bytes))
                return {};
            return QVariant::fromValue<qlonglong>(StoredInteger(p, field.Bytes));
        case TPxFieldType::Date: {
            if (AllZero(p, 4))
                return {};
            const qint64 day = StoredInteger(p, 4);
            const QDate date = QDate::fromJulianDay(day + kJulianDayOfDayZero);
            // Day 1 becomes Julian day 1721426, 1 January of the year 1; anything before it or
            // after the year 9999 counts as damage.
            if (day < 1 || !date.isValid() || date.year() > 9999)
                return badValue();
            return date;
        }
        case TPxFieldType::Time: {
            if (AllZero(p, 4))
                return {};
            const qint64 ms = StoredInteger(p, 4);
            if (ms < 0 || ms >= kMsPerDay)
                return badValue();
            return QTime::fromMSecsSinceStartOfDay(int(ms));
        }
        case TPxFieldType::Money:
        case TPxFieldType::Number: {
            if (AllZero(p, 8))
                return {};
            const double value = StoredDouble(p);
            if (!std::isfinite(value))
                return badValue();
            return value;
        }
        case TPxFieldType::Timestamp: {
            if (AllZero(p, 8))
                return {};
            const double value = StoredDouble(p);
            // Milliseconds from the start of the day numbered 0.
            if (!std::isfinite(value) || value < double(kMsPerDay) || value >= 3652060.0 * double(kMsPerDay))
                return badValue();
            // 90000000 splits into day 1 and a rest of 3600000 ms, which is 01:00 on 1 January of
            // the year 1.
            const auto ms = qint64(std::floor(value));
            const QDate date = QDate::fromJulianDay(ms / kMsPerDay + kJulianDayOfDayZero);
            return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms % kMsPerDay)));
        }
        case TPxFieldType::Bcd: {
            if (AllZero(p, 17))
                return {};
            // Byte 0: the sign (set: positive); then 32 digits, one per
            // half byte, the last Size of them after the decimal point; a
            // negative value keeps every digit inverted.
            const bool positive = (std::uint8_t(p[0]) & 0x80) != 0;
            QString digits;
            digits.reserve(34);
            for (int i = 0; i < 32; ++i) {
                // The even digit is the high half of its byte. The byte 12 gives 1 and 2 in a
                // positive value; a negative one stores the same digits as ED, and 15 - 14 and 15
                // - 13 give 1 and 2 again.
                int nibble = (std::uint8_t(p[1 + i / 2]) >> (i % 2 ? 0 : 4)) & 0x0F;
                if (!positive)
                    nibble = 0x0F - nibble;
                if (nibble > 9)
                    return badValue();
                // With 2 decimal places the point goes in before digit 30. With 32 places it comes
                // first, and with none this is never true.
                if (i == 32 - field.Size)
                    digits += u'.';
                digits += QChar(u'0' + nibble);
            }
            bool ok = false;
            const double value = digits.toDouble(&ok);
            if (!ok)
                return badValue();
            return positive ? value : -value;
        }
        case TPxFieldType::Memo:
        case TPxFieldType::FormattedMemo:
        case TPxFieldType::Blob:
        case TPxFieldType::Ole:
        case TPxFieldType::Graphic:
            return MemoValue(field, p);
    }
    return {};
}

QVariant TParadoxTable::MemoValue(const TPxField& field, const char* p)
{
    // The reference follows the leading bytes: four bytes of pointer, then four of length; the
    // last two bytes are not used here.
    const int leading = field.Bytes - 10;
    const std::uint32_t pointer = LeU32(p + leading);
    const std::uint32_t length = LeU32(p + leading + 4);
    const bool text = field.Type == TPxFieldType::Memo || field.Type == TPxFieldType::FormattedMemo;
    const auto result = [&](const QByteArray& bytes) -> QVariant {
        if (text)
            return Text(bytes);
        return bytes;
    };
    // Comes first, so an empty value neither looks for the .MB file nor warns that it is missing.
    if (length == 0)
        return {};
    // A short memo lies whole in the record.
    if (text && length <= std::uint32_t(leading))
        return result(QByteArray(p, int(length)));
    // The folder is searched once per table, also when nothing is found, because MemoValue runs
    // for each memo of each record.
    if (!m_memoLooked) {
        m_memoLooked = true;
        const QFileInfo info(m_fileName);
        const QString wanted = info.completeBaseName() + u".MB"_s;
        // The folder is listed rather than the name opened directly, so that for orders.db both
        // orders.MB and orders.mb are found on a file system that tells case apart.
        for (const QString& entry : info.dir().entryList(QDir::Files | QDir::Hidden))
            if (entry.compare(wanted, Qt::CaseInsensitive) == 0) {
                auto memo = std::make_unique<QFile>(info.dir().filePath(entry));
                if (!memo->open(QIODevice::ReadOnly))
                    throw EParadoxError(u"Soubor poznámek %1 nelze otevřít: %2"_s.arg(
                        QDir::toNativeSeparators(memo->fileName()), memo->errorString()));
                m_memo = std::move(memo);
                break;
            }
    }
    if (!m_memo) {
        const QString warning = u"Soubor poznámek tabulky %1 chybí, pole %2 zůstává prázdné."_s.arg(
            QDir::toNativeSeparators(m_fileName), field.Name);
        // The same text would come up for every record, so each field is reported once.
        if (!m_warnings.contains(warning))
            m_warnings << warning;
        return {};
    }
    const auto damaged = [&]() -> QVariant {
        throw EParadoxError(
            u"Soubor poznámek %1 je poškozený nebo neúplný."_s.arg(QDir::toNativeSeparators(m_memo->fileName())));
    };
    const qint64 memoSize = m_memo->size();
    // Refuses a senseless length before anything of that size is read.
    if (qint64(length) > memoSize)
        return damaged();
    // The low byte of the pointer is an index and the rest is the block's offset: 0x3005 means
    // entry 5 of the block at 0x3000.
    const qint64 block = qint64(pointer & 0xFFFFFF00u);
    const int index = int(pointer & 0xFF);
    if (block == 0)
        return damaged();
    const QByteArray head = ReadAt(*m_memo, block, 3, true);
    const int type = std::uint8_t(head.at(0));
    // A stored size of 2 stands for 8192 bytes; a value in a block of its own may then have up to
    // 8183, as 9 bytes go to the head.
    const qint64 blockBytes = qint64(LeU16(head.constData() + 1)) * kMemoBlock;
    if (index == 0xFF) {
        // A block of its own: type 2, its size in 4 KB units, the length,
        // the modification number, then the data.
        if (type != 2 || qint64(length) > blockBytes - 9)
            return damaged();
        return result(ReadAt(*m_memo, block + 9, length, true));
    }
    // A block shared by small values: type 3, a table of 64 entries of 5
    // bytes after its 12-byte head (the data's offset in 16-byte units
    // first); the data within the block.
    if (type != 3 || index >= 64)
        return damaged();
    // Entry 5 lies at 12 + 5 * 5 = 37 bytes from the start of the block.
    const QByteArray entry = ReadAt(*m_memo, block + 12 + qint64(index) * 5, 5, true);
    const qint64 start = qint64(std::uint8_t(entry.at(0))) * 16;
    // The table ends at 12 + 320 = 332, so the smallest start accepted is 21 * 16 = 336; a smaller
    // one would read the table itself as data.
    if (start < 12 + 64 * 5 || start + qint64(length) > blockBytes)
        return damaged();
    return result(ReadAt(*m_memo, block + start, length, true));
}

}  // namespace pelorn::paradox
