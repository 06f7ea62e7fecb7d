// The payroll's register windows (insurers, categories, the planning
// calendar, component types, job functions, attendance and the others):
// opened by their openers and commands with their access entities, over
// the payroll data module's tables and rules, with their commands.
#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "foundation/forms/FDBGrids.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAskTestSupport.h"
#include "framework/QFRecordList.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FSysUtils.h"
#include "framework/QGridViews.h"
#include "framework/QMainCommandRegistry.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/data/QMAgendas.h"
#include "payroll/forms/EMDoch.h"
#include "payroll/forms/EMFunkce.h"
#include "payroll/forms/EMPojist.h"
#include "payroll/forms/EMRegisters.h"
#include "payroll/forms/QFMParPages.h"
#include "payroll/forms/QMFormsCommands.h"
#include "company/forms/QFFirmaNastaveni.h"
#include "data/QFirmaIdentity.h"
#include "foundation/FExIniFiles.h"
#include "framework/QFormServices.h"
#include "platform/db/SqlBuilder.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QSpinBox>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using shell::test::Flush;

// Opens the payroll's register windows and checks each against the table, the access entity and
// the columns it is meant to show. The cases from MCases feed one common test; the later tests
// take single windows or settings pages further, through rights, fill commands, lookups and record
// checks. Windows and tests share the fixture's data module, so a row begun through a dataset is
// the row the window shows, and a state left behind in it affects the next step. TearDown frees
// the windows still open before the main window and the data go.
class MRegisters : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The cases compare each window's dataset with a table of m_payroll, so the module's
        // global pointer has to lead to that same object.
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
            // Windows go first, then the commands that open them, then the main window that holds
            // them, and the base's own clean-up last.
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

// One register's expectations. Strings are plain literals decoded at the point of use, class and
// command names as Latin-1 and captions as UTF-8, since captions carry Czech letters.
struct TMCase {
    const char* className;
    const char* command;
    // False means that the call opened the window, true that one already open was brought forward.
    bool (*show)();
    // A function and not a pointer, because the window does not exist yet when the cases are built
    // and is freed again at the end of its turn.
    std::function<shell::TfmAbsDb*()> window;
    const char* caption;
    // A pointer to member names the table without a module at hand; the test joins it to
    // m_payroll.
    TFTable TdmM::*table;
    int entity;
    QStringList columns;
    // Left at 2 by every row of MCases but TfmMPojist, which gives 5.
    int viewMode = 2;
};

// Makes the window getter of a case from a form's QPointer. The closure holds a reference, not the
// value, so each call sees the window of that moment and null once it is destroyed; the pointer
// passed in must therefore outlive the cases.
template <class T>
std::function<shell::TfmAbsDb*()> WindowOf(QPointer<T>& form)
{
    return [&form] { return static_cast<shell::TfmAbsDb*>(form.data()); };
}

// Builds a fresh vector at every call and opens nothing. A new register with tables needs a row
// here, or the comparison with PayrollAgendas in the first test fails.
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
        {"TfmMPojist",
         "miMPojist",
         ShowMPojistForm,
         WindowOf(fmMPojist),
         "Pojišťovny",
         &TdmM::taPojist,
         data::EntityPojistovny,
         {u"Pojistovna"_s, u"Nazev"_s, u"Misto"_s},
         5},
        {"TfmMOdvody",
         "miMOdvody",
         ShowMOdvodyForm,
         WindowOf(fmMOdvody),
         "Kategorie pracovníků",
         &TdmM::taOdvody,
         data::EntityKategorie,
         {u"Odvod"_s, u"Nazev"_s, u"ZdrPoj"_s, u"SocPoj"_s, u"OSSZ"_s, u"Nem"_s, u"Poznamka"_s}},
        {"TfmMPlatidl",
         "miMPlatidl",
         ShowMPlatidlForm,
         WindowOf(fmMPlatidl),
         "Platidla",
         &TdmM::taPlatidl,
         data::EntityPlatidla,
         {u"Castka"_s}},
        {"TfmMPlankal",
         "miMPlanKal",
         ShowMPlankalForm,
         WindowOf(fmMPlankal),
         "Plánovací kalendář",
         &TdmM::taPlankal,
         data::EntityPlanovaciKalendar,
         {u"Mesic"_s, u"Rok"_s, u"Nazev"_s, u"KalDny"_s, u"PracDny"_s, u"Svatek"_s, u"Poznamka"_s}},
        {"TfmMPracov",
         "miMPracov",
         ShowMPracovForm,
         WindowOf(fmMPracov),
         "Pracoviště",
         &TdmM::taPracov,
         data::EntityPracoviste,
         {u"Pracoviste"_s, u"Nazev"_s, u"Stredisko"_s, u"CaNazevStrediska"_s, u"Poznamka"_s}},
        {"TfmMStav",
         "miMStavy",
         ShowMStavForm,
         WindowOf(fmMStav),
         "Rodinné stavy",
         &TdmM::taStav,
         data::EntityStavy,
         {u"Stav"_s, u"Nazev"_s, u"Poznamka"_s}},
        {"TfmMTridy",
         "miMTridy",
         ShowMTridyForm,
         WindowOf(fmMTridy),
         "Platové tarifní třídy",
         &TdmM::taPlTridy,
         data::EntityPlatoveTridy,
         {u"Trida"_s, u"HodTarif"_s, u"MesTarif"_s, u"Poznamka"_s}},
        {"TfmMVzdel",
         "miMVzdel",
         ShowMVzdelForm,
         WindowOf(fmMVzdel),
         "Číselník vzdělání",
         &TdmM::taVzdel,
         data::EntityVzdelani,
         {u"Vzdelani"_s, u"Nazev"_s, u"Poznamka"_s}},
        {"TfmMPrace",
         "miMPrace",
         ShowMPraceForm,
         WindowOf(fmMPrace),
         "Číselník prací",
         &TdmM::taPrace,
         data::EntityPrace,
         {u"Prace"_s, u"Nazev"_s, u"Sazba"_s, u"Jednotka"_s, u"Poznamka"_s}},
        {"TfmMSkladby",
         "miMSkladby",
         ShowMSkladbyForm,
         WindowOf(fmMSkladby),
         "Skladby mzdy",
         &TdmM::taSkladby,
         data::EntitySkladbyMzdy,
         {u"Skladba"_s, u"DruhSkladby"_s, u"CaNazevDruhu"_s, u"Nazev"_s, u"TypSkladby"_s, u"CaNazevTypu"_s, u"Sazba"_s,
          u"CaTypSazby"_s, u"OmluvAbs"_s, u"VyloucDoby"_s, u"ZapList"_s, u"Poznamka"_s}},
    };
}

TEST_P(MRegisters, EachWindowOpensWithItsEntityColumnsAndViewMode)
{
    // Every register the module declares, but the employees, the wages
    // and the wizards (which guard no table), has its row.
    QStringList declared, cased;
    for (const TMAgenda& agenda : PayrollAgendas())
        if (QString::fromLatin1(agenda.Def.FormClass) != u"TfmMZamest"_s &&
            QString::fromLatin1(agenda.Def.FormClass) != u"TfmMMzdy"_s && !agenda.Tables.empty())
            declared << QString::fromLatin1(agenda.Def.FormClass);
    for (const TMCase& c : MCases())
        cased << QString::fromLatin1(c.className);
    // Both lists are sorted because only their content matters; as lists they would still show a
    // class named twice.
    declared.sort();
    cased.sort();
    EXPECT_EQ(cased, declared);
    for (const TMCase& c : MCases()) {
        SCOPED_TRACE(c.className);
        const data::TAgendaDef* agenda = shell::FindAgendaCommand(QString::fromLatin1(c.command));
        ASSERT_NE(agenda, nullptr);
        EXPECT_EQ(agenda->FormClassName(), QString::fromLatin1(c.className));
        EXPECT_FALSE(c.show());
        shell::TfmAbsDb* window = c.window();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(window->windowTitle(), QString::fromUtf8(c.caption));
        // The addresses are compared: the window has to work on the module's own table, not on
        // another dataset over the same data.
        EXPECT_EQ(window->MainDataSet(), &(m_payroll.get()->*c.table));
        EXPECT_EQ(window->GetViewMode(), c.viewMode);
        // Without this check an entity missing on both sides would compare as equal nulls on the
        // next line.
        ASSERT_NE(window->AccessEntity(), nullptr);
        EXPECT_EQ(window->AccessEntity(), data::FindAccessEntity(c.entity));
        EXPECT_EQ(shell::GridColumnFields(window->FDBGrid1()), c.columns);
        Flush();
        shell::test::SaveScreenshot(window, QString::fromLatin1(c.className));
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

// Begins a row twice through the dataset behind the open window, once without the right and once
// with it, so the refusal is shown to come from the right alone.
TEST_P(MRegisters, AnAttendanceRowOfTheWindowTakesItsKeyAndNeedsTheRight)
{
    ASSERT_FALSE(ShowMDochForm());
    TFTable& doch = m_payroll->taDoch;
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityDochazka, false, data::RightFull);
    try {
        doch.Append();
        // Reached only if Append does not throw; without this line a missing refusal would pass
        // unnoticed.
        ADD_FAILURE() << "an attendance row begun without the right";
    } catch (const dataset::ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), data::kRefusalRightMissing);
    }
    // The refusal leaves no half-begun row, so nothing has to be cancelled before the second try.
    EXPECT_EQ(doch.State(), dataset::TDataSetState::dsBrowse);
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityDochazka, true, data::RightFull);
    doch.Append();
    doch.FieldByName(u"Prac"_s)->SetAsString(u"NOV1"_s);
    doch.FieldByName(u"Prichod"_s)->SetText(u"3.3.2008"_s);
    doch.FieldByName(u"Odprac"_s)->SetText(u"8"_s);
    doch.Post();
    // The test sets no key; a value above 0 shows that one was supplied on the way to the table.
    EXPECT_GT(doch.FieldByName(u"Klic"_s)->AsInteger(), 0);
    EXPECT_EQ(CountRows(u"MDOCH.DB"_s, u"Prac = ?"_s, {u"NOV1"_s}), 1);
    EXPECT_EQ(fmMDoch->FDBGrid1()->model()->rowCount(), 1);
}

// The smallest company that counts as open for the restore: the test needs only its presence, and
// no check looks at the 7.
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
    // Null even though opening is asked for, and the check further down shows that no window
    // appeared behind the null.
    EXPECT_EQ(DispatchMForm(u"TfmMDoch"_s, true), nullptr);
    // Every register of the module is reached by name.
    for (const char* name : {"tfmmpojist", "TFMMODVODY", "TfmMPlankal", "TfmMPlatidl", "TfmMPrace", "TfmMSkladby",
                             "TfmMPracov", "TfmMStav", "TfmMTridy", "TfmMVzdel"}) {
        shell::TfmAbs* form = shell::FindModuleFormByClassName(QString::fromLatin1(name), true);
        ASSERT_NE(form, nullptr) << name;
        // The meta-object's name may carry its namespace, so only the part after the last "::" is
        // compared, in lower case: TFMMODVODY meets tfmmodvody.
        EXPECT_EQ(QString::fromLatin1(form->metaObject()->className()).section(u"::"_s, -1).toLower(),
                  QString::fromLatin1(name).toLower());
        shell::FreeForm(form);
        Flush();
    }
    EXPECT_EQ(fmMDoch.data(), nullptr) << "Docházka is not reached by name";
    EXPECT_EQ(shell::FindModuleFormByClassName(u"TfmMDoch"_s, true), nullptr);
    EXPECT_FALSE(IsMMzdyFormOpen());
    // Closed first, so that a window found later can only come from the restore.
    shell::FreeForm(opened);
    Flush();

    TTestFirma firma;
    shell::test::TTestIni file;
    TExIniFile ini(file.FileName());
    // Docházka is flagged like the other two, so its absence at the end is a decision of the
    // restore and not of a missing flag; TfmMOdvody gets no flag at all.
    ini.WriteBool(QString::fromLatin1(shell::kStartUpSection), u"TfmMFunkce"_s, true);
    ini.WriteBool(QString::fromLatin1(shell::kStartUpSection), u"TfmMDoch"_s, true);
    ini.WriteBool(QString::fromLatin1(shell::kStartUpSection), u"TfmMPojist"_s, true);
    data::SetCurrentFirma(nullptr);
    RestoreMForms(ini);
    Flush();
    EXPECT_EQ(fmMFunkce.data(), nullptr) << "no company";
    data::SetCurrentFirma(&firma);
    // The same ini is read again: the call without a company must have left the flags in place.
    RestoreMForms(ini);
    Flush();
    // firma lives on the stack, so the pointer to it is cleared before the test ends.
    data::SetCurrentFirma(nullptr);
    EXPECT_NE(fmMFunkce.data(), nullptr);
    EXPECT_NE(fmMPojist.data(), nullptr);
    EXPECT_EQ(fmMOdvody.data(), nullptr) << "not open at the exit";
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
    // The right matters only when something changed, so an untouched page still answers true.
    EXPECT_TRUE(page.SavePage(reason)) << "a page left as it was stores nothing";
    den->setValue(15);
    EXPECT_FALSE(page.SavePage(reason));
    EXPECT_EQ(reason, u"Nemáte přístupové oprávnění pro změnu nastavení firmy."_s);
    EXPECT_EQ(m_payroll->taMParZpr.State(), dataset::TDataSetState::dsBrowse);
    const QString parZpr = db::quoteIdentifier(m_shared->requireTable(u"MPARZPR.DB"_s));
    EXPECT_EQ(Scalar(u"select \"DenVyplaty\" from "_s + parZpr).toInt(), 8);
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityNastaveniFirmy, true, data::RightZmenit);
    // The day is not set again: the 15 typed before the refusal is still in the control, and the
    // save below stores it along with these two.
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
    // Indexed by the group number 1 to 3; the leading 0 only fills the unused place.
    const int rows[] = {0, 13, 13, 10};
    for (int typPar = 1; typPar <= 3; ++typPar) {
        SCOPED_TRACE(typPar);
        TfmMParUctPage page(typPar);
        EXPECT_TRUE(page.SavesItself());
        // The three pages share this one data source, so what it holds is the group loaded last.
        EXPECT_EQ(page.PageDataSource(), &m_payroll->dsMParUct);
        page.LoadPage();
        EXPECT_EQ(page.FDBGridUct->model()->rowCount(), rows[typPar]);
        for (m_payroll->taMParUct.First(); !m_payroll->taMParUct.Eof(); m_payroll->taMParUct.Next())
            EXPECT_EQ(m_payroll->taMParUct.FieldByName(u"TypPar"_s)->AsInteger(), typPar);
    }
    TfmMParUctPage page(3);
    page.LoadPage();
    ASSERT_TRUE(m_payroll->taMParUct.Locate(u"ID"_s, 3090));
    // The row stays in edit without a Post, and this open edit is what makes the other page refuse
    // below.
    m_payroll->taMParUct.Edit();
    m_payroll->taMParUct.FieldByName(u"VarSym"_s)->SetText(u"123"_s);
    // Another group is not shown while a row is being edited.
    TfmMParUctPage other(1);
    // Showing group 1 would move the shared table off the row in edit, so the call answers false
    // and the edit stays.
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

// The fills of the categories and the component types ask first: "No"
// adds nothing, "Yes" adds the rows of the starting data the company lacks,
// and the window shows them.
TEST_P(MRegisters, TheFillCommandsOfTheCategoriesAndComponentTypesAskFirst)
{
    // The fills take their rows from this starting data, so it is prepared before any command
    // runs.
    MakeStartingDataImage();
    ASSERT_FALSE(ShowMOdvodyForm());
    ASSERT_FALSE(ShowMSkladbyForm());
    struct Case {
        const char* countTable;
        QAction* command;
        shell::TfmAbsDb* window;
        const char* caption;
        const char* question;
    };
    // The cases hold actions and windows of live forms, so they can be built only after both
    // openers above have run.
    for (const Case& c :
         {Case{"MODVODY.DB", fmMOdvody->miDoplnit, fmMOdvody, "Odvody", "Chcete naplnit chybějící kategorie (odvody)?"},
          Case{"MSKLADBY.DB", fmMSkladby->miDoplnit, fmMSkladby, "Číselník skladeb",
               "Chcete naplnit chybějící skladby?"}}) {
        SCOPED_TRACE(c.countTable);
        const QString table = QString::fromLatin1(c.countTable);
        const int before = CountRows(table);
        {
            // Answers the box with No until the block ends; the Yes object comes after it, so the
            // two never overlap.
            shell::test::TAnsweringBoxes no(IDNO);
            c.command->trigger();
            EXPECT_EQ(no.Captions, QStringList{QString::fromUtf8(c.caption)});
            EXPECT_EQ(no.Texts, QStringList{QString::fromUtf8(c.question)});
        }
        EXPECT_EQ(CountRows(table), before);
        shell::test::TAnsweringBoxes yes(IDYES);
        c.command->trigger();
        Flush();
        // One text means that the question was the only box; a fill that reported its result would
        // add a second.
        EXPECT_EQ(yes.Texts.size(), 1) << "nothing reported afterwards";
        EXPECT_GT(CountRows(table), before);
        EXPECT_EQ(c.window->FDBGrid1()->model()->rowCount(), CountRows(table));
        shell::test::SaveScreenshot(c.window, QString::fromLatin1(c.countTable).section(u'.', 0, 0) + u"-doplneno"_s);
    }
}

// The calendar of 2008 from its window: refused while a month is being
// edited, then the months added and told; a new month proposes its
// length and its Czech name.
TEST_P(MRegisters, TheCalendarWindowFillsThe2008MonthsAndProposesTheMonthsValues)
{
    ASSERT_FALSE(ShowMPlankalForm());
    TFTable& t = m_payroll->taPlankal;
    // The row stays unposted through the first half, as both the proposed values and the refusal
    // depend on it.
    t.Append();
    t.FieldByName(u"Rok"_s)->SetAsInteger(2008);
    t.FieldByName(u"Mesic"_s)->SetAsInteger(2);
    // Shift+F4 in the grid: the month's days and name.
    for (const char* field : {"KalDny", "Nazev"})
        fmMPlankal->FDBGrid1()->OnDefaultDBValue(fmMPlankal->FDBGrid1(), &t, t.FieldByName(QString::fromLatin1(field)));
    EXPECT_DOUBLE_EQ(t.FieldByName(u"KalDny"_s)->AsFloat(), 29.0);
    EXPECT_EQ(t.FieldByName(u"Nazev"_s)->AsString(), u"únor"_s);
    {
        shell::test::TAnsweringBoxes yes(IDYES);
        EXPECT_FALSE(fmMPlankal->Fill2008());
        // The question comes first and the refusal only after Yes, so both texts are expected, in
        // this order.
        EXPECT_EQ(yes.Texts, (QStringList{u"Chcete naplnit plánovací kalendář pro rok 2008?"_s,
                                          u"Před použitím funkce nejprve uložte záznam."_s}));
    }
    EXPECT_EQ(CountRows(u"MPLANKAL.DB"_s), 0);
    EXPECT_EQ(t.State(), dataset::TDataSetState::dsInsert) << "the month being entered stays";
    t.Cancel();
    shell::test::TAnsweringBoxes yes(IDYES);
    fmMPlankal->miDoplnit->trigger();
    Flush();
    EXPECT_EQ(yes.Texts.value(1), u"Do plánovacího kalendáře byly doplněny záznamy roku 2008"_s);
    EXPECT_EQ(CountRows(u"MPLANKAL.DB"_s), 12);
    EXPECT_EQ(fmMPlankal->FDBGrid1()->model()->rowCount(), 12);
    shell::test::SaveScreenshot(fmMPlankal, u"TfmMPlankal-2008"_s);
}

// The insurers window: the detail of every field with the Part's labels,
// AU hidden for a single-entry company, the e-mail and web links, and the
// address of a new insurer proposed from the address book.
TEST_P(MRegisters, TheInsurersWindowShowsItsDetailLinksAndProposedValues)
{
    ASSERT_FALSE(ShowMPojistForm());
    TfmMPojist& w = *fmMPojist;
    EXPECT_TRUE(w.DetailPanel()->isVisible());
    EXPECT_TRUE(w.edAU->isVisible());
    UseSingleEntry();
    // This call is what makes the open window look at the new kind of company.
    w.FirmaChanged();
    EXPECT_FALSE(w.edAU->isVisible());
    EXPECT_FALSE(w.laAU->isVisible());
    m_ledger->SetFirmaKind(u"P"_s);
    w.FirmaChanged();
    EXPECT_TRUE(w.edAU->isVisible());

    QStringList opened;
    // The hook is static, and the one set here refers to the local list opened; the old one is
    // kept so that it can be put back before that list is gone.
    const auto previous = TfmMPojist::OpenAddressHook;
    TfmMPojist::OpenAddressHook = [&opened](const QString& address) {
        opened << address;
        return true;
    };
    TFTable& t = m_payroll->taPojist;
    ASSERT_TRUE(t.Locate(u"Pojistovna"_s, u"VZP"_s));
    {
        // An empty address asks first; "No" opens nothing.
        shell::test::TAnsweringBoxes no(IDNO);
        EXPECT_FALSE(w.OpenEmail());
        EXPECT_FALSE(w.OpenWeb());
        EXPECT_EQ(no.Texts, (QStringList{u"E-mailová adresa není zadána, chcete přesto psát e-mail?"_s,
                                         u"Adresa není zadána, chcete přesto jít na Internet?"_s}));
        EXPECT_EQ(no.Captions.value(0), w.windowTitle());
    }
    Update(u"MPOJIST.DB"_s, {u"Pojistovna"_s}, {u"VZP"_s}, {u"Email"_s, u"WWW"_s},
           {u"info@vzp.cz"_s, u"https://www.vzp.cz"_s});
    // The addresses were written past the dataset, so it reads again, and the row is located anew
    // so that the links do not depend on the position after a refresh.
    t.Refresh();
    ASSERT_TRUE(t.Locate(u"Pojistovna"_s, u"VZP"_s));
    // The "#" in the signal carries no address; what opens comes from the current row, with
    // mailto: put before the e-mail.
    emit w.laEmail->linkActivated(u"#"_s);
    emit w.laWWW->linkActivated(u"#"_s);
    EXPECT_EQ(opened, (QStringList{u"mailto:info@vzp.cz"_s, u"https://www.vzp.cz"_s}));
    TfmMPojist::OpenAddressHook = previous;

    // The municipalities register gives the postcode and the town.
    for (const char* name : {"PSC", "Misto"}) {
        QString registerFields, callerFields;
        // The two lists pair by position: PSC goes to PSC and Obec to Misto, whichever of the two
        // fields asks.
        w.MapLookupFields(u"TfmGObce"_s, t.FieldByName(QString::fromLatin1(name)), registerFields, callerFields);
        EXPECT_EQ(registerFields, u"PSC;Obec"_s);
        EXPECT_EQ(callerFields, u"PSC;Misto"_s);
    }
    QString registerFields, callerFields;
    w.MapLookupFields(u"TfmGObce"_s, t.FieldByName(u"Ulice"_s), registerFields, callerFields);
    EXPECT_TRUE(registerFields.isEmpty());

    // A new insurer that is a firm of the address book: its bank account
    // proposed by Shift+F4 in the detail.
    t.Append();
    t.FieldByName(u"Pojistovna"_s)->SetAsString(u"VZP2"_s);
    t.FieldByName(u"Pojistovna"_s)->SetAsString(u"VZP"_s);
    // Cleared first, so that the account checked below can only be the proposal.
    t.FieldByName(u"BaUcet"_s)->Clear();
    auto* edBaUcet = w.DetailPanel()->findChild<TFDBEdit*>(u"edBaUcet"_s);
    ASSERT_NE(edBaUcet, nullptr);
    edBaUcet->DoDefaultDBValue(t.FieldByName(u"BaUcet"_s));
    EXPECT_EQ(t.FieldByName(u"BaUcet"_s)->AsString(), u"1011-7720001"_s);
    Flush();
    shell::test::SaveScreenshot(&w, u"TfmMPojist-detail"_s);
    t.Cancel();
}

// The insurer's bank account from the address book: the accounts of its
// firm in the grid's column BaUcet, the row left in edit; an insurer
// without a firm gets an empty list; a code with an apostrophe is just a
// value; a read-only table says so.
TEST_P(MRegisters, TheInsurersBankAccountIsPickedFromTheAddressBook)
{
    // Gives the firm a second account, so the list has two rows and the choice of row 1 (counted
    // from 0) can be told from simply taking the first.
    Insert(u"LADRUCT.DB"_s, {u"Firma"_s, u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s},
           {u"VZP"_s, u"2000145399"_s, u"0800"_s, u"55"_s});
    Insert(u"MPOJIST.DB"_s, {u"Pojistovna"_s, u"Nazev"_s}, {u"O'ZP"_s, u"Apostrof"_s});
    ASSERT_FALSE(ShowMPojistForm());
    TfmMPojist& w = *fmMPojist;
    TFTable& t = m_payroll->taPojist;
    t.Refresh();
    // Stands on the insurer's row and account column, opens the lookup and answers its list: takes
    // the given row, or rejects if the list is too short. Returns what OpenFieldLookup returns and
    // hands back the list's caption and row count.
    const auto pick = [&](const QString& code, int row, QString& caption, int& rows) {
        EXPECT_TRUE(t.Locate(u"Pojistovna"_s, code));
        // Window, focus and column are set as for a user standing on the account; focus and field
        // are checked before the lookup starts.
        m_main->Area->setActiveSubWindow(w.SubWindow());
        w.activateWindow();
        w.FDBGrid1()->setFocus();
        // The user shows the account's column (a view of the grid) and stands on it.
        for (int c = 0; c < w.FDBGrid1()->ColumnCount(); ++c)
            if (const dataset::TField* f = w.FDBGrid1()->ColumnField(c); f && f->FieldName() == u"BaUcet"_s) {
                w.FDBGrid1()->setColumnHidden(c, false);
                w.FDBGrid1()->SetSelectedIndex(c);
            }
        Flush();
        EXPECT_EQ(QApplication::focusWidget(), w.FDBGrid1());
        EXPECT_EQ(w.FDBGrid1()->SelectedField()->FieldName(), u"BaUcet"_s);
        // Has to be set up before OpenFieldLookup, which does not return until the modal list is
        // closed.
        shell::test::WhenModal([&](QWidget* modal) {
            auto* list = qobject_cast<shell::TfmRecordList*>(modal);
            if (!list) {
                modal->close();
                return;
            }
            caption = list->windowTitle();
            rows = list->Q().RecordCount();
            shell::test::SaveScreenshot(list, u"TfmMPojist-ucty"_s);
            // Row 1 of two takes one Next; with an empty list 0 > 0 fails and the list is
            // rejected.
            if (rows > row) {
                list->Q().First();
                for (int i = 0; i < row; ++i)
                    list->Q().Next();
                list->btOK->click();
            } else {
                list->reject();
            }
        });
        return w.OpenFieldLookup();
    };
    QString caption;
    // -1 is no possible count, so a list that never opened shows up.
    int rows = -1;
    EXPECT_TRUE(pick(u"VZP"_s, 1, caption, rows));
    EXPECT_EQ(caption, u"Vyberte účet firmy VZP Všeobecná zdravotní pojišťovna"_s);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(t.State(), dataset::TDataSetState::dsEdit);
    EXPECT_EQ(t.FieldByName(u"BaUcet"_s)->AsString(), u"2000145399"_s);
    EXPECT_EQ(t.FieldByName(u"KodBanky"_s)->AsString(), u"0800"_s);
    EXPECT_EQ(t.FieldByName(u"SpecSym"_s)->AsString(), u"55"_s);
    EXPECT_EQ(CountRows(u"MPOJIST.DB"_s, u"Pojistovna = ? and BaUcet is not null"_s, {u"VZP"_s}), 0)
        << "nothing is stored until the user saves";
    t.Cancel();
    EXPECT_FALSE(pick(u"O'ZP"_s, 0, caption, rows));
    EXPECT_EQ(rows, 0);
    // The caption ends in a space because no firm name follows the code.
    EXPECT_EQ(caption, u"Vyberte účet firmy O'ZP "_s);
    EXPECT_EQ(t.State(), dataset::TDataSetState::dsBrowse);

    t.SetReadOnly(true);
    shell::test::TAnsweringBoxes boxes(IDOK);
    // No handler waits for a modal list here: the read-only check has to answer before one opens.
    EXPECT_FALSE(w.OpenFieldLookup());
    EXPECT_EQ(boxes.Texts, QStringList{u"Navigátor nelze použít pokud není povolen zápis do údaje"_s});
    EXPECT_EQ(boxes.Captions, QStringList{u"Zdravotní pojišťovny"_s});
    t.SetReadOnly(false);
}

// The checks of an insurer run from its window: a code left empty refuses
// the save with the discrepancy list, the row staying in insert with what
// was typed; a constant symbol with a letter is refused at once.
TEST_P(MRegisters, TheInsurersWindowRunsTheFieldAndRecordChecks)
{
    ASSERT_FALSE(ShowMPojistForm());
    // Collects the titles and errors of the discrepancy lists shown; Pick names the line to choose
    // and is put back to -1 when none is to be chosen.
    TPayrollDiscrepancies shown;
    TFTable& t = m_payroll->taPojist;
    const int before = CountRows(u"MPOJIST.DB"_s);
    t.Append();
    t.FieldByName(u"Nazev"_s)->SetAsString(u"Nová"_s);
    EXPECT_FALSE(ReportedCall([&] { t.Post(); }));
    EXPECT_EQ(shown.Titles, QStringList{u"Nesrovnalosti - Zdravotní pojišťovny"_s});
    EXPECT_FALSE(shown.Errors.isEmpty());
    EXPECT_EQ(t.State(), dataset::TDataSetState::dsInsert);
    EXPECT_EQ(t.FieldByName(u"Nazev"_s)->AsString(), u"Nová"_s);
    EXPECT_EQ(CountRows(u"MPOJIST.DB"_s), before);
    // Choosing the line of the missing code puts the focus on its editor,
    // whichever control had it before.
    const int line = shown.Errors.indexOf(u"Vyplňte zkratku zdravotní pojišťovny"_s);
    // indexOf gives -1 for a text not found, and -1 as Pick would choose no line at all; the
    // errors are printed to show what came instead.
    ASSERT_GE(line, 0) << shown.Errors.join(u'|').toStdString();
    auto* edNazev = fmMPojist->DetailPanel()->findChild<TFDBEdit*>(u"edNazev"_s);
    auto* edPojistovna = fmMPojist->DetailPanel()->findChild<TFDBEdit*>(u"edPojistovna"_s);
    ASSERT_NE(edNazev, nullptr);
    ASSERT_NE(edPojistovna, nullptr);
    // The focus is put on another editor first, otherwise finding it on edPojistovna would prove
    // nothing.
    edNazev->setFocus();
    Flush();
    shown.Errors.clear();
    // Set before the second Post, because the list is answered while Post is still running.
    shown.Pick = line;
    EXPECT_FALSE(ReportedCall([&] { t.Post(); }));
    shown.Pick = -1;
    Flush();
    EXPECT_EQ(QApplication::focusWidget(), edPojistovna);
    EXPECT_EQ(t.State(), dataset::TDataSetState::dsInsert);
    EXPECT_EQ(CountRows(u"MPOJIST.DB"_s), before);
    t.Cancel();
    ASSERT_TRUE(t.Locate(u"Pojistovna"_s, u"VZP"_s));
    t.Edit();
    // Emptied so that the size checked below counts this field's refusal alone.
    shown.Errors.clear();
    auto* edKonSym = fmMPojist->DetailPanel()->findChild<TFDBEdit*>(u"edKonSym"_s);
    ASSERT_NE(edKonSym, nullptr);
    // The third character is the letter O, not a zero. The refusal comes at the assignment, before
    // any Post, and the text does not stay in the field.
    EXPECT_FALSE(ReportedCall([&] { t.FieldByName(u"KonSym"_s)->SetAsString(u"03O8"_s); }));
    EXPECT_EQ(shown.Errors.size(), 1);
    EXPECT_TRUE(t.FieldByName(u"KonSym"_s)->IsNull());
    Flush();
    shell::test::SaveScreenshot(fmMPojist, u"TfmMPojist-kontrola"_s);
    t.Cancel();
}

PELORN_DATA_BOTH_ENGINES(MRegisters);

}  // namespace
}  // namespace pelorn::payroll::test
