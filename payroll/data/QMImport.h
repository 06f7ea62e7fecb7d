#pragma once

#include "data/QGConversionRun.h"

#include <QString>

#include <array>
#include <functional>
#include <memory>

namespace pelorn::db {
class Database;
}
namespace pelorn::exchange {
class TFandData;
}

// The payroll's part of the conversion of the DOS edition's data: the old
// payroll files in the order the import reads them and the routines, one per
// file, that the conversion hands to the payroll's entry
// (TdmM::ImportPelorn5xData).
namespace pelorn::payroll {

class TdmM;

inline constexpr int kPelornDosPayrollFiles = 17;
// "MFIRMA", "MPAR", the seven registers, "MZAMEST", the five files of the
// repeated items, "MZDY" and the archive "MZDYar".
const std::array<QString, kPelornDosPayrollFiles>& PelornDosPayrollFiles();
// The steps the entry announces: 19 for a source of version 8 or more,
// else 14.
int PelornDosPayrollStepCount(int version);

// A step: the module, the run, the open old file, the record progress, the
// driver's error counter and the driver's progress interval. Answers true
// when the file was read to its end.
using TPelornDosStep = std::function<bool(TdmM& module, data::TConversionRun& run, exchange::TFandData& file,
                                          const data::TImportProgressFunc& progress, int& errors, int interval)>;
using TPelornDosSteps = std::array<TPelornDosStep, kPelornDosPayrollFiles>;
// Installs the steps (by the files' order); answers those installed before.
TPelornDosSteps SetPelornDosSteps(TPelornDosSteps steps);

// The shared database of the common new-company image that holds the
// payroll's starting data; raises when it cannot be opened.
std::unique_ptr<db::Database> OpenPayrollStartingImage();

}  // namespace pelorn::payroll
