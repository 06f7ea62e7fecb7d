// The frame of the office agenda's data module: its tables, the text entry
// its tables share, the code lists, the registers in edit and the "is it
// used?" test, and the rules of the vehicles and routes.
#include "office/data/DataModK.h"

#include "data/DMasterTotals.h"
#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QGNotify.h"
#include "foundation/FDateUtils.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "office/data/QKAgendas.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <cmath>
#include <stdexcept>

namespace pelorn::office {

using dataset::TDataSet;
using dataset::TField;
using dataset::TFieldType;
using dataset::TRefusal;
using namespace Qt::Literals::StringLiterals;

// Set by the first module constructed and cleared only by that same one, so a further TdmK neither
// replaces nor resets it.
TdmK* dmK = nullptr;

namespace {

struct TCodeLine {
    const char* code;
    const char* text;
};

// Used for the pick list, the calculated category name and the category check. The warning text in
// CheckAutaWarnings spells out the four codes itself, so a new row needs a change there too.
const TCodeLine kKategorie[] = {
    {"M", "Motocykl"}, {"O", "Osobní vozidlo"}, {"N", "Nákladní vozidlo"}, {"Z", "Zvláštní vozidlo"}};
const TCodeLine kDruhPosty[] = {{"P", "Přijatá"}, {"O", "Odeslaná"}, {"N", "Neurčeno"}};

// A data set that is not a TFTable answers false; table names are compared without regard to case.
bool IsTable(const TDataSet& ds, const QString& name)
{
    const auto* table = dynamic_cast<const TFTable*>(&ds);
    return table && table->TableName().compare(name, Qt::CaseInsensitive) == 0;
}

// The fields whose typed text is stored upper-cased.
bool IsUpperCaseField(const TDataSet& ds, const QString& field)
{
    if (field == u"Kategorie"_s)
        return IsTable(ds, u"KAUTA.DB"_s);
    if (field == u"DruhPosty"_s)
        return IsTable(ds, u"KPOSTA.DB"_s) || IsTable(ds, u"KTYPYPOS.DB"_s);
    return false;
}

// The numbers the program keeps (keys, note keys, the creator) are never typed.
bool IsTypedNumber(const TField& field)
{
    static const QStringList kept{u"Klic"_s, u"UID"_s, u"CisPozn"_s, u"PoznKlic"_s, u"PoznamkaKlic"_s};
    switch (field.DataType()) {
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint:
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
            return !kept.contains(field.FieldName());
        default:
            return false;
    }
}

// FloatSetText rounds the typed number for these types before storing it.
bool IsIntegerField(const TField& field)
{
    return field.DataType() == TFieldType::ftSmallint || field.DataType() == TFieldType::ftInteger ||
           field.DataType() == TFieldType::ftLargeint;
}

}  // namespace

TdmK::TdmK(ledger::TdmL& ledger) : m_ledger(ledger)
{
    // The components are named and registered first, then the rules are installed, and only after
    // that does Create run. The text handlers are bound in AfterOpen, so they are looked over at
    // each opening; BindTextHandlers leaves alone a field that already has one.
    SetUpComponents();
    InstallRegisterRules();
    InstallTripRules();
    InstallMailRules();
    InstallConsumptionRules();
    InstallTskpRules();
    for (const TKAgenda& agenda : OfficeAgendas())
        for (TFTable TdmK::*table : agenda.Tables)
            SetAccessEntity(this->*table, agenda.Def.Entity);
    for (TFTable* t : Tables())
        data::Rules(*t).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) { BindTextHandlers(ds); });
    Create();
    // dsTskp gets no notifier, so Notify throws when asked for it.
    for (dataset::TDataSource* source : DataSources())
        if (source != &dsTskp)
            m_notify.push_back(std::make_unique<data::TNotifyEvents>(*source));
    if (!dmK)
        dmK = this;
}

TdmK::~TdmK()
{
    // The global goes first, so code run while the tables close no longer finds this module
    // through dmK. The notifiers are built on the data source members and are destroyed while
    // those still exist.
    if (dmK == this)
        dmK = nullptr;
    CloseData();
    m_notify.clear();
}

void TdmK::SetUpComponents()
{
    struct Def {
        TFTable* table;
        dataset::TDataSource* source;
        const char* component;
        const char* tableName;
        const char* label;
    };
    // Registered in the order the tables open; the official forms last.
    const Def defs[] = {
        {&taAuta, &dsAuta, "taAuta", "KAUTA.DB", "Vozidla"},
        {&taJizdy, &dsJizdy, "taJizdy", "KJIZDY.DB", "Kniha jízd"},
        {&taTypySP, &dsTypySP, "taTypySP", "KTYPYSP.DB", "Typy spotřeb"},
        {&taSpotreby, &dsSpotreby, "taSpotreby", "KSPOTREB.DB", "Spotřeby"},
        {&taCesty, &dsCesty, "taCesty", "KCESTY.DB", "Opakované cesty"},
        {&taTypyPos, &dsTypyPos, "taTypyPos", "KTYPYPOS.DB", "Typy pošty"},
        {&taZasilky, &dsZasilky, "taZasilky", "KZASILKY.DB", "Zásilky"},
        {&taPosta, &dsPosta, "taPosta", "KPOSTA.DB", "Kniha pošty"},
        {&taTskp, &dsTskp, "taTskp", "KTSKP.DB", "Tiskopisy"},
    };
    for (const Def& d : defs) {
        d.table->SetName(QString::fromUtf8(d.component));
        d.table->SetTableName(QString::fromUtf8(d.tableName));
        d.table->SetDisplayLabel(QString::fromUtf8(d.label));
        // The trips, the mail book, its types and the official forms keep
        // their Null values on post; the before-post rules set what they need.
        d.table->SetInitNullValues(d.table != &taJizdy && d.table != &taPosta && d.table != &taTypyPos &&
                                   d.table != &taTskp);
        d.source->SetDataSet(d.table);
        RegisterDataSet(d.table, data::TModuleDb::Shared);
        RegisterDataSource(d.source);
    }
    taTskp.SetConfirmUsrPost(false);
    taTskp.SetConfirmUsrDelete(false);
    // The trips and consumption records lie in the processed period by their date.
    for (TFTable* t : {&taJizdy, &taSpotreby})
        t->OnIsInDTInterval = [this](TFTable& table, bool& isIn) {
            // Without an open company isIn keeps the value the caller passed in.
            if (m_ledger.IsFirmaOpen())
                isIn = m_ledger.IsDateInZpracovavaneObdobi(table.FieldByName(u"Datum"_s)->AsDate());
        };
}

void TdmK::OpenTables()
{
    for (TFTable* t : Tables()) {
        // The index is reset before opening, so a table does not come up in an order left from
        // earlier use. The official forms keep the index they have.
        if (t != &taTskp)
            t->SetIndexName(QString());
        OpenTable(*t);
    }
    // The key generators are synchronised only after the tables are open, and only when the
    // database of the key table is open too. Just these three tables take part.
    if (data::dmLsys && data::dmLsys->taKlice.Database() && data::dmLsys->taKlice.Database()->isOpen())
        for (TFTable* table : {&taTskp, &taJizdy, &taPosta})
            data::dmLsys->SyncKeyGenerator(table);
}

void TdmK::CloseData()
{
    for (TDataSet* ds : DataSets()) {
        if (!ds->Active())
            continue;
        // Cancel drops a record still in edit, so closing the module discards unfinished entry
        // instead of posting it. The base class closes its part last, after every table here is
        // shut.
        ds->Cancel();
        ds->Close();
    }
    TdmAbsS::CloseData();
}

void TdmK::SetTableConfirmations(bool confirmPost, bool confirmDelete)
{
    // The three mail tables are not touched here, nor is taTskp, whose confirmations
    // SetUpComponents switches off.
    for (TFTable* t : {&taAuta, &taJizdy, &taCesty, &taTypySP, &taSpotreby}) {
        t->SetConfirmUsrPost(confirmPost);
        t->SetConfirmUsrDelete(confirmDelete);
    }
}

// taAuta stands for the office's tables here; the ledger must have its company open as well.
bool TdmK::IsFirmaOpen() const { return taAuta.Active() && m_ledger.IsFirmaOpen(); }

db::Database& TdmK::SharedDb() const
{
    // Throws instead of returning null, so callers need no test of their own. UsedInRefusal calls
    // it inside its try block and turns the exception into a refusal; LookupValue and AdresaExists
    // test dbS() themselves and return an empty answer.
    db::Database* database = dbS();
    if (!database || !database->isOpen())
        throw dataset::EDatabaseError(u"Data kanceláře nejsou otevřena (není otevřena žádná firma)."_s);
    return *database;
}

data::TNotifyEvents& TdmK::Notify(const dataset::TDataSource& source) const
{
    // Sources are matched by address, so the argument must be the module's own data source member.
    for (const auto& n : m_notify)
        if (&n->DataSource() == &source)
            return *n;
    throw std::logic_error("TdmK::Notify: zdroj dat neni modulu kancelare");
}

// --- text entry ---------------------------------------------------------------------------

void TdmK::FloatSetText(TField& field, const QString& text)
{
    const QVariant value = ledger::ParseAmountToVariant(text);
    // A null value is stored as null, whatever the field type. For integer fields the number is
    // rounded with halves going away from zero: a parsed 2.5 is stored as 3 and -2.5 as -3.
    if (value.isNull() || !IsIntegerField(field))
        field.SetValue(value);
    else
        field.SetValue(qint64(std::llround(value.toDouble())));
}

void TdmK::DatumSetText(TField& field, const QString& text)
{
    field.SetValue(DateEntryToVariant(text, QDate::currentDate()));
}

// The code lists are compared with regard to case, so a typed "o" has to become "O" before it can
// match "Osobní vozidlo".
void TdmK::UpCaseText(TField& field, const QString& text) { field.SetValue(text.toUpper()); }

void TdmK::ZeroNullFields(TDataSet& ds)
{
    // Outside edit or insert nothing may be written to the record, so the call does nothing.
    if (!dataset::IsEditOrInsert(ds.State()))
        return;
    for (int i = 0; i < ds.FieldCount(); ++i) {
        TField* field = ds.Fields(i);
        // Calculated and other non-data fields are skipped, and so are fields with a value. Among
        // the empty ones only numbers and booleans get a default; empty strings and dates stay
        // Null.
        if (field->FieldKind() != dataset::TFieldKind::fkData || !field->IsNull())
            continue;
        switch (field->DataType()) {
            case TFieldType::ftSmallint:
            case TFieldType::ftInteger:
            case TFieldType::ftLargeint:
                field->SetValueQuietly(0);
                break;
            case TFieldType::ftFloat:
            case TFieldType::ftCurrency:
                field->SetValueQuietly(0.0);
                break;
            case TFieldType::ftBoolean:
                field->SetValueQuietly(false);
                break;
            default:
                break;
        }
    }
}

void TdmK::BindTextHandlers(TDataSet& ds)
{
    for (int i = 0; i < ds.FieldCount(); ++i) {
        TField* field = ds.Fields(i);
        // A handler already set by another rule wins over the general ones below.
        if (field->FieldKind() != dataset::TFieldKind::fkData || field->OnSetText)
            continue;
        // The order of the tests decides: dates, then typed numbers, then the upper-case code
        // fields. The kept key and note fields fail IsTypedNumber and get no handler here.
        if (field->DataType() == TFieldType::ftDate)
            field->OnSetText = DatumSetText;
        else if (IsTypedNumber(*field))
            field->OnSetText = FloatSetText;
        else if (field->DataType() == TFieldType::ftString && IsUpperCaseField(ds, field->FieldName()))
            field->OnSetText = UpCaseText;
    }
}

// --- code lists --------------------------------------------------------------------------------

bool TdmK::FillFieldCodeList(TField* field, QStringList& items, int& value)
{
    // Both results are reset first. A value of -1 means that the field's content matches no item;
    // the function still returns true then, because the list itself was filled.
    items.clear();
    value = -1;
    if (!field)
        return false;
    const int size = field->Size();
    // Codes are padded to the field's size so the texts line up: with size 1 an item reads "M ...
    // Motocykl", with size 3 two more spaces follow the M.
    const auto add = [&](const TCodeLine* lines, std::size_t count) {
        for (std::size_t i = 0; i < count; ++i)
            items << QString::fromUtf8(lines[i].code).leftJustified(size, u' ') + u" ... "_s +
                         QString::fromUtf8(lines[i].text);
    };
    if (field->FieldName() == u"Kategorie"_s)
        add(kKategorie, std::size(kKategorie));
    else if (field->FieldName() == u"DruhPosty"_s)
        add(kDruhPosty, std::size(kDruhPosty));
    else
        return false;
    const QString current = field->AsString();
    if (!current.isEmpty()) {
        // The current value is padded just as the items are, so the comparison covers the whole
        // code column and not merely the start of a longer code.
        const QString prefix = current.leftJustified(size, u' ');
        for (int i = 0; i < items.size(); ++i)
            if (items.at(i).startsWith(prefix)) {
                value = i;
                break;
            }
    }
    return !items.isEmpty();
}

// --- registers in edit, lookups, "is it used?" -------------------------------------------------

namespace {

TRefusal UnsavedRefusal(const QString& names)
{
    return TRefusal(TdmK::kRefusalUnsavedDependencies,
                    u"Požadovanou operaci nelze provést, protože potřebné seznamy nebo agendy [%1] obsahují "
                    u"rozpracované a neuložené záznamy. Uložte rozpracované záznamy a pak zopakujte požadovanou "
                    u"operaci znovu."_s.arg(names));
}

}  // namespace

TRefusal TdmK::UnsavedJizdyDependencies()
{
    QString names;
    bool any = data::CollectEditingTable(taAuta, names);
    // The call stands left of "|| any" on purpose: the other way round, the first table in edit
    // would short-circuit the rest and their names would be missing from the message.
    any = data::CollectEditingTable(taCesty, names) || any;
    any = data::CollectEditingTable(m_ledger.taAdresy, names) || any;
    return any ? UnsavedRefusal(names) : TRefusal();
}

TRefusal TdmK::UnsavedPostaDependencies()
{
    QString names;
    // As in UnsavedJizdyDependencies, each table is asked even after one was found in edit, so
    // that the message can name them all.
    bool any = data::CollectEditingTable(taTypyPos, names);
    any = data::CollectEditingTable(taZasilky, names) || any;
    any = data::CollectEditingTable(m_ledger.taAdresy, names) || any;
    return any ? UnsavedRefusal(names) : TRefusal();
}

TRefusal TdmK::UnsavedSpotrebyDependencies()
{
    QString names;
    return data::CollectEditingTable(taTypySP, names) ? UnsavedRefusal(names) : TRefusal();
}

QVariant TdmK::LookupValue(const QString& table, const QString& key, const QString& code, const QString& field)
{
    // An empty code, a closed database and a missing row all give the same invalid QVariant, so
    // the caller cannot tell them apart.
    if (code.isEmpty() || !dbS() || !dbS()->isOpen())
        return {};
    db::Database& database = *dbS();
    db::SqlBuilder q(u"select "_s);
    q.ident(field).raw(u" from "_s).ident(database.requireTable(table));
    q.where(db::SqlBuilder::equals({key}, {code}));
    db::Statement st = database.prepare(q);
    // Only the first row is read and the query sets no order, so the key field should identify a
    // single row.
    if (!st.next())
        return {};
    return st.value(0);
}

bool TdmK::AdresaExists(const QString& firma)
{
    // False is also the answer for an empty code, so callers for whom an empty code is allowed
    // must test for it first, as CheckAutaErrors does with the driver.
    if (firma.isEmpty() || !dbS() || !dbS()->isOpen())
        return false;
    db::Database& database = *dbS();
    db::SqlBuilder q(u"select count(*) from "_s);
    q.ident(database.requireTable(m_ledger.taAdresy.TableName()));
    q.where(db::SqlBuilder::equals({u"Firma"_s}, {firma}));
    return database.scalar(q).toInt() > 0;
}

QString TdmK::AdresaJmeno(const QString& firma)
{
    if (firma.isEmpty() || !m_ledger.IsFirmaOpen())
        return {};
    // The outer trim removes the joining space when one part is empty, so a record with only a
    // surname gives just the surname, and one with neither gives an empty string.
    return (m_ledger.LookupAdresyKrestniJmeno(firma).trimmed() + u' ' + m_ledger.LookupAdresyPrijmeni(firma).trimmed())
        .trimmed();
}

TRefusal TdmK::UsedInRefusal(const QString& table, const QString& field, const QString& code, const QString& label)
{
    const QString text = u"Nelze smazat položku, protože existují záznamy v souboru %1"_s.arg(label);
    // SharedDb is called inside the try, so a closed database also ends in a refusal.
    try {
        db::Database& database = SharedDb();
        db::SqlBuilder q(u"select case when exists (select 1 from "_s);
        q.ident(database.requireTable(table));
        q.where(db::SqlBuilder::equals({field}, {code}));
        q.raw(u") then 1 else 0 end"_s);
        // The query gives 1 as soon as one row holds the code, otherwise 0. An empty TRefusal
        // means the row may go; the method itself raises nothing and leaves that to the caller's
        // RaiseIfRefused.
        if (database.scalar(q).toInt() == 0)
            return {};
        return TRefusal(kRefusalUsed, text);
    } catch (const std::exception& e) {
        // A test that cannot be made keeps the row: it may be used.
        return TRefusal(kRefusalUsed, text + u"\n"_s + QString::fromUtf8(e.what()));
    }
}

// --- the discrepancy dialog ---------------------------------------------------------------------

void TdmK::ShowBeforePost(const QString& caption, const data::TCheckList& errors, const data::TCheckList& warnings)
{
    // While master totals are being updated, no dialog is shown and nothing is aborted: the post
    // goes on whatever the lists contain.
    if (!data::MasterSumUpdateIdle())
        return;
    if (data::ShowDiscrepancies(caption, errors, warnings))
        dataset::Abort();
}

// --- vehicles and routes --------------------------------------------------------------------------

QString TdmK::KategorieNazev(const QString& kategorie)
{
    // The empty result for an unknown code is relied upon: CheckAutaWarnings takes it as the sign
    // of an invalid category.
    for (const TCodeLine& line : kKategorie)
        if (kategorie == QLatin1String(line.code))
            return QString::fromUtf8(line.text);
    return {};
}

bool TdmK::CheckAutaErrors(data::TCheckList& list, TField* field)
{
    // The list may already hold entries from other checks, so the result compares counts: 2 before
    // and 3 after gives true, 2 and 2 gives false. A null field checks everything; otherwise only
    // the rule of that field runs.
    const int before = list.Count();
    TField* vozidlo = taAuta.FieldByName(u"Vozidlo"_s);
    TField* ridic = taAuta.FieldByName(u"Ridic"_s);
    if ((!field || field == vozidlo) && vozidlo->AsString().trimmed().isEmpty())
        list.Add(u"Prázdná zkratka vozidla. Zadejte označení vozidla"_s, vozidlo);
    // A vehicle may have no driver; only a code that is filled in has to exist in the address
    // register.
    if ((!field || field == ridic) && !ridic->AsString().isEmpty() && !AdresaExists(ridic->AsString()))
        list.Add(u"V adresáři firem nebo osob neexistuje řidič %1. Vyberte řidiče z adresáře firem."_s.arg(
                     ridic->AsString()),
                 ridic);
    return list.Count() > before;
}

bool TdmK::CheckAutaWarnings(data::TCheckList& list, TField* field)
{
    const int before = list.Count();
    TField* kategorie = taAuta.FieldByName(u"Kategorie"_s);
    const QString k = kategorie->AsString();
    // An empty category is accepted; only a filled code without a name in kKategorie is reported.
    if ((!field || field == kategorie) && !k.isEmpty() && KategorieNazev(k).isEmpty())
        list.Add(u"Kategorie vozidla jsou %1 motocykl, %2 osobní, %3 nákladní, %4 zvláštní. Změňte kategorii "_s.arg(
                     u"M"_s, u"O"_s, u"N"_s, u"Z"_s),
                 kategorie);
    return list.Count() > before;
}

bool TdmK::CheckAuta(data::TCheckList& errors, data::TCheckList& warnings, TField* field)
{
    // Warnings are looked for only when there are no errors, so the two lists are not filled in
    // the same call. True stands for either, and the caller has to look at the lists to tell
    // which.
    if (CheckAutaErrors(errors, field))
        return true;
    return CheckAutaWarnings(warnings, field);
}

bool TdmK::CheckCestyErrors(data::TCheckList& list, TField* field)
{
    const int before = list.Count();
    TField* cesta = taCesty.FieldByName(u"Cesta"_s);
    // A code made only of spaces counts as empty. Like the vehicle checks, a null field means the
    // check runs regardless of which field changed.
    if ((!field || field == cesta) && cesta->AsString().trimmed().isEmpty())
        list.Add(u"Není zadaní zkratka opakované cesty. Zadejte zkratku opakované cesty"_s, cesta);
    return list.Count() > before;
}

void TdmK::InstallRegisterRules()
{
    data::Rules(taAuta)
        .On(data::TRecordEvent::NewRecord,
            [](TDataSet& ds) {
                // Defaults for a new vehicle: not private, two axles. An axle count the user
                // clears afterwards is stored as 0 by ZeroNullFields.
                ds.FieldByName(u"Soukrome"_s)->SetValue(false);
                ds.FieldByName(u"Napravy"_s)->SetValue(2);
            })
        .On(data::TRecordEvent::CalcFields,
            [this](TDataSet& ds) {
                // The driver's name and the category text are derived from the stored codes and
                // not saved; the two fields are declared by AddCalcField below under the same
                // names, which must stay in step.
                ds.FieldByName(u"caJmenoRidice"_s)->SetValue(AdresaJmeno(ds.FieldByName(u"Ridic"_s)->AsString()));
                ds.FieldByName(u"caNazevKategorie"_s)
                    ->SetValue(KategorieNazev(ds.FieldByName(u"Kategorie"_s)->AsString()));
            })
        .Before(data::TSaveOp::Post,
                [this](TDataSet&) {
                    data::TCheckList errors, warnings;
                    // The result can be ignored because ShowBeforePost gets both lists; null asks
                    // for the rules of all checked fields.
                    CheckAuta(errors, warnings, nullptr);
                    ShowBeforePost(u"Vozidla"_s, errors, warnings);
                })
        .InUnit(data::TUnitStep::BeforePost, [](TDataSet& ds) { ZeroNullFields(ds); })
        .InUnit(data::TUnitStep::BeforeDelete, [this](TDataSet& ds) {
            // Trips refer to a vehicle by its code, so a vehicle with any trip in KJIZDY.DB cannot
            // be deleted; raising the refusal stops the delete.
            UsedInRefusal(u"KJIZDY.DB"_s, u"Vozidlo"_s, ds.FieldByName(u"Vozidlo"_s)->AsString(), u"Kniha jízd"_s)
                .RaiseIfRefused();
        });
    taAuta.AddCalcField(u"caJmenoRidice"_s, TFieldType::ftString, 30);
    // Room for the longest category text, "Nákladní vozidlo" with 16 characters; a longer name in
    // kKategorie would need a larger size.
    taAuta.AddCalcField(u"caNazevKategorie"_s, TFieldType::ftString, 20);

    data::Rules(taCesty)
        .On(data::TRecordEvent::NewRecord, [](TDataSet& ds) { ds.FieldByName(u"TamZpet"_s)->SetValue(false); })
        .Before(data::TSaveOp::Post,
                [this](TDataSet&) {
                    // Routes have no warnings, so that list is passed empty. The dialog is called
                    // directly and not through ShowBeforePost, so this check also runs while
                    // master totals are being updated.
                    data::TCheckList errors, warnings;
                    CheckCestyErrors(errors, nullptr);
                    if (data::ShowDiscrepancies(u"Opakované cesty"_s, errors, warnings))
                        dataset::Abort();
                })
        .InUnit(data::TUnitStep::BeforePost, [](TDataSet& ds) { ZeroNullFields(ds); });
}

}  // namespace pelorn::office
