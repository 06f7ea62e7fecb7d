#pragma once

#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TQuery.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace pelorn::dataset {
class TDataSet;
class TTable;
}  // namespace pelorn::dataset

// The field information one data window keeps for the dataset behind one
// data source and shares among its grids and labels: each field's place
// and direction in the sort order, whether it is a tab stop (tabulator), and
// whether it is duplicated from the previous record into a new one.

namespace pelorn {

class TFFieldsInfo;

// One field's entry.
struct TFFieldsInfoItem {
    QString FieldName;
    quint8 Order = 0;  // 0 not in the sort, 1 ascending, 2 descending
    bool Tabulator = false;
    bool Duplicate = false;
};

// A grid registered with the registry (the data-aware grid implements it).
class TFieldsInfoGrid {
public:
    virtual ~TFieldsInfoGrid() = default;
    virtual QString FieldsInfoGridName() const = 0;
    // The title row is to be repainted (sort and flag images).
    virtual void FieldsInfoLayoutChanged() = 0;
    // The tab stops of the columns are to be set from the tabulator flags
    // (every column a tab stop when no field is a tabulator).
    virtual void FieldsInfoTabStopsChanged() = 0;
    // The titles of the columns bound to the field are to be repainted.
    virtual void FieldsInfoFieldChanged(const QString& fieldName) = 0;
    // The registry ends: the grid forgets it.
    virtual void FieldsInfoDestroyed() = 0;
};

// A label registered with the registry (the field label implements it).
class TFieldsInfoLabel {
public:
    virtual ~TFieldsInfoLabel() = default;
    virtual QString FieldsInfoLabelCaption() const = 0;
    // The field shown by the label's control; empty when none.
    virtual QString FieldsInfoFieldName() const = 0;
    // The flags are to be read again and the label repainted.
    virtual void FieldsInfoFlagsChanged() = 0;
    virtual void FieldsInfoDestroyed() = 0;
};

// The registry's link to its data source.
class TFieldsInfoDataLink : public dataset::TDataLink {
public:
    explicit TFieldsInfoDataLink(TFFieldsInfo* fieldsInfo) : m_fieldsInfo(fieldsInfo) {}

protected:
    void ActiveChanged() override;
    void DataSetChanged() override;
    void EditingChanged() override {}

private:
    TFFieldsInfo* m_fieldsInfo;  // not owned: the registry owns the link
};

// The query class of the registry's work query.
class TMyQuery : public dataset::TQuery {
public:
    using dataset::TQuery::TQuery;
};

class TFFieldsInfo {
public:
    TFFieldsInfo();
    TFFieldsInfo(const TFFieldsInfo&) = delete;
    TFFieldsInfo& operator=(const TFFieldsInfo&) = delete;
    // Tells every registered grid and label that the registry ends.
    virtual ~TFFieldsInfo();

    const QString& Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }

    dataset::TDataSource* DataSource() const { return m_link.DataSource(); }
    // Rebuilds the items for the new source's dataset and repaints.
    void SetDataSource(dataset::TDataSource* source);
    // A title click cycles none, ascending, descending (for work queries).
    bool UseWrkQuery() const { return m_useWrkQuery; }
    void SetUseWrkQuery(bool value) { m_useWrkQuery = value; }
    // Fired after a re-sort changed the table's index.
    std::function<void(TFFieldsInfo& Sender)> OnReOrderDataSet;

    bool IsActive() const { return m_link.Active(); }
    dataset::TDataSet* DataSet() const { return m_link.DataSet(); }
    TMyQuery& WrkQuery() { return m_wrkQuery; }

    // Registration. The grids and labels remove themselves before they end.
    void AddLabel(TFieldsInfoLabel* label);
    void RemoveLabel(TFieldsInfoLabel* label);
    void AddGrid(TFieldsInfoGrid* grid);
    void RemoveGrid(TFieldsInfoGrid* grid);

    // Items: the ordered fields first, in sort order, then all others.
    int Count() const { return static_cast<int>(m_items.size()); }
    const TFFieldsInfoItem& Item(int index) const { return m_items.at(index); }
    int OrderedCount() const { return m_orderedCount; }
    // The item of a field name (compared exactly) and its index, or null and -1.
    const TFFieldsInfoItem* FindItem(const QString& fieldName, int* index = nullptr) const;

    // Tabulators and duplication.
    void GetFlags(const QString& fieldName, bool& duplicate, bool& tabulator) const;
    bool IsTabulator(const QString& fieldName) const;
    bool IsDuplicate(const QString& fieldName) const;
    int TabulatorCount() const;
    bool HasDuplicates() const;
    void SetTabelator(const QString& fieldName, bool value);
    void SetDuplikace(const QString& fieldName, bool value);

    // Sort order.
    // The field's order and its position in the sort (-1 when not ordered).
    quint8 GetFieldOrder(const QString& fieldName, int& position) const;
    // The order a click on the field's title should give.
    quint8 NextOrderState(const QString& fieldName, bool append) const;
    // Changes the held order (the table is not touched until ReOrderDataSet).
    void SetOrder(const QString& fieldName, quint8 order, bool append);
    // Applies the held order to the table; a failure shows "Chyba: nepodařilo
    // se setřídit podle " with the order; marked rows survive the re-sort.
    virtual void ReOrderDataSet();
    // Makes the table ordered by the fields: an index whose fields begin with
    // them and whose direction is Options', else the work index "PracIndex"
    // built on the table. Options: db::IndexOption bits (ixDescending).
    virtual bool ApplyOrder(dataset::TTable& table, const QString& fieldNames, bool& indexChanged, unsigned options);

    // The order held, as the table would take it: names joined by ";", the
    // index options, and a text for messages ("Nazev ASC,Datum DESC").
    QString OrderFieldNames() const;
    unsigned OrderOptions() const;
    QString OrderText() const;

    // Notifications.
    void GridsLayoutChanged();
    void LabelsLayoutChanged();
    void FieldChanged(const QString& fieldName);

    // For the data link.
    void UpdateFieldList();
    void ReadOrderFromIndex();
    void Rebuild();
    // Whether the table's current index still gives the held order.
    bool OrderMatchesIndex() const;
    // True while ReOrderDataSet applies the held order.
    bool Reordering() const { return m_reordering; }

private:
    TFFieldsInfoItem& ItemOrAssert(const QString& fieldName, const QString& message, int* index = nullptr);
    void SetItemOrder(const QString& fieldName, quint8 order);
    void ResetOrders();
    dataset::TTable* Table() const;
    // The orders the table's current index gives, by field name in index order.
    std::vector<std::pair<QString, quint8>> IndexOrders() const;

    QString m_name;
    bool m_useWrkQuery = false;
    std::vector<TFFieldsInfoItem> m_items;
    int m_orderedCount = 0;
    std::vector<TFieldsInfoGrid*> m_grids;    // not owned
    std::vector<TFieldsInfoLabel*> m_labels;  // not owned
    // Flags by field name (lower case), kept while the dataset is closed.
    std::vector<TFFieldsInfoItem> m_flagMemory;
    TFieldsInfoDataLink m_link{this};
    TMyQuery m_wrkQuery;
    bool m_destroying = false;
    bool m_reordering = false;
};

}  // namespace pelorn
