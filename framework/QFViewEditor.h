#pragma once

#include "framework/QFAbs.h"
#include "framework/QGridViews.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTableWidget>

#include <utility>
#include <vector>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace pelorn {
class TFDBGrid;
}

namespace pelorn::shell {

// The filter box of the view editor: one row per condition (the field, the
// condition offered for the field's type, and up to two values). Only the
// fields the field descriptions show are offered.
class TViewFilterBox : public QTableWidget {
    Q_OBJECT
public:
    explicit TViewFilterBox(QWidget* parent = nullptr);
    // The data set whose fields are offered (not owned); the conditions are cleared.
    void SetDataSet(dataset::TDataSet* dataSet);
    dataset::TDataSet* DataSet() const { return m_dataSet; }
    void SetFilter(const TViewFilter& filter);
    TViewFilter Filter() const;
    // Appends a condition (the first offered field when Field is empty).
    void AddCondition(const TViewFilterCondition& condition = {});
    void RemoveCondition(int row);
    void ClearConditions();
    int ConditionCount() const { return rowCount(); }

signals:
    void FilterChanged();

private:
    void FillConds(int row, const QString& fieldName, TViewFilterCond cond);

    dataset::TDataSet* m_dataSet = nullptr;  // not owned
    QStringList m_fields;
    bool m_filling = false;
};

// The view editor "Nastavení pohledu": edits a view text grid by grid
// (columns and widths, sort order, tabulators, duplication and the filter
// with its history of named filters). "&Použít" applies the edited text to
// the owner window at once; "&OK" leaves it in Lines() for the caller.
class TfmViewSet : public TfmAbs {
    Q_OBJECT
public:
    explicit TfmViewSet(QWidget* parent = nullptr);
    ~TfmViewSet() override;

    // Prepares the editor on a view text for the grids of the owner window.
    // With a page of 0 or more that page is shown, and a focused plain data
    // field of an unfiltered table gives the filter box a condition
    // "field = its value"; with -1 the page remembered in the settings stays.
    void Init(const QStringList& lines, const QList<TFDBGrid*>& grids, dataset::TField* focusedField, int page,
              QWidget* owner);
    const QStringList& Lines() const { return m_lines; }
    // Shows the editor modally; QDialog::Accepted after "&OK".
    int ShowModal();
    int Result() const { return m_result; }

    // The page's operations (the buttons call them).
    void StoreGrid();
    void ShowGrid(int index);
    void ApplyNow();
    void Accept();
    void SaveFilterToHistory();
    void DeleteHistoryEntry();
    void ChooseHistoryEntry(int index);
    void ShowColumnWidth();
    // False (after the error box) when the typed width is refused.
    bool StoreColumnWidth();
    int CurrentGrid() const { return m_current; }

    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;

    QComboBox* cbGrids;
    QTabWidget* pcSets;
    QListWidget* lbSlpc;
    QLineEdit* edSlpcWidth;
    QPushButton* bbtnSlpcCUp;
    QPushButton* bbtnSlpcCDwn;
    QPushButton* btSetSloupceVse;
    QPushButton* btClearSloupceVse;
    TViewFilterBox* PSCFltB;
    QPushButton* btFltNew;
    QCheckBox* cbCaseSens;
    QLineEdit* edFltName;
    QPushButton* btFltSave;
    QComboBox* cbHist;
    QPushButton* btFltDel;
    QPushButton* btFltAdd;
    QPushButton* btFltRemove;
    QListWidget* lbOrder;
    QPushButton* bbtnOrderCUp;
    QPushButton* bbtnOrderCDwn;
    QRadioButton* rbOrderSest;
    QRadioButton* rbOrderVzest;
    QListWidget* lbTabs;
    QPushButton* btnTabsVse;
    QPushButton* btnTabsClear;
    QListWidget* lbDupl;
    QPushButton* btnDuplVse;
    QPushButton* btnDuplClear;
    QPushButton* btnOK;
    QPushButton* btnStorno;
    QPushButton* btPouzitSloupce;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;

private:
    TFDBGrid* Grid() const;
    QString GridKey() const;
    QStringList* Chunk(const QString& key);
    void FillCheckList(const QStringList& chunk, QListWidget* list, bool includeCalculated, const QString& part);
    QStringList BuildGridChunk();
    void UpdateButtons();
    void FillHistory();
    void FilterChanged();
    QString HistoryPrefix() const;

    QPointer<QWidget> m_owner;
    QList<TFDBGrid*> m_grids;
    QStringList m_lines;
    std::vector<std::pair<QString, QStringList>> m_chunks;
    std::vector<TViewFrm> m_history;
    int m_current = -1;
    QString m_lastAutoName;
    bool m_focusFilter = false;
    int m_result = 0;
};

// The editor while it exists.
extern TfmViewSet* fmViewSet;

}  // namespace pelorn::shell
