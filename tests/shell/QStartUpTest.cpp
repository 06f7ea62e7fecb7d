/*
 * Takes a start-up object through Start, Run and Shutdown and checks what each stage shows the
 * user and leaves behind. The fixture supplies the surroundings: message boxes are recorded in
 * m_boxes and answered from its answers, the logon goes through m_prompt, and the message loop is
 * counted in m_loops. Tests that need existing data call RunOnce first, then alter the
 * configuration file, the database or the administrator's password before a second start. What a
 * stage leaves is read from the started marker in the configuration file, the instance folders on
 * disk and globals such as CurrentUser and fmMain. The ProgramServices tests at the end need only
 * an application object.
 */
#include "shell/QStartUp.h"
#include "StartUpTestSupport.h"

#include "shell/QFGrMapa.h"
#include "shell/QMainCommands.h"

#include "admin/forms/QFLogon.h"
#include "admin/forms/QFPrgsUdrzba.h"
#include "admin/forms/QFUdrzba.h"
#include "data/DataModG.h"
#include "data/DataTestSupport.h"
#include "data/QBoFirma.h"
#include "data/QBoLogon.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDb.h"
#include "data/QDbFirma.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FVerInfo.h"
#include "foundation/forms/FormsTestSupport.h"
#include "platform/db/Database.h"
#include "platform/db/Storage.h"
#include "shell/QFMain.h"
#include "framework/QFAbsMdi.h"
#include "framework/QFormServices.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <deque>

// The program version the start-up compares the data with.
PELORN_VERSION_RESOURCE(pelornStartUpTestVersion, "10.2.0.100",
                        "FileVersion\0"
                        "10.2.0.100\0");

namespace pelorn::shell {
namespace {

using data::PrgParam;

using namespace test;

// Start brings the program up to a logged-on user and a main window, Run works through the message
// loop and drops the window, and Shutdown empties the marker and removes the folders. The
// expectations after each call pin down which stage does what, so moving work between stages shows
// up here.
TEST_F(StartUp, FreshInstallationComesUpAndEndsCleanly)
{
    auto s = NewStartUp();
    ASSERT_EQ(s->Start(), TStartUpResult::LoggedOn) << m_boxes.texts.join(u'|').toStdString();
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << m_boxes.texts.join(u'|').toStdString();
    // The reference database was built on the splash's progress bar.
    EXPECT_TRUE(QFileInfo(data::GDataImageDir()).isDir());
    // The splash is already gone when Start returns, as the null progress pointer below shows, so
    // the bar's last values come from the fixture. 20 of 20 means the progress ran to its end.
    EXPECT_EQ(m_splashMaximum, 20);
    EXPECT_EQ(m_splashValue, 20);
    EXPECT_EQ(s->SplashProgress(), nullptr);
    // Nobody had to be asked: the administrator without a password is alone.
    EXPECT_EQ(m_prompt.asked, 0);
    EXPECT_TRUE(data::CurrentUser->LoggedOn());
    EXPECT_EQ(data::CurrentUser->ID(), 1);
    ASSERT_NE(s->MainForm(), nullptr);
    EXPECT_EQ(fmMain, s->MainForm());
    // Menu updates stay suspended from Start until Run, which lifts the suspension; the same flag
    // is checked again after the loop.
    EXPECT_TRUE(MenuUpdateSuspended);
    // A filled marker means a run is under way. Only an orderly end empties it, which is how a
    // later start can tell that the last run broke off.
    EXPECT_FALSE(Marker().isEmpty());
    // Both paths are copied while the run is alive, because they are needed after Shutdown to show
    // that the folders are gone.
    const QString privateDir = PrgParam->PrivateDir();
    const QString workDir = PrgParam->WorkDir();
    EXPECT_TRUE(QFileInfo(privateDir).isDir());

    s->Run();
    EXPECT_EQ(m_loops, 1);
    EXPECT_FALSE(MenuUpdateSuspended);
    EXPECT_EQ(s->MainForm(), nullptr);

    s->Shutdown();
    EXPECT_TRUE(Marker().isEmpty());
    EXPECT_FALSE(data::CurrentUser->LoggedOn());
    EXPECT_FALSE(QFileInfo::exists(privateDir));
    EXPECT_FALSE(QFileInfo::exists(workDir));
    EXPECT_FALSE(QFileInfo::exists(data::WorkRootDir()));
    // The configuration file must outlive the shutdown, since the marker and the settings for the
    // next start are kept in it.
    EXPECT_TRUE(QFileInfo(ConfigFile()).isFile());
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << m_boxes.texts.join(u'|').toStdString();
}

// On the first start no company exists yet: the program map comes up on its
// administration sheet, whose first item starts the new-company wizard. Once
// a company exists the program asks about opening it instead.
TEST_F(StartUp, AFirstStartShowsTheProgramMapWhereACompanyIsMade)
{
    UseBuiltReferenceDatabase();
    // An ASSERT inside a helper returns only from that helper, so the test has to ask for a fatal
    // failure itself before it goes on.
    ASSERT_FALSE(HasFatalFailure());
    auto s = NewStartUp();
    QString sheet;
    bool wizardItemEnabled = false;
    bool mapActive = false;
    // The lambda takes the place of the message loop, the only stretch in which the restored
    // windows can be looked at. The findings are copied to locals, and the main window is closed
    // here because no user does it. Without a map the locals keep their starting values and the
    // checks below fail.
    s->SetMessageLoop([&] {
        if (fmGrMapa) {
            sheet = fmGrMapa->GetCurrentPageId();
            const TGrMapaItem* item = fmGrMapa->FindItem(QStringLiteral("SpravaZavedeniNoveDomacnosti"));
            // The null test comes first, so an item that is not found gives false instead of being
            // dereferenced.
            wizardItemEnabled = item && item->Visible && item->Tag == 1;
            mapActive = ActiveMdiForm() == fmGrMapa.data();
        }
        s->MainForm()->close();
    });
    ASSERT_EQ(s->Start(), TStartUpResult::LoggedOn) << m_boxes.texts.join(u'|').toStdString();
    s->Run();
    s->Shutdown();
    EXPECT_EQ(sheet, QStringLiteral("IdSprava"));
    EXPECT_TRUE(wizardItemEnabled);
    EXPECT_TRUE(mapActive);
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << m_boxes.texts.join(u'|').toStdString();
}

// The first start writes nothing beside the program, which may be installed
// in a read-only folder: the data images it builds and everything else go to
// the user's program data folder.
TEST_F(StartUp, TheFirstStartWritesNothingBesideTheProgram)
{
    RunOnce(true);
    QStringList written;
    // Hidden entries and subfolders are included, so a dot file or a file deep in a new folder
    // would be found as well.
    QDirIterator it(data::InstallDir(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        written << it.next();
    EXPECT_TRUE(written.isEmpty()) << written.join(u'|').toStdString();
    // The slash is part of the prefix, so a neighbouring folder whose name merely begins with
    // "prog" would not pass.
    EXPECT_TRUE(data::GDataImageDir().startsWith(path(QStringLiteral("prog")) + QLatin1Char('/')))
        << data::GDataImageDir().toStdString();
    EXPECT_TRUE(QFileInfo(data::GDataImageDir()).isDir());
}

TEST_F(StartUp, ADisplayOfSixteenColoursRefusesAndOpensTheDisplaySettings)
{
    // Depth is in bits per pixel: 4 bits give 16 colours and are refused, 8 bits give the required
    // 256 and pass. 4 must come first, because it expects no configuration file and no work
    // folder, and the successful run at 8 writes a configuration.
    for (int depth : {4, 8}) {
        SCOPED_TRACE(depth);
        m_depth = depth;
        m_settingsShown = 0;
        m_boxes.texts.clear();
        // The refused start ends before it needs any data, so only the start that goes through
        // gets the ready-made database.
        if (depth != 4)
            UseBuiltReferenceDatabase();
        auto s = NewStartUp();
        const TStartUpResult result = s->Start();
        if (depth == 4) {
            EXPECT_EQ(result, TStartUpResult::Refused);
            ASSERT_EQ(m_boxes.texts.size(), 1);
            EXPECT_TRUE(m_boxes.texts[0].startsWith(
                QStringLiteral("Program nelze spustit.\n\nProgram vyžaduje minimálně 256 barev.")));
            EXPECT_EQ(m_settingsShown, 1);
            // Refused before anything else: no configuration read or
            // written, no marker, no folder made.
            EXPECT_FALSE(QFileInfo::exists(ConfigFile()));
            EXPECT_FALSE(QFileInfo::exists(data::WorkRootDir()));
            EXPECT_FALSE(s->DataConnected());
        } else {
            EXPECT_EQ(result, TStartUpResult::LoggedOn) << m_boxes.texts.join(u'|').toStdString();
            EXPECT_EQ(m_settingsShown, 0);
            s->Run();
            s->Shutdown();
        }
    }
}

TEST_F(StartUp, TheProgramDataFolderMayNotLieInTheTemporaryFolder)
{
    // A variable that is not set gives a null array, an empty one does not. The destructor below
    // needs that difference to unset the variable or put the old value back.
    const QByteArray savedTmp = qgetenv("TMPDIR");
    // Restoring in a destructor also covers an ASSERT that leaves the test early; otherwise later
    // tests in this process would keep the changed temporary folder.
    struct RestoreTmp {
        QByteArray value;
        ~RestoreTmp()
        {
            if (value.isNull())
                qunsetenv("TMPDIR");
            else
                qputenv("TMPDIR", value);
        }
    } restore{savedTmp};

    struct Case {
        const char* name;
        const char* temp;     // the temporary folder
        const char* program;  // the program folder
        bool refused;
    };
    // The first row makes the data folder the temporary folder itself, the second puts it below.
    // In the third, "tmpdata" begins with the letters of "tmp" but is a sibling, so a plain
    // comparison of path beginnings would refuse it wrongly.
    const Case cases[] = {
        {"DataFolderIsTheTemporaryFolder", "same/DATAPRG", "same", true},
        {"DataFolderBelowTheTemporaryFolder", "tmp", "tmp/prog", true},
        {"SiblingWithTheSameBeginningPasses", "tmp", "tmpdata", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString temp = path(QString::fromLatin1(c.temp));
        ASSERT_TRUE(QDir().mkpath(temp));
        // Both folders are set before the start-up object is made, so the whole start sees the
        // folders of this case.
        qputenv("TMPDIR", temp.toLocal8Bit());
        data::SetProgramDir(path(QString::fromLatin1(c.program)));
        m_boxes.texts.clear();

        auto s = NewStartUp();
        const TStartUpResult result = s->Start();
        if (c.refused) {
            EXPECT_EQ(result, TStartUpResult::Refused);
            // The message names resolved paths, so links in the test folder's path must be
            // resolved here too. The canonical path of something that does not exist is empty, so
            // this also relies on both folders being there.
            const QString folder = QFileInfo(data::ProgramDataDir()).canonicalFilePath();
            const QString canonicalTemp = QFileInfo(temp).canonicalFilePath();
            EXPECT_EQ(m_boxes.texts,
                      QStringList{QStringLiteral("Program nelze spustit.\n\nSložka s nastavením a daty programu leží "
                                                 "v dočasné složce, jejíž obsah systém maže.\nSložka programu: %1\n"
                                                 "Dočasná složka: %2\n\nNastavte složku dat programu mimo dočasnou "
                                                 "složku (proměnná XDG_DATA_HOME nebo nastavení programu).")
                                      .arg(folder, canonicalTemp)});
            // Refused before the data connection: no marker, no instance folder.
            EXPECT_TRUE(Marker().isEmpty());
            EXPECT_FALSE(QFileInfo::exists(data::WorkRootDir()));
        } else {
            EXPECT_EQ(result, TStartUpResult::LoggedOn) << m_boxes.texts.join(u'|').toStdString();
            s->Run();
            s->Shutdown();
        }
        // The shared database is closed after each case because the next one moves the program
        // folder.
        data::CloseProgramSharedDatabase();
    }
}

TEST_F(StartUp, AbnormalEndOfTheLastRunIsAskedAbout)
{
    // One complete run first gives the later starts a configuration and data, so the abnormal end
    // is the only thing they have to ask about.
    RunOnce();
    const QString stale = QStringLiteral("1.1.2008 10:20:30");
    const QString question = QStringLiteral(
        "Program byl nestandardně ukončen.\nDatum posledního spuštění: 1.1.2008 10:20:30\nDoporučujeme provést "
        "kontrolu dat.\nChcete spustit program na kontrolu a opravu dat?\n\nAno - spustí program na kontrolu a "
        "opravu dat\nNe - spustí program bez kontroly dat\nStorno - ukončí se");

    struct Case {
        const char* name;
        int answer;
        TStartUpResult result;
        QStringList boxes;
        bool markerKept;  // still the stale text afterwards
    };
    // Storno ends the start and leaves the old marker, so the next start would ask again. Ne goes
    // on and replaces it with a marker of its own. The third answer, Ano, has a test to itself
    // below.
    const Case cases[] = {
        {"Cancel", IDCANCEL, TStartUpResult::Refused, {question}, true},
        {"No", IDNO, TStartUpResult::LoggedOn, {question}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TExIniFile ini(ConfigFile());
        ini.WriteString(QStringLiteral("AppStarted"), QStringLiteral("Kdy"), stale);
        ini.UpdateFile();
        m_boxes.texts.clear();
        m_boxes.answers = {c.answer};

        auto s = NewStartUp();
        EXPECT_EQ(s->Start(), c.result);
        EXPECT_EQ(m_boxes.texts, c.boxes);
        // Cancelling happens before the data are connected, so there is nothing to run or shut
        // down in this branch.
        if (c.markerKept) {
            EXPECT_EQ(Marker(), stale);
            EXPECT_FALSE(s->DataConnected());
        } else {
            // The run goes on with the marker of this start.
            EXPECT_FALSE(Marker().isEmpty());
            EXPECT_NE(Marker(), stale);
            s->Run();
            s->Shutdown();
            EXPECT_TRUE(Marker().isEmpty());
        }
    }
}

// "Ano" to the abnormal-end question checks and repairs the data with the
// program's own data maintenance, opened after the logon on the program
// data; the marker is emptied at the end only when the maintenance ran, so
// a start whose maintenance was cancelled (or never came) asks again.
TEST_F(StartUp, YesOpensTheDataMaintenanceAfterTheLogon)
{
    RunOnce();
    struct Case {
        const char* name;
        bool run;          // OK in the options window (else Storno)
        bool cancelLogon;  // the maintenance never comes
        bool markerEmptied;
    };
    // Only the first row carries the maintenance through, and only there is the marker emptied. In
    // the other two the repair is still due at the end, although the program itself shut down in
    // order.
    const Case cases[] = {
        {"Run", true, false, true},
        {"Cancelled", false, false, false},
        {"NoLogon", false, true, false},  // last: it protects the logon
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A marker set without a run behind it looks to the next start like a run that broke off.
        PrgParam->SetStartedMarker();
        m_boxes.texts.clear();
        m_boxes.answers = {IDYES};
        if (c.cancelLogon) {
            // The logon asks only when the administrator has a password.
            data::TBoUser admin(data::DbUser);
            admin.SetID(1);
            // The record is loaded before the password is set, so that saving changes the password
            // and keeps the administrator's other fields.
            admin.Load();
            admin.SetPassword(QStringLiteral("tajne"));
            ASSERT_EQ(admin.Save(), 1);
            data::CloseProgramSharedDatabase();
        }
        m_prompt.cancel = c.cancelLogon;

        // The flags work as latches. The timer fires every 20 ms while a window stays open, and
        // without them the same button would be clicked again and again.
        bool shown = false;
        bool loggedOnThen = false;
        bool mainWindowThen = false;
        bool protocolShown = false;
        // The maintenance windows are modal and hold up Run, so the test cannot act after the
        // call. A timer keeps firing in their nested loops and plays the user there.
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            QWidget* modal = QApplication::activeModalWidget();
            // Each button is clicked after this call returns: the run it
            // starts has its own loop, in which this timer must fire again.
            if (auto* options = qobject_cast<admin::TfmUdrzba*>(modal); options && options->isVisible() && !shown) {
                shown = true;
                loggedOnThen = data::CurrentUser && data::CurrentUser->LoggedOn();
                mainWindowThen = fmMain != nullptr;
                // Giving the window as context drops the click if the window is destroyed first,
                // so the captured pointer is not used after its end.
                QTimer::singleShot(0, options,
                                   [options, run = c.run] { (run ? options->btOK : options->btCancel)->click(); });
            } else if (auto* progress = qobject_cast<admin::TfmPrgsUdrzba*>(modal);
                       progress && progress->Finished() && !protocolShown) {
                protocolShown = true;
                QTimer::singleShot(0, progress, [progress] { progress->btStornoOK->click(); });
            }
        });
        poll.start(20);

        auto s = NewStartUp();
        const TStartUpResult result = s->Start();
        EXPECT_EQ(result, c.cancelLogon ? TStartUpResult::NoUser : TStartUpResult::LoggedOn)
            << m_boxes.texts.join(u'|').toStdString();
        // Start only notes that a repair is wanted. The maintenance itself opens during Run, so
        // the repair is still pending here in all three cases, also without a logon.
        EXPECT_TRUE(s->RepairPending());
        s->Run();
        poll.stop();
        EXPECT_EQ(shown, !c.cancelLogon);
        EXPECT_EQ(loggedOnThen, !c.cancelLogon);
        EXPECT_EQ(mainWindowThen, !c.cancelLogon);
        EXPECT_EQ(protocolShown, c.run);
        // The request is cleared only by a maintenance that ran: false after OK, still true after
        // Storno or a cancelled logon. Shutdown then keeps or empties the marker to match.
        EXPECT_EQ(s->RepairPending(), !c.run);
        // Only the question: no box about a program that is missing.
        EXPECT_EQ(m_boxes.texts.size(), 1) << m_boxes.texts.join(u'|').toStdString();
        s->Shutdown();
        EXPECT_EQ(Marker().isEmpty(), c.markerEmptied);
    }
    // Puts the fixture's prompt back so that it no longer cancels.
    m_prompt.cancel = false;
}

// A start refused after the data connection empties the marker, except
// when the data maintenance asked for has not run yet.
TEST_F(StartUp, ARefusedStartKeepsTheMarkerWhileTheMaintenanceIsDue)
{
    RunOnce();
    const QString file = db::storageFile(db::StoragePart::ProgramLocal, data::ProgramDataDir());
    // The two side files belong to SQLite's write-ahead log. They go first, since a log left
    // behind could supply good pages for the file damaged below.
    for (const QString& extra : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(file + extra);
    {
        QFile damaged(file);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 4096 bytes of "x" have no SQLite header, so the file exists but cannot be read as a
        // database. The block closes it, and so writes it out, before the start.
        damaged.write(QByteArray(4096, 'x'));
    }
    for (const int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDYES ? "Yes" : "No");
        PrgParam->SetStartedMarker();
        m_boxes.texts.clear();
        m_boxes.answers = {answer};
        auto s = NewStartUp();
        EXPECT_EQ(s->Start(), TStartUpResult::Refused);
        // Two boxes come in both rounds: the question about the abnormal end, then the refusal
        // because of the damaged file.
        EXPECT_EQ(m_boxes.texts.size(), 2) << m_boxes.texts.join(u'|').toStdString();
        EXPECT_EQ(s->RepairPending(), answer == IDYES);
        // After Ne no repair is due and the refused start empties the marker. After Ano the repair
        // is still due, so the marker stays and the next start asks again.
        EXPECT_EQ(Marker().isEmpty(), answer == IDNO);
    }
}

TEST_F(StartUp, DataOfAnotherMajorVersionAreRefusedAndTheMarkerEmptied)
{
    RunOnce();
    {
        db::Database& shared = data::ProgramSharedDatabase();
        // Sets the data back to version 9.4 while the program reports 10.2. The differing major
        // number is what gets the start refused.
        shared.exec(QStringLiteral("update \"%1\" set \"VersionMajor\" = 9, \"VersionMinor\" = 4")
                        .arg(shared.requireTable(QStringLiteral("GVERSION.DB"))));
        // Closing the database here lets the start open it afresh and read the changed version.
        data::CloseProgramSharedDatabase();
    }
    auto s = NewStartUp();
    EXPECT_EQ(s->Start(), TStartUpResult::Refused);
    const QString version = QStringLiteral(
                                "Složka %1 již obsahuje data\npro verzi programu 9.4,\nale vaše verze "
                                "programu je 10.2.")
                                .arg(PrgParam->NetFileDir());
    EXPECT_EQ(m_boxes.texts, QStringList{CannotStart(version)});
    EXPECT_TRUE(Marker().isEmpty());
    // The refused instance leaves no folder of its own behind.
    EXPECT_FALSE(QFileInfo::exists(data::WorkRootDir()));
}

TEST_F(StartUp, AnUnreachableSharedFolderOffersTheLocalDataForThisRunOnly)
{
    RunOnce();
    // This folder is never created, which is what makes the shared data unreachable.
    const QString away = path(QStringLiteral("server/pelorn"));
    {
        TExIniFile ini(ConfigFile());
        ini.WriteString(QStringLiteral("DataConnect"), QStringLiteral("NetFileDir"), away);
        ini.UpdateFile();
    }
    const QString offer =
        QStringLiteral(
            "Nebyla nalezena data programu %1.\n\nDoporučujeme nejprve zajistit dostupnost dat a poté program spustit "
            "znovu.\nPokud program přesto spustíte, budou použita lokální data programu \na nebude dostupný původní "
            "seznam firem.\n\nChcete program ukončit a zajistit nejprve dostupnost složky s daty?")
            .arg(away);

    // Yes: the start ends, the marker emptied.
    m_boxes.answers = {IDYES};
    {
        // The first start-up object is destroyed at the end of this block, before the second one
        // is made.
        auto s = NewStartUp();
        EXPECT_EQ(s->Start(), TStartUpResult::Refused);
        EXPECT_EQ(m_boxes.texts, QStringList{offer});
        EXPECT_TRUE(Marker().isEmpty());
    }
    // No: the run works on the program folder.
    m_boxes.texts.clear();
    m_boxes.answers = {IDNO};
    auto s = NewStartUp();
    ASSERT_EQ(s->Start(), TStartUpResult::LoggedOn) << m_boxes.texts.join(u'|').toStdString();
    EXPECT_EQ(m_boxes.texts, QStringList{offer});
    EXPECT_TRUE(s->UsingLocalDataFallback());
    // The replacement applies to the parameters in memory only; the configuration file is read
    // again at the end to show that it kept the shared folder.
    EXPECT_EQ(PrgParam->NetFileDir(), data::ProgramDir());
    s->Run();
    s->Shutdown();
    // The configuration still names the shared folder.
    TExIniFile ini(ConfigFile());
    EXPECT_EQ(ini.ReadString(QStringLiteral("DataConnect"), QStringLiteral("NetFileDir"), QString()), away);
    // The start must not create the missing folder either, or the next start would find an empty
    // one in place of the server's data.
    EXPECT_FALSE(QFileInfo::exists(away));
}

TEST_F(StartUp, TheLastCompanyOpensOnlyWhenThisStationWorksWithIt)
{
    RunOnce();
    // Saves a company with one station allowed to use it and makes its tables, so that it can
    // really be opened. The checks are EXPECTs because an ASSERT cannot be used in a function that
    // returns a value.
    auto makeFirma = [](const QString& name, const QString& station) {
        data::TBoFirma firma(&data::DbFirma());
        firma.SetOznaceni(name);
        firma.SetNazev(QStringLiteral("Firma ") + name);
        firma.SetAdresar(name);
        firma.SetTypOrganizace(QStringLiteral("P"));
        firma.SetStations({station});
        const int id = firma.Save();
        EXPECT_GT(id, 1) << firma.LastError().toStdString();
        EXPECT_TRUE(data::test::MakeFirmaTablesForTest(firma.LocalDataDir(), firma.DataDir(), firma.SharedSchema()));
        return id;
    };
    // The two companies differ in what counts here: Alfa lists this station, Beta only another
    // one. The recorded id alone must therefore not be enough to open Beta.
    const int alfa = makeFirma(QStringLiteral("Alfa"), PrgParam->IdStanice());
    const int beta = makeFirma(QStringLiteral("Beta"), QStringLiteral("JINA-STANICE"));
    // The path is kept because the cases below write the last company's id straight into this
    // user's file.
    const QString userIni = m_userIni;
    ASSERT_FALSE(userIni.isEmpty());
    data::CloseProgramSharedDatabase();
    const QString offer = QStringLiteral("Není aktivní žádná firma. Chcete otevřít dialog pro otevření dat firmy");

    struct Case {
        const char* name;
        int firmaId;
        bool opened;
    };
    // Alfa is opened, Beta is recorded but not for this station, and -1 stands for no company. The
    // last two must both end without an open company and without a refusal.
    const Case cases[] = {
        {"CompanyOfThisStation", alfa, true},
        {"CompanyOfAnotherStation", beta, false},
        {"NoCompanyRecorded", -1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        {
            TExIniFile ini(userIni);
            ini.WriteInteger(QStringLiteral("StartUp"), QStringLiteral("FirmaId"), c.firmaId);
            ini.UpdateFile();
        }
        m_boxes.texts.clear();
        auto s = NewStartUp();
        ASSERT_EQ(s->Start(), TStartUpResult::LoggedOn) << m_boxes.texts.join(u'|').toStdString();
        // A fatal check, because the next lines reach through the main window to its company.
        ASSERT_EQ(IsFirmaOpen(), c.opened) << m_boxes.texts.join(u'|').toStdString();
        if (c.opened) {
            EXPECT_EQ(s->MainForm()->Firma()->ID(), alfa);
            EXPECT_EQ(s->MainForm()->windowTitle(), QStringLiteral("Pelorn 2008, Firma Alfa"));
        }
        s->Run();
        // Without a company the user is offered the companies dialog once
        // the windows are restored.
        EXPECT_EQ(m_boxes.texts.filter(offer).size(), c.opened ? 0 : 1) << m_boxes.texts.join(u'|').toStdString();
        // Run closes the company on its way out, before Shutdown is called.
        EXPECT_FALSE(IsFirmaOpen());
        s->Shutdown();
    }
}

// A program map open at the exit comes back at the next start, also when a
// company exists (so that nothing else would bring it up); closed, it stays
// closed.
TEST_F(StartUp, TheProgramMapOpenAtExitComesBack)
{
    // The first start shows the map; the exit records it.
    RunOnce();
    const QString userIni = m_userIni;
    ASSERT_FALSE(userIni.isEmpty());
    // The default is false, so true can only come from an entry the exit wrote.
    EXPECT_TRUE(TExIniFile(userIni).ReadBool(QStringLiteral("StartUp"), QStringLiteral("TfmGrMapa"), false));
    // With a company present, the rule that shows the map on a first start no longer applies, and
    // only the recorded entry can bring it back.
    data::TBoFirma firma(&data::DbFirma());
    firma.SetOznaceni(QStringLiteral("Alfa"));
    firma.SetNazev(QStringLiteral("Firma Alfa"));
    firma.SetAdresar(QStringLiteral("Alfa"));
    firma.SetTypOrganizace(QStringLiteral("P"));
    firma.SetStations({PrgParam->IdStanice()});
    ASSERT_GT(firma.Save(), 1) << firma.LastError().toStdString();
    data::CloseProgramSharedDatabase();

    // The first round starts from the entry left by RunOnce and leaves the map open, so the exit
    // records it again. The second deletes the entry: the map must not appear, and the exit must
    // not record it.
    for (const bool recorded : {true, false}) {
        SCOPED_TRACE(recorded ? "recorded" : "not recorded");
        if (!recorded) {
            TExIniFile ini(userIni);
            ini.DeleteKey(QStringLiteral("StartUp"), QStringLiteral("TfmGrMapa"));
            ini.UpdateFile();
        }
        auto s = NewStartUp();
        bool mapShown = false;
        // Visibility is read before anything is closed. In the second round a map that came up
        // wrongly is closed here, and mapShown still reports it.
        s->SetMessageLoop([&] {
            mapShown = fmGrMapa && fmGrMapa->isVisible();
            if (!recorded && fmGrMapa)
                fmGrMapa->close();
            s->MainForm()->close();
        });
        ASSERT_EQ(s->Start(), TStartUpResult::LoggedOn) << m_boxes.texts.join(u'|').toStdString();
        s->Run();
        s->Shutdown();
        EXPECT_EQ(mapShown, recorded);
        EXPECT_EQ(TExIniFile(userIni).ReadBool(QStringLiteral("StartUp"), QStringLiteral("TfmGrMapa"), false), recorded)
            << "the exit records the map again while it is open";
    }
}

TEST_F(StartUp, GeneralDataThatCannotBeOpenedRefuseTheStart)
{
    RunOnce();
    const QString file = db::storageFile(db::StoragePart::ProgramLocal, data::ProgramDataDir());
    // As above, SQLite's log files are removed so that they cannot make up for the damaged main
    // file.
    for (const QString& extra : {QStringLiteral("-wal"), QStringLiteral("-shm")})
        QFile::remove(file + extra);
    {
        QFile damaged(file);
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(QByteArray(4096, 'x'));
    }
    auto s = NewStartUp();
    EXPECT_EQ(s->Start(), TStartUpResult::Refused);
    ASSERT_EQ(m_boxes.texts.size(), 1);
    // The text with an empty reason is the fixed beginning of the message. Being longer than that
    // shows that a reason follows, without tying the test to the database's wording.
    EXPECT_TRUE(m_boxes.texts[0].startsWith(CannotStart(QString()))) << m_boxes.texts[0].toStdString();
    EXPECT_GT(m_boxes.texts[0].size(), CannotStart(QString()).size());
    // Nothing of the start is left: splash, main window, marker, folders.
    EXPECT_EQ(s->SplashProgress(), nullptr);
    EXPECT_EQ(s->MainForm(), nullptr);
    EXPECT_EQ(data::dmG, nullptr);
    EXPECT_TRUE(Marker().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(data::WorkRootDir()));
}

// A window of the companies manager's class, made by a test module.
class TfmFirmy : public TfmAbsMdi {
    Q_OBJECT
public:
    TfmFirmy()
    {
        // Q_OBJECT in a source file needs the generated .moc file, which is included at the end;
        // without that include the class would not link.
        setObjectName(QStringLiteral("fmFirmy"));
        resize(300, 200);
    }
};

TEST_F(StartUp, RecordedWindowsAreMadeByTheirModules)
{
    RunOnce();
    {
        TExIniFile ini(m_userIni);
        // Of three entries only TfmFirmy may reach the dispatcher: the map is recorded as closed,
        // and the third window needs a company while none is open.
        ini.WriteBool(QStringLiteral("StartUp"), QStringLiteral("TfmFirmy"), true);
        ini.WriteBool(QStringLiteral("StartUp"), QStringLiteral("TfmGrMapa"), false);
        // A window that needs a company: none is open.
        ini.WriteBool(QStringLiteral("StartUp"), QStringLiteral("TfmFirmaNastaveni"), true);
        ini.WriteString(QStringLiteral("StartUp"), QStringLiteral("Active"), QStringLiteral("TfmFirmy"));
        ini.UpdateFile();
    }
    QStringList asked;
    // QPointer turns null when the window is destroyed, so the last check can tell that the window
    // did not outlive the run.
    QPointer<TfmFirmy> made;
    auto s = NewStartUp();
    bool shownInLoop = false;
    s->SetMessageLoop([&] {
        shownInLoop = made && made->isVisible();
        s->MainForm()->close();
    });
    ASSERT_EQ(s->Start(), TStartUpResult::LoggedOn) << m_boxes.texts.join(u'|').toStdString();
    // The slot of a module asked before the company windows' own, taken
    // over once the start-up has installed the modules' dispatchers.
    RegisterFormDispatcher(TFormModule::Payroll, [&](const QString& className, bool open) -> TfmAbs* {
        asked << className;
        // The dispatcher answers null for other classes and for a call that does not ask to open
        // the window, so a window is made only on a real request.
        if (className != QLatin1String("TfmFirmy") || !open)
            return nullptr;
        made = CreateForm<TfmFirmy>();
        made->show();
        return made;
    });
    // Locals are destroyed in reverse order, so this removes the dispatcher before the variables
    // its lambda refers to, also when an ASSERT leaves the test early.
    struct Unregister {
        ~Unregister() { RegisterFormDispatcher(TFormModule::Payroll, {}); }
    } unregister;
    // Nothing is restored before the logon's windows are over.
    EXPECT_TRUE(asked.isEmpty());
    s->Run();
    // Exactly one request is expected: a second one, or one for either of the other classes, would
    // lengthen the list.
    EXPECT_EQ(asked, QStringList{QStringLiteral("TfmFirmy")});
    EXPECT_TRUE(shownInLoop);
    s->Shutdown();
    EXPECT_TRUE(made.isNull());
}

TEST_F(StartUp, AReferenceDatabaseThatCannotBeBuiltEndsTheRunWithItsMessage)
{
    // A file where the new-company image must go.
    const QString uc = data::AccountingImageDir();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(uc).path()));
    QFile blocker(uc);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    auto s = NewStartUp();
    // Execute goes through the whole life by itself. It returns 0 here too: the failure shows in
    // the message box and in the message loop that never ran.
    EXPECT_EQ(s->Execute(), 0);
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_TRUE(m_boxes.texts[0].startsWith(QStringLiteral("Složku "))) << m_boxes.texts[0].toStdString();
    EXPECT_EQ(m_loops, 0);
    EXPECT_EQ(s->MainForm(), nullptr);
    EXPECT_EQ(s->SplashProgress(), nullptr);
    // The run did not end normally: the next start asks about it. This
    // instance's folders are gone all the same.
    EXPECT_FALSE(Marker().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(data::WorkRootDir()));
    EXPECT_FALSE(QFileInfo::exists(data::GDataImageDir()));
}

// A missing printer is told once per station; a printer installed meanwhile
// lets it be told again when it goes.
TEST_F(StartUp, AMissingPrinterIsToldOnceAndOnlyWarns)
{
    const QString told = QStringLiteral(
        "V systému není nainstalovaná tiskárna.\nTisk na tiskárnu proto není "
        "dostupný; náhled tisku a uložení do PDF fungují.");
    struct Case {
        const char* name;
        bool printer;
        int boxes;
    };
    // The rows build on each other through what the station remembers. The first start tells and
    // remembers it, the second stays silent, a printer found in the third clears the memory, and
    // so the fourth tells it again.
    const Case cases[] = {{"first start", false, 1},
                          {"second start", false, 0},
                          {"printer installed", true, 0},
                          {"printer gone again", false, 1}};
    UseBuiltReferenceDatabase();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_boxes.texts.clear();
        m_boxes.icons.clear();
        auto s = NewStartUp();
        // The check is replaced per case, so the result does not depend on the printers of the
        // machine running the tests.
        s->SetPrinterCheck([&c] { return c.printer; });
        EXPECT_EQ(s->Start(), TStartUpResult::LoggedOn) << m_boxes.texts.join(u'|').toStdString();
        // A fatal check, since the texts and icons are indexed next.
        ASSERT_EQ(m_boxes.texts.size(), c.boxes);
        if (c.boxes > 0) {
            EXPECT_EQ(m_boxes.texts[0], told);
            EXPECT_EQ(m_boxes.icons[0], MB_ICONINFORMATION);
        }
        s->Run();
        s->Shutdown();
        data::CloseProgramSharedDatabase();
    }
}

TEST_F(StartUp, ACancelledLogonRestoresNothingAndStillShutsDown)
{
    RunOnce();
    {
        // Without a password the administrator is logged on unasked, so the prompt could not be
        // cancelled. Closing the shared database afterwards makes the next start open it again.
        data::TBoUser admin(data::DbUser);
        admin.SetID(1);
        admin.Load();
        admin.SetPassword(QStringLiteral("tajne"));
        ASSERT_EQ(admin.Save(), 1);
        data::CloseProgramSharedDatabase();
    }
    m_prompt.cancel = true;
    auto s = NewStartUp();
    // A cancelled logon is a result of its own, not a refusal: the data are connected by then, so
    // Run and Shutdown are still called.
    EXPECT_EQ(s->Start(), TStartUpResult::NoUser);
    EXPECT_EQ(m_prompt.asked, 1);
    EXPECT_FALSE(data::CurrentUser->LoggedOn());
    // The instance folder already exists at this point, and Shutdown must remove it although
    // nobody logged on.
    const QString privateDir = PrgParam->PrivateDir();
    s->Run();
    EXPECT_EQ(m_loops, 1);  // the run of RunOnce only
    EXPECT_EQ(s->MainForm(), nullptr);
    EXPECT_EQ(fmMain, nullptr);
    s->Shutdown();
    EXPECT_TRUE(Marker().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(privateDir));
}

TEST_F(StartUp, TheLogonWindowAsksWithTheSplashSteppedAside)
{
    RunOnce();
    {
        data::TBoUser admin(data::DbUser);
        admin.SetID(1);
        admin.Load();
        admin.SetPassword(QStringLiteral("tajne"));
        ASSERT_EQ(admin.Save(), 1);
        data::CloseProgramSharedDatabase();
    }
    auto s = NewStartUp();
    // Takes out the fixture's prompt, so the program's own logon window appears.
    s->SetLogonPrompt(nullptr);
    bool asked = false;
    // Starts as true so that the check below cannot pass merely because the window never came up.
    bool splashVisible = true;
    QString offered;
    TStartUp* raw = s.get();
    // Set up before Start, because the modal logon window holds Start until it is closed. Clicking
    // OK in the callback is what lets the start go on.
    pelorn::test::WhenModalShown<admin::TfmLogon>([&](admin::TfmLogon* form) {
        asked = true;
        offered = form->feUser()->text();
        // A splash that is hidden and one that is gone both count as stepped aside; the null test
        // keeps the second case from being dereferenced.
        splashVisible = raw->SplashProgress() && raw->SplashProgress()->window()->isVisible();
        form->feUser()->setText(QStringLiteral("Správce"));
        form->fePassword()->setText(QStringLiteral("tajne"));
        form->btOk()->click();
    });
    ASSERT_EQ(s->Start(), TStartUpResult::LoggedOn) << m_boxes.texts.join(u'|').toStdString();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(splashVisible);
    // The last user of this station is offered.
    EXPECT_EQ(offered, QStringLiteral("Správce"));
    EXPECT_EQ(data::CurrentUser->UserName(), QStringLiteral("Správce"));
    s->Run();
    s->Shutdown();
}

TEST_F(StartUp, ShutdownRemovesOnlyThisInstancesFolders)
{
    RunOnce();
    // Another instance of this station is running with its folders.
    const QString other = data::WorkRootDir() + QStringLiteral("/Pri12345");
    ASSERT_TRUE(QDir().mkpath(other));
    QFile file(other + QStringLiteral("/QRP1.tmp"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    auto s = NewStartUp();
    ASSERT_EQ(s->Start(), TStartUpResult::LoggedOn);
    const QString privateDir = PrgParam->PrivateDir();
    const QString workDir = PrgParam->WorkDir();
    // A leftover file in the instance's own folder makes sure that removal also works on a folder
    // that is not empty.
    QFile own(privateDir + QStringLiteral("/QRP2.tmp"));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.close();
    s->Run();
    s->Shutdown();

    EXPECT_FALSE(QFileInfo::exists(privateDir));
    EXPECT_FALSE(QFileInfo::exists(workDir));
    EXPECT_TRUE(QFileInfo::exists(other + QStringLiteral("/QRP1.tmp")));
    // The common root stays because the other instance's folder is still in it. In the tests with
    // a single instance the root disappears as well.
    EXPECT_TRUE(QFileInfo(data::WorkRootDir()).isDir());
}

// Every window without an icon of its own shows the program's, not the
// window library's.
TEST(ProgramServices, EveryWindowShowsTheProgramsIcon)
{
    // Icons and pixmaps need an application object, so it is made before the services are
    // installed.
    pelorn::test::EnsureApp();
    InstallProgramServices();
    const QIcon icon = QApplication::windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_TRUE(icon.availableSizes().contains(QSize(32, 32)));
    QWidget window;
    // A window without an icon falls back to the application's. Equal cache keys mean that it is
    // the same icon, not one that only looks alike.
    EXPECT_EQ(window.windowIcon().cacheKey(), icon.cacheKey());
    const QImage image = icon.pixmap(32, 32).toImage();
    // One pixel near the middle of the top edge is compared, which tells the program's drawing
    // from another icon of the same size.
    EXPECT_EQ(image.pixelColor(16, 2), QColor(0x1f, 0x4e, 0x8c));
}

// The window library's own texts, such as an edit's context menu, are Czech.
TEST(ProgramServices, TheWindowLibrarysTextsAreCzech)
{
    pelorn::test::EnsureApp();
    ASSERT_TRUE(InstallWindowLibraryTexts());
    // The second call must succeed too, so installing the texts again does no harm to the caller.
    EXPECT_TRUE(InstallWindowLibraryTexts());
    // The context and the source text, with its ampersand, must match the library's exactly. If no
    // translation is found, translate returns the English text and the comparison fails.
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "&Undo"), QStringLiteral("&Zpět"));
    EXPECT_EQ(QCoreApplication::translate("QLineEdit", "Select All"), QStringLiteral("Vybrat vše"));
}

}  // namespace
}  // namespace pelorn::shell

#include "QStartUpTest.moc"
