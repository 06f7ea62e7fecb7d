/*
 * Holds one list of field entries for the dataset behind a data source and keeps a table's index
 * in step with it. The data link calls Rebuild when the dataset opens or closes, or when its index
 * no longer matches, and the list is then filled from the dataset and its order read from the
 * index. In the other direction SetOrder edits the held order, ReOrderDataSet passes it to the
 * table through ApplyOrder and then reads the index back. Throughout, the first m_orderedCount
 * entries are the sort fields in sort order, and the entries behind them have Order 0. Registered
 * grids and labels are told after each such change and query the list themselves.
 */
#include "foundation/FFieldsInfo.h"

#include "foundation/FDBTable.h"
#include "foundation/FErrors.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordLocate.h"

#include "platform/dataset/ErrorBoundary.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/TableDef.h"

#include <algorithm>

namespace pelorn {

using dataset::TDataSetState;

namespace {
// The one index name ApplyOrder builds under. A table holds at most one such index, since each
// build first drops the earlier one, whatever its case.
const QString kWorkIndex = QStringLiteral("PracIndex");
const QString kNotUpdated = QStringLiteral("chyba: neaktualizovany seznam");
}  // namespace

// ================================================================ data link

void TFieldsInfoDataLink::ActiveChanged() { m_fieldsInfo->Rebuild(); }

// During ReOrderDataSet the held order differs from the index on purpose. Without the Reordering
// test, a notification in that time would rebuild the list from the old index and lose the
// requested order.
void TFieldsInfoDataLink::DataSetChanged()
{
    // The table's index may have been changed behind the registry's back.
    if (m_fieldsInfo->IsActive() && !m_fieldsInfo->Reordering() && !m_fieldsInfo->OrderMatchesIndex()) {
        m_fieldsInfo->Rebuild();
    }
}

// ================================================================ registry

TFFieldsInfo::TFFieldsInfo() = default;

TFFieldsInfo::~TFFieldsInfo()
{
    // Set before anyone is told, so that a grid or label which answers by unregistering itself
    // gets an immediate return from RemoveGrid or RemoveLabel and the lists stay as they are.
    m_destroying = true;
    for (TFieldsInfoGrid* g : std::vector<TFieldsInfoGrid*>(m_grids))
        g->FieldsInfoDestroyed();
    for (TFieldsInfoLabel* l : std::vector<TFieldsInfoLabel*>(m_labels))
        l->FieldsInfoDestroyed();
    m_link.SetDataSource(nullptr);
}

void TFFieldsInfo::SetDataSource(dataset::TDataSource* source)
{
    if (source == m_link.DataSource())
        return;
    m_link.SetDataSource(source);
    // Called directly, so the list fits the new source whether or not the link reports a change;
    // with a null source it ends up empty.
    Rebuild();
}

void TFFieldsInfo::Rebuild()
{
    // The order of the steps matters: the entries must exist before the index order can be laid
    // over them, and the grids and labels come last because they read the finished list when
    // notified.
    UpdateFieldList();
    ReadOrderFromIndex();
    GridsLayoutChanged();
    LabelsLayoutChanged();
}

void TFFieldsInfo::AddLabel(TFieldsInfoLabel* label)
{
    // Unlike AddGrid, which ignores null, a null label is an assertion failure. Labels are
    // compared by pointer, so two labels with the same caption can both be registered.
    if (!label)
        throw EAssertionFailed(QStringLiteral("AddLabel: ALabel neni TFLabel"));
    if (std::find(m_labels.begin(), m_labels.end(), label) != m_labels.end()) {
        throw EAssertionFailed(QStringLiteral("AddLabel: duplicitni vyskyt TLabel=") + label->FieldsInfoLabelCaption());
    }
    m_labels.push_back(label);
}

void TFFieldsInfo::RemoveLabel(TFieldsInfoLabel* label)
{
    // Null is ignored here, while RemoveGrid treats it as an error. Removing a label that was not
    // registered, or removing it twice, throws.
    if (m_destroying || !label)
        return;
    const auto it = std::find(m_labels.begin(), m_labels.end(), label);
    if (it == m_labels.end()) {
        throw EAssertionFailed(QStringLiteral("RemoveLabel: nezarazeny TLabel <") + label->FieldsInfoLabelCaption() +
                               QLatin1Char('>'));
    }
    m_labels.erase(it);
}

void TFFieldsInfo::AddGrid(TFieldsInfoGrid* grid)
{
    if (!grid)
        return;
    if (std::find(m_grids.begin(), m_grids.end(), grid) != m_grids.end()) {
        throw EAssertionFailed(QStringLiteral("Pokus o duplicitni zarazeni mrizky do seznamu"));
    }
    m_grids.push_back(grid);
}

void TFFieldsInfo::RemoveGrid(TFieldsInfoGrid* grid)
{
    // Tested before the null check, so during destruction even a null grid returns quietly.
    if (m_destroying)
        return;
    if (!grid)
        throw EAssertionFailed(QStringLiteral("RemoveGrid: AGrid je nil"));
    const auto it = std::find(m_grids.begin(), m_grids.end(), grid);
    if (it == m_grids.end()) {
        throw EAssertionFailed(QStringLiteral("RemoveGrid: pokus odstranit nezarazenou mrizku <") +
                               grid->FieldsInfoGridName() + QLatin1Char('>'));
    }
    m_grids.erase(it);
}

const TFFieldsInfoItem* TFFieldsInfo::FindItem(const QString& fieldName, int* index) const
{
    // The exact comparison differs from the index and flag lookups, which ignore case; callers
    // holding a name from elsewhere must first find the entry's own spelling. The returned pointer
    // goes into m_items and is invalid once entries are moved or the list is refilled.
    for (int i = 0; i < Count(); ++i) {
        if (m_items[i].FieldName == fieldName) {
            if (index)
                *index = i;
            return &m_items[i];
        }
    }
    if (index)
        *index = -1;
    return nullptr;
}

TFFieldsInfoItem& TFFieldsInfo::ItemOrAssert(const QString& fieldName, const QString& message, int* index)
{
    int i = -1;
    if (!FindItem(fieldName, &i))
        throw EAssertionFailed(message);
    if (index)
        *index = i;
    return m_items[i];
}

// ---------------------------------------------------------------- flags

void TFFieldsInfo::GetFlags(const QString& fieldName, bool& duplicate, bool& tabulator) const
{
    // Cleared first, so a closed dataset or an unknown field answers false for both flags instead
    // of throwing.
    duplicate = tabulator = false;
    if (!IsActive())
        return;
    if (const TFFieldsInfoItem* item = FindItem(fieldName)) {
        duplicate = item->Duplicate;
        tabulator = item->Tabulator;
    }
}

bool TFFieldsInfo::IsTabulator(const QString& fieldName) const
{
    bool d = false, t = false;
    GetFlags(fieldName, d, t);
    return t;
}

bool TFFieldsInfo::IsDuplicate(const QString& fieldName) const
{
    bool d = false, t = false;
    GetFlags(fieldName, d, t);
    return d;
}

int TFFieldsInfo::TabulatorCount() const
{
    return static_cast<int>(std::count_if(m_items.begin(), m_items.end(), [](const auto& i) { return i.Tabulator; }));
}

bool TFFieldsInfo::HasDuplicates() const
{
    return std::any_of(m_items.begin(), m_items.end(), [](const auto& i) { return i.Duplicate; });
}

void TFFieldsInfo::SetTabelator(const QString& fieldName, bool value)
{
    TFFieldsInfoItem& item =
        ItemOrAssert(fieldName, QStringLiteral("SetTabelator: udaj ") + fieldName + QStringLiteral(" nenalezen"));
    if (item.Tabulator == value)
        return;
    item.Tabulator = value;
    // Every grid is told, whichever field changed: setting the first tabulator or clearing the
    // last one switches the columns between all being tab stops and just the flagged ones.
    for (TFieldsInfoGrid* g : std::vector<TFieldsInfoGrid*>(m_grids))
        g->FieldsInfoTabStopsChanged();
    FieldChanged(fieldName);
}

void TFFieldsInfo::SetDuplikace(const QString& fieldName, bool value)
{
    TFFieldsInfoItem& item =
        ItemOrAssert(fieldName, QStringLiteral("SetDuplikace: udaj ") + fieldName + QStringLiteral(" nenalezen"));
    if (item.Duplicate == value)
        return;
    item.Duplicate = value;
    FieldChanged(fieldName);
}

// ---------------------------------------------------------------- items

void TFFieldsInfo::UpdateFieldList()
{
    // Flags are remembered by name, also across a closed dataset, so that a
    // field keeps its flags when the dataset opens again.
    for (const TFFieldsInfoItem& item : m_items) {
        // The whole entry is stored, but only the two flags are read back below; the order comes
        // from the index. Entries are not removed when the source changes, so a field of the same
        // name in another dataset takes over the remembered flags.
        const auto it = std::find_if(m_flagMemory.begin(), m_flagMemory.end(), [&](const TFFieldsInfoItem& m) {
            return m.FieldName.compare(item.FieldName, Qt::CaseInsensitive) == 0;
        });
        if (it != m_flagMemory.end())
            *it = item;
        else
            m_flagMemory.push_back(item);
    }
    // Emptied before the activity test, so a closed dataset leaves Count() and OrderedCount() at
    // 0.
    m_items.clear();
    m_orderedCount = 0;
    if (!IsActive())
        return;
    dataset::TDataSet* ds = DataSet();
    for (int i = 0; i < ds->FieldCount(); ++i) {
        TFFieldsInfoItem item;
        item.FieldName = ds->Fields(i)->FieldName();
        const auto it = std::find_if(m_flagMemory.begin(), m_flagMemory.end(), [&](const TFFieldsInfoItem& m) {
            return m.FieldName.compare(item.FieldName, Qt::CaseInsensitive) == 0;
        });
        if (it != m_flagMemory.end()) {
            item.Tabulator = it->Tabulator;
            item.Duplicate = it->Duplicate;
        }
        m_items.push_back(item);
    }
}

// Null both when there is no dataset and when it is another kind, such as a query; callers must
// test it.
dataset::TTable* TFFieldsInfo::Table() const { return dynamic_cast<dataset::TTable*>(DataSet()); }

std::vector<std::pair<QString, quint8>> TFFieldsInfo::IndexOrders() const
{
    std::vector<std::pair<QString, quint8>> out;
    dataset::TTable* table = Table();
    // An order given by IndexFieldNames is not described here: the result is empty, the same as
    // for a table without an index name.
    if (!table || table->IndexName().isEmpty() || !table->IndexFieldNames().isEmpty())
        return out;
    for (const db::IndexDef& ix : table->TableDef().indexes) {
        if (ix.name.compare(table->IndexName(), Qt::CaseInsensitive) != 0)
            continue;
        // Direction belongs to the index as a whole, so every field gets the same value: a
        // descending index on A;B gives (A, 2), (B, 2).
        for (const QString& f : ix.fields)
            out.emplace_back(f.trimmed(), ix.descending() ? 2 : 1);
        break;
    }
    return out;
}

void TFFieldsInfo::ResetOrders()
{
    for (TFFieldsInfoItem& item : m_items)
        item.Order = 0;
    m_orderedCount = 0;
}

void TFFieldsInfo::ReadOrderFromIndex()
{
    // Entries keep their places and lose just their order; the loop below then builds the sorted
    // front part anew. With entries A, B, C and an index on C;A, C moves to the front, then A is
    // counted as second: C, A, B with m_orderedCount 2.
    ResetOrders();
    if (!IsActive())
        return;
    if (!Table())
        throw EAssertionFailed(m_name + QStringLiteral("DataSet neni TTable"));
    try {
        for (const auto& [name, order] : IndexOrders()) {
            int index = -1;
            // The index may spell the name in another case, so the entry is found without case and
            // its own spelling is passed on, because SetItemOrder looks names up exactly.
            for (int i = 0; i < Count(); ++i) {
                if (m_items[i].FieldName.compare(name, Qt::CaseInsensitive) == 0)
                    index = i;
            }
            if (index >= 0)
                SetItemOrder(m_items[index].FieldName, order);
        }
    } catch (const std::exception&) {
        // An index the engine cannot describe leaves the order empty.
    }
}

bool TFFieldsInfo::OrderMatchesIndex() const
{
    // Count, names and directions must agree place by place; the same fields in another sequence
    // do not match.
    const auto orders = IndexOrders();
    if (static_cast<int>(orders.size()) != m_orderedCount)
        return false;
    for (int i = 0; i < m_orderedCount; ++i) {
        if (m_items[i].FieldName.compare(orders[i].first, Qt::CaseInsensitive) != 0 ||
            m_items[i].Order != orders[i].second) {
            return false;
        }
    }
    return true;
}

void TFFieldsInfo::SetItemOrder(const QString& fieldName, quint8 order)
{
    int index = -1;
    TFFieldsInfoItem& item = ItemOrAssert(fieldName, kNotUpdated, &index);
    if (item.Order == order)
        return;
    // A field new to the sort goes to the end of the sorted part: with A, B sorted and C, D not,
    // ordering D gives A, B, D, C and a count of 3. A field already in the sort keeps its place
    // and changes direction only.
    if (order != 0) {
        if (index >= m_orderedCount) {
            // A copy is needed because the erase invalidates the reference held in item.
            TFFieldsInfoItem moved = item;
            moved.Order = order;
            m_items.erase(m_items.begin() + index);
            m_items.insert(m_items.begin() + m_orderedCount, moved);
            ++m_orderedCount;
        } else {
            item.Order = order;
        }
    } else if (index < m_orderedCount) {
        // Taking a field out closes the gap: from A, B sorted and C, D not, removing A gives B, C,
        // D, A with a count of 1.
        TFFieldsInfoItem moved = item;
        m_items.erase(m_items.begin() + index);
        m_items.push_back(moved);
        --m_orderedCount;
    }
    // The entry moved to the end still carries its old order; this clears it and restores the rule
    // that unsorted entries have 0.
    for (int i = m_orderedCount; i < Count(); ++i)
        m_items[i].Order = 0;
}

// ---------------------------------------------------------------- order

quint8 TFFieldsInfo::GetFieldOrder(const QString& fieldName, int& position) const
{
    int index = -1;
    const TFFieldsInfoItem* item = FindItem(fieldName, &index);
    if (!item)
        throw EAssertionFailed(kNotUpdated);
    // The position is the place within the sorted part, starting at 0, which is the same as the
    // list index there.
    position = index < m_orderedCount ? index : -1;
    return item->Order;
}

quint8 TFFieldsInfo::NextOrderState(const QString& fieldName, bool append) const
{
    const TFFieldsInfoItem* item = FindItem(fieldName);
    if (!item)
        return 0;
    // For work queries the state runs 0, 1, 2, 0, whatever other fields are sorted.
    if (m_useWrkQuery)
        return static_cast<quint8>((item->Order + 1) % 3);
    // Appending toggles: an unsorted field joins ascending, a sorted one leaves the sort whatever
    // its direction.
    if (append)
        return item->Order == 0 ? 1 : 0;
    // With no sort, or with several fields sorted, a plain click starts over with this field
    // ascending. The full cycle below applies when exactly one field is sorted; another field then
    // has order 0 and gets 1.
    if (m_orderedCount != 1)
        return 1;
    switch (item->Order) {
        case 0:
            return 1;
        case 1:
            return 2;
        default:
            return 0;
    }
}

void TFFieldsInfo::SetOrder(const QString& fieldName, quint8 order, bool append)
{
    if (!IsActive())
        throw EAssertionFailed(QStringLiteral("SetOrder: DataSet neni aktivni"));
    QStringList masterFields;
    if (!append) {
        // A plain order replaces the old one. With order 0 the calls that follow change nothing,
        // so the sort stays empty, the master-link fields included.
        ResetOrders();
        // A detail table keeps its master-link fields leading the sort.
        if (auto* ft = dynamic_cast<TFTable*>(DataSet()); ft && ft->MasterSource()) {
            for (dataset::TField* f : MasterLinkFields(*ft)) {
                masterFields << f->FieldName();
                SetItemOrder(f->FieldName(), order);
            }
        }
    }
    // A master-link field was already placed above. When appending, the list is empty and the
    // field is always set.
    if (!masterFields.contains(fieldName, Qt::CaseInsensitive))
        SetItemOrder(fieldName, order);
}

QString TFFieldsInfo::OrderFieldNames() const
{
    QStringList names;
    for (int i = 0; i < m_orderedCount; ++i)
        names << m_items[i].FieldName;
    return names.join(QLatin1Char(';'));
}

unsigned TFFieldsInfo::OrderOptions() const
{
    // An index has one direction for all its fields, so the first field decides: A ascending with
    // B descending asks for an ascending index, and reading the index back then shows both as
    // ascending.
    return m_orderedCount > 0 && m_items[0].Order == 2 ? unsigned(db::ixDescending) : 0u;
}

QString TFFieldsInfo::OrderText() const
{
    QStringList parts;
    for (int i = 0; i < m_orderedCount; ++i) {
        parts << m_items[i].FieldName + (m_items[i].Order == 2 ? QStringLiteral(" DESC") : QStringLiteral(" ASC"));
    }
    return parts.join(QLatin1Char(','));
}

void TFFieldsInfo::ReOrderDataSet()
{
    dataset::TDataSet* ds = DataSet();
    if (!ds)
        throw EAssertionFailed(QStringLiteral("DataSet je nil"));
    dataset::TTable* table = Table();
    if (!table)
        throw EAssertionFailed(QStringLiteral("DataSet neni TTable"));
    // A pending edit is posted and a key search cancelled, because the sort below runs only in
    // browse state. The state is asked again afterwards, as either step may fail.
    const TDataSetState state = table->State();
    if (state == TDataSetState::dsEdit || state == TDataSetState::dsInsert || state == TDataSetState::dsSetKey) {
        try {
            if (state == TDataSetState::dsSetKey)
                table->Cancel();
            else
                table->Post();
        } catch (const std::exception&) {
            // The record stays in edit; the sort waits for it.
        }
    }
    if (table->State() == TDataSetState::dsBrowse) {
        TWaitCursorScope wait;
        // The held order is taken first; the moves that save the marks must
        // not make the link read the old index into the items meanwhile.
        const QString names = OrderFieldNames();
        const unsigned options = OrderOptions();
        const QString text =
            QStringLiteral("Chyba: nepodařilo se setřídit podle \n'") + OrderText() + QLatin1Char('\'');
        // Resets the flag when the block is left, also by an exception; otherwise DataSetChanged
        // would ignore index changes from then on.
        struct TReordering {
            bool& flag;
            explicit TReordering(bool& f) : flag(f) { flag = true; }
            ~TReordering() { flag = false; }
        } reordering{m_reordering};
        auto* ft = dynamic_cast<TFTable*>(table);
        QStringList marks;
        // Marks travel across the sort as a list of keys. They are taken and cleared before the
        // index changes and put back afterwards, also when the sort failed, provided the table is
        // in browse state.
        if (ft && ft->MarkedRows().Count() > 0) {
            MarkedRowsToKeyList(*ft, marks);
            ft->MarkedRows().Clear();
        }
        // A false result means the order cannot be made and is reported without a reason; an
        // exception adds its message. An exception from the OnReOrderDataSet handler is caught
        // here too and shown as a failed sort.
        try {
            bool changed = false;
            if (!ApplyOrder(*table, names, changed, options))
                MsgBoxError(QString(), text);
            else if (changed && OnReOrderDataSet)
                OnReOrderDataSet(*this);
        } catch (const std::exception&) {
            MsgBoxError(QString(), text + QLatin1Char('\n') + dataset::CurrentExceptionMessage());
        }
        if (ft && !marks.isEmpty() && ft->State() == TDataSetState::dsBrowse)
            KeyListToMarkedRows(*ft, marks);
    }
    // Done on every path, so after a failed or skipped sort the titles show the order the table
    // really has, not the one requested.
    ReadOrderFromIndex();
    GridsLayoutChanged();
    LabelsLayoutChanged();
}

bool TFFieldsInfo::ApplyOrder(dataset::TTable& table, const QString& fieldNames, bool& indexChanged, unsigned options)
{
    if (!table.Active())
        throw EAssertionFailed(QStringLiteral("Table must be opened"));
    indexChanged = false;
    const db::TableDef& def = table.TableDef();
    // Without a primary key no index is chosen or built: an empty order succeeds, any other
    // returns false and the caller shows the message.
    if (!def.primaryKey()) {
        if (fieldNames.isEmpty()) {
            ResetOrders();
            return true;
        }
        return false;
    }
    if (fieldNames.isEmpty()) {
        table.SetIndexName(QString());
        return true;
    }
    QStringList wanted;
    // Empty parts are dropped and names trimmed, so "A; B;" gives A and B.
    for (const QString& n : fieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        wanted << n.trimmed();
    const bool descending = options & db::ixDescending;
    // The first index, in definition order, whose leading fields are the
    // wanted ones (compared field by field without case) in the wanted direction.
    for (const db::IndexDef& ix : def.indexes) {
        // For "Nazev" ascending, an ascending index on Nazev;Datum fits, while one on Datum;Nazev
        // or a descending one on Nazev does not. An index with fewer fields than wanted is passed
        // over.
        if (ix.fields.size() < wanted.size() || ix.descending() != descending)
            continue;
        bool prefix = true;
        for (int i = 0; i < wanted.size() && prefix; ++i)
            prefix = ix.fields[i].compare(wanted[i], Qt::CaseInsensitive) == 0;
        if (!prefix)
            continue;
        // Also true when the same index name was set but IndexFieldNames was in use, since the
        // sort came from there.
        indexChanged =
            table.IndexName().compare(ix.name, Qt::CaseInsensitive) != 0 || !table.IndexFieldNames().isEmpty();
        table.SetIndexName(ix.name);
        return true;
    }
    // No index fits: the work index is built on the stored table (replacing
    // an earlier one) and the table is opened on it.
    table.closeForRestructure();
    // The table is closed at this point, so both ways out of the block must open it again.
    try {
        db::Database* database = table.Database();
        db::TableDef stored = database->tableDef(table.TableName());
        // Works on a local copy of the definition; the other indexes stay in it and are handed to
        // rebuildIndexes together with the new one.
        stored.indexes.erase(std::remove_if(stored.indexes.begin(), stored.indexes.end(),
                                            [](const db::IndexDef& ix) {
                                                return ix.name.compare(kWorkIndex, Qt::CaseInsensitive) == 0;
                                            }),
                             stored.indexes.end());
        db::IndexDef work;
        work.name = kWorkIndex;
        work.fields = wanted;
        // Only the direction bit is taken from the caller's options; the other two are fixed for
        // the work index.
        work.options = (options & db::ixDescending) | db::ixCaseInsensitive | db::ixMaintained;
        // Counted after the old work index was dropped: with three indexes left, the new one gets
        // 4.
        work.restructureNo = static_cast<int>(stored.indexes.size()) + 1;
        stored.indexes.push_back(work);
        database->rebuildIndexes(stored);
        // Set after the build has succeeded, so the name refers to an index that exists when the
        // table reopens.
        table.SetIndexName(kWorkIndex);
    } catch (...) {
        // The work index may be absent after a failure, so the name is cleared before reopening;
        // the original exception then goes on to the caller.
        table.SetIndexName(QString());
        try {
            table.reopenAfterRestructure();
        } catch (const std::exception&) {
            // The error of the index is the one reported.
        }
        throw;
    }
    table.reopenAfterRestructure();
    indexChanged = true;
    return true;
}

// ---------------------------------------------------------------- notifications

void TFFieldsInfo::GridsLayoutChanged()
{
    // Iterates over a copy, so a grid that registers or unregisters during the call does not
    // invalidate the loop.
    for (TFieldsInfoGrid* g : std::vector<TFieldsInfoGrid*>(m_grids))
        g->FieldsInfoLayoutChanged();
}

void TFFieldsInfo::LabelsLayoutChanged()
{
    for (TFieldsInfoLabel* l : std::vector<TFieldsInfoLabel*>(m_labels))
        l->FieldsInfoFlagsChanged();
}

void TFFieldsInfo::FieldChanged(const QString& fieldName)
{
    // Grids may show many fields and get the name to pick their columns; a label shows one, so it
    // is filtered here, without regard to case.
    for (TFieldsInfoGrid* g : std::vector<TFieldsInfoGrid*>(m_grids))
        g->FieldsInfoFieldChanged(fieldName);
    for (TFieldsInfoLabel* l : std::vector<TFieldsInfoLabel*>(m_labels)) {
        if (l->FieldsInfoFieldName().compare(fieldName, Qt::CaseInsensitive) == 0)
            l->FieldsInfoFlagsChanged();
    }
}

}  // namespace pelorn
