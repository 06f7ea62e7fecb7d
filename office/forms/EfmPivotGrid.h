#pragma once

#include "office/pivot/QPivotLayout.h"

#include <QDialog>
#include <QListWidget>
#include <QSet>

#include <functional>
#include <memory>

class QAction;
class QMenu;
class QTableWidget;
class QToolBar;

namespace pelorn::dataset {
class TDataSet;
class TDataSource;
}  // namespace pelorn::dataset

namespace pelorn::office {

class TfmKPivotGrid;

// One area of the pivot (or the field chooser, area paNone): a list of
// fields that takes the fields dropped on it.
class TPivotAreaList : public QListWidget {
    Q_OBJECT
public:
    TPivotAreaList(TfmKPivotGrid* owner, int area, QWidget* parent);
    int Area() const { return m_area; }

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QListWidgetItem*>& items) const override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    TfmKPivotGrid* m_owner;
    int m_area;
};

// "Analytická mřížka": the records of a dataset in a pivot grid. The user
// drags the offered fields into the row, column, filter and data areas;
// the grid is computed by the pivot engine. Modal; nothing persists.
class TfmKPivotGrid : public QDialog {
    Q_OBJECT
public:
    TfmKPivotGrid(dataset::TDataSet& dataSet, const QSet<QString>& offered, QWidget* parent = nullptr);
    ~TfmKPivotGrid() override;

    TPivotLayout& Layout() { return m_layout; }
    // Puts a field into an area at a place (the end for -1) and recomputes;
    // paNone hides it.
    bool MoveFieldToArea(int field, int area, int position = -1);
    // Computes the grid again from the dataset ("Refresh").
    void Reload();

    // The field menu over a field (-1: over anything else): the moves and
    // the settings entry as the field's place allows.
    void PrepareFieldMenu(int field);
    QMenu* FieldMenu() const { return pmField; }
    // "Nastavení údaje": the settings dialog of the field; true when settings
    // were applied (the grid is computed again then).
    bool EditPivotFieldSettings(int field);
    // A double click on a grid cell: the source rows of a data cell in
    // "Detail hodnoty"; elsewhere nothing. True when the detail showed.
    bool ShowCellDetail(int gridRow, int gridColumn);
    // The values a filter-area field keeps, chosen in a check list (a double
    // click on the field); true when the choice was confirmed.
    bool EditFilterValues(int field);
    // "Export mřížky do souboru".
    void ExportGrid();
    // "Náhled mřížky před tiskem".
    void PreviewGrid();
    void ShowFieldChooser(bool show);

    // The field whose heading or caption a grid cell shows (-1 for a data
    // cell, a total's heading or outside the grid): the field menu pops up
    // over it there as over the field in its area.
    int FieldAtCell(int gridRow, int gridColumn) const;
    // The grid's item and data field of a grid cell; false outside the data cells.
    bool DataCellAt(int gridRow, int gridColumn, int& rowItem, int& columnItem) const;
    // A click on the heading of a group of an outer row or column field
    // folds the group to its total, or unfolds it; true when it did.
    // Headings marked "▾" fold, "▸" unfold. The folds stay while the row
    // and column fields stay; the exports and the preview show every group.
    bool ToggleGroupAt(int gridRow, int gridColumn);
    const TPivotFolds& RowFolds() const { return m_rowFolds; }
    const TPivotFolds& ColumnFolds() const { return m_columnFolds; }

    // Chooses the export file (the save dialog by default): the suggested
    // path in, the chosen one out (empty: cancelled).
    static std::function<QString(QWidget* parent, const QString& suggested)>& AskExportFileName();
    // Opens an exported file in the desktop's program (xdg-open by default);
    // false when it could not be started.
    static std::function<bool(const QString& fileName)>& OpenExportedFile();

    QToolBar* tbMain;
    QAction *acPreview, *acExport, *acFieldChooser, *acBestFit, *acRefresh;
    TPivotAreaList *lwChooser, *lwFilter, *lwColumns, *lwRows, *lwData;
    QWidget* pnChooser;
    QTableWidget* tgGrid;
    QMenu* pmField;
    QAction *miSkrytPole, *miZmenaPoradi, *miNaPocatek, *miNaKonec, *miVlevo, *miVpravo, *miSeparator, *miNastaveni;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void FillAreas();
    void FillGrid();
    void FieldMenuRequested(TPivotAreaList* list, const QPoint& pos);
    dataset::TDataSet& m_dataSet;
    TPivotLayout m_layout;
    int m_menuField = -1;
    int m_headerRows = 0, m_headColumns = 0, m_dataCount = 0;
    TPivotFolds m_rowFolds, m_columnFolds;
    QStringList m_foldedFields;  // the row and column fields the folds were made over
    std::vector<int> m_shownRows, m_shownColumns;
};

// "Otevřít analytickou mřížku" over the active data source of a data
// window, for a company of the bookkeeping letter: the fields on offer from
// the field descriptions, then the modal pivot window. Nothing happens
// without a data source; a dataset that is not a table gets a message.
void OpenPivotForDataSet(QWidget* parent, dataset::TDataSource* source, const QString& letter);

// Installs "Otevřít analytickou mřížku" in the local menu of every agenda
// window, with the open company's bookkeeping letter.
void InstallPivotGridCommand();

}  // namespace pelorn::office
