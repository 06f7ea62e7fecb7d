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
#include "payroll/forms/QMFormsCommands.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"

#include <QMdiArea>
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

PELORN_DATA_BOTH_ENGINES(MRegisters);

}  // namespace
}  // namespace pelorn::payroll::test
