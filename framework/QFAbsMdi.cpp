/*
 * Puts a window into a frame of the main window's MDI area and keeps the two in step in title,
 * icon, closing and placement. Creation attaches the frame first and then runs the base class's
 * creation; showing enters the window in the open-window list, and destruction clears its mark
 * there. An event filter on the frame records moves and state changes, because the stored
 * placement needs the normal rectangle even while the frame is minimised or maximised. Without an
 * MDI area the placement methods fall back to the base class.
 */
#include "framework/QFAbsMdi.h"

#include "foundation/FExIniFiles.h"
#include "framework/QAllFormList.h"
#include "framework/QFMainLink.h"

#include <QApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QWindowStateChangeEvent>

#include <utility>

namespace pelorn::shell {

TfmAbsMdi::TfmAbsMdi(QWidget* parent) : TfmAbs(parent) {}

TfmAbsMdi::~TfmAbsMdi()
{
    // Deleted plainly (not closed, not freed): no settings are written (see
    // TfmAbs), but the window still leaves the open-window list, and the
    // empty frame goes with the window.
    if (IsCreated() && !IsDestroying() && m_registered) {
        // The same list work as in FormDestroy, which is why the condition above leaves it out
        // once IsDestroying is true.
        if (TMainFormLink* main = MainFormLink()) {
            main->AllFormList().HideForm(this);
            main->AllFormList().Notify(2);
        }
    }
    // Deferred, because the frame is the window's parent and may itself be in the middle of
    // deleting the window.
    if (m_frame)
        m_frame->deleteLater();
}

QWidget* TfmAbsMdi::FormWindow()
{
    if (m_frame)
        return m_frame;
    return this;
}

// Does nothing without an MDI area or when a frame already exists, so a second call cannot wrap
// the window twice.
void TfmAbsMdi::AttachToMdiArea()
{
    QMdiArea* area = MdiArea();
    if (!area || m_frame)
        return;
    // Taken before the window goes into the frame, because from then on the frame's layout decides
    // the window's size.
    const QSize content = size();
    auto* sub = new QMdiSubWindow;
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWidget(this);
    sub->setWindowTitle(windowTitle());
    sub->setWindowIcon(windowIcon());
    area->addSubWindow(sub);
    m_frame = sub;
    // The frame takes the window's designed size plus its own border and caption.
    const QMargins m = sub->contentsMargins();
    // With a content of 400 x 300 and margins of 4 left, right and bottom and 30 on top, the frame
    // becomes 408 x 334.
    sub->resize(content.width() + m.left() + m.right(), content.height() + m.top() + m.bottom());
    // Gives NormalRect an answer even if the frame is minimised or maximised before it was ever
    // moved.
    m_normalRect = sub->geometry();
    sub->installEventFilter(this);
    connect(sub, &QMdiSubWindow::aboutToActivate, this, [this] {
        if (IsCreated() && !IsDestroying())
            FormActivate();
    });
}

void TfmAbsMdi::FormCreate()
{
    // Attached before the base class runs, so that FormWindow already answers the frame during the
    // rest of the creation.
    AttachToMdiArea();
    TfmAbs::FormCreate();
    // The starting placement counts as the user's own, so RestoreUserSize has a usable size before
    // RestoreDefaultSize was ever called.
    m_userTop = Top();
    m_userLeft = Left();
    m_userWidth = Width();
    m_userHeight = Height();
}

bool TfmAbsMdi::IsShownOnCreate() { return SubWindow() != nullptr; }

void TfmAbsMdi::FormShow() { RegisterWindow(); }

void TfmAbsMdi::RegisterWindow()
{
    TMainFormLink* main = MainFormLink();
    if (!main)
        return;
    TAllFormList& list = main->AllFormList();
    const QString caption = windowTitle();
    // ShowForm answers whether the list already knows the window; only an unknown one gets a new
    // entry, so repeated showing adds no duplicates.
    if (list.ShowForm(this)) {
        list.UpdateForm(this, true, caption);
    } else {
        QIcon icon = windowIcon();
        if (icon.isNull())
            icon = QApplication::windowIcon();
        TWinObj entry;
        entry.Window = this;
        entry.ClassName = FormClassName(this);
        entry.Hint = caption;
        entry.Caption = caption;
        entry.ImageIndex = list.AddImage(icon);
        entry.Shown = true;
        list.Add(entry);
    }
    // From here on FormDestroy and the destructor have a mark to clear; a window that was never
    // registered leaves the list alone.
    m_registered = true;
    list.Notify(1);
}

void TfmAbsMdi::FormActivate()
{
    // The window's layout follows its frame by itself; only the menus change
    // with the active window.
    if (TMainFormLink* main = MainFormLink())
        main->UpdateAllMenus();
}

void TfmAbsMdi::FormDestroy()
{
    TfmAbs::FormDestroy();
    TMainFormLink* main = MainFormLink();
    if (!main || !m_registered)
        return;
    TAllFormList& list = main->AllFormList();
    list.HideForm(this);
    list.Notify(2);
    // The menu is left alone while the main window is being taken down.
    if (!main->IsMainDestroying())
        main->UpdateWindowMenu();
}

void TfmAbsMdi::FormResize()
{
    TfmAbs::FormResize();
    if (TMainFormLink* main = MainFormLink())
        main->UpdateWindowMenu();
}

bool TfmAbsMdi::event(QEvent* e)
{
    if (e->type() == QEvent::Close) {
        // A window that closes itself (its own button, a command) takes its
        // frame along; otherwise the empty frame would stay in the area.
        // When the frame is closing, it has asked the window first.
        const bool byFrame = std::exchange(m_frameClosing, false);
        const bool result = TfmAbs::event(e);
        if (e->isAccepted() && !byFrame && m_frame)
            m_frame->close();
        return result;
    }
    // The base class handles the event first, and only then is the window registered. A show that
    // comes before creation is complete does not count.
    if (e->type() == QEvent::Show && IsCreated() && !IsDestroying()) {
        const bool result = TfmAbs::event(e);
        FormShow();
        return result;
    }
    if (e->type() == QEvent::WindowTitleChange) {
        if (QMdiSubWindow* sub = SubWindow())
            sub->setWindowTitle(windowTitle());
    }
    if (e->type() == QEvent::WindowIconChange && testAttribute(Qt::WA_SetWindowIcon)) {
        // The frame and the window bar show the window's own present icon (a
        // preview's changes with its state). The frame passes its icon change
        // back to the window, which then has the same icon and stops here.
        const QIcon icon = windowIcon();
        QMdiSubWindow* sub = SubWindow();
        if (sub && sub->windowIcon().cacheKey() != icon.cacheKey())
            sub->setWindowIcon(icon);
        // Only a registered window that is not being destroyed looks up its entry. A found entry
        // implies that main is set, so the condition below may use it without a further test.
        TMainFormLink* main = m_registered && !IsDestroying() ? MainFormLink() : nullptr;
        const TWinObj* entry = main ? main->AllFormList().Find(this) : nullptr;
        // The index is checked against the image list before the image is read. An equal cache key
        // means the list already shows this icon, and no notification is sent.
        if (entry && !icon.isNull() &&
            (entry->ImageIndex < 0 || entry->ImageIndex >= main->AllFormList().Images().size() ||
             main->AllFormList().Images().at(entry->ImageIndex).cacheKey() != icon.cacheKey()) &&
            main->AllFormList().SetFormImage(this, icon))
            main->AllFormList().Notify(3);
    }
    return TfmAbs::event(e);
}

// Watches the frame without swallowing anything itself; the base class decides the result for each
// event.
bool TfmAbsMdi::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_frame) {
        switch (e->type()) {
            case QEvent::Move:
            case QEvent::Resize:
                TrackFrame();
                if (e->type() == QEvent::Move && IsCreated() && !IsDestroying()) {
                    if (TMainFormLink* main = MainFormLink())
                        main->UpdateWindowMenu();
                }
                break;
            case QEvent::WindowStateChange:
                TrackFrame();
                break;
            case QEvent::Close:
                // Seen here before the frame passes the close on to the window, whose event method
                // reads and resets the flag. That is how it tells a close by the frame from one of
                // its own.
                m_frameClosing = true;
                break;
            default:
                break;
        }
    }
    return TfmAbs::eventFilter(watched, e);
}

// Keeps the normal-state rectangle and the last minimised and maximised
// positions, which the frame itself does not tell.
void TfmAbsMdi::TrackFrame()
{
    QMdiSubWindow* sub = SubWindow();
    // While ApplyPlacement sets the normal state and rectangle, the frame's positions are passing
    // steps and must not be recorded as the user's.
    if (!sub || m_applyingSettings)
        return;
    const Qt::WindowStates s = sub->windowState();
    // Minimised is tested first, so a frame that carries both state flags counts as minimised and
    // leaves the maximised position and the normal rectangle untouched.
    if (s & Qt::WindowMinimized)
        m_minPos = sub->pos();
    else if (s & Qt::WindowMaximized)
        m_maxPos = sub->pos();
    else
        m_normalRect = sub->geometry();
}

QRect TfmAbsMdi::NormalRect()
{
    if (!m_frame)
        return geometry();
    // In the normal state the live geometry is the truth; the remembered rectangle serves only for
    // a minimised or maximised frame.
    if (WindowStateCode() == 0)
        return m_frame->geometry();
    return m_normalRect;
}

void TfmAbsMdi::ReadSettings(TExIniFile& ini) { TfmAbs::ReadSettings(ini); }

void TfmAbsMdi::WriteSettings(TExIniFile& ini) { TfmAbs::WriteSettings(ini); }

void TfmAbsMdi::ApplyPlacement(const TFormPlacement& p)
{
    QMdiSubWindow* sub = SubWindow();
    if (!sub) {
        TfmAbs::ApplyPlacement(p);
        return;
    }
    // The states are 0 normal, 1 minimised and 2 maximised. Any other value leaves the present
    // placement as it is.
    if (p.State < 0 || p.State > 2)
        return;
    m_applyingSettings = true;
    // The frame must be in the normal state before it gets the normal rectangle, otherwise the
    // geometry would be applied to the minimised or maximised frame.
    sub->setWindowState(sub->windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
    sub->setGeometry(p.Normal);
    m_applyingSettings = false;
    m_normalRect = p.Normal;
    m_minPos = p.MinPos;
    m_maxPos = p.MaxPos;
    // A maximised window is first given its normal rectangle, so that leaving
    // the maximised state returns to it.
    if (p.State == 1) {
        // A position with a negative part, such as the initial -1, -1, means none is known; the
        // minimised frame then stays where the area puts it.
        sub->setWindowState(sub->windowState() | Qt::WindowMinimized);
        if (p.MinPos.x() >= 0 && p.MinPos.y() >= 0)
            sub->move(p.MinPos);
    } else if (p.State == 2) {
        sub->setWindowState(sub->windowState() | Qt::WindowMaximized);
    }
}

TFormPlacement TfmAbsMdi::CurrentPlacement()
{
    if (!m_frame)
        return TfmAbs::CurrentPlacement();
    TFormPlacement p;
    p.State = WindowStateCode();
    p.Normal = NormalRect();
    p.MinPos = m_minPos;
    p.MaxPos = m_maxPos;
    return p;
}

void TfmAbsMdi::ShowAndActivate()
{
    QMdiSubWindow* sub = SubWindow();
    if (!sub) {
        TfmAbs::ShowAndActivate();
        return;
    }
    // A minimised frame has to be restored; showing and raising it would leave it minimised.
    if (sub->windowState() & Qt::WindowMinimized) {
        sub->showNormal();
    } else {
        sub->show();
        sub->raise();
    }
    if (QMdiArea* area = sub->mdiArea())
        area->setActiveSubWindow(sub);
}

// --- placement in the client area -------------------------------------------------

int TfmAbsMdi::GetCenteredTop()
{
    const QRect client = MainClientRect(false);
    if (client.isEmpty())
        return TfmAbs::GetCenteredTop();
    // Relative to the client area. A window taller than the area gets a negative top: a height of
    // 700 in an area of 600 gives -50.
    return (client.height() - Height()) / 2;
}

int TfmAbsMdi::GetCenteredLeft()
{
    const QRect client = MainClientRect(false);
    if (client.isEmpty())
        return TfmAbs::GetCenteredLeft();
    return (client.width() - Width()) / 2;
}

void TfmAbsMdi::KeepOnScreen()
{
    const QRect client = MainClientRect(false);
    if (client.isEmpty() || !m_frame) {
        TfmAbs::KeepOnScreen();
        return;
    }
    if (WindowStateCode() != 0)
        return;
    // Keeps 4 pixels free at the right: in an area 1000 wide, a window 300 wide at left 900 moves
    // to 696. A window wider than the area would get a negative limit, and the outer maximum then
    // puts it at 0.
    const int left = std::max(0, std::min(Left(), client.width() - Width() - 4));
    const int top = std::max(0, std::min(Top(), client.height() - Height() - 4));
    m_frame->move(left, top);
}

void TfmAbsMdi::RestoreDefaultSize()
{
    // Must be read before the base class applies the designed size, which overwrites them.
    m_userTop = Top();
    m_userLeft = Left();
    m_userWidth = Width();
    m_userHeight = Height();
    TfmAbs::RestoreDefaultSize();
}

void TfmAbsMdi::RestoreUserSize() { FormWindow()->resize(m_userWidth, m_userHeight); }

void TfmAbsMdi::SetCaptionText(const QString& text)
{
    SetBaseCaption(text);
    // The title change reaches the frame through the event method.
    setWindowTitle(text);
}

bool IsWithinMainClient(TfmAbs* form)
{
    const QRect client = MainClientRect(false);
    const int l = form->Left();
    const int t = form->Top();
    const int w = form->Width();
    const int h = form->Height();
    const int cw = client.width();
    const int ch = client.height();
    // The edges must stay strictly inside: in an area 1000 wide, left 700 with width 300 ends at
    // 1000 and does not count.
    if (l >= 0 && t >= 0 && l + w < cw && t + h < ch)
        return true;
    if (l == 0 && t == 0)
        return true;
    if (l == 0 && t + h < ch)
        return true;
    if (t == 0 && l + w < cw)
        return true;
    return false;
}

bool IsFormAtDefaultPlacement(TfmAbs* form) { return form->IsDefaultSize() && IsWithinMainClient(form); }

}  // namespace pelorn::shell
