#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace pelorn::db {
class Database;
class Savepoint;
class Transaction;
}  // namespace pelorn::db

namespace pelorn::dataset {

class TDataSet;

// One save or delete of a record as one unit of work. TDataSet::Post and
// TDataSet::Delete make one on their own stack; it lives exactly as long as
// the operation. The record's own write and every write that a rule makes
// because of it run inside it, in this fixed order:
//   1. BeforePost (BeforeDelete): the module's checks and the rules' writes
//      that must precede the record, then the system events (period check,
//      stamps, the record's pending writes such as its memo texts);
//   2. the record's own write;
//   3. AfterPostInUnit (AfterDeleteInUnit): the rules' writes that follow
//      from the stored record (roll-ups, counters, turnovers, payment
//      states), while the dataset still holds the record's new and old values;
//   4. the commit;
//   5. the record's lock released, the dataset in browse state, the
//      after-commit actions and AfterPost (AfterDelete): refreshing other
//      datasets and windows, nothing that changes stored data.
// Any failure before step 4 rolls back every write of steps 1 to 3; the
// dataset stays in edit or insert state with the user's values (a delete
// leaves the record current), so the user can correct it and save again.
//
// Databases join the unit as they are first written: the record's own
// database first (a TTable joins it when the save begins), others when a
// rule names them (Join). The commit runs in the reverse order of joining,
// so the record's own database commits last: a failure between two commits
// can leave the rows a rule wrote elsewhere (a memo text, a check message,
// a key taken from a generator), which nothing refers to yet, but never a
// stored record that refers to something missing. Totals are never kept in
// another database than the rows they sum, so no total can be committed
// without its record.
//
// A save begun while another is under way (a rule storing a master row) is
// nested: its databases join the outermost unit and it marks a savepoint on
// each, so its failure undoes only what it wrote; only the outermost unit
// commits. Its step 5 waits for that commit: its after-commit actions and
// its AfterPost (AfterDelete) run after those of the saves it followed and
// before the outermost save's own AfterPost, and not at all when the
// outermost unit rolls back; they see the dataset as it is then, which may
// be on another record. Units belong to the GUI thread.
class TSaveUnit {
public:
    explicit TSaveUnit(TDataSet& dataSet);
    TSaveUnit(const TSaveUnit&) = delete;
    TSaveUnit& operator=(const TSaveUnit&) = delete;
    // Rolls back unless committed.
    ~TSaveUnit();

    TDataSet& DataSet() const { return m_dataSet; }
    bool IsNested() const { return m_outer != nullptr; }
    // The innermost unit of a save under way that has not ended yet, or null.
    static TSaveUnit* Current();

    // Makes the database a part of the unit: a transaction on it in the
    // outermost unit (once), and a savepoint for a nested unit. Joining
    // again does nothing.
    void Join(db::Database& database);
    bool Joined(const db::Database& database) const;

    // Runs Action once the outermost unit has committed (refreshing a
    // dataset or a window). It cannot fail the save: an error it raises is
    // reported through the error boundary and the save stays done. A nested
    // unit that has committed hands it on to the unit it belongs to.
    void AfterCommit(std::function<void()> action);
    // The same for work of Owner's: dropped when Owner goes away first.
    void AfterCommit(const TDataSet& owner, std::function<void()> action);
    // Runs Undo when this unit rolls back: puts back what a rule changed in
    // memory for the save (a key it took from a generator whose increment
    // is undone with the unit). Must not raise.
    void OnRollback(std::function<void()> undo);

    // The outermost unit commits its databases (reverse order of joining);
    // a nested unit keeps its writes for the outer one. A failing commit
    // leaves the unit rolled back and raises the engine's error.
    void Commit();
    // Undoes the unit's writes and runs its undo actions. Idempotent.
    void Rollback();
    bool Committed() const { return m_state == TState::Committed; }
    bool IsOpen() const { return m_state == TState::Open; }
    // Runs the after-commit actions of a committed outermost unit.
    void RunAfterCommit();

    // A dataset that is going away leaves every unit under way, and its
    // work that waits for their commit is dropped.
    static void Forget(const TDataSet& dataSet);

private:
    enum class TState { Open, Committed, RolledBack };
    TSaveUnit& Outermost();
    void Defer(const TDataSet* owner, std::function<void()> action);
    void JoinTransaction(db::Database& database);

    TDataSet& m_dataSet;
    TSaveUnit* m_previous;         // not owned; the unit made before this one, to put back
    TSaveUnit* m_outer = nullptr;  // not owned; the enclosing open unit of a nested save
    TSaveUnit* m_previousOfDataSet =
        nullptr;  // not owned; an ended unit of the same dataset (its AfterPost saving again)
    TState m_state = TState::Open;
    struct TJoined;
    std::vector<TJoined> m_joined;
    struct TAfterCommitAction {
        const TDataSet* owner;  // not owned; null for work of no dataset
        std::function<void()> run;
    };
    std::vector<TAfterCommitAction> m_afterCommit;
    std::vector<std::function<void()>> m_undo;
    // Datasets whose nested saves wrote in this outermost unit: refreshed
    // when it rolls back, so that no window shows what was undone.
    std::vector<TDataSet*> m_written;  // not owned
};

}  // namespace pelorn::dataset
