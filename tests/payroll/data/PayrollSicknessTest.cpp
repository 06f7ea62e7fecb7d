// The sickness benefits of absence rows by the rules up to 2007 and from
// 2008, without a database: illustrative parameters, 8 daily hours.
#include "payroll/data/QMSickness.h"

#include <gtest/gtest.h>

#include <array>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;

// One parameter set for both rule sets: NDRedDny is read up to 2007 only,
// the day limits 2 and 3 and the rates 3 and 4 from 2008 only.
TNDParams ParametryDavek()
{
    TNDParams nd;
    // A daily average counts in full up to NDMax1, at NDMaxProc per cent between the two limits
    // and not at all above NDMax2. An average of 800 thus gives 480 + 210 × 60 % = 606.
    nd.NDMax1 = 480;
    nd.NDMax2 = 690;
    nd.NDMaxProc = 60;
    nd.NDRedDny = 3;
    // This percentage applies to the part up to NDMax1 and not to the share above it: 500 gives
    // 192 + 12 = 204, not 40 % of 492.
    nd.NDRedProc = 40;
    // Daily benefits are rounded up to whole crowns: 66 % of 160 is 105.6 and becomes 106, 72 % is
    // 115.2 and becomes 116.
    nd.NDSazba1 = 25;
    nd.NDSazba2 = 60;
    nd.NDSazba3 = 66;
    nd.NDSazba4 = 72;
    // The limits count days from the start of the incapacity, not from the start of the row. From
    // 2008 days 1 to 3 are band 1, days 4 to 30 band 2, days 31 to 60 band 3 and later ones band
    // 4.
    nd.NDNemDny = 3;
    nd.NDNemDny2 = 30;
    nd.NDNemDny3 = 60;
    return nd;
}

using DnyPasem = std::array<double, 4>;

// One line of a case table: the input of a single absence row and the days and amounts expected in
// the four bands.
struct Pripad {
    const char* pravidlo;
    const char* typ;
    // zacNep is the first day of the incapacity and selects the rule set; od and do_ bound the row
    // itself, which may begin later.
    QDate zacNep, od, do_;
    // dnyMinMes holds the days used up before this row and shifts its days into later bands.
    // hodZac and hodKon are the hours of a partial first and last day, where 0 means that nothing
    // is taken off.
    double dnyMinMes, prumDav, hodZac, hodKon;
    // sazba is the row's own rate, used here for maternity and nursing, and dnyOCR is the limit of
    // paid nursing days.
    double sazba, dnyOCR;
    DnyPasem dny, celkem;
};

Pripad Radek(const char* pravidlo, const char* typ, QDate zacNep, QDate od, QDate do_, double dnyMinMes, double prumDav,
             double hodZac, double hodKon, double sazba, double dnyOCR, DnyPasem dny, DnyPasem celkem)
{
    // The values are passed on by position, in the order of the fields. Most neighbours are
    // doubles, so two swapped arguments would still compile.
    return {pravidlo, typ, zacNep, od, do_, dnyMinMes, prumDav, hodZac, hodKon, sazba, dnyOCR, dny, celkem};
}

TNemDavkyVstup Vstup(const Pripad& c)
{
    // The adjustments UprZv and UprSn are not set here, and Over relies on that when it expects
    // the payable amount to equal the plain total.
    TNemDavkyVstup v;
    v.TypSkladby = QString::fromLatin1(c.typ);
    v.ZacNep = c.zacNep;
    v.DatumOd = c.od;
    v.DatumDo = c.do_;
    v.DnyMinMes = c.dnyMinMes;
    v.PrumDav = c.prumDav;
    v.HodZac = c.hodZac;
    v.HodKon = c.hodKon;
    v.Sazba = c.sazba;
    v.DnyOCR = c.dnyOCR;
    return v;
}

// Runs one case for an organisation that is not small, with 8 daily hours, and compares every band
// and the totals.
void Over(const TNDParams& nd, const Pripad& c)
{
    const TNemDavkyVystup out = ComputeNemocenskeDavky(nd, false, 8, Vstup(c));
    // The totals are added up from the expected bands, not from the computed ones, so a wrong sum
    // shows even when the bands are right.
    double dny = 0, celkem = 0;
    for (int i = 0; i < 4; ++i) {
        EXPECT_DOUBLE_EQ(out.Dny[i], c.dny[i]) << c.pravidlo << ", band " << i + 1;
        EXPECT_DOUBLE_EQ(out.Celkem[i], c.celkem[i]) << c.pravidlo << ", band " << i + 1;
        dny += c.dny[i];
        celkem += c.celkem[i];
    }
    EXPECT_DOUBLE_EQ(out.DnySum, dny) << c.pravidlo;
    EXPECT_DOUBLE_EQ(out.CelkemSum, celkem) << c.pravidlo;
    EXPECT_DOUBLE_EQ(out.CastkaPr, celkem) << c.pravidlo;
}

TEST(PayrollSickness, BandsFrom2008)
{
    // Base Up(400 × 40 %) = 160: daily benefits 40, 96, 106, 116.
    const Pripad cases[] = {
        Radek("10 days from the start: limits 3/30/60", "N", QDate(2008, 3, 3), QDate(2008, 3, 3), QDate(2008, 3, 12),
              0, 400, 0, 0, 0, 0, {3, 7, 0, 0}, {120, 672, 0, 0}),
        Radek("after 28 earlier days: ordinals 29 to 38", "N", QDate(2008, 3, 4), QDate(2008, 4, 1), QDate(2008, 4, 10),
              28, 400, 0, 0, 0, 0, {0, 2, 8, 0}, {0, 192, 848, 0}),
        Radek("band 4 after 60 days", "U", QDate(2008, 3, 7), QDate(2008, 5, 1), QDate(2008, 5, 10), 55, 400, 0, 0, 0,
              0, {0, 0, 5, 5}, {0, 0, 530, 580}),
        Radek("partial last day off the last band with days", "N", QDate(2008, 3, 3), QDate(2008, 3, 3),
              QDate(2008, 3, 12), 0, 400, 0, 2, 0, 0, {3, 6.25, 0, 0}, {120, 600, 0, 0}),
        Radek("partial last day within band 1", "N", QDate(2008, 3, 3), QDate(2008, 3, 3), QDate(2008, 3, 4), 0, 400, 0,
              2, 0, 0, {1.25, 0, 0, 0}, {50, 0, 0, 0}),
        Radek("before 30 June a partial first day is taken off band 1 once", "N", QDate(2008, 3, 3), QDate(2008, 3, 3),
              QDate(2008, 3, 12), 0, 400, 4, 0, 0, 0, {2.5, 7, 0, 0}, {100, 672, 0, 0}),
        Radek("from 30 June the first day is not paid in band 1", "N", QDate(2008, 7, 1), QDate(2008, 7, 1),
              QDate(2008, 7, 10), 0, 400, 4, 0, 0, 0, {3, 7, 0, 0}, {80, 672, 0, 0}),
        Radek("on 30 June itself", "N", QDate(2008, 6, 30), QDate(2008, 6, 30), QDate(2008, 7, 9), 0, 400, 4, 0, 0, 0,
              {3, 7, 0, 0}, {80, 672, 0, 0}),
        // Maternity: base Up(400) (not reduced), daily benefit Up(400 × 69 %) = 276.
        Radek("maternity before 30 June with a partial first day", "P", QDate(2008, 3, 3), QDate(2008, 3, 3),
              QDate(2008, 3, 12), 0, 400, 4, 0, 69, 0, {9.5, 0, 0, 0}, {2622, 0, 0, 0}),
        Radek("maternity from 30 June with a partial first day", "P", QDate(2008, 7, 1), QDate(2008, 7, 1),
              QDate(2008, 7, 10), 0, 400, 4, 0, 69, 0, {10, 0, 0, 0}, {2484, 0, 0, 0}),
        // Nursing: base 160, daily benefit Up(160 × 69 %) = 111; 4 days left
        // under the limit of 9 after 5 earlier days.
        Radek("nursing: the days left under the limit", "O", QDate(2008, 3, 1), QDate(2008, 3, 6), QDate(2008, 3, 15),
              5, 400, 0, 0, 69, 9, {4, 0, 0, 0}, {444, 0, 0, 0}),
        Radek("nursing past the limit", "O", QDate(2008, 3, 1), QDate(2008, 3, 10), QDate(2008, 3, 15), 9, 400, 0, 0,
              69, 9, {0, 0, 0, 0}, {0, 0, 0, 0}),
    };
    for (const auto& c : cases)
        Over(ParametryDavek(), c);
}

// The start of the incapacity decides, not the dates of the row: two rows covering the same ten
// days of January 2008 follow different rules. With one earlier day the row holds days 2 to 11, so
// two reduced days give 2 × 51 = 102 and eight full ones 8 × 296 = 2368. Under the rules from 2008
// the benefits are 51 and 123, giving 153 and 861.
TEST(PayrollSickness, BandsUpTo2007)
{
    // Up to 2007, 500 a day: base 3 Up(480 + 20 × 60 %) = 492, base 1 of
    // the 3 reduced days Up(40 % × 480 + 12) = 204; benefits 51 and 296.
    const Pripad cases[] = {
        Radek("began on 31 December 2007: the rules up to 2007 in January", "N", QDate(2007, 12, 31), QDate(2008, 1, 1),
              QDate(2008, 1, 10), 1, 500, 0, 0, 0, 0, {2, 0, 8, 0}, {102, 0, 2368, 0}),
        Radek("the same with a partial last day", "N", QDate(2007, 12, 31), QDate(2008, 1, 1), QDate(2008, 1, 10), 1,
              500, 0, 2, 0, 0, {2, 0, 7.25, 0}, {102, 0, 2146, 0}),
        Radek("began on 1 January 2008: the rules from 2008", "N", QDate(2008, 1, 1), QDate(2008, 1, 1),
              QDate(2008, 1, 10), 0, 500, 0, 0, 0, 0, {3, 7, 0, 0}, {153, 861, 0, 0}),
        // Nursing with reduced first days: the 4 paid days come after the
        // reduced ones, in band 2 at the row's rate (Up(400 × 69 %) = 276).
        Radek("nursing with reduced first days", "O", QDate(2007, 3, 1), QDate(2007, 3, 6), QDate(2007, 3, 15), 5, 400,
              0, 0, 69, 9, {0, 4, 6, 0}, {0, 1104, 0, 0}),
    };
    for (const auto& c : cases)
        Over(ParametryDavek(), c);

    // Without reduced first days the same 4 paid days are band 1; the
    // unpaid rest lies in band 2 at no rate.
    TNDParams bezRedukce = ParametryDavek();
    // With no reduced days the base is the full 400 from the first day, so the amount stays 4 ×
    // 276 = 1104 and just the band changes.
    bezRedukce.NDRedDny = 0;
    Over(bezRedukce, Radek("nursing without reduced first days", "O", QDate(2007, 3, 1), QDate(2007, 3, 6),
                           QDate(2007, 3, 15), 5, 400, 0, 0, 69, 9, {4, 6, 0, 0}, {1104, 0, 0, 0}));
}

// Looks at the daily bases alone. For sickness an average of 800 gives 192 + 126 = 318, while
// maternity, which is not reduced, gives 480 + 126 = 606. Without a second limit the average is
// cut at 480 and neither reduced nor rounded, so 470.5 stays as it is.
TEST(PayrollSickness, ReducedDailyBase)
{
    const struct {
        const char* pravidlo;
        const char* typ;
        int rok;
        double prumDav, ndMax2;
        double zaklad1, zaklad3;
    } cases[] = {
        {"2008 below the first limit", "N", 2008, 400, 690, 160, 0},
        {"2008 between the limits", "N", 2008, 500, 690, 204, 0},
        {"2008 above the second limit", "N", 2008, 800, 690, 318, 0},
        {"2008 maternity is not reduced below the first limit", "P", 2008, 400, 690, 400, 0},
        {"2008 maternity above the second limit", "P", 2008, 800, 690, 606, 0},
        {"2008 maternity leave", "M", 2008, 400, 690, 400, 0},
        {"2008 other absence", "D", 2008, 400, 690, 0, 0},
        {"2007 below the first limit", "N", 2007, 400, 690, 160, 400},
        {"2007 between the limits", "N", 2007, 500, 690, 204, 492},
        {"2007 above the second limit", "N", 2007, 800, 690, 318, 606},
        {"2007 without a second limit: capped, unrounded", "N", 2007, 470.5, 0, 470.5, 470.5},
        {"2007 without a second limit above the first", "N", 2007, 500.5, 0, 480, 480},
    };
    for (const auto& c : cases) {
        TNDParams nd = ParametryDavek();
        // A second limit of 0 means that there is none, not that everything above 0 is cut off.
        nd.NDMax2 = c.ndMax2;
        TNemDavkyVstup v;
        v.TypSkladby = QString::fromLatin1(c.typ);
        v.ZacNep = QDate(c.rok, 3, 3);
        v.DatumOd = v.ZacNep;
        v.DatumDo = v.ZacNep.addDays(9);
        v.PrumDav = c.prumDav;
        const TNemDavkyVystup out = ComputeNemocenskeDavky(nd, false, 8, v);
        EXPECT_DOUBLE_EQ(out.VymZak[0], c.zaklad1) << c.pravidlo;
        // Base 3 is compared for the older rules only; the zeros in the rows for 2008 are fillers.
        if (c.rok < 2008) {
            EXPECT_DOUBLE_EQ(out.VymZak[2], c.zaklad3) << c.pravidlo;
        }
    }
}

TEST(PayrollSickness, ZerosAndAdjustments)
{
    TNemDavkyVstup v;
    v.TypSkladby = u"N"_s;
    v.ZacNep = QDate(2008, 3, 3);
    v.DatumOd = v.ZacNep;
    v.DatumDo = v.ZacNep.addDays(9);
    v.PrumDav = 400;
    v.UprZv = 100;
    v.UprSn = 30;
    // The benefits are 3 × 40 + 7 × 96 = 792. UprZv is added and UprSn taken off, which leaves 70
    // more.
    EXPECT_EQ(ComputeNemocenskeDavky(ParametryDavek(), false, 8, v).CastkaPr, 792 + 70);

    // Leaves out CastkaPr, because the adjustments can make it differ from 0 while every band is
    // empty.
    const auto nic = [](const TNemDavkyVystup& out) {
        for (int i = 0; i < 4; ++i)
            if (out.Sazba[i] != 0 || out.VymZak[i] != 0 || out.Dav[i] != 0 || out.Dny[i] != 0 || out.Celkem[i] != 0)
                return false;
        return out.DnySum == 0 && out.CelkemSum == 0;
    };
    // A small organisation pays no benefits; nor is there any without the
    // first day of the incapacity.
    EXPECT_TRUE(nic(ComputeNemocenskeDavky(ParametryDavek(), true, 8, v)));
    // The adjustments of 70 are dropped here too, unlike for the other types below, which still
    // pay them.
    EXPECT_EQ(ComputeNemocenskeDavky(ParametryDavek(), true, 8, v).CastkaPr, 0);
    TNemDavkyVstup bezZacatku = v;
    bezZacatku.ZacNep = QDate();
    EXPECT_TRUE(nic(ComputeNemocenskeDavky(ParametryDavek(), false, 8, bezZacatku)));
    EXPECT_EQ(ComputeNemocenskeDavky(ParametryDavek(), false, 8, bezZacatku).CastkaPr, 0);
    EXPECT_FALSE(NemDavkyPocitat(true, v.ZacNep));
    EXPECT_FALSE(NemDavkyPocitat(false, QDate()));
    // The start must be a valid date no earlier than 1 January 1990; the day before is already
    // refused.
    EXPECT_FALSE(NemDavkyPocitat(false, QDate(1989, 12, 31)));
    EXPECT_TRUE(NemDavkyPocitat(false, QDate(1990, 1, 1)));

    // Other types give only the adjustments.
    for (const QString& typ : {u"D"_s, u"E"_s, u"C"_s, u""_s}) {
        // Both years are tried because each takes a different rule set.
        for (const int rok : {2007, 2008}) {
            TNemDavkyVstup jiny = v;
            jiny.TypSkladby = typ;
            jiny.ZacNep = QDate(rok, 3, 3);
            jiny.DatumOd = jiny.ZacNep;
            jiny.DatumDo = jiny.ZacNep.addDays(9);
            const TNemDavkyVystup out = ComputeNemocenskeDavky(ParametryDavek(), false, 8, jiny);
            EXPECT_TRUE(nic(out)) << typ.toStdString() << rok;
            EXPECT_EQ(out.CastkaPr, 70) << typ.toStdString() << rok;
        }
    }

    // Dates in the wrong order and a row without dates count no days.
    TNemDavkyVstup obracene = v;
    // An end before the start must give 0 days, not a negative number.
    std::swap(obracene.DatumOd, obracene.DatumDo);
    EXPECT_EQ(ComputeNemocenskeDavky(ParametryDavek(), false, 8, obracene).DnySum, 0);
    TNemDavkyVstup bezDat = v;
    bezDat.DatumOd = QDate();
    EXPECT_EQ(ComputeNemocenskeDavky(ParametryDavek(), false, 8, bezDat).DnySum, 0);
    // Up to 2007 band 4 stays 0.
    TNemDavkyVstup rok2007 = v;
    rok2007.ZacNep = QDate(2007, 1, 1);
    // 70 earlier days are past the last limit of 60, so under the rules from 2008 the row's days
    // would fall into band 4. The start in 2007 has to keep it empty, although the row itself
    // still lies in 2008.
    rok2007.DnyMinMes = 70;
    EXPECT_EQ(ComputeNemocenskeDavky(ParametryDavek(), false, 8, rok2007).Dny[3], 0);
}

}  // namespace
}  // namespace pelorn::payroll::test
