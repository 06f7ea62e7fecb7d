// The price-list window through its real window offscreen: the tree of
// warehouses, the pages and lists, the pictures and the bulk commands
// through their dialogs; screenshots of the pages go to the build folder.
#include "warehouse/forms/QFSCenik.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/DataModUtils.h"
#include "data/QGRegisters.h"
#include "data/QGShippedRegisters.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "foundation/FDBTable.h"
#include "foundation/FExIniFiles.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "invoicing/data/DataModS.h"
#include "invoicing/forms/QFSVydaneDokl.h"
#include "invoicing/forms/QFSelect.h"
#include "invoicing/forms/QSFormServices.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAbsDbTabs.h"
#include "framework/QFAskInteger.h"
#include "framework/QFAskStr.h"
#include "framework/QFAskTestSupport.h"
#include "framework/QFormServices.h"
#include "foundation/forms/FStdCtrls.h"
#include "warehouse/forms/WarehouseWindowTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSet>
#include <QPushButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pelorn::warehouse::forms {
namespace {

using namespace Qt::Literals::StringLiterals;
using shell::test::Flush;
using shell::test::WhenModal;

// The two columns that identify a price-list row here. Item, Items and the direct updates match
// them by position with their value lists, so the warehouse code has to come first and the item
// code second.
const QStringList kKey = {u"Sklad"_s, u"PolozkaSkladu"_s};

// The warehouse picker answers with the code the test sets.
class FixedPickers : public TSkladPickers {
public:
    // An empty answer returns false, which is how the copy test plays a user who picks no
    // warehouse. The caption is recorded before that, so it can be checked for a refused pick too.
    bool SelectFromRecordList(const QString& caption, db::Database&, const db::SqlBuilder&, QString& value) override
    {
        captions << caption;
        value = answer;
        return !answer.isEmpty();
    }
    // Declines the confirmation and leaves the int argument as it was.
    bool ShowMsgListOkCancel(const QString&, const QStringList&, int&) override { return false; }
    QString answer;
    QStringList captions;
};

// The discrepancy list: records what it was shown; warnings alone are
// confirmed as the user confirms them, errors keep the record.
class ConfirmingDiscrepancies : public data::TErrorWarningListView {
public:
    bool ReportWarnings() const override { return true; }
    data::TErrorWarningAnswer Show(const QString&, const QStringList& errors, const QStringList& warnings) override
    {
        // Errors come before warnings, and the list is not cleared between calls, so it gathers
        // what several saves reported. The picture test prints it when a save aborts.
        lines << errors << warnings;
        data::TErrorWarningAnswer answer;
        // Ok depends on the errors alone: two warnings and no error give true, one error gives
        // false whatever the warnings are.
        answer.Ok = errors.isEmpty();
        return answer;
    }
    void FocusField(dataset::TField*) override {}
    QStringList lines;
};

// Fixture that puts a company, its rights, scripted answers and a fake main window around the
// price-list window. The message-box handler, discrepancy view and pickers are replaced globally,
// so SetUp keeps the previous ones and TearDown puts them back before the members they point to
// are destroyed.
class CenikWindow : public test::WarehouseWindowTest {
protected:
    void SetUp() override
    {
        // Qt widgets cannot be built without an application object, so this comes before
        // everything else.
        shell::test::EnsureApp();
        WarehouseWindowTest::SetUp();
        // A skip or a failed assertion in the base SetUp returns from that function alone, so it
        // has to be checked here before the rest relies on what the base prepared.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_general =
            data::test::OpenGeneralLocalWithRegisters(db::storageFile(db::StoragePart::ProgramLocal, m_dir.path()));
        ASSERT_NE(m_general, nullptr);
        // The globals keep plain pointers to a database owned by m_general, so that member has to
        // live until TearDown has cleared them.
        data::SetGeneralDatabases(m_general.get(), &programDb());
        m_firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
        m_firma->SetOznaceni(u"ABC"_s);
        data::SetCurrentFirma(m_firma.get());
        // Two company scopes times three entities make six grants of full rights. 4010 is the
        // entity the window reports as its own in the Alt-key test, and the issued invoices are
        // included because the reservation test opens their window.
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            for (int entity : {4000, 4010, invoicing::kEntityVydaneFaktury})
                data::CurrentUser->SetRight(firmaId, entity, true, data::RightFull);
        // Each of the three setters hands back the handler it replaces, which is the value
        // TearDown needs.
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
        m_previousView = data::SetErrorWarningListView(&m_discrepancies);
        m_previousPickers = SetSkladPickers(&m_pickers);
        m_main = std::make_unique<shell::test::TFakeMain>();
        S().taCenik.SetConfirmUsrPost(false);
        invoicing::forms::RegisterInvoicingFormsServices();
        RegisterCenikFormServices();
    }
    // GoogleTest calls this even when SetUp stopped early, so the window pointers are tested
    // before use, and the saved handlers may still be null.
    void TearDown() override
    {
        // The windows go first, while the handlers, services and databases they may use are still
        // in place. The pointer can already be null here: the household test makes the window
        // close itself.
        if (fmSCenik)
            shell::FreeForm(fmSCenik);
        if (invoicing::forms::fmSVydaneDokl)
            shell::FreeForm(invoicing::forms::fmSVydaneDokl);
        Flush();
        invoicing::forms::UnregisterInvoicingFormsServices();
        // An empty function drops the lambda a test installed. Those lambdas capture the test's
        // local variables by reference, and these are gone by the time TearDown runs.
        SetCenikPictureDialog({});
        UnregisterCenikFormServices();
        m_main.reset();
        SetSkladPickers(m_previousPickers);
        SetMsgBoxHandler(m_previousBoxes);
        data::SetErrorWarningListView(m_previousView);
        // The global pointers are cleared before the objects behind them are released at the end
        // of this method.
        data::SetGeneralDatabases(nullptr, nullptr);
        data::SetCurrentFirma(nullptr);
        WarehouseWindowTest::TearDown();
        // The company and the general database are released after the base class has finished,
        // with the globals no longer pointing at them.
        m_firma.reset();
        m_general.reset();
    }
    invoicing::TdmS& S() { return *m_sklad; }
    TFTable& Cenik() { return S().taCenik; }
    // Shows the window and returns it by reference. The check is an EXPECT because the ASSERT
    // macros can be used only in functions returning void, so a window that failed to open is
    // still dereferenced on the return line.
    TfmSCenik& Open()
    {
        ShowSCenikForm();
        Flush();
        EXPECT_TRUE(fmSCenik);
        return *fmSCenik;
    }
    void Shot(const QString& name) { shell::test::SaveScreenshot(fmSCenik, u"SCenik-"_s + name); }
    // Moves the cursor of taCenik to one item. The values follow the order of the field names in
    // the search string. A failed ASSERT leaves this helper alone, and the calling test goes on
    // with the cursor wherever it is.
    void GoTo(const QString& sklad, const QString& polozka)
    {
        ASSERT_TRUE(Cenik().Locate(u"Sklad;PolozkaSkladu"_s, QVariant(QVariantList{sklad, polozka})));
    }
    // Asks by table name and key instead of through the cursor of taCenik, so a test can read any
    // item without leaving the current row.
    QVariant Item(const QString& field, const QString& sklad, const QString& polozka)
    {
        return Value(u"SCENIK.DB"_s, field, kKey, {sklad, polozka});
    }
    // Takes a snapshot of the three items of warehouse 00001, each row joined into one string. The
    // order is fixed: index 0 is A1, 1 is B'2 and 2 is L3, and the margins test compares single
    // indexes. The apostrophe in B'2 would break a statement that pasted the code in unquoted.
    QStringList Items()
    {
        QStringList rows;
        for (const QString& polozka : {u"A1"_s, u"B'2"_s, u"L3"_s})
            rows << Row(u"SCENIK.DB"_s, kKey, {u"00001"_s, polozka}).join(u';');
        return rows;
    }

    std::unique_ptr<db::Database> m_general;
    std::unique_ptr<data::TBoFirma> m_firma;
    std::unique_ptr<shell::test::TFakeMain> m_main;
    test::ScriptedBoxes m_boxes;
    ConfirmingDiscrepancies m_discrepancies;
    FixedPickers m_pickers;
    TMsgBoxHandler* m_previousBoxes = nullptr;
    data::TErrorWarningListView* m_previousView = nullptr;
    TSkladPickers* m_previousPickers = nullptr;
};
PELORN_DATA_BOTH_ENGINES(CenikWindow);

// A plain TEST without the fixture: the path is worked out from two strings, so neither a window
// nor a database is needed. A refused name gives an empty path and a filled error text.
TEST(CenikPictures, OnlyOnePlainFileNameInThePictureFolder)
{
    QString error;
    EXPECT_EQ(CenikPicturePath(u"/data/obrazky"_s, u"sroub.jpg"_s, &error), u"/data/obrazky/sroub.jpg"_s);
    // The refused names are a step to the parent folder, an absolute path, a name with one
    // backslash (doubled only by the C++ escape), the parent folder itself and an empty name.
    for (const QString& bad : {u"../tajne.jpg"_s, u"/etc/passwd"_s, u"a\\b.jpg"_s, u".."_s, u""_s}) {
        // Cleared on each pass, otherwise the text left by the previous name would satisfy the
        // check below.
        error.clear();
        EXPECT_TRUE(CenikPicturePath(u"/data/obrazky"_s, bad, &error).isEmpty()) << bad.toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    // With no folder set even a good file name is refused, and the message points to the company
    // parameters instead of the name.
    EXPECT_TRUE(CenikPicturePath(QString(), u"sroub.jpg"_s, &error).isEmpty());
    EXPECT_EQ(error, u"Nastavte adresář s obrázky v parametrech firmy"_s);
}

// Walks through the window from top to bottom: tree, detail pages, lists, menu commands, Enter
// between pages and colours. The parameters are changed while the window is open, and FirmaChanged
// has to bring the pages into line with them.
TEST_P(CenikWindow, TreePagesAndListsFollowTheCompany)
{
    TfmSCenik& w = Open();
    EXPECT_EQ(w.windowTitle(), u"Ceník "_s);
    // The section name ends with the company's mark, ABC from SetUp, so companies with different
    // marks keep separate window settings.
    EXPECT_EQ(w.GetIniSection(), u"SCenik-ABC"_s);
    QTreeWidgetItem* root = w.twNavig()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), u"Vše"_s);
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), u"00001 ... Zboží"_s);
    EXPECT_EQ(root->child(1)->text(0), u"00002 ... Materiál"_s);
    // Neither the e-shop nor Intrastat: four pages.
    const QStringList four = {u"S&kladové údaje"_s, u"&Ceny"_s, u"&Doplňkové údaje"_s, u"&Obrázek"_s};
    EXPECT_EQ(w.PageCaptions(), four);
    EXPECT_TRUE(w.TabSet2()->isVisible());
    EXPECT_GT(w.TabSet2()->height(), 10);
    EXPECT_EQ(w.findChild<QCheckBox*>(u"cbGenerovatPohyb"_s)->text(), u"Odepisovat"_s);
    // Page indexes start at 0 and the screenshot names at 1, so page 3 is saved as strana-4.
    for (int page = 0; page < 4; ++page) {
        w.TabSet2()->setCurrentIndex(page);
        Flush();
        EXPECT_EQ(w.CurrentPage(), page);
        Shot(u"strana-%1"_s.arg(page + 1));
    }
    // The loop ended on page 3, the picture, so the prices panel must be hidden by now.
    EXPECT_EQ(w.PagePanel(u"paCeny"_s)->isVisible(), false);
    // Intrastat only: it is page 5; with the e-shop too, the e-shop is.
    SetFirma({u"Intrastat"_s}, {true});
    w.FirmaChanged();
    EXPECT_EQ(w.PageCaptions(), four + QStringList({u"&Intrastat"_s}));
    SetSklPar({u"EObchod"_s}, {true});
    S().taSklPar.Refresh();
    w.FirmaChanged();
    EXPECT_EQ(w.PageCaptions(), four + QStringList({u"&E-Obchod"_s, u"&Intrastat"_s}));
    // With both modules on, index 4 is the e-shop and index 5 Intrastat. With Intrastat alone
    // index 4 was Intrastat, so a page number has no fixed meaning across companies.
    for (int page : {4, 5}) {
        w.ShowPage(page);
        Flush();
        Shot(u"strana-%1"_s.arg(page + 1));
    }
    EXPECT_EQ(w.CurrentPage(), 5);
    EXPECT_TRUE(w.PagePanel(u"paIntrastat"_s)->isVisible());
    EXPECT_TRUE(w.Edit(u"IntraDoplMJ"_s)->isReadOnly());

    // The lists under the price list: one shown at a time; F7 goes to the
    // movements from anywhere but the movements, and back to the list.
    TFDBGrid* grids[4] = {w.FDBGrid1(), w.grPohyby(), w.grRezervace(), w.grVyrCis()};
    for (int tab = 0; tab < 4; ++tab) {
        w.TabSet1()->setCurrentIndex(tab);
        Flush();
        // Checks all four grids for each tab, which makes sixteen checks, so a grid left visible
        // under another one is caught as well.
        for (int other = 0; other < 4; ++other)
            EXPECT_EQ(grids[other]->isVisible(), other == tab) << tab << " " << other;
        Shot(u"seznam-%1"_s.arg(tab + 1));
    }
    EXPECT_EQ(w.grPohyby()->DataSource(), &S().dsCenikP);
    EXPECT_EQ(w.grRezervace()->DataSource(), &S().dsCenikR);
    // The serial numbers are the price list's own view of them: the list of
    // serial numbers keeps showing every piece while the price list is open.
    EXPECT_EQ(w.grVyrCis()->DataSource(), &S().dsCenikV);
    EXPECT_EQ(S().taVyrCis.MasterSource(), nullptr);
    // The start is the reservations tab on purpose: the first F7 goes to the movements, and the
    // second goes to the price list, not back to the reservations.
    w.TabSet1()->setCurrentIndex(TfmSCenik::tabRezervace);
    w.Command(u"miChangeGrid"_s)->trigger();
    EXPECT_EQ(w.TabSet1()->currentIndex(), TfmSCenik::tabPohyby);
    w.Command(u"miChangeGrid"_s)->trigger();
    EXPECT_EQ(w.TabSet1()->currentIndex(), TfmSCenik::tabSeznam);
    EXPECT_EQ(w.Command(u"miChangeGrid"_s)->shortcut(), QKeySequence(Qt::Key_F7));
    // The commands of the functions menu by the company and the list shown.
    w.SelectSklad(QString());
    w.UpdateCommands();
    EXPECT_FALSE(w.Command(u"miKopieCeniku"_s)->isEnabled());  // "Vše"
    EXPECT_TRUE(w.Command(u"miFillUcty"_s)->isEnabled());      // method A
    EXPECT_FALSE(w.Command(u"miSouvisObj"_s)->isEnabled());
    // Being unequal means that exactly one of the two commands is visible. The check does not say
    // which one.
    EXPECT_FALSE(w.Command(u"miNaplnSklNak"_s)->isVisible() == w.Command(u"miPrepoctiSKLCenu"_s)->isVisible());

    // Enter in the last field of a page goes on to the next page.
    struct EnterCase {
        const char* field;
        // The page expected after Enter. The test starts one page before it: MC is left on page 1
        // and must lead to page 2 with fedDodavatel as the next field.
        int page;
        const char* next;
    };
    for (const EnterCase c : {EnterCase{"SkladovaCena", 1, "cbZaokrNahoruZ"},
                              EnterCase{"MinMnozstvi", 1, "cbZaokrNahoruZ"}, EnterCase{"MC", 2, "fedDodavatel"}}) {
        w.ShowPage(c.page - 1);
        // The editor returns the widget to go to through this reference. Starting from null on
        // each pass shows a case in which nothing was chosen.
        QWidget* next = nullptr;
        w.Edit(QString::fromLatin1(c.field))->DoKeyEnterPress(next);
        EXPECT_EQ(w.CurrentPage(), c.page) << c.field;
        ASSERT_NE(next, nullptr) << c.field;
        EXPECT_EQ(next->objectName(), QString::fromLatin1(c.next)) << c.field;
    }
    // The window's own colours; both tab sets take the form's colour.
    EXPECT_FALSE(w.GetDefaultUseRootColors());
    // The lowest byte of the number is red, then green, then blue. 0x0000FFFF therefore has red
    // FF, green FF and blue 00, the yellow expected below.
    w.SetColorForm(0x0000FFFFu);
    for (QWidget* tabs : {static_cast<QWidget*>(w.TabSet1()), static_cast<QWidget*>(w.TabSet2())})
        EXPECT_EQ(tabs->palette().color(QPalette::Window), QColor(0xFF, 0xFF, 0x00));
}

// Every editor of the detail pages is titled in Czech: by the shipped field
// descriptions (applied when a company opens) or by the price list's own
// labels, never by the field's internal name.
TEST_P(CenikWindow, EveryPageEditorHasACzechTitle)
{
    QSet<QString> described;
    // Column 0 of the register is the table and column 1 the field. The table name is compared
    // without regard to case, while the field name is later looked up exactly as written.
    for (const QStringList& row : data::ReadShippedRegister(u"LZFields.csv"_s))
        if (row.value(0).compare(u"SCENIK.DB"_s, Qt::CaseInsensitive) == 0)
            described.insert(row.value(1));
    SetFirma({u"Intrastat"_s}, {true});
    SetSklPar({u"EObchod"_s}, {true});
    S().taSklPar.Refresh();
    TfmSCenik& w = Open();
    w.FirmaChanged();
    int titled = 0;
    for (const QString& page :
         {u"paZakladni"_s, u"paCeny"_s, u"paPS"_s, u"paObrazek"_s, u"paEObchod"_s, u"paIntrastat"_s}) {
        QWidget* panel = w.PagePanel(page);
        ASSERT_NE(panel, nullptr) << page.toStdString();
        QList<QPair<QString, QString>> titles;  // field, title
        // Labels are named "la" plus the field and check boxes "cb" plus the field, so cutting two
        // characters gives the field name in both loops: cbGenerovatPohyb becomes GenerovatPohyb.
        for (QLabel* label : panel->findChildren<QLabel*>())
            if (label->objectName().startsWith(u"la"_s))
                titles.append({label->objectName().mid(2), label->text()});
        for (QCheckBox* box : panel->findChildren<QCheckBox*>())
            titles.append({box->objectName().mid(2), box->text()});
        for (const auto& [field, title] : titles) {
            // Names that match no price-list field are plain captions and are passed over. Fields
            // with a shipped description are passed over too, because their titles come from that
            // register.
            if (!Cenik().FindField(field) || described.contains(field))
                continue;
            ++titled;
            EXPECT_NE(title.toStdString(), field.toStdString()) << page.toStdString() << ": " << field.toStdString();
            EXPECT_FALSE(title.trimmed().isEmpty()) << page.toStdString() << ": " << field.toStdString();
        }
    }
    // The lower bound keeps the test from passing with nothing checked, for instance if the naming
    // of the labels changed and the loops found no field.
    EXPECT_GE(titled, 20);
}

// Follows SelectSklad through a normal change of node, a change refused by an unsaved row, and the
// node kept in the settings. The extra item M1 is inserted before the window opens, so 00001 has
// three rows, 00002 one and the root four.
TEST_P(CenikWindow, TheTreeChoosesTheWarehouseAndKeepsTheMarks)
{
    Insert(u"SCENIK.DB"_s, {u"Sklad"_s, u"PolozkaSkladu"_s, u"Nazev"_s}, {u"00002"_s, u"M1"_s, u"Plech"_s});
    TfmSCenik& w = Open();
    // Without settings the first warehouse is chosen.
    EXPECT_EQ(w.SelectedSklad(), u"00001"_s);
    EXPECT_EQ(Cenik().RecordCount(), 3);
    ASSERT_TRUE(w.SelectSklad(QString()));
    EXPECT_EQ(Cenik().RecordCount(), 4);
    GoTo(u"00001"_s, u"L3"_s);
    // The mark is set while the root shows all the rows. It has to survive the narrower view of
    // 00001, both in the count and on the row itself.
    Cenik().MarkedRows().SetMarked(true);
    ASSERT_TRUE(w.SelectSklad(u"00001"_s));
    Flush();
    EXPECT_EQ(Cenik().RecordCount(), 3);
    EXPECT_EQ(Cenik().MarkedRows().Count(), 1);
    GoTo(u"00001"_s, u"L3"_s);
    EXPECT_TRUE(Cenik().MarkedRows().IsMarked());
    w.UpdateCommands();
    EXPECT_TRUE(w.Command(u"miKopieCeniku"_s)->isEnabled());
    ASSERT_TRUE(w.SelectSklad(u"00002"_s));
    EXPECT_EQ(Cenik().RecordCount(), 1);
    EXPECT_EQ(Cenik().FieldByName(u"PolozkaSkladu"_s)->AsString(), u"M1"_s);

    // A row whose save fails keeps the node: the same item twice in 00002.
    Cenik().Append();
    // Only the item code and name are filled in. The warehouse comes from the chosen node 00002,
    // and that is what makes the key equal to the M1 already stored there.
    Cenik().FieldByName(u"PolozkaSkladu"_s)->SetAsString(u"M1"_s);
    Cenik().FieldByName(u"Nazev"_s)->SetAsString(u"Znovu"_s);
    // Leaving the node first tries to save the pending row. The duplicate key makes this fail, so
    // the call returns false and the selection stays where it was. The Cancel below drops the row,
    // which would otherwise stand in the way of the next changes of node.
    EXPECT_FALSE(w.SelectSklad(QString()));
    EXPECT_EQ(w.SelectedSklad(), u"00002"_s);
    Cenik().Cancel();

    // "SelectedRada": 1 the first warehouse, more than there are the last.
    QTemporaryDir dir;
    TExIniFile ini(dir.filePath(u"nastaveni.ini"_s));
    // The stored number counts warehouses from 1, and 0 stands for the root. With two warehouses,
    // 9 is cut down to the last one, 00002.
    for (const auto& [selected, sklad] : {std::pair{1, u"00001"_s}, std::pair{9, u"00002"_s}, std::pair{0, u""_s}}) {
        ini.WriteInteger(w.GetIniSection(), u"SelectedRada"_s, selected);
        w.ReadSettings(ini);
        EXPECT_EQ(w.SelectedSklad(), sklad) << selected;
    }
    w.SelectSklad(u"00002"_s);
    w.WriteSettings(ini);
    // 00002 is the second warehouse, so 2 is written. The default of -1 cannot be mistaken for a
    // stored choice if the key is missing.
    EXPECT_EQ(ini.ReadInteger(w.GetIniSection(), u"SelectedRada"_s, -1), 2);
}

// The item's movements: a cancelled one struck out; one after which the
// stock was negative, or one breaking the time order, in red; the others
// plain.
TEST_P(CenikWindow, MovementsOfTheItemInTheirColours)
{
    const QStringList fields = {u"Klic"_s,     u"Sklad"_s,      u"PolozkaSkladu"_s, u"Datum"_s,
                                u"Mnozstvi"_s, u"AktStavSkl"_s, u"PorusCasPosl"_s,  u"Stornovano"_s};
    const struct {
        // Each line holds the inserted values and the look expected of them. The stock of -1.0
        // alone turns the second row red, the third is red at a stock of 3.0 because of its
        // time-order flag, and the cancelled fourth is struck out but not red.
        double aktStav;
        bool porus, storno, red, struck;
    } rows[] = {
        {2.0, false, false, false, false},
        {-1.0, false, false, true, false},
        {3.0, true, false, true, false},
        {3.0, false, true, false, true},
    };
    // Keys and dates rise together from 1, so the line k of the table is expected at grid row k.
    for (int k = 0; k < 4; ++k)
        Insert(
            u"SPOHYBY.DB"_s, fields,
            {k + 1, u"00001"_s, u"A1"_s, QDate(2008, 3, k + 1), 1.0, rows[k].aktStav, rows[k].porus, rows[k].storno});
    TfmSCenik& w = Open();
    GoTo(u"00001"_s, u"A1"_s);
    w.ChangeGrid();
    Flush();
    TFDBGrid* grid = w.grPohyby();
    ASSERT_TRUE(grid->OnCalcCellTextColor);
    ASSERT_TRUE(grid->OnCalcCellFont);
    ASSERT_EQ(S().taCenikP.RecordCount(), 4);
    for (int row = 0; row < 4; ++row) {
        // The handler changes the colour passed in. Starting from black on each row means that a
        // handler which leaves it alone counts as plain, and no red is carried over from the row
        // before.
        QColor color(Qt::black);
        grid->OnCalcCellTextColor(grid, 0, row, color);
        EXPECT_EQ(color == QColor(Qt::red), rows[row].red) << row;
        QFont font;
        grid->OnCalcCellFont(grid, 0, row, font);
        EXPECT_EQ(font.strikeOut(), rows[row].struck) << row;
        EXPECT_FALSE(font.bold()) << row;
    }
    Shot(u"pohyby"_s);
}

// The movements tab as the user opens it: F7, then Ctrl+PgDn in its grid
// goes to the item's last movement; the tab reads the price list's own view
// of the movements, which the window keeps open, and F7 goes back.
TEST_P(CenikWindow, TheMovementsTabGoesToTheItemsLastMovement)
{
    const QStringList fields = {u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"Datum"_s, u"Mnozstvi"_s, u"AktStavSkl"_s};
    // Keys 1 to 5 are inserted, and key 3 goes to B'2. A1 is left with keys 1, 2, 4 and 5, hence
    // the four records and the last key 5 expected below.
    for (int k = 0; k < 5; ++k)
        Insert(u"SPOHYBY.DB"_s, fields,
               {k + 1, u"00001"_s, k == 2 ? u"B'2"_s : u"A1"_s, QDate(2008, 3, k + 1), 1.0, double(k + 1)});
    TfmSCenik& w = Open();
    w.show();
    GoTo(u"00001"_s, u"A1"_s);
    QAction* f7 = w.Command(u"miChangeGrid"_s);
    ASSERT_TRUE(f7);
    EXPECT_EQ(f7->shortcut(), QKeySequence(Qt::Key_F7));
    f7->trigger();
    Flush();
    ASSERT_EQ(w.TabSet1()->currentIndex(), 1);
    TFDBGrid* grid = w.grPohyby();
    ASSERT_TRUE(grid->isVisible());
    EXPECT_FALSE(w.FDBGrid1()->isVisible());
    TFTable& movements = S().taCenikP;
    ASSERT_TRUE(movements.Active());
    EXPECT_EQ(movements.RecordCount(), 4);
    // Starts at the first movement, so that the key press has to move the cursor itself to reach
    // the end.
    movements.First();
    m_boxes.shown.clear();
    QTest::keyClick(grid, Qt::Key_PageDown, Qt::ControlModifier);
    Flush();
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_TRUE(movements.Eof());
    EXPECT_EQ(movements.FieldByName(u"PolozkaSkladu"_s)->AsString(), u"A1"_s);
    EXPECT_EQ(movements.FieldByName(u"Klic"_s)->AsInteger(), 5);
    f7->trigger();
    Flush();
    EXPECT_EQ(w.TabSet1()->currentIndex(), 0);
    EXPECT_TRUE(w.FDBGrid1()->isVisible());
}

// Alt with the underlined letter of a bottom tab focuses that tab's grid
// only while the tab is shown; the key is consumed either way. The window
// answers to the price list's rights and offers its reports; a household
// keeps no price list and the window goes.
TEST_P(CenikWindow, AltKeysReportGroupAndAHouseholdClosesTheWindow)
{
    TfmSCenik& w = Open();
    // Qt reports a focus widget only in an active window, so the main window is shown and the
    // price list activated before any focus is checked.
    m_main->Window.show();
    w.ShowAndActivate();
    EXPECT_EQ(w.GetReportGroup(), u"Cenik"_s);
    ASSERT_NE(w.AccessEntity(), nullptr);
    EXPECT_EQ(w.AccessEntity()->ID(), 4010);
    const struct {
        int tab;
        Qt::Key key;
        TFDBGrid* focused;
    } cases[] = {
        {0, Qt::Key_S, w.FDBGrid1()}, {0, Qt::Key_P, nullptr},         {1, Qt::Key_P, w.grPohyby()},
        {1, Qt::Key_R, nullptr},      {2, Qt::Key_R, w.grRezervace()}, {2, Qt::Key_S, nullptr},
    };
    // A null in the focused column means the letter belongs to another tab, and the focus must
    // then stay on the tab bar. Each pass first puts the focus there, so a grid focused by the
    // previous case does not count.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "tab " << c.tab << " key " << int(c.key));
        w.TabSet1()->setCurrentIndex(c.tab);
        Flush();
        w.TabSet1()->setFocus();
        Flush();
        QKeyEvent key(QEvent::KeyPress, c.key, Qt::AltModifier);
        // Qt creates a key event as accepted. Without this the check after FormKeyDown would pass
        // even if the window had not touched the key.
        key.ignore();
        w.FormKeyDown(&key);
        EXPECT_TRUE(key.isAccepted());
        if (c.focused)
            EXPECT_EQ(QApplication::focusWidget(), c.focused);
        else
            EXPECT_EQ(QApplication::focusWidget(), w.TabSet1());
    }
    w.TabSet1()->setCurrentIndex(0);
    Flush();
    m_ledger->SetFirmaKind(u"H"_s);
    // The household kind set just above makes this call close the window. The reference w is dead
    // from here on, so the last check goes through the global pointer instead.
    w.FirmaChanged();
    Flush();
    EXPECT_FALSE(fmSCenik);
}

// The movements tab of a window opened a second time, at the root of the
// tree: it shows the current item's movements to the last one, and follows
// the item the list moves to while the tab is shown.
TEST_P(CenikWindow, MovementsTabOfAWindowOpenedAgain)
{
    const QStringList fields = {u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"Datum"_s, u"Mnozstvi"_s};
    // Keys 1 to 3 belong to A1 and keys 4 and 5 to B'2, which gives three records ending at key 3
    // and then two ending at key 5.
    for (int k = 1; k <= 5; ++k)
        Insert(u"SPOHYBY.DB"_s, fields, {k, u"00001"_s, k <= 3 ? u"A1"_s : u"B'2"_s, QDate(2008, 3, k), double(k)});
    Open();
    // The first window is freed completely before the second is opened. The second one works on
    // the same data module, so the view of the movements has to be connected again.
    shell::FreeForm(fmSCenik);
    Flush();
    ASSERT_FALSE(fmSCenik);
    TfmSCenik& w = Open();
    ASSERT_TRUE(w.SelectSklad(QString()));
    Flush();
    GoTo(u"00001"_s, u"A1"_s);
    Flush();
    w.Command(u"miChangeGrid"_s)->trigger();
    Flush();
    ASSERT_EQ(w.TabSet1()->currentIndex(), TfmSCenik::tabPohyby);
    TFTable& p = S().taCenikP;
    ASSERT_TRUE(p.Active());
    EXPECT_EQ(p.RecordCount(), 3);
    p.Last();
    Flush();
    EXPECT_EQ(p.FieldByName(u"Klic"_s)->AsInteger(), 3);
    // The list moves while the movements tab is shown, and the view must follow without the tab
    // being chosen again.
    GoTo(u"00001"_s, u"B'2"_s);
    Flush();
    EXPECT_EQ(p.RecordCount(), 2);
    p.Last();
    EXPECT_EQ(p.FieldByName(u"Klic"_s)->AsInteger(), 5);
    w.Command(u"miChangeGrid"_s)->trigger();
    Flush();
    EXPECT_EQ(w.TabSet1()->currentIndex(), TfmSCenik::tabSeznam);
}

// Shows where a new row gets its first values: the unit and VAT rate from the last ones entered in
// the window, the margin from the warehouse parameters.
TEST_P(CenikWindow, NewRowsTakeTheRememberedValues)
{
    TfmSCenik& w = Open();
    w.SelectSklad(u"00001"_s);
    GoTo(u"00001"_s, u"A1"_s);
    Cenik().Edit();
    Cenik().FieldByName(u"Jednotka"_s)->SetAsString(u"kg"_s);
    Cenik().FieldByName(u"ESazbaDPHn"_s)->SetAsFloat(9);
    // The edit is thrown away, yet Last still has both values. They are remembered when the field
    // changes, not when the row is saved.
    Cenik().Cancel();
    EXPECT_EQ(w.Last().Jednotka, u"kg"_s);
    EXPECT_DOUBLE_EQ(w.Last().DPHn, 9);
    SetSklPar({u"Marze"_s}, {35.0});
    Cenik().Append();
    Flush();
    EXPECT_EQ(Cenik().FieldByName(u"Jednotka"_s)->AsString(), u"kg"_s);
    EXPECT_DOUBLE_EQ(Cenik().FieldByName(u"ESazbaDPHn"_s)->AsFloat(), 9);
    // This rate was never typed. The 9 entered in ESazbaDPHn is used for both VAT fields of the
    // new row.
    EXPECT_DOUBLE_EQ(Cenik().FieldByName(u"ESazbaDPHp"_s)->AsFloat(), 9);
    EXPECT_DOUBLE_EQ(Cenik().FieldByName(u"Marze"_s)->AsFloat(), 35);
    Cenik().Cancel();
}

// Shift+F4 in an editor asks for the field's default: the selling price
// from the purchase price and margin, the margin from the warehouse
// parameters; a selling price the margins
// cannot give (no margin, no surcharge) stays as typed.
TEST_P(CenikWindow, ShiftF4SetsTheDefaultOfTheField)
{
    TfmSCenik& w = Open();
    w.SelectSklad(u"00001"_s);
    GoTo(u"00001"_s, u"A1"_s);
    // Zero decimal places and no rounding up: a price of 1000.4 with a margin of 20 % gives
    // 1200.48 and becomes 1200, where rounding up would give 1201.
    SetSklPar({u"Marze"_s, u"PocetMistPC"_s, u"ZaokrPCNahoru"_s}, {20.0, 0, false});
    Cenik().Append();
    Flush();
    // Sends the real key to the editor of a field, so the default goes the way a user's request
    // would. The early return is needed because the EXPECT above it does not stop the lambda on a
    // null editor.
    const auto ask = [&](const QString& field) {
        auto* edit = w.findChild<TFDBEdit*>(u"fed"_s + field);
        EXPECT_NE(edit, nullptr) << field.toStdString();
        if (!edit)
            return;
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_F4, Qt::ShiftModifier);
    };
    // The typed 50 differs from the parameter's 20, so the field shows that the default replaced
    // it. The selling price below is then computed with 20.
    Cenik().FieldByName(u"Marze"_s)->SetAsFloat(50);
    ask(u"Marze"_s);
    EXPECT_DOUBLE_EQ(Cenik().FieldByName(u"Marze"_s)->AsFloat(), 20);
    Cenik().FieldByName(u"NakupniCena"_s)->SetAsFloat(1000.4);
    ask(u"ProdejniCena"_s);
    EXPECT_DOUBLE_EQ(Cenik().FieldByName(u"ProdejniCena"_s)->AsFloat(), 1200);
    // With the margin and the surcharge both empty there is nothing to compute from, and the typed
    // 999 must not be overwritten.
    Cenik().FieldByName(u"Marze"_s)->Clear();
    Cenik().FieldByName(u"Prirazka"_s)->Clear();
    Cenik().FieldByName(u"ProdejniCena"_s)->SetAsFloat(999);
    ask(u"ProdejniCena"_s);
    EXPECT_DOUBLE_EQ(Cenik().FieldByName(u"ProdejniCena"_s)->AsFloat(), 999);
    Cenik().Cancel();
}

// The name of the item's type beside its editor follows each typed letter,
// before the editor is left.
TEST_P(CenikWindow, TheTypeNameFollowsTheTypedType)
{
    TfmSCenik& w = Open();
    w.SelectSklad(u"00001"_s);
    GoTo(u"00001"_s, u"L3"_s);
    auto* typ = w.findChild<TFDBEdit*>(u"fedTypPolozky"_s);
    auto* name = w.findChild<TFDBEdit*>(u"fedCaTypPolozky"_s);
    ASSERT_NE(typ, nullptr);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), u"Služba"_s);
    // The typed letter and the name expected beside it. Lower-case letters are turned into
    // capitals by the editor, and a letter that is no known type, such as q, gets the name for an
    // item outside the stock.
    const std::pair<const char*, const char*> typed[] = {
        {"z", "Zboží"}, {"M", "Materiál"}, {"x", "Neurčeno"}, {"q", "Položka mimo sklad"}};
    for (const auto& [letter, text] : typed) {
        // Selecting the text first makes the new letter replace the old one instead of being added
        // to it.
        typ->selectAll();
        QTest::keyClicks(typ, QString::fromLatin1(letter));
        EXPECT_EQ(typ->text(), QString::fromLatin1(letter).toUpper()) << letter;
        EXPECT_EQ(name->text(), QString::fromUtf8(text)) << letter;
    }
    // Typing has put the row into edit state without saving it, so after Cancel the name returns
    // to that of the stored type L.
    EXPECT_EQ(Cenik().State(), dataset::TDataSetState::dsEdit);
    Cenik().Cancel();
    EXPECT_EQ(name->text(), u"Služba"_s);
    EXPECT_EQ(Item(u"TypPolozky"_s, u"00001"_s, u"L3"_s).toString(), u"L"_s);
}

// Follows a picture from the chosen file to the stored name and the shown image, then the
// refusals. The same sroub.jpg lies in two folders, and popis.jpg is a text file under a picture's
// name.
TEST_P(CenikWindow, PicturesComeFromThePictureFolder)
{
    QTemporaryDir pictures, elsewhere;
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(pictures.filePath(u"sroub.jpg"_s), "JPEG"));
    ASSERT_TRUE(image.save(elsewhere.filePath(u"sroub.jpg"_s), "JPEG"));
    QFile text(pictures.filePath(u"popis.jpg"_s));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("toto není obrázek");
    text.close();
    // Stock method B: the item's account (not in this small company's chart)
    // is not checked when the row is saved.
    SetVariant(test::TFirmaVariant::DoubleEntryB);
    TfmSCenik& w = Open();
    // Without a picture folder the command says so.
    w.LoadPictureCommand();
    EXPECT_EQ(m_boxes.shown, QStringList{u"Ceník: Nastavte adresář s obrázky v parametrech firmy"_s});
    EXPECT_EQ(w.lblPath()->text(), u"Není vyplněn adresář s obrázky v parametrech firmy"_s);
    SetSklPar({u"ObrRoot"_s}, {pictures.path()});
    S().taSklPar.Refresh();
    w.AdaptToFirma();
    EXPECT_EQ(w.lblPath()->text(), pictures.path());
    w.SelectSklad(u"00001"_s);
    GoTo(u"00001"_s, u"A1"_s);
    w.ShowPage(3);
    // A file chosen in another folder is looked up in the picture folder.
    QString startedIn;
    // Stands in for the file dialog: it notes the folder the window proposes and answers with a
    // file from the other one. Only the bare name is stored, as the check of ObrFileName after the
    // save shows.
    SetCenikPictureDialog([&](const QString& folder) {
        startedIn = folder;
        return elsewhere.filePath(u"sroub.jpg"_s);
    });
    m_boxes.shown.clear();
    w.LoadPictureCommand();
    EXPECT_EQ(startedIn, pictures.path());
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_FALSE(w.imObrazek()->pixmap().isNull());
    // A refused save raises EAbort without any text of its own, so the recorded boxes and
    // discrepancies are reported instead, and Cancel lets the test go on.
    try {
        Cenik().Post();
    } catch (const dataset::EAbort&) {
        ADD_FAILURE() << (m_boxes.shown + m_discrepancies.lines).join(u'\n').toStdString();
        Cenik().Cancel();
    }
    EXPECT_EQ(Item(u"ObrFileName"_s, u"00001"_s, u"A1"_s).toString(), u"sroub.jpg"_s);
    Shot(u"obrazek"_s);
    // A name missing in the picture folder, and a file that is no picture.
    SetCenikPictureDialog([&](const QString&) { return elsewhere.filePath(u"jiny.jpg"_s); });
    // jiny.jpg exists in neither folder. The path in the message lies in the picture folder, which
    // shows that the folder of the chosen file was ignored.
    w.LoadPictureCommand();
    EXPECT_EQ(m_boxes.shown.last(), u"Ceník: Nenalezen soubor s obrázkem: \n"_s + pictures.filePath(u"jiny.jpg"_s));
    SetCenikPictureDialog([&](const QString&) { return pictures.filePath(u"popis.jpg"_s); });
    w.LoadPictureCommand();
    EXPECT_EQ(m_boxes.shown.last(), u"Ceník: Formát obrázku není podporován."_s);
    // The earlier image must not stay on the page beside a file that could not be read.
    EXPECT_TRUE(w.imObrazek()->pixmap().isNull());
    Cenik().Cancel();
    // A stored name that leaves the picture folder is never read.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"ObrFileName"_s},
                                          {u"../sroub.jpg"_s}, db::SqlBuilder::equals(kKey, {u"00001"_s, u"A1"_s})));
    // The name was written by a direct statement, so the dataset is read again and the item found
    // anew before the window is asked to show it. The name climbs to the parent folder in the same
    // way as ../tajne.jpg in the first test.
    Cenik().Refresh();
    GoTo(u"00001"_s, u"A1"_s);
    w.ShowPicture();
    EXPECT_TRUE(w.imObrazek()->pixmap().isNull());
}

// A click on " Cena " of the prices page opens the service SQL console for
// the program's administrator: the statement typed is confirmed and run;
// answering No runs nothing, a failing statement changes nothing. For any
// other user the click does nothing.
TEST_P(CenikWindow, TheServiceSqlConsoleIsTheAdministratorsOnly)
{
    TfmSCenik& w = Open();
    w.ShowPage(1);
    ASSERT_NE(w.laCena(), nullptr);
    EXPECT_EQ(w.laCena()->text(), u" Cena "_s);
    const int id = data::CurrentUser->ID();
    const bool loggedOn = data::CurrentUser->LoggedOn();
    // The guard restores the user on every way out, including a return forced by a failed ASSERT,
    // so the changed identity does not reach the next test.
    const auto restore = qScopeGuard([&] {
        data::CurrentUser->SetLoggedOn(loggedOn);
        data::CurrentUser->SetID(id);
    });
    // The user with ID 1 is the one the console opens for. The end of the test repeats the click
    // as user 2.
    data::CurrentUser->SetID(1);
    data::CurrentUser->SetLoggedOn(true);
    db::SqlBuilder update;
    // The names go through ident so that each engine gets its own quoting. There is no condition,
    // so the statement changes all rows of the table, which is why both items are compared later.
    update.raw(u"update "_s).ident(m_shared->requireTable(u"SCENIK.DB"_s)).raw(u" set "_s).ident(u"Nazev"_s);
    update.raw(u" = 'Ze servisu'"_s);
    // Types the statement into the selection dialog and runs it.
    const auto type = [&](const QString& statement, QString* caption = nullptr) {
        // The dialog holds up the click that opens it, so the answer has to be set up beforehand.
        // The statement is captured by value because it is used after this lambda has returned,
        // while caption points to a variable of the test that is still alive then.
        WhenModal([statement, caption](QWidget* modal) {
            auto* form = qobject_cast<invoicing::forms::TfmSelect*>(modal);
            // Another dialog is closed at once, since a modal window left open would hang the
            // test.
            if (!form) {
                modal->close();
                return;
            }
            if (caption)
                *caption = form->windowTitle() + u'|' + form->Button2->text() + u'|' + form->Button1->text();
            form->mmText->setPlainText(statement);
            // Button2 runs the statement and Button1 cancels, as the recorded caption confirms:
            // title, then Provést, then Storno.
            form->Button2->click();
        });
    };
    const auto names = [&] {
        QStringList list;
        for (const QString& polozka : {u"A1"_s, u"B'2"_s})
            list << Item(u"Nazev"_s, u"00001"_s, polozka).toString();
        return list;
    };
    const QStringList before = names();
    // If a stored name already had the new text, the unchanged and changed states could not be
    // told apart.
    ASSERT_NE(before.value(0), u"Ze servisu"_s);

    // Answered No: nothing runs.
    QString caption;
    type(update.sql(), &caption);
    m_boxes.answers = {IDNO};
    QTest::mouseClick(w.laCena(), Qt::LeftButton);
    Flush();
    EXPECT_EQ(caption, u"Zadejte SQL příkazy|&Provést|&Storno"_s);
    // One box is the question alone. The runs answered Yes show two, the question and then the
    // result.
    ASSERT_EQ(m_boxes.shown.size(), 1);
    EXPECT_TRUE(m_boxes.shown[0].startsWith(u"Ceník: Zadaný příkaz SQL změní data firmy"_s))
        << m_boxes.shown[0].toStdString();
    EXPECT_EQ(names(), before);

    // A failing statement: the engine's message, nothing changed.
    m_boxes.shown.clear();
    db::SqlBuilder failing;
    // The table is real and the column is not, so the statement passes the confirmation and fails
    // only in the engine.
    failing.raw(u"update "_s).ident(m_shared->requireTable(u"SCENIK.DB"_s)).raw(u" set "_s).ident(u"NeniPole"_s);
    failing.raw(u" = 1"_s);
    type(failing.sql());
    m_boxes.answers = {IDYES};
    QTest::mouseClick(w.laCena(), Qt::LeftButton);
    Flush();
    ASSERT_EQ(m_boxes.shown.size(), 2) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_TRUE(m_boxes.shown[1].startsWith(u"Ceník: Ve vykonávaném příkazu se vyskytly chyby:\n"_s))
        << m_boxes.shown[1].toStdString();
    EXPECT_EQ(names(), before);

    // An empty text is said to be empty and asks nothing.
    m_boxes.shown.clear();
    // Two spaces count as empty. No answer is scripted, because the confirmation must not be
    // reached.
    type(u"  "_s);
    QTest::mouseClick(w.laCena(), Qt::LeftButton);
    Flush();
    EXPECT_EQ(m_boxes.shown, QStringList{u"Ceník: SQL příkaz je prázdný"_s});

    // Confirmed: run and kept.
    m_boxes.shown.clear();
    type(update.sql());
    m_boxes.answers = {IDYES};
    QTest::mouseClick(w.laCena(), Qt::LeftButton);
    Flush();
    ASSERT_EQ(m_boxes.shown.size(), 2) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_EQ(m_boxes.shown[1], u"Ceník: Požadovaný příkaz byl proveden"_s);
    EXPECT_EQ(names(), (QStringList{u"Ze servisu"_s, u"Ze servisu"_s}));
    EXPECT_EQ(Cenik().FieldByName(u"Nazev"_s)->AsString(), u"Ze servisu"_s) << "the window shows the stored rows";

    // Any other user, whatever his rights: no dialog, no box.
    data::CurrentUser->SetLoggedOn(false);
    data::CurrentUser->SetID(2);
    data::CurrentUser->SetLoggedOn(true);
    m_boxes.shown.clear();
    bool opened = false;
    // Set up in case a dialog does appear: it would be noted and closed, so a failure shows in the
    // check instead of blocking the test.
    WhenModal([&opened](QWidget* modal) {
        opened = true;
        modal->close();
    });
    QTest::mouseClick(w.laCena(), Qt::LeftButton);
    Flush();
    EXPECT_FALSE(opened);
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
}

// Runs the recalculation twice through the dialog, cancelled and then accepted, and compares whole
// rows, so that changes outside the current item show up too.
TEST_P(CenikWindow, SalePricesThroughTheMarginsDialog)
{
    // Starts B'2 with a CenaD2 of 1.0 and a margin of 20, both far from the results expected
    // later, so it is plain that they were recalculated.
    m_shared->exec(db::SqlBuilder::update(
        m_shared->requireTable(u"SCENIK.DB"_s), {u"ProdejniCena"_s, u"MarzeD2"_s, u"CenaD2"_s, u"PocetMistZ"_s},
        {132.4, 20.0, 1.0, -1}, db::SqlBuilder::equals(kKey, {u"00001"_s, u"B'2"_s})));
    SetSklPar({u"Marze"_s, u"MarzeD1"_s, u"MarzeD2"_s}, {25.0, 0.0, 0.0});
    TfmSCenik& w = Open();
    w.SelectSklad(u"00001"_s);
    GoTo(u"00001"_s, u"B'2"_s);
    const QStringList before = Items();
    // Storno changes nothing.
    double offered = -1;
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<TfmSCenikMarze*>(modal);
        ASSERT_NE(dialog, nullptr);
        // Copied out while the dialog is open, because the dialog may not be used after the
        // command returns. The 25 expected is the Marze parameter set above.
        offered = dialog->edMarze[0]->value();
        Shot(u"marze"_s);
        dialog->reject();
    });
    w.PrepocetPC();
    EXPECT_DOUBLE_EQ(offered, 25);
    EXPECT_EQ(m_boxes.shown, QStringList{u"Ceník: Operace byla přerušena uživatelem"_s});
    EXPECT_EQ(Items(), before);
    // Only D2 entered, the current row: CenaD2 = 132.4 * 1.1 rounded to tenths.
    WhenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<TfmSCenikMarze*>(modal);
        ASSERT_NE(dialog, nullptr);
        // Of the five boxes index 2 is D2, and the others get 0. A zero leaves its price alone, so
        // ProdejniCena stays at 132.4. The new price is 145.64 before rounding and 145.6 after it.
        for (int i = 0; i < 5; ++i)
            dialog->edMarze[i]->setValue(i == 2 ? 10 : 0);
        dialog->accept();
    });
    w.PrepocetPC();
    EXPECT_EQ(m_boxes.shown.last(), u"Ceník: Změna ceníku proběhla úspěšně"_s);
    EXPECT_DOUBLE_EQ(Item(u"MarzeD2"_s, u"00001"_s, u"B'2"_s).toDouble(), 10);
    EXPECT_DOUBLE_EQ(Item(u"CenaD2"_s, u"00001"_s, u"B'2"_s).toDouble(), 145.6);
    EXPECT_DOUBLE_EQ(Item(u"ProdejniCena"_s, u"00001"_s, u"B'2"_s).toDouble(), 132.4);
    // Indexes 0 and 2 are A1 and L3, the rows that were not current.
    EXPECT_EQ(Items().at(0), before.at(0));
    EXPECT_EQ(Items().at(2), before.at(2));
}

// Both commands put the same three-way question, and the scripted answer decides how far each one
// reaches. A1 is the control: it must change after Yes and stay as it was after No.
TEST_P(CenikWindow, StockCommandsAskForTheWholeWarehouseOrTheItem)
{
    SetSklPar({u"OceneniSkladu"_s}, {false});
    // The purchase price of 80 and the stock price of 1 are the same for the whole warehouse, so
    // each item shows on its own whether it was filled.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"NakupniCena"_s, u"SkladovaCena"_s},
                                          {80.0, 1.0}, db::SqlBuilder::equals({u"Sklad"_s}, {u"00001"_s})));
    TfmSCenik& w = Open();
    w.SelectSklad(u"00001"_s);
    GoTo(u"00001"_s, u"L3"_s);
    // Cancel: nothing; No: the current item; Yes: the whole warehouse.
    m_boxes.answers = {IDCANCEL};
    w.NaplnSklNak();
    EXPECT_EQ(m_boxes.shown.last(), u"Ceník: Operace byla přerušena uživatelem"_s);
    EXPECT_TRUE(
        m_boxes.shown.first().startsWith(u"Ceník: Naplnění skladové ceny aktuální nákupní cenou.\nChcete "
                                         u"aktualizovat celý vybraný sklad"_s));
    EXPECT_DOUBLE_EQ(Item(u"SkladovaCena"_s, u"00001"_s, u"L3"_s).toDouble(), 1);
    m_boxes.answers = {IDNO};
    w.NaplnSklNak();
    EXPECT_EQ(m_boxes.shown.last(), u"Ceník: Změna ceníku proběhla úspěšně"_s);
    EXPECT_DOUBLE_EQ(Item(u"SkladovaCena"_s, u"00001"_s, u"L3"_s).toDouble(), 80);
    EXPECT_DOUBLE_EQ(Item(u"SkladovaCena"_s, u"00001"_s, u"A1"_s).toDouble(), 1);
    m_boxes.answers = {IDYES};
    w.NaplnSklNak();
    EXPECT_DOUBLE_EQ(Item(u"SkladovaCena"_s, u"00001"_s, u"A1"_s).toDouble(), 80);
    // The stock quantity of the current item only.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"Mnozstvi"_s}, {7.0},
                                          db::SqlBuilder::equals({u"Sklad"_s}, {u"00001"_s})));
    Cenik().Refresh();
    GoTo(u"00001"_s, u"L3"_s);
    m_boxes.answers = {IDNO};
    w.PrepStavuSkl();
    EXPECT_EQ(m_boxes.shown.last(), u"Ceník: Změna ceníku proběhla úspěšně"_s);
    // Both items were set to 7 directly. The current one is recalculated to 0, and the 7 left on
    // A1 shows that No kept to one row.
    EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s, u"00001"_s, u"L3"_s).toDouble(), 0);
    EXPECT_DOUBLE_EQ(Item(u"Mnozstvi"_s, u"00001"_s, u"A1"_s).toDouble(), 7);
}

// Runs three bulk commands one after another in the same window. The order matters: the rows
// marked for the VAT change are used again by the account command.
TEST_P(CenikWindow, CopyVatAndAccountCommands)
{
    TfmSCenik& w = Open();
    // The copy: no source chosen, then 00001 into 00002.
    w.SelectSklad(u"00002"_s);
    // The selected warehouse, 00002, is the target, and the picker supplies the source. Its answer
    // is still empty here, so the copy stops before it starts.
    w.KopieCeniku();
    EXPECT_EQ(m_boxes.shown.last(), u"Ceník: Nebyl vybrán zdrojový sklad.\r\nOperace byla přerušena."_s);
    EXPECT_EQ(m_pickers.captions, QStringList{u"Vyberte zdrojový sklad"_s});
    m_pickers.answer = u"00001"_s;
    w.KopieCeniku();
    EXPECT_EQ(m_boxes.shown.last(), u"Ceník: Kopie ceníku byla provedena"_s);
    EXPECT_EQ(Item(u"Nazev"_s, u"00002"_s, u"A1"_s), Item(u"Nazev"_s, u"00001"_s, u"A1"_s));
    // 00002 had no items, so the count of three is the full price list of 00001.
    EXPECT_EQ(Cenik().RecordCount(), 3);
    // Again: every item is there, nothing added, still reported done.
    const QString again = Row(u"SCENIK.DB"_s, kKey, {u"00002"_s, u"A1"_s}).join(u';');
    w.KopieCeniku();
    EXPECT_EQ(m_boxes.shown.last(), u"Ceník: Kopie ceníku byla provedena"_s);
    EXPECT_EQ(Row(u"SCENIK.DB"_s, kKey, {u"00002"_s, u"A1"_s}).join(u';'), again);

    // The VAT rate of the two marked rows; the marks stay.
    w.SelectSklad(u"00001"_s);
    for (const QString& polozka : {u"A1"_s, u"L3"_s}) {
        GoTo(u"00001"_s, polozka);
        Cenik().MarkedRows().SetMarked(true);
    }
    // The dialog is accepted untouched, so the new rate is the 9 it offers.
    WhenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<shell::TfmAskInteger*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->laAsk->text(), u"Zadejte novou sazbu DPH v procentech (9)"_s);
        dialog->accept();
    });
    m_boxes.answers = {IDYES};
    w.ZmenaSazbyDPH();
    // Takes the last two boxes, the question and the result, because the list still holds those of
    // the copies above.
    EXPECT_EQ(m_boxes.shown.mid(m_boxes.shown.size() - 2),
              (QStringList{u"Ceník: Chcete změnit sazbu DPH u vybraných položek na sazbu 9 %"_s,
                           u"Ceník: Změna sazby DPH byla provedena"_s}));
    EXPECT_DOUBLE_EQ(Item(u"ESazbaDPHp"_s, u"00001"_s, u"A1"_s).toDouble(), 9);
    EXPECT_DOUBLE_EQ(Item(u"ESazbaDPHn"_s, u"00001"_s, u"L3"_s).toDouble(), 9);
    // B'2 was not marked, so its rate has to differ from the new one.
    EXPECT_NE(Item(u"ESazbaDPHp"_s, u"00001"_s, u"B'2"_s).toDouble(), 9);
    EXPECT_EQ(Cenik().MarkedRows().Count(), 2);

    // The account: one with analytic sub-accounts is refused, Storno
    // changes nothing, an empty one with Yes empties the marked rows'.
    Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"Nazev"_s, u"PocetAU"_s}, {u"132"_s, u"Zboží"_s, 2});
    // PocetAU separates the two accounts: 132 has two sub-accounts and is refused, 132100 has none
    // and can be used.
    Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"Nazev"_s, u"PocetAU"_s}, {u"132100"_s, u"Zboží na skladě"_s, 0});
    // Prepares the answer to the next account dialog, so it has to be called before each FillUcty.
    // The account is captured by value, since the dialog opens after this helper has returned.
    const auto answerAccount = [](const QString& ucet) {
        WhenModal([ucet](QWidget* modal) {
            auto* dialog = qobject_cast<shell::TfmAskStr*>(modal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->laPopis->text(), u"Zadejte účet"_s);
            dialog->feStr->setText(ucet);
            dialog->accept();
        });
    };
    m_boxes.answers = {IDYES};
    answerAccount(u"132"_s);
    const QStringList before = Items();
    w.FillUcty();
    EXPECT_EQ(m_boxes.shown.last(), u"Ceník: Na zadaný účet(132) nelze účtovat. Změňte účet."_s);
    EXPECT_EQ(Items(), before);
    m_boxes.answers = {IDYES};
    // Closing the dialog counts as Storno, although the question before it was answered Yes.
    WhenModal([](QWidget* modal) { modal->close(); });
    w.FillUcty();
    EXPECT_EQ(m_boxes.shown.last(), u"Ceník: Operace byla zrušena uživatelem"_s);
    EXPECT_EQ(Items(), before);
    m_boxes.answers = {IDYES};
    answerAccount(u"132100"_s);
    w.FillUcty();
    EXPECT_EQ(m_boxes.shown.last(), u"Ceník: Změna účtu byla provedena."_s);
    EXPECT_EQ(Item(u"Ucet"_s, u"00001"_s, u"L3"_s).toString(), u"132100"_s);
    // B'2 carries no mark and keeps its empty account, while the marked L3 is filled.
    EXPECT_TRUE(Item(u"Ucet"_s, u"00001"_s, u"B'2"_s).toString().isEmpty());
    // Two answers are needed here: the usual question and the extra one asked when the account is
    // left empty.
    m_boxes.answers = {IDYES, IDYES};
    answerAccount(QString());
    w.FillUcty();
    EXPECT_TRUE(m_boxes.shown.contains(u"Ceník: Není zadaný účet, chcete vyprázdnit účet u vybraných položek"_s));
    EXPECT_EQ(m_boxes.shown.last(), u"Ceník: Změna účtu byla provedena."_s);
    // Emptying stores a null, not an empty text.
    EXPECT_TRUE(Item(u"Ucet"_s, u"00001"_s, u"L3"_s).isNull());
}

// Follows a reservation to the document behind it. The row names the agenda VF and the document FV
// 77, but no such invoice is inserted, so the test covers the opening of the window and its
// message about the missing record.
TEST_P(CenikWindow, AReservationOfAnIssuedInvoiceOpensTheIssuedInvoices)
{
    Insert(u"SREZERV.DB"_s,
           {u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"DoklRada"_s, u"DoklCislo"_s, u"Agenda"_s, u"KlicPol"_s,
            u"DatumRezervace"_s, u"Mnozstvi"_s},
           {1, u"00001"_s, u"A1"_s, u"FV"_s, u"77"_s, u"VF"_s, 1, QDate(2008, 3, 3), 2.0});
    TfmSCenik& w = Open();
    GoTo(u"00001"_s, u"A1"_s);
    w.TabSet1()->setCurrentIndex(TfmSCenik::tabRezervace);
    Flush();
    EXPECT_EQ(S().taCenikR.RecordCount(), 1);
    w.UpdateCommands();
    // The command was disabled on the price-list tab in the first test. It needs the reservations
    // tab, where the related stock operation is disabled in turn.
    EXPECT_TRUE(w.Command(u"miSouvisObj"_s)->isEnabled());
    EXPECT_FALSE(w.Command(u"miSouvisSklOper"_s)->isEnabled());
    w.Command(u"miSouvisObj"_s)->trigger();
    Flush();
    // The window can open because SetUp registered the invoicing services. TearDown frees it,
    // since the test leaves it open.
    EXPECT_TRUE(invoicing::forms::fmSVydaneDokl);
    // The invoice itself is not there: the window says so under its name.
    EXPECT_EQ(m_boxes.shown.value(m_boxes.shown.size() - 1),
              u"Vydané faktury: V agendě Vydané faktury není odpovídající záznam"_s);
}

}  // namespace
}  // namespace pelorn::warehouse::forms
