#pragma once

#include "reports/data/QRepTypes.h"

#include <QDate>

#include <functional>

// The reports of the employee register: plain lists, lists after a
// question, lists with one of the employee's registers as detail, the
// insurer changes and the employees in employment without a wage record
// of a payroll period.
namespace pelorn::reports::wages {

// Whether an employee is in employment in the period (Rok, Mesic): one with
// an end date must not have left before the period's first day and must have
// started (when a start is given) by that first day; one without an end date
// must have started (when given) by the period's last day, so that someone
// hired on the 15th belongs to that month.
bool IsEmployedInPeriod(const QDate& datumNastupu, const QDate& datumUkonceni, int rok, int mesic);

// The payroll period question ("Mzdové období", remembered in Reports.Ini
// [AskMzObR] feMes and feRok); the windows install it. Without one the
// question is cancelled.
using TPayrollPeriodQuestion = std::function<bool(int& mesic, int& rok)>;
void SetPayrollPeriodQuestion(TPayrollPeriodQuestion question);
bool AskPayrollPeriod(int& mesic, int& rok);

bool PrepareEmployeeListReport(TrppInfo& info);              // 4120
bool PrepareEmployeeListWithDateReport(TrppInfo& info);      // 4121
bool PrepareEmployeeRegistrationReport(TrppInfo& info);      // 4122
bool PrepareEmployeeDetailReport(TrppInfo& info, int type);  // 4100 to 4105
bool PrepareInsurerChangesReport(TrppInfo& info);            // 4106
bool PrepareEmployeesWithoutWageReport(TrppInfo& info);      // 4127

}  // namespace pelorn::reports::wages
