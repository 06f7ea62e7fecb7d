/*
 * Fills two official forms for an employee who starts work: the registration for sickness
 * insurance and the employment contract. Both take the same path: a Prepare function hands
 * PrepareEmployeeRowForm a callback, which reads the employee row, the open company and the stored
 * report date into a plain record, then gives SubmitPayrollForm a writer that turns the record
 * into named values. Reading uses the dataset and the lookups, writing just the record, so the two
 * can be used apart. The small helpers work out single values such as the marital status code or
 * the joined surnames.
 */
#include "reports/data/payroll-forms/QRepMTskpNastup.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "forms-official/data/QTskpBody.h"
#include "foundation/QGGenUtils.h"
#include "payroll/data/QMLookups.h"
#include "payroll/data/QMWageDays.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "reports/data/payroll-forms/QRepMTskp.h"
#include "reports/data/payroll-forms/QRepMTskpDohody.h"
#include "reports/data/payroll-forms/QRepMTskpEldp.h"

namespace pelorn::reports::payroll_forms {

using namespace Qt::Literals::StringLiterals;
using forms_official::AddTskpAmount;
using forms_official::AddTskpBool;
using forms_official::AddTskpDate;
using forms_official::AddTskpInt;
using forms_official::AddTskpValue;

// The cast gives null both when CurrentFirma returns null and when it returns something other than
// a TBoFirma. Either way the result is an employer of empty texts; the readers below do not check
// for it, so the forms are still filled, with the employer's values blank.
TPayrollFormEmployer OpenPayrollFormEmployer()
{
    const auto* f = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
    if (!f)
        return {};
    // The values fill TPayrollFormEmployer by position. Its nine fields are all QString, so two of
    // them swapped here or in the struct would still compile and would come out in each other's
    // place.
    return {f->Nazev(), f->Jmeno(), f->Prijmeni(), f->Ulice(), f->CisloPopisne(),
            f->PSC(),   f->Misto(), f->ICO(),      f->Stat()};
}

// The whole name must match, so the masculine and the feminine form each need an entry of their
// own: "Vdaná" becomes "vdaná" and gives "2". A name outside the table, an empty one included,
// reaches the form as text instead of a code.
QString MaritalStatusCode(const QString& nazev)
{
    const QString name = nazev.toLower();
    static const std::pair<const char16_t*, const char16_t*> codes[] = {
        {u"svobodný", u"1"},  {u"svobodná", u"1"},  {u"ženatý", u"2"}, {u"vdaná", u"2"},
        {u"rozvedený", u"4"}, {u"rozvedená", u"4"}, {u"vdovec", u"5"}, {u"vdova", u"5"}};
    for (const auto& [n, code] : codes)
        if (name == QString::fromUtf16(n))
            return QString::fromUtf16(code);
    return name;
}

double ExpectedMonthlyIncome(double mesTarif, double hodTarif, double tydUvazDnu, double tydUvazHod)
{
    return mesTarif > 0 ? mesTarif : hodTarif * tydUvazDnu * tydUvazHod;
}

// Counts the MDETI rows of the employee whatever their UplatnitNezdC says; the children's table of
// the tax certificate, by contrast, takes just the rows with that flag set.
int CountEmployeeChildren(db::Database& company, const QString& prac)
{
    db::SqlBuilder q;
    q.raw(u"select count(*) from "_s)
        .ident(company.requireTable(u"MDETI.DB"_s))
        .raw(u" where "_s)
        .ident(u"Prac"_s)
        .raw(u" = "_s)
        .value(prac);
    db::Statement st = company.prepare(q);
    // A count gives one row even when no child matches, so the 0 stands for a statement that
    // yields no row at all.
    return st.next() ? st.integer(0) : 0;
}

// The order by DatumOd puts the earliest surname first, so "A " followed by "B" gives "A, B". An
// employee without rows gets an empty text, with no separator left over.
QString FormatOtherSurnames(db::Database& company, const QString& prac)
{
    db::SqlBuilder q;
    q.raw(u"select "_s)
        .ident(u"Prijmeni"_s)
        .raw(u" from "_s)
        .ident(company.requireTable(u"MPRIJM.DB"_s))
        .raw(u" where "_s)
        .ident(u"Prac"_s)
        .raw(u" = "_s)
        .value(prac)
        .raw(u" order by "_s)
        .ident(u"DatumOd"_s);
    db::Statement st = company.prepare(q);
    QStringList names;
    while (st.next())
        names << st.text(0).trimmed();
    return names.join(u", "_s);
}

// Reads the current row of e and does not move it, so the caller must have placed it on the wanted
// employee. Some lines use fields of r set further up, which fixes their order.
TSTskpZaOSSZPrihNP ReadPrihlNemPoj(dataset::TDataSet& e, db::Database& company, const TPayrollFormEmployer& firma,
                                   const QDateTime& datum)
{
    TSTskpZaOSSZPrihNP r;
    const QString prac = FieldText(e, u"Prac"_s);
    r.Prijmeni = FieldText(e, u"Prijmeni"_s);
    r.Jmeno = FieldText(e, u"KrestniJmeno"_s);
    r.Titul = FieldText(e, u"Titul"_s);
    r.Datnar = FieldText(e, u"Narozeni"_s);
    r.RodCis = FieldText(e, u"RC"_s);
    // The Ulice field holds the street and the house number together, while the form wants them
    // apart, so the same text is read twice and split. PrechBydUlice is treated the same way
    // below.
    r.Ulice = StreetNamePart(FieldText(e, u"Ulice"_s));
    r.CisDomu = HouseNumberPart(FieldText(e, u"Ulice"_s));
    // Derived from the RodCis stored above, not from a field of its own; moved before that line it
    // would work on an empty text.
    r.Pohlavi = payroll::PohlaviZRodnehoCisla(r.RodCis);
    r.RodPrijm = FieldText(e, u"RodnePrijmeni"_s);
    r.Obec = FieldText(e, u"Misto"_s);
    r.PSC = FieldText(e, u"PSC"_s);
    // Done in two steps: the code in the employee row is looked up as a name, and that name is
    // turned into the form's own code.
    r.RodStav = MaritalStatusCode(payroll::GetStavNazev(company, FieldText(e, u"RodinnyStav"_s)));
    r.MistoNar = FieldText(e, u"MistoNarozeni"_s);
    r.Stat = FieldText(e, u"Stat"_s);
    r.PocDeti = CountEmployeeChildren(company, prac);
    r.StatObc = FieldText(e, u"StatniObcanstvi"_s);
    r.DalsiPrijm = FormatOtherSurnames(company, prac);
    r.MimoCRObec = FieldText(e, u"PrechBydMisto"_s);
    r.MimoCRPSC = FieldText(e, u"PrechBydPSC"_s);
    r.MimoCRUlice = StreetNamePart(FieldText(e, u"PrechBydUlice"_s));
    r.MimoCRCisDomu = HouseNumberPart(FieldText(e, u"PrechBydUlice"_s));
    r.ZtelNazev = firma.Nazev;
    r.ZtelVarSym = payroll::GetOSSZVarSym(company);
    r.ZtelUlice = firma.Ulice;
    r.ZtelCisDomu = firma.CisloPopisne;
    r.ZtelIC = firma.ICO;
    r.ZtelObec = firma.Misto;
    r.ZtelPSC = firma.PSC;
    r.ZtelStat = firma.Stat;
    r.ZtelDruhCin = payroll::GetOdvodyDruh(company, FieldText(e, u"Odvod"_s));
    r.ZtelUvazDny = FieldAmount(e, u"TydUvazDnu"_s);
    r.ZtelUvazHod = FieldAmount(e, u"TydUvazHod"_s);
    // Uses the weekly days and hours just stored in r. Read after this line, they would still be 0
    // from the struct's defaults and an employee without a monthly tariff would get 0.
    r.ZtelPredpPrij = ExpectedMonthlyIncome(FieldAmount(e, u"MesTarif"_s), FieldAmount(e, u"HodTarif"_s), r.ZtelUvazDny,
                                            r.ZtelUvazHod);
    r.DatVstDoZam = FieldDate(e, u"DatumNastupu"_s);
    r.DatUkZam = FieldDate(e, u"DatumUkonceni"_s);
    r.DruhDuch = FieldText(e, u"DuchodDruh"_s);
    r.DuchPobOd = FieldText(e, u"DuchodOd"_s);
    r.NazevOSSZ = payroll::GetOSSZMisto(company);
    r.DatumVypln = datum;
    return r;
}

// Adds the values under the names of the form's fields. The number of children is an integer
// between texts, which is why the texts are split into two lists around it. Names without a source
// in the record, such as ZtelStatVydIC, are still added, with an empty text.
void WritePrihlNemPojValues(const TSTskpZaOSSZPrihNP& r, QStringList& values)
{
    // The spelled-out std::pair in the first element fixes the element type of the list; the bare
    // braces after it convert to that type. Keep it on whichever element comes first.
    for (const auto& [name, value] : {std::pair{u"Prijmeni"_s, r.Prijmeni},
                                      {u"Jmeno"_s, r.Jmeno},
                                      {u"Titul"_s, r.Titul},
                                      {u"Datnar"_s, r.Datnar},
                                      {u"RodCis"_s, r.RodCis},
                                      {u"Ulice"_s, r.Ulice},
                                      {u"CisDomu"_s, r.CisDomu},
                                      {u"Pohlavi"_s, r.Pohlavi},
                                      {u"RodPrijm"_s, r.RodPrijm},
                                      {u"Obec"_s, r.Obec},
                                      {u"PSC"_s, r.PSC},
                                      {u"RodStav"_s, r.RodStav},
                                      {u"MistoNar"_s, r.MistoNar},
                                      {u"Stat"_s, r.Stat}})
        AddTskpValue(values, name, value);
    AddTskpInt(values, u"PocDeti"_s, r.PocDeti);
    for (const auto& [name, value] : {std::pair{u"StatObc"_s, r.StatObc},
                                      {u"DalsiPrijm"_s, r.DalsiPrijm},
                                      {u"MimoCRObec"_s, r.MimoCRObec},
                                      {u"MimoCRPSC"_s, r.MimoCRPSC},
                                      {u"MimoCRUlice"_s, r.MimoCRUlice},
                                      {u"MimoCRCisDomu"_s, r.MimoCRCisDomu},
                                      {u"ZtelNazev"_s, r.ZtelNazev},
                                      {u"ZtelVarSym"_s, r.ZtelVarSym},
                                      {u"ZtelUlice"_s, r.ZtelUlice},
                                      {u"ZtelCisDomu"_s, r.ZtelCisDomu},
                                      {u"ZtelIC"_s, r.ZtelIC},
                                      {u"ZtelObec"_s, r.ZtelObec},
                                      {u"ZtelPSC"_s, r.ZtelPSC},
                                      {u"ZtelStatVydIC"_s, QString()},
                                      {u"ZtelStat"_s, r.ZtelStat},
                                      {u"ZtelDruhCin"_s, r.ZtelDruhCin},
                                      {u"ZtelMistoVykCin"_s, QString()}})
        AddTskpValue(values, name, value);
    AddTskpAmount(values, u"ZtelPredpPrij"_s, 0, r.ZtelPredpPrij);
    AddTskpAmount(values, u"ZtelUvazDny"_s, -1, r.ZtelUvazDny);
    AddTskpAmount(values, u"ZtelUvazHod"_s, -2, r.ZtelUvazHod);
    AddTskpDate(values, u"DatVstDoZam"_s, r.DatVstDoZam);
    AddTskpDate(values, u"DatUkZam"_s, r.DatUkZam);
    AddTskpValue(values, u"DruhDuch"_s, r.DruhDuch);
    AddTskpValue(values, u"DuchPobOd"_s, r.DuchPobOd);
    // The record has nothing for this group, so each name is added with an empty text rather than
    // left out.
    for (const QString& name :
         {u"PosNazev"_s, u"PosUlice"_s, u"PosCisDomu"_s, u"PosObec"_s, u"PosPSC"_s, u"PosCisPoj"_s, u"PosStat"_s})
        AddTskpValue(values, name, QString());
    AddTskpValue(values, u"NazevOSSZ"_s, r.NazevOSSZ);
    AddTskpInt(values, u"PocPril"_s, 0);
    AddTskpDate(values, u"DatumVypln"_s, r.DatumVypln);
}

TSTskpZaPracSml ReadPracSmlouva(dataset::TDataSet& e, db::Database& company, const TPayrollFormEmployer& firma,
                                const QDateTime& datum)
{
    TSTskpZaPracSml r;
    // Just the name part is trimmed: with a company name and no personal name the two joining
    // spaces fall away before the comma. The commas of the address are written even when its parts
    // are empty.
    r.Zamestnavatel1 = (firma.Nazev + u" "_s + firma.Jmeno + u" "_s + firma.Prijmeni).trimmed() + u", "_s +
                       firma.Ulice + u" "_s + firma.CisloPopisne + u", "_s + firma.PSC + u" "_s + firma.Misto;
    r.Zamestnanec = EmployeeNameText(e);
    r.DatumNarozeni = FieldDate(e, u"Narozeni"_s);
    r.RodneCislo = FieldText(e, u"RC"_s);
    r.TrvBydliste = EmployeeAddressText(e);
    r.DenNastupu = FieldDate(e, u"DatumNastupu"_s);
    r.DruhPrace = payroll::GetFunkceNazev(company, FieldText(e, u"Funkce"_s));
    r.MistoVykonu = payroll::GetPracovisteNazev(company, FieldText(e, u"Pracoviste"_s));
    // A missing or invalid end date means employment for an indefinite time. DobaUrcita depends on
    // this flag: it holds the end date as text for a fixed term and stays empty otherwise.
    r.PPDobaNeurc = !FieldDate(e, u"DatumUkonceni"_s).isValid();
    r.DobaUrcita = r.PPDobaNeurc ? QString() : FieldText(e, u"DatumUkonceni"_s);
    r.Vyse = FieldAmount(e, u"TydUvazHod"_s);
    // The entitlement is that of the year of the signature date, not of the starting date: a
    // contract signed in December for January takes December's year.
    r.Dovolena = payroll::GetDovolenaNarok(company, FieldText(e, u"Prac"_s), datum.date().year());
    r.Dne = datum;
    return r;
}

void WritePracSmlouvaValues(const TSTskpZaPracSml& r, QStringList& values)
{
    AddTskpValue(values, u"Zamestnavatel1"_s, r.Zamestnavatel1);
    AddTskpValue(values, u"ZastoupenyZamtel"_s, QString());
    AddTskpValue(values, u"Zamestnanec"_s, r.Zamestnanec);
    AddTskpDate(values, u"DatumNarozeni"_s, r.DatumNarozeni);
    AddTskpValue(values, u"RodneCislo"_s, r.RodneCislo);
    AddTskpValue(values, u"TrvBydliste"_s, r.TrvBydliste);
    AddTskpDate(values, u"DenNastupu"_s, r.DenNastupu);
    AddTskpValue(values, u"DruhPrace"_s, r.DruhPrace);
    AddTskpValue(values, u"MistoVykonu"_s, r.MistoVykonu);
    AddTskpBool(values, u"PPDobaNeurc"_s, r.PPDobaNeurc);
    // Written as the opposite of the flag above, so exactly one of the two boxes is true and no
    // second field in the record has to be kept in step.
    AddTskpBool(values, u"PPDobaUrc"_s, !r.PPDobaNeurc);
    AddTskpValue(values, u"DobaUrcita"_s, r.DobaUrcita);
    AddTskpAmount(values, u"Vyse"_s, 0, r.Vyse);
    AddTskpAmount(values, u"Dovolena"_s, 0, r.Dovolena);
    AddTskpValue(values, u"Misto"_s, QString());
    AddTskpDate(values, u"Dne"_s, r.Dne);
}

bool PreparePrihlNemPojForm(TrppInfo& info)
{
    return PrepareEmployeeRowForm(info, [](dataset::TDataSet& row, db::Database& company) {
        // The company and the stored date are read anew for each row the callback gets, not once
        // when the form is prepared. The record lives until the callback ends, and the writer
        // lambda holds it by reference, so that lambda must not be kept for use after the
        // callback.
        const TSTskpZaOSSZPrihNP record = ReadPrihlNemPoj(row, company, OpenPayrollFormEmployer(), StoredReportDate());
        SubmitPayrollForm(
            u"nc_05PrihlNemPoj"_s, [&record](QStringList& values) { WritePrihlNemPojValues(record, values); },
            EmployeeComment(row));
    });
}

bool PreparePracSmlouvaForm(TrppInfo& info)
{
    return PrepareEmployeeRowForm(info, [](dataset::TDataSet& row, db::Database& company) {
        const TSTskpZaPracSml record = ReadPracSmlouva(row, company, OpenPayrollFormEmployer(), StoredReportDate());
        SubmitPayrollForm(
            u"no_03PracSmlouva"_s, [&record](QStringList& values) { WritePracSmlouvaValues(record, values); },
            EmployeeComment(row));
    });
}

}  // namespace pelorn::reports::payroll_forms
