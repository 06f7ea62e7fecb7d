#pragma once

#include "framework/QFAbs.h"
#include "framework/QKalkTape.h"
#include "framework/QKalkVat.h"

#include <QDate>
#include <QStringList>

class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QFont;
class QLabel;
class QLineEdit;
class QPagedPaintDevice;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace pelorn::shell {

class TKalkKeypad;

// The calculator "Kalkulačka": a modal window with three pages, the VAT
// calculator ("&DPH"), the adding machine with its tape ("Sčítačk&a") and
// the pocket calculator ("&Klasická"). It hands the value of the active page
// back to its caller.
//
// Values the user types are always read by the calculator's own arithmetic
// (EvaluateArithmetic): "&OK" takes a number, or evaluates an expression as
// "Vy&počítat" does; a text that is neither is refused with the error box
// "Chyba ve výrazu: ..." and the window stays open, so a caller never gets
// a value the user did not see.
//
// Keys: one Enter computes, a second one accepts; one Esc clears, a second
// one leaves without a value.
class TfmKalkulacka : public TfmAbs {
    Q_OBJECT
public:
    enum TPage { pgDPH = 0, pgAdder = 1, pgClassic = 2 };

    // VatOnly: the window of ShowVatCalculator, with the VAT page alone.
    explicit TfmKalkulacka(bool vatOnly = false, QWidget* parent = nullptr);
    ~TfmKalkulacka() override;

    // --- the entry functions' preparation ------------------------------------------
    // Value := Initial on all pages, the rates of today, the basic rate's
    // row from the total (rounded by the company when it rounds VAT up).
    void InitCalculator(double initialValue);
    // Value := Initial, the rates of the date, the row of the rate from
    // the total; Slovak: the grid of the Slovak rules.
    void InitVatCalculator(bool reduced, const QDate& vatDate, double initialAmount, bool slovak);
    // Shows the window modally; QDialog::Accepted after OK.
    int ShowModal();

    // --- state -----------------------------------------------------------------------
    bool VatOnlyMode() const { return m_vatOnly; }
    double Value() const { return m_value; }
    TPage ActivePage() const;
    void SetActivePage(TPage page);
    const TKalkVat& Vat() const { return m_vat; }
    const TKalkTape& Tape() const { return m_tape; }
    // The grid's row as the VAT table numbers it (1 = the first computation).
    int SelectedVatRow() const;
    void SelectVatRow(int row);
    // The values of the selected row for Value (one computation).
    TVatRowValues SelectedValues() const;
    bool IsReducedRateSelected() const { return m_vat.IsReducedRow(SelectedVatRow()); }

    // --- operations --------------------------------------------------------------------
    // Takes the rates and marks valid at the date from the VAT register and
    // fills the grid with labels. The designed rates (5 and 19) stay when
    // the register has no row for the date.
    void SetVatDate(const QDate& date);
    void SetupVatGrid(bool reduced, bool roundUp, bool fromTotal);
    void FillVatGrid(bool withLabels);
    double VatCellValue(int column, int row) const { return m_vat.CellValue(column, row, m_value); }
    // The text the grid shows in a cell (row 0: the headings).
    QString VatCellText(int column, int row) const;
    // Value := the value of the active page; false (Value kept) when the
    // page holds a text that is no number and no valid expression.
    bool ReadValue();
    void SetAllValues(double x);
    // Evaluates the amount text; on an error the box "Chyba ve výrazu: ..."
    // with the window caption, Value kept and false.
    bool EvaluateExpression();
    // "Vy&počítat" and "S&mazat" of the VAT page.
    void VatCompute();
    void VatClear();
    // A rate typed into a spin edit: the marks are dropped.
    void RatesChanged();
    void RecalculateVat();
    // The adding machine's "+", "-", "Vy&počítat", "S&mazat", "Vy&tisknout".
    void TapeAdd();
    void TapeSubtract();
    void TapeTotal();
    void TapeClear();
    void TapePrint();
    // Starts the active page afresh: empty tape, zero sum, the page's
    // control focused with its text selected.
    void ResetPage();
    // "&OK": the value is read (and an expression evaluated); true when the
    // window closed with OK.
    bool AcceptValue();
    // Closes without a value.
    void CancelWindow();

    void FormKeyDown(QKeyEvent* event) override;
    bool CanCloseByEscape() override { return false; }
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;

    // --- controls ----------------------------------------------------------------------
    QPushButton* btOK;
    QPushButton* btStorno;
    QTabWidget* cxPageControl1;
    QWidget* cxTabSheetDPH;
    QWidget* cxTabSheetAdder;
    QWidget* cxTabSheetClassic;
    QComboBox* cbValue;
    QPushButton* cxButton1;  // "S&mazat"
    QPushButton* cxButton4;  // "Vy&počítat"
    QLabel* laKeDni;
    QDateEdit* cxDPHDate;
    QTableWidget* sgDPH;
    QDoubleSpinBox* seSazbaS;
    QDoubleSpinBox* seSazbaZ;
    QLineEdit* ceSumCastka;
    QPlainTextEdit* cxMemo;
    QPushButton* cxButton6;  // "Vy&počítat"
    QPushButton* cxButton2;  // "+"
    QPushButton* cxButton3;  // "-"
    QPushButton* cxButton7;  // "S&mazat"
    QPushButton* cxButton8;  // "Vy&tisknout"
    QLineEdit* edDisplay;
    TKalkKeypad* dxCalculator;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void BuildVatPage();
    void BuildAdderPage();
    void BuildClassicPage();
    void PageChanged(int index);
    // The value of a page; false when its text is neither a number nor a
    // valid expression (Error then tells why).
    bool ReadPageValue(int page, double& value, QString& error) const;
    double AdderAmount() const;
    void ShowAdderAmount(double value);
    void ShowTape();
    void PutTextOnTop(const QString& text);
    void CloseWith(int result);

    bool m_vatOnly;
    double m_value = 0;
    TKalkVat m_vat;
    TKalkTape m_tape;
    QDate m_vatDate;
    bool m_escPending = false;
    bool m_enterPending = false;
    int m_currentPage = 0;
    int m_result = 0;
    int m_rateLock = 0;
};

// The window while it is shown by an entry function; null otherwise.
extern TfmKalkulacka* fmKalkulacka;

// The calculator with all pages, started on InitialValue. True with Value on
// OK; false (Value untouched) otherwise.
bool ShowCalculator(double& value, double initialValue);

// The VAT page alone, for a document's VAT fields, with the rates of
// VatDate and the row of the rate from the total (Slovak rules when the open
// company is Slovak). On OK: true, Accepted true, Amount the amount entered,
// Reduced whether the chosen row has the reduced rate, Base and Vat the
// values of that row for that same amount. Otherwise false and nothing
// written.
bool ShowVatCalculator(bool& reduced, double& amount, bool& accepted, const QDate& vatDate, double initialAmount,
                       double& base, double& vat);

// Prints the lines in a fixed pitch on the device: line step = text height
// of "0" + 3, character step = text width of "0" + 3 (device units), as
// many lines per page as the page height holds, each page its own lines.
// Returns the number of pages printed (0 for no lines).
int PrintTapeTo(QPagedPaintDevice& device, const QStringList& lines, const QFont& font);
// The tape on the default printer with the job title "Pelorn - sčítačka".
// False without printing when no printer is installed or the tape is empty.
bool PrintTape(const QStringList& lines, const QFont& font);

}  // namespace pelorn::shell
