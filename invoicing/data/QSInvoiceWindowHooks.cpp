/*
 * Holds the one hooks pointer that the windows install and the invoice rules query. It is
 * borrowed, so it has to be taken out before the hooks object is destroyed.
 */
#include "invoicing/data/QSInvoiceWindowHooks.h"

namespace pelorn::invoicing {

namespace {

TInvoiceWindowHooks* g_hooks = nullptr;  // not owned

}  // namespace

TInvoiceWindowHooks* SetInvoiceWindowHooks(TInvoiceWindowHooks* hooks)
{
    TInvoiceWindowHooks* previous = g_hooks;
    g_hooks = hooks;
    return previous;
}

TInvoiceWindowHooks* InvoiceWindowHooks() { return g_hooks; }

bool InvoiceWindowExists(bool received) { return g_hooks && g_hooks->WindowExists(received); }

void FocusInvoiceEditor(bool received, const QString& editorName)
{
    // This check also rules out a null pointer for the call below.
    if (InvoiceWindowExists(received))
        g_hooks->FocusEditor(received, editorName);
}

}  // namespace pelorn::invoicing
