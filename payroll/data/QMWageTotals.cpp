/*
 * Sums the detail rows of wages, read from the company database, into TMzdaTotals; nothing here
 * writes to the database. ReadMzdaTotals serves one wage with queries limited to its key, while
 * ReadMzdaTotalsAll walks the detail tables whole and hands each row to its wage. Both paths carry
 * the same rules, partly through AddNezdCRow and the formulas of QMWageDays and partly as parallel
 * code, so a rule changed in one has to change in the other. Sums build up unrounded and are
 * brought to hundredths at the end. MzdaTotalValues then pairs the totals with field names.
 */
#include "payroll/data/QMWageTotals.h"

#include "foundation/FRounding.h"
#include "payroll/data/QMLookups.h"
#include "payroll/data/QMWageDays.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <map>

namespace pelorn::payroll {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Applied to finished sums, so the small binary errors that adding many doubles leaves do not
// reach the totals.
double Hundredths(double x) { return RoundEx(-2, x); }

// "select <fields> from <table> where KlicMzdy = <klic> order by Klic".
SqlBuilder DetailRows(db::Database& company, const QString& table, const QStringList& fields, int klicMzdy)
{
    // The order by Klic makes results that depend on the row order repeatable, such as FillInt1 in
    // AddNezdCRow, where a later row replaces an earlier one.
    SqlBuilder q;
    q.raw(u"select "_s)
        .identList(fields)
        .raw(u" from "_s)
        .ident(company.requireTable(table))
        .where(SqlBuilder::equals({u"KlicMzdy"_s}, {klicMzdy}))
        .raw(u" order by "_s)
        .ident(u"Klic"_s);
    return q;
}

}  // namespace

// Adds one row to exactly one of three sums, chosen by year and type. A "C" row of 200 goes to
// NezdCastky for 2005 but to DanSleva for 2006, and a "D" row goes to DanZvyh from 2005 on and to
// NezdCastky before. The caller rounds the sums when its rows are done.
void AddNezdCRow(int rok, const QString& typ, double castka, TNezdCTotals& totals)
{
    const QString t = typ.trimmed();
    if (rok >= 2006 && IsKodJedenZ(t, u"ZNCPTSVL"))
        totals.DanSleva += castka;
    else if (rok >= 2005 && t == u"D"_s)
        totals.DanZvyh += castka;
    else
        totals.NezdCastky += castka;
    // Set apart from the sums and whatever the year. The last "C" or "P" row with a positive
    // amount decides the value; rows with zero or negative amounts leave it as it was.
    if (castka > 0 && t == u"C"_s)
        totals.FillInt1 = 50;
    else if (castka > 0 && t == u"P"_s)
        totals.FillInt1 = 75;
}

TNeodprTotals ReadNeodprTotals(db::Database& company, int klicMzdy, double denniHod)
{
    // The columns are read below by their position in this list, so a field put in the middle
    // shifts the indexes after it.
    db::Statement st = company.prepare(DetailRows(company, u"MNEODPR.DB"_s,
                                                  {u"Skladba"_s, u"TypSkladby"_s, u"Castka"_s, u"Dny"_s, u"DnyPrac"_s,
                                                   u"DatumOd"_s, u"HodZac"_s, u"DatumDo"_s, u"HodKon"_s},
                                                  klicMzdy));
    TNeodprTotals t;
    // The component flags read once per component of the wage's rows.
    std::map<QString, std::pair<bool, bool>> flags;
    // Keeps component and days in row order, so that the flags can be looked up after the walk
    // over the rows has ended.
    std::vector<std::pair<QString, double>> daysBySkladba;
    while (st.next()) {
        const QString typ = st.text(1).trimmed();
        const double dny = st.real(3);
        t.Neodpr += st.real(2);
        // The type tests are not exclusive: an "N" row of 10 days adds 10 to NemocD and also 10 to
        // NeprKalDny.
        if (IsKodJedenZ(typ, u"NU"))
            t.NemocD += dny;
        // A work injury is an incapacity for work like sickness: its days
        // shorten the month's minimum health base too.
        if (IsKodJedenZ(typ, u"NOCMPVU"))
            t.NeprKalDny += dny;
        // These days come from the dates and hours of the row, not from its Dny, so partial first
        // and last days count as fractions. With daily hours of 0 the row adds nothing.
        if (IsKodJedenZ(typ, u"ER"))
            t.FillDbl4 += ComputeDnyCastecne(st.date(5), st.real(6), st.date(7), st.real(8), denniHod);
        t.NeodprPracDny += st.real(4);
        daysBySkladba.emplace_back(st.text(0).trimmed(), dny);
    }
    // Each component's two flags are looked up on its first row and reused from the map
    // afterwards. The flags are independent, so the same days can go into both sums.
    for (const auto& [skladba, dny] : daysBySkladba) {
        auto found = flags.find(skladba);
        if (found == flags.end())
            found = flags
                        .emplace(skladba, std::pair{GetSkladbaOmluvAbs(company, skladba),
                                                    GetSkladbaVyloucDoby(company, skladba)})
                        .first;
        if (found->second.first)
            t.OmluvAbsencePr += dny;
        if (found->second.second)
            t.VylouceneDobyPr += dny;
    }
    // Each sum built above has to be in this list to be rounded; ReadMzdaTotalsAll names the same
    // seven in its own list.
    for (double* x :
         {&t.Neodpr, &t.NemocD, &t.NeprKalDny, &t.OmluvAbsencePr, &t.VylouceneDobyPr, &t.FillDbl4, &t.NeodprPracDny})
        *x = Hundredths(*x);
    return t;
}

TNahrTotals ReadNahrTotals(db::Database& company, int klicMzdy)
{
    db::Statement st = company.prepare(
        DetailRows(company, u"MNAHR.DB"_s, {u"TypSkladby"_s, u"Celkem"_s, u"Dny"_s, u"VlivNaOdpracD"_s}, klicMzdy));
    TNahrTotals t;
    while (st.next()) {
        const QString typ = st.text(0).trimmed();
        const double dny = st.real(2);
        t.Nahrady += st.real(1);
        // Days of "D" and "P" rows go into one figure, so leave compensation and paid-out leave
        // are counted together.
        if (IsKodJedenZ(typ, u"DP"))
            t.DovolenaD += dny;
        // This flag is tested apart from the type, so a "D" row that carries it adds its days to
        // both DovolenaD and FillDbl3.
        if (st.boolean(3))
            t.FillDbl3 += dny;
    }
    t.Nahrady = Hundredths(t.Nahrady);
    t.DovolenaD = Hundredths(t.DovolenaD);
    t.FillDbl3 = Hundredths(t.FillDbl3);
    return t;
}

TNezdCTotals ReadNezdCTotals(db::Database& company, int klicMzdy, int rok)
{
    db::Statement st = company.prepare(DetailRows(company, u"MNEZDC.DB"_s, {u"Typ"_s, u"Castka"_s}, klicMzdy));
    TNezdCTotals t;
    while (st.next())
        AddNezdCRow(rok, st.text(0), st.real(1), t);
    // FillInt1 is not a sum, so it stays out of the rounding.
    t.NezdCastky = Hundredths(t.NezdCastky);
    t.DanZvyh = Hundredths(t.DanZvyh);
    t.DanSleva = Hundredths(t.DanSleva);
    return t;
}

double ReadPriplatky(db::Database& company, int klicMzdy)
{
    db::Statement st = company.prepare(
        DetailRows(company, u"MPRIPL.DB"_s, {u"TypSkladby"_s, u"Hod"_s, u"Sazba"_s, u"PrumVydelek"_s}, klicMzdy));
    double sum = 0;
    // ComputePriplatek has already rounded each row to a whole amount, so two rows of 10.4 add up
    // to 20, not to 21.
    while (st.next())
        sum += ComputePriplatek(st.text(0).trimmed(), st.real(1), st.real(2), st.real(3));
    return Hundredths(sum);
}

double ReadUkolovaMzda(db::Database& company, int klicMzdy)
{
    db::Statement st = company.prepare(DetailRows(company, u"MVYKAZ.DB"_s, {u"Mnozstvi"_s, u"Sazba"_s}, klicMzdy));
    double sum = 0;
    // The products are added unrounded: two rows of 1.004 make 2.008 and so 2.01, where rounding
    // each row first would give 2.00.
    while (st.next())
        sum += ComputeUkolPrace(st.real(0), st.real(1));
    return Hundredths(sum);
}

double ReadDetailSum(db::Database& company, const QString& table, const QString& field, int klicMzdy)
{
    SqlBuilder q;
    // An SQL sum over no rows is null, and coalesce turns it into 0 for a wage without details.
    q.raw(u"select coalesce(sum("_s)
        .ident(field)
        .raw(u"), 0) from "_s)
        .ident(company.requireTable(table))
        .where(SqlBuilder::equals({u"KlicMzdy"_s}, {klicMzdy}));
    return Hundredths(company.scalar(q).toDouble());
}

TMzdaTotals ReadMzdaTotals(db::Database& company, int klicMzdy, int rok, const QString& prac)
{
    TMzdaTotals t;
    t.Nahr = ReadNahrTotals(company, klicMzdy);
    // The employee number serves only to find the daily hours, which the "E" and "R" absences
    // need; the year matters only to the tax relief rows further down.
    t.Neodpr = ReadNeodprTotals(company, klicMzdy, GetZamestDailyHours(company, prac));
    t.Priplatky = ReadPriplatky(company, klicMzdy);
    t.Slozky = ReadDetailSum(company, u"MSLOZKY.DB"_s, u"Celkem"_s, klicMzdy);
    t.UkolovaMzda = ReadUkolovaMzda(company, klicMzdy);
    t.Srazky = ReadDetailSum(company, u"MSRAZKY.DB"_s, u"Castka"_s, klicMzdy);
    t.NezdC = ReadNezdCTotals(company, klicMzdy, rok);
    t.Davky = ReadDetailSum(company, u"MDAVKY.DB"_s, u"Castka"_s, klicMzdy);
    return t;
}

namespace {

// "select KlicMzdy, <fields> from <table> order by KlicMzdy, Klic".
SqlBuilder AllDetailRows(db::Database& company, const QString& table, const QStringList& fields)
{
    // KlicMzdy stands in front of the requested fields, so column 0 is the wage key and each field
    // sits one index higher than in DetailRows.
    SqlBuilder q;
    q.raw(u"select "_s)
        .identList(QStringList{u"KlicMzdy"_s} + fields)
        .raw(u" from "_s)
        .ident(company.requireTable(table))
        .raw(u" order by "_s)
        .identList({u"KlicMzdy"_s, u"Klic"_s});
    return q;
}

}  // namespace

// Gives totals for each wage asked for, with zero sums for one that has no detail rows. Reading
// each table once replaces a set of queries per wage, at the price of also passing over rows of
// wages not wanted.
std::unordered_map<int, TMzdaTotals> ReadMzdaTotalsAll(db::Database& company, const std::vector<TMzdaTotalsOf>& wages)
{
    std::unordered_map<int, TMzdaTotals> totals;
    std::unordered_map<int, const TMzdaTotalsOf*> of;
    totals.reserve(wages.size());
    of.reserve(wages.size());
    for (const TMzdaTotalsOf& w : wages) {
        // Entries are made before the walks and none is added later, so the pointers that wageOf
        // returns stay valid. If a key comes twice in the list, emplace keeps the first entry.
        totals.emplace(w.Klic, TMzdaTotals());
        // The map points into the caller's vector and is used only inside this call, to find the
        // employee and year that belong to a wage key.
        of.emplace(w.Klic, &w);
    }
    // Each walk gives the wage of a row; rows of wages not asked for are
    // skipped.
    const auto wageOf = [&totals](const db::Statement& st) -> TMzdaTotals* {
        const auto found = totals.find(st.integer(0));
        return found == totals.end() ? nullptr : &found->second;
    };
    {
        // Absences: the employee's daily hours and the component's flags
        // read once each; the days of the flags added in row order.
        std::map<QString, double> denniHod;
        std::map<QString, std::pair<bool, bool>> flags;
        db::Statement st =
            company.prepare(AllDetailRows(company, u"MNEODPR.DB"_s,
                                          {u"Skladba"_s, u"TypSkladby"_s, u"Castka"_s, u"Dny"_s, u"DnyPrac"_s,
                                           u"DatumOd"_s, u"HodZac"_s, u"DatumDo"_s, u"HodKon"_s}));
        while (st.next()) {
            TMzdaTotals* w = wageOf(st);
            if (!w)
                continue;
            TNeodprTotals& t = w->Neodpr;
            const QString typ = st.text(2).trimmed();
            const double dny = st.real(4);
            t.Neodpr += st.real(3);
            if (IsKodJedenZ(typ, u"NU"))
                t.NemocD += dny;
            if (IsKodJedenZ(typ, u"NOCMPVU"))
                t.NeprKalDny += dny;
            if (IsKodJedenZ(typ, u"ER")) {
                // Daily hours are fetched only when an "E" or "R" row needs them and are kept by
                // employee, so several wages of one person share a single lookup.
                const QString& prac = of.at(st.integer(0))->Prac;
                auto hod = denniHod.find(prac);
                if (hod == denniHod.end())
                    hod = denniHod.emplace(prac, GetZamestDailyHours(company, prac)).first;
                t.FillDbl4 += ComputeDnyCastecne(st.date(6), st.real(7), st.date(8), st.real(9), hod->second);
            }
            t.NeodprPracDny += st.real(5);
            const QString skladba = st.text(1).trimmed();
            auto flag = flags.find(skladba);
            // Here the flags are looked up during the walk, unlike in ReadNeodprTotals, but the
            // days are still added in row order.
            if (flag == flags.end())
                flag = flags
                           .emplace(skladba, std::pair{GetSkladbaOmluvAbs(company, skladba),
                                                       GetSkladbaVyloucDoby(company, skladba)})
                           .first;
            if (flag->second.first)
                t.OmluvAbsencePr += dny;
            if (flag->second.second)
                t.VylouceneDobyPr += dny;
        }
    }
    {
        db::Statement st = company.prepare(
            AllDetailRows(company, u"MNAHR.DB"_s, {u"TypSkladby"_s, u"Celkem"_s, u"Dny"_s, u"VlivNaOdpracD"_s}));
        while (st.next()) {
            TMzdaTotals* w = wageOf(st);
            if (!w)
                continue;
            TNahrTotals& t = w->Nahr;
            const QString typ = st.text(1).trimmed();
            const double dny = st.real(3);
            t.Nahrady += st.real(2);
            if (IsKodJedenZ(typ, u"DP"))
                t.DovolenaD += dny;
            if (st.boolean(4))
                t.FillDbl3 += dny;
        }
    }
    {
        db::Statement st = company.prepare(AllDetailRows(company, u"MNEZDC.DB"_s, {u"Typ"_s, u"Castka"_s}));
        // The year comes from the wage that owns the row, since wages of different years may be
        // asked for together and AddNezdCRow sorts amounts by year.
        while (st.next())
            if (TMzdaTotals* w = wageOf(st))
                AddNezdCRow(of.at(st.integer(0))->Rok, st.text(1), st.real(2), w->NezdC);
    }
    {
        db::Statement st = company.prepare(
            AllDetailRows(company, u"MPRIPL.DB"_s, {u"TypSkladby"_s, u"Hod"_s, u"Sazba"_s, u"PrumVydelek"_s}));
        while (st.next())
            if (TMzdaTotals* w = wageOf(st))
                w->Priplatky += ComputePriplatek(st.text(1).trimmed(), st.real(2), st.real(3), st.real(4));
    }
    {
        db::Statement st = company.prepare(AllDetailRows(company, u"MVYKAZ.DB"_s, {u"Mnozstvi"_s, u"Sazba"_s}));
        while (st.next())
            if (TMzdaTotals* w = wageOf(st))
                w->UkolovaMzda += ComputeUkolPrace(st.real(1), st.real(2));
    }
    // The stored amounts summed by the engine, as ReadDetailSum sums them.
    const std::pair<const char16_t*, const char16_t*> sums[] = {
        {u"MSLOZKY.DB", u"Celkem"}, {u"MSRAZKY.DB", u"Castka"}, {u"MDAVKY.DB", u"Castka"}};
    // Runs parallel to sums: entry i names the member that takes the sum of table i, so both
    // arrays must keep the same order and length.
    double TMzdaTotals::*const into[] = {&TMzdaTotals::Slozky, &TMzdaTotals::Srazky, &TMzdaTotals::Davky};
    for (std::size_t i = 0; i < std::size(sums); ++i) {
        SqlBuilder q;
        // Grouping returns no row for a wage without details, which then keeps its initial 0;
        // coalesce covers a group whose amounts are all null.
        q.raw(u"select "_s)
            .ident(u"KlicMzdy"_s)
            .raw(u", coalesce(sum("_s)
            .ident(QString::fromUtf16(sums[i].second))
            .raw(u"), 0) from "_s)
            .ident(company.requireTable(QString::fromUtf16(sums[i].first)))
            .raw(u" group by "_s)
            .ident(u"KlicMzdy"_s);
        db::Statement st = company.prepare(q);
        while (st.next())
            if (TMzdaTotals* w = wageOf(st))
                w->*into[i] = st.real(1);
    }
    // Rounding waits until all walks are done, because rows of one wage are spread over several
    // tables. A new sum has to be added to this list as well as to the reader for a single wage.
    for (auto& [klic, t] : totals) {
        for (double* x : {&t.Neodpr.Neodpr, &t.Neodpr.NemocD, &t.Neodpr.NeprKalDny, &t.Neodpr.OmluvAbsencePr,
                          &t.Neodpr.VylouceneDobyPr, &t.Neodpr.FillDbl4, &t.Neodpr.NeodprPracDny, &t.Nahr.Nahrady,
                          &t.Nahr.DovolenaD, &t.Nahr.FillDbl3, &t.NezdC.NezdCastky, &t.NezdC.DanZvyh, &t.NezdC.DanSleva,
                          &t.Priplatky, &t.UkolovaMzda, &t.Slozky, &t.Srazky, &t.Davky})
            *x = Hundredths(*x);
    }
    return totals;
}

// The texts are field names and have to match those of the record the values are meant for. A
// total newly added to TMzdaTotals gets out through this function only when it is given a pair
// here.
std::vector<std::pair<QString, QVariant>> MzdaTotalValues(const TMzdaTotals& t)
{
    return {{u"Nahrady"_s, t.Nahr.Nahrady},
            {u"DovolenaD"_s, t.Nahr.DovolenaD},
            {u"FillDbl3"_s, t.Nahr.FillDbl3},
            {u"Neodpr"_s, t.Neodpr.Neodpr},
            {u"NemocD"_s, t.Neodpr.NemocD},
            {u"NeprKalDny"_s, t.Neodpr.NeprKalDny},
            {u"OmluvAbsencePr"_s, t.Neodpr.OmluvAbsencePr},
            {u"VylouceneDobyPr"_s, t.Neodpr.VylouceneDobyPr},
            {u"FillDbl4"_s, t.Neodpr.FillDbl4},
            {u"NeodprPracDny"_s, t.Neodpr.NeodprPracDny},
            {u"Priplatky"_s, t.Priplatky},
            {u"Slozky"_s, t.Slozky},
            {u"UkolovaMzda"_s, t.UkolovaMzda},
            {u"Srazky"_s, t.Srazky},
            {u"DanZvyh"_s, t.NezdC.DanZvyh},
            {u"DanSleva"_s, t.NezdC.DanSleva},
            {u"NezdCastky"_s, t.NezdC.NezdCastky},
            {u"FillInt1"_s, t.NezdC.FillInt1},
            {u"Davky"_s, t.Davky}};
}

}  // namespace pelorn::payroll
