/*
 * Implements navigation, editing, saving, filtering and searching for datasets on top of Internal*
 * steps that a derived class supplies. Rows fetched from storage pass RecordAccepted, which
 * computes calculated fields and applies the filter, before SetCurrent makes one current. The
 * state decides through ActiveBuffer which buffer a field reads; edits collect in m_edit until
 * Post stores them within a TSaveUnit and rereads the row. Scans share one storage cursor with the
 * current record, so a scan that must not move it ends with ResyncCursor. Navigation first calls
 * CheckBrowseMode, which posts or cancels a pending edit.
 */
#include "platform/dataset/TDataSet.h"

#include "platform/dataset/FilterExpr.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TDataSource.h"

#include "platform/db/EngineError.h"

#include <QCollator>
#include <QLocale>

#include <algorithm>
#include <atomic>
#include <utility>

namespace pelorn::dataset {

namespace {

// The two states in which m_edit holds a record that Post can store. dsSetKey is not one of them:
// its values go to m_keyBuffer and serve a search.
bool isEditing(TDataSetState s) { return s == TDataSetState::dsEdit || s == TDataSetState::dsInsert; }

// Switches the dataset into a transient state for one record and back.
class TransientState {
public:
    // Writes the state directly instead of through SetState, so that reading a row raises no
    // deUpdateState and leaves m_modified alone. The destructor puts both values back also when a
    // handler raises, and because it restores what it found, scopes can nest.
    TransientState(TDataSetState& state, TRecordBuffer*& buffer, TDataSetState transient, TRecordBuffer* rec)
        : m_state(state), m_buffer(buffer), m_savedState(state), m_savedBuffer(buffer)
    {
        m_state = transient;
        m_buffer = rec;
    }
    ~TransientState()
    {
        m_state = m_savedState;
        m_buffer = m_savedBuffer;
    }
    TransientState(const TransientState&) = delete;
    TransientState& operator=(const TransientState&) = delete;

private:
    TDataSetState& m_state;
    TRecordBuffer*& m_buffer;
    TDataSetState m_savedState;
    TRecordBuffer* m_savedBuffer;
};

// Brings search values to one entry per key field. A single field may come with its bare value;
// two or more need a list. A bare 5 for two fields converts to an empty list and is refused with
// the counts 0 and 2, instead of pairing values with the wrong fields.
QVariantList keyList(const QVariant& values, int count)
{
    if (count == 1 && values.typeId() != QMetaType::QVariantList)
        return {values};
    QVariantList list = values.toList();
    if (list.size() != count) {
        throw EDatabaseError(
            QStringLiteral("Počet hledaných hodnot (%1) neodpovídá počtu položek (%2)").arg(list.size()).arg(count));
    }
    return list;
}

}  // namespace

TDataSet::TDataSet() = default;

TDataSet::~TDataSet()
{
    // Units under way keep plain pointers to this dataset, as written and as owner of after-commit
    // work. They are dropped first, so that a later rollback or commit does not reach a destroyed
    // object.
    TSaveUnit::Forget(*this);
    // The loop runs over a copy, so a source that detaches itself during the call cannot disturb
    // it.
    for (TDataSource* source : std::vector<TDataSource*>(m_dataSources))
        source->DataSetDestroyed();
}

// ---------------------------------------------------------------- fields

TField* TDataSet::FindField(const QString& name) const
{
    // The rules name fields as they are defined: the name as written finds
    // them; a name written otherwise is compared without case (the first
    // field of either kind wins, as a walk over the fields in their order
    // would find it). The rules look fields up by name all the time, so
    // both are hashed rather than walked, and a name text found before is
    // found again where its characters lie.
    const quintptr at = quintptr(name.constData());
    // The slot follows from the address of the name's characters, so a literal used repeatedly
    // meets its own slot again. The address alone proves nothing, since freed memory may hold
    // another name later; hence the comparison of the text as well.
    TFieldNameHit& hit = m_fieldNameHits[((at >> 1) ^ (at >> 8)) % kFieldNameHits];
    if (hit.Chars == name.constData() && hit.Field->FieldName() == name)
        return hit.Field;
    // More hashed names than fields means that the field list has shrunk, so both hashes start
    // anew. Otherwise the loop below enters just the fields added since the last call.
    if (m_fieldsNamed > m_fields.size()) {
        m_fieldsByName.clear();
        m_fieldsByFoldedName.clear();
        m_fieldsNamed = 0;
    }
    for (; m_fieldsNamed < m_fields.size(); ++m_fieldsNamed) {
        TField* f = m_fields[m_fieldsNamed].get();
        if (!m_fieldsByName.contains(f->FieldName()))
            m_fieldsByName.insert(f->FieldName(), f);
        const QString folded = f->FieldName().toCaseFolded();
        if (!m_fieldsByFoldedName.contains(folded))
            m_fieldsByFoldedName.insert(folded, f);
    }
    if (const auto found = m_fieldsByName.constFind(name); found != m_fieldsByName.constEnd()) {
        hit = {name.constData(), *found};
        return *found;
    }
    // A field found only by its folded name is not put into the hit slot: the slot is checked by
    // exact name and would not answer for this spelling.
    if (const auto found = m_fieldsByFoldedName.constFind(name.toCaseFolded());
        found != m_fieldsByFoldedName.constEnd())
        return *found;
    return nullptr;
}

TField* TDataSet::FieldByName(const QString& name) const
{
    TField* f = FindField(name);
    if (!f)
        throw EDatabaseError(QStringLiteral("Položka '%1' nenalezena").arg(name));
    return f;
}

// Splits a list such as "Kod; Nazev;" into two fields, skipping empty parts and trimming blanks;
// an unknown name raises. The order of the names is kept, because searches pair the fields with
// key values by position.
std::vector<TField*> TDataSet::FieldList(const QString& names) const
{
    std::vector<TField*> list;
    for (const QString& n : names.split(QLatin1Char(';'), Qt::SkipEmptyParts))
        list.push_back(FieldByName(n.trimmed()));
    return list;
}

// The definitions are read once and kept until Open or CreateFields clears the flag. The flag is
// set after the read, so a read that raises is repeated at the next call.
const std::vector<TFieldDef>& TDataSet::FieldDefs()
{
    if (!m_fieldDefsRead) {
        m_fieldDefs.clear();
        InternalInitFieldDefs(m_fieldDefs);
        m_fieldDefsRead = true;
    }
    return m_fieldDefs;
}

// A field's index is its position in m_fields and also its place in the values of a record buffer.
// Fields are therefore added only while the dataset is closed; an open one has buffers sized for
// the old number of fields.
TField* TDataSet::AddField(std::unique_ptr<TField> field)
{
    if (Active())
        throw EDatabaseError(QStringLiteral("Položky lze přidávat jen do zavřené datové sady"));
    // FindField also compares without case, so "kod" is refused when "Kod" exists.
    if (FindField(field->FieldName())) {
        throw EDatabaseError(QStringLiteral("Položka '%1' už v datové sadě je").arg(field->FieldName()));
    }
    field->m_dataSet = this;
    field->m_index = static_cast<int>(m_fields.size());
    m_fields.push_back(std::move(field));
    return m_fields.back().get();
}

// Makes a field of the class that fits the type but does not add it: the caller gives it an index
// and puts it into m_fields. Only texts and memos take the size of the definition.
std::unique_ptr<TField> TDataSet::CreateDefaultField(const TFieldDef& def)
{
    std::unique_ptr<TField> f;
    switch (def.type) {
        case TFieldType::ftString:
            f = std::make_unique<TStringField>(this, def.name, def.size);
            break;
        case TFieldType::ftSmallint:
            f = std::make_unique<TSmallintField>(this, def.name);
            break;
        case TFieldType::ftInteger:
            f = std::make_unique<TIntegerField>(this, def.name);
            break;
        case TFieldType::ftLargeint:
            f = std::make_unique<TLargeintField>(this, def.name);
            break;
        case TFieldType::ftBoolean:
            f = std::make_unique<TBooleanField>(this, def.name);
            break;
        case TFieldType::ftFloat:
            f = std::make_unique<TFloatField>(this, def.name);
            break;
        case TFieldType::ftCurrency:
            f = std::make_unique<TCurrencyField>(this, def.name);
            break;
        case TFieldType::ftDate:
            f = std::make_unique<TDateField>(this, def.name);
            break;
        case TFieldType::ftTime:
            f = std::make_unique<TTimeField>(this, def.name);
            break;
        case TFieldType::ftDateTime:
            f = std::make_unique<TDateTimeField>(this, def.name);
            break;
        case TFieldType::ftMemo:
            f = std::make_unique<TMemoField>(this, def.name, def.size);
            break;
        case TFieldType::ftBlob:
            f = std::make_unique<TBlobField>(this, def.name);
            break;
        case TFieldType::ftUnknown:
            f = std::make_unique<TField>(this, def.name, TFieldType::ftUnknown, 0, TFieldKind::fkData);
            break;
    }
    f->SetRequired(def.required);
    return f;
}

// Begins as an ordinary data field and then changes its kind. The kind is what exempts it from the
// check against the stored columns, from the required check and from assignment by the user.
TField* TDataSet::AddCalcField(const QString& name, TFieldType type, int size)
{
    TFieldDef def{name, type, size, false};
    auto f = CreateDefaultField(def);
    f->m_kind = TFieldKind::fkCalculated;
    return AddField(std::move(f));
}

// The key fields are names in this dataset, the lookup key fields and the result field names in
// the other one. CalculateFields pairs the two key lists by position, so they must agree in number
// and order. The names are resolved when a value is first computed, not here.
TField* TDataSet::AddLookupField(const QString& name, TFieldType type, int size, const QString& keyFields,
                                 TDataSet* lookupDataSet, const QString& lookupKeyFields,
                                 const QString& lookupResultField)
{
    TFieldDef def{name, type, size, false};
    auto f = CreateDefaultField(def);
    f->m_kind = TFieldKind::fkLookup;
    f->SetKeyFields(keyFields);
    f->SetLookupDataSet(lookupDataSet);
    f->SetLookupKeyFields(lookupKeyFields);
    f->SetLookupResultField(lookupResultField);
    f->SetReadOnly(true);
    return AddField(std::move(f));
}

void TDataSet::CreateFields()
{
    if (Active())
        return;
    m_fieldDefsRead = false;
    ApplyFieldDefs();
}

// Merges the stored columns into the fields. A column without a field gets a default one, a data
// field that exists takes over the column's size, and afterwards each data field must have its
// column.
void TDataSet::ApplyFieldDefs()
{
    const std::vector<TFieldDef>& defs = FieldDefs();
    for (const TFieldDef& def : defs) {
        TField* existing = FindField(def.name);
        if (!existing) {
            auto f = CreateDefaultField(def);
            f->m_dataSet = this;
            f->m_index = static_cast<int>(m_fields.size());
            m_fields.push_back(std::move(f));
        } else if (existing->FieldKind() == TFieldKind::fkData) {
            // A calculated or lookup field that bears the name of a column is left untouched.
            existing->m_size = def.size;
        }
    }
    for (const auto& f : m_fields) {
        if (f->FieldKind() != TFieldKind::fkData)
            continue;
        // The check the other way round: a data field whose column the storage does not have stops
        // the opening here, before rows are read. Case is ignored, as in FindField.
        const bool known = std::any_of(defs.begin(), defs.end(), [&](const TFieldDef& d) {
            return d.name.compare(f->FieldName(), Qt::CaseInsensitive) == 0;
        });
        if (!known)
            throw EDatabaseError(QStringLiteral("Položka '%1' nenalezena").arg(f->FieldName()));
    }
}

// Asked for each row read, so an open dataset answers from the flag that Open computed. A closed
// one walks the fields, since they may still change. Lookup fields count as calculated here.
bool TDataSet::HasCalcFields() const
{
    if (Active())
        return m_hasCalcFields;
    return std::any_of(m_fields.begin(), m_fields.end(),
                       [](const auto& f) { return f->FieldKind() != TFieldKind::fkData; });
}

TRecordBuffer TDataSet::NewBuffer() const
{
    TRecordBuffer b;
    b.values.resize(m_fields.size());
    return b;
}

// Chooses the record that a field read means in the present state. Null, when the dataset is
// closed or has no current record, makes fields read as NULL. The row set by WithRecord counts in
// browse, edit and insert; while a row is calculated or filtered, that row is read instead.
const TRecordBuffer* TDataSet::ActiveBuffer() const
{
    switch (m_state) {
        case TDataSetState::dsInactive:
            return nullptr;
        case TDataSetState::dsBrowse:
            if (m_peekBuffer)
                return m_peekBuffer;
            return m_hasCurrent ? &m_current : nullptr;
        case TDataSetState::dsEdit:
        case TDataSetState::dsInsert:
            // A grid reading another row while a record is edited sees that
            // row, never the edit buffer.
            if (m_peekBuffer)
                return m_peekBuffer;
            return &m_edit;
        case TDataSetState::dsSetKey:
            return &m_keyBuffer;
        case TDataSetState::dsCalcFields:
        case TDataSetState::dsFilter:
            return m_calcBuffer;
    }
    return nullptr;
}

QVariant TDataSet::GetFieldValue(const TField* field) const { return FieldValueRef(field); }

// While OnValidate runs, the field under validation answers the proposed value although m_edit
// still holds the former one; other fields read as usual. The reference points into a buffer and
// must not be kept across a move or an assignment. No record, or an index outside the buffer,
// reads as NULL.
const QVariant& TDataSet::FieldValueRef(const TField* field) const
{
    static const QVariant none;
    if (field == m_validating)
        return m_validatingValue;
    const TRecordBuffer* b = ActiveBuffer();
    if (!b || field->Index() < 0 || field->Index() >= static_cast<int>(b->values.size()))
        return none;
    return b->values[field->Index()];
}

// During an edit this is the value the record had when Edit began, during an insert NULL,
// otherwise the present value. The state stays dsEdit until the unit has committed, so a handler
// inside the save can compare both: old 10 and new 12 give a difference of 2.
QVariant TDataSet::GetOldFieldValue(const TField* field) const
{
    if (m_state == TDataSetState::dsEdit)
        return m_old.values.at(field->Index());
    if (m_state == TDataSetState::dsInsert)
        return QVariant();
    return GetFieldValue(field);
}

// Puts an already converted value into the buffer the state calls for. Key entry takes it without
// checks or events. Calculation accepts calculated and lookup fields but no data field, as those
// belong to the row read. Edit and insert go through checks, OnValidate, the write, recalculation,
// OnChange and the notice to data sources. Other states refuse.
void TDataSet::SetFieldValueChecked(TField* field, const QVariant& converted, bool runHandlers)
{
    const int idx = field->Index();
    switch (m_state) {
        case TDataSetState::dsSetKey:
            m_keyBuffer.values.at(idx) = converted;
            return;
        case TDataSetState::dsCalcFields:
            if (field->FieldKind() == TFieldKind::fkData) {
                throw EDatabaseError(QStringLiteral("Položku '%1' nelze měnit").arg(field->DisplayName()));
            }
            m_calcBuffer->values.at(idx) = converted;
            return;
        case TDataSetState::dsEdit:
        case TDataSetState::dsInsert:
            break;
        default:
            throw EDatabaseError(QStringLiteral("Datová sada není v režimu editace ani vkládání"));
    }
    if (field->ReadOnly() || field->FieldKind() != TFieldKind::fkData) {
        throw EDatabaseError(QStringLiteral("Položku '%1' nelze měnit").arg(field->DisplayName()));
    }
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("Nelze měnit datovou sadu určenou jen pro čtení"));
    // Validation comes before the write, so a handler that raises leaves m_edit and m_modified as
    // they were. m_validating must be cleared on both ways out; left set, the field would go on
    // reading the refused value.
    if (runHandlers && field->OnValidate && !EventsHeld(heFieldValidate)) {
        m_validating = field;
        m_validatingValue = converted;
        try {
            field->OnValidate(*field);
        } catch (...) {
            m_validating = nullptr;
            m_validatingValue = QVariant();
            throw;
        }
        m_validating = nullptr;
        m_validatingValue = QVariant();
    }
    m_edit.values.at(idx) = converted;
    m_modified = true;
    // Recalculated before OnChange and the data sources are told, so that both read calculated
    // values that fit the new one.
    if (m_autoCalcFields && HasCalcFields())
        CalculateFields(m_edit);
    if (runHandlers && field->OnChange && !EventsHeld(heFieldChange))
        field->OnChange(*field);
    DataEvent(TDataEvent::deFieldChange, field);
}

// ---------------------------------------------------------------- events

void TDataSet::Fire(const TDataSetNotifyEvent& event, unsigned group)
{
    // Refresh passes group 0, which matches no held bit, so its events cannot be held.
    if (event && !(m_heldEvents & group))
        event(*this);
}

// Counts holds per event group, so that overlapping THeldEvents scopes work: two scopes on one
// group raise its count to 2, and its events return when the second scope ends. m_heldEvents has a
// bit for each count above zero, which lets Fire test one mask.
void TDataSet::Hold(unsigned events, int by)
{
    for (size_t bit = 0; bit < m_holds.size(); ++bit) {
        if (!(events & (1u << bit)))
            continue;
        m_holds[bit] += by;
        Q_ASSERT(m_holds[bit] >= 0);
        if (m_holds[bit] > 0)
            m_heldEvents |= 1u << bit;
        else
            m_heldEvents &= ~(1u << bit);
    }
}

// Holds the events for as long as the object lives; the dataset must outlive it, since the
// destructor takes the hold back there.
THeldEvents::THeldEvents(TDataSet& dataSet, unsigned events) : m_dataSet(dataSet), m_events(events)
{
    m_dataSet.Hold(m_events, 1);
}

THeldEvents::~THeldEvents() { m_dataSet.Hold(m_events, -1); }

void TDataSet::DoBeforeInsert() { Fire(BeforeInsert, heNewRecord); }
void TDataSet::DoOnNewRecord() { Fire(OnNewRecord, heNewRecord); }
void TDataSet::DoAfterInsert() { Fire(AfterInsert, heOther); }
void TDataSet::DoBeforeEdit() { Fire(BeforeEdit, heBeforeEdit); }
void TDataSet::DoAfterEdit() { Fire(AfterEdit, heOther); }
void TDataSet::DoAskBeforePost() { Fire(AskBeforePost, heAskBeforeSave); }
void TDataSet::DoAskBeforeDelete() { Fire(AskBeforeDelete, heAskBeforeSave); }
void TDataSet::DoBeforePost() { Fire(BeforePost, heBeforeWrite); }
void TDataSet::DoAfterPostInUnit() { Fire(AfterPostInUnit, heAfterWrite); }
void TDataSet::DoAfterPost() { Fire(AfterPost, heAfterCommit); }
void TDataSet::DoBeforeCancel() { Fire(BeforeCancel, heCancel); }
void TDataSet::DoAfterCancel() { Fire(AfterCancel, heCancel); }
void TDataSet::DoBeforeDelete() { Fire(BeforeDelete, heBeforeWrite); }
void TDataSet::DoAfterDeleteInUnit() { Fire(AfterDeleteInUnit, heAfterWrite); }
void TDataSet::DoAfterDelete() { Fire(AfterDelete, heAfterCommit); }
void TDataSet::DoBeforeScroll() { Fire(BeforeScroll, heScroll); }
void TDataSet::DoAfterScroll() { Fire(AfterScroll, heScroll); }

// A change of state also clears m_modified, so an edit or insert starts as unchanged. Setting the
// state it already has does nothing and keeps the flag.
void TDataSet::SetState(TDataSetState state)
{
    if (m_state == state)
        return;
    m_state = state;
    m_modified = false;
    DataEvent(TDataEvent::deUpdateState);
}

void TDataSet::AttachDataSource(TDataSource* source)
{
    if (std::find(m_dataSources.begin(), m_dataSources.end(), source) == m_dataSources.end()) {
        m_dataSources.push_back(source);
    }
}

void TDataSet::DetachDataSource(TDataSource* source)
{
    m_dataSources.erase(std::remove(m_dataSources.begin(), m_dataSources.end(), source), m_dataSources.end());
}

// Events are dropped, not queued, while controls are disabled. A layout change or a closing is
// remembered, so that EnableControls can announce the broader event. The sources are visited
// through a copy, as a source may attach or detach during the call.
void TDataSet::DataEvent(TDataEvent event, TField* field, int info)
{
    if (m_disableCount > 0) {
        if ((event == TDataEvent::deUpdateState && m_state == TDataSetState::dsInactive) ||
            event == TDataEvent::deLayoutChange) {
            m_disabledEventPending = true;
        }
        return;
    }
    for (TDataSource* source : std::vector<TDataSource*>(m_dataSources))
        source->DataEvent(event, field, info);
}

void TDataSet::DisableControls()
{
    // Calls nest. The outermost one remembers the state, with which the last EnableControls
    // compares.
    if (m_disableCount++ == 0) {
        m_disableState = m_state;
        m_disabledEventPending = false;
    }
}

void TDataSet::EnableControls()
{
    if (m_disableCount == 0)
        return;
    if (--m_disableCount > 0)
        return;
    // One state event and one data event stand for all that was dropped: after 500 moves the
    // sources hear a single deDataSetChange. The state event goes out if the state differs from
    // the remembered one; the data event is left out when the dataset was closed at either end.
    if (m_disableState != m_state)
        DataEvent(TDataEvent::deUpdateState);
    if (m_disableState != TDataSetState::dsInactive && m_state != TDataSetState::dsInactive) {
        DataEvent(m_disabledEventPending ? TDataEvent::deLayoutChange : TDataEvent::deDataSetChange);
    }
}

// Repeats an operation for as long as the error handler answers daRetry; otherwise the original
// exception goes on. The operation must be fit to run again from its start. A refusal is an
// EDatabaseError too and takes the same way.
void TDataSet::CheckOperation(const std::function<void()>& op, const TDataSetErrorEvent& handler)
{
    for (;;) {
        try {
            op();
            return;
        } catch (const EDatabaseError& e) {
            if (!HandleOperationError(e, handler))
                throw;
        } catch (const db::EngineError& e) {
            if (!HandleOperationError(e, handler))
                throw;
        }
    }
}

bool TDataSet::HandleOperationError(const std::exception& e, const TDataSetErrorEvent& handler)
{
    // The default holds when there is no handler or write errors are held; the answer is then
    // false and the caller rethrows.
    TDataAction action = TDataAction::daFail;
    if (handler && !EventsHeld(heWriteError))
        handler(*this, e, action);
    if (action == TDataAction::daAbort)
        Abort();
    return action == TDataAction::daRetry;
}

void TDataSet::CheckActive() const
{
    if (!Active())
        throw EDatabaseError(QStringLiteral("Nelze provést tuto operaci nad zavřenou datovou sadou"));
}

// ---------------------------------------------------------------- open, close

void TDataSet::Open()
{
    if (Active())
        return;
    Fire(BeforeOpen, heOther);
    m_fieldDefsRead = false;
    ApplyFieldDefs();
    // This flag and the lists below must be ready before the first row is fetched, since
    // CalculateFields relies on them once the dataset counts as active.
    m_hasCalcFields = std::any_of(m_fields.begin(), m_fields.end(),
                                  [](const auto& f) { return f->FieldKind() != TFieldKind::fkData; });
    CollectCalcFields();
    ParseFilter();
    InternalOpen();
    // Set without an event: the first row is fetched in browse state, and data sources hear of the
    // opening once the current record is in place.
    m_state = TDataSetState::dsBrowse;
    m_modified = false;
    try {
        TRecordBuffer rec = NewBuffer();
        if (FetchFirstAccepted(false, rec))
            SetCurrent(std::move(rec));
        else
            ClearCurrent();
    } catch (...) {
        // A failure of the first fetch, such as a filter that names an unknown field, undoes the
        // opening and leaves the dataset closed.
        m_state = TDataSetState::dsInactive;
        ClearCurrent();
        InternalClose();
        throw;
    }
    m_bof = true;
    m_eof = !m_hasCurrent;
    DataEvent(TDataEvent::deUpdateState);
    Fire(AfterOpen, heOther);
    if (m_hasCurrent)
        DoAfterScroll();
}

// Closes without BeforeClose and AfterClose and with data sources silenced. It has to run while
// the derived object still exists, because a virtual call from the base destructor no longer
// reaches a derived InternalClose.
void TDataSet::CloseForDestruction()
{
    m_destroying = true;
    m_disableCount = 1;
    Close();
}

void TDataSet::Close()
{
    if (!Active())
        return;
    if (!m_destroying)
        Fire(BeforeClose, heOther);
    // Closing discards a pending edit or insert and does not post it. InternalCancel runs for an
    // edit alone, as an insert has not gone through InternalEdit.
    if (m_state == TDataSetState::dsEdit) {
        try {
            InternalCancel();
        } catch (const std::exception&) {
            // Closing discards the edit whatever its lock's release says.
        }
    }
    m_state = TDataSetState::dsInactive;
    m_modified = false;
    InternalClose();
    ClearCurrent();
    m_edit = TRecordBuffer();
    m_old = TRecordBuffer();
    DataEvent(TDataEvent::deUpdateState);
    if (!m_destroying)
        Fire(AfterClose, heOther);
}

// ---------------------------------------------------------------- navigation

void TDataSet::NewRowEpoch()
{
    // One counter for every data set of the program, so that a number is
    // never given twice, not even to a data set made where another was.
    static std::atomic<quint64> epochs{0};
    // fetch_add returns the value before the addition, so the first number is 1 and 0 is not
    // handed out at the start. Relaxed order is enough, because only the uniqueness of the numbers
    // matters.
    m_rowEpoch = epochs.fetch_add(1, std::memory_order_relaxed) + 1;
}

// A new current record goes with a new epoch. Code that changes m_current directly, as MoveBy and
// Edit do, has to call NewRowEpoch itself.
void TDataSet::SetCurrent(TRecordBuffer rec)
{
    m_current = std::move(rec);
    m_hasCurrent = true;
    NewRowEpoch();
}

void TDataSet::ClearCurrent()
{
    m_current = NewBuffer();
    m_hasCurrent = false;
    NewRowEpoch();
}

// Steps from where the storage cursor stands, not from m_current, and passes over rows the filter
// refuses. With rows 1 to 5 and a filter that accepts 5, a call from row 1 reads 2, 3 and 4 and
// returns 5. After false the cursor may have left the current record and rec may hold a refused
// row, so a caller that stays put needs ResyncCursor.
bool TDataSet::FetchAccepted(bool forward, TRecordBuffer& rec)
{
    for (;;) {
        if (rec.values.size() != m_fields.size())
            rec = NewBuffer();
        const bool ok = forward ? InternalNext(rec) : InternalPrior(rec);
        if (!ok)
            return false;
        if (RecordAccepted(rec))
            return true;
    }
}

bool TDataSet::FetchFirstAccepted(bool fromEnd, TRecordBuffer& rec)
{
    rec = NewBuffer();
    const bool ok = fromEnd ? InternalLast(rec) : InternalFirst(rec);
    if (!ok)
        return false;
    if (RecordAccepted(rec))
        return true;
    // From the end the search goes backwards: a refused last row leads to the one before it.
    return FetchAccepted(!fromEnd, rec);
}

bool TDataSet::InternalGotoPosted(const TBookmark& bookmark, TRecordBuffer& rec)
{
    return InternalGotoBookmark(bookmark, rec);
}

// Puts the storage cursor back on the current record after a scan. The row is read into a
// throwaway buffer, so m_current keeps its values and its epoch; a record that cannot be found is
// not reported.
void TDataSet::ResyncCursor()
{
    if (!m_hasCurrent)
        return;
    TRecordBuffer tmp = NewBuffer();
    InternalGotoBookmark(m_current.bookmark, tmp);
}

void TDataSet::First()
{
    // May post a pending edit and so may raise; the position has not changed then.
    CheckBrowseMode();
    DoBeforeScroll();
    TRecordBuffer rec;
    if (FetchFirstAccepted(false, rec))
        SetCurrent(std::move(rec));
    else
        ClearCurrent();
    m_bof = true;
    // A dataset without records is at its beginning and its end at once.
    m_eof = !m_hasCurrent;
    DataEvent(TDataEvent::deDataSetChange);
    DoAfterScroll();
}

void TDataSet::Last()
{
    CheckBrowseMode();
    DoBeforeScroll();
    TRecordBuffer rec;
    if (FetchFirstAccepted(true, rec))
        SetCurrent(std::move(rec));
    else
        ClearCurrent();
    m_eof = true;
    m_bof = !m_hasCurrent;
    DataEvent(TDataEvent::deDataSetChange);
    DoAfterScroll();
}

// Returns the signed number of records really moved: MoveBy(10) with three rows left moves 3, sets
// m_eof and returns 3. A step that finds no further row sets m_eof, not the arrival on the last
// one, so a loop that runs until Eof still handles the last row.
int TDataSet::MoveBy(int distance)
{
    CheckBrowseMode();
    const int distance0 = distance;
    int moved = 0;
    DoBeforeScroll();
    if ((distance > 0 && !m_eof) || (distance < 0 && !m_bof)) {
        m_bof = false;
        m_eof = false;
        while (distance != 0) {
            // The scratch buffer and the current record swap, so that a walk
            // reuses their storage instead of allocating per record.
            if (FetchAccepted(distance > 0, m_scratch)) {
                std::swap(m_current, m_scratch);
                m_hasCurrent = true;
                NewRowEpoch();
                distance > 0 ? --distance : ++distance;
                ++moved;
            } else {
                if (distance > 0)
                    m_eof = true;
                else
                    m_bof = true;
                // The failed step took the storage cursor away from the last accepted row, which
                // remains current.
                ResyncCursor();
                break;
            }
        }
        DataEvent(TDataEvent::deDataSetScroll, nullptr, distance0 > 0 ? moved : -moved);
        DoAfterScroll();
    }
    return distance0 > 0 ? moved : -moved;
}

// A new record counts as content, so a dataset without stored rows is not empty during an insert.
bool TDataSet::IsEmpty() const { return !m_hasCurrent && m_state != TDataSetState::dsInsert; }

int TDataSet::RecordCount()
{
    CheckActive();
    return InternalRecordCount();
}

int TDataSet::RecNo()
{
    CheckActive();
    if (m_state == TDataSetState::dsInsert || !m_hasCurrent)
        return 0;
    return InternalRecNo(m_current);
}

// Reads the last accepted row and compares bookmarks, since MoveBy sets m_eof only after a step
// past that row.
bool TDataSet::AtLastRecord()
{
    CheckActive();
    if (m_state == TDataSetState::dsInsert || !m_hasCurrent)
        return false;
    TRecordBuffer last;
    const bool found = FetchFirstAccepted(true, last);
    ResyncCursor();
    return found && CompareBookmarks(last.bookmark, m_current.bookmark) == 0;
}

// Walks the accepted rows from the first, with calculation and filter run on each, so the cost
// grows with the data.
int TDataSet::InternalRecordCount()
{
    int n = 0;
    TRecordBuffer rec;
    if (FetchFirstAccepted(false, rec)) {
        ++n;
        while (FetchAccepted(true, rec))
            ++n;
    }
    ResyncCursor();
    return n;
}

// Counts from 1 up to the row with the same bookmark; 0 means that the row is not among the
// accepted ones, for example because the filter hides it.
int TDataSet::InternalRecNo(const TRecordBuffer& current)
{
    int n = 0;
    int found = 0;
    TRecordBuffer rec;
    bool ok = FetchFirstAccepted(false, rec);
    while (ok) {
        ++n;
        if (rec.bookmark == current.bookmark) {
            found = n;
            break;
        }
        ok = FetchAccepted(true, rec);
    }
    ResyncCursor();
    return found;
}

// A negative bound asks for the exact number. The base form of InternalRecNoNear ignores the bound
// and counts exactly as well.
int TDataSet::RecNoNear(const TRecordBuffer& rec, int bound)
{
    CheckActive();
    if (rec.bookmark.isEmpty())
        return 0;
    return bound < 0 ? InternalRecNo(rec) : InternalRecNoNear(rec, bound);
}

int TDataSet::InternalRecNoNear(const TRecordBuffer& rec, int) { return InternalRecNo(rec); }

int TDataSet::PeekRecordsNear(const TRecordBuffer& anchor, int from, int count, std::vector<TRecordBuffer>& out)
{
    CheckActive();
    if (count <= 0 || anchor.bookmark.isEmpty())
        return from;
    return InternalPeekRecordsNear(anchor, from, count, out);
}

// Turns an offset from the anchor into a position from the start. With the anchor at record 3 (pos
// 2), from -5 and count 10, the range begins at -3 and is cut to 0, end is 7, and up to seven rows
// are read. The result -2 says that the first of them lies two rows before the anchor. An unknown
// anchor returns from and adds nothing.
int TDataSet::InternalPeekRecordsNear(const TRecordBuffer& anchor, int from, int count, std::vector<TRecordBuffer>& out)
{
    const int pos = InternalRecNo(anchor) - 1;
    if (pos < 0)
        return from;
    const int first = std::max(0, pos + from);
    const int end = pos + from + count;
    if (end > first)
        InternalPeekRecords(first, end - first, out);
    return first - pos;
}

void TDataSet::PeekRecords(int first, int count, std::vector<TRecordBuffer>& out)
{
    CheckActive();
    if (first < 0 || count <= 0)
        return;
    InternalPeekRecords(first, count, out);
}

void TDataSet::InternalPeekRecords(int first, int count, std::vector<TRecordBuffer>& out)
{
    TRecordBuffer rec;
    bool ok = FetchFirstAccepted(false, rec);
    int n = 0;
    // The limit applies to the size of out, so rows the caller left in it count towards the number
    // wanted.
    while (ok && static_cast<int>(out.size()) < count) {
        if (n >= first)
            out.push_back(rec);
        ++n;
        ok = FetchAccepted(true, rec);
    }
    ResyncCursor();
}

// Field reads inside fn answer from rec, while assignments in an edit still go to m_edit. In the
// other states ActiveBuffer does not look at m_peekBuffer, so fn simply runs. The former pointer
// returns also after an exception, which allows nested calls; rec must live until fn ends.
void TDataSet::WithRecord(const TRecordBuffer& rec, const std::function<void()>& fn)
{
    if (m_state != TDataSetState::dsBrowse && m_state != TDataSetState::dsEdit && m_state != TDataSetState::dsInsert) {
        fn();
        return;
    }
    const TRecordBuffer* saved = m_peekBuffer;
    m_peekBuffer = &rec;
    try {
        fn();
    } catch (...) {
        m_peekBuffer = saved;
        throw;
    }
    m_peekBuffer = saved;
}

// ---------------------------------------------------------------- modification

void TDataSet::CheckBrowseMode()
{
    CheckActive();
    DataEvent(TDataEvent::deCheckBrowseMode);
    if (m_state == TDataSetState::dsSetKey) {
        // A key that was being entered is dropped without a search.
        m_state = TDataSetState::dsBrowse;
        DataEvent(TDataEvent::deUpdateState);
        return;
    }
    if (isEditing(m_state)) {
        // Comes before the test of m_modified, because a control may hand over typed text only
        // now. A changed record is then posted and an unchanged one cancelled. When Post raises,
        // the caller's move does not take place.
        UpdateRecord();
        if (m_modified)
            Post();
        else
            Cancel();
    }
}

void TDataSet::UpdateRecord()
{
    if (!isEditing(m_state))
        return;
    DataEvent(TDataEvent::deUpdateRecord);
}

void TDataSet::BeginInsertAppend(bool append)
{
    (void)append;
    CheckBrowseMode();
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("Nelze měnit datovou sadu určenou jen pro čtení"));
    DoBeforeInsert();
    DoBeforeScroll();
    m_edit = NewBuffer();
    m_old = NewBuffer();
    SetState(TDataSetState::dsInsert);
    try {
        if (HasCalcFields())
            CalculateFields(m_edit);
        DoOnNewRecord();
    } catch (...) {
        // A failure in OnNewRecord gives up the insert. m_current was not touched, so the former
        // record shows again.
        m_state = TDataSetState::dsBrowse;
        m_modified = false;
        m_edit = TRecordBuffer();
        DataEvent(TDataEvent::deUpdateState);
        DataEvent(TDataEvent::deDataSetChange);
        throw;
    }
    // Values filled in by OnNewRecord have set the flag. Cleared here, a new record that the user
    // leaves untouched is cancelled by CheckBrowseMode instead of being posted.
    m_modified = false;
    DataEvent(TDataEvent::deDataSetChange);
    DoAfterInsert();
    DoAfterScroll();
}

void TDataSet::Insert() { BeginInsertAppend(false); }

void TDataSet::Append() { BeginInsertAppend(true); }

void TDataSet::Edit()
{
    if (isEditing(m_state))
        return;
    CheckActive();
    // With no record to edit, Edit begins an insert.
    if (!m_hasCurrent) {
        Insert();
        return;
    }
    CheckBrowseMode();
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("Nelze měnit datovou sadu určenou jen pro čtení"));
    DoBeforeEdit();
    TRecordBuffer fresh = m_current;
    CheckOperation(
        [&] {
            // Each retry starts from the current record again, as a failed InternalEdit may have
            // changed part of the buffer.
            fresh = m_current;
            InternalEdit(fresh);
        },
        OnEditError);
    try {
        if (HasCalcFields())
            CalculateFields(fresh);
        // The row as InternalEdit left it becomes the current, the edited and the old record
        // alike, so that later comparisons of old and new values start from the same row the user
        // sees.
        m_current = fresh;
        NewRowEpoch();
        m_edit = fresh;
        m_old = fresh;
        SetState(TDataSetState::dsEdit);
        DataEvent(TDataEvent::deRecordChange);
        DoAfterEdit();
    } catch (...) {
        if (m_state == TDataSetState::dsEdit) {
            try {
                InternalCancel();
            } catch (const std::exception&) {
                // The edit failed already; its lock is released as far as possible.
            }
            m_state = TDataSetState::dsBrowse;
            DataEvent(TDataEvent::deUpdateState);
        }
        throw;
    }
}

// Stops at the first required data field without a value and moves the focus there before raising.
// PostInUnit calls it after BeforePost, so a handler can still supply such values.
void TDataSet::CheckRequiredFields()
{
    for (const auto& f : m_fields) {
        if (f->FieldKind() == TFieldKind::fkData && f->Required() && f->IsNull()) {
            f->FocusControl();
            throw EDatabaseError(QStringLiteral("Položka '%1' musí mít hodnotu").arg(f->DisplayName()));
        }
    }
}

// An ended unit still exists while its AfterPost runs. It is answered as null, so that a save
// begun from there makes a unit of its own.
TSaveUnit* TDataSet::SaveUnit() const { return m_saveUnit && m_saveUnit->IsOpen() ? m_saveUnit : nullptr; }

void TDataSet::RunInUnit(const std::function<void()>& save)
{
    try {
        save();
    } catch (const db::EngineError& e) {
        // Only a lock conflict whose holder is known becomes a RecordLocked refusal; other engine
        // errors pass on unchanged.
        QString user;
        if (e.isLockConflict(&user) && !user.isEmpty())
            TRefusal::RecordLocked(user, e.holderStation()).Raise();
        throw;
    }
}

namespace {

// The answers of one post or delete: an outermost one begins without any,
// a nested one reads those of the save it is part of. The answers the
// dataset held before (a save from AfterPost of its own) come back after.
class TDecisionScope {
public:
    // A nested save gets a copy of the outer answers, so what is recorded during it does not reach
    // the outer save.
    TDecisionScope(QHash<QString, bool>& decisions, const QHash<QString, bool>* outer)
        : m_decisions(decisions), m_saved(std::exchange(decisions, outer ? *outer : QHash<QString, bool>()))
    {
    }
    TDecisionScope(const TDecisionScope&) = delete;
    TDecisionScope& operator=(const TDecisionScope&) = delete;
    ~TDecisionScope() { m_decisions = std::move(m_saved); }

private:
    QHash<QString, bool>& m_decisions;
    QHash<QString, bool> m_saved;
};

}  // namespace

// No value means that the question has not been answered, which is different from an answer of
// "no".
std::optional<bool> TDataSet::Decision(const QString& code) const
{
    const auto it = m_decisions.constFind(code);
    if (it == m_decisions.cend())
        return std::nullopt;
    return *it;
}

void TDataSet::Decide(const QString& code, bool yes) { m_decisions.insert(code, yes); }

// The base has no way to ask, so the question passes on to the caller as an exception.
bool TDataSet::AskDecision(const TRefusal& /*question*/, bool& /*yes*/) { return false; }

// Runs the attempt until it succeeds, recording one answer per round. A "yes" is stored under the
// question's code and the attempt runs again, where the rule finds it through Decision. A "no" to
// Confirm aborts, while a "no" to Choose is recorded as false and also runs again. A code already
// answered is not asked twice, so a rule that insists cannot make the loop endless.
void TDataSet::RetryWithDecisions(const std::function<void()>& attempt, const std::function<bool()>& stored)
{
    for (;;) {
        try {
            attempt();
            return;
        } catch (const ERefused& e) {
            const TRefusal& question = e.Refusal();
            // Only the outermost operation asks, after its unit rolled
            // back; a question answered already (the rule asks again) or
            // one after the commit goes to the caller.
            if (!question.IsDecision() || TSaveUnit::Current() || stored() || m_decisions.contains(question.Code()))
                throw;
            bool yes = false;
            if (!AskDecision(question, yes))
                throw;
            if (!yes && question.Kind() == TRefusalKind::Confirm)
                Abort();
            m_decisions.insert(question.Code(), yes);
        }
    }
}

void TDataSet::Post()
{
    UpdateRecord();
    if (!isEditing(m_state))
        return;
    DataEvent(TDataEvent::deCheckBrowseMode);
    const TSaveUnit* outer = TSaveUnit::Current();
    TDecisionScope decisions(m_decisions, outer ? &outer->DataSet().m_decisions : nullptr);
    // Asked before a unit exists, so a question to the user holds no transaction open. The handler
    // may end the edit, which is why the state is tested again.
    if (!outer) {
        DoAskBeforePost();
        if (!isEditing(m_state))
            return;
    }
    if (outer) {
        RetryWithDecisions([this] { PostInUnit(); }, [this] { return !isEditing(m_state); });
        return;
    }
    // A write the engine refused (a key used by another record, say) has
    // rolled the whole unit back when the error handler sees it: it may ask,
    // correct the record and have the save run again from its start.
    // A handler's decision is asked as a rule's is, and the save runs again.
    RetryWithDecisions(
        [this] {
            for (;;) {
                bool writeFailed = false;
                m_ownWriteFailed = false;
                try {
                    PostInUnit(&writeFailed);
                    return;
                } catch (const EDatabaseError& e) {
                    m_ownWriteFailed = writeFailed;
                    // The handler is called for a failure of the write step, the required check
                    // included, and only while the record is still being edited. Errors from rules
                    // or from the commit go to the caller. A retry builds a new unit.
                    if (!writeFailed || !isEditing(m_state) || !HandleOperationError(e, OnPostError))
                        throw;
                } catch (const db::EngineError& e) {
                    m_ownWriteFailed = writeFailed;
                    if (!writeFailed || !isEditing(m_state) || !HandleOperationError(e, OnPostError))
                        throw;
                }
            }
        },
        [this] { return !isEditing(m_state); });
}

// One attempt at a save. The outermost Post passes writeFailed and learns through it that the
// record's own write failed, as opposed to a rule or the commit; it then handles the error once
// the unit is gone. A null pointer means that the error is handled in place.
void TDataSet::PostInUnit(bool* writeFailed)
{
    TSaveUnit unit(*this);
    bool inserting = false;
    bool stored = false;
    // The record as written; the edit buffer keeps the user's values (and
    // the bookmark the record is found by) until the unit has committed.
    TRecordBuffer posted;
    RunInUnit([&] {
        InternalBeginSave(unit);
        DoBeforePost();
        // A BeforePost handler may cancel the edit. The unit is then still open, so its destructor
        // rolls back what handlers wrote, and the test of stored below ends the method.
        if (!isEditing(m_state))
            return;
        inserting = m_state == TDataSetState::dsInsert;
        const auto write = [&] {
            CheckRequiredFields();
            posted = m_edit;
            InternalPost(posted, inserting);
        };
        // The outermost save meets its error handler after the unit has
        // rolled back (Post), so that a handler's question holds nothing;
        // a save inside another unit cannot leave it and handles it here.
        if (unit.IsNested() || !writeFailed) {
            CheckOperation(write, OnPostError);
        } else {
            try {
                write();
            } catch (const std::exception&) {
                *writeFailed = true;
                throw;
            }
        }
        DoAfterPostInUnit();
        unit.Commit();
        // Set after Commit has returned, so a failing commit leaves the edit state and the user's
        // values in place.
        stored = true;
    });
    if (!stored)
        return;
    // What the edit took (the record's lock) goes only now: a failed save
    // keeps it for the user's next attempt.
    if (!inserting) {
        try {
            InternalCancel();
        } catch (const std::exception&) {
            // The record is stored; a lock left on its key ends with the session.
        }
    }
    m_edit = TRecordBuffer();
    // Assigned without SetState: the event follows further down, when m_current already holds the
    // stored row.
    m_state = TDataSetState::dsBrowse;
    m_modified = false;
    TRecordBuffer rec = NewBuffer();
    if (InternalGotoPosted(posted.bookmark, rec)) {
        // Called for the calculated fields; its answer is ignored. A record that no longer passes
        // the filter therefore stays current after its own save, until the dataset moves or
        // refreshes.
        RecordAccepted(rec);
        SetCurrent(std::move(rec));
    } else {
        SetCurrent(std::move(posted));
    }
    m_bof = false;
    m_eof = false;
    DataEvent(TDataEvent::deUpdateState);
    DataEvent(TDataEvent::deDataSetChange);
    if (unit.IsNested()) {
        // Inside another save nothing is committed yet: AfterPost waits for
        // the outermost unit's commit, with the handler this save ran under.
        // Held when the save ran, it stays held.
        unit.AfterCommit(*this, [this, handler = EventsHeld(heAfterCommit) ? nullptr : AfterPost] {
            RunDeferredEvent(AfterPost, handler, [this] { DoAfterPost(); });
        });
        return;
    }
    // The dataset is in browse state on its stored record by now, so these actions may navigate it
    // or save again.
    unit.RunAfterCommit();
    DoAfterPost();
}

// Puts the remembered handler into the slot, runs the event and restores the attached handler,
// also after an exception. A null handler, taken when the event was held during the save, makes
// Fire do nothing. Whatever is assigned to the slot during the run is overwritten at the end.
void TDataSet::RunDeferredEvent(TDataSetNotifyEvent& slot, const TDataSetNotifyEvent& handler,
                                const std::function<void()>& run)
{
    // The handler attached now may differ (a rule stored the row with the
    // table's own handlers taken off): the one of the save runs.
    TDataSetNotifyEvent attached = std::exchange(slot, handler);
    try {
        run();
    } catch (...) {
        slot = std::move(attached);
        throw;
    }
    slot = std::move(attached);
}

void TDataSet::Cancel()
{
    if (m_state == TDataSetState::dsSetKey) {
        SetState(TDataSetState::dsBrowse);
        return;
    }
    if (!isEditing(m_state))
        return;
    DataEvent(TDataEvent::deCheckBrowseMode);
    DoBeforeCancel();
    if (!isEditing(m_state))
        return;
    // Leaving an insert changes the record shown, from the new one back to the current one, so the
    // scroll events go with it; cancelling an edit stays on the same record.
    const bool wasInsert = m_state == TDataSetState::dsInsert;
    if (wasInsert)
        DoBeforeScroll();
    if (m_state == TDataSetState::dsEdit)
        InternalCancel();
    m_edit = TRecordBuffer();
    m_old = TRecordBuffer();
    SetState(TDataSetState::dsBrowse);
    if (wasInsert)
        ResyncCursor();
    DataEvent(TDataEvent::deDataSetChange);
    DoAfterCancel();
    if (wasInsert)
        DoAfterScroll();
}

void TDataSet::Delete()
{
    CheckActive();
    // An insert or a key entry has no stored record of its own to remove, so Delete just gives it
    // up.
    if (m_state == TDataSetState::dsInsert || m_state == TDataSetState::dsSetKey) {
        Cancel();
        return;
    }
    if (!m_hasCurrent)
        throw EDatabaseError(QStringLiteral("Nelze provést tuto operaci nad prázdnou datovou sadou"));
    if (!CanModify())
        throw EDatabaseError(QStringLiteral("Nelze měnit datovou sadu určenou jen pro čtení"));
    DataEvent(TDataEvent::deCheckBrowseMode);
    const TSaveUnit* outer = TSaveUnit::Current();
    TDecisionScope decisions(m_decisions, outer ? &outer->DataSet().m_decisions : nullptr);
    if (!outer) {
        DoAskBeforeDelete();
        if (!m_hasCurrent)
            return;
    }
    // Copied, because m_current moves on when the delete succeeds. The delete counts as done once
    // the current record is gone or has another bookmark; after that neither a question nor the
    // error handler is offered a retry.
    const TBookmark deleting = m_current.bookmark;
    const auto deleted = [this, &deleting] { return !m_hasCurrent || m_current.bookmark != deleting; };
    if (outer) {
        RetryWithDecisions([this] { DeleteInUnit(); }, deleted);
        return;
    }
    // As in Post: a delete the engine refused (a lock another station
    // holds on the record) reaches OnDeleteError after the whole unit has
    // rolled back, and Retry runs the delete again from its start.
    RetryWithDecisions(
        [this, &deleted] {
            for (;;) {
                bool writeFailed = false;
                m_ownWriteFailed = false;
                try {
                    DeleteInUnit(&writeFailed);
                    return;
                } catch (const EDatabaseError& e) {
                    m_ownWriteFailed = writeFailed;
                    if (!writeFailed || deleted() || !HandleOperationError(e, OnDeleteError))
                        throw;
                } catch (const db::EngineError& e) {
                    m_ownWriteFailed = writeFailed;
                    if (!writeFailed || deleted() || !HandleOperationError(e, OnDeleteError))
                        throw;
                }
            }
        },
        deleted);
}

void TDataSet::DeleteInUnit(bool* writeFailed)
{
    TSaveUnit unit(*this);
    // Remembered now, because a record deleted while being edited still has to give back what
    // InternalEdit took, after the commit.
    const bool wasEdit = m_state == TDataSetState::dsEdit;
    bool written = false;
    try {
        RunInUnit([&] {
            InternalBeginSave(unit);
            DoBeforeDelete();
            DoBeforeScroll();
            const auto write = [&] { InternalDelete(m_current); };
            // The outermost delete meets its error handler after the unit
            // has rolled back (Delete); a nested one handles it here.
            if (unit.IsNested() || !writeFailed) {
                CheckOperation(write, OnDeleteError);
            } else {
                try {
                    write();
                } catch (const std::exception&) {
                    *writeFailed = true;
                    throw;
                }
            }
            written = true;
            DoAfterDeleteInUnit();
            unit.Commit();
        });
    } catch (...) {
        // Once the row was removed, the rollback has to come before the refresh. Left to the
        // unit's destructor it would run after this block, and the refresh would still miss the
        // row.
        if (written) {
            // The record is back: the cursor finds it again.
            unit.Rollback();
            InternalRefresh();
            ResyncCursor();
        }
        throw;
    }
    if (wasEdit) {
        try {
            InternalCancel();
        } catch (const std::exception&) {
            // The record is gone; a lock left on its key harms nobody.
        }
    }
    m_edit = TRecordBuffer();
    m_old = TRecordBuffer();
    if (m_state != TDataSetState::dsBrowse)
        SetState(TDataSetState::dsBrowse);
    TRecordBuffer rec;
    m_bof = false;
    m_eof = false;
    // Relies on the cursor standing where the deleted row was. The following row becomes current,
    // otherwise the preceding one with m_eof set. Deleting row 3 of 3 leaves row 2 current at the
    // end, so a loop that deletes until Eof stops there.
    if (FetchAccepted(true, rec)) {
        SetCurrent(std::move(rec));
    } else if (FetchAccepted(false, rec)) {
        SetCurrent(std::move(rec));
        m_eof = true;
    } else {
        ClearCurrent();
        m_eof = true;
        m_bof = true;
    }
    DataEvent(TDataEvent::deDataSetChange);
    if (unit.IsNested()) {
        // As a nested Post: AfterDelete waits for the outermost commit.
        unit.AfterCommit(*this, [this, handler = EventsHeld(heAfterCommit) ? nullptr : AfterDelete] {
            RunDeferredEvent(AfterDelete, handler, [this] { DoAfterDelete(); });
        });
        // Not deferred like AfterDelete, since the current record has already changed.
        DoAfterScroll();
        return;
    }
    unit.RunAfterCommit();
    DoAfterDelete();
    DoAfterScroll();
}

void TDataSet::Refresh()
{
    CheckBrowseMode();
    Fire(BeforeRefresh, 0);
    InternalRefresh();
    TRecordBuffer rec = NewBuffer();
    // The same record stays current if it still exists and passes the filter, and m_bof and m_eof
    // then keep their values. Otherwise the first accepted record takes its place.
    if (m_hasCurrent && InternalGotoBookmark(m_current.bookmark, rec) && RecordAccepted(rec)) {
        SetCurrent(std::move(rec));
    } else if (FetchFirstAccepted(false, rec)) {
        SetCurrent(std::move(rec));
        m_bof = true;
    } else {
        ClearCurrent();
        m_bof = true;
        m_eof = true;
    }
    DataEvent(TDataEvent::deDataSetChange);
    Fire(AfterRefresh, 0);
}

void TDataSet::ResyncFirst()
{
    if (!Active())
        return;
    CheckBrowseMode();
    DoBeforeScroll();
    TRecordBuffer rec;
    if (FetchFirstAccepted(false, rec))
        SetCurrent(std::move(rec));
    else
        ClearCurrent();
    m_bof = true;
    m_eof = !m_hasCurrent;
    DataEvent(TDataEvent::deDataSetChange);
    DoAfterScroll();
}

// With these defaults an edit takes no lock, a save joins no database by itself and there is
// nothing to release or reread. A derived class overrides the steps it needs.
void TDataSet::InternalEdit(TRecordBuffer&) {}
void TDataSet::InternalBeginSave(TSaveUnit&) {}
void TDataSet::InternalCancel() {}
void TDataSet::InternalRefresh() {}

// ---------------------------------------------------------------- filter, calc

void TDataSet::CollectCalcFields()
{
    // Sorts out the fields that need computing, so that reading a row does not test every field's
    // kind. The key fields of a lookup are resolved later, at its first use; the number of fields
    // is kept to notice an outdated list.
    m_calcFields.clear();
    m_lookupCalcs.clear();
    for (const auto& f : m_fields) {
        if (f->FieldKind() == TFieldKind::fkCalculated)
            m_calcFields.push_back(f->Index());
        else if (f->FieldKind() == TFieldKind::fkLookup)
            m_lookupCalcs.push_back({f.get(), QString(), {}, false});
    }
    m_calcFieldsOf = m_fields.size();
}

void TDataSet::CalculateFields(TRecordBuffer& rec)
{
    if (!HasCalcFields())
        return;
    // Fields are added only while the data set is closed: the lists made at
    // opening hold while it is open.
    if (!Active() || m_calcFieldsOf != m_fields.size())
        CollectCalcFields();
    // The buffer may come from another row. A field that OnCalcFields leaves alone would otherwise
    // show that row's value.
    for (const int index : m_calcFields)
        rec.values.at(index) = QVariant();
    TransientState guard(m_state, m_calcBuffer, TDataSetState::dsCalcFields, &rec);
    // Lookups are filled before OnCalcFields, so the handler can use them. They are computed in
    // field order, so a lookup whose key is itself a lookup field has to come after that field.
    for (TLookupCalc& calc : m_lookupCalcs) {
        TField* f = calc.Field;
        QVariant result;
        TDataSet* lookup = f->LookupDataSet();
        if (lookup && lookup->Active()) {
            // The key fields of the lookup, found again only when its list
            // of names changed.
            if (!calc.KeysFound || calc.KeyFields != f->KeyFields()) {
                calc.Keys = FieldList(f->KeyFields());
                calc.KeyFields = f->KeyFields();
                calc.KeysFound = true;
            }
            QVariantList values;
            bool anyNull = false;
            for (TField* k : calc.Keys) {
                values << rec.values.at(k->Index());
                anyNull = anyNull || rec.values.at(k->Index()).isNull();
            }
            // A NULL in any key field gives a NULL result without a search, and so does a lookup
            // dataset that is closed.
            if (!anyNull) {
                result = lookup->Lookup(f->LookupKeyFields(), values.size() == 1 ? values[0] : QVariant(values),
                                        f->LookupResultField());
            }
        }
        rec.values.at(f->Index()) = result.isNull() ? QVariant() : f->ConvertValue(result);
    }
    Fire(OnCalcFields, heCalcFields);
}

void TDataSet::SetFilter(const QString& text)
{
    if (text == m_filterText)
        return;
    // A pending edit is posted or cancelled before the text changes, so the record is still saved
    // under the former filter. On a closed dataset the text is just kept, and Open parses it.
    if (m_filtered && Active())
        CheckBrowseMode();
    m_filterText = text;
    if (Active()) {
        ParseFilter();
        if (m_filtered)
            RefilterView();
    }
}

void TDataSet::SetFiltered(bool value)
{
    if (value == m_filtered)
        return;
    if (Active())
        CheckBrowseMode();
    m_filtered = value;
    if (Active()) {
        ParseFilter();
        RefilterView();
    }
}

void TDataSet::SetFilterOptions(TFilterOptions options)
{
    if (options == m_filterOptions)
        return;
    if (Active())
        CheckBrowseMode();
    m_filterOptions = options;
    if (Active() && m_filtered)
        RefilterView();
}

void TDataSet::SetOnFilterRecord(TFilterRecordEvent handler)
{
    m_onFilterRecord = std::move(handler);
    if (Active() && m_filtered) {
        CheckBrowseMode();
        RefilterView();
    }
}

void TDataSet::ParseFilter()
{
    // A blank text leaves no expression, which RecordAccepted treats as no condition.
    m_filterExpr.reset();
    if (!m_filterText.trimmed().isEmpty())
        m_filterExpr = FilterExpr::Parse(m_filterText);
}

const FilterExpr* TDataSet::ActiveFilterExpr() const { return m_filtered ? m_filterExpr.get() : nullptr; }

// The derived class adapts to the filter first, then the first accepted record becomes current;
// the former position is not kept.
void TDataSet::RefilterView()
{
    InternalFilterChanged();
    ResyncFirst();
}

// Also fills the calculated fields, even without a filter, and some callers use it for that alone.
// Calculating first lets a filter read calculated fields. An expression that
// FilterExpressionHandled reports as dealt with is not evaluated again. OnFilterRecord is asked
// about rows the expression let through, so a row must satisfy both.
bool TDataSet::RecordAccepted(TRecordBuffer& rec)
{
    CalculateFields(rec);
    if (!m_filtered)
        return true;
    const bool useExpr = m_filterExpr && !FilterExpressionHandled();
    if (!useExpr && !m_onFilterRecord)
        return true;
    // Makes field reads in the expression and in the handler answer from this row. Assignments to
    // fields are refused in this state.
    TransientState guard(m_state, m_calcBuffer, TDataSetState::dsFilter, &rec);
    if (useExpr && !m_filterExpr->Evaluate([this](const QString& name) -> const TField* { return FieldByName(name); },
                                           m_filterOptions))
        return false;
    bool accept = true;
    if (m_onFilterRecord)
        m_onFilterRecord(*this, accept);
    return accept;
}

// ---------------------------------------------------------------- search

bool TDataSet::ValuesMatch(const TField* field, const QVariant& fieldValue, const QVariant& key, TLocateOptions options)
{
    const bool text = field->DataType() == TFieldType::ftString || field->DataType() == TFieldType::ftMemo;
    if (text) {
        // For texts NULL and the empty text are the same, so a NULL key finds both.
        const QString a = fieldValue.isNull() ? QString() : fieldValue.toString();
        const QString b = key.isNull() ? QString() : key.toString();
        const bool ci = options & loCaseInsensitive;
        // The key "Pra" matches "Praha"; a key longer than the value cannot match, and an empty
        // key matches any text.
        if (options & loPartialKey) {
            if (b.size() > a.size())
                return false;
            const QString head = a.left(b.size());
            return ci ? CzechCompare(head, b, true) == 0 : head == b;
        }
        return ci ? CzechCompare(a, b, true) == 0 : a == b;
    }
    // The key is converted to the field's type first, because CompareValues needs two values of
    // one kind. NULL matches only NULL here, and a key that converts to NULL counts as such.
    QVariant k;
    if (!key.isNull())
        k = field->ConvertValue(key);
    if (fieldValue.isNull() || k.isNull())
        return fieldValue.isNull() && k.isNull();
    return CompareValues(fieldValue, k, false) == 0;
}

// Walks the accepted rows and takes the first one whose fields all match. The cursor returns to
// the current record whether or not a row was found; the result is in rec, and moving there is
// left to the caller.
bool TDataSet::InternalFindRecord(const std::vector<TField*>& fields, const QVariantList& values,
                                  TLocateOptions options, TRecordBuffer& rec)
{
    bool found = false;
    bool ok = FetchFirstAccepted(false, rec);
    while (ok) {
        bool match = true;
        for (size_t i = 0; i < fields.size() && match; ++i) {
            match = ValuesMatch(fields[i], rec.values.at(fields[i]->Index()), values.at(static_cast<int>(i)), options);
        }
        if (match) {
            found = true;
            break;
        }
        ok = FetchAccepted(true, rec);
    }
    ResyncCursor();
    return found;
}

bool TDataSet::Locate(const QString& keyFields, const QVariant& keyValues, TLocateOptions options)
{
    CheckBrowseMode();
    const std::vector<TField*> fields = FieldList(keyFields);
    const QVariantList values = keyList(keyValues, static_cast<int>(fields.size()));
    DoBeforeScroll();
    TRecordBuffer rec = NewBuffer();
    // A search without success leaves the current record and its epoch as they were.
    if (!InternalFindRecord(fields, values, options, rec))
        return false;
    MakeFoundCurrent(std::move(rec));
    return true;
}

// The search has put the cursor back on the old record, so it is moved to the found bookmark here,
// and the row is read again with its calculated fields. If the bookmark cannot be reached, the
// copy from the search is used.
void TDataSet::MakeFoundCurrent(TRecordBuffer rec)
{
    TRecordBuffer positioned = NewBuffer();
    if (InternalGotoBookmark(rec.bookmark, positioned)) {
        RecordAccepted(positioned);
        SetCurrent(std::move(positioned));
    } else {
        SetCurrent(std::move(rec));
    }
    m_bof = false;
    m_eof = false;
    DataEvent(TDataEvent::deDataSetChange);
    DoAfterScroll();
}

bool TDataSet::LocatePrefixFrom(const QString& fieldName, const QString& prefix)
{
    CheckBrowseMode();
    TField* field = FieldByName(fieldName);
    if (IsEmpty())
        return false;
    TRecordBuffer rec = NewBuffer();
    bool handled = true;
    const bool found = InternalFindPrefixFrom(field, prefix, rec, handled);
    // A derived class that can search by itself leaves handled true, and its answer is final.
    // Otherwise the loop below tests the current record first and walks forward, making each row
    // current on the way.
    if (handled) {
        if (!found)
            return false;
        DoBeforeScroll();
        MakeFoundCurrent(std::move(rec));
        return true;
    }
    const TBookmark start = GetBookmark();
    for (;;) {
        if (field->AsString().startsWith(prefix, Qt::CaseInsensitive))
            return true;
        Next();
        if (Eof())
            break;
    }
    // The walk has moved the current record, so a search without success goes back to where it
    // began.
    GotoBookmark(start);
    return false;
}

bool TDataSet::InternalFindPrefixFrom(const TField*, const QString&, TRecordBuffer&, bool& handled)
{
    handled = false;
    return false;
}

// Reads from another row without moving: it raises no scroll events and does not end a pending
// edit, so calculated fields of other datasets can use it. One result field gives its bare value,
// several give a list in the order named, and no match gives a NULL.
QVariant TDataSet::Lookup(const QString& keyFields, const QVariant& keyValues, const QString& resultFields)
{
    CheckActive();
    const std::vector<TField*> fields = FieldList(keyFields);
    const QVariantList values = keyList(keyValues, static_cast<int>(fields.size()));
    const std::vector<TField*> results = FieldList(resultFields);
    TRecordBuffer rec = NewBuffer();
    if (!InternalFindRecord(fields, values, 0, rec))
        return QVariant();
    if (results.size() == 1)
        return rec.values.at(results[0]->Index());
    QVariantList out;
    for (TField* f : results)
        out << rec.values.at(f->Index());
    return out;
}

// ---------------------------------------------------------------- bookmarks

TBookmark TDataSet::GetBookmark() const
{
    if (!Active() || !m_hasCurrent || m_state == TDataSetState::dsInsert)
        return TBookmark();
    return m_current.bookmark;
}

void TDataSet::GotoBookmark(const TBookmark& bookmark)
{
    CheckBrowseMode();
    DoBeforeScroll();
    TRecordBuffer rec = NewBuffer();
    // A record that the filter hides counts as not found. The attempt may have moved the cursor,
    // so it is put back before the error is raised.
    if (bookmark.isEmpty() || !InternalGotoBookmark(bookmark, rec) || !RecordAccepted(rec)) {
        ResyncCursor();
        throw EDatabaseError(QStringLiteral("Záznam nenalezen"));
    }
    SetCurrent(std::move(rec));
    m_bof = false;
    m_eof = false;
    DataEvent(TDataEvent::deDataSetChange);
    DoAfterScroll();
}

bool TDataSet::BookmarkValid(const TBookmark& bookmark)
{
    if (!Active() || bookmark.isEmpty())
        return false;
    TRecordBuffer rec = NewBuffer();
    const bool ok = InternalGotoBookmark(bookmark, rec) && RecordAccepted(rec);
    ResyncCursor();
    return ok;
}

int TDataSet::CompareBookmarks(const TBookmark& a, const TBookmark& b) const
{
    // An empty bookmark sorts before any other: empty against filled gives 0 - 1 = -1, and two
    // empty ones are equal.
    if (a.isEmpty() || b.isEmpty())
        return (a.isEmpty() ? 0 : 1) - (b.isEmpty() ? 0 : 1);
    return a < b ? -1 : (b < a ? 1 : 0);
}

QString TDataSet::BookmarkToText(const TBookmark& bookmark)
{
    // The URL alphabet and the missing padding keep "+", "/" and "=" out of the text: a bookmark
    // of 4 bytes becomes 6 characters instead of 8.
    return QString::fromLatin1(bookmark.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

TBookmark TDataSet::TextToBookmark(const QString& text)
{
    // Characters that are not Base64 are skipped without an error, so a text from outside should
    // go through BookmarkValid before it is used.
    return QByteArray::fromBase64(text.toLatin1(), QByteArray::Base64UrlEncoding);
}

// ---------------------------------------------------------------- keys

void TDataSet::SetKey()
{
    CheckBrowseMode();
    m_keyBuffer = NewBuffer();
    SetState(TDataSetState::dsSetKey);
    DataEvent(TDataEvent::deDataSetChange);
}

namespace {
// Trailing NULLs are cut off, so a key entered for the leading index fields searches by those
// alone. With the index A;B;C, A=1 gives [1], while A=1 and C=3 give [1, NULL, 3].
QVariantList keyValuesOf(const TDataSet& ds, const TRecordBuffer& key)
{
    QVariantList values;
    for (TField* f : ds.FieldList(ds.IndexFieldList()))
        values << key.values.at(f->Index());
    while (!values.isEmpty() && values.last().isNull())
        values.removeLast();
    return values;
}
}  // namespace

bool TDataSet::GotoKey()
{
    if (m_state != TDataSetState::dsSetKey)
        throw EDatabaseError(QStringLiteral("Datová sada není v režimu zadávání klíče"));
    const QVariantList values = keyValuesOf(*this, m_keyBuffer);
    SetState(TDataSetState::dsBrowse);
    return FindKey(values);
}

void TDataSet::GotoNearest()
{
    if (m_state != TDataSetState::dsSetKey)
        throw EDatabaseError(QStringLiteral("Datová sada není v režimu zadávání klíče"));
    const QVariantList values = keyValuesOf(*this, m_keyBuffer);
    SetState(TDataSetState::dsBrowse);
    FindNearest(values);
}

// Searches by as many leading index fields as there are values: with the index "Rok;Cislo" one
// value looks at Rok alone. The match is exact, with case and without partial keys.
bool TDataSet::FindKey(const QVariantList& values)
{
    const QStringList index = IndexFieldList().split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (index.isEmpty())
        throw EDatabaseError(QStringLiteral("Datová sada nemá nastavený index"));
    if (values.isEmpty() || values.size() > index.size()) {
        throw EDatabaseError(QStringLiteral("Počet hledaných hodnot (%1) neodpovídá indexu").arg(values.size()));
    }
    const QStringList used = index.mid(0, values.size());
    return Locate(used.join(QLatin1Char(';')), values.size() == 1 ? values[0] : QVariant(values), 0);
}

void TDataSet::FindNearest(const QVariantList& values)
{
    CheckBrowseMode();
    DoBeforeScroll();
    TRecordBuffer rec = NewBuffer();
    if (InternalFindNearest(values, rec)) {
        RecordAccepted(rec);
        SetCurrent(std::move(rec));
        m_bof = false;
        m_eof = false;
    } else {
        // No record is as great as the key, so the last one becomes current with m_eof set.
        TRecordBuffer last;
        if (FetchFirstAccepted(true, last))
            SetCurrent(std::move(last));
        else
            ClearCurrent();
        m_eof = true;
        m_bof = !m_hasCurrent;
    }
    DataEvent(TDataEvent::deDataSetChange);
    DoAfterScroll();
}

// Expects the rows in ascending order of the index and stops at the first one not below the key.
// With keys 10, 20 and 30, the value 15 stops at 20, 30 stops at 30, and 35 finds nothing. There
// must not be more values than index fields. The cursor stays on the row found, as the caller
// makes it current.
bool TDataSet::InternalFindNearest(const QVariantList& values, TRecordBuffer& rec)
{
    const std::vector<TField*> fields = FieldList(IndexFieldList());
    bool ok = FetchFirstAccepted(false, rec);
    while (ok) {
        int cmp = 0;
        // Fields are compared in index order until one differs, and that one decides. NULL sorts
        // before any value: a NULL in the row against 5 gives -1, so the walk goes on.
        for (int i = 0; i < values.size() && cmp == 0; ++i) {
            const QVariant& a = rec.values.at(fields.at(i)->Index());
            const QVariant b = fields.at(i)->ConvertValue(values[i]);
            if (a.isNull() || b.isNull())
                cmp = (a.isNull() ? 0 : 1) - (b.isNull() ? 0 : 1);
            else
                cmp = CompareValues(a, b, false);
        }
        if (cmp >= 0)
            return true;
        ok = FetchAccepted(true, rec);
    }
    return false;
}

}  // namespace pelorn::dataset
