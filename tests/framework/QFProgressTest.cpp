/*
 * Drives the progress window TfmProgress through complete runs. A test hands Prepare a callback,
 * starts the run with exec and then reads result, counter and bar from the same form, which keeps
 * them after the run. The callback gets the counter and the maximum by reference and the form
 * itself, so from inside a unit it can refuse to go on, press Storno, try to close the window,
 * raise the maximum or throw.
 */
#include "FrameworkTestSupport.h"

#include "foundation/FMsgBoxes.h"
#include "framework/QFProgress.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QPushButton>
#include <QTest>

#include <stdexcept>

namespace pelorn::shell::test {
namespace {

// One parameter row: the arguments of the run, then what is expected of it. Step is Max / Divisor
// in whole numbers but at least 1, and a Divisor of 0 counts as 1: 250 / 100 gives 2, 50 / 100
// gives 1, and 40 with Divisor 0 gives 40.
struct RunCase {
    // Becomes the last part of the test's name, so it must be unique in the list and made of
    // letters, digits or underscores.
    const char* Name;
    int Max;
    int Divisor;
    int StopAt;  // the callback answers false at this counter (-1: never)
    int Step;
    int Counter;
    int Result;
    // The bar moves in whole steps: a run stopped at 7 with Step 2 leaves it at 6.
    int BarPosition;
};

class ProgressRun : public ::testing::TestWithParam<RunCase> {};

TEST_P(ProgressRun, CountsMovesTheBarAndAnswers)
{
    EnsureApp();
    const RunCase& c = GetParam();
    int calls = 0;
    TfmProgress form;
    form.Prepare(
        QStringLiteral("Příprava"), QStringLiteral("Zpracovávám"), c.Max,
        [&](int& counter, int&, TfmProgress&, void*) {
            ++calls;
            return counter != c.StopAt;
        },
        nullptr, c.Divisor);
    EXPECT_EQ(form.Step(), c.Step);
    EXPECT_EQ(form.exec(), c.Result);
    EXPECT_EQ(form.Counter(), c.Counter);
    EXPECT_EQ(form.BarPosition(), c.BarPosition);
    // A refused unit is called but not counted: StopAt 7 means calls for 0 to 7, eight in all,
    // while Counter stays at 7.
    EXPECT_EQ(calls, c.Max == 0 ? 0 : (c.StopAt < 0 ? c.Max : c.StopAt + 1));
    EXPECT_TRUE(form.CanClose());
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgressRun,
                         ::testing::Values(RunCase{"NothingToDo", 0, 100, -1, 1, 0, IDOK, 0},
                                           RunCase{"StopsAtOnce", 5, 100, 0, 1, 0, IDCANCEL, 0},
                                           RunCase{"StepOfTwo", 250, 100, -1, 2, 250, IDOK, 250},
                                           RunCase{"OddCountStopsBetweenSteps", 250, 100, 7, 2, 7, IDCANCEL, 6},
                                           RunCase{"StepNeverZero", 50, 100, -1, 1, 50, IDOK, 50},
                                           RunCase{"ZeroDivisorCountsAsOne", 40, 0, -1, 40, 40, IDOK, 40}),
                         [](const ::testing::TestParamInfo<RunCase>& info) { return std::string(info.param.Name); });

TEST(Progress, StornoMidWayEndsTheRunAndTheCallerSeesTheCancel)
{
    EnsureApp();
    TfmProgress form;
    int calls = 0;
    int data = 42;
    form.Prepare(
        QStringLiteral("Příprava"), QStringLiteral("Zpracovávám"), 100,
        [&](int& counter, int& max, TfmProgress& f, void* userData) {
            EXPECT_EQ(*static_cast<int*>(userData), 42);
            EXPECT_EQ(max, 100);
            ++calls;
            if (counter == 3) {
                f.SetActionText(QStringLiteral("Ruším"));
                f.StornoButton()->click();
            }
            return true;
        },
        &data, 100);
    EXPECT_EQ(form.exec(), IDCANCEL) << "the caller sees the cancel";
    EXPECT_TRUE(form.Cancelled());
    EXPECT_EQ(calls, 4) << "the loop ends before the next unit";
    // The unit that pressed Storno still answered true, so it counts: units 0 to 3 leave 4.
    EXPECT_EQ(form.Counter(), 4);
    EXPECT_EQ(form.ActionText(), QStringLiteral("Ruším"));
}

TEST(Progress, StornoDuringTheLastUnitStillCancels)
{
    EnsureApp();
    TfmProgress form;
    form.Prepare(
        QStringLiteral("P"), QStringLiteral("A"), 3,
        [](int& counter, int&, TfmProgress& f, void*) {
            if (counter == 2)
                f.reject();  // Esc acts as Storno while running
            return true;
        },
        nullptr, 100);
    EXPECT_EQ(form.exec(), IDCANCEL);
    // All three units are done, so only the result tells this cancel from a finished run.
    EXPECT_EQ(form.Counter(), 3);
}

TEST(Progress, CloseIsRefusedWhileRunning)
{
    EnsureApp();
    TfmProgress form;
    bool refused = false;
    form.Prepare(
        QStringLiteral("P"), QStringLiteral("A"), 5,
        [&](int& counter, int&, TfmProgress& f, void*) {
            if (counter == 1) {
                QCloseEvent close;
                QApplication::sendEvent(&f, &close);
                // A QCloseEvent starts out accepted, so a cleared flag shows that the form refused
                // it. sendEvent delivers at once, which lets the flag be read here.
                refused = !close.isAccepted() && f.isVisible();
            }
            return true;
        },
        nullptr, 100);
    EXPECT_EQ(form.exec(), IDOK) << "the run goes on to its end";
    EXPECT_TRUE(refused);
    EXPECT_EQ(form.Counter(), 5);
}

TEST(Progress, CallbackRaisingMaxRunsToTheNewMax)
{
    EnsureApp();
    TfmProgress form;
    form.Prepare(
        QStringLiteral("P"), QStringLiteral("A"), 4,
        [](int& counter, int& max, TfmProgress&, void*) {
            if (counter == 0)
                max = 10;
            return true;
        },
        nullptr, 4);
    EXPECT_EQ(form.exec(), IDOK);
    // The loop reads the limit again after each unit, so 10 written in unit 0 replaces the
    // prepared 4.
    EXPECT_EQ(form.Counter(), 10);
    EXPECT_EQ(form.BarMaximum(), 4) << "the bar keeps the prepared maximum";
}

TEST(Progress, ExceptionOfTheCallbackEndsAsCancelAndReachesTheCaller)
{
    EnsureApp();
    TfmProgress form;
    form.Prepare(
        QStringLiteral("P"), QStringLiteral("A"), 10,
        [](int& counter, int&, TfmProgress&, void*) -> bool {
            if (counter == 2)
                throw std::runtime_error("Disk je plný");
            return true;
        },
        nullptr, 10);
    EXPECT_EQ(form.exec(), IDCANCEL) << "never reported as a finished run";
    EXPECT_TRUE(form.CanClose());
    // RethrowError needs a stored exception, hence the fatal check before it.
    ASSERT_TRUE(form.Error());
    try {
        form.RethrowError();
        FAIL() << "the error is raised again for the caller";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Disk je plný");
    }
}

}  // namespace
}  // namespace pelorn::shell::test
