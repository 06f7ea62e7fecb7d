// The worked example of docs/adding-an-agenda.md: the office agenda's book of
// trips cut to one master (the vehicles, KAUTA), one detail (the trips,
// KJIZDY), one rule (the vehicle's totals moved inside the trip's save), one
// decision (a trip that starts below the vehicle's last odometer reading)
// and one agenda declaration (the trips under "Kniha jízd"). The guide's code
// blocks are the regions between the "[snippet …]" and "[end …]" lines of
// this file (GuideSnippetsTest holds them equal), so the example compiles
// and runs as the guide shows it. A real module keeps the same code in
// <module>/data under its own namespace.
#include "data/DAbsS.h"
#include "data/DMasterTotals.h"
#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModuleTestSupport.h"
#include "data/QAccessEntities.h"
#include "data/QAgendas.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "foundation/FDBTable.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace pelorn::example {

using dataset::TDataSet;
using namespace Qt::Literals::StringLiterals;

class TdmK;

// [snippet agenda-declaration]
// One agenda window of the module: its declaration and the tables whose
// changes its access entity guards.
struct TKAgenda {
    data::TAgendaDef Def;
    std::vector<TFTable TdmK::*> Tables;
};

const std::vector<TKAgenda>& OfficeAgendas();
// [end agenda-declaration]

// [snippet module-class]
// The office agenda's data module: the vehicles and their trips on the
// company's shared database (folder "KDATA"). Windows bind to its data
// sources and never own data.
class TdmK : public data::TdmAbsS {
public:
    TdmK();
    ~TdmK() override;

    QString ClassName() const override { return u"TdmK"_s; }
    QString DatabaseNameS() const override { return u"PelornKS"_s; }
    QString ModuleFolder() const override { return u"KDATA"_s; }
    void OpenTables() override;

    // The code of the question about a trip that starts below the vehicle's
    // last odometer reading.
    static inline const QString kDecisionTripBelowReading = u"TripBelowReading"_s;

    TFTable taAuta, taJizdy;
    dataset::TDataSource dsAuta, dsJizdy;

private:
    void SetUpComponents();
    void InstallTripRules();
    // The vehicle's totals moved by the trip being stored or deleted.
    void MoveVehicleTotals(TDataSet& trip, bool removing);
};
// [end module-class]

// [snippet agenda-list]
const std::vector<TKAgenda>& OfficeAgendas()
{
    static const std::vector<TKAgenda> agendas = {
        {{"TfmKJizdy", "miKJizdy", "ShowKJizdyForm", data::EntityKnihaJizd, data::bkAllKinds, true}, {&TdmK::taJizdy}},
    };
    return agendas;
}
// [end agenda-list]

// [snippet module-constructor]
TdmK::TdmK()
{
    SetUpComponents();
    InstallTripRules();
    for (const TKAgenda& agenda : OfficeAgendas())
        for (TFTable TdmK::*table : agenda.Tables)
            SetAccessEntity(this->*table, agenda.Def.Entity);
    Create();
}

TdmK::~TdmK() { CloseData(); }
// [end module-constructor]

// [snippet module-components]
void TdmK::SetUpComponents()
{
    struct Def {
        TFTable* table;
        dataset::TDataSource* source;
        const char* component;
        const char* tableName;
        const char* label;
    };
    const Def defs[] = {
        {&taAuta, &dsAuta, "taAuta", "KAUTA.DB", "Vozidla"},
        {&taJizdy, &dsJizdy, "taJizdy", "KJIZDY.DB", "Kniha jízd"},
    };
    for (const Def& d : defs) {
        d.table->SetName(QString::fromUtf8(d.component));
        d.table->SetTableName(QString::fromUtf8(d.tableName));
        d.table->SetDisplayLabel(QString::fromUtf8(d.label));
        d.source->SetDataSet(d.table);
        RegisterDataSet(d.table, data::TModuleDb::Shared);
        RegisterDataSource(d.source);
    }
}

void TdmK::OpenTables()
{
    for (TFTable* t : Tables())
        OpenTable(*t);
    // The trips' keys continue after the rows stored.
    data::dmLsys->SyncKeyGenerator(&taJizdy);
}
// [end module-components]

// [snippet trip-rules]
void TdmK::InstallTripRules()
{
    data::Rules(taJizdy)
        .InUnit(data::TUnitStep::BeforePost,
                [this](TDataSet& ds) {
                    // The key is taken in the unit; a refused save gives it back.
                    dataset::TField* klic = ds.FieldByName(u"Klic"_s);
                    if (klic->IsNull()) {
                        klic->SetValue(data::dmLsys->KeyGenNext(u"KJIZDY.DB"_s));
                        ds.SaveUnit()->OnRollback([klic] { klic->Clear(); });
                    }
                    // The vehicle's last reading as the unit reads it.
                    db::Database& database = *dbS();
                    db::SqlBuilder q(u"select "_s);
                    q.ident(u"KonStavTach"_s).raw(u" from "_s).ident(database.requireTable(u"KAUTA.DB"_s));
                    q.where(db::SqlBuilder::equals({u"Vozidlo"_s}, {ds.FieldByName(u"Vozidlo"_s)->Value()}));
                    const int last = database.scalar(q).toInt();
                    const int start = ds.FieldByName(u"PocStavTachometru"_s)->AsInteger();
                    if (start >= last)
                        return;
                    if (!ds.Decision(kDecisionTripBelowReading))
                        dataset::TRefusal::Confirm(
                            kDecisionTripBelowReading,
                            u"Počáteční stav tachometru %1 je menší než poslední stav vozidla %2. Uložit přesto?"_s
                                .arg(start)
                                .arg(last))
                            .Raise();
                })
        .InUnit(data::TUnitStep::AfterPost, [this](TDataSet& ds) { MoveVehicleTotals(ds, false); })
        .InUnit(data::TUnitStep::AfterDelete, [this](TDataSet& ds) { MoveVehicleTotals(ds, true); });
}

void TdmK::MoveVehicleTotals(TDataSet& trip, bool removing)
{
    try {
        data::UpdateMasterTotals(taAuta, u"Vozidlo"_s, {trip.FieldByName(u"Vozidlo"_s)->Index()},
                                 {{trip.FieldByName(u"Vzdalenost"_s), u"CelkemUjeteKm"_s},
                                  {trip.FieldByName(u"PHM"_s), u"CelkemCerpano"_s},
                                  {trip.FieldByName(u"PlacenoPHM"_s), u"Celkem"_s}},
                                 data::DetailOldValues(trip), removing, true, true);
    } catch (const dataset::EAbort&) {
        throw;
    } catch (const dataset::EDatabaseError& e) {
        // A refusal the update raised (the vehicle held by another station)
        // goes on as it is; anything else refuses with the table named.
        data::RefuseRelatedUpdate(taAuta.DisplayLabel(), e);
    }
}
// [end trip-rules]

namespace {

// Answers the save's questions as the test says, and remembers them and
// whether one was asked while a unit of work was open.
class TAnsweredQuestions : public TMsgBoxHandler {
public:
    TAnsweredQuestions(int answer, const db::Database& company) : m_answer(answer), m_company(company)
    {
        m_previous = SetMsgBoxHandler(this);
    }
    ~TAnsweredQuestions() override { SetMsgBoxHandler(m_previous); }
    int Show(const QString&, const QString& text, int) override
    {
        Texts << text;
        AskedInUnit = AskedInUnit || dataset::TSaveUnit::Current() != nullptr || m_company.transactionDepth() > 0;
        return m_answer;
    }
    void BringToFront() override {}
    QStringList Texts;
    bool AskedInUnit = false;

private:
    int m_answer;
    const db::Database& m_company;
    TMsgBoxHandler* m_previous;
};

// [snippet test-fixture]
// A company on each engine (its shared part made by the table creators,
// KDATA's tables among them) with the module open on it, as the company
// switch opens every module, and a user who holds the agenda's rights.
class OfficeTrips : public data::test::CompanyEngineTest {
    using Company = data::test::CompanyEngineTest;

protected:
    void SetUp() override
    {
        Company::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const TKAgenda& agenda : OfficeAgendas())
            data::CurrentUser->SetRight(data::FirmaAll, agenda.Def.Entity, true, data::RightFull);
        m_office = std::make_unique<TdmK>();
        QString error;
        ASSERT_TRUE(m_lsys->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
        ASSERT_TRUE(m_office->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
        m_office->SetTableConfirmations(false, false);
    }
    void TearDown() override
    {
        m_office.reset();
        Company::TearDown();
    }
    // [end test-fixture]

    void AddVehicleAt(const QString& code, int lastReading)
    {
        TFTable& t = m_office->taAuta;
        t.Append();
        t.FieldByName(u"Vozidlo"_s)->SetValue(code);
        t.FieldByName(u"KonStavTach"_s)->SetValue(lastReading);
        t.Post();
    }
    void AddTrip(const QString& vehicle, int start, int distance, double paid)
    {
        TFTable& t = m_office->taJizdy;
        t.Append();
        t.FieldByName(u"Vozidlo"_s)->SetValue(vehicle);
        t.FieldByName(u"PocStavTachometru"_s)->SetValue(start);
        t.FieldByName(u"Vzdalenost"_s)->SetValue(distance);
        t.FieldByName(u"KonStavTachometru"_s)->SetValue(start + distance);
        t.FieldByName(u"PlacenoPHM"_s)->SetValue(paid);
        t.Post();
    }
    // A field of the stored vehicle, read by plain SQL.
    QVariant Vehicle(const QString& code, const QString& field)
    {
        return Scalar(u"select %1 from %2 where \"Vozidlo\" = ?"_s.arg(
                          db::quoteIdentifier(field), db::quoteIdentifier(m_shared->requireTable(u"KAUTA.DB"_s))),
                      {code});
    }
    // The vehicle's totals as the trips stored give them.
    QVariantList TripSums(const QString& code)
    {
        const QString trips = db::quoteIdentifier(m_shared->requireTable(u"KJIZDY.DB"_s));
        return {Scalar(u"select coalesce(sum(\"Vzdalenost\"), 0) from %1 where \"Vozidlo\" = ?"_s.arg(trips), {code})
                    .toInt(),
                Scalar(u"select coalesce(sum(\"PlacenoPHM\"), 0) from %1 where \"Vozidlo\" = ?"_s.arg(trips), {code})
                    .toDouble()};
    }
    QVariantList StoredTotals(const QString& code)
    {
        return {Vehicle(code, u"CelkemUjeteKm"_s).toInt(), Vehicle(code, u"Celkem"_s).toDouble()};
    }

    std::unique_ptr<TdmK> m_office;
};
PELORN_DATA_BOTH_ENGINES(OfficeTrips);

// A vehicle with two trips keeps their sums; an edit that moves a trip to
// another vehicle and a delete move them within the trip's own save.
TEST_P(OfficeTrips, VehicleKeepsItsTripsTotalsInEachSave)
{
    AddVehicleAt(u"AU1"_s, 0);
    AddVehicleAt(u"AU2"_s, 0);
    // [snippet test-two-trips]
    AddTrip(u"AU1"_s, 0, 120, 850.5);
    AddTrip(u"AU1"_s, 120, 35, 0.0);
    EXPECT_EQ(Vehicle(u"AU1"_s, u"CelkemUjeteKm"_s).toInt(), 155);
    EXPECT_DOUBLE_EQ(Vehicle(u"AU1"_s, u"Celkem"_s).toDouble(), 850.5);
    // [end test-two-trips]
    EXPECT_EQ(m_boxes.texts, QStringList()) << "a save with nothing to ask asks nothing";

    TFTable& trips = m_office->taJizdy;
    ASSERT_TRUE(trips.Locate(u"Vozidlo;PocStavTachometru"_s, QVariant(QVariantList{u"AU1"_s, 0})));
    trips.Edit();
    trips.FieldByName(u"Vozidlo"_s)->SetValue(u"AU2"_s);
    trips.FieldByName(u"Vzdalenost"_s)->SetValue(100);
    trips.Post();
    for (const QString& code : {u"AU1"_s, u"AU2"_s}) {
        SCOPED_TRACE(code.toStdString());
        EXPECT_EQ(StoredTotals(code), TripSums(code));
    }
    EXPECT_EQ(Vehicle(u"AU2"_s, u"CelkemUjeteKm"_s).toInt(), 100);

    ASSERT_TRUE(trips.Locate(u"Vozidlo"_s, u"AU2"_s));
    trips.Delete();
    EXPECT_EQ(StoredTotals(u"AU2"_s), QVariantList({0, 0.0}));
    EXPECT_EQ(StoredTotals(u"AU1"_s), QVariantList({35, 0.0}));
}

// A trip of a vehicle that is not there stores nothing: the totals' refusal
// names the vehicles' table and the trip stays in insert with its values.
TEST_P(OfficeTrips, TripWithoutItsVehicleIsRefused)
{
    TFTable& trips = m_office->taJizdy;
    trips.Append();
    trips.FieldByName(u"Vozidlo"_s)->SetValue(u"NIC"_s);
    trips.FieldByName(u"Vzdalenost"_s)->SetValue(10);
    try {
        trips.Post();
        ADD_FAILURE() << "stored without its vehicle";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), data::kRefusalRelatedNotUpdated);
        EXPECT_TRUE(e.Refusal().Message().startsWith(u"Nelze aktualizovat údaje v tabulce Vozidla."_s))
            << e.Refusal().Message().toStdString();
    }
    EXPECT_EQ(trips.State(), dataset::TDataSetState::dsInsert);
    EXPECT_EQ(trips.FieldByName(u"Vzdalenost"_s)->AsInteger(), 10);
    EXPECT_TRUE(trips.FieldByName(u"Klic"_s)->IsNull()) << "the key goes back with the unit";
    trips.Cancel();
    EXPECT_EQ(CountRows(u"KJIZDY.DB"_s), 0);
}

// Another station holds the vehicle: the trip is refused with the holder's
// name and station, nothing of it is stored and the typed values stay; once
// the lock is released the same save goes with its totals.
TEST_P(OfficeTrips, TripOfAVehicleHeldElsewhereIsRefusedWithTheHolder)
{
    AddVehicleAt(u"AU1"_s, 0);
    db::RecordLocks::ensureLockTable(*m_shared);
    auto station = std::make_unique<db::Database>(u"Stanice2"_s);
    if (Server())
        station->setServer(qEnvironmentVariable("PELORN_TEST_PG"), m_sharedSchema);
    else
        station->setPath(m_sharedFile);
    station->open();
    db::RecordLocks mine(*m_shared, {u"Já"_s, u"ST1"_s, 1});
    db::RecordLocks theirs(*station, {u"Novák"_s, u"ST2"_s, 2});
    TFTable& vehicles = m_office->taAuta;
    vehicles.SetRecordLocks(&mine);
    ASSERT_TRUE(vehicles.Locate(u"Vozidlo"_s, u"AU1"_s));
    theirs.acquire(m_shared->requireTable(u"KAUTA.DB"_s), vehicles.CurrentRecordKey());

    TFTable& trips = m_office->taJizdy;
    try {
        AddTrip(u"AU1"_s, 0, 75, 0.0);
        ADD_FAILURE() << "the vehicle is held by another station";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), dataset::kRefusalRecordLocked);
        EXPECT_EQ(e.Refusal().Message(), u"Záznam uzamčen uživatelem Novák (stanice ST2)."_s);
    }
    EXPECT_EQ(trips.State(), dataset::TDataSetState::dsInsert);
    EXPECT_EQ(trips.FieldByName(u"Vzdalenost"_s)->AsInteger(), 75);
    EXPECT_EQ(CountRows(u"KJIZDY.DB"_s), 0);
    EXPECT_EQ(m_shared->transactionDepth(), 0);

    theirs.releaseAll();
    trips.Post();
    EXPECT_EQ(StoredTotals(u"AU1"_s), TripSums(u"AU1"_s));
    EXPECT_EQ(Vehicle(u"AU1"_s, u"CelkemUjeteKm"_s).toInt(), 75);
    vehicles.SetRecordLocks(nullptr);
}

// The decision is asked once the unit has rolled back: "no" stores nothing
// and keeps the trip in insert with the user's values, "yes" stores it once
// with its totals.
TEST_P(OfficeTrips, TripBelowTheLastReadingIsStoredOnlyWhenConfirmed)
{
    AddVehicleAt(u"AU1"_s, 5000);
    const QString question =
        u"Počáteční stav tachometru 4900 je menší než poslední stav vozidla 5000. Uložit přesto?"_s;
    struct Case {
        const char* name;
        int answer;
        bool stored;
    };
    for (const Case c : {Case{"ne", IDNO, false}, Case{"ano", IDYES, true}}) {
        SCOPED_TRACE(c.name);
        TAnsweredQuestions questions(c.answer, *m_shared);
        TFTable& trips = m_office->taJizdy;
        if (c.stored) {
            AddTrip(u"AU1"_s, 4900, 40, 0.0);
            EXPECT_EQ(trips.State(), dataset::TDataSetState::dsBrowse);
        } else {
            EXPECT_THROW(AddTrip(u"AU1"_s, 4900, 40, 0.0), dataset::EAbort);
            EXPECT_EQ(trips.State(), dataset::TDataSetState::dsInsert);
            EXPECT_EQ(trips.FieldByName(u"PocStavTachometru"_s)->AsInteger(), 4900);
            trips.Cancel();
        }
        EXPECT_EQ(questions.Texts, QStringList{question});
        EXPECT_FALSE(questions.AskedInUnit);
        EXPECT_EQ(CountRows(u"KJIZDY.DB"_s), c.stored ? 1 : 0);
        EXPECT_EQ(Vehicle(u"AU1"_s, u"CelkemUjeteKm"_s).toInt(), c.stored ? 40 : 0);
    }
}

// Without the agenda's rights a trip is neither begun nor deleted, whatever
// calls the dataset; the refusal is a value the window shows.
TEST_P(OfficeTrips, TripsNeedTheRightsOfTheirAgenda)
{
    AddVehicleAt(u"AU1"_s, 0);
    AddTrip(u"AU1"_s, 0, 10, 0.0);
    // [snippet test-rights]
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityKnihaJizd, false, data::RightFull);
    try {
        m_office->taJizdy.Append();
        ADD_FAILURE() << "a trip begun without the right";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), data::kRefusalRightMissing);
        EXPECT_EQ(e.Refusal().Message(), data::TBoUser::RefusalText(data::RightAppend, data::EntityKnihaJizd));
    }
    // [end test-rights]
    EXPECT_EQ(m_office->taJizdy.State(), dataset::TDataSetState::dsBrowse);
    EXPECT_THROW(m_office->taJizdy.Delete(), dataset::ERefused);
    EXPECT_EQ(CountRows(u"KJIZDY.DB"_s), 1);
    EXPECT_EQ(Vehicle(u"AU1"_s, u"CelkemUjeteKm"_s).toInt(), 10);
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << "only the windows show refusals";
}

}  // namespace
}  // namespace pelorn::example
