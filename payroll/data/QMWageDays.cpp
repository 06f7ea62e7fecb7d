/*
 * Computes payroll amounts, averages, day counts and birth-number texts from nothing but the
 * arguments, including the holiday test, which comes in as a callback. Pay amounts are mostly
 * rounded to whole units by the function that yields them, while ratios go to hundredths or to an
 * order the caller gives. A divisor that cannot be used gives 0 instead of a division. Some
 * functions rest on others: the monthly wage on DivideRound2, the averages on ComputePrumer and
 * ComputePomer, and partial days on DnyVcetne.
 */
#include "payroll/data/QMWageDays.h"

#include "foundation/FRounding.h"

#include <algorithm>
#include <cmath>

namespace pelorn::payroll {

using namespace Qt::Literals::StringLiterals;

// The size test has to come first, because at(0) needs a character to exist.
bool IsKodJedenZ(const QString& code, QStringView codes) { return code.size() == 1 && codes.contains(code.at(0)); }

// --- wages, components and ratios ---------------------------------------------------------------

double ComputeHodMzda(double hodTarif, double hodiny) { return RoundToWhole(hodTarif * hodiny); }

double ComputeMesMzda(double mesTarif, double odpracovano, double fond)
{
    if (fond == 0)
        return 0;
    // A full fund skips the rounded rate, which would shift the result: a tariff of 20000 over 184
    // units gives 108.70 per unit, and 184 * 108.70 = 20000.8 would round to 20001.
    if (odpracovano == fond)
        return mesTarif;
    return RoundToWhole(odpracovano * DivideRound2(fond, mesTarif));
}

double ComputeUkolMzda(double castka) { return RoundToWhole(castka); }

double ComputeZakladniMzda(double hodMzda, double mesMzda, double ukolMzda)
{
    return RoundToWhole(hodMzda + mesMzda + ukolMzda);
}

// Left unrounded on purpose of the sum: ReadUkolovaMzda adds the products of the rows first and
// rounds once.
double ComputeUkolPrace(double mnozstvi, double sazba) { return mnozstvi * sazba; }

double ComputePriplatek(const QString& typ, double hodiny, double sazba, double prumVydelek)
{
    // With 10 hours, a rate of 25 and average earnings of 150, type "P" gives 10 * 150 * 25 / 100
    // = 375, and another type 10 * 25 = 250.
    if (typ == u"P"_s)
        return RoundToWhole(hodiny * prumVydelek * sazba / 100);
    return RoundToWhole(hodiny * sazba);
}

double ComputeNahrada(double hodiny, double prumVydelek) { return RoundToWhole(hodiny * prumVydelek); }

double ComputeSlozkaCastka(const QString& typ, double zaklad, double sazba)
{
    if (typ == u"P"_s || typ == u"O"_s)
        return RoundToWhole(zaklad * sazba / 100);
    if (typ == u"S"_s)
        return RoundToWhole(-1 * zaklad * sazba / 100);
    return 0;
}

// The divisor is the first parameter here, while SafeDivide takes the dividend first and does not
// round.
double DivideRound2(double delitel, double delenec)
{
    if (delitel <= 0)
        return 0;
    // Scaling by 100 around the whole-number rounding keeps two decimals: 10 / 3 becomes 333.33,
    // then 333, then 3.33.
    return RoundToWhole(100 * delenec / delitel) / 100;
}

double ComputePrumer(int rad, double a, double b, double c, double d)
{
    if (d == 0 || rad < -20 || rad > 20)
        return 0;
    return RoundEx(rad, (a + b - c) / d);
}

double ComputePomer(double a, double b, double c, double d)
{
    if (c - d == 0)
        return 0;
    return RoundEx(-2, (a - b) / (c - d));
}

double ComputePrumVydelekHod(int rad, double hrubaMzda, double uprava, double nahrady, double hodiny)
{
    return ComputePrumer(rad, hrubaMzda, uprava, nahrady, hodiny);
}

double ComputePrumerNemoc(double hrubaMzda, double zdanitPrijem, double kalDny, double omluvAbsence)
{
    // The difference is rounded before the test, so a tiny floating-point remainder counts as no
    // day left; ComputePomer alone stops only at an exact 0.
    if (RoundEx(-2, kalDny - omluvAbsence) <= 0)
        return 0;
    return ComputePomer(hrubaMzda, zdanitPrijem, kalDny, omluvAbsence);
}

double SafeDivide(double delenec, double delitel) { return delitel > 0 ? delenec / delitel : 0; }

double ComputeSoucin(double a, double b) { return a * b; }

double ComputeRozdil3(double a, double b, double c) { return a - b - c; }

// --- parts of absences and compensations --------------------------------------------------------

double NeodprPojistCast(const QString& typNeodpr, double castka)
{
    return IsKodJedenZ(typNeodpr, u"NOCMPVU") ? castka : 0;
}

double NemocUrazCast(const QString& typNeodpr, double castka) { return IsKodJedenZ(typNeodpr, u"NU") ? castka : 0; }

double NahradaDovolenaCast(const QString& typNahrady, double castka) { return IsDovolenaTyp(typNahrady) ? castka : 0; }

double NahradaProplacenaCast(const QString& typNahrady, double castka) { return typNahrady == u"P"_s ? castka : 0; }

bool IsDovolenaTyp(const QString& typNahrady) { return typNahrady == u"D"_s; }

double NeodprDefaultSazba(const QString& typNeodpr, double sazbaSkladby)
{
    return IsKodJedenZ(typNeodpr, u"NU") ? 0 : sazbaSkladby;
}

// --- day counts ---------------------------------------------------------------------------------

double ComputePocetKalDnu(const QDate& od, const QDate& do_)
{
    if (od.isNull() || do_.isNull())
        return 0;
    return double(od.daysTo(do_) + 1);
}

double ComputePocetPracDnu(bool pocitatSvatky, const QDate& od, const QDate& do_,
                           const std::function<bool(const QDate&)>& jeSvatek)
{
    if (od.isNull() || do_.isNull() || do_ < od)
        return 0;
    double pocet = 0;
    // Weekends drop out before the holiday test, so a holiday on a Saturday is not counted even
    // with pocitatSvatky. Without a callback no weekday is taken for a holiday.
    for (QDate d = od; d <= do_; d = d.addDays(1)) {
        if (d.dayOfWeek() > 5)
            continue;
        if (pocitatSvatky || !jeSvatek || !jeSvatek(d))
            pocet += 1;
    }
    return pocet;
}

double DnyVcetne(const QDate& od, const QDate& do_)
{
    if (od.isNull() || do_.isNull())
        return 0;
    return double(od.daysTo(do_) + 1);
}

double DnyMezi(const QDate& od, const QDate& do_)
{
    if (od.isNull() || do_.isNull() || do_ <= od)
        return 0;
    return double(od.daysTo(do_));
}

QDate KonecZPoctu(const QDate& zacatek, int pocet)
{
    if (zacatek.isNull())
        return {};
    // The start is itself the first day, so a count of 1 returns the start.
    return zacatek.addDays(pocet - 1);
}

QDate DatumVObdobi(int rok, int mesic, const QDate& datum)
{
    if (datum.isValid() && datum.year() == rok && datum.month() == mesic)
        return datum;
    return QDate(rok, mesic, 1);
}

bool IsDateInRange(const QDate& od, const QDate& do_, const QDate& datum)
{
    if (!od.isNull() && datum < od)
        return false;
    if (!do_.isNull() && datum > do_)
        return false;
    return true;
}

// A first or last day with hours given leaves the whole days and counts by its hours; with 0 hours
// it stays a whole day. Four days with 4 hours on the first, 2 on the last and 8 daily hours give
// 2 + 6 / 8 = 2.75.
double ComputeDnyCastecne(const QDate& prvni, double hodPrvni, const QDate& posledni, double hodPosledni,
                          double denniHod)
{
    double dny = DnyVcetne(prvni, posledni);
    double hodiny = 0;
    if (hodPrvni > 0) {
        dny -= 1;
        hodiny += hodPrvni;
    }
    if (hodPosledni > 0) {
        dny -= 1;
        hodiny += hodPosledni;
    }
    // Without daily hours the result is 0, whole days included.
    if (denniHod == 0)
        return 0;
    return RoundEx(-2, hodiny / denniHod) + dny;
}

double ComputeFondDny(double pracDny, double svatky, double mesTarif)
{
    return mesTarif != 0 ? pracDny + svatky : pracDny;
}

double CalcELDPKalDny(const QDate& nastup, const QDate& ukonceni, int rok, int mesic, double dnyMesice)
{
    // Only dates inside the month shorten it. In a month of 30 days, entry on the 10th gives 21
    // days, leaving on the 20th gives 20, and both together give 11.
    auto vMesici = [&](const QDate& d) { return d.isValid() && d.year() == rok && d.month() == mesic; };
    const bool nastupVMesici = vMesici(nastup);
    const bool ukonceniVMesici = vMesici(ukonceni);
    if (nastupVMesici && ukonceniVMesici)
        return ukonceni.day() - nastup.day() + 1;
    if (nastupVMesici)
        return dnyMesice - nastup.day() + 1;
    if (ukonceniVMesici)
        return ukonceni.day();
    return dnyMesice;
}

// --- leave --------------------------------------------------------------------------------------

double CelkemVybrano(double vybrana, double proplacena) { return vybrana + proplacena; }

double ZbyvaDovolene(double narok, double zMinulehoRoku, double celkemVybrano)
{
    return narok + zMinulehoRoku - celkemVybrano;
}

// --- birth numbers ------------------------------------------------------------------------------

QString RodneCisloPrefix(bool zena, const QDate& datumNarozeni)
{
    if (!datumNarozeni.isValid())
        return {};
    const int mesic = datumNarozeni.month() + (zena ? 50 : 0);
    // The widths pad with spaces, which then become zeros, and mid(2) cuts the century: a woman
    // born on 5 March 1985 gives "19855305/" and then "855305/".
    const QString text =
        QString::asprintf("%4d%2d%2d/", datumNarozeni.year(), mesic, datumNarozeni.day()).replace(u' ', u'0');
    return text.mid(2);
}

QString PohlaviZRodnehoCisla(const QString& rodneCislo)
{
    // A number shorter than three characters yields an empty text here, so it too ends as "0".
    const QString treti = rodneCislo.mid(2, 1).trimmed();
    if (treti.isEmpty())
        return u"0"_s;
    // A woman's month is raised by 50, or by 70 in the numbers given when a
    // day's numbers ran out.
    return IsKodJedenZ(treti, u"5678") ? u"Ž"_s : u"M"_s;
}

}  // namespace pelorn::payroll
