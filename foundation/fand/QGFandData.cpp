/*
 * Reads fixed-length FAND records from disk and turns the stored bytes of their fields into
 * numbers, texts and dates. The caller first adds the field objects to a TFandData and then
 * activates it; opening checks the file against that layout and steps to the first accepted
 * record. One buffer holds the current record and is overwritten by moving on, while the field
 * objects decode it on demand, so a value must be fetched before the next step. A memo field finds
 * only a position in the record and goes back to its TFandData for the text. Opening swallows its
 * failures, whereas integer conversion and memo reading throw.
 */
#include "foundation/fand/QGFandData.h"

#include "foundation/FFileUtils.h"
#include "foundation/FStrUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <cmath>
#include <set>

namespace pelorn::exchange {

using namespace Qt::Literals::StringLiterals;

// Indexed by the byte value minus 128, so the order of the entries is the mapping itself: byte 130
// takes entry 2. The row labels give the code of each row's first entry.
const std::array<quint8, 128> FandCodeTable{
    0xC7, 0xFC, 0xE9, 0xE2, 0xE4, 0xF9, 0xE6, 0xE7,  // 80
    0xB3, 0xEB, 0xD5, 0xF5, 0xEE, 0x8F, 0xC4, 0xC6,  // 88
    0xC9, 0xC5, 0xE5, 0xF4, 0xF6, 0xBC, 0xBE, 0x8C,  // 90
    0x9C, 0xD6, 0xDC, 0x8D, 0x9D, 0xA3, 0xD7, 0xE8,  // 98
    0xE1, 0xED, 0xF3, 0xFA, 0xA5, 0xB9, 0x8E, 0x9E,  // A0
    0xCA, 0xEA, 0xA0, 0x9F, 0xC8, 0xBA, 0xAB, 0xBB,  // A8
    0xA4, 0xA4, 0xA4, 0xA4, 0xA4, 0xC1, 0xC2, 0xCC,  // B0
    0xAA, 0xA4, 0xA4, 0xA4, 0xA4, 0xAF, 0xBF, 0xA4,  // B8
    0xA4, 0xA4, 0xA4, 0xA4, 0xA4, 0xA4, 0xC3, 0xE3,  // C0
    0xA4, 0xA4, 0xA4, 0xA4, 0xA4, 0xA4, 0xA4, 0xA4,  // C8
    0xF0, 0xD0, 0xCF, 0xCB, 0xEF, 0xD2, 0xCD, 0xCE,  // D0
    0xEC, 0xA4, 0xA4, 0xA4, 0xA4, 0xDE, 0xD9, 0xA4,  // D8
    0xD3, 0xDF, 0xD4, 0xD1, 0xF1, 0xF2, 0x8A, 0x9A,  // E0
    0xC0, 0xDA, 0xE0, 0xDB, 0xFD, 0xDD, 0xFE, 0xB4,  // E8
    0xAD, 0xBD, 0xB2, 0xA1, 0xA2, 0xA7, 0xF7, 0xB8,  // F0
    0xB0, 0xA8, 0xB7, 0xFB, 0xD8, 0xF8, 0xA4, 0x20,  // F8
};

namespace {

constexpr int HeaderSize = 6;
// Day number of 30 December 1899 counted from 1 January of year 1 as day 1.
constexpr double FandDayOf1899 = 693594.0;
// Bytes of an F field by its total number of digits (index 1 to 18).
constexpr std::array<int, 19> FixedSizes{0, 1, 1, 2, 2, 3, 3, 4, 4, 4, 5, 5, 6, 6, 6, 7, 7, 8, 8};

quint8 Translate(quint8 b) { return b >= 128 ? FandCodeTable[b - 128] : b; }

// The general text of a number rounded to the given significant digits,
// written like every other general number of the program.
QString GeneralText(double value, int digits)
{
    // FloatToStrGeneral is given no digit count, so a shorter precision has to be cut beforehand.
    // The 39-bit fraction of a 6-byte real holds 0.1 only to about 12 digits; rounding to 11 gives
    // 0.1 back instead of a long tail.
    if (digits < 15)
        value = QString::number(value, 'g', digits).toDouble();
    return FloatToStrGeneral(value, LocaleDecimalSeparator());
}

}  // namespace

QString FandBytesToText(const QByteArray& bytes)
{
    QByteArray translated(bytes);
    for (auto& ch : translated)
        ch = static_cast<char>(Translate(static_cast<quint8>(ch)));
    return DecodeWindows1250(translated);
}

double FandRealToDouble(const char* bytes)
{
    const auto* b = reinterpret_cast<const quint8*>(bytes);
    if (b[0] == 0)
        return 0;
    // Example: byte 0 = 130, byte 5 = 0x40, the rest 0. The fraction is 2^38, scaled by 2^-39 to
    // 0.5; with the implicit 1 this is 1.5, and the exponent 130 - 129 = 1 doubles it to 3. The
    // sign bit is masked out here and applied last.
    const quint64 fraction = (quint64(b[5] & 0x7F) << 32) | (quint64(b[4]) << 24) | (quint64(b[3]) << 16) |
                             (quint64(b[2]) << 8) | quint64(b[1]);
    const double value = std::ldexp(1.0 + std::ldexp(static_cast<double>(fraction), -39), int(b[0]) - 129);
    return (b[5] & 0x80) ? -value : value;
}

QDateTime FandDateTimeOfValue(double value)
{
    // The range check comes before the casts, because a damaged field can hold a number far too
    // large for a day count.
    if (!std::isfinite(value) || std::fabs(value) > 4.0e6)
        return {};
    // Truncation and the magnitude of the remainder follow the sign convention of the value: -1.25
    // is day -1, 29 December 1899, at 06:00, not a quarter of a day before that date.
    const double day = std::trunc(value);
    const QDate date = QDate(1899, 12, 30).addDays(static_cast<qint64>(day));
    if (!date.isValid() || date < QDate(1, 1, 1))
        return {};
    const auto ms = static_cast<int>(std::llround(std::fabs(value - day) * 86400000.0));
    // Rounding can reach 86400000 ms, a full day, which addMSecs would wrap to midnight of the
    // same date; the cap keeps it at the last millisecond.
    return QDateTime(date, QTime(0, 0).addMSecs(std::min(ms, 86399999)));
}

// --- fields -------------------------------------------------------------------------------------

TFandField::TFandField(TFandData* data, const QString& name, int offset) : m_data(data), m_name(name), m_offset(offset)
{
}

qint64 TFandField::AsInteger() const
{
    // A damaged record may hold a real far beyond any integer (up to 2^126);
    // only values whose integral part fits are converted.
    const double value = std::trunc(AsFloat());
    // The limit is exact as a double but one above the largest qint64, hence >= on the upper side,
    // while -2^63 itself still fits. Converting a double outside this range is undefined in C++.
    constexpr double limit = 9223372036854775808.0;  // 2^63
    if (!std::isfinite(value) || value >= limit || value < -limit) {
        const QString file = m_data ? m_data->FileName() : QString();
        throw EFileError(u"Položka %1 nemá platnou celočíselnou hodnotu\n"_s.arg(m_name) + file);
    }
    return static_cast<qint64>(value);
}

QString TFandField::AsString() const { return AsRawString().trimmed(); }

const char* TFandField::FieldBytes(const QByteArray& buffer) const
{
    // The sum is formed in qsizetype so that a large offset cannot overflow int. A closed file has
    // an empty buffer, so its fields end up here with null.
    if (m_offset < 0 || GetSize() <= 0 || qsizetype(m_offset) + GetSize() > buffer.size())
        return nullptr;
    return buffer.constData() + m_offset;
}

const QByteArray& TFandField::Record() const
{
    // Static because the method returns a reference, which must outlive the call when the field
    // has no owning file.
    static const QByteArray none;
    return m_data ? m_data->RecordBuffer() : none;
}

TFandFieldF::TFandFieldF(TFandData* data, const QString& name, int offset, int intDigits, int decimals)
    : TFandField(data, name, offset), m_intDigits(intDigits), m_decimals(decimals)
{
    // The digits are checked before they index FixedSizes. Example: 8 integer digits and 2
    // decimals make 10 digits, stored in 5 bytes, since 4 signed bytes end at 2147483647.
    const int digits = intDigits + decimals;
    if (digits < 1 || digits > 18 || intDigits < 0 || decimals < 0 || decimals > 15)
        throw pelorn::Exception(u"Vadná délka položky F"_s);
    m_size = FixedSizes[static_cast<size_t>(digits)];
}

double TFandFieldF::ValueFromBuffer(const QByteArray& buffer) const
{
    const char* bytes = FieldBytes(buffer);
    if (!bytes)
        return 0;
    // Starts with all ones when the top bit is set, so that the shorter number is sign-extended to
    // 64 bits. Example: the bytes FF 38 with 2 decimals give -200, thus -2.
    quint64 value = (static_cast<quint8>(bytes[0]) & 0x80) ? ~quint64(0) : 0;
    for (int i = 0; i < m_size; ++i)
        value = (value << 8) | static_cast<quint8>(bytes[i]);
    return static_cast<double>(static_cast<qint64>(value)) / std::pow(10.0, m_decimals);
}

QString TFandFieldF::AsRawString() const { return GeneralText(AsFloat(), 15); }

double TFandFieldR::ValueFromBuffer(const QByteArray& buffer) const
{
    const char* bytes = FieldBytes(buffer);
    return bytes ? FandRealToDouble(bytes) : 0;
}

QString TFandFieldR::AsRawString() const { return GeneralText(AsFloat(), 11); }

TFandFieldA::TFandFieldA(TFandData* data, const QString& name, int offset, int length, bool coded)
    : TFandField(data, name, offset), m_length(std::max(0, length)), m_coded(coded)
{
}

QString TFandFieldA::TextFromBuffer(const QByteArray& buffer) const
{
    const char* bytes = FieldBytes(buffer);
    if (!bytes)
        return {};
    QByteArray text;
    text.reserve(m_length);
    for (int i = 0; i < m_length; ++i) {
        // Decoding precedes the zero test, so a coded text ends at a stored byte equal to the key,
        // not at a stored zero.
        quint8 b = static_cast<quint8>(bytes[i]);
        if (m_coded)
            b ^= FandTextCodingKey;
        if (b == 0)
            break;
        text.append(static_cast<char>(b));
    }
    return FandBytesToText(text);
}

TFandFieldN::TFandFieldN(TFandData* data, const QString& name, int offset, int digits)
    : TFandField(data, name, offset), m_digits(std::max(0, digits))
{
}

QString TFandFieldN::TextFromBuffer(const QByteArray& buffer) const
{
    const char* bytes = FieldBytes(buffer);
    if (!bytes)
        return {};
    QString text;
    for (int i = 0; i < GetSize(); ++i) {
        const auto b = static_cast<quint8>(bytes[i]);
        text += QString::number(b >> 4);
        text += QString::number(b & 0x0F);
    }
    // An odd number of digits leaves the last half-byte unused: 3 digits stored as 12 30 read
    // "1230" and become "123".
    if (m_digits % 2 == 1)
        text.chop(1);
    return text;
}

double TFandFieldN::AsFloat() const
{
    bool ok = false;
    const QString text = AsRawString();
    const qint64 value = text.toLongLong(&ok);
    if (!ok)
        throw EFandDataError(u"Chyba při převodu položky %1 na číslo: \"%2\"."_s.arg(Name(), text));
    return static_cast<double>(value);
}

TFandFieldD::TFandFieldD(TFandData* data, const QString& name, int offset, const QString& mask)
    : TFandField(data, name, offset), m_mask(mask.isEmpty() ? u"DD.MM.YY"_s : mask)
{
}

// Needed beside AsFloat because 30 December 1899 at midnight also has the value 0; only the stored
// day number tells that date from an empty field.
bool TFandFieldD::HasDate(const QByteArray& buffer) const
{
    const char* bytes = FieldBytes(buffer);
    return bytes && FandRealToDouble(bytes) != 0;
}

double TFandFieldD::ValueFromBuffer(const QByteArray& buffer) const
{
    const char* bytes = FieldBytes(buffer);
    if (!bytes)
        return 0;
    const double x = FandRealToDouble(bytes);
    if (x == 0)
        return 0;
    if (x >= FandDayOf1899)
        return x - FandDayOf1899;
    // Days before 30 December 1899 keep the sign convention of the date-time
    // value: the integral part counts the days backwards, the fraction stays
    // the time of day.
    return (std::trunc(x) - FandDayOf1899) - (x - std::trunc(x));
}

QString TFandFieldD::AsRawString() const
{
    const QDateTime value = AsDateTime();
    if (!value.isValid())
        return {};
    QString text = value.date().toString(u"d.M.yyyy"_s);
    if (value.time() != QTime(0, 0))
        text += u' ' + value.time().toString(u"H:mm:ss"_s);
    return text;
}

double TFandFieldB::ValueFromBuffer(const QByteArray& buffer) const
{
    const char* bytes = FieldBytes(buffer);
    return bytes ? static_cast<quint8>(bytes[0]) : 0;
}

QString TFandFieldB::AsRawString() const { return AsBoolean() ? u"True"_s : u"False"_s; }

TFandFieldT::TFandFieldT(TFandData* data, const QString& name, int offset, bool coded)
    : TFandField(data, name, offset), m_coded(coded)
{
}

double TFandFieldT::ValueFromBuffer(const QByteArray& buffer) const
{
    const char* bytes = FieldBytes(buffer);
    return bytes ? qFromLittleEndian<quint32>(bytes) : 0;
}

QString TFandFieldT::TextFromBuffer(const QByteArray& buffer) const
{
    // Stored before the memo is read, so LastPosition still names the failing position when
    // ReadFandMemoText throws.
    m_lastPosition = static_cast<quint32>(ValueFromBuffer(buffer));
    if (m_lastPosition == 0 || !Data())
        return {};
    return Data()->ReadFandMemoText(m_lastPosition, m_coded);
}

TFandField* TFandFields::FindField(const QString& name) const
{
    // Upper-casing through QString also covers accented letters, as in "Adresář". Of several
    // fields with the same name the first added wins.
    const QString wanted = name.toUpper();
    for (const auto& field : m_items)
        if (field->Name().toUpper() == wanted)
            return field.get();
    return nullptr;
}

// --- files --------------------------------------------------------------------------------------

QString ResolveFandPath(const QString& path)
{
    // Only the last part of the path is matched without case; the folder before it must exist as
    // spelled. Folders are accepted as matches too.
    const QFileInfo info(path);
    if (info.exists())
        return path;
    const QDir dir = info.dir();
    const QStringList matches =
        dir.entryList(QStringList{info.fileName()}, QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System, QDir::Name);
    // entryList treats the name as a wildcard pattern, so the full comparison is needed to drop
    // names that merely fit the pattern.
    for (const auto& name : matches)
        if (name.compare(info.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(name);
    return path;
}

void OpenFandByteFile(QFile& file, const QString& path)
{
    file.setFileName(ResolveFandPath(path));
    if (file.open(QIODevice::ReadOnly))
        return;
    // The file carries the resolved name, so this test tells a file that exists but cannot be
    // opened from one that is absent. The messages show the path the caller gave.
    if (QFileInfo::exists(file.fileName()))
        throw EFileError(u"Soubor nelze otevřít\n"_s + path);
    throw EFileError(u"Soubor nenalezen\n"_s + path);
}

// The memo name is derived from m_fileName, which therefore has to stay declared before
// m_memoFileName. Nothing is opened here.
TFandData::TFandData(const QString& dir, const QString& fileName, bool hasDeleteFlag)
    : m_fileName(AddBackslash(dir) + fileName),
      m_memoFileName(MemoFileNameOf(m_fileName)),
      m_hasDeleteFlag(hasDeleteFlag)
{
}

TFandData::~TFandData() { Close(); }

QString TFandData::MemoFileNameOf(const QString& dataFileName)
{
    const qsizetype slash = dataFileName.lastIndexOf(u'/');
    const qsizetype dot = dataFileName.lastIndexOf(u'.');
    // A dot before the last slash belongs to a folder name, and with neither present both are -1;
    // either way the name has no extension.
    if (dot <= slash)
        return dataFileName + u".T"_s;
    // Example: "DB" is padded to "DB0", whose 2nd and 3rd characters give ".TB0".
    QString extension = dataFileName.mid(dot + 1);
    while (extension.size() < 3)
        extension += u'0';
    return dataFileName.left(dot) + u".T"_s + extension.mid(1, 2);
}

int TFandData::RecordLength() const
{
    // Takes the furthest end instead of a sum, so fields may be added in any order or overlap. A
    // delete-flag byte counts through the offsets, which include it.
    int length = 0;
    for (int i = 0; i < m_fields.Count(); ++i) {
        const TFandField* f = m_fields.Items(i);
        length = std::max(length, f->Offset() + f->GetSize());
    }
    return length;
}

bool TFandData::HasMemoField() const
{
    for (int i = 0; i < m_fields.Count(); ++i)
        if (dynamic_cast<const TFandFieldT*>(m_fields.Items(i)))
            return true;
    return false;
}

void TFandData::SetActive(bool value)
{
    // A failed opening leaves m_active false without an exception, so callers have to ask Active()
    // afterwards.
    if (value == m_active)
        return;
    if (value)
        Open();
    else
        Close();
}

void TFandData::Open()
{
    try {
        if (m_fields.Count() == 0)
            throw EFileError(u"Chybí popis struktury\n"_s + m_fileName);
        if (m_fileName.endsWith(u'/') || QFileInfo(m_fileName).isDir())
            throw EFileError(u"Soubor nenalezen\n"_s + m_fileName);
        const int layoutLength = RecordLength();
        // Sized from the layout, not from the header; the later check that both lengths agree is
        // what keeps ReadRecord from writing past the end of this buffer.
        m_buffer = QByteArray(layoutLength, '\0');
        OpenFandByteFile(m_data, m_fileName);
        if (HasMemoField())
            OpenFandByteFile(m_memo, m_memoFileName);
        char header[HeaderSize];
        if (m_data.read(header, HeaderSize) != HeaderSize)
            throw EFileError(u"Datový soubor je porušen\n"_s + m_fileName);
        // Widened to 64 bits before abs, since the negation of the smallest 32-bit number does not
        // fit in 32 bits.
        m_recordCount = std::abs(static_cast<qint64>(qFromLittleEndian<qint32>(header)));
        m_headerRecordLength = qFromLittleEndian<quint16>(header + 4);
        // Example: 3 records of 40 bytes need a file of exactly 6 + 40 x 3 = 126 bytes.
        if (m_data.size() != HeaderSize + qint64(m_headerRecordLength) * m_recordCount)
            throw EFileError(u"Datový soubor je porušen\n"_s + m_fileName);
        if (m_headerRecordLength != layoutLength)
            throw EFileError(u"Datový soubor je porušen\n"_s + m_fileName);
        // Must be set before First, which does nothing on an inactive file.
        m_active = true;
        First();
    } catch (const std::exception&) {
        // The reader only stays inactive; the callers word their own message
        // with the file name.
        Close();
    }
}

void TFandData::Close()
{
    // Also runs after a partly finished Open. The emptied buffer makes the fields answer as if
    // without a record, and the index -1 makes Eof true, although the header values stay as last
    // read.
    m_data.close();
    m_memo.close();
    m_buffer.clear();
    m_active = false;
    m_recNo = -1;
}

void TFandData::SetFileName(const QString& path)
{
    // Remembered first because Close clears the flag. The layout is kept, so the new file must
    // have the same record length or it stays inactive.
    const bool wasActive = m_active;
    Close();
    m_fileName = path;
    m_memoFileName = MemoFileNameOf(path);
    if (wasActive)
        Open();
}

bool TFandData::ReadRecord()
{
    // The length test matters for a layout whose fields are all zero bytes long: reading 0 bytes
    // would succeed for ever and a walk would never end. At the end of the file the buffer keeps
    // the last record read, so test Eof before using the fields.
    return m_headerRecordLength > 0 && m_data.read(m_buffer.data(), m_headerRecordLength) == m_headerRecordLength;
}

bool TFandData::IsRecordAccepted() const { return !m_hasDeleteFlag || m_buffer.isEmpty() || m_buffer.at(0) == 0; }

void TFandData::First()
{
    if (!m_active)
        return;
    m_data.seek(HeaderSize);
    m_recNo = -1;
    Next();
}

void TFandData::Next()
{
    if (!m_active)
        return;
    // The index grows by one per accepted record, however many deleted ones are passed over: live,
    // deleted, live get 0 and 1. It is therefore no measure of the file position.
    const qint64 before = m_recNo;
    for (;;) {
        if (!ReadRecord()) {
            m_recNo = -1;
            return;
        }
        if (IsRecordAccepted())
            break;
    }
    m_recNo = before + 1;
}

QString TFandData::ReadFandMemoText(quint32 position, bool coded)
{
    if (position == 0)
        return {};
    auto fail = [this]() { throw pelorn::EInOutError(u"Chyba při čtení souboru\n"_s + m_memoFileName); };
    if (!m_memo.isOpen() || !m_memo.seek(position))
        fail();
    char countBytes[2];
    if (m_memo.read(countBytes, 2) != 2)
        fail();
    // Counts the text bytes alone; the continuation positions met on the way are not part of it.
    const int count = qFromLittleEndian<quint16>(countBytes);
    // A continuation that leads back to a position already followed would
    // loop for ever; such a memo file is damaged.
    std::set<quint32> followed;
    QByteArray text;
    text.reserve(count);
    while (text.size() < count) {
        char ch = 0;
        if (!m_memo.getChar(&ch))
            fail();
        // Tested on the stored byte, before decoding, because a raw zero marks a continuation even
        // in a coded text. That zero is itself the low byte of the 4-byte position, hence the step
        // back: 00 02 00 00 leads to 512.
        if (ch == 0) {
            char next[4];
            if (!m_memo.seek(m_memo.pos() - 1) || m_memo.read(next, 4) != 4)
                fail();
            const auto target = qFromLittleEndian<quint32>(next);
            // The size is compared as well because a seek beyond the end of a file can succeed.
            if (!followed.insert(target).second || !m_memo.seek(target) || target >= m_memo.size())
                throw pelorn::EInOutError(u"Soubor poznámek je porušen\n"_s + m_memoFileName);
            continue;
        }
        auto b = static_cast<quint8>(ch);
        if (coded)
            b ^= FandTextCodingKey;
        text.append(static_cast<char>(b));
    }
    return FandBytesToText(text);
}

}  // namespace pelorn::exchange
