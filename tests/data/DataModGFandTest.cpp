/*
 * Checks that old data files can be opened and read with the help of a catalog that names the file
 * and of layout rows that describe its record. The suite writes the layout rows once into a
 * temporary database; each test then writes small catalogs and data files into its own folder.
 * SetUp gives the module its database before a test opens a file, directly or through the catalog
 * import. Fields are read back by name and compared with the bytes written. Failures are judged by
 * the empty result and by the message boxes, which a recorder catches.
 */
#include "data/DataModG.h"

#include "data/DataTestSupport.h"
#include "data/QGRegisters.h"

#include "data/tables/MakeTables.h"
#include "foundation/fand/FandTestFiles.h"
#include "foundation/fand/QGFandCatalog.h"
#include "foundation/fand/QGFandData.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"

#include <QDir>
#include <functional>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace pelorn;
using namespace pelorn::data;
using namespace pelorn::exchange;
using namespace pelorn::exchange::test;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// One local program database per suite holding the import layouts the tests
// need, and an old installation of each source written byte by byte.
class FandImportLayouts : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        s_dir = std::make_unique<QTemporaryDir>();
        db::DatabaseOptions options = db::Database::defaultOptions();
        // The new folder holds no database file yet, so opening must be allowed to create one.
        options.create = true;
        s_local = std::make_unique<db::Database>(u"PelornGL"_s);
        s_local->setPath(db::storageFile(db::StoragePart::ProgramLocal, s_dir->path()));
        s_local->setOptions(options);
        s_local->open();
        // A failed ASSERT leaves this function at once, so without the tables no layout rows are
        // written.
        ASSERT_TRUE(tables::MakeTablesG1(*s_local));
        // The other product's journal of 2005 to 2007: delete flag, then
        // text, amount, date, number, mark, real and memo.
        Table(u"Vorm2005"_s, u"DENIK"_s, true);
        // Offsets count from the start of the record. Byte 0 is the delete flag, so the first
        // field starts at 1, and each next offset adds the width of the field before: 1 + 8 = 9, 9
        // + 5 = 14, 14 + 6 = 20. The four digits of the number take two bytes, which leads to 22.
        Field(u"Vorm2005"_s, u"DENIK"_s, 1, u"A"_s, u"Doklad"_s, 8, 0, 0, false);
        Field(u"Vorm2005"_s, u"DENIK"_s, 9, u"F"_s, u"Castka"_s, 0, 9, 2, false);
        Field(u"Vorm2005"_s, u"DENIK"_s, 14, u"D"_s, u"Datum"_s, 0, 0, 0, false);
        Field(u"Vorm2005"_s, u"DENIK"_s, 20, u"N"_s, u"Cislo"_s, 0, 4, 0, false);
        Field(u"Vorm2005"_s, u"DENIK"_s, 22, u"B"_s, u"Vyber"_s, 0, 0, 0, false);
        Field(u"Vorm2005"_s, u"DENIK"_s, 23, u"R"_s, u"Kurz"_s, 0, 0, 0, false);
        // The record itself holds only a 4-byte position; the text lies in a separate memo file.
        // The last argument marks that text as coded.
        Field(u"Vorm2005"_s, u"DENIK"_s, 29, u"M"_s, u"Text"_s, 0, 0, 0, true);
        // The DOS edition's register of version 13, no delete flag.
        Table(u"Pelorn13"_s, u"KURZY"_s, false);
        // With no flag byte the first field starts at 0, and the date follows the three letters at
        // 3.
        Field(u"Pelorn13"_s, u"KURZY"_s, 0, u"A"_s, u"Mena"_s, 3, 0, 0, false);
        Field(u"Pelorn13"_s, u"KURZY"_s, 3, u"@"_s, u"Datum"_s, 0, 0, 0, false);
        // A layout of a kind the reader does not know.
        Table(u"Pelorn13"_s, u"DIVNE"_s, false);
        Field(u"Pelorn13"_s, u"DIVNE"_s, 0, u"X"_s, u"Nic"_s, 4, 0, 0, false);
    }
    static void TearDownTestSuite()
    {
        // The database goes first because its file lies in the folder that is removed next.
        s_local.reset();
        s_dir.reset();
    }
    // The indexed value is what IsFandTableIndexed answers, and it also decides whether a record
    // is read with a leading delete flag.
    static void Table(const QString& program, const QString& table, bool indexed)
    {
        s_local->exec(SqlBuilder::insert(s_local->requireTable(u"GZIETBLS.DB"_s),
                                         {u"Program"_s, u"LTable"_s, u"Indexed"_s}, {program, table, indexed}));
    }
    // The row carries the same program and table names as its Table call, which ties the field to
    // its layout. The argument l2 gives the decimals: with 2, the stored integer 12345678 reads as
    // 123456.78.
    static void Field(const QString& program, const QString& table, int offset, const QString& typ, const QString& name,
                      int size, int l1, int l2, bool coded)
    {
        s_local->exec(SqlBuilder::insert(
            s_local->requireTable(u"GZIEFLDS.DB"_s),
            {u"Program"_s, u"LTable"_s, u"Offset"_s, u"Typ"_s, u"Field"_s, u"Size"_s, u"L1"_s, u"L2"_s, u"Coded"_s},
            {program, table, offset, typ, name, size, l1, l2, coded}));
    }

    void SetUp() override
    {
        // The recorder is installed first, so that boxes shown while the module is being made are
        // caught too. The previous handler is kept for TearDown.
        m_previous = SetMsgBoxHandler(&m_boxes);
        m_dmG = std::make_unique<TdmG>();
        // One database fills both arguments, so the layout rows written by the suite are the ones
        // the module finds.
        SetGeneralDatabases(s_local.get(), s_local.get());
    }
    void TearDown() override
    {
        SetGeneralDatabases(nullptr, nullptr);
        m_dmG.reset();
        // Must happen before the fixture is destroyed, since m_boxes dies with it and the handler
        // would point to nothing.
        SetMsgBoxHandler(m_previous);
    }
    // The framework builds a new fixture for each test, so m_old starts empty and no test sees the
    // files of another.
    QString Old(const QString& relative) const { return m_old.filePath(relative); }

    static inline std::unique_ptr<QTemporaryDir> s_dir;
    static inline std::unique_ptr<db::Database> s_local;
    QTemporaryDir m_old;
    data::test::RecordingMsgBoxes m_boxes;
    TMsgBoxHandler* m_previous = nullptr;
    std::unique_ptr<TdmG> m_dmG;
};

}  // namespace

TEST_F(FandImportLayouts, IndexedFlagOfTheLayoutRow)
{
    EXPECT_TRUE(m_dmG->IsFandTableIndexed(u"Vorm2005"_s, u"DENIK"_s));
    EXPECT_FALSE(m_dmG->IsFandTableIndexed(u"Pelorn13"_s, u"KURZY"_s));
    // There is no row for Vorm2007 and the answer is false: this query does not fall back to the
    // 2005 rows, as opening a file does.
    EXPECT_FALSE(m_dmG->IsFandTableIndexed(u"Vorm2007"_s, u"DENIK"_s));
}

// Layout rows exist only for Vorm2005, while the catalog and the call both say 2007, so a
// successful open proves that the older layout was used.
TEST_F(FandImportLayouts, ReadsAFileOfTheOtherProducts2007WithThe2005Layouts)
{
    QDir(m_old.path()).mkpath(u"FIRMA1"_s);
    ASSERT_TRUE(
        WriteFile(Old(u"vorm2007.cat"_s), FandFile({CatalogRecord("DENIK", 0x12, "C:\\VORM\\FIRMA1\\DENIK.DAT")})));
    // The memo position 8 leads to a length, 3 in byte 8 with byte 9 zero, and the characters
    // start at byte 10.
    QByteArray memo(64, '\0');
    memo[8] = 3;  // 3 characters, coded
    // XOR with the same key undoes itself, so the reader gets Nic back.
    for (int i = 0; i < 3; ++i)
        memo[10 + i] = static_cast<char>("Nic"[i] ^ FandTextCodingKey);
    ASSERT_TRUE(WriteFile(Old(u"FIRMA1/DENIK.TAT"_s), memo));
    // The parts follow the 2005 layout byte for byte: 1 + 8 + 5 + 6 + 2 + 1 + 6 + 4 = 33. The
    // amount is a big-endian integer in hundredths, 0xBC614E = 12345678. The number holds one
    // decimal digit in each half byte.
    auto record = [](char flag, const QByteArray& doklad, quint32 memoAt) {
        // 123 456,78 in 5 bytes, 15 March 2007, number 0042, selected, 25.5
        return QByteArray(1, flag) + Text(doklad, 8, ' ') + Bytes({0x00, 0x00, 0xBC, 0x61, 0x4E}) +
               FandDate(2007, 3, 15) + Bytes({0x00, 0x42}) + Bytes({1}) + Real48(25.5) + Le32(memoAt);
    };
    // Flag 1 marks the first record as deleted. RecordCount still includes it and gives 2, but
    // reading starts at FV001 and a single Next reaches the end.
    ASSERT_TRUE(WriteFile(Old(u"FIRMA1/DENIK.DAT"_s), FandFile({record(1, "SMAZANY", 0), record(0, "FV001", 8)})));

    TVormCatalog catalog(m_old.path(), 2007);
    catalog.SetActive(true);
    ASSERT_TRUE(catalog.Active());
    auto data = m_dmG->OpenVormFandFile(catalog, 2007, m_old.path(), m_old.path(), u"FIRMA1"_s, u"DENIK"_s);
    // The recorded boxes are printed on failure, because they tell why the open gave nothing.
    ASSERT_TRUE(data) << m_boxes.texts.join(u'|').toStdString();
    EXPECT_TRUE(data->HasDeleteFlag());
    EXPECT_EQ(data->RecordCount(), 2);
    ASSERT_FALSE(data->Eof());
    const auto& f = data->Fields();
    ASSERT_EQ(f.Count(), 7);
    EXPECT_EQ(f.FindField(u"Doklad"_s)->AsString(), u"FV001"_s);
    EXPECT_DOUBLE_EQ(f.FindField(u"Castka"_s)->AsFloat(), 123456.78);
    // The cast is unchecked and relies on the layout giving Datum the kind D.
    EXPECT_EQ(static_cast<TFandFieldD*>(f.FindField(u"Datum"_s))->AsDateTime().date(), QDate(2007, 3, 15));
    // The raw text keeps the leading zeros, which a number would lose.
    EXPECT_EQ(f.FindField(u"Cislo"_s)->AsRawString(), u"0042"_s);
    EXPECT_TRUE(f.FindField(u"Vyber"_s)->AsBoolean());
    EXPECT_DOUBLE_EQ(f.FindField(u"Kurz"_s)->AsFloat(), 25.5);
    EXPECT_EQ(f.FindField(u"Text"_s)->AsRawString(), u"Nic"_s);
    data->Next();
    EXPECT_TRUE(data->Eof());
    EXPECT_TRUE(m_boxes.texts.isEmpty());
}

TEST_F(FandImportLayouts, OpensAFileOfTheDosEditionByItsCatalog)
{
    QDir(m_old.path()).mkpath(u"DATAPRG"_s);
    ASSERT_TRUE(WriteFile(Old(u"S.CAT"_s), FandFile({CatalogRecord("KURZY", 0x09, "C:\\UCTO\\DATAPRG\\KURZY.000"),
                                                     CatalogRecord("DIVNE", 0x09, "DIVNE.000")})));
    ASSERT_TRUE(WriteFile(Old(u"DATAPRG/KURZY.000"_s), FandFile({Text("EUR", 3) + FandDate(2008, 1, 2)})));
    ASSERT_TRUE(WriteFile(Old(u"DATAPRG/KURZY.001"_s), FandFile({Text("USD", 3) + FandDate(2008, 1, 3)})));
    // The text is one byte longer than the layout allows, so the record length no longer fits.
    ASSERT_TRUE(WriteFile(Old(u"DATAPRG/KURZY.BAD"_s), FandFile({Text("USD", 4) + FandDate(2008, 1, 3)})));
    TPelorn5xCatalog catalog(m_old.path(), 13);
    catalog.SetActive(true);
    ASSERT_TRUE(catalog.Active());
    const QString root = m_old.path() + u'/';

    // The file is found under root by the last folder and the name from the catalog path. The old
    // drive and the folder UCTO play no part in the result.
    auto kurzy = m_dmG->OpenFandFile(catalog, 13, root, u"/firma"_s, u"/data"_s, u"KURZY"_s);
    ASSERT_TRUE(kurzy);
    EXPECT_EQ(kurzy->FileName(), Old(u"DATAPRG/KURZY.000"_s));
    EXPECT_EQ(kurzy->Fields().FindField(u"Mena"_s)->AsString(), u"EUR"_s);
    EXPECT_EQ(kurzy->Fields().FindField(u"Datum"_s)->AsRawString(), u"2.1.2008"_s);

    // The last argument replaces the file name of the catalog entry while the folder stays
    // DATAPRG. The code USD tells this file from KURZY.000, which holds EUR.
    auto older = m_dmG->OpenFandFile(catalog, 13, root, u"/firma"_s, u"/data"_s, u"KURZY"_s, u"KURZY.001"_s);
    ASSERT_TRUE(older);
    EXPECT_EQ(older->Fields().FindField(u"Mena"_s)->AsString(), u"USD"_s);

    // A file that does not match its layout gives nothing, without a box.
    EXPECT_FALSE(m_dmG->OpenFandFile(catalog, 13, root, u"/firma"_s, u"/data"_s, u"KURZY"_s, u"KURZY.BAD"_s));
    EXPECT_TRUE(m_boxes.texts.isEmpty());
}

TEST_F(FandImportLayouts, MissingEntriesAndLayoutsAreReportedAndGiveNothing)
{
    // No data file is written in this test, so the boxes come from checks of the catalog and the
    // layouts. DENIK has a layout under Vorm2005 but none under Pelorn13.
    ASSERT_TRUE(WriteFile(Old(u"S.CAT"_s), FandFile({CatalogRecord("DENIK", 0x15, "DENIK.000"),
                                                     CatalogRecord("DIVNE", 0x15, "DIVNE.000")})));
    // Here it is the other way round: FAKT has an entry but no layout, and DENIK has a layout but
    // no entry.
    ASSERT_TRUE(WriteFile(Old(u"vorm2007.cat"_s), FandFile({CatalogRecord("FAKT", 0x12, "FAKT.DAT")})));
    TPelorn5xCatalog catalog(m_old.path(), 13);
    catalog.SetActive(true);
    TVormCatalog vorm(m_old.path(), 2007);
    vorm.SetActive(true);
    ASSERT_TRUE(catalog.Active() && vorm.Active());
    // The open is kept as a function so that the loop can clear the recorded boxes before it runs.
    struct Case {
        std::function<std::unique_ptr<TFandData>()> open;
        QString box;
    };
    const QString root = m_old.path();
    // The name in the box shows how far the open got: the table name while no usable entry is
    // known, the file name or path after that. The folder ".." is turned down before the layout is
    // looked up, since the same FAKT with F1 gets the layout message.
    const Case cases[] = {
        {[&] { return m_dmG->OpenFandFile(catalog, 13, root, root, root, u"NIC"_s); },
         u"Chyba při převodu dat z NIC.\nChybí záznam o NIC v katalogu."_s},
        {[&] { return m_dmG->OpenFandFile(catalog, 13, root, root, root, u"DENIK"_s); },
         u"Chyba při převodu dat z DENIK.000.\nChybí popis struktury v metadatech."_s},
        {[&] { return m_dmG->OpenFandFile(catalog, 13, root, root, root, u"DIVNE"_s); },
         u"Chyba při převodu dat z DIVNE.000.\nNeznámý typ položky Nic v popisu struktury DIVNE."_s},
        {[&] { return m_dmG->OpenVormFandFile(vorm, 2007, root, root, u"F1"_s, u"DENIK"_s); },
         u"Chyba při převodu dat z DENIK.\nChybí záznam o DENIK v katalogu."_s},
        {[&] { return m_dmG->OpenVormFandFile(vorm, 2007, root, root, u"F1"_s, u"FAKT"_s); },
         u"Chyba při převodu dat z "_s + root + u"/F1/FAKT.DAT.\nChybí popis struktury v metadatech."_s},
        {[&] { return m_dmG->OpenVormFandFile(vorm, 2007, root, root, u".."_s, u"FAKT"_s); },
         u"Chyba při převodu dat z FAKT.\nNeplatná cesta k souboru FAKT v katalogu."_s},
    };
    for (const auto& c : cases) {
        m_boxes.texts.clear();
        EXPECT_FALSE(c.open());
        // Comparing with a list of one text also fails when a second box is shown.
        EXPECT_EQ(m_boxes.texts, QStringList{c.box});
    }
}

TEST_F(FandImportLayouts, CatalogImportsOpenOldFilesThroughTheModule)
{
    QDir(m_old.path()).mkpath(u"DATAPRG"_s);
    ASSERT_TRUE(WriteFile(Old(u"S.CAT"_s), FandFile({CatalogRecord("KURZY", 0x09, "C:\\UCTO\\DATAPRG\\KURZY.000")})));
    ASSERT_TRUE(WriteFile(Old(u"DATAPRG/KURZY.000"_s),
                          FandFile({Text("EUR", 3) + FandDate(2008, 1, 2), Text("USD", 3) + FandDate(2008, 1, 2),
                                    Text("GBP", 3) + FandDate(2008, 1, 3)})));
    TPelorn5xCatalog catalog(m_old.path(), 13);
    catalog.SetActive(true);
    ASSERT_TRUE(catalog.Active());
    // The key holds the three folders and the table name in the order in which OpenFandFile takes
    // them.
    const QVariantList key = {m_old.path() + u'/', u"/firma"_s, u"/data"_s, u"KURZY"_s};

    // No record count can be -1, so the value shows whether position 0 was ever reported.
    int shownMaximum = -1;
    QString shownName;
    const auto onProgress = [&](int position, int maximum, const QString& name) {
        if (position == 0) {
            shownMaximum = maximum;
            shownName = name;
        }
        return true;
    };
    // The import passes the opened file to this function and hands back its result, so the three
    // records with EUR, USD and GBP give 3.
    const auto countCodes = [](TFandData& file, TFandCatalog&, quint8, int, const TImportProgressEvent&, int&, int) {
        int codes = 0;
        for (file.First(); !file.Eof(); file.Next())
            codes += file.Fields().FindField(u"Mena"_s)->AsString().isEmpty() ? 0 : 1;
        return codes;
    };
    EXPECT_EQ(RunPelorn5xCatalogImport(catalog, key, 0, 1, 1, {}, onProgress, 0, countCodes), 3)
        << m_boxes.texts.join(u'|').toStdString();
    EXPECT_EQ(shownMaximum, 3);
    EXPECT_EQ(shownName, Old(u"DATAPRG/KURZY.000"_s));
    EXPECT_TRUE(m_boxes.texts.isEmpty());

    // A key that does not name a file opens nothing; without the module no
    // opener is left behind.
    EXPECT_EQ(RunPelorn5xCatalogImport(catalog, {u"KURZY"_s}, 0, 1, 1, {}, {}, 0, countCodes), 0);
    // The same key gave 3 above, so the 0 that follows is due to the module being gone. TearDown
    // resets the pointer again, which does nothing on an empty one.
    m_dmG.reset();
    EXPECT_EQ(RunPelorn5xCatalogImport(catalog, key, 0, 1, 1, {}, {}, 0, countCodes), 0);
}
