#pragma once

#include <QStringList>

namespace pelorn::shell {

// The adding machine of the calculator, without a window: a running sum
// and the tape of its lines.
//
// "+" and "-" add the amount with the sign of the previous key and set the
// sign of the next amount, as on a pocket calculator: 100 "+" 30 "-" 20
// total gives 110. An amount line is "+" or "-" followed by the amount
// ("%9.2n") padded with blanks on the left to 20 characters; a total adds a
// line of 21 "-", the total padded to 21 characters and an empty line.
class TKalkTape {
public:
    // "+": adds Amount; the next amount will be added. Returns the sum.
    double Add(double amount) { return Enter(amount, +1); }
    // "-": adds Amount; the next amount will be subtracted. Returns the sum.
    double Subtract(double amount) { return Enter(amount, -1); }
    // "Vy&počítat": the amount is added first unless "+" or "-" was the last
    // key; the sum is rounded to hundredths and written as the total. The
    // next amount starts a new sum, added.
    double Total(double amount);
    // "S&mazat" and the page's reset: an empty tape, a zero sum, the next
    // amount added.
    void Clear();
    // Any other key of the page: the next total adds the amount again.
    void OtherKey() { m_operatorPending = false; }

    const QStringList& Lines() const { return m_lines; }
    double Accumulator() const { return m_accumulator; }
    int Sign() const { return m_sign; }
    bool TotalShown() const { return m_totalShown; }
    bool OperatorPending() const { return m_operatorPending; }

    // "%9.2n" of the value.
    static QString FormatTapeAmount(double value);

private:
    double Enter(double amount, int nextSign);
    void AddLine(double amount);

    QStringList m_lines;
    double m_accumulator = 0;
    int m_sign = +1;
    bool m_totalShown = true;
    bool m_operatorPending = false;
};

}  // namespace pelorn::shell
