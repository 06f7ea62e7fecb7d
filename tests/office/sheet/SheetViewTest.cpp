/*
 * Checks how the view settings of a sheet travel between an ini file, TSheetViewSettings and a
 * workbook. The first test writes changed settings with one TExIniFile and reads them with a
 * second one on the same path. The second applies settings to a workbook and watches a dependent
 * formula to see whether recalculation is on.
 */
#include "office/sheet/QSheetView.h"

#include "foundation/FExIniFiles.h"
#include "office/sheet/QWorkbook.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelorn;
using namespace pelorn::office;

namespace {

// Missing keys give the defaults; every setting goes under its own key and
// comes back as written.
TEST(SheetView, SettingsKeepTheirKeys)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("uzivatel.ini"));
    {
        // Nothing has written the file yet, so this first read can only yield defaults. The block
        // ends this object's life before the file is opened again.
        TExIniFile ini(file);
        const TSheetViewSettings defaults = ReadSheetViewSettings(ini, QStringLiteral("KExcel"));
        EXPECT_EQ(defaults, TSheetViewSettings());
        EXPECT_FALSE(defaults.doubleBuffer);
        EXPECT_TRUE(defaults.autoRecalc);
        EXPECT_TRUE(defaults.captions);
        EXPECT_FALSE(defaults.formulas);
        EXPECT_TRUE(defaults.grid);
        EXPECT_TRUE(defaults.headers);
        TSheetViewSettings changed;
        changed.doubleBuffer = true;
        changed.autoRecalc = false;
        changed.formulas = true;
        changed.headers = false;
        WriteSheetViewSettings(ini, QStringLiteral("KExcel"), changed);
        ini.UpdateFile();
    }
    TExIniFile again(file);
    TSheetViewSettings expected;
    expected.doubleBuffer = true;
    expected.autoRecalc = false;
    expected.formulas = true;
    expected.headers = false;
    EXPECT_EQ(ReadSheetViewSettings(again, QStringLiteral("KExcel")), expected);
    // Captions and Grid kept their defaults, so the comparison above would pass even if they had
    // not been written; each key is therefore looked up by name.
    for (const char* key : {"DoubleBuffer", "AutoRecalc", "Captions", "Formulas", "Grid", "Headers"})
        EXPECT_FALSE(again.ReadString(QStringLiteral("KExcel"), QString::fromLatin1(key), QString()).isEmpty()) << key;
}

// Automatic recalculation read from the settings goes to the workbook;
// switching it back on recalculates.
TEST(SheetView, AutoRecalcGoesToTheWorkbook)
{
    TWorkbook book;
    book.SetCellText(0, 0, QStringLiteral("1"));
    book.SetCellText(1, 0, QStringLiteral("=A1+1"));
    TSheetViewSettings s;
    s.autoRecalc = false;
    ApplySheetViewSettings(book, s);
    EXPECT_FALSE(book.AutoRecalc());
    book.SetCellText(0, 0, QStringLiteral("5"));
    // B1 still holds 1+1 although A1 is already 5; applying the setting again gives 5+1.
    EXPECT_EQ(book.DisplayText(0, 0, 1), QStringLiteral("2"));
    s.autoRecalc = true;
    ApplySheetViewSettings(book, s);
    EXPECT_EQ(book.DisplayText(0, 0, 1), QStringLiteral("6"));
}

}  // namespace
