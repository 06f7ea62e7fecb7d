// The e-shop's windows offscreen on the warehouse company: the e-shop data
// window on both tabs with its colours and commands, and the transfer
// dialog receiving and sending through a scripted exchange command.
#include "invoicing/forms/QFEData.h"
#include "invoicing/forms/QFEPrenos.h"
#include "invoicing/forms/QFSObjednavky.h"
#include "invoicing/forms/QSFormServices.h"

#include "warehouse/forms/WarehouseWindowTestSupport.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGRegisters.h"
#include "data/tables/MakeTables.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FStrUtils.h"
#include "foundation/forms/FDBGrids.h"
#include "invoicing/data/DataModS.h"
#include "invoicing/data/QSEShop.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QMainCommandRegistry.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

namespace pelorn::invoicing::forms {
namespace {

using namespace Qt::Literals::StringLiterals;
using shell::test::Flush;

// Prepares the company, general database, rights and message handlers the e-shop windows work
// with. Much of this is registered through global pointers to objects the fixture owns, so
// TearDown has to withdraw it in a fixed order.
class EShopWindows : public warehouse::test::WarehouseWindowTest {
protected:
    void SetUp() override
    {
        // Qt needs the application object before the first widget is created.
        shell::test::EnsureApp();
        WarehouseWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_general =
            data::test::OpenGeneralLocalWithRegisters(db::storageFile(db::StoragePart::ProgramLocal, m_dir.path()));
        ASSERT_NE(m_general, nullptr);
        // The general database is handed over as a plain pointer while m_general keeps it alive;
        // TearDown clears the pointer before the object is released.
        data::SetGeneralDatabases(m_general.get(), &programDb());
        SetFirma({u"Mena"_s, u"DPHZaokMist"_s, u"ZaokCelkem"_s}, {u"CZK"_s, -2, 0});
        Insert(u"LMENY.DB"_s, {u"Mena"_s, u"Nazev"_s, u"Kurz"_s, u"Mnozstvi"_s}, {u"CZK"_s, u"Koruna"_s, 1.0, 1.0});
        m_firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
        m_firma->SetPlatDPH(true);
        data::SetCurrentFirma(m_firma.get());
        m_ledger->taDoklRady.Refresh();
        // The handlers replaced here are global. The previous ones are kept so that TearDown can
        // put them back for the tests that follow.
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
        m_previousView = data::SetErrorWarningListView(&m_discrepancies);
        for (TFTable* t : {&S().taObjH, &S().taObjP})
            if (!t->Active())
                t->Open();
        m_main = std::make_unique<shell::test::TFakeMain>();
        // The right is given both for all companies and for the current one, so that a check made
        // against either finds it.
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            data::CurrentUser->SetRight(firmaId, 2015, true, data::RightFull);
        RegisterInvoicingFormsServices();
    }
    void TearDown() override
    {
        // The windows go first, while the services, tables and handlers they use still exist. A
        // test that opened neither window has nothing to free here.
        if (fmEData)
            shell::FreeForm(fmEData);
        if (fmSObjednavky)
            shell::FreeForm(fmSObjednavky);
        Flush();
        UnregisterInvoicingFormsServices();
        m_main.reset();
        SetMsgBoxHandler(m_previousBoxes);
        data::SetErrorWarningListView(m_previousView);
        // The global pointers are cleared before m_firma and m_general are released below, so
        // nothing is left pointing at a destroyed object.
        data::SetGeneralDatabases(nullptr, nullptr);
        data::SetCurrentFirma(nullptr);
        WarehouseWindowTest::TearDown();
        m_firma.reset();
        m_general.reset();
    }
    TdmS& S() { return *m_sklad; }
    qint64 Count(const QString& table, const QStringList& keys = {}, const QVariantList& values = {})
    {
        // Without keys the condition is empty and the whole table is counted. Keys and values are
        // paired by position.
        return m_shared->rowCount(table, keys.isEmpty() ? db::SqlBuilder() : db::SqlBuilder::equals(keys, values));
    }
    // Customer 7 and its orders 1001 (dispatched, state 2) and 1002
    // (cancelled in the shop, state 10), one item each.
    void StoreShopData()
    {
        // The shop's text is semicolon-separated with the column names on its first line, and is
        // encoded as Windows-1250 so the Czech letters arrive as in a real transfer.
        eshop::StoreShopCustomers(*m_shared, u"0001"_s,
                                  EncodeWindows1250(u"CustomerNumber;CompanyName;City;EMail\n"
                                                    u"7;Obchod Novák;Jihlava;novak@example.cz\n"_s));
        eshop::StoreShopOrders(*m_shared, u"0001"_s,
                               EncodeWindows1250(u"OrderNumber;DateReceived;ItemID;IDES;Name;Price;VAT;Count;"
                                                 u"CustomerNumber;State_ID\n"
                                                 u"1001;05.03.2008;0;;;;;;7;2\n"
                                                 u"1001;05.03.2008;11;00001_A1;Šroub;100;19;2;7;\n"
                                                 u"1002;06.03.2008;0;;;;;;7;10\n"
                                                 u"1002;06.03.2008;21;00001_A1;Šroub;100;19;1;7;\n"_s));
    }
    // The grid's row of the order.
    static int RowOf(TFDBGrid* grid, int orderNumber)
    {
        // This also moves the dataset to the order, and it stays there. The tests use the call to
        // choose the current order even when they ignore the row returned.
        TFTable& h = dmS->qeOrderHeader;
        EXPECT_TRUE(h.Locate(u"OrderNumber"_s, orderNumber));
        Flush();
        return grid->DataSetModel()->CurrentRow();
    }
    static int ColumnOf(TFDBGrid* grid, const QString& field)
    {
        // Columns without a field are passed over; -1 means the grid has no column for that name.
        for (int c = 0; c < grid->ColumnCount(); ++c)
            if (grid->ColumnField(c) && grid->ColumnField(c)->FieldName() == field)
                return c;
        return -1;
    }

    std::unique_ptr<db::Database> m_general;
    std::unique_ptr<data::TBoFirma> m_firma;
    warehouse::test::ScriptedBoxes m_boxes;
    warehouse::test::RecordingDiscrepancies m_discrepancies;
    // Both previous handlers start as null because TearDown also runs when SetUp stopped early,
    // before they were stored.
    TMsgBoxHandler* m_previousBoxes = nullptr;
    data::TErrorWarningListView* m_previousView = nullptr;
    std::unique_ptr<shell::test::TFakeMain> m_main;
};

// The windows' rules are the data module's, tested on both engines there;
// the windows are shown on the file only.
INSTANTIATE_TEST_SUITE_P(Engines, EShopWindows, ::testing::Values(data::test::Engine::Sqlite), data::test::engineName);

// The main menu shows "Intrastat" by the company's setting and the e-shop's
// menu by the warehouse parameter, as they are at the moment.
TEST_P(EShopWindows, MainMenuConditionsFollowTheSettings)
{
    // Both values are tried, so a condition that gives a fixed answer fails in one of the rounds.
    for (const bool on : {true, false}) {
        SCOPED_TRACE(on);
        SetFirma({u"Intrastat"_s}, {on});
        SetSklPar({u"EObchod"_s}, {on});
        // The table is already open, so it is refreshed to show the parameter just written.
        S().taSklPar.Refresh();
        EXPECT_EQ(shell::TestMainCondition(u"Intrastat"_s), on);
        EXPECT_EQ(shell::TestMainCondition(u"EObchod"_s), on);
    }
    // The parameter is set to true before closing, so the false below comes from the closed table
    // and not from the value.
    SetSklPar({u"EObchod"_s}, {true});
    S().taSklPar.Close();
    EXPECT_FALSE(shell::TestMainCondition(u"EObchod"_s))
        << "a closed parameter table hides the menu, nothing is opened";
    // Asking for the condition must not have opened the table as a side effect.
    EXPECT_FALSE(S().taSklPar.Active());
    // Opened again with the parameter still true, so the next false for "EObchod" comes from the
    // services being withdrawn.
    S().taSklPar.Open();
    UnregisterInvoicingFormsServices();
    EXPECT_FALSE(shell::TestMainCondition(u"EObchod"_s));
    EXPECT_FALSE(shell::TestMainCondition(u"Intrastat"_s));
    // Registered again so that TearDown finds the services it withdraws.
    RegisterInvoicingFormsServices();
}

// The orders with their colours and the state's name, the items below, the
// customers on "Adresy"; the update takes the shop orders over, after which
// "Otevřít objednávku" shows the order made in the orders window.
TEST_P(EShopWindows, DataWindowOnBothTabs)
{
    StoreShopData();
    ShowEDataForm();
    Flush();
    ASSERT_TRUE(fmEData);
    TfmEData& w = *fmEData;
    EXPECT_EQ(w.windowTitle(), u"Data elektronického obchodu"_s);
    // Four lines were stored, but the grid shows one row per order.
    EXPECT_EQ(w.grMain->model()->rowCount(), 2);
    const int state = ColumnOf(w.grMain, u"LoStav"_s);
    const int total = ColumnOf(w.grMain, u"TotalWithVat"_s);
    ASSERT_GE(state, 0);
    EXPECT_FALSE(w.grMain->isColumnHidden(state));
    EXPECT_TRUE(w.grMain->isColumnHidden(ColumnOf(w.grMain, u"NumberPC"_s)));
    // The rows are looked up instead of assumed, so the grid's order does not matter. After the
    // second call 1002 is the current order.
    const int dispatched = RowOf(w.grMain, 1001);
    const int cancelled = RowOf(w.grMain, 1002);
    EXPECT_EQ(w.grMain->model()->index(cancelled, state).data().toString(), u"Stornováno"_s);
    EXPECT_EQ(w.grMain->model()->index(cancelled, ColumnOf(w.grMain, u"caOdberatel"_s)).data().toString(),
              u"Obchod Novák"_s);
    struct Case {
        // The state cell's colour is taken from the window's own function for state 10, the other
        // two are fixed values. The cancelled order's total and state cells are checked
        // separately, as the colour depends on the column too.
        int row, column;
        QColor expected;
    } cases[] = {
        {cancelled, total, QColor(255, 128, 128)},
        {cancelled, state, TfmEData::OrderCellColor(10, true)},
        {dispatched, total, QColor(152, 231, 156)},
    };
    for (const Case& c : cases) {
        bool highlighted = false;
        EXPECT_EQ(w.grMain->CellBackground(c.row, c.column, false, highlighted), c.expected)
            << c.row << " " << c.column;
    }
    // The items follow the current order: just the item of 1002 is listed, not those of both
    // orders.
    EXPECT_EQ(w.grItems->model()->rowCount(), 1);
    // Called directly so that the commands are checked in their present state, without waiting for
    // the window to update them itself.
    w.UpdateActions();
    EXPECT_TRUE(w.actUpdateOrders->isEnabled());
    EXPECT_FALSE(w.actOpenObjedn->isEnabled());  // no order made yet
    shell::test::SaveScreenshot(&w, u"eshop-orders"_s);

    // The state column's drop-down: the six states in their order, the
    // order's own chosen; a state picked is stored when the row is left.
    RowOf(w.grMain, 1001);
    // The list opens in the selected column of the current row, so the order is chosen first and
    // the column after it.
    w.grMain->SetSelectedIndex(state);
    ASSERT_TRUE(w.grMain->DropDownLookupList());
    QComboBox* list = w.grMain->LookupList();
    ASSERT_NE(list, nullptr);
    QStringList offered;
    for (int i = 0; i < list->count(); ++i)
        offered << list->itemText(i);
    EXPECT_EQ(offered, (QStringList{u"Přijatá"_s, u"Vyřizuje se"_s, u"Expedováno"_s, u"Částečně vyřízená"_s,
                                    u"Nelze vyřídit"_s, u"Stornováno"_s}));
    EXPECT_EQ(list->currentText(), u"Expedováno"_s);
    shell::test::SaveScreenshot(&w, u"eshop-state-list"_s);
    // Qt sends this signal for a choice made by the user, not for an index set from code, so the
    // test emits it itself. Index 3 is "Částečně vyřízená", counted from 0.
    emit list->activated(3);
    Flush();
    EXPECT_EQ(w.grMain->model()->index(dispatched, state).data().toString(), u"Částečně vyřízená"_s);
    // Moving off the row is what stores the edit; until then the new state is shown in the grid
    // but pending in the dataset.
    w.grMain->HandleKey(Qt::Key_Down, Qt::NoModifier);
    Flush();
    EXPECT_EQ(dmS->qeOrderHeader.State(), dataset::TDataSetState::dsBrowse);
    // Read from the database itself, past the dataset, to prove the state was stored. The line
    // with ItemID 0 is the one that holds the order's state.
    EXPECT_EQ(m_shared
                  ->scalar(u"select %1 from %2 where %3 = 1001 and %4 = 0"_s.arg(
                      db::quoteIdentifier(u"State_ID"_s), db::quoteIdentifier(m_shared->requireTable(u"ORDERS.DB"_s)),
                      db::quoteIdentifier(u"OrderNumber"_s), db::quoteIdentifier(u"ItemID"_s)))
                  .toInt(),
              3);
    // A state the list does not know shows empty.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"ORDERS.DB"_s), {u"State_ID"_s}, {7},
                                          db::SqlBuilder::equals({u"OrderNumber"_s}, {1002})));
    // The change went straight to the table, so the dataset must be refreshed to see it. State 7
    // is not among the six offered, hence the empty text.
    dmS->qeOrderHeader.Refresh();
    Flush();
    EXPECT_EQ(w.grMain->model()->index(RowOf(w.grMain, 1002), state).data().toString(), QString());

    w.SelectTab(1);
    // On the customers' tab both order commands are disabled, although orders exist.
    EXPECT_FALSE(w.actUpdateOrders->isEnabled());
    EXPECT_FALSE(w.actOpenObjedn->isEnabled());
    EXPECT_EQ(w.grCustomers->model()->rowCount(), 1);
    shell::test::SaveScreenshot(&w, u"eshop-customers"_s);

    // Back to the orders first, as the update command is disabled on the other tab.
    w.SelectTab(0);
    w.actUpdateOrders->trigger();
    Flush();
    // Asserted before last() is called, which must not be used on an empty list.
    ASSERT_FALSE(m_boxes.shown.isEmpty());
    EXPECT_TRUE(m_boxes.shown.last().contains(u"eobj0001"_s)) << m_boxes.shown.join(u'\n').toStdString();
    // Both shop orders were taken over, each as a document in the series "eobj".
    EXPECT_EQ(Count(u"SOBJH.DB"_s, {u"DoklSRada"_s}, {u"eobj"_s}), 2);
    // The same order whose open command was disabled before; now that a document exists for it,
    // the command must be enabled.
    RowOf(w.grMain, 1001);
    w.UpdateActions();
    ASSERT_TRUE(w.actOpenObjedn->isEnabled());
    EXPECT_TRUE(w.OpenOrderDocument());
    Flush();
    ASSERT_TRUE(fmSObjednavky);
    // The orders window must stand on the very document recorded with the shop order, not just on
    // some order.
    EXPECT_EQ(S().taObjH.FieldByName(u"DokladS"_s)->AsString(),
              dmS->qeOrderHeader.FieldByName(u"DokladS"_s)->AsString());
}

// The dialog receives through a scripted command (its script and shop
// number as arguments of their own), sends the catalogue, refuses to close
// while the command runs and stops it on "Zastavit"; the settings file
// keeps what the dialog showed.
TEST_P(EShopWindows, TransferDialogInBothModes)
{
    // The script, its data folders and the settings file live in this folder, which is deleted
    // with the object at the end of the test.
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString script = folder.filePath(u"exchange.sh"_s);
    {
        QFile f(script);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The script stands in for the exchange program. It writes its arguments one per line
        // beside itself. For the download it leaves order 5 in Data/In; for the upload it ends
        // with code 3 if the catalogue file is absent, and sleeps 20 seconds if a file named
        // "slow" exists.
        f.write(
            "#!/bin/sh\ndir=$(dirname \"$0\")\nprintf '%s\\n' \"$@\" > \"$dir/args.txt\"\n"
            "case \"$1\" in\n"
            "DownloadOrdersEx.osf) printf 'OrderNumber;ItemID;CustomerNumber;State_ID\\n5;0;7;0\\n' > "
            "\"$dir/Data/In/orders.txt\";;\n"
            "UploadStore.osf) [ -f \"$dir/Data/Out/store.txt\" ] || exit 3; [ -f \"$dir/slow\" ] && sleep 20;;\n"
            "esac\nexit 0\n");
        f.close();
        // Without the execute permission the system would refuse to start the script.
        QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // The shell does not create folders when it redirects output, so the script needs this one to
    // exist.
    ASSERT_TRUE(QDir().mkpath(folder.filePath(u"Data/In"_s)));
    const QString ini = folder.filePath(u"ALFASMarvix.ini"_s);
    {
        TExIniFile settings(ini);
        settings.WriteString(u"Main"_s, u"Path"_s, folder.path());
        settings.WriteString(u"Main"_s, u"ShopID"_s, QString());
        settings.WriteString(u"Main"_s, u"Command"_s, script);
        settings.WriteBool(u"IRead"_s, u"Orders"_s, true);
        // Written out before any dialog is created, because the dialogs read their settings from
        // this file.
        settings.UpdateFile();
    }

    {
        // The first argument chooses the mode: false receives, true sends. The block ends this
        // dialog before the sending one opens on the same settings file.
        shell::TFormPtr<TfmEPrenos> receive(shell::CreateForm<TfmEPrenos>(false, ini));
        EXPECT_EQ(receive->btOK->text(), u"Přijmout"_s);
        EXPECT_EQ(receive->edProdejna->text(), u"0001"_s);
        // Just the orders are switched on in the settings, so the customers must stay unticked.
        EXPECT_TRUE(receive->cbObjednavky->isChecked());
        EXPECT_FALSE(receive->cbZakaznici->isChecked());
        receive->show();
        shell::test::SaveScreenshot(receive.get(), u"eshop-receive"_s);
        EXPECT_TRUE(receive->RunExchange()) << receive->meVysledky->toPlainText().toStdString();
        // The one new record is order 5, the single line the script wrote.
        EXPECT_TRUE(receive->meVysledky->toPlainText().contains(u"přijato nových záznamů 1"_s))
            << receive->meVysledky->toPlainText().toStdString();
        receive->close();
    }
    EXPECT_EQ(Count(u"ORDERS.DB"_s, {u"OrderNumber"_s}, {5}), 1);
    QFile args(folder.filePath(u"args.txt"_s));
    ASSERT_TRUE(args.open(QIODevice::ReadOnly));
    // One line per argument: two lines prove that the script name and the shop number came
    // separately and not as one string. The file is read before sending, since every run
    // overwrites it.
    EXPECT_EQ(QString::fromUtf8(args.readAll()), u"DownloadOrdersEx.osf\nShopKey=0001\n"_s);
    args.close();

    shell::TFormPtr<TfmEPrenos> send(shell::CreateForm<TfmEPrenos>(true, ini));
    EXPECT_EQ(send->btOK->text(), u"Odeslat"_s);
    send->cbKatalog->setChecked(true);
    send->show();
    shell::test::SaveScreenshot(send.get(), u"eshop-send"_s);
    // Success also proves the order of steps: the catalogue must be written before the command
    // starts, or the script would end with code 3.
    EXPECT_TRUE(send->RunExchange()) << send->meVysledky->toPlainText().toStdString();
    EXPECT_TRUE(QFile::exists(folder.filePath(u"Data/Out/store.txt"_s)));

    // A slow command: the dialog stays open while it runs and is stopped.
    QFile(folder.filePath(u"slow"_s)).open(QIODevice::WriteOnly);
    // Starts as true so that the check below fails if the timer never fires.
    bool closedWhileBusy = true;
    // Set up before RunExchange, which returns when the exchange is over and must handle events
    // meanwhile for the timer to fire. After 300 ms the script is still in its 20-second sleep, so
    // the close request meets a running command.
    QTimer::singleShot(300, send.get(), [&] {
        send->close();
        closedWhileBusy = !send->isVisible();
        send->btZastavit->click();
    });
    // A stopped exchange counts as unsuccessful.
    EXPECT_FALSE(send->RunExchange());
    EXPECT_FALSE(closedWhileBusy);
    // Once the command is stopped the dialog is no longer busy, so the same close that was refused
    // before now succeeds.
    EXPECT_FALSE(send->Busy());
    send->close();
    EXPECT_FALSE(send->isVisible());
    // Opened anew after the dialog has closed, to read what was really saved. The catalogue box
    // ticked above is kept as "Store" under "IWrite".
    TExIniFile saved(ini);
    EXPECT_TRUE(saved.ReadBool(u"IWrite"_s, u"Store"_s, false));
    EXPECT_EQ(saved.ReadString(u"Main"_s, u"ShopID"_s, QString()), u"0001"_s);
}

}  // namespace
}  // namespace pelorn::invoicing::forms
