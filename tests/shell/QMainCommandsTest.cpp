#include "shell/QMainCommands.h"

#include "data/DataTestSupport.h"
#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QboAccessRights.h"
#include "data/QAgendas.h"
#include "foundation/forms/FDBGrids.h"
#include "ledger/data/QLAgendas.h"
#include "assets/data/QJAgendas.h"
#include "documents/data/QCAgendas.h"
#include "invoicing/data/QSAgendas.h"
#include "warehouse/data/QSAgendas.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "shell/QFGrMapa.h"
#include "shell/QFMain.h"
#include "shell/QMainCommandsBars.h"
#include "framework/AgendaTestSupport.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAbsDb.h"
#include "framework/QMainCommandRegistry.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace pelorn::shell {
namespace {

using data::CurrentUser;
using data::DbUser;
using data::PrgParam;

// --- the registry -----------------------------------------------------------------

TEST(MainCommandRegistry, RegistersReplacesAndRemovesHandlers)
{
    const QString name = QStringLiteral("miTestRegistry");
    EXPECT_FALSE(FindMainCommand(name));
    EXPECT_FALSE(IsMainCommandRegistered(name));

    // Separate counters show which handler ran. After the second registration one more call leaves
    // first at 1 and raises second to 1, so a new handler replaces the old one instead of being
    // added to it.
    int first = 0, second = 0;
    RegisterMainCommand(name, [&] { ++first; });
    ASSERT_TRUE(FindMainCommand(name));
    FindMainCommand(name)();
    RegisterMainCommand(name, [&] { ++second; });
    FindMainCommand(name)();
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);

    // Registering an empty function is how a command is removed. Both lookups are checked, since
    // an entry kept with an empty function could still count as registered.
    RegisterMainCommand(name, {});
    EXPECT_FALSE(FindMainCommand(name));
    EXPECT_FALSE(IsMainCommandRegistered(name));
}

TEST(MainCommandRegistry, AConditionNobodyRegisteredIsFalse)
{
    const QString name = QStringLiteral("TestCondition");
    EXPECT_FALSE(TestMainCondition(name));
    // The condition reads this variable by reference. Changing it between two calls, with no new
    // registration, shows that the answer is asked for each time and not remembered.
    bool answer = true;
    RegisterMainCondition(name, [&] { return answer; });
    EXPECT_TRUE(TestMainCondition(name));
    answer = false;
    EXPECT_FALSE(TestMainCondition(name));
    // The registered lambda refers to a local variable, so it has to leave the registry before the
    // test returns.
    RegisterMainCondition(name, {});
    EXPECT_FALSE(TestMainCondition(name));
}

TEST(MainCommandRegistry, ErrorsOfAHandlerStayInsideTheCall)
{
    test::EnsureApp();
    // Has to exist before the first handler fails, because the error text is expected to reach a
    // message box, and this object collects it for the checks at the end.
    test::TRecordingBoxes boxes;
    const QString name = QStringLiteral("miTestFails");
    // An ordinary exception is caught by the call, its text goes to a message box and the result
    // is false.
    RegisterMainCommand(name, [] { throw std::runtime_error("Okno nelze otevřít."); });
    EXPECT_FALSE(CallMainCommandHandler(name));
    // Abort also gives false, but it adds no box. That is why the three failing calls of this test
    // leave just one text.
    RegisterMainCommand(name, [] { dataset::Abort(); });
    EXPECT_FALSE(CallMainCommandHandler(name));
    // A name without a handler gives false as well, again without a message.
    RegisterMainCommand(name, {});
    EXPECT_FALSE(CallMainCommandHandler(name));
    ASSERT_EQ(boxes.Texts.size(), 1);  // the refusal had shown its own message
    EXPECT_EQ(boxes.Texts.at(0), QStringLiteral("Okno nelze otevřít."));
}

// --- the rules ------------------------------------------------------------------------

// The declaration of the agenda window a command opens, of whichever
// module declares it, or null.
const data::TAgendaDef* ModuleDeclaration(const QString& command)
{
    // The modules are searched in turn and the first match wins. The loops bind each agenda by
    // reference because the returned pointer leads into the module's own list; a copy made by the
    // loop would be gone by the time the caller used it.
    for (const ledger::TLAgenda& agenda : ledger::LedgerAgendas())
        if (agenda.Def.CommandName() == command)
            return &agenda.Def;
    for (const documents::TCAgenda& agenda : documents::DocumentAgendas())
        if (agenda.Def.CommandName() == command)
            return &agenda.Def;
    for (const invoicing::TSInvoicingAgenda& agenda : invoicing::InvoicingAgendas())
        if (agenda.Def.CommandName() == command)
            return &agenda.Def;
    for (const warehouse::TSAgenda& agenda : warehouse::WarehouseAgendas())
        if (agenda.Def.CommandName() == command)
            return &agenda.Def;
    for (const assets::TJAgenda& agenda : assets::AssetAgendas())
        if (agenda.Def.CommandName() == command)
            return &agenda.Def;
    // Null is an ordinary answer here: it stands for a command that no agenda declares.
    // TDummyModules uses it to choose between the two ways of registering.
    return nullptr;
}

// A company of a kind, or none.
enum class Firma { None, PU, JU, PUPlatce, H };

// One row of the rule table: the kind of company, what the user may do, the command asked about
// and its expected state. The rows are written as plain brace lists, so the order of the fields
// matters; swapping the two flags at the end would still compile.
struct RuleCase {
    const char* What;
    Firma Kind;
    std::set<int> Granted;                 // entities with a granted level
    std::set<std::pair<int, int>> Rights;  // entity, right
    const char* Item;
    bool Visible;
    bool Enabled;
};

// Translates a row into the context the rules work on. Fields not set here, such as the active
// window and the test build, keep their defaults, so the rows describe a main window with no child
// window active.
TMainMenuContext ContextOf(const RuleCase& c)
{
    TMainMenuContext context;
    context.FirmaOpen = c.Kind != Firma::None;
    // A VAT payer is also a double-entry company. The rows for PU and PUPlatce therefore differ in
    // VatPayer alone, which is what the two miLDPH rows compare.
    context.PU = c.Kind == Firma::PU || c.Kind == Firma::PUPlatce;
    context.JU = c.Kind == Firma::JU;
    context.Household = c.Kind == Firma::H;
    context.VatPayer = c.Kind == Firma::PUPlatce;
    // The sets are copied into the lambdas, so the context does not depend on the life of the row.
    // An entity is granted simply by being in the set; the level plays no part.
    context.CanOpen = [granted = c.Granted](int entity) { return granted.count(entity) > 0; };
    context.HasRight = [rights = c.Rights](int entity, int right) { return rights.count({entity, right}) > 0; };
    context.Condition = [](const QString&) { return false; };
    // Every module has landed except payroll.
    context.Registered = [](const QString& name) { return !name.startsWith(QLatin1String("miM")); };
    // The rules see the modules' real declarations, so the rows for agenda windows also depend on
    // the entities declared there.
    context.Agenda = [](const QString& name) { return ModuleDeclaration(name); };
    return context;
}

// Carries only the row for GetParam. The plain tests further down use the same suite name but not
// this class, and the parametrized ones run under the prefix Table.
class MenuRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(MenuRules, StateOfTheItem)
{
    const RuleCase& c = GetParam();
    const QHash<QString, TMainCommandState> states = EvaluateMainCommands(ContextOf(c));
    // Checked before value(), which returns a default state for an unknown key. A mistyped command
    // name could otherwise pass as a hidden item.
    ASSERT_TRUE(states.contains(QString::fromLatin1(c.Item)));
    const TMainCommandState state = states.value(QString::fromLatin1(c.Item));
    // The description is added to the failure because the test's own name holds nothing but the
    // row's index.
    EXPECT_EQ(state.Visible, c.Visible) << c.What;
    EXPECT_EQ(state.Enabled, c.Enabled) << c.What;
}

// Most rows come in groups that change one input. For miLPokladna, entity 1010 without a company
// gives shown but disabled, the same entity with a company gives shown and enabled, and a company
// without the entity gives hidden. So a missing right hides a command, while a missing company may
// only disable it. Commands tied to a kind of bookkeeping, such as miUUctovyRozvrh, are hidden
// without a company. Test names come from the index, since the descriptions hold characters that
// are not allowed there; a row put in the middle renumbers those after it.
INSTANTIATE_TEST_SUITE_P(
    Table, MenuRules,
    ::testing::Values(
        RuleCase{"cash book without a company: shown, disabled", Firma::None, {1010}, {}, "miLPokladna", true, false},
        RuleCase{"cash book with a company", Firma::PU, {1010}, {}, "miLPokladna", true, true},
        RuleCase{"cash book with no right recorded: hidden", Firma::PU, {}, {}, "miLPokladna", false, false},
        RuleCase{"price list follows its window's entity", Firma::PU, {4010}, {}, "miSCenik", true, true},
        RuleCase{"price list not by the registers' entity", Firma::PU, {4000}, {}, "miSCenik", false, false},
        RuleCase{"movements follow the stock documents", Firma::PU, {4020}, {}, "miSPohyby", true, true},
        RuleCase{"orders with their entity", Firma::PU, {2015}, {}, "miLObjednavky", true, true},
        RuleCase{"orders without their entity: hidden", Firma::PU, {2040}, {}, "miLObjednavky", false, false},
        RuleCase{"issued invoices with their entity", Firma::PU, {2040}, {}, "miLVystaveneFaktury", true, true},
        RuleCase{"chart of accounts for double entry", Firma::PU, {1110}, {}, "miUUctovyRozvrh", true, true},
        RuleCase{"chart of accounts hidden for single entry", Firma::JU, {1110}, {}, "miUUctovyRozvrh", false, false},
        RuleCase{
            "chart of accounts hidden without a company", Firma::None, {1110}, {}, "miUUctovyRozvrh", false, false},
        RuleCase{"account classes follow their own entity", Firma::PU, {1110}, {}, "miUUctoveTridy", false, false},
        RuleCase{"account classes with their entity", Firma::PU, {1120}, {}, "miUUctoveTridy", true, true},
        RuleCase{"cash-journal columns for single entry", Firma::JU, {1170}, {}, "miLSloupce", true, true},
        RuleCase{"cash-journal columns for a household", Firma::H, {1170}, {}, "miLSloupce", true, true},
        RuleCase{"cash-journal columns hidden for double entry", Firma::PU, {1170}, {}, "miLSloupce", false, false},
        RuleCase{"an agenda of every kind without a company: shown, disabled",
                 Firma::None,
                 {1100},
                 {},
                 "miUDruhyUctovani",
                 true,
                 false},
        RuleCase{
            "an agenda without its granted level: hidden", Firma::PU, {1110}, {}, "miUDruhyUctovani", false, false},
        RuleCase{
            "closing operations for single entry", Firma::JU, {}, {{1180, 101}}, "miCUzaverkoveOperace", true, true},
        RuleCase{"closing operations hidden for double entry",
                 Firma::PU,
                 {},
                 {{1180, 101}},
                 "miCUzaverkoveOperace",
                 false,
                 false},
        RuleCase{"closing submenu needs its run right", Firma::JU, {}, {}, "miCUzaverkoveOperace", false, false},
        RuleCase{"VAT for a VAT payer", Firma::PUPlatce, {}, {{1080, 101}}, "miLDPH", true, true},
        RuleCase{"VAT hidden when not a payer", Firma::PU, {}, {{1080, 101}}, "miLDPH", false, false},
        RuleCase{"long-term assets follow 8010", Firma::PU, {8000}, {}, "miJDlouhodobyMajetek", false, false},
        RuleCase{"long-term assets with 8010", Firma::PU, {8010}, {}, "miJDlouhodobyMajetek", true, true},
        RuleCase{"users always usable", Firma::None, {}, {}, "miSUzivatele", true, true},
        RuleCase{"program settings always usable", Firma::None, {}, {}, "miYNastPrg", true, true},
        RuleCase{"maintenance needs its run right", Firma::None, {}, {}, "miYUdrzbaDat", false, false},
        RuleCase{"maintenance without a company", Firma::None, {}, {{7040, 101}}, "miYUdrzbaDat", true, true},
        RuleCase{"banks without a company", Firma::None, {7210}, {}, "miYBanky", true, true},
        RuleCase{"a module that has not landed is absent", Firma::PU, {5010}, {}, "miMPersonalistika", false, false},
        RuleCase{"a submenu with nothing in it is absent", Firma::PU, {5010}, {}, "miMMzdy", false, false},
        RuleCase{"a condition nobody answers hides Intrastat", Firma::PU, {}, {}, "miSIntrastat", false, false},
        RuleCase{"never shown", Firma::PU, {}, {}, "miLCenik", false, false},
        RuleCase{"test build only", Firma::PU, {}, {}, "miNastavitVelikost800x573", false, false},
        RuleCase{"data window commands need an active data window",
                 Firma::PU,
                 {},
                 {},
                 "miNastrojeDetailMrizka",
                 true,
                 false}),
    [](const ::testing::TestParamInfo<RuleCase>& info) { return "Case" + std::to_string(info.index); });

// Covers the inputs that the table leaves at their defaults: conditions answered by a module, the
// active window with its view mode, and the test build.
TEST(MenuRules, ConditionsOfModulesAndTheActiveWindow)
{
    // Only the company kind is used from this row. With no rights granted, whatever becomes
    // visible below does so through the condition or the active window.
    RuleCase base{"", Firma::PU, {}, {}, "", false, false};
    TMainMenuContext context = ContextOf(base);
    // Replaces the answer of ContextOf, which is false for every name. miSIntrastat is hidden in
    // the table with the same company, so the condition alone makes the difference here.
    context.Condition = [](const QString& name) { return name == QLatin1String("Intrastat"); };
    context.ActiveChild = true;
    context.ActiveDataWindow = true;
    context.ActiveViewMode = 5;
    QHash<QString, TMainCommandState> states = EvaluateMainCommands(context);
    EXPECT_EQ(states.value(QStringLiteral("miSIntrastat")), (TMainCommandState{true, true}));
    EXPECT_EQ(states.value(QStringLiteral("miIntrastat")), (TMainCommandState{true, true}));
    EXPECT_EQ(states.value(QStringLiteral("mnuEObchod")), (TMainCommandState{false, false}));
    EXPECT_EQ(states.value(QStringLiteral("miXDefault")), (TMainCommandState{true, true}));
    EXPECT_EQ(states.value(QStringLiteral("miNastrojeDetailMrizka")), (TMainCommandState{true, true}));

    context.ActiveViewMode = 2;  // the grid alone
    // The returned map is a snapshot of the context at the time of the call, so every changed
    // field needs a new evaluation. Going from mode 5 to mode 2 disables miXDefault but keeps it
    // visible.
    states = EvaluateMainCommands(context);
    EXPECT_EQ(states.value(QStringLiteral("miXDefault")), (TMainCommandState{true, false}));

    context.TestBuild = true;
    states = EvaluateMainCommands(context);
    EXPECT_TRUE(states.value(QStringLiteral("miNastavitVelikost800x573")).Visible);
}

// CanOpen, HasRight, Condition and Agenda are left unset, as when nobody is logged on. The rules
// have to treat a missing callback as a refusal and still show commands that need no right, such
// as miSUzivatele.
TEST(MenuRules, NoUserGrantsNothing)
{
    TMainMenuContext context;
    context.FirmaOpen = true;
    context.PU = true;
    // Every command counts as registered, so an item hidden below cannot be hidden for want of a
    // handler.
    context.Registered = [](const QString&) { return true; };
    const QHash<QString, TMainCommandState> states = EvaluateMainCommands(context);
    EXPECT_FALSE(states.value(QStringLiteral("miLPokladna")).Visible);
    EXPECT_FALSE(states.value(QStringLiteral("miYZalohovaniDat")).Visible);
    EXPECT_TRUE(states.value(QStringLiteral("miSUzivatele")).Visible);
}

// --- the main window --------------------------------------------------------------------

// The commands a test stands in for the modules with, and how often each ran.
class TDummyModules {
public:
    // Registers one counting handler for each name. The handlers hold a pointer to this object, so
    // it must stay where it is and be alive whenever one of the commands runs. The menus see a
    // registration at their next update, so most tests create this object before the main window.
    explicit TDummyModules(const QStringList& names) : m_names(names)
    {
        // An agenda window's command comes with its module's declaration.
        for (const QString& name : names) {
            if (const data::TAgendaDef* agenda = ModuleDeclaration(name))
                RegisterAgendaCommand(*agenda, [this, name] { ++Runs[name]; });
            else
                RegisterMainCommand(name, [this, name] { ++Runs[name]; });
        }
    }
    ~TDummyModules()
    {
        // Makes the same choice as the constructor, so each name is removed through the function
        // that registered it. A handler left behind would count into a destroyed object when a
        // later test ran the command.
        for (const QString& name : m_names) {
            if (const data::TAgendaDef* agenda = ModuleDeclaration(name))
                RegisterAgendaCommand(*agenda, {});
            else
                RegisterMainCommand(name, {});
        }
    }
    // A name that never ran has no entry, and value() then gives 0, so tests can check for no runs
    // without preparing anything.
    QHash<QString, int> Runs;

private:
    QStringList m_names;
};

// A fresh installation with eva, who may open the cash book and the bank
// statements of the company Alfa (double entry) and, without a company,
// the cash book; Beta keeps single-entry books. The main window is created
// by the test; companies open without data (the modules are stood in for).
class MainCommands : public data::test::ProgramDataTest {
protected:
    void SetUp() override
    {
        ProgramDataTest::SetUp();
        // A skip or a fatal failure in the base class ends only its own SetUp. Without this check
        // the code below would go on to use a database that may not be ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        test::EnsureApp();
        // The flag is global. If it stayed set from another test, the menu states would not be
        // updated in this one.
        MenuUpdateSuspended = false;
        // Must come before the companies are made, because MakeFirma assigns each of them to this
        // station.
        PrgParam->SetIdStanice(QStringLiteral("ST1"));
        data::TBoUser admin(DbUser);
        // The administrator is saved first and has to receive ID 1. The later check that eva's ID
        // is greater than 1 relies on this order.
        admin.SetupAdministrator();
        ASSERT_EQ(admin.Save(), 1);
        m_alfa = MakeFirma(QStringLiteral("Alfa"), QStringLiteral("P"));
        m_beta = MakeFirma(QStringLiteral("Beta"), QStringLiteral("J"));

        data::TBoUser eva(DbUser);
        eva.SetUserName(QStringLiteral("eva"));
        eva.SetDisplayName(QStringLiteral("Eva"));
        eva.SetFirmaAccess(m_alfa, true);
        eva.SetFirmaAccess(m_beta, true);
        eva.SetRight(data::FirmaAll, 1010, true, data::RightRead);
        // Both companies get the same rights, so a difference between their menus comes from the
        // kind of bookkeeping. Entity 1170 is granted in neither, which keeps miLSloupce hidden
        // even in Beta.
        for (int firma : {m_alfa, m_beta}) {
            eva.SetRight(firma, 1010, true, data::RightFull);
            eva.SetRight(firma, 1020, true, data::RightRead);
            eva.SetRight(firma, 1110, true, data::RightRead);
            eva.SetRight(firma, 1070, true, data::RightRead);
        }
        const int id = eva.Save();
        ASSERT_GT(id, 1) << eva.LastError().toStdString();
        // The current user is a second object loaded by ID, so the tests work with the rights as
        // they were stored, not with those set in memory. ReplaceCurrentUser takes over the
        // ownership.
        auto user = std::make_unique<data::TBoUser>(DbUser);
        user->SetID(id);
        user->Load();
        data::ReplaceCurrentUser(std::move(user));
        ASSERT_TRUE(CurrentUser->LoggedOn());
    }
    void TearDown() override
    {
        // The window goes first, while the user and the database are still there. It is null when
        // a test created none or when SetUp ended early; for the same reason CurrentUser is
        // checked before use.
        if (m_main)
            FreeForm(m_main);
        m_main = nullptr;
        if (CurrentUser && CurrentUser->LoggedOn())
            CurrentUser->SetLoggedOn(false);
        ProgramDataTest::TearDown();
    }
    // Saves a company of the given kind, "P" for double entry or "J" for single entry, and returns
    // its ID. It uses EXPECT because the fatal ASSERT macros cannot be used in a function that
    // returns a value.
    int MakeFirma(const QString& name, const QString& kind)
    {
        data::TBoFirma firma(&data::DbFirma());
        firma.SetOznaceni(name);
        firma.SetNazev(QStringLiteral("Firma ") + name);
        firma.SetAdresar(name);
        firma.SetTypOrganizace(kind);
        firma.SetStations({PrgParam->IdStanice()});
        const int id = firma.Save();
        EXPECT_GT(id, 1) << firma.LastError().toStdString();
        return id;
    }
    TfmMain* CreateMain()
    {
        m_main = CreateForm<TfmMain>();
        // The company's data are not needed for the menus.
        m_main->FirmaSwitch().SetDatabaseOpener([](const data::TBoFirma&, TFirmaDatabases&, QString&) { return true; });
        m_main->show();
        return m_main;
    }
    QAction* Action(const char* name) const { return m_main->CommandBars()->Action(QString::fromLatin1(name)); }
    // Visible and enabled, as the menu shows the item.
    std::pair<bool, bool> State(const char* name) const
    {
        QAction* action = Action(name);
        return {action->isVisible(), action->isEnabled()};
    }

    TfmMain* m_main = nullptr;
    int m_alfa = 0, m_beta = 0;
};

TEST_P(MainCommands, MenusFollowTheCompanyAndTheRights)
{
    // A command named here counts as delivered by its module. Those left out, such as
    // miLPrevodniPrikazy, stay absent whatever the rights are.
    TDummyModules modules({QStringLiteral("miLPokladna"), QStringLiteral("miLBanka"), QStringLiteral("miUUctovyRozvrh"),
                           QStringLiteral("miLSloupce"), QStringLiteral("miSUzivatele")});
    CreateMain();
    using P = std::pair<bool, bool>;
    // Without a company: the cash book is shown but disabled; the bank
    // statements are not granted outside the companies; the kind of
    // bookkeeping is unknown.
    EXPECT_EQ(State("miLPokladna"), P(true, false));
    EXPECT_EQ(State("miLBanka"), P(false, false));
    EXPECT_EQ(State("miUUctovyRozvrh"), P(false, false));
    EXPECT_EQ(State("miSUzivatele"), P(true, true));
    // Not registered by any module: absent, and so is a menu left empty.
    EXPECT_EQ(State("miLPrevodniPrikazy"), P(false, false));
    EXPECT_FALSE(m_main->CommandBars()->Menu(QStringLiteral("miMMzdy"))->menuAction()->isVisible());

    // The states are read straight after the opening, with no call of UpdateMenus, so opening a
    // company has to refresh the menus by itself.
    m_main->OpenFirmaById(m_alfa, false);
    ASSERT_TRUE(m_main->IsFirmaOpen());
    EXPECT_EQ(State("miLPokladna"), P(true, true));
    EXPECT_EQ(State("miLBanka"), P(true, true));
    EXPECT_EQ(State("miUUctovyRozvrh"), P(true, true));
    EXPECT_EQ(State("miLSloupce"), P(false, false));
    // The same action carries a caption that depends on the bookkeeping: this one for double
    // entry, another for single entry after the switch to Beta. The ampersand marks the mnemonic
    // letter. The caption is set even though miCDenik is not registered in this test.
    EXPECT_EQ(Action("miCDenik")->text(), QStringLiteral("Účetní &deník"));

    // Beta is opened while Alfa is still open, so the switch must also take back what only Alfa's
    // kind allowed.
    m_main->OpenFirmaById(m_beta, false);
    EXPECT_EQ(State("miUUctovyRozvrh"), P(false, false));
    EXPECT_EQ(State("miLSloupce"), P(false, false));  // no right on 1170
    EXPECT_EQ(Action("miCDenik")->text(), QStringLiteral("Peněžní &deník"));
}

TEST_P(MainCommands, AToolbarButtonIsTheMenuItem)
{
    TDummyModules modules({QStringLiteral("miLPokladna")});
    CreateMain();
    m_main->OpenFirmaById(m_alfa, false);
    QToolBar* agendas = m_main->CommandBars()->Toolbar(QStringLiteral("barManagerBar3"));
    ASSERT_NE(agendas, nullptr);
    // Compares pointers: the bar holds the very action of the menu, so state, caption and shortcut
    // need no copying between the two.
    EXPECT_TRUE(agendas->actions().contains(Action("miLPokladna")));
    Action("miLPokladna")->trigger();
    EXPECT_EQ(modules.Runs.value(QStringLiteral("miLPokladna")), 1);
    EXPECT_EQ(Action("miLPokladna")->shortcut(), QKeySequence(QStringLiteral("Ctrl+H")));
}

TEST_P(MainCommands, ARightTakenAwayHidesTheCommand)
{
    TDummyModules modules({QStringLiteral("miLPokladna")});
    CreateMain();
    m_main->OpenFirmaById(m_alfa, false);
    EXPECT_TRUE(Action("miLPokladna")->isVisible());
    // Right 10 on the cash book: no rights at all.
    CurrentUser->SetRight(m_alfa, 1010, true, data::RightNone);
    // SetUp granted RightFull on this entity, so it is withdrawn along with setting RightNone.
    CurrentUser->SetRight(m_alfa, 1010, false, data::RightFull);
    m_main->UpdateMenus();
    EXPECT_FALSE(Action("miLPokladna")->isVisible());
    // Hiding the item is not enough, since a command can also be run by name. The handler is still
    // registered here, yet the call must give false and the count must stay at 0.
    EXPECT_FALSE(RunMainCommand(QStringLiteral("miLPokladna")));
    EXPECT_EQ(modules.Runs.value(QStringLiteral("miLPokladna")), 0);
}

TEST_P(MainCommands, StatesWaitForTheStartUp)
{
    CreateMain();
    // No module is registered yet, so the item is hidden. This is the starting state that has to
    // last while updates are suspended.
    EXPECT_FALSE(Action("miLPokladna")->isVisible());
    MenuUpdateSuspended = true;
    TDummyModules modules({QStringLiteral("miLPokladna")});
    // By now the handler is registered and the company is open, which would normally show the
    // item. Opening, UpdateMenus and UpdateWindowMenu must each leave the states alone while the
    // flag is set.
    m_main->OpenFirmaById(m_alfa, false);
    m_main->UpdateMenus();
    m_main->UpdateWindowMenu();
    EXPECT_FALSE(Action("miLPokladna")->isVisible());
    MenuUpdateSuspended = false;
    // One update after the flag is cleared must catch up with everything that changed in the
    // meantime, both the new handler and the opened company.
    m_main->UpdateMenus();
    EXPECT_TRUE(Action("miLPokladna")->isVisible());
}

TEST_P(MainCommands, WindowMenuWorksOnTheActiveWindow)
{
    CreateMain();
    auto* first = CreateForm<test::TTestMdiForm>(QStringLiteral("fmPrvni"), QStringLiteral("První"));
    auto* second = CreateForm<test::TTestMdiForm>(QStringLiteral("fmDruhe"), QStringLiteral("Druhé"));
    m_main->MdiArea()->setActiveSubWindow(second->SubWindow());
    m_main->UpdateMenus();
    EXPECT_TRUE(Action("miXTileVert")->isEnabled());
    EXPECT_FALSE(Action("miXDefault")->isEnabled());  // not a data window

    // Vertical tiling puts the windows side by side: equal y, growing x. Horizontal tiling stacks
    // them: equal x, growing y. The order is that of creation, as first comes before second
    // although second is the active one.
    Action("miXTileVert")->trigger();
    EXPECT_EQ(first->SubWindow()->y(), second->SubWindow()->y());
    EXPECT_LT(first->SubWindow()->x(), second->SubWindow()->x());
    Action("miXTileHorz")->trigger();
    EXPECT_EQ(first->SubWindow()->x(), second->SubWindow()->x());
    EXPECT_LT(first->SubWindow()->y(), second->SubWindow()->y());

    QToolBar* functions = m_main->CommandBars()->Toolbar(QStringLiteral("barManagerBar2"));
    EXPECT_TRUE(Action("miXPanelFunkce")->isChecked());
    Action("miXPanelFunkce")->trigger();
    // isHidden reports the bar's own hidden flag, while isVisible would also depend on whether its
    // parents are shown.
    EXPECT_TRUE(functions->isHidden());
    EXPECT_FALSE(Action("miXPanelFunkce")->isChecked());
    Action("miXPanelFunkce")->trigger();
    EXPECT_FALSE(functions->isHidden());

    // With a company open the layout of the bars is kept for the next run.
    m_main->OpenFirmaById(m_alfa, false);
    // The navigator bar is hidden, the layout saved and the bar shown again. Loading then has to
    // hide it once more and clear the check mark too, which shows that the state comes from the
    // saved layout and not from the last click.
    Action("miXPanelNavigator")->trigger();
    m_main->SaveBarLayout();
    Action("miXPanelNavigator")->trigger();
    EXPECT_FALSE(m_main->CommandBars()->Toolbar(QStringLiteral("barManagerBar4"))->isHidden());
    m_main->LoadBarLayout();
    EXPECT_TRUE(m_main->CommandBars()->Toolbar(QStringLiteral("barManagerBar4"))->isHidden());
    EXPECT_FALSE(Action("miXPanelNavigator")->isChecked());

    Action("miXPanelSideBar")->trigger();
    EXPECT_EQ(m_main->dxWindowBarWidth(), 0);
    EXPECT_FALSE(Action("miXPanelSideBar")->isChecked());
    // The child windows are freed here, before TearDown frees the main window around them.
    FreeForm(first);
    FreeForm(second);
}

TEST_P(MainCommands, ToolsAndNavigatorWorkOnTheActiveDataWindow)
{
    CreateMain();
    // Qt gives the keyboard focus only within an active window, so the main window is activated
    // before the grid asks for it.
    m_main->activateWindow();
    (void)QTest::qWaitForWindowActive(m_main);
    test::TTestIni ini;
    // Declared before the window that shows it, so the window is destroyed first and never
    // outlives its datasets.
    test::TAgendaData data;
    TFormPtr<test::TfmTestBanky> banky(CreateForm<test::TfmTestBanky>(data));
    m_main->MdiArea()->setActiveSubWindow(banky->SubWindow());
    banky->FDBGrid1()->setFocus();
    test::Flush();
    m_main->UpdateMenus();
    ASSERT_TRUE(Action("miNastrojeDetailMrizka")->isEnabled());
    ASSERT_TRUE(Action("miXSeznam")->isEnabled());

    // The commands set the view mode directly, miXSeznam to 4 and miXDefault to 5. The check marks
    // must follow without UpdateMenus, and only one of the two may be set at a time.
    Action("miXSeznam")->trigger();
    EXPECT_EQ(banky->GetViewMode(), 4);
    EXPECT_TRUE(Action("miXSeznam")->isChecked());
    Action("miXDefault")->trigger();
    EXPECT_EQ(banky->GetViewMode(), 5);
    EXPECT_TRUE(Action("miXDefault")->isChecked());
    EXPECT_FALSE(Action("miXSeznam")->isChecked());

    // The navigator works on the window's data source.
    QToolBar* navigator = m_main->CommandBars()->Toolbar(QStringLiteral("barManagerBar4"));
    ASSERT_NE(navigator, nullptr);
    // The navigator buttons are looked up as named children of their toolbar, not through
    // CommandBars()->Action as the menu commands are.
    const auto button = [&](const char* name) { return navigator->findChild<QAction*>(QString::fromLatin1(name)); };
    EXPECT_EQ(TMainCommandBars::NavigatorDataSource(), &data.dsBanky);
    // Starts on the first record so that nbLast has somewhere to go. On the last one, "0800",
    // nbNext must be disabled; nbFirst then leads back to "0100".
    data.taBanky.First();
    m_main->UpdateMenus();
    ASSERT_TRUE(button("nbLast")->isEnabled());
    button("nbLast")->trigger();
    EXPECT_EQ(data.taBanky.FieldByName(QStringLiteral("Kod"))->AsString(), QStringLiteral("0800"));
    EXPECT_FALSE(button("nbNext")->isEnabled());
    button("nbFirst")->trigger();
    EXPECT_EQ(data.taBanky.FieldByName(QStringLiteral("Kod"))->AsString(), QStringLiteral("0100"));
    // Only the window goes; the data it showed are still alive. The navigator must let go of the
    // data source all the same, because it follows the active window.
    banky.reset();
    m_main->UpdateMenus();
    EXPECT_EQ(TMainCommandBars::NavigatorDataSource(), nullptr);
    EXPECT_FALSE(button("nbFirst")->isEnabled());
}

// A message box that takes the focus as a real one does and leaves it in
// another window.
class TFocusTakingBoxes : public TMsgBoxHandler {
public:
    // Installs itself and remembers the handler it replaces; the destructor puts that one back.
    // Such handlers must therefore be destroyed in the reverse order of their creation, as local
    // variables are.
    TFocusTakingBoxes() : m_previous(SetMsgBoxHandler(this)) {}
    ~TFocusTakingBoxes() override { SetMsgBoxHandler(m_previous); }
    // Does not wait for an answer: it records the text, moves the focus to another window and
    // returns the default button for the flags. The focus is not given back, which is the
    // situation the test needs.
    int Show(const QString&, const QString& text, int flags) override
    {
        Texts.append(text);
        m_elsewhere.show();
        m_elsewhere.activateWindow();
        m_elsewhere.setFocus();
        (void)QTest::qWaitForWindowActive(&m_elsewhere);
        return MsgBoxDefaultButton(flags);
    }
    void BringToFront() override {}
    QStringList Texts;

private:
    TMsgBoxHandler* m_previous;
    // Has no parent, so showing it opens a separate window outside the main one.
    QLineEdit m_elsewhere;
};

// The navigator bar follows the active data window's dataset at all times:
// in a window restored without the focus, through a record begun with the
// Insert key, after a message box took the focus away and after a refused
// save, whose record stays with "Uložit" and "Vrátit změny" at hand.
TEST_P(MainCommands, NavigatorFollowsTheRecordThroughMessagesAndRefusedSaves)
{
    CreateMain();
    m_main->activateWindow();
    (void)QTest::qWaitForWindowActive(m_main);
    test::TTestIni ini;
    test::TAgendaData data;
    TFormPtr<test::TfmTestBanky> banky(CreateForm<test::TfmTestBanky>(data));
    m_main->MdiArea()->setActiveSubWindow(banky->SubWindow());
    // Takes the focus away from the grid after its window was made active. The data source must
    // then be found through the active window, not through the focused widget.
    m_main->setFocus();
    test::Flush();
    m_main->UpdateMenus();
    QToolBar* navigator = m_main->CommandBars()->Toolbar(QStringLiteral("barManagerBar4"));
    ASSERT_NE(navigator, nullptr);
    const auto enabled = [&](const char* name) {
        return navigator->findChild<QAction*>(QString::fromLatin1(name))->isEnabled();
    };
    const auto state = [&] { return data.taBanky.State(); };
    // Restored without the focus: the window's own source.
    EXPECT_EQ(TMainCommandBars::NavigatorDataSource(), &data.dsBanky);
    EXPECT_TRUE(enabled("nbNext"));
    EXPECT_TRUE(enabled("nbInsert"));

    banky->FDBGrid1()->setFocus();
    test::Flush();
    QTest::keyClick(banky->FDBGrid1(), Qt::Key_Insert);
    test::Flush();
    ASSERT_EQ(state(), dataset::TDataSetState::dsInsert);
    EXPECT_TRUE(enabled("nbPost"));
    EXPECT_TRUE(enabled("nbCancel"));
    EXPECT_FALSE(enabled("nbInsert"));

    TFocusTakingBoxes boxes;
    MsgBoxInfo(QString(), QStringLiteral("Pozor"));
    test::Flush();
    // Confirms that the focus really left the data window. Without this the checks that follow
    // would prove nothing about a message box.
    EXPECT_FALSE(banky->isAncestorOf(QApplication::focusWidget()));
    EXPECT_EQ(TMainCommandBars::NavigatorDataSource(), &data.dsBanky);
    EXPECT_TRUE(enabled("nbPost"));
    EXPECT_TRUE(enabled("nbCancel"));

    data.taBanky.FieldByName(QStringLiteral("Kod"))->SetValue(QStringLiteral("2010"));
    // The dataset may already have a handler of its own, so it is kept and put back after the
    // refused save.
    const dataset::TDataSetNotifyEvent previous = data.taBanky.BeforePost;
    // Refuses the save before anything is stored. The refusal has to end as a message box, and the
    // record has to stay in dsInsert with its buttons enabled.
    data.taBanky.BeforePost = [](dataset::TDataSet&) {
        dataset::TRefusal(QStringLiteral("Pokus"), QStringLiteral("Banku nelze uložit.")).Raise();
    };
    navigator->findChild<QAction*>(QStringLiteral("nbPost"))->trigger();
    test::Flush();
    EXPECT_EQ(boxes.Texts.last(), QStringLiteral("Banku nelze uložit."));
    EXPECT_EQ(state(), dataset::TDataSetState::dsInsert);
    EXPECT_TRUE(enabled("nbPost"));
    EXPECT_TRUE(enabled("nbCancel"));
    data.taBanky.BeforePost = previous;

    navigator->findChild<QAction*>(QStringLiteral("nbCancel"))->trigger();
    test::Flush();
    EXPECT_EQ(state(), dataset::TDataSetState::dsBrowse);
    EXPECT_TRUE(enabled("nbInsert"));
    EXPECT_FALSE(enabled("nbPost"));
    // The count shows that bank "2010" was stored neither by the refused save nor by the cancel.
    EXPECT_EQ(data.StoredCount(QStringLiteral("GBANKY")), 3);

    // Editing begun in the window itself reaches the bar without a refresh.
    data.taBanky.Edit();
    EXPECT_TRUE(enabled("nbPost"));
    data.taBanky.Cancel();
    EXPECT_FALSE(enabled("nbPost"));
}

// A key used by the main window and by the window holding the focus runs
// the window's own command; a disabled own command keeps the key; without
// one the main window's command runs. Ctrl+W, the MDI frame's close key,
// opens the price list and leaves the window open.
TEST_P(MainCommands, TheFocusedWindowsOwnKeyWinsOverTheMainWindows)
{
    TDummyModules modules({QStringLiteral("miCDenik"), QStringLiteral("miSCenik")});
    // SetUp gives eva nothing on entity 4010, which miSCenik needs. The right is added before the
    // window is created and the company opened, so the first update already sees it.
    CurrentUser->SetRight(m_alfa, 4010, true, data::RightRead);
    CreateMain();
    m_main->OpenFirmaById(m_alfa, false);
    m_main->UpdateMenus();
    // A hidden or disabled command would not run on its key anyway, and the zero counts below
    // would then say nothing about which window's command wins.
    ASSERT_TRUE(Action("miCDenik")->isVisible() && Action("miCDenik")->isEnabled());
    ASSERT_TRUE(Action("miSCenik")->isVisible() && Action("miSCenik")->isEnabled());
    m_main->activateWindow();
    (void)QTest::qWaitForWindowActive(m_main);

    auto* window = CreateForm<test::TTestMdiForm>(QStringLiteral("fmKlavesy"), QStringLiteral("Klávesy"));
    auto* edit = new QLineEdit(window);
    edit->show();
    int own = 0;
    auto* action = new QAction(QStringLiteral("Vlastní příkaz"), window);
    action->setShortcut(QKeySequence(QStringLiteral("Ctrl+D")));
    // With this context the shortcut works while the focus is in the window or in one of its
    // children, here the line edit. It also needs the action to be added to the window, which the
    // next line does.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    window->addAction(action);
    QObject::connect(action, &QAction::triggered, [&own] { ++own; });
    m_main->MdiArea()->setActiveSubWindow(window->SubWindow());
    edit->setFocus();
    test::Flush();
    ASSERT_EQ(QApplication::focusWidget(), edit);

    const auto press = [edit](Qt::Key key) {
        QTest::keyClick(edit, key, Qt::ControlModifier);
        test::Flush();
    };
    press(Qt::Key_D);
    EXPECT_EQ(own, 1);
    EXPECT_EQ(modules.Runs.value(QStringLiteral("miCDenik")), 0);

    // Disabled but still visible, the window's action keeps the key: own stays at 1 and miCDenik
    // stays at 0, so nothing runs.
    action->setEnabled(false);
    press(Qt::Key_D);
    EXPECT_EQ(own, 1);
    EXPECT_EQ(modules.Runs.value(QStringLiteral("miCDenik")), 0);

    action->setVisible(false);
    // A hidden action counts as absent, unlike a disabled one. The same key now reaches the main
    // window, and miCDenik goes from 0 to 1.
    press(Qt::Key_D);
    EXPECT_EQ(own, 1);
    EXPECT_EQ(modules.Runs.value(QStringLiteral("miCDenik")), 1);

    // QPointer turns null if the key press deletes the frame, so a closed window is reported as a
    // failure instead of being used after its end.
    QPointer<QWidget> frame(window->SubWindow());
    press(Qt::Key_W);
    EXPECT_EQ(modules.Runs.value(QStringLiteral("miSCenik")), 1);
    ASSERT_TRUE(frame);
    EXPECT_TRUE(frame->isVisible());

    FreeForm(window);
}

TEST_P(MainCommands, MaintenanceWaitsForUnsavedRecords)
{
    TDummyModules modules({QStringLiteral("miYUdrzbaDat")});
    // The right is granted for FirmaAll because no company is opened in this test. Entity 7040
    // with right 101 is the pair that the rule table uses for this command.
    CurrentUser->SetRight(data::FirmaAll, 7040, true, 101);
    CreateMain();
    EXPECT_TRUE(RunMainCommand(QStringLiteral("miYUdrzbaDat")));
    EXPECT_EQ(modules.Runs.value(QStringLiteral("miYUdrzbaDat")), 1);

    // A data window that holds an unsaved record keeps the maintenance from
    // starting.
    struct TEditingWindow : public TfmAbsMdiData {
        // Claims to be editing all the time, so no real dataset is needed to stand for an unsaved
        // record.
        TEditingWindow() { setObjectName(QStringLiteral("fmEditing")); }
        bool IsEditing() override { return true; }
        QString GetIniFileName() override { return test::TestIniFileName(); }
    };
    test::TTestIni ini;
    auto* editing = CreateForm<TEditingWindow>();
    // The command's state would allow it, as the first run showed. The open record stops it before
    // the handler is reached, so the count stays at 1 and the user is told why.
    EXPECT_FALSE(RunMainCommand(QStringLiteral("miYUdrzbaDat")));
    EXPECT_EQ(modules.Runs.value(QStringLiteral("miYUdrzbaDat")), 1);
    // Fatal on purpose: last() must not be called on an empty list.
    ASSERT_FALSE(m_boxes.texts.isEmpty());
    EXPECT_EQ(m_boxes.texts.last(),
              QStringLiteral("Údržbu dat nelze spustit.\nUložte nejprve všechny rozpracované záznamy."));
    FreeForm(editing);
}

TEST_P(MainCommands, MapFollowsTheCompanyAndTheMenu)
{
    TDummyModules modules(
        {QStringLiteral("miCDenik"), QStringLiteral("ShowLPSPruvForm"), QStringLiteral("miLPokladna")});
    CreateMain();
    Action("miSMapaProgramu")->trigger();
    // The menu command creates the map and makes it available through the global fmGrMapa. The
    // test holds on to it and frees it at the end.
    TfmGrMapa* map = fmGrMapa;
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(map->SelectPage(QStringLiteral("IdEkonomikaUc")));
    // Without a company the opening balances and the journal stay closed.
    EXPECT_EQ(map->FindItem(QStringLiteral("EkonomikaUcPocatecniStavy"))->Tag, 0);
    // Tag tells whether a map item can be used: 0 is closed, 1 is open.
    EXPECT_EQ(map->FindItem(QStringLiteral("EkonomikaUcPenezniDenik"))->Tag, 0);
    EXPECT_EQ(map->FindItem(QStringLiteral("EkonomikaUcPokladna"))->Tag, 0);  // its menu item is disabled

    m_main->OpenFirmaById(m_alfa, false);
    // The map was created before the company was opened and is not told to adapt by the test, so
    // the opening itself must bring its tags and captions up to date.
    TGrMapaItem* journal = map->FindItem(QStringLiteral("EkonomikaUcPenezniDenik"));
    EXPECT_EQ(journal->Tag, 1);
    EXPECT_EQ(journal->Caption, QStringLiteral("Účetní deník"));
    EXPECT_EQ(map->FindItem(QStringLiteral("EkonomikaUcPocatecniStavy"))->Tag, 1);
    EXPECT_EQ(map->FindItem(QStringLiteral("EkonomikaUcPokladna"))->Tag, 1);

    m_main->OpenFirmaById(m_beta, false);
    EXPECT_EQ(map->FindItem(QStringLiteral("EkonomikaUcPenezniDenik"))->Caption, QStringLiteral("Peněžní deník"));
    // A right taken away closes the item with the menu command it follows.
    CurrentUser->SetRight(m_beta, 1010, false, data::RightFull);
    // A changed right, unlike an opened company, is followed here by an explicit request to adapt
    // the map.
    map->AdaptToFirma();
    EXPECT_EQ(map->FindItem(QStringLiteral("EkonomikaUcPokladna"))->Tag, 0);
    FreeForm(map);
}

// Supplies the parameters for the TEST_P tests of this fixture. Without an instantiation they
// would be compiled but have no cases to run.
PELORN_DATA_BOTH_ENGINES(MainCommands);

}  // namespace
}  // namespace pelorn::shell
