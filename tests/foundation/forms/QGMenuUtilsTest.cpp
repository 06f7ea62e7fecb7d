/*
 * Checks that CopyMenuItems adds copies behind the items the target menu already has, with their
 * states, data and submenu, and that FreeUnownedMenuItems then removes and deletes the copies
 * while the target's own item and the source menu stay.
 */
#include "foundation/forms/QGMenuUtils.h"

#include "foundation/forms/FormsTestSupport.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QPointer>

namespace pelorn {
namespace {

TEST(MenuCopy, CopiesItemsWithTheirStatesAndFreesOnlyUnownedOnes)
{
    test::EnsureApp();
    QMenu source;
    int saved = 0;
    QAction* save = source.addAction(QStringLiteral("&Uložit"));
    save->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    save->setData(42);
    QObject::connect(save, &QAction::triggered, [&saved] { ++saved; });
    QAction* marked = source.addAction(QStringLiteral("Označené"));
    marked->setCheckable(true);
    marked->setChecked(true);
    marked->setEnabled(false);
    QMenu* reports = source.addMenu(QStringLiteral("Sestavy"));
    reports->addAction(QStringLiteral("Kniha"))->setVisible(false);

    QMenu dest;
    QAction* own = dest.addAction(QStringLiteral("Vlastní"));  // owned by the menu
    CopyMenuItems(&source, &dest);

    const QList<QAction*> items = dest.actions();
    // One own item plus three copies, so the copies start at index 1; the assert ends the test
    // before a missing index is read.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[1]->text(), QStringLiteral("&Uložit"));
    EXPECT_NE(qobject_cast<TMyMenuItem*>(items[1]), nullptr);
    EXPECT_EQ(items[1]->parent(), nullptr);
    EXPECT_EQ(items[1]->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
    EXPECT_EQ(items[1]->data().toInt(), 42);
    EXPECT_TRUE(items[2]->isChecked());
    EXPECT_FALSE(items[2]->isEnabled());
    ASSERT_NE(items[3]->menu(), nullptr);
    ASSERT_EQ(items[3]->menu()->actions().size(), 1);
    EXPECT_EQ(items[3]->menu()->actions()[0]->text(), QStringLiteral("Kniha"));
    EXPECT_FALSE(items[3]->menu()->actions()[0]->isVisible());

    // The lambda is connected to the source action alone, so the count shows that triggering the
    // copy reaches it exactly once.
    items[1]->trigger();
    EXPECT_EQ(saved, 1);

    // QPointer turns null when its object is deleted, so the deletion can be checked without
    // reading freed memory.
    QPointer<QAction> copy = items[1];
    FreeUnownedMenuItems(&dest);
    EXPECT_EQ(dest.actions(), QList<QAction*>{own});
    EXPECT_TRUE(copy.isNull());
    EXPECT_EQ(source.actions().size(), 3);
}

}  // namespace
}  // namespace pelorn
