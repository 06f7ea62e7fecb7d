#pragma once

#include <QString>

namespace pelorn {
class TExIniFile;
}

namespace pelorn::office {

class TWorkbook;

// The spreadsheet's view settings, kept in the window's section of the
// user's settings file.
struct TSheetViewSettings {
    // "DoubleBuffer": buffered painting. Kept and shown for the user only:
    // every widget paints into its window's backing store, which reaches the
    // screen whole, so the sheet paints buffered with the option on or off.
    bool doubleBuffer = false;
    bool autoRecalc = true;  // "AutoRecalc": automatic recalculation
    bool captions = true;    // "Captions": the bar of sheet tabs
    bool formulas = false;   // "Formulas": cells show their formula text
    bool grid = true;        // "Grid": grid lines
    bool headers = true;     // "Headers": row and column headers
    bool operator==(const TSheetViewSettings& other) const = default;
};

TSheetViewSettings ReadSheetViewSettings(const TExIniFile& ini, const QString& section);
void WriteSheetViewSettings(TExIniFile& ini, const QString& section, const TSheetViewSettings& settings);
// Applies the settings that the workbook itself keeps (automatic recalculation).
void ApplySheetViewSettings(TWorkbook& workbook, const TSheetViewSettings& settings);

}  // namespace pelorn::office
