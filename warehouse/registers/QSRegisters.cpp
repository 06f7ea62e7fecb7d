/*
 * Provides the windows of the warehouse code lists and connects them, together with the movements
 * window and the Intrastat wizard, to the program's commands. A code list is a thin class over
 * TfmSAbsRegister, which gets a table and a source of the data module and binds them to the grid
 * in FormCreate. The Show functions keep one window of each kind through a global pointer.
 * Registration and its undoing walk the same list, Entries, so a window added there is both
 * connected and released.
 */
#include "warehouse/registers/QSRegisters.h"
#include "warehouse/registers/QSStockReports.h"

#include "data/QboAccessRights.h"
#include "foundation/FDBTable.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBGrids.h"
#include "invoicing/data/DataModS.h"
#include "invoicing/data/QSAgendas.h"
#include "invoicing/forms/QSFormServices.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"
#include "framework/QMainCommandRegistry.h"
#include "warehouse/data/QSAgendas.h"
#include "warehouse/registers/QSIntrastatPruv.h"
#include "warehouse/registers/QSPohyb.h"

#include <QHeaderView>

#include <cstring>
#include <stdexcept>

namespace pelorn::warehouse::registers {

using namespace Qt::Literals::StringLiterals;

// These pointers become null by themselves when their window is destroyed, which is what lets
// ShowRegister test them.
QPointer<TfmSklady> fmSklady;
QPointer<TfmSkupiny> fmSkupiny;
QPointer<TfmTypyPohybu> fmTypyPohybu;
QPointer<TfmSVyrobniCisla> fmSVyrobniCisla;
QPointer<TfmKodyIntra> fmKodyIntra;
QPointer<TfmEVyrobci> fmEVyrobci;
QPointer<TfmESkupiny> fmESkupiny;

namespace {

// The constructors below call this while their base's arguments are evaluated, so a missing module
// stops the creation before any part of the window is built. ShowRegister catches only EAbort and
// lets this exception through.
invoicing::TdmS& Module()
{
    if (!invoicing::dmS)
        throw std::logic_error("Skladové seznamy: chybí datový modul fakturace a skladu");
    return *invoicing::dmS;
}

// Returns true when the window already existed and was brought forward, false when it was created
// or its creation refused. A refusal leaves the pointer as it was, null, so the next call starts
// again.
template <class T>
bool ShowRegister(QPointer<T>& form)
{
    if (form) {
        form->ShowAndActivate();
        return true;
    }
    TWaitCursorScope wait;
    try {
        form = shell::CreateForm<T>();
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    }
    return false;
}

}  // namespace

TfmSAbsRegister::TfmSAbsRegister(int entity, TFTable& table, dataset::TDataSource& source, QWidget* parent)
    : TfmAbsDb(parent), m_entity(entity), m_table(table), m_source(source)
{
}

// An entity of 0 or less means a register without an access entity.
void TfmSAbsRegister::InitAccessEntity() { m_accessEntity = m_entity > 0 ? data::FindAccessEntity(m_entity) : nullptr; }

// The source and the columns are set before the base's FormCreate, in the same order as in the
// movements window.
void TfmSAbsRegister::FormCreate()
{
    AddDataSource(&m_source);
    fiMaster().SetDataSource(&m_source);
    FDBGrid1()->SetDataSource(&m_source);
    FDBGrid1()->SetFieldsInfo(&fiMaster());
    // The table is the module's and may already be open; it is opened only when it is not.
    if (!m_table.Active())
        m_table.Open();
    ApplyGridColumns();
    TfmAbsDb::FormCreate();
}

void TfmSAbsRegister::ApplyGridColumns() { ShowGridColumns(FDBGrid1(), m_columns); }

QStringList TfmSAbsRegister::VisibleColumnFields() const { return GridColumnFields(FDBGrid1()); }

// --- the five windows -------------------------------------------------------------------

TfmSklady::TfmSklady(QWidget* parent)
    : TfmSAbsRegister(kEntitySkladoveSeznamy, Module().taSklady, Module().dsSklady, parent)
{
    setObjectName(u"fmSklady"_s);
    setWindowTitle(u"Seznam skladů"_s);
    SetGridColumns({u"Sklad"_s, u"Nazev"_s});
}

void TfmSklady::DataStateChanged(dataset::TDataSource* source)
{
    TfmSAbsRegister::DataStateChanged(source);
    // Only the return to browsing is announced, for instance after a post or a cancel. The start
    // of an edit or insert is not, so a half-typed warehouse does not rebuild the trees.
    if (Table().State() == dataset::TDataSetState::dsBrowse)
        NotifyNavigatorForms(&Table());
}

void TfmSklady::RefreshDependentForms(dataset::TDataSet* dataSet)
{
    TfmSAbsRegister::RefreshDependentForms(dataSet);
    // Announced here whatever the table's state, unlike in DataStateChanged.
    NotifyNavigatorForms(&Table());
}

TfmSkupiny::TfmSkupiny(QWidget* parent)
    : TfmSAbsRegister(kEntitySkladoveSeznamy, Module().taSkupiny, Module().dsSkupiny, parent)
{
    setObjectName(u"fmSkupiny"_s);
    setWindowTitle(u"Skladové skupiny"_s);
    SetGridColumns({u"Skupina"_s, u"Poznamka"_s});
}

TfmTypyPohybu::TfmTypyPohybu(QWidget* parent)
    : TfmSAbsRegister(kEntitySkladoveSeznamy, Module().taTypyPoh, Module().dsTypyPoh, parent)
{
    setObjectName(u"fmTypyPohybu"_s);
    setWindowTitle(u"Typy skladových pohybů"_s);
    SetGridColumns({u"TypPohybu"_s, u"Nazev"_s, u"PocStav"_s, u"Prijem"_s, u"Ucet"_s, u"Prevod"_s});
}

TfmSVyrobniCisla::TfmSVyrobniCisla(QWidget* parent)
    : TfmSAbsRegister(kEntitySkladoveSeznamy, Module().taVyrCis, Module().dsVyrCis, parent)
{
    setObjectName(u"fmSVyrobniCisla"_s);
    setWindowTitle(u"Seznam výrobních čísel"_s);
    SetGridColumns({u"Sklad"_s, u"PolozkaSkladu"_s, u"DatumP"_s, u"AgendaP"_s, u"DokladP"_s, u"KlicPolP"_s,
                    u"ZarukaDoP"_s, u"VyrCislo"_s, u"DatumV"_s, u"AgendaV"_s, u"DokladV"_s, u"KlicPolV"_s,
                    u"ZarukaDoV"_s});
}

void TfmSVyrobniCisla::DataStateChanged(dataset::TDataSource* source)
{
    // The record commands follow the state as in the other code lists.
    TfmSAbsRegister::DataStateChanged(source);
    // Announces this window's own table. A navigator that answers only to the warehouses table, as
    // the one of TfmSPohyb does, ignores it.
    if (Table().State() == dataset::TDataSetState::dsBrowse)
        NotifyNavigatorForms(&Table());
}

void TfmSVyrobniCisla::RefreshDependentForms(dataset::TDataSet* dataSet)
{
    TfmSAbsRegister::RefreshDependentForms(dataSet);
    NotifyNavigatorForms(&Table());
}

// Its access is governed by an entity of its own and not by the one shared by the other code lists
// here. It names no columns, so ApplyGridColumns works with the list the base starts with.
TfmKodyIntra::TfmKodyIntra(QWidget* parent)
    : TfmSAbsRegister(kEntityKodyIntrastatu, Module().taKodyKN, Module().dsKodyKN, parent)
{
    setObjectName(u"fmKodyIntra"_s);
    setWindowTitle(u"Seznam kódů zboží pro Intrastat"_s);
}

TfmEVyrobci::TfmEVyrobci(QWidget* parent)
    : TfmSAbsRegister(kEntitySkladoveSeznamy, Module().taEVyrobci, Module().dsEVyrobci, parent)
{
    setObjectName(u"fmEVyrobci"_s);
    setWindowTitle(u"Výrobci"_s);
    SetGridColumns({u"Vyrobce"_s});
}

TfmESkupiny::TfmESkupiny(QWidget* parent)
    : TfmSAbsRegister(kEntitySkladoveSeznamy, Module().taEOddeleni, Module().dsEOddeleni, parent)
{
    setObjectName(u"fmESkupiny"_s);
    setWindowTitle(u"Oddělení E-obchodu"_s);
    SetGridColumns({u"Oddeleni"_s});
}

// Plain functions without parameters, so that their addresses fit the show member of
// TRegisterEntry.
bool ShowSkladyForm() { return ShowRegister(fmSklady); }
bool ShowSkupinyForm() { return ShowRegister(fmSkupiny); }
bool ShowTypyPohybuForm() { return ShowRegister(fmTypyPohybu); }
bool ShowSVyrobniCislaForm() { return ShowRegister(fmSVyrobniCisla); }
bool ShowKodyIntraForm() { return ShowRegister(fmKodyIntra); }
bool ShowEVyrobciForm() { return ShowRegister(fmEVyrobci); }
bool ShowESkupinyForm() { return ShowRegister(fmESkupiny); }

// --- registration -------------------------------------------------------------------------

namespace {

// One window as the program's commands see it. The class name is also the key to its agenda
// declaration and has to equal the declaration's FormClass exactly, including case.
struct TRegisterEntry {
    const char* className;
    const char* command;  // the main-window command, or null
    bool (*show)();
    // A function and not a stored pointer, because the window comes and goes: each call reads the
    // global pointer anew and gives null while the window is closed.
    std::function<shell::TfmAbs*()> current;
    bool dispatched;  // found by the module's dispatcher by its class name
};

const std::vector<TRegisterEntry>& Entries()
{
    // Built at the first call and kept to the end of the program, so the references handed out
    // stay valid.
    static const std::vector<TRegisterEntry> entries = {
        {"TfmSklady", "miSSeznamSkladu", ShowSkladyForm, [] { return static_cast<shell::TfmAbs*>(fmSklady.data()); },
         true},
        {"TfmSkupiny", "miSSkupinyPol", ShowSkupinyForm, [] { return static_cast<shell::TfmAbs*>(fmSkupiny.data()); },
         true},
        {"TfmTypyPohybu", "miSTypyPohybu", ShowTypyPohybuForm,
         [] { return static_cast<shell::TfmAbs*>(fmTypyPohybu.data()); }, true},
        {"TfmSVyrobniCisla", "miSVyrobniCisla", ShowSVyrobniCislaForm,
         [] { return static_cast<shell::TfmAbs*>(fmSVyrobniCisla.data()); }, false},
        {"TfmKodyIntra", "miKodyZboziIntra", ShowKodyIntraForm,
         [] { return static_cast<shell::TfmAbs*>(fmKodyIntra.data()); }, true},
        {"TfmEVyrobci", "miEVyrobci", ShowEVyrobciForm, [] { return static_cast<shell::TfmAbs*>(fmEVyrobci.data()); },
         true},
        {"TfmESkupiny", "miEOddeleni", ShowESkupinyForm, [] { return static_cast<shell::TfmAbs*>(fmESkupiny.data()); },
         true},
        {"TfmSPohyb", "miSPohyby", ShowSPohybForm, [] { return static_cast<shell::TfmAbs*>(fmSPohyb.data()); }, false},
        {"TfmSIntrastatPruv", "miPruvIntrastat", ShowSIntrastatPruvForm,
         [] { return static_cast<shell::TfmAbs*>(fmSIntrastatPruv.data()); }, false},
    };
    return entries;
}

// The declaration of a register window, when its module declares one.
const data::TAgendaDef* DeclarationOf(const char* className)
{
    // The warehouse's declarations are searched before the invoicing ones and the first match
    // wins. Null tells the callers to use the plain command name.
    for (const TSAgenda& agenda : WarehouseAgendas())
        if (std::strcmp(agenda.Def.FormClass, className) == 0)
            return &agenda.Def;
    for (const invoicing::TSInvoicingAgenda& agenda : invoicing::InvoicingAgendas())
        if (std::strcmp(agenda.Def.FormClass, className) == 0)
            return &agenda.Def;
    return nullptr;
}

}  // namespace

void RegisterWarehouseRegisters()
{
    RegisterStockReportTypes();
    for (const TRegisterEntry& e : Entries()) {
        // The entries not dispatched, such as TfmSPohyb, are reached through their command alone.
        if (e.dispatched)
            invoicing::forms::RegisterModuleSForm(QString::fromLatin1(e.className), {e.show, e.current});
        if (e.command) {
            // Copied to a local because a lambda can capture a variable but not a member of e. The
            // result of the Show function is dropped.
            bool (*show)() = e.show;
            // For a declared window the agenda is registered and the text of e.command is not
            // used; it serves only as the sign that there is a command. Changing it in the list
            // therefore has an effect only for a window without a declaration.
            if (const data::TAgendaDef* agenda = DeclarationOf(e.className))
                shell::RegisterAgendaCommand(*agenda, [show] { show(); });
            else
                shell::RegisterMainCommand(QString::fromLatin1(e.command), [show] { show(); });
        }
    }
}

// Puts empty handlers in the places filled by RegisterWarehouseRegisters. It has to choose between
// agenda and plain command in the same way, so a change of that choice belongs in both functions.
void UnregisterWarehouseRegisters()
{
    for (const TRegisterEntry& e : Entries()) {
        if (e.dispatched)
            invoicing::forms::RegisterModuleSForm(QString::fromLatin1(e.className), {});
        // An entry without a command gives a null agenda and then fails the second test too, so
        // nothing is registered for it.
        if (const data::TAgendaDef* agenda = e.command ? DeclarationOf(e.className) : nullptr)
            shell::RegisterAgendaCommand(*agenda, {});
        else if (e.command)
            shell::RegisterMainCommand(QString::fromLatin1(e.command), {});
    }
}

}  // namespace pelorn::warehouse::registers
