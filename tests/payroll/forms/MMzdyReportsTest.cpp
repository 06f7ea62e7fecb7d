// The reports of the monthly wages window: the recapitulation chosen from
// its local menu takes the marked wages only.
#include "data/DataModG.h"
#include "foundation/FMsgBoxes.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAskObdobi.h"
#include "framework/QFAskTestSupport.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/forms/EMMzdy.h"
#include "payroll/forms/QMFormsCommands.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepPrint.h"
#include "reports/data/QRepRun.h"
#include "reports/data/payroll/QRepMReports1.h"

#include <QAction>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using shell::test::Flush;

// Keeps, for each previewed report, its title and the figures of the lines
// asked for: "text|Celkem".
class TRecapOutput : public reports::TReportOutput {
public:
    void Preview(reports::TReportRec& report) override
    {
        Previewed << report.GetTitle();
        dataset::TDataSet* ds = report.Run().MainDataSet;
        if (!ds)
            return;
        for (ds->First(); !ds->Eof(); ds->Next()) {
            const QString text = ds->FieldByName(u"Popis"_s)->AsString();
            if (Lines.contains(text))
                Figures << text.trimmed() + u"|"_s + ds->FieldByName(u"Celkem"_s)->AsString().trimmed();
        }
    }
    void Print(reports::TReportRec&, const QString&, int) override {}
    void WritePdf(reports::TReportRec&, const QString&) override {}
    void GridReport(reports::TReportRec&, dataset::TDataSet&, const QString&, const QString&, bool,
                    const QString&) override
    {
    }
    QStringList Lines = {u" Počet mezd"_s, u" Hrubá mzda"_s};
    QStringList Previewed, Figures;
};

class MMzdyReports : public PayrollFilledTest {
protected:
    void SetUp() override
    {
        PayrollFilledTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_dmG.SetFirmaKind(true, u"P"_s);
        m_dmGBefore = data::dmG;
        data::dmG = &m_dmG;
        reports::wages::RegisterPayrollReports1();
        reports::SetReportDatabase(QString(), m_shared.get());
        m_reportWork = Server() ? std::make_unique<db::WorkDatabase>(*m_shared)
                                : std::make_unique<db::WorkDatabase>(m_reports.path() + u"/work"_s);
        reports::SetReportDatabase(u"WORK"_s, &m_reportWork->database());
        reports::AttachReportWorkDatabase(m_shared.get());
        // The shipped recapitulation in the window's group.
        const QString group = m_reports.path() + u"/Mzdy/MesMzdy/MesMzdyZakladni"_s;
        QDir().mkpath(group);
        ASSERT_TRUE(QFile::copy(
            QStringLiteral(PELORN_SHIPPED_REPORTS) + u"/Mzdy/MesMzdy/MesMzdyZakladni/00100OS@Rekapitulace mezd.txt"_s,
            group + u"/00100OS@Rekapitulace mezd.txt"_s));
        reports::SetReportsRootDir(m_reports.path());
        reports::BuildReportGroupTree();
        reports::ReloadReportGroups();
        reports::SetReportOutput(&m_output);
        m_main = std::make_unique<shell::test::TFakeMain>();
        m_main->Window.show();
        RegisterPayrollFormsCommands();
    }
    void TearDown() override
    {
        if (m_main) {
            for (QMdiSubWindow* sub : m_main->Area->subWindowList())
                if (auto* form = qobject_cast<shell::TfmAbs*>(sub->widget()))
                    shell::FreeForm(form);
            Flush();
            UnregisterPayrollFormsCommands();
            m_main.reset();
            reports::SetReportOutput(nullptr);
            reports::SetReportsRootDir(QString());
            reports::BuildReportGroupTree();
            reports::AttachReportWorkDatabase(nullptr);
            reports::ClearReportDatabases();
            m_reportWork.reset();
            data::dmG = m_dmGBefore;
        }
        PayrollFilledTest::TearDown();
    }

    data::TdmG m_dmG;
    data::TdmG* m_dmGBefore = nullptr;
    QTemporaryDir m_reports;
    std::unique_ptr<db::WorkDatabase> m_reportWork;
    TRecapOutput m_output;
    std::unique_ptr<shell::test::TFakeMain> m_main;
};

// One of the four wages of February and March marked: the recapitulation
// of the menu, asked for both months, counts that wage alone.
TEST_P(MMzdyReports, TheMenusRecapitulationTakesTheMarkedWages)
{
    EXPECT_FALSE(ShowMMzdyForm());
    Flush();
    TfmMMzdy* window = fmMMzdy.data();
    ASSERT_NE(window, nullptr);
    ASSERT_TRUE(m_payroll->taMzdy.Locate(u"Klic"_s, 3));
    m_payroll->taMzdy.MarkedRows().SetMarked(true);

    QMenu menu;
    window->RebuildReportsMenu(&menu);
    QAction* recap = nullptr;
    for (QAction* a : menu.actions())
        if (a->text() == u"Rekapitulace mezd (za období)"_s)
            recap = a;
    ASSERT_NE(recap, nullptr);
    shell::test::WhenModal([](QWidget* w) {
        auto* d = qobject_cast<shell::TfmAskObdobi*>(w);
        ASSERT_NE(d, nullptr);
        d->dtpOd->setDate(QDate(2008, 2, 1));
        d->dtpDo->setDate(QDate(2008, 3, 31));
        d->btOK->click();
    });
    recap->trigger();
    Flush();
    EXPECT_EQ(m_output.Previewed, QStringList{u"Rekapitulace mezd"_s});
    EXPECT_EQ(m_output.Figures, (QStringList{u"Počet mezd|1"_s, u"Hrubá mzda|20000"_s}));
}

PELORN_DATA_BOTH_ENGINES(MMzdyReports);

}  // namespace
}  // namespace pelorn::payroll::test
