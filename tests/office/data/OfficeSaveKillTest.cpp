// A station killed at any moment of its work on the vehicle log and the
// consumption records leaves every vehicle's and every consumption type's
// stored totals equal to their recount from the rows: the kilometres, fuel
// and amount of a vehicle's trips of the tracked period, its last odometer
// reading one of its trips' end readings; the advances, amounts and
// quantities of a type's records of the tracked period, its last readings
// never below its records' end readings. The station adds, changes (also
// moves to another vehicle or type) and deletes trips and records. The test
// starts this test program again as the station (PELORN_OFFICE_KILL_CHILD),
// kills it with SIGKILL at a random moment, recounts by plain SQL, and does
// so many times in one test.
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/KillLoopSupport.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGRegisters.h"
#include "data/QboAccessRights.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "office/data/OfficeTestSupport.h"
#include "office/data/QKAgendas.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace pelorn::office::test {
namespace {

using namespace Qt::Literals::StringLiterals;

const QStringList kVehicles{u"AU1"_s, u"AU2"_s};
const QStringList kTypes{u"E"_s, u"V"_s, u"P"_s};

// --- the station that is killed ---------------------------------------------------------

int Draw(std::mt19937& rng, int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng); }

// A date of late 2007 to early 2009: inside and outside the tracked year.
QDate RandomDate(std::mt19937& rng) { return QDate(2007, 11, 1).addDays(Draw(rng, 0, 480)); }

bool GoToRandomRow(TFTable& t, std::mt19937& rng)
{
    t.First();
    if (t.IsEmpty())
        return false;
    t.MoveBy(Draw(rng, 0, 15));
    return true;
}

void SetTripAmounts(TFTable& t, std::mt19937& rng)
{
    t.FieldByName(u"Vzdalenost"_s)->SetValue(Draw(rng, 1, 900));
    t.FieldByName(u"PHM"_s)->SetValue(Draw(rng, 0, 9999) / 100.0);
    t.FieldByName(u"PlacenoPHM"_s)->SetValue(Draw(rng, 0, 999999) / 100.0);
}

void WorkOnTrips(TdmK& dm, std::mt19937& rng)
{
    if (!dm.taAuta.Locate(u"Vozidlo"_s, kVehicles.at(Draw(rng, 0, 1))))
        return;
    TFTable& t = dm.taJizdy;
    const int what = Draw(rng, 0, 9);
    if (what < 5) {
        t.Append();
        t.FieldByName(u"Datum"_s)->SetValue(RandomDate(rng));
        t.FieldByName(u"CasOdjezdu"_s)->SetValue(QTime(Draw(rng, 0, 23), Draw(rng, 0, 59)));
        t.FieldByName(u"TamZpet"_s)->SetValue(Draw(rng, 0, 1) == 0);
        SetTripAmounts(t, rng);
        t.Post();
        return;
    }
    if (!GoToRandomRow(t, rng))
        return;
    if (what == 9) {
        t.Delete();
        return;
    }
    t.Edit();
    if (what == 8)
        t.FieldByName(u"Vozidlo"_s)->SetValue(kVehicles.at(Draw(rng, 0, 1)));
    else if (what == 7)
        t.FieldByName(u"Datum"_s)->SetValue(RandomDate(rng));
    else
        SetTripAmounts(t, rng);
    t.Post();
}

void SetRecordAmounts(TFTable& t, std::mt19937& rng)
{
    const auto above = [&](const char* start) {
        return t.FieldByName(QString::fromLatin1(start))->AsFloat() + Draw(rng, 0, 500);
    };
    t.FieldByName(u"KonStav"_s)->SetValue(above("PocStav"));
    t.FieldByName(u"KonStavSnizena"_s)->SetValue(above("PocStavSnizena"));
    t.FieldByName(u"Sazba"_s)->SetValue(Draw(rng, 100, 900) / 100.0);
    t.FieldByName(u"SazbaSnizena"_s)->SetValue(Draw(rng, 100, 400) / 100.0);
    t.FieldByName(u"Zaloha"_s)->SetValue(Draw(rng, 0, 300000) / 100.0);
}

void WorkOnConsumption(TdmK& dm, std::mt19937& rng)
{
    TFTable& t = dm.taSpotreby;
    const int what = Draw(rng, 0, 9);
    if (what < 5) {
        t.Append();
        // The type brings its last readings as the start readings.
        t.FieldByName(u"Spotreba"_s)->SetValue(kTypes.at(Draw(rng, 0, 2)));
        t.FieldByName(u"Datum"_s)->SetValue(RandomDate(rng));
        SetRecordAmounts(t, rng);
        t.Post();
        return;
    }
    if (!GoToRandomRow(t, rng))
        return;
    if (what == 9) {
        t.Delete();
        return;
    }
    t.Edit();
    if (what == 8)
        t.FieldByName(u"Spotreba"_s)->SetValue(kTypes.at(Draw(rng, 0, 2)));
    else if (what == 7)
        t.FieldByName(u"Datum"_s)->SetValue(RandomDate(rng));
    else
        SetRecordAmounts(t, rng);
    t.Post();
}

// Works until it is killed; ends with 2 when it cannot begin.
[[noreturn]] void RunOfficeStation()
{
    static data::test::ChildInstallation installation;
    for (const TKAgenda& agenda : OfficeAgendas())
        data::CurrentUser->SetRight(data::FirmaAll, agenda.Def.Entity, true, data::RightFull);
    static db::Database local(u"PelornLL"_s);
    static db::Database shared(u"PelornLS"_s);
    static data::test::TYesAnswers answers;  // a record's type changed
    TdmK* dm = nullptr;
    try {
        data::test::OpenStationDatabases(local, shared);
        data::SetGeneralDatabases(&data::ProgramSharedDatabase(), &data::ProgramSharedDatabase());
        SetMsgBoxHandler(&answers);
        QString error;
        // The trips' and records' keys come from the company's generators.
        auto* lsys = new data::TdmLsys();
        if (!lsys->OpenData(&local, &shared, false, error))
            std::_Exit(2);
        auto* ledger = new ledger::TdmL();
        if (!ledger->OpenData(&local, &shared, false, error))
            std::_Exit(2);
        dm = new TdmK(*ledger);
        if (!dm->OpenData(&local, &shared, false, error))
            std::_Exit(2);
        dm->SetTableConfirmations(false, false);
        // The trips follow the vehicle selected, as in their window.
        dm->taJizdy.SetMasterSource(&dm->dsAuta);
        dm->taJizdy.SetMasterFields(u"Vozidlo"_s);
        // Tells the test that the work begins now.
        QFile ready(qEnvironmentVariable("PELORN_KILL_READY"));
        if (!ready.open(QIODevice::WriteOnly))
            std::_Exit(2);
    } catch (const std::exception&) {
        std::_Exit(2);
    }
    std::mt19937 rng(static_cast<unsigned>(qEnvironmentVariableIntValue("PELORN_KILL_SEED")));
    for (;;) {
        try {
            if (Draw(rng, 0, 1) == 0)
                WorkOnTrips(*dm, rng);
            else
                WorkOnConsumption(*dm, rng);
        } catch (const std::exception&) {
            // A refused save stays in edit; the next one begins anew.
            for (TFTable* t : {&dm->taJizdy, &dm->taSpotreby})
                if (t->State() != dataset::TDataSetState::dsBrowse)
                    t->Cancel();
        }
    }
}

class TOfficeStation : public ::testing::Test {
    void TestBody() override { RunOfficeStation(); }
};

// Only the station started by the test knows this test.
[[maybe_unused]] const bool kStationRegistered = [] {
    if (qEnvironmentVariableIsSet("PELORN_OFFICE_KILL_CHILD"))
        ::testing::RegisterTest("OfficeSavingStation", "WorksUntilKilled", nullptr, nullptr, __FILE__, __LINE__,
                                []() -> ::testing::Test* { return new TOfficeStation; });
    return true;
}();

// --- the test ----------------------------------------------------------------------------

class OfficeSaveKill : public OfficeTest {
protected:
    void SetUp() override
    {
        OfficeTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetFirma({u"SledovaneObdobiOd"_s, u"SledovaneObdobiDo"_s}, {QDate(2008, 1, 1), QDate(2008, 12, 31)});
        // The station works alone on the files.
        m_office.reset();
    }

    QString Table(const QString& name) { return db::quoteIdentifier(m_shared->requireTable(name)); }
    static double Round(double value) { return RoundEx(-2, value); }
    static double Number(const QVariant& v) { return v.isNull() ? 0.0 : v.toDouble(); }

    // Each vehicle's kilometres, fuel and amount equal those of its trips of
    // the tracked period; its last reading is the end reading of one of its
    // trips, or, with none left, the fixture's reading or 0.
    void ExpectVehicleTotalsAgree()
    {
        const int first[] = {12500, 0};
        for (const QString& vozidlo : kVehicles) {
            SCOPED_TRACE(vozidlo.toStdString());
            const QVariantList stored = VehicleTotals(vozidlo);
            const QVariantList recount = TripSums(vozidlo);
            EXPECT_EQ(stored.at(0).toInt(), recount.at(0).toInt());
            EXPECT_DOUBLE_EQ(Round(stored.at(1).toDouble()), Round(recount.at(1).toDouble()));
            EXPECT_DOUBLE_EQ(Round(stored.at(2).toDouble()), Round(recount.at(2).toDouble()));
            const int last = Stored(u"KAUTA.DB"_s, u"Vozidlo"_s, vozidlo, u"KonStavTach"_s).toInt();
            const QVariant trip =
                m_shared->scalar(u"select count(*) from %1 where \"Vozidlo\" = ? and \"KonStavTachometru\" = ?"_s.arg(
                                     Table(u"KJIZDY.DB"_s)),
                                 {vozidlo, last});
            const int trips =
                m_shared
                    ->scalar(u"select count(*) from %1 where \"Vozidlo\" = ?"_s.arg(Table(u"KJIZDY.DB"_s)), {vozidlo})
                    .toInt();
            if (trips > 0)
                EXPECT_GT(trip.toInt(), 0) << "the last reading " << last << " is no trip's end reading";
            else
                EXPECT_TRUE(last == 0 || last == first[kVehicles.indexOf(vozidlo)]) << last;
        }
    }

    // Each type's five totals equal those of its records of the tracked
    // period; its last readings are 0 without records and never below an
    // end reading of its records.
    void ExpectTypeTotalsAgree()
    {
        for (const QString& typ : kTypes) {
            SCOPED_TRACE(typ.toStdString());
            db::SqlBuilder q(u"select "_s);
            q.identList({u"Datum"_s, u"PocStav"_s, u"KonStav"_s, u"PocStavSnizena"_s, u"KonStavSnizena"_s, u"Sazba"_s,
                         u"SazbaSnizena"_s, u"Zaloha"_s})
                .raw(u" from "_s)
                .ident(m_shared->requireTable(u"KSPOTREB.DB"_s));
            q.where(db::SqlBuilder::equals({u"Spotreba"_s}, {typ}));
            db::Statement st = m_shared->prepare(q);
            bool any = false;
            double zalohy = 0, celkem = 0, snizena = 0, odebrano = 0, odebranoSniz = 0, maxKon = 0, maxKonSniz = 0;
            while (st.next()) {
                any = true;
                maxKon = std::max(maxKon, Number(st.value(2)));
                maxKonSniz = std::max(maxKonSniz, Number(st.value(4)));
                if (!m_ledger->IsInSledovaneObdobi(st.value(0).toDate()))
                    continue;
                const double used = Number(st.value(2)) - Number(st.value(1));
                const double usedSniz = Number(st.value(4)) - Number(st.value(3));
                zalohy += Number(st.value(7));
                celkem += used * Number(st.value(5));
                snizena += usedSniz * Number(st.value(6));
                odebrano += used;
                odebranoSniz += usedSniz;
            }
            const auto stored = [&](const char* field) {
                return Number(Stored(u"KTYPYSP.DB"_s, u"Spotreba"_s, typ, QString::fromLatin1(field)));
            };
            EXPECT_DOUBLE_EQ(Round(stored("CelkemZalohy")), Round(zalohy));
            EXPECT_DOUBLE_EQ(Round(stored("Celkem")), Round(celkem));
            EXPECT_DOUBLE_EQ(Round(stored("CelkemSnizena")), Round(snizena));
            EXPECT_DOUBLE_EQ(Round(stored("CelkemOdebrano")), Round(odebrano));
            EXPECT_DOUBLE_EQ(Round(stored("CelkemOdebranoSniz")), Round(odebranoSniz));
            if (!any) {
                EXPECT_EQ(stored("PoslStav"), 0.0);
                EXPECT_EQ(stored("PoslStavSniz"), 0.0);
            } else {
                EXPECT_GE(stored("PoslStav"), maxKon);
                EXPECT_GE(stored("PoslStavSniz"), maxKonSniz);
            }
        }
    }

    int StoredRows(const char* table)
    {
        return m_shared->scalar(u"select count(*) from %1"_s.arg(Table(QString::fromLatin1(table)))).toInt();
    }

    QString ReadyFile() const { return m_localFile + u".ready"_s; }

    // Waits until the station has opened the company, however loaded the machine.
    bool WaitUntilReady(pid_t station)
    {
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(ReadyFile())) {
            int status = 0;
            if (waitpid(station, &status, WNOHANG) != 0 || waited.elapsed() > 120000)
                return false;
            QThread::msleep(20);
        }
        return QFile::remove(ReadyFile());
    }

    pid_t StartStation(int seed)
    {
        QStringList env{u"PELORN_OFFICE_KILL_CHILD=1"_s, u"PELORN_KILL_LOCAL="_s + m_localFile,
                        u"PELORN_KILL_SEED="_s + QString::number(seed), u"PELORN_KILL_READY="_s + ReadyFile()};
        env << (Server() ? u"PELORN_KILL_SCHEMA="_s + m_sharedSchema : u"PELORN_KILL_SHARED="_s + m_sharedFile);
        env << data::test::InstallationEnv();
        return data::test::StartSelf(u"OfficeSavingStation.WorksUntilKilled"_s, env, true);
    }
};

TEST_P(OfficeSaveKill, VehicleAndTypeTotalsAgreeWithTheirRowsAfterEveryKill)
{
    const int kills = data::test::KillCount(10);
    std::mt19937 rng(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));
    for (int kill = 0; kill < kills; ++kill) {
        const int seed = std::uniform_int_distribution<int>(1, 1 << 30)(rng);
        SCOPED_TRACE("pokus " + std::to_string(kill) + ", semínko " + std::to_string(seed));
        const pid_t station = StartStation(seed);
        ASSERT_GT(station, 0);
        ASSERT_TRUE(WaitUntilReady(station)) << "the station did not open the company";
        QThread::msleep(std::uniform_int_distribution<int>(20, 1000)(rng));
        int status = 0;
        ASSERT_EQ(waitpid(station, &status, WNOHANG), 0) << "the station ended by itself: " << status;
        ::kill(station, SIGKILL);
        ASSERT_EQ(waitpid(station, &status, 0), station);
        ASSERT_TRUE(WIFSIGNALED(status));
        ExpectVehicleTotalsAgree();
        ExpectTypeTotalsAgree();
        if (HasFailure())
            break;
    }
    if (HasFailure())
        return;
    // On a loaded machine the random moments may all come early: one more
    // station then works until it has stored a trip and a consumption record.
    const auto stored = [this] { return StoredRows("KJIZDY.DB") > 0 && StoredRows("KSPOTREB.DB") > 0; };
    if (!stored()) {
        const pid_t station = StartStation(1);
        ASSERT_GT(station, 0);
        ASSERT_TRUE(WaitUntilReady(station)) << "the station did not open the company";
        data::test::KillWhenDone(station, stored);
        ExpectVehicleTotalsAgree();
        ExpectTypeTotalsAgree();
    }
    EXPECT_GT(StoredRows("KJIZDY.DB"), 0) << "the station stored no trip";
    EXPECT_GT(StoredRows("KSPOTREB.DB"), 0) << "the station stored no consumption record";
}

PELORN_DATA_BOTH_ENGINES(OfficeSaveKill);

}  // namespace
}  // namespace pelorn::office::test
