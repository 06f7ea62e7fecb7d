/*
 * Runs the account chart computation through its modal dialog and checks the table it returns, the
 * dates it writes back and the boxes it raises. Because ExecutePrepareUcRozvrh blocks until the
 * dialog ends, a test that has to act on the dialog queues its action with OnDialog beforehand. A
 * result is a table in the work database, read account by account through Value; a cancelled or
 * interrupted run gives null and must leave the work database without tables.
 */
#include "ledger/forms/QFPrepareUcRozvrh.h"

#include "LedgerFormsTestSupport.h"

#include "ledger/data/DataModLRozvrh.h"
#include "platform/dataset/TTable.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/WorkDatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace pelorn::ledger::test {
namespace {

// The journal of the document data (undated lines 501 / 211 of 181.50 in
// all) on a chart with stored values, and the dialog driven from a timer.
class PrepareDialog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The stored PSMD values, 1.0 and 10.0, differ from the journal's 181.50, so a result
        // shows whether it was taken from the chart or computed.
        for (const auto& [ucet, psmd] : {std::pair{"211", 1.0}, std::pair{"501", 10.0}})
            data.Db().exec(db::SqlBuilder::insert(
                QStringLiteral("Lrozvrh"), {QStringLiteral("Ucet"), QStringLiteral("TypUctu"), QStringLiteral("PSMD")},
                {QString::fromLatin1(ucet), QStringLiteral("A"), psmd}));
        source.Company = &data.Db();
        source.Work = &work.database();
        source.DruhPS = QStringLiteral("PS");
    }
    // Runs Action on the dialog once it is shown (and, with whileRunning,
    // only once its computation runs).
    void OnDialog(std::function<void(TfmPrepareUcRozvrh&)> action, bool whileRunning = false)
    {
        // The zero timer fires only once an event loop runs, which here is the dialog's own. Until
        // the dialog is up, or its computation has started, the call queues itself again, so call
        // OnDialog before the blocking function. The action is copied into the lambda.
        QTimer::singleShot(0, [this, action, whileRunning] {
            auto* dialog = qobject_cast<TfmPrepareUcRozvrh*>(QApplication::activeModalWidget());
            if (!dialog || (whileRunning && !dialog->Running())) {
                OnDialog(action, whileRunning);
                return;
            }
            action(*dialog);
        });
    }
    double Value(dataset::TTable& t, const QString& ucet, const char* field)
    {
        // Locate moves the table's cursor to the account. A missing account is reported here, but
        // the read below still happens.
        EXPECT_TRUE(t.Locate(QStringLiteral("Ucet"), ucet));
        return t.FieldByName(QLatin1String(field))->AsFloat();
    }

    // The order of the members matters: work takes its path from data, and source holds pointers
    // into both, so it is declared after them.
    TLedgerDocData data;
    db::WorkDatabase work{data.Path(QStringLiteral("WORK"))};
    shell::test::TRecordingBoxes boxes;
    TUcRozvrhSource source;
};

TEST_F(PrepareDialog, ModeOneComputesAtOnceAndGivesTheTable)
{
    QDate od, dd(2008, 12, 31);
    std::unique_ptr<dataset::TTable> t = ExecutePrepareUcRozvrh(source, od, dd, 1);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->TableName().startsWith(QStringLiteral("WROZVRH")));
    // With no start date the undated lines count as turnover, so 181.5 lands in ObratMD while PSMD
    // is 0.0 and not the 10.0 stored in the chart.
    EXPECT_EQ(Value(*t, QStringLiteral("501"), "ObratMD"), 181.5);
    EXPECT_EQ(Value(*t, QStringLiteral("501"), "PSMD"), 0.0);
    EXPECT_EQ(Value(*t, QStringLiteral("211"), "ObratD"), 181.5);
    EXPECT_FALSE(od.isValid());
    EXPECT_EQ(dd, QDate(2008, 12, 31));
    EXPECT_TRUE(boxes.Texts.isEmpty());
}

TEST_F(PrepareDialog, ConfirmedDatesAreWrittenBack)
{
    QDate od, dd;
    OnDialog([](TfmPrepareUcRozvrh& d) {
        EXPECT_TRUE(d.edDatumOd->text().isEmpty());  // a zero date leaves its edit empty
        d.edDatumOd->setText(QStringLiteral("1.1.2008"));
        d.edDatumDo->setText(QStringLiteral("31.3.2008"));
        d.btOK->click();
    });
    std::unique_ptr<dataset::TTable> t = ExecutePrepareUcRozvrh(source, od, dd, 0);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(od, QDate(2008, 1, 1));
    EXPECT_EQ(dd, QDate(2008, 3, 31));
    // Undated lines count as day 0: before the start, so opening balances.
    EXPECT_EQ(Value(*t, QStringLiteral("501"), "PSMD"), 181.5);
    // The same 181.50 that was turnover without a start date is now wholly in the opening balance,
    // so none of it may be counted twice.
    EXPECT_EQ(Value(*t, QStringLiteral("501"), "ObratMD"), 0.0);
}

TEST_F(PrepareDialog, BadDateIsRefusedAndStornoGivesNothing)
{
    QDate od(2008, 1, 1), dd(2008, 3, 31);
    OnDialog([this](TfmPrepareUcRozvrh& d) {
        d.edDatumOd->setText(QStringLiteral("35.13.2008"));
        // Day 35 of month 13 cannot be parsed: one box appears and the dialog stays open for a
        // correction.
        d.btOK->click();
        EXPECT_EQ(boxes.Texts.size(), 1);
        EXPECT_TRUE(d.isVisible());
        // A valid date this time, but 1 April lies after the end date of 31 March passed in, so
        // the order check raises the second box.
        d.edDatumOd->setText(QStringLiteral("1.4.2008"));
        d.btOK->click();
        EXPECT_EQ(boxes.Texts.size(), 2);
        EXPECT_EQ(boxes.Texts.last(), QStringLiteral("Počátek období leží za jeho koncem."));
        d.btStorno->click();
    });
    EXPECT_EQ(ExecutePrepareUcRozvrh(source, od, dd, 0), nullptr);
    // The edit held 1.4.2008 when the dialog was cancelled, yet the caller's date keeps its old
    // value: dates are handed back on confirmation only.
    EXPECT_EQ(od, QDate(2008, 1, 1));
    EXPECT_TRUE(work.database().tableNames().isEmpty());
}

TEST_F(PrepareDialog, ClosingWhileRunningAsksAndStops)
{
    QDate od, dd;
    // Waiting for Running() matters, since the question about interrupting belongs to a
    // computation in progress.
    OnDialog([](TfmPrepareUcRozvrh& d) { d.close(); }, true);
    EXPECT_EQ(ExecutePrepareUcRozvrh(source, od, dd, 1), nullptr);
    EXPECT_EQ(
        boxes.Texts,
        QStringList(QStringLiteral("Probíhá přepočet stavu účtů účetního rozvrhu.\nOpravdu chcete výpočet přerušit?")));
    EXPECT_TRUE(work.database().tableNames().isEmpty());
}

TEST_F(PrepareDialog, CurrentValuesOfferedOnlyForTheMonitoredPeriodWithoutFilter)
{
    source.SledovaneOd = QDate(2008, 1, 1);
    source.SledovaneDo = QDate(2008, 12, 31);
    TfmPrepareUcRozvrh dialog;
    // Prepare alone settles the check box, so the dialog is never shown here.
    dialog.Prepare(source, source.SledovaneOd, source.SledovaneDo, 0, {});
    EXPECT_TRUE(dialog.cbBezPrepoctu->isEnabled());
    EXPECT_TRUE(dialog.cbBezPrepoctu->isChecked());
    // Ending on 30 June instead of 31 December leaves the monitored period, and the box is
    // disabled as soon as the text changes.
    dialog.edDatumDo->setText(QStringLiteral("30.6.2008"));
    EXPECT_FALSE(dialog.cbBezPrepoctu->isEnabled());
    // The dates are the full monitored period again, so the filter alone must disable the box.
    dialog.Prepare(source, source.SledovaneOd, source.SledovaneDo, 0, QStringLiteral("Druh = 'PS'"));
    EXPECT_FALSE(dialog.cbBezPrepoctu->isEnabled());

    // Taken: the chart's stored values, the journal unread.
    QDate od = source.SledovaneOd, dd = source.SledovaneDo;
    std::unique_ptr<dataset::TTable> t = ExecutePrepareUcRozvrh(source, od, dd, 1);
    ASSERT_NE(t, nullptr);
    // 10.0 is the value SetUp stored for 501; reading the journal would have brought in its
    // 181.50.
    EXPECT_EQ(Value(*t, QStringLiteral("501"), "PSMD"), 10.0);
    EXPECT_EQ(Value(*t, QStringLiteral("501"), "ObratMD"), 0.0);
}

TEST(PrepareDialogNoFirma, NothingWithoutACompany)
{
    // This test has no fixture, so it must make sure of the application object itself.
    shell::test::EnsureApp();
    QDate od, dd;
    EXPECT_EQ(ExecutePrepareUcRozvrh(od, dd, 1), nullptr);
}

}  // namespace
}  // namespace pelorn::ledger::test
