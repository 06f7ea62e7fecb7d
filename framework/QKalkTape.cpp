#include "framework/QKalkTape.h"

#include "foundation/FRounding.h"
#include "foundation/FStrUtils.h"
#include "framework/QKalkExpr.h"

namespace pelorn::shell {

QString TKalkTape::FormatTapeAmount(double value) { return PadLeftSpaces(FormatAmountN(value), 9); }

void TKalkTape::AddLine(double amount)
{
    const QChar sign = m_sign < 0 ? QChar(u'-') : QChar(u'+');
    m_lines << sign + PadLeftSpaces(FormatTapeAmount(amount), 20);
}

double TKalkTape::Enter(double amount, int nextSign)
{
    if (m_totalShown) {
        // A new sum starts after a total: nothing of the previous one (its
        // sum or the sign of its last amount) carries over.
        m_accumulator = 0;
        m_sign = +1;
    }
    m_accumulator += amount * m_sign;
    AddLine(amount);
    m_sign = nextSign;
    m_totalShown = false;
    m_operatorPending = true;
    return m_accumulator;
}

double TKalkTape::Total(double amount)
{
    if (!m_operatorPending) {
        Enter(amount, m_sign);
    }
    m_operatorPending = false;
    m_totalShown = true;
    m_accumulator = RoundEx(-2, m_accumulator);
    m_lines << QString(21, u'-');
    m_lines << PadLeftSpaces(FormatTapeAmount(m_accumulator), 21);
    m_lines << QString();
    return m_accumulator;
}

void TKalkTape::Clear()
{
    m_lines.clear();
    m_accumulator = 0;
    m_sign = +1;
    m_totalShown = true;
    m_operatorPending = false;
}

}  // namespace pelorn::shell
