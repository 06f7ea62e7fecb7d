#pragma once

#include "data/DAbs.h"

#include <vector>

namespace pelorn::data {

// A data module over the shared engine database of a company (or of the
// program data). The database is not owned: one Database object serves the
// shared part of the open company for every module, so that one
// transaction can span the tables of several modules. Nothing is registered
// machine-wide and no lock or journal file is ever deleted.
class TdmAbsS : public TdmAbs {
public:
    TdmAbsS();
    ~TdmAbsS() override;

    db::Database* dbS() const { return m_dbS; }  // not owned; null while closed
    // The name the module knows its shared database by ("PelornLsysS").
    virtual QString DatabaseNameS() const { return {}; }

    // Connects the module to Shared and, unless NoTables, opens its tables.
    // Never raises: the first error becomes ErrorText and the result false,
    // the module left as far as it got. Local is not used.
    bool OpenData(db::Database* local, db::Database* shared, bool noTables, QString& errorText) override;
    // Closes every dataset of the module and forgets the database.
    void CloseData() override;
    bool IsOpen() const override;
    // A registered dataset of the module on dbS.
    bool OwnsDataSet(const dataset::TDataSet* dataSet) const override;
    void CloseDataSets() override { CloseDataSetsS(); }
    bool ReopenDataSets() override { return ReopenDataSetsS(); }
    // Remembers the module's open datasets on dbS and closes them, controls
    // disabled first.
    void CloseDataSetsS() override;
    // Opens them again in the order they had been open, controls enabled;
    // false when any failed (the others are open).
    bool ReopenDataSetsS() override;
    // Clears the marked rows of every TFTable of the module on dbS.
    virtual void ClearMarkedRows();

protected:
    void SetDbS(db::Database* database) { m_dbS = database; }
    void CloseDataSetsOf(db::Database* database, std::vector<dataset::TDataSet*>& closed);
    bool ReopenDataSetsOf(std::vector<dataset::TDataSet*>& closed);
    void ClearMarkedRowsOf(db::Database* database);
    // Closes the module's datasets on the database without events of the
    // protocol (used when the module is disconnected).
    void CloseAllOf(db::Database* database);

private:
    db::Database* m_dbS = nullptr;  // not owned
    std::vector<dataset::TDataSet*> m_closedS;
};

}  // namespace pelorn::data
