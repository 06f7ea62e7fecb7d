/*
 * Answers questions about tax rates, yearly parameters, advance brackets, offices, postal codes,
 * banks and calendar days from the register tables of two databases. SetGeneralDatabases must
 * supply both before the lookups run, since the accessors throw while a pointer is null. A lookup
 * typically clears its output, builds a statement with SqlBuilder and lets FirstRow copy the first
 * row found. Rows with a start date are chosen through DatumOd, the latest start not after the
 * date asked for. GetVatParamsAtDate and GetParRok read whole rows, and the narrower getters for
 * VAT and yearly parameters mostly copy selected members from them.
 */
#include "data/QGRegisters.h"

#include "foundation/FDateUtils.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QLocale>

#include <cassert>
#include <stdexcept>

namespace pelorn::data {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Both pointers are set together by SetGeneralDatabases. The databases belong to the caller and
// must outlive their use here, or be replaced by null first.
db::Database* g_local = nullptr;   // not owned
db::Database* g_shared = nullptr;  // not owned

// The first row of a statement built from `q`, read by `read`; false when none.
template <typename Read>
bool FirstRow(db::Database& db, const SqlBuilder& q, Read read)
{
    auto st = db.prepare(q);
    // Without a row the reader is not called, so the caller's output keeps whatever it was set to
    // beforehand. Callers rely on this and clear their output first.
    if (!st.next())
        return false;
    read(st);
    return true;
}

// select <fields> from <table> where DatumOd <= date order by DatumOd desc:
// the row valid on the date.
SqlBuilder ValidOnDate(db::Database& db, const QString& table, const QStringList& fields, const QDate& date)
{
    // With rows starting on 1 January and 1 May, 30 April picks the January row and 1 May already
    // picks the May row. A date before the earliest start finds nothing. The columns come back in
    // the order of the field list, which the readers index by position.
    SqlBuilder q;
    q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(db.requireTable(table));
    q.raw(u" where "_s).ident(u"DatumOd"_s).raw(u" <= "_s).value(date);
    q.raw(u" order by "_s).ident(u"DatumOd"_s).raw(u" desc limit 1"_s);
    return q;
}

// Pairs a column name with the member that receives it, so the select list and the reading loop in
// GetParRok run over the same table and cannot get out of step.
struct TParRokColumn {
    const char* name;
    double TParRok::*member;
};

// The real values of GPARROK in the order the full lookup returns them.
const TParRokColumn kParRokReals[] = {
    {"NezdanitelneMinimum", &TParRok::NezdanitelneMinimum},
    {"Dite", &TParRok::Dite},
    {"Manzelka", &TParRok::Manzelka},
    {"CastInvalDuchod", &TParRok::CastInvalDuchod},
    {"InvalDuchod", &TParRok::InvalDuchod},
    {"ZTPP", &TParRok::ZTPP},
    {"Student", &TParRok::Student},
    {"SOCPojistneP", &TParRok::SOCPojistneP},
    {"SOCMinZaklad", &TParRok::SOCMinZaklad},
    {"SOCMaxZaklad", &TParRok::SOCMaxZaklad},
    {"SOCPodnikatel", &TParRok::SOCPodnikatel},
    {"ZDRPojistneP", &TParRok::ZDRPojistneP},
    {"ZDRPodnikatel", &TParRok::ZDRPodnikatel},
    {"ZDRMinZaklad", &TParRok::ZDRMinZaklad},
    {"ZDRMaxZaklad", &TParRok::ZDRMaxZaklad},
    {"ZDRDuchodce", &TParRok::ZDRDuchodce},
    {"SrazkovaDan", &TParRok::SrazkovaDan},
    {"SazZDanDoSD", &TParRok::SazZDanDoSD},
    {"SazZDanNadSD", &TParRok::SazZDanNadSD},
    {"MaxCastkaM", &TParRok::MaxCastkaM},
    {"ZPS", &TParRok::ZPS},
    {"ZPSTZP", &TParRok::ZPSTZP},
    {"DenniSazbaSD", &TParRok::DenniSazbaSD},
    {"SnizeniSDZemStr", &TParRok::SnizeniSDZemStr},
    {"DPPOSazba1", &TParRok::DPPOSazba1},
    {"DPPOSazba2", &TParRok::DPPOSazba2},
    {"SazbaZaklPodn", &TParRok::SazbaZaklPodn},
    {"SazbaNPOdSP", &TParRok::SazbaNPOdSP},
    {"SazbaZahranici1", &TParRok::SazbaZahranici1},
    {"SazbaZahranici2", &TParRok::SazbaZahranici2},
    {"LimitOznPovin", &TParRok::LimitOznPovin},
    {"DarMaxProc", &TParRok::DarMaxProc},
    {"DarMinProc", &TParRok::DarMinProc},
    {"DarMinKc", &TParRok::DarMinKc},
    {"PenzMaxKc", &TParRok::PenzMaxKc},
    {"ZivPojMaxKc", &TParRok::ZivPojMaxKc},
    {"NDMax1", &TParRok::NDMax1},
    {"NDMax2", &TParRok::NDMax2},
    {"NDMaxProc", &TParRok::NDMaxProc},
    {"NDRedDny", &TParRok::NDRedDny},
    {"NDRedProc", &TParRok::NDRedProc},
    {"NDSazba1", &TParRok::NDSazba1},
    {"NDSazba2", &TParRok::NDSazba2},
    {"NDSazba3", &TParRok::NDSazba3},
    {"NDSazba4", &TParRok::NDSazba4},
    {"NDNemDny", &TParRok::NDNemDny},
    {"NDNemDny2", &TParRok::NDNemDny2},
    {"NDNemDny3", &TParRok::NDNemDny3},
    {"ZDRMinPrijNP", &TParRok::ZDRMinPrijNP},
};

// Stands for the whole month in the monthly lookups: a row starting on 15 March does not count for
// March and first applies to April.
QDate FirstOfMonth(int year, int month) { return QDate(year, month, 1); }

}  // namespace

// Null pointers are accepted and put the module back into the closed state, in which the accessors
// below throw.
void SetGeneralDatabases(db::Database* local, db::Database* shared)
{
    g_local = local;
    g_shared = shared;
}

// True only when both are set; one database alone does not count.
bool GeneralDatabasesSet() { return g_local != nullptr && g_shared != nullptr; }

db::Database& GeneralLocalDb()
{
    // A build with assertions stops here; with NDEBUG defined the check below throws instead, so a
    // null pointer is not dereferenced in either case.
    assert(g_local && "Obecna data nejsou otevrena");
    if (!g_local)
        throw std::logic_error("Obecna data nejsou otevrena");
    return *g_local;
}

db::Database& GeneralSharedDb()
{
    assert(g_shared && "Obecna data nejsou otevrena");
    if (!g_shared)
        throw std::logic_error("Obecna data nejsou otevrena");
    return *g_shared;
}

// --- VAT -------------------------------------------------------------------

bool GetVatParamsAtDate(const QDate& date, TVatParams& out)
{
    // Clearing first means a failed lookup leaves the members at their initial values and not at
    // those of an earlier call.
    out = TVatParams();
    auto& db = GeneralSharedDb();
    // The order of this list fixes the column numbers used in the reader below; a field inserted
    // in the middle shifts all the indexes after it.
    const QStringList fields{u"SazbaDPHz"_s, u"SazbaDPHs"_s, u"OznDPHz"_s, u"OznDPHs"_s, u"OznDPH0"_s, u"ZkrDPHz"_s,
                             u"ZkrDPHs"_s,   u"ZkrDPH0"_s,   u"Zmeneno"_s, u"Vyber"_s,   u"UID"_s};
    return FirstRow(db, ValidOnDate(db, u"GDPH.DB"_s, fields, date), [&](db::Statement& st) {
        out.SazbaDPHz = st.real(0);
        out.SazbaDPHs = st.real(1);
        out.OznDPHz = st.text(2);
        out.OznDPHs = st.text(3);
        out.OznDPH0 = st.text(4);
        out.ZkrDPHz = st.text(5);
        out.ZkrDPHs = st.text(6);
        out.ZkrDPH0 = st.text(7);
        out.Zmeneno = st.timestamp(8);
        out.Vyber = st.text(9);
        out.UID = st.integer(10);
    });
}

bool GetVatRatesAtDate(const QDate& date, double& sazbaDPHz, double& sazbaDPHs)
{
    TVatParams p;
    // The outputs are assigned even when nothing is found, and then receive the initial values of
    // TVatParams. The result is the only sign that a row existed. The other VAT getters work the
    // same way.
    const bool found = GetVatParamsAtDate(date, p);
    sazbaDPHz = p.SazbaDPHz;
    sazbaDPHs = p.SazbaDPHs;
    return found;
}

bool GetVatRatesAtDocDate(const QDate& date, double& sazbaDPHz, double& sazbaDPHs)
{
    // Same row choice as GetVatRatesAtDate; the document date gets no treatment of its own.
    return GetVatRatesAtDate(date, sazbaDPHz, sazbaDPHs);
}

bool GetVatMarksAtDate(const QDate& date, QString& oznDPHz, QString& oznDPHs, QString& oznDPH0)
{
    TVatParams p;
    const bool found = GetVatParamsAtDate(date, p);
    oznDPHz = p.OznDPHz;
    oznDPHs = p.OznDPHs;
    oznDPH0 = p.OznDPH0;
    return found;
}

bool GetVatAbbreviationsAtDate(const QDate& date, QString& zkrDPHz, QString& zkrDPHs, QString& zkrDPH0)
{
    TVatParams p;
    const bool found = GetVatParamsAtDate(date, p);
    zkrDPHz = p.ZkrDPHz;
    zkrDPHs = p.ZkrDPHs;
    zkrDPH0 = p.ZkrDPH0;
    return found;
}

bool GetVatRatesAndMarksAtDate(const QDate& date, double& sazbaDPHz, double& sazbaDPHs, QString& oznDPHz,
                               QString& oznDPHs, QString& oznDPH0)
{
    TVatParams p;
    const bool found = GetVatParamsAtDate(date, p);
    sazbaDPHz = p.SazbaDPHz;
    sazbaDPHs = p.SazbaDPHs;
    oznDPHz = p.OznDPHz;
    oznDPHs = p.OznDPHs;
    oznDPH0 = p.OznDPH0;
    return found;
}

QString FormatVatPercent(double rate)
{
    // A zero rate gives an empty text, not "0%".
    if (rate == 0)
        return {};
    // The C locale keeps a decimal point whatever the user's settings, and the shortest form adds
    // no trailing zeros: 21 gives "21%" and 9.5 gives "9.5%".
    return QLocale::c().toString(rate, 'g', QLocale::FloatingPointShortest) + u"%"_s;
}

// --- depreciation rates -----------------------------------------------------------

bool GetOdpSazby(const QString& odpSkupina, int zvyseniSazProc, const QDate& datum, TOdpSazby& out)
{
    out = TOdpSazby();
    // An invalid date ends the lookup before the database is touched, with the output already
    // cleared.
    if (!datum.isValid())
        return false;
    auto& db = GeneralSharedDb();
    SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"Nazev"_s, u"DobaOdepisovani"_s, u"SazbaPrvniRok"_s, u"SazbaDalsiRoky"_s, u"SazbaZvysenaCena"_s,
                    u"KoefPrvniRok"_s, u"KoefDalsiRoky"_s, u"KoefZvysCena"_s});
    q.raw(u" from "_s).ident(db.requireTable(u"GODPSAZ.DB"_s));
    // Group and increase percentage must both match exactly; only the start date is matched by
    // range. The date condition is joined with "and", so it has to follow this clause.
    q.where(SqlBuilder::equals({u"OdpSkupina"_s, u"ZvyseniSazProc"_s}, {odpSkupina, zvyseniSazProc}));
    q.raw(u" and "_s).ident(u"DatumOd"_s).raw(u" <= "_s).value(datum);
    q.raw(u" order by "_s).ident(u"DatumOd"_s).raw(u" desc limit 1"_s);
    return FirstRow(db, q, [&](db::Statement& st) {
        out.Nazev = st.text(0);
        out.DobaOdepisovani = st.integer(1);
        out.SazbaPrvniRok = st.real(2);
        out.SazbaDalsiRoky = st.real(3);
        out.SazbaZvysenaCena = st.real(4);
        out.KoefPrvniRok = st.real(5);
        out.KoefDalsiRoky = st.real(6);
        out.KoefZvysCena = st.real(7);
    });
}

QString GetOdpSazbyNazev(const QString& odpSkupina, int zvyseniSazProc, const QDate& datum)
{
    TOdpSazby row;
    // The result is ignored on purpose of the signature: without a matching row the text returned
    // is the initial value of Nazev.
    GetOdpSazby(odpSkupina, zvyseniSazProc, datum, row);
    return row.Nazev;
}

int GetOdpSazbyDoba(const QString& odpSkupina, int zvyseniSazProc, const QDate& datum)
{
    TOdpSazby row;
    // As with the name, a missing row yields the initial value of DobaOdepisovani, which the
    // caller cannot tell apart from a stored equal value.
    GetOdpSazby(odpSkupina, zvyseniSazProc, datum, row);
    return row.DobaOdepisovani;
}

// --- yearly parameters --------------------------------------------------------

bool GetParRok(const QDate& date, TParRok& out)
{
    out = TParRok();
    auto& db = GeneralSharedDb();
    QStringList fields;
    // The real columns come first, in table order, followed by the four others. The reader below
    // repeats exactly this sequence.
    for (const auto& c : kParRokReals)
        fields << QString::fromLatin1(c.name);
    fields << u"Poznamka"_s << u"CisPozn"_s << u"Zmeneno"_s << u"Vyber"_s;
    return FirstRow(db, ValidOnDate(db, u"GPARROK.DB"_s, fields, date), [&](db::Statement& st) {
        // One running index serves both the loop and the four trailing columns, so a new real
        // value needs only an entry in kParRokReals and its member, with no renumbering.
        int i = 0;
        for (const auto& c : kParRokReals)
            out.*(c.member) = st.real(i++);
        out.Poznamka = st.text(i++);
        out.CisPozn = st.integer(i++);
        out.Zmeneno = st.timestamp(i++);
        out.Vyber = st.text(i++);
    });
}

bool GetParRokAllowances(const QDate& date, double& nezdanitelneMinimum, double& dite, double& manzelka,
                         double& castInvalDuchod, double& invalDuchod, double& ztpp, double& student)
{
    TParRok p;
    // Reads the complete row and copies seven members. When no row is valid on the date, the
    // outputs get the initial values of TParRok.
    const bool found = GetParRok(date, p);
    nezdanitelneMinimum = p.NezdanitelneMinimum;
    dite = p.Dite;
    manzelka = p.Manzelka;
    castInvalDuchod = p.CastInvalDuchod;
    invalDuchod = p.InvalDuchod;
    ztpp = p.ZTPP;
    student = p.Student;
    return found;
}

bool GetParRokAllowancesForYear(int year, double& nezdanitelneMinimum, double& dite, double& manzelka,
                                double& castInvalDuchod, double& invalDuchod, double& ztpp, double& student)
{
    // The year is represented by 1 January: a row starting on 1 July is not used for that year,
    // only from the next one on.
    return GetParRokAllowances(QDate(year, 1, 1), nezdanitelneMinimum, dite, manzelka, castInvalDuchod, invalDuchod,
                               ztpp, student);
}

bool GetDPPORatesAtDate(const QDate& date, double& dppoSazba1, double& dppoSazba2)
{
    TParRok p;
    const bool found = GetParRok(date, p);
    dppoSazba1 = p.DPPOSazba1;
    dppoSazba2 = p.DPPOSazba2;
    return found;
}

bool GetNDParamsAtDate(const QDate& date, TNDParams& out)
{
    TParRok p;
    const bool found = GetParRok(date, p);
    // The values are assigned by position, so their order must follow the member order of
    // TNDParams. As they are all doubles, two swapped entries would compile without complaint.
    out = {p.NDMax1,   p.NDMax2,   p.NDMaxProc, p.NDRedDny, p.NDRedProc, p.NDSazba1,
           p.NDSazba2, p.NDSazba3, p.NDSazba4,  p.NDNemDny, p.NDNemDny2, p.NDNemDny3};
    return found;
}

bool GetParRokSubsetAtDate(const QDate& date, TParRokSubset& out)
{
    TParRok p;
    const bool found = GetParRok(date, p);
    // Positional as well: the order here must agree with the members of TParRokSubset.
    out = {p.SazbaZaklPodn, p.SazbaNPOdSP,  p.SOCMinZaklad, p.SOCMaxZaklad,  p.SOCPojistneP, p.SOCPodnikatel,
           p.ZDRMinZaklad,  p.ZDRMaxZaklad, p.ZDRPojistneP, p.ZDRPodnikatel, p.ZDRDuchodce};
    return found;
}

bool GetZPParamsForMonthEx(int year, int month, TZPParams& out)
{
    TParRok p;
    const bool found = GetParRok(FirstOfMonth(year, month), p);
    // Differs from GetZPParamsAtDate in the last value, which is taken from ZDRMinPrijNP here and
    // set to 0 there.
    out = {p.SazbaZaklPodn, p.ZDRMinZaklad, p.ZDRMaxZaklad, p.ZDRPojistneP,
           p.ZDRPodnikatel, p.ZDRDuchodce,  p.ZDRMinPrijNP};
    return found;
}

bool GetZPParamsAtDate(const QDate& date, TZPParams& out)
{
    TParRok p;
    const bool found = GetParRok(date, p);
    // The closing 0 fills the place where GetZPParamsForMonthEx puts ZDRMinPrijNP; a caller that
    // needs that value has to use the Ex form.
    out = {p.SazbaZaklPodn, p.ZDRMinZaklad, p.ZDRMaxZaklad, p.ZDRPojistneP, p.ZDRPodnikatel, p.ZDRDuchodce, 0};
    return found;
}

bool GetZPParamsForMonth(int year, int month, TZPParams& out)
{
    // Goes through the date form, so the last member is 0 here too.
    return GetZPParamsAtDate(FirstOfMonth(year, month), out);
}

double ParZPPodForMonth(int year, int month)
{
    TZPParams p;
    // Whether a row was found is not passed on; the return value is then just the initial one.
    GetZPParamsForMonth(year, month, p);
    return p.ZDRPodnikatel;
}

double ParZPPracForMonth(int year, int month)
{
    TZPParams p;
    GetZPParamsForMonth(year, month, p);
    return p.ZDRPojistneP;
}

bool GetSPParamsAtDate(const QDate& date, TSPParams& out)
{
    TParRok p;
    const bool found = GetParRok(date, p);
    // Filled by position like the structures above. The last member comes from ZDRDuchodce,
    // although the other limits and rates beside it are SOC columns.
    out = {p.SazbaZaklPodn, p.SazbaNPOdSP,   p.SOCMinZaklad, p.SOCMaxZaklad,
           p.SOCPojistneP,  p.SOCPodnikatel, p.ZDRDuchodce};
    return found;
}

bool GetSPParamsForMonth(int year, int month, TSPParams& out)
{
    return GetSPParamsAtDate(FirstOfMonth(year, month), out);
}

double ParSPPodForMonth(int year, int month)
{
    TSPParams p;
    GetSPParamsForMonth(year, month, p);
    return p.SOCPodnikatel;
}

double ParSPPracForMonth(int year, int month)
{
    TSPParams p;
    GetSPParamsForMonth(year, month, p);
    return p.SOCPojistneP;
}

bool GetWithholdingParamsAtDate(const QDate& date, double& srazkovaDan, double& sazZDanDoSD, double& sazZDanNadSD,
                                double& maxCastkaM)
{
    TParRok p;
    const bool found = GetParRok(date, p);
    srazkovaDan = p.SrazkovaDan;
    sazZDanDoSD = p.SazZDanDoSD;
    sazZDanNadSD = p.SazZDanNadSD;
    maxCastkaM = p.MaxCastkaM;
    return found;
}

bool GetWithholdingParamsForMonth(int year, int month, double& srazkovaDan, double& sazZDanDoSD, double& sazZDanNadSD,
                                  double& maxCastkaM)
{
    // Uses the row valid on the first day of the month, so a change later in that month takes
    // effect in the following month.
    return GetWithholdingParamsAtDate(FirstOfMonth(year, month), srazkovaDan, sazZDanDoSD, sazZDanNadSD, maxCastkaM);
}

double SrazkovaDanAtDate(const QDate& date)
{
    TParRok p;
    GetParRok(date, p);
    return p.SrazkovaDan;
}

// Takes the rate valid on 1 January, even if another row starts during the year.
double SrazkovaDanForYear(int year) { return SrazkovaDanAtDate(QDate(year, 1, 1)); }

bool GetTaxBonusLimitsAtDate(const QDate& date, double& danZvyhMin, double& danZvyhMax)
{
    // These two columns are not part of kParRokReals, so GetParRok does not deliver them and the
    // same table is queried separately. Both limits are 0 when no row is valid.
    danZvyhMin = 0;
    danZvyhMax = 0;
    auto& db = GeneralSharedDb();
    return FirstRow(db, ValidOnDate(db, u"GPARROK.DB"_s, {u"DanZvyhMin"_s, u"DanZvyhMax"_s}, date),
                    [&](db::Statement& st) {
                        danZvyhMin = st.real(0);
                        danZvyhMax = st.real(1);
                    });
}

// --- tax advances -------------------------------------------------------------

bool GetZalohaBracket(int year, double amount, TZalohaBracket& out)
{
    out = TZalohaBracket();
    auto& db = GeneralSharedDb();
    SqlBuilder q;
    q.raw(u"select "_s)
        .identList(
            {u"CastkaOd"_s, u"CastkaDo"_s, u"Rozdil"_s, u"Dan"_s, u"Poznamka"_s, u"Zmeneno"_s, u"Vyber"_s, u"UID"_s})
        .raw(u" from "_s)
        .ident(db.requireTable(u"GZALDAN.DB"_s));
    q.raw(u" where "_s).ident(u"Rok"_s).raw(u" = "_s).value(year);
    // Together with the ascending order this picks the lowest upper limit that still covers the
    // amount, limit included. With upper limits of 1000 and 5000, an amount of 1000 falls in the
    // first bracket and 1001 in the second; 5001 finds nothing. CastkaOd is returned but not
    // tested.
    q.raw(u" and "_s).ident(u"CastkaDo"_s).raw(u" >= "_s).value(amount);
    q.raw(u" order by "_s).ident(u"CastkaDo"_s).raw(u" limit 1"_s);
    return FirstRow(db, q, [&](db::Statement& st) {
        out.CastkaOd = st.real(0);
        out.CastkaDo = st.real(1);
        out.Rozdil = st.real(2);
        out.Dan = st.real(3);
        out.Poznamka = st.text(4);
        out.Zmeneno = st.timestamp(5);
        out.Vyber = st.text(6);
        out.UID = st.integer(7);
    });
}

bool GetZalohaBracketMonthly(int year, double amount, TZalohaBracket& out)
{
    // The amount is compared with the limits as stored, before any division, so it must be in the
    // same yearly measure as they are.
    const bool found = GetZalohaBracket(year, amount, out);
    // Only the two limits and Rozdil are divided: a bracket from 0 to 120000 comes out as 0 to
    // 10000. Dan is left as stored.
    out.CastkaOd /= 12;
    out.CastkaDo /= 12;
    out.Rozdil /= 12;
    return found;
}

// --- tax offices, municipalities, banks ------------------------------------------

bool GetFinUrad(int cisloFU, TFinUrad& out)
{
    out = TFinUrad();
    auto& db = GeneralLocalDb();
    SqlBuilder q;
    q.raw(u"select "_s)
        .identList({u"Nazev"_s, u"Ulice"_s, u"PSC"_s, u"Misto"_s, u"Telefon"_s, u"Fax"_s, u"Matrika"_s, u"UID"_s})
        .raw(u" from "_s)
        .ident(db.requireTable(u"GFINURAD.DB"_s));
    q.raw(u" where "_s).ident(u"CisloFU"_s).raw(u" = "_s).value(cisloFU);
    return FirstRow(db, q, [&](db::Statement& st) {
        out.Nazev = st.text(0);
        out.Ulice = st.text(1);
        out.PSC = st.text(2);
        out.Misto = st.text(3);
        out.Telefon = st.text(4);
        out.Fax = st.text(5);
        out.Matrika = st.text(6);
        out.UID = st.integer(7);
    });
}

QString FinUradNazev(int cisloFU)
{
    TFinUrad f;
    // An unknown office number leaves the initial name in place.
    GetFinUrad(cisloFU, f);
    return f.Nazev;
}

// Only the trimmed length is tested: " 11000 " passes with five characters, "110 00" fails with
// six because of the inner space, and an empty text passes.
bool IsValidPscLength(const QString& psc) { return psc.trimmed().size() <= 5; }

QString ObecFieldByPSC(const QString& psc, const QString& fieldName)
{
    auto& db = GeneralLocalDb();
    const QString table = db.requireTable(u"GOBCE.DB"_s);
    // Only a field of the register is read: the name is matched against the
    // table's own fields, never pasted from outside.
    QString column;
    for (const auto& f : db.tableDef(table).fields)
        if (f.name.compare(fieldName, Qt::CaseInsensitive) == 0)
            column = f.name;
    // A name the table does not have gives an empty answer without running a query.
    if (column.isEmpty())
        return {};
    SqlBuilder q;
    q.raw(u"select "_s).ident(column).raw(u" from "_s).ident(table);
    q.raw(u" where "_s).ident(u"PSC"_s).raw(u" = "_s).value(psc.trimmed());
    // Restricts the search to a row flagged as HlavniPosta; a postal code without such a row gives
    // an empty result.
    q.raw(u" and "_s).ident(u"HlavniPosta"_s).raw(u" = "_s).value(true);
    QString result;
    FirstRow(db, q, [&](db::Statement& st) {
        // A null column is left as an empty text, the same answer as for a missing row.
        if (!st.isNull(0))
            result = st.value(0).toString();
    });
    return result;
}

// The length is checked here and in the two functions below, not in ObecFieldByPSC, so a direct
// caller of that one has to do it itself.
QString ObecByPSC(const QString& psc) { return IsValidPscLength(psc) ? ObecFieldByPSC(psc, u"Obec"_s) : QString(); }

QString GetObecOkres(const QString& psc) { return IsValidPscLength(psc) ? ObecFieldByPSC(psc, u"Okres"_s) : QString(); }

QString ObecCisloFU(const QString& psc)
{
    // The office number is returned as text, while GetFinUrad expects an int, so a caller has to
    // convert it in between.
    return IsValidPscLength(psc) ? ObecFieldByPSC(psc, u"CisloFU"_s) : QString();
}

bool BankCodeExists(const QString& kod)
{
    auto& db = GeneralLocalDb();
    SqlBuilder q;
    q.raw(u"select 1 from "_s).ident(db.requireTable(u"GBANKY.DB"_s));
    // Both sides are put in upper case, so the case of the code does not matter. Only the
    // existence of a row is asked for, hence the constant 1 and the empty reader.
    q.raw(u" where upper("_s).ident(u"Kod"_s).raw(u") = "_s).value(kod.toUpper());
    return FirstRow(db, q, [](db::Statement&) {});
}

// --- calendar -------------------------------------------------------------------

namespace {

// A column of the GSVATKY row of the date's month and day.
QVariant SvatkyValue(const QDate& date, const QString& column)
{
    auto& db = GeneralLocalDb();
    SqlBuilder q;
    q.raw(u"select "_s).ident(column).raw(u" from "_s).ident(db.requireTable(u"GSVATKY.DB"_s));
    // The year plays no part, so one row serves the same day and month in all years. The column
    // name goes into the statement as an identifier and must exist in the table.
    q.raw(u" where "_s).ident(u"Mesic"_s).raw(u" = "_s).value(date.month());
    q.raw(u" and "_s).ident(u"Den"_s).raw(u" = "_s).value(date.day());
    // Stays invalid when the day has no row; isNull is true for that as well as for a stored null,
    // so callers need just one test.
    QVariant result;
    FirstRow(db, q, [&](db::Statement& st) { result = st.value(0); });
    return result;
}

}  // namespace

bool IsCalendarHoliday(const QDate& date)
{
    const QVariant flag = SvatkyValue(date, u"Svatek"_s);
    return !flag.isNull() && flag.toLongLong() != 0;
}

bool IsNonWorkingDay(const QDate& date)
{
    // Qt numbers the days from Monday as 1, so this covers Saturday (6) and Sunday (7). The two
    // tests that need no query come before the table lookup.
    if (date.dayOfWeek() >= Qt::Saturday)
        return true;
    // Easter Monday moves from year to year and cannot be held in a table keyed by month and day
    // alone.
    if (date == EasterMonday(date.year()))
        return true;
    return IsCalendarHoliday(date);
}

QDate NextWorkingDay(const QDate& date)
{
    QDate d = date;
    // A working day is returned unchanged. From Saturday 30 March 2024 the loop passes the weekend
    // and Easter Monday, 1 April, and stops on 2 April unless the table marks that day as a
    // holiday.
    while (IsNonWorkingDay(d))
        d = d.addDays(1);
    return d;
}

QString NameDayName(const QDate& date)
{
    const QVariant name = SvatkyValue(date, u"Jmeno"_s);
    return name.isNull() ? QString() : name.toString();
}

bool HasRemindersOnDate(const QDate& date)
{
    auto& db = GeneralSharedDb();
    SqlBuilder q;
    q.raw(u"select 1 from "_s).ident(db.requireTable(u"GKALEND.DB"_s));
    q.raw(u" where "_s).ident(u"Datum"_s).raw(u" = "_s).value(date);
    // Entries on the date without the Upozornit flag do not count; one flagged row is enough for
    // true.
    q.raw(u" and "_s).ident(u"Upozornit"_s).raw(u" = "_s).value(true);
    return FirstRow(db, q, [](db::Statement&) {});
}

QString TaxCalendarText(const QDate& date)
{
    auto& db = GeneralSharedDb();
    SqlBuilder q;
    q.raw(u"select "_s).ident(u"Popis"_s).raw(u" from "_s).ident(db.requireTable(u"GDANE.DB"_s));
    q.raw(u" where "_s).ident(u"Datum"_s).raw(u" = "_s).value(date);
    QString result;
    // At most one row's text is returned, and the result stays empty when the date has no entry.
    FirstRow(db, q, [&](db::Statement& st) { result = st.text(0); });
    return result;
}

}  // namespace pelorn::data
