#pragma once

#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TMemTable.h"

#include <QDialog>

#include <utility>
#include <vector>

class QLabel;
class QLineEdit;
class QToolButton;
class TFDBGrid;

namespace pelorn::office {

// "Detail hodnoty": the source rows of one pivot cell in a read-only grid,
// with the sums of its numeric columns below and a filter row above: one
// field over each column, keeping the rows whose column shows its text.
class TfmKDetailHodnoty : public QDialog {
    Q_OBJECT
public:
    explicit TfmKDetailHodnoty(QWidget* parent = nullptr);
    ~TfmKDetailHodnoty() override;

    // The rows shown; filled by the caller, then Bind.
    dataset::TMemTable Data;
    // Binds the grid to the filled rows, lays the filter row over its
    // columns and writes the footer.
    void Bind();
    // Keeps the rows whose column shows the text, beside the other columns'
    // texts (an empty text keeps every row).
    void SetColumnFilter(int column, const QString& text);
    // "Náhled tisku": the rows shown in the grid report "Sestava detailu".
    void PreviewGrid();

    TFDBGrid* grDetail;
    // The filter row: its fields, one a grid column, and the prompt over
    // it while no field holds a text or the focus.
    QWidget* pnFilterRow;
    std::vector<QLineEdit*> edFilters;
    QLabel* lbFilterPrompt;
    QLabel* lbFooter;
    QLabel* lbEmpty;
    QToolButton *btFirst, *btPrior, *btNext, *btLast, *btPreview;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void UpdateFooter();
    void PlaceFilterRow();
    void UpdateFilterPrompt();
    dataset::TDataSource m_source;
    std::vector<std::pair<QString, QString>> m_filters;  // field name and text, one a column
};

}  // namespace pelorn::office
