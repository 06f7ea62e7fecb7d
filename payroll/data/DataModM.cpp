// The frame of the payroll data module: its tables and their links, opening
// and closing with the company, the key generators, the notifiers, the text
// entry the payroll tables share and the checks of pending edits.
#include "payroll/data/DataModM.h"

#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "data/QGNotify.h"
#include "foundation/FDateUtils.h"
#include "foundation/FErrors.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FRounding.h"
#include "ledger/data/DataModL.h"
#include "payroll/data/QMAgendas.h"
#include "payroll/data/QMChecks.h"
#include "payroll/data/QMDefaults.h"
#include "payroll/data/QMReaders.h"
#include "platform/dataset/DisplayFormat.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"

#include <stdexcept>

namespace pelorn::payroll {

using dataset::TDataSet;
using dataset::TField;
using dataset::TFieldType;
using namespace Qt::Literals::StringLiterals;

// Points to the first module constructed and is cleared when that one is destroyed; a further
// instance leaves it alone.
TdmM* dmM = nullptr;

// The tables are named, linked and registered before any rule is attached to them. The checks have
// to be in place before the tables open, because BindFieldHandlers binds validation only for
// tables that have an entry in m_fieldChecks by then.
TdmM::TdmM(ledger::TdmL& ledger) : m_ledger(ledger)
{
    SetUpComponents();
    InstallParameterRules();
    InstallRegisterRules();
    InstallEmployeeRules();
    InstallWageTotalRules();
    InstallZamestRecordRules();
    InstallWageRecordRules();
    InstallWageDetailRules();
    InstallSoubehRules();
    InstallWageCreation();
    // The agendas name their tables as pointers to members, which are resolved against this
    // instance to give each table the access entity of its agenda.
    for (const TMAgenda& agenda : PayrollAgendas())
        for (TFTable TdmM::*table : agenda.Tables)
            SetAccessEntity(this->*table, agenda.Def.Entity);
    for (TFTable* t : Tables()) {
        data::Rules(*t).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) { BindFieldHandlers(ds); });
        // The record check attached to the table runs before its post.
        data::Rules(*t).Before(data::TSaveOp::Post, [this, t](TDataSet&) { RunRecordCheck(*t); });
    }
    InstallPayrollChecks(*this);
    // A new absence row takes the employee's sickness average.
    data::Rules(taMz2Neodpr).On(data::TRecordEvent::NewRecord, [this](TDataSet& ds) {
        TField* prumDav = ds.FieldByName(u"PrumDav"_s);
        prumDav->SetValue(Mz2NeodprDefaultValue(*this, prumDav));
    });
    InstallWageComputeRules();
    Create();
    // One notifier per data source; the yearly bases have none.
    for (dataset::TDataSource* source : DataSources())
        if (source != &dsZa2RocVz)
            m_notify.push_back(std::make_unique<data::TNotifyEvents>(*source));
    // The ledger changes or deletes no kind or account the payroll rows
    // name; a place that cannot be looked into counts as using it.
    m_ledger.RegisterValueUse(this,
                              [this](ledger::TdmL::TLedgerValue what, const QString& value, QStringList& unchecked) {
                                  QStringList places;
                                  // For a series the payroll reports no use at all, without
                                  // looking into the data.
                                  if (what == ledger::TdmL::TLedgerValue::Series)
                                      return places;
                                  try {
                                      if (what == ledger::TdmL::TLedgerValue::Kind)
                                          DruhPouzitiMzdy(SharedDb(), value, places);
                                      else
                                          UctyPouzitiMzdy(SharedDb(), value, places);
                                  } catch (const std::exception&) {
                                      // Anything found before the failure is replaced by the
                                      // single entry "Mzdy". The same entry goes into unchecked,
                                      // so the ledger can tell a search that failed from a use
                                      // that was found.
                                      places = QStringList{u"Mzdy"_s};
                                      unchecked << places;
                                  }
                                  return places;
                              });
    // Without program parameters the option stays off; the first test also guards the null
    // pointer.
    m_soubehEnabled = data::PrgParam && data::PrgParam->SoubehMezd();
    m_confirmWageDelete = true;
    if (!dmM)
        dmM = this;
}

TdmM::~TdmM()
{
    // The global pointer and the ledger's callback go first, because both lead into this object
    // and must not be followed while it is being taken down. The notifiers are bound to the data
    // sources and are released only after the tables have closed.
    if (dmM == this)
        dmM = nullptr;
    m_ledger.UnregisterValueUse(this);
    CloseData();
    m_notify.clear();
}

void TdmM::SetUpComponents()
{
    // One row describes one table: its objects, the component name, the stored table's name and
    // the label for users. The labels contain Czech letters, which is why the texts are converted
    // from UTF-8 below.
    struct Def {
        TFTable* table;
        dataset::TDataSource* source;
        const char* component;
        const char* tableName;
        const char* label;
    };
    // Registered in the order the tables open.
    const Def defs[] = {
        {&taMParZpr, &dsMParZpr, "taMParZpr", "MPARZPR.DB", "Parametry zpracování mezd"},
        {&taMParUct, &dsMParUct, "taMParUct", "MPARUCT.DB", "Parametry účtování mezd"},
        {&taFunkce, &dsFunkce, "taFunkce", "MFUNKCE.DB", "Funkce"},
        {&taOdvody, &dsOdvody, "taOdvody", "MODVODY.DB", "Kategorie pracovníků"},
        {&taPlankal, &dsPlankal, "taPlankal", "MPLANKAL.DB", "Plánovací kalendář"},
        {&taPlatidl, &dsPlatidl, "taPlatidl", "MPLATIDL.DB", "Platidla"},
        {&taPojist, &dsPojist, "taPojist", "MPOJIST.DB", "Zdravotní pojišťovny"},
        {&taPrace, &dsPrace, "taPrace", "MPRACE.DB", "Číselník prací"},
        {&taPracov, &dsPracov, "taPracov", "MPRACOV.DB", "Pracoviště"},
        {&taStav, &dsStav, "taStav", "MSTAV.DB", "Rodinné stavy"},
        {&taPlTridy, &dsPlTridy, "taPlTridy", "MTRIDY.DB", "Platové tarifní třídy"},
        {&taVzdel, &dsVzdel, "taVzdel", "MVZDEL.DB", "Číselník vzdělání"},
        {&taSkladby, &dsSkladby, "taSkladby", "MSKLADBY.DB", "Číselník skladeb"},
        {&taZamest, &dsZamest, "taZamest", "MZAMEST.DB", "Personalistika"},
        {&taZa2Deti, &dsZa2Deti, "taZa2Deti", "MDETI.DB", "Děti"},
        {&taZa2Dovol, &dsZa2Dovol, "taZa2Dovol", "MDOVOL.DB", "Dovolená"},
        {&taZa2Prijm, &dsZa2Prijm, "taZa2Prijm", "MPRIJM.DB", "Předchozí příjmení"},
        {&taZa2OpSloz, &dsZa2OpSloz, "taZa2OpSloz", "MOPSLOZ.DB", "Opakované složky mzdy"},
        {&taZa2OpSr, &dsZa2OpSr, "taZa2OpSr", "MOPSR.DB", "Opakované srážky"},
        {&taZa2OpNezdC, &dsZa2OpNezdC, "taZa2OpNezdC", "MOPNEZDC.DB", "Opakované slevy a nezdanitelné částky"},
        {&taZa2Nesch, &dsZa2Nesch, "taZa2Nesch", "MNESCH.DB", "Historie nepřítomností"},
        {&taZa2ArMz, &dsZa2ArMz, "taZa2ArMz", "MARMZ.DB", "Archiv mezd"},
        {&taZa2RocVz, &dsZa2RocVz, "taZa2RocVz", "MROCVZ.DB", "Roční vyměřovací základy"},
        {&taDoch, &dsDoch, "taDoch", "MDOCH.DB", "Docházka"},
        {&taMzdy, &dsMzdy, "taMzdy", "MMZDY.DB", "Měsíční mzdy"},
        {&taMz2Neodpr, &dsMz2Neodpr, "taMz2Neodpr", "MNEODPR.DB", "Nepřítomnosti"},
        {&taMz2Davky, &dsMz2Davky, "taMz2Davky", "MDAVKY.DB", "Dávky"},
        {&taMz2Vykaz, &dsMz2Vykaz, "taMz2Vykaz", "MVYKAZ.DB", "Výkaz práce"},
        {&taMz2Srazky, &dsMz2Srazky, "taMz2Srazky", "MSRAZKY.DB", "Srážky"},
        {&taMz2Pripl, &dsMz2Pripl, "taMz2Pripl", "MPRIPL.DB", "Příplatky"},
        {&taMz2Nahr, &dsMz2Nahr, "taMz2Nahr", "MNAHR.DB", "Náhrady"},
        {&taMz2Slozky, &dsMz2Slozky, "taMz2Slozky", "MSLOZKY.DB", "Složky mzdy"},
        {&taMz2NezdC, &dsMz2NezdC, "taMz2NezdC", "MNEZDC.DB", "Slevy a nezdanitelné částky"},
    };
    // The registration order also governs closing, since CloseData walks it backwards. A new
    // detail table therefore belongs after its master, as taZa2Deti stands after taZamest and
    // taMz2Neodpr after taMzdy.
    for (const Def& d : defs) {
        d.table->SetName(QString::fromUtf8(d.component));
        d.table->SetTableName(QString::fromUtf8(d.tableName));
        d.table->SetDisplayLabel(QString::fromUtf8(d.label));
        d.source->SetDataSet(d.table);
        RegisterDataSet(d.table, data::TModuleDb::Shared);
        RegisterDataSource(d.source);
    }
    taSkladby.SetIndexName(u"ixDleDruhu"_s);
    // The index on Prac and the master field Prac tie each detail to the employee current in
    // taZamest, so these tables show only that employee's rows.
    for (TFTable* detail : EmployeeDetailTables()) {
        detail->SetIndexFieldNames(u"Prac"_s);
        detail->SetMasterSource(&dsZamest);
        detail->SetMasterFields(u"Prac"_s);
    }
    // The wage details are tied in the same way to the current row of taMzdy, but through a named
    // index: ixKlicMzdy selects the detail's side of the link, while Klic is the field on the
    // wage's side.
    for (TFTable* detail : WageDetailTables()) {
        detail->SetIndexName(u"ixKlicMzdy"_s);
        detail->SetMasterSource(&dsMzdy);
        detail->SetMasterFields(u"Klic"_s);
    }
    taDoch.SetIndexName(u"DlePrac"_s);
}

// SetUpComponents links whatever is listed here to dsZamest, so a table added to the list needs a
// Prac field as well as its own row among the definitions.
std::vector<TFTable*> TdmM::EmployeeDetailTables()
{
    return {&taZa2Deti,    &taZa2Dovol, &taZa2Prijm, &taZa2OpSloz, &taZa2OpSr,
            &taZa2OpNezdC, &taZa2Nesch, &taZa2ArMz,  &taZa2RocVz};
}

// Tables listed here are linked to dsMzdy by SetUpComponents and must have an index named
// ixKlicMzdy.
std::vector<TFTable*> TdmM::WageDetailTables()
{
    return {&taMz2Neodpr, &taMz2Davky, &taMz2Vykaz, &taMz2Srazky, &taMz2Pripl, &taMz2Nahr, &taMz2Slozky, &taMz2NezdC};
}

// Opens the tables, brings the key generators into step with the stored rows and then puts the
// parameter rows in order. If the generator table has no open database, the middle step is skipped
// and the rest still runs.
void TdmM::OpenTables()
{
    for (TFTable* t : Tables())
        OpenTable(*t);
    // The keys of the keyed tables continue after the rows stored (a
    // restored or imported table may stand ahead of its generator).
    if (data::dmLsys && data::dmLsys->taKlice.Database() && data::dmLsys->taKlice.Database()->isOpen())
        for (TFTable* table :
             {&taZa2OpNezdC, &taZa2Nesch, &taZa2ArMz, &taZa2OpSloz, &taZa2OpSr, &taDoch, &taMzdy, &taMz2Vykaz,
              &taMz2Neodpr, &taMz2NezdC, &taMz2Nahr, &taMz2Pripl, &taMz2Slozky, &taMz2Davky, &taMz2Srazky})
            data::dmLsys->SyncKeyGenerator(table);
    // Both calls work on stored rows, so they come after the tables are open.
    KeepSingleParZprRow();
    MergeMissingPostingRows();
    m_newWagePending = false;
}

void TdmM::CloseData()
{
    // The wage details first, the parameters last: the reverse of opening.
    const std::vector<TDataSet*>& sets = DataSets();
    for (auto it = sets.rbegin(); it != sets.rend(); ++it) {
        TDataSet* ds = *it;
        // Skipping closed tables makes a repeated call harmless, for instance when the destructor
        // runs after the company has already been closed.
        if (!ds->Active())
            continue;
        // An edit in progress is discarded, not posted. A caller that must not lose it has to ask
        // CheckEmployeeEditsPending or CheckWageEditsPending beforehand.
        ds->Cancel();
        ds->Close();
    }
    TdmAbsSL::CloseData();
}

void TdmM::SetTableConfirmations(bool confirmPost, bool confirmDelete)
{
    // This loop also sets taMParUct, so the exception for that table has to follow it; placed
    // before, it would be overwritten.
    for (TFTable* t : Tables()) {
        t->SetConfirmUsrPost(confirmPost);
        t->SetConfirmUsrDelete(confirmDelete);
    }
    // The posting rows are never deleted, so never asked about.
    taMParUct.SetConfirmUsrDelete(false);
}

// The first payroll table stands for the whole set. It opens first and closes last, so this can
// already be true while later tables are still being opened.
bool TdmM::IsFirmaOpen() const { return taMParZpr.Active() && m_ledger.IsFirmaOpen(); }

// Returns a usable reference or throws, so callers need no null check. The ledger's value-use
// callback relies on this: with no company open the exception marks the payroll as unchecked.
db::Database& TdmM::SharedDb() const
{
    db::Database* database = dbS();
    if (!database || !database->isOpen())
        throw dataset::EDatabaseError(u"Data mezd nejsou otevřena (není otevřena žádná firma)."_s);
    return *database;
}

// Finds the notifier by the address of its data source. Asking for dsZa2RocVz, which has none,
// ends in the exception, as does a source from another module.
data::TNotifyEvents& TdmM::Notify(const dataset::TDataSource& source) const
{
    for (const auto& n : m_notify)
        if (&n->DataSource() == &source)
            return *n;
    throw std::logic_error("TdmM::Notify: zdroj dat nema oznamovani");
}

// --- pending edits ------------------------------------------------------------------------------

bool TdmM::CollectEmployeeEditingTables(QString& names)
{
    // Cleared before the first return, so a caller never sees names left over from an earlier
    // call.
    names.clear();
    if (!IsFirmaOpen())
        return false;
    // Inside the loop the call stands before "|| any" on purpose: the other way round, evaluation
    // would stop at the first table being edited and the remaining names would be missing from the
    // message.
    bool any = false;
    for (TFTable* t : {&taZamest, &taZa2Dovol, &taZa2RocVz, &taZa2OpSr, &taZa2OpSloz, &taZa2OpNezdC, &taZa2Nesch,
                       &taZa2ArMz, &taZa2Deti})
        any = data::CollectEditingTable(*t, names) || any;
    return any;
}

bool TdmM::CollectWageEditingTables(QString& names)
{
    names.clear();
    if (!IsFirmaOpen())
        return false;
    // The wage row itself is asked along with its details, because either can hold an unsaved
    // edit.
    bool any = data::CollectEditingTable(taMzdy, names);
    for (TFTable* t :
         {&taMz2Srazky, &taMz2Neodpr, &taMz2Davky, &taMz2Vykaz, &taMz2Pripl, &taMz2Nahr, &taMz2Slozky, &taMz2NezdC})
        any = data::CollectEditingTable(*t, names) || any;
    return any;
}

void TdmM::CheckEditsPendingBox(const QString& names)
{
    MsgBoxError(
        QString(),
        u"Požadovanou operaci nelze provést, protože potřebné seznamy nebo agendy [%1] obsahují rozpracované "
        "a neuložené záznamy. Uložte rozpracované záznamy a pak zopakujte požadovanou operaci znovu."_s.arg(names));
}

// True means that the caller must stop; the user has already been shown which tables hold unsaved
// rows. With no company open it returns false and shows nothing.
bool TdmM::CheckEmployeeEditsPending()
{
    QString names;
    if (!CollectEmployeeEditingTables(names))
        return false;
    CheckEditsPendingBox(names);
    return true;
}

// The counterpart for the wage and its details, with the same meaning of the result: true after
// the message has been shown, false when the operation may go on.
bool TdmM::CheckWageEditsPending()
{
    QString names;
    if (!CollectWageEditingTables(names))
        return false;
    CheckEditsPendingBox(names);
    return true;
}

// --- text entry ---------------------------------------------------------------------------------

void TdmM::FloatSetText(TField& field, const QString& text)
{
    // The display format decides both what blank text means and how the number is rounded. Without
    // a format, blank text becomes 0.0 and a number is stored as typed; with one, blank text
    // empties the field to null.
    const QString format = field.DisplayFormat();
    if (format.isEmpty()) {
        if (text.trimmed().isEmpty()) {
            field.SetValue(0.0);
            return;
        }
        const std::optional<double> value = dataset::ParseFloatText(text);
        if (!value)
            throw EConvertError(u"'%1' není platná číselná hodnota"_s.arg(text.trimmed()));
        field.SetValue(*value);
        return;
    }
    if (text.trimmed().isEmpty()) {
        field.SetValue(QVariant());
        return;
    }
    const std::optional<double> value = dataset::ParseFloatText(text);
    if (!value)
        throw EConvertError(u"'%1' není platná číselná hodnota"_s.arg(text.trimmed()));
    // The decimals are the "0" digits after the format's first ".".
    int decimals = 0;
    // For ",0.000" the count is 3, for ",0" there is no point and it stays 0. Optional "#" digits
    // do not count, so "0.0#" gives 1.
    const qsizetype point = format.indexOf(u'.');
    if (point >= 0)
        for (qsizetype i = point + 1; i < format.size(); ++i)
            if (format.at(i) == u'0')
                ++decimals;
    // RoundEx takes the power of ten to round to, hence the minus sign: with three decimals it
    // gets -3, and 12.34567 is stored as 12.346.
    field.SetValue(RoundEx(-decimals, *value));
}

// Only the case changes; blanks around the code are stored as typed.
void TdmM::UpCaseText(TField& field, const QString& text) { field.SetValue(text.toUpper()); }

void TdmM::DatumSetText(TField& field, const QString& text)
{
    field.SetValue(DateEntryToVariant(text, QDate::currentDate()));
}

namespace {

// The numbers the program keeps (keys, note keys, the creator) are never typed.
bool IsKeptNumber(const QString& name)
{
    // Names are compared exactly, including case. Being listed only keeps FloatSetText off a float
    // field; it does not make the field read-only.
    static const QStringList kept{u"Klic"_s, u"KlicMzdy"_s, u"UID"_s, u"CisPozn"_s, u"Rok"_s, u"Mesic"_s};
    return kept.contains(name);
}

// The coded fields whose typed text is stored upper-cased: the codes of the
// payroll's code lists and the keys of its registers. Personal numbers,
// insurer codes (partner codes of the address book) and the ledger's codes
// are stored as typed.
bool IsCodeField(const QString& table, const QString& name)
{
    // These names are treated as codes in whichever table they occur, so a new field that reuses
    // one of them gets upper-cased too.
    static const QStringList anywhere{u"Skladba"_s,    u"DruhSkladby"_s,   u"TypSkladby"_s,  u"Odvod"_s,    u"Funkce"_s,
                                      u"Pracoviste"_s, u"ZdrPoj"_s,        u"SocPoj"_s,      u"Nem"_s,      u"ZPS"_s,
                                      u"ZPKodZmeny"_s, u"PracPravVztah"_s, u"DuchodDruh"_s,  u"ZpAUMD"_s,   u"ZpAUD"_s,
                                      u"TypDan"_s,     u"Stav"_s,          u"RodinnyStav"_s, u"Vzdelani"_s, u"Trida"_s,
                                      u"Prace"_s,      u"KodZP"_s};
    if (anywhere.contains(name))
        return true;
    // Typ is too general a name for the list above, so it counts as a code in two tables only. The
    // comparison expects the table name in upper case, as BindFieldHandlers passes it.
    return name == u"Typ"_s && (table == u"MOPNEZDC.DB"_s || table == u"MNEZDC.DB"_s);
}

}  // namespace

void TdmM::BindFieldHandlers(TDataSet& ds)
{
    // A data set that is not a TFTable gets an empty table name; it still receives the general
    // text handlers, but neither the Typ rule nor a field check.
    const auto* table = dynamic_cast<const TFTable*>(&ds);
    const QString tableName = table ? table->TableName().toUpper() : QString();
    for (int i = 0; i < ds.FieldCount(); ++i) {
        TField* field = ds.Fields(i);
        // Only stored fields are bound, and a handler already present is kept. This lets a rule
        // set its own entry handler earlier, and makes it harmless to run again at the next
        // opening.
        if (field->FieldKind() != dataset::TFieldKind::fkData || field->OnSetText)
            continue;
        const TFieldType type = field->DataType();
        if (type == TFieldType::ftDate)
            field->OnSetText = DatumSetText;
        else if ((type == TFieldType::ftFloat || type == TFieldType::ftCurrency) && !IsKeptNumber(field->FieldName()))
            field->OnSetText = FloatSetText;
        else if (type == TFieldType::ftString && IsCodeField(tableName, field->FieldName()))
            field->OnSetText = UpCaseText;
    }
    // The field check attached to the table runs when a field is changed.
    if (table && m_fieldChecks.count(table))
        for (int i = 0; i < ds.FieldCount(); ++i) {
            // The handler looks up the check through the table when it runs; an OnValidate that is
            // already set stays.
            TField* field = ds.Fields(i);
            if (field->FieldKind() == dataset::TFieldKind::fkData && !field->OnValidate)
                field->OnValidate = [this, table](TField& f) { RunFieldCheck(*table, f); };
        }
    // The display formats of the registers' numbers and times.
    const std::pair<const TFTable*, std::pair<const char*, const char*>> formats[] = {
        {&taPlatidl, {"Castka", ",0"}},      {&taPrace, {"Sazba", ",0.000"}},  {&taPlTridy, {"HodTarif", "0.00"}},
        {&taPlTridy, {"MesTarif", ",0"}},    {&taSkladby, {"Sazba", "#0.00"}}, {&taDoch, {"Prichod", "dd.mm.yyyy"}},
        {&taDoch, {"Odchod", "dd.mm.yyyy"}}, {&taDoch, {"PrichodT", "hh:nn"}}, {&taDoch, {"OdchodT", "hh:nn"}}};
    // These formats affect entry as well as display, because FloatSetText reads them when text is
    // typed: Sazba in taPrace is rounded to three decimals, Castka in taPlatidl to whole numbers,
    // and blank text in either gives null. A field that the table lacks is passed over.
    for (const auto& [owner, format] : formats)
        if (owner == &ds)
            if (TField* field = ds.FindField(QString::fromLatin1(format.first)))
                field->SetDisplayFormat(QString::fromLatin1(format.second));
    // These handlers replace whatever the general loop has bound to the same fields, as they are
    // assigned without a test.
    if (&ds == &taMParUct) {
        for (const QString& name : {u"Firma"_s, u"BaUcet"_s, u"KodBanky"_s, u"VarSym"_s, u"KonSym"_s, u"SpecSym"_s})
            if (TField* field = ds.FindField(name))
                field->OnSetText = [](TField& f, const QString& text) {
                    // The ID of the current row decides whether the field applies to that posting.
                    // If not, the typed text is ignored and the field is filled with dashes to its
                    // full width, ten of them for a size of 10.
                    const int id = f.DataSet()->FieldByName(u"ID"_s)->AsInteger();
                    if (IsPostingFieldNotApplicable(id, f.FieldName()))
                        f.SetValue(QString(f.Size(), u'-'));
                    else
                        f.SetValue(text);
                };
    }
    // A change of year and a change of month lead to the same method, and the flag tells it which
    // of the two was changed. Assigning again at each opening replaces the handler, so it does not
    // run twice.
    if (&ds == &taMzdy) {
        if (TField* f = ds.FindField(u"Rok"_s))
            f->OnChange = [this](TField&) { WagePeriodChanged(true); };
        if (TField* f = ds.FindField(u"Mesic"_s))
            f->OnChange = [this](TField&) { WagePeriodChanged(false); };
    }
    if (&ds == &taPojist) {
        if (TField* f = ds.FindField(u"Pojistovna"_s))
            f->OnChange = [this](TField& field) { PojistovnaChange(field); };
        if (TField* f = ds.FindField(u"PSC"_s))
            f->OnChange = [this](TField& field) { PojistPscChange(field); };
    }
    // A postal code typed for an employee names the town.
    if (&ds == &taZamest)
        if (TField* f = ds.FindField(u"PSC"_s))
            f->OnChange = [this](TField& field) {
                // Clearing the postal code leaves the town as it is. Any other code sets the town
                // to its default value, replacing one typed by hand.
                if (field.AsString().trimmed().isEmpty())
                    return;
                TField* misto = field.DataSet()->FieldByName(u"Misto"_s);
                misto->SetValue(ZamestDefaultValue(*this, misto));
            };
}

}  // namespace pelorn::payroll
