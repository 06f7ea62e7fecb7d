#pragma once

#include "reports/data/payroll-forms/QRepMTskpDohody.h"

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

// The information on the start ("ne_06InfONastZamVysVykPrac") and on the
// end ("ne_06InfOUkonZamVykPrac") of an employment and the wage assessment
// ("no_03PlatVymer").
namespace pelorn::reports::payroll_forms {

// Both information forms; the start form writes the start and end dates,
// the end form only the end as "UkonZamDat".
struct TSTskpZaInfZam {
    bool Nastup = true;  // the start form
    QString Prijmeni, Jmeno, StatObc;
    QDateTime DatNar;
    QString MistNar, RodCis;
    bool Zena = false;
    QString AdresaTrvPob;
    QDateTime ZamVykOd, ZamVykDo;
    QString PPVNazZamtele, PPVSidloZamtele, PPVICOZamtele, PPVTelZamtele;
    QDateTime Datum;
};
TSTskpZaInfZam ReadInfZam(dataset::TDataSet& employee, const TPayrollFormCompany& company, const QDateTime& datum,
                          bool nastup);
void WriteInfZamValues(const TSTskpZaInfZam& record, QStringList& values);

struct TSTskpZaPlatVym {
    TPayrollFormCompany Zamestnavatel;
    QString Jmeno, PracovniZarazeni;
    double MesTarif = 0, HodTarif = 0;
    QString Misto;
    QDateTime Datum;
};
TSTskpZaPlatVym ReadPlatVymer(dataset::TDataSet& employee, db::Database& database, const TPayrollFormCompany& company,
                              const QDateTime& datum);
void WritePlatVymerValues(const TSTskpZaPlatVym& record, QStringList& values);

// Entries 4133, 4134 and 4135, as the agreements.
bool PrepareInfONastZamForm(TrppInfo& info);
bool PrepareInfOUkonZamForm(TrppInfo& info);
bool PreparePlatVymerForm(TrppInfo& info);

}  // namespace pelorn::reports::payroll_forms
