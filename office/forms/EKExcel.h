#pragma once

#include "office/sheet/QSheetView.h"
#include "office/sheet/QWorkbook.h"
#include "framework/QFAbsMdiData.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>

#include <functional>

class QAction;
class QComboBox;
class QFontComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPainter;
class QPrinter;
class QTabBar;
class QToolBar;
class QToolButton;

namespace pelorn {
class TFDBGrid;
}

namespace pelorn::office {

class TfmKExcel;
class TfmKStatus;

// The cells of the workbook's active sheet as a table: the text each cell
// shows (or its formula text), its font, alignment and edges. Rows and
// columns reach some way beyond the cells in use.
class TKSheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The line styles of a cell's left and top edges.
    static constexpr int LeftBorderRole = Qt::UserRole + 1;
    static constexpr int TopBorderRole = Qt::UserRole + 2;

    TKSheetModel(TWorkbook& book, QObject* parent = nullptr);
    void SetShowFormulas(bool value);
    bool ShowFormulas() const { return m_formulas; }
    // Tells the views that the cells (or the sheet) changed.
    void Refresh();
    // Keeps the table big enough to reach a cell.
    void Reach(int row, int col);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    // A cell was typed into the grid.
    void CellEdited(int row, int col, const QString& text);

private:
    void Measure(int& rows, int& cols) const;

    TWorkbook& m_book;
    bool m_formulas = false;
    int m_rows = 0;
    int m_cols = 0;
    int m_reachRow = 0;
    int m_reachCol = 0;
};

// Paints the cells' edges over the grid and tells when a cell is edited.
class TKSheetDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

signals:
    void EditingStarted() const;
    void EditingEnded() const;
};

// Paints one edge style along a line.
void PaintSheetBorder(QPainter& painter, int style, const QPoint& from, const QPoint& to);

// The pages of a sheet's cells in use for printing: the title in the
// header, the cells with their fonts, alignment and edges (grid lines when
// Grid), as many rows and columns a page as fit, the page number in the
// footer. Returns the number of pages.
int PaintSheetPages(const TWorkbook& book, int sheet, QPrinter& printer, bool grid, const QString& title);

// "Tabulkový kalkulátor": a workbook of sheets of cells. Data windows pour
// their records into it; the user computes, formats, prints, saves the
// workbook as ".xlsx" and opens ".xlsx" and ".xls" workbooks. One window at
// a time (fmKExcel).
class TfmKExcel : public shell::TfmAbsMdiData {
    Q_OBJECT
public:
    explicit TfmKExcel(QWidget* parent = nullptr);
    ~TfmKExcel() override;

    TWorkbook& Book() { return m_book; }
    TKSheetModel* Model() const { return m_model; }
    bool Modified() const { return m_book.Modified(); }
    bool CellEditing() const { return m_cellEditing; }
    const TSheetViewSettings& ViewSettings() const { return m_view; }

    // A new workbook: one sheet "List 1", no history, not modified.
    void NewBook();
    // Adds the sheet "List n" after the active one and selects its first cell.
    void AddSheet();
    // "Odstranit list": with one sheet a new workbook, else the active sheet
    // after the question.
    void RemoveSheet();
    // The rename check of a sheet's tab: a name another sheet has (in any
    // letter case) is refused with the message and the old name stays.
    bool RenameActiveSheet(const QString& name);
    // Workbook files: the open dialog, then the file read into a new
    // workbook; the save dialog, then the workbook written as ".xlsx" (true
    // when written).
    void OpenBook();
    bool SaveBook();
    // "Uložit a otevřít": SaveBook, then the file in the desktop's program.
    void SaveAndOpen();
    // Reads a file into a new workbook; the message shows on an error.
    bool LoadFile(const QString& fileName);
    // Writes the workbook as ".xlsx" (any other extension replaced); the
    // error box on a failure.
    bool SaveToFile(const QString& fileName);
    void PrintPreview();

    // Cells of the active sheet, columns and rows from 0.
    void SetCellText(int col, int row, const QString& text);
    void SetCellDate(int col, int row, const QDateTime& value);
    void InsertSummaryFormula(int index);
    void ApplyStyleToSelection(TStyleWhat what, int align, const QString& fontName, int fontSize, TFontStyles style);
    void ApplyBorderPreset(int entry);
    // The insert/delete dialog, then the cells of the kind chosen.
    void InsertCellsAsked();
    void DeleteCellsAsked();
    void InsertRows();
    void InsertColumns();
    void Undo();
    void Redo();
    void Cut();
    void Copy();
    void Paste();
    void Sort(bool descending);
    void Merge();
    void Split();
    void SetCellsHidden(bool hidden);
    void SetColumnsHidden(bool hidden);
    void SetRowsHidden(bool hidden);
    void FormatCells();
    void SetAutoRecalc(bool value);
    void Recalculate();
    void SetViewSettings(const TSheetViewSettings& settings);

    // The selection of the active sheet; selecting moves the grid's cursor.
    TSheetRange Selection() const { return m_book.ActiveSheet().Selection(); }
    void Select(const TSheetRange& range);
    void SetActiveSheet(int index);
    // The view after the workbook changed: cells, tabs, merges, hidden
    // rows and columns, toolbar.
    void RefreshSheet();
    void RefreshToolbar();

    // The file dialogs and the desktop's program (tests replace them):
    // the chosen name (empty: cancelled); whether the file opened, with the
    // reason when it did not.
    static std::function<QString(QWidget* parent)>& AskOpenFileName();
    static std::function<QString(QWidget* parent)>& AskSaveFileName();
    static std::function<bool(const QString& fileName, QString& error)>& OpenSavedFile();

    QMenuBar* mbMain;
    QToolBar *tbStandard, *tbFormat;
    QLabel* lbName;
    QLineEdit* edObsah;
    QFontComboBox* cbFont;
    QComboBox* cbSize;
    QTableView* grSheet;
    QTabBar* tbSheets;
    QMenu *pmBorders, *pmCell, *pmSheetTab;
    QAction *acNew, *acOpen, *acSave, *acSaveOpen, *acPreview, *acExit, *acCut, *acCopy, *acPaste, *acUndo, *acRedo,
        *acAutoRecalc, *acRecalc, *acInsertCells, *acDeleteCells, *acInsertRow, *acInsertColumn, *acAddSheet,
        *acRemoveSheet, *acRenameSheet, *acFormat, *acHideCells, *acShowCells, *acHideColumn, *acShowColumn, *acHideRow,
        *acShowRow, *acMerge, *acSplit, *acSortAsc, *acSortDesc, *acAlignLeft, *acAlignCenter, *acAlignRight, *acBold,
        *acItalic, *acUnderline, *acStrike, *acDoubleBuffer, *acCaptions, *acGrid, *acHeaders, *acFormulas;
    QToolButton* btBorders;
    std::vector<QAction*> acSummary;
    std::vector<QAction*> acBorderPresets;

protected:
    void FormCreate() override;
    void FormDestroy() override;
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    void closeEvent(QCloseEvent* event) override;
    bool CanCloseByEscape() override { return false; }

private:
    void BuildActions();
    void BuildMenus();
    // Asks to save the changes; false when the user cancelled.
    bool AskToSave();
    void SelectionChanged();
    void ContentEdited(const QString& text);
    void ContentDone();
    void FontStyleToggled(unsigned flag, bool down);
    void UpdateCommandStates();
    void ApplyViewToGrid();
    void RenameSheetInPlace(int index);

    TWorkbook m_book;
    TKSheetModel* m_model = nullptr;
    TKSheetDelegate* m_delegate = nullptr;
    TSheetViewSettings m_view;
    TWorkbook::Clip m_clip;
    TWorkbook::Clip m_typingClip;
    QString m_clipText;
    bool m_clipCut = false;
    int m_clipSheetId = -1;
    bool m_cellEditing = false;
    bool m_refreshing = false;
    bool m_renaming = false;
    std::vector<TSheetRange> m_spans;
};

// The one window while it is open.
extern QPointer<TfmKExcel> fmKExcel;

// Brings the spreadsheet to the front (true) or opens it (false).
bool ShowKExcelForm();

// The fill of the spreadsheet from a grid: the marked rows of the grid's
// table, else all its records, every column of the grid from B2 on.
// Without a grid, a dataset or an opener nothing happens. The opener shows
// the window and tells whether it existed (a sheet is added then, else the
// workbook starts anew). Progress goes to the callback, which answers
// whether to stop. The window is disabled meanwhile; it and the data
// window come back also after an error, which then goes on to the caller.
using TKExcelOpener = std::function<bool()>;
void FillKExcelFromGrid(TFDBGrid* grid, const TKExcelOpener& opener, const std::function<bool(double)>& progress,
                        TfmKStatus* dialog);
// "Otevřít v tabulkovém kalkulátoru": the question-and-progress dialog,
// which runs the fill when the user confirms.
void OpenGridInKExcel(TFDBGrid* grid, const TKExcelOpener& opener);

// Installs "Otevřít v tabulkovém kalkulátoru" in the local menu of every
// agenda window, and the main window's command "miExcel"; empty functions
// take them back.
void InstallKExcelCommand();
void UninstallKExcelCommand();

}  // namespace pelorn::office
