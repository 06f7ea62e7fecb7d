#pragma once

#include <QString>
#include <QtGlobal>

namespace pelorn {

// Czech words of amounts for printed documents: hundreds, tens and units
// written together as one word, groups of thousands, millions and milliards
// with the fitting noun, groups separated by blanks ("dvěmiliardy
// stočtyřicetsedmmiliónů čtyřistaosmdesáttřitisíce šestsetčtyřicetsedm").

// The largest whole amount written in words; larger amounts are written in
// digits.
inline constexpr qint64 MaxAmountInWords = 999'999'999'999LL;

// Gender of the words for 1 and 2.
enum TNumeralGender { ngMasculine = 0, ngFeminine = 1, ngNeuter = 2 };

// The words of the whole part of X (the fraction is dropped, not rounded):
// "nula" for 0, "minus" in front of a negative amount; the general number
// text of X when its whole part exceeds MaxAmountInWords.
QString AmountToWords(double X);
QString AmountToWords(qint64 N);
// 1..999 as one word; empty for 0. EAssertionFailed "chyba v OdectiMax" for
// a number outside 0..999.
QString NumberBelowThousandToWords(int N, int Gender);
// One group with its noun; empty for 0.
QString ThousandsToWords(int N);
QString MillionsToWords(int N);
QString BillionsToWords(int N);
// The noun after N is the singular: N ends in 1 but not in 11.
bool IsSingularForm(qint64 N);
// The noun after N is the form for 2 to 4: N ends in 2, 3 or 4 but not in 12,
// 13 or 14.
bool IsTwoToFourForm(qint64 N);
// The noun form after a count (of its magnitude): FormOne after 1, 21, 31,
// ..., 101, ...; FormTwoToFour after 2-4, 22-24, ...; FormFiveAndMore after
// 0, 5-20, 25-30, 111-114, ...
QString CzechNumeralForm(qint64 Count, const QString& FormOne, const QString& FormTwoToFour,
                         const QString& FormFiveAndMore);

}  // namespace pelorn
