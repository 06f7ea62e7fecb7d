#pragma once

// The report types of the accounting documents' reports and checks.
namespace pelorn::reports::documents {

// Registers every type of the family. Called once at start; a second call
// adds nothing.
void RegisterDocumentReportTypes();

}  // namespace pelorn::reports::documents
