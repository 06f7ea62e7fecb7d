#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <stdexcept>
#include <vector>

// The header of a Paradox table file (format versions 3.0 to 7.0), read
// from older data before they are converted: version, record count,
// password protection, auto-increment counter and the layout of the
// header's variable part. Parts of a header can be written back into a file.
// All numbers are little-endian.
namespace pelorn::admin {

// Any fault of a header being read: "invalid header".
class EInvalidHeader : public std::runtime_error {
public:
    EInvalidHeader() : std::runtime_error("invalid header") {}
};

// Bits of T_PxHeader::Write.
enum TPxHeaderPart : unsigned {
    pxBase = 0x01,          // the whole 88-byte base header
    pxExtended = 0x02,      // the whole 32-byte extended header
    pxFieldDescs = 0x04,    // the field descriptors
    pxTableName = 0x08,     // the table name block
    pxFieldNames = 0x10,    // the field names
    pxCryptInfo = 0x20,     // the crypt information block (and, without 0x01/0x02, the counts pointing at it)
    pxFieldNumbers = 0x40,  // the field-number array (and, without 0x02, the highest field identifier)
    pxSortOrder = 0x80,     // the sort-order name
};

class T_PxHeader {
public:
    static constexpr int kBaseSize = 88;
    static constexpr int kExtendedSize = 32;

    // Reads the header of the file; EInvalidHeader when anything is wrong.
    explicit T_PxHeader(const QString& fileName);
    // Reads the header from bytes (the start of a file).
    explicit T_PxHeader(const QByteArray& bytes);

    // 30, 35, 40, 50, 70, or -1 when the identifier is not recognised.
    int Version() const;
    static int VersionOfIdentifier(int identifier);
    int FieldCount() const;  // 1..255, checked when read
    int HeaderSize() const;  // 0x02
    int FileType() const;    // 0x04
    int TableNameSize() const { return Version() >= 70 ? 261 : 79; }
    int CryptInfoSize() const;
    static int CryptInfoSizeOf(int auxPasswords, int fields);
    bool HasAuxPasswords() const { return AuxPasswords() != 0; }
    int AuxPasswords() const;
    // The extended header's from version 4.0, else the base header's; 0: not protected.
    std::uint32_t EncryptionValue() const;
    std::uint32_t RecordCount() const;
    std::int32_t AutoIncValue() const;
    void SetAutoIncValue(std::int32_t value);
    std::uint8_t ValChangeByte() const;
    int VariablePartEnd() const;  // 0x51
    const QStringList& FieldNames() const { return m_fieldNames; }
    const QString& SortOrder() const { return m_sortOrder; }

    // Writes the selected parts into an existing file (others skipped over);
    // parts beyond the base header only for version 4.0 and later. File
    // errors raise std::runtime_error with the file's message.
    void Write(const QString& fileName, unsigned parts) const;

private:
    void Read(const QByteArray& bytes);

    QByteArray m_base;
    QByteArray m_extended;
    QByteArray m_fieldDescs;
    QByteArray m_tableName;
    QByteArray m_fieldNameBytes;  // every name with its terminating zero
    QStringList m_fieldNames;
    QByteArray m_cryptInfo;
    QByteArray m_fieldNumbers;
    QByteArray m_sortOrderBytes;  // with its terminating zero
    QString m_sortOrder;
};

}  // namespace pelorn::admin
