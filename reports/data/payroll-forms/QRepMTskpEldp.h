#pragma once

#include "platform/db/SqlBuilder.h"

#include <QDate>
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

// The pension-insurance record sheet ("nc_08ELDP") of an employee for a
// year, made from the year's wages.
namespace pelorn::reports::payroll_forms {

struct TPayrollFormCompany;

// The street of an address line: the text before its last blank (the whole
// text without a blank); the house number: the text after it.
QString StreetNamePart(const QString& ulice);
QString HouseNumberPart(const QString& ulice);
// The five digits of a postal code ("110 00" gives "11000").
QString PostalCodeDigits(const QString& psc);

// The employee-year rows of a pension-insurance year table (made by
// wages::CreatePensionYearTable) with the employee's fields, by employee
// and year.
db::SqlBuilder EldpYearStatement(db::Database& company, const QString& yearTable);

struct TSTskp04ELDP {
    int ZaRok = 0;
    QString PosledniPrijmeni, Jmeno, Titul;
    QDate DatumNarozeni;
    QString RodneCislo, Ulice, CisloDomu, RodnePrijmeni, Obec, Posta, PSC, MistoNarozeni;
    bool PojZahrOs = false;
    QDate Tr1Od, Tr1Do;
    double Tr1Dny = 0, Tr1doby = 0, Tr1zaklad = 0;
    QString OrgceNazev, ICOrgce, OrgceVariabilniSymbol, OrgceUlice, OrgceCisDomu, OrgceObec, OrgcePSC;
    QDate Od;  // the start of employment when before the run period
    QDate DatumVyhotoveni;
};

// The record of an employee-year row; the year is the row's own.
TSTskp04ELDP ReadELDP(dataset::TDataSet& row, db::Database& company, const TPayrollFormCompany& firma,
                      const QDate& periodStart, const QDate& today);
void WriteELDPValues(const TSTskp04ELDP& record, QStringList& values);

// Entry 4261: the employee-year rows of the selected wages in the creation
// window. Always false.
bool PrepareELDPForm(TrppInfo& info);

}  // namespace pelorn::reports::payroll_forms
