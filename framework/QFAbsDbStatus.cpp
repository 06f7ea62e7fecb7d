/*
 * Draws and runs the three-panel bar of an agenda window, and keeps the program-wide hooks used by
 * the bar and by the edit time-out. The bar stores little itself: selection text, hints and rights
 * image are worked out from the window's data set, its access entity and the current user at each
 * paint or mouse move. Mouse events record a point at the press and hand it to StatusClick or
 * StatusDblClick, which open or close the count window. That window is a separate top-level label
 * held by a QPointer, because it can also delete itself when its timer runs out.
 */
#include "framework/QFAbsDbStatus.h"

#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "foundation/FDBTable.h"
#include "framework/QFAbsDb.h"
#include "framework/QFAbsDbTabs.h"
#include "framework/QSavedFilters.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QToolTip>

namespace pelorn::shell {

namespace {

TUserPropertiesDialog& UserPropertiesDialog()
{
    // A function-local static is built at the first call, so a setter works even when it runs
    // during static initialisation in another source file. The other accessors below rely on the
    // same.
    static TUserPropertiesDialog dialog;
    return dialog;
}

TEditTimeOutOptions& Options()
{
    static TEditTimeOutOptions options;
    return options;
}

TAbortEditDialog& AbortDialog()
{
    static TAbortEditDialog dialog;
    return dialog;
}

std::function<int()>& UserCounter()
{
    static std::function<int()> counter;
    return counter;
}

// The table panel 0 describes: the focused control's, else the window's main one.
dataset::TDataSet* StatusDataSet(TfmAbsDb* form)
{
    dataset::TDataSet* ds = form->GetActiveDataSet();
    if (!ds)
        ds = form->MainDataSet();
    // The result is not checked here: callers test it for null or pass it through dynamic_cast,
    // which turns null into null.
    return ds;
}

}  // namespace

void SetUserPropertiesDialog(TUserPropertiesDialog dialog) { UserPropertiesDialog() = std::move(dialog); }

bool MayAdministerUsers(data::TBoUser& user) { return user.CanChangeRights(); }

void SetEditTimeOutOptions(const TEditTimeOutOptions& options) { Options() = options; }
const TEditTimeOutOptions& EditTimeOutOptions() { return Options(); }
void SetAbortEditDialog(TAbortEditDialog dialog) { AbortDialog() = std::move(dialog); }
// The returned function is empty until one is installed, so callers test it before calling.
const TAbortEditDialog& AbortEditDialog() { return AbortDialog(); }
void SetEngineUserCounter(std::function<int()> counter) { UserCounter() = std::move(counter); }

int CountEngineUsers()
{
    const auto& counter = UserCounter();
    // Calling an empty std::function throws, hence the test; 2 is the smallest count that includes
    // somebody else.
    return counter ? counter() : 2;
}

QString EditTimeOutCancelledText()
{
    return QStringLiteral(
        "Program automaticky zrušil změny v rozpracovaném záznamu.\nTím umožnil změnit záznam i ostatním "
        "uživatelů.\n\nFunkci Časová omezení při změně záznamu může vypnout v Nastavení programu.");
}

TAbsDbStatusBar::TAbsDbStatusBar(TfmAbsDb* form, QWidget* parent) : QWidget(parent), m_form(form)
{
    // Without tracking, Qt sends move events only while a button is held, and the cursor and hints
    // would not follow the mouse.
    setMouseTracking(true);
    setMinimumHeight(19);
}

// The count window has no parent, so Qt would not delete it with the bar and it would stay on
// screen until its timer ran out.
TAbsDbStatusBar::~TAbsDbStatusBar() { CloseCountHint(); }

int TAbsDbStatusBar::PanelAt(int x) const
{
    // With widths 80 and 21, x up to 79 gives panel 0, 80 to 100 gives panel 1, and 101 onwards
    // gives panel 2.
    if (x < kPanel0Width)
        return 0;
    if (x < kPanel0Width + kPanel1Width)
        return 1;
    return 2;
}

bool TAbsDbStatusBar::SelectionFiltered()
{
    // The cast is to the general TTable, not TFTable, so a filtered table without marked rows
    // support still shows as filtered.
    auto* table = dynamic_cast<dataset::TTable*>(StatusDataSet(m_form));
    return table && table->Active() && table->Filtered();
}

// A filtered table with three marked rows gives "Výběr (3)"; with none marked, or for a data set
// that is not a TFTable, the suffix is left out.
QString TAbsDbStatusBar::SelectionText()
{
    dataset::TDataSet* ds = StatusDataSet(m_form);
    if (!ds || !ds->Active())
        return QString();
    QString suffix;
    if (auto* table = dynamic_cast<TFTable*>(ds); table && table->MarkedRows().Count() > 0)
        suffix = QStringLiteral(" (%1)").arg(table->MarkedRows().Count());
    return (SelectionFiltered() ? QStringLiteral("Výběr") : QStringLiteral("Vše")) + suffix;
}

QString TAbsDbStatusBar::CountText()
{
    auto* table = dynamic_cast<TFTable*>(StatusDataSet(m_form));
    if (!table || !table->Active())
        return QString();
    // Override cursors are stacked, so this call needs exactly one matching restore and no return
    // may come between the two.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const int count = table->RecordCount();
    QApplication::restoreOverrideCursor();
    QString text = table->DisplayLabel() + QLatin1Char('\n');
    text += table->Filtered() ? QStringLiteral("vybraných: %1").arg(count) : QStringLiteral("všech: %1").arg(count);
    text += QLatin1Char('\n') + QStringLiteral("označených: %1").arg(table->MarkedRows().Count());
    return text;
}

QString TAbsDbStatusBar::GetSelectionHint()
{
    auto* table = dynamic_cast<TFTable*>(StatusDataSet(m_form));
    if (!table || !table->Active())
        return QString();
    QString text;
    // Both conditions count: a table switched to filtered with an empty filter text is described
    // as showing all records.
    if (table->Filtered() && !table->Filter().isEmpty()) {
        // The condition as the user set it, the fields under their labels;
        // a filter set without a saved definition shows its own text.
        QString condition = SavedFilterToText(table->AdvFilterDfmText(), table);
        if (condition.isEmpty())
            condition = table->Filter();
        text = QStringLiteral("Podmínka: %1.").arg(condition);
    } else
        text = QStringLiteral("Všechny záznamy.");
    return text + QLatin1Char('\n') +
           QStringLiteral("Klepnutím zjistíte počet záznamů v tabulce %1.").arg(table->DisplayLabel());
}

QString TAbsDbStatusBar::GetRightsHint()
{
    const data::TAccessEntity* entity = m_form->AccessEntity();
    if (!entity || !data::CurrentUser)
        return QStringLiteral("Entita nemá definována přístupová práva");
    return data::CurrentUser->CurrentRightsText(*entity);
}

int TAbsDbStatusBar::RightsImageIndex()
{
    const data::TAccessEntity* entity = m_form->AccessEntity();
    // The -1 makes paintEvent leave out the rights dot.
    if (!entity || !data::CurrentUser)
        return -1;
    return data::CurrentUser->CurrentRightsImage(*entity);
}

void TAbsDbStatusBar::SetLastPanelText(const QString& text)
{
    if (text == m_lastPanelText)
        return;
    m_lastPanelText = text;
    update();
}

bool TAbsDbStatusBar::LastPanelTextFits() const
{
    // In a bar 400 pixels wide the room is 299, so a text of 282 pixels fits and one of 283 does
    // not. A text that fails is offered as a tool tip by mouseMoveEvent.
    const int room = width() - kPanel0Width - kPanel1Width;
    return fontMetrics().horizontalAdvance(m_lastPanelText) + 16 < room;
}

void TAbsDbStatusBar::CloseCountHint()
{
    // Deleting directly clears the QPointer at once; close() would only schedule the deletion, and
    // m_countHint would stay set until the event loop ran.
    if (m_countHint)
        delete m_countHint.data();
}

void TAbsDbStatusBar::StatusClick(const QPoint& point)
{
    // While the count window is open, a click on any panel just closes it; counting again takes
    // another click on panel 0.
    if (m_countHint) {
        CloseCountHint();
        return;
    }
    if (PanelAt(point.x()) != 0)
        return;
    const QString text = CountText();
    if (text.isEmpty())
        return;
    auto* hint = new QLabel(text, nullptr, Qt::ToolTip);
    hint->setAttribute(Qt::WA_DeleteOnClose);
    hint->setObjectName(QStringLiteral("CountHint"));
    hint->setMargin(2);
    // The size must be settled before the move below, which works back from the bottom right
    // corner.
    hint->adjustSize();
    // Its bottom right corner at the click, moved 2 pixels left and down.
    const QPoint corner = mapToGlobal(point + QPoint(-2, 2));
    // For a click at (500, 700) on the screen and a 120 by 40 label, the corner is (498, 702) and
    // the label goes to (378, 662).
    hint->move(corner - QPoint(hint->width(), hint->height()));
    hint->show();
    m_countHint = hint;
    // The label is also the timer's context object, so the call is dropped if the label is deleted
    // earlier.
    QTimer::singleShot(kCountHintMs, hint, [hint] { hint->close(); });
}

void TAbsDbStatusBar::StatusDblClick(const QPoint& point)
{
    // Qt delivers the first click's release before the double click, so on panel 0 the count
    // window may already be open.
    CloseCountHint();
    const int panel = PanelAt(point.x());
    if (panel == 0) {
        m_form->UpdateStatusBar();
        return;
    }
    if (panel != 1 || !data::CurrentUser || !UserPropertiesDialog())
        return;
    // The dialog works on a copy, so cancelling it leaves the current user's object as it was.
    data::TBoUser copy(data::CurrentUser->DbUser());
    copy.SetUserName(data::CurrentUser->UserName());
    copy.SetDisplayName(data::CurrentUser->DisplayName());
    if (copy.DbUser())
        copy.LoadByUserName();
    // Only a user who may administer users changes rights here; anyone
    // else sees them read-only and nothing is reloaded.
    const bool readOnly = !MayAdministerUsers(*data::CurrentUser);
    const bool ok = UserPropertiesDialog()(copy, m_form->AccessEntity(), readOnly);
    if (ok && !readOnly) {
        if (data::CurrentUser->DbUser())
            data::CurrentUser->LoadByUserName();
        // Comes after the reload, so that code reacting to the change finds the new values.
        data::CurrentUser->DoChange();
    }
}

void TAbsDbStatusBar::paintEvent(QPaintEvent* /*event*/)
{
    QPainter p(this);
    const QRect r0(0, 0, kPanel0Width, height());
    const QRect r1(kPanel0Width, 0, kPanel1Width, height());
    const QRect r2(kPanel0Width + kPanel1Width, 0, width() - kPanel0Width - kPanel1Width, height());
    p.setPen(palette().color(QPalette::Mid));
    // With a one-pixel pen drawRect covers one pixel more than the given width and height, hence
    // the -1.
    p.drawRect(r0.adjusted(0, 0, -1, -1));
    p.drawRect(r1.adjusted(0, 0, -1, -1));
    p.drawRect(r2.adjusted(0, 0, -1, -1));
    const QString selection = SelectionText();
    if (!selection.isEmpty()) {
        if (SelectionFiltered()) {
            // The filter image of the shared state images before the red text.
            const QPixmap& filter = StateImages().at(kStateImageFiltrMode);
            p.drawPixmap(r0.left() + 1, r0.top(), filter);
            p.setPen(Qt::red);
            p.drawText(r0.adjusted(filter.width() + 3, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, selection);
        } else {
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(r0.adjusted(3, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, selection);
        }
    }
    if (const int image = RightsImageIndex(); image >= 0 && StatusDataSet(m_form)) {
        // One colour per rights image: none, read, partial, full.
        static const QColor colours[] = {Qt::red, Qt::gray, Qt::yellow, Qt::darkGreen};
        // The image is known to be 0 or more here, so the remainder stays within the four colours;
        // 5 would give gray.
        p.setBrush(colours[image % 4]);
        p.setPen(Qt::NoPen);
        p.drawEllipse(r1.adjusted(4, 3, -4, -3));
    }
    // The pen must be set again: it may still be NoPen from the dot, with which no text is drawn,
    // or red from panel 0.
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(r2.adjusted(3, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, m_lastPanelText);
}

void TAbsDbStatusBar::mousePressEvent(QMouseEvent* event)
{
    // The release uses this point, so a click belongs to the panel where the button went down even
    // if the mouse has moved since.
    m_mouse = event->position().toPoint();
    m_doubleClicked = false;
    if (event->button() == Qt::RightButton)
        return;
    QWidget::mousePressEvent(event);
}

void TAbsDbStatusBar::mouseReleaseEvent(QMouseEvent* event)
{
    // A double click is followed by a release of its own; the flag keeps that one from opening the
    // count window again.
    if (event->button() == Qt::LeftButton && !m_doubleClicked)
        StatusClick(m_mouse);
    QWidget::mouseReleaseEvent(event);
}

void TAbsDbStatusBar::mouseDoubleClickEvent(QMouseEvent* event)
{
    m_mouse = event->position().toPoint();
    m_doubleClicked = true;
    if (event->button() == Qt::LeftButton)
        StatusDblClick(m_mouse);
}

void TAbsDbStatusBar::mouseMoveEvent(QMouseEvent* event)
{
    if (m_countHint) {
        QToolTip::hideText();
        return;
    }
    const int panel = PanelAt(event->position().toPoint().x());
    setCursor(panel == 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // Panel 2 repeats its text as a tool tip only when the window wants hints or the panel is too
    // narrow for it.
    QString hint;
    if (panel == 0)
        hint = GetSelectionHint();
    else if (panel == 1)
        hint = GetRightsHint();
    else if (m_form->ShowHint() || !LastPanelTextFits())
        hint = m_lastPanelText;
    // Comparing first keeps a visible tip steady while the mouse moves within one panel; on a
    // change the old tip is hidden before the new text is set.
    if (hint != toolTip()) {
        QToolTip::hideText();
        setToolTip(hint);
    }
}

}  // namespace pelorn::shell
