// The default values of the payroll records.
#include "payroll/data/QMDefaults.h"

#include "data/QGRegisters.h"
#include "foundation/FDateUtils.h"
#include "foundation/FRounding.h"
#include "ledger/data/DataModL.h"
#include "payroll/data/DataModM.h"
#include "payroll/data/QMFormulasDb.h"
#include "payroll/data/QMLookups.h"
#include "payroll/data/QMReaders.h"
#include "payroll/data/QMShared.h"
#include "payroll/data/QMWageDays.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QLocale>

#include <algorithm>

namespace pelorn::payroll {

using dataset::TDataSet;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// The field's name is one of Names.
bool Is(const TField& field, std::initializer_list<const char16_t*> names)
{
    // Letter case is ignored, so a column delivered as "RODNYLIST" would match a name written
    // "RodnyList". The test is on the whole name, not on a part of it.
    for (const char16_t* name : names)
        if (field.FieldName().compare(QStringView(name), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// A value of the record the field belongs to.
TField* Sibling(const TField& field, const QString& name) { return field.DataSet()->FieldByName(name); }
// Str, Num and Int use the result of FieldByName at once, so the named field has to exist in the
// record's dataset. Fields that may be absent are fetched with FindField and tested for null
// instead.
QString Str(const TField& field, const QString& name) { return Sibling(field, name)->AsString(); }
double Num(const TField& field, const QString& name) { return Sibling(field, name)->AsFloat(); }
int Int(const TField& field, const QString& name) { return Sibling(field, name)->AsInteger(); }
QDate Date(const TField& field, const QString& name)
{
    const QDate date = Sibling(field, name)->AsDate();
    // 30 December 1899 and anything earlier counts as no date; 31 December 1899 is the first one
    // accepted. Callers therefore need to test only isValid().
    return date.isValid() && date > QDate(1899, 12, 30) ? date : QDate();
}
// An invalid date becomes an empty variant, not a variant that holds an invalid date.
QVariant DateValue(const QDate& date) { return date.isValid() ? QVariant(date) : QVariant(); }

// The address book's value of the partner; null when the partner is not
// there or its value is empty.
QVariant AdresyValue(TdmM& module, const QString& firma, const QString& name)
{
    const QString value = module.Ledger().LookupAdresyField(firma, name);
    return value.isEmpty() ? QVariant() : QVariant(value);
}

// The centre, activity and contract of another record (the employee or the
// wage) for a field of that name.
QVariant FromOwner(const TField& field, TDataSet& owner)
{
    // The last resort of the detail tables: a field that is not one of these three gets its own
    // value back, which leaves it as it is.
    if (!Is(field, {u"Stredisko", u"Vykon", u"Zakazka"}))
        return field.Value();
    // The owner is searched by the field's own name, so the value is found only if both tables
    // name the column alike. The value comes from the owner's current row, which must be the one
    // the detail belongs to.
    TField* source = owner.FindField(field.FieldName());
    return source ? source->Value() : field.Value();
}

QString OwnerStr(TDataSet& owner, const QString& name)
{
    TField* f = owner.FindField(name);
    return f ? f->AsString() : QString();
}

}  // namespace

QVariant ParZprValue(TdmM& module, const QString& name)
{
    // The rows are sorted by Rok and then Mesic and only the first is read, so with 2023/12 and
    // 2024/1 the value comes from 2023/12. An empty table gives null. Each call runs its own
    // query, which matters when it is used in a loop.
    db::Database& company = module.SharedDb();
    SqlBuilder q;
    q.raw(u"select "_s).ident(name).raw(u" from "_s).ident(company.requireTable(module.taMParZpr.TableName()));
    q.raw(u" order by "_s).ident(u"Rok"_s).raw(u", "_s).ident(u"Mesic"_s);
    db::Statement st = company.prepare(q);
    return st.next() ? st.value(0) : QVariant();
}

// --- hours and amounts ----------------------------------------------------------------------------

double HoursForHourlyWage(double hodTarif, double mesTarif, double odpracovaneH, double mesicniMzdaH)
{
    // With only an hourly tariff all the hours worked belong to the hourly wage. With both tariffs
    // it gets what the monthly salary leaves: 160 worked and 40 under the salary give 120. With
    // only a monthly tariff the result is 0.
    if (hodTarif > 0 && mesTarif == 0)
        return odpracovaneH;
    if (hodTarif > 0 && mesTarif > 0)
        return odpracovaneH - mesicniMzdaH;
    return 0;
}

double HoursForMonthlySalary(double hodTarif, double mesTarif, double odpracovaneH, double hodinovaMzdaH)
{
    // The mirror of HoursForHourlyWage. With both tariffs each function subtracts the other's
    // hours, so one part has to be entered before the other can be proposed: 160 worked and 120
    // hourly give 40.
    if (mesTarif > 0 && hodTarif == 0)
        return odpracovaneH;
    if (hodTarif > 0 && mesTarif > 0)
        return odpracovaneH - hodinovaMzdaH;
    return 0;
}

QVariant NaUcetDefault(double pevnaCastka, double vyplata)
{
    // A fixed amount is capped by the payout: 5000 fixed gives 5000 from a payout of 12000, 3000
    // from a payout of 3000 and 0 from a negative one. Both numbers are rounded alike before they
    // are compared, so the result is always a rounded amount.
    const double payout = RoundEx(-2, vyplata);
    if (RoundEx(-2, pevnaCastka) > 0)
        return payout < 0 ? 0.0 : std::min(RoundEx(-2, pevnaCastka), payout);
    // Without a fixed amount the whole payout is proposed. A payout of zero or less gives null
    // here, while the branch above gives the number 0.
    return payout > 0 ? QVariant(payout) : QVariant();
}

double SumNeodprCa(db::Database& company, int klicMzdy, bool omluvene)
{
    // The columns are read by position below, Skladba as 0 and Dny as 1, so their order in this
    // list must not change alone. The flag omluvene only selects which function turns the days
    // into a share.
    SqlBuilder q;
    q.raw(u"select "_s).identList({u"Skladba"_s, u"Dny"_s}).raw(u" from "_s);
    q.ident(company.requireTable(u"MNEODPR.DB"_s)).where(SqlBuilder::equals({u"KlicMzdy"_s}, {klicMzdy}));
    db::Statement st = company.prepare(q);
    double sum = 0;
    while (st.next())
        sum += omluvene ? OmluvenaAbsenceCast(company, st.text(0), st.real(1))
                        : VylouceneDobyCast(company, st.text(0), st.real(1));
    // Rounding happens once, on the sum, so the rounding differences of single rows do not add up.
    // A wage without rows ends here with a sum of 0.
    return RoundEx(-2, sum);
}

// --- parameters and registers ---------------------------------------------------------------------

QVariant MParZprDefaultValue(TdmM&, TField* field)
{
    // The pattern of the default functions in these tables: no field gives null, a field without a
    // rule gets its own value back, and the rest is a proposal computed from the same row or from
    // the registers.
    if (!field)
        return {};
    if (!Is(*field,
            {u"DenVyplaty", u"ZaokrPrumNahr", u"UctovatZaPrac", u"Saldo331", u"Saldo366", u"DoklRadaU", u"DoklRadaP",
             u"DoklRadaZ", u"TydUvazDnu", u"TydUvazHod", u"ZaklDovol", u"Prescas", u"Svatek", u"Noc", u"Prostredi"}))
        return field->Value();
    // The values of a new parameter row.
    for (const auto& [name, value] : TdmM::ParZprDefaults(QDate::currentDate()))
        if (name.compare(field->FieldName(), Qt::CaseInsensitive) == 0)
            return value;
    // Reached when a listed name has no entry in ParZprDefaults; the field then keeps what it has.
    return field->Value();
}

QVariant PlankalDefaultValue(TdmM&, TField* field)
{
    if (!field)
        return {};
    const int mesic = Int(*field, u"Mesic"_s);
    // A month outside the calendar has neither a length nor a name.
    if (!Is(*field, {u"KalDny", u"Nazev"}) || mesic < 1 || mesic > 12)
        return field->Value();
    // The length depends on Rok as well, so the year has to be filled in before the month's length
    // is asked for: 2024 and 2 give 29, 2023 and 2 give 28.
    if (Is(*field, {u"KalDny"}))
        return double(DaysInYearMonth(Int(*field, u"Rok"_s), mesic));
    // The locale is fixed to Czech, so the name does not follow the user's settings. The
    // standalone form gives the month as a heading, "leden", where monthName would give the form
    // used inside a date, "ledna".
    return QLocale(QLocale::Czech, QLocale::CzechRepublic).standaloneMonthName(mesic, QLocale::LongFormat);
}

QVariant PojistDefaultValue(TdmM& module, TField* field)
{
    if (!field)
        return {};
    // The insurer's code in Pojistovna is the key into the address book, and the columns there
    // have the same names as here.
    if (Is(*field, {u"BaUcet", u"KodBanky", u"SpecSym"}))
        return AdresyValue(module, Str(*field, u"Pojistovna"_s), field->FieldName());
    if (Is(*field, {u"Misto"})) {
        const QString obec = data::ObecByPSC(Str(*field, u"PSC"_s).trimmed());
        return obec.isEmpty() ? QVariant() : QVariant(obec);
    }
    return field->Value();
}

QVariant SkladbyDefaultValue(TdmM&, TField* field)
{
    if (!field)
        return {};
    if (Is(*field, {u"DruhSkladby"}))
        return u"P"_s;
    if (!Is(*field, {u"TypSkladby"}))
        return field->Value();
    // The added space guarantees a first character, so at(0) is valid even when DruhSkladby is
    // empty; that case then falls to the default branch and gives null. Only the first letter
    // decides, and in upper case. The letters before and after the mapping are two separate code
    // sets: "N" as the kind gives "D", while "N" as the type comes from "A".
    switch ((Str(*field, u"DruhSkladby"_s) + u' ').at(0).unicode()) {
        case u'A':
            return u"N"_s;
        case u'N':
            return u"D"_s;
        case u'P':
            return u"P"_s;
        case u'S':
            return u"O"_s;
        default:
            return {};
    }
}

// --- employees ------------------------------------------------------------------------------------

QVariant ZamestDefaultValue(TdmM& module, TField* field)
{
    if (!field)
        return {};
    TField& f = *field;
    const QString prac = Str(f, u"Prac"_s);
    // The personal number serves as the partner key in the address book. Until Prac is filled in
    // there is nothing to look these values up by.
    if (Is(f, {u"Titul", u"KrestniJmeno", u"Prijmeni", u"ZaPrijmenim", u"Telefon", u"Mobil", u"Email", u"BaUcet",
               u"KodBanky", u"SpecSym", u"Ulice", u"PSC"}))
        return AdresyValue(module, prac, f.FieldName());
    if (Is(f, {u"Misto"})) {
        // The address book has priority for the town; the postcode is only the fallback.
        // AdresyValue returns null for an empty town too, so an entry without a town also leads to
        // the postcode.
        const QVariant misto = AdresyValue(module, prac, u"Misto"_s);
        if (!misto.isNull())
            return misto;
        // Here the postcode is the one in the employee's record, so PSC has to be filled in before
        // Misto for the fallback to find a town.
        const QString obec = data::ObecByPSC(Str(f, u"PSC"_s).trimmed());
        return obec.isEmpty() ? QVariant() : QVariant(obec);
    }
    if (Is(f, {u"Zamestnanec"}))
        return true;
    if (Is(f, {u"PracPravVztah"}))
        return u"P"_s;
    if (Is(f, {u"ZPS"}))
        return u"N"_s;
    if (Is(f, {u"MzdaNaUcet", u"Vyrazen", u"PrehlOSSZ"}))
        return false;
    if (Is(f, {u"DatumNastupu"}))
        return QDate::currentDate();
    // This works by the name alone, because the parameter table holds both columns under the same
    // names.
    if (Is(f, {u"TydUvazDnu", u"TydUvazHod"}))
        return ParZprValue(module, f.FieldName());
    // The hourly rate of the class is proposed only while there is no monthly one, and the other
    // way round below. Whichever of the two is filled first with a nonzero rate blocks the other,
    // which keeps the proposal from producing the pair that the employee rules warn about. If both
    // are zero, the order of asking decides.
    if (Is(f, {u"HodTarif"}))
        return Num(f, u"MesTarif"_s) == 0 ? QVariant(GetTridaHodTarif(module.SharedDb(), Str(f, u"Trida"_s)))
                                          : f.Value();
    if (Is(f, {u"MesTarif"}))
        return Num(f, u"HodTarif"_s) == 0 ? QVariant(GetTridaMesTarif(module.SharedDb(), Str(f, u"Trida"_s)))
                                          : f.Value();
    if (Is(f, {u"RC"})) {
        // The prefix needs both the birth date and the surname, so those come first. Without a
        // valid birth date the result is an empty string, not null.
        const QDate narozeni = Date(f, u"Narozeni"_s);
        return narozeni.isValid() ? RodneCisloPrefix(IsFemaleSurname(Str(f, u"Prijmeni"_s)), narozeni) : QString();
    }
    return f.Value();
}

QVariant Za2DetiDefaultValue(TdmM&, TField* field)
{
    if (!field)
        return {};
    if (!Is(*field, {u"RC"}))
        return field->Value();
    // The same derivation as for the employee, but the name tested is the Jmeno of the child's
    // row.
    const QDate narozeni = Date(*field, u"Narozeni"_s);
    return narozeni.isValid() ? RodneCisloPrefix(IsFemaleSurname(Str(*field, u"Jmeno"_s)), narozeni) : QString();
}

QVariant Za2DovolDefaultValue(TdmM& module, TField* field)
{
    if (!field)
        return {};
    // The source column has a different name from the target, so the name is given outright and
    // not taken from the field.
    return Is(*field, {u"Narok"}) ? ParZprValue(module, u"ZaklDovol"_s) : field->Value();
}

QVariant Za2OpSlozDefaultValue(TdmM& module, TField* field)
{
    if (!field)
        return {};
    db::Database& company = module.SharedDb();
    // Skladba is the key of the four lookups below, so it has to be entered first. A change of the
    // code does not carry over by itself; the defaults have to be asked for again.
    const QString skladba = Str(*field, u"Skladba"_s);
    if (Is(*field, {u"Nazev"}))
        return GetSkladbaNazev(company, skladba);
    if (Is(*field, {u"Sazba"}))
        return GetSkladbaSazba(company, skladba);
    if (Is(*field, {u"DruhSkladby"}))
        return GetSkladbaDruh(company, skladba);
    if (Is(*field, {u"TypSkladby"}))
        return GetSkladbaTyp(company, skladba);
    // Centre, activity and contract come from the current row of taZamest, so that dataset has to
    // stand on the employee the row belongs to.
    return FromOwner(*field, module.taZamest);
}

QVariant Za2OpSrDefaultValue(TdmM& module, TField* field)
{
    if (!field)
        return {};
    if (Is(*field, {u"BaUcet", u"KodBanky", u"SpecSym"}))
        return AdresyValue(module, Str(*field, u"Firma"_s), field->FieldName());
    return FromOwner(*field, module.taZamest);
}

QVariant Za2OpNezdCDefaultValue(TdmM&, TField* field)
{
    if (!field)
        return {};
    // The order of filling is Typ, then Rok, then the amounts: both amounts are looked up by the
    // type together with the year held in this row, not by the current date.
    const QString typ = Str(*field, u"Typ"_s);
    if (Is(*field, {u"Nazev"}))
        return SlevaKodText(typ);
    if (Is(*field, {u"Rok"}))
        return QDate::currentDate().year();
    if (Is(*field, {u"MesCastka"}))
        return MonthlyTaxCreditAmount(typ, Int(*field, u"Rok"_s));
    if (Is(*field, {u"RocCastka"}))
        return AnnualSpouseCreditAmount(typ, Int(*field, u"Rok"_s));
    return field->Value();
}

// --- monthly wages --------------------------------------------------------------------------------

namespace {

// The employee's values a wage takes over as they stand.
constexpr const char16_t* kMzdyPrevzate[] = {u"ZdanitPrijemT", u"ZdanitPrijem", u"ZaklDanZv", u"Prohlaseni",
                                             u"Pojistovna",    u"Odvod",        u"Stredisko", u"Vykon",
                                             u"Zakazka",       u"Zaloha"};

}  // namespace

TMzdyZamest ReadMzdyZamest(db::Database& company, const QString& prac)
{
    // When the employee is not found, this record is returned as constructed, and Nalezen is set
    // only after a row has been read.
    TMzdyZamest z;
    // The position in this list is the column index used below. The nine fixed names take 0 to 8
    // and the names of kMzdyPrevzate follow from 9, so a new fixed field means moving the start of
    // the final loop as well.
    QStringList fields{u"KrestniJmeno"_s, u"Prijmeni"_s,   u"Titul"_s,      u"MesTarif"_s,  u"HodTarif"_s,
                       u"NaUcet"_s,       u"MzdaNaUcet"_s, u"TydUvazHod"_s, u"TydUvazDnu"_s};
    for (const char16_t* name : kMzdyPrevzate)
        fields << QString::fromUtf16(name);
    SqlBuilder q;
    q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(company.requireTable(u"MZAMEST.DB"_s));
    q.where(SqlBuilder::equals({u"Prac"_s}, {prac}));
    db::Statement st = company.prepare(q);
    if (!st.next())
        return z;
    z.Nalezen = true;
    z.KrestniJmeno = st.text(0);
    z.Prijmeni = st.text(1);
    z.Titul = st.text(2);
    z.MesTarif = st.isNull(3) ? 0 : st.real(3);
    z.HodTarif = st.isNull(4) ? 0 : st.real(4);
    z.NaUcet = st.isNull(5) ? 0 : st.real(5);
    z.MzdaNaUcet = !st.isNull(6) && st.boolean(6);
    const double tydHod = st.isNull(7) ? 0 : st.real(7), tydDnu = st.isNull(8) ? 0 : st.real(8);
    // Weekly hours divided by weekly days: 40 hours over 5 days give 8 a day. Without weekly days
    // the result is 0 and no division takes place.
    z.HodinyDenne = tydDnu > 0 ? tydHod / tydDnu : 0;
    // Unlike the tariffs, where null becomes 0, these values keep null as null, so the wage can
    // tell a missing value from an entered one. The keys are the names from kMzdyPrevzate, the
    // same spelling with which MzdyDefault looks them up.
    for (int i = 9; i < fields.size(); ++i)
        z.Prevzate.insert(fields.at(i), st.isNull(i) ? QVariant() : st.value(i));
    return z;
}

namespace {

// One set of rules for two callers. Without a pass the net wage and the proposals are read from
// the calculated fields of the row's dataset; with a pass they come from the finished computation,
// and those calculated fields need not exist. The fields build on each other: Rok and Mesic, then
// DnyVMes, OdpracovaneD, OdpracovaneH and the two kinds of wage hours.
QVariant MzdyDefault(TdmM& module, TField* field, const TMzdaVypocet* pass)
{
    if (!field)
        return {};
    TField& f = *field;
    const QString prac = Str(f, u"Prac"_s);
    // Without an employee the result is null for whichever field was asked, even one that already
    // holds a value.
    if (prac.isEmpty())
        return {};
    db::Database& company = module.SharedDb();
    if (Is(f, {u"Rok", u"Mesic"}))
        return ParZprValue(module, f.FieldName());
    // The employee and the planning calendar are read once with the
    // computation's facts.
    const TMzdyZamest& zamest = module.MzdyZamestKontext(prac);
    if (Is(f, {u"KrestniJmeno"}))
        return zamest.KrestniJmeno;
    if (Is(f, {u"Prijmeni"}))
        return zamest.Prijmeni;
    if (Is(f, {u"Titul"}))
        return zamest.Titul;
    if (Is(f, {u"DnyVMes"})) {
        // The working days and holidays are those of the row's own period, so Rok and Mesic have
        // to be set. The monthly tariff is also the row's, which may differ from the employee's by
        // now.
        const auto [pracDny, svatky] = module.PlanKalKontext(Int(f, u"Rok"_s), Int(f, u"Mesic"_s));
        return ComputeFondDny(pracDny, svatky, Num(f, u"MesTarif"_s));
    }
    const double dailyHours = zamest.HodinyDenne;
    // Days times daily hours: 21 days at 8 hours give 168. An employee without weekly days has 0
    // daily hours and so gets 0.
    if (Is(f, {u"HodVMes"}))
        return Num(f, u"DnyVMes"_s) * dailyHours;
    if (Is(f, {u"MesTarif"}))
        return zamest.MesTarif;
    if (Is(f, {u"HodTarif"}))
        return zamest.HodTarif;
    if (Is(f, {u"NaUcet"})) {
        if (!zamest.MzdaNaUcet)
            return f.Value();
        // The net wage is needed from one of two sources. With neither a pass nor the calculated
        // field nothing can be proposed and the field keeps its value.
        TField* cistaMzda = f.DataSet()->FindField(u"CaCistaMzda"_s);
        if (!pass && !cistaMzda)
            return f.Value();
        // For example 20000 - 1500 - 3000 + 800 + 0 gives a payout of 16300. NaUcetDefault then
        // proposes 10000 if the employee has a fixed amount of 10000, or the full 16300 if there
        // is none.
        const double vyplata = (pass ? pass->CaCistaMzda : cistaMzda->AsFloat()) - Num(f, u"Srazky"_s) -
                               Num(f, u"Zaloha"_s) + Num(f, u"Neodpr"_s) + Num(f, u"Davky"_s);
        return NaUcetDefault(zamest.NaUcet, vyplata);
    }
    // For example 21 days less 2 in FillDbl3 and 3 in NeodprPracDny give 16, and OdpracovaneH then
    // makes 128 hours of them at 8 a day.
    if (Is(f, {u"OdpracovaneD"}))
        return Num(f, u"DnyVMes"_s) - Num(f, u"FillDbl3"_s) - Num(f, u"NeodprPracDny"_s);
    if (Is(f, {u"OdpracovaneH"}))
        return Num(f, u"OdpracovaneD"_s) * dailyHours;
    // HodinovaMzdaH and MesicniMzdaH read each other. That matters only with both tariffs set,
    // when the one asked first takes the hours the other does not yet claim.
    if (Is(f, {u"HodinovaMzdaH"}))
        return HoursForHourlyWage(Num(f, u"HodTarif"_s), Num(f, u"MesTarif"_s), Num(f, u"OdpracovaneH"_s),
                                  Num(f, u"MesicniMzdaH"_s));
    if (Is(f, {u"MesicniMzdaH"}))
        return HoursForMonthlySalary(Num(f, u"HodTarif"_s), Num(f, u"MesTarif"_s), Num(f, u"OdpracovaneH"_s),
                                     Num(f, u"HodinovaMzdaH"_s));
    // If the employee was not found, Prevzate has no such key and value() gives a null variant, so
    // the field is emptied and does not keep its old value.
    for (const char16_t* name : kMzdyPrevzate)
        if (Is(f, {name}))
            return zamest.Prevzate.value(QString::fromUtf16(name));
    if (Is(f, {u"NVDny"}))
        return SumNeplaceneDny(company, Int(f, u"Klic"_s));
    // Each entry names the wage field, the calculated field that shows its proposal, and the
    // proposal of the pass. Without a pass the third is null and must not be used, which the test
    // in the loop below ensures. An empty TypDan in the pass becomes null, not an empty text.
    const struct {
        const char16_t* name;
        const char16_t* source;
        QVariant proposal;
    } computed[] = {
        // the proposals the calculated fields show
        {u"NVZa", u"CaNVZaPr", pass ? QVariant(pass->CaNavrhy.NVZa) : QVariant()},
        {u"ZaklZP", u"CaZaklZPPr", pass ? QVariant(pass->CaNavrhy.ZaklZP) : QVariant()},
        {u"ZPZa", u"CaZPZaPr", pass ? QVariant(pass->CaNavrhy.ZPZa) : QVariant()},
        {u"ZaklSP", u"CaZaklSPPr", pass ? QVariant(pass->CaNavrhy.ZaklSP) : QVariant()},
        {u"SPZa", u"CaSPZaPr", pass ? QVariant(pass->CaNavrhy.SPZa) : QVariant()},
        {u"TypDan", u"CaTypDanPr",
         pass && !pass->CaNavrhy.TypDan.isEmpty() ? QVariant(pass->CaNavrhy.TypDan) : QVariant()},
        {u"Dan", u"CaDanPr", pass ? QVariant(pass->CaNavrhy.Dan) : QVariant()},
    };
    for (const auto& c : computed)
        if (Is(f, {c.name})) {
            if (pass)
                return c.proposal;
            TField* source = f.DataSet()->FindField(QString::fromUtf16(c.source));
            return source ? source->Value() : f.Value();
        }
    // Klic ties the wage to its rows in MNEODPR. The same rows are summed for this field and the
    // next, each time with a different share of the days.
    if (Is(f, {u"OmluvAbsence"}))
        return SumNeodprCa(company, Int(f, u"Klic"_s), true);
    if (Is(f, {u"VylouceneDoby"}))
        return SumNeodprCa(company, Int(f, u"Klic"_s), false);
    return f.Value();
}

}  // namespace

QVariant MzdyDefaultValue(TdmM& module, TField* field) { return MzdyDefault(module, field, nullptr); }

QVariant MzdyPassDefaultValue(TdmM& module, TField* field, const TMzdaVypocet& pass)
{
    // The address is used only during the call; nothing keeps the pass afterwards.
    return MzdyDefault(module, field, &pass);
}

// --- wage detail tables ---------------------------------------------------------------------------

namespace {

// Name, type and rate of the row's component code.
QVariant SkladbaValue(TdmM& module, const TField& field, bool withType, bool withRate)
{
    // The flags say which lookups the calling table wants. A field whose flag is off goes on to
    // FromOwner, which returns its own value: Sazba of a compensation row is thus left alone,
    // while in a bonus row it is looked up.
    db::Database& company = module.SharedDb();
    const QString skladba = Str(field, u"Skladba"_s);
    if (Is(field, {u"Nazev"}))
        return GetSkladbaNazev(company, skladba);
    if (withType && Is(field, {u"TypSkladby"}))
        return GetSkladbaTyp(company, skladba);
    if (withRate && Is(field, {u"Sazba"}))
        return GetSkladbaSazba(company, skladba);
    return FromOwner(field, module.taMzdy);
}

// The personal number comes from the wage's current row, since the detail functions here look the
// employee up through the wage.
QString WagePrac(TdmM& module) { return OwnerStr(module.taMzdy, u"Prac"_s); }

}  // namespace

QVariant Mz2SrazkyDefaultValue(TdmM& module, TField* field)
{
    if (!field)
        return {};
    if (Is(*field, {u"SpecSym", u"BaUcet"}))
        return AdresyValue(module, Str(*field, u"Firma"_s), field->FieldName());
    return FromOwner(*field, module.taMzdy);
}

QVariant Mz2VykazDefaultValue(TdmM& module, TField* field)
{
    if (!field)
        return {};
    if (Is(*field, {u"Sazba"}))
        return GetPraceSazba(module.SharedDb(), Str(*field, u"Prace"_s));
    if (Is(*field, {u"Datum"}))
        return QDate::currentDate();
    return FromOwner(*field, module.taMzdy);
}

QVariant Mz2PriplDefaultValue(TdmM& module, TField* field)
{
    if (!field)
        return {};
    // SkladbaValue has no rule for the average earnings, so the field has to be dealt with before
    // that call.
    if (Is(*field, {u"PrumVydelek"}))
        return GetZamestPrumVydelek(module.SharedDb(), WagePrac(module));
    return SkladbaValue(module, *field, true, true);
}

QVariant Mz2NahrDefaultValue(TdmM& module, TField* field)
{
    if (!field)
        return {};
    TField& f = *field;
    if (Is(f, {u"PrumVydelek"}))
        return GetZamestPrumVydelek(module.SharedDb(), WagePrac(module));
    // Celkem below is computed from Hod, so the hours have to be settled first: 5 days at 8 hours
    // a day give 40 hours, and the amount is then made of those 40 and PrumVydelek.
    if (Is(f, {u"Hod"}))
        return Num(f, u"Dny"_s) * GetZamestDailyHours(module.SharedDb(), WagePrac(module));
    if (Is(f, {u"Celkem"}))
        return ComputeNahrada(Num(f, u"Hod"_s), Num(f, u"PrumVydelek"_s));
    if (Is(f, {u"DatumDo"})) {
        const QDate od = Date(f, u"DatumOd"_s);
        return od.isValid() ? DateValue(od.addDays(qint64(Num(f, u"Dny"_s)))) : f.Value();
    }
    return SkladbaValue(module, f, true, false);
}

QVariant Mz2NezdCDefaultValue(TdmM& module, TField* field)
{
    if (!field)
        return {};
    const QString typ = Str(*field, u"Typ"_s);
    if (Is(*field, {u"Nazev"}))
        return SlevaKodText(typ);
    if (Is(*field, {u"Castka"})) {
        // The year is the wage's, not today's, so a wage of an earlier year gets the credit of
        // that year. Without a Rok field the year passed on is 0.
        TField* rok = module.taMzdy.FindField(u"Rok"_s);
        return MonthlyTaxCreditAmount(typ, rok ? rok->AsInteger() : 0);
    }
    return FromOwner(*field, module.taMzdy);
}

QVariant Mz2SlozkyDefaultValue(TdmM& module, TField* field)
{
    if (!field)
        return {};
    TField& f = *field;
    // Depends on three fields of the row, so TypSkladby, Zaklad and Sazba have to be filled in
    // before the total.
    if (Is(f, {u"Celkem"}))
        return ComputeSlozkaCastka(Str(f, u"TypSkladby"_s), Num(f, u"Zaklad"_s), Num(f, u"Sazba"_s));
    if (Is(f, {u"Zaklad"})) {
        if (Str(f, u"TypSkladby"_s) != u"P"_s)
            return f.Value();
        // The bonus base by the four switches of the payroll parameters.
        double zaklad = 0;
        // Each pair joins a switch in the payroll parameters with the wage field it adds. With
        // ZaklPremHodM and ZaklPremPripl on, CaHodMzda 12000 and Priplatky 1500 give a base of
        // 13500.
        const std::pair<const char16_t*, const char16_t*> parts[] = {{u"ZaklPremHodM", u"CaHodMzda"},
                                                                     {u"ZaklPremMesM", u"CaMesMzda"},
                                                                     {u"ZaklPremUkolM", u"UkolovaMzda"},
                                                                     {u"ZaklPremPripl", u"Priplatky"}};
        // Every switch is a query of its own. A null parameter converts to false and a wage field
        // that is absent adds nothing, so with no switch on the base is 0.
        for (const auto& [sw, part] : parts)
            if (ParZprValue(module, QString::fromUtf16(sw)).toBool())
                if (TField* value = module.taMzdy.FindField(QString::fromUtf16(part)))
                    zaklad += value->AsFloat();
        return RoundEx(-2, zaklad);
    }
    return SkladbaValue(module, f, true, true);
}

QVariant Mz2DavkyDefaultValue(TdmM& module, TField* field)
{
    if (!field)
        return {};
    // With both flags off only the name is looked up; centre, activity and contract come from the
    // wage, and other fields stay as they are.
    return SkladbaValue(module, *field, false, false);
}

QVariant Mz2NeodprDefaultValue(TdmM& module, TField* field)
{
    if (!field)
        return {};
    TField& f = *field;
    db::Database& company = module.SharedDb();
    const QString prac = WagePrac(module);
    if (Is(f, {u"Sazba"}))
        return NeodprDefaultSazba(company, Str(f, u"Skladba"_s), Str(f, u"TypSkladby"_s));
    if (Is(f, {u"Castka"})) {
        // The amount is computed elsewhere as a calculated field and only taken over here; a
        // dataset without that field keeps the amount it has.
        TField* computed = f.DataSet()->FindField(u"CaCastkaPr"_s);
        return computed ? computed->Value() : f.Value();
    }
    if (Is(f, {u"DnyPrac"})) {
        // Only whether a monthly tariff is set matters for the count of working days, not how high
        // it is. A missing field counts as no monthly tariff.
        TField* mesTarif = module.taMzdy.FindField(u"MesTarif"_s);
        return ComputePocetPracDnu(mesTarif && mesTarif->AsFloat() != 0, Date(f, u"DatumOd"_s), Date(f, u"DatumDo"_s));
    }
    // Two lookups in a row: the employee's marital status first, then the number of days for that
    // status. Component types other than "O" keep their value.
    if (Is(f, {u"DnyOCR"}))
        return Str(f, u"TypSkladby"_s) == u"O"_s ? QVariant(GetStavDnyOCR(company, GetZamestRodinnyStav(company, prac)))
                                                 : f.Value();
    if (Is(f, {u"PrumDav"}))
        return GetZamestPrumerNemoc(company, prac);
    // Uses DatumOd, which is itself proposed from ZacNep and the wage's period below, so the order
    // is ZacNep, DatumOd, DnyMinMes.
    if (Is(f, {u"DnyMinMes"}))
        return DnyMezi(Date(f, u"ZacNep"_s), Date(f, u"DatumOd"_s));
    if (Is(f, {u"DatumOd"})) {
        // The period comes from the wage's current row, so the start is determined by the month
        // being paid and by ZacNep together.
        TField* rok = module.taMzdy.FindField(u"Rok"_s);
        TField* mesic = module.taMzdy.FindField(u"Mesic"_s);
        return DateValue(
            DatumVObdobi(rok ? rok->AsInteger() : 0, mesic ? mesic->AsInteger() : 0, Date(f, u"ZacNep"_s)));
    }
    if (Is(f, {u"DatumDo"})) {
        // DatumDo and Dny are derived from each other. The end needs a valid start and at least
        // one day; otherwise the field keeps its value, so an end date entered by hand survives
        // while Dny is still 0.
        const QDate od = Date(f, u"DatumOd"_s);
        const int dny = Int(f, u"Dny"_s);
        return od.isValid() && dny > 0 ? DateValue(KonecZPoctu(od, dny)) : f.Value();
    }
    if (Is(f, {u"Dny"})) {
        // The reverse of DatumDo: both dates have to be known, and a row with an open end keeps
        // the number of days it has.
        const QDate od = Date(f, u"DatumOd"_s);
        const QDate doDne = Date(f, u"DatumDo"_s);
        return od.isValid() && doDne.isValid() ? QVariant(DnyVcetne(od, doDne)) : f.Value();
    }
    // The rate was already handled above with its own rule, and the type is not looked up for this
    // table, so both flags are off.
    return SkladbaValue(module, f, false, false);
}

}  // namespace pelorn::payroll
