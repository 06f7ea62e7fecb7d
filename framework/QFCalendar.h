#pragma once

#include <QCalendarWidget>
#include <QColor>
#include <QDate>
#include <QDialog>
#include <QPoint>
#include <QString>

class QFrame;
class QKeyEvent;
class QPushButton;

namespace pelorn::shell {

// The month calendar of the calendar dialog: Czech (week starts on Monday,
// ISO week numbers shown), with its own keyboard navigation (every handled
// key is consumed):
//
//   key        without Ctrl                     with Ctrl
//   Page Up    one month back (day clipped)     one year back (29.2. → 28.2.)
//   Page Down  one month forward                one year forward
//   Home       1st day of today's month         1 January of the shown year
//   End        last day of today's month        31 December of the shown year
//   Left       one day back                     1st day of today's month
//   Right      one day forward                  last day of today's month
//   Up / Down  seven days back / forward        the same
//
// While it has the focus its frame (FocusFrame) is drawn and the title is
// green; without the focus the frame is not drawn and the title is grey.
class TFKalendar : public QCalendarWidget {
    Q_OBJECT
public:
    explicit TFKalendar(QWidget* parent = nullptr);
    void SetFocusFrame(QFrame* frame) { m_focusFrame = frame; }
    QColor TitleColor() const { return m_titleColor; }
    // The date a navigation key leads to from From (Today: the program's
    // today); an invalid date for a key the calendar does not handle.
    static QDate NavigateDate(const QDate& from, int key, bool ctrl, const QDate& today);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool HandleKey(QKeyEvent* event);
    void SetTitleColor(const QColor& color);
    void ShowFocus(bool focused);

    QFrame* m_focusFrame = nullptr;  // not owned
    QColor m_titleColor;
};

// The calendar dialog: the calendar in a raised frame, "&OK" (default) and
// "&Storno" (Esc). A double click on a day closes it with OK.
class TfmKalendar : public QDialog {
    Q_OBJECT
public:
    explicit TfmKalendar(QWidget* parent = nullptr);
    TFKalendar* Calendar() const { return m_calendar; }
    QFrame* Bevel1;
    QPushButton* btOK;
    QPushButton* Button2;

private:
    TFKalendar* m_calendar;
};

// Shows the calendar at Position with Date selected. True on OK, and then
// Date is the chosen date; otherwise Date stays as it was.
bool ShowCalendarDialog(QDate& date, const QString& caption, const QPoint& position);

}  // namespace pelorn::shell
