/*
 * Holds the program's general data (registers, tax parameters, calendar, clients, to-do items) and
 * passes shared operations on to the other data modules. The constructor names and registers the
 * tables, attaches their rules and then publishes the label and read-only providers; dmGCreate
 * opens the databases afterwards. New keys come from generator rows in GKLICE.DB, which are
 * brought level with the tables at opening and stepped under a row lock. Captions and hints come
 * from field descriptions looked up for the current company kind, with m_fieldInfo as the shared
 * result of the last lookup. The methods ending in All walk the module pointers in m_modules and
 * skip those that are null.
 */
#include "data/DataModG.h"

#include "data/DRules.h"
#include "data/DataModLsys.h"
#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGNotify.h"
#include "data/QGRegisters.h"
#include "data/QboAccessRights.h"
#include "foundation/FDateUtils.h"
#include "foundation/FFileUtils.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/QGGenUtils.h"
#include "platform/dataset/DisplayFormat.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Transaction.h"

#include <QDate>

namespace pelorn::data {

using dataset::TDataSet;
using dataset::TField;
using dataset::TTable;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

TdmG* dmG = nullptr;

namespace {

// Rights entities of the register tables (insert, edit and delete checks).
constexpr int kEntityObce = EntityObce;
constexpr int kEntityBanky = EntityBanky;
constexpr int kEntityPravFrm = EntityPravniFormy;
constexpr int kEntityFinUrad = EntityFinancniUrady;
// The depreciation groups and rates every company's plans are made from.
constexpr int kEntityOdpSazby = EntityOdpisoveSazby;
constexpr int kEntityKalendar = EntityKalendar;
constexpr int kEntitySouvz = EntitySouvztaznosti;
// The clients of a tax adviser, edited in the client-management window of
// that entity.
constexpr int kEntityKlienti = EntityAdresar;

}  // namespace

TdmG::TdmG()
{
    // The tables get their names and registrations before the rules are attached, as a failing
    // registration names its table by them.
    SetUpComponents();
    cxSchedulerDB.SetDataSource(&dsScheduler);
    // The module's own handlers first: the protocol wraps them.
    AttachHandlers();
    Create();
    // The period checks and stamps of every module's tables run here.
    SetSystemEventsOwner(this);
    // The captions and read-only flags every module takes from the
    // descriptions (nothing while the general data are closed).
    SetTableDisplayLabelProvider([this](const QString& tableName) {
        // The company kind is read at each call, so a later SetFirmaKind takes effect without
        // installing the provider again.
        return GeneralDatabasesSet() ? TableDisplayLabelFor(tableName, 0, m_firmaKind, m_firmaOpen) : QString();
    });
    SetFieldIsReadOnlyProvider([this](const QString& tableName, const QString& fieldName) {
        // A local result is used instead of m_fieldInfo, so a call from another module cannot
        // overwrite the description LocateFieldInfo left there.
        TFieldInfo info;
        return GeneralDatabasesSet() && FindFieldInfo(tableName, fieldName, m_firmaKind, info) && info.ReadOnly;
    });
}

TdmG::~TdmG()
{
    // The notify objects were built on this module's data sources, so they go before those members
    // are destroyed.
    dmGDestroy();
    // The providers capture this module and must not outlive it. If another owner has been set in
    // the meantime, its registrations are left alone.
    if (SystemEventsOwner() == this) {
        SetSystemEventsOwner(nullptr);
        SetTableDisplayLabelProvider({});
        SetFieldIsReadOnlyProvider({});
    }
    // The general databases are withdrawn only when the local one is this module's own; another
    // module's choice stays in force.
    if (GeneralDatabasesSet() && &GeneralLocalDb() == dbL())
        SetGeneralDatabases(nullptr, nullptr);
}

void TdmG::SetUpComponents()
{
    // One row per table: the object, its file name, the database it belongs to and the data source
    // that shows it. Adding a table here names and registers it, but opening it also needs an
    // entry in OpenTables.
    struct Def {
        TTable* table;
        const char* name;
        TModuleDb part;
        dataset::TDataSource* source;
    };
    const Def defs[] = {
        {&taObce, "GOBCE.DB", TModuleDb::Local, &dsObce},
        {&taBanky, "GBANKY.DB", TModuleDb::Local, &dsBanky},
        {&taPravFrm, "GPRAVFRM.DB", TModuleDb::Local, &dsPravFrm},
        {&taFinUrad, "GFINURAD.DB", TModuleDb::Local, &dsFinUrad},
        {&taSvatky, "GSVATKY.DB", TModuleDb::Local, &dsSvatky},
        {&taSouvz, "GSOUVZ.DB", TModuleDb::Local, &dsSouvz},
        {&taTables, "GZTABLES.DB", TModuleDb::Local, &dsTables},
        {&taFields, "GZFIELDS.DB", TModuleDb::Local, &dsFields},
        {&taIeTables, "GZIETBLS.DB", TModuleDb::Local, &dsIeTables},
        {&taIeFields, "GZIEFLDS.DB", TModuleDb::Local, &dsIeFields},
        {&taKalendar, "GKALEND.DB", TModuleDb::Shared, &dsKalendar},
        {&taDph, "GDPH.DB", TModuleDb::Shared, &dsDph},
        {&taParRok, "GPARROK.DB", TModuleDb::Shared, &dsParRok},
        {&taNDPar, "GNDPAR.DB", TModuleDb::Shared, &dsNDPar},
        {&taParSD, "GPARSD.DB", TModuleDb::Shared, &dsParSD},
        {&taZalDan, "GZALDAN.DB", TModuleDb::Shared, &dsZalDan},
        {&taZalDanR, "GZaldan.DB", TModuleDb::Shared, &dsZalDanR},
        {&taOdpSazby, "GODPSAZ.DB", TModuleDb::Shared, &dsOdpSazby},
        {&taPoplatnici, "GKLIENTI.DB", TModuleDb::Shared, &dsPoplatnici},
        {&taPoplatniciDK, "GKLIENTIDK.DB", TModuleDb::Shared, &dsPoplatniciDK},
        {&taScheduler, "GSchedule.DB", TModuleDb::Shared, &dsScheduler},
        {&taDane, "GDane.DB", TModuleDb::Shared, &dsDane},
        {&taToDo, "GTodo.DB", TModuleDb::Shared, &dsToDo},
        {&taGKlice, "GKLICE.DB", TModuleDb::Shared, &dsGKlice},
    };
    for (const auto& d : defs) {
        // Def holds plain TTable pointers. A TFTable is named through its own type, so that a
        // SetTableName declared there is the one called.
        if (auto* f = dynamic_cast<TFTable*>(d.table))
            f->SetTableName(QString::fromUtf8(d.name));
        else
            d.table->SetTableName(QString::fromUtf8(d.name));
        // The file name also serves as the component name, which FailAround prefers in its
        // message.
        d.table->SetName(QString::fromUtf8(d.name));
        d.source->SetDataSet(d.table);
        RegisterDataSet(d.table, d.part);
        RegisterDataSource(d.source);
    }
    taDph.SetIndexName(u"ixRokD"_s);
    taParRok.SetIndexName(u"IxRokD"_s);
    taNDPar.SetIndexName(u"IxRokD"_s);
    taParSD.SetIndexName(u"IxRokD"_s);
    taZalDan.SetIndexName(u"IxRokD"_s);
    taOdpSazby.SetIndexName(u"ixDatumOdD"_s);
    // The payment calendar follows the current client by Id, and the import fields below follow
    // the current import table by the pair Program and LTable. Both masters are therefore opened
    // before their details.
    taPoplatniciDK.SetMasterSource(&dsPoplatnici);
    taPoplatniciDK.SetMasterFields(u"Id"_s);
    taIeFields.SetMasterSource(&dsIeTables);
    taIeFields.SetMasterFields(u"Program;LTable"_s);
    // A client's delete passes the rules only while m_clientSyncActive is set, so there is no user
    // decision to confirm.
    taPoplatnici.SetConfirmUsrDelete(false);
    taGKlice.SetConfirmUsrPost(false);
    taGKlice.SetConfirmUsrDelete(false);
    // Calculated fields are only declared here; the handlers that fill them are set in
    // AttachHandlers and find them by these names.
    taKalendar.AddCalcField(u"CaNazevDne"_s, dataset::TFieldType::ftString, 10)->SetDisplayLabel(u"Den"_s);
    taDane.AddCalcField(u"caRok"_s, dataset::TFieldType::ftInteger);
}

// Tables that other modules may extend get their handlers through Rules, so that these chain; the
// three plain tables are assigned directly. An assignment of that kind must not be used for a slot
// that already has rules, or CheckRuleSlots fails. The lambdas capture this module, which owns the
// tables.
void TdmG::AttachHandlers()
{
    // The registers' changes need the user's rights on their agendas
    // (without a user object nothing passes).
    SetAccessEntity(taObce, kEntityObce);
    SetAccessEntity(taBanky, kEntityBanky);
    SetAccessEntity(taPravFrm, kEntityPravFrm);
    SetAccessEntity(taFinUrad, kEntityFinUrad);
    SetAccessEntity(taOdpSazby, kEntityOdpSazby);
    SetAccessEntity(taKalendar, kEntityKalendar);
    SetAccessEntity(taSouvz, kEntitySouvz);
    // A client's own fields and payment calendar are the user's edits and
    // need the rights; the client rows brought into line with the
    // companies are the program's own writes, stored for every user.
    SetAccessEntity(taPoplatnici, kEntityKlienti, [this] { return m_clientSyncActive; });
    SetAccessEntity(taPoplatniciDK, kEntityKlienti);

    // The check lists and the question are asked before the save's unit.
    Rules(taObce).Before(TSaveOp::Post, [this](TDataSet&) {
        // This one test stands for all three lists: once CheckErrors exists, the warnings and tips
        // are dereferenced without a test of their own.
        if (!CheckErrors)
            return;
        CheckObec(*CheckErrors, *CheckWarnings, nullptr, *CheckTips);
        // Errors are shown first and end the save, so the question below is reached only with an
        // empty error list. The message must precede the abort, which itself shows nothing.
        if (!CheckErrors->IsEmpty()) {
            MsgBoxErrorList(QString(), CheckErrors->Lines);
            dataset::Abort();
        }
        if (AskSaveDespiteWarnings(QString(), CheckWarnings->Lines) != IDYES)
            dataset::Abort();
    });
    Rules(taObce).AfterCommit(TSaveOp::Post, [this](TDataSet&) { RefreshObecMessages(nullptr); });
    Rules(taObce).On(TRecordEvent::AfterCancel, [this](TDataSet&) {
        if (!CheckErrors)
            return;
        // The cancel has put the old values back, so the lists are worked out anew; otherwise the
        // messages would still describe the text the user gave up.
        CheckObec(*CheckErrors, *CheckWarnings, nullptr, *CheckTips);
        RefreshObecMessages(nullptr);
    });
    Rules(taObce).On(TRecordEvent::AfterOpen, [this](TDataSet& ds) {
        // FindField gives null when the column is absent, and the table then opens without this
        // check instead of failing.
        if (TField* obec = ds.FindField(u"Obec"_s))
            obec->OnChange = [this](TField& field) {
                if (!CheckErrors)
                    return;
                // Passing the field limits the check to it, where the save and cancel rules pass
                // null to check the whole record.
                CheckObec(*CheckErrors, *CheckWarnings, &field, *CheckTips);
                MsgBoxErrorList(QString(), CheckErrors->Lines);
                // A record not yet stored has no identity to keep messages
                // under; its post stores them.
                if (field.DataSet()->State() != dataset::TDataSetState::dsInsert)
                    RefreshObecMessages(&field);
            };
    });

    Rules(taKalendar).On(TRecordEvent::CalcFields, [](TDataSet& ds) {
        ds.FieldByName(u"CaNazevDne"_s)
            ->SetValue(dataset::ShortDayNameOfDate(ds.FieldByName(u"Datum"_s)->Value().toDate()));
    });
    Rules(taKalendar).On(TRecordEvent::AfterOpen, [](TDataSet& ds) {
        if (TField* datum = ds.FindField(u"Datum"_s))
            datum->OnSetText = [](TField& field, const QString& text) {
                field.SetValue(DateEntryToVariant(text, QDate::currentDate()));
            };
    });

    // The tax calendar, the to-do list and the scheduler are plain tables
    // that no other module adds rules to: their handlers are set here only.
    taDane.OnCalcFields = [](TDataSet& ds) {
        // An empty or unreadable value gives an invalid date, and the year is then left null
        // instead of becoming 0. A date of 5 March 2024 gives 2024.
        const QDate d = ds.FieldByName(u"Datum"_s)->Value().toDate();
        ds.FieldByName(u"caRok"_s)->SetValue(d.isValid() ? QVariant(d.year()) : QVariant());
    };
    // The key is drawn when the new record begins, not when it is posted, so a cancelled record
    // leaves a gap in the numbers. The cast holds because the handler is assigned only to TTable
    // objects, whose table name selects the generator.
    auto newKey = [this](TDataSet& ds) {
        auto& t = static_cast<TTable&>(ds);
        t.FieldByName(u"Klic"_s)->SetAsInteger(KeyGenNextG(t.TableName()));
    };
    taToDo.OnNewRecord = newKey;
    taDane.OnNewRecord = newKey;
    taScheduler.OnNewRecord = newKey;
    // Asked before the delete's unit begins.
    taDane.AskBeforeDelete = [](TDataSet& ds) {
        const QString caption = u"Odstranění záznamu"_s;
        // System records are refused before the question, so no answer can delete one.
        if (ds.FieldByName(u"System"_s)->AsBoolean()) {
            MsgBoxWarning(caption, u"Nelze odstranit systémový záznam"_s, MB_OK);
            dataset::Abort();
        }
        // The second button, No, is the default, so pressing Enter keeps the record.
        if (MsgBoxQuestion(caption, u"Chcete odstranit záznam"_s, MB_YESNO | MB_DEFBUTTON2) != IDYES)
            dataset::Abort();
    };

    Rules(taPoplatnici).On(TRecordEvent::BeforeInsert, [this](TDataSet&) {
        // Client rows are created only by the synchronisation with the companies; an insert begun
        // in any other way ends silently here.
        if (!m_clientSyncActive)
            dataset::Abort();
    });
    Rules(taPoplatnici).InUnit(TUnitStep::BeforeDelete, [this](TDataSet& ds) {
        // Tested before the detail rows are touched, so a refused delete leaves the payment
        // calendar complete.
        if (!m_clientSyncActive)
            dataset::Abort();
        // The client's payment calendar goes in the unit of work of the
        // client's delete: both stay when the delete fails.
        DeleteClientDetailRowsInUnit(ds);
    });
}

void TdmG::HookTables()
{
    // The base call comes first, so the handler assigned below is the one in the slot when this
    // method returns.
    TdmAbsSL::HookTables();
    taDane.OnPostError = [](TDataSet&, const std::exception& e, dataset::TDataAction& action) {
        // The cast gives null for an exception that did not come from the engine. Such failures,
        // and engine errors other than a duplicate key, leave the action as it was passed in.
        const auto* engine = dynamic_cast<const db::EngineError*>(&e);
        if (engine && engine->isKeyViolation()) {
            MsgBoxError(u"Error"_s, u"Zadané datum již existuje. Pro jeden den lze definovat pouze jednu událost"_s);
            action = dataset::TDataAction::daAbort;
        }
    };
}

bool TdmG::dmGCreate(db::Database* local, db::Database* shared, QString& errorText)
{
    m_clientSyncActive = false;
    const bool opened = OpenData(local, shared, false, errorText);
    // Built once and kept when the data are opened again, so pointers obtained from NotifyEvents
    // survive a second call. This also happens when opening failed.
    if (m_notify.empty()) {
        const std::pair<const char*, dataset::TDataSource*> sources[] = {
            {"GKALEND.DB", &dsKalendar},
            {"GOBCE.DB", &dsObce},
            {"GBANKY.DB", &dsBanky},
            {"GPRAVFRM.DB", &dsPravFrm},
            {"GFINURAD.DB", &dsFinUrad},
            {"GSOUVZ.DB", &dsSouvz},
            {"GDPH.DB", &dsDph},
            {"GPARROK.DB", &dsParRok},
            {"GPARSD.DB", &dsParSD},
            {"GZALDAN.DB", &dsZalDan},
            {"GODPSAZ.DB", &dsOdpSazby},
            {"GKLIENTI.DB", &dsPoplatnici},
            {"GKLIENTIDK.DB", &dsPoplatniciDK},
        };
        for (const auto& [name, source] : sources)
            m_notify.emplace_back(QString::fromUtf8(name), std::make_unique<TNotifyEvents>(*source));
    }
    SetSchedulerResource();
    // The general registers' own fields take their Czech labels at once:
    // their windows open without a company too.
    if (opened && GeneralDatabasesSet())
        ApplyDisplayLabels(*this);
    // The result reports only the opening; the notify objects and the scheduler resource have been
    // set up either way.
    return opened;
}

// Frees the notify objects, so pointers handed out by NotifyEvents end here.
void TdmG::dmGDestroy() { m_notify.clear(); }

// The name is compared without regard to case, and a table that dmGCreate does not list gives
// null. The object stays owned by m_notify.
TNotifyEvents* TdmG::NotifyEvents(const QString& tableName) const
{
    for (const auto& [name, events] : m_notify)
        if (name.compare(tableName, Qt::CaseInsensitive) == 0)
            return events.get();
    return nullptr;
}

// Makes the two databases the general ones before the base class opens the tables. When either is
// null, the earlier general databases stay set during the attempt.
bool TdmG::OpenData(db::Database* local, db::Database* shared, bool noTables, QString& errorText)
{
    // The lookups read the databases before the tables open (the generator
    // synchronisation of OpenTables uses them too).
    if (local && shared)
        SetGeneralDatabases(local, shared);
    const bool opened = TdmAbsSL::OpenData(local, shared, noTables, errorText);
    // Undoes the early setting, so GeneralDatabasesSet does not go on reporting data that failed
    // to open. The general text is used only when the base class gave no reason of its own.
    if (!opened) {
        SetGeneralDatabases(nullptr, nullptr);
        if (errorText.isEmpty())
            errorText = u"Obecná data programu nelze otevřít."_s;
    }
    return opened;
}

void TdmG::CloseData()
{
    // The tables close while the general databases are still set, since lookups made during
    // closing may need them.
    TdmAbsSL::CloseData();
    SetGeneralDatabases(nullptr, nullptr);
}

void TdmG::OpenTables()
{
    // The clients come before their payment calendar, which is a detail of them. The two import
    // tables are left out, as OpenImportMetadata opens them on demand.
    for (TTable* t : std::initializer_list<TTable*>{
             &taGKlice, &taObce,    &taBanky,      &taPravFrm,      &taSvatky,  &taKalendar, &taDph,   &taScheduler,
             &taDane,   &taToDo,    &taSouvz,      &taOdpSazby,     &taFinUrad, &taParRok,   &taNDPar, &taParSD,
             &taZalDan, &taZalDanR, &taPoplatnici, &taPoplatniciDK, &taTables,  &taFields})
        OpenTable(*t);
    // These three tables draw their keys from KeyGenNextG. The calls must follow the opening,
    // because SyncKeyGeneratorG does nothing for a closed table.
    SyncKeyGeneratorG(taToDo);
    SyncKeyGeneratorG(taScheduler);
    SyncKeyGeneratorG(taDane);
}

void TdmG::SetTableConfirmations(bool confirmPost, bool confirmDelete)
{
    // Only the registers listed here follow the setting; the client and generator tables keep the
    // values given in SetUpComponents.
    for (TFTable* t : {&taKalendar, &taObce, &taBanky, &taPravFrm, &taFinUrad, &taSouvz}) {
        t->SetConfirmUsrPost(confirmPost);
        t->SetConfirmUsrDelete(confirmDelete);
    }
}

void TdmG::RunMaintenance()
{
    QStringList warnings;
    CheckGlobalKeyGenerators(warnings);
}

// --- key generators ---------------------------------------------------------------

namespace {

// MAX(Klic) of a general table, 0 when empty.
int HighestKey(db::Database& database, const QString& tableName)
{
    const QVariant max = database.maxValue(database.requireTable(tableName), u"Klic"_s);
    return max.isNull() ? 0 : max.toInt();
}

}  // namespace

// A generator row stores the next key to hand out. With 8 stored, the update makes it 9 and the
// method returns 8. The row is missing on first use, and then it is created above the table's
// highest key.
int TdmG::KeyGenNextG(const QString& name)
{
    db::Database& database = GeneralSharedDb();
    const QString generators = database.requireTable(u"GKLICE.DB"_s);
    // Generator names are kept in upper case, as in the two synchronising methods: GTodo.DB uses
    // the row GTODO.DB. The table itself is still looked up by the name as given.
    const QString key = name.toUpper();
    auto tx = database.begin();
    // The update comes first: it locks the generator row, so a second
    // station or program instance waits here and reads the value after ours.
    SqlBuilder step;
    step.raw(u"update "_s).ident(generators).raw(u" set "_s).ident(u"DalsiHodnota"_s);
    // A null value counts as 0 and becomes 1, so the key read below is 0 and the branch for values
    // under 1 puts the generator right.
    step.raw(u" = coalesce("_s).ident(u"DalsiHodnota"_s).raw(u", 0) + 1"_s);
    step.where(SqlBuilder::equals({u"Nazev"_s}, {key}));
    int next = 0;
    // No row updated means the generator does not exist yet. With 12 as the highest key, 13 is
    // returned and 14 stored for the next call.
    if (database.exec(step) == 0) {
        // A missing generator starts above the table's highest key.
        next = HighestKey(database, name) + 1;
        if (database.exec(SqlBuilder::insert(generators, {u"Nazev"_s, u"DalsiHodnota"_s}, {key, next + 1})
                              .raw(u" on conflict do nothing"_s)) == 1) {
            tx.commit();
            return next;
        }
        // Another instance made it meanwhile: step it as any other.
        database.exec(step);
    }
    // Read in the same transaction as the update, so the row lock keeps others from stepping it in
    // between. The 1 just added is taken off again.
    next = database
               .scalar(SqlBuilder()
                           .raw(u"select "_s)
                           .ident(u"DalsiHodnota"_s)
                           .raw(u" from "_s)
                           .ident(generators)
                           .where(SqlBuilder::equals({u"Nazev"_s}, {key})))
               .toInt() -
           1;
    // With -3 stored, the update gives -2 and the key would be -3. For an empty table the highest
    // key counts as 0, so 1 is returned and 2 stored; the outer limit of 1 also covers tables
    // whose keys are all negative.
    if (next < 1) {
        // A generator left at 0 or below never hands out key 0.
        next = std::max(HighestKey(database, name) + 1, 1);
        database.exec(
            SqlBuilder::update(generators, {u"DalsiHodnota"_s}, {next + 1}, SqlBuilder::equals({u"Nazev"_s}, {key})));
    }
    tx.commit();
    return next;
}

// Raises a generator that lags behind its table, and never lowers one. The result is false only
// for a closed table or one without Klic; true does not mean that something was changed.
bool TdmG::SyncKeyGeneratorG(TTable& table)
{
    if (!table.Active() || !table.FindField(u"Klic"_s))
        return false;
    db::Database& database = GeneralSharedDb();
    const QString generators = database.requireTable(u"GKLICE.DB"_s);
    const QString key = table.TableName().toUpper();
    auto tx = database.begin();
    const int next = HighestKey(database, table.TableName()) + 1;
    // Made when missing, otherwise locked by a write that changes nothing:
    // two program instances starting at once neither fail on a second
    // insert of the row nor lower a value the other has just raised.
    if (database.exec(SqlBuilder::insert(generators, {u"Nazev"_s, u"DalsiHodnota"_s}, {key, next})
                          .raw(u" on conflict do nothing"_s)) == 1) {
        tx.commit();
        return true;
    }
    SqlBuilder lock;
    lock.raw(u"update "_s).ident(generators).raw(u" set "_s).ident(u"DalsiHodnota"_s).raw(u" = "_s);
    lock.ident(u"DalsiHodnota"_s).where(SqlBuilder::equals({u"Nazev"_s}, {key}));
    database.exec(lock);
    const QVariant stored = database.scalar(SqlBuilder()
                                                .raw(u"select "_s)
                                                .ident(u"DalsiHodnota"_s)
                                                .raw(u" from "_s)
                                                .ident(generators)
                                                .where(SqlBuilder::equals({u"Nazev"_s}, {key})));
    // With 20 as the highest key the generator must hold at least 21: a stored 15 is raised to 21
    // while a stored 30 stays. A null value reads as 0 and is raised too.
    if (stored.toInt() < next)
        database.exec(
            SqlBuilder::update(generators, {u"DalsiHodnota"_s}, {next}, SqlBuilder::equals({u"Nazev"_s}, {key})));
    tx.commit();
    return true;
}

// Makes the same comparison as SyncKeyGeneratorG, but works without the tables being open and adds
// a line to the warnings for each generator it changes.
void TdmG::CheckGlobalKeyGenerators(QStringList& warnings)
{
    db::Database& database = GeneralSharedDb();
    for (TTable* t : {&taToDo, &taScheduler, &taDane}) {
        const QString key = t->TableName().toUpper();
        const QVariant before = database.scalar(SqlBuilder()
                                                    .raw(u"select "_s)
                                                    .ident(u"DalsiHodnota"_s)
                                                    .raw(u" from "_s)
                                                    .ident(database.requireTable(u"GKLICE.DB"_s))
                                                    .where(SqlBuilder::equals({u"Nazev"_s}, {key})));
        const int next = HighestKey(database, t->TableName()) + 1;
        // The null test comes first because a null would otherwise read as 0. A generator already
        // above the highest key needs no transaction.
        if (!before.isNull() && before.toInt() >= next)
            continue;
        auto tx = database.begin();
        if (before.isNull())
            database.exec(SqlBuilder::insert(database.requireTable(u"GKLICE.DB"_s), {u"Nazev"_s, u"DalsiHodnota"_s},
                                             {key, next}));
        else
            database.exec(SqlBuilder::update(database.requireTable(u"GKLICE.DB"_s), {u"DalsiHodnota"_s}, {next},
                                             SqlBuilder::equals({u"Nazev"_s}, {key})));
        tx.commit();
        // A generator that had no value is reported as -1, for example -1 -> 5 when the highest
        // key is 4.
        warnings << QStringLiteral("Byl aktualizován generátor: %1 %2 -> %3")
                        .arg(key)
                        .arg(before.isNull() ? -1 : before.toInt())
                        .arg(next);
    }
}

// --- the modules ---------------------------------------------------------------------

void TdmG::SetConfirmationsAll(bool confirmPost, bool confirmDelete)
{
    SetTableConfirmations(confirmPost, confirmDelete);
    // Lsys is not in this list, nor in those of the two methods below; it takes part only in
    // opening, closing and labelling.
    for (TdmAbs* m : {m_modules.L, m_modules.C, m_modules.S, m_modules.M, m_modules.J, m_modules.K})
        if (m)
            m->SetTableConfirmations(confirmPost, confirmDelete);
}

void TdmG::SetSepThousandAll(bool value)
{
    SetSepThousand(value);
    for (TdmAbs* m : {m_modules.L, m_modules.C, m_modules.S, m_modules.M, m_modules.J, m_modules.K})
        if (m)
            m->SetSepThousand(value);
}

void TdmG::ReadSettingsAll(pelorn::TExIniFile& iniFile)
{
    ReadSettings(iniFile);
    for (TdmAbs* m : {m_modules.L, m_modules.C, m_modules.S, m_modules.M, m_modules.J, m_modules.K})
        if (m)
            m->ReadSettings(iniFile);
}

// Opens the modules on the new databases, Lsys first, and stops at the first failure with that
// module's text in errorText. Modules opened before it stay open, so the caller has to deal with a
// partial change. This module is not among them.
bool TdmG::ChangeDataPathsAll(db::Database* local, db::Database* shared, bool noTables, QString& errorText)
{
    errorText.clear();
    BeginWaitCursor();
    // The destructor ends the wait cursor on every way out, including the early return and an
    // exception.
    struct EndWait {
        ~EndWait() { EndWaitCursor(); }
    } endWait;
    for (TdmAbs* m : {static_cast<TdmAbs*>(m_modules.Lsys), m_modules.L, m_modules.C, m_modules.S, m_modules.M,
                      m_modules.J, m_modules.K}) {
        if (!m)
            continue;
        // Cleared for each module, so text left by one that opened does not pass for the reason of
        // a later failure.
        errorText.clear();
        if (!m->OpenData(local, shared, noTables, errorText))
            return false;
    }
    if (local && !local->folder().isEmpty())
        CheckFreeDiskSpace(local->folder(), 30, true, false);
    // The shared folder is checked only when it differs from the local one, so the same folder is
    // not reported twice.
    if (shared && !shared->folder().isEmpty() && (!local || !SamePath(local->folder(), shared->folder())))
        CheckFreeDiskSpace(shared->folder(), 30, true, false);
    return true;
}

void TdmG::CloseDataAll()
{
    // The exact reverse of the order in ChangeDataPathsAll: Lsys, opened first, closes last.
    for (TdmAbs* m : {m_modules.K, m_modules.J, m_modules.M, m_modules.S, m_modules.C, m_modules.L,
                      static_cast<TdmAbs*>(m_modules.Lsys)})
        if (m)
            m->CloseData();
}

void TdmG::CloseAllDatasets()
{
    // Unlike CloseDataAll this includes the general module, which comes last because the others
    // look up its data.
    for (TdmAbs* m : {m_modules.K, m_modules.J, m_modules.M, m_modules.S, m_modules.C, m_modules.L,
                      static_cast<TdmAbs*>(m_modules.Lsys), static_cast<TdmAbs*>(this)}) {
        if (!m)
            continue;
        try {
            m->CloseDataSetsS();
        } catch (const std::exception&) {
            // A dataset that fails to close is left; the copy reports what it cannot read.
        }
        // A separate try, so a failure in the first group does not keep the second from closing.
        try {
            m->CloseDataSetsL();
        } catch (const std::exception&) {
        }
    }
}

void TdmG::ReopenAllDatasets()
{
    // Mirrors CloseAllDatasets: the general module comes first, and within a module the L group
    // reopens before the S group.
    for (TdmAbs* m : {static_cast<TdmAbs*>(this), static_cast<TdmAbs*>(m_modules.Lsys), m_modules.L, m_modules.C,
                      m_modules.S, m_modules.M, m_modules.J, m_modules.K}) {
        if (!m)
            continue;
        try {
            m->ReopenDataSetsL();
        } catch (const std::exception&) {
            // Each dataset that fails stays closed; the others open.
        }
        try {
            m->ReopenDataSetsS();
        } catch (const std::exception&) {
        }
    }
}

// The comparison is exact, including case. The table found still belongs to the module, and null
// means there is none of that name.
TFTable* TdmG::FindTableByName(TdmAbs& module, const QString& tableName)
{
    for (TFTable* t : module.Tables())
        if (t->TableName() == tableName)
            return t;
    return nullptr;
}

// --- descriptions -----------------------------------------------------------------------

void TdmG::SetFirmaKind(bool firmaOpen, const QString& typOrganizace)
{
    m_firmaOpen = firmaOpen;
    // Without an open company the kind is emptied, so lookups do not go on using the previous
    // company's descriptions.
    m_firmaKind = firmaOpen ? typOrganizace : QString();
}

// Leaves the description in m_fieldInfo for the methods below. It is valid only after a true
// result and only until the next lookup, so callers copy what they need at once.
bool TdmG::LocateFieldInfo(const QString& tableName, const QString& fieldName)
{
    return FindFieldInfo(tableName, fieldName, m_firmaKind, m_fieldInfo);
}

// Judges the current row of taFields, so the caller must have positioned the table; a closed or
// empty one gives false.
bool TdmG::FieldAppliesToFirma()
{
    if (!taFields.Active() || taFields.IsEmpty())
        return false;
    return FieldRowAppliesToKind(taFields.FieldByName(u"ProVorm"_s)->AsString(), m_firmaKind, m_firmaOpen);
}

namespace {

// A field whose dataset is not a table, such as one from a query, gives an empty name instead of
// failing.
QString FieldTableName(const TField& field)
{
    const auto* table = dynamic_cast<const TTable*>(field.DataSet());
    return table ? table->TableName() : QString();
}

}  // namespace

QString TdmG::FieldDisplayLabel(const TField& field)
{
    if (LocateFieldInfo(FieldTableName(field), field.FieldName()) && !m_fieldInfo.DisplayLabel.isEmpty())
        return m_fieldInfo.DisplayLabel;
    return field.FieldName();
}

QString TdmG::FieldShortHint(const TField& field)
{
    if (LocateFieldInfo(FieldTableName(field), field.FieldName()) && !m_fieldInfo.ShortHint.isEmpty())
        return m_fieldInfo.ShortHint;
    // Falls back to the label the field itself carries, whereas FieldDisplayLabel falls back to
    // the field name.
    return field.DisplayLabel();
}

bool TdmG::FieldIsReadOnly(const TField& field)
{
    // The order of the two tests matters: m_fieldInfo belongs to this field only once the lookup
    // has succeeded.
    return LocateFieldInfo(FieldTableName(field), field.FieldName()) && m_fieldInfo.ReadOnly;
}

bool TdmG::ColumnHintAndReadOnly(const TField& field, bool& readOnly, QString& shortHint)
{
    // Both results are reset first, so a false return leaves no values from an earlier column. An
    // empty hint is passed on as it is, without the fallback of FieldShortHint.
    readOnly = false;
    shortHint.clear();
    if (!LocateFieldInfo(FieldTableName(field), field.FieldName()))
        return false;
    readOnly = m_fieldInfo.ReadOnly;
    shortHint = m_fieldInfo.ShortHint;
    return true;
}

bool TdmG::FieldLookupInfo(const TField& field, QString& lookupForm, QString& lookupFields)
{
    lookupForm.clear();
    lookupFields.clear();
    if (!LocateFieldInfo(FieldTableName(field), field.FieldName()))
        return false;
    lookupForm = m_fieldInfo.LKForm;
    lookupFields = m_fieldInfo.LKFields;
    return true;
}

QString TdmG::TableDisplayLabel(const TTable& table)
{
    // The table's Tag takes part in the choice here, while the provider set in the constructor
    // passes 0.
    return TableDisplayLabelFor(table.TableName(), table.Tag(), m_firmaKind, m_firmaOpen);
}

void TdmG::ApplyDisplayLabels(TdmAbs& module)
{
    for (TFTable* t : module.Tables()) {
        // Set before the fields are created, so a table missing from the data still gets its
        // caption.
        t->SetDisplayLabel(TableDisplayLabel(*t));
        // A closed table gets its stored fields first: a table whose module
        // added calculated fields has some fields already, but not yet the
        // ones the grids show.
        if (!t->Active() && t->Database()) {
            try {
                t->CreateFields();
            } catch (const std::exception&) {
                // A table missing from the data has no fields to label; its
                // opening reports it.
                continue;
            }
        }
        ApplyFieldDescriptions(*t, m_firmaKind);
    }
}

// The labels depend on the company kind, so tables already labelled show a change made by
// SetFirmaKind only after this has run again.
void TdmG::ApplyDisplayLabelsAll()
{
    ApplyDisplayLabels(*this);
    for (TdmAbs* m : {m_modules.L, static_cast<TdmAbs*>(m_modules.Lsys), m_modules.C, m_modules.J, m_modules.K,
                      m_modules.M, m_modules.S})
        if (m)
            ApplyDisplayLabels(*m);
}

// --- import layouts ------------------------------------------------------------------------

bool TdmG::OpenImportMetadata()
{
    // The master opens before its detail, and a table already open is left as it is. An exception
    // is not passed on; should the second table fail, the first stays open.
    try {
        if (!taIeTables.Active())
            taIeTables.Open();
        if (!taIeFields.Active())
            taIeFields.Open();
    } catch (const std::exception&) {
        // The caller learns it from the result.
    }
    return taIeTables.Active() && taIeFields.Active();
}

void TdmG::CloseImportMetadata()
{
    // The detail closes first, so it does not have to follow a master that is closing.
    taIeFields.Close();
    taIeTables.Close();
}

// --- to-do items ------------------------------------------------------------------------------

void TdmG::SetSchedulerResource()
{
    // Without a logged-in user the scheduler keeps the resource it has.
    if (!CurrentUser)
        return;
    cxSchedulerDB.SetFirstResource(CurrentUser->UserName(), CurrentUser->ID());
}

// Puts taToDo into a known state: the filter and index are cleared so that FindKey in the methods
// below searches by Klic among all rows. A filter or order that a window set on this table is lost
// with each call.
void TdmG::PrepareToDo()
{
    taToDo.SetFilter(QString());
    taToDo.SetFiltered(false);
    taToDo.SetIndexName(QString());
    if (!taToDo.Active())
        taToDo.Open();
}

void TdmG::AddToDo(int resourceId, const QString& description, const QDateTime& dueDate, const QString& detail,
                   bool complete)
{
    PrepareToDo();
    // The append runs the new-record handler, which fills Klic from the generator; that is why no
    // key is set here.
    taToDo.Append();
    taToDo.FieldByName(u"ResourceID"_s)->SetValue(resourceId);
    taToDo.FieldByName(u"Description"_s)->SetValue(description);
    taToDo.FieldByName(u"Detail"_s)->SetValue(detail);
    taToDo.FieldByName(u"Complete"_s)->SetValue(complete);
    // Only the day is kept: an item added at 14:30 is stored with the time 00:00.
    taToDo.FieldByName(u"CreatedOn"_s)->SetValue(QDateTime(QDate::currentDate(), QTime(0, 0)));
    // A to-do without a due date keeps the field empty.
    taToDo.FieldByName(u"DueDate"_s)->SetValue(dueDate.isValid() ? QVariant(dueDate) : QVariant());
    taToDo.Post();
}

// The unnamed second parameter is ignored, so an update changes neither the resource nor the
// creation date. An unknown key changes nothing and raises nothing.
void TdmG::UpdateToDo(int klic, int, const QString& description, const QDateTime& dueDate, const QString& detail,
                      bool complete)
{
    PrepareToDo();
    if (!taToDo.FindKey({klic}))
        return;
    taToDo.Edit();
    taToDo.FieldByName(u"Description"_s)->SetValue(description);
    taToDo.FieldByName(u"Detail"_s)->SetValue(detail);
    taToDo.FieldByName(u"Complete"_s)->SetValue(complete);
    // A to-do without a due date keeps the field empty.
    taToDo.FieldByName(u"DueDate"_s)->SetValue(dueDate.isValid() ? QVariant(dueDate) : QVariant());
    taToDo.Post();
}

void TdmG::DeleteToDo(int klic)
{
    PrepareToDo();
    if (taToDo.FindKey({klic}))
        taToDo.Delete();
}

// --- clients ------------------------------------------------------------------------------------

void TdmG::DeleteClientDetailRows(int id)
{
    // The user's delete of a client's calendar needs the right to delete.
    (CurrentUser ? CurrentUser->DeleteRefusal(kEntityKlienti) : TBoUser::RightRefusal(RightFull, kEntityKlienti))
        .RaiseIfRefused();
    // The rights check stands before the try, so a refusal reaches the user as such and not as the
    // deletion error below.
    try {
        db::Database& database = GeneralSharedDb();
        auto tx = database.begin();
        database.exec(
            SqlBuilder::remove(database.requireTable(u"GKLIENTIDK.DB"_s), SqlBuilder::equals({u"Id"_s}, {id})));
        tx.commit();
    } catch (const std::exception&) {
        // By this point the transaction object has gone out of scope uncommitted, so none is held
        // while the message waits for the user.
        MsgBoxError(QString(), u"Chyba při mazání osob. Otevřte záložku Osoby a zrušte nejprve všechny další osoby."_s);
        dataset::Abort();
    }
    // The rows were removed by a statement that bypassed the dataset, so an open table would
    // otherwise still show them.
    if (taPoplatniciDK.Active())
        taPoplatniciDK.Refresh();
}

// --- municipalities -------------------------------------------------------------------------------

bool TdmG::CheckObec(TCheckList& errors, TCheckList& warnings, TField* field, TCheckList& tips)
{
    // The lists are emptied even when the field given is not the one checked here, so earlier
    // findings do not survive any call.
    errors.Clear();
    warnings.Clear();
    tips.Clear();
    TField* obec = taObce.FindField(u"Obec"_s);
    bool added = false;
    // A null field asks for the whole record; otherwise the check runs only when it is the
    // municipality name itself.
    if (obec && (field == nullptr || field == obec)) {
        const QString name = obec->AsString();
        // Brno, with 4 characters, gets the tip and Praha, with 5, does not; an empty name gets it
        // as well. It is only a tip, so the error and warning lists stay empty and it does not
        // stop a save by itself.
        if (name.size() <= 4) {
            tips.Add(u"G004 Neni to kratky nazev obce? "_s + name, obec);
            added = true;
        }
    }
    return added;
}

void TdmG::RefreshObecMessages(TField* field)
{
    // Skipped while the system module or the check lists do not exist. A null field refreshes the
    // messages of the whole record.
    if (dmLsys && CheckErrors)
        dmLsys->RefreshMessages(u"TfmGObce"_s, nullptr, &taObce, field, *CheckErrors, *CheckWarnings, *CheckTips);
}

}  // namespace pelorn::data
