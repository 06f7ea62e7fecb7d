#pragma once

#include "data/QGSchedulerEvents.h"

#include <QDate>
#include <QDialog>
#include <QString>

#include <vector>

class QAction;
class QPlainTextEdit;
class QPushButton;
class QStandardItemModel;
class QTreeView;

namespace pelorn {
class TFDBEdit;
}

namespace pelorn::office {

// The tax obligations of the general data ("Seznam daňových povinností"):
// Datum and Popis grouped by year in a tree, every group open when shown,
// several rows selectable, typing searches the dates; system rows on
// silver. The obligation's fields and its note ("Comment") stand below; the
// navigator inserts, deletes, edits, stores and cancels through the general
// data module's table, whose rules ask before a delete and refuse a system
// row or a second obligation of a date. "Vložit" (result 6) hands the
// selected rows to the caller, "&Zavřít" closes with 1.
class TfmnGDane : public QDialog {
    Q_OBJECT
public:
    static constexpr int ResultInsert = 6;
    static constexpr int ResultClose = 1;

    explicit TfmnGDane(QWidget* owner = nullptr);
    ~TfmnGDane() override;

    // Reads the obligations into the tree again (every group open) and
    // selects the row of the table's current obligation.
    void Reload();
    // The selected obligations in date order (group rows give none), and
    // the number of selected lines of the tree (group rows counted).
    std::vector<data::TObligationRow> SelectedRows() const;
    int SelectedLineCount() const;
    // The tree's line of the obligation with that date (invalid for none).
    bool SelectDate(const QDate& date);

    QTreeView* grDane = nullptr;
    QPlainTextEdit* meComment = nullptr;
    TFDBEdit* edDatum = nullptr;
    TFDBEdit* edPopis = nullptr;
    QPushButton* btVlozit = nullptr;
    QPushButton* btZavrit = nullptr;
    QPushButton* btNovy = nullptr;
    QPushButton* btSmazat = nullptr;
    QPushButton* btUpravit = nullptr;
    QPushButton* btUlozit = nullptr;
    QPushButton* btZrusit = nullptr;
    QAction* miVlozitJakoUdalosti = nullptr;
    QAction* miNahled = nullptr;
    QStandardItemModel* Model() const { return m_model; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void CurrentChanged();
    void LoadComment();
    void UpdateButtons();
    void RunTableCommand(int command);

    QStandardItemModel* m_model = nullptr;
    bool m_loading = false;
};

}  // namespace pelorn::office
