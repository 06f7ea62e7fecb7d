#pragma once

#include "platform/dataset/DataSetTypes.h"

#include <functional>

namespace pelorn {
class TFTable;
}  // namespace pelorn

namespace pelorn::data {

// A rule of a table: it reads and changes the record through the dataset
// it is given; it refuses by raising (dataset::TRefusal::Raise, or
// dataset::Abort after a message of the before-save phase).
using TRule = std::function<void(dataset::TDataSet&)>;

// A rule for a write the engine refused (a key another record holds, a
// record another station holds), run once the unit has rolled back: it
// leaves Action at daFail when the failure is none of its business, or
// decides (daAbort after telling the user, daRetry after correcting the
// record); it may also raise a decision for the save to ask.
using TErrorRule = std::function<void(dataset::TDataSet&, const std::exception&, dataset::TDataAction&)>;

// The operation a rule of the before-save phase or after the commit
// belongs to.
enum class TSaveOp { Post, Delete };

// Where a rule runs inside the save's unit of work: before the record's
// write (checks, refusals, fields derived from others, writes that must
// precede the record) or after it (every total, counter, roll-up, state
// that the stored record moves; the fields still read its new values and,
// through OldValue, those its edit began with).
enum class TUnitStep { BeforePost, AfterPost, BeforeDelete, AfterDelete };

// The record events outside a save that rules use: the defaults of a new
// record (NewRecord), the checks and locks before an insert or an edit
// begins and once it holds (AfterEdit), what a cancel leaves behind (before
// and after it), the calculated fields, the field handlers a table gets each
// time it opens and what it prepares before (BeforeOpen), what a module
// keeps of the table's records and forgets when it closes, refreshes or
// leaves the record (BeforeClose, AfterClose, BeforeRefresh, BeforeScroll).
// The display's own hooks (a grid's new row, AfterScroll) are no rules and
// stay with the windows.
enum class TRecordEvent {
    NewRecord,
    BeforeInsert,
    BeforeEdit,
    AfterEdit,
    BeforeCancel,
    AfterCancel,
    CalcFields,
    BeforeOpen,
    AfterOpen,
    BeforeClose,
    AfterClose,
    BeforeRefresh,
    BeforeScroll,
};

// The one way a module adds a rule to a table. Rules of one place run in
// the order they were registered, whichever module registered them; the
// event slot of a place with rules is owned by their chain: a handler
// assigned to it directly (which would replace the rules silently) makes
// the next module's Create fail, and adding a rule to a slot that holds
// such a handler fails at once. The same holds for the record events
// (On): a new record's defaults, the checks before an insert or edit, the
// calculated fields and what a table sets up when it opens chain there in
// registration order too.
//
//   data::Rules(taRozvrh).InUnit(data::TUnitStep::BeforePost, [](TDataSet& ds) { ... });
//   data::Rules(taRozvrh).On(data::TRecordEvent::NewRecord, [](TDataSet& ds) { ... });
//
// A module's own write of derived rows (a total, a copied value) never
// takes the handlers off the table to get past its rules: it sets a value
// without the field's handlers (TField::SetValueQuietly), writes the rows
// through bound statements, or holds the handlers it concerns for the
// length of its write (dataset::THeldEvents), which leaves every slot and
// its chain in place; the rights and the system events of the table stay
// either way.
class TTableRules {
public:
    explicit TTableRules(TFTable& table) : m_table(table) {}

    // The before-save phase of the outermost post or delete, before the
    // unit begins and while nothing is locked for writing: questions,
    // check lists and offers. It writes nothing; a silent abort ends the
    // save with the record as it was; an answer a rule of the unit needs
    // is recorded with TDataSet::Decide.
    TTableRules& Before(TSaveOp op, TRule rule);
    // Inside the save's unit of work; no rule asks anyone there: one that
    // needs a decision refuses with dataset::TRefusal::Confirm or Choose
    // unless TDataSet::Decision holds the answer, and the save path asks
    // and saves again.
    TTableRules& InUnit(TUnitStep step, TRule rule);
    // After the commit: refreshing other datasets and windows, never a write.
    TTableRules& AfterCommit(TSaveOp op, TRule rule);
    // A record event outside the save (see TRecordEvent).
    TTableRules& On(TRecordEvent event, TRule rule);
    // The record's own write of an outermost post or delete was refused by
    // the engine. The rules run in registration order until one decides
    // (Action no longer daFail). The general answer to a key another record
    // holds (TdmAbs::HandlePostError) is added when the table's module is
    // created, after the rules the module registered before.
    TTableRules& OnWriteError(TSaveOp op, TErrorRule rule);

private:
    TTableRules& Add(unsigned slot, TRule rule);

    TFTable& m_table;  // not owned
};

inline TTableRules Rules(TFTable& table) { return TTableRules(table); }

// EAssertionFailed naming the table and the event when a slot of the table
// that the rules own holds anything but their chain (a handler assigned
// over it, or the slot cleared). TdmAbs::Create runs it over the tables of
// every module alive. A slot no rule was added to may still hold a handler
// of a module not yet moved to the rules.
void CheckRuleSlots(const TFTable& table);

}  // namespace pelorn::data
