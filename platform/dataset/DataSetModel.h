#pragma once

#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"

#include <QAbstractTableModel>
#include <QHash>

#include <memory>
#include <vector>

namespace pelorn::dataset {

// A Qt item model over a dataset for the data-aware grid: one row a record
// of the dataset's view, one column a visible field. Rows are read in
// blocks as the view asks for them (never the whole table); the row of the
// current record shows the record as it is being edited. Edits go through
// the dataset's rules (Edit, the field's SetText, OnValidate ...); a
// refusal is reported at the error boundary and leaves the value unchanged.
// CurrentRow follows the dataset's current record; SetCurrentRow moves it.
// A model made or reset while the dataset's controls are held shows no rows
// until they are released.
//
// A record far from both ends of a large view (a locate, a search) is not
// numbered by counting the rows before it: the model puts it at an
// estimated row (the middle of the view) and reads the rows around it from
// it. Rows read this way that reach an end of the view give its true row;
// the model then numbers the rows afresh (a reset with the same record
// current), so that the rows shown are always the view's rows in order.
class TDataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TDataSetModel(TDataSet* dataSet, QObject* parent = nullptr);
    ~TDataSetModel() override;

    TDataSet* DataSet() const { return m_source.DataSet(); }  // not owned
    TDataSource& DataSource() { return m_source; }
    // The field shown in a column.
    TField* ColumnField(int column) const;
    // 0-based row of the current record; -1 without one.
    int CurrentRow() const { return m_currentRow; }
    // Moves the dataset to the record of a row (posting a pending edit).
    // Answers false when the move failed (the failure is reported).
    bool SetCurrentRow(int row);
    // The stored record of a row as the model holds it for painting (read
    // with its block of rows when first asked for), or null past the end:
    // a window that styles its rows by their values reads them here rather
    // than from the table again.
    const TRecordBuffer* RowRecord(int row) const;
    // Whether the rows are numbered from an estimated row of a record away
    // from both ends (see above) rather than from the view's start.
    bool Estimated() const { return m_anchored; }
    // While suspended (its grid is not shown) the model shows no rows and
    // reads nothing, however the dataset changes; resuming reads it again.
    void SetSuspended(bool value);
    bool Suspended() const { return m_suspended; }

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

signals:
    void currentRowChanged(int row);
    // The rows were numbered afresh from the view's start: every row moved
    // by Shift (the current record and the rows shown stay the same
    // records); CurrentRow is the current record's new row.
    void rowsRenumbered(int shift);

private:
    class Link;
    friend class Link;
    void Reset();
    void Scrolled(int distance);
    void RecordChanged();
    void StateChanged();
    void RebuildColumns();
    // Numbers the rows from the view's start once the anchor's row is known.
    void Renumber();
    struct Block {
        int first = 0;  // row of records[0] within the block
        std::vector<TRecordBuffer> records;
    };

    TDataSource m_source;
    std::unique_ptr<Link> m_link;
    std::vector<TField*> m_columns;  // not owned
    int m_rowCount = 0;
    int m_currentRow = -1;
    bool m_inserting = false;
    bool m_destroying = false;
    bool m_suspended = false;
    // Rows numbered from an anchor record at an estimated row.
    bool m_anchored = false;
    TRecordBuffer m_anchor;
    int m_anchorRow = 0;
    mutable bool m_renumberQueued = false;
    mutable QHash<int, Block> m_blocks;
    mutable std::vector<int> m_blockOrder;
};

}  // namespace pelorn::dataset
