// The asset card window offscreen, on both engines: its tabs by the kind of
// books, the card's defaults, the save of the card before a detail grid is
// entered, the two plan commands with their questions, and the reminder
// after a change of technical appreciation.
#include "assets/data/AssetsTestSupport.h"
#include "assets/data/QJAgendas.h"
#include "assets/data/QJWindowHooks.h"
#include "assets/forms/QFJMajetek.h"
#include "assets/forms/QFJOdpSazby.h"
#include "assets/forms/QJFormCommands.h"
#include "data/DataModG.h"
#include "data/DataModLsys.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QFirmaIdentity.h"
#include "data/QGShippedRegisters.h"
#include "data/QboAccessRights.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "foundation/forms/FStdCtrls.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFAbsDbTabs.h"
#include "framework/QFAskValue.h"
#include "framework/QFormServices.h"
#include "framework/QMainCommandRegistry.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QAction>
#include <QApplication>
#include <QHash>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

#include <gtest/gtest.h>

namespace pelorn::assets::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSetState;
using shell::test::Flush;

// Gives the fixture a fixed firm. SetUp reads the number back through FirmaId() when it grants the
// rights and then makes this object current, so the rights and the current firm cannot come to
// differ.
class TCardTestFirma : public data::TFirmaIdentity {
public:
    int FirmaId() const override { return 7; }
    int RightsKind() const override { return 0; }
};

// Every message box recorded; questions answered by Answer (Yes unless
// it says otherwise), the others with OK.
class TAnsweringBoxes : public TMsgBoxHandler {
public:
    // Installing the handler returns the one it replaces, which the destructor puts back. Handlers
    // therefore form a stack tied to scope: a local object covers the code from its declaration to
    // the end of the block, and nested ones must end in reverse order.
    TAnsweringBoxes() : m_previous(SetMsgBoxHandler(this)) {}
    ~TAnsweringBoxes() override { SetMsgBoxHandler(m_previous); }
    int Show(const QString& /*caption*/, const QString& text, int flags) override
    {
        Texts << text;
        // The mask leaves only the bits for the set of buttons, so an icon or default button added
        // to the flags does not change the outcome. A box with OK and Cancel does not count as a
        // question here and gets IDOK.
        if ((flags & MB_TYPEMASK) != MB_YESNO && (flags & MB_TYPEMASK) != MB_YESNOCANCEL)
            return IDOK;
        // An empty Answer means Yes, so a test that wants every question accepted just declares
        // the object. Text is recorded before this point, so Texts also holds the questions
        // answered No.
        return Answer ? Answer(text) : IDYES;
    }
    void BringToFront() override {}
    QStringList Texts;
    std::function<int(const QString& text)> Answer;

private:
    TMsgBoxHandler* m_previous;
};

// The card's discrepancy dialog answered by the test: the card window open
// as the program would find it, a post refused while Refuse is set (the
// user picked a line of the lists) and let through otherwise.
class TTestWindowHooks : public TAssetWindowHooks {
public:
    // The answer follows the real window pointer, so it turns true once the card window is open
    // and false again after it is freed. Any other window is reported as not open.
    bool WindowExists(TAssetWindow window) override { return window == TAssetWindow::Majetek && fmJMajetek != nullptr; }
    // The result is the refusal: true holds the post back and leaves the card in edit, false lets
    // it go on. The two check lists are not looked at, so the outcome depends on Refuse alone.
    bool ShowDiscrepancies(TAssetWindow, const QString&, const data::TCheckList&, const data::TCheckList&) override
    {
        ++Shown;
        return Refuse;
    }
    bool Refuse = false;
    int Shown = 0;
};

class AssetCardWindow : public AssetsTest {
protected:
    // Builds the surroundings of the window from the bottom up: check lists, data module,
    // registers, rights, firm, main window, commands, hooks and one rate. TearDown also runs after
    // a SetUp that was skipped or failed, which is why it tests the form and m_dmG before using
    // them.
    void SetUp() override
    {
        shell::test::EnsureApp();
        AssetsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        data::CreateCheckLists();
        m_dmG = std::make_unique<data::TdmG>();
        // The global is a bare pointer to the module that m_dmG owns. It has to be set back to
        // null in TearDown, or it would point at a freed module between tests.
        data::dmG = m_dmG.get();
        QString error;
        // The fixture keeps ownership of this database and passes dmGCreate only a bare pointer.
        // TearDown therefore closes and frees m_dmG first and m_registers after it.
        m_registers = data::test::OpenGeneralLocalWithRegisters(path(u"registers/PelornGL.db"_s));
        ASSERT_NE(m_registers, nullptr);
        ASSERT_TRUE(m_dmG->dmGCreate(m_registers.get(), &programDb(), error)) << error.toStdString();
        data::CurrentUser->SetFirmaAccess(m_firma.FirmaId(), true);
        // Full rights are given for each of the module's agendas, so access rights do not decide
        // any result in these tests.
        for (const TJAgenda& agenda : AssetAgendas())
            data::CurrentUser->SetRight(m_firma.FirmaId(), agenda.Def.Entity, true, data::RightFull);
        data::SetCurrentFirma(&m_firma);
        m_main = std::make_unique<shell::test::TFakeMain>();
        RegisterAssetsFormsCommands();
        m_previousHooks = SetAssetWindowHooks(&m_hooks);
        // Group 1 is the group AddCard uses. The tax plan tests count on the 20 and 40 percent in
        // this row and on the plan taking three years, so a change here changes their expected
        // rows.
        AddRates(QDate(2008, 1, 1), u"1"_s, 0, u"Skupina 1"_s, 3, 20, 40, 33.3, 3, 4, 3);
        data::dmG->taOdpSazby.Refresh();
    }
    void TearDown() override
    {
        if (fmJMajetek) {
            // A test that stops at a failed ASSERT can leave a table in edit or insert. Such a
            // change is cancelled before the form is freed, so closing the window has nothing left
            // to save. Active() is asked first, because a closed dataset has no edit to cancel.
            for (dataset::TDataSource* source : fmJMajetek->DataSources())
                if (source->DataSet()->Active() && source->DataSet()->State() != TDataSetState::dsBrowse)
                    source->DataSet()->Cancel();
            shell::FreeForm(fmJMajetek.data());
        }
        // Lets events still queued by the freed form run while the main window, the hooks and the
        // data module exist.
        Flush();
        m_main.reset();
        SetAssetWindowHooks(m_previousHooks);
        UnregisterAssetsFormsCommands();
        data::SetCurrentFirma(nullptr);
        if (m_dmG) {
            // The tables are closed while the global still points at the module; only then is the
            // module freed and the global cleared.
            m_dmG->CloseData();
            m_dmG.reset();
        }
        data::dmG = nullptr;
        data::FreeCheckLists();
        m_registers.reset();
        AssetsTest::TearDown();
    }

    // A card for the plans: placed on 1 March 2008, straight-line group 1.
    void AddCard(const QString& invCislo, const QString& zpusobDan, const QString& zpusobUc, double cena)
    {
        // The same amount goes into the purchase price and into the tax and accounting entry
        // prices, so both plans start from one sum and their rows can be checked against cena.
        Insert(u"JMAJETEK.DB"_s,
               {u"InvCislo"_s, u"Nazev"_s, u"Typ"_s, u"RokOdepisovani"_s, u"DatumZarazeni"_s, u"OdpisovaSkupina"_s,
                u"ZvyseniSazProc"_s, u"ZpusobDanOdepisovani"_s, u"ZpusobUcOdepisovani"_s, u"CenaPorizovaci"_s,
                u"DanovaVstupniCena"_s, u"UcetniVstupniCena"_s},
               {invCislo, u"Majetek "_s + invCislo, u"H"_s, 1, QDate(2008, 3, 1), u"1"_s, 0, zpusobDan, zpusobUc, cena,
                cena, cena});
        m_assets->taMajetek.Refresh();
    }
    // Opens the window through its command, shown and active in the main window.
    TfmJMajetek* Open(const QString& firmaKind)
    {
        // The kind of books is set before the command runs, so the window finds it while it is
        // being built. To see another kind, a test frees the window and calls this again.
        m_ledger->SetFirmaKind(firmaKind);
        shell::TMainCommandHandler handler = shell::FindMainCommand(u"miJDlouhodobyMajetek"_s);
        // The ASSERT macros leave a function with a plain return and do not compile in one that
        // returns a pointer. The failure is recorded with EXPECT instead, and callers assert that
        // the result is not null.
        EXPECT_TRUE(handler);
        if (handler)
            handler();
        Flush();
        TfmJMajetek* form = fmJMajetek.data();
        if (!form)
            return nullptr;
        // Keyboard focus is only given to widgets of the active window, and several tests move it
        // between the card and its grids. The result of the wait is dropped; the test that needs
        // focus in an editor asserts it there.
        m_main->Window.show();
        m_main->Window.activateWindow();
        (void)QTest::qWaitForWindowActive(&m_main->Window);
        form->ShowAndActivate();
        Flush();
        return form;
    }
    QStringList TabTexts(QTabBar* tabs) const
    {
        // The texts keep their ampersands, so a comparison also checks the shortcut letter of each
        // tab.
        QStringList texts;
        for (int i = 0; i < tabs->count(); ++i)
            texts << tabs->tabText(i);
        return texts;
    }
    // Reads the field by SQL and not through the card's dataset, so an edit that has not been
    // posted does not show. This is how the tests tell a saved card from one still in edit. The
    // value is bound to the card by its inventory number.
    QVariant Stored(const QString& table, const QString& field, const QString& invCislo)
    {
        db::SqlBuilder q(u"select "_s);
        q.ident(field).raw(u" from "_s).ident(m_shared->requireTable(table));
        q.where(db::SqlBuilder::equals({u"InvCislo"_s}, {invCislo}));
        return m_shared->scalar(q);
    }
    struct TPlanRows {
        int Count = 0;
        double Sum = 0.0;
    };
    TPlanRows PlanRows(const QString& table, const QString& invCislo)
    {
        // The sum over no rows is NULL in SQL; coalesce turns it into 0, so a card without a plan
        // gives Count 0 and Sum 0.
        db::SqlBuilder q(u"select count(*), coalesce(sum("_s);
        q.ident(u"Castka"_s).raw(u"), 0) from "_s).ident(m_shared->requireTable(table));
        q.where(db::SqlBuilder::equals({u"InvCislo"_s}, {invCislo}));
        db::Statement st = m_shared->prepare(q);
        TPlanRows rows;
        if (st.next()) {
            rows.Count = st.integer(0);
            rows.Sum = st.real(1);
        }
        return rows;
    }

    // The firm and the hooks below are handed out by address, so TearDown takes both out of use
    // before the fixture object is destroyed.
    TCardTestFirma m_firma;
    std::unique_ptr<db::Database> m_registers;
    std::unique_ptr<data::TdmG> m_dmG;
    std::unique_ptr<shell::test::TFakeMain> m_main;
    TTestWindowHooks m_hooks;
    TAssetWindowHooks* m_previousHooks = nullptr;
};

// Every column the card window shows has its Czech label in the shipped
// field descriptions, and the card's coded fields find their registers.
TEST(AssetCardDescriptions, EveryShownColumnIsDescribedAndTheCodesHaveTheirRegisters)
{
    QHash<QString, QStringList> rows;
    // Rows with ten columns or fewer are left out, as columns 4 and 9 are read below. The key
    // joins table and field, such as JMAJETEK.DB.InvCislo; if a pair came twice, the later row
    // would replace the earlier one.
    for (const QStringList& row : data::ReadShippedRegister(u"LZFields.csv"_s))
        if (row.size() > 10)
            rows.insert(row.at(0) + u'.' + row.at(1), row);
    const struct {
        const char* table;
        QStringList fields;
    } shown[] = {
        {"JMAJETEK.DB",
         {u"InvCislo"_s, u"Nazev"_s, u"Typ"_s, u"Klasifikace"_s, u"DatumZarazeni"_s, u"DanovaVstupniCena"_s,
          u"DanoveOdepsano"_s, u"DatumVyrazeni"_s}},
        {"JPOLOZKY.DB", {u"Nazev"_s, u"Cena"_s, u"Poznamka"_s}},
        {"JTECHZHOD.DB",
         {u"Datum"_s, u"Nazev"_s, u"Castka"_s, u"ZahrnoutDoCeny"_s, u"DatumUplatneni"_s, u"DokladUc"_s, u"Poznamka"_s}},
        {"JDANODPISY.DB", {u"Datum"_s, u"caSazba"_s, u"Castka"_s, u"DatumUplatneni"_s, u"Poznamka"_s}},
        {"JUCODPISY.DB", {u"Datum"_s, u"Castka"_s, u"DatumUplatneni"_s, u"DokladUc"_s, u"Poznamka"_s}},
    };
    // A field missing from the register gives an empty list and then an empty label, so it fails
    // in the same way as a field described without a label.
    for (const auto& t : shown)
        for (const QString& field : t.fields)
            EXPECT_FALSE(rows.value(QString::fromLatin1(t.table) + u'.' + field).value(4).isEmpty())
                << t.table << " " << field.toStdString();
    const struct {
        const char* field;
        const char* form;
    } lookups[] = {
        {"Firma", "TfmLAdresy"},        {"Stredisko", "TfmLStred"},        {"DruhZarazeni", "TfmLDruhy"},
        {"UcetMDOdpisu", "TfmLRozvrh"}, {"UcetDalVyrazeni", "TfmLRozvrh"},
    };
    // Column 9 holds the class of the form a field is picked in. Several fields may share one, as
    // the two accounts do with TfmLRozvrh.
    for (const auto& l : lookups)
        EXPECT_EQ(rows.value(u"JMAJETEK.DB."_s + QString::fromLatin1(l.field)).value(9), QString::fromLatin1(l.form))
            << l.field;
}

// A double-entry company sees five lower and four right-hand tabs with the
// posting groups and the accounting plan; a single-entry one four and three,
// its third right-hand tab the disposal, and no accounting at all.
TEST_P(AssetCardWindow, TheTabsFollowTheKindOfBooks)
{
    AddAsset(u"M1"_s);
    // The count is written straight into the card's record, and the tab image follows it: 2 gives
    // image 6 for the items below, while the tabs with nothing counted give 7. The update goes
    // past the dataset, so the table is refreshed before the window opens.
    m_shared->exec(u"update "_s + db::quoteIdentifier(m_shared->requireTable(u"JMAJETEK.DB"_s)) +
                   u" set \"PocRecPolozky\" = 2"_s);
    m_assets->taMajetek.Refresh();
    const struct {
        const char* kind;
        QStringList lower;
        QStringList right;
        const char* thirdPanel;
        bool accounting;
    } cases[] = {
        {"P",
         {u"&Seznam"_s, u"&Položky"_s, u"&Technické zhodnocení"_s, u"&Daňové odpisy"_s, u"Úč&etní odpisy"_s},
         {u"&Zařazení"_s, u"D&aň.odepis."_s, u"Úč.&odepis."_s, u"&Vyřazení"_s},
         "paUcetOdpis",
         true},
        {"J",
         {u"&Seznam"_s, u"&Položky"_s, u"&Technické zhodnocení"_s, u"&Daňové odpisy"_s},
         {u"&Zařazení"_s, u"D&aň.odepis."_s, u"&Vyřazení"_s},
         "paVyrazeni",
         false},
    };
    // Each pass opens a window of its own and frees it at the end, since the tabs belong to the
    // kind of books in force when it was opened.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        TfmJMajetek* form = Open(QString::fromLatin1(c.kind));
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->windowTitle(), u"Dlouhodobý majetek"_s);
        EXPECT_EQ(form->AccessEntity(), data::FindAccessEntity(8010));
        EXPECT_EQ(TabTexts(form->TabSet1()), c.lower);
        EXPECT_EQ(TabTexts(form->TabSet2()), c.right);
        EXPECT_EQ(form->CurrentPanel(), form->Panel(u"paZarazeni"_s));
        EXPECT_EQ(form->laPravyPanel()->text(), u" Zařazení "_s);
        // These groups lie on several right-hand panels, and only one panel is shown at a time.
        // isVisible() would be false for groups on the others, so isHidden() is asked, which tells
        // whether the group itself was hidden.
        for (const char* group : {"paZarazeniUcet", "paUcetOdpisUcet", "paVyrazeniUcet"})
            EXPECT_EQ(!form->Panel(QString::fromLatin1(group))->isHidden(), c.accounting) << group;
        EXPECT_EQ(!form->btGenUcOdpisy()->isHidden(), c.accounting);
        // The menu is opened before its item is read, so whatever the opening sets is in place.
        // popup() returns at once, where exec() would wait for the user.
        form->pmEditor()->popup(QPoint(0, 0));
        Flush();
        EXPECT_EQ(form->miGenUcOdpisy()->isVisible(), c.accounting);
        form->pmEditor()->hide();
        // The lower tabs show their grid, with the details following the card.
        EXPECT_TRUE(form->FDBGrid1()->isVisibleTo(form));
        // Starts at 1 because tab 0 is the list of cards, which is not a detail. For each tab
        // exactly one grid may be visible, so switching must also hide the grid shown before.
        for (int tab = 1; tab < form->TabSet1()->count(); ++tab) {
            form->TabSet1()->setCurrentIndex(tab);
            Flush();
            for (int other = 0; other < form->TabSet1()->count(); ++other)
                EXPECT_EQ(form->GridOfTab(other)->isVisibleTo(form), other == tab) << tab << " " << other;
            EXPECT_EQ(form->GetActiveDataSource(), form->GridOfTab(tab)->DataSource());
            EXPECT_EQ(dynamic_cast<TFTable*>(form->GridOfTab(tab)->DataSet())->MasterSource(), &m_assets->dsMajetek);
            shell::test::SaveScreenshot(form->FormWindow(),
                                        u"assets-majetek-%1-tab%2"_s.arg(QString::fromLatin1(c.kind)).arg(tab));
        }
        EXPECT_EQ(form->VisibleColumnFields(form->FDBGridDanOdpisy()),
                  (QStringList{u"Datum"_s, u"caSazba"_s, u"Castka"_s, u"DatumUplatneni"_s, u"Poznamka"_s}));
        // The images: the items have rows, the other details none.
        EXPECT_EQ(form->GetTabImageIndex(0), -1);
        EXPECT_EQ(form->GetTabImageIndex(1), 6);
        EXPECT_EQ(form->GetTabImageIndex(2), 7);
        EXPECT_EQ(form->GetTabImageIndex(3), 7);
        form->TabSet1()->setCurrentIndex(0);
        Flush();
        // Back on the list, the items table has let go of the card: the link checked above holds
        // while its tab is shown and is dropped on leaving it.
        EXPECT_EQ(m_assets->taPolozkyMaj.MasterSource(), nullptr);
        // The third right-hand tab depends on the number of tabs.
        form->TabSet2()->setCurrentIndex(2);
        Flush();
        EXPECT_EQ(form->CurrentPanel(), form->Panel(QString::fromLatin1(c.thirdPanel)));
        // Position 1 is the tax depreciation for both kinds of books, so one expected panel and
        // heading serve both passes.
        form->TabSet2()->setCurrentIndex(1);
        Flush();
        EXPECT_EQ(form->CurrentPanel(), form->Panel(u"paDanOdpis"_s));
        EXPECT_EQ(form->laPravyPanel()->text(), u" Daňové odepisování "_s);
        shell::test::SaveScreenshot(form->FormWindow(), u"assets-majetek-%1-dan"_s.arg(QString::fromLatin1(c.kind)));
        shell::FreeForm(form);
        Flush();
        EXPECT_EQ(fmJMajetek, nullptr);
    }
}

// The user's default command on a new card gives the module's defaults.
TEST_P(AssetCardWindow, ANewCardTakesTheModuleDefaults)
{
    TfmJMajetek* form = Open(u"P"_s);
    ASSERT_NE(form, nullptr);
    TFTable& card = m_assets->taMajetek;
    card.Append();
    const struct {
        const char* field;
        QVariant expected;
    } cases[] = {
        {"Typ", u"H"_s},
        {"DatumPorizeni", QDate::currentDate()},
        {"DatumZarazeni", QDate::currentDate()},
        {"ZpusobDanOdepisovani", u"Z"_s},
        {"ZpusobUcOdepisovani", u"Z"_s},
        {"OdpisovaSkupina", u"1"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        TFDBEdit* edit = form->Editor(QString::fromLatin1(c.field));
        ASSERT_NE(edit, nullptr);
        // Calls the default command on the editor with its own field, as the user's command would,
        // without sending keys. The result is read from the dataset, which shows that the default
        // reached the card and not just the editor.
        edit->DoDefaultDBValue(edit->Field());
        EXPECT_EQ(card.FieldByName(QString::fromLatin1(c.field))->Value(), c.expected);
    }
    // A new card shows its placing first.
    EXPECT_EQ(form->TabSet2()->currentIndex(), 0);
    // Drops the appended card, so no half-filled record is posted when the window closes.
    card.Cancel();
}

// Leaving an edited field of the card for a detail grid saves the card
// first; a refused save keeps the card in edit and the focus in the detail.
TEST_P(AssetCardWindow, EnteringADetailGridSavesTheCardFirst)
{
    AddCard(u"M1"_s, u"R"_s, u"R"_s, 50000.0);
    TfmJMajetek* form = Open(u"P"_s);
    ASSERT_NE(form, nullptr);
    // The items grid must be on the visible tab, because a hidden widget cannot take the focus the
    // test moves to it.
    form->TabSet1()->setCurrentIndex(TfmJMajetek::tabPolozky);
    Flush();
    TFTable& card = m_assets->taMajetek;
    // The order matters: the first case stores the new name, and the second expects to find that
    // same name, because its own change was refused.
    const struct {
        const char* name;
        bool refuse;
        const char* stored;
        TDataSetState state;
    } cases[] = {
        {"accepted", false, "Nový název", TDataSetState::dsBrowse},
        {"refused", true, "Nový název", TDataSetState::dsEdit},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_hooks.Refuse = c.refuse;
        TFDBEdit* nazev = form->Editor(u"Nazev"_s);
        nazev->setFocus();
        Flush();
        // The save is set off by leaving the card for the detail. If the editor had no focus to
        // lose, the rest of the pass would prove nothing, so the test stops here.
        ASSERT_TRUE(nazev->hasFocus());
        card.Edit();
        card.FieldByName(u"Nazev"_s)->SetValue(c.refuse ? u"Odmítnutý název"_s : u"Nový název"_s);
        form->FDBGridPolozky()->setFocus();
        Flush();
        // The expected name is a plain char string with accented letters, stored as UTF-8.
        // fromLatin1, used elsewhere for names without accents, would garble it.
        EXPECT_EQ(Stored(u"JMAJETEK.DB"_s, u"Nazev"_s, u"M1"_s).toString(), QString::fromUtf8(c.stored));
        EXPECT_EQ(card.State(), c.state);
        QWidget* focus = QApplication::focusWidget();
        // After a refusal any widget inside the detail panel may hold the focus, while after a
        // save it must be the grid itself. focusWidget() can be null, hence the check before the
        // panel is asked.
        if (c.refuse)
            EXPECT_TRUE(focus && form->DetailPanel()->isAncestorOf(focus));
        else
            EXPECT_EQ(focus, form->FDBGridPolozky());
    }
    // The refused case leaves the card in edit. The refusal is lifted and the change dropped, so
    // nothing is pending when the fixture closes the window.
    m_hooks.Refuse = false;
    card.Cancel();
}

// The tax plan command asks, refuses a card without a method to plan by,
// and writes the plan's rows after a Yes.
TEST_P(AssetCardWindow, TheTaxPlanCommandAsksAndWritesThePlan)
{
    const QString ask = u"Chcete vytvořit plán daňových odpisů?"_s;
    // The texts are compared whole and in order, so a case also fails on an extra message. After a
    // No, the question is the only one and the method is not looked into.
    const struct {
        const char* name;
        const char* zpusob;
        int answer;
        int rows;
        QStringList texts;
    } cases[] = {
        {"answered No", "R", IDNO, 0, {ask}},
        {"no method",
         "",
         IDYES,
         0,
         {ask,
          u"Není zadán způsob odepisování. Nelze vytvořit plán odpisů. Zadejte nejprve způsob odepisování pro "
          u"daňové odpisy."_s}},
        {"not depreciated",
         "N",
         IDYES,
         0,
         {ask,
          u"Je zadán způsob odepisování \"Neodepisovat\". Nelze vytvořit plán odpisů. Pokud se jedná o "
          u"dlouhodobý majetek (ne drobný), nastavte správně způsob odepisování pro daňové odpisy."_s}},
        {"written",
         "R",
         IDYES,
         3,
         {ask, u"Generování odpisů bylo dokončeno, můžete je zkontrolovat v záložce Daňové odpisy."_s}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case plans a card of its own, D1 to D4, so rows written for one cannot be counted
        // for another.
        const QString inv = u"D%1"_s.arg(++n);
        AddCard(inv, QString::fromLatin1(c.zpusob), u"R"_s, 100000.0);
        // The first pass opens the window and the later ones go on with it. The new card must then
        // be located, since adding it does not make it the current one.
        TfmJMajetek* form = fmJMajetek ? fmJMajetek.data() : Open(u"P"_s);
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(m_assets->taMajetek.Locate(u"InvCislo"_s, inv));
        // Installed after the window is open, so Texts holds only what the command itself shows.
        TAnsweringBoxes boxes;
        boxes.Answer = [&c](const QString&) { return c.answer; };
        EXPECT_EQ(form->GenDanOdpisyCommand(), c.rows > 0);
        EXPECT_EQ(boxes.Texts, c.texts);
        const TPlanRows rows = PlanRows(u"JDANODPISY.DB"_s, inv);
        EXPECT_EQ(rows.Count, c.rows);
        // Straight line at 20 % and 40 %: 20 000, 40 000 and the rest.
        if (c.rows > 0) {
            EXPECT_DOUBLE_EQ(rows.Sum, 100000.0);
            // The command also brings the card's own count of plan rows up to date, and the image
            // of the tab follows that count: 3 rows give image 6.
            EXPECT_EQ(Stored(u"JMAJETEK.DB"_s, u"PocRecDanOdpisy"_s, inv).toInt(), 3);
            EXPECT_EQ(form->GetTabImageIndex(TfmJMajetek::tabDanOdpisy), 6);
        }
    }
}

// A card in edit is saved first after a Yes; the refused save writes no plan.
TEST_P(AssetCardWindow, ThePlanCommandSavesACardInEditFirst)
{
    AddCard(u"E1"_s, u"R"_s, u"R"_s, 100000.0);
    TfmJMajetek* form = Open(u"P"_s);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(m_assets->taMajetek.Locate(u"InvCislo"_s, u"E1"_s));
    const QString save = u"Před vytvořením plánu odpisů je třeba uložit záznam majetku. Chcete jej uložit?"_s;
    // The refusal goes first. It must find the old name and no plan; after a successful pass the
    // three rows would already be there. The second pass starts with the card still in edit from
    // the first.
    for (const bool refuse : {true, false}) {
        SCOPED_TRACE(refuse ? "refused" : "saved");
        m_hooks.Refuse = refuse;
        m_assets->taMajetek.Edit();
        m_assets->taMajetek.FieldByName(u"Nazev"_s)->SetValue(u"Upravený"_s);
        TAnsweringBoxes boxes;
        EXPECT_EQ(form->GenDanOdpisyCommand(), !refuse);
        // The first text is the question about the plan, the second the one about saving. The size
        // is asserted before at(1), which must not be called on a shorter list.
        ASSERT_GE(boxes.Texts.size(), 2);
        EXPECT_EQ(boxes.Texts.at(1), save);
        EXPECT_EQ(PlanRows(u"JDANODPISY.DB"_s, u"E1"_s).Count, refuse ? 0 : 3);
        EXPECT_EQ(m_assets->taMajetek.State(), refuse ? TDataSetState::dsEdit : TDataSetState::dsBrowse);
        EXPECT_EQ(Stored(u"JMAJETEK.DB"_s, u"Nazev"_s, u"E1"_s).toString(), refuse ? u"Majetek E1"_s : u"Upravený"_s);
    }
    m_hooks.Refuse = false;
}

// The accounting plan of equal parts asks its start and its years in the
// value dialogs and writes one row a year from the start.
TEST_P(AssetCardWindow, TheAccountingPlanAsksTheStartAndTheYears)
{
    // 120 000 over four years from 1 April 2008 gives one row for each of 2008 to 2011. The rows
    // therefore add up to 120 000 and the last is dated 31 December 2011.
    AddCard(u"U1"_s, u"R"_s, u"D"_s, 120000.0);
    TfmJMajetek* form = Open(u"P"_s);
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(m_assets->taMajetek.Locate(u"InvCislo"_s, u"U1"_s));
    // Yes to every question also picks the yearly rows; a No to the second one would ask for
    // monthly rows.
    TAnsweringBoxes boxes;
    QStringList labels;
    // Fills in whichever value dialog is modal at the moment and presses OK. A failed ASSERT
    // leaves only this lambda, not the test.
    const auto answer = [&labels](const QString& text) {
        auto* dialog = qobject_cast<shell::TfmAskValue*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        labels << dialog->windowTitle();
        dialog->Edits().first()->setText(text);
        dialog->Button(shell::TDlgButton::OK)->click();
    };
    // The command waits in each dialog's own event loop, so the answers must be queued before it
    // is called. The first timer fires inside the first dialog. The second is set only after that
    // dialog's OK, and so fires inside the next one; set earlier, it could meet the wrong dialog.
    QTimer::singleShot(0, [&] {
        answer(u"1.4.2008"_s);
        QTimer::singleShot(0, [&] { answer(u"4"_s); });
    });
    EXPECT_TRUE(form->GenUcOdpisyCommand());
    EXPECT_EQ(labels, (QStringList{u"Zadejte"_s, u"Zadejte"_s}));
    EXPECT_EQ(boxes.Texts,
              (QStringList{u"Chcete vytvořit plán účetních odpisů?"_s,
                           u"Vytvořit odpisy pro účtování 1x ročně? (Ano ... roční, Ne ... měsíční účtování)"_s,
                           u"Generování odpisů bylo dokončeno, můžete je zkontrolovat v záložce Účetní odpisy."_s}));
    const TPlanRows rows = PlanRows(u"JUCODPISY.DB"_s, u"U1"_s);
    EXPECT_EQ(rows.Count, 4);
    EXPECT_DOUBLE_EQ(rows.Sum, 120000.0);
    // The latest date is taken over the whole table without a condition, as U1 is the only card
    // this test plans.
    db::SqlBuilder q(u"select max("_s);
    q.ident(u"Datum"_s).raw(u") from "_s).ident(m_shared->requireTable(u"JUCODPISY.DB"_s));
    EXPECT_EQ(m_shared->scalar(q).toDate(), QDate(2011, 12, 31));
}

// Storing or cancelling an appreciation row reminds the user of the plans,
// once each time.
TEST_P(AssetCardWindow, AnAppreciationChangeRemindsOfThePlans)
{
    AddAsset(u"T1"_s);
    m_assets->taMajetek.Refresh();
    TfmJMajetek* form = Open(u"P"_s);
    ASSERT_NE(form, nullptr);
    form->TabSet1()->setCurrentIndex(TfmJMajetek::tabTechZhod);
    Flush();
    const QString reminder =
        u"Pokud jste zadali nebo změnili technické zhodnocení vytvořte znovu plány účetních a daňových odpisů."_s;
    TAnsweringBoxes boxes;
    TFTable& rows = m_assets->taTechZhod;
    // The test does not fill in the card's number. The row belongs to T1 because the table is the
    // detail of the current card while its tab is shown.
    rows.Append();
    rows.FieldByName(u"Datum"_s)->SetValue(QDate(2008, 6, 30));
    rows.FieldByName(u"Castka"_s)->SetValue(30000.0);
    rows.FieldByName(u"ZahrnoutDoCeny"_s)->SetValue(true);
    rows.Post();
    Flush();
    // Counts only the reminder, so other messages would not disturb the test. The list is not
    // cleared between the steps, so the number after the cancel is 2 in total.
    EXPECT_EQ(boxes.Texts.count(reminder), 1);
    // Posting the row also brings the card's own total up to date in the database, as the row is
    // marked to be included in the price.
    EXPECT_DOUBLE_EQ(Stored(u"JMAJETEK.DB"_s, u"TechZhodnoceni"_s, u"T1"_s).toDouble(), 30000.0);
    rows.Edit();
    rows.FieldByName(u"Castka"_s)->SetValue(35000.0);
    rows.Cancel();
    Flush();
    EXPECT_EQ(boxes.Texts.count(reminder), 2);
    EXPECT_EQ(form->GetTabImageIndex(TfmJMajetek::tabTechZhod), 6);
}

// Typing the long note puts the card into edit; the note is stored with the
// card as typed, shown again when the card comes back, and a cancel drops it.
TEST_P(AssetCardWindow, TheLongNoteIsStoredWithTheCard)
{
    AddCard(u"N1"_s, u"R"_s, u"R"_s, 1000.0);
    AddCard(u"N2"_s, u"R"_s, u"R"_s, 2000.0);
    TfmJMajetek* form = Open(u"P"_s);
    ASSERT_NE(form, nullptr);
    TFTable& card = m_assets->taMajetek;
    ASSERT_TRUE(card.Locate(u"InvCislo"_s, u"N1"_s));
    // Holds accented letters and both kinds of quotes, which would come back changed, or break the
    // statement, if the note were pasted into SQL unescaped.
    const QString note = u"Servis 1x ročně, smlouva \"A-7\" ('druhá')"_s;
    form->meKlicPozn()->setPlainText(note);
    EXPECT_EQ(card.State(), TDataSetState::dsEdit);
    card.Post();
    // The card holds only a key; the text lies in LMEMO.DB under that key. A missing key reads as
    // 0, so the assertion stops the test before it looks for a note that is not there.
    const int key = Stored(u"JMAJETEK.DB"_s, u"KlicPozn"_s, u"N1"_s).toInt();
    ASSERT_GT(key, 0);
    db::SqlBuilder q(u"select "_s);
    q.ident(u"Poznamka"_s).raw(u" from "_s).ident(m_shared->requireTable(u"LMEMO.DB"_s));
    q.where(db::SqlBuilder::equals({u"Klic"_s}, {key}));
    EXPECT_EQ(m_shared->scalar(q).toString(), note);
    ASSERT_TRUE(card.Locate(u"InvCislo"_s, u"N2"_s));
    Flush();
    EXPECT_EQ(form->meKlicPozn()->toPlainText(), QString());
    // N2 has no note yet, so a cancel must leave its key null as well as empty the editor.
    form->meKlicPozn()->setPlainText(u"Zahozená"_s);
    card.Cancel();
    Flush();
    EXPECT_TRUE(Stored(u"JMAJETEK.DB"_s, u"KlicPozn"_s, u"N2"_s).isNull());
    EXPECT_EQ(form->meKlicPozn()->toPlainText(), QString());
    // Going back to N1 shows that the note dropped on N2 did not touch the one stored here.
    ASSERT_TRUE(card.Locate(u"InvCislo"_s, u"N1"_s));
    Flush();
    EXPECT_EQ(form->meKlicPozn()->toPlainText(), note);
}

// The module's dispatcher finds and opens the card window by its class;
// the card's classification is picked in the module's register.
TEST_P(AssetCardWindow, TheDispatcherOpensTheCardWindowOnce)
{
    m_ledger->SetFirmaKind(u"P"_s);
    // With false the dispatcher only looks for an open window, with true it also creates one. The
    // look must come first, while there is none to find.
    EXPECT_EQ(shell::FindModuleFormByClassName(u"TfmJMajetek"_s, false), nullptr);
    shell::TfmAbs* opened = shell::FindModuleFormByClassName(u"TfmJMajetek"_s, true);
    ASSERT_NE(opened, nullptr);
    EXPECT_EQ(opened, fmJMajetek.data());
    // Asking again with the window already open succeeds, and the next line finds the same object,
    // so no second window was made.
    EXPECT_TRUE(ShowJMajetekForm());
    EXPECT_EQ(shell::FindModuleFormByClassName(u"TfmJMajetek"_s, false), opened);
    QString formClass, fields;
    ASSERT_TRUE(fmJMajetek->GetLookupForField(m_assets->taMajetek.FieldByName(u"Klasifikace"_s), formClass, fields));
    EXPECT_EQ(formClass, u"TfmJKlasifikace"_s);
    EXPECT_EQ(fields, u"Klasifikace"_s);
    ASSERT_TRUE(fmJMajetek->GetLookupForField(m_assets->taMajetek.FieldByName(u"Stredisko"_s), formClass, fields));
    EXPECT_EQ(formClass, u"TfmLStred"_s);
}

// The classification, the workplace and the depreciation group are picked
// in their registers (the workplaces are the payroll's); the depreciation
// group is taken from the rate chosen in the rates register, which opens on
// the card's group and closes after the choice.
TEST_P(AssetCardWindow, TheWorkplaceAndTheDepreciationGroupArePickedInTheirRegisters)
{
    // A second group gives the choice something to change: the card starts in group 1, and the
    // register has to offer another.
    AddRates(QDate(2008, 1, 1), u"2"_s, 0, u"Skupina 2"_s, 5, 11, 22.25, 20, 5, 6, 5);
    data::dmG->taOdpSazby.Refresh();
    AddCard(u"M1"_s, u"R"_s, u"R"_s, 100000);
    TfmJMajetek* form = Open(u"P"_s);
    ASSERT_NE(form, nullptr);
    TFTable& card = m_assets->taMajetek;
    const struct {
        const char* field;
        const char* formClass;
        const char* fields;
    } cases[] = {
        {"Klasifikace", "TfmJKlasifikace", "Klasifikace"},
        {"Pracoviste", "TfmMPracov", "Pracoviste"},
        {"OdpisovaSkupina", "TfmJOdpSazby", "OdpSkupina"},
        {"Stredisko", "TfmLStred", "Stredisko"},
        {"Nazev", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        // Declared inside the loop, so each pass starts with empty strings. The result for Nazev,
        // which has no register, cannot be left over from the field before it.
        QString formClass, fields;
        EXPECT_EQ(form->GetLookupForField(card.FieldByName(QString::fromLatin1(c.field)), formClass, fields),
                  *c.formClass != 0);
        EXPECT_EQ(formClass, QString::fromLatin1(c.formClass));
        EXPECT_EQ(fields, QString::fromLatin1(c.fields));
    }

    ASSERT_TRUE(card.Locate(u"InvCislo"_s, u"M1"_s));
    // The editor of the group is on the second right-hand tab and must be visible to take the
    // focus. OpenFieldLookup() is given no field, so the focused editor decides which register
    // opens.
    form->TabSet2()->setCurrentIndex(1);
    Flush();
    TFDBEdit* skupina = form->Editor(u"OdpisovaSkupina"_s);
    ASSERT_NE(skupina, nullptr);
    ASSERT_TRUE(skupina->isVisible());
    skupina->setFocus();
    Flush();
    // Makes sure the register is not open yet, so finding it afterwards is the work of the lookup.
    EXPECT_FALSE(fmJOdpSazby);
    ASSERT_TRUE(form->OpenFieldLookup());
    Flush();
    ASSERT_TRUE(fmJOdpSazby);
    EXPECT_EQ(fmJOdpSazby->LookupCaller(), form);
    TFTable& rates = data::dmG->taOdpSazby;
    EXPECT_EQ(rates.FieldByName(u"OdpSkupina"_s)->AsString(), u"1"_s);
    ASSERT_TRUE(rates.Locate(u"OdpSkupina"_s, u"2"_s));
    // Double-clicking a row of a register opened for a choice hands the row to the caller and
    // closes the register.
    fmJOdpSazby->GridDoubleClicked();
    Flush();
    // The choice puts the card into edit and fills the field but does not post it, so the user can
    // still cancel. The inventory number is checked to show that the card stayed on M1.
    EXPECT_EQ(card.State(), TDataSetState::dsEdit);
    EXPECT_EQ(card.FieldByName(u"OdpisovaSkupina"_s)->AsString(), u"2"_s);
    EXPECT_EQ(card.FieldByName(u"InvCislo"_s)->AsString(), u"M1"_s);
    EXPECT_FALSE(fmJOdpSazby) << "the register opened for the choice closes";
    card.Cancel();
}

// Tests written with TEST_P run only for the parameters instantiated here, once for each engine.
// The descriptions test is a plain TEST, needs no database fixture and runs once.
PELORN_DATA_BOTH_ENGINES(AssetCardWindow);

}  // namespace
}  // namespace pelorn::assets::test
