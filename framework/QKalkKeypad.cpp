/*
 * Runs a pocket calculator as a small state machine. Button clicks and typed keys both end in
 * Press, which edits the number as text, or stores an operand with its operator and lets Compute
 * combine them with the next entry. The text kept here is the master copy, and the display edit
 * just receives it. A flag tells whether the next digit starts a new number or extends the old
 * one. After an error the text is a message, so most keys are ignored until a digit, C or CE
 * clears it.
 */
#include "framework/QKalkKeypad.h"

#include "foundation/FRounding.h"
#include "foundation/FStrUtils.h"
#include "framework/QKalkExpr.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace pelorn::shell {

namespace {
// Matches the 15 significant digits CalcFloatToStr shows.
constexpr int kMaxDigits = 15;
}

TKalkKeypad::TKalkKeypad(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // The grid must exist before the first AddButton, which fetches it through layout().
    auto* grid = new QGridLayout(this);
    grid->setSpacing(2);
    grid->setContentsMargins(0, 0, 0, 0);
    AddButton(QStringLiteral("C"), u'C', 0, 0);
    AddButton(QStringLiteral("CE"), u'E', 0, 1);
    AddButton(QStringLiteral("\u2190"), u'B', 0, 2);
    AddButton(QStringLiteral("/"), u'/', 0, 3);
    // Laid out row by row below the top row: i = 4 is "5", at row 1 + 4/3 = 2, column 4%3 = 1.
    const char* digits = "789456123";
    for (int i = 0; i < 9; ++i)
        AddButton(QString(QLatin1Char(digits[i])), QLatin1Char(digits[i]), 1 + i / 3, i % 3);
    AddButton(QStringLiteral("*"), u'*', 1, 3);
    AddButton(QStringLiteral("-"), u'-', 2, 3);
    AddButton(QStringLiteral("+"), u'+', 3, 3);
    AddButton(QStringLiteral("\u00B1"), u'N', 4, 0);
    AddButton(QStringLiteral("0"), u'0', 4, 1);
    // The caption follows the locale, but the key sent is always ",".
    AddButton(QString(LocaleDecimalSeparator()), u',', 4, 2);
    AddButton(QStringLiteral("="), u'=', 4, 3);
}

QPushButton* TKalkKeypad::AddButton(const QString& caption, QChar key, int row, int column, int columnSpan)
{
    auto* button = new QPushButton(caption, this);
    button->setFlat(true);
    // Clicking a button must not take the focus, or the keypad would stop getting typed keys.
    button->setFocusPolicy(Qt::NoFocus);
    // The name ends in the character's code, so "0" becomes btKey48.
    button->setObjectName(QStringLiteral("btKey") + QString::number(key.unicode()));
    connect(button, &QPushButton::clicked, this, [this, key] { Press(key); });
    static_cast<QGridLayout*>(layout())->addWidget(button, row, column, 1, columnSpan);
    return button;
}

void TKalkKeypad::SetDisplay(QLineEdit* display)
{
    m_display = display;
    ShowText(m_text);
}

void TKalkKeypad::ShowText(const QString& text)
{
    m_text = text;
    // The pointer clears itself when the edit is destroyed; the text is still kept.
    if (m_display)
        m_display->setText(text);
}

double TKalkKeypad::Value(bool* ok) const
{
    // In the error state the text is a message and must not be read as a number.
    if (m_error) {
        if (ok)
            *ok = false;
        return 0;
    }
    return StrToFloatLoose(m_text, ok);
}

// Also drops a pending operator and an error. ResultProduced is not emitted.
void TKalkKeypad::SetValue(double x)
{
    m_operand = 0;
    m_pendingOp = QChar();
    m_newEntry = true;
    m_error = false;
    ShowText(CalcFloatToStr(x));
}

// Applies the pending operator to the stored operand and the number shown. An error drops the
// operator, so the caller must test m_error before storing a new one.
void TKalkKeypad::Compute()
{
    const double entry = StrToFloatLoose(m_text);
    double result = entry;
    switch (m_pendingOp.unicode()) {
        case u'+':
            result = m_operand + entry;
            break;
        case u'-':
            result = m_operand - entry;
            break;
        case u'*':
            result = m_operand * entry;
            break;
        case u'/':
            if (entry == 0) {
                m_error = true;
                m_pendingOp = QChar();
                m_newEntry = true;
                ShowText(QStringLiteral("Dělení nulou"));
                return;
            }
            result = m_operand / entry;
            break;
        default:
            break;
    }
    if (!std::isfinite(result)) {
        m_error = true;
        m_pendingOp = QChar();
        m_newEntry = true;
        ShowText(QStringLiteral("Mimo rozsah"));
        return;
    }
    // The rounded value is also the next operand, so 1 / 3 * 3 gives 0.33 and then 0.99.
    result = RoundEx(-2, result);
    m_operand = result;
    ShowText(CalcFloatToStr(result));
    emit ResultProduced(result);
}

void TKalkKeypad::Press(QChar key)
{
    const QChar sep = LocaleDecimalSeparator();
    if (m_error && key != u'C' && key != u'E' && !key.isDigit())
        return;
    if (key.isDigit()) {
        // SetValue also sets m_newEntry, so the digit replaces the message.
        if (m_error)
            SetValue(0);
        if (m_newEntry) {
            ShowText(QString(key));
            m_newEntry = false;
            return;
        }
        // Counts digits alone; a sign or separator does not use up the limit.
        int digits = 0;
        for (const QChar c : m_text)
            if (c.isDigit())
                ++digits;
        if (digits >= kMaxDigits)
            return;
        // A lone "0" is replaced, so no leading zero builds up.
        ShowText(m_text == QStringLiteral("0") ? QString(key) : m_text + key);
        return;
    }
    switch (key.unicode()) {
        case u',':
        case u'.':
            if (m_newEntry) {
                ShowText(QStringLiteral("0") + sep);
                m_newEntry = false;
            } else if (!m_text.contains(sep)) {
                ShowText(m_text + sep);
            }
            return;
        case u'+':
        case u'-':
        case u'*':
        case u'/':
            // Chained operators work from left to right without precedence: 2 + 3 * 4 = gives 5,
            // then 20. With no new number typed since the last operator, the key just replaces
            // that operator.
            if (!m_pendingOp.isNull() && !m_newEntry)
                Compute();
            else
                m_operand = StrToFloatLoose(m_text);
            if (m_error)
                return;
            m_pendingOp = key;
            m_newEntry = true;
            return;
        case u'=':
            // Without a second number the one shown is used: 5 + = gives 10.
            if (!m_pendingOp.isNull()) {
                Compute();
                m_pendingOp = QChar();
            }
            m_newEntry = true;
            return;
        case u'C':
            SetValue(0);
            return;
        case u'E':
            // The operand and operator stay, so 5 + 3 CE 4 = gives 9.
            m_error = false;
            m_newEntry = true;
            ShowText(QStringLiteral("0"));
            return;
        case u'N':
            if (m_text != QStringLiteral("0"))
                ShowText(m_text.startsWith(u'-') ? m_text.mid(1) : QLatin1Char('-') + m_text);
            return;
        case u'B':
            // A finished result or an operand already taken cannot be shortened.
            if (m_newEntry)
                return;
            // Removing the last digit leaves "0", never an empty text or a bare "-".
            if (m_text.size() <= 1 || (m_text.size() == 2 && m_text.startsWith(u'-')))
                ShowText(QStringLiteral("0"));
            else
                ShowText(m_text.left(m_text.size() - 1));
            return;
        default:
            return;
    }
}

bool TKalkKeypad::HandleKey(int key, const QString& text)
{
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            Press(u'=');
            return true;
        case Qt::Key_Backspace:
            Press(u'B');
            return true;
        case Qt::Key_Delete:
            Press(u'E');
            return true;
        case Qt::Key_Escape:
            Press(u'C');
            return true;
        default:
            break;
    }
    // The letters Press uses for C, CE, sign and backspace are not in this list, so typing them
    // does nothing.
    if (text.size() == 1 && QStringLiteral("0123456789,.+-*/=").contains(text.at(0))) {
        Press(text.at(0));
        return true;
    }
    return false;
}

void TKalkKeypad::keyPressEvent(QKeyEvent* event)
{
    if (HandleKey(event->key(), event->text())) {
        event->accept();
        return;
    }
    // The base class leaves the event unaccepted, so the parent widget can handle it.
    QWidget::keyPressEvent(event);
}

}  // namespace pelorn::shell
