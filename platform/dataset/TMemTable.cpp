/*
 * Keeps rows in memory and shows them through a sorted list of pointers. m_rows owns the rows,
 * while m_byId and m_view hold raw pointers to them, so a change to m_rows must be followed
 * through in both. A row's values stand in definition order; m_fieldOfDef, filled on open,
 * translates that to field order when Fill copies a row out and InternalPost copies a record in.
 * The cursor is m_pos, an index in m_view, with m_inGap set after a delete. Bookmarks carry the
 * row's id, so they outlive a new sort order.
 */
#include "platform/dataset/TMemTable.h"

#include "platform/dataset/FilterExpr.h"

#include <QtEndian>

#include <algorithm>

namespace pelorn::dataset {

TMemTable::TMemTable() = default;
TMemTable::~TMemTable() { CloseForDestruction(); }

void TMemTable::AddFieldDef(const QString& name, TFieldType type, int size, bool required)
{
    // Stored rows hold their values by definition position, so a definition added or removed under
    // them would leave rows of the wrong length. Closing alone is not enough, as it keeps the
    // rows.
    if (Active() || !m_rows.empty()) {
        throw EDatabaseError(QStringLiteral("Definici položek lze měnit jen u zavřené prázdné tabulky"));
    }
    m_defs.push_back(TFieldDef{name, type, size, required});
}

void TMemTable::ClearFieldDefs()
{
    if (Active() || !m_rows.empty()) {
        throw EDatabaseError(QStringLiteral("Definici položek lze měnit jen u zavřené prázdné tabulky"));
    }
    m_defs.clear();
}

void TMemTable::InternalInitFieldDefs(std::vector<TFieldDef>& defs) { defs = m_defs; }

void TMemTable::InternalOpen()
{
    m_fieldOfDef.clear();
    for (const TFieldDef& d : m_defs)
        m_fieldOfDef.push_back(FieldByName(d.name)->Index());
    // m_indexDefs holds positions in m_defs, which go stale when the definitions are cleared and
    // given anew while closed. Setting the same names again resolves them against the present
    // definitions.
    SetIndexFieldNames(m_indexFieldNames, m_indexCaseInsensitive, m_indexDescending);
    RebuildView();
}

void TMemTable::InternalClose()
{
    // Only the view and the cursor go; m_rows and m_byId stay, and the next open builds the view
    // from them.
    m_view.clear();
    m_pos = -1;
    m_inGap = false;
}

void TMemTable::SetIndexFieldNames(const QString& names, bool caseInsensitive, bool descending)
{
    // The names are resolved into a local list first: an unknown field throws here, before a
    // member has changed, and the former order stays in force.
    std::vector<int> defsOfIndex;
    for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        auto it = std::find_if(m_defs.begin(), m_defs.end(), [&](const TFieldDef& d) {
            return d.name.compare(n.trimmed(), Qt::CaseInsensitive) == 0;
        });
        if (it == m_defs.end())
            throw EDatabaseError(QStringLiteral("Položka '%1' nenalezena").arg(n.trimmed()));
        defsOfIndex.push_back(static_cast<int>(it - m_defs.begin()));
    }
    if (Active())
        CheckBrowseMode();
    m_indexFieldNames = names;
    m_indexCaseInsensitive = caseInsensitive;
    m_indexDescending = descending;
    m_indexDefs = defsOfIndex;
    if (Active() && State() == TDataSetState::dsBrowse) {
        // RebuildView resets the cursor, so the current record is remembered by its bookmark and
        // found again at its new place. Without a usable bookmark the data set starts from its
        // first record.
        const TBookmark bm = GetBookmark();
        RebuildView();
        if (!bm.isEmpty() && BookmarkValid(bm))
            GotoBookmark(bm);
        else
            ResyncFirst();
    }
}

// Orders by the index fields in turn; the first that differs decides. NULL sorts below a value,
// and two NULLs are equal: for NULL against 5, c is 0 - 1 = -1, so NULL comes first, or last when
// descending. Rows equal in all index fields go by id, which stays ascending even in a descending
// index.
bool TMemTable::Less(const Row* a, const Row* b) const
{
    for (int d : m_indexDefs) {
        const QVariant& x = a->values[d];
        const QVariant& y = b->values[d];
        int c;
        if (x.isNull() || y.isNull())
            c = (x.isNull() ? 0 : 1) - (y.isNull() ? 0 : 1);
        else
            c = CompareValues(x, y, m_indexCaseInsensitive);
        if (c != 0)
            return m_indexDescending ? c > 0 : c < 0;
    }
    return a->id < b->id;
}

void TMemTable::RebuildView()
{
    m_view.clear();
    m_view.reserve(m_rows.size());
    // m_rows is in insertion order, as new rows are appended at its end, so without index fields
    // this copy is already the wanted order.
    for (const auto& r : m_rows)
        m_view.push_back(r.get());
    if (!m_indexDefs.empty()) {
        std::stable_sort(m_view.begin(), m_view.end(), [this](const Row* a, const Row* b) { return Less(a, b); });
    }
    // The old position means nothing in the new order. Callers must place the cursor again, by id
    // or by bookmark.
    m_pos = -1;
    m_inGap = false;
}

TBookmark TMemTable::IdBookmark(qint64 id)
{
    // Eight bytes, high byte first, so for the positive ids given out here a plain byte comparison
    // agrees with the order of the ids.
    QByteArray b(8, '\0');
    qToBigEndian<qint64>(id, b.data());
    return b;
}

qint64 TMemTable::BookmarkId(const TBookmark& bookmark)
{
    // Ids start at 1, so -1 matches no row and a bookmark of another length is simply not found.
    if (bookmark.size() != 8)
        return -1;
    return qFromBigEndian<qint64>(bookmark.constData());
}

int TMemTable::CompareBookmarks(const TBookmark& a, const TBookmark& b) const
{
    return TDataSet::CompareBookmarks(a, b);
}

// Writes only the fields that have a definition; calculated and lookup fields get a place from the
// resize but no value here.
void TMemTable::Fill(const Row& row, TRecordBuffer& rec) const
{
    rec.values.resize(FieldCount());
    for (size_t d = 0; d < m_defs.size(); ++d)
        rec.values[m_fieldOfDef[d]] = row.values[d];
    rec.bookmark = IdBookmark(row.id);
}

// Linear search: m_view is ordered by the index fields, not by id.
int TMemTable::ViewPosition(qint64 id) const
{
    for (size_t i = 0; i < m_view.size(); ++i) {
        if (m_view[i]->id == id)
            return static_cast<int>(i);
    }
    return -1;
}

bool TMemTable::InternalFirst(TRecordBuffer& rec)
{
    if (m_view.empty())
        return false;
    m_pos = 0;
    m_inGap = false;
    Fill(*m_view[0], rec);
    return true;
}

bool TMemTable::InternalLast(TRecordBuffer& rec)
{
    if (m_view.empty())
        return false;
    m_pos = static_cast<int>(m_view.size()) - 1;
    m_inGap = false;
    Fill(*m_view[m_pos], rec);
    return true;
}

bool TMemTable::InternalNext(TRecordBuffer& rec)
{
    // After a delete the following row has moved into m_pos, so it is taken without a step. With
    // rows A B C and B deleted, m_pos stays 1 and Next gives C; a plain step to 2 would miss it.
    const int next = m_inGap ? m_pos : m_pos + 1;
    if (next < 0 || next >= static_cast<int>(m_view.size()))
        return false;
    m_pos = next;
    m_inGap = false;
    Fill(*m_view[m_pos], rec);
    return true;
}

bool TMemTable::InternalPrior(TRecordBuffer& rec)
{
    // One back is right in a gap as well, since the row before the deleted one has kept its index.
    // After deleting the last of five rows m_pos is 4 with four rows left, and this gives index 3.
    const int prior = m_pos - 1;
    if (prior < 0 || prior >= static_cast<int>(m_view.size()))
        return false;
    m_pos = prior;
    m_inGap = false;
    Fill(*m_view[m_pos], rec);
    return true;
}

bool TMemTable::InternalGotoBookmark(const TBookmark& bookmark, TRecordBuffer& rec)
{
    const int pos = ViewPosition(BookmarkId(bookmark));
    if (pos < 0)
        return false;
    m_pos = pos;
    m_inGap = false;
    Fill(*m_view[pos], rec);
    return true;
}

void TMemTable::InternalPost(TRecordBuffer& rec, bool inserting)
{
    Row* row = nullptr;
    if (inserting) {
        auto fresh = std::make_unique<Row>();
        // Ids are handed out once and not reused, so the bookmark of a deleted row cannot find a
        // later one.
        fresh->id = m_nextId++;
        row = fresh.get();
        m_byId.insert(row->id, row);
        m_rows.push_back(std::move(fresh));
    } else {
        row = m_byId.value(BookmarkId(rec.bookmark));
        if (!row)
            throw EDatabaseError(QStringLiteral("Záznam nenalezen"));
    }
    row->values.resize(m_defs.size());
    for (size_t d = 0; d < m_defs.size(); ++d)
        row->values[d] = rec.values[m_fieldOfDef[d]];
    // The new or changed row may have moved in the order. The rebuild drops the cursor, and this
    // bookmark is what finds the row again.
    rec.bookmark = IdBookmark(row->id);
    RebuildView();
}

void TMemTable::InternalDelete(const TRecordBuffer& rec)
{
    const qint64 id = BookmarkId(rec.bookmark);
    // The position must be found before the row is erased: ViewPosition reads the id through the
    // pointers in m_view, and the erase destroys the row one of them points to.
    const int pos = ViewPosition(id);
    m_byId.remove(id);
    m_rows.erase(std::remove_if(m_rows.begin(), m_rows.end(), [id](const auto& r) { return r->id == id; }),
                 m_rows.end());
    if (pos >= 0)
        m_view.erase(m_view.begin() + pos);
    m_pos = pos;
    m_inGap = true;
}

void TMemTable::InternalRefresh()
{
    const int keep = m_pos;
    // The row is remembered by id because its index can change in the rebuild; -1 stands for no
    // current row.
    const qint64 id = (keep >= 0 && keep < static_cast<int>(m_view.size())) ? m_view[keep]->id : -1;
    RebuildView();
    if (id >= 0)
        m_pos = ViewPosition(id);
}

void TMemTable::EmptyTable()
{
    if (Active())
        CheckBrowseMode();
    // m_nextId is not reset, so bookmarks taken before the emptying do not match rows added later.
    m_rows.clear();
    m_byId.clear();
    m_view.clear();
    m_pos = -1;
    m_inGap = false;
    if (Active())
        ResyncFirst();
}

void TMemTable::LoadFromDataSet(TDataSet& source)
{
    const bool wasActive = Active();
    if (!wasActive)
        Open();
    DisableControls();
    source.DisableControls();
    try {
        source.First();
        while (!source.Eof()) {
            Append();
            for (int i = 0; i < FieldCount(); ++i) {
                TField* f = Fields(i);
                // Calculated and lookup fields are not copied. A field the source lacks is left as
                // Append set it.
                if (f->FieldKind() != TFieldKind::fkData)
                    continue;
                // SetValue applies this table's own rules, so a value that does not fit throws and
                // ends the load.
                if (TField* s = source.FindField(f->FieldName()))
                    f->SetValue(s->Value());
            }
            Post();
            source.Next();
        }
    } catch (...) {
        // A half-filled record is dropped, but the records posted before the failure stay in the
        // table. Both data sets get their controls back before the error goes on.
        if (State() == TDataSetState::dsInsert)
            Cancel();
        source.EnableControls();
        EnableControls();
        throw;
    }
    source.EnableControls();
    EnableControls();
}

}  // namespace pelorn::dataset
