/*
 * Distributes the events of a data source and its dataset to subscribed windows. The constructor
 * saves the existing handlers and installs lambdas that call Forward and then the saved handler;
 * the destructor puts the saved ones back. Forward picks one of five lists by the event's bit and
 * calls its targets in turn, while AddHooks and RemoveHooks edit the same lists. The data source
 * and the hooked dataset must outlive this object, since its destructor writes to both.
 */
#include "data/QGNotify.h"

#include "data/DRules.h"
#include "foundation/FDBTable.h"
#include "foundation/FErrors.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"

#include <QDebug>

namespace pelorn::data {

using dataset::TDataSet;
using dataset::TDataSource;
using dataset::TField;

int TFormList::IndexOf(TNotifyTarget* target)
{
    // The remembered index is used only if it is in range and still holds this target; otherwise
    // the list is searched from the start.
    if (m_last >= 0 && m_last < Count() && m_items[m_last] == target)
        return m_last;
    m_last = -1;
    for (int i = 0; i < Count(); ++i) {
        if (m_items[i] == target) {
            m_last = i;
            break;
        }
    }
    return m_last;
}

// The index must lie between 0 and Count() - 1. Erasing shifts the later targets down by one, so
// the remembered index is dropped.
void TFormList::Delete(int index)
{
    m_items.erase(m_items.begin() + index);
    m_last = -1;
}

namespace {
// The bits in the order of the lists.
constexpr unsigned kBits[5] = {nkDataChange, nkStateChange, nkAfterScroll, nkAfterInsert, nkAfterDelete};
// Expects exactly one bit: nkAfterScroll (4) gives 2, while a combination such as 3 matches
// nothing and gives -1. List and HookCount use the result directly as an array index.
int ListIndex(unsigned bit)
{
    for (int i = 0; i < 5; ++i)
        if (kBits[i] == bit)
            return i;
    return -1;
}
}  // namespace

TNotifyEvents::TNotifyEvents(TDataSource& dataSource) : m_dataSource(dataSource)
{
    // This also refuses a second multiplexer on the same data source, because the first one has
    // set OnDataChange.
    if (m_dataSource.OnDataChange)
        throw EAssertionFailed(QStringLiteral("FDataSource.OnDataChange<>nil"));
    m_oldDataChange = m_dataSource.OnDataChange;
    m_oldStateChange = m_dataSource.OnStateChange;
    m_dataSource.OnDataChange = [this](TDataSource& source, TField* field) {
        Forward(nkDataChange, [&](TNotifyTarget& t) { t.DataChange(source, field); });
        if (m_oldDataChange)
            m_oldDataChange(source, field);
    };
    m_dataSource.OnStateChange = [this](TDataSource& source) {
        Forward(nkStateChange, [&](TNotifyTarget& t) { t.DataStateChanged(source); });
        if (m_oldStateChange)
            m_oldStateChange(source);
    };
    // Without a dataset only the two data source events are hooked, and the destructor skips the
    // dataset's handlers.
    m_dataSet = m_dataSource.DataSet();
    if (!m_dataSet)
        return;
    m_oldAfterScroll = m_dataSet->AfterScroll;
    m_oldAfterInsert = m_dataSet->AfterInsert;
    m_oldAfterDelete = m_dataSet->AfterDelete;
    m_dataSet->AfterScroll = [this](TDataSet& ds) {
        Forward(nkAfterScroll, [&](TNotifyTarget& t) { t.DataSetChanged(ds); });
        if (m_oldAfterScroll)
            m_oldAfterScroll(ds);
    };
    m_dataSet->AfterInsert = [this](TDataSet& ds) {
        Forward(nkAfterInsert, [&](TNotifyTarget& t) { t.AfterNewRecord(ds); });
        if (m_oldAfterInsert)
            m_oldAfterInsert(ds);
    };
    // The fan-out after a delete of a module's table is one of its rules,
    // after the others; only a handler a module still assigns itself is
    // wrapped (and put back when the fan-out ends).
    auto* table = dynamic_cast<TFTable*>(m_dataSet);
    if (table && (!table->AfterDelete || (table->RuleSlots() & TEventSlots::stAfterDelete))) {
        // The rule's lambda shares ownership of this cell and not of the object. The destructor
        // sets the pointer inside to null, so a rule that outlives this object finds null and does
        // nothing.
        m_afterDeleteRule = std::make_shared<TNotifyEvents*>(this);
        Rules(*table).AfterCommit(TSaveOp::Delete, [hook = m_afterDeleteRule](TDataSet& ds) {
            if (TNotifyEvents* self = *hook)
                self->Forward(nkAfterDelete, [&](TNotifyTarget& t) { t.RefreshDependentForms(ds); });
        });
        return;
    }
    m_dataSet->AfterDelete = [this](TDataSet& ds) {
        Forward(nkAfterDelete, [&](TNotifyTarget& t) { t.RefreshDependentForms(ds); });
        if (m_oldAfterDelete)
            m_oldAfterDelete(ds);
    };
}

TNotifyEvents::~TNotifyEvents()
{
    static const char* const names[5] = {"FliDataChange.Count<>0", "FliStateChange.Count<>0", "FliAfterScroll.Count<>0",
                                         "FliAfterInsert.Count<>0", "FliAfterDelete.Count<>0"};
    // Leftover subscriptions are only logged, since an exception leaving a destructor would end
    // the program.
    for (int i = 0; i < 5; ++i)
        if (m_lists[i].Count() != 0)
            qCritical("%s", names[i]);
    m_dataSource.OnDataChange = m_oldDataChange;
    m_dataSource.OnStateChange = m_oldStateChange;
    if (m_dataSet) {
        m_dataSet->AfterScroll = m_oldAfterScroll;
        m_dataSet->AfterInsert = m_oldAfterInsert;
        // Follows the branch taken in the constructor: with a rule AfterDelete was never replaced,
        // so the rule is switched off and the handler is left as it is.
        if (m_afterDeleteRule)
            *m_afterDeleteRule = nullptr;
        else
            m_dataSet->AfterDelete = m_oldAfterDelete;
    }
}

TFormList& TNotifyEvents::List(unsigned bit) { return m_lists[ListIndex(bit)]; }

int TNotifyEvents::HookCount(TNotifyKind kind) const { return m_lists[ListIndex(kind)].Count(); }

void TNotifyEvents::AddHooks(TNotifyTarget* target, unsigned kinds)
{
    // The kinds are handled one at a time, so when a duplicate throws, the kinds before it stay
    // subscribed. With nkDataChange | nkStateChange and only the second already present, the first
    // has been added by then.
    for (unsigned bit : kBits) {
        if (!(kinds & bit))
            continue;
        TFormList& list = List(bit);
        if (list.IndexOf(target) >= 0)
            throw EAssertionFailed(QStringLiteral("AddHook: duplicitni Hook pro ") + target->Name());
        list.Add(target);
    }
}

void TNotifyEvents::RemoveHooks(TNotifyTarget* target, unsigned kinds)
{
    for (unsigned bit : kBits) {
        if (!(kinds & bit))
            continue;
        TFormList& list = List(bit);
        const int i = list.IndexOf(target);
        if (i < 0)
            throw EAssertionFailed(QStringLiteral("RemoveHooks: Hook pro ") + target->Name() +
                                   QStringLiteral(" nenalezen"));
        list.Delete(i);
    }
}

void TNotifyEvents::Forward(unsigned bit, const std::function<void(TNotifyTarget&)>& call)
{
    // Data source events go by the dataset attached at the moment, which may differ from the one
    // hooked at creation; the other events go by the hooked one.
    TDataSet* ds = (bit == nkDataChange || bit == nkStateChange) ? m_dataSource.DataSet() : m_dataSet;
    if (!ds)
        throw EAssertionFailed(QStringLiteral("FDataSource.DataSet je nil v NotifyEvents"));
    // Events are dropped for the windows here, not queued. The previous handler still runs,
    // because the lambdas call it after Forward returns.
    if (ds->ControlsDisabled())
        return;
    TFormList& list = List(bit);
    // Going by index, with Count() read again each round, lets a target subscribe another during
    // its call: the list may reallocate, and the new target is reached in the same pass.
    for (int i = 0; i < list.Count(); ++i)
        call(*list.At(i));
}

}  // namespace pelorn::data
