#include "office/forms/EFmSetupPivotField.h"
#include "office/forms/EKJizdy.h"
#include "office/forms/EfmDetailHodnoty.h"
#include "office/forms/EfmPivotGrid.h"

#include "data/QGDescriptions.h"
#include "data/QGRegisters.h"
#include "foundation/FStrUtils.h"
#include "foundation/forms/FDBGrids.h"
#include "ledger/forms/QLRegisterCommands.h"
#include "office/data/OfficeTestSupport.h"
#include "tests/data/DataTestSupport.h"
#include "office/forms/QKFormsCommands.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TMemTable.h"
#include "platform/db/Database.h"
#include "reports/data/QRepPrint.h"
#include "reports/data/QRepRun.h"
#include "reports/forms/QFPreview.h"
#include "reports/forms/QqrOutput.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QFAskTestSupport.h"
#include "framework/QFormServices.h"
#include "framework/QMainCommandRegistry.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace pelorn::office::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using shell::TfmAbs;
using shell::test::Flush;
using TPivotBoxes = shell::test::TAnsweringBoxes;
using shell::test::WhenModal;

// Takes what a grid report would print: the title, the columns asked for
// and the lines of its dataset as they are then.
class TGridReportRecorder : public reports::TReportOutput {
public:
    TGridReportRecorder() { reports::SetReportOutput(this); }
    ~TGridReportRecorder() override { reports::SetReportOutput(nullptr); }
    TGridReportRecorder(const TGridReportRecorder&) = delete;
    TGridReportRecorder& operator=(const TGridReportRecorder&) = delete;
    void Preview(reports::TReportRec&) override {}
    void Print(reports::TReportRec&, const QString&, int) override {}
    void WritePdf(reports::TReportRec&, const QString&) override {}
    void GridReport(reports::TReportRec& gridReport, dataset::TDataSet& dataSet, const QString& title, const QString&,
                    bool, const QString&) override
    {
        titles << title;
        columns.clear();
        for (const auto& c : gridReport.Run().GridColumns)
            columns << c.FieldName.toLower();
        lines.clear();
        for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
            QStringList line;
            for (int i = 0; i < dataSet.FieldCount(); ++i)
                line << dataSet.Fields(i)->AsString();
            lines.push_back(line);
        }
    }
    QStringList titles, columns;
    std::vector<QStringList> lines;
};

// The vehicle log with three trips of March and April 2008 and the
// analysis command installed, as the program's start installs it.
class KPivotGrid : public OfficeTest {
protected:
    void SetUp() override
    {
        OfficeTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_discrepancies = std::make_unique<TRecordedDiscrepancies>();
        m_main = std::make_unique<shell::test::TFakeMain>();
        m_main->Window.show();
        m_main->Window.activateWindow();
        (void)QTest::qWaitForWindowActive(&m_main->Window);
        // The general data with the field descriptions the program carries.
        if (!data::GeneralDatabasesSet()) {
            m_general = data::test::OpenGeneralLocalWithRegisters(m_generalDir.filePath(u"general.db"_s));
            ASSERT_NE(m_general, nullptr);
            data::SetGeneralDatabases(m_general.get(), &programDb());
        }
        // The trips' captions, as the company's opening gives them.
        data::ApplyFieldDescriptions(K().taJizdy, u"P"_s);
        ledger::RegisterLedgerRegisterCommands();
        RegisterOfficeKFormsCommands();
        InstallPivotGridCommand();
        AddTrip(u"AU1"_s, QDate(2008, 3, 3), 20, 12.5);
        AddTrip(u"AU2"_s, QDate(2008, 3, 4), 30);
        AddTrip(u"AU1"_s, QDate(2008, 4, 5), 40);
        AddTrip(u"AU1"_s, QDate(2008, 3, 20), 7, 3.25);
    }
    void TearDown() override
    {
        shell::TfmAbsDb::SetPivotGridCommand({});
        TfmKPivotGrid::AskExportFileName() = m_askFile;
        TfmKPivotGrid::OpenExportedFile() = m_openFile;
        if (m_main) {
            for (QMdiSubWindow* sub : m_main->Area->subWindowList())
                if (auto* form = qobject_cast<TfmAbs*>(sub->widget()))
                    shell::FreeForm(form);
            Flush();
            UnregisterOfficeKFormsCommands();
            for (const ledger::TLRegisterWindow& w : ledger::LedgerRegisterWindows()) {
                shell::RegisterAgendaCommand(*w.Agenda, {});
                ledger::RegisterModuleLForm(w.Agenda->FormClassName(), {});
            }
        }
        m_main.reset();
        m_discrepancies.reset();
        if (m_general) {
            data::SetGeneralDatabases(nullptr, nullptr);
            m_general.reset();
        }
        OfficeTest::TearDown();
    }
    TfmKJizdy* OpenLog()
    {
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
    // The pivot over the trips the vehicle log shows at its root (every
    // vehicle's) for double-entry books, not modal, with the
    // vehicles in rows, the month of the departure in columns and the
    // distance summed.
    std::unique_ptr<TfmKPivotGrid> MonthlyDistances()
    {
        if (!OpenLog())
            return nullptr;
        const QSet<QString> offered = PivotOfferedFields(data::GeneralLocalDb(), K().taJizdy.TableName(), u"P"_s);
        auto grid = std::make_unique<TfmKPivotGrid>(K().taJizdy, offered);
        TPivotLayout& layout = grid->Layout();
        EXPECT_TRUE(grid->MoveFieldToArea(layout.IndexOf(u"Vozidlo"_s), paRow));
        const int datum = layout.IndexOf(u"Datum"_s);
        layout.Fields()[size_t(datum)].groupInterval = pgMonth;
        EXPECT_TRUE(grid->MoveFieldToArea(datum, paColumn));
        EXPECT_TRUE(grid->MoveFieldToArea(layout.IndexOf(u"Vzdalenost"_s), paData));
        grid->show();
        Flush();
        return grid;
    }
    // The grid's texts, line by line.
    static std::vector<QStringList> GridTexts(const QTableWidget* grid)
    {
        std::vector<QStringList> out;
        for (int r = 0; r < grid->rowCount(); ++r) {
            QStringList line;
            for (int c = 0; c < grid->columnCount(); ++c)
                line << (grid->item(r, c) ? grid->item(r, c)->text() : QString());
            out.push_back(line);
        }
        return out;
    }
    static QStringList ListTexts(const QListWidget* list)
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }

    std::unique_ptr<shell::test::TFakeMain> m_main;
    std::unique_ptr<TRecordedDiscrepancies> m_discrepancies;
    QTemporaryDir m_generalDir;
    std::unique_ptr<db::Database> m_general;
    std::function<QString(QWidget*, const QString&)> m_askFile = TfmKPivotGrid::AskExportFileName();
    std::function<bool(const QString&)> m_openFile = TfmKPivotGrid::OpenExportedFile();
};

PELORN_DATA_BOTH_ENGINES(KPivotGrid);

// "Otevřít analytickou mřížku" in the local menu of the vehicle log opens
// the modal pivot over the log's trips: the field chooser lists the fields
// the descriptions offer, and fields dragged into the areas give the cells.
TEST_P(KPivotGrid, LocalMenuOpensThePivotOverTheTrips)
{
    TfmKJizdy* log = OpenLog();
    ASSERT_NE(log, nullptr);
    K().taJizdy.First();
    K().taJizdy.Next();
    const dataset::TBookmark before = K().taJizdy.GetBookmark();
    shell::TAbsDbMenu* menu = log->pmEditor();
    menu->UpdatePopupMenu();
    QAction* item = menu->Item(u"miOpenPivotGrid"_s);
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isVisible());
    EXPECT_TRUE(item->isEnabled());
    bool shown = false;
    WhenModal([&](QWidget* modal) {
        auto* grid = qobject_cast<TfmKPivotGrid*>(modal);
        ASSERT_NE(grid, nullptr);
        shown = true;
        EXPECT_EQ(grid->windowTitle(), u"Analytická mřížka"_s);
        // The chooser opens at once, sorted, with the offered fields only.
        EXPECT_TRUE(grid->pnChooser->isVisible());
        const QStringList chooser = ListTexts(grid->lwChooser);
        EXPECT_TRUE(chooser.contains(u"Vozidlo"_s));
        EXPECT_TRUE(chooser.contains(u"Vzdálenost"_s));
        EXPECT_TRUE(chooser.contains(u"Odjezd"_s));
        EXPECT_FALSE(chooser.contains(u"Násobek vzdálenosti"_s));  // described as not visible
        QStringList sorted = chooser;
        std::sort(sorted.begin(), sorted.end(),
                  [](const QString& a, const QString& b) { return db::compareCzech(a, b, true) < 0; });
        EXPECT_EQ(chooser, sorted);
        TPivotLayout& layout = grid->Layout();
        for (const auto& f : layout.Fields())
            EXPECT_EQ(f.area, paNone);
        grid->MoveFieldToArea(layout.IndexOf(u"Vozidlo"_s), paRow);
        const int datum = layout.IndexOf(u"Datum"_s);
        layout.Fields()[size_t(datum)].groupInterval = pgMonth;
        grid->MoveFieldToArea(datum, paColumn);
        grid->MoveFieldToArea(layout.IndexOf(u"Vzdalenost"_s), paData);
        grid->MoveFieldToArea(layout.IndexOf(u"Soukrome"_s), paFilter);
        EXPECT_EQ(ListTexts(grid->lwRows), QStringList{u"Vozidlo"_s});
        EXPECT_EQ(ListTexts(grid->lwColumns), QStringList{u"Odjezd"_s});
        EXPECT_EQ(ListTexts(grid->lwData), QStringList{u"Vzdálenost"_s});
        EXPECT_EQ(ListTexts(grid->lwFilter), QStringList{u"Soukromě"_s});
        EXPECT_FALSE(ListTexts(grid->lwChooser).contains(u"Vozidlo"_s));
        const std::vector<QStringList> expected = {
            {u"Odjezd"_s, u"3"_s, u"4"_s, u"Celkový součet"_s},
            {u"Vozidlo"_s, u"Vzdálenost"_s, u"Vzdálenost"_s, u"Vzdálenost"_s},
            {u"AU1"_s, u"27"_s, u"40"_s, u"67"_s},
            {u"AU2"_s, u"30"_s, QString(), u"30"_s},
            {u"Celkový součet"_s, u"57"_s, u"40"_s, u"97"_s},
        };
        EXPECT_EQ(GridTexts(grid->tgGrid), expected);
        grid->resize(1000, 600);
        Flush();
        EXPECT_FALSE(shell::test::SaveScreenshot(grid, u"TfmKPivotGrid"_s).isEmpty());
        grid->reject();
    });
    item->trigger();
    Flush();
    EXPECT_TRUE(shown);
    // The log stands on the trip it stood on.
    EXPECT_EQ(K().taJizdy.CompareBookmarks(K().taJizdy.GetBookmark(), before), 0);
}

// A double click on a data cell lists that cell's trips; a double click on
// a heading does nothing. The columns of the fields in an area show, the
// other offered fields' columns come from the titles' menu; under each
// numeric column the footer sums the rows the filter row keeps.
TEST_P(KPivotGrid, DoubleClickOnADataCellShowsItsRows)
{
    auto grid = MonthlyDistances();
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->tgGrid->item(2, 0)->text(), u"AU1"_s);
    ASSERT_EQ(grid->tgGrid->item(0, 1)->text(), u"3"_s);
    bool shown = false;
    WhenModal([&](QWidget* modal) {
        auto* detail = qobject_cast<TfmKDetailHodnoty*>(modal);
        ASSERT_NE(detail, nullptr);
        shown = true;
        EXPECT_EQ(detail->windowTitle(), u"Detail hodnoty"_s);
        EXPECT_TRUE(detail->grDetail->ReadOnly());
        QStringList km;
        for (detail->Data.First(); !detail->Data.Eof(); detail->Data.Next())
            km << detail->Data.FieldByName(u"Vzdalenost"_s)->AsString();
        km.sort();
        EXPECT_EQ(km, (QStringList{u"20"_s, u"7"_s}));
        EXPECT_EQ(detail->grDetail->model()->rowCount(), 2);
        auto columnOf = [detail](const QString& name) {
            for (int c = 0; c < detail->grDetail->ColumnCount(); ++c)
                if (detail->grDetail->ColumnField(c)->FieldName().compare(name, Qt::CaseInsensitive) == 0)
                    return c;
            return -1;
        };
        const int datum = columnOf(u"Datum"_s), vzdalenost = columnOf(u"Vzdalenost"_s), phm = columnOf(u"PHM"_s);
        ASSERT_GE(datum, 0);
        ASSERT_GE(vzdalenost, 0);
        ASSERT_GE(phm, 0);
        // Fields not offered have no column at all.
        EXPECT_LT(columnOf(u"caTamZpet"_s), 0);
        EXPECT_LT(columnOf(u"Filler"_s), 0);
        // The fields in an area show, the others wait in the menu.
        QStringList shownColumns;
        for (int c = 0; c < detail->grDetail->ColumnCount(); ++c)
            if (detail->ColumnShown(c))
                shownColumns << detail->grDetail->ColumnField(c)->FieldName().toLower();
        shownColumns.sort();
        EXPECT_EQ(shownColumns, (QStringList{u"datum"_s, u"vozidlo"_s, u"vzdalenost"_s}));
        // The footer: the sum under the numeric column, nothing under a date.
        EXPECT_EQ(detail->FooterText(vzdalenost), u"27"_s);
        EXPECT_EQ(detail->FooterText(datum), QString());
        EXPECT_FALSE(detail->lbSums[size_t(phm)]->isVisible());
        // The filter row: a field over each column, under the prompt until used.
        EXPECT_EQ(detail->lbFilterPrompt->text(), u"Kliknutím zde definujete filtr"_s);
        EXPECT_TRUE(detail->lbFilterPrompt->isVisible());
        ASSERT_EQ(int(detail->edFilters.size()), detail->grDetail->ColumnCount());
        ASSERT_EQ(int(detail->lbSums.size()), detail->grDetail->ColumnCount());
        // The titles' menu brings the fuel's column with its sum.
        QMenu* menu = detail->PrepareColumnMenu();
        QAction* fuelEntry = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->text() == detail->grDetail->ColumnField(phm)->DisplayLabel())
                fuelEntry = a;
            if (a->text() == u"Vzdálenost"_s) {
                EXPECT_TRUE(a->isChecked());
            }
        }
        ASSERT_NE(fuelEntry, nullptr);
        EXPECT_FALSE(fuelEntry->isChecked());
        fuelEntry->trigger();
        Flush();
        EXPECT_TRUE(detail->ColumnShown(phm));
        EXPECT_EQ(detail->FooterText(phm), u"15,75"_s);
        // Each filter field stands over its column, each sum under it.
        const QHeaderView* header = detail->grDetail->horizontalHeader();
        for (int c : {datum, vzdalenost, phm}) {
            detail->grDetail->scrollTo(detail->grDetail->model()->index(0, c));
            Flush();
            const int headerX = header->mapTo(detail, QPoint(header->sectionViewportPosition(c), 0)).x();
            for (QWidget* cell : {static_cast<QWidget*>(detail->edFilters[size_t(c)]),
                                  static_cast<QWidget*>(detail->lbSums[size_t(c)])}) {
                ASSERT_TRUE(cell->isVisible()) << c;
                EXPECT_EQ(cell->mapTo(detail, QPoint(0, 0)).x(), headerX) << c;
                EXPECT_EQ(cell->width(), header->sectionSize(c)) << c;
            }
        }
        EXPECT_GT(detail->lbSums[size_t(vzdalenost)]->mapTo(detail, QPoint(0, 0)).y(),
                  detail->grDetail->mapTo(detail, QPoint(0, detail->grDetail->height() - 1)).y());
        // The date's field keeps the later departure; the sums follow.
        QString later;
        for (detail->Data.First(); !detail->Data.Eof(); detail->Data.Next())
            if (detail->Data.FieldByName(u"Vzdalenost"_s)->AsString() == u"7"_s)
                later = detail->Data.FieldByName(u"Datum"_s)->DisplayText();
        ASSERT_FALSE(later.isEmpty());
        detail->edFilters[size_t(datum)]->setText(later);
        Flush();
        EXPECT_FALSE(detail->lbFilterPrompt->isVisible());
        EXPECT_EQ(detail->grDetail->model()->rowCount(), 1);
        EXPECT_EQ(detail->FooterText(vzdalenost), u"7"_s);
        EXPECT_EQ(detail->FooterText(phm), u"3,25"_s);
        // The filter made the grid's rows afresh: the hidden columns stay hidden.
        EXPECT_FALSE(detail->ColumnShown(columnOf(u"Poznamka"_s)));
        EXPECT_TRUE(detail->ColumnShown(phm));
        EXPECT_FALSE(shell::test::SaveScreenshot(detail, u"TfmKDetailHodnotyFiltr"_s).isEmpty());
        // A second column's text narrows the rows the first kept: 20 is the other trip's.
        detail->edFilters[size_t(vzdalenost)]->setText(u"20"_s);
        Flush();
        EXPECT_EQ(detail->grDetail->model()->rowCount(), 0);
        EXPECT_TRUE(detail->lbEmpty->isVisible());
        EXPECT_EQ(detail->FooterText(vzdalenost), u"0"_s);
        // Hiding the date's column drops its filter text: the other trip is back.
        detail->SetColumnShown(datum, false);
        Flush();
        EXPECT_TRUE(detail->edFilters[size_t(datum)]->text().isEmpty());
        EXPECT_FALSE(detail->edFilters[size_t(datum)]->isVisible());
        EXPECT_FALSE(detail->lbSums[size_t(datum)]->isVisible());
        EXPECT_EQ(detail->grDetail->model()->rowCount(), 1);
        EXPECT_EQ(detail->FooterText(vzdalenost), u"20"_s);
        EXPECT_EQ(detail->FooterText(phm), u"12,5"_s);
        // "Náhled tisku" prints the rows kept in the columns shown, in their order.
        {
            TGridReportRecorder printed;
            detail->PreviewGrid();
            EXPECT_EQ(printed.titles, QStringList{u"Sestava detailu"_s});
            EXPECT_EQ(printed.lines.size(), 1u);
            QStringList columns;
            for (int visual = 0; visual < header->count(); ++visual)
                if (detail->ColumnShown(header->logicalIndex(visual)))
                    columns << detail->grDetail->ColumnField(header->logicalIndex(visual))->FieldName().toLower();
            EXPECT_EQ(printed.columns, columns);
            EXPECT_TRUE(printed.columns.contains(u"phm"_s));
            EXPECT_FALSE(printed.columns.contains(u"datum"_s));
        }
        detail->edFilters[size_t(vzdalenost)]->clear();
        detail->SetColumnShown(datum, true);
        Flush();
        EXPECT_EQ(detail->grDetail->model()->rowCount(), 2);
        EXPECT_EQ(detail->FooterText(vzdalenost), u"27"_s);
        // The last column shown cannot be hidden from the menu.
        for (int c = 0; c < detail->grDetail->ColumnCount(); ++c)
            if (c != vzdalenost)
                detail->SetColumnShown(c, false);
        for (QAction* a : detail->PrepareColumnMenu()->actions())
            EXPECT_EQ(a->isEnabled(), a->text() != u"Vzdálenost"_s) << a->text().toStdString();
        for (int c : {datum, phm, columnOf(u"Vozidlo"_s)})
            detail->SetColumnShown(c, true);
        Flush();
        EXPECT_FALSE(shell::test::SaveScreenshot(detail, u"TfmKDetailHodnoty"_s).isEmpty());
        detail->reject();
    });
    EXPECT_TRUE(grid->ShowCellDetail(2, 1));
    Flush();
    EXPECT_TRUE(shown);
    // Headings are no data cells: nothing comes up.
    for (const auto& [row, column] : {std::pair{0, 1}, std::pair{1, 2}, std::pair{2, 0}})
        EXPECT_FALSE(grid->ShowCellDetail(row, column)) << row << "," << column;
}

// The settings dialog of a data field: "Průměr" confirmed with Yes gives the
// average and the caption " (prům)"; "Součet" confirmed with No leaves the
// average, with the caption still normalised.
TEST_P(KPivotGrid, SettingsOfADataFieldApplyOnlyAfterYes)
{
    auto grid = MonthlyDistances();
    ASSERT_NE(grid, nullptr);
    const int km = grid->Layout().IndexOf(u"Vzdalenost"_s);
    grid->Layout().Fields()[size_t(km)].caption = u"Vzdálenost (max) (x)"_s;
    TPivotBoxes yes(IDYES);
    WhenModal([&](QWidget* modal) {
        auto* setup = qobject_cast<TfmSetupPivotField*>(modal);
        ASSERT_NE(setup, nullptr);
        EXPECT_EQ(setup->windowTitle(), u"Vlastnosti (Vzdálenost (max) (x))"_s);
        // An integer in the data area: the summaries, no sorting or grouping.
        EXPECT_TRUE(setup->rbSoucet->isChecked());
        EXPECT_TRUE(setup->rbPrumer->isEnabled());
        EXPECT_TRUE(setup->rbPocet->isEnabled());
        EXPECT_FALSE(setup->rbVzestupne->isEnabled());
        EXPECT_FALSE(setup->seTop->isEnabled());
        EXPECT_FALSE(setup->gbGroup->isEnabled());
        EXPECT_FALSE(shell::test::SaveScreenshot(setup, u"TfmSetupPivotField"_s).isEmpty());
        setup->rbPrumer->setChecked(true);
        setup->btPotvrdit->click();
    });
    EXPECT_TRUE(grid->EditPivotFieldSettings(km));
    EXPECT_EQ(yes.Captions, QStringList{u"Analytická mřížka"_s});
    EXPECT_TRUE(yes.Texts.value(0).startsWith(u"Pokud jste provedli změnu nastavení údaje"_s));
    EXPECT_EQ(grid->Layout().Fields()[size_t(km)].caption, u"Vzdálenost (prům)"_s);
    EXPECT_EQ(grid->Layout().Fields()[size_t(km)].summaryKind, int(psAverage));
    EXPECT_EQ(grid->tgGrid->item(2, 1)->text(), u"13,5"_s);  // AU1 in March: (20 + 7) / 2

    yes.Answer = IDNO;
    WhenModal([&](QWidget* modal) {
        auto* setup = qobject_cast<TfmSetupPivotField*>(modal);
        ASSERT_NE(setup, nullptr);
        EXPECT_TRUE(setup->rbPrumer->isChecked());
        setup->rbSoucet->setChecked(true);
        setup->btPotvrdit->click();
    });
    EXPECT_FALSE(grid->EditPivotFieldSettings(km));
    EXPECT_EQ(grid->Layout().Fields()[size_t(km)].summaryKind, int(psAverage));
    EXPECT_EQ(grid->Layout().Fields()[size_t(km)].caption, u"Vzdálenost (prům)"_s);
    EXPECT_EQ(grid->tgGrid->item(2, 1)->text(), u"13,5"_s);

    // A date in the column area: sorting and the date groupings.
    const int datum = grid->Layout().IndexOf(u"Datum"_s);
    WhenModal([&](QWidget* modal) {
        auto* setup = qobject_cast<TfmSetupPivotField*>(modal);
        ASSERT_NE(setup, nullptr);
        EXPECT_TRUE(setup->rbVzestupne->isChecked());
        EXPECT_TRUE(setup->rbGroupDates[5]->isChecked());  // the month
        EXPECT_FALSE(setup->rbGroupFirstChar->isEnabled());
        EXPECT_TRUE(setup->seTop->isEnabled());
        EXPECT_FALSE(setup->rbSoucet->isEnabled());
        setup->rbSestupne->setChecked(true);
        setup->btPotvrdit->click();
    });
    yes.Answer = IDYES;
    EXPECT_TRUE(grid->EditPivotFieldSettings(datum));
    EXPECT_EQ(grid->tgGrid->item(0, 1)->text(), u"4"_s);
    EXPECT_EQ(grid->tgGrid->item(0, 2)->text(), u"3"_s);
}

// The grid's headings and captions pop up the field menu of their field;
// data cells, totals' captions and the grand total have none.
TEST_P(KPivotGrid, GridHeadingsOfferTheMenuOfTheirField)
{
    auto grid = MonthlyDistances();
    ASSERT_NE(grid, nullptr);
    TPivotLayout& layout = grid->Layout();
    const int vozidlo = layout.IndexOf(u"Vozidlo"_s), datum = layout.IndexOf(u"Datum"_s),
              vzdalenost = layout.IndexOf(u"Vzdalenost"_s);
    // Odjezd | 3 | 4 | Celkový součet; Vozidlo | Vzdálenost ×3; AU1; AU2; Celkový součet.
    const struct {
        int row, column, field;
    } cases[] = {
        {0, 0, datum},      {0, 1, datum},      {0, 2, datum},   {0, 3, -1},      {1, 0, vozidlo},
        {1, 1, vzdalenost}, {1, 3, vzdalenost}, {2, 0, vozidlo}, {3, 0, vozidlo}, {4, 0, -1},
        {2, 1, -1},         {4, 3, -1},         {9, 0, -1},      {-1, 0, -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(grid->FieldAtCell(c.row, c.column), c.field) << c.row << "," << c.column;
    // Folded, a group's total stands alone: its caption has no field, the
    // inner field's heading of another group has.
    ASSERT_TRUE(grid->MoveFieldToArea(datum, paRow));
    ASSERT_TRUE(grid->ToggleGroupAt(2, 0));
    ASSERT_EQ(grid->tgGrid->item(1, 0)->text(), u"▸ AU1 Celkem"_s);
    EXPECT_EQ(grid->FieldAtCell(1, 0), -1);
    ASSERT_EQ(grid->tgGrid->item(2, 1)->text(), u"3"_s);
    EXPECT_EQ(grid->FieldAtCell(2, 0), vozidlo);
    EXPECT_EQ(grid->FieldAtCell(2, 1), datum);
    // A right click on a caption brings the menu of that field.
    const QRect cell = grid->tgGrid->visualRect(grid->tgGrid->model()->index(0, 2));
    emit grid->tgGrid->customContextMenuRequested(cell.center());
    Flush();
    EXPECT_TRUE(grid->FieldMenu()->isVisible());
    EXPECT_EQ(grid->miNastaveni->text(), u"Nastavení údaje (Vzdálenost)"_s);
    EXPECT_TRUE(grid->miNastaveni->isVisible());
    grid->FieldMenu()->hide();
}

// The field menu by the field's place: no move right for the last field of
// an area, no settings in the filter area or away from a field.
TEST_P(KPivotGrid, FieldMenuFollowsThePlaceOfTheField)
{
    auto grid = MonthlyDistances();
    ASSERT_NE(grid, nullptr);
    TPivotLayout& layout = grid->Layout();
    const int ridic = layout.IndexOf(u"Ridic"_s);
    ASSERT_TRUE(grid->MoveFieldToArea(ridic, paRow));
    const int vozidlo = layout.IndexOf(u"Vozidlo"_s);
    const struct {
        const char* what;
        int field;
        bool first, last, left, right, settings;
        const char* settingsText;
    } cases[] = {
        {"first of two rows", vozidlo, false, true, false, true, true, "Nastavení údaje (Vozidlo)"},
        {"last of two rows", ridic, true, false, true, false, true, "Nastavení údaje (Řidič)"},
        {"anything else", -1, false, false, false, false, false, "Nastavení údaje ()"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        grid->PrepareFieldMenu(c.field);
        EXPECT_EQ(grid->miNaPocatek->isEnabled(), c.first);
        EXPECT_EQ(grid->miNaKonec->isEnabled(), c.last);
        EXPECT_EQ(grid->miVlevo->isEnabled(), c.left);
        EXPECT_EQ(grid->miVpravo->isEnabled(), c.right);
        EXPECT_EQ(grid->miNastaveni->isVisible(), c.settings);
        EXPECT_EQ(grid->miSeparator->isVisible(), c.settings);
        EXPECT_EQ(grid->miNastaveni->text(), QString::fromUtf8(c.settingsText));
    }
    grid->MoveFieldToArea(ridic, paFilter);
    grid->PrepareFieldMenu(ridic);
    EXPECT_FALSE(grid->miNastaveni->isVisible());
    // "Přesun na počátek" through the menu reorders the rows.
    grid->MoveFieldToArea(ridic, paRow);
    grid->PrepareFieldMenu(ridic);
    grid->miNaPocatek->trigger();
    EXPECT_EQ(ListTexts(grid->lwRows), (QStringList{u"Řidič"_s, u"Vozidlo"_s}));
    grid->PrepareFieldMenu(ridic);
    grid->miSkrytPole->trigger();
    EXPECT_EQ(ListTexts(grid->lwRows), QStringList{u"Vozidlo"_s});
}

// A field in the filter area keeps the values ticked in its list; a list
// with no value ticked cannot be confirmed.
TEST_P(KPivotGrid, FilterFieldKeepsTheTickedValues)
{
    auto grid = MonthlyDistances();
    ASSERT_NE(grid, nullptr);
    const int vozidlo = grid->Layout().IndexOf(u"Vozidlo"_s);
    ASSERT_TRUE(grid->MoveFieldToArea(vozidlo, paFilter));
    EXPECT_EQ(GridTexts(grid->tgGrid).back(), (QStringList{u"Celkový součet"_s, u"57"_s, u"40"_s, u"97"_s}));
    WhenModal([&](QWidget* modal) {
        auto* list = modal->findChild<QListWidget*>(u"lwValues"_s);
        auto* ok = modal->findChild<QPushButton*>(u"btOK"_s);
        ASSERT_NE(list, nullptr);
        ASSERT_NE(ok, nullptr);
        ASSERT_EQ(ListTexts(list), (QStringList{u"AU1"_s, u"AU2"_s}));
        list->item(0)->setCheckState(Qt::Unchecked);
        list->item(1)->setCheckState(Qt::Unchecked);
        EXPECT_FALSE(ok->isEnabled());
        list->item(0)->setCheckState(Qt::Checked);
        EXPECT_TRUE(ok->isEnabled());
        EXPECT_FALSE(shell::test::SaveScreenshot(modal, u"TfmKPivotGrid-filter"_s).isEmpty());
        ok->click();
    });
    EXPECT_TRUE(grid->EditFilterValues(vozidlo));
    EXPECT_EQ(GridTexts(grid->tgGrid).back(), (QStringList{u"Celkový součet"_s, u"27"_s, u"40"_s, u"67"_s}));
    // The printout names the filter field and the value it keeps above the grid.
    {
        TGridReportRecorder printed;
        grid->PreviewGrid();
        std::vector<QStringList> expected = GridTexts(grid->tgGrid);
        const int width = int(expected.front().size());
        QStringList filter{u"Vozidlo"_s, u"AU1"_s}, gap{QString()};
        while (filter.size() < width)
            filter << QString();
        while (gap.size() < width)
            gap << QString();
        expected.insert(expected.begin(), {filter, gap});
        EXPECT_EQ(printed.lines, expected);
    }
    // Only a field in the filter area has values to keep.
    EXPECT_FALSE(grid->EditFilterValues(grid->Layout().IndexOf(u"Vzdalenost"_s)));
}

// Where a preview's first page is printed: the outermost edges of its
// items in millimetres, and the window's caption.
struct TPreviewPage {
    QString caption;
    double left = 1e9, top = 1e9, right = -1, bottom = -1;
};
// The report engine's output that keeps the pages of the grid report it
// previewed.
class TPageKeeper : public reports::qr::TQrReportOutput {
public:
    void GridReport(reports::TReportRec& gridReport, dataset::TDataSet& dataSet, const QString& title,
                    const QString& emptyText, bool preview, const QString& printer) override
    {
        TQrReportOutput::GridReport(gridReport, dataSet, title, emptyText, preview, printer);
        pages = Produce(gridReport);
    }
    std::vector<reports::qr::TQrPage> pages;
};
// Runs a preview through the report engine and takes what its window shows.
TPreviewPage PreviewedPage(const std::function<void()>& preview)
{
    TPageKeeper output;
    reports::SetReportOutput(&output);
    auto restore = qScopeGuard([] {
        for (reports::TfmPreview* open : reports::OpenPreviews())
            shell::FreeForm(open);
        reports::SetReportOutput(nullptr);
    });
    preview();
    Flush();
    TPreviewPage page;
    const QList<reports::TfmPreview*> open = reports::OpenPreviews();
    EXPECT_EQ(open.size(), 1);
    if (open.size() != 1 || output.pages.empty())
        return page;
    page.caption = open.first()->windowTitle();
    for (const auto& item : output.pages.front().Items) {
        page.left = std::min(page.left, std::min(item.X, item.X + item.Width));
        page.top = std::min(page.top, std::min(item.Y, item.Y + item.Height));
        page.right = std::max(page.right, std::max(item.X, item.X + item.Width));
        page.bottom = std::max(page.bottom, std::max(item.Y, item.Y + item.Height));
    }
    return page;
}

// The grid's preview is captioned "Náhled mřížky" and prints, as the
// detail's does, within right and bottom margins of 12.7 mm with the page
// header 6.35 mm below the edge; any other grid report keeps the report's
// caption and the printer's margins (10 mm without settings).
TEST_P(KPivotGrid, PreviewsHaveTheirCaptionAndMargins)
{
    auto grid = MonthlyDistances();
    ASSERT_NE(grid, nullptr);
    struct Case {
        const char* name;
        std::function<void()> preview;
        QString caption;
        double top, right;
    };
    dataset::TMemTable other;
    PivotTableToDataSet({{u"Vozidlo"_s, u"Km"_s}, {u"AU1"_s, u"27"_s}}, other);
    const std::vector<Case> cases = {
        {"grid", [&grid] { grid->PreviewGrid(); }, u"Náhled mřížky"_s, 6.35, 210 - 12.7},
        {"detail",
         [&grid] {
             WhenModal([](QWidget* modal) {
                 auto* detail = qobject_cast<TfmKDetailHodnoty*>(modal);
                 ASSERT_NE(detail, nullptr);
                 detail->PreviewGrid();
                 detail->reject();
             });
             EXPECT_TRUE(grid->ShowCellDetail(2, 1));
         },
         u"Náhled - Sestava detailu"_s, 6.35, 210 - 12.7},
        {"other grid", [&other] { reports::PrintGridAutoReport(other, u"Jiná sestava"_s, u"Žádná data"_s, true); },
         u"Náhled - Jiná sestava"_s, 10, 210 - 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TPreviewPage page = PreviewedPage(c.preview);
        EXPECT_EQ(page.caption, c.caption);
        // The page header starts at the top margin; the lines of the
        // header and the footer reach the right margin.
        EXPECT_GE(page.top, c.top - 0.01);
        EXPECT_LT(page.top, c.top + 2);
        EXPECT_NEAR(page.right, c.right, 0.01);
        EXPECT_LE(page.bottom, 297 - (c.top == 10 ? 10 : 12.7) + 0.01);
    }
}

// A click on the heading of an outer group folds it to its total and
// unfolds it again, on rows and on columns; a folded grid's cells still
// show their own rows, and the export still writes every group.
TEST_P(KPivotGrid, GroupsFoldToTheirTotals)
{
    auto grid = MonthlyDistances();
    ASSERT_NE(grid, nullptr);
    TPivotLayout& layout = grid->Layout();
    const int vozidlo = layout.IndexOf(u"Vozidlo"_s), datum = layout.IndexOf(u"Datum"_s);
    ASSERT_TRUE(grid->MoveFieldToArea(datum, paRow));
    auto column = [&grid](int c, int from) {
        QStringList out;
        for (int r = from; r < grid->tgGrid->rowCount(); ++r)
            out << (grid->tgGrid->item(r, c) ? grid->tgGrid->item(r, c)->text() : QString());
        return out;
    };
    const QStringList open = {u"▾ AU1"_s, u"AU1"_s, u"AU1 Celkem"_s, u"▾ AU2"_s, u"AU2 Celkem"_s, u"Celkový součet"_s};
    EXPECT_EQ(column(0, 1), open);
    EXPECT_EQ(column(2, 1), (QStringList{u"27"_s, u"40"_s, u"67"_s, u"30"_s, u"30"_s, u"97"_s}));
    // The innermost field, the grand total and the data cells do not fold.
    for (const auto& [row, col] : {std::pair{1, 1}, std::pair{6, 0}, std::pair{1, 2}, std::pair{0, 0}})
        EXPECT_FALSE(grid->ToggleGroupAt(row, col)) << row << "," << col;
    // Any heading of the group folds it: here its second month's.
    EXPECT_TRUE(grid->ToggleGroupAt(2, 0));
    EXPECT_EQ(column(0, 1), (QStringList{u"▸ AU1 Celkem"_s, u"▾ AU2"_s, u"AU2 Celkem"_s, u"Celkový součet"_s}));
    EXPECT_EQ(column(2, 1), (QStringList{u"67"_s, u"30"_s, u"30"_s, u"97"_s}));
    EXPECT_FALSE(shell::test::SaveScreenshot(grid.get(), u"TfmKPivotGrid-sbaleno"_s).isEmpty());
    // The preview prints the grid as it shows: the folded group by its total.
    {
        TGridReportRecorder printed;
        grid->PreviewGrid();
        EXPECT_EQ(printed.titles, QStringList{u"Analytická mřížka"_s});
        EXPECT_EQ(printed.lines, GridTexts(grid->tgGrid));
        ASSERT_GE(printed.lines.size(), 2u);
        EXPECT_EQ(printed.lines[1].front(), u"▸ AU1 Celkem"_s);
    }
    // The folded total's cell holds the group's three trips.
    int shownRows = -1;
    WhenModal([&](QWidget* modal) {
        auto* detail = qobject_cast<TfmKDetailHodnoty*>(modal);
        ASSERT_NE(detail, nullptr);
        shownRows = detail->grDetail->model()->rowCount();
        detail->reject();
    });
    EXPECT_TRUE(grid->ShowCellDetail(1, 2));
    Flush();
    EXPECT_EQ(shownRows, 3);
    // The export writes every group.
    QTemporaryDir dir;
    const QString chosen = dir.filePath(u"sbaleno.txt"_s);
    TfmKPivotGrid::AskExportFileName() = [&chosen](QWidget*, const QString&) { return chosen; };
    {
        TPivotBoxes boxes(IDNO);
        grid->ExportGrid();
    }
    QFile exported(chosen);
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    EXPECT_EQ(exported.readAll(), PivotToText(*layout.Result()));
    EXPECT_EQ(layout.Result()->Rows().size(), 6u);
    // A Refresh keeps the fold; a second click unfolds.
    grid->Reload();
    EXPECT_EQ(column(0, 1).front(), u"▸ AU1 Celkem"_s);
    EXPECT_TRUE(grid->ToggleGroupAt(1, 0));
    EXPECT_EQ(column(0, 1), open);

    // Columns: the vehicles over the months. Moving fields forgets the folds.
    EXPECT_TRUE(grid->ToggleGroupAt(1, 0));
    ASSERT_TRUE(grid->MoveFieldToArea(vozidlo, paColumn));
    ASSERT_TRUE(grid->MoveFieldToArea(datum, paColumn));
    EXPECT_TRUE(grid->RowFolds().empty());
    auto header = [&grid]() {
        QStringList out;
        for (int c = 1; c < grid->tgGrid->columnCount(); ++c)
            out << (grid->tgGrid->item(0, c) ? grid->tgGrid->item(0, c)->text() : QString());
        return out;
    };
    EXPECT_EQ(header(), open);
    EXPECT_FALSE(grid->ToggleGroupAt(1, 1));  // the months
    EXPECT_TRUE(grid->ToggleGroupAt(0, 2));
    EXPECT_EQ(header(), (QStringList{u"▸ AU1 Celkem"_s, u"▾ AU2"_s, u"AU2 Celkem"_s, u"Celkový součet"_s}));
    EXPECT_EQ(grid->ColumnFolds().size(), 1u);
    EXPECT_EQ(grid->tgGrid->item(3, 1)->text(), u"67"_s);
    {
        TGridReportRecorder printed;
        grid->PreviewGrid();
        EXPECT_EQ(printed.lines, GridTexts(grid->tgGrid));
        ASSERT_FALSE(printed.lines.empty());
        EXPECT_EQ(printed.lines[0].mid(1), header());
    }
    EXPECT_TRUE(grid->ToggleGroupAt(0, 1));
    EXPECT_EQ(header(), open);
}

// The export writes the format of the name's extension, whatever its case;
// No to the overwrite question keeps the old file.
TEST_P(KPivotGrid, ExportWritesTheFormatOfTheExtension)
{
    auto grid = MonthlyDistances();
    ASSERT_NE(grid, nullptr);
    const TPivotResult& result = *grid->Layout().Result();
    QTemporaryDir dir;
    QString chosen;
    QString suggested;
    TfmKPivotGrid::AskExportFileName() = [&](QWidget*, const QString& s) {
        suggested = s;
        return chosen;
    };
    QStringList opened;
    TfmKPivotGrid::OpenExportedFile() = [&](const QString& f) {
        opened << f;
        return true;
    };
    TPivotBoxes boxes(IDYES);
    auto read = [](const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    chosen = dir.filePath(u"mřížka.TXT"_s);
    grid->ExportGrid();
    EXPECT_TRUE(suggested.endsWith(u"/Pelorn_AT"_s)) << suggested.toStdString();
    EXPECT_EQ(read(chosen), PivotToText(result));
    EXPECT_EQ(boxes.Captions, QStringList{u"Potvrzení uložení souboru"_s});
    EXPECT_EQ(opened, QStringList{chosen});

    chosen = dir.filePath(u"a.Xml"_s);
    grid->ExportGrid();
    EXPECT_EQ(read(chosen), PivotToXml(result));
    const QString xmllint = QStandardPaths::findExecutable(u"xmllint"_s);
    ASSERT_FALSE(xmllint.isEmpty());
    QProcess lint;
    lint.start(xmllint, {u"--noout"_s, chosen});
    ASSERT_TRUE(lint.waitForFinished());
    EXPECT_EQ(lint.exitCode(), 0);

    chosen = dir.filePath(u"a.html"_s);
    grid->ExportGrid();
    EXPECT_EQ(read(chosen), PivotToHtml(result, u"Analytická mřížka"_s));

    chosen = dir.filePath(u"a.xlsx"_s);
    grid->ExportGrid();
    EXPECT_TRUE(read(chosen).startsWith("PK\x03\x04"));

    // The file exists: No keeps it as it was, and nothing is opened.
    boxes.Answer = IDNO;
    boxes.Captions.clear();
    opened.clear();
    chosen = dir.filePath(u"mřížka.TXT"_s);
    ASSERT_TRUE(QFile::remove(chosen));
    {
        QFile old(chosen);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    grid->ExportGrid();
    EXPECT_EQ(read(chosen), QByteArray("old"));
    EXPECT_EQ(boxes.Captions, QStringList{u"Uložit jako"_s});
    EXPECT_TRUE(opened.isEmpty());

    // Cancelled in the dialog: nothing at all.
    boxes.Captions.clear();
    chosen.clear();
    grid->ExportGrid();
    EXPECT_TRUE(boxes.Captions.isEmpty());
}

// Only a table opens the pivot: another dataset gets a message and no window.
TEST_P(KPivotGrid, ADataSetThatIsNoTableGetsAMessage)
{
    dataset::TMemTable memory;
    memory.AddFieldDef(u"A"_s, dataset::TFieldType::ftInteger);
    memory.Open();
    dataset::TDataSource source(&memory);
    TPivotBoxes boxes(IDOK);
    OpenPivotForDataSet(nullptr, &source, u"P"_s);
    Flush();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(boxes.Texts, QStringList{u"Analytickou mřížku lze otevřít jen nad tabulkou."_s});
    // Without a data source nothing happens.
    OpenPivotForDataSet(nullptr, nullptr, u"P"_s);
    EXPECT_EQ(boxes.Texts.size(), 1);
}

}  // namespace
}  // namespace pelorn::office::test
