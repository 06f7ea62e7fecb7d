#include "platform/dataset/SaveUnit.h"

#include "platform/dataset/ErrorBoundary.h"
#include "platform/dataset/TDataSet.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Transaction.h"

#include <algorithm>

namespace pelorn::dataset {

namespace {

TSaveUnit* s_current = nullptr;  // the innermost unit under way

}  // namespace

// A database of the unit: its transaction in the outermost unit, its
// savepoint in a nested one.
struct TSaveUnit::TJoined {
    db::Database* database;  // not owned
    std::unique_ptr<db::Transaction> transaction;
    std::unique_ptr<db::Savepoint> savepoint;
};

TSaveUnit::TSaveUnit(TDataSet& dataSet) : m_dataSet(dataSet), m_previous(s_current)
{
    Q_ASSERT_X(!dataSet.SaveUnit(), "TSaveUnit", "ulozeni zaznamu uz probiha");
    m_previousOfDataSet = dataSet.m_saveUnit;
    // A save begun after the enclosing one has ended (from its AfterPost)
    // stands on its own.
    for (TSaveUnit* unit = s_current; unit && !m_outer; unit = unit->m_previous)
        if (unit->m_state == TState::Open)
            m_outer = unit;
    s_current = this;
    dataSet.m_saveUnit = this;
    if (m_outer)
        m_outer->m_written.push_back(&dataSet);
}

TSaveUnit::~TSaveUnit()
{
    if (m_state == TState::Open)
        Rollback();
    Q_ASSERT(s_current == this);
    s_current = m_previous;
    m_dataSet.m_saveUnit = m_previousOfDataSet;
}

TSaveUnit* TSaveUnit::Current()
{
    for (TSaveUnit* unit = s_current; unit; unit = unit->m_previous)
        if (unit->m_state == TState::Open)
            return unit;
    return nullptr;
}

TSaveUnit& TSaveUnit::Outermost()
{
    TSaveUnit* unit = this;
    while (unit->m_outer)
        unit = unit->m_outer;
    return *unit;
}

bool TSaveUnit::Joined(const db::Database& database) const
{
    return std::any_of(m_joined.begin(), m_joined.end(), [&](const TJoined& j) { return j.database == &database; });
}

void TSaveUnit::Join(db::Database& database)
{
    Q_ASSERT_X(m_state == TState::Open, "TSaveUnit::Join", "jednotka prace uz skoncila");
    if (Joined(database))
        return;
    if (!m_outer) {
        JoinTransaction(database);
        return;
    }
    // Every enclosing unit holds the database before this one marks its
    // savepoint, so that a failure at any level undoes what was written
    // under it.
    m_outer->Join(database);
    m_joined.push_back({&database, nullptr, std::make_unique<db::Savepoint>(database)});
}

void TSaveUnit::JoinTransaction(db::Database& database)
{
    m_joined.push_back({&database, std::make_unique<db::Transaction>(database.begin()), nullptr});
}

void TSaveUnit::AfterCommit(std::function<void()> action) { Defer(nullptr, std::move(action)); }

void TSaveUnit::AfterCommit(const TDataSet& owner, std::function<void()> action) { Defer(&owner, std::move(action)); }

void TSaveUnit::Defer(const TDataSet* owner, std::function<void()> action)
{
    if (m_state == TState::RolledBack)
        return;  // nothing of it was stored
    if (m_state == TState::Committed && m_outer) {
        m_outer->Defer(owner, std::move(action));
        return;
    }
    m_afterCommit.push_back({owner, std::move(action)});
}

void TSaveUnit::OnRollback(std::function<void()> undo) { m_undo.push_back(std::move(undo)); }

void TSaveUnit::Commit()
{
    Q_ASSERT_X(m_state == TState::Open, "TSaveUnit::Commit", "jednotka prace uz skoncila");
    if (m_outer) {
        for (auto it = m_joined.rbegin(); it != m_joined.rend(); ++it)
            it->savepoint->release();
        m_state = TState::Committed;
        // What the nested save leaves to do or to undo belongs to the outer
        // unit from now on.
        for (auto& action : m_afterCommit)
            m_outer->m_afterCommit.push_back(std::move(action));
        for (auto& undo : m_undo)
            m_outer->m_undo.push_back(std::move(undo));
        for (TDataSet* written : m_written)
            m_outer->m_written.push_back(written);
        m_afterCommit.clear();
        m_undo.clear();
        m_written.clear();
        return;
    }
    try {
        for (auto it = m_joined.rbegin(); it != m_joined.rend(); ++it)
            it->transaction->commit();
    } catch (...) {
        Rollback();
        throw;
    }
    m_state = TState::Committed;
    m_undo.clear();
    m_written.clear();
}

void TSaveUnit::Rollback()
{
    if (m_state != TState::Open)
        return;
    m_state = TState::RolledBack;
    for (auto it = m_joined.rbegin(); it != m_joined.rend(); ++it) {
        try {
            if (it->savepoint && it->savepoint->isActive())
                it->savepoint->rollback();
            if (it->transaction && it->transaction->isActive())
                it->transaction->rollback();
        } catch (const db::EngineError&) {
            // The connection rolls back what is left when it ends.
        }
    }
    m_afterCommit.clear();
    for (auto it = m_undo.rbegin(); it != m_undo.rend(); ++it)
        (*it)();
    m_undo.clear();
    // Datasets that stored rows under this unit show them no longer.
    const std::vector<TDataSet*> written = std::move(m_written);
    m_written.clear();
    for (TDataSet* ds : written) {
        if (ds == &m_dataSet || !ds->Active() || ds->State() != TDataSetState::dsBrowse)
            continue;
        GuardedCall([ds] { ds->Refresh(); });
    }
}

void TSaveUnit::RunAfterCommit()
{
    if (m_state != TState::Committed || m_outer)
        return;
    // One at a time from the list: an action that ends a dataset drops
    // that dataset's work still waiting (Forget).
    while (!m_afterCommit.empty()) {
        const std::function<void()> action = std::move(m_afterCommit.front().run);
        m_afterCommit.erase(m_afterCommit.begin());
        GuardedCall(action);
    }
}

void TSaveUnit::Forget(const TDataSet& dataSet)
{
    for (TSaveUnit* unit = s_current; unit; unit = unit->m_previous) {
        std::erase(unit->m_written, &dataSet);
        std::erase_if(unit->m_afterCommit, [&](const TAfterCommitAction& a) { return a.owner == &dataSet; });
    }
}

}  // namespace pelorn::dataset
