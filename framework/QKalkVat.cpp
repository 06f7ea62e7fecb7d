/*
 * Computes the rows of a VAT table from one amount. The row number alone decides the rate, the
 * direction and the kind of rounding; the row tests decode it, and labels and values are built on
 * them. Slovak mode changes the numbering, so a row number must be read in the mode it was made
 * for. The company's rounding places come from a callback shared by the whole process and asked
 * again for each row computed.
 */
#include "framework/QKalkVat.h"

#include "data/DataModUtils.h"
#include "foundation/QGGenUtils.h"

#include <QLocale>

namespace pelorn::shell {

namespace {

// Created on the first call, so the provider can be installed at any point of start-up.
std::function<int()>& PlacesProvider()
{
    static std::function<int()> provider;
    return provider;
}

// "%g%% ": the shortest form of the rate, then "% ".
QString RatePrefix(double rate) { return QLocale().toString(rate, 'g', 6) + QStringLiteral("% "); }

QString PrefixOf(double rate, const QString& mark)
{
    return mark.isEmpty() ? RatePrefix(rate) : mark + QLatin1Char(' ');
}

}  // namespace

// Whatever the provider refers to must live until another one replaces it; an empty function
// brings back the default 0.
void SetFirmaVatPlacesProvider(std::function<int()> provider) { PlacesProvider() = std::move(provider); }

int FirmaVatPlaces() { return PlacesProvider() ? PlacesProvider()() : 0; }

void TKalkVat::SetRates(double reduced, double basic, const QString& reducedMark, const QString& basicMark)
{
    // The labels are built now, with the locale in force at this call.
    m_reducedRate = reduced;
    m_basicRate = basic;
    m_reducedLabel = PrefixOf(reduced, reducedMark);
    m_basicLabel = PrefixOf(basic, basicMark);
}

int TKalkVat::InitialRow(bool reduced, bool roundUp, bool fromTotal) const
{
    // Basic rate, hundredths, from the total: 5 + 2 + 1 = row 8. In Slovak mode roundUp has no
    // effect.
    int row = 0;
    if (m_slovak) {
        row = reduced ? 1 : 3;
    } else {
        row = reduced ? 1 : 5;
        if (!roundUp)
            row += 2;
    }
    if (fromTotal)
        ++row;
    return row;
}

bool TKalkVat::IsReducedRow(int row) const { return row >= 1 && row <= (m_slovak ? 2 : 4); }

// Rows come in pairs, from the base and then from the total, so the even ones start from the total
// in both modes.
bool TKalkVat::IsFromTotalRow(int row) const { return row >= 1 && row <= LastRow() && row % 2 == 0; }

bool TKalkVat::IsRoundedRow(int row) const
{
    if (row < 1 || row > LastRow())
        return false;
    // Rows 1, 2, 5 and 6 pass: row 6 gives 5 % 4 = 1, row 7 gives 6 % 4 = 2.
    return m_slovak || ((row - 1) % 4) < 2;
}

// Does no range check: the heading row would get the basic rate, so RowValues tests the row first.
double TKalkVat::RateOfRow(int row) const { return IsReducedRow(row) ? m_reducedRate : m_basicRate; }

QString TKalkVat::HeadingText(int column)
{
    switch (column) {
        case 0:
            return QStringLiteral("Sazba");
        case 1:
            return QStringLiteral("Základ");
        case 2:
            return QStringLiteral("DPH");
        case 3:
            return QStringLiteral("Celkem");
        default:
            return QString();
    }
}

QString TKalkVat::RowLabel(int row) const
{
    if (row < 1 || row > LastRow())
        return QString();
    const QString prefix = IsReducedRow(row) ? m_reducedLabel : m_basicLabel;
    QString kind;
    if (IsRoundedRow(row))
        kind = IsFromTotalRow(row) ? QStringLiteral("zaokr. z celkové částky") : QStringLiteral("zaokr. ze základu");
    else
        kind = IsFromTotalRow(row) ? QStringLiteral("z celkové částky") : QStringLiteral("ze základu");
    return prefix + kind;
}

TVatRowValues TKalkVat::RowValues(int row, double amount) const
{
    TVatRowValues out;
    if (row < 1 || row > LastRow())
        return out;
    const double rate = RateOfRow(row);
    const int places = FirmaVatPlaces();
    if (IsFromTotalRow(row)) {
        out.Total = amount;
        out.Vat = IsRoundedRow(row) ? data::VatInGrossRoundedUp(rate, amount, places)
                                    : VatFromGrossToHundredths(rate, amount);
        // One part is the amount itself and the other follows by subtraction or addition, so the
        // VAT is the one rounded figure: at 19 %, 119 from the total gives 19 and 100.
        out.Base = out.Total - out.Vat;
    } else {
        out.Base = amount;
        out.Vat =
            IsRoundedRow(row) ? data::VatOfBaseRoundedUp(rate, amount, places) : PercentOfToHundredths(rate, amount);
        out.Total = out.Base + out.Vat;
    }
    return out;
}

double TKalkVat::CellValue(int column, int row, double amount) const
{
    const TVatRowValues v = RowValues(row, amount);
    switch (column) {
        case 1:
            return v.Base;
        case 2:
            return v.Vat;
        case 3:
            return v.Total;
        default:
            return 0;
    }
}

}  // namespace pelorn::shell
