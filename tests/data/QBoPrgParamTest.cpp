#include "data/DataTestSupport.h"

#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "foundation/FExIniFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace pelorn;
using namespace pelorn::data;
using pelorn::data::test::InstallationTest;

namespace {

class PrgParamConfig : public InstallationTest {
protected:
    QString localCfg() const { return path(QStringLiteral("prog/DATAPRG/Pelorn.cfg")); }
};

}  // namespace

TEST_F(PrgParamConfig, FirstRunWritesEveryDefaultAndABackupCopy)
{
    EXPECT_EQ(PrgParam->IdStanice(), QString());
    EXPECT_EQ(PrgParam->StationSessionId(), -1);
    ASSERT_FALSE(QFileInfo::exists(localCfg()));

    PrgParam->Load();

    EXPECT_EQ(PrgParam->ConfigFileName(), localCfg());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\{[0-9A-F]{8}(-[0-9A-F]{4}){3}-[0-9A-F]{12}\\}$"))
                    .match(PrgParam->IdStanice())
                    .hasMatch())
        << PrgParam->IdStanice().toStdString();
    EXPECT_EQ(PrgParam->NetFileDir(), path(QStringLiteral("prog")));
    EXPECT_EQ(PrgParam->LastIni(), QString());
    EXPECT_EQ(PrgParam->LastUser(), QStringLiteral("Správce"));
    EXPECT_EQ(PrgParam->IntervalProZalohy(), 0);
    EXPECT_EQ(PrgParam->AktualizaceInterval(), 1);
    EXPECT_EQ(PrgParam->AktualizaceDatumKontroly(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    EXPECT_FALSE(PrgParam->Proxy());
    EXPECT_EQ(PrgParam->ProxyAdr(), QString());
    EXPECT_EQ(PrgParam->ProxyPort(), QString());
    EXPECT_FALSE(PrgParam->AktJazVer());
    EXPECT_EQ(PrgParam->DatabaseServer(), QString());
    for (TBackupItem item : {TBackupItem::Sestavy, TBackupItem::SeznamyProgramu, TBackupItem::SystemoveTabulky,
                             TBackupItem::PohledyAFiltry, TBackupItem::UzivatelskaNastaveni}) {
        EXPECT_TRUE(PrgParam->KdyPouziti(item).isNull());
        EXPECT_TRUE(PrgParam->KdyZaloha(item).isNull());
    }

    ASSERT_TRUE(QFileInfo::exists(localCfg()));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("prog/DATAPRG/Pelorn 1.bak"))));
    TExIniFile ini(localCfg());
    EXPECT_EQ(ini.ReadString(QStringLiteral("DataConnect"), QStringLiteral("IdStanice"), {}), PrgParam->IdStanice());
    EXPECT_EQ(ini.ReadString(QStringLiteral("DataConnect"), QStringLiteral("NetFileDir"), {}),
              path(QStringLiteral("prog")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Logon"), QStringLiteral("LastUser"), {}), QStringLiteral("Správce"));
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Param"), QStringLiteral("AktualizaceInterval"), -5), 1);
    EXPECT_EQ(ini.ReadInteger(QStringLiteral("Param"), QStringLiteral("IntervalProZalohy"), -5), 0);
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("Param"), QStringLiteral("Proxy")));
    EXPECT_TRUE(ini.ValueExists(QStringLiteral("Param"), QStringLiteral("AktJazVer")));
}

TEST_F(PrgParamConfig, BackupCopyTakesTheFirstFreeNumber)
{
    pelorn::data::test::WriteFile(path(QStringLiteral("prog/DATAPRG/Pelorn 1.bak")), "old");
    PrgParam->Load();
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("prog/DATAPRG/Pelorn 2.bak"))));
    QFile old(path(QStringLiteral("prog/DATAPRG/Pelorn 1.bak")));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old"));
}

TEST_F(PrgParamConfig, SecondLoadKeepsStationAndMakesNoNewBackup)
{
    PrgParam->Load();
    const QString station = PrgParam->IdStanice();
    PrgParam->Load();
    EXPECT_EQ(PrgParam->IdStanice(), station);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("prog/DATAPRG/Pelorn 2.bak"))));
}

TEST_F(PrgParamConfig, EmptyValuesReadAsTheirDefaults)
{
    pelorn::data::test::WriteFile(localCfg(),
                                  "[DataConnect]\nIdStanice={AB}\nNetFileDir=\n[Logon]\nLastUser=\n"
                                  "[Param]\nAktualizaceInterval=\nAktualizaceDatumKontroly=\n");
    PrgParam->Load();
    EXPECT_EQ(PrgParam->IdStanice(), QStringLiteral("{AB}"));
    EXPECT_EQ(PrgParam->NetFileDir(), path(QStringLiteral("prog")));
    EXPECT_EQ(PrgParam->LastUser(), QStringLiteral("Správce"));
    EXPECT_EQ(PrgParam->AktualizaceInterval(), 1);
    EXPECT_EQ(PrgParam->AktualizaceDatumKontroly(), QDateTime(QDate::currentDate(), QTime(0, 0)));
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("prog/DATAPRG/Pelorn 1.bak"))));
}

TEST_F(PrgParamConfig, EveryFieldSurvivesSaveAndLoadInTheRightFile)
{
    const QString shared = path(QStringLiteral("shared"));
    PrgParam->Load();
    PrgParam->SetNetFileDir(shared);
    PrgParam->SetLastIni(QStringLiteral("/x/PelornEva.ini"));
    PrgParam->SetLastUser(QStringLiteral("Eva"));
    PrgParam->SetIntervalProZalohy(7);
    PrgParam->SetAktualizaceInterval(0);
    PrgParam->SetAktualizaceDatumKontroly(QDateTime(QDate(2008, 3, 4), QTime(5, 6, 7)));
    PrgParam->SetProxy(true);
    PrgParam->SetProxyAdr(QStringLiteral("proxy.local"));
    PrgParam->SetProxyPort(QStringLiteral("3128"));
    PrgParam->SetAktJazVer(true);
    ASSERT_TRUE(PrgParam->SetDatabaseServer(QStringLiteral("service=pelorn")));
    int day = 1;
    for (TBackupItem item : {TBackupItem::Sestavy, TBackupItem::SeznamyProgramu, TBackupItem::SystemoveTabulky,
                             TBackupItem::PohledyAFiltry, TBackupItem::UzivatelskaNastaveni}) {
        PrgParam->SetKdyPouziti(item, QDateTime(QDate(2008, 5, day), QTime(8, 0)));
        PrgParam->SetKdyZaloha(item, QDateTime(QDate(2008, 6, day), QTime(9, 0)));
        ++day;
    }
    PrgParam->Save();

    // The reports' dates live in the local file, the four others in the shared one.
    TExIniFile local(localCfg());
    TExIniFile sharedIni(path(QStringLiteral("shared/DATAPRG/Pelorn.cfg")));
    EXPECT_TRUE(local.ValueExists(QStringLiteral("KdyPouziti"), QStringLiteral("Sestavy")));
    EXPECT_FALSE(local.ValueExists(QStringLiteral("KdyPouziti"), QStringLiteral("SystemoveTabulky")));
    EXPECT_TRUE(sharedIni.ValueExists(QStringLiteral("KdyZaloha"), QStringLiteral("UzivatelskaNastaveni")));
    EXPECT_FALSE(sharedIni.ValueExists(QStringLiteral("KdyZaloha"), QStringLiteral("Sestavy")));
    EXPECT_EQ(local.ReadString(QStringLiteral("DataConnect"), QStringLiteral("DatabaseServer"), {}),
              QStringLiteral("service=pelorn"));

    FreeDataGlobals();
    CreateDataGlobals();
    PrgParam->Load();
    EXPECT_EQ(PrgParam->NetFileDir(), shared);
    EXPECT_EQ(PrgParam->LastIni(), QStringLiteral("/x/PelornEva.ini"));
    EXPECT_EQ(PrgParam->LastUser(), QStringLiteral("Eva"));
    EXPECT_EQ(PrgParam->IntervalProZalohy(), 7);
    EXPECT_EQ(PrgParam->AktualizaceInterval(), 0);
    EXPECT_EQ(PrgParam->AktualizaceDatumKontroly(), QDateTime(QDate(2008, 3, 4), QTime(5, 6, 7)));
    EXPECT_TRUE(PrgParam->Proxy());
    EXPECT_EQ(PrgParam->ProxyAdr(), QStringLiteral("proxy.local"));
    EXPECT_EQ(PrgParam->ProxyPort(), QStringLiteral("3128"));
    EXPECT_TRUE(PrgParam->AktJazVer());
    EXPECT_EQ(PrgParam->DatabaseServer(), QStringLiteral("service=pelorn"));
    day = 1;
    for (TBackupItem item : {TBackupItem::Sestavy, TBackupItem::SeznamyProgramu, TBackupItem::SystemoveTabulky,
                             TBackupItem::PohledyAFiltry, TBackupItem::UzivatelskaNastaveni}) {
        EXPECT_EQ(PrgParam->KdyPouziti(item), QDateTime(QDate(2008, 5, day), QTime(8, 0)));
        EXPECT_EQ(PrgParam->KdyZaloha(item), QDateTime(QDate(2008, 6, day), QTime(9, 0)));
        ++day;
    }
}

TEST_F(PrgParamConfig, SharedFolderEqualToProgramFolderUsesOneFile)
{
    PrgParam->Load();
    EXPECT_EQ(PrgParam->ConfigFileName(), PrgParam->SharedConfigFileName());
    PrgParam->SetKdyZaloha(TBackupItem::PohledyAFiltry, QDateTime(QDate(2008, 2, 2), QTime(2, 2)));
    PrgParam->SetLastUser(QStringLiteral("Jana"));
    PrgParam->Save();
    TExIniFile ini(localCfg());
    EXPECT_EQ(ini.ReadString(QStringLiteral("Logon"), QStringLiteral("LastUser"), {}), QStringLiteral("Jana"));
    EXPECT_EQ(ini.ReadDateTime(QStringLiteral("KdyZaloha"), QStringLiteral("PohledyAFiltry"), {}),
              QDateTime(QDate(2008, 2, 2), QTime(2, 2)));
}

TEST_F(PrgParamConfig, SaveLeavesOtherSectionsAlone)
{
    pelorn::data::test::WriteFile(localCfg(), "[AppStarted]\nKdy=01.02.2008 10:00:00\n[Params.THistUser]\nVal=Eva\n");
    PrgParam->Load();
    PrgParam->Save();
    TExIniFile ini(localCfg());
    EXPECT_EQ(ini.ReadString(QStringLiteral("AppStarted"), QStringLiteral("Kdy"), {}),
              QStringLiteral("01.02.2008 10:00:00"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("Params.THistUser"), QStringLiteral("Val"), {}), QStringLiteral("Eva"));
}

TEST_F(PrgParamConfig, DatabaseServerNeverHoldsAPassword)
{
    struct Case {
        const char* text;
        bool hasPassword;
    };
    const Case cases[] = {
        {"host=srv dbname=pelorn user=ucetni", false},
        {"service=pelorn", false},
        {"host=srv password=tajne", true},
        {"host=srv PASSWORD = tajne", true},
        {"postgresql://ucetni:tajne@srv/pelorn", true},
        {"postgresql://ucetni@srv/pelorn?password=tajne", true},
        {"postgresql://ucetni@srv/pelorn", false},
        {"postgresql://srv:5432,srv2:5433/pelorn?sslmode=require", false},
        {"host=srv dbname=pelorn sslmode=verify-full sslkey=/home/ucetni/.pg/klic.pem", false},
        // a connection URI or string nested as the database's name, which
        // libpq expands
        {"dbname=postgresql://ucetni:tajne@srv/pelorn", true},
        {"host=srv dbname='postgres://ucetni:tajne@srv/pelorn'", true},
        {"dbname=postgresql://ucetni@srv/pelorn?password=tajne", true},
        {"dbname='password=tajne'", true},
        {"dbname='host=srv password=tajne'", true},
        // other keys and spellings
        {"host=srv sslpassword=tajne", true},
        {"host=srv password\t=tajne", true},
        {"postgresql://srv/pelorn?user=ucetni&sslpassword=tajne", true},
        {"postgresql://:tajne@srv/pelorn", true},
        {"postgresql://ucetni:tajne@srv1,srv2/pelorn", true},
        {"POSTGRES://ucetni:tajne@srv/pelorn", true},
        // escapes and percent-encoding
        {"postgresql://srv/pelorn?pass%77ord=tajne", true},
        {"postgresql://srv/pelorn?%70%61%73%73%77%6f%72%64=tajne", true},
        {"dbname=postgresql%3A%2F%2Fucetni%3Atajne%40srv%2Fpelorn", true},
        {"dbname='pass\\word=tajne'", true},
        {"dbname=postgresql://ucetni\\:tajne@srv/pelorn", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ConnectionHasPassword(QString::fromUtf8(c.text)), c.hasPassword);
        EXPECT_EQ(PrgParam->SetDatabaseServer(QString::fromUtf8(c.text)), !c.hasPassword);
    }
    // A password written into the file by hand is not taken, and the file
    // is written without it as soon as it is read, whatever else it holds.
    for (const char* server : {"host=srv password=tajne", "dbname=postgresql://ucetni:tajne@srv/pelorn"}) {
        SCOPED_TRACE(server);
        pelorn::data::test::WriteFile(
            localCfg(), QByteArray("[DataConnect]\nDatabaseServer=") + server + "\n[Logon]\nLastUser=Jana\n");
        PrgParam->Load();
        EXPECT_EQ(PrgParam->DatabaseServer(), QString());
        EXPECT_EQ(PrgParam->LastUser(), QStringLiteral("Jana"));
        QFile file(localCfg());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray stored = file.readAll();
        EXPECT_FALSE(stored.contains("tajne")) << stored.toStdString();
        EXPECT_TRUE(stored.contains("LastUser=Jana")) << stored.toStdString();
    }
    PrgParam->Save();
    TExIniFile ini(localCfg());
    EXPECT_FALSE(ini.ValueExists(QStringLiteral("DataConnect"), QStringLiteral("DatabaseServer")));
}

TEST_F(PrgParamConfig, DerivedFoldersOfTheParametersObject)
{
    PrgParam->Load();
    PrgParam->SetNetFileDir(path(QStringLiteral("shared")) + QStringLiteral("/"));
    PrgParam->SetTickAtConnect(4711);
    const QString prog = path(QStringLiteral("prog"));
    const QString shared = path(QStringLiteral("shared"));
    EXPECT_EQ(PrgParam->ProgramDir(), prog);
    EXPECT_EQ(PrgParam->NetFileDir(), shared);
    EXPECT_EQ(PrgParam->LocalProgramDataDir(), prog + QStringLiteral("/DATAPRG"));
    EXPECT_EQ(PrgParam->SharedProgramDataDir(), shared + QStringLiteral("/DATAPRG"));
    EXPECT_EQ(PrgParam->GDataLDir(), prog + QStringLiteral("/DATAPRG/GDATA/L"));
    EXPECT_EQ(PrgParam->GDataSDir(), shared + QStringLiteral("/DATAPRG/GDATA/S"));
    EXPECT_EQ(PrgParam->LocalDataRootDir(), prog + QStringLiteral("/DATA"));
    EXPECT_EQ(PrgParam->SharedDataRootDir(), shared + QStringLiteral("/DATA"));
    EXPECT_EQ(PrgParam->PrivateDir(), prog + QStringLiteral("/DATAPRG/WORK/Pri4711"));
    EXPECT_EQ(PrgParam->WorkDir(), prog + QStringLiteral("/DATAPRG/WORK/Wrk4711"));
    EXPECT_EQ(PrgParam->ExportsDir(), prog + QStringLiteral("/Exporty"));
    EXPECT_EQ(PrgParam->HelpFileName(), path(QStringLiteral("install/HELP/p.chm")));
    EXPECT_EQ(PrgParam->SharedConfigFileName(), shared + QStringLiteral("/DATAPRG/Pelorn.cfg"));
    EXPECT_TRUE(PrgParam->ExeDir().endsWith(QLatin1Char('/')));
    EXPECT_TRUE(PrgParam->IsDataOnLocalDrive());
    EXPECT_EQ(PrgParam->DataLocationText(), QStringLiteral("Umístění dat programu: ") + shared);
    PrgParam->SetNetFileDir(shared);
    EXPECT_EQ(PrgParam->DataLocationText(), QStringLiteral("Umístění dat programu: ") + shared);
}

TEST_F(PrgParamConfig, ProductAndVersionTexts)
{
    EXPECT_EQ(TBoPrgParam::ProductName(), QStringLiteral("Pelorn 2008"));
    EXPECT_EQ(TBoPrgParam::ProductTitle(), QStringLiteral("Pelorn 2008 - ekonomický software"));
    EXPECT_EQ(TBoPrgParam::VendorName(), QStringLiteral("Trelvik software s.r.o."));
    EXPECT_TRUE(TBoPrgParam::CreatedByText().startsWith(QStringLiteral("Vytvořeno v programu Pelorn 2008 - ")));
    EXPECT_EQ(PrgParam->VersionKindText(), QStringLiteral("verze"));
    EXPECT_TRUE(PrgParam->IsReleaseBuild());
    EXPECT_FALSE(PrgParam->IsInternalBuild());
    // The test executable carries no version resource: every number is 0.
    EXPECT_EQ(PrgParam->VersionText4(), QStringLiteral("0.0.0.0"));
    EXPECT_EQ(PrgParam->VersionCaption(), QStringLiteral("verze 0.0.0.0"));
    EXPECT_EQ(PrgParam->VersionShort(), QStringLiteral("v.0.0.0"));
    EXPECT_EQ(PrgParam->TitleWithVersion(), QStringLiteral("Pelorn 2008 v.0.0.0"));
    EXPECT_EQ(PrgParam->BuildText(), QStringLiteral("Sestavení 0"));
    EXPECT_EQ(PrgParam->VersionMajorMinor(), QStringLiteral("0.0"));
    EXPECT_TRUE(PrgParam->VersionFileDate().isNull());
}

TEST_F(PrgParamConfig, CallbacksAreCalledOnlyWhenRegistered)
{
    PrgParam->DoBeforeDataFolderChange(QStringLiteral("/a"), QStringLiteral("/b"));
    QStringList calls;
    PrgParam->SetOnBeforeDataFolderChange(
        [&](const QString& o, const QString& n) { calls << o + QStringLiteral(">") + n; });
    PrgParam->SetOnDataFolderChanged([&](const QString& d) { calls << d; });
    PrgParam->DoBeforeDataFolderChange(QStringLiteral("/a"), QStringLiteral("/b"));
    PrgParam->DoDataFolderChanged(QStringLiteral("/b"));
    EXPECT_EQ(calls, (QStringList{QStringLiteral("/a>/b"), QStringLiteral("/b")}));
}

TEST(CreationSeed, DependsOnTheStampAlone)
{
    const QDateTime stamp(QDate(2008, 1, 2), QTime(3, 4, 5, 6));
    EXPECT_EQ(CreationSeedOf(stamp), CreationSeedOf(QDateTime(QDate(2008, 1, 2), QTime(3, 4, 5, 6))));
    EXPECT_NE(CreationSeedOf(stamp), CreationSeedOf(stamp.addMSecs(1)));
    EXPECT_EQ(CreationSeedOf(QDateTime()), 0);
}
