#pragma once

#include <QDialog>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>

#include <memory>
#include <vector>

class QLabel;
class QPushButton;

namespace pelorn {
class TFDBGrid;
}
namespace pelorn::db {
class Database;
}
namespace pelorn::dataset {
class TDataSet;
class TDataSource;
class TQuery;
}  // namespace pelorn::dataset

namespace pelorn::shell {

// A query and the values bound to it. The text names every outside value as
// a :parameter; Params gives the values by parameter name. No caller pastes
// a value into the text, so a code such as "O'Neil" is just a value.
struct TRecordListQuery {
    db::Database* Database = nullptr;  // not owned
    QString SqlText;
    QVariantMap Params;
};

// A modal window that runs one query and shows its rows in a read-only grid,
// so the user can pick a row, open the record behind it, or just look.
// Without rows it shows "Nenalezen žádný odpovídající záznam." and only
// "&Zavřít". A double click on a row presses the OK button (also when it is
// hidden). Errors of the query reach the caller as exceptions after the
// window is freed; the wait cursor is restored.
class TfmRecordList : public QDialog {
    Q_OBJECT
public:
    explicit TfmRecordList(QWidget* parent = nullptr);
    ~TfmRecordList() override;

    // Binds the parameters and opens the query; answers whether it has rows.
    bool OpenQuery(const TRecordListQuery& query);
    // The OK button: "&Otevřít záznam" (wider) in open-record mode, else
    // "&Vybrat".
    void SetOpenRecordMode(bool openRecordMode);
    // Lays the window out for the result: the grid (whole-row selection
    // with RowSelect) or the message panel.
    void ShowResult(bool hasRows, bool showOk, bool rowSelect);
    // The values of the current row, field by field.
    QVariantList CurrentRowValues() const;

    dataset::TQuery& Q() const { return *m_query; }
    TFDBGrid* FDBGrid1;
    QLabel* paMsg;
    QPushButton* btOK;
    QPushButton* btCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<dataset::TQuery> m_query;
    std::unique_ptr<dataset::TDataSource> m_dsQ;
};

// For every field of Target that has a same-named field in Source: the
// display label, and when both are numeric the display format.
void CopyFieldDisplay(const dataset::TDataSet& source, dataset::TDataSet& target);

// Shows the rows for choosing one. True when the user confirmed (OK or a
// double click); Values then holds the current row. Tables give the
// columns their labels and formats (later tables override earlier ones).
bool SelectFromRecordList(const QString& caption, const TRecordListQuery& query,
                          const std::vector<const dataset::TDataSet*>& tables, bool openRecordMode,
                          QVariantList& values, bool rowSelect = true);
// Shows the rows for information only. True at once, without a window, when
// the query has no row; otherwise true when closed by a double click on a
// row, false when closed with "&Zavřít".
bool ShowRecordList(const QString& caption, const TRecordListQuery& query,
                    const std::vector<const dataset::TDataSet*>& tables);

}  // namespace pelorn::shell
