/*
 * Binds a module's registered datasets to one borrowed database and closes or reopens them as a
 * group. OpenData detaches whatever was bound before, stores the database and points the datasets
 * marked Shared at it. Closing and the clearing of marks then pick their datasets by comparing
 * each one's current database with the given one. CloseDataSetsS and ReopenDataSetsS form a pair
 * through m_closedS, while CloseData ends the binding and drops that list.
 */
#include "data/DAbsS.h"
#include "foundation/FErrors.h"

#include "foundation/FDBTable.h"
#include "platform/dataset/TQuery.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"

namespace pelorn::data {

using dataset::TDataSet;

namespace {

// Null for a dataset that is neither a TTable nor a TQuery, so the loops below, which compare with
// a non-null database, pass over it.
db::Database* DatabaseOf(const TDataSet* ds)
{
    if (auto* t = dynamic_cast<const dataset::TTable*>(ds))
        return t->Database();
    if (auto* q = dynamic_cast<const dataset::TQuery*>(ds))
        return q->Database();
    return nullptr;
}

void SetDatabaseOf(TDataSet* ds, db::Database* database)
{
    if (auto* t = dynamic_cast<dataset::TTable*>(ds))
        t->SetDatabase(database);
    else if (auto* q = dynamic_cast<dataset::TQuery*>(ds))
        q->SetDatabase(database);
}

}  // namespace

TdmAbsS::TdmAbsS() = default;
TdmAbsS::~TdmAbsS() = default;

bool TdmAbsS::OpenData(db::Database*, db::Database* shared, bool noTables, QString& errorText)
{
    errorText.clear();
    try {
        // Has to precede the closing, because only active tables still on the old database are
        // reached.
        ClearMarkedRows();
        if (m_dbS)
            CloseAllOf(m_dbS);
        if (!shared)
            throw db::EngineError::make(db::EngineErrorCode::DatabaseMissing, DatabaseNameS());
        if (!shared->isOpen())
            shared->open();
        // Stored before the tables open, so that after a failure there CloseData can still find
        // and detach the datasets.
        m_dbS = shared;
        for (auto* ds : DataSets())
            if (DataSetDb(ds) == TModuleDb::Shared)
                SetDatabaseOf(ds, shared);
        if (!noTables)
            OpenTables();
        return true;
    } catch (const std::exception& e) {
        errorText = ErrorText(e);
        return false;
    }
}

void TdmAbsS::CloseData()
{
    if (m_dbS)
        CloseAllOf(m_dbS);
    m_dbS = nullptr;
    m_closedS.clear();
}

bool TdmAbsS::IsOpen() const { return m_dbS && m_dbS->isOpen(); }

bool TdmAbsS::OwnsDataSet(const TDataSet* dataSet) const
{
    if (!dataSet || !m_dbS)
        return false;
    for (auto* ds : DataSets())
        if (ds == dataSet)
            return DatabaseOf(ds) == m_dbS;
    return false;
}

void TdmAbsS::CloseDataSetsS() { CloseDataSetsOf(m_dbS, m_closedS); }
bool TdmAbsS::ReopenDataSetsS() { return ReopenDataSetsOf(m_closedS); }
void TdmAbsS::ClearMarkedRows() { ClearMarkedRowsOf(m_dbS); }

void TdmAbsS::CloseDataSetsOf(db::Database* database, std::vector<TDataSet*>& closed)
{
    closed.clear();
    if (!database)
        return;
    for (auto* ds : DataSets()) {
        if (!ds->Active() || DatabaseOf(ds) != database)
            continue;
        closed.push_back(ds);
        // Stays in force until ReopenDataSetsOf, which relies on the list for the matching
        // EnableControls.
        ds->DisableControls();
        ds->Close();
    }
}

bool TdmAbsS::ReopenDataSetsOf(std::vector<TDataSet*>& closed)
{
    bool all = true;
    for (auto* ds : closed) {
        try {
            ds->Open();
        } catch (const std::exception&) {
            all = false;
        }
    }
    // Runs after every open was tried and includes the failures: if the second of three datasets
    // fails, the first and third are open, all three get their controls back and the result is
    // false.
    for (auto* ds : closed)
        ds->EnableControls();
    closed.clear();
    return all;
}

void TdmAbsS::ClearMarkedRowsOf(db::Database* database)
{
    if (!database)
        return;
    for (TFTable* t : Tables())
        if (t->Active() && t->Database() == database)
            t->MarkedRows().Clear();
}

void TdmAbsS::CloseAllOf(db::Database* database)
{
    for (auto* ds : DataSets()) {
        if (DatabaseOf(ds) != database)
            continue;
        if (ds->Active()) {
            ds->Cancel();
            ds->Close();
        }
        // The owner of the database may free it once the module has let go:
        // a closed dataset keeps no pointer to it.
        SetDatabaseOf(ds, nullptr);
    }
}

}  // namespace pelorn::data
