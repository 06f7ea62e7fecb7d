#pragma once

#include "data/DAbsSL.h"
#include "data/DataModLsys.h"
#include "data/DataTestSupport.h"
#include "foundation/FDBTable.h"
#include "platform/dataset/TDataSource.h"
#include "platform/db/Database.h"

#include <memory>

namespace pelorn::data::test {

// A module over real company tables of the office agenda: vehicles (Kauta)
// keep the kilometres of their trips (Kjizdy) as a total; tax items (Ktskp)
// have a memo key; XStamp carries every stamp field.
class TdmTestAgenda : public TdmAbsSL {
public:
    TdmTestAgenda();
    ~TdmTestAgenda() override;
    QString ClassName() const override { return QStringLiteral("TdmTestAgenda"); }
    QString ModuleFolder() const override { return QStringLiteral("KDATA"); }
    void OpenTables() override;
    void CloseData() override;

    TFTable taAuta, taJizdy, taTskp, taStamp;
    dataset::TDataSource dsAuta;
    // The master row must exist for a trip (asks to store without update).
    bool RequireMaster = false;
    // Set by the trips' before-post handler: how often it ran while a
    // master update was under way.
    int RulesSkipped = 0;

private:
    void UpdateKm(dataset::TDataSet& trips, bool removing);
};

// A company in a temporary folder: its local part (LDATA/L/Pelorn-L.db) and
// its shared part (Pelorn-S.db) made by the table creators, the
// accounting-system module and the test module open on them.
class CompanyDataTest : public InstallationTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Opens both modules on the company's databases.
    void OpenModules();
    int CountRows(const QString& table, const QString& where = {}, const QVariantList& values = {});
    QVariant Scalar(const QString& sql, const QVariantList& values = {});
    void AddVehicle(const QString& code, int km = 0);
    int VehicleKm(const QString& code);

    QString m_localFile;
    QString m_sharedFile;
    std::unique_ptr<db::Database> m_local;
    std::unique_ptr<db::Database> m_shared;
    std::unique_ptr<TdmLsys> m_lsys;
    std::unique_ptr<TdmTestAgenda> m_agenda;
};

}  // namespace pelorn::data::test
