#pragma once

// The codes of the documents module's refusals. A rule inside a save's
// unit of work never shows a box: it refuses with one of these codes and
// the Czech text the user reads (dataset::TRefusal), and the window that
// started the save shows the text or, for a decision, asks and saves again.
// Tests match the codes.

#include "platform/dataset/Refusal.h"

#include <QString>

namespace pelorn::documents {

// The posting core could not write the document's journal lines
// (payments::kPostingFailed).
inline const QString kRefusalPostingFailed = QStringLiteral("PostingFailed");
// The document's journal lines were changed by hand: it is not deleted
// (payments::kManualPosting).
inline const QString kRefusalPostedByHand = QStringLiteral("PostedByHand");
// The journal holds a record being edited (payments::kJournalBusy).
inline const QString kRefusalJournalBusy = QStringLiteral("JournalBusy");
// The posting core met a journal record being edited: "Nelze provést
// zaúčtování, protože v deníku je rozpracovaný a neuložený záznam. …".
inline const QString kRefusalJournalUnsaved = QStringLiteral("JournalUnsaved");
// A register or agenda the save needs holds an unsaved record.
inline const QString kRefusalUnsavedDependencies = QStringLiteral("UnsavedDependencies");
// The source document of a journal line is being edited.
inline const QString kRefusalSourceDocumentBusy = QStringLiteral("SourceDocumentBusy");
// Another station holds an item of the document being deleted.
inline const QString kRefusalItemsLocked = QStringLiteral("ItemsLocked");
// Another station holds the header of the document whose item is saved.
inline const QString kRefusalHeaderLocked = QStringLiteral("HeaderLocked");
// The VAT date lies in a closed VAT period.
inline const QString kRefusalVatPeriodClosed = QStringLiteral("VatPeriodClosed");
// The document (or the header of an item) lies outside the processed
// period; the framework's own period check refuses with
// data::kRefusalOutOfPeriod.
inline const QString kRefusalDocumentOutOfPeriod = QStringLiteral("DocumentOutOfPeriod");
// An item and its header both posted automatically.
inline const QString kRefusalDoubleAutomaticPosting = QStringLiteral("DoubleAutomaticPosting");
// A check list of errors found inside the unit: the lines joined, one a line.
inline const QString kRefusalDiscrepancies = QStringLiteral("Discrepancies");
// A receivable or payable of the invoices is changed in their agenda.
inline const QString kRefusalInvoiceRecord = QStringLiteral("InvoiceRecord");

// The decisions a rule of the unit asks for (dataset::TRefusal::Confirm):
// the journal lines of the document were changed by hand; post again,
// remove its posting.
inline const QString kDecisionRePost = QStringLiteral("RePost");
inline const QString kDecisionUnpost = QStringLiteral("Unpost");
// The posting failed: store the document anyway, explicitly unposted (no
// journal lines of it, Uctovano "N").
inline const QString kDecisionStoreUnposted = QStringLiteral("StoreUnposted");

// Raises the refusal Code with Text (dataset::ERefused).
[[noreturn]] inline void Refuse(const QString& code, const QString& text) { dataset::TRefusal(code, text).Raise(); }

}  // namespace pelorn::documents
