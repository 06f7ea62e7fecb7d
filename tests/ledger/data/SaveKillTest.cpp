// A station killed at any moment of its saves leaves every derived total of
// the registers equal to its recount: the chart of accounts' synthetic
// roll-up, the address book's counts of accounts and persons, and the
// budgets of the cash-journal columns. The test starts this test program
// again as the station (PELORN_SAVE_KILL_CHILD), lets it save with the
// rules on, kills it with SIGKILL at a random moment, recounts, and does so
// many times in one test.
#include "data/KillLoopSupport.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "foundation/FRounding.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/LedgerTestSupport.h"
#include "ledger/data/QLAgendas.h"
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

#include <csignal>
#include <cstdlib>
#include <random>
#include <sys/wait.h>
#include <unistd.h>

namespace pelorn::ledger::test {
namespace {

using namespace Qt::Literals::StringLiterals;

const QStringList kSynthetic{u"311"_s, u"321"_s, u"343"_s};
const QStringList kColumns{u"S1"_s, u"S2"_s, u"S3"_s};
const QStringList kPartners{u"A1"_s, u"A2"_s, u"A3"_s};

// --- the station that is killed ---------------------------------------------------------

// A random two-decimal amount below 10 000.
double Amount(std::mt19937& rng) { return std::uniform_int_distribution<int>(0, 999999)(rng) / 100.0; }

QString Pick(std::mt19937& rng, const QStringList& from)
{
    return from.at(std::uniform_int_distribution<int>(0, static_cast<int>(from.size()) - 1)(rng));
}

// Moves the table to a random row; false when it has none.
bool GoToRandomRow(TFTable& table, std::mt19937& rng)
{
    table.First();
    if (table.IsEmpty())
        return false;
    table.MoveBy(std::uniform_int_distribution<int>(0, 20)(rng));
    return true;
}

// An analytic account of one of the synthetic ones not used yet.
QString NewAnalyticAccount(TFTable& t, std::mt19937& rng)
{
    for (;;) {
        const QString ucet =
            Pick(rng, kSynthetic) + QString::number(std::uniform_int_distribution<int>(1000, 1999)(rng)).right(3);
        if (t.Lookup(u"Ucet"_s, ucet, u"Ucet"_s).isNull())
            return ucet;
    }
}

void SaveAnalyticAccount(TdmL& dm, std::mt19937& rng)
{
    TFTable& t = dm.taRozvrh;
    const int what = std::uniform_int_distribution<int>(0, 9)(rng);
    if (what < 5) {
        const QString ucet = NewAnalyticAccount(t, rng);
        t.Append();
        t.FieldByName(u"Ucet"_s)->SetValue(ucet);
        t.FieldByName(u"TypUctu"_s)->SetValue(u"A"_s);
    } else {
        if (!GoToRandomRow(t, rng) || t.FieldByName(u"Ucet"_s)->AsString().trimmed().size() <= 3)
            return;
        if (what == 9) {
            t.Delete();
            return;
        }
        // Moved under another synthetic account, or only new amounts.
        const QString moved = what == 8 ? NewAnalyticAccount(t, rng) : QString();
        t.Edit();
        if (!moved.isEmpty())
            t.FieldByName(u"Ucet"_s)->SetValue(moved);
    }
    for (const char* field : {"PSMD", "PSD", "ObratMD", "ObratD"})
        t.FieldByName(QString::fromLatin1(field))->SetValue(Amount(rng));
    t.Post();
}

void SaveKind(TdmL& dm, std::mt19937& rng)
{
    TFTable& t = dm.taDruhy;
    const QString druh = u"K%1"_s.arg(std::uniform_int_distribution<int>(0, 40)(rng));
    if (t.Locate(u"Druh"_s, druh)) {
        if (std::uniform_int_distribution<int>(0, 3)(rng) == 0) {
            t.Delete();
            return;
        }
        t.Edit();
    } else {
        t.Append();
        t.FieldByName(u"Druh"_s)->SetValue(druh);
    }
    t.FieldByName(u"Sloupec"_s)->SetValue(Pick(rng, kColumns));
    t.FieldByName(u"Rozpocet"_s)->SetValue(Amount(rng));
    t.Post();
}

void SavePartnerDetail(TdmL& dm, std::mt19937& rng)
{
    if (!dm.taAdresy.Locate(u"Firma"_s, Pick(rng, kPartners)))
        return;
    const bool account = std::uniform_int_distribution<int>(0, 1)(rng) == 0;
    TFTable& t = account ? dm.taAdrUct : dm.taAdrOs;
    const int what = std::uniform_int_distribution<int>(0, 5)(rng);
    if (what < 3 || t.IsEmpty()) {
        t.Append();
        const QString number = QString::number(std::uniform_int_distribution<int>(100000, 999999999)(rng));
        if (account) {
            t.FieldByName(u"BaUcet"_s)->SetValue(number);
            t.FieldByName(u"KodBanky"_s)->SetValue(u"0800"_s);
        } else {
            t.FieldByName(u"Prijmeni"_s)->SetValue(u"Osoba "_s + number);
        }
        t.Post();
        return;
    }
    GoToRandomRow(t, rng);
    if (what == 5) {
        t.Delete();
        return;
    }
    // Moved to another partner: both partners' counts change.
    t.Edit();
    t.FieldByName(u"Firma"_s)->SetValue(Pick(rng, kPartners));
    t.Post();
}

// Saves until it is killed; ends with 2 when it cannot begin.
[[noreturn]] void RunSavingStation()
{
    data::CreateDataGlobals();
    for (const TLAgenda& agenda : LedgerAgendas())
        data::CurrentUser->SetRight(data::FirmaAll, agenda.Def.Entity, true, data::RightFull);
    db::Database local(u"PelornLL"_s);
    db::Database shared(u"PelornLS"_s);
    TdmL* dm = nullptr;
    try {
        data::test::OpenStationDatabases(local, shared);
        dm = new TdmL();
        QString error;
        if (!dm->OpenData(&local, &shared, false, error))
            std::_Exit(2);
        dm->SetTableConfirmations(false, false);
        // Tells the test that the saves begin now.
        QFile ready(qEnvironmentVariable("PELORN_KILL_READY"));
        if (!ready.open(QIODevice::WriteOnly))
            std::_Exit(2);
    } catch (const std::exception&) {
        std::_Exit(2);
    }
    std::mt19937 rng(static_cast<unsigned>(qEnvironmentVariableIntValue("PELORN_KILL_SEED")));
    for (;;) {
        try {
            switch (std::uniform_int_distribution<int>(0, 2)(rng)) {
                case 0:
                    SaveAnalyticAccount(*dm, rng);
                    break;
                case 1:
                    SaveKind(*dm, rng);
                    break;
                default:
                    SavePartnerDetail(*dm, rng);
                    break;
            }
        } catch (const std::exception&) {
            // A refused save (a key drawn twice) stays in edit; the next one begins anew.
            for (TFTable* t : {&dm->taRozvrh, &dm->taDruhy, &dm->taAdrUct, &dm->taAdrOs})
                if (t->State() != dataset::TDataSetState::dsBrowse)
                    t->Cancel();
        }
    }
}

class TSavingStation : public ::testing::Test {
    void TestBody() override { RunSavingStation(); }
};

// Only the station started by the test knows this test.
[[maybe_unused]] const bool kStationRegistered = [] {
    if (qEnvironmentVariableIsSet("PELORN_SAVE_KILL_CHILD"))
        ::testing::RegisterTest("LedgerSavingStation", "SavesUntilKilled", nullptr, nullptr, __FILE__, __LINE__,
                                []() -> ::testing::Test* { return new TSavingStation; });
    return true;
}();

// --- the test ----------------------------------------------------------------------------

class LedgerSaveKill : public LedgerTest {
protected:
    void SetUp() override
    {
        LedgerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const QString& su : kSynthetic)
            Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"SU"_s, u"TypUctu"_s, u"PocetAU"_s}, {su, su, u"A"_s, 0});
        for (const QString& sloupec : kColumns)
            Insert(u"LSLOUPCE.DB"_s, {u"Sloupec"_s, u"Typ"_s, u"Rozpocet"_s}, {sloupec, u"V"_s, 0.0});
        for (const QString& firma : kPartners)
            Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s, u"PocetUctu"_s, u"PocetOsob"_s},
                   {firma, u"Partner "_s + firma, 0, 0});
        // The station works alone on the files.
        m_ledger.reset();
    }

    QString Table(const QString& name) { return db::quoteIdentifier(m_shared->requireTable(name)); }
    QVariant Value(const QString& sql, const QVariantList& values = {}) { return m_shared->scalar(sql, values); }
    double Sum(const QString& sql, const QVariantList& values = {})
    {
        return RoundEx(-2, Value(sql, values).toDouble());
    }

    // Every derived total equals its recount from the stored rows.
    void ExpectTotalsAgree()
    {
        const QString rozvrh = Table(u"LROZVRH.DB"_s);
        for (const QString& su : kSynthetic) {
            SCOPED_TRACE(su.toStdString());
            const QString analytic =
                u" from %1 where substr(\"Ucet\", 1, 3) = ? and length(rtrim(\"Ucet\")) > 3"_s.arg(rozvrh);
            for (const char* field : {"PSMD", "PSD", "ObratMD", "ObratD"}) {
                const QString f = QString::fromLatin1(field);
                EXPECT_DOUBLE_EQ(Sum(u"select \"%1\" from %2 where \"Ucet\" = ?"_s.arg(f, rozvrh), {su}),
                                 Sum(u"select coalesce(sum(\"%1\"), 0)"_s.arg(f) + analytic, {su}))
                    << field;
            }
            EXPECT_EQ(Value(u"select \"PocetAU\" from %1 where \"Ucet\" = ?"_s.arg(rozvrh), {su}).toInt(),
                      Value(u"select count(*)"_s + analytic, {su}).toInt());
        }
        for (const QString& sloupec : kColumns) {
            SCOPED_TRACE(sloupec.toStdString());
            EXPECT_DOUBLE_EQ(
                Sum(u"select \"Rozpocet\" from %1 where \"Sloupec\" = ?"_s.arg(Table(u"LSLOUPCE.DB"_s)), {sloupec}),
                Sum(u"select coalesce(sum(\"Rozpocet\"), 0) from %1 where \"Sloupec\" = ?"_s.arg(Table(u"LDRUHY.DB"_s)),
                    {sloupec}));
        }
        for (const QString& firma : kPartners) {
            SCOPED_TRACE(firma.toStdString());
            const QString adresy = Table(u"LADRESY.DB"_s);
            EXPECT_EQ(
                Value(u"select \"PocetUctu\" from %1 where \"Firma\" = ?"_s.arg(adresy), {firma}).toInt(),
                Value(u"select count(*) from %1 where \"Firma\" = ?"_s.arg(Table(u"LADRUCT.DB"_s)), {firma}).toInt());
            EXPECT_EQ(
                Value(u"select \"PocetOsob\" from %1 where \"Firma\" = ?"_s.arg(adresy), {firma}).toInt(),
                Value(u"select count(*) from %1 where \"Firma\" = ?"_s.arg(Table(u"LADROS.DB"_s)), {firma}).toInt());
        }
    }
    // The rows the stations stored so far.
    int StoredRows()
    {
        return Value(u"select count(*) from %1 where length(rtrim(\"Ucet\")) > 3"_s.arg(Table(u"LROZVRH.DB"_s)))
                   .toInt() +
               Value(u"select count(*) from %1"_s.arg(Table(u"LDRUHY.DB"_s))).toInt() +
               Value(u"select count(*) from %1"_s.arg(Table(u"LADRUCT.DB"_s))).toInt() +
               Value(u"select count(*) from %1"_s.arg(Table(u"LADROS.DB"_s))).toInt();
    }

    // The file the station writes once the company is open and its saves begin.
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

    // Starts the station on this test's company; its output goes nowhere.
    pid_t StartStation(int seed)
    {
        QStringList env{u"PELORN_SAVE_KILL_CHILD=1"_s, u"PELORN_KILL_LOCAL="_s + m_localFile,
                        u"PELORN_KILL_SEED="_s + QString::number(seed), u"PELORN_KILL_READY="_s + ReadyFile()};
        env << (Server() ? u"PELORN_KILL_SCHEMA="_s + m_sharedSchema : u"PELORN_KILL_SHARED="_s + m_sharedFile);
        return data::test::StartSelf(u"LedgerSavingStation.SavesUntilKilled"_s, env, true);
    }
};

TEST_P(LedgerSaveKill, TotalsAgreeWithTheirRowsAfterEveryKill)
{
    // A bounded number of kills in an ordinary run; PELORN_SAVE_KILLS asks for more.
    const int kills =
        qEnvironmentVariableIsSet("PELORN_SAVE_KILLS") ? qEnvironmentVariableIntValue("PELORN_SAVE_KILLS") : 12;
    std::mt19937 rng(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));
    for (int kill = 0; kill < kills; ++kill) {
        const int seed = std::uniform_int_distribution<int>(1, 1 << 30)(rng);
        SCOPED_TRACE("pokus " + std::to_string(kill) + ", semínko " + std::to_string(seed));
        const pid_t station = StartStation(seed);
        ASSERT_GT(station, 0);
        // The kill falls anywhere in the saves once the company is open.
        ASSERT_TRUE(WaitUntilReady(station)) << "the station did not open the company";
        QThread::msleep(std::uniform_int_distribution<int>(20, 1000)(rng));
        int status = 0;
        ASSERT_EQ(waitpid(station, &status, WNOHANG), 0) << "the station ended by itself: " << status;
        ::kill(station, SIGKILL);
        ASSERT_EQ(waitpid(station, &status, 0), station);
        ASSERT_TRUE(WIFSIGNALED(status));
        ExpectTotalsAgree();
        if (HasFailure())
            break;
    }
    EXPECT_GT(StoredRows(), 0) << "the stations stored nothing";
}

PELORN_DATA_BOTH_ENGINES(LedgerSaveKill);

}  // namespace
}  // namespace pelorn::ledger::test
