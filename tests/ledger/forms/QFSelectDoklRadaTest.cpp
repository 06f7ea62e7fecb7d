/*
 * Checks how a document series is chosen from a modal list that the ledger reaches through an
 * installed handler. Answer is called first to queue the user's reaction, then SelectDoklRada
 * opens the list and blocks until that reaction ends it. On the way the reaction copies the title,
 * lines and button state into the fixture, where the test compares them after the call.
 */
#include "ledger/forms/QFSelectDoklRada.h"

#include "ledger/data/LedgerTestSupport.h"

#include "framework/FrameworkTestSupport.h"
#include "framework/QFAskTestSupport.h"
#include "framework/QFMsgList.h"

#include <QListWidget>
#include <QPushButton>

#include <gtest/gtest.h>

namespace pelorn::ledger::test {
namespace {

// The series of a company: "PP" and "P" of the cash book, "B" of the bank;
// the ledger chooses among them through the installed list.
class LedgerSeriesChoice : public LedgerTest {
protected:
    void SetUp() override
    {
        shell::test::EnsureApp();
        LedgerTest::SetUp();
        // The base class may have skipped or failed, and then there is no ledger data to add
        // series to.
        if (IsSkipped() || HasFatalFailure())
            return;
        // PP is added before P although the list is expected to show P first, so the order can't
        // come from insertion. B belongs to another agenda and must stay out of the cash list.
        AddSeries(QStringLiteral("PP"), QStringLiteral("1"), QStringLiteral("P"));
        AddSeries(QStringLiteral("P"), QStringLiteral("1"), QStringLiteral("P"));
        AddSeries(QStringLiteral("B"), QStringLiteral("1"), QStringLiteral("B"));
        InstallSelectDoklRada();
    }
    void TearDown() override
    {
        // The handler is static and outlives the fixture, so it is cleared for the tests that
        // follow.
        TdmL::SetSelectDoklRadaHandler({});
        LedgerTest::TearDown();
    }
    // Answers the list: picks line Row and presses OK, or cancels for -1.
    void Answer(int row)
    {
        shell::test::WhenModal([this, row](QWidget* modal) {
            auto* list = qobject_cast<shell::TfmMsgList*>(modal);
            if (!list) {
                // Some other modal window is closed, since leaving it open would block the test.
                modal->close();
                return;
            }
            title = list->windowTitle();
            lines = list->Messages();
            // Read before a row is picked below, so it shows the state the list opened with.
            okEnabled = list->btOpravit->isEnabled();
            if (row < 0) {
                list->btIgnorovat->click();
                return;
            }
            list->lbMsgs->setCurrentRow(row);
            list->btOpravit->click();
        });
    }

    QString title;
    QStringList lines;
    bool okEnabled = false;
};

INSTANTIATE_TEST_SUITE_P(Sqlite, LedgerSeriesChoice, ::testing::Values(data::test::Engine::Sqlite),
                         data::test::engineName);

TEST_P(LedgerSeriesChoice, TheListShowsTheAgendasSeriesAndGivesTheChosenOne)
{
    QString rada = QStringLiteral("x");
    // Rows count from 0, so row 1 is the second line, PP.
    Answer(1);
    EXPECT_TRUE(m_ledger->SelectDoklRada(QStringLiteral("pokladny"), QStringLiteral("P"), rada));
    EXPECT_EQ(rada, QStringLiteral("PP"));
    EXPECT_EQ(title, QStringLiteral("Vyberte dokladovou řadu pokladny"));
    // The shorter code is padded to the width of the longest: "P" gets one space to line up with
    // "PP".
    EXPECT_EQ(lines, (QStringList{QStringLiteral("P  ... Řada P"), QStringLiteral("PP ... Řada PP")}));
    EXPECT_TRUE(okEnabled) << "the first line is selected at once";

    Answer(-1);
    EXPECT_FALSE(m_ledger->SelectDoklRada(QStringLiteral("pokladny"), QStringLiteral("P"), rada));
    // The variable still held PP from the first choice, so cancelling must clear it.
    EXPECT_TRUE(rada.isEmpty());
}

TEST_P(LedgerSeriesChoice, AnAgendaWithoutSeriesOffersNothingToConfirm)
{
    QString rada;
    Answer(-1);
    EXPECT_FALSE(m_ledger->SelectDoklRada(QStringLiteral("interních dokladů"), QStringLiteral("ID"), rada));
    EXPECT_TRUE(lines.isEmpty());
    EXPECT_FALSE(okEnabled);
    EXPECT_TRUE(rada.isEmpty());
}

}  // namespace
}  // namespace pelorn::ledger::test
