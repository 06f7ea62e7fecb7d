/*
 * Reads single values and whole rows of the payroll tables from a company database, and stores one
 * kind of yearly row. The one-value getters name a table, a key and a column and go through Text,
 * Number, Flag or Date to LookupField, which gets its statement from SelectRow and turns a missing
 * row or a null into a fallback. LookupWithDefault shares SelectRow but makes its own checks, and
 * ReadZamestRecord fetches an employee's columns in one go for the functions that need several of
 * them. StoreRocVzZaklady alone writes, inside a transaction. Nothing is cached here, so a getter
 * called twice asks the database twice.
 */
#include "payroll/data/QMLookups.h"

#include "data/QDataGlobals.h"
#include "foundation/QGGenUtils.h"
#include "payroll/data/DataModM.h"
#include "payroll/data/QMRecordRead.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QDateTime>

namespace pelorn::payroll {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Table names as requireTable expects them in SelectRow. The ones used by several functions are
// named here; the others stand as literals in their getters, so a renamed table has to be searched
// for in both places.
const QString kPojist = u"MPOJIST.DB"_s;
const QString kPlanKal = u"MPLANKAL.DB"_s;
const QString kOdvody = u"MODVODY.DB"_s;
const QString kSkladby = u"MSKLADBY.DB"_s;
const QString kZamest = u"MZAMEST.DB"_s;
const QString kParUct = u"MPARUCT.DB"_s;
const QString kParZpr = u"MPARZPR.DB"_s;

// The prepared "select <fields> from <table> where <key>" (a table without
// a key condition reads its first row).
db::Statement SelectRow(db::Database& company, const QString& table, const QStringList& fields,
                        const QStringList& keyFields, const QVariantList& keyValues)
{
    // Table and column names go in through ident and identList, apart from the raw SQL words. The
    // select has no order, so when several rows match, the one a caller reads first is not
    // defined; the keys used here are expected to name one row.
    SqlBuilder q;
    q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(company.requireTable(table));
    if (!keyFields.isEmpty())
        q.where(SqlBuilder::equals(keyFields, keyValues));
    return company.prepare(q);
}

// One field of the row with the key, read by Read, or Fallback when no row
// has the key or the value is null.
template <typename T, typename Read>
T LookupField(db::Database& company, const QString& table, const QStringList& keyFields, const QVariantList& keyValues,
              const QString& field, T fallback, Read read)
{
    // The empty-key test runs before any query, so a blank personal number or code costs no
    // database call. It is skipped when there are no key fields, because tables without a key,
    // such as the one in kParZpr, pass two empty lists and must still be read.
    if (!keyFields.isEmpty() && detail::IsEmptyKey(keyValues))
        return fallback;
    db::Statement st = SelectRow(company, table, {field}, keyFields, keyValues);
    // The order matters: next() has to reach a row before column 0 can be tested. Read is
    // therefore called only on a row with a value and needs no null handling of its own.
    if (!st.next() || st.isNull(0))
        return fallback;
    return read(st);
}

// The fallback is a null QString, for which isEmpty() holds; a caller cannot tell a missing row
// from a null or an empty text.
QString Text(db::Database& company, const QString& table, const QStringList& keyFields, const QVariantList& keyValues,
             const QString& field)
{
    return LookupField<QString>(company, table, keyFields, keyValues, field, {},
                                [](db::Statement& st) { return st.text(0); });
}

// The fallback 0.0 looks the same as a stored zero. Where the difference matters, the row has to
// be tested separately, as DovolenaExists does for the leave table.
double Number(db::Database& company, const QString& table, const QStringList& keyFields, const QVariantList& keyValues,
              const QString& field)
{
    return LookupField<double>(company, table, keyFields, keyValues, field, 0.0,
                               [](db::Statement& st) { return st.real(0); });
}

// False stands for a stored false, a null and a missing row alike, so the answer does not prove
// that the row exists.
bool Flag(db::Database& company, const QString& table, const QStringList& keyFields, const QVariantList& keyValues,
          const QString& field)
{
    return LookupField<bool>(company, table, keyFields, keyValues, field, false,
                             [](db::Statement& st) { return st.boolean(0); });
}

// The fallback is a null QDate, so callers must test isValid() before comparing or calculating
// with the result.
QDate Date(db::Database& company, const QString& table, const QStringList& keyFields, const QVariantList& keyValues,
           const QString& field)
{
    return LookupField<QDate>(company, table, keyFields, keyValues, field, {},
                              [](db::Statement& st) { return st.date(0); });
}

QString PojistText(db::Database& c, const QString& kod, const QString& field)
{
    return Text(c, kPojist, {u"Pojistovna"_s}, {kod}, field);
}
// Year and month form the key together; the values stand in the same order as the field names,
// since equals receives them as two parallel lists.
double PlanKalNumber(db::Database& c, int rok, int mesic, const QString& field)
{
    return Number(c, kPlanKal, {u"Rok"_s, u"Mesic"_s}, {rok, mesic}, field);
}
QString OdvodyText(db::Database& c, const QString& odvod, const QString& field)
{
    return Text(c, kOdvody, {u"Odvod"_s}, {odvod}, field);
}
QString SkladbaText(db::Database& c, const QString& skladba, const QString& field)
{
    return Text(c, kSkladby, {u"Skladba"_s}, {skladba}, field);
}
QString ZamestText(db::Database& c, const QString& prac, const QString& field)
{
    return Text(c, kZamest, {u"Prac"_s}, {prac}, field);
}
double ZamestNumber(db::Database& c, const QString& prac, const QString& field)
{
    return Number(c, kZamest, {u"Prac"_s}, {prac}, field);
}
bool ZamestFlag(db::Database& c, const QString& prac, const QString& field)
{
    return Flag(c, kZamest, {u"Prac"_s}, {prac}, field);
}
QDate ZamestDate(db::Database& c, const QString& prac, const QString& field)
{
    return Date(c, kZamest, {u"Prac"_s}, {prac}, field);
}
QString ParUctText(db::Database& c, int id, const QString& field) { return Text(c, kParUct, {u"ID"_s}, {id}, field); }
// The getters named GetZakPoj... all read the one MPARUCT row with ID 3090, each a different
// column of it; changing the number here moves them all to another row.
QString ZakPoj(db::Database& c, const QString& field) { return ParUctText(c, 3090, field); }

// The fields of TZamestRecord in the reader's order.
using R = TZamestRecord;
// Each entry ties a column name to the TZamestRecord member it fills, and ReadZamestRecord hands
// this table to the reader. A new member needs an entry here to be read. PPSPrac has none and is
// reached only through its own getter.
const detail::TRecordColumn<R> kZamestColumns[] = {
    {u"Titul", &R::Titul},
    {u"KrestniJmeno", &R::KrestniJmeno},
    {u"Prijmeni", &R::Prijmeni},
    {u"ZaPrijmenim", &R::ZaPrijmenim},
    {u"Ulice", &R::Ulice},
    {u"PSC", &R::PSC},
    {u"Misto", &R::Misto},
    {u"Telefon", &R::Telefon},
    {u"Mobil", &R::Mobil},
    {u"Email", &R::Email},
    {u"BaUcet", &R::BaUcet},
    {u"KodBanky", &R::KodBanky},
    {u"SpecSym", &R::SpecSym},
    {u"VarSym", &R::VarSym},
    {u"KonSym", &R::KonSym},
    {u"Narozeni", &R::Narozeni},
    {u"MistoNarozeni", &R::MistoNarozeni},
    {u"RodnePrijmeni", &R::RodnePrijmeni},
    {u"RC", &R::RC},
    {u"OP", &R::OP},
    {u"RodinnyStav", &R::RodinnyStav},
    {u"Pojistovna", &R::Pojistovna},
    {u"Funkce", &R::Funkce},
    {u"Pracoviste", &R::Pracoviste},
    {u"Trida", &R::Trida},
    {u"HodTarif", &R::HodTarif},
    {u"MesTarif", &R::MesTarif},
    {u"Vzdelani", &R::Vzdelani},
    {u"Stredisko", &R::Stredisko},
    {u"Vykon", &R::Vykon},
    {u"Zakazka", &R::Zakazka},
    {u"Zamestnanec", &R::Zamestnanec},
    {u"AU", &R::AU},
    {u"Odvod", &R::Odvod},
    {u"PracPravVztah", &R::PracPravVztah},
    {u"Vyrazen", &R::Vyrazen},
    {u"DatumNastupu", &R::DatumNastupu},
    {u"DatumUkonceni", &R::DatumUkonceni},
    {u"DuvodPropusteni", &R::DuvodPropusteni},
    {u"TydUvazDnu", &R::TydUvazDnu},
    {u"TydUvazHod", &R::TydUvazHod},
    {u"ZdanitPrijemT", &R::ZdanitPrijemT},
    {u"ZdanitPrijem", &R::ZdanitPrijem},
    {u"Prohlaseni", &R::Prohlaseni},
    {u"Duchod", &R::Duchod},
    {u"ZaklDanZv", &R::ZaklDanZv},
    {u"Zaloha", &R::Zaloha},
    {u"MzdaNaUcet", &R::MzdaNaUcet},
    {u"NaUcet", &R::NaUcet},
    {u"MinZamestnavatel", &R::MinZamestnavatel},
    {u"ZakladDane", &R::ZakladDane},
    {u"OdvedUhrn", &R::OdvedUhrn},
    {u"OdpracRoky", &R::OdpracRoky},
    {u"OdpracDny", &R::OdpracDny},
    {u"PrehlOSSZ", &R::PrehlOSSZ},
    {u"PrumVydelek", &R::PrumVydelek},
    {u"PrumerNemoc", &R::PrumerNemoc},
    {u"ZaklPrVyd", &R::ZaklPrVyd},
    {u"Poznamka", &R::Poznamka},
};

}  // namespace

// --- the generic lookup -----------------------------------------------------------------------

QVariant LookupWithDefault(db::Database& company, const QString& table, const QString& keyFields,
                           const QVariant& keyValues, const QString& resultFields, const QVariant& defaultValue)
{
    // Names are split at semicolons and empty parts dropped, so "Prac;Rok;" still gives two keys.
    // Blanks around a name are kept and become part of the column name.
    const QStringList keys = keyFields.split(u';', Qt::SkipEmptyParts);
    const QStringList results = resultFields.split(u';', Qt::SkipEmptyParts);
    // Several key values must come as a QVariantList; a variant of another type is wrapped as one
    // value. With the keys "Prac;Rok", a list of two values fits, while a lone number gives one
    // value for two keys and ends in the default below.
    const QVariantList values =
        keyValues.typeId() == QMetaType::QVariantList ? keyValues.toList() : QVariantList{keyValues};
    // The counts are compared before the query is built, because fields and values are paired by
    // position. Unlike LookupField, there is no empty-key test, so an empty value is really
    // searched for.
    if (keys.isEmpty() || results.isEmpty() || keys.size() != values.size())
        return defaultValue;
    db::Statement st = SelectRow(company, table, results, keys, values);
    if (!st.next())
        return defaultValue;
    // One result column gives the bare value, and a null becomes the default, as in LookupField.
    if (results.size() == 1)
        return st.isNull(0) ? defaultValue : st.value(0);
    // Several result columns give a list in the order of resultFields, with nulls kept as they
    // come; the default replaces the whole list only when no row is found. Callers must therefore
    // check each element themselves.
    QVariantList row;
    for (int column = 0; column < results.size(); ++column)
        row << st.value(column);
    return row;
}

// --- registers ----------------------------------------------------------------------------------

QString GetPojistovnaNazev(db::Database& c, const QString& k) { return PojistText(c, k, u"Nazev"_s); }
QString GetPojistovnaKodZP(db::Database& c, const QString& k) { return PojistText(c, k, u"KodZP"_s); }
QString GetPojistovnaOrgJednotka(db::Database& c, const QString& k) { return PojistText(c, k, u"OrgJednotka"_s); }
QString GetPojistovnaMisto(db::Database& c, const QString& k) { return PojistText(c, k, u"Misto"_s); }
QString GetPojistovnaKlient(db::Database& c, const QString& k) { return PojistText(c, k, u"Klient"_s); }
QString GetPojistovnaVarSym(db::Database& c, const QString& k) { return PojistText(c, k, u"VarSym"_s); }
QString GetPojistovnaAU(db::Database& c, const QString& k) { return PojistText(c, k, u"AU"_s); }
QString GetPojistovnaKonSym(db::Database& c, const QString& k) { return PojistText(c, k, u"KonSym"_s); }
QString GetPojistovnaBaUcet(db::Database& c, const QString& k) { return PojistText(c, k, u"BaUcet"_s); }
QString GetPojistovnaKodBanky(db::Database& c, const QString& k) { return PojistText(c, k, u"KodBanky"_s); }
QString GetPojistovnaSpecSym(db::Database& c, const QString& k) { return PojistText(c, k, u"SpecSym"_s); }

// The calendar's only text column read here, so it calls Text itself while the day counts share
// PlanKalNumber.
QString GetPlanKalNazev(db::Database& c, int rok, int mesic)
{
    return Text(c, kPlanKal, {u"Rok"_s, u"Mesic"_s}, {rok, mesic}, u"Nazev"_s);
}
double GetPlanKalKalDny(db::Database& c, int rok, int mesic) { return PlanKalNumber(c, rok, mesic, u"KalDny"_s); }
double GetPlanKalPracDny(db::Database& c, int rok, int mesic) { return PlanKalNumber(c, rok, mesic, u"PracDny"_s); }
double GetPlanKalSvatek(db::Database& c, int rok, int mesic) { return PlanKalNumber(c, rok, mesic, u"Svatek"_s); }

QString GetOdvodyNazev(db::Database& c, const QString& k) { return OdvodyText(c, k, u"Nazev"_s); }
QString GetOdvodyDruh(db::Database& c, const QString& k) { return OdvodyText(c, k, u"Druh"_s); }
QString GetOdvodyZdrPoj(db::Database& c, const QString& k) { return OdvodyText(c, k, u"ZdrPoj"_s); }
QString GetOdvodySocPoj(db::Database& c, const QString& k) { return OdvodyText(c, k, u"SocPoj"_s); }
QString GetOdvodyNem(db::Database& c, const QString& k) { return OdvodyText(c, k, u"Nem"_s); }
QString GetOdvodyOSSZ(db::Database& c, const QString& k) { return OdvodyText(c, k, u"OSSZ"_s); }

QString GetStavNazev(db::Database& c, const QString& k) { return Text(c, u"MSTAV.DB"_s, {u"Stav"_s}, {k}, u"Nazev"_s); }
double GetStavDnyOCR(db::Database& c, const QString& k)
{
    return Number(c, u"MSTAV.DB"_s, {u"Stav"_s}, {k}, u"DnyOCR"_s);
}
QString GetFunkceNazev(db::Database& c, const QString& k)
{
    return Text(c, u"MFUNKCE.DB"_s, {u"Funkce"_s}, {k}, u"Nazev"_s);
}
QString GetPracovisteNazev(db::Database& c, const QString& k)
{
    return Text(c, u"MPRACOV.DB"_s, {u"Pracoviste"_s}, {k}, u"Nazev"_s);
}
QString GetPraceNazev(db::Database& c, const QString& k)
{
    return Text(c, u"MPRACE.DB"_s, {u"Prace"_s}, {k}, u"Nazev"_s);
}
double GetPraceSazba(db::Database& c, const QString& k)
{
    return Number(c, u"MPRACE.DB"_s, {u"Prace"_s}, {k}, u"Sazba"_s);
}
double GetTridaHodTarif(db::Database& c, const QString& k)
{
    return Number(c, u"MTRIDY.DB"_s, {u"Trida"_s}, {k}, u"HodTarif"_s);
}
double GetTridaMesTarif(db::Database& c, const QString& k)
{
    return Number(c, u"MTRIDY.DB"_s, {u"Trida"_s}, {k}, u"MesTarif"_s);
}
QString GetVzdelaniNazev(db::Database& c, const QString& k)
{
    return Text(c, u"MVZDEL.DB"_s, {u"Vzdelani"_s}, {k}, u"Nazev"_s);
}

QString GetSkladbaNazev(db::Database& c, const QString& k) { return SkladbaText(c, k, u"Nazev"_s); }
QString GetSkladbaTyp(db::Database& c, const QString& k) { return SkladbaText(c, k, u"TypSkladby"_s); }
QString GetSkladbaDruh(db::Database& c, const QString& k) { return SkladbaText(c, k, u"DruhSkladby"_s); }
// The fallback covers an unknown component as well as a null or empty type. The text is not
// trimmed, so a type made only of blanks is returned as it is; AbsenceRate does its own trimming.
QString GetSkladbaTypOr(db::Database& c, const QString& k, const QString& fallback)
{
    const QString typ = GetSkladbaTyp(c, k);
    return typ.isEmpty() ? fallback : typ;
}
double GetSkladbaSazba(db::Database& c, const QString& k)
{
    return Number(c, kSkladby, {u"Skladba"_s}, {k}, u"Sazba"_s);
}
// Types "N" and "U" bring the rate to zero whatever the component says; any other type, an empty
// one included, keeps it. With a rate of 60, " N " gives 0 after trimming and "X" gives 60. The
// comparison is case-sensitive, so "n" keeps the rate too.
double AbsenceRate(const QString& typSkladby, double skladbaSazba)
{
    const QString typ = typSkladby.trimmed();
    return typ == u"N"_s || typ == u"U"_s ? 0.0 : skladbaSazba;
}
// The type comes from the caller and is not read from the component, so a type held elsewhere can
// decide over the component's own. Only the rate is looked up, and an unknown component gives 0.
double AbsenceRateOfComponent(db::Database& c, const QString& skladba, const QString& typSkladby)
{
    return AbsenceRate(typSkladby, GetSkladbaSazba(c, skladba));
}
bool GetSkladbaVyloucDoby(db::Database& c, const QString& k)
{
    return Flag(c, kSkladby, {u"Skladba"_s}, {k}, u"VyloucDoby"_s);
}
bool GetSkladbaOmluvAbs(db::Database& c, const QString& k)
{
    return Flag(c, kSkladby, {u"Skladba"_s}, {k}, u"OmluvAbs"_s);
}

// --- employees ----------------------------------------------------------------------------------

QString GetZamestPrijmeni(db::Database& c, const QString& p) { return ZamestText(c, p, u"Prijmeni"_s); }
// The getters of this section run one select per call on the same MZAMEST row. Code needing
// several columns does better with ReadZamestRecord, which also tells whether the employee exists.
QString GetZamestKrestniJmeno(db::Database& c, const QString& p) { return ZamestText(c, p, u"KrestniJmeno"_s); }
QString GetZamestTitul(db::Database& c, const QString& p) { return ZamestText(c, p, u"Titul"_s); }
QString GetZamestRodnePrijmeni(db::Database& c, const QString& p) { return ZamestText(c, p, u"RodnePrijmeni"_s); }
QString GetZamestRC(db::Database& c, const QString& p) { return ZamestText(c, p, u"RC"_s); }
QString GetZamestUlice(db::Database& c, const QString& p) { return ZamestText(c, p, u"Ulice"_s); }
QString GetZamestPSC(db::Database& c, const QString& p) { return ZamestText(c, p, u"PSC"_s); }
QString GetZamestMisto(db::Database& c, const QString& p) { return ZamestText(c, p, u"Misto"_s); }
QString GetZamestMistoNarozeni(db::Database& c, const QString& p) { return ZamestText(c, p, u"MistoNarozeni"_s); }
QString GetZamestOdvod(db::Database& c, const QString& p) { return ZamestText(c, p, u"Odvod"_s); }
QString GetZamestBaUcet(db::Database& c, const QString& p) { return ZamestText(c, p, u"BaUcet"_s); }
QString GetZamestKodBanky(db::Database& c, const QString& p) { return ZamestText(c, p, u"KodBanky"_s); }
QString GetZamestAU(db::Database& c, const QString& p) { return ZamestText(c, p, u"AU"_s); }
QString GetZamestPojistovna(db::Database& c, const QString& p) { return ZamestText(c, p, u"Pojistovna"_s); }
QString GetZamestPPSPrac(db::Database& c, const QString& p) { return ZamestText(c, p, u"PPSPrac"_s); }
QString GetZamestSpecSym(db::Database& c, const QString& p) { return ZamestText(c, p, u"SpecSym"_s); }
QString GetZamestVarSym(db::Database& c, const QString& p) { return ZamestText(c, p, u"VarSym"_s); }
QString GetZamestKonSym(db::Database& c, const QString& p) { return ZamestText(c, p, u"KonSym"_s); }
QString GetZamestStredisko(db::Database& c, const QString& p) { return ZamestText(c, p, u"Stredisko"_s); }
QString GetZamestVykon(db::Database& c, const QString& p) { return ZamestText(c, p, u"Vykon"_s); }
QString GetZamestZakazka(db::Database& c, const QString& p) { return ZamestText(c, p, u"Zakazka"_s); }
QString GetZamestRodinnyStav(db::Database& c, const QString& p) { return ZamestText(c, p, u"RodinnyStav"_s); }
QString GetZamestZdanitPrijemT(db::Database& c, const QString& p) { return ZamestText(c, p, u"ZdanitPrijemT"_s); }
QDate GetZamestNarozeni(db::Database& c, const QString& p) { return ZamestDate(c, p, u"Narozeni"_s); }
QDate GetZamestDatumNastupu(db::Database& c, const QString& p) { return ZamestDate(c, p, u"DatumNastupu"_s); }
// An invalid date means that no end date is stored or that the employee is unknown; it must not be
// compared as if it were a day.
QDate GetZamestDatumUkonceni(db::Database& c, const QString& p) { return ZamestDate(c, p, u"DatumUkonceni"_s); }
double GetZamestPrumVydelek(db::Database& c, const QString& p) { return ZamestNumber(c, p, u"PrumVydelek"_s); }
double GetZamestPrumerNemoc(db::Database& c, const QString& p) { return ZamestNumber(c, p, u"PrumerNemoc"_s); }
double GetZamestMesTarif(db::Database& c, const QString& p) { return ZamestNumber(c, p, u"MesTarif"_s); }
double GetZamestHodTarif(db::Database& c, const QString& p) { return ZamestNumber(c, p, u"HodTarif"_s); }
double GetZamestNaUcet(db::Database& c, const QString& p) { return ZamestNumber(c, p, u"NaUcet"_s); }
double GetZamestZaklDanZv(db::Database& c, const QString& p) { return ZamestNumber(c, p, u"ZaklDanZv"_s); }
double GetZamestZaklPrVyd(db::Database& c, const QString& p) { return ZamestNumber(c, p, u"ZaklPrVyd"_s); }
double GetZamestTydUvazHod(db::Database& c, const QString& p) { return ZamestNumber(c, p, u"TydUvazHod"_s); }
double GetZamestZaloha(db::Database& c, const QString& p) { return ZamestNumber(c, p, u"Zaloha"_s); }
double GetZamestZdanitPrijem(db::Database& c, const QString& p) { return ZamestNumber(c, p, u"ZdanitPrijem"_s); }
bool GetZamestMzdaNaUcet(db::Database& c, const QString& p) { return ZamestFlag(c, p, u"MzdaNaUcet"_s); }
bool GetZamestProhlaseni(db::Database& c, const QString& p) { return ZamestFlag(c, p, u"Prohlaseni"_s); }
bool GetZamestZamestnanec(db::Database& c, const QString& p) { return ZamestFlag(c, p, u"Zamestnanec"_s); }
// An unknown employee also answers false here, so false alone does not mean that an active
// employee was found.
bool GetZamestVyrazen(db::Database& c, const QString& p) { return ZamestFlag(c, p, u"Vyrazen"_s); }
bool GetZamestPrehlOSSZ(db::Database& c, const QString& p) { return ZamestFlag(c, p, u"PrehlOSSZ"_s); }

// The result tells whether the row was found. It is the base of the functions below, which read
// all columns of kZamestColumns even when they use only a few.
bool ReadZamestRecord(db::Database& company, const QString& prac, TZamestRecord& out)
{
    return detail::ReadRecord<R>(company, kZamest, {u"Prac"_s}, {prac}, kZamestColumns, out);
}

// The four outputs are assigned whether or not the row is found, so their former values are lost
// and the result must be checked. First name and surname come before the title here, unlike in
// GetZamestNameAddress; all are QString references, so the compiler does not notice swapped
// arguments.
bool GetZamestNameParts(db::Database& company, const QString& prac, QString& krestniJmeno, QString& prijmeni,
                        QString& titul, QString& zaPrijmenim)
{
    TZamestRecord r;
    const bool found = ReadZamestRecord(company, prac, r);
    krestniJmeno = r.KrestniJmeno;
    prijmeni = r.Prijmeni;
    titul = r.Titul;
    zaPrijmenim = r.ZaPrijmenim;
    return found;
}

// As in GetZamestNameParts, the outputs are overwritten even when the answer is false. The title
// comes first in this parameter list.
bool GetZamestNameAddress(db::Database& company, const QString& prac, QString& titul, QString& krestniJmeno,
                          QString& prijmeni, QString& zaPrijmenim, QString& ulice, QString& psc, QString& misto)
{
    TZamestRecord r;
    const bool found = ReadZamestRecord(company, prac, r);
    titul = r.Titul;
    krestniJmeno = r.KrestniJmeno;
    prijmeni = r.Prijmeni;
    zaPrijmenim = r.ZaPrijmenim;
    ulice = r.Ulice;
    psc = r.PSC;
    misto = r.Misto;
    return found;
}

// Copies the columns a new wage starts from out of one read of the employee. These members of out
// are overwritten even when no row is found; any other member stays as the caller left it.
bool GetZamestWageDefaults(db::Database& company, const QString& prac, TZamestWageDefaults& out)
{
    TZamestRecord r;
    const bool found = ReadZamestRecord(company, prac, r);
    out.MesTarif = r.MesTarif;
    out.HodTarif = r.HodTarif;
    out.Pojistovna = r.Pojistovna;
    out.Odvod = r.Odvod;
    out.ZaklDanZv = r.ZaklDanZv;
    out.ZdanitPrijemT = r.ZdanitPrijemT;
    out.ZdanitPrijem = r.ZdanitPrijem;
    out.Prohlaseni = r.Prohlaseni;
    out.Stredisko = r.Stredisko;
    out.Vykon = r.Vykon;
    out.Zakazka = r.Zakazka;
    out.Zaloha = r.Zaloha;
    out.NaUcet = r.NaUcet;
    return found;
}

// Weekly hours divided by weekly days: 40 hours over 5 days give 8, and 37.5 over 5 give 7.5. Zero
// or negative days answer 0, which keeps the division from running on them, and so does an unknown
// employee.
double GetZamestDailyHours(db::Database& company, const QString& prac)
{
    TZamestRecord r;
    if (!ReadZamestRecord(company, prac, r) || r.TydUvazDnu <= 0)
        return 0;
    return r.TydUvazHod / r.TydUvazDnu;
}

QString GetZamestFullName(db::Database& company, const QString& prac)
{
    TZamestRecord r;
    if (!ReadZamestRecord(company, prac, r))
        return {};
    // The parts are trimmed first so that padding from the columns does not end up inside the
    // name. The fourth argument is left empty and the text after the surname goes fifth; the order
    // has to match FormatPersonName.
    return FormatPersonName(r.Titul.trimmed(), r.KrestniJmeno.trimmed(), r.Prijmeni.trimmed(), {},
                            r.ZaPrijmenim.trimmed());
}

// --- yearly rows --------------------------------------------------------------------------------

double GetRocVzZaklZP(db::Database& c, const QString& prac, int rok)
{
    return Number(c, u"MROCVZ.DB"_s, {u"Prac"_s, u"Rok"_s}, {prac, rok}, u"ZaklZP"_s);
}
double GetRocVzZaklSP(db::Database& c, const QString& prac, int rok)
{
    return Number(c, u"MROCVZ.DB"_s, {u"Prac"_s, u"Rok"_s}, {prac, rok}, u"ZaklSP"_s);
}

// Updates the employee's row of the year or inserts it when there is none. The answer tells which
// happened, true for an existing row and false for a new one, and is no sign of success or
// failure.
bool StoreRocVzZaklady(TdmM& module, const QString& prac, int rok, double zaklZP, double zaklSP)
{
    db::Database& company = module.SharedDb();
    const QString table = company.requireTable(module.taZa2RocVz.TableName());
    const QDateTime now = QDateTime::currentDateTime();
    auto tx = company.begin();
    // The update goes first and its count of changed rows decides about the insert, which saves a
    // separate existence query. Both statements belong to the one transaction and share the same
    // time stamp.
    const bool existed =
        company.exec(SqlBuilder::update(table, {u"ZaklZP"_s, u"ZaklSP"_s, u"Zmeneno"_s}, {zaklZP, zaklSP, now},
                                        SqlBuilder::equals({u"Prac"_s, u"Rok"_s}, {prac, rok}))) > 0;
    // The user's UID is written only with a new row; the update above leaves the stored one
    // unchanged and renews just Zmeneno.
    if (!existed)
        company.exec(SqlBuilder::insert(table, {u"Prac"_s, u"Rok"_s, u"ZaklZP"_s, u"ZaklSP"_s, u"Zmeneno"_s, u"UID"_s},
                                        {prac, rok, zaklZP, zaklSP, now, data::CurrentUserId()}));
    tx.commit();
    // The refresh waits for the outermost commit, since this function may run within a caller's
    // transaction. The callback keeps a plain pointer to the module's table, so the module must
    // still exist when it runs. Only a table in dsBrowse is refreshed; a closed one, or one being
    // edited, is left alone.
    TFTable* shown = &module.taZa2RocVz;
    company.runAfterOutermostCommit([shown] {
        if (shown->State() == dataset::TDataSetState::dsBrowse)
            shown->Refresh();
    });
    return existed;
}

// Tells a missing leave row from one holding zeros, which GetDovolenaNarok and GetDovolenaZMinRoku
// cannot, as both answer 0 in either case.
bool DovolenaExists(db::Database& c, const QString& prac, int rok)
{
    if (prac.isEmpty())
        return false;
    return c.rowCount(u"MDOVOL.DB"_s, SqlBuilder::equals({u"Prac"_s, u"Rok"_s}, {prac, rok})) > 0;
}
double GetDovolenaNarok(db::Database& c, const QString& prac, int rok)
{
    return Number(c, u"MDOVOL.DB"_s, {u"Prac"_s, u"Rok"_s}, {prac, rok}, u"Narok"_s);
}
double GetDovolenaZMinRoku(db::Database& c, const QString& prac, int rok)
{
    return Number(c, u"MDOVOL.DB"_s, {u"Prac"_s, u"Rok"_s}, {prac, rok}, u"ZMinRoku"_s);
}

// An empty personal number is answered without a query, so wages stored with an empty Prac are
// never counted as somebody's.
bool ZamestHasMzdy(db::Database& c, const QString& prac)
{
    if (prac.isEmpty())
        return false;
    return c.rowCount(u"MMZDY.DB"_s, SqlBuilder::equals({u"Prac"_s}, {prac})) > 0;
}

// --- payroll parameters -------------------------------------------------------------------------

QString GetOSSZFirma(db::Database& c) { return ParUctText(c, 3010, u"Firma"_s); }
// Takes two lookups: the firm from the MPARUCT row 3010, then that firm's row in LADRESY. Without
// a firm the key is empty, and LookupField tests for that before it asks for an address.
QString GetOSSZMisto(db::Database& c) { return Text(c, u"LADRESY.DB"_s, {u"Firma"_s}, {GetOSSZFirma(c)}, u"Misto"_s); }
QString GetZakPojFirma(db::Database& c) { return ZakPoj(c, u"Firma"_s); }
QString GetZakPojKonSym(db::Database& c) { return ZakPoj(c, u"KonSym"_s); }
QString GetZakPojVarSym(db::Database& c) { return ZakPoj(c, u"VarSym"_s); }
QString GetZakPojDruh(db::Database& c) { return ZakPoj(c, u"Druh"_s); }
QString GetZakPojText(db::Database& c) { return ZakPoj(c, u"Text"_s); }
QString GetZakPojStredisko(db::Database& c) { return ZakPoj(c, u"Stredisko"_s); }
QString GetZakPojVykon(db::Database& c) { return ZakPoj(c, u"Vykon"_s); }
QString GetZakPojZakazka(db::Database& c) { return ZakPoj(c, u"Zakazka"_s); }
QString GetZakPojBaUcet(db::Database& c) { return ZakPoj(c, u"BaUcet"_s); }
QString GetZakPojKodBanky(db::Database& c) { return ZakPoj(c, u"KodBanky"_s); }
QString GetZakPojSpecSym(db::Database& c) { return ZakPoj(c, u"SpecSym"_s); }

// The empty key lists make SelectRow leave out the condition, so the value comes from the first
// row of MPARZPR; the table is taken to hold a single row. GetMalaOrg and GetDenVyplaty rely on
// the same.
QString GetOSSZVarSym(db::Database& c) { return Text(c, kParZpr, {}, {}, u"VarSymUOSSZ"_s); }

bool GetMalaOrg(db::Database& c) { return Flag(c, kParZpr, {}, {}, u"MalaOrg"_s); }

// Goes to SelectRow directly because the day is an integer turned into text, which none of the
// typed helpers does.
QString GetDenVyplaty(db::Database& c)
{
    db::Statement st = SelectRow(c, kParZpr, {u"DenVyplaty"_s}, {}, {});
    if (!st.next())
        return {};
    // Pads the day to two digits with a leading zero: 5 gives "05" and 15 gives "15". The empty
    // text is left to mean that there is no parameter row.
    return u"%1"_s.arg(st.integer(0), 2, 10, QLatin1Char('0'));
}

}  // namespace pelorn::payroll
