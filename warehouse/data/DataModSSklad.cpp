#include "warehouse/data/DataModSSklad.h"

#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <stdexcept>

namespace pelorn::warehouse {

using dataset::TDataSet;
using dataset::TField;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

TSkladWindowHooks* g_windowHooks = nullptr;  // not owned
TSkladPickers* g_pickers = nullptr;          // not owned

// The access entity of the warehouse registers.
constexpr int kEntitySkladoveSeznamy = 4000;

bool WindowExists(const QString& className)
{
    return g_windowHooks && g_windowHooks->WindowExists(className);
}

}  // namespace

TSkladWindowHooks* SetSkladWindowHooks(TSkladWindowHooks* hooks)
{
    TSkladWindowHooks* previous = g_windowHooks;
    g_windowHooks = hooks;
    return previous;
}

TSkladWindowHooks* SkladWindowHooks() { return g_windowHooks; }

TSkladPickers* SetSkladPickers(TSkladPickers* pickers)
{
    TSkladPickers* previous = g_pickers;
    g_pickers = pickers;
    return previous;
}

TSkladPickers* SkladPickers() { return g_pickers; }

TdmSSklad::TdmSSklad(ledger::TdmL& ledger) : m_ledger(ledger)
{
    SetUpComponents();
    InstallRules();
}

TdmSSklad::~TdmSSklad() = default;

void TdmSSklad::SetUpComponents()
{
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
        {&taCenikR, &dsCenikR, "taCenikR", "SREZERV.DB"},
        {&taSklOperH, &dsSklOperH, "taSklOperH", "SKLOPERH.DB"},
        {&taSklOperP, &dsSklOperP, "taSklOperP", "SKLOPERP.DB"},
        {&taObjH, &dsObjH, "taObjH", "SOBJH.DB"},
        {&taObjP, &dsObjP, "taObjP", "SOBJP.DB"},
        {&taVyrCis, &dsVyrCis, "taVyrCis", "SVYRCIS.DB"},
    };
    for (const Def& d : defs) {
        d.table->SetName(QString::fromUtf8(d.component));
        d.table->SetTableName(QString::fromUtf8(d.tableName));
        d.source->SetDataSet(d.table);
        RegisterDataSet(d.table, data::TModuleDb::Shared);
        RegisterDataSource(d.source);
    }
    for (TFTable* detail : {&taSklOperP, &taObjP}) {
        detail->SetMasterFields(u"DoklSRada;DoklSCislo"_s);
    }
    taSklOperP.SetMasterSource(&dsSklOperH);
    taObjP.SetMasterSource(&dsObjH);
}

void TdmSSklad::InstallRules()
{
    // Price list: a service moves no stock; a supplier brings its name.
    taCenik.AfterOpen = [this](TDataSet& ds) {
        if (TField* typ = ds.FindField(u"TypPolozky"_s))
            typ->OnChange = [](TField& field) {
                field.DataSet()->FieldByName(u"GenerovatPohyb"_s)->SetValue(field.AsString() != u"L"_s);
            };
        if (TField* dodavatel = ds.FindField(u"Dodavatel"_s))
            dodavatel->OnChange = [this](TField& field) {
                if (field.IsNull())
                    return;
                field.DataSet()->FieldByName(u"NazevDodavatele"_s)
                    ->SetValue(m_ledger.LookupAdresyField(field.AsString(), u"Nazev"_s));
            };
    };
    // Warehouse parameters: one row, never deleted.
    taSklPar.BeforeInsert = [this](TDataSet&) {
        QString names;
        if (SharedDb().rowCount(SharedDb().requireTable(taSklPar.TableName())) > 0
            || data::CollectEditingTable(taTypyPoh, names))
            dataset::Abort();
    };
    taSklPar.BeforeDelete = [](TDataSet&) { dataset::Abort(); };
    // Warehouses need their code.
    taSklady.BeforePost = [this](TDataSet&) {
        data::TCheckList errors, warnings, hints;
        CheckSkladyRecord(errors, warnings, hints, nullptr);
        if (data::ShowDiscrepancies(u"Seznam skladů"_s, errors, warnings))
            dataset::Abort();
    };
    // Stock groups: the rights of the registers while their window is open;
    // changes made by the program pass.
    taSkupiny.BeforeInsert = [](TDataSet&) {
        if (WindowExists(u"TfmSkupiny"_s) && data::CurrentUser)
            data::CurrentUser->CheckCanAppend(kEntitySkladoveSeznamy);
    };
    taSkupiny.BeforeEdit = [](TDataSet& ds) {
        if (WindowExists(u"TfmSkupiny"_s) && data::CurrentUser)
            data::CurrentUser->CheckCanEdit(kEntitySkladoveSeznamy, ds);
    };
    taSkupiny.BeforeDelete = [](TDataSet&) {
        if (WindowExists(u"TfmSkupiny"_s) && data::CurrentUser)
            data::CurrentUser->CheckCanDelete(kEntitySkladoveSeznamy);
    };
}

void TdmSSklad::OpenTables()
{
    for (TFTable* table : {&taSklPar, &taSklady, &taTypyPoh, &taSkupiny, &taCenik})
        OpenTable(*table);
}

void TdmSSklad::CloseWarehouseTables()
{
    for (TFTable* table : {&taObjP, &taObjH, &taSklOperP, &taSklOperH, &taPohyby, &taCenikR, &taCenik, &taVyrCis,
                           &taTypyPoh, &taSkupiny, &taSklPar, &taSklady})
        table->Close();
}

void TdmSSklad::CloseData()
{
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
    if (!dbS())
        throw std::logic_error("TdmS: no company open");
    return *dbS();
}

bool TdmSSklad::ReadFirstRow(const SqlBuilder& query, TSRecord& values)
{
    values.Reset();
    db::Statement st = SharedDb().prepare(query);
    if (!st.next())
        return false;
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
    MsgBoxError(QString(),
                u"Požadovanou operaci nelze provést, protože potřebné seznamy nebo agendy [%1] obsahují rozpracované "
                u"a neuložené záznamy. Uložte rozpracované záznamy a pak zopakujte požadovanou operaci znovu."_s.arg(
                    names));
    return true;
}

void TdmSSklad::GetAccountFields(std::vector<TField*>& fields)
{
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
    errors.Clear();
    warnings.Clear();
    hints.Clear();
    if (!m_ledger.IsFirmaOpen() || !taSklady.Active())
        return false;
    TField* sklad = taSklady.FieldByName(u"Sklad"_s);
    if (!field || field == sklad) {
        int count = 0;
        ledger::CheckRequiredField(sklad, errors, count, true);
    }
    return !errors.IsEmpty();
}

}  // namespace pelorn::warehouse
