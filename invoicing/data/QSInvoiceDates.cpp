/*
 * Clamps the last used date, or today, to the ledger's period: 5 January becomes 31 December if
 * the period ended on that day. An invalid bound leaves its side open.
 */
#include "invoicing/data/QSInvoiceDates.h"

#include "ledger/data/DataModL.h"

namespace pelorn::invoicing {

QDate ProposedInvoiceDate(const ledger::TdmL& ledger, const QDate& lastUsed, const QDate& today)
{
    const QDate date = lastUsed.isValid() ? lastUsed : today;
    if (ledger.IsDateInZpracovavaneObdobi(date))
        return date;
    const QDate from = ledger.PeriodFrom().date();
    const QDate to = ledger.PeriodTo().date();
    if (from.isValid() && date < from)
        return from;
    if (to.isValid() && date > to)
        return to;
    return date;
}

}  // namespace pelorn::invoicing
