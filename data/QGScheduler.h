#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QVariant>

#include <optional>
#include <vector>

namespace pelorn::dataset {
class TDataSet;
class TDataSource;
}  // namespace pelorn::dataset

namespace pelorn::data {

// The names of the table fields that hold each part of a scheduler event.
struct TSchedulerFieldNames {
    QString ID = QStringLiteral("Klic");
    QString ParentID = QStringLiteral("ParentID");
    QString Type = QStringLiteral("Type");
    QString Start = QStringLiteral("Start");
    QString Finish = QStringLiteral("Finish");
    QString Options = QStringLiteral("Options");
    QString Caption = QStringLiteral("Captions");
    QString RecurrenceIndex = QStringLiteral("RecurrenceIndex");
    QString RecurrenceInfo = QStringLiteral("RecurrenceInfo");
    QString ResourceID = QStringLiteral("ResourceID");
    QString Location = QStringLiteral("Location");
    QString Message = QStringLiteral("Message");
    QString ReminderDate = QStringLiteral("ReminderDate");
    QString ReminderMinutesBeforeStart = QStringLiteral("ReminderMinutes");
    QString State = QStringLiteral("State");
    QString LabelColor = QStringLiteral("LabelColor");
    QString ActualStart = QStringLiteral("ActualStart");
    QString ActualFinish = QStringLiteral("ActualFinish");
    // Custom fields stored with every event, by name.
    QStringList CustomFields{QStringLiteral("FileNameSound")};
};

// A person or thing the events are planned for.
struct TSchedulerResource {
    QString Name;
    QVariant ResourceID;
};

// One event as the storage reads and writes it. An ID of 0 is a new event
// (the table's new-record handler gives the key).
struct TSchedulerEvent {
    int ID = 0;
    int ParentID = 0;
    int Type = 0;
    QDateTime Start, Finish;
    int Options = 0;
    QString Caption;
    int RecurrenceIndex = 0;
    QByteArray RecurrenceInfo;
    // The resource's ID; null for an event of no resource.
    QVariant ResourceID;
    QString Location;
    QString Message;
    QDateTime ReminderDate;
    int ReminderMinutesBeforeStart = 0;
    int State = 0;
    int LabelColor = 0;
    QDateTime ActualStart, ActualFinish;
    // Values of the custom fields, in the order of the field names' list.
    QVariantList Custom;
};

// The storage of the scheduler: the events are the rows of the dataset of a
// data source (GSchedule.DB in the general data module), the parts of an
// event in the fields the field names give. The resource ID is stored in its
// binary field as the decimal text of the ID (an empty field: no resource).
//
// The storage keeps the resources it plans for; the general data module
// keeps exactly one, the current user.
class TSchedulerStorage {
public:
    TSchedulerStorage();
    ~TSchedulerStorage();
    TSchedulerStorage(const TSchedulerStorage&) = delete;
    TSchedulerStorage& operator=(const TSchedulerStorage&) = delete;

    dataset::TDataSource* DataSource() const { return m_dataSource; }  // not owned
    void SetDataSource(dataset::TDataSource* source) { m_dataSource = source; }
    const TSchedulerFieldNames& FieldNames() const { return m_fieldNames; }

    // --- resources ------------------------------------------------------------------
    int ResourceCount() const { return static_cast<int>(m_resources.size()); }
    const TSchedulerResource& Resource(int index) const { return m_resources.at(index); }
    TSchedulerResource& AddResource(const QString& name, const QVariant& resourceId);
    void ClearResources() { m_resources.clear(); }
    // The first resource takes the name and ID; it is created when the
    // storage has none.
    void SetFirstResource(const QString& name, const QVariant& resourceId);

    // --- events ---------------------------------------------------------------------
    // Every event of the dataset (opened when closed), in its order; the
    // dataset's current row is kept.
    std::vector<TSchedulerEvent> Events();
    // The event of the ID (its occurrence row with ParentID 0 first, else
    // the first row of that ID), or none.
    std::optional<TSchedulerEvent> FindEvent(int id);
    // Appends the event and answers its new ID (from the table's new-record
    // handler). An event without a resource gets the first resource's ID.
    // A failing post is cancelled and its error raised.
    int CreateEvent(const TSchedulerEvent& event);
    // Writes every part of the event into the row of its ID and ParentID;
    // false when there is no such row.
    bool UpdateEvent(const TSchedulerEvent& event);
    // Deletes every row of the ID and every row whose ParentID is the ID
    // (the changed occurrences of a recurring event); false when there was
    // none.
    bool DeleteEvent(int id);

private:
    dataset::TDataSet& DataSet() const;
    TSchedulerEvent ReadEvent(const dataset::TDataSet& ds) const;
    void WriteEvent(dataset::TDataSet& ds, const TSchedulerEvent& event) const;

    dataset::TDataSource* m_dataSource = nullptr;  // not owned
    TSchedulerFieldNames m_fieldNames;
    std::vector<TSchedulerResource> m_resources;
};

}  // namespace pelorn::data
