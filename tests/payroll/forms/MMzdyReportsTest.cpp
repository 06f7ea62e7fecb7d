// The reports of the monthly wages window: the recapitulation chosen from
// its local menu takes the marked wages only; the official forms of its
// "Tiskopisy" and of the personnel window's run their shipped descriptions.
#include "data/DataModG.h"
#include "data/QDbFirma.h"
#include "foundation/FFileUtils.h"
#include "foundation/FMsgBoxes.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAskObdobi.h"
#include "framework/QFAskTestSupport.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/forms/EMMzdy.h"
#include "payroll/forms/EMZamest.h"
#include "payroll/forms/QMFormsCommands.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepPrint.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepTypes.h"
#include "reports/data/payroll/QRepMReports1.h"

#include <QAction>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>
#include <QScopeGuard>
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
    // Records the title, then runs the report and walks its main data set from the first row. A
    // row counts when its Popis equals an entry of Lines exactly, leading blank included, while
    // the figure is kept trimmed: " Počet mezd" with the total 1 becomes "Počet mezd|1".
    void Preview(reports::TReportRec& report) override
    {
        Previewed << report.GetTitle();
        dataset::TDataSet* ds = report.Run().MainDataSet;
        // A report without a main data set leaves its title alone and no figures.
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
        // The fixture's own module takes the place of the global one; the earlier pointer is kept
        // so that TearDown can put it back.
        m_dmG.SetFirmaKind(true, u"P"_s);
        m_dmGBefore = data::dmG;
        data::dmG = &m_dmG;
        reports::wages::RegisterPayrollReports1();
        reports::SetReportDatabase(QString(), m_shared.get());
        // The work database comes from the shared one on a server engine, and otherwise lives in a
        // folder below the temporary reports. Reports reach it under the name WORK, and the shared
        // database under the empty name.
        m_reportWork = Server() ? std::make_unique<db::WorkDatabase>(*m_shared)
                                : std::make_unique<db::WorkDatabase>(m_reports.path() + u"/work"_s);
        reports::SetReportDatabase(u"WORK"_s, &m_reportWork->database());
        reports::AttachReportWorkDatabase(m_shared.get());
        // The shipped recapitulation in the window's group.
        const QString group = m_reports.path() + u"/Mzdy/MesMzdy/MesMzdyZakladni"_s;
        // QFile::copy does not create folders, so the group's path has to exist first.
        QDir().mkpath(group);
        ASSERT_TRUE(QFile::copy(
            QStringLiteral(PELORN_SHIPPED_REPORTS) + u"/Mzdy/MesMzdy/MesMzdyZakladni/00100OS@Rekapitulace mezd.txt"_s,
            group + u"/00100OS@Rekapitulace mezd.txt"_s));
        // The order matters: the tree is built from the root folder just set, and the groups are
        // reloaded from that tree.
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
            // The output is a member of the fixture, so the reports must let go of it before the
            // fixture is destroyed.
            reports::SetReportOutput(nullptr);
            reports::SetReportsRootDir(QString());
            // Built again with the root emptied, so the groups of the temporary folder do not stay
            // for the next test.
            reports::BuildReportGroupTree();
            reports::AttachReportWorkDatabase(nullptr);
            // The registered databases are dropped before the work database one of them points to
            // is destroyed.
            reports::ClearReportDatabases();
            m_reportWork.reset();
            data::dmG = m_dmGBefore;
        }
        PayrollFilledTest::TearDown();
    }

    data::TdmG m_dmG;
    data::TdmG* m_dmGBefore = nullptr;
    // Declared before m_reportWork and so destroyed after it, since the work database may lie
    // inside this folder.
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
    // SetMarked acts on the current row, so the cursor must stand on wage 3 before it is marked.
    ASSERT_TRUE(m_payroll->taMzdy.Locate(u"Klic"_s, 3));
    m_payroll->taMzdy.MarkedRows().SetMarked(true);

    QMenu menu;
    window->RebuildReportsMenu(&menu);
    QAction* recap = nullptr;
    for (QAction* a : menu.actions())
        if (a->text() == u"Rekapitulace mezd (za období)"_s)
            recap = a;
    ASSERT_NE(recap, nullptr);
    // Arranged before the action is triggered, because the modal dialog holds up the trigger until
    // it is closed. The period from 1 February to 31 March covers all four wages, so the count of
    // 1 can come only from the mark.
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
    // The parentheses keep the comma inside the braces from splitting the macro's arguments; the
    // single title above needs none.
    EXPECT_EQ(m_output.Figures, (QStringList{u"Počet mezd|1"_s, u"Hrubá mzda|20000"_s}));
}

// The official forms of both windows' "Tiskopisy" run the shipped
// descriptions of their folders through the reports of their groups, a
// file whose name differs from the program's in case among them. The
// entries' routines are replaced by one that keeps the report it ran.
TEST_P(MMzdyReports, TheShippedFormsRunFromTheWindowsMenus)
{
    // The routines below stay in the shared registry after the test, so the list they write to
    // must be static. It is cleared because the test runs once for each engine.
    static QStringList ran;
    ran.clear();
    for (int type : {4126, 4129, 4259, 4261, 4265})
        reports::TReportTypes::Instance().Add(type, [](reports::TrppInfo& info) {
            ran << info.Report->FileName();
            return false;
        });
    QTemporaryDir program;
    ASSERT_TRUE(program.isValid());
    data::SetProgramDir(program.path());
    // Runs on every way out, a failed ASSERT included, and before the temporary folder declared
    // above it is removed.
    const auto restore = qScopeGuard([] {
        data::SetProgramDir({});
        reports::SetReportsRootDir(QString());
    });
    // A copy that brought nothing stops the test here instead of showing up later as hidden menu
    // items.
    ASSERT_GT(
        CopyDirTree(QStringLiteral(PELORN_SHIPPED_REPORTS) + u"/Mzdy"_s, QDir(data::ReportsDir()).filePath(u"Mzdy"_s)),
        0);
    const QString personnel = QDir(data::ReportsDir()).filePath(u"Mzdy/Personalistika/MPTiskopisy"_s);
    const QString certificate = u"02010FS@JCPRVN@FORMULÁŘ POTVRZENÍ O ZAMĚSTNÁNÍ.txt"_s;
    ASSERT_TRUE(QFile::rename(QDir(personnel).filePath(u"02010FS@JCPRVN@Formulář potvrzení o zaměstnání.txt"_s),
                              QDir(personnel).filePath(certificate)));
    // SetUp pointed the reports at its own folder, so the root, the tree and the groups are all
    // set again for the copied descriptions.
    reports::SetReportsRootDir(data::ReportsDir());
    reports::BuildReportGroupTree();
    reports::ReloadReportGroups();
    shell::test::TRecordingBoxes boxes;

    EXPECT_FALSE(ShowMZamestForm());
    Flush();
    TfmMZamest* zamest = fmMZamest.data();
    ASSERT_NE(zamest, nullptr);
    // Brings the items in line with the files present, so it must come after the copy and the
    // reload. Each item is then triggered in menu order.
    zamest->UpdateTiskopisy();
    ASSERT_TRUE(zamest->miTiskopisy()->menuAction()->isVisible());
    for (QAction* item : zamest->miTiskopisy()->actions()) {
        EXPECT_TRUE(item->isVisible()) << item->text().toStdString();
        item->trigger();
        Flush();
    }
    EXPECT_FALSE(ShowMMzdyForm());
    Flush();
    TfmMMzdy* mzdy = fmMMzdy.data();
    ASSERT_NE(mzdy, nullptr);
    mzdy->UpdateMenuItems();
    for (const char16_t* name : {u"miTskpELDP", u"miTskpPOP", u"miTskpVD"}) {
        QAction* item = mzdy->MenuItem(QString::fromUtf16(name));
        ASSERT_NE(item, nullptr);
        EXPECT_TRUE(item->isVisible());
        item->trigger();
        Flush();
    }
    // The order is that of the triggers: two forms of the personnel window, then ELDP, POP and VD.
    // FileName gives no folder, so the first and the last of these three look the same. The
    // certificate is expected under the name on the disk, not the one the program spells.
    EXPECT_EQ(ran, (QStringList{u"01090FS@JCPRVN@Přihláška k nemocenskému pojištění - odhláška.txt"_s, certificate,
                                u"103000OS@JCPRVN@Naplnění tiskopisu.txt"_s,
                                u"103200OS@JCPRVN@Naplnění tiskopisu vz. 16.txt"_s,
                                u"103000OS@JCPRVN@Naplnění tiskopisu.txt"_s}));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'\n').toStdString();
}

PELORN_DATA_BOTH_ENGINES(MMzdyReports);

}  // namespace
}  // namespace pelorn::payroll::test
