#pragma once

#include "data/DAbsS.h"

namespace pelorn::data {

// A data module over both engine databases of a company: the shared part
// (dbS) and the station's local part (dbL). Both are passed explicitly and
// not owned. Every module data module derives from this class.
class TdmAbsSL : public TdmAbsS {
public:
    TdmAbsSL();
    ~TdmAbsSL() override;

    db::Database* dbL() const { return m_dbL; }  // not owned; null while closed
    virtual QString DatabaseNameL() const { return {}; }

    // Connects Local and Shared, then opens the tables unless NoTables.
    // Never raises; see TdmAbsS::OpenData.
    bool OpenData(db::Database* local, db::Database* shared, bool noTables, QString& errorText) override;
    // Closes the datasets on dbS, then on dbL, and forgets both databases.
    void CloseData() override;
    void CloseDataSets() override;
    // ReopenDataSetsL, then ReopenDataSetsS, both always; true when both did.
    bool ReopenDataSets() override;
    void CloseDataSetsL() override;
    bool ReopenDataSetsL() override;
    void ClearMarkedRows() override;

protected:
    void SetDbL(db::Database* database) { m_dbL = database; }

private:
    db::Database* m_dbL = nullptr;  // not owned
    std::vector<dataset::TDataSet*> m_closedL;
};

}  // namespace pelorn::data
