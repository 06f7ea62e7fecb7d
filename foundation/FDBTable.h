#pragma once

#include "platform/dataset/TTable.h"
#include "platform/db/SqlBuilder.h"

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

// The program's table class and its two companions: the marked rows of a
// table and the store of a dataset's event handlers.

namespace pelorn {

class TFTable;

// A colour as 0xRRGGBB (windows turn it into a QColor); kept here so that the
// table, which lives below the windows, can hold the mark colour.
using TColor = quint32;
inline constexpr TColor clYellow = 0xFFFF00;

// Operations a table refuses silently.
enum TExModeFlag : unsigned { emNoDelete = 1u << 0, emNoInsert = 1u << 1 };
using TExMode = unsigned;

using TIsInDTIntervalEvent = std::function<void(TFTable& Sender, bool& IsIn)>;
// The change a table's rights are checked for: when it begins (insert,
// edit, delete) and when it is stored (post).
enum class TTableChange { Insert, Edit, Post, Delete };
using TCheckRightsEvent = std::function<void(TFTable& Sender, TTableChange Change)>;
using TOnAskCanDuplicateEvent = std::function<void(TFTable& Sender, dataset::TField* AField, bool& ACanDuplicate)>;

// The set of rows of one table that the user has marked, held as bookmarks
// sorted in the table's bookmark order, without duplicates. Navigation moves
// the table itself; a marked row that can no longer be reached (deleted by
// another station, filtered out) is skipped by a walk and leaves the set, so
// that Count tells the rows that are really there after the walk.
class TMarkedRows {
public:
    explicit TMarkedRows(TFTable& table);
    TMarkedRows(const TMarkedRows&) = delete;
    TMarkedRows& operator=(const TMarkedRows&) = delete;
    virtual ~TMarkedRows();

    TFTable& Table() const { return m_table; }

    virtual int Count() const { return static_cast<int>(m_bookmarks.size()); }
    // Whether the table's current row is marked.
    virtual bool IsMarked();
    // Marks or unmarks the current row (nothing without one); the table's
    // controls repaint.
    virtual void SetMarked(bool value);
    void ToggleMark() { SetMarked(!IsMarked()); }
    // Every row the table shows (filter, range and master link applied)
    // becomes marked; the table stays on its record.
    void MarkAll();
    // Every row the table shows that Which accepts (its fields read that
    // row while Which runs) becomes marked, in one read of the view; the
    // table stays on its record.
    void MarkWhere(const std::function<bool()>& which);
    // The rows of the table's bookmarks (TTable::BookmarkOfKey gives them
    // for rows found by a statement) become marked too, without reading
    // them.
    void MarkBookmarks(std::vector<dataset::TBookmark> rows);
    // Unmarks every row.
    void Clear();
    void UnmarkAll()
    {
        if (Count() > 0)
            Clear();
    }

    // Walks over the marked rows in the table's order; each answers whether
    // it reached a marked row (the table is then on it).
    bool First();
    bool Last();
    bool Next();
    bool Prior();
    bool Bof() const { return m_bof; }
    bool Eof() const { return m_eof || m_bookmarks.empty(); }

    // The grid's click on a row: with Ctrl, or when the current row is the
    // only marked one, its mark toggles; otherwise it becomes the only marked row.
    void SelectRow(bool ctrl);
    // The grid's shift-click: the rows from From to To (inclusive) get the
    // mark state that From had; equal bookmarks toggle the current row.
    void MarkRange(const dataset::TBookmark& from, const dataset::TBookmark& to);
    const dataset::TBookmark& GetItem(int index) const { return m_bookmarks.at(index); }

    // Deletes every marked row after one question "Smazat označené záznamy?"
    // (when the table confirms deletes), from the last to the first. A row
    // that cannot be reached stops the deletion with its error; the rows not
    // yet deleted stay marked.
    void DeleteMarked();

    // The selection as a condition over the primary key for SQL: the key
    // values are bound as parameters ("Klic" in (?, ?) for one key field,
    // (("Rada" = ? and "Cislo" = ?) or (...)) for several; a selection of
    // more than a thousand rows binds its keys as one JSON array read by
    // json_each), the column names quoted as identifiers, prefixed by the
    // quoted Alias when given. Empty without a primary key or without marks.
    // The table ends on the last marked row reached.
    db::SqlBuilder GetSqlCondition(const QString& alias = {});
    // The same selection as a filter expression of the dataset layer, e.g.
    // (Klic=3)or(Klic=7) or ((Rada='FA')and(Cislo=12))or(...); texts are
    // quoted with inner apostrophes doubled, numbers with ".", dates day
    // first, so the filter parser reads back exactly the stored values.
    QString GetFilterText();

    TColor MarkColor() const { return m_markColor; }
    void SetMarkColor(TColor color) { m_markColor = color; }

private:
    // Index of the bookmark in the sorted list, or where it would be inserted.
    int Search(const dataset::TBookmark& bookmark, bool& found);
    void Changed();
    void Repaint();
    // Moves the table to the bookmark when its row can be reached.
    bool Reach(const dataset::TBookmark& bookmark);
    void Remove(int index);
    // Calls Fn on every marked row in order (First/Next).
    void ForEachMarked(const std::function<void()>& fn);

    TFTable& m_table;
    std::vector<dataset::TBookmark> m_bookmarks;
    dataset::TBookmark m_cacheBookmark;
    int m_cacheIndex = -1;
    bool m_cacheFound = false;
    bool m_bof = false;
    bool m_eof = true;
    TColor m_markColor = clYellow;
};

// What a control asks of the marked rows of the table behind it. The base
// answers as if there were no marked rows; the adapters of the grid, edits,
// check boxes and radio groups forward to the TMarkedRows they bind.
class TInterfaceToMarkedRows {
public:
    virtual ~TInterfaceToMarkedRows() = default;

    TMarkedRows* MarkedRows() const { return m_markedRows; }  // not owned
    void SetMarkedRows(TMarkedRows* rows) { m_markedRows = rows; }

    virtual bool HasMarkedRows() { return m_markedRows != nullptr; }
    virtual void BindMarkedRows() { m_markedRows = nullptr; }
    virtual TColor MarkedColor(TColor /*defaultColor*/) { return clYellow; }
    virtual void UnmarkAll() {}
    virtual void ToggleMark() {}
    virtual void SelectRow(bool /*ctrl*/) {}
    virtual void MarkRange(const dataset::TBookmark& /*from*/, const dataset::TBookmark& /*to*/) {}
    virtual db::SqlBuilder SqlCondition() { return {}; }
    virtual QString FilterText() { return {}; }
    virtual void Clear() {}
    virtual void DeleteMarked() {}
    virtual bool Next() { return false; }
    virtual bool Prior() { return false; }
    virtual bool First() { return false; }
    virtual bool Last() { return false; }
    // Two integer queries no adapter answers otherwise.
    virtual int IntQuery1() { return 0; }
    virtual int IntQuery2() { return 0; }
    virtual bool Bof() { return false; }
    virtual bool Eof() { return true; }
    virtual int Count() { return 0; }
    virtual bool IsMarked() { return false; }

private:
    TMarkedRows* m_markedRows = nullptr;  // not owned
};

// The event slots of a table, one bit each: the slots the data layer's
// rules own are marked with them (TFTable::RuleSlots).
struct TEventSlots {
    static constexpr unsigned stBeforeOpen = 1u << 6, stAfterOpen = 1u << 7, stBeforeClose = 1u << 8,
                              stAfterClose = 1u << 9, stBeforeInsert = 1u << 10, stBeforeEdit = 1u << 12,
                              stAfterEdit = 1u << 13, stBeforePost = 1u << 14, stAfterPost = 1u << 15,
                              stBeforeCancel = 1u << 16, stAfterCancel = 1u << 17, stBeforeDelete = 1u << 18,
                              stAfterDelete = 1u << 19, stBeforeScroll = 1u << 20, stOnNewRecord = 1u << 22,
                              stOnCalcFields = 1u << 23, stBeforeRefresh = 1u << 24, stOnPostError = 1u << 25,
                              stOnDeleteError = 1u << 26, stAfterPostInUnit = 1u << 28, stAfterDeleteInUnit = 1u << 29,
                              stAskBeforePost = 1u << 30, stAskBeforeDelete = 1u << 31;
};

// The table every data module uses for its stored tables. Besides the
// table's own behaviour it adds: a display name for messages, confirmations
// before post and delete, null fields filled before a post, a second chain
// of system events (period checks and stamps of the data-module base),
// forbidden insert or delete, an append mode for fast entry, a flush after
// every post, marked rows, a processed-period hook and a batch mode.
//
// Order of a post. Before the unit of work (the before-save phase):
// the rights (OnSysCheckRights), the confirmation (ConfirmUsrPost),
// AskBeforePost. Then in the save's unit up to the commit: BeforePost,
// null fields filled (InitNullValues), OnSysBeforePost;
// the record is written while the table is still in edit or insert;
// AfterPostInUnit; the commit; then the flush, AfterPost and, in append
// mode, a new record with a silent abort of the caller's post.
// A new record: emNoInsert aborts silently; the rights, BeforeInsert,
// OnNewRecord, then OnSysNewRecord. An edit: EditBookmark taken, the
// rights, BeforeEdit, OnSysBeforeEdit.
// A delete, before its unit: emNoDelete aborts silently; the rights,
// OnSysBeforeDelete, the confirmation (ConfirmUsrDelete), AskBeforeDelete;
// in its unit: BeforeDelete. A save or delete nested in another one has no
// before-save phase: nobody is asked and its rights are not checked (a
// rule's write); a nested delete runs OnSysBeforeDelete before BeforeDelete.
// Refusals end in a silent abort. A decision refusal of a rule in the unit
// is asked in a Yes/No question box captioned with the refusal's caption
// (the display label without one), and the save runs again with the answer.
class TFTable : public dataset::TTable {
public:
    explicit TFTable(db::Database* database = nullptr);
    ~TFTable() override;

    // The stored name is kept in upper case ("cdenik.db" becomes "CDENIK.DB").
    void SetTableName(const QString& name);

    const QString& DisplayLabel() const { return m_displayLabel; }
    void SetDisplayLabel(const QString& label) { m_displayLabel = label; }
    bool InitNullValues() const { return m_initNullValues; }
    void SetInitNullValues(bool value) { m_initNullValues = value; }
    // Sets the null stored fields of the record being edited as the post
    // does with InitNullValues on (numbers 0, flags false); a caller that
    // writes the record itself fills it the same way.
    void FillNullValues();
    const QString& AdvFilterDfmText() const { return m_advFilterDfmText; }
    void SetAdvFilterDfmText(const QString& text) { m_advFilterDfmText = text; }
    TExMode ExMode() const { return m_exMode; }
    void SetExMode(TExMode mode) { m_exMode = mode; }
    bool FlushAfterPost() const { return m_flushAfterPost; }
    // A change while the table is open writes the engine buffers at once.
    void SetFlushAfterPost(bool value);
    bool ConfirmUsrDelete() const { return m_confirmUsrDelete; }
    void SetConfirmUsrDelete(bool value) { m_confirmUsrDelete = value; }
    bool ConfirmUsrPost() const { return m_confirmUsrPost; }
    void SetConfirmUsrPost(bool value) { m_confirmUsrPost = value; }
    TColor MarkColor() const { return m_markedRows->MarkColor(); }
    void SetMarkColor(TColor color) { m_markedRows->SetMarkColor(color); }

    TIsInDTIntervalEvent OnIsInDTInterval;
    TOnAskCanDuplicateEvent OnAskCanDuplicate;
    dataset::TDataSetNotifyEvent OnSysNewRecord;
    dataset::TDataSetNotifyEvent OnSysBeforePost;
    dataset::TDataSetNotifyEvent OnSysBeforeEdit;
    dataset::TDataSetNotifyEvent OnSysBeforeDelete;
    // The rights of the user, checked before any handler of the change; a
    // refusal is raised. A hold of the handlers (dataset::THeldEvents,
    // batch mode) leaves it in place.
    TCheckRightsEvent OnSysCheckRights;

    // The event slots that the data layer's rules own (the TEventSlots
    // bits of BeforePost, AskBeforePost ...): a slot marked here holds
    // only the chain of rules registered through that API.
    unsigned RuleSlots() const { return m_ruleSlots; }
    void MarkRuleSlot(unsigned slot) { m_ruleSlots |= slot; }

    // Append mode: after every post the user continues in a new record.
    // Assigning the value it has already is a programming error.
    bool AppendMode() const { return m_appendMode; }
    void SetAppendMode(bool value);

    // The bookmark of the record whose edit began last; empty after every
    // scroll (so also while a new record is entered).
    const dataset::TBookmark& EditBookmark() const { return m_editBookmark; }

    TMarkedRows& MarkedRows() const { return *m_markedRows; }

    // The 1-based position of the record the cursor is on, also while a new
    // record is being inserted before it (0 without one). The duplication
    // reads the record before it without leaving the new record.
    int CursorRecNo();

    // True unless an OnIsInDTInterval handler says otherwise.
    bool IsInDTInterval();

    // The number of marked rows, or the table's record count without marks.
    int MarkedRecordCount();
    // Walk the marked rows when there are any, else all rows.
    void FirstMarked();
    void NextMarked();
    bool EofMarked();

    // Batch mode: controls disabled, filter, post confirmation, calculated
    // fields and flush off, every ordinary handler of the table and its
    // fields held (dataset::THeldEvents; the rights, the system events and
    // OnIsInDTInterval stay, so batch writes are still period-checked and
    // stamped). With Exclusive the
    // table is reopened in exclusive use of its database; while another
    // station uses it the user is asked "Zkusit znovu ?" until it succeeds
    // or he cancels. Answers false (state restored) when the batch could not
    // begin. A batch already open is a programming error.
    bool OpenForBatch(bool exclusive);
    // Ends the batch: the table leaves exclusive use and is filtered and
    // open as before, the handlers work again.
    void CloseForBatch();
    bool InBatch() const { return m_held != nullptr; }

    // Writes that belong to the next save of the record being edited (its
    // memo texts, kept elsewhere): RunPendingWrites runs them inside the
    // save's unit of work. They stay until a save commits, so a refused
    // save runs them again on the user's next attempt; a cancel drops them.
    void AddPendingWrite(std::function<void()> write);
    bool HasPendingWrites() const { return !m_pendingWrites.empty(); }
    void RunPendingWrites();

protected:
    void DoBeforeInsert() override;
    void DoOnNewRecord() override;
    void DoBeforeEdit() override;
    void DoAskBeforePost() override;
    void DoAskBeforeDelete() override;
    void DoBeforePost() override;
    void DoAfterPost() override;
    void DoAfterCancel() override;
    void DoAfterDelete() override;
    void DoBeforeDelete() override;
    void DoAfterScroll() override;
    bool AskDecision(const dataset::TRefusal& question, bool& yes) override;

private:
    void Flush();
    void CheckRights(TTableChange change);
    // Opens the table in exclusive use; true when it is open exclusively.
    bool ReopenExclusive();

    QString m_displayLabel;
    bool m_initNullValues = true;
    QString m_advFilterDfmText;
    TExMode m_exMode = 0;
    bool m_flushAfterPost = true;
    bool m_confirmUsrDelete = true;
    bool m_confirmUsrPost = true;
    bool m_appendMode = false;
    bool m_walkMarked = false;  // FirstMarked began a walk over the marks
    unsigned m_ruleSlots = 0;
    dataset::TBookmark m_editBookmark;
    std::unique_ptr<TMarkedRows> m_markedRows;

    struct TBatchState {
        bool filtered = false;
        bool active = false;
        bool exclusive = false;
        bool confirmUsrPost = false;
        bool autoCalcFields = false;
        bool flushAfterPost = false;
    };
    TBatchState m_batch;
    std::unique_ptr<dataset::THeldEvents> m_held;  // the batch's hold of the handlers
    std::vector<std::function<void()>> m_pendingWrites;
};

}  // namespace pelorn
