/*
 * Reads and writes the sheet's view settings through one table that pairs each key with its
 * member, so both directions cover the same settings, and hands the recalculation setting on to
 * the workbook.
 */
#include "office/sheet/QSheetView.h"

#include "foundation/FExIniFiles.h"
#include "office/sheet/QWorkbook.h"

namespace pelorn::office {

namespace {

// Each setting with its key.
struct SheetViewKey {
    const char* key;
    bool TSheetViewSettings::*member;
};

constexpr SheetViewKey kSheetViewKeys[] = {
    {"DoubleBuffer", &TSheetViewSettings::doubleBuffer},
    {"AutoRecalc", &TSheetViewSettings::autoRecalc},
    {"Captions", &TSheetViewSettings::captions},
    {"Formulas", &TSheetViewSettings::formulas},
    {"Grid", &TSheetViewSettings::grid},
    {"Headers", &TSheetViewSettings::headers},
};

}  // namespace

TSheetViewSettings ReadSheetViewSettings(const TExIniFile& ini, const QString& section)
{
    TSheetViewSettings settings;
    // Each member's default is passed as the fallback value for its key.
    for (const SheetViewKey& k : kSheetViewKeys)
        settings.*k.member = ini.ReadBool(section, QString::fromLatin1(k.key), settings.*k.member);
    return settings;
}

void WriteSheetViewSettings(TExIniFile& ini, const QString& section, const TSheetViewSettings& settings)
{
    for (const SheetViewKey& k : kSheetViewKeys)
        ini.WriteBool(section, QString::fromLatin1(k.key), settings.*k.member);
}

void ApplySheetViewSettings(TWorkbook& workbook, const TSheetViewSettings& settings)
{
    // Called on a difference alone, because SetAutoRecalc(true) computes every formula of the
    // workbook even when it was on already.
    if (workbook.AutoRecalc() != settings.autoRecalc)
        workbook.SetAutoRecalc(settings.autoRecalc);
}

}  // namespace pelorn::office
