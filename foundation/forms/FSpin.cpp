/*
 * Implements an integer edit with two repeating arrow buttons inside it. A press on an arrow moves
 * the focus to the edit, and its clicks, from the release or the repeat timer, run through the
 * callbacks of TFSpinButton to UpClick or DownClick, which step the value and clamp it. Typed text
 * is filtered key by key, but its range is checked only when the edit loses focus.
 */
#include "foundation/forms/FSpin.h"

#include "foundation/forms/FSysUtils.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QTimer>

namespace pelorn {

// ---------------------------------------------------------------------------
// TFTimerSpeedButton

TFTimerSpeedButton::TFTimerSpeedButton(QWidget* parent) : QToolButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setAutoRaise(false);
}

void TFTimerSpeedButton::mousePressEvent(QMouseEvent* e)
{
    // The base class goes first: it sets the down state that TimerExpired tests and emits pressed,
    // which moves the focus. The timer starts only after that.
    QToolButton::mousePressEvent(e);
    if (!m_allowTimer || e->button() != Qt::LeftButton)
        return;
    if (!m_timer) {
        m_timer = new QTimer(this);
        connect(m_timer, &QTimer::timeout, this, &TFTimerSpeedButton::TimerExpired);
    }
    // Set again at the start of a press, because TimerExpired leaves the interval at 100.
    m_timer->setInterval(400);
    m_timer->start();
}

void TFTimerSpeedButton::mouseReleaseEvent(QMouseEvent* e)
{
    // Stopped before the base class emits the usual click of the release, so that no repeat
    // follows it.
    if (m_timer)
        m_timer->stop();
    QToolButton::mouseReleaseEvent(e);
}

// Holding the button gives clicks at about 400, 500 and 600 ms. While the pointer is dragged off,
// isDown() is false: the timer keeps running without clicks, and they resume when the pointer
// returns. A false result from ReportedCall ends the repeating.
void TFTimerSpeedButton::TimerExpired()
{
    m_timer->setInterval(100);
    if (isDown()) {
        if (!ReportedCall([this] { emit clicked(); }))
            m_timer->stop();
    }
}

void TFTimerSpeedButton::paintEvent(QPaintEvent* e)
{
    QToolButton::paintEvent(e);
    if (!m_focusRect)
        return;
    QPainter p(this);
    QStyleOptionFocusRect fr;
    fr.initFrom(this);
    // Moves by one pixel while the button is down, so the focus frame shifts with the press.
    fr.rect = rect().adjusted(3, 3, -3, -3).translated(isDown() ? QPoint(1, 1) : QPoint());
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &fr, &p, this);
}

// ---------------------------------------------------------------------------
// TFSpinButton

TFSpinButton::TFSpinButton(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    m_up = new TFTimerSpeedButton(this);
    m_down = new TFTimerSpeedButton(this);
    m_up->setArrowType(Qt::UpArrow);
    m_down->setArrowType(Qt::DownArrow);
    m_up->SetAllowTimer(true);
    m_down->SetAllowTimer(true);
    // Must never be null, as the key and focus handlers use it without a test.
    m_focused = m_up;
    connect(m_up, &QToolButton::pressed, this, [this] { Pressed(m_up); });
    connect(m_down, &QToolButton::pressed, this, [this] { Pressed(m_down); });
    // The callback is looked up at the click, so it may be assigned or replaced after
    // construction.
    connect(m_up, &QToolButton::clicked, this, [this] {
        if (OnUpClick)
            OnUpClick();
    });
    connect(m_down, &QToolButton::clicked, this, [this] {
        if (OnDownClick)
            OnDownClick();
    });
    resize(20, 17);
}

// Runs on the press, before the click. The focus goes to the focus control if that accepts Tab
// focus and lacks the focus; otherwise this widget takes it, provided its own policy includes Tab.
// With the constructor's NoFocus policy the pair never takes the focus itself.
void TFSpinButton::Pressed(TFTimerSpeedButton* button)
{
    if (focusPolicy() & Qt::TabFocus) {
        m_focused = button;
        // Without the focus, the frame is left to focusInEvent, which draws it on m_focused.
        if (hasFocus()) {
            m_up->SetFocusRect(button == m_up);
            m_down->SetFocusRect(button == m_down);
        }
    }
    if (m_focusControl && (m_focusControl->focusPolicy() & Qt::TabFocus) && !m_focusControl->hasFocus()) {
        m_focusControl->setFocus(Qt::MouseFocusReason);
    } else if (focusPolicy() & Qt::TabFocus) {
        setFocus(Qt::MouseFocusReason);
    }
}

void TFSpinButton::LayoutButtons()
{
    const int w = std::max(15, width());
    const int h = height();
    m_up->setGeometry(0, 0, w, h / 2);
    // For an odd height the spare pixel becomes a gap: at 17 the upper button covers rows 0 to 7
    // and the lower one starts at 9, both 8 high.
    m_down->setGeometry(0, h / 2 + h % 2, w, h / 2);
}

void TFSpinButton::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    LayoutButtons();
}

void TFSpinButton::keyPressEvent(QKeyEvent* e)
{
    switch (e->key()) {
        case Qt::Key_Up:
            m_focused = m_up;
            m_up->click();
            return;
        case Qt::Key_Down:
            m_focused = m_down;
            m_down->click();
            return;
        case Qt::Key_Space:
            // Repeats the button used last, or the upper one at the beginning.
            m_focused->click();
            return;
        default:
            QWidget::keyPressEvent(e);
    }
}

void TFSpinButton::focusInEvent(QFocusEvent* e)
{
    QWidget::focusInEvent(e);
    m_focused->SetFocusRect(true);
}

void TFSpinButton::focusOutEvent(QFocusEvent* e)
{
    QWidget::focusOutEvent(e);
    m_focused->SetFocusRect(false);
}

// ---------------------------------------------------------------------------
// TFSpinEdit

TFSpinEdit::TFSpinEdit(QWidget* parent) : QLineEdit(parent)
{
    setText(QStringLiteral("0"));
    m_button = new TFSpinButton(this);
    m_button->resize(15, 17);
    // Makes a press on an arrow put the focus into this edit.
    m_button->SetFocusControl(this);
    m_button->OnUpClick = [this] { UpClick(); };
    m_button->OnDownClick = [this] { DownClick(); };
}

// The lower limit is tested first and so wins if the limits are crossed. Both start at 0, so a
// range has to be set before other values are kept.
int TFSpinEdit::CheckValue(int value) const
{
    if (value < m_minValue)
        return m_minValue;
    if (value > m_maxValue)
        return m_maxValue;
    return value;
}

int TFSpinEdit::Value() const
{
    bool ok = false;
    const int v = text().trimmed().toInt(&ok);
    // Empty text, letters or a number too large for int all give the minimum; surrounding blanks
    // are ignored.
    return ok ? v : m_minValue;
}

void TFSpinEdit::SetValue(int value) { setText(QString::number(CheckValue(value))); }

void TFSpinEdit::UpClick()
{
    if (isReadOnly())
        QApplication::beep();
    else
        SetValue(Value() + m_increment);
}

void TFSpinEdit::DownClick()
{
    if (isReadOnly())
        QApplication::beep();
    else
        SetValue(Value() - m_increment);
}

// Judges the first character only. With the editor disabled, control characters other than
// backspace (8) still pass, so that keys such as Tab keep working.
bool TFSpinEdit::IsValidChar(const QString& key) const
{
    if (key.isEmpty())
        return true;
    const QChar c = key.at(0);
    if (!m_editorEnabled)
        return c.unicode() < 32 && c != QChar(8);
    return c.isDigit() || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLocale().decimalPoint().at(0) ||
           c.unicode() < 32;
}

void TFSpinEdit::keyPressEvent(QKeyEvent* e)
{
    // The focus keys are handled before the editing checks, so they work in a read-only or
    // disabled editor too.
    switch (e->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            FocusControl(this, fmNext);
            return;
        case Qt::Key_Up:
            FocusControl(this, fmAbove);
            return;
        case Qt::Key_Down:
            FocusControl(this, fmBelow);
            return;
        default:
            break;
    }
    // Tested ahead of the character filter, because the shortcuts carry a control character or no
    // text and would pass it.
    if (e->matches(QKeySequence::Paste) || e->matches(QKeySequence::Cut)) {
        if (!m_editorEnabled || isReadOnly())
            return;
    }
    if (e->key() == Qt::Key_Backspace && !m_editorEnabled) {
        QApplication::beep();
        return;
    }
    // Keys without text, such as Home, skip the filter and reach QLineEdit.
    if (!e->text().isEmpty() && !IsValidChar(e->text())) {
        QApplication::beep();
        return;
    }
    QLineEdit::keyPressEvent(e);
}

void TFSpinEdit::focusInEvent(QFocusEvent* e)
{
    QLineEdit::focusInEvent(e);
    // Selects all when the focus comes by keyboard; with the left button down, the click decides
    // the caret, and pressing an arrow button doesn't select the text.
    if (!(QApplication::mouseButtons() & Qt::LeftButton))
        selectAll();
}

void TFSpinEdit::focusOutEvent(QFocusEvent* e)
{
    const int v = Value();
    // Rewrites the text only when the number is out of range: with limits 0 and 10, a typed 25
    // becomes 10.
    if (v != CheckValue(v))
        SetValue(v);
    QLineEdit::focusOutEvent(e);
}

void TFSpinEdit::resizeEvent(QResizeEvent* e)
{
    QLineEdit::resizeEvent(e);
    // A frame takes one pixel on each side: in an edit 100 wide, a 15 wide button starts at 84, or
    // at 85 without a frame.
    if (hasFrame())
        m_button->setGeometry(width() - m_button->width() - 1, 1, m_button->width(), height() - 2);
    else
        m_button->setGeometry(width() - m_button->width(), 0, m_button->width(), height());
    // Reserves the button's width and two more pixels, so that long text doesn't run beneath it.
    setTextMargins(0, 0, m_button->width() + 2, 0);
}

}  // namespace pelorn
