#pragma once

#include <QDate>

namespace pelorn::ledger {
class TdmL;
}

namespace pelorn::invoicing {

// The date a new invoice is proposed: the date last used in its window
// (today when there is none), moved to the nearer bound of the company's
// processed period when it lies outside it, so that a proposed date is
// always one the invoice may be stored with.
QDate ProposedInvoiceDate(const ledger::TdmL& ledger, const QDate& lastUsed, const QDate& today);

}  // namespace pelorn::invoicing
