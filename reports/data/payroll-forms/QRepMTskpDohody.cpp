/*
 * Makes the agreement forms of one employee: a reader copies the chosen row, the company and the
 * dates into a plain record, and a writer turns the record into value lines in the form's order.
 * The Prepare routines join the two inside the callback given to PrepareEmployeeRowForm, so
 * reading starts once a row has been chosen. Company data comes from the open company and, for the
 * liability agreement, from the ledger's company table as well. The name, address and employer
 * helpers keep these texts alike across the forms.
 */
#include "reports/data/payroll-forms/QRepMTskpDohody.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "forms-official/data/QTskpBody.h"
#include "foundation/QGGenUtils.h"
#include "ledger/data/DataModL.h"
#include "payroll/data/QMLookups.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepTypes.h"
#include "reports/data/payroll-forms/QRepMTskp.h"

namespace pelorn::reports::payroll_forms {

using namespace Qt::Literals::StringLiterals;
using forms_official::AddTskpAmount;
using forms_official::AddTskpDate;
using forms_official::AddTskpValue;

namespace {

// Head and foot are apart so that a form can put lines of its own between them, as
// WriteDohodaPracCinValues does; the order of the calls is the order of the lines in the form
// text.
void WriteHead(const TSTskpZaDohoda& r, QStringList& values)
{
    AddTskpValue(values, u"Prijmeni"_s, r.Prijmeni);
    AddTskpValue(values, u"Jmeno"_s, r.Jmeno);
    AddTskpDate(values, u"Dne"_s, r.Dne);
    AddTskpValue(values, u"Zamestnavatel"_s, r.Zamestnavatel);
    AddTskpValue(values, u"Zamestnanec"_s, r.Zamestnanec);
    AddTskpValue(values, u"Zamestnan"_s, r.Zamestnan);
    AddTskpValue(values, u"RodneCislo"_s, r.RodneCislo);
    AddTskpValue(values, u"TrvaleBydliste"_s, r.TrvaleBydliste);
    AddTskpDate(values, u"Narozen"_s, r.Narozen);
}

void WriteFoot(const TSTskpZaDohoda& r, QStringList& values)
{
    AddTskpValue(values, u"Misto"_s, r.Misto);
    AddTskpDate(values, u"Datum"_s, r.Datum);
}

// The entry of an agreement: the form of the chosen row.
bool PrepareDohoda(TrppInfo& info, const QString& defId, void (*write)(const TSTskpZaDohoda&, QStringList&))
{
    // DefId is captured by value because the window keeps the callback in a std::function, which
    // must not depend on the caller's string. Write is a plain function pointer and can be copied
    // freely.
    return PrepareEmployeeRowForm(info, [defId, write](dataset::TDataSet& row, db::Database& company) {
        // A valid date with a null QTime gives midnight, so Dne holds today's date without the
        // time of day. Datum is the date the user entered for the signature, and the two may
        // differ.
        const TSTskpZaDohoda record = ReadDohoda(row, company, OpenPayrollFormCompany(),
                                                 QDateTime(QDate::currentDate(), QTime()), StoredReportDate());
        // Capturing the record by reference is enough, since SubmitPayrollForm runs the writer
        // before it returns.
        SubmitPayrollForm(
            defId, [&record, write](QStringList& values) { write(record, values); }, EmployeeComment(row));
    });
}

}  // namespace

TPayrollFormCompany OpenPayrollFormCompany()
{
    // The cast gives null both when no company is open and when the current object is of another
    // type; the record is then empty and the forms carry empty company texts.
    const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
    if (!firma)
        return {};
    // The values are matched by position, so their order must follow the fields of
    // TPayrollFormCompany; swapping two of them would still compile, as they are passed without
    // names.
    return {firma->Nazev(), firma->Ulice(), firma->CisloPopisne(), firma->CisloOrientacni(), firma->PSC(),
            firma->Misto(), firma->ICO(),   firma->DIC(),          firma->Telefon()};
}

// Both the employer text and SpolSidlo of the liability agreement are made here, so a change of
// the address format reaches both.
QString CompanySeatText(const TPayrollFormCompany& c)
{
    return FormatAddress(c.Ulice, c.CisloPopisne, c.CisloOrientacni, QString(), c.PSC, c.Misto, QString(), QString(),
                         false);
}

void AddEmployerHeadValues(QStringList& values, const TPayrollFormCompany& c)
{
    AddTskpValue(values, u"NazevZamtele"_s, c.Nazev);
    // The orientation number is not part of this line, unlike in CompanySeatText. "Dlouhá" and
    // "12" give "Dlouhá 12"; the blank stays even when one part is empty.
    AddTskpValue(values, u"UliceZamtele"_s, c.Ulice + u" "_s + c.CisloPopisne);
    AddTskpValue(values, u"PSCzamtele"_s, c.PSC);
    AddTskpValue(values, u"MistoZamtele"_s, c.Misto);
    AddTskpValue(values, u"ICOZamtele"_s, c.ICO);
}

// The comma is added whatever the parts hold, so an empty company record still gives a text that
// starts with ", ".
QString EmployerText(const TPayrollFormCompany& c) { return c.Nazev + u", "_s + CompanySeatText(c); }

// Includes ZaPrijmenim, which the attendance record leaves empty and EmployeeComment does not use,
// so the same person can appear in different forms of name.
QString EmployeeNameText(const dataset::TDataSet& e)
{
    return FormatPersonName(FieldText(e, u"Titul"_s), FieldText(e, u"KrestniJmeno"_s), FieldText(e, u"Prijmeni"_s),
                            QString(), FieldText(e, u"ZaPrijmenim"_s));
}

// The house number arguments stay empty: what the form shows as the street is the Ulice field as
// it stands.
QString EmployeeAddressText(const dataset::TDataSet& e)
{
    return FormatAddress(FieldText(e, u"Ulice"_s), QString(), QString(), QString(), FieldText(e, u"PSC"_s),
                         FieldText(e, u"Misto"_s), QString(), QString(), false);
}

TCompanyRegister OpenCompanyRegister()
{
    ledger::TdmL* l = ledger::dmL;
    // The order of the tests matters: the module pointer is checked before its table is touched,
    // and the table must be open and hold a row before fields are read. Otherwise both register
    // texts are empty and the form is still made.
    if (!l || !l->taFirma.Active() || l->taFirma.IsEmpty())
        return {};
    return {FieldText(l->taFirma, u"RejstrikSoud"_s), FieldText(l->taFirma, u"RejstrikZnacka"_s)};
}

// Reads the current row and does not move it. The signature date comes in as an argument, so the
// caller decides where it is taken from.
TSTskpZaDohodaRozPP ReadDohodaRozPP(dataset::TDataSet& e, const TPayrollFormCompany& company, const QDateTime& datum)
{
    TSTskpZaDohodaRozPP r;
    r.Prijmeni = FieldText(e, u"Prijmeni"_s);
    r.Jmeno = FieldText(e, u"KrestniJmeno"_s);
    r.Zamestnavatel = EmployerText(company);
    r.Zamestnanec = EmployeeNameText(e);
    r.DatumUkonceni = FieldDate(e, u"DatumUkonceni"_s);
    r.Duvod = FieldText(e, u"DuvodPropusteni"_s);
    r.RodneCislo = FieldText(e, u"RC"_s);
    r.TrvaleBydliste = EmployeeAddressText(e);
    r.Narozen = FieldDate(e, u"Narozeni"_s);
    r.Misto = company.Misto;
    r.Datum = datum;
    return r;
}

// The line order is this function's own and must be kept apart from WriteHead: here DatumUkonceni
// and Duvod stand between the names and the personal data, and there is no Dne.
void WriteDohodaRozPPValues(const TSTskpZaDohodaRozPP& r, QStringList& values)
{
    AddTskpValue(values, u"Prijmeni"_s, r.Prijmeni);
    AddTskpValue(values, u"Jmeno"_s, r.Jmeno);
    AddTskpValue(values, u"Zamestnavatel"_s, r.Zamestnavatel);
    AddTskpValue(values, u"Zamestnanec"_s, r.Zamestnanec);
    AddTskpDate(values, u"DatumUkonceni"_s, r.DatumUkonceni);
    AddTskpValue(values, u"Duvod"_s, r.Duvod);
    AddTskpValue(values, u"RodneCislo"_s, r.RodneCislo);
    AddTskpValue(values, u"TrvaleBydliste"_s, r.TrvaleBydliste);
    AddTskpDate(values, u"Narozen"_s, r.Narozen);
    AddTskpValue(values, u"Misto"_s, r.Misto);
    AddTskpDate(values, u"Datum"_s, r.Datum);
}

TSTskpZaDohHmOdp ReadDohHmOdp(dataset::TDataSet& e, db::Database& database, const TPayrollFormCompany& company,
                              const TCompanyRegister& registr, const QDateTime& datum)
{
    TSTskpZaDohHmOdp r;
    r.Spolecnost = company.Nazev;
    r.SpolIC = company.ICO;
    r.SpolDIC = company.DIC;
    r.SpolSidlo = CompanySeatText(company);
    r.SpolZapsana = registr.Soud;
    r.SpolOddil = registr.Znacka;
    r.Zamestnanec = EmployeeNameText(e);
    r.ZecRodCis = FieldText(e, u"RC"_s);
    r.ZecAdresa = EmployeeAddressText(e);
    // The row holds a code in Funkce, and the lookup in the company's database turns it into the
    // name to print; this is why the reader needs the database.
    r.ZecVeFci = payroll::GetFunkceNazev(database, FieldText(e, u"Funkce"_s));
    r.Misto = company.Misto;
    r.Datum = datum;
    return r;
}

void WriteDohHmOdpValues(const TSTskpZaDohHmOdp& r, QStringList& values)
{
    // SpolZast, SpolVlozka and ZecVykPraci have no field in the record; they are passed with an
    // empty value to keep their place in the order. A new text line belongs in this list at its
    // position in the form.
    for (const auto& [name, value] : {std::pair{u"Spolecnost"_s, r.Spolecnost},
                                      {u"SpolIC"_s, r.SpolIC},
                                      {u"SpolDIC"_s, r.SpolDIC},
                                      {u"SpolSidlo"_s, r.SpolSidlo},
                                      {u"SpolZast"_s, QString()},
                                      {u"SpolZapsana"_s, r.SpolZapsana},
                                      {u"SpolOddil"_s, r.SpolOddil},
                                      {u"SpolVlozka"_s, QString()},
                                      {u"Zamestnanec"_s, r.Zamestnanec},
                                      {u"ZecRodCis"_s, r.ZecRodCis},
                                      {u"ZecAdresa"_s, r.ZecAdresa},
                                      {u"ZecVykPraci"_s, QString()},
                                      {u"ZecVeFci"_s, r.ZecVeFci},
                                      {u"Misto"_s, r.Misto}})
        AddTskpValue(values, name, value);
    // The pairs above carry texts, so the date is written separately and Datum stays the last
    // line.
    AddTskpDate(values, u"Datum"_s, r.Datum);
}

bool PrepareRozPracPomForm(TrppInfo& info)
{
    // The database argument is ignored because ReadDohodaRozPP takes its values from the row, the
    // company and the stored date.
    return PrepareEmployeeRowForm(info, [](dataset::TDataSet& row, db::Database&) {
        const TSTskpZaDohodaRozPP record = ReadDohodaRozPP(row, OpenPayrollFormCompany(), StoredReportDate());
        SubmitPayrollForm(
            u"no_03RozPracPom"_s, [&record](QStringList& values) { WriteDohodaRozPPValues(record, values); },
            EmployeeComment(row));
    });
}

bool PrepareDohOHmotOdpovForm(TrppInfo& info)
{
    return PrepareEmployeeRowForm(info, [](dataset::TDataSet& row, db::Database& company) {
        // Company and register are read when the row is chosen, not when the window opens, so the
        // form shows their state at that moment.
        const TSTskpZaDohHmOdp record =
            ReadDohHmOdp(row, company, OpenPayrollFormCompany(), OpenCompanyRegister(), StoredReportDate());
        SubmitPayrollForm(
            u"no_07DohOHmotOdpov"_s, [&record](QStringList& values) { WriteDohHmOdpValues(record, values); },
            EmployeeComment(row));
    });
}

// One record serves both work agreements, so it also holds the validity dates and weekly hours
// that WriteDohodaProvPrValues leaves out. A column read here must exist in the employee query
// even for that form.
TSTskpZaDohoda ReadDohoda(dataset::TDataSet& employee, db::Database& database, const TPayrollFormCompany& company,
                          const QDateTime& today, const QDateTime& datum)
{
    TSTskpZaDohoda r;
    r.Prijmeni = FieldText(employee, u"Prijmeni"_s);
    r.Jmeno = FieldText(employee, u"KrestniJmeno"_s);
    r.Dne = today;
    r.Zamestnavatel = EmployerText(company);
    r.Zamestnanec = EmployeeNameText(employee);
    r.Zamestnan = payroll::GetFunkceNazev(database, FieldText(employee, u"Funkce"_s));
    r.RodneCislo = FieldText(employee, u"RC"_s);
    r.TrvaleBydliste = EmployeeAddressText(employee);
    r.Narozen = FieldDate(employee, u"Narozeni"_s);
    // The agreement's validity is taken from the employment dates of the row: DatumNastupu starts
    // it and DatumUkonceni ends it.
    r.PlatnostOd = FieldDate(employee, u"DatumNastupu"_s);
    r.PlatnostDo = FieldDate(employee, u"DatumUkonceni"_s);
    r.SjednanaPracDobaTydne = employee.FieldByName(u"TydUvazHod"_s)->AsFloat();
    r.Misto = company.Misto;
    r.Datum = datum;
    return r;
}

void WriteDohodaPracCinValues(const TSTskpZaDohoda& r, QStringList& values)
{
    WriteHead(r, values);
    AddTskpDate(values, u"PlatnostOd"_s, r.PlatnostOd);
    AddTskpDate(values, u"PlatnostDo"_s, r.PlatnostDo);
    // The hours are written with two decimals, so a weekly 37.5 keeps its half hour.
    AddTskpAmount(values, u"SjednanaPracDobaTydne"_s, -2, r.SjednanaPracDobaTydne);
    WriteFoot(r, values);
}

void WriteDohodaProvPrValues(const TSTskpZaDohoda& r, QStringList& values)
{
    WriteHead(r, values);
    WriteFoot(r, values);
}

// This entry and the next differ in the form's DefID and in the writer; the two must be changed
// together, since the writer's lines belong to that form.
bool PrepareDohodaPracCinForm(TrppInfo& info)
{
    return PrepareDohoda(info, u"no_07DohOPracCin"_s, WriteDohodaPracCinValues);
}

bool PrepareDohodaProvPrForm(TrppInfo& info)
{
    return PrepareDohoda(info, u"no_07DohOProvPrace"_s, WriteDohodaProvPrValues);
}

}  // namespace pelorn::reports::payroll_forms
