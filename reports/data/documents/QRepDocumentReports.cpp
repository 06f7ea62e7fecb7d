#include "reports/data/documents/QRepDocumentReports.h"

#include "reports/data/documents/QRepCashBook.h"
#include "reports/data/documents/QRepCashChecks.h"
#include "reports/data/documents/QRepReceivables.h"

namespace pelorn::reports::documents {

void RegisterDocumentReportTypes()
{
    RegisterCashBookReportTypes();
    RegisterCashCheckReportTypes();
    RegisterReceivablesReportTypes();
}

}  // namespace pelorn::reports::documents
