// The receivables and payables window and the payment-orders window on a
// small company, through the real windows offscreen.
#include "documents/forms/QCFormServices.h"
#include "documents/forms/DocumentWindowsTestSupport.h"
#include "documents/forms/QFCDenik.h"
#include "documents/forms/QFCPZ.h"
#include "documents/forms/QFCPrevPrik.h"

#include "documents/data/PaymentsTestSupport.h"
#include "data/DAbs.h"
#include "data/tables/MakeTables.h"
#include "foundation/FExIniFiles.h"
#include "foundation/forms/FDBGrids.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QFLDoklRady.h"
#include "ledger/forms/QLNavigator.h"
#include "platform/dataset/TField.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAbsDbTabs.h"
#include "framework/QFormServices.h"
#include "framework/QMainCommandRegistry.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFAbsDbStatus.h"
#include "framework/QGridViews.h"
#include "framework/QFViewEditor.h"
#include "framework/QFKalkulacka.h"
#include "framework/QFAskTestSupport.h"
#include "exchange/forms/QFExportCSVPruv.h"
#include "ledger/forms/QFAskRecurrence.h"
#include "foundation/forms/FDBCtrls.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QProgressBar>
#include <QTabBar>
#include <QTest>
#include <QPointer>
#include <QTimer>
#include <QPushButton>
#include <QHeaderView>
#include <QListWidget>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace pelorn::documents::forms {
namespace {

using namespace Qt::Literals::StringLiterals;
using shell::test::Flush;

// Puts rows straight into the company's tables, opens the real windows over them and checks what
// the widgets, the tables and the recorded message texts show. The windows and the tests work on
// the same tables of m_documents, so the current record of taPZ or taPrevPrik is state they share:
// a test refreshes the table after an insert and locates its record before it runs a command.
// Commands may leave work for the event loop, which Flush lets run before the result is read.
// Modal dialogs are served by handlers set beforehand with WhenModal, and questions by the answers
// queued in m_answers. Windows belong to one test and are freed in TearDown before the data they
// show.
class PZWindows : public test::PaymentsTest {
protected:
    // The invoicing and warehouse tables too (the marks passed on to the
    // issued invoices), made with the company's shared part: made by a test
    // on its own, they would change the tables of the part lent to it on the
    // server, which then is built again.
    QString MoreSharedTablesKey() const override { return PaymentsTest::MoreSharedTablesKey() + u"+S"_s; }
    void MakeMoreSharedTables(db::Database& shared) override
    {
        // The base's tables come first and the S tables are added to the same shared part. The
        // "+S" that MoreSharedTablesKey appends names exactly this addition, so the key and this
        // method have to change together.
        PaymentsTest::MakeMoreSharedTables(shared);
        ASSERT_TRUE(tables::MakeTablesS(shared));
    }
    void SetUp() override
    {
        // The application object has to exist before a widget is made, so it comes first, ahead of
        // the data and of the fake main window.
        shell::test::EnsureApp();
        PaymentsTest::SetUp();
        // A failed ASSERT or a skip in the base's SetUp leaves only that method. Without this
        // check the lines below would go on with a company that was perhaps never made, and
        // m_firma->ID() is used straight away.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_main = std::make_unique<shell::test::TFakeMain>();
        // The right is given both for FirmaAll and for this company, here and wherever a test
        // changes a right, so that the two settings never contradict each other.
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            data::CurrentUser->SetRight(firmaId, 1030, true, data::RightFull);
        // PP is the series the payment-order tests select and store into. The register of series
        // is read again afterwards so that the windows' trees can offer it.
        AddSeries(u"PP"_s, u"1"_s, u"PP"_s);
        m_ledger->taDoklRady.Refresh();
        m_documents->taPokladna.SetMasterSource(nullptr);
    }
    void TearDown() override
    {
        // A window that the test never opened is passed here as a null pointer. The casts bring
        // the three window types to their common base, which the one list needs. A window kept in
        // another variable, such as the series register, is not in this list, and the test that
        // opens it frees it itself.
        for (shell::TfmAbs* form :
             {static_cast<shell::TfmAbs*>(fmCDenik.data()), static_cast<shell::TfmAbs*>(fmCPZ.data()),
              static_cast<shell::TfmAbs*>(fmCPrevPrik.data())})
            shell::FreeForm(form);
        // The order matters from here on: what the freed windows left to the event loop runs while
        // the fake main window still stands, then that window goes, and the base takes down the
        // data last, when no window shows it any longer. After a SetUp that ended early m_main is
        // empty and reset does nothing.
        Flush();
        m_main.reset();
        PaymentsTest::TearDown();
    }
    // The window at its root: every series.
    TfmCPZ& OpenPZ()
    {
        // The returned reference holds until the window is freed. Tests that loop over several
        // settings free fmCPZ at the end of each round and call this again instead of keeping the
        // old reference. The root is selected explicitly so that the starting point does not
        // depend on the node the window opens with, and the records are read again after that.
        ShowCPZForm();
        Flush();
        fmCPZ->twNavig()->setCurrentItem(fmCPZ->twNavig()->topLevelItem(0));
        m_documents->taPZ.Refresh();
        return *fmCPZ;
    }
    TfmCPrevPrik& OpenOrders()
    {
        // Unlike OpenPZ this neither selects a node nor reads the records again. A test that
        // inserts orders refreshes taPrevPrik itself and chooses the series or the root where its
        // checks depend on it.
        ShowCPrevPrikForm();
        Flush();
        return *fmCPrevPrik;
    }
    void SelectSeries(shell::TfmAbsDbNvg& form, const QString& rada)
    {
        // The walk covers nested nodes too and does not stop at a match, so with two nodes of one
        // series the later one stays current. With no match the selection is left as it was and
        // nothing fails here; the test's own checks have to notice it.
        for (QTreeWidgetItemIterator it(form.twNavig()); *it; ++it)
            if (ledger::NodeRada(*it) == rada)
                form.twNavig()->setCurrentItem(*it);
    }

    // Made after the base's data and dropped before them, so it spans the whole life of the
    // windows a test opens.
    std::unique_ptr<shell::test::TFakeMain> m_main;
};

// The record's posting commands in double-entry books: the journal opens
// only for a posted record; "&Zaúčtovat" writes the record's journal lines
// through the rules and "Z&rušit zaúčtování" removes them, the commands
// following the posted state.
TEST_P(PZWindows, PostingCommandsWriteAndRemoveTheJournalLines)
{
    // The receivable complete enough for its checks.
    Execute(
        u"update %1 set \"KdyVystaveno\" = ?, \"KdyUcPripad\" = ?, \"DatumSpl\" = ?, \"Kurz\" = 1, "
        u"\"KurzMn\" = 1 where \"DokladS\" = 'FV1'"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s))),
        {QDate(2008, 5, 10), QDate(2008, 5, 10), QDate(2008, 5, 24)});
    TfmCPZ& w = OpenPZ();
    TFTable& t = m_documents->taPZ;
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FV1"_s));
    // Counts the journal lines by the key of the document they post, series FV and number 1, so
    // lines of other documents cannot disturb the counts before and after.
    const auto lines = [this] {
        return Rows(u"CDENIK.DB"_s, u"\"DoklRada\" = ? and \"DoklCislo\" = ?"_s, {u"FV"_s, u"1"_s});
    };
    // Visibility and enabling are brought up to date by this call, so it comes before each reading
    // of a command's state. The record is not posted yet: the posting submenu shows, while opening
    // and removing the posting are both off.
    w.UpdateCommands();
    EXPECT_TRUE(w.Command(u"miZauctovani"_s)->isVisible());
    EXPECT_FALSE(w.Command(u"miOpenDenik"_s)->isEnabled());
    EXPECT_FALSE(w.Command(u"miOductovat"_s)->isEnabled());
    m_answers.texts.clear();
    // Called directly, past the disabled command, to show that the method refuses an unposted
    // record by itself: one message, and no journal window.
    w.OpenPosting();
    EXPECT_EQ(m_answers.texts, QStringList{u"Nelze otevřít zaúčtování. Doklad nebyl dosud zaúčtován."_s});
    EXPECT_TRUE(fmCDenik.isNull());

    w.Command(u"miZauctovani"_s)->trigger();
    Flush();
    // A posting that the rules refuse leaves the table in an edit state instead of browsing. The
    // checks are then run again only to collect their reasons for the failure text. ADD_FAILURE
    // does not leave the test, so the edit is cancelled and the test returns by hand, and no
    // half-edited record reaches TearDown.
    if (t.State() != dataset::TDataSetState::dsBrowse) {
        data::TCheckList errors;
        dmC->CheckPZErrors(errors, nullptr, true);
        ADD_FAILURE() << "refused: " << errors.Lines.join(u'|').toStdString();
        t.Cancel();
        return;
    }
    // Uctovano carries the posted state: "A" once the journal lines are written, "N" again after
    // they are removed below. The flag and the count of lines are checked together, since either
    // could change without the other.
    EXPECT_EQ(t.FieldByName(u"Uctovano"_s)->AsString(), u"A"_s);
    EXPECT_GT(lines(), 0);
    w.UpdateCommands();
    EXPECT_TRUE(w.Command(u"miOpenDenik"_s)->isEnabled());
    EXPECT_TRUE(w.Command(u"miOductovat"_s)->isEnabled());
    w.Command(u"miOpenDenik"_s)->trigger();
    Flush();
    ASSERT_FALSE(fmCDenik.isNull());
    EXPECT_EQ(m_documents->taDenik.FieldByName(u"DoklRada"_s)->AsString(), u"FV"_s);
    EXPECT_EQ(m_documents->taDenik.FieldByName(u"DoklCislo"_s)->AsString(), u"1"_s);

    // The command works on the current record, and the journal has been opened in between, so FV1
    // is located again before its posting is removed.
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FV1"_s));
    w.Command(u"miOductovat"_s)->trigger();
    Flush();
    EXPECT_EQ(t.FieldByName(u"Uctovano"_s)->AsString(), u"N"_s);
    EXPECT_EQ(lines(), 0);
}

// The function panel (views, reports, functions) of the receivables stands
// under the last group of the company's detail, and the payment orders'
// under their totals; a household's receivables have no such group and no
// panel.
TEST_P(PZWindows, FunctionPanelStandsUnderItsBevel)
{
    ExpectFunctionPanelUnder(OpenPZ(), u"bevUctovani"_s);
    ExpectFunctionPanelUnder(OpenOrders(), u"bevDPH"_s);
    m_ledger->SetFirmaKind(u"H"_s);
    // Nothing has freed the window since the first check, so it may still carry the company layout
    // it was built with. FirmaChanged makes it take over the household kind; changing the kind in
    // the ledger alone would not test that path.
    TfmCPZ& w = OpenPZ();
    w.FirmaChanged();
    Flush();
    // Only the returned false counts here. The point is left unset when there is no place for a
    // panel, so its value is not looked at.
    QPoint corner;
    EXPECT_FALSE(w.GetFunctionPanelPos(corner));
}

// The grid and the editors offer defaults: the date of issue remembered by
// the window as the company's periods allow it, the other fields the data
// module's.
TEST_P(PZWindows, DefaultsOfTheRecord)
{
    SetFirma({u"ZpracovavaneObdobiOd"_s, u"ZpracovavaneObdobiDo"_s, u"SplatnostPohl"_s},
             {QDate(2008, 1, 1), QDate(2008, 12, 31), 14});
    // SetFirma stores the period's bounds in the company's record; this call loads them into the
    // ledger module, where the window's defaults can meet them. It has to come after SetFirma and
    // before the first default is asked for.
    m_ledger->LoadZpracovavaneObdobi();
    TfmCPZ& w = OpenPZ();
    SelectSeries(w, u"FV"_s);
    TFTable& pz = m_documents->taPZ;
    ASSERT_TRUE(w.FDBGrid1()->OnDefaultDBValue);
    pz.Append();
    // The handler is called as the grid would call it for an empty cell, with no sender. No date
    // has been typed in this window yet, and the value expected is the last day of the period set
    // above, not the day the test runs.
    w.FDBGrid1()->OnDefaultDBValue(nullptr, &pz, pz.FieldByName(u"KdyVystaveno"_s));
    EXPECT_EQ(pz.FieldByName(u"KdyVystaveno"_s)->AsDate(), QDate(2008, 12, 31));
    pz.FieldByName(u"KdyVystaveno"_s)->SetValue(QDate(2008, 5, 6));
    // The due date is counted from the date of issue just entered: 6 May and the company's 14 days
    // give 20 May. The issue date must therefore be in the record before this default is asked
    // for.
    w.FDBGrid1()->OnDefaultDBValue(nullptr, &pz, pz.FieldByName(u"DatumSpl"_s));
    EXPECT_EQ(pz.FieldByName(u"DatumSpl"_s)->AsDate(), QDate(2008, 5, 20));
    pz.FieldByName(u"KdyVystaveno"_s)->Clear();
    // The same question as the first one now has another answer. The window remembers the date
    // last entered, 6 May, and since it lies inside the period it is offered unchanged instead of
    // the period's end.
    w.FDBGrid1()->OnDefaultDBValue(nullptr, &pz, pz.FieldByName(u"KdyVystaveno"_s));
    EXPECT_EQ(pz.FieldByName(u"KdyVystaveno"_s)->AsDate(), QDate(2008, 5, 6));
    pz.Cancel();
}

// Four combinations of kind and posting right, each with a window of its own. The posting tab
// needs both: "P" with the right shows it, "P" without the right hides it, and "J" hides it even
// with the right. The household changes the title and swaps the two detail boxes, so exactly one
// of ScrollBoxDU and ScrollBox1 is in sight.
TEST_P(PZWindows, LayoutFollowsTheCompanyKindAndThePostingRight)
{
    struct TCase {
        const char* kind;
        bool right;
        bool household, postingTab;
        const char* caption;
    };
    const TCase cases[] = {
        {"P", true, false, true, "Pohledávky a závazky"},
        {"P", false, false, false, "Pohledávky a závazky"},
        {"J", true, false, false, "Pohledávky a závazky"},
        {"H", true, true, false, "Plánované příjmy a výdaje"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.right ? " right" : " no right"));
        m_ledger->SetFirmaKind(QString::fromLatin1(c.kind));
        // Kind and right are set before the window opens, so the layout under test is the one
        // built at opening and not one adapted later.
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            data::CurrentUser->SetRight(firmaId, 1050, c.right, 260);
        TfmCPZ& w = OpenPZ();
        EXPECT_EQ(w.windowTitle(), QString::fromUtf8(c.caption));
        // isVisibleTo asks whether the widget would be seen if the window were shown, so these
        // checks hold although the test never calls show() itself. isVisible() would be false for
        // each child of a window not shown.
        EXPECT_EQ(w.ScrollBoxDU()->isVisibleTo(&w), c.household);
        EXPECT_EQ(w.ScrollBox1()->isVisibleTo(&w), !c.household);
        EXPECT_EQ(w.PostingTabShown(), c.postingTab);
        // The two boxes are looked up in ScrollBox1 for each kind, the household included, where
        // the whole box is hidden. findChild finds hidden widgets too, so this checks that they
        // exist, not that they are seen.
        for (const char* box : {"cbStornovano", "cbZpracovatDPH"})
            EXPECT_NE(w.ScrollBox1()->findChild<TFDBCheckBox*>(QString::fromLatin1(box)), nullptr) << box;
        // The list opens at its left edge, its scroll bar with it.
        EXPECT_EQ(w.FDBGrid1()->horizontalHeader()->offset(), 0);
        EXPECT_EQ(w.FDBGrid1()->horizontalScrollBar()->value(), 0);
        w.UpdateCommands();
        EXPECT_EQ(w.Command(u"miSouvisejiciPZ"_s)->isVisible(), !c.household);
        EXPECT_EQ(w.Command(u"miZuctovatRozdilyPlateb"_s)->isVisible(), QLatin1String(c.kind) == u"P"_s);
        shell::test::SaveScreenshot(&w, u"pz-"_s + QString::fromLatin1(c.kind) + (c.right ? u"-right"_s : u""_s));
        // Without freeing the window the next round would go on with this one, built for the
        // previous kind and right. From here on w no longer refers to a window.
        shell::FreeForm(fmCPZ);
        Flush();
    }
}

// Covers the ways a row gets its colour. FV7 owes 100.004 - 100 = 0.004, which counts as settled,
// so it is silver, and not grey although it is an invoice record ("VF"). FV8 owes 500 but is
// cancelled: silver and struck out. FV9 is an invoice record still owing 500: grey. FV1 is none of
// these and stays plain.
TEST_P(PZWindows, RowColoursOfSettledCancelledAndInvoiceRecords)
{
    Insert(u"CPZ.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SmerPlatby"_s, u"Celkem"_s, u"Uhrazeno"_s,
            u"Zalohy"_s, u"UhrazenoDrive"_s, u"Stornovano"_s, u"UhrazenoVse"_s},
           {u"FV"_s, u"7"_s, u"FV7"_s, u"VF"_s, u"P"_s, 100.004, 100.0, 0.0, 0.0, false, false});
    Insert(u"CPZ.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SmerPlatby"_s, u"Celkem"_s, u"Uhrazeno"_s,
            u"Zalohy"_s, u"UhrazenoDrive"_s, u"Stornovano"_s, u"UhrazenoVse"_s},
           {u"FV"_s, u"8"_s, u"FV8"_s, u"PZ"_s, u"P"_s, 500.0, 0.0, 0.0, 0.0, true, false});
    Insert(u"CPZ.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SmerPlatby"_s, u"Celkem"_s, u"Uhrazeno"_s,
            u"Zalohy"_s, u"UhrazenoDrive"_s, u"Stornovano"_s, u"UhrazenoVse"_s},
           {u"FV"_s, u"9"_s, u"FV9"_s, u"VF"_s, u"P"_s, 500.0, 0.0, 0.0, 0.0, false, false});
    TfmCPZ& w = OpenPZ();
    SelectSeries(w, u"FV"_s);
    TFTable& t = m_documents->taPZ;
    t.Refresh();
    struct TCase {
        const char* dokladS;
        bool silver, grey, strike;
    };
    for (const TCase& c : {TCase{"FV7", true, false, false}, TCase{"FV8", true, false, true},
                           TCase{"FV9", false, true, false}, TCase{"FV1", false, false, false}}) {
        SCOPED_TRACE(c.dokladS);
        ASSERT_TRUE(t.Locate(u"DokladS"_s, QString::fromLatin1(c.dokladS)));
        // All three flags start false here and RowColours takes them by reference for the table's
        // current record, which is why Locate comes before each call.
        bool silver = false, grey = false, strike = false;
        w.RowColours(silver, grey, strike);
        EXPECT_EQ(silver, c.silver);
        EXPECT_EQ(grey, c.grey);
        EXPECT_EQ(strike, c.strike);
    }
    // The grid paints each row by its own values, not the current record's:
    // on FV1, the rows FV7 (settled) and FV9 (an issued invoice's).
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FV1"_s));
    TFDBGrid* grid = w.FDBGrid1();
    int dokladColumn = -1;
    // The column is searched by its field, since its position depends on the view in use.
    // ColumnField may give null for a column, hence the test before FieldName.
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        if (grid->ColumnField(c) && grid->ColumnField(c)->FieldName() == u"DokladS"_s)
            dokladColumn = c;
    ASSERT_GE(dokladColumn, 0);
    // Finds the row by the text the grid shows, trimmed, without moving the table's cursor. That
    // keeps FV1 current, which the check below relies on. A document not in the grid gives -1,
    // caught by the ASSERT before the row is used.
    const auto rowOf = [&](const QString& doklad) {
        for (int r = 0; r < grid->model()->rowCount(); ++r)
            if (grid->model()->index(r, dokladColumn).data().toString().trimmed() == doklad)
                return r;
        return -1;
    };
    for (const auto& [doklad, colour] :
         {std::pair{u"FV7"_s, QColor(0xC0, 0xC0, 0xC0)}, std::pair{u"FV9"_s, QColor(0xF0, 0xF0, 0xF0)}}) {
        const int row = rowOf(doklad);
        ASSERT_GE(row, 0) << doklad.toStdString();
        // White is neither of the expected colours, so a handler that left the background alone
        // would fail the comparison. The row is passed as not highlighted, so the colour of the
        // selection does not come into it.
        QColor background(Qt::white);
        bool highlighted = false;
        w.FDBGrid1()->OnCalcCellColor(w.FDBGrid1(), 0, row, highlighted, false, background);
        EXPECT_EQ(background, colour) << doklad.toStdString();
    }
    // While inserting, 0.004 to pay is not painted as settled.
    t.Append();
    // The new record has the same 0.004 outstanding that makes FV7 silver, yet it must stay plain
    // while it is being typed in; otherwise a record whose amount is not filled in yet would look
    // settled. The flags start true this time, so RowColours has to clear silver itself.
    t.FieldByName(u"DokladS"_s)->SetValue(u"FV10"_s);
    t.FieldByName(u"Celkem"_s)->SetValue(0.004);
    bool silver = true, grey = true, strike = true;
    w.RowColours(silver, grey, strike);
    EXPECT_FALSE(silver);
    t.Cancel();
    shell::test::SaveScreenshot(&w, u"pz-colours"_s);
}

// Payments of a record come from two places: the items of bank statements and the journal lines
// flagged Uhrada. FV1 gets one of each, BU1 in April and ZZ5 in May, and the comparison of whole
// lists checks the order as well as the content. FV5 names FV1 as its related document, FV6 has
// that field empty.
TEST_P(PZWindows, PaymentsAndRelatedRecordsQueries)
{
    Insert(u"CBANKA.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s}, {u"BU"_s, u"1"_s, u"BU1"_s});
    Insert(u"CBANKAP.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"DokladS"_s, u"Castka"_s, u"KdyUcPripad"_s},
           {u"BU"_s, u"1"_s, 3, u"FV1"_s, 210.0, QDate(2008, 4, 1)});
    Insert(u"CDENIK.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Doklad"_s, u"DokladS"_s, u"Celkem"_s,
            u"KdyUcPripad"_s, u"Uhrada"_s},
           {u"ZZ"_s, u"5"_s, 0, 1, u"ZZ5"_s, u"FV1"_s, 1000.0, QDate(2008, 5, 1), true});
    Insert(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SouvisejiciDoklad"_s},
           {u"FV"_s, u"5"_s, u"FV5"_s, u"PZ"_s, u"FV1"_s});
    Insert(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SouvisejiciDoklad"_s},
           {u"FV"_s, u"6"_s, u"FV6"_s, u"PZ"_s, u""_s});
    TfmCPZ& w = OpenPZ();
    m_documents->taPZ.Refresh();
    ASSERT_TRUE(m_documents->taPZ.Locate(u"DokladS"_s, u"FV1"_s));
    // Runs the SQL the window prepared, with its named parameters, against the shared database. It
    // returns the third column when the result has more than two and the first one otherwise,
    // because the payments query keeps the document's designation in its third column.
    const auto rows = [this](const TSettlementQuery& q) {
        dataset::TQuery query;
        query.SetDatabase(m_shared.get());
        query.SetSQL(q.SqlText);
        for (auto it = q.Params.cbegin(); it != q.Params.cend(); ++it)
            query.ParamByName(it.key()).SetValue(it.value());
        query.Open();
        QStringList out;
        for (; !query.Eof(); query.Next())
            out << query.Fields(2 < query.FieldCount() ? 2 : 0)->AsString();
        return out;
    };
    EXPECT_EQ(rows(w.PaymentsQuery()), (QStringList{u"BU1"_s, u"ZZ5"_s}));
    // The related records never list the record itself, nor records with
    // an empty related document.
    const TSettlementQuery related = w.RelatedQuery();
    // The related query is run by hand and not through rows: here the designation is the first
    // column, while rows would read the third one from a wider result.
    dataset::TQuery query;
    query.SetDatabase(m_shared.get());
    query.SetSQL(related.SqlText);
    for (auto it = related.Params.cbegin(); it != related.Params.cend(); ++it)
        query.ParamByName(it.key()).SetValue(it.value());
    query.Open();
    QStringList found;
    for (; !query.Eof(); query.Next())
        found << query.Fields(0)->AsString();
    EXPECT_EQ(found, QStringList{u"FV5"_s});
}

// A remembered index can outlive the nodes it was counted on. Index 99 lies past the end of this
// small tree and is brought down to the last node, count - 1, as indexes start at zero. The
// iterator counts nested nodes too, whether or not they are unfolded, so the index runs over the
// whole tree.
TEST_P(PZWindows, SelectedSeriesBeyondTheLastNodeSelectsTheLast)
{
    TfmCPZ& w = OpenPZ();
    w.SelectNodeIndex(99);
    int count = 0;
    for (QTreeWidgetItemIterator it(w.twNavig()); *it; ++it)
        ++count;
    EXPECT_EQ(w.SelectedNodeIndex(), count - 1);
}

// A double click in the tree opens the series' register once the click is
// over, so that the register keeps the activation the click would take.
TEST_P(PZWindows, DoubleClickInTheTreeOpensTheSeriesAfterTheClick)
{
    TfmCPZ& w = OpenPZ();
    // A register that was already open would make the two checks after the click meaningless, so
    // its absence is a precondition and not just an expectation.
    ASSERT_FALSE(ledger::fmLDoklRady);
    emit w.twNavig()->itemDoubleClicked(w.twNavig()->topLevelItem(0), 0);
    EXPECT_FALSE(ledger::fmLDoklRady);
    Flush();
    ASSERT_TRUE(ledger::fmLDoklRady);
    // TearDown frees only the three document windows, so the register opened here is freed by the
    // test itself.
    shell::FreeForm(ledger::fmLDoklRady);
    Flush();
}

// The registration puts the commands and the way to open windows by class name into registries
// that outlast the test, so it is undone at the end and the removal is checked on one of the
// commands. The two windows created by the class name are freed in TearDown.
TEST_P(PZWindows, CommandsAreRegistered)
{
    RegisterDocumentFormsServices();
    EXPECT_TRUE(shell::IsMainCommandRegistered(u"miLPZ"_s));
    EXPECT_TRUE(shell::IsMainCommandRegistered(u"miLPrevodniPrikazy"_s));
    EXPECT_NE(OpenCFormByClassName(u"TfmCPrevPrik"_s, true), nullptr);
    EXPECT_NE(OpenCFormByClassName(u"TfmCPZ"_s, true), nullptr);
    UnregisterDocumentFormsServices();
    EXPECT_FALSE(shell::IsMainCommandRegistered(u"miLPZ"_s));
}

// The record commands act on the grid the page shows (the orders or the
// items), whichever control has the focus.
TEST_P(PZWindows, PaymentOrderRecordCommandsFollowThePage)
{
    TfmCPrevPrik& w = OpenOrders();
    const struct {
        TDocPage Page;
        dataset::TDataSource* Source;
    } cases[] = {{TDocPage::List, &m_documents->dsPrevPrik},
                 {TDocPage::Items, &m_documents->dsPrevPrikP},
                 {TDocPage::List, &m_documents->dsPrevPrik}};
    for (const auto& c : cases) {
        ASSERT_TRUE(w.ShowPage(c.Page));
        Flush();
        // The focus is put on the tabs, away from both grids, so the data source can come only
        // from the page shown. The third case returns to the list to show that the answer changes
        // back as well.
        w.TabSet1()->setFocus();
        EXPECT_EQ(w.GetActiveDataSource(), c.Source) << static_cast<int>(c.Page);
    }
}

// Walks one order with one item through the three pages: list, items, and the items of all orders.
// The order of steps matters, since the later checks use the page and the node left by the earlier
// ones: F7 is pressed from the all-items page, and the template is refused because the tree still
// stands at the root.
TEST_P(PZWindows, PaymentOrdersPages)
{
    Insert(u"CPREPR.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"Datum"_s, u"DatumSpl"_s, u"PocetPolozek"_s},
           {u"PP"_s, u"1"_s, u"PP1"_s, QDate(2008, 6, 2), QDate(2008, 6, 2), 1});
    Insert(u"CPREPRP.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Firma"_s, u"Castka"_s},
           {u"PP"_s, u"1"_s, 1, u"ALFA"_s, 500.0});
    m_documents->taPrevPrik.Refresh();
    TfmCPrevPrik& w = OpenOrders();
    EXPECT_EQ(w.TabSet1()->count(), 3);
    EXPECT_EQ(w.TabSet1()->tabText(2), u"Položky v&šech příkazů"_s);
    EXPECT_EQ(w.TabSet1()->toolTip(), u"Záložku lze přepnout také poklepáním myší na tabulku nebo klávesou F7"_s);
    // The pictures of the items' tab and of the items of all orders.
    EXPECT_EQ(w.GetTabImageIndex(0), -1);
    // Each page has its own picture index, and -1 stands for a tab without a picture, here the
    // list. The numbers are positions in the window's picture list, so adding pictures in front of
    // them would shift these values.
    EXPECT_EQ(w.GetTabImageIndex(1), 6);
    EXPECT_EQ(w.GetTabImageIndex(2), 10);
    shell::test::SaveScreenshot(&w, u"orders-list"_s);
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    EXPECT_FALSE(w.ItemsReadOnly());
    shell::test::SaveScreenshot(&w, u"orders-items"_s);
    // The items of all orders at the root are read-only, the header editors off.
    w.twNavig()->setCurrentItem(w.twNavig()->topLevelItem(0));
    ASSERT_TRUE(w.ShowPage(TDocPage::AllItems));
    EXPECT_TRUE(w.ItemsReadOnly());
    w.UpdateCommands();
    EXPECT_FALSE(w.HeaderBox()->isEnabled());
    shell::test::SaveScreenshot(&w, u"orders-all-items"_s);
    // The partner's account is refused on read-only items.
    m_answers.texts.clear();
    // The method returns false and gives the message instead of writing into a row that cannot be
    // edited. The texts are cleared just before, so the last text belongs to this call.
    EXPECT_FALSE(w.TakePartnerAccount({u"35-1"_s, u"0100"_s, u""_s}));
    EXPECT_EQ(m_answers.texts.last(), u"Navigátor nelze použít pokud není povolen zápis do údaje"_s);
    // F7 from the all items goes to the list.
    w.ChangeGrid();
    EXPECT_EQ(w.CurrentPage(), TDocPage::List);
    // A whole-order template is refused at the root.
    m_answers.texts.clear();
    // The template is a text of name=value parts separated by carriage returns; Recs=0 says that
    // no items follow. At the root no single series is chosen to number the order in, so the
    // record inserted at the start must remain the only one.
    w.ApplyTemplateText(u"Recs=0\rProVnitPotreby=Nájem"_s);
    EXPECT_EQ(m_answers.texts.last(),
              u"Nový příkaz podle vzoru lze uložit pouze do konkrétní řady dokladů. Vyberte "
              "řadu v obsahu (Alt+B)."_s);
    EXPECT_EQ(Rows(u"CPREPR.DB"_s), 1);
}

// The right is set before the window opens, and both ways to the export, the button and the menu
// command, must follow it together. Without the right the window itself stays open and loses just
// these two. The window is freed each round so that the next one is built under the changed right.
TEST_P(PZWindows, HomebankingNeedsRight200)
{
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right);
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            data::CurrentUser->SetRight(firmaId, 1030, right, 200);
        TfmCPrevPrik& w = OpenOrders();
        w.CloseIfNoAccess();
        EXPECT_EQ(w.btExportHB()->isVisibleTo(&w), right);
        EXPECT_EQ(w.Command(u"miExportHB"_s)->isVisible(), right);
        shell::FreeForm(fmCPrevPrik);
        Flush();
    }
}

TEST_P(PZWindows, HomebankingExportsTheCurrentOrder)
{
    Insert(u"CPREPR.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"Datum"_s, u"DatumSpl"_s},
           {u"PP"_s, u"1"_s, u"PP1"_s, QDate(2008, 6, 2), QDate(2008, 6, 2)});
    m_documents->taPrevPrik.Refresh();
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, 1030, true, 200);
    TfmCPrevPrik& w = OpenOrders();
    w.CloseIfNoAccess();
    // The export works on the current order, so PP1 is located first. That it has no items is
    // intended: the refusal message proves that the export was reached, without a file being
    // written.
    ASSERT_TRUE(w.Header().Locate(u"Doklad"_s, u"PP1"_s));
    // The button and the command both run the export of the order shown;
    // this one has no items, so the export refuses it with its message.
    for (const auto& run : std::initializer_list<std::function<void()>>{
             [&] { w.btExportHB()->click(); }, [&] { w.Command(u"miExportHB"_s)->trigger(); }}) {
        // Cleared inside the loop, so the comparison with a list of exactly one text holds for
        // each of the two ways separately.
        m_answers.texts.clear();
        run();
        EXPECT_EQ(m_answers.texts, QStringList{u"Příkaz k úhradě neobsahuje žádnou položku, export nelze provést"_s});
    }
}

// The grid asks for the font row by row through a handler. The test calls it for each row of the
// model while FV1 stays the current record, so a handler that looked at the current record instead
// of the row would give FV8 the plain font and fail.
TEST_P(PZWindows, CancelledRowsAreStruckOut)
{
    Insert(u"CPZ.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SmerPlatby"_s, u"Celkem"_s, u"Stornovano"_s},
           {u"FV"_s, u"8"_s, u"FV8"_s, u"PZ"_s, u"P"_s, 500.0, true});
    TfmCPZ& w = OpenPZ();
    TFTable& t = m_documents->taPZ;
    t.Refresh();
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FV1"_s));
    // Each painted row by its own values: FV8 struck out, FV1 (current) not.
    std::map<QString, bool> struck;
    TFDBGrid* grid = w.FDBGrid1();
    int column = -1;
    for (int c = 0; c < grid->ColumnCount(); ++c)
        if (grid->ColumnField(c) && grid->ColumnField(c)->FieldName() == u"DokladS"_s)
            column = c;
    ASSERT_GE(column, 0);
    for (int row = 0; row < grid->DataSetModel()->rowCount(); ++row) {
        // Each row starts from a new font, which is not struck out. One font shared by the rows
        // would carry the strike-out of one row over to the next.
        QFont font;
        grid->OnCalcCellFont(grid, 0, row, font);
        struck[grid->model()->index(row, column).data().toString()] = font.strikeOut();
    }
    EXPECT_TRUE(struck[u"FV8"_s]);
    EXPECT_FALSE(struck[u"FV1"_s]);
    EXPECT_FALSE(struck[u"FP1"_s]);
}

// Partner accounts are offered where the firm is the one to pay: FP5 is a payable (direction "V"),
// and FV5 is a receivable (direction "P") of type "D", a credit note, which reverses the payment.
// FV1 is a plain receivable and gets nothing. The partner's code contains an apostrophe, so a
// query that pasted it unquoted into SQL would break.
TEST_P(PZWindows, PartnerAccountLookupOnlyForWhatTheFirmPays)
{
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s, u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s},
           {u"O'NEIL"_s, u"O'Neil"_s, u"19-123"_s, u"0800"_s, u"1"_s});
    Insert(u"LADRUCT.DB"_s, {u"Firma"_s, u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s},
           {u"O'NEIL"_s, u"35-999"_s, u"0100"_s, u"77"_s});
    Insert(u"CPZ.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SmerPlatby"_s, u"TypDokladu"_s, u"Firma"_s},
           {u"FP"_s, u"5"_s, u"FP5"_s, u"PZ"_s, u"V"_s, u"F"_s, u"O'NEIL"_s});
    Insert(u"CPZ.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SmerPlatby"_s, u"TypDokladu"_s, u"Firma"_s},
           {u"FV"_s, u"5"_s, u"FV5"_s, u"PZ"_s, u"P"_s, u"D"_s, u"O'NEIL"_s});
    TfmCPZ& w = OpenPZ();
    TFTable& t = m_documents->taPZ;
    t.Refresh();
    struct TCase {
        const char* DokladS;
        bool Offered;
    };
    // A payable and a credit note of a receivable: the partner's accounts;
    // an ordinary receivable: none of its own.
    for (const TCase& c : {TCase{"FP5", true}, TCase{"FV5", true}, TCase{"FV1", false}}) {
        SCOPED_TRACE(c.DokladS);
        ASSERT_TRUE(t.Locate(u"DokladS"_s, QString::fromLatin1(c.DokladS)));
        QString title;
        int rows = 0;
        // The handler is set before LookupField because that call blocks while the dialog is open.
        // It is set only for the cases that open a dialog.
        if (c.Offered)
            shell::test::WhenModal([&](QWidget* modal) {
                title = modal->windowTitle();
                auto* grid = modal->findChild<TFDBGrid*>();
                ASSERT_NE(grid, nullptr);
                // Two rows are expected: the account kept in the address record itself and the
                // further one from LADRUCT. Going to the last row picks the further account, and
                // the check below on the bank code and symbol shows that the three values came
                // together from that one row.
                rows = grid->DataSetModel()->rowCount();
                grid->DataSet()->Last();  // the further account
                modal->findChild<QPushButton*>(u"btOK"_s)->click();
            });
        EXPECT_EQ(w.LookupField(t.FieldByName(u"BaUcet"_s)), c.Offered);
        if (!c.Offered)
            continue;
        EXPECT_EQ(title, u"Vyberte účet firmy O'NEIL O'Neil"_s);
        EXPECT_EQ(rows, 2);
        EXPECT_EQ(t.FieldByName(u"BaUcet"_s)->AsString(), u"35-999"_s);
        EXPECT_EQ(t.FieldByName(u"KodBanky"_s)->AsString(), u"0100"_s);
        EXPECT_EQ(t.FieldByName(u"SpecSym"_s)->AsString(), u"77"_s);
        // The chosen account was written into a record now being edited. Cancelling drops it, so
        // the next case starts from a browsing table.
        t.Cancel();
    }
}

// The loop's number serves both as the document number and as the day in April, so FV5 is dated
// the 5th and FV6 the 6th. Looking up from FV5 must list its partner's other records and leave out
// FV5, which cannot be related to itself.
TEST_P(PZWindows, RelatedDocumentLookupListsThePartnersOtherRecords)
{
    for (const char* cislo : {"5", "6"})
        Insert(u"CPZ.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SmerPlatby"_s, u"Firma"_s,
                u"KdyVystaveno"_s},
               {u"FV"_s, QString::fromLatin1(cislo), u"FV"_s + QString::fromLatin1(cislo), u"PZ"_s, u"P"_s, u"ALFA"_s,
                QDate(2008, 4, QString::fromLatin1(cislo).toInt())});
    TfmCPZ& w = OpenPZ();
    TFTable& t = m_documents->taPZ;
    t.Refresh();
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FV5"_s));
    QStringList listed;
    shell::test::WhenModal([&](QWidget* modal) {
        auto* grid = modal->findChild<TFDBGrid*>();
        ASSERT_NE(grid, nullptr);
        dataset::TDataSet* ds = grid->DataSet();
        // The walk leaves the cursor behind the last row, so the Locate after it is needed before
        // OK: the dialog returns the row that is current at that moment, here FV6.
        for (ds->First(); !ds->Eof(); ds->Next())
            listed << ds->Fields(0)->AsString();
        ASSERT_TRUE(ds->Locate(ds->Fields(0)->FieldName(), u"FV6"_s));
        modal->findChild<QPushButton*>(u"btOK"_s)->click();
    });
    EXPECT_TRUE(w.LookupField(t.FieldByName(u"SouvisejiciDoklad"_s)));
    // The partner's records other than this one, by date.
    EXPECT_FALSE(listed.contains(u"FV5"_s));
    EXPECT_TRUE(listed.contains(u"FV6"_s));
    EXPECT_TRUE(listed.contains(u"FV1"_s));
    EXPECT_EQ(t.FieldByName(u"SouvisejiciDoklad"_s)->AsString(), u"FV6"_s);
    t.Cancel();
}

// The calculator is opened on the VAT of the basic rate (DPHz), but a row of the reduced rate is
// picked in it. The result must go into the pair belonging to the picked rate, ZaklDPHs and DPHs,
// and not into the field the calculator was opened from.
TEST_P(PZWindows, VatCalculatorWritesThePairOfTheReturnedRate)
{
    TfmCPZ& w = OpenPZ();
    TFTable& t = m_documents->taPZ;
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FV1"_s));
    t.Edit();
    t.FieldByName(u"DatumDPH"_s)->SetValue(QDate(2008, 5, 10));
    // The VAT date's own rules may fill the basic pair; the calculator must leave it as it found it.
    const QVariant basicBase = t.FieldByName(u"ZaklDPHz"_s)->Value();
    shell::TVatRowValues chosen;
    shell::test::WhenModal([&](QWidget*) {
        shell::TfmKalkulacka* calculator = shell::fmKalkulacka;
        ASSERT_NE(calculator, nullptr);
        // The amount is typed as text and the table of rates is computed from it before a row is
        // chosen. The loop then tries the rows from 1 upwards and stops at the first one of the
        // reduced rate, so the test does not depend on how the rows are ordered or which rates are
        // in force.
        calculator->cbValue->setEditText(u"1050"_s);
        calculator->VatCompute();
        // Opened on the basic VAT, closed on a row of the reduced rate.
        for (int row = 1; row <= calculator->sgDPH->rowCount() && !calculator->IsReducedRateSelected(); ++row)
            calculator->SelectVatRow(row);
        ASSERT_TRUE(calculator->IsReducedRateSelected());
        // The values are copied out before AcceptValue, since that ends the dialog, and the fields
        // are compared with the copy afterwards.
        chosen = calculator->SelectedValues();
        calculator->AcceptValue();
    });
    EXPECT_TRUE(w.EditFieldByCalculator(t.FieldByName(u"DPHz"_s)));
    // A base of zero would make the comparisons below pass on empty fields, so the computed base
    // is first shown to be a real amount.
    EXPECT_GT(chosen.Base, 0.0);
    EXPECT_DOUBLE_EQ(t.FieldByName(u"ZaklDPHs"_s)->AsFloat(), chosen.Base);
    EXPECT_DOUBLE_EQ(t.FieldByName(u"DPHs"_s)->AsFloat(), chosen.Vat);
    EXPECT_EQ(t.FieldByName(u"ZaklDPHz"_s)->Value(), basicBase);
    t.Cancel();
}

// Enter in the company's detail skips what is already known. A partner found in the address book
// (ALFA) needs no address, so the focus goes to the VAT date; an unknown one goes on as usual. An
// empty VAT date skips the VAT fields to the total, and a filled one does not. A filled kind leads
// to the text.
TEST_P(PZWindows, EnterJumpsOfTheDetail)
{
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"ALFA"_s, u"Alfa"_s});
    TfmCPZ& w = OpenPZ();
    TFTable& t = m_documents->taPZ;
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FV1"_s));
    t.Edit();
    // Calls the editor's Enter handling directly, without a key event. The handler sets next to
    // jump somewhere and leaves it null for the usual next control, which is why the empty Next of
    // a case is compared with null.
    const auto enter = [&w](const QString& field, bool household = false) {
        QWidget* next = nullptr;
        w.Editor(field, household)->DoKeyEnterPress(next);
        return next;
    };
    struct TCase {
        const char* Field;
        const char* Value;
        const char* Next;  // "" stays for the usual next control
    };
    const TCase cases[] = {
        {"Firma", "ALFA", "DatumDPH"},  {"Firma", "NIKDO", ""}, {"DatumDPH", "", "CelkemVlastni"},
        {"DatumDPH", "2008-05-10", ""}, {"Druh", "PR", "Text"}, {"Druh", "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Field) + "=" + c.Value);
        const QString value = QString::fromUtf8(c.Value);
        // An empty value clears the field, so that it is truly null and not an empty text. A date
        // field gets a real date parsed from the ISO text, and other fields take the text as it
        // is.
        dataset::TField* f = t.FieldByName(QString::fromLatin1(c.Field));
        if (value.isEmpty())
            f->Clear();
        else if (f->DataType() == dataset::TFieldType::ftDate)
            f->SetValue(QDate::fromString(value, Qt::ISODate));
        else
            f->SetValue(value);
        const QString next = QString::fromLatin1(c.Next);
        EXPECT_EQ(enter(QString::fromLatin1(c.Field)), next.isEmpty() ? nullptr : w.Editor(next));
    }
    // No name and no second line: past the address to the VAT date.
    t.FieldByName(u"FirmaNazev"_s)->Clear();
    // Firma still holds NIKDO from the cases above, so no partner record explains the jump: it
    // comes from the two empty name fields alone.
    t.FieldByName(u"FirmaJmeno"_s)->Clear();
    EXPECT_EQ(enter(u"FirmaJmeno"_s), w.Editor(u"DatumDPH"_s));
    // After a lookup: a partner found goes to the VAT date.
    t.FieldByName(u"Firma"_s)->SetValue(u"ALFA"_s);
    // FocusAfterLookup decides where to go once a register has returned a value, a path separate
    // from the Enter key. From the partner it agrees with Enter; from the account it goes on to
    // the constant symbol.
    EXPECT_EQ(w.FocusAfterLookup(w.Editor(u"Firma"_s)), w.Editor(u"DatumDPH"_s));
    t.FieldByName(u"BaUcet"_s)->SetValue(u"19-123"_s);
    EXPECT_EQ(w.FocusAfterLookup(w.Editor(u"BaUcet"_s)), w.Editor(u"KonSym"_s));
    t.Cancel();
}

// The household detail: a partner of the address book goes on to the
// amount, a kind to the text; otherwise the usual next control.
TEST_P(PZWindows, EnterJumpsOfTheHouseholdDetail)
{
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"ALFA"_s, u"Alfa"_s});
    m_ledger->SetFirmaKind(u"H"_s);
    // The kind is set before the window opens, and the next check makes sure that the household
    // box is the one in use. Otherwise the editors asked for below with the household flag would
    // be hidden ones.
    TfmCPZ& w = OpenPZ();
    ASSERT_TRUE(w.ScrollBoxDU()->isVisibleTo(&w));
    TFTable& t = m_documents->taPZ;
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FV1"_s));
    t.Edit();
    struct TCase {
        const char* Field;
        const char* Value;
        const char* Next;  // "" stays for the usual next control
    };
    const TCase cases[] = {
        {"Firma", "ALFA", "CelkemVlastni"}, {"Firma", "NIKDO", ""}, {"Druh", "PR", "Text"}, {"Druh", "", ""}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Field) + "=" + c.Value);
        const QString value = QString::fromUtf8(c.Value);
        dataset::TField* f = t.FieldByName(QString::fromLatin1(c.Field));
        if (value.isEmpty())
            f->Clear();
        else
            f->SetValue(value);
        QWidget* next = nullptr;
        // The second argument true picks the editor in the household box, since fields such as
        // Firma have an editor in both details. The jump must stay within the same box, so the
        // expected editor is taken with the same flag.
        w.Editor(QString::fromLatin1(c.Field), true)->DoKeyEnterPress(next);
        const QString expected = QString::fromLatin1(c.Next);
        EXPECT_EQ(next, expected.isEmpty() ? nullptr : w.Editor(expected, true));
    }
    // After a lookup a partner found goes to the household amount.
    t.FieldByName(u"Firma"_s)->SetValue(u"ALFA"_s);
    EXPECT_EQ(w.FocusAfterLookup(w.Editor(u"Firma"_s, true)), w.Editor(u"CelkemVlastni"_s, true));
    t.FieldByName(u"Firma"_s)->SetValue(u"NIKDO"_s);
    // Null leaves the focus to the usual order: an unknown partner still needs its name and
    // address typed in, just as with Enter.
    EXPECT_EQ(w.FocusAfterLookup(w.Editor(u"Firma"_s, true)), nullptr);
    t.Cancel();
}

// The VAT and currency pages share their place under the tabs "DP&H" and
// "M&ěna"; without foreign currencies the VAT page stands alone.
TEST_P(PZWindows, VatAndCurrencyPagesFollowTheForeignCurrencies)
{
    for (const bool foreign : {false, true}) {
        SCOPED_TRACE(foreign);
        // Set before the window opens, so the first checks are about the layout at opening. The
        // change on a window already open is tested separately at the end of the foreign round.
        SetFirma({u"PouzitCiziMeny"_s}, {foreign});
        TfmCPZ& w = OpenPZ();
        const TVatCurrencyPages& pages = w.VatCurrencyPages();
        ASSERT_NE(pages.Tabs, nullptr);
        EXPECT_EQ(pages.Tabs->objectName(), u"TabSetDPHCizi"_s);
        EXPECT_EQ(pages.Tabs->tabText(0), u"DP&H"_s);
        EXPECT_EQ(pages.Tabs->tabText(1), u"M&ěna"_s);
        EXPECT_EQ(pages.Tabs->isVisibleTo(&w), foreign);
        // The VAT page is the starting page in both rounds; foreign currencies add only the tabs
        // above it. The parents checked below show that the editors sit on their own pages, so
        // switching a page hides them along with it.
        EXPECT_TRUE(pages.Vat->isVisibleTo(&w));
        EXPECT_FALSE(pages.Currency->isVisibleTo(&w));
        EXPECT_EQ(w.Editor(u"Kurz"_s)->parentWidget(), pages.Currency);
        EXPECT_EQ(w.Editor(u"DatumDPH"_s)->parentWidget(), pages.Vat);
        if (foreign) {
            // The currency page is left in front on purpose. When the currencies are then switched
            // off the tabs vanish, and the user would have no way back from that page unless
            // AdaptToFirma itself returned to the VAT page.
            pages.Tabs->setCurrentIndex(1);
            EXPECT_TRUE(pages.Currency->isVisibleTo(&w));
            EXPECT_FALSE(pages.Vat->isVisibleTo(&w));
            shell::test::SaveScreenshot(&w, u"pz-currency-page"_s);
            // Without foreign currencies again the VAT page comes back.
            SetFirma({u"PouzitCiziMeny"_s}, {false});
            w.AdaptToFirma();
            EXPECT_FALSE(pages.Tabs->isVisibleTo(&w));
            EXPECT_TRUE(pages.Vat->isVisibleTo(&w));
            EXPECT_FALSE(pages.Currency->isVisibleTo(&w));
        }
        shell::FreeForm(fmCPZ);
        Flush();
    }
}

// A template is a copy of another record, so it carries values that belong to that record alone.
// Text, total and partner are taken over; designation, number, variable symbol, posted, cancelled
// and paid state are not. The template sets each of them to something telling, such as FV99 or 500
// paid, so a value let through would be seen.
TEST_P(PZWindows, TemplateKeepsTheNewRecordsOwnDesignationDatesAndPaidState)
{
    TfmCPZ& w = OpenPZ();
    // The series is chosen first, since the new record gets its designation from its own series
    // and not from the template.
    SelectSeries(w, u"FV"_s);
    TFTable& t = m_documents->taPZ;
    w.ApplyTemplateText(
        u"DokladS=FV99\rDoklSCislo=99\rText=Nájem kanceláře\rCelkem=1200\rCelkemVlastni=1200\rUhrazeno=500\r"
        "Stornovano=True\rUctovano=A\rVarSym=123\rFirma=ALFA"_s);
    // The template only prepares the record: it stays in the insert state for the user to finish.
    // The Cancel at the end therefore leaves nothing stored.
    ASSERT_EQ(t.State(), dataset::TDataSetState::dsInsert);
    EXPECT_EQ(t.FieldByName(u"Text"_s)->AsString(), u"Nájem kanceláře"_s);
    EXPECT_DOUBLE_EQ(t.FieldByName(u"Celkem"_s)->AsFloat(), 1200.0);
    EXPECT_EQ(t.FieldByName(u"Firma"_s)->AsString(), u"ALFA"_s);
    EXPECT_NE(t.FieldByName(u"DokladS"_s)->AsString(), u"FV99"_s);
    EXPECT_NE(t.FieldByName(u"DoklSCislo"_s)->AsString(), u"99"_s);
    EXPECT_NE(t.FieldByName(u"VarSym"_s)->AsString(), u"123"_s);
    EXPECT_NE(t.FieldByName(u"Uctovano"_s)->AsString(), u"A"_s);
    EXPECT_FALSE(t.FieldByName(u"Stornovano"_s)->AsBoolean());
    EXPECT_DOUBLE_EQ(t.FieldByName(u"Uhrazeno"_s)->AsFloat(), 0.0);
    t.Cancel();
}

// Ten copies are asked for and the work is broken off after five. The copies already stored must
// stay, be marked and carry nothing paid, although the source record FV80 has 500 of its 1000
// paid. The source is filled in fully, dates, accounts and currency included, because each copy is
// stored as a real record.
TEST_P(PZWindows, RecurringCopiesWithProgressStopOnEsc)
{
    Insert(u"CPZ.DB"_s, {u"DoklSRada"_s,  u"DoklSCislo"_s,    u"DokladS"_s,       u"Agenda"_s,
                         u"SmerPlatby"_s, u"TypDokladu"_s,    u"Firma"_s,         u"Text"_s,
                         u"Celkem"_s,     u"CelkemVlastni"_s, u"Uhrazeno"_s,      u"UhrazVlastni"_s,
                         u"Zalohy"_s,     u"ZalohyVlastni"_s, u"UhrazenoDrive"_s, u"UhrazenoDriveVlastni"_s,
                         u"Mena"_s,       u"Kurz"_s,          u"KurzMn"_s,        u"UcetMD"_s,
                         u"UcetD"_s,      u"KdyUcPripad"_s,   u"KdyVystaveno"_s,  u"DatumSpl"_s,
                         u"VarSym"_s,     u"Druh"_s,          u"ZpusobUctovani"_s},
           {u"FV"_s,
            u"80"_s,
            u"FV80"_s,
            u"PZ"_s,
            u"P"_s,
            u"F"_s,
            u"ALFA"_s,
            u"Nájem"_s,
            1000.0,
            1000.0,
            500.0,
            500.0,
            0.0,
            0.0,
            0.0,
            0.0,
            u"CZK"_s,
            1.0,
            1,
            u"311001"_s,
            u"604000"_s,
            QDate(2008, 5, 10),
            QDate(2008, 5, 10),
            QDate(2008, 5, 24),
            u"200880"_s,
            u"PR"_s,
            u"A"_s});
    TfmCPZ& w = OpenPZ();
    SelectSeries(w, u"FV"_s);
    TFTable& t = m_documents->taPZ;
    t.Refresh();
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FV80"_s));
    const int before = Rows(u"CPZ.DB"_s);
    // Ten monthly copies; Esc arrives once the fifth is stored.
    shell::test::WhenModal([](QWidget* modal) {
        // The cast both identifies the dialog and gives access to its controls. The choice by
        // count has to be set along with the number, since the dialog can also be asked in another
        // way than by count.
        auto* ask = dynamic_cast<ledger::TfmAskRecurrence*>(modal);
        ASSERT_NE(ask, nullptr);
        ask->rbCount->setChecked(true);
        ask->seCount->setValue(10);
        ask->btOK->click();
    });
    QString status;
    bool visible = false;
    QTimer watch;
    // With the interval 0 the timer fires whenever the event loop gets its turn.
    // CreateRecurringCopies does not return until it is done, so the timer runs only because the
    // copying lets events through between records, the same way by which Esc gets in.
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        // Before the copying starts, and until five more rows are stored, each tick does nothing.
        // Counting rows in the table rather than ticks makes the break come at the same record on
        // a fast or a slow machine.
        if (!w.CreatingCopies() || Rows(u"CPZ.DB"_s) - before < 5)
            return;
        // The status text and the progress bar are read here, while the copying runs. By the time
        // CreateRecurringCopies returns the bar is hidden again, as checked below.
        status = w.StatusBar1()->LastPanelText();
        visible = w.ProgressBar1()->isVisible();
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // sendEvent delivers the key at once, and the timer is stopped right after it, so Esc is
        // pressed exactly once.
        QCoreApplication::sendEvent(w.FDBGrid1(), &esc);
        watch.stop();
    });
    watch.start();
    m_answers.texts.clear();
    // One question is expected on the way and is answered yes in advance, as nobody is there to
    // answer it while the call blocks.
    m_answers.answers = {IDYES};
    w.CreateRecurringCopies();
    // Exactly five: the sixth copy is not begun after Esc, and the five stored before it are not
    // taken back.
    EXPECT_EQ(Rows(u"CPZ.DB"_s) - before, 5) << m_answers.texts.join(u'\n').toStdString();
    EXPECT_EQ(t.MarkedRows().Count(), 5);
    EXPECT_EQ(m_answers.texts.last(), u"Vytváření opakovaných záznamů bylo přerušeno uživatelem"_s);
    EXPECT_EQ(status, u"Probíhá vytváření opakovaných záznamů. Lze přerušit klávesou Esc."_s);
    EXPECT_TRUE(visible);
    EXPECT_FALSE(w.ProgressBar1()->isVisible());
    EXPECT_FALSE(w.CreatingCopies());
    // The copies carry nothing paid.
    EXPECT_EQ(Rows(u"CPZ.DB"_s, u"\"DoklSRada\" = 'FV' and \"DoklSCislo\" <> '80' and \"Uhrazeno\" <> 0"_s), 0);
}

// Run without any invoicing data module. The command exists with its shortcut but is kept out of
// the functions menu, and when triggered it says that the invoicing is missing. FV1 is marked
// first, so the message cannot be about an empty selection.
TEST_P(PZWindows, MarksToTheIssuedInvoicesNeedTheInvoicing)
{
    TfmCPZ& w = OpenPZ();
    QAction* command = w.Command(u"miPrenestOznaceniDoFak"_s);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F8));
    EXPECT_FALSE(w.pmEditor()->FunctionsMenu()->actions().contains(command));
    ASSERT_TRUE(m_documents->taPZ.Locate(u"DokladS"_s, u"FV1"_s));
    w.Marks().SetMarked(true);
    m_answers.texts.clear();
    command->trigger();
    EXPECT_EQ(m_answers.texts, QStringList{u"Agenda vydaných faktur není v programu k dispozici."_s});
}

// The issued-invoice headers as the invoicing module names them.
class TIssuedInvoices : public data::TdmAbs {
public:
    explicit TIssuedInvoices(db::Database* database)
    {
        // No test hands this object to a window. The command reaches the headers through the
        // module's class name "TdmS" and the table's name, so both texts must stay exactly as the
        // receivables' window asks for them.
        Headers.SetName(u"taVydaneFaktH"_s);
        Headers.SetTableName(u"SVFH.DB"_s);
        Headers.SetDatabase(database);
        RegisterDataSet(&Headers);
    }
    QString ClassName() const override { return u"TdmS"_s; }
    TFTable Headers;
};

// Two invoices are stored, FV1 and FV2, and one receivable, FV9, whose invoice is not. First the
// marked FV1 passes its mark on to its invoice, then the marked FV9 runs into the warning. The
// invoice headers are opened before the command, which looks for the invoices in that table.
TEST_P(PZWindows, CtrlF8MarksTheIssuedInvoicesOfTheMarkedRecords)
{
    for (const char* cislo : {"1", "2"})
        Insert(u"SVFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s},
               {u"FV"_s, QString::fromLatin1(cislo), u"FV"_s + QString::fromLatin1(cislo)});
    Insert(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SmerPlatby"_s},
           {u"FV"_s, u"9"_s, u"FV9"_s, u"VF"_s, u"P"_s});
    TIssuedInvoices invoices(m_shared.get());
    invoices.Headers.Open();
    TfmCPZ& w = OpenPZ();
    TFTable& t = m_documents->taPZ;
    t.Refresh();
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FV1"_s));
    w.Marks().SetMarked(true);
    // The cursor is moved to FP1, a record neither marked nor invoiced. That shows that the
    // command goes by the marks and not by the current record, and that it comes back to where the
    // user was.
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FP1"_s));
    m_answers.texts.clear();
    w.Command(u"miPrenestOznaceniDoFak"_s)->trigger();
    // FV1's invoice is marked, the other not; the position is kept.
    EXPECT_TRUE(m_answers.texts.isEmpty()) << m_answers.texts.join(u'\n').toStdString();
    EXPECT_EQ(t.FieldByName(u"DokladS"_s)->AsString(), u"FP1"_s);
    ASSERT_EQ(invoices.Headers.MarkedRows().Count(), 1);
    // The count alone would not tell which invoice got the mark. IsMarked answers for the current
    // header, so FV1 is located first.
    ASSERT_TRUE(invoices.Headers.Locate(u"DokladS"_s, u"FV1"_s));
    EXPECT_TRUE(invoices.Headers.MarkedRows().IsMarked());
    // A marked record without its invoice stops with the warning.
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FV9"_s));
    w.Marks().SetMarked(true);
    w.Command(u"miPrenestOznaceniDoFak"_s)->trigger();
    EXPECT_EQ(m_answers.texts.last(), u"Nelze najít fakturu FV9. Nastav ve fakturaci Vše a spusť znovu."_s);
}

// The record comes from the invoicing ("VF"), so opening its invoice makes sense, but no module
// has registered a window for it. The command must answer with the message instead of doing
// nothing. The case with the window present is tested further below with a window of the test's
// own.
TEST_P(PZWindows, OpeningTheInvoiceSaysWhenItsWindowIsMissing)
{
    Insert(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SmerPlatby"_s},
           {u"FV"_s, u"7"_s, u"FV7"_s, u"VF"_s, u"P"_s});
    TfmCPZ& w = OpenPZ();
    m_documents->taPZ.Refresh();
    ASSERT_TRUE(m_documents->taPZ.Locate(u"DokladS"_s, u"FV7"_s));
    m_answers.texts.clear();
    w.OpenInvoice();
    EXPECT_EQ(m_answers.texts, QStringList{u"Agenda vydaných faktur není v programu k dispozici."_s});
}

// The wizard's box for the items of all orders makes sense only where the rows exported depend on
// a chosen order. It must therefore be hidden for the list of orders and shown, with its caption,
// for the items.
TEST_P(PZWindows, PaymentOrderCsvExportOffersAllOrdersItems)
{
    Insert(u"CPREPR.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"Datum"_s, u"DatumSpl"_s, u"PocetPolozek"_s},
           {u"PP"_s, u"1"_s, u"PP1"_s, QDate(2008, 6, 2), QDate(2008, 6, 2), 1});
    Insert(u"CPREPRP.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Firma"_s, u"Castka"_s},
           {u"PP"_s, u"1"_s, 1, u"ALFA"_s, 500.0});
    m_documents->taPrevPrik.Refresh();
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, 1030, true, 251);  // the export right
    TfmCPrevPrik& w = OpenOrders();
    SelectSeries(w, u"PP"_s);
    for (const bool items : {false, true}) {
        SCOPED_TRACE(items);
        ASSERT_TRUE(w.ShowPage(items ? TDocPage::Items : TDocPage::List));
        (items ? w.FDBGrid2() : w.FDBGrid1())->setFocus();
        QString caption, title;
        bool shown = false;
        // Title, caption and state are copied while the wizard lives, and it is then cancelled, so
        // no file is written. isHidden asks about the box itself; isVisible would also be false
        // for a box on a wizard page that is not in front.
        shell::test::WhenModal([&](QWidget* modal) {
            auto* wizard = dynamic_cast<exchange::forms::TfmExportCSVPruv*>(modal);
            ASSERT_NE(wizard, nullptr);
            title = wizard->windowTitle();
            caption = wizard->ckDisconnectMaster->text();
            shown = !wizard->ckDisconnectMaster->isHidden();
            wizard->CancelWizard();
        });
        w.DataExport();
        EXPECT_FALSE(title.isEmpty());
        EXPECT_EQ(shown, items);
        if (items) {
            EXPECT_EQ(caption, u"Položky všech příkazů"_s);
        }
    }
}

// The receivables' detail by the books: the direction chosen only in
// double-entry books, the pairing mark theirs alone, the centres as the
// company keeps them; the household's currency panel with foreign
// currencies; what is settled in the record's currency counts its advances.
TEST_P(PZWindows, DetailFollowsTheBooksAndTheCurrencies)
{
    struct TCase {
        const char* Kind;
        bool Foreign;
        bool Strediska;
    };
    // Strediska also switches Vykony on, while Zakazky gets the opposite value, so in each case
    // one of the two editors compared below is open and the other is locked. The household comes
    // twice, as only there do foreign currencies decide whether the panel shows.
    for (const TCase& c :
         {TCase{"P", false, true}, TCase{"J", true, false}, TCase{"H", true, true}, TCase{"H", false, false}}) {
        SCOPED_TRACE(std::string(c.Kind) + (c.Foreign ? " foreign" : ""));
        const QString kind = QString::fromLatin1(c.Kind);
        m_ledger->SetFirmaKind(kind);
        SetFirma({u"PouzitCiziMeny"_s, u"Strediska"_s, u"Vykony"_s, u"Zakazky"_s},
                 {c.Foreign, c.Strediska, c.Strediska, !c.Strediska});
        TfmCPZ& w = OpenPZ();
        const bool doubleEntry = kind == u"P"_s;
        const bool household = kind == u"H"_s;
        // Both conditions hang on double-entry books alone: there the direction can be edited and
        // the pairing mark is offered. The household's own editor of the direction, checked next,
        // is read-only for each kind.
        EXPECT_EQ(w.Editor(u"SmerPlatby"_s)->isReadOnly(), !doubleEntry);
        EXPECT_EQ(w.Editor(u"ParZnak"_s)->isHidden(), !doubleEntry);
        TFDBEdit* smerH = w.Editor(u"SmerPlatby"_s, true);
        ASSERT_NE(smerH, nullptr);
        EXPECT_TRUE(smerH->isReadOnly());
        EXPECT_EQ(w.Editor(u"Stredisko"_s, household)->isReadOnly(), !c.Strediska);
        EXPECT_EQ(w.Editor(u"Zakazka"_s, household)->isReadOnly(), c.Strediska);
        // Two conditions at once: the "J" case has foreign currencies but is no household, and the
        // last case is a household without them; both must hide the panel.
        EXPECT_EQ(w.paMena2()->isVisibleTo(&w), household && c.Foreign);
        // From a grid column into the detail at the designation.
        for (const char* field : {"Text", "CelkemVlastni"})
            EXPECT_EQ(w.FindControlByTag(m_documents->taPZ.FieldByName(QString::fromLatin1(field))),
                      w.Editor(u"DokladS"_s, household))
                << field;
        shell::test::SaveScreenshot(&w, u"pz-detail-"_s + kind + (c.Foreign ? u"-foreign"_s : u""_s));
        shell::FreeForm(fmCPZ);
        Flush();
    }
    // The record's currency page and the household's panel show what is
    // settled with the advances.
    Execute(u"update %1 set \"Uhrazeno\" = ?, \"Zalohy\" = ? where \"DokladS\" = ?"_s.arg(
                db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s))),
            {200.0, 300.0, u"FV1"_s});
    // The loop ended on a household, so the kind is set back before a new window opens.
    m_ledger->SetFirmaKind(u"P"_s);
    TfmCPZ& w = OpenPZ();
    ASSERT_TRUE(m_documents->taPZ.Locate(u"DokladS"_s, u"FV1"_s));
    for (const char* name : {"fedCaVyrovnanoC", "fedCaVyrovnanoH"}) {
        // One editor belongs to the company's currency page, the other to the household's panel.
        // Both are bound to the computed field CaVyrovnano, so 200 paid and 300 in advances show
        // as 500 in either, also in the one that the present kind hides.
        auto* settled = w.findChild<TFDBEdit*>(QString::fromLatin1(name));
        ASSERT_NE(settled, nullptr) << name;
        EXPECT_EQ(settled->Field(), m_documents->taPZ.FieldByName(u"CaVyrovnano"_s)) << name;
        EXPECT_DOUBLE_EQ(settled->Field()->AsFloat(), 500.0) << name;
    }
}

// The company's own bank account looked up on the record's account gives
// its bank code and specific symbol too; the detail's height is kept.
TEST_P(PZWindows, OwnAccountLookupAndDetailHeight)
{
    TfmCPZ& w = OpenPZ();
    TFTable& t = m_documents->taPZ;
    struct TCase {
        const char* Class;
        const char* Field;
        QString Register, Caller;
    };
    for (const TCase& c :
         {TCase{"TfmLFirmaUct", "BaUcet", u"BaUcet;KodBanky;SpecSym"_s, u"BaUcet;KodBanky;SpecSym"_s},
          TCase{"TfmLAdresy", "Firma", u"Firma"_s, u"Firma"_s}, TCase{"TfmLFirmaUct", "Text", u"Text"_s, u"Text"_s}}) {
        dataset::TField* field = t.FieldByName(QString::fromLatin1(c.Field));
        // Both lists start with the field's own name, as for an ordinary lookup of one value.
        // MapLookupFields widens them only for the pair of TfmLFirmaUct and BaUcet: the same
        // register on Text and another register on Firma leave the names alone. The two lists must
        // match item by item, since values are copied by position.
        QString registerFields = field->FieldName(), callerFields = field->FieldName();
        w.MapLookupFields(QString::fromLatin1(c.Class), field, registerFields, callerFields);
        EXPECT_EQ(registerFields, c.Register) << c.Class << ' ' << c.Field;
        EXPECT_EQ(callerFields, c.Caller) << c.Class << ' ' << c.Field;
    }
    const QString file = w.GetIniFileName();
    const QString section = w.GetIniSection();
    ASSERT_FALSE(file.isEmpty());
    {
        TExIniFile ini(file);
        // The settings are written by hand first to learn that the height stored is that of paTop.
        // The block then ends, so this object of the file is gone before the window closes and
        // writes to the same file.
        w.WriteSettings(ini);
        EXPECT_EQ(ini.ReadInteger(section, u"DefBoxHeight"_s, -1), w.paTop()->height());
        ini.WriteInteger(section, u"DefBoxHeight"_s, 150);
        // SplA is deleted along with writing the height, so that the next window finds
        // DefBoxHeight without that other key.
        ini.DeleteKey(section, u"SplA"_s);
        ini.UpdateFile();
    }
    shell::FreeForm(fmCPZ);
    Flush();
    {
        // The closing window wrote its own height: the one to test is put back.
        TExIniFile ini(file);
        ini.WriteInteger(section, u"DefBoxHeight"_s, 150);
        ini.DeleteKey(section, u"SplA"_s);
        // The changes must be in the file before the next window opens, since it reads them
        // through an object of its own.
        ini.UpdateFile();
    }
    TfmCPZ& again = OpenPZ();
    again.show();
    again.SetViewMode(5);
    Flush();
    EXPECT_EQ(again.paTop()->height(), 150);
}

// The payment orders: the text completed from the texts register, the own
// account of the order shown proposed for the next one, "&Homebanking" off
// with the header on the items of all orders, double clicks between the
// list and the items, the order locked while an item is edited.
TEST_P(PZWindows, PaymentOrderEditorsAndCommands)
{
    SetFirma({u"DoplnovatText"_s}, {true});
    Insert(u"LTEXTY.DB"_s, {u"Klic"_s, u"Text"_s}, {1, u"Nájem kanceláře"_s});
    m_ledger->taTexty.Refresh();
    Insert(u"CPREPR.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"Datum"_s, u"DatumSpl"_s, u"PocetPolozek"_s, u"NazevUctu"_s},
           {u"PP"_s, u"1"_s, u"PP1"_s, QDate(2008, 6, 2), QDate(2008, 6, 2), 1, u"KB"_s});
    Insert(u"CPREPRP.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Firma"_s, u"Castka"_s},
           {u"PP"_s, u"1"_s, 1, u"ALFA"_s, 500.0});
    m_documents->taPrevPrik.Refresh();
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, 1030, true, 200);
    TfmCPrevPrik& w = OpenOrders();
    w.CloseIfNoAccess();
    SelectSeries(w, u"PP"_s);
    // The proposal is taken from the order on display, whose account name was inserted above, so
    // the next order starts with the same account.
    EXPECT_EQ(w.ProposedAccountName(), u"KB"_s);
    // The text of the order.
    w.show();
    // Key events and focus need an active window; without this the typing below would not behave
    // as it does for a user.
    QApplication::setActiveWindow(&w);
    auto* text = w.HeaderBox()->findChild<TFDBEdit*>(u"fedProVnitPotreby"_s);
    ASSERT_NE(text, nullptr);
    text->setFocus();
    text->selectAll();
    // One letter is enough: the old text is selected and so replaced, and "N" is the beginning of
    // the one text in the register, which completes it. The typing puts the order into editing,
    // hence the Cancel after it.
    QTest::keyClicks(text, u"N"_s);
    EXPECT_EQ(text->text(), u"Nájem kanceláře"_s);
    w.Header().Cancel();
    // Double clicks.
    emit w.FDBGrid1()->doubleClicked(w.FDBGrid1()->model()->index(0, 0));
    EXPECT_EQ(w.CurrentPage(), TDocPage::Items);
    // The order's editors locked while its item is edited.
    auto* designation = w.HeaderBox()->findChild<TFDBEdit*>(u"fedDoklad"_s);
    ASSERT_NE(designation, nullptr);
    w.FDBGrid2()->setFocus();
    Flush();
    // While an item is being edited its order must not change under it, so the header's editors
    // turn read-only as soon as Edit is called and open again after Cancel. The lock follows the
    // state of the items' table and not the focus.
    w.Items().Edit();
    EXPECT_TRUE(designation->isReadOnly());
    w.Items().Cancel();
    EXPECT_FALSE(designation->isReadOnly());
    emit w.FDBGrid2()->doubleClicked(w.FDBGrid2()->model()->index(0, 0));
    EXPECT_EQ(w.CurrentPage(), TDocPage::List);
    // "&Homebanking" with the header: off on the items of all orders.
    for (const auto& [page, enabled] : {std::pair{TDocPage::List, true}, std::pair{TDocPage::AllItems, false}}) {
        ASSERT_TRUE(w.ShowPage(page));
        w.UpdateCommands();
        // The command and the header box follow the page together. On the items of all orders no
        // single order is shown, so there is none to export or edit.
        EXPECT_EQ(w.Command(u"miExportHB"_s)->isEnabled(), enabled);
        EXPECT_EQ(w.HeaderBox()->isEnabled(), enabled);
    }
}

// The grid's selection commands on the receivables: F8 marks the current
// record, Shift+F8 unmarks all; the marked payable goes into a payment
// order through "Vytvořit příkaz k úhradě", which then shows the new order
// in its window.
TEST_P(PZWindows, MarksAndThePaymentOrderThroughTheMenu)
{
    TfmCPZ& w = OpenPZ();
    TFTable& t = m_documents->taPZ;
    // The grid's selection and w.Marks() are two ways to one set of marks: what is toggled through
    // this reference is counted through the window.
    TInterfaceToMarkedRows& marks = w.FDBGrid1()->MarkedRows();
    for (const QString& doklad : {u"FP1"_s, u"FV1"_s}) {
        ASSERT_TRUE(t.Locate(u"DokladS"_s, doklad));
        marks.ToggleMark();
    }
    EXPECT_EQ(w.Marks().Count(), 2);
    marks.UnmarkAll();
    EXPECT_EQ(w.Marks().Count(), 0);
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FP1"_s));
    marks.ToggleMark();
    EXPECT_EQ(w.Marks().Count(), 1);
    EXPECT_TRUE(w.Marks().IsMarked());
    // The order: from the marked payable, whichever record is current.
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FV1"_s));
    // Replaces the question for the series with a fixed answer: PP when it is offered, otherwise
    // an empty choice, which would make the counts below fail. The handler is static and would
    // stay in force for later tests, so it is taken away right after the command.
    ledger::TdmL::SetSelectDoklRadaHandler(
        [](const QString&, const QStringList& rady, const QStringList&, QString& chosen) {
            chosen = rady.contains(u"PP"_s) ? u"PP"_s : QString();
            return true;
        });
    m_answers.texts.clear();
    // The command asks once before it creates the order; the yes is queued beforehand because the
    // trigger does not return until it is answered.
    m_answers.answers = {IDYES};
    w.Command(u"miPrenestDoPrevPrik"_s)->trigger();
    Flush();
    ledger::TdmL::SetSelectDoklRadaHandler({});
    EXPECT_EQ(Rows(u"CPREPR.DB"_s), 1);
    ASSERT_EQ(Rows(u"CPREPRP.DB"_s), 1);
    // The item carries the designation and the 500 of FP1, although FV1 was the current record:
    // the order is built from the marks.
    EXPECT_EQ(Rows(u"CPREPRP.DB"_s, u"\"DokladS\" = ? and \"Castka\" = ?"_s, {u"FP1"_s, 500.0}), 1);
    // The test has not opened this window itself, so its existence shows that the command did,
    // with the new order PP1 as the current record.
    ASSERT_TRUE(fmCPrevPrik);
    EXPECT_EQ(m_documents->taPrevPrik.FieldByName(u"Doklad"_s)->AsString(), u"PP1"_s);
    // A settlement that needs two marks says so through the same menu.
    m_answers.texts.clear();
    // The transfer used a single marked record, so fewer than two marks can be left. The
    // settlement must refuse, and only the beginning of its message is compared.
    w.Command(u"miVzajemnyZapocet"_s)->trigger();
    ASSERT_FALSE(m_answers.texts.isEmpty());
    EXPECT_TRUE(m_answers.texts.last().startsWith(u"Nejsou označené dva záznamy."_s))
        << m_answers.texts.last().toStdString();
}

// F5 stays with the grid: in the old interface it pops up the window's
// local menu at the cell; in the new one it takes back the change of the
// record and reads the records again.
TEST_P(PZWindows, F5InTheGridPopsUpTheLocalMenuOrTakesBackTheChange)
{
    TfmCPZ& w = OpenPZ();
    m_main->Window.show();
    // A popup menu and the keyboard focus need an active main window, so it is shown and waited
    // for before the receivables are activated in it.
    m_main->Window.activateWindow();
    (void)QTest::qWaitForWindowActive(&m_main->Window);
    w.ShowAndActivate();
    Flush();
    TFTable& t = m_documents->taPZ;
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FP1"_s));
    TFDBGrid* grid = w.FDBGrid1();
    int text = -1;
    for (int c = 0; c < grid->ColumnCount(); ++c)
        if (grid->ColumnField(c) && grid->ColumnField(c)->FieldName() == u"Text"_s)
            text = c;
    ASSERT_GE(text, 0);
    grid->setFocus();
    // The selected column decides what the local menu offers: its command to change a value
    // throughout is enabled only because the cell stands on a column it can work with.
    grid->SetSelectedIndex(text);
    Flush();
    ASSERT_TRUE(grid->IsOldInterface());
    shell::TAbsDbMenu* menu = w.pmEditor();
    ASSERT_FALSE(menu->isVisible());
    QTest::keyClick(grid, Qt::Key_F5);
    Flush();
    ASSERT_TRUE(menu->isVisible()) << "the local menu pops up";
    EXPECT_TRUE(menu->Item(u"miZmenaGlobalne"_s)->isEnabled()) << "the menu of the grid's column";
    // An open popup would take the next F5 itself, so it is closed before the second half.
    menu->hide();
    Flush();

    w.SetInterfaceMode(TInterfaceMode::imNew);
    ASSERT_TRUE(grid->IsNewInterface());
    const QString before = t.FieldByName(u"Text"_s)->AsString();
    // The change is left unposted on purpose. In the new interface F5 has to cancel it, so the
    // table browses again and the text is what it was before; a change already posted could not be
    // taken back this way.
    t.Edit();
    t.FieldByName(u"Text"_s)->SetValue(u"Změna"_s);
    grid->setFocus();
    QTest::keyClick(grid, Qt::Key_F5);
    Flush();
    EXPECT_FALSE(menu->isVisible());
    EXPECT_EQ(t.State(), dataset::TDataSetState::dsBrowse);
    EXPECT_EQ(t.FieldByName(u"Text"_s)->AsString(), before);
    w.SetInterfaceMode(TInterfaceMode::imOld);
}

// The list's grid keeps its order, tab stops and duplication in the
// window's field information: the local menu's field commands work and
// show their marks, "&Úprava pohledu" (F5) edits the view with them, a
// stored view brings them back, the mark command follows the record, and
// the window closes without a complaint.
TEST_P(PZWindows, ViewsAndMarksFollowTheListsFieldInformation)
{
    // The field descriptions let a view show every field.
    struct TEveryFieldShown {
        // SetViewFieldGate returns the gate it replaces, and that one is kept for the destructor.
        // Restoring it there, and not on the last line of the test, also covers an ASSERT that
        // leaves the test early; otherwise later tests would run with the open gate.
        shell::TViewFieldGate Previous =
            shell::SetViewFieldGate([](const dataset::TDataSet&, const dataset::TField&, bool& ro) {
                ro = false;
                return true;
            });
        ~TEveryFieldShown() { shell::SetViewFieldGate(std::move(Previous)); }
    } everyFieldShown;
    TfmCPZ& w = OpenPZ();
    m_main->Window.show();
    m_main->Window.activateWindow();
    (void)QTest::qWaitForWindowActive(&m_main->Window);
    w.ShowAndActivate();
    Flush();
    TFTable& t = m_documents->taPZ;
    TFDBGrid* grid = w.FDBGrid1();
    // The pointers are compared: the grid and the window must share one field information, as the
    // menu, the views and the grid below all read and write through it.
    ASSERT_EQ(grid->FieldsInfo(), &w.fiMaster());
    const auto firstRecord = [&t] {
        // Moves the cursor to the first record as a side effect. The step that needs FP1 as its
        // current record therefore locates it again.
        t.First();
        return t.FieldByName(u"DokladS"_s)->AsString();
    };
    ASSERT_EQ(firstRecord(), u"FP1"_s) << "the records in the order of their key";
    int column = -1;
    for (int c = 0; c < grid->ColumnCount(); ++c)
        if (grid->ColumnField(c) && grid->ColumnField(c)->FieldName() == u"VarSym"_s)
            column = c;
    ASSERT_GE(column, 0);
    grid->setFocus();
    grid->SetSelectedIndex(column);
    Flush();
    shell::TAbsDbMenu* menu = w.pmEditor();
    const auto item = [menu](const char* name) {
        // Check marks, captions and enabling are worked out when the menu is about to open. The
        // test never opens it, so each look at an item refreshes the menu first; a pointer kept
        // from before would show an old state.
        menu->UpdatePopupMenu();
        return menu->Item(QString::fromLatin1(name));
    };
    for (const char* sub : {"miVyberZaznamu", "miPohledy", "miZaznam", "miUdaj"})
        EXPECT_TRUE(item(sub)->isVisible()) << sub;
    EXPECT_TRUE(item("miNetridit")->isChecked());

    // Sorted by the variable symbol: FV1 (2008001) before FP1 (2008002).
    ASSERT_TRUE(item("miTriditVzestupne")->isEnabled());
    item("miTriditVzestupne")->trigger();
    Flush();
    EXPECT_TRUE(item("miTriditVzestupne")->isChecked());
    EXPECT_EQ(firstRecord(), u"FV1"_s);
    ASSERT_TRUE(item("miTabelator")->isEnabled());
    // The command switches the tab stop: this first trigger sets it, the second one further down
    // takes it away again.
    item("miTabelator")->trigger();
    Flush();
    EXPECT_TRUE(item("miTabelator")->isChecked());
    EXPECT_TRUE(w.fiMaster().IsTabulator(u"VarSym"_s));

    // The mark of the current record and its caption.
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FP1"_s));
    ASSERT_TRUE(item("miOznacit")->isEnabled());
    EXPECT_EQ(item("miOznacit")->text(), u"&Označit"_s);
    item("miOznacit")->trigger();
    Flush();
    EXPECT_EQ(w.Marks().Count(), 1);
    // The caption names what the next trigger would do, so after marking it turns into taking the
    // mark off. The command for the whole list turns round too as soon as one mark exists.
    EXPECT_EQ(item("miOznacit")->text(), u"Zrušit &označení"_s);
    EXPECT_EQ(item("miOznacitVse")->text(), u"Zrušit označení &všech"_s);

    // The view keeps the order and the tab stop; unsorted and without the
    // tab stop, it brings both back.
    QStringList view;
    shell::SaveViewToLines(&w, view);
    // The order is stored with the field: ORDERNO=0 is the first place in the sorting, and with
    // one sorted field there is no other.
    EXPECT_TRUE(view.contains(u"VarSym.ORDERNO=0"_s)) << view.join(u'\n').toStdString();
    // Sorting goes round ascending, descending, unsorted.
    for (const char* sort : {"miTriditSestupne", "miNetridit"}) {
        ASSERT_TRUE(item(sort)->isEnabled()) << sort;
        item(sort)->trigger();
        Flush();
        // FP1 leads in both steps for different reasons: descending, because 2008002 is greater
        // than 2008001, and unsorted, because its key comes before FV1. So the check mark of the
        // unsorted command is tested as well, right after the loop.
        EXPECT_EQ(firstRecord(), u"FP1"_s) << sort;
    }
    EXPECT_TRUE(item("miNetridit")->isChecked());
    item("miTabelator")->trigger();
    Flush();
    EXPECT_FALSE(w.fiMaster().IsTabulator(u"VarSym"_s));
    // The order and the tab stop have both been taken away just before, so what is found
    // afterwards can come only from the saved lines.
    shell::ApplyViewLines(&w, view);
    Flush();
    EXPECT_EQ(firstRecord(), u"FV1"_s);
    EXPECT_TRUE(w.fiMaster().IsTabulator(u"VarSym"_s));

    // F5: the view editor lists the order; turned to descending, FP1 leads.
    bool edited = false;
    QStringList shown;
    // Set up before the command is triggered, since the view editor blocks until it is closed. The
    // timer fires inside the editor's own event loop, finds the visible editor among the
    // application's widgets and operates it as a user would.
    QTimer::singleShot(0, [&edited, &shown] {
        for (QWidget* widget : QApplication::allWidgets()) {
            auto* editor = qobject_cast<shell::TfmViewSet*>(widget);
            if (!editor || !editor->isVisible())
                continue;
            auto* order = editor->findChild<QListWidget*>(u"lbOrder"_s);
            QStringList checked;
            for (int i = 0; order && i < order->count(); ++i)
                if (order->item(i)->checkState() == Qt::Checked)
                    checked << order->item(i)->data(Qt::UserRole).toString();
            // True only when VarSym is the one checked field, so a missing list or a further
            // sorted field fails too. The names are copied to shown for the failure text.
            edited = checked == QStringList{u"VarSym"_s};
            shown = checked;
            editor->findChild<QRadioButton*>(u"rbOrderSest"_s)->setChecked(true);
            editor->findChild<QPushButton*>(u"btnOK"_s)->click();
            break;
        }
    });
    ASSERT_TRUE(item("miUpravaPohledu")->isEnabled());
    item("miUpravaPohledu")->trigger();
    Flush();
    EXPECT_TRUE(edited) << "the editor showed the order by the variable symbol: " << shown.join(u' ').toStdString();
    // Only the direction was changed in the editor. FP1 in front, with the larger symbol, together
    // with the check mark for descending below, shows that the accepted view reached the grid.
    EXPECT_EQ(firstRecord(), u"FP1"_s);
    EXPECT_TRUE(item("miTriditSestupne")->isChecked());
    shell::test::SaveScreenshot(&w, u"receivables-sorted-by-view"_s);

    // The window closes without a complaint (it stores its view unsorted,
    // for the tests after this one) and opens again bound.
    item("miNetridit")->trigger();
    // The tab stop came back with the applied view, so this trigger switches it off again. The
    // window stores its view on closing, and later tests expect the list in the order of its key.
    item("miTabelator")->trigger();
    EXPECT_TRUE(item("miNetridit")->isChecked());
    Flush();
    m_answers.texts.clear();
    shell::FreeForm(fmCPZ);
    Flush();
    EXPECT_FALSE(fmCPZ);
    EXPECT_TRUE(m_answers.texts.isEmpty()) << m_answers.texts.join(u'\n').toStdString();
    TfmCPZ& again = OpenPZ();
    EXPECT_EQ(again.FDBGrid1()->FieldsInfo(), &again.fiMaster());
}

// F12 on a coded field of a receivable or of a journal line opens its
// register; the journal's paid document opens the receivables at the
// record it names.
TEST_P(PZWindows, F12OpensTheRegistersOfTheCodedFields)
{
    // Needed for the last part: the journal finds the receivables' window by its class name
    // through these services. They are taken away again at the end, once the journal has been
    // freed.
    RegisterDocumentFormsServices();
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, 1070, true, data::RightFull);
    TfmCPZ& pz = OpenPZ();
    ShowCDenikForm();
    Flush();
    ASSERT_TRUE(fmCDenik) << m_answers.texts.join(u'\n').toStdString();
    TfmCDenik& journal = *fmCDenik;
    TdmC& dm = *m_documents;
    struct TCase {
        shell::TfmAbsMdiData* Window;
        TFTable* Table;
        const char* Field;
        const char* FormClass;  // empty: no register
        const char* Key;
    };
    // The key is the field of the register that the value is looked up in, and it often differs
    // from the field asked about: UcetD leads to Ucet, and DokladS to CaDoklad in the register of
    // series. The window matters too: DokladS opens the series from the receivables, but the
    // receivables themselves from the journal.
    const TCase cases[] = {
        {&pz, &dm.taPZ, "DokladS", "TfmLDoklRady", "CaDoklad"},
        {&pz, &dm.taPZ, "Druh", "TfmLDruhy", "Druh"},
        {&pz, &dm.taPZ, "TypDPH", "TfmLSDph", "TypDPH"},
        {&pz, &dm.taPZ, "Mena", "TfmLMeny", "Mena"},
        {&pz, &dm.taPZ, "Firma", "TfmLAdresy", "Firma"},
        {&pz, &dm.taPZ, "UcetD", "TfmLRozvrh", "Ucet"},
        {&pz, &dm.taPZ, "BaUcet", "TfmLFirmaUct", "BaUcet"},
        {&pz, &dm.taPZ, "Zakazka", "TfmLZakazky", "Zakazka"},
        {&pz, &dm.taPZ, "Text", "", ""},
        {&pz, &dm.taDenik, "Druh", "", ""},  // another window's table
        {&journal, &dm.taDenik, "Doklad", "TfmLDoklRady", "CaDoklad"},
        {&journal, &dm.taDenik, "DokladS", "TfmCPZ", "DokladS"},
        {&journal, &dm.taDenik, "Sloupec", "TfmLSloupce", "Sloupec"},
        {&journal, &dm.taDenik, "UcetMD", "TfmLRozvrh", "Ucet"},
        {&journal, &dm.taDenik, "Stredisko", "TfmLStred", "Stredisko"},
        {&journal, &dm.taDenik, "Text", "", ""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.Field) + ' ' + c.Table->TableName().toStdString());
        QString formClass, fields;
        // The result and both texts are checked together: a field without a register gives false
        // and leaves the class and the key empty.
        EXPECT_EQ(c.Window->GetLookupForField(c.Table->FieldByName(QString::fromLatin1(c.Field)), formClass, fields),
                  *c.FormClass != 0);
        EXPECT_EQ(formClass, QString::fromLatin1(c.FormClass));
        EXPECT_EQ(fields, QString::fromLatin1(c.Key));
    }

    // A line paying FV1: F12 on its paid document finds FV1 in the
    // receivables; Esc returns without a value.
    Insert(u"CDENIK.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Doklad"_s, u"DokladS"_s, u"KdyUcPripad"_s},
           {u"BU"_s, u"9"_s, 0, 0, u"BU9"_s, u"FV1"_s, QDate(2008, 6, 2)});
    TFTable& d = dm.taDenik;
    // At the root the journal shows every series, so the line just inserted under BU can be found
    // after the refresh.
    journal.twNavig()->setCurrentItem(journal.twNavig()->topLevelItem(0));
    d.Refresh();
    ASSERT_TRUE(d.Locate(u"Doklad"_s, u"BU9"_s));
    // The receivables are put on FP1 beforehand. Finding them on FV1 later then proves that the
    // lookup moved them.
    ASSERT_TRUE(dm.taPZ.Locate(u"DokladS"_s, u"FP1"_s));
    m_main->Window.show();
    m_main->Window.activateWindow();
    (void)QTest::qWaitForWindowActive(&m_main->Window);
    journal.ShowAndActivate();
    Flush();
    TFDBEdit* paid = nullptr;
    for (TFDBEdit* e : journal.CompanyLayout()->findChildren<TFDBEdit*>())
        if (e->DataField() == u"DokladS"_s)
            paid = e;
    ASSERT_NE(paid, nullptr);
    paid->setFocus();
    Flush();
    // The command looks up for the field that has the focus, so the focus must have truly arrived
    // at the paid document before it is triggered.
    ASSERT_EQ(journal.GetFocusedField(), d.FieldByName(u"DokladS"_s));
    journal.pmEditor()->Item(u"miNavigator"_s)->trigger();
    Flush();
    // The open receivables' window is reused as a list for the journal and remembers who asked,
    // since that is where a chosen value has to go.
    EXPECT_EQ(pz.LookupCaller(), &journal);
    EXPECT_EQ(dm.taPZ.FieldByName(u"DokladS"_s)->AsString(), u"FV1"_s);
    shell::test::SaveScreenshot(&pz, u"receivables-as-the-journals-list"_s);
    // False stands for leaving without a choice. The journal's field keeps its value and the line
    // is not even put into editing, as the two checks after this show.
    pz.ReturnLookupValue(false);
    Flush();
    EXPECT_EQ(d.FieldByName(u"DokladS"_s)->AsString(), u"FV1"_s);
    EXPECT_EQ(d.State(), dataset::TDataSetState::dsBrowse);
    shell::FreeForm(fmCDenik);
    Flush();
    UnregisterDocumentFormsServices();
}

// The issued invoices' window as the invoicing module gives it: its data
// are the invoice headers.
class TfmTestVydaneDokl : public shell::TfmAbsDbNvg {
public:
    explicit TfmTestVydaneDokl(TFTable& headers)
    {
        setObjectName(u"fmSVydaneDokl"_s);
        // The source is tied to the headers here, before FormCreate hands it to the window's base.
        // The headers belong to the test, so they have to outlive this window.
        m_source.SetDataSet(&headers);
    }
    // A QPointer turns null by itself when the window is destroyed, so the dispatcher in the test
    // below can tell whether a window still exists.
    static inline QPointer<TfmTestVydaneDokl> Instance;

protected:
    void FormCreate() override
    {
        Instance = this;
        // The base's FormCreate comes last, so that it already finds the data source and the
        // instance in place.
        AddDataSource(&m_source);
        TfmAbsDbNvg::FormCreate();
    }

private:
    dataset::TDataSource m_source;
};

// "&Otevřít prvotní doklad (fakturu)" brings the issued invoices' window
// and finds the record's invoice there; the command is off for a record
// of the company's own.
TEST_P(PZWindows, OpeningTheInvoiceFindsItInItsWindow)
{
    // FV3 stands in front of FV7 on purpose. A window that merely opened would show the first
    // invoice, so ending on FV7 proves that it was searched for.
    for (const char* cislo : {"3", "7"})
        Insert(u"SVFH.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s},
               {u"FV"_s, QString::fromLatin1(cislo), u"FV"_s + QString::fromLatin1(cislo)});
    Insert(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SmerPlatby"_s},
           {u"FV"_s, u"7"_s, u"FV7"_s, u"VF"_s, u"P"_s});
    TIssuedInvoices invoices(m_shared.get());
    invoices.Headers.Open();
    // Stands in for the module that would offer this window. With open false it only reports a
    // window that already exists; with open true it creates one when there is none. Null for other
    // class names tells the caller that this module has no such window.
    shell::RegisterFormDispatcher(shell::TFormModule::InvoicingWarehouse,
                                  [&invoices](const QString& className, bool open) -> shell::TfmAbs* {
                                      if (className != u"TfmSVydaneDokl"_s)
                                          return nullptr;
                                      if (!TfmTestVydaneDokl::Instance && open)
                                          shell::CreateForm<TfmTestVydaneDokl>(invoices.Headers);
                                      return TfmTestVydaneDokl::Instance.data();
                                  });
    TfmCPZ& w = OpenPZ();
    TFTable& t = m_documents->taPZ;
    t.Refresh();
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FV1"_s));
    w.UpdateCommands();
    // FV1 is not an invoicing record, so it has no invoice to open. The command is updated again
    // after the move to FV7, whose Agenda is "VF".
    EXPECT_FALSE(w.Command(u"miPrvotniDokladFaktura"_s)->isEnabled());
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FV7"_s));
    w.UpdateCommands();
    ASSERT_TRUE(w.Command(u"miPrvotniDokladFaktura"_s)->isEnabled());
    m_answers.texts.clear();
    w.Command(u"miPrvotniDokladFaktura"_s)->trigger();
    Flush();
    EXPECT_TRUE(m_answers.texts.isEmpty()) << m_answers.texts.join(u'\n').toStdString();
    ASSERT_TRUE(TfmTestVydaneDokl::Instance);
    EXPECT_EQ(invoices.Headers.FieldByName(u"DokladS"_s)->AsString(), u"FV7"_s);
    // The dispatcher holds a reference to the local invoices, so it must be removed before the
    // test ends. The window goes next, as its data source points to the headers of the same object
    // and TearDown does not know it.
    shell::RegisterFormDispatcher(shell::TFormModule::InvoicingWarehouse, {});
    shell::FreeForm(TfmTestVydaneDokl::Instance.data());
    Flush();
}

// The payment orders' templates: an order with its items, created only in a
// chosen series; an item, added to the current order with a key of its own.
TEST_P(PZWindows, PaymentOrderAndItemTemplates)
{
    Insert(u"CPREPR.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"Datum"_s, u"DatumSpl"_s, u"PocetPolozek"_s,
            u"ProVnitPotreby"_s, u"BaUcet"_s, u"KodBanky"_s},
           {u"PP"_s, u"1"_s, u"PP1"_s, QDate(2008, 6, 2), QDate(2008, 6, 2), 1, u"Nájem"_s, u"35-123457"_s, u"0100"_s});
    Insert(u"CPREPRP.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Firma"_s, u"Castka"_s, u"Poznamka"_s, u"BaUcet"_s,
            u"KodBanky"_s, u"VarSym"_s, u"KonSym"_s},
           {u"PP"_s, u"1"_s, 1, u"ALFA"_s, 500.0, u"Červen"_s, u"35-123457"_s, u"0100"_s, u"2008002"_s, u"0308"_s});
    // Order 1 was inserted past the rules, so the series still does not know that the number is
    // taken. Its next number is moved to 2, otherwise the order made from the template would ask
    // for number 1 again. The series are then read again to pick this up.
    Execute(u"update %1 set \"PristiCislo\" = 2 where \"Rada\" = 'PP'"_s.arg(
                db::quoteIdentifier(m_shared->requireTable(u"LDOKLADY.DB"_s))),
            {});
    m_ledger->taDoklRady.Refresh();
    m_documents->taPrevPrik.Refresh();
    TfmCPrevPrik& w = OpenOrders();
    w.show();
    QApplication::setActiveWindow(&w);
    SelectSeries(w, u"PP"_s);
    ASSERT_TRUE(w.ShowPage(TDocPage::List));
    w.FDBGrid1()->setFocus();
    Flush();
    // The name proposed for a template comes from the order's own text on the list, and on the
    // items' page from the item's note with a word in front.
    EXPECT_EQ(w.GetTemplateDefaultName(), u"Nájem"_s);
    // The template of a whole order begins with the number of its items, here Recs=1, and carries
    // them along. It is a plain text, so it can be applied later, whatever record is current then.
    const QString order = w.GetRecordAsTemplate();
    EXPECT_TRUE(order.startsWith(u"Recs=1\r"_s)) << order.left(40).toStdString();
    // At the root: the warning, nothing created.
    w.twNavig()->setCurrentItem(w.twNavig()->topLevelItem(0));
    m_answers.texts.clear();
    w.ApplyTemplateText(order);
    EXPECT_EQ(m_answers.texts, QStringList{u"Nový příkaz podle vzoru lze uložit pouze do konkrétní řady dokladů. "
                                           u"Vyberte řadu v obsahu (Alt+B)."_s});
    EXPECT_EQ(Rows(u"CPREPR.DB"_s), 1);
    // In the series: a second order with its item.
    SelectSeries(w, u"PP"_s);
    w.ApplyTemplateText(order);
    EXPECT_EQ(Rows(u"CPREPR.DB"_s), 2);
    // Two rows: the item inserted at the start and its copy under the new order. Comparing the
    // amount and the note shows that the item's values were copied and not just a row added.
    EXPECT_EQ(Rows(u"CPREPRP.DB"_s, u"\"Castka\" = ? and \"Poznamka\" = ?"_s, {500.0, u"Červen"_s}), 2);
    // The item's template on the items' page.
    ASSERT_TRUE(m_documents->taPrevPrik.Locate(u"Doklad"_s, u"PP1"_s));
    // PP1 was located just before, because applying the order's template has created another order
    // and the item's template adds to whichever order is current.
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    w.FDBGrid2()->setFocus();
    Flush();
    EXPECT_EQ(w.GetTemplateDefaultName(), u"položka Červen"_s);
    const QString item = w.GetRecordAsTemplate();
    // An item's template starts differently from an order's, so ApplyTemplateText can tell from
    // the text itself whether to create an order or to add an item.
    EXPECT_TRUE(item.startsWith(u"@#13"_s)) << item.left(40).toStdString();
    w.ApplyTemplateText(item);
    EXPECT_EQ(Rows(u"CPREPRP.DB"_s, u"\"DoklRada\" = ? and \"DoklCislo\" = ?"_s, {u"PP"_s, u"1"_s}), 2);
    // Three items exist by now: the original, its copy in the second order and the one just added.
    // Three different keys show that each new item got its own Klic, one not used in the other
    // order either, instead of the 1 in the template.
    EXPECT_EQ(Scalar(u"select count(distinct \"Klic\") from %1"_s.arg(
                         db::quoteIdentifier(m_shared->requireTable(u"CPREPRP.DB"_s))))
                  .toInt(),
              3);
}

// The tests above are parametrized, and without this line they would have no parameters to run
// with. It stays last, inside the unnamed namespace where the fixture is visible.
PELORN_DATA_BOTH_ENGINES(PZWindows);

}  // namespace
}  // namespace pelorn::documents::forms
