/*
 * Tests the layouts of an agenda window, its tabs, focus order, view hook and field information.
 * The suite shares one window, built once with its three tabs, because SetUp only has to put back
 * the combined layout. A test that changes more than that, such as the window's size, an editor's
 * enabled state or the chosen tab, must undo it for the tests that follow. The layouts are judged
 * by the height of the detail panel and not by the mode last set. The state images are tested
 * without a window.
 */
#include "framework/QFAbsDb.h"

#include "AgendaTestSupport.h"
#include "FrameworkTestSupport.h"

#include "foundation/forms/FDBGrids.h"
#include "framework/QFAbsDbStatus.h"
#include "framework/QFAbsDbTabs.h"
#include "framework/QGridViews.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMdiSubWindow>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace pelorn::shell::test {
namespace {

// The banks window with three tabs under its grid: two named "&Seznam", of
// which the second shows the filter image, and "&Texty", which may not be
// chosen while RefuseTexts is set. It counts the view loads.
class TfmTabbedBanky : public TfmTestBanky {
public:
    using TfmTestBanky::TfmTestBanky;
    // Only the second tab, index 1, has an image; -1 means none.
    int GetTabImageIndex(int index) override { return index == 1 ? kStateImageFiltrMode : -1; }
    void TabSet1Change(int newTab, bool& allowChange) override
    {
        // The base class decides first, and a refusal is only added to its answer, so a change it
        // has forbidden is never allowed here.
        TfmTestBanky::TabSet1Change(newTab, allowChange);
        if (newTab == 2 && RefuseTexts)
            allowChange = false;
    }
    void OnLoadPohledMetaData() override { ++ViewLoads; }
    bool RefuseTexts = false;
    int ViewLoads = 0;
};

// One banks window in the main window for the whole suite.
class AgendaLayout : public ::testing::Test {
protected:
    // The window comes after the ini file name, the active main window and the data, as it is
    // created on top of them.
    static void SetUpTestSuite()
    {
        s_main = new TFakeMain;
        s_ini = new TTestIni;
        s_data = new TAgendaData;
        s_boxes = new TRecordingBoxes;
        SetTestIniFileName(s_ini->FileName());
        ShowMainActive(*s_main);
        s_form = CreateForm<TfmTabbedBanky>(*s_data);
        Flush();
        TAbsDbTabSet* tabs = s_form->TabSet1();
        tabs->addTab(QStringLiteral("&Seznam"));
        tabs->addTab(QStringLiteral("&Seznam"));
        tabs->addTab(QStringLiteral("&Texty"));
        tabs->show();
        Flush();
    }
    // The window is freed and the pending events are run while the objects it works with still
    // exist; these then go in the reverse order of their creation.
    static void TearDownTestSuite()
    {
        FreeForm(s_form);
        Flush();
        delete s_boxes;
        delete s_data;
        delete s_ini;
        delete s_main;
    }
    // Mode 5 is the combined layout that the tests start from.
    void SetUp() override { s_form->SetViewMode(5); }

    // Gives null if the window has no splitter of that name, which the first test rules out.
    static QSplitter* Splitter() { return s_form->findChild<QSplitter*>(QStringLiteral("Splitter1")); }

    static TFakeMain* s_main;
    static TTestIni* s_ini;
    static TAgendaData* s_data;
    static TRecordingBoxes* s_boxes;
    static TfmTabbedBanky* s_form;
};

TFakeMain* AgendaLayout::s_main = nullptr;
TTestIni* AgendaLayout::s_ini = nullptr;
TAgendaData* AgendaLayout::s_data = nullptr;
TRecordingBoxes* AgendaLayout::s_boxes = nullptr;
TfmTabbedBanky* AgendaLayout::s_form = nullptr;

TEST_F(AgendaLayout, LayoutsFollowTheHeightOfTheDetailPanel)
{
    ASSERT_NE(Splitter(), nullptr);
    // The height that the detail panel and the grid share: the window's height less the status
    // bar's parent and the splitter handle. Sizes of {150, room - 150} thus fill the splitter
    // exactly.
    const int room = s_form->height() - s_form->StatusBar1()->parentWidget()->height() - Splitter()->handleWidth();
    struct Case {
        const char* name;
        int mode;        // the view mode set first (0: none)
        int dragTo;      // then the detail panel's height set through the splitter (-1: none)
        int defaultTop;  // SetTopPanelHeight before the mode (0: keep 209)
        bool list, detail, combined;
    };
    // The cases show that heights decide. Mode 4 followed by a drag to 209 counts as combined,
    // since 209 is the default height, while mode 5 followed by a drag to 150 is none of the
    // three. The detail alone, mode 1, is none of them either.
    const Case cases[] = {
        {"combined", 5, -1, 0, false, false, true},
        {"list", 4, -1, 0, true, false, false},
        {"detail maximised", 3, -1, 0, false, true, false},
        {"dragged elsewhere", 5, 150, 0, false, false, false},
        {"dragged back to the default", 4, 209, 0, false, false, true},
        {"dragged to the minimum", 5, 1, 0, true, false, false},
        {"dragged to the grid's minimum", 5, room - 1, 0, false, true, false},
        {"half without a default", 5, -1, -1, false, false, true},
        {"detail only", 1, -1, 0, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Must come before the mode, which lays the window out by this default. A 0 leaves the 209
        // in place, and the -1 is passed on to stand for no default.
        if (c.defaultTop)
            s_form->SetTopPanelHeight(c.defaultTop);
        s_form->SetViewMode(c.mode);
        if (c.dragTo >= 0)
            Splitter()->setSizes({c.dragTo, room - c.dragTo});
        Flush();
        EXPECT_EQ(s_form->IsListLayout(), c.list) << s_form->paTop()->height();
        EXPECT_EQ(s_form->IsDetailLayout(), c.detail) << s_form->paTop()->height();
        EXPECT_EQ(s_form->IsCombinedLayout(), c.combined) << s_form->paTop()->height();
        // Puts the default back after each case, so that the -1 does not reach the next one.
        s_form->SetTopPanelHeight(209);
    }
    s_form->SetViewMode(5);
    Flush();
    EXPECT_EQ(s_form->paTop()->height(), 209) << "the detail panel gets its default height back";
}

TEST_F(AgendaLayout, ViewModesRefreshTheMainWindowsViewButtons)
{
    // The counter runs on through the whole suite, so only its growth can be checked.
    const int before = s_main->WindowMenuUpdates;
    s_form->SetViewMode(4);
    EXPECT_GT(s_main->WindowMenuUpdates, before);
    const int afterList = s_main->WindowMenuUpdates;
    s_form->SetViewMode(2);
    s_form->SetViewMode(2);
    // Two calls with the same mode must add at least 2, so the second one may not be skipped as no
    // change.
    EXPECT_GE(s_main->WindowMenuUpdates, afterList + 2) << "also when the mode stays";
}

TEST_F(AgendaLayout, DraggingTheSplitterRefreshesTheViewButtons)
{
    // Handle 1 lies between the first and the second widget; Qt keeps handle 0 hidden at the edge.
    QSplitterHandle* handle = Splitter()->handle(1);
    ASSERT_NE(handle, nullptr);
    const int before = s_main->WindowMenuUpdates;
    const QPoint centre = handle->rect().center();
    QTest::mousePress(handle, Qt::LeftButton, Qt::NoModifier, centre);
    QTest::mouseMove(handle, centre + QPoint(0, 30));
    QTest::mouseRelease(handle, Qt::LeftButton, Qt::NoModifier, centre + QPoint(0, 30));
    Flush();
    // The default of 209 plus the 30 pixels of the drag, with 2 pixels of tolerance.
    EXPECT_NEAR(s_form->paTop()->height(), 239, 2) << "the detail panel follows the drag";
    // At about 239 the panel is off its default height, so the layout is no longer the combined
    // one.
    EXPECT_FALSE(s_form->IsCombinedLayout());
    EXPECT_GT(s_main->WindowMenuUpdates, before);
}

TEST_F(AgendaLayout, DetailPanelKeepsItsHeightWhenTheWindowGrows)
{
    // The subwindow is resized if there is one, as it sets the size of the window inside it.
    QWidget* frame = s_form->SubWindow() ? static_cast<QWidget*>(s_form->SubWindow()) : s_form;
    const QSize size = frame->size();
    const int gridHeight = s_form->paGrid()->height();
    frame->resize(size.width(), size.height() + 60);
    Flush();
    EXPECT_EQ(s_form->paTop()->height(), 209);
    // All 60 added pixels go to the grid, and since the detail panel stays at 209 the layout still
    // counts as combined.
    EXPECT_EQ(s_form->paGrid()->height(), gridHeight + 60);
    EXPECT_TRUE(s_form->IsCombinedLayout());
    // The window is shared, so it gets its old size back.
    frame->resize(size);
    Flush();
}

TEST_F(AgendaLayout, FirstTabControlIsTheFirstFocusableEditor)
{
    EXPECT_EQ(s_form->GetFirstTabControl(), s_form->edKod);
    // With the first editor disabled the next one is chosen, and with both disabled the answer is
    // null, not some other control.
    s_form->edKod->setEnabled(false);
    EXPECT_EQ(s_form->GetFirstTabControl(), s_form->edNazev);
    // The grid and the hidden fast-search edit are not in the tab order.
    s_form->edNazev->setEnabled(false);
    EXPECT_EQ(s_form->GetFirstTabControl(), nullptr);
    s_form->edKod->setEnabled(true);
    s_form->edNazev->setEnabled(true);
}

TEST_F(AgendaLayout, ActiveControlHookIsTheFocusedControlOfTheWindow)
{
    s_form->edNazev->setFocus();
    Flush();
    EXPECT_EQ(s_form->GetActiveControlHook(), s_form->edNazev);
    s_form->FDBGrid1()->setFocus();
    Flush();
    EXPECT_EQ(s_form->GetActiveControlHook(), static_cast<QWidget*>(s_form->FDBGrid1()));
}

TEST_F(AgendaLayout, PostingWorkTableIsAUniqueNameWithoutFolder)
{
    QTemporaryDir dir;
    const QString previous = QDir::currentPath();
    // The name is checked against the current folder, so an empty temporary one makes the first
    // answer predictable.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const QString free = s_form->GetPostingAgendaTable();
    // The file has no extension and still makes the plain name count as taken, so the second
    // answer is the numbered one.
    QFile taken(dir.filePath(QStringLiteral("ZauctAgd")));
    ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
    taken.close();
    const QString next = s_form->GetPostingAgendaTable();
    // The old folder is put back before the checks and before the temporary one is removed.
    QDir::setCurrent(previous);
    EXPECT_EQ(free, QStringLiteral("ZauctAgd.DB"));
    EXPECT_EQ(next, QStringLiteral("ZauctAgd (2).DB"));
}

TEST_F(AgendaLayout, TabWithAnImageIsWiderAndShowsIt)
{
    TAbsDbTabSet* tabs = s_form->TabSet1();
    ASSERT_TRUE(tabs->isVisible());
    EXPECT_EQ(tabs->height(), TAbsDbTabSet::kHeight);
    // Both tabs have the same text, so the 15 pixels between their widths are due to the image
    // alone.
    EXPECT_EQ(tabs->tabRect(1).width(), tabs->tabRect(0).width() + 15);
    EXPECT_TRUE(tabs->TabImageRect(0).isNull());
    const QRect image = tabs->TabImageRect(1);
    EXPECT_EQ(image.top(), tabs->tabRect(1).top() + 2);
    // The text moves right by the same 15 pixels, each offset being measured from the left edge of
    // its own tab.
    EXPECT_EQ(tabs->TabTextRect(1).left() - tabs->tabRect(1).left(),
              tabs->TabTextRect(0).left() - tabs->tabRect(0).left() + 15);
    // The filter image is drawn there: its yellow funnel.
    const QImage shot = tabs->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(image.topLeft() + QPoint(6, 4))), QColor(Qt::yellow));
}

TEST_F(AgendaLayout, TabChangeCanBeRefused)
{
    TAbsDbTabSet* tabs = s_form->TabSet1();
    tabs->setCurrentIndex(0);
    s_form->RefuseTexts = true;
    // Setting the index asks TabSet1Change first, and after a refusal the old tab must stay
    // current.
    tabs->setCurrentIndex(2);
    EXPECT_EQ(tabs->currentIndex(), 0);
    s_form->RefuseTexts = false;
    tabs->setCurrentIndex(2);
    EXPECT_EQ(tabs->currentIndex(), 2);
    // Leaves the first tab chosen for the tests that follow.
    tabs->setCurrentIndex(0);
}

TEST_F(AgendaLayout, LoadingAViewRunsTheViewHookOnce)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pohled.txt"));
    QString error;
    // Storing the window's own current view gives a file that is sure to fit it.
    ASSERT_TRUE(SaveViewToFile(s_form, file, error)) << error.toStdString();
    const int before = s_form->ViewLoads;
    ASSERT_TRUE(LoadViewFile(s_form, file));
    EXPECT_EQ(s_form->ViewLoads, before + 1);
    EXPECT_FALSE(LoadViewFile(s_form, dir.filePath(QStringLiteral("chybi.txt"))));
    EXPECT_EQ(s_form->ViewLoads, before + 1) << "no view, no hook";
}

TEST_F(AgendaLayout, EditorsUseTheFieldInformationOfTheirDataSource)
{
    EXPECT_EQ(s_form->FindFieldsInfo(&s_data->dsBanky), &s_form->fiMaster());
    // A source without field information of its own gives null and does not fall back to the main
    // one.
    EXPECT_EQ(s_form->FindFieldsInfo(&s_data->dsFirmy), nullptr);
    EXPECT_EQ(s_form->FindFieldsInfo(nullptr), nullptr);
    EXPECT_EQ(s_form->edKod->FieldsInfo(), &s_form->fiMaster());
    EXPECT_EQ(s_form->edNazev->FieldsInfo(), &s_form->fiMaster());
}

// The names and the images are parallel lists of kStateImageCount entries, so an index constant
// such as kStateImageFiltrMode serves for both.
TEST(StateImages, SixteenImagesOfFourteenPixels)
{
    EnsureApp();
    ASSERT_EQ(StateImages().size(), kStateImageCount);
    ASSERT_EQ(StateImageNames().size(), kStateImageCount);
    EXPECT_EQ(StateImageNames().at(kStateImageFiltrMode), QStringLiteral("FiltrMode"));
    EXPECT_EQ(StateImageNames().at(15), QStringLiteral("ZauctovaniOnAuto"));
    for (int i = 0; i < kStateImageCount; ++i) {
        SCOPED_TRACE(i);
        const QImage image = StateImages().at(i).toImage();
        EXPECT_EQ(image.size(), QSize(14, 14));
        // Every picture draws something.
        bool drawn = false;
        // Both loops stop at the first pixel that is not fully transparent; x and y run from 0 to
        // 13, within the size checked above.
        for (int y = 0; y < 14 && !drawn; ++y)
            for (int x = 0; x < 14 && !drawn; ++x)
                drawn = qAlpha(image.pixel(x, y)) != 0;
        EXPECT_TRUE(drawn);
    }
}

}  // namespace
}  // namespace pelorn::shell::test
