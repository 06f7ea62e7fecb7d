#pragma once

#include <QDate>
#include <QString>
#include <QVariant>

#include <functional>

namespace pelorn {
class TExIniFile;
class TFTable;
}  // namespace pelorn
namespace pelorn::shell {
class TfmAbs;
}

// The invoicing and warehouse windows in the program: the module's table of
// window openers, its link in the chain of window dispatchers, the main
// window's commands, the windows restored at start-up, opening an invoice by
// its designation, and the small routines the module's windows share.
namespace pelorn::invoicing::forms {

// One window of the module: its opener (true when the window already
// existed; it is brought to front, else created) and its one instance (null
// while closed). Each window library registers its windows here, so that the
// dispatcher knows them all without depending on their libraries.
struct TSFormEntry {
    std::function<bool()> Show;
    std::function<shell::TfmAbs*()> Current;
};
// Registers (or, with an empty opener, removes) the window of a class.
void RegisterModuleSForm(const QString& className, TSFormEntry entry);
// The registered window of a class (exact name), or null.
const TSFormEntry* FindModuleSForm(const QString& className);
// Runs the opener of a class; false when the class is not registered or the
// window did not exist before.
bool ShowModuleSForm(const QString& className);

// The module's dispatcher: the classes "TfmSCenik", "TfmSkupiny",
// "TfmSklady", "TfmTypyPohybu", "TfmSVydaneDokl", "TfmSPrijateDokl",
// "TfmSObjednavky", "TfmKodyIntra", "TfmSklOper", "TfmEVyrobci" and
// "TfmESkupiny" in any letter case: opened when Open is set (WasOpen tells
// whether it existed), the window (null when closed). "IDE" (exactly) is
// found and opens nothing. Any other class is not Found and is asked of the
// other modules' dispatchers in the program's order.
shell::TfmAbs* OpenSFormByClassName(const QString& className, bool& wasOpen, bool open, bool& found);

// The openers of the module's windows, true when the window existed.
bool ShowSPrijateDoklForm();
// The price-types entry of the menu: never shown, nothing to open.
bool ShowSCenyForm();

// Opens the received ("PF") or issued ("VF") invoices window at the root of
// its series and makes current the invoice whose DokladS is the designation
// (exact); false for any other agenda (letter case counts), when the
// window is not part of the program or the invoice is not found.
bool ShowSInvoiceByDoklad(const QString& agenda, const QString& dokladS);

// The decimal digits of a text in their order ("FV-2008/0012" gives "20080012").
QString DigitsOnly(const QString& text);
// The register window that serves a coded field of an invoice header or
// item (its class and the register's key field), for the lookup of a field
// that the field descriptions give no register; false for other fields.
bool InvoiceFieldRegister(const QString& fieldName, QString& formClass, QString& registerFields);
// A new invoice of a window starts from the date last used in the window,
// inside the processed period, and the due date that follows from it (the
// header's default value of DatumSpl); a header not being inserted, or one
// already dated, is left alone.
void ProposeNewInvoiceDates(TFTable& header, const QDate& lastUsed,
                            const std::function<bool(const QString&, QVariant&)>& defaultValue);
// The stock parameters' picture folder (ObrRoot), empty when not set.
QString GetPictureRootFolder();
// The movement types of the kind in the record list with the caption; the
// chosen type's code, false when nothing was chosen or none exists.
bool PickStockMovementType(const QString& caption, bool prijem, bool prevod, bool pocStav, QString& typPohybu);

// Registers the module's windows, its dispatcher, its main-window commands
// and its window hooks of the data rules; called once by the start-up.
void RegisterInvoicingFormsServices();
void UnregisterInvoicingFormsServices();
// Recreates the module's windows that were open at the last exit.
void ReopenSFormsAtStartUp(const TExIniFile& ini);

}  // namespace pelorn::invoicing::forms
