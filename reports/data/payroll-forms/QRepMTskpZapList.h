#pragma once

#include "platform/db/SqlBuilder.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include "reports/data/payroll-forms/QRepMTskpDohody.h"

#include <array>
#include <functional>

namespace pelorn::db {
class Database;
}
namespace pelorn::dataset {
class TDataSet;
}
namespace pelorn::reports {
struct TrppInfo;
}

// The employment certificate ("no_07ZapList") a leaving employee takes to
// the next employer.
namespace pelorn::reports::payroll_forms {

// The year and the month of a date column as whole numbers, the same on
// both engines (null for a null date).
QString SqlYearOf(db::Database& database, const QString& column);
QString SqlMonthOf(db::Database& database, const QString& column);

// One period of sickness on the form.
struct TZapListSickness {
    QDateTime DatumOd, DatumDo;
    int Dny = 0;
};
// One deduction that goes on with the next employer.
struct TZapListDeduction {
    int Poradi = 0;
    double Castka = 0;
    QString Veritel;
};

// The form has twelve rows for sickness periods (T1R1-T1R6, T2R1-T2R6) and
// five for deductions.
inline constexpr int kZapListSicknessRows = 12;
inline constexpr int kZapListDeductionRows = 5;

struct TSTskpZaZapList {
    TPayrollFormCompany Zamestnavatel;
    QString Misto;
    QDateTime Datum;
    QString JmenoZamce;
    QDateTime Narozeni;
    QString RodneCislo, AdresaZamce;
    QDateTime ZamestnanOd, ZamestnanDo;
    QString Pozice;
    double TydPracUvaz = 0;
    double PrumCisMesVyd = 0;  // also "CistyPrijem"
    // Slot n at index n-1: at least the form's twelve rows; the periods
    // after the twelfth go on as "T2R7"... on a continuation page.
    QList<TZapListSickness> Neschopnosti = QList<TZapListSickness>(kZapListSicknessRows);
    std::array<TZapListDeduction, kZapListDeductionRows> Srazky;
    bool DuchodAno = false;
    QString Duchod;
    double DuchodKcZaMes = 0;
    QString NazevZdravPojistovny, CisloUctu, DuvodUkonceni;
    bool MaZPS = false;
    QString KrestniJmeno, Prijmeni;  // the comment
};

// The sickness periods of the employee (the parameter :Prac) kept for the
// certificate: the absences of the wage months and the separately kept
// absences whose kind is marked for the certificate, with days, in the
// months the end of employment selects, by their start.
db::SqlBuilder ZapListSicknessStatement(db::Database& company);
// The deductions of the employee (:Prac) with an amount.
db::SqlBuilder ZapListDeductionStatement(db::Database& company);

// Copies the current row of the sickness query into slot Slot (from 1): a
// row of zero dates and days leaves the slot as it is.
void SetZapListSicknessRow(TSTskpZaZapList& record, int slot, dataset::TDataSet& sickness);
// Copies the current deduction row into slot Slot (1 to 5) when it has an
// amount; Creditor gives the text of the partner the deduction is paid to.
void SetZapListDeductionRow(TSTskpZaZapList& record, int slot, dataset::TDataSet& deduction,
                            const std::function<QString(const QString& firma)>& creditor);

// The text of the creditor (the address book's partner): the person's name,
// ", " and the address.
QString ZapListCreditorText(const QString& firma);

// Fills the record from the employee's row, its sickness periods and
// deductions (each read from its first row), the company, the date of
// signature and the company's registers; the average net earnings of the
// month of leaving when the employment has ended.
TSTskpZaZapList ReadZapList(dataset::TDataSet& employee, dataset::TDataSet& sickness, dataset::TDataSet& deductions,
                            db::Database& company, const TPayrollFormCompany& firma, const QDateTime& datum,
                            const std::function<QString(const QString& firma)>& creditor);

void WriteZapListValues(const TSTskpZaZapList& record, QStringList& values);

// The periods that did not fit the form's twelve rows, for the user: empty
// when all fitted.
QString ZapListOverflowMessage(const TSTskpZaZapList& record);

// The generator: the record of the chosen employee handed over as the form
// with the employee's name as the comment; the user is told of the periods
// on the continuation page.
bool GenerateZapList(dataset::TDataSet& employee, dataset::TDataSet& sickness, dataset::TDataSet& deductions);

// Entry 4129: the date of signature, the employee rows with their sickness
// periods and deductions. Always false: nothing is printed.
bool PrepareZapListForm(TrppInfo& info);

}  // namespace pelorn::reports::payroll_forms
