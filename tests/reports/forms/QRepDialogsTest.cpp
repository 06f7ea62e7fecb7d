#include "reports/forms/QRepDialogs.h"

#include "data/QReportsIni.h"
#include "foundation/forms/FStdCtrls.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "tests/framework/FrameworkTestSupport.h"
#include "tests/framework/QFAskTestSupport.h"

#include <QDir>
#include <QLabel>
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
    T* c = w->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

class ReportDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureApp();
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
        QTest::keyClick(w, Qt::Key_Escape);
    });
    int year = 0;
    EXPECT_FALSE(AskReportYear(year, QString()));
    EXPECT_EQ(StoredReportYear(), 2007);

    WhenModal([](QWidget* w) {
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

    TStepWalk stopped = walk;
    stopped.Counter = 0;
    stopped.Step = [&steps](TStepWalk&) { return ++steps < 8; };
    EXPECT_FALSE(StepRunner().Run(stopped));
    EXPECT_EQ(steps, 8);
}

}  // namespace
}  // namespace pelorn::reports
