#pragma once

#include "data/QGOlderEditionCopy.h"

#include <QString>

namespace pelorn::invoicing {

class TdmS;

// The invoicing and warehouse tables of a company of the older edition of
// this program, copied into the current company group by group: the
// registers, movements, reservations, stock documents, parameters, price
// list, serial numbers, orders and invoices, from the old company's
// "SDATA/S". Before each group StepProgress (when given) announces its
// caption; RecordProgress (when given) follows the rows of each table. Every
// group writes its caption and its counts to the conversion log. A table
// that fails shows its error box and the next group follows; a stop raised
// by a callback ends the copy (the table being copied keeps what it held).
// Answers the number of tables that failed.
int CopyModuleSOlderEdition(TdmS& sklad, const QString& oldCompanyDir, int& counter, int total,
                            const data::TOlderRecordProgress& recordProgress,
                            const data::TOlderStepProgress& stepProgress);

}  // namespace pelorn::invoicing
