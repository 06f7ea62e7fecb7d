// The progress window of a company's conversion on the offscreen platform:
// the work is the tests' own run through the conversion's callbacks.
#include "exchange/forms/QFPrgsImport.h"

#include "data/QGConversionRun.h"
#include "foundation/FMsgBoxes.h"
#include "framework/FrameworkTestSupport.h"

#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>

#include <gtest/gtest.h>

namespace pelorn::exchange::forms {
namespace {

using namespace Qt::Literals::StringLiterals;

// Answers the questions from a list (Cancel once it is used up).
class TAnswers : public TMsgBoxHandler {
public:
    TAnswers() : m_previous(SetMsgBoxHandler(this)) {}
    ~TAnswers() override { SetMsgBoxHandler(m_previous); }
    int Show(const QString&, const QString& text, int) override
    {
        texts << text;
        return answers.isEmpty() ? IDCANCEL : answers.takeFirst();
    }
    void BringToFront() override {}
    QList<int> answers;
    QStringList texts;

private:
    TMsgBoxHandler* m_previous;
};

class PrgsImport : public ::testing::Test {
protected:
    void SetUp() override { shell::test::EnsureApp(); }

    // One module of the run: its announcement, one table of Records
    // records, its end. At record StornoAt the user presses Storno.
    bool Module(int index, const QString& caption, int records, int stornoAt = -1)
    {
        if (m_run.ModuleProgress)
            m_run.ModuleProgress(index, caption, false);
        if (!m_run.Table(0, 1, QString()) || !m_run.Table(1, 1, u"Ldruhy.000"_s))
            return false;
        if (!m_run.Record(0, records, QString()))
            return false;
        for (int r = 1; r <= records; ++r) {
            if (r == stornoAt)
                m_window->btStorno->click();
            if (!m_run.Record(r, records, u"Ldruhy.000"_s))
                return false;
        }
        if (m_run.ModuleProgress)
            m_run.ModuleProgress(index, caption, true);
        return true;
    }
    void Run(std::function<bool()> work, bool closeWhenDone = false)
    {
        m_window.reset(shell::CreateForm<TfmPrgsImport>());
        m_window->Setup(m_run, std::move(work), closeWhenDone);
        m_window->show();
        for (int i = 0; i < 20 && !m_window->Finished(); ++i)
            shell::test::Flush();
        ASSERT_TRUE(m_window->Finished());
    }

    data::TConversionRun m_run;
    shell::TFormPtr<TfmPrgsImport> m_window;
};

// The modules are listed as they start and checked as they end; the
// counters read the last record of the table and fit its text; success
// closes the window when asked to.
TEST_F(PrgsImport, ModulesAndCounters)
{
    Run([&] { return Module(1, u"Seznamy"_s, 1200) && Module(2, u"Účetnictví"_s, 3); });
    EXPECT_EQ(m_window->ModuleLines(), (QStringList{u"[x] Seznamy"_s, u"[x] Účetnictví"_s}));
    EXPECT_EQ(m_window->laTable->text(), u"Import byl úspěšně proveden."_s);
    EXPECT_TRUE(m_window->btOK->isEnabled());
    EXPECT_FALSE(m_window->btStorno->isEnabled());
    EXPECT_TRUE(m_window->isVisible());
    shell::test::SaveScreenshot(m_window.get(), u"PrgsImport-done"_s);

    // A long table: the counter reads 1200/1200 and was fitted to that text.
    Run([&] { return Module(1, u"Seznamy"_s, 1200); });
    EXPECT_EQ(m_window->laRecNo->text(), u"1200/1200"_s);
    EXPECT_GE(m_window->laRecNo->width(), m_window->laRecNo->fontMetrics().horizontalAdvance(u"1200/1200"_s));
    EXPECT_EQ(m_window->pbRecNo->value(), 1200);
    EXPECT_EQ(m_window->laTabNo->text(), u"1/1"_s);

    Run([&] { return Module(1, u"Seznamy"_s, 2); }, true);
    EXPECT_FALSE(m_window->isVisible());
}

// While a module runs: the line stays bold with " ..."; the outcome of the
// run is its status text.
TEST_F(PrgsImport, RunningModuleAndFailure)
{
    QStringList during;
    Run([&] {
        m_run.ModuleProgress(1, u"Seznamy"_s, false);
        during = m_window->ModuleLines();
        shell::test::SaveScreenshot(m_window.get(), u"PrgsImport-running"_s);
        m_run.RecordFailure(u"Ldruhy.000"_s, u"Zápis selhal."_s);
        return false;
    });
    EXPECT_EQ(during, QStringList{u"<b>Seznamy ...</b>"_s});
    EXPECT_EQ(m_window->ModuleLines(), QStringList{u"<b>Seznamy ...</b>"_s});
    EXPECT_EQ(m_window->laTable->text(), u"Import skončil s chybou."_s);
    EXPECT_TRUE(m_window->btOK->isEnabled());

    // An exception of the work ends it the same way, in the run's protocol.
    m_run.StartCompany();
    Run([]() -> bool { throw Exception(u"Nečekaná chyba."_s); });
    EXPECT_EQ(m_window->laTable->text(), u"Import skončil s chybou."_s);
    EXPECT_TRUE(m_run.Lines().join(u'\n').contains(u"Nečekaná chyba."_s)) << m_run.Lines().join(u'\n').toStdString();
}

// Storno is read by the next callback, which asks the cancel question:
// Storno goes on, No stops the company, Yes stops everything. The module
// under way keeps its running line and no later module starts.
TEST_F(PrgsImport, StornoAsksAndStops)
{
    struct Case {
        const char* name;
        QList<int> answers;
        bool stopped;
        bool stopAll;
    };
    const Case cases[] = {
        {"Storno goes on", {IDCANCEL}, false, false},
        {"No stops the company", {IDNO}, true, false},
        {"Yes stops everything", {IDYES}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_run.StartCompany();
        m_run.StopAll = false;
        TAnswers answers;
        answers.answers = c.answers;
        Run([&] { return Module(1, u"Seznamy"_s, 10, 4) && Module(2, u"Účetnictví"_s, 2); });
        ASSERT_EQ(answers.texts.size(), 1);
        EXPECT_TRUE(answers.texts.first().startsWith(u"Chcete ukončit převod všech dat?"_s));
        EXPECT_EQ(m_run.Stopped(), c.stopped);
        EXPECT_EQ(m_run.StopAll, c.stopAll);
        if (c.stopped) {
            EXPECT_EQ(m_window->ModuleLines(), QStringList{u"<b>Seznamy ...</b>"_s});
            EXPECT_EQ(m_window->laTable->text(), u"Import byl přerušen."_s);
            EXPECT_EQ(m_window->laRecNo->text(), u"3/10"_s);
        } else {
            EXPECT_EQ(m_window->ModuleLines(), (QStringList{u"[x] Seznamy"_s, u"[x] Účetnictví"_s}));
            EXPECT_EQ(m_window->laTable->text(), u"Import byl úspěšně proveden."_s);
        }
    }
}

// The run starts once: a start while it runs, or after it ended, is refused.
TEST_F(PrgsImport, StartsOnce)
{
    int runs = 0;
    Run([&] {
        ++runs;
        m_window->StartImport();
        return true;
    });
    m_window->StartImport();
    EXPECT_EQ(runs, 1);
}

}  // namespace
}  // namespace pelorn::exchange::forms
