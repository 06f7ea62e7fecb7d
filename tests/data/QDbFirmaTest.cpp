/*
 * Checks where the program keeps its folders, how companies and their stations are stored, and how
 * a company's data is made, copied and deleted, on disk and in server schemas. Tests on the
 * Folders fixture start from a set shared folder and connection number. Those on FirmaTable work
 * through one TDbFirma over the program's database and run for SQLite and for PostgreSQL,
 * branching on GetParam() where only a server has the feature. Deletion and clean-up tests plant
 * both what must go and close look-alikes that must stay, then check each side.
 */
#include "data/DataTestSupport.h"

#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "foundation/FErrors.h"
#include "foundation/FStageDir.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Session.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <thread>

using namespace pelorn::data;
using pelorn::data::test::InstallationTest;

namespace {

// Fixture for tests that need paths but no engine parameter. The shared folder differs from the
// program folder, so a routine that mixes up local and shared data gives a visibly wrong path.
class Folders : public InstallationTest {
protected:
    // The base set-up runs first and these settings go on top of it. The number 99 is what makes
    // CurrentWorkDir() end in WORK/Wrk99, so the expected paths in the folder table depend on it.
    void SetUp() override
    {
        InstallationTest::SetUp();
        PrgParam->SetNetFileDir(path(QStringLiteral("shared")));
        PrgParam->SetTickAtConnect(99);
    }
};

// The program's log lines of a scope (informational and warnings).
class LogLines {
public:
    // Installing the handler returns the one it replaces, which is kept for the destructor. While
    // this object lives, messages go to Collect alone and are not passed on to the earlier
    // handler.
    LogLines() { m_previous = qInstallMessageHandler(&LogLines::Collect); }
    // The old handler goes back before the list is emptied, so no later message lands in the
    // cleared list. The list is shared by the whole program, so keep just one LogLines alive at a
    // time: the end of a second one would empty the lines of the first.
    ~LogLines()
    {
        qInstallMessageHandler(m_previous);
        Lines().clear();
    }
    // A copy would put the handler back and clear the lines a second time, so copying is ruled
    // out.
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;
    // Qt takes a plain function pointer as message handler, which cannot carry an object. The
    // lines therefore live in a function-local static that Collect and the tests both reach.
    static QStringList& Lines()
    {
        static QStringList lines;
        return lines;
    }

private:
    static void Collect(QtMsgType type, const QMessageLogContext&, const QString& text)
    {
        if (type == QtInfoMsg || type == QtWarningMsg)
            Lines().append(text);
    }
    QtMessageHandler m_previous = nullptr;
};

}  // namespace

// Walks one table of folder routines and compares each with its full path. The paths fall under
// four roots: the program folder, the shared folder, the install folder and, for the version
// backup, the user's home.
TEST_F(Folders, EveryDerivedFolder)
{
    const QString prog = path(QStringLiteral("prog"));
    const QString shared = path(QStringLiteral("shared"));
    const QString inst = path(QStringLiteral("install"));
    struct Case {
        const char* name;
        // std::function lets plain routines stand in the same column as lambdas that supply
        // arguments, such as the kind "P" and year 2008 that lead to PU/2008.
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
        {"ImagesDir", ImagesDir, prog + "/DATAPRG/OBRAZY"},
        {"GDataImageDir", GDataImageDir, prog + "/DATAPRG/OBRAZY/GDATA"},
        {"AccountingImageDir", AccountingImageDir, prog + "/DATAPRG/OBRAZY/UC"},
        {"ExamplesImageDir", ExamplesImageDir, prog + "/DATAPRG/OBRAZY/UC/PRIKLADY"},
        {"NewFirmaImageRootDir", NewFirmaImageRootDir, prog + "/DATAPRG/OBRAZY/UC/NOVA"},
        {"NewFirmaCommonImageDir", NewFirmaCommonImageDir, prog + "/DATAPRG/OBRAZY/UC/NOVA/SPOLECNE"},
        {"NewFirmaYearImageDir", [] { return NewFirmaYearImageDir(QStringLiteral("P"), 2008); },
         prog + "/DATAPRG/OBRAZY/UC/NOVA/PU/2008"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString value = c.routine();
        EXPECT_EQ(value, c.expected);
        // A doubled slash would show that a root was joined with its trailing slash still on it.
        // Checking each value catches this even if the expected text were built with the same
        // slip.
        EXPECT_FALSE(value.contains(QStringLiteral("//")));
    }
    EXPECT_EQ(AccountingImageName(), QStringLiteral("UC"));
}

// Maps the kind letter to an image folder, once for example companies and once for new ones. The
// two differ only for "J", which takes JU as an example but the common SPOLECNE folder when new.
// "R" and "V" share PURozPri. Letters are compared with case, so "j" falls to DU just as an empty
// kind does.
TEST_F(Folders, ImageFoldersByKindOfBookkeeping)
{
    struct Case {
        const char* kind;
        const char* example;
        const char* fresh;
    };
    const Case cases[] = {
        {"J", "JU", "SPOLECNE"},
        {"C", "JUNev", "JUNev"},
        {"P", "PU", "PU"},
        {"N", "PUNev", "PUNev"},
        {"R", "PURozPri", "PURozPri"},
        {"V", "PURozPri", "PURozPri"},
        {"H", "DU", "DU"},
        {"j", "DU", "DU"},
        {"", "DU", "DU"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(ExampleFirmaImageDir(QString::fromUtf8(c.kind)), ExamplesImageDir() + "/" + c.example);
        EXPECT_EQ(NewFirmaImageDir(QString::fromUtf8(c.kind)), NewFirmaImageRootDir() + "/" + c.fresh);
    }
    EXPECT_EQ(NewFirmaImageDir(QStringLiteral("J")), NewFirmaCommonImageDir());
}

// While a company is open its own templates folder wins. Setting an empty folder must bring back
// the shared default, or templates of a closed company would stay in use.
TEST_F(Folders, TemplatesFollowTheOpenCompany)
{
    SetOpenFirmaTemplatesDir(path(QStringLiteral("prog/DATA/F1/Vzory")));
    EXPECT_EQ(TemplatesDir(), path(QStringLiteral("prog/DATA/F1/Vzory")));
    SetOpenFirmaTemplatesDir({});
    EXPECT_EQ(TemplatesDir(), path(QStringLiteral("shared/DATAPRG/Vzory")));
}

// A company folder name has to be a single plain component, because it is joined to the DATA
// folder. Leading dots are refused too, so a stage folder such as .nova-x1Y2z3 cannot pass for a
// company. For a refused name LocalDataSubdir gives an empty string, not a path, and callers have
// to expect that.
TEST_F(Folders, CompanyFolderNameIsOneComponent)
{
    for (const char* bad : {"", ".", "..", "../x", "a/b", "/etc", " F1", "a:b", ".nova-x1Y2z3", ".skryta"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(IsValidFirmaFolderName(QString::fromUtf8(bad)));
        EXPECT_EQ(LocalDataSubdir(QString::fromUtf8(bad)), QString());
    }
    // Inner spaces and accented letters are allowed; only a space at the start is among the
    // refused names above.
    EXPECT_TRUE(IsValidFirmaFolderName(QStringLiteral("Firma Novák")));
}

// With no log set, writing a line still returns true and does nothing, so callers may log without
// asking first. Setting a name places the file in the current work folder, and clearing it stops
// the writing but leaves the file on disk.
TEST_F(Folders, WorkLogWritesOnlyWhileSet)
{
    EXPECT_TRUE(WriteWorkLogLine(QStringLiteral("nic")));
    EXPECT_EQ(WorkLogFileName(), QString());
    // The work folder is made here before the log is used, so the file has a place to go.
    QDir().mkpath(CurrentWorkDir());
    SetWorkLogFile(QStringLiteral("prevod.log"));
    EXPECT_EQ(WorkLogFileName(), CurrentWorkDir() + QStringLiteral("/prevod.log"));
    EXPECT_TRUE(WriteWorkLogLine(QStringLiteral("řádek 1")));
    EXPECT_TRUE(WriteWorkLogLine(QStringLiteral("řádek 2")));
    ClearWorkLogFile();
    EXPECT_TRUE(WriteWorkLogLine(QStringLiteral("po vymazání")));
    QFile log(CurrentWorkDir() + QStringLiteral("/prevod.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // Both lines are there in order, each ended by CR LF and encoded as UTF-8. The lines written
    // before the name was set and after it was cleared are absent.
    EXPECT_EQ(QString::fromUtf8(log.readAll()), QStringLiteral("řádek 1\r\nřádek 2\r\n"));
}

// Covers clean-up of stage folders, which hold half-made data until a creation or restore is
// finished. A folder counts as stale only if its name is that of a stage and no running process
// holds its lock. Stages are looked for in local and shared companies, reports, user views and
// work folders, some of them one level down.
TEST_F(Folders, StaleStagesGoWhereverAKilledRunLeftThemAndTheLogSaysSo)
{
    // Makes a folder, with one file in it if a name is given, and returns its path so that calls
    // can stand directly in the lists below. A stage with content shows that clean-up removes
    // whole trees and not just empty folders.
    const auto make = [](const QString& dir, const char* file = nullptr) {
        EXPECT_TRUE(QDir().mkpath(dir));
        if (file)
            pelorn::data::test::WriteFile(dir + QLatin1Char('/') + QLatin1String(file), "data");
        return dir;
    };
    // What killed runs left: no process holds their locks.
    const QStringList stale{
        make(LocalCompaniesDir() + QStringLiteral("/.obnova-a1B2c3"), "Pelorn-L.db"),
        make(SharedCompaniesDir() + QStringLiteral("/.nova-d4E5f6"), "Pelorn-S.db"),
        make(ReportsDir() + QStringLiteral("/Faktury/.obnova-r1S2t3"), "faktura.txt"),
        make(UserViewsDir() + QStringLiteral("/.obnova-v1W2x3"), "pohled.txt"),
        make(WorkRootDir() + QStringLiteral("/Wrk7/.obnova-w1Y2z3"), "spojena-zaloha.zip"),
    };
    // What runs that still work hold, and what is no stage at all.
    const pelorn::TStageDir creating(LocalCompaniesDir(), QString::fromLatin1(kNewFirmaStagePrefix));
    // Both TStageDir objects must live until the end of the test. They stand for work in progress,
    // and their folders are kept only because they are still held.
    const pelorn::TStageDir restoring(make(WorkRootDir() + QStringLiteral("/Wrk8")),
                                      QString::fromLatin1(kRestoreStagePrefix));
    // Besides the two held stages, these are near misses: an ordinary company, a hidden folder
    // without a stage prefix, and obnova-stara, which lacks the leading dot. Loosening the name
    // match would delete one of them.
    const QStringList kept{
        creating.Path(),
        restoring.Path(),
        make(LocalCompaniesDir() + QStringLiteral("/ALFA"), "Pelorn-S.db"),
        make(LocalCompaniesDir() + QStringLiteral("/.skryta")),
        make(WorkRootDir() + QStringLiteral("/Wrk7/obnova-stara"), "poznamka.txt"),
    };

    // Collecting starts only after the folders are made, so the lines checked below come from the
    // clean-up alone.
    const LogLines log;
    QStringList cleaned = CleanStaleStages();
    // Both lists are sorted because the order in which folders are found is not part of the
    // contract.
    cleaned.sort();
    QStringList expected = stale;
    expected.sort();
    EXPECT_EQ(cleaned, expected);
    for (const QString& dir : stale) {
        SCOPED_TRACE(dir.toStdString());
        EXPECT_FALSE(QFileInfo::exists(dir));
        // The filter must give exactly one line with this exact text, so a folder removed without
        // a message, or reported twice, fails as well.
        EXPECT_EQ(LogLines::Lines().filter(dir),
                  QStringList{
                      QStringLiteral("Odstraněna pracovní složka přerušeného zakládání firmy nebo obnovy dat: ") + dir})
            << LogLines::Lines().join(u'\n').toStdString();
    }
    for (const QString& dir : kept) {
        SCOPED_TRACE(dir.toStdString());
        EXPECT_TRUE(QFileInfo(dir).isDir());
        EXPECT_TRUE(LogLines::Lines().filter(dir).isEmpty());
    }
    // A second run finds nothing: the stale folders are gone and the held ones are still held.
    EXPECT_TRUE(CleanStaleStages().isEmpty());
}

// A folder on the command line comes first and loses its trailing slash, so that later joins do
// not double it. Without that argument the program folder is Pelorn under the user's data folder,
// which on this platform follows XDG_DATA_HOME.
TEST_F(Folders, ProgramFolderFromTheCommandLineOrTheUserDataFolder)
{
    InitProgramDir({QStringLiteral("pelorn"), path(QStringLiteral("acc")) + QStringLiteral("/")});
    EXPECT_EQ(ProgramDir(), path(QStringLiteral("acc")));
    EXPECT_EQ(ProgramDataDir(), path(QStringLiteral("acc/DATAPRG")));
    const QByteArray previous = qgetenv("XDG_DATA_HOME");
    // An unset variable and one set to an empty string both read as empty bytes. The flag keeps
    // them apart so that the environment is put back exactly as it was.
    const bool hadPrevious = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", path(QStringLiteral("xdg")).toUtf8());
    InitProgramDir({QStringLiteral("pelorn")});
    if (hadPrevious)
        qputenv("XDG_DATA_HOME", previous);
    else
        qunsetenv("XDG_DATA_HOME");
    // The variable has already been restored here, so this passes only if InitProgramDir settled
    // the folder at the time of the call.
    EXPECT_EQ(ProgramDir(), path(QStringLiteral("xdg/Pelorn")));
}

// --- the companies table ----------------------------------------------------------------

namespace {

using pelorn::data::test::ProgramDataTest;

// A valid local company with values that are easily damaged in storage: accented letters,
// milliseconds (345) and a note with a CR LF inside. Tests alter single fields of it, so a change
// here reaches most of the table tests below.
TFirmaRow SampleRow(const QString& oznaceni)
{
    TFirmaRow row;
    row.Oznaceni = oznaceni;
    row.Nazev = QStringLiteral("Řeznictví Šťastný s.r.o.");
    row.TypOrganizace = QStringLiteral("P");
    row.DatumOtevUcetKnih = QDate(2008, 1, 1);
    row.Adresar = QStringLiteral("Firma1");
    row.KdyPouziti = QDateTime(QDate(2008, 3, 4), QTime(10, 11, 12, 345));
    row.SitovaData = false;
    row.Ulice = QStringLiteral("Dlouhá");
    row.Misto = QStringLiteral("Čáslav");
    row.ICO = QStringLiteral("12345678");
    row.BaUcet = QStringLiteral("19-123457/0800");
    row.PlatDPH = true;
    row.AktualJazVer = true;
    row.Poznamka = QStringLiteral("první řádek\r\ndruhý řádek");
    return row;
}

class FirmaTable : public ProgramDataTest {
protected:
    // Without a field this counts the whole table; with one it counts the rows where that field
    // equals the value. The delete test uses it to look at the tables directly and not through
    // TDbFirma.
    qint64 count(const QString& table, const QString& field = {}, int value = 0)
    {
        if (field.isEmpty())
            return programDb().rowCount(table);
        return programDb().rowCount(table, pelorn::db::SqlBuilder::equals({field}, {value}));
    }
    // Reads the name by its own query because ReadFirma also returns stations, and the
    // failed-write test has dropped the station table by the time it asks.
    QString nazevOf(int id)
    {
        pelorn::db::SqlBuilder q;
        q.raw(QStringLiteral("select Nazev from "))
            .ident(programDb().requireTable(QStringLiteral("GFIRMY.DB")))
            .raw(QStringLiteral(" where Id = "))
            .value(id);
        return programDb().scalar(q).toString();
    }
    TDbFirma m_db;
};

}  // namespace

// Follows one company through insert, read, rewrite and a read of an ID that does not exist. ID 0
// asks for a new one, and in an empty table the first is 2, so after the insert NewId() gives 3.
TEST_P(FirmaTable, WritesReadsAndRewritesOneRowWithItsStations)
{
    EXPECT_EQ(m_db.NewId(), 2);
    const TFirmaRow row = SampleRow(QStringLiteral("Šťastný"));
    // The empty station and the second S1 are there to be dropped: four entries go in and S1, S2
    // come back.
    const int id =
        m_db.WriteFirma(0, row, {QStringLiteral("S1"), QString(), QStringLiteral("S2"), QStringLiteral("S1")});
    ASSERT_EQ(id, 2) << m_db.LastError().toStdString();
    EXPECT_EQ(m_db.NewId(), 3);

    TFirmaRow read;
    QStringList stations;
    ASSERT_TRUE(m_db.ReadFirma(id, read, stations));
    EXPECT_EQ(read, row);
    EXPECT_EQ(stations, (QStringList{QStringLiteral("S1"), QStringLiteral("S2")}));

    TFirmaRow changed = row;
    changed.Nazev = QStringLiteral("Nový název");
    // An invalid date has to come back invalid, not as some default day, so that a cleared field
    // stays cleared.
    changed.DatumOtevUcetKnih = QDate();
    EXPECT_EQ(m_db.WriteFirma(id, changed, {QStringLiteral("S3")}), id);
    EXPECT_EQ(count(QStringLiteral("GFIRMY.DB")), 1);
    ASSERT_TRUE(m_db.ReadFirma(id, read, stations));
    EXPECT_EQ(read.Nazev, QStringLiteral("Nový název"));
    EXPECT_FALSE(read.DatumOtevUcetKnih.isValid());
    // The station list given to a rewrite replaces the stored one. S1 and S2 are gone, not joined
    // by S3.
    EXPECT_EQ(stations, QStringList{QStringLiteral("S3")});

    // A failed read must also reset both outputs. They still hold the company read just before,
    // and a caller that missed the false result would otherwise go on with the wrong one.
    EXPECT_FALSE(m_db.ReadFirma(99, read, stations));
    EXPECT_EQ(read, TFirmaRow());
    EXPECT_TRUE(stations.isEmpty());
}

// Texts that are too long are cut and stored, not refused: 60 characters become 50 in Oznaceni, 10
// digits become 8 in ICO, and a station of 45 characters becomes 38.
TEST_P(FirmaTable, CutsTextsAndStationsToTheirFieldSizes)
{
    TFirmaRow row = SampleRow(QString(60, QLatin1Char('O')));
    row.ICO = QStringLiteral("1234567890");
    const QString longStation(45, QLatin1Char('s'));
    const int id = m_db.WriteFirma(7, row, {longStation});
    ASSERT_EQ(id, 7) << m_db.LastError().toStdString();  // a positive ID without a row is inserted with it
    TFirmaRow read;
    QStringList stations;
    ASSERT_TRUE(m_db.ReadFirma(id, read, stations));
    EXPECT_EQ(read.Oznaceni, QString(50, QLatin1Char('O')));
    EXPECT_EQ(read.ICO, QStringLiteral("12345678"));
    EXPECT_EQ(stations, QStringList{longStation.left(38)});
}

// Dropping the station table makes the second write fail partway. The company row and its stations
// have to be saved as one unit, so the old name must still be there afterwards, with -1 returned
// and the reason in LastError().
TEST_P(FirmaTable, FailedWriteChangesNothingAndSaysWhy)
{
    const int id = m_db.WriteFirma(0, SampleRow(QStringLiteral("Alfa")), {QStringLiteral("S1")});
    ASSERT_EQ(id, 2);
    programDb().dropTable(QStringLiteral("GFIRMAST"));
    TFirmaRow changed = SampleRow(QStringLiteral("Alfa"));
    changed.Nazev = QStringLiteral("Jiný");
    EXPECT_EQ(m_db.WriteFirma(id, changed, {QStringLiteral("S1")}), -1);
    EXPECT_TRUE(m_db.LastError().startsWith(QStringLiteral("Firmu Alfa se nepodařilo uložit. ")))
        << m_db.LastError().toStdString();
    EXPECT_EQ(nazevOf(id), SampleRow(QString()).Nazev);
}

// The time of last use is written to its own field and not by saving a whole row read earlier.
// Otherwise a station that merely opens a company would undo the new name and the second station
// that another one had stored in the meantime.
TEST_P(FirmaTable, LastUseIsStoredAloneOverOtherStationsChanges)
{
    const int id = m_db.WriteFirma(0, SampleRow(QStringLiteral("Alfa")), {QStringLiteral("S1")});
    TFirmaRow other = SampleRow(QStringLiteral("Alfa"));
    other.Nazev = QStringLiteral("Změněno jinou stanicí");
    ASSERT_EQ(m_db.WriteFirma(id, other, {QStringLiteral("S1"), QStringLiteral("S2")}), id);

    const QDateTime now(QDate(2008, 5, 6), QTime(7, 8, 9, 10));
    ASSERT_TRUE(m_db.UpdateKdyPouziti(id, now)) << m_db.LastError().toStdString();
    TFirmaRow read;
    QStringList stations;
    ASSERT_TRUE(m_db.ReadFirma(id, read, stations));
    EXPECT_EQ(read.KdyPouziti, now);
    EXPECT_EQ(read.Nazev, QStringLiteral("Změněno jinou stanicí"));
    EXPECT_EQ(stations.size(), 2);

    // An update that meets no row is reported as a failure with a message, not passed over as
    // done.
    EXPECT_FALSE(m_db.UpdateKdyPouziti(99, now));
    EXPECT_EQ(m_db.LastError(), QStringLiteral("Firma s ID 99 neexistuje."));
}

TEST_P(FirmaTable, NewIdsStayUniqueWhenTwoStationsCreateAtOnce)
{
    // Station A holds an uncommitted company with ID 2 while station B
    // creates one: B must not end with A's ID.
    pelorn::db::Session otherSession;
    // The second station needs its own session and connection to the same data, the same schema on
    // the server or the same file, for the two transactions to be able to meet.
    pelorn::db::Database other(QStringLiteral("PelornGS"), &otherSession);
    if (GetParam() == pelorn::data::test::Engine::Postgres)
        other.setServer(qEnvironmentVariable("PELORN_TEST_PG"), m_schema);
    else
        other.setPath(programDb().path());
    other.open();
    TDbFirma stationB(&other);

    QStringList fields = TFirmaRow::FieldNames();
    fields.prepend(QStringLiteral("Id"));
    QVariantList values = SampleRow(QStringLiteral("A")).Values();
    values.prepend(2);
    // The row goes in by a plain insert inside this transaction, so ID 2 is taken but not yet
    // visible to the other connection until the commit below.
    auto tx = programDb().begin();
    programDb().exec(
        pelorn::db::SqlBuilder::insert(programDb().requireTable(QStringLiteral("GFIRMY.DB")), fields, values));
    int idB = 0;
    std::thread b([&] { idB = stationB.WriteFirma(0, SampleRow(QStringLiteral("B")), {QStringLiteral("S2")}); });
    // Gives the thread time to reach its write while the transaction is still open. If the thread
    // were slower it would find ID 2 committed and still get 3, so the pause decides how hard the
    // test presses and not whether it passes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    tx.commit();
    // idB is written by the thread, so it may be read only after the join.
    b.join();
    EXPECT_EQ(idB, 3) << stationB.LastError().toStdString();
    EXPECT_EQ(count(QStringLiteral("GFIRMY.DB")), 2);
}

// Two companies get the same station name, the same user and the same right, so only the company
// ID tells their rows apart. A delete that missed one table or left out the condition on the
// company shows up in one of the two groups of counts.
TEST_P(FirmaTable, DeleteTakesTheRowStationsAndUsersAccessOfThatCompanyOnly)
{
    const int a = m_db.WriteFirma(0, SampleRow(QStringLiteral("A")), {QStringLiteral("S1"), QStringLiteral("S2")});
    const int b = m_db.WriteFirma(0, SampleRow(QStringLiteral("B")), {QStringLiteral("S1")});
    pelorn::db::Database& d = programDb();
    for (int firma : {a, b}) {
        d.exec(pelorn::db::SqlBuilder::insert(d.requireTable(QStringLiteral("GUSRFI.DB")),
                                              {QStringLiteral("UserID"), QStringLiteral("FirmaID")}, {5, firma}));
        d.exec(pelorn::db::SqlBuilder::insert(d.requireTable(QStringLiteral("GUSRRI.DB")),
                                              {QStringLiteral("UserID"), QStringLiteral("FirmaID"),
                                               QStringLiteral("EntitaID"), QStringLiteral("RightID")},
                                              {5, firma, 1010, 12}));
    }
    m_db.Delete(a);
    EXPECT_EQ(count(QStringLiteral("GFIRMY.DB"), QStringLiteral("Id"), a), 0);
    EXPECT_EQ(count(QStringLiteral("GFIRMAST.DB"), QStringLiteral("FirmaId"), a), 0);
    EXPECT_EQ(count(QStringLiteral("GUSRFI.DB"), QStringLiteral("FirmaID"), a), 0);
    EXPECT_EQ(count(QStringLiteral("GUSRRI.DB"), QStringLiteral("FirmaID"), a), 0);
    EXPECT_EQ(count(QStringLiteral("GFIRMY.DB"), QStringLiteral("Id"), b), 1);
    EXPECT_EQ(count(QStringLiteral("GFIRMAST.DB"), QStringLiteral("FirmaId"), b), 1);
    EXPECT_EQ(count(QStringLiteral("GUSRFI.DB"), QStringLiteral("FirmaID"), b), 1);
    EXPECT_EQ(count(QStringLiteral("GUSRRI.DB"), QStringLiteral("FirmaID"), b), 1);
}

// A station sees only the companies that list it. The first flag asks for local companies and the
// second for networked ones, and with both set the names come with the networked ones first.
TEST_P(FirmaTable, ListsNetworkedThenLocalCompaniesOfTheStation)
{
    const auto add = [&](const char* oznaceni, bool shared, const QStringList& stations) {
        TFirmaRow row = SampleRow(QString::fromUtf8(oznaceni));
        row.SitovaData = shared;
        return m_db.WriteFirma(0, row, stations);
    };
    // Stations are stored cut to 38 characters, so the 40-character name has to be cut in the same
    // way before it is compared, or a machine with a long name would find no companies.
    const QString station(40, QLatin1Char('x'));  // used up to 38 characters
    const int localA = add("Místní", false, {station.left(38)});
    const int netB = add("Sdílená", true, {station.left(38), QStringLiteral("S2")});
    add("Jinde sdílená", true, {QStringLiteral("S2")});
    add("Jinde místní", false, {QStringLiteral("S2")});

    TdbFirmy list;
    const std::vector<std::pair<QString, int>> both = list.ListOznaceni(true, true, station);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both[0], std::make_pair(QStringLiteral("Sdílená"), netB));
    EXPECT_EQ(both[1], std::make_pair(QStringLiteral("Místní"), localA));
    EXPECT_EQ(list.ListOznaceni(true, false, station).size(), 1u);
    EXPECT_EQ(list.ListOznaceni(false, true, station).at(0).second, netB);
    EXPECT_TRUE(list.ListOznaceni(true, true, QStringLiteral("S3")).empty());
    const std::unique_ptr<TIdList> ids = list.ListIds(true, true, station);
    // The ID list has an order of its own: here the local company, made first and so with the
    // lower ID, comes before the networked one, the reverse of the list of names.
    EXPECT_EQ(ids->Ids(), (std::vector<int>{localA, netB}));
}

// Company a was used exactly 7 days after its backup, from noon on the 10th to noon on the 17th,
// which is not yet too long. Company b was used at midnight on the 18th, 7.5 days after. One such
// company in the list is enough for a yes.
TEST_P(FirmaTable, TellsWhetherAListedCompanyNeedsABackup)
{
    TFirmaRow row = SampleRow(QStringLiteral("A"));
    row.KdyZaloha = QDateTime(QDate(2008, 1, 10), QTime(12, 0));
    row.KdyPouziti = QDateTime(QDate(2008, 1, 17), QTime(12, 0));
    const int a = m_db.WriteFirma(0, row, {QStringLiteral("S1")});
    row.KdyPouziti = QDateTime(QDate(2008, 1, 18), QTime(0, 0));
    const int b = m_db.WriteFirma(0, row, {QStringLiteral("S1")});
    TdbFirmy list;
    TIdList onlyA;
    onlyA.Add(a);
    EXPECT_FALSE(list.AnyNeedsBackup(onlyA, 7));
    TIdList both;
    both.Add(a);
    both.Add(b);
    EXPECT_TRUE(list.AnyNeedsBackup(both, 7));
}

// The tables exist at the start, are dropped and then made again by CreateTables(). The check
// compares their structure with the description in the code, and the final write shows that the
// new tables work and that numbering starts at 2 again.
TEST_P(FirmaTable, CreatesAndDescribesItsTwoTables)
{
    EXPECT_TRUE(m_db.TablesExist());
    EXPECT_TRUE(m_db.CheckTable());
    programDb().dropTable(QStringLiteral("GFIRMY"));
    programDb().dropTable(QStringLiteral("GFIRMAST"));
    EXPECT_FALSE(m_db.TablesExist());
    m_db.CreateTables();
    EXPECT_TRUE(m_db.TablesExist());
    EXPECT_TRUE(m_db.CheckTable());
    EXPECT_TRUE(TDbFirma::CheckTableInfo(programDb(), TDbFirma::StationTableName(), m_db.StationTableInfo().get()));
    EXPECT_EQ(m_db.WriteFirma(0, SampleRow(QStringLiteral("A")), {QStringLiteral("S1")}), 2);
}

// Supplies the engine parameter for the whole FirmaTable suite. GoogleTest joins tests and
// parameters when the program starts, so the TEST_P cases further down are covered as well.
PELORN_DATA_BOTH_ENGINES(FirmaTable);

// The limit is passed only when the last use is later than the backup plus 7 days. From midnight
// on the 10th, midnight on the 17th is still in time and noon that day is not. A company used but
// never backed up needs a backup; one with no recorded use does not.
TEST(FirmaBackup, IntervalInWallClockDays)
{
    const QDateTime day10(QDate(2008, 1, 10), QTime(0, 0));
    struct Case {
        QDateTime zaloha;
        QDateTime pouziti;
        bool needs;
    };
    const Case cases[] = {
        {day10, QDateTime(QDate(2008, 1, 17), QTime(0, 0)), false},
        {day10, QDateTime(QDate(2008, 1, 17), QTime(12, 0)), true},
        {QDateTime(), QDateTime(QDate(2008, 1, 17), QTime(12, 0)), true},
        {day10, QDateTime(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pouziti.toString().toStdString());
        EXPECT_EQ(FirmaNeedsBackup(c.zaloha, c.pouziti, 7), c.needs);
    }
}

// --- company data files and tables ------------------------------------------------------

namespace {

QStringList NamesOf(const TDataFiles& files)
{
    QStringList names;
    for (const TDataFile& f : files.Files())
        names.append(f.Name);
    return names;
}

}  // namespace

TEST_F(Folders, DataFilesGatherThePartsFilesOnly)
{
    const QString src = path(QStringLiteral("src"));
    // The files to be left out stand beside those to be taken: a bitmap among the templates, a
    // Paradox lock file, a database one folder too deep and a text file in a data folder.
    for (const char* name : {"Vzory/faktura.txt", "Vzory/logo.bmp", "Pelorn-S.db", "LDATA/S/LROZVRH.DB",
                             "LDATA/S/lmemo.mb", "LDATA/S/PDOXUSRS.LCK", "LDATA/S/sub/deep.db", "CDATA/S/CPOKL.DB",
                             "LDATA/L/Pelorn-L.db", "MDATA/S/readme.txt"})
        pelorn::data::test::WriteFile(src + "/" + name, name);

    // The flag chooses the part. True gathers the shared files from the S folders, the templates
    // and Pelorn-S.db; false gathers only the local files under LDATA/L.
    const TDataFiles shared(src, {}, true);
    EXPECT_EQ(shared.Folders(), (QStringList{"LDATA/", "CDATA/", "KDATA/", "JDATA/", "SDATA/", "MDATA/"}));
    QStringList names = NamesOf(shared);
    names.sort();
    EXPECT_EQ(names, (QStringList{"CDATA/S/CPOKL.DB", "LDATA/S/LROZVRH.DB", "LDATA/S/lmemo.mb", "Pelorn-S.db",
                                  "Vzory/faktura.txt"}));
    EXPECT_EQ(shared.SourceFileName(0), src + "/" + shared.Files().at(0).Name);

    const TDataFiles local(src, {}, false);
    EXPECT_EQ(local.Folders(), QStringList{"LDATA/"});
    EXPECT_EQ(NamesOf(local), QStringList{"LDATA/L/Pelorn-L.db"});

    // A filter entry matches a table name without its extension and without regard to case. With a
    // filter set, the templates and Pelorn-S.db are left out too.
    const TDataFiles filtered(src, {QStringLiteral("lrozvrh")}, true);
    EXPECT_EQ(NamesOf(filtered), QStringList{"LDATA/S/LROZVRH.DB"});
    // A source folder that does not exist gives an empty list and no error, so callers have to
    // check for emptiness if it matters to them.
    EXPECT_TRUE(TDataFiles(path(QStringLiteral("missing")), {}, true).Files().empty());
}

// X.DB and x.db count as the same file, so the merge leaves two entries and not three. The common
// one now comes from b, while ONLYA.DB still comes from a.
TEST_F(Folders, DataFilesMergeReplacesTheSourceOfAFileInBoth)
{
    pelorn::data::test::WriteFile(path("a/LDATA/S/X.DB"), "a");
    pelorn::data::test::WriteFile(path("a/LDATA/S/ONLYA.DB"), "a");
    pelorn::data::test::WriteFile(path("b/LDATA/S/x.db"), "b");
    TDataFiles files(path("a"), {}, true);
    files.Merge(TDataFiles(path("b"), {}, true));
    ASSERT_EQ(files.Files().size(), 2u);
    QStringList sources;
    for (int i = 0; i < 2; ++i)
        sources.append(pelorn::data::test::ReadFile(files.SourceFileName(i)));
    sources.sort();
    EXPECT_EQ(sources, (QStringList{"a", "b"}));
}

// Takes a copy through its cases: existing files kept, then replaced, then a target that must not
// be written. ForceFolders has to come first, since CopyTo does not make missing folders, as the
// last check shows.
TEST_F(Folders, DataFilesCopyKeepsOrReplacesExistingTargets)
{
    pelorn::data::test::WriteFile(path("src/LDATA/S/A.DB"), "new");
    pelorn::data::test::WriteFile(path("src/Vzory/t.txt"), "vzor");
    const TDataFiles files(path("src"), {}, true);
    const QString dest = path(QStringLiteral("dest"));
    ASSERT_TRUE(files.ForceFolders(dest));
    // The whole set of folders is made, even those for which the source has no files, so a new
    // company has them from the start.
    for (const char* folder : {"Vzory", "LDATA/S", "CDATA/S", "KDATA/S", "JDATA/S", "SDATA/S", "MDATA/S"})
        EXPECT_TRUE(QFileInfo(dest + "/" + folder).isDir()) << folder;

    pelorn::data::test::WriteFile(dest + "/LDATA/S/A.DB", "old");
    EXPECT_TRUE(files.CopyTo(dest, false));
    // Keeping an existing file still counts as success: the old content stays, while the template
    // that was not there yet is copied.
    EXPECT_EQ(pelorn::data::test::ReadFile(dest + "/LDATA/S/A.DB"), "old");
    EXPECT_EQ(pelorn::data::test::ReadFile(dest + "/Vzory/t.txt"), "vzor");
    EXPECT_TRUE(files.CopyTo(dest, true));
    EXPECT_EQ(pelorn::data::test::ReadFile(dest + "/LDATA/S/A.DB"), "new");

    // A target that is a link is never written through.
    pelorn::data::test::WriteFile(path("elsewhere.db"), "keep");
    // The file has to go first because QFile::link does not replace an existing one. The copy must
    // then fail even with replacing allowed, and the file behind the link must keep its content.
    QFile::remove(dest + "/LDATA/S/A.DB");
    ASSERT_TRUE(QFile::link(path("elsewhere.db"), dest + "/LDATA/S/A.DB"));
    EXPECT_FALSE(files.CopyTo(dest, true));
    EXPECT_EQ(pelorn::data::test::ReadFile(path("elsewhere.db")), "keep");

    // A target folder that cannot take the file is not "in place".
    EXPECT_FALSE(files.CopyTo(path("nowhere"), false));
}

// Makes all of a company's tables in one folder that serves as both its shared and its local part,
// and follows the progress reports on the way.
TEST_F(Folders, MakesTheCompanysTablesWithProgress)
{
    TDbFirma db;
    QList<QList<int>> reports;
    QStringList tables;
    // The callback gets two kinds of report. A step of 0 or more is overall progress, and a
    // negative step with a table name says which table is being made. Its return value decides
    // whether the work goes on.
    db.SetProgressCallback([&](int step, int subStep, const QString& table, int total) {
        if (step >= 0)
            reports.append({step, subStep, total});
        else if (!table.isEmpty())
            tables.append(table);
        return true;
    });
    const QString local = path(QStringLiteral("prog/DATA/F1"));
    ASSERT_TRUE(db.MakeFirmaTables(local, local));
    // Steps run from 0 to 7 of 7 with both ends reported, which makes eight reports, not seven.
    EXPECT_EQ(reports.size(), 8);
    EXPECT_EQ(reports.first(), (QList<int>{0, 0, 7}));
    EXPECT_EQ(reports.last(), (QList<int>{7, 0, 7}));
    EXPECT_TRUE(tables.contains(QStringLiteral("LKLICE.DB"), Qt::CaseInsensitive));
    EXPECT_TRUE(QFileInfo(local + "/LDATA/L/Pelorn-L.db").isFile());
    EXPECT_TRUE(QFileInfo(local + "/Pelorn-S.db").isFile());
    EXPECT_TRUE(QFileInfo(local + "/MDATA/S").isDir());
    EXPECT_TRUE(TDbFirma::HasLedgerData(local));
    EXPECT_FALSE(TDbFirma::HasLedgerData(path(QStringLiteral("prog/DATA/F2"))));

    int calls = 0;
    // The third call returns false, and the making of tables then stops and reports failure.
    db.SetProgressCallback([&](int, int, const QString&, int) { return ++calls < 3; });
    EXPECT_FALSE(db.MakeFirmaTables(path(QStringLiteral("prog/DATA/F3")), {}));
}

// Deletion is limited to direct subfolders of the companies folder, since a wrong path here would
// remove other data. Each refusal leaves the folder next to it untouched, and a company folder
// that is already gone counts as deleted.
TEST_F(Folders, DeletesOnlyCompanyFoldersInsideTheCompaniesFolder)
{
    const QString root = LocalCompaniesDir();
    const QString outside = path(QStringLiteral("prog/outside"));
    pelorn::data::test::WriteFile(root + "/F1/LDATA/L/Pelorn-L.db", "x");
    pelorn::data::test::WriteFile(outside + "/keep.txt", "x");
    QString error;
    EXPECT_TRUE(DeleteFirmaFolder(root + "/F1", root, error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(root + "/F1"));
    EXPECT_TRUE(DeleteFirmaFolder(root + "/F1", root, error));  // nothing to do

    // This path begins with the text of the companies folder but leads out of it, so comparing the
    // beginning of the path is not enough.
    EXPECT_FALSE(DeleteFirmaFolder(root + "/../outside", root, error));
    EXPECT_EQ(error, QStringLiteral("Složka %1 neleží ve složce dat firem %2; data nebyla smazána.")
                         .arg(root + "/../outside", root));
    EXPECT_FALSE(DeleteFirmaFolder(outside, root, error));
    // Here the last component itself is no valid folder name, which is refused with a message of
    // its own.
    EXPECT_FALSE(DeleteFirmaFolder(root + "/..", root, error));
    EXPECT_EQ(error, QStringLiteral("Název složky dat firmy „..“ není platný; data nebyla smazána."));
    EXPECT_FALSE(DeleteFirmaFolder(root, root, error));
    EXPECT_FALSE(DeleteFirmaFolder({}, root, error));
    EXPECT_EQ(error, QStringLiteral("Složka dat firmy není určena; data nebyla smazána."));
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep.txt"));

    // A company folder that is a link: the link goes, never what it points to.
    ASSERT_TRUE(QFile::link(outside, root + "/F2"));
    EXPECT_TRUE(DeleteFirmaFolder(root + "/F2", root, error)) << error.toStdString();
    EXPECT_FALSE(QFileInfo(root + "/F2").isSymLink());
    EXPECT_TRUE(QFileInfo::exists(outside + "/keep.txt"));
}

// --- shared parts on the database server -------------------------------------------------

TEST_F(Folders, ServerSchemaOfACompanyIsMadeFromItsFolderAndInstallation)
{
    // The schema name is built as a fixed prefix, a readable part and 12 characters of hash. In
    // "Firma Á-1" the space, the accented letter and the hyphen each become an underscore, giving
    // firma___1. Such replacements make different names look the same, so the hash has to tell
    // them apart. These exact values must hold: with a changed rule, existing companies would no
    // longer find their schemas.
    const QString program = QStringLiteral("pelorn_gdata_s");
    EXPECT_EQ(FirmaServerSchema(QStringLiteral("Firma Á-1"), program),
              QStringLiteral("pelorn_firma_firma___1_25ea6349ee7e"));
    // The readable part stops at 24 characters; the hash still tells names apart.
    EXPECT_EQ(FirmaServerSchema(QStringLiteral("abcdefghijklmnopqrstuvwxyz0123"), program),
              QStringLiteral("pelorn_firma_abcdefghijklmnopqrstuvwx_4db6d38a7e48"));
    // Folder names are compared without case.
    EXPECT_EQ(FirmaServerSchema(QStringLiteral("FIRMA á-1"), program),
              FirmaServerSchema(QStringLiteral("firma Á-1"), program));
    // Names that read alike, and another installation, give other schemas.
    EXPECT_NE(FirmaServerSchema(QStringLiteral("Firma A-1"), program),
              FirmaServerSchema(QStringLiteral("Firma Á-1"), program));
    // The program's own schema goes into the hash, so two installations on one server can have
    // companies in folders of the same name without sharing data.
    EXPECT_NE(FirmaServerSchema(QStringLiteral("FIRMA"), program),
              FirmaServerSchema(QStringLiteral("FIRMA"), QStringLiteral("jina")));

    // Quotes, semicolons and spaces in a folder name must not reach the schema name. The length
    // stays bounded as well: 13 characters of prefix, at most 24 readable ones, an underscore and
    // 12 of hash make 50.
    const QString quote = FirmaServerSchema(QStringLiteral("a\"; drop schema public; --"), program);
    EXPECT_LE(quote.size(), 63);  // the server's identifier limit
    for (const QChar c : quote)
        EXPECT_TRUE((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'_') << quote.toStdString();

    for (const char* bad : {"", "..", "a/b", " x"}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(FirmaServerSchema(QString::fromUtf8(bad), program), QString());
    }
    // Without a program schema there is no server to hold the company, and the empty result says
    // so.
    EXPECT_EQ(FirmaServerSchema(QStringLiteral("FIRMA"), QString()), QString());
}

namespace {

// A table with a field of every type, and one field of each side the other lacks.
pelorn::db::TableDef AllTypesTable(bool source)
{
    using pelorn::db::FieldType;
    pelorn::db::TableDescBuilder b;
    b.NewTableDesc(QStringLiteral("Typy.DB"), 2048);
    b.AddFieldDesc(QStringLiteral("Id"), FieldType::Int32);
    b.AddFieldDesc(QStringLiteral("Text"), FieldType::String, 40);
    b.AddFieldDesc(QStringLiteral("Datum"), FieldType::Date);
    b.AddFieldDesc(QStringLiteral("Cas"), FieldType::Time);
    b.AddFieldDesc(QStringLiteral("Okamzik"), FieldType::Timestamp);
    b.AddFieldDesc(QStringLiteral("Ano"), FieldType::Bool);
    b.AddFieldDesc(QStringLiteral("Male"), FieldType::Int16);
    b.AddFieldDesc(QStringLiteral("Cislo"), FieldType::Float);
    b.AddFieldDesc(QStringLiteral("Castka"), FieldType::Money);
    b.AddFieldDesc(QStringLiteral("Poznamka"), FieldType::BlobMemo, 10);
    b.AddFieldDesc(QStringLiteral("Data"), FieldType::BlobBinary, 0);
    // The field that only one side has shows that the copy goes by field name and takes just the
    // common ones. Copying by position or with all source fields would fail on it.
    b.AddFieldDesc(source ? QStringLiteral("JenZdroj") : QStringLiteral("JenCil"), FieldType::String, 10);
    b.AddPrimaryKey({QStringLiteral("Id")});
    return b.Finish();
}

// The order matters: the row of values and the column numbers in the copy test below both follow
// this list, so a new field has to be added in all three places.
const QStringList kAllTypesFields = {QStringLiteral("Id"),       QStringLiteral("Text"),    QStringLiteral("Datum"),
                                     QStringLiteral("Cas"),      QStringLiteral("Okamzik"), QStringLiteral("Ano"),
                                     QStringLiteral("Male"),     QStringLiteral("Cislo"),   QStringLiteral("Castka"),
                                     QStringLiteral("Poznamka"), QStringLiteral("Data")};

}  // namespace

// Rows go from a file to the engine of the run and back, every type intact.
TEST_P(FirmaTable, CopiesRowsFieldByFieldBetweenEngines)
{
    using pelorn::db::Database;
    Database file;
    pelorn::db::DatabaseOptions options = Database::defaultOptions();
    options.create = true;
    file.setOptions(options);
    file.setPath(path(QStringLiteral("zdroj/Pelorn-S.db")));
    file.open();
    file.createTable(AllTypesTable(true));
    // Each value is one that a careless conversion would change: an apostrophe, a leap day,
    // milliseconds, a negative number, a fraction with no exact decimal form and a line break. The
    // byte array is given its length of 3 because it begins with a zero byte, at which a plain C
    // string would end.
    const QVariantList full = {1,
                               QStringLiteral("Žluťoučký kůň's"),
                               QDate(2008, 2, 29),
                               QTime(23, 59, 58, 125),
                               QDateTime(QDate(2008, 3, 4), QTime(10, 11, 12, 345)),
                               true,
                               -7,
                               1.0 / 3.0,
                               1234.56,
                               QStringLiteral("řádek\r\nřádek"),
                               QByteArray("\x00\x01\xff", 3)};
    file.exec(pelorn::db::SqlBuilder::insert(QStringLiteral("Typy"),
                                             kAllTypesFields + QStringList{QStringLiteral("JenZdroj")},
                                             full + QVariantList{QStringLiteral("x")}));
    // In the second row only Id is set. Its other fields must arrive as null and not as zero or
    // empty text.
    file.exec(pelorn::db::SqlBuilder::insert(QStringLiteral("Typy"), {QStringLiteral("Id")}, {2}));

    Database& engine = programDb();
    engine.createTable(AllTypesTable(false));
    engine.exec(pelorn::db::SqlBuilder::insert(QStringLiteral("Typy"), {QStringLiteral("Id")}, {99}));  // replaced
    // Tables are matched without regard to case or the .DB ending, and Chybi, a name that neither
    // side has, is passed over without an error.
    CopyFirmaRows(file, engine, {QStringLiteral("typy.db"), QStringLiteral("Chybi")});

    Database back;
    back.setOptions(options);
    back.setPath(path(QStringLiteral("zpet/Pelorn-S.db")));
    back.open();
    back.createTable(AllTypesTable(true));
    CopyFirmaRows(engine, back, {});  // every table of the target

    // The same checks run on the middle and the last database, so a failure tells whether the
    // value was lost on the way in or on the way back.
    for (Database* db : {&engine, &back}) {
        SCOPED_TRACE(db->displayName().toStdString());
        EXPECT_EQ(db->rowCount(QStringLiteral("Typy")), 2);
        pelorn::db::SqlBuilder q;
        q.raw(QStringLiteral("select ")).identList(kAllTypesFields).raw(QStringLiteral(" from Typy order by Id"));
        pelorn::db::Statement st = db->prepare(q);
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.integer(0), 1);
        EXPECT_EQ(st.text(1), full[1].toString());
        EXPECT_EQ(st.date(2), full[2].toDate());
        EXPECT_EQ(st.time(3), full[3].toTime());
        EXPECT_EQ(st.timestamp(4), full[4].toDateTime());
        EXPECT_TRUE(st.boolean(5));
        EXPECT_EQ(st.integer(6), -7);
        EXPECT_DOUBLE_EQ(st.real(7), 1.0 / 3.0);
        EXPECT_DOUBLE_EQ(st.real(8), 1234.56);
        EXPECT_EQ(st.text(9), full[9].toString());
        EXPECT_EQ(st.blob(10), full[10].toByteArray());
        ASSERT_TRUE(st.next());
        EXPECT_EQ(st.integer(0), 2);
        for (int c = 1; c < kAllTypesFields.size(); ++c)
            EXPECT_TRUE(st.isNull(c)) << c;
    }
    // A field the source lacks keeps its default.
    pelorn::db::SqlBuilder noValue;
    noValue.raw(QStringLiteral("JenCil is null"));
    EXPECT_EQ(engine.rowCount(QStringLiteral("Typy"), noValue), 2);

    // An emptied source table leaves its target table empty too.
    file.exec(QStringLiteral("delete from Typy"));
    CopyFirmaRows(file, engine, {QStringLiteral("Typy")});
    EXPECT_EQ(engine.rowCount(QStringLiteral("Typy")), 0);
}

// Dropping a schema deletes a company's shared data for good, so the refusals are tried first: a
// program without a server, a company without networked data, an unknown ID, a schema shared with
// another company and one still in use.
TEST_P(FirmaTable, DropsOnlyTheSchemaOfItsNetworkedCompanyRow)
{
    TFirmaRow row;
    row.Oznaceni = QStringLiteral("Síťová");
    row.Adresar = QStringLiteral("SITOVA");
    row.SitovaData = true;
    const int id = m_db.WriteFirma(0, row, {QStringLiteral("A")});
    ASSERT_GT(id, 0);
    if (GetParam() == pelorn::data::test::Engine::Sqlite) {
        EXPECT_FALSE(m_db.DropFirmaSchema(id));
        EXPECT_EQ(m_db.LastError(),
                  QStringLiteral("Data programu nejsou na databázovém serveru; schéma firmy Síťová nelze odstranit."));
        // The exception is caught by hand because its message is checked as well; ADD_FAILURE
        // covers the case where nothing is thrown.
        try {
            OpenFirmaSharedDatabase(path(QStringLiteral("x")), QStringLiteral("pelorn_firma_x"), true);
            ADD_FAILURE() << "opened a server schema without a server";
        } catch (const pelorn::Exception& e) {
            EXPECT_EQ(
                e.message(),
                QStringLiteral("Data programu nejsou na databázovém serveru; data firmy ze serveru nelze otevřít."));
        }
        return;
    }
    const QString schema = FirmaServerSchema(row.Adresar, programDb().serverSchema());
    // Tests for the schema by opening it without creating it. Only the code for a missing database
    // counts as absence; any other engine error fails the test, so a lost connection is not taken
    // for a dropped schema.
    const auto schemaExists = [&] {
        try {
            OpenFirmaSharedDatabase({}, schema, false, true);
            return true;
        } catch (const pelorn::db::EngineError& e) {
            EXPECT_EQ(e.code(), pelorn::db::EngineErrorCode::DatabaseMissing);
            return false;
        }
    };
    {
        // The connection is closed at the end of this block. Left open, it would count as a
        // station using the company and block the drop.
        const auto made = OpenFirmaSharedDatabase({}, schema, true);
        made->exec(QStringLiteral("create table Zkouska (Id integer)"));
    }
    ASSERT_TRUE(schemaExists());

    // This row has the same folder as the networked company but keeps its data locally, so it has
    // no schema to drop. It stays in the table to the end, and the final drop still succeeds, so
    // only networked rows count as sharing a schema.
    TFirmaRow local = row;
    local.Oznaceni = QStringLiteral("Místní");
    local.SitovaData = false;
    const int localId = m_db.WriteFirma(0, local, {QStringLiteral("A")});
    EXPECT_FALSE(m_db.DropFirmaSchema(localId));
    EXPECT_EQ(m_db.LastError(), QStringLiteral("Firma Místní nemá síťová data; na serveru nemá žádné schéma."));
    EXPECT_FALSE(m_db.DropFirmaSchema(999));
    EXPECT_EQ(m_db.LastError(), QStringLiteral("Firma s ID 999 neexistuje."));

    // Another networked row whose folder differs only in case maps to the same schema.
    TFirmaRow twin = row;
    twin.Adresar = QStringLiteral("sitova");
    const int twinId = m_db.WriteFirma(0, twin, {QStringLiteral("B")});
    EXPECT_FALSE(m_db.DropFirmaSchema(id));
    EXPECT_EQ(m_db.LastError(),
              QStringLiteral("Schéma %1 na databázovém serveru sdílí i jiná firma; data nebyla smazána.").arg(schema));
    // The twin has to go before the next step, so that the refusal there comes from the open
    // connection and not from the shared schema.
    m_db.Delete(twinId);

    {
        // A station that has the company open keeps its schema.
        const auto station = OpenFirmaSharedDatabase({}, schema, false);
        EXPECT_FALSE(m_db.DropFirmaSchema(id));
        EXPECT_TRUE(m_db.LastError().startsWith(QStringLiteral(
            "Data firmy na databázovém serveru se nepodařilo smazat. Data firmy na databázovém serveru")))
            << m_db.LastError().toStdString();
        EXPECT_TRUE(schemaExists());
    }
    EXPECT_TRUE(m_db.DropFirmaSchema(id)) << m_db.LastError().toStdString();
    EXPECT_FALSE(schemaExists());
    EXPECT_TRUE(programDb().tableExists(QStringLiteral("GFIRMY.DB")));  // the program's schema stays
    EXPECT_TRUE(m_db.DropFirmaSchema(id));                              // nothing left to drop
}

// A creation marks its schema with the installation and with the key of the session making it.
// Clean-up may drop a schema only if the mark is this installation's, the session has ended, no
// company row uses it, nobody has it open and its name is that of a company schema. Each kept
// schema below breaks one of these conditions.
TEST_P(FirmaTable, OnlyProvablyStaleSchemasOfKilledCreationsAreDropped)
{
    if (GetParam() != pelorn::data::test::Engine::Postgres) {
        EXPECT_TRUE(m_db.CleanStaleFirmaSchemas().isEmpty());
        return;
    }
    const QString program = programDb().serverSchema();
    // The mark separates its parts with spaces, and written as hex the installation's name cannot
    // contain one.
    const QString ours = QString::fromLatin1(program.toUtf8().toHex());
    // A key no program holds any more: a connection's that has ended.
    std::int64_t deadKey = 0;
    {
        // The connection exists only to give its key and ends with the block, which leaves a key
        // that was real but belongs to nobody any more.
        pelorn::db::Session session;
        pelorn::db::Database gone(QStringLiteral("PelornGS"), &session);
        gone.setServer(qEnvironmentVariable("PELORN_TEST_PG"), m_schema);
        gone.open();
        deadKey = gone.serverSessionKey();
    }
    // The server may take a moment to end a session after the client has closed it. The loop waits
    // up to 100 times 50 ms, about 5 seconds, and the check after it stops the test if the key is
    // still alive.
    for (int i = 0; i < 100 && programDb().serverSessionAlive(deadKey); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_FALSE(programDb().serverSessionAlive(deadKey));
    const std::int64_t liveKey = programDb().serverSessionKey();
    ASSERT_TRUE(programDb().serverSessionAlive(liveKey));

    const auto schemaOf = [&](const char* folder) { return FirmaServerSchema(QString::fromLatin1(folder), program); };
    const auto make = [&](const QString& schema, const QString& comment) {
        programDb().exec(QStringLiteral("create schema ") + pelorn::db::quoteIdentifier(schema));
        if (!comment.isEmpty())
            programDb().exec(QStringLiteral("comment on schema ") + pelorn::db::quoteIdentifier(schema) +
                             QStringLiteral(" is ") + pelorn::db::quoteLiteral(comment));
        return schema;
    };
    // Builds the mark in the form the clean-up reads: a fixed word, the installation and the
    // session key. A change to that form has to be made here too, or the stale schemas would no
    // longer be recognised.
    const auto mark = [](const QString& installation, std::int64_t key) {
        return QStringLiteral("pelorn-nova %1 %2").arg(installation).arg(key);
    };
    const QString killed = make(schemaOf("ZABITA"), mark(ours, deadKey));
    const QString opened = make(schemaOf("OTEVRENA"), mark(ours, deadKey));
    const QStringList kept{
        make(schemaOf("ZIVA"), mark(ours, liveKey)),  // a creation at work
        make(schemaOf("CIZI"), mark(QString::fromLatin1(QByteArray("jina_instalace").toHex()), deadKey)),
        make(schemaOf("REGISTROVANA"), mark(ours, deadKey)),                           // its company's row was stored
        make(schemaOf("BEZZNACKY"), {}),                                               // data a deleted company kept
        make(QStringLiteral("jine_%1").arg(m_schema.right(40)), mark(ours, deadKey)),  // not a company's
    };
    TFirmaRow row;
    row.Oznaceni = QStringLiteral("Registrovaná");
    // The folder is written in small letters here and in capitals for the schema above, so the row
    // protects the schema only if names are compared without case.
    row.Adresar = QStringLiteral("registrovana");
    row.SitovaData = true;
    ASSERT_GT(m_db.WriteFirma(0, row, {QStringLiteral("A")}), 0);

    const LogLines log;
    {
        // A station that has the schema open keeps it for now.
        const auto station = OpenFirmaSharedDatabase({}, opened, false);
        EXPECT_EQ(m_db.CleanStaleFirmaSchemas(), QStringList{killed});
        EXPECT_TRUE(TDbFirma::HasServerSchema(opened));
    }
    // Once the station has closed its connection, the next run drops the schema it had to leave
    // before. Clean-up can therefore be repeated and catches up later.
    EXPECT_EQ(m_db.CleanStaleFirmaSchemas(), QStringList{opened});
    EXPECT_FALSE(TDbFirma::HasServerSchema(killed));
    EXPECT_FALSE(TDbFirma::HasServerSchema(opened));
    for (const QString& schema : kept) {
        SCOPED_TRACE(schema.toStdString());
        EXPECT_TRUE(TDbFirma::HasServerSchema(schema));
        // The test made these schemas itself and nothing above removed them, so each is dropped
        // here once it has been shown to survive.
        programDb().exec(QStringLiteral("drop schema ") + pelorn::db::quoteIdentifier(schema) +
                         QStringLiteral(" cascade"));
    }
    // Clean-up ran twice but each dropped schema is reported once, in the run that removed it.
    EXPECT_EQ(LogLines::Lines().filter(QStringLiteral("Odstraněno schéma %1, ").arg(killed)).size(), 1)
        << LogLines::Lines().join(u'\n').toStdString();
    EXPECT_EQ(LogLines::Lines().filter(QStringLiteral("Odstraněno schéma %1, ").arg(opened)).size(), 1);
}

// Creating a company in a folder whose schema already belongs to a stored company must fail before
// anything is written. The table with one row stands for that company's data and shows afterwards
// whether it was touched.
TEST_P(FirmaTable, NewCompanyNeverTakesOverTheSchemaOfAnotherCompany)
{
    if (GetParam() != pelorn::data::test::Engine::Postgres)
        GTEST_SKIP() << "company schemas exist only with the program's tables on a server";
    TFirmaRow row;
    row.Oznaceni = QStringLiteral("Stará");
    row.Adresar = QStringLiteral("STARA");
    row.SitovaData = true;
    ASSERT_GT(m_db.WriteFirma(0, row, {QStringLiteral("A")}), 0);
    const QString schema = FirmaServerSchema(row.Adresar, programDb().serverSchema());
    {
        const auto made = OpenFirmaSharedDatabase({}, schema, true);
        made->exec(QStringLiteral("create table Zkouska (Id integer)"));
        made->exec(QStringLiteral("insert into Zkouska (Id) values (7)"));
    }
    // Names the schema in which m_db is to create the shared part. It stays set on the object, so
    // it is cleared again after the attempt.
    m_db.SetServerSchemas(schema, {});
    try {
        m_db.CreateFromNewImage(QStringLiteral("P"), 2008, true, path(QStringLiteral("shared/DATA/STARA")),
                                path(QStringLiteral("prog/DATA/STARA")));
        ADD_FAILURE() << "the other company's schema was overwritten";
    } catch (const pelorn::Exception& e) {
        EXPECT_EQ(
            e.message(),
            QStringLiteral("Schéma %1 na databázovém serveru patří jiné firmě; data nebyla přepsána.").arg(schema));
    }
    m_db.SetServerSchemas({}, {});
    const auto kept = OpenFirmaSharedDatabase({}, schema, false);
    // The row counted here was written before the attempt, so finding it shows that the tables
    // were neither dropped nor made anew.
    EXPECT_EQ(kept->rowCount(QStringLiteral("Zkouska")), 1);
    EXPECT_FALSE(QFileInfo::exists(path(QStringLiteral("shared/DATA/STARA/Vzory"))));  // nothing of it was written
    kept->exec(QStringLiteral("drop schema ") + pelorn::db::quoteIdentifier(schema) + QStringLiteral(" cascade"));
}
