#pragma once

#include "documents/data/DataModC.h"

namespace pelorn::payroll {

class TdmM;

// The payroll's part of the ledger's year-end closing: the wages archived
// up to the closing date (TdmM::ArchiveWagesUpTo) inside the closing's unit
// of work, so that a refused archive rolls the whole closing back. The
// module outlives the closing.
documents::TYearEndModule PayrollYearEndModule(TdmM& payroll);

}  // namespace pelorn::payroll
