#pragma once

#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TMemTable.h"
#include "reports/data/QRepRun.h"

#include <QDialog>
#include <QSet>

#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;
class TFDBGrid;

namespace pelorn::office {

// The page the grid's and the detail's previews print on: A4 with right and
// bottom margins of 12.7 mm and the page header 6.35 mm below the top
// edge; the left margin is the printer's. The caption names the preview
// window (the report's title when empty).
reports::TGridReportPage PivotPreviewPage(const QString& caption);

// "Detail hodnoty": the source rows of one pivot cell in a read-only grid,
// with a filter row above (one field over each column, keeping the rows
// whose column shows its text) and a footer below (the sum of each numeric
// column under it, over the rows the filter keeps). Columns can be hidden
// and shown again from the menu of the column titles.
class TfmKDetailHodnoty : public QDialog {
    Q_OBJECT
public:
    explicit TfmKDetailHodnoty(QWidget* parent = nullptr);
    ~TfmKDetailHodnoty() override;

    // The rows shown; filled by the caller, then Bind.
    dataset::TMemTable Data;
    // Binds the grid to the filled rows (a column for each visible field),
    // lays the filter row and the footer over its columns and writes the sums.
    void Bind();
    // Keeps the rows whose column shows the text, beside the other columns'
    // texts (an empty text keeps every row).
    void SetColumnFilter(int column, const QString& text);
    // Shows or hides a grid column; a hidden column keeps no filter text.
    void SetColumnShown(int column, bool shown);
    bool ColumnShown(int column) const;
    // The menu of the column titles: a check entry for each column, ticked
    // while it shows; the last column shown cannot be hidden.
    QMenu* PrepareColumnMenu();
    // "Náhled tisku": the rows shown in the columns shown, in the grid report
    // "Sestava detailu" (which sums the numeric columns as the footer does).
    void PreviewGrid();
    // The text of the footer under a column: its sum for a numeric column,
    // else empty.
    QString FooterText(int column) const;

    TFDBGrid* grDetail;
    // The filter row: its fields, one a grid column, and the prompt over
    // it while no field holds a text or the focus.
    QWidget* pnFilterRow;
    std::vector<QLineEdit*> edFilters;
    QLabel* lbFilterPrompt;
    // The footer: one cell under each grid column.
    QWidget* pnFooter;
    std::vector<QLabel*> lbSums;
    QLabel* lbEmpty;
    QMenu* pmColumns;
    QToolButton *btFirst, *btPrior, *btNext, *btLast, *btPreview;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateFooter();
    // Lays the filter fields and the footer cells over their columns.
    void PlaceColumnRows();
    void UpdateFilterPrompt();
    // The hidden columns again after the grid's model was made afresh.
    void ApplyHiddenColumns();
    dataset::TDataSource m_source;
    std::vector<std::pair<QString, QString>> m_filters;  // field name and text, one a column
    QSet<QString> m_hidden;                              // field names of the hidden columns
};

}  // namespace pelorn::office
