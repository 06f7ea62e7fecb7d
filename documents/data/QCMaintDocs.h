#pragma once

#include <QDate>
#include <QString>

namespace pelorn::db {
class Database;
}

// The document side of the accounting maintenance, done by the engine:
// header totals of documents with items, series totals, the receivables'
// and payables' rows of invoices, and the paid amounts that documents make.
// Each operation writes inside the caller's unit of work and rebuilds every
// value it touches from the primary records, so a unit that ends early
// leaves the values as they were.
namespace pelorn::documents {

// Cash documents with items: Castka, CastkaVlastni, PocetPolozek, the VAT
// sums of the items with ZpracovatDPH and a VAT date (DatumDPH and TypDPH of
// the last of them), SlozenyDokl true, ZpracovatDPH false; an item whose
// Kurz is 0 takes the header's Kurz and KurzMn. A document without items
// keeps its amounts and gets SlozenyDokl false.
void RebuildPokladnaFromItems(db::Database& database);
// The same for internal documents; an item with an empty Mena takes the
// header's.
void RebuildIntDoklFromItems(db::Database& database);
// Bank items without KdyUcPripad take their statement's KdyVystaveno.
void CompleteBankaItemDates(db::Database& database);
// Statement headers from their items: PocetPolozek, CelkemKredit (receipts
// and negative expenses), CelkemDebet (the rest, in absolute value), and
// ZaznamPS when an item is of the opening-balance kind DruhPS.
void RecalcBankaHeaders(db::Database& database, const QString& druhPS);
// Payment orders from their items: PocetPolozek and Celkem.
void RecalcPrevPrikHeaders(db::Database& database);
// PS, Prijem, Vydej of every document series zeroed and rebuilt from the
// cash documents (the opening-balance kind into PS, receipts less
// expenses) and the statements (with ZaznamPS the net into PS).
void RecalcSeriesTotals(db::Database& database, const QString& druhPS);
// Its parts: the totals zeroed, then the cash documents' and the
// statements' sums added to them.
void ResetSeriesTotals(db::Database& database);
void AddPokladnaToSeriesTotals(db::Database& database, const QString& druhPS);
void AddBankaToSeriesTotals(db::Database& database);

// The posted state of the documents not posted automatically: "R" when the
// journal holds a line of the document (of its header, key 0, for a header
// table; of the item's key for an item table), else "N". For receivables
// and payables (PZ) a line of any key counts and rows posted in an earlier
// period ("M") are left alone.
enum class TPostedStateTable { Header, Items, PZ };
void RepairPostedStates(db::Database& database, const QString& tableName, TPostedStateTable kind);

// The receivables and payables rows ("PF", "VF") whose invoice does not
// exist are deleted; nothing happens for an agenda whose invoice table the
// company does not have. Answers the rows deleted.
int RemoveOrphanInvoicePZ(db::Database& database);
// Every issued, then every received invoice copied into its row of CPZ
// (appended when missing), with its paid amounts, payment dates and order
// date cleared. Answers the invoices copied.
int UpdatePZFromInvoices(db::Database& database);

// The paid amounts of every receivable and payable zeroed and rebuilt, in
// the unit of the caller: from the journal's payment lines (home currency
// HomeMena), the cash documents and their items, bank items, internal
// documents and their items (Uhrazeno, UhrazVlastni and the first and last
// payment dates) and the payment orders' items (UhrazenoPrevPrik,
// DatumPrevPrik); an own row's empty direction becomes "P" and its empty
// flags false.
void RecalcPZPayments(db::Database& database, const QString& homeMena);
// Its parts: the paid amounts, payment dates and order dates cleared (with
// the own rows' empty direction and flags completed), then the payments
// written onto the cleared rows.
void ResetPZPayments(db::Database& database);
void AddPZPayments(db::Database& database, const QString& homeMena);

// What the paying records have paid on one receivable or payable.
struct TPZPaid {
    double Uhrazeno = 0.0, UhrazVlastni = 0.0;
    QDate DatumPrvniUhrady, DatumPoslUhrady;
};
// The payments pointing at (DoklSRada, DoklSCislo) by the same rules as
// RecalcPZPayments, for a record of direction SmerPlatby in currency Mena
// (its values in the edit buffer, whatever is stored).
TPZPaid PaymentsToPZ(db::Database& database, const QString& homeMena, const QString& doklSRada,
                     const QString& doklSCislo, const QString& smerPlatby, const QString& mena);

}  // namespace pelorn::documents
