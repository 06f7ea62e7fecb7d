/*
 * Computes asset prices, percentages and residual values, turns codes into names and totals one
 * asset's rows within a year. The value formulas work on plain numbers and build on each other: an
 * increased entry price goes into the percentage and the residual value, and the percentage into
 * its remainder. The yearly functions only choose a table and a kind of row; SumInYear and
 * CountInYear run the query, both through YearCondition, so a sum and a count of the same kind
 * cover the same rows. The report functions at the end first convert loosely typed arguments into
 * years and dates. No state is kept here between calls.
 */
#include "assets/data/QJCalc.h"

#include "data/QGRegisters.h"
#include "foundation/FDateUtils.h"
#include "foundation/FRounding.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

namespace pelorn::assets {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Part of the whole in percent; 0 only for a whole of exactly 0.
double Percent(double part, double whole) { return whole == 0 ? 0.0 : part / whole * 100.0; }

// Which rows of a detail table a yearly sum or count takes.
enum class TRows { Applied, Planned, InPrice };

// Builds the where clause shared by the sums and counts. The year must already be checked by the
// caller, because an invalid QDate would otherwise become a bound of the range.
SqlBuilder YearCondition(const QString& invCislo, int rok, TRows rows)
{
    SqlBuilder w = SqlBuilder::equals({u"InvCislo"_s}, {invCislo});
    // The date range of the year, so that an index on (InvCislo, Datum) serves.
    w.raw(u" and "_s).ident(u"Datum"_s).raw(u" >= "_s).value(QDate(rok, 1, 1));
    // Both bounds are inclusive: for 2008 the rows of 1 January and of 31 December both belong to
    // the year.
    w.raw(u" and "_s).ident(u"Datum"_s).raw(u" <= "_s).value(QDate(rok, 12, 31));
    // Applied and Planned split a table by whether DatumUplatneni is filled, so no row falls into
    // both. InPrice ignores that date and looks only at the flag ZahrnoutDoCeny.
    switch (rows) {
        case TRows::Applied:
            w.raw(u" and "_s).ident(u"DatumUplatneni"_s).raw(u" is not null"_s);
            break;
        case TRows::Planned:
            w.raw(u" and "_s).ident(u"DatumUplatneni"_s).raw(u" is null"_s);
            break;
        case TRows::InPrice:
            w.raw(u" and "_s).ident(u"ZahrnoutDoCeny"_s).raw(u" = "_s).value(true);
            break;
    }
    return w;
}

double SumInYear(db::Database& company, const QString& table, const QString& invCislo, int rok, TRows rows)
{
    // QDate has no year 0, so the 0 that ReportYearArgument returns for an unreadable year ends
    // here as a zero sum, without a query.
    if (!QDate::isValid(rok, 1, 1))
        return 0.0;
    SqlBuilder q;
    // In SQL a sum over no rows is null; coalesce turns it into 0.
    q.raw(u"select coalesce(sum("_s).ident(u"Castka"_s).raw(u"), 0) from "_s).ident(company.requireTable(table));
    q.where(YearCondition(invCislo, rok, rows));
    return company.scalar(q).toDouble();
}

int CountInYear(db::Database& company, const QString& table, const QString& invCislo, int rok, TRows rows)
{
    // The same guard as in SumInYear, so that a sum and a count agree on an invalid year.
    if (!QDate::isValid(rok, 1, 1))
        return 0;
    SqlBuilder q;
    q.raw(u"select count(*) from "_s).ident(company.requireTable(table));
    q.where(YearCondition(invCislo, rok, rows));
    return company.scalar(q).toInt();
}

}  // namespace

// --- value formulas ------------------------------------------------------------------------

double CalcDanovaVstupniCenaZvysena(double danovaVstupniCena, double techZhodnoceni)
{
    // With a price of 100000 and an appreciation of 20000 the result is 120000. If 30000 is
    // written off, the functions below give 25 percent written off, a residual value of 90000 and
    // 75 percent remaining.
    return danovaVstupniCena + techZhodnoceni;
}

double CalcUcetniVstupniCenaZvysena(double ucetniVstupniCena, double techZhodnoceni)
{
    return ucetniVstupniCena + techZhodnoceni;
}

double CalcDanoveOdepsanoProcent(double danoveOdepsano, double danovaVstupniCenaZvysena)
{
    return Percent(danoveOdepsano, danovaVstupniCenaZvysena);
}

double CalcUcetneOdepsanoProcent(double ucetneOdepsano, double ucetniVstupniCenaZvysena)
{
    return Percent(ucetneOdepsano, ucetniVstupniCenaZvysena);
}

double CalcDanovaZustatkovaCena(double danovaVstupniCenaZvysena, double danoveOdepsano)
{
    return danovaVstupniCenaZvysena - danoveOdepsano;
}

double CalcUcetniZustatkovaCena(double ucetniVstupniCenaZvysena, double ucetneOdepsano)
{
    return ucetniVstupniCenaZvysena - ucetneOdepsano;
}

// Takes the percentage, not the amounts. A price of 0 gives 0 percent written off and therefore
// 100 here; writing off more than the price gives a negative result.
double CalcDanovaZustatkovaCenaProcent(double danoveOdepsanoProcent) { return 100.0 - danoveOdepsanoProcent; }

double CalcUcetniZustatkovaCenaProcent(double ucetneOdepsanoProcent) { return 100.0 - ucetneOdepsanoProcent; }

double CalcOdpisySazbaOdpisu(double castka, double vstupniCenaZvysena)
{
    // The zero test must come before the division. For example, 1000 of 30000 is 3.333... percent
    // and is returned as 3.33.
    return vstupniCenaZvysena == 0 ? 0.0 : RoundEx(-2, castka / vstupniCenaZvysena * 100.0);
}

double CalcDrobMajCelkovaCena(double jednCena, double mnozstvi) { return jednCena * mnozstvi; }

double CalcDrobMajZustatkovaCena(const QDate& datumVyrazeni, const QDate& datumUctOdpisu, double celkovaCena,
                                 double castkaOdpisu)
{
    // Disposal is tested first and overrides a posted write-off. For a price of 5000 and a
    // write-off of 2000 the result is 0 once disposed, 3000 when only the write-off is posted and
    // 5000 when neither date is set, whatever castkaOdpisu holds.
    if (datumVyrazeni.isValid())
        return 0.0;
    if (datumUctOdpisu.isValid())
        return celkovaCena - castkaOdpisu;
    return celkovaCena;
}

// Not rounded, unlike CalcOdpisySazbaOdpisu; a total price of 0 gives 0.
double CalcLeasingZauctovanoCelkemProc(double zauctovanoCelkem, double cenaCelkem)
{
    return Percent(zauctovanoCelkem, cenaCelkem);
}

double CalcLeasingPrenesenoDoPZCelProc(double prenesenoDoPZCelkem, double cenaCelkem)
{
    return Percent(prenesenoDoPZCelkem, cenaCelkem);
}

// The full instalment before any advance is taken off. CalcLeasingKUhrade builds on it, so a new
// component added here reaches both figures.
double CalcLeasingSplatka(double castka, double dph, double castkaFinCin, double dphFinCin, double castkaPojisteni,
                          double dphPojisteni, double castkaMimoDPH)
{
    return castka + dph + castkaFinCin + dphFinCin + castkaPojisteni + dphPojisteni + castkaMimoDPH;
}

double CalcLeasingKUhrade(double castka, double dph, double castkaFinCin, double dphFinCin, double castkaPojisteni,
                          double dphPojisteni, double castkaMimoDPH, double castkaZaloha)
{
    // An instalment of 12100 with an advance of 2100 leaves 10000.
    return CalcLeasingSplatka(castka, dph, castkaFinCin, dphFinCin, castkaPojisteni, dphPojisteni, castkaMimoDPH) -
           castkaZaloha;
}

// --- names and dates -----------------------------------------------------------------------

QString CalcTypNazev(const QString& typ)
{
    if (typ == u"H"_s)
        return u"Hmotný majetek"_s;
    if (typ == u"N"_s)
        return u"Nehmotný majetek"_s;
    if (typ == u"D"_s)
        return u"Drobný dlouhodobý hmotný majetek"_s;
    return {};
}

QString CalcZpusobDanOdepisovaniNazev(const QString& zpusob)
{
    if (zpusob == u"R"_s)
        return u"Rovnoměrné odepisování"_s;
    if (zpusob == u"Z"_s)
        return u"Zrychlené odepisování"_s;
    if (zpusob == u"N"_s)
        return u"Neodepisovat"_s;
    return {};
}

// The codes differ from those of the tax method: D exists only here, and N, known there, gives the
// empty text.
QString CalcZpusobUcOdepisovaniNazev(const QString& zpusob)
{
    if (zpusob == u"R"_s)
        return u"Rovnoměrné odepisování"_s;
    if (zpusob == u"Z"_s)
        return u"Zrychlené odepisování"_s;
    if (zpusob == u"D"_s)
        return u"Rozdělením na stejné díly"_s;
    return {};
}

QDate CalcAktDatumProOdpSazby(int rokOdepisovani, const QDate& datumZarazeni)
{
    if (!datumZarazeni.isValid())
        return {};
    // The first year is the placing date itself, hence the minus one: an asset placed on 15 March
    // 2006 gives 15 March 2008 for year 3.
    return IncYears(datumZarazeni, rokOdepisovani - 1);
}

QString CalcOdpisovaSkupinaNazev(const QString& odpisovaSkupina, int zvyseniSazProc, const QDate& datumPorizeni,
                                 const QDate& aktDatum)
{
    // The acquisition date only decides whether a name is shown at all; the rate row is looked up
    // by aktDatum.
    if (!datumPorizeni.isValid())
        return {};
    return data::GetOdpSazbyNazev(odpisovaSkupina, zvyseniSazProc, aktDatum);
}

QString OdpisovaSkupinaNazev(const QString& odpisovaSkupina, int zvyseniSazProc, const QDate& datum, double cena)
{
    // Only a price of exactly 0 suppresses the name; a negative price still goes to the lookup.
    if (cena == 0)
        return {};
    return data::GetOdpSazbyNazev(odpisovaSkupina, zvyseniSazProc, datum);
}

QString GetMajKlasifikaceNazev(db::Database& company, const QString& klasifikace)
{
    // An empty code is answered without a query.
    if (klasifikace.isEmpty())
        return {};
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"Nazev"_s).raw(u" from "_s).ident(company.requireTable(u"JKLASIF.DB"_s));
    q.where(SqlBuilder::equals({u"Klasifikace"_s}, {klasifikace}));
    return company.scalar(q).toString();
}

// --- yearly sums and counts -----------------------------------------------------------------

double CalcDanOdpisyVRoceCastka(db::Database& company, const QString& invCislo, int rok)
{
    return SumInYear(company, u"JDANODPISY.DB"_s, invCislo, rok, TRows::Applied);
}

double CalcPlanDanOdpisyVRoceCastka(db::Database& company, const QString& invCislo, int rok)
{
    // Reads the same table as the applied sum above. The two together cover the rows of the year,
    // and a row moves from this one to the other when its DatumUplatneni is filled.
    return SumInYear(company, u"JDANODPISY.DB"_s, invCislo, rok, TRows::Planned);
}

double CalcUcOdpisyVRoceCastka(db::Database& company, const QString& invCislo, int rok)
{
    return SumInYear(company, u"JUCODPISY.DB"_s, invCislo, rok, TRows::Applied);
}

double CalcTechZhodVRoceCastka(db::Database& company, const QString& invCislo, int rok)
{
    // Selected by the price flag alone, so DatumUplatneni has no influence on this sum.
    return SumInYear(company, u"JTECHZHOD.DB"_s, invCislo, rok, TRows::InPrice);
}

int CountDanOdpisyVRoce(db::Database& company, const QString& invCislo, int rok)
{
    return CountInYear(company, u"JDANODPISY.DB"_s, invCislo, rok, TRows::Applied);
}

int CountUcOdpisyVRoce(db::Database& company, const QString& invCislo, int rok)
{
    return CountInYear(company, u"JUCODPISY.DB"_s, invCislo, rok, TRows::Applied);
}

int CountDanNaklVRoce(db::Database& company, const QString& invCislo, int rok)
{
    return CountInYear(company, u"JDANNAKL.DB"_s, invCislo, rok, TRows::Applied);
}

// --- report arguments ------------------------------------------------------------------------

int ReportYearArgument(const QVariant& value)
{
    bool ok = false;
    // A text is trimmed before conversion, so " 2008 " gives 2008, while "2008a" fails and gives
    // 0. The yearly functions accept that 0 and answer with zero.
    const int year = value.typeId() == QMetaType::QString ? value.toString().trimmed().toInt(&ok) : value.toInt(&ok);
    return ok ? year : 0;
}

QDate ReportDateArgument(const QVariant& value)
{
    // Real dates are returned before the text parsing below, so they do not depend on a text
    // format; a date with time loses its time part.
    if (value.typeId() == QMetaType::QDate)
        return value.toDate();
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime().date();
    QDate date;
    const QString text = value.toString().trimmed();
    // A null variant also arrives here, as an empty text, and gives a null date.
    if (text.isEmpty() || !TryStrToDate(text, date))
        return {};
    return date;
}

QString ReportAktDatumProOdpSazby(const QVariant& datumZarazeni, int rokOdepisovani)
{
    // A null date from an unreadable argument passes through CalcAktDatumProOdpSazby unchanged and
    // reaches CzechDateText as null.
    return CzechDateText(CalcAktDatumProOdpSazby(rokOdepisovani, ReportDateArgument(datumZarazeni)));
}

}  // namespace pelorn::assets
