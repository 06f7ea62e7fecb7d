#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

// A read-only reader of Paradox table files (".DB", format versions 3.0 to
// 7.0) with their memo files (".MB"), as older editions of the program kept
// their tables: the header with the field types, sizes and names, then the
// chain of data blocks with the records. Texts are converted from the
// table's code page to Unicode here, at the file's boundary. Every length
// and offset taken from a file is checked before it is used: a damaged or
// truncated file raises EParadoxError with a Czech message naming the file,
// and nothing is read outside the file. Password-protected tables are
// refused.
namespace pelorn::paradox {

// A table that cannot be read; the message is Czech and names the file.
class EParadoxError : public std::runtime_error {
public:
    explicit EParadoxError(const QString& message);
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// The field types of the format, by their type byte.
enum class TPxFieldType : std::uint8_t {
    Alpha = 0x01,
    Date = 0x02,
    Short = 0x03,
    Long = 0x04,
    Money = 0x05,
    Number = 0x06,
    Logical = 0x09,
    Memo = 0x0C,
    Blob = 0x0D,
    FormattedMemo = 0x0E,
    Ole = 0x0F,
    Graphic = 0x10,
    Time = 0x14,
    Timestamp = 0x15,
    AutoInc = 0x16,
    Bcd = 0x17,
    Bytes = 0x18,
};

struct TPxField {
    QString Name;
    TPxFieldType Type = TPxFieldType::Alpha;
    // The size as the descriptor gives it (for BCD: the digits after the
    // decimal point) and the bytes the field takes in a record.
    int Size = 0;
    int Bytes = 0;
    int Offset = 0;  // within the record
};

// The code pages of the texts: the one the header names (versions 4.0 and
// later), windows-1250 when it names none.
constexpr int kDefaultCodePage = 1250;

class TParadoxTable {
public:
    // Opens the table file and checks its header and the chain of its data
    // blocks. The memo file is the file of the same name with ".MB" beside
    // it (found without regard to case); it is opened when a record needs it.
    explicit TParadoxTable(const QString& fileName);
    ~TParadoxTable();
    TParadoxTable(const TParadoxTable&) = delete;
    TParadoxTable& operator=(const TParadoxTable&) = delete;

    const QString& FileName() const { return m_fileName; }
    // 30, 35, 40, 50 or 70.
    int Version() const { return m_version; }
    int CodePage() const { return m_codePage; }
    const std::vector<TPxField>& Fields() const { return m_fields; }
    // The index of a field found without regard to case, or -1.
    int FieldIndex(const QString& name) const;
    std::uint32_t RecordCount() const { return m_recordCount; }

    // Moves to the next record (the first on the first call); false after
    // the last.
    bool Next();
    // The value of a field of the current record: null when the field is
    // blank; alpha and memo texts as QString, dates as QDate, times as
    // QTime, timestamps as QDateTime, short, long and autoincrement values
    // as qlonglong, number, money and BCD values as double, logical values
    // as bool, bytes, BLOB, OLE and graphic values as QByteArray.
    QVariant Value(int field);

    // What was read with a loss the copy must report: a memo whose memo
    // file is missing is left null and named here.
    const QStringList& Warnings() const { return m_warnings; }

    // The text of stored bytes in a code page (exposed for the tests of the
    // conversion).
    static QString DecodeText(const QByteArray& bytes, int codePage);

private:
    struct TBlock {
        std::uint32_t Number;
        int Records;
    };
    class TDecoder;

    [[noreturn]] void Damaged(const QString& detail) const;
    void ReadHeader();
    void WalkBlocks();
    QByteArray ReadAt(QFile& file, qint64 offset, qint64 size, bool memo) const;
    QVariant MemoValue(const TPxField& field, const char* bytes);
    QString Text(const QByteArray& bytes) const;

    QString m_fileName;
    QFile m_file;
    std::unique_ptr<QFile> m_memo;
    bool m_memoLooked = false;
    std::unique_ptr<TDecoder> m_decoder;
    qint64 m_fileSize = 0;
    int m_recordSize = 0;
    int m_headerSize = 0;
    int m_blockSize = 0;
    int m_version = 0;
    int m_codePage = kDefaultCodePage;
    std::uint32_t m_recordCount = 0;
    std::vector<TPxField> m_fields;
    std::vector<TBlock> m_blocks;
    // The position: the block in m_blocks, the record within it.
    size_t m_block = 0;
    int m_record = -1;
    QByteArray m_blockData;
    size_t m_loadedBlock = static_cast<size_t>(-1);
    QStringList m_warnings;
};

}  // namespace pelorn::paradox
