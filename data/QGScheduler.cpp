/*
 * Stores scheduler events as rows of a dataset, one event per row, with the column names taken
 * from a configurable set of field names. Each operation gets its dataset from DataSet(), which
 * opens it on demand; ReadEvent and WriteEvent then convert between the current row and an event.
 * Events and FindEvent put the cursor back where it was, while creating, updating and deleting
 * leave it where the work ended. A failed write is cancelled and the error passed on to the
 * caller.
 */
#include "data/QGScheduler.h"

#include "foundation/FErrors.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"

namespace pelorn::data {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;

namespace {

// An invalid date is stored as null, and DateTimeOf turns null back into an invalid date, so an
// unset date survives a round trip.
QVariant NullIfInvalid(const QDateTime& dt) { return dt.isValid() ? QVariant(dt) : QVariant(); }

QDateTime DateTimeOf(const TField* f) { return f->IsNull() ? QDateTime() : f->AsDateTime(); }

// The resource ID in its binary field: the decimal text of the ID.
QVariant ResourceFromBytes(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return QVariant();
    // Bytes "12" give the number 12, while text that is no number, such as "A1", is kept as a
    // string instead of being lost.
    bool ok = false;
    const int id = bytes.trimmed().toInt(&ok);
    return ok ? QVariant(id) : QVariant(QString::fromUtf8(bytes));
}

// The inverse of ResourceFromBytes: 12 is written as the bytes "12", and a missing ID as null.
QVariant ResourceToBytes(const QVariant& id)
{
    if (id.isNull() || !id.isValid())
        return QVariant();
    return id.toString().toUtf8();
}

// Keeps the dataset's current row and its controls across a walk.
class TKeepPosition {
public:
    explicit TKeepPosition(TDataSet& ds) : m_ds(ds)
    {
        // On an empty dataset no bookmark is taken, and the destructor then only enables the
        // controls again.
        m_ds.DisableControls();
        if (!m_ds.IsEmpty())
            m_bookmark = m_ds.GetBookmark();
    }
    // Goes back to the row before enabling the controls, so they do not show the rows passed
    // during the walk. An exception must not leave a destructor, and swallowing it also ensures
    // that EnableControls is reached.
    ~TKeepPosition()
    {
        try {
            if (!m_bookmark.isEmpty() && m_ds.BookmarkValid(m_bookmark))
                m_ds.GotoBookmark(m_bookmark);
        } catch (...) {  // the row may have been deleted by the walk's caller
        }
        m_ds.EnableControls();
    }
    // A copy would enable the controls a second time for a single disabling.
    TKeepPosition(const TKeepPosition&) = delete;
    TKeepPosition& operator=(const TKeepPosition&) = delete;

private:
    TDataSet& m_ds;
    dataset::TBookmark m_bookmark;
};

}  // namespace

TSchedulerStorage::TSchedulerStorage() = default;
TSchedulerStorage::~TSchedulerStorage() = default;

TSchedulerResource& TSchedulerStorage::AddResource(const QString& name, const QVariant& resourceId)
{
    m_resources.push_back({name, resourceId});
    return m_resources.back();
}

// Replaces the entry that CreateEvent gives to events without a resource; the other entries stay
// as they are.
void TSchedulerStorage::SetFirstResource(const QString& name, const QVariant& resourceId)
{
    if (m_resources.empty())
        AddResource(name, resourceId);
    else
        m_resources.front() = {name, resourceId};
}

// May open the dataset although the method is const. Without a data source or a dataset it throws,
// so callers can use the reference unchecked.
TDataSet& TSchedulerStorage::DataSet() const
{
    if (!m_dataSource || !m_dataSource->DataSet())
        throw EAssertionFailed(QStringLiteral("Scheduler storage has no dataset"));
    TDataSet& ds = *m_dataSource->DataSet();
    if (!ds.Active())
        ds.Open();
    return ds;
}

TSchedulerEvent TSchedulerStorage::ReadEvent(const TDataSet& ds) const
{
    const TSchedulerFieldNames& n = m_fieldNames;
    TSchedulerEvent e;
    e.ID = ds.FieldByName(n.ID)->AsInteger();
    e.ParentID = ds.FieldByName(n.ParentID)->AsInteger();
    e.Type = ds.FieldByName(n.Type)->AsInteger();
    e.Start = DateTimeOf(ds.FieldByName(n.Start));
    e.Finish = DateTimeOf(ds.FieldByName(n.Finish));
    e.Options = ds.FieldByName(n.Options)->AsInteger();
    e.Caption = ds.FieldByName(n.Caption)->AsString();
    e.RecurrenceIndex = ds.FieldByName(n.RecurrenceIndex)->AsInteger();
    e.RecurrenceInfo = ds.FieldByName(n.RecurrenceInfo)->AsBytes();
    e.ResourceID = ResourceFromBytes(ds.FieldByName(n.ResourceID)->AsBytes());
    e.Location = ds.FieldByName(n.Location)->AsString();
    e.Message = ds.FieldByName(n.Message)->AsString();
    e.ReminderDate = DateTimeOf(ds.FieldByName(n.ReminderDate));
    e.ReminderMinutesBeforeStart = ds.FieldByName(n.ReminderMinutesBeforeStart)->AsInteger();
    e.State = ds.FieldByName(n.State)->AsInteger();
    e.LabelColor = ds.FieldByName(n.LabelColor)->AsInteger();
    e.ActualStart = DateTimeOf(ds.FieldByName(n.ActualStart));
    e.ActualFinish = DateTimeOf(ds.FieldByName(n.ActualFinish));
    // Custom values are matched to their fields by position alone, here and in WriteEvent, so the
    // order of CustomFields must not change between reading an event and writing it.
    for (const QString& name : n.CustomFields)
        e.Custom << ds.FieldByName(name)->Value();
    return e;
}

// Fills the current row, which the caller must already have put into insert or edit state and must
// post afterwards. The ID is not written; CreateEvent reads it from the row after posting.
void TSchedulerStorage::WriteEvent(TDataSet& ds, const TSchedulerEvent& e) const
{
    const TSchedulerFieldNames& n = m_fieldNames;
    ds.FieldByName(n.ParentID)->SetValue(e.ParentID);
    ds.FieldByName(n.Type)->SetValue(e.Type);
    ds.FieldByName(n.Start)->SetValue(NullIfInvalid(e.Start));
    ds.FieldByName(n.Finish)->SetValue(NullIfInvalid(e.Finish));
    ds.FieldByName(n.Options)->SetValue(e.Options);
    ds.FieldByName(n.Caption)->SetValue(e.Caption);
    ds.FieldByName(n.RecurrenceIndex)->SetValue(e.RecurrenceIndex);
    ds.FieldByName(n.RecurrenceInfo)->SetValue(e.RecurrenceInfo.isEmpty() ? QVariant() : QVariant(e.RecurrenceInfo));
    ds.FieldByName(n.ResourceID)->SetValue(ResourceToBytes(e.ResourceID));
    ds.FieldByName(n.Location)->SetValue(e.Location);
    ds.FieldByName(n.Message)->SetValue(e.Message);
    ds.FieldByName(n.ReminderDate)->SetValue(NullIfInvalid(e.ReminderDate));
    ds.FieldByName(n.ReminderMinutesBeforeStart)->SetValue(e.ReminderMinutesBeforeStart);
    ds.FieldByName(n.State)->SetValue(e.State);
    ds.FieldByName(n.LabelColor)->SetValue(e.LabelColor);
    ds.FieldByName(n.ActualStart)->SetValue(NullIfInvalid(e.ActualStart));
    ds.FieldByName(n.ActualFinish)->SetValue(NullIfInvalid(e.ActualFinish));
    // A Custom list shorter than CustomFields is allowed: value(i) gives an empty value past its
    // end.
    for (int i = 0; i < n.CustomFields.size(); ++i)
        ds.FieldByName(n.CustomFields.at(i))->SetValue(e.Custom.value(i));
}

std::vector<TSchedulerEvent> TSchedulerStorage::Events()
{
    TDataSet& ds = DataSet();
    std::vector<TSchedulerEvent> events;
    TKeepPosition keep(ds);
    for (ds.First(); !ds.Eof(); ds.Next())
        events.push_back(ReadEvent(ds));
    return events;
}

std::optional<TSchedulerEvent> TSchedulerStorage::FindEvent(int id)
{
    TDataSet& ds = DataSet();
    TKeepPosition keep(ds);
    // The row with ParentID 0 is preferred; only when there is none does any row with the ID do.
    // The event is read before keep moves the cursor back.
    if (ds.Locate(m_fieldNames.ID + QLatin1Char(';') + m_fieldNames.ParentID, QVariantList{id, 0}) ||
        ds.Locate(m_fieldNames.ID, id))
        return ReadEvent(ds);
    return std::nullopt;
}

int TSchedulerStorage::CreateEvent(const TSchedulerEvent& event)
{
    TDataSet& ds = DataSet();
    ds.Append();
    try {
        TSchedulerEvent e = event;
        if ((e.ResourceID.isNull() || !e.ResourceID.isValid()) && !m_resources.empty())
            e.ResourceID = m_resources.front().ResourceID;
        WriteEvent(ds, e);
        ds.Post();
    } catch (...) {
        // The state is checked because the failure may come when the row is no longer being
        // inserted, and then there is nothing to cancel.
        if (ds.State() == TDataSetState::dsInsert)
            ds.Cancel();
        throw;
    }
    return ds.FieldByName(m_fieldNames.ID)->AsInteger();
}

bool TSchedulerStorage::UpdateEvent(const TSchedulerEvent& event)
{
    TDataSet& ds = DataSet();
    // Both keys must match, so a row with the same ID under another parent is not overwritten.
    // When no row matches, nothing is changed.
    if (!ds.Locate(m_fieldNames.ID + QLatin1Char(';') + m_fieldNames.ParentID, QVariantList{event.ID, event.ParentID}))
        return false;
    ds.Edit();
    try {
        WriteEvent(ds, event);
        ds.Post();
    } catch (...) {
        if (ds.State() == TDataSetState::dsEdit)
            ds.Cancel();
        throw;
    }
    return true;
}

bool TSchedulerStorage::DeleteEvent(int id)
{
    TDataSet& ds = DataSet();
    bool any = false;
    for (const QString& key : {m_fieldNames.ID, m_fieldNames.ParentID}) {
        // Each deletion changes the rows, so the search is repeated until nothing matches. For ID
        // 7, rows with ID 7 go first, then those whose ParentID is 7.
        while (ds.Locate(key, id)) {
            ds.Delete();
            any = true;
        }
    }
    return any;
}

}  // namespace pelorn::data
