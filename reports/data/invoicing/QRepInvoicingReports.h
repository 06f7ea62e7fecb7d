#pragma once

// The registration of the report routines of invoicing and the warehouse.
namespace pelorn::reports::invoicing {

// Binds the report numbers to their routines; a second call adds nothing.
void RegisterInvoicingReportTypes();

}  // namespace pelorn::reports::invoicing
