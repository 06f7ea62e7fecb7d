#pragma once

#include <QString>

namespace pelorn::db {
class Database;
}

// The invoice headers as the journal and the receivables and payables see
// them: located by DoklSRada and DoklSCislo, locked and marked posted.
namespace pelorn::invoicing {

// "SPFH.DB" for received invoices ("PF"), "SVFH.DB" for issued ones ("VF");
// empty for any other agenda.
QString InvoiceHeaderTable(const QString& agenda);
// "Přijaté faktury", "Vydané faktury"; empty for any other agenda.
QString InvoiceAgendaCaption(const QString& agenda);
// Sets Uctovano of the invoice header inside the open unit of work; false
// when the company has no such invoice.
bool SetInvoiceUctovano(db::Database& database, const QString& agenda, const QString& doklSRada,
                        const QString& doklSCislo, const QString& uctovano);
// The stored Uctovano of the invoice header; null when not found.
QString InvoiceUctovano(db::Database& database, const QString& agenda, const QString& doklSRada,
                        const QString& doklSCislo);

}  // namespace pelorn::invoicing
