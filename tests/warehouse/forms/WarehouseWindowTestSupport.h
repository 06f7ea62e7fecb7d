#pragma once

#include "warehouse/data/WarehouseTestSupport.h"

#include "data/QGShippedRegisters.h"
#include "data/tables/MakeTables.h"
#include "framework/FrameworkTestSupport.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include <gtest/gtest.h>

namespace pelorn::warehouse::test {

// The warehouse company of the invoicing and warehouse window tests, with
// what their windows need besides it: the receivables and payables tables
// in the company's shared part and the shipped registers in the shared
// program data. Both are made with the parts a test process builds once and
// copies (or lends on the server) to each test: made by every test on its
// own copy, a lent server schema would be dropped and built again for the
// next test because its tables changed.
class WarehouseWindowTest : public WarehouseTest {
protected:
    QString MoreSharedTablesKey() const override { return WarehouseTest::MoreSharedTablesKey() + QStringLiteral("+C"); }
    void MakeMoreSharedTables(db::Database& shared) override
    {
        WarehouseTest::MakeMoreSharedTables(shared);
        QStringList failures;
        ASSERT_TRUE(tables::MakeTablesC(shared, {}, &failures)) << failures.join(u'\n').toStdString();
    }
    QString MoreProgramDataKey() const override { return QStringLiteral("registers"); }
    void MakeMoreProgramData(db::Database& shared) override
    {
        data::LoadShippedRegisters(shared, data::TShippedPart::Shared);
    }
};

// The window maximised in the main window's client area as a 1280x800
// screen leaves it to the windows: the window bar at the left, the title,
// menu, tool and status bars and the system's panel above and below.
inline void MaximiseOnA1280x800Screen(shell::test::TFakeMain& main, QWidget& window)
{
    main.Window.resize(1280, 800);
    main.Area->setGeometry(72, 0, 1280 - 72, 800 - 150);
    auto* sub = qobject_cast<QMdiSubWindow*>(window.parentWidget());
    ASSERT_NE(sub, nullptr);
    sub->showMaximized();
    shell::test::Flush();
}

}  // namespace pelorn::warehouse::test
