#include "data/DAbs.h"

#include "data/DRules.h"

#include "data/DMasterTotals.h"
#include "data/QBoUser.h"
#include "data/QGConversionRun.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "foundation/FDBTable.h"
#include "foundation/FErrors.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FRecordValues.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/TQuery.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"

#include <QFile>

namespace pelorn::data {

using dataset::TDataSet;
using dataset::TDataSetState;
using dataset::TField;
using dataset::TTable;

namespace {

TdmAbs* s_systemEventsOwner = nullptr;
TdmAbs::TTableLabelProvider s_tableLabels;
TdmAbs::TFieldReadOnlyProvider s_fieldReadOnly;

}  // namespace

static std::vector<TdmAbs*>& ModuleList()
{
    static std::vector<TdmAbs*> modules;
    return modules;
}

TdmAbs::TdmAbs() { ModuleList().push_back(this); }

const std::vector<TdmAbs*>& TdmAbs::Modules() { return ModuleList(); }

TdmAbs::~TdmAbs()
{
    std::erase(ModuleList(), this);
    if (s_systemEventsOwner == this)
        s_systemEventsOwner = nullptr;
}

void TdmAbs::RegisterDataSet(TDataSet* dataSet, TModuleDb db)
{
    Q_ASSERT(dataSet);
    m_dataSets.push_back(dataSet);
    m_dataSetDbs.push_back(db);
}

TModuleDb TdmAbs::DataSetDb(const TDataSet* dataSet) const
{
    for (size_t i = 0; i < m_dataSets.size(); ++i)
        if (m_dataSets[i] == dataSet)
            return m_dataSetDbs[i];
    return TModuleDb::None;
}

void TdmAbs::RegisterDataSource(dataset::TDataSource* source) { m_dataSources.push_back(source); }

std::vector<TFTable*> TdmAbs::Tables() const
{
    std::vector<TFTable*> out;
    for (auto* ds : m_dataSets)
        if (auto* t = dynamic_cast<TFTable*>(ds))
            out.push_back(t);
    return out;
}

TdmAbs* TdmAbs::SystemEventsOwner() { return s_systemEventsOwner; }
void TdmAbs::SetSystemEventsOwner(TdmAbs* module) { s_systemEventsOwner = module; }
void TdmAbs::SetTableDisplayLabelProvider(TTableLabelProvider provider) { s_tableLabels = std::move(provider); }
void TdmAbs::SetFieldIsReadOnlyProvider(TFieldReadOnlyProvider provider) { s_fieldReadOnly = std::move(provider); }
QString TdmAbs::TableDisplayLabel(const QString& tableName)
{
    return s_tableLabels ? s_tableLabels(tableName) : QString();
}

void TdmAbs::Create()
{
    Q_ASSERT(!m_created);
    m_created = true;
    m_checkPeriod = true;
    // The system events run on the module that governs the period checks
    // of every module (looked up at each call: it may be created later).
    auto owner = [this]() { return s_systemEventsOwner ? s_systemEventsOwner : this; };
    for (TFTable* t : Tables()) {
        t->OnSysBeforeEdit = [owner](TDataSet& ds) { owner()->CheckEditInPeriod(ds); };
        t->OnSysBeforeDelete = [owner](TDataSet& ds) { owner()->CheckDeleteInPeriod(ds); };
        t->OnSysBeforePost = [owner](TDataSet& ds) {
            owner()->CheckPostInPeriod(ds);
            static_cast<TFTable&>(ds).RunPendingWrites();
        };
        t->OnSysNewRecord = [owner](TDataSet& ds) { owner()->WriteCreatorUid(ds); };
    }
    HookTables();
    for (TFTable* t : Tables())
        if (ReportsKeyViolations(*t))
            Rules(*t).OnWriteError(TSaveOp::Post, HandlePostError);
    for (TFTable* t : Tables()) {
        t->OnAskCanDuplicate = [](TFTable& table, TField* field, bool& canDuplicate) {
            canDuplicate = !(field && s_fieldReadOnly && s_fieldReadOnly(table.TableName(), field->FieldName()));
        };
    }
    for (TFTable* t : Tables())
        for (const TTableRights& rights : m_rights)
            if (rights.table == t)
                AttachRightsChecks(*t, rights);
    // A handler assigned around the rules API, by this module or by one
    // created before it on a table of an older module, stops the start.
    for (TdmAbs* module : Modules())
        for (TFTable* t : module->Tables())
            CheckRuleSlots(*t);
}

void TdmAbs::SetAccessEntity(TFTable& table, int entity) { SetAccessRight(table, entity, 0); }

void TdmAbs::SetAccessEntity(TFTable& table, int entity, std::function<bool()> systemWrite)
{
    SetAccessRight(table, entity, 0);
    for (TTableRights& r : m_rights)
        if (r.table == &table)
            r.systemWrite = std::move(systemWrite);
}

void TdmAbs::SetAccessRight(TFTable& table, int entity, int rightId)
{
    Q_ASSERT_X(!m_created, "SetAccessEntity", "prava se nastavuji pred Create");
    std::erase_if(m_rights, [&](const TTableRights& r) { return r.table == &table; });
    if (entity > 0)
        m_rights.push_back({&table, entity, rightId, {}, {}});
}

void TdmAbs::SetAccessRight(TFTable& table, int entity, int rightId, std::function<QString()> refusalText)
{
    SetAccessRight(table, entity, rightId);
    for (TTableRights& r : m_rights)
        if (r.table == &table)
            r.refusalText = std::move(refusalText);
}

int TdmAbs::AccessEntity(const TDataSet& table) const
{
    for (const TTableRights& r : m_rights)
        if (r.table == &table)
            return r.entity;
    return 0;
}

// The rights run before the module's own handlers: nothing of a refused
// change is checked, asked or written.
void TdmAbs::AttachRightsChecks(TFTable& table, const TTableRights& rights)
{
    const int entity = rights.entity;
    const int right = rights.right;
    // A change that a rule makes for the save of another record (a master
    // row's total) is no entry point of the user.
    auto forOtherSave = [](const TDataSet& ds) {
        const dataset::TSaveUnit* own = ds.SaveUnit();
        return own ? own->IsNested() : dataset::TSaveUnit::Current() != nullptr;
    };
    enum class Change { Append, Edit, Delete };
    auto refusal = [entity, right, refusalText = rights.refusalText](Change change,
                                                                     const TDataSet& ds) -> dataset::TRefusal {
        if (right > 0) {
            if (CurrentUser && CurrentUser->HasRight(entity, right))
                return {};
            if (refusalText)
                return {kRefusalRightMissing, refusalText()};
            return TBoUser::RightRefusal(right, entity);
        }
        switch (change) {
            case Change::Append:
                return CurrentUser ? CurrentUser->AppendRefusal(entity) : TBoUser::RightRefusal(RightAppend, entity);
            case Change::Edit:
                return CurrentUser ? CurrentUser->EditRefusal(entity, ds) : TBoUser::RightRefusal(RightEditAll, entity);
            case Change::Delete:
                return CurrentUser ? CurrentUser->DeleteRefusal(entity) : TBoUser::RightRefusal(RightFull, entity);
        }
        return {};
    };
    // The table runs the check before any handler of the change, and
    // detaching its handlers leaves it in place.
    table.OnSysCheckRights = [forOtherSave, refusal, systemWrite = rights.systemWrite](TFTable& ds,
                                                                                       TTableChange tableChange) {
        if (forOtherSave(ds) || (systemWrite && systemWrite()))
            return;
        Change change = Change::Edit;
        switch (tableChange) {
            case TTableChange::Insert:
                change = Change::Append;
                break;
            case TTableChange::Edit:
                change = Change::Edit;
                break;
            case TTableChange::Post:
                change = ds.State() == dataset::TDataSetState::dsInsert ? Change::Append : Change::Edit;
                break;
            case TTableChange::Delete:
                change = Change::Delete;
                break;
        }
        refusal(change, ds).RaiseIfRefused();
    };
}

bool TdmAbs::JoinSaveUnit(TDataSet& dataSet, db::Database& database)
{
    dataset::TSaveUnit* unit = dataSet.SaveUnit();
    if (!unit)
        return false;
    unit->Join(database);
    return true;
}

void TdmAbs::AddPendingWrite(TDataSet& owner, std::function<void()> write)
{
    auto* table = dynamic_cast<TFTable*>(&owner);
    Q_ASSERT_X(table, "AddPendingWrite", "zaznam neni v tabulce modulu");
    if (table)
        table->AddPendingWrite(std::move(write));
}

bool TdmAbs::HasPendingWrites(const TDataSet& owner)
{
    auto* table = dynamic_cast<const TFTable*>(&owner);
    return table && table->HasPendingWrites();
}

void TdmAbs::DoWriteSysInfo(TDataSet& dataSet)
{
    if (!IsEditOrInsert(dataSet.State()))
        return;
    try {
        if (TField* f = dataSet.FindField(QStringLiteral("Uzivatel")))
            f->SetAsString(QString::number(CurrentUserId()));
        if (TField* f = dataSet.FindField(QStringLiteral("Zmeneno")))
            f->SetAsDateTime(QDateTime::currentDateTime());
    } catch (const dataset::EAbort&) {
        throw;
    } catch (const dataset::ERefused&) {
        throw;
    } catch (const std::exception& e) {
        const QString msg = dynamic_cast<const dataset::EDatabaseError*>(&e)
                                ? static_cast<const dataset::EDatabaseError&>(e).message()
                                : QString::fromUtf8(e.what());
        dataset::TRefusal(kRefusalStampNotWritten,
                          QStringLiteral("Chyba v DoWriteSysInfo ") + dataSet.Name() + QLatin1Char('\n') + msg)
            .Raise();
    }
}

namespace {
[[noreturn]] void RefuseOutOfPeriod(const QString& text) { dataset::TRefusal(kRefusalOutOfPeriod, text).Raise(); }
}  // namespace

void TdmAbs::CheckEditInPeriod(TDataSet& dataSet)
{
    auto* t = dynamic_cast<TFTable*>(&dataSet);
    if (t && !IsInPeriod(*t))
        RefuseOutOfPeriod(QStringLiteral("Záznam nelze editovat, protože není ve zpracovávaném období"));
}

void TdmAbs::CheckDeleteInPeriod(TDataSet& dataSet)
{
    auto* t = dynamic_cast<TFTable*>(&dataSet);
    if (t && !IsInPeriod(*t))
        RefuseOutOfPeriod(QStringLiteral("Záznam nelze smazat, protože není ve zpracovávaném období"));
}

void TdmAbs::CheckPostInPeriod(TDataSet& dataSet)
{
    auto* t = dynamic_cast<TFTable*>(&dataSet);
    if (t && !IsInPeriod(*t))
        RefuseOutOfPeriod(QStringLiteral("Záznam nelze uložit, protože není ve zpracovávaném období"));
    DoWriteSysInfo(dataSet);
}

void TdmAbs::WriteCreatorUid(TDataSet& dataSet)
{
    if (TField* f = dataSet.FindField(QStringLiteral("UID")))
        f->SetAsInteger(CurrentUserId());
}

void TdmAbs::SetCheckPeriod(bool value) { m_checkPeriod = value; }
void TdmAbs::SetPeriodFrom(const QDateTime& value)
{
    if (m_periodFrom != value)
        m_periodFrom = value;
}
void TdmAbs::SetPeriodTo(const QDateTime& value)
{
    if (m_periodTo != value)
        m_periodTo = value;
}
void TdmAbs::SetPeriod(const QDateTime& from, const QDateTime& to)
{
    SetPeriodFrom(from);
    SetPeriodTo(to);
}

QString TdmAbs::GetIniFileName() const { return CurrentUser ? CurrentUser->GetIniFileName() : QString(); }

void TdmAbs::SetSepThousand(bool value)
{
    if (value == m_sepThousand)
        return;
    ApplySepThousand(value);
    m_sepThousand = value;
}

void TdmAbs::ApplySepThousand(bool on)
{
    for (auto* ds : m_dataSets) {
        for (int i = 0; i < ds->FieldCount(); ++i) {
            TField* f = ds->Fields(i);
            if (!f->IsNumeric() || f->DisplayFormat().isEmpty())
                continue;
            QString fmt = f->DisplayFormat();
            if (on && !fmt.startsWith(u','))
                fmt.prepend(u',');
            if (!on && fmt.startsWith(u','))
                fmt.remove(0, 1);
            f->SetDisplayFormat(fmt);
        }
    }
}

void TdmAbs::ReadUniqueMaxValues(TTable& table, std::vector<TUniqueValueGenerator>& generators)
{
    for (auto& g : generators) {
        const QVariant max = table.Database()->maxValue(table.TableName(), g.FieldName);
        const QVariant next = IncFieldValue(table.FieldByName(g.FieldName), max);
        g.StartValue = next;
        g.CurrentValue = next;
    }
}

bool TdmAbs::UniqueValuesUnchanged(TTable& table, std::vector<TUniqueValueGenerator>& generators, bool all)
{
    for (auto& g : generators) {
        if (!all && g.Locked)
            continue;
        QVariant next;
        try {
            next = IncFieldValue(table.FieldByName(g.FieldName), g.CurrentValue);
        } catch (const ERangeError&) {
            // The value cannot grow within its field: the generator has no
            // values left, just as one that came back to its start. The
            // current value stays the last one handed out.
            return false;
        }
        g.CurrentValue = next;
        if (SameVariantValue(g.CurrentValue, g.StartValue))
            return false;
    }
    return true;
}

void TdmAbs::HookTables() {}

bool TdmAbs::ReportsKeyViolations(const TFTable&) const { return true; }

void TdmAbs::HandlePostError(TDataSet& dataSet, const std::exception& e, dataset::TDataAction& action)
{
    HandleKeyViolation(dataSet, e, action);
}

void TdmAbs::WriteCheckRules(TExIniFile& iniFile)
{
    for (auto* ds : m_dataSets) {
        auto* t = dynamic_cast<TTable*>(ds);
        if (t && t->MasterSource())
            WriteMasterDetailCheck(iniFile, *t, {}, {}, 1, nullptr);
    }
}

bool TdmAbs::OpenData(db::Database*, db::Database*, bool, QString& errorText)
{
    errorText.clear();
    return false;
}

void TdmAbs::FirmaChanged() { SetDisplayLabels(); }

bool TdmAbs::OwnsDataSet(const TDataSet*) const { return false; }

void TdmAbs::LoadSettings()
{
    TExIniFile ini(GetIniFileName());
    ReadSettings(ini);
}

void TdmAbs::SaveSettings()
{
    TExIniFile ini(GetIniFileName());
    WriteSettings(ini);
    ini.UpdateFile();
}

void TdmAbs::ReadSettings(TExIniFile& iniFile)
{
    const bool value = iniFile.ReadBool(ClassName(), QStringLiteral("SepThousand"), true);
    ApplySepThousand(value);
    m_sepThousand = value;
}

void TdmAbs::WriteSettings(TExIniFile& iniFile)
{
    iniFile.WriteBool(ClassName(), QStringLiteral("SepThousand"), m_sepThousand);
}

void TdmAbs::SetDisplayLabels()
{
    if (!s_tableLabels)
        return;
    for (TFTable* t : Tables())
        t->SetDisplayLabel(s_tableLabels(t->TableName()));
}

void TdmAbs::SetTableConfirmations(bool confirmPost, bool confirmDelete)
{
    for (TFTable* t : Tables()) {
        t->SetConfirmUsrPost(confirmPost);
        t->SetConfirmUsrDelete(confirmDelete);
    }
}

bool TdmAbs::FillFieldCodeList(TField*, QStringList&, int&) { return false; }

void TdmAbs::ImportVormData(TConversionRun& run)
{
    if (const TConversionEntry entry = ConversionEntryOf(ModuleFolder(), TConversionSource::Vorm))
        entry(*this, run);
    else
        run.Table(0, 0, QString());
}

void TdmAbs::ImportPelorn5xData(TConversionRun& run)
{
    if (const TConversionEntry entry = ConversionEntryOf(ModuleFolder(), TConversionSource::PelornDos))
        entry(*this, run);
    else
        run.Table(0, 0, QString());
}

bool TdmAbs::IsInPeriod(TFTable& table) { return !m_checkPeriod || table.IsInDTInterval(); }

void TdmAbs::OpenTable(TTable& table)
{
    try {
        table.Open();
    } catch (const std::exception&) {
        if (table.IndexName().compare(QStringLiteral("PracIndex"), Qt::CaseInsensitive) != 0)
            throw;
        if (!table.MasterFields().isEmpty())
            table.SetIndexFieldNames(table.MasterFields());
        else
            table.SetIndexName(QString());
        table.Open();
    }
}

void TdmAbs::WriteCheckRulesFile(const QString& folder)
{
    QString name = folder;
    if (!name.isEmpty() && !name.endsWith(u'/'))
        name += u'/';
    name += QStringLiteral("OCHECK.INI");
    QFile::remove(name);
    TExIniFile ini(name);
    WriteCheckRules(ini);
    ini.UpdateFile();
}

void TdmAbs::WriteMasterDetailCheck(TExIniFile& iniFile, TTable& detailTable, QString detailFields,
                                    QString masterFields, int ruleNo, TTable* masterTable)
{
    if (!masterTable && detailTable.MasterSource())
        masterTable = dynamic_cast<TTable*>(detailTable.MasterSource()->DataSet());
    if (masterFields.isEmpty())
        masterFields = detailTable.MasterFields();
    if (detailFields.isEmpty()) {
        // A detail is linked by the leading fields of its index, as many as
        // the master fields (the rest orders the details of one master).
        const QStringList index = detailTable.IndexFieldList().split(u';', Qt::SkipEmptyParts);
        detailFields = index.mid(0, masterFields.split(u';', Qt::SkipEmptyParts).size()).join(u';');
    }
    if (!masterTable || masterFields.isEmpty() || detailFields.isEmpty())
        return;
    QString section = detailTable.TableName();
    const int dot = section.lastIndexOf(u'.');
    if (dot >= 0)
        section.truncate(dot);
    iniFile.WriteString(section, QStringLiteral("MASTER%1").arg(ruleNo), masterTable->TableName());
    iniFile.WriteString(section, QStringLiteral("MFIELDS%1").arg(ruleNo), masterFields);
    iniFile.WriteString(section, QStringLiteral("DFIELDS%1").arg(ruleNo), detailFields);
}

}  // namespace pelorn::data
