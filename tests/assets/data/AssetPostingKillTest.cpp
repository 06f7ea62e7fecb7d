// A station killed at any moment of the posting of assets leaves every
// event either complete (its internal document with its journal line, its
// marker, the card's recount) or untouched; the run made again afterwards
// posts the rest, and then every event has exactly one document, the
// series' next number lies beyond all of them and the turnovers equal
// their recount. The test starts this test program again as the station
// (PELORN_ASSET_POSTING_KILL_CHILD), kills it with SIGKILL at a random
// moment, checks, and does so several times in one test.
#include "assets/data/AssetPostingSupport.h"

#include "data/KillLoopSupport.h"
#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDb.h"
#include "data/QGRegisters.h"
#include "data/QboAccessRights.h"
#include "documents/data/AgendaWorkSupport.h"
#include "foundation/FRounding.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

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

constexpr int kKillCards = 30;

// --- the station that is killed ---------------------------------------------------------

// Posts the year in small units, then waits to be killed; 2 when it cannot begin.
[[noreturn]] void RunPostingStation()
{
    static data::test::ChildInstallation installation;
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityInterniDoklady, true, data::RightFull);
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityZauctovaniMajetku, true, data::RightPouzit);
    static db::Database local(u"PelornLL"_s);
    static db::Database shared(u"PelornLS"_s);
    TdmJ* dm = nullptr;
    try {
        data::test::OpenStationDatabases(local, shared);
        data::SetGeneralDatabases(&data::ProgramSharedDatabase(), &data::ProgramSharedDatabase());
        auto* ledger = new ledger::TdmL();
        QString error;
        if (!ledger->OpenData(&local, &shared, false, error))
            std::_Exit(2);
        ledger->SetFirmaKind(u"P"_s);
        auto* documents = new documents::TdmC();
        if (!documents->OpenData(&local, &shared, false, error))
            std::_Exit(2);
        dm = new TdmJ(*ledger);
        if (!dm->OpenData(&local, &shared, false, error))
            std::_Exit(2);
        QFile ready(qEnvironmentVariable("PELORN_KILL_READY"));
        if (!ready.open(QIODevice::WriteOnly))
            std::_Exit(2);
    } catch (const std::exception&) {
        std::_Exit(2);
    }
    try {
        QStringList protocol;
        int count = 0;
        TdmJ::TPostingOptions options;
        options.UnitSize = 1 + qEnvironmentVariableIntValue("PELORN_KILL_SEED") % 7;
        dm->PostAssetsToJournal(u"UM"_s, u"UM"_s, u"UM"_s, QDate(2008, 1, 1), QDate(2008, 12, 31), protocol, count,
                                options);
    } catch (const std::exception&) {
        std::_Exit(3);
    }
    for (;;)
        QThread::msleep(50);
}

class TPostingStation : public ::testing::Test {
    void TestBody() override { RunPostingStation(); }
};

// Only the station started by the test knows this test.
[[maybe_unused]] const bool kPostingStationRegistered = [] {
    if (qEnvironmentVariableIsSet("PELORN_ASSET_POSTING_KILL_CHILD"))
        ::testing::RegisterTest("AssetPostingStation", "PostsUntilKilled", nullptr, nullptr, __FILE__, __LINE__,
                                []() -> ::testing::Test* { return new TPostingStation; });
    return true;
}();

// --- the test ----------------------------------------------------------------------------

class AssetPostingKill : public AssetPostingTest {
protected:
    void SetUp() override
    {
        AssetPostingTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Cards placed in 2008 with twelve month-end depreciation rows each.
        for (int n = 1; n <= kKillCards; ++n) {
            const QString inv = u"K%1"_s.arg(n, 3, 10, QChar(u'0'));
            Insert(
                u"JMAJETEK.DB"_s,
                {u"InvCislo"_s, u"Nazev"_s, u"Typ"_s, u"RokOdepisovani"_s, u"DatumZarazeni"_s, u"UcetniVstupniCena"_s,
                 u"DruhZarazeni"_s, u"UcetMDZarazeni"_s, u"UcetDalZarazeni"_s, u"DruhUctovaniOdpisu"_s,
                 u"UcetMDOdpisu"_s, u"UcetDalOdpisu"_s, u"UcetneOdepsano"_s, u"PocRecUcOdpisy"_s},
                {inv, u"Stroj"_s, u"H"_s, 1, QDate(2008, 1, 1 + n % 28), 10000.0 + n, u"ZM"_s, u"022000"_s, u"042000"_s,
                 u"OM"_s, u"551000"_s, u"082000"_s, 0.0, 12});
            for (int month = 1; month <= 12; ++month)
                Insert(u"JUCODPISY.DB"_s, {u"InvCislo"_s, u"Datum"_s, u"Castka"_s},
                       {inv, QDate(2008, month, 1).addMonths(1).addDays(-1), 100.0 + n});
        }
        // The station works alone on the files.
        m_assets.reset();
        m_documents.reset();
    }

    // Every event complete or untouched: a marker names one posted
    // document of the right amount with its one journal line; no document
    // without its marker; the cards' posted totals from their rows; the
    // series past every number; the turnovers as their recount.
    void ExpectComplete(bool everything)
    {
        const QString rows = Table(u"JUCODPISY.DB"_s), docs = Table(u"CINTDOKL.DB"_s), lines = Table(u"CDENIK.DB"_s);
        db::Statement st = m_shared->prepare(
            u"select r.\"InvCislo\", r.\"DokladUc\", r.\"DatumUplatneni\", r.\"Castka\", "
            "(select count(*) from %2 d where d.\"Doklad\" = r.\"DokladUc\"), "
            "(select max(d.\"Castka\") from %2 d where d.\"Doklad\" = r.\"DokladUc\"), "
            "(select count(*) from %3 l where l.\"Doklad\" = r.\"DokladUc\") from %1 r"_s.arg(rows, docs, lines));
        int marked = 0, open = 0;
        while (st.next()) {
            const QString doklad = st.text(1);
            SCOPED_TRACE(st.text(0).toStdString() + " " + doklad.toStdString());
            if (doklad.isEmpty()) {
                ++open;
                EXPECT_TRUE(st.isNull(2)) << "a date without its document";
                EXPECT_EQ(st.integer(4), 0);
                continue;
            }
            ++marked;
            EXPECT_FALSE(st.isNull(2));
            EXPECT_EQ(st.integer(4), 1) << "one document a marker";
            EXPECT_DOUBLE_EQ(RoundEx(-2, st.real(5)), RoundEx(-2, st.real(3)));
            EXPECT_EQ(st.integer(6), 1) << "one journal line a document";
        }
        EXPECT_EQ(Value(u"select count(*) from %1 where \"Text\" like 'Odpis%'"_s.arg(docs)).toInt(), marked)
            << "every document has its marker";
        if (everything) {
            EXPECT_EQ(open, 0);
        }
        // The cards' totals count the posted rows.
        db::Statement cards = m_shared->prepare(
            u"select m.\"InvCislo\", m.\"UcetneOdepsano\", (select coalesce(sum(r.\"Castka\"), 0) from %2 r where "
            "r.\"InvCislo\" = m.\"InvCislo\" and r.\"DatumUplatneni\" is not null) from %1 m where m.\"InvCislo\" "
            "like 'K%'"_s.arg(Table(u"JMAJETEK.DB"_s), rows));
        while (cards.next())
            EXPECT_DOUBLE_EQ(RoundEx(-2, cards.real(1)), RoundEx(-2, cards.real(2))) << cards.text(0).toStdString();
        // The series' next number past every document of it.
        const int next = Value(u"select \"PristiCislo\" from %1 where \"Rada\" = 'UM'"_s.arg(Table(u"LDOKLADY.DB"_s)))
                             .toString()
                             .toInt();
        db::Statement numbers = m_shared->prepare(u"select \"DoklCislo\" from %1"_s.arg(docs));
        while (numbers.next())
            EXPECT_GT(next, numbers.text(0).toInt());
    }

    QString ReadyFile() const { return m_localFile + u".ready"_s; }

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
        QStringList env{u"PELORN_ASSET_POSTING_KILL_CHILD=1"_s, u"PELORN_KILL_LOCAL="_s + m_localFile,
                        u"PELORN_KILL_SEED="_s + QString::number(seed), u"PELORN_KILL_READY="_s + ReadyFile()};
        env << (Server() ? u"PELORN_KILL_SCHEMA="_s + m_sharedSchema : u"PELORN_KILL_SHARED="_s + m_sharedFile);
        env << data::test::InstallationEnv();
        return data::test::StartSelf(u"AssetPostingStation.PostsUntilKilled"_s, env, true);
    }
};

TEST_P(AssetPostingKill, EveryEventCompleteOrUntouchedAfterEveryKill)
{
    const int kills = data::test::KillCount(6);
    std::mt19937 rng(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));
    for (int kill = 0; kill < kills; ++kill) {
        const int seed = std::uniform_int_distribution<int>(1, 1 << 30)(rng);
        SCOPED_TRACE("pokus " + std::to_string(kill) + ", semínko " + std::to_string(seed));
        const pid_t station = StartStation(seed);
        ASSERT_GT(station, 0);
        ASSERT_TRUE(WaitUntilReady(station)) << "the station did not open the company";
        QThread::msleep(std::uniform_int_distribution<int>(10, 1500)(rng));
        int status = 0;
        ASSERT_EQ(waitpid(station, &status, WNOHANG), 0) << "the station ended by itself: " << status;
        ::kill(station, SIGKILL);
        ASSERT_EQ(waitpid(station, &status, 0), station);
        ASSERT_TRUE(WIFSIGNALED(status));
        ExpectComplete(false);
        if (HasFailure())
            return;
    }
    // The run made again posts what the kills left.
    m_documents = std::make_unique<documents::TdmC>();
    QString error;
    ASSERT_TRUE(m_documents->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
    m_assets = std::make_unique<TdmJ>(*m_ledger);
    ASSERT_TRUE(m_assets->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
    QStringList protocol;
    int count = 0;
    PostMarch(protocol, count, QDate(2008, 1, 1), QDate(2008, 12, 31));
    ExpectComplete(true);
    EXPECT_EQ(documents::test::Derived(*m_shared), documents::test::Recomputed(*m_shared, *m_documents));
}

PELORN_DATA_BOTH_ENGINES(AssetPostingKill);

}  // namespace
}  // namespace pelorn::assets::test
