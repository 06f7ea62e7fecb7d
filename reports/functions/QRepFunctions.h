#pragma once

// The program's functions for report templates. RegisterProgramReportFunctions
// registers every unit, in this order: fixed assets, the mail book, the
// general functions (values, dates, texts and the company's registers),
// the payroll, its sickness benefits, the warehouse, then the open company and its tax adviser. The registry is
// the engine's and lives as long as the process; a second call adds
// nothing, and a name the engine already holds keeps the engine's function.
namespace pelorn::reports::functions {

void RegisterProgramReportFunctions();

// The units, each registering its functions in its own order.
void RegisterQqrJFunctions();
void RegisterQqrKFunctions();
void RegisterQqrFunctions();
void RegisterQqrMFunctions();
void RegisterQqrMNDFunctions();
void RegisterQqrSFunctions();
void RegisterQqrFunctionsUctFy();

}  // namespace pelorn::reports::functions
