/*
 * Checks that T_PxHeader decodes a Paradox table header, refuses damaged ones and writes selected
 * parts back to a file. BuildHeader turns a HeaderLayout into bytes: an 88-byte base header, a
 * 32-byte extension for version identifiers from 5 up, a variable part, and filler in place of
 * data blocks. The tests change layout members or the finished bytes, then compare the getters,
 * the exception or the rewritten file with what went in. Several rely on offsets that BuildHeader
 * stores in the extension, so a change to the layout there moves the bytes they patch.
 */
#include "admin/data/QGPxHeader.h"
#include "foundation/FStrUtils.h"
#include "platform/paradox/ParadoxTestFiles.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::admin {
namespace {

using namespace Qt::Literals::StringLiterals;

// Stores the low 16 bits, low byte first. The array must already reach offset + 1, since callers
// patch buffers of a fixed size.
void Put16(QByteArray& b, int offset, int value)
{
    b[offset] = char(value & 0xFF);
    b[offset + 1] = char((value >> 8) & 0xFF);
}

void Put32(QByteArray& b, int offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        b[offset + i] = char((value >> (8 * i)) & 0xFF);
}

// A Paradox table header laid out as the format describes it.
struct HeaderLayout {
    // Drives the shape of the header: 5 and up adds the extension, and 12 lengthens the table name
    // area from 79 to 261 bytes.
    int versionId = 12;  // 7.0
    QStringList fields{QStringLiteral("Klic"), QStringLiteral("Nazev"), QStringLiteral("Částka")};
    int auxPasswords = 0;
    std::uint32_t encryption = 0;
    std::uint32_t records = 42;
    std::int32_t autoInc = 17;
    int valByte = 5;
    // With the default fields the variable part ends at byte 433, so -1 records 432 and 1 records
    // 434; both must be refused.
    int endAdjust = 0;  // moves the recorded end of the variable part
};

QByteArray BuildHeader(const HeaderLayout& s)
{
    const int fields = int(s.fields.size());
    const bool v4 = s.versionId >= 5;
    QByteArray b(88, '\0');
    Put16(b, 0x02, 2048);
    b[0x04] = 2;
    Put32(b, 0x06, s.records);
    Put16(b, 0x21, fields);
    b[0x2E] = char(s.valByte);
    b[0x39] = char(s.versionId);
    b[0x3D] = char(s.auxPasswords);
    Put32(b, 0x49, std::uint32_t(s.autoInc));
    // The encryption value has two homes: offset 0x25 of the base header without an extension,
    // offset 0x04 of the extension with one.
    if (!v4)
        Put32(b, 0x25, s.encryption);
    QByteArray ext;
    if (v4) {
        ext = QByteArray(32, '\0');
        Put32(ext, 0x04, s.encryption);
        // One more than the last field number in use: three fields are numbered 1 to 3 and this
        // holds 4.
        Put16(ext, 0x0C, fields + 1);
    }
    QByteArray rest;
    for (int i = 0; i < fields; ++i)
        rest += QByteArray("\x01\x14", 2);
    rest += QByteArray(4 + 4 * fields, '\0');
    rest += QByteArray(s.versionId == 12 ? 261 : 79, 'T');
    // Windows-1250 gives one byte per character here, so the three default names take 5 + 6 + 7 =
    // 18 bytes with their terminators.
    for (const QString& f : s.fields)
        rest += EncodeWindows1250(f) + '\0';
    if (s.auxPasswords)
        rest += QByteArray(T_PxHeader::CryptInfoSizeOf(s.auxPasswords, fields), 'c');
    if (v4) {
        // Offsets count from the start of the extension, hence the 32, and must be taken before
        // the bytes they point at are appended. For the default layout the field numbers start at
        // 333 (6 + 16 + 261 + 18 + 32), and the sort order at 339.
        Put16(ext, 0x0E, 32 + rest.size());
        for (int i = 0; i < fields; ++i)
            rest += QByteArray(1, char(i + 1)) + QByteArray(1, '\0');
        Put16(ext, 0x16, 32 + rest.size());
        rest += QByteArray("czech\0", 6);
    }
    QByteArray all = b + ext + rest;
    // Recorded before the data filler is added, so the size covers the header alone.
    Put16(all, 0x51, all.size() + s.endAdjust);
    return all + QByteArray(64, 'd');  // the data blocks follow
}

TEST(PxHeader, ReadsAVersion7Table)
{
    const T_PxHeader h(BuildHeader(HeaderLayout()));
    EXPECT_EQ(h.Version(), 70);
    EXPECT_EQ(h.TableNameSize(), 261);
    EXPECT_EQ(h.FieldCount(), 3);
    EXPECT_EQ(h.RecordCount(), 42u);
    EXPECT_EQ(h.AutoIncValue(), 17);
    EXPECT_EQ(h.ValChangeByte(), 5);
    EXPECT_EQ(h.EncryptionValue(), 0u);
    EXPECT_FALSE(h.HasAuxPasswords());
    EXPECT_EQ(h.FieldNames(), (QStringList{QStringLiteral("Klic"), QStringLiteral("Nazev"), QStringLiteral("Částka")}));
    EXPECT_EQ(h.SortOrder(), QStringLiteral("czech"));
}

TEST(PxHeader, ReadsAVersion35TableWithoutExtendedHeader)
{
    // Identifier 4 produces no extension, so the encryption value must come from the base header
    // and the sort order stays empty.
    HeaderLayout s;
    s.versionId = 4;
    s.fields = {QStringLiteral("A"), QStringLiteral("B")};
    s.encryption = 0xCAFE1234u;
    const T_PxHeader h(BuildHeader(s));
    EXPECT_EQ(h.Version(), 35);
    EXPECT_EQ(h.TableNameSize(), 79);
    EXPECT_EQ(h.EncryptionValue(), 0xCAFE1234u);
    EXPECT_TRUE(h.SortOrder().isEmpty());
}

TEST(PxHeader, PasswordProtectedTableCarriesItsChecksumAndCryptBlock)
{
    HeaderLayout s;
    s.versionId = 10;  // 5.0
    s.encryption = 0x01020304u;
    s.auxPasswords = 2;
    const T_PxHeader h(BuildHeader(s));
    EXPECT_EQ(h.Version(), 50);
    EXPECT_EQ(h.EncryptionValue(), 0x01020304u);
    EXPECT_TRUE(h.HasAuxPasswords());
    // BuildHeader sizes the block with CryptInfoSizeOf itself, so only this literal checks the
    // formula independently.
    EXPECT_EQ(h.CryptInfoSize(), 259);  // ((2 x 27 - 1) div 256 + 1) x 256 + 3
}

// The tables that the tests of the older editions' Paradox reader write
// have the header this check reads: the two readers agree on the layout.
TEST(PxHeader, ReadsTheTablesOfTheParadoxReadersTests)
{
    using namespace paradox::test;
    for (const int id : {4, 9, 12}) {
        SCOPED_TRACE(id);
        TPxTestTable table;
        table.VersionId = id;
        table.Fields = {{"Druh", 0x01, 5}, {"Castka", 0x06, 8}, {"Poznamka", 0x0C, 20}};
        table.Rows = {{"A", PxDouble(1), {}}, {"B", {}, {}}};
        table.Encryption = id == 12 ? 0x5A5A : 0;
        const T_PxHeader header(table.Write());
        EXPECT_EQ(header.Version(), T_PxHeader::VersionOfIdentifier(id));
        EXPECT_EQ(header.FieldCount(), 3);
        EXPECT_EQ(header.FieldNames(), (QStringList{u"Druh"_s, u"Castka"_s, u"Poznamka"_s}));
        EXPECT_EQ(header.RecordCount(), 2u);
        EXPECT_EQ(header.EncryptionValue(), table.Encryption);
        EXPECT_EQ(header.HeaderSize(), TPxTestTable::kHeaderSize);
    }
}

TEST(PxHeader, VersionIdentifiers)
{
    // Both ends of each range are listed; 13, past the last known identifier, yields -1 instead of
    // an exception.
    const std::pair<int, int> cases[] = {{0, 30},  {3, 30},  {4, 35},  {5, 40}, {9, 40},
                                         {10, 50}, {11, 50}, {12, 70}, {13, -1}};
    for (const auto& [id, version] : cases)
        EXPECT_EQ(T_PxHeader::VersionOfIdentifier(id), version) << id;
}

TEST(PxHeader, DamagedHeadersAreRefused)
{
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    HeaderLayout early;
    early.endAdjust = -1;
    HeaderLayout late;
    late.endAdjust = 1;
    HeaderLayout noFields;
    noFields.fields.clear();
    // Byte 300 falls inside the table name area, which runs from 142 to 403, so the base header
    // and extension are still whole.
    QByteArray truncated = BuildHeader(HeaderLayout()).left(300);
    QByteArray badFieldNumber = BuildHeader(HeaderLayout());
    {
        // Parsing the bytes before the damage shows that the single changed byte causes the later
        // exception.
        const T_PxHeader good(badFieldNumber);
        Q_UNUSED(good);
        // The first field number points at the highest field identifier.
        const int pos =
            88 + (std::uint8_t(badFieldNumber.at(88 + 0x0E)) | (std::uint8_t(badFieldNumber.at(88 + 0x0F)) << 8));
        badFieldNumber[pos] = char(4);
    }
    const Case cases[] = {
        {"data end before the recorded end", BuildHeader(early)},
        {"data end after the recorded end", BuildHeader(late)},
        {"no fields", BuildHeader(noFields)},
        {"truncated", truncated},
        {"field number too high", badFieldNumber},
        {"too short for the base header", QByteArray(40, '\0')},
    };
    for (const Case& c : cases)
        EXPECT_THROW(T_PxHeader{c.bytes}, EInvalidHeader) << c.what;
}

TEST(PxHeader, MissingFileIsAnInvalidHeader)
{
    // A QString argument is a path to read, whereas a QByteArray holds the header bytes
    // themselves.
    EXPECT_THROW(T_PxHeader(QStringLiteral("/nonexistent/table.DB")), EInvalidHeader);
}

TEST(PxHeader, WritingTheBaseHeaderRewritesExactly88Bytes)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("TAB.DB"));
    const QByteArray original = BuildHeader(HeaderLayout());
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original);
    }
    T_PxHeader h(file);
    h.SetAutoIncValue(1000);
    // A file whose bytes after the base header differ keeps them.
    {
        // ReadWrite keeps the existing contents; WriteOnly alone would truncate the file. The
        // change comes after h has read the file, so h still holds the old bytes, and Write would
        // bring them back if it went past byte 88.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(88);
        f.write(QByteArray(20, 'x'));
    }
    h.Write(file, pxBase);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray written = f.readAll();
    ASSERT_EQ(written.size(), original.size());
    EXPECT_EQ(written.mid(88, 20), QByteArray(20, 'x'));
    EXPECT_EQ(written.mid(108), original.mid(108));
    // The expected base header differs from the original in the auto-increment value at 0x49 and
    // nowhere else.
    QByteArray base = original.left(88);
    Put32(base, 0x49, 1000);
    EXPECT_EQ(written.left(88), base);
}

TEST(PxHeader, WritingFieldNumbersAndSortOrderRestoresThemAfterARebuild)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("TAB.DB"));
    const QByteArray original = BuildHeader(HeaderLayout());
    const T_PxHeader before(original);
    // A rebuild left the field numbers and the sort order zeroed.
    QByteArray rebuilt = original;
    const int numbers = 88 + (std::uint8_t(original.at(88 + 0x0E)) | (std::uint8_t(original.at(88 + 0x0F)) << 8));
    // Six bytes of field numbers (three of two bytes) and six of "czech" with its terminator: 421
    // to 432, right up to the end of the header.
    for (int i = numbers; i < numbers + 6 + 6; ++i)
        rebuilt[i] = '\0';
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(rebuilt);
    }
    before.Write(file, pxFieldNumbers | pxSortOrder);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Comparing the whole file also proves that nothing outside the two selected parts was
    // disturbed.
    EXPECT_EQ(f.readAll(), original);
}

}  // namespace
}  // namespace pelorn::admin
