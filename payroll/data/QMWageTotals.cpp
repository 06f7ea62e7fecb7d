#include "payroll/data/QMWageTotals.h"

#include "foundation/FRounding.h"
#include "payroll/data/QMLookups.h"
#include "payroll/data/QMWageDays.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

namespace pelorn::payroll {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

double Hundredths(double x) { return RoundEx(-2, x); }

// "select <fields> from <table> where KlicMzdy = <klic> order by Klic".
SqlBuilder DetailRows(db::Database& company, const QString& table, const QStringList& fields, int klicMzdy)
{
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

void AddNezdCRow(int rok, const QString& typ, double castka, TNezdCTotals& totals)
{
    const QString t = typ.trimmed();
    if (rok >= 2006 && IsKodJedenZ(t, u"ZNCPTSVL"))
        totals.DanSleva += castka;
    else if (rok >= 2005 && t == u"D"_s)
        totals.DanZvyh += castka;
    else
        totals.NezdCastky += castka;
    if (castka > 0 && t == u"C"_s)
        totals.FillInt1 = 50;
    else if (castka > 0 && t == u"P"_s)
        totals.FillInt1 = 75;
}

TNeodprTotals ReadNeodprTotals(db::Database& company, int klicMzdy, double denniHod)
{
    db::Statement st = company.prepare(DetailRows(company, u"MNEODPR.DB"_s,
                                                  {u"Skladba"_s, u"TypSkladby"_s, u"Castka"_s, u"Dny"_s, u"DnyPrac"_s,
                                                   u"DatumOd"_s, u"HodZac"_s, u"DatumDo"_s, u"HodKon"_s},
                                                  klicMzdy));
    TNeodprTotals t;
    // The component flags read once per component of the wage's rows.
    std::map<QString, std::pair<bool, bool>> flags;
    std::vector<std::pair<QString, double>> daysBySkladba;
    while (st.next()) {
        const QString typ = st.text(1).trimmed();
        const double dny = st.real(3);
        t.Neodpr += st.real(2);
        if (IsKodJedenZ(typ, u"NU"))
            t.NemocD += dny;
        // A work injury is an incapacity for work like sickness: its days
        // shorten the month's minimum health base too.
        if (IsKodJedenZ(typ, u"NOCMPVU"))
            t.NeprKalDny += dny;
        if (IsKodJedenZ(typ, u"ER"))
            t.FillDbl4 += ComputeDnyCastecne(st.date(5), st.real(6), st.date(7), st.real(8), denniHod);
        t.NeodprPracDny += st.real(4);
        daysBySkladba.emplace_back(st.text(0).trimmed(), dny);
    }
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
        if (IsKodJedenZ(typ, u"DP"))
            t.DovolenaD += dny;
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
    while (st.next())
        sum += ComputePriplatek(st.text(0).trimmed(), st.real(1), st.real(2), st.real(3));
    return Hundredths(sum);
}

double ReadUkolovaMzda(db::Database& company, int klicMzdy)
{
    db::Statement st = company.prepare(DetailRows(company, u"MVYKAZ.DB"_s, {u"Mnozstvi"_s, u"Sazba"_s}, klicMzdy));
    double sum = 0;
    while (st.next())
        sum += ComputeUkolPrace(st.real(0), st.real(1));
    return Hundredths(sum);
}

double ReadDetailSum(db::Database& company, const QString& table, const QString& field, int klicMzdy)
{
    SqlBuilder q;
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
    t.Neodpr = ReadNeodprTotals(company, klicMzdy, GetZamestDailyHours(company, prac));
    t.Priplatky = ReadPriplatky(company, klicMzdy);
    t.Slozky = ReadDetailSum(company, u"MSLOZKY.DB"_s, u"Celkem"_s, klicMzdy);
    t.UkolovaMzda = ReadUkolovaMzda(company, klicMzdy);
    t.Srazky = ReadDetailSum(company, u"MSRAZKY.DB"_s, u"Castka"_s, klicMzdy);
    t.NezdC = ReadNezdCTotals(company, klicMzdy, rok);
    t.Davky = ReadDetailSum(company, u"MDAVKY.DB"_s, u"Castka"_s, klicMzdy);
    return t;
}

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
