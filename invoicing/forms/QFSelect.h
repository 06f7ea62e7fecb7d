#pragma once

#include "invoicing/data/QSIssuedCommands.h"

#include <QDialog>
#include <QStringList>

#include <functional>
#include <vector>

class QCheckBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTableWidget;

namespace pelorn::invoicing::forms {

// "Univerzální výběrový dialog": one small modal dialog of the module's
// windows with a panel per use: a list of pairs to pick from or to look at,
// a text to enter, confirm or read (with its printing), and the documents of
// an exchange file to pick for an import. Each entry routine below makes
// the dialog, shows it and reads it back.
class TfmSelect : public QDialog {
    Q_OBJECT
public:
    // The result of closing with "&Ignorovat" (or Esc in the ignore variant).
    static constexpr int kResultIgnore = 5;

    explicit TfmSelect(QWidget* parent = nullptr);

    // The pair grid: the header row, then one row per name and value; an
    // odd last name without its value is not shown. Bold: the first data
    // row in bold.
    void FillPairGrid(const QStringList& headers, const QStringList& pairs, bool boldFirstRow);
    // The chosen data row of the pair grid, from 0.
    int SelectedPairRow() const;
    // Esc closes with Ignore instead of Cancel.
    void SetEscapeIgnores(bool ignores) { m_escapeIgnores = ignores; }
    // The memo's lines to the default printer ("Tisk").
    void PrintText();

    // --- the serial numbers of a document line (panel paVyrCis) ---------------------
    // The rows to fill, the numbers recorded so far first (at most one a
    // row, no more than the rows).
    void FillSerialGrid(int rowCount, const std::vector<TSerialNumber>& recorded);
    // The key of a recorded number (0: none), and the pick list of the
    // item's numbers (true with the chosen ones, each with its key).
    std::function<int(const QString& vyrCislo)> SerialKeyOf;
    std::function<bool(std::vector<TSerialNumber>& picked)> PickSerials;
    // The keys of the typed numbers looked up, the counter "Počet: (n/rows)"
    // in red while the count of numbers is not the count of rows.
    void UpdateSerialKeys();
    // The numbers picked from the list go into the current row and the
    // rows below it, each into an empty row (a filled one is skipped), the
    // current row moving down while there is a next one.
    void PickSerialNumbers();
    // The non-empty rows with their keys (0 for a number not recorded).
    std::vector<TSerialNumber> SerialNumbers() const;

    QWidget* paGrid = nullptr;
    QWidget* paVyrCis = nullptr;
    QTableWidget* sgVyrCis = nullptr;
    QLabel* laPocet = nullptr;
    QWidget* paSQL = nullptr;
    QWidget* paCheckSelect = nullptr;
    QTableWidget* StringGrid1 = nullptr;
    QPlainTextEdit* mmText = nullptr;
    QListWidget* lbCheck = nullptr;
    QCheckBox* chkImportSklad = nullptr;
    QPushButton* Button2 = nullptr;  // OK
    QPushButton* Button1 = nullptr;  // Cancel
    QPushButton* btnTisk = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_escapeIgnores = false;
};

// A list of pairs (name, value, name, value, ...) under "Jednotka" and
// "Počet jednotek"; Row the chosen data row (set only on OK).
bool SelectFromPairList(const QString& caption, const QStringList& pairs, int& row);
// The same under "Vlastnost" and "Množství", the first row in bold, only "&OK".
bool ShowPairList(const QString& caption, const QStringList& pairs, int& row);
// An empty text to enter ("&Provést", "&Storno"); Text set only on OK.
bool InputTextDialog(const QString& caption, QString& text);
// A text shown for confirmation, editable, printable; true on "&Provést".
bool ConfirmTextDialog(const QString& caption, const QString& text);
// A text to read and print; one button "&OK".
void ShowTextDialog(const QString& caption, const QString& text);
// A text to read: "&Zrušit" (false) or "&Ignorovat" (true); Esc ignores.
bool ShowTextIgnoreDialog(const QString& caption, const QString& text);

// One document of an exchange file offered for an import: its line and
// whether it is to be imported.
struct TImportChoice {
    QString Text;
    bool Selected = true;
};
// The documents, every one ticked, to choose with "&Vybrat". With
// ImportWarehouse > 0 on entry the check box "Importovat sklad a číslo
// položky" is offered and ImportWarehouse becomes 1 when it is ticked, else
// 0; Preset ticks the offered check box at the start. On OK the unticked
// documents are no longer Selected; on Cancel nothing changes.
bool SelectDocumentsToImport(const QString& caption, std::vector<TImportChoice>& documents, int& importWarehouse,
                             bool preset = false);

// The line whose serial numbers are entered: the receipt or the issue side
// of the register, the document, the item and the line's key.
struct TSerialLine {
    bool Receipt = true;
    QString DokladS, Sklad, PolozkaSkladu;
    int KlicPol = 0;
};
// "Zadejte výrobní čísla": RowCount rows, the numbers recorded for the line
// (List on entry) first; Enter moves down and looks the typed numbers up,
// F12 or Ctrl+Up picks from the item's numbers. Only "&OK"; Esc cancels.
// List gets the non-empty rows with their keys whatever the result; the
// result is 1 (OK) or 2 (Cancel).
int SelectSerialNumbers(const QString& caption, int rowCount, std::vector<TSerialNumber>& list,
                        const TSerialLine& line);

}  // namespace pelorn::invoicing::forms
