// The orders window on the warehouse company through the real window
// offscreen: its tabs and series, the commands' availability, the texts
// above and below the lines, the keys, the state recalculation and the
// XML send handed to the mail program.
#include "invoicing/forms/QFSObjednavky.h"
#include "invoicing/forms/QFSVydaneDokl.h"
#include "invoicing/forms/QSFormServices.h"
#include "exchange/forms/QFExportCSVPruv.h"
#include "framework/QFAbsDbMenu.h"

#include "warehouse/forms/WarehouseWindowTestSupport.h"

#include "data/DataModLsys.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGRegisters.h"
#include "data/QGShippedRegisters.h"
#include "data/tables/MakeTables.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBGrids.h"
#include "invoicing/forms/QFSPrijateDokl.h"
#include "invoicing/forms/QFSelect.h"
#include "invoicing/orderxml/SOrderExchange.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QLNavigator.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAbsDbTabs.h"
#include "framework/QFAskTestSupport.h"
#include "framework/QFKalkulacka.h"
#include "framework/QFRecordList.h"
#include "framework/QMailClient.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QListWidget>
#include <QMdiSubWindow>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTreeWidgetItemIterator>

#include <QAbstractItemModel>
#include <QPushButton>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <tuple>

namespace pelorn::invoicing::forms {
namespace {

using namespace Qt::Literals::StringLiterals;
using dataset::TDataSetState;
using dataset::TField;
using shell::test::Flush;

class ObjednavkyWindow : public warehouse::test::WarehouseWindowTest {
protected:
    void SetUp() override
    {
        shell::test::EnsureApp();
        WarehouseWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_general =
            data::test::OpenGeneralLocalWithRegisters(db::storageFile(db::StoragePart::ProgramLocal, m_dir.path()));
        ASSERT_NE(m_general, nullptr);
        data::SetGeneralDatabases(m_general.get(), &programDb());
        SetFirma({u"Mena"_s, u"DPHZaokMist"_s, u"ZaokCelkem"_s}, {u"CZK"_s, -2, 0});
        Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Nazev"_s, u"Kurz"_s, u"Mnozstvi"_s}, {u"CZK"_s, u"Koruna"_s, 1.0, 1.0});
        m_firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
        m_firma->SetOznaceni(u"ABC"_s);
        m_firma->SetPlatDPH(true);
        data::SetCurrentFirma(m_firma.get());
        m_ledger->taDoklRady.Refresh();
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
        m_previousView = data::SetErrorWarningListView(&m_discrepancies);
        for (TFTable* t : {&S().taObjH, &S().taObjP})
            if (!t->Active())
                t->Open();
        m_main = std::make_unique<shell::test::TFakeMain>();
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            data::CurrentUser->SetRight(firmaId, 2015, true, data::RightFull);
        RegisterInvoicingFormsServices();
    }
    void TearDown() override
    {
        if (fmSObjednavky)
            shell::FreeForm(fmSObjednavky);
        Flush();
        warehouse::SetObjWindowHooks(nullptr);
        UnregisterInvoicingFormsServices();
        m_main.reset();
        SetMsgBoxHandler(m_previousBoxes);
        data::SetErrorWarningListView(m_previousView);
        data::SetGeneralDatabases(nullptr, nullptr);
        data::SetCurrentFirma(nullptr);
        WarehouseWindowTest::TearDown();
        m_firma.reset();
        m_general.reset();
    }
    TdmS& S() { return *m_sklad; }
    TFTable& H() { return S().taObjH; }
    TFTable& P() { return S().taObjP; }
    static TField* F(TFTable& t, const QString& name) { return t.FieldByName(name); }

    TfmSObjednavky& Open()
    {
        ShowSObjednavkyForm();
        Flush();
        return *fmSObjednavky;
    }
    static void SelectSeries(TfmSObjednavky& w, const QString& rada)
    {
        for (QTreeWidgetItemIterator it(w.twNavig()); *it; ++it)
            if (ledger::NodeRada(*it) == rada)
                w.twNavig()->setCurrentItem(*it);
        Flush();
    }
    // An order stored through the window's series.
    void NewOrder(TfmSObjednavky& w, const QString& rada, const QString& firma = u"P1"_s)
    {
        SelectSeries(w, rada);
        H().Insert();
        F(H(), u"Datum"_s)->SetValue(QDate(2008, 3, 10));
        F(H(), u"Firma"_s)->SetAsString(firma);
        H().Post();
    }
    void AddItem(const QString& polozka, double mnozstvi)
    {
        P().Insert();
        F(P(), u"Sklad"_s)->SetAsString(u"00001"_s);
        F(P(), u"PolozkaSkladu"_s)->SetAsString(polozka);
        F(P(), u"Mnozstvi"_s)->SetAsFloat(mnozstvi);
        P().Post();
    }
    static bool Enabled(TfmSObjednavky& w, const QString& name)
    {
        w.UpdateCommands();
        QAction* a = w.Command(name);
        return a && a->isVisible() && a->isEnabled();
    }

    std::unique_ptr<db::Database> m_general;
    std::unique_ptr<data::TBoFirma> m_firma;
    std::unique_ptr<shell::test::TFakeMain> m_main;
    warehouse::test::ScriptedBoxes m_boxes;
    warehouse::test::RecordingDiscrepancies m_discrepancies;
    TMsgBoxHandler* m_previousBoxes = nullptr;
    data::TErrorWarningListView* m_previousView = nullptr;
};
PELORN_DATA_BOTH_ENGINES(ObjednavkyWindow);

TEST_P(ObjednavkyWindow, OpensWithItsTabsSeriesAndMenuRegistration)
{
    EXPECT_FALSE(ShowModuleSForm(u"TfmSObjednavky"_s));
    Flush();
    ASSERT_TRUE(fmSObjednavky);
    TfmSObjednavky& w = *fmSObjednavky;
    EXPECT_EQ(w.windowTitle(), u"Vystavené a přijaté objednávky"_s);
    QStringList tabs;
    for (int i = 0; i < w.TabSet1()->count(); ++i)
        tabs << w.TabSet1()->tabText(i);
    EXPECT_EQ(tabs, (QStringList{u"&Seznam"_s, u"&Položky"_s, u"Položky &všech dokladů"_s, u"&Texty"_s}));
    QStringList series;
    for (QTreeWidgetItemIterator it(w.twNavig()); *it; ++it)
        series << (ledger::NodeRada(*it).isEmpty() ? (*it)->text(0) : ledger::NodeRada(*it));
    EXPECT_EQ(series, (QStringList{u"Vše"_s, u"OP"_s, u"OV"_s}));
    EXPECT_EQ(w.GetIniSection(), w.GetFormIniName() + u"-ABC"_s);
    EXPECT_EQ(warehouse::ObjWindowHooks(), &w);
    shell::test::SaveScreenshot(&w, u"orders-list"_s);
    // Coming to the front puts the order-header checks and the posted-line
    // question of stock documents back on.
    S().ObjHeaderRules = false;
    S().SOItemRules = false;
    auto* frame = qobject_cast<QMdiSubWindow*>(w.parentWidget());
    ASSERT_NE(frame, nullptr);
    emit frame->aboutToActivate();
    EXPECT_TRUE(S().ObjHeaderRules);
    EXPECT_TRUE(S().SOItemRules);
}

// The window answers to the rights of the orders and offers their reports;
// a household keeps no orders, so the window closes when such a company
// comes.
TEST_P(ObjednavkyWindow, ReportGroupAndAHouseholdClosesTheWindow)
{
    TfmSObjednavky& w = Open();
    EXPECT_EQ(w.GetReportGroup(), u"Objednavky"_s);
    ASSERT_NE(w.AccessEntity(), nullptr);
    EXPECT_EQ(w.AccessEntity()->ID(), 2015);
    m_firma->SetTypOrganizace(u"H"_s);
    w.FirmaChanged();
    Flush();
    EXPECT_FALSE(fmSObjednavky);
}

// At the root the import is disabled and the send enabled; a series of
// received orders turns both round.
TEST_P(ObjednavkyWindow, XmlCommandsFollowTheSeries)
{
    TfmSObjednavky& w = Open();
    w.twNavig()->setCurrentItem(w.twNavig()->topLevelItem(0));
    Flush();
    EXPECT_FALSE(Enabled(w, u"miImportObjednavky"_s));
    EXPECT_TRUE(Enabled(w, u"miObjOdeslat"_s));
    SelectSeries(w, u"OP"_s);
    EXPECT_TRUE(Enabled(w, u"miImportObjednavky"_s));
    EXPECT_FALSE(Enabled(w, u"miObjOdeslat"_s));
    SelectSeries(w, u"OV"_s);
    EXPECT_FALSE(Enabled(w, u"miImportObjednavky"_s));
    EXPECT_TRUE(Enabled(w, u"miObjOdeslat"_s));
}

// The state commands of a received order by its state; "Otevřít fakturu"
// with an invoice; the partner transfer without a partner code.
TEST_P(ObjednavkyWindow, OrderCommandsByState)
{
    TfmSObjednavky& w = Open();
    NewOrder(w, u"OP"_s);
    EXPECT_TRUE(Enabled(w, u"miStavObj"_s));
    EXPECT_FALSE(Enabled(w, u"miSeznamFaktur"_s));
    EXPECT_TRUE(Enabled(w, u"miTestVyrizeni"_s));
    EXPECT_FALSE(Enabled(w, u"miOtevriFakt"_s));
    EXPECT_FALSE(Enabled(w, u"miPrenosFirmy"_s));
    H().Edit();
    F(H(), u"Firma"_s)->Clear();
    F(H(), u"FirmaPSC"_s)->SetAsString(u"60200"_s);
    F(H(), u"Faktura"_s)->SetAsString(u"FV0001"_s);
    EXPECT_TRUE(Enabled(w, u"miOtevriFakt"_s));
    EXPECT_TRUE(Enabled(w, u"miPrenosFirmy"_s));
    H().Cancel();
    NewOrder(w, u"OV"_s);
    EXPECT_FALSE(Enabled(w, u"miStavObj"_s));
    EXPECT_FALSE(Enabled(w, u"miTestVyrizeni"_s));
}

// Orders are not posted to the ledger: their lines have no posting state,
// and the items page of an order with lines opens without an error while
// the commands of the window follow it.
TEST_P(ObjednavkyWindow, ItemsPageOfAnOrderWithLinesOpens)
{
    TfmSObjednavky& w = Open();
    NewOrder(w, u"OP"_s);
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    AddItem(u"A1"_s, 1);
    ASSERT_TRUE(w.ShowPage(TDocPage::List));
    ASSERT_EQ(P().FindField(u"Uctovano"_s), nullptr);
    m_boxes.shown.clear();
    bool shown = false;
    EXPECT_NO_THROW(shown = w.ShowPage(TDocPage::Items));
    EXPECT_TRUE(shown);
    EXPECT_NO_THROW(w.UpdateCommands());
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'|').toStdString();
    EXPECT_FALSE(Enabled(w, u"miOductovat"_s));
    EXPECT_FALSE(Enabled(w, u"miOpenDenik"_s));
}

// An order with lines in the states "V" and "N" becomes "C"; one without
// lines "N".
TEST_P(ObjednavkyWindow, RecalcOrderStates)
{
    TfmSObjednavky& w = Open();
    NewOrder(w, u"OP"_s);
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    AddItem(u"A1"_s, 1);
    AddItem(u"L3"_s, 1);
    P().Edit();
    F(P(), u"Dodano"_s)->SetAsFloat(1);
    F(P(), u"Stav"_s)->SetAsString(u"V"_s);
    P().Post();
    ASSERT_TRUE(w.ShowPage(TDocPage::List));
    m_boxes.answers = {IDNO};
    m_boxes.shown.clear();
    w.RecalcOrderStates();
    EXPECT_EQ(F(H(), u"Stav"_s)->AsString(), u"C"_s);
    EXPECT_EQ(m_boxes.shown.last(), u"Objednávky: Přepočet stavu objednávek proběhl úspěšně"_s);
    NewOrder(w, u"OP"_s);
    m_boxes.answers = {IDNO};
    w.RecalcOrderStates();
    EXPECT_EQ(F(H(), u"Stav"_s)->AsString(), u"N"_s);
    m_boxes.answers = {IDCANCEL};
    w.RecalcOrderStates();
    EXPECT_EQ(m_boxes.shown.last(), u"Objednávky: Operace byla přerušena uživatelem"_s);
    // Each painted row in the colour of its own state, the current one's
    // ("N") and the other's ("C") alike.
    Flush();
    TFDBGrid* grid = w.FDBGrid1();
    int stav = -1;
    for (int c = 0; c < grid->ColumnCount(); ++c)
        if (grid->ColumnField(c) && grid->ColumnField(c)->FieldName() == u"Stav"_s)
            stav = c;
    ASSERT_GE(stav, 0);
    QStringList states;
    for (int row = 0; row < grid->model()->rowCount(); ++row) {
        const QString state = grid->model()->index(row, stav).data().toString();
        states << state;
        QColor background(Qt::white);
        bool highlighted = false;
        grid->OnCalcCellColor(grid, stav, row, highlighted, false, background);
        const QColor expected = ObjStavBackground(state);
        EXPECT_EQ(background, expected.isValid() ? expected : QColor(Qt::white)) << state.toStdString();
    }
    states.sort();
    EXPECT_EQ(states, (QStringList{u"C"_s, u"N"_s}));
}

// Tab images: an order without lines shows 7 on "&Položky", with a line 6;
// a text below only shows 13 on "&Texty", none 14.
TEST_P(ObjednavkyWindow, TabImagesAndTexts)
{
    TfmSObjednavky& w = Open();
    NewOrder(w, u"OP"_s);
    EXPECT_EQ(w.GetTabImageIndex(1), 7);
    EXPECT_EQ(w.GetTabImageIndex(3), 14);
    // The texts page stores what was typed with the order.
    w.TabSet1()->setCurrentIndex(3);
    Flush();
    EXPECT_EQ(w.CurrentPage(), TDocPage::Detail);
    w.meTextPod()->setPlainText(u"Dodejte do pátku."_s);
    EXPECT_EQ(H().State(), TDataSetState::dsEdit);
    shell::test::SaveScreenshot(&w, u"orders-texts"_s);
    H().Post();
    QString stored;
    ASSERT_TRUE(data::dmLsys->ReadMemoText(F(H(), u"TextDoluKlic"_s), stored));
    EXPECT_EQ(stored, u"Dodejte do pátku."_s);
    EXPECT_EQ(w.GetTabImageIndex(3), 13);
    w.TabSet1()->setCurrentIndex(1);
    Flush();
    AddItem(u"A1"_s, 1);
    H().Refresh();
    EXPECT_EQ(w.GetTabImageIndex(1), 6);
    shell::test::SaveScreenshot(&w, u"orders-items"_s);
}

// Esc twice in a changed memo: first its text comes back, then the edit
// of the order is cancelled.
TEST_P(ObjednavkyWindow, EscapeInMemoRestoresThenCancels)
{
    TfmSObjednavky& w = Open();
    NewOrder(w, u"OP"_s);
    w.TabSet1()->setCurrentIndex(3);
    Flush();
    w.meTextNad()->setPlainText(u"Změna"_s);
    ASSERT_EQ(H().State(), TDataSetState::dsEdit);
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(w.meTextNad(), &esc);
    EXPECT_EQ(w.meTextNad()->toPlainText(), QString());
    EXPECT_EQ(H().State(), TDataSetState::dsEdit);
    QKeyEvent esc2(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(w.meTextNad(), &esc2);
    EXPECT_EQ(H().State(), TDataSetState::dsBrowse);
}

// Alt+S on the lines page is consumed and moves nowhere.
TEST_P(ObjednavkyWindow, AltKeysConsumed)
{
    TfmSObjednavky& w = Open();
    NewOrder(w, u"OP"_s);
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    QKeyEvent altS(QEvent::KeyPress, Qt::Key_S, Qt::AltModifier);
    altS.ignore();
    w.FormKeyDown(&altS);
    EXPECT_TRUE(altS.isAccepted());
    EXPECT_EQ(w.CurrentPage(), TDocPage::Items);
}

// The default line warehouse: the only warehouse whatever "Sklad" holds.
TEST_P(ObjednavkyWindow, OneWarehouseIsTheDefault)
{
    m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"SSKLADY.DB"_s),
                                          db::SqlBuilder::equals({u"Sklad"_s}, {u"00002"_s})));
    ObjednavkyLast().Sklad = u"00009"_s;
    TfmSObjednavky& w = Open();
    NewOrder(w, u"OP"_s);
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    P().Insert();
    ASSERT_TRUE(w.FDBGrid2()->OnDefaultDBValue);
    w.FDBGrid2()->OnDefaultDBValue(w.FDBGrid2(), &P(), F(P(), u"Sklad"_s));
    EXPECT_EQ(F(P(), u"Sklad"_s)->AsString(), u"00001"_s);
    P().Cancel();
}

// What the user typed last in an order goes into the company's section of
// the user's settings, and what the settings hold is offered to the next new
// order; "LastDovoz" is kept as it was read.
TEST_P(ObjednavkyWindow, TheLastValuesTypedAreKeptInTheSettings)
{
    TfmSObjednavky& w = Open();
    NewOrder(w, u"OP"_s);
    H().Edit();
    F(H(), u"Text"_s)->SetAsString(u"Objednávka zboží"_s);
    F(H(), u"Datum"_s)->SetValue(QDate(2008, 4, 2));
    F(H(), u"Vykon"_s)->SetAsString(u"V1"_s);
    H().Cancel();
    const QString file = w.GetIniFileName(), section = w.GetIniSection();
    {
        TExIniFile ini(file);
        w.WriteSettings(ini);
        ini.UpdateFile();
    }
    {
        TExIniFile ini(file);
        EXPECT_EQ(ini.ReadString(section, u"LastText"_s, QString()), u"Objednávka zboží"_s);
        EXPECT_EQ(ini.ReadDate(section, u"LastDatum"_s, QDate()), QDate(2008, 4, 2));
        EXPECT_EQ(ini.ReadString(section, u"LastVykon"_s, QString()), u"V1"_s);
        // Another run left other values.
        ini.WriteString(section, u"LastText"_s, u"Doobjednávka"_s);
        ini.WriteDate(section, u"LastDatum"_s, QDate(2008, 5, 6));
        ini.WriteString(section, u"LastZakazka"_s, u"Z2"_s);
        ini.WriteBool(section, u"LastDovoz"_s, true);
        ini.UpdateFile();
    }
    ObjednavkyLast() = TObjednavkyLast();
    {
        TExIniFile ini(file);
        w.ReadSettings(ini);
    }
    H().Insert();
    for (const char* name : {"Text", "Datum", "Zakazka"})
        w.FDBGrid1()->OnDefaultDBValue(w.FDBGrid1(), &H(), F(H(), QString::fromLatin1(name)));
    EXPECT_EQ(F(H(), u"Text"_s)->AsString(), u"Doobjednávka"_s);
    EXPECT_EQ(F(H(), u"Datum"_s)->AsDate(), QDate(2008, 5, 6));
    EXPECT_EQ(F(H(), u"Zakazka"_s)->AsString(), u"Z2"_s);
    H().Cancel();
    {
        TExIniFile ini(file);
        w.WriteSettings(ini);
        ini.UpdateFile();
    }
    TExIniFile ini(file);
    EXPECT_TRUE(ini.ReadBool(section, u"LastDovoz"_s, false));
}

// Without marks the current order is sent and no mark is left; the mail
// program gets the archive's absolute path; a partner without address is
// told to the user.
TEST_P(ObjednavkyWindow, SendHandsTheArchiveToTheMailProgram)
{
    data::SetProgramDir(m_dir.filePath(u"prog"_s));
    data::SetInstallDir(m_dir.filePath(u"install"_s));
    QDir().mkpath(data::ResourceDir());
    {
        QFile schema(data::XmlSchemaFileName());
        ASSERT_TRUE(schema.open(QIODevice::WriteOnly));
        schema.write("<schema/>");
    }
    struct TStart {
        QString Program;
        QStringList Arguments;
    };
    std::vector<TStart> starts;
    const shell::TMailDesktop previous =
        shell::SetMailDesktop({[&starts](const QString& program, const QStringList& arguments) {
                                   starts.push_back({program, arguments});
                                   return true;
                               },
                               [](const QUrl&) { return false; }});
    TfmSObjednavky& w = Open();
    NewOrder(w, u"OV"_s, u"P2"_s);
    m_boxes.shown.clear();
    w.SendOrdersAsXml();
    shell::SetMailDesktop(previous);
    data::SetProgramDir({});
    data::SetInstallDir({});
    ASSERT_EQ(starts.size(), 1u);
    EXPECT_EQ(starts[0].Program, u"xdg-email"_s);
    const int attach = static_cast<int>(starts[0].Arguments.indexOf(u"--attach"_s));
    ASSERT_GE(attach, 0);
    const QString zip = starts[0].Arguments.value(attach + 1);
    EXPECT_TRUE(QFileInfo(zip).isAbsolute());
    EXPECT_TRUE(QFileInfo::exists(zip));
    EXPECT_EQ(QFileInfo(zip).fileName(), u"Objednavka.zip"_s);
    EXPECT_EQ(H().MarkedRows().Count(), 0);
    ASSERT_EQ(m_boxes.shown.size(), 1);
    EXPECT_EQ(m_boxes.shown[0],
              u"Objednávky: Firma P2 nemá v adresáři e-mailovou adresu. Doplňte adresáta ve zprávě s objednávkami "
              u"0001."_s);
}

// The line pickers' rows: with ten base units in the line's unit every
// price is ten times the price list's, the selling price first; an item
// whose first alternative unit holds 0 base units and the second 2 offers
// the base unit and the second, row 1 giving the second.
TEST(ObjednavkyRoutines, LinePickerRows)
{
    warehouse::TSCenikCeny ceny;
    ceny.ProdejniCena = 12.5;
    ceny.CenaD1 = 11;
    ceny.CenaD2 = 10;
    ceny.CenaD3 = 9;
    ceny.CenaD4 = 8;
    ceny.MC = 15;
    ceny.NakupniCena = 7;
    ceny.SkladovaCena = 7.25;
    std::vector<double> values;
    const QStringList pairs = ObjLinePrices(ceny, 10, values);
    EXPECT_EQ(values, (std::vector<double>{125, 110, 100, 90, 80, 150, 70, 72.5}));
    EXPECT_EQ(pairs.mid(0, 4), (QStringList{u"Prodejní"_s, u"125.00"_s, u"Dealerská  D1"_s, u"110.00"_s}));
    EXPECT_EQ(pairs.mid(10),
              (QStringList{u"Maloobchodní"_s, u"150.00"_s, u"Nákupní"_s, u" 70.00"_s, u"Skladová"_s, u" 72.50"_s}));
    const TUnitChoice units = PriceListUnits(u"ks"_s, u"bal"_s, 0, u"pár"_s, 2);
    EXPECT_EQ(units.Pairs, (QStringList{u"ks"_s, u" 1.000"_s, u"pár"_s, u" 2.000"_s}));
    EXPECT_EQ(units.Units.value(1), u"pár"_s);
}

// The state colours: fulfilled silver, partly fulfilled light grey, not
// fulfilled none; red text while being worked on, not while inserted.
TEST(ObjednavkyRoutines, StateColours)
{
    EXPECT_EQ(ObjStavBackground(u"V"_s), QColor(Qt::lightGray));
    EXPECT_EQ(ObjStavBackground(u"C"_s), QColor(0xF0, 0xF0, 0xF0));
    EXPECT_FALSE(ObjStavBackground(u"N"_s).isValid());
    EXPECT_EQ(ObjRowTextColor(true, false), QColor(Qt::red));
    EXPECT_FALSE(ObjRowTextColor(true, true).isValid());
    EXPECT_FALSE(ObjRowTextColor(false, false).isValid());
}

// With a recipient, the lookup key on the list's recipient column refines
// the recipient's address from the partner's further addresses.
TEST_P(ObjednavkyWindow, RecipientColumnRefinesTheAddress)
{
    Insert(u"LADRADR.DB"_s, {u"Firma"_s, u"Ulice"_s, u"PSC"_s, u"Misto"_s, u"Oddeleni"_s},
           {u"P2"_s, u"Dlouhá 5"_s, u"11000"_s, u"Praha"_s, u"Sklad"_s});
    TfmSObjednavky& w = Open();
    NewOrder(w, u"OP"_s);
    H().Edit();
    F(H(), u"Prijemce"_s)->SetAsString(u"P2"_s);
    H().Post();
    m_main->Window.show();
    w.ShowAndActivate();
    w.FDBGrid1()->setFocus();
    int column = -1;
    for (int i = 0; i < w.FDBGrid1()->ColumnCount(); ++i)
        if (TField* f = w.FDBGrid1()->ColumnField(i); f && f->FieldName() == u"Prijemce"_s)
            column = i;
    ASSERT_GE(column, 0);
    w.FDBGrid1()->SetSelectedIndex(column);
    ASSERT_EQ(QApplication::focusWidget(), w.FDBGrid1());
    QString caption;
    shell::test::WhenModal([&caption](QWidget* modal) {
        caption = modal->windowTitle();
        if (auto* list = qobject_cast<shell::TfmRecordList*>(modal))
            list->accept();
        else
            modal->close();
    });
    EXPECT_TRUE(w.OpenFieldLookup());
    Flush();
    EXPECT_TRUE(caption.startsWith(u"Upřesněte adresu firmy:  P2 "_s)) << caption.toStdString();
    EXPECT_EQ(F(H(), u"PrijemceUlice"_s)->AsString(), u"Dlouhá 5"_s);
    EXPECT_EQ(F(H(), u"PrijemceMisto"_s)->AsString(), u"Praha"_s);
    H().Cancel();
}

// "Otevřít fakturu" of an issued order looks among the received invoices;
// of a received order among the issued ones.
TEST_P(ObjednavkyWindow, OpenInvoiceByOrderKind)
{
    TfmSObjednavky& w = Open();
    NewOrder(w, u"OP"_s);
    H().Edit();
    F(H(), u"Faktura"_s)->SetAsString(u"FP0009"_s);
    H().Post();
    m_boxes.shown.clear();
    w.OpenOrderInvoice();
    Flush();
    EXPECT_FALSE(fmSPrijateDokl);
    EXPECT_TRUE(m_boxes.shown.contains(u"Objednávky: Odpovídající doklad FP0009 nebyl nalezen."_s))
        << m_boxes.shown.join(u"\n"_s).toStdString();
    if (fmSVydaneDokl)
        shell::FreeForm(fmSVydaneDokl);
    Flush();
    m_boxes.shown.clear();
    NewOrder(w, u"OV"_s);
    H().Edit();
    F(H(), u"Faktura"_s)->SetAsString(u"FP0009"_s);
    H().Post();
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, kEntityPrijateFaktury, true, data::RightFull);
    w.OpenOrderInvoice();
    Flush();
    EXPECT_TRUE(fmSPrijateDokl);
    EXPECT_TRUE(m_boxes.shown.contains(u"Objednávky: Odpovídající doklad FP0009 nebyl nalezen."_s))
        << m_boxes.shown.join(u"\n"_s).toStdString();
    if (fmSPrijateDokl)
        shell::FreeForm(fmSPrijateDokl);
    Flush();
}

// The partner transfer with only a person's name starts an address-book
// partner with that surname and no name, left unsaved.
TEST_P(ObjednavkyWindow, TransferFirmLeavesAnUnsavedPartner)
{
    TfmSObjednavky& w = Open();
    NewOrder(w, u"OP"_s);
    H().Edit();
    F(H(), u"Firma"_s)->Clear();
    F(H(), u"FirmaNazev"_s)->Clear();
    F(H(), u"FirmaJmeno"_s)->SetAsString(u"Novotná"_s);
    F(H(), u"FirmaPSC"_s)->SetAsString(u"60200"_s);
    H().Post();
    w.TransferFirmToAddressBook();
    Flush();
    TFTable& a = m_ledger->taAdresy;
    EXPECT_EQ(a.State(), TDataSetState::dsInsert);
    EXPECT_EQ(F(a, u"Prijmeni"_s)->AsString(), u"Novotná"_s);
    EXPECT_EQ(F(a, u"Nazev"_s)->AsString(), QString());
    EXPECT_EQ(F(a, u"PSC"_s)->AsString(), u"60200"_s);
    if (a.State() != TDataSetState::dsBrowse)
        a.Cancel();
}

// An issued order sent as XML comes back through the import into the
// received orders: the documents are offered ticked, the one unticked is
// skipped, and without the warehouse option the line takes the default
// warehouse and no item.
TEST_P(ObjednavkyWindow, ImportOfASentOrder)
{
    TfmSObjednavky& w = Open();
    NewOrder(w, u"OV"_s);
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    AddItem(u"A1"_s, 3);
    ASSERT_TRUE(w.ShowPage(TDocPage::List));
    NewOrder(w, u"OV"_s);
    const QString file = m_dir.filePath(u"Objednavky.xml"_s);
    {
        auto writer = xml::TOrderXMLWriter::Create(
            xml::XmlWriterSourcesOf(H(), P(), *m_ledger, m_firma.get(), *data::dmLsys, *m_shared, m_general.get()));
        for (const QString& cislo : {u"0001"_s, u"0002"_s}) {
            ASSERT_TRUE(H().Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{u"OV"_s, cislo})));
            writer->AddDocument();
        }
        writer->SaveToFile(file);
    }
    SelectSeries(w, u"OP"_s);
    ObjednavkyLast().Sklad = u"00002"_s;
    QStringList offered;
    QString errors;
    shell::test::WhenModal([&](QWidget* modal) {
        auto* form = qobject_cast<TfmSelect*>(modal);
        if (!form) {
            modal->close();
            return;
        }
        for (int i = 0; i < form->lbCheck->count(); ++i)
            offered << form->lbCheck->item(i)->text() +
                           (form->lbCheck->item(i)->checkState() == Qt::Checked ? u"+"_s : u"-"_s);
        EXPECT_TRUE(form->chkImportSklad->isVisible());
        form->chkImportSklad->setChecked(false);
        form->lbCheck->item(1)->setCheckState(Qt::Unchecked);
        shell::test::SaveScreenshot(form, u"orders-xml-import"_s);
        // A list of failures would come next.
        shell::test::WhenModal([&errors](QWidget* next) {
            if (auto* list = qobject_cast<TfmSelect*>(next))
                errors = list->mmText->toPlainText();
            next->close();
        });
        form->Button2->click();
    });
    m_boxes.shown.clear();
    w.ImportOrdersFromFile(file);
    Flush();
    EXPECT_EQ(offered, (QStringList{u"Objednávka : 0001+"_s, u"Objednávka : 0002+"_s}));
    EXPECT_EQ(errors, QString()) << errors.toStdString();
    EXPECT_EQ(m_boxes.shown, QStringList{u"Objednávky: Import objednávek proběhl bez chyb."_s});
    EXPECT_EQ(Value(u"SOBJH.DB"_s, u"Zdroj"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"OP"_s, u"0001"_s}).toString(),
              u"I"_s);
    EXPECT_TRUE(Value(u"SOBJH.DB"_s, u"Zdroj"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"OP"_s, u"0002"_s}).isNull());
    EXPECT_EQ(
        Value(u"SOBJP.DB"_s, u"PolozkaSkladu"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"OP"_s, u"0001"_s}).toString(),
        QString());
    EXPECT_DOUBLE_EQ(
        Value(u"SOBJP.DB"_s, u"Mnozstvi"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"OP"_s, u"0001"_s}).toDouble(), 3.0);
}

// The missing stock of a received order in the record list under its
// caption.
TEST_P(ObjednavkyWindow, MissingStockItemsListed)
{
    TfmSObjednavky& w = Open();
    NewOrder(w, u"OP"_s);
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    AddItem(u"A1"_s, 12);
    ASSERT_TRUE(w.ShowPage(TDocPage::List));
    QString caption;
    int rows = -1;
    shell::test::WhenModal([&](QWidget* modal) {
        caption = modal->windowTitle();
        if (auto* list = qobject_cast<shell::TfmRecordList*>(modal))
            rows = list->CurrentRowValues().isEmpty() ? 0 : 1;
        modal->close();
    });
    w.ShowMissingStockItems();
    Flush();
    EXPECT_EQ(caption, u"Položky přijaté objednávky OP0001, které nejsou aktuálně skladem"_s);
    EXPECT_EQ(rows, 1);
}

// The chosen missing item is shown in the price list, also when the price
// list was closed before the command (its opener only opens the table here).
TEST_P(ObjednavkyWindow, MissingItemOpensThePriceListOnIt)
{
    bool opened = false;
    RegisterModuleSForm(u"TfmSCenik"_s, {[&] {
                                             opened = true;
                                             if (!S().taCenik.Active())
                                                 S().taCenik.Open();
                                             return true;
                                         },
                                         [] { return static_cast<shell::TfmAbs*>(nullptr); }});
    const auto unregister = qScopeGuard([] { RegisterModuleSForm(u"TfmSCenik"_s, {}); });
    if (S().taCenik.Active())
        S().taCenik.Close();
    TfmSObjednavky& w = Open();
    NewOrder(w, u"OP"_s);
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    AddItem(u"A1"_s, 12);
    AddItem(u"B'2"_s, 10);
    ASSERT_TRUE(w.ShowPage(TDocPage::List));
    int rows = -1;
    shell::test::WhenModal([&](QWidget* modal) {
        auto* list = qobject_cast<shell::TfmRecordList*>(modal);
        if (!list) {
            modal->close();
            return;
        }
        QAbstractItemModel* model = list->FDBGrid1->model();
        rows = model->rowCount();
        for (int r = 0; r < rows; ++r)
            if (model->index(r, 1).data().toString() == u"B'2"_s)
                list->FDBGrid1->setCurrentIndex(model->index(r, 0));
        list->btOK->click();
    });
    w.ShowMissingStockItems();
    Flush();
    EXPECT_EQ(rows, 2);
    EXPECT_TRUE(opened);
    ASSERT_TRUE(S().taCenik.Active());
    EXPECT_EQ(S().taCenik.FieldByName(u"Sklad"_s)->AsString(), u"00001"_s);
    EXPECT_EQ(S().taCenik.FieldByName(u"PolozkaSkladu"_s)->AsString(), u"B'2"_s);
}

// A municipality fills the post code and the place of the partner, a
// price-list item the line's warehouse and item; other registers the field alone.
TEST_P(ObjednavkyWindow, RegisterTakeOverFillsTheFieldsThatBelongTogether)
{
    TfmSObjednavky& w = Open();
    const std::tuple<const char*, TField*, QString, QString> cases[] = {
        {"TfmGObce", F(H(), u"FirmaPSC"_s), u"PSC;Obec"_s, u"FirmaPSC;FirmaMisto"_s},
        {"TfmSCenik", F(P(), u"PolozkaSkladu"_s), u"Sklad;PolozkaSkladu"_s, u"Sklad;PolozkaSkladu"_s},
        {"TfmLAdresy", F(H(), u"Firma"_s), u"Firma"_s, u"Firma"_s},
    };
    for (const auto& [cls, field, registerExpected, callerExpected] : cases) {
        QString registerFields = field->FieldName(), callerFields = field->FieldName();
        w.MapLookupFields(QString::fromLatin1(cls), field, registerFields, callerFields);
        EXPECT_EQ(registerFields, registerExpected) << cls;
        EXPECT_EQ(callerFields, callerExpected) << cls;
    }
}

// The VAT calculator on the header's VAT fields opens on the order's date
// (an order has no VAT date) and writes the base and the VAT of the rate
// chosen there; other fields keep the common calculator.
TEST_P(ObjednavkyWindow, VatCalculatorOpensOnTheOrdersDate)
{
    TfmSObjednavky& w = Open();
    NewOrder(w, u"OP"_s);
    ASSERT_EQ(H().FindField(u"DatumDPH"_s), nullptr);
    QDate shownDate;
    double reducedRate = 0;
    shell::test::WhenModal([&](QWidget* modal) {
        auto* calc = qobject_cast<shell::TfmKalkulacka*>(modal);
        ASSERT_NE(calc, nullptr);
        shownDate = calc->cxDPHDate->date();
        reducedRate = calc->seSazbaS->value();
        calc->cbValue->setEditText(u"1090"_s);
        calc->AcceptValue();
    });
    m_boxes.shown.clear();
    ASSERT_TRUE(w.EditFieldByCalculator(F(H(), u"DPHs"_s))) << m_boxes.shown.join(u" | "_s).toStdString();
    EXPECT_EQ(shownDate, QDate(2008, 3, 10));
    EXPECT_DOUBLE_EQ(reducedRate, 9.0);  // the reduced rate of March 2008
    EXPECT_EQ(H().State(), TDataSetState::dsEdit);
    // The VAT in 1090 at 9 % by the coefficient 0.0826: 90.03.
    EXPECT_DOUBLE_EQ(F(H(), u"ZaklDPHs"_s)->AsFloat(), 999.97);
    EXPECT_DOUBLE_EQ(F(H(), u"DPHs"_s)->AsFloat(), 90.03);
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u" | "_s).toStdString();
    H().Cancel();
    // Cancelled in the calculator: the order stays as it was, in browse.
    shell::test::WhenModal([](QWidget* modal) {
        if (auto* calc = qobject_cast<shell::TfmKalkulacka*>(modal))
            calc->CancelWindow();
        else
            modal->close();
    });
    EXPECT_FALSE(w.EditFieldByCalculator(F(H(), u"ZaklDPHz"_s)));
    EXPECT_EQ(H().State(), TDataSetState::dsBrowse);
    EXPECT_TRUE(F(H(), u"ZaklDPHz"_s)->AsFloat() == 0.0);
}

// The export of the lines offers "Všechny položky", under the command "&Export (CSV)".
TEST_P(ObjednavkyWindow, ExportOfTheLinesOffersAllItems)
{
    // The right to export the window's records.
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, 2015, true, 251);
    TfmSObjednavky& w = Open();
    NewOrder(w, u"OP"_s);
    EXPECT_EQ(w.pmEditor()->findChild<QAction*>(u"miDataExport"_s)->text(), u"&Export (CSV)"_s);
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    AddItem(u"A1"_s, 1);
    bool visible = false;
    QString caption;
    shell::test::WhenModal([&](QWidget* modal) {
        if (auto* wizard = qobject_cast<exchange::forms::TfmExportCSVPruv*>(modal)) {
            visible = !wizard->ckDisconnectMaster->isHidden();
            caption = wizard->ckDisconnectMaster->text();
        }
        modal->close();
    });
    w.DataExport();
    Flush();
    EXPECT_TRUE(visible);
    EXPECT_EQ(caption, u"Všechny položky"_s);
}

}  // namespace
}  // namespace pelorn::invoicing::forms
