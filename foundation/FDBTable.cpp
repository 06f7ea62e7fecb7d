/*
 * Extends a data set table with row marks, confirmation questions, rights checks, deferred writes,
 * an append mode and a batch mode. TMarkedRows keeps the bookmarks of the marked rows in a vector
 * sorted by the table's CompareBookmarks, and its searches and walks rest on that order. TFTable
 * hooks its checks into the events of the base table, where a refusal is an exception that ends
 * the operation. A walk begins with FirstMarked, which settles whether the marks or the whole
 * table are visited. A successful OpenForBatch must be followed by CloseForBatch.
 */
#include "foundation/FDBTable.h"

#include "foundation/FErrors.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FSqlTexts.h"

#include "platform/dataset/Refusal.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/StorageValues.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QtGlobal>

#include <algorithm>
#include <utility>

namespace pelorn {

using dataset::TBookmark;
using dataset::TDataSetState;
using dataset::TField;
using dataset::TFieldType;

namespace {

bool isEditing(TDataSetState s) { return s == TDataSetState::dsEdit || s == TDataSetState::dsInsert; }

// Above this many marked rows the key list is bound as one value.
constexpr size_t kLargeSelection = 1000;

// Disables a dataset's controls for a scope.
class TControlsDisabled {
public:
    explicit TControlsDisabled(dataset::TDataSet& ds) : m_ds(ds) { m_ds.DisableControls(); }
    ~TControlsDisabled() { m_ds.EnableControls(); }
    TControlsDisabled(const TControlsDisabled&) = delete;
    TControlsDisabled& operator=(const TControlsDisabled&) = delete;

private:
    dataset::TDataSet& m_ds;
};

}  // namespace

// ================================================================ TMarkedRows

TMarkedRows::TMarkedRows(TFTable& table) : m_table(table) {}

TMarkedRows::~TMarkedRows() = default;

// Binary search for the first mark not below the bookmark. When found is false, the index is the
// place to insert it: with marks 2, 5, 9 a search for 6 gives 2 and a search for 10 gives 3, one
// past the end. The last answer is cached, so repeated questions about one row skip the search.
int TMarkedRows::Search(const TBookmark& bookmark, bool& found)
{
    if (m_cacheIndex >= 0 && bookmark == m_cacheBookmark) {
        found = m_cacheFound;
        return m_cacheIndex;
    }
    const auto it =
        std::lower_bound(m_bookmarks.begin(), m_bookmarks.end(), bookmark,
                         [this](const TBookmark& a, const TBookmark& b) { return m_table.CompareBookmarks(a, b) < 0; });
    const int index = static_cast<int>(it - m_bookmarks.begin());
    found = it != m_bookmarks.end() && m_table.CompareBookmarks(*it, bookmark) == 0;
    m_cacheBookmark = bookmark;
    m_cacheIndex = index;
    m_cacheFound = found;
    return index;
}

// Must follow each change of m_bookmarks, since the cached index and found flag describe the old
// list.
void TMarkedRows::Changed()
{
    m_cacheIndex = -1;
    m_cacheBookmark.clear();
}

void TMarkedRows::Repaint() { m_table.DataEvent(dataset::TDataEvent::deLayoutChange); }

bool TMarkedRows::IsMarked()
{
    const TBookmark bm = m_table.GetBookmark();
    if (bm.isEmpty())
        return false;
    bool found = false;
    Search(bm, found);
    return found;
}

void TMarkedRows::SetMarked(bool value)
{
    const TBookmark bm = m_table.GetBookmark();
    if (bm.isEmpty())
        return;
    bool found = false;
    // One search serves both cases: the index is the insertion place of a missing mark or the
    // position of an existing one, so the list stays sorted.
    const int index = Search(bm, found);
    if (found == value)
        return;
    if (value)
        m_bookmarks.insert(m_bookmarks.begin() + index, bm);
    else
        m_bookmarks.erase(m_bookmarks.begin() + index);
    Changed();
    Repaint();
}

void TMarkedRows::MarkAll() { MarkWhere({}); }

// Adds the accepted rows to the marks there are; an empty function accepts each row. A page
// shorter than 1000 ends the loop, so 2500 rows take three reads, and 2000 rows take three as
// well, the last one empty.
void TMarkedRows::MarkWhere(const std::function<bool()>& which)
{
    // Read through the view in pages without moving the table, so that no
    // scroll event of the data modules runs for every row.
    std::vector<TBookmark> all;
    std::vector<dataset::TRecordBuffer> page;
    constexpr int kPage = 1000;
    for (int first = 0;; first += kPage) {
        page.clear();
        m_table.PeekRecords(first, kPage, page);
        for (const dataset::TRecordBuffer& rec : page) {
            bool accepted = true;
            if (which)
                m_table.WithRecord(rec, [&] { accepted = which(); });
            if (accepted)
                all.push_back(rec.bookmark);
        }
        if (static_cast<int>(page.size()) < kPage)
            break;
    }
    MarkBookmarks(std::move(all));
}

void TMarkedRows::MarkBookmarks(std::vector<TBookmark> all)
{
    // The rows come in the view's order, mostly the bookmarks' own: sorted
    // only when they are not, then merged with the marks there are.
    const auto less = [this](const TBookmark& a, const TBookmark& b) { return m_table.CompareBookmarks(a, b) < 0; };
    if (!std::is_sorted(all.begin(), all.end(), less))
        std::sort(all.begin(), all.end(), less);
    // This count is the border between the two sorted halves that inplace_merge needs. New 1, 5
    // and old 2, 5 stand as 1, 5, 2, 5, merge to 1, 2, 5, 5, and unique leaves 1, 2, 5.
    const auto added = static_cast<std::ptrdiff_t>(all.size());
    all.insert(all.end(), m_bookmarks.begin(), m_bookmarks.end());
    std::inplace_merge(all.begin(), all.begin() + added, all.end(), less);
    all.erase(
        std::unique(all.begin(), all.end(),
                    [this](const TBookmark& a, const TBookmark& b) { return m_table.CompareBookmarks(a, b) == 0; }),
        all.end());
    m_bookmarks = std::move(all);
    Changed();
    Repaint();
}

void TMarkedRows::Clear()
{
    if (m_bookmarks.empty())
        return;
    m_bookmarks.clear();
    // Setting the end flag here lets a walk in progress stop at its next test.
    m_bof = false;
    m_eof = true;
    Changed();
    Repaint();
}

// False tells the caller that the table cannot go to the row any more; the walking methods then
// drop its mark.
bool TMarkedRows::Reach(const TBookmark& bookmark)
{
    if (!m_table.BookmarkValid(bookmark))
        return false;
    m_table.GotoBookmark(bookmark);
    return true;
}

void TMarkedRows::Remove(int index)
{
    m_bookmarks.erase(m_bookmarks.begin() + index);
    Changed();
}

bool TMarkedRows::First()
{
    // The loop has no step: Remove brings the next mark to the same index, so stale marks are
    // dropped until one is reached.
    for (int i = 0; i < Count();) {
        if (Reach(m_bookmarks[i])) {
            m_bof = true;
            m_eof = false;
            return true;
        }
        Remove(i);
    }
    return false;
}

bool TMarkedRows::Last()
{
    for (int i = Count() - 1; i >= 0; --i) {
        if (Reach(m_bookmarks[i])) {
            m_bof = false;
            m_eof = true;
            return true;
        }
        Remove(i);
    }
    return false;
}

// Continues from the table's current row, not from a remembered mark, so that row may be unmarked.
// With marks 2, 5, 9 and the table on 5, the search gives index 1, the equal mark is skipped and 9
// is reached; from 6 the search leads to 9 at once. Without a further mark the table stays where
// it is and m_eof is set.
bool TMarkedRows::Next()
{
    const TBookmark current = m_table.GetBookmark();
    bool found = false;
    int i = std::clamp(Search(current, found), 0, Count());
    bool reached = false;
    while (i < Count()) {
        if (m_table.CompareBookmarks(m_bookmarks[i], current) <= 0) {
            ++i;
        } else if (Reach(m_bookmarks[i])) {
            reached = true;
            break;
        } else {
            Remove(i);
        }
    }
    m_bof = false;
    m_eof = !reached;
    return reached;
}

bool TMarkedRows::Prior()
{
    const TBookmark current = m_table.GetBookmark();
    bool found = false;
    // The search gives Count() when the current row lies behind the last mark, hence the limit.
    // From 6 with marks 2, 5, 9 it points to 9, and the loop steps down to 5.
    int i = std::min(Search(current, found), Count() - 1);
    bool reached = false;
    while (i >= 0) {
        if (m_table.CompareBookmarks(m_bookmarks[i], current) >= 0) {
            --i;
        } else if (Reach(m_bookmarks[i])) {
            reached = true;
            break;
        } else {
            Remove(i);
            --i;
        }
    }
    m_bof = !reached;
    m_eof = false;
    return reached;
}

void TMarkedRows::SelectRow(bool ctrl)
{
    TControlsDisabled disabled(m_table);
    // With ctrl the other marks are not cleared first. Without it the row replaces them, unless it
    // is already the only mark, which goes to ToggleMark too.
    if (ctrl || (Count() == 1 && IsMarked())) {
        ToggleMark();
        return;
    }
    Clear();
    SetMarked(true);
    m_bof = true;
    m_eof = false;
}

void TMarkedRows::MarkRange(const TBookmark& from, const TBookmark& to)
{
    TControlsDisabled disabled(m_table);
    if (m_table.CompareBookmarks(from, to) == 0) {
        ToggleMark();
        return;
    }
    m_table.GotoBookmark(from);
    // The state of the From row is copied to the whole range, so From must have its mark set or
    // removed before the call.
    const bool state = IsMarked();
    // The rows between From and To in the table's own order (which need not
    // be the bookmark order): walk forward from From until To, and when To
    // lies before From, backward.
    std::vector<TBookmark> range{from};
    bool reached = false;
    for (m_table.Next(); !m_table.Eof(); m_table.Next()) {
        range.push_back(m_table.GetBookmark());
        if (m_table.CompareBookmarks(range.back(), to) == 0) {
            reached = true;
            break;
        }
    }
    // From row 5 to row 3 the forward walk runs to the end of the table in vain; its rows are
    // thrown away and the backward walk collects 5, 4, 3.
    if (!reached) {
        range.assign(1, from);
        m_table.GotoBookmark(from);
        for (m_table.Prior(); !m_table.Bof(); m_table.Prior()) {
            range.push_back(m_table.GetBookmark());
            if (m_table.CompareBookmarks(range.back(), to) == 0)
                break;
        }
    }
    for (const TBookmark& bm : range) {
        bool found = false;
        const int index = Search(bm, found);
        if (found == state)
            continue;
        if (state)
            m_bookmarks.insert(m_bookmarks.begin() + index, bm);
        else
            m_bookmarks.erase(m_bookmarks.begin() + index);
        Changed();
    }
    if (m_table.BookmarkValid(to))
        m_table.GotoBookmark(to);
    Repaint();
}

// Asks once for all marks and switches the question for single records off during the loop;
// restore puts the setting back also when a delete throws. A mark is removed only after its row
// was deleted, so after a refusal the refused row and those not yet tried stay marked.
void TMarkedRows::DeleteMarked()
{
    const bool confirm = m_table.ConfirmUsrDelete();
    struct TRestoreConfirm {
        TFTable& t;
        bool value;
        ~TRestoreConfirm() { t.SetConfirmUsrDelete(value); }
    } restore{m_table, confirm};
    if (confirm) {
        if (MsgBoxQuestion(m_table.DisplayLabel(), QStringLiteral("Smazat označené záznamy?"), MB_YESNO) != IDYES)
            return;
    }
    m_table.SetConfirmUsrDelete(false);
    // From the last mark to the first, so that Remove does not shift the indexes still to come.
    for (int i = Count() - 1; i >= 0; --i) {
        m_table.GotoBookmark(m_bookmarks[i]);
        m_table.Delete();
        Remove(i);
    }
    m_bof = false;
    m_eof = true;
    Repaint();
}

// Runs fn with the table standing on a marked row. Next continues from the current row, so fn
// should leave the table there. Afterwards the table stays on the last row reached; the former
// position is not restored.
void TMarkedRows::ForEachMarked(const std::function<void()>& fn)
{
    TWaitCursorScope wait;
    TControlsDisabled disabled(m_table);
    for (bool ok = First(); ok; ok = Next())
        fn();
}

// Builds a condition on the primary key that matches the marked rows. The result is empty without
// a primary key or marks, so a caller must tell that from a real condition. The keys are collected
// by ForEachMarked, which moves the table and drops marks it cannot reach.
db::SqlBuilder TMarkedRows::GetSqlCondition(const QString& alias)
{
    db::SqlBuilder out;
    const db::IndexDef* pk = m_table.TableDef().primaryKey();
    if (!pk || Count() == 0)
        return out;
    std::vector<TField*> fields;
    for (const QString& name : pk->fields) {
        TField* f = m_table.FindField(name);
        if (!f)
            throw EAssertionFailed(QStringLiteral("Udaj nenalezen"));
        fields.push_back(f);
    }
    std::vector<QVariantList> rows;
    ForEachMarked([&] {
        QVariantList key;
        for (TField* f : fields)
            key << dataset::StorageValue(f, f->Value());
        rows.push_back(key);
    });
    if (rows.empty())
        return out;
    const auto column = [&](db::SqlBuilder& q, TField* f) {
        if (!alias.isEmpty())
            q.ident(alias).raw(QStringLiteral("."));
        q.ident(f->FieldName());
    };
    // A NULL key part matches neither "in" nor "=", so its presence rules out the short "in" forms
    // below.
    const bool anyNull = std::any_of(rows.begin(), rows.end(), [](const QVariantList& r) {
        return std::any_of(r.begin(), r.end(), [](const QVariant& v) { return v.isNull(); });
    });
    if (rows.size() > kLargeSelection) {
        // A big selection goes as one bound JSON array of the keys, which
        // the engine reads as a table: no limit on the number of marks and
        // still no value in the statement's text.
        QJsonArray keys;
        for (const QVariantList& r : rows) {
            if (fields.size() == 1)
                keys.append(QJsonValue::fromVariant(r.first()));
            else
                keys.append(QJsonArray::fromVariantList(r));
        }
        const QString json = QString::fromUtf8(QJsonDocument(keys).toJson(QJsonDocument::Compact));
        if (fields.size() == 1 && !anyNull) {
            out.raw(QStringLiteral("("));
            column(out, fields.front());
            out.raw(QStringLiteral(" in (select value from json_each(")).value(json).raw(QStringLiteral(")))"));
            return out;
        }
        // "is" compares like "=" but also matches NULL with NULL. With key fields A and B a row is
        // an array such as [1,2], read as A is json_extract(k.value, '$[0]') and B is
        // json_extract(k.value, '$[1]'); a single field is a bare value and is compared with
        // k.value itself.
        out.raw(QStringLiteral("(exists (select 1 from json_each(")).value(json).raw(QStringLiteral(") k where "));
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                out.raw(QStringLiteral(" and "));
            column(out, fields[i]);
            out.raw(fields.size() == 1 ? QStringLiteral(" is k.value")
                                       : QStringLiteral(" is json_extract(k.value, '$[%1]')").arg(i));
        }
        out.raw(QStringLiteral("))"));
        return out;
    }
    if (fields.size() == 1 && !anyNull) {
        QVariantList values;
        for (const QVariantList& r : rows)
            values << r.first();
        out.raw(QStringLiteral("("));
        column(out, fields.front());
        out.raw(QStringLiteral(" in (")).valueList(values).raw(QStringLiteral("))"));
        return out;
    }
    // A smaller selection with a composite key, or with a NULL in a single one, gives one bracket
    // per row: ((A = 1 and B = 2) or (A = 3 and B is null)), the numbers being bound values. The
    // outer brackets hold the "or" together when the caller adds an "and".
    out.raw(QStringLiteral("("));
    for (size_t r = 0; r < rows.size(); ++r) {
        if (r > 0)
            out.raw(QStringLiteral(" or "));
        out.raw(QStringLiteral("("));
        for (size_t i = 0; i < fields.size(); ++i) {
            if (i > 0)
                out.raw(QStringLiteral(" and "));
            column(out, fields[i]);
            if (rows[r][static_cast<int>(i)].isNull())
                out.raw(QStringLiteral(" is null"));
            else
                out.raw(QStringLiteral(" = ")).value(rows[r][static_cast<int>(i)]);
        }
        out.raw(QStringLiteral(")"));
    }
    out.raw(QStringLiteral(")"));
    return out;
}

// The same selection as GetSqlCondition, but as a filter expression with the values written as
// literals. Two marks on a single key field ID give (ID=5)or(ID=7); with two fields a row gets its
// own brackets: ((A=1)and(B=2)). The brackets also set the terms apart from "and" and "or", which
// are joined without blanks.
QString TMarkedRows::GetFilterText()
{
    const db::IndexDef* pk = m_table.TableDef().primaryKey();
    if (!pk || Count() == 0)
        return QString();
    std::vector<TField*> fields;
    for (const QString& name : pk->fields) {
        TField* f = m_table.FindField(name);
        if (!f)
            throw EAssertionFailed(QStringLiteral("Udaj nenalezen"));
        fields.push_back(f);
    }
    QStringList terms;
    ForEachMarked([&] {
        QStringList parts;
        for (TField* f : fields) {
            const QString name = FilterFieldName(f->FieldName());
            parts << (f->IsNull() ? QStringLiteral("(%1 is null)").arg(name)
                                  : QStringLiteral("(%1=%2)").arg(name, FilterFieldLiteral(*f)));
        }
        const QString row = parts.join(QStringLiteral("and"));
        terms << (fields.size() > 1 ? QLatin1Char('(') + row + QLatin1Char(')') : row);
    });
    return terms.join(QStringLiteral("or"));
}

// ================================================================ TFTable

TFTable::TFTable(db::Database* database) : dataset::TTable(database), m_markedRows(std::make_unique<TMarkedRows>(*this))
{
}

TFTable::~TFTable()
{
    if (m_held) {
        qCritical("FStoreEvent neni nil v Destroy");
        m_held.reset();
    }
}

void TFTable::SetTableName(const QString& name) { dataset::TTable::SetTableName(name.toUpper()); }

void TFTable::SetFlushAfterPost(bool value)
{
    // A change in either direction flushes an open table, so posts made while the setting was off
    // are flushed when it is switched on.
    if (value != m_flushAfterPost && Active())
        Flush();
    m_flushAfterPost = value;
}

void TFTable::Flush()
{
    // Inside a unit of work nothing is committed yet: the outermost commit
    // writes the changes, and a flush there would be refused by the engine.
    if (Database() && Database()->isOpen() && Database()->transactionDepth() == 0)
        Database()->flush();
}

bool TFTable::IsInDTInterval()
{
    bool isIn = true;
    if (OnIsInDTInterval)
        OnIsInDTInterval(*this, isIn);
    return isIn;
}

int TFTable::CursorRecNo()
{
    if (!Active() || !HasCurrent())
        return 0;
    return InternalRecNo(std::as_const(*this).CurrentBuffer());
}

// Makes the same choice between marks and whole table as FirstMarked. Marks of rows that have gone
// still count until a walk drops them.
int TFTable::MarkedRecordCount() { return m_markedRows->Count() > 0 ? m_markedRows->Count() : RecordCount(); }

void TFTable::FirstMarked()
{
    // The walk keeps to the marks it began with: when every marked row has
    // gone meanwhile, it ends instead of running over the whole table.
    m_walkMarked = m_markedRows->Count() > 0;
    if (m_walkMarked)
        m_markedRows->First();
    else
        First();
}

void TFTable::NextMarked()
{
    if (m_walkMarked)
        m_markedRows->Next();
    else
        Next();
}

bool TFTable::EofMarked() { return m_walkMarked ? m_markedRows->Eof() : Eof(); }

// The handler gives no result, so it can refuse a change only by throwing.
void TFTable::CheckRights(TTableChange change)
{
    if (OnSysCheckRights)
        OnSysCheckRights(*this, change);
}

void TFTable::DoBeforeInsert()
{
    if (m_exMode & emNoInsert)
        dataset::Abort();
    CheckRights(TTableChange::Insert);
    dataset::TTable::DoBeforeInsert();
}

void TFTable::DoOnNewRecord()
{
    // The base class goes first, so OnSysNewRecord can change the values set there.
    dataset::TTable::DoOnNewRecord();
    if (OnSysNewRecord)
        OnSysNewRecord(*this);
}

void TFTable::DoBeforeEdit()
{
    // Remembers the row being edited; DoAfterScroll clears it once the table moves.
    m_editBookmark = GetBookmark();
    CheckRights(TTableChange::Edit);
    dataset::TTable::DoBeforeEdit();
    if (OnSysBeforeEdit)
        OnSysBeforeEdit(*this);
}

void TFTable::DoAskBeforePost()
{
    // A user who may not store the record is not asked whether to.
    CheckRights(TTableChange::Post);
    if (m_confirmUsrPost) {
        const QString text =
            QStringLiteral("Chcete uložit rozpracovaný záznam?\n\nAno - uložit záznam\nNe - pokračovat v editaci");
        if (MsgBoxQuestion(m_displayLabel, text, MB_YESNO) != IDYES)
            dataset::Abort();
    }
    dataset::TTable::DoAskBeforePost();
}

// The question comes last, so the user is not asked about a delete that the mode, the rights or
// OnSysBeforeDelete refuses.
void TFTable::DoAskBeforeDelete()
{
    if (m_exMode & emNoDelete)
        dataset::Abort();
    CheckRights(TTableChange::Delete);
    if (OnSysBeforeDelete)
        OnSysBeforeDelete(*this);
    if (m_confirmUsrDelete) {
        if (MsgBoxQuestion(m_displayLabel, QStringLiteral("Smazat záznam?"), MB_YESNO) != IDYES)
            dataset::Abort();
    }
    dataset::TTable::DoAskBeforeDelete();
}

// The result says that the question was answered; the answer itself is in yes.
bool TFTable::AskDecision(const dataset::TRefusal& question, bool& yes)
{
    const QString caption = question.Caption().isEmpty() ? m_displayLabel : question.Caption();
    yes = MsgBoxQuestion(caption, question.Message(), MB_YESNO) == IDYES;
    return true;
}

void TFTable::DoBeforePost()
{
    dataset::TTable::DoBeforePost();
    // The base class's handlers may have ended the editing; then there is no record left to fill.
    if (!isEditing(State()))
        return;
    if (m_initNullValues)
        FillNullValues();
    if (OnSysBeforePost)
        OnSysBeforePost(*this);
}

void TFTable::FillNullValues()
{
    for (int i = 0; i < FieldCount(); ++i) {
        TField* f = Fields(i);
        // Only stored fields that can take a value; an empty string is the
        // same value as NULL in the stored tables, so string fields already
        // read as the empty text.
        if (f->FieldKind() != dataset::TFieldKind::fkData || f->ReadOnly() || !f->IsNull())
            continue;
        switch (f->DataType()) {
            case TFieldType::ftSmallint:
            case TFieldType::ftInteger:
            case TFieldType::ftLargeint:
                f->SetValue(0);
                break;
            case TFieldType::ftFloat:
            case TFieldType::ftCurrency:
                f->SetValue(0.0);
                break;
            case TFieldType::ftBoolean:
                f->SetValue(false);
                break;
            default:
                break;
        }
    }
}

void TFTable::AddPendingWrite(std::function<void()> write) { m_pendingWrites.push_back(std::move(write)); }

// Runs the queue but leaves it filled; DoAfterPost, DoAfterCancel and DoAfterDelete empty it.
void TFTable::RunPendingWrites()
{
    // A write may queue another one (a memo text changed by a rule).
    for (size_t i = 0; i < m_pendingWrites.size(); ++i) {
        // Copied because a write that queues another one can make the vector reallocate, which
        // would destroy the function while it runs. The loop uses an index for the same reason.
        const std::function<void()> write = m_pendingWrites[i];
        write();
    }
}

void TFTable::DoAfterPost()
{
    // The save committed: its pending writes are stored.
    m_pendingWrites.clear();
    if (m_flushAfterPost)
        Flush();
    dataset::TTable::DoAfterPost();
    // The save is already committed here, so Abort does not undo it; it ends what would follow,
    // with the table standing on the new record.
    if (m_appendMode) {
        Append();
        dataset::Abort();
    }
}

void TFTable::DoAfterCancel()
{
    m_pendingWrites.clear();
    dataset::TTable::DoAfterCancel();
    if (m_appendMode && Tag() != 100)
        m_appendMode = false;
}

void TFTable::DoBeforeDelete()
{
    // A nested delete (a rule's, inside another save) had no before-save
    // phase: its checks run here; a rule's write needs no rights of the user.
    if (m_exMode & emNoDelete)
        dataset::Abort();
    const dataset::TSaveUnit* unit = SaveUnit();
    // An outer delete has had OnSysBeforeDelete called by DoAskBeforeDelete; the nested test
    // avoids a second call.
    if (unit && unit->IsNested() && OnSysBeforeDelete)
        OnSysBeforeDelete(*this);
    dataset::TTable::DoBeforeDelete();
}

void TFTable::DoAfterDelete()
{
    m_pendingWrites.clear();
    dataset::TTable::DoAfterDelete();
}

void TFTable::DoAfterScroll()
{
    m_editBookmark.clear();
    dataset::TTable::DoAfterScroll();
}

void TFTable::SetAppendMode(bool value)
{
    if (value == m_appendMode)
        throw EAssertionFailed(QStringLiteral("Nasobne volani AppendMode:=... (just for your info:)"));
    if (isEditing(State())) {
        // Brings pending input into the record first, as Modified decides below between storing
        // and dropping it.
        UpdateRecord();
        if (!value) {
            // Switched off before Post, as DoAfterPost would otherwise append the next record and
            // abort. For the same reason the mode is switched on below only after the open record
            // is stored.
            m_appendMode = false;
            if (Modified())
                Post();
            else
                Cancel();
            return;
        }
        if (Modified())
            Post();
        else
            Refresh();
        m_appendMode = true;
        Append();
        return;
    }
    if (!value) {
        // Left on in browse state after a new record could not be appended:
        // switching off just ends it.
        m_appendMode = false;
        return;
    }
    m_appendMode = true;
    try {
        Append();
    } catch (const std::exception&) {
        // The exception is not passed on. The mode stays on only when the table did get into a new
        // record.
        m_appendMode = State() == TDataSetState::dsInsert;
    }
}

// Prepares the table for mass changes: controls and events held, filter, question, calculated
// fields and flushing off, exclusive access on request. True leaves it so until CloseForBatch;
// after false the batch has not begun, and CloseForBatch would throw.
bool TFTable::OpenForBatch(bool exclusive)
{
    if (m_held)
        throw EAssertionFailed(QStringLiteral("FStoreEvents neni nil v OpenForBatch"));
    m_batch.filtered = Filtered();
    m_batch.active = Active();
    m_batch.exclusive = Exclusive();
    m_batch.confirmUsrPost = m_confirmUsrPost;
    m_batch.autoCalcFields = AutoCalcFields();
    m_batch.flushAfterPost = m_flushAfterPost;
    DisableControls();
    try {
        SetFiltered(false);
        m_confirmUsrPost = false;
        SetAutoCalcFields(false);
        SetFlushAfterPost(false);
        m_held = std::make_unique<dataset::THeldEvents>(*this, dataset::heAll);
        if (exclusive && !ReopenExclusive())
            throw dataset::EAbort();
        return true;
    } catch (const std::exception&) {
        try {
            if (Active() || !m_batch.active)
                SetFiltered(m_batch.filtered);
        } catch (const std::exception&) {
            // The filter stays off; the table's state is what the reopening left.
        }
        m_confirmUsrPost = m_batch.confirmUsrPost;
        SetAutoCalcFields(m_batch.autoCalcFields);
        // Set directly, so that no flush runs while the failure is being cleaned up.
        m_flushAfterPost = m_batch.flushAfterPost;
        m_held.reset();
        EnableControls();
        return false;
    }
}

// Closes the table and tries to open it exclusively until that succeeds or the user gives up. On
// giving up, the former mode and open state are put back and the result is false, which makes
// OpenForBatch fail as well.
bool TFTable::ReopenExclusive()
{
    if (Exclusive() && Active())
        return true;
    const bool wasExclusive = Exclusive();
    const bool wasActive = Active();
    Close();
    for (;;) {
        QString message;
        try {
            SetExclusive(true);
            Open();
            return true;
        } catch (const db::EngineError& e) {
            message = e.message();
        } catch (const dataset::EDatabaseError& e) {
            message = e.message();
        }
        if (MsgBoxInfo(QString(), message + QLatin1Char('\n') + QStringLiteral("Zkusit znovu ?"), MB_OKCANCEL) !=
            IDOK) {
            SetExclusive(wasExclusive);
            if (wasActive)
                Open();
            return false;
        }
    }
}

void TFTable::CloseForBatch()
{
    if (!m_held)
        throw EAssertionFailed(QStringLiteral("FStoreEvents je nil v OpenForBatch"));
    // The destructor releases events and controls after the settings below are restored, and also
    // when restoring one of them throws.
    struct TEnd {
        TFTable& t;
        ~TEnd()
        {
            t.m_held.reset();
            t.EnableControls();
        }
    } end{*this};
    // Exclusive access that was there before the batch is kept. Otherwise the table is closed to
    // give it up, and SetActive below opens it again if it was open.
    if (Exclusive() && !m_batch.exclusive) {
        if (Active())
            Close();
        SetExclusive(false);
    }
    SetFiltered(m_batch.filtered);
    SetActive(m_batch.active);
    m_confirmUsrPost = m_batch.confirmUsrPost;
    SetAutoCalcFields(m_batch.autoCalcFields);
    // Goes through the setter and after SetActive: when the setting comes back on and the table is
    // open, the changes of the batch are flushed here.
    SetFlushAfterPost(m_batch.flushAfterPost);
}

}  // namespace pelorn
