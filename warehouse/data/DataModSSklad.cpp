/*
 * Wires up the datasets of the warehouse module: it binds table components to their files, links
 * details to masters, attaches event rules and calculated fields, and opens and closes the tables
 * with the company. The constructor names and registers the tables first, because rights are
 * assigned by component name through that registration; it hands the ledger a callback last, and
 * the destructor takes it back. Rules and calculated fields are handlers that run later on dataset
 * events, so they are installed before a table opens. Opening starts by adding missing indexes,
 * since some details open on a named index. The free functions cover refusals, savepoints, key
 * comparisons and two process-wide pointers to window services.
 */
#include "warehouse/data/DataModSSklad.h"

#include "warehouse/data/QCenikItemLocks.h"
#include "warehouse/data/QSAgendas.h"
#include "warehouse/data/QSkladRules.h"

#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGRegisters.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/EngineError.h"
#include "platform/db/Transaction.h"

#include <algorithm>
#include <stdexcept>

namespace pelorn::warehouse {

using dataset::TDataSet;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// Null until a window installs its hooks; SkladWindowExists takes null as "no window is open".
TSkladWindowHooks* g_windowHooks = nullptr;  // not owned
TSkladPickers* g_pickers = nullptr;          // not owned

QString FieldText(const TDataSet& ds, const QString& name) { return ds.FieldByName(name)->AsString(); }
double FieldFloat(const TDataSet& ds, const QString& name) { return ds.FieldByName(name)->AsFloat(); }

// The text of an item type; an item outside the stock has its own.
QString TypPolozkyText(const QString& typ)
{
    // Tested on the first letter, so a longer code beginning with Q gets this text too. It must
    // come before the general lookup, which covers the stock types.
    if (typ.startsWith(u'Q'))
        return u"Položka mimo sklad"_s;
    return data::CenikItemKindText(typ);
}

// The width of the package's name shown with a price-list item.
constexpr int kNazevObaluSize = 45;

// Code fields keep what is typed in upper case.
void UpCaseText(TField& field, const QString& text) { field.SetValue(text.toUpper()); }

void UpCaseFields(TFTable& table, const QStringList& names)
{
    // The text rule is attached at AfterOpen, when the table's fields can be found by name. The
    // list is captured by value because the handler outlives this call, and a name the table lacks
    // is passed over without an error.
    data::Rules(table).On(data::TRecordEvent::AfterOpen, [names](TDataSet& d) {
        for (const QString& name : names)
            if (TField* field = d.FindField(name))
                field->OnSetText = UpCaseText;
    });
}

}  // namespace

TSkladWindowHooks* SetSkladWindowHooks(TSkladWindowHooks* hooks)
{
    // The previous hooks are returned so that a caller can put them back when it closes. Ownership
    // stays with the callers: whoever installed the hooks must replace them before destroying
    // them.
    TSkladWindowHooks* previous = g_windowHooks;
    g_windowHooks = hooks;
    return previous;
}

TSkladWindowHooks* SkladWindowHooks() { return g_windowHooks; }

// Hooks that do not override this answer that no control has the focus, so implementing it is
// optional.
bool TSkladWindowHooks::ControlHasFocus(const QString&, const QString&) { return false; }

bool SkladWindowExists(const QString& className) { return g_windowHooks && g_windowHooks->WindowExists(className); }

void RefuseInUnit(const QString& code, const QString& text) { dataset::TRefusal(code, text).Raise(); }

void TellAfterCommit(db::Database& database, std::function<void()> tell)
{
    // Inside a save unit the message waits for that unit's own commit. Otherwise the database
    // holds it until its outermost transaction commits, so nothing is announced that could still
    // be rolled back.
    if (dataset::TSaveUnit* unit = dataset::TSaveUnit::Current())
        unit->AfterCommit(std::move(tell));
    else
        database.runAfterOutermostCommit(std::move(tell));
}

bool TableEditing(TFTable& table)
{
    // Filled by the helper and dropped here: this form needs the yes or no and not the table's
    // name.
    QString names;
    return data::CollectEditingTable(table, names);
}

dataset::TRefusal EntryRightsRefusal(int entity, bool isNew)
{
    // An empty refusal means the entry is allowed. Entity 0 stands for a table without declared
    // rights, and a write inside a running save unit is not asked again, so cascaded writes do not
    // need the user to hold rights of their own for them.
    if (entity == 0 || dataset::TSaveUnit::Current())
        return {};
    // With nobody logged on the entry is refused, and the text names the right that was needed:
    // append for a new record, edit all for an existing one.
    if (!data::CurrentUser)
        return data::TBoUser::RightRefusal(isNew ? data::RightAppend : data::RightEditAll, entity);
    if (isNew)
        return data::CurrentUser->AppendRefusal(entity);
    // Either right is enough to change an existing record. The right to edit one's own records is
    // not considered here, as this function does not know who created the row.
    if (data::CurrentUser->HasRight(entity, data::RightFull) || data::CurrentUser->HasRight(entity, data::RightEditAll))
        return {};
    return data::TBoUser::RightRefusal(data::RightEditAll, entity);
}

bool RunInSavepointUnit(db::Database& database, const std::function<bool()>& body,
                        const std::function<void(const db::EngineError&)>& onError)
{
    // The body runs in a savepoint inside a transaction. A false answer or an engine error undoes
    // the body's writes alone, and the function then answers false. Exceptions of other types are
    // not caught: they leave before release, rollback or commit is reached.
    auto tx = database.begin();
    bool ok = false;
    {
        db::Savepoint part(database);
        try {
            ok = body();
        } catch (const db::EngineError& e) {
            // The handler runs while the savepoint is still open, so whatever it writes to this
            // database is rolled back with the body's work. It should collect the message and
            // leave storing it until later.
            onError(e);
            ok = false;
        }
        if (ok)
            part.release();
        else
            part.rollback();
    }
    // The commit follows a failed body too. The savepoint has already taken back what the body
    // did, and committing keeps the failure from undoing earlier work of an enclosing transaction.
    tx.commit();
    return ok;
}

db::SqlBuilder IndexedEquals(const QStringList& fields, const QVariantList& values)
{
    // Builds one condition per field, joined by "and". Both lists must be of equal length and in
    // matching order: the assertion checks this in debug builds only, and a shorter value list
    // would be read past its end. Empty lists give an empty condition.
    Q_ASSERT(fields.size() == values.size());
    db::SqlBuilder q;
    for (int i = 0; i < fields.size(); ++i) {
        const QVariant& v = values.at(i);
        if (i)
            q.raw(u" and "_s);
        // In SQL a comparison with null by "=" is not true for any row, so a missing value needs
        // "is null" to find rows with an empty field.
        if (!v.isValid() || v.isNull()) {
            q.ident(fields.at(i)).raw(u" is null"_s);
            continue;
        }
        // Text is compared twice. The collated test can use an index kept in the case-insensitive
        // Czech collation, and the plain test after it drops rows that differ in case. For Sklad
        // "a1" the result is: Sklad collate … = "a1" and Sklad = "a1", so a stored "A1" passes the
        // first test and fails the second.
        if (v.typeId() == QMetaType::QString)
            q.ident(fields.at(i))
                .raw(u" collate "_s + QLatin1String(db::kCollationCzechCI) + u" = "_s)
                .value(v)
                .raw(u" and "_s);
        q.ident(fields.at(i)).raw(u" = "_s).value(v);
    }
    return q;
}

QString RecordLockedText(const QString& user)
{
    return u"Záznam je blokován uživatelem : %1. Operaci nelze provést."_s.arg(user);
}

TSkladPickers* SetSkladPickers(TSkladPickers* pickers)
{
    // Works like the window hooks: the pointer is swapped, not owned, and the old one is returned
    // for restoring.
    TSkladPickers* previous = g_pickers;
    g_pickers = pickers;
    return previous;
}

TSkladPickers* SkladPickers() { return g_pickers; }

TdmSSklad::TdmSSklad(ledger::TdmL& ledger) : m_ledger(ledger)
{
    // Must run before the rights are assigned below, because ComponentTable finds a table by the
    // name given to it and registered here.
    SetUpComponents();
    InstallRules();
    // Every change of a warehouse table needs the rights its agenda
    // declares, whatever window or routine makes it.
    for (const TSAgenda& agenda : WarehouseAgendas())
        for (const char* name : agenda.Tables)
            SetAccessEntity(ComponentTable(name), agenda.DataEntity);
    // Tables whose right is declared singly rather than through an agenda. A misspelt name in
    // either list throws from ComponentTable and ends the construction.
    for (const TSTableEntity& table : WarehouseTableEntities())
        SetAccessEntity(ComponentTable(table.Table), table.Entity);
    // The ledger deletes or renames no series, kind or account that the
    // invoices, orders or stock documents name.
    m_ledger.RegisterValueUse(this,
                              [this](ledger::TdmL::TLedgerValue what, const QString& value, QStringList& unchecked) {
                                  // Answers the ledger with the places that use the value; an
                                  // empty list lets the change go on. With no company open there
                                  // is nothing to search and the list stays empty. Places that
                                  // could not be checked are reported through the second list.
                                  QStringList places;
                                  if (!dbS() || !dbS()->isOpen())
                                      return places;
                                  switch (what) {
                                      case ledger::TdmL::TLedgerValue::Series:
                                          IsDoklRadaUsedInS(value, places, unchecked);
                                          break;
                                      case ledger::TdmL::TLedgerValue::Kind:
                                          IsDruhUsedInS(value, places, unchecked);
                                          break;
                                      case ledger::TdmL::TLedgerValue::Account:
                                          IsUcetUsedInS(value, places, unchecked);
                                          break;
                                  }
                                  return places;
                              });
}

TFTable& TdmSSklad::ComponentTable(const char* name)
{
    // A linear search over the registered tables that compares names with their exact case, so
    // "tacenik" would not find "taCenik".
    for (TFTable* table : Tables())
        if (table->Name() == QLatin1String(name))
            return *table;
    throw std::logic_error(std::string("TdmSSklad: neznama tabulka ") + name);
}

// The ledger's callback captures this object, so it has to be withdrawn before the members go. The
// ledger is held by reference and must therefore outlive this module.
TdmSSklad::~TdmSSklad() { m_ledger.UnregisterValueUse(this); }

void TdmSSklad::SetUpComponents()
{
    // One row per component: dataset, data source, component name and file. Several files appear
    // twice, such as SPOHYBY.DB under taPohyby and taCenikP, because each component has its own
    // position, index and master link. A new table added here is also registered and so becomes
    // visible to ComponentTable.
    struct Def {
        TFTable* table;
        dataset::TDataSource* source;
        const char* component;
        const char* tableName;
    };
    const Def defs[] = {
        {&taCenik, &dsCenik, "taCenik", "SCENIK.DB"},
        {&taSklady, &dsSklady, "taSklady", "SSKLADY.DB"},
        {&taTypyPoh, &dsTypyPoh, "taTypyPoh", "STYPPOH.DB"},
        {&taSkupiny, &dsSkupiny, "taSkupiny", "SSKUPINY.DB"},
        {&taSklPar, &dsSklPar, "taSklPar", "SPARAMSKL.DB"},
        {&taPohyby, &dsPohyby, "taPohyby", "SPOHYBY.DB"},
        {&taCenikP, &dsCenikP, "taCenikP", "SPOHYBY.DB"},
        {&taCenikR, &dsCenikR, "taCenikR", "SREZERV.DB"},
        {&taSklOperH, &dsSklOperH, "taSklOperH", "SKLOPERH.DB"},
        {&taSklOperP, &dsSklOperP, "taSklOperP", "SKLOPERP.DB"},
        {&taObjH, &dsObjH, "taObjH", "SOBJH.DB"},
        {&taObjP, &dsObjP, "taObjP", "SOBJP.DB"},
        {&taVyrCis, &dsVyrCis, "taVyrCis", "SVYRCIS.DB"},
        {&taSOAllP, &dsSOAllP, "taSOAllP", "SKLOPERP.DB"},
        {&taCenikV, &dsCenikV, "taCenikV", "SVYRCIS.DB"},
        {&taCenikPol, &dsCenikPol, "taCenikPol", "SCENIKPOL.DB"},
        {&taCenikCeny, &dsCenikCeny, "taCenikCeny", "SCENIKCENY.DB"},
        {&taGlobalCeny, &dsGlobalCeny, "taGlobalCeny", "SGLOBALCENY.DB"},
        {&taCisRecykl, &dsCisRecykl, "taCisRecykl", "SCISRECYKL.DB"},
    };
    // The name is set before registration, and the source is tied to its dataset in the same pass,
    // so the master links made below can rely on both.
    for (const Def& d : defs) {
        d.table->SetName(QString::fromUtf8(d.component));
        d.table->SetTableName(QString::fromUtf8(d.tableName));
        d.source->SetDataSet(d.table);
        RegisterDataSet(d.table, data::TModuleDb::Shared);
        RegisterDataSource(d.source);
    }
    // Lines of stock documents and of orders follow their header by the same two fields, series
    // and number; only the header they are linked to differs.
    for (TFTable* detail : {&taSklOperP, &taObjP}) {
        detail->SetMasterFields(u"DoklSRada;DoklSCislo"_s);
    }
    taSklOperP.SetMasterSource(&dsSklOperH);
    // The parameter row is never deleted, not even after a confirmation.
    taSklPar.SetExMode(pelorn::emNoDelete);
    taObjP.SetMasterSource(&dsObjH);
    taCenikP.SetMasterSource(&dsCenik);
    // The movements of the price-list row follow warehouse and item, so this index must lead with
    // those two fields in that order.
    taCenikP.SetIndexName(u"ixSklPol"_s);
    taCenikP.SetMasterFields(u"Sklad;PolozkaSkladu"_s);
    taCenikP.SetReadOnly(true);
    taSOAllP.SetReadOnly(true);
    // The details of the price-list item; the components name their assembly
    // by the leading fields of their primary key.
    taCenikV.SetIndexName(u"ixPolozka"_s);
    taCenikCeny.SetIndexName(u"ixCenyPol"_s);
    for (TFTable* detail : {&taCenikV, &taCenikPol, &taCenikCeny}) {
        detail->SetMasterSource(&dsCenik);
        detail->SetMasterFields(u"Sklad;PolozkaSkladu"_s);
    }
}

void TdmSSklad::InstallRules()
{
    // Handlers are only attached here and nothing is read yet. A table can receive several
    // handlers for one event, as taCenik does for AfterOpen: one for upper case and one for the
    // changes of type and supplier.
    InstallCalcFields();
    AttachPeriodAnswers();
    InstallMovementRules();
    InstallRegisterRules();
    InstallSklOperRules();
    InstallObjRules();
    UpCaseFields(taCenik, {u"TypPolozky"_s});
    UpCaseFields(taTypyPoh, {u"TypPohybu"_s});
    // The names are composed from a prefix and a type letter. For "Z" the first loop gives
    // PTypPohybuZ, VTypPohybuZ, SPTypPZ, SVTypPZ, IPTypPZ and IVTypPZ, and the second gives
    // VFDruhZ and PFDruhZ. The second loop has three more endings, X, Q and Zaokr, so a new type
    // may belong in one loop or in both.
    QStringList parametry = {u"MetodaSkladu"_s};
    for (const QString& t : {u"Z"_s, u"V"_s, u"M"_s, u"P"_s, u"O"_s, u"L"_s, u"S"_s, u"N"_s}) {
        parametry << u"PTypPohybu"_s + t << u"VTypPohybu"_s + t;
        for (const QString& group : {u"SP"_s, u"SV"_s, u"IP"_s, u"IV"_s})
            parametry << group + u"TypP"_s + t;
    }
    for (const QString& t :
         {u"Z"_s, u"V"_s, u"M"_s, u"P"_s, u"O"_s, u"L"_s, u"S"_s, u"N"_s, u"X"_s, u"Q"_s, u"Zaokr"_s})
        parametry << u"VFDruh"_s + t << u"PFDruh"_s + t;
    UpCaseFields(taSklPar, parametry);
    UpCaseFields(taSklOperH, {u"Pohyb"_s});
    UpCaseFields(taSklOperP, {u"Pohyb"_s, u"PohybP"_s, u"TypPolozky"_s, u"TypPolozkyP"_s});
    UpCaseFields(taObjH, {u"Stav"_s, u"ZpusobUhrady"_s});
    UpCaseFields(taObjP, {u"Stav"_s});
    // Price list: a service moves no stock; a supplier brings its name.
    data::Rules(taCenik).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        // Changing the type resets GenerovatPohyb: false for exactly "L", true for any other
        // value, an empty one included. The comparison is case-sensitive and relies on the
        // upper-case rule of this field for typed text.
        if (TField* typ = ds.FindField(u"TypPolozky"_s))
            typ->OnChange = [](TField& field) {
                field.DataSet()->FieldByName(u"GenerovatPohyb"_s)->SetValue(field.AsString() != u"L"_s);
            };
        if (TField* dodavatel = ds.FindField(u"Dodavatel"_s))
            dodavatel->OnChange = [this](TField& field) {
                // An emptied supplier code leaves NazevDodavatele as it stands; the address book
                // is asked only when there is a code.
                if (field.IsNull())
                    return;
                field.DataSet()
                    ->FieldByName(u"NazevDodavatele"_s)
                    ->SetValue(m_ledger.LookupAdresyField(field.AsString(), u"Nazev"_s));
            };
    });
    // Warehouse parameters: one row, never deleted.
    data::Rules(taSklPar).On(data::TRecordEvent::BeforeInsert, [this](TDataSet&) {
        // A new row is refused when the table already holds one, and also while a movement type is
        // being edited and not yet stored. The count is read from the database, so a row added by
        // another station counts as well.
        QString names;
        if (SharedDb().rowCount(SharedDb().requireTable(taSklPar.TableName())) > 0 ||
            data::CollectEditingTable(taTypyPoh, names))
            dataset::Abort();
    });
    // Every check of the parameters before they are stored: errors refuse
    // the store, a warning the user chooses to correct does too. The row
    // read once in a save's unit is read again after it changed.
    data::Rules(taSklPar)
        .Before(data::TSaveOp::Delete, [](TDataSet&) { dataset::Abort(); })
        .Before(data::TSaveOp::Post,
                [this](TDataSet&) {
                    // The null field asks for a check of the whole row. The lists are shown by a
                    // Before rule, ahead of the unit steps, so the user's answer is not awaited
                    // while the unit is writing. The hints are collected but not shown.
                    data::TCheckList errors, warnings, hints;
                    ValidateSklPar(errors, warnings, nullptr, hints);
                    if (data::ShowDiscrepancies(u"Parametry skladu"_s, errors, warnings))
                        dataset::Abort();
                })
        .InUnit(data::TUnitStep::AfterPost, [this](TDataSet&) { ForgetSklParOfUnit(); });
    // Warehouses need their code.
    data::Rules(taSklady).Before(data::TSaveOp::Post, [this](TDataSet&) {
        // The answer of the check is not used: the filled lists decide, through ShowDiscrepancies,
        // whether the store is aborted.
        data::TCheckList errors, warnings, hints;
        CheckSkladyRecord(errors, warnings, hints, nullptr);
        if (data::ShowDiscrepancies(u"Seznam skladů"_s, errors, warnings))
            dataset::Abort();
    });
    // Stock groups: the rights of the registers while their window is open;
    // changes made by the program pass.
}

// The calculated fields of the price list, stock documents and orders;
// they are shown only and never written.
void TdmSSklad::InstallCalcFields()
{
    using dataset::TFieldType;
    taCenik.AddCalcField(u"CaTypPolozky"_s, TFieldType::ftString, 20);
    // The name of the item's package: the item of the same warehouse whose
    // number KodObalu holds (looked up only for the items that name one).
    taCenik.AddCalcField(u"CaNazevObalu"_s, TFieldType::ftString, kNazevObaluSize);
    // Runs for each row that is calculated, so an item with a package code costs one more lookup
    // by key. The name is cut to the size declared for the field. An unknown package gives an
    // empty name, as GetCenikNazev does for a missing key.
    data::Rules(taCenik).On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) {
        ds.FieldByName(u"CaTypPolozky"_s)->SetValue(TypPolozkyText(FieldText(ds, u"TypPolozky"_s)));
        const QString obal = FieldText(ds, u"KodObalu"_s);
        ds.FieldByName(u"CaNazevObalu"_s)
            ->SetValue(obal.isEmpty() ? QString()
                                      : GetCenikNazev(FieldText(ds, u"Sklad"_s), obal).left(kNazevObaluSize));
    });

    // Movements (both views of them): the stock change in base units, the
    // line value and, for an issue, the margin per base unit and in all,
    // unrounded.
    for (TFTable* pohyby : {&taPohyby, &taCenikP}) {
        // The price list's view spells the kind's name with a small letter.
        const QString operace = pohyby == &taCenikP ? u"caNazevOperace"_s : u"CaNazevOperace"_s;
        // Both movement views share one handler body, so a change in the formulas reaches the two
        // together. The kind's field name differs per view and is captured by value, since the
        // loop variable is gone when the handler runs.
        pohyby->AddCalcField(u"caUpdateMnozstvi"_s, TFieldType::ftFloat);
        pohyby->AddCalcField(u"caCelkem"_s, TFieldType::ftFloat);
        pohyby->AddCalcField(u"caZisk"_s, TFieldType::ftFloat);
        pohyby->AddCalcField(u"caZiskCelkem"_s, TFieldType::ftFloat);
        pohyby->AddCalcField(u"caNazevAgendy"_s, TFieldType::ftString, 30);
        pohyby->AddCalcField(operace, TFieldType::ftString, 30);
        pohyby->AddCalcField(u"CaUctovanoText"_s, TFieldType::ftString, 15);
        data::Rules(*pohyby).On(data::TRecordEvent::CalcFields, [operace](TDataSet& ds) {
            const double mnozstvi = FieldFloat(ds, u"Mnozstvi"_s);
            const double smer = FieldFloat(ds, u"SmerToku"_s);
            const double zakl = FieldFloat(ds, u"ZaklJednVJedn"_s);
            const double cena = FieldFloat(ds, u"JednotkovaCena"_s);
            ds.FieldByName(u"caUpdateMnozstvi"_s)->SetValue(data::PohybBaseQuantity(mnozstvi, smer, zakl));
            ds.FieldByName(u"caCelkem"_s)->SetValue(data::PohybLineTotal(cena, mnozstvi));
            // The profit per base unit is computed first because the profit of the whole movement
            // is derived from it. It is kept in a local value, so the second formula does not
            // depend on reading the calculated field back.
            const double zisk = data::PohybUnitProfit(cena, FieldFloat(ds, u"SkladovaCena"_s), zakl, smer);
            ds.FieldByName(u"caZisk"_s)->SetValue(zisk);
            ds.FieldByName(u"caZiskCelkem"_s)->SetValue(data::PohybProfit(zisk, mnozstvi, zakl, smer));
            ds.FieldByName(u"caNazevAgendy"_s)->SetValue(data::DokladKindText(FieldText(ds, u"Agenda"_s)));
            ds.FieldByName(operace)->SetValue(data::PohybKindText(smer, ds.FieldByName(u"PocatecniStav"_s)->AsBoolean(),
                                                                  ds.FieldByName(u"Prevod"_s)->AsBoolean()));
            ds.FieldByName(u"CaUctovanoText"_s)
                ->SetValue(ds.FieldByName(u"Zauctovano"_s)->AsBoolean() ? u"Zaúčtováno"_s : u"Neúčtováno"_s);
        });
    }

    taSklOperH.AddCalcField(u"caNazevOperace"_s, TFieldType::ftString, 20);
    taSklOperH.AddCalcField(u"CaUctovanoA"_s, TFieldType::ftString, 15);
    data::Rules(taSklOperH).On(data::TRecordEvent::CalcFields, [](TDataSet& ds) {
        ds.FieldByName(u"caNazevOperace"_s)->SetValue(data::SklOperKindText(FieldText(ds, u"TypDokladu"_s)));
        // Only "A" and "P" have texts of their own; any other value, an empty one included, reads
        // as not posted.
        const QString uctovano = FieldText(ds, u"Uctovano"_s);
        ds.FieldByName(u"CaUctovanoA"_s)
            ->SetValue(uctovano == u"A"_s   ? u"Zaúčtováno"_s
                       : uctovano == u"P"_s ? u"Podle položek"_s
                                            : u"Neúčtováno"_s);
    });
    // The lines of a document and the lines of all documents: values and the
    // inventory difference unrounded; the latter name their document too.
    for (TFTable* lines : {&taSklOperP, &taSOAllP}) {
        lines->AddCalcField(u"caCelkem"_s, TFieldType::ftFloat);
        lines->AddCalcField(u"caCelkemP"_s, TFieldType::ftFloat);
        lines->AddCalcField(u"caInvRozdil"_s, TFieldType::ftFloat);
        data::Rules(*lines).On(data::TRecordEvent::CalcFields, [](TDataSet& ds) {
            // Plain products without rounding: 3 units at 12.5 give 37.5. The difference below is
            // PCMnozstvi less Mnozstvi, so 10 against 8 gives 2, and a negative result means that
            // PCMnozstvi is the smaller.
            ds.FieldByName(u"caCelkem"_s)->SetValue(FieldFloat(ds, u"Mnozstvi"_s) * FieldFloat(ds, u"JednCena"_s));
            ds.FieldByName(u"caCelkemP"_s)->SetValue(FieldFloat(ds, u"MnozstviP"_s) * FieldFloat(ds, u"JednCenaP"_s));
            ds.FieldByName(u"caInvRozdil"_s)->SetValue(FieldFloat(ds, u"PCMnozstvi"_s) - FieldFloat(ds, u"Mnozstvi"_s));
        });
    }
    taSOAllP.AddCalcField(u"CaDoklad"_s, TFieldType::ftString, 17);
    // A second CalcFields handler on this table, beside the one attached in the loop above; both
    // have to run for a row to be complete. The designation joins series and number without a
    // separator.
    data::Rules(taSOAllP).On(data::TRecordEvent::CalcFields, [](TDataSet& ds) {
        ds.FieldByName(u"CaDoklad"_s)->SetValue(FieldText(ds, u"DoklSRada"_s) + FieldText(ds, u"DoklSCislo"_s));
    });

    for (const QString& name : {u"CaOznDPHz"_s, u"CaOznDPHs"_s, u"CaOznDPH0"_s, u"CaMenaFirmy"_s, u"CAKurzMnTxt"_s})
        taObjH.AddCalcField(name, TFieldType::ftString, 3);
    taObjH.AddCalcField(u"CaPocetPolozek"_s, TFieldType::ftString, 12);
    taObjH.AddCalcField(u"CaCelkemTabDPH"_s, TFieldType::ftFloat);
    taObjH.AddCalcField(u"CaSumZakladDPH"_s, TFieldType::ftFloat);
    taObjH.AddCalcField(u"CaStavNazev"_s, TFieldType::ftString, 20);
    taObjH.AddCalcField(u"CaNazevDokladu"_s, TFieldType::ftString, 25);
    taObjH.AddCalcField(u"calaDodavatel"_s, TFieldType::ftString, 11);
    taObjH.AddCalcField(u"CaNazevZpUhrady"_s, TFieldType::ftString, 20);
    taObjH.AddCalcField(u"caSourceName"_s, TFieldType::ftString, 15);
    taObjH.AddCalcField(u"CaNazevPlneni"_s, TFieldType::ftString, 20);
    data::Rules(taObjH).On(data::TRecordEvent::CalcFields, [this](TDataSet& ds) {
        ds.FieldByName(u"CaOznDPHz"_s)->SetValue(data::FormatVatPercent(FieldFloat(ds, u"SazbaDPHz"_s)));
        ds.FieldByName(u"CaOznDPHs"_s)->SetValue(data::FormatVatPercent(FieldFloat(ds, u"SazbaDPHs"_s)));
        ds.FieldByName(u"CaOznDPH0"_s)->SetValue(u"--"_s);
        ds.FieldByName(u"CaPocetPolozek"_s)->SetValue(u"(%1)"_s.arg(ds.FieldByName(u"PocetPolozek"_s)->AsInteger()));
        // Sums of the VAT table, exact; shown as they are stored.
        const double zaklady =
            FieldFloat(ds, u"ZaklDPHz"_s) + FieldFloat(ds, u"ZaklDPHs"_s) + FieldFloat(ds, u"BezDane"_s);
        ds.FieldByName(u"CaSumZakladDPH"_s)->SetValue(zaklady);
        ds.FieldByName(u"CaCelkemTabDPH"_s)->SetValue(zaklady + FieldFloat(ds, u"DPHz"_s) + FieldFloat(ds, u"DPHs"_s));
        ds.FieldByName(u"CaStavNazev"_s)->SetValue(data::ObjednavkaStateText(FieldText(ds, u"Stav"_s)));
        // Only "V" counts as an issued order; any other type is shown as received. The same flag
        // picks the caption of the partner, so the two texts cannot disagree.
        const bool issued = FieldText(ds, u"TypDokladu"_s) == u"V"_s;
        ds.FieldByName(u"CaNazevDokladu"_s)->SetValue(issued ? u"Vystavená objednávka"_s : u"Přijatá objednávka"_s);
        ds.FieldByName(u"calaDodavatel"_s)->SetValue(issued ? u"Dodavatel"_s : u" Odběratel "_s);
        ds.FieldByName(u"CaMenaFirmy"_s)->SetValue(GetFirmaMena());
        ds.FieldByName(u"CaNazevZpUhrady"_s)->SetValue(ZpusobUhradyText(FieldText(ds, u"ZpusobUhrady"_s)));
        ds.FieldByName(u"caSourceName"_s)->SetValue(ZdrojObjednavkyText(FieldText(ds, u"Zdroj"_s)));
    });
    taObjP.AddCalcField(u"CaStavNazev"_s, TFieldType::ftString, 20);
    taObjP.AddCalcField(u"CaCelkem"_s, TFieldType::ftFloat);
    taObjP.AddCalcField(u"CaCelkemC"_s, TFieldType::ftFloat);
    data::Rules(taObjP).On(data::TRecordEvent::CalcFields, [](TDataSet& ds) {
        ds.FieldByName(u"CaStavNazev"_s)->SetValue(data::ObjednavkaStateText(FieldText(ds, u"Stav"_s)));
        // Order lines are totalled by the shared invoice formula, unlike the plain products of the
        // stock-document lines. Both totals use the same quantity and differ in the price,
        // JednCena or JednCenaC.
        ds.FieldByName(u"CaCelkem"_s)
            ->SetValue(data::InvoiceLineTotal(FieldFloat(ds, u"JednCena"_s), FieldFloat(ds, u"Mnozstvi"_s)));
        ds.FieldByName(u"CaCelkemC"_s)
            ->SetValue(data::InvoiceLineTotal(FieldFloat(ds, u"JednCenaC"_s), FieldFloat(ds, u"Mnozstvi"_s)));
    });
}

QStringList TdmSSklad::AddMissingIndexes()
{
    // Compares the designed indexes of each existing table with the stored ones and rebuilds the
    // table's indexes when at least one is missing. Tables the company does not have are passed
    // over.
    db::Database& database = SharedDb();
    QStringList made;
    for (const db::TableDef& def : tables::TablesS()) {
        if (!database.tableExists(def.name))
            continue;
        const db::TableDef stored = database.tableDef(def.name);
        const auto has = [&stored](const db::IndexDef& wanted) {
            return std::any_of(stored.indexes.begin(), stored.indexes.end(), [&wanted](const db::IndexDef& x) {
                // A primary key matches by being primary, whatever its name; other indexes match
                // by name without regard to case. Fields are not compared, so an index redefined
                // under its old name counts as present and is not rebuilt.
                return x.primary() == wanted.primary() &&
                       (wanted.primary() || x.name.compare(wanted.name, Qt::CaseInsensitive) == 0);
            });
        };
        if (std::all_of(def.indexes.begin(), def.indexes.end(), has))
            continue;
        try {
            // The name is added only after the rebuild has returned, so a table that failed is
            // missing from the answer. The error is caught per table, and the remaining tables
            // still get their turn.
            database.rebuildIndexes(def);
            made << def.name;
        } catch (const db::EngineError&) {
            // Its unit rolled back: the table keeps its indexes.
        }
    }
    return made;
}

void TdmSSklad::OpenTables()
{
    // Must come before the opening: taCenikV and taCenikCeny are set to named indexes, which an
    // older company's tables may lack.
    AddMissingIndexes();
    // These registers are opened without an existence test, unlike the optional tables below, so a
    // failure to open one reaches the caller. The price list has to be open before the details
    // that follow its current row.
    for (TFTable* table : {&taSklPar, &taSklady, &taTypyPoh, &taSkupiny, &taCenik})
        OpenTable(*table);
    // The details of the price-list item on their designed indexes, then the
    // price lists and the recycling fees of the whole price list (a company
    // made before one of these tables existed opens without it).
    db::Database& database = SharedDb();
    for (TFTable* table : {&taCenikV, &taCenikPol, &taCenikCeny, &taGlobalCeny, &taCisRecykl})
        if (database.tableExists(table->TableName()))
            OpenTable(*table);
}

void TdmSSklad::CloseWarehouseTables()
{
    // Lines close before their headers and the price-list details before the price list, so a
    // detail does not try to follow a master that is already closed. Keep that order when adding a
    // table.
    for (TFTable* table :
         {&taObjP, &taObjH, &taSOAllP, &taSklOperP, &taSklOperH, &taPohyby, &taCenikR, &taCenikV, &taCenikPol,
          &taGlobalCeny, &taCenikCeny, &taCenik, &taVyrCis, &taTypyPoh, &taSkupiny, &taSklPar, &taSklady, &taCisRecykl})
        table->Close();
}

void TdmSSklad::CloseData()
{
    // The warehouse tables go first, while the base class still has its part open. The call is
    // virtual, so a derived module can add its own tables to this step.
    CloseWarehouseTables();
    TdmAbsSL::CloseData();
}

void TdmSSklad::WriteCheckRules(TExIniFile& iniFile)
{
    // Each detail row belongs to its header by series and number.
    const QString keys = u"DoklSRada;DoklSCislo"_s;
    WriteMasterDetailCheck(iniFile, taSklOperP, keys, keys, 1, &taSklOperH);
    WriteMasterDetailCheck(iniFile, taObjP, keys, keys, 1, &taObjH);
}

db::Database& TdmSSklad::SharedDb() const
{
    // Only a missing database object is caught here; whether it is open is not tested. Code that
    // may run with no company open has to ask first, as the ledger callback in the constructor
    // does.
    if (!dbS())
        throw std::logic_error("TdmS: no company open");
    return *dbS();
}

bool TdmSSklad::ReadFirstRow(const SqlBuilder& query, TSRecord& values)
{
    // The values are emptied before the query runs, so a key that is not found leaves no values of
    // an earlier record behind. Engine errors are not caught.
    values.Reset();
    db::Statement st = SharedDb().prepare(query);
    if (!st.next())
        return false;
    // Columns are taken by position, not by name: the query must select them in the order of the
    // record's fields. Further rows of the result are ignored.
    for (int i = 0; i < values.Fields().size(); ++i)
        values.Assign(i, st.value(i));
    return true;
}

// --- register rules ---------------------------------------------------------------

bool TdmSSklad::HasUnsavedSklRegisters(QString& names)
{
    names.clear();
    bool any = false;
    for (TFTable* table : {&taSklPar, &taCenik, &taSklady, &taSkupiny, &taTypyPoh})
        any = data::CollectEditingTable(*table, names) || any;
    return any;
}

bool TdmSSklad::WarnUnsavedSklRegisters()
{
    QString names;
    if (!HasUnsavedSklRegisters(names))
        return false;
    // The box is shown from here, so callers only need to stop when the answer is true. The names
    // come from the same pass that made the decision.
    MsgBoxError(
        QString(),
        u"Požadovanou operaci nelze provést, protože potřebné seznamy nebo agendy [%1] obsahují rozpracované "
        u"a neuložené záznamy. Uložte rozpracované záznamy a pak zopakujte požadovanou operaci znovu."_s.arg(names));
    return true;
}

void TdmSSklad::GetAccountFields(std::vector<TField*>& fields)
{
    // Appends to the caller's list without clearing it, so several modules can fill the same one.
    // A field that cannot be found is left out. The pointers belong to the tables and must not be
    // deleted by the caller.
    const auto add = [&](TFTable& table, const QString& name) {
        if (TField* field = table.FindField(name))
            fields.push_back(field);
    };
    add(taCenik, u"Ucet"_s);
    add(taPohyby, u"UcetMD"_s);
    add(taPohyby, u"UcetDal"_s);
    add(taSklOperP, u"UcetMD"_s);
    add(taSklOperP, u"UcetDal"_s);
}

bool TdmSSklad::CheckSkladyRecord(data::TCheckList& errors, data::TCheckList& warnings, data::TCheckList& hints,
                                  TField* field)
{
    // The lists are emptied even when nothing can be checked, so old findings do not survive. With
    // no company open, or with the table closed, the answer is false, meaning nothing was found.
    errors.Clear();
    warnings.Clear();
    hints.Clear();
    if (!m_ledger.IsFirmaOpen() || !taSklady.Active())
        return false;
    TField* sklad = taSklady.FieldByName(u"Sklad"_s);
    // A null field checks the whole record; a given field is checked only if it is the warehouse
    // code, and another one passes without a test.
    if (!field || field == sklad) {
        int count = 0;
        ledger::CheckRequiredField(sklad, errors, count, true);
    }
    return !errors.IsEmpty();
}

}  // namespace pelorn::warehouse
