/*
 * Drives the spreadsheet window through its actions, grid model, fields and dialogs, and checks
 * the workbook behind them. Cells arrive by a fill from a data grid, by typing, by the clipboard
 * or from a file, and leave as display text, a saved workbook or printed pages. Rows and columns
 * count from zero; Text, Value and EditText take the row before the column, while SetCellText and
 * SetCellDate take the column before the row. Modal dialogs stop the calling code, so their
 * answers are arranged before the action that opens them.
 */
#include "office/forms/EKExcel.h"
#include "office/forms/EKExcelProp.h"
#include "office/forms/EKJizdy.h"
#include "office/forms/EKStatus.h"

#include "data/QAgendas.h"
#include "data/QGDescriptions.h"
#include "data/QGRegisters.h"
#include "foundation/FDBTable.h"
#include "foundation/FExIniFiles.h"
#include "foundation/forms/FDBGrids.h"
#include "ledger/forms/QLFormServices.h"
#include "ledger/forms/QLRegisterCommands.h"
#include "office/data/OfficeTestSupport.h"
#include "office/forms/QKFormsCommands.h"
#include "office/sheet/QWorkbookBook.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TMemTable.h"
#include "platform/db/Database.h"
#include "platform/xlsx/XlsxBook.h"
#include "tests/data/DataTestSupport.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFAskTestSupport.h"
#include "framework/QFormServices.h"
#include "framework/QMainCommandRegistry.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <tuple>

namespace pelorn::office::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using shell::TfmAbs;
using shell::test::Flush;
using shell::test::WhenModal;

// The vehicle log with four trips and the spreadsheet command installed, as
// the program's start installs it.
class KExcel : public OfficeTest {
protected:
    void SetUp() override
    {
        OfficeTest::SetUp();
        // A skip or a fatal failure inside the base SetUp ends that function alone, so it has to
        // be asked for here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_discrepancies = std::make_unique<TRecordedDiscrepancies>();
        m_main = std::make_unique<shell::test::TFakeMain>();
        m_main->Window.show();
        m_main->Window.activateWindow();
        (void)QTest::qWaitForWindowActive(&m_main->Window);
        // The general data with the field descriptions the program carries.
        if (!data::GeneralDatabasesSet()) {
            // Opened when no earlier code has set the general databases. m_general then also tells
            // TearDown that this fixture must unset them.
            m_general = data::test::OpenGeneralLocalWithRegisters(m_generalDir.filePath(u"general.db"_s));
            ASSERT_NE(m_general, nullptr);
            data::SetGeneralDatabases(m_general.get(), &programDb());
        }
        data::ApplyFieldDescriptions(K().taJizdy, u"P"_s);
        ledger::RegisterLedgerRegisterCommands();
        RegisterOfficeKFormsCommands();
        InstallKExcelCommand();
        // The four distances 20, 30, 40 and 7 add up to 97, which the summary test expects. The
        // last trip is dated before the third, so the order of entry and the order of dates
        // differ.
        AddTrip(u"AU1"_s, QDate(2008, 3, 3), 20);
        AddTrip(u"AU2"_s, QDate(2008, 3, 4), 30);
        AddTrip(u"AU1"_s, QDate(2008, 4, 5), 40);
        AddTrip(u"AU1"_s, QDate(2008, 3, 20), 7);
    }
    void TearDown() override
    {
        // Runs also after a skipped or failed SetUp, since gtest calls TearDown in those cases
        // too; the members may therefore still be null below.
        UninstallKExcelCommand();
        // The three hooks are static and outlive a test. Tests put lambdas there that refer to
        // their own local variables, so the earlier functions go back before the next test can
        // call them.
        TfmKExcel::AskOpenFileName() = m_askOpen;
        TfmKExcel::AskSaveFileName() = m_askSave;
        TfmKExcel::OpenSavedFile() = m_openSaved;
        if (m_main) {
            // A modified workbook asks about saving when it is closed, as ClosingAModifiedWorkbook
            // shows. Clearing the flag keeps that question out of the teardown.
            if (fmKExcel)
                fmKExcel->Book().SetModified(false);
            // subWindowList returns a list by value, so freeing forms does not disturb the loop
            // that runs over it.
            for (QMdiSubWindow* sub : m_main->Area->subWindowList())
                if (auto* form = qobject_cast<TfmAbs*>(sub->widget()))
                    shell::FreeForm(form);
            Flush();
            UnregisterOfficeKFormsCommands();
            // Each ledger window's agenda command and form entry is registered once more with an
            // empty value, which takes the place of what SetUp registered.
            for (const ledger::TLRegisterWindow& w : ledger::LedgerRegisterWindows()) {
                shell::RegisterAgendaCommand(*w.Agenda, {});
                ledger::RegisterModuleLForm(w.Agenda->FormClassName(), {});
            }
        }
        // The main window goes after its forms and before the databases those forms read.
        m_main.reset();
        m_discrepancies.reset();
        if (m_general) {
            // The global pointers are cleared before m_general is destroyed, so they do not point
            // to a closed database.
            data::SetGeneralDatabases(nullptr, nullptr);
            m_general.reset();
        }
        OfficeTest::TearDown();
    }
    TfmKJizdy* OpenLog()
    {
        // The opener returns false when it made a new window and true when it found one open, so
        // this helper expects the log to be closed. The result may be null; callers assert on it.
        EXPECT_FALSE(ShowKJizdyForm());
        TfmKJizdy* form = fmKJizdy.data();
        if (form) {
            form->SubWindow()->resize(980, 640);
            // The root of the navigator: every vehicle's trips.
            form->SelectNavigatorNode(0);
            Flush();
        }
        return form;
    }
    // Finds the grid by the data source the log has active, so it depends on the navigator node
    // chosen in OpenLog.
    TFDBGrid* LogGrid(TfmKJizdy* log) { return log->FindGridOfDataSource(log->GetActiveDataSource()); }
    // The spreadsheet, open and empty.
    TfmKExcel* OpenSheet()
    {
        // Expects that no spreadsheet is open yet; a second call in one test would report a
        // failure here. The fixed size keeps the screenshots alike.
        EXPECT_FALSE(ShowKExcelForm());
        TfmKExcel* w = fmKExcel.data();
        if (w) {
            w->SubWindow()->resize(1000, 640);
            Flush();
        }
        return w;
    }
    // A fill from the grid through the command's dialog, confirmed.
    void FillConfirmed(TFDBGrid* grid)
    {
        // Has to be set before the fill starts, because the call below returns only after its
        // dialog has ended. The ASSERT inside leaves just the callback, not the test.
        WhenModal([](QWidget* modal) {
            auto* status = qobject_cast<TfmKStatus*>(modal);
            ASSERT_NE(status, nullptr);
            status->btNaplnit->click();
        });
        OpenGridInKExcel(grid, ShowKExcelForm);
        Flush();
    }
    static QString Text(TfmKExcel* w, int row, int col)
    {
        // Reads the active sheet, so after a second fill or SetActiveSheet the same row and column
        // give another sheet's text.
        return w->Book().DisplayText(w->Book().ActiveSheetIndex(), row, col);
    }
    // The trips' distances in column order of the sheet's data rows.
    static QStringList Column(TfmKExcel* w, int col, int firstRow = 2)
    {
        // Begins at row index 2, below the empty row 0 and the captions in row 1, and stops at the
        // first empty cell. A gap in the column would therefore cut the list short.
        QStringList out;
        for (int r = firstRow; !Text(w, r, col).isEmpty(); ++r)
            out << Text(w, r, col);
        return out;
    }
    // Whether anything of a sheet row is written.
    static bool RowFilled(TfmKExcel* w, int row)
    {
        // Looks through the stored cells in whatever column they are, so a row counts as filled
        // even when the column a test watches is empty in it. The row is taken out of the map key.
        const TSheet& sheet = w->Book().ActiveSheet();
        for (const auto& [key, cell] : sheet.Cells())
            if (TSheet::RowOf(key) == row)
                return true;
        return false;
    }

    // Null until SetUp has got past its skip check, which TearDown tests before it touches forms.
    std::unique_ptr<shell::test::TFakeMain> m_main;
    std::unique_ptr<TRecordedDiscrepancies> m_discrepancies;
    // Holds the files a test writes; the folder is removed together with the fixture.
    QTemporaryDir m_dir;
    QTemporaryDir m_generalDir;
    // Set only when this fixture opened the database itself. Being declared after m_generalDir, it
    // is also destroyed before the folder that holds its file.
    std::unique_ptr<db::Database> m_general;
    // The hooks are copied while the fixture is constructed, before a test body can replace them.
    std::function<QString(QWidget*)> m_askOpen = TfmKExcel::AskOpenFileName();
    std::function<QString(QWidget*)> m_askSave = TfmKExcel::AskSaveFileName();
    std::function<bool(const QString&, QString&)> m_openSaved = TfmKExcel::OpenSavedFile();
};

PELORN_DATA_BOTH_ENGINES(KExcel);

// "Otevřít v tabulkovém kalkulátoru" of the vehicle log asks first, then
// fills a new spreadsheet with every trip: the grid's captions from B2,
// the trips from row 3, dates as dates; the log stays on its trip.
TEST_P(KExcel, LocalMenuFillsTheSpreadsheetWithTheTrips)
{
    TfmKJizdy* log = OpenLog();
    ASSERT_NE(log, nullptr);
    // Puts the log on the second trip. A fill that left the table at the first trip or at its end
    // would then be noticed by the bookmark comparison further down.
    K().taJizdy.First();
    K().taJizdy.Next();
    const dataset::TBookmark before = K().taJizdy.GetBookmark();
    shell::TAbsDbMenu* menu = log->pmEditor();
    menu->UpdatePopupMenu();
    QAction* item = menu->Item(u"miOpenExcel"_s);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isVisible());
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(item->text(), u"Otevřít v tabulkovém kalkulátoru"_s);
    // The checks sit in callbacks that might never run. The two flags prove afterwards that the
    // dialog came up and that the fill let the message loop turn.
    bool asked = false;
    bool duringFill = false;
    WhenModal([&](QWidget* modal) {
        auto* status = qobject_cast<TfmKStatus*>(modal);
        ASSERT_NE(status, nullptr);
        asked = true;
        EXPECT_EQ(status->windowTitle(), u"Tabulkový kalkulátor"_s);
        EXPECT_EQ(status->lbDotaz->text(), u"Naplnit tabulkový kalkulátor daty z tabulky?"_s);
        EXPECT_TRUE(status->lbDotaz->isVisible());
        EXPECT_FALSE(status->pbPrubeh->isVisible());
        EXPECT_EQ(status->btZrusit->text(), u"Zrušit"_s);
        // The first turn of the message loop inside the fill.
        QTimer::singleShot(0, status, [&duringFill, status] {
            // Queued before the button is clicked, this runs when the fill processes events. The
            // dialog is the timer's context object, so the call is dropped if the dialog is gone
            // first.
            duringFill = true;
            EXPECT_TRUE(status->pbPrubeh->isVisible());
            EXPECT_FALSE(status->lbDotaz->isVisible());
            EXPECT_FALSE(status->btNaplnit->isEnabled());
            // One button serves both phases: before the fill it cancels, during the fill it
            // interrupts.
            EXPECT_EQ(status->btZrusit->text(), u"Přerušit"_s);
            EXPECT_GT(status->pbPrubeh->value(), 0);
            ASSERT_TRUE(fmKExcel);
            // The window is already there but takes no input while rows are still arriving; it has
            // to be enabled again once the fill is over.
            EXPECT_FALSE(fmKExcel->isEnabled());
            EXPECT_FALSE(shell::test::SaveScreenshot(status, u"TfmKStatus"_s).isEmpty());
        });
        // Starts the fill from inside the modal callback, so everything up to the last trip
        // happens before the trigger below returns.
        status->btNaplnit->click();
    });
    item->trigger();
    Flush();
    EXPECT_TRUE(asked);
    EXPECT_TRUE(duringFill);
    TfmKExcel* w = fmKExcel.data();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isEnabled());
    EXPECT_EQ(w->windowTitle(), u"Tabulkový kalkulátor"_s);
    ASSERT_EQ(w->Book().SheetCount(), 1);
    EXPECT_EQ(w->Book().Sheet(0).Name(), u"List 1"_s);
    EXPECT_EQ(w->tbSheets->count(), 1);
    EXPECT_EQ(w->tbSheets->tabText(0), u"List 1"_s);
    // Column A and row 1 stay empty; the captions are the grid's.
    TFDBGrid* grid = LogGrid(log);
    ASSERT_NE(grid, nullptr);
    // Grid column c lands in sheet column c + 1, because column A is left free.
    for (int c = 0; c < grid->ColumnCount(); ++c)
        EXPECT_EQ(Text(w, 1, c + 1), grid->model()->headerData(c, Qt::Horizontal).toString()) << c;
    for (int r = 0; r < 8; ++r)
        EXPECT_TRUE(Text(w, r, 0).isEmpty()) << r;
    for (int c = 0; c < 8; ++c)
        EXPECT_TRUE(Text(w, 0, c).isEmpty()) << c;
    // The found columns carry the same shift by one, so a real match is at least 1 and the value
    // -1 means that the field has no column.
    int distance = -1, date = -1;
    for (int c = 0; c < grid->ColumnCount(); ++c) {
        if (grid->ColumnField(c)->FieldName().compare(u"Vzdalenost"_s, Qt::CaseInsensitive) == 0)
            distance = c + 1;
        if (grid->ColumnField(c)->FieldName().compare(u"Datum"_s, Qt::CaseInsensitive) == 0)
            date = c + 1;
    }
    ASSERT_GT(distance, 0);
    ASSERT_GT(date, 0);
    // The log stands on the trip it stood on.
    EXPECT_EQ(K().taJizdy.CompareBookmarks(K().taJizdy.GetBookmark(), before), 0);
    // Every trip, in the log's order, from row 3.
    QStringList expected;
    for (K().taJizdy.First(); !K().taJizdy.Eof(); K().taJizdy.Next())
        expected << K().taJizdy.FieldByName(u"Vzdalenost"_s)->AsString();
    EXPECT_EQ(expected.size(), 4);
    QStringList sheet;
    for (int r = 2; r < 2 + expected.size(); ++r)
        sheet << Text(w, r, distance);
    EXPECT_EQ(sheet, expected);
    // With four trips in rows 2 to 5, row 6 must be empty.
    EXPECT_TRUE(Text(w, 2 + expected.size(), distance).isEmpty());
    // Dates are dates of the date format.
    const TSheetCell* first = w->Book().ActiveSheet().Cell(2, date);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->value.kind, TSheetValue::Date);
    EXPECT_EQ(first->style.numFmt, nfDate);
    // The trips are not in the history; the captions are one step.
    EXPECT_EQ(w->Book().UndoCount(), 1);
    EXPECT_TRUE(w->acUndo->isEnabled());

    // A summary of the distances under them, shown with its result.
    w->Select(TSheetRange{2, distance, 5, distance});
    // The summary goes into the first row under the selection. Rows 2 to 5 hold 20, 30, 40 and 7,
    // so row 6 shows 97.
    w->acSummary[0]->trigger();
    EXPECT_EQ(w->Book().EditText(0, 6, distance),
              u"=SUM(%1)"_s.arg(SheetRangeName(TSheetRange{2, distance, 5, distance})));
    EXPECT_EQ(Text(w, 6, distance), u"97"_s);
    // The grid reads through the model, so the result is checked there as well as in the workbook.
    EXPECT_EQ(w->Model()->data(w->Model()->index(6, distance)).toString(), u"97"_s);
    w->Select(TSheetRange::Cell(6, distance));
    // For a formula cell the content field holds the formula, while the grid shows the result.
    EXPECT_EQ(w->edObsah->text(), w->Book().EditText(0, 6, distance));
    EXPECT_EQ(w->lbName->text(), SheetCellName(6, distance));
    // Starts the view up to three columns left of the distances so that the screenshot shows them;
    // max keeps the index from going below zero.
    w->grSheet->scrollTo(w->Model()->index(0, std::max(0, distance - 3)), QAbstractItemView::PositionAtTop);
    Flush();
    EXPECT_FALSE(shell::test::SaveScreenshot(w->SubWindow(), u"TfmKExcel"_s).isEmpty());
}

// A second fill adds "List 2" with the marked trips only, in the marks'
// order, and leaves "List 1" as it was.
TEST_P(KExcel, SecondFillAddsASheetWithTheMarkedTrips)
{
    TfmKJizdy* log = OpenLog();
    ASSERT_NE(log, nullptr);
    TFDBGrid* grid = LogGrid(log);
    ASSERT_NE(grid, nullptr);
    FillConfirmed(grid);
    TfmKExcel* w = fmKExcel.data();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->Book().SheetCount(), 1);
    // Gives the sheet column, one more than the grid column, or -1 when the grid has no such
    // field.
    const int distance = [&] {
        for (int c = 0; c < grid->ColumnCount(); ++c)
            if (grid->ColumnField(c)->FieldName().compare(u"Vzdalenost"_s, Qt::CaseInsensitive) == 0)
                return c + 1;
        return -1;
    }();
    ASSERT_GT(distance, 0);
    // Kept as read now, to be compared with the first sheet after the second fill.
    const QStringList firstSheet = Column(w, distance);
    ASSERT_EQ(firstSheet.size(), 4);
    // Marks on the last trip, then the first; the marks give them in their
    // own order.
    K().taJizdy.Last();
    K().taJizdy.MarkedRows().SetMarked(true);
    K().taJizdy.First();
    K().taJizdy.MarkedRows().SetMarked(true);
    QStringList marked;
    TMarkedRows& marks = K().taJizdy.MarkedRows();
    // The expected order is read through the marks themselves, so the test does not assume whether
    // they follow the order of marking or of the table. First returns false when nothing is
    // marked.
    for (bool more = marks.First(); more && !marks.Eof(); more = marks.Next())
        marked << K().taJizdy.FieldByName(u"Vzdalenost"_s)->AsString();
    ASSERT_EQ(marked.size(), 2);
    FillConfirmed(grid);
    ASSERT_EQ(w->Book().SheetCount(), 2);
    EXPECT_EQ(w->Book().Sheet(1).Name(), u"List 2"_s);
    EXPECT_EQ(w->Book().ActiveSheetIndex(), 1);
    EXPECT_EQ(w->tbSheets->count(), 2);
    EXPECT_EQ(w->tbSheets->currentIndex(), 1);
    // The second sheet is active after the fill, so Column reads that one; the list ends after two
    // rows.
    EXPECT_EQ(Column(w, distance), marked);
    w->SetActiveSheet(0);
    EXPECT_EQ(Column(w, distance), firstSheet);
    K().taJizdy.MarkedRows().Clear();
}

// "Přerušit" pressed after the first report stops before the next trip:
// the trip written stays, and the log returns to its trip. "Zrušit" before
// the fill opens nothing.
TEST_P(KExcel, StopAfterTheFirstReportAndCancelBeforeTheFill)
{
    TfmKJizdy* log = OpenLog();
    ASSERT_NE(log, nullptr);
    TFDBGrid* grid = LogGrid(log);
    ASSERT_NE(grid, nullptr);
    // The first dialog is answered with the cancel button, and no window may come into being.
    WhenModal([](QWidget* modal) {
        auto* status = qobject_cast<TfmKStatus*>(modal);
        ASSERT_NE(status, nullptr);
        status->btZrusit->click();
    });
    OpenGridInKExcel(grid, ShowKExcelForm);
    Flush();
    EXPECT_TRUE(fmKExcel.isNull());

    // The fill reads the trips from the first one on, so standing on the last trip shows whether
    // the position is really restored.
    K().taJizdy.Last();
    const dataset::TBookmark before = K().taJizdy.GetBookmark();
    WhenModal([](QWidget* modal) {
        auto* status = qobject_cast<TfmKStatus*>(modal);
        ASSERT_NE(status, nullptr);
        // The button is pressed in the message loop's turn of the first report.
        QTimer::singleShot(0, status, [status] { status->btZrusit->click(); });
        // The timer is queued before this click and so fires inside the fill. By then the other
        // button interrupts instead of cancelling.
        status->btNaplnit->click();
    });
    OpenGridInKExcel(grid, ShowKExcelForm);
    Flush();
    TfmKExcel* w = fmKExcel.data();
    ASSERT_NE(w, nullptr);
    // An interrupted fill has to enable the window again just as a finished one does.
    EXPECT_TRUE(w->isEnabled());
    // Row 1 holds the captions, row 2 the one trip that was written, and row 3 stays empty
    // although the log has four trips.
    EXPECT_TRUE(RowFilled(w, 1));
    EXPECT_TRUE(RowFilled(w, 2));
    EXPECT_FALSE(RowFilled(w, 3));
    EXPECT_EQ(K().taJizdy.CompareBookmarks(K().taJizdy.GetBookmark(), before), 0);
}

// The main menu's "Tabulkový kalkulátor" opens the one spreadsheet; the
// opener brings an open one to the front.
TEST_P(KExcel, MainCommandOpensTheOneSpreadsheet)
{
    ASSERT_TRUE(shell::IsMainCommandRegistered(u"miExcel"_s));
    // The lookup returns a callable, and the second pair of parentheses runs it. The ASSERT above
    // makes sure that a command is registered.
    shell::FindMainCommand(u"miExcel"_s)();
    Flush();
    TfmKExcel* w = fmKExcel.data();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->Book().SheetCount(), 1);
    EXPECT_EQ(w->Book().Sheet(0).Name(), u"List 1"_s);
    // A fresh workbook counts as unmodified, so closing it raises no question.
    EXPECT_FALSE(w->Modified());
    // True means that an open window was found; the pointer and the count of subwindows confirm
    // that no second one was made.
    EXPECT_TRUE(ShowKExcelForm());
    EXPECT_EQ(fmKExcel.data(), w);
    EXPECT_EQ(m_main->Area->subWindowList().size(), 1);
    // TearDown uninstalls the command again, so uninstalling has to bear being called twice.
    UninstallKExcelCommand();
    EXPECT_FALSE(shell::IsMainCommandRegistered(u"miExcel"_s));
}

// A grid of more than 256 columns goes whole.
TEST_P(KExcel, GridOfMoreThan256ColumnsGoesWhole)
{
    // The table, the source and the grid are declared in this order so that they are destroyed in
    // reverse, each before the object it reads from.
    dataset::TMemTable table;
    for (int i = 0; i < 300; ++i)
        table.AddFieldDef(u"F%1"_s.arg(i), dataset::TFieldType::ftInteger);
    table.Open();
    for (int r = 0; r < 2; ++r) {
        table.Append();
        // Each value names its place: row 1, column 299 holds 1 * 1000 + 299 = 1299, so a shifted
        // or swapped cell would show.
        for (int i = 0; i < 300; ++i)
            table.Fields(i)->SetValue(r * 1000 + i);
        table.Post();
    }
    dataset::TDataSource source;
    source.SetDataSet(&table);
    TFDBGrid grid;
    grid.SetDataSource(&source);
    ASSERT_EQ(grid.ColumnCount(), 300);
    std::vector<double> steps;
    FillKExcelFromGrid(
        &grid, ShowKExcelForm,
        [&steps](double step) {
            // Returning false lets the fill go on, and both rows arrive.
            steps.push_back(step);
            return false;
        },
        nullptr);
    TfmKExcel* w = fmKExcel.data();
    ASSERT_NE(w, nullptr);
    // Field 299 lands in sheet column 300, because column A is free. The second record is in row
    // 3, under the captions and the first record.
    EXPECT_EQ(Text(w, 1, 300), u"F299"_s);
    EXPECT_EQ(Text(w, 3, 300), u"1299"_s);
    EXPECT_EQ(Text(w, 2, 1), u"0"_s);
    // Two records give two reports of 10 each. The callback gets the single step and not a running
    // total, which would be 10 and 20.
    EXPECT_EQ(steps, (std::vector<double>{10, 10}));
    // 300 fields and the empty column A make 301 columns.
    EXPECT_GE(w->Model()->columnCount(), 301);
}

// Typed Czech input goes in through the grid and through the content field;
// the field's typing is one step of the history.
TEST_P(KExcel, TypedInputAndTheContentField)
{
    TfmKExcel* w = OpenSheet();
    ASSERT_NE(w, nullptr);
    struct Case {
        QString typed;
        TSheetValue::Kind kind;
        QString shown;
    };
    // The order matters, as the cases go one under another into column B: 1,5 in B1 and 2 in B2
    // give the formula in B3 its 3,5.
    const Case cases[] = {
        {u"1,5"_s, TSheetValue::Number, u"1,5"_s},
        {u"2"_s, TSheetValue::Number, u"2"_s},
        {u"=SUM(B1:B2)"_s, TSheetValue::Number, u"3,5"_s},
        {u"1.2.2008"_s, TSheetValue::Date, u"1.2.2008"_s},
        {u"Žluťoučký kůň"_s, TSheetValue::Text, u"Žluťoučký kůň"_s},
    };
    for (int i = 0; i < int(std::size(cases)); ++i) {
        SCOPED_TRACE(cases[i].typed.toStdString());
        EXPECT_TRUE(w->Model()->setData(w->Model()->index(i, 1), cases[i].typed));
        EXPECT_EQ(w->Book().Value(0, i, 1).kind, cases[i].kind);
        EXPECT_EQ(w->Model()->data(w->Model()->index(i, 1)).toString(), cases[i].shown);
    }
    // Each of the five entries through the model is one step of the history.
    EXPECT_EQ(w->Book().UndoCount(), 5);
    // The formula's text shows while "Zobrazovat text výpočtu" is on.
    w->acFormulas->trigger();
    EXPECT_EQ(w->Model()->data(w->Model()->index(2, 1)).toString(), u"=SUM(B1:B2)"_s);
    // Switched back off, since the checks below read results and not formula texts.
    w->acFormulas->trigger();

    // The content field writes the top-left cell while typing, and enters
    // the text as typed when left.
    w->Select(TSheetRange::Cell(0, 1));
    w->edObsah->setFocus();
    // The letter is added behind the 1,5 already in the field, and the cell shows the unfinished
    // text at once.
    QTest::keyClicks(w->edObsah, u"x"_s);
    EXPECT_EQ(w->Model()->data(w->Model()->index(0, 1)).toString(), u"1,5x"_s);
    w->edObsah->setText(u"4,5"_s);
    // QLineEdit does not emit textEdited when its text is set by code, so typing and leaving the
    // field are imitated by emitting both signals.
    emit w->edObsah->textEdited(u"4,5"_s);
    emit w->edObsah->editingFinished();
    EXPECT_EQ(w->Book().Value(0, 0, 1), TSheetValue::FromNumber(4.5));
    // B1 is now 4,5, so the sum in B3 becomes 4,5 + 2 = 6,5.
    EXPECT_EQ(Text(w, 2, 1), u"6,5"_s);
    // Typing the letter and then 4,5 added one step to the five before.
    EXPECT_EQ(w->Book().UndoCount(), 6);
    // One undo goes from 4,5 back to 1,5 and does not stop at the passing text with the letter.
    // The sum in B3 follows it both ways.
    w->acUndo->trigger();
    EXPECT_EQ(w->Book().Value(0, 0, 1), TSheetValue::FromNumber(1.5));
    EXPECT_EQ(Text(w, 2, 1), u"3,5"_s);
    w->acRedo->trigger();
    EXPECT_EQ(Text(w, 2, 1), u"6,5"_s);
    // Undo waits while a cell is being edited.
    w->grSheet->setCurrentIndex(w->Model()->index(5, 1));
    w->grSheet->edit(w->Model()->index(5, 1));
    EXPECT_TRUE(w->CellEditing());
    EXPECT_FALSE(w->acUndo->isEnabled());
    EXPECT_FALSE(w->acBold->isEnabled());
    // The editor that the grid has open is found as the index widget of its cell. The key goes to
    // it directly, and Escape ends the editing.
    QWidget* editor = w->grSheet->indexWidget(w->Model()->index(5, 1));
    ASSERT_NE(editor, nullptr);
    QTest::keyClick(editor, Qt::Key_Escape);
    Flush();
    EXPECT_FALSE(w->CellEditing());
    EXPECT_TRUE(w->acUndo->isEnabled());

    // Typed into the grid, Enter enters the value and goes one cell down,
    // so a column is typed value after value; Escape keeps the cell. The
    // key that opens the editor is its first character, Czech ones too.
    const auto type = [&](const QString& text, Qt::Key last) {
        for (int i = 0; i < text.size(); ++i) {
            // The first character goes to the grid, which opens an editor for it; the later ones
            // go to that editor. Without an editor the lambda returns false and the calling ASSERT
            // stops the test.
            QWidget* target = i == 0 ? w->grSheet : w->grSheet->indexWidget(w->grSheet->currentIndex());
            if (!target)
                return false;
            // The event carries the character as its text with an unknown key code, so letters
            // such as Ž need no key of their own.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text.mid(i, 1));
            QApplication::sendEvent(target, &press);
            QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, text.mid(i, 1));
            QApplication::sendEvent(target, &release);
            Flush();
        }
        // Looked up once more, because for a text of one character the editor came up only after
        // the loop's single turn.
        QWidget* editor = w->grSheet->indexWidget(w->grSheet->currentIndex());
        if (!editor)
            return false;
        QTest::keyClick(editor, last);
        Flush();
        return true;
    };
    w->grSheet->setFocus();
    w->grSheet->setCurrentIndex(w->Model()->index(6, 3));
    // Typing starts in D7 and each Return moves one cell down. The formula thus lands in D9, where
    // 12,5 + 30 gives 42,5, and D10 becomes current.
    for (const QString& typed : {u"12,5"_s, u"30"_s, u"=SUM(D7:D8)"_s})
        ASSERT_TRUE(type(typed, Qt::Key_Return)) << typed.toStdString();
    EXPECT_EQ(Text(w, 6, 3), u"12,5"_s);
    EXPECT_EQ(Text(w, 7, 3), u"30"_s);
    EXPECT_EQ(Text(w, 8, 3), u"42,5"_s);
    EXPECT_EQ(w->grSheet->currentIndex(), w->Model()->index(9, 3));
    // Escape throws the typed 7 away: D10 stays empty and stays the current cell, ready for the
    // text typed next.
    ASSERT_TRUE(type(u"7"_s, Qt::Key_Escape));
    EXPECT_EQ(w->grSheet->currentIndex(), w->Model()->index(9, 3));
    EXPECT_EQ(Text(w, 9, 3), QString());
    ASSERT_TRUE(type(u"Žluťoučký kůň"_s, Qt::Key_Return));
    EXPECT_EQ(Text(w, 9, 3), u"Žluťoučký kůň"_s);
}

// Automatic calculation off: the formulas wait for "Zaktualizovat výpočty".
TEST_P(KExcel, RecalculationOnCommand)
{
    TfmKExcel* w = OpenSheet();
    ASSERT_NE(w, nullptr);
    w->SetCellText(0, 0, u"1"_s);
    w->SetCellText(0, 1, u"=A1*2"_s);
    EXPECT_TRUE(w->acAutoRecalc->isChecked());
    // While calculation is automatic there is nothing to bring up to date by hand, so the command
    // is disabled.
    EXPECT_FALSE(w->acRecalc->isEnabled());
    w->acAutoRecalc->trigger();
    EXPECT_FALSE(w->Book().AutoRecalc());
    EXPECT_TRUE(w->acRecalc->isEnabled());
    w->SetCellText(0, 0, u"5"_s);
    // A1 is already 5, but A2 still shows the result for 1; the command then makes it 10.
    EXPECT_EQ(Text(w, 1, 0), u"2"_s);
    w->acRecalc->trigger();
    EXPECT_EQ(Text(w, 1, 0), u"10"_s);
    w->SetCellText(0, 0, u"6"_s);
    // Turning automatic calculation on again brings the waiting formulas up to date at once: 6 * 2
    // = 12, without the command.
    w->acAutoRecalc->trigger();
    EXPECT_EQ(Text(w, 1, 0), u"12"_s);
}

// Sheets: a taken name in another letter case is refused and the old name
// stays; with one sheet "Odstranit list" starts anew without asking, with
// two it asks.
TEST_P(KExcel, SheetRenameAndRemoval)
{
    TfmKExcel* w = OpenSheet();
    ASSERT_NE(w, nullptr);
    // The added sheet becomes the active one, so the renames below act on the second tab.
    w->acAddSheet->trigger();
    ASSERT_EQ(w->Book().SheetCount(), 2);
    EXPECT_EQ(w->tbSheets->tabText(1), u"List 2"_s);
    {
        // Each block has its own answering object, so its recorded texts start empty and belong to
        // that block alone.
        shell::test::TAnsweringBoxes boxes(IDOK);
        EXPECT_FALSE(w->RenameActiveSheet(u"list 1"_s));
        EXPECT_EQ(boxes.Captions, QStringList{u"Přejmenování listu"_s});
        EXPECT_EQ(boxes.Texts, QStringList{SheetNameTakenMessage(u"list 1"_s)});
        EXPECT_EQ(w->tbSheets->tabText(1), u"List 2"_s);
        EXPECT_TRUE(w->Modified());
        EXPECT_TRUE(w->RenameActiveSheet(u"Jízdy"_s));
        EXPECT_EQ(w->tbSheets->tabText(1), u"Jízdy"_s);
    }
    {
        shell::test::TAnsweringBoxes boxes(IDNO);
        w->acRemoveSheet->trigger();
        EXPECT_EQ(boxes.Texts, QStringList{u"Chcete odstranit list z tabulkového kalkulátoru"_s});
        EXPECT_EQ(w->Book().SheetCount(), 2);
        // The same object now answers Yes. The first pass with No must have left both sheets in
        // place.
        boxes.Answer = IDYES;
        w->acRemoveSheet->trigger();
        EXPECT_EQ(w->Book().SheetCount(), 1);
        EXPECT_EQ(w->tbSheets->count(), 1);
    }
    {
        shell::test::TAnsweringBoxes boxes(IDYES);
        // The text in A1 shows that the last sheet is really replaced: after the removal the cell
        // is empty, though a sheet named "List 1" is there again.
        w->SetCellText(0, 0, u"1"_s);
        w->acRemoveSheet->trigger();
        EXPECT_TRUE(boxes.Texts.isEmpty());
        EXPECT_EQ(w->Book().SheetCount(), 1);
        EXPECT_EQ(w->tbSheets->tabText(0), u"List 1"_s);
        EXPECT_TRUE(Text(w, 0, 0).isEmpty());
    }
}

// Saving: the name takes ".xlsx"; the file reads back into the same cells;
// a folder without rights gives the error and the workbook stays modified;
// "Uložit a otevřít" hands the saved file to the desktop, and its failure
// is shown. An unreadable file gives "Chybný formát souboru".
TEST_P(KExcel, SaveOpenAndSaveAndOpen)
{
    TfmKExcel* w = OpenSheet();
    ASSERT_NE(w, nullptr);
    // B2 holds 1,25 and the formula in B3 multiplies it by four, so 5 is expected when the file
    // has been read back.
    w->SetCellText(1, 1, u"1,25"_s);
    w->SetCellText(1, 2, u"=B2*4"_s);
    w->SetCellText(2, 1, u"Částka"_s);
    w->SetCellDate(3, 1, QDateTime(QDate(2008, 2, 1), QTime(0, 0)));
    ASSERT_TRUE(w->Modified());
    const QString typed = m_dir.filePath(u"kniha.txt"_s);
    TfmKExcel::AskSaveFileName() = [&typed](QWidget*) { return typed; };
    EXPECT_TRUE(w->SaveBook());
    EXPECT_FALSE(w->Modified());
    // The typed extension is replaced and not kept in front of the new one: kniha.txt becomes
    // kniha.xlsx, and nothing is written under the typed name.
    EXPECT_FALSE(QFileInfo::exists(typed));
    const QString saved = m_dir.filePath(u"kniha.xlsx"_s);
    ASSERT_TRUE(QFileInfo::exists(saved));

    TfmKExcel::AskOpenFileName() = [&saved](QWidget*) { return saved; };
    // Empties the window first, so that what is checked after opening must come from the file.
    w->NewBook();
    w->acOpen->trigger();
    EXPECT_FALSE(w->Modified());
    EXPECT_EQ(Text(w, 1, 1), u"1,25"_s);
    // The formula itself has to survive the file, not just its last result.
    EXPECT_EQ(w->Book().EditText(0, 2, 1), u"=B2*4"_s);
    EXPECT_EQ(Text(w, 2, 1), u"5"_s);
    EXPECT_EQ(Text(w, 1, 2), u"Částka"_s);
    EXPECT_EQ(Text(w, 1, 3), u"1.2.2008"_s);

    // Save and open.
    TfmKExcel::AskSaveFileName() = [this](QWidget*) { return m_dir.filePath(u"druha.xls"_s); };
    QStringList opened;
    // Stands in for the desktop: it notes the file it was handed and reports a failure with its
    // own text, which the message must repeat under the path.
    TfmKExcel::OpenSavedFile() = [&opened](const QString& file, QString& error) {
        opened << file;
        error = u"žádný program"_s;
        return false;
    };
    {
        shell::test::TAnsweringBoxes boxes(IDOK);
        w->acSaveOpen->trigger();
        // The file handed over carries the corrected extension, so druha.xls becomes druha.xlsx
        // here too.
        EXPECT_EQ(opened, QStringList{m_dir.filePath(u"druha.xlsx"_s)});
        EXPECT_EQ(boxes.Texts, QStringList{u"Chyba při otevření souboru:\r\n"_s + m_dir.filePath(u"druha.xlsx"_s) +
                                           u"\r\nžádný program"_s});
    }
    // A file that is no workbook.
    QFile bad(m_dir.filePath(u"spatny.xlsx"_s));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Begins with the four bytes that open a ZIP archive, which an xlsx file is, so a look at the
    // signature would not be enough to refuse it.
    bad.write("PK\x03\x04 to není sešit");
    bad.close();
    {
        shell::test::TAnsweringBoxes boxes(IDOK);
        EXPECT_FALSE(w->LoadFile(bad.fileName()));
        EXPECT_EQ(boxes.Texts, QStringList{u"Chybný formát souboru %1"_s.arg(bad.fileName())});
        // After a failed load the window holds one empty sheet; the cells it had before are gone.
        EXPECT_EQ(w->Book().SheetCount(), 1);
        EXPECT_TRUE(Text(w, 1, 1).isEmpty());
    }
    // A folder that cannot be written: without rights, or (for a user with
    // every right) a path through a file.
    w->SetCellText(1, 3, u"7"_s);
    QDir(m_dir.path()).mkdir(u"ro"_s);
    QFile::setPermissions(m_dir.filePath(u"ro"_s), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    // Gives the write right back when the test ends, also when an ASSERT leaves it early, so that
    // the temporary folder can be cleared.
    const auto rights = qScopeGuard([this] {
        QFile::setPermissions(m_dir.filePath(u"ro"_s),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    });
    QString target = m_dir.filePath(u"ro/kniha.xlsx"_s);
    if (QFileInfo(m_dir.filePath(u"ro"_s)).isWritable())
        target = bad.fileName() + u"/kniha.xlsx"_s;
    TfmKExcel::AskSaveFileName() = [&target](QWidget*) { return target; };
    {
        shell::test::TAnsweringBoxes boxes(IDOK);
        EXPECT_FALSE(w->SaveBook());
        ASSERT_EQ(boxes.Texts.size(), 1);
        // Compares just the beginning, since the text after the path comes from the failed write
        // and may differ between systems.
        EXPECT_TRUE(boxes.Texts[0].startsWith(u"Chyba při uložení souboru:\r\n"_s + target))
            << boxes.Texts[0].toStdString();
        EXPECT_TRUE(w->Modified());
    }
}

// The name panel shows a defined name whose range is exactly the selection,
// else the selection's reference; the names of an opened workbook are saved
// with it again.
TEST_P(KExcel, NamePanelShowsDefinedNames)
{
    TfmKExcel* w = OpenSheet();
    ASSERT_NE(w, nullptr);
    // The file is built with the xlsx writer and not in the window, so the names can reach the
    // window only by loading.
    xlsx::TBook file;
    file.Sheets.resize(2);
    file.Sheets[0].Name = u"Tržby"_s;
    file.Sheets[1].Name = u"Souhrn"_s;
    for (int row = 1; row <= 4; ++row) {
        xlsx::TBookCell c;
        // Rows and columns count from zero in the file structure too, so these cells are B2 to B5
        // with 100 to 400.
        c.Row = row;
        c.Col = 1;
        c.Value = row * 100.0;
        file.Sheets[0].Cells.push_back(c);
    }
    // Each name has its text, its sheet index, a range as top, left, bottom and right, and a flag
    // for being local to that sheet.
    file.Names = {{u"Trzby"_s, 0, {1, 1, 4, 1}, false},
                  {u"Prvni"_s, 0, {1, 1, 1, 1}, true},
                  {u"Vysledek"_s, 1, {0, 0, 0, 0}, true}};
    const QString path = m_dir.filePath(u"jmena.xlsx"_s);
    xlsx::WriteXlsxBook(file, path);
    ASSERT_TRUE(w->LoadFile(path));
    // A part of a named range, B2:B4, shows its reference. So does B2:B5 on the second sheet,
    // because the name with that range belongs to the first; A1 is named on the second sheet and
    // not on the first.
    const struct {
        int sheet;
        TSheetRange selection;
        QString shown;
    } cases[] = {
        {0, {1, 1, 4, 1}, u"Trzby"_s}, {0, {1, 1, 1, 1}, u"Prvni"_s},    {0, {1, 1, 3, 1}, u"B2:B4"_s},
        {0, {0, 0, 0, 0}, u"A1"_s},    {1, {0, 0, 0, 0}, u"Vysledek"_s}, {1, {1, 1, 4, 1}, u"B2:B5"_s},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        w->SetActiveSheet(c.sheet);
        w->Select(c.selection);
        Flush();
        EXPECT_EQ(w->lbName->text(), c.shown);
    }
    w->SetActiveSheet(0);
    w->Select(TSheetRange{1, 1, 4, 1});
    Flush();
    EXPECT_FALSE(shell::test::SaveScreenshot(w->SubWindow(), u"TfmKExcel-jmena"_s).isEmpty());

    // Rows inserted above the named cells move the name with them.
    w->Select(TSheetRange::Cell(0, 0));
    // Kind 3 inserts whole rows, the same number that the insert dialog gives for its row option.
    // One selected row inserts one, so B2:B5 becomes B3:B6.
    w->Book().InsertCells(TSheetRange::Cell(0, 0), 3);
    w->Select(TSheetRange{2, 1, 5, 1});
    Flush();
    EXPECT_EQ(w->lbName->text(), u"Trzby"_s);
    const QString again = m_dir.filePath(u"jmena2.xlsx"_s);
    TfmKExcel::AskSaveFileName() = [&again](QWidget*) { return again; };
    ASSERT_TRUE(w->SaveBook());
    std::vector<std::tuple<QString, int, xlsx::TBookRange, bool>> saved;
    // The loop takes a member of the temporary book, which keeps that whole book alive until the
    // loop ends.
    for (const xlsx::TBookDefinedName& n : xlsx::ReadXlsxBook(again).Names)
        saved.emplace_back(n.Name, n.Sheet, n.Range, n.Local);
    // Sorted by name, so the comparison does not depend on the order in which the file lists them.
    std::sort(saved.begin(), saved.end(), [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
    // Both names of the first sheet have moved down by one row; the name on the second sheet keeps
    // its cell.
    EXPECT_EQ(saved,
              (std::vector<std::tuple<QString, int, xlsx::TBookRange, bool>>{{u"Prvni"_s, 0, {2, 1, 2, 1}, true},
                                                                             {u"Trzby"_s, 0, {2, 1, 5, 1}, false},
                                                                             {u"Vysledek"_s, 1, {0, 0, 0, 0}, true}}));
}

// The window's saved workbook as an independent reader, openpyxl, sees it:
// values, formulas (one over a defined name, one across sheets) with their
// results, the date formats 14, 22 and 21, sheet names, a merge, bold and
// the names.
TEST_P(KExcel, SavedWorkbookReadsInAnotherProgram)
{
    TfmKExcel* w = OpenSheet();
    ASSERT_NE(w, nullptr);
    w->SetCellText(1, 1, u"Částka"_s);
    w->SetCellText(1, 2, u"1,25"_s);
    w->SetCellText(1, 3, u"2,5"_s);
    w->SetCellText(1, 4, u"=SUM(B3:B4)"_s);
    // Entered before the name Castky exists. Defining the name below has to bring the formula to
    // its result: (1,25 + 2,5) * 2 = 7,5.
    w->SetCellText(2, 4, u"=SUM(Castky)*2"_s);
    // The division by zero must arrive in the file as an error value and not as a number or an
    // empty cell.
    w->SetCellText(3, 4, u"=B3/0"_s);
    // Three kinds of dates: a day alone, a day with a time, and a time on 30 December 1899. That
    // day is number zero of the spreadsheet calendar, so just the time remains.
    w->SetCellDate(1, 6, QDateTime(QDate(2008, 2, 1), QTime(0, 0)));
    w->SetCellDate(2, 6, QDateTime(QDate(2008, 2, 1), QTime(18, 30)));
    w->SetCellDate(3, 6, QDateTime(QDate(1899, 12, 30), QTime(12, 0)));
    w->Select(TSheetRange::Cell(1, 1));
    // setChecked does not emit triggered, so it only sets a known starting state; the trigger then
    // turns bold on whatever the state was.
    w->acBold->setChecked(false);
    w->acBold->trigger();
    w->Select(TSheetRange{8, 1, 9, 3});
    w->acMerge->trigger();
    // The name is defined before the sheet is renamed, so its reference has to follow the rename;
    // the reader expects the new sheet name in it.
    w->Book().DefineName(0, u"Castky"_s, TSheetRange{2, 1, 3, 1}, false);
    ASSERT_EQ(w->Book().RenameSheet(0, u"Jízdy"_s), TSheetRename::Renamed);
    w->AddSheet();
    // AddSheet makes the new sheet active, so this goes into its A1 and takes B5 of the first
    // sheet: 3,75 + 1 = 4,75.
    w->SetCellText(0, 0, u"='Jízdy'!B5+1"_s);
    EXPECT_EQ(w->Book().DisplayText(0, 4, 2), u"7,5"_s);
    const QString path = m_dir.filePath(u"okno.xlsx"_s);
    TfmKExcel::AskSaveFileName() = [&path](QWidget*) { return path; };
    ASSERT_TRUE(w->SaveBook());

    // Looks in the given folder first and then along the PATH. Without an interpreter the test
    // fails; it does not skip.
    QString python = QStandardPaths::findExecutable(u"python3"_s, {u"/usr/bin"_s});
    if (python.isEmpty())
        python = QStandardPaths::findExecutable(u"python3"_s);
    ASSERT_FALSE(python.isEmpty());
    // Loads the file twice, first with the formulas and then with the stored results. Text gets
    // the prefix "s:", so a number saved as text would differ from a number, and the last figure
    // of a cell line tells whether it is bold.
    const char* script = R"(
import sys, openpyxl
def shown(v):
    if isinstance(v, str):
        return "s:" + v
    return v.isoformat() if hasattr(v, "isoformat") else repr(v)
for data_only in (False, True):
    wb = openpyxl.load_workbook(sys.argv[1], data_only=data_only)
    print("|".join(wb.sheetnames))
    ws = wb.worksheets[0]
    for ref in ("B2", "B3", "B4", "B5", "C5", "D5", "B7", "C7", "D7"):
        c = ws[ref]
        print(ref, shown(c.value), c.number_format, int(bool(c.font.b)))
    print(" ".join(str(r) for r in ws.merged_cells.ranges))
    print("A1", shown(wb.worksheets[1]["A1"].value))
    print(" ".join(sorted("%s=%s@%s" % (n.name, n.attr_text, n.localSheetId) for n in wb.defined_names.definedName)))
)";
    QProcess reader;
    // With -c the script text is not an argument of its own, so the path arrives as sys.argv[1].
    reader.start(python, {u"-c"_s, QString::fromUtf8(script), path});
    ASSERT_TRUE(reader.waitForFinished(60000));
    ASSERT_EQ(reader.exitCode(), 0) << reader.readAllStandardError().toStdString();
    const QString out = QString::fromUtf8(reader.readAllStandardOutput()).trimmed();
    // Builds the lines for one pass. The passes differ in the four formula cells: B5, C5 and D5 of
    // the first sheet and A1 of the second.
    const auto expected = [](bool results) {
        QStringList lines = {
            u"Jízdy|List 2"_s,
            u"B2 s:Částka General 1"_s,
            u"B3 1.25 General 0"_s,
            u"B4 2.5 General 0"_s,
            results ? u"B5 3.75 General 0"_s : u"B5 s:=SUM(B3:B4) General 0"_s,
            results ? u"C5 7.5 General 0"_s : u"C5 s:=SUM(Castky)*2 General 0"_s,
            results ? u"D5 s:#DIV/0! General 0"_s : u"D5 s:=B3/0 General 0"_s,
            u"B7 2008-02-01T00:00:00 mm-dd-yy 0"_s,
            u"C7 2008-02-01T18:30:00 m/d/yy h:mm 0"_s,
            u"D7 12:00:00 h:mm:ss 0"_s,
            u"B9:D10"_s,
            results ? u"A1 4.75"_s : u"A1 s:='Jízdy'!B5+1"_s,
            u"Castky=Jízdy!$B$3:$B$4@None"_s,
        };
        return lines;
    };
    // Compared as one string, the formula pass before the result pass, in the order the script
    // prints them.
    EXPECT_EQ(out.toStdString(), (expected(false) + expected(true)).join(u'\n').toStdString());
}

// "Formátovat pole" offers the number formats a workbook file carries: a
// number becomes a date, a date its number, in one step with the style.
TEST_P(KExcel, FormatDialogSetsTheNumberFormat)
{
    TfmKExcel* w = OpenSheet();
    ASSERT_NE(w, nullptr);
    // The whole part 39479 is the day 1.2.2008 and 0,75 of a day is 18:00, which the cases below
    // show in turn.
    w->SetCellText(1, 1, u"39479,75"_s);
    w->SetCellText(1, 2, u"1.2.2008"_s);
    // The cases build on each other: the third one opens the cell that the first has turned into a
    // date with time, so that format must be the one offered.
    const struct {
        TSheetRange cell;
        QString offered;  // the format the dialog opens with
        QString chosen;
        QString shown;
    } cases[] = {
        {TSheetRange::Cell(1, 1), u"Obecný"_s, u"Datum a čas"_s, u"1.2.2008 18:00"_s},
        {TSheetRange::Cell(2, 1), u"Datum"_s, u"Obecný"_s, u"39479"_s},
        {TSheetRange::Cell(1, 1), u"Datum a čas"_s, u"Čas"_s, u"18:00:00"_s},
    };
    bool shot = false;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        w->Select(c.cell);
        const int steps = w->Book().UndoCount();
        QString offered;
        // Queued beforehand, because the trigger below does not return until the dialog is closed.
        // If the dialog did not come up, the offered text would stay empty and its check would
        // fail.
        QTimer::singleShot(0, [&] {
            auto* dialog = w->findChild<QDialog*>(u"fmFormatPole"_s);
            ASSERT_NE(dialog, nullptr);
            auto* combo = dialog->findChild<QComboBox*>(u"cbFormatCisla"_s);
            ASSERT_NE(combo, nullptr);
            offered = combo->currentText();
            combo->setCurrentIndex(combo->findText(c.chosen));
            // One screenshot is enough, so the flag limits it to the first case.
            if (!shot) {
                Flush();
                EXPECT_FALSE(shell::test::SaveScreenshot(dialog, u"fmFormatPole"_s).isEmpty());
                shot = true;
            }
            dialog->accept();
        });
        w->acFormat->trigger();
        EXPECT_EQ(offered, c.offered);
        EXPECT_EQ(Text(w, c.cell.top, c.cell.left), c.shown);
        EXPECT_EQ(w->Model()->data(w->Model()->index(c.cell.top, c.cell.left)).toString(), c.shown);
        // Each confirmed dialog adds exactly one step, whichever format was chosen.
        EXPECT_EQ(w->Book().UndoCount(), steps + 1);
    }
    // Takes back the third case alone: the cell shows its date with time again and not the plain
    // number it began with.
    w->acUndo->trigger();
    EXPECT_EQ(Text(w, 1, 1), u"1.2.2008 18:00"_s);
}

// Closing a modified workbook: Yes and a cancelled save dialog still close;
// Cancel keeps the window.
TEST_P(KExcel, ClosingAModifiedWorkbook)
{
    TfmKExcel* w = OpenSheet();
    ASSERT_NE(w, nullptr);
    w->SetCellText(0, 0, u"1"_s);
    // An empty file name is what the save dialog gives when it is cancelled.
    TfmKExcel::AskSaveFileName() = [](QWidget*) { return QString(); };
    {
        shell::test::TAnsweringBoxes boxes(IDCANCEL);
        // Cancel makes close return false, and the window has to stay usable for the second
        // attempt.
        EXPECT_FALSE(w->close());
        EXPECT_EQ(boxes.Texts, QStringList{u"Obsah dokumentu byl změněn, chcete uložit dokument"_s});
        EXPECT_FALSE(fmKExcel.isNull());
    }
    {
        shell::test::TAnsweringBoxes boxes(IDYES);
        // The answer is Yes but no file name follows; the window closes all the same, after asking
        // just once.
        EXPECT_TRUE(shell::CloseFormNow(w));
        EXPECT_EQ(boxes.Texts.size(), 1);
    }
    Flush();
    EXPECT_TRUE(fmKExcel.isNull());
}

// Formatting, borders, merges, hiding, sorting and the clipboard act on the
// selection and show in the grid.
TEST_P(KExcel, CommandsOverTheSelection)
{
    TfmKExcel* w = OpenSheet();
    ASSERT_NE(w, nullptr);
    // B2 to B4 get 3, 1 and 2, with r0, r1 and r2 beside them, so each label tells which row its
    // number came from.
    const QStringList values = {u"3"_s, u"1"_s, u"2"_s};
    for (int r = 0; r < 3; ++r) {
        w->SetCellText(1, r + 1, values[r]);
        w->SetCellText(2, r + 1, u"r%1"_s.arg(r));
    }
    // Sorting by the left column takes the rows along.
    w->Select(TSheetRange{1, 1, 3, 2});
    w->acSortAsc->trigger();
    EXPECT_EQ((QStringList{Text(w, 1, 1), Text(w, 2, 1), Text(w, 3, 1)}), (QStringList{u"1"_s, u"2"_s, u"3"_s}));
    // The 1 stood beside r1 before sorting, so r1 in the first row proves that whole rows moved.
    EXPECT_EQ(Text(w, 1, 2), u"r1"_s);
    // Leaves 3 and r0 in the first sorted row; the clipboard check further down relies on this.
    w->acSortDesc->trigger();
    EXPECT_EQ(Text(w, 1, 1), u"3"_s);
    // Bold and alignment through the toolbar, shown by the grid and the buttons.
    w->acBold->trigger();
    EXPECT_TRUE(w->Model()->data(w->Model()->index(2, 2), Qt::FontRole).value<QFont>().bold());
    w->Select(TSheetRange::Cell(3, 1));
    // The buttons follow the selection: this cell was in the range just made bold, so the button
    // is pressed.
    EXPECT_TRUE(w->acBold->isChecked());
    EXPECT_TRUE(w->acAlignRight->isChecked());  // a number, aligned by its content
    w->acAlignCenter->trigger();
    // The role also carries the vertical alignment, so the mask leaves the horizontal part for the
    // comparison.
    EXPECT_EQ(Qt::Alignment(w->Model()->data(w->Model()->index(3, 1), Qt::TextAlignmentRole).toInt()) &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);
    // The border preset 5 frames the range and draws its inner lines.
    w->Select(TSheetRange{1, 1, 3, 2});
    w->acBorderPresets[5]->trigger();
    // The model gives the left and the top line of a cell. A right edge is thus read as the left
    // line of the next column, and a bottom edge as the top line of the next row.
    const auto left = [w](int r, int c) {
        return w->Model()->data(w->Model()->index(r, c), TKSheetModel::LeftBorderRole).toInt();
    };
    const auto top = [w](int r, int c) {
        return w->Model()->data(w->Model()->index(r, c), TKSheetModel::TopBorderRole).toInt();
    };
    EXPECT_EQ(left(1, 1), lsThin);
    EXPECT_EQ(left(2, 2), lsThin);
    EXPECT_EQ(left(2, 3), lsThin);  // the right edge
    EXPECT_EQ(top(4, 1), lsThin);   // the bottom edge
    // This preset changes the outer frame to thick lines and leaves those between the cells alone.
    w->acBorderPresets[11]->trigger();
    EXPECT_EQ(left(1, 1), lsThick);
    EXPECT_EQ(left(2, 2), lsThin);  // inner lines kept
    // Merge and split; hidden rows leave the grid.
    w->Select(TSheetRange{5, 1, 5, 3});
    w->acMerge->trigger();
    // A merge over three columns shows as a span of 3 at its left cell, and splitting brings the
    // span back to 1.
    EXPECT_EQ(w->grSheet->columnSpan(5, 1), 3);
    w->acSplit->trigger();
    EXPECT_EQ(w->grSheet->columnSpan(5, 1), 1);
    w->Select(TSheetRange::Cell(2, 1));
    w->acHideRow->trigger();
    EXPECT_TRUE(w->grSheet->isRowHidden(2));
    // Showing a hidden row needs a selection that reaches across it, here rows 1 to 3 around the
    // hidden row 2.
    w->Select(TSheetRange{1, 1, 3, 1});
    w->acShowRow->trigger();
    EXPECT_FALSE(w->grSheet->isRowHidden(2));
    // Copy and paste: our own cells with their look and formulas moved.
    w->SetCellText(3, 1, u"=B2*2"_s);
    w->Select(TSheetRange{1, 1, 1, 3});
    w->acCopy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"3\tr0\t6"_s);
    w->Select(TSheetRange::Cell(7, 1));
    w->acPaste->trigger();
    EXPECT_EQ(Text(w, 7, 1), u"3"_s);
    // Pasting six rows lower moves the relative reference by six as well, from B2 to B8.
    EXPECT_EQ(w->Book().EditText(0, 7, 3), u"=B8*2"_s);
    EXPECT_TRUE(w->Model()->data(w->Model()->index(7, 1), Qt::FontRole).value<QFont>().bold());
    // Text of another program is read as typed.
    QGuiApplication::clipboard()->setText(u"1,5\t=A10+1\r\nxy\r\n"_s);
    // The text goes in from A10: the tab leads to B10 and the line break to A11. The formula in
    // B10 then reads the pasted 1,5 and gives 2,5.
    w->Select(TSheetRange::Cell(9, 0));
    const int steps = w->Book().UndoCount();
    w->acPaste->trigger();
    EXPECT_EQ(w->Book().Value(0, 9, 0), TSheetValue::FromNumber(1.5));
    EXPECT_EQ(Text(w, 9, 1), u"2,5"_s);
    EXPECT_EQ(Text(w, 10, 0), u"xy"_s);
    // Three cells were written, yet the paste is one step of the history.
    EXPECT_EQ(w->Book().UndoCount(), steps + 1);
}

// The insert/delete dialog in both variants: captions, the first option
// chosen, the kinds of the options.
TEST_P(KExcel, InsertDeleteDialog)
{
    struct Variant {
        bool insert;
        QString caption;
        QString sideways;
        QString vertical;
    };
    const Variant variants[] = {
        {true, u"Vložit objekt"_s, u"Buňka - posun doprava"_s, u"Buňka - posun dolů"_s},
        {false, u"Smazat objekt"_s, u"Buňka - posun doleva"_s, u"Buňka - posun nahoru"_s},
    };
    for (const Variant& v : variants) {
        // Built directly and only shown, without its own modal loop, so the test can go on reading
        // it.
        TfmKExcelProp dialog(v.insert);
        EXPECT_EQ(dialog.windowTitle(), v.caption);
        EXPECT_EQ(dialog.gbObjekt->title(), v.caption);
        EXPECT_EQ(dialog.rbDoprava->text(), v.sideways);
        EXPECT_EQ(dialog.rbDolu->text(), v.vertical);
        EXPECT_EQ(dialog.rbRadek->text(), u"Řádek"_s);
        EXPECT_EQ(dialog.rbSloupec->text(), u"Sloupec"_s);
        EXPECT_TRUE(dialog.rbDoprava->isChecked());
        EXPECT_EQ(dialog.Kind(), 0);
        dialog.show();
        Flush();
        EXPECT_FALSE(
            shell::test::SaveScreenshot(&dialog, v.insert ? u"TfmKExcelProp-vlozit"_s : u"TfmKExcelProp-smazat"_s)
                .isEmpty());
        // The option checked from the start comes last, so each turn of the loop really changes
        // the choice.
        const std::pair<QRadioButton*, int> kinds[] = {
            {dialog.rbDolu, 1}, {dialog.rbSloupec, 2}, {dialog.rbRadek, 3}, {dialog.rbDoprava, 0}};
        for (const auto& [button, kind] : kinds) {
            button->setChecked(true);
            EXPECT_EQ(dialog.Kind(), kind) << button->text().toStdString();
        }
    }
    // Through the window: whole rows inserted at the selection; Storno does nothing.
    TfmKExcel* w = OpenSheet();
    ASSERT_NE(w, nullptr);
    w->SetCellText(0, 0, u"a"_s);
    w->SetCellText(0, 1, u"b"_s);
    w->Select(TSheetRange::Cell(1, 0));
    WhenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<TfmKExcelProp*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->rbRadek->setChecked(true);
        dialog->btOK->click();
    });
    w->acInsertCells->trigger();
    EXPECT_TRUE(Text(w, 1, 0).isEmpty());
    // The inserted row pushed "b" from A2 to A3 and left A2 empty.
    EXPECT_EQ(Text(w, 2, 0), u"b"_s);
    // Each dialog needs its own callback, set before the command that opens it.
    WhenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<TfmKExcelProp*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->windowTitle(), u"Smazat objekt"_s);
        dialog->btStorno->click();
    });
    w->acDeleteCells->trigger();
    // After the cancelled dialog "b" must still be in A3.
    EXPECT_EQ(Text(w, 2, 0), u"b"_s);
}

// The view settings go to the window's section and come back with the
// window; reading them ticks the commands.
TEST_P(KExcel, ViewSettingsPersist)
{
    TfmKExcel* w = OpenSheet();
    ASSERT_NE(w, nullptr);
    // A default-constructed settings object has to equal what a new window shows, so the four
    // triggers below turn every tested setting away from its default.
    const TSheetViewSettings defaults;
    EXPECT_EQ(w->ViewSettings(), defaults);
    w->acGrid->trigger();
    w->acFormulas->trigger();
    w->acCaptions->trigger();
    w->acAutoRecalc->trigger();
    EXPECT_FALSE(w->grSheet->showGrid());
    EXPECT_TRUE(w->tbSheets->isHidden());
    const QString iniName = m_dir.filePath(u"user.ini"_s);
    {
        // This object ends with the block, after the settings are written out, so the second one
        // below reads them back from the file.
        TExIniFile ini(iniName);
        static_cast<TfmAbs*>(w)->WriteSettings(ini);
        ini.UpdateFile();
    }
    TExIniFile ini(iniName);
    const QString section = w->GetIniSection();
    // The fallback given to each ReadBool is the opposite of the expected value, so a key missing
    // from the file would fail the check.
    EXPECT_FALSE(ini.ReadBool(section, u"Grid"_s, true));
    EXPECT_TRUE(ini.ReadBool(section, u"Formulas"_s, false));
    EXPECT_FALSE(ini.ReadBool(section, u"Captions"_s, true));
    EXPECT_FALSE(ini.ReadBool(section, u"AutoRecalc"_s, true));
    // Puts the window back to its defaults, so that the state checked afterwards can come only
    // from reading the settings.
    w->SetViewSettings(defaults);
    EXPECT_TRUE(w->acGrid->isChecked());
    static_cast<TfmAbs*>(w)->ReadSettings(ini);
    EXPECT_FALSE(w->acGrid->isChecked());
    EXPECT_TRUE(w->acFormulas->isChecked());
    EXPECT_FALSE(w->acCaptions->isChecked());
    EXPECT_FALSE(w->acAutoRecalc->isChecked());
    // Ticking the commands is not enough: the workbook and the grid have to take over the read
    // values too.
    EXPECT_FALSE(w->Book().AutoRecalc());
    EXPECT_FALSE(w->grSheet->showGrid());
}

// The print renders the cells in use on A4 under the title.
TEST_P(KExcel, PrintRendersTheCellsUnderTheTitle)
{
    TfmKExcel* w = OpenSheet();
    ASSERT_NE(w, nullptr);
    w->SetCellText(1, 1, u"Vzdálenost"_s);
    w->SetCellText(1, 2, u"1234,5"_s);
    // Column 1, row index 80 is cell B81, far enough down that the sheet needs a second page.
    w->SetCellText(1, 80, u"konec"_s);
    // "Náhled tisku" shows the pages in the preview.
    bool previewed = false;
    WhenModal([&previewed](QWidget* modal) {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(modal);
        ASSERT_NE(preview, nullptr);
        previewed = true;
        EXPECT_EQ(preview->windowTitle(), u"Náhled tisku"_s);
        EXPECT_EQ(preview->printer()->pageLayout().pageSize().id(), QPageSize::A4);
        EXPECT_NEAR(preview->printer()->pageLayout().margins(QPageLayout::Millimeter).left(), 12.7, 0.01);
        // Closes the preview without printing; until then the trigger below does not return.
        preview->reject();
    });
    w->acPreview->trigger();
    Flush();
    EXPECT_TRUE(previewed);

    // The second half paints the pages into a PDF with the same paper and margins as the preview,
    // so that the printed text can be read back.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = m_dir.filePath(u"tisk.pdf"_s);
    printer.setOutputFileName(pdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(12.7, 12.7, 12.7, 12.7), QPageLayout::Millimeter);
    const int pages = PaintSheetPages(w->Book(), 0, printer, true, u"Sešit tabulkového kalkulátoru"_s);
    EXPECT_GE(pages, 2);
    QProcess text;
    // The dash sends the extracted text to standard output, where the test reads it.
    text.start(u"pdftotext"_s, {pdf, u"-"_s});
    if (!text.waitForFinished(20000) || text.exitCode() != 0)
        GTEST_SKIP() << "pdftotext is not available";
    const QString out = QString::fromUtf8(text.readAllStandardOutput());
    // The title has to stand on each page exactly once, so its count equals the number of pages
    // painted.
    EXPECT_EQ(out.count(u"Sešit tabulkového kalkulátoru"_s), pages);
    EXPECT_TRUE(out.contains(u"Vzdálenost"_s));
    EXPECT_TRUE(out.contains(u"1234,5"_s));
    EXPECT_TRUE(out.contains(u"konec"_s));
    EXPECT_TRUE(out.contains(u"Strana 2"_s));
}

}  // namespace
}  // namespace pelorn::office::test
