// The vehicle log: a new trip's defaults and cascades, its calculated fields
// and checks, and the totals of its vehicle moved in the trip's own save,
// on both engines.
#include "office/data/OfficeTestSupport.h"

#include "office/data/QKWindowHooks.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"

#include <gtest/gtest.h>

namespace pelorn::office::test {
namespace {

using dataset::TField;
using namespace Qt::Literals::StringLiterals;

class VehicleLog : public OfficeTest {
protected:
    TFTable& Trips() { return K().taJizdy; }
    TField* Trip(const char* name) { return Trips().FieldByName(QString::fromLatin1(name)); }
    void SetVehicle(const QString& code, const QStringList& fields, const QVariantList& values)
    {
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"KAUTA.DB"_s), fields, values,
                                              db::SqlBuilder::equals({u"Vozidlo"_s}, {code})));
    }
    int LastReading(const QString& code) { return Stored(u"KAUTA.DB"_s, u"Vozidlo"_s, code, u"KonStavTach"_s).toInt(); }
};
PELORN_DATA_BOTH_ENGINES(VehicleLog);

// The navigator of the vehicle log as a test sets it.
class TSelectedVehicle : public TOfficeWindowHooks {
public:
    explicit TSelectedVehicle(QString code) : m_code(std::move(code)) { m_previous = SetOfficeWindowHooks(this); }
    ~TSelectedVehicle() override { SetOfficeWindowHooks(m_previous); }
    bool WindowExists(TOfficeWindow window) override { return window == TOfficeWindow::Jizdy; }
    QString SelectedCode(TOfficeWindow) override { return m_code; }
    void FocusTypeEditor(TOfficeWindow) override {}

private:
    QString m_code;
    TOfficeWindowHooks* m_previous;
};

// A household's new trip starts private, any other company's not; every
// new trip starts as a round trip without a trailer.
TEST_P(VehicleLog, NewTripStartsByTheCompanysKind)
{
    struct Case {
        const char* kind;
        bool private_;
    };
    for (const Case c : {Case{"H", true}, Case{"P", false}, Case{"J", false}}) {
        SCOPED_TRACE(c.kind);
        SetKind(QString::fromLatin1(c.kind));
        BeginTrip(u"AU1"_s);
        EXPECT_EQ(Trip("Soukrome")->AsBoolean(), c.private_);
        EXPECT_TRUE(Trip("TamZpet")->AsBoolean());
        EXPECT_FALSE(Trip("Prives")->AsBoolean());
        Trips().Cancel();
    }
}

// A trip without a selected vehicle is not begun.
TEST_P(VehicleLog, TripNeedsTheSelectedVehicle)
{
    Trips().SetMasterSource(nullptr);
    try {
        Trips().Append();
        ADD_FAILURE() << "begun without a vehicle";
        Trips().Cancel();
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Message(),
                  u"Nový záznam nelze pořídit bez výběru vozidla. Vyberte vozidlo v obsahu (Alt+B)."_s);
    }
}

// The start reading is the vehicle's last reading, or its first when the
// last is below it; the distance moves the end reading; the round-trip flag
// halves (dropping the fraction) and doubles the distance from its last state.
TEST_P(VehicleLog, ReadingsDistanceAndRoundTrip)
{
    BeginTrip(u"AU1"_s);
    EXPECT_EQ(Trip("PocStavTachometru")->AsInteger(), 12500);
    EXPECT_EQ(Trip("NahradyKm")->AsFloat(), 4.2);
    EXPECT_EQ(Trip("Ridic")->AsString(), u"NOVAK"_s);
    struct Step {
        const char* what;
        int distance;  // -1: the flag switches instead
        bool tamZpet;
        int expectedDistance;
        int expectedEnd;
    };
    const Step steps[] = {
        {"120 km", 120, true, 120, 12620},   {"untick", -1, false, 60, 12560},    {"tick", -1, true, 120, 12620},
        {"31 km", 31, true, 31, 12531},      {"untick 31", -1, false, 15, 12515}, {"tick 15", -1, true, 30, 12530},
        {"tick again", -1, true, 30, 12530},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.distance >= 0)
            Trip("Vzdalenost")->SetValue(s.distance);
        else
            Trip("TamZpet")->SetValue(s.tamZpet);
        EXPECT_EQ(Trip("Vzdalenost")->AsInteger(), s.expectedDistance);
        EXPECT_EQ(Trip("KonStavTachometru")->AsInteger(), s.expectedEnd);
    }
    Trips().Cancel();

    SetVehicle(u"AU1"_s, {u"KonStavTach"_s}, {0});
    BeginTrip(u"AU1"_s);
    EXPECT_EQ(Trip("PocStavTachometru")->AsInteger(), 10000);
    Trips().Cancel();
}

// A route copies its texts, its flag and its distance to the nearest whole
// kilometre, a half to the even neighbour, never halved or doubled.
TEST_P(VehicleLog, RouteCopiesItsDistanceRoundedHalfToEven)
{
    struct Case {
        double route;
        int distance;
    };
    for (const Case c : {Case{40.0, 40}, Case{40.5, 40}, Case{41.5, 42}, Case{40.6, 41}}) {
        SCOPED_TRACE(c.route);
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"KCESTY.DB"_s), {u"Vzdalenost"_s}, {c.route}));
        BeginTrip(u"AU1"_s);
        Trip("Cesta")->SetValue(u"R40"_s);
        EXPECT_EQ(Trip("Vzdalenost")->AsInteger(), c.distance);
        EXPECT_FALSE(Trip("TamZpet")->AsBoolean());
        EXPECT_EQ(Trip("Odkud")->AsString(), u"Praha"_s);
        EXPECT_EQ(Trip("Kam")->AsString(), u"Kladno"_s);
        EXPECT_EQ(Trip("Pres")->AsString(), u"Hostivice"_s);
        EXPECT_EQ(Trip("Ucel")->AsString(), u"Jednání"_s);
        EXPECT_EQ(Trip("KonStavTachometru")->AsInteger(), 12500 + c.distance);
        Trips().Cancel();
    }
}

// The calculated fields of a trip.
TEST_P(VehicleLog, CalculatedFields)
{
    struct Case {
        const char* what;
        bool soukrome;
        double phm, placeno;
        double spotreba, cena, nahrady;
    };
    const Case cases[] = {
        {"business trip", false, 40.0, 1400.0, 9.0, 35.0, 668.0},
        {"private trip", true, 40.0, 1400.0, 9.0, 35.0, 0.0},
        {"no fuel drawn", false, 0.0, 0.0, 9.0, 0.0, 668.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        BeginTrip(u"AU1"_s);
        Trip("TamZpet")->SetValue(false);
        Trip("Vzdalenost")->SetValue(120);
        Trip("Soukrome")->SetValue(c.soukrome);
        Trip("PHM")->SetValue(c.phm);
        Trip("PlacenoPHM")->SetValue(c.placeno);
        Trip("NakladyPHM")->SetValue(100.0);
        Trip("Stravne")->SetValue(64.0);
        Trip("Naklady")->SetValue(0.0);
        Trip("Datum")->SetValue(QDate(2008, 3, 1));
        Trip("CasOdjezdu")->SetValue(QTime(8, 0));
        Trip("DatumPrij")->SetValue(QDate(2008, 3, 2));
        Trip("CasPrijezdu")->SetValue(QTime(10, 30));
        Trips().Post();
        EXPECT_NEAR(Trip("CaSpotreba")->AsFloat(), c.spotreba, 1e-9);
        EXPECT_NEAR(Trip("caCenaPaliva")->AsFloat(), c.cena, 1e-9);
        EXPECT_NEAR(Trip("caCelkemNahrady")->AsFloat(), c.nahrady, 1e-9);
        EXPECT_EQ(Trip("caZobrDoba")->AsString(), u"  26:30"_s);
        EXPECT_EQ(Trip("caTamZpet")->AsInteger(), 1);
        EXPECT_EQ(Trip("CaNazevAuta")->AsString(), u"Octavia"_s);
        EXPECT_EQ(Trip("CaJmenoRidice")->AsString(), u"Jan Novák"_s);
    }
    EXPECT_EQ(TdmK::ZobrDoba(QDate(2008, 3, 1), QTime(8, 0), QDate(2008, 3, 1), QTime(7, 30)), u"  -0:30"_s)
        << "an arrival before the departure on the same day is a negative length";
    EXPECT_EQ(TdmK::ZobrDoba(QDate(2008, 3, 1), QTime(8, 0), QDate(), QTime(7, 30)), QString());
}

// The errors come in their order with their texts, the warnings only when
// no error stands; the selected vehicle is compared through the window's hook.
TEST_P(VehicleLog, ChecksInTheirOrder)
{
    BeginTrip(u"AU1"_s);
    Trip("Datum")->SetValue(QDate(2008, 3, 2));
    Trip("DatumPrij")->SetValue(QDate(2008, 3, 1));
    Trip("TamZpet")->SetValue(false);
    Trip("Vzdalenost")->SetValue(10);
    Trip("KonStavTachometru")->SetValue(100);
    Trip("Cesta")->SetValue(u"NIC"_s);
    {
        TSelectedVehicle window(u"AU2"_s);
        data::TCheckList errors, warnings;
        EXPECT_TRUE(K().CheckJizdy(errors, warnings, nullptr));
        EXPECT_EQ(errors.Lines,
                  (QStringList{u"Datum příjezdu je menší než datum odjezdu. Změňte datum příjezdu"_s,
                               u"Nelze zadat jiné vozidlo než vybrané AU2. Zadejte vozidlo, které je vybrané v "
                               u"obsahu."_s,
                               u"Konečný stav tachometru je menší než počáteční stav. Zkontrolujte a upravte "
                               u"počáteční a koncový stav tachometru."_s}));
        EXPECT_TRUE(warnings.Lines.isEmpty());
    }
    Trip("DatumPrij")->SetValue(QDate(2008, 3, 2));
    Trip("KonStavTachometru")->SetValue(12600);
    Trip("Ridic")->SetValue(u"NIKDO"_s);
    data::TCheckList errors, warnings;
    EXPECT_TRUE(K().CheckJizdy(errors, warnings, nullptr));
    EXPECT_TRUE(errors.Lines.isEmpty()) << errors.Lines.join(u'\n').toStdString();
    EXPECT_EQ(warnings.Lines,
              (QStringList{u"V adresáři firem nebo osob neexistuje řidič NIKDO. Vyberte řidiče z adresáře firem."_s,
                           u"Existuje rozdíl mezi stavem tachometru a vzdáleností. Zkontrolujte a upravte stav "
                           u"tachometru nebo vzdálenost."_s,
                           u"Zadaná cesta neexistuje v seznamu opakovaných cest. Změňte zkratku cesty"_s}));
    Trips().Cancel();
}

// The checks of a row of a cursor the caller owns: that row's messages, not
// the current trip's, and never the rule of the vehicle selected in the
// window, which binds the window's own trips only; the window's trip stays
// where it was.
TEST_P(VehicleLog, ChecksOfACursorRow)
{
    AddTrip(u"AU1"_s, QDate(2008, 3, 1), 120);
    const int current = Trip("Klic")->AsInteger();
    Insert(u"KJIZDY.DB"_s,
           {u"Vozidlo"_s, u"Klic"_s, u"Datum"_s, u"DatumPrij"_s, u"Ridic"_s, u"PocStavTachometru"_s,
            u"KonStavTachometru"_s, u"Vzdalenost"_s},
           {u"AU1"_s, 99, QDate(2008, 3, 5), QDate(2008, 3, 4), u"NIKDO"_s, 500, 400, 10});
    dataset::TQuery cursor(m_shared.get());
    cursor.SetSQL(u"select * from %1 where %2 = 99"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"KJIZDY.DB"_s)),
                                                          db::quoteIdentifier(u"Klic"_s)));
    cursor.Open();
    ASSERT_FALSE(cursor.IsEmpty());
    TSelectedVehicle window(u"AU2"_s);
    data::TCheckList errors, warnings;
    EXPECT_TRUE(K().CheckJizdyErrors(errors, cursor, nullptr));
    EXPECT_TRUE(K().CheckJizdyWarnings(warnings, cursor, nullptr));
    EXPECT_EQ(errors.Lines, (QStringList{u"Datum příjezdu je menší než datum odjezdu. Změňte datum příjezdu"_s,
                                         u"Konečný stav tachometru je menší než počáteční stav. Zkontrolujte a upravte "
                                         u"počáteční a koncový stav tachometru."_s}));
    EXPECT_EQ(warnings.Lines,
              (QStringList{u"V adresáři firem nebo osob neexistuje řidič NIKDO. Vyberte řidiče z adresáře firem."_s,
                           u"Existuje rozdíl mezi stavem tachometru a vzdáleností. Zkontrolujte a upravte stav "
                           u"tachometru nebo vzdálenost."_s}));
    // One field of the row: only its own rule.
    data::TCheckList one;
    EXPECT_FALSE(K().CheckJizdyErrors(one, cursor, cursor.FieldByName(u"Vozidlo"_s)));
    EXPECT_TRUE(K().CheckJizdyErrors(one, cursor, cursor.FieldByName(u"KonStavTachometru"_s)));
    EXPECT_EQ(one.Count(), 1);
    // The window's own trip of AU1 still meets the selected vehicle's rule.
    EXPECT_EQ(Trip("Klic")->AsInteger(), current);
    data::TCheckList own;
    EXPECT_TRUE(K().CheckJizdyErrors(own, nullptr));
    EXPECT_EQ(own.Lines, QStringList{u"Nelze zadat jiné vozidlo než vybrané AU2. Zadejte vozidlo, které je vybrané v "
                                     u"obsahu."_s});
}

// The totals move only for the trips of the tracked period, every trip sets
// the last reading, and a trip moved to another vehicle moves its totals.
TEST_P(VehicleLog, TotalsFollowTheTripsOfTheTrackedPeriod)
{
    SetFirma({u"SledovaneObdobiOd"_s, u"SledovaneObdobiDo"_s}, {QDate(2008, 1, 1), QDate(2008, 12, 31)});
    AddTrip(u"AU1"_s, QDate(2008, 3, 1), 120, 40.0, 1400.0);
    AddTrip(u"AU1"_s, QDate(2007, 12, 30), 80, 10.0, 350.0);
    EXPECT_EQ(VehicleTotals(u"AU1"_s), QVariantList({120, 40.0, 1400.0}));
    EXPECT_EQ(VehicleTotals(u"AU1"_s), TripSums(u"AU1"_s));
    EXPECT_EQ(LastReading(u"AU1"_s), 12700) << "the posted trip's end reading, whatever its date";

    // Moved into the period, and then to the other vehicle.
    ASSERT_TRUE(K().taAuta.Locate(u"Vozidlo"_s, u"AU1"_s));
    ASSERT_TRUE(Trips().Locate(u"Vzdalenost"_s, 80));
    Trips().Edit();
    Trip("Datum")->SetValue(QDate(2008, 1, 2));
    Trips().Post();
    EXPECT_EQ(VehicleTotals(u"AU1"_s), QVariantList({200, 50.0, 1750.0}));
    Trips().Edit();
    Trip("Vozidlo")->SetValue(u"AU2"_s);
    Trips().Post();
    for (const QString& code : {u"AU1"_s, u"AU2"_s}) {
        SCOPED_TRACE(code.toStdString());
        EXPECT_EQ(VehicleTotals(code), TripSums(code));
    }
    EXPECT_EQ(VehicleTotals(u"AU2"_s), QVariantList({80, 10.0, 350.0}));
    EXPECT_EQ(LastReading(u"AU1"_s), 12620) << "the vehicle left keeps the reading of its remaining trip";

    // Moved out of the period: its contribution leaves the totals.
    ASSERT_TRUE(K().taAuta.Locate(u"Vozidlo"_s, u"AU1"_s));
    ASSERT_TRUE(Trips().Locate(u"Vzdalenost"_s, 120));
    Trips().Edit();
    Trip("Datum")->SetValue(QDate(2009, 1, 5));
    Trips().Post();
    EXPECT_EQ(VehicleTotals(u"AU1"_s), QVariantList({0, 0.0, 0.0}));
    EXPECT_EQ(VehicleTotals(u"AU1"_s), TripSums(u"AU1"_s));
}

// Deleting a trip keeps the vehicle's last reading: the end of its latest
// remaining trip by date and departure, so the next trip starts there;
// deleting the last trip sets the reading and the three totals to 0.
TEST_P(VehicleLog, DeletingATripRecomputesTheLastReading)
{
    AddTrip(u"AU2"_s, QDate(2008, 3, 1), 100, 0.0, 0.0, QTime(8, 0));
    AddTrip(u"AU2"_s, QDate(2008, 3, 1), 50, 5.0, 150.0, QTime(14, 0));
    AddTrip(u"AU2"_s, QDate(2008, 3, 2), 30, 0.0, 0.0, QTime(7, 0));
    EXPECT_EQ(LastReading(u"AU2"_s), 180);
    ASSERT_TRUE(K().taAuta.Locate(u"Vozidlo"_s, u"AU2"_s));
    ASSERT_TRUE(Trips().Locate(u"Vzdalenost"_s, 30));
    Trips().Delete();
    EXPECT_EQ(LastReading(u"AU2"_s), 150);
    EXPECT_FALSE(Stored(u"KAUTA.DB"_s, u"Vozidlo"_s, u"AU2"_s, u"KonStavTach"_s).isNull());
    EXPECT_EQ(VehicleTotals(u"AU2"_s), QVariantList({150, 5.0, 150.0}));
    BeginTrip(u"AU2"_s);
    EXPECT_EQ(Trip("PocStavTachometru")->AsInteger(), 150) << "the next trip starts where the last one ended";
    Trips().Cancel();

    while (!Trips().IsEmpty())
        Trips().Delete();
    EXPECT_EQ(LastReading(u"AU2"_s), 0);
    EXPECT_EQ(VehicleTotals(u"AU2"_s), QVariantList({0, 0.0, 0.0}));
}

// The defaults the window offers for a trip's fields.
TEST_P(VehicleLog, FieldDefaults)
{
    BeginTrip(u"AU1"_s);
    Trip("Cesta")->SetValue(u"R40"_s);
    Trip("KonStavTachometru")->SetValue(12600);
    struct Case {
        const char* field;
        QVariant value;
    };
    const Case cases[] = {
        {"PocStavTachometru", 12500}, {"Vzdalenost", 100}, {"Odkud", u"Praha"_s},    {"Ucel", u"Jednání"_s},
        {"TamZpet", false},           {"NahradyKm", 4.2},  {"Poznamka", QVariant()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const QVariant value = K().JizdyFieldDefault(Trip(c.field));
        if (c.value.isNull())
            EXPECT_TRUE(value.isNull());
        else
            EXPECT_EQ(value.toString(), c.value.toString());
    }
    Trip("Vzdalenost")->SetValue(40);
    EXPECT_EQ(K().JizdyFieldDefault(Trip("KonStavTachometru")).toInt(), 12540);
    Trips().Cancel();
}

// Another station holds the vehicle: the question is asked once the unit has
// rolled back; "no" stores nothing and keeps the trip in insert; "yes"
// stores the trip alone, the totals as they were, with the warning to run
// data maintenance.
TEST_P(VehicleLog, VehicleHeldElsewhereAsksWhetherToStoreTheTripAlone)
{
    db::RecordLocks::ensureLockTable(*m_shared);
    auto station = std::make_unique<db::Database>(u"Stanice2"_s);
    if (Server())
        station->setServer(qEnvironmentVariable("PELORN_TEST_PG"), m_sharedSchema);
    else
        station->setPath(m_sharedFile);
    station->open();
    db::RecordLocks mine(*m_shared, {u"Já"_s, u"ST1"_s, 1});
    db::RecordLocks theirs(*station, {u"Novák"_s, u"ST2"_s, 2});
    TFTable& vehicles = K().taAuta;
    vehicles.SetRecordLocks(&mine);
    ASSERT_TRUE(vehicles.Locate(u"Vozidlo"_s, u"AU1"_s));
    theirs.acquire(m_shared->requireTable(u"KAUTA.DB"_s), vehicles.CurrentRecordKey());

    struct Case {
        const char* name;
        int answer;
        int trips;
    };
    for (const Case c : {Case{"ne", IDNO, 0}, Case{"ano", IDYES, 1}}) {
        SCOPED_TRACE(c.name);
        TAnswers answers(c.answer, *m_shared);
        BeginTrip(u"AU1"_s);
        Trip("Datum")->SetValue(QDate(2008, 3, 1));
        Trip("TamZpet")->SetValue(false);
        Trip("Vzdalenost")->SetValue(75);
        try {
            Trips().Post();
        } catch (const dataset::EAbort&) {
        } catch (const dataset::ERefused&) {
        }
        EXPECT_FALSE(answers.AskedInUnit);
        ASSERT_GE(answers.Texts.size(), 1);
        EXPECT_TRUE(answers.Texts.at(0).contains(u"Záznam uzamčen uživatelem Novák"_s))
            << answers.Texts.at(0).toStdString();
        EXPECT_EQ(CountRows(u"KJIZDY.DB"_s), c.trips);
        EXPECT_EQ(VehicleTotals(u"AU1"_s), QVariantList({0, 0.0, 0.0}));
        EXPECT_EQ(LastReading(u"AU1"_s), 12500);
        EXPECT_EQ(m_shared->transactionDepth(), 0);
        if (c.answer == IDNO) {
            EXPECT_EQ(Trips().State(), dataset::TDataSetState::dsInsert);
            EXPECT_EQ(Trip("Vzdalenost")->AsInteger(), 75);
            Trips().Cancel();
        } else {
            ASSERT_EQ(answers.Texts.size(), 2);
            EXPECT_EQ(answers.Texts.at(1),
                      u"Nebyly aktualizovány související údaje v tabulce Vozidla. Proveďte údržbu dat."_s);
        }
    }
    theirs.releaseAll();
    vehicles.SetRecordLocks(nullptr);
}

}  // namespace
}  // namespace pelorn::office::test
