/*
 * Fills the notices of the start and end of an employee's work and the "no_03PlatVymer" pay form.
 * The Prepare functions pass a callback to PrepareEmployeeRowForm; for the employee row it
 * receives, the callback reads a record, then submits the form with a writer that turns the record
 * into named values. The two notices share one record type and one path, told apart by the nastup
 * flag.
 */
#include "reports/data/payroll-forms/QRepMTskpInfo.h"

#include "forms-official/data/QTskpBody.h"
#include "payroll/data/QMLookups.h"
#include "payroll/data/QMShared.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/payroll-forms/QRepMTskp.h"
#include "reports/data/payroll-forms/QRepMTskpDohody.h"

namespace pelorn::reports::payroll_forms {

using namespace Qt::Literals::StringLiterals;
using forms_official::AddTskpAmount;
using forms_official::AddTskpBool;
using forms_official::AddTskpDate;
using forms_official::AddTskpValue;

// Reads both employment dates whichever notice is made; nastup is only stored, and
// WriteInfZamValues uses it to choose what to write.
TSTskpZaInfZam ReadInfZam(dataset::TDataSet& e, const TPayrollFormCompany& company, const QDateTime& datum, bool nastup)
{
    TSTskpZaInfZam r;
    r.Nastup = nastup;
    r.Prijmeni = FieldText(e, u"Prijmeni"_s);
    r.Jmeno = FieldText(e, u"KrestniJmeno"_s);
    r.StatObc = FieldText(e, u"StatniObcanstvi"_s);
    r.DatNar = FieldDate(e, u"Narozeni"_s);
    r.MistNar = FieldText(e, u"MistoNarozeni"_s);
    r.RodCis = FieldText(e, u"RC"_s);
    // Derived from the RodCis just read, so that assignment has to stay above this one.
    r.Zena = payroll::IsRodneCisloZena(r.RodCis);
    r.AdresaTrvPob = EmployeeAddressText(e);
    r.ZamVykOd = FieldDate(e, u"DatumNastupu"_s);
    r.ZamVykDo = FieldDate(e, u"DatumUkonceni"_s);
    r.PPVNazZamtele = company.Nazev;
    r.PPVSidloZamtele = CompanySeatText(company);
    r.PPVICOZamtele = company.ICO;
    r.PPVTelZamtele = company.Telefon;
    r.Datum = datum;
    return r;
}

// Sets one of NastZam and UkonZam, never both, and writes Muz as the opposite of Zena, so exactly
// one of that pair is true.
void WriteInfZamValues(const TSTskpZaInfZam& r, QStringList& values)
{
    AddTskpBool(values, r.Nastup ? u"NastZam"_s : u"UkonZam"_s, true);
    AddTskpValue(values, u"Prijmeni"_s, r.Prijmeni);
    AddTskpValue(values, u"Jmeno"_s, r.Jmeno);
    AddTskpValue(values, u"StatObc"_s, r.StatObc);
    AddTskpDate(values, u"DatNar"_s, r.DatNar);
    AddTskpValue(values, u"MistNar"_s, r.MistNar);
    AddTskpValue(values, u"RodCis"_s, r.RodCis);
    AddTskpBool(values, u"Muz"_s, !r.Zena);
    AddTskpBool(values, u"Zena"_s, r.Zena);
    AddTskpValue(values, u"AdresaTrvPob"_s, r.AdresaTrvPob);
    // The start notice carries both dates under the ZamVyk names. The end notice carries only the
    // end date, under the name UkonZamDat, and leaves the start date out.
    if (r.Nastup) {
        AddTskpDate(values, u"ZamVykOd"_s, r.ZamVykOd);
        AddTskpDate(values, u"ZamVykDo"_s, r.ZamVykDo);
    } else {
        AddTskpDate(values, u"UkonZamDat"_s, r.ZamVykDo);
    }
    AddTskpValue(values, u"PPVNazZamtele"_s, r.PPVNazZamtele);
    AddTskpValue(values, u"PPVSidloZamtele"_s, r.PPVSidloZamtele);
    AddTskpValue(values, u"PPVICOZamtele"_s, r.PPVICOZamtele);
    AddTskpValue(values, u"PPVTelZamtele"_s, r.PPVTelZamtele);
    AddTskpDate(values, u"Datum"_s, r.Datum);
}

// The row holds only the code of the function, so the database is needed to get its name. The
// company is kept whole in the record because AddEmployerHeadValues takes it in that form.
TSTskpZaPlatVym ReadPlatVymer(dataset::TDataSet& e, db::Database& database, const TPayrollFormCompany& company,
                              const QDateTime& datum)
{
    TSTskpZaPlatVym r;
    r.Zamestnavatel = company;
    r.Jmeno = EmployeeNameText(e);
    r.PracovniZarazeni = payroll::GetFunkceNazev(database, FieldText(e, u"Funkce"_s));
    r.MesTarif = FieldAmount(e, u"MesTarif"_s);
    r.HodTarif = FieldAmount(e, u"HodTarif"_s);
    r.Misto = company.Misto;
    r.Datum = datum;
    return r;
}

void WritePlatVymerValues(const TSTskpZaPlatVym& r, QStringList& values)
{
    AddEmployerHeadValues(values, r.Zamestnavatel);
    AddTskpValue(values, u"Jmeno"_s, r.Jmeno);
    AddTskpValue(values, u"PracovniZarazeni"_s, r.PracovniZarazeni);
    // The flags are set independently, but there is one amount and the monthly rate takes
    // precedence. With MesTarif 30000 and HodTarif 180 both flags are true and the amount is
    // 30000; with MesTarif 0 it is 180 and only HodinovaMzda is true. With both rates zero, both
    // flags are false and the amount is 0.
    AddTskpBool(values, u"MesicniMzda"_s, r.MesTarif != 0);
    AddTskpBool(values, u"HodinovaMzda"_s, r.HodTarif != 0);
    AddTskpAmount(values, u"MesZaklHodMzda"_s, 0, r.MesTarif != 0 ? r.MesTarif : r.HodTarif);
    AddTskpValue(values, u"Misto"_s, r.Misto);
    AddTskpDate(values, u"Datum"_s, r.Datum);
}

namespace {

// The same flag picks the form name and goes into the record, so the form and the values written
// for it cannot disagree. The callback leaves its database parameter unnamed, as ReadInfZam needs
// only the row and the company data.
bool PrepareInfZam(TrppInfo& info, bool nastup)
{
    return PrepareEmployeeRowForm(info, [nastup](dataset::TDataSet& row, db::Database&) {
        const TSTskpZaInfZam record = ReadInfZam(row, OpenPayrollFormCompany(), StoredReportDate(), nastup);
        SubmitPayrollForm(
            nastup ? u"ne_06InfONastZamVysVykPrac"_s : u"ne_06InfOUkonZamVykPrac"_s,
            [&record](QStringList& values) { WriteInfZamValues(record, values); }, EmployeeComment(row));
    });
}

}  // namespace

bool PrepareInfONastZamForm(TrppInfo& info) { return PrepareInfZam(info, true); }

bool PrepareInfOUkonZamForm(TrppInfo& info) { return PrepareInfZam(info, false); }

// Unlike the notices, this form passes the callback's database on, for the lookup of the function
// name in ReadPlatVymer. The signature date is the stored report date, as it is for the notices.
bool PreparePlatVymerForm(TrppInfo& info)
{
    return PrepareEmployeeRowForm(info, [](dataset::TDataSet& row, db::Database& company) {
        const TSTskpZaPlatVym record = ReadPlatVymer(row, company, OpenPayrollFormCompany(), StoredReportDate());
        SubmitPayrollForm(
            u"no_03PlatVymer"_s, [&record](QStringList& values) { WritePlatVymerValues(record, values); },
            EmployeeComment(row));
    });
}

}  // namespace pelorn::reports::payroll_forms
