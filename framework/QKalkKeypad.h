#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QPushButton;

namespace pelorn::shell {

// The pocket calculator of the calculator window: a keypad bound to a
// read-only display edit. Digits and the decimal comma build the number on
// the display; + - * / take it as an operand, "=" (or Enter) computes; the
// display then shows the result rounded to hundredths. "C" clears all, "CE"
// the number being entered, "±" changes its sign and "←" removes its last
// digit. Division by zero shows "Dělení nulou" and leaves no value.
//
// Keys typed while the keypad has the focus work as its buttons: digits,
// "," and ".", + - * /, Enter and "=", Backspace, Delete (CE) and Esc (C).
class TKalkKeypad : public QWidget {
    Q_OBJECT
public:
    explicit TKalkKeypad(QWidget* parent = nullptr);

    // The display the keypad writes (not owned; a sibling control).
    void SetDisplay(QLineEdit* display);
    QLineEdit* Display() const { return m_display; }

    // Presses the button of that character: '0'-'9', ',', '+', '-', '*',
    // '/', '=', 'C' (all), 'E' (entry), 'N' (sign), 'B' (last digit).
    void Press(QChar key);
    // The value shown; Ok false after an error.
    double Value(bool* ok = nullptr) const;
    // Starts over with X on the display.
    void SetValue(double x);
    QString DisplayText() const { return m_text; }
    // A typed key (Qt key code and its text) as the keypad takes it; false
    // for a key it has no button for.
    bool HandleKey(int key, const QString& text);

signals:
    // A computation finished ("=" or a chained operator).
    void ResultProduced(double value);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* AddButton(const QString& caption, QChar key, int row, int column, int columnSpan = 1);
    void ShowText(const QString& text);
    void Compute();

    QPointer<QLineEdit> m_display;
    QString m_text = QStringLiteral("0");
    double m_operand = 0;
    QChar m_pendingOp;
    bool m_newEntry = true;
    bool m_error = false;
};

}  // namespace pelorn::shell
