#pragma once

#include <QDate>
#include <QString>
#include <QVariantMap>
#include <QVariant>

namespace pelorn::dataset {
class TField;
}
namespace pelorn::db {
class Database;
}

// The values the fields of the payroll records propose: each provider takes
// a field of the current record of its table and answers the value the
// caller assigns to it. A field the provider does not know answers its own
// value, so asking changes nothing; a null answer where nothing can be
// proposed clears the field. No field (null) answers no value. The
// providers only read; they never store or change data.
//
// The employee of an employee detail row is the module's current employee
// (taZamest), the wage of a wage detail row its current wage (taMzdy).
namespace pelorn::payroll {

class TdmM;
struct TMzdaVypocet;

QVariant MParZprDefaultValue(TdmM& module, dataset::TField* field);
QVariant PlankalDefaultValue(TdmM& module, dataset::TField* field);
QVariant PojistDefaultValue(TdmM& module, dataset::TField* field);
QVariant SkladbyDefaultValue(TdmM& module, dataset::TField* field);
QVariant ZamestDefaultValue(TdmM& module, dataset::TField* field);
QVariant Za2DetiDefaultValue(TdmM& module, dataset::TField* field);
QVariant Za2DovolDefaultValue(TdmM& module, dataset::TField* field);
QVariant Za2OpSlozDefaultValue(TdmM& module, dataset::TField* field);
QVariant Za2OpSrDefaultValue(TdmM& module, dataset::TField* field);
QVariant Za2OpNezdCDefaultValue(TdmM& module, dataset::TField* field);
QVariant MzdyDefaultValue(TdmM& module, dataset::TField* field);
// The same for a wage whose computation is Pass: the computed fields (NVZa,
// ZaklZP, ZPZa, ZaklSP, SPZa, TypDan, Dan) and the pay-out to the account
// take its proposals in place of the record's calculated fields.
QVariant MzdyPassDefaultValue(TdmM& module, dataset::TField* field, const TMzdaVypocet& pass);
QVariant Mz2SrazkyDefaultValue(TdmM& module, dataset::TField* field);
QVariant Mz2VykazDefaultValue(TdmM& module, dataset::TField* field);
QVariant Mz2PriplDefaultValue(TdmM& module, dataset::TField* field);
QVariant Mz2NahrDefaultValue(TdmM& module, dataset::TField* field);
QVariant Mz2NezdCDefaultValue(TdmM& module, dataset::TField* field);
QVariant Mz2SlozkyDefaultValue(TdmM& module, dataset::TField* field);
QVariant Mz2DavkyDefaultValue(TdmM& module, dataset::TField* field);
QVariant Mz2NeodprDefaultValue(TdmM& module, dataset::TField* field);

// What the defaults of a wage read of its employee, read by one query
// (the module keeps it with the computation's facts): the names, tariffs,
// pay-out to the account and daily hours, and the values a wage takes over
// as they stand (Prevzate, by field name; null where the row has none).
// Nalezen false and everything empty when there is no such employee.
struct TMzdyZamest {
    bool Nalezen = false;
    QString KrestniJmeno, Prijmeni, Titul;
    double MesTarif = 0, HodTarif = 0, NaUcet = 0, HodinyDenne = 0;
    bool MzdaNaUcet = false;
    QVariantMap Prevzate;
};
TMzdyZamest ReadMzdyZamest(db::Database& company, const QString& prac);

// A value of the payroll parameters' single row (the first by period),
// read by query; null without a row.
QVariant ParZprValue(TdmM& module, const QString& name);

// The hours of a wage paid by the hourly tariff: with an hourly tariff and
// no monthly one the hours worked; with both the hours worked less those of
// the monthly salary; otherwise 0. HoursForMonthlySalary the other way round.
double HoursForHourlyWage(double hodTarif, double mesTarif, double odpracovaneH, double mesicniMzdaH);
double HoursForMonthlySalary(double hodTarif, double mesTarif, double odpracovaneH, double hodinovaMzdaH);

// The amount a wage sends to the employee's account: with a fixed amount
// (above 0) that amount but not more than the payout, and 0 for a payout
// below 0; without one the payout when it is above 0, else no value (null).
QVariant NaUcetDefault(double pevnaCastka, double vyplata);

// The days of a wage's absence rows (their calendar days, Dny) that count
// as excused absence (Omluvene) or as excluded periods (the others), by the
// rows' component codes.
double SumNeodprCa(db::Database& company, int klicMzdy, bool omluvene);

}  // namespace pelorn::payroll
