/*
 * Lets several rules share one event slot of a table and finds slots whose chain has been replaced
 * or cleared. The registration methods turn an operation, step or record event into a slot bit and
 * pass the rule to Add, which appends it to the chain in that slot or starts a chain and marks the
 * bit on the table. OnWriteError does the same for the error slots, whose handlers have another
 * signature. CheckRuleSlots later compares the marks with what the slots really hold, so a chain
 * and its mark must be set together.
 */
#include "data/DRules.h"

#include "foundation/FDBTable.h"
#include "foundation/FErrors.h"

#include <array>
#include <memory>
#include <vector>

namespace pelorn::data {

using dataset::TDataAction;
using dataset::TDataSet;
using dataset::TDataSetErrorEvent;
using dataset::TDataSetNotifyEvent;

namespace {

// The handler a rule slot holds: the rules of the slot, in registration
// order. A copy of the slot shares the list.
struct TRuleChain {
    // Made together with its first rule and only appended to here, so a chain found in a slot has
    // a list with at least one rule.
    std::shared_ptr<std::vector<TRule>> rules;

    void operator()(TDataSet& ds) const
    {
        // By index: a rule may register another one while the chain runs.
        for (size_t i = 0; i < rules->size(); ++i) {
            // The rule runs from a copy: a rule that registers another may make the vector
            // reallocate, which would destroy the function object while it is still executing.
            const TRule rule = (*rules)[i];
            rule(ds);
        }
    }
};

// The handler an error slot holds: its rules in registration order, until
// one has decided.
struct TErrorRuleChain {
    std::shared_ptr<std::vector<TErrorRule>> rules;

    void operator()(TDataSet& ds, const std::exception& e, TDataAction& action) const
    {
        // The action is tested before each rule. With three rules of which the second sets
        // daAbort, the third is not called; an action other than daFail on entry runs none.
        for (size_t i = 0; i < rules->size() && action == TDataAction::daFail; ++i) {
            const TErrorRule rule = (*rules)[i];
            rule(ds, e, action);
        }
    }
};

// Ties the bit a table remembers to the event's name for messages and to the TDataSet member
// holding the handler. The member pointer lets Add and CheckRuleSlots treat the events alike.
struct TRuleSlot {
    unsigned bit;
    const char* event;
    TDataSetNotifyEvent TDataSet::*slot;
};

// A type of its own because the member pointer must name the error event's signature.
struct TErrorRuleSlot {
    unsigned bit;
    const char* event;
    TDataSetErrorEvent TDataSet::*slot;
};

// The order matters: OnWriteError takes entry 0 for a post and entry 1 for a delete, without a
// search by bit.
constexpr std::array<TErrorRuleSlot, 2> kErrorRuleSlots{{
    {TEventSlots::stOnPostError, "OnPostError", &TDataSet::OnPostError},
    {TEventSlots::stOnDeleteError, "OnDeleteError", &TDataSet::OnDeleteError},
}};

// Searched by bit, so the order only decides which event CheckRuleSlots reports first. The size
// must grow with the list, and a bit that Add receives without an entry here makes SlotOf raise.
constexpr std::array<TRuleSlot, 21> kRuleSlots{{
    {TEventSlots::stAskBeforePost, "AskBeforePost", &TDataSet::AskBeforePost},
    {TEventSlots::stAskBeforeDelete, "AskBeforeDelete", &TDataSet::AskBeforeDelete},
    {TEventSlots::stBeforePost, "BeforePost", &TDataSet::BeforePost},
    {TEventSlots::stAfterPostInUnit, "AfterPostInUnit", &TDataSet::AfterPostInUnit},
    {TEventSlots::stBeforeDelete, "BeforeDelete", &TDataSet::BeforeDelete},
    {TEventSlots::stAfterDeleteInUnit, "AfterDeleteInUnit", &TDataSet::AfterDeleteInUnit},
    {TEventSlots::stAfterPost, "AfterPost", &TDataSet::AfterPost},
    {TEventSlots::stAfterDelete, "AfterDelete", &TDataSet::AfterDelete},
    {TEventSlots::stOnNewRecord, "OnNewRecord", &TDataSet::OnNewRecord},
    {TEventSlots::stBeforeInsert, "BeforeInsert", &TDataSet::BeforeInsert},
    {TEventSlots::stBeforeEdit, "BeforeEdit", &TDataSet::BeforeEdit},
    {TEventSlots::stAfterCancel, "AfterCancel", &TDataSet::AfterCancel},
    {TEventSlots::stOnCalcFields, "OnCalcFields", &TDataSet::OnCalcFields},
    {TEventSlots::stAfterOpen, "AfterOpen", &TDataSet::AfterOpen},
    {TEventSlots::stAfterEdit, "AfterEdit", &TDataSet::AfterEdit},
    {TEventSlots::stBeforeCancel, "BeforeCancel", &TDataSet::BeforeCancel},
    {TEventSlots::stBeforeOpen, "BeforeOpen", &TDataSet::BeforeOpen},
    {TEventSlots::stBeforeClose, "BeforeClose", &TDataSet::BeforeClose},
    {TEventSlots::stAfterClose, "AfterClose", &TDataSet::AfterClose},
    {TEventSlots::stBeforeRefresh, "BeforeRefresh", &TDataSet::BeforeRefresh},
    {TEventSlots::stBeforeScroll, "BeforeScroll", &TDataSet::BeforeScroll},
}};

// Knows the plain notify slots only; the bits of the error slots are not looked up here.
const TRuleSlot& SlotOf(unsigned bit)
{
    for (const TRuleSlot& s : kRuleSlots)
        if (s.bit == bit)
            return s;
    throw EAssertionFailed(QStringLiteral("Neznámá událost pravidel %1").arg(bit));
}

// Uses the table's file name when the component has no name, so the message still identifies the
// table.
[[noreturn]] void FailAround(const TFTable& table, const char* event)
{
    throw EAssertionFailed(
        QStringLiteral("Tabulka %1: událost %2 je nastavena mimo pravidla modulu "
                       "(pravidla se přidávají přes data::Rules)")
            .arg(table.Name().isEmpty() ? table.TableName() : table.Name(), QString::fromLatin1(event)));
}

}  // namespace

TTableRules& TTableRules::Before(TSaveOp op, TRule rule)
{
    return Add(op == TSaveOp::Post ? TEventSlots::stAskBeforePost : TEventSlots::stAskBeforeDelete, std::move(rule));
}

TTableRules& TTableRules::InUnit(TUnitStep step, TRule rule)
{
    switch (step) {
        case TUnitStep::BeforePost:
            return Add(TEventSlots::stBeforePost, std::move(rule));
        case TUnitStep::AfterPost:
            return Add(TEventSlots::stAfterPostInUnit, std::move(rule));
        case TUnitStep::BeforeDelete:
            return Add(TEventSlots::stBeforeDelete, std::move(rule));
        case TUnitStep::AfterDelete:
            return Add(TEventSlots::stAfterDeleteInUnit, std::move(rule));
    }
    // The enumerators all return from the switch; a value outside them gets here and registers
    // nothing.
    return *this;
}

TTableRules& TTableRules::AfterCommit(TSaveOp op, TRule rule)
{
    return Add(op == TSaveOp::Post ? TEventSlots::stAfterPost : TEventSlots::stAfterDelete, std::move(rule));
}

// A new record event needs its enumerator, a case here and an entry in kRuleSlots. Leaving out a
// default lets the compiler warn about a missing case.
TTableRules& TTableRules::On(TRecordEvent event, TRule rule)
{
    switch (event) {
        case TRecordEvent::NewRecord:
            return Add(TEventSlots::stOnNewRecord, std::move(rule));
        case TRecordEvent::BeforeInsert:
            return Add(TEventSlots::stBeforeInsert, std::move(rule));
        case TRecordEvent::BeforeEdit:
            return Add(TEventSlots::stBeforeEdit, std::move(rule));
        case TRecordEvent::AfterCancel:
            return Add(TEventSlots::stAfterCancel, std::move(rule));
        case TRecordEvent::CalcFields:
            return Add(TEventSlots::stOnCalcFields, std::move(rule));
        case TRecordEvent::AfterOpen:
            return Add(TEventSlots::stAfterOpen, std::move(rule));
        case TRecordEvent::AfterEdit:
            return Add(TEventSlots::stAfterEdit, std::move(rule));
        case TRecordEvent::BeforeCancel:
            return Add(TEventSlots::stBeforeCancel, std::move(rule));
        case TRecordEvent::BeforeOpen:
            return Add(TEventSlots::stBeforeOpen, std::move(rule));
        case TRecordEvent::BeforeClose:
            return Add(TEventSlots::stBeforeClose, std::move(rule));
        case TRecordEvent::AfterClose:
            return Add(TEventSlots::stAfterClose, std::move(rule));
        case TRecordEvent::BeforeRefresh:
            return Add(TEventSlots::stBeforeRefresh, std::move(rule));
        case TRecordEvent::BeforeScroll:
            return Add(TEventSlots::stBeforeScroll, std::move(rule));
    }
    return *this;
}

TTableRules& TTableRules::OnWriteError(TSaveOp op, TErrorRule rule)
{
    const TErrorRuleSlot& slot = kErrorRuleSlots[op == TSaveOp::Post ? 0 : 1];
    TDataSetErrorEvent& handler = m_table.*(slot.slot);
    // target() gives null both for an empty slot and for a handler of another type, so only a real
    // chain is extended. The list can grow through the const chain because the constness stops at
    // the shared pointer.
    if (const TErrorRuleChain* chain = handler.target<TErrorRuleChain>()) {
        chain->rules->push_back(std::move(rule));
        return *this;
    }
    if (handler || (m_table.RuleSlots() & slot.bit))
        FailAround(m_table, slot.event);
    handler = TErrorRuleChain{std::make_shared<std::vector<TErrorRule>>(1, std::move(rule))};
    m_table.MarkRuleSlot(slot.bit);
    return *this;
}

TTableRules& TTableRules::Add(unsigned bit, TRule rule)
{
    const TRuleSlot& slot = SlotOf(bit);
    TDataSetNotifyEvent& handler = m_table.*(slot.slot);
    if (const TRuleChain* chain = handler.target<TRuleChain>()) {
        chain->rules->push_back(std::move(rule));
        return *this;
    }
    // A handler there already, or a chain that was taken away: either
    // would be lost or lose rules silently.
    if (handler || (m_table.RuleSlots() & bit))
        FailAround(m_table, slot.event);
    // The mark comes last: should building the chain raise, the bit stays clear and CheckRuleSlots
    // does not expect a chain that was never installed.
    handler = TRuleChain{std::make_shared<std::vector<TRule>>(1, std::move(rule))};
    m_table.MarkRuleSlot(bit);
    return *this;
}

void CheckRuleSlots(const TFTable& table)
{
    const unsigned owned = table.RuleSlots();
    if (owned == 0)
        return;
    // The stored handler's type is what counts. If BeforePost is marked but now holds a plain
    // lambda or nothing, target() is null and the failure names BeforePost.
    for (const TRuleSlot& slot : kRuleSlots)
        if ((owned & slot.bit) && !(table.*(slot.slot)).target<TRuleChain>())
            FailAround(table, slot.event);
    for (const TErrorRuleSlot& slot : kErrorRuleSlots)
        if ((owned & slot.bit) && !(table.*(slot.slot)).target<TErrorRuleChain>())
            FailAround(table, slot.event);
}

}  // namespace pelorn::data
