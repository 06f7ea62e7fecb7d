#include "reports/data/payroll-forms/QRepMTskpDohody.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "forms-official/data/QTskpBody.h"
#include "foundation/QGGenUtils.h"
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

// The generator of an agreement for the chosen row.
void GenerateDohoda(dataset::TDataSet& employee, const QString& defId,
                    void (*write)(const TSTskpZaDohoda&, QStringList&))
{
    db::Database* database = FindReportDatabase(QString());
    if (!database)
        return;
    const TSTskpZaDohoda record = ReadDohoda(employee, *database, OpenPayrollFormCompany(),
                                             QDateTime(QDate::currentDate(), QTime()), StoredReportDate());
    SubmitPayrollForm(
        defId, [&record, write](QStringList& values) { write(record, values); },
        record.Jmeno + u" "_s + record.Prijmeni);
}

bool PrepareDohoda(TrppInfo& info, const QString& defId, void (*write)(const TSTskpZaDohoda&, QStringList&))
{
    if (!AskAndStoreReportDate(u"Dne"_s))
        return false;
    db::Database* company = nullptr;
    TAuxQuery* employees = OpenPayrollEmployeeRows(info, company);
    if (!employees)
        return false;
    OpenPayrollFormWindow(
        TPayrollFormWindow::Plain, *employees, nullptr, nullptr,
        [defId, write](dataset::TDataSet& master, dataset::TDataSet*, dataset::TDataSet*, const TrppInfo&) {
            GenerateDohoda(master, defId, write);
        },
        info);
    return false;
}

}  // namespace

TPayrollFormCompany OpenPayrollFormCompany()
{
    const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
    if (!firma)
        return {};
    return {firma->Nazev(), firma->Ulice(), firma->CisloPopisne(), firma->CisloOrientacni(),
            firma->PSC(),   firma->Misto(), firma->ICO()};
}

QString EmployerText(const TPayrollFormCompany& c)
{
    return c.Nazev + u", "_s +
           FormatAddress(c.Ulice, c.CisloPopisne, c.CisloOrientacni, QString(), c.PSC, c.Misto, QString(), QString(),
                         false);
}

TSTskpZaDohoda ReadDohoda(dataset::TDataSet& employee, db::Database& database, const TPayrollFormCompany& company,
                          const QDateTime& today, const QDateTime& datum)
{
    TSTskpZaDohoda r;
    r.Prijmeni = FieldText(employee, u"Prijmeni"_s);
    r.Jmeno = FieldText(employee, u"KrestniJmeno"_s);
    r.Dne = today;
    r.Zamestnavatel = EmployerText(company);
    r.Zamestnanec = FormatPersonName(FieldText(employee, u"Titul"_s), r.Jmeno, r.Prijmeni, QString(),
                                     FieldText(employee, u"ZaPrijmenim"_s));
    r.Zamestnan = payroll::GetFunkceNazev(database, FieldText(employee, u"Funkce"_s));
    r.RodneCislo = FieldText(employee, u"RC"_s);
    r.TrvaleBydliste =
        FormatAddress(FieldText(employee, u"Ulice"_s), QString(), QString(), QString(), FieldText(employee, u"PSC"_s),
                      FieldText(employee, u"Misto"_s), QString(), QString(), false);
    r.Narozen = FieldDate(employee, u"Narozeni"_s);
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
    AddTskpAmount(values, u"SjednanaPracDobaTydne"_s, -2, r.SjednanaPracDobaTydne);
    WriteFoot(r, values);
}

void WriteDohodaProvPrValues(const TSTskpZaDohoda& r, QStringList& values)
{
    WriteHead(r, values);
    WriteFoot(r, values);
}

bool PrepareDohodaPracCinForm(TrppInfo& info)
{
    return PrepareDohoda(info, u"no_07DohOPracCin"_s, WriteDohodaPracCinValues);
}

bool PrepareDohodaProvPrForm(TrppInfo& info)
{
    return PrepareDohoda(info, u"no_07DohOProvPrace"_s, WriteDohodaProvPrValues);
}

}  // namespace pelorn::reports::payroll_forms
