// The stock documents' window on a small double-entry company with its
// receipts, issues, transfers and inventories, through the real window
// offscreen.
#include "warehouse/forms/QFSklOper.h"
#include "warehouse/forms/QFSInvAsk.h"
#include "warehouse/forms/QFSCenik.h"
#include "exchange/forms/QFExportCSVPruv.h"

#include "invoicing/forms/QFSPrijateDokl.h"
#include "invoicing/forms/QFSSetupIntra.h"
#include "invoicing/forms/QFSelect.h"
#include "invoicing/forms/QSFormServices.h"
#include "framework/QFAskTestSupport.h"
#include "framework/QFRecordList.h"
#include "platform/dataset/TQuery.h"
#include "warehouse/forms/WarehouseWindowTestSupport.h"

#include "data/DataModG.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGRegisters.h"
#include "data/QGShippedRegisters.h"
#include "data/tables/MakeTables.h"
#include "foundation/FExIniFiles.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QFLAdresy.h"
#include "ledger/forms/QFLDoklRady.h"
#include "ledger/forms/QLFormServices.h"
#include "ledger/forms/QLNavigator.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFAbsDbTabs.h"
#include "framework/QFormServices.h"
#include "framework/QMainCommandRegistry.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QCheckBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineEdit>
#include <QRadioButton>
#include <QApplication>
#include <QTest>
#include <QTableWidget>
#include <QTreeWidgetItemIterator>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>

namespace pelorn::warehouse::forms {
namespace {

using namespace Qt::Literals::StringLiterals;
using dataset::TField;
using shell::test::Flush;

// The strike-out follows the cancelled flag alone. Red needs work in progress and no insertion:
// the last case is in progress too, but as a row just being inserted it stays plain.
TEST(SklOperRows, CancelledStruckOutWorkInProgressRed)
{
    const struct {
        bool stornovano, rozpracovano, inserting, strike, red;
    } cases[] = {{false, false, false, false, false},
                 {true, false, false, true, false},
                 {false, true, false, false, true},
                 {true, true, false, true, true},
                 {false, true, true, false, false}};
    for (const auto& c : cases) {
        const TSklOperRowStyle s = SklOperRowStyle(c.stornovano, c.rozpracovano, c.inserting);
        EXPECT_EQ(s.StrikeOut, c.strike);
        EXPECT_EQ(s.Red, c.red);
    }
}

TEST(SklOperPickers, PricesAreForOneDocumentUnitStockPriceFirst)
{
    TSCenikCeny ceny;
    ceny.SkladovaCena = 2.5;
    ceny.NakupniCena = 2.0;
    ceny.MC = 4.0;
    std::vector<double> values;
    const QStringList pairs = SklOperPriceList(ceny, 12, values);
    ASSERT_EQ(pairs.size(), 16);
    EXPECT_EQ(pairs.mid(0, 4), (QStringList{u"Skladová"_s, u" 30.00"_s, u"Nákupní"_s, u" 24.00"_s}));
    EXPECT_EQ(pairs.mid(14, 2), (QStringList{u"Maloobchodní"_s, u" 48.00"_s}));
    EXPECT_EQ(pairs.at(6), u"Dealerská D1"_s);
    EXPECT_DOUBLE_EQ(values.front(), 30.0);
}

// A company with four document series and four movement types, and the windows' services
// registered. Questions, discrepancies and the choice of a series are answered by the fixture's
// own objects, so no test waits for a user; a test sets m_boxes.answers before a step that asks
// and reads m_boxes.shown after it.
class SklOperWindow : public test::WarehouseWindowTest {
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
        // The globals get bare pointers; m_general and m_firma own the objects and have to outlive
        // their use.
        data::SetGeneralDatabases(m_general.get(), &programDb());
        // The designation ABC given here is also the ending of the window's settings section,
        // which the first window test checks.
        m_firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
        m_firma->SetOznaceni(u"ABC"_s);
        data::SetCurrentFirma(m_firma.get());
        // Each series starts at number 1, so the first receipt is PRI1 and the first issue VYD1.
        // The agenda SO puts a series among the stock documents, and the type separates receipts,
        // issues, transfers and inventories.
        for (const auto& [rada, typ] : {std::pair{u"PRI"_s, u"N"_s}, std::pair{u"VYD"_s, u"R"_s},
                                        std::pair{u"PRE"_s, u"S"_s}, std::pair{u"INV"_s, u"I"_s}})
            Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"TypDokladu"_s},
                   {rada, u"Řada "_s + rada, u"1"_s, u"SO"_s, typ});
        // The two flags tell the four types apart: receipt, issue, and the receiving and issuing
        // side of a transfer.
        const struct {
            const char* code;
            bool prijem, prevod;
        } types[] = {{"PZ", true, false}, {"VZ", false, false}, {"SPZ", true, true}, {"SVZ", false, true}};
        for (const auto& t : types)
            Insert(u"STYPPOH.DB"_s, {u"TypPohybu"_s, u"Nazev"_s, u"PocStav"_s, u"Prijem"_s, u"Prevod"_s, u"Ucet"_s},
                   {QString::fromLatin1(t.code), u"Typ "_s + QString::fromLatin1(t.code), false, t.prijem, t.prevod,
                    u"131000"_s});
        SetVariant(test::TFirmaVariant::DoubleEntryB);
        SetSklPar({u"MinusProdej"_s}, {true});
        // The series were inserted into the table directly, so the dataset has to read them before
        // a document can take one.
        m_ledger->taDoklRady.Refresh();
        // Stands in for the dialog that asks for a series: it hands over m_rada, and an empty
        // m_rada counts as a refusal. It captures the fixture, so TearDown has to remove it.
        ledger::TdmL::SetSelectDoklRadaHandler(
            [this](const QString&, const QStringList&, const QStringList&, QString& rada) {
                rada = m_rada;
                return !rada.isEmpty();
            });
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
        m_previousView = data::SetErrorWarningListView(&m_discrepancies);
        // The tables may have been opened by the base class already; those that were not are
        // opened here, and posting in code is set not to ask for confirmation.
        for (TFTable* t : {&H(), &P(), &S().taPrijateFaktH, &S().taPrijateFaktP}) {
            t->SetConfirmUsrPost(false);
            if (!t->Active())
                t->Open();
        }
        m_main = std::make_unique<shell::test::TFakeMain>();
        // The right is set both for all companies and for this one. 4020 is the entity that the
        // window reports through AccessEntity.
        for (int firmaId : {data::FirmaAll, m_firma->ID()}) {
            data::CurrentUser->SetRight(firmaId, 4020, true, data::RightFull);
            data::CurrentUser->SetRight(firmaId, invoicing::kEntityPrijateFaktury, true, data::RightFull);
        }
        invoicing::forms::RegisterInvoicingFormsServices();
        RegisterWarehouseFormsServices();
    }
    // The windows go first, while the tables, services and handlers they use still exist. The
    // hooks and global pointers follow, then the base class, and the objects that the pointers led
    // to are released last.
    void TearDown() override
    {
        if (fmSklOper)
            shell::FreeForm(fmSklOper);
        if (invoicing::forms::fmSPrijateDokl)
            shell::FreeForm(invoicing::forms::fmSPrijateDokl);
        if (ledger::fmLAdresy)
            shell::FreeForm(ledger::fmLAdresy);
        // Lets the pending events of the freed windows run before anything they may still touch is
        // taken away.
        Flush();
        // A test that ended early may have left a handler that captures its local variables.
        SetSerialNumbersDialog({});
        invoicing::SetInvoiceWindowHooks(nullptr);
        UnregisterWarehouseFormsServices();
        invoicing::forms::UnregisterInvoicingFormsServices();
        ledger::TdmL::SetSelectDoklRadaHandler({});
        m_main.reset();
        SetMsgBoxHandler(m_previousBoxes);
        data::SetErrorWarningListView(m_previousView);
        data::SetGeneralDatabases(nullptr, nullptr);
        data::SetCurrentFirma(nullptr);
        WarehouseWindowTest::TearDown();
        m_firma.reset();
        m_general.reset();
    }
    invoicing::TdmS& S() { return *m_sklad; }
    TFTable& H() { return S().taSklOperH; }
    TFTable& P() { return S().taSklOperP; }
    static TField* F(TFTable& t, const QString& name) { return t.FieldByName(name); }

    // Makes and posts a document of the series and returns the designation it was given, such as
    // PRI1. The series goes through m_rada, since the handler set in SetUp supplies it. The date
    // is fixed at 10 March 2008, so tests that depend on a date have a known one to start from.
    QString NewDocument(const QString& rada, const QString& sklad = {})
    {
        m_rada = rada;
        H().Append();
        F(H(), u"KdyUskutUP"_s)->SetValue(QDate(2008, 3, 10));
        F(H(), u"Text"_s)->SetAsString(u"Doklad "_s + rada);
        if (!sklad.isEmpty())
            F(H(), u"Sklad"_s)->SetAsString(sklad);
        H().Post();
        return F(H(), u"DokladS"_s)->AsString();
    }
    // Adds a line to the document that is current in H(), so it has to follow NewDocument or a
    // Locate. The price is 10 for each line, and skladP is filled for the transfer only.
    void NewLine(const QString& polozka, double mnozstvi, const QString& skladP = {})
    {
        P().Append();
        F(P(), u"Sklad"_s)->SetAsString(u"00001"_s);
        F(P(), u"PolozkaSkladu"_s)->SetAsString(polozka);
        F(P(), u"Mnozstvi"_s)->SetAsFloat(mnozstvi);
        F(P(), u"JednCena"_s)->SetAsFloat(10);
        if (!skladP.isEmpty())
            F(P(), u"SkladP"_s)->SetAsString(skladP);
        // EAbort carries no text for the user, so the report prints what the boxes and the
        // discrepancies collected. The cancel takes the table out of its insert state, since the
        // failure does not stop the test.
        try {
            P().Post();
        } catch (const dataset::EAbort&) {
            ADD_FAILURE() << (m_boxes.shown + m_discrepancies.lines).join(u'\n').toStdString();
            P().Cancel();
        }
    }
    // The window at the root of its series.
    TfmSklOper& Open()
    {
        ShowSklOperForm();
        Flush();
        SelectRoot(*fmSklOper);
        return *fmSklOper;
    }
    // Walks the whole tree to the node of the series and makes it current. With no such node the
    // selection stays as it was, so a wrong name shows only in the checks that follow.
    void SelectSeries(TfmSklOper& w, const QString& rada)
    {
        for (QTreeWidgetItemIterator it(w.twNavig()); *it; ++it)
            if (ledger::NodeRada(*it) == rada)
                w.twNavig()->setCurrentItem(*it);
        Flush();
    }
    // The first top-level node is "Vše", under which the documents of all series are listed.
    void SelectRoot(TfmSklOper& w)
    {
        w.twNavig()->setCurrentItem(w.twNavig()->topLevelItem(0));
        Flush();
    }
    // Counts by SQL, past the datasets, so their filters and unsaved records do not affect the
    // number.
    qint64 Count(const QString& table)
    {
        db::SqlBuilder q;
        q.raw(u"select count(*) from "_s).ident(m_shared->requireTable(table));
        return m_shared->scalar(q).toLongLong();
    }

    // SetUp hands out plain pointers to the next two objects; TearDown clears those pointers
    // before it releases them.
    std::unique_ptr<db::Database> m_general;
    std::unique_ptr<data::TBoFirma> m_firma;
    std::unique_ptr<shell::test::TFakeMain> m_main;
    test::ScriptedBoxes m_boxes;
    test::RecordingDiscrepancies m_discrepancies;
    TMsgBoxHandler* m_previousBoxes = nullptr;
    data::TErrorWarningListView* m_previousView = nullptr;
    // The series that the handler from SetUp gives to the next new document. Tests that append to
    // H() themselves set it first.
    QString m_rada;
};
PELORN_DATA_BOTH_ENGINES(SklOperWindow);

TEST_P(SklOperWindow, OpensWithItsTabsSeriesAndMenuEntry)
{
    NewDocument(u"PRI"_s);
    // The result says whether the window was already open: false now, true for the second call
    // below.
    EXPECT_FALSE(ShowSklOperForm());
    Flush();
    ASSERT_TRUE(fmSklOper);
    TfmSklOper& w = *fmSklOper;
    EXPECT_TRUE(ShowSklOperForm());
    EXPECT_EQ(w.windowTitle(), u"Skladové operace"_s);
    // Its own colour, not the one the other document windows share.
    EXPECT_EQ(w.GetDefaultColorForm(), shell::TColor(13688554));
    QStringList tabs;
    for (int i = 0; i < w.TabSet1()->count(); ++i)
        tabs << w.TabSet1()->tabText(i);
    EXPECT_EQ(tabs, (QStringList{u"&Seznam"_s, u"&Položky"_s, u"&Detail položky"_s, u"Položky &všech dokladů"_s}));
    ASSERT_GE(w.twNavig()->topLevelItemCount(), 1);
    EXPECT_EQ(w.twNavig()->topLevelItem(0)->text(0), u"Vše"_s);
    QStringList series;
    // The root carries no series and is left out. SP and SV are not among the series inserted by
    // the fixture, yet they belong to the tree. Sorting makes the check independent of the order
    // of the nodes.
    for (QTreeWidgetItemIterator it(w.twNavig()); *it; ++it)
        if (!ledger::NodeRada(*it).isEmpty())
            series << ledger::NodeRada(*it);
    series.sort();
    EXPECT_EQ(series, (QStringList{u"INV"_s, u"PRE"_s, u"PRI"_s, u"SP"_s, u"SV"_s, u"VYD"_s}));
    EXPECT_EQ(w.GetIniSection(), w.GetFormIniName() + u"-ABC"_s);
    // The module's dispatcher and the main menu reach it.
    bool wasOpen = false, found = false;
    // The dispatcher finds the class name regardless of case and returns the window that is
    // already open instead of another one.
    EXPECT_EQ(invoicing::forms::OpenSFormByClassName(u"tfmskloper"_s, wasOpen, false, found), &w);
    EXPECT_TRUE(found);
    ASSERT_TRUE(shell::IsMainCommandRegistered(u"miSklOper"_s));
    // The command is run with the window open, so the pointer has to stay the same.
    shell::FindMainCommand(u"miSklOper"_s)();
    EXPECT_EQ(fmSklOper, &w);
    shell::test::SaveScreenshot(&w, u"stock-documents-list"_s);
}

// A changed designation the user does not keep goes back, and so does the
// focus: to the designation's editor, from wherever it was.
TEST_P(SklOperWindow, AWithdrawnDesignationTakesTheFocusBack)
{
    const QString doklad = NewDocument(u"PRI"_s);
    TfmSklOper& w = Open();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, doklad));
    w.show();
    // QApplication::focusWidget is null while no window is active, so the focus checks need this.
    QApplication::setActiveWindow(&w);
    TFDBEdit* designation = w.HeaderEdit(u"DokladS"_s);
    TFDBEdit* text = w.HeaderEdit(u"Text"_s);
    ASSERT_TRUE(designation && text);
    // The focus starts in another edit, otherwise its return to the designation could not be told
    // from having stayed there.
    text->setFocus();
    Flush();
    ASSERT_EQ(QApplication::focusWidget(), text);
    m_boxes.shown.clear();
    // The one answer is No to the question about the changed designation.
    m_boxes.answers = {IDNO};
    H().Edit();
    // The change alone raises the question, before any post. After No the field holds the old
    // designation again, and the record stays in edit until the Cancel at the end.
    F(H(), u"DokladS"_s)->SetAsString(u"PRI77"_s);
    Flush();
    EXPECT_TRUE(std::any_of(m_boxes.shown.begin(), m_boxes.shown.end(), [](const QString& box) {
        return box.contains(u"Změnil(a) jste označení dokladu"_s);
    })) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_EQ(F(H(), u"DokladS"_s)->AsString(), doklad);
    EXPECT_EQ(QApplication::focusWidget(), designation)
        << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
    H().Cancel();
}

// "Položky všech dokladů" shows the lines of every document of the series
// (all at the root), each with its document's designation, in a read-only
// grid of its own; the window's lines stay those of the current document,
// and leaving the page finds the document of the line that was current.
TEST_P(SklOperWindow, AllItemsPageShowsEveryDocumentsLinesBesideTheCurrentOnes)
{
    // Two lines in the first document and one in the second: three lines on the page of all
    // documents, but two for the current document.
    const QString first = NewDocument(u"PRI"_s);
    NewLine(u"A1"_s, 5);
    NewLine(u"A1"_s, 2);
    const QString second = NewDocument(u"PRI"_s);
    NewLine(u"A1"_s, 1);
    TfmSklOper& w = Open();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, first));
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    ASSERT_EQ(P().RecordCount(), 2);
    ASSERT_TRUE(w.ShowPage(TDocPage::AllItems));
    Flush();
    ASSERT_NE(w.grAllP(), nullptr);
    EXPECT_TRUE(w.grAllP()->isVisible());
    EXPECT_FALSE(w.FDBGrid2()->isVisible());
    EXPECT_TRUE(w.grAllP()->ReadOnly());
    EXPECT_EQ(w.grAllP()->DataSource(), &S().dsSOAllP);
    // Columns can be moved, so the first one on the screen is found through the header's logical
    // index and not taken as column 0.
    QHeaderView* header = w.grAllP()->horizontalHeader();
    EXPECT_EQ(w.grAllP()->ColumnField(header->logicalIndex(0))->FieldName(), u"CaDoklad"_s);
    TFTable& all = S().taSOAllP;
    QStringList designations;
    // The walk goes through the table behind the grid. It leaves the cursor at the end, so the
    // search for the second document's line below starts from First again.
    for (all.First(); !all.Eof(); all.Next())
        designations << F(all, u"CaDoklad"_s)->AsString();
    designations.sort();
    EXPECT_EQ(designations, (QStringList{first, first, second}));
    // The current document's lines are untouched and still its own.
    EXPECT_EQ(F(H(), u"DokladS"_s)->AsString(), first);
    // The page has a table of its own. If it borrowed the lines' table instead, the master link,
    // the count of two and the right to write would be gone here.
    EXPECT_EQ(P().MasterSource(), &S().dsSklOperH);
    EXPECT_EQ(P().RecordCount(), 2);
    EXPECT_FALSE(P().ReadOnly());
    shell::test::SaveScreenshot(&w, u"stock-documents-all-items"_s);

    // Back from the second document's line: that document is current.
    for (all.First(); !all.Eof() && F(all, u"CaDoklad"_s)->AsString() != second; all.Next()) {
    }
    ASSERT_FALSE(all.Eof());
    // Leaving the page moves the header to the second document, and through the master link its
    // single line replaces the two of the first.
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    EXPECT_EQ(F(H(), u"DokladS"_s)->AsString(), second);
    EXPECT_EQ(P().RecordCount(), 1);
    EXPECT_FALSE(w.grAllP()->isVisible());
}

TEST_P(SklOperWindow, PanelsAndRowStylesFollowEachDocument)
{
    const QString prijemka = NewDocument(u"PRI"_s);
    NewLine(u"A1"_s, 5);
    NewLine(u"A1"_s, 2);
    // The transfer names warehouse 00002 both in its header and in its line.
    const QString prevod = NewDocument(u"PRE"_s, u"00002"_s);
    NewLine(u"A1"_s, 1, u"00002"_s);
    const QString inventura = NewDocument(u"INV"_s);
    TfmSklOper& w = Open();
    // The firm's panel and the warehouse's panel take turns, so one flag covers both. The
    // inventory keeps the firm's panel and differs from the receipt in its enabled group.
    const struct {
        QString doklad;
        bool firma, inventura, prevod;
        const char* shot;
    } cases[] = {{prijemka, true, false, false, "stock-documents-receipt"},
                 {prevod, false, false, true, "stock-documents-transfer"},
                 {inventura, true, true, false, "stock-documents-inventory"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(H().Locate(u"DokladS"_s, c.doklad)) << c.doklad.toStdString();
        Flush();
        // isHidden tells whether the panel itself was hidden. isVisible would also be false when
        // the page that holds it is not the one shown.
        EXPECT_EQ(!w.paFirma()->isHidden(), c.firma) << c.doklad.toStdString();
        EXPECT_EQ(!w.paSklad()->isHidden(), !c.firma) << c.doklad.toStdString();
        EXPECT_EQ(w.gbInventura()->isEnabled(), c.inventura) << c.doklad.toStdString();
        EXPECT_EQ(w.gbPrevod()->isEnabled(), c.prevod) << c.doklad.toStdString();
        // A transfer has no invoice nor order; its warehouse name is editable.
        EXPECT_EQ(w.HeaderEdit(u"Faktura"_s)->isReadOnly(), c.prevod);
        EXPECT_EQ(w.HeaderEdit(u"NazevSkladu"_s)->isReadOnly(), !c.prevod);
        // The picture is taken on the detail page; the return to the list lets the next Locate
        // start from the same page.
        ASSERT_TRUE(w.ShowPage(TDocPage::Detail));
        shell::test::SaveScreenshot(&w, QString::fromLatin1(c.shot));
        ASSERT_TRUE(w.ShowPage(TDocPage::List));
    }
    // Stock method B: no posting group, no item accounts.
    EXPECT_TRUE(w.paUctovanoA()->isHidden());
    EXPECT_TRUE(w.ItemEdit(u"UcetMD"_s)->isHidden());

    // Each painted row by its own flags, not by the current document's:
    // the transfer and one line of the receipt cancelled, the inventory in
    // progress.
    const auto set = [this](const QString& table, const QStringList& fields, const QVariantList& values,
                            const QStringList& keyFields, const QVariantList& keys) {
        m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(table), fields, values,
                                              db::SqlBuilder::equals(keyFields, keys)));
    };
    set(u"SKLOPERH.DB"_s, {u"Stornovano"_s}, {true}, {u"DokladS"_s}, {prevod});
    set(u"SKLOPERH.DB"_s, {u"Rozpracovano"_s}, {true}, {u"DokladS"_s}, {inventura});
    set(u"SKLOPERP.DB"_s, {u"Stornovano"_s, u"Text"_s}, {true, u"Zrušená"_s}, {u"DoklSRada"_s, u"Mnozstvi"_s},
        {u"PRI"_s, 2.0});
    set(u"SKLOPERP.DB"_s, {u"Text"_s}, {u"Platná"_s}, {u"DoklSRada"_s, u"Mnozstvi"_s}, {u"PRI"_s, 5.0});
    // The datasets still hold the rows as they were before the SQL updates.
    H().Refresh();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, prijemka));
    Flush();
    // Finds the row by the text in a column and calls the grid's two painting handlers for it, as
    // a repaint would. The result is the strike-out and whether the background is the light red. A
    // missing column or value leaves found false and fails the test instead of passing as a plain
    // row.
    const auto styleOfRow = [](TFDBGrid* grid, const QString& field, const QString& value) {
        int column = -1;
        for (int c = 0; c < grid->ColumnCount(); ++c)
            if (grid->ColumnField(c) && grid->ColumnField(c)->FieldName() == field)
                column = c;
        std::pair<bool, bool> style{false, false};
        bool found = false;
        for (int row = 0; column >= 0 && row < grid->model()->rowCount(); ++row) {
            if (grid->model()->index(row, column).data().toString() != value)
                continue;
            found = true;
            QFont font;
            grid->OnCalcCellFont(grid, column, row, font);
            bool highlighted = false;
            QColor background(Qt::white);
            grid->OnCalcCellColor(grid, column, row, highlighted, false, background);
            style = {font.strikeOut(), background == QColor(0xFF, 0xD0, 0xD0)};
        }
        EXPECT_TRUE(found) << value.toStdString();
        return style;
    };
    // The receipt is current and plain while the other two rows are checked, so a style taken from
    // the current document would fail for both of them.
    for (const auto& [doklad, strike, red] :
         {std::tuple{prijemka, false, false}, std::tuple{prevod, true, false}, std::tuple{inventura, false, true}})
        EXPECT_EQ(styleOfRow(w.FDBGrid1(), u"DokladS"_s, doklad), std::pair(strike, red)) << doklad.toStdString();
    ASSERT_TRUE(w.ShowPage(TDocPage::AllItems));
    Flush();
    // The cancelled line belongs to a receipt that is not cancelled, so the strike-out has to come
    // from the line's own flag.
    for (const auto& [text, strike] : {std::pair{u"Platná"_s, false}, std::pair{u"Zrušená"_s, true}})
        EXPECT_EQ(styleOfRow(w.grAllP(), u"Text"_s, text), std::pair(strike, false)) << text.toStdString();
}

TEST_P(SklOperWindow, MethodAGroupAndPostingStateLock)
{
    // The other method of stock accounting is set before the window opens; its posting group and
    // the item accounts are then shown, which method B hides.
    SetVariant(test::TFirmaVariant::DoubleEntryA);
    const QString prazdny = NewDocument(u"VYD"_s);
    const QString sPolozkami = NewDocument(u"PRI"_s);
    // A document with an item (its count is what the window reads).
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SKLOPERH.DB"_s), {u"PocetPolozek"_s}, {1},
                                          db::SqlBuilder::equals({u"DokladS"_s}, {sPolozkami})));
    H().Refresh();
    TfmSklOper& w = Open();
    EXPECT_FALSE(w.paUctovanoA()->isHidden());
    EXPECT_FALSE(w.ItemEdit(u"UcetMD"_s)->isHidden());
    // With an item the posting flag and date are locked. The empty document below has the flag
    // open, while its posting document stays read-only.
    ASSERT_TRUE(H().Locate(u"DokladS"_s, sPolozkami));
    Flush();
    EXPECT_TRUE(w.HeaderEdit(u"Uctovano"_s)->isReadOnly());
    EXPECT_TRUE(w.HeaderEdit(u"DatumUctA"_s)->isReadOnly());
    ASSERT_TRUE(H().Locate(u"DokladS"_s, prazdny));
    Flush();
    EXPECT_FALSE(w.HeaderEdit(u"Uctovano"_s)->isReadOnly());
    EXPECT_TRUE(w.HeaderEdit(u"DokladUctA"_s)->isReadOnly());
}

TEST_P(SklOperWindow, MarksSurviveTheSwitchAndF7GoesToTheItems)
{
    NewDocument(u"PRI"_s);
    NewDocument(u"PRI"_s);
    NewDocument(u"VYD"_s);
    TfmSklOper& w = Open();
    SelectRoot(w);
    EXPECT_EQ(H().RecordCount(), 3);
    // A mark goes to the current record, so each document is located first. One mark is on an
    // issue, which the switch to the receipts' series takes out of the list.
    for (const QString& d : {u"PRI1"_s, u"VYD1"_s}) {
        ASSERT_TRUE(H().Locate(u"DokladS"_s, d));
        H().MarkedRows().SetMarked(true);
    }
    SelectSeries(w, u"PRI"_s);
    EXPECT_EQ(H().RecordCount(), 2);
    SelectRoot(w);
    // Both marks are back at the root, the one that the PRI series did not show included.
    EXPECT_EQ(H().MarkedRows().Count(), 2);
    ASSERT_TRUE(H().Locate(u"DokladS"_s, u"VYD1"_s));
    EXPECT_TRUE(H().MarkedRows().IsMarked());
    // F7 from the detail or the items of all documents: the items.
    for (const TDocPage from : {TDocPage::Detail, TDocPage::AllItems}) {
        ASSERT_TRUE(w.ShowPage(from));
        w.Command(u"miChangeGrid"_s)->trigger();
        Flush();
        EXPECT_EQ(w.CurrentPage(), TDocPage::Items);
    }
    w.Command(u"miChangeGrid"_s)->trigger();
    EXPECT_EQ(w.CurrentPage(), TDocPage::List);
    // Double clicks: the list to the items, the items back to the list.
    w.GridDoubleClicked();
    EXPECT_EQ(w.CurrentPage(), TDocPage::Items);
    // The signal is emitted with an invalid index, so the return to the list cannot depend on the
    // cell that was clicked.
    emit w.FDBGrid2()->doubleClicked(QModelIndex());
    EXPECT_EQ(w.CurrentPage(), TDocPage::List);
}

TEST_P(SklOperWindow, OneWarehouseIsTheItemsDefault)
{
    TfmSklOper& w = Open();
    NewDocument(u"PRI"_s);
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    // The grids' default handlers are called directly below; calling an empty one would throw.
    ASSERT_TRUE(w.FDBGrid1()->OnDefaultDBValue);
    ASSERT_TRUE(w.FDBGrid2()->OnDefaultDBValue);
    P().Append();
    // The last warehouse an item took (what the user typed last).
    SklOperLast().Sklad = u"00002"_s;
    // While there are two warehouses, the one remembered from the last item is offered.
    w.FDBGrid2()->OnDefaultDBValue(w.FDBGrid2(), &P(), F(P(), u"Sklad"_s));
    EXPECT_EQ(F(P(), u"Sklad"_s)->AsString(), u"00002"_s);
    P().Cancel();
    // Now 00001 is the only warehouse left. It has to win over the remembered 00002, which no
    // longer exists.
    m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"SSKLADY.DB"_s),
                                          db::SqlBuilder::equals({u"Sklad"_s}, {u"00002"_s})));
    // The deletion went past the dataset, so the warehouses are read again before the default is
    // asked for.
    S().taSklady.Refresh();
    P().Append();
    SklOperLast().Sklad = u"00002"_s;
    w.FDBGrid2()->OnDefaultDBValue(w.FDBGrid2(), &P(), F(P(), u"Sklad"_s));
    EXPECT_EQ(F(P(), u"Sklad"_s)->AsString(), u"00001"_s);
    P().Cancel();
    // The header's remembered values.
    ASSERT_TRUE(w.ShowPage(TDocPage::List));
    // The header has remembered values of its own; here the last text is offered for a new
    // document.
    SklOperLast().Text = u"Příjem zboží"_s;
    H().Append();
    w.FDBGrid1()->OnDefaultDBValue(w.FDBGrid1(), &H(), F(H(), u"Text"_s));
    EXPECT_EQ(F(H(), u"Text"_s)->AsString(), u"Příjem zboží"_s);
    H().Cancel();
}

// What the user typed last in a document goes into the company's section of
// the user's settings, and what the settings hold is offered to the next new
// document.
TEST_P(SklOperWindow, TheLastValuesTypedAreKeptInTheSettings)
{
    const QString doklad = NewDocument(u"PRI"_s);
    TfmSklOper& w = Open();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, doklad));
    H().Edit();
    // Setting a field is enough for the value to be remembered. The Cancel below gives up the
    // change to the document, but not the remembered value.
    F(H(), u"Text"_s)->SetAsString(u"Příjem zboží"_s);
    F(H(), u"KdyUskutUP"_s)->SetValue(QDate(2008, 4, 2));
    F(H(), u"Zakazka"_s)->SetAsString(u"Z1"_s);
    H().Cancel();
    const QString file = w.GetIniFileName(), section = w.GetIniSection();
    {
        // The settings object lives in a block of its own, so the next one opens the file after
        // UpdateFile has written it.
        TExIniFile ini(file);
        w.WriteSettings(ini);
        ini.UpdateFile();
    }
    {
        TExIniFile ini(file);
        EXPECT_EQ(ini.ReadString(section, u"LastText"_s, QString()), u"Příjem zboží"_s);
        EXPECT_EQ(ini.ReadDate(section, u"LastDatum"_s, QDate()), QDate(2008, 4, 2));
        EXPECT_EQ(ini.ReadString(section, u"LastZakazka"_s, QString()), u"Z1"_s);
        // Another run left other values.
        ini.WriteString(section, u"LastText"_s, u"Výdej do výroby"_s);
        ini.WriteDate(section, u"LastDatum"_s, QDate(2008, 5, 6));
        ini.WriteString(section, u"LastStredisko"_s, u"S2"_s);
        ini.UpdateFile();
    }
    // Without this reset the values typed above would still be in memory, and the test would pass
    // even if ReadSettings read nothing.
    SklOperLast() = TSklOperLast();
    {
        TExIniFile ini(file);
        w.ReadSettings(ini);
    }
    H().Append();
    // Calls the default handler for each field as the grid does for a new record. "Stredisko" was
    // not typed in this test, so its value can come from the file alone.
    for (const char* name : {"Text", "KdyUskutUP", "Stredisko"})
        w.FDBGrid1()->OnDefaultDBValue(w.FDBGrid1(), &H(), F(H(), QString::fromLatin1(name)));
    EXPECT_EQ(F(H(), u"Text"_s)->AsString(), u"Výdej do výroby"_s);
    EXPECT_EQ(F(H(), u"KdyUskutUP"_s)->AsDate(), QDate(2008, 5, 6));
    EXPECT_EQ(F(H(), u"Stredisko"_s)->AsString(), u"S2"_s);
    H().Cancel();
}

// The items tab shows whether the document has items; while an item is
// being edited in the items grid the header is locked and not changed
// through the calculator either.
TEST_P(SklOperWindow, ItemsTabImageAndTheLockedHeaderRefusesTheCalculator)
{
    const QString doklad = NewDocument(u"PRI"_s);
    TfmSklOper& w = Open();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, doklad));
    // Tab 1 is the items tab. It has image 7 while the document is empty and 6 once it has a line;
    // the tabs beside it have no image, which is -1.
    EXPECT_EQ(w.GetTabImageIndex(1), 7);
    EXPECT_EQ(w.GetTabImageIndex(0), -1);
    NewLine(u"A1"_s, 2);
    // The image goes by the item count in the header, so the header is read again after the new
    // line and the document found again.
    H().Refresh();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, doklad));
    EXPECT_EQ(w.GetTabImageIndex(1), 6);
    EXPECT_EQ(w.GetTabImageIndex(2), -1);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    // The header is locked by an edit under way in the items grid, so that grid has the focus
    // before the line goes into edit.
    w.FDBGrid2()->setFocus();
    Flush();
    P().Edit();
    Flush();
    ASSERT_FALSE(w.AreEditorsUnlocked());
    m_boxes.shown.clear();
    TField* celkem = F(H(), u"CelkemVlastni"_s);
    const double before = celkem->AsFloat();
    // True means that the request was dealt with, here by a refusal: one message, the header still
    // in browse state and the amount as before.
    EXPECT_TRUE(w.EditFieldByCalculator(celkem));
    ASSERT_EQ(m_boxes.shown.size(), 1);
    EXPECT_TRUE(m_boxes.shown.at(0).endsWith(u"Údaj %1 nelze změnit"_s.arg(celkem->DisplayLabel())))
        << m_boxes.shown.at(0).toStdString();
    EXPECT_EQ(H().State(), dataset::TDataSetState::dsBrowse);
    EXPECT_DOUBLE_EQ(celkem->AsFloat(), before);
    // With the edit cancelled the header's editors open again.
    P().Cancel();
    Flush();
    EXPECT_TRUE(w.AreEditorsUnlocked());
    ASSERT_TRUE(w.ShowPage(TDocPage::List));
}

// The window answers to the rights of the stock documents and offers their
// reports; a household keeps no stock, so the window closes when such a
// company comes.
TEST_P(SklOperWindow, ReportGroupAndAHouseholdClosesTheWindow)
{
    TfmSklOper& w = Open();
    EXPECT_EQ(w.GetReportGroup(), u"SkladoveOperace"_s);
    ASSERT_NE(w.AccessEntity(), nullptr);
    EXPECT_EQ(w.AccessEntity()->ID(), 4020);
    // "H" makes the company a household. The change is announced by hand through FirmaChanged, and
    // after the flush the window's global pointer is empty.
    m_ledger->SetFirmaKind(u"H"_s);
    w.FirmaChanged();
    Flush();
    EXPECT_FALSE(fmSklOper);
}

// A series of stock documents added to the series register appears in the
// tree when the register says its table changed, a series of another agenda
// does not; a double click in the tree opens the series register.
TEST_P(SklOperWindow, TheSeriesTreeFollowsTheSeriesRegister)
{
    TfmSklOper& w = Open();
    // Lists the series in the tree, sorted and without the root, which has none; used before and
    // after the register changes.
    const auto series = [&w] {
        QStringList list;
        for (QTreeWidgetItemIterator it(w.twNavig()); *it; ++it)
            if (!ledger::NodeRada(*it).isEmpty())
                list << ledger::NodeRada(*it);
        list.sort();
        return list;
    };
    const QStringList before = series();
    ASSERT_FALSE(before.contains(u"NOV"_s));
    // Two series are added that differ in their agenda: NOV is one of the stock documents (SO),
    // CIZ belongs to another (VF) and must not appear.
    Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"TypDokladu"_s},
           {u"NOV"_s, u"Řada NOV"_s, u"1"_s, u"SO"_s, u"N"_s});
    Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"TypDokladu"_s},
           {u"CIZ"_s, u"Řada CIZ"_s, u"1"_s, u"VF"_s, u"F"_s});
    m_ledger->taDoklRady.Refresh();
    // Stands for the register's notice that its table changed; the table itself has been refreshed
    // just before, so the tree is built from the new rows.
    w.RefreshNavigatorFor(&m_ledger->taDoklRady);
    Flush();
    QStringList expected = before;
    expected << u"NOV"_s;
    expected.sort();
    EXPECT_EQ(series(), expected);
    ASSERT_FALSE(ledger::fmLDoklRady);
    // A node without a series is used, so the register opens from the root as well.
    emit w.twNavig()->itemDoubleClicked(w.twNavig()->topLevelItem(0), 0);
    Flush();
    EXPECT_TRUE(ledger::fmLDoklRady);
    if (ledger::fmLDoklRady)
        shell::FreeForm(ledger::fmLDoklRady);
    Flush();
}

// Tab in the items grid goes from the item on to the columns shown after
// it, not back to the item.
TEST_P(SklOperWindow, TabInTheItemsGridGoesOnFromTheItem)
{
    NewDocument(u"PRI"_s);
    NewLine(u"A1"_s, 2);
    TfmSklOper& w = Open();
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    TFDBGrid* grid = w.FDBGrid2();
    ASSERT_FALSE(P().IsEmpty());
    // Gives the grid's column that shows the field, or -1; columns without a field are passed
    // over.
    const auto column = [grid](const QString& name) {
        for (int c = 0; c < grid->ColumnCount(); ++c)
            if (grid->ColumnField(c) && grid->ColumnField(c)->FieldName() == name)
                return c;
        return -1;
    };
    grid->setFocus();
    // Starts on the item's column. The first Tab has to reach the text and the second the
    // quantity, which shows that the movement does not begin again at the item.
    grid->SetSelectedIndex(column(u"PolozkaSkladu"_s));
    QTest::keyClick(grid, Qt::Key_Tab);
    ASSERT_NE(grid->SelectedField(), nullptr);
    EXPECT_EQ(grid->SelectedField()->FieldName(), u"Text"_s);
    QTest::keyClick(grid, Qt::Key_Tab);
    EXPECT_EQ(grid->SelectedField()->FieldName(), u"Mnozstvi"_s);
}

TEST_P(SklOperWindow, CommandsFollowTheDocument)
{
    // This document is built by hand and not by NewDocument, because the firm and the invoice have
    // to be in the header before it is posted.
    m_rada = u"PRI"_s;
    H().Append();
    F(H(), u"KdyUskutUP"_s)->SetValue(QDate(2008, 3, 10));
    F(H(), u"FirmaJmeno"_s)->SetAsString(u"Novák"_s);
    F(H(), u"FirmaPSC"_s)->SetAsString(u"11000"_s);
    F(H(), u"Faktura"_s)->SetAsString(u"XX0001"_s);
    try {
        H().Post();
    } catch (const dataset::EAbort&) {
        FAIL() << (m_boxes.shown + m_discrepancies.lines).join(u'\n').toStdString();
    }
    TfmSklOper& w = Open();
    // Brings the commands up to date at once. The firm and the invoice enable theirs, and the
    // order, which the document lacks, keeps its command disabled.
    w.UpdateCommands();
    EXPECT_TRUE(w.Command(u"miZapisFirmu"_s)->isEnabled());
    EXPECT_TRUE(w.Command(u"miFaktura"_s)->isEnabled());
    EXPECT_FALSE(w.Command(u"miOpenObjedn"_s)->isEnabled());
    // The serial numbers only from the items' grid.
    EXPECT_FALSE(w.Command(u"miVyrCis"_s)->isEnabled());

    // The firm into the address book: a new partner left unsaved.
    const qint64 partners = Count(u"LADRESY.DB"_s);
    w.CopyFirmToAddressBook();
    Flush();
    TFTable& adresy = m_ledger->taAdresy;
    EXPECT_EQ(adresy.State(), dataset::TDataSetState::dsInsert);
    // The name "Novák" goes into the surname, and the company name stays empty.
    EXPECT_EQ(F(adresy, u"Prijmeni"_s)->AsString(), u"Novák"_s);
    EXPECT_EQ(F(adresy, u"Nazev"_s)->AsString(), QString());
    EXPECT_EQ(F(adresy, u"PSC"_s)->AsString(), u"11000"_s);
    adresy.Cancel();
    EXPECT_EQ(Count(u"LADRESY.DB"_s), partners);

    // A receipt's invoice of an unknown series: the received invoices open
    // and the warning names it.
    m_boxes.shown.clear();
    // The invoice number leads to no known series. The window of the received invoices opens all
    // the same, chosen by the kind of the stock document.
    w.OpenInvoice();
    Flush();
    EXPECT_TRUE(invoicing::forms::fmSPrijateDokl);
    EXPECT_EQ(m_boxes.shown, QStringList{u"Skladové operace: Odpovídající doklad XX0001 nebyl nalezen."_s});
}

TEST_P(SklOperWindow, SerialNumbersOfAnItem)
{
    NewDocument(u"PRI"_s);
    // The quantity is 2.4 units of 5 base units. Ten numbers are asked for, from two whole units
    // by 5, and not the 12 that 2.4 by 5 would give.
    NewLine(u"A1"_s, 2.4);
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SKLOPERP.DB"_s), {u"ZaklJednVJedn"_s}, {5.0},
                                          db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"A1"_s})));
    P().Refresh();
    TfmSklOper& w = Open();
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    int asked = -1;
    bool answer = false;
    // Takes the place of the dialog. The entries come by reference with the numbers already
    // recorded; new ones are filled in only when there are none, so a later call that wrongly got
    // an empty list would be answered with them again.
    SetSerialNumbersDialog([&](const QString& caption, int count, std::vector<TdmSSklad::TSSerialEntry>& entries) {
        EXPECT_EQ(caption, u"Zadejte výrobní čísla"_s);
        asked = count;
        if (entries.empty())
            entries = {{u"V-1"_s, 0}, {u"V-2"_s, 0}};
        // Read when the dialog is called, so a later change of the variable turns the refusal into
        // a confirmation.
        return answer;
    });
    // Declined: nothing written.
    w.EnterSerialNumbers();
    EXPECT_EQ(asked, 10);
    EXPECT_EQ(Count(u"SVYRCIS.DB"_s), 0);
    answer = true;
    w.EnterSerialNumbers();
    EXPECT_EQ(Count(u"SVYRCIS.DB"_s), 2);
    // Again: the recorded numbers come back and are edited, not added.
    w.EnterSerialNumbers();
    EXPECT_EQ(Count(u"SVYRCIS.DB"_s), 2);

    // The window's own entry: ten rows, the two recorded first; a new number
    // with rows left empty is stored only when the user says so.
    SetSerialNumbersDialog({});
    int rows = 0;
    QStringList preloaded;
    // Prepares the answer for the next modal dialog, so it has to be called before each
    // EnterSerialNumbers, which does not return until the dialog is closed. It notes the rows and
    // the preloaded numbers and writes a third number under them.
    const auto enter = [&] {
        shell::test::WhenModal([&](QWidget* modal) {
            auto* grid = modal->findChild<QTableWidget*>(u"StringGrid1"_s);
            // Any other dialog is closed at once, otherwise the test would hang in it; the checks
            // that follow then fail.
            if (!grid) {
                modal->close();
                return;
            }
            rows = grid->rowCount();
            preloaded = {grid->item(0, 0)->text(), grid->item(1, 0)->text()};
            grid->item(2, 0)->setText(u"V-3"_s);
            modal->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok)->click();
        });
    };
    const QString question =
        u"Seznam výrobních čísel: Zadaný počet výrobních čísel neodpovídá počtu položek.\r\n"
        u"Chcete je přesto uložit do seznamu výrobních čísel"_s;
    m_boxes.shown.clear();
    // Three numbers in ten rows do not match, so the question comes. No leaves the two recorded
    // numbers as they are; Yes below stores the third.
    m_boxes.answers = {IDNO};
    enter();
    w.EnterSerialNumbers();
    EXPECT_EQ(rows, 10);
    EXPECT_EQ(preloaded, (QStringList{u"V-1"_s, u"V-2"_s}));
    EXPECT_EQ(m_boxes.shown, QStringList{question});
    EXPECT_EQ(Count(u"SVYRCIS.DB"_s), 2);
    m_boxes.answers = {IDYES};
    enter();
    w.EnterSerialNumbers();
    EXPECT_EQ(Count(u"SVYRCIS.DB"_s), 3);
}

TEST_P(SklOperWindow, DocumentTemplateNeedsASeries)
{
    const QString doklad = NewDocument(u"PRI"_s);
    NewLine(u"A1"_s, 1);
    NewLine(u"A1"_s, 2);
    NewLine(u"A1"_s, 3);
    TfmSklOper& w = Open();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, doklad));
    // The template is taken with the focus in the grid of documents, so the document and its items
    // are described, not a single item.
    w.FDBGrid1()->setFocus();
    const QString text = w.GetRecordAsTemplate();
    // Three items give "Recs=3", and the fields of the third item have the prefix "@3".
    ASSERT_TRUE(text.startsWith(u"Recs=3\r"_s));
    EXPECT_TRUE(text.contains(u"\r@3Klic="_s));
    EXPECT_EQ(w.GetTemplateDefaultName(), u"Doklad PRI"_s);
    // At the root the new document would have no series, so the template is refused with a message
    // and the count stays at one.
    SelectRoot(w);
    m_boxes.shown.clear();
    w.ApplyTemplateText(text);
    EXPECT_EQ(m_boxes.shown,
              QStringList{u"Skladové operace: Nový doklad podle vzoru lze uložit pouze do konkrétní řady dokladů. "
                          u"Vyberte řadu v obsahu (Alt+B)."_s});
    EXPECT_EQ(Count(u"SKLOPERH.DB"_s), 1);
    SelectSeries(w, u"PRI"_s);
    // In the series the template makes the next document, PRI2, with its three items. Its date is
    // today's and not the 2008 date of the document it was taken from.
    w.ApplyTemplateText(text);
    EXPECT_EQ(Count(u"SKLOPERH.DB"_s), 2);
    EXPECT_EQ(F(H(), u"DokladS"_s)->AsString(), u"PRI2"_s);
    EXPECT_EQ(F(H(), u"KdyUskutUP"_s)->AsDate(), QDate::currentDate());
    EXPECT_EQ(F(H(), u"PocetPolozek"_s)->AsInteger(), 3);
}

TEST_P(SklOperWindow, PickersOfAnItemOfTheLine)
{
    NewDocument(u"PRI"_s);
    NewLine(u"A1"_s, 1);
    // The first alternative unit has a name but holds zero base units, so it must not be offered;
    // the second one holds 12.
    m_shared->exec(
        db::SqlBuilder::update(m_shared->requireTable(u"SCENIK.DB"_s),
                               {u"SkladovaCena"_s, u"Jednotka1"_s, u"MnozstviJ1"_s, u"Jednotka2"_s, u"MnozstviJ2"_s},
                               {2.5, u"bal"_s, 0.0, u"kart"_s, 12.0},
                               db::SqlBuilder::equals({u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, u"A1"_s})));
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SKLOPERP.DB"_s), {u"ZaklJednVJedn"_s}, {12.0},
                                          db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"A1"_s})));
    TfmSklOper& w = Open();
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    // The unit's size was changed by SQL, so the lines are read again before the pickers use it.
    P().Refresh();
    QStringList rows;
    // Prepares the choice of a row in the next selection dialog and notes what it offered as
    // "name=value". It has to be called before the picker, which runs the dialog inside itself.
    const auto choose = [&rows](int row) {
        shell::test::WhenModal([&rows, row](QWidget* modal) {
            auto* form = qobject_cast<invoicing::forms::TfmSelect*>(modal);
            if (!form) {
                modal->close();
                return;
            }
            rows.clear();
            for (int i = 0; i < form->StringGrid1->rowCount(); ++i)
                rows << form->StringGrid1->item(i, 0)->text() + u'=' + form->StringGrid1->item(i, 1)->text().trimmed();
            form->StringGrid1->selectRow(row);
            form->Button2->click();
        });
    };
    // The stock price for a unit of 12 base units.
    choose(0);
    // 2.5 for a base unit by the 12 base units of the line's unit is 30.
    EXPECT_DOUBLE_EQ(w.PickItemPrice(), 30.0);
    EXPECT_EQ(rows.value(0), u"Skladová=30.00"_s);
    // The first alternative unit holds nothing: row 1 is the second one.
    choose(1);
    // The list has two rows: the base unit with 1.000 and "kart" with 12.000. If the empty unit
    // were kept, row 1 would be "bal".
    EXPECT_EQ(w.PickItemUnit(), u"kart"_s);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows.at(0).endsWith(u"=1.000"_s)) << rows.at(0).toStdString();
    EXPECT_EQ(rows.at(1), u"kart=12.000"_s);
}

// The lookup key in the items grid goes by the column: on the price it
// offers the item's prices and stores the chosen one, on the quantity of a
// line written off from stock it shows the stock state; in the grid of all
// documents' items it only says why not.
TEST_P(SklOperWindow, TheLookupKeyGoesByTheColumnOfTheItemsGrid)
{
    NewDocument(u"PRI"_s);
    NewLine(u"A1"_s, 1);
    // Of the 10 in stock 2 are blocked and 3 are the minimum, so 10 - 2 - 3 = 5 can be issued,
    // which is the first row of the stock state below.
    m_shared->exec(db::SqlBuilder::update(
        m_shared->requireTable(u"SCENIK.DB"_s), {u"SkladovaCena"_s, u"Mnozstvi"_s, u"Blokace"_s, u"MinMnozstvi"_s},
        {2.5, 10.0, 2.0, 3.0}, db::SqlBuilder::equals({u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, u"A1"_s})));
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SKLOPERP.DB"_s), {u"Odepisovat"_s}, {true},
                                          db::SqlBuilder::equals({u"PolozkaSkladu"_s}, {u"A1"_s})));
    TfmSklOper& w = Open();
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    P().Refresh();
    // Makes the field's column current and gives the focus to the grid, since the lookup goes by
    // both. The result says whether the column was really reached, so that a hidden or missing one
    // fails the test.
    const auto column = [&w](const QString& name) {
        for (int c = 0; c < w.FDBGrid2()->ColumnCount(); ++c)
            if (const TField* f = w.FDBGrid2()->ColumnField(c); f && f->FieldName() == name) {
                w.FDBGrid2()->SetSelectedIndex(c);
                break;
            }
        // A dialog closed before leaves the window to be activated again.
        QApplication::setActiveWindow(&w);
        w.FDBGrid2()->setFocus();
        Flush();
        return w.FDBGrid2()->SelectedField() && w.FDBGrid2()->SelectedField()->FieldName() == name;
    };
    QString caption;
    QStringList rows;
    // Prepares the next selection dialog: it notes the title and the rows, then confirms the given
    // row.
    const auto answer = [&caption, &rows](int row) {
        shell::test::WhenModal([&caption, &rows, row](QWidget* modal) {
            auto* form = qobject_cast<invoicing::forms::TfmSelect*>(modal);
            if (!form) {
                modal->close();
                return;
            }
            caption = form->windowTitle();
            rows.clear();
            for (int i = 0; i < form->StringGrid1->rowCount(); ++i)
                rows << form->StringGrid1->item(i, 0)->text() + u'=' + form->StringGrid1->item(i, 1)->text().trimmed();
            form->StringGrid1->selectRow(row);
            form->Button2->click();
        });
    };
    ASSERT_TRUE(column(u"JednCena"_s));
    answer(0);
    EXPECT_TRUE(w.OpenFieldLookup());
    EXPECT_EQ(caption, u"Zvolte cenu"_s);
    EXPECT_EQ(rows.value(0), u"Skladová=2.50"_s);
    // The chosen price is written into the line, which is then in edit; the Cancel below ends that
    // before the next column is tried.
    EXPECT_DOUBLE_EQ(F(P(), u"JednCena"_s)->AsFloat(), 2.5);
    P().Cancel();

    ASSERT_TRUE(column(u"Mnozstvi"_s));
    ASSERT_TRUE(F(P(), u"Odepisovat"_s)->AsBoolean());
    ASSERT_EQ(QApplication::focusWidget(), w.FDBGrid2());
    // The first row is confirmed here as well, but the stock state is for reading: the line stays
    // in browse state.
    answer(0);
    EXPECT_TRUE(w.OpenFieldLookup());
    EXPECT_EQ(caption, u"Stav Skladu"_s);
    EXPECT_EQ(rows.value(0), u"Lze vyskladnit=5.000"_s);
    EXPECT_EQ(P().State(), dataset::TDataSetState::dsBrowse);

    ASSERT_TRUE(w.ShowPage(TDocPage::AllItems));
    QApplication::setActiveWindow(&w);
    w.grAllP()->setFocus();
    Flush();
    ASSERT_EQ(QApplication::focusWidget(), w.grAllP());
    m_boxes.shown.clear();
    // The key is dealt with even here, so the result is true, but the read-only grid gets a
    // message in place of a dialog.
    EXPECT_TRUE(w.OpenFieldLookup());
    EXPECT_EQ(m_boxes.shown,
              QStringList{u"Skladové operace: Navigátor nelze použít pokud není povolen zápis do údaje"_s});
    ASSERT_TRUE(w.ShowPage(TDocPage::List));
}

TEST_P(SklOperWindow, FirmsFurtherAddressByABoundCode)
{
    // The apostrophe in the firm's code would end a string literal if the code were pasted into
    // the query's text.
    Insert(u"LADRADR.DB"_s, {u"Firma"_s, u"Ulice"_s, u"PSC"_s, u"Misto"_s, u"Oddeleni"_s},
           {u"O'NEIL"_s, u"Skladová 1"_s, u"60200"_s, u"Brno"_s, u"Sklad"_s});
    m_rada = u"PRI"_s;
    H().Append();
    F(H(), u"KdyUskutUP"_s)->SetValue(QDate(2008, 3, 10));
    F(H(), u"Firma"_s)->SetAsString(u"O'NEIL"_s);
    H().Post();
    TfmSklOper& w = Open();
    w.activateWindow();
    // The lookup goes by the edit that has the focus; from the street it offers the further
    // addresses of the firm.
    w.HeaderEdit(u"FirmaUlice"_s)->setFocus();
    Flush();
    ASSERT_EQ(QApplication::focusWidget(), w.HeaderEdit(u"FirmaUlice"_s));
    QString caption;
    // Confirms the first row of the record list, which is the one address inserted above. A
    // different dialog is closed, so that the call below can return.
    shell::test::WhenModal([&caption](QWidget* modal) {
        auto* form = qobject_cast<shell::TfmRecordList*>(modal);
        if (!form) {
            modal->close();
            return;
        }
        caption = form->windowTitle();
        form->Q().First();
        form->btOK->click();
    });
    EXPECT_TRUE(w.OpenFieldLookup());
    EXPECT_TRUE(caption.startsWith(u"Upřesněte adresu firmy: "_s)) << caption.toStdString();
    // The chosen row fills several fields at once: the street, the town and the department.
    EXPECT_EQ(F(H(), u"FirmaUlice"_s)->AsString(), u"Skladová 1"_s);
    EXPECT_EQ(F(H(), u"FirmaMisto"_s)->AsString(), u"Brno"_s);
    EXPECT_EQ(F(H(), u"FirmaOddeleni"_s)->AsString(), u"Sklad"_s);
    H().Cancel();
}

// A firm of the address book accepted from the lookup in the firm edit
// sends the focus on to "Stornováno", or to the cost centre when the check
// box cannot take it; elsewhere, or with an unknown firm, the framework's
// next control stays.
TEST_P(SklOperWindow, AFirmPickedFromTheAddressBookSendsTheFocusToCancelled)
{
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"ALFA"_s, u"Alfa s.r.o."_s});
    m_rada = u"PRI"_s;
    TfmSklOper& w = Open();
    w.activateWindow();
    H().Append();
    TFDBCheckBox* storno = nullptr;
    // The check box is found by its table and field. Of several that match the last one would be
    // kept.
    for (TFDBCheckBox* check : w.findChildren<TFDBCheckBox*>())
        if (check->DataSource() == &S().dsSklOperH && check->DataField() == u"Stornovano"_s)
            storno = check;
    ASSERT_NE(storno, nullptr);
    // One call of AfterLookupAccepted: the firm in the field, which edit has the focus, whether
    // the check box can take it, and where the focus is to go.
    struct Case {
        const char* what;
        const char* firma;
        bool firmFocused, stornoEnabled;
        QWidget* expected;  // null: the framework's next control
    };
    const Case cases[] = {
        {"a known firm", "ALFA", true, true, storno},
        {"the check box disabled", "ALFA", true, false, w.HeaderEdit(u"Stredisko"_s)},
        {"an unknown firm", "BETA", true, true, nullptr},
        {"another edit focused", "ALFA", false, true, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        F(H(), u"Firma"_s)->SetAsString(QString::fromLatin1(c.firma));
        storno->setEnabled(c.stornoEnabled);
        (c.firmFocused ? w.HeaderEdit(u"Firma"_s) : w.HeaderEdit(u"Text"_s))->setFocus();
        Flush();
        // Both variables go in as the framework's choice, the firm's name, and may be replaced by
        // the call. They are set anew in each pass, so one case cannot affect the next.
        QWidget* next = w.HeaderEdit(u"FirmaJmeno"_s);
        TField* field = F(H(), u"FirmaJmeno"_s);
        w.AfterLookupAccepted(next, field);
        EXPECT_EQ(next, c.expected ? c.expected : w.HeaderEdit(u"FirmaJmeno"_s));
        // With the check box as the target the field has to change along with the control.
        if (c.expected == storno) {
            EXPECT_EQ(field, F(H(), u"Stornovano"_s));
        }
    }
    storno->setEnabled(true);
    H().Cancel();
}

// The field descriptions are the one source of the pick lists of the
// fields they describe: the register each names with its field, a changed
// one as changed, and none where a description names none (the window's
// own list of registers does not step in); F12 opens the register named and
// the choice fills the field.
TEST_P(SklOperWindow, FieldDescriptionsNameTheRegistersOfTheFields)
{
    const QString doklad = NewDocument(u"PRI"_s);
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"ALFA"_s, u"Alfa s.r.o."_s});
    m_ledger->taAdresy.Refresh();
    // The global pointer is borrowed from this object. The guard below is declared later and so
    // runs earlier, which clears the pointer before the object is destroyed.
    auto general = std::make_unique<data::TdmG>();
    general->SetFirmaKind(true, u"P"_s);
    data::dmG = general.get();
    // The address book as the ledger's windows offer it.
    ledger::RegisterModuleLForm(u"TfmLAdresy"_s, [](bool open) -> shell::TfmAbs* {
        if (open && !ledger::fmLAdresy)
            ledger::ShowLAdresyForm();
        return ledger::fmLAdresy.data();
    });
    ledger::RegisterLedgerFormsDispatcher();
    // Runs on each way out, failed assertions included, so the registrations do not pass over to
    // the tests that follow.
    const auto restore = qScopeGuard([] {
        data::dmG = nullptr;
        ledger::RegisterModuleLForm(u"TfmLAdresy"_s, {});
        shell::RegisterFormDispatcher(shell::TFormModule::LedgerRegisters, {});
    });
    // Rewrites the pick list of one field in the table of field descriptions: the register's form
    // and the fields to take from it.
    const auto describe = [this](const QString& table, const QString& field, const QString& form,
                                 const QString& fields) {
        m_general->exec(db::SqlBuilder::update(m_general->requireTable(u"GZFIELDS.DB"_s), {u"LKForm"_s, u"LKFields"_s},
                                               {form, fields})
                            .where(db::SqlBuilder::equals({u"TableName"_s, u"FieldName"_s}, {table, field})));
    };
    // One description is emptied and one changed before the window opens, so the window has to
    // answer from the table and not from values of its own.
    describe(u"SKLOPERP.DB"_s, u"UcetMD"_s, QString(), QString());
    describe(u"SKLOPERP.DB"_s, u"UcetDal"_s, u"TfmLStred"_s, u"Stredisko"_s);
    TfmSklOper& w = Open();
    struct Case {
        TFTable* table;
        const char* field;
        const char* formClass;  // empty: no pick list
        const char* fields;
    };
    const Case cases[] = {
        {&H(), "Firma", "TfmLAdresy", "Firma"},
        {&P(), "UcetMD", "", ""},
        {&P(), "UcetDal", "TfmLStred", "Stredisko"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        QString formClass, fields;
        // The first character of an empty string is zero, so the comparison expects false exactly
        // for the case without a pick list.
        EXPECT_EQ(w.GetLookupForField(F(*c.table, QString::fromLatin1(c.field)), formClass, fields), *c.formClass != 0);
        EXPECT_EQ(formClass, QString::fromLatin1(c.formClass));
        EXPECT_EQ(fields, QString::fromLatin1(c.fields));
    }

    // F12 on the firm: the address book, its choice in the field.
    ASSERT_TRUE(H().Locate(u"DokladS"_s, doklad));
    w.show();
    QApplication::setActiveWindow(&w);
    w.HeaderEdit(u"Firma"_s)->setFocus();
    Flush();
    ASSERT_EQ(QApplication::focusWidget(), w.HeaderEdit(u"Firma"_s));
    // The address book is not modal: the call returns with the register open and tied to this
    // window, and the choice is made by the steps below.
    ASSERT_TRUE(w.OpenFieldLookup());
    Flush();
    ASSERT_TRUE(ledger::fmLAdresy);
    EXPECT_EQ(w.LookupWindow(), ledger::fmLAdresy.data());
    ASSERT_TRUE(m_ledger->taAdresy.Locate(u"Firma"_s, u"ALFA"_s));
    // A double click in lookup mode returns the current row's firm into the field that asked, here
    // the header's.
    ledger::fmLAdresy->GridDoubleClicked();
    Flush();
    EXPECT_EQ(F(H(), u"Firma"_s)->AsString(), u"ALFA"_s);
    H().Cancel();
}

TEST_P(SklOperWindow, InvoiceLookupFollowsTheSeries)
{
    TfmSklOper& w = Open();
    QString formClass, fields;
    // The same field leads to the issued invoices from an issue's series and to the received ones
    // from a receipt's.
    for (const auto& [rada, expected] :
         {std::pair{u"VYD"_s, u"TfmSVydaneDokl"_s}, std::pair{u"PRI"_s, u"TfmSPrijateDokl"_s}}) {
        SelectSeries(w, rada);
        ASSERT_TRUE(w.GetLookupForField(F(H(), u"Faktura"_s), formClass, fields));
        EXPECT_EQ(formClass, expected) << rada.toStdString();
        EXPECT_EQ(fields, u"DokladS"_s);
    }
}

TEST_P(SklOperWindow, InventoryDialogChecksItsEntriesAndMakesTheInventory)
{
    TfmSklOper& w = Open();
    ASSERT_TRUE(w.Command(u"miInventura"_s)->isEnabled());
    // The dialog is not run modally; its controls are set and its methods called directly, so no
    // answer has to be prepared.
    TfmSInvAsk dialog;
    EXPECT_EQ(dialog.feDatumInv->date(), QDate::currentDate());
    EXPECT_TRUE(dialog.feSklad->isEnabled());
    EXPECT_FALSE(dialog.chkDivSkl->isEnabled());
    // Receives the control that belongs to each error, in the order of the messages.
    QList<QWidget*> controls;
    // PRI exists but is a series of receipts, and warehouse 00009 is not in the list: two errors,
    // one for each edit.
    dialog.feDoklRada->setText(u"PRI"_s);
    dialog.feSklad->setText(u"00009"_s);
    EXPECT_EQ(dialog.Errors(&controls),
              (QStringList{u"Dokladová řada není rada pro inventuru. Vyberte jinou dokladovou řadu."_s,
                           u"Zadaný sklad neexistuje v seznamu skladů. Vyberte existující sklad."_s}));
    EXPECT_EQ(controls, (QList<QWidget*>{dialog.feDoklRada, dialog.feSklad}));
    // All warehouses: the warehouse is not asked for and may be split.
    dialog.rbAllSklad->setChecked(true);
    EXPECT_FALSE(dialog.feSklad->isEnabled());
    EXPECT_TRUE(dialog.chkDivSkl->isEnabled());
    dialog.feDoklRada->setText(u"INV"_s);
    EXPECT_TRUE(dialog.Errors().isEmpty());
    dialog.rbSelSklad->setChecked(true);
    dialog.feSklad->setText(u"00001"_s);
    dialog.feDatumInv->setDate(QDate(2008, 3, 31));
    ASSERT_TRUE(dialog.Errors().isEmpty());
    shell::test::SaveScreenshot(&dialog, u"stock-inventory-dialog"_s);
    m_boxes.shown.clear();
    const qint64 before = Count(u"SKLOPERH.DB"_s);
    // One warehouse gives one new inventory document, reported by a message.
    dialog.Confirm();
    EXPECT_EQ(m_boxes.shown, QStringList{u"Inventura skladu: Inventura byla vytvořena"_s});
    EXPECT_EQ(Count(u"SKLOPERH.DB"_s), before + 1);
    m_boxes.shown.clear();
    // A second dialog is used for the cancel, which reports an interruption by the user.
    TfmSInvAsk cancelled;
    cancelled.Cancel();
    EXPECT_EQ(m_boxes.shown, QStringList{u"Inventura skladu: Inventura byla přerušena uživatelem"_s});
}

TEST_P(SklOperWindow, MovementsUpdatedByInvoices)
{
    // A receipt naming an invoice that is not there.
    m_rada = u"PRI"_s;
    // The document is posted although its invoice does not exist; that is the state which the
    // command below has to settle.
    H().Append();
    F(H(), u"KdyUskutUP"_s)->SetValue(QDate(2008, 3, 10));
    F(H(), u"Faktura"_s)->SetAsString(u"XX0001"_s);
    try {
        H().Post();
    } catch (const dataset::EAbort&) {
        FAIL() << (m_boxes.shown + m_discrepancies.lines).join(u'\n').toStdString();
    }
    NewLine(u"A1"_s, 2);
    // Reads the quantity from the price list's table on each call, so it can be compared before
    // and after the command.
    const auto stock = [&] {
        return Value(u"SCENIK.DB"_s, u"Mnozstvi"_s, {u"Sklad"_s, u"PolozkaSkladu"_s}, {u"00001"_s, u"A1"_s}).toDouble();
    };
    // The item had 10 in stock and the receipt adds 2; the count below shows the one movement of
    // that line.
    ASSERT_DOUBLE_EQ(stock(), 12.0);
    ASSERT_EQ(Count(u"SPOHYBY.DB"_s), 1);

    TfmSklOper& w = Open();
    // Opens the window of the received invoices so that the command has one to close.
    w.OpenInvoice();
    Flush();
    ASSERT_TRUE(invoicing::forms::fmSPrijateDokl && invoicing::forms::fmSPrijateDokl->isVisible());
    m_boxes.shown.clear();
    w.UpdateCommands();
    QAction* command = w.Command(u"miAktualizDleFakt"_s);
    ASSERT_TRUE(command && command->isVisible() && command->isEnabled());
    command->trigger();
    Flush();
    // The received invoices' window is closed; the receipt keeps no line
    // nor movement of an invoice that is gone, and the stock is as before.
    EXPECT_TRUE(!invoicing::forms::fmSPrijateDokl || !invoicing::forms::fmSPrijateDokl->isVisible());
    EXPECT_EQ(m_boxes.shown,
              QStringList{u"Skladové operace: Synchronizace s fakturami je provedena.\n\nSpusťte údržbu dat."_s});
    // The line and its movement go together and the stock returns from 12 to 10. If the line alone
    // were removed, the stock would keep a quantity that no document explains.
    EXPECT_EQ(Count(u"SKLOPERP.DB"_s), 0);
    EXPECT_EQ(Count(u"SPOHYBY.DB"_s), 0);
    EXPECT_DOUBLE_EQ(stock(), 10.0);
    EXPECT_FALSE(w.ProgressBar1()->isVisible());

    // With no linked document the notice still comes.
    m_boxes.shown.clear();
    // The link is cleared, so the command has no document to renew.
    H().Edit();
    F(H(), u"Faktura"_s)->Clear();
    H().Post();
    command->trigger();
    Flush();
    EXPECT_EQ(m_boxes.shown,
              QStringList{u"Skladové operace: Synchronizace s fakturami je provedena.\n\nSpusťte údržbu dat."_s});
}

// A failure after some documents were renewed says how far the command
// came: the documents before it keep what their own units wrote.
TEST_P(SklOperWindow, MovementsByInvoicesStoppedHalfwayTellsHowFarTheyCame)
{
    // A receipt and an issue, each tied to an invoice of its own kind, make the command read two
    // different invoice tables.
    for (const auto& [rada, faktura] : {std::pair{u"PRI"_s, u"XX0001"_s}, std::pair{u"VYD"_s, u"FV0001"_s}}) {
        m_rada = rada;
        H().Append();
        F(H(), u"KdyUskutUP"_s)->SetValue(QDate(2008, 3, 10));
        F(H(), u"Faktura"_s)->SetAsString(faktura);
        try {
            H().Post();
        } catch (const dataset::EAbort&) {
            FAIL() << (m_boxes.shown + m_discrepancies.lines).join(u'\n').toStdString();
        }
        NewLine(u"A1"_s, 1);
    }
    ASSERT_EQ(Count(u"SKLOPERP.DB"_s), 2);
    TfmSklOper& w = Open();
    // The issued invoices cannot be read: the second document fails.
    const QString issued = m_shared->requireTable(u"SVFH.DB"_s);
    // Renaming the table makes each read of it fail, which stops the command at the issue after
    // the receipt is done.
    m_shared->exec(
        u"alter table %1 rename to %2"_s.arg(db::quoteIdentifier(issued), db::quoteIdentifier(issued + u"_stranou"_s)));
    m_boxes.shown.clear();
    w.UpdateCommands();
    w.Command(u"miAktualizDleFakt"_s)->trigger();
    Flush();
    // The table gets its name back before the first assertion, since a failed one would leave the
    // test with the table still renamed.
    m_shared->exec(
        u"alter table %1 rename to %2"_s.arg(db::quoteIdentifier(issued + u"_stranou"_s), db::quoteIdentifier(issued)));
    ASSERT_EQ(m_boxes.shown.size(), 1) << m_boxes.shown.join(u'\n').toStdString();
    // One of two documents was finished, and the message gives both numbers.
    EXPECT_TRUE(m_boxes.shown.at(0).startsWith(
        u"Skladové operace: Synchronizace s fakturami byla přerušena chybou po 1 z 2 skladových dokladů:\n"_s))
        << m_boxes.shown.at(0).toStdString();
    EXPECT_TRUE(
        m_boxes.shown.at(0).endsWith(u"Doklady zpracované před chybou zůstaly aktualizované. Odstraňte "
                                     u"příčinu chyby, spusťte synchronizaci znovu a potom údržbu dat."_s));
    // The receipt, renewed from an invoice that is not there, has no line;
    // the issue keeps its own.
    EXPECT_EQ(Count(u"SKLOPERP.DB"_s), 1);
    EXPECT_FALSE(w.ProgressBar1()->isVisible());
}

TEST_P(SklOperWindow, IntrastatRecordsOfAReceipt)
{
    const QString doklad = NewDocument(u"PRI"_s);
    NewLine(u"A1"_s, 3);
    TfmSklOper& w = Open();
    w.UpdateCommands();
    // The company does not keep Intrastat yet, so the command is hidden and not merely disabled.
    EXPECT_FALSE(w.Command(u"miIntrastat"_s)->isVisible());
    // A company that keeps Intrastat; finding records is offered as the
    // records window is registered.
    SetFirma({u"Intrastat"_s}, {true});
    // The company's settings were changed in the table, so the dataset is read again before the
    // commands are brought up to date.
    m_ledger->taFirma.Refresh();
    w.UpdateCommands();
    QAction* create = w.Command(u"miIntrastat"_s);
    ASSERT_TRUE(create->isVisible() && create->isEnabled());
    EXPECT_TRUE(w.Command(u"miFindIntrastat"_s)->isVisible());

    // The receipt is an arrival: the dialog asks for the state of dispatch.
    bool stateOfDispatch = false;
    // Fills in the dialog that create->trigger opens inside itself. Whether the state of dispatch
    // can be entered is noted first, since the form cannot be asked once it is closed.
    shell::test::WhenModal([&](QWidget* modal) {
        auto* form = qobject_cast<invoicing::forms::TfmSSetupIntra*>(modal);
        if (!form) {
            modal->close();
            return;
        }
        stateOfDispatch = form->EditOf(u"ZemeOdPrij"_s)->isEnabled();
        form->EditOf(u"ZemeOdPrij"_s)->setText(u"DE"_s);
        form->EditOf(u"Transakce"_s)->setText(u"11"_s);
        form->btnOK->click();
    });
    m_boxes.shown.clear();
    // Yes to the question whether existing records may be overwritten, which comes once the dialog
    // is confirmed.
    m_boxes.answers = {IDYES};
    create->trigger();
    Flush();
    EXPECT_TRUE(stateOfDispatch);
    EXPECT_EQ(m_boxes.shown,
              (QStringList{u"Generování záznamů: Chcete z dokladu vytvořit záznamy do Intrastatu. Původní záznamy "
                           u"budou přepsány"_s,
                           u"Generování záznamů: Záznamy Intrastatu byly úspěšně vytvořeny"_s}));
    ASSERT_EQ(Count(u"SINTRASTAT.DB"_s), 1);
    // Reads a field of the record that belongs to this document; SO marks the stock documents as
    // its source.
    const auto record = [&](const QString& field) {
        return Value(u"SINTRASTAT.DB"_s, field, {u"Doklad"_s, u"Source"_s}, {doklad, u"SO"_s});
    };
    EXPECT_EQ(record(u"DovozVyvoz"_s).toInt(), 1);
    EXPECT_EQ(record(u"ZemeOdPrij"_s).toString(), u"DE"_s);
    EXPECT_EQ(record(u"Transakce"_s).toString(), u"11"_s);
    EXPECT_EQ(record(u"PolozkaSkl"_s).toString(), u"A1"_s);

    // Left by Storno: nothing is generated and the records stay.
    shell::test::WhenModal([](QWidget* modal) {
        if (auto* form = qobject_cast<invoicing::forms::TfmSSetupIntra*>(modal))
            form->btnStorno->click();
        else
            modal->close();
    });
    m_boxes.shown.clear();
    create->trigger();
    Flush();
    EXPECT_EQ(m_boxes.shown, QStringList{u"Generování záznamů: Nebyly vygenerovány záznamy Intrastatu"_s});
    EXPECT_EQ(Count(u"SINTRASTAT.DB"_s), 1);
}

// Finding the document's Intrastat records marks them in their window; once
// the document's date has changed finding finds none, while creating still
// replaces them.
TEST_P(SklOperWindow, FindingIntrastatRecordsFollowsTheDocumentsDate)
{
    const QString doklad = NewDocument(u"PRI"_s);
    NewLine(u"A1"_s, 3);
    SetFirma({u"Intrastat"_s}, {true});
    m_ledger->taFirma.Refresh();
    TfmSklOper& w = Open();
    w.UpdateCommands();
    // Runs the whole creation with the dialog filled in and the overwriting allowed; used before
    // and after the change of date.
    const auto create = [&] {
        shell::test::WhenModal([](QWidget* modal) {
            if (auto* form = qobject_cast<invoicing::forms::TfmSSetupIntra*>(modal)) {
                form->EditOf(u"ZemeOdPrij"_s)->setText(u"DE"_s);
                form->EditOf(u"Transakce"_s)->setText(u"11"_s);
                form->btnOK->click();
            } else {
                modal->close();
            }
        });
        m_boxes.answers = {IDYES};
        w.Command(u"miIntrastat"_s)->trigger();
        Flush();
    };
    create();
    ASSERT_EQ(Count(u"SINTRASTAT.DB"_s), 1);
    // The key of the record is kept so that the same one can be looked for in the records' window.
    const int klic = Value(u"SINTRASTAT.DB"_s, u"Klic"_s, {u"Doklad"_s}, {doklad}).toInt();

    m_boxes.shown.clear();
    w.Command(u"miFindIntrastat"_s)->trigger();
    Flush();
    // The records' window is reached through the module's list of forms, as this test does not
    // include its header.
    const invoicing::forms::TSFormEntry* entry = invoicing::forms::FindModuleSForm(u"TfmIntrastat"_s);
    ASSERT_NE(entry, nullptr);
    // TearDown does not close this window, so the guard does, on an early return as well.
    const auto closeRecords = qScopeGuard([entry] {
        if (shell::TfmAbs* form = entry->Current ? entry->Current() : nullptr)
            shell::FreeForm(form);
        Flush();
    });
    ASSERT_TRUE(entry->Current && entry->Current());
    TFTable& intra = S().taIntra;
    ASSERT_TRUE(intra.Active());
    ASSERT_TRUE(intra.Locate(u"Klic"_s, klic));
    EXPECT_TRUE(intra.MarkedRows().IsMarked());
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();

    // The document moves to April: its records are no longer found.
    w.ShowAndActivate();
    SelectRoot(w);
    ASSERT_TRUE(H().Locate(u"DokladS"_s, doklad));
    H().Edit();
    F(H(), u"KdyUskutUP"_s)->SetValue(QDate(2008, 4, 10));
    H().Post();
    // The mark from the first search is removed, otherwise it could pass for a result of the
    // second one.
    intra.MarkedRows().UnmarkAll();
    m_boxes.shown.clear();
    w.Command(u"miFindIntrastat"_s)->trigger();
    Flush();
    EXPECT_EQ(m_boxes.shown, QStringList{u"Intrastat: Záznamy Intrastatu pro doklad nebyly nalezeny"_s});
    // The record may be missing from the list or be there without a mark; either will do.
    EXPECT_FALSE(intra.Locate(u"Klic"_s, klic) && intra.MarkedRows().IsMarked());

    // Creating replaces the old record by one of the new date.
    w.ShowAndActivate();
    ASSERT_TRUE(H().Locate(u"DokladS"_s, doklad));
    // The old record has the March date, yet it is replaced: the count stays at one instead of
    // growing to two.
    create();
    ASSERT_EQ(Count(u"SINTRASTAT.DB"_s), 1);
    EXPECT_EQ(Value(u"SINTRASTAT.DB"_s, u"Doklad"_s, {u"Doklad"_s}, {doklad}).toString(), doklad);
}

// The price list in lookup mode for the stock window: the row chosen is
// remembered, and a lookup without a value opens on the item picked last.
// A chosen item returns its warehouse and item number into the line, a
// municipality its code and name into the firm's postcode and town.
TEST_P(SklOperWindow, ThePriceListInLookupModeRemembersTheItem)
{
    // SetUp grants other rights, so this one is added here, again for all companies and for the
    // current one.
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, 4000, true, data::RightFull);
    RegisterCenikFormServices();
    // The window is freed before its services are unregistered, on an early return too.
    const auto unregister = qScopeGuard([] {
        if (fmSCenik)
            shell::FreeForm(fmSCenik);
        Flush();
        UnregisterCenikFormServices();
    });
    TfmSklOper& w = Open();
    ShowSCenikForm();
    Flush();
    ASSERT_TRUE(fmSCenik);
    // A caller puts the price list into lookup mode; returning a value ends that mode, and the
    // caller is null again afterwards.
    fmSCenik->SetLookupCaller(&w);
    Flush();
    EXPECT_EQ(fmSCenik->LookupCaller(), &w);
    // The item number with an apostrophe is the one to be remembered, so finding it again also
    // tests how the value is passed on.
    ASSERT_TRUE(S().taCenik.Locate(u"Sklad;PolozkaSkladu"_s, QVariant(QVariantList{u"00001"_s, u"B'2"_s})));
    fmSCenik->GridDoubleClicked();
    Flush();
    ASSERT_TRUE(fmSCenik);
    EXPECT_EQ(fmSCenik->LookupCaller(), nullptr);

    // Moves the list to another item, so that its position on B'2 in the next lookup has to come
    // from the remembered choice.
    ASSERT_TRUE(S().taCenik.Locate(u"Sklad;PolozkaSkladu"_s, QVariant(QVariantList{u"00001"_s, u"A1"_s})));
    fmSCenik->SetLookupCaller(&w);
    Flush();
    EXPECT_EQ(S().taCenik.FieldByName(u"PolozkaSkladu"_s)->AsString(), u"B'2"_s);
    fmSCenik->ReturnLookupValue(false);
    Flush();

    // The two lists of fields are matched by position: PSC goes to FirmaPSC and Obec to
    // FirmaMisto. The address book needs no mapping and keeps the field's own name on both sides.
    const std::tuple<const char*, TField*, QString, QString> cases[] = {
        {"TfmGObce", F(H(), u"FirmaPSC"_s), u"PSC;Obec"_s, u"FirmaPSC;FirmaMisto"_s},
        {"TfmSCenik", F(P(), u"PolozkaSkladu"_s), u"Sklad;PolozkaSkladu"_s, u"Sklad;PolozkaSkladu"_s},
        {"TfmLAdresy", F(H(), u"Firma"_s), u"Firma"_s, u"Firma"_s},
    };
    for (const auto& [cls, field, registerExpected, callerExpected] : cases) {
        // Both lists go in with the field's own name, which is what remains if the window has
        // nothing to change.
        QString registerFields = field->FieldName(), callerFields = field->FieldName();
        w.MapLookupFields(QString::fromLatin1(cls), field, registerFields, callerFields);
        EXPECT_EQ(registerFields, registerExpected) << cls;
        EXPECT_EQ(callerFields, callerExpected) << cls;
    }
}

// The CSV commands run the wizards: the export of the items offers "Všechny
// položky".
TEST_P(SklOperWindow, CsvExportOfTheItemsOffersAllItems)
{
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, 4020, true, 251);
    NewDocument(u"PRI"_s);
    NewLine(u"A1"_s, 1);
    TfmSklOper& w = Open();
    EXPECT_EQ(w.pmEditor()->findChild<QAction*>(u"miDataImport"_s)->text(), u"&Import (CSV)"_s);
    EXPECT_EQ(w.pmEditor()->findChild<QAction*>(u"miDataExport"_s)->text(), u"&Export (CSV)"_s);
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    // The export concerns the grid with the focus, here the items.
    w.FDBGrid2()->setFocus();
    Flush();
    bool visible = false;
    QString caption;
    shell::test::WhenModal([&](QWidget* modal) {
        if (auto* wizard = qobject_cast<exchange::forms::TfmExportCSVPruv*>(modal)) {
            // The check box is asked through isHidden, which holds for the box itself whatever
            // page of the wizard is showing.
            visible = !wizard->ckDisconnectMaster->isHidden();
            caption = wizard->ckDisconnectMaster->text();
        }
        // The wizard is closed on its first appearance, so nothing is exported; what it offered
        // has been noted before.
        modal->close();
    });
    w.DataExport();
    Flush();
    EXPECT_TRUE(visible);
    EXPECT_EQ(caption, u"Všechny položky"_s);
}

}  // namespace
}  // namespace pelorn::warehouse::forms
