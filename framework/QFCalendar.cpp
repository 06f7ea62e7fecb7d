/*
 * Lets the user pick one date from a month calendar in a modal dialog. Key presses come in through
 * the event filter on the inner day table or through keyPressEvent, and both lead to HandleKey,
 * which asks NavigateDate for the target and moves the selection there. Focus changes of the table
 * and of the calendar itself likewise meet in ShowFocus, which switches the frame and the title
 * colour. ShowCalendarDialog sets the start date, runs the dialog and copies the selection back on
 * OK.
 */
#include "framework/QFCalendar.h"

#include "foundation/FDateUtils.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableView>
#include <QTextCharFormat>
#include <QVBoxLayout>

namespace pelorn::shell {

TFKalendar::TFKalendar(QWidget* parent) : QCalendarWidget(parent)
{
    setObjectName(QStringLiteral("Kalendar"));
    setLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    setFirstDayOfWeek(Qt::Monday);
    setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    setGridVisible(false);
    setFocusPolicy(Qt::StrongFocus);
    // The keys reach the inner day table first; they are taken there.
    if (auto* view = findChild<QTableView*>())
        view->installEventFilter(this);
    SetTitleColor(QColor(Qt::gray));
}

QDate TFKalendar::NavigateDate(const QDate& from, int key, bool ctrl, const QDate& today)
{
    switch (key) {
        case Qt::Key_PageUp:
            return ctrl ? from.addYears(-1) : from.addMonths(-1);
        case Qt::Key_PageDown:
            return ctrl ? from.addYears(1) : from.addMonths(1);
        // Without Ctrl the target comes from today, with Ctrl from the selected date. If 15 May
        // 2023 is selected and today is 10 March 2024, Home gives 1 March 2024 and Ctrl+Home gives
        // 1 January 2023.
        case Qt::Key_Home:
            return ctrl ? QDate(from.year(), 1, 1) : FirstDayOfMonth(today);
        case Qt::Key_End:
            return ctrl ? QDate(from.year(), 12, 31) : LastDayOfMonth(today);
        case Qt::Key_Left:
            return ctrl ? FirstDayOfMonth(today) : from.addDays(-1);
        case Qt::Key_Right:
            return ctrl ? LastDayOfMonth(today) : from.addDays(1);
        case Qt::Key_Up:
            return from.addDays(-7);
        case Qt::Key_Down:
            return from.addDays(7);
        default:
            return {};
    }
}

bool TFKalendar::HandleKey(QKeyEvent* event)
{
    const bool ctrl = event->modifiers().testFlag(Qt::ControlModifier);
    const QDate next = NavigateDate(selectedDate(), event->key(), ctrl, QDate::currentDate());
    // An invalid date means the key is not for navigation. The event is then left to the normal
    // handling, so keys such as Tab or Esc keep their usual effect.
    if (!next.isValid())
        return false;
    setSelectedDate(next);
    setCurrentPage(next.year(), next.month());
    event->accept();
    return true;
}

void TFKalendar::keyPressEvent(QKeyEvent* event)
{
    if (!HandleKey(event))
        QCalendarWidget::keyPressEvent(event);
}

bool TFKalendar::eventFilter(QObject* watched, QEvent* event)
{
    // Returning true stops the event here; otherwise the table would also act on the same key.
    // Focus events are only watched and still passed on.
    if (event->type() == QEvent::KeyPress && HandleKey(static_cast<QKeyEvent*>(event)))
        return true;
    if (event->type() == QEvent::FocusIn)
        ShowFocus(true);
    else if (event->type() == QEvent::FocusOut)
        ShowFocus(false);
    return QCalendarWidget::eventFilter(watched, event);
}

void TFKalendar::focusInEvent(QFocusEvent* event)
{
    QCalendarWidget::focusInEvent(event);
    ShowFocus(true);
}

void TFKalendar::focusOutEvent(QFocusEvent* event)
{
    QCalendarWidget::focusOutEvent(event);
    ShowFocus(false);
}

void TFKalendar::ShowFocus(bool focused)
{
    if (m_focusFrame)
        m_focusFrame->setFrameShape(focused ? QFrame::Box : QFrame::NoFrame);
    SetTitleColor(focused ? QColor(0x00, 0x80, 0x00) : QColor(Qt::gray));
}

void TFKalendar::SetTitleColor(const QColor& color)
{
    m_titleColor = color;
    // The bar is found by the object name Qt gives it inside QCalendarWidget; without a match only
    // m_titleColor changes. The fill must be on, or the bar would not paint its Window colour.
    if (QWidget* bar = findChild<QWidget*>(QStringLiteral("qt_calendar_navigationbar"))) {
        QPalette palette = bar->palette();
        palette.setColor(QPalette::Window, color);
        bar->setPalette(palette);
        bar->setAutoFillBackground(true);
    }
}

TfmKalendar::TfmKalendar(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmKalendar"));
    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setFrameShape(QFrame::Box);
    Bevel1->setFrameShadow(QFrame::Raised);
    m_calendar = new TFKalendar(Bevel1);
    m_calendar->SetFocusFrame(Bevel1);
    auto* bevelLayout = new QVBoxLayout(Bevel1);
    bevelLayout->setContentsMargins(2, 2, 3, 3);
    bevelLayout->addWidget(m_calendar);

    btOK = new QPushButton(QStringLiteral("&OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("&Storno"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    connect(btOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // Qt emits activated on a double click and also on Enter in the calendar, so both accept the
    // dialog.
    connect(m_calendar, &QCalendarWidget::activated, this, &QDialog::accept);
    // A mouse click puts the focus back on the calendar, so the arrow keys go on from the clicked
    // day.
    connect(m_calendar, &QCalendarWidget::clicked, this, [this] { m_calendar->setFocus(); });

    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("Panel1"));
    panel->setFixedHeight(28);
    auto* buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Bevel1);
    layout->addWidget(panel);
    layout->setSizeConstraint(QLayout::SetFixedSize);
    m_calendar->setFocus();
}

bool ShowCalendarDialog(QDate& date, const QString& caption, const QPoint& position)
{
    TfmKalendar dialog;
    dialog.setWindowTitle(caption);
    // An invalid date leaves the calendar on its own initial selection, which QCalendarWidget sets
    // to today.
    if (date.isValid())
        dialog.Calendar()->setSelectedDate(date);
    dialog.move(position);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    date = dialog.Calendar()->selectedDate();
    return true;
}

}  // namespace pelorn::shell
