#pragma once

#include <QDate>
#include <QString>

#include <functional>

// The wage, component, leave and day-count formulas of the payroll: the
// hourly, monthly and piece-work wage, supplements, compensations and
// other wage components, averages and ratios, the parts of an absence or a
// compensation that count, leave balances, counts of calendar and working
// days and the birth-number helpers.
//
// Pure functions of values: no database access and no state. A null date
// stands for "no date"; an unknown code gives 0 or an empty text.
namespace pelorn::payroll {

// A one-letter code that is one of the letters of codes (an empty or a
// longer code is none).
bool IsKodJedenZ(const QString& code, QStringView codes);

// --- wages, components and ratios ---------------------------------------------------------------
double ComputeHodMzda(double hodTarif, double hodiny);
// The monthly tariff for a full fund, else the units worked at the tariff
// per unit rounded to hundredths; 0 for a fund of 0.
double ComputeMesMzda(double mesTarif, double odpracovano, double fond);
double ComputeUkolMzda(double castka);
double ComputeZakladniMzda(double hodMzda, double mesMzda, double ukolMzda);
double ComputeUkolPrace(double mnozstvi, double sazba);
// "P": a percentage of the average hourly earnings per hour; other types a
// fixed amount per hour.
double ComputePriplatek(const QString& typ, double hodiny, double sazba, double prumVydelek);
double ComputeNahrada(double hodiny, double prumVydelek);
// "P" and "O" a percentage of the base, "S" (a sanction) the same negative.
double ComputeSlozkaCastka(const QString& typ, double zaklad, double sazba);
// dividend / divisor to hundredths; 0 for a divisor not above 0.
double DivideRound2(double delitel, double delenec);
double ComputePrumer(int rad, double a, double b, double c, double d);
double ComputePomer(double a, double b, double c, double d);
// The average hourly earnings of a period: (gross wages + the employee's
// adjustment - compensations) / hours worked, rounded to the order; 0
// without hours worked.
double ComputePrumVydelekHod(int rad, double hrubaMzda, double uprava, double nahrady, double hodiny);
// The daily average for sickness benefits: (assessment base - income that
// does not count) / (calendar days - excused absences) to hundredths; 0
// when no day is left to divide by (also when the absences exceed the
// calendar days).
double ComputePrumerNemoc(double hrubaMzda, double zdanitPrijem, double kalDny, double omluvAbsence);
double SafeDivide(double delenec, double delitel);
double ComputeSoucin(double a, double b);
double ComputeRozdil3(double a, double b, double c);

// --- parts of absences and compensations --------------------------------------------------------
// An absence type whose amount counts as an insured absence ("N", "O", "C",
// "M", "P", "V", "U").
double NeodprPojistCast(const QString& typNeodpr, double castka);
double NemocUrazCast(const QString& typNeodpr, double castka);
double NahradaDovolenaCast(const QString& typNahrady, double castka);
double NahradaProplacenaCast(const QString& typNahrady, double castka);
bool IsDovolenaTyp(const QString& typNahrady);
// The default rate of an absence row: 0 for sickness and work injury (their
// rates come from the yearly parameters), else the component type's rate.
double NeodprDefaultSazba(const QString& typNeodpr, double sazbaSkladby);

// --- day counts ---------------------------------------------------------------------------------
// Calendar days from..to inclusive; 0 without both dates.
double ComputePocetKalDnu(const QDate& od, const QDate& do_);
// Mondays to Fridays from..to; a holiday (jeSvatek) counts only with
// pocitatSvatky. 0 without both dates or with to before from.
double ComputePocetPracDnu(bool pocitatSvatky, const QDate& od, const QDate& do_,
                           const std::function<bool(const QDate&)>& jeSvatek);
double DnyVcetne(const QDate& od, const QDate& do_);
// Days between from and to; 0 unless to is after from.
double DnyMezi(const QDate& od, const QDate& do_);
// The last day of a run of pocet days from zacatek; null without a start.
QDate KonecZPoctu(const QDate& zacatek, int pocet);
// The date when it lies in the month, else the month's first day (null for
// a month outside the calendar).
QDate DatumVObdobi(int rok, int mesic, const QDate& datum);
// from <= date <= to, each bound only when it is given.
bool IsDateInRange(const QDate& od, const QDate& do_, const QDate& datum);
// Days of a range whose first and last days may be partial, counted as
// the hours worked on them by the daily hours (to hundredths).
double ComputeDnyCastecne(const QDate& prvni, double hodPrvni, const QDate& posledni, double hodPosledni,
                          double denniHod);
// The fund days of a month from the planning calendar: the working days,
// with the month's holidays for an employee with a monthly tariff.
double ComputeFondDny(double pracDny, double svatky, double mesTarif);
// The calendar days of the month an employee was employed, for the pension
// insurance record sheet.
double CalcELDPKalDny(const QDate& nastup, const QDate& ukonceni, int rok, int mesic, double dnyMesice);

// --- leave --------------------------------------------------------------------------------------
double CelkemVybrano(double vybrana, double proplacena);
double ZbyvaDovolene(double narok, double zMinulehoRoku, double celkemVybrano);

// --- birth numbers ------------------------------------------------------------------------------
// "yymmdd/" of a birth date, a woman's month plus 50; empty for no date.
QString RodneCisloPrefix(bool zena, const QDate& datumNarozeni);
// "Ž" for a woman's birth number (third digit 5 or 6), "M" otherwise, "0"
// for an empty one.
QString PohlaviZRodnehoCisla(const QString& rodneCislo);

}  // namespace pelorn::payroll
