// A station killed at any moment of its work in the cash documents, bank
// statements, internal documents and payment orders leaves no half-written
// document: no item under a designation no header has, no journal line
// without its document, no paid amount moved for a document that is not
// stored (every derived value equals its recomputation from the
// documents), and the dead station's record locks go. The test starts this
// test program again as the station (PELORN_AGENDAS_KILL_CHILD) and kills
// it with SIGKILL at random moments, and once where it holds inside the
// unit of a store, between the journal rows and their turnovers.
#include "documents/data/AgendaWorkSupport.h"
#include "documents/data/KillStationSupport.h"
#include "documents/data/PaymentsTestSupport.h"

#include "data/KillLoopSupport.h"
#include "data/QGRegisters.h"
#include "foundation/FMsgBoxes.h"
#include "platform/db/RecordLock.h"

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

// --- the station that is killed ---------------------------------------------------------

// Every question answered by its default button.
class DefaultAnswers : public TMsgBoxHandler {
public:
    int Show(const QString&, const QString&, int flags) override { return MsgBoxDefaultButton(flags); }
    void BringToFront() override {}
};

[[noreturn]] void RunAgendasStation()
{
    static test::TKillStation station;
    const db::LockOwner owner{u"Stanice"_s, u"ST9"_s, 9};
    station.Open(false, &owner);
    static DefaultAnswers answers;
    SetMsgBoxHandler(&answers);
    for (int firmaId : {data::FirmaAll, station.Firma->ID()})
        for (int entity : {1010, 1020, 1030, 1040, 1050}) {
            data::CurrentUser->SetRight(firmaId, entity, true, data::RightFull);
            data::CurrentUser->SetRight(firmaId, entity, true, 260);
        }
    data::SetGeneralDatabases(&station.Shared, &station.Shared);
    TdmC& dm = *station.Documents;
    dm.SetTableConfirmations(false, false);
    static dataset::TDataSource series;
    series.SetDataSet(&station.Ledger->taDoklRady);
    std::mt19937 rng(static_cast<unsigned>(qEnvironmentVariableIntValue("PELORN_KILL_SEED")));
    test::TAgendaWork work(dm, *station.Ledger, series, rng);
    work.Attach();
    // Once asked, the station announces that it holds inside the unit of a
    // store, between the journal rows and their turnovers, and waits there.
    const QString holdFile = qEnvironmentVariable("PELORN_KILL_HOLD");
    for (int steps = 1;; ++steps) {
        if (!holdFile.isEmpty() && steps == 30)
            TdmC::SetBetweenJournalAndTurnoversHook([holdFile]() {
                QFile f(holdFile);
                f.open(QIODevice::WriteOnly);
                f.close();
                for (;;)
                    QThread::msleep(50);
            });
        try {
            work.Step();
        } catch (const std::exception&) {
            // A refusal: the next step.
        }
    }
}

class TAgendasStation : public ::testing::Test {
    void TestBody() override { RunAgendasStation(); }
};

[[maybe_unused]] const bool kAgendasStationRegistered = [] {
    if (qEnvironmentVariableIsSet("PELORN_AGENDAS_KILL_CHILD"))
        ::testing::RegisterTest("DocumentsAgendasStation", "WorksUntilKilled", nullptr, nullptr, __FILE__, __LINE__,
                                []() -> ::testing::Test* { return new TAgendasStation; });
    return true;
}();

// --- the test ----------------------------------------------------------------------------

class AgendasKill : public test::PaymentsTest {
protected:
    void SetUp() override
    {
        PaymentsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        AddAgendaSeries();
        db::RecordLocks::ensureLockTable(*m_shared);
    }

    pid_t StartStation(int seed, const QString& holdFile)
    {
        QStringList env{u"PELORN_AGENDAS_KILL_CHILD=1"_s, u"PELORN_KILL_LOCAL="_s + m_localFile,
                        u"PELORN_KILL_SEED="_s + QString::number(seed)};
        env << (Server() ? u"PELORN_KILL_SCHEMA="_s + m_sharedSchema : u"PELORN_KILL_SHARED="_s + m_sharedFile);
        if (!holdFile.isEmpty())
            env << u"PELORN_KILL_HOLD="_s + holdFile;
        return data::test::StartSelf(u"DocumentsAgendasStation.WorksUntilKilled"_s, env, true);
    }

    // Rows of Table with no row of Parent under the same key fields.
    int Orphans(const QString& table, const QString& parent, const QStringList& keys, const QString& where = {})
    {
        QStringList on;
        for (const QString& key : keys)
            on << u"p.%1 = t.%1"_s.arg(db::quoteIdentifier(key));
        return Scalar(u"select count(*) from %1 t where %2not exists (select 1 from %3 p where %4)"_s.arg(
                          db::quoteIdentifier(m_shared->requireTable(table)),
                          where.isEmpty() ? QString() : where + u" and "_s,
                          db::quoteIdentifier(m_shared->requireTable(parent)), on.join(u" and "_s)))
            .toInt();
    }

    void ExpectConsistent()
    {
        const QStringList document{u"DoklRada"_s, u"DoklCislo"_s};
        const QStringList item{u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s};
        EXPECT_EQ(Orphans(u"CPOKLSD.DB"_s, u"CPOKL.DB"_s, document), 0);
        EXPECT_EQ(Orphans(u"CBANKAP.DB"_s, u"CBANKA.DB"_s, document), 0);
        EXPECT_EQ(Orphans(u"CINTDOKLSD.DB"_s, u"CINTDOKL.DB"_s, document), 0);
        EXPECT_EQ(Orphans(u"CPREPRP.DB"_s, u"CPREPR.DB"_s, document), 0);
        const struct {
            const char* agenda;
            bool header;
            const char* table;
        } sources[] = {{"P", true, "CPOKL.DB"},
                       {"P", false, "CPOKLSD.DB"},
                       {"B", false, "CBANKAP.DB"},
                       {"ID", true, "CINTDOKL.DB"},
                       {"ID", false, "CINTDOKLSD.DB"}};
        for (const auto& s : sources)
            EXPECT_EQ(Orphans(u"CDENIK.DB"_s, QString::fromLatin1(s.table), s.header ? document : item,
                              u"t.\"Agenda\" = '%1' and t.\"Klic\" %2 0"_s.arg(QString::fromLatin1(s.agenda),
                                                                               s.header ? u"="_s : u"<>"_s)),
                      0)
                << s.table;
        const QStringList kept = test::Derived(*m_shared);
        const QStringList recomputed = test::Recomputed(*m_shared, *m_documents);
        for (qsizetype i = 0; i < std::max(kept.size(), recomputed.size()); ++i)
            EXPECT_EQ(kept.value(i).toStdString(), recomputed.value(i).toStdString());
    }
};

TEST_P(AgendasKill, NoHalfWrittenDocumentAfterAnyKill)
{
    const int kills = data::test::KillCount(5);
    test::KillStationsAndCheck(
        *m_shared, kills, m_dir.filePath(u"hold"_s), 800, 2500,
        [this](int seed, const QString& hold) { return StartStation(seed, hold); }, [this] { ExpectConsistent(); });
    EXPECT_GT(CountRows(u"CDENIK.DB"_s), 0) << "the stations posted nothing";
}

PELORN_DATA_BOTH_ENGINES(AgendasKill);

}  // namespace
}  // namespace pelorn::documents
