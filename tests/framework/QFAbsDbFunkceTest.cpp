/*
 * Tests the panel of labels that an agenda window shows over its detail area. Each label stands
 * for a submenu of the editor's popup menu: it is enabled when that submenu has something to
 * offer, and a click pops up the submenu itself. The panel stays hidden until it is given a
 * function for its position, and after that it follows the layout of the window.
 */
#include "framework/QFAbsDbFunkce.h"

#include "AgendaTestSupport.h"
#include "FrameworkTestSupport.h"

#include "foundation/forms/FDBGrids.h"
#include "framework/QFAbsDbMenu.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>

#include <gtest/gtest.h>

namespace pelorn::shell::test {
namespace {

// The banks window in the main window with its function panel.
class FunctionPanel : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTestIniFileName(ini.FileName());
        ShowMainActive(main);
        form = CreateForm<TfmTestBanky>(data);
        form->SetViewMode(5);
        // The field information of the grid, as a module's agenda has it.
        info.SetDataSource(&data.dsBanky);
        form->FDBGrid1()->SetFieldsInfo(&info);
        Flush();
        panel = TAbsDbFunctionPanel::Of(form);
    }
    void TearDown() override
    {
        // A check that fails halfway can leave a menu open, which would otherwise reach into the
        // next test.
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        // The grid lets go of the field information before the window is freed; the object itself
        // belongs to the fixture.
        form->FDBGrid1()->SetFieldsInfo(nullptr);
        FreeForm(form);
        Flush();
    }
    // The top right corner of the detail panel, in window coordinates.
    QPoint Corner() const { return form->paTop()->mapTo(form, QPoint(form->paTop()->width(), 0)); }

    TFakeMain main;
    TTestIni ini;
    TAgendaData data;
    TRecordingBoxes boxes;
    TFFieldsInfo info;
    TfmTestBanky* form = nullptr;
    TAbsDbFunctionPanel* panel = nullptr;
};

TEST_F(FunctionPanel, HiddenUntilTheWindowGivesItsPlaceThenAtTheDetailsTopRight)
{
    EXPECT_EQ(TAbsDbFunctionPanel::Of(form), panel);
    EXPECT_FALSE(panel->isVisible());
    // Giving the function is enough to show the panel, without an activation or a change of
    // layout.
    panel->SetPositionFunction([this] { return Corner(); });
    EXPECT_TRUE(panel->isVisible());
    // right() is the last pixel inside the panel, so + 1 gives its edge, 2 pixels short of the
    // corner.
    EXPECT_EQ(panel->geometry().right() + 1, Corner().x() - 2);
    EXPECT_EQ(panel->geometry().top(), Corner().y() + 2);
    EXPECT_EQ(panel->laPohledy()->text(), QStringLiteral("Pohledy"));
    EXPECT_EQ(panel->laTisk()->toolTip(), QStringLiteral("Základní tiskové sestavy (Shift+F6)"));
    EXPECT_EQ(panel->laFunkce()->toolTip(), QStringLiteral("Funkce (F10)"));

    // The grid-only layout hides it; the combined layout brings it back.
    form->SetViewMode(2);
    Flush();
    EXPECT_FALSE(panel->isVisible());
    form->SetViewMode(5);
    Flush();
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(FunctionPanel, LabelsFollowTheirSubmenusAndPopThemUp)
{
    panel->SetPositionFunction([this] { return Corner(); });
    EXPECT_TRUE(panel->laPohledy()->isEnabled());
    EXPECT_TRUE(panel->laTisk()->isEnabled());  // the listing of the grid
    // Its submenu has no function yet; the action added further down is what enables the label.
    EXPECT_FALSE(panel->laFunkce()->isEnabled());
    form->FDBGrid1()->setFocus();
    Flush();
    // A disabled label pops up nothing.
    QTest::mouseClick(panel->laFunkce(), Qt::LeftButton);
    Flush();
    EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
    QTest::mouseClick(panel->laTisk(), Qt::LeftButton);
    Flush();
    // The popup must be the very submenu of the editor's menu, not a copy of it.
    ASSERT_EQ(QApplication::activePopupWidget(), form->pmEditor()->Item(QStringLiteral("miSestavy"))->menu());
    QApplication::activePopupWidget()->close();
    Flush();

    // Counts the runs of the function, to show that popping up its menu and closing it again does
    // not trigger it.
    int runs = 0;
    QAction* function = form->pmEditor()->FunctionsMenu()->addAction(QStringLiteral("&Přepočítat"));
    QObject::connect(function, &QAction::triggered, [&] { ++runs; });
    // The label must follow the new action at once, as no events are processed in between.
    EXPECT_TRUE(panel->laFunkce()->isEnabled());
    QTest::mouseClick(panel->laFunkce(), Qt::LeftButton);
    Flush();
    ASSERT_EQ(QApplication::activePopupWidget(), form->pmEditor()->FunctionsMenu());
    QApplication::activePopupWidget()->close();
    Flush();
    EXPECT_EQ(runs, 0);
}

}  // namespace
}  // namespace pelorn::shell::test
