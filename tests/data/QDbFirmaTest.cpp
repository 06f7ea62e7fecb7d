#include "data/DataTestSupport.h"

#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <functional>

using namespace pelorn::data;
using pelorn::data::test::InstallationTest;

namespace {

class Folders : public InstallationTest {
protected:
    void SetUp() override
    {
        InstallationTest::SetUp();
        PrgParam->SetNetFileDir(path(QStringLiteral("shared")));
        PrgParam->SetTickAtConnect(99);
    }
};

}  // namespace

TEST_F(Folders, EveryDerivedFolder)
{
    const QString prog = path(QStringLiteral("prog"));
    const QString shared = path(QStringLiteral("shared"));
    const QString inst = path(QStringLiteral("install"));
    struct Case {
        const char* name;
        std::function<QString()> routine;
        QString expected;
    };
    const Case cases[] = {
        {"ProgramDir", ProgramDir, prog},
        {"SharedDataDir", SharedDataDir, shared},
        {"ProgramDataDir", ProgramDataDir, prog + "/DATAPRG"},
        {"SharedProgramDataDir", SharedProgramDataDir, shared + "/DATAPRG"},
        {"LocalCompaniesDir", LocalCompaniesDir, prog + "/DATA"},
        {"SharedCompaniesDir", SharedCompaniesDir, shared + "/DATA"},
        {"LocalDataSubdir", [] { return LocalDataSubdir(QStringLiteral("Firma1")); }, prog + "/DATA/Firma1"},
        {"WorkRootDir", WorkRootDir, prog + "/DATAPRG/WORK"},
        {"CurrentWorkDir", CurrentWorkDir, prog + "/DATAPRG/WORK/Wrk99"},
        {"UtilsDir", UtilsDir, inst + "/UTILS"},
        {"HelpDir", HelpDir, inst + "/HELP"},
        {"LightHelpFileName", LightHelpFileName, inst + "/HELP/ruzovoduv.chm"},
        {"InstructionsHelpFileName", InstructionsHelpFileName, inst + "/HELP/Pokyny.chm"},
        {"RepairProgramFileName", RepairProgramFileName, inst + "/Radadar"},
        {"ReportsDir", ReportsDir, prog + "/Sestavy"},
        {"TaxOfficeReportsDir", TaxOfficeReportsDir, prog + "/Sestavy/DanovaKancelar"},
        {"TaxOfficeTemplatesDir", TaxOfficeTemplatesDir, prog + "/Sestavy/DanovaKancelar/Predlohy"},
        {"SestavyIniFileName", SestavyIniFileName, prog + "/DATAPRG/WORK/Wrk99/Sestavy.ini"},
        {"ViewsDir", ViewsDir, prog + "/DATAPRG/POHLEDY"},
        {"UserViewsDir", UserViewsDir, prog + "/DATAPRG/POHLEDY/UZIVATELSKE"},
        {"HistoryViewsDir", HistoryViewsDir, prog + "/DATAPRG/POHLEDY/HISTORIE"},
        {"SystemViewsDir", SystemViewsDir, prog + "/DATAPRG/POHLEDY/SYSTEMOVE"},
        {"LastViewsDir", LastViewsDir, prog + "/DATAPRG/POHLEDY/POSLEDNI"},
        {"ResourceDir", ResourceDir, inst + "/DATAPRG/RESOURCE"},
        {"ProgramResourceDir", ProgramResourceDir, inst + "/DATAPRG/RESOURCE"},
        {"MapResourceDir", MapResourceDir, inst + "/DATAPRG/RESOURCE/MAPA"},
        {"OrderTemplateFileName", OrderTemplateFileName, inst + "/DATAPRG/RESOURCE/Objednavka.rtf"},
        {"SupplierFileName", SupplierFileName, inst + "/DATAPRG/RESOURCE/Dodavatel.txt"},
        {"EmailTemplateFileName", EmailTemplateFileName, inst + "/DATAPRG/RESOURCE/EmailSablona.txt"},
        {"XmlSchemaFileName", XmlSchemaFileName, inst + "/DATAPRG/RESOURCE/XMLDocumentSchema.xsd"},
        {"TemplatesDir", TemplatesDir, shared + "/DATAPRG/Vzory"},
        {"VersionBackupDir", VersionBackupDir, QDir::homePath() + "/ZALOHY/PELORNv00"},
        {"ImagesDir", ImagesDir, inst + "/DATAPRG/OBRAZY"},
        {"GDataImageDir", GDataImageDir, inst + "/DATAPRG/OBRAZY/GDATA"},
        {"AccountingImageDir", AccountingImageDir, inst + "/DATAPRG/OBRAZY/UC"},
        {"ExamplesImageDir", ExamplesImageDir, inst + "/DATAPRG/OBRAZY/UC/PRIKLADY"},
        {"NewFirmaImageRootDir", NewFirmaImageRootDir, inst + "/DATAPRG/OBRAZY/UC/NOVA"},
        {"NewFirmaCommonImageDir", NewFirmaCommonImageDir, inst + "/DATAPRG/OBRAZY/UC/NOVA/SPOLECNE"},
        {"NewFirmaYearImageDir", [] { return NewFirmaYearImageDir(QStringLiteral("P"), 2008); },
         inst + "/DATAPRG/OBRAZY/UC/NOVA/PU/2008"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString value = c.routine();
        EXPECT_EQ(value, c.expected);
        EXPECT_FALSE(value.contains(QStringLiteral("//")));
    }
    EXPECT_EQ(AccountingImageName(), QStringLiteral("UC"));
}

TEST_F(Folders, ImageFoldersByKindOfBookkeeping)
{
    struct Case {
        const char* kind;
        const char* example;
        const char* fresh;
    };
    const Case cases[] = {
        {"J", "JU", "SPOLECNE"}, {"C", "JUNev", "JUNev"}, {"P", "PU", "PU"},
        {"N", "PUNev", "PUNev"}, {"R", "PURozPri", "PURozPri"}, {"V", "PURozPri", "PURozPri"},
        {"H", "DU", "DU"},       {"j", "DU", "DU"},           {"", "DU", "DU"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(ExampleFirmaImageDir(QString::fromUtf8(c.kind)), ExamplesImageDir() + "/" + c.example);
        EXPECT_EQ(NewFirmaImageDir(QString::fromUtf8(c.kind)), NewFirmaImageRootDir() + "/" + c.fresh);
    }
    EXPECT_EQ(NewFirmaImageDir(QStringLiteral("J")), NewFirmaCommonImageDir());
}

TEST_F(Folders, TemplatesFollowTheOpenCompany)
{
    SetOpenFirmaTemplatesDir(path(QStringLiteral("prog/DATA/F1/Vzory")));
    EXPECT_EQ(TemplatesDir(), path(QStringLiteral("prog/DATA/F1/Vzory")));
    SetOpenFirmaTemplatesDir({});
    EXPECT_EQ(TemplatesDir(), path(QStringLiteral("shared/DATAPRG/Vzory")));
}

TEST_F(Folders, CompanyFolderNameIsOneComponent)
{
    for (const char* bad : {"", ".", "..", "../x", "a/b", "/etc", " F1", "a:b"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(IsValidFirmaFolderName(QString::fromUtf8(bad)));
        EXPECT_EQ(LocalDataSubdir(QString::fromUtf8(bad)), QString());
    }
    EXPECT_TRUE(IsValidFirmaFolderName(QStringLiteral("Firma Novák")));
}

TEST_F(Folders, WorkLogWritesOnlyWhileSet)
{
    EXPECT_TRUE(WriteWorkLogLine(QStringLiteral("nic")));
    EXPECT_EQ(WorkLogFileName(), QString());
    QDir().mkpath(CurrentWorkDir());
    SetWorkLogFile(QStringLiteral("prevod.log"));
    EXPECT_EQ(WorkLogFileName(), CurrentWorkDir() + QStringLiteral("/prevod.log"));
    EXPECT_TRUE(WriteWorkLogLine(QStringLiteral("řádek 1")));
    EXPECT_TRUE(WriteWorkLogLine(QStringLiteral("řádek 2")));
    ClearWorkLogFile();
    EXPECT_TRUE(WriteWorkLogLine(QStringLiteral("po vymazání")));
    QFile log(CurrentWorkDir() + QStringLiteral("/prevod.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(log.readAll()), QStringLiteral("řádek 1\r\nřádek 2\r\n"));
}

TEST_F(Folders, ProgramFolderFromTheCommandLineOrTheUserDataFolder)
{
    InitProgramDir({QStringLiteral("pelorn"), path(QStringLiteral("acc")) + QStringLiteral("/")});
    EXPECT_EQ(ProgramDir(), path(QStringLiteral("acc")));
    EXPECT_EQ(ProgramDataDir(), path(QStringLiteral("acc/DATAPRG")));
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    const bool hadPrevious = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", path(QStringLiteral("xdg")).toUtf8());
    InitProgramDir({QStringLiteral("pelorn")});
    if (hadPrevious)
        qputenv("XDG_DATA_HOME", previous);
    else
        qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(ProgramDir(), path(QStringLiteral("xdg/Pelorn")));
}
