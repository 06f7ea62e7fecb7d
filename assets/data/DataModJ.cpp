/*
 * Sets up the asset tables, links them into two master-detail groups by InvCislo, and supplies
 * their text entry rules and code lists. The constructor names and links the tables, installs the
 * rules and access entities, and hooks the text handlers to the opening of each table. OpenTables
 * then opens them and makes sure the parameter row exists, and CloseData discards pending edits
 * and closes them. Whether a company is open and how it keeps its books is asked of the ledger
 * module given to the constructor, which must outlive this one.
 */
#include "assets/data/DataModJ.h"

#include "assets/data/QJAgendas.h"
#include "data/DataModLsys.h"
#include "data/QBoUser.h"
#include "data/QboAccessRights.h"
#include "data/QDataGlobals.h"
#include "data/DRules.h"
#include "data/QGNotify.h"
#include "data/QGRegisters.h"
#include "foundation/FDateUtils.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Transaction.h"

#include <QDateTime>

#include <stdexcept>

namespace pelorn::assets {

using dataset::TDataSet;
using dataset::TField;
using namespace Qt::Literals::StringLiterals;

// The first module constructed takes this pointer. Another one created meanwhile leaves it alone,
// and the destructor clears it only for the module it points to.
TdmJ* dmJ = nullptr;

namespace {

struct TCodeLine {
    const char* code;
    const char* text;
};

const TCodeLine kTypMajetku[] = {
    {"H", "Hmotný majetek"}, {"N", "Nehmotný majetek"}, {"D", "Drobný dlouhodobý hmotný majetek"}};
// The letter D of the asset card's list is missing here, so small assets and leasing need a list
// of their own.
const TCodeLine kTypDrobnyLeasing[] = {{"H", "Hmotný majetek"}, {"N", "Nehmotný majetek"}};
const TCodeLine kZpusobDan[] = {{"Z", "Zrychlené odepisování"}, {"R", "Rovnoměrné odepisování"}, {"N", "Neodepisovat"}};
// Z and R mean the same as in the tax list, but this one has no N, and its D stands for equal
// parts, not for the asset type D above.
const TCodeLine kZpusobUc[] = {
    {"Z", "Zrychlené odepisování"}, {"R", "Rovnoměrné odepisování"}, {"D", "Odepisování rozdělením na stejné díly"}};

// "<code padded to the field's size> ... <text>".
QString CodeLine(const QString& code, int size, const QString& text)
{
    // With size 3 the code "H" gives "H  " and then " ... " and the text. FillFieldCodeList finds
    // the current value by this padded beginning, so the two must pad alike.
    return code.leftJustified(size, u' ') + u" ... "_s + text;
}

template <size_t N>
void AddLines(QStringList& items, int size, const TCodeLine (&lines)[N])
{
    for (const TCodeLine& l : lines)
        items << CodeLine(QString::fromUtf8(l.code), size, QString::fromUtf8(l.text));
}

// The code fields whose typed text is stored upper-cased, by table.
const QStringList& UpperCaseFields(const QString& tableName)
{
    // The lists are static because the function returns references to them. A table not named
    // below, or an empty name, gets the empty list.
    static const QStringList none;
    static const QStringList drobMaj{u"Typ"_s, u"DruhZarazeni"_s, u"DruhVyrazeni"_s, u"DruhUctovaniOdpisu"_s};
    static const QStringList leasing{u"Typ"_s};
    static const QStringList majetek{u"Typ"_s,
                                     u"DruhZarazeni"_s,
                                     u"DruhVyrazeni"_s,
                                     u"ZpusobDanOdepisovani"_s,
                                     u"ZpusobUcOdepisovani"_s,
                                     u"DruhUctovaniOdpisu"_s};
    static const QStringList splatKal{u"Druh"_s, u"TypDPH"_s, u"DruhZaloha"_s};
    if (tableName.compare(u"JDROBMAJ.DB"_s, Qt::CaseInsensitive) == 0)
        return drobMaj;
    if (tableName.compare(u"JLEASING.DB"_s, Qt::CaseInsensitive) == 0)
        return leasing;
    if (tableName.compare(u"JMAJETEK.DB"_s, Qt::CaseInsensitive) == 0)
        return majetek;
    if (tableName.compare(u"JSPLKAL.DB"_s, Qt::CaseInsensitive) == 0)
        return splatKal;
    return none;
}

}  // namespace

TdmJ::TdmJ(ledger::TdmL& ledger) : m_ledger(ledger)
{
    // The components come first, so the rule installers and the access loop already work with
    // named and linked tables.
    SetUpComponents();
    InstallAssetCardRules();
    InstallAssetCardChecks();
    InstallDrobMajRules();
    InstallLeasingRules();
    // An agenda lists its tables as member pointers, independent of any module object; this->
    // turns each one into the table of this instance.
    for (const TJAgenda& agenda : AssetAgendas())
        for (TFTable TdmJ::*table : agenda.Tables)
            SetAccessEntity(this->*table, agenda.Def.Entity);
    // The handlers are attached after opening, when the table's fields can be walked. This runs
    // again at every reopening, and BindTextHandlers leaves fields that already have a handler
    // alone.
    for (TFTable* t : Tables())
        data::Rules(*t).On(data::TRecordEvent::AfterOpen, [this](TDataSet& ds) { BindTextHandlers(ds); });
    Create();
    for (dataset::TDataSource* source : DataSources())
        m_notify.push_back(std::make_unique<data::TNotifyEvents>(*source));
    if (!dmJ)
        dmJ = this;
}

TdmJ::~TdmJ()
{
    if (dmJ == this)
        dmJ = nullptr;
    // The tables are closed while the notification objects still exist, because those are tied to
    // the data sources of these tables.
    CloseData();
    m_notify.clear();
}

void TdmJ::SetUpComponents()
{
    struct Def {
        TFTable* table;
        dataset::TDataSource* source;
        const char* component;
        const char* tableName;
    };
    // The order of the rows is the order in which tables and sources are registered with the base
    // module.
    const Def defs[] = {
        {&taParamMaj, &dsParamMaj, "taParamMaj", "JPARAMMAJ.DB"},
        {&taKlasifikace, &dsKlasifikace, "taKlasifikace", "JKLASIF.DB"},
        {&taMajetek, &dsMajetek, "taMajetek", "JMAJETEK.DB"},
        {&taPolozkyMaj, &dsPolozkyMaj, "taPolozkyMaj", "JPOLOZKY.DB"},
        {&taTechZhod, &dsTechZhod, "taTechZhod", "JTECHZHOD.DB"},
        {&taDanOdpisy, &dsDanOdpisy, "taDanOdpisy", "JDANODPISY.DB"},
        {&taUcOdpisy, &dsUcOdpisy, "taUcOdpisy", "JUCODPISY.DB"},
        {&taDrobMaj, &dsDrobMaj, "taDrobMaj", "JDROBMAJ.DB"},
        {&taLeasing, &dsLeasing, "taLeasing", "JLEASING.DB"},
        {&taSplatKal, &dsSplatKal, "taSplatKal", "JSPLKAL.DB"},
        {&taDanNakl, &dsDanNakl, "taDanNakl", "JDANNAKL.DB"},
    };
    for (const Def& d : defs) {
        d.table->SetName(QString::fromUtf8(d.component));
        d.table->SetTableName(QString::fromUtf8(d.tableName));
        // Empty fields stay Null on post; the classification register alone
        // keeps the conversion of empty values.
        d.table->SetInitNullValues(d.table == &taKlasifikace);
        d.source->SetDataSet(d.table);
        RegisterDataSet(d.table, data::TModuleDb::Shared);
        RegisterDataSource(d.source);
    }
    // The links go through dsMajetek and dsLeasing, which have their data sets only after the
    // loop.
    AttachMajetekDetails();
    AttachLeasingDetails();
    taParamMaj.SetConfirmUsrPost(false);
    taParamMaj.SetConfirmUsrDelete(false);
    // The table is meant to hold one row, which EnsureParamRow adds by SQL past these limits.
    // Through the dataset the row can be edited, but not added or deleted.
    taParamMaj.SetExMode(pelorn::emNoInsert | pelorn::emNoDelete);
    // The row is edited on the company settings' page, under its right.
    SetAccessRight(taParamMaj, data::EntityNastaveniFirmy, data::RightZmenit);
}

void TdmJ::OpenTables()
{
    for (TFTable* t : Tables())
        OpenTable(*t);
    // Called after the tables are open, so that a newly added row is also read into taParamMaj.
    EnsureParamRow();
    // The keys of items and appreciation rows continue after the rows
    // stored (a restored or imported table may stand ahead of its generator).
    if (data::dmLsys && data::dmLsys->taKlice.Database() && data::dmLsys->taKlice.Database()->isOpen())
        for (TFTable* table : {&taPolozkyMaj, &taTechZhod})
            data::dmLsys->SyncKeyGenerator(table);
}

void TdmJ::CloseData()
{
    for (TDataSet* ds : DataSets()) {
        if (!ds->Active())
            continue;
        // An edit in progress is thrown away, not posted. Closed tables are skipped, so calling
        // this repeatedly does no harm, and the destructor relies on that.
        ds->Cancel();
        ds->Close();
    }
    TdmAbsS::CloseData();
}

void TdmJ::WriteCheckRules(TExIniFile& iniFile)
{
    const QString key = u"InvCislo"_s;
    // The number runs on through both loops: 1 to 4 for the details of assets, 5 and 6 for those
    // of leasing. Reordering the tables changes which number a rule gets.
    int rule = 1;
    for (TFTable* detail : {&taPolozkyMaj, &taTechZhod, &taDanOdpisy, &taUcOdpisy})
        WriteMasterDetailCheck(iniFile, *detail, key, key, rule++, &taMajetek);
    for (TFTable* detail : {&taSplatKal, &taDanNakl})
        WriteMasterDetailCheck(iniFile, *detail, key, key, rule++, &taLeasing);
}

// Stricter than the ledger's own answer: the parameter table must be open as well, so this is
// false while the company is open but the asset tables are not. IsPU asks the ledger alone.
bool TdmJ::IsFirmaOpen() const { return taParamMaj.Active() && m_ledger.IsFirmaOpen(); }

bool TdmJ::IsPU() const { return m_ledger.IsFirmaOpen() && m_ledger.IsDoubleEntry(); }

db::Database& TdmJ::SharedDb() const
{
    db::Database* database = dbS();
    // Callers get either an open database or an exception with a readable message, so they need no
    // test of their own.
    if (!database || !database->isOpen())
        throw dataset::EDatabaseError(u"Data majetku nejsou otevřena (není otevřena žádná firma)."_s);
    return *database;
}

// --- parameters --------------------------------------------------------------------------

void TdmJ::EnsureParamRow()
{
    db::Database& database = SharedDb();
    const QString table = database.requireTable(taParamMaj.TableName());
    // One statement decides and appends. The switches start off and the
    // amounts at 0; accounts and series stay empty until the user sets them.
    db::SqlBuilder q;
    q.raw(u"insert into "_s).ident(table).raw(u" ("_s);
    // The values below follow this order: the two 0.0 belong to ProcOdectuVRoce and
    // OdpisDrobMajPriZarazeni, the rest are switches. A field added here needs its value at the
    // same position.
    const QStringList fields{u"ProcOdectuVRoce"_s,         u"UctovatPoPredmMaj"_s,     u"UctovatPoPredmDrobMaj"_s,
                             u"OdpisDrobMajPriZarazeni"_s, u"UctovatPoPredmleasMaj"_s, u"ZpracovatDPHLeasing"_s};
    q.identList(fields);
    q.raw(u") select "_s).valueList({0.0, false, false, 0.0, false, false});
    q.raw(u" where not exists (select 1 from "_s).ident(table).raw(u")"_s);
    auto tx = database.begin();
    const auto added = database.exec(q);
    tx.commit();
    // The row was written past the dataset, so an open table must be refreshed to see it. When the
    // table already had a row, added is 0 and nothing is reread.
    if (added > 0 && taParamMaj.Active())
        taParamMaj.Refresh();
    if (taParamMaj.Active())
        taParamMaj.First();
}

QVariant TdmJ::ParamValue(const QString& fieldName) const
{
    // A closed or empty table gives an invalid QVariant, which callers must be ready for. A field
    // name that does not exist is treated as a programming error and throws.
    if (!taParamMaj.Active() || taParamMaj.IsEmpty())
        return {};
    TField* field = taParamMaj.FindField(fieldName);
    if (!field)
        throw std::logic_error("TdmJ::ParamValue: neznamy udaj " + fieldName.toStdString());
    return field->Value();
}

// --- text entry -----------------------------------------------------------------------------

void TdmJ::UpCaseText(TField& field, const QString& text) { field.SetValue(text.toUpper()); }

void TdmJ::DatumSetText(TField& field, const QString& text)
{
    field.SetValue(DateEntryToVariant(text, QDate::currentDate()));
}

void TdmJ::BindTextHandlers(TDataSet& ds)
{
    auto* table = dynamic_cast<TFTable*>(&ds);
    // A dataset that is not a TFTable has no table name here, so none of its fields is
    // upper-cased, but its date fields still get their handler.
    const QStringList& upper = UpperCaseFields(table ? table->TableName() : QString());
    for (int i = 0; i < ds.FieldCount(); ++i) {
        TField* field = ds.Fields(i);
        // Only stored fields are handled, not calculated or lookup ones. A handler already present
        // is kept, so one set elsewhere before opening takes precedence.
        if (field->FieldKind() != dataset::TFieldKind::fkData || field->OnSetText)
            continue;
        if (field->DataType() == dataset::TFieldType::ftDate)
            field->OnSetText = DatumSetText;
        else if (field->DataType() == dataset::TFieldType::ftString && upper.contains(field->FieldName()))
            field->OnSetText = UpCaseText;
    }
}

// --- code lists --------------------------------------------------------------------------------

bool TdmJ::FillFieldCodeList(TField* field, QStringList& items, int& value)
{
    // Both results are reset before the first test, so after a false answer the caller holds an
    // empty list and -1, not leftovers from the previous field.
    items.clear();
    value = -1;
    if (!field || !IsFirmaOpen())
        return false;
    const TDataSet* ds = field->DataSet();
    const QString name = field->FieldName();
    const int size = field->Size();
    // "Typ" exists in several tables with different codes, so the dataset decides. The two
    // depreciation fields are recognised by name alone.
    if (name == u"Typ"_s && ds == &taMajetek)
        AddLines(items, size, kTypMajetku);
    else if (name == u"Typ"_s && (ds == &taDrobMaj || ds == &taLeasing))
        AddLines(items, size, kTypDrobnyLeasing);
    else if (name == u"ZpusobDanOdepisovani"_s)
        AddLines(items, size, kZpusobDan);
    else if (name == u"ZpusobUcOdepisovani"_s)
        AddLines(items, size, kZpusobUc);
    else if (ds == &taSplatKal &&
             (name == u"SazbaDPH"_s || name == u"SazbaDPHFinCin"_s || name == u"SazbaDPHPojisteni"_s)) {
        // The abbreviations valid today are used. If the general databases are not set they stay
        // empty, and the three lines then appear with a blank code.
        QString basic, reduced, zero;
        if (data::GeneralDatabasesSet())
            data::GetVatAbbreviationsAtDate(QDate::currentDate(), basic, reduced, zero);
        items << CodeLine(basic, size, u"Základní sazba"_s) << CodeLine(reduced, size, u"Snížená sazba"_s)
              << CodeLine(zero, size, u"Bez daně"_s);
    }
    const QString current = field->AsString();
    // Padding prevents a match on part of a code: with size 2 the value "R" becomes "R ", which
    // does not match a line beginning "RS". A value missing from the list leaves the index at -1.
    const QString prefix = current.leftJustified(size, u' ');
    for (int i = 0; i < items.size(); ++i)
        if (items.at(i).startsWith(prefix)) {
            value = i;
            break;
        }
    return !items.isEmpty();
}

// --- multiplexers ---------------------------------------------------------------------------------

data::TNotifyEvents& TdmJ::Notify(const dataset::TDataSource& source) const
{
    // The source is found by its address, so only the module's own data sources are accepted; any
    // other is a programming error.
    for (const auto& n : m_notify)
        if (&n->DataSource() == &source)
            return *n;
    throw std::logic_error("TdmJ::Notify: zdroj dat neni modulu majetku");
}

namespace {

// Sets (master given) or removes (null) the links of the detail tables;
// true when any of them changed.
bool LinkDetails(std::initializer_list<TFTable*> details, dataset::TDataSource* master)
{
    bool changed = false;
    for (TFTable* detail : details) {
        // Tables already in the wanted state are skipped, so the answer tells whether this call
        // changed anything. Code that detaches for a while can use it to reattach only what it
        // detached itself.
        if (detail->MasterSource() == master)
            continue;
        changed = true;
        detail->SetMasterSource(master);
        // The field is set only when linking. Removing the master leaves it as it was, and the
        // next attachment sets it again.
        if (master)
            detail->SetMasterFields(u"InvCislo"_s);
    }
    return changed;
}

}  // namespace

// Without a master the four tables are no longer limited to the current asset, so code can go
// through the rows of all assets. Until AttachMajetekDetails runs, moving in taMajetek does not
// move them.
bool TdmJ::DetachMajetekDetails()
{
    return LinkDetails({&taPolozkyMaj, &taTechZhod, &taDanOdpisy, &taUcOdpisy}, nullptr);
}

bool TdmJ::AttachMajetekDetails()
{
    return LinkDetails({&taPolozkyMaj, &taTechZhod, &taDanOdpisy, &taUcOdpisy}, &dsMajetek);
}

// The same pair for leasing, with dsLeasing as master of the instalment and tax cost rows; it does
// not affect the links of the asset tables.
bool TdmJ::DetachLeasingDetails() { return LinkDetails({&taSplatKal, &taDanNakl}, nullptr); }

bool TdmJ::AttachLeasingDetails() { return LinkDetails({&taSplatKal, &taDanNakl}, &dsLeasing); }

}  // namespace pelorn::assets
