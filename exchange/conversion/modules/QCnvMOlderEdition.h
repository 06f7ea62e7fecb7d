#pragma once

#include "data/QGOlderEditionCopy.h"

#include <QString>
#include <QStringList>

namespace pelorn::payroll {
class TdmM;
}

// The payroll of a company of the 2007 edition copied into the current
// company ("Mzdy" of the company copy) and brought to the rules of 2008.
namespace pelorn::exchange::conversion {

// The year the copied payroll is brought to: the program applies its rules.
inline constexpr int kOlderEditionPayrollYear = 2008;

// Copies the 31 payroll tables of the old company's "MDATA/S" in their fixed
// order, each announced by StepProgress with its caption (when given; the
// table bar shown when RecordProgress is given), RecordProgress following
// the rows, each written to the conversion log with its caption and counts.
// Then the copied data are adjusted (AdjustCopiedPayrollData), the planning
// calendar gains the months of 2008 it lacks, every employee not excluded
// gains the leave row of 2008 (from the entitlement of 2007) and the
// repeated non-taxable parts of 2007 carried into 2008.
//
// The whole copy is one unit of work on the company's shared database
// (joining the company's unit inside a conversion): a stop raised by a
// callback passes to the caller and leaves the payroll as it was. A table
// the old company does not have, or that fails, is written to the log and
// the next one follows (inside a conversion run the copy's own rule
// applies: a missing table is a protocol line, any other failure fails the
// company). The three protocol lines "Aktualizován plánovací kalendář",
// "Aktualizována dovolená" and "Aktualizovány odčitatelné položky" are
// appended to Protocol once the copy is stored. Answers the number of
// tables that failed.
int CopyModuleMOlderEdition(payroll::TdmM& payroll, const QString& oldCompanyDir, QStringList& protocol, int& counter,
                            int total, const data::TOlderRecordProgress& recordProgress,
                            const data::TOlderStepProgress& stepProgress);

// The fields the current payroll computes otherwise than the 2007 edition,
// in the company's tables, in one unit: every absence of a wage takes the
// rate of its component type (AbsenceRateOfComponent), its start of the
// incapacity (ZacNep) its DatumOd less its days in the months before
// (DnyMinMes, whole days) when DatumOd is set, and the component type's
// name when it has none; every wage has its six record-sheet fields (PPS...)
// at 0, every employee an empty PPSPrac; the component types of type "O"
// and kind "A" get the rate 60; and the component types of the new-company
// image that the company lacks are appended with the image's values.
void AdjustCopiedPayrollData(payroll::TdmM& payroll);

}  // namespace pelorn::exchange::conversion
