#pragma once

#include "data/QGOlderEditionCopy.h"

#include <QString>

namespace pelorn::documents {
class TdmC;
}
namespace pelorn::ledger {
class TdmL;
}

namespace pelorn::exchange::conversion {

// The accounting documents of a company of the 2007 edition copied into
// the current company ("Účetní data" of the company copy): the twelve
// tables of the old company's "CDATA/S" in their fixed order, each
// announced by StepProgress with its caption (the cash, receivables and
// journal captions are the ledger's for the company's kind of books),
// RecordProgress following the rows. A table the old company does not
// have, or that fails, is written to the conversion log and the next one
// follows (inside a conversion run the copy's own rule applies). Answers
// the number of tables that failed.
int CopyModuleCOlderEdition(documents::TdmC& documents, const ledger::TdmL& ledger, const QString& oldCompanyDir,
                            int& counter, int total, const data::TOlderRecordProgress& recordProgress,
                            const data::TOlderStepProgress& stepProgress);

}  // namespace pelorn::exchange::conversion
