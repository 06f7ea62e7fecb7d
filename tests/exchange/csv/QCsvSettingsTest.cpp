/*
 * Checks how the options of the CSV import and export are kept in a user's ini file: the names of
 * the file and its sections, the values read while nothing is stored, and what the two sides hand
 * each other through a shared section. The fixture gives each test a temporary directory of its
 * own, so a test begins without stored settings and its ini file goes away with it.
 */
#include "exchange/csv/QCsvSettings.h"

#include "foundation/FExIniFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::exchange::csv {
namespace {

using namespace Qt::Literals::StringLiterals;

TEST(CsvSettingsFile, LiesBesideTheUsersFileWithExIniAppended)
{
    EXPECT_EQ(CsvSettingsFileName(u"/data/Pelornjan.ini"_s), u"/data/Pelornjanex.ini"_s);
    // The ex goes in before the last dot, so the dot in Pelorn.v2 stays part of the name. An empty
    // name stays empty and does not become ex.ini.
    EXPECT_EQ(CsvSettingsFileName(u"/data/Pelorn.v2.ini"_s), u"/data/Pelorn.v2ex.ini"_s);
    EXPECT_EQ(CsvSettingsFileName(QString()), QString());
    EXPECT_EQ(CsvSettingsSection(u"taAdresy"_s), u"CsvEi.taAdresy"_s);
    EXPECT_EQ(CsvFieldsSection(u"taAdresy"_s), u"CsvEi.taAdresy.Udaje"_s);
}

class CsvSettings : public ::testing::Test {
protected:
    QString File() const { return m_dir.filePath(u"Pelornjanex.ini"_s); }
    QTemporaryDir m_dir;
};

TEST_F(CsvSettings, NothingStoredGivesTheDefaultsAndConsistentRadioGroups)
{
    TExIniFile ini(File());
    TCsvImportOptions import;
    import.Read(ini, u"CsvEi.taAdresy"_s, true);
    EXPECT_TRUE(import.ScopeAll);
    EXPECT_EQ(import.ScopeFirstCount, 10);
    EXPECT_TRUE(import.KeepOld);
    EXPECT_EQ(import.Separator, u";"_s);
    EXPECT_EQ(import.Delimiter, u"\""_s);
    // With nothing stored, WithMaster is the last argument of Read: true here, false in the next
    // test.
    EXPECT_TRUE(import.WithMaster);
    TCsvExportOptions exportOptions;
    exportOptions.Read(ini, u"CsvEi.taAdresy"_s, u"/ie/Adresář.csv"_s, false);
    EXPECT_EQ(exportOptions.FileName, u"/ie/Adresář.csv"_s);
    EXPECT_TRUE(exportOptions.Vsechny);
    EXPECT_TRUE(exportOptions.DelimNone);
    EXPECT_EQ(exportOptions.DelimiterMode(), TCsvDelimiterMode::Needed);
    EXPECT_EQ(exportOptions.CodePage, TCsvCodePage::Windows1250);
}

TEST_F(CsvSettings, TheExportsSeparatorIsTheImportsDefaultAndBackPerTable)
{
    {
        // The block ends this object's life before the file is opened again, so the reads below
        // depend on what was stored.
        TExIniFile ini(File());
        TCsvExportOptions exportOptions;
        exportOptions.Read(ini, CsvSettingsSection(u"taAdresy"_s), {}, false);
        exportOptions.Separator = kTabText;
        exportOptions.CodePage = TCsvCodePage::Utf8;
        exportOptions.DisconnectMaster = true;
        exportOptions.Write(ini, CsvSettingsSection(u"taAdresy"_s));
        WriteExportFieldChecked(ini, CsvFieldsSection(u"taAdresy"_s), u"ICO"_s, false);
    }
    TExIniFile ini(File());
    TCsvImportOptions import;
    import.Read(ini, CsvSettingsSection(u"taAdresy"_s), false);
    EXPECT_EQ(import.Separator, kTabText);
    EXPECT_FALSE(import.WithMaster) << "the master option is never written";
    import.Separator = u","_s;
    import.Overwrite = true;
    import.KeepOld = false;
    import.Write(ini, CsvSettingsSection(u"taAdresy"_s));
    TCsvExportOptions again;
    again.Read(ini, CsvSettingsSection(u"taAdresy"_s), {}, false);
    EXPECT_EQ(again.Separator, u","_s);
    // The import's Write changed the shared separator but left the export's code page alone.
    EXPECT_EQ(again.CodePage, TCsvCodePage::Utf8);
    // Each default is the opposite of a stored false or the expected value itself: ICO was stored
    // as false, Nazev never was.
    EXPECT_FALSE(ReadExportFieldChecked(ini, CsvFieldsSection(u"taAdresy"_s), u"ICO"_s, true));
    EXPECT_TRUE(ReadExportFieldChecked(ini, CsvFieldsSection(u"taAdresy"_s), u"Nazev"_s, true));
    TCsvImportOptions other;
    other.Read(ini, CsvSettingsSection(u"taAdrUct"_s), false);
    EXPECT_EQ(other.Separator, u";"_s) << "another table has its own section";
    EXPECT_FALSE(ini.ReadString(CsvSettingsSection(u"taAdresy"_s), u"ckWithMaster"_s, {}).size());
    // DisconnectMaster was true when Write ran, so the empty text shows that the option is left
    // out.
    EXPECT_FALSE(ini.ReadString(CsvSettingsSection(u"taAdresy"_s), u"ckDisconnectMaster"_s, {}).size());
}

TEST(CsvPresets, BothSetTheProgramsListSeparator)
{
    EXPECT_EQ(ExcelPresetSeparator(), u";"_s);
    EXPECT_EQ(MailClientMajorVersion(), 0);
    EXPECT_EQ(OutlookPresetSeparator(), u";"_s);
}

}  // namespace
}  // namespace pelorn::exchange::csv
