#pragma once

#include "data/DAbsSL.h"
#include "data/DataModLsys.h"
#include "data/DataTestSupport.h"
#include "foundation/FDBTable.h"
#include "platform/dataset/TDataSource.h"
#include "platform/db/Database.h"

#include <memory>
#include <type_traits>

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

// A company of a fresh installation: its local part (LDATA/L/Pelorn-L.db, a
// file of the station on either engine) and its shared part made by the
// table creators on the engine of the run (the file Pelorn-S.db, or a
// schema of its own on the PostgreSQL server), the accounting-system module
// and the test module open on them. Base is InstallationTest (SQLite only,
// TEST_F) or ProgramDataTest (TEST_P, instantiated with
// PELORN_DATA_BOTH_ENGINES).
template <class Base>
class CompanyDataFixture : public Base {
protected:
    CompanyDataFixture();
    void SetUp() override;
    void TearDown() override;
    // The shared part lives on the PostgreSQL server.
    bool Server() const;
    // Opens both modules on the company's databases.
    void OpenModules();
    int CountRows(const QString& table, const QString& where = {}, const QVariantList& values = {});
    // A second station's connection to the company's shared part.
    std::unique_ptr<db::Database> OtherStation();
    QVariant Scalar(const QString& sql, const QVariantList& values = {});
    void AddVehicle(const QString& code, int km = 0);
    int VehicleKm(const QString& code);
    // Tables more of the shared part that every test of a fixture needs:
    // made with the part, so that a test process makes them once (a copied
    // file, or a schema lent to one test after another). A fixture names
    // them by a key of its own (a derived fixture extends its base's).
    virtual QString MoreSharedTablesKey() const { return {}; }
    virtual void MakeMoreSharedTables(db::Database& shared);

    QString m_localFile;
    QString m_sharedFile;    // of a file run
    QString m_sharedSchema;  // of a server run
    std::unique_ptr<db::Database> m_local;
    std::unique_ptr<db::Database> m_shared;
    std::unique_ptr<TdmLsys> m_lsys;
    std::unique_ptr<TdmTestAgenda> m_agenda;
};

// The company on SQLite files.
using CompanyDataTest = CompanyDataFixture<InstallationTest>;
// The company on each engine, program tables included.
using CompanyEngineTest = CompanyDataFixture<ProgramDataTest>;

extern template class CompanyDataFixture<InstallationTest>;
extern template class CompanyDataFixture<ProgramDataTest>;

}  // namespace pelorn::data::test
