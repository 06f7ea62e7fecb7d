/*
 * Keeps a table from window class name to a pair of functions, one opening the window and one
 * giving its live instance, and routes the program's requests for invoicing and warehouse windows
 * through it. Registration at start-up fills the table and hangs callbacks into the shell, ledger,
 * documents and warehouse modules; unregistration takes them out again. Dispatching, start-up
 * restoring, opening an invoice by designation and the window hooks all look the class up first
 * and then call the entry. The rest are small helpers that read or fill the stock and invoice
 * tables of the global data modules.
 */
#include "invoicing/forms/QSFormServices.h"

#include "documents/data/DataModC.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRecordLocate.h"
#include "foundation/forms/FDBCtrls.h"
#include "invoicing/data/DataModS.h"
#include "invoicing/data/QSAgendas.h"
#include "invoicing/data/QSInvoiceDates.h"
#include "invoicing/forms/QFEData.h"
#include "invoicing/forms/QFEPrenos.h"
#include "invoicing/forms/QFSIntrastat.h"
#include "invoicing/forms/QFSObjednavky.h"
#include "invoicing/forms/QFSSetupIntra.h"
#include "invoicing/forms/QFSPrijateDokl.h"
#include "invoicing/forms/QFSVydaneDokl.h"
#include "invoicing/forms/QSkladPickers.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QLFormServices.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/ErrorBoundary.h"
#include "platform/dataset/TField.h"
#include "framework/QFAbsDbNvg.h"
#include "framework/QFormServices.h"
#include "framework/QMainCommandRegistry.h"

#include <QHash>
#include <QTreeWidgetItem>

namespace pelorn::invoicing::forms {

using namespace Qt::Literals::StringLiterals;

namespace {

// A function-local static is built on first use, so registration does not depend on the order in
// which global objects are initialised.
QHash<QString, TSFormEntry>& SForms()
{
    static QHash<QString, TSFormEntry> forms;
    return forms;
}

// The classes the dispatcher serves, in the order it compares them.
const QStringList& DispatcherClasses()
{
    // The spelling here is also the key used for the table lookup, so a name must match its
    // registration exactly although callers may use any letter case.
    static const QStringList classes = {u"TfmSCenik"_s,      u"TfmSkupiny"_s,     u"TfmSklady"_s,
                                        u"TfmTypyPohybu"_s,  u"TfmSVydaneDokl"_s, u"TfmSPrijateDokl"_s,
                                        u"TfmSObjednavky"_s, u"TfmKodyIntra"_s,   u"TfmSklOper"_s,
                                        u"TfmEVyrobci"_s,    u"TfmESkupiny"_s};
    return classes;
}

// The windows restored at start-up, in their order.
const QStringList& StartUpClasses()
{
    // Not the dispatcher's list: "TfmSPohyb" and "TfmSVyrobniCisla" occur only here, while
    // "TfmKodyIntra", "TfmEVyrobci" and "TfmESkupiny" are dispatched but not restored.
    static const QStringList classes = {u"TfmSCenik"_s,      u"TfmSPrijateDokl"_s, u"TfmSVydaneDokl"_s, u"TfmSklady"_s,
                                        u"TfmSkupiny"_s,     u"TfmSPohyb"_s,       u"TfmTypyPohybu"_s,  u"TfmSklOper"_s,
                                        u"TfmSObjednavky"_s, u"TfmSVyrobniCisla"_s};
    return classes;
}

// Brings the window held in Form to front (true) or creates it (false); a
// window refused for the user's rights leaves Form empty. The wait cursor
// ends also when the window's creation fails.
template <class T>
bool ShowForm(QPointer<T>& form)
{
    // QPointer turns null when its window is destroyed, so a closed and deleted window counts as
    // absent and is created anew.
    if (form) {
        form->ShowAndActivate();
        return true;
    }
    if (!dmS || !ledger::dmL)
        return false;
    TWaitCursorScope wait;
    try {
        // When creation throws, the assignment does not happen and the pointer stays null. Since
        // false is returned for a created and for a refused window alike, callers must ask for the
        // instance to tell them apart. Exceptions other than EAbort pass on to the caller.
        form = shell::CreateForm<T>();
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    }
    return false;
}

// The data rules' questions about the module's open windows.
class TSWindowHooks : public warehouse::TSkladWindowHooks {
public:
    bool WindowExists(const QString& className) override
    {
        const TSFormEntry* entry = FindModuleSForm(className);
        return entry && entry->Current && entry->Current();
    }
    void FocusEditor(const QString& className, const QString& fieldName) override
    {
        const TSFormEntry* entry = FindModuleSForm(className);
        shell::TfmAbs* form = entry && entry->Current ? entry->Current() : nullptr;
        if (!form)
            return;
        // The edit is found by the database field it shows, not by its object name. Hidden edits
        // are passed over, so when several show the field, the first visible one gets the focus.
        for (TFDBEdit* edit : form->findChildren<TFDBEdit*>())
            if (edit->DataField().compare(fieldName, Qt::CaseInsensitive) == 0 && edit->isVisible()) {
                edit->setFocus();
                return;
            }
    }
    bool ControlHasFocus(const QString& className, const QString& controlName) override
    {
        const TSFormEntry* entry = FindModuleSForm(className);
        shell::TfmAbs* form = entry && entry->Current ? entry->Current() : nullptr;
        const QWidget* control = form ? form->findChild<QWidget*>(controlName) : nullptr;
        // Here the control is searched by object name; a closed window or an unknown control
        // answers false.
        return control && control->hasFocus();
    }
};

TSWindowHooks& WindowHooks()
{
    // One instance for the whole program, because its address is registered with the warehouse
    // rules and compared again on unregistration.
    static TSWindowHooks hooks;
    return hooks;
}

}  // namespace

void RegisterModuleSForm(const QString& className, TSFormEntry entry)
{
    // Only entries with an opener are stored, so code holding an entry may call Show untested,
    // while Current may be empty and is tested before each call. Registering a class again
    // replaces its entry.
    if (entry.Show)
        SForms().insert(className, std::move(entry));
    else
        SForms().remove(className);
}

const TSFormEntry* FindModuleSForm(const QString& className)
{
    // The pointer leads into the hash itself, so it must not be kept across a later registration
    // or removal, which may move or delete the entry.
    const auto it = SForms().constFind(className);
    return it == SForms().constEnd() ? nullptr : &*it;
}

bool ShowModuleSForm(const QString& className)
{
    const TSFormEntry* entry = FindModuleSForm(className);
    return entry && entry->Show();
}

shell::TfmAbs* OpenSFormByClassName(const QString& className, bool& wasOpen, bool open, bool& found)
{
    wasOpen = false;
    found = true;
    for (const QString& name : DispatcherClasses()) {
        if (name.compare(className, Qt::CaseInsensitive) != 0)
            continue;
        // Looked up by the list's spelling, not the caller's: "tfmsklady" matches "TfmSklady"
        // here, though the exact lookup would miss it.
        const TSFormEntry* entry = FindModuleSForm(name);
        if (!entry)
            break;  // a window this program does not have yet
        if (open)
            wasOpen = entry->Show();
        // Asked after Show, so a window just created is returned, and null when its creation was
        // refused. Found stays true even then, because the class belongs to this module.
        return entry->Current ? entry->Current() : nullptr;
    }
    if (className == u"IDE"_s)
        return nullptr;
    found = false;
    // The other modules' windows, in the program's order.
    shell::TfmAbs* form = shell::FindModuleFormByClassName(className, open);
    // A class of another module counts as found only when a window came back; one that is closed
    // and not to be opened gives false.
    found = form != nullptr;
    return form;
}

bool InvoiceFieldRegister(const QString& fieldName, QString& formClass, QString& registerFields)
{
    // The register's key may be named differently from the invoice field: "Prijemce" leads to
    // "TfmLAdresy" with the key "Firma", and both "UcetMD" and "UcetDal" use "Ucet". Names are
    // compared with letter case, and the outputs stay untouched when nothing matches.
    static const std::pair<const char16_t*, std::pair<const char16_t*, const char16_t*>> registers[] = {
        {u"Druh", {u"TfmLDruhy", u"Druh"}},       {u"TypDPH", {u"TfmLSDph", u"TypDPH"}},
        {u"Mena", {u"TfmLMeny", u"Mena"}},        {u"Firma", {u"TfmLAdresy", u"Firma"}},
        {u"Prijemce", {u"TfmLAdresy", u"Firma"}}, {u"UcetMD", {u"TfmLRozvrh", u"Ucet"}},
        {u"UcetDal", {u"TfmLRozvrh", u"Ucet"}}};
    for (const auto& [field, target] : registers)
        if (fieldName == QStringView(field)) {
            formClass = QString::fromUtf16(target.first);
            registerFields = QString::fromUtf16(target.second);
            return true;
        }
    return false;
}

// A new invoice in the window starts from the date last used in the window,
// inside the processed period, and the due date that follows from it.
void ProposeNewInvoiceDates(TFTable& h, const QDate& lastUsed,
                            const std::function<bool(const QString&, QVariant&)>& defaultValue)
{
    if (!ledger::dmL || h.State() != dataset::TDataSetState::dsInsert || !h.FieldByName(u"KdyVyhotUD"_s)->IsNull())
        return;
    const QDate date = ProposedInvoiceDate(*ledger::dmL, lastUsed, QDate::currentDate());
    try {
        // Set before the due date is asked for, since that default follows from the invoice date.
        // The other two fields are filled only when empty. If a rule aborts midway, the values
        // already set remain in the record.
        h.FieldByName(u"KdyVyhotUD"_s)->SetValue(date);
        if (h.FieldByName(u"KdyUskutUP"_s)->IsNull())
            h.FieldByName(u"KdyUskutUP"_s)->SetValue(date);
        QVariant due;
        if (h.FieldByName(u"DatumSpl"_s)->IsNull() && defaultValue(u"DatumSpl"_s, due) && !due.isNull())
            h.FieldByName(u"DatumSpl"_s)->SetValue(due);
    } catch (const dataset::EAbort&) {
        // A rule refused a proposed value and said why; the user types it.
    }
}

bool ShowSPrijateDoklForm() { return ShowForm(fmSPrijateDokl); }

bool ShowSCenyForm() { return false; }

bool ShowSInvoiceByDoklad(const QString& agenda, const QString& dokladS)
{
    const QString className = agenda == u"PF"_s   ? u"TfmSPrijateDokl"_s
                              : agenda == u"VF"_s ? u"TfmSVydaneDokl"_s
                                                  : QString();
    const TSFormEntry* entry = className.isEmpty() ? nullptr : FindModuleSForm(className);
    if (!entry || !dmS)
        return false;
    // The result is ignored because false means created as well as refused; the instance asked for
    // next decides whether there is a window to work in.
    entry->Show();
    auto* form = dynamic_cast<shell::TfmAbsDbNvg*>(entry->Current ? entry->Current() : nullptr);
    if (!form)
        return false;
    if (QTreeWidgetItem* root = form->twNavig()->topLevelItem(0))
        form->twNavig()->setCurrentItem(root);
    TFTable& headers = agenda == u"PF"_s ? dmS->taPrijateFaktH : dmS->taVydaneFaktH;
    TLocateExParams params;
    // The search covers the whole header table, so the invoice is found even when the current
    // master link or filter would hide it.
    params.IgnoreMaster = true;
    params.IgnoreFilter = true;
    bool found = false;
    try {
        found = LocateExStart(headers, u"DokladS"_s, dokladS, {}, params);
    } catch (...) {
        // Each LocateExStart needs its LocateExEnd also on failure, otherwise the open window
        // would be left with the table's link and filter switched off.
        LocateExEnd(headers, params);
        throw;
    }
    // The master link and filter come back; the found invoice stays current.
    params.KeepPosition = false;
    LocateExEnd(headers, params);
    return found;
}

QString DigitsOnly(const QString& text)
{
    QString digits;
    for (const QChar c : text)
        if (c.isDigit())
            digits += QChar(u'0' + c.digitValue());
    return digits;
}

QString GetPictureRootFolder()
{
    if (!dmS)
        return QString();
    // The table is not opened here; while it is closed or has no row, the answer is the same as
    // for an unset folder.
    TFTable& par = dmS->taSklPar;
    if (!par.Active() || par.IsEmpty())
        return QString();
    const dataset::TField* root = par.FindField(u"ObrRoot"_s);
    return root ? root->AsString() : QString();
}

bool PickStockMovementType(const QString& caption, bool prijem, bool prevod, bool pocStav, QString& typPohybu)
{
    // Cleared first, so a cancelled choice leaves an empty code and not the caller's former one.
    typPohybu.clear();
    if (!dmS)
        return false;
    TSkladPickersQt pickers;
    return pickers.SelectFromRecordList(caption, dmS->SharedDatabase(),
                                        dmS->StockMovementTypesQuery(prijem, prevod, pocStav), typPohybu);
}

void RegisterInvoicingFormsServices()
{
    // The lambda reads the global pointer at each call, so the entry follows the window through
    // closing and reopening.
    RegisterModuleSForm(u"TfmSPrijateDokl"_s,
                        {ShowSPrijateDoklForm, [] { return static_cast<shell::TfmAbs*>(fmSPrijateDokl.data()); }});
    RegisterModuleSForm(u"TfmSVydaneDokl"_s,
                        {ShowSVydaneDoklForm, [] { return static_cast<shell::TfmAbs*>(fmSVydaneDokl.data()); }});
    // Does the lookup of OpenSFormByClassName, but answers null for a foreign class instead of
    // passing it on to the other modules.
    shell::RegisterFormDispatcher(shell::TFormModule::InvoicingWarehouse,
                                  [](const QString& className, bool open) -> shell::TfmAbs* {
                                      for (const QString& name : DispatcherClasses())
                                          if (name.compare(className, Qt::CaseInsensitive) == 0) {
                                              const TSFormEntry* entry = FindModuleSForm(name);
                                              if (!entry)
                                                  return nullptr;
                                              if (open)
                                                  entry->Show();
                                              return entry->Current ? entry->Current() : nullptr;
                                          }
                                      return nullptr;
                                  });
    shell::RegisterAgendaCommand(InvoicingAgenda("TfmSPrijateDokl"), [] { ShowSPrijateDoklForm(); });
    shell::RegisterAgendaCommand(InvoicingAgenda("TfmSVydaneDokl"), [] { ShowSVydaneDoklForm(); });
    RegisterObjednavkyForm();
    RegisterEDataForm();
    RegisterEPrenosDialog();
    RegisterIntrastatForm();
    // The main menu's "Intrastat" follows the company's setting, the
    // e-shop's menu the warehouse parameter; neither opens a table.
    shell::RegisterMainCondition(u"Intrastat"_s, [] {
        // The order matters: the setting is read only after the ledger module exists and a company
        // is open.
        return ledger::dmL && ledger::dmL->IsFirmaOpen() && ledger::dmL->FirmaBool(u"Intrastat"_s);
    });
    shell::RegisterMainCondition(u"EObchod"_s, [] {
        if (!dmS || !ledger::dmL || !ledger::dmL->IsFirmaOpen())
            return false;
        const TFTable& par = dmS->taSklPar;
        if (!par.Active() || par.IsEmpty())
            return false;
        const dataset::TField* field = par.FindField(u"EObchod"_s);
        return field && field->AsBoolean();
    });
    // The value lists of the Intrastat codes the transfer dialog offers.
    SetIntrastatCodeList([](const QString& fieldName) {
        QStringList items;
        if (!dmS)
            return items;
        dataset::GuardedCall([&] {
            TFTable& t = dmS->taIntra;
            if (!t.Active())
                t.Open();
            // The index is required by the call but not used here; an unknown field name leaves
            // the list empty.
            int index = -1;
            if (dataset::TField* field = t.FindField(fieldName))
                dmS->FillFieldCodeList(field, items, index);
        });
        return items;
    });
    // The agenda is captured as a QString of its own, so each opener keeps the "PF" or "VF" it was
    // registered for. The opener's second argument is ignored.
    for (const char* agenda : {"PF", "VF"})
        ledger::RegisterSourceDocumentOpener(
            QString::fromLatin1(agenda), [agenda = QString::fromLatin1(agenda)](const QString& doklad, const QString&) {
                return ShowSInvoiceByDoklad(agenda, doklad);
            });
    // A receivable or payable of an invoice offers its invoice's window.
    documents::TdmC::SetShowSInvoiceByDokladHook(ShowSInvoiceByDoklad);
    warehouse::SetSkladWindowHooks(&WindowHooks());
}

void UnregisterInvoicingFormsServices()
{
    // An empty function takes the place of each callback set at registration, so none of them runs
    // after the module is shut down. Whatever is added to the registration needs its counterpart
    // here.
    shell::RegisterFormDispatcher(shell::TFormModule::InvoicingWarehouse, {});
    shell::RegisterAgendaCommand(InvoicingAgenda("TfmSPrijateDokl"), {});
    shell::RegisterAgendaCommand(InvoicingAgenda("TfmSVydaneDokl"), {});
    for (const char* agenda : {"PF", "VF"})
        ledger::RegisterSourceDocumentOpener(QString::fromLatin1(agenda), {});
    documents::TdmC::SetShowSInvoiceByDokladHook({});
    // Removed only when the hooks are still this module's own; hooks set by someone else since
    // then stay.
    if (warehouse::SkladWindowHooks() == &WindowHooks())
        warehouse::SetSkladWindowHooks(nullptr);
    RegisterModuleSForm(u"TfmSPrijateDokl"_s, {});
    RegisterModuleSForm(u"TfmSVydaneDokl"_s, {});
    UnregisterObjednavkyForm();
    UnregisterEDataForm();
    UnregisterEPrenosDialog();
    UnregisterIntrastatForm();
    shell::RegisterMainCondition(u"Intrastat"_s, {});
    shell::RegisterMainCondition(u"EObchod"_s, {});
    SetIntrastatCodeList({});
}

void ReopenSFormsAtStartUp(const TExIniFile& ini)
{
    if (!dmS || !ledger::dmL || !ledger::dmL->IsFirmaOpen())
        return;
    for (const QString& name : StartUpClasses()) {
        const TSFormEntry* entry = FindModuleSForm(name);
        if (!entry)
            continue;
        // Holds a window that is already open, or null. The lambda opens the window and returns
        // the instance afterwards, which is null when the window was refused.
        QPointer<shell::TfmAbs> holder = entry->Current ? entry->Current() : nullptr;
        shell::RestoreStartupForm(ini, name, holder, true, [entry] {
            entry->Show();
            return entry->Current ? entry->Current() : nullptr;
        });
    }
}

}  // namespace pelorn::invoicing::forms
