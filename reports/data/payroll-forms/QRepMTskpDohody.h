#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

namespace pelorn::db {
class Database;
}
namespace pelorn::dataset {
class TDataSet;
}
namespace pelorn::reports {
struct TrppInfo;
}

// The agreements on work outside employment: the agreement on work activity
// ("no_07DohOPracCin") and the agreement to complete a job
// ("no_07DohOProvPrace").
namespace pelorn::reports::payroll_forms {

// The open company as the forms write it.
struct TPayrollFormCompany {
    QString Nazev, Ulice, CisloPopisne, CisloOrientacni, PSC, Misto, ICO, DIC, Telefon;
};
// The open company's data (empty without one).
TPayrollFormCompany OpenPayrollFormCompany();
// "NazevZamtele", "UliceZamtele" (street and house number), "PSCzamtele",
// "MistoZamtele" and "ICOZamtele" of the company.
void AddEmployerHeadValues(QStringList& values, const TPayrollFormCompany& company);
// The company's name, ", " and its address (street, house number,
// "/" orientation number, ", " postal code and town).
QString EmployerText(const TPayrollFormCompany& company);

// The values both agreements are made of; the job agreement leaves out
// the period and the weekly hours.
struct TSTskpZaDohoda {
    QString Prijmeni, Jmeno;
    QDateTime Dne;  // the day the form is made
    QString Zamestnavatel, Zamestnanec, Zamestnan, RodneCislo, TrvaleBydliste;
    QDateTime Narozen, PlatnostOd, PlatnostDo;
    double SjednanaPracDobaTydne = 0;
    QString Misto;
    QDateTime Datum;  // the date of signature answered
};

// The record from the employee's current row, the function's name from the
// company's register, the company, today and the date answered.
TSTskpZaDohoda ReadDohoda(dataset::TDataSet& employee, db::Database& database, const TPayrollFormCompany& company,
                          const QDateTime& today, const QDateTime& datum);
void WriteDohodaPracCinValues(const TSTskpZaDohoda& record, QStringList& values);
void WriteDohodaProvPrValues(const TSTskpZaDohoda& record, QStringList& values);

// The agreement terminating the employment ("no_03RozPracPom").
struct TSTskpZaDohodaRozPP {
    QString Prijmeni, Jmeno, Zamestnavatel, Zamestnanec;
    QDateTime DatumUkonceni;
    QString Duvod, RodneCislo, TrvaleBydliste;
    QDateTime Narozen;
    QString Misto;
    QDateTime Datum;
};
TSTskpZaDohodaRozPP ReadDohodaRozPP(dataset::TDataSet& employee, const TPayrollFormCompany& company,
                                    const QDateTime& datum);
void WriteDohodaRozPPValues(const TSTskpZaDohodaRozPP& record, QStringList& values);

// The company's register court and file mark (the ledger's company
// settings; empty without them).
struct TCompanyRegister {
    QString Soud, Znacka;
};
TCompanyRegister OpenCompanyRegister();

// The agreement on material responsibility ("no_07DohOHmotOdpov").
struct TSTskpZaDohHmOdp {
    QString Spolecnost, SpolIC, SpolDIC, SpolSidlo, SpolZapsana, SpolOddil, Zamestnanec, ZecRodCis, ZecAdresa, ZecVeFci,
        Misto;
    QDateTime Datum;
};
TSTskpZaDohHmOdp ReadDohHmOdp(dataset::TDataSet& employee, db::Database& database, const TPayrollFormCompany& company,
                              const TCompanyRegister& registr, const QDateTime& datum);
void WriteDohHmOdpValues(const TSTskpZaDohHmOdp& record, QStringList& values);

// The employee's name with titles and address as the forms write them.
QString EmployeeNameText(const dataset::TDataSet& employee);
QString EmployeeAddressText(const dataset::TDataSet& employee);
// The company's seat: street, house number, "/" orientation number, postal
// code and town.
QString CompanySeatText(const TPayrollFormCompany& company);

// Entries 4132 and 4136, as the agreements.
bool PrepareRozPracPomForm(TrppInfo& info);
bool PrepareDohOHmotOdpovForm(TrppInfo& info);

// Entries 4130 and 4131: the date of signature ("Dne"), then the employee
// rows in the creation window; the form of the chosen row. Always false.
bool PrepareDohodaPracCinForm(TrppInfo& info);
bool PrepareDohodaProvPrForm(TrppInfo& info);

}  // namespace pelorn::reports::payroll_forms
