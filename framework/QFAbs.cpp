/*
 * Carries a window from creation to destruction, together with its colours, stored settings,
 * placement, access check and key handling. Create checks the rights and then runs FormCreate,
 * which notes the designed size and colour and reads the settings; an accepted close or a deferred
 * deletion leads through DoFormDestroy to FormDestroy, which writes them back. Geometry goes
 * through FormWindow(), so a form inside a frame is placed and measured by that frame. The flags
 * m_created, m_destroying and m_formDestroyed hold back resizes, keys and saving outside the time
 * in which they make sense.
 */
#include "framework/QFAbs.h"

#include "data/QBoUser.h"
#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBGrids.h"
#include "foundation/forms/FStdCtrls.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "framework/QFMainLink.h"
#include "framework/QFormServices.h"

#include <QAction>
#include <QApplication>
#include <QPointer>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMetaObject>
#include <QPalette>
#include <QScreen>
#include <QStyle>
#include <QTimer>

namespace pelorn::shell {

// The class name without its namespaces: "pelorn::shell::TfmLsysMsg" gives "TfmLsysMsg". A class
// declared without Q_OBJECT reports the name of its nearest base that has it.
QString FormClassName(const QMetaObject* meta)
{
    QString name = QString::fromLatin1(meta->className());
    const int sep = name.lastIndexOf(QStringLiteral("::"));
    return sep < 0 ? name : name.mid(sep + 2);
}

QString FormClassName(const QObject* object) { return FormClassName(object->metaObject()); }

// The key preview of every window: one application event filter that hands a
// key press to the window of the focused control before the control sees it.
// A key event propagates from the focused control to its parents, and the
// filter sees each delivery; only the first one (to the focused control, or
// to a window that does not contain the focus) is previewed, so that
// FormKeyDown runs once per key.
class TFormKeyPreview : public QObject {
public:
    using QObject::QObject;

    static void Install()
    {
        // The filter is a child of the application object, so this pointer turns null when that
        // object is destroyed and a later call can install a new filter. Otherwise repeated calls,
        // one from each Create, do nothing.
        static QPointer<TFormKeyPreview> installed;
        if (installed || !qApp)
            return;
        installed = new TFormKeyPreview(qApp);
        qApp->installEventFilter(installed);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
            return false;
        auto* receiver = static_cast<QWidget*>(watched);
        QWidget* focus = QApplication::focusWidget();
        const bool first = receiver == focus || !focus || !receiver->isAncestorOf(focus);
        if (!first)
            return false;
        // A popup (a menu, a drop-down calendar or list) takes its own keys:
        // its Esc closes it and nothing under it.
        if (QApplication::activePopupWidget())
            return false;
        // The nearest form above the receiver gets the key, and the search ends there even when
        // that form leaves the key unused.
        for (QWidget* w = receiver; w; w = w->parentWidget()) {
            // The frame of an MDI window belongs to the window inside it.
            auto* form = qobject_cast<TfmAbs*>(w);
            if (auto* sub = qobject_cast<QMdiSubWindow*>(w); sub && !form)
                form = qobject_cast<TfmAbs*>(sub->widget());
            if (!form && w->isWindow())
                return false;  // a window of its own (a dialog, a popup) under a form
            if (form) {
                // A form that is still being built or already being taken down does not see keys;
                // its FormKeyDown could rely on parts that do not exist.
                if (!form->IsCreated() || form->IsDestroying())
                    return false;
                auto* key = static_cast<QKeyEvent*>(event);
                // The window sees the key first; what it leaves is delivered
                // as it came, so that a control which handles a key without
                // accepting it (Tab) does not pass it on to its parents.
                const bool accepted = key->isAccepted();
                // Key events arrive marked as accepted. The mark is cleared so that, after
                // FormKeyDown, an accepted event can only mean that the form used the key.
                key->ignore();
                form->FormKeyDown(key);
                if (key->isAccepted())
                    return true;
                key->setAccepted(accepted);
                return false;
            }
        }
        return false;
    }
};

TfmAbs::TfmAbs(QWidget* parent) : QWidget(parent) {}

TfmAbs::~TfmAbs()
{
    // A window deleted without FormDestroy cannot write its settings here:
    // the overrides of the derived classes are gone, and the root class's
    // own keys alone would be wrong for them. It is only marked done.
    m_destroying = true;
    m_formDestroyed = true;
}

// To be called after construction, because its steps rely on overrides of derived classes. If the
// access check aborts or FormCreate throws, m_created stays false, so DoFormDestroy does nothing
// and a half-built window never overwrites the stored settings.
void TfmAbs::Create()
{
    TWaitCursorScope wait;
    InitAccessEntity();
    CheckAccess();
    FormCreate();
    try {
        m_highlightCurrentRow = false;
        m_colorCurRowFont = clHighlightText;
        m_colorCurRow = clGreen;
        m_colorInactiveText = clGrayText;
        m_colorReadOnlyFont = clGray;
        m_colorEditRowFont = clInactiveCaptionText;
        m_colorEditRowBrush = clInactiveCaption;
        if (auto* sub = qobject_cast<QMdiSubWindow*>(FormWindow())) {
            QAction* item =
                sub->systemMenu() ? sub->systemMenu()->addAction(QStringLiteral("Z&měnit barvu ...")) : nullptr;
            // Using the form as the context object ends the connection with the form, even if the
            // frame's menu lives longer.
            if (item)
                connect(item, &QAction::triggered, this, [this] { SysCommand(kCmdChangeColor); });
        }
        TFormKeyPreview::Install();
    } catch (const std::exception& e) {
        MsgBoxError(QString(), FormClassName(this) + QStringLiteral(".Create <") + objectName() +
                                   QStringLiteral(">: ") + QString::fromUtf8(e.what()));
        throw;
    }
    if (TMainFormLink* main = MainFormLink())
        m_showHint = main->ShowHints();
    // Must be set before the rights are checked again: a close there may lead to DoFormDestroy,
    // which returns at once for a window not yet created. When that close has run FormDestroy,
    // m_formDestroyed keeps the window from being shown after all.
    m_created = true;
    CloseIfNoAccess();
    if (IsShownOnCreate() && !m_formDestroyed)
        FormWindow()->show();
}

void TfmAbs::FormCreate()
{
    try {
        // Taken before the settings are read, since those may resize and recolour the window.
        // RestoreDefaultSize returns to these values, and ReadSettings uses the designed colour
        // when none is stored.
        m_designedWidth = Width();
        m_designedHeight = Height();
        m_designedColor = m_colorForm;
        // A window's own default colour (its screen rule included) is the
        // colour it was designed with.
        if (const TColor byDefault = GetDefaultColorForm(); byDefault != m_designedColor) {
            m_designedColor = byDefault;
            SetColorForm(byDefault);
        }
        m_formCreated = true;
        LoadFormSettings();
    } catch (const dataset::EAbort&) {
        // An EAbort passes on without the message box that other exceptions get.
        throw;
    } catch (const std::exception& e) {
        MsgBoxError(QString(), FormClassName(this) + QStringLiteral(".FormCreate <") + objectName() +
                                   QStringLiteral(">: ") + QString::fromUtf8(e.what()));
        throw;
    }
}

// Runs while the derived object is still whole, so overrides of WriteSettings take part in the
// saving.
void TfmAbs::FormDestroy()
{
    try {
        SaveFormSettings();
    } catch (...) {
        // The settings of a closing window are not worth a message.
    }
}

void TfmAbs::DoFormDestroy()
{
    if (!m_created || m_formDestroyed)
        return;
    // Both marks are set before the call, so that a second request arriving while FormDestroy runs
    // returns at once and the settings are not written twice.
    m_destroying = true;
    m_formDestroyed = true;
    FormDestroy();
}

bool TfmAbs::IsFreedOnClose() { return testAttribute(Qt::WA_DeleteOnClose); }

bool TfmAbs::event(QEvent* e)
{
    // QWidget::event deletes the object when it handles this event, so the closing steps have to
    // come before it.
    if (e->type() == QEvent::DeferredDelete) {
        DoFormDestroy();
    }
    const bool result = QWidget::event(e);
    // Whether the close is accepted is known only after closeEvent has run; a refused close leaves
    // the window fully alive, and one that merely hides it does not count as destruction. The
    // event type has to be tested first, because after a DeferredDelete the object is gone and
    // none of its methods may be called.
    if (e->type() == QEvent::Close && e->isAccepted() && IsFreedOnClose())
        DoFormDestroy();
    return result;
}

void TfmAbs::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    // Size changes made while the window is being created, such as those from its stored
    // placement, do not reach FormResize.
    if (m_created && !m_destroying)
        FormResize();
}

// --- frame -------------------------------------------------------------------

QWidget* TfmAbs::FormWindow() { return this; }

int TfmAbs::Left() { return FormWindow()->x(); }
int TfmAbs::Top() { return FormWindow()->y(); }
int TfmAbs::Width() { return FormWindow()->width(); }
int TfmAbs::Height() { return FormWindow()->height(); }

void TfmAbs::SetBounds(int left, int top, int width, int height)
{
    FormWindow()->setGeometry(left, top, width, height);
}

// The code stored as WS: 0 normal, 1 minimized, 2 maximized. A window that is both counts as
// minimized.
int TfmAbs::WindowStateCode()
{
    const Qt::WindowStates s = FormWindow()->windowState();
    if (s & Qt::WindowMinimized)
        return 1;
    if (s & Qt::WindowMaximized)
        return 2;
    return 0;
}

// Takes the codes of WindowStateCode. Other state bits, such as full screen, are left as they are,
// and an unknown code, say 5 from an edited settings file, changes nothing.
void TfmAbs::SetWindowStateCode(int state)
{
    QWidget* w = FormWindow();
    switch (state) {
        case 0:
            w->setWindowState(w->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
            break;
        case 1:
            w->setWindowState((w->windowState() & ~Qt::WindowMaximized) | Qt::WindowMinimized);
            break;
        case 2:
            w->setWindowState((w->windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
            break;
        default:
            break;
    }
}

// --- colours -----------------------------------------------------------------

void TfmAbs::SetBaseCaption(const QString& text) { m_baseCaption = text; }

void TfmAbs::SetColorForm(TColor color)
{
    // Until FormCreate has set m_formCreated, an equal colour is applied too, because the palette
    // may not carry it yet.
    if (color == m_colorForm && m_formCreated)
        return;
    m_colorForm = color;
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ColorToQColor(color));
    setPalette(pal);
    // A child widget, such as a form inside a frame, does not paint its Window colour by itself.
    setAutoFillBackground(true);
}

void TfmAbs::SetColorGrid(TColor color)
{
    if (color == m_colorGrid)
        return;
    m_colorGrid = color;
    // Reaches the grids that exist at this moment; a grid added later does not get the colour from
    // here.
    for (TFDBGrid* grid : findChildren<TFDBGrid*>()) {
        QPalette pal = grid->palette();
        pal.setColor(QPalette::Base, ColorToQColor(color));
        grid->setPalette(pal);
    }
}

void TfmAbs::SetColorCalc(TColor color)
{
    if (color == m_colorCalc)
        return;
    m_colorCalc = color;
}

void TfmAbs::SetColorLkp(TColor color)
{
    if (color == m_colorLkp)
        return;
    m_colorLkp = color;
    const QColor q = ColorToQColor(color);
    for (TFLabel* label : findChildren<TFLabel*>())
        label->SetLkpColor(q);
    for (TFDBGrid* grid : findChildren<TFDBGrid*>())
        grid->SetLkpColor(q);
}

void TfmAbs::SetColorCurRow(TColor color)
{
    if (color == m_colorCurRow)
        return;
    m_colorCurRow = color;
    // Without the highlight the colour is not visible, so storing it is enough and no repaint is
    // needed.
    if (m_highlightCurrentRow) {
        for (TFDBGrid* grid : findChildren<TFDBGrid*>())
            grid->viewport()->update();
    }
}

void TfmAbs::SetInterfaceMode(TInterfaceMode mode)
{
    if (mode == m_interfaceMode)
        return;
    m_interfaceMode = mode;
    for (TFDBEdit* edit : findChildren<TFDBEdit*>())
        edit->SetInterfaceMode(mode);
    for (TFDBGrid* grid : findChildren<TFDBGrid*>())
        grid->SetInterfaceMode(mode);
}

namespace {
// The function-local static is built on first use, so a dialog can be installed even while other
// files' globals are still being initialised.
TFormColorDialog& FormColorDialog()
{
    static TFormColorDialog dialog;
    return dialog;
}
}  // namespace

void SetFormColorDialog(TFormColorDialog dialog) { FormColorDialog() = std::move(dialog); }

void TfmAbs::ChangeFormColor()
{
    if (FormColorDialog()) {
        // An installed dialog takes over completely; it has to set the colours of the form itself.
        FormColorDialog()(*this);
        return;
    }
    const TColor chosen = PickColorWithCustomColors(m_colorForm, GetIniFileName());
    // Picking the colour the window already has leaves it tied to the root colours if it was.
    if (chosen == m_colorForm)
        return;
    // With this mark left on, the next ReadSettings would take the main window's colour and ignore
    // the one chosen here.
    m_rootColors = false;
    SetColorForm(chosen);
}

void TfmAbs::SysCommand(int command)
{
    if (command == kCmdChangeColor)
        ChangeFormColor();
}

// --- settings ------------------------------------------------------------------

QString TfmAbs::GetFormIniName()
{
    const QString name = objectName();
    // The prefix is dropped and at most eight characters are kept: "fmLsysMsg" gives "LsysMsg",
    // "fmInvoiceEditor" gives "InvoiceE". Names that agree in those characters therefore share a
    // section. A name without the prefix is used whole.
    if (name.startsWith(QStringLiteral("fm")))
        return name.mid(2, 8);
    return name;
}

QString TfmAbs::GetIniSection() { return GetFormIniName(); }

QString TfmAbs::GetLocalIniSection()
{
    const QString station = data::PrgParam ? data::PrgParam->IdStanice() : QString();
    // For section "LsysMsg" and station "3" this is "LsysMsg.3"; without program parameters the
    // name ends with the dot.
    return GetIniSection() + QLatin1Char('.') + station;
}

QString TfmAbs::GetIniFileName() { return data::CurrentUser ? data::CurrentUser->GetIniFileName() : QString(); }

void TfmAbs::LoadFormSettings()
{
    const QString file = GetIniFileName();
    // Without a current user there is no file, and the window keeps its designed colour and
    // placement.
    if (file.isEmpty())
        return;
    TExIniFile ini(file);
    ReadSettings(ini);
}

void TfmAbs::SaveFormSettings()
{
    const QString file = GetIniFileName();
    if (file.isEmpty())
        return;
    TExIniFile ini(file);
    WriteSettingsIfLoggedOn(ini);
}

void TfmAbs::WriteSettingsIfLoggedOn(TExIniFile& ini)
{
    // After a log-off the settings are left as they were last written, even if the user object
    // still exists.
    if (data::CurrentUser && data::CurrentUser->LoggedOn())
        WriteSettings(ini);
}

namespace {

// The offset of the screen's work area (a panel docked at the left or top).
QPoint WorkAreaOffset(QWidget* w)
{
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().topLeft() : QPoint(0, 0);
}

}  // namespace

void TfmAbs::ReadSettings(TExIniFile& ini)
{
    const QString section = GetIniSection();
    m_rootColors = ini.ReadBool(section, QStringLiteral("RootColors"), GetDefaultUseRootColors());
    TMainFormLink* main = MainFormLink();
    if (m_rootColors) {
        // When the window follows the root colours but there is no main window, its present colour
        // stays.
        if (main)
            SetColorForm(main->RootColorForm());
    } else {
        SetColorForm(ColorFromIni(ini.ReadInteger(section, QStringLiteral("clForm"), ColorToIni(m_designedColor))));
    }
    TFormPlacement p;
    // The numbers are read before any of them is applied, so a default taken from the window, such
    // as its present height, still describes the unchanged window.
    const int w = ini.ReadInteger(section, QStringLiteral("W"), GetDefaultWidth());
    const int h = ini.ReadInteger(section, QStringLiteral("H"), GetDefaultHeight());
    const int l = ini.ReadInteger(section, QStringLiteral("L"), GetDefaultLeft());
    const int t = ini.ReadInteger(section, QStringLiteral("T"), GetDefaultTop());
    p.State = ini.ReadInteger(section, QStringLiteral("WS"), WindowStateCode());
    p.Normal = QRect(l, t, w, h);
    p.MinPos = QPoint(ini.ReadInteger(section, QStringLiteral("MinX"), -1),
                      ini.ReadInteger(section, QStringLiteral("MinY"), -1));
    p.MaxPos = QPoint(ini.ReadInteger(section, QStringLiteral("MaxX"), -1),
                      ini.ReadInteger(section, QStringLiteral("MaxY"), -1));
    ApplyPlacement(p);
    // A position stored on a larger screen, or on one since removed, can lie outside the present
    // one.
    KeepOnScreen();
}

void TfmAbs::ApplyPlacement(const TFormPlacement& p)
{
    // Stored values are in work-area coordinates: a panel docked at the left
    // or top moves the window with it.
    QWidget* w = FormWindow();
    // If the work area starts at x 48, a stored L of 100 puts the window at 148. CurrentPlacement
    // subtracts the same offset, so saving and loading again does not make the window drift.
    const QPoint offset = WorkAreaOffset(w);
    SetBounds(p.Normal.left() + offset.x(), p.Normal.top() + offset.y(), p.Normal.width(), p.Normal.height());
    // The state comes after the bounds, so that a window opened maximized has its normal rectangle
    // to return to.
    SetWindowStateCode(p.State);
}

TFormPlacement TfmAbs::CurrentPlacement()
{
    QWidget* w = FormWindow();
    TFormPlacement p;
    p.State = WindowStateCode();
    // A maximized or minimized window reports the rectangle of that state as its geometry, and
    // storing it would lose the size to return to. geometry() is used rather than pos() because
    // SetBounds restores with setGeometry, which also leaves out the frame.
    const QRect normal = p.State != 0 ? w->normalGeometry() : w->geometry();
    const QPoint offset = WorkAreaOffset(w);
    p.Normal = normal.translated(-offset);
    if (p.State == 1)
        p.MinPos = w->pos() - offset;
    if (p.State == 2)
        p.MaxPos = w->pos() - offset;
    return p;
}

void TfmAbs::WriteSettings(TExIniFile& ini)
{
    const QString section = GetIniSection();
    const TFormPlacement p = CurrentPlacement();
    ini.WriteBool(section, QStringLiteral("RootColors"), m_rootColors);
    // Written even while the window follows the root colours; ReadSettings uses it only when
    // RootColors is off.
    ini.WriteInteger(section, QStringLiteral("clForm"), ColorToIni(m_colorForm));
    ini.WriteInteger(section, QStringLiteral("WS"), p.State);
    ini.WriteInteger(section, QStringLiteral("L"), p.Normal.left());
    ini.WriteInteger(section, QStringLiteral("T"), p.Normal.top());
    ini.WriteInteger(section, QStringLiteral("W"), p.Normal.width());
    ini.WriteInteger(section, QStringLiteral("H"), p.Normal.height());
    ini.WriteInteger(section, QStringLiteral("MinX"), p.MinPos.x());
    ini.WriteInteger(section, QStringLiteral("MinY"), p.MinPos.y());
    ini.WriteInteger(section, QStringLiteral("MaxX"), p.MaxPos.x());
    ini.WriteInteger(section, QStringLiteral("MaxY"), p.MaxPos.y());
}

// --- placement -----------------------------------------------------------------

int TfmAbs::GetCenteredTop()
{
    const QRect client = MainClientRect(true);
    // In a client area from 0 with height 900, a window 300 high gets top 300. One 1000 high gets
    // -50, so its top edge starts above the area.
    if (!client.isEmpty())
        return client.top() + (client.height() - Height()) / 2;
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().top() + (screen->geometry().height() - Height()) / 2 : 0;
}

int TfmAbs::GetCenteredLeft()
{
    const QRect client = MainClientRect(true);
    if (!client.isEmpty())
        return client.left() + (client.width() - Width()) / 2;
    QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->geometry().left() + (screen->geometry().width() - Width()) / 2 : 0;
}

// The designs of this program are laid out at their final client size and
// the frame adds its real caption, so the default height needs no caption
// correction: it is the current height.
int TfmAbs::GetDefaultHeight() { return Height(); }

bool TfmAbs::IsDefaultSize() { return Width() == m_designedWidth && Height() == m_designedHeight; }

void TfmAbs::RestoreDefaultSize()
{
    QWidget* w = FormWindow();
    // The window is made normal first; a size given to a maximized window would not show as its
    // designed size.
    if (w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        SetWindowStateCode(0);
    w->resize(m_designedWidth, m_designedHeight);
    // On a small screen this may move or shrink the window again, so IsDefaultSize can still be
    // false afterwards.
    KeepOnScreen();
}

void TfmAbs::KeepOnScreen()
{
    QWidget* w = FormWindow();
    // The place of a minimized or maximized window is not its own choice, and moving it would
    // disturb that state.
    if (w->windowState() & (Qt::WindowMinimized | Qt::WindowMaximized))
        return;
    QScreen* screen = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    if (w->isWindow()) {
        // A window of its own fits the work area (without the desktop's
        // panels) with its frame and title bar: none of its edges, its
        // status bar included, lies off screen. Before the window manager
        // framed it, the frame is estimated from the style.
        const QRect area = screen->availableGeometry();
        int frameWidth = w->frameGeometry().width() - w->width();
        int frameHeight = w->frameGeometry().height() - w->height();
        if (frameWidth <= 0 && frameHeight <= 0) {
            const int border = w->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, w);
            // For example, a border of 4 and a title bar of 24 add 8 to the width and 32 to the
            // height.
            frameWidth = 2 * border;
            frameHeight = 2 * border + w->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, w);
        }
        const int width = std::min(Width(), area.width() - frameWidth);
        // With a work area 760 high and a frame of 32, a window 800 high is cut to 728.
        const int height = std::min(Height(), area.height() - frameHeight);
        // The lower limits of 200 and 150 win over the work area, so on a tiny one the window may
        // still reach beyond it.
        if (width != Width() || height != Height())
            w->resize(std::max(width, 200), std::max(height, 150));
        // In an area from 0 to 1280, a window 600 wide with a frame of 8 standing at 900 moves to
        // 672. The outer max decides when the window does not fit: its left and top edges, and
        // with them the title bar, stay in view.
        const int left = std::max(area.left(), std::min(Left(), area.left() + area.width() - Width() - frameWidth));
        const int top = std::max(area.top(), std::min(Top(), area.top() + area.height() - Height() - frameHeight));
        w->move(left, top);
        return;
    }
    const QRect s = screen->geometry();
    const int left = std::max(s.left(), std::min(Left(), s.left() + s.width() - Width()));
    const int top = std::max(s.top(), std::min(Top(), s.top() + s.height() - Height()));
    w->move(left, top);
}

// --- access ----------------------------------------------------------------------

bool TfmAbs::HasNoRights()
{
    // Here a granted right is the refusal: HasRight is asked for the level that means no rights.
    // Without an access entity or a current user the answer is false and nothing is refused.
    return m_accessEntity && data::CurrentUser && data::CurrentUser->HasRight(m_accessEntity->ID(), kNoRightsLevel);
}

void TfmAbs::CheckAccess()
{
    if (!HasNoRights())
        return;
    MsgBoxError(QString(), QStringLiteral("Nemáte přístupové oprávnění pro %1.").arg(m_accessEntity->Caption()));
    // Leaves Create by an exception before FormCreate has run. The caption used above is valid
    // because HasNoRights is true only with an access entity.
    dataset::Abort();
}

void TfmAbs::CloseIfNoAccess()
{
    if (HasNoRights())
        close();
}

// --- services ----------------------------------------------------------------------

void TfmAbs::ShowAndActivate()
{
    QWidget* w = FormWindow();
    if (w->windowState() & Qt::WindowMinimized) {
        // Only the minimized bit is removed, so a window that was maximized before comes back
        // maximized.
        w->setWindowState(w->windowState() & ~Qt::WindowMinimized);
        w->show();
    } else {
        w->show();
        w->raise();
    }
    w->activateWindow();
}

TFDBGrid* TfmAbs::FindGridOfDataSource(dataset::TDataSource* source)
{
    // When several grids show the same source, the first one found among the children is returned.
    for (TFDBGrid* grid : findChildren<TFDBGrid*>()) {
        if (grid->DataSource() == source)
            return grid;
    }
    return nullptr;
}

void TfmAbs::ApplyThousandSeparator()
{
    TMainFormLink* main = MainFormLink();
    const bool on = main && main->SepThousand();
    for (dataset::TDataSet* ds : m_ownedDataSets) {
        for (int i = 0; i < ds->FieldCount(); ++i) {
            dataset::TField* field = ds->Fields(i);
            const QString format = field->DisplayFormat();
            if (!field->IsNumeric() || format.isEmpty())
                continue;
            // The leading comma is the switch: "0.00" becomes ",0.00" when separators are on and
            // loses the comma again when they are off. Testing for it first lets this run
            // repeatedly without piling up commas. Without a main window the separators count as
            // off.
            if (on && !format.startsWith(QLatin1Char(',')))
                field->SetDisplayFormat(QLatin1Char(',') + format);
            else if (!on && format.startsWith(QLatin1Char(',')))
                field->SetDisplayFormat(format.mid(1));
        }
    }
}

void TfmAbs::AddOwnedDataSet(dataset::TDataSet* dataSet)
{
    // Null and repeated data sets are ignored, so the formats of each are gone through once.
    if (dataSet && std::find(m_ownedDataSets.begin(), m_ownedDataSets.end(), dataSet) == m_ownedDataSets.end())
        m_ownedDataSets.push_back(dataSet);
}

void TfmAbs::FocusEditor(QWidget* control, bool postTab)
{
    // isVisibleTo(this) ignores whether the form itself is on screen, so a control can be given
    // the focus before the form is first shown.
    if (!control || !control->isEnabled() || !control->isVisibleTo(this) || control->focusPolicy() == Qt::NoFocus)
        return;
    control->setFocus(Qt::OtherFocusReason);
    if (postTab) {
        QPointer<QWidget> guard = control;
        // Moving on waits until control returns to the event loop. By then the editor may be
        // destroyed or the focus may be elsewhere, hence both tests; if the form itself is gone,
        // the timer does not fire.
        QTimer::singleShot(0, this, [this, guard] {
            if (guard && guard->hasFocus())
                focusNextChild();
        });
    }
}

void TfmAbs::CollectDataSources(std::vector<dataset::TDataSource*>& list)
{
    list.clear();
    for (QWidget* w : findChildren<QWidget*>()) {
        // TDataControl is reached by a cast across the class hierarchy from the widget. The list
        // keeps the order of first appearance, and a source shared by several controls is entered
        // once.
        auto* control = dynamic_cast<TDataControl*>(w);
        if (!control)
            continue;
        dataset::TDataSource* source = control->DataControlSource();
        if (source && std::find(list.begin(), list.end(), source) == list.end())
            list.push_back(source);
    }
}

void TfmAbs::FormKeyDown(QKeyEvent* event)
{
    // The hidden hot key of the window: Ctrl+F11 restores the designed size.
    if (event->key() == Qt::Key_F11 && event->modifiers() == Qt::ControlModifier) {
        // Accepting the event tells the key preview to stop it here; a key left unaccepted goes on
        // to the focused control.
        event->accept();
        xRestoreDefaultSize1Click();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier && CanCloseByEscape()) {
        event->accept();
        // The deletion a close may bring is deferred, so the form still exists when control
        // returns to the key preview.
        FormWindow()->close();
    }
}

// Closes the window and frees it at once instead of leaving that to the event loop. False means
// the window refused to close and stays usable; after true the form may no longer exist. Since the
// object can be deleted here, this must not be called from one of the form's own methods.
bool CloseFormNow(TfmAbs* form)
{
    if (!form)
        return true;
    // Guarded, because code that runs during the close may already delete the window.
    QPointer<QWidget> window = form->FormWindow();
    // Closing clears the attribute as it schedules the deletion.
    const bool freedOnClose = window->testAttribute(Qt::WA_DeleteOnClose);
    if (!window->close())
        return false;
    // Closed (FormDestroy has run): the frame's deferred deletion is done
    // here (deleting it drops the pending one).
    if (freedOnClose && window && !window->isVisible())
        delete window.data();
    return true;
}

// Frees the form without a close event, so the form cannot refuse.
void FreeForm(TfmAbs* form)
{
    if (!form)
        return;
    // Has to come before the deletion: the destructor can no longer write the settings.
    form->DoFormDestroy();
    QWidget* frame = form->FormWindow();
    // Deleting the frame also deletes the form inside it, as its child; deleting the form alone
    // would leave an empty frame behind.
    if (frame != form) {
        delete frame;
    } else {
        delete form;
    }
}

}  // namespace pelorn::shell
