#pragma once

#include "documents/data/DataModC.h"

namespace pelorn::office {

class TdmK;

// The office agenda's part of the ledger's year-end closing: the vehicle
// log closed at the closing date and, in a household, the consumption
// records carried into the opening readings of the next day, inside the
// closing's unit of work, so that a failure of any part leaves the company
// as it was. The module outlives the closing.
documents::TYearEndModule OfficeYearEndModule(TdmK& office);

}  // namespace pelorn::office
