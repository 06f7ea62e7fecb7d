/*
 * Tests how a report's file name carries its data and how the reports of a folder are loaded,
 * sorted, copied and marked as default. A name reads as base, two-letter kind and state, then an
 * optional middle part of flag digits and company codes, then the title, with @ between the parts.
 * Defaults live only in that name, so setting one renames the file on disk. The tests therefore
 * compare the record, the folder listing and a reloaded tree. The reports root folder and the
 * message box handler are global, so they are set before loading and put back after use.
 */
#include "reports/data/QRepFiles.h"

#include "foundation/FMsgBoxes.h"
#include "tests/data/DataTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::reports {
namespace {

using data::test::RecordingMsgBoxes;
using data::test::WriteFile;

// One file name and the parts expected from it, as UTF-8. The flags field holds the decoded bits,
// not the digits in the name: "64PRVN" gives 64 * 2 = 128 and the codes PRVN.
struct NameCase {
    const char* name;
    const char* base;
    const char* kindState;
    int flags;
    const char* codes;
    const char* title;
};

TEST(ReportFileName, ParsesAndBuildsBack)
{
    const NameCase cases[] = {
        {"00010OS@PRVN@Seznam.txt", "00010", "OS", 0, "PRVN", "Seznam"},
        {"00100OS@64PRVN@Deník dle účtů.txt", "00100", "OS", 128, "PRVN", "Deník dle účtů"},
        {"00020ES@Obálka C5.txt", "00020", "ES", 0, "", "Obálka C5"},
        {"Seznam firem.txt", "", "", 0, "", "Seznam firem"},
        {"00030OS@0@Bez firmy.txt", "00030", "OS", 1, "", "Bez firmy"},
        // bit 0 with kind H's bit 1: the leading zero keeps both
        {"00040OS@01G@Obojí.txt", "00040", "OS", 3, "G", "Obojí"},
        {"00050UK@2@Kopie Seznam.txt", "00050", "UK", 4, "", "Kopie Seznam"},
    };
    for (const NameCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TReportRec r(QString::fromUtf8(c.name), nullptr);
        EXPECT_EQ(r.BaseName(), QString::fromUtf8(c.base));
        EXPECT_EQ(r.KindState(), QString::fromUtf8(c.kindState));
        EXPECT_EQ(int(r.DefaultFlags()), c.flags);
        EXPECT_EQ(r.CompanyKinds(), QString::fromUtf8(c.codes));
        EXPECT_EQ(r.Title(), QString::fromUtf8(c.title));
        // The name must come back unchanged, or a later rename would alter parts nobody asked to
        // change.
        EXPECT_EQ(r.FileName(), QString::fromUtf8(c.name));
    }
}

TEST(ReportFileName, DefaultFlagsKeepEveryBit)
{
    // Older names decode as they always did.
    EXPECT_EQ(DecodeDefaultFlags(QString()), 0);
    // Text that is not a number counts as no flags.
    EXPECT_EQ(DecodeDefaultFlags(QStringLiteral("x")), 0);
    // A leading zero stands for bit 0 and the number after it holds the remaining bits shifted
    // down by one, so "0" is 1, "1" is 2 and "66" is 132.
    EXPECT_EQ(DecodeDefaultFlags(QStringLiteral("0")), 1);
    EXPECT_EQ(DecodeDefaultFlags(QStringLiteral("1")), 2);
    EXPECT_EQ(DecodeDefaultFlags(QStringLiteral("66")), 132);
    // Covers the whole byte, so no combination of flags can be lost between writing a name and
    // reading it.
    for (int flags = 0; flags < 256; ++flags) {
        SCOPED_TRACE(flags);
        EXPECT_EQ(DecodeDefaultFlags(EncodeDefaultFlags(std::uint8_t(flags))), flags);
    }
    EXPECT_EQ(EncodeDefaultFlags(1 | 2), QStringLiteral("01"));
    EXPECT_EQ(EncodeDefaultFlags(128), QStringLiteral("64"));
}

TEST(ReportFileName, TemplatesOfTheEngine)
{
    // Only the extension decides, in either case and with or without a folder before the name.
    EXPECT_TRUE(IsFirstEngineTemplate(QStringLiteral("Sestava.QR2")));
    EXPECT_TRUE(IsFirstEngineTemplate(QStringLiteral("/a/b/Sestava.qr2")));
    EXPECT_FALSE(IsFirstEngineTemplate(QStringLiteral("Sestava.fr3")));
}

// All five files share the base 00010, so the title alone decides. Czech puts Č after C and treats
// "ch" as a letter after h, whereas plain code order would give Cestovní, Da, cha, hb, Čtvrtletní.
TEST(ReportFileName, CzechOrderOfNamesDifferingAfterTheBase)
{
    QTemporaryDir dir;
    auto root = std::make_unique<TReportGroup>(QString(), QString(), QString(), nullptr, false, false);
    TReportGroup* g = root->AddSubgroup(QStringLiteral("G"), QStringLiteral("G"), QString());
    SetReportsRootDir(dir.path());
    for (const char* n :
         {"00010OS@Čtvrtletní.txt", "00010OS@Cestovní.txt", "00010OS@cha.txt", "00010OS@hb.txt", "00010OS@Da.txt"})
        WriteFile(dir.filePath(QStringLiteral("G/") + QString::fromUtf8(n)), "[Nastaveni]\n");
    root->LoadReports(TReportCompany::Of(QLatin1Char('P')));
    QStringList order;
    for (const auto& r : g->Reports())
        order << r->Title();
    EXPECT_EQ(order, (QStringList{QStringLiteral("Cestovní"), QStringLiteral("Čtvrtletní"), QStringLiteral("Da"),
                                  QStringLiteral("hb"), QStringLiteral("cha")}));
    // The root is global and the temporary folder goes away with this test.
    SetReportsRootDir(QString());
}

// Gives each test an empty reports folder with one group, Pokladna, and records message boxes
// instead of showing them.
class ReportDefaults : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetReportsRootDir(m_dir.path());
        m_previous = SetMsgBoxHandler(&m_boxes);
        m_root = std::make_unique<TReportGroup>(QString(), QString(), QString(), nullptr, false, false);
        m_group = m_root->AddSubgroup(QStringLiteral("Pokladna"), QStringLiteral("Pokladna"), QString());
    }
    void TearDown() override
    {
        // The handler points at m_boxes, so it has to be replaced before the fixture is destroyed.
        SetMsgBoxHandler(m_previous);
        SetReportsRootDir(QString());
    }
    // Writes a minimal definition and reloads the tree, returning the record found by its full
    // file name. Every call reloads, so the tests use only the record from the latest one.
    TReportRec* Add(const QString& name)
    {
        WriteFile(QDir(m_dir.path()).filePath(QStringLiteral("Pokladna/") + name), "[Nastaveni]\nTyp=3\n");
        m_root->Reload(TReportCompany::None());
        return m_group->FindReport(name);
    }
    // Reads the disk rather than the records, so a rename that left the old file behind would show
    // as an extra entry.
    QStringList Files() const
    {
        return QDir(QDir(m_dir.path()).filePath(QStringLiteral("Pokladna"))).entryList(QDir::Files, QDir::Name);
    }

    QTemporaryDir m_dir;
    RecordingMsgBoxes m_boxes;
    TMsgBoxHandler* m_previous = nullptr;
    std::unique_ptr<TReportGroup> m_root;
    // Points into the tree held by m_root and is not deleted here.
    TReportGroup* m_group = nullptr;
};

TEST_F(ReportDefaults, VisibilityAndDefaultByCompanyKind)
{
    struct Case {
        TReportCompany company;
        const char* codes;
        bool shown;
    };
    // Without codes a report is shown to a company but not when there is none. G is shown in both
    // cases, while other codes need the company's own letter among them.
    const Case cases[] = {
        {TReportCompany::Of(QLatin1Char('P')), "PRVN", true},
        {TReportCompany::Of(QLatin1Char('H')), "PRVN", false},
        {TReportCompany::Of(QLatin1Char('R')), "PRVN", true},
        {TReportCompany::Of(QLatin1Char('J')), "", true},
        {TReportCompany::None(), "PRVN", false},
        {TReportCompany::None(), "G", true},
        {TReportCompany::Of(QLatin1Char('C')), "G", true},
        {TReportCompany::None(), "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.codes);
        // Empty codes give "001OS@@T.txt", with the middle part present but empty.
        TReportRec r(QStringLiteral("001OS@%1@T.txt").arg(QString::fromUtf8(c.codes)), m_group);
        EXPECT_EQ(r.IsShownForCompany(c.company) || r.IsGeneral(), c.shown);
    }

    TReportRec* r = Add(QStringLiteral("00010OS@Seznam.txt"));
    ASSERT_NE(r, nullptr);
    const QChar kinds[] = {QLatin1Char('H'), QLatin1Char('J'), QLatin1Char('P'), QLatin1Char('C'), QLatin1Char('N')};
    for (QChar k : kinds) {
        SCOPED_TRACE(QString(k).toStdString());
        EXPECT_TRUE(r->SetDefault(TReportCompany::Of(k), true));
        EXPECT_TRUE(r->IsDefault(TReportCompany::Of(k)));
        // Each call renames the file, so the record's path has to follow it.
        EXPECT_TRUE(QFile::exists(r->FullFileName()));
    }
    // Having no company is a case with its own flag, which the five kinds above leave clear.
    EXPECT_FALSE(r->IsDefault(TReportCompany::None()));
    EXPECT_TRUE(r->SetDefault(TReportCompany::None(), true));
    // Six flags are set by now: 1 + 2 + 4 + 8 + 16 + 128 = 159. Bit 0 becomes the leading zero and
    // the other 158 is halved to 79, hence "079".
    EXPECT_EQ(Files(), QStringList{QStringLiteral("00010OS@079@Seznam.txt")});
    // Kinds without a default bit get no default, and P's flag stays.
    EXPECT_FALSE(r->SetDefault(TReportCompany::Of(QLatin1Char('R')), true));
    EXPECT_FALSE(r->IsDefault(TReportCompany::Of(QLatin1Char('R'))));
    EXPECT_FALSE(r->SetDefault(TReportCompany::Of(QLatin1Char('V')), false));
    EXPECT_TRUE(r->IsDefault(TReportCompany::Of(QLatin1Char('P'))));
    // Clearing every flag removes the middle part again.
    for (QChar k : kinds)
        EXPECT_TRUE(r->SetDefault(TReportCompany::Of(k), false));
    EXPECT_TRUE(r->SetDefault(TReportCompany::None(), false));
    EXPECT_EQ(Files(), QStringList{QStringLiteral("00010OS@Seznam.txt")});
    // A reload finds the defaults written into the names.
    r->SetDefault(TReportCompany::Of(QLatin1Char('J')), true);
    m_root->Reload(TReportCompany::Of(QLatin1Char('J')));
    ASSERT_NE(m_group->DefaultReport(), nullptr);
    EXPECT_EQ(m_group->DefaultReport()->FileName(), QStringLiteral("00010OS@2@Seznam.txt"));
    // Refusing a kind without a default bit is silent; only a failed rename brings up a message.
    EXPECT_TRUE(m_boxes.texts.isEmpty());
}

// The record must change only after the file has been renamed, otherwise it would name a file that
// does not exist.
TEST_F(ReportDefaults, FailedRenameKeepsTheRecord)
{
    TReportRec* r = Add(QStringLiteral("00010OS@Seznam.txt"));
    ASSERT_NE(r, nullptr);
    const QString old = r->FullFileName();
    // A file under the new name is there already: the rename must fail.
    WriteFile(QDir(m_dir.path()).filePath(QStringLiteral("Pokladna/00010OS@2@Seznam.txt")), "x");
    EXPECT_FALSE(r->SetDefault(TReportCompany::Of(QLatin1Char('J')), true));
    EXPECT_EQ(r->FileName(), QStringLiteral("00010OS@Seznam.txt"));
    EXPECT_EQ(r->DefaultFlags(), 0);
    EXPECT_TRUE(QFile::exists(old));
    // Stops the test here if there is no message, since at(0) needs one.
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_EQ(m_boxes.texts.at(0), QStringLiteral("Chyba při aktualizaci definičního souboru \n") + old);
}

TEST_F(ReportDefaults, CopyNames)
{
    Add(QStringLiteral("00010OS@Seznam.txt"));
    Add(QStringLiteral("00011OS@Kopie Seznam.txt"));
    // The last two letters before the @ are kind and state, so this file occupies the base
    // 00010ZB.
    Add(QStringLiteral("00010ZBOS@Kopie(2) Seznam.txt"));
    QString base = QStringLiteral("00010");
    QString title = QStringLiteral("Seznam");
    m_group->MakeCopyName(base, title);
    // 00011 is taken, so "ZA" lengthens the base: 00010ZA -> 00010ZB is taken,
    // 00010ZAZA -> 00010ZAZB is free.
    EXPECT_EQ(base, QStringLiteral("00010ZAZB"));
    // "Kopie" and "Kopie(2)" are both taken in the group, so the next number is used.
    EXPECT_EQ(title, QStringLiteral("Kopie(3) Seznam"));

    // Neither name is in the group. The number is raised with its carry and width kept, 0099 to
    // 0100, and the first copy gets no number.
    QString base2 = QStringLiteral("FA0099");
    QString title2 = QStringLiteral("Faktura");
    m_group->MakeCopyName(base2, title2);
    EXPECT_EQ(base2, QStringLiteral("FA0100"));
    EXPECT_EQ(title2, QStringLiteral("Kopie Faktura"));
}

TEST_F(ReportDefaults, SectionTextsAndKeys)
{
    const QString file = QDir(m_dir.path()).filePath(QStringLiteral("Pokladna/00010OS@Seznam.txt"));
    WriteFile(file,
              "[Nastaveni]\r\nTyp=1100\r\nPredloha=Seznam.qr2\r\nRozsahTisku=4\r\n\r\n[popis]\r\nPrvní řádek\r\n"
              "Druhý\r\n\r\nnic\r\n[SQL1]\r\nSELECT *\r\nFROM X\r\n[Obdobi]\r\nDatum=OdDo\r\n");
    // The file was written directly, so the tree has to be reloaded before the record can be
    // found.
    m_root->Reload(TReportCompany::None());
    TReportRec* r = m_group->FindReport(QStringLiteral("00010OS@Seznam.txt"));
    ASSERT_NE(r, nullptr);
    // The section name matches regardless of case. The text ends at the first blank line, so "nic"
    // is left out, and lines are joined by a single carriage return with none at the end.
    EXPECT_EQ(ReadIniSectionText(file, QStringLiteral("Popis")), QStringLiteral("První řádek\rDruhý"));
    // With no blank line, the next section header ends the text.
    EXPECT_EQ(ReadIniSectionText(file, QStringLiteral("SQL1")), QStringLiteral("SELECT *\rFROM X"));
    EXPECT_EQ(ReadIniSectionText(file, QStringLiteral("Chybi")), QString());
    EXPECT_EQ(r->GetTypeNumber(), 1100);
    // The key holds a bare file name, which is looked up in the Predlohy folder beneath the
    // report's own.
    EXPECT_EQ(r->ReadTemplateFile(), QDir(m_dir.path()).filePath(QStringLiteral("Pokladna/Predlohy/Seznam.qr2")));
    EXPECT_TRUE(r->HasPeriod());
    // windows-1250 text of an older file
    const QString old = QDir(m_dir.path()).filePath(QStringLiteral("Pokladna/00020OS@Starý.txt"));
    // The bytes F8 and ED are ř and í in windows-1250 but are not valid UTF-8 here, while the file
    // above was read as UTF-8, so the reader has to cope with both.
    WriteFile(old, QByteArray("[Popis]\r\nP\xF8\xEDjmy\r\n"));
    EXPECT_EQ(ReadIniSectionText(old, QStringLiteral("Popis")), QStringLiteral("Příjmy"));
}

}  // namespace
}  // namespace pelorn::reports
