#pragma once

#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TMemTable.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QToolButton;
class TFDBGrid;

namespace pelorn::office {

// "Detail hodnoty": the source rows of one pivot cell in a read-only grid,
// with the sums of its numeric columns below and a filter line above.
class TfmKDetailHodnoty : public QDialog {
    Q_OBJECT
public:
    explicit TfmKDetailHodnoty(QWidget* parent = nullptr);
    ~TfmKDetailHodnoty() override;

    // The rows shown; filled by the caller, then Bind.
    dataset::TMemTable Data;
    // Binds the grid to the filled rows and writes the footer.
    void Bind();
    // Keeps the rows holding the text in any column (all for an empty text).
    void SetFilterText(const QString& text);
    // "Náhled tisku": the rows shown in the grid report "Sestava detailu".
    void PreviewGrid();

    TFDBGrid* grDetail;
    QLineEdit* edFilter;
    QLabel* lbFooter;
    QLabel* lbEmpty;
    QToolButton *btFirst, *btPrior, *btNext, *btLast, *btPreview;

private:
    void UpdateFooter();
    dataset::TDataSource m_source;
    QString m_filterText;
};

}  // namespace pelorn::office
