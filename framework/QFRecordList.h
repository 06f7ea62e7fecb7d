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
class TFTable;
}  // namespace pelorn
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

    // The marked-rows mode: opens taQ on the work table WorkTableName of
    // the running instance's work folder (WorkFolderDatabaseFile), in
    // exclusive use, and empties it. A name that is not one plain file-name
    // component is refused with EDatabaseError; a missing work database or
    // table, or one in use elsewhere, raises the engine's error.
    void OpenWorkTable(const QString& workTableName);
    // Appends every row of the query to taQ: each field of taQ that has a
    // same-named query field takes its value and display label; the rows are
    // posted without confirmation. Then the grid shows taQ read-only and,
    // unless ShowFirstField, without taQ's first field.
    void FillWorkTable(bool showFirstField);
    // The values of taQ's current row, field by field.
    QVariantList WorkRowValues() const;
    // The marked rows of taQ in marked-row order, one list of field values
    // per row; empty when no row is marked.
    std::vector<QVariantList> MarkedRowValues();

    dataset::TQuery& Q() const { return *m_query; }
    // The work table of the marked-rows mode (closed in the other modes).
    TFTable& taQ() const { return *m_taQ; }
    TFDBGrid* FDBGrid1;
    QLabel* paMsg;
    QPushButton* btOK;
    QPushButton* btCancel;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<dataset::TQuery> m_query;
    std::unique_ptr<dataset::TDataSource> m_dsQ;
    // The work folder's database and the work table on it; the table is
    // declared after the database so that it closes first.
    std::unique_ptr<db::Database> m_workDb;
    std::unique_ptr<TFTable> m_taQ;
    std::unique_ptr<dataset::TDataSource> m_dsTaQ;
};

// The engine database of the running instance's work folder, which holds
// the work tables of the record lists: CurrentWorkDir + "Pelorn-Work.db". A
// caller creates its work table there and closes its own connection before
// SelectMarkedFromRecordList opens the table exclusively.
QString WorkFolderDatabaseFile();
// True when Name can name a work table: one plain file-name component (not
// empty, no folder separator, drive colon or control character, not "." or
// "..").
bool IsPlainWorkTableName(const QString& name);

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
// Shows the rows as records of the work table WorkTableName (see
// TfmRecordList::OpenWorkTable), so that the user can mark several of them.
// True when the user confirmed (OK or a double click). Count is then 0 and
// Values the current row's field values when no row is marked; otherwise
// Count is the number of marked rows and Values holds Count rows in
// marked-row order, each a QVariantList of the work table's field values.
// Errors of the query and of the work table reach the caller as
// exceptions after the window is freed; the wait cursor is restored.
bool SelectMarkedFromRecordList(const QString& caption, const TRecordListQuery& query, const QString& workTableName,
                                const std::vector<const dataset::TDataSet*>& tables, bool openRecordMode,
                                QVariantList& values, int& count, bool rowSelect, bool showFirstField);

}  // namespace pelorn::shell
