/*
 * Works out the benefit of one absence row in bands of days, purely from the values passed in.
 * ComputeNemocenskeDavky picks the 2007 or the 2008 rule set by the year of ZacNep. Both rule sets
 * put the row into a TRadek, which holds its day count and the parts to take off its first and
 * last day, then set rates and bases and share the days out among the bands. Soucty comes last,
 * because it adds up the finished days and amounts of the bands. A small organisation or an
 * invalid ZacNep gives a result of zeros.
 */
#include "payroll/data/QMSickness.h"

#include "foundation/FRounding.h"
#include "payroll/data/QMWageDays.h"

#include <algorithm>
#include <cmath>

namespace pelorn::payroll {

using namespace Qt::Literals::StringLiterals;

namespace {

// Ordinals of band 4 are counted up to this one.
constexpr double kPosledniPoradiDne = 1000;

// Benefits and reduced bases go up to whole crowns.
double NahoruKc(double x) { return RoundUpEx(0, x); }

// The facts of a row both rule sets share.
struct TRadek {
    // A reference, not a copy: the input must outlive the TRadek, as it does in both rule sets,
    // where the TRadek is a local.
    const TNemDavkyVstup& v;
    bool maData = false;  // both dates given
    double dny = 0;       // calendar days of the row
    // The parts of the first and last day that come off the days. HodZac of 6 with 8 daily hours
    // gives f1 = 1 - 6 / 8 = 0.25. Hours or daily hours of 0 leave the part at 0, so nothing is
    // divided by zero and the day counts whole.
    double f1 = 0, f2 = 0;

    TRadek(const TNemDavkyVstup& vstup, double denniHod) : v(vstup)
    {
        maData = v.DatumOd.isValid() && v.DatumDo.isValid();
        // Both end days count, so 1 to 5 March is 5 days; dates in reverse order give 0 instead of
        // a negative count.
        if (maData)
            dny = std::max<double>(v.DatumOd.daysTo(v.DatumDo) + 1, 0);
        if (v.HodZac != 0 && denniHod != 0)
            f1 = 1 - v.HodZac / denniHod;
        if (v.HodKon != 0 && denniHod != 0)
            f2 = 1 - v.HodKon / denniHod;
    }
    // The row's days whose 0-based ordinal k within the incapacity lies in
    // lo <= k < hi.
    double Pocet(double lo, double hi) const
    {
        if (!maData)
            return 0;
        // The row covers the ordinals DnyMinMes to DnyMinMes + dny - 1. With DnyMinMes 10, dny 20
        // and the range 0 to 14, the count runs from 10 to 13 and gives 4 days. A row outside the
        // range would come out negative and is cut to 0.
        const double prvni = std::max(std::ceil(lo), std::ceil(v.DnyMinMes));
        const double posledni = std::min(std::ceil(hi) - 1, std::floor(v.DnyMinMes + dny - 1));
        return std::max(posledni - prvni + 1, 0.0);
    }
    double OsetrovaniPlaceno() const
    {
        if (v.TypSkladby != u"O"_s || !v.DatumOd.isValid())
            return 0;
        // With DnyOCR 9 and DnyMinMes 4, a row of 10 days passes the limit and gets the remaining
        // 5; once earlier months have used the limit up, it gets 0.
        if (dny + v.DnyMinMes <= v.DnyOCR)
            return dny;
        return std::max(v.DnyOCR - v.DnyMinMes, 0.0);
    }
    double PosledniZlomek() const
    {
        if (v.TypSkladby == u"O"_s)
            return v.DatumOd.isValid() && v.DnyOCR - 1 >= dny - 1 ? f2 : 0;
        return IsKodJedenZ(v.TypSkladby, u"NU") ? f2 : 0;
    }
    // The nursing days of a band up to the ordinal hi.
    double OsetrovaniDo(double hi) const
    {
        // The band ends at hi or at the nursing limit, whichever comes first. With hi 3, DnyOCR 9,
        // DnyMinMes 1 and a row of 5 days, 2 days are left in the band.
        const double m = std::min(hi, v.DnyOCR);
        return m > v.DnyMinMes ? std::min(m - v.DnyMinMes, dny) : 0;
    }
};

// Adds onto the sums already in out, so they must start at 0 and this runs once per result. Band 4
// can be included for both rule sets, as the 2007 rules leave it at 0.
void Soucty(TNemDavkyVystup& out, const TNemDavkyVstup& v)
{
    for (int i = 0; i < 4; ++i) {
        out.DnySum += out.Dny[i];
        out.CelkemSum += out.Celkem[i];
    }
    out.CastkaPr = out.CelkemSum + v.UprZv - v.UprSn;
}

}  // namespace

QDate DenZmenyPrvnihoDne2008() { return QDate(2008, 6, 30); }

bool NemDavkyPocitat(bool malaOrg, const QDate& zacNep)
{
    return !malaOrg && zacNep.isValid() && zacNep.year() >= kRokNejstarsiNeschopnosti;
}

TNemDavkyVystup ComputeNemocenskeDavky(const TNDParams& nd, bool malaOrg, double denniHod, const TNemDavkyVstup& vstup)
{
    // The start of the incapacity decides, not the row's own dates: a row of January 2008 for an
    // incapacity begun in December 2007 keeps the 2007 rules. An invalid ZacNep also goes to the
    // 2007 function, which returns zeros.
    if (vstup.ZacNep.isValid() && vstup.ZacNep.year() >= kRokNemDavek2008)
        return ComputeNemDavky2008(nd, malaOrg, denniHod, vstup);
    return ComputeNemDavky2007(nd, malaOrg, denniHod, vstup);
}

TNemDavkyVystup ComputeNemDavky2007(const TNDParams& nd, bool malaOrg, double denniHod, const TNemDavkyVstup& v)
{
    TNemDavkyVystup out;
    if (malaOrg || !v.ZacNep.isValid())
        return out;
    const TRadek r(v, denniHod);
    const QString& typ = v.TypSkladby;
    const bool nu = IsKodJedenZ(typ, u"NU");
    const bool op = IsKodJedenZ(typ, u"OP");
    const double nd1 = nu ? nd.NDNemDny : 0;
    const bool red = nd.NDRedDny > 0 && IsKodJedenZ(typ, u"NUO");
    const double rd = red ? nd.NDRedDny : 0;

    out.Sazba[0] = nu ? nd.NDSazba1 : op ? v.Sazba : 0;
    // With reduced days, band 1 of sickness and injury ends at the smaller of rd and nd1, band 2
    // at the larger. With nd1 14 and rd 3, band 2 is still at NDSazba1 but already on zaklad3;
    // with nd1 3 and rd 14 it is at NDSazba2 and still on zaklad1. The bases and day counts below
    // depend on the same split.
    out.Sazba[1] = nu ? (red && nd1 > rd ? nd.NDSazba1 : nd.NDSazba2) : op && red ? v.Sazba : 0;
    out.Sazba[2] = nu ? nd.NDSazba2 : 0;

    const double p = v.PrumDav;
    double zaklad3 = 0;
    // With NDMax1 500, NDMax2 700 and NDMaxProc 60, p = 600 gives 500 + 60 = 560, and any p above
    // 700 gives 620. Without a second limit the base is simply capped at NDMax1 and not rounded.
    if (nd.NDMax2 <= 0)
        zaklad3 = std::min(p, nd.NDMax1);
    else if (p <= nd.NDMax1)
        zaklad3 = NahoruKc(p);
    else if (p <= nd.NDMax2)
        zaklad3 = NahoruKc(nd.NDMax1 + (p - nd.NDMax1) * nd.NDMaxProc / 100);
    else
        zaklad3 = NahoruKc(nd.NDMax1 + (nd.NDMax2 - nd.NDMax1) * nd.NDMaxProc / 100);
    double zaklad1 = zaklad3;
    // NDRedProc lowers just the part up to NDMax1: at 90 % the same p = 600 gives 450 + 60 = 510.
    if (red) {
        if (nd.NDMax2 <= 0)
            zaklad1 = std::min(p, nd.NDMax1);
        else if (p <= nd.NDMax1)
            zaklad1 = NahoruKc(nd.NDRedProc / 100 * p);
        else if (p <= nd.NDMax2)
            zaklad1 = NahoruKc(nd.NDRedProc / 100 * nd.NDMax1 + (p - nd.NDMax1) * nd.NDMaxProc / 100);
        else
            zaklad1 = NahoruKc(nd.NDRedProc / 100 * nd.NDMax1 + (nd.NDMax2 - nd.NDMax1) * nd.NDMaxProc / 100);
    }
    // Types other than sickness, injury, nursing and maternity yield zeros.
    if (nu || op) {
        out.VymZak[0] = zaklad1;
        out.VymZak[1] = rd > nd1 && !op ? zaklad1 : zaklad3;
        out.VymZak[2] = zaklad3;
    }
    for (int i = 0; i < 3; ++i)
        out.Dav[i] = NahoruKc(out.VymZak[i] * out.Sazba[i] / 100);

    const double placeno = r.OsetrovaniPlaceno();
    double b1 = 0, b2 = 0, b3 = 0;
    if (nu)
        b1 = red ? r.Pocet(0, std::min(rd, nd1)) : r.Pocet(0, nd1);
    else if (typ == u"P"_s)
        b1 = r.dny;
    else if (typ == u"O"_s)
        b1 = red ? r.OsetrovaniDo(rd) : placeno;
    // Nursing days past the limit land in a band whose rate is 0: band 2 without reduced days,
    // band 3 with them. They count in DnySum but bring no money.
    if (typ == u"O"_s)
        b2 = red ? placeno - b1 : r.dny - b1;
    else if (nu)
        b2 = red ? (r.maData ? r.Pocet(0, std::max(rd, nd1)) - b1 : 0) : r.dny - b1;
    if (red && IsKodJedenZ(typ, u"NUO"))
        b3 = r.dny - b1 - b2;

    const double flast = r.PosledniZlomek();
    // f1 comes off band 1 and flast off the last band holding days, so a band gives up flast only
    // when the later ones are empty. With b1 = 3, f1 = 0.25, flast = 0.5 and nothing in bands 2
    // and 3, band 1 keeps 2.25 days.
    out.Dny[0] = b1 - r.f1 <= 0 ? 0 : b1 - r.f1 - (b2 == 0 && b3 == 0 ? flast : 0);
    out.Dny[1] = b2 <= 0 ? 0 : b2 - (b3 == 0 ? flast : 0);
    out.Dny[2] = b3 > 0 ? b3 - flast : 0;
    for (int i = 0; i < 3; ++i)
        out.Celkem[i] = NahoruKc(out.Dav[i] * out.Dny[i]);
    Soucty(out, v);
    return out;
}

TNemDavkyVystup ComputeNemDavky2008(const TNDParams& nd, bool malaOrg, double denniHod, const TNemDavkyVstup& v)
{
    TNemDavkyVystup out;
    if (malaOrg || !v.ZacNep.isValid())
        return out;
    TRadek r(v, denniHod);
    const bool celyPrvniDen = v.ZacNep >= DenZmenyPrvnihoDne2008();
    // Replaces the hourly part by a whole day, whatever the daily hours are; this is why r is not
    // const here.
    if (celyPrvniDen && v.HodZac != 0)
        r.f1 = 1;
    const QString& typ = v.TypSkladby;
    const bool nu = IsKodJedenZ(typ, u"NU");
    const bool op = IsKodJedenZ(typ, u"OP");

    double l1 = 0, l2 = 0, l3 = 0;
    if (nu) {
        l1 = nd.NDNemDny;
        l2 = nd.NDNemDny2;
        l3 = nd.NDNemDny3;
    } else if (typ == u"O"_s) {
        l1 = v.DnyOCR;
    }

    out.Sazba[0] = nu ? nd.NDSazba1 : op ? v.Sazba : 0;
    out.Sazba[1] = nu ? nd.NDSazba2 : 0;
    out.Sazba[2] = nu ? nd.NDSazba3 : 0;
    out.Sazba[3] = nu ? nd.NDSazba4 : 0;

    if (IsKodJedenZ(typ, u"NUOPMV")) {
        // With NDMax1 700, NDMax2 1000, NDRedProc 90, NDMaxProc 60 and PrumDav 1200, b is 700 and
        // c is 300, so the base is 630 + 180 = 810, or 880 where the first part counts in full.
        const double a = std::min(v.PrumDav, nd.NDMax2);
        const double b = std::min(a, nd.NDMax1);
        const double c = a - b;
        const double proc = IsKodJedenZ(typ, u"PMV") ? 100 : nd.NDRedProc;
        out.VymZak[0] = NahoruKc(b * proc / 100 + c * nd.NDMaxProc / 100);
    }
    for (int i = 1; i < 4; ++i)
        out.VymZak[i] = nu ? out.VymZak[0] : 0;
    for (int i = 0; i < 4; ++i)
        out.Dav[i] = NahoruKc(out.VymZak[i] * out.Sazba[i] / 100);

    // Sickness and injury alone use both bounds. Maternity answers the whole row for every range,
    // so its c2 to c4 must stay out of d2 to d4.
    auto pasmo = [&](double lo, double hi) -> double {
        if (nu)
            return r.Pocet(lo, hi);
        if (typ == u"P"_s)
            return r.dny;
        if (typ == u"O"_s)
            return r.OsetrovaniDo(hi);
        return 0;
    };
    const double c1 = pasmo(0, l1);
    double c2 = 0, c3 = 0, c4 = 0;
    if (typ != u"O"_s) {
        c2 = pasmo(l1, l2);
        c3 = pasmo(l2, l3);
        c4 = pasmo(l3, kPosledniPoradiDne);
    }
    const double d1 = celyPrvniDen ? c1 : c1 - r.f1;
    double d2 = 0, d3 = 0, d4 = 0;
    // Each later band is what the others leave of the row. For nursing, d2 and d3 both become the
    // days past the limit; they are not stored, but being non-zero they keep flast from coming off
    // band 1.
    if (IsKodJedenZ(typ, u"NUO")) {
        d2 = r.dny - c1 - c3 - c4;
        d3 = r.dny - c1 - c2 - c4;
        d4 = r.dny - c1 - c2 - d3;
    }
    const double flast = r.PosledniZlomek();
    out.Dny[0] = d1 <= 0 ? 0 : d1 - (d2 == 0 && d3 == 0 && d4 == 0 ? flast : 0);
    if (typ != u"O"_s) {
        out.Dny[1] = d2 <= 0 ? 0 : d2 - (d3 == 0 && d4 == 0 ? flast : 0);
        out.Dny[2] = d3 <= 0 ? 0 : d3 - (d4 == 0 ? flast : 0);
        out.Dny[3] = d4 > 0 ? d4 - flast : 0;
    }

    // Before the change the partial first day is already off the days of
    // band 1; from it the whole first day comes off the days paid.
    const double prvniDen = celyPrvniDen ? r.f1 : 0;
    out.Celkem[0] = NahoruKc(std::max(out.Dny[0] - prvniDen, 0.0) * out.Dav[0]);
    // When band 1 has no days, the first-day part comes off band 2 instead: 5 days with f1 = 1 are
    // paid as 4, while Dny[1] still shows 5.
    out.Celkem[1] =
        out.Dny[0] == 0 ? NahoruKc(std::max(out.Dny[1] - r.f1, 0.0) * out.Dav[1]) : NahoruKc(out.Dav[1] * out.Dny[1]);
    out.Celkem[2] = NahoruKc(out.Dav[2] * out.Dny[2]);
    out.Celkem[3] = NahoruKc(out.Dav[3] * out.Dny[3]);
    Soucty(out, v);
    return out;
}

}  // namespace pelorn::payroll
