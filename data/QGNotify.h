#pragma once

#include "platform/dataset/DataSetTypes.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

namespace pelorn::data {

// A window that follows a data module's data source (the data windows
// implement it). Each operation receives one kind of forwarded event.
class TNotifyTarget {
public:
    virtual ~TNotifyTarget() = default;
    // Used in the assertion texts.
    virtual QString Name() const = 0;
    virtual void DataChange(dataset::TDataSource& source, dataset::TField* field) = 0;
    virtual void DataStateChanged(dataset::TDataSource& source) = 0;
    virtual void DataSetChanged(dataset::TDataSet& dataSet) = 0;
    virtual void AfterNewRecord(dataset::TDataSet& dataSet) = 0;
    virtual void RefreshDependentForms(dataset::TDataSet& dataSet) = 0;
};

// Passes a multiplexer's events on to a data window's own handlers
// (DataChange, DataStateChanged, DataSetChanged, RefreshDependentForms),
// which take pointers. A window that keeps its handlers protected makes
// this adapter its friend.
template <class TForm>
class TFormNotifyAdapter : public TNotifyTarget {
public:
    explicit TFormNotifyAdapter(TForm& form) : m_form(form) {}
    QString Name() const override { return m_form.objectName(); }
    void DataChange(dataset::TDataSource& source, dataset::TField* field) override
    {
        m_form.DataChange(&source, field);
    }
    void DataStateChanged(dataset::TDataSource& source) override { m_form.DataStateChanged(&source); }
    void DataSetChanged(dataset::TDataSet& dataSet) override { m_form.DataSetChanged(&dataSet); }
    void AfterNewRecord(dataset::TDataSet& /*dataSet*/) override {}
    void RefreshDependentForms(dataset::TDataSet& dataSet) override { m_form.RefreshDependentForms(&dataSet); }

private:
    TForm& m_form;
};

// The kinds of events a window subscribes to (bits of AddHooks' Kinds).
enum TNotifyKind : unsigned {
    nkDataChange = 1,
    nkStateChange = 2,
    nkAfterScroll = 4,
    nkAfterInsert = 8,
    nkAfterDelete = 16,
    nkAll = 31,
};

// The windows subscribed to one event, in subscription order; remembers
// the index of the last look-up.
class TFormList {
public:
    int IndexOf(TNotifyTarget* target);
    void Add(TNotifyTarget* target) { m_items.push_back(target); }
    void Delete(int index);
    int Count() const { return static_cast<int>(m_items.size()); }
    TNotifyTarget* At(int index) const { return m_items.at(index); }

private:
    std::vector<TNotifyTarget*> m_items;  // not owned
    int m_last = -1;
};

// Takes over a data source's OnDataChange and OnStateChange and its
// dataset's AfterScroll, AfterInsert and AfterDelete, and forwards each to
// every subscribed window (unless the dataset's controls are disabled),
// then to the handler that was there before. Destroying it puts the
// previous handlers back. A data module creates it after TdmAbs::Create(),
// so that the protocol's handlers are the previous ones it calls and
// restores. Windows subscribe in their creation and unsubscribe in their
// destruction. GUI thread only.
class TNotifyEvents {
public:
    // EAssertionFailed "FDataSource.OnDataChange<>nil" when the data source
    // has an OnDataChange handler already. A dataset attached later is not hooked.
    explicit TNotifyEvents(dataset::TDataSource& dataSource);
    TNotifyEvents(const TNotifyEvents&) = delete;
    TNotifyEvents& operator=(const TNotifyEvents&) = delete;
    // Windows still subscribed are a programming error (reported, not thrown).
    virtual ~TNotifyEvents();

    dataset::TDataSource& DataSource() const { return m_dataSource; }
    // EAssertionFailed "AddHook: duplicitni Hook pro <name>".
    void AddHooks(TNotifyTarget* target, unsigned kinds);
    // EAssertionFailed "RemoveHooks: Hook pro <name> nenalezen".
    void RemoveHooks(TNotifyTarget* target, unsigned kinds);
    int HookCount(TNotifyKind kind) const;

private:
    TFormList& List(unsigned bit);
    void Forward(unsigned bit, const std::function<void(TNotifyTarget&)>& call);

    dataset::TDataSource& m_dataSource;
    dataset::TDataSet* m_dataSet = nullptr;  // not owned; the dataset hooked at creation
    TFormList m_lists[5];
    std::function<void(dataset::TDataSource&, dataset::TField*)> m_oldDataChange;
    std::function<void(dataset::TDataSource&)> m_oldStateChange;
    dataset::TDataSetNotifyEvent m_oldAfterScroll, m_oldAfterInsert, m_oldAfterDelete;
    // The fan-out of AfterDelete as a rule of a table whose deletes have
    // rules (data::Rules): it stays in the chain and forwards while this
    // object lives. Null when AfterDelete is wrapped directly.
    std::shared_ptr<TNotifyEvents*> m_afterDeleteRule;
};

}  // namespace pelorn::data
