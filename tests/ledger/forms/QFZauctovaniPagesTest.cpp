/*
 * Checks the link between a document window and its two posting pages, one in the header and one
 * in an extra panel. The window keeps an entry for each page, through which it passes on colours,
 * highlighting and interface mode, finds the grid of a data source and offers a page's table to
 * reports. CreateZauctovaniPage fills or replaces an entry and FreeZauctovaniPage empties it, so
 * the tests look at the entries after each step.
 */
#include "ledger/forms/QFZauctovani.h"

#include "LedgerFormsTestSupport.h"

#include "foundation/forms/FDBGrids.h"
#include "framework/QFColors.h"
#include "framework/QReportTables.h"

#include <gtest/gtest.h>

namespace pelorn::ledger::test {
namespace {

using shell::test::Flush;

// The document window with its header page, and a second page for items.
class PostingPages : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell::test::SetTestIniFileName(ini.FileName());
        main.Window.show();
        form = shell::CreateForm<TfmCIntDokl>(data);
        // The second page lives in a panel inside the window, so TearDown frees that page before
        // the window.
        panel2 = new QWidget(form->DetailPanel());
        items = CreateZauctovaniPage(form, nullptr, panel2, {}, QStringLiteral("ID"), &data.dsDoklady);
        Flush();
    }
    void TearDown() override
    {
        FreeZauctovaniPage(items);
        shell::FreeForm(form);
        Flush();
    }

    // SetUp passes data to the window, and TearDown frees the window before these members are
    // destroyed.
    shell::test::TFakeMain main;
    shell::test::TTestIni ini;
    TLedgerDocData data;
    shell::test::TRecordingBoxes boxes;
    TfmCIntDokl* form = nullptr;
    QWidget* panel2 = nullptr;
    TfmZauctovani* items = nullptr;
};

TEST_F(PostingPages, TheWindowKnowsItsPagesAndPassesItsColoursOn)
{
    ASSERT_EQ(form->FPostingPage1.data(), form->Page);
    ASSERT_EQ(form->FPostingPage2.data(), items);
    using shell::TfmAbs;
    // Each row pairs a setter with its getter as member pointers, so one loop can run the same
    // check on the window and on both pages.
    struct Colour {
        const char* name;
        void (TfmAbs::*set)(TColor);
        TColor (TfmAbs::*get)() const;
    };
    const Colour colours[] = {
        {"grid", &TfmAbs::SetColorGrid, &TfmAbs::ColorGrid},
        {"calculated", &TfmAbs::SetColorCalc, &TfmAbs::ColorCalc},
        {"lookup", &TfmAbs::SetColorLkp, &TfmAbs::ColorLkp},
        {"marked", &TfmAbs::SetColorSel, &TfmAbs::ColorSel},
        {"edited row font", &TfmAbs::SetColorEditRowFont, &TfmAbs::ColorEditRowFont},
        {"current row font", &TfmAbs::SetColorCurRowFont, &TfmAbs::ColorCurRowFont},
        {"current row", &TfmAbs::SetColorCurRow, &TfmAbs::ColorCurRow},
    };
    // The value grows before each use, from 0x102031 for the grid to 0x102037 for the current row.
    // As no two colours are equal, a setter wired to the wrong property would show.
    TColor value = 0x102030u;
    for (const Colour& c : colours) {
        (form->*c.set)(++value);
        EXPECT_EQ((form->*c.get)(), value) << c.name;
        EXPECT_EQ((form->Page->*c.get)(), value) << c.name;
        EXPECT_EQ((items->*c.get)(), value) << c.name;
    }
    form->SetHighlightCurrentRow(true);
    form->SetInterfaceMode(TInterfaceMode::imNew);
    for (TfmZauctovani* page : {form->Page, items}) {
        EXPECT_TRUE(page->HighlightCurrentRow());
        EXPECT_EQ(page->InterfaceMode(), TInterfaceMode::imNew);
        EXPECT_EQ(page->FDBGridZauctovani()->InterfaceMode(), TInterfaceMode::imNew);
        // Goes one level deeper than the page's property: the grid widget itself must paint its
        // background in the window's colour.
        EXPECT_EQ(page->FDBGridZauctovani()->palette().color(QPalette::Base), shell::ColorToQColor(form->ColorGrid()));
        EXPECT_EQ(form->FindGridOfDataSource(&page->dsZauctovani()), page->FDBGridZauctovani());
    }
    EXPECT_EQ(form->FindGridOfDataSource(&data.dsDoklady), form->FDBGrid1());
}

TEST_F(PostingPages, AReplacedPageTakesItsPredecessorsPlaceAndTheWindowsColours)
{
    // The colours are set before the new page exists, so the page can only get them while it is
    // being created.
    form->SetColorCurRow(shell::clNavy);
    form->SetHighlightCurrentRow(true);
    form->SetColorSel(shell::clMaroon);
    // Passing the old page as predecessor makes the new one take over its entry; form->Page is a
    // separate pointer that the caller has to assign.
    form->Page = CreateZauctovaniPage(form, form->Page, form->paZauctovani, {}, QStringLiteral("ID"), &data.dsDoklady);
    ASSERT_EQ(form->FPostingPage1.data(), form->Page);
    EXPECT_EQ(form->FPostingPage2.data(), items);
    EXPECT_EQ(form->Page->ColorCurRow(), shell::clNavy);
    EXPECT_TRUE(form->Page->HighlightCurrentRow());
    EXPECT_EQ(form->Page->ColorSel(), shell::clMaroon);
    // The marking colour must reach the page's table as well as the page.
    EXPECT_EQ(form->Page->taZauctovani.MarkColor(), shell::clMaroon);

    items = CreateZauctovaniPage(form, items, panel2, {}, QStringLiteral("ID"), &data.dsDoklady);
    EXPECT_EQ(form->FPostingPage2.data(), items);
    FreeZauctovaniPage(items);
    EXPECT_EQ(form->FPostingPage2.data(), nullptr) << "a freed page leaves its entry empty";
    // One entry is empty by now, so passing a colour on has to skip it and still reach the first
    // page.
    form->SetColorGrid(shell::clGreen);
    EXPECT_EQ(form->Page->ColorGrid(), shell::clGreen);
    EXPECT_TRUE(boxes.Texts.isEmpty());
}

// A report of the journal started from a document window reads the lines
// of the window's first page by the page table's name, and finds nothing
// once the pages are gone.
TEST_F(PostingPages, TheLinesAreOfferedToReportsWhileThePagesLive)
{
    auto* first = qobject_cast<TfmZauctovani*>(form->FPostingPage1.data());
    ASSERT_NE(first, nullptr);
    // Both pages have a table of this name; comparing addresses proves that the first page's is
    // the one found.
    EXPECT_EQ(shell::FindWindowReportTable(QStringLiteral("taZauctovani")), &first->taZauctovani);
    FreeZauctovaniPage(items);
    // Freeing the second page must not disturb the lookup of the first.
    EXPECT_EQ(shell::FindWindowReportTable(QStringLiteral("taZauctovani")), &first->taZauctovani);
    shell::FreeForm(form);
    // TearDown hands this member to FreeForm again, so it must not keep pointing at the freed
    // window.
    form = nullptr;
    Flush();
    EXPECT_EQ(shell::FindWindowReportTable(QStringLiteral("taZauctovani")), nullptr);
}

}  // namespace
}  // namespace pelorn::ledger::test
