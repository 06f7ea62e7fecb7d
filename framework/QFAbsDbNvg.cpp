/*
 * Runs an agenda window whose detail area is split between a navigator tree and the detail
 * editors, and hands record keys typed in the tree to the grid. FormKeyDown and the tree's
 * shortcut override share ClassifyTreeKey, so a key kept from the shortcuts is one the window
 * routes. The navigator width passes between current, designed, remembered and pending values as
 * settings are read, the view mode is set and sizes are restored. A static list of open windows
 * lets reports look up a window's selected code until it closes. ShowDiscrepanciesNvg focuses the
 * field picked in a check.
 */
#include "framework/QFAbsDbNvg.h"
#include "framework/QFDiscrepancies.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "foundation/FExIniFiles.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "foundation/forms/FSysUtils.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"
#include "framework/QFAbsDbMenu.h"
#include "reports/data/QRepHelpers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace pelorn::shell {

using dataset::TDataSource;
using dataset::TField;

namespace {

// Masks out the other modifier bits. Qt sets KeypadModifier on the keypad's Enter, which would
// otherwise fail the comparison with NoModifier.
constexpr Qt::KeyboardModifiers kShiftState = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;

bool IsEnter(int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; }

// What the tree does with a key.
enum class TTreeKey {
    None,        // left to the tree
    Detail,      // Enter: the detail
    PassOn,      // focus to the grid, key handed to it, consumed
    PassOnSeen,  // focus to the grid, key handed to it, not consumed
    PassOnAlt,   // key handed to the grid with Alt, focus stays, not consumed
    FocusTarget  // Esc: focus to the grid, consumed
};

// Modifiers must match exactly after masking: F2 gives PassOn, while Shift+F2 or Ctrl+Shift+F8
// falls through to None and stays with the tree.
TTreeKey ClassifyTreeKey(int key, Qt::KeyboardModifiers modifiers)
{
    const Qt::KeyboardModifiers mods = modifiers & kShiftState;
    if (IsEnter(key) && mods == Qt::NoModifier)
        return TTreeKey::Detail;
    if (mods == Qt::NoModifier &&
        (key == Qt::Key_Insert || key == Qt::Key_F2 || key == Qt::Key_F12 || key == Qt::Key_F4 || key == Qt::Key_F8))
        return TTreeKey::PassOn;
    if (mods == Qt::ControlModifier && (IsEnter(key) || key == Qt::Key_F8))
        return TTreeKey::PassOn;
    if (mods == Qt::ControlModifier && key == Qt::Key_Delete)
        return TTreeKey::PassOnSeen;
    if (mods == Qt::AltModifier && key == Qt::Key_F8)
        return TTreeKey::PassOnAlt;
    if (mods == Qt::NoModifier && key == Qt::Key_Escape)
        return TTreeKey::FocusTarget;
    return TTreeKey::None;
}

// A key the tree handed to its target: the window does not route it again.
class TNavigatorKeyEvent : public QKeyEvent {
public:
    using QKeyEvent::QKeyEvent;
};

bool CanTakeFocus(const QWidget* w) { return w && w->isVisible() && w->isEnabled() && w->focusPolicy() != Qt::NoFocus; }

// A navigator window's answer to the reports.
class TWindowReportNavig : public reports::TNavigSelection {
public:
    explicit TWindowReportNavig(const TfmAbsDbNvg& form) : m_form(form) {}
    bool HasSelection() const override { return !SelectedValue().isEmpty(); }
    QString SelectedValue() const override { return m_form.NavigatorSelectedCode(); }

private:
    // The form owns this object, so the reference cannot outlive it. Nothing is cached: each
    // question reads the tree as it is at that moment.
    const TfmAbsDbNvg& m_form;
};

// The navigator windows made and not yet closed, in the order made.
QList<QPointer<TfmAbsDbNvg>>& OpenNavigatorWindows()
{
    static QList<QPointer<TfmAbsDbNvg>> windows;
    return windows;
}

void ForgetNavigatorWindow(const TfmAbsDbNvg* form)
{
    // Compares addresses only, so it can run from the destructor. Entries whose window is already
    // gone are dropped in the same pass, and a second call for the same form finds nothing to
    // remove.
    OpenNavigatorWindows().removeIf([form](const QPointer<TfmAbsDbNvg>& w) { return w.isNull() || w.data() == form; });
}

}  // namespace

void InstallWindowNavigLookup()
{
    reports::SetWindowNavigLookup([](const QString& windowName) -> const reports::TNavigSelection* {
        // Windows are tried in the order made, so the oldest one wins when two share an object
        // name. The pointer returned belongs to that window and is good only while it lives.
        for (const QPointer<TfmAbsDbNvg>& w : OpenNavigatorWindows())
            if (w && w->objectName() == windowName)
                return &w->ReportNavig();
        return nullptr;
    });
}

// --- the tree ---------------------------------------------------------------------------

TNavigatorTree::TNavigatorTree(TfmAbsDbNvg& form, QWidget* parent) : QTreeWidget(parent), m_form(form)
{
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setIndentation(19);
    // A double click belongs to the navigator command that the window connects, so it does not
    // also expand the node.
    setExpandsOnDoubleClick(false);
    // A node once expanded stays so.
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* item) { expandItem(item); });
}

bool TNavigatorTree::event(QEvent* e)
{
    // The window's shortcuts must not take the keys the tree hands to the
    // grid itself: accepting the override delivers them as key presses.
    if (e->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(e);
        // Same test as the window's routing. A key it does not know, such as Shift+F2, goes on to
        // the inherited handling and can still trigger a shortcut.
        if (TfmAbsDbNvg::IsNavigatorKey(key->key(), key->modifiers())) {
            e->accept();
            return true;
        }
    }
    return QTreeWidget::event(e);
}

void TNavigatorTree::keyPressEvent(QKeyEvent* event)
{
    // The Enter character is swallowed; the window has handled Enter.
    if (IsEnter(event->key()) && !(event->modifiers() & kShiftState)) {
        event->accept();
        return;
    }
    QTreeWidget::keyPressEvent(event);
}

// --- the window -------------------------------------------------------------------------

TfmAbsDbNvg::TfmAbsDbNvg(QWidget* parent)
    : TfmAbsDb(parent),
      m_navigatorTable(std::make_unique<dataset::TTable>()),
      m_navigatorSource(std::make_unique<TDataSource>(m_navigatorTable.get())),
      m_reportNavig(std::make_unique<TWindowReportNavig>(*this))
{
    // The source was built on this table's raw pointer. The table is declared before the source in
    // the class, so it is destroyed after it; keep that order.
    m_navigatorTable->SetName(QStringLiteral("NavigatorTable"));
    OpenNavigatorWindows().append(this);
    InstallWindowNavigLookup();

    // Has no parent yet; the splitter becomes its parent and owner when the panel is added below.
    m_paNavig = new QWidget;
    m_paNavig->setObjectName(QStringLiteral("paNavig"));
    m_paNavig->setMinimumWidth(1);
    m_paNavig->setProperty("helpContext", 190030);
    auto* navLayout = new QVBoxLayout(m_paNavig);
    navLayout->setContentsMargins(0, 0, 0, 0);
    navLayout->setSpacing(2);
    m_laObsah = new QLabel(QStringLiteral("O&bsah"), m_paNavig);
    m_laObsah->setObjectName(QStringLiteral("laObsah"));
    m_twNavig = new TNavigatorTree(*this, m_paNavig);
    m_twNavig->setObjectName(QStringLiteral("twNavig"));
    m_laObsah->setBuddy(m_twNavig);
    navLayout->addWidget(m_laObsah);
    navLayout->addWidget(m_twNavig, 1);

    // The navigator at the left of the detail, a splitter between them.
    QLayout* topLayout = paTop()->layout();
    // Taking the scroll box out of the layout leaves its parent unchanged; it moves under the
    // splitter with addWidget. The splitter then takes its place in the layout.
    topLayout->removeWidget(ScrollBox1());
    m_splitter2 = new QSplitter(Qt::Horizontal, paTop());
    m_splitter2->setObjectName(QStringLiteral("Splitter2"));
    // With the panel's minimum width of 1, this keeps a drag from shrinking the navigator to zero.
    m_splitter2->setChildrenCollapsible(false);
    m_splitter2->setHandleWidth(3);
    m_splitter2->addWidget(m_paNavig);
    m_splitter2->addWidget(ScrollBox1());
    // Extra width goes to the detail when the window grows; the navigator keeps its size.
    m_splitter2->setStretchFactor(0, 0);
    m_splitter2->setStretchFactor(1, 1);
    topLayout->addWidget(m_splitter2);
    SetNavigatorWidth(kDesignedNavigatorWidth);
    // Records the user's drags, so that NavigatorWidth can still answer while the splitter is
    // hidden.
    connect(m_splitter2, &QSplitter::splitterMoved, this, [this] { m_navigatorWidth = m_splitter2->sizes().value(0); });

    // The tree's popup is the window's local menu, working on the grid.
    m_twNavig->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_twNavig, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        if (QWidget* target = GetNavigatorTarget())
            target->setFocus(Qt::PopupFocusReason);
        // A scroll area reports the menu position in viewport coordinates, so the viewport does
        // the mapping, not the tree.
        pmEditor()->popup(m_twNavig->viewport()->mapToGlobal(pos));
    });
    // A double click focuses the detail, then runs the navigator command
    // once the click is over: a window that command opens inside the click
    // would lose its activation to the tree's own handling of it, and the
    // main window's commands would then follow no window.
    connect(m_twNavig, &QTreeWidget::itemDoubleClicked, this, [this] {
        FocusDetail();
        // With this window as the context object, the pending call is dropped if the window is
        // deleted first.
        QTimer::singleShot(0, this, [this] { NavigatorAction(); });
    });
}

// Covers a window deleted without FormDestroy having run.
TfmAbsDbNvg::~TfmAbsDbNvg() { ForgetNavigatorWindow(this); }

void TfmAbsDbNvg::FormCreate()
{
    // The width is read twice: before the inherited step as the designed width, after it as the
    // remembered one. A width changed by that step therefore never counts as designed.
    m_designedNavigatorWidth = NavigatorWidth();
    TfmAbsDb::FormCreate();
    m_rememberedNavigatorWidth = NavigatorWidth();
}

void TfmAbsDbNvg::FormDestroy()
{
    // Leaves the list first, so that no report can find the window while the steps below take it
    // apart.
    ForgetNavigatorWindow(this);
    TfmAbsDb::FormDestroy();
    ClearNavigator();
    if (FDBGrid1())
        FDBGrid1()->SetDataSource(nullptr);
    // The source lets go of the table before the table closes, so nothing attached to the source
    // is still linked to it during Close.
    m_navigatorSource->SetDataSet(nullptr);
    if (m_navigatorTable->Active())
        m_navigatorTable->Close();
}

// --- navigator width ---------------------------------------------------------------------

int TfmAbsDbNvg::NavigatorWidth() const
{
    const QList<int> sizes = m_splitter2->sizes();
    // The splitter's own sizes count only while it is visible and the first is positive; otherwise
    // the last width set or dragged is the answer.
    if (m_splitter2->isVisible() && !sizes.isEmpty() && sizes.at(0) > 0)
        return sizes.at(0);
    return m_navigatorWidth;
}

void TfmAbsDbNvg::SetNavigatorWidth(int width)
{
    m_navigatorWidth = std::max(1, width);
    // In a splitter 600 wide with a handle of 3, a navigator of 117 leaves 480 for the detail. A
    // splitter still too narrow leaves 1, and Qt then shares out the real space in proportion to
    // both sizes.
    const int rest = std::max(1, m_splitter2->width() - m_navigatorWidth - m_splitter2->handleWidth());
    m_splitter2->setSizes({m_navigatorWidth, rest});
}

void TfmAbsDbNvg::ReadSettings(TExIniFile& ini)
{
    // Stored before the inherited call, so that a SetViewMode made during that call would already
    // find it.
    m_pendingNavigatorWidth = ini.ReadInteger(GetIniSection(), QStringLiteral("NvgW"), NavigatorWidth());
    TfmAbsDb::ReadSettings(ini);
}

void TfmAbsDbNvg::WriteSettings(TExIniFile& ini)
{
    TfmAbsDb::WriteSettings(ini);
    ini.WriteInteger(GetIniSection(), QStringLiteral("NvgW"), NavigatorWidth());
}

void TfmAbsDbNvg::SetViewMode(int mode)
{
    TfmAbsDb::SetViewMode(mode);
    // A negative value means nothing is pending. The width is applied once, after the inherited
    // layout, and then cleared, so later changes of view mode keep the width the user has.
    if (m_pendingNavigatorWidth >= 0) {
        SetNavigatorWidth(m_pendingNavigatorWidth);
        m_pendingNavigatorWidth = -1;
    }
}

void TfmAbsDbNvg::RestoreDefaultSize()
{
    // The mode and the width are read before the inherited call, which may change the layout they
    // describe.
    const bool listLayout = GetViewMode() == 4;
    if (!listLayout)
        m_rememberedNavigatorWidth = NavigatorWidth();
    TfmAbsDb::RestoreDefaultSize();
    if (!listLayout)
        SetNavigatorWidth(m_designedNavigatorWidth);
}

void TfmAbsDbNvg::RestoreUserSize()
{
    TfmAbsDb::RestoreUserSize();
    if (GetViewMode() != 4)
        SetNavigatorWidth(m_rememberedNavigatorWidth);
}

// --- tree -------------------------------------------------------------------------------------

void TfmAbsDbNvg::ClearNavigator()
{
    // Puts back the earlier value, not false: when a descendant clears the tree in the middle of
    // its own rebuild, its change handlers stay silent until that rebuild ends.
    const bool updating = NavigatorUpdating;
    NavigatorUpdating = true;
    m_twNavig->clear();
    NavigatorUpdating = updating;
}

bool TfmAbsDbNvg::HasSubNodeSelected() const
{
    QTreeWidgetItem* item = m_twNavig->currentItem();
    // In Qt an item can be current without being selected, so both are checked. A top-level node
    // has no parent and does not count.
    return item && item->isSelected() && item->parent() != nullptr;
}

QString TfmAbsDbNvg::NavigatorSelectedCode() const
{
    // Goes by the current item alone; unlike HasSubNodeSelected it does not ask whether the item
    // is selected.
    const QTreeWidgetItem* item = m_twNavig->currentItem();
    if (!item)
        return {};
    const QVariant data = item->data(0, Qt::UserRole);
    return data.canConvert<QString>() ? data.toString() : QString();
}

QWidget* TfmAbsDbNvg::GetNavigatorTarget()
{
    TFDBGrid* grid = FDBGrid1();
    return grid && CanTakeFocus(grid) ? grid : nullptr;
}

bool TfmAbsDbNvg::OpenFieldLookup()
{
    if (QApplication::focusWidget() == m_twNavig) {
        NavigatorAction();
        return false;
    }
    return TfmAbsDb::OpenFieldLookup();
}

void TfmAbsDbNvg::LockDetailEditors()
{
    // Releases a lock already held, so locks do not nest and one unlock is enough.
    UnlockDetailEditors();
    TfmAbsDb::LockDetailEditors();
    // The flag is set only when this lock disabled the tree. A tree that was disabled for another
    // reason stays disabled after the unlock.
    if (m_twNavig->isEnabled()) {
        m_twNavig->setEnabled(false);
        m_navigatorLocked = true;
    }
}

void TfmAbsDbNvg::UnlockDetailEditors()
{
    if (AreEditorsUnlocked() && !m_navigatorLocked)
        return;
    if (m_navigatorLocked) {
        m_twNavig->setEnabled(true);
        m_navigatorLocked = false;
    }
    TfmAbsDb::UnlockDetailEditors();
}

TDataSource* TfmAbsDbNvg::GetActiveDataSource()
{
    if (TDataSource* source = TfmAbsDb::GetActiveDataSource())
        return source;
    return DataSources().empty() ? nullptr : DataSources().front();
}

dataset::TDataSet* TfmAbsDbNvg::GetActiveDataSet() { return TfmAbsDb::GetActiveDataSet(); }

void TfmAbsDbNvg::FocusDetail() { FocusDetailEditor(nullptr); }

// --- keys -------------------------------------------------------------------------------------

bool TfmAbsDbNvg::IsNavigatorKey(int key, Qt::KeyboardModifiers modifiers)
{
    return ClassifyTreeKey(key, modifiers) != TTreeKey::None;
}

void TfmAbsDbNvg::PostKeyToTarget(QWidget* target, QKeyEvent* event, Qt::KeyboardModifiers modifiers)
{
    // Posted, not sent: the grid gets the key after the current key press has been handled and the
    // focus has moved. The event queue owns the new event and deletes it.
    QCoreApplication::postEvent(target,
                                new TNavigatorKeyEvent(QEvent::KeyPress, event->key(), modifiers, event->text()));
}

void TfmAbsDbNvg::twNavigKeyDown(QKeyEvent* event)
{
    // The event must come in unaccepted. This method only ever sets the flag, and FormKeyDown
    // reads it afterwards to tell whether the key was consumed.
    const TTreeKey kind = ClassifyTreeKey(event->key(), event->modifiers());
    if (kind == TTreeKey::None)
        return;
    // Handled before the grid is looked up, so Enter works even when the grid cannot take the
    // focus.
    if (kind == TTreeKey::Detail) {
        FocusDetail();
        event->accept();
        return;
    }
    QWidget* target = GetNavigatorTarget();
    if (!target)
        return;
    const Qt::KeyboardModifiers mods = event->modifiers() & kShiftState;
    switch (kind) {
        case TTreeKey::PassOn:
            target->setFocus(Qt::OtherFocusReason);
            PostKeyToTarget(target, event, mods);
            event->accept();
            break;
        case TTreeKey::PassOnSeen:
            target->setFocus(Qt::OtherFocusReason);
            PostKeyToTarget(target, event, mods);
            break;
        case TTreeKey::PassOnAlt:
            // The grid learns of Alt from the event: it reads no keyboard state.
            PostKeyToTarget(target, event, Qt::AltModifier);
            break;
        case TTreeKey::FocusTarget:
            target->setFocus(Qt::OtherFocusReason);
            event->accept();
            break;
        default:
            break;
    }
}

void TfmAbsDbNvg::FormKeyDown(QKeyEvent* event)
{
    // The class test stops a loop. Alt+F8 leaves the focus in the tree, so if the grid ignored the
    // posted key and it travelled up to here, it would be posted to the grid again without end.
    if (QApplication::focusWidget() == m_twNavig && !dynamic_cast<TNavigatorKeyEvent*>(event)) {
        twNavigKeyDown(event);
        if (event->isAccepted())
            return;
        // Keys the tree hands on but does not consume stay with the tree.
        if (IsNavigatorKey(event->key(), event->modifiers()))
            return;
    }
    TfmAbsDb::FormKeyDown(event);
}

// --- discrepancies ---------------------------------------------------------------------------

bool ShowDiscrepanciesNvg(TfmAbsDbNvg* form, const QString& caption, const data::TCheckList& errors,
                          const data::TCheckList& warnings)
{
    TField* field = nullptr;
    data::TErrorWarningListView* view = nullptr;
    // Fills in the picked field and the list view. The result goes back to the caller unchanged on
    // every path below, which only decide where the focus lands.
    const bool result = AskDiscrepancies(caption, errors, warnings, field, view);
    if (!view)
        return result;
    if (!form) {
        if (field)
            view->FocusField(field);
        return result;
    }

    if (field) {
        // An editor for the field comes first, then a grid column showing it, and last the
        // window's first control.
        if (QWidget* editor = form->FindEditorForField(field)) {
            editor->setFocus(Qt::OtherFocusReason);
            form->ShowAndActivate();
            return result;
        }
    }
    bool focused = false;
    if (field) {
        for (TFDBGrid* grid : form->findChildren<TFDBGrid*>()) {
            // Grids that are hidden, disabled or refuse focus are passed over, so a later grid
            // showing the same field can still be chosen.
            if (!CanTakeFocus(grid))
                continue;
            for (int c = 0; c < grid->ColumnCount(); ++c) {
                if (grid->ColumnField(c) != field)
                    continue;
                grid->setFocus(Qt::OtherFocusReason);
                grid->SetSelectedIndex(c);
                focused = true;
                break;
            }
            if (focused)
                break;
        }
    }
    if (!focused) {
        // The first control in tab order, only when it edits the window's
        // active data.
        QWidget* first = FindTabOrderControl(nullptr, form, true);
        TDataControl* control = first && qobject_cast<TFDBEdit*>(first) ? DataControlOf(first) : nullptr;
        // The control's source is checked for null first, because two null sources would compare
        // equal.
        if (control && control->DataControlSource() && control->DataControlSource() == form->GetActiveDataSource())
            first->setFocus(Qt::OtherFocusReason);
    }
    form->ShowAndActivate();
    return result;
}

}  // namespace pelorn::shell
