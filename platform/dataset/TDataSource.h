#pragma once

#include "platform/dataset/DataSetTypes.h"

#include <functional>
#include <vector>

namespace pelorn::dataset {

class TDataLink;

// The point through which controls and other observers follow a dataset.
// It turns the dataset's notifications into its own events (OnDataChange,
// OnStateChange, OnUpdateData) and into calls on its data links.
class TDataSource {
public:
    explicit TDataSource(TDataSet* dataSet = nullptr);
    TDataSource(const TDataSource&) = delete;
    TDataSource& operator=(const TDataSource&) = delete;
    ~TDataSource();

    TDataSet* DataSet() const { return m_dataSet; }  // not owned
    void SetDataSet(TDataSet* dataSet);
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool value);
    // The dataset's state as this source last heard it.
    TDataSetState State() const { return m_state; }
    // Puts the dataset into edit when it is browsing and may be edited;
    // true when it is in edit or insert afterwards.
    bool Edit();

    std::function<void(TDataSource& Sender, TField* Field)> OnDataChange;
    std::function<void(TDataSource& Sender)> OnStateChange;
    std::function<void(TDataSource& Sender)> OnUpdateData;

    // For TDataSet and TDataLink.
    void DataEvent(TDataEvent event, TField* field, int info);
    void AddDataLink(TDataLink* link);
    void RemoveDataLink(TDataLink* link);
    void DataSetDestroyed();
    const std::vector<TDataLink*>& DataLinks() const { return m_links; }

private:
    void UpdateState();

    TDataSet* m_dataSet = nullptr;
    bool m_enabled = true;
    TDataSetState m_state = TDataSetState::dsInactive;
    std::vector<TDataLink*> m_links;  // not owned
};

// One observer of a data source. Descendants override the notifications
// they need; the defaults pass scrolls and layout changes on as a data set
// change, and a data set change as a record change of no field.
class TDataLink {
public:
    TDataLink() = default;
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;
    virtual ~TDataLink();

    TDataSource* DataSource() const { return m_dataSource; }  // not owned
    void SetDataSource(TDataSource* source);
    TDataSet* DataSet() const;
    // The dataset is there and open.
    bool Active() const;
    // The dataset is in edit or insert.
    bool Editing() const;
    bool Edit();
    // Asks the dataset to let the links write their values (deUpdateRecord).
    void UpdateRecord();

protected:
    friend class TDataSource;
    virtual void ActiveChanged() {}
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    virtual void DataSetScrolled(int /*distance*/) { DataSetChanged(); }
    virtual void RecordChanged(TField* /*field*/) {}
    virtual void EditingChanged() {}
    virtual void LayoutChanged() { DataSetChanged(); }
    virtual void UpdateData() {}
    virtual void FocusControl(TField* /*field*/) {}
    virtual void CheckBrowseMode() {}

private:
    TDataSource* m_dataSource = nullptr;
    bool m_updating = false;
};

}  // namespace pelorn::dataset
