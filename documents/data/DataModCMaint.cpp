// The accounting maintenance: the preparation and finish of a run, the
// recount of the totals that depend on the journal, the column budgets and
// the settlement states, and the services of the monitored period and of
// the account recount.
#include "documents/data/DataModC.h"

#include "admin/data/QGUdrzbaItem.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "documents/data/QCMaintDocs.h"
#include "documents/data/QCWholeTable.h"
#include "documents/data/QCMaintRecount.h"
#include "invoicing/data/DataModS.h"
#include "data/DataModLsys.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/QaLUtils.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <optional>
#include <stdexcept>

namespace pelorn::documents {

using namespace Qt::Literals::StringLiterals;

namespace {

// One step of the protocol: BeginStep on construction, EndStep on every
// path; without an item nothing is reported.
class TStep {
public:
    // Inside a unit of work of Database already under way (the run's), the
    // step's work is a part of it that a failure undoes alone.
    TStep(admin::TUdrzbaItem* item, const QString& caption, db::Database* database = nullptr)
        : m_item(item), m_database(database)
    {
        // The critical list stays local because this class only appends to the errors; BeginStep
        // takes the pointers still null and may leave them so.
        QStringList* critical = nullptr;
        admin::BeginStep(item, caption, m_warnings, m_errors, critical);
    }
    // A copy would call EndStep a second time for the same step, so copying is ruled out.
    TStep(const TStep&) = delete;
    TStep& operator=(const TStep&) = delete;
    ~TStep() { admin::EndStep(m_item); }
    // Runs Work; with an item an exception becomes a line of the step's
    // errors, without one it reaches the caller.
    template <typename F>
    void Run(F&& work)
    {
        // The services pass no item: nothing collects errors there, so the exception has to travel
        // on to their caller.
        if (!m_item) {
            work();
            return;
        }
        std::optional<db::Savepoint> part;
        // A savepoint is taken only when a transaction is already open, as in Maintain. At depth 0
        // the work opens its own unit, and an exception leaves that unit uncommitted.
        if (m_database && m_database->transactionDepth() > 0)
            part.emplace(*m_database);
        try {
            work();
            if (part)
                part->release();
        } catch (const std::exception& e) {
            // The savepoint goes without a release, which undoes the step's writes, and only then
            // is the failure reported. The enclosing unit stays open, so the steps that follow can
            // still run in it.
            part.reset();
            Error(admin::OneLine(admin::FailureText(e)));
        }
    }
    void Error(const QString& text)
    {
        // Without an error list the text is dropped.
        if (m_errors)
            m_errors->append(text);
    }
    // The progress of a recount reported to the item: True goes on.
    TRecountProgress Progress(const QString& caption) const
    {
        // An empty callback tells the recount that there is nobody to report to.
        if (!m_item)
            return {};
        // The callback keeps its own started flag, hence the mutable lambda. The first call
        // announces the total and the later ones advance the step by one. The admin functions
        // return true to stop, so their answer is turned round here. A count past the total also
        // stops: with a total of 200, a call with 201 returns false.
        return [item = m_item, caption, started = false](int done, int total) mutable {
            if (!started) {
                started = true;
                if (admin::StartStepProgress(item, caption, QString(), total))
                    return false;
                return true;
            }
            return !admin::StepProgress(item, caption, QString()) && done <= total;
        };
    }

private:
    admin::TUdrzbaItem* m_item;
    // Null for steps that do no work of their own in the database; Run then never makes a
    // savepoint.
    db::Database* m_database;
    QStringList* m_warnings = nullptr;
    QStringList* m_errors = nullptr;
};

// The ledger module supplies the caption when it is there; the fixed text stands in for it
// otherwise.
QString MaintJournalCaption() { return ledger::dmL ? ledger::dmL->JournalCaption() : u"Účetní deník"_s; }

}  // namespace

QString TdmC::SharedDataText()
{
    return u"Data jsou sdílena. Pro požadovanou funkci je potřeba, aby ostatní uživatelé v síti ukončili program."_s;
}

QString TdmC::PreparationFailedText()
{
    return u"Nelze připravit tabulky pro údržbu aditivních vazeb, příčinou může být zablokování záznamu jiným "
           "uživatelem nebo jinou úlohou. Zkuste ukončit program a spustit znovu."_s;
}

QString TdmC::YearEndPreparationFailedText()
{
    return u"Nelze připravit tabulky pro spuštění uzávěrky, příčinou může být zablokování záznamu jiným uživatelem "
           "nebo jinou úlohou. Zkuste ukončit program a spustit znovu."_s;
}

QString TdmC::MaintenanceStoppedText()
{
    return u"Tabulky účetnictví nelze připravit pro údržbu, údržba účetních dat byla zastavena."_s;
}

// --- preparation and finish --------------------------------------------------------------------

std::vector<TFTable*> TdmC::MaintenanceTables()
{
    // The ledger and invoicing modules are optional, so their tables join the list only when the
    // module exists. The order here is also the order in which the tables are prepared and later
    // given back.
    std::vector<TFTable*> tables;
    if (ledger::dmL)
        tables = {&ledger::dmL->taDoklRady, &ledger::dmL->taDruhy, &ledger::dmL->taSloupce, &ledger::dmL->taRozvrh};
    tables.push_back(&taPZ);
    if (invoicing::dmS) {
        tables.push_back(&invoicing::dmS->taPrijateFaktH);
        tables.push_back(&invoicing::dmS->taVydaneFaktH);
    }
    for (TFTable* t : {&taPokladnaSD, &taPokladna, &taBankaP, &taBanka, &taPrevPrikP, &taPrevPrik, &taIntDoklSD,
                       &taIntDokl, &taDenik})
        tables.push_back(t);
    return tables;
}

// Puts the tables of MaintenanceTables into batch mode and switches the period check off. A false
// result does not undo what was already done: FinishAccountingMaintenance has to follow in either
// case, which TMaintenanceScope sees to.
bool TdmC::InitAccountingMaintenance(admin::TUdrzbaItem* item)
{
    TStep step(item, u"Inicializace údržby účetnictví"_s);
    admin::StartStepProgress(item, QString(), QString(), 1);
    // Tables still held from an earlier preparation mean it was not finished; a second one would
    // mix its tables and its saved period check with those of the first.
    if (!m_batchTables.empty())
        throw std::logic_error("InitAccountingMaintenance: the preparation is already in force");
    // The loop goes on after a failure, so the step lists each table that could not be prepared
    // and not just the first.
    bool all = true;
    for (TFTable* table : MaintenanceTables()) {
        // Invoice headers that cannot be prepared are passed over without a message and do not
        // fail the preparation. They are also left out of m_batchTables, so the finish does not
        // call CloseForBatch on them.
        const bool invoiceHeader =
            invoicing::dmS && (table == &invoicing::dmS->taPrijateFaktH || table == &invoicing::dmS->taVydaneFaktH);
        // The company's data are in exclusive use of this program already
        // (the maintenance run, or the service's lock): the tables only
        // leave their rules.
        bool opened = false;
        QString reason;
        try {
            // A table opened here is noted before OpenForBatch is tried, so the finish closes it
            // again even when the batch mode is refused. Tables that were open already are not
            // noted and stay open after the run.
            if (!table->Active()) {
                table->Open();
                m_openedTables.push_back(table);
            }
            opened = table->OpenForBatch(false);
        } catch (const std::exception& e) {
            reason = admin::FailureText(e);
        }
        if (opened) {
            m_batchTables.push_back(table);
        } else if (!invoiceHeader) {
            all = false;
            // OpenForBatch may also refuse by returning false, with no exception and so no reason;
            // the general text fills the gap.
            step.Error(u"%1: %2"_s.arg(table->TableName(), reason.isEmpty() ? MaintenanceStoppedText() : reason));
        }
    }
    if (ledger::dmL) {
        // The user's setting is kept for the finish. m_checkPeriodSaved records that there is a
        // value to put back, since false is itself a valid setting.
        m_savedCheckPeriod = ledger::dmL->CheckPeriod();
        m_checkPeriodSaved = true;
        ledger::dmL->SetCheckPeriod(false);
    }
    // A cancel counts as a failed preparation even when each table was prepared.
    const bool cancelled = admin::StepProgress(item, QString(), QString());
    return all && !cancelled;
}

// Takes back the preparation, complete or partial: the period check first, then the batch mode,
// then the tables that were opened for the run. With nothing prepared the lists are empty and only
// the step is reported.
void TdmC::FinishAccountingMaintenance(admin::TUdrzbaItem* item)
{
    TStep step(item, u"Dokončení údržby účetnictví"_s);
    admin::StartStepProgress(item, QString(), QString(), 1);
    if (m_checkPeriodSaved && ledger::dmL)
        ledger::dmL->SetCheckPeriod(m_savedCheckPeriod);
    m_checkPeriodSaved = false;
    // The lists are moved into locals and the members emptied before any table is touched, so a
    // new preparation finds them empty even if the closing fails. The clear is needed because a
    // moved-from vector is not guaranteed to be empty.
    const std::vector<TFTable*> tables = std::move(m_batchTables);
    m_batchTables.clear();
    for (TFTable* table : tables) {
        // Each table has its own try, so one that fails does not keep the others in batch mode.
        try {
            table->CloseForBatch();
        } catch (const std::exception& e) {
            step.Error(u"%1: %2"_s.arg(table->TableName(), admin::FailureText(e)));
        }
    }
    // The tables the preparation opened are closed again.
    const std::vector<TFTable*> opened = std::move(m_openedTables);
    m_openedTables.clear();
    // This comes after the batch mode has been ended on all tables. A table may have become
    // inactive meanwhile, hence the test.
    for (TFTable* table : opened)
        if (table->Active())
            table->Close();
    admin::StepProgress(item, QString(), QString());
}

// Ties the finish to the lifetime of an object. The caller must ask Prepared, because a
// preparation that returned false still constructs the scope.
TdmC::TMaintenanceScope::TMaintenanceScope(TdmC& module, admin::TUdrzbaItem* item) : m_module(module), m_item(item)
{
    try {
        m_prepared = m_module.InitAccountingMaintenance(item);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so a half-made
        // preparation has to be taken back here.
        Finish();
        throw;
    }
}

TdmC::TMaintenanceScope::~TMaintenanceScope()
{
    try {
        Finish();
    } catch (...) {
        // The finish reported what it could; a destructor lets nothing out.
    }
}

void TdmC::TMaintenanceScope::Finish()
{
    // Maintain finishes early by hand and the destructor comes later; the second call must do
    // nothing. The flag is set before the work, so a finish that throws is not tried again.
    if (m_finished)
        return;
    m_finished = true;
    m_module.FinishAccountingMaintenance(m_item);
}

// --- steps -----------------------------------------------------------------------------------------

bool TdmC::RecalcJournalTotals(admin::TUdrzbaItem* item, const TJournalSettings& settings, const TRecountScope& scope)
{
    TStep step(item, MaintJournalCaption(), &SharedDb());
    // Stays false when the recount is stopped, and also when it throws and the step has turned the
    // exception into an error line.
    bool done = false;
    step.Run([&] { done = RecountJournalTotals(SharedDb(), settings, scope, step.Progress(MaintJournalCaption())); });
    return done;
}

void TdmC::RecalcColumnBudgets(admin::TUdrzbaItem* item)
{
    const QString caption = ledger::dmL ? ledger::dmL->ColumnsCaption() : QString();
    TStep step(item, caption, &SharedDb());
    step.Run([&] {
        if (!ledger::dmL)
            return;
        db::Database& database = SharedDb();
        // The keys are read before the unit begins, and their number is the total of the progress.
        const QStringList columns = ColumnKeys(database);
        admin::StartStepProgress(item, caption, QString(), static_cast<int>(columns.size()));
        auto tx = database.begin();
        for (const QString& sloupec : columns) {
            ledger::dmL->UpdateSloupecRozpocet(sloupec);
            // Leaving without the commit gives up the budgets of all columns, including those
            // already updated, so a mix of old and new budgets is never stored.
            if (admin::StepProgress(item, caption, QString()))
                return;  // the unit rolls back
        }
        tx.commit();
    });
}

// Rebuilds CPZZ from CPZ: the old rows are deleted, one row is inserted for each row of CPZ with
// its four key values, and the payment states are then recomputed over the whole.
void TdmC::UpdatePZSettlements(admin::TUdrzbaItem* item)
{
    const QString caption =
        (ledger::dmL ? ledger::dmL->PZCaption() : u"Pohledávky a závazky"_s) + u" - aktualizace úhrad"_s;
    TStep step(item, caption, &SharedDb());
    step.Run([&] {
        db::Database& database = SharedDb();
        const QString pz = database.requireTable(u"CPZ.DB"_s);
        const QString pzz = database.requireTable(u"CPZZ.DB"_s);
        struct TKey {
            QString Rada, Cislo, Smer, Mena;
        };
        // The keys are collected in memory and the inner block ends the reading statement before
        // the first write.
        std::vector<TKey> keys;
        {
            db::SqlBuilder q;
            q.raw(u"select "_s).identList({u"DoklSRada"_s, u"DoklSCislo"_s, u"SmerPlatby"_s, u"Mena"_s});
            q.raw(u" from "_s).ident(pz);
            db::Statement st = database.prepare(q);
            while (st.next())
                keys.push_back({st.text(0), st.text(1), st.text(2), st.text(3)});
        }
        admin::StartStepProgress(item, caption, QString(), static_cast<int>(keys.size()));
        auto tx = database.begin();
        // The delete belongs to the same unit as the inserts, so a cancel or an exception brings
        // the old rows back.
        database.exec(db::SqlBuilder::remove(pzz));
        for (const TKey& key : keys) {
            database.exec(db::SqlBuilder::insert(pzz, {u"DoklSRada"_s, u"DoklSCislo"_s, u"SmerPlatby"_s, u"Mena"_s},
                                                 {key.Rada, key.Cislo, key.Smer, key.Mena}));
            if (admin::StepProgress(item, caption, QString()))
                return;
        }
        // Runs once, after the last insert, so that it meets the full set of rows, and before the
        // commit, so that rows without recomputed states are never stored.
        RecomputeAllPaymentStates(database);
        tx.commit();
    });
}

// The common frame of the short steps: one step of the protocol, one unit of work and a progress
// of 1. The work must use the database it is given and leave the commit to this method.
void TdmC::RunUnitStep(admin::TUdrzbaItem* item, const QString& caption, const std::function<void(db::Database&)>& work)
{
    TStep step(item, caption, &SharedDb());
    step.Run([&] {
        admin::StartStepProgress(item, caption, QString(), 1);
        db::Database& database = SharedDb();
        auto tx = database.begin();
        work(database);
        // The cancel is asked for only after the work and before the commit, so it cannot
        // interrupt the work but still discards its result.
        if (admin::StepProgress(item, caption, QString()))
            return;  // cancelled: the unit rolls back
        tx.commit();
    });
}

namespace {

QString PZStepCaption(const QString& what)
{
    return (ledger::dmL ? ledger::dmL->PZCaption() : u"Pohledávky a závazky"_s) + u" - "_s + what;
}

}  // namespace

bool TdmC::RepairsPostedStates(const admin::TUdrzbaItem* item) const
{
    // A household repairs its posted states in each run, whatever the option says. For others the
    // re-post option decides, and without an item the answer is no.
    if (ledger::dmL && ledger::dmL->IsHousehold())
        return true;
    return item && item->Options.Repost;
}

void TdmC::RemoveOrphanInvoicePZ(admin::TUdrzbaItem* item)
{
    // The qualified name is needed: inside the class the plain one would find this member and not
    // the function of the namespace. The same holds for the other calls written with documents.
    RunUnitStep(item, PZStepCaption(u"příprava"_s), [](db::Database& d) { documents::RemoveOrphanInvoicePZ(d); });
}

void TdmC::ResetPZPayments(admin::TUdrzbaItem* item)
{
    // Receivables and payables of a double-entry company take their posted
    // state by the journal with the re-post option.
    const bool repair = item && item->Options.Repost && ledger::dmL && ledger::dmL->IsDoubleEntry();
    RunUnitStep(item, PZStepCaption(u"příprava aktualizace úhrad"_s), [&](db::Database& d) {
        // The reset, the repair and the re-posting share one unit, so a failure in the last of
        // them also restores the payments that were reset.
        documents::ResetPZPayments(d);
        if (repair) {
            RepairPostedStates(d, u"CPZ.DB"_s, TPostedStateTable::PZ);
            RepostDocuments(d, TRepostTables::PZ);
        }
    });
}

void TdmC::UpdatePZFromInvoices(admin::TUdrzbaItem* item)
{
    RunUnitStep(item, PZStepCaption(u"aktualizace z faktur"_s),
                [](db::Database& d) { documents::UpdatePZFromInvoices(d); });
}

void TdmC::MaintainPokladna(admin::TUdrzbaItem* item)
{
    const bool repair = RepairsPostedStates(item);
    // Read before the unit begins and handed to the work, which does not look up the settings
    // itself.
    const QString druhPS = JournalSettings().DruhPS;
    RunUnitStep(item, ledger::dmL ? ledger::dmL->CashCaption() : u"Pokladna"_s, [&](db::Database& d) {
        // The cash documents are rebuilt from their items before they are added to the series
        // totals, so the totals take the rebuilt values. The repair of headers and items comes
        // next, and the re-posting last, on repaired states.
        RebuildPokladnaFromItems(d);
        documents::AddPokladnaToSeriesTotals(d, druhPS);
        if (repair) {
            RepairPostedStates(d, u"CPOKL.DB"_s, TPostedStateTable::Header);
            RepairPostedStates(d, u"CPOKLSD.DB"_s, TPostedStateTable::Items);
            RepostDocuments(d, TRepostTables::Cash);
        }
    });
}

void TdmC::MaintainBankaItems(admin::TUdrzbaItem* item)
{
    const bool repair = RepairsPostedStates(item);
    RunUnitStep(item, u"Položky bankovních výpisů"_s, [&](db::Database& d) {
        // Only the item table has its posted states repaired for the bank. The headers are a
        // separate step, which Maintain runs after this one.
        CompleteBankaItemDates(d);
        if (repair) {
            RepairPostedStates(d, u"CBANKAP.DB"_s, TPostedStateTable::Items);
            RepostDocuments(d, TRepostTables::Bank);
        }
    });
}

void TdmC::MaintainBankaHeaders(admin::TUdrzbaItem* item)
{
    const QString druhPS = JournalSettings().DruhPS;
    RunUnitStep(item, u"Bankovní výpisy"_s, [&](db::Database& d) {
        RecalcBankaHeaders(d, druhPS);
        documents::AddBankaToSeriesTotals(d);
    });
}

void TdmC::MaintainIntDokl(admin::TUdrzbaItem* item)
{
    const bool repair = RepairsPostedStates(item);
    RunUnitStep(item, u"Interní doklady"_s, [&](db::Database& d) {
        // The same order as for the cash: rebuild from the items, repair headers and items,
        // re-post.
        RebuildIntDoklFromItems(d);
        if (repair) {
            RepairPostedStates(d, u"CINTDOKL.DB"_s, TPostedStateTable::Header);
            RepairPostedStates(d, u"CINTDOKLSD.DB"_s, TPostedStateTable::Items);
            RepostDocuments(d, TRepostTables::Internal);
        }
    });
}

void TdmC::MaintainPrevPrik(admin::TUdrzbaItem* item)
{
    RunUnitStep(item, u"Příkazy k úhradě"_s, [](db::Database& d) { RecalcPrevPrikHeaders(d); });
}

void TdmC::ResetSeriesTotals(admin::TUdrzbaItem* item)
{
    RunUnitStep(item, u"Dokladové řady - příprava"_s, [](db::Database& d) { documents::ResetSeriesTotals(d); });
}

void TdmC::ResetKindAndColumnTurnovers(admin::TUdrzbaItem* item)
{
    RunUnitStep(item, u"Inicializace seznamů"_s, [](db::Database& d) { documents::ResetKindAndColumnTurnovers(d); });
}

void TdmC::ResetChartOfAccountsTurnovers(admin::TUdrzbaItem* item)
{
    RunUnitStep(item, u"Inicializace účtového rozvrhu"_s,
                [](db::Database& d) { documents::ResetChartOfAccountsTurnovers(d); });
}

void TdmC::RecalcAccountTurnovers(admin::TUdrzbaItem* item)
{
    RunUnitStep(item, u"Aktualizace účtů"_s, [](db::Database& d) { documents::RecalcAccountTurnovers(d); });
}

// --- consistency checks --------------------------------------------------------------------------

void TdmC::CheckAllRecords(admin::TUdrzbaItem* item, const QString& caption, const TCheckedTable& headers,
                           const TCheckedTable* items)
{
    // The lists are fetched directly and not through TStep because the checks write warnings as
    // well as errors.
    QStringList* warnings = nullptr;
    QStringList* errors = nullptr;
    QStringList* critical = nullptr;
    admin::BeginStep(item, caption, warnings, errors, critical);
    // Without both lists there is nowhere to put the findings. EndStep is still called, as the
    // step has begun.
    if (!warnings || !errors) {
        admin::EndStep(item);
        return;
    }
    // The items show those of the current header for the step; the link is
    // removed again when the step made it.
    bool linked = false;
    try {
        TFTable& table = *headers.Table;
        // Lives to the end of the try block, so it is gone before the link of the items is removed
        // below.
        const TWholeTable whole(table);
        table.Refresh();
        if (items)
            linked = LinkItemsToHeader(*items->Table, *items->HeaderSource, true);
        admin::StartStepProgress(item, caption, QString(), table.RecordCount());
        data::TCheckList scratch;
        // Runs the error check and then the warning check on the current record, sending each to
        // its own list. The scratch list is emptied before each check, otherwise the messages of
        // the one before would be reported again.
        const auto collect = [&](const TCheckedTable& checked, const QString& designation, const QString& detail) {
            for (const auto& [check, target] :
                 {std::pair{&checked.Errors, errors}, std::pair{&checked.Warnings, warnings}}) {
                scratch.Clear();
                if ((*check)(scratch))
                    ledger::AppendPrefixedMessages(scratch.Lines, designation, detail, *target);
            }
        };
        // The checks are not told which record to look at, so the loop has to stand on the record,
        // in the header and in the items, when collect is called.
        for (table.First(); !table.Eof(); table.Next()) {
            collect(headers, table.FieldByName(headers.DesignationField)->AsString(), QString());
            if (items) {
                TFTable& detail = *items->Table;
                // The position starts again for each header: a document with three items reports
                // them as 1, 2 and 3, and the next document begins at 1.
                int position = 0;
                for (detail.First(); !detail.Eof(); detail.Next())
                    collect(
                        *items,
                        detail.FieldByName(u"DoklRada"_s)->AsString() + detail.FieldByName(u"DoklCislo"_s)->AsString(),
                        QString::number(++position));
            }
            // A cancel ends the loop but keeps the messages found so far; the link and the step
            // are still closed below.
            if (admin::StepProgress(item, caption, QString()))
                break;
        }
    } catch (const std::exception& e) {
        // The exception ends the check of this table only; it becomes an error line and does not
        // reach the caller.
        errors->append(admin::OneLine(admin::FailureText(e)));
    }
    if (linked)
        LinkItemsToHeader(*items->Table, *items->HeaderSource, false);
    admin::EndStep(item);
}

void TdmC::CheckAllPokladna(admin::TUdrzbaItem* item)
{
    // The designation field is left empty for items, as CheckAllRecords builds theirs from
    // DoklRada and DoklCislo: series A and number 12 give A12. The same holds for the other item
    // tables below.
    const TCheckedTable items{&taPokladnaSD,
                              &dsPokladna,
                              {},
                              [this](data::TCheckList& l) { return CheckPokladnaSDErrors(l, nullptr, true); },
                              [this](data::TCheckList& l) { return CheckPokladnaSDWarnings(l, nullptr, true); }};
    CheckAllRecords(item, (ledger::dmL ? ledger::dmL->CashCaption() : u"Pokladna"_s) + u" - kontroly"_s,
                    {&taPokladna, nullptr, u"Doklad"_s,
                     [this](data::TCheckList& l) { return CheckPokladnaErrors(l, nullptr, true); },
                     [this](data::TCheckList& l) { return CheckPokladnaWarnings(l, nullptr, true); }},
                    &items);
}

void TdmC::CheckAllBanka(admin::TUdrzbaItem* item)
{
    const TCheckedTable items{&taBankaP,
                              &dsBanka,
                              {},
                              [this](data::TCheckList& l) { return CheckBankaPErrors(l, nullptr, true); },
                              [this](data::TCheckList& l) { return CheckBankaPWarnings(l, nullptr, true); }};
    CheckAllRecords(
        item, u"Bankovní výpisy - kontroly"_s,
        {&taBanka, nullptr, u"Doklad"_s, [this](data::TCheckList& l) { return CheckBankaErrors(l, nullptr, true); },
         [this](data::TCheckList& l) { return CheckBankaWarnings(l, nullptr, true); }},
        &items);
}

void TdmC::CheckAllIntDokl(admin::TUdrzbaItem* item)
{
    const TCheckedTable items{&taIntDoklSD,
                              &dsIntDokl,
                              {},
                              [this](data::TCheckList& l) { return CheckIntDoklSDErrors(l, nullptr, true); },
                              [this](data::TCheckList& l) { return CheckIntDoklSDWarnings(l, nullptr, true); }};
    CheckAllRecords(
        item, u"Interní doklady - kontroly"_s,
        {&taIntDokl, nullptr, u"Doklad"_s, [this](data::TCheckList& l) { return CheckIntDoklErrors(l, nullptr, true); },
         [this](data::TCheckList& l) { return CheckIntDoklWarnings(l, nullptr, true); }},
        &items);
}

void TdmC::CheckAllPrevPrik(admin::TUdrzbaItem* item)
{
    const TCheckedTable items{&taPrevPrikP,
                              &dsPrevPrik,
                              {},
                              [this](data::TCheckList& l) { return CheckPrevPrikPErrors(l, nullptr, true); },
                              [this](data::TCheckList& l) { return CheckPrevPrikPWarnings(l, nullptr, true); }};
    CheckAllRecords(item, u"Příkazy k úhradě - kontroly"_s,
                    {&taPrevPrik, nullptr, u"Doklad"_s,
                     [this](data::TCheckList& l) { return CheckPrevPrikErrors(l, nullptr, true); },
                     [this](data::TCheckList& l) { return CheckPrevPrikWarnings(l, nullptr, true); }},
                    &items);
}

void TdmC::CheckAllPZ(admin::TUdrzbaItem* item)
{
    // No items are passed, so only the records of the table itself are walked, and DokladS names
    // them in the messages.
    CheckAllRecords(
        item, PZStepCaption(u"kontroly"_s),
        {&taPZ, nullptr, u"DokladS"_s, [this](data::TCheckList& list) { return CheckPZErrors(list, nullptr, true); },
         [this](data::TCheckList& list) { return CheckPZWarnings(list, nullptr, true); }});
}

void TdmC::CheckAllDenik(admin::TUdrzbaItem* item)
{
    CheckAllRecords(
        item, MaintJournalCaption() + u" - kontroly"_s,
        {&taDenik, nullptr, u"Doklad"_s, [this](data::TCheckList& list) { return CheckDenikErrors(list, nullptr); },
         [this](data::TCheckList& list) { return CheckDenikWarnings(list, nullptr); }});
}

// --- the data phase ----------------------------------------------------------------------------------

void TdmC::RunMaintenance() { Maintain(admin::CurrentUdrzbaItem()); }

// A shorter run than Maintain: the journal totals and then the settlements. No unit spans the two
// here, so stopping the settlements does not take back the recount.
void TdmC::RunMaintenanceAfterModules()
{
    admin::TUdrzbaItem* item = admin::CurrentUdrzbaItem();
    if (!item || !IsFirmaOpen())
        return;
    TMaintenanceScope scope(*this, item);
    if (!scope.Prepared())
        return;
    // Called without a scope of its own, unlike in Maintain, where the zeroing has been done by
    // earlier steps and is switched off for the recount.
    RecalcJournalTotals(item, JournalSettings());
    if (admin::CanContinueDataSteps(item))
        UpdatePZSettlements(item);
}

// The full run: prepare the tables, rebuild everything in one unit, give the tables back and, if
// asked for, check the records. Without an item or an open company it does nothing.
void TdmC::Maintain(admin::TUdrzbaItem* item)
{
    if (!item || !IsFirmaOpen())
        return;
    const TJournalSettings settings = JournalSettings();
    TMaintenanceScope scope(*this, item);
    // A failed preparation leaves rules attached to tables the maintenance
    // would write: nothing is rebuilt.
    if (!scope.Prepared())
        return;
    bool complete = true;
    const bool household = ledger::dmL && ledger::dmL->IsHousehold();
    const bool doubleEntry = settings.IsDoubleEntry();
    // The journal's lines go onto the totals the steps before zeroed.
    TRecountScope fromResets;
    fromResets.Resets = false;
    // The steps are parts of one unit of work: the totals zeroed by the
    // early steps are never left so when the run stops or dies before the
    // journal's lines are added again. A step that fails undoes only its
    // own part; a stopped run undoes the whole unit.
    db::Database& database = SharedDb();
    // Declared after the scope, so an exception rolls the unit back before the tables leave the
    // batch mode.
    auto run = database.begin();
    // The order carries the result. The resets come before the steps that add to the same totals:
    // the series totals are reset before cash and bank are added to them, and the kinds, columns
    // and accounts before the journal recount. The bank items precede their headers, and the
    // settlements come last.
    const std::vector<std::function<void()>> steps = {
        [&] { ResetKindAndColumnTurnovers(item); },
        [&] {
            // A household with the re-post option set goes through both calls of
            // PrepareRepostJournal, this one and the one below, each with its own flag.
            if (item->Options.Repost)
                PrepareRepostJournal(item, false);
        },
        [&] { RemoveOrphanInvoicePZ(item); },
        [&] { ResetSeriesTotals(item); },
        [&] {
            if (household)
                PrepareRepostJournal(item, true);
        },
        [&] { ResetPZPayments(item); },
        [&] { UpdatePZFromInvoices(item); },
        [&] { MaintainPokladna(item); },
        [&] { MaintainBankaItems(item); },
        [&] { MaintainBankaHeaders(item); },
        [&] { MaintainIntDokl(item); },
        [&] { MaintainPrevPrik(item); },
        [&] { ledger::dmL->MarkDenikChanged(); },
        [&] {
            // Only double entry has its chart of accounts zeroed here; the same test after the
            // recount chooses between the account turnovers and the column budgets.
            if (doubleEntry)
                ResetChartOfAccountsTurnovers(item);
        },
        [&] { RecalcJournalTotals(item, settings, fromResets); },
        [&] {
            if (doubleEntry)
                RecalcAccountTurnovers(item);
            else
                RecalcColumnBudgets(item);
        },
        [&] { UpdatePZSettlements(item); },
    };
    // The question is put after each step, the last one included. A stop after the eighth of the
    // seventeen steps skips the other nine and rolls back the first eight; a stop after the last
    // rolls back all of them.
    for (const auto& step : steps) {
        step();
        if (!admin::CanContinueDataSteps(item)) {
            complete = false;
            break;
        }
    }
    if (complete)
        run.commit();
    else
        run.rollback();
    // Called by hand and not left to the destructor, because the checks below need the tables
    // back. The unit has been committed or rolled back by now.
    scope.Finish();
    // The checks run on the tables in normal use again, and only after a
    // run that went through.
    if (!complete || !item->Options.CheckRecords)
        return;
    for (const auto& check : std::vector<std::function<void()>>{
             [&] { CheckAllPokladna(item); }, [&] { CheckAllBanka(item); }, [&] { CheckAllIntDokl(item); },
             [&] { CheckAllPrevPrik(item); }, [&] { CheckAllPZ(item); }, [&] { CheckAllDenik(item); }}) {
        // The data are committed at this point, so a stop here only leaves out the remaining
        // checks.
        if (!admin::CanContinueDataSteps(item))
            break;
        check();
    }
}

// --- services ------------------------------------------------------------------------------------------

TdmC::TMaintResult TdmC::RunMaintenanceService(QString& errorText, const std::function<bool()>& work)
{
    return RunMaintenanceService(errorText, PreparationFailedText(), work);
}

// The frame of the services started outside a maintenance run. Refused means that the work was not
// begun and errorText says why; Cancelled means that the work returned false; an exception from
// the work goes through to the caller.
TdmC::TMaintResult TdmC::RunMaintenanceService(QString& errorText, const QString& preparationFailed,
                                               const std::function<bool()>& work)
{
    errorText.clear();
    if (!IsFirmaOpen()) {
        errorText = u"Není otevřena žádná firma."_s;
        return TMaintResult::Refused;
    }
    // With no user signed in the service is refused just as without the right.
    if (!data::CurrentUser || !data::CurrentUser->HasRight(data::EntityNastaveniFirmy, data::RightZmenit)) {
        errorText = data::TBoUser::RefusalText(data::RightZmenit, data::EntityNastaveniFirmy);
        return TMaintResult::Refused;
    }
    QString lockError;
    // Held until the method returns, so the refresh and the reload of the period below still
    // happen under the exclusive use.
    const std::unique_ptr<db::ExclusiveUse> exclusive = ledger::dmL->LockFirmaExclusively(lockError);
    if (!exclusive) {
        errorText = SharedDataText();
        return TMaintResult::Refused;
    }
    bool done = false;
    {
        // The block ends the preparation before the tables are refreshed. No item is passed, so
        // the reasons of single tables are not reported and the caller gets only the general text.
        TMaintenanceScope scope(*this, nullptr);
        if (!scope.Prepared()) {
            errorText = preparationFailed;
            return TMaintResult::Refused;
        }
        done = work();
    }
    // Done after a cancelled work too. Tables that are not open are left closed.
    for (TFTable* t : {&ledger::dmL->taFirma, &ledger::dmL->taRozvrh, &ledger::dmL->taSloupce, &ledger::dmL->taDruhy})
        if (t->Active())
            t->Refresh();
    ledger::dmL->LoadZpracovavaneObdobi();
    return done ? TMaintResult::Done : TMaintResult::Cancelled;
}

TdmC::TMaintResult TdmC::StoreSledovaneObdobi(const QDate& od, const QDate& doDate, QString& errorText,
                                              const TRecountProgress& progress)
{
    return RunMaintenanceService(errorText, [&] {
        // A local copy carries the new dates into the recount, so it does not depend on the
        // settings being read again after the update.
        TJournalSettings settings = JournalSettings();
        settings.SledovaneOd = od;
        settings.SledovaneDo = doDate;
        db::Database& database = SharedDb();
        auto tx = database.begin();
        // An invalid date is stored as null, which leaves that end of the period open in the
        // table: an invalid start with a valid end writes null and the date.
        database.exec(db::SqlBuilder::update(
            database.requireTable(u"LFIRMA.DB"_s), {u"SledovaneObdobiOd"_s, u"SledovaneObdobiDo"_s},
            {od.isValid() ? QVariant(od) : QVariant(), doDate.isValid() ? QVariant(doDate) : QVariant()}));
        TRecountScope scope;
        // Payments and MesicRok are switched off for this recount; the other parts of the scope
        // keep their defaults.
        scope.Payments = false;
        scope.MesicRok = false;
        // Returning here leaves the unit uncommitted, so the new dates vanish together with the
        // partial recount and the service reports Cancelled.
        if (!RecountJournalTotals(database, settings, scope, progress))
            return false;
        // Without double entry the column budgets are renewed in the same unit, so the dates,
        // totals and budgets are stored together or not at all.
        if (!settings.IsDoubleEntry())
            for (const QString& sloupec : ColumnKeys(database))
                ledger::dmL->UpdateSloupecRozpocet(sloupec);
        tx.commit();
        return true;
    });
}

TdmC::TMaintResult TdmC::RecountAccountTurnovers(QString& errorText, const TRecountProgress& progress)
{
    return RunMaintenanceService(errorText, [&] {
        // Limited to the accounts and run with the stored settings. The result of the recount
        // decides between Done and Cancelled.
        return RecountJournalTotals(SharedDb(), JournalSettings(), TRecountScope::AccountsOnly(), progress);
    });
}

}  // namespace pelorn::documents
