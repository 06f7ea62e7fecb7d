#pragma once

#include "invoicing/data/QSInvoiceAmounts.h"

#include <QDate>
#include <QString>

#include <optional>
#include <vector>

namespace pelorn::admin {
class TUdrzbaItem;
}
namespace pelorn::db {
class SqlBuilder;
}

// The journal entries of one invoice without any dataset: the grouping of
// its items into accumulation rows and the entries those rows, the header,
// its rounding and (issued) the difference of cash-rounded bases give. The
// posting of a save and the re-posting of data maintenance both read the
// invoice into these structures and write what BuildInvoicePosting answers,
// so the two journals cannot differ.
namespace pelorn::invoicing {

// One invoice item as the posting reads it.
struct TPostingItem {
    QString UcetMD, UcetDal, Druh, TypPolozky, TypDPH, TypSazby;
    double ZakladDPH = 0, CelkemDPH = 0;
    bool Zaloha = false;
    std::optional<double> SazbaDPH;
};

// The items of one posting group (debit and credit account, kind, item
// type, VAT type) with their bases and VAT by rate class.
struct TPostingRow {
    QString UcetMD, UcetDal, Druh, TypPolozky, TypDPH;
    double ZaklDPHz = 0, ZaklDPHs = 0, DPHz = 0, DPHs = 0, BezDane = 0;
};

// Groups the postable items: an item whose base lies within ±0.001 and an
// advance item without a VAT rate take no part; the rate classes of one
// group fold into one row ("0" and an empty class into the base without
// VAT, any other class adds nothing). The rows are ordered by UcetMD,
// UcetDal, Druh, TypPolozky and TypDPH in the Czech collation. No postable
// item gives one empty row, which posts nothing but takes its line numbers.
std::vector<TPostingRow> GroupPostingItems(const std::vector<TPostingItem>& items);

// The header values and settings the entries of one invoice depend on.
struct TPostingHeader {
    bool Received = true;
    int PocetPolozek = 0;
    QString Text, Druh, UcetMD, UcetDal, TypDPH;
    double CelkemVlastni = 0, ZaklDPHz = 0, ZaklDPHs = 0, DPHz = 0, DPHs = 0, BezDane = 0, CelkemBezOzn = 0;
    double DPHzJ = 0, DPHsJ = 0;
    bool ZpracovatDPH = false;
    bool HasVatDate = false;  // DatumDPH is set
    bool SouhrnyDoklad = false;
    double Zaokrouhleni = 0;  // in the invoice's currency
    double RoundingOwn = 0;   // Zaokrouhleni in the company's currency
    bool Slovak = false;      // the company keeps VAT by the Slovak rules
    bool TypDPHIsEU = false;
    TCashInvoice Cash;  // issued: the cash rules (KdyVyhotUD, ZpusobUhrady, RozpocetDPHZaok)
    // The rounding kind and text of the warehouse parameters and the account
    // of the rounding kind in the register of kinds (received: its debit
    // account, issued: its credit account; empty when the kind is missing).
    QString RoundingKind, RoundingText, RoundingKindAccount;
    bool RoundingKindFound = false;
    // Received without items and without a rounding kind: the debit account
    // of the header's own kind (empty when that kind is missing).
    QString HeaderKindAccount;
    bool HeaderKindFound = false;
    // The posting texts of the item types (index: the type's text).
    std::vector<std::pair<QString, QString>> ItemTypeTexts;
};

// One journal entry: the core writes its base line at Poradi and, with
// WithVat, its VAT lines at Poradi + 1 and + 2.
struct TPostingEntry {
    int Poradi = 0;
    QString Text, Druh, UcetMD, UcetD, TypDPH;
    double Amount = 0, DPHz = 0, DPHs = 0;
    bool WithVat = false;
    bool operator==(const TPostingEntry&) const = default;
};

// The entries of one invoice: from its header alone when PocetPolozek is 0,
// else from the rows (GroupPostingItems of its items). Rows with an empty
// account write nothing; every row takes three line numbers.
std::vector<TPostingEntry> BuildInvoicePosting(const TPostingHeader& h, const std::vector<TPostingRow>& rows);

// The single entries of the definition, for the module's line operations:
// an accumulation row as given, its VAT flag kept only under the Slovak
// VAT rules or with the header's ZpracovatDPH; the rounding line of an
// issued invoice (none when its Zaokrouhleni is at most 0.009) and its
// base-difference line (none when the amount is at most 0.009), both from
// the header's UcetMD to the rounding kind's credit account (the header's
// UcetDal when the kind is missing).
TPostingEntry RowEntry(const TPostingHeader& h, const TPostingEntry& row);
std::optional<TPostingEntry> IssuedRoundingEntry(const TPostingHeader& h, int poradi);
// The rounding line of a received invoice: none when its bases, VAT and
// exempt amount and its CelkemBezOzn are all zero, or when the rounding in
// the company's currency is at most 0.009; the warehouse parameters' text
// and kind, from the rounding kind's debit account (the header's UcetMD
// when the kind is missing) to the header's UcetDal.
std::optional<TPostingEntry> ReceivedRoundingEntry(const TPostingHeader& h, int poradi);
std::optional<TPostingEntry> IssuedDifferenceEntry(const TPostingHeader& h, double amount, int poradi);

// The identification and the copied fields of an invoice's journal lines.
struct TInvoiceJournalDocument {
    QString Agenda, DoklSRada, DoklSCislo, DokladS, TypDokladu, VarSym, ParZnak, SmerPlatby, Firma, Stredisko, Vykon,
        Zakazka, Poznamka;
    QDate KdyUskutUP;
    // Where the invoice's lines stood before (a renumbered invoice).
    QString OldRada, OldCislo;
};

// The journal of the open company as the invoice posting writes it. The
// accounting documents module installs it (its posting core); without it no
// invoice is posted.
class TInvoiceJournal {
public:
    virtual ~TInvoiceJournal() = default;
    // The journal dataset holds an unsaved record: its message shown, true.
    virtual bool JournalBusy() = 0;
    // In the unit of work under way (or one of its own): every line under
    // the old and the current designation removed, the entries written and
    // every turnover moved; a failure raises and leaves nothing of it.
    virtual void Replace(const TInvoiceJournalDocument& doc, const std::vector<TPostingEntry>& entries) = 0;
    // Every line of the designation removed with its turnovers; raises on failure.
    virtual void Remove(const QString& doklRada, const QString& doklCislo) = 0;
    // Maintenance, in the caller's unit and without turnovers (the
    // maintenance recounts them from the journal): every line of the
    // designation deleted; the entries appended. Both raise on failure.
    virtual void RemoveBatch(const QString& doklRada, const QString& doklCislo) = 0;
    // ...every line of the invoices of the header table that the condition
    // (over the table's own columns) selects, in one statement.
    virtual void RemoveBatchOf(const QString& headerTable, const db::SqlBuilder& headerCondition) = 0;
    virtual void AppendBatch(const TInvoiceJournalDocument& doc, const std::vector<TPostingEntry>& entries) = 0;
    // ...the entries of many invoices, their rows sent without waiting for
    // each answer where the engine allows it.
    using TBatchInvoice = std::pair<TInvoiceJournalDocument, std::vector<TPostingEntry>>;
    virtual void AppendBatchMany(const std::vector<TBatchInvoice>& invoices) = 0;
    // In the unit of work under way (or one of its own): the entries
    // written with their turnovers, each replacing the line of its Poradi;
    // raises on failure.
    virtual void Append(const TInvoiceJournalDocument& doc, const std::vector<TPostingEntry>& entries) = 0;
    // After a maintenance re-posted invoices: the turnovers recounted from
    // the journal unless the accounting data phase of the run does it.
    virtual void AfterRepost(admin::TUdrzbaItem* item) = 0;
};
TInvoiceJournal* InvoiceJournal();
// Installs the journal (not owned); answers the previous one.
TInvoiceJournal* SetInvoiceJournal(TInvoiceJournal* journal);
// The unposting of an invoice: every journal line of its designation
// removed through the installed journal, with its turnovers in a unit of
// its own, or, in batch (the maintenance and the year-end closing, whose
// turnovers the maintenance rebuilds), as rows of the caller's unit.
// Raises when no journal is installed or the removal fails.
void UnpostInvoiceFromJournal(const QString& doklSRada, const QString& doklSCislo, bool batch);

}  // namespace pelorn::invoicing
