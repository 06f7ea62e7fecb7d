#pragma once

#include <QString>

#include <functional>

namespace pelorn::shell {

// The number of VAT rounding places of the open company (its DPHZaokMist);
// the ledger module installs the provider when it opens the company row.
// Without a provider, or with no company open, it is 0 (the company rule:
// hundredths, up to tenths when the company rounds VAT up).
void SetFirmaVatPlacesProvider(std::function<int()> provider);
int FirmaVatPlaces();

// The base, the VAT and the total of one row of the VAT calculator.
struct TVatRowValues {
    double Base = 0;
    double Vat = 0;
    double Total = 0;
};

// The arithmetic of the calculator's VAT page, without a window.
//
// Rows are numbered as the grid shows them: 0 is the heading, 1 to
// LastRow() the computations. Normal mode (8 rows): 1-4 the reduced rate,
// 5-8 the basic rate, in each group rounded by the company from the base,
// rounded by the company from the total, to hundredths from the base, to
// hundredths from the total. Slovak mode (4 rows): the reduced rate rounded
// from the base and from the total, then the basic rate likewise.
//
// The amount is the base in a row "from the base" (total = base + VAT) and
// the total in a row "from the total" (base = total - VAT). The company
// rows take the VAT rounded up by the company's places and its Slovak flag
// (VatOfBaseRoundedUp, VatInGrossRoundedUp); the others round the VAT to
// hundredths (PercentOfToHundredths, VatFromGrossToHundredths).
class TKalkVat {
public:
    bool SlovakMode() const { return m_slovak; }
    void SetSlovakMode(bool value) { m_slovak = value; }
    int LastRow() const { return m_slovak ? 4 : 8; }
    // Rows including the heading row.
    int RowCount() const { return LastRow() + 1; }

    double ReducedRate() const { return m_reducedRate; }
    double BasicRate() const { return m_basicRate; }
    const QString& ReducedLabel() const { return m_reducedLabel; }
    const QString& BasicLabel() const { return m_basicLabel; }
    // The rates with the rates' VAT marks: a label prefix is the mark and a
    // blank, or the rate written "%g%% " when the mark is empty.
    void SetRates(double reduced, double basic, const QString& reducedMark, const QString& basicMark);
    // Rates typed by the user: the marks are dropped, both prefixes are the rates.
    void SetRates(double reduced, double basic) { SetRates(reduced, basic, QString(), QString()); }

    // The row the page starts on: the reduced or the basic group; its rows
    // rounded by the company unless RoundUp is off (then the hundredths
    // rows; in Slovak mode always the rounded rows); the row from the total
    // when FromTotal.
    int InitialRow(bool reduced, bool roundUp, bool fromTotal) const;
    bool IsReducedRow(int row) const;
    bool IsFromTotalRow(int row) const;
    bool IsRoundedRow(int row) const;
    double RateOfRow(int row) const;
    // "Sazba", "Základ", "DPH", "Celkem" for columns 0-3.
    static QString HeadingText(int column);
    // The label of a row: the prefix of its rate and the kind of the row.
    QString RowLabel(int row) const;
    // The values of a row for the amount; zeros for the heading or a row
    // outside the grid.
    TVatRowValues RowValues(int row, double amount) const;
    // Column 1 the base, 2 the VAT, 3 the total; 0 for any other cell.
    double CellValue(int column, int row, double amount) const;

private:
    bool m_slovak = false;
    double m_reducedRate = 5;
    double m_basicRate = 19;
    QString m_reducedLabel = QStringLiteral("5% ");
    QString m_basicLabel = QStringLiteral("19% ");
};

}  // namespace pelorn::shell
