#pragma once

#include "data/QGConversionRun.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace pelorn::exchange {
class TFandData;
}
namespace pelorn::payroll {
class TdmM;
}

// The steps of the payroll's conversion from the DOS edition, one per old
// payroll file, each in the company's unit with every record in a record
// unit of its own: the parameters and the registers, the employees, the
// repeated items and the monthly wages.
namespace pelorn::exchange::conversion {

// Hands the steps to the payroll's entry (TdmM::ImportPelorn5xData).
void InstallPelornDosPayrollSteps();

// Each takes the module, the run, the open old file, the record progress, the
// driver's error counter and its progress interval; true when the file was
// read to its end.
// Steps 1 and 2: the payroll parameters ("MFIRMA", "MPAR").
bool ImportPelornDosPayrollSettings(payroll::TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                                    const data::TImportProgressFunc& progress, int& errors, int interval);
bool ImportPelornDosWorkingTime(payroll::TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                                const data::TImportProgressFunc& progress, int& errors, int interval);
// Steps 3 to 9: the registers, each emptied first.
bool ImportPelornDosFunctions(payroll::TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                              const data::TImportProgressFunc& progress, int& errors, int interval);
bool ImportPelornDosContributionCategories(payroll::TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                                           const data::TImportProgressFunc& progress, int& errors, int interval);
bool ImportPelornDosCashDenominations(payroll::TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                                      const data::TImportProgressFunc& progress, int& errors, int interval);
bool ImportPelornDosInsurers(payroll::TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                             const data::TImportProgressFunc& progress, int& errors, int interval);
bool ImportPelornDosWorks(payroll::TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                          const data::TImportProgressFunc& progress, int& errors, int interval);
bool ImportPelornDosWorkplaces(payroll::TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                               const data::TImportProgressFunc& progress, int& errors, int interval);
bool ImportPelornDosEducation(payroll::TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                              const data::TImportProgressFunc& progress, int& errors, int interval);
// Step 10: the personnel cards ("MZAMEST"), the employee and wage tables
// emptied first; every employee with its yearly tax credits in one record
// unit, its leave row, children and previous surnames each in a unit of its
// own (a failure logged and counted, the employee kept).
bool ImportPelornDosEmployees(payroll::TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                              const data::TImportProgressFunc& progress, int& errors, int interval);
// Steps 11 to 15: the repeated supplements ("MPRIP", MOPSLOZ emptied
// first), bonuses ("MSLOZ"), tax settings ("MDANE": MOPNEZDC and the
// employee's tax fields), deductions ("MSRAZ": MOPSR emptied first, the
// employee's advance) and benefits ("MDAVK"). They write no log lines; a
// row that fails is counted in the driver's counter and cancelled alone.
bool ImportPelornDosRepeatedSupplements(payroll::TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                                        const data::TImportProgressFunc& progress, int& errors, int interval);
bool ImportPelornDosRepeatedBonuses(payroll::TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                                    const data::TImportProgressFunc& progress, int& errors, int interval);
bool ImportPelornDosTaxSettings(payroll::TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                                const data::TImportProgressFunc& progress, int& errors, int interval);
bool ImportPelornDosRepeatedDeductions(payroll::TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                                       const data::TImportProgressFunc& progress, int& errors, int interval);
bool ImportPelornDosRepeatedBenefits(payroll::TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                                     const data::TImportProgressFunc& progress, int& errors, int interval);
// Steps 16 and 17: the monthly wages ("MZDY", "MZDYar"), appended. Every
// wage with its detail rows in one record unit; a detail row that fails
// (a reward of type "P" in a month without hours) is logged, counted and
// cancelled alone.
bool ImportPelornDosWages(payroll::TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                          const data::TImportProgressFunc& progress, int& errors, int interval);
// The component of a monthly reward type: "-" "SAN", else "ODM".
QString MonthlyRewardComponentCode(const QString& typ);
// The reward of a type: "-" minus the amount, "P" the amount shared by the
// hours worked of the month's hours (raises for a month without hours),
// "D" the amount per day worked, any other the amount.
double MonthlyRewardAmount(const QString& typ, double amount, double daysWorked, double hoursInMonth,
                           double hoursWorked);
// The component of an old reward type: "+" "ODM", "-" "SAN", else "PREM".
QString RewardComponentCode(const QString& typ);

// --- the old texts of the personnel card -----------------------------------------
// The marital status of the old text (its first five letters lowered) and
// the maiden name (a woman's when not blank): "rozve" "ra"/"ry", "svobo"
// "sva"/"svy", "vdaná" "vd", "vdova" "vda", "vdove" "vdc", "ženat" "ze";
// anything else empty.
QString MaritalStatusCode(const QString& status, const QString& maidenName);
// A child of the memo "Děti": one line each (CR LF ends a line, the text
// after the last one is the last line), columns 1-30 the name (a blank name
// adds no child), 32-39 the birth date "d.m.yy" or "d.m.yyyy" (blank or
// invalid: none), 42-71 the note, 72-82 the birth number.
struct TMOldChild {
    QString Jmeno;
    QDate Narozeni;
    QString Poznamka, RC;
};
std::vector<TMOldChild> ChildrenOfMemo(const QString& memo);
// The previous surnames of the memo "PředešláJm": its lines that are not
// blank, trimmed.
QStringList SurnamesOfMemo(const QString& memo);

}  // namespace pelorn::exchange::conversion
