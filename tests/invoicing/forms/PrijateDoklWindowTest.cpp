// The received-invoices window, the module's window openers and the VAT
// correction, on a small VAT-paying company, through the real windows
// offscreen.
#include "invoicing/forms/QFSPrijateDokl.h"
#include "exchange/forms/QCsvCommands.h"
#include "exchange/forms/QFExportCSVPruv.h"
#include "exchange/forms/QFImportCSVPruv.h"
#include "invoicing/forms/QFSVydaneDokl.h"
#include "invoicing/forms/QFSIntrastat.h"
#include "invoicing/data/QSIntrastat.h"
#include "invoicing/forms/QFSUpravaDPH.h"
#include "invoicing/forms/QFSelect.h"
#include "invoicing/forms/QFSPoradi.h"
#include "invoicing/forms/QFVyberMnozinu.h"
#include "invoicing/forms/QFSSetupIntra.h"
#include "invoicing/forms/QSkladPickers.h"
#include "invoicing/forms/QSFormServices.h"

#include "warehouse/forms/WarehouseWindowTestSupport.h"

#include "data/DataModG.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGNotify.h"
#include "data/QGRegisters.h"
#include "data/QGShippedRegisters.h"
#include "data/tables/MakeTables.h"
#include "foundation/FExIniFiles.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "documents/data/DataModC.h"
#include "documents/forms/QFCPZ.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QLNavigator.h"
#include "platform/dataset/DataSetModel.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Storage.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFAbsDbTabs.h"
#include "framework/QFAskTestSupport.h"
#include "framework/QFormServices.h"
#include "framework/QFMsgList.h"
#include "framework/QFRecordList.h"

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <QGroupBox>
#include <QFile>
#include <QScopeGuard>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStandardItemModel>
#include <QTableWidget>
#include <QTreeView>
#include <QPushButton>
#include <QTabBar>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace pelorn::invoicing::forms {
namespace {

using namespace Qt::Literals::StringLiterals;
using dataset::TField;
using shell::test::Flush;

// A VAT-paying double-entry company in CZK with the received-invoice series
// "FP" and "FX", the general registers and the receivables and payables.
class PrijateDoklWindow : public warehouse::test::WarehouseWindowTest {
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
        // The shared program tables come with the installation of the base fixture: made again here,
        // their indexes would be rebuilt, and a server schema whose indexes changed is built anew for
        // the next test instead of being lent to it.
        data::SetGeneralDatabases(m_general.get(), &programDb());
        SetFirma({u"Mena"_s, u"DPHZaokMist"_s, u"ZaokCelkem"_s, u"ImplZpusobUctovani"_s}, {u"CZK"_s, 0, -2, u"N"_s});
        m_firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
        m_firma->SetOznaceni(u"ABC"_s);
        m_firma->SetPlatDPH(true);
        data::SetCurrentFirma(m_firma.get());
        AddSeries(u"FP"_s, u"0001"_s, u"PF"_s);
        AddSeries(u"FX"_s, u"0001"_s, u"PF"_s);
        // Series of ordinary invoices: a new invoice of the series is one.
        for (const QString& rada : {u"FP"_s, u"FX"_s})
            m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"LDOKLADY.DB"_s), {u"TypDokladu"_s}, {u"F"_s},
                                                  db::SqlBuilder::equals({u"Rada"_s}, {rada})));
        // The item kinds of the warehouse parameters and the domestic VAT type the item checks want.
        for (const QChar typ : u"ZVPOLSNQ"_s)
            Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"TypDPH"_s, u"SmerPlatby"_s}, {u"PF"_s + typ, u"PD"_s, u"V"_s});
        Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"TypDPH"_s, u"SmerPlatby"_s}, {u"NM"_s, u"PD"_s, u"V"_s});
        Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Nazev"_s, u"Kurz"_s, u"Mnozstvi"_s}, {u"CZK"_s, u"Koruna"_s, 1.0, 1.0});
        Insert(u"LSDPH.DB"_s, {u"TypDPH"_s, u"Plneni"_s}, {u"PD"_s, u"P"_s});
        m_ledger->taDoklRady.Refresh();
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
        m_previousView = data::SetErrorWarningListView(&m_discrepancies);
        // Both kinds open: the payable takes the fields the two kinds share.
        for (TFTable* t : {&S().taVydaneFaktH, &S().taVydaneFaktP, &S().taPrijateFaktH, &S().taPrijateFaktP})
            if (!t->Active())
                t->Open();
        m_main = std::make_unique<shell::test::TFakeMain>();
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            data::CurrentUser->SetRight(firmaId, kEntityPrijateFaktury, true, data::RightFull);
        GrantPosting(true);
        RegisterInvoicingFormsServices();
    }
    void TearDown() override
    {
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
    TFTable& H() { return S().taPrijateFaktH; }
    TFTable& P() { return S().taPrijateFaktP; }
    static TField* F(TFTable& t, const QString& name) { return t.FieldByName(name); }

    // A received invoice stored through the module.
    void NewInvoice(const QString& dokladS, const QString& typ = u"F"_s)
    {
        H().Insert();
        F(H(), u"DokladS"_s)->SetAsString(dokladS);
        F(H(), u"Druh"_s)->SetAsString(u"PFQ"_s);
        F(H(), u"TypDokladu"_s)->SetAsString(typ);
        const QDate date(2008, 3, 10);
        F(H(), u"KdyVyhotUD"_s)->SetValue(date);
        F(H(), u"KdyUskutUP"_s)->SetValue(date);
        F(H(), u"Mena"_s)->SetAsString(u"CZK"_s);
        F(H(), u"DatumDPH"_s)->SetValue(date);
        F(H(), u"TypDPH"_s)->SetAsString(u"PD"_s);
        F(H(), u"UcetDal"_s)->SetAsString(u"321000"_s);
        // Prices without VAT.
        F(H(), u"CenySDPH"_s)->SetAsBoolean(false);
        H().Post();
    }
    // An item of the current invoice stored through the module.
    void NewItem(double price, double rate)
    {
        P().Insert();
        F(P(), u"Text"_s)->SetAsString(u"Položka"_s);
        F(P(), u"Mnozstvi"_s)->SetAsFloat(1);
        F(P(), u"JednCena"_s)->SetAsFloat(price);
        F(P(), u"SazbaDPH"_s)->SetAsFloat(rate);
        P().Post();
    }
    TfmSPrijateDokl& Open()
    {
        ShowSPrijateDoklForm();
        Flush();
        return *fmSPrijateDokl;
    }
    void SelectSeries(shell::TfmAbsDbNvg& form, const QString& rada)
    {
        for (QTreeWidgetItemIterator it(form.twNavig()); *it; ++it)
            if (ledger::NodeRada(*it) == rada)
                form.twNavig()->setCurrentItem(*it);
    }
    // The default a grid gives on request ("Naplnit implicitně").
    static void FDBGrid1DefaultFor(TfmSPrijateDokl& w, TField* field)
    {
        ASSERT_TRUE(w.FDBGrid1()->OnDefaultDBValue);
        w.FDBGrid1()->OnDefaultDBValue(w.FDBGrid1(), field->DataSet(), field);
    }
    // EUR in a company that keeps foreign currencies.
    void AddCurrencies()
    {
        Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Nazev"_s, u"Kurz"_s, u"Mnozstvi"_s, u"EMU"_s},
               {u"EUR"_s, u"Euro"_s, 26.0, 1.0, true});
        SetFirma({u"PouzitCiziMeny"_s}, {true});
        m_ledger->taMeny.Refresh();
    }
    qint64 Count(const QString& table = u"SPFH.DB"_s)
    {
        db::SqlBuilder q;
        q.raw(u"select count(*) from "_s).ident(m_shared->requireTable(table));
        return m_shared->scalar(q).toLongLong();
    }
    qint64 CountItems(const QString& rada, const QString& cislo)
    {
        db::SqlBuilder q;
        q.raw(u"select count(*) from "_s).ident(m_shared->requireTable(u"SPFP.DB"_s));
        q.where(db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo}));
        return m_shared->scalar(q).toLongLong();
    }
    void GrantPosting(bool grant)
    {
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            data::CurrentUser->SetRight(firmaId, kEntityPrijateFaktury, grant, 260);
    }

    std::unique_ptr<db::Database> m_general;
    std::unique_ptr<data::TBoFirma> m_firma;
    std::unique_ptr<shell::test::TFakeMain> m_main;
    warehouse::test::ScriptedBoxes m_boxes;
    warehouse::test::RecordingDiscrepancies m_discrepancies;
    TMsgBoxHandler* m_previousBoxes = nullptr;
    data::TErrorWarningListView* m_previousView = nullptr;
};
PELORN_DATA_BOTH_ENGINES(PrijateDoklWindow);

// The CSV commands of received invoices: on the items the export and the
// import offer "Všechny položky" (the import with its hint), on the list
// neither does; the import starts in the remembered folder and keeps the
// folder of the chosen file.
TEST_P(PrijateDoklWindow, CsvImportAndExportOfItemsAndHeaders)
{
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        for (int right : {250, 251})
            data::CurrentUser->SetRight(firmaId, kEntityPrijateFaktury, true, right);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"sub"_s));
    const QString file = QDir(dir.path()).filePath(u"sub/prijate.csv"_s);
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Text\r\nx\r\n");
    }
    QString folder = dir.path();
    exchange::forms::InstallDataExchangeCommands([&folder] { return folder; },
                                                 [&folder](const QString& chosen) { folder = chosen; });
    const auto uninstall = qScopeGuard([] { exchange::forms::InstallDataExchangeCommands({}); });
    TfmSPrijateDokl& w = Open();
    SelectSeries(w, u"FP"_s);
    Flush();
    NewInvoice(u"FP0001"_s);
    using documents::forms::TDocPage;
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    NewItem(100, 19);
    EXPECT_EQ(w.pmEditor()->findChild<QAction*>(u"miDataExport"_s)->text(), u"&Export (CSV)"_s);
    EXPECT_EQ(w.pmEditor()->findChild<QAction*>(u"miDataImport"_s)->text(), u"&Import (CSV)"_s);
    for (const auto& [page, offered] : {std::pair{TDocPage::Items, true}, std::pair{TDocPage::List, false}}) {
        SCOPED_TRACE(offered ? "items" : "list");
        ASSERT_TRUE(w.ShowPage(page));
        // The commands work on the grid the user is in.
        TFDBGrid* grid = offered ? w.FDBGrid2() : w.FDBGrid1();
        w.activateWindow();
        grid->setFocus();
        Flush();
        ASSERT_EQ(w.GetActiveDataSource(), grid->DataSource());
        bool exported = false, exportOffers = !offered;
        QString exportCaption;
        shell::test::WhenModal([&](QWidget* modal) {
            if (auto* wizard = qobject_cast<exchange::forms::TfmExportCSVPruv*>(modal)) {
                exported = true;
                exportOffers = !wizard->ckDisconnectMaster->isHidden();
                exportCaption = wizard->ckDisconnectMaster->text();
            }
            modal->close();
        });
        w.DataExport();
        Flush();
        EXPECT_TRUE(exported);
        EXPECT_EQ(exportOffers, offered);

        bool imported = false, importOffers = !offered;
        QString importCaption, importHint, dialogFolder;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            ASSERT_NE(dialog, nullptr);
            dialogFolder = dialog->directory().absolutePath();
            dialog->selectFile(file);
            shell::test::WhenModal([&](QWidget* modal) {
                if (auto* wizard = dynamic_cast<exchange::forms::TfmImportCSVPruv*>(modal)) {
                    imported = true;
                    importOffers = !wizard->ckWithMaster->isHidden();
                    importCaption = wizard->ckWithMaster->text();
                    importHint = wizard->ckWithMaster->toolTip();
                    wizard->CancelWizard();
                } else {
                    modal->close();
                }
            });
            static_cast<QDialog*>(dialog)->accept();
        });
        w.DataImport();
        Flush();
        EXPECT_TRUE(imported);
        EXPECT_EQ(importOffers, offered);
        if (offered) {
            EXPECT_EQ(exportCaption, u"Všechny položky"_s);
            EXPECT_EQ(importCaption, u"Všechny položky"_s);
            EXPECT_EQ(importHint,
                      u"Zaškrtnutím umožníte importovat záznamy pouze k aktuálnímu dokladu, jinak "
                      u"proběhne import do všech dokladů"_s);
            EXPECT_EQ(dialogFolder, QDir(dir.path()).absolutePath());
        }
        EXPECT_EQ(folder, QFileInfo(file).absolutePath());
    }
    // Nothing was imported: the wizard was cancelled.
    EXPECT_EQ(Count(), 1);
    EXPECT_EQ(CountItems(u"FP"_s, u"0001"_s), 1);
}

// "v cenách s DPH" stands with the amounts, in sight without scrolling the
// header of the maximised window.
TEST_P(PrijateDoklWindow, PriceModeBoxIsInSightBesideTheTotals)
{
    TfmSPrijateDokl& w = Open();
    warehouse::test::MaximiseOnA1280x800Screen(*m_main, w);
    shell::test::SaveScreenshot(&w, u"received-invoices-maximised"_s);
    auto* box = w.findChild<QCheckBox*>(u"fdbchkCenySD"_s);
    ASSERT_NE(box, nullptr);
    const QGroupBox* group = qobject_cast<const QGroupBox*>(box->parentWidget());
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), u" Celkem "_s);
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->visibleRegion().boundingRect(), box->rect());
    EXPECT_GE(box->width(), box->sizeHint().width());
}

TEST_P(PrijateDoklWindow, OpensOnceWithItsTabsAndSeries)
{
    NewInvoice(u"FP0001"_s);
    EXPECT_FALSE(ShowSPrijateDoklForm());
    Flush();
    ASSERT_TRUE(fmSPrijateDokl);
    TfmSPrijateDokl& w = *fmSPrijateDokl;
    EXPECT_TRUE(ShowSPrijateDoklForm());
    EXPECT_EQ(w.windowTitle(), u"Přijaté faktury"_s);
    QStringList tabs;
    for (int i = 0; i < w.TabSet1()->count(); ++i)
        tabs << w.TabSet1()->tabText(i);
    EXPECT_EQ(tabs, (QStringList{u"&Seznam"_s, u"&Položky"_s, u"&Detail položky"_s, u"Položky &všech dokladů"_s,
                                 u"&Zaúčtování"_s}));
    ASSERT_GE(w.twNavig()->topLevelItemCount(), 1);
    EXPECT_EQ(w.twNavig()->topLevelItem(0)->text(0), u"Vše"_s);
    EXPECT_EQ(w.GetIniSection(), w.GetFormIniName() + u"-ABC"_s);
    shell::test::SaveScreenshot(&w, u"received-invoices-list"_s);
}

TEST_P(PrijateDoklWindow, PostingTabFollowsTheBooksAndTheRight)
{
    struct TCase {
        const char* Kind;
        bool Right;
        int Tabs;
    };
    for (const TCase& c : {TCase{"P", true, 5}, TCase{"P", false, 4}, TCase{"J", true, 4}}) {
        m_ledger->SetFirmaKind(QString::fromLatin1(c.Kind));
        GrantPosting(c.Right);
        TfmSPrijateDokl& w = Open();
        EXPECT_EQ(w.TabSet1()->count(), c.Tabs) << c.Kind << c.Right;
        // Single entry: no accounts nor posting mode in the header or items.
        const bool doubleEntry = QString::fromLatin1(c.Kind) == u"P"_s;
        EXPECT_EQ(!w.HeaderEdit(u"UcetMD"_s)->isHidden(), doubleEntry) << c.Kind;
        EXPECT_EQ(!w.HeaderEdit(u"ZpusobUctovani"_s)->isHidden(), doubleEntry) << c.Kind;
        EXPECT_EQ(!w.ItemEdit(u"UcetDal"_s)->isHidden(), doubleEntry) << c.Kind;
        shell::FreeForm(fmSPrijateDokl);
        Flush();
    }
}

TEST_P(PrijateDoklWindow, HouseholdClosesTheWindow)
{
    TfmSPrijateDokl& w = Open();
    m_ledger->SetFirmaKind(u"H"_s);
    w.FirmaChanged();
    Flush();
    EXPECT_FALSE(fmSPrijateDokl);
}

TEST_P(PrijateDoklWindow, RootAndSeriesLinkTheList)
{
    NewInvoice(u"FP0001"_s);
    NewInvoice(u"FX0001"_s);
    NewInvoice(u"FX0002"_s);
    TfmSPrijateDokl& w = Open();
    w.twNavig()->setCurrentItem(w.twNavig()->topLevelItem(0));
    EXPECT_EQ(H().RecordCount(), 3);
    // Two invoices marked at the root.
    for (const QString& d : {u"FX0001"_s, u"FP0001"_s}) {
        ASSERT_TRUE(H().Locate(u"DokladS"_s, d));
        H().MarkedRows().SetMarked(true);
    }
    SelectSeries(w, u"FX"_s);
    EXPECT_EQ(H().MasterSource(), &w.NavigatorSource());
    EXPECT_EQ(H().RecordCount(), 2);
    EXPECT_EQ(H().MarkedRows().Count(), 2);
    w.twNavig()->setCurrentItem(w.twNavig()->topLevelItem(0));
    EXPECT_EQ(H().MasterSource(), nullptr);
    EXPECT_EQ(H().RecordCount(), 3);
    // The marks are kept by key across both switches.
    EXPECT_EQ(H().MarkedRows().Count(), 2);
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FX0001"_s));
    EXPECT_TRUE(H().MarkedRows().IsMarked());
    SelectSeries(w, u"FP"_s);
    EXPECT_EQ(H().RecordCount(), 1);
}

TEST_P(PrijateDoklWindow, PagesPostAndLockTheHeaderWhileAnItemIsEdited)
{
    NewInvoice(u"FP0001"_s);
    EXPECT_EQ(Count(u"CPZ.DB"_s), 1);
    TfmSPrijateDokl& w = Open();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FP0001"_s));
    // Leaving the list stores the header's pending change.
    H().Edit();
    F(H(), u"Text"_s)->SetAsString(u"Nákup materiálu"_s);
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    EXPECT_EQ(H().State(), dataset::TDataSetState::dsBrowse);
    EXPECT_EQ(P().MasterSource(), &S().dsPrijateFaktH);
    EXPECT_FALSE(w.EditorsLocked());
    P().Insert();
    Flush();
    EXPECT_TRUE(w.EditorsLocked());
    EXPECT_FALSE(w.HeaderBox()->isEnabled());
    EXPECT_FALSE(w.twNavig()->isEnabled());
    P().Cancel();
    Flush();
    EXPECT_FALSE(w.EditorsLocked());
    EXPECT_TRUE(w.HeaderBox()->isEnabled());
    shell::test::SaveScreenshot(&w, u"received-invoices-items"_s);
    // The item's detail keeps the header locked.
    ASSERT_TRUE(w.ShowPage(TDocPage::Detail));
    EXPECT_FALSE(w.HeaderBox()->isEnabled());
    shell::test::SaveScreenshot(&w, u"received-invoices-detail"_s);
    ASSERT_TRUE(w.ShowPage(TDocPage::AllItems));
    EXPECT_TRUE(w.ItemsReadOnly());
    ASSERT_TRUE(w.ShowPage(TDocPage::Posting));
    ASSERT_TRUE(w.ShowPage(TDocPage::List));
    EXPECT_TRUE(w.HeaderBox()->isEnabled());
    EXPECT_EQ(F(H(), u"Text"_s)->AsString(), u"Nákup materiálu"_s);
}

// An item begun on the items page of a series without invoices starts the
// invoice it belongs to; taking the item back takes that unsaved invoice
// back too, and the header shows no invoice, as the series has none.
TEST_P(PrijateDoklWindow, CancelledFirstItemTakesBackTheInvoiceItStarted)
{
    NewInvoice(u"FP0001"_s);
    TfmSPrijateDokl& w = Open();
    SelectSeries(w, u"FX"_s);
    Flush();
    ASSERT_TRUE(H().IsEmpty());
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    auto* doklad = w.findChild<TFDBEdit*>(u"fedDokladS"_s);
    ASSERT_NE(doklad, nullptr);
    P().Insert();
    Flush();
    EXPECT_EQ(H().State(), dataset::TDataSetState::dsInsert);
    EXPECT_EQ(doklad->text(), u"FX0001"_s);
    P().Cancel();
    Flush();
    EXPECT_EQ(H().State(), dataset::TDataSetState::dsBrowse);
    EXPECT_TRUE(H().IsEmpty());
    EXPECT_TRUE(doklad->text().isEmpty()) << doklad->text().toStdString();
    EXPECT_EQ(Count(), 1);
    // An item taken back from a stored invoice leaves the invoice as it is,
    // and so does one whose invoice the user was changing.
    SelectSeries(w, u"FP"_s);
    Flush();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FP0001"_s));
    P().Insert();
    P().Cancel();
    EXPECT_EQ(H().State(), dataset::TDataSetState::dsBrowse);
    EXPECT_EQ(doklad->text(), u"FP0001"_s);
    H().Edit();
    F(H(), u"Text"_s)->SetAsString(u"Nákup"_s);
    P().Insert();
    P().Cancel();
    EXPECT_EQ(H().State(), dataset::TDataSetState::dsEdit);
    EXPECT_EQ(F(H(), u"Text"_s)->AsString(), u"Nákup"_s);
    H().Cancel();
}

// The price mode, the summary flag and the totals of an invoice follow its
// items as the data module says: the first item stored through the window
// makes them read-only at once, before any refresh.
TEST_P(PrijateDoklWindow, FirstItemLocksThePriceModeAtOnce)
{
    NewInvoice(u"FP0002"_s);
    NewInvoice(u"FP0001"_s);
    TfmSPrijateDokl& w = Open();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FP0001"_s));
    w.UpdateHeaderEditors();
    auto* box = w.findChild<QCheckBox*>(u"fdbchkCenySD"_s);
    auto* summary = w.findChild<QCheckBox*>(u"fdbSouhrny"_s);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(summary, nullptr);
    EXPECT_FALSE(S().HeaderAmountsFollowItems(true));
    EXPECT_TRUE(box->isEnabled());
    EXPECT_TRUE(summary->isEnabled());
    EXPECT_FALSE(w.HeaderEdit(u"ZaklDPHz"_s)->isReadOnly());
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    NewItem(1000.0, 19.0);
    EXPECT_TRUE(S().HeaderAmountsFollowItems(true));
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(summary->isEnabled());
    EXPECT_TRUE(w.HeaderEdit(u"ZaklDPHz"_s)->isReadOnly());
    ASSERT_TRUE(w.ShowPage(TDocPage::List));
    EXPECT_FALSE(box->isEnabled());
    // ...and they stay so when an edit of the header ends and when the
    // invoice is left and shown again.
    H().Edit();
    F(H(), u"Text"_s)->SetAsString(u"Nákup"_s);
    H().Post();
    Flush();
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(summary->isEnabled());
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FP0002"_s));
    Flush();
    EXPECT_TRUE(box->isEnabled());
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FP0001"_s));
    Flush();
    EXPECT_FALSE(box->isEnabled());
    EXPECT_FALSE(summary->isEnabled());
}

TEST_P(PrijateDoklWindow, TotalsAndCurrencyEditorsFollowTheInvoice)
{
    AddCurrencies();
    NewInvoice(u"FP0001"_s);
    TfmSPrijateDokl& w = Open();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FP0001"_s));
    w.UpdateHeaderEditors();
    EXPECT_FALSE(w.HeaderEdit(u"ZaklDPHz"_s)->isReadOnly());
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    NewItem(1000.0, 19.0);
    ASSERT_TRUE(w.ShowPage(TDocPage::List));
    H().Refresh();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FP0001"_s));
    w.UpdateHeaderEditors();
    EXPECT_TRUE(w.HeaderEdit(u"ZaklDPHz"_s)->isReadOnly());
    EXPECT_FALSE(w.findChild<QCheckBox*>(u"fdbchkCenySD"_s)->isEnabled());
    // Own currency: the own price is typed, the currency editors hidden.
    EXPECT_FALSE(w.ItemEdit(u"JednCena"_s)->isReadOnly());
    EXPECT_TRUE(w.ItemEdit(u"JednCenaC"_s)->parentWidget()->isHidden());
    // A foreign invoice: the foreign price is typed.
    H().Edit();
    F(H(), u"Mena"_s)->SetAsString(u"EUR"_s);
    w.UpdateItemDetailEditors();
    EXPECT_TRUE(w.ItemEdit(u"JednCena"_s)->isReadOnly());
    EXPECT_FALSE(w.ItemEdit(u"JednCenaC"_s)->isReadOnly());
    EXPECT_FALSE(w.ItemEdit(u"JednCenaC"_s)->parentWidget()->isHidden());
    H().Cancel();
    // The VAT and the currency pages in one place.
    ASSERT_TRUE(w.TabSetDPHMena()->isVisibleTo(&w));
    w.TabSetDPHMena()->setCurrentIndex(1);
    EXPECT_TRUE(w.paMena()->isVisibleTo(&w));
    EXPECT_FALSE(w.paDPH()->isVisibleTo(&w));
    shell::test::SaveScreenshot(&w, u"received-invoices-currency"_s);
    w.TabSetDPHMena()->setCurrentIndex(0);
    EXPECT_TRUE(w.paDPH()->isVisibleTo(&w));
    shell::test::SaveScreenshot(&w, u"received-invoices-vat"_s);
}

TEST_P(PrijateDoklWindow, MenuStateFollowsTheInvoice)
{
    struct TCase {
        const char* Name;
        const char* Kind;
        const char* Typ;
        const char* Uctovano;
        bool Zauctovat, Zrusit, Otevrit;
    };
    const TCase cases[] = {
        {"invoice not posted", "P", "F", "N", true, false, false},
        {"credit note posted", "P", "D", "A", false, true, true},
        {"hand-changed posting", "P", "F", "R", false, true, true},
        {"proforma", "P", "P", "N", false, false, false},
        {"single entry", "J", "F", "N", false, false, false},
    };
    NewInvoice(u"FP0001"_s);
    for (const TCase& c : cases) {
        m_ledger->SetFirmaKind(QString::fromLatin1(c.Kind));
        TfmSPrijateDokl& w = Open();
        ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FP0001"_s));
        H().Edit();
        F(H(), u"TypDokladu"_s)->SetAsString(QString::fromLatin1(c.Typ));
        F(H(), u"Uctovano"_s)->SetAsString(QString::fromLatin1(c.Uctovano));
        w.UpdateCommands();
        EXPECT_EQ(w.Command(u"miZauctovat"_s)->isVisible(), c.Zauctovat) << c.Name;
        EXPECT_EQ(w.Command(u"miZrusitZauct"_s)->isVisible(), c.Zrusit) << c.Name;
        EXPECT_EQ(w.Command(u"miOtevritZauct"_s)->isVisible(), c.Otevrit) << c.Name;
        // Without items the VAT correction is offered but disabled.
        EXPECT_TRUE(w.Command(u"miUpravSazby"_s)->isVisible()) << c.Name;
        EXPECT_FALSE(w.Command(u"miUpravSazby"_s)->isEnabled()) << c.Name;
        // The stock receipt and the order open once their windows exist.
        EXPECT_FALSE(w.Command(u"miPrijemka"_s)->isVisible()) << c.Name;
        H().Cancel();
        shell::FreeForm(fmSPrijateDokl);
        Flush();
    }
}

TEST_P(PrijateDoklWindow, EnterSkipsWhatTheInvoiceDoesNotNeed)
{
    TfmSPrijateDokl& w = Open();
    H().Insert();
    QWidget* next = nullptr;
    // No VAT date: past the VAT table to the total.
    w.HeaderEdit(u"DatumDPH"_s)->OnKeyEnterPress(w.HeaderEdit(u"DatumDPH"_s), next);
    EXPECT_EQ(next, w.HeaderEdit(u"CelkemVlastni"_s));
    F(H(), u"DatumDPH"_s)->SetValue(QDate(2008, 3, 1));
    next = nullptr;
    w.HeaderEdit(u"DatumDPH"_s)->OnKeyEnterPress(w.HeaderEdit(u"DatumDPH"_s), next);
    EXPECT_EQ(next, nullptr);
    // A partner without a name: to the accounts.
    next = nullptr;
    w.HeaderEdit(u"FirmaJmeno"_s)->OnKeyEnterPress(w.HeaderEdit(u"FirmaJmeno"_s), next);
    EXPECT_EQ(next, w.HeaderEdit(u"UcetMD"_s));
    // An unknown partner stays on the address.
    F(H(), u"Firma"_s)->SetAsString(u"NIKDO"_s);
    next = nullptr;
    w.HeaderEdit(u"Firma"_s)->OnKeyEnterPress(w.HeaderEdit(u"Firma"_s), next);
    EXPECT_EQ(next, nullptr);
    H().Cancel();
}

// Answers the record lists shown while it lives: their captions and row
// counts noted, the row Pick taken with OK.
class TRecordListAnswer : public QObject {
public:
    explicit TRecordListAnswer(int pick) : m_pick(pick) { qApp->installEventFilter(this); }
    ~TRecordListAnswer() override { qApp->removeEventFilter(this); }
    QStringList Captions;
    QList<int> Rows;
    // The first column of every row of the last list, and its column heads.
    QStringList Firsts, Heads;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* form = qobject_cast<shell::TfmRecordList*>(watched);
        if (form && event->type() == QEvent::Show) {
            Captions << form->windowTitle();
            QPointer<shell::TfmRecordList> guard(form);
            QTimer::singleShot(0, this, [this, guard] {
                if (!guard)
                    return;
                QAbstractItemModel* model = guard->FDBGrid1->model();
                Rows << model->rowCount();
                Firsts.clear();
                for (int r = 0; r < model->rowCount(); ++r)
                    Firsts << model->index(r, 0).data().toString().trimmed();
                Heads.clear();
                for (int c = 0; c < model->columnCount(); ++c)
                    Heads << model->headerData(c, Qt::Horizontal).toString();
                guard->FDBGrid1->setCurrentIndex(guard->FDBGrid1->model()->index(m_pick, 0));
                guard->btOK->click();
            });
        }
        return false;
    }

private:
    int m_pick;
};

// Ctrl+Tab in the supplier's fields of the header: the supplier's other
// receivables and payables, the supplier's accounts (not on a credit note)
// and the supplier's further addresses, each filling the fields that belong
// together; on the items of all invoices only a message.
TEST_P(PrijateDoklWindow, HeaderLookupsOfTheSupplier)
{
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s, u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s},
           {u"DOD"_s, u"Dodavatel s.r.o."_s, u"111-222"_s, u"0100"_s, u"7"_s});
    Insert(u"LADRUCT.DB"_s, {u"Firma"_s, u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s},
           {u"DOD"_s, u"333-444"_s, u"0300"_s, u"9"_s});
    Insert(u"LADRADR.DB"_s, {u"Firma"_s, u"Ulice"_s, u"PSC"_s, u"Misto"_s, u"Oddeleni"_s},
           {u"DOD"_s, u"Skladová 5"_s, u"60200"_s, u"Brno"_s, u"Sklad"_s});
    // Another document of the supplier and one of somebody else.
    Insert(u"CPZ.DB"_s, {u"DokladS"_s, u"DoklSRada"_s, u"DoklSCislo"_s, u"Firma"_s, u"KdyVystaveno"_s, u"Text"_s},
           {u"FP0099"_s, u"FP"_s, u"0099"_s, u"DOD"_s, QDate(2008, 2, 1), u"Dřívější"_s});
    Insert(u"CPZ.DB"_s, {u"DokladS"_s, u"DoklSRada"_s, u"DoklSCislo"_s, u"Firma"_s, u"KdyVystaveno"_s, u"Text"_s},
           {u"FP0098"_s, u"FP"_s, u"0098"_s, u"JINY"_s, QDate(2008, 2, 2), u"Cizí"_s});
    // The receivables and payables name the related documents' columns.
    auto documentsModule = std::make_unique<documents::TdmC>();
    QString error;
    ASSERT_TRUE(documentsModule->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
    documentsModule->taPZ.FieldByName(u"KdyVystaveno"_s)->SetDisplayLabel(u"Vystaveno dne"_s);
    NewInvoice(u"FP0001"_s);
    TfmSPrijateDokl& w = Open();
    m_main->Window.show();
    w.ShowAndActivate();
    Flush();
    H().Refresh();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FP0001"_s));
    H().Edit();
    F(H(), u"Firma"_s)->SetAsString(u"DOD"_s);
    // The focus in an editor of the window, active again after a list.
    const auto focusOn = [&w](QWidget* control) {
        w.activateWindow();
        Flush();
        control->setFocus();
        Flush();
        ASSERT_EQ(QApplication::focusWidget(), control);
    };

    {
        TRecordListAnswer answer(0);
        focusOn(w.HeaderEdit(u"SouvisejiciDoklad"_s));
        EXPECT_TRUE(w.OpenFieldLookup());
        Flush();
        EXPECT_EQ(answer.Captions, QStringList{u"Související pohledávky a závazky"_s});
        EXPECT_EQ(answer.Rows, QList<int>{1});
        ASSERT_GE(answer.Heads.size(), 3);
        EXPECT_EQ(answer.Heads[2], u"Vystaveno dne"_s);
        EXPECT_EQ(F(H(), u"SouvisejiciDoklad"_s)->AsString(), u"FP0099"_s);
    }
    {
        // The address book's account first, then the further accounts.
        TRecordListAnswer answer(1);
        focusOn(w.HeaderEdit(u"BaUcet"_s));
        EXPECT_TRUE(w.OpenFieldLookup());
        Flush();
        EXPECT_EQ(answer.Captions, QStringList{u"Vyberte účet firmy DOD Dodavatel s.r.o."_s});
        EXPECT_EQ(answer.Rows, QList<int>{2});
        EXPECT_EQ(F(H(), u"BaUcet"_s)->AsString(), u"333-444"_s);
        EXPECT_EQ(F(H(), u"KodBanky"_s)->AsString(), u"0300"_s);
        EXPECT_EQ(F(H(), u"SpecSym"_s)->AsString(), u"9"_s);
    }
    {
        TRecordListAnswer answer(0);
        focusOn(w.HeaderEdit(u"FirmaUlice"_s));
        EXPECT_TRUE(w.OpenFieldLookup());
        Flush();
        EXPECT_EQ(answer.Captions, QStringList{u"Upřesněte adresu firmy:  DOD Dodavatel s.r.o."_s});
        EXPECT_EQ(F(H(), u"FirmaUlice"_s)->AsString(), u"Skladová 5"_s);
        EXPECT_EQ(F(H(), u"FirmaPSC"_s)->AsString(), u"60200"_s);
        EXPECT_EQ(F(H(), u"FirmaMisto"_s)->AsString(), u"Brno"_s);
        EXPECT_EQ(F(H(), u"FirmaOddeleni"_s)->AsString(), u"Sklad"_s);
    }
    {
        // A credit note's account and a related document without a supplier
        // are no lists of the window.
        TRecordListAnswer answer(0);
        F(H(), u"TypDokladu"_s)->SetAsString(u"D"_s);
        focusOn(w.HeaderEdit(u"BaUcet"_s));
        w.OpenFieldLookup();
        F(H(), u"Firma"_s)->SetAsString(QString());
        focusOn(w.HeaderEdit(u"SouvisejiciDoklad"_s));
        w.OpenFieldLookup();
        Flush();
        EXPECT_EQ(answer.Captions, QStringList());
    }
    H().Cancel();
    // The items of all invoices are only read.
    using documents::forms::TDocPage;
    ASSERT_TRUE(w.ShowPage(TDocPage::AllItems));
    focusOn(w.FDBGrid2());
    m_boxes.shown.clear();
    EXPECT_TRUE(w.OpenFieldLookup());
    EXPECT_EQ(m_boxes.shown,
              QStringList{u"Přijaté faktury: Navigátor nelze použít pokud není povolen zápis do údaje"_s});
}

// The payable and the journal lines of an invoice that has none: the
// warnings say so; an invoice's payable is found by its series and number.
TEST_P(PrijateDoklWindow, PayableAndJournalOfAnInvoiceNotThere)
{
    const QStringList header{u"DokladS"_s,  u"DoklSRada"_s,  u"DoklSCislo"_s, u"TypDokladu"_s,
                             u"Druh"_s,     u"KdyVyhotUD"_s, u"KdyUskutUP"_s, u"Mena"_s,
                             u"Uctovano"_s, u"Ukonceno"_s,   u"Stornovano"_s};
    for (const char* cislo : {"0007", "0008"})
        Insert(u"SPFH.DB"_s, header,
               {u"FP"_s + QString::fromLatin1(cislo), u"FP"_s, QString::fromLatin1(cislo), u"F"_s, u"PFQ"_s,
                QDate(2008, 3, 10), QDate(2008, 3, 10), u"CZK"_s, u"N"_s, false, false});
    Insert(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Celkem"_s},
           {u"FP"_s, u"0008"_s, u"FP0008"_s, 121.0});
    auto documentsModule = std::make_unique<documents::TdmC>();
    QString error;
    ASSERT_TRUE(documentsModule->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
    TfmSPrijateDokl& w = Open();
    const auto close = qScopeGuard([&documentsModule] {
        if (documents::forms::fmCPZ)
            shell::FreeForm(documents::forms::fmCPZ);
        Flush();
        documentsModule.reset();
    });
    H().Refresh();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FP0007"_s));
    m_boxes.shown.clear();
    w.OpenPZ();
    Flush();
    EXPECT_EQ(m_boxes.shown, QStringList{u"Přijaté faktury: V agendě Pohledávky a závazky není odpovídající záznam"_s});
    m_boxes.shown.clear();
    w.OpenPosting(false);
    EXPECT_EQ(m_boxes.shown,
              QStringList{u"Přijaté faktury: Nelze otevřít zaúčtování. Doklad nebyl dosud zaúčtován."_s});

    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FP0008"_s));
    m_boxes.shown.clear();
    w.OpenPZ();
    Flush();
    EXPECT_EQ(m_boxes.shown, QStringList());
    EXPECT_EQ(documentsModule->taPZ.FieldByName(u"DokladS"_s)->AsString(), u"FP0008"_s);
}

// Enter on "v cenách s DPH" of an invoice being added goes to the
// designation, where the next invoice starts; on an invoice being changed
// it moves on as everywhere.
TEST_P(PrijateDoklWindow, EnterOnThePriceModeOfANewInvoiceGoesToTheDesignation)
{
    NewInvoice(u"FP0001"_s);
    TfmSPrijateDokl& w = Open();
    m_main->Window.show();
    w.ShowAndActivate();
    Flush();
    auto* box = w.findChild<QWidget*>(u"fdbchkCenySD"_s);
    ASSERT_NE(box, nullptr);
    TFDBEdit* designation = w.HeaderEdit(u"DokladS"_s);
    ASSERT_NE(designation, nullptr);
    for (const bool adding : {true, false}) {
        SCOPED_TRACE(adding ? "adding" : "changing");
        H().Refresh();
        ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FP0001"_s));
        if (adding)
            H().Insert();
        else
            H().Edit();
        Flush();
        box->setFocus();
        Flush();
        ASSERT_EQ(QApplication::focusWidget(), box);
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
        Flush();
        EXPECT_EQ(QApplication::focusWidget() == designation, adding);
        H().Cancel();
    }
}

// The windows left open at the last exit come back at the start while a
// company is open; those not left open stay closed, and without a company
// none opens.
TEST_P(PrijateDoklWindow, StartUpReopensTheWindowsLeftOpen)
{
    const QString file = m_dir.filePath(u"startup.ini"_s);
    const auto reopen = [&file](bool receivedLeftOpen) {
        TExIniFile ini(file);
        ini.WriteBool(u"StartUp"_s, u"TfmSPrijateDokl"_s, receivedLeftOpen);
        ini.WriteBool(u"StartUp"_s, u"TfmSVydaneDokl"_s, false);
        ReopenSFormsAtStartUp(ini);
        Flush();
    };
    reopen(false);
    EXPECT_TRUE(fmSPrijateDokl.isNull());
    data::SetCurrentFirma(nullptr);
    reopen(true);
    EXPECT_TRUE(fmSPrijateDokl.isNull());
    data::SetCurrentFirma(m_firma.get());
    reopen(true);
    EXPECT_FALSE(fmSPrijateDokl.isNull());
    EXPECT_TRUE(fmSVydaneDokl.isNull());
}

// The movement types of one kind offered for picking (the year-end
// closing asks for one): only the types of that kind are listed and the
// chosen one's code is the answer.
TEST_P(PrijateDoklWindow, MovementTypesOfAKindArePicked)
{
    const QString table = S().taTypyPoh.TableName();
    const QStringList fields{u"TypPohybu"_s, u"Nazev"_s, u"Prijem"_s, u"Prevod"_s, u"PocStav"_s};
    Insert(table, fields, {u"ZZ1"_s, u"Převod zkušební"_s, false, true, false});
    Insert(table, fields, {u"ZZ2"_s, u"Příjem zkušební"_s, true, false, false});
    QString typ = u"x"_s;
    TRecordListAnswer answer(0);
    EXPECT_TRUE(PickStockMovementType(u"Vyberte typ pohybu"_s, false, true, false, typ));
    Flush();
    EXPECT_EQ(answer.Captions, QStringList{u"Vyberte typ pohybu"_s});
    EXPECT_TRUE(answer.Firsts.contains(u"ZZ1"_s)) << answer.Firsts.join(u' ').toStdString();
    EXPECT_FALSE(answer.Firsts.contains(u"ZZ2"_s)) << answer.Firsts.join(u' ').toStdString();
    ASSERT_FALSE(answer.Firsts.isEmpty());
    EXPECT_EQ(typ, answer.Firsts.first());
}

// A register value taken into the supplier's code: a supplier the address
// book knows sends the focus past its address to the cost centre; an
// unknown one, a value taken into another editor, or an empty VAT date
// whose total in the invoice's currency is not in sight (the VAT page is
// shown) leave the focus where the framework sends it.
TEST_P(PrijateDoklWindow, RegisterValueOfAKnownSupplierSkipsItsAddress)
{
    SetFirma({u"Strediska"_s}, {true});
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"DOD"_s, u"Dodavatel s.r.o."_s});
    NewInvoice(u"FP0001"_s);
    TfmSPrijateDokl& w = Open();
    m_main->Window.show();
    w.ShowAndActivate();
    Flush();
    H().Refresh();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FP0001"_s));
    H().Edit();
    TFDBEdit* stredisko = w.HeaderEdit(u"Stredisko"_s);
    ASSERT_TRUE(stredisko && stredisko->isVisibleTo(&w));
    struct TCase {
        const char* What;
        const char* Firma;
        const char* Focus;
        bool EmptyVatDate;
        bool Moves;
    };
    const TCase cases[] = {
        {"known supplier", "DOD", "Firma", false, true},
        {"unknown supplier", "NIKDO", "Firma", false, false},
        {"another editor", "DOD", "Text", false, false},
        {"empty VAT date", "DOD", "DatumDPH", true, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.What);
        F(H(), u"Firma"_s)->SetAsString(QString::fromLatin1(c.Firma));
        if (c.EmptyVatDate)
            F(H(), u"DatumDPH"_s)->SetValue(QVariant());
        w.HeaderEdit(QString::fromLatin1(c.Focus))->setFocus();
        Flush();
        ASSERT_EQ(QApplication::focusWidget(), w.HeaderEdit(QString::fromLatin1(c.Focus)));
        QWidget* next = w.HeaderEdit(u"FirmaNazev"_s);
        TField* field = F(H(), u"FirmaNazev"_s);
        w.AfterLookupAccepted(next, field);
        EXPECT_EQ(next, c.Moves ? static_cast<QWidget*>(stredisko) : w.HeaderEdit(u"FirmaNazev"_s));
        EXPECT_EQ(field, c.Moves ? F(H(), u"Stredisko"_s) : F(H(), u"FirmaNazev"_s));
    }
    H().Cancel();
}

TEST_P(PrijateDoklWindow, AltKeysAreConsumedAndFocusTheirPage)
{
    TfmSPrijateDokl& w = Open();
    m_main->Window.show();
    w.ShowAndActivate();
    QKeyEvent altS(QEvent::KeyPress, Qt::Key_S, Qt::AltModifier);
    altS.ignore();
    w.FormKeyDown(&altS);
    EXPECT_TRUE(altS.isAccepted());
    // Alt+Z on the list is consumed without moving anywhere.
    QKeyEvent altZ(QEvent::KeyPress, Qt::Key_Z, Qt::AltModifier);
    altZ.ignore();
    w.FormKeyDown(&altZ);
    EXPECT_TRUE(altZ.isAccepted());
    EXPECT_EQ(w.CurrentPage(), TDocPage::List);
    QKeyEvent ctrlS(QEvent::KeyPress, Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    ctrlS.ignore();
    w.FormKeyDown(&ctrlS);
    EXPECT_FALSE(ctrlS.isAccepted());
}

TEST_P(PrijateDoklWindow, RememberedValuesAreDefaultsAndSettings)
{
    NewInvoice(u"FP0001"_s);
    TfmSPrijateDokl& w = Open();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FP0001"_s));
    H().Edit();
    F(H(), u"Druh"_s)->SetAsString(u"NM"_s);
    F(H(), u"Text"_s)->SetAsString(u"Materiál"_s);
    H().Post();
    EXPECT_EQ(PrijateDoklLast().Druh, u"NM"_s);
    H().Insert();
    // "Naplnit implicitně" on the header's kind and text.
    FDBGrid1DefaultFor(w, F(H(), u"Druh"_s));
    EXPECT_EQ(F(H(), u"Druh"_s)->AsString(), u"NM"_s);
    H().Cancel();
    // Two warehouses: the last one used; one: always that one.
    PrijateDoklLast().Sklad = u"00002"_s;
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    P().Insert();
    FDBGrid1DefaultFor(w, F(P(), u"Sklad"_s));
    EXPECT_EQ(F(P(), u"Sklad"_s)->AsString(), u"00002"_s);
    P().Cancel();
    db::SqlBuilder del;
    del.raw(u"delete from "_s).ident(m_shared->requireTable(u"SSKLADY.DB"_s));
    del.where(db::SqlBuilder::equals({u"Sklad"_s}, {u"00002"_s}));
    m_shared->exec(del);
    P().Insert();
    FDBGrid1DefaultFor(w, F(P(), u"Sklad"_s));
    EXPECT_EQ(F(P(), u"Sklad"_s)->AsString(), u"00001"_s);
    P().Cancel();
    ASSERT_TRUE(w.ShowPage(TDocPage::List));
    const QString file = w.GetIniFileName();
    const QString section = w.GetIniSection();
    {
        TExIniFile ini(file);
        w.WriteSettings(ini);
        ini.UpdateFile();
    }
    shell::FreeForm(fmSPrijateDokl);
    Flush();
    TExIniFile ini(file);
    EXPECT_EQ(ini.ReadString(section, u"LastDruh"_s, QString()), u"NM"_s);
    EXPECT_EQ(ini.ReadString(section, u"LastText"_s, QString()), u"Materiál"_s);
    // The warehouse last taken: the one the default gave.
    EXPECT_EQ(ini.ReadString(section, u"Sklad"_s, QString()), u"00001"_s);
}

TEST_P(PrijateDoklWindow, VatCorrectionKeepsTheDifference)
{
    NewInvoice(u"FP0001"_s);
    NewItem(1000.0, 19.0);
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FP0001"_s));
    H().Refresh();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FP0001"_s));
    ASSERT_DOUBLE_EQ(F(H(), u"DPHz"_s)->AsFloat(), 190.0);
    // Unchanged amounts: nothing stored, nothing recounted.
    EXPECT_FALSE(S().CorrectPrijateFaktVat(190.0, F(H(), u"DPHs"_s)->AsFloat()));
    ASSERT_TRUE(S().CorrectPrijateFaktVat(189.99, F(H(), u"DPHs"_s)->AsFloat()));
    EXPECT_DOUBLE_EQ(Value(u"SPFH.DB"_s, u"UpravDPHz"_s, {u"DokladS"_s}, {u"FP0001"_s}).toDouble(), -0.01);
    EXPECT_DOUBLE_EQ(Value(u"SPFH.DB"_s, u"DPHz"_s, {u"DokladS"_s}, {u"FP0001"_s}).toDouble(), 189.99);
    ASSERT_TRUE(S().CorrectPrijateFaktVat(190.0, F(H(), u"DPHs"_s)->AsFloat()));
    EXPECT_DOUBLE_EQ(Value(u"SPFH.DB"_s, u"UpravDPHz"_s, {u"DokladS"_s}, {u"FP0001"_s}).toDouble(), 0.0);
    EXPECT_DOUBLE_EQ(Value(u"SPFH.DB"_s, u"DPHz"_s, {u"DokladS"_s}, {u"FP0001"_s}).toDouble(), 190.0);
    EXPECT_TRUE(S().InvoiceCheckSwitches.PFHChecksOn);
    // An invoice without items does nothing.
    NewInvoice(u"FP0002"_s);
    EXPECT_FALSE(S().PrijateFaktVatCorrection().Applies);
    EXPECT_FALSE(S().CorrectPrijateFaktVat(100.0, 0.0));
}

TEST_P(PrijateDoklWindow, DispatcherServesTheModuleAndHandsOn)
{
    bool wasOpen = true, found = false;
    // Closed and not asked to open: nothing, but the class is the module's.
    EXPECT_EQ(OpenSFormByClassName(u"TfmSPrijateDokl"_s, wasOpen, false, found), nullptr);
    EXPECT_FALSE(wasOpen);
    EXPECT_TRUE(found);
    shell::TfmAbs* form = OpenSFormByClassName(u"tfmsprijatedokl"_s, wasOpen, true, found);
    Flush();
    EXPECT_EQ(form, fmSPrijateDokl.data());
    EXPECT_NE(form, nullptr);
    EXPECT_FALSE(wasOpen);
    EXPECT_TRUE(found);
    EXPECT_EQ(OpenSFormByClassName(u"TFMSPRIJATEDOKL"_s, wasOpen, true, found), form);
    EXPECT_TRUE(wasOpen);
    // "IDE" names no window.
    EXPECT_EQ(OpenSFormByClassName(u"IDE"_s, wasOpen, true, found), nullptr);
    EXPECT_TRUE(found);
    EXPECT_FALSE(wasOpen);
    // Another module's class goes on along the chain; none answers here.
    EXPECT_EQ(OpenSFormByClassName(u"TfmCDenik"_s, wasOpen, false, found), nullptr);
    EXPECT_FALSE(found);
    // The program's chain finds the window through the module.
    EXPECT_EQ(shell::FindModuleFormByClassName(u"TfmSPrijateDokl"_s, false), form);
    // The data rules see the window open.
    ASSERT_NE(warehouse::SkladWindowHooks(), nullptr);
    EXPECT_TRUE(warehouse::SkladWindowHooks()->WindowExists(u"TfmSPrijateDokl"_s));
    EXPECT_FALSE(warehouse::SkladWindowHooks()->WindowExists(u"TfmSVydaneDokl"_s));
}

TEST_P(PrijateDoklWindow, InvoiceByDesignation)
{
    NewInvoice(u"FP0001"_s);
    NewInvoice(u"FX0001"_s);
    // The agenda's letter case counts; nothing opens.
    EXPECT_FALSE(ShowSInvoiceByDoklad(u"pf"_s, u"FX0001"_s));
    EXPECT_FALSE(fmSPrijateDokl);
    EXPECT_FALSE(ShowSInvoiceByDoklad(u"VF"_s, u"FX0001"_s));
    ASSERT_TRUE(ShowSInvoiceByDoklad(u"PF"_s, u"FX0001"_s));
    ASSERT_TRUE(fmSPrijateDokl);
    EXPECT_EQ(F(H(), u"DokladS"_s)->AsString(), u"FX0001"_s);
    EXPECT_EQ(fmSPrijateDokl->twNavig()->currentItem(), fmSPrijateDokl->twNavig()->topLevelItem(0));
    // A series selected before does not hide the invoice.
    SelectSeries(*fmSPrijateDokl, u"FP"_s);
    ASSERT_TRUE(ShowSInvoiceByDoklad(u"PF"_s, u"FX0001"_s));
    EXPECT_EQ(F(H(), u"DokladS"_s)->AsString(), u"FX0001"_s);
    EXPECT_FALSE(ShowSInvoiceByDoklad(u"PF"_s, u"fx0001"_s));
}

TEST_P(PrijateDoklWindow, InvoiceTemplatesMakeNewInvoicesOfTheSeries)
{
    NewInvoice(u"FP0001"_s);
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FP0001"_s));
    H().Edit();
    F(H(), u"Text"_s)->SetAsString(u"Nájem"_s);
    F(H(), u"DatumSpl"_s)->SetValue(QDate(2008, 4, 10));
    F(H(), u"SouvisejiciDoklad"_s)->SetAsString(u"X1"_s);
    H().Post();
    TfmSPrijateDokl& w = Open();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FP0001"_s));
    const QString header = w.GetRecordAsTemplate();
    EXPECT_TRUE(header.startsWith(u"Recs=0\r"_s)) << header.left(20).toStdString();
    // At the root an invoice template is refused.
    w.twNavig()->setCurrentItem(w.twNavig()->topLevelItem(0));
    m_boxes.shown.clear();
    w.ApplyTemplateText(header);
    EXPECT_EQ(m_boxes.shown, QStringList{u"Přijaté faktury: Nový doklad podle vzoru lze uložit pouze do konkrétní "
                                         u"řady dokladů. Vyberte řadu v obsahu (Alt+B)."_s});
    EXPECT_EQ(Count(), 1);
    SelectSeries(w, u"FP"_s);
    w.ApplyTemplateText(header);
    w.ApplyTemplateText(header);
    EXPECT_EQ(Count(), 3);
    const QDate today = QDate::currentDate();
    for (const char* d : {"FP0002", "FP0003"}) {
        const QString dokladS = QString::fromLatin1(d);
        EXPECT_EQ(Value(u"SPFH.DB"_s, u"Text"_s, {u"DokladS"_s}, {dokladS}).toString(), u"Nájem"_s) << d;
        EXPECT_EQ(Value(u"SPFH.DB"_s, u"ParZnak"_s, {u"DokladS"_s}, {dokladS}).toString(), dokladS) << d;
        EXPECT_EQ(Value(u"SPFH.DB"_s, u"KdyVyhotUD"_s, {u"DokladS"_s}, {dokladS}).toDate(), today) << d;
        EXPECT_EQ(Value(u"SPFH.DB"_s, u"KdyUskutUP"_s, {u"DokladS"_s}, {dokladS}).toDate(), today) << d;
        EXPECT_TRUE(Value(u"SPFH.DB"_s, u"SouvisejiciDoklad"_s, {u"DokladS"_s}, {dokladS}).toString().isEmpty()) << d;
        EXPECT_NE(Value(u"SPFH.DB"_s, u"DatumSpl"_s, {u"DokladS"_s}, {dokladS}).toDate(), QDate(2008, 4, 10)) << d;
    }
}

TEST_P(PrijateDoklWindow, TemplatesCarryItemsWithFreshKeys)
{
    NewInvoice(u"FP0001"_s);
    TfmSPrijateDokl& w = Open();
    SelectSeries(w, u"FP"_s);
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FP0001"_s));
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    NewItem(100.0, 19.0);
    NewItem(50.0, 9.0);
    ASSERT_TRUE(w.ShowPage(TDocPage::List));
    H().Refresh();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FP0001"_s));
    const QString text = S().PrijateFaktTemplateText(false);
    EXPECT_TRUE(text.startsWith(u"Recs=2\r"_s));
    EXPECT_TRUE(text.contains(u"\r@2Text=Položka"_s));
    w.ApplyTemplateText(text);
    EXPECT_EQ(CountItems(u"FP"_s, u"0002"_s), 2);
    EXPECT_EQ(Value(u"SPFH.DB"_s, u"PocetPolozek"_s, {u"DokladS"_s}, {u"FP0002"_s}).toInt(), 2);
    // Fresh keys: four items with four keys.
    db::SqlBuilder keys;
    keys.raw(u"select count(distinct "_s)
        .ident(u"Klic"_s)
        .raw(u") from "_s)
        .ident(m_shared->requireTable(u"SPFP.DB"_s));
    EXPECT_EQ(m_shared->scalar(keys).toInt(), 4);
    // An item template twice: two more items with their own keys.
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FP0001"_s));
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    ASSERT_FALSE(P().IsEmpty());
    const QString item = S().PrijateFaktTemplateText(true);
    ASSERT_TRUE(item.startsWith(u"@#13"_s));
    w.ApplyTemplateText(item);
    w.ApplyTemplateText(item);
    EXPECT_EQ(CountItems(u"FP"_s, u"0001"_s), 4);
    EXPECT_EQ(m_shared->scalar(keys).toInt(), 6);
    db::SqlBuilder stockKeys;
    stockKeys.raw(u"select count(distinct "_s)
        .ident(u"KlicSklad"_s)
        .raw(u") from "_s)
        .ident(m_shared->requireTable(u"SPFP.DB"_s));
    EXPECT_EQ(m_shared->scalar(stockKeys).toInt(), 6);
}

TEST_P(PrijateDoklWindow, RecordSetViewerGroupsAndOpens)
{
    NewInvoice(u"FP0001"_s);
    NewInvoice(u"FX0001"_s);
    NewInvoice(u"FX0002"_s);
    const auto query = [this](const QString& rada) {
        db::SqlBuilder q;
        q.raw(u"select "_s)
            .identList({u"DoklSRada"_s, u"DoklSCislo"_s, u"Text"_s})
            .raw(u", 1 as "_s)
            .ident(u"Xyz"_s)
            .raw(u" from "_s)
            .ident(m_shared->requireTable(u"SPFH.DB"_s));
        q.where(db::SqlBuilder::equals({u"DoklSRada"_s}, {rada}));
        q.append(db::SqlBuilder::orderBy({u"DoklSCislo"_s}, {false}));
        return RecordListQuery(*m_shared, q);
    };
    // No row: no dialog, false.
    {
        int shown = 0;
        const auto watch = shell::test::WatchForModal([&shown](QWidget* modal) {
            ++shown;
            modal->close();
        });
        EXPECT_FALSE(
            SelectRecordSet(u"Faktury"_s, query(u"F'Z"_s), {}, u"DoklSRada"_s, u"DoklSRada;DoklSCislo"_s, u"SPFH"_s));
        Flush();
        EXPECT_EQ(shown, 0);
    }
    // Grouped by the series, the first row focused; "Otevřít" joins the series and number.
    QString opened, caption;
    int groups = -1, children = -1;
    shell::test::WhenModal([&](QWidget* modal) {
        auto* form = qobject_cast<TfmVyberMnozinu*>(modal);
        if (!form) {
            modal->close();
            return;
        }
        groups = form->Model()->rowCount();
        children = form->Model()->item(0)->rowCount();
        caption = form->Model()->horizontalHeaderItem(3)->text();
        shell::test::SaveScreenshot(form, u"record-set-viewer"_s);
        form->btnOpenSource->click();
    });
    EXPECT_FALSE(SelectRecordSet(
        u"Faktury"_s, query(u"FX"_s), [&opened](const QString& key) { opened = key; }, u"DoklSRada"_s,
        u"DoklSRada;DoklSCislo"_s, u"SPFH"_s));
    EXPECT_EQ(groups, 1);
    EXPECT_EQ(children, 2);
    EXPECT_EQ(caption, u"Xyz"_s);
    EXPECT_EQ(opened, u"FX0001"_s);
    // A single key name opens nothing; an unknown group field groups nothing.
    opened.clear();
    shell::test::WhenModal([&](QWidget* modal) {
        auto* form = qobject_cast<TfmVyberMnozinu*>(modal);
        if (!form) {
            modal->close();
            return;
        }
        groups = form->Model()->rowCount();
        form->btnOpenSource->click();
    });
    SelectRecordSet(
        u"Faktury"_s, query(u"FX"_s), [&opened](const QString& key) { opened = key; }, u"Nic"_s, u"DoklSRada"_s,
        u"SPFH"_s);
    EXPECT_EQ(groups, 2);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_P(PrijateDoklWindow, IntrastatDefaultsDialog)
{
    const bool loggedOn = data::CurrentUser->LoggedOn();
    data::CurrentUser->SetLoggedOn(true);
    SetIntrastatCodeList([](const QString& field) {
        return field == u"DodPodminky"_s ? QStringList{u"EXW Ze závodu"_s, u"FCA Vyplaceně dopravci"_s} : QStringList{};
    });
    // The receipt: the typed codes, the delivery terms from their list.
    shell::test::WhenModal([](QWidget* modal) {
        auto* form = qobject_cast<TfmSSetupIntra*>(modal);
        if (!form) {
            modal->close();
            return;
        }
        form->EditOf(u"ZemeOdPrij"_s)->setText(u"DE"_s);
        shell::test::WhenModal([](QWidget* list) {
            if (auto* msgs = qobject_cast<shell::TfmMsgList*>(list)) {
                msgs->lbMsgs->setCurrentRow(1);
                msgs->btOpravit->click();
            } else {
                list->close();
            }
        });
        form->PickCodedValue(form->EditOf(u"DodPodminky"_s));
        shell::test::SaveScreenshot(form, u"intrastat-defaults"_s);
        form->btnOK->click();
    });
    TIntrastatDefaults values;
    values.DruhDopr = u"3"_s;
    EXPECT_EQ(SetupIntrastatReceipt(values), 1);
    EXPECT_EQ(values.StatOdesl, u"DE"_s);
    EXPECT_EQ(values.DodaciPodm, u"FCA"_s);
    EXPECT_EQ(values.DruhDopr, u"3"_s);
    // The dispatch (the dialog keeps its codes for a logged-on user): no
    // state of dispatch, the rest remembered; cancelled,
    // the caller's values stay.
    bool stateEnabled = true;
    QString stateText = u"x"_s, terms;
    shell::test::WhenModal([&](QWidget* modal) {
        auto* form = qobject_cast<TfmSSetupIntra*>(modal);
        if (!form) {
            modal->close();
            return;
        }
        stateEnabled = form->EditOf(u"ZemeOdPrij"_s)->isEnabled();
        stateText = form->EditOf(u"ZemeOdPrij"_s)->text();
        terms = form->EditOf(u"DodPodminky"_s)->text();
        form->btnStorno->click();
    });
    TIntrastatDefaults other;
    other.Transakce = u"11"_s;
    EXPECT_EQ(SetupIntrastatDispatch(other), 2);
    EXPECT_FALSE(stateEnabled);
    EXPECT_TRUE(stateText.isEmpty());
    EXPECT_EQ(terms, u"FCA"_s);
    EXPECT_EQ(other.Transakce, u"11"_s);
    EXPECT_TRUE(other.DodaciPodm.isEmpty());
    SetIntrastatCodeList({});
    data::CurrentUser->SetLoggedOn(loggedOn);
}

// Hooks that answer as if no invoice window were open: installed before the
// window, they must be back when it closes.
class NoInvoiceWindow : public TInvoiceWindowHooks {
public:
    bool WindowExists(bool) override { return false; }
    dataset::TDataSet* SeriesTable(bool) override { return nullptr; }
    void FocusEditor(bool, const QString&) override {}
    QString MemoEditorText(bool) override { return QString(); }
    void SetMemoEditorText(bool, const QString&) override {}
    bool ConfirmDuplicateVarSym(bool) override { return true; }
    void RefreshAfterPost(bool) override {}
};

// While the window is open the invoice rules see it: a new invoice needs a
// series chosen in the content and takes that series' next number; closing
// the window gives back the hooks that were there before.
TEST_P(PrijateDoklWindow, InvoiceRulesSeeTheOpenWindow)
{
    NoInvoiceWindow before;
    SetInvoiceWindowHooks(&before);
    TfmSPrijateDokl& w = Open();
    EXPECT_EQ(InvoiceWindowHooks(), &w);
    EXPECT_TRUE(InvoiceWindowExists(true));
    // The issued-invoices window is another window.
    EXPECT_FALSE(InvoiceWindowExists(false));
    EXPECT_EQ(w.SeriesTable(false), nullptr);

    // At the root no series is chosen: the insert is refused.
    w.twNavig()->setCurrentItem(w.twNavig()->topLevelItem(0));
    EXPECT_EQ(w.SeriesTable(true), nullptr);
    m_boxes.shown.clear();
    EXPECT_THROW(H().Insert(), dataset::EAbort);
    EXPECT_EQ(H().State(), dataset::TDataSetState::dsBrowse);
    EXPECT_EQ(m_boxes.shown,
              QStringList{u"Přijaté faktury: Nový záznam nelze pořídit bez výběru dokladové řady. Vyberte nejprve "
                          u"řadu dokladů v obsahu. Přejděte do Obsahu klávesou Alt+B, vyberte řadu, stiskněte Enter "
                          u"a můžete pořídit nový záznam."_s});

    // A series chosen in the content numbers the new invoice.
    for (const QString& rada : {u"FX"_s, u"FP"_s}) {
        SelectSeries(w, rada);
        ASSERT_NE(w.SeriesTable(true), nullptr) << rada.toStdString();
        EXPECT_EQ(w.SeriesTable(true)->FieldByName(u"Rada"_s)->AsString(), rada);
        H().Insert();
        EXPECT_EQ(F(H(), u"DokladS"_s)->AsString(), rada + u"0001"_s);
        H().Cancel();
    }

    // Closed: the rules take the branch without a window again.
    shell::FreeForm(fmSPrijateDokl);
    Flush();
    EXPECT_EQ(InvoiceWindowHooks(), &before);
    EXPECT_FALSE(InvoiceWindowExists(true));
    SetInvoiceWindowHooks(nullptr);
    m_boxes.shown.clear();
    H().SetMasterSource(nullptr);
    H().Insert();
    EXPECT_TRUE(F(H(), u"DokladS"_s)->AsString().isEmpty());
    EXPECT_TRUE(m_boxes.shown.isEmpty());
    H().Cancel();
}

// The editors the rules re-focus are the window's header editors; they take
// the focus only from a data-aware edit of the window.
TEST_P(PrijateDoklWindow, RulesRefocusTheHeaderEditors)
{
    NewInvoice(u"FP0001"_s);
    TfmSPrijateDokl& w = Open();
    for (const char* name : {"fedDokladS", "fedDruh", "fedFirma", "fedKurz", "fedCelkem", "fedZalohy", "fedVarSym"}) {
        auto* e = w.findChild<TFDBEdit*>(QString::fromLatin1(name));
        ASSERT_NE(e, nullptr) << name;
        EXPECT_EQ(e->DataSource(), &S().dsPrijateFaktH) << name;
    }
    TFDBEdit* text = w.HeaderEdit(u"Text"_s);
    for (const QString& field : {u"DokladS"_s, u"Druh"_s, u"Firma"_s, u"VarSym"_s}) {
        text->setFocus();
        FocusInvoiceEditor(true, u"fed"_s + field);
        EXPECT_EQ(w.focusWidget(), w.HeaderEdit(field)) << field.toStdString();
        // The issued window's editors are not this window's.
        text->setFocus();
        FocusInvoiceEditor(false, u"fed"_s + field);
        EXPECT_EQ(w.focusWidget(), text) << field.toStdString();
    }
    // From the list the focus stays where it is.
    w.FDBGrid1()->setFocus();
    FocusInvoiceEditor(true, u"fedVarSym"_s);
    EXPECT_EQ(w.focusWidget(), w.FDBGrid1());
    Flush();
}

// With the company's check on, a variable symbol that another received
// invoice has lists that invoice; Cancel keeps the invoice in edit with the
// focus on the symbol, Ignore stores it.
TEST_P(PrijateDoklWindow, DuplicateVariableSymbolIsListed)
{
    NewInvoice(u"FP0001"_s);
    NewInvoice(u"FX0001"_s);
    H().Edit();
    F(H(), u"VarSym"_s)->SetAsString(u"777"_s);
    F(H(), u"FirmaNazev"_s)->SetAsString(u"Dodavatel s.r.o."_s);
    H().Post();
    SetFirma({u"CheckVS"_s}, {true});
    TfmSPrijateDokl& w = Open();
    // The check runs at the root as well as in a series.
    w.twNavig()->setCurrentItem(w.twNavig()->topLevelItem(0));
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FP0001"_s));
    // A symbol no other invoice has: stored without a question.
    H().Edit();
    F(H(), u"VarSym"_s)->SetAsString(u"888"_s);
    H().Post();
    EXPECT_EQ(Value(u"SPFH.DB"_s, u"VarSym"_s, {u"DokladS"_s}, {u"FP0001"_s}).toString(), u"888"_s);

    struct TCase {
        bool Ignore;
        const char* Stored;
    };
    for (const TCase& c : {TCase{false, "888"}, TCase{true, "777"}}) {
        H().Edit();
        F(H(), u"VarSym"_s)->SetAsString(u"777"_s);
        w.HeaderEdit(u"Text"_s)->setFocus();
        QString caption, text;
        shell::test::WhenModal([&](QWidget* modal) {
            auto* form = qobject_cast<TfmSelect*>(modal);
            if (!form) {
                modal->close();
                return;
            }
            caption = form->windowTitle();
            text = form->mmText->toPlainText();
            shell::test::SaveScreenshot(form, u"duplicate-variable-symbol"_s);
            (c.Ignore ? form->Button2 : form->Button1)->click();
        });
        if (c.Ignore) {
            H().Post();
            EXPECT_EQ(H().State(), dataset::TDataSetState::dsBrowse);
        } else {
            EXPECT_THROW(H().Post(), dataset::EAbort);
            EXPECT_EQ(H().State(), dataset::TDataSetState::dsEdit);
            EXPECT_EQ(w.focusWidget(), w.HeaderEdit(u"VarSym"_s));
        }
        EXPECT_EQ(caption, u"Duplicity variabilního symbolu"_s);
        EXPECT_EQ(text, u"Doklad; Datum; Celkem; Firma\n"_s + QString(48, u'-') +
                            u"\nFX0001; 10.03.2008;     0.00; Dodavatel s.r.o."_s);
        EXPECT_EQ(Value(u"SPFH.DB"_s, u"VarSym"_s, {u"DokladS"_s}, {u"FP0001"_s}).toString(),
                  QString::fromLatin1(c.Stored));
        Flush();
    }
}

TEST(SFormRoutines, DigitsOnly)
{
    EXPECT_EQ(DigitsOnly(u"FV-2008/0012"_s), u"20080012"_s);
    EXPECT_EQ(DigitsOnly(QString()), QString());
    EXPECT_EQ(DigitsOnly(u"ABC"_s), QString());
}

TEST(SFormRoutines, RowStyles)
{
    struct TCase {
        bool Storno, Ukonceno;
        const char* Typ;
        bool Inserting, Strike, Red;
    };
    for (const TCase& c : {TCase{true, true, "F", false, true, false}, TCase{false, false, "F", false, false, true},
                           TCase{false, false, "F", true, false, false}, TCase{false, true, "F", false, false, false},
                           TCase{false, false, "P", false, false, false}}) {
        const TPrijateDoklRowStyle s =
            PrijateDoklRowStyle(c.Storno, c.Ukonceno, QString::fromLatin1(c.Typ), c.Inserting);
        EXPECT_EQ(s.StrikeOut, c.Strike) << c.Typ << c.Storno << c.Ukonceno << c.Inserting;
        EXPECT_EQ(s.Red, c.Red) << c.Typ << c.Storno << c.Ukonceno << c.Inserting;
    }
}

TEST(SFormRoutines, VatCorrectionDialogShowsComputedAndActual)
{
    shell::test::EnsureApp();
    QStringList shown;
    shell::test::WhenModal([&shown](QWidget* modal) {
        auto* form = qobject_cast<TfmSUpravaDPH*>(modal);
        if (!form) {
            modal->close();
            return;
        }
        shown << form->feZakladniOld->text() << form->feZakladni->text() << form->windowTitle();
        shell::test::SaveScreenshot(form, u"received-invoices-vat-correction"_s);
        form->feZakladni->setText(u"189,60"_s);
        form->Button1->click();
    });
    double z = 0, s = 0;
    ASSERT_TRUE(EditVatCorrection(190.0, 0.0, 0.40, 0.0, z, s));
    EXPECT_EQ(shown, (QStringList{u"189,60"_s, u"190,00"_s, u"Úprava tabulky DPH"_s}));
    EXPECT_DOUBLE_EQ(z, 189.60);
    EXPECT_DOUBLE_EQ(s, 0.0);
    // Cancel: the values are read back, the caller acts only on OK.
    shell::test::WhenModal([](QWidget* modal) {
        if (auto* form = qobject_cast<TfmSUpravaDPH*>(modal))
            form->Button2->click();
        else
            modal->close();
    });
    EXPECT_FALSE(EditVatCorrection(190.0, 10.0, 0.0, 0.0, z, s));
    EXPECT_DOUBLE_EQ(z, 190.0);
    EXPECT_DOUBLE_EQ(s, 10.0);
}

// The advance's VAT table: the total follows an edit left at once; the
// values come back as the user left them, the panel of the correction hidden.
TEST(SFormRoutines, AdvanceVatTableDialog)
{
    shell::test::EnsureApp();
    QStringList shown;
    bool correctionHidden = false;
    shell::test::WhenModal([&](QWidget* modal) {
        auto* form = qobject_cast<TfmSUpravaDPH*>(modal);
        if (!form) {
            modal->close();
            return;
        }
        correctionHidden = !form->paPFDPH->isVisibleTo(form) && form->paVFZalohy->isVisibleTo(form);
        shown << form->windowTitle() << form->celkem->text() << form->Zaloha->text();
        form->DPHz->setText(u"200"_s);
        emit form->DPHz->editingFinished();
        shown << form->celkem->text();
        shell::test::SaveScreenshot(form, u"advance-vat-table"_s);
        form->Button1->click();
    });
    double zaklZ = 1000, zaklS = 100, dphZ = 190, dphS = 9, bezDane = 1;
    ASSERT_TRUE(EditAdvanceVatTable(zaklZ, zaklS, dphZ, dphS, bezDane, 1300));
    EXPECT_TRUE(correctionHidden);
    EXPECT_EQ(shown,
              (QStringList{u"Tabulka DPH pro zálohy"_s, u"1\u00a0300,00"_s, u"1\u00a0300,00"_s, u"1\u00a0310,00"_s}));
    EXPECT_DOUBLE_EQ(dphZ, 200.0);
    EXPECT_DOUBLE_EQ(zaklZ, 1000.0);
    EXPECT_DOUBLE_EQ(bezDane, 1.0);
}

TEST(SFormRoutines, RowOrderDialog)
{
    shell::test::EnsureApp();
    const QList<TOrderItem> items{{u"A"_s, 1}, {u"B"_s, 2}, {u"C"_s, 3}};
    QStringList states;
    shell::test::WhenModal([&](QWidget* modal) {
        auto* form = qobject_cast<TfmSPoradi*>(modal);
        if (!form) {
            modal->close();
            return;
        }
        const auto state = [&] {
            states << u"%1%2"_s.arg(form->bibRowUp->isEnabled() ? u"U"_s : u"-"_s,
                                    form->bibRowDown->isEnabled() ? u"D"_s : u"-"_s);
        };
        state();                    // the first line selected
        form->bibRowDown->click();  // A to the second place
        state();
        QKeyEvent ctrlDown(QEvent::KeyPress, Qt::Key_Down, Qt::ControlModifier);
        QApplication::sendEvent(form->lbMsgs, &ctrlDown);  // A last
        state();
        QApplication::sendEvent(form->lbMsgs, &ctrlDown);  // nothing more
        shell::test::SaveScreenshot(form, u"row-order-dialog"_s);
        form->btOpravit->click();
    });
    QList<TOrderItem> result;
    EXPECT_EQ(ChangeItemOrder(items, result), shell::TfmMsgList::kResultOk);
    EXPECT_EQ(states, (QStringList{u"-D"_s, u"UD"_s, u"U-"_s}));
    ASSERT_EQ(result.size(), 3);
    EXPECT_EQ(result[0].Text, u"B"_s);
    EXPECT_EQ(result[2].Text, u"A"_s);
    EXPECT_EQ(result[2].Object.toInt(), 1);
    // "&Storno": Ignore and no result.
    shell::test::WhenModal([](QWidget* modal) {
        if (auto* form = qobject_cast<TfmSPoradi*>(modal))
            form->btIgnorovat->click();
        else
            modal->close();
    });
    EXPECT_EQ(ChangeItemOrder(items, result), shell::TfmMsgList::kResultIgnore);
    EXPECT_TRUE(result.isEmpty());
}

TEST(SFormRoutines, UnitAndPriceLists)
{
    // Only a base unit: no list.
    EXPECT_TRUE(PriceListUnits(u"ks"_s, QString(), 0, QString(), 0).Units.isEmpty());
    // A second alternative unit without a first: two rows, row 1 the second.
    const TUnitChoice c = PriceListUnits(u"ks"_s, QString(), 0, u"bal"_s, 12);
    EXPECT_EQ(c.Pairs, (QStringList{u"ks"_s, u" 1.000"_s, u"bal"_s, u"12.000"_s}));
    EXPECT_EQ(c.Units, (QStringList{u"ks"_s, u"bal"_s}));
    warehouse::TSCenikCeny ceny;
    ceny.NakupniCena = 10;
    ceny.MC = 25.5;
    std::vector<double> values;
    const QStringList prices = PriceListPrices(ceny, 2, values);
    ASSERT_EQ(prices.size(), 16);
    EXPECT_EQ(prices.at(0), u"Nákupní"_s);
    EXPECT_EQ(prices.at(1), u" 20.00"_s);
    EXPECT_EQ(prices.at(14), u"Maloobchodní"_s);
    EXPECT_DOUBLE_EQ(values.back(), 51.0);
    const QStringList state = StockStatePairs(10, 2, 1, 3, 4);
    EXPECT_EQ(state.mid(0, 2), (QStringList{u"Lze vyskladnit"_s, u" 4.000"_s}));
}

TEST(SFormRoutines, SelectionDialogModes)
{
    shell::test::EnsureApp();
    // Five items of pairs: two rows, the odd name is not shown.
    int rows = -1;
    QStringList header;
    shell::test::WhenModal([&](QWidget* modal) {
        auto* form = qobject_cast<TfmSelect*>(modal);
        if (!form) {
            modal->close();
            return;
        }
        rows = form->StringGrid1->rowCount();
        header << form->StringGrid1->horizontalHeaderItem(0)->text()
               << form->StringGrid1->horizontalHeaderItem(1)->text();
        shell::test::SaveScreenshot(form, u"selection-dialog-pairs"_s);
        form->StringGrid1->selectRow(1);
        form->Button2->click();
    });
    int row = -1;
    ASSERT_TRUE(SelectFromPairList(u"Vyberte jednotku"_s, {u"ks"_s, u"1"_s, u"bal"_s, u"12"_s, u"kg"_s}, row));
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(header, (QStringList{u"Jednotka"_s, u"Počet jednotek"_s}));
    EXPECT_EQ(row, 1);
    // Esc: Cancel, except in the ignore variant.
    const auto escape = [](QWidget* modal) {
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(modal, &esc);
    };
    shell::test::WhenModal(escape);
    EXPECT_TRUE(ShowTextIgnoreDialog(u"Upozornění"_s, u"Text"_s));
    shell::test::WhenModal(escape);
    EXPECT_FALSE(ConfirmTextDialog(u"Chyby"_s, u"Text"_s));
    // The import picker: without the warehouse option its check box is
    // hidden; every document unticked still answers OK with none chosen.
    bool boxShown = true;
    shell::test::WhenModal([&](QWidget* modal) {
        auto* form = qobject_cast<TfmSelect*>(modal);
        if (!form) {
            modal->close();
            return;
        }
        boxShown = form->chkImportSklad->isVisibleTo(form);
        for (int i = 0; i < form->lbCheck->count(); ++i)
            form->lbCheck->item(i)->setCheckState(Qt::Unchecked);
        shell::test::SaveScreenshot(form, u"selection-dialog-import"_s);
        form->Button2->click();
    });
    std::vector<TImportChoice> docs{{u"FV0001"_s, true}, {u"FV0002"_s, true}};
    int warehouse = 0;
    ASSERT_TRUE(SelectDocumentsToImport(u"Vyberte dokument/y pro import"_s, docs, warehouse));
    EXPECT_FALSE(boxShown);
    EXPECT_EQ(warehouse, 0);
    EXPECT_FALSE(docs[0].Selected);
    EXPECT_FALSE(docs[1].Selected);
}

// --- Intrastat records of a received invoice and the records window -------------------------------

// A received invoice FP0001 of 10.03.2008 stored straight into its tables,
// with a stock line of A1 (3 units of 2 base units, base 150), a line of an
// item missing from the price list (X9, base 7) and a line without a
// stock item; A1 has the Intrastat data of the worked example.
class PrijateDoklIntrastat : public PrijateDoklWindow {
protected:
    void SetUp() override
    {
        PrijateDoklWindow::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetFirma({u"Intrastat"_s}, {true});
        Insert(u"SKodyKN.DB"_s, {u"KodKN"_s, u"Popis"_s}, {u"73181500"_s, u"Šrouby"_s});
        m_shared->exec(
            db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s),
                                   {u"IntraKod"_s, u"IntraKoefMJ"_s, u"IntraVlHmMJ"_s}, {u"73181500"_s, 0.5, 1.2},
                                   db::SqlBuilder::equals({u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, u"A1"_s})));
        Insert(u"SPFH.DB"_s,
               {u"DokladS"_s, u"DoklSRada"_s, u"DoklSCislo"_s, u"TypDokladu"_s, u"Druh"_s, u"KdyVyhotUD"_s,
                u"KdyUskutUP"_s, u"Mena"_s, u"Ukonceno"_s, u"Stornovano"_s},
               {u"FP0001"_s, u"FP"_s, u"0001"_s, u"F"_s, u"PFQ"_s, QDate(2008, 3, 10), QDate(2008, 3, 10), u"CZK"_s,
                false, false});
        AddLine(1, u"A1"_s, u"Z"_s, 3, 2, 150);
        AddLine(2, u"X9"_s, u"Z"_s, 1, 1, 7);
        AddLine(3, QString(), u"L"_s, 1, 1, 10);
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            data::CurrentUser->SetRight(firmaId, kEntityZaznamyIntrastatu, true, data::RightFull);
    }
    void TearDown() override
    {
        if (fmIntrastat)
            shell::FreeForm(fmIntrastat);
        Flush();
        SetIntrastatTestHook({});
        PrijateDoklWindow::TearDown();
    }
    void AddLine(int klic, const QString& polozka, const QString& typ, double mnozstvi, double zakl, double base)
    {
        Insert(u"SPFP.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Sklad"_s, u"PolozkaSkladu"_s, u"TypPolozky"_s, u"Text"_s,
                u"Mnozstvi"_s, u"ZaklJednVJedn"_s, u"ZakladDPH"_s, u"Odepsat"_s},
               {u"FP"_s, u"0001"_s, klic, polozka.isEmpty() ? QVariant() : QVariant(u"00001"_s),
                polozka.isEmpty() ? QVariant() : QVariant(polozka), typ, u"Řádek "_s + QString::number(klic), mnozstvi,
                zakl, base, false});
    }
    // The received-invoices window on FP0001.
    TfmSPrijateDokl& OpenOnInvoice()
    {
        TfmSPrijateDokl& w = Open();
        H().Refresh();
        EXPECT_TRUE(H().Locate(u"DokladS"_s, u"FP0001"_s));
        w.UpdateCommands();
        return w;
    }
    // Answers the transfer dialog with the codes, or leaves it.
    static void AnswerTransfer(bool confirm)
    {
        shell::test::WhenModal([confirm](QWidget* modal) {
            auto* form = qobject_cast<TfmSSetupIntra*>(modal);
            if (!form) {
                modal->close();
                return;
            }
            if (!confirm) {
                form->btnStorno->click();
                return;
            }
            const std::pair<const char16_t*, const char16_t*> codes[] = {
                {u"ZemeOdPrij", u"DE"}, {u"ZemePuvodu", u"AT"}, {u"KrajOdPrij", u"52"}, {u"DodPodminky", u"EXW"},
                {u"DruhDopravy", u"3"}, {u"Transakce", u"11"},  {u"ZvlPohyb", u""}};
            for (const auto& [field, code] : codes)
                form->EditOf(QString::fromUtf16(field))->setText(QString::fromUtf16(code));
            form->btnOK->click();
        });
    }
    // The records of the invoice as "field=value" texts, in key order.
    std::vector<QStringList> Records()
    {
        const QStringList fields = {u"Source"_s,     u"DovozVyvoz"_s, u"PolozkaSkl"_s, u"KodPol"_s,
                                    u"NazevZbozi"_s, u"ZemeOdPrij"_s, u"ZemePuvodu"_s, u"MnozstviMJ"_s,
                                    u"VlHmotnost"_s, u"HodnotaFakt"_s};
        db::SqlBuilder q;
        q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(m_shared->requireTable(u"SIntrastat.DB"_s));
        q.where(db::SqlBuilder::equals({u"Doklad"_s}, {u"FP0001"_s}));
        q.append(db::SqlBuilder::orderBy({u"Klic"_s}, {false}));
        std::vector<QStringList> rows;
        db::Statement st = m_shared->prepare(q);
        while (st.next()) {
            QStringList row;
            for (int i = 0; i < st.columnCount(); ++i) {
                const QVariant v = st.value(i);
                row << fields.at(i) + u'=' +
                           (v.typeId() == QMetaType::Double ? QString::number(v.toDouble()) : st.text(i));
            }
            rows.push_back(row);
        }
        return rows;
    }
    void Generate(TfmSPrijateDokl& w, bool confirm = true)
    {
        AnswerTransfer(confirm);
        m_boxes.answers = {IDYES};
        w.Command(u"miGenIntrastat"_s)->trigger();
        Flush();
    }
};
PELORN_DATA_BOTH_ENGINES(PrijateDoklIntrastat);

// The two commands follow the company's Intrastat option; generating gives
// one arrival record per stock line (the missing price-list item included),
// generating again replaces them, and finding marks them in the records
// window at its root.
TEST_P(PrijateDoklIntrastat, GeneratingAndFindingTheRecordsOfAnInvoice)
{
    SetFirma({u"Intrastat"_s}, {false});
    TfmSPrijateDokl& w = OpenOnInvoice();
    EXPECT_FALSE(w.Command(u"miFindIntrastat"_s)->isVisible());
    EXPECT_FALSE(w.Command(u"miGenIntrastat"_s)->isVisible());
    SetFirma({u"Intrastat"_s}, {true});
    w.UpdateCommands();
    EXPECT_TRUE(w.Command(u"miFindIntrastat"_s)->isVisible());
    EXPECT_TRUE(w.Command(u"miGenIntrastat"_s)->isVisible());

    // The dialog left: nothing generated.
    Generate(w, false);
    EXPECT_EQ(m_boxes.shown.last(), u"Generování záznamů: Nebyly vygenerovány záznamy Intrastatu"_s);
    EXPECT_EQ(Count(u"SIntrastat.DB"_s), 0);

    Generate(w);
    EXPECT_EQ(m_boxes.shown.last(), u"Generování záznamů: Záznamy Intrastatu byly úspěšně vytvořeny"_s);
    const auto rows = Records();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], (QStringList{u"Source=PF"_s, u"DovozVyvoz=1"_s, u"PolozkaSkl=A1"_s, u"KodPol=73181500"_s,
                                    u"NazevZbozi=Šrouby"_s, u"ZemeOdPrij=DE"_s, u"ZemePuvodu=AT"_s, u"MnozstviMJ=3"_s,
                                    u"VlHmotnost=3.6"_s, u"HodnotaFakt=150"_s}));
    // The item missing from the price list still gives a record.
    EXPECT_EQ(rows[1], (QStringList{u"Source=PF"_s, u"DovozVyvoz=1"_s, u"PolozkaSkl=X9"_s, u"KodPol="_s,
                                    u"NazevZbozi="_s, u"ZemeOdPrij=DE"_s, u"ZemePuvodu=AT"_s, u"MnozstviMJ=0"_s,
                                    u"VlHmotnost=0"_s, u"HodnotaFakt=7"_s}));
    Generate(w);
    EXPECT_EQ(Records(), rows);
    EXPECT_EQ(Count(u"SIntrastat.DB"_s), 2);

    // Finding: the records window at "Vše" with the invoice's two records marked.
    w.Command(u"miFindIntrastat"_s)->trigger();
    Flush();
    ASSERT_TRUE(fmIntrastat);
    EXPECT_EQ(fmIntrastat->SelectedDirection(), 0);
    EXPECT_EQ(S().taIntra.MarkedRows().Count(), 2);
    shell::test::SaveScreenshot(fmIntrastat, u"intrastat-records-found"_s);
}

// After the invoice's date changes, finding reports none while generating
// still replaces the records; an invoice without stock lines removes its
// records and says so.
TEST_P(PrijateDoklIntrastat, ChangedDateAndNoStockLines)
{
    TfmSPrijateDokl& w = OpenOnInvoice();
    Generate(w);
    ASSERT_EQ(Count(u"SIntrastat.DB"_s), 2);
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SPFH.DB"_s), {u"KdyUskutUP"_s}, {QDate(2008, 3, 12)},
                                          db::SqlBuilder::equals({u"DokladS"_s}, {u"FP0001"_s})));
    H().Refresh();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FP0001"_s));
    w.Command(u"miFindIntrastat"_s)->trigger();
    Flush();
    EXPECT_EQ(m_boxes.shown.last(), u"Intrastat: Záznamy Intrastatu pro doklad nebyly nalezeny"_s);
    EXPECT_FALSE(fmIntrastat);
    Generate(w);
    EXPECT_EQ(Count(u"SIntrastat.DB"_s), 2);
    w.Command(u"miFindIntrastat"_s)->trigger();
    Flush();
    ASSERT_TRUE(fmIntrastat);
    EXPECT_EQ(S().taIntra.MarkedRows().Count(), 2);

    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SPFP.DB"_s), {u"PolozkaSkladu"_s}, {u""_s},
                                          db::SqlBuilder::equals({u"DoklSRada"_s}, {u"FP"_s})));
    Generate(w);
    EXPECT_EQ(m_boxes.shown.last(), u"Generování záznamů: Nejsou žádné záznamy k zápisu do Intrastatu"_s);
    EXPECT_EQ(Count(u"SIntrastat.DB"_s), 0);
}

// A failure while the new records are written leaves the old ones.
TEST_P(PrijateDoklIntrastat, FailureInTheMiddleKeepsTheOldRecords)
{
    TfmSPrijateDokl& w = OpenOnInvoice();
    Generate(w);
    const auto before = Records();
    ASSERT_EQ(before.size(), 2u);
    SetIntrastatTestHook([](int index) {
        if (index == 1)
            throw std::runtime_error("disk full");
    });
    Generate(w);
    EXPECT_EQ(m_boxes.shown.last(), u"Generování záznamů: disk full"_s);
    EXPECT_EQ(Records(), before);
}

// The records window: the root and the two directions, the columns in their
// order, the marks kept over the change of link, a new record of the shown
// direction, none at the root, the state of dispatch read-only on a
// dispatch record and an unsaved record that cannot be stored keeping the tree.
TEST_P(PrijateDoklIntrastat, RecordsWindow)
{
    const auto add = [&](int klic, int direction, const QString& kod) {
        Insert(u"SIntrastat.DB"_s, {u"Klic"_s, u"Source"_s, u"Doklad"_s, u"Datum"_s, u"DovozVyvoz"_s, u"KodPol"_s},
               {klic, u"SO"_s, u"SP1"_s, QDate(2008, 3, 10), direction, kod});
    };
    add(1, 1, u"73181500"_s);
    add(2, 1, u"84713000"_s);
    add(3, 2, u"73181500"_s);
    if (S().taIntra.Active())
        S().taIntra.Refresh();
    EXPECT_FALSE(ShowIntrastatForm());
    Flush();
    ASSERT_TRUE(fmIntrastat);
    TfmIntrastat& w = *fmIntrastat;
    EXPECT_TRUE(ShowIntrastatForm());
    EXPECT_EQ(w.windowTitle(), u"Záznamy Intrastatu"_s);
    // The window takes the records' inserts and deletes while it lives.
    ASSERT_NE(S().IntraNotify(), nullptr);
    EXPECT_EQ(S().IntraNotify()->HookCount(data::nkAfterInsert), 1);
    EXPECT_EQ(S().IntraNotify()->HookCount(data::nkAfterDelete), 1);
    QTreeWidgetItem* root = w.twNavig()->topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0), u"Vše"_s);
    ASSERT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(0)->text(0), u"Dovoz"_s);
    EXPECT_EQ(root->child(1)->text(0), u"Vývoz"_s);
    EXPECT_EQ(w.VisibleColumnFields(),
              (QStringList{u"Doklad"_s,      u"Datum"_s,       u"Source"_s,      u"Sklad"_s,       u"PolozkaSkl"_s,
                           u"NazevPolSkl"_s, u"KodPol"_s,      u"NazevZbozi"_s,  u"ZemeOdPrij"_s,  u"KrajOdPrij"_s,
                           u"ZemePuvodu"_s,  u"DruhObchodu"_s, u"DruhDopravy"_s, u"DodPodminky"_s, u"ZvlPohyb"_s,
                           u"StatZnak"_s,    u"VlHmotnost"_s,  u"MnozstviMJ"_s,  u"HodnotaFakt"_s, u"HodnotaStat"_s,
                           u"Transakce"_s,   u"CaDovoz"_s}));
    TFTable& t = S().taIntra;
    EXPECT_EQ(t.RecordCount(), 3);
    shell::test::SaveScreenshot(&w, u"intrastat-records"_s);

    // Marks survive "Vše" -> "Dovoz" -> "Vše".
    w.MarkRecords({1, 2});
    EXPECT_EQ(t.MarkedRows().Count(), 2);
    w.SelectDirection(1);
    Flush();
    EXPECT_EQ(w.SelectedDirection(), 1);
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(t.MarkedRows().Count(), 2);
    w.SelectAllNode();
    Flush();
    EXPECT_EQ(t.RecordCount(), 3);
    EXPECT_EQ(t.MarkedRows().Count(), 2);

    // At the root a new record is refused.
    t.First();
    EXPECT_ANY_THROW(t.Insert());
    EXPECT_EQ(m_boxes.shown.last(),
              u"Seznam záznamů Intrastat: Nový záznam nelze pořídit bez výběru typu dokladu. Vyberte nejprve "
              u"dovoz/vývoz v obsahu. (Přejděte do Obsahu klávesou Alt+B, vyberte dovoz/vývoz, stiskněte Enter a "
              u"můžete pořídit nový záznam.)"_s);
    EXPECT_EQ(t.State(), dataset::TDataSetState::dsBrowse);

    // "Vývoz": a new record gets direction 2 and its key; the state of
    // dispatch is read-only there.
    w.SelectDirection(2);
    Flush();
    EXPECT_EQ(w.CurrentDirection(), 2);
    t.Insert();
    EXPECT_EQ(t.FieldByName(u"DovozVyvoz"_s)->AsInteger(), 2);
    EXPECT_GT(t.FieldByName(u"Klic"_s)->AsInteger(), 3);
    t.FieldByName(u"KodPol"_s)->SetAsString(u"73181500"_s);
    t.FieldByName(u"HodnotaFakt"_s)->SetAsFloat(100);
    t.Post();
    EXPECT_EQ(t.FieldByName(u"CaDovoz"_s)->AsString(), u"Vývoz"_s);
    EXPECT_TRUE(w.DetailEdit(u"ZemeOdPrij"_s)->isReadOnly());
    EXPECT_TRUE(w.FDBGrid1()->ColumnReadOnlyFlag(u"ZemeOdPrij"_s));
    w.SelectDirection(1);
    Flush();
    EXPECT_FALSE(w.DetailEdit(u"ZemeOdPrij"_s)->isReadOnly());

    // An unsaved mineral-oil record without its statistical sign cannot be
    // stored: the tree stays on "Dovoz".
    t.Insert();
    t.FieldByName(u"KodPol"_s)->SetAsString(u"27101941"_s);
    w.SelectAllNode();
    Flush();
    EXPECT_EQ(w.SelectedDirection(), 1);
    EXPECT_EQ(m_discrepancies.lines.last(), u"Statistický znak musí být u zadaného druhu zboží vyplněn"_s);
    t.Cancel();
    w.SelectAllNode();
    Flush();
    EXPECT_EQ(w.SelectedDirection(), 0);
    EXPECT_EQ(Count(u"SIntrastat.DB"_s), 4);
    shell::FreeForm(fmIntrastat);
    Flush();
    EXPECT_EQ(S().IntraNotify()->HookCount(data::nkAfterInsert), 0);
    EXPECT_EQ(S().IntraNotify()->HookCount(data::nkAfterDelete), 0);
}

// The records window's grid shows the Czech captions of the field
// descriptions, labelled as at the opening of a company: while the records
// table is still closed, before the window opens it. The module's tables
// keep their names in capitals, as the descriptions must name them.
TEST_P(PrijateDoklIntrastat, RecordsWindowShowsTheCzechCaptions)
{
    S().taIntra.Close();
    {
        data::TdmG general;
        general.SetFirmaKind(true, u"P"_s);
        general.ApplyDisplayLabels(S());
    }
    ShowIntrastatForm();
    Flush();
    ASSERT_TRUE(fmIntrastat);
    TFDBGrid* grid = fmIntrastat->FDBGrid1();
    QHeaderView* header = grid->horizontalHeader();
    QStringList captions;
    for (int v = 0; v < header->count(); ++v)
        if (const int logical = header->logicalIndex(v); !header->isSectionHidden(logical))
            captions << grid->DataSetModel()->headerData(logical, Qt::Horizontal).toString();
    EXPECT_EQ(captions, (QStringList{u"Doklad"_s,
                                     u"Datum"_s,
                                     u"Agenda"_s,
                                     u"Sklad"_s,
                                     u"Položka"_s,
                                     u"Název"_s,
                                     u"Kód zboží"_s,
                                     u"Název zboží"_s,
                                     u"Země odeslání/určení"_s,
                                     u"Kraj"_s,
                                     u"Země původu"_s,
                                     u"Povaha transakce"_s,
                                     u"Druh dopravy"_s,
                                     u"Dodací podmínky"_s,
                                     u"Zvláštní pohyb"_s,
                                     u"Statistický znak"_s,
                                     u"Vlastní hmotnost"_s,
                                     u"Množství v MJ"_s,
                                     u"Fakturovaná hodnota"_s,
                                     u"Statistická hodnota"_s,
                                     u"Transakce"_s,
                                     u"Směr"_s}));
    shell::test::SaveScreenshot(fmIntrastat, u"intrastat-records-captions"_s);
}

// "Ukončit doklad" (with its hint) is offered for a stock-moving invoice until it is ended;
// an invoice that writes nothing off ends without a receipt.
TEST_P(PrijateDoklIntrastat, EndingTheInvoice)
{
    m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"SPFP.DB"_s),
                                          db::SqlBuilder::equals({u"DoklSRada"_s}, {u"FP"_s})));
    TfmSPrijateDokl& w = OpenOnInvoice();
    QAction* end = w.Command(u"miUkonceni"_s);
    ASSERT_NE(end, nullptr);
    EXPECT_EQ(end->shortcut(), QKeySequence(u"Ctrl+F9"_s));
    EXPECT_EQ(end->statusTip(), u"Vygeneruje nebo aktualizuje skladovou příjemku a označí doklad za ukončený"_s);
    EXPECT_TRUE(end->isVisible());
    EXPECT_TRUE(end->isEnabled());
    end->trigger();
    Flush();
    EXPECT_TRUE(F(H(), u"Ukonceno"_s)->AsBoolean());
    EXPECT_TRUE(F(H(), u"DokladSkladu"_s)->AsString().isEmpty());
    // The header tells the new state at once, not only after moving away.
    auto* state = w.findChild<QLabel*>(u"laUkonceno"_s);
    ASSERT_NE(state, nullptr);
    EXPECT_EQ(state->text().trimmed(), u"Ukončený doklad"_s);
    w.UpdateCommands();
    EXPECT_FALSE(end->isEnabled());
    // A proforma moves no stock: not offered.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SPFH.DB"_s), {u"TypDokladu"_s}, {u"Z"_s},
                                          db::SqlBuilder::equals({u"DokladS"_s}, {u"FP0001"_s})));
    H().Refresh();
    w.UpdateCommands();
    EXPECT_FALSE(end->isVisible());
}

// The supplier with only a personal name goes to the address book with an
// empty name, left in insert there; an invoice without supplier names
// transfers nothing.
TEST_P(PrijateDoklIntrastat, SupplierGoesToTheAddressBookForCompletion)
{
    TfmSPrijateDokl& w = OpenOnInvoice();
    TFTable& adresy = m_ledger->taAdresy;
    w.Command(u"miPrenosFirmy"_s)->trigger();
    Flush();
    EXPECT_NE(adresy.State(), dataset::TDataSetState::dsInsert);
    m_shared->exec(db::SqlBuilder::update(
        m_shared->requireTable(u"SPFH.DB"_s),
        {u"FirmaJmeno"_s, u"FirmaMisto"_s, u"FirmaDIC"_s, u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s},
        {u"Jan Dodavatel"_s, u"Brno"_s, u"CZ12345678"_s, u"111-222"_s, u"0100"_s, u"77"_s},
        db::SqlBuilder::equals({u"DokladS"_s}, {u"FP0001"_s})));
    H().Refresh();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FP0001"_s));
    w.Command(u"miPrenosFirmy"_s)->trigger();
    Flush();
    ASSERT_EQ(adresy.State(), dataset::TDataSetState::dsInsert);
    EXPECT_TRUE(adresy.FieldByName(u"Nazev"_s)->AsString().isEmpty());
    EXPECT_EQ(adresy.FieldByName(u"Prijmeni"_s)->AsString(), u"Jan Dodavatel"_s);
    EXPECT_EQ(adresy.FieldByName(u"Misto"_s)->AsString(), u"Brno"_s);
    EXPECT_EQ(adresy.FieldByName(u"DIC"_s)->AsString(), u"CZ12345678"_s);
    EXPECT_EQ(adresy.FieldByName(u"BaUcet"_s)->AsString(), u"111-222"_s);
    EXPECT_EQ(adresy.FieldByName(u"KodBanky"_s)->AsString(), u"0100"_s);
    EXPECT_EQ(adresy.FieldByName(u"SpecSym"_s)->AsString(), u"77"_s);
    adresy.Cancel();
}

// An item goes to the price list once: a second time it exists; an item
// without its stock item is refused.
TEST_P(PrijateDoklIntrastat, ItemGoesToThePriceListOnce)
{
    TfmSPrijateDokl& w = OpenOnInvoice();
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    ASSERT_TRUE(P().Locate(u"Klic"_s, 2));  // X9, not in the price list
    w.UpdateCommands();
    QAction* transfer = w.Command(u"miPrenosCenik"_s);
    EXPECT_EQ(transfer->shortcut(), QKeySequence(u"Ctrl+D"_s));
    EXPECT_TRUE(transfer->isEnabled());
    transfer->trigger();
    EXPECT_EQ(m_boxes.shown.last(), u"Přijaté faktury: Položka byla vytvořena v ceníku"_s);
    EXPECT_EQ(Value(u"SCENIK.DB"_s, u"Nazev"_s, {u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, u"X9"_s}).toString(),
              u"Řádek 2"_s);
    transfer->trigger();
    EXPECT_EQ(m_boxes.shown.last(),
              u"Přijaté faktury: Položka již existuje v ceníku, změňte označení skladové položky."_s);
    ASSERT_TRUE(P().Locate(u"Klic"_s, 3));  // no stock item
    w.UpdateCommands();
    EXPECT_FALSE(transfer->isEnabled());
    w.TransferItemToCenik();
    EXPECT_EQ(m_boxes.shown.last(), u"Přijaté faktury: Nejsou vyplněny potřebné údaje pro zápis do ceníku."_s);
}

// The list draws a cancelled invoice struck out and an unfinished
// stock-linked one in red; an ended invoice in the usual colour.
TEST_P(PrijateDoklIntrastat, ListRowsStruckOutAndRed)
{
    const auto set = [&](bool storno, bool ukonceno) {
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SPFH.DB"_s), {u"Stornovano"_s, u"Ukonceno"_s},
                                              {storno, ukonceno},
                                              db::SqlBuilder::equals({u"DokladS"_s}, {u"FP0001"_s})));
        H().Refresh();
        ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FP0001"_s));
    };
    TfmSPrijateDokl& w = OpenOnInvoice();
    TFDBGrid* grid = w.FDBGrid1();
    ASSERT_TRUE(grid->OnCalcCellFont);
    ASSERT_TRUE(grid->OnCalcCellTextColor);
    ASSERT_NE(grid->DataSetModel(), nullptr);
    const auto drawn = [&] {
        const int row = grid->DataSetModel()->CurrentRow();
        QFont font;
        QColor color(Qt::black);
        grid->OnCalcCellFont(grid, 0, row, font);
        grid->OnCalcCellTextColor(grid, 0, row, color);
        return std::pair{font.strikeOut(), color == QColor(Qt::red)};
    };
    set(true, false);
    EXPECT_EQ(drawn(), std::pair(true, true));
    set(false, true);
    EXPECT_EQ(drawn(), std::pair(false, false));
    set(false, false);
    EXPECT_EQ(drawn(), std::pair(false, true));
}

// The serial numbers of a stock item of 3 units of 2 pieces: six asked,
// received on the invoice with the warranty end a month after the issue on
// 31 January; Esc with only recorded numbers asks nothing and changes
// nothing; a new number asks first.
TEST_P(PrijateDoklIntrastat, SerialNumbersOfAStockItem)
{
    m_shared->exec(
        db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s), {u"ObvyklaZaruka"_s}, {u"1"_s},
                               db::SqlBuilder::equals({u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, u"A1"_s})));
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SPFH.DB"_s), {u"KdyVyhotUD"_s, u"PocetPolozek"_s},
                                          {QDate(2008, 1, 31), 3},
                                          db::SqlBuilder::equals({u"DokladS"_s}, {u"FP0001"_s})));
    const auto restore = qScopeGuard([] { SetIssuedSerialNumbersDialog({}); });
    TfmSPrijateDokl& w = OpenOnInvoice();
    EXPECT_TRUE(w.Command(u"miVybratZalohy"_s)->isEnabled());
    QAction* command = w.Command(u"miVyrCis"_s);
    ASSERT_NE(command, nullptr);
    EXPECT_FALSE(command->isEnabled());
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    ASSERT_TRUE(P().Locate(u"Klic"_s, 1));
    w.UpdateCommands();
    EXPECT_TRUE(command->isEnabled());
    int asked = -1;
    std::vector<TSerialNumber> offered;
    SetIssuedSerialNumbersDialog([&](const QString&, int count, std::vector<TSerialNumber>& numbers) {
        asked = count;
        numbers.clear();
        for (int i = 1; i <= 6; ++i)
            numbers.push_back({u"S-"_s + QString::number(i), 0});
        return 1;
    });
    command->trigger();
    EXPECT_EQ(asked, 6);
    const auto count = [this] {
        return m_shared->rowCount(
            m_shared->requireTable(u"SVYRCIS.DB"_s),
            db::SqlBuilder::equals({u"DokladP"_s, u"AgendaP"_s, u"KlicPolP"_s}, {u"FP0001"_s, u"PF"_s, 1}));
    };
    EXPECT_EQ(count(), 6);
    EXPECT_EQ(Value(u"SVYRCIS.DB"_s, u"ZarukaDoP"_s, {u"VyrCislo"_s}, {u"S-4"_s}).toString(), u"29.02.2008"_s);
    EXPECT_EQ(Value(u"SVYRCIS.DB"_s, u"DatumP"_s, {u"VyrCislo"_s}, {u"S-4"_s}).toDate(), QDate(2008, 1, 31));
    m_boxes.shown.clear();
    SetIssuedSerialNumbersDialog([&](const QString&, int, std::vector<TSerialNumber>& numbers) {
        offered = numbers;
        return 2;
    });
    command->trigger();
    ASSERT_EQ(offered.size(), 6u);
    EXPECT_TRUE(std::all_of(offered.begin(), offered.end(), [](const TSerialNumber& n) { return n.Klic != 0; }));
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    SetIssuedSerialNumbersDialog([&](const QString&, int, std::vector<TSerialNumber>& numbers) {
        numbers.push_back({u"S-7"_s, 0});
        return 2;
    });
    m_boxes.answers = {IDNO};
    command->trigger();
    EXPECT_EQ(m_boxes.shown, QStringList{u"Seznam výrobních čísel: Zadaný počet výrobních čísel neodpovídá počtu "
                                         u"položek.\r\nChcete je přesto uložit do seznamu výrobních čísel"_s});
    EXPECT_EQ(count(), 6);
}

// The XML import into the selected series: the picker offers the file's
// invoices, the unticked one is not imported, the other is with its items;
// at the root nothing is imported. The registers whose row fills several
// fields map them.
TEST_P(PrijateDoklIntrastat, XmlInvoicesAndRegisterTakeOver)
{
    const auto document = [](const char* id, const char* text) {
        return QByteArray("<Document><DocumentHeader><DocumentID>") + id +
               "</DocumentID><TypeOfDocument>Invoice</TypeOfDocument></DocumentHeader><Suplier><Company><Company>"
               "Dodavatel s.r.o.</Company></Company></Suplier><Payment><VariableSymbol>" +
               id + "</VariableSymbol><CurrencyCode>CZK</CurrencyCode></Payment><Rows><Row><LineText>" + text +
               "</LineText><Quantity>2</Quantity><UnitPrice>10</UnitPrice><LineNet>20</LineNet><LineVATRate>0"
               "</LineVATRate></Row></Rows></Document>";
    };
    const QString file = m_dir.filePath(u"faktury.xml"_s);
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<DocumentPack><HEADER/><DOCUMENTS>" +
                  document("71", "Zboží") + document("72", "Jiné") + "</DOCUMENTS></DocumentPack>\r\n");
    }
    TfmSPrijateDokl& w = Open();
    // The kind the window offers for a new invoice (its settings were read on opening).
    const QString druh = std::exchange(PrijateDoklLast().Druh, u"PFQ"_s);
    const auto restore = qScopeGuard([druh] { PrijateDoklLast().Druh = druh; });
    ASSERT_NE(w.Command(u"miImportXMLFakt"_s), nullptr);
    EXPECT_TRUE(w.Command(u"miImportXMLFakt"_s)->isEnabled());
    const qint64 before = Count();
    SelectSeries(w, u"FX"_s);
    Flush();
    QStringList offered;
    QString errors;
    bool warehouseOption = false;
    shell::test::WhenModal([&](QWidget* modal) {
        auto* form = qobject_cast<TfmSelect*>(modal);
        if (!form) {
            modal->close();
            return;
        }
        for (int i = 0; i < form->lbCheck->count(); ++i)
            offered << form->lbCheck->item(i)->text();
        // The warehouse and item option is offered ticked.
        warehouseOption = form->chkImportSklad->isVisibleTo(form) && form->chkImportSklad->isChecked();
        form->lbCheck->item(1)->setCheckState(Qt::Unchecked);
        // A list of failures would follow as a dialog of its own.
        shell::test::WhenModal([&errors](QWidget* next) {
            if (auto* text = qobject_cast<TfmSelect*>(next))
                errors = text->mmText->toPlainText();
            next->close();
        });
        form->Button2->click();
    });
    m_boxes.shown.clear();
    w.ImportXmlInvoicesFromFile(file);
    Flush();
    EXPECT_EQ(offered, (QStringList{u"Faktura : 71"_s, u"Faktura : 72"_s}));
    EXPECT_TRUE(warehouseOption);
    EXPECT_EQ(errors, QString()) << errors.toStdString();
    EXPECT_EQ(m_boxes.shown, QStringList{u"Přijaté faktury: Import faktur proběhl bez chyb."_s});
    EXPECT_EQ(Count(), before + 1);
    EXPECT_EQ(Value(u"SPFH.DB"_s, u"VarSym"_s, {u"DokladS"_s}, {u"FX0001"_s}).toString(), u"71"_s);
    EXPECT_EQ(CountItems(u"FX"_s, u"0001"_s), 1);

    struct Case {
        const char* cls;
        TField* field;
        QString registerFields, callerFields;
    };
    const Case cases[] = {
        {"TfmLFirmaUct", F(H(), u"BaUcet"_s), u"BaUcet;KodBanky;SpecSym"_s, u"BaUcet;KodBanky;SpecSym"_s},
        {"tfmgobce", F(H(), u"FirmaPSC"_s), u"PSC;Obec"_s, u"FirmaPSC;FirmaMisto"_s},
        {"TfmSCenik", F(P(), u"PolozkaSkladu"_s), u"Sklad;PolozkaSkladu"_s, u"Sklad;PolozkaSkladu"_s},
        // Any other register, or the field of another table, keeps the field alone.
        {"TfmLAdresy", F(H(), u"Firma"_s), u"Firma"_s, u"Firma"_s},
        {"TfmSCenik", F(H(), u"Text"_s), u"Text"_s, u"Text"_s},
    };
    for (const Case& c : cases) {
        QString registerFields = c.field->FieldName(), callerFields = c.field->FieldName();
        w.MapLookupFields(QString::fromLatin1(c.cls), c.field, registerFields, callerFields);
        EXPECT_EQ(registerFields, c.registerFields) << c.cls;
        EXPECT_EQ(callerFields, c.callerFields) << c.cls;
    }
}

// A pack whose second invoice holds a quantity that is no number: the first
// is imported, the second listed under "Chyby v importu faktur" with its
// reason, and no success is reported.
TEST_P(PrijateDoklIntrastat, XmlImportListsTheFailedDocuments)
{
    const auto document = [](const char* id, const char* quantity) {
        return QByteArray("<Document><DocumentHeader><DocumentID>") + id +
               "</DocumentID><TypeOfDocument>Invoice</TypeOfDocument></DocumentHeader><Payment><VariableSymbol>" + id +
               "</VariableSymbol><CurrencyCode>CZK</CurrencyCode></Payment><Rows><Row><LineText>Zboží"
               "</LineText><Quantity>" +
               quantity +
               "</Quantity><UnitPrice>10</UnitPrice><LineNet>20</LineNet><LineVATRate>0</LineVATRate></Row>"
               "</Rows></Document>";
    };
    const QString file = m_dir.filePath(u"chybne.xml"_s);
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<DocumentPack><HEADER/><DOCUMENTS>" +
                  document("81", "2") + document("82", "deset") + "</DOCUMENTS></DocumentPack>\r\n");
    }
    TfmSPrijateDokl& w = Open();
    const QString druh = std::exchange(PrijateDoklLast().Druh, u"PFQ"_s);
    const auto restore = qScopeGuard([druh] { PrijateDoklLast().Druh = druh; });
    const qint64 before = Count();
    SelectSeries(w, u"FX"_s);
    Flush();
    QString caption, errors;
    shell::test::WhenModal([&](QWidget* modal) {
        auto* form = qobject_cast<TfmSelect*>(modal);
        if (!form) {
            modal->close();
            return;
        }
        shell::test::WhenModal([&](QWidget* next) {
            caption = next->windowTitle();
            if (auto* text = qobject_cast<TfmSelect*>(next))
                errors = text->mmText->toPlainText();
            next->close();
        });
        form->Button2->click();
    });
    m_boxes.shown.clear();
    w.ImportXmlInvoicesFromFile(file);
    Flush();
    EXPECT_EQ(caption, u"Chyby v importu faktur"_s);
    const QStringList lines = errors.split(u'\n');
    ASSERT_EQ(lines.size(), 1) << errors.toStdString();
    EXPECT_TRUE(lines[0].startsWith(u"Faktura : 82 - "_s)) << errors.toStdString();
    EXPECT_TRUE(lines[0].contains(u"deset"_s)) << errors.toStdString();
    EXPECT_EQ(m_boxes.shown, QStringList());
    EXPECT_EQ(Count(), before + 1);
    EXPECT_EQ(Value(u"SPFH.DB"_s, u"VarSym"_s, {u"DokladS"_s}, {u"FX0001"_s}).toString(), u"81"_s);
}

// The serial-number panel: one recorded number of three reads "Počet:
// (1/3)" in red; two more and Enter read "(3/3)", the known one of them
// with its key; four numbers picked on the second of three rows fill the
// second and the third.
TEST(SFormRoutines, SerialNumbersCounterAndPick)
{
    shell::test::EnsureApp();
    TfmSelect form;
    form.SerialKeyOf = [](const QString& number) { return number == u"K-2"_s ? 12 : 0; };
    form.FillSerialGrid(3, {{u"K-1"_s, 11}});
    form.UpdateSerialKeys();
    EXPECT_EQ(form.laPocet->text(), u"Počet: (1/3)"_s);
    EXPECT_EQ(form.laPocet->palette().color(QPalette::WindowText), QColor(Qt::red));
    form.sgVyrCis->item(1, 0)->setText(u"K-2"_s);
    form.sgVyrCis->item(2, 0)->setText(u"N-3"_s);
    form.sgVyrCis->setCurrentCell(2, 0);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(form.sgVyrCis, &enter);
    EXPECT_EQ(form.laPocet->text(), u"Počet: (3/3)"_s);
    EXPECT_NE(form.laPocet->palette().color(QPalette::WindowText), QColor(Qt::red));
    EXPECT_EQ(form.sgVyrCis->currentRow(), 0);
    const std::vector<TSerialNumber> numbers = form.SerialNumbers();
    ASSERT_EQ(numbers.size(), 3u);
    EXPECT_EQ(numbers[1].Klic, 12);
    EXPECT_EQ(numbers[2].Klic, 0);

    TfmSelect pick;
    pick.FillSerialGrid(3, {{u"A"_s, 1}});
    pick.PickSerials = [](std::vector<TSerialNumber>& picked) {
        picked = {{u"P1"_s, 21}, {u"P2"_s, 22}, {u"P3"_s, 23}, {u"P4"_s, 24}};
        return true;
    };
    pick.sgVyrCis->setCurrentCell(1, 0);
    QKeyEvent f12(QEvent::KeyPress, Qt::Key_F12, Qt::NoModifier);
    QApplication::sendEvent(pick.sgVyrCis, &f12);
    QStringList rows;
    for (const TSerialNumber& n : pick.SerialNumbers())
        rows << n.VyrCislo + u'/' + QString::number(n.Klic);
    EXPECT_EQ(rows, (QStringList{u"A/1"_s, u"P1/21"_s, u"P2/22"_s}));
    EXPECT_EQ(pick.laPocet->text(), u"Počet: (3/3)"_s);
}

// ---- paid advances through the menu ---------------------------------------------------------------

// The window's fixture with the account of advances given, a cash series
// and the cash module open for the pairing of payments; FP0001 of the
// supplier P1 (1 000 at 21 % with 210 VAT, one item) with its payable, and
// the supplier's cash payment PP0001 of 1 210 (base 1 000, VAT 210) on the
// account of advances.
class PrijateDoklAdvances : public PrijateDoklWindow {
protected:
    void SetUp() override
    {
        PrijateDoklWindow::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetFirma({u"UcetZalohyPoskytnute"_s}, {u"314000"_s});
        Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"TypDokladu"_s},
               {u"PP"_s, u"Pokladna"_s, u"0002"_s, u"P"_s, u"V"_s});
        m_ledger->taDoklRady.Refresh();
        Insert(u"CPOKL.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"Text"_s, u"Firma"_s, u"UcetMD"_s,
                u"UcetD"_s, u"CastkaVlastni"_s, u"Castka"_s, u"ZaklDPHz"_s, u"DPHz"_s, u"ZpracovatDPH"_s},
               {u"PP"_s, u"0001"_s, u"PP0001"_s, QDate(2008, 3, 5), u"Záloha hotově"_s, u"P1"_s, u"314000"_s,
                u"211000"_s, 1210.0, 1210.0, 1000.0, 210.0, true});
        Insert(u"SPFH.DB"_s,
               {u"DoklSRada"_s,    u"DoklSCislo"_s,    u"DokladS"_s,        u"Agenda"_s,     u"TypDokladu"_s,
                u"Firma"_s,        u"FirmaNazev"_s,    u"KdyVyhotUD"_s,     u"KdyUskutUP"_s, u"DatumDPH"_s,
                u"DatumSpl"_s,     u"Mena"_s,          u"Kurz"_s,           u"KurzMn"_s,     u"Druh"_s,
                u"TypDPH"_s,       u"SmerPlatby"_s,    u"SazbaDPHz"_s,      u"SazbaDPHs"_s,  u"ZaklDPHz"_s,
                u"DPHz"_s,         u"CelkemVlastni"_s, u"ZpusobUctovani"_s, u"Uctovano"_s,   u"PocetPolozek"_s,
                u"ZpracovatDPH"_s, u"DovozVyvoz"_s,    u"Stornovano"_s,     u"CenySDPH"_s,   u"UhrazenoVse"_s,
                u"Ukonceno"_s,     u"ZaokrDPHUp"_s},
               {u"FP"_s,
                u"0001"_s,
                u"FP0001"_s,
                u"PF"_s,
                u"F"_s,
                u"P1"_s,
                u"P1 s.r.o."_s,
                QDate(2008, 3, 10),
                QDate(2008, 3, 10),
                QDate(2008, 3, 10),
                QDate(2008, 3, 24),
                u"CZK"_s,
                1.0,
                1.0,
                u"NM"_s,
                u"PD"_s,
                u"V"_s,
                21.0,
                9.0,
                1000.0,
                210.0,
                1210.0,
                u"N"_s,
                u"N"_s,
                1,
                true,
                false,
                false,
                false,
                false,
                false,
                false});
        Insert(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Firma"_s, u"Celkem"_s, u"Uhrazeno"_s},
               {u"FP"_s, u"0001"_s, u"FP0001"_s, u"P1"_s, 1210.0, 0.0});
        Insert(u"SPFP.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Text"_s, u"Mnozstvi"_s, u"ZaklJednVJedn"_s, u"JednCena"_s,
                u"ZakladDPH"_s, u"SazbaDPH"_s, u"CelkemDPH"_s, u"Druh"_s, u"TypDPH"_s},
               {u"FP"_s, u"0001"_s, 1, u"Zboží"_s, 1.0, 1.0, 1000.0, 1000.0, 21.0, 210.0, u"NM"_s, u"PD"_s});
        m_documents = std::make_unique<documents::TdmC>();
        QString error;
        ASSERT_TRUE(m_documents->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
    }
    void TearDown() override
    {
        if (fmSPrijateDokl)
            shell::FreeForm(fmSPrijateDokl);
        Flush();
        m_documents.reset();
        PrijateDoklWindow::TearDown();
    }
    // The items of FP0001 as "text|price|VAT|rate|advance|type".
    QStringList Items()
    {
        db::SqlBuilder q;
        q.raw(u"select "_s)
            .identList({u"Text"_s, u"JednCena"_s, u"CelkemDPH"_s, u"SazbaDPH"_s, u"Zaloha"_s, u"TypPolozky"_s})
            .raw(u" from "_s)
            .ident(m_shared->requireTable(u"SPFP.DB"_s))
            .where(db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FP"_s, u"0001"_s}));
        q.raw(u" order by "_s).ident(u"Klic"_s);
        db::Statement st = m_shared->prepare(q);
        QStringList rows;
        while (st.next())
            rows << u"%1|%2|%3|%4|%5|%6"_s.arg(st.text(0))
                        .arg(st.real(1))
                        .arg(st.real(2))
                        .arg(st.real(3))
                        .arg(st.boolean(4) ? 1 : 0)
                        .arg(st.text(5));
        return rows;
    }

    std::unique_ptr<documents::TdmC> m_documents;
};
PELORN_DATA_BOTH_ENGINES(PrijateDoklAdvances);

// "Vybrat uhrazené zálohy": the supplier's cash payment picked from the
// list is deducted on the invoice's items page and paired with the
// invoice, so the list has nothing more to offer and nothing is deducted twice.
// The payable of a received invoice is changed in the invoices: editing it
// among the receivables and payables asks whether to open the invoice, and
// Yes opens the received invoices on it.
TEST_P(PrijateDoklAdvances, PayableOfAnInvoiceOffersTheInvoiceWindow)
{
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, data::EntityPohledavkyZavazky, true, data::RightFull);
    m_shared->exec(u"update %1 set \"Agenda\" = 'PF', \"SmerPlatby\" = 'V'"_s.arg(
        db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s))));
    TFTable& t = m_documents->taPZ;
    if (!t.Active())
        t.Open();
    t.Refresh();
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FP0001"_s));
    const QString question =
        u"Záznam dokladové řady FP nelze v pohledávkách a závazcích změnit. Změňte jej v agendě přijatých faktur. "
        "Otevřít přijaté faktury?"_s;
    m_boxes.answers = {IDNO};
    EXPECT_THROW(t.Edit(), dataset::EAbort);
    ASSERT_FALSE(m_boxes.shown.isEmpty());
    EXPECT_TRUE(m_boxes.shown.last().endsWith(question)) << m_boxes.shown.last().toStdString();
    EXPECT_FALSE(fmSPrijateDokl);
    m_boxes.answers = {IDYES};
    EXPECT_THROW(t.Edit(), dataset::EAbort);
    EXPECT_EQ(t.State(), dataset::TDataSetState::dsBrowse);
    ASSERT_TRUE(fmSPrijateDokl);
    EXPECT_EQ(F(H(), u"DokladS"_s)->AsString(), u"FP0001"_s);
}

TEST_P(PrijateDoklAdvances, PaidAdvanceDeductedThroughTheMenu)
{
    TfmSPrijateDokl& w = Open();
    H().Refresh();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"FP0001"_s));
    w.UpdateCommands();
    QAction* command = w.Command(u"miVybratZalohy"_s);
    ASSERT_NE(command, nullptr);
    EXPECT_TRUE(command->isVisible());
    EXPECT_TRUE(command->isEnabled());
    int rows = -1;
    QString caption, dateColumn;
    // The columns take the labels of the payments' own tables.
    for (TFTable* t : {&m_documents->taPokladna, &m_documents->taBankaP, &m_documents->taIntDokl})
        t->FieldByName(u"KdyUcPripad"_s)->SetDisplayLabel(u"Datum účetního případu"_s);
    shell::test::WhenModal([&](QWidget* modal) {
        auto* form = qobject_cast<shell::TfmRecordList*>(modal);
        if (!form) {
            modal->close();
            return;
        }
        caption = form->windowTitle();
        rows = form->FDBGrid1->model()->rowCount();
        dateColumn = form->FDBGrid1->model()->headerData(1, Qt::Horizontal).toString();
        form->FDBGrid1->setCurrentIndex(form->FDBGrid1->model()->index(0, 0));
        shell::test::SaveScreenshot(form, u"received-advances"_s);
        form->btOK->click();
    });
    command->trigger();
    Flush();
    EXPECT_EQ(caption, u"Úhrady"_s);
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(dateColumn, u"Datum účetního případu"_s);
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_EQ(Items(), (QStringList{u"Zboží|1000|210|21|0|"_s, u"PP0001,5.3.2008|-1000|-210|21|1|L"_s}));
    EXPECT_EQ(Value(u"CPOKL.DB"_s, u"ParZnak"_s, {u"DoklRada"_s, u"DoklCislo"_s}, {u"PP"_s, u"0001"_s}).toString(),
              u"FP0001"_s);
    // Paired: the list offers nothing more.
    rows = -1;
    shell::test::WhenModal([&](QWidget* modal) {
        if (auto* form = qobject_cast<shell::TfmRecordList*>(modal))
            rows = form->FDBGrid1->model() ? form->FDBGrid1->model()->rowCount() : 0;
        modal->close();
    });
    command->trigger();
    Flush();
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(Items().size(), 2);
}

}  // namespace
}  // namespace pelorn::invoicing::forms
