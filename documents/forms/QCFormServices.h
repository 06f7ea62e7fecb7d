#pragma once

#include <QString>
#include <QVariantList>

namespace pelorn {
class TExIniFile;
}
namespace pelorn::shell {
class TfmAbs;
}
namespace pelorn::dataset {
class TField;
}

// The accounting documents' windows in the program: their openers, the
// module's link in the chain of window dispatchers, the main window's
// commands, the windows restored at start-up, and the way between a
// document and its journal lines.
namespace pelorn::documents::forms {

// Bring the window to front (true) or create it (false).
bool ShowCPokladnaForm();
bool ShowCBankaForm();
bool ShowCIntDoklForm();
bool ShowCDenikForm();
bool ShowCUzavOpForm();
bool ShowCPSSaldoForm();
bool ShowCPZForm();
bool ShowCPrevPrikForm();
// The payment orders' list page (after an order was made elsewhere).
void ShowPaymentOrderList();

// The module's window of that class (opened when Open is set); nullptr for
// a class the module does not know or a window that is not open.
shell::TfmAbs* OpenCFormByClassName(const QString& className, bool open);

// Opens the journal at its root and finds the line of the document (key 0
// for a header); the messages when the line is hidden by the filter or missing.
void ShowDocumentInJournal(const QString& caption, const QString& doklRada, const QString& doklCislo, int klic);

// What opening the document of a journal line came to.
enum class TSourceResult { Found, NotFound, Direct };
// Opens the window of the line's agenda ("P", "B" with the item of Klic,
// "ID", "PZ", "PF", "VF") at its root and finds the document; AgendaName
// names the agenda for the message.
TSourceResult OpenJournalSource(const QString& agenda, const QString& doklad, const QString& doklRada,
                                const QString& doklCislo, int klic, QString& agendaName);

// The selection of the paid receivable or payable (by variable symbol, by
// designation): true when a row was confirmed; Values the row (sixteen
// columns), TakeAll whether all data are taken over.
bool SelectPZByVarSym(const QString& varSym, bool takeAmount, bool& takeAll, QVariantList& values);
bool SelectPZByDokladS(const QString& dokladS, bool takeAmount, bool bankMode, bool& takeAll, QVariantList& values);

// The names of the data a payment takes over from the chosen receivable or
// payable, one per line of the dialog's tab "Ú&daje k převzetí".
QStringList PZFieldsToTake(bool takesDesignation, bool takeAmount, bool bankMode, bool household, bool platDPH);

// The editor of Field gets the focus back after a rule's box took it: in
// the document window (cash, bank, internal documents, receivables) whose
// detail editor bound to Field is shown, and only while that window's active
// control is a detail editor (a grid keeps its focus). MoveOn: the focus
// then goes on to the next control. The data module's hook.
void FocusPaidDocEditor(dataset::TField* field, bool moveOn);

// Registers the dispatcher, the commands and the data module's window
// hooks; called once by the program's start-up.
void RegisterDocumentFormsServices();
void UnregisterDocumentFormsServices();
// Recreates the module's windows that were open at the last exit.
void ReopenCFormsAtStartUp(const TExIniFile& ini);

}  // namespace pelorn::documents::forms
