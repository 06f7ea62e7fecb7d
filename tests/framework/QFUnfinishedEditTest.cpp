/*
 * Checks a dialog that warns about a record left in the middle of an edit and gives the user a
 * limited time to decide. Setup takes the seconds left and a window, which may be null, whose
 * caption the dialog adopts. Then exec answers IDIGNORE, IDYES or IDCANCEL, and IsTimedOut tells a
 * cancel by countdown from one by the button. Answers are given in a WhenModal callback registered
 * before exec, except where the dialog's own timer is left to run.
 */
#include "FrameworkTestSupport.h"
#include "QFAskTestSupport.h"

#include "foundation/FMsgBoxes.h"
#include "framework/QFUnfinishedEdit.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTest>

namespace pelorn::shell::test {
namespace {

TEST(UnfinishedEdit, ShowsItsTextsWithTheIdleTimeAndTheDataWindowsCaption)
{
    EnsureApp();
    QWidget dataWindow;
    dataWindow.setWindowTitle(QStringLiteral("Pokladna"));
    // The two numbers are independent: 90 is the idle time quoted in the text, and 60 is where the
    // countdown starts.
    TfmAbortEdit dialog(90);
    dialog.Setup(60, &dataWindow);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Pokladna"));
    EXPECT_EQ(dialog.laInfo->text(),
              QStringLiteral("V rozpracovaném záznamu nedošlo více než 90 sekund ke změně.\r\n"
                             "Dlouho rozpracované záznamy mohou vést k blokování ostatních uživatelů.\r\n"
                             "Dokončete prosím změny a záznam uložte."));
    EXPECT_EQ(dialog.laTimeout->text(), QStringLiteral("Do automatického zrušení změn dosud zbývá:"));
    EXPECT_EQ(dialog.laSec->text(), QStringLiteral("60 sec"));
    EXPECT_EQ(dialog.btDaleEditovat->text(), QStringLiteral("&Pokračovat"));
    EXPECT_EQ(dialog.btUlozit->text(), QStringLiteral("&Uložit"));
    EXPECT_EQ(dialog.btZrusit->text(), QStringLiteral("&Zrušit"));
    EXPECT_EQ(dialog.btZrusit->toolTip(), QStringLiteral("Zruší provedené změny"));
    EXPECT_TRUE(dialog.btDaleEditovat->isDefault());
    EXPECT_FALSE(dialog.btZrusit->isDefault()) << "Enter never discards the user's changes";
    EXPECT_FALSE(dialog.btUlozit->isDefault());
}

struct ChoiceCase {
    const char* Name;
    std::function<void(TfmAbortEdit&)> Choose;
    int Result;
};

class UnfinishedEditChoice : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(UnfinishedEditChoice, AnswersTheChosenResult)
{
    EnsureApp();
    TfmAbortEdit dialog;
    dialog.Setup(60, nullptr);
    WhenModal([&](QWidget*) { GetParam().Choose(dialog); });
    EXPECT_EQ(dialog.exec(), GetParam().Result);
    EXPECT_FALSE(dialog.IsTimedOut());
}

// Esc and Enter both answer IDIGNORE, so a stray key neither saves nor discards the edit. The
// names become parts of test names, where GoogleTest accepts letters, digits and underscores but
// no spaces.
INSTANTIATE_TEST_SUITE_P(
    Choices, UnfinishedEditChoice,
    ::testing::Values(
        ChoiceCase{"Continue", [](TfmAbortEdit& d) { d.btDaleEditovat->click(); }, IDIGNORE},
        ChoiceCase{"Save", [](TfmAbortEdit& d) { d.btUlozit->click(); }, IDYES},
        ChoiceCase{"Cancel", [](TfmAbortEdit& d) { d.btZrusit->click(); }, IDCANCEL},
        ChoiceCase{"EscKeepsEditing", [](TfmAbortEdit& d) { QTest::keyClick(&d, Qt::Key_Escape); }, IDIGNORE},
        ChoiceCase{"EnterKeepsEditing", [](TfmAbortEdit& d) { QTest::keyClick(&d, Qt::Key_Return); }, IDIGNORE}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.Name); });

TEST(UnfinishedEdit, CountsDownAndCancelsOnTheLastTick)
{
    EnsureApp();
    TfmAbortEdit dialog;
    dialog.Setup(3, nullptr);
    QStringList shown;
    // The ticks are called by hand, so the countdown needs no waiting. From 3 the label goes
    // through 2 and 1 to 0, and the tick that reaches 0 also ends exec.
    WhenModal([&](QWidget*) {
        for (int i = 0; i < 3; ++i) {
            dialog.TimerTick();
            shown << dialog.laSec->text();
        }
    });
    EXPECT_EQ(dialog.exec(), IDCANCEL) << "as if Zrušit had been pressed";
    EXPECT_TRUE(dialog.IsTimedOut());
    EXPECT_EQ(shown, (QStringList{QStringLiteral("2 sec"), QStringLiteral("1 sec"), QStringLiteral("0 sec")}));
}

TEST(UnfinishedEdit, TheTimerRunsByItself)
{
    EnsureApp();
    TfmAbortEdit dialog;
    dialog.Setup(1, nullptr);
    // No callback closes the dialog here: exec returns only if the real timer ticks, after about
    // one second.
    EXPECT_EQ(dialog.exec(), IDCANCEL);
    EXPECT_EQ(dialog.Elapsed(), 1);
}

}  // namespace
}  // namespace pelorn::shell::test
