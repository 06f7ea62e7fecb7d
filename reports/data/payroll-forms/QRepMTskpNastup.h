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

// The forms of an employee's start: the registration for sickness
// insurance ("nc_05PrihlNemPoj") and the employment contract
// ("no_03PracSmlouva").
namespace pelorn::reports::payroll_forms {

// The open company as these forms write it.
struct TPayrollFormEmployer {
    QString Nazev, Jmeno, Prijmeni, Ulice, CisloPopisne, PSC, Misto, ICO, Stat;
};
TPayrollFormEmployer OpenPayrollFormEmployer();

// The code of a marital status by its name (compared lower-cased): "1"
// single, "2" married, "4" divorced, "5" widowed; another name itself,
// lower-cased.
QString MaritalStatusCode(const QString& nazev);
// The monthly tariff when above zero, else the hourly tariff times the
// weekly days and hours.
double ExpectedMonthlyIncome(double mesTarif, double hodTarif, double tydUvazDnu, double tydUvazHod);
// The number of the employee's children; the earlier surnames joined by
// ", ".
int CountEmployeeChildren(db::Database& company, const QString& prac);
QString FormatOtherSurnames(db::Database& company, const QString& prac);

struct TSTskpZaOSSZPrihNP {
    QString Prijmeni, Jmeno, Titul, Datnar, RodCis, Ulice, CisDomu, Pohlavi, RodPrijm, Obec, PSC, RodStav, MistoNar,
        Stat;
    int PocDeti = 0;
    QString StatObc, DalsiPrijm, MimoCRObec, MimoCRPSC, MimoCRUlice, MimoCRCisDomu;
    QString ZtelNazev, ZtelVarSym, ZtelUlice, ZtelCisDomu, ZtelIC, ZtelObec, ZtelPSC, ZtelStat, ZtelDruhCin;
    double ZtelPredpPrij = 0, ZtelUvazDny = 0, ZtelUvazHod = 0;
    QDateTime DatVstDoZam, DatUkZam;
    QString DruhDuch, DuchPobOd, NazevOSSZ;
    QDateTime DatumVypln;
};
TSTskpZaOSSZPrihNP ReadPrihlNemPoj(dataset::TDataSet& employee, db::Database& company,
                                   const TPayrollFormEmployer& firma, const QDateTime& datum);
void WritePrihlNemPojValues(const TSTskpZaOSSZPrihNP& record, QStringList& values);

struct TSTskpZaPracSml {
    QString Zamestnavatel1, Zamestnanec;
    QDateTime DatumNarozeni;
    QString RodneCislo, TrvBydliste;
    QDateTime DenNastupu;
    QString DruhPrace, MistoVykonu;
    bool PPDobaNeurc = true;
    QString DobaUrcita;
    double Vyse = 0, Dovolena = 0;
    QDateTime Dne;
};
TSTskpZaPracSml ReadPracSmlouva(dataset::TDataSet& employee, db::Database& company, const TPayrollFormEmployer& firma,
                                const QDateTime& datum);
void WritePracSmlouvaValues(const TSTskpZaPracSml& record, QStringList& values);

// Entries 4126 and 4128: the date of signature, then the employee rows in
// the creation window. Always false.
bool PreparePrihlNemPojForm(TrppInfo& info);
bool PreparePracSmlouvaForm(TrppInfo& info);

}  // namespace pelorn::reports::payroll_forms
