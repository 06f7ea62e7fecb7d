/*
 * Computes a monthly wage from values handed in, with each result feeding the next. Gross pay
 * gives the health and social bases, the bases give the premiums, and gross pay with the premiums
 * gives the tax base; that base is reduced by deductions, rounded by tax kind and taxed through a
 * monthly band, after which credits and bonus lead to the net wage and the pay-out. No state is
 * kept between calls, so the caller must keep this order and pass each result on.
 * ComputePrumCistVydel runs the chain up to net earnings for an average month and shows how the
 * steps fit together.
 */
#include "payroll/data/QMFormulas.h"

#include "foundation/FRounding.h"
#include "payroll/data/QMWageDays.h"

#include <algorithm>

namespace pelorn::payroll {

using namespace Qt::Literals::StringLiterals;

namespace {

// Order 0 means whole crowns; a positive order counts powers of ten, so order 2 rounds to
// hundreds.
double Up(double x) { return RoundUpEx(0, x); }
double Down(double x) { return RoundDownEx(0, x); }
double Half(double x) { return RoundEx(0, x); }

// Weeks per month of the average gross earnings.
constexpr double kTydnuVMesici = 4.348;
// Hours of a fund day in the income test of the 2005 bonus.
constexpr double kHodinDne2005 = 8;

// Limits a base to the room left under the yearly maximum. predchozi widens the room, so a base
// already contained in ZakladDosud is not held against its own replacement: with a maximum of
// 1,000,000, 980,000 so far and 30,000 previous, the room is 50,000 and a base of 60,000 becomes
// 50,000.
double CapByRocniMax(int rok, const TRocniZaklad& rocni, double maxZaklad, double predchozi, double zaklad)
{
    if (rok >= kRokSuperhrubeMzdy && rocni.MaPrac)
        zaklad = std::min(zaklad, std::max(maxZaklad - rocni.ZakladDosud + predchozi, 0.0));
    // Applies in every year, also without a personal number: both base formulas rely on it to turn
    // a negative result, such as pay below the ZDRDuchodce deduction, into 0.
    return std::max(zaklad, 0.0);
}

}  // namespace

int DnyMesice(int rok, int mesic)
{
    const QDate first(rok, mesic, 1);
    return first.isValid() ? first.daysInMonth() : 0;
}

// --- assessment bases ---------------------------------------------------------------------------

double ComputeZPZaklad(const TParRok& par, int rok, int mesic, const TRocniZaklad& rocni, double hrubaMzda,
                       double vylouceneHrube, double nvDny, double vylouceneDoby, double neprKalDny,
                       double predchoziZaklad, double pridanyZaklad, const TOdvodKody& odvod)
{
    const int dny = DnyMesice(rok, mesic);
    // The later steps divide by the days of the month, so an invalid month has to leave here.
    if (dny <= 0)
        return 0;
    double prijem = 0;
    // An empty code or "A" counts the income in full. "P" counts it only from a limit prorated by
    // the days not excluded: with ZDRMinPrijNP 3000 and 10 of 30 days excluded the limit is 2000,
    // so 1999 counts as 0 and 2000 counts whole. Any other code leaves the income at 0, while
    // unpaid leave and pridanyZaklad still enter the sum.
    if (odvod.Nem.isEmpty() || odvod.Nem == u"A"_s) {
        prijem = hrubaMzda - vylouceneHrube;
    } else if (odvod.Nem == u"P"_s) {
        const double limit = (dny - vylouceneDoby) * par.ZDRMinPrijNP / dny;
        if (hrubaMzda - vylouceneHrube >= limit)
            prijem = hrubaMzda - vylouceneHrube;
    }
    const double nv = Half(nvDny / dny * par.ZDRMinZaklad);
    const double soucet = prijem + nv + pridanyZaklad;
    // The minimum shrinks with neprKalDny: 10 of 30 days and a ZDRMinZaklad of 12,000 leave 8000.
    const double minimum = Half((dny - neprKalDny) / dny * par.ZDRMinZaklad);
    double zaklad = soucet;
    // "M" lifts the sum to the minimum, "D" takes off ZDRDuchodce, "0" and "R" give no base; a
    // code not listed keeps the sum as it is.
    if (odvod.ZdrPoj == u"M"_s)
        zaklad = std::max(soucet, minimum);
    else if (odvod.ZdrPoj == u"D"_s)
        zaklad = soucet - par.ZDRDuchodce;
    else if (odvod.ZdrPoj == u"0"_s || odvod.ZdrPoj == u"R"_s)
        zaklad = 0;
    // The cap comes after the minimum and so overrides it: once no yearly room is left, even an
    // "M" base is 0.
    return CapByRocniMax(rok, rocni, par.ZDRMaxZaklad, predchoziZaklad, zaklad);
}

double ComputeSPZaklad(const TParRok& par, int rok, const TRocniZaklad& rocni, double hrubaMzda, double vylouceneHrube,
                       double predchoziZaklad, double pridanyZaklad, const TOdvodKody& odvod)
{
    const double b = Up(hrubaMzda - vylouceneHrube + pridanyZaklad);
    double zaklad = 0;
    // "M" here is the minimum base itself, whatever was earned, unlike the health base, where it
    // is only a floor. A code not listed gives 0, where the health base would keep the sum.
    if (odvod.SocPoj == u"M"_s)
        zaklad = Up(par.SOCMinZaklad);
    else if (odvod.SocPoj == u"D"_s)
        zaklad = Up(b - par.ZDRDuchodce);
    else if (odvod.SocPoj == u"P"_s)
        zaklad = b;
    return CapByRocniMax(rok, rocni, par.SOCMaxZaklad, predchoziZaklad, zaklad);
}

double ComputeNVZakladDny(double dny, double minZaklad, double kalDny)
{
    if (dny <= 0 || kalDny <= 0)
        return 0;
    return Half(dny * minZaklad / kalDny);
}

bool DosazenMaxZaklad(int rok, const TRocniZaklad& rocni, double maxZaklad)
{
    // Looks at the base so far alone. CapByRocniMax also adds predchozi, so it may still leave
    // room for a row when this is true.
    return rok >= kRokSuperhrubeMzdy && rocni.MaPrac && rocni.ZakladDosud >= maxZaklad;
}

// --- premiums -----------------------------------------------------------------------------------

double ComputeZPPrac(double zaklad, double nvCast, double sazbaPrac, double sazbaPodnik)
{
    if (zaklad <= 0)
        return 0;
    // The employee pays both rates on nvCast and only their own on the rest. With a base of
    // 10,000, nvCast 2000 and rates 5 and 10, that is 400 + 300 = 700. The parts are summed before
    // rounding, so only one rounding up takes place.
    return Up((zaklad - nvCast) * sazbaPrac / 100 + nvCast * (sazbaPrac + sazbaPodnik) / 100);
}

double ComputeZPSazbami(double zaklad, double sazbaPrac, double sazbaPodnik)
{
    return Up(zaklad * (sazbaPrac + sazbaPodnik) / 100);
}

double ComputeZPPodnikSazbami(double zaklad, double sazbaPrac, double sazbaPodnik, double zpPrac)
{
    // Subtracting keeps the two shares equal to the rounded total. For a base of 10,005 at 5 and
    // 10 percent the total is 1501 and the employee's part 501, leaving 1000; rounding the
    // employer's 1000.5 on its own would make the sum 1502.
    return ComputeZPSazbami(zaklad, sazbaPrac, sazbaPodnik) - zpPrac;
}

double ComputeSPPrac(double zaklad, double sazbaPrac)
{
    if (zaklad <= 0)
        return 0;
    return Up(zaklad * sazbaPrac / 100);
}

double ComputePojistneSazbou(double zaklad, double sazba) { return Up(zaklad * sazba / 100); }

// --- tax base and tax ---------------------------------------------------------------------------

double ComputeZaklDane(int rok, int klicVazby, const TPojistneZdaneni& mzda, double dalsiZdanitelne,
                       const TPojistneZdaneni& soubeh, double pridanyZaklad)
{
    // The linked row gives 0 because its amounts enter through soubeh in the row it is linked to;
    // taxing both would count them twice.
    if (klicVazby > 0)
        return 0;
    // ZPCelkem less ZPPrac is the employer's health premium. Gross 20,000, ZPCelkem 2700, ZPPrac
    // 900 and SPPodnik 5000 give 26,800.
    if (rok >= kRokSuperhrubeMzdy)
        return mzda.HrubaMzda + soubeh.HrubaMzda + dalsiZdanitelne + mzda.ZPCelkem + soubeh.ZPCelkem - mzda.ZPPrac -
               soubeh.ZPPrac + mzda.SPPodnik + soubeh.SPPodnik + pridanyZaklad;
    return mzda.HrubaMzda + soubeh.HrubaMzda - mzda.ZPPrac - soubeh.ZPPrac - mzda.SPPrac - soubeh.SPPrac +
           dalsiZdanitelne + pridanyZaklad;
}

// Deductions above the base are lost, not carried over as a negative base.
double ComputeZaklDanePoOdpoctu(double zaklad, double odpocty) { return std::max(zaklad - odpocty, 0.0); }

double ComputeZaklDaneRound(const QString& typDane, double zaklad)
{
    if (typDane == u"N"_s)
        return 0;
    if (zaklad <= 0)
        return 0;
    // Exactly 100 stays 100, while 100.50 already becomes 200.
    if (typDane == u"Z"_s)
        return zaklad > 100 ? RoundUpEx(2, zaklad) : Up(zaklad);
    if (typDane == u"S"_s)
        return Down(zaklad);
    return zaklad;
}

QString TypDaneZLimitu(bool prohlaseni, double prijem, double srazkovaDanLedna)
{
    if (prohlaseni)
        return u"Z"_s;
    // The limit itself still belongs to "S".
    return prijem <= srazkovaDanLedna ? u"S"_s : u"Z"_s;
}

TZalohaBracket MesicniPasmo(const QList<TZalohaBracket>& pasmaRoku, double mesicniZaklad)
{
    const double rocni = mesicniZaklad * 12;
    for (const auto& pasmo : pasmaRoku) {
        // The upper edge belongs to the band, and the first match wins, so an unordered list would
        // pick a wrong band. A base of 10,000 is looked up as 120,000.
        if (pasmo.CastkaDo >= rocni) {
            // The change is made on a copy, which leaves the yearly list intact; Dan is a
            // percentage and is therefore not divided.
            TZalohaBracket mesicni = pasmo;
            mesicni.CastkaOd /= 12;
            mesicni.CastkaDo /= 12;
            mesicni.Rozdil /= 12;
            return mesicni;
        }
    }
    return {};
}

double ComputeZalohaDane(const TParRok& par, const TZalohaBracket& pasmoMesicni, const QString& typDane,
                         bool prohlaseni, double hrubaMzda, double zakladZaokr)
{
    // Table tax is Rozdil plus Dan percent of the part above CastkaOd: base 15,000, CastkaOd
    // 10,000, Dan 20 and Rozdil 1500 give 2500. The band must be monthly, as MesicniPasmo returns
    // it, since the base is monthly.
    const double tabulka = (zakladZaokr - pasmoMesicni.CastkaOd) * pasmoMesicni.Dan / 100 + pasmoMesicni.Rozdil;
    // Tested on the gross wage, not on the rounded base, and against the month's own limit.
    // TypDaneZLimitu is given the January limit, so the two tests can differ and "S" needs a
    // branch above the limit too.
    const bool nadLimitem = hrubaMzda > par.SrazkovaDan;
    const double doLimitu = Down(zakladZaokr * par.SazZDanDoSD / 100);
    double dan = 0;
    if (typDane == u"S"_s) {
        if (!nadLimitem)
            dan = doLimitu;
        else
            dan = prohlaseni ? Down(tabulka) : Down(zakladZaokr * par.SazZDanNadSD / 100);
    } else if (typDane == u"Z"_s) {
        // Without the declaration, income above the limit is taxed by the table but at no less
        // than the flat SazZDanNadSD rate. "S" rounds its tax down, "Z" rounds the table and that
        // flat rate up; other kinds leave the tax at 0.
        if (prohlaseni)
            dan = Up(tabulka);
        else if (nadLimitem)
            dan = std::max(Up(tabulka), Up(zakladZaokr * par.SazZDanNadSD / 100));
        else
            dan = doLimitu;
    }
    return RoundToWhole(std::max(dan, 0.0));
}

// --- credits and bonus --------------------------------------------------------------------------

TDanZvyhodneni ComputeDanZvyhodneni(int rok, const TBonusPodminka& podminka, double slevaNaDeti, double hrubaMzda,
                                    double dan, double jineSlevy, double danZvyhMin, double danZvyhMax)
{
    TDanZvyhodneni out;
    if (slevaNaDeti == 0 && jineSlevy == 0)
        return out;
    // The other credits use up the tax first and their surplus is lost; only the child credit can
    // turn into a bonus. Tax 3000, other credits 2000 and child credit 1500 give 2000 and 1000
    // taken off and a bonus of 500.
    out.JineSlevy = std::max(std::min(dan, jineSlevy), 0.0);
    const double zbyvaDan = std::max(dan - jineSlevy, 0.0);
    const double sleva = std::max(slevaNaDeti, 0.0);
    out.SlevaUplatnena = std::min(sleva, zbyvaDan);
    out.Bonus = sleva - out.SlevaUplatnena;

    double limit = 0;
    if (rok == kRokSlevy2005) {
        // MinZaklad 7000 with 20 fund days and 150 fund hours gives 7000 × 150 / 160 = 6562.50; 75
        // hours worked then halve it to 3281.25. Zero fund days or hours skip the division that
        // would need them.
        limit = podminka.FondDny != 0 ? podminka.MinZaklad * podminka.FondHod / (podminka.FondDny * kHodinDne2005)
                                      : podminka.MinZaklad;
        if (podminka.FondHod != 0)
            limit = limit * podminka.OdpracHod / podminka.FondHod;
        if (podminka.InvalidProc > 0)
            limit = limit * (100 - podminka.InvalidProc) / 100;
    } else {
        limit = Down(podminka.ZDRMinZakladLedna / 2);
    }
    // A bonus under the minimum is dropped, not raised to it, whereas one over the maximum is cut
    // to it.
    if (out.Bonus < danZvyhMin || hrubaMzda < limit)
        out.Bonus = 0;
    else
        out.Bonus = std::min(out.Bonus, danZvyhMax);
    return out;
}

double ComputeDanPoSlevach(double dan, double bonus, double slevaUplatnena, double jineSlevyUplatnene)
{
    // Goes negative when a bonus is paid: 3000 - 500 - 1000 - 2000 = -500. Subtracting that in the
    // net wage adds the bonus to the pay.
    return dan - bonus - slevaUplatnena - jineSlevyUplatnene;
}

double AnnualTaxCreditAmount(const QString& kod, const TParRok& parLedna)
{
    if (kod == u"Z"_s)
        return parLedna.NezdanitelneMinimum;
    if (kod == u"D"_s)
        return parLedna.Dite;
    if (kod == u"N"_s)
        return parLedna.Manzelka;
    if (kod == u"C"_s)
        return parLedna.CastInvalDuchod;
    if (kod == u"P"_s)
        return parLedna.InvalDuchod;
    if (kod == u"T"_s)
        return parLedna.ZTPP;
    if (kod == u"S"_s)
        return parLedna.Student;
    return 0;
}

double MonthlyTaxCreditAmount(const QString& kod, const TParRok& parLedna)
{
    // The spouse credit comes only from AnnualSpouseCreditAmount, so adding monthly and yearly
    // credits does not count it twice.
    if (kod == u"N"_s)
        return 0;
    return AnnualTaxCreditAmount(kod, parLedna) / 12;
}

double AnnualSpouseCreditAmount(const QString& kod, const TParRok& parLedna)
{
    return kod == u"N"_s ? AnnualTaxCreditAmount(kod, parLedna) : 0;
}

namespace {
// The list is wider than the codes with an amount in AnnualTaxCreditAmount: "V" and "L" are
// classed as credits but yield 0 there.
bool IsSlevaKod(const QString& typ) { return IsKodJedenZ(typ, u"ZDNCPTSVL"); }
}  // namespace

// This and the two tests below split the types between them, so in any year a type falls into one
// sum only. "D" moves to the child credit in 2005, the other credit codes to the tax credits in
// 2006. A change to one test has to be matched in the others.
bool IsNezdanitelnaCastTyp(int rok, const QString& typ)
{
    if (rok < kRokSlevy2005)
        return true;
    if (rok == kRokSlevy2005)
        return typ != u"D"_s;
    return !IsSlevaKod(typ);
}

bool IsSlevaNaDetiTyp(int rok, const QString& typ) { return rok >= kRokSlevy2005 && typ == u"D"_s; }

bool IsSlevaNaDaniTyp(int rok, const QString& typ) { return rok >= kRokSlevy2006 && typ != u"D"_s && IsSlevaKod(typ); }

double InvaliditaProcentoBonusu(double sumaPlnaInvalidita, double sumaCastecnaInvalidita)
{
    if (sumaPlnaInvalidita > 0)
        return 75;
    if (sumaCastecnaInvalidita > 0)
        return 50;
    return 0;
}

// --- net wage and pay-out -----------------------------------------------------------------------

double ComputeCistaMzda(double hrubaMzda, double zpPrac, double spPrac, double dan, double rocniVyuctovani)
{
    return hrubaMzda - zpPrac - spPrac - dan + rocniVyuctovani;
}

double ComputeKVyplate(double cistaMzda, double srazky, double zaloha, double neodpr, double davky, double naUcet,
                       double& nepokryto)
{
    const double f = cistaMzda - srazky - zaloha + neodpr + davky;
    // Measured against F before it is floored, so a negative F adds to the shortfall: F = -500
    // with 1000 for the bank leaves 1500 uncovered and 0 to pay.
    nepokryto = std::max(naUcet - f, 0.0);
    return std::max(f, 0.0);
}

double ComputeSrazkyCelkem(double srazky, double zaloha) { return srazky + zaloha; }

double ComputeVyplataSDavkami(double cistaMzda, double srazky, double neodpr, double davky)
{
    // Leaves out the advance and has no floor at 0, so it can differ from ComputeKVyplate and be
    // negative.
    return cistaMzda - srazky + neodpr + davky;
}

// What remains in cash after the bank amount; a bank amount above the pay-out gives 0 here and
// shows up in nepokryto instead.
double ComputeDobVHot(double kVyplate, double naUcet) { return std::max(kVyplate - naUcet, 0.0); }

// --- average net earnings -----------------------------------------------------------------------

double PrumernaHrubaMzda(double tydUvazHod, double prumVydelek) { return tydUvazHod * prumVydelek * kTydnuVMesici; }

TPrumCistVydel ComputePrumCistVydel(int rok, int mesic, const TMzdParametry& parMesice, const TMzdParametry& parLedna,
                                    const QList<TZalohaBracket>& pasmaRoku, const TPrumCistVydelZamest& zamest)
{
    TPrumCistVydel out;
    if (rok < 1900 || rok > 2100 || mesic < 1 || mesic > 12)
        return out;
    const TParRok& par = parMesice.Par;
    const double hruba = PrumernaHrubaMzda(zamest.TydUvazHod, zamest.PrumVydelek);
    // An average month has no excluded pay, unpaid leave or added base, hence the zeros; only the
    // category codes and the yearly maximum shape the base.
    const double zaklZP = ComputeZPZaklad(par, rok, mesic, zamest.RocniZP, hruba, 0, 0, 0, 0, 0, 0, zamest.Odvod);
    TPojistneZdaneni mzda;
    mzda.HrubaMzda = hruba;
    mzda.ZPPrac = ComputeZPPrac(zaklZP, 0, par.ZDRPojistneP, par.ZDRPodnikatel);
    mzda.ZPCelkem = ComputeZPSazbami(zaklZP, par.ZDRPojistneP, par.ZDRPodnikatel);
    const double zaklSP = ComputeSPZaklad(par, rok, zamest.RocniSP, hruba, 0, 0, 0, zamest.Odvod);
    mzda.SPPrac = ComputeSPPrac(zaklSP, par.SOCPojistneP);
    mzda.SPPodnik = ComputePojistneSazbou(zaklSP, par.SOCPodnikatel);

    const double zaklDane = ComputeZaklDane(rok, 0, mzda, 0, TPojistneZdaneni(), 0);
    const double poOdpoctu = ComputeZaklDanePoOdpoctu(zaklDane, zamest.NezdanitelneCasti);
    // The kind follows from gross earnings, before deductions, and must be known before the base
    // is rounded, since the rounding depends on it.
    const QString typ = TypDaneZLimitu(zamest.Prohlaseni, hruba, parLedna.Par.SrazkovaDan);
    const double zaokr = ComputeZaklDaneRound(typ, poOdpoctu);
    const double dan = ComputeZalohaDane(par, MesicniPasmo(pasmaRoku, zaokr), typ, zamest.Prohlaseni, hruba, zaokr);

    // The fund and hours worked stay 0, so the 2005 income test uses the whole minimum base,
    // reduced only by the disability percentage.
    TBonusPodminka podminka;
    podminka.MinZaklad = par.ZDRMinZaklad;
    podminka.InvalidProc = zamest.InvalidProc;
    podminka.ZDRMinZakladLedna = parLedna.Par.ZDRMinZaklad;
    const TDanZvyhodneni slevy = ComputeDanZvyhodneni(rok, podminka, zamest.SlevaNaDeti, hruba, dan, zamest.SlevyNaDani,
                                                      parMesice.DanZvyhMin, parMesice.DanZvyhMax);
    const double danPoSlevach = ComputeDanPoSlevach(dan, slevy.Bonus, slevy.SlevaUplatnena, slevy.JineSlevy);
    // A negative tax after credits raises the net here, so CistyVydelek already contains the
    // bonus; the separate Bonus is for information and must not be added again.
    out.CistyVydelek = hruba - mzda.ZPPrac - mzda.SPPrac - danPoSlevach;
    out.Bonus = slevy.Bonus;
    return out;
}

// --- accident insurance -------------------------------------------------------------------------

double ComputeUrazovePojisteni(int rad, int zpusob, double zaklad, double sazbaPromile, double minimum)
{
    double x = zaklad * sazbaPromile / 1000;
    // An order outside this range leaves the amount unrounded. Base 250,000 at 4.2 per mille is
    // 1050, which order 2 and mode 2 raise to 1100.
    if (rad >= -20 && rad <= 20) {
        if (zpusob == 0)
            x = RoundDownEx(rad, x);
        else if (zpusob == 1)
            x = RoundEx(rad, x);
        else if (zpusob == 2)
            x = RoundUpEx(rad, x);
    }
    // The minimum is applied after rounding, so it is returned exactly as given, and it is due
    // even from a zero base.
    return std::max(x, minimum);
}

QString ZaokrouhleniTypText(int zpusob)
{
    // The numbers must stay in step with the modes in ComputeUrazovePojisteni; an empty text marks
    // a mode that does not round.
    switch (zpusob) {
        case 0:
            return u"dolů"_s;
        case 1:
            return u"aritmeticky"_s;
        case 2:
            return u"nahoru"_s;
        default:
            return {};
    }
}

QString ZaokrouhleniRadText(int rad)
{
    // Only orders -2 to 2 have a name, though ComputeUrazovePojisteni rounds at more; an empty
    // text therefore does not mean the order is unused.
    switch (rad) {
        case 0:
            return u"koruny"_s;
        case 1:
            return u"desetikoruny"_s;
        case 2:
            return u"stokoruny"_s;
        case -1:
            return u"desetníky"_s;
        case -2:
            return u"haléře"_s;
        default:
            return {};
    }
}

}  // namespace pelorn::payroll
