#pragma once

#include <QString>

namespace pelorn::dataset {
class TDataSet;
}

namespace pelorn::invoicing {

// What the invoice rules ask of the received-invoices window
// (TfmSPrijateDokl) and the issued-invoices window (TfmSVydaneDokl) while
// one of them is open. The windows install it (SetInvoiceWindowHooks) and
// take it out when they close; with none installed every window counts as
// closed and the rules take their "no window" branch. Received tells the
// kind: true for the received-invoices window, false for the issued one.
class TInvoiceWindowHooks {
public:
    virtual ~TInvoiceWindowHooks() = default;
    // Whether the window of the kind is open.
    virtual bool WindowExists(bool received) = 0;
    // The series table of the window's content, its current row the chosen
    // series (field "Rada"); null when the window has none.
    virtual dataset::TDataSet* SeriesTable(bool received) = 0;
    // Makes the editor (fedDokladS, fedDruh, fedFirma, fedKurz, fedCelkem,
    // fedZalohy, fedVarSym) the active control of the window and moves on
    // from it, when the active control is a data-aware edit.
    virtual void FocusEditor(bool received, const QString& editorName) = 0;
    // The issued window's memo editors: the text above the items (Above)
    // and the text below them.
    virtual QString MemoEditorText(bool above) = 0;
    virtual void SetMemoEditorText(bool above, const QString& text) = 0;
    // The list of other invoices of the kind with the current header's
    // variable symbol ("Duplicity variabilního symbolu"); false when the
    // user cancelled there.
    virtual bool ConfirmDuplicateVarSym(bool received) = 0;
    // After a stored header: the received window refreshes its posting
    // page, the issued one its data.
    virtual void RefreshAfterPost(bool received) = 0;
};

// Installs the hooks (not owned; null takes them out); answers the previous ones.
TInvoiceWindowHooks* SetInvoiceWindowHooks(TInvoiceWindowHooks* hooks);
TInvoiceWindowHooks* InvoiceWindowHooks();
// The window of the kind is open (hooks installed and answering so).
bool InvoiceWindowExists(bool received);
// Re-focuses the editor of the open window of the kind; nothing without one.
void FocusInvoiceEditor(bool received, const QString& editorName);

}  // namespace pelorn::invoicing
