#pragma once

#include "reports/data/QRepTypes.h"

// The checks of the payroll data before a month is closed: every error and
// warning of the payroll validation over the employees and their registers
// (4110) or over the monthly wages and their detail registers (4240). Every
// record is checked, whatever the windows' filters hide; the record
// selection decides only which records' messages the report shows.
namespace pelorn::reports::wages {

bool PrepareEmployeeCheckReport(TrppInfo& info);  // 4110
bool PrepareWageCheckReport(TrppInfo& info);      // 4240

}  // namespace pelorn::reports::wages
