// The payroll's form entries run from the reports offscreen: the entry's
// rows in "Vytvoření formuláře", a row chosen and "&Vytvořit" pressed, the
// form opened in the form window from its shipped definition with the
// values in their sections, stored by Apply as a new row of the company's
// forms, the creation window left open for the next row; the details of
// the employment certificate bound to the chosen employee; the insurer
// columns of the health insurers' overviews.
#include "forms-official/forms/QFKDefTskp.h"
#include "forms-official/forms/QFKTskpManager.h"
#include "forms-official/forms/QFRCreateTskp.h"
#include "forms-official/forms/QTskpMainLink.h"

#include "admin/update/QGUpdCatalog.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "forms-official/data/QTskpDb.h"
#include "foundation/forms/FDBGrids.h"
#include "framework/FrameworkTestSupport.h"
#include "office/data/DataModK.h"
#include "payroll/PayrollTestSupport.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "reports/data/payroll-forms/QRepMTskp.h"
#include "tests/data/DataTestSupport.h"

#include <QAbstractItemModel>
#include <QDir>
#include <QMdiArea>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;
using shell::test::Flush;

// Answers the date question with 20.1.2009.
class TFormDateQuestion : public reports::TReportQuestions {
public:
    bool AskDateTime(const QString&, const QString&, QDateTime& date) override
    {
        // The null QTime makes Qt take the start of the day, so the answer is 20 January at
        // midnight. The contract test expects this very date, as "20.1.2009", in the form's field
        // Dne.
        date = QDateTime(QDate(2009, 1, 20), QTime());
        return true;
    }
    // Every other question is answered with false and its output arguments stay untouched, as if
    // the user had cancelled.
    bool AskInteger(const QString&, const QString&, int&) override { return false; }
    bool AskText(const QString&, const QString&, QString&, int) override { return false; }
    bool AskTwoDates(const QString&, const QString&, QDateTime&, const QString&, QDateTime&) override { return false; }
    bool PickLine(const QString&, const QStringList&, QString&) override { return false; }
    bool AskYesNo(const QString&, const QString&) override { return false; }
};

// Builds the ledger, the office data module, a fake main window and a one-group report tree for
// each test. Several pieces are registered globally by raw pointer, so TearDown has to unregister
// them before the members are destroyed.
class PayrollFormWindow : public payroll::test::PayrollFilledTest {
protected:
    void SetUp() override
    {
        shell::test::EnsureApp();
        PayrollFilledTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it is
        // checked here before m_ledger and the databases are used.
        if (IsSkipped() || HasFatalFailure())
            return;
        data::CurrentUser->SetRight(data::FirmaAll, data::EntityMesicniMzdy, true, data::RightFull);
        data::CurrentUser->SetRight(data::FirmaAll, kEntityTiskopisy, true, data::RightFull);
        for (int right : {kRightTskpNew, kRightTskpOpenSave})
            data::CurrentUser->SetRight(data::FirmaAll, kEntityTiskopisy, true, right);
        m_office = std::make_unique<office::TdmK>(*m_ledger);
        QString error;
        // A failure here leaves SetUp with m_main and m_root still null, and googletest still
        // calls TearDown, which therefore has to cope with null members.
        ASSERT_TRUE(m_office->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
        m_office->SetTableConfirmations(false, false);
        m_main = std::make_unique<shell::test::TFakeMain>();
        m_boxes = std::make_unique<shell::test::TRecordingBoxes>();
        InstallTskpDefinitions();

        reports::payroll_forms::RegisterPayrollForms();
        InstallPayrollFormWindows();
        reports::SetReportDatabase(QString(), m_shared.get());
        reports::SetReportsRootDir(m_reports.path());
        // The report code gets the address of a member of this fixture, so TearDown sets it back
        // to nullptr.
        reports::SetReportQuestions(&m_questions);
        m_root = std::make_unique<reports::TReportGroup>(QString(), QString(), QString(), nullptr, false, false);
        // The group carries the name of the folder that Run writes its definitions to and the name
        // that Run passes to FindGroup, so the three must stay equal.
        m_root->AddSubgroup(u"Mzdy"_s, u"Mzdy"_s, QString());
    }
    void TearDown() override
    {
        // findChildren returns a list of its own, so freeing the forms does not disturb the loop.
        // The forms go first, while the main window that owns them still exists; m_main is null
        // when SetUp stopped early.
        for (TfmKAbsTskp* form : m_main ? m_main->Window.findChildren<TfmKAbsTskp*>() : QList<TfmKAbsTskp*>())
            shell::FreeForm(form);
        if (fmKTiskopisy)
            shell::FreeForm(fmKTiskopisy);
        if (forms_official::CreateTskpWindow())
            shell::FreeForm(forms_official::CreateTskpWindow());
        Flush();
        RemovePayrollFormWindows();
        reports::SetReportQuestions(nullptr);
        m_root.reset();
        reports::SetReportsRootDir(QString());
        reports::ClearReportDatabases();
        m_boxes.reset();
        m_main.reset();
        m_office.reset();
        // The base comes last because m_office was built on the ledger, which belongs to the base
        // fixture.
        PayrollFilledTest::TearDown();
    }
    // Runs the entry of the report type; a form entry prints nothing.
    void Run(int type, const QString& source)
    {
        // Both markers take the type, so 4128 gives "14128OS@Mzdy 4128.txt". The same name then
        // serves to find the report in the group.
        const QString file = u"1%1OS@Mzdy %1.txt"_s.arg(type);
        data::test::WriteFile(QDir(m_reports.path()).filePath(u"Mzdy/"_s + file),
                              "[Nastaveni]\r\nTyp=" + QByteArray::number(type) +
                                  "\r\nZdrojOznacenychZaznamu=taZamest\r\n[Data]\r\nZdroj=" + source.toUtf8() + "\r\n");
        // The tree learns of the new file only by reloading, so this has to follow the writing and
        // precede FindReport.
        m_root->Reload(reports::TReportCompany::Of(u'J'));
        reports::TReportRec* report = m_root->FindGroup(u"Mzdy"_s)->FindReport(file);
        // A fatal assertion leaves only Run, not the calling test, which is why the tests check
        // the creation window for null themselves.
        ASSERT_NE(report, nullptr);
        report->BeginPrepare();
        EXPECT_FALSE(report->Prepare({}));
        Flush();
    }
    // Leaves the cursor of the window's query on the employee's row, which is how the following
    // click on the button knows the row. The key is trimmed before comparing, so padding does not
    // matter. A missing row is a non-fatal failure: the cursor then stands at the end and the test
    // goes on.
    static void Choose(TfmRCreateTskp& window, const QString& prac)
    {
        dataset::TQuery& rows = window.qMaster();
        for (rows.First(); !rows.Eof(); rows.Next())
            if (rows.FieldByName(u"Prac"_s)->AsString().trimmed() == prac)
                return;
        ADD_FAILURE() << "no row " << prac.toStdString();
    }
    static QStringList Headers(TfmRCreateTskp& window)
    {
        QStringList headers;
        // The captions come from the model, not from the view, so a column hidden in the grid
        // would be listed too.
        for (int c = 0; c < window.FDBGrid1->model()->columnCount(); ++c)
            headers << window.FDBGrid1->model()->headerData(c, Qt::Horizontal).toString();
        return headers;
    }
    QList<TfmKDefTskp*> FormWindows() const { return m_main->Window.findChildren<TfmKDefTskp*>(); }

    std::unique_ptr<office::TdmK> m_office;
    std::unique_ptr<shell::test::TFakeMain> m_main;
    std::unique_ptr<shell::test::TRecordingBoxes> m_boxes;
    // The directory is deleted with the fixture, after TearDown has cleared the reports root that
    // points to it.
    QTemporaryDir m_reports;
    std::unique_ptr<reports::TReportGroup> m_root;
    TFormDateQuestion m_questions;
};

// The employment contract of two employees in turn from one creation
// window: each form opens in its own form window with the values in the
// sections of its definition, and Apply stores it in the company's forms.
TEST_P(PayrollFormWindow, ContractMadeFromTheChosenRow)
{
    Run(4128, u"Zamestnanci"_s);
    TfmRCreateTskp* create = forms_official::CreateTskpWindow();
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(Headers(*create), (QStringList{u"Pracovník"_s, u"Křestní jméno"_s, u"Příjmení"_s}));
    // The test needs at least the rows of NOV1 and NOV2; other employees may be offered as well.
    EXPECT_GE(create->qMaster().RecordCount(), 2);

    Choose(*create, u"NOV1"_s);
    create->btnCreate->click();
    Flush();
    EXPECT_TRUE(m_boxes->Texts.isEmpty()) << m_boxes->Texts.join(u'\n').toStdString();
    ASSERT_NE(fmKTiskopisy, nullptr);
    ASSERT_EQ(FormWindows().size(), 1);
    // This reference is used until the end of the test, so the first form has to stay open while
    // the second is made.
    TfmKDefTskp& form = *FormWindows().first();
    const TTskpDefinition& def = form.Form().Definition();
    EXPECT_EQ(def.DefID, u"no_03PracSmlouva"_s);
    EXPECT_EQ(def.Title, u"Pracovní smlouva"_s);
    // Every value in a section of the definition: nothing in "Ostatní údaje".
    for (int i = 0; i < form.twNavig->topLevelItemCount(); ++i)
        EXPECT_NE(form.twNavig->topLevelItem(i)->text(0), kTskpOtherSection);
    EXPECT_EQ(form.Form().Value(u"Dne"_s), u"20.1.2009"_s);
    EXPECT_EQ(form.Form().Value(u"PPDobaNeurc"_s), u"1"_s);
    EXPECT_NE(form.FieldControl(u"Zamestnanec"_s), nullptr);
    EXPECT_EQ(def.Field(u"Zamestnanec"_s)->Section, u"strany"_s);

    form.btApply->click();
    Flush();
    db::SqlBuilder stored;
    stored.raw(u"select "_s)
        .identList({u"Tskp"_s, u"DefID"_s, u"Caption"_s})
        .raw(u" from "_s)
        .ident(m_shared->requireTable(u"KTSKP.DB"_s));
    db::Statement st = m_shared->prepare(stored);
    // The first step must find the row written by Apply and the second step must find none, which
    // proves that one click stored exactly one form.
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.integer(0), -1);
    EXPECT_EQ(st.text(1), u"no_03PracSmlouva"_s);
    EXPECT_EQ(st.text(2), u"Pracovní smlouva"_s);
    EXPECT_FALSE(st.next());

    // The window stays for the next row.
    ASSERT_EQ(forms_official::CreateTskpWindow(), create);
    // Moving the cursor is enough to make the next form for another employee; the entry is not run
    // again.
    Choose(*create, u"NOV2"_s);
    create->btnCreate->click();
    Flush();
    EXPECT_EQ(FormWindows().size(), 2);
    shell::test::SaveScreenshot(form.FormWindow(), u"PayrollContractForm"_s);
}

// The employment certificate: the window's sickness periods and
// deductions are those of the chosen employee; the form made from the row
// shows them in the slots of its definition.
TEST_P(PayrollFormWindow, CertificateDetailsOfTheChosenEmployee)
{
    // The sickness rows below name this record in their Skladba column.
    Insert(u"MSKLADBY.DB"_s, {u"Skladba"_s, u"Nazev"_s, u"DruhSkladby"_s, u"ZapList"_s},
           {u"NEM"_s, u"Nemoc"_s, u"N"_s, true});
    for (const QString& prac : {u"NOV1"_s, u"NOV2"_s})
        Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {prac}, {u"DatumUkonceni"_s}, {QDate(2008, 12, 31)});
    const QStringList nesch = {u"Klic"_s, u"Prac"_s, u"Skladba"_s, u"DatumOd"_s, u"DatumDo"_s, u"Dny"_s};
    // The counts differ by employee: NOV1 has two periods and no deduction, NOV2 one period and
    // one deduction. Details not bound to the employee would show three periods and one deduction
    // for both.
    Insert(u"MNESCH.DB"_s, nesch, {1, u"NOV1"_s, u"NEM"_s, QDate(2008, 3, 3), QDate(2008, 3, 7), 5.0});
    Insert(u"MNESCH.DB"_s, nesch, {2, u"NOV1"_s, u"NEM"_s, QDate(2008, 11, 3), QDate(2008, 11, 4), 2.0});
    Insert(u"MNESCH.DB"_s, nesch, {3, u"NOV2"_s, u"NEM"_s, QDate(2008, 6, 2), QDate(2008, 6, 2), 1.0});
    const QStringList opsr = {u"Klic"_s, u"Prac"_s, u"Castka"_s};
    Insert(u"MOPSR.DB"_s, opsr, {1, u"NOV2"_s, 700.0});

    Run(4129, u"Zamestnanci"_s);
    TfmRCreateTskp* create = forms_official::CreateTskpWindow();
    ASSERT_NE(create, nullptr);
    struct Case {
        QString prac;
        int periods, deductions;
    };
    for (const Case& c : {Case{u"NOV1"_s, 2, 0}, Case{u"NOV2"_s, 1, 1}}) {
        SCOPED_TRACE(c.prac.toStdString());
        Choose(*create, c.prac);
        create->btnCreate->click();
        Flush();
        // The detail queries are read after the click, while the cursor still stands on the chosen
        // row, so each pass of the loop checks that they followed the change of employee.
        EXPECT_EQ(create->qDetail().RecordCount(), c.periods);
        EXPECT_EQ(create->qDetail2().RecordCount(), c.deductions);
    }
    ASSERT_EQ(FormWindows().size(), 2);
    const TTskpForm& first = FormWindows().first()->Form();
    EXPECT_EQ(first.Definition().DefID, u"no_07ZapList"_s);
    // The second period of NOV1 starts on 3.11.2008 and lands in the slot whose label speaks of
    // the second period. This relies on the first window in the list being that of NOV1.
    EXPECT_EQ(first.Value(u"T1R2C1"_s), u"3.11.2008"_s);
    EXPECT_EQ(first.Definition().Field(u"T1R2C1"_s)->Label, u"2. období neschopnosti: od"_s);
    // The deduction of 700.0 belongs to NOV2, hence the last window, and is shown without
    // decimals.
    EXPECT_EQ(FormWindows().last()->Form().Value(u"T3R1C5"_s), u"700"_s);
}

// The health insurers' overviews offer the grouped rows with the insurer
// columns and their captions.
TEST_P(PayrollFormWindow, InsurerOverviewColumns)
{
    OpenWorkDatabase();
    reports::AttachReportWorkDatabase(m_shared.get());
    // The runner lives on the stack and is registered by pointer. The guard is declared after it
    // and so runs before it is destroyed, also when an assertion ends the test early.
    reports::TDirectStepRunner runner;
    reports::SetStepRunner(&runner);
    const auto restore = qScopeGuard([this] {
        // The window and the run go (their work tables dropped) before the
        // work database.
        if (forms_official::CreateTskpWindow())
            shell::FreeForm(forms_official::CreateTskpWindow());
        Flush();
        // The report tree is dropped here rather than in TearDown, where the work database would
        // already be detached; the later reset then finds a null pointer.
        m_root.reset();
        reports::SetStepRunner(nullptr);
        reports::AttachReportWorkDatabase(nullptr);
    });
    const QStringList wage = {u"Klic"_s, u"Prac"_s, u"Rok"_s, u"Mesic"_s, u"Pojistovna"_s, u"ZaklZP"_s};
    // Two employees with the same insurer and month, so grouping must give one row with 10000.40 +
    // 15000.60 = 25001.
    Insert(u"MMZDY.DB"_s, wage, {901, u"NOV1"_s, 2009, 3, u"OZP"_s, 10000.40});
    Insert(u"MMZDY.DB"_s, wage, {902, u"NOV2"_s, 2009, 3, u"OZP"_s, 15000.60});
    Run(4264, u"Mzdy"_s);
    TfmRCreateTskp* create = forms_official::CreateTskpWindow();
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(create->Kind(), 13);
    const QStringList headers = Headers(*create);
    // Only the presence of these captions is checked; their order and further columns are left
    // open.
    for (const QString& caption :
         {u"Měsíc"_s, u"Pojišťovna"_s, u"Název pojišťovny"_s, u"Kód zdrav. poj."_s, u"Základ"_s, u"Pojistné"_s})
        EXPECT_TRUE(headers.contains(caption)) << headers.join(u", "_s).toStdString();
    dataset::TQuery& rows = create->qMaster();
    bool found = false;
    // Rows of other periods or insurers are allowed; one row of 2009 with the summed base is
    // enough. The sum is compared without a tolerance.
    for (rows.First(); !rows.Eof(); rows.Next())
        found = found ||
                (rows.FieldByName(u"Rok"_s)->AsInteger() == 2009 && rows.FieldByName(u"ZaklZP"_s)->AsFloat() == 25001);
    EXPECT_TRUE(found);
}

// Parameterised tests run only once they are instantiated, so the cases above depend on this line.
PELORN_DATA_BOTH_ENGINES(PayrollFormWindow);

}  // namespace
}  // namespace pelorn::forms_official
