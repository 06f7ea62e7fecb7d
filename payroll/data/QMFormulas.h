#pragma once

#include "data/QGRegisters.h"

#include <QDate>
#include <QList>
#include <QString>

// The insurance and tax formulas of a monthly wage: the health and social
// assessment bases and premiums, the tax base and its rounding, the advance
// or withholding tax, the tax credits and the bonus for children, the net
// wage and the pay-out, the average net earnings and the accident insurance.
//
// These are the pure forms: functions of values with no database access and
// no state. Every legal amount (rate, base, limit, credit, band) comes in as
// an argument, mostly as the yearly parameters valid on the date the caller
// chose: the first day of the payroll month for rates, bases and the tax
// table, 1 January of the year for the credits, the withholding limit of the
// kind decision and the bonus income test. Bad input (month 0 or 13, a
// negative count of days, an unknown code) gives 0 or an empty result.
namespace pelorn::payroll {

using data::TParRok;
using data::TZalohaBracket;

// The tax rules change with these years: the credits up to 2004, in 2005
// and from 2006; from 2008 the tax base adds the employer's premiums and the
// yearly maximum assessment bases apply.
inline constexpr int kRokSlevy2005 = 2005;
inline constexpr int kRokSlevy2006 = 2006;
inline constexpr int kRokSuperhrubeMzdy = 2008;

// The yearly parameters valid on one date, with the bonus limits of the
// same row. Platne is false when no parameter row was valid on that date:
// every value is then 0, and a caller can tell that from a true zero.
struct TMzdParametry {
    bool Platne = false;
    TParRok Par;
    double DanZvyhMin = 0, DanZvyhMax = 0;
};

// The category codes of an employee (MODVODY): ZdrPoj, SocPoj and Nem.
struct TOdvodKody {
    QString ZdrPoj, SocPoj, Nem;
};

// The days of the month, 0 for a month outside 1..12 or a year outside the
// calendar.
int DnyMesice(int rok, int mesic);

// --- assessment bases ---------------------------------------------------------------------------
// The facts of the yearly maximum base: whether the row belongs to an
// employee (a personal number is given) and the employee's yearly base so
// far (from 2008 only).
struct TRocniZaklad {
    bool MaPrac = false;
    double ZakladDosud = 0;
};
// Health assessment base. par: ZDRMinZaklad, ZDRMaxZaklad, ZDRDuchodce,
// ZDRMinPrijNP of the first day of the month.
double ComputeZPZaklad(const TParRok& par, int rok, int mesic, const TRocniZaklad& rocni, double hrubaMzda,
                       double vylouceneHrube, double nvDny, double vylouceneDoby, double neprKalDny,
                       double predchoziZaklad, double pridanyZaklad, const TOdvodKody& odvod);
// Social assessment base. par: SOCMinZaklad, SOCMaxZaklad, ZDRDuchodce.
double ComputeSPZaklad(const TParRok& par, int rok, const TRocniZaklad& rocni, double hrubaMzda, double vylouceneHrube,
                       double predchoziZaklad, double pridanyZaklad, const TOdvodKody& odvod);
// The minimum base of unpaid-leave days: 0 when the days or the month's
// calendar days (of the planning calendar) are not above 0.
double ComputeNVZakladDny(double dny, double minZaklad, double kalDny);
// Whether the yearly base so far reached the yearly maximum (false before
// 2008 and without a personal number).
bool DosazenMaxZaklad(int rok, const TRocniZaklad& rocni, double maxZaklad);

// --- premiums (rounded up to whole crowns) ------------------------------------------------------
double ComputeZPPrac(double zaklad, double nvCast, double sazbaPrac, double sazbaPodnik);
double ComputeZPSazbami(double zaklad, double sazbaPrac, double sazbaPodnik);
// The employer's health premium: the total premium less the employee's.
double ComputeZPPodnikSazbami(double zaklad, double sazbaPrac, double sazbaPodnik, double zpPrac);
double ComputeSPPrac(double zaklad, double sazbaPrac);
double ComputePojistneSazbou(double zaklad, double sazba);

// --- tax base and tax ---------------------------------------------------------------------------
// The premiums of one employment as the tax base adds or takes them.
struct TPojistneZdaneni {
    double HrubaMzda = 0, ZPPrac = 0, ZPCelkem = 0, SPPrac = 0, SPPodnik = 0;
};
// The tax base of a wage row: 0 for a row linked to a concurrent
// employment (klicVazby above 0); from 2008 the gross wage with the
// employer's premiums, before 2008 the gross wage less the employee's.
double ComputeZaklDane(int rok, int klicVazby, const TPojistneZdaneni& mzda, double dalsiZdanitelne,
                       const TPojistneZdaneni& soubeh, double pridanyZaklad);
double ComputeZaklDanePoOdpoctu(double zaklad, double odpocty);
// The base the tax is computed from, rounded as the income-tax law rounds
// it: the advance base ("Z") up to whole hundreds above 100 crowns and up
// to whole crowns up to 100; the withholding base ("S") down to whole
// crowns; "N" gives 0; another kind keeps a positive base.
double ComputeZaklDaneRound(const QString& typDane, double zaklad);
// "Z" with the declaration; otherwise "S" up to the withholding limit valid
// on 1 January of the year, "Z" above it.
QString TypDaneZLimitu(bool prohlaseni, double prijem, double srazkovaDanLedna);
// The monthly band of a monthly base from the yearly bands of a year
// (ordered by CastkaDo): the first band whose CastkaDo is not below the
// yearly amount base × 12, with CastkaOd, CastkaDo and Rozdil divided by
// 12; all 0 beyond the last band.
TZalohaBracket MesicniPasmo(const QList<TZalohaBracket>& pasmaRoku, double mesicniZaklad);
// The month's tax band (GetZalohaBracketMonthly: CastkaOd and Rozdil by 12).
// par: SrazkovaDan, SazZDanDoSD, SazZDanNadSD of the first day of the month.
double ComputeZalohaDane(const TParRok& par, const TZalohaBracket& pasmoMesicni, const QString& typDane,
                         bool prohlaseni, double hrubaMzda, double zakladZaokr);

// --- credits and bonus --------------------------------------------------------------------------
struct TDanZvyhodneni {
    double SlevaUplatnena = 0;  // the child credit taken off the tax
    double Bonus = 0;           // the tax bonus paid
    double JineSlevy = 0;       // the other credits taken off the tax
};
// The facts of the income test of the bonus: in 2005 the minimum base of
// the month prorated by the fund and the hours worked, and reduced by the
// disability percentage; in other years half of ZDRMinZaklad valid on
// 1 January, rounded down.
struct TBonusPodminka {
    double FondDny = 0, FondHod = 0, OdpracHod = 0, MinZaklad = 0, InvalidProc = 0;
    double ZDRMinZakladLedna = 0;
};
TDanZvyhodneni ComputeDanZvyhodneni(int rok, const TBonusPodminka& podminka, double slevaNaDeti, double hrubaMzda,
                                    double dan, double jineSlevy, double danZvyhMin, double danZvyhMax);
double ComputeDanPoSlevach(double dan, double bonus, double slevaUplatnena, double jineSlevyUplatnene);
// The yearly credit of a code from the parameters valid on 1 January
// ("Z", "D", "N", "C", "P", "T", "S"); other codes 0.
double AnnualTaxCreditAmount(const QString& kod, const TParRok& parLedna);
// One twelfth of the yearly credit; 0 for the spouse ("N"), a yearly credit.
double MonthlyTaxCreditAmount(const QString& kod, const TParRok& parLedna);
double AnnualSpouseCreditAmount(const QString& kod, const TParRok& parLedna);
// Which MOPNEZDC types each monthly sum takes in a year.
bool IsNezdanitelnaCastTyp(int rok, const QString& typ);
bool IsSlevaNaDetiTyp(int rok, const QString& typ);
bool IsSlevaNaDaniTyp(int rok, const QString& typ);
// 75 with a full disability credit, else 50 with a partial one, else 0.
double InvaliditaProcentoBonusu(double sumaPlnaInvalidita, double sumaCastecnaInvalidita);

// --- net wage and pay-out -----------------------------------------------------------------------
double ComputeCistaMzda(double hrubaMzda, double zpPrac, double spPrac, double dan, double rocniVyuctovani);
// The amount to pay: max(F, 0) with F = net - deductions - advance +
// absence compensation + benefits; nepokryto receives the part of the bank
// amount that F does not cover.
double ComputeKVyplate(double cistaMzda, double srazky, double zaloha, double neodpr, double davky, double naUcet,
                       double& nepokryto);
double ComputeSrazkyCelkem(double srazky, double zaloha);
double ComputeVyplataSDavkami(double cistaMzda, double srazky, double neodpr, double davky);
double ComputeDobVHot(double kVyplate, double naUcet);

// --- average net earnings -----------------------------------------------------------------------
// The facts of the employee that the average net earnings read.
struct TPrumCistVydelZamest {
    double TydUvazHod = 0, PrumVydelek = 0;
    TOdvodKody Odvod;
    TRocniZaklad RocniZP, RocniSP;
    bool Prohlaseni = false;
    double NezdanitelneCasti = 0, SlevaNaDeti = 0, SlevyNaDani = 0, InvalidProc = 0;
};
struct TPrumCistVydel {
    double CistyVydelek = 0, Bonus = 0;
};
// The net earnings of a month of average gross earnings (weekly hours ×
// average hourly earnings × weeks per month); 0 outside 1900..2100 and
// months 1..12. mesic: the parameters of the first day of the month, ledna:
// those of 1 January, pasmaRoku: the yearly tax bands of the year.
TPrumCistVydel ComputePrumCistVydel(int rok, int mesic, const TMzdParametry& parMesice, const TMzdParametry& parLedna,
                                    const QList<TZalohaBracket>& pasmaRoku, const TPrumCistVydelZamest& zamest);
// The gross monthly earnings the average net earnings start from.
double PrumernaHrubaMzda(double tydUvazHod, double prumVydelek);

// --- accident insurance -------------------------------------------------------------------------
// base × rate per mille, rounded at the order down (mode 0), halves away
// from zero (1) or up (2), any other mode unrounded; at least the minimum.
double ComputeUrazovePojisteni(int rad, int zpusob, double zaklad, double sazbaPromile, double minimum);
QString ZaokrouhleniTypText(int zpusob);
QString ZaokrouhleniRadText(int rad);

}  // namespace pelorn::payroll
