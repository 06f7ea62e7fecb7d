// The reader of Paradox tables over files the tests write byte by byte: a
// value of every field type, the code pages, the memo file, and damaged,
// truncated and password-protected files.
#include "platform/paradox/ParadoxTable.h"
#include "platform/paradox/ParadoxTestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iconv.h>

#include <functional>

namespace pelorn::paradox::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Creates the file or replaces one of that name, and returns false on a failed open or a short
// write. The QFile is closed on return, so a reader opened next finds all the bytes on disk.
bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Windows-1250 bytes of "Žluťoučký kůň".
const QByteArray kCzech1250 = "\x8Elu\x9Dou\xE8k\xFD k\xF9\xF2";
// CP852 bytes of "Příliš".
const QByteArray kCzech852 = "P\xFD\xA1li\xE7";

class ParadoxReader : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return m_dir.filePath(name); }
    // Googletest builds a new fixture for each test, so each starts with an empty directory and
    // can't pick up a memo file another test wrote.
    QTemporaryDir m_dir;
};

// One table with a field of every type: the first row holds a value in
// each, the second row leaves each blank; long memo texts and BLOBs come
// from the memo file (a block of their own or a shared block), a short
// memo from the record.
TEST_F(ParadoxReader, ValueKinds)
{
    TPxMemoFile memo;
    const QByteArray longText = QByteArray("Dlouh\xE1 pozn\xE1mka ").repeated(40);
    // The text is 640 bytes, so it takes one 4096-byte block, the first after the file header. The
    // pointer is 4096 | 0xFF = 0x10FF; the low byte 0xFF marks a value with a block of its own.
    const std::uint32_t longPointer = memo.AddSingle(longText);
    // The length is given because the bytes hold zeros, at which a plain C string would end.
    const QByteArray picture("\x89PNG\r\n\x1A\n\0\0\x01\x02", 12);
    const QByteArray blobValue = picture.repeated(3);
    // This block starts at 8192, so the pointers are 8192 and 8193: the low byte is the entry's
    // index in the block's table.
    const auto shared = memo.AddShared({blobValue, QByteArray("Form\xE1tovan\xE1 pozn\xE1mka")});

    struct Case {
        TPxTestField field;
        QByteArray stored;
        QVariant expected;
    };
    const QDate date(2007, 12, 31);
    const QDateTime stamp(QDate(2008, 2, 29), QTime(13, 45, 30, 250));
    // Zero, false and midnight must not read as blank: an integer 0 is stored as 0x80000000, its
    // sign bit inverted, while a blank field is all zero bytes. The 10-byte picture field has room
    // for the tail alone, so its whole value comes from the memo file. Poznamka must stay at index
    // 12, which is checked below.
    const std::vector<Case> cases = {
        {{"Nazev", 0x01, 20}, kCzech1250, u"Žluťoučký kůň"_s},
        {{"Plna", 0x01, 4}, "ABCD", u"ABCD"_s},
        {{"Datum", 0x02, 4}, PxDate(date), date},
        {{"Prvni", 0x02, 4}, PxDate(QDate(1, 1, 1)), QDate(1, 1, 1)},
        {{"Kratke", 0x03, 2}, PxInteger(-1234, 2), QVariant::fromValue<qlonglong>(-1234)},
        {{"Dlouhe", 0x04, 4}, PxInteger(2000000000, 4), QVariant::fromValue<qlonglong>(2000000000)},
        {{"Nula", 0x04, 4}, PxInteger(0, 4), QVariant::fromValue<qlonglong>(0)},
        {{"Castka", 0x05, 8}, PxDouble(-1234.56), -1234.56},
        {{"Cislo", 0x06, 8}, PxDouble(0.1), 0.1},
        {{"NulaCislo", 0x06, 8}, PxDouble(0.0), 0.0},
        {{"Ano", 0x09, 1}, PxLogical(true), true},
        {{"Ne", 0x09, 1}, PxLogical(false), false},
        {{"Poznamka", 0x0C, 20}, PxMemo(longText, 20, longPointer), u"Dlouhá poznámka "_s.repeated(40)},
        {{"Kratka", 0x0C, 20}, PxMemo("Kr\xE1tk\xE1", 20, 0), u"Krátká"_s},
        {{"Obrazek", 0x10, 10}, PxMemo(blobValue, 10, shared[0]), blobValue},
        {{"Format", 0x0E, 11}, PxMemo("Form\xE1tovan\xE1 pozn\xE1mka", 11, shared[1]), u"Formátovaná poznámka"_s},
        {{"Cas", 0x14, 4}, PxTime(QTime(23, 59, 59, 999)), QTime(23, 59, 59, 999)},
        {{"Pulnoc", 0x14, 4}, PxTime(QTime(0, 0)), QTime(0, 0)},
        {{"Okamzik", 0x15, 8}, PxTimestamp(stamp), stamp},
        {{"Citac", 0x16, 4}, PxInteger(42, 4), QVariant::fromValue<qlonglong>(42)},
        {{"Bcd", 0x17, 2}, PxBcd(u"-12345.67"_s, 2), -12345.67},
        {{"BcdKladne", 0x17, 4}, PxBcd(u"3.1416"_s, 4), 3.1416},
        {{"Bajty", 0x18, 3}, QByteArray("\x01\x00\x02", 3), QByteArray("\x01\x00\x02", 3)},
    };
    // The texts of the memo file are windows-1250 too.
    TPxTestTable table;
    std::vector<QByteArray> values, blanks;
    for (const Case& c : cases) {
        table.Fields.push_back(c.field);
        values.push_back(c.stored);
        // Write pads an empty value with zero bytes over the whole field, which is how a blank is
        // stored.
        blanks.emplace_back();
    }
    table.Rows = {values, blanks};
    ASSERT_TRUE(WriteBytes(Path(u"DRUHY.DB"_s), table.Write()));
    // The memo file is found whatever the case of its name.
    ASSERT_TRUE(WriteBytes(Path(u"druhy.mb"_s), memo.Bytes()));

    TParadoxTable reader(Path(u"DRUHY.DB"_s));
    EXPECT_EQ(reader.Version(), 70);
    EXPECT_EQ(reader.RecordCount(), 2u);
    ASSERT_EQ(reader.Fields().size(), cases.size());
    EXPECT_EQ(reader.FieldIndex(u"POZNAMKA"_s), 12);
    EXPECT_EQ(reader.FieldIndex(u"Chybi"_s), -1);
    ASSERT_TRUE(reader.Next());
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.field.Name.constData());
        EXPECT_EQ(reader.Fields()[i].Name, QString::fromLatin1(c.field.Name));
        const QVariant value = reader.Value(int(i));
        if (c.expected.typeId() == QMetaType::Double) {
            ASSERT_EQ(value.typeId(), QMetaType::Double);
            EXPECT_NEAR(value.toDouble(), c.expected.toDouble(), 1e-9);
        } else {
            EXPECT_EQ(value, c.expected);
        }
    }
    ASSERT_TRUE(reader.Next());
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_TRUE(reader.Value(int(i)).isNull()) << cases[i].field.Name.constData();
    EXPECT_FALSE(reader.Next());
    EXPECT_TRUE(reader.Warnings().isEmpty());
}

// Many records over a chain of blocks, an empty table, and a table of
// version 3.5 (no extended header, so windows-1250 by default).
TEST_F(ParadoxReader, BlocksAndVersions)
{
    TPxTestTable table;
    table.Fields = {{"Klic", 0x04, 4}, {"Text", 0x01, 10}};
    // With seven to a block, 50 records fill seven blocks and leave one record for an eighth. A
    // block's header stores (count - 1) * record size, so this last block has length 0 and yet
    // holds a record.
    table.RowsPerBlock = 7;
    for (int i = 1; i <= 50; ++i)
        table.Rows.push_back({PxInteger(i, 4), QByteArray::number(i)});
    ASSERT_TRUE(WriteBytes(Path(u"A.DB"_s), table.Write()));
    TParadoxTable reader(Path(u"A.DB"_s));
    int expected = 0;
    while (reader.Next()) {
        ++expected;
        ASSERT_EQ(reader.Value(0).toInt(), expected);
        ASSERT_EQ(reader.Value(1).toString(), QString::number(expected));
    }
    EXPECT_EQ(expected, 50);

    // Without rows Write makes no data block and sets the first block number to 0, so the file
    // ends after its header.
    table.Rows.clear();
    ASSERT_TRUE(WriteBytes(Path(u"B.DB"_s), table.Write()));
    TParadoxTable empty(Path(u"B.DB"_s));
    EXPECT_FALSE(empty.Next());

    TPxTestTable old;
    old.VersionId = 4;
    old.Fields = {{"Nazev", 0x01, 20}};
    old.Rows = {{kCzech1250}};
    ASSERT_TRUE(WriteBytes(Path(u"C.DB"_s), old.Write()));
    TParadoxTable v35(Path(u"C.DB"_s));
    EXPECT_EQ(v35.Version(), 35);
    ASSERT_TRUE(v35.Next());
    EXPECT_EQ(v35.Value(0).toString(), u"Žluťoučký kůň"_s);
}

// The code page the header names decides the texts: CP852 tables read as
// such; the decoders agree with the system's iconv for every upper byte
// (windows-1250 but for its five undefined bytes).
TEST_F(ParadoxReader, CodePages)
{
    TPxTestTable table;
    table.CodePage = 852;
    table.Fields = {{"Nazev", 0x01, 10}};
    table.Rows = {{kCzech852}};
    ASSERT_TRUE(WriteBytes(Path(u"K.DB"_s), table.Write()));
    TParadoxTable reader(Path(u"K.DB"_s));
    EXPECT_EQ(reader.CodePage(), 852);
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ(reader.Value(0).toString(), u"Příliš"_s);

    // Converts one byte, and gives an empty string where iconv refuses it. Naming UTF-16LE keeps a
    // byte order mark out of the result. outLeft counts bytes: one character leaves 6 of 8, so the
    // length is (8 - 6) / 2 = 1.
    const auto iconvText = [](const char* codePage, char byte) {
        iconv_t cd = iconv_open("UTF-16LE", codePage);
        char in[1] = {byte};
        char16_t out[4] = {};
        char* inp = in;
        char* outp = reinterpret_cast<char*>(out);
        size_t inLeft = 1, outLeft = sizeof out;
        const size_t done = iconv(cd, &inp, &inLeft, &outp, &outLeft);
        iconv_close(cd);
        if (done == size_t(-1))
            return QString();
        return QString::fromUtf16(out, qsizetype((sizeof out - outLeft) / 2));
    };
    for (int b = 0x80; b <= 0xFF; ++b) {
        const QByteArray byte(1, char(b));
        EXPECT_EQ(TParadoxTable::DecodeText(byte, 852), iconvText("CP852", char(b))) << b;
        if (b == 0x81 || b == 0x83 || b == 0x88 || b == 0x90 || b == 0x98)
            continue;
        EXPECT_EQ(TParadoxTable::DecodeText(byte, 1250), iconvText("WINDOWS-1250", char(b))) << b;
    }
}

// A memo whose memo file is missing is read as blank and named among the
// warnings; the other fields of the row are read.
TEST_F(ParadoxReader, MissingMemoFileLeavesTheMemoBlank)
{
    TPxTestTable table;
    table.Fields = {{"Kod", 0x01, 5}, {"Poznamka", 0x0C, 11}};
    // Of the field's 11 bytes 10 are the tail, so only "T" of the 21-byte text is in the record;
    // the whole value needs the memo file, which this test doesn't write.
    table.Rows = {{"A1", PxMemo("Text delsi nez zaznam", 11, 4096 | 0xFF)}};
    ASSERT_TRUE(WriteBytes(Path(u"M.DB"_s), table.Write()));
    TParadoxTable reader(Path(u"M.DB"_s));
    ASSERT_TRUE(reader.Next());
    EXPECT_EQ(reader.Value(0).toString(), u"A1"_s);
    EXPECT_TRUE(reader.Value(1).isNull());
    ASSERT_EQ(reader.Warnings().size(), 1);
    EXPECT_TRUE(reader.Warnings().at(0).contains(u"Poznamka"_s));
    EXPECT_TRUE(reader.Warnings().at(0).contains(u"M.DB"_s));
}

// Damaged, truncated and protected files: a Czech message naming the file,
// and no value read. Each case changes a sound table of two blocks.
TEST_F(ParadoxReader, BadFilesAreRefusedWithTheirName)
{
    TPxTestTable sound;
    sound.Fields = {{"Kod", 0x01, 8}, {"Poznamka", 0x0C, 11}};
    // Records are 8 + 11 = 19 bytes, so the four rows make a 2048-byte header and two 2048-byte
    // blocks, 6144 bytes in all.
    sound.RowsPerBlock = 2;
    TPxMemoFile memo;
    // The literal is split because in "\xF8es" the "e" would be taken as a further hex digit.
    const QByteArray text = QByteArray(
        "Pozn\xE1mka p\xF8"
        "es z\xE1znam");
    const std::uint32_t pointer = memo.AddSingle(text);
    for (int i = 0; i < 4; ++i)
        sound.Rows.push_back({"K" + QByteArray::number(i), PxMemo(text, 11, pointer)});
    const QByteArray file = sound.Write();
    const int firstBlock = TPxTestTable::kHeaderSize;
    const int blockSize = sound.BlockKb * 1024;

    // Overwrites bytes in a copy of the sound file. The length stays the same, so the offsets of
    // everything else still hold.
    const auto with = [&](int offset, QByteArray bytes) {
        QByteArray b = file;
        b.replace(offset, bytes.size(), bytes);
        return b;
    };
    struct Case {
        const char* name;
        QByteArray db;
        QByteArray mb;
        const char16_t* message;
    };
    // The extended header follows the 88 bytes of the base header, and the fields' type and size
    // pairs start at 120. Size 9 for the 8-byte Kod makes the fields add up to 20 against a record
    // of 19; a block length of 7 is no multiple of 19. A next number of 1 in the second block
    // leads back to the first. Header size 0x0180 = 384 ends before the field names, which start
    // at 397.
    const std::vector<Case> cases = {
        {"truncated in the header", file.left(60), memo.Bytes(), u"poškozená nebo neúplná"},
        {"truncated in a block", file.left(firstBlock + blockSize + 10), memo.Bytes(), u"mimo soubor"},
        {"record count", with(0x06, QByteArray("\x05\0\0\0", 4)), memo.Bytes(), u"neodpovídá"},
        {"block chain loops", with(firstBlock + blockSize, QByteArray("\x01\0", 2)), memo.Bytes(), u"smyčku"},
        {"block length", with(firstBlock + 4, QByteArray("\x07\0", 2)), memo.Bytes(), u"nesprávnou délku"},
        {"field sizes", with(88 + 32 + 1, QByteArray("\x09", 1)), memo.Bytes(), u"nevyplňují záznam"},
        {"field type", with(88 + 32, QByteArray("\x33", 1)), memo.Bytes(), u"typu 0x33"},
        {"header size", with(0x02, QByteArray("\xFF\xFF", 2)), memo.Bytes(), u"velikost hlavičky"},
        {"names", with(0x02, QByteArray("\x80\x01", 2)), memo.Bytes(), u"poškozená"},
        {"protected", with(88 + 4, QByteArray("\x12\x34\0\0", 4)), memo.Bytes(), u"chráněna heslem"},
        {"protected before 4.0", with(0x25, QByteArray("\x01", 1)), memo.Bytes(), u"chráněna heslem"},
        {"unknown version", with(0x39, QByteArray("\x20", 1)), memo.Bytes(), u"neznámou verzi"},
        {"not a table", with(0x04, QByteArray("\x01", 1)), memo.Bytes(), u"není tabulka"},
        {"memo file truncated", file, memo.Bytes().left(4096 + 12), u"Soubor poznámek"},
        {"memo block type", file,
         [&] {
             QByteArray m = memo.Bytes();
             // The rows' pointers end in 0xFF and so ask for a block of type 2, while type 3 is a
             // shared one.
             m[4096] = 3;
             return m;
         }(),
         u"Soubor poznámek"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString db = Path(u"ZLE.DB"_s);
        ASSERT_TRUE(WriteBytes(db, c.db));
        ASSERT_TRUE(WriteBytes(Path(u"ZLE.MB"_s), c.mb));
        // Damage may show in the constructor, in Next or only when Value fetches a memo, so the
        // whole reading is inside the try and touches every field.
        try {
            TParadoxTable reader(db);
            while (reader.Next())
                for (int i = 0; i < int(reader.Fields().size()); ++i)
                    reader.Value(i);
            ADD_FAILURE() << "read without an error";
        } catch (const EParadoxError& e) {
            // The name stops at the dot because the message may name the table or its memo file.
            EXPECT_TRUE(e.message().contains(u"ZLE."_s)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QString::fromUtf16(c.message))) << e.message().toStdString();
        }
    }
    // The sound table itself reads.
    ASSERT_TRUE(WriteBytes(Path(u"ZLE.DB"_s), file));
    // The last case left a damaged memo file under this name, so it has to be written anew.
    ASSERT_TRUE(WriteBytes(Path(u"ZLE.MB"_s), memo.Bytes()));
    TParadoxTable reader(Path(u"ZLE.DB"_s));
    int rows = 0;
    while (reader.Next()) {
        EXPECT_EQ(reader.Value(1).toString(), u"Poznámka přes záznam"_s);
        ++rows;
    }
    EXPECT_EQ(rows, 4);
}

}  // namespace
}  // namespace pelorn::paradox::test
