/*
 * Exercises the lookup of tables in FAND catalogs and the reading of company lists left by older
 * program editions, against small files written into temporary folders. A catalog test writes the
 * catalog, switches the object on with SetActive, positions it on one entry with LocateFile and
 * then asks for the folder, file name or path of that entry. The list readers take a root folder
 * and fill a list and a path that the caller owns. Several tests create or rewrite the same file
 * between calls, to go from one result code to the next, so the order of their steps matters.
 */
#include "foundation/fand/QGFandCatalog.h"

#include "foundation/fand/FandTestFiles.h"
#include "platform/paradox/ParadoxTestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelorn::exchange;
using namespace pelorn::exchange::test;
using namespace Qt::Literals::StringLiterals;

namespace {

// The test framework builds a new fixture for every test, so each one starts with a folder of its
// own, which QTemporaryDir removes again when the fixture is destroyed.
class FandCatalogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The two digits of the folder code share one byte, so 0x15 reads back as "15". The entry
        // "denik" repeats "DENIK" in lower case with another file, which tells the two spellings
        // apart.
        ASSERT_TRUE(WriteFile(
            m_dir.filePath(u"S.CAT"_s),
            FandFile({CatalogRecord("DENIK", 0x15, "C:\\UCTO\\DATA\\DENIK.000"),
                      CatalogRecord("PARAM", 0x09, "C:\\UCTO\\DATAPRG\\PARAM.000"),
                      CatalogRecord("KURZY", 0x99, "KURZY.000"), CatalogRecord("ADRESY", 0x02, "C:\\UCTO\\ADRESY.000"),
                      CatalogRecord("denik", 0x02, "C:\\UCTO\\JINY.000")})));
    }
    QString Dir(const QString& name) const { return m_dir.filePath(name); }
    QTemporaryDir m_dir;
};

}  // namespace

TEST_F(FandCatalogs, FolderOfAnEntryFollowsItsFolderCode)
{
    // Only the folder is passed, so the catalog has to find S.CAT in it. The outcome of SetActive
    // is read from Active, which must hold before a lookup.
    TPelorn5xCatalog catalog(m_dir.path(), 13);
    catalog.SetActive(true);
    ASSERT_TRUE(catalog.Active());
    EXPECT_EQ(catalog.Version(), 13);
    struct Case {
        QString table, ar, dir, file;
    };
    // Code 15 gives the data folder and 02 the company folder as passed in. Codes 09 and 99 both
    // give DATAPRG below the program folder, also for KURZY, whose stored path has no folder. The
    // slash at the end of "/prg/" is not doubled.
    const Case cases[] = {
        {u"DENIK"_s, u"15"_s, u"/data"_s, u"DENIK.000"_s},
        {u"PARAM"_s, u"09"_s, u"/prg/DATAPRG"_s, u"PARAM.000"_s},
        {u"KURZY"_s, u"99"_s, u"/prg/DATAPRG"_s, u"KURZY.000"_s},
        {u"ADRESY"_s, u"02"_s, u"/firma"_s, u"ADRESY.000"_s},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(catalog.LocateFile(c.table)) << c.table.toStdString();
        EXPECT_EQ(catalog.EntryAr(), c.ar);
        EXPECT_EQ(catalog.EntryDataDir(u"/prg/"_s, u"/firma"_s, u"/data"_s), c.dir);
        EXPECT_EQ(catalog.EntryFileName(), c.file);
    }
    // Lookups compare the table name with its case.
    ASSERT_TRUE(catalog.LocateFile(u"DENIK"_s));
    EXPECT_EQ(catalog.EntryFileName(), u"DENIK.000"_s);
    // This spelling matches neither "DENIK" nor "denik", so the lookup fails instead of settling
    // for the nearest name.
    EXPECT_FALSE(catalog.LocateFile(u"Denik"_s));
    EXPECT_FALSE(catalog.LocateFile(u"NIC"_s));
}

TEST_F(FandCatalogs, PathsOfTheOtherProductsTables)
{
    // The catalog of this product carries the year in its name and lies beside the S.CAT of SetUp.
    // The object is told folder and year only.
    ASSERT_TRUE(WriteFile(Dir(u"vorm2007.cat"_s), FandFile({
                                                      CatalogRecord("ADR01", 0x01, "C:\\VORM\\ADR"),
                                                      CatalogRecord("DENIK", 0x02, "C:\\X\\DENIK.DAT"),
                                                      CatalogRecord("ADRESY", 0x01, "ADRESY.DAT"),
                                                      CatalogRecord("SAZBY", 0x03, "C:\\VORM\\SAZBY.DAT"),
                                                      CatalogRecord("FAKT", 0x12, "FAKT.DAT"),
                                                      CatalogRecord("ZLE", 0x12, "C:\\X\\.."),
                                                  })));
    TVormCatalog catalog(m_dir.path(), 2007);
    catalog.SetActive(true);
    ASSERT_TRUE(catalog.Active());
    // The value is the stored path of ADR01 with slashes for backslashes, and it needs no
    // LocateFile before it.
    EXPECT_EQ(catalog.AddressDataPath(), u"C:/VORM/ADR"_s);
    struct Case {
        QString table, key, path;
    };
    // Only the last part of the stored path is used. Code 02 puts it under the address folder and
    // the company key, 01 directly under the address folder, 03 directly under the program folder,
    // and 12 under the program folder and the key. A key that is ".." or holds a slash gives an
    // empty path, as does a stored path that ends in "..", so a result cannot leave the two given
    // folders that way.
    const Case cases[] = {
        {u"DENIK"_s, u"FIRMA1"_s, u"/adr/FIRMA1/DENIK.DAT"_s},
        {u"ADRESY"_s, u"FIRMA1"_s, u"/adr/ADRESY.DAT"_s},
        {u"SAZBY"_s, u"FIRMA1"_s, u"/vorm/SAZBY.DAT"_s},
        {u"FAKT"_s, u"FIRMA1"_s, u"/vorm/FIRMA1/FAKT.DAT"_s},
        {u"FAKT"_s, u".."_s, QString()},
        {u"FAKT"_s, u"A/B"_s, QString()},
        {u"ZLE"_s, u"FIRMA1"_s, QString()},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(catalog.LocateFile(c.table)) << c.table.toStdString();
        EXPECT_EQ(catalog.VormEntryPath(u"/vorm"_s, u"/adr"_s, c.key), c.path)
            << c.table.toStdString() << " " << c.key.toStdString();
    }
}

TEST_F(FandCatalogs, CatalogFilesAndProgramKeysByYear)
{
    EXPECT_EQ(TVormCatalog::CatalogFileOfYear(1998), u"vorm98.cat"_s);
    EXPECT_EQ(TVormCatalog::CatalogFileOfYear(2000), u"vorm2000.cat"_s);
    EXPECT_EQ(TVormCatalog::CatalogFileOfYear(2007), u"vorm2007.cat"_s);
    EXPECT_EQ(TVormCatalog::CatalogFileOfYear(1997), QString());
    // The years 2005 to 2007 share one key, and the years just outside 1998 to 2007 have none.
    const std::pair<int, QString> keys[] = {{1997, QString()},     {1998, u"Vorm98"_s},   {1999, u"Vorm99"_s},
                                            {2000, u"Vorm2K"_s},   {2001, u"Vorm2001"_s}, {2005, u"Vorm2005"_s},
                                            {2006, u"Vorm2005"_s}, {2007, u"Vorm2005"_s}, {2008, QString()}};
    for (const auto& [year, key] : keys)
        EXPECT_EQ(VormProgramKey(year), key) << year;
    EXPECT_EQ(PelornProgramKey(5), u"Pelorn5"_s);
    EXPECT_EQ(PelornProgramKey(13), u"Pelorn13"_s);
    EXPECT_EQ(PelornProgramKey(14), QString());

    // A catalog of 1997 has no file and never opens, even beside a file of
    // any name.
    TVormCatalog none(m_dir.path(), 1997);
    // Switching on a catalog without a file leaves it inactive, and a lookup in it then simply
    // returns false.
    none.SetActive(true);
    EXPECT_FALSE(none.Active());
    EXPECT_FALSE(none.LocateFile(u"DENIK"_s));
}

TEST_F(FandCatalogs, CompanyListOfTheDosEdition)
{
    QTemporaryDir old;
    // The folder has to exist first, because opening a file for writing does not create its
    // folders.
    QDir(old.path()).mkpath(u"DATAPRG"_s);
    // Names in code page 852: 0xA0 is "á", 0xA1 "í".
    auto firma = [](const QByteArray& dir, int rok, const QByteArray& name) {
        // The parts add up to 8 + 1 + 30 + 1 + 12 = 52 bytes, the record length that the header of
        // the empty list below must state too.
        return Text(dir, 8, ' ') + Bytes({rok}) + Text(name, 30, ' ') + Bytes({1}) + Text("", 12);
    };
    TOldCompanyList list;
    QString path;
    // The path is filled in even when opening fails, so a caller can name the file that was
    // expected.
    EXPECT_EQ(ReadPelornCompanyList(old.path(), list, path), TOldCompanyListResult::CannotOpen);
    EXPECT_EQ(path, old.filePath(u"DATAPRG/FIRMY.000"_s));

    // A header that counts no records is a readable file, and its result differs from that of a
    // missing one.
    ASSERT_TRUE(WriteFile(old.filePath(u"DATAPRG/FIRMY.000"_s), FandHeader(0, 52)));
    EXPECT_EQ(ReadPelornCompanyList(old.path(), list, path), TOldCompanyListResult::Empty);

    ASSERT_TRUE(WriteFile(old.filePath(u"DATAPRG/FIRMY.000"_s),
                          FandFile({firma("NOVAK", 0x07, "Nov\xA0k a syn"), firma("PEKARNA", 0x06, "Pek\xA0rna")})));
    ASSERT_EQ(ReadPelornCompanyList(old.path(), list, path), TOldCompanyListResult::Ok);
    // The key joins the folder name and the two digits of the packed year byte: "NOVAK" and 0x07
    // give "NOVAK.07". The blanks that pad the folder name are dropped.
    EXPECT_EQ(list.Keys, (QStringList{u"NOVAK.07"_s, u"PEKARNA.06"_s}));
    EXPECT_EQ(list.ShownKeys, list.Keys);
    EXPECT_EQ(list.Names, (QStringList{u"Novák a syn"_s, u"Pekárna"_s}));
}

// The 2007 edition lists its companies in the Paradox table GFirmy.db of
// "DATAPRG\GDATA\S", found without regard to case: key Adresar, name Nazev;
// a key that is not one plain folder name is left out. A missing, damaged
// or protected table does not open, and a table without companies is empty.
TEST_F(FandCatalogs, CompanyListOfThe2007Edition)
{
    using namespace pelorn::paradox::test;
    QTemporaryDir old;
    QDir(old.path()).mkpath(u"DataPrg/gdata/S"_s);
    // The case of the folders and of the file differs from "DATAPRG\GDATA\S" and GFirmy.db. The
    // reader must return the path as it is on disk, which the comparison after the next read
    // checks.
    const QString table = old.filePath(u"DataPrg/gdata/S/GFIRMY.DB"_s);
    TOldCompanyList list;
    QString path;
    EXPECT_EQ(ReadPelorn2007CompanyList(old.path(), list, path), TOldCompanyListResult::CannotOpen);

    TPxTestTable firmy;
    firmy.Fields = {{"Id", 0x04, 4}, {"Adresar", 0x01, 8}, {"Nazev", 0x01, 40}};
    ASSERT_TRUE(WriteFile(table, firmy.Write()));
    EXPECT_EQ(ReadPelorn2007CompanyList(old.path(), list, path), TOldCompanyListResult::Empty);
    EXPECT_EQ(path, table);

    // The texts are windows-1250 here, not code page 852: 0xE1 is "á" and 0x8A is "Š". The second
    // and third rows have keys that are not plain folder names, so two of the four remain.
    firmy.Rows = {{PxInteger(1, 4), "NOVAK", "Nov\xE1k a syn"},
                  {PxInteger(2, 4), "..", "Mimo"},
                  {PxInteger(3, 4), "A\\B", "Cesta"},
                  {PxInteger(4, 4), "PEKARNA", "Pek\xE1rna \x8Ailhav\xE1"}};
    ASSERT_TRUE(WriteFile(table, firmy.Write()));
    ASSERT_EQ(ReadPelorn2007CompanyList(old.path(), list, path), TOldCompanyListResult::Ok);
    EXPECT_EQ(list.Keys, (QStringList{u"NOVAK"_s, u"PEKARNA"_s}));
    EXPECT_EQ(list.ShownKeys, list.Keys);
    EXPECT_EQ(list.Names, (QStringList{u"Novák a syn"_s, u"Pekárna Šilhavá"_s}));

    firmy.Encryption = 0x1234;
    ASSERT_TRUE(WriteFile(table, firmy.Write()));
    QString error;
    // The list still holds the two companies of the previous read. A failed read must empty it, or
    // a caller would show them as the content of the protected table.
    EXPECT_EQ(ReadPelorn2007CompanyList(old.path(), list, path, &error), TOldCompanyListResult::CannotOpen);
    EXPECT_TRUE(error.contains(u"heslem"_s)) << error.toStdString();
    EXPECT_TRUE(list.Keys.isEmpty());
}

TEST_F(FandCatalogs, CompanyListsOfTheOtherProduct)
{
    QTemporaryDir old;
    auto vorm98 = [](const QByteArray& dir, const QByteArray& name) { return Text(dir, 8, ' ') + Text(name, 30, ' '); };
    ASSERT_TRUE(
        WriteFile(old.filePath(u"FIRMY.000"_s), FandFile({vorm98("F1", "Prvn\xA1"), vorm98("F2", "Druh\xA0")})));
    TOldCompanyList list;
    QString path;
    ASSERT_EQ(ReadVormCompanyList(old.path(), 1998, list, path), TOldCompanyListResult::Ok);
    EXPECT_EQ(list.Keys, (QStringList{u"F1"_s, u"F2"_s}));
    EXPECT_EQ(list.Names, (QStringList{u"První"_s, u"Druhá"_s}));
    // The 1998 layout is 38 bytes: the 2000 reader refuses the same file.
    EXPECT_EQ(ReadVormCompanyList(old.path(), 2000, list, path), TOldCompanyListResult::CannotOpen);

    // 2007: the list of "{GLOB}", preceded by the own company of "{DATA}".
    QDir(old.path()).mkpath(u"{GLOB}"_s);
    QDir(old.path()).mkpath(u"{DATA}"_s);
    // Date, number and one more byte extend the 38 bytes to 38 + 6 + 2 + 1 = 47. The number is
    // packed two digits to a byte, so 0x00 0x10 holds "001" and one unused half.
    const QByteArray rec = vorm98("ABC", "Firma ABC") + FandDate(2007, 3, 1) + Bytes({0x00, 0x10}) + Bytes({0});
    EXPECT_EQ(ReadVormCompanyList(old.path(), 2007, list, path), TOldCompanyListResult::CannotOpen);
    EXPECT_EQ(path, old.filePath(u"{GLOB}/FIRMY.000"_s));
    ASSERT_TRUE(WriteFile(old.filePath(u"{GLOB}/FIRMY.000"_s), FandFile({rec})));
    ASSERT_EQ(ReadVormCompanyList(old.path(), 2007, list, path), TOldCompanyListResult::Ok);
    // The own company is put first although the file holds one record, and its key is the folder
    // name "{DATA}" itself.
    EXPECT_EQ(list.Keys, (QStringList{u"{DATA}"_s, u"ABC"_s}));
    EXPECT_EQ(list.Names, (QStringList{u"Vlastní firma"_s, u"Firma ABC"_s}));

    // The list carries keys and names only, so the table is opened directly to check date and
    // number.
    TVorm2007Firmy firmy(old.filePath(u"{GLOB}"_s), u"FIRMY.000"_s, false);
    firmy.SetActive(true);
    ASSERT_TRUE(firmy.Active());
    EXPECT_EQ(firmy.Fields().FindField(u"Datum"_s)->AsRawString(), u"1.3.2007"_s);
    EXPECT_EQ(firmy.Fields().FindField(u"Cislo"_s)->AsRawString(), u"001"_s);
}
