/*
 * Feeds the payroll formulas with data: a function reads the yearly parameters of a period, the
 * employee's figures from the company tables, or both, and hands them to an overload that
 * calculates without a database. Such overloads often share a name, so the argument list decides
 * which one runs. Yearly parameters come through ReadMzdParametry, by way of MzdParametryMesice or
 * MzdParametryLedna. While a TMzdParametryScope is open, those readings and the tax tables used by
 * ZalohaBracketMonthly stay in one shared cache, emptied when the outermost scope closes. Other
 * functions are plain sums, counts and lists over company tables.
 */
#include "payroll/data/QMFormulasDb.h"

#include "foundation/FDateUtils.h"
#include "payroll/data/QMLookups.h"
#include "payroll/data/QMReaders.h"
#include "payroll/data/QMWageDays.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "reports/data/QRepHelpers.h"

#include <QHash>

#include <algorithm>

namespace pelorn::payroll {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

// Joins one condition per field with "and". For Prac "A1" and Rok 2024 the result reads: Prac
// collated equals A1, and Prac equals A1, and Rok equals 2024. The collated test narrows the rows
// by index; the plain test after it drops those that differ only in case. Empty lists give an
// empty condition.
SqlBuilder IndexedEquals(const QStringList& fields, const QVariantList& values)
{
    // The two lists belong together by position. The assertion is active in debug builds only, so
    // callers must keep the lengths equal themselves.
    Q_ASSERT(fields.size() == values.size());
    SqlBuilder q;
    for (int i = 0; i < fields.size(); ++i) {
        const QVariant& v = values.at(i);
        if (i)
            q.raw(u" and "_s);
        // In SQL an equals test against null is never true, so a missing value must be asked for
        // with "is null" to find its rows.
        if (!v.isValid() || v.isNull()) {
            q.ident(fields.at(i)).raw(u" is null"_s);
            continue;
        }
        // Only text takes the extra collated test; a number goes straight to the plain comparison
        // below.
        if (v.typeId() == QMetaType::QString)
            q.ident(fields.at(i))
                .raw(u" collate "_s + QLatin1String(db::kCollationCzechCI) + u" = "_s)
                .value(v)
                .raw(u" and "_s);
        q.ident(fields.at(i)).raw(u" = "_s).value(v);
    }
    return q;
}

namespace {

// Pairs the yearly base with a mark telling whether there is an employee it belongs to. A personal
// number made of blanks counts as none.
TRocniZaklad RocniZaklad(double zakladDosud, const QString& prac)
{
    TRocniZaklad r;
    r.MaPrac = !prac.trimmed().isEmpty();
    r.ZakladDosud = zakladDosud;
    return r;
}

// Goes through IndexedEquals so that the wages of one employee and year are found by the index
// instead of a scan of the table.
double SumMzdy(db::Database& company, const QString& field, const QString& prac, int rok)
{
    return reports::SqlSumOfField(company, company.requireTable(u"MMZDY.DB"_s), field,
                                  IndexedEquals({u"Prac"_s, u"Rok"_s}, {prac, rok}));
}

// The employee's MOPNEZDC monthly amounts of the year that the type test
// takes, summed by type in one bound query.
template <typename TypeTest>
double SumOpNezdC(db::Database& company, const QString& prac, int rok, TypeTest takes)
{
    SqlBuilder q;
    q.raw(u"select "_s)
        .ident(u"Typ"_s)
        .raw(u", sum("_s)
        .ident(u"MesCastka"_s)
        .raw(u") from "_s)
        .ident(company.requireTable(u"MOPNEZDC.DB"_s))
        .where(SqlBuilder::equals({u"Prac"_s, u"Rok"_s}, {prac, rok}))
        .raw(u" group by "_s)
        .ident(u"Typ"_s);
    // The type test is C++ code, so it cannot be part of the query: the engine sums by type and
    // the loop picks the types that count. Types are trimmed first, so "P" and "P " both pass a
    // test for "P" even when they arrive as separate groups. No rows give 0.
    db::Statement st = company.prepare(q);
    double sum = 0;
    while (st.next()) {
        if (takes(st.text(0).trimmed()))
            sum += st.real(1);
    }
    return sum;
}

}  // namespace

// --- the yearly parameters ----------------------------------------------------------------------

namespace {

// The parameters read within the open scopes, by day.
struct TMzdParametryCache {
    // Number of scopes now open. At 0 the two tables below are neither read nor filled.
    int Scopes = 0;
    // Also holds days for which no parameter row was found, so that those are not looked up again
    // within the scope.
    QHash<QDate, TMzdParametry> Days;
    QHash<int, QList<TZalohaBracket>> Brackets;  // the tax table of each year
};

// One instance serves the whole process and no lock guards it, so scopes and parameter reads must
// not run on several threads at once.
TMzdParametryCache& ParametryCache()
{
    static TMzdParametryCache cache;
    return cache;
}

}  // namespace

TMzdParametryScope::TMzdParametryScope() { ++ParametryCache().Scopes; }

// Two nested scopes count 2, 1, 0: the inner one leaves the cache alone and the outer one empties
// it. Without the clearing, a later scope would answer with values from before an edit of the
// registers.
TMzdParametryScope::~TMzdParametryScope()
{
    TMzdParametryCache& cache = ParametryCache();
    if (--cache.Scopes == 0) {
        cache.Days.clear();
        cache.Brackets.clear();
    }
}

// Looks in the cache first when a scope is open and otherwise reads the registers on each call. An
// invalid date returns the default result before either is touched, which is how a month such as
// 13 passes through MzdParametryMesice without an error.
TMzdParametry ReadMzdParametry(const QDate& datum)
{
    TMzdParametry out;
    if (!datum.isValid())
        return out;
    TMzdParametryCache& cache = ParametryCache();
    if (cache.Scopes > 0) {
        if (const auto it = cache.Days.constFind(datum); it != cache.Days.constEnd())
            return *it;
    }
    // The limits are read even when Platne is false; the caller has to test Platne if a missing
    // parameter row matters to it.
    out.Platne = data::GetParRok(datum, out.Par);
    data::GetTaxBonusLimitsAtDate(datum, out.DanZvyhMin, out.DanZvyhMax);
    if (cache.Scopes > 0)
        cache.Days.insert(datum, out);
    return out;
}

TMzdParametry MzdParametryMesice(int rok, int mesic) { return ReadMzdParametry(QDate(rok, mesic, 1)); }

TMzdParametry MzdParametryLedna(int rok) { return ReadMzdParametry(QDate(rok, 1, 1)); }

// --- assessment bases and premiums --------------------------------------------------------------

TOdvodKody ReadOdvodKody(db::Database& company, const QString& odvod)
{
    // The values are taken by position: health, social, then sickness code. Their order here must
    // follow the order of the fields in TOdvodKody.
    return {GetOdvodyZdrPoj(company, odvod).trimmed(), GetOdvodySocPoj(company, odvod).trimmed(),
            GetOdvodyNem(company, odvod).trimmed()};
}

// Collects the parameters of the month, the yearly base so far and the category codes. The inner
// call starts with the parameters instead of the database, which selects the calculating overload;
// it is not a recursion.
double ComputeZPZaklad(db::Database& company, const QString& prac, int rok, int mesic, double hrubaMzda,
                       double vylouceneHrube, double nvDny, double vylouceneDoby, double neprKalDny,
                       double predchoziZaklad, double pridanyZaklad, const QString& odvod)
{
    const TMzdParametry par = MzdParametryMesice(rok, mesic);
    const TRocniZaklad rocni = RocniZaklad(GetRocVzZaklZP(company, prac, rok), prac);
    return ComputeZPZaklad(par.Par, rok, mesic, rocni, hrubaMzda, vylouceneHrube, nvDny, vylouceneDoby, neprKalDny,
                           predchoziZaklad, pridanyZaklad, ReadOdvodKody(company, odvod));
}

// Works like ComputeZPZaklad with the social yearly base. The month serves only to choose the
// parameters and is not passed on.
double ComputeSPZaklad(db::Database& company, const QString& prac, int rok, int mesic, double hrubaMzda,
                       double vylouceneHrube, double predchoziZaklad, double pridanyZaklad, const QString& odvod)
{
    const TMzdParametry par = MzdParametryMesice(rok, mesic);
    const TRocniZaklad rocni = RocniZaklad(GetRocVzZaklSP(company, prac, rok), prac);
    return ComputeSPZaklad(par.Par, rok, rocni, hrubaMzda, vylouceneHrube, predchoziZaklad, pridanyZaklad,
                           ReadOdvodKody(company, odvod));
}

double ComputeNVZakladDny(db::Database& company, int rok, int mesic, double dny, double minZaklad)
{
    // Zero or negative days end here, before the planning calendar is read.
    if (dny <= 0)
        return 0;
    return ComputeNVZakladDny(dny, minZaklad, GetPlanKalKalDny(company, rok, mesic));
}

// Supplies the health minimum base valid in the month; a caller with a different minimum uses
// ComputeNVZakladDny directly.
double ComputeNVZakl(db::Database& company, int rok, int mesic, double dny)
{
    return ComputeNVZakladDny(company, rok, mesic, dny, MzdParametryMesice(rok, mesic).Par.ZDRMinZaklad);
}

double ComputeZPCelkem(int rok, int mesic, double zaklad)
{
    const TParRok par = MzdParametryMesice(rok, mesic).Par;
    return ComputeZPSazbami(zaklad, par.ZDRPojistneP, par.ZDRPodnikatel);
}

// Takes the same two rates as ComputeZPCelkem from the same day, together with the employee's own
// premium, so zpPrac should belong to the same month and base.
double ComputeZPPodnik(int rok, int mesic, double zaklad, double zpPrac)
{
    const TParRok par = MzdParametryMesice(rok, mesic).Par;
    return ComputeZPPodnikSazbami(zaklad, par.ZDRPojistneP, par.ZDRPodnikatel, zpPrac);
}

double ComputeSPPodnik(int rok, int mesic, double zaklad)
{
    return ComputePojistneSazbou(zaklad, MzdParametryMesice(rok, mesic).Par.SOCPodnikatel);
}

// Adds up the bases stored in the wages. The limit test in DosazenZPZakl uses the separately kept
// yearly base instead, so the two need not agree.
double SumZaklZPRok(db::Database& company, const QString& prac, int rok)
{
    return SumMzdy(company, u"ZaklZP"_s, prac, rok);
}

double SumZaklSPRok(db::Database& company, const QString& prac, int rok)
{
    return SumMzdy(company, u"ZaklSP"_s, prac, rok);
}

bool DosazenZPZakl(db::Database& company, const QString& prac, int rok, int mesic)
{
    // Years before kRokSuperhrubeMzdy and a blank personal number answer false without any read.
    // RocniZaklad below therefore always marks the employee as present.
    if (rok < kRokSuperhrubeMzdy || prac.trimmed().isEmpty())
        return false;
    return DosazenMaxZaklad(rok, RocniZaklad(GetRocVzZaklZP(company, prac, rok), prac),
                            MzdParametryMesice(rok, mesic).Par.ZDRMaxZaklad);
}

bool DosazenSPZakl(db::Database& company, const QString& prac, int rok, int mesic)
{
    if (rok < kRokSuperhrubeMzdy || prac.trimmed().isEmpty())
        return false;
    return DosazenMaxZaklad(rok, RocniZaklad(GetRocVzZaklSP(company, prac, rok), prac),
                            MzdParametryMesice(rok, mesic).Par.SOCMaxZaklad);
}

// There is no condition on the employee: the sum covers the whole company.
double SumZaklSPObdobi(db::Database& company, const QDate& od, const QDate& do_)
{
    return reports::SqlSumOfField(company, company.requireTable(u"MMZDY.DB"_s), u"ZaklSP"_s,
                                  SqlRangeCondition(u"MzOb"_s, od, do_));
}

// --- tax ----------------------------------------------------------------------------------------

namespace {

// Every bracket of the year's tax table in the order GetZalohaBracket
// searches them (by CastkaDo, rows without one left out as it leaves them).
QList<TZalohaBracket> ZalohaBracketsOfYear(int rok)
{
    db::Database& general = data::GeneralSharedDb();
    SqlBuilder q;
    q.raw(u"select "_s)
        .identList(
            {u"CastkaOd"_s, u"CastkaDo"_s, u"Rozdil"_s, u"Dan"_s, u"Poznamka"_s, u"Zmeneno"_s, u"Vyber"_s, u"UID"_s})
        .raw(u" from "_s)
        .ident(general.requireTable(u"GZALDAN.DB"_s));
    q.raw(u" where "_s).ident(u"Rok"_s).raw(u" = "_s).value(rok);
    // Ascending upper bounds are what lets ZalohaBracketMonthly take the first match as the right
    // bracket. A null bound is left out, since it could not be compared with an amount.
    q.raw(u" and "_s).ident(u"CastkaDo"_s).raw(u" is not null order by "_s).ident(u"CastkaDo"_s);
    QList<TZalohaBracket> brackets;
    db::Statement st = general.prepare(q);
    while (st.next()) {
        TZalohaBracket b;
        // The numbers are positions in the column list of the query above; a column added or moved
        // there has to be followed here.
        b.CastkaOd = st.real(0);
        b.CastkaDo = st.real(1);
        b.Rozdil = st.real(2);
        b.Dan = st.real(3);
        b.Poznamka = st.text(4);
        b.Zmeneno = st.timestamp(5);
        b.Vyber = st.text(6);
        b.UID = st.integer(7);
        brackets << b;
    }
    return brackets;
}

// The monthly bracket of the amount (GetZalohaBracketMonthly); within a
// parameter scope the year's tax table is read once.
void ZalohaBracketMonthly(int rok, double amount, TZalohaBracket& pasmo)
{
    TMzdParametryCache& cache = ParametryCache();
    // Outside a scope nothing may be kept, so the lookup goes to the registers, which already
    // answer with monthly bounds.
    if (cache.Scopes == 0) {
        data::GetZalohaBracketMonthly(rok, amount, pasmo);
        return;
    }
    auto year = cache.Brackets.find(rok);
    // A year without rows is stored as an empty list and is not queried again either.
    if (year == cache.Brackets.end())
        year = cache.Brackets.insert(rok, ZalohaBracketsOfYear(rok));
    // The upper bound belongs to its bracket: with bounds 120000 and 240000, an amount of 120000
    // takes the first and 120000.01 the second.
    const auto found =
        std::find_if(year->cbegin(), year->cend(), [amount](const TZalohaBracket& b) { return b.CastkaDo >= amount; });
    // A copy is taken, so the division below leaves the cached yearly table as it was. An amount
    // above the last bound gives a default bracket.
    pasmo = found == year->cend() ? TZalohaBracket() : *found;
    // The bounds and Rozdil turn from yearly to monthly, for example 240000 to 20000. Dan is not
    // divided.
    pasmo.CastkaOd /= 12;
    pasmo.CastkaDo /= 12;
    pasmo.Rozdil /= 12;
}

}  // namespace

QList<TZalohaBracket> ReadZalohaPasma(int rok)
{
    QList<TZalohaBracket> pasma;
    TZalohaBracket pasmo;
    double od = 0;
    // Walks the table by asking for the bracket of an amount just above the last bound. With
    // bounds 1000 and 2000 it asks for 0, 1000.01 and 2000.01, and the last finds nothing. The
    // second test ends the walk if a bracket below the asked amount comes back, which could
    // otherwise repeat without end.
    while (data::GetZalohaBracket(rok, od, pasmo) && pasmo.CastkaDo >= od) {
        pasma << pasmo;
        od = pasmo.CastkaDo + 0.01;
    }
    return pasma;
}

// A signed declaration settles the kind as "Z" whatever the income; the year's limit is read only
// without one.
QString TypDaneForPrijem(int rok, bool prohlaseni, double prijem)
{
    if (prohlaseni)
        return u"Z"_s;
    return TypDaneZLimitu(prohlaseni, prijem, data::SrazkovaDanForYear(rok));
}

double ComputeZalohaDane(int rok, int mesic, const QString& typDane, bool prohlaseni, double hrubaMzda,
                         double zakladZaokr)
{
    const TMzdParametry par = MzdParametryMesice(rok, mesic);
    TZalohaBracket pasmo;
    // The table holds yearly amounts, so a monthly base of 20000 is looked up as 240000, and the
    // bracket comes back in monthly bounds.
    ZalohaBracketMonthly(rok, zakladZaokr * 12, pasmo);
    return ComputeZalohaDane(par.Par, pasmo, typDane, prohlaseni, hrubaMzda, zakladZaokr);
}

TDanZvyhodneni ComputeDanZvyhodneni(int rok, int mesic, double fondDny, double fondHod, double odpracHod,
                                    double slevaNaDeti, double hrubaMzda, double minZaklad, double dan,
                                    double invalidProc, double jineSlevy)
{
    // With neither a child credit nor other credits there is nothing to apply, so the parameters
    // are not read.
    if (slevaNaDeti == 0 && jineSlevy == 0)
        return {};
    const TMzdParametry par = MzdParametryMesice(rok, mesic);
    TBonusPodminka podminka;
    podminka.FondDny = fondDny;
    podminka.FondHod = fondHod;
    podminka.OdpracHod = odpracHod;
    podminka.MinZaklad = minZaklad;
    podminka.InvalidProc = invalidProc;
    // The income test uses the January minimum even for a later month. In the year kRokSlevy2005
    // the field keeps its default value.
    if (rok != kRokSlevy2005)
        podminka.ZDRMinZakladLedna = MzdParametryLedna(rok).Par.ZDRMinZaklad;
    return ComputeDanZvyhodneni(rok, podminka, slevaNaDeti, hrubaMzda, dan, jineSlevy, par.DanZvyhMin, par.DanZvyhMax);
}

// A year of 0 or less gives 0 without a read. The credits use the January parameters, so a
// parameter row that starts later in the year does not change them.
double AnnualTaxCreditAmount(const QString& kod, int rok)
{
    if (rok <= 0)
        return 0;
    return AnnualTaxCreditAmount(kod, MzdParametryLedna(rok).Par);
}

double MonthlyTaxCreditAmount(const QString& kod, int rok)
{
    if (rok <= 0)
        return 0;
    return MonthlyTaxCreditAmount(kod, MzdParametryLedna(rok).Par);
}

double AnnualSpouseCreditAmount(const QString& kod, int rok)
{
    if (rok <= 0)
        return 0;
    return AnnualSpouseCreditAmount(kod, MzdParametryLedna(rok).Par);
}

// The test receives the year because which types count depends on it.
double SumNezdanitelneCasti(db::Database& company, const QString& prac, int rok)
{
    return SumOpNezdC(company, prac, rok, [rok](const QString& typ) { return IsNezdanitelnaCastTyp(rok, typ); });
}

double SumSlevaNaDeti(db::Database& company, const QString& prac, int rok)
{
    // Earlier years answer 0 without a query; SumSlevyNaDani does the same with its own first
    // year.
    if (rok < kRokSlevy2005)
        return 0;
    return SumOpNezdC(company, prac, rok, [rok](const QString& typ) { return IsSlevaNaDetiTyp(rok, typ); });
}

double SumSlevyNaDani(db::Database& company, const QString& prac, int rok)
{
    if (rok < kRokSlevy2006)
        return 0;
    return SumOpNezdC(company, prac, rok, [rok](const QString& typ) { return IsSlevaNaDaniTyp(rok, typ); });
}

// Sums types "P" and "C" in two separate queries and lets the calculating overload turn the two
// amounts into a percentage.
double InvaliditaProcentoBonusu(db::Database& company, const QString& prac, int rok)
{
    const double plna = SumOpNezdC(company, prac, rok, [](const QString& typ) { return typ == u"P"_s; });
    const double castecna = SumOpNezdC(company, prac, rok, [](const QString& typ) { return typ == u"C"_s; });
    return InvaliditaProcentoBonusu(plna, castecna);
}

TPrumCistVydel ComputePrumCistVydel(db::Database& company, const QString& prac, int rok, int mesic)
{
    // Refuses an impossible period before the many reads below and returns an empty result.
    if (rok < 1900 || rok > 2100 || mesic < 1 || mesic > 12)
        return {};
    TPrumCistVydelZamest zamest;
    zamest.TydUvazHod = GetZamestTydUvazHod(company, prac);
    zamest.PrumVydelek = GetZamestPrumVydelek(company, prac);
    zamest.Odvod = ReadOdvodKody(company, GetZamestOdvod(company, prac));
    zamest.RocniZP = RocniZaklad(GetRocVzZaklZP(company, prac, rok), prac);
    zamest.RocniSP = RocniZaklad(GetRocVzZaklSP(company, prac, rok), prac);
    zamest.Prohlaseni = GetZamestProhlaseni(company, prac);
    zamest.NezdanitelneCasti = SumNezdanitelneCasti(company, prac, rok);
    zamest.SlevaNaDeti = SumSlevaNaDeti(company, prac, rok);
    zamest.SlevyNaDani = SumSlevyNaDani(company, prac, rok);
    zamest.InvalidProc = InvaliditaProcentoBonusu(company, prac, rok);

    const TMzdParametry parMesice = MzdParametryMesice(rok, mesic);
    // Despite its name this is the month's set with two values replaced: the withholding limit of
    // the year and the January health minimum. Its other fields stay those of the month.
    TMzdParametry parLedna = parMesice;
    parLedna.Par.SrazkovaDan = data::SrazkovaDanForYear(rok);
    parLedna.Par.ZDRMinZaklad = MzdParametryLedna(rok).Par.ZDRMinZaklad;
    // The band is read for the base the core computes.
    return ComputePrumCistVydel(rok, mesic, parMesice, parLedna, ReadZalohaPasma(rok), zamest);
}

// Runs the whole computation for one figure; a caller that needs the earnings too should call
// ComputePrumCistVydel once.
double ComputePrumCistVydelDanBonus(db::Database& company, const QString& prac, int rok, int mesic)
{
    return ComputePrumCistVydel(company, prac, rok, mesic).Bonus;
}

// --- wages, days and leave ----------------------------------------------------------------------

bool IsSvatek(const QDate& datum)
{
    if (!datum.isValid())
        return false;
    // Easter Monday moves, so it is calculated from the year; the other holidays are looked up.
    return datum == EasterMonday(datum.year()) || data::IsCalendarHoliday(datum);
}

double ComputePocetPracDnu(bool pocitatSvatky, const QDate& od, const QDate& do_)
{
    // The day count takes the holiday test as a function, which keeps the registers out of it.
    return ComputePocetPracDnu(pocitatSvatky, od, do_, [](const QDate& d) { return IsSvatek(d); });
}

double ComputeFondDny(db::Database& company, int rok, int mesic, double mesTarif)
{
    return ComputeFondDny(GetPlanKalPracDny(company, rok, mesic), GetPlanKalSvatek(company, rok, mesic), mesTarif);
}

double CalcELDPKalDny(db::Database& company, const QString& prac, int rok, int mesic, double dnyMesice)
{
    return CalcELDPKalDny(GetZamestDatumNastupu(company, prac), GetZamestDatumUkonceni(company, prac), rok, mesic,
                          dnyMesice);
}

// Answers the whole amount or 0, by the component's flag; OmluvenaAbsenceCast does the same with
// the flag for excused absence.
double VylouceneDobyCast(db::Database& company, const QString& skladba, double castka)
{
    return GetSkladbaVyloucDoby(company, skladba) ? castka : 0;
}

double OmluvenaAbsenceCast(db::Database& company, const QString& skladba, double castka)
{
    return GetSkladbaOmluvAbs(company, skladba) ? castka : 0;
}

double NeodprDefaultSazba(db::Database& company, const QString& skladba, const QString& typNeodpr)
{
    // Tries the type with a rate of 1: if even that gives 0, the type carries no default rate and
    // the component need not be read.
    if (NeodprDefaultSazba(typNeodpr, 1) == 0)
        return 0;
    return GetSkladbaSazba(company, skladba);
}

double SumNeplaceneDny(db::Database& company, int klicMzdy)
{
    // The two types are joined with "or" first and then tied to the wage key, so that rows of
    // other wages stay out.
    const SqlBuilder typ = SqlBuilder::combine(SqlBuilder::equals({u"TypSkladby"_s}, {u"E"_s}), u"or"_s,
                                               SqlBuilder::equals({u"TypSkladby"_s}, {u"R"_s}));
    return reports::SqlSumOfField(company, company.requireTable(u"MNEODPR.DB"_s), u"DnyPrac"_s,
                                  SqlBuilder::combine(SqlBuilder::equals({u"KlicMzdy"_s}, {klicMzdy}), u"and"_s, typ));
}

void SumNeodprCa(db::Database& company, int klicMzdy, double& vylouceneDoby, double& omluvenaAbsence)
{
    // Cleared first, so that a wage without absence rows gives 0 instead of what the caller's
    // variables held.
    vylouceneDoby = omluvenaAbsence = 0;
    SqlBuilder q;
    q.raw(u"select "_s)
        .ident(u"Skladba"_s)
        .raw(u", sum("_s)
        .ident(u"Dny"_s)
        .raw(u") from "_s)
        .ident(company.requireTable(u"MNEODPR.DB"_s))
        .where(SqlBuilder::equals({u"KlicMzdy"_s}, {klicMzdy}))
        .raw(u" group by "_s)
        .ident(u"Skladba"_s);
    db::Statement st = company.prepare(q);
    // Grouping means the flags are looked up per component, not per row. A component with 3 and 2
    // days arrives as 5, and it can add them to both sums, to one or to neither.
    while (st.next()) {
        const QString skladba = st.text(0);
        vylouceneDoby += VylouceneDobyCast(company, skladba, st.real(1));
        omluvenaAbsence += OmluvenaAbsenceCast(company, skladba, st.real(1));
    }
}

double SumDovolenaDnyRok(db::Database& company, const QString& prac, int rok, int mesic)
{
    SqlBuilder mesice;
    mesice.ident(u"Mesic"_s).raw(u" <= "_s).value(mesic);
    return reports::SqlSumOfField(
        company, company.requireTable(u"MMZDY.DB"_s), u"DovolenaD"_s,
        SqlBuilder::combine(SqlBuilder::equals({u"Rok"_s, u"Prac"_s}, {rok, prac}), u"and"_s, mesice));
}

double ComputeZustatekDovolene(db::Database& company, const QString& prac, int rok, int mesic)
{
    return ZbyvaDovolene(GetDovolenaNarok(company, prac, rok), GetDovolenaZMinRoku(company, prac, rok),
                         SumDovolenaDnyRok(company, prac, rok, mesic));
}

double GetDovolenaNarokKlon(db::Database& company, const QString& prac, int rok)
{
    return GetDovolenaNarok(company, prac, rok);
}

int PocetDeti(db::Database& company, const QString& prac)
{
    return int(company.rowCount(company.requireTable(u"MDETI.DB"_s), SqlBuilder::equals({u"Prac"_s}, {prac})));
}

// Sorted by surname, not by date, and a surname stored twice appears twice. Without rows the text
// is empty.
QString SeznamPrijmeni(db::Database& company, const QString& prac)
{
    SqlBuilder q;
    q.raw(u"select "_s)
        .ident(u"Prijmeni"_s)
        .raw(u" from "_s)
        .ident(company.requireTable(u"MPRIJM.DB"_s))
        .where(SqlBuilder::equals({u"Prac"_s}, {prac}))
        .raw(u" order by "_s)
        .ident(u"Prijmeni"_s);
    db::Statement st = company.prepare(q);
    QStringList prijmeni;
    while (st.next())
        prijmeni << st.text(0);
    return prijmeni.join(u", "_s);
}

// --- sickness benefits --------------------------------------------------------------------------

TNemDavkyVystup ComputeNemocenskeDavky(db::Database& company, bool malaOrg, const QString& prac,
                                       const TNemDavkyVstup& vstup)
{
    // A small organisation or a missing first day gives an empty result with no reads.
    if (malaOrg || !vstup.ZacNep.isValid())
        return {};
    TNDParams nd;
    data::GetNDParamsAtDate(vstup.ZacNep, nd);
    // The daily hours matter only when hours are given for HodZac or HodKon; otherwise 0 is passed
    // and the employee is not read.
    const double denniHod = vstup.HodZac != 0 || vstup.HodKon != 0 ? GetZamestDailyHours(company, prac) : 0;
    return ComputeNemocenskeDavky(nd, malaOrg, denniHod, vstup);
}

}  // namespace pelorn::payroll
