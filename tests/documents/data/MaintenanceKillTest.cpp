// A station killed in the middle of the accounting maintenance, of the
// monitored-period recount or of the year-end closing leaves every derived
// value as it was or rebuilt, never zeroed and waiting; no document posted
// automatically without its journal lines; the closing either not done or
// complete. The test starts this test program again as the station
// (PELORN_MAINT_KILL_CHILD) and kills it with SIGKILL where it holds (right
// after a recount's reset, between two re-posted documents, between two
// routines of the closing) and at random moments.
#include "documents/data/DataModC.h"
#include "documents/data/DocumentsTestSupport.h"
#include "documents/data/KillStationSupport.h"

#include "admin/data/QGUdrzbaItem.h"
#include "data/KillLoopSupport.h"
#include "documents/data/QCMaintRecount.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Transaction.h"

#include <QDateTime>
#include <QFile>
#include <QThread>

#include <csignal>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace pelorn::documents {
namespace {

using namespace Qt::Literals::StringLiterals;

constexpr int kMaintDocuments = 12;
const QDate kMaintClosing(2008, 6, 30);

// A maintenance item with the re-post option and no protocol.
class TKillItem : public admin::TUdrzbaItem {
public:
    TKillItem() : TUdrzbaItem(u"Firma"_s) { Options.Repost = true; }

protected:
    db::Database* FolderDatabase(const QString&) override { return nullptr; }
    std::vector<data::TdmAbs*> RuleModules(const QString&) const override { return {}; }
};

// --- the station that is killed ---------------------------------------------------------

// Maintains and recounts until it is killed ("loop"), or closes the year
// once and ends with 0 (done), 3 (refused) or 4 ("close"); 2 when it
// cannot begin.
[[noreturn]] void RunMaintenanceStation()
{
    static test::TKillStation station;
    station.Open(true);
    TdmC* dm = station.Documents;
    // Once at the point asked for, the station announces that it holds
    // there, inside the unit, and waits to be killed.
    const QString holdFile = qEnvironmentVariable("PELORN_KILL_HOLD");
    const QByteArray holdPoint = qgetenv("PELORN_KILL_HOLD_POINT");
    if (!holdFile.isEmpty())
        TdmC::SetMaintenanceTestHook([holdFile, holdPoint](const char* point) {
            if (holdPoint != point)
                return;
            QFile f(holdFile);
            f.open(QIODevice::WriteOnly);
            f.close();
            for (;;)
                QThread::msleep(50);
        });
    if (qEnvironmentVariable("PELORN_MAINT_KILL_MODE") == u"close"_s) {
        try {
            QString error;
            const TdmC::TMaintResult result = dm->YearEndClosing(u"I"_s, kMaintClosing, error);
            std::_Exit(result == TdmC::TMaintResult::Done ? 0 : result == TdmC::TMaintResult::Refused ? 3 : 4);
        } catch (const std::exception&) {
            std::_Exit(5);
        }
    }
    for (int round = 0;; ++round) {
        try {
            TKillItem item;
            dm->Maintain(&item);
            QString error;
            dm->StoreSledovaneObdobi(QDate(2008, 1, 1), round % 2 ? QDate(2008, 6, 30) : QDate(2008, 12, 31), error);
        } catch (const std::exception&) {
        }
    }
}

class TMaintenanceStation : public ::testing::Test {
    void TestBody() override { RunMaintenanceStation(); }
};

[[maybe_unused]] const bool kMaintStationRegistered = [] {
    if (qEnvironmentVariableIsSet("PELORN_MAINT_KILL_CHILD"))
        ::testing::RegisterTest("MaintenanceStation", "MaintainsUntilKilled", nullptr, nullptr, __FILE__, __LINE__,
                                []() -> ::testing::Test* { return new TMaintenanceStation; });
    return true;
}();

// --- the test ----------------------------------------------------------------------------

class MaintenanceKill : public test::DocumentsTest {
protected:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetFirma({u"SledovaneObdobiOd"_s, u"SledovaneObdobiDo"_s, u"Mena"_s, u"UcetKonecnyRozvazny"_s,
                  u"UcetPocatecniRozvazny"_s, u"UcetZiskuAZtrat"_s, u"UcetHV"_s},
                 {QDate(2008, 1, 1), QDate(2008, 12, 31), u"CZK"_s, u"702"_s, u"701"_s, u"710"_s, u"431000"_s});
        AddSeries(u"I"_s, u"1"_s, u"ID"_s);
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            data::CurrentUser->SetRight(firmaId, data::EntityNastaveniFirmy, true, data::RightZmenit);
        // Cash documents posted automatically over the year, and a
        // receivable some of them pay.
        Insert(u"CPZ.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SmerPlatby"_s, u"Mena"_s, u"Celkem"_s,
                u"CelkemVlastni"_s, u"KdyUcPripad"_s, u"ZpusobUctovani"_s, u"Uctovano"_s},
               {u"FV"_s, u"1"_s, u"FV1"_s, u"PZ"_s, u"P"_s, u"CZK"_s, 100000.0, 100000.0, QDate(2008, 1, 5), u"N"_s,
                u"N"_s});
        std::mt19937 rng(7);
        for (int cislo = 1; cislo <= kMaintDocuments; ++cislo) {
            const QDate date(2008, 1 + (cislo - 1) % 12, 10);
            const double castka = std::uniform_int_distribution<int>(100, 99999)(rng) / 100.0;
            Insert(u"CPOKL.DB"_s,
                   {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyVystaveno"_s, u"KdyUcPripad"_s, u"Druh"_s,
                    u"SmerPlatby"_s, u"ZpusobUctovani"_s, u"Uctovano"_s, u"UcetMD"_s, u"UcetD"_s, u"Castka"_s,
                    u"CastkaVlastni"_s, u"DoklSRada"_s, u"DoklSCislo"_s},
                   {u"P"_s, QString::number(cislo), u"P"_s + QString::number(cislo), date, date, u"PR"_s, u"P"_s,
                    u"A"_s, u"N"_s, u"211000"_s, u"604000"_s, castka, castka,
                    cislo % 3 == 0 ? QVariant(u"FV"_s) : QVariant(), cislo % 3 == 0 ? QVariant(u"1"_s) : QVariant()});
        }
        // The first maintenance posts them and counts every total.
        TKillItem item;
        m_documents->Maintain(&item);
        ASSERT_EQ(item.ErrorCount, 0);
        ASSERT_EQ(CountRows(u"CDENIK.DB"_s), kMaintDocuments);
    }

    // The station runs alone on the company: this connection is closed
    // while it lives, so that it may take the company in exclusive use.
    pid_t StartStation(const QString& mode, const QByteArray& holdPoint, const QString& holdFile)
    {
        QStringList env{u"PELORN_MAINT_KILL_CHILD=1"_s, u"PELORN_KILL_LOCAL="_s + m_localFile,
                        u"PELORN_MAINT_KILL_MODE="_s + mode};
        env << (Server() ? u"PELORN_KILL_SCHEMA="_s + m_sharedSchema : u"PELORN_KILL_SHARED="_s + m_sharedFile);
        if (!holdPoint.isEmpty())
            env << u"PELORN_KILL_HOLD="_s + holdFile << u"PELORN_KILL_HOLD_POINT="_s + QString::fromLatin1(holdPoint);
        m_shared->close();
        return data::test::StartSelf(u"MaintenanceStation.MaintainsUntilKilled"_s, env, true);
    }

    // Kills the station once it holds at its point (or after a random
    // moment) and opens the company again.
    void KillStation(pid_t station, const QString& holdFile, int randomMs)
    {
        if (randomMs < 0) {
            for (int i = 0; i < 1200 && !QFile::exists(holdFile); ++i)
                QThread::msleep(50);
            EXPECT_TRUE(QFile::exists(holdFile)) << "the station never reached the hold";
        } else {
            QThread::msleep(static_cast<unsigned long>(randomMs));
        }
        int status = 0;
        EXPECT_EQ(waitpid(station, &status, WNOHANG), 0) << "the station ended by itself: " << status;
        ::kill(station, SIGKILL);
        waitpid(station, &status, 0);
        data::test::OpenAfterKill(*m_shared);
    }

    int RunStation(const QString& mode)
    {
        const pid_t station = StartStation(mode, {}, {});
        const int code = data::test::WaitChild(station);
        m_shared->open();
        return code;
    }

    QString T(const QString& name) { return db::quoteIdentifier(m_shared->requireTable(name)); }

    // Every total the journal derives, one line each.
    QStringList Totals()
    {
        QStringList out;
        for (const QString& sql :
             {u"select \"Ucet\", \"PSMD\", \"PSD\", \"ObratMD\", \"ObratD\", \"PocetAU\" from %1 order by 1"_s.arg(
                  T(u"LROZVRH.DB"_s)),
              u"select \"Druh\", \"Obrat\" from %1 order by 1"_s.arg(T(u"LDRUHY.DB"_s)),
              u"select \"DoklSCislo\", \"Uhrazeno\", \"UhrazVlastni\", \"DatumPrvniUhrady\", \"DatumPoslUhrady\", "
              "\"StavUhrad\" from %1 order by 1"_s.arg(T(u"CPZ.DB"_s))}) {
            db::Statement st = m_shared->prepare(sql);
            while (st.next()) {
                QStringList row;
                for (int i = 0; i < st.columnCount(); ++i)
                    row << (st.isNull(i)                                ? u"-"_s
                            : st.kind(i) == db::driver::ValueKind::Real ? QString::number(st.real(i), 'f', 2)
                                                                        : st.text(i).left(10));
                out << row.join(u' ');
            }
        }
        return out;
    }

    // The totals a recount from the journal under the stored period gives,
    // computed in a unit that is rolled back.
    QStringList Recounted()
    {
        TJournalSettings settings = m_documents->JournalSettings();
        db::Statement st =
            m_shared->prepare(u"select \"SledovaneObdobiOd\", \"SledovaneObdobiDo\" from %1"_s.arg(T(u"LFIRMA.DB"_s)));
        if (st.next()) {
            settings.SledovaneOd = st.date(0);
            settings.SledovaneDo = st.date(1);
        }
        st = db::Statement();
        db::Transaction tx(*m_shared);
        RecountJournalTotals(*m_shared, settings, {});
        return Totals();
    }

    // No cash document posted automatically is without its journal line.
    void ExpectEveryDocumentPosted()
    {
        const int orphans = Scalar(
                                u"select count(*) from %1 h where h.\"ZpusobUctovani\" = 'A' and not exists "
                                "(select 1 from %2 d where d.\"DoklRada\" = h.\"DoklRada\" and d.\"DoklCislo\" = "
                                "h.\"DoklCislo\")"_s.arg(T(u"CPOKL.DB"_s), T(u"CDENIK.DB"_s)))
                                .toInt();
        EXPECT_EQ(orphans, 0) << "documents without their lines";
    }
};

TEST_P(MaintenanceKill, MaintenanceLeavesTotalsAsTheyWereOrRebuilt)
{
    const QString holdFile = m_dir.filePath(u"hold"_s);
    ASSERT_EQ(Totals(), Recounted());
    // Spoilt totals stay spoilt when the station dies right after a
    // recount's reset: the unit rolls back whole.
    m_shared->exec(u"update %1 set \"ObratMD\" = 7, \"ObratD\" = 7"_s.arg(T(u"LROZVRH.DB"_s)));
    m_shared->exec(u"update %1 set \"Obrat\" = 7"_s.arg(T(u"LDRUHY.DB"_s)));
    const QStringList spoilt = Totals();
    QFile::remove(holdFile);
    KillStation(StartStation(u"loop"_s, "recount part", holdFile), holdFile, -1);
    EXPECT_EQ(Totals(), spoilt);
    ExpectEveryDocumentPosted();
    // Stale lines stay whole when it dies between two re-posted documents.
    m_shared->exec(u"update %1 set \"Celkem\" = \"Celkem\" + 1"_s.arg(T(u"CDENIK.DB"_s)));
    const QStringList journal = [&] {
        QStringList rows;
        db::Statement st = m_shared->prepare(
            u"select \"DoklCislo\", \"Poradi\", \"Celkem\" from %1 order by 1, 2"_s.arg(T(u"CDENIK.DB"_s)));
        while (st.next())
            rows << u"%1 %2 %3"_s.arg(st.text(0)).arg(st.integer(1)).arg(st.real(2), 0, 'f', 2);
        return rows;
    }();
    QFile::remove(holdFile);
    KillStation(StartStation(u"loop"_s, "re-posted document", holdFile), holdFile, -1);
    ExpectEveryDocumentPosted();
    EXPECT_EQ(CountRows(u"CDENIK.DB"_s), journal.size());
    m_shared->exec(u"update %1 set \"Celkem\" = \"Celkem\" - 1"_s.arg(T(u"CDENIK.DB"_s)));
    RecountJournalTotals(*m_shared, m_documents->JournalSettings(), {});
    // Killed at random moments of maintenances and period recounts: the
    // totals always equal their recount under the stored period.
    std::mt19937 rng(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));
    const int kills = data::test::KillCount(4);
    for (int kill = 0; kill < kills && !HasFailure(); ++kill) {
        const int ms = std::uniform_int_distribution<int>(300, 2500)(rng);
        SCOPED_TRACE("pokus " + std::to_string(kill) + " po " + std::to_string(ms) + " ms");
        KillStation(StartStation(u"loop"_s, {}, {}), {}, ms);
        ExpectEveryDocumentPosted();
        EXPECT_EQ(Totals(), Recounted());
    }
}

TEST_P(MaintenanceKill, ClosingIsDoneWholeOrNotAtAll)
{
    const QString holdFile = m_dir.filePath(u"hold"_s);
    const int cashBefore = CountRows(u"CPOKL.DB"_s);
    const QStringList totals = Totals();
    QFile::remove(holdFile);
    KillStation(StartStation(u"close"_s, "year-end routine", holdFile), holdFile, -1);
    // Not done: no closing journal, no opening document, nothing removed.
    EXPECT_EQ(CountRows(u"CDENIKZO.DB"_s), 0);
    EXPECT_EQ(CountRows(u"CINTDOKL.DB"_s), 0);
    EXPECT_EQ(CountRows(u"CPOKL.DB"_s), cashBefore);
    EXPECT_EQ(Totals(), totals);
    // A new run completes it, and a further one is refused.
    EXPECT_EQ(RunStation(u"close"_s), 0);
    EXPECT_GT(CountRows(u"CDENIKZO.DB"_s), 0);
    EXPECT_EQ(CountRows(u"CPOKL.DB"_s, u"\"KdyUcPripad\" <= ?"_s, {kMaintClosing}), 0);
    EXPECT_EQ(CountRows(u"CPOKL.DB"_s, u"\"DoklCislo\" = ?"_s, {u"0000"_s}), 1);
    EXPECT_EQ(RunStation(u"close"_s), 3);
}

PELORN_DATA_BOTH_ENGINES(MaintenanceKill);

}  // namespace
}  // namespace pelorn::documents
