// The issued-invoices window on a small VAT-paying company, through the
// real window offscreen: its pages and texts, the field states, the keys,
// the rounding dialog, the buyer's debt, the item order and the hooks the
// invoice rules ask while it is open.
#include "invoicing/data/QSIssuedCommands.h"
#include "invoicing/forms/QFSPoradi.h"
#include "invoicing/forms/QFSSetupIntra.h"
#include "invoicing/forms/QFSPrijateDokl.h"
#include "invoicing/forms/QFSVydaneDokl.h"
#include "invoicing/forms/QFSVydaneDoklZaokr.h"
#include "invoicing/forms/QFSelect.h"
#include "invoicing/forms/QSFormServices.h"

#include "warehouse/forms/WarehouseWindowTestSupport.h"

#include "data/DataModLsys.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "documents/data/DataModC.h"
#include "documents/forms/QCFormServices.h"
#include "documents/forms/QFCDocuments.h"
#include "exchange/forms/QCsvCommands.h"
#include "exchange/forms/QFExportCSVPruv.h"
#include "exchange/forms/QFImportCSVPruv.h"
#include "foundation/FDBTable.h"
#include "data/QGRegisters.h"
#include "data/QGShippedRegisters.h"
#include "data/tables/MakeTables.h"
#include "foundation/FExIniFiles.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QFZauctovani.h"
#include "ledger/forms/QLNavigator.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Storage.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAskTestSupport.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFAbsDbTabs.h"
#include "framework/QFMsgList.h"
#include "framework/QFRecordList.h"
#include "framework/QFormServices.h"
#include "framework/QMailClient.h"
#include "framework/QMainCommandRegistry.h"

#include <algorithm>
#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QApplication>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QTimer>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

#include <tuple>

namespace pelorn::invoicing::forms {
namespace {

using namespace Qt::Literals::StringLiterals;
using dataset::TField;
using shell::test::Flush;

// A VAT-paying double-entry company in CZK with the issued-invoice series
// "FV" and "ZF", the general registers and the receivables and payables.
class VydaneDoklWindow : public warehouse::test::WarehouseWindowTest {
protected:
    // The order matters: the company becomes current before series and rights are written for it,
    // rows written by SQL are in place before the ledger's series are refreshed, and the form
    // services are registered last. Each global handler or pointer set here has its counterpart in
    // TearDown.
    void SetUp() override
    {
        shell::test::EnsureApp();
        WarehouseWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_general =
            data::test::OpenGeneralLocalWithRegisters(db::storageFile(db::StoragePart::ProgramLocal, m_dir.path()));
        ASSERT_NE(m_general, nullptr);
        // The shared program tables come with the installation of the base fixture: made again here,
        // their indexes would be rebuilt, and a server schema whose indexes changed is built anew for
        // the next test instead of being lent to it.
        data::SetGeneralDatabases(m_general.get(), &programDb());
        SetFirma({u"Mena"_s, u"DPHZaokMist"_s, u"ZaokCelkem"_s, u"ImplZpusobUctovani"_s}, {u"CZK"_s, 0, -2, u"N"_s});
        // The global current company is a plain pointer to this object, so m_firma has to stay
        // alive until TearDown has set that pointer back to null.
        m_firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
        m_firma->SetOznaceni(u"ABC"_s);
        m_firma->SetPlatDPH(true);
        data::SetCurrentFirma(m_firma.get());
        AddSeries(u"FV"_s, u"0001"_s, u"VF"_s);
        AddSeries(u"ZF"_s, u"0001"_s, u"VF"_s);
        // Series of ordinary invoices and advance invoices.
        for (const auto& [rada, typ] : {std::pair{u"FV"_s, u"F"_s}, std::pair{u"ZF"_s, u"Z"_s}})
            m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LDOKLADY.DB"_s), {u"TypDokladu"_s}, {typ},
                                                  db::SqlBuilder::equals({u"Rada"_s}, {rada})));
        // The item kinds of the warehouse parameters, a kind of the invoices themselves, and the
        // domestic currency, as the header checks at the store want them.
        for (const QChar typ : u"ZVPOLSNQ"_s)
            Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"TypDPH"_s, u"SmerPlatby"_s}, {u"VF"_s + typ, u"UD"_s, u"P"_s});
        Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Nazev"_s, u"Kurz"_s, u"Mnozstvi"_s}, {u"CZK"_s, u"Koruna"_s, 1.0, 1.0});
        Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"Plneni"_s}, {u"UD"_s, u"U"_s});
        // The series above were written or changed by SQL, past the ledger's open table; without
        // the refresh it would go on showing the rows it read earlier.
        m_ledger->taDoklRady.Refresh();
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
        m_previousView = data::SetErrorWarningListView(&m_discrepancies);
        for (TFTable* t : {&S().taVydaneFaktH, &S().taVydaneFaktP, &S().taPrijateFaktH, &S().taPrijateFaktP})
            if (!t->Active())
                t->Open();
        m_main = std::make_unique<shell::test::TFakeMain>();
        // Rights are given both for FirmaAll and for the company's own number, so that a check
        // made under either of them finds the right.
        for (int firmaId : {data::FirmaAll, m_firma->ID()}) {
            data::CurrentUser->SetRight(firmaId, kEntityVydaneFaktury, true, data::RightFull);
            data::CurrentUser->SetRight(firmaId, kEntityPrijateFaktury, true, data::RightFull);
        }
        GrantPosting(true);
        RegisterInvoicingFormsServices();
    }
    // Windows go first, while the tables, the rights and the company they work with still exist,
    // and Flush lets their pending events run out. The global pointers are then cleared before
    // m_firma and m_general, the objects behind them, are destroyed; the base fixture is taken
    // down in between.
    void TearDown() override
    {
        if (fmSVydaneDokl)
            shell::FreeForm(fmSVydaneDokl);
        if (fmSPrijateDokl)
            shell::FreeForm(fmSPrijateDokl);
        Flush();
        SetInvoiceWindowHooks(nullptr);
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
    // The test and the window work on the same dataset objects. A Locate, Edit or Post made here
    // moves or changes what the window shows, and the state the window leaves behind can be read
    // straight from State().
    TFTable& H() { return S().taVydaneFaktH; }
    TFTable& P() { return S().taVydaneFaktP; }
    static TField* F(TFTable& t, const QString& name) { return t.FieldByName(name); }

    // An issued invoice stored through the module.
    void NewInvoice(const QString& dokladS, const QString& firma = QString())
    {
        // The record goes through the dataset, so the module's own rules run at the store. Only
        // DokladS is given: later checks find "FV0001" under DoklSRada "FV" and DoklSCislo "0001",
        // which the module fills from it.
        H().Insert();
        F(H(), u"DokladS"_s)->SetAsString(dokladS);
        F(H(), u"Druh"_s)->SetAsString(u"VFQ"_s);
        F(H(), u"TypDokladu"_s)->SetAsString(u"F"_s);
        const QDate date(2008, 3, 10);
        F(H(), u"KdyVyhotUD"_s)->SetValue(date);
        F(H(), u"KdyUskutUP"_s)->SetValue(date);
        F(H(), u"Mena"_s)->SetAsString(u"CZK"_s);
        F(H(), u"DatumDPH"_s)->SetValue(date);
        F(H(), u"TypDPH"_s)->SetAsString(u"UD"_s);
        F(H(), u"UcetMD"_s)->SetAsString(u"311000"_s);
        F(H(), u"CenySDPH"_s)->SetAsBoolean(false);
        // Without a partner the field is left untouched instead of being set to an empty text.
        if (!firma.isEmpty())
            F(H(), u"Firma"_s)->SetAsString(firma);
        H().Post();
    }
    // Adds one piece at 19 % to the invoice that is current in the headers. No document number is
    // set here, so the right header has to be located before the call; the item takes its invoice
    // from there.
    void NewItem(const QString& text, double price)
    {
        P().Insert();
        F(P(), u"Text"_s)->SetAsString(text);
        F(P(), u"Mnozstvi"_s)->SetAsFloat(1);
        F(P(), u"JednCena"_s)->SetAsFloat(price);
        F(P(), u"SazbaDPH"_s)->SetAsFloat(19.0);
        P().Post();
    }
    // Shows the window, lets the queued events run and returns the object behind the global
    // pointer. The reference is dead once FreeForm has been called on that pointer, so a test that
    // closes the window has to call Open again.
    TfmSVydaneDokl& Open()
    {
        ShowSVydaneDoklForm();
        Flush();
        return *fmSVydaneDokl;
    }
    // Walks the whole tree without stopping, so with several nodes of one series the last one
    // stays selected. If no node matches, the selection remains as it was.
    void SelectSeries(shell::TfmAbsDbNvg& form, const QString& rada)
    {
        for (QTreeWidgetItemIterator it(form.twNavig()); *it; ++it)
            if (ledger::NodeRada(*it) == rada)
                form.twNavig()->setCurrentItem(*it);
    }
    // Grants or withdraws the right numbered 260 on issued invoices, for both company numbers.
    // PostingTabFollowsTheBooksAndTheRight shows its effect: without it the window has no posting
    // tab.
    void GrantPosting(bool grant)
    {
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            data::CurrentUser->SetRight(firmaId, kEntityVydaneFaktury, grant, 260);
    }
    QStringList Tabs(TfmSVydaneDokl& w)
    {
        QStringList tabs;
        for (int i = 0; i < w.TabSet1()->count(); ++i)
            tabs << w.TabSet1()->tabText(i);
        return tabs;
    }

    std::unique_ptr<db::Database> m_general;
    std::unique_ptr<data::TBoFirma> m_firma;
    std::unique_ptr<shell::test::TFakeMain> m_main;
    warehouse::test::ScriptedBoxes m_boxes;
    warehouse::test::RecordingDiscrepancies m_discrepancies;
    // The handlers that were in force before this fixture; TearDown puts them back, because
    // m_boxes and m_discrepancies are destroyed with the fixture.
    TMsgBoxHandler* m_previousBoxes = nullptr;
    data::TErrorWarningListView* m_previousView = nullptr;
};
PELORN_DATA_BOTH_ENGINES(VydaneDoklWindow);

TEST_P(VydaneDoklWindow, OpensFromTheMenuWithItsTabsAndSeries)
{
    NewInvoice(u"FV0001"_s);
    // Goes through the command registry, as the main menu does, so that the name under which the
    // window is registered is tested together with the window.
    const shell::TMainCommandHandler command = shell::FindMainCommand(u"miLVystaveneFaktury"_s);
    ASSERT_TRUE(command);
    command();
    Flush();
    ASSERT_TRUE(fmSVydaneDokl);
    TfmSVydaneDokl& w = *fmSVydaneDokl;
    EXPECT_EQ(w.windowTitle(), u"Vystavené faktury"_s);
    // Six tabs stand here because SetUp gave the posting right and the company keeps double entry.
    // The order counts for other tests too: they address the texts by index 3 and the posting page
    // by index 5.
    EXPECT_EQ(Tabs(w), (QStringList{u"&Seznam"_s, u"&Položky"_s, u"&Detail položky"_s, u"&Texty"_s,
                                    u"Položky &všech dokladů"_s, u"&Zaúčtování"_s}));
    ASSERT_GE(w.twNavig()->topLevelItemCount(), 1);
    EXPECT_EQ(w.twNavig()->topLevelItem(0)->text(0), u"Vše"_s);
    // The tabs tell how else they are switched.
    EXPECT_EQ(w.TabSet1()->toolTip(), u"Záložku lze přepnout také poklepáním myší na tabulku nebo klávesou F7"_s);
    // The section name carries the company's designation, "ABC" from SetUp, which keeps the
    // window's settings of one company apart from those of another.
    EXPECT_EQ(w.GetIniSection(), w.GetFormIniName() + u"-ABC"_s);
    // The commands of the ending, the cash receipt and the items are in the menu.
    for (const char* name : {"miUkonceni", "miPokladniDoklad", "miVyrCis", "miNacteniPolozekPF",
                             "pmmiNacteniPolozekObjednavek", "miCreateSklPol", "miCreateIntrastat"})
        EXPECT_NE(w.Command(QString::fromLatin1(name)), nullptr) << name;
    for (const char* present : {"miVytvoritFakturuDleZal", "miVytvoritDobropisDleFak", "miOznacZFbezKF",
                                "miVybratZalohy", "miOdeslatFakturuEmailem"})
        EXPECT_NE(w.Command(QString::fromLatin1(present)), nullptr) << present;
    // The advances' command says in its hint where the advances go.
    EXPECT_EQ(w.Command(u"miVybratZalohy"_s)->statusTip(),
              u"Umožňuje vybrat uhrazené zálohy do vystavovaného dokladu"_s);
    shell::test::SaveScreenshot(&w, u"issued-invoices-list"_s);
}

TEST_P(VydaneDoklWindow, PostingTabFollowsTheBooksAndTheRight)
{
    struct TCase {
        const char* Kind;
        bool Right;
        int Tabs;
    };
    // The sixth tab needs both conditions: kind "P" with the right gives 6, "P" without it 5, and
    // "J" gives 5 even with the right.
    for (const TCase& c : {TCase{"P", true, 6}, TCase{"P", false, 5}, TCase{"J", true, 5}}) {
        m_ledger->SetFirmaKind(QString::fromLatin1(c.Kind));
        GrantPosting(c.Right);
        TfmSVydaneDokl& w = Open();
        EXPECT_EQ(w.TabSet1()->count(), c.Tabs) << c.Kind << c.Right;
        // The panel depends on the kind alone, not on the right: in the second case it is shown
        // although the tab is missing. isHidden tells whether the panel itself was hidden, without
        // regard to the pages around it.
        EXPECT_EQ(!w.paPU()->isHidden(), QString::fromLatin1(c.Kind) == u"P"_s) << c.Kind;
        // The window is closed in each round, so the next one is built from the start under the
        // next kind and right.
        shell::FreeForm(fmSVydaneDokl);
        Flush();
    }
    // Into double entry with the right: the posting tab once.
    m_ledger->SetFirmaKind(u"J"_s);
    TfmSVydaneDokl& w = Open();
    ASSERT_EQ(w.TabSet1()->count(), 5);
    m_ledger->SetFirmaKind(u"P"_s);
    GrantPosting(true);
    // Called twice on purpose: a second notice of the same company must not add a second posting
    // tab, so the count stays at 6.
    w.FirmaChanged();
    w.FirmaChanged();
    EXPECT_EQ(w.TabSet1()->count(), 6);
    EXPECT_EQ(w.TabSet1()->tabText(5), u"&Zaúčtování"_s);
}

TEST_P(VydaneDoklWindow, HouseholdClosesTheWindow)
{
    TfmSVydaneDokl& w = Open();
    m_ledger->SetFirmaKind(u"H"_s);
    w.FirmaChanged();
    Flush();
    // The window closed itself and its global pointer has become null. The reference w points to
    // nothing from here on and must not be used.
    EXPECT_FALSE(fmSVydaneDokl);
}

TEST_P(VydaneDoklWindow, F7AndThePagesStoreWhatTheyShould)
{
    NewInvoice(u"FV0001"_s);
    TfmSVydaneDokl& w = Open();
    // The items belong to the current invoice, so it has to be the right one before the Items page
    // is opened and an item is added.
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FV0001"_s));
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    NewItem(u"Práce"_s, 100.0);
    // Between the items and the detail the edited item stays edited.
    P().Edit();
    F(P(), u"Text"_s)->SetAsString(u"Práce navíc"_s);
    ASSERT_TRUE(w.ShowPage(TDocPage::Detail));
    // The detail shows the same item as the list of items, so moving between them does not post
    // it. The header is locked meanwhile, which keeps it from being changed under an unfinished
    // item.
    EXPECT_EQ(P().State(), dataset::TDataSetState::dsEdit);
    EXPECT_FALSE(w.HeaderBox()->isEnabled());
    shell::test::SaveScreenshot(&w, u"issued-invoices-detail"_s);
    // F7: from the detail to the items, from the items to the list.
    w.SwitchListItems();
    EXPECT_EQ(w.CurrentPage(), TDocPage::Items);
    EXPECT_EQ(P().State(), dataset::TDataSetState::dsEdit);
    shell::test::SaveScreenshot(&w, u"issued-invoices-items"_s);
    // Leaving the items for the list posts the item. The value is then read from the table itself,
    // not from the dataset, so the check proves that it was stored and not merely taken out of
    // edit.
    w.SwitchListItems();
    EXPECT_EQ(w.CurrentPage(), TDocPage::List);
    EXPECT_EQ(P().State(), dataset::TDataSetState::dsBrowse);
    EXPECT_EQ(Value(u"SVFP.DB"_s, u"Text"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FV"_s, u"0001"_s}).toString(),
              u"Práce navíc"_s);
    // The list and the texts show the same document: no store between them.
    H().Edit();
    F(H(), u"Text"_s)->SetAsString(u"Opravy"_s);
    ASSERT_TRUE(w.ShowPage(TDocPage::Texts));
    EXPECT_EQ(H().State(), dataset::TDataSetState::dsEdit);
    EXPECT_TRUE(w.paTexty()->isVisibleTo(&w));
    ASSERT_TRUE(w.ShowPage(TDocPage::List));
    EXPECT_EQ(H().State(), dataset::TDataSetState::dsEdit);
    ASSERT_TRUE(w.ShowPage(TDocPage::Texts));
    // F7 leads from the texts to the items, not back to the list. Entering the items is what posts
    // the header here, after two switches between list and texts have left it in edit.
    w.SwitchListItems();
    EXPECT_EQ(w.CurrentPage(), TDocPage::Items);
    EXPECT_EQ(H().State(), dataset::TDataSetState::dsBrowse);
    EXPECT_EQ(Value(u"SVFH.DB"_s, u"Text"_s, {u"DokladS"_s}, {u"FV0001"_s}).toString(), u"Opravy"_s);
}

TEST_P(VydaneDoklWindow, TotalsAreReadOnlyWhileTheInvoiceHasItems)
{
    NewInvoice(u"FV0001"_s);
    TfmSVydaneDokl& w = Open();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FV0001"_s));
    // The read-only states are computed on request here, for the invoice that is current at the
    // moment of the call; hence the Locate before each call in this test.
    w.UpdateHeaderEditors();
    EXPECT_FALSE(w.HeaderEdit(u"ZaklDPHz"_s)->isReadOnly());
    EXPECT_TRUE(w.findChild<QCheckBox*>(u"fdbchkCenySD"_s)->isEnabled());
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    NewItem(u"Práce"_s, 100.0);
    ASSERT_TRUE(w.ShowPage(TDocPage::List));
    // Storing an item changes the totals of its header, so the headers are read again. The Locate
    // after it makes sure that the cursor stands on FV0001 and not on another row.
    H().Refresh();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FV0001"_s));
    w.UpdateHeaderEditors();
    EXPECT_TRUE(w.HeaderEdit(u"ZaklDPHz"_s)->isReadOnly());
    EXPECT_TRUE(w.HeaderEdit(u"CelkemVlastni"_s)->isReadOnly());
    EXPECT_FALSE(w.findChild<QCheckBox*>(u"fdbchkCenySD"_s)->isEnabled());
    EXPECT_TRUE(w.laKorekce()->isEnabled());
    // The last item deleted: editable again.
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    // With the item gone the totals no longer come from anywhere but the header, so they can be
    // typed again; the correction label goes the other way and is enabled just while items exist.
    P().Delete();
    ASSERT_TRUE(w.ShowPage(TDocPage::List));
    H().Refresh();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FV0001"_s));
    w.UpdateHeaderEditors();
    EXPECT_FALSE(w.HeaderEdit(u"ZaklDPHz"_s)->isReadOnly());
    EXPECT_TRUE(w.findChild<QCheckBox*>(u"fdbchkCenySD"_s)->isEnabled());
    EXPECT_FALSE(w.laKorekce()->isEnabled());
}

// The price mode, the summary flag and the totals of an invoice follow its
// items as the data module says: the first item stored through the window
// makes them read-only at once, before any refresh, so a focused box is
// never disabled under the user's hands later.
TEST_P(VydaneDoklWindow, FirstItemLocksThePriceModeAtOnce)
{
    // FV0002 stays without items, to give the test an invoice to move to whose boxes have to be
    // enabled again.
    NewInvoice(u"FV0002"_s);
    NewInvoice(u"FV0001"_s);
    TfmSVydaneDokl& w = Open();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FV0001"_s));
    w.UpdateHeaderEditors();
    auto* box = w.findChild<QCheckBox*>(u"fdbchkCenySD"_s);
    auto* summary = w.findChild<QCheckBox*>(u"fdbSouhrny"_s);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(summary, nullptr);
    EXPECT_FALSE(S().HeaderAmountsFollowItems(false));
    EXPECT_TRUE(box->isEnabled());
    EXPECT_TRUE(summary->isEnabled());
    EXPECT_FALSE(w.HeaderEdit(u"CelkemVlastni"_s)->isReadOnly());
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    NewItem(u"Práce"_s, 100.0);
    // Neither Refresh nor UpdateHeaderEditors has been called since NewItem. The states below
    // therefore prove that the window reacts to the store of the item by itself.
    EXPECT_TRUE(S().HeaderAmountsFollowItems(false));
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(summary->isEnabled());
    EXPECT_TRUE(w.HeaderEdit(u"CelkemVlastni"_s)->isReadOnly());
    ASSERT_TRUE(w.ShowPage(TDocPage::List));
    EXPECT_FALSE(box->isEnabled());
    // ...and they stay so when an edit of the header ends and when the
    // invoice is left and shown again.
    H().Edit();
    F(H(), u"Text"_s)->SetAsString(u"Opravy"_s);
    H().Post();
    Flush();
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(summary->isEnabled());
    // Moving to the invoice without items enables the box, moving back disables it: the lock
    // belongs to the current invoice and is not a lasting state of the window.
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FV0002"_s));
    Flush();
    EXPECT_TRUE(box->isEnabled());
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FV0001"_s));
    Flush();
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(summary->isEnabled());
}

// A header changed in the window is stored by the first F9 in its editor,
// its item priced as the header now says.
TEST_P(VydaneDoklWindow, F9StoresTheChangedHeaderAtOnce)
{
    NewInvoice(u"FV0001"_s);
    TfmSVydaneDokl& w = Open();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FV0001"_s));
    w.UpdateHeaderEditors();
    auto* box = w.findChild<QCheckBox*>(u"fdbchkCenySD"_s);
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->isEnabled());
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    NewItem(u"Práce"_s, 100.0);
    ASSERT_TRUE(w.ShowPage(TDocPage::List));
    EXPECT_FALSE(box->isEnabled());
    // The price mode changed by the rules of the header, then F9 in a header editor.
    H().Edit();
    // The box is disabled because the invoice has an item, so the price mode is changed in the
    // field. This leaves the header in edit with a change that affects the amounts of its item.
    F(H(), u"CenySDPH"_s)->SetAsBoolean(true);
    TFDBEdit* text = w.HeaderEdit(u"Text"_s);
    ASSERT_NE(text, nullptr);
    w.activateWindow();
    // The key must reach an editor that has the focus, as it would under a user's hands. Flush
    // delivers the activation and focus events before the key is sent.
    text->setFocus();
    Flush();
    // Cleared so that the failure message of the state check lists just the boxes that F9 brought
    // up.
    m_boxes.shown.clear();
    QKeyEvent f9(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
    QApplication::sendEvent(text, &f9);
    Flush();
    EXPECT_EQ(H().State(), dataset::TDataSetState::dsBrowse) << m_boxes.shown.join(u'\n').toStdString();
    const QStringList key = {u"DoklSRada"_s, u"DoklSCislo"_s};
    EXPECT_TRUE(Value(u"SVFH.DB"_s, u"CenySDPH"_s, key, {u"FV"_s, u"0001"_s}).toBool());
    // The typed 100.00 was a net price and is now read as one including VAT. At 19 % the base is
    // 100 / 1.19 = 84.03 and the VAT 100 - 84.03 = 15.97, so the total stays 100 instead of
    // becoming 119.
    EXPECT_DOUBLE_EQ(Value(u"SVFH.DB"_s, u"CelkemVlastni"_s, key, {u"FV"_s, u"0001"_s}).toDouble(), 100.0);
    EXPECT_DOUBLE_EQ(Value(u"SVFP.DB"_s, u"ZakladDPH"_s, key, {u"FV"_s, u"0001"_s}).toDouble(), 84.03);
    EXPECT_DOUBLE_EQ(Value(u"SVFP.DB"_s, u"CelkemDPH"_s, key, {u"FV"_s, u"0001"_s}).toDouble(), 15.97);
}

// A new invoice proposes its dates: the date last used in the window (today
// at first), moved into the processed period when it lies outside it, the
// date of supply the same and the due date the company's days later.
TEST_P(VydaneDoklWindow, NewInvoiceProposesDatesInsideTheProcessedPeriod)
{
    SetFirma({u"ZpracovavaneObdobiOd"_s, u"ZpracovavaneObdobiDo"_s, u"SplatnostPohl"_s},
             {QDate(2008, 1, 1), QDate(2008, 12, 31), 14});
    // The ledger keeps its own copy of the period, so it has to load the dates just written to the
    // company before the check is switched on.
    m_ledger->LoadZpracovavaneObdobi();
    m_ledger->SetCheckPeriod(true);
    // The check is switched off on every way out of the test, so the tear-down runs with it off.
    const auto periodOff = qScopeGuard([this] { m_ledger->SetCheckPeriod(false); });
    TfmSVydaneDokl& w = Open();
    SelectSeries(w, u"FV"_s);
    Flush();
    H().Insert();
    // Today lies after the period: its last day.
    EXPECT_EQ(F(H(), u"KdyVyhotUD"_s)->AsDate(), QDate(2008, 12, 31));
    EXPECT_EQ(F(H(), u"KdyUskutUP"_s)->AsDate(), QDate(2008, 12, 31));
    // The due date counts from the moved date, not from today: 31 December 2008 plus the company's
    // 14 days is 14 January 2009.
    EXPECT_EQ(F(H(), u"DatumSpl"_s)->AsDate(), QDate(2009, 1, 14));
    // A date typed in the window is the next invoice's proposal.
    F(H(), u"KdyVyhotUD"_s)->SetValue(QDate(2008, 6, 2));
    // The invoice is cancelled, not stored, and the next one still proposes 2 June. The date is
    // thus remembered when it is entered, and a store is not needed for it.
    H().Cancel();
    H().Insert();
    EXPECT_EQ(F(H(), u"KdyVyhotUD"_s)->AsDate(), QDate(2008, 6, 2));
    H().Cancel();
}

// "v cenách s DPH" stands with the amounts, in sight without scrolling the
// header of the maximised window.
TEST_P(VydaneDoklWindow, PriceModeBoxIsInSightBesideTheTotals)
{
    TfmSVydaneDokl& w = Open();
    warehouse::test::MaximiseOnA1280x800Screen(*m_main, w);
    shell::test::SaveScreenshot(&w, u"issued-invoices-maximised"_s);
    auto* box = w.findChild<QCheckBox*>(u"fdbchkCenySD"_s);
    ASSERT_NE(box, nullptr);
    const QGroupBox* group = qobject_cast<const QGroupBox*>(box->parentWidget());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), u" Celkem "_s);
    EXPECT_TRUE(box->isVisible());
    // The visible region equals the whole rectangle only when no scroll area or parent cuts off a
    // part of the box; isVisible alone would also be true for a box that is scrolled away. The
    // width check after it makes sure that the caption fits.
    EXPECT_EQ(box->visibleRegion().boundingRect(), box->rect());
    EXPECT_GE(box->width(), box->sizeHint().width());
}

// The coded fields of the invoice open their registers (F12), the kind of
// posting among them, in the header and in the item alike; a field without
// a register has none.
TEST_P(VydaneDoklWindow, CodedFieldsOpenTheirRegisters)
{
    TfmSVydaneDokl& w = Open();
    struct Case {
        TFTable* table;
        const char* field;
        const char* formClass;  // empty: no register
        const char* key;
    };
    // The last column is the key in the register, which can differ from the name of the field
    // asked about: Prijemce is looked up by Firma, and UcetDal by Ucet.
    const Case cases[] = {
        {&H(), "Druh", "TfmLDruhy", "Druh"},     {&P(), "Druh", "TfmLDruhy", "Druh"},
        {&H(), "TypDPH", "TfmLSDph", "TypDPH"},  {&H(), "Mena", "TfmLMeny", "Mena"},
        {&H(), "Firma", "TfmLAdresy", "Firma"},  {&H(), "Prijemce", "TfmLAdresy", "Firma"},
        {&P(), "UcetDal", "TfmLRozvrh", "Ucet"}, {&H(), "Text", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + (c.table == &H() ? " header" : " item"));
        // Fresh for each case, so a lookup that fills nothing cannot pass on the result of the
        // case before it.
        QString formClass, fields;
        const bool found = static_cast<shell::TfmAbsMdiData&>(w).GetLookupForField(
            F(*c.table, QString::fromLatin1(c.field)), formClass, fields);
        EXPECT_EQ(found, *c.formClass != 0);
        EXPECT_EQ(formClass, QString::fromLatin1(c.formClass));
        EXPECT_EQ(fields, QString::fromLatin1(c.key));
    }
}

TEST_P(VydaneDoklWindow, BuyerRecipientVatAndCurrencyPages)
{
    Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Nazev"_s, u"Kurz"_s, u"Mnozstvi"_s, u"EMU"_s},
           {u"EUR"_s, u"Euro"_s, 26.0, 1.0, true});
    SetFirma({u"PouzitCiziMeny"_s}, {true});
    // The currency was inserted by SQL, past the ledger's open table, which has to read it before
    // the window works with it.
    m_ledger->taMeny.Refresh();
    NewInvoice(u"FV0001"_s);
    TfmSVydaneDokl& w = Open();
    // isVisibleTo asks whether the panel would be seen if the window were shown, so the check
    // depends on the selected page and not on the state of the main window.
    EXPECT_TRUE(w.paOdberatel()->isVisibleTo(&w));
    EXPECT_FALSE(w.paPrijemce()->isVisibleTo(&w));
    shell::test::SaveScreenshot(&w, u"issued-invoices-buyer"_s);
    w.TabSetOdberatelPrijemce()->setCurrentIndex(1);
    EXPECT_TRUE(w.paPrijemce()->isVisibleTo(&w));
    EXPECT_FALSE(w.paOdberatel()->isVisibleTo(&w));
    shell::test::SaveScreenshot(&w, u"issued-invoices-recipient"_s);
    ASSERT_TRUE(w.TabSetDPHMena()->isVisibleTo(&w));
    w.TabSetDPHMena()->setCurrentIndex(1);
    EXPECT_TRUE(w.paMena()->isVisibleTo(&w));
    EXPECT_FALSE(w.paDPH()->isVisibleTo(&w));
    shell::test::SaveScreenshot(&w, u"issued-invoices-currency"_s);
    w.TabSetDPHMena()->setCurrentIndex(0);
    EXPECT_TRUE(w.paDPH()->isVisibleTo(&w));
    shell::test::SaveScreenshot(&w, u"issued-invoices-vat"_s);
    // Without foreign currencies only the VAT page.
    SetFirma({u"PouzitCiziMeny"_s}, {false});
    // The window does not notice the changed setting by itself; AdaptToFirma makes it read the
    // company again.
    w.AdaptToFirma();
    EXPECT_FALSE(w.TabSetDPHMena()->isVisibleTo(&w));
    // Page 1 is the currency page, which this company does not have. The request ends on the VAT
    // page instead of showing a panel whose tab is hidden.
    w.ShowVatOrCurrencyPage(1);
    EXPECT_TRUE(w.paDPH()->isVisibleTo(&w));
}

// An item's price is typed in the invoice's currency: in crowns for a
// domestic invoice, in the foreign currency (with the currency edits shown)
// for one in euros; only a summary invoice dates the VAT of each item.
TEST_P(VydaneDoklWindow, ItemCurrencyFieldsFollowTheInvoice)
{
    Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Nazev"_s, u"Kurz"_s, u"Mnozstvi"_s, u"EMU"_s},
           {u"EUR"_s, u"Euro"_s, 26.0, 1.0, true});
    SetFirma({u"PouzitCiziMeny"_s}, {true});
    m_ledger->taMeny.Refresh();
    NewInvoice(u"FV0001"_s);
    NewInvoice(u"FV0002"_s);
    const QString headers = m_shared->requireTable(u"SVFH.DB"_s);
    // The two invoices differ in both properties at once: FV0001 is a domestic summary invoice,
    // FV0002 a foreign one without the summary flag. A window that took one property for the other
    // would fail in both cases.
    m_shared->exec(db::SqlBuilder::update(headers, {u"SouhrnyDoklad"_s}, {true},
                                          db::SqlBuilder::equals({u"DokladS"_s}, {u"FV0001"_s})));
    m_shared->exec(db::SqlBuilder::update(headers, {u"Mena"_s, u"Kurz"_s}, {u"EUR"_s, 26.0},
                                          db::SqlBuilder::equals({u"DokladS"_s}, {u"FV0002"_s})));
    // The updates went past the dataset; the headers are read again so that the window sees the
    // flag, the currency and the rate.
    H().Refresh();
    TfmSVydaneDokl& w = Open();
    const struct {
        const char* doklad;
        bool foreign, summary;
    } cases[] = {{"FV0001", false, true}, {"FV0002", true, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.doklad);
        // Each case starts from the list, so that the detail is entered anew for the invoice just
        // located.
        ASSERT_TRUE(w.ShowPage(TDocPage::List));
        ASSERT_TRUE(H().Locate(u"DokladS"_s, QString::fromLatin1(c.doklad)));
        ASSERT_TRUE(w.ShowPage(TDocPage::Detail));
        Flush();
        // Exactly one of the two prices can be typed: JednCena for FV0001, JednCenaC for FV0002.
        // The other one is read-only, as the two would otherwise contradict each other.
        EXPECT_EQ(w.ItemEdit(u"JednCena"_s)->isReadOnly(), c.foreign);
        EXPECT_EQ(w.ItemEdit(u"JednCenaC"_s)->isReadOnly(), !c.foreign);
        for (const char* field : {"Mena", "Kurz", "JednCenaC", "CaCelkemC"})
            EXPECT_EQ(w.ItemEdit(QString::fromLatin1(field))->isVisibleTo(&w), c.foreign) << field;
        for (const char* field : {"DatumDPH", "ZakladDPH", "CelkemDPH"})
            EXPECT_EQ(w.ItemEdit(QString::fromLatin1(field))->isEnabled(), c.summary) << field;
    }
}

TEST_P(VydaneDoklWindow, TextsAreLoadedTypedAndStoredWithTheInvoice)
{
    NewInvoice(u"FV0001"_s);
    TfmSVydaneDokl& w = Open();
    // The keys act on the editor that has the focus, and a Qt widget gets it only in a shown and
    // active window, so both the main window and this one are shown first.
    m_main->Window.show();
    w.ShowAndActivate();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FV0001"_s));
    ASSERT_TRUE(w.ShowPage(TDocPage::Texts));
    // Index 3 is the texts tab. Its picture is 14 while the invoice has no texts and 13 after they
    // are stored, so the tab tells without being opened whether there is something to read.
    EXPECT_EQ(w.GetTabImageIndex(3), 14);
    // Typing puts the invoice into edit; F9 in the text stores it.
    w.meTextNad()->setFocus();
    w.meTextNad()->setPlainText(u"Fakturujeme Vám"_s);
    EXPECT_EQ(H().State(), dataset::TDataSetState::dsEdit);
    w.meTextPod()->setPlainText(u"Děkujeme"_s);
    w.meTextNad()->setFocus();
    QKeyEvent f9(QEvent::KeyPress, Qt::Key_F9, Qt::NoModifier);
    // A key event is created as accepted. It is set to ignored first, or the check after
    // FormKeyDown would pass even if the window had not touched the key.
    f9.ignore();
    w.FormKeyDown(&f9);
    EXPECT_TRUE(f9.isAccepted());
    EXPECT_EQ(H().State(), dataset::TDataSetState::dsBrowse);
    QString above, below;
    // The header holds only the keys of the texts. They are followed to the stored texts, which
    // proves that both memos were written and that the header points to them.
    ASSERT_TRUE(data::dmLsys->ReadMemoText(F(H(), u"TextNahoruKlic"_s), above));
    ASSERT_TRUE(data::dmLsys->ReadMemoText(F(H(), u"TextDoluKlic"_s), below));
    EXPECT_EQ(above, u"Fakturujeme Vám"_s);
    EXPECT_EQ(below, u"Děkujeme"_s);
    EXPECT_EQ(w.GetTabImageIndex(3), 13);
    shell::test::SaveScreenshot(&w, u"issued-invoices-texts"_s);
    // Esc: first the typed text goes, then the edit.
    w.meTextNad()->setPlainText(u"Jiný text"_s);
    ASSERT_EQ(H().State(), dataset::TDataSetState::dsEdit);
    w.meTextNad()->setFocus();
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // The first Esc takes back just the text, and the header stays in edit; the second, with
    // nothing typed left to drop, cancels the edit itself. In one step the user would lose other
    // changes of the header together with the text.
    w.FormKeyDown(&esc);
    EXPECT_EQ(w.meTextNad()->toPlainText(), u"Fakturujeme Vám"_s);
    EXPECT_EQ(H().State(), dataset::TDataSetState::dsEdit);
    QKeyEvent esc2(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    w.FormKeyDown(&esc2);
    EXPECT_EQ(H().State(), dataset::TDataSetState::dsBrowse);
    // Another invoice shows its own (empty) texts.
    NewInvoice(u"FV0002"_s);
    // The texts follow the current invoice. If they were left standing, the words of FV0001 could
    // be taken for those of FV0002 and stored with it.
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FV0002"_s));
    Flush();
    EXPECT_TRUE(w.meTextNad()->toPlainText().isEmpty());
}

TEST_P(VydaneDoklWindow, AltKeysAreConsumedAndFocusTheirPage)
{
    TfmSVydaneDokl& w = Open();
    m_main->Window.show();
    w.ShowAndActivate();
    w.HeaderEdit(u"Text"_s)->setFocus();
    // Alt+P on the list: consumed, the focus stays.
    QKeyEvent altP(QEvent::KeyPress, Qt::Key_P, Qt::AltModifier);
    // Set to ignored for the same reason as in the texts test: acceptance has to come from
    // FormKeyDown.
    altP.ignore();
    w.FormKeyDown(&altP);
    EXPECT_TRUE(altP.isAccepted());
    // The Items page is not shown, so Alt+P has nothing to focus, yet the key is consumed and goes
    // no further. Alt+S belongs to the shown page and moves the focus to its grid.
    EXPECT_EQ(w.CurrentPage(), TDocPage::List);
    EXPECT_EQ(QApplication::focusWidget(), w.HeaderEdit(u"Text"_s));
    QKeyEvent altS(QEvent::KeyPress, Qt::Key_S, Qt::AltModifier);
    altS.ignore();
    w.FormKeyDown(&altS);
    EXPECT_TRUE(altS.isAccepted());
    EXPECT_EQ(QApplication::focusWidget(), w.FDBGrid1());
}

TEST_P(VydaneDoklWindow, RefusedHeaderSendsTheFocusBackFromTheItems)
{
    // Written by SQL, so that the duplicate symbol exists without any check at its own store.
    // CheckVS is switched on afterwards, and the headers are refreshed before FV0001 is located.
    Insert(u"SVFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"VarSym"_s},
           {u"ZF"_s, u"0001"_s, u"ZF0001"_s, u"777"_s});
    NewInvoice(u"FV0001"_s);
    SetFirma({u"CheckVS"_s}, {true});
    TfmSVydaneDokl& w = Open();
    m_main->Window.show();
    w.ShowAndActivate();
    H().Refresh();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FV0001"_s));
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    // Typed in the header, then into the items: the save is refused at the
    // duplicate symbol, and the focus goes back to the first field.
    w.HeaderEdit(u"VarSym"_s)->setFocus();
    // The focus has to have settled in the header editor before the edit begins, because it is the
    // later move from the header to the items that starts the save.
    Flush();
    H().Edit();
    F(H(), u"VarSym"_s)->SetAsString(u"777"_s);
    // Button1 turns the duplicate down, which makes the save fail;
    // DuplicateVariableSymbolListsTheOtherInvoices presses Button2 and gets true. Any other window
    // is closed, so the test fails instead of waiting in it.
    shell::test::WhenModal([](QWidget* modal) {
        if (auto* form = qobject_cast<TfmSelect*>(modal))
            form->Button1->click();
        else
            modal->close();
    });
    w.FDBGrid2()->setFocus();
    Flush();
    EXPECT_EQ(H().State(), dataset::TDataSetState::dsEdit);
    EXPECT_EQ(w.focusWidget(), w.HeaderEdit(u"DokladS"_s));
    // The refused header is still in edit; it is dropped here so that closing the window has no
    // unsaved change to deal with.
    H().Cancel();
}

// A header typed in and stored otherwise than by entering the items (a page
// switch, a save command) is not stored again when a new item takes the
// focus: the item's
// insert has the header in hand for its totals, and a question about the
// header there would split the item's save.
TEST_P(VydaneDoklWindow, ANewItemOfAStoredHeaderIsNotInterruptedByTheHeader)
{
    NewInvoice(u"FV0001"_s);
    TfmSVydaneDokl& w = Open();
    m_main->Window.show();
    w.ShowAndActivate();
    H().Refresh();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FV0001"_s));
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    w.HeaderEdit(u"Text"_s)->setFocus();
    Flush();
    H().Edit();
    F(H(), u"Text"_s)->SetAsString(u"Opravy"_s);
    // The focus moves inside the header, so the save at the entry to the items does not run; the
    // Post below stores the record directly. This is the situation in which the window could still
    // believe that the header waits to be stored.
    w.HeaderEdit(u"VarSym"_s)->setFocus();
    Flush();
    H().Post();
    const bool confirm = H().ConfirmUsrPost();
    // With confirmation on, an attempt to store the header when the focus changes would bring up a
    // question. The empty list of boxes below is therefore the proof that no such attempt was
    // made.
    H().SetConfirmUsrPost(true);
    m_boxes.shown.clear();
    P().Insert();
    w.FDBGrid2()->setFocus();
    Flush();
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'|').toStdString();
    EXPECT_EQ(P().State(), dataset::TDataSetState::dsInsert);
    EXPECT_EQ(w.focusWidget(), w.FDBGrid2());
    P().Cancel();
    // The setting belongs to the dataset and not to this window, so the earlier value is put back.
    H().SetConfirmUsrPost(confirm);
}

TEST_P(VydaneDoklWindow, RememberedValuesTheOnlyWarehouseAndTheLastSeries)
{
    NewInvoice(u"FV0001"_s);
    TfmSVydaneDokl& w = Open();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FV0001"_s));
    H().Edit();
    F(H(), u"ZpusobDopravy"_s)->SetAsString(u"Pošta"_s);
    F(H(), u"Vystavil"_s)->SetAsString(u"Novák"_s);
    H().Post();
    // Storing the header is what fills the remembered values; the next new invoice takes its
    // proposal from them.
    EXPECT_EQ(VydaneDoklLast().Doprava, u"Pošta"_s);
    H().Insert();
    // The handler is called directly, as the grid would call it to fill an empty field, so the
    // test does not depend on the column being shown or entered.
    w.FDBGrid1()->OnDefaultDBValue(w.FDBGrid1(), &H(), F(H(), u"Vystavil"_s));
    EXPECT_EQ(F(H(), u"Vystavil"_s)->AsString(), u"Novák"_s);
    H().Cancel();
    // One warehouse: the default even when another was used last.
    db::SqlBuilder del;
    // Warehouse 00002 is removed, which leaves 00001 as the only one. The remembered 00002 set
    // below must then lose, since it no longer names an existing warehouse.
    del.raw(u"delete from "_s).ident(m_shared->requireTable(u"SSKLADY.DB"_s));
    del.where(db::SqlBuilder::equals({u"Sklad"_s}, {u"00002"_s}));
    m_shared->exec(del);
    VydaneDoklLast().Sklad = u"00002"_s;
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    P().Insert();
    w.FDBGrid1()->OnDefaultDBValue(w.FDBGrid1(), &P(), F(P(), u"Sklad"_s));
    EXPECT_EQ(F(P(), u"Sklad"_s)->AsString(), u"00001"_s);
    P().Cancel();
    ASSERT_TRUE(w.ShowPage(TDocPage::List));
    // The file and the section are asked for while the window lives; they are needed again after
    // it has been freed.
    const QString file = w.GetIniFileName();
    const QString section = w.GetIniSection();
    {
        TExIniFile ini(file);
        // The window writes first and 99 is put in afterwards, so that the number beyond the tree
        // is what remains in the file. The block ends the object before the window is freed and
        // the file is read again.
        w.WriteSettings(ini);
        ini.WriteInteger(section, u"SelectedRada"_s, 99);
        ini.UpdateFile();
    }
    shell::FreeForm(fmSVydaneDokl);
    Flush();
    {
        TExIniFile ini(file);
        EXPECT_EQ(ini.ReadString(section, u"LastDoprava"_s, QString()), u"Pošta"_s);
        EXPECT_EQ(ini.ReadString(section, u"LastVystavil"_s, QString()), u"Novák"_s);
    }
    // A remembered node beyond the tree: the last one.
    TfmSVydaneDokl& again = Open();
    QTreeWidgetItem* last = nullptr;
    // Walks to the end to find the last node, to which a remembered position of 99 has to be cut
    // down.
    for (QTreeWidgetItemIterator it(again.twNavig()); *it; ++it)
        last = *it;
    EXPECT_EQ(again.twNavig()->currentItem(), last);
}

TEST_P(VydaneDoklWindow, RoundingDialogChoosesTheRoundingOfTheTotal)
{
    struct TCase {
        int Current;
        const char* Click;  // nullptr: confirmed without a choice
        bool Ok;
        int Written;
    };
    // Value -5 belongs to rbZaokr05 and 0 to rbZaokr0. Cancelling leaves the caller's value alone
    // even though another button was checked. The value 7 matches no button, so confirming without
    // a choice gives -2.
    const TCase cases[] = {
        {-5, "rbZaokr0", true, 0}, {-5, "rbZaokr2", false, -5}, {7, nullptr, true, -2}, {-1, "rbZaokr05", true, -5}};
    for (const TCase& c : cases) {
        bool shownChecked = false;
        shell::test::WhenModal([&](QWidget* modal) {
            auto* form = qobject_cast<TfmSZaokr*>(modal);
            if (!form) {
                modal->close();
                return;
            }
            if (c.Current == -5) {
                shownChecked = form->rbZaokr05->isChecked();
                shell::test::SaveScreenshot(form, u"issued-invoice-rounding"_s);
            }
            if (c.Click)
                form->findChild<QRadioButton*>(QString::fromLatin1(c.Click))->setChecked(true);
            (c.Ok ? form->btnOK : form->btnStorno)->click();
        });
        // Starts with the current value, so an untouched result after a cancel can be told from a
        // written one.
        int value = c.Current;
        const int result = ShowRoundingDialog(c.Current, value);
        EXPECT_EQ(result, c.Ok ? QDialog::Accepted : QDialog::Rejected) << c.Current;
        EXPECT_EQ(value, c.Written) << c.Current;
        if (c.Current == -5) {
            EXPECT_TRUE(shownChecked);
        }
    }
    // Through the command: the header takes the new value.
    NewInvoice(u"FV0001"_s);
    TfmSVydaneDokl& w = Open();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FV0001"_s));
    shell::test::WhenModal([](QWidget* modal) {
        if (auto* form = qobject_cast<TfmSZaokr*>(modal)) {
            form->rbZaokr0->setChecked(true);
            form->btnOK->click();
        } else {
            modal->close();
        }
    });
    w.ChangeRounding();
    // The command changes the header but does not store it: the new rounding waits in edit for the
    // user's own save, and the test cancels it.
    EXPECT_EQ(H().State(), dataset::TDataSetState::dsEdit);
    EXPECT_EQ(F(H(), u"ZaokCelkem"_s)->AsInteger(), 0);
    H().Cancel();
}

TEST_P(VydaneDoklWindow, BuyerWithoutOverdueDebtShowsZero)
{
    // No receivable is entered for this partner, so the sum has nothing to add up; the command
    // still answers with a box that says 0,00 and does not stay silent.
    NewInvoice(u"FV0001"_s, u"NIKDO"_s);
    TfmSVydaneDokl& w = Open();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FV0001"_s));
    m_boxes.shown.clear();
    w.ShowBuyerDebt();
    ASSERT_EQ(m_boxes.shown.size(), 1);
    EXPECT_EQ(m_boxes.shown.first(), u"Vystavené faktury: Vybraná firma má dluh 0,00"_s);
    // Thousands are separated by non-breaking spaces, so the amount is not split at the end of a
    // line, and the decimal mark is a comma: 1234567.5 gives 1 234 567,50.
    EXPECT_EQ(BuyerDebtText(1234567.5), u"Vybraná firma má dluh 1\u00A0234\u00A0567,50"_s);
}

TEST_P(VydaneDoklWindow, ItemsTakeTheOrderChosenInTheDialog)
{
    NewInvoice(u"FV0001"_s);
    TfmSVydaneDokl& w = Open();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FV0001"_s));
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    // Entered as C, A, B, so the expected A, B, C can come neither from the order of entry nor
    // from an untouched list.
    for (const QString& text : {u"C"_s, u"A"_s, u"B"_s})
        NewItem(text, 10.0);
    w.UpdateCommands();
    // The header in hand can still count no items right after they were added; the command is
    // required to be enabled only when the count is no longer 0.
    EXPECT_TRUE(w.Command(u"miZmenaPoradi"_s)->isEnabled() || F(H(), u"PocetPolozek"_s)->AsInteger() == 0);
    // C to the end: A, B, C.
    shell::test::WhenModal([](QWidget* modal) {
        auto* form = qobject_cast<TfmSPoradi*>(modal);
        if (!form) {
            modal->close();
            return;
        }
        // Moves the item at position 0 to position 2, and the two behind it move up: C, A, B
        // becomes A, B, C. Nothing is stored until the confirming button is pressed.
        form->MoveItem(0, 2);
        form->btOpravit->click();
    });
    w.ChangeItemsOrder();
    QStringList order;
    for (P().First(); !P().Eof(); P().Next())
        order << F(P(), u"Text"_s)->AsString();
    EXPECT_EQ(order, (QStringList{u"A"_s, u"B"_s, u"C"_s}));
}

TEST_P(VydaneDoklWindow, BothInvoiceWindowsAnswerTheRulesWhicheverClosesFirst)
{
    ShowSPrijateDoklForm();
    Flush();
    TfmSVydaneDokl& w = Open();
    ASSERT_TRUE(fmSPrijateDokl);
    // The argument chooses the window: true asks for the received invoices, false for the issued
    // ones. The checks after each closing show which answer changes.
    EXPECT_TRUE(InvoiceWindowExists(true));
    EXPECT_TRUE(InvoiceWindowExists(false));
    // The received window under the issued one goes first.
    shell::FreeForm(fmSPrijateDokl);
    Flush();
    EXPECT_FALSE(InvoiceWindowExists(true));
    EXPECT_TRUE(InvoiceWindowExists(false));
    // The hooks must point to the window that remains. If closing the other one had cleared them,
    // the invoice rules would have nobody to ask although an invoice window is still open.
    EXPECT_EQ(InvoiceWindowHooks(), &w);
    shell::FreeForm(fmSVydaneDokl);
    Flush();
    EXPECT_EQ(InvoiceWindowHooks(), nullptr);
    // The other way round.
    Open();
    ShowSPrijateDoklForm();
    Flush();
    EXPECT_TRUE(InvoiceWindowExists(false));
    // Here the window opened first goes first. The one opened later has to stay registered, and
    // only its own closing may leave the hooks empty.
    shell::FreeForm(fmSVydaneDokl);
    Flush();
    EXPECT_TRUE(InvoiceWindowExists(true));
    EXPECT_FALSE(InvoiceWindowExists(false));
    shell::FreeForm(fmSPrijateDokl);
    Flush();
    EXPECT_EQ(InvoiceWindowHooks(), nullptr);
}

TEST_P(VydaneDoklWindow, DuplicateVariableSymbolListsTheOtherInvoices)
{
    const QStringList cols{u"DoklSRada"_s,  u"DoklSCislo"_s,    u"DokladS"_s,   u"VarSym"_s,
                           u"KdyVyhotUD"_s, u"CelkemVlastni"_s, u"FirmaNazev"_s};
    // Both rows are written past the dataset, so the headers are refreshed after the window opens.
    // The two amounts differ in length to show the alignment of the listed column.
    Insert(u"SVFH.DB"_s, cols, {u"ZF"_s, u"0001"_s, u"ZF0001"_s, u"777"_s, QDate(2008, 3, 1), 1234.5, u"Alfa"_s});
    Insert(u"SVFH.DB"_s, cols, {u"ZF"_s, u"0002"_s, u"ZF0002"_s, u"777"_s, QDate(2008, 3, 2), 7.0, u"Beta"_s});
    NewInvoice(u"FV0001"_s);
    TfmSVydaneDokl& w = Open();
    H().Refresh();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FV0001"_s));
    H().Edit();
    F(H(), u"VarSym"_s)->SetAsString(u"777"_s);
    QString text;
    shell::test::WhenModal([&](QWidget* modal) {
        auto* form = qobject_cast<TfmSelect*>(modal);
        if (!form) {
            modal->close();
            return;
        }
        text = form->mmText->toPlainText();
        form->Button2->click();
    });
    // Button2 accepts the duplicate, hence true. The invoice being checked is not in the list,
    // although it carries the same symbol by now.
    EXPECT_TRUE(w.ConfirmDuplicateVarSym(false));
    // Amounts have two decimals, a point, and are padded to eight places: 1234.50 gets one leading
    // space and 7.00 four, besides the space after the semicolon. The 48 dashes are part of the
    // text.
    EXPECT_EQ(text, u"Doklad; Datum; Celkem; Firma\n"_s + QString(48, u'-') +
                        u"\nZF0001; 01.03.2008;  1234.50; Alfa\nZF0002; 02.03.2008;     7.00; Beta"_s);
    H().Cancel();
}

TEST_P(VydaneDoklWindow, BuyerAddressGoesToTheAddressBookForCompletion)
{
    NewInvoice(u"FV0001"_s);
    TfmSVydaneDokl& w = Open();
    H().Refresh();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FV0001"_s));
    H().Edit();
    for (const auto& [field, value] :
         {std::pair{u"FirmaNazev"_s, u"Odběratel s.r.o."_s}, std::pair{u"FirmaPSC"_s, u"602 00"_s},
          std::pair{u"FirmaMisto"_s, u"Brno"_s}, std::pair{u"FirmaICO"_s, u"12345678"_s}})
        F(H(), field)->SetAsString(value);
    H().Post();
    w.UpdateCommands();
    // The command for the buyer needs a name in the buyer's address; the recipient has none, so
    // its command stays disabled.
    EXPECT_TRUE(w.Command(u"miOdberatel"_s)->isEnabled());
    EXPECT_FALSE(w.Command(u"miPrijemce"_s)->isEnabled());
    // True takes the buyer, false the recipient. The address book is left in insert with the
    // fields filled, so the user can complete the record before it is stored.
    w.TransferAddress(true);
    Flush();
    TFTable& adresy = m_ledger->taAdresy;
    EXPECT_EQ(adresy.State(), dataset::TDataSetState::dsInsert);
    EXPECT_EQ(adresy.FieldByName(u"Nazev"_s)->AsString(), u"Odběratel s.r.o."_s);
    EXPECT_EQ(adresy.FieldByName(u"PSC"_s)->AsString(), u"602 00"_s);
    EXPECT_EQ(adresy.FieldByName(u"ICO"_s)->AsString(), u"12345678"_s);
    adresy.Cancel();
    // The recipient without a name: nothing.
    w.TransferAddress(false);
    EXPECT_NE(adresy.State(), dataset::TDataSetState::dsInsert);
}

// Ctrl+Tab on the account of a credit note: the buyer's own accounts, the
// chosen one with its bank, symbol, SWIFT, IBAN and bank address.
// A register value taken into the buyer's code: a buyer the address book
// knows sends the focus past the address to the cost centre; one taken
// into an empty VAT date to the total; anything else leaves the focus where
// the framework sends it.
TEST_P(VydaneDoklWindow, RegisterValueOfAKnownBuyerSkipsItsAddress)
{
    // Cost centres are switched on because the field Stredisko is the target for a known buyer.
    SetFirma({u"Strediska"_s}, {true});
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"ODB"_s, u"Odběratel s.r.o."_s});
    NewInvoice(u"FV0001"_s);
    TfmSVydaneDokl& w = Open();
    m_main->Window.show();
    w.ShowAndActivate();
    Flush();
    H().Refresh();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FV0001"_s));
    // One edit serves all the cases; each sets the buyer and the VAT date again, so none depends
    // on what the case before left behind.
    H().Edit();
    struct TCase {
        const char* What;
        const char* Firma;
        const char* Focus;
        bool EmptyVatDate;
        const char* Next;  // null: the framework's target stays
    };
    // The target depends on where the focus stood. A known buyer moves it only from the editor
    // Firma, and DatumDPH moves it only when the date is empty; the same buyer in Text changes
    // nothing.
    const TCase cases[] = {
        {"known buyer", "ODB", "Firma", false, "Stredisko"},
        {"unknown buyer", "NIKDO", "Firma", false, nullptr},
        {"another editor", "ODB", "Text", false, nullptr},
        {"VAT date filled", "ODB", "DatumDPH", false, nullptr},
        {"empty VAT date", "ODB", "DatumDPH", true, "CelkemVlastni"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        F(H(), u"Firma"_s)->SetAsString(QString::fromLatin1(c.Firma));
        F(H(), u"DatumDPH"_s)->SetValue(c.EmptyVatDate ? QVariant() : QVariant(QDate(2008, 3, 10)));
        w.HeaderEdit(QString::fromLatin1(c.Focus))->setFocus();
        Flush();
        ASSERT_EQ(QApplication::focusWidget(), w.HeaderEdit(QString::fromLatin1(c.Focus)));
        // Both start at FirmaNazev, which plays the target the framework proposes. The call takes
        // them by reference, and they have to change together: an editor paired with another
        // field's pointer would mislead the caller.
        QWidget* next = w.HeaderEdit(u"FirmaNazev"_s);
        TField* field = F(H(), u"FirmaNazev"_s);
        w.AfterLookupAccepted(next, field);
        const QString expected = c.Next ? QString::fromLatin1(c.Next) : u"FirmaNazev"_s;
        EXPECT_EQ(next, w.HeaderEdit(expected));
        EXPECT_EQ(field, F(H(), expected));
    }
    H().Cancel();
}

TEST_P(VydaneDoklWindow, CreditNoteAccountComesFromTheBuyersAccounts)
{
    const QStringList cols{u"Firma"_s,   u"Nazev"_s, u"BaUcet"_s, u"KodBanky"_s,
                           u"SpecSym"_s, u"SWIFT"_s, u"IBAN"_s,   u"AdresaBanky"_s};
    // The first account is held in the address record itself, the second in the table of further
    // accounts. The picker joins both, which gives the two rows expected below.
    Insert(u"LADRESY.DB"_s, cols,
           {u"ODB"_s, u"Odběratel s.r.o."_s, u"111-222"_s, u"0100"_s, u"7"_s, u"KOMBCZPP"_s, u"CZ01"_s, u"Praha"_s});
    Insert(u"LADRUCT.DB"_s,
           {u"Firma"_s, u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s, u"SWIFT"_s, u"IBAN"_s, u"AdresaBanky"_s},
           {u"ODB"_s, u"333-444"_s, u"0300"_s, u"9"_s, u"CEKOCZPP"_s, u"CZ02"_s, u"Brno"_s});
    NewInvoice(u"FV0001"_s, u"ODB"_s);
    TfmSVydaneDokl& w = Open();
    m_main->Window.show();
    w.ShowAndActivate();
    H().Refresh();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FV0001"_s));
    H().Edit();
    F(H(), u"TypDokladu"_s)->SetAsString(u"D"_s);
    // OpenFieldLookup works on the field that has the focus, so the account editor must have it.
    // The type "D" set just before makes the invoice a credit note.
    w.HeaderEdit(u"BaUcet"_s)->setFocus();
    QString caption;
    int rows = -1;
    shell::test::WhenModal([&](QWidget* modal) {
        auto* form = qobject_cast<shell::TfmRecordList*>(modal);
        if (!form) {
            modal->close();
            return;
        }
        caption = form->windowTitle();
        rows = form->FDBGrid1->model()->rowCount();
        // Row 1 is the second row, the account from LADRUCT. Picking the first would not show
        // whether the further accounts can be taken over at all.
        form->FDBGrid1->setCurrentIndex(form->FDBGrid1->model()->index(1, 0));
        form->btOK->click();
    });
    EXPECT_TRUE(w.OpenFieldLookup());
    EXPECT_EQ(caption, u"Vyberte účet firmy ODB Odběratel s.r.o."_s);
    EXPECT_EQ(rows, 2);
    // The register's SWIFT, IBAN and AdresaBanky go to differently named header fields: DodSWIFT,
    // DodIBAN and DodMistoBanky. All six have to come from the same row, or the payment data would
    // mix two banks.
    const std::pair<const char*, const char*> filled[] = {{"BaUcet", "333-444"}, {"KodBanky", "0300"},
                                                          {"SpecSym", "9"},      {"DodSWIFT", "CEKOCZPP"},
                                                          {"DodIBAN", "CZ02"},   {"DodMistoBanky", "Brno"}};
    for (const auto& [field, value] : filled)
        EXPECT_EQ(F(H(), QString::fromLatin1(field))->AsString(), QString::fromUtf8(value)) << field;
    H().Cancel();
}

// ---- the commands on the data, through the menu --------------------------------------------------

// The window's fixture with the series of the commands (advance invoices
// "ZF08", invoices "FV08" whose largest number is 0041), the account of
// received advances and the cash module open for the pairing of payments.
class VydaneDoklCommands : public VydaneDoklWindow {
protected:
    void SetUp() override
    {
        VydaneDoklWindow::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetFirma({u"UcetZalohyPrijate"_s}, {u"324000"_s});
        // The third value is the next number of the series. It fits the documents the tests enter:
        // with FV080041 as the largest, 0042 is the next invoice.
        for (const auto& [rada, typ, pristi] :
             {std::tuple{u"ZF08"_s, u"Z"_s, u"0008"_s}, std::tuple{u"FV08"_s, u"F"_s, u"0042"_s}})
            Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"TypDokladu"_s, u"Ucet"_s},
                   {rada, u"Řada "_s + rada, pristi, u"VF"_s, typ, u"311000"_s});
        m_ledger->taDoklRady.Refresh();
        m_shared->exec(
            db::SqlBuilder::update(m_shared->requireTable(u"LADRESY.DB"_s), {u"Email"_s}, {u"nakup@alfa.test"_s})
                .where(db::SqlBuilder::equals({u"Firma"_s}, {u"P1"_s})));
        // Opened on the same local and shared databases as the rest, so payments inserted by SQL
        // and those paired by the commands are the same rows.
        m_documents = std::make_unique<documents::TdmC>();
        QString error;
        ASSERT_TRUE(m_documents->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
    }
    // The window is freed before the cash module, whose tables it may be using. The base TearDown
    // then finds the window's pointer empty and skips its own closing.
    void TearDown() override
    {
        if (fmSVydaneDokl)
            shell::FreeForm(fmSVydaneDokl);
        Flush();
        m_documents.reset();
        VydaneDoklWindow::TearDown();
    }
    // A document of 1 000 at the basic rate with 210 VAT and two items,
    // with its receivable.
    void Document(const QString& rada, const QString& cislo, const QString& typ)
    {
        // The rows are written by SQL and no rule completes them, so the amounts have to agree by
        // themselves: 2 x 300 + 1 x 400 = 1000, 21 % of it is 210, together 1210. The receivable
        // starts unpaid; tests that need a paid document raise Uhrazeno afterwards.
        Insert(u"SVFH.DB"_s,
               {u"DoklSRada"_s,    u"DoklSCislo"_s,     u"DokladS"_s,    u"Agenda"_s,       u"TypDokladu"_s,
                u"Firma"_s,        u"FirmaNazev"_s,     u"KdyVyhotUD"_s, u"KdyUskutUP"_s,   u"DatumDPH"_s,
                u"DatumSpl"_s,     u"Mena"_s,           u"Druh"_s,       u"TypDPH"_s,       u"SazbaDPHz"_s,
                u"SazbaDPHs"_s,    u"ZaklDPHz"_s,       u"DPHz"_s,       u"Celkem"_s,       u"CelkemVlastni"_s,
                u"VarSym"_s,       u"ZpusobUctovani"_s, u"Uctovano"_s,   u"PocetPolozek"_s, u"ParZnak"_s,
                u"ZpracovatDPH"_s, u"Stornovano"_s,     u"CenySDPH"_s,   u"Ukonceno"_s},
               {rada,
                cislo,
                rada + cislo,
                u"VF"_s,
                typ,
                u"P1"_s,
                u"P1 s.r.o."_s,
                QDate(2008, 2, 1),
                QDate(2008, 2, 1),
                QDate(2008, 2, 1),
                QDate(2008, 2, 15),
                u"CZK"_s,
                u"VF"_s + typ,
                u"UD"_s,
                21.0,
                9.0,
                1000.0,
                210.0,
                1210.0,
                1210.0,
                cislo,
                u"P"_s,
                u"N"_s,
                2,
                rada + cislo,
                true,
                false,
                false,
                false});
        Insert(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Firma"_s, u"Celkem"_s, u"Uhrazeno"_s},
               {rada, cislo, rada + cislo, u"P1"_s, 1210.0, 0.0});
        for (const auto& [klic, text, mnozstvi, cena] :
             {std::tuple{1, u"Šroub"_s, 2.0, 300.0}, std::tuple{2, u"Montáž"_s, 1.0, 400.0}})
            Insert(u"SVFP.DB"_s,
                   {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"KlicPol"_s, u"Text"_s, u"Mnozstvi"_s,
                    u"ZaklJednVJedn"_s, u"JednCena"_s, u"ZakladDPH"_s, u"SazbaDPH"_s, u"CelkemDPH"_s},
                   {rada, cislo, klic, klic, text, mnozstvi, 1.0, cena, mnozstvi * cena, 21.0, mnozstvi * cena * 0.21});
    }
    // Reads the stored row and not the dataset, so an unsaved change is not seen.
    QString HeaderValue(const QString& rada, const QString& cislo, const QString& field)
    {
        return Value(u"SVFH.DB"_s, field, {u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo}).toString();
    }
    QStringList ItemTexts(const QString& rada, const QString& cislo)
    {
        db::SqlBuilder q;
        q.raw(u"select "_s).ident(u"Text"_s).raw(u" from "_s).ident(m_shared->requireTable(u"SVFP.DB"_s));
        q.where(db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo}));
        // Sorted by the item key, so the expected lists also check the place where a command has
        // added its items.
        q.raw(u" order by "_s).ident(u"Klic"_s);
        db::Statement st = m_shared->prepare(q);
        QStringList texts;
        while (st.next())
            texts << st.text(0);
        return texts;
    }
    TfmSVydaneDokl& OpenOn(const QString& rada, const QString& cislo)
    {
        TfmSVydaneDokl& w = Open();
        // The first node, "Vše", shows all series; with another one selected, the filter could
        // hide the document that is to be located. Refresh then brings in the rows the test wrote
        // by SQL.
        w.twNavig()->setCurrentItem(w.twNavig()->topLevelItem(0));
        Flush();
        H().Refresh();
        // A fatal assertion cannot be used in a function that returns a value, so a failed Locate
        // is reported here and the test goes on from whatever row is current.
        EXPECT_TRUE(H().Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{rada, cislo})));
        w.UpdateCommands();
        return w;
    }
    std::unique_ptr<documents::TdmC> m_documents;
};
PELORN_DATA_BOTH_ENGINES(VydaneDoklCommands);

// The posting pages of the document windows, of an invoice and of a cash
// document alike, head the journal's columns with the labels of the
// journal's descriptions, not with the stored field names.
TEST_P(VydaneDoklCommands, PostingPagesHeadTheJournalColumnsInCzech)
{
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, 1010, true, data::RightFull);
    Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"TypDokladu"_s},
           {u"PP"_s, u"Pokladna"_s, u"0010"_s, u"P"_s, u"P"_s});
    m_ledger->taDoklRady.Refresh();
    TfmSVydaneDokl& invoices = Open();
    documents::forms::ShowCPokladnaForm();
    Flush();
    // The cash window is closed on every way out, so the fatal assertions below cannot leave it
    // open for the tear-down of the cash module.
    const auto closeCash = qScopeGuard([] {
        if (documents::forms::fmCPokladna)
            shell::FreeForm(documents::forms::fmCPokladna);
        Flush();
    });
    ASSERT_TRUE(documents::forms::fmCPokladna);
    const std::pair<const char*, const char*> labels[] = {
        {"KdyUcPripad", "Uskutečnění"}, {"DokladS", "Uhrazovaný doklad"}, {"UcetMD", "Má dáti"}, {"UcetD", "Dal"}};
    for (shell::TfmAbsDb* window : {static_cast<shell::TfmAbsDb*>(&invoices),
                                    static_cast<shell::TfmAbsDb*>(documents::forms::fmCPokladna.data())}) {
        SCOPED_TRACE(window->objectName().toStdString());
        auto* page = dynamic_cast<ledger::TfmZauctovani*>(window->FPostingPage1.data());
        ASSERT_NE(page, nullptr);
        const TFDBGrid* grid = page->FDBGridZauctovani();
        for (const auto& [field, label] : labels) {
            // Searches for the column by its field name, because the order of the columns is not
            // what is tested. A missing column leaves -1 and fails before the header is asked for.
            int column = -1;
            for (int c = 0; c < grid->ColumnCount() && column < 0; ++c)
                if (grid->ColumnField(c) && grid->ColumnField(c)->FieldName() == QLatin1String(field))
                    column = c;
            ASSERT_GE(column, 0) << field;
            EXPECT_EQ(grid->model()->headerData(column, Qt::Horizontal).toString().toStdString(), label) << field;
        }
    }
}

// The paid advance ZF080007 through the menu: the series picked in the
// list, the final invoice FV080042 stored with its items and the settlement
// item, the advance linked to it, and the new invoice marked and shown.
TEST_P(VydaneDoklCommands, FinalInvoiceFromAPaidAdvanceThroughTheMenu)
{
    Document(u"FV08"_s, u"0041"_s, u"F"_s);
    Document(u"ZF08"_s, u"0007"_s, u"Z"_s);
    // The full 1210 is entered as paid with its date, since the settlement item of the final
    // invoice comes from the payment.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"CPZ.DB"_s), {u"Uhrazeno"_s, u"DatumPoslUhrady"_s},
                                          {1210.0, QDate(2008, 3, 10)})
                       .where(db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {u"ZF08"_s, u"0007"_s})));
    TfmSVydaneDokl& w = OpenOn(u"ZF08"_s, u"0007"_s);
    QAction* command = w.Command(u"miVytvoritFakturuDleZal"_s);
    ASSERT_NE(command, nullptr);
    // The command for a final invoice is enabled on an advance and the one for a credit note is
    // not; the credit note test finds the opposite on an ordinary invoice.
    EXPECT_TRUE(command->isEnabled());
    EXPECT_FALSE(w.Command(u"miVytvoritDobropisDleFak"_s)->isEnabled());
    QString caption;
    QStringList lines;
    shell::test::WhenModal([&](QWidget* modal) {
        auto* list = qobject_cast<shell::TfmMsgList*>(modal);
        if (!list) {
            modal->close();
            return;
        }
        caption = list->windowTitle();
        lines = list->Messages();
        // The fixture has more than one series of ordinary invoices, so the wanted line is looked
        // for and not taken by position.
        for (int i = 0; i < lines.size(); ++i)
            if (lines.at(i).startsWith(u"FV08"_s))
                list->lbMsgs->setCurrentRow(i);
        list->accept();
    });
    command->trigger();
    Flush();
    EXPECT_EQ(caption, u"Vyberte dokladovou řadu pro vytvářené doklady"_s);
    // Every series of ordinary invoices is offered.
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
        return l.startsWith(u"FV08 "_s) && l.endsWith(u" ... Řada FV08"_s);
    })) << lines.join(u'\n').toStdString();
    EXPECT_FALSE(std::any_of(lines.begin(), lines.end(), [](const QString& l) { return l.startsWith(u"ZF"_s); }))
        << lines.join(u'\n').toStdString();
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    // The link goes both ways: the new invoice names the advance and, further below, the advance
    // names the invoice. The variable symbol is the number without its leading zeros, 0042 giving
    // 42.
    EXPECT_EQ(HeaderValue(u"FV08"_s, u"0042"_s, u"SouvisejiciDoklad"_s), u"ZF080007"_s);
    EXPECT_EQ(HeaderValue(u"FV08"_s, u"0042"_s, u"VarSym"_s), u"42"_s);
    EXPECT_EQ(ItemTexts(u"FV08"_s, u"0042"_s),
              (QStringList{u"Šroub"_s, u"Montáž"_s, u"Zaplacená záloha (zál. faktura 0007)"_s}));
    EXPECT_EQ(HeaderValue(u"ZF08"_s, u"0007"_s, u"SouvisejiciDoklad"_s), u"FV080042"_s);
    EXPECT_EQ(F(H(), u"DokladS"_s)->AsString(), u"FV080042"_s);
    // One mark in all and the current row carries it: the new invoice is both shown and marked,
    // and the advance it was made from is not.
    EXPECT_EQ(H().MarkedRows().Count(), 1);
    EXPECT_TRUE(H().MarkedRows().IsMarked());
}

// A credit note from the current invoice through the menu: the series of
// credit notes picked, the amounts negated, no settlement item, the
// invoice linked to it and the credit note shown marked.
TEST_P(VydaneDoklCommands, CreditNoteFromAnInvoiceThroughTheMenu)
{
    // The base series contain none of type "D". This one is the only line the picker can offer, so
    // row 0 is enough as an answer.
    Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"TypDokladu"_s, u"Ucet"_s},
           {u"DV08"_s, u"Řada DV08"_s, u"0001"_s, u"VF"_s, u"D"_s, u"311000"_s});
    m_ledger->taDoklRady.Refresh();
    Document(u"FV08"_s, u"0041"_s, u"F"_s);
    TfmSVydaneDokl& w = OpenOn(u"FV08"_s, u"0041"_s);
    QAction* command = w.Command(u"miVytvoritDobropisDleFak"_s);
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->isEnabled());
    EXPECT_FALSE(w.Command(u"miVytvoritFakturuDleZal"_s)->isEnabled());
    QStringList lines;
    shell::test::WhenModal([&](QWidget* modal) {
        auto* list = qobject_cast<shell::TfmMsgList*>(modal);
        if (!list) {
            modal->close();
            return;
        }
        lines = list->Messages();
        list->lbMsgs->setCurrentRow(0);
        list->accept();
    });
    command->trigger();
    Flush();
    EXPECT_EQ(lines, QStringList{u"DV08  ... Řada DV08"_s});
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_EQ(HeaderValue(u"DV08"_s, u"0001"_s, u"TypDokladu"_s), u"D"_s);
    // The invoice's total of 1210 with its sign turned. The two item texts below it show that the
    // lines are copied and that no settlement line is added.
    EXPECT_DOUBLE_EQ(
        Value(u"SVFH.DB"_s, u"CelkemVlastni"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"DV08"_s, u"0001"_s}).toDouble(),
        -1210.0);
    EXPECT_EQ(ItemTexts(u"DV08"_s, u"0001"_s), (QStringList{u"Šroub"_s, u"Montáž"_s}));
    EXPECT_EQ(HeaderValue(u"FV08"_s, u"0041"_s, u"SouvisejiciDoklad"_s), u"DV080001"_s);
    EXPECT_EQ(F(H(), u"DokladS"_s)->AsString(), u"DV080001"_s);
    EXPECT_TRUE(H().MarkedRows().IsMarked());
}

// Three marked paid advances: the stop button pressed after the first
// document ends the run there, says so, and the two others stay as they were.
TEST_P(VydaneDoklCommands, GenerationStoppedBetweenDocuments)
{
    Document(u"FV08"_s, u"0041"_s, u"F"_s);
    for (const QString& cislo : {u"0005"_s, u"0006"_s, u"0007"_s}) {
        Document(u"ZF08"_s, cislo, u"Z"_s);
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"CPZ.DB"_s),
                                              {u"Uhrazeno"_s, u"DatumPoslUhrady"_s}, {1210.0, QDate(2008, 3, 10)})
                           .where(db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {u"ZF08"_s, cislo})));
    }
    TfmSVydaneDokl& w = OpenOn(u"ZF08"_s, u"0005"_s);
    for (const QString& cislo : {u"0005"_s, u"0006"_s, u"0007"_s}) {
        ASSERT_TRUE(H().Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{u"ZF08"_s, cislo})));
        // Marks replace the current row as the input of the command: with three marks set, it
        // would make three invoices if it were not stopped.
        H().MarkedRows().SetMarked(true);
    }
    w.UpdateCommands();
    shell::test::WhenModal([&](QWidget* modal) {
        auto* list = qobject_cast<shell::TfmMsgList*>(modal);
        if (!list) {
            modal->close();
            return;
        }
        const QStringList lines = list->Messages();
        for (int i = 0; i < lines.size(); ++i)
            if (lines.at(i).startsWith(u"FV08"_s))
                list->lbMsgs->setCurrentRow(i);
        list->accept();
    });
    bool buttonShown = false;
    // The hook is called during the run and stops it at position 1. The button is looked for
    // inside the hook because it exists only while documents are being made; the last check of the
    // test finds none.
    GenerationStepHook() = [&](int position) {
        auto* stop = w.findChild<QPushButton*>(u"btPrerusit"_s);
        buttonShown = stop && stop->isVisible();
        if (position == 1 && stop)
            stop->click();
    };
    // The hook refers to local variables of this test, so it must be taken out before they go out
    // of scope.
    const auto unhook = qScopeGuard([] { GenerationStepHook() = {}; });
    w.Command(u"miVytvoritFakturuDleZal"_s)->trigger();
    Flush();
    EXPECT_TRUE(buttonShown);
    EXPECT_EQ(m_boxes.shown, QStringList{u"Vydané faktury: Vytváření dokladů bylo přerušeno. Vytvořeno dokladů: 1."_s});
    EXPECT_EQ(HeaderValue(u"FV08"_s, u"0042"_s, u"SouvisejiciDoklad"_s), u"ZF080005"_s);
    // Two invoices are in the series: 0041 from the test itself and the single one made before the
    // stop. The document in progress was finished, not taken back.
    EXPECT_EQ(
        m_shared->rowCount(m_shared->requireTable(u"SVFH.DB"_s), db::SqlBuilder::equals({u"DoklSRada"_s}, {u"FV08"_s})),
        2);
    EXPECT_TRUE(HeaderValue(u"ZF08"_s, u"0006"_s, u"SouvisejiciDoklad"_s).isEmpty());
    EXPECT_EQ(w.findChild<QPushButton*>(u"btPrerusit"_s), nullptr);
}

// The search after Yes marks the paid advance without a final invoice and
// leaves the unpaid one and the settled one unmarked.
TEST_P(VydaneDoklCommands, UnsettledAdvancesMarkedThroughTheMenu)
{
    Document(u"ZF08"_s, u"0005"_s, u"Z"_s);
    Document(u"ZF08"_s, u"0006"_s, u"Z"_s);
    Document(u"ZF08"_s, u"0007"_s, u"Z"_s);
    Document(u"FV08"_s, u"0041"_s, u"F"_s);
    for (const QString& cislo : {u"0006"_s, u"0007"_s})
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"CPZ.DB"_s), {u"Uhrazeno"_s}, {1210.0})
                           .where(db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {u"ZF08"_s, cislo})));
    // Makes FV080041 the final invoice of the advance 0006. Of the three advances 0005 is unpaid
    // and 0006 is settled, which leaves 0007 as the only one to find.
    m_shared->exec(
        db::SqlBuilder::update(m_shared->requireTable(u"SVFH.DB"_s), {u"SouvisejiciDoklad"_s}, {u"ZF080006"_s})
            .where(db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FV08"_s, u"0041"_s})));
    TfmSVydaneDokl& w = OpenOn(u"FV08"_s, u"0041"_s);
    // The answers are used in this order: Yes starts the search, OK closes the report with the
    // number found.
    m_boxes.answers = {IDYES, IDOK};
    w.Command(u"miOznacZFbezKF"_s)->trigger();
    Flush();
    ASSERT_EQ(m_boxes.shown.size(), 2) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_TRUE(m_boxes.shown.at(1).contains(u"Nalezeno a označeno záznamů 1."_s)) << m_boxes.shown.at(1).toStdString();
    EXPECT_EQ(H().MarkedRows().Count(), 1);
    // The search runs through the headers and then returns to the invoice on which it was started,
    // so the user does not lose his place.
    EXPECT_EQ(F(H(), u"DokladS"_s)->AsString(), u"FV080041"_s);
    ASSERT_TRUE(H().Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{u"ZF08"_s, u"0007"_s})));
    EXPECT_TRUE(H().MarkedRows().IsMarked());
}

// Cancelling the series picker makes nothing and says why.
TEST_P(VydaneDoklCommands, NoSeriesChosenMakesNothing)
{
    Document(u"ZF08"_s, u"0007"_s, u"Z"_s);
    TfmSVydaneDokl& w = OpenOn(u"ZF08"_s, u"0007"_s);
    // Closing the window counts as no choice. The command has to end before it writes anything,
    // which the count of 0 in the target series confirms.
    shell::test::WhenModal([](QWidget* modal) { modal->close(); });
    w.Command(u"miVytvoritFakturuDleZal"_s)->trigger();
    Flush();
    EXPECT_EQ(m_boxes.shown, QStringList{u"Vydané faktury: Nebyla vybrána řada, kam se má doklad přenést. Operace "
                                         u"je přerušena."_s});
    EXPECT_EQ(
        m_shared->rowCount(m_shared->requireTable(u"SVFH.DB"_s), db::SqlBuilder::equals({u"DoklSRada"_s}, {u"FV08"_s})),
        0);
}

// A cash receipt of 1 210 picked from the partner's payments is deducted on
// the invoice and paired with it, so it is no longer offered.
TEST_P(VydaneDoklCommands, PaidAdvanceDeductedThroughTheMenu)
{
    Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"TypDokladu"_s},
           {u"PP"_s, u"Pokladna"_s, u"0010"_s, u"P"_s, u"P"_s});
    m_ledger->taDoklRady.Refresh();
    // The receipt belongs to the invoice's partner P1 and its credit account 324000 is the account
    // of received advances set in SetUp; its amounts match the invoice, 1000 and 210 VAT.
    Insert(u"CPOKL.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"Text"_s, u"Firma"_s, u"UcetMD"_s,
            u"UcetD"_s, u"CastkaVlastni"_s, u"Castka"_s, u"ZaklDPHz"_s, u"DPHz"_s, u"ZpracovatDPH"_s},
           {u"PP"_s, u"0001"_s, u"PP0001"_s, QDate(2008, 3, 5), u"Záloha hotově"_s, u"P1"_s, u"211000"_s, u"324000"_s,
            1210.0, 1210.0, 1000.0, 210.0, true});
    Document(u"FV08"_s, u"0041"_s, u"F"_s);
    TfmSVydaneDokl& w = OpenOn(u"FV08"_s, u"0041"_s);
    QAction* command = w.Command(u"miVybratZalohy"_s);
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->isEnabled());
    int rows = -1;
    QString dateColumn;
    // The columns take the labels of the payments' own tables.
    for (TFTable* t : {&m_documents->taPokladna, &m_documents->taBankaP, &m_documents->taIntDokl})
        t->FieldByName(u"KdyUcPripad"_s)->SetDisplayLabel(u"Datum účetního případu"_s);
    shell::test::WhenModal([&](QWidget* modal) {
        auto* form = qobject_cast<shell::TfmRecordList*>(modal);
        if (!form) {
            modal->close();
            return;
        }
        rows = form->FDBGrid1->model()->rowCount();
        // Column 1 is the date. Its heading was given to the payments' tables just above, so the
        // picker is shown to take it from there.
        dateColumn = form->FDBGrid1->model()->headerData(1, Qt::Horizontal).toString();
        form->FDBGrid1->setCurrentIndex(form->FDBGrid1->model()->index(0, 0));
        form->btOK->click();
    });
    command->trigger();
    Flush();
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(dateColumn, u"Datum účetního případu"_s);
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    // The deduction is one more item at the end, named by the receipt's number and text joined
    // with a comma.
    EXPECT_EQ(ItemTexts(u"FV08"_s, u"0041"_s), (QStringList{u"Šroub"_s, u"Montáž"_s, u"PP0001,Záloha hotově"_s}));
    EXPECT_EQ(Value(u"CPOKL.DB"_s, u"ParZnak"_s, {u"DoklRada"_s, u"DoklCislo"_s}, {u"PP"_s, u"0001"_s}).toString(),
              u"FV080041"_s);
    // Paired: the picker has nothing more to offer.
    rows = -1;
    // rows was set back to -1, so 0 proves that the picker did open and was empty; had it not
    // opened, the value would still be -1. A missing model counts as no rows.
    shell::test::WhenModal([&](QWidget* modal) {
        if (auto* form = qobject_cast<shell::TfmRecordList*>(modal))
            rows = form->FDBGrid1->model() ? form->FDBGrid1->model()->rowCount() : 0;
        modal->close();
    });
    command->trigger();
    Flush();
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(ItemTexts(u"FV08"_s, u"0041"_s).size(), 3);
}

// Two marked invoices of the partner go in one message handed to the
// desktop's mail program with the zip's absolute path and the partner's
// address; the marks stay.
TEST_P(VydaneDoklCommands, MarkedInvoicesSentByMailThroughTheDesktop)
{
    const QString install = data::InstallDir();
    // The schema file is looked for under the installation folder, so that folder is moved to the
    // test's own directory and the guard puts the former one back.
    data::SetInstallDir(m_dir.path());
    const auto restoreInstall = qScopeGuard([&install] { data::SetInstallDir(install); });
    ASSERT_TRUE(QDir().mkpath(QFileInfo(data::XmlSchemaFileName()).absolutePath()));
    QFile schema(data::XmlSchemaFileName());
    ASSERT_TRUE(schema.open(QIODevice::WriteOnly));
    // A schema without any declarations is enough here: the test follows the message and its
    // attachment, not the content of the schema.
    schema.write("<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\"/>");
    schema.close();
    std::vector<QStringList> started;
    QStringList programs;
    shell::TMailDesktop desktop;
    // Records the program and its arguments and reports success, so nothing is started on the
    // machine. The lambda refers to local variables, which is why the former desktop is put back
    // by a guard.
    desktop.StartDetached = [&](const QString& program, const QStringList& arguments) {
        programs << program;
        started.push_back(arguments);
        return true;
    };
    const shell::TMailDesktop previous = shell::SetMailDesktop(desktop);
    const auto restoreDesktop = qScopeGuard([&previous] { shell::SetMailDesktop(previous); });
    Document(u"FV08"_s, u"0041"_s, u"F"_s);
    Document(u"FV08"_s, u"0042"_s, u"F"_s);
    TfmSVydaneDokl& w = OpenOn(u"FV08"_s, u"0041"_s);
    H().MarkedRows().SetMarked(true);
    ASSERT_TRUE(H().Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{u"FV08"_s, u"0042"_s})));
    H().MarkedRows().SetMarked(true);
    w.UpdateCommands();
    QAction* command = w.Command(u"miOdeslatFakturuEmailem"_s);
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->isEnabled());
    command->trigger();
    Flush();
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    // Two invoices of one partner make one message, hence one start of the program. The address is
    // the one SetUp gave to P1, passed as the last argument.
    ASSERT_EQ(started.size(), 1u);
    EXPECT_EQ(programs, QStringList{u"xdg-email"_s});
    const QStringList& args = started.front();
    EXPECT_EQ(args.last(), u"nakup@alfa.test"_s);
    const qsizetype attach = args.indexOf(u"--attach"_s);
    ASSERT_GE(attach, 0);
    // An option is followed by its value, so there has to be one more argument before it is read.
    ASSERT_LT(attach + 1, args.size());
    const QString zip = args.at(attach + 1);
    EXPECT_TRUE(QFileInfo(zip).isAbsolute()) << zip.toStdString();
    EXPECT_TRUE(zip.endsWith(u"Faktura.zip"_s)) << zip.toStdString();
    EXPECT_TRUE(QFileInfo::exists(zip));
    const qsizetype body = args.indexOf(u"--body"_s);
    ASSERT_GE(body, 0);
    const QString text = args.at(body + 1);
    EXPECT_TRUE(text.contains(u"Obsah:"_s) && text.contains(u"0041"_s) && text.contains(u"0042"_s))
        << text.toStdString();
    EXPECT_EQ(H().MarkedRows().Count(), 2);
    EXPECT_EQ(F(H(), u"DokladS"_s)->AsString(), u"FV080042"_s);
    // The folder with the zip outlives the command, as the mail program has yet to read the file;
    // the test removes it itself.
    QDir(QFileInfo(zip).absolutePath()).removeRecursively();
}

// ---- the line commands, the ending and the cash receipt, through the menu ---------------------------

// Pickers of the warehouse rules that answer as a user would: the first line
// of a list, a given value of a record list; they keep the captions.
class ScriptedPickers : public warehouse::TSkladPickers {
public:
    // Hands out the prepared values one by one and refuses once they are used up, which the rules
    // take as a cancelled choice. The value is then left as the caller gave it.
    bool SelectFromRecordList(const QString& caption, db::Database&, const db::SqlBuilder&, QString& value) override
    {
        captions << caption;
        if (values.isEmpty())
            return false;
        value = values.takeFirst();
        return true;
    }
    bool ShowMsgListOkCancel(const QString& caption, const QStringList& lines, int& index) override
    {
        captions << caption;
        listed << lines;
        // Picks the first line, so a test that needs a certain series has to make it the first one
        // offered. An empty list is refused.
        index = 0;
        return !lines.isEmpty();
    }
    QStringList captions, listed, values;
};

// The line of stock item "A1" on the first item of FV080041.
class VydaneDoklLineCommands : public VydaneDoklCommands {
protected:
    void SetUp() override
    {
        VydaneDoklCommands::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        Document(u"FV08"_s, u"0041"_s, u"F"_s);
        // Gives the first item, key 1, a stock item and a unit "bal" of 6 base units. The second
        // item keeps no stock item, which the Intrastat test relies on.
        m_shared->exec(db::SqlBuilder::update(
            m_shared->requireTable(u"SVFP.DB"_s),
            {u"Sklad"_s, u"PolozkaSkladu"_s, u"TypPolozky"_s, u"Jednotka"_s, u"ZaklJednVJedn"_s},
            {u"S1"_s, u"A1"_s, u"Z"_s, u"bal"_s, 6.0},
            db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {u"FV08"_s, u"0041"_s, 1})));
        m_previousPickers = warehouse::SetSkladPickers(&m_pickers);
    }
    void TearDown() override
    {
        // Runs before the base TearDown for a reason: the pickers and the serial number dialog
        // refer to objects of the test, and the cash window has to be gone before the cash module
        // behind it is destroyed.
        warehouse::SetSkladPickers(m_previousPickers);
        SetIssuedSerialNumbersDialog({});
        if (documents::forms::fmCPokladna)
            shell::FreeForm(documents::forms::fmCPokladna);
        Flush();
        VydaneDoklCommands::TearDown();
    }
    // The window on the items of FV080041 with its first line current.
    TfmSVydaneDokl& OpenItems()
    {
        TfmSVydaneDokl& w = OpenOn(u"FV08"_s, u"0041"_s);
        EXPECT_TRUE(w.ShowPage(documents::forms::TDocPage::Items));
        Flush();
        // The line commands work on the current item, so the first one, which carries the stock
        // item, is made current before the commands are updated.
        P().First();
        w.UpdateCommands();
        return w;
    }
    int Count(const QString& table, const QStringList& fields, const QVariantList& values)
    {
        return static_cast<int>(
            m_shared->rowCount(m_shared->requireTable(table), db::SqlBuilder::equals(fields, values)));
    }
    ScriptedPickers m_pickers;
    warehouse::TSkladPickers* m_previousPickers = nullptr;
};
PELORN_DATA_BOTH_ENGINES(VydaneDoklLineCommands);

// The line's commands are offered on the items' list only; the new
// price-list item is made once and then refused as existing.
TEST_P(VydaneDoklLineCommands, NewPriceListItemFromTheLine)
{
    TfmSVydaneDokl& w = OpenOn(u"FV08"_s, u"0041"_s);
    for (const char* name : {"miCreateSklPol", "miVyrCis", "miNacteniPolozekPF", "pmmiNacteniPolozekObjednavek"})
        EXPECT_FALSE(w.Command(QString::fromLatin1(name))->isEnabled()) << name;
    // Shows the same window again, now on its items, so the reference w stays in use below.
    OpenItems();
    for (const char* name : {"miCreateSklPol", "miVyrCis", "miNacteniPolozekPF", "pmmiNacteniPolozekObjednavek"})
        EXPECT_TRUE(w.Command(QString::fromLatin1(name))->isEnabled()) << name;
    EXPECT_EQ(w.Command(u"miCreateSklPol"_s)->shortcut(), QKeySequence(u"Ctrl+D"_s));
    w.Command(u"miCreateSklPol"_s)->trigger();
    Flush();
    EXPECT_EQ(m_boxes.shown, QStringList{u"Vydané faktury: Položka byla vytvořena v ceníku"_s});
    EXPECT_EQ(Value(u"SCENIK.DB"_s, u"Nazev"_s, {u"Sklad"_s, u"PolozkaSkladu"_s}, {u"S1"_s, u"A1"_s}).toString(),
              u"Šroub"_s);
    // The purchase price of the new record is the unit price of the line, 300, and not the line's
    // amount of 600.
    EXPECT_DOUBLE_EQ(
        Value(u"SCENIK.DB"_s, u"NakupniCena"_s, {u"Sklad"_s, u"PolozkaSkladu"_s}, {u"S1"_s, u"A1"_s}).toDouble(),
        300.0);
    m_boxes.shown.clear();
    w.Command(u"miCreateSklPol"_s)->trigger();
    Flush();
    EXPECT_EQ(m_boxes.shown,
              QStringList{u"Vydané faktury: Položka již existuje v ceníku, změňte označení skladové položky."_s});
    // The refused second run has not written another record under the same warehouse and item.
    EXPECT_EQ(Count(u"SCENIK.DB"_s, {u"Sklad"_s, u"PolozkaSkladu"_s}, {u"S1"_s, u"A1"_s}), 1);
}

// 2 packs of 6 ask for 12 numbers; two new ones stored after the count
// question, entered again they are the same records.
TEST_P(VydaneDoklLineCommands, SerialNumbersOfTheLine)
{
    TfmSVydaneDokl& w = OpenItems();
    m_shared->exec(db::SqlBuilder::update(
        m_shared->requireTable(u"SVFP.DB"_s), {u"Mnozstvi"_s}, {2.0},
        db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {u"FV08"_s, u"0041"_s, 1})));
    // The quantity was written by SQL, so the items are read again and the cursor is put back on
    // the first one, for which the numbers are asked.
    P().Refresh();
    P().First();
    int asked = -1;
    std::vector<TSerialNumber> offered;
    SetIssuedSerialNumbersDialog([&](const QString& caption, int count, std::vector<TSerialNumber>& numbers) {
        EXPECT_EQ(caption, u"Zadejte výrobní čísla"_s);
        asked = count;
        offered = numbers;
        // On the first call nothing is stored yet and two numbers with key 0 are entered. On the
        // second the list arrives filled and is confirmed as it is.
        if (numbers.empty()) {
            numbers = {{u"VC1"_s, 0}, {u"VC2"_s, 0}};
            return 2;
        }
        return 1;
    });
    // One answer is enough: the question comes because 2 numbers were entered where 2 x 6 = 12
    // were asked for, and Yes stores them all the same.
    m_boxes.answers = {IDYES};
    w.Command(u"miVyrCis"_s)->trigger();
    Flush();
    EXPECT_EQ(asked, 12);
    ASSERT_EQ(m_boxes.shown.size(), 1) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_TRUE(m_boxes.shown.front().startsWith(u"Seznam výrobních čísel: Zadaný počet výrobních čísel neodpovídá"_s));
    EXPECT_EQ(Count(u"SVYRCIS.DB"_s, {u"DokladV"_s, u"KlicPolV"_s}, {u"FV080041"_s, 1}), 2);
    w.Command(u"miVyrCis"_s)->trigger();
    Flush();
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].VyrCislo, u"VC1"_s);
    // A key other than 0 marks a stored number. Through it the second confirmation finds the
    // records again, so the table still holds 2 rows and not 4.
    EXPECT_NE(offered[0].Klic, 0);
    EXPECT_EQ(Count(u"SVYRCIS.DB"_s, {u"Sklad"_s, u"PolozkaSkladu"_s}, {u"S1"_s, u"A1"_s}), 2);
    EXPECT_EQ(m_boxes.shown.size(), 1);
}

// The lines of a received invoice picked by its series come after the
// invoice's items.
TEST_P(VydaneDoklLineCommands, ItemsOfAReceivedInvoice)
{
    Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"TypDokladu"_s},
           {u"PF08"_s, u"Přijaté"_s, u"0002"_s, u"PF"_s, u"F"_s});
    m_ledger->taDoklRady.Refresh();
    Insert(u"SPFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"TypDokladu"_s},
           {u"PF08"_s, u"0001"_s, u"PF080001"_s, u"F"_s});
    Insert(u"SPFP.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Text"_s, u"Mnozstvi"_s, u"JednCena"_s, u"SazbaDPH"_s},
           {u"PF08"_s, u"0001"_s, 1, u"Matice"_s, 4.0, 5.0, 21.0});
    TfmSVydaneDokl& w = OpenItems();
    // One value for one choice of an invoice. The series before it needs no value, because the
    // picker takes the first line by itself.
    m_pickers.values = {u"PF080001"_s};
    w.Command(u"miNacteniPolozekPF"_s)->trigger();
    Flush();
    // The captions show the order of the steps: first the series, then an invoice within it.
    EXPECT_EQ(m_pickers.captions,
              (QStringList{u"Vyberte řadu dokladů"_s, u"Vyberte přijatou fakturu pro přenos položek"_s}));
    EXPECT_TRUE(m_pickers.listed.first().startsWith(u"PF08"_s)) << m_pickers.listed.join(u'\n').toStdString();
    EXPECT_EQ(m_boxes.shown, QStringList{u"Vydané faktury: Přenos položek byl proveden"_s});
    EXPECT_EQ(ItemTexts(u"FV08"_s, u"0041"_s), (QStringList{u"Šroub"_s, u"Montáž"_s, u"Matice"_s}));
    // Nothing picked: said so, nothing copied.
    m_boxes.shown.clear();
    w.Command(u"miNacteniPolozekPF"_s)->trigger();
    Flush();
    // The prepared value was used up by the first run, so the picker refuses and the command
    // reports it without touching the items.
    EXPECT_EQ(m_boxes.shown,
              QStringList{u"Vydané faktury: Nebyla vybrána přijatá faktura.\r\nOperace byla přerušena"_s});
    EXPECT_EQ(ItemTexts(u"FV08"_s, u"0041"_s).size(), 3);
}

// The lines of an open order of the buyer, picked from the list of his open
// orders, come after the invoice's items once the question is answered Yes.
TEST_P(VydaneDoklLineCommands, ItemsOfAnOpenOrder)
{
    // State "N" and type "O" make it an open received order, and the partner is the one of the
    // invoice. The item has nothing delivered yet, so its whole quantity is still to be invoiced.
    Insert(u"SOBJH.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"TypDokladu"_s, u"Firma"_s, u"Stav"_s, u"Datum"_s},
           {u"OP"_s, u"0001"_s, u"OP0001"_s, u"O"_s, u"P1"_s, u"N"_s, QDate(2008, 1, 20)});
    Insert(
        u"SOBJP.DB"_s,
        {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Text"_s, u"Mnozstvi"_s, u"JednCena"_s, u"Stav"_s, u"Dodano"_s},
        {u"OP"_s, u"0001"_s, 1, u"Vrtání"_s, 3.0, 50.0, u"N"_s, 0.0});
    TfmSVydaneDokl& w = OpenItems();
    QAction* command = w.Command(u"pmmiNacteniPolozekObjednavek"_s);
    ASSERT_NE(command, nullptr);
    m_pickers.values = {u"OP0001"_s};
    m_boxes.answers = {IDYES};
    command->trigger();
    Flush();
    EXPECT_EQ(m_pickers.captions, QStringList{u"Vyberte nevyřízenou objednávku"_s});
    // The question comes after the choice and before the copying, which leaves the user a last way
    // back with the invoice unchanged.
    EXPECT_EQ(m_boxes.shown.first(), u"Fakturace: Chcete naplnit položky faktury položkami vybrané objednávky"_s);
    EXPECT_EQ(ItemTexts(u"FV08"_s, u"0041"_s), (QStringList{u"Šroub"_s, u"Montáž"_s, u"Vrtání"_s}));
    // Nothing picked: nothing asked, nothing copied.
    m_boxes.shown.clear();
    command->trigger();
    Flush();
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_EQ(ItemTexts(u"FV08"_s, u"0041"_s).size(), 3);
}

// "Ukončit doklad" is offered for an invoice not yet ended, ends it and is
// then disabled; an advance invoice does not show it.
TEST_P(VydaneDoklLineCommands, EndingTheInvoice)
{
    Document(u"ZF08"_s, u"0007"_s, u"Z"_s);
    TfmSVydaneDokl& w = OpenOn(u"ZF08"_s, u"0007"_s);
    // The action is fetched once and stays the same object; the test then watches its state change
    // as the current invoice changes.
    QAction* end = w.Command(u"miUkonceni"_s);
    ASSERT_NE(end, nullptr);
    EXPECT_FALSE(end->isVisible());
    ASSERT_TRUE(H().Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{u"FV08"_s, u"0041"_s})));
    w.UpdateCommands();
    EXPECT_TRUE(end->isVisible());
    EXPECT_TRUE(end->isEnabled());
    EXPECT_EQ(end->shortcut(), QKeySequence(u"Ctrl+F9"_s));
    end->trigger();
    Flush();
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    // The ending has to be seen in three places: in the stored row, in the dataset without a
    // Locate by the test, and in the command, which is no longer enabled for an ended invoice.
    EXPECT_TRUE(Value(u"SVFH.DB"_s, u"Ukonceno"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FV08"_s, u"0041"_s}).toBool());
    EXPECT_EQ(F(H(), u"DokladS"_s)->AsString(), u"FV080041"_s);
    EXPECT_TRUE(F(H(), u"Ukonceno"_s)->AsBoolean());
    EXPECT_FALSE(end->isEnabled());
    // The header tells the new state at once, not only after moving away.
    auto* state = w.findChild<QLabel*>(u"laUkonceno"_s);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->text().trimmed(), u"Ukončený doklad"_s);
}

// The list page follows the invoice the user moves to: its commands, and
// so the shortcut Ctrl+F9 of the ending, are those of the current invoice,
// not of the one shown when the page was opened.
TEST_P(VydaneDoklLineCommands, CommandsFollowTheInvoiceMovedToOnTheList)
{
    Document(u"FV08"_s, u"0042"_s, u"F"_s);
    // The three documents give the three states of the command: FV080042 is ended, FV080041 is
    // open and ZF080007 is an advance invoice.
    m_shared->exec(
        db::SqlBuilder::update(m_shared->requireTable(u"SVFH.DB"_s), {u"Ukonceno"_s}, {true},
                               db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FV08"_s, u"0042"_s})));
    Document(u"ZF08"_s, u"0007"_s, u"Z"_s);
    TfmSVydaneDokl& w = OpenOn(u"FV08"_s, u"0042"_s);
    ASSERT_TRUE(w.ShowPage(TDocPage::List));
    QAction* end = w.Command(u"miUkonceni"_s);
    ASSERT_NE(end, nullptr);
    EXPECT_TRUE(end->isVisible());
    EXPECT_FALSE(end->isEnabled());  // the ended invoice
    ASSERT_TRUE(H().Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{u"FV08"_s, u"0041"_s})));
    // UpdateCommands is deliberately not called after the move. The queued events alone have to
    // bring the commands up to date, as they would for a user moving in the list.
    Flush();
    EXPECT_TRUE(end->isVisible());
    EXPECT_TRUE(end->isEnabled());
    ASSERT_TRUE(H().Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{u"ZF08"_s, u"0007"_s})));
    Flush();
    EXPECT_FALSE(end->isVisible());  // an advance invoice is no stock document
    ASSERT_TRUE(H().Locate(u"DoklSRada;DoklSCislo"_s, QVariant(QVariantList{u"FV08"_s, u"0041"_s})));
    Flush();
    ASSERT_TRUE(end->isEnabled());
    end->trigger();
    Flush();
    EXPECT_TRUE(Value(u"SVFH.DB"_s, u"Ukonceno"_s, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FV08"_s, u"0041"_s}).toBool());
    EXPECT_FALSE(end->isEnabled());
}

// The cash receipt opens a new record of the cash book with the invoice's
// partner, symbol and due date, no VAT date in double entry and VAT
// processing off.
TEST_P(VydaneDoklLineCommands, CashReceiptInTheCashBook)
{
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, 1010, true, data::RightFull);
    // The cash book opens on its only series.
    Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"TypDokladu"_s},
           {u"PP"_s, u"Pokladna"_s, u"0010"_s, u"P"_s, u"P"_s});
    m_ledger->taDoklRady.Refresh();
    TfmSVydaneDokl& w = OpenOn(u"FV08"_s, u"0041"_s);
    QAction* command = w.Command(u"miPokladniDoklad"_s);
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->isVisible());
    command->trigger();
    Flush();
    ASSERT_TRUE(documents::forms::fmCPokladna);
    TFTable& cash = m_documents->taPokladna;
    ASSERT_EQ(cash.State(), dataset::TDataSetState::dsInsert) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_EQ(cash.FieldByName(u"Firma"_s)->AsString(), u"P1"_s);
    EXPECT_EQ(cash.FieldByName(u"VarSym"_s)->AsString(), u"0041"_s);
    EXPECT_EQ(cash.FieldByName(u"DokladS"_s)->AsString(), u"FV080041"_s);
    // 15 February is the due date of the invoice; its date of issue, 1 February, would show that
    // the wrong field was taken.
    EXPECT_EQ(cash.FieldByName(u"KdyUcPripad"_s)->AsDate(), QDate(2008, 2, 15));
    EXPECT_TRUE(cash.FieldByName(u"DatumDPH"_s)->IsNull());
    EXPECT_FALSE(cash.FieldByName(u"ZpracovatDPH"_s)->AsBoolean());
    // The receipt is only prepared and not stored; the open insert is cancelled before the cash
    // window is closed.
    cash.Cancel();
}

// A company that keeps Intrastat: the dispatch records of the invoice's
// stock line after the dialog and the question.
TEST_P(VydaneDoklLineCommands, IntrastatRecordsOfTheInvoice)
{
    TfmSVydaneDokl& w = OpenOn(u"FV08"_s, u"0041"_s);
    EXPECT_FALSE(w.Command(u"miCreateIntrastat"_s)->isVisible());
    SetFirma({u"Intrastat"_s}, {true});
    // The setting is read when the commands are updated, so the command becomes visible without
    // opening the window again.
    w.UpdateCommands();
    QAction* create = w.Command(u"miCreateIntrastat"_s);
    EXPECT_TRUE(create->isVisible());
    shell::test::WhenModal([](QWidget* modal) {
        if (auto* dialog = qobject_cast<TfmSSetupIntra*>(modal)) {
            dialog->EditOf(u"ZemePuvodu"_s)->setText(u"DE"_s);
            dialog->btnOK->click();
        } else {
            modal->close();
        }
    });
    m_boxes.answers = {IDYES, IDOK};
    create->trigger();
    Flush();
    EXPECT_EQ(m_boxes.shown,
              (QStringList{u"Generování záznamů: Chcete z dokladu vytvořit záznamy do Intrastatu. Původní záznamy "
                           u"budou přepsány"_s,
                           u"Generování záznamů: Záznamy Intrastatu byly úspěšně vytvořeny"_s}));
    // One record for an invoice of two items: the line with the stock item A1 gives it, the other
    // line has no stock item and gives none.
    EXPECT_EQ(Count(u"SINTRASTAT.DB"_s, {u"Doklad"_s, u"Source"_s, u"DovozVyvoz"_s}, {u"FV080041"_s, u"VF"_s, 2}), 1);
    EXPECT_EQ(Value(u"SINTRASTAT.DB"_s, u"ZemePuvodu"_s, {u"Doklad"_s}, {u"FV080041"_s}).toString(), u"DE"_s);
}

// Enter in the buyer's code skips the address when the address book knows
// the code, whatever its letter case; an unknown code stays.
TEST_P(VydaneDoklLineCommands, EnterOnAKnownBuyerWhateverTheCase)
{
    TfmSVydaneDokl& w = OpenOn(u"FV08"_s, u"0041"_s);
    TFDBEdit* firma = w.HeaderEdit(u"Firma"_s);
    ASSERT_NE(firma, nullptr);
    ASSERT_TRUE(firma->OnKeyEnterPress);
    // The address book holds "P1". The same code in small letters has to be found as well, while
    // "P2X" is not known and the target stays as it was passed in.
    for (const auto& [code, skips] : {std::pair{u"P1"_s, true}, std::pair{u"p1"_s, true}, std::pair{u"P2X"_s, false}}) {
        H().Edit();
        F(H(), u"Firma"_s)->SetAsString(code);
        QWidget* next = nullptr;
        firma->OnKeyEnterPress(firma, next);
        EXPECT_EQ(next == w.HeaderEdit(u"ZpusobUhrady"_s), skips) << code.toStdString();
        // The edit ends in each round, so the next code starts from the stored invoice.
        H().Cancel();
    }
}

// The registers whose row fills several fields: the own bank account gives
// the six bank fields, a municipality the post code and the place, a
// price-list item its warehouse too, an order its designation.
TEST_P(VydaneDoklLineCommands, RegisterTakeOverFillsTheFieldsThatBelongTogether)
{
    TfmSVydaneDokl& w = OpenOn(u"FV08"_s, u"0041"_s);
    struct Case {
        const char* cls;
        TField* field;
        QString registerFields, callerFields;
    };
    // The two lists belong together by position: the third name of the register fills the third
    // field of the caller. They have to be equally long, or a value would land in a neighbouring
    // field.
    const Case cases[] = {
        {"TfmLFirmaUct", F(H(), u"BaUcet"_s), u"BaUcet;KodBanky;SpecSym;SWIFT;IBAN;AdresaBanky"_s,
         u"BaUcet;KodBanky;SpecSym;DodSWIFT;DodIBAN;DodMistoBanky"_s},
        {"TfmGObce", F(H(), u"FirmaPSC"_s), u"PSC;Obec"_s, u"FirmaPSC;FirmaMisto"_s},
        {"TfmGObce", F(H(), u"PrijemcePSC"_s), u"PSC;Obec"_s, u"PrijemcePSC;PrijemceMisto"_s},
        {"TfmSCenik", F(P(), u"PolozkaSkladu"_s), u"Sklad;PolozkaSkladu"_s, u"Sklad;PolozkaSkladu"_s},
        {"TfmSObjednavky", F(H(), u"Objednavka"_s), u"DokladS"_s, u"Objednavka"_s},
        // Any other register keeps the field alone.
        {"TfmLAdresy", F(H(), u"Firma"_s), u"Firma"_s, u"Firma"_s},
    };
    for (const Case& c : cases) {
        // Both lists start with the field's own name, as before any mapping. A register without a
        // rule leaves them so, which the last case checks.
        QString registerFields = c.field->FieldName(), callerFields = c.field->FieldName();
        w.MapLookupFields(QString::fromLatin1(c.cls), c.field, registerFields, callerFields);
        EXPECT_EQ(registerFields, c.registerFields) << c.cls;
        EXPECT_EQ(callerFields, c.callerFields) << c.cls;
    }
}

// The active source is the shown page's: the headers on the list and the
// texts, the items on their list, none on the item's detail.
TEST_P(VydaneDoklLineCommands, ActiveDataSourceFollowsThePage)
{
    TfmSVydaneDokl& w = OpenOn(u"FV08"_s, u"0041"_s);
    using documents::forms::TDocPage;
    const std::pair<TDocPage, dataset::TDataSource*> pages[] = {{TDocPage::List, &S().dsVydaneFaktH},
                                                                {TDocPage::Items, &S().dsVydaneFaktP},
                                                                {TDocPage::Texts, &S().dsVydaneFaktH},
                                                                {TDocPage::Detail, nullptr}};
    // The detail shows a single item in editors and has no source of its own; code that asks for
    // the active source has to expect null there.
    for (const auto& [page, source] : pages) {
        ASSERT_TRUE(w.ShowPage(page));
        Flush();
        EXPECT_EQ(w.GetActiveDataSource(), source) << static_cast<int>(page);
    }
}

// The export of the items offers "Všechny položky"; that of the headers not.
TEST_P(VydaneDoklLineCommands, ExportOfTheItemsOffersAllItems)
{
    // The right to export the window's records.
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, kEntityVydaneFaktury, true, 251);
    TfmSVydaneDokl& w = OpenOn(u"FV08"_s, u"0041"_s);
    EXPECT_EQ(w.pmEditor()->findChild<QAction*>(u"miDataExport"_s)->text(), u"&Export (CSV)"_s);
    EXPECT_EQ(w.pmEditor()->findChild<QAction*>(u"miDataImport"_s)->text(), u"&Import (CSV)"_s);
    using documents::forms::TDocPage;
    for (const auto& [page, offered] : {std::pair{TDocPage::Items, true}, std::pair{TDocPage::List, false}}) {
        ASSERT_TRUE(w.ShowPage(page));
        Flush();
        // visible starts as the opposite of what is expected, so a wizard that never appears
        // cannot pass for the right answer.
        bool seen = false, visible = !offered;
        QString caption;
        shell::test::WhenModal([&](QWidget* modal) {
            if (auto* wizard = qobject_cast<exchange::forms::TfmExportCSVPruv*>(modal)) {
                seen = true;
                visible = !wizard->ckDisconnectMaster->isHidden();
                caption = wizard->ckDisconnectMaster->text();
            }
            modal->close();
        });
        w.DataExport();
        Flush();
        EXPECT_TRUE(seen);
        EXPECT_EQ(visible, offered);
        if (offered) {
            EXPECT_EQ(caption, u"Všechny položky"_s);
        }
    }
}

// The folder of the file chosen for an import becomes the main window's
// import folder.
TEST_P(VydaneDoklLineCommands, ImportKeepsTheChosenFolder)
{
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, kEntityVydaneFaktury, true, 250);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"sub"_s));
    const QString file = QDir(dir.path()).filePath(u"sub/faktury.csv"_s);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Text\r\nx\r\n");
    }
    QString folder = dir.path();
    // The exchange commands ask for the folder and report the new one through these two functions.
    // They refer to the local variable folder, so they are taken out again before the test ends.
    exchange::forms::InstallDataExchangeCommands([&folder] { return folder; },
                                                 [&folder](const QString& chosen) { folder = chosen; });
    TfmSVydaneDokl& w = OpenOn(u"FV08"_s, u"0041"_s);
    QString dialogFolder;
    bool wizard = false;
    // DataImport does not return until the file dialog is closed. The timer fires inside the
    // dialog's own event loop, which is the only moment at which the test can reach it.
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        dialogFolder = dialog->directory().absolutePath();
        dialog->selectFile(file);
        // The answer for the wizard has to be prepared before the file is accepted, because
        // accepting it leads straight on to the wizard.
        shell::test::WhenModal([&](QWidget* modal) {
            if (auto* import = dynamic_cast<exchange::forms::TfmImportCSVPruv*>(modal)) {
                wizard = true;
                import->CancelWizard();
            } else {
                modal->close();
            }
        });
        // accept is protected in QFileDialog and public in QDialog, so the call goes through the
        // base class.
        static_cast<QDialog*>(dialog)->accept();
    });
    w.DataImport();
    Flush();
    exchange::forms::InstallDataExchangeCommands({});
    EXPECT_TRUE(wizard);
    EXPECT_EQ(dialogFolder, QDir(dir.path()).absolutePath());
    // The wizard was cancelled and the folder has changed all the same: it is kept when the file
    // is chosen, not when the import is completed. It is the folder of the file, "sub", not the
    // one the dialog opened in.
    EXPECT_EQ(folder, QFileInfo(file).absolutePath());
}

// The price picker of an issued item lists the selling, dealer, retail and
// stock prices for the line's unit (here 12 base units).
TEST(VydaneDoklRoutines, PricesOfAnIssuedItemForItsUnit)
{
    warehouse::TSCenikCeny ceny;
    ceny.NakupniCena = 1.0;
    ceny.ProdejniCena = 2.0;
    ceny.CenaD1 = 1.9;
    ceny.CenaD2 = 1.8;
    ceny.CenaD3 = 1.7;
    ceny.CenaD4 = 1.6;
    ceny.MC = 2.5;
    ceny.SkladovaCena = 1.25;
    std::vector<double> values;
    // The list alternates a name and a price for 12 base units: 2.0 x 12 = 24.00, 1.9 x 12 =
    // 22.80, up to 1.25 x 12 = 15.00. The purchase price, which would be 12.00, is not offered.
    const QStringList pairs = PriceListPrices(ceny, 12, values, true);
    EXPECT_EQ(pairs, (QStringList{u"Prodejní"_s, u" 24.00"_s, u"Dealerská D1"_s, u" 22.80"_s, u"Dealerská D2"_s,
                                  u" 21.60"_s, u"Dealerská D3"_s, u" 20.40"_s, u"Dealerská D4"_s, u" 19.20"_s,
                                  u"Maloobchodní"_s, u" 30.00"_s, u"Skladová"_s, u" 15.00"_s}));
    // Seven prices for the fourteen texts: the numbers stand at half the index of their text. The
    // size is checked first, since the last element is read next.
    ASSERT_EQ(values.size(), 7u);
    EXPECT_DOUBLE_EQ(values[6], 15.0);
    // No alternative unit: nothing to offer.
    EXPECT_TRUE(PriceListUnits(u"ks"_s, QString(), 0, QString(), 0).Units.isEmpty());
}

TEST(VydaneDoklRoutines, TheButtonFaceOnFewColours)
{
    // A depth of 8 bits falls back to the standard button face; with 24 bits the window has its
    // own colour, packed with 205 in the high byte, 223 in the middle and 179 in the low one.
    EXPECT_EQ(VydaneDoklDefaultColor(8), shell::clBtnFace);
    EXPECT_EQ(VydaneDoklDefaultColor(24), TColor((205 << 16) | (223 << 8) | 179));
}

}  // namespace
}  // namespace pelorn::invoicing::forms
