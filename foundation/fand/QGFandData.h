#pragma once

#include "foundation/FErrors.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <array>
#include <memory>
#include <vector>

// The read-only reader of FAND data files, the format in which the DOS
// edition of the program and the older accounting product kept their data:
// fixed-length binary records behind a 6-byte header (signed 32-bit record
// count, unsigned 16-bit record length, both little-endian), long texts in a
// separate memo file. The layout is not stored with the data: the caller adds
// one field object per field (from the import metadata or a fixed layout).
// Nothing is ever written to these files.
namespace pelorn::exchange {

// A data or memo file cannot be opened or is damaged.
class EFileError : public pelorn::Exception {
public:
    using Exception::Exception;
};

// A table is missing from a catalog or has no structure description; raised
// by the openers of old data files.
class EFandDataError : public pelorn::Exception {
public:
    using Exception::Exception;
};

// Every stored byte of a field marked coded is combined with this constant by
// exclusive-or before anything else is done with it.
inline constexpr quint8 FandTextCodingKey = 0xAA;

// Characters 128 to 255 of the old texts (code page 852) translated to
// windows-1250; characters without a counterpart (line drawing, shading,
// blocks) become 0xA4. Applied to every text read, coded or not.
extern const std::array<quint8, 128> FandCodeTable;

// The text of stored bytes: bytes of 128 or more translated through
// FandCodeTable, the result read as windows-1250.
QString FandBytesToText(const QByteArray& bytes);

// The real of kinds R and D: 6 bytes, byte 0 the binary exponent with bias 129
// (0 means the value 0), bytes 1 to 5 a 39-bit fraction below an implicit
// leading 1 (least significant byte first), the top bit of byte 5 the sign.
double FandRealToDouble(const char* bytes);

// The date and time of a date-time value in days since 30 December 1899
// (integral part the day, counting backwards for earlier days; the fraction's
// magnitude the time of day). Invalid for days before 1 January of year 1.
QDateTime FandDateTimeOfValue(double value);

class TFandData;

// One field of a FAND record: its name and its position from the start of the
// record (the delete-flag byte, when there is one, included). The getters read
// the current record of the owning file; without a current record (inactive
// file, buffer too short) they answer 0, false or the empty text.
class TFandField {
public:
    // data: the owning file, not owned.
    TFandField(TFandData* data, const QString& name, int offset);
    virtual ~TFandField() = default;
    TFandField(const TFandField&) = delete;
    TFandField& operator=(const TFandField&) = delete;

    TFandData* Data() const { return m_data; }
    const QString& Name() const { return m_name; }
    int Offset() const { return m_offset; }

    // Bytes the field occupies in the record.
    virtual int GetSize() const { return 0; }
    virtual bool AsBoolean() const { return false; }
    virtual double AsFloat() const { return 0; }
    // The integral part of AsFloat. A value whose integral part lies outside
    // the 64-bit integers (a damaged record) raises EFileError "Položka %s
    // nemá platnou celočíselnou hodnotu" followed by the file name.
    qint64 AsInteger() const;
    virtual QString AsRawString() const { return {}; }
    // AsRawString without leading and trailing blanks.
    QString AsString() const;

protected:
    // The field's bytes in the buffer; null when the buffer is too short.
    const char* FieldBytes(const QByteArray& buffer) const;
    // The current record of the owning file.
    const QByteArray& Record() const;

private:
    TFandData* m_data;  // not owned
    QString m_name;
    int m_offset;
};

// Kind F: a fixed-point number stored as a big-endian signed integer.
class TFandFieldF : public TFandField {
public:
    // Raises pelorn::Exception "Vadná délka položky F" when intDigits +
    // decimals is below 1 or above 18, or decimals lies outside 0 to 15 (the
    // scale factors reach 10 to the power of minus 15).
    TFandFieldF(TFandData* data, const QString& name, int offset, int intDigits, int decimals);
    int IntDigits() const { return m_intDigits; }
    int Decimals() const { return m_decimals; }
    int GetSize() const override { return m_size; }
    bool AsBoolean() const override { return AsFloat() != 0; }
    double AsFloat() const override { return ValueFromBuffer(Record()); }
    // The number in the general format of up to 15 significant digits.
    QString AsRawString() const override;
    double ValueFromBuffer(const QByteArray& buffer) const;

private:
    int m_intDigits, m_decimals, m_size;
};

// Kind R: a 6-byte real.
class TFandFieldR : public TFandField {
public:
    using TFandField::TFandField;
    int GetSize() const override { return 6; }
    bool AsBoolean() const override { return AsFloat() != 0; }
    double AsFloat() const override { return ValueFromBuffer(Record()); }
    // The number in the general format of 11 significant digits.
    QString AsRawString() const override;
    double ValueFromBuffer(const QByteArray& buffer) const;
};

// Kind A: a text of a declared length, cut at its first zero byte.
class TFandFieldA : public TFandField {
public:
    TFandFieldA(TFandData* data, const QString& name, int offset, int length, bool coded);
    int Length() const { return m_length; }
    bool Coded() const { return m_coded; }
    int GetSize() const override { return m_length; }
    // True for any non-empty raw text, blanks included.
    bool AsBoolean() const override { return !AsRawString().isEmpty(); }
    QString AsRawString() const override { return TextFromBuffer(Record()); }
    QString TextFromBuffer(const QByteArray& buffer) const;

private:
    int m_length;
    bool m_coded;
};

// Kind N: decimal digits, two per byte, high half-byte first.
class TFandFieldN : public TFandField {
public:
    TFandFieldN(TFandData* data, const QString& name, int offset, int digits);
    int Digits() const { return m_digits; }
    int GetSize() const override { return (m_digits + 1) / 2; }
    bool AsBoolean() const override { return !AsRawString().isEmpty(); }
    // The digits as an integer; a text that is no number (empty, or too long
    // for 64 bits) raises EFandDataError naming the field and its text, for
    // the step to count and log.
    double AsFloat() const override;
    QString AsRawString() const override { return TextFromBuffer(Record()); }
    QString TextFromBuffer(const QByteArray& buffer) const;

private:
    int m_digits;
};

// Kind D: a date and time, stored as a 6-byte real day number (1 January of
// year 1 is day 1, the fraction the time of day). AsFloat answers the value in
// days since 30 December 1899. A stored day 0 (the bytes of a field never
// filled) is no date: AsBoolean false, AsFloat 0, AsDateTime invalid and
// AsRawString empty.
class TFandFieldD : public TFandField {
public:
    // An empty mask gives "DD.MM.YY"; the mask is kept with the field only.
    TFandFieldD(TFandData* data, const QString& name, int offset, const QString& mask);
    const QString& Mask() const { return m_mask; }
    int GetSize() const override { return 6; }
    bool AsBoolean() const override { return HasDate(Record()); }
    double AsFloat() const override { return ValueFromBuffer(Record()); }
    QDateTime AsDateTime() const { return AsBoolean() ? FandDateTimeOfValue(AsFloat()) : QDateTime(); }
    bool HasDate(const QByteArray& buffer) const;
    // The short date, followed by the time when it is not midnight; empty for
    // a value before the first day of year 1.
    QString AsRawString() const override;
    double ValueFromBuffer(const QByteArray& buffer) const;

private:
    QString m_mask;
};

// Kind B: one byte.
class TFandFieldB : public TFandField {
public:
    using TFandField::TFandField;
    int GetSize() const override { return 1; }
    bool AsBoolean() const override { return AsFloat() != 0; }
    double AsFloat() const override { return ValueFromBuffer(Record()); }
    // "True" or "False".
    QString AsRawString() const override;
    double ValueFromBuffer(const QByteArray& buffer) const;
};

// Kind T: a long text in the memo file; the record holds its unsigned 32-bit
// byte position (0: no text). AsFloat answers the position.
class TFandFieldT : public TFandField {
public:
    TFandFieldT(TFandData* data, const QString& name, int offset, bool coded);
    bool Coded() const { return m_coded; }
    int GetSize() const override { return 4; }
    bool AsBoolean() const override { return !AsRawString().isEmpty(); }
    double AsFloat() const override { return ValueFromBuffer(Record()); }
    // The memo text; a damaged memo file raises pelorn::EInOutError.
    QString AsRawString() const override { return TextFromBuffer(Record()); }
    double ValueFromBuffer(const QByteArray& buffer) const;
    QString TextFromBuffer(const QByteArray& buffer) const;
    // The position read last.
    quint32 LastPosition() const { return m_lastPosition; }

private:
    bool m_coded;
    mutable quint32 m_lastPosition = 0;
};

// The layout of a file: an ordered list owning its fields.
class TFandFields {
public:
    void Add(std::unique_ptr<TFandField> field) { m_items.push_back(std::move(field)); }
    int Count() const { return static_cast<int>(m_items.size()); }
    TFandField* Items(int index) const { return m_items.at(static_cast<size_t>(index)).get(); }
    // The field of the name compared without case; null when absent.
    TFandField* FindField(const QString& name) const;
    void Clear() { m_items.clear(); }

private:
    std::vector<std::unique_ptr<TFandField>> m_items;
};

// One FAND data file, opened read-only with the layout its caller adds.
//
// Opening (SetActive(true)) refuses silently, leaving the file inactive, when
// the layout has no fields, the data file (or the memo file, with a memo
// field) cannot be opened, the file size is not 6 + length x count, or the
// layout's record length differs from the header's. Walking: First, then
// while !Eof read the fields and call Next. With a delete flag, records whose
// first byte is not 0 are skipped; RecNo counts the accepted records.
class TFandData {
public:
    // The file Dir + separator + fileName; its memo file by MemoFileNameOf.
    TFandData(const QString& dir, const QString& fileName, bool hasDeleteFlag);
    virtual ~TFandData();
    TFandData(const TFandData&) = delete;
    TFandData& operator=(const TFandData&) = delete;

    const QString& FileName() const { return m_fileName; }
    const QString& MemoFileName() const { return m_memoFileName; }
    bool HasDeleteFlag() const { return m_hasDeleteFlag; }
    TFandFields& Fields() { return m_fields; }
    const TFandFields& Fields() const { return m_fields; }

    bool Active() const { return m_active; }
    void SetActive(bool value);
    // Takes path as the full data-file path, closing the file and reopening
    // it when it was open.
    void SetFileName(const QString& path);

    void First();
    void Next();
    bool Eof() const { return m_recNo == -1 || m_recNo >= m_recordCount; }
    // The index of the current accepted record; -1 before the first one and
    // after the end.
    qint64 RecNo() const { return m_recNo; }
    // The header's record count (its absolute value), deleted records included.
    qint64 RecordCount() const { return m_recordCount; }
    // The largest Offset + GetSize over the fields.
    int RecordLength() const;
    bool HasMemoField() const;
    // The current record (empty while inactive).
    const QByteArray& RecordBuffer() const { return m_buffer; }

    // The memo text at the position (empty for 0). Raises pelorn::EInOutError
    // when the text runs past the end of the memo file or its continuation
    // positions lead back into it.
    QString ReadFandMemoText(quint32 position, bool coded);

    // The memo file of a data file: extension ".T" followed by the 2nd and 3rd
    // characters of the data file's extension padded with "0" (FIRMY.000 ->
    // FIRMY.T00, X.DBF -> X.TBF); a name without extension gives ".T".
    static QString MemoFileNameOf(const QString& dataFileName);

private:
    void Open();
    void Close();
    bool ReadRecord();
    bool IsRecordAccepted() const;

    QString m_fileName, m_memoFileName;
    bool m_hasDeleteFlag;
    TFandFields m_fields;
    bool m_active = false;
    qint64 m_recordCount = 0;
    int m_headerRecordLength = 0;
    qint64 m_recNo = -1;
    QByteArray m_buffer;
    QFile m_data, m_memo;
};

// Opens a file of an old installation for reading. The old files come from
// a file system that ignores case: when the exact name does not exist, a name
// of the same folder that differs only in case is taken. Raises EFileError
// "Soubor nenalezen\n<path>" when no such file exists and "Soubor nelze
// otevřít\n<path>" when it cannot be read.
void OpenFandByteFile(QFile& file, const QString& path);
// The existing path of the file, matched without case in its folder as
// above; the path itself when nothing matches.
QString ResolveFandPath(const QString& path);

}  // namespace pelorn::exchange
