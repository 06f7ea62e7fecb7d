// The warehouse code lists, the stock movements browser and the Intrastat
// statement wizard on the small warehouse company, through the real windows
// offscreen; each window and wizard page is saved as a picture under the
// build folder.
#include "warehouse/registers/QSIntrastatPruv.h"
#include "warehouse/registers/QSPohyb.h"
#include "warehouse/registers/QSRegisters.h"

#include "data/DataModLsys.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QboAccessRights.h"
#include "forms-official/data/QTskpDb.h"
#include "forms-official/forms/QFKDefTskp.h"
#include "forms-official/forms/QFKTskpManager.h"
#include "foundation/FDBTable.h"
#include "foundation/FExIniFiles.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "invoicing/forms/QSFormServices.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/SqlBuilder.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFAskTestSupport.h"
#include "framework/QFormServices.h"
#include "framework/QMainCommandRegistry.h"
#include "warehouse/data/WarehouseTestSupport.h"
#include "warehouse/registers/StockReportsTestSupport.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace pelorn::warehouse::registers {
namespace {

using namespace Qt::Literals::StringLiterals;
using shell::test::Flush;

// Runs a main-window command the way the menu does; false when none is registered.
bool RunMainCommand(const QString& name)
{
    const shell::TMainCommandHandler handler = shell::FindMainCommand(name);
    if (!handler)
        return false;
    handler();
    return true;
}

// Renders the widget into a PNG below the current working folder. mkpath also succeeds when the
// folder already exists. The result of save is not looked at, so a picture that cannot be written
// leaves the test's outcome unchanged.
void SavePicture(QWidget* widget, const QString& name)
{
    const QString folder = QDir::currentPath() + u"/screenshots"_s;
    QDir().mkpath(folder);
    widget->grab().save(folder + u'/' + name + u".png"_s);
}

// Builds on the warehouse fixture and adds what the windows need: a current company, a fake main
// window, captured message boxes, access rights and the registered services. TearDown frees the
// windows first, then takes these away.
class RegistersWindow : public test::WarehouseTest {
protected:
    void SetUp() override
    {
        shell::test::EnsureApp();
        WarehouseTest::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so it has
        // to be asked about here. Without this check the set-up would go on without the base
        // fixture's data.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The fixture owns the company, while SetCurrentFirma gets a bare pointer to it. The
        // object therefore has to live until TearDown has cleared that pointer.
        m_firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
        m_firma->SetOznaceni(u"ABC"_s);
        m_firma->SetObchJmeno(u"Firma s.r.o."_s);
        m_firma->SetPravnickaOsoba(true);
        data::SetCurrentFirma(m_firma.get());
        // The call hands back the handler that was in force, which TearDown puts back. From here
        // on the messages land in m_boxes.shown, so tests can assert that nothing, or exactly one
        // text, was reported.
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
        m_main = std::make_unique<shell::test::TFakeMain>();
        // Two company scopes by two entities make four grants. The test of the e-shop registers
        // later withdraws the right in the same two scopes.
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            for (int entity : {kEntitySkladoveSeznamy, kEntityKodyIntrastatu})
                data::CurrentUser->SetRight(firmaId, entity, true, data::RightFull);
        // A new official form, kept open in its window (which needs the right to save).
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            for (int right : {forms_official::kRightTskpNew, forms_official::kRightTskpOpenSave})
                data::CurrentUser->SetRight(firmaId, forms_official::kEntityTiskopisy, true, right);
        invoicing::forms::RegisterInvoicingFormsServices();
        RegisterWarehouseRegisters();
    }
    void TearDown() override
    {
        // The list holds QPointers, not plain pointers: a window destroyed while an earlier one is
        // being freed turns to null in the list and the check below skips it. A plain pointer
        // would dangle.
        for (QPointer<shell::TfmAbs> form :
             {QPointer<shell::TfmAbs>(fmSklady.data()), QPointer<shell::TfmAbs>(fmSkupiny.data()),
              QPointer<shell::TfmAbs>(fmTypyPohybu.data()), QPointer<shell::TfmAbs>(fmSVyrobniCisla.data()),
              QPointer<shell::TfmAbs>(fmKodyIntra.data()), QPointer<shell::TfmAbs>(fmSPohyb.data()),
              QPointer<shell::TfmAbs>(fmSIntrastatPruv.data()), QPointer<shell::TfmAbs>(fmEVyrobci.data()),
              QPointer<shell::TfmAbs>(fmESkupiny.data())})
            if (form)
                shell::FreeForm(form);
        // Comes while the services, the main window and the company are still in place, so that
        // work the freed windows left in the event queue can still find them.
        Flush();
        UnregisterWarehouseRegisters();
        invoicing::forms::UnregisterInvoicingFormsServices();
        // TearDown also runs after a SetUp that returned early. The two owning pointers are then
        // null and resetting them does nothing.
        m_main.reset();
        SetMsgBoxHandler(m_previousBoxes);
        // Cleared before m_firma.reset() below, so that the current company does not point to a
        // destroyed object.
        data::SetCurrentFirma(nullptr);
        WarehouseTest::TearDown();
        m_firma.reset();
    }

    std::unique_ptr<data::TBoFirma> m_firma;
    std::unique_ptr<shell::test::TFakeMain> m_main;
    test::ScriptedBoxes m_boxes;
    // Stays null when SetUp returns before the handler is exchanged.
    TMsgBoxHandler* m_previousBoxes = nullptr;
};

PELORN_DATA_BOTH_ENGINES(RegistersWindow);

// Each code list: its caption, grid columns and access entity, opened by its
// main-window command or the module's dispatcher.
TEST_P(RegistersWindow, CodeLists)
{
    struct Case {
        const char* command;
        // A function and not a pointer, because the table of cases is built before any command has
        // run. The window's global pointer has to be read after its command has opened it.
        std::function<shell::TfmAbs*()> form;
        const char* caption;
        QStringList columns;
        int entity;
    };
    const Case cases[] = {
        {"miSSeznamSkladu",
         [] { return static_cast<shell::TfmAbs*>(fmSklady.data()); },
         "Seznam skladů",
         {u"Sklad"_s, u"Nazev"_s},
         4000},
        {"miSSkupinyPol",
         [] { return static_cast<shell::TfmAbs*>(fmSkupiny.data()); },
         "Skladové skupiny",
         {u"Skupina"_s, u"Poznamka"_s},
         4000},
        {"miSTypyPohybu",
         [] { return static_cast<shell::TfmAbs*>(fmTypyPohybu.data()); },
         "Typy skladových pohybů",
         {u"TypPohybu"_s, u"Nazev"_s, u"PocStav"_s, u"Prijem"_s, u"Ucet"_s, u"Prevod"_s},
         4000},
        {"miSVyrobniCisla",
         [] { return static_cast<shell::TfmAbs*>(fmSVyrobniCisla.data()); },
         "Seznam výrobních čísel",
         {u"Sklad"_s, u"PolozkaSkladu"_s, u"DatumP"_s, u"AgendaP"_s, u"DokladP"_s, u"KlicPolP"_s, u"ZarukaDoP"_s,
          u"VyrCislo"_s, u"DatumV"_s, u"AgendaV"_s, u"DokladV"_s, u"KlicPolV"_s, u"ZarukaDoV"_s},
         4000},
        {"miKodyZboziIntra",
         [] { return static_cast<shell::TfmAbs*>(fmKodyIntra.data()); },
         "Seznam kódů zboží pro Intrastat",
         {u"KodKN"_s, u"Popis"_s, u"DoplnJedn"_s},
         2030},
        {"miEVyrobci", [] { return static_cast<shell::TfmAbs*>(fmEVyrobci.data()); }, "Výrobci", {u"Vyrobce"_s}, 4000},
        {"miEOddeleni",
         [] { return static_cast<shell::TfmAbs*>(fmESkupiny.data()); },
         "Oddělení E-obchodu",
         {u"Oddeleni"_s},
         4000},
    };
    // The windows opened here stay open until TearDown. The dispatcher check after the loop
    // depends on that, since it expects to meet an open window.
    for (const Case& c : cases) {
        ASSERT_TRUE(RunMainCommand(QString::fromLatin1(c.command))) << c.command;
        Flush();
        // A window that did not open and a window that is not a TfmSAbsRegister both end as null
        // here, so the next line catches either case.
        auto* form = dynamic_cast<TfmSAbsRegister*>(c.form());
        ASSERT_NE(form, nullptr) << c.command;
        // The captions carry Czech letters and are read as UTF-8, while the command names are
        // plain ASCII and Latin-1 is enough for them.
        EXPECT_EQ(form->windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(form->VisibleColumnFields(), c.columns) << c.command;
        ASSERT_NE(form->AccessEntity(), nullptr) << c.command;
        EXPECT_EQ(form->AccessEntity()->ID(), c.entity);
        EXPECT_EQ(form->GetDefaultViewMode(), 2);
        SavePicture(form, QString::fromLatin1(c.command));
    }
    EXPECT_EQ(fmSklady->Table().RecordCount(), 2);
    // The dispatcher finds the code lists by class name, in any letter case.
    bool wasOpen = false, found = false;
    // The pointer comparison shows that the window already open is handed back and no second one
    // is made. The name is given all in small letters on purpose.
    EXPECT_EQ(invoicing::forms::OpenSFormByClassName(u"tfmkodyintra"_s, wasOpen, true, found),
              static_cast<shell::TfmAbs*>(fmKodyIntra.data()));
    EXPECT_TRUE(found);
    EXPECT_TRUE(wasOpen);
}

// The e-shop registers: a new row takes the next key of its table's
// generator, a new department is a top-level one; while the window is open a
// user without the right to append cannot add a row.
TEST_P(RegistersWindow, EShopRegistersNumberTheirRowsAndCheckRights)
{
    ASSERT_TRUE(RunMainCommand(u"miEOddeleni"_s));
    ASSERT_TRUE(RunMainCommand(u"miEVyrobci"_s));
    Flush();
    ASSERT_TRUE(fmESkupiny && fmEVyrobci);
    struct Case {
        TFTable* table;
        const char* field;
    };
    // The same steps run on both tables. The pointers stay good because both windows were opened
    // above and remain open through the loop.
    for (const Case& c : {Case{&fmESkupiny->Table(), "Oddeleni"}, Case{&fmEVyrobci->Table(), "Vyrobce"}}) {
        TFTable& t = *c.table;
        // Starts at 0 for each table, so the first key must be positive and the second greater
        // than the first. Gaps are allowed, and the keys of the two tables are not compared with
        // each other.
        int previous = 0;
        for (const QString& name : {u"Nářadí"_s, u"Zahrada"_s}) {
            t.Insert();
            // Read between Insert and Post, which shows that the key is given when the row is
            // started and not when it is saved.
            const int klic = t.FieldByName(u"Klic"_s)->AsInteger();
            EXPECT_GT(klic, previous) << c.field;
            previous = klic;
            // FindField gives null for a table without this column, so one loop can serve both
            // tables. Where the column exists, -1 stands for a row without a parent.
            if (dataset::TField* parent = t.FindField(u"RodicID"_s)) {
                EXPECT_EQ(parent->AsInteger(), -1);
            }
            t.FieldByName(QString::fromLatin1(c.field))->SetAsString(name);
            t.Post();
        }
        // Exactly two rows also shows that the table was empty before the loop.
        EXPECT_EQ(t.RecordCount(), 2) << c.field;
    }
    // SetUp granted the full right for all companies and for this one. Both grants are replaced by
    // the right to read, so that neither of them still allows an insert.
    for (int firmaId : {data::FirmaAll, m_firma->ID()}) {
        data::CurrentUser->SetRight(firmaId, kEntitySkladoveSeznamy, false, data::RightFull);
        data::CurrentUser->SetRight(firmaId, kEntitySkladoveSeznamy, true, data::RightRead);
    }
    // The window was opened with full rights, so the refusal has to come from the insert itself.
    // The state check after it shows that no half-started row is left behind.
    EXPECT_THROW(fmEVyrobci->Table().Insert(), dataset::ERefused);
    EXPECT_EQ(fmEVyrobci->Table().State(), dataset::TDataSetState::dsBrowse);
}

// Needs no database or window, as the style follows from three values. Strike-out depends on the
// cancelled flag alone; red needs negative stock or a broken order. So a cancelled movement with
// stock 5 is struck out but not red, and one with stock -2 is both.
TEST(MovementRowStyle, NegativeStockBrokenOrderAndCancelled)
{
    const struct {
        bool storno;
        double stav;
        bool porus, strike, red;
    } cases[] = {
        {false, 5, false, false, false}, {false, -1, false, false, true}, {false, 5, true, false, true},
        {true, 5, false, true, false},   {true, -2, true, true, true},
    };
    for (const auto& c : cases) {
        const TPohybRowStyle s = PohybRowStyle(c.storno, c.stav, c.porus);
        EXPECT_EQ(s.StrikeOut, c.strike);
        EXPECT_EQ(s.Red, c.red);
    }
}

// The warehouse tree: a renamed warehouse keeps its node chosen, a deleted
// one leaves the root chosen; the grid shows the chosen warehouse's movements.
TEST_P(RegistersWindow, MovementsBrowserTree)
{
    const QStringList fields = {u"Klic"_s,     u"Sklad"_s,      u"PolozkaSkladu"_s, u"Datum"_s,
                                u"Mnozstvi"_s, u"AktStavSkl"_s, u"PorusCasPosl"_s,  u"Stornovano"_s};
    // The values follow the order of the field list: stock -1, order not broken, cancelled. The
    // second movement has stock 3 and neither flag, so it should look plain.
    Insert(u"SPOHYBY.DB"_s, fields, {1, u"00001"_s, u"A1"_s, QDate(2008, 3, 1), 2.0, -1.0, false, true});
    Insert(u"SPOHYBY.DB"_s, fields, {2, u"00002"_s, u"A1"_s, QDate(2008, 3, 2), 3.0, 3.0, false, false});
    ASSERT_TRUE(RunMainCommand(u"miSPohyby"_s));
    Flush();
    ASSERT_TRUE(fmSPohyb);
    // Each painted row by its own flags: the first (negative stock,
    // cancelled) in red and struck out, the second in the plain text colour.
    {
        TFDBGrid* grid = fmSPohyb->FDBGrid1();
        ASSERT_TRUE(grid->OnCalcCellTextColor);
        ASSERT_TRUE(grid->OnCalcCellFont);
        // Puts the current record on the second movement before the first row is asked about. A
        // handler that looked at the current record instead of the row number would report row 0
        // as plain and fail.
        m_sklad->taPohyby.Last();
        for (const auto& [row, red, struck] : {std::tuple{0, true, true}, std::tuple{1, false, false}}) {
            // The handler changes the colour passed to it. Starting from black, a plain row has to
            // leave it other than red.
            QColor color(Qt::black);
            grid->OnCalcCellTextColor(grid, 0, row, color);
            EXPECT_EQ(color == QColor(Qt::red), red) << row;
            QFont font;
            grid->OnCalcCellFont(grid, 0, row, font);
            EXPECT_EQ(font.strikeOut(), struck) << row;
        }
    }
    QTreeWidget* tree = fmSPohyb->twNavig();
    // One root holds the warehouses as its children, each labelled with its code, three dots and
    // its name. The two warehouses come from the base fixture.
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    QTreeWidgetItem* root = tree->topLevelItem(0);
    EXPECT_EQ(root->text(0), u"Vše"_s);
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), u"00001 ... Zboží"_s);
    EXPECT_EQ(root->child(1)->text(0), u"00002 ... Materiál"_s);
    EXPECT_EQ(m_sklad->taPohyby.RecordCount(), 2);

    fmSPohyb->SelectSklad(u"00002"_s);
    EXPECT_EQ(fmSPohyb->SelectedSklad(), u"00002"_s);
    // Of the two movements only the one with key 2 belongs to this warehouse.
    EXPECT_EQ(m_sklad->taPohyby.RecordCount(), 1);
    // The grid heard of the new view once its steps were done.
    ASSERT_TRUE(fmSPohyb->FDBGrid1()->DataSetModel());
    EXPECT_EQ(fmSPohyb->FDBGrid1()->DataSetModel()->rowCount(), 1);
    // The cursor stood on the second of two rows, index 1. In the narrowed view with one row that
    // index no longer exists, so the model has to report 0.
    EXPECT_EQ(fmSPohyb->FDBGrid1()->DataSetModel()->CurrentRow(), 0);
    SavePicture(fmSPohyb, u"SPohyb"_s);

    // Written straight to the database, past the table object, so the browser cannot learn of it
    // by itself and has to be told on the next line. The node's text changes from "Materiál" to
    // "Sklad B", so the choice has to be found again by the code and not by the label.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SSKLADY.DB"_s), {u"Nazev"_s}, {u"Sklad B"_s},
                                          db::SqlBuilder::equals({u"Sklad"_s}, {u"00002"_s})));
    fmSPohyb->RefreshNavigatorFor(&m_sklad->taSklady);
    EXPECT_EQ(fmSPohyb->SelectedSklad(), u"00002"_s);
    EXPECT_EQ(tree->currentItem()->text(0), u"00002 ... Sklad B"_s);

    // Removes the warehouse row but leaves its movement, which is why the root shows both
    // movements again below.
    m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"SSKLADY.DB"_s),
                                          db::SqlBuilder::equals({u"Sklad"_s}, {u"00002"_s})));
    fmSPohyb->RefreshNavigatorFor(&m_sklad->taSklady);
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    EXPECT_EQ(m_sklad->taPohyby.RecordCount(), 2);
    EXPECT_EQ(fmSPohyb->FDBGrid1()->DataSetModel()->rowCount(), 2);
}

// The browser needs the rights of entity 4000. The chosen node goes into
// the settings as its absolute index ("Vše" 0, the warehouses from 1); a
// stored index past the last warehouse selects the last one, 0 the root.
TEST_P(RegistersWindow, MovementsBrowserSettingsAndRights)
{
    ASSERT_TRUE(RunMainCommand(u"miSPohyby"_s));
    Flush();
    ASSERT_TRUE(fmSPohyb);
    ASSERT_NE(fmSPohyb->AccessEntity(), nullptr);
    EXPECT_EQ(fmSPohyb->AccessEntity()->ID(), 4000);
    const QString file = fmSPohyb->GetIniFileName(), section = fmSPohyb->GetIniSection();
    // Chooses the second warehouse so that the index written, 2, differs both from the root's 0
    // and from the default -1 used when reading back.
    fmSPohyb->SelectSklad(u"00002"_s);
    {
        // Writing and reading use two separate objects, each in its own block. The value read
        // below therefore comes from the file and not from the memory of the object that wrote it.
        TExIniFile ini(file);
        fmSPohyb->WriteSettings(ini);
        ini.UpdateFile();
    }
    {
        TExIniFile ini(file);
        EXPECT_EQ(ini.ReadInteger(section, u"SelectedRada"_s, -1), 2);
    }
    // The order matters: each entry expects another choice than the one before it. The choice goes
    // from "00002" to "00001", "00002", the root and "00002", so a ReadSettings that did nothing
    // would fail at every step. The index 99 is brought down to 2, the last warehouse.
    const struct {
        int stored;
        const char* sklad;
    } cases[] = {{1, "00001"}, {99, "00002"}, {0, ""}, {2, "00002"}};
    for (const auto& c : cases) {
        {
            // The writing object is gone before the next one opens the same file.
            TExIniFile ini(file);
            ini.WriteInteger(section, u"SelectedRada"_s, c.stored);
            ini.UpdateFile();
        }
        TExIniFile ini(file);
        fmSPohyb->ReadSettings(ini);
        EXPECT_EQ(fmSPohyb->SelectedSklad(), QString::fromLatin1(c.sklad)) << c.stored;
    }
}

// A double click in the browser's tree opens the warehouses; a warehouse
// renamed and saved there rebuilds the browser's tree, which keeps its
// warehouse selected.
TEST_P(RegistersWindow, SavingAWarehouseRebuildsTheBrowsersTree)
{
    ASSERT_TRUE(RunMainCommand(u"miSPohyby"_s));
    Flush();
    ASSERT_TRUE(fmSPohyb);
    // The double click below passes the current item, so a warehouse node has to be chosen first.
    fmSPohyb->SelectSklad(u"00002"_s);
    // Makes sure that the window found after the double click was opened by it.
    ASSERT_FALSE(fmSklady);
    // The signal is raised directly, which needs no mouse position and works offscreen.
    emit fmSPohyb->twNavig()->itemDoubleClicked(fmSPohyb->twNavig()->currentItem(), 0);
    Flush();
    ASSERT_TRUE(fmSklady);
    // The change goes through the table of the warehouses window. The test does not call
    // RefreshNavigatorFor, so the post itself has to lead to the rebuilding of the tree.
    TFTable& sklady = fmSklady->Table();
    ASSERT_TRUE(sklady.Locate(u"Sklad"_s, u"00002"_s));
    sklady.Edit();
    sklady.FieldByName(u"Nazev"_s)->SetAsString(u"Sklad B"_s);
    sklady.Post();
    Flush();
    // The item is asked for anew, because a rebuilt tree may no longer hold the item that was
    // double-clicked.
    ASSERT_TRUE(fmSPohyb->twNavig()->currentItem());
    EXPECT_EQ(fmSPohyb->twNavig()->currentItem()->text(0), u"00002 ... Sklad B"_s);
    EXPECT_EQ(fmSPohyb->SelectedSklad(), u"00002"_s);
}

// The browser opens on the whole table without reading it a second time,
// and the marks of the movements stay on them across a change of the
// warehouse: those of the chosen warehouse shown under it, all of them
// again under "Vše".
TEST_P(RegistersWindow, MovementsBrowserKeepsTheMarksAndOpensWithOneRead)
{
    const QStringList fields = {u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"Datum"_s, u"Mnozstvi"_s};
    // Odd keys 1, 3 and 5 go to warehouse "00001", even keys 2, 4 and 6 to "00002", so each
    // warehouse has three movements.
    for (int klic = 1; klic <= 6; ++klic)
        Insert(u"SPOHYBY.DB"_s, fields,
               {klic, klic % 2 ? u"00001"_s : u"00002"_s, u"A1"_s, QDate(2008, 3, klic), double(klic)});
    TFTable& t = m_sklad->taPohyby;
    int refreshes = 0;
    // The handler already set is kept and called from the counting one, so the table behaves as
    // before while its refreshes are counted. It has to be in place before the window opens, or a
    // read during opening would go unseen.
    const dataset::TDataSetNotifyEvent previous = t.AfterRefresh;
    t.AfterRefresh = [&refreshes, previous](dataset::TDataSet& ds) {
        ++refreshes;
        if (previous)
            previous(ds);
    };
    ASSERT_TRUE(RunMainCommand(u"miSPohyby"_s));
    Flush();
    ASSERT_TRUE(fmSPohyb);
    EXPECT_EQ(fmSPohyb->SelectedSklad(), QString());
    // The table already holds all movements, which is the view of the root, so opening the window
    // must not refresh it.
    EXPECT_EQ(refreshes, 0);
    EXPECT_EQ(t.RecordCount(), 6);
    // Walks through the current view and asks each record for its mark, so marks on movements
    // outside the view are left out. It moves the cursor to the end of the view. The keys are
    // sorted so that the comparisons do not depend on the order of the rows.
    const auto marked = [&t] {
        QList<int> keys;
        for (t.First(); !t.Eof(); t.Next())
            if (t.MarkedRows().IsMarked())
                keys << t.FieldByName(u"Klic"_s)->AsInteger();
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    // The mark is set on the current record, so each movement has to be located first.
    for (const int klic : {2, 3, 5}) {
        ASSERT_TRUE(t.Locate(u"Klic"_s, klic));
        t.MarkedRows().SetMarked(true);
    }
    ASSERT_EQ(marked(), (QList<int>{2, 3, 5}));
    fmSPohyb->SelectSklad(u"00001"_s);
    EXPECT_EQ(t.RecordCount(), 3);
    // Of the marked keys 2, 3 and 5 only the odd ones lie in "00001". The mark on 2 is out of view
    // here and must turn up again once the root is chosen.
    EXPECT_EQ(marked(), (QList<int>{3, 5}));
    // The reports started from the window take the chosen warehouse.
    EXPECT_EQ(fmSPohyb->NavigatorSelectedCode(), u"00001"_s);
    fmSPohyb->SelectSklad(QString());
    EXPECT_EQ(fmSPohyb->NavigatorSelectedCode(), QString());
    EXPECT_EQ(t.RecordCount(), 6);
    EXPECT_EQ(marked(), (QList<int>{2, 3, 5}));
    // The counting handler refers to the local counter and table reference, so it must be gone
    // before the function ends.
    t.AfterRefresh = previous;
    shell::FreeForm(fmSPohyb.data());
    Flush();
}

// The movement in the read-only detail; the group of method A only for
// double-entry books with stock method "A"; the report group "Pohyby"; no
// templates and no import of movements.
TEST_P(RegistersWindow, MovementsBrowserDetail)
{
    // A company variant and whether the group of method A is expected for it. Only the first of
    // the three variants expects it.
    struct Case {
        test::TFirmaVariant variant;
        bool methodA;
    };
    for (const Case c : {Case{test::TFirmaVariant::DoubleEntryA, true}, Case{test::TFirmaVariant::DoubleEntryB, false},
                         Case{test::TFirmaVariant::SingleEntry, false}}) {
        SetVariant(c.variant);
        // A parameter table that is already open is read again, so that the window is built from
        // the settings of the variant just set.
        if (m_sklad->taSklPar.Active())
            m_sklad->taSklPar.Refresh();
        if (c.methodA) {
            // Runs in the first round only, as that is the only one with method A. The values are
            // chosen to be recognised in the detail edits further down.
            Insert(u"SPOHYBY.DB"_s,
                   {u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"Nazev"_s, u"Datum"_s, u"Mnozstvi"_s, u"SkladovaCena"_s,
                    u"Doklad"_s, u"Zauctovano"_s, u"DokladUct"_s, u"UcetMD"_s, u"UcetDal"_s},
                   {1, u"00001"_s, u"A1"_s, u"Hřebík"_s, QDate(2008, 3, 1), 2.0, 12.5, u"SP1"_s, true, u"ID7"_s,
                    u"504000"_s, u"132000"_s});
        }
        ASSERT_TRUE(RunMainCommand(u"miSPohyby"_s));
        Flush();
        ASSERT_TRUE(fmSPohyb);
        EXPECT_EQ(fmSPohyb->GetReportGroup(), u"Pohyby"_s);
        // Asks whether the group would show inside its window, so the answer does not depend on
        // the window itself being on screen.
        EXPECT_EQ(fmSPohyb->paUctovanoA()->isVisibleTo(fmSPohyb), c.methodA) << int(c.variant);
        // The comparison covers the order as well as the names: twelve columns in general, and
        // "Zauctovano" as the thirteenth at the end for method A.
        QStringList columns = {u"Datum"_s,          u"Doklad"_s,   u"PolozkaSkladu"_s, u"Nazev"_s,
                               u"Mnozstvi"_s,       u"Jednotka"_s, u"caZiskCelkem"_s,  u"caCelkem"_s,
                               u"CaNazevOperace"_s, u"Firma"_s,    u"FirmaNazev"_s,    u"caNazevAgendy"_s};
        if (c.methodA)
            columns << u"Zauctovano"_s;
        EXPECT_EQ(GridColumnFields(fmSPohyb->FDBGrid1()), columns);
        if (c.methodA) {
            // Brings the cursor to the inserted movement; the edits are compared after the pending
            // events have run.
            m_sklad->taPohyby.First();
            Flush();
            for (const auto& [field, text] :
                 {std::pair{u"PolozkaSkladu"_s, u"A1"_s}, std::pair{u"Nazev"_s, u"Hřebík"_s},
                  std::pair{u"Doklad"_s, u"SP1"_s}, std::pair{u"DokladUct"_s, u"ID7"_s},
                  std::pair{u"UcetMD"_s, u"504000"_s}}) {
                TFDBEdit* edit = fmSPohyb->DetailEdit(field);
                ASSERT_NE(edit, nullptr) << field.toStdString();
                EXPECT_EQ(edit->text(), text) << field.toStdString();
                EXPECT_TRUE(edit->isReadOnly()) << field.toStdString();
            }
            // For these fields only the presence of an edit and its read-only state are checked,
            // not the text.
            for (const char* field : {"TypPohybu", "Firma", "Stredisko", "JednotkovaCena", "caCelkem", "caZisk",
                                      "caZiskCelkem", "AktStavSkl", "caNazevAgendy", "CaUctovanoText", "DatumUctA"}) {
                TFDBEdit* edit = fmSPohyb->DetailEdit(QString::fromLatin1(field));
                ASSERT_NE(edit, nullptr) << field;
                EXPECT_TRUE(edit->isReadOnly()) << field;
            }
            EXPECT_EQ(fmSPohyb->DetailEdit(u"Faktura"_s)->toolTip(), u"Zdrojová faktura pohybu"_s);
            SavePicture(fmSPohyb, u"SPohyb-detail"_s);
            // The local menu offers neither templates nor an import.
            shell::TAbsDbMenu* menu = fmSPohyb->pmEditor();
            // The menu is not popped up here, so the signal is raised by hand to let it settle its
            // items before their visibility is read.
            emit menu->aboutToShow();
            EXPECT_FALSE(menu->TemplatesMenu()->menuAction()->isVisible());
            // The item may be missing altogether or be present but hidden; both mean that no
            // import is offered.
            if (QAction* import = menu->Item(u"miDataImport"_s)) {
                EXPECT_FALSE(import->isVisible());
            }
        }
        // Each round needs a window built for its own variant, so this one is freed before the
        // next command.
        shell::FreeForm(fmSPohyb.data());
        Flush();
    }
}

// Adds to the window fixture a way to open the wizard for a given period and a way to insert one
// Intrastat record with a known error.
class IntrastatWizard : public RegistersWindow {
protected:
    TfmSIntrastatPruv* Open(const QDate& from, const QDate& to)
    {
        EXPECT_FALSE(ShowSIntrastatPruvForm());
        Flush();
        // The ASSERT macros work only in functions returning void, so a window that did not open
        // is passed on as null and each test asserts on it.
        TfmSIntrastatPruv* w = fmSIntrastatPruv;
        if (w) {
            w->feDatumOd->setDate(from);
            w->feDatumDo->setDate(to);
        }
        return w;
    }
    void AddRecord(int klic, const QString& kod)
    {
        // The date, 10 February 2008, lies inside the February period used by the tests. No
        // statistical sign is among the fields, and that is the error the check reports for this
        // record.
        Insert(u"SIntrastat.DB"_s,
               {u"Klic"_s, u"Source"_s, u"Doklad"_s, u"Datum"_s, u"DovozVyvoz"_s, u"KodPol"_s, u"HodnotaFakt"_s,
                u"VlHmotnost"_s},
               {klic, u"SO"_s, u"D1"_s, QDate(2008, 2, 10), 1, kod, 100.0, 2.0});
    }
};

// This fixture forms a test suite of its own, so the instantiation for RegistersWindow does not
// cover its tests.
PELORN_DATA_BOTH_ENGINES(IntrastatWizard);

TEST_P(IntrastatWizard, PeriodPage)
{
    TfmSIntrastatPruv* w = Open(QDate(2008, 1, 1), QDate(2008, 1, 31));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->PageIndex, 0);
    EXPECT_FALSE(w->bibZpet->isVisible());
    // The buttons are numbered from 0, so January is 0 and February 1. A period that spans a whole
    // month checks its button without a click.
    EXPECT_TRUE(w->rbMesic[0]->isChecked());
    w->rbMesic[1]->click();  // únor
    EXPECT_EQ(w->feDatumOd->date(), QDate(2008, 2, 1));
    // 2008 is a leap year, so the last day of February is the 29th.
    EXPECT_EQ(w->feDatumDo->date(), QDate(2008, 2, 29));
    EXPECT_TRUE(w->rbMesic[1]->isChecked());
    SavePicture(w, u"IntrastatPruv-obdobi"_s);
    w->feDatumOd->setDate(QDate(2008, 3, 1));
    // One day short of the whole of March, so the period matches no month and no button may stay
    // checked.
    w->feDatumDo->setDate(QDate(2008, 3, 30));
    for (QRadioButton* rb : w->rbMesic)
        EXPECT_FALSE(rb->isChecked()) << rb->text().toStdString();
    // The end now lies before the start, 28 February against 1 March, and the way forward is
    // closed. Setting the end to 31 March opens it again and also makes the period a whole month.
    w->feDatumDo->setDate(QDate(2008, 2, 28));
    EXPECT_FALSE(w->bibDalsi->isEnabled());
    w->feDatumDo->setDate(QDate(2008, 3, 31));
    EXPECT_TRUE(w->bibDalsi->isEnabled());
    EXPECT_TRUE(w->rbMesic[2]->isChecked());
}

// Without records: 0 / 0 / 0, the text without errors and two negative
// sheets; a sheet opened becomes an official form.
TEST_P(IntrastatWizard, WithoutRecordsToNegativeSheets)
{
    TfmSIntrastatPruv* w = Open(QDate(2008, 2, 1), QDate(2008, 2, 29));
    ASSERT_NE(w, nullptr);
    w->bibDalsi->click();
    EXPECT_EQ(w->PageIndex, 1);
    // The counter shows dots until the check has run. The next click runs it and replaces them
    // with 0.
    EXPECT_EQ(w->laCntIntra->text(), u"..."_s);
    w->bibDalsi->click();
    EXPECT_EQ(w->PageIndex, 2);
    EXPECT_EQ(w->laErrIntra->text(), u"0"_s);
    EXPECT_EQ(w->laWarnIntra->text(), u"0"_s);
    EXPECT_EQ(w->laCntIntra->text(), u"0"_s);
    EXPECT_EQ(w->laInfoWasErr->text(),
              u"Kontrolované záznamy Intrastatu jsou bez chyby.\nMůžete pokračovat tlačítkem Další."_s);
    EXPECT_TRUE(w->bibDalsi->isEnabled());
    SavePicture(w, u"IntrastatPruv-kontrola"_s);
    w->bibDalsi->click();
    EXPECT_EQ(w->PageIndex, 3);
    EXPECT_EQ(w->bibDalsi->text(), u"&Dokončit"_s);
    ASSERT_EQ(w->lbTiskopisy->count(), 2);
    // With no records at all, each direction still gets one sheet, marked as negative.
    EXPECT_EQ(w->lbTiskopisy->item(0)->text(), u"Intrastat negativní dovoz 1 z 1"_s);
    EXPECT_EQ(w->lbTiskopisy->item(1)->text(), u"Intrastat negativní vývoz 1 z 1"_s);
    EXPECT_EQ(w->lbTiskopisy->currentRow(), 0);
    // Every sheet's name shows whole in the list.
    Flush();
    // The width is compared after the pending events have run, so that the list has its final
    // layout.
    EXPECT_GE(w->lbTiskopisy->viewport()->width(), w->lbTiskopisy->sizeHintForColumn(0));
    EXPECT_GT(w->tbHodnoty->rowCount(), 0);
    // Each row of the table holds a field's name and its value. The first row names the definition
    // of the sheet chosen in the list, here the one for arrivals.
    EXPECT_EQ(w->tbHodnoty->item(0, 0)->text(), u"DefID"_s);
    EXPECT_EQ(w->tbHodnoty->item(0, 1)->text(), u"ni_05IntrastatPrijeti"_s);
    SavePicture(w, u"IntrastatPruv-tiskopisy"_s);

    // "Otevřít" opens the chosen sheet as a new official form in the form
    // window; its first Apply stores it in the company's forms, unchanged.
    w->lbTiskopisy->setCurrentRow(1);
    w->btnShowForm->click();
    Flush();
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    // The window is looked for by its type among the subwindows of the fake main window.
    forms_official::TfmKDefTskp* form = nullptr;
    for (QMdiSubWindow* sub : m_main->Area->subWindowList())
        if (auto* f = qobject_cast<forms_official::TfmKDefTskp*>(sub->widget()))
            form = f;
    ASSERT_NE(form, nullptr);
    // Opening alone stores nothing. The row appears only after Apply, so the count goes from 0 to
    // 1.
    EXPECT_EQ(CountRows(u"Ktskp.DB"_s), 0);
    EXPECT_EQ(form->windowTitle(), u"Intrastat - odeslání"_s);
    EXPECT_EQ(form->Form().Value(u"NegativHl"_s), u"TRUE"_s);
    ASSERT_TRUE(form->Apply()) << m_boxes.shown.join(u'\n').toStdString();
    // No definition is installed here, so the form has no tax year.
    EXPECT_EQ(
        CountRows(u"Ktskp.DB"_s, u"\"DefID\" = ? AND \"DefGroup\" = ?"_s, {u"ni_05IntrastatOdesl"_s, u"Statistika"_s}),
        1);
    forms_official::TTskpRow row;
    ASSERT_TRUE(forms_official::LoadTskpRow(*data::dmLsys->dbS(), form->Klic(), row));
    // The sheet's text byte for byte, the editing time in its head aside.
    QString body = row.Body;
    // QString::remove changes the string in place, hence the copy of the body. The pattern takes
    // out the whole line, its line end included, because the wizard's own text has no such line.
    EXPECT_EQ(body.remove(QRegularExpression(u"ModifiedTime=[^\r]*\r\n"_s)), w->Sheets()[1].Text());
    shell::FreeForm(form);
    // The window with the company's forms may be open by now as well; if so, it is freed too.
    if (forms_official::fmKTiskopisy)
        shell::FreeForm(forms_official::fmKTiskopisy);
    Flush();

    w->bibZpet->click();
    // Going back from the sheets passes over the results on page 2 and lands on page 1, from which
    // the check can be run again.
    EXPECT_EQ(w->PageIndex, 1);
}

// A record with an error keeps the user on the check page; skipping the
// check on the next pass goes straight to the sheets.
TEST_P(IntrastatWizard, ErrorsStopAndTheCheckCanBeSkipped)
{
    AddRecord(1, u"27101941"_s);
    TfmSIntrastatPruv* w = Open(QDate(2008, 2, 1), QDate(2008, 2, 29));
    ASSERT_NE(w, nullptr);
    // The first click leaves the period page, the second runs the check and shows its results.
    w->bibDalsi->click();
    w->bibDalsi->click();
    EXPECT_EQ(w->PageIndex, 2);
    EXPECT_TRUE(w->ErrorsFound);
    EXPECT_EQ(w->laErrIntra->text(), u"1"_s);
    EXPECT_EQ(w->laInfoWasErr->text(),
              u"Kontrolované záznamy Intrastatu obsahují chyby.\nUkončete průvodce "
              u"zpracováním Intrastatu a chyby opravte."_s);
    EXPECT_EQ(w->laInfoWasErr->styleSheet(), u"color: red"_s);
    EXPECT_FALSE(w->bibDalsi->isEnabled());
    // With the way forward closed, the Enter key falls to the cancel button.
    EXPECT_TRUE(w->bibStorno->isDefault());
    EXPECT_FALSE(w->btKontrolaReport->isHidden());
    // The protocol holds the title, the period, a dashed line, the record and then its message, so
    // the message has index 4. The value function gives an empty text when the list is shorter, so
    // a missing line fails the comparison and does not crash.
    EXPECT_EQ(w->CheckResult().Protocol.value(4), u"Chyba: Statistický znak musí být u zadaného druhu zboží vyplněn"_s);
    SavePicture(w, u"IntrastatPruv-chyby"_s);
    w->bibZpet->click();
    // From the results the way back leads over page 1 to the period, so two steps forward are
    // needed again.
    EXPECT_EQ(w->PageIndex, 0);
    w->bibDalsi->click();
    w->ckSkipChk->setChecked(true);
    w->bibDalsi->click();
    // With the box ticked the wizard goes from page 1 to page 3. The record with the error is
    // still there, yet the sheets are made, and the first is a normal arrivals sheet instead of a
    // negative one.
    EXPECT_EQ(w->PageIndex, 3);
    ASSERT_EQ(w->lbTiskopisy->count(), 2);
    EXPECT_EQ(w->lbTiskopisy->item(0)->text(), u"Intrastat dovoz 1 z 1"_s);
}

// Every check leaves its protocol as plain lines in "Kontroly Intrastat.rtf"
// of the work folder: the period, then each record with messages and its
// messages. The next check replaces it.
TEST_P(IntrastatWizard, TheCheckProtocolIsLeftInTheWorkFolder)
{
    const QString path = QDir(data::CurrentWorkDir()).filePath(u"Kontroly Intrastat.rtf"_s);
    // Removes what an earlier test may have left, so that the file's absence checked below means
    // something.
    QFile::remove(path);
    // A file that cannot be opened gives an empty list, which fails the size check. Text mode
    // turns line ends into a single newline, and the empty part after the last one is dropped.
    const auto protocolLines = [&path] {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
            return QStringList();
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    };
    AddRecord(1, u"27101941"_s);
    TfmSIntrastatPruv* w = Open(QDate(2008, 2, 1), QDate(2008, 2, 29));
    ASSERT_NE(w, nullptr);
    w->bibDalsi->click();
    // Reaching page 1 writes nothing yet; the file comes with the check on the next click.
    EXPECT_FALSE(QFile::exists(path));
    w->bibDalsi->click();
    ASSERT_TRUE(w->ErrorsFound);
    QStringList lines = protocolLines();
    // Stops the test on any other count, because the lines below are read by index.
    ASSERT_EQ(lines.size(), 5) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines[0], u"Kontrola záznamů Intrastatu"_s);
    EXPECT_EQ(lines[1], u"Kontrolované období od 01.02.2008 do 29.02.2008"_s);
    EXPECT_EQ(lines[2], QString(60, u'-'));
    EXPECT_TRUE(lines[3].startsWith(u"SO\tD1,"_s)) << lines[3].toStdString();
    EXPECT_EQ(lines[4], u"Chyba: Statistický znak musí být u zadaného druhu zboží vyplněn"_s);
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    // A check of a period without records replaces the protocol.
    w->bibZpet->click();
    // The end is moved first, giving 1 February to 30 April, so the period does not run backwards
    // in between.
    w->feDatumDo->setDate(QDate(2008, 4, 30));
    w->feDatumOd->setDate(QDate(2008, 4, 1));
    w->bibDalsi->click();
    w->bibDalsi->click();
    EXPECT_FALSE(w->ErrorsFound);
    lines = protocolLines();
    // Without messages the protocol has only the title and the period, no dashed line and no
    // records. The exact comparison also shows that nothing of the five earlier lines remains.
    EXPECT_EQ(lines,
              (QStringList{u"Kontrola záznamů Intrastatu"_s, u"Kontrolované období od 01.04.2008 do 30.04.2008"_s}));
}

// A protocol that cannot be written is reported; the check's outcome stands.
TEST_P(IntrastatWizard, AProtocolThatCannotBeWrittenIsReported)
{
    const QString path = QDir(data::CurrentWorkDir()).filePath(u"Kontroly Intrastat.rtf"_s);
    QFile::remove(path);
    // A folder in the file's place.
    ASSERT_TRUE(QDir().mkpath(path));
    // Removes the folder on every way out, a failed ASSERT included. QFile::remove does not delete
    // a folder, so a leftover would block the protocol in later tests.
    const auto cleanup = qScopeGuard([&path] { QDir(path).removeRecursively(); });
    AddRecord(1, u"27101941"_s);
    TfmSIntrastatPruv* w = Open(QDate(2008, 2, 1), QDate(2008, 2, 29));
    ASSERT_NE(w, nullptr);
    w->bibDalsi->click();
    w->bibDalsi->click();
    Flush();
    // The check's finding has to survive the failed writing, and the failure is told in a single
    // message.
    EXPECT_TRUE(w->ErrorsFound);
    ASSERT_EQ(m_boxes.shown.size(), 1);
    EXPECT_TRUE(m_boxes.shown[0].contains(u"Chyba při zápisu do souboru "_s + QDir::toNativeSeparators(path)))
        << m_boxes.shown[0].toStdString();
}

// "Zobrazit" previews the shipped report of the check's messages for the
// wizard's period.
TEST_P(IntrastatWizard, TheErrorReport)
{
    // Set up before the wizard runs, as the preview started below is read from its Output.
    test::TShippedReports shipped(*m_shared);
    ASSERT_TRUE(shipped.Ok());
    AddRecord(1, u"27101941"_s);
    TfmSIntrastatPruv* w = Open(QDate(2008, 2, 1), QDate(2008, 2, 29));
    ASSERT_NE(w, nullptr);
    w->bibDalsi->click();
    w->bibDalsi->click();
    ASSERT_TRUE(w->ErrorsFound);
    w->btKontrolaReport->click();
    // An ASSERT, because the first page is read by index right after it.
    ASSERT_EQ(shipped.Output.Templates, QStringList{u"ChybyIntrastat.qr2"_s})
        << m_boxes.shown.join(u'\n').toStdString();
    // The report has to show its heading, the wizard's period, the record's document and goods
    // code, and the message text. The message is looked for without the "Chyba:" that stands
    // before it in the protocol.
    for (const QString& expected : {u"Chyby a varování záznamů Intrastatu"_s, u"01.02.2008 až 29.02.2008"_s, u"D1"_s,
                                    u"27101941"_s, u"Statistický znak musí být u zadaného druhu zboží vyplněn"_s})
        EXPECT_TRUE(shipped.Output.Pages[0].contains(expected)) << expected.toStdString() << "\n"
                                                                << shipped.Output.Pages[0].toStdString();
}

}  // namespace
}  // namespace pelorn::warehouse::registers
