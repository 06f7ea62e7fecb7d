// A station killed at any moment of its work on the monthly wages leaves
// every stored total equal to its recount from the rows: each wage's sums of
// its detail rows, the concurrent-employment totals of the main wage (the
// sums of the wages linked to it) and the leave taken and paid out of each
// employee's leave year (the days of the compensations "D" and "P"). The
// station adds, changes and deletes deductions, components and
// compensations, links and unlinks the concurrent wage and changes its
// tariff. The test starts this test program again as the station
// (PELORN_PAYROLL_KILL_CHILD), kills it with SIGKILL at a random moment,
// recounts by plain SQL, and does so many times in one test.
#include "data/DataModLsys.h"
#include "data/KillLoopSupport.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGRegisters.h"
#include "data/QboAccessRights.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMAgendas.h"
#include "payroll/data/QMWageTotals.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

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

// The fixture's wages (1 to 4) and the wage of NOV1's concurrent
// employment in February (10), whose main wage is 1.
const int kWages[] = {1, 2, 3, 4, 10};
constexpr int kSecondary = 10, kMain = 1;

// --- the station that is killed ---------------------------------------------------------

int Draw(std::mt19937& rng, int from, int to) { return std::uniform_int_distribution<int>(from, to)(rng); }

double RandomAmount(std::mt19937& rng) { return Draw(rng, 0, 999999) / 100.0; }

bool GoToRandomRow(TFTable& t, std::mt19937& rng)
{
    t.First();
    if (t.IsEmpty())
        return false;
    t.MoveBy(Draw(rng, 0, 10));
    return true;
}

// A deduction, a component or a compensation of a random wage added,
// changed or deleted.
void WorkOnDetail(TdmM& dm, std::mt19937& rng)
{
    if (!dm.taMzdy.Locate(u"Klic"_s, kWages[Draw(rng, 0, 4)]))
        return;
    const int which = Draw(rng, 0, 2);
    TFTable& t = which == 0 ? dm.taMz2Srazky : which == 1 ? dm.taMz2Slozky : dm.taMz2Nahr;
    const int what = Draw(rng, 0, 5);
    if (what == 5) {
        if (GoToRandomRow(t, rng))
            t.Delete();
        return;
    }
    if (what < 3 || !GoToRandomRow(t, rng))
        t.Append();
    else
        t.Edit();
    if (which == 0) {
        t.FieldByName(u"Castka"_s)->SetValue(RandomAmount(rng));
    } else if (which == 1) {
        t.FieldByName(u"Skladba"_s)->SetValue(u"S1"_s);
        t.FieldByName(u"Celkem"_s)->SetValue(RandomAmount(rng));
    } else {
        t.FieldByName(u"Skladba"_s)->SetValue(u"N1"_s);
        t.FieldByName(u"TypSkladby"_s)->SetValue(Draw(rng, 0, 1) == 0 ? u"D"_s : u"P"_s);
        t.FieldByName(u"Dny"_s)->SetValue(double(Draw(rng, 1, 5)));
        t.FieldByName(u"Celkem"_s)->SetValue(RandomAmount(rng));
    }
    t.Post();
}

// The concurrent wage linked to its main wage or unlinked, with a new tariff.
void WorkOnSecondary(TdmM& dm, std::mt19937& rng)
{
    if (!dm.taMzdy.Locate(u"Klic"_s, kSecondary))
        return;
    dm.taMzdy.Edit();
    dm.taMzdy.FieldByName(u"PPSKlicMzdy"_s)->SetValue(Draw(rng, 0, 2) == 0 ? 0 : kMain);
    dm.taMzdy.FieldByName(u"MesTarif"_s)->SetValue(double(Draw(rng, 1000, 9000)));
    dm.taMzdy.Post();
}

// Works until it is killed; ends with 2 when it cannot begin.
[[noreturn]] void RunPayrollStation()
{
    static data::test::ChildInstallation installation;
    for (const TMAgenda& agenda : PayrollAgendas())
        data::CurrentUser->SetRight(data::FirmaAll, agenda.Def.Entity, true, data::RightFull);
    static db::Database local(u"PelornLL"_s);
    static db::Database shared(u"PelornLS"_s);
    static data::test::TYesAnswers answers;
    TdmM* dm = nullptr;
    try {
        data::test::OpenStationDatabases(local, shared);
        data::SetGeneralDatabases(&data::ProgramSharedDatabase(), &data::ProgramSharedDatabase());
        SetMsgBoxHandler(&answers);
        QString error;
        // The rows' keys come from the company's generators.
        auto* lsys = new data::TdmLsys();
        if (!lsys->OpenData(&local, &shared, false, error))
            std::_Exit(2);
        auto* ledger = new ledger::TdmL();
        if (!ledger->OpenData(&local, &shared, false, error))
            std::_Exit(2);
        ledger->SetFirmaKind(u"P"_s);
        dm = new TdmM(*ledger);
        if (!dm->OpenData(&local, &shared, false, error))
            std::_Exit(2);
        dm->SetTableConfirmations(false, false);
        dm->SetConfirmWageDelete(false);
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
            if (Draw(rng, 0, 4) == 0)
                WorkOnSecondary(*dm, rng);
            else
                WorkOnDetail(*dm, rng);
        } catch (const std::exception&) {
            // A refused save stays in edit; the next one begins anew.
            for (TFTable* t : dm->Tables())
                if (t->State() != dataset::TDataSetState::dsBrowse)
                    t->Cancel();
        }
    }
}

class TPayrollStation : public ::testing::Test {
    void TestBody() override { RunPayrollStation(); }
};

// Only the station started by the test knows this test.
[[maybe_unused]] const bool kStationRegistered = [] {
    if (qEnvironmentVariableIsSet("PELORN_PAYROLL_KILL_CHILD"))
        ::testing::RegisterTest("PayrollSavingStation", "WorksUntilKilled", nullptr, nullptr, __FILE__, __LINE__,
                                []() -> ::testing::Test* { return new TPayrollStation; });
    return true;
}();

// --- the test ----------------------------------------------------------------------------

class PayrollSaveKill : public PayrollFilledTest {
protected:
    void SetUp() override
    {
        PayrollFilledTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        AddWage(kSecondary, u"NOV1"_s, 2008, 2, 0);
        // The station works alone on the files.
        m_payroll.reset();
    }

    QString Table(const QString& name) { return db::quoteIdentifier(m_shared->requireTable(name)); }
    static double Round(double value) { return RoundEx(-2, value); }
    QVariant Wage(int klic, const QString& field)
    {
        return m_shared->scalar(
            u"select %1 from %2 where \"Klic\" = ?"_s.arg(db::quoteIdentifier(field), Table(u"MMZDY.DB"_s)), {klic});
    }

    // Each wage's totals equal the sums of its detail rows.
    void ExpectWageTotalsAgree()
    {
        for (const int klic : kWages) {
            SCOPED_TRACE(klic);
            const TMzdaTotals recount =
                ReadMzdaTotals(*m_shared, klic, Wage(klic, u"Rok"_s).toInt(), Wage(klic, u"Prac"_s).toString());
            for (const auto& [field, value] : MzdaTotalValues(recount))
                EXPECT_DOUBLE_EQ(Round(Wage(klic, field).toDouble()), Round(value.toDouble())) << field.toStdString();
        }
    }

    // The main wage's concurrent totals equal the sums of the wages linked
    // to it.
    void ExpectConcurrentTotalsAgree()
    {
        for (const char* field : {"HrubaMzda", "ZaklZP", "ZPZa", "ZaklSP", "SPZa"}) {
            const QString f = QString::fromLatin1(field);
            const double linked = m_shared
                                      ->scalar(u"select coalesce(sum(%1), 0) from %2 where \"PPSKlicMzdy\" = ?"_s.arg(
                                                   db::quoteIdentifier(f), Table(u"MMZDY.DB"_s)),
                                               {kMain})
                                      .toDouble();
            EXPECT_DOUBLE_EQ(Round(Wage(kMain, u"PPS"_s + f).toDouble()), Round(linked)) << field;
        }
    }

    // Each leave year's days taken and paid out equal the days of the
    // compensations "D" and "P" of that employee and year.
    void ExpectLeaveYearsAgree()
    {
        db::Statement st =
            m_shared->prepare(u"select \"Prac\", \"Rok\", \"Vybrana\", \"Proplacena\" from "_s + Table(u"MDOVOL.DB"_s));
        while (st.next()) {
            SCOPED_TRACE((st.text(0) + u' ' + QString::number(st.integer(1))).toStdString());
            for (const auto& [column, typ] : {std::pair{2, u"D"_s}, std::pair{3, u"P"_s}}) {
                const double days =
                    m_shared
                        ->scalar(
                            u"select coalesce(sum(\"Dny\"), 0) from %1 where \"Prac\" = ? and \"Rok\" = ? and "
                            u"\"TypSkladby\" = ?"_s.arg(Table(u"MNAHR.DB"_s)),
                            {st.text(0), st.integer(1), typ})
                        .toDouble();
                EXPECT_DOUBLE_EQ(Round(st.isNull(column) ? 0 : st.real(column)), Round(days)) << typ.toStdString();
            }
        }
    }

    int StoredRows(const char* table)
    {
        return m_shared->scalar(u"select count(*) from %1"_s.arg(Table(QString::fromLatin1(table)))).toInt();
    }

    int StoredLeaveRows()
    {
        return m_shared
            ->scalar(u"select count(*) from %1 where \"TypSkladby\" in ('D', 'P')"_s.arg(Table(u"MNAHR.DB"_s)))
            .toInt();
    }

    QString ReadyFile() const { return m_localFile + u".ready"_s; }

    pid_t StartStation(int seed)
    {
        QStringList env{u"PELORN_PAYROLL_KILL_CHILD=1"_s, u"PELORN_KILL_LOCAL="_s + m_localFile,
                        u"PELORN_KILL_SEED="_s + QString::number(seed), u"PELORN_KILL_READY="_s + ReadyFile()};
        env << (Server() ? u"PELORN_KILL_SCHEMA="_s + m_sharedSchema : u"PELORN_KILL_SHARED="_s + m_sharedFile);
        env << data::test::InstallationEnv();
        return data::test::StartSelf(u"PayrollSavingStation.WorksUntilKilled"_s, env, true);
    }
};

TEST_P(PayrollSaveKill, WageConcurrentAndLeaveTotalsAgreeWithTheirRowsAfterEveryKill)
{
    const int kills = data::test::KillCount(10);
    std::mt19937 rng(static_cast<unsigned>(QDateTime::currentMSecsSinceEpoch()));
    for (int kill = 0; kill < kills; ++kill) {
        const int seed = std::uniform_int_distribution<int>(1, 1 << 30)(rng);
        SCOPED_TRACE("pokus " + std::to_string(kill) + ", semínko " + std::to_string(seed));
        const pid_t station = StartStation(seed);
        ASSERT_GT(station, 0);
        ASSERT_TRUE(data::test::WaitUntilReady(station, ReadyFile())) << "the station did not open the company";
        QThread::msleep(std::uniform_int_distribution<int>(300, 3000)(rng));
        int status = 0;
        ASSERT_EQ(waitpid(station, &status, WNOHANG), 0) << "the station ended by itself: " << status;
        ::kill(station, SIGKILL);
        ASSERT_EQ(waitpid(station, &status, 0), station);
        ASSERT_TRUE(WIFSIGNALED(status));
        ExpectWageTotalsAgree();
        ExpectConcurrentTotalsAgree();
        ExpectLeaveYearsAgree();
        if (HasFailure())
            break;
    }
    if (HasFailure())
        return;
    // On a loaded machine the random moments may all come early: one more
    // station then works until it has stored a deduction and a leave row, so
    // that the loop is known to have checked real work.
    if (StoredRows("MSRAZKY.DB") == 0 || StoredLeaveRows() == 0) {
        const pid_t station = StartStation(1);
        ASSERT_GT(station, 0);
        ASSERT_TRUE(data::test::WaitUntilReady(station, ReadyFile())) << "the station did not open the company";
        data::test::KillWhenDone(station, [this] { return StoredRows("MSRAZKY.DB") > 0 && StoredLeaveRows() > 0; });
        ExpectWageTotalsAgree();
        ExpectConcurrentTotalsAgree();
        ExpectLeaveYearsAgree();
    }
    EXPECT_GT(StoredRows("MSRAZKY.DB"), 0) << "the station stored no deduction";
    EXPECT_GT(StoredLeaveRows(), 0) << "the station stored no leave";
}

PELORN_DATA_BOTH_ENGINES(PayrollSaveKill);

}  // namespace
}  // namespace pelorn::payroll::test
