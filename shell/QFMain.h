#pragma once

#include "shell/QMainFirma.h"
#include "framework/QMainOptions.h"
#include "shell/QMainStatus.h"
#include "framework/QFAbs.h"
#include "framework/QFMainLink.h"

#include <QDate>
#include <QList>
#include <QMetaObject>

#include <functional>
#include <memory>

class QSplitter;

namespace pelorn {
class TFMainStatusBar;
}
namespace pelorn::data {
class TBoFirma;
}

namespace pelorn::shell {

class TAllFormList;
class TMainClientArea;
class TMainCommandBars;
class TWindowBar;

// The caption of the main window and the program's title.
inline constexpr const char* kMainCaption = "Pelorn 2008";

// While true the refresh of menu and toolbar states returns at once; the
// start-up keeps it on until its windows are restored.
extern bool MenuUpdateSuspended;

// The main window: the MDI frame in which every agenda window opens, with the
// window bar at its left edge, the status bar and the background picture of
// its client area. It owns the program-wide user options (kept in the
// logged-on user's INI, section "Main" and "Main.<station>"), switches the
// current company and records the open windows for the next start (section
// "StartUp").
//
// Options marked "saves" write all settings at once when their value changes
// (only while a user is logged on); the others are written when the window is
// destroyed. The setters do not validate: a colour, a mode or a time-out is
// stored as given.
class TfmMain : public TfmAbs, public TMainFormLink, public TFirmaSwitchWindows {
    Q_OBJECT
public:
    // Esc never ends the program: a second Esc after a menu, or one meant
    // for a closed popup, must not quit. The program ends through
    // "Soubor > Konec" or the window's close button, with the question of
    // FormCloseQuery.
    bool CanCloseByEscape() override { return false; }
    explicit TfmMain(QWidget* parent = nullptr);
    ~TfmMain() override;

    // --- the window's parts ----------------------------------------------------
    TMainClientArea* ClientArea() const { return m_clientArea; }
    TWindowBar* WindowBar() const { return m_windowBar; }
    TFMainStatusBar* StatusBar() const { return m_sbMain; }
    // The menu bar and toolbars of the commands (owned by the window).
    TMainCommandBars* CommandBars() const { return m_bars; }

    // --- TMainFormLink -----------------------------------------------------------
    QWidget* MainWidget() override { return this; }
    QMdiArea* MdiArea() override;
    TAllFormList& AllFormList() override { return *m_allFormList; }
    TColor RootColorForm() const override { return m_options.clRForm; }
    bool ShowHints() const override { return m_options.Hints; }
    bool SepThousand() const override { return m_options.SepThousand; }
    void UpdateAllMenus() override { UpdateMenus(); }
    void UpdateWindowMenu() override;
    bool IsMainDestroying() const override { return IsDestroying(); }

    // --- options -------------------------------------------------------------------
    const TMainOptions& Options() const { return m_options; }
    // The context of the option defaults on this station.
    TMainOptionContext OptionContext();

    int dxWindowBarWidth() const;
    void SetWindowBarWidth(int width);
    // "Seznam &oken": a bar wider than 7 pixels is hidden, a hidden one gets
    // its default width.
    void ToggleWindowBar();
    // Index into the system's printer list; -1 for the default printer.
    int PrinterIndex() const { return m_printerIndex; }
    void SetPrinterIndex(int index);
    // The printer the program prints on (the default printer for -1).
    QString PrinterName() const;
    const QString& BackupDir() const { return m_options.DirZaloh; }
    // When changed, the folder is created with all missing parents.
    void SetBackupDir(const QString& dir);
    // Colours of the windows that use the root colours.
    void SetClRForm(TColor color);
    void SetClRGrid(TColor color);
    void SetClRCalc(TColor color);
    void SetClRLkp(TColor color);
    void SetClRSel(TColor color);
    // Tooltips of every window.
    void SetHints(bool value);
    void ApplyShowHint();
    const QString& BackgroundFile() const { return m_options.BkgFile; }
    void SetBackgroundFile(const QString& file);
    int BackgroundMode() const { return m_options.Bkg; }
    void SetBackgroundMode(int mode);
    void InvalidateBackground();
    // Saving setters: a changed value writes all settings at once.
    bool AskDupl() const override { return m_options.AskDupl; }
    void SetAskDupl(bool value);
    bool ZipEmail() const { return m_options.ZipEmail; }
    void SetZipEmail(bool value);
    bool UkladatPohledy() const override { return m_options.UkladatPohledy; }
    void SetUkladatPohledy(bool value);
    bool HlasitVarovani() const { return m_options.HlasitVarovani; }
    void SetHlasitVarovani(bool value);
    bool SpravaKlientu() const { return m_options.SpravaKlientu; }
    void SetSpravaKlientu(bool value);
    bool DetailOnNewRec() const { return m_options.DetailOnNewRec; }
    void SetDetailOnNewRec(bool value);
    const QString& ProxyServer() const { return m_options.ProxyServer; }
    void SetProxyServer(const QString& value);
    const QString& ProxyPort() const { return m_options.ProxyPort; }
    void SetProxyPort(const QString& value);
    // Confirmations and print switches: ApplyConfirmations.
    bool ConfPost() const override { return m_options.ConfPost; }
    void SetConfPost(bool value);
    bool ConfDel() const { return m_options.ConfDel; }
    void SetConfDel(bool value);
    bool PrintOznFy() const { return m_options.PrintOznFy; }
    void SetPrintOznFy(bool value);
    bool PrintDate() const { return m_options.PrintDate; }
    void SetPrintDate(bool value);
    bool InsInForm() const { return m_options.InsInForm; }
    void SetInsInForm(bool value);
    // Every data module and every MDI window follow; settings saved.
    void SetSepThousand(bool value);
    bool UseModalPreview() const { return m_options.ModalPreview; }
    void SetModalPreview(bool value);
    // F2: 0 switches the mode of entering new records, 1 edits the field.
    int InterfaceModeOption() const { return m_options.IM; }
    void SetInterfaceModeOption(int mode);
    int EditTimeout() const { return m_options.TiToEd; }
    void SetEditTimeout(int seconds);
    int AbandonTimeout() const { return m_options.TiToAb; }
    void SetAbandonTimeout(int seconds) { m_options.TiToAb = seconds; }
    bool EditTimeoutEnabled() const { return m_options.TiEdEn; }
    void SetEditTimeoutEnabled(bool value) { m_options.TiEdEn = value; }
    const QString& ImportExportDir() const { return m_options.DirIE; }
    void SetImportExportDir(const QString& dir) { m_options.DirIE = dir; }
    bool V1000() const { return m_options.V1000; }
    void SetV1000(bool value) { m_options.V1000 = value; }
    // The options for the official-form windows, which read and change the
    // tax adviser's data, the font and the print switches (DK*, U2DD, ...)
    // through it; they are written with the settings.
    TMainOptions& OfficialFormOptions() { return m_options; }

    // The lookup mode of the register windows.
    bool LookupMode() const { return m_lookupMode; }
    void SetLookupMode(bool value) { m_lookupMode = value; }

    // --- settings --------------------------------------------------------------------
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    // The logged-on user's INI; before logon the one last used on this station.
    QString GetIniFileName() override;
    void SaveSettings() { SaveFormSettings(); }
    // Section "Tiskarna <name>": margins (default 10), "UmiKopie" (true),
    // "MensiFormat" (1).
    void LoadPrinterSettings(const QString& printerName, int& left, int& top, int& right, int& bottom,
                             int& smallerFormat, bool& canMakeCopies);
    // "DatumOd" and "DatumDo" of section "RozsahTisku" (1 January and 31
    // December of this year by default); each flag tells whether the text was
    // a valid date, and only a valid one is converted.
    void ReadPrintRange(QDate& from, QDate& to, bool& fromValid, bool& toValid);
    void WritePrintRange(const QString& from, const QString& to);

    // --- the program's state -------------------------------------------------------
    QString GetCurrentUserName() const;
    // Confirmations of every data module's tables; then the settings are saved.
    void ApplyConfirmations();
    void ApplyConfirmOptions() { ApplyConfirmations(); }
    // The application restored from the task bar and brought to front.
    void RestoreApplication();
    // The program's title, with ", " and the company's name while one is open.
    void UpdateCaption() override;
    // Every menu item and toolbar button takes its state from the rules of
    // the commands; nothing changes while MenuUpdateSuspended.
    void UpdateMenus() override;
    // With a company open, the toolbars load (or store) their layout from the
    // user INI: the toolbars answer BarLayoutLoadRequested and
    // BarLayoutSaveRequested.
    void LoadBarLayout();
    void LoadToolbarLayout() { LoadBarLayout(); }
    void SaveBarLayout();
    void AdaptAllToFirma();
    void SetStatusText(const QString& text);
    // Rebuilds the status bar's panels for the user and the open company.
    void UpdateStatusBar();
    TStatusBarState StatusBarState() const;
    const QList<TStatusPanel>& StatusPanels() const { return m_statusPanels; }

    // --- company ----------------------------------------------------------------------
    bool SetCurrentFirma(std::unique_ptr<data::TBoFirma> firma, QString* errorText = nullptr,
                         bool storeLastUse = false);
    bool SetCurrentFirmaEx(std::unique_ptr<data::TBoFirma> firma, QString* errorText, bool storeLastUse);
    void CloseFirma();
    // Loads the company with the ID from the companies table and opens it.
    bool OpenFirmaByIdEx(int firmaId, QString& errorText, bool storeLastUse);
    // The same; a failure shows its text in an error box.
    void OpenFirmaById(int firmaId, bool storeLastUse);
    void OpenFirma(std::unique_ptr<data::TBoFirma> firma, bool storeLastUse);
    bool IsFirmaOpen() const { return m_switch->IsFirmaOpen(); }
    // The number of open grid data windows whose name begins with Prefix.
    int CountDataWindowsWithPrefix(const QString& prefix) const;
    data::TBoFirma* Firma() const { return m_switch->Firma(); }
    TFirmaSwitch& FirmaSwitch() { return *m_switch; }
    // Section "StartUp" of the user INI rewritten with the open windows.
    void SaveStartUpWindows();
    void WriteStartUpWindows(TExIniFile& ini);
    // Without an open company: when this station has companies, asks
    // whether to open the companies manager; when it has none yet, shows
    // the program map on its administration sheet, where a company is made.
    void OfferCompanyOpen();
    void OfferOpenFirma() { OfferCompanyOpen(); }
    void OfferFirstCompany();
    // Opens the companies manager; set by the module that owns it.
    void SetCompanyManagerOpener(std::function<void()> opener) { m_openCompanyManager = std::move(opener); }
    // The companies manager: the opener set, else the command "miSFirmy"
    // registered by the module that owns the manager; nothing without either.
    void OpenCompanyManager();
    // Opens the backup wizard; with closeAfter the wizard closes the main
    // window again when it is done (CloseAfterBackup). Set by the module
    // that owns the wizard; without it the program does not offer a backup
    // when it closes.
    void SetBackupWizardOpener(std::function<void(bool closeAfter)> opener) { m_openBackupWizard = std::move(opener); }
    // Closes the main window without the backup question (the backup wizard
    // after a backup asked for at closing).
    void CloseAfterBackup();
    // Closing the program with right 101 on the backup (7050): when a
    // company of this station is past its backup interval, the question
    // "Uplynul nastavený interval pro zálohování. ..." with Yes (run the
    // backup wizard, then end), No (end) and Cancel (stay). False: the
    // program stays open.
    bool FormCloseQuery();
    // The close question of every agenda window: false when one of them
    // keeps its unsaved record and so the program must not end.
    bool AgendaWindowsMayClose();

    // --- TFirmaSwitchWindows ---------------------------------------------------------------
    bool CheckNoUnsavedAgenda() override;
    bool CloseDataWindows() override;
    // The company settings window (TfmFirmaNastaveni), when open, is freed.
    void DestroyFirmaSettingsWindow() override;
    // Ask the report previews (TfmPreview) or the official-form windows
    // (TfmKAbsTskp) to close, last to first; true when none is left open.
    bool CloseAllPreviews() override;
    bool CloseOfficialFormWindows() override;
    void FormsFirmaChanged() override;

    // --- hooks of the root window class ---------------------------------------------------
    void FirmaChanged() override;
    void AdaptToFirma() override;
    void ReloadContents() override;
    // After a change of user: a company the user may not open is closed,
    // then every MDI window applies its own access check.
    void CloseIfNoAccess() override;
    void SetColorForm(TColor color) override;
    int GetCenteredTop() override;
    int GetCenteredLeft() override;
    int GetDefaultTop() override;
    int GetDefaultLeft() override;
    int GetDefaultWidth() override;
    int GetDefaultHeight() override;

    // Every window derived from the root window class: the MDI windows in
    // their creation order, then the other windows of the application.
    QList<TfmAbs*> AbsForms() const;
    // The MDI windows derived from the root window class.
    QList<TfmAbs*> MdiForms() const;
    // The windows of a kind, recognised by the class name of the kind's base
    // (without namespaces), in the order of AbsForms.
    QList<TfmAbs*> FormsOfKind(const char* className) const;

signals:
    // The menus and toolbars refresh their states (UpdateMenus).
    void MenusNeedUpdate();
    // The "Okno" menu refreshes its commands (UpdateWindowMenu).
    void WindowMenuNeedsUpdate();
    void BarLayoutLoadRequested();
    void BarLayoutSaveRequested();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void FormCreate() override;
    void FormDestroy() override;
    void FormResize() override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Stores the value; a changed value writes all settings (saving setters).
    template <class T>
    void StoreAndSave(T& field, const T& value);
    void SaveIfChanged(bool changed);
    void ApplyRootColor(void (TfmAbs::*apply)(TColor), TColor color, bool mdiOnly);
    void ScreenActiveControlChange();

    TMainOptions m_options;
    int m_printerIndex = -1;
    bool m_constructed = false;
    bool m_readingSettings = false;
    bool m_lookupMode = false;
    std::unique_ptr<TAllFormList> m_allFormList;
    std::unique_ptr<TFirmaSwitch> m_switch;
    QSplitter* m_splitter = nullptr;
    TWindowBar* m_windowBar = nullptr;
    TMainClientArea* m_clientArea = nullptr;
    TFMainStatusBar* m_sbMain = nullptr;
    TMainCommandBars* m_bars = nullptr;
    QList<TStatusPanel> m_statusPanels;
    QList<QWidget*> m_statusWidgets;
    QMetaObject::Connection m_focusConnection;
    std::function<void()> m_openCompanyManager;
    std::function<void(bool)> m_openBackupWizard;
    bool m_closingAfterBackup = false;
    bool m_inCloseQuery = false;  // the backup wizard runs from the close query
};

// The one main window (not owned here; null until the start-up created it).
extern TfmMain* fmMain;

// The company of the program through the main window; without one no
// company can be open.
void OpenFirma(std::unique_ptr<data::TBoFirma> firma, bool storeLastUse);
void CloseFirma();
bool IsFirmaOpen();

}  // namespace pelorn::shell
