#pragma once

#include <QString>

#include <functional>

namespace pelorn::shell {
class TfmAbs;
}

// The ledger module's window services: its link in the program's ordered
// chain of window dispatchers, and the way from a journal line to the
// document it came from.
namespace pelorn::ledger {

// Opens (Open set) or finds (Open not set) the one window of a ledger
// window class; nullptr when there is none.
using TLFormOpener = std::function<shell::TfmAbs*(bool open)>;

// Makes a ledger window class known to the ledger's dispatcher; an empty
// opener removes it. The ledger's windows register here as they are built.
void RegisterModuleLForm(const QString& className, TLFormOpener opener);

// Puts the ledger's dispatcher into the program's chain of window
// dispatchers (first, before the general registers). Called once at start-up.
void RegisterLedgerFormsDispatcher();

// The ledger window of that class, opened and brought to front when Show is
// set (Shown then tells whether it was). A class the ledger does not know is
// asked of the other modules' dispatchers in their order. Found is false
// when no module knows the class (or has no such window).
shell::TfmAbs* FindOrShowModuleLForm(const QString& className, bool& shown, bool show, bool& found);

// What a document window offers the way from a journal line to its
// document: its list of documents, and the items of the current document.
class ISourceDocumentWindow {
public:
    virtual ~ISourceDocumentWindow() = default;
    virtual void ShowSourceList() = 0;
    virtual void ShowSourceItems() = 0;
};

// Opens the window of the document a journal line came from and finds it:
// agenda "P" the cash book, "B" the bank statements, "ID" the internal
// documents. The window comes to front with its navigator on the root, on
// its list page (Key "0") or its items page (any other key; the window's
// slots ShowListPage and ShowItemsPage), its main table on the row whose
// Doklad is the designation and, for an item, the item of that document
// with Klic = Key in the window's first other table with the fields
// DoklRada, DoklCislo and Klic. False for other agendas, when the agenda's
// window is not part of the program, and when the document is not found.
bool OpenSourceDocument(const QString& agenda, const QString& doklad, const QString& key);

// The way to the documents of an agenda whose window belongs to another
// module ("PF", "VF"): the module registers it, OpenSourceDocument uses it
// before the rule above. An empty function removes it.
using TSourceDocumentOpener = std::function<bool(const QString& doklad, const QString& key)>;
void RegisterSourceDocumentOpener(const QString& agenda, TSourceDocumentOpener opener);

}  // namespace pelorn::ledger
