/*
 * Builds a small company for the data tests and takes it down again. SetUp copies or borrows
 * ready-made databases, opens a local and a shared one and creates the key module and a test
 * agenda, and OpenModules then opens both modules on them. In the agenda, posting or deleting a
 * trip updates the totals of its vehicle, and new trips and items take their keys from dmLsys. The
 * same fixture code serves file databases and a server, and the base class decides which. TearDown
 * releases things in the reverse order of their use.
 */
#include "data/DataModuleTestSupport.h"

#include "data/tables/MakeTables.h"
#include "data/DMasterTotals.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "platform/db/Storage.h"
#include "platform/db/TableDef.h"

#include <QDir>
#include <QFileInfo>

namespace pelorn::data::test {

using dataset::TDataSet;

// The tables get their names, events and registration first, and Create runs last on the finished
// set.
TdmTestAgenda::TdmTestAgenda()
{
    taAuta.SetName(QStringLiteral("taAuta"));
    taAuta.SetTableName(QStringLiteral("Kauta.DB"));
    taAuta.SetDisplayLabel(QStringLiteral("Vozidla"));
    taJizdy.SetName(QStringLiteral("taJizdy"));
    taJizdy.SetTableName(QStringLiteral("Kjizdy.DB"));
    taJizdy.SetDisplayLabel(QStringLiteral("Jízdy"));
    taTskp.SetName(QStringLiteral("taTskp"));
    taTskp.SetTableName(QStringLiteral("Ktskp.DB"));
    taTskp.SetDisplayLabel(QStringLiteral("Položky"));
    taStamp.SetName(QStringLiteral("taStamp"));
    taStamp.SetTableName(QStringLiteral("XStamp.DB"));
    // With confirmations off, posts and deletes in tests do not wait for an answer.
    for (TFTable* t : {&taAuta, &taJizdy, &taTskp, &taStamp}) {
        t->SetConfirmUsrPost(false);
        t->SetConfirmUsrDelete(false);
        RegisterDataSet(t, TModuleDb::Shared);
    }
    dsAuta.SetDataSet(&taAuta);
    RegisterDataSource(&dsAuta);
    // The handler reaches the generator through the global dmLsys, so the key module must exist
    // before a trip is inserted.
    taJizdy.OnNewRecord = [](TDataSet& ds) {
        ds.FieldByName(QStringLiteral("Klic"))->SetAsInteger(dmLsys->KeyGenNext(QStringLiteral("KJIZDY.DB")));
    };
    taTskp.OnNewRecord = [](TDataSet& ds) {
        ds.FieldByName(QStringLiteral("Klic"))->SetAsInteger(dmLsys->KeyGenNext(QStringLiteral("KTSKP.DB")));
    };
    // While a master total is already being updated, a post skips the rule and is only counted, so
    // a test can see from RulesSkipped that it was left out.
    taJizdy.BeforePost = [this](TDataSet& ds) {
        if (!MasterSumUpdateIdle()) {
            ++RulesSkipped;
            return;
        }
        UpdateKm(ds, false);
    };
    taJizdy.BeforeDelete = [this](TDataSet& ds) { UpdateKm(ds, true); };
    // The memo text lives apart from the item and is found through PoznKlic, so it has to go while
    // the record can still be read.
    taTskp.BeforeDelete = [](TDataSet& ds) {
        dmLsys->DeleteMemoText(ds.FieldByName(QStringLiteral("PoznKlic")), true);
    };
    Create();
}

// Closing happens here because the tables are members of this class and are already destroyed when
// the base destructor runs.
TdmTestAgenda::~TdmTestAgenda() { CloseData(); }

// Carries a trip's values over to its vehicle, found by Vozidlo. The distance goes in as a sum
// (true) and the odometer as a plain copy (false). Old values are passed along with the new ones,
// and removing tells a delete from a post.
void TdmTestAgenda::UpdateKm(TDataSet& trips, bool removing)
{
    try {
        UpdateMasterTotals(taAuta, QStringLiteral("Vozidlo"), {trips.FieldByName(QStringLiteral("Vozidlo"))->Index()},
                           *trips.FieldByName(QStringLiteral("Vzdalenost")), QStringLiteral("CelkemUjeteKm"),
                           DetailOldValues(trips), removing, true, RequireMaster);
        // The vehicle's odometer is a copy of its trip's final reading.
        UpdateMasterTotals(taAuta, QStringLiteral("Vozidlo"), {trips.FieldByName(QStringLiteral("Vozidlo"))->Index()},
                           *trips.FieldByName(QStringLiteral("KonStavTachometru")), QStringLiteral("KonStavTach"),
                           DetailOldValues(trips), removing, false, RequireMaster);
    } catch (const dataset::EAbort&) {
        // An abort passes on unchanged, and this handler has to stand first so that it is not
        // reported again as a refused update.
        throw;
    } catch (const dataset::EDatabaseError& e) {
        RefuseRelatedUpdate(QStringLiteral("Vozidla"), e);
    }
}

void TdmTestAgenda::OpenTables()
{
    for (TFTable* t : {&taAuta, &taJizdy, &taTskp, &taStamp})
        OpenTable(*t);
    // Trips and items take Klic from the generator, so it is brought in line with these tables
    // once they are open. Vehicles are keyed by their own code and need no such step.
    dmLsys->SyncKeyGenerator(&taJizdy);
    dmLsys->SyncKeyGenerator(&taTskp);
}

// The qualified name matters: a bare CloseData() would call this method again without end.
void TdmTestAgenda::CloseData() { TdmAbsSL::CloseData(); }

// GetParam exists only in the parameterised base. With if constexpr the other instantiation drops
// that branch, where a plain if would not compile.
template <class Base>
bool CompanyDataFixture<Base>::Server() const
{
    if constexpr (std::is_base_of_v<ProgramDataTest, Base>)
        return this->GetParam() == Engine::Postgres;
    else
        return false;
}

// Opens a second, independent connection to the same shared data, as another workstation would.
// SetUp must have run, because it fills in the schema or the file path used here. The caller owns
// the result.
template <class Base>
std::unique_ptr<db::Database> CompanyDataFixture<Base>::OtherStation()
{
    auto other = std::make_unique<db::Database>(QStringLiteral("Stanice2"));
    if (Server())
        other->setServer(qEnvironmentVariable("PELORN_TEST_PG"), m_sharedSchema);
    else
        other->setPath(m_sharedFile);
    other->open();
    return other;
}

template <class Base>
CompanyDataFixture<Base>::CompanyDataFixture()
{
    // The program's schema and its connection go from test to test (the
    // companies a test makes on the server are dropped after it).
    if constexpr (std::is_base_of_v<ProgramDataTest, Base>)
        this->m_keepServerConnections = true;
}

// A failed ASSERT leaves only the function it stands in, so each step that can fail is followed by
// a check before the next one relies on it.
template <class Base>
void CompanyDataFixture<Base>::SetUp()
{
    Base::SetUp();
    // A skip or a fatal failure in the base returns here like a success and has to be asked for.
    if (this->IsSkipped() || this->HasFatalFailure())
        return;
    CurrentUser->SetID(7);
    const QString root = this->path(QStringLiteral("prog/DATA/FIRMA"));
    m_localFile = db::storageFile(db::StoragePart::CompanyLocal, root);
    const auto makeLocal = [](db::Database& local) {
        QStringList failures;
        ASSERT_TRUE(tables::MakeTablesLsys(local, {}, &failures)) << failures.join(u'\n').toStdString();
    };
    const auto makeShared = [this](db::Database& shared) {
        QStringList failures;
        ASSERT_TRUE(tables::MakeTablesL(shared, {}, &failures)) << failures.join(u'\n').toStdString();
        ASSERT_TRUE(tables::MakeTablesK(shared, {}, &failures)) << failures.join(u'\n').toStdString();
        db::TableDescBuilder b;
        b.NewTableDesc(QStringLiteral("XStamp.DB"), 2048);
        b.AddFieldDesc(QStringLiteral("Klic"), db::FieldType::Int32);
        b.AddFieldDesc(QStringLiteral("Nazev"), db::FieldType::String, 20);
        b.AddFieldDesc(QStringLiteral("Uzivatel"), db::FieldType::Int32);
        b.AddFieldDesc(QStringLiteral("Zmeneno"), db::FieldType::Timestamp);
        b.AddFieldDesc(QStringLiteral("UID"), db::FieldType::Int32);
        b.AddPrimaryKey({QStringLiteral("Klic")});
        shared.createTable(b.Finish());
        // Lets a derived fixture add its own tables to the same build.
        MakeMoreSharedTables(shared);
    };
    // The key identifies a finished build that can be used again. A fixture with further tables
    // needs its own key, or it would be given a database built without them.
    QString sharedKey = QStringLiteral("company-shared");
    if (!MoreSharedTablesKey().isEmpty())
        sharedKey += u'+' + MoreSharedTablesKey();
    db::DatabaseOptions options = db::Database::defaultOptions();
    options.create = true;
    CopyBuiltSqliteFile(QStringLiteral("company-local"), m_localFile, makeLocal);
    if (this->HasFatalFailure())
        return;
    m_local = std::make_unique<db::Database>(QStringLiteral("PelornLsysL"));
    m_local->setOptions(options);
    m_local->setPath(m_localFile);
    m_local->open();
    if (Server()) {
        // The company's schema keeps its name from test to test, so that its
        // connection stays open between them: a test pays for the rows it
        // changed, not for a new connection and its look-ups of the tables.
        m_sharedSchema = LendServerSchema(sharedKey, makeShared);
        if (this->HasFatalFailure())
            return;
        m_shared = OpenServerDatabase(QStringLiteral("PelornLsysS"), m_sharedSchema, options);
    } else {
        m_shared = std::make_unique<db::Database>(QStringLiteral("PelornLsysS"));
        m_shared->setOptions(options);
        // In this branch m_sharedSchema stays empty, which is how TearDown knows that there is no
        // server schema to give back.
        m_sharedFile = db::storageFile(db::StoragePart::CompanyShared, root);
        CopyBuiltSqliteFile(sharedKey, m_sharedFile, makeShared);
        if (this->HasFatalFailure())
            return;
        m_shared->setPath(m_sharedFile);
        m_shared->open();
    }
    // The key module comes first because the agenda's handlers and its opening of tables go
    // through dmLsys.
    m_lsys = std::make_unique<TdmLsys>();
    m_agenda = std::make_unique<TdmTestAgenda>();
}

// Adds nothing by default. An override should come with its own MoreSharedTablesKey, since the key
// decides which build is reused.
template <class Base>
void CompanyDataFixture<Base>::MakeMoreSharedTables(db::Database&)
{
}

// The modules go before the databases they work on. After a SetUp that stopped early the pointers
// are still null, and resetting them does nothing.
template <class Base>
void CompanyDataFixture<Base>::TearDown()
{
    m_agenda.reset();
    m_lsys.reset();
    // The server connection is handed over for the next test instead of being closed.
    if (!m_sharedSchema.isEmpty())
        KeepServerDatabase(std::move(m_shared));
    m_shared.reset();
    m_local.reset();
    // The schema is given back only after this test has let go of its connection.
    if (!m_sharedSchema.isEmpty())
        ReleaseServerSchema(m_sharedSchema);
    Base::TearDown();
}

// The key module must be open before the agenda, which synchronises the key generator while
// opening its tables. An ASSERT here ends this method only, not the test that called it.
template <class Base>
void CompanyDataFixture<Base>::OpenModules()
{
    QString error;
    ASSERT_TRUE(m_lsys->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
    ASSERT_TRUE(m_agenda->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
}

// Looks for the table in the shared database first and falls back to the local one. The where text
// goes into the statement as it stands, with quoted column names, and values fill its ?
// placeholders in order.
template <class Base>
int CompanyDataFixture<Base>::CountRows(const QString& table, const QString& where, const QVariantList& values)
{
    QString sql = QStringLiteral("SELECT COUNT(*) FROM ") + db::quoteIdentifier(m_shared->findTable(table).isEmpty()
                                                                                    ? m_local->requireTable(table)
                                                                                    : m_shared->requireTable(table));
    if (!where.isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    db::Database& d = m_shared->findTable(table).isEmpty() ? *m_local : *m_shared;
    return d.scalar(sql, values).toInt();
}

// Asks the shared database only, and the caller must already have turned table names into SQL
// names, as VehicleKm does.
template <class Base>
QVariant CompanyDataFixture<Base>::Scalar(const QString& sql, const QVariantList& values)
{
    return m_shared->scalar(sql, values);
}

// Goes through taAuta and not through SQL, so the table's own events and key check apply. The
// modules must be open, and a code already in use makes Post throw.
template <class Base>
void CompanyDataFixture<Base>::AddVehicle(const QString& code, int km)
{
    auto& t = m_agenda->taAuta;
    t.Insert();
    t.FieldByName(QStringLiteral("Vozidlo"))->SetAsString(code);
    t.FieldByName(QStringLiteral("CelkemUjeteKm"))->SetAsInteger(km);
    t.Post();
}

// Reads the stored total with SQL, so a test sees what was written and not what the record of an
// open table still holds.
template <class Base>
int CompanyDataFixture<Base>::VehicleKm(const QString& code)
{
    return Scalar(QStringLiteral("SELECT \"CelkemUjeteKm\" FROM %1 WHERE \"Vozidlo\" = ?")
                      .arg(db::quoteIdentifier(m_shared->requireTable(QStringLiteral("Kauta.DB")))),
                  {code})
        .toInt();
}

// The template bodies are in this source file, so other tests can link only against the bases
// instantiated here. A further base class needs its own line.
template class CompanyDataFixture<InstallationTest>;
template class CompanyDataFixture<ProgramDataTest>;

}  // namespace pelorn::data::test
