/*
 * Spells whole numbers as Czech words by cutting them into groups of three digits. AmountToWords
 * takes off the sign, splits the magnitude into milliards, millions, thousands and the rest, and
 * joins the groups with single blanks. A group with a noun goes through groupWords, which gets the
 * number from NumberBelowThousandToWords and picks the noun by the same two ending tests that
 * CzechNumeralForm applies to a count. The descending order of the constant word table is what the
 * spelling loop relies on.
 */
#include "foundation/FAmountWords.h"

#include "foundation/FErrors.h"
#include "foundation/FStrUtils.h"

#include <cmath>

namespace pelorn {

namespace {

struct WordEntry {
    int value;
    const char16_t* word;
};

// The word table in descending order; 1 and 2 depend on the gender.
constexpr WordEntry kWords[] = {
    {900, u"devětset"}, {800, u"osmset"},   {700, u"sedmset"},   {600, u"šestset"}, {500, u"pětset"},
    {400, u"čtyřista"}, {300, u"třista"},   {200, u"dvěstě"},    {100, u"sto"},     {90, u"devadesát"},
    {80, u"osmdesát"},  {70, u"sedmdesát"}, {60, u"šedesát"},    {50, u"padesát"},  {40, u"čtyřicet"},
    {30, u"třicet"},    {20, u"dvacet"},    {19, u"devatenáct"}, {18, u"osmnáct"},  {17, u"sedmnáct"},
    {16, u"šestnáct"},  {15, u"patnáct"},   {14, u"čtrnáct"},    {13, u"třináct"},  {12, u"dvanáct"},
    {11, u"jedenáct"},  {10, u"deset"},     {9, u"devět"},       {8, u"osm"},       {7, u"sedm"},
    {6, u"šest"},       {5, u"pět"},        {4, u"čtyři"},       {3, u"tři"},
};

// Expects N to be 1 or 2: anything but 1 gets the word for 2.
QString oneTwo(int N, int Gender)
{
    if (N == 1) {
        if (Gender == ngMasculine)
            return QStringLiteral("jeden");
        if (Gender == ngFeminine)
            return QStringLiteral("jedna");
        return QStringLiteral("jedno");
    }
    return Gender == ngMasculine ? QStringLiteral("dva") : QStringLiteral("dvě");
}

QString groupWords(int N, int Gender, const QString& one, const QString& twoToFour, const QString& more)
{
    // An empty group must lose its noun too, or 1 000 005 would be read with a stray "tisíc".
    if (N == 0)
        return QString();
    const QString& noun = IsSingularForm(N) ? one : (IsTwoToFourForm(N) ? twoToFour : more);
    return NumberBelowThousandToWords(N, Gender) + noun;
}

}  // namespace

QString NumberBelowThousandToWords(int N, int Gender)
{
    if (N < 0 || N > 999)
        throw EAssertionFailed(QStringLiteral("chyba v OdectiMax"));
    QString out;
    // Takes the largest table word that fits until 1, 2 or nothing is left: 147 gives "sto",
    // "čtyřicet", "sedm"; 21 gives "dvacet" and then the gendered word for 1. The table ends at 3
    // and N is above 2 in the search, so each pass finds a word and the loop ends.
    while (N > 0) {
        if (N <= 2) {
            out += oneTwo(N, Gender);
            break;
        }
        for (const WordEntry& e : kWords) {
            if (e.value <= N) {
                out += QString::fromUtf16(e.word);
                N -= e.value;
                break;
            }
        }
    }
    return out;
}

bool IsSingularForm(qint64 N)
{
    const qint64 n = N < 0 ? -N : N;
    return n % 10 == 1 && n % 100 != 11;
}

bool IsTwoToFourForm(qint64 N)
{
    const qint64 n = N < 0 ? -N : N;
    const qint64 last = n % 10;
    const qint64 lastTwo = n % 100;
    return last >= 2 && last <= 4 && !(lastTwo >= 12 && lastTwo <= 14);
}

QString ThousandsToWords(int N)
{
    return groupWords(N, ngMasculine, QStringLiteral("tisíc"), QStringLiteral("tisíce"), QStringLiteral("tisíc"));
}

QString MillionsToWords(int N)
{
    return groupWords(N, ngMasculine, QStringLiteral("milión"), QStringLiteral("milióny"), QStringLiteral("miliónů"));
}

QString BillionsToWords(int N)
{
    return groupWords(N, ngFeminine, QStringLiteral("miliarda"), QStringLiteral("miliardy"), QStringLiteral("miliard"));
}

QString AmountToWords(qint64 N)
{
    if (N == 0)
        return QStringLiteral("nula");
    // The magnitude of the most negative 64-bit number is no 64-bit number.
    if (N > MaxAmountInWords || N < -MaxAmountInWords)
        return QString::number(N);
    const qint64 n = N < 0 ? -N : N;
    QString result = N < 0 ? QStringLiteral("minus") : QString();
    // Trimming drops the blank that an empty group or an empty start would leave, so 1 000 005
    // becomes "jedenmilión pět".
    const auto append = [&result](const QString& group) { result = (result + u' ' + group).trimmed(); };
    append(BillionsToWords(int(n / 1'000'000'000)));
    append(MillionsToWords(int(n / 1'000'000 % 1000)));
    append(ThousandsToWords(int(n / 1000 % 1000)));
    append(NumberBelowThousandToWords(int(n % 1000), ngFeminine));
    return result;
}

QString AmountToWords(double X)
{
    // The limit is one above MaxAmountInWords, so 999999999999.99 still goes to words after its
    // fraction is cut.
    if (std::isnan(X) || std::fabs(X) >= double(MaxAmountInWords) + 1.0)
        return FloatToStrGeneral(X, LocaleDecimalSeparator());
    return AmountToWords(qint64(std::trunc(X)));
}

QString CzechNumeralForm(qint64 Count, const QString& FormOne, const QString& FormTwoToFour,
                         const QString& FormFiveAndMore)
{
    if (IsSingularForm(Count))
        return FormOne;
    if (IsTwoToFourForm(Count))
        return FormTwoToFour;
    return FormFiveAndMore;
}

}  // namespace pelorn
