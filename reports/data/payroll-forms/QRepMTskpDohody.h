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
    QString Nazev, Ulice, CisloPopisne, CisloOrientacni, PSC, Misto, ICO;
};
// The open company's data (empty without one).
TPayrollFormCompany OpenPayrollFormCompany();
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

// Entries 4130 and 4131: the date of signature ("Dne"), then the employee
// rows in the creation window; the form of the chosen row. Always false.
bool PrepareDohodaPracCinForm(TrppInfo& info);
bool PrepareDohodaProvPrForm(TrppInfo& info);

}  // namespace pelorn::reports::payroll_forms
