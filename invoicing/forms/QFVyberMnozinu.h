#pragma once

#include "framework/QFRecordList.h"

#include <QDialog>

#include <functional>

class QPushButton;
class QStandardItemModel;
class QTreeView;

namespace pelorn::invoicing::forms {

// The rows of a statement grouped by one column in a tree (every group
// open, the first row focused), the column captions from the field
// descriptions of the source table for the company's kind of books, and
// "Otevřít" opening the focused row's record through the caller.
class TfmVyberMnozinu : public QDialog {
    Q_OBJECT
public:
    using TOpenSource = std::function<void(const QString& key)>;

    explicit TfmVyberMnozinu(QWidget* parent = nullptr);

    // Runs the statement and fills the tree; false when it gives no row.
    bool Load(const shell::TRecordListQuery& query, const QString& groupField, const QString& sourceTable);
    // The key text of the focused row: the values of the two key fields
    // (series;number) joined, empty for a single name or a group line.
    QString FocusedKey() const;
    void SetOpenSource(TOpenSource open, const QString& keyFields);
    // The caption a column of the field gets.
    static QString ColumnCaption(const QString& sourceTable, const QString& field);

    QTreeView* grMain = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    QPushButton* btnOpenSource = nullptr;
    QStandardItemModel* Model() const { return m_model; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QStandardItemModel* m_model = nullptr;
    QStringList m_fields;
    bool m_grouped = false;
    TOpenSource m_open;
    QString m_keyFields;
};

// Shows the rows under the caption; nothing is shown and the answer is
// false when the statement gives no row; otherwise true when closed with OK.
bool SelectRecordSet(const QString& caption, const shell::TRecordListQuery& query, TfmVyberMnozinu::TOpenSource open,
                     const QString& groupField, const QString& keyFields, const QString& sourceTable);

}  // namespace pelorn::invoicing::forms
