// The wage, component, leave and day-count formulas and the birth-number
// helpers, without a database.
#include "foundation/FDateUtils.h"
#include "payroll/data/QMWageDays.h"

#include <QDate>

#include <gtest/gtest.h>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// Whole-number results are compared exactly with EXPECT_EQ, while results with a fraction that may
// carry binary error go through EXPECT_DOUBLE_EQ, which allows 4 ULPs.
TEST(PayrollWageDays, WagesAndComponents)
{
    // Monthly salary: the full tariff for a full fund, else the units at
    // the tariff per unit rounded to hundredths (20000 / 168 = 119.05).
    EXPECT_EQ(ComputeMesMzda(20000, 160, 160), 20000);
    EXPECT_EQ(ComputeMesMzda(20000, 80, 168), 9524);
    // A zero fund yields 0 rather than a division by zero.
    EXPECT_EQ(ComputeMesMzda(20000, 80, 0), 0);
    EXPECT_EQ(ComputeHodMzda(120.5, 3), 362);  // 361.5 goes away from zero
    EXPECT_EQ(ComputeUkolMzda(1234.5), 1235);
    // The sum 300.6 is rounded once at the end; rounding each part first would give 100 + 200 + 0
    // = 300.
    EXPECT_EQ(ComputeZakladniMzda(100.2, 200.2, 0.2), 301);
    EXPECT_DOUBLE_EQ(ComputeUkolPrace(3, 1.25), 3.75);

    // P takes the rate as a percentage, 10 * 150.4 * 25 / 100 = 376. C ignores the average, 10 *
    // 20 = 200, and an empty type is computed the same way as C.
    const struct {
        const char* typ;
        double hodiny, sazba, prumer, vysledek;
    } priplatky[] = {
        {"P", 10, 25, 150.4, 376},  // percent of the average hourly earnings
        {"C", 10, 20, 150.4, 200},  // a fixed amount per hour
        {"", 10, 20, 150.4, 200},
    };
    for (const auto& c : priplatky)
        EXPECT_EQ(ComputePriplatek(QString::fromLatin1(c.typ), c.hodiny, c.sazba, c.prumer), c.vysledek) << c.typ;
    EXPECT_EQ(ComputeNahrada(7.5, 150.4), 1128);

    const struct {
        // The amount is 15 percent of 10000. P and O add it, S turns it negative, and an unknown
        // or empty type contributes nothing.
        const char* typ;
        double vysledek;
    } slozky[] = {{"P", 1500}, {"O", 1500}, {"S", -1500}, {"X", 0}, {"", 0}};
    for (const auto& c : slozky)
        EXPECT_EQ(ComputeSlozkaCastka(QString::fromLatin1(c.typ), 10000, 15), c.vysledek) << c.typ;
}

TEST(PayrollWageDays, AveragesAndRatios)
{
    // The divisor comes first: 10 / 3 = 3.33. A zero or negative divisor gives 0.
    EXPECT_DOUBLE_EQ(DivideRound2(3, 10), 3.33);
    // The double nearest 1.005 lies slightly below it, so plainly scaling by 100 and rounding
    // would give 1.00. The expected 1.01 pins a rounding that makes up for this.
    EXPECT_DOUBLE_EQ(DivideRound2(8, 1.005 * 8), 1.01);
    EXPECT_EQ(DivideRound2(0, 10), 0);
    EXPECT_EQ(DivideRound2(-2, 10), 0);
    // The first argument sets the rounding place, -2 for hundredths and 0 for units. The rest is
    // (10 + 5 - 5) / 3 = 3.33, and on the next line (10 + 5 - 0) / 2 = 7.5, rounded to 8.
    EXPECT_DOUBLE_EQ(ComputePrumer(-2, 10, 5, 5, 3), 3.33);
    EXPECT_DOUBLE_EQ(ComputePrumer(0, 10, 5, 0, 2), 8);
    EXPECT_EQ(ComputePrumer(-2, 10, 5, 5, 0), 0);
    // The divisor is the difference of the last two arguments, 10 / (5 - 2) = 3.33, so equal
    // values must give 0.
    EXPECT_DOUBLE_EQ(ComputePomer(10, 0, 5, 2), 3.33);
    EXPECT_EQ(ComputePomer(10, 0, 5, 5), 0);
    EXPECT_DOUBLE_EQ(SafeDivide(10, 4), 2.5);
    EXPECT_EQ(SafeDivide(10, -4), 0);
    EXPECT_EQ(ComputeRozdil3(10, 3, 2), 5);
    EXPECT_EQ(ComputeSoucin(2.5, 4), 10);
}

TEST(PayrollWageDays, AbsenceAndCompensationParts)
{
    for (const QString& typ : {u"N"_s, u"O"_s, u"C"_s, u"M"_s, u"P"_s, u"V"_s, u"U"_s})
        EXPECT_EQ(NeodprPojistCast(typ, 7), 7) << typ.toStdString();
    // The two-letter NO consists of letters that each count alone, so it catches a substring
    // search used in place of a match on the whole type.
    for (const QString& typ : {u"E"_s, u"R"_s, u"D"_s, u""_s, u"NO"_s})
        EXPECT_EQ(NeodprPojistCast(typ, 7), 0) << typ.toStdString();
    EXPECT_EQ(NemocUrazCast(u"U"_s, 7), 7);
    EXPECT_EQ(NemocUrazCast(u"O"_s, 7), 0);
    EXPECT_EQ(NahradaDovolenaCast(u"D"_s, 7), 7);
    EXPECT_EQ(NahradaDovolenaCast(u"P"_s, 7), 0);
    EXPECT_EQ(NahradaProplacenaCast(u"P"_s, 7), 7);
    EXPECT_EQ(NahradaProplacenaCast(u"D"_s, 7), 0);
    EXPECT_TRUE(IsDovolenaTyp(u"D"_s));
    EXPECT_FALSE(IsDovolenaTyp(u"S"_s));
    // N and U start at a zero rate whatever is passed in; O takes the supplied rate unchanged.
    EXPECT_EQ(NeodprDefaultSazba(u"N"_s, 60), 0);
    EXPECT_EQ(NeodprDefaultSazba(u"U"_s, 60), 0);
    EXPECT_EQ(NeodprDefaultSazba(u"O"_s, 69), 69);
}

TEST(PayrollWageDays, WorkingDays)
{
    // 7 to 13 January 2008 with a holiday on Wednesday the 9th.
    const auto streda = [](const QDate& d) { return d == QDate(2008, 1, 9); };
    // Monday to Sunday holds five weekdays, less the Wednesday holiday. With true as the first
    // argument the holiday counts as a working day, but the weekend stays out.
    EXPECT_EQ(ComputePocetPracDnu(false, QDate(2008, 1, 7), QDate(2008, 1, 13), streda), 4);
    EXPECT_EQ(ComputePocetPracDnu(true, QDate(2008, 1, 7), QDate(2008, 1, 13), streda), 5);
    // Easter Monday of 2008 (24 March) is no working day when the holiday
    // test knows it.
    const auto velikonoce = [](const QDate& d) { return d == EasterMonday(d.year()); };
    EXPECT_EQ(ComputePocetPracDnu(false, QDate(2008, 3, 24), QDate(2008, 3, 30), velikonoce), 4);
    // An empty holiday test is allowed and means that no holidays are known, so only weekends drop
    // out.
    EXPECT_EQ(ComputePocetPracDnu(false, QDate(2008, 3, 24), QDate(2008, 3, 30), nullptr), 5);
    EXPECT_EQ(ComputePocetPracDnu(false, QDate(), QDate(2008, 3, 30), velikonoce), 0);
    EXPECT_EQ(ComputePocetPracDnu(false, QDate(2008, 3, 30), QDate(2008, 3, 24), velikonoce), 0);
}

TEST(PayrollWageDays, DayCounts)
{
    // The range crosses 29 February of a leap year: 27, 28, 29, 1 and 2 make five days counted
    // inclusively, four as a difference.
    const QDate a(2008, 2, 27), b(2008, 3, 2);
    EXPECT_EQ(ComputePocetKalDnu(a, b), 5);
    EXPECT_EQ(ComputePocetKalDnu(QDate(), b), 0);
    EXPECT_EQ(DnyVcetne(a, b), 5);
    EXPECT_EQ(DnyVcetne(a, QDate()), 0);
    EXPECT_EQ(DnyMezi(a, b), 4);
    // Reversed dates give 0, not a negative difference.
    EXPECT_EQ(DnyMezi(b, a), 0);
    EXPECT_EQ(DnyMezi(a, a), 0);
    // This is the inverse of DnyVcetne: the start day counts as day one, so five days end on 2
    // March.
    EXPECT_EQ(KonecZPoctu(a, 5), b);
    EXPECT_TRUE(KonecZPoctu(QDate(), 5).isNull());

    // A date inside the given year and month is kept; otherwise the first of that month replaces
    // it. An invalid month gives a null date.
    EXPECT_EQ(DatumVObdobi(2008, 3, b), b);
    EXPECT_EQ(DatumVObdobi(2008, 2, b), QDate(2008, 2, 1));
    EXPECT_EQ(DatumVObdobi(2007, 3, b), QDate(2007, 3, 1));
    EXPECT_TRUE(DatumVObdobi(2008, 13, b).isNull());

    // The arguments are from, to and the tested date. A null bound leaves that side open, and both
    // bounds are inclusive.
    EXPECT_TRUE(IsDateInRange(QDate(), QDate(), a));
    EXPECT_TRUE(IsDateInRange(a, QDate(), b));
    EXPECT_FALSE(IsDateInRange(b, QDate(), a));
    EXPECT_TRUE(IsDateInRange(QDate(), b, a));
    EXPECT_FALSE(IsDateInRange(QDate(), a, b));
    EXPECT_TRUE(IsDateInRange(a, b, b));
    EXPECT_FALSE(IsDateInRange(a, b, b.addDays(1)));

    // Five days, 4 of 8 hours on the first and 2 on the last: 3 + 0.75.
    EXPECT_DOUBLE_EQ(ComputeDnyCastecne(a, 4, b, 2, 8), 3.75);
    // Zero hours on an edge day stand for a whole day, not for no work. The next line therefore
    // gives 1/3 + 3 + 1 = 4.33.
    EXPECT_DOUBLE_EQ(ComputeDnyCastecne(a, 0, b, 0, 8), 5);
    EXPECT_DOUBLE_EQ(ComputeDnyCastecne(a, 1, b, 0, 3), 4.33);
    // Without daily hours there is nothing to divide by, so the result is 0.
    EXPECT_EQ(ComputeDnyCastecne(a, 4, b, 2, 0), 0);

    // The second argument is added only when the third is nonzero.
    EXPECT_EQ(ComputeFondDny(21, 1, 20000), 22);
    EXPECT_EQ(ComputeFondDny(21, 1, 0), 21);
}

TEST(PayrollWageDays, PensionRecordDays)
{
    // Both edge days count: 30 - 10 + 1 = 21 and 20 - 10 + 1 = 11. The last case shares the month
    // but not the year, so it fails if only months are compared.
    const struct {
        QDate nastup, ukonceni;
        double vysledek;
    } cases[] = {
        {QDate(2008, 4, 10), QDate(), 21},             // entered on the 10th of a 30-day month
        {QDate(2008, 4, 10), QDate(2008, 4, 20), 11},  // entered and left in the month
        {QDate(2001, 1, 1), QDate(2008, 4, 15), 15},   // left on the 15th
        {QDate(2001, 1, 1), QDate(2008, 5, 15), 30},   // neither in the month
        {QDate(2008, 4, 10), QDate(2009, 4, 20), 21},  // leaving in another year
    };
    for (const auto& c : cases)
        EXPECT_EQ(CalcELDPKalDny(c.nastup, c.ukonceni, 2008, 4, 30), c.vysledek) << c.nastup.toString().toStdString();
}

TEST(PayrollWageDays, LeaveBalances)
{
    EXPECT_EQ(CelkemVybrano(12, 3), 15);
    EXPECT_EQ(ZbyvaDovolene(20, 4.5, 15), 9.5);
    // An overdrawn balance stays negative instead of being cut off at 0.
    EXPECT_EQ(ZbyvaDovolene(20, 0, 25), -5);
}

TEST(PayrollWageDays, BirthNumbers)
{
    EXPECT_EQ(RodneCisloPrefix(false, QDate(1975, 3, 7)), u"750307/"_s);
    // A woman's month is raised by 50, so March becomes 53 and December 62. The year keeps only
    // its last two digits.
    EXPECT_EQ(RodneCisloPrefix(true, QDate(1975, 3, 7)), u"755307/"_s);
    EXPECT_EQ(RodneCisloPrefix(true, QDate(2004, 12, 31)), u"046231/"_s);
    EXPECT_EQ(RodneCisloPrefix(true, QDate()), QString());

    // The third character, the tens digit of the month, separates the cases: 0 to 2 give M, 5 to 7
    // give Ž. Input too short to have it, or with a space there, gives "0".
    const struct {
        const char* rc;
        const char* pohlavi;
    } cases[] = {
        {"755307/1234", "Ž"},
        {"756307/1234", "Ž"},
        {"750307/1234", "M"},
        {"751307/1234", "M"},
        {"757307/1234", "Ž"},  // a woman's number raised by 70
        {"752307/1234", "M"},  // a man's number raised by 20
        {"", "0"},
        {"75", "0"},
        {"75 307", "0"},
    };
    // Ž is outside Latin-1, so the expected value has to be decoded as UTF-8.
    for (const auto& c : cases)
        EXPECT_EQ(PohlaviZRodnehoCisla(QString::fromUtf8(c.rc)), QString::fromUtf8(c.pohlavi)) << c.rc;
}

}  // namespace
}  // namespace pelorn::payroll::test
