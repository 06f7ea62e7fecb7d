/*
 * Drives the report dialogs as a user would and checks what is left in storage after OK and after
 * Storno. A test first hands WhenModal a script that reads, fills and closes the window, and then
 * makes the call that opens it, since that call returns only when the window is closed. Results
 * are then read back from the ini file or the stored-value functions, not from the widgets.
 */
#include "reports/forms/QRepDialogs.h"

#include "data/QReportsIni.h"
#include "foundation/FExIniFiles.h"
#include "foundation/forms/FStdCtrls.h"
#include "framework/QFAskStrAndMemo.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "tests/framework/FrameworkTestSupport.h"
#include "tests/framework/QFAskTestSupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pelorn::reports {
namespace {

using shell::test::EnsureApp;
using shell::test::WhenModal;

template <class T>
T* Child(QWidget* w, const char* name)
{
    // The name and the class have to match together: a child of this name but of another type
    // counts as missing and is reported under the name.
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

class ReportDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
        // The ini name is set before the dialogs are installed and lies in the temporary
        // directory, so nothing here reads or writes the user's own settings.
        data::SetReportsIniFileName(QDir(m_dir.path()).filePath(QStringLiteral("Reports.Ini")));
        InstallReportDialogs();
    }
    void TearDown() override
    {
        UninstallReportDialogs();
        data::SetReportsIniFileName(QString());
    }
    QTemporaryDir m_dir;
};

TEST_F(ReportDialogs, YearQuestionRemembersWhatWasTypedAlsoAfterStorno)
{
    WhenModal([](QWidget* w) {
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Zadejte rok"));
        EXPECT_EQ(Child<QLabel>(w, "la1")->text(), QStringLiteral("Rok pro zpracování"));
        Child<TFEdit>(w, "ed0")->setText(QStringLiteral("2007"));
        // Escape is the Storno path; the year typed just before it must be stored all the same.
        QTest::keyClick(w, Qt::Key_Escape);
    });
    int year = 0;
    EXPECT_FALSE(AskReportYear(year, QString()));
    EXPECT_EQ(StoredReportYear(), 2007);

    WhenModal([](QWidget* w) {
        // The second window opens with 2007 already filled in and Return accepts it untouched, so
        // the year returned can only come from what was remembered.
        EXPECT_EQ(Child<TFEdit>(w, "ed0")->text(), QStringLiteral("2007"));
        QTest::keyClick(w, Qt::Key_Return);
    });
    EXPECT_TRUE(AskReportYear(year, QStringLiteral("Rok")));
    EXPECT_EQ(year, 2007);
}

TEST_F(ReportDialogs, WalksRunUnderTheProgressWindow)
{
    int steps = 0;
    TStepWalk walk;
    walk.Caption = QStringLiteral("Příprava dat");
    walk.Action = QStringLiteral("Probíhá příprava dat pro sestavu");
    walk.Maximum = 5;
    walk.Step = [&steps](TStepWalk&) {
        ++steps;
        return true;
    };
    EXPECT_TRUE(StepRunner().Run(walk));
    EXPECT_EQ(steps, 5);

    // The copy is taken after the first run, so its Counter is put back to 0 before it is walked.
    TStepWalk stopped = walk;
    stopped.Counter = 0;
    // The count goes on from 5: calls six and seven return true, the eighth gives 8 < 8, which is
    // false, and the walk ends after three of its five steps.
    stopped.Step = [&steps](TStepWalk&) { return ++steps < 8; };
    EXPECT_FALSE(StepRunner().Run(stopped));
    EXPECT_EQ(steps, 8);
}

// The request letter through its dialog: the subject and body kept from
// the last letter are offered, the body focused when a subject is known;
// OK keeps what was written (the body as UTF-8 in the user's file of the
// company), Storno keeps the letter as it was.
TEST_F(ReportDialogs, RequestLetterOffersAndKeepsSubjectAndBody)
{
    {
        TExIniFile ini(data::ReportsIniFileName());
        ini.WriteString(QStringLiteral("AskText"), QStringLiteral("Zadost"), QStringLiteral("Žádost o sdělení"));
        ini.UpdateFile();
    }
    QFile stored(RequestLetterFileName());
    ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
    stored.write(QStringLiteral("Vážení,\nžádáme o sdělení.").toUtf8());
    stored.close();

    WhenModal([](QWidget* w) {
        auto* d = qobject_cast<shell::TfmAskStrAndMemo*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->feStr->text(), QStringLiteral("Žádost o sdělení"));
        EXPECT_EQ(d->Memo->toPlainText(), QStringLiteral("Vážení,\nžádáme o sdělení."));
        EXPECT_EQ(d->focusWidget(), d->Memo);
        d->feStr->setText(QStringLiteral("Žádost o prodloužení lhůty"));
        d->Memo->setPlainText(QStringLiteral("Vážení,\nžádáme o prodloužení lhůty do 31. 3."));
        d->btOK->click();
    });
    ASSERT_TRUE(AskRequestLetter());
    // A new ini object reads the file again, so the check sees what was really written.
    EXPECT_EQ(TExIniFile(data::ReportsIniFileName())
                  .ReadString(QStringLiteral("AskText"), QStringLiteral("Zadost"), QString()),
              QStringLiteral("Žádost o prodloužení lhůty"));
    EXPECT_EQ(StoredRequestLetterBody(), QStringLiteral("Vážení,\nžádáme o prodloužení lhůty do 31. 3."));

    WhenModal([](QWidget* w) {
        auto* d = qobject_cast<shell::TfmAskStrAndMemo*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->feStr->text(), QStringLiteral("Žádost o prodloužení lhůty"));
        // Both fields are changed before Storno, so a dialog that stored either of them on closing
        // would fail the checks below.
        d->feStr->setText(QStringLiteral("Jiná věc"));
        d->Memo->clear();
        d->btCancel->click();
    });
    EXPECT_FALSE(AskRequestLetter());
    EXPECT_EQ(TExIniFile(data::ReportsIniFileName())
                  .ReadString(QStringLiteral("AskText"), QStringLiteral("Zadost"), QString()),
              QStringLiteral("Žádost o prodloužení lhůty"));
    EXPECT_EQ(StoredRequestLetterBody(), QStringLiteral("Vážení,\nžádáme o prodloužení lhůty do 31. 3."));
}

}  // namespace
}  // namespace pelorn::reports
