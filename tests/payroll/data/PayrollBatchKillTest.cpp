// A station killed at any moment of the Finish of a month's wages, posted
// into internal documents or transferred into the receivables and payables,
// leaves either the whole batch with the period's stamp or nothing of it:
// the documents of the member come in whole batches, the stamp is there
// exactly when a batch is, every internal document has its journal lines,
// the series' next numbers follow their documents and the turnovers equal
// their recount. The test starts this test program again as the station
// (PELORN_PAYROLL_BATCH_KILL_CHILD), which builds the batch of November
// 2008 and finishes it, slowed down a little before each document; the
// first station of each member is killed while it holds inside the unit of
// work, the others at random moments.
#include "data/DataModLsys.h"
#include "data/KillLoopSupport.h"
#include "data/QAccessEntities.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QboAccessRights.h"
#include "documents/data/QCMaintDocs.h"
#include "documents/data/QCMaintRecount.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "payroll/data/PayrollBatchSupport.h"
#include "payroll/data/QMAgendas.h"
#include "payroll/data/QMBatch.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/WorkDatabase.h"

#include <QDateTime>
#include <QFile>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// One batch of the fixture month: its documents and their sum.
struct TBatchShape {
    const char* Table;
    const char* Amount;
    const char* Stamp;
    int Documents;
    double Total;
};
constexpr TBatchShape kPostingShape{"CINTDOKL.DB", "Castka", "LastZauct", 15, 76535.0};
constexpr TBatchShape kTransferShape{"CPZ.DB", "Celkem", "LastPZ", 10, 65100.0};

// --- the station that is killed ---------------------------------------------------------

// Builds the batch of the member PELORN_KILL_KIND ("P" posting, "T"
// transfer) and finishes it, answering Yes to the question of an earlier
// run; before each document it waits a few milliseconds, and with
// PELORN_KILL_HOLD set it creates that file before the document
// PELORN_KILL_HOLD_AT and waits there to be killed. Ends with 2 when it
// cannot begin, 3 when the batch has errors, 4 when the Finish fails.
[[noreturn]] void RunBatchStation()
{
    static data::test::ChildInstallation installation;
    static db::Database local(u"PelornLL"_s);
    static db::Database shared(u"PelornLS"_s);
    static db::Database general(u"PelornGL"_s);
    static data::test::TYesAnswers answers;
    const TBatchKind kind =
        qEnvironmentVariable("PELORN_KILL_KIND") == u"P"_s ? TBatchKind::Posting : TBatchKind::TransferPZ;
    TdmM* payroll = nullptr;
    documents::TdmC* documents = nullptr;
    db::WorkDatabase* work = nullptr;
    try {
        data::test::OpenStationDatabases(local, shared);
        general.setPath(qEnvironmentVariable("PELORN_KILL_GENERAL"));
        general.open();
        data::SetGeneralDatabases(&general, &data::ProgramSharedDatabase());
        SetMsgBoxHandler(&answers);
        auto* firma = new data::TBoFirma(&data::DbFirma());
        data::SetCurrentFirma(firma);
        data::CurrentUser->SetFirmaAccess(firma->ID(), true);
        for (int firmaId : {data::FirmaAll, firma->ID()}) {
            for (const TMAgenda& agenda : PayrollAgendas())
                data::CurrentUser->SetRight(firmaId, agenda.Def.Entity, true, data::RightFull);
            for (int entity : {data::EntityInterniDoklady, data::EntityPohledavkyZavazky})
                data::CurrentUser->SetRight(firmaId, entity, true, data::RightFull);
            for (int entity : {data::EntityPrenosMezdDoPZ, data::EntityPrenosMezdDoDeniku})
                data::CurrentUser->SetRight(firmaId, entity, true, data::RightPouzit);
        }
        QString error;
        // The documents' keys come from the company's generators.
        auto* lsys = new data::TdmLsys();
        if (!lsys->OpenData(&local, &shared, false, error))
            std::_Exit(2);
        auto* ledger = new ledger::TdmL();
        if (!ledger->OpenData(&local, &shared, false, error))
            std::_Exit(2);
        ledger->SetFirmaKind(u"P"_s);
        ledger->SetCheckPeriod(true);
        ledger->SetPeriod(QDateTime(QDate(2008, 1, 1), QTime()), QDateTime(QDate(2008, 12, 31), QTime()));
        documents = new documents::TdmC();
        if (!documents->OpenData(&local, &shared, false, error))
            std::_Exit(2);
        payroll = new TdmM(*ledger);
        if (!payroll->OpenData(&local, &shared, false, error))
            std::_Exit(2);
        payroll->SetTableConfirmations(false, false);
        work = shared.folder().isEmpty() ? new db::WorkDatabase(shared) : new db::WorkDatabase();
    } catch (const std::exception&) {
        std::_Exit(2);
    }
    TBatchOptions options;
    options.Rok = 2008;
    options.Mesic = 11;
    TPayrollBatch batch(*payroll, *documents, work->database(), kind);
    try {
        TBatchRun run;
        if (!batch.Run(options, run) || run.Errors > 0)
            std::_Exit(3);
    } catch (const std::exception&) {
        std::_Exit(3);
    }
    std::mt19937 rng(static_cast<unsigned>(qEnvironmentVariableIntValue("PELORN_KILL_SEED")));
    const QString hold = qEnvironmentVariable("PELORN_KILL_HOLD");
    const int holdAt = qEnvironmentVariableIntValue("PELORN_KILL_HOLD_AT");
    TPayrollBatch::SetDocumentHook([&](int document, bool) {
        if (!hold.isEmpty() && document == holdAt) {
            QFile holding(hold);
            if (holding.open(QIODevice::WriteOnly))
                holding.close();
            for (;;)
                QThread::msleep(50);
        }
        QThread::msleep(std::uniform_int_distribution<unsigned long>(0, 30)(rng));
    });
    // Tells the test that the Finish begins now.
    {
        QFile ready(qEnvironmentVariable("PELORN_KILL_READY"));
        if (!ready.open(QIODevice::WriteOnly))
            std::_Exit(2);
    }
    TBatchFinish finish;
    try {
        if (!batch.Finish(options, finish))
            std::_Exit(4);
    } catch (const std::exception&) {
        std::_Exit(4);
    }
    for (;;)
        QThread::msleep(50);
}

class TBatchStation : public ::testing::Test {
    void TestBody() override { RunBatchStation(); }
};

// Only the station started by the test knows this test.
[[maybe_unused]] const bool kBatchStationRegistered = [] {
    if (qEnvironmentVariableIsSet("PELORN_PAYROLL_BATCH_KILL_CHILD"))
        ::testing::RegisterTest("PayrollBatchStation", "FinishesUntilKilled", nullptr, nullptr, __FILE__, __LINE__,
                                []() -> ::testing::Test* { return new TBatchStation; });
    return true;
}();

// --- the test ----------------------------------------------------------------------------

class PayrollBatchKill : public PayrollBatch {
protected:
    void SetUp() override
    {
        PayrollBatch::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_settings = m_documents->JournalSettings();
        // The station works alone on the files.
        m_payroll.reset();
        m_documents.reset();
    }

    QString Table(const QString& name) { return db::quoteIdentifier(m_shared->requireTable(name)); }
    static double Round(double value) { return RoundEx(-2, value); }

    // How many whole batches of the member the company holds; fails the
    // test when it holds a part of one.
    int StoredBatches(const TBatchShape& shape)
    {
        const QString table = Table(QString::fromLatin1(shape.Table));
        const int documents = m_shared->scalar(u"select count(*) from "_s + table).toInt();
        const double total = m_shared
                                 ->scalar(u"select coalesce(sum(%1), 0) from %2"_s.arg(
                                     db::quoteIdentifier(QString::fromLatin1(shape.Amount)), table))
                                 .toDouble();
        EXPECT_EQ(documents % shape.Documents, 0) << shape.Table << ": a part of a batch is stored";
        const int batches = documents / shape.Documents;
        EXPECT_DOUBLE_EQ(Round(total), Round(batches * shape.Total)) << shape.Table;
        const QVariant stamp = m_shared->scalar(
            u"select %1 from %2"_s.arg(db::quoteIdentifier(QString::fromLatin1(shape.Stamp)), Table(u"MPARZPR.DB"_s)));
        if (batches == 0) {
            EXPECT_TRUE(stamp.isNull() || !stamp.toDate().isValid()) << shape.Stamp << " without its batch";
        } else {
            EXPECT_EQ(stamp.toDate(), QDate(2008, 11, 1)) << shape.Stamp << " missing beside its batch";
        }
        return batches;
    }

    // Each series' next number follows the documents written in it.
    void ExpectSeriesFollowTheirDocuments()
    {
        for (const auto& [rada, table, field] :
             {std::tuple{u"MU"_s, u"CINTDOKL.DB"_s, u"DoklRada"_s}, std::tuple{u"MP"_s, u"CPZ.DB"_s, u"DoklSRada"_s},
              std::tuple{u"MZ"_s, u"CPZ.DB"_s, u"DoklSRada"_s}}) {
            const int documents =
                m_shared
                    ->scalar(u"select count(*) from %1 where %2 = ?"_s.arg(Table(table), db::quoteIdentifier(field)),
                             {rada})
                    .toInt();
            const int next =
                m_shared
                    ->scalar(u"select \"PristiCislo\" from %1 where \"Rada\" = ?"_s.arg(Table(u"LDOKLADY.DB"_s)),
                             {rada})
                    .toString()
                    .toInt();
            EXPECT_EQ(next, documents + 1) << rada.toStdString();
        }
    }

    // Every internal document has journal lines of its amount, and no
    // journal line is without its document.
    void ExpectJournalBesideItsDocuments()
    {
        const QString docs = Table(u"CINTDOKL.DB"_s), lines = Table(u"CDENIK.DB"_s);
        db::Statement st = m_shared->prepare(
            u"select d.\"Doklad\", d.\"Castka\", (select count(*) from %2 l where l.\"Doklad\" = d.\"Doklad\"), "
            u"(select coalesce(sum(l.\"Celkem\"), 0) from %2 l where l.\"Doklad\" = d.\"Doklad\") from %1 d"_s.arg(
                docs, lines));
        while (st.next()) {
            SCOPED_TRACE(st.text(0).toStdString());
            EXPECT_GT(st.integer(2), 0) << "a document without its journal lines";
            EXPECT_DOUBLE_EQ(Round(st.real(3)), Round(st.real(1)));
        }
        EXPECT_EQ(m_shared
                      ->scalar(u"select count(*) from %2 l where not exists (select 1 from %1 d where d.\"Doklad\" = "
                               u"l.\"Doklad\")"_s.arg(docs, lines))
                      .toInt(),
                  0)
            << "journal lines without their document";
    }

    // The turnovers and totals as the maintenance recounts them from the
    // documents and the journal (its unit rolled back afterwards).
    QStringList Recounted()
    {
        auto tx = m_shared->begin();
        documents::RebuildPokladnaFromItems(*m_shared);
        documents::RebuildIntDoklFromItems(*m_shared);
        documents::RecalcBankaHeaders(*m_shared, m_settings.DruhPS);
        documents::RecalcPrevPrikHeaders(*m_shared);
        documents::RecalcSeriesTotals(*m_shared, m_settings.DruhPS);
        if (!documents::RecountJournalTotals(*m_shared, m_settings, {}))
            return {};
        return documents::test::Derived(*m_shared);
    }

    // Whole batches or nothing of each member, and the totals as their
    // recount: the batches of each member.
    std::pair<int, int> ExpectWholeBatches()
    {
        const std::pair<int, int> batches{StoredBatches(kPostingShape), StoredBatches(kTransferShape)};
        ExpectSeriesFollowTheirDocuments();
        ExpectJournalBesideItsDocuments();
        const QStringList derived = documents::test::Derived(*m_shared);
        EXPECT_EQ(derived.join(u'\n').toStdString(), Recounted().join(u'\n').toStdString());
        return batches;
    }

    QString ReadyFile() const { return m_localFile + u".ready"_s; }
    QString HoldFile() const { return m_localFile + u".hold"_s; }

    pid_t StartStation(TBatchKind kind, int seed, int holdAt)
    {
        QStringList env{u"PELORN_PAYROLL_BATCH_KILL_CHILD=1"_s,
                        u"PELORN_KILL_LOCAL="_s + m_localFile,
                        u"PELORN_KILL_GENERAL="_s + m_generalLocal->path(),
                        u"PELORN_KILL_KIND="_s + (kind == TBatchKind::Posting ? u"P"_s : u"T"_s),
                        u"PELORN_KILL_SEED="_s + QString::number(seed),
                        u"PELORN_KILL_READY="_s + ReadyFile()};
        if (holdAt > 0)
            env << u"PELORN_KILL_HOLD="_s + HoldFile() << u"PELORN_KILL_HOLD_AT="_s + QString::number(holdAt);
        env << (Server() ? u"PELORN_KILL_SCHEMA="_s + m_sharedSchema : u"PELORN_KILL_SHARED="_s + m_sharedFile);
        env << data::test::InstallationEnv();
        return data::test::StartSelf(u"PayrollBatchStation.FinishesUntilKilled"_s, env, true);
    }

    documents::TJournalSettings m_settings;
};

TEST_P(PayrollBatchKill, AFinishKilledAnywhereLeavesWholeBatchesWithTheirStampsOrNothing)
{
    const int kills = std::max(2, data::test::KillCount(6));
    std::mt19937 rng(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));
    for (int kill = 0; kill < kills; ++kill) {
        // The members take turns; the first station of each holds inside
        // the unit at a random document and is killed there.
        const bool posting = kill % 2 == 0;
        const TBatchShape& shape = posting ? kPostingShape : kTransferShape;
        const int seed = std::uniform_int_distribution<int>(1, 1 << 30)(rng);
        const int holdAt = kill < 2 ? std::uniform_int_distribution<int>(2, shape.Documents)(rng) : 0;
        SCOPED_TRACE("pokus " + std::to_string(kill) + (posting ? " zaúčtování" : " přenos") + ", semínko " +
                     std::to_string(seed) + ", zastavení " + std::to_string(holdAt));
        QFile::remove(HoldFile());
        const auto before = ExpectWholeBatches();
        const pid_t station = StartStation(posting ? TBatchKind::Posting : TBatchKind::TransferPZ, seed, holdAt);
        ASSERT_GT(station, 0);
        ASSERT_TRUE(data::test::WaitUntilReady(station, ReadyFile())) << "the station did not begin the Finish";
        if (holdAt > 0) {
            for (int i = 0; i < 2400 && !QFile::exists(HoldFile()); ++i)
                QThread::msleep(50);
            ASSERT_TRUE(QFile::exists(HoldFile())) << "the station never reached the hold";
        } else {
            QThread::msleep(std::uniform_int_distribution<int>(0, 700)(rng));
        }
        int status = 0;
        ASSERT_EQ(waitpid(station, &status, WNOHANG), 0) << "the station ended by itself: " << status;
        ::kill(station, SIGKILL);
        ASSERT_EQ(waitpid(station, &status, 0), station);
        ASSERT_TRUE(WIFSIGNALED(status));
        const auto after = ExpectWholeBatches();
        if (holdAt > 0) {
            EXPECT_EQ(after, before) << "a batch killed inside its unit left documents";
        } else {
            // At most the one batch of the killed station more, none of
            // the other member.
            const int added = posting ? after.first - before.first : after.second - before.second;
            EXPECT_EQ(posting ? after.second : after.first, posting ? before.second : before.first);
            EXPECT_GE(added, 0);
            EXPECT_LE(added, 1);
        }
        if (HasFailure())
            return;
    }
    // On a loaded machine every random moment may come before the commit:
    // a station of each member then finishes before it is killed, so that
    // the loop is known to have checked stored batches too.
    for (const bool posting : {true, false}) {
        const TBatchShape& shape = posting ? kPostingShape : kTransferShape;
        if (StoredBatches(shape) > 0)
            continue;
        const pid_t station = StartStation(posting ? TBatchKind::Posting : TBatchKind::TransferPZ, 1, 0);
        ASSERT_GT(station, 0);
        ASSERT_TRUE(data::test::WaitUntilReady(station, ReadyFile())) << "the station did not begin the Finish";
        EXPECT_TRUE(data::test::KillWhenDone(station, [&] {
            return m_shared->scalar(u"select count(*) from "_s + Table(QString::fromLatin1(shape.Table))).toInt() > 0;
        }));
    }
    const auto last = ExpectWholeBatches();
    EXPECT_GT(last.first, 0);
    EXPECT_GT(last.second, 0);
}

PELORN_DATA_BOTH_ENGINES(PayrollBatchKill);

}  // namespace
}  // namespace pelorn::payroll::test
