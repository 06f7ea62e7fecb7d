// A station killed at any moment of its work on asset cards leaves every
// card's stored totals equal to their recount from the card's rows: the
// numbers of items, appreciation, tax and accounting rows, the appreciation
// included in the price, what is written off for tax and in the books, and
// the tax year. The station adds, applies and deletes detail rows and writes
// whole tax and accounting plans. The test starts this test program again
// as the station (PELORN_ASSET_KILL_CHILD), kills it with SIGKILL at a
// random moment, recounts by plain SQL, and does so many times in one test.
#include "assets/data/AssetsTestSupport.h"
#include "assets/data/QJAgendas.h"
#include "data/KillLoopSupport.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDb.h"
#include "data/QGRegisters.h"
#include "data/QboAccessRights.h"
#include "foundation/FRounding.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace pelorn::assets::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// The two sides share these numbers: SetUp inserts one card for each, and WorkOnCard finds cards
// by them. Its draw of 0 to 2 and the three entries of methods in SetUp are tied to this length,
// so a new card means changing both.
const QStringList kCards{u"M1"_s, u"M2"_s, u"M3"_s};

// --- the station that is killed ---------------------------------------------------------

int Draw(std::mt19937& rng, int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng); }

// A date of 2008–2012; rows of one card collide now and then on their key,
// which the save refuses.
QDate RandomDate(std::mt19937& rng) { return QDate(Draw(rng, 2008, 2012), Draw(rng, 1, 12), 28); }

bool GoToRandomRow(TFTable& t, std::mt19937& rng)
{
    // Starts from the first row so that the drawn offset does not depend on where the previous
    // step left the cursor.
    t.First();
    if (t.IsEmpty())
        return false;
    t.MoveBy(Draw(rng, 0, 10));
    return true;
}

// Does one random step on one random card. The step sets no InvCislo on the rows it appends, so it
// relies on the detail tables following the card located here. Of the ten draws, 0 to 3 append a
// row, 4 applies or takes back, 5 deletes, and 6 to 9 write a whole plan.
void WorkOnCard(TdmJ& dm, std::mt19937& rng)
{
    if (!dm.taMajetek.Locate(u"InvCislo"_s, kCards.at(Draw(rng, 0, 2))))
        return;
    const int what = Draw(rng, 0, 9);
    TFTable* rows[] = {&dm.taPolozkyMaj, &dm.taTechZhod, &dm.taDanOdpisy, &dm.taUcOdpisy};
    switch (what) {
        case 0: {
            dm.taPolozkyMaj.Append();
            dm.taPolozkyMaj.FieldByName(u"Nazev"_s)->SetValue(u"Díl"_s);
            dm.taPolozkyMaj.FieldByName(u"Cena"_s)->SetValue(Draw(rng, 1, 9999) * 1.0);
            dm.taPolozkyMaj.Post();
            break;
        }
        case 1: {
            dm.taTechZhod.Append();
            dm.taTechZhod.FieldByName(u"Datum"_s)->SetValue(RandomDate(rng));
            // Gives amounts from 0.1 to 9999.9 with one decimal place; a draw of 12345 becomes
            // 1234.5.
            dm.taTechZhod.FieldByName(u"Castka"_s)->SetValue(Draw(rng, 1, 99999) / 10.0);
            // About half the rows are included in the price. The others must raise PocRecTechZhod
            // but leave TechZhodnoceni as it was.
            dm.taTechZhod.FieldByName(u"ZahrnoutDoCeny"_s)->SetValue(Draw(rng, 0, 1) == 0);
            dm.taTechZhod.Post();
            break;
        }
        case 2:
        case 3: {
            TFTable& t = what == 2 ? dm.taDanOdpisy : dm.taUcOdpisy;
            t.Append();
            t.FieldByName(u"Datum"_s)->SetValue(RandomDate(rng));
            t.FieldByName(u"Castka"_s)->SetValue(Draw(rng, 1, 99999) / 10.0);
            // About half the rows are stored already applied, so a single save has to change the
            // row count and the written-off total together, and for a tax row the year as well.
            if (Draw(rng, 0, 1) == 0)
                t.FieldByName(u"DatumUplatneni"_s)->SetValue(QDate(2013, 1, 31));
            t.Post();
            break;
        }
        case 4: {
            // A row applied, or its application taken back.
            TFTable& t = Draw(rng, 0, 1) == 0 ? dm.taDanOdpisy : dm.taUcOdpisy;
            if (!GoToRandomRow(t, rng))
                return;
            t.Edit();
            TField* applied = t.FieldByName(u"DatumUplatneni"_s);
            // Switches the row to its other state, so the written-off total is moved down as well
            // as up during the run.
            if (applied->IsNull())
                applied->SetValue(QDate(2013, 1, 31));
            else
                applied->Clear();
            t.Post();
            break;
        }
        case 5: {
            TFTable& t = *rows[Draw(rng, 0, 3)];
            if (GoToRandomRow(t, rng))
                t.Delete();
            break;
        }
        case 6:
        case 7:
            dm.GenDanOdpisy().RaiseIfRefused();
            break;
        default:
            dm.GenUcOdpisy(false, true, {}, 4).RaiseIfRefused();
            break;
    }
}

// Works until it is killed; ends with 2 when it cannot begin.
[[noreturn]] void RunAssetStation()
{
    // The installation and databases are static and the two data modules are never deleted. The
    // process ends by SIGKILL or _Exit, and neither runs destructors, so nothing is tidied up on
    // the way out.
    static data::test::ChildInstallation installation;
    for (const TJAgenda& agenda : AssetAgendas())
        data::CurrentUser->SetRight(data::FirmaAll, agenda.Def.Entity, true, data::RightFull);
    static db::Database local(u"PelornLL"_s);
    static db::Database shared(u"PelornLS"_s);
    TdmJ* dm = nullptr;
    try {
        data::test::OpenStationDatabases(local, shared);
        data::SetGeneralDatabases(&data::ProgramSharedDatabase(), &data::ProgramSharedDatabase());
        // TdmJ is built on this module, so the ledger is created and opened first and stays alive
        // as long as the process.
        auto* ledger = new ledger::TdmL();
        QString error;
        if (!ledger->OpenData(&local, &shared, false, error))
            std::_Exit(2);
        dm = new TdmJ(*ledger);
        if (!dm->OpenData(&local, &shared, false, error))
            std::_Exit(2);
        dm->SetTableConfirmations(false, false);
        // Tells the test that the work begins now.
        QFile ready(qEnvironmentVariable("PELORN_KILL_READY"));
        // Opening for writing creates the file, and its existence alone is the signal; nothing is
        // written into it. It comes after both modules are open, so the test's random delay is
        // spent on work and not on start-up.
        if (!ready.open(QIODevice::WriteOnly))
            std::_Exit(2);
    } catch (const std::exception&) {
        std::_Exit(2);
    }
    std::mt19937 rng(static_cast<unsigned>(qEnvironmentVariableIntValue("PELORN_KILL_SEED")));
    for (;;) {
        // The try stands inside the loop, so a refused save costs one step only. If the exception
        // left the loop, the station would end and the test would fail because it expects to find
        // it still running.
        try {
            WorkOnCard(*dm, rng);
        } catch (const std::exception&) {
            // A refused save (a date drawn twice) stays in edit; the next one begins anew.
            for (TFTable* t : dm->Tables())
                if (t->State() != dataset::TDataSetState::dsBrowse)
                    t->Cancel();
        }
    }
}

// Derives straight from the gtest base and not from AssetsTest, so the child prepares no data of
// its own and works on the databases named in its environment.
class TAssetStation : public ::testing::Test {
    void TestBody() override { RunAssetStation(); }
};

// Only the station started by the test knows this test.
[[maybe_unused]] const bool kStationRegistered = [] {
    // Registration has to happen before gtest runs its tests, which the initializer of a
    // namespace-scope constant ensures. The two names must match the string passed to StartSelf in
    // StartStation.
    if (qEnvironmentVariableIsSet("PELORN_ASSET_KILL_CHILD"))
        ::testing::RegisterTest("AssetSavingStation", "WorksUntilKilled", nullptr, nullptr, __FILE__, __LINE__,
                                []() -> ::testing::Test* { return new TAssetStation; });
    return true;
}();

// --- the test ----------------------------------------------------------------------------

class AssetSaveKill : public AssetsTest {
protected:
    void SetUp() override
    {
        AssetsTest::SetUp();
        // A fatal failure or skip in the base SetUp only returns from that function, so it must be
        // checked here before the inserts use the database.
        if (IsSkipped() || HasFatalFailure())
            return;
        AddRates(QDate(2004, 1, 1), u"1"_s, 0, u"Skupina 1"_s, 3, 20, 40, 33.3, 3, 4, 3);
        AddRates(QDate(2004, 1, 1), u"2"_s, 0, u"Skupina 2"_s, 5, 11, 22.25, 20, 5, 6, 5);
        const char* methods[] = {"R", "Z", "D"};
        // The cards start in agreement with their empty detail tables: counts and sums are 0 and
        // RokOdepisovani is 1. They differ in group and methods: M1 has group 2 with R and R, M2
        // group 1 with Z and Z, M3 group 2 with R and D.
        for (int i = 0; i < kCards.size(); ++i)
            Insert(u"JMAJETEK.DB"_s,
                   {u"InvCislo"_s, u"Nazev"_s, u"Typ"_s, u"RokOdepisovani"_s, u"DatumPorizeni"_s, u"DatumZarazeni"_s,
                    u"OdpisovaSkupina"_s, u"ZvyseniSazProc"_s, u"ZpusobDanOdepisovani"_s, u"ZpusobUcOdepisovani"_s,
                    u"DanovaVstupniCena"_s, u"UcetniVstupniCena"_s, u"PocRecPolozky"_s, u"PocRecTechZhod"_s,
                    u"PocRecDanOdpisy"_s, u"PocRecUcOdpisy"_s, u"TechZhodnoceni"_s, u"DanoveOdepsano"_s,
                    u"UcetneOdepsano"_s},
                   {kCards.at(i), u"Stroj"_s, u"H"_s, 1, QDate(2008, 1, 10), QDate(2008, 1, 15),
                    i == 1 ? u"1"_s : u"2"_s, 0, i == 1 ? u"Z"_s : u"R"_s, QString::fromLatin1(methods[i]),
                    100000.0 + i, 100000.0 + i, 0, 0, 0, 0, 0.0, 0.0, 0.0});
        // The station works alone on the files.
        m_assets.reset();
    }

    QString Table(const QString& name) { return db::quoteIdentifier(m_shared->requireTable(name)); }
    QVariant Value(const QString& sql, const QVariantList& values = {}) { return m_shared->scalar(sql, values); }
    double Sum(const QString& sql, const QVariantList& values = {})
    {
        // Stored totals and recounts pass through the same rounding, so binary remainders from
        // adding in a different order do not look like a wrong total.
        return RoundEx(-2, Value(sql, values).toDouble());
    }

    // Every card's stored totals equal their recount from its rows.
    void ExpectTotalsAgree()
    {
        // The column name is left open as %1 and filled in by each check below; the card number is
        // bound as a value.
        const QString card = u"select \"%1\" from "_s + Table(u"JMAJETEK.DB"_s) + u" where \"InvCislo\" = ?"_s;
        for (const QString& inv : kCards) {
            SCOPED_TRACE(inv.toStdString());
            const auto count = [&](const char* table, const QString& condition = {}) {
                return Value(u"select count(*) from %1 where \"InvCislo\" = ?%2"_s.arg(
                                 Table(QString::fromLatin1(table)), condition),
                             {inv})
                    .toInt();
            };
            const auto sum = [&](const char* table, const QString& condition, const QVariantList& values = {}) {
                // A sum over no rows is null in SQL, and coalesce turns it into 0 for a card
                // without matching rows. The card number is bound first because its placeholder
                // precedes the one in the condition.
                return Sum(u"select coalesce(sum(\"Castka\"), 0) from %1 where \"InvCislo\" = ?%2"_s.arg(
                               Table(QString::fromLatin1(table)), condition),
                           QVariantList{inv} + values);
            };
            const QString applied = u" and \"DatumUplatneni\" is not null"_s;
            EXPECT_EQ(Value(card.arg(u"PocRecPolozky"_s), {inv}).toInt(), count("JPOLOZKY.DB"));
            EXPECT_EQ(Value(card.arg(u"PocRecTechZhod"_s), {inv}).toInt(), count("JTECHZHOD.DB"));
            EXPECT_EQ(Value(card.arg(u"PocRecDanOdpisy"_s), {inv}).toInt(), count("JDANODPISY.DB"));
            EXPECT_EQ(Value(card.arg(u"PocRecUcOdpisy"_s), {inv}).toInt(), count("JUCODPISY.DB"));
            // The year is 1 plus the applied tax rows. With three tax rows, two of them applied,
            // PocRecDanOdpisy must be 3 and RokOdepisovani also 3; accounting rows do not move the
            // year.
            EXPECT_EQ(Value(card.arg(u"RokOdepisovani"_s), {inv}).toInt(), 1 + count("JDANODPISY.DB", applied));
            EXPECT_DOUBLE_EQ(Sum(card.arg(u"TechZhodnoceni"_s), {inv}),
                             sum("JTECHZHOD.DB", u" and \"ZahrnoutDoCeny\" = ?"_s, {true}));
            EXPECT_DOUBLE_EQ(Sum(card.arg(u"DanoveOdepsano"_s), {inv}), sum("JDANODPISY.DB", applied));
            EXPECT_DOUBLE_EQ(Sum(card.arg(u"UcetneOdepsano"_s), {inv}), sum("JUCODPISY.DB", applied));
        }
    }
    // The detail rows the stations stored so far.
    int StoredRows()
    {
        int rows = 0;
        for (const char* table : {"JPOLOZKY.DB", "JTECHZHOD.DB", "JDANODPISY.DB", "JUCODPISY.DB"})
            rows += Value(u"select count(*) from %1"_s.arg(Table(QString::fromLatin1(table)))).toInt();
        return rows;
    }

    QString ReadyFile() const { return m_localFile + u".ready"_s; }

    // Waits until the station has opened the company, however loaded the machine.
    bool WaitUntilReady(pid_t station)
    {
        QElapsedTimer waited;
        waited.start();
        while (!QFileInfo::exists(ReadyFile())) {
            int status = 0;
            // With WNOHANG, waitpid returns 0 only while the child is still running, so a station
            // that ended early is noticed at once instead of after the limit of two minutes.
            if (waitpid(station, &status, WNOHANG) != 0 || waited.elapsed() > 120000)
                return false;
            QThread::msleep(20);
        }
        // The path is the same for every station. A file left behind would end the next wait at
        // once, and the kill could then fall before the work begins.
        return QFile::remove(ReadyFile());
    }

    pid_t StartStation(int seed)
    {
        // Every station gets the same databases, so each one carries on from the rows and totals
        // its killed predecessor left.
        QStringList env{u"PELORN_ASSET_KILL_CHILD=1"_s, u"PELORN_KILL_LOCAL="_s + m_localFile,
                        u"PELORN_KILL_SEED="_s + QString::number(seed), u"PELORN_KILL_READY="_s + ReadyFile()};
        env << (Server() ? u"PELORN_KILL_SCHEMA="_s + m_sharedSchema : u"PELORN_KILL_SHARED="_s + m_sharedFile);
        env << data::test::InstallationEnv();
        return data::test::StartSelf(u"AssetSavingStation.WorksUntilKilled"_s, env, true);
    }
};

TEST_P(AssetSaveKill, CardTotalsAgreeWithTheirRowsAfterEveryKill)
{
    const int kills = data::test::KillCount(10);
    std::mt19937 rng(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));
    for (int kill = 0; kill < kills; ++kill) {
        const int seed = std::uniform_int_distribution<int>(1, 1 << 30)(rng);
        // The seed in the trace lets the station's draws be repeated, but not the moment of the
        // kill, which is drawn here.
        SCOPED_TRACE("pokus " + std::to_string(kill) + ", semínko " + std::to_string(seed));
        const pid_t station = StartStation(seed);
        // Must hold before the pid is used: for kill and waitpid, 0 and negative values mean
        // groups of processes, not one child.
        ASSERT_GT(station, 0);
        ASSERT_TRUE(WaitUntilReady(station)) << "the station did not open the company";
        QThread::msleep(std::uniform_int_distribution<int>(20, 1000)(rng));
        int status = 0;
        ASSERT_EQ(waitpid(station, &status, WNOHANG), 0) << "the station ended by itself: " << status;
        ::kill(station, SIGKILL);
        // Waits until the process is really gone, so the recount cannot run beside its last
        // writes.
        ASSERT_EQ(waitpid(station, &status, 0), station);
        ASSERT_TRUE(WIFSIGNALED(status));
        ExpectTotalsAgree();
        // Later stations would build on the wrong totals and fail again, so the loop stops with
        // the data as the failing kill left it.
        if (HasFailure())
            break;
    }
    // With empty tables every comparison above would hold trivially, so a run that left no rows
    // must not pass.
    EXPECT_GT(StoredRows(), 0) << "the stations stored nothing";
}

PELORN_DATA_BOTH_ENGINES(AssetSaveKill);

}  // namespace
}  // namespace pelorn::assets::test
