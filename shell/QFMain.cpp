/*
 * Implements the main window of the program, which hosts the agenda windows in an MDI area beside
 * a window bar and applies the user's options to the windows that are open. Options live in
 * m_options: ReadSettings loads them through the setters, which pass a value on to the windows or
 * the data module, and WriteSettings puts them back into the ini file. Opening or closing a
 * company is delegated to m_switch, and the window helpers here collect, close or refresh the
 * windows such a change affects. Closing the program first asks the agenda windows, then offers a
 * backup, and only then saves the layout and the list of open windows.
 */
#include "shell/QFMain.h"

#include "data/DataModG.h"
#include "data/QAccessEntities.h"
#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "foundation/FDateUtils.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FMainStatusBar.h"
#include "foundation/forms/FScreenInfo.h"
#include "platform/dataset/TDataSet.h"
#include "shell/QFGrMapa.h"
#include "shell/QMainBackground.h"
#include "shell/QMainCommands.h"
#include "shell/QMainCommandsBars.h"
#include "shell/QMainStartUp.h"
#include "framework/QAllFormList.h"
#include "framework/QFAbsDb.h"
#include "framework/QFAbsMdi.h"
#include "framework/QFormServices.h"
#include "framework/QMainCommandRegistry.h"
#include "framework/QWindowBar.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QLabel>
#include <QMdiSubWindow>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

namespace pelorn::shell {

// While this is true, UpdateMenus returns at once and remembers nothing, so whoever sets it back
// to false has to call UpdateMenus again to bring the menus up to date.
bool MenuUpdateSuspended = false;
TfmMain* fmMain = nullptr;

namespace {

const QString kMain = QString::fromLatin1(kMainSection);
// The right to back up the data: right 101 on the backup agenda.
constexpr int kBackupEntity = data::EntityZalohovaniDat;
constexpr int kBackupRight = 101;

// True when the object's class or one of its bases has this class name
// (without namespaces). Window kinds that live in later modules (grid data
// windows, previews, official forms) are recognised this way.
bool InheritsFormClass(const QObject* object, const char* className)
{
    // The comparison is by name along the meta-object chain, so the class need not be declared
    // here. A window derived from TfmAbsDb matches "TfmAbsDb" on a later step of the loop; a null
    // object gives false.
    const QString name = QString::fromLatin1(className);
    for (const QMetaObject* meta = object ? object->metaObject() : nullptr; meta; meta = meta->superClass())
        if (FormClassName(meta) == name)
            return true;
    return false;
}

// Asks each window to close, from the last to the first; errors of the
// closing are swallowed. True when every window closed.
bool CloseForms(const QList<TfmAbs*>& forms)
{
    // A window that refuses does not stop the loop: the remaining ones are still asked, and the
    // refusal shows only in the result.
    bool allClosed = true;
    for (auto it = forms.rbegin(); it != forms.rend(); ++it) {
        QPointer<TfmAbs> form = *it;
        try {
            // Freed at once: the data the window showed may be closed and
            // reopened right after (a company switch).
            if (form && !CloseFormNow(form))
                allClosed = false;
        } catch (const std::exception&) {
            // An exception counts as a window that stayed open, so the caller gets false even
            // though the error itself is not reported.
            allClosed = false;
        }
    }
    QCoreApplication::processEvents();
    return allClosed;
}

QRect PrimaryScreenRect(bool available)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen a rectangle of 1024 x 768 stands in, so the size and centring
    // calculations still get usable numbers.
    if (!screen)
        return QRect(0, 0, 1024, 768);
    return available ? screen->availableGeometry() : screen->geometry();
}

}  // namespace

TfmMain::TfmMain(QWidget* parent) : TfmAbs(parent)
{
    setObjectName(QStringLiteral("fmMain"));
    setWindowTitle(QString::fromUtf8(kMainCaption));
    resize(820, 596);
    // Defaults come first because the rest of the constructor and the first layout already read
    // and write m_options, long before ReadSettings runs.
    m_options.SetDefaults(OptionContext());

    m_allFormList = std::make_unique<TAllFormList>();
    m_switch = std::make_unique<TFirmaSwitch>(*this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_splitter = new QSplitter(Qt::Horizontal, this);
    m_splitter->setObjectName(QStringLiteral("Splitter1"));
    m_splitter->setChildrenCollapsible(true);
    m_windowBar = new TWindowBar(m_splitter);
    m_windowBar->setObjectName(QStringLiteral("dxWindowBar"));
    // The bar gets a plain pointer to the list, which m_allFormList owns; the list therefore has
    // to be created before the bar.
    m_windowBar->SetFormList(m_allFormList.get());
    m_clientArea = new TMainClientArea(m_splitter);
    m_splitter->addWidget(m_windowBar);
    m_splitter->addWidget(m_clientArea);
    m_splitter->setStretchFactor(0, 0);
    m_splitter->setStretchFactor(1, 1);
    layout->addWidget(m_splitter, 1);
    m_sbMain = new TFMainStatusBar(this);
    m_sbMain->setObjectName(QStringLiteral("sbMain"));
    m_sbMain->SetShowKeyStatus(false);
    // Panel 0 stays as the text panel that SetStatusText fills. The other built-in panels are
    // hidden, since UpdateStatusBar adds labels of its own in their place.
    for (int i = 1; i < m_sbMain->PanelCount(); ++i)
        m_sbMain->Panel(i)->hide();
    // Lifts the width limits of the text panel, so it can shrink to nothing or take whatever room
    // the permanent labels leave.
    m_sbMain->Panel(0)->setMinimumWidth(0);
    m_sbMain->Panel(0)->setMaximumWidth(QWIDGETSIZE_MAX);
    layout->addWidget(m_sbMain);
    SetWindowBarWidth(TWindowBar::kDefaultWidth);
    m_bars = new TMainCommandBars(*this, layout);

    // The global pointer and the main form link are set before the commands are registered, so
    // code reached from the registration already finds the main window.
    fmMain = this;
    SetMainFormLink(this);
    RegisterShellCommands(*this);
}

TfmMain::~TfmMain()
{
    // Called from this body because virtual calls still reach the overrides of TfmMain here. In
    // the base destructor they would not, and the members they use would be gone.
    DoFormDestroy();
    // The commands are withdrawn only by the window that fmMain points to, so destroying another
    // instance leaves the registration alone. The check must precede the clearing of fmMain below.
    if (fmMain == this)
        UnregisterShellCommands();
    if (MainFormLink() == this)
        SetMainFormLink(nullptr);
    if (fmMain == this)
        fmMain = nullptr;
}

QMdiArea* TfmMain::MdiArea() { return m_clientArea; }

// Gathers what TMainOptions needs from outside to read, write or default its values. Reading and
// writing both build it here, so they use the same station section and the same defaults. Without
// PrgParam the export folder is empty.
TMainOptionContext TfmMain::OptionContext()
{
    TMainOptionContext context;
    context.StationSection = GetLocalIniSection();
    context.DefaultBackupDir = DefaultBackupDir();
    context.DefaultBackgroundFile = DefaultBackgroundFile();
    context.DefaultImportExportDir = data::PrgParam ? data::PrgParam->ExportsDir() : QString();
    context.PrinterInstalled = IsPrinterInstalled();
    return context;
}

// --- window bar -------------------------------------------------------------------

int TfmMain::dxWindowBarWidth() const
{
    const QList<int> sizes = m_splitter->sizes();
    // Before the window is shown the splitter has no real layout, so its sizes say nothing about
    // the width the user chose; the stored option is returned instead.
    if (!isVisible() || sizes.isEmpty())
        return m_options.dxWindowBarWidth;
    return sizes.first();
}

void TfmMain::SetWindowBarWidth(int width)
{
    m_options.dxWindowBarWidth = qMax(0, width);
    // Keeps at least one pixel for the client area, even when the splitter has not been laid out
    // yet. With a splitter width of 0 and a requested 150, total is 151 and the sizes become 150
    // and 1; a negative request is treated as 0.
    const int total = qMax(m_splitter->width(), m_options.dxWindowBarWidth + 1);
    m_splitter->setSizes({m_options.dxWindowBarWidth, total - m_options.dxWindowBarWidth});
}

void TfmMain::ToggleWindowBar() { SetWindowBarWidth(TWindowBar::ToggledWidth(dxWindowBarWidth())); }

void TfmMain::UpdateWindowMenu()
{
    // UpdateWindowMenu may be called before the bars exist or while the window is being torn down;
    // the signal is still emitted then.
    if (m_bars && !IsDestroying())
        m_bars->UpdateWindowGroup();
    emit WindowMenuNeedsUpdate();
}

// --- options -------------------------------------------------------------------------

void TfmMain::SaveIfChanged(bool changed)
{
    // While the settings are being read, a write would put values not yet
    // read back into the file.
    if (changed && !m_readingSettings && IsCreated())
        SaveFormSettings();
}

void TfmMain::SetPrinterIndex(int index) { m_printerIndex = index; }

QString TfmMain::PrinterName() const { return GetPrinterNameByIndex(m_printerIndex); }

void TfmMain::SetBackupDir(const QString& dir)
{
    // An unchanged folder returns early, so the directory is created only when the setting really
    // changes. An empty name is stored but creates nothing.
    if (dir == m_options.DirZaloh)
        return;
    m_options.DirZaloh = dir;
    if (!dir.isEmpty())
        QDir().mkpath(dir);
}

void TfmMain::ApplyRootColor(void (TfmAbs::*apply)(TColor), TColor color, bool mdiOnly)
{
    // The setter is passed as a member pointer so that one loop serves the different colours. With
    // mdiOnly the loop covers just the windows in the client area; otherwise it also takes
    // top-level TfmAbs windows, this one included while it is top-level. Windows that do not use
    // root colours keep their own.
    for (TfmAbs* form : mdiOnly ? MdiForms() : AbsForms())
        if (form->UseRootColors())
            (form->*apply)(color);
}

void TfmMain::SetClRForm(TColor color)
{
    m_options.clRForm = color;
    ApplyRootColor(&TfmAbs::SetColorForm, color, false);
}

void TfmMain::SetClRGrid(TColor color)
{
    m_options.clRGrid = color;
    ApplyRootColor(&TfmAbs::SetColorGrid, color, true);
}

void TfmMain::SetClRCalc(TColor color)
{
    m_options.clRCalc = color;
    ApplyRootColor(&TfmAbs::SetColorCalc, color, true);
    // Official-form windows take the colour of calculated values whatever
    // their own colour setting.
    for (TfmAbs* form : AbsForms())
        if (!form->UseRootColors() && InheritsFormClass(form, "TfmKAbsTskp"))
            form->SetColorCalc(color);
}

void TfmMain::SetClRLkp(TColor color)
{
    m_options.clRLkp = color;
    ApplyRootColor(&TfmAbs::SetColorLkp, color, true);
}

void TfmMain::SetClRSel(TColor color)
{
    m_options.clRSel = color;
    ApplyRootColor(&TfmAbs::SetColorSel, color, true);
}

void TfmMain::SetHints(bool value)
{
    m_options.Hints = value;
    ApplyShowHint();
}

// May be called repeatedly: Qt keeps a single entry for a filter installed twice on the same
// object, and removing one that is not installed does nothing.
void TfmMain::ApplyShowHint()
{
    // Tooltips are switched for the whole application by the main window's
    // filter of tooltip events (eventFilter).
    if (!m_options.Hints)
        QApplication::instance()->installEventFilter(this);
    else
        QApplication::instance()->removeEventFilter(this);
}

bool TfmMain::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true ends the event here, so the widget never gets the request to show its
    // tooltip. Other events go on to the base class.
    if (event->type() == QEvent::ToolTip && !m_options.Hints)
        return true;
    return TfmAbs::eventFilter(watched, event);
}

void TfmMain::SetBackgroundFile(const QString& file)
{
    m_options.BkgFile = file;
    m_clientArea->SetBackgroundFile(file);
}

void TfmMain::SetBackgroundMode(int mode)
{
    m_options.Bkg = mode;
    m_clientArea->SetBackgroundMode(mode);
}

void TfmMain::InvalidateBackground() { m_clientArea->InvalidateBackground(); }

// The change is detected before the assignment and the save runs after it, because WriteSettings
// writes from m_options. Saving first would put the old value into the file.
template <class T>
void TfmMain::StoreAndSave(T& field, const T& value)
{
    const bool changed = !(field == value);
    field = value;
    SaveIfChanged(changed);
}

void TfmMain::SetAskDupl(bool value) { StoreAndSave(m_options.AskDupl, value); }
void TfmMain::SetZipEmail(bool value) { StoreAndSave(m_options.ZipEmail, value); }
void TfmMain::SetUkladatPohledy(bool value) { StoreAndSave(m_options.UkladatPohledy, value); }
void TfmMain::SetHlasitVarovani(bool value) { StoreAndSave(m_options.HlasitVarovani, value); }
void TfmMain::SetSpravaKlientu(bool value) { StoreAndSave(m_options.SpravaKlientu, value); }
void TfmMain::SetDetailOnNewRec(bool value) { StoreAndSave(m_options.DetailOnNewRec, value); }
void TfmMain::SetProxyServer(const QString& value) { StoreAndSave(m_options.ProxyServer, value); }
void TfmMain::SetProxyPort(const QString& value) { StoreAndSave(m_options.ProxyPort, value); }

void TfmMain::SetConfPost(bool value)
{
    m_options.ConfPost = value;
    ApplyConfirmations();
}

void TfmMain::SetConfDel(bool value)
{
    m_options.ConfDel = value;
    ApplyConfirmations();
}

void TfmMain::SetPrintOznFy(bool value)
{
    m_options.PrintOznFy = value;
    ApplyConfirmations();
}

void TfmMain::SetPrintDate(bool value)
{
    m_options.PrintDate = value;
    ApplyConfirmations();
}

void TfmMain::SetInsInForm(bool value)
{
    m_options.InsInForm = value;
    ApplyConfirmations();
}

void TfmMain::ApplyConfirmations()
{
    // Passes the confirmation flags on to the data module. The setters of PrintOznFy, PrintDate
    // and InsInForm also come through here; for them the call repeats unchanged flags, and what
    // matters is the save below.
    if (data::dmG)
        data::dmG->SetConfirmationsAll(m_options.ConfPost, m_options.ConfDel);
    // Unlike StoreAndSave this saves even when the value is the same as before, but still not
    // while settings are being read or before the window is created.
    if (!m_readingSettings && IsCreated())
        SaveFormSettings();
}

void TfmMain::SetSepThousand(bool value)
{
    m_options.SepThousand = value;
    // The data module switches first and the open windows reapply the separator last, so they do
    // so with the new setting already in place.
    if (data::dmG)
        data::dmG->SetSepThousandAll(value);
    if (!m_readingSettings && IsCreated())
        SaveFormSettings();
    for (TfmAbs* form : MdiForms())
        form->ApplyThousandSeparator();
}

void TfmMain::SetModalPreview(bool value) { m_options.ModalPreview = value; }

void TfmMain::SetInterfaceModeOption(int mode)
{
    m_options.IM = mode;
    // Only 1 selects the new interface; any other number gives the old one. The number itself
    // stays in the option, so 3 acts as imOld but is kept as 3.
    const TInterfaceMode interfaceMode = mode == 1 ? TInterfaceMode::imNew : TInterfaceMode::imOld;
    for (TfmAbs* form : MdiForms())
        form->SetInterfaceMode(interfaceMode);
    UpdateMenus();
}

void TfmMain::SetEditTimeout(int seconds) { m_options.TiToEd = seconds; }

// --- settings ------------------------------------------------------------------------

QString TfmMain::GetIniFileName()
{
    // The order matters: a logged-on user's own file wins, then the last file remembered by
    // PrgParam, then the default of the base class. The same window can therefore read from a
    // different file after a logon.
    if (data::CurrentUser && data::CurrentUser->LoggedOn())
        return data::CurrentUser->GetIniFileName();
    if (data::PrgParam && !data::PrgParam->LastIni().isEmpty())
        return data::PrgParam->LastIni();
    return TfmAbs::GetIniFileName();
}

// Loads the values into a local object and passes them through the setters, so the windows and the
// client area follow. m_readingSettings holds back the saves these setters would otherwise
// trigger, each of which would write a half-loaded m_options.
void TfmMain::ReadSettings(TExIniFile& ini)
{
    TfmAbs::ReadSettings(ini);
    KeepOnScreen();

    // Every value is taken from the file before any setter runs.
    TMainOptions read;
    read.Read(ini, OptionContext());
    m_readingSettings = true;
    // Clears the flag on every way out, including an exception from a setter. If it stayed set,
    // later option changes would no longer be saved.
    struct EndReading {
        bool& flag;
        ~EndReading() { flag = false; }
    } endReading{m_readingSettings};

    SetWindowBarWidth(read.dxWindowBarWidth);
    // The file holds the printer's name while the program works with an index, so the name is
    // looked up among the printers of this machine. Without any printer the index stays as it was.
    if (IsPrinterInstalled())
        SetPrinterIndex(GetPrinterIndex(read.Tiskarna));
    SetBackupDir(read.DirZaloh);
    SetClRForm(read.clRForm);
    SetClRGrid(read.clRGrid);
    SetClRCalc(read.clRCalc);
    SetClRLkp(read.clRLkp);
    SetClRSel(read.clRSel);
    m_options.Hints = read.Hints;
    SetBackgroundFile(read.BkgFile);
    SetBackgroundMode(read.Bkg);
    SetAskDupl(read.AskDupl);
    SetZipEmail(read.ZipEmail);
    SetUkladatPohledy(read.UkladatPohledy);
    SetHlasitVarovani(read.HlasitVarovani);
    SetSpravaKlientu(read.SpravaKlientu);
    SetDetailOnNewRec(read.DetailOnNewRec);
    SetProxyServer(read.ProxyServer);
    SetProxyPort(read.ProxyPort);
    SetModalPreview(read.ModalPreview);
    SetInterfaceModeOption(read.IM);
    SetEditTimeout(read.TiToEd);
    // The rest (confirmations, print switches, thousands, time-outs, folders,
    // official forms) is stored directly, without its setter's effects.
    read.Tiskarna.clear();
    // The whole object replaces what the setters stored, which also brings in the options no
    // setter was called for. The printer name was emptied because m_printerIndex is what counts
    // from here on; WriteSettings derives the name from it again.
    m_options = read;
    ApplyShowHint();
}

void TfmMain::WriteSettings(TExIniFile& ini)
{
    TfmAbs::WriteSettings(ini);
    // Works on a copy, so the current bar width and the printer's name reach the file without
    // changing m_options.
    TMainOptions written = m_options;
    written.dxWindowBarWidth = dxWindowBarWidth();
    written.Tiskarna = PrinterName();
    written.Write(ini, OptionContext());
}

void TfmMain::LoadPrinterSettings(const QString& printerName, int& left, int& top, int& right, int& bottom,
                                  int& smallerFormat, bool& canMakeCopies)
{
    // Each printer has a section of its own, "Tiskarna" followed by its name. A printer without
    // stored values gets 10 for each of the four margins, copies allowed and 1 for the smaller
    // format.
    TExIniFile ini(GetIniFileName());
    const QString section = QStringLiteral("Tiskarna %1").arg(printerName);
    top = ini.ReadInteger(section, QStringLiteral("Top"), 10);
    left = ini.ReadInteger(section, QStringLiteral("Left"), 10);
    right = ini.ReadInteger(section, QStringLiteral("Right"), 10);
    bottom = ini.ReadInteger(section, QStringLiteral("Bottom"), 10);
    canMakeCopies = ini.ReadBool(section, QStringLiteral("UmiKopie"), true);
    smallerFormat = ini.ReadInteger(section, QStringLiteral("MensiFormat"), 1);
}

// Reads the stored print range, with the whole current year as the default: in 2024 that is
// "1.1.2024" to "31.12.2024". The two ends are checked separately; when a text is no date, its
// flag is false and the caller's date is left as it was.
void TfmMain::ReadPrintRange(QDate& from, QDate& to, bool& fromValid, bool& toValid)
{
    TExIniFile ini(GetIniFileName());
    const QString section = QStringLiteral("RozsahTisku");
    const int year = QDate::currentDate().year();
    const QString format = QStringLiteral("d.M.yyyy");
    const QString fromText = ini.ReadString(section, QStringLiteral("DatumOd"), QDate(year, 1, 1).toString(format));
    const QString toText = ini.ReadString(section, QStringLiteral("DatumDo"), QDate(year, 12, 31).toString(format));
    QDate date;
    fromValid = TryStrToDate(fromText, date);
    if (fromValid)
        from = date;
    toValid = TryStrToDate(toText, date);
    if (toValid)
        to = date;
}

void TfmMain::WritePrintRange(const QString& from, const QString& to)
{
    TExIniFile ini(GetIniFileName());
    ini.WriteString(QStringLiteral("RozsahTisku"), QStringLiteral("DatumOd"), from);
    ini.WriteString(QStringLiteral("RozsahTisku"), QStringLiteral("DatumDo"), to);
}

// --- the program's state ----------------------------------------------------------------

QString TfmMain::GetCurrentUserName() const { return data::CurrentUser ? data::CurrentUser->UserName() : QString(); }

void TfmMain::RestoreApplication()
{
    // Raising alone would leave a minimised window minimised, so it is restored first.
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

void TfmMain::UpdateCaption()
{
    QString caption = QString::fromUtf8(kMainCaption);
    if (data::TBoFirma* firma = Firma())
        caption += QStringLiteral(", ") + firma->Nazev();
    setWindowTitle(caption);
}

void TfmMain::UpdateMenus()
{
    // During destruction the bars may already be detached, so they are not touched any more.
    if (MenuUpdateSuspended || IsDestroying())
        return;
    m_bars->UpdateMenus();
    emit MenusNeedUpdate();
    UpdateWindowMenu();
}

void TfmMain::LoadBarLayout()
{
    if (IsFirmaOpen())
        emit BarLayoutLoadRequested();
}

void TfmMain::SaveBarLayout()
{
    if (IsFirmaOpen())
        emit BarLayoutSaveRequested();
}

void TfmMain::AdaptAllToFirma()
{
    for (TfmAbs* form : AbsForms())
        form->AdaptToFirma();
}

void TfmMain::SetStatusText(const QString& text)
{
    QString line = text;
    // The panel shows a single line, so a text of two lines such as "A\r\nB" is shown as "A B".
    // Only the pair is replaced, not a lone line feed.
    line.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    m_sbMain->Panel(0)->setText(line);
}

TStatusBarState TfmMain::StatusBarState() const
{
    TStatusBarState state;
    if (data::CurrentUser) {
        state.LogonProtected = data::CurrentUser->SpravceHasPassword();
        state.UserName = GetCurrentUserName();
    }
    // The company fields are filled only for a company with network data; otherwise FirmaShared
    // keeps its default and no folder is given.
    if (data::TBoFirma* firma = Firma(); firma && firma->SitovaData()) {
        state.FirmaShared = true;
        state.FirmaDataDir = firma->DataDir();
    }
    return state;
}

void TfmMain::UpdateStatusBar()
{
    const TStatusBarState state = StatusBarState();
    // Updates are held back until the labels are rebuilt, so the bar does not repaint for each
    // label removed and added.
    m_sbMain->setUpdatesEnabled(false);
    m_sbMain->setToolTip(QString::fromUtf8(kStatusBarHint));
    // QStatusBar::removeWidget only hides the widget and takes it out of the bar, so it has to be
    // deleted here or the old labels would pile up with each update.
    for (QWidget* w : m_statusWidgets) {
        m_sbMain->removeWidget(w);
        delete w;
    }
    m_statusWidgets.clear();
    m_statusPanels = BuildStatusPanels(state, m_sbMain->width());
    const int company = CompanyPanelIndex(state);
    // Starts at 1 because entry 0 corresponds to the text panel that the bar keeps permanently.
    // Three entries thus produce the labels sbPanel1 and sbPanel2.
    for (int i = 1; i < m_statusPanels.size(); ++i) {
        const TStatusPanel& panel = m_statusPanels[i];
        auto* label = new QLabel(m_sbMain);
        label->setObjectName(QStringLiteral("sbPanel%1").arg(i));
        label->setFixedWidth(panel.Width);
        if (panel.OwnerDrawn) {
            // The company's data folder is the panel's hint; its picture tells
            // that the shared folder lies on a network drive.
            label->setToolTip(panel.Text);
            if (i == company && data::PrgParam && data::PrgParam->IsDataOnNetworkDrive())
                label->setPixmap(style()->standardIcon(QStyle::SP_DriveNetIcon).pixmap(16, 16));
        } else {
            label->setText(panel.Text);
        }
        m_sbMain->addPermanentWidget(label);
        m_statusWidgets.append(label);
    }
    m_sbMain->setUpdatesEnabled(true);
    m_sbMain->update();
}

// --- company ---------------------------------------------------------------------------

bool TfmMain::SetCurrentFirma(std::unique_ptr<data::TBoFirma> firma, QString* errorText, bool storeLastUse)
{
    return m_switch->SetCurrentFirma(std::move(firma), errorText, storeLastUse);
}

// Clears the error text first, so that a text found after a false result belongs to this attempt.
// OpenFirma and OpenFirmaById rely on it: false with an empty text means the switch did not happen
// and no message is shown.
bool TfmMain::SetCurrentFirmaEx(std::unique_ptr<data::TBoFirma> firma, QString* errorText, bool storeLastUse)
{
    if (errorText)
        errorText->clear();
    return SetCurrentFirma(std::move(firma), errorText, storeLastUse);
}

void TfmMain::CloseFirma() { m_switch->CloseFirma(); }

int TfmMain::CountDataWindowsWithPrefix(const QString& prefix) const
{
    int count = 0;
    for (TfmAbs* form : MdiForms())
        if (InheritsFormClass(form, "TfmAbsDb") && form->objectName().startsWith(prefix))
            ++count;
    return count;
}

bool TfmMain::OpenFirmaByIdEx(int firmaId, QString& errorText, bool storeLastUse)
{
    errorText.clear();
    std::unique_ptr<data::TBoFirma> firma = data::TdmG::FindFirma(firmaId);
    // An unknown ID ends here, before the switch is touched, so the company that is open now stays
    // open. For ID 7 the text is "Firma s ID 7 neexistuje."
    if (!firma) {
        errorText = QStringLiteral("Firma s ID %1 neexistuje.").arg(firmaId);
        return false;
    }
    return SetCurrentFirmaEx(std::move(firma), &errorText, storeLastUse);
}

void TfmMain::OpenFirmaById(int firmaId, bool storeLastUse)
{
    QString errorText;
    if (!OpenFirmaByIdEx(firmaId, errorText, storeLastUse) && !errorText.isEmpty())
        MsgBoxError(QString(), errorText);
}

void TfmMain::OpenFirma(std::unique_ptr<data::TBoFirma> firma, bool storeLastUse)
{
    QString errorText;
    if (!SetCurrentFirmaEx(std::move(firma), &errorText, storeLastUse) && !errorText.isEmpty())
        MsgBoxError(QString(), errorText);
}

void TfmMain::SaveStartUpWindows()
{
    const QString file = GetIniFileName();
    if (file.isEmpty())
        return;
    // One ini object is shared by the windows and the list of windows, so everything is written to
    // the file chosen above. Without a file name nothing is recorded.
    TExIniFile ini(file);
    WriteStartUpWindows(ini);
}

void TfmMain::WriteStartUpWindows(TExIniFile& ini)
{
    // Each entry holds the class name, whether the window is a TfmAbs, and whether it is to be
    // restored at start-up. TfmAbs windows also store their own settings on the way and decide
    // about the restoring themselves; other windows are recorded as restorable.
    QList<TStartUpForm> forms;
    for (TfmAbs* form : AbsForms()) {
        form->WriteSettingsIfLoggedOn(ini);
        forms.append(TStartUpForm{FormClassName(form), true, form->IsRestoredAtStartUp()});
    }
    // MDI windows and plain top-level windows of other classes are recorded
    // by their class name.
    for (QMdiSubWindow* sub : m_clientArea->subWindowList(QMdiArea::CreationOrder))
        if (sub->widget() && !qobject_cast<TfmAbs*>(sub->widget()))
            forms.append(TStartUpForm{FormClassName(sub->widget()), false, true});
    // The window type is compared exactly, so dialogs, tool windows and popups are left out, as
    // are hidden top-level windows.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowType() == Qt::Window && !qobject_cast<TfmAbs*>(w))
            forms.append(TStartUpForm{FormClassName(w), false, true});

    // The active window is the one activated last among those still open:
    // a closed window's frame may outlive it until its deletion, and a
    // window closed without its frame leaves the frame empty or hidden.
    QString active;
    const QList<QMdiSubWindow*> history = m_clientArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    // Qt lists the most recently activated window last, so the search runs backwards and stops at
    // the first usable window. If none qualifies, active stays empty.
    for (auto it = history.crbegin(); it != history.crend() && active.isEmpty(); ++it) {
        QWidget* widget = (*it)->widget();
        // A minimised frame hides its window itself.
        if (!widget || !(*it)->isVisible() || (widget->isHidden() && !(*it)->isMinimized()))
            continue;
        if (auto* form = qobject_cast<TfmAbs*>(widget); form && form->IsDestroying())
            continue;
        active = FormClassName(widget);
    }
    // The company's ID is stored along with the windows; -1 stands for no open company.
    WriteStartUpSection(ini, forms, active, Firma() ? Firma()->ID() : -1);
}

void TfmMain::OfferCompanyOpen()
{
    if (IsFirmaOpen())
        return;
    if (data::TdmG::CountFirmy() == 0) {
        // No company on this station yet (the first start): the program
        // map's administration sheet offers "Zavedení nové firmy" and
        // "Výběr firmy".
        OfferFirstCompany();
        return;
    }
    // The second button is the default, so pressing Enter without reading answers No and leaves
    // the program without a company.
    const int answer = MsgBoxQuestion(windowTitle(),
                                      QStringLiteral("Není aktivní žádná firma. Chcete otevřít dialog pro "
                                                     "otevření dat firmy"),
                                      MB_YESNO | MB_DEFBUTTON2);
    if (answer == IDYES)
        OpenCompanyManager();
}

void TfmMain::OfferFirstCompany()
{
    OpenProgramMap();
    // OpenProgramMap tells only whether the map existed before, not whether one exists now, so the
    // pointer itself is checked.
    if (!fmGrMapa)
        return;
    fmGrMapa->SelectPage(QStringLiteral("IdSprava"));
    fmGrMapa->ShowAndActivate();
}

void TfmMain::OpenCompanyManager()
{
    // A handler that has been set takes precedence; without one the registered command miSFirmy is
    // called.
    if (m_openCompanyManager)
        m_openCompanyManager();
    else
        CallMainCommandHandler(QStringLiteral("miSFirmy"));
}

// --- windows of a company switch -------------------------------------------------------

bool TfmMain::CheckNoUnsavedAgenda() { return shell::CheckNoUnsavedAgenda(); }

bool TfmMain::CloseDataWindows()
{
    QList<TfmAbs*> dataForms;
    // Collects first and closes afterwards, so closing does not disturb the list being walked.
    // TfmGPoplatnici is compared by its exact class name and stays open; a class derived from it
    // would still be closed.
    for (TfmAbs* form : MdiForms())
        if (InheritsFormClass(form, "TfmAbsDb") && FormClassName(form) != QLatin1String("TfmGPoplatnici"))
            dataForms.append(form);
    return CloseForms(dataForms);
}

QList<TfmAbs*> TfmMain::FormsOfKind(const char* className) const
{
    QList<TfmAbs*> forms;
    for (TfmAbs* form : AbsForms())
        if (InheritsFormClass(form, className))
            forms.append(form);
    return forms;
}

void TfmMain::DestroyFirmaSettingsWindow()
{
    // FormsOfKind returns a finished list, so freeing a window here does not affect the search for
    // the others.
    for (TfmAbs* form : FormsOfKind("TfmFirmaNastaveni"))
        FreeForm(form);
}

bool TfmMain::CloseAllPreviews() { return CloseForms(FormsOfKind("TfmPreview")); }

bool TfmMain::CloseOfficialFormWindows()
{
    // A form window with unsaved changes asks about them while the old
    // company is still open; every form window is an official-form window.
    return CloseForms(FormsOfKind("TfmKAbsTskp"));
}

void TfmMain::FormsFirmaChanged()
{
    for (TfmAbs* form : AbsForms())
        form->FirmaChanged();
}

QList<TfmAbs*> TfmMain::MdiForms() const
{
    QList<TfmAbs*> forms;
    // The list is built anew on each call and leaves out windows that are being destroyed.
    // Subwindows holding something other than a TfmAbs, or nothing, fail the cast and are skipped.
    for (QMdiSubWindow* sub : m_clientArea->subWindowList(QMdiArea::CreationOrder))
        if (auto* form = qobject_cast<TfmAbs*>(sub->widget()); form && !form->IsDestroying())
            forms.append(form);
    return forms;
}

QList<TfmAbs*> TfmMain::AbsForms() const
{
    // A window inside the MDI area is a child of its frame and so no top-level widget, which keeps
    // it from appearing twice. The main window is a TfmAbs too and is included while it is
    // top-level, so FormsFirmaChanged and AdaptAllToFirma reach it as well.
    QList<TfmAbs*> forms = MdiForms();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* form = qobject_cast<TfmAbs*>(w); form && !form->IsDestroying())
            forms.append(form);
    return forms;
}

// --- hooks of the root window class -------------------------------------------------------

void TfmMain::FirmaChanged()
{
    UpdateMenus();
    UpdateStatusBar();
}

void TfmMain::AdaptToFirma()
{
    UpdateMenus();
    UpdateStatusBar();
}

void TfmMain::ReloadContents()
{
    UpdateCaption();
    UpdateMenus();
    UpdateStatusBar();
}

void TfmMain::CloseIfNoAccess()
{
    data::TBoUser* user = data::CurrentUser;
    // Closes the company only when a logged-on user has neither access to all companies nor the
    // right to open this one. It happens before the loop, so the windows check their access
    // against the resulting state.
    if (user && user->LoggedOn() && IsFirmaOpen() && !user->HasAccessToAllFirmy() && !user->CanOpenFirma(Firma()->ID()))
        CloseFirma();
    UpdateStatusBar();
    UpdateMenus();
    for (TfmAbs* form : MdiForms())
        form->CloseIfNoAccess();
}

void TfmMain::SetColorForm(TColor color)
{
    // The comparison has to come before the base call, which sets the new colour. m_constructed
    // becomes true at the end of FormCreate, so earlier colour changes do not redraw the
    // background.
    const bool changed = color != GetColorForm();
    TfmAbs::SetColorForm(color);
    if (changed && m_constructed)
        m_clientArea->InvalidateBackground();
}

// Uses the full screen height, taskbar included, while the default sizes below use only the
// available area. A window 596 high on a screen of 1080 gets (1080 - 596) / 2 = 242.
int TfmMain::GetCenteredTop() { return (PrimaryScreenRect(false).height() - Height()) / 2; }

int TfmMain::GetCenteredLeft() { return (PrimaryScreenRect(false).width() - Width()) / 2; }

int TfmMain::GetDefaultTop()
{
    int left = 0, top = 0;
    GetTaskbarOffset(left, top);
    return top;
}

int TfmMain::GetDefaultLeft()
{
    int left = 0, top = 0;
    GetTaskbarOffset(left, top);
    return left;
}

int TfmMain::GetDefaultWidth() { return PrimaryScreenRect(true).width(); }

int TfmMain::GetDefaultHeight() { return PrimaryScreenRect(true).height(); }

void TfmMain::FormCreate()
{
    TfmAbs::FormCreate();
    if (data::PrgParam) {
        // The company is closed before the data folder changes, because its data still lie in the
        // old folder; once the folder has changed, only the menus and the status bar need
        // refreshing.
        data::PrgParam->SetOnBeforeDataFolderChange([this](const QString&, const QString&) { CloseFirma(); });
        data::PrgParam->SetOnDataFolderChanged([this](const QString&) { FirmaChanged(); });
        // At the end of a session the windows are asked to close by kind: previews, data windows,
        // official forms, company settings. The results are ignored, so a refusal in one group
        // does not keep the next from being asked.
        data::PrgParam->SetOnSessionEnded([this] {
            CloseAllPreviews();
            CloseDataWindows();
            CloseOfficialFormWindows();
            CloseForms(FormsOfKind("TfmFirmaNastaveni"));
        });
    }
    ReloadContents();
    m_focusConnection =
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget*) { ScreenActiveControlChange(); });
    LoadBarLayout();
    m_constructed = true;
}

void TfmMain::FormDestroy()
{
    // The bars are detached before the base class tears the window down.
    if (m_bars)
        m_bars->Detach();
    TfmAbs::FormDestroy();
    QObject::disconnect(m_focusConnection);
    QApplication::instance()->removeEventFilter(this);
    // The callbacks hold a pointer to this window while PrgParam is a global object, so they are
    // replaced by empty ones; otherwise a later folder change could call into a destroyed window.
    if (data::PrgParam) {
        data::PrgParam->SetOnBeforeDataFolderChange({});
        data::PrgParam->SetOnDataFolderChanged({});
        data::PrgParam->SetOnSessionEnded({});
    }
}

void TfmMain::FormResize() { m_clientArea->MainResized(); }

bool TfmMain::FormCloseQuery()
{
    // No question is asked when the backup has just been offered, when no wizard is available, or
    // when the user is missing or lacks the right to back up; the window may then close.
    if (m_closingAfterBackup || !m_openBackupWizard || !data::CurrentUser ||
        !data::CurrentUser->HasRight(kBackupEntity, kBackupRight))
        return true;
    data::TBoFirmy firmy;
    if (!firmy.AnyNeedsBackup())
        return true;
    const int answer = MsgBoxQuestion(QString(),
                                      QStringLiteral("Uplynul nastavený interval pro zálohování.\nDoporučujeme "
                                                     "zálohovat data pravidelně jak na pevný disk tak i na výměnná "
                                                     "média.\n\nChcete zálohovat data?"),
                                      MB_YESNOCANCEL);
    if (answer == IDYES) {
        // The wizard runs while this closing is under way; it is refused, and
        // the wizard's own request to close comes once it is over.
        m_inCloseQuery = true;
        m_openBackupWizard(true);
        m_inCloseQuery = false;
        return false;
    }
    // No closes the program without a backup; Cancel returns false and keeps it running.
    return answer == IDNO;
}

void TfmMain::CloseAfterBackup()
{
    // The flag makes FormCloseQuery skip its question during this close, which would otherwise
    // offer the backup again. It is reset afterwards, so a close refused by an agenda window does
    // not suppress the offer next time.
    const auto closeNow = [this] {
        m_closingAfterBackup = true;
        close();
        m_closingAfterBackup = false;
    };
    // Inside the close query a second close would be ignored: the window
    // closes right after the query has refused the first one.
    if (m_inCloseQuery)
        QMetaObject::invokeMethod(this, closeNow, Qt::QueuedConnection);
    else
        closeNow();
}

bool TfmMain::AgendaWindowsMayClose()
{
    // Each agenda window is asked as when it is closed by itself, the front
    // one first: a window whose unsaved record the user goes on editing, or
    // that could not store it, keeps the program running.
    const QList<QMdiSubWindow*> windows = m_clientArea->subWindowList(QMdiArea::StackingOrder);
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
        auto* form = qobject_cast<TfmAbsDb*>((*it)->widget());
        if (form && !form->IsDestroying() && !form->FormCloseQuery())
            return false;
    }
    return true;
}

void TfmMain::closeEvent(QCloseEvent* event)
{
    // The order is deliberate: the agenda windows are asked first, so the backup question comes
    // only when nothing is left unfinished. Either refusal ends the closing before anything is
    // written.
    if (!AgendaWindowsMayClose() || !FormCloseQuery()) {
        event->ignore();
        return;
    }
    // The layout and the list of windows are saved before the base class closes the window, while
    // the company and its windows are still there to be recorded.
    SaveBarLayout();
    SaveStartUpWindows();
    TfmAbs::closeEvent(event);
}

void TfmMain::ScreenActiveControlChange()
{
    // Climbs from the focused widget to the nearest enclosing TfmAbs and tells only that one. The
    // search ends there even when the window is not yet created or is being destroyed, so a window
    // further out is not notified in its place.
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (auto* form = qobject_cast<TfmAbs*>(w)) {
            if (form->IsCreated() && !form->IsDestroying())
                form->ActiveFormChanged();
            return;
        }
}

// --- the company of the program ---------------------------------------------------------

void OpenFirma(std::unique_ptr<data::TBoFirma> firma, bool storeLastUse)
{
    // Without a main window nothing happens and the company object passed in is simply released.
    if (fmMain)
        fmMain->OpenFirma(std::move(firma), storeLastUse);
}

void CloseFirma()
{
    if (fmMain)
        fmMain->CloseFirma();
}

bool IsFirmaOpen() { return fmMain && fmMain->IsFirmaOpen(); }

}  // namespace pelorn::shell
