// The payroll's small register windows "Funkce" and "Docházka": opened by
// their openers and commands with their access entities, grid only, over
// the payroll data module's tables and rules.
#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "foundation/forms/FDBGrids.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QGridViews.h"
#include "framework/QMainCommandRegistry.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMAgendas.h"
#include "payroll/forms/EMDoch.h"
#include "payroll/forms/EMFunkce.h"
#include "payroll/forms/QFMParPages.h"
#include "payroll/forms/QMFormsCommands.h"
#include "company/forms/QFFirmaNastaveni.h"
#include "data/QFirmaIdentity.h"
#include "foundation/FExIniFiles.h"
#include "framework/QFormServices.h"
#include "platform/db/SqlBuilder.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QSpinBox>
#include <QMdiSubWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using shell::test::Flush;

class MRegisters : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_EQ(dmM, m_payroll.get());
        FillCompany();
        Insert(u"MFUNKCE.DB"_s, {u"Funkce"_s, u"Nazev"_s}, {u"UCT"_s, u"Účetní"_s});
        m_payroll->taFunkce.Refresh();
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
        }
        m_main.reset();
        PayrollTest::TearDown();
    }

    std::unique_ptr<shell::test::TFakeMain> m_main;
};

struct TMCase {
    const char* className;
    const char* command;
    bool (*show)();
    std::function<shell::TfmAbsDb*()> window;
    const char* caption;
    TFTable TdmM::*table;
    int entity;
    QStringList columns;
};

std::vector<TMCase> MCases()
{
    return {
        {"TfmMFunkce",
         "miMFunkce",
         ShowMFunkceForm,
         [] { return static_cast<shell::TfmAbsDb*>(fmMFunkce.data()); },
         "Funkce",
         &TdmM::taFunkce,
         data::EntityFunkce,
         {u"Funkce"_s, u"Nazev"_s, u"Poznamka"_s}},
        {"TfmMDoch",
         "miMDoch",
         ShowMDochForm,
         [] { return static_cast<shell::TfmAbsDb*>(fmMDoch.data()); },
         "Docházka",
         &TdmM::taDoch,
         data::EntityDochazka,
         {u"Prac"_s, u"Prichod"_s, u"PrichodT"_s, u"Odchod"_s, u"OdchodT"_s, u"Odprac"_s, u"Poznamka"_s, u"CisPozn"_s,
          u"Zmeneno"_s, u"Vyber"_s, u"UID"_s, u"Klic"_s}},
    };
}

TEST_P(MRegisters, EachWindowOpensGridOnlyWithItsEntityAndColumns)
{
    for (const TMCase& c : MCases()) {
        SCOPED_TRACE(c.className);
        const data::TAgendaDef* agenda = shell::FindAgendaCommand(QString::fromLatin1(c.command));
        ASSERT_NE(agenda, nullptr);
        EXPECT_EQ(agenda->FormClassName(), QString::fromLatin1(c.className));
        EXPECT_FALSE(c.show());
        shell::TfmAbsDb* window = c.window();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(window->MainDataSet(), &(m_payroll.get()->*c.table));
        EXPECT_EQ(window->GetViewMode(), 2);
        ASSERT_NE(window->AccessEntity(), nullptr);
        EXPECT_EQ(window->AccessEntity(), data::FindAccessEntity(c.entity));
        EXPECT_EQ(shell::GridColumnFields(window->FDBGrid1()), c.columns);
        // A second call brings the same window forward, also when minimised.
        window->SubWindow()->showMinimized();
        Flush();
        EXPECT_TRUE(c.show());
        EXPECT_EQ(c.window(), window);
        EXPECT_FALSE(window->SubWindow()->isMinimized());
        shell::FreeForm(window);
        Flush();
    }
}

TEST_P(MRegisters, AnAttendanceRowOfTheWindowTakesItsKeyAndNeedsTheRight)
{
    ASSERT_FALSE(ShowMDochForm());
    TFTable& doch = m_payroll->taDoch;
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityDochazka, false, data::RightFull);
    try {
        doch.Append();
        ADD_FAILURE() << "an attendance row begun without the right";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), data::kRefusalRightMissing);
    }
    EXPECT_EQ(doch.State(), dataset::TDataSetState::dsBrowse);
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityDochazka, true, data::RightFull);
    doch.Append();
    doch.FieldByName(u"Prac"_s)->SetAsString(u"NOV1"_s);
    doch.FieldByName(u"Prichod"_s)->SetText(u"3.3.2008"_s);
    doch.FieldByName(u"Odprac"_s)->SetText(u"8"_s);
    doch.Post();
    EXPECT_GT(doch.FieldByName(u"Klic"_s)->AsInteger(), 0);
    EXPECT_EQ(CountRows(u"MDOCH.DB"_s, u"Prac = ?"_s, {u"NOV1"_s}), 1);
    EXPECT_EQ(fmMDoch->FDBGrid1()->model()->rowCount(), 1);
}

class TTestFirma : public data::TFirmaIdentity {
public:
    int FirmaId() const override { return 7; }
    int RightsKind() const override { return 0; }
};

// The chain of the modules' dispatchers reaches "Funkce" by its class in
// any case and hands "Docházka" on; "Funkce" comes back at the next start
// when it was open at the exit and a company is open.
TEST_P(MRegisters, TheDispatcherAndTheRestoreOfTheStartUp)
{
    EXPECT_EQ(shell::FindModuleFormByClassName(u"tfmmfunkce"_s, false), nullptr);  // not open
    shell::TfmAbs* opened = shell::FindModuleFormByClassName(u"tfmmfunkce"_s, true);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened, fmMFunkce.data());
    EXPECT_EQ(DispatchMForm(u"TFMMFUNKCE"_s, false), opened);
    EXPECT_EQ(DispatchMForm(u"TfmMDoch"_s, true), nullptr);
    EXPECT_EQ(fmMDoch.data(), nullptr) << "Docházka is not reached by name";
    EXPECT_EQ(shell::FindModuleFormByClassName(u"TfmMDoch"_s, true), nullptr);
    EXPECT_FALSE(IsMMzdyFormOpen());
    shell::FreeForm(opened);
    Flush();

    TTestFirma firma;
    shell::test::TTestIni file;
    TExIniFile ini(file.FileName());
    ini.WriteBool(QString::fromLatin1(shell::kStartUpSection), u"TfmMFunkce"_s, true);
    ini.WriteBool(QString::fromLatin1(shell::kStartUpSection), u"TfmMDoch"_s, true);
    data::SetCurrentFirma(nullptr);
    RestoreMForms(ini);
    Flush();
    EXPECT_EQ(fmMFunkce.data(), nullptr) << "no company";
    data::SetCurrentFirma(&firma);
    RestoreMForms(ini);
    Flush();
    data::SetCurrentFirma(nullptr);
    EXPECT_NE(fmMFunkce.data(), nullptr);
    EXPECT_EQ(fmMDoch.data(), nullptr);
}

TEST_P(MRegisters, TheProcessingParametersPageStoresTheRowWithTheRight)
{
    const QStringList pages = company::FirmaSettingsPageNames();
    for (const QString& name : {u"tsMzdy"_s, u"tsMzdyUct1"_s, u"tsMzdyUct2"_s, u"tsMzdyUct3"_s})
        EXPECT_TRUE(pages.contains(name)) << name.toStdString();
    TfmMParZprPage page;
    EXPECT_EQ(page.PageCaption(), u"Zpracování mezd"_s);
    page.LoadPage();
    auto* den = qobject_cast<QSpinBox*>(page.Control(u"DenVyplaty"_s));
    auto* rada = qobject_cast<QLineEdit*>(page.Control(u"DoklRadaZ"_s));
    auto* malaOrg = qobject_cast<QCheckBox*>(page.Control(u"MalaOrg"_s));
    ASSERT_TRUE(den && rada && malaOrg);
    EXPECT_EQ(den->value(), 8);  // the defaults of a new row
    EXPECT_EQ(rada->text(), u"zm"_s);
    QString reason;
    // Without the right to change the company settings nothing is stored.
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityNastaveniFirmy, false, data::RightZmenit);
    EXPECT_TRUE(page.SavePage(reason)) << "a page left as it was stores nothing";
    den->setValue(15);
    EXPECT_FALSE(page.SavePage(reason));
    EXPECT_EQ(reason, u"Nemáte přístupové oprávnění pro změnu nastavení firmy."_s);
    EXPECT_EQ(m_payroll->taMParZpr.State(), dataset::TDataSetState::dsBrowse);
    const QString parZpr = db::quoteIdentifier(m_shared->requireTable(u"MPARZPR.DB"_s));
    EXPECT_EQ(Scalar(u"select \"DenVyplaty\" from "_s + parZpr).toInt(), 8);
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityNastaveniFirmy, true, data::RightZmenit);
    rada->setText(u"ZM2"_s);
    malaOrg->setChecked(true);
    EXPECT_TRUE(page.SavePage(reason)) << reason.toStdString();
    EXPECT_EQ(Scalar(u"select \"DenVyplaty\" from "_s + parZpr).toInt(), 15);
    EXPECT_EQ(Scalar(u"select \"DoklRadaZ\" from "_s + parZpr).toString(), u"ZM2"_s);
    EXPECT_TRUE(Scalar(u"select \"MalaOrg\" from "_s + parZpr).toBool());
    EXPECT_EQ(CountRows(u"MPARZPR.DB"_s), 1);
    page.LoadPage();
    EXPECT_EQ(den->value(), 15);
}

TEST_P(MRegisters, EachPostingPageShowsItsGroupAndEditsItsRows)
{
    const int rows[] = {0, 13, 13, 10};
    for (int typPar = 1; typPar <= 3; ++typPar) {
        SCOPED_TRACE(typPar);
        TfmMParUctPage page(typPar);
        EXPECT_TRUE(page.SavesItself());
        EXPECT_EQ(page.PageDataSource(), &m_payroll->dsMParUct);
        page.LoadPage();
        EXPECT_EQ(page.FDBGridUct->model()->rowCount(), rows[typPar]);
        for (m_payroll->taMParUct.First(); !m_payroll->taMParUct.Eof(); m_payroll->taMParUct.Next())
            EXPECT_EQ(m_payroll->taMParUct.FieldByName(u"TypPar"_s)->AsInteger(), typPar);
    }
    TfmMParUctPage page(3);
    page.LoadPage();
    ASSERT_TRUE(m_payroll->taMParUct.Locate(u"ID"_s, 3090));
    m_payroll->taMParUct.Edit();
    m_payroll->taMParUct.FieldByName(u"VarSym"_s)->SetText(u"123"_s);
    // Another group is not shown while a row is being edited.
    TfmMParUctPage other(1);
    EXPECT_FALSE(other.ShowGroup());
    QString reason;
    EXPECT_TRUE(page.SavePage(reason)) << reason.toStdString();
    EXPECT_EQ(CountRows(u"MPARUCT.DB"_s, u"\"ID\" = ? and \"VarSym\" = ?"_s, {3090, u"123"_s}), 1);
    EXPECT_TRUE(other.ShowGroup());
    // Without the right the row is not stored and the page says why.
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityNastaveniFirmy, false, data::RightZmenit);
    try {
        m_payroll->taMParUct.Edit();
        ADD_FAILURE() << "edited without the right";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Message(), u"Nemáte přístupové oprávnění pro změnu nastavení firmy."_s);
    }
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityNastaveniFirmy, true, data::RightZmenit);
}

PELORN_DATA_BOTH_ENGINES(MRegisters);

}  // namespace
}  // namespace pelorn::payroll::test
