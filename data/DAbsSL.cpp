/*
 * Extends the one-database binding to a local and a shared database, sending each dataset to one
 * of them by its DataSetDb mark. The shared pointer stays in the base class and is reached through
 * dbS and SetDbS, and the base's helpers do the closing, reopening and clearing for either side.
 */
#include "data/DAbsSL.h"

#include "platform/dataset/TQuery.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"

namespace pelorn::data {

using dataset::TDataSet;

TdmAbsSL::TdmAbsSL() = default;
TdmAbsSL::~TdmAbsSL() = default;

bool TdmAbsSL::OpenData(db::Database* local, db::Database* shared, bool noTables, QString& errorText)
{
    errorText.clear();
    try {
        ClearMarkedRows();
        if (dbS())
            CloseAllOf(dbS());
        if (m_dbL)
            CloseAllOf(m_dbL);
        // Both pointers are checked before either database is opened, so a missing shared one
        // leaves the local one unopened.
        if (!local)
            throw db::EngineError::make(db::EngineErrorCode::DatabaseMissing, DatabaseNameL());
        if (!shared)
            throw db::EngineError::make(db::EngineErrorCode::DatabaseMissing, DatabaseNameS());
        if (!local->isOpen())
            local->open();
        m_dbL = local;
        if (!shared->isOpen())
            shared->open();
        SetDbS(shared);
        for (auto* ds : DataSets()) {
            const TModuleDb part = DataSetDb(ds);
            // Such a dataset keeps whatever database it already has.
            if (part == TModuleDb::None)
                continue;
            db::Database* database = part == TModuleDb::Local ? local : shared;
            if (auto* t = dynamic_cast<dataset::TTable*>(ds))
                t->SetDatabase(database);
            else if (auto* q = dynamic_cast<dataset::TQuery*>(ds))
                q->SetDatabase(database);
        }
        if (!noTables)
            OpenTables();
        return true;
    } catch (const db::EngineError& e) {
        // The specific types come first, as the std::exception handler would otherwise take an
        // EngineError and report what() instead of message().
        errorText = e.message();
    } catch (const dataset::EDatabaseError& e) {
        errorText = e.message();
    } catch (const std::exception& e) {
        errorText = QString::fromUtf8(e.what());
    }
    return false;
}

void TdmAbsSL::CloseData()
{
    if (dbS())
        CloseAllOf(dbS());
    SetDbS(nullptr);
    if (m_dbL)
        CloseAllOf(m_dbL);
    m_dbL = nullptr;
    m_closedL.clear();
}

void TdmAbsSL::CloseDataSets()
{
    CloseDataSetsS();
    CloseDataSetsL();
}

bool TdmAbsSL::ReopenDataSets()
{
    // Two separate statements, since && directly on the calls would skip the shared side after a
    // local failure and leave its controls disabled.
    const bool l = ReopenDataSetsL();
    const bool s = ReopenDataSetsS();
    return l && s;
}

void TdmAbsSL::CloseDataSetsL() { CloseDataSetsOf(m_dbL, m_closedL); }
bool TdmAbsSL::ReopenDataSetsL() { return ReopenDataSetsOf(m_closedL); }

void TdmAbsSL::ClearMarkedRows()
{
    TdmAbsS::ClearMarkedRows();
    ClearMarkedRowsOf(m_dbL);
}

}  // namespace pelorn::data
