// A station killed at any moment of its postings and hand changes leaves
// every document with all its journal lines and their turnovers or none of
// them, no source mark without its journal change, and totals equal to
// their recount; the dead station's record locks go. The test starts this
// test program again as the station (PELORN_POSTING_KILL_CHILD) and kills it
// with SIGKILL at random moments, and once at the moment the station holds
// between the journal rows and the turnover writes of one unit.
#include "documents/data/DataModC.h"
#include "documents/data/DocumentsTestSupport.h"
#include "documents/data/KillStationSupport.h"

#include "data/DataModLsys.h"
#include "data/KillLoopSupport.h"
#include "foundation/FRounding.h"
#include "platform/db/RecordLock.h"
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

constexpr int kDocuments = 30;

// --- the station that is killed ---------------------------------------------------------

TJournalPosting StationDocument(std::mt19937& rng, int cislo)
{
    TJournalPosting p;
    p.OldDoklRada = p.DoklRada = u"P"_s;
    p.OldDoklCislo = p.DoklCislo = QString::number(cislo);
    p.KdyUcPripad = QDate(2008, 1 + std::uniform_int_distribution<int>(0, 11)(rng), 10);
    p.Agenda = u"P"_s;
    p.Doklad = u"P"_s + p.DoklCislo;
    p.Text = u"Tržba"_s;
    p.Druh = u"PR"_s;
    p.SmerPlatby = u"P"_s;
    p.Celkem = std::uniform_int_distribution<int>(100, 999999)(rng) / 100.0;
    p.DPHz = RoundEx(-2, p.Celkem * 0.16);
    p.WithVatLines = true;
    p.TypDPH = u"U22"_s;
    p.UcetMD = u"311001"_s;
    p.UcetD = u"604000"_s;
    return p;
}

void HandChange(TdmC& dm, std::mt19937& rng)
{
    TFTable& denik = dm.taDenik;
    denik.Refresh();
    const QString cislo = QString::number(std::uniform_int_distribution<int>(1, kDocuments)(rng));
    if (!denik.Locate(u"DoklCislo;Poradi"_s, QVariantList{cislo, 0}))
        return;
    const int last = dm.NextJournalPoradi(u"P"_s, cislo, 0) - 1;
    if (last > 3 && std::uniform_int_distribution<int>(0, 1)(rng) &&
        denik.Locate(u"DoklCislo;Poradi"_s, QVariantList{cislo, last})) {
        denik.Delete();
        return;
    }
    const QDate date = denik.FieldByName(u"KdyUcPripad"_s)->AsDate();
    dm.InsertJournalSplitRow();
    denik.FieldByName(u"Doklad"_s)->SetValue(u"P"_s + cislo);
    denik.FieldByName(u"DoklRada"_s)->SetValue(u"P"_s);
    denik.FieldByName(u"DoklCislo"_s)->SetValue(cislo);
    denik.FieldByName(u"Klic"_s)->SetValue(0);
    denik.FieldByName(u"Poradi"_s)->SetValue(last + 1 > 4 ? last + 1 : 4);
    denik.FieldByName(u"Agenda"_s)->SetValue(u"P"_s);
    denik.FieldByName(u"KdyUcPripad"_s)->SetValue(date);
    denik.FieldByName(u"Druh"_s)->SetValue(u"PR"_s);
    denik.FieldByName(u"UcetMD"_s)->SetValue(u"311001"_s);
    denik.FieldByName(u"UcetD"_s)->SetValue(u"211000"_s);
    denik.FieldByName(u"SmerPlatby"_s)->SetValue(u"P"_s);
    denik.FieldByName(u"Celkem"_s)->SetValue(std::uniform_int_distribution<int>(1, 9999)(rng) / 100.0);
    denik.Post();
}

// Posts and changes lines until it is killed; ends with 2 when it cannot begin.
[[noreturn]] void RunPostingStation()
{
    // The station's record locks name it.
    static test::TKillStation station;
    const db::LockOwner owner{u"Stanice"_s, u"ST9"_s, 9};
    station.Open(false, &owner);
    TdmC* dmC = station.Documents;
    db::Database& shared = station.Shared;
    // Once asked, the station announces that it holds between the journal
    // rows and the turnovers of a unit, and waits there to be killed.
    const QString holdFile = qEnvironmentVariable("PELORN_KILL_HOLD");
    std::mt19937 rng(static_cast<unsigned>(qEnvironmentVariableIntValue("PELORN_KILL_SEED")));
    int steps = 0;
    for (;;) {
        ++steps;
        if (!holdFile.isEmpty() && steps == 20)
            TdmC::SetBetweenJournalAndTurnoversHook([holdFile]() {
                QFile f(holdFile);
                f.open(QIODevice::WriteOnly);
                f.close();
                for (;;)
                    QThread::msleep(50);
            });
        try {
            const int what = std::uniform_int_distribution<int>(0, 9)(rng);
            const int cislo = std::uniform_int_distribution<int>(1, kDocuments)(rng);
            if (what < 5) {
                dmC->PostDocumentToJournal(StationDocument(rng, cislo));
            } else if (what < 6) {
                // As the cash rules unpost: the lines go and the document is
                // no longer posted, in one unit.
                db::Transaction tx(shared);
                if (dmC->UnpostDocumentFromJournal(u"P"_s, QString::number(cislo), 0, true, 0) ==
                    TPostResult::Written) {
                    shared.exec(db::SqlBuilder::update(
                        shared.requireTable(u"CPOKL.DB"_s), {u"Uctovano"_s}, {u"N"_s},
                        db::SqlBuilder::equals({u"DoklRada"_s, u"DoklCislo"_s}, {u"P"_s, QString::number(cislo)})));
                    tx.commit();
                }
            } else {
                HandChange(*dmC, rng);
            }
        } catch (const std::exception&) {
            if (dmC->taDenik.State() != dataset::TDataSetState::dsBrowse)
                dmC->taDenik.Cancel();
        }
    }
}

class TPostingStation : public ::testing::Test {
    void TestBody() override { RunPostingStation(); }
};

[[maybe_unused]] const bool kStationRegistered = [] {
    if (qEnvironmentVariableIsSet("PELORN_POSTING_KILL_CHILD"))
        ::testing::RegisterTest("DocumentsPostingStation", "PostsUntilKilled", nullptr, nullptr, __FILE__, __LINE__,
                                []() -> ::testing::Test* { return new TPostingStation; });
    return true;
}();

// --- the test ----------------------------------------------------------------------------

class PostingKill : public test::DocumentsTest {
protected:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (int cislo = 1; cislo <= kDocuments; ++cislo)
            Insert(u"CPOKL.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"Uctovano"_s},
                   {u"P"_s, QString::number(cislo), u"P"_s + QString::number(cislo), u"N"_s});
        db::RecordLocks::ensureLockTable(*m_shared);
    }

    pid_t StartStation(int seed, const QString& holdFile)
    {
        QStringList env{u"PELORN_POSTING_KILL_CHILD=1"_s, u"PELORN_KILL_LOCAL="_s + m_localFile,
                        u"PELORN_KILL_SEED="_s + QString::number(seed)};
        env << (Server() ? u"PELORN_KILL_SCHEMA="_s + m_sharedSchema : u"PELORN_KILL_SHARED="_s + m_sharedFile);
        if (!holdFile.isEmpty())
            env << u"PELORN_KILL_HOLD="_s + holdFile;
        return data::test::StartSelf(u"DocumentsPostingStation.PostsUntilKilled"_s, env, true);
    }

    // Every document has its base and VAT line or no line at all; a cash
    // document marked "R" has a line; every total equals its recount.
    void ExpectConsistent()
    {
        const QString denik = db::quoteIdentifier(m_shared->requireTable(u"CDENIK.DB"_s));
        for (int cislo = 1; cislo <= kDocuments; ++cislo) {
            const QString c = QString::number(cislo);
            const int base =
                Scalar(u"select count(*) from %1 where \"DoklCislo\" = ? and \"Poradi\" in (0, 1)"_s.arg(denik), {c})
                    .toInt();
            const int all = Scalar(u"select count(*) from %1 where \"DoklCislo\" = ?"_s.arg(denik), {c}).toInt();
            EXPECT_TRUE(base == 2 || all == 0) << "document " << cislo << ": " << base << " of " << all;
            const QString mark = Scalar(u"select \"Uctovano\" from %1 where \"DoklCislo\" = ?"_s.arg(
                                            db::quoteIdentifier(m_shared->requireTable(u"CPOKL.DB"_s))),
                                        {c})
                                     .toString();
            if (mark == u"R"_s) {
                EXPECT_GT(all, 0) << "document " << cislo << " marked without its lines";
            }
        }
        ExpectTotalsEqualRecount();
    }
};

TEST_P(PostingKill, EveryUnitIsWholeAfterEveryKill)
{
    const int kills =
        qEnvironmentVariableIsSet("PELORN_SAVE_KILLS") ? qEnvironmentVariableIntValue("PELORN_SAVE_KILLS") : 6;
    test::KillStationsAndCheck(
        *m_shared, kills, m_dir.filePath(u"hold"_s), 600, 1800,
        [this](int seed, const QString& hold) { return StartStation(seed, hold); }, [this] { ExpectConsistent(); });
    EXPECT_GT(CountRows(u"CDENIK.DB"_s), 0) << "the stations posted nothing";
}

PELORN_DATA_BOTH_ENGINES(PostingKill);

}  // namespace
}  // namespace pelorn::documents
