/*
 * Checks the screen and printer queries against what Qt reports on an offscreen display, where no
 * taskbar exists.
 */
#include "foundation/forms/FScreenInfo.h"

#include "foundation/forms/FormsTestSupport.h"

#include <gtest/gtest.h>

#include <QScreen>

namespace pelorn {
namespace {

TEST(ScreenInfo, OffscreenScreenHasNoPanelAndItsColourDepth)
{
    test::EnsureApp();
    // Starting at -1 proves that the calls really write the zeros.
    int left = -1, top = -1, width = -1, height = -1;
    GetTaskbarInfo(left, top, width, height);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);
    EXPECT_EQ(width, 0);
    EXPECT_EQ(height, 0);
    GetTaskbarOffset(left, top);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);
    ASSERT_NE(QGuiApplication::primaryScreen(), nullptr);
    // A depth of 24 gives 1 << 24 = 16777216 colours. The 64-bit operand is needed because a depth
    // of 32 would overflow an int.
    EXPECT_EQ(GetScreenColorCount(), qint64(1) << QGuiApplication::primaryScreen()->depth());
    EXPECT_EQ(IsNormalDpi(), qRound(QGuiApplication::primaryScreen()->logicalDotsPerInch()) == 96);
}

TEST(ScreenInfo, PrinterList)
{
    test::EnsureApp();
    EXPECT_EQ(GetPrinterIndex(QStringLiteral("Neexistující tiskárna")), -1);
    // An index outside the list, on either side, falls back to the default printer.
    EXPECT_EQ(GetPrinterNameByIndex(-1), GetDefaultPrinterName());
    EXPECT_EQ(GetPrinterNameByIndex(100000), GetDefaultPrinterName());
    EXPECT_EQ(IsPrinterInstalled(), !GetDefaultPrinterName().isEmpty());
}

}  // namespace
}  // namespace pelorn
