#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <initializer_list>
#include <memory>

class QProgressBar;

class QIcon;

namespace pelorn {
class TExIniFile;
}
namespace pelorn::db {
class Database;
}
namespace pelorn::data {
class TdmG;
class TdmLsys;
class TLogonPrompt;
}  // namespace pelorn::data

// The program's entry: the start-up in its fixed order, the run of the main
// window and the shutdown.
namespace pelorn::invoicing {
class TdmS;
}  // namespace pelorn::invoicing
namespace pelorn::ledger {
class TdmL;
}
namespace pelorn::assets {
class TdmJ;
}
namespace pelorn::office {
class TdmK;
}
namespace pelorn::payroll {
class TdmM;
}
namespace pelorn::documents {
class TdmC;
}

namespace pelorn::shell {

class TfmUvodni;
class TfmMain;

// How a start ended.
enum class TStartUpResult {
    Refused,   // a check refused the start (its message was shown)
    NoUser,    // everything was created, but the logon was cancelled
    LoggedOn,  // a user is logged on; the main window runs
};

// The start-up sequence. One object owns the whole life of the program: the
// checks (display, configuration, abnormal end of the last run, the data
// engine's folders, the data connection with the data version, free disk
// space, printers), the splash with the reference database build, the data
// modules and the main window, the logon, the reopening of the last
// company and windows, the message loop and the shutdown.
//
// Every refusal shows its message and ends the start: Start() answers
// Refused and nothing after the refusing step runs. The running marker
// ("Kdy" of section "AppStarted") is written when the data are connected and
// emptied by a normal shutdown and by every refusal after it, unless the
// data maintenance asked for at the abnormal-end question has not run; a
// run that ends otherwise leaves it set and the next start asks about the
// abnormal end.
class TStartUp {
public:
    TStartUp();
    ~TStartUp();
    TStartUp(const TStartUp&) = delete;
    TStartUp& operator=(const TStartUp&) = delete;

    // The whole life: Start, the message loop when a user is logged on,
    // Shutdown when the start got as far as the data connection. Answers
    // the process's exit code (always 0, as every refusal ends normally).
    int Execute();

    // The start-up up to the message loop (checks, splash, data modules,
    // main window, logon, last company, engine settings).
    TStartUpResult Start();
    // With a user logged on: reopens the windows of the last run and runs
    // the message loop until the main window closes, then closes the
    // company. Without one the main window is freed instead.
    void Run();
    // The shutdown: this instance's temporary report files, the user's
    // logoff, the marker emptied, the instance folders removed (the work
    // root only when no other instance still has folders there), the
    // configuration saved (still naming the configured shared folder after
    // a run on the local data). Nothing when the data were never connected.
    void Shutdown();

    // --- the single steps (public for tests) -------------------------------
    // The display shows more than 16 colours.
    bool CheckDisplay();
    // The configuration files are read.
    bool LoadConfiguration();
    // The question about an abnormal end of the last run (only for
    // the first instance and with the marker set): Cancel ends, No goes on,
    // Yes goes on and opens the data maintenance ("Údržba dat") once a user
    // is logged on. Until that maintenance has run, the marker stays set
    // at the end of this run (also a refused one), so the next start asks
    // again.
    bool CheckAbnormalEnd();
    // The data engine's own folder (the program data folder, where
    // the engine keeps the configuration and the program's local tables)
    // exists with its configuration file, is writable and does not lie in the
    // system's temporary folder.
    bool CheckEngineInstallation();
    // The marker, the data connection and the data-version rule,
    // with the offer of the local program data when the shared data folder
    // cannot be reached.
    bool ConnectProgramData();
    // Free disk space in the instance's private folder (30 MB) and
    // in the shared data folder (5 MB) when that is another folder.
    bool CheckDiskSpace();
    // A warning when no printer is installed.
    void CheckPrinters();
    // The splash, the reference database when missing, the data
    // modules, the main window, the logon and the last company.
    bool CreateDataModulesAndMainWindow();

    // --- what the steps leave --------------------------------------------------
    bool DataConnected() const { return m_dataConnected; }
    // Yes was answered to the abnormal-end question and the data
    // maintenance has not run yet.
    bool RepairPending() const;
    // True while the shared data folder is switched to the program folder
    // for this run only (the shared one could not be reached).
    bool UsingLocalDataFallback() const { return !m_configuredDataDir.isEmpty(); }
    TfmMain* MainForm() const { return m_main; }
    // The splash's progress bar while the splash exists.
    QProgressBar* SplashProgress() const;
    // The local part of the program data (GDATA/L), open once the data
    // modules exist.
    db::Database* ProgramLocalDatabase() const { return m_programLocal.get(); }

    // --- for tests ----------------------------------------------------------
    // The logon's questions (not owned); none: the logon window.
    void SetLogonPrompt(data::TLogonPrompt* prompt) { m_logonPrompt = prompt; }
    // The message loop; none: QApplication::exec.
    void SetMessageLoop(std::function<void()> loop) { m_messageLoop = std::move(loop); }
    // Whether a printer is installed; none: the printer list of the system.
    void SetPrinterCheck(std::function<bool()> check) { m_printerCheck = std::move(check); }
    // Called with the splash's progress bar just before it is freed.
    void SetOnSplashDone(std::function<void(QProgressBar&)> f) { m_onSplashDone = std::move(f); }

private:
    bool OpenProgramLocalData(QString& errorText);
    bool CreateGeneralDataModule(QString& errorText);
    void RunLogon();
    void OpenLastFirma(TExIniFile& ini);
    void RestoreLastWindows();
    void RestoreRecordedForms(const TExIniFile& ini, std::initializer_list<const char*> classNames,
                              bool onlyWithCompany);
    void ActivateRecordedWindow(const QString& className);
    void FreeMainWindow();
    void FreeDataModules();
    void RefuseAfterConnect();
    void EndConnection();
    void AbortAfterError();
    void KeepConfiguredDataDir();
    void RunAskedRepair();
    void ClearMarkerUnlessRepairPending();

    TStartUpResult m_result = TStartUpResult::Refused;
    bool m_dataConnected = false;
    bool m_markerSet = false;
    bool m_shutdownDone = false;
    bool m_terminate = false;
    bool m_checkLists = false;
    bool m_repairAsked = false;  // Yes to the abnormal-end question
    bool m_repairDone = false;   // the data maintenance has run
    // The shared data folder of the configuration while this run works on
    // the program folder instead; the configuration keeps naming it.
    QString m_configuredDataDir;

    // Exists from the splash step to the end of the logon; always freed
    // through FreeForm (released from here first).
    std::unique_ptr<TfmUvodni> m_splash;
    TfmMain* m_main = nullptr;  // owned; freed by Run or the destructor
    std::unique_ptr<db::Database> m_programLocal;
    std::unique_ptr<data::TdmG> m_dmG;
    std::unique_ptr<data::TdmLsys> m_dmLsys;
    std::unique_ptr<ledger::TdmL> m_dmL;
    std::unique_ptr<invoicing::TdmS> m_dmS;
    std::unique_ptr<documents::TdmC> m_dmC;
    std::unique_ptr<assets::TdmJ> m_dmJ;
    std::unique_ptr<payroll::TdmM> m_dmM;
    std::unique_ptr<office::TdmK> m_dmK;

    data::TLogonPrompt* m_logonPrompt = nullptr;  // not owned
    std::function<void()> m_messageLoop;
    std::function<bool()> m_printerCheck;
    std::function<void(QProgressBar&)> m_onSplashDone;
};

// The program title: application title and caption of captionless boxes.
QString ProgramTitle();

// The services of a program with a display, installed once the application
// object exists: the message boxes and wait cursor of the window library,
// the display the start-up checks (the primary screen's colour depth) and
// the program's icon, which every window without one of its own shows.
void InstallProgramServices();
// The window library's texts in Czech; false when its translations are not
// installed (the texts stay in English).
bool InstallWindowLibraryTexts();
// The program's icon: a white "P" on the program's blue, drawn at the sizes
// window managers ask for.
QIcon ProgramIcon();

}  // namespace pelorn::shell
