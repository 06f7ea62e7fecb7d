/*
 * Turns official-form codes into captions and puts field values into the form the external
 * form-filling program reads. The names come from one constant table kept in the order of the
 * codes; TskpCodeName searches it and TskpCaption adds the notes to what it finds, while
 * TskpDefinitionCaption joins its parts in the same manner but starts from a caption handed in by
 * the caller. The functions for decimal separators and exchange values look at the characters of a
 * text and do not parse it as a number or a date. Nothing is kept between calls, so the order of
 * calls does not matter.
 */
#include "forms-official/data/QTskpCodes.h"

#include <algorithm>
#include <iterator>

namespace pelorn::forms_official {

using namespace Qt::Literals::StringLiterals;

namespace {

// One row of the name table. Rows are found by binary search, so a new one must go to its place in
// ascending order: a code 40 would stand between 38 and 101. Two codes may carry the same name,
// but a code must stand in one row, because the search stops at the first row with that code and a
// second would not be reached.
struct TCodeName {
    int code;
    // UTF-8 bytes of a string literal, so the row owns nothing and frees nothing. The names hold
    // Czech letters, so the compiler has to store narrow literals as UTF-8 for the decoding in
    // TskpCodeName to give the right text.
    const char* name;
};

// Every official-form code the program knows, in the order of the codes.
const TCodeName kCodeNames[] = {
    {1, "Přiznání k DPFO A vz. 4"},
    {2, "Přiznání k DPFO B vz. 7"},
    {5, "Přiznání k dani silniční vz. 8"},
    {6, "Přehled pro OSSZ"},
    {7, "Přehled pro ZP"},
    {8, "Přiznání k DPFO C vz. 3"},
    {9, "Výkaz zisku a ztráty v plném rozsahu"},
    {10, "Výkaz zisku a ztráty ve zjednodušeném rozsahu"},
    {11, "Přehled o peněžních tocích"},
    {12, "Rozvaha v plném rozsahu"},
    {13, "Rozvaha ve zjednodušeném rozsahu"},
    {14, "Přiznání k DPH vz. 9"},
    {15, "Přiznání k DPH vz. 10"},
    {30, "Prohlášení poplatníka daně z příjmů FO ze ZČ vz. 11"},
    {31, "Vyúčtování daně z příjmů fyzických osob ze ZČ vz. 8"},
    {32, "Potvrzení o zdanitelných příjmech ze ZČ vz. 9"},
    {33, "Výpočet daně z příjmů FO ze závislé činnosti vz. 6"},
    {34, "Příloha k vyúčtování daně z příjmů FO ze ZČ vz. 1"},
    {35, "Přehled pro ZP MA"},
    {36, "Přehled o počtu zaměstnanců vz. 1"},
    {37, "Vyúčtování daní z příjmů vybíraných srážkou vz. 5"},
    {38, "Přiznání k DPPO vz. 10"},
    {101, "Přiznání k DPFO A vz. 5"},
    {102, "Přiznání k DPFO B vz. 8"},
    {103, "Přehled pro OSSZ"},
    {104, "Přehled pro ZP"},
    {105, "Přehled pro ZP MA"},
    {110, "Přiznání k DS vz. 9"},
    {116, "Přiznání k DPH vz. 11 (platné do 30.4.2004)"},
    {120, "Přihláška k registraci pro FO vz.9"},
    {122, "Přihláška k registraci pro PO vz.9"},
    {123, "Přihláška k registraci k DPH pro PO vz.7"},
    {124, "Přihláška k registraci k DPH pro FO vz.6"},
    {125, "Přihláška k registraci pro plátcovy pokladny vz.5"},
    {126, "Přihláška k registraci ke spotřební dani vz. 1"},
    {128, "Příloha k přihlášce k registraci - daň z nemovitostí vz. 1"},
    {129, "Žádost o zrušení registrace k DPH vz.5"},
    {131, "Vyúčtování daně z příjmů fyzických osob ze ZČ vz. 9"},
    {135, "Přiznání ke spotřební dani vz. 3"},
    {136, "Přiznání k uplatnění nároku na vrácení daně podle §45a a §12a vz. 6"},
    {137, "Přiznání k uplatnění nároku na vrácení daně podle §12f vz.2"},
    {138, "Přiznání k uplatnění nároku na vrácení daně podle §12c vz. 1"},
    {144, "Přiznání k dani z převodu nemovitostí vz. 5"},
    {145, "Příloha k přiznání k dani z převodu nemovitostí vz. 2"},
    {146, "Přiznání k dani dědické vz. 5"},
    {147, "Přiznání k dani darovací vz. 5"},
    {148, "Příloha k přiznání k dani darovací vz. 3"},
    {150, "Přiznání k DPPO vz. 11 (vč. Přílohy č.2, vz. 4)"},
    {151, "Výkaz zisku a ztrát v plném rozsahu r. 2001"},
    {152, "Výkaz zisku a ztrát ve zkráceném rozsahu r. 2001"},
    {153, "Rozvaha v plném rozsahu r. 2001"},
    {154, "Rozvaha ve zkráceném rozsahu r. 2001"},
    {155, "Přiznání k DPPO vz. 11 (vč. Přílohy č.2, vz. 5)"},
    {156, "Přehled o peněžních tocích"},
    {160, "Přiznání k uplatnění nároku na vrácení daně podle §12f vz.3"},
    {161, "Přiznání k uplatnění nároku na vrácení daně podle §12c vz. 2"},
    {162, "Přiznání ke spotřební dani vz. 4"},
    {163, "Přihláška k registraci pro FO vz.10"},
    {164, "Přihláška k registraci pro PO vz.10"},
    {165, "Přihláška k registraci ke spotřební dani vz. 2"},
    {170, "Přiznání ke spotřební dani z tabákových výrobků vz. 1"},
    {174, "Přiznání k dani z převodu nemovitostí vz. 6"},
    {175, "Příloha k přiznání k dani z převodu nemovitostí vz. 3"},
    {176, "Přiznání k dani dědické vz. 6"},
    {177, "Přiznání k dani darovací vz. 6"},
    {178, "Příloha k přiznání k dani darovací vz. 4"},
    {179, "Přiznání k DPPO vz. 11 (vč. Zvláštní přílohy k tabulce H, vz. 1)"},
    {180, "Potvrzení o zdanitelných příjmech ze ZČ vz. 9"},
    {181, "Vyúčtování daní z příjmů vybíraných srážkou vz. 5"},
    {182, "Počet zaměstnanců vz. 2"},
    {183, "Výpočet daně z příjmů FO ze závislé činnosti vz. 7"},
    {184, "Příloha k vyúčtování daně z příjmů FO ze ZČ vz. 2"},
    {185, "Prohlášení poplatníka daně z příjmů ze ZČ vz. 12"},
    {250, "Přiznání k DPPO vz. 12"},
    {2001, "Přiznání k DPFO A vz. 6"},
    {2002, "Přiznání k DPFO B vz. 9"},
    {2003, "Přehled pro OSSZ"},
    {2004, "Přehled pro ZP (VZP, univerzální)"},
    {2005, "Přehled pro ZP MA"},
    {2040, "Přiznání k DS vz. 9"},
    {2050, "Přiznání k DPH vz. 11 (platné do 30.4.2004)"},
    {2101, "Výkaz zisku a ztrát v plném rozsahu r. 2001"},
    {2102, "Výkaz zisku a ztrát ve zkráceném rozsahu r. 2001"},
    {2103, "Rozvaha v plném rozsahu r. 2001"},
    {2104, "Rozvaha ve zkráceném rozsahu r. 2001"},
    {2105, "Přehled o peněžních tocích"},
    {2111, "Výkaz zisku a ztráty v plném rozsahu r. 2002"},
    {2112, "Výkaz zisku a ztráty ve zjednodušeném rozsahu r. 2002"},
    {2113, "Rozvaha v plném rozsahu r. 2002"},
    {2114, "Rozvaha ve zjednodušeném rozsahu r. 2002"},
    {2115, "Přehled o peněžních tocích"},
    {2131, "Vyúčtování daně z příjmů fyzických osob ze ZČ vz. 9"},
    {2180, "Potvrzení o zdanitelných příjmech ze ZČ vz. 10"},
    {2181, "Vyúčtování daně vybírané srážkou podle zvláštní daně vz. 6"},
    {2182, "Počet zaměstnanců vz. 2"},
    {2183, "Výpočet daně z příjmů FO ze závislé činnosti vz. 7"},
    {2184, "Příloha k vyúčtování daně z příjmů FO ze ZČ vz. 3"},
    {2185, "Prohlášení poplatníka daně z příjmů FO ze ZČ vz. 13"},
    {2186, "Příloha k vyúčtování daně vybíraných srážkou podle zvláštní sazby vz. 1"},
    {2303, "Přihláška k registraci k DPH pro PO vz.7"},
    {2304, "Přihláška k registraci k DPH pro FO vz.6"},
    {2305, "Přihláška k registraci pro plátcovy pokladny vz.5"},
    {2307, "Příloha k přihlášce k registraci - daň z nemovitostí vz. 1"},
    {2308, "Žádost o zrušení registrace k DPH vz.5"},
    {2309, "Přihláška k registraci pro FO vz.10"},
    {2310, "Přihláška k registraci pro PO vz.10"},
    {2311, "Přihláška k registraci ke spotřební dani vz. 2"},
    {2402, "Přiznání k uplatnění nároku na vrácení daně podle §45a a §12a vz. 6"},
    {2407, "Přiznání k uplatnění nároku na vrácení daně podle §12f vz.3"},
    {2408, "Přiznání k uplatnění nároku na vrácení daně podle §12c vz. 2"},
    {2409, "Přiznání ke spotřební dani vz. 4"},
    {2410, "Přiznání ke spotřební dani z tabákových výrobků vz. 1"},
    {2505, "Příloha k přiznání k dani z převodu nemovitostí vz. 3"},
    {2510, "Přiznání k dani z převodu nemovitostí vz. 6"},
    {2512, "Přiznání k dani dědické vz. 6"},
    {2513, "Přiznání k dani darovací vz. 6"},
    {2514, "Příloha k přiznání k dani darovací vz. 4"},
    {3050, "Přiznání k DPH vz. 11 (platné do 30.4.2004)"},
    {3051, "Přiznání k DPH vz. 11 (platné do 30.4.2004)"},
    {3111, "Výkaz zisku a ztráty - druhové členění"},
    {3112, "Výkaz zisku a ztráty - účelové členění"},
    {3115, "Rozvaha"},
    {3117, "Přehled o peněžních tocích"},
    {3303, "Přihláška k registraci k DPH pro PO vz.7"},
    {3304, "Přihláška k registraci k DPH pro FO vz.6"},
    {3305, "Přihláška k registraci pro plátcovy pokladny vz.5"},
    {3307, "Příloha k přihlášce k registraci - daň z nemovitostí vz. 1"},
    {3308, "Žádost o zrušení registrace k DPH vz.5"},
    {3309, "Přihláška k registraci pro FO vz.10"},
    {3310, "Přihláška k registraci pro PO vz.10"},
    {3311, "Přihláška k registraci ke spotřební dani vz. 2"},
    {3402, "Přiznání k uplatnění nároku na vrácení daně podle §45a a §12a vz. 6"},
    {3407, "Přiznání k uplatnění nároku na vrácení daně podle §12f vz.3"},
    {3408, "Přiznání k uplatnění nároku na vrácení daně podle §12c vz. 2"},
    {3409, "Přiznání ke spotřební dani vz. 4"},
    {3410, "Přiznání ke spotřební dani z tabákových výrobků vz. 1"},
    {3505, "Příloha k přiznání k dani z převodu nemovitostí vz. 3"},
    {3510, "Přiznání k dani z převodu nemovitostí vz. 7"},
    {3512, "Přiznání k dani dědické vz. 6"},
    {3513, "Přiznání k dani darovací vz. 7"},
    {3514, "Příloha k přiznání k dani darovací vz. 5"},
    {9701, "Přiznání k DPFO A vz. 1"},
    {9702, "Přiznání k DPFO B vz. 4"},
    {9703, "Přiznání k DPPO vz. 7"},
    {9704, "Přiznání k DPH vz. 8"},
    {9705, "Přiznání k dani silniční vz. 6"},
    {9706, "Přehled pro OSSZ"},
    {9707, "Přehled pro ZP"},
    {9801, "Přiznání k DPFO A vz. 2"},
    {9802, "Přiznání k DPFO B vz. 5"},
    {9803, "Přiznání k DPPO vz. 8"},
    {9804, "Přiznání k DPH vz. 8"},
    {9805, "Přiznání k dani silniční vz. 6"},
    {9806, "Přehled pro OSSZ"},
    {9807, "Přehled pro ZP"},
    {9808, "Přiznání k DPFO C vz. 1"},
    {9809, "Výkaz zisku a ztráty v plném rozsahu"},
    {9810, "Výkaz zisku a ztráty ve zjednodušeném rozsahu"},
    {9811, "Přehled o peněžních tocích"},
    {9812, "Rozvaha v plném rozsahu"},
    {9813, "Rozvaha ve zjednodušeném rozsahu"},
    {9901, "Přiznání k DPFO A vz. 3"},
    {9902, "Přiznání k DPFO B vz. 6"},
    {9903, "Přiznání k DPPO vz. 9"},
    {9904, "Přiznání k DPH vz. 8"},
    {9905, "Přiznání k dani silniční vz. 7"},
    {9906, "Přehled pro OSSZ"},
    {9907, "Přehled pro ZP"},
    {9908, "Přiznání k DPFO C vz. 1"},
    {9909, "Výkaz zisku a ztráty v plném rozsahu"},
    {9910, "Výkaz zisku a ztráty ve zjednodušeném rozsahu"},
    {9911, "Přehled o peněžních tocích"},
    {9912, "Rozvaha v plném rozsahu"},
    {9913, "Rozvaha ve zjednodušeném rozsahu"},
    {9914, "Přiznání k DPH vz. 9"},
};

}  // namespace

// A code that is not in the table is no error and gives an empty string. That holds for
// kTskpDefinitionCode (-1) as well, so the caption of a form made from a definition has to come
// from the caller through TskpDefinitionCaption.
QString TskpCodeName(int code)
{
    // Finds the first row whose code is not less than the wanted one, which is right only while
    // the table is sorted. Code 14 stops at its own row, 16 stops at the row of 30, and 9915 runs
    // past the last row, 9914. The comparison takes the row first and the number second, the order
    // in which std::lower_bound passes them.
    const auto it = std::lower_bound(std::begin(kCodeNames), std::end(kCodeNames), code,
                                     [](const TCodeName& row, int c) { return row.code < c; });
    // The end must be tested before the row is read, since there is no row behind the end
    // iterator. The second test rejects a neighbour: for 16 the search stops at 30, which is not
    // the code asked for.
    if (it == std::end(kCodeNames) || it->code != code)
        return {};
    return QString::fromUtf8(it->name);
}

// The two notes get different separators, so a reader can tell them apart even when one is
// missing. Code 14 with the notes "A" and "B" gives "Přiznání k DPH vz. 9, A - B"; with the second
// note alone it gives "Přiznání k DPH vz. 9 - B".
QString TskpCaption(int code, const QString& sysPozn, const QString& usrPozn)
{
    QString caption = TskpCodeName(code);
    // Each separator is added together with its note, so a missing note leaves no loose comma or
    // dash behind. A null string counts as empty here; a note of blanks does not and is added as
    // it stands.
    if (!sysPozn.isEmpty())
        caption += u", "_s + sysPozn;
    if (!usrPozn.isEmpty())
        caption += u" - "_s + usrPozn;
    return caption;
}

// Keeps the separators of TskpCaption, so captions of both kinds look alike in a list, and puts
// the period ahead of the notes. The caption "X" with the period "2008", no system note and the
// user's note "B" gives "X, 2008 - B".
QString TskpDefinitionCaption(const QString& caption, const QString& period, const QString& sysPozn,
                              const QString& usrPozn)
{
    QString text = caption;
    if (!period.isEmpty())
        text += u", "_s + period;
    // The period and the system note share the same separator, so when just one of them is given
    // the caption does not show which it was.
    if (!sysPozn.isEmpty())
        text += u", "_s + sysPozn;
    if (!usrPozn.isEmpty())
        text += u" - "_s + usrPozn;
    return text;
}

// Tells which separator a text uses without checking that the text is a number, so a caller must
// not take a result as proof of a valid amount.
QString TskpDecimalSeparator(const QString& numberText)
{
    // The point is looked for first and wins wherever it stands: "1234.5" and "1,234.5" both give
    // ".". The comma is considered only in a text without a point, such as "1234,5".
    if (numberText.contains(u'.'))
        return u"."_s;
    if (numberText.contains(u','))
        return u","_s;
    // A whole number such as "1250" ends here. The empty result means that the text shows no
    // separator, and the choice of a default is left to the caller.
    return {};
}

// Gives the header's constant as a function, so both ways of asking for the limit agree and it is
// changed in one place.
int TskpFieldMaxLength() { return kTskpFieldMaxLength; }

// Works on the characters alone: a text passed as Date or Number is not checked, so the caller has
// to choose the kind that fits the value. The separators are changed first, then inner quotes are
// doubled, and the outer quotes come last.
QString QuoteExchangeValue(const QString& text, TExchangeValueKind kind)
{
    // Must come before the quoting, or an empty value would leave as a pair of quotes instead of
    // as nothing.
    if (text.isEmpty())
        return {};
    QString value = text;
    // Text takes neither branch, because a point or comma in it is part of the wording. For a Date
    // every point is replaced, for a Number every comma; other characters, a minus sign or blanks
    // among them, pass unchanged.
    if (kind == TExchangeValueKind::Date)
        value.replace(u'.', u'/');
    else if (kind == TExchangeValueKind::Number)
        value.replace(u',', u'.');
    // Has to run before the outer quotes are added, otherwise those would be doubled too. The text
    // 5" disk becomes 5"" disk here and "5"" disk" after the last step, so a reader can tell an
    // inner quote from the closing one.
    value.replace(u"\""_s, u"\"\""_s);
    return u'"' + value + u'"';
}

}  // namespace pelorn::forms_official
