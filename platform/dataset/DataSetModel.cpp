#include "platform/dataset/DataSetModel.h"

#include "platform/dataset/ErrorBoundary.h"

#include <algorithm>
#include <exception>

namespace pelorn::dataset {

namespace {
constexpr int kBlock = 64;
constexpr int kMaxBlocks = 32;
// A record within this many rows of an end of the view is numbered by
// counting the rows up to that end; one farther gets an estimated row.
constexpr int kNearRows = 1024;

// Whether the data set's current record is the view's first row: one row
// read (a block of rows with their calculated fields would cost more than
// the count it saves while a window is being set up and not yet painted).
// A row that cannot be read answers no, and the row is counted instead.
bool AtFirstRow(TDataSet& ds)
{
    if (ds.IsEmpty() || ds.State() == TDataSetState::dsInsert)
        return false;
    std::vector<TRecordBuffer> first;
    try {
        ds.PeekRecords(0, 1, first);
    } catch (const std::exception&) {
        return false;
    }
    return !first.empty() && ds.CompareBookmarks(first.front().bookmark, ds.GetBookmark()) == 0;
}
}  // namespace

class TDataSetModel::Link : public TDataLink {
public:
    explicit Link(TDataSetModel& model) : m_model(model) {}

protected:
    void ActiveChanged() override { m_model.Reset(); }
    void DataSetChanged() override { m_model.Reset(); }
    void LayoutChanged() override { m_model.Reset(); }
    void DataSetScrolled(int distance) override { m_model.Scrolled(distance); }
    void RecordChanged(TField*) override { m_model.RecordChanged(); }
    void EditingChanged() override { m_model.StateChanged(); }

private:
    TDataSetModel& m_model;
};

TDataSetModel::TDataSetModel(TDataSet* dataSet, QObject* parent)
    : QAbstractTableModel(parent), m_source(dataSet), m_link(std::make_unique<Link>(*this))
{
    // Binding an open data set resets the model already (its link becomes
    // active); a second reset would count the rows again.
    m_link->SetDataSource(&m_source);
    if (!m_link->Active())
        Reset();
}

TDataSetModel::~TDataSetModel()
{
    m_destroying = true;
    m_link->SetDataSource(nullptr);
}

void TDataSetModel::RebuildColumns()
{
    m_columns.clear();
    TDataSet* ds = DataSet();
    if (!ds)
        return;
    for (int i = 0; i < ds->FieldCount(); ++i) {
        if (ds->Fields(i)->Visible())
            m_columns.push_back(ds->Fields(i));
    }
}

TField* TDataSetModel::ColumnField(int column) const
{
    return column >= 0 && column < static_cast<int>(m_columns.size()) ? m_columns[column] : nullptr;
}

void TDataSetModel::Reset()
{
    if (m_destroying)
        return;
    beginResetModel();
    m_blocks.clear();
    m_blockOrder.clear();
    RebuildColumns();
    m_rowCount = 0;
    m_currentRow = -1;
    m_inserting = false;
    m_anchored = false;
    m_anchor = TRecordBuffer();
    m_anchorRow = 0;
    TDataSet* ds = DataSet();
    // While the data set's controls are held (a window setting up its view
    // in steps) nothing is read: releasing them resets the model once.
    if (ds && ds->Active() && !m_suspended && !ds->ControlsDisabled()) {
        GuardedCall([&] {
            m_rowCount = ds->RecordCount();
            m_inserting = ds->State() == TDataSetState::dsInsert;
            if (m_inserting)
                m_currentRow = m_rowCount;
            // At the end of the view (Last) the row is known without
            // counting the rows before it.
            else if (ds->Eof() && ds->AtLastRecord())
                m_currentRow = m_rowCount - 1;
            // So is it at the start (First, a detail following its master).
            else if (ds->Bof() && AtFirstRow(*ds))
                m_currentRow = 0;
            else if (!ds->IsEmpty()) {
                // Elsewhere by the rows to the nearer end when that is near;
                // far from both ends at the middle of the view, the rows
                // around it read from it.
                const TRecordBuffer* current = ds->ActiveBuffer();
                const int recNo = current ? ds->RecNoNear(*current, kNearRows) : 0;
                if (recNo > 0) {
                    m_currentRow = recNo - 1;
                } else if (current && m_rowCount > 2 * kNearRows) {
                    m_anchored = true;
                    m_anchor = *current;
                    m_anchorRow = m_rowCount / 2;
                    m_currentRow = m_anchorRow;
                } else {
                    m_currentRow = ds->RecNo() - 1;
                }
            }
        });
    }
    endResetModel();
    emit currentRowChanged(m_currentRow);
}

void TDataSetModel::SetSuspended(bool value)
{
    if (value == m_suspended)
        return;
    m_suspended = value;
    Reset();
}

void TDataSetModel::Scrolled(int distance)
{
    if (m_suspended)
        return;
    const int old = m_currentRow;
    if (old < 0) {
        Reset();
        return;
    }
    m_currentRow = std::clamp(old + distance, 0, std::max(0, m_rowCount - 1));
    if (!m_columns.empty()) {
        emit dataChanged(index(old, 0), index(old, static_cast<int>(m_columns.size()) - 1));
        emit dataChanged(index(m_currentRow, 0), index(m_currentRow, static_cast<int>(m_columns.size()) - 1));
    }
    emit currentRowChanged(m_currentRow);
}

void TDataSetModel::RecordChanged()
{
    if (m_currentRow >= 0 && !m_columns.empty()) {
        emit dataChanged(index(m_currentRow, 0), index(m_currentRow, static_cast<int>(m_columns.size()) - 1));
    }
}

void TDataSetModel::StateChanged()
{
    if (m_suspended)
        return;
    TDataSet* ds = DataSet();
    const bool inserting = ds && ds->State() == TDataSetState::dsInsert;
    if (inserting != m_inserting)
        Reset();
    else
        RecordChanged();
}

const TRecordBuffer* TDataSetModel::RowRecord(int row) const
{
    if (m_suspended || row < 0 || row >= m_rowCount)
        return nullptr;
    const int block = row / kBlock;
    auto it = m_blocks.find(block);
    if (it == m_blocks.end()) {
        Block read;
        bool renumber = false;
        GuardedCall([&] {
            if (!m_anchored) {
                DataSet()->PeekRecords(block * kBlock, kBlock, read.records);
                return;
            }
            const int from = block * kBlock - m_anchorRow;
            // Rows far from the anchor (the first and the last among them)
            // are the view's own only at their true rows: the rows are
            // numbered afresh first and read then.
            if (from + kBlock < -kNearRows || from > kNearRows) {
                renumber = true;
                return;
            }
            read.first = DataSet()->PeekRecordsNear(m_anchor, from, kBlock, read.records) - from;
            // An end of the view within the block (the data set changed
            // since it was counted) tells the anchor's true row as well.
            renumber = read.first > 0 || static_cast<int>(read.records.size()) < kBlock - read.first;
        });
        if (renumber) {
            if (!m_renumberQueued) {
                m_renumberQueued = true;
                auto* self = const_cast<TDataSetModel*>(this);
                QMetaObject::invokeMethod(
                    self, [self] { self->Renumber(); }, Qt::QueuedConnection);
            }
            // Not kept: read again once numbered.
            if (read.records.empty())
                return nullptr;
        }
        if (static_cast<int>(m_blocks.size()) >= kMaxBlocks && !m_blockOrder.empty()) {
            m_blocks.remove(m_blockOrder.front());
            m_blockOrder.erase(m_blockOrder.begin());
        }
        it = m_blocks.insert(block, std::move(read));
        m_blockOrder.push_back(block);
    }
    const int offset = row - block * kBlock - it->first;
    return offset >= 0 && offset < static_cast<int>(it->records.size()) ? &it->records[offset] : nullptr;
}

void TDataSetModel::Renumber()
{
    m_renumberQueued = false;
    TDataSet* ds = DataSet();
    if (!m_anchored || m_destroying || m_suspended || !ds || !ds->Active())
        return;
    // Known when a read reached an end; otherwise (rows far from the anchor
    // asked for) counted now from the nearer end.
    int recNo = 0;
    const bool counted = GuardedCall([&] { recNo = ds->RecNoNear(m_anchor, -1); });
    beginResetModel();
    m_anchored = false;
    m_anchor = TRecordBuffer();
    m_blocks.clear();
    m_blockOrder.clear();
    if (!counted || recNo <= 0) {
        // The record is no longer in the view (or could not be counted):
        // no current row, as RecNo would have said.
        m_anchorRow = 0;
        if (!m_inserting)
            m_currentRow = -1;
        endResetModel();
        emit currentRowChanged(m_currentRow);
        return;
    }
    const int shift = recNo - 1 - m_anchorRow;
    m_anchorRow = 0;
    if (m_currentRow >= 0 && !m_inserting)
        m_currentRow = std::clamp(m_currentRow + shift, 0, std::max(0, m_rowCount - 1));
    endResetModel();
    emit rowsRenumbered(shift);
}

int TDataSetModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return m_rowCount + (m_inserting ? 1 : 0);
}

int TDataSetModel::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return static_cast<int>(m_columns.size());
}

QVariant TDataSetModel::data(const QModelIndex& index, int role) const
{
    TField* field = ColumnField(index.column());
    TDataSet* ds = DataSet();
    if (!field || !ds || !ds->Active() || !index.isValid())
        return QVariant();
    if (role == Qt::TextAlignmentRole) {
        return field->IsNumeric() ? QVariant(Qt::AlignRight | Qt::AlignVCenter)
                                  : QVariant(Qt::AlignLeft | Qt::AlignVCenter);
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return QVariant();
    QString text;
    const bool display = role == Qt::DisplayRole;
    if (index.row() == m_currentRow) {
        GuardedCall([&] { text = display ? field->DisplayText() : field->Text(); });
        return text;
    }
    const TRecordBuffer* rec = RowRecord(index.row());
    if (!rec)
        return QVariant();
    GuardedCall([&] { ds->WithRecord(*rec, [&] { text = display ? field->DisplayText() : field->Text(); }); });
    return text;
}

bool TDataSetModel::SetCurrentRow(int row)
{
    TDataSet* ds = DataSet();
    if (!ds || !ds->Active() || row < 0 || row >= m_rowCount)
        return false;
    if (row == m_currentRow)
        return true;
    return GuardedCall([&] {
        if (m_currentRow < 0) {
            ds->First();
            ds->MoveBy(row);
        } else {
            ds->MoveBy(row - m_currentRow);
        }
    });
}

bool TDataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    TField* field = ColumnField(index.column());
    TDataSet* ds = DataSet();
    if (role != Qt::EditRole || !field || !ds || !ds->Active())
        return false;
    if (index.row() != m_currentRow && !SetCurrentRow(index.row()))
        return false;
    return GuardedCall([&] {
        if (ds->State() == TDataSetState::dsBrowse)
            ds->Edit();
        field->SetText(value.toString());
    });
}

Qt::ItemFlags TDataSetModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    TField* field = ColumnField(index.column());
    TDataSet* ds = DataSet();
    if (field && ds && ds->CanModify() && !field->ReadOnly() && field->FieldKind() == TFieldKind::fkData) {
        f |= Qt::ItemIsEditable;
    }
    return f;
}

QVariant TDataSetModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    if (orientation == Qt::Horizontal) {
        TField* field = ColumnField(section);
        return field ? QVariant(field->DisplayLabel()) : QVariant();
    }
    return section + 1;
}

}  // namespace pelorn::dataset
