#pragma once

#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TField.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace pelorn::dataset {

class FilterExpr;
class TRefusal;
class TSaveUnit;

// The events a hold keeps from running (THeldEvents). The handlers stay in
// their slots: a rule added during the hold is kept, nothing has to be put
// back, and a handler is never moved while it runs.
enum THeldEvent : unsigned {
    heFieldValidate = 1u << 0,  // the fields' OnValidate
    heFieldChange = 1u << 1,    // the fields' OnChange
    heFieldText = 1u << 2,      // the fields' OnGetText and OnSetText
    heCalcFields = 1u << 3,     // OnCalcFields (lookup fields are still computed)
    heCancel = 1u << 4,         // BeforeCancel and AfterCancel
    heScroll = 1u << 5,         // BeforeScroll and AfterScroll
    heNewRecord = 1u << 6,      // BeforeInsert and OnNewRecord
    heBeforeEdit = 1u << 7,     // BeforeEdit
    heAskBeforeSave = 1u << 8,  // AskBeforePost and AskBeforeDelete
    heBeforeWrite = 1u << 9,    // BeforePost and BeforeDelete
    heAfterWrite = 1u << 10,    // AfterPostInUnit and AfterDeleteInUnit
    heAfterCommit = 1u << 11,   // AfterPost and AfterDelete
    // Open and close, AfterInsert and AfterEdit.
    heOther = 1u << 12,
    // The error handlers (OnEditError, OnPostError, OnDeleteError): a write
    // the engine refuses reaches the caller as it was raised.
    heWriteError = 1u << 13,
    heFieldRules = heFieldValidate | heFieldChange,
    // Every handler of the data set and its fields but BeforeRefresh,
    // AfterRefresh and OnFilterRecord (work that must see every row turns
    // the filter off).
    heAll = (1u << 14) - 1,
};

// One record: a value per field of the dataset (calculated and lookup
// fields included) and the record's bookmark.
struct TRecordBuffer {
    std::vector<QVariant> values;
    TBookmark bookmark;
};

// A field as the storage describes it, before a TField exists for it.
struct TFieldDef {
    QString name;
    TFieldType type = TFieldType::ftString;
    int size = 0;
    bool required = false;
};

// The dataset base: a current record, a state, fields with their rules,
// events before and after each step in the platform's order, filters,
// bookmarks and the notification of data sources.
//
// Descendants supply a cursor through the Internal* operations; the base
// runs the protocol around them (states, events, filter, calculated fields,
// notifications). All work happens in the GUI thread.
class TDataSet {
public:
    TDataSet();
    TDataSet(const TDataSet&) = delete;
    TDataSet& operator=(const TDataSet&) = delete;
    virtual ~TDataSet();

    // The component name, used in messages ("taFirma").
    const QString& Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    int Tag() const { return m_tag; }
    void SetTag(int tag) { m_tag = tag; }

    // Opening and closing. Open runs BeforeOpen, opens the cursor, goes to
    // the first record, then AfterOpen and (with a record) AfterScroll.
    void Open();
    void Close();
    bool Active() const { return m_state != TDataSetState::dsInactive; }
    void SetActive(bool value) { value ? Open() : Close(); }
    TDataSetState State() const { return m_state; }
    bool Modified() const { return m_modified; }
    // True when the dataset lets records be inserted, edited and deleted.
    virtual bool CanModify() const { return !m_readOnly; }
    bool ReadOnly() const { return m_readOnly; }
    void SetReadOnly(bool value) { m_readOnly = value; }

    // Navigation. Each posts or cancels a pending edit first
    // (CheckBrowseMode) and runs BeforeScroll/AfterScroll.
    void First();
    void Last();
    void Next() { MoveBy(1); }
    void Prior() { MoveBy(-1); }
    // Moves up to Distance records; returns how many it moved (negative
    // when moving back).
    int MoveBy(int distance);
    bool Eof() const { return m_eof; }
    bool Bof() const { return m_bof; }
    bool IsEmpty() const;
    // Number of records the dataset shows (filter and range applied).
    int RecordCount();
    // 1-based position of the current record; 0 without one.
    int RecNo();
    // Whether the current record is the last of the view: one read of the
    // view's end, not a count of the rows before it.
    bool AtLastRecord();

    // Modification, in the platform's order of events. Post and Delete are
    // each one unit of work with every write their events make (TSaveUnit,
    // SaveUnit.h, gives the order): a failure rolls all of it back and
    // leaves the dataset as it was before the call (a post in edit or
    // insert state with the values typed, a delete on its record); a lock
    // held by another station is refused (ERefused, Refusal.h) with the
    // holder's name and station.
    //
    // Before the unit begins, an outermost Post or Delete runs its
    // before-save phase (DoAskBeforePost, DoAskBeforeDelete, the events
    // AskBeforePost and AskBeforeDelete): the questions and offers, while
    // nothing is locked for writing, so that an open question never holds
    // up another station. A silent abort there ends the operation with the
    // record as it was. A save nested in another one (a rule storing a
    // master row) has no such phase: nobody is asked inside a unit.
    //
    // Inside the unit no rule asks: one that needs the user's decision
    // raises a decision refusal (TRefusal::Confirm, TRefusal::Choose).
    // The unit rolls back; the outermost operation asks the question
    // (AskDecision), records the answer (Decision) and runs the unit again,
    // so the rule finds the answer; "no" to a confirmation ends in a silent
    // abort with the record as it was. A dataset that cannot ask, or a
    // question already answered, lets the refusal go to the caller.
    void Insert();
    void Append();
    void Edit();
    void Post();
    void Cancel();
    void Delete();
    // The user's answer to a decision of the post or delete under way
    // (see above), or none. A nested save reads the answers of the save
    // it is part of. Decide records one: a question asked in the
    // before-save phase answers a rule of the unit in advance. Answers live
    // as long as the outermost Post or Delete that they belong to.
    std::optional<bool> Decision(const QString& code) const;
    void Decide(const QString& code, bool yes);
    // The unit of work of the post or delete under way on this dataset, or
    // null outside one and once it has ended (AfterPost, AfterDelete). A
    // rule that writes another database joins it here.
    TSaveUnit* SaveUnit() const;
    // Re-reads the records; the current record stays current when it still exists.
    void Refresh();
    // A number that stands for the values the fields read now, while they
    // read the current record in browse state: it changes whenever that
    // record's values may change (a step, a refresh, an edit, a post, a
    // reopen), and no other data set and no later record of this one ever
    // has the same. 0 while the fields read anything else (no record, edit
    // or insert, a key, a calculation or filter, a peeked record, a value
    // being validated). Equal non-zero numbers: every field reads the same.
    quint64 RowEpoch() const
    {
        return m_state == TDataSetState::dsBrowse && m_hasCurrent && !m_peekBuffer && !m_validating ? m_rowEpoch : 0;
    }
    // Posts a modified pending record, cancels an unmodified one.
    void CheckBrowseMode();
    // Asks the data links to write their controls' values into the fields.
    void UpdateRecord();

    // Fields.
    int FieldCount() const { return static_cast<int>(m_fields.size()); }
    TField* Fields(int index) const { return m_fields.at(index).get(); }
    // The field of that name (case-insensitive) or an EDatabaseError
    // "Položka 'X' nenalezena".
    TField* FieldByName(const QString& name) const;
    TField* FindField(const QString& name) const;
    QVariant FieldValue(const QString& name) const { return FieldByName(name)->Value(); }
    void SetFieldValue(const QString& name, const QVariant& value) { FieldByName(name)->SetValue(value); }
    // The field's value as a rule sets it, without the field's OnValidate
    // and OnChange (TField::SetValueQuietly).
    void SetFieldValueQuietly(const QString& name, const QVariant& value) { FieldByName(name)->SetValueQuietly(value); }
    // Fields named in a ";"-separated list, in list order; throws for an unknown name.
    std::vector<TField*> FieldList(const QString& names) const;
    const std::vector<TFieldDef>& FieldDefs();
    // Adds a field; the dataset owns it. Fields are added while the dataset
    // is closed. A data field of a name the storage has binds to it at open;
    // data fields not added are created at open with their default kind.
    TField* AddField(std::unique_ptr<TField> field);
    TField* AddCalcField(const QString& name, TFieldType type, int size = 0);
    TField* AddLookupField(const QString& name, TFieldType type, int size, const QString& keyFields,
                           TDataSet* lookupDataSet, const QString& lookupKeyFields, const QString& lookupResultField);
    // Creates the data fields from the field definitions without opening.
    void CreateFields();
    bool AutoCalcFields() const { return m_autoCalcFields; }
    void SetAutoCalcFields(bool value) { m_autoCalcFields = value; }

    // Filtering. Filter is an expression ("Nazev = 'A*' and Datum >= '1.1.2008'")
    // applied while Filtered; OnFilterRecord runs too while Filtered.
    const QString& Filter() const { return m_filterText; }
    void SetFilter(const QString& text);
    bool Filtered() const { return m_filtered; }
    void SetFiltered(bool value);
    TFilterOptions FilterOptions() const { return m_filterOptions; }
    void SetFilterOptions(TFilterOptions options);
    TFilterRecordEvent OnFilterRecord() const { return m_onFilterRecord; }
    // Setting the handler re-applies an active filter.
    void SetOnFilterRecord(TFilterRecordEvent handler);

    // Searching. KeyFields is a ";"-separated list; KeyValues a value, or a
    // QVariantList with one value per field. Locate makes the found record
    // current; Lookup returns the result fields' values (a QVariantList for
    // several) of the record found, or NULL, without moving.
    bool Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options = 0);
    QVariant Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields);
    // The fast search's step: from the current record on (that record
    // first), in the view's order, the first record whose text field
    // begins with Prefix without regard to case becomes current; when none
    // does, the position stays and false is returned. A data set over an
    // engine table asks the engine through the field's index and an
    // ordered query, so the cost follows the matching records, not the
    // size of the table; the others step through their records.
    bool LocatePrefixFrom(const QString& fieldName, const QString& prefix);

    // Bookmarks.
    TBookmark GetBookmark() const;
    void GotoBookmark(const TBookmark& bookmark);
    bool BookmarkValid(const TBookmark& bookmark);
    // Negative, zero or positive as A lies before, at or after B in the
    // bookmark order (the record key order); an empty bookmark is lowest.
    virtual int CompareBookmarks(const TBookmark& a, const TBookmark& b) const;
    static QString BookmarkToText(const TBookmark& bookmark);
    static TBookmark TextToBookmark(const QString& text);

    // Controls. While disabled, data sources hear nothing; enabling the
    // last level tells them the data set changed.
    void DisableControls();
    void EnableControls();
    bool ControlsDisabled() const { return m_disableCount > 0; }

    // Index keys (for datasets with index orders). SetKey enters dsSetKey:
    // the fields then take the values of the key being looked for;
    // GotoKey makes the record with that key current.
    void SetKey();
    bool GotoKey();
    void GotoNearest();
    bool FindKey(const QVariantList& values);
    void FindNearest(const QVariantList& values);
    // The fields of the current order (";"-separated); empty: none.
    virtual QString IndexFieldList() const { return QString(); }

    // Reads up to Count records of the view from the 0-based position First
    // on, without moving the current record and without events (for
    // grids and models that show many rows).
    void PeekRecords(int first, int count, std::vector<TRecordBuffer>& out);
    // The 1-based position of Rec, a record of the view (as RecNo answers
    // for the current one), when the data set tells it without counting
    // more than about Bound rows: a position it knows, or a record within
    // Bound rows of either end of the view; 0 otherwise. A negative Bound
    // counts whatever the distance (RecNo of any record of the view). A
    // data set without a cheaper way answers as RecNo.
    int RecNoNear(const TRecordBuffer& rec, int bound);
    // Reads up to Count records of the view at the offsets From, From + 1 ...
    // from the record Anchor (a record of the view at offset 0; negative
    // offsets lie before it), without moving the current record and without
    // events; for a grid that shows the rows around a record whose position
    // it does not know. Answers the offset of the first record read: more
    // than From when the view begins after From; fewer records than asked
    // come where the view ends. A read that reaches an end of the view lets
    // the data set know Anchor's position (RecNoNear then tells it).
    int PeekRecordsNear(const TRecordBuffer& anchor, int from, int count, std::vector<TRecordBuffer>& out);
    // Runs Fn while the fields read Rec instead of the current record
    // (in browse, edit and insert; the edit buffer stays as it is); for
    // painting rows other than the current one.
    void WithRecord(const TRecordBuffer& rec, const std::function<void()>& fn);

    // Data sources attached to this dataset (registered by TDataSource).
    void AttachDataSource(TDataSource* source);
    void DetachDataSource(TDataSource* source);
    // Sends an event to the data sources unless the controls are disabled.
    void DataEvent(TDataEvent event, TField* field = nullptr, int info = 0);

    // Events.
    TDataSetNotifyEvent BeforeOpen, AfterOpen, BeforeClose, AfterClose;
    TDataSetNotifyEvent BeforeInsert, AfterInsert, BeforeEdit, AfterEdit;
    TDataSetNotifyEvent BeforePost, AfterPost, BeforeCancel, AfterCancel;
    TDataSetNotifyEvent BeforeDelete, AfterDelete, BeforeScroll, AfterScroll;
    // After the record is written or deleted, inside the save's unit of
    // work, before it commits: the writes that follow from the stored
    // record. The fields still read the record (in a post its new values,
    // OldValue the values its edit began with). AfterPost and AfterDelete
    // run after the commit and change no stored data.
    TDataSetNotifyEvent AfterPostInUnit, AfterDeleteInUnit;
    // The before-save phase of an outermost Post or Delete, before its unit
    // of work: questions and offers, never a write.
    TDataSetNotifyEvent AskBeforePost, AskBeforeDelete;
    TDataSetNotifyEvent BeforeRefresh, AfterRefresh;
    TDataSetNotifyEvent OnNewRecord, OnCalcFields;
    // A write of the record that the engine refuses (a key another record
    // holds, a record another station holds) in an outermost Post or
    // Delete reaches OnPostError or OnDeleteError once the unit has rolled
    // back, so that nothing is held while the handler asks; daRetry runs the
    // whole save again from its start, and a decision the handler raises is
    // asked as a rule's is. A save nested in another unit handles it there.
    TDataSetErrorEvent OnEditError, OnPostError, OnDeleteError;

    // Whether the events of a group (THeldEvent) are held.
    bool EventsHeld(unsigned events) const { return (m_heldEvents & events) != 0; }
    // Whether the last outermost post or delete that failed did so in the
    // record's own write (a key another record holds, a record another
    // station holds), not in a rule's.
    bool OwnWriteFailed() const { return m_ownWriteFailed; }

    // For TField: the value of a field in the active record buffer.
    QVariant GetFieldValue(const TField* field) const;
    // The same value where it lies, for reading it at once: it changes
    // with the record buffer (a move, an edit, a post).
    const QVariant& FieldValueRef(const TField* field) const;
    QVariant GetOldFieldValue(const TField* field) const;
    // Stores a converted value in the active record after the checks;
    // RunHandlers false leaves the field's OnValidate and OnChange out.
    void SetFieldValueChecked(TField* field, const QVariant& converted, bool runHandlers = true);
    // The record buffer that fields currently address.
    const TRecordBuffer* ActiveBuffer() const;

protected:
    // The cursor, supplied by descendants. Positioning operations fill Rec
    // with the data fields' values and the bookmark and return false when
    // there is no such record. Next and Prior move from the cursor's own
    // position, which is the record last returned.
    virtual void InternalInitFieldDefs(std::vector<TFieldDef>& defs) = 0;
    virtual void InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual bool InternalFirst(TRecordBuffer& rec) = 0;
    virtual bool InternalLast(TRecordBuffer& rec) = 0;
    virtual bool InternalNext(TRecordBuffer& rec) = 0;
    virtual bool InternalPrior(TRecordBuffer& rec) = 0;
    // Positions the cursor on the record of the bookmark.
    virtual bool InternalGotoBookmark(const TBookmark& bookmark, TRecordBuffer& rec) = 0;
    // Positions the cursor on the record just stored, found by its
    // bookmark. The default is InternalGotoBookmark; a dataset that keeps a
    // window of rows may keep the rows around it when the record kept its
    // place in the order.
    virtual bool InternalGotoPosted(const TBookmark& bookmark, TRecordBuffer& rec);
    // Prepares the current record for editing (takes a lock, re-reads it
    // into Rec). The default does nothing.
    virtual void InternalEdit(TRecordBuffer& rec);
    // Makes the dataset's storage a part of the save's unit of work before
    // any event of a post or delete runs. The default does nothing.
    virtual void InternalBeginSave(TSaveUnit& unit);
    // Writes the record (new or edited) and sets its bookmark. Inside the
    // save's unit; what InternalEdit took is released after the commit.
    virtual void InternalPost(TRecordBuffer& rec, bool inserting) = 0;
    // Releases what InternalEdit took. The default does nothing.
    virtual void InternalCancel();
    // Deletes the current record.
    virtual void InternalDelete(const TRecordBuffer& rec) = 0;
    virtual void InternalRefresh();
    // Finds the first record of the view (in its order, filter applied)
    // whose fields match, without moving the cursor. The default walks the
    // view and puts the cursor back.
    virtual bool InternalFindRecord(const std::vector<TField*>& fields, const QVariantList& values,
                                    TLocateOptions options, TRecordBuffer& rec);
    // LocatePrefixFrom's search without moving: true and Rec when a record
    // is found, false when none is. Handled false: this data set cannot
    // ask for it, and the base steps through the records instead.
    virtual bool InternalFindPrefixFrom(const TField* field, const QString& prefix, TRecordBuffer& rec, bool& handled);
    // Positions on the first record whose index key is >= the values.
    virtual bool InternalFindNearest(const QVariantList& values, TRecordBuffer& rec);
    // Reads records of the view by position; the default walks the view.
    virtual void InternalPeekRecords(int first, int count, std::vector<TRecordBuffer>& out);
    // Counts or positions; the defaults walk the view.
    virtual int InternalRecordCount();
    virtual int InternalRecNo(const TRecordBuffer& current);
    virtual int InternalRecNoNear(const TRecordBuffer& rec, int bound);
    virtual int InternalPeekRecordsNear(const TRecordBuffer& anchor, int from, int count,
                                        std::vector<TRecordBuffer>& out);
    // Called when the filter or its options changed while open; a
    // descendant that evaluates the filter itself rebuilds its view.
    virtual void InternalFilterChanged() {}
    // Whether the descendant applies the filter expression itself (then the
    // base only runs OnFilterRecord).
    virtual bool FilterExpressionHandled() const { return false; }

    // Closes without running any event: a descendant's destructor calls it
    // (the handlers' owners may be gone already).
    void CloseForDestruction();
    // For descendants: whether a fetched record passes the filter (computes
    // calculated fields first).
    bool RecordAccepted(TRecordBuffer& rec);
    // Computes calculated and lookup fields of a record.
    void CalculateFields(TRecordBuffer& rec);
    // The filter expression when Filtered and not empty, else null.
    const FilterExpr* ActiveFilterExpr() const;
    // Field values of a record by field index.
    TRecordBuffer NewBuffer() const;
    // Re-reads the current record from the cursor after an outside change
    // (master change, range, index order): goes to the first record.
    void ResyncFirst();
    // Runs Op; on a database or engine error the handler decides (retry,
    // abort, fail); other exceptions pass untouched.
    void CheckOperation(const std::function<void()>& op, const TDataSetErrorEvent& handler);
    void CheckActive() const;
    void SetState(TDataSetState state);
    // Whether a value comparison matches for Locate and filters.
    static bool ValuesMatch(const TField* field, const QVariant& fieldValue, const QVariant& key,
                            TLocateOptions options);
    // The steps around each operation, in the platform's order; a
    // descendant overrides them to add its own before or after calling them.
    virtual void DoBeforeInsert();
    virtual void DoOnNewRecord();
    virtual void DoAfterInsert();
    virtual void DoBeforeEdit();
    virtual void DoAfterEdit();
    virtual void DoAskBeforePost();
    virtual void DoAskBeforeDelete();
    virtual void DoBeforePost();
    virtual void DoAfterPostInUnit();
    virtual void DoAfterPost();
    virtual void DoBeforeCancel();
    virtual void DoAfterCancel();
    virtual void DoBeforeDelete();
    virtual void DoAfterDeleteInUnit();
    virtual void DoAfterDelete();
    virtual void DoBeforeScroll();
    virtual void DoAfterScroll();
    // Asks the user the question of a decision refusal; false when this
    // dataset cannot ask (the refusal then goes to the caller of Post or
    // Delete). The base cannot.
    virtual bool AskDecision(const TRefusal& question, bool& yes);
    bool HasCurrent() const { return m_hasCurrent; }
    // The current record; the writable one counts as a change (RowEpoch).
    TRecordBuffer& CurrentBuffer()
    {
        NewRowEpoch();
        return m_current;
    }
    const TRecordBuffer& CurrentBuffer() const { return m_current; }
    // Key buffer of dsSetKey.
    const TRecordBuffer& KeyBuffer() const { return m_keyBuffer; }

    TDataSetState m_state = TDataSetState::dsInactive;

private:
    friend class TSaveUnit;
    friend class THeldEvents;
    // Runs the handler unless its group (a THeldEvent; 0 for none) is held.
    void Fire(const TDataSetNotifyEvent& event, unsigned group);
    void Hold(unsigned events, int by);
    // Runs Save inside the unit; a lock held by another station becomes
    // the refusal that names him.
    static void RunInUnit(const std::function<void()>& save);
    // Runs the step Run (DoAfterPost, DoAfterDelete) of a nested save once
    // the outermost unit has committed, with Slot holding Handler, the
    // handler attached while the save ran, and put back afterwards.
    void RunDeferredEvent(TDataSetNotifyEvent& slot, const TDataSetNotifyEvent& handler,
                          const std::function<void()>& run);
    // One attempt of a post or delete: its unit of work and what follows
    // the commit.
    void PostInUnit(bool* writeFailed = nullptr);
    // WriteFailed (outermost saves only) is set when the record's own write
    // failed: the error handler then runs once the unit has rolled back.
    void DeleteInUnit(bool* writeFailed = nullptr);
    // Runs Attempt until it ends without a decision refusal: each decision
    // is asked, answered and recorded before the next attempt. Stored tells
    // whether an attempt got past its commit (no attempt follows that).
    void RetryWithDecisions(const std::function<void()>& attempt, const std::function<bool()>& stored);
    // True when the handler asked for a retry; aborts silently on daAbort.
    bool HandleOperationError(const std::exception& e, const TDataSetErrorEvent& handler);
    // Fetches through the filter: the next accepted record in a direction.
    bool FetchAccepted(bool forward, TRecordBuffer& rec);
    bool FetchFirstAccepted(bool fromEnd, TRecordBuffer& rec);
    // Makes a record that a search found current (read again through its
    // bookmark when the cursor can) and tells the data sources; the
    // searches run BeforeScroll before they look.
    void MakeFoundCurrent(TRecordBuffer rec);
    void SetCurrent(TRecordBuffer rec);
    void ClearCurrent();
    // The current record's values may change: RowEpoch answers a new number.
    void NewRowEpoch();
    void BeginInsertAppend(bool append);
    void ParseFilter();
    void RefilterView();
    void CheckRequiredFields();
    void ApplyFieldDefs();
    std::unique_ptr<TField> CreateDefaultField(const TFieldDef& def);
    void ResyncCursor();
    bool HasCalcFields() const;
    // The calculated and lookup fields, listed for CalculateFields.
    void CollectCalcFields();

    QString m_name;
    int m_tag = 0;
    TSaveUnit* m_saveUnit = nullptr;  // not owned; the unit of the post or delete under way
    // The user's answers to the decisions of the post or delete under way.
    QHash<QString, bool> m_decisions;
    // How many holds keep each THeldEvent group, by bit, and the groups held.
    std::array<int, 14> m_holds{};  // a count per THeldEvent bit
    unsigned m_heldEvents = 0;
    bool m_ownWriteFailed = false;
    bool m_readOnly = false;
    bool m_modified = false;
    bool m_eof = true;
    bool m_bof = true;
    bool m_autoCalcFields = true;
    bool m_fieldDefsRead = false;
    bool m_destroying = false;
    bool m_hasCalcFields = false;
    int m_disableCount = 0;
    TDataSetState m_disableState = TDataSetState::dsInactive;
    bool m_disabledEventPending = false;

    std::vector<std::unique_ptr<TField>> m_fields;
    // FindField's look-up of m_fields by the name as written and by its
    // case-folded form (the first field of each); fields are only ever
    // added, and those added since the last look-up join it then.
    mutable QHash<QString, TField*> m_fieldsByName;
    mutable QHash<QString, TField*> m_fieldsByFoldedName;
    mutable size_t m_fieldsNamed = 0;
    // The last field found for a name text by where its characters lie: the
    // rules name fields by literals, whose characters never move, so most
    // look-ups end here after one comparison of the name (which also makes
    // a reused address of another text harmless).
    struct TFieldNameHit {
        const QChar* Chars = nullptr;
        TField* Field = nullptr;
    };
    static constexpr size_t kFieldNameHits = 128;
    mutable std::array<TFieldNameHit, kFieldNameHits> m_fieldNameHits{};
    std::vector<TFieldDef> m_fieldDefs;
    // What CalculateFields works through, listed when the data set opens:
    // the calculated fields' indexes and the lookup fields with the key
    // fields their names found.
    struct TLookupCalc {
        TField* Field = nullptr;
        QString KeyFields;
        std::vector<TField*> Keys;
        bool KeysFound = false;
    };
    std::vector<int> m_calcFields;
    std::vector<TLookupCalc> m_lookupCalcs;
    size_t m_calcFieldsOf = 0;                // the number of fields the lists were made of
    std::vector<TDataSource*> m_dataSources;  // not owned

    bool m_hasCurrent = false;
    quint64 m_rowEpoch = 0;  // see RowEpoch
    TRecordBuffer m_current;
    TRecordBuffer m_scratch;                      // the next record while a walk fetches it
    TRecordBuffer m_edit;                         // the record being edited or inserted
    TRecordBuffer m_old;                          // the record as it was when the edit began
    TRecordBuffer m_keyBuffer;                    // dsSetKey
    TRecordBuffer* m_calcBuffer = nullptr;        // dsCalcFields and dsFilter
    const TRecordBuffer* m_peekBuffer = nullptr;  // WithRecord
    TDataSetState m_stateBeforeCalc = TDataSetState::dsInactive;
    TField* m_validating = nullptr;
    QVariant m_validatingValue;

    QString m_filterText;
    bool m_filtered = false;
    TFilterOptions m_filterOptions = 0;
    TFilterRecordEvent m_onFilterRecord;
    std::unique_ptr<FilterExpr> m_filterExpr;
};

// Holds events of a data set and its fields for its lifetime: for work of
// the program's own that moves through records or writes values nobody
// typed (a maintenance batch, a total stored in its master row, a record
// already written by a bound statement). Holds nest and may end in any
// order; an event runs again once no hold keeps it. What no handler does
// stays: the rights and the system events of a table, the save's unit of
// work, the data sources' notifications.
class THeldEvents {
public:
    THeldEvents(TDataSet& dataSet, unsigned events);
    THeldEvents(const THeldEvents&) = delete;
    THeldEvents& operator=(const THeldEvents&) = delete;
    ~THeldEvents();

private:
    TDataSet& m_dataSet;
    unsigned m_events;
};

}  // namespace pelorn::dataset
