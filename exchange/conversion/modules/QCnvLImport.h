#pragma once

#include "data/QGConversionRun.h"

namespace pelorn::data {
class TBoFirma;
}

// The ledger's part of the conversion of older companies: the company's own
// settings and address book, the code lists, the VAT types, the chart of
// accounts with its opening balances and the document series, read from the
// FAND files of the DOS edition and of the other older product.
namespace pelorn::exchange::conversion {

// Installs the ledger's steps for both sources (module folder "LDATA").
// TdmL's entries run them for the company under way.
void InstallLedgerConversion();

// The record of the company being converted, which the company-settings and
// address-book steps fill (date the books were opened, kind of bookkeeping,
// name, address, bank account) and whose opening date the opening balances
// are dated by; the wizard sets it for the company under way and stores it
// after the module imports. Null: the steps leave the record alone.
void SetConvertedCompanyRecord(data::TBoFirma* firma);
data::TBoFirma* ConvertedCompanyRecord();

}  // namespace pelorn::exchange::conversion
