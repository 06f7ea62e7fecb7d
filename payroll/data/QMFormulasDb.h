#pragma once

#include "payroll/data/QMFormulas.h"
#include "payroll/data/QMSickness.h"

#include <QDate>
#include <QString>

namespace pelorn::db {
class Database;
class SqlBuilder;
}  // namespace pelorn::db

// The payroll formulas as the wage computation, the checks and the reports
// call them by period, personal number or date: each reads the yearly
// parameters of the general registers valid on the date the rule names,
// the payroll tables of the company by bound queries, and calls the pure
// form (QMFormulas.h, QMSickness.h, QMWageDays.h). A failed read raises the
// engine's error, which refuses the save that asked; it never becomes 0.
// A date with no parameter row gives the parameters' zeros (Platne false in
// the parameter readers, so a caller can tell).
namespace pelorn::payroll {

// The rows whose fields equal the values exactly, as SqlBuilder::equals
// selects them, written so that an index built without case (the wages'
// index by personal number, year and month) can be searched: each text
// value is compared under the index's collation as well. Without it the
// engine reads the whole table for every employee it looks up.
db::SqlBuilder IndexedEquals(const QStringList& fields, const QVariantList& values);

// --- the yearly parameters ----------------------------------------------------------------------
// The parameters valid on the date, with the bonus limits of the row.
TMzdParametry ReadMzdParametry(const QDate& datum);
// Those of the first day of the payroll month (rates, bases, tax table);
// Platne false for a month outside the calendar.
TMzdParametry MzdParametryMesice(int rok, int mesic);
// Those of 1 January of the year (credits, the withholding limit of the
// kind decision, the income test of the bonus).
TMzdParametry MzdParametryLedna(int rok);

// While a scope lives, the parameters of each day are read once: a run
// over many wages (the annual settlement, the tax certificates, the
// insurers' overviews) opens one, and nothing edits the registers during
// it. Scopes nest; the parameters are read afresh after the outermost ends.
class TMzdParametryScope {
public:
    TMzdParametryScope();
    ~TMzdParametryScope();
    TMzdParametryScope(const TMzdParametryScope&) = delete;
    TMzdParametryScope& operator=(const TMzdParametryScope&) = delete;
};

// --- assessment bases and premiums --------------------------------------------------------------
// The category codes of an employee category (MODVODY).
TOdvodKody ReadOdvodKody(db::Database& company, const QString& odvod);
double ComputeZPZaklad(db::Database& company, const QString& prac, int rok, int mesic, double hrubaMzda,
                       double vylouceneHrube, double nvDny, double vylouceneDoby, double neprKalDny,
                       double predchoziZaklad, double pridanyZaklad, const QString& odvod);
double ComputeSPZaklad(db::Database& company, const QString& prac, int rok, int mesic, double hrubaMzda,
                       double vylouceneHrube, double predchoziZaklad, double pridanyZaklad, const QString& odvod);
// The minimum base of unpaid-leave days by the calendar days of the
// planning calendar's month.
double ComputeNVZakladDny(db::Database& company, int rok, int mesic, double dny, double minZaklad);
double ComputeNVZakl(db::Database& company, int rok, int mesic, double dny);
double ComputeZPCelkem(int rok, int mesic, double zaklad);
double ComputeZPPodnik(int rok, int mesic, double zaklad, double zpPrac);
double ComputeSPPodnik(int rok, int mesic, double zaklad);
// The sums of the employee's health (social) bases of the year's wages.
double SumZaklZPRok(db::Database& company, const QString& prac, int rok);
double SumZaklSPRok(db::Database& company, const QString& prac, int rok);
// The yearly base so far (MROCVZ) reached the yearly maximum of the month.
bool DosazenZPZakl(db::Database& company, const QString& prac, int rok, int mesic);
bool DosazenSPZakl(db::Database& company, const QString& prac, int rok, int mesic);
// The social bases of the wages whose period lies in the bounds (each
// bound only when given).
double SumZaklSPObdobi(db::Database& company, const QDate& od, const QDate& do_);

// --- tax ----------------------------------------------------------------------------------------
// The year's tax bands as the tax table holds them, a band per upper bound.
QList<TZalohaBracket> ReadZalohaPasma(int rok);
QString TypDaneForPrijem(int rok, bool prohlaseni, double prijem);
double ComputeZalohaDane(int rok, int mesic, const QString& typDane, bool prohlaseni, double hrubaMzda,
                         double zakladZaokr);
TDanZvyhodneni ComputeDanZvyhodneni(int rok, int mesic, double fondDny, double fondHod, double odpracHod,
                                    double slevaNaDeti, double hrubaMzda, double minZaklad, double dan,
                                    double invalidProc, double jineSlevy);
double AnnualTaxCreditAmount(const QString& kod, int rok);
double MonthlyTaxCreditAmount(const QString& kod, int rok);
double AnnualSpouseCreditAmount(const QString& kod, int rok);
// The monthly sums of the employee's MOPNEZDC rows of the year.
double SumNezdanitelneCasti(db::Database& company, const QString& prac, int rok);
double SumSlevaNaDeti(db::Database& company, const QString& prac, int rok);
double SumSlevyNaDani(db::Database& company, const QString& prac, int rok);
double InvaliditaProcentoBonusu(db::Database& company, const QString& prac, int rok);
// The average net earnings of the employee in the month and its bonus.
TPrumCistVydel ComputePrumCistVydel(db::Database& company, const QString& prac, int rok, int mesic);
double ComputePrumCistVydelDanBonus(db::Database& company, const QString& prac, int rok, int mesic);

// --- wages, days and leave ----------------------------------------------------------------------
// A holiday of the general registers' calendar or Easter Monday.
bool IsSvatek(const QDate& datum);
double ComputePocetPracDnu(bool pocitatSvatky, const QDate& od, const QDate& do_);
double ComputeFondDny(db::Database& company, int rok, int mesic, double mesTarif);
double CalcELDPKalDny(db::Database& company, const QString& prac, int rok, int mesic, double dnyMesice);
double VylouceneDobyCast(db::Database& company, const QString& skladba, double castka);
double OmluvenaAbsenceCast(db::Database& company, const QString& skladba, double castka);
double NeodprDefaultSazba(db::Database& company, const QString& skladba, const QString& typNeodpr);
// The unpaid days (unpaid leave "E", unexcused absence "R") of a wage's
// absence rows.
double SumNeplaceneDny(db::Database& company, int klicMzdy);
// The days (Dny) of a wage's absence rows whose component is an excluded
// period, and those whose component is an excused absence: the sums of the
// rows' CaVylDoby and CaOmlAbs, read from the stored rows.
void SumNeodprCa(db::Database& company, int klicMzdy, double& vylouceneDoby, double& omluvenaAbsence);
// Leave days taken in the year up to and including the month.
double SumDovolenaDnyRok(db::Database& company, const QString& prac, int rok, int mesic);
// The leave left after the month: the year's entitlement and the days
// carried from the year before, less the days taken up to the month.
double ComputeZustatekDovolene(db::Database& company, const QString& prac, int rok, int mesic);
double GetDovolenaNarokKlon(db::Database& company, const QString& prac, int rok);
int PocetDeti(db::Database& company, const QString& prac);
// The surnames of the employee's earlier-name rows, joined by ", ".
QString SeznamPrijmeni(db::Database& company, const QString& prac);

// --- sickness benefits --------------------------------------------------------------------------
// The parameters valid on the first day of the incapacity, the employee's
// daily hours and the payroll parameters' small-organisation flag.
TNemDavkyVystup ComputeNemocenskeDavky(db::Database& company, bool malaOrg, const QString& prac,
                                       const TNemDavkyVstup& vstup);

}  // namespace pelorn::payroll
