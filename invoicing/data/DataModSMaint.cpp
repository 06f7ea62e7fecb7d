// The invoice steps of the module's data maintenance: the recount of the
// invoice totals from their items and the re-posting of every automatically
// posted invoice through the one posting definition, one unit of work per
// invoice (a savepoint each inside units of several invoices).
#include "invoicing/data/DataModS.h"

#include "admin/data/QGUdrzbaItem.h"
#include "foundation/FDBTable.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "foundation/FRounding.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/Refusal.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QHash>

#include <memory>

namespace pelorn::invoicing {

using data::SumOfFive;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

namespace {

// A step of the protocol for its lifetime: the lists of BeginStep, EndStep
// on every path.
class TInvoiceStep {
public:
    // BeginStep fills the list pointers by reference. The warnings and errors lists are dropped
    // here and the critical one is kept, because the invoice steps report their failures as
    // critical lines.
    TInvoiceStep(admin::TUdrzbaItem* item, const QString& caption) : m_item(item), m_caption(caption)
    {
        QStringList *warnings = nullptr, *errors = nullptr;
        admin::BeginStep(item, caption, warnings, errors, m_critical);
    }
    // The destructor ends the step, so a copy would end the same step twice.
    TInvoiceStep(const TInvoiceStep&) = delete;
    TInvoiceStep& operator=(const TInvoiceStep&) = delete;
    ~TInvoiceStep() { admin::EndStep(m_item); }
    // Without a critical list the text is dropped silently. OneLine is applied first, so a message
    // becomes one entry of the protocol.
    void Critical(const QString& text)
    {
        if (m_critical)
            m_critical->append(admin::OneLine(text));
    }
    // False: the data phase is to stop.
    bool Start(int total) { return !admin::StartStepProgress(m_item, m_caption, QString(), total); }
    // Like Start, this turns the admin result round: true means go on, false means the loop should
    // end after the invoice just finished.
    bool Progress() { return !admin::StepProgress(m_item, m_caption, QString()); }

private:
    admin::TUdrzbaItem* m_item;
    QString m_caption;
    QStringList* m_critical = nullptr;
};

// The reason comes from LockFirmaExclusively and goes into the sentence as it stands, in place of
// %1.
QString ExclusiveMaintenanceRefusal(const QString& reason)
{
    return u"Údržbu skladu a faktur nelze provést: s daty firmy právě pracuje jiný uživatel nebo program (%1). "
           u"Spusťte ji znovu, až ostatní firmu zavřou."_s.arg(reason);
}

// Used as the opening words of the messages in PostFaktBatch, so that a line of the protocol tells
// which side the invoice belongs to.
QString InvoiceKindCaption(bool received) { return received ? u"Přijaté faktury"_s : u"Vydané faktury"_s; }

using TInvoiceKey = std::pair<QString, QString>;

}  // namespace

void TdmS::RunMaintenance() { RunWarehouseMaintenance(admin::CurrentUdrzbaItem()); }

// The order is: exclusive use, tables into batch state, warehouse rebuild, invoice steps, optional
// record checks, tables back. An early return leaves the restoring to the destructor of the local
// tables object, which is why the steps below can simply return.
void TdmS::RunWarehouseMaintenance(admin::TUdrzbaItem* item)
{
    if (!item || !Ledger().IsFirmaOpen())
        return;
    // Only this station works on the company's data while the steps run:
    // exclusive use of the company's database is taken first and held until
    // the tables are back (declared before them, so released after them).
    // While another station or program has the data open, nothing is done.
    std::unique_ptr<db::ExclusiveUse> exclusive;
    // The tables leave their rules for the steps and get them back on every path.
    struct TBatchTables {
        // Two lists are needed because the two states are independent. A table that was open
        // before the run is put in batch only and stays open afterwards, while one the run opened
        // itself is in opened and is closed at the end.
        std::vector<TFTable*> batch, opened;
        // The steps store documents of every period: the ledger's period
        // check is off while they run and back as it was on every path.
        data::TdmAbs* ledger = nullptr;  // not owned
        // Meaningful only while ledger is set. It holds the value found before the steps, which
        // may already have been false.
        bool checkPeriod = true;
        void Release()
        {
            // The pointer is still null when opening the tables failed, because it is set after
            // them, and then the period check is left untouched.
            if (ledger)
                ledger->SetCheckPeriod(checkPeriod);
            // Together with the clearing of both lists this makes a second call do nothing. That
            // matters because Release is called at the end of the run and again by the destructor.
            ledger = nullptr;
            // Tables leave the batch state in the reverse of the order they entered it. The try
            // stands inside the loop so that one table that fails does not keep the rest from
            // being restored.
            for (auto it = batch.rbegin(); it != batch.rend(); ++it)
                try {
                    (*it)->CloseForBatch();
                } catch (const std::exception&) {
                    // The table keeps the state the failed restore left.
                }
            // Closing comes after the batch state is given up, since a table can be in both lists.
            for (TFTable* t : opened)
                try {
                    t->Close();
                } catch (const std::exception&) {
                }
            batch.clear();
            opened.clear();
        }
        ~TBatchTables() { Release(); }
    } tables;
    {
        // The block around this step ends it before the next one begins, and the tables object
        // outside the block lives on through the whole run.
        TInvoiceStep step(item, u"Inicializace údržby skladu"_s);
        step.Start(1);
        QString lockError;
        // A null result means the lock was not obtained, with the reason in lockError. No table
        // has been touched at this point, so there is nothing to restore.
        exclusive = Ledger().LockFirmaExclusively(lockError);
        if (!exclusive) {
            step.Critical(ExclusiveMaintenanceRefusal(lockError));
            return;
        }
        for (TFTable* t : {&taVydaneFaktH, &taVydaneFaktP, &taPrijateFaktH, &taPrijateFaktP, &taCenik, &taPohyby,
                           &taCenikR, &taSklOperH, &taSklOperP, &taObjH, &taObjP}) {
            try {
                // The table is noted as opened right after Open and before OpenForBatch. If the
                // latter throws, the destructor still closes what was opened here.
                if (!t->Active()) {
                    t->Open();
                    tables.opened.push_back(t);
                }
                // Entered in the list on true only, so CloseForBatch is not called for a table
                // that did not change to the batch state here.
                if (t->OpenForBatch(false))
                    tables.batch.push_back(t);
            } catch (const std::exception& e) {
                // One table that cannot be prepared ends the whole maintenance. The tables
                // prepared before it are put back by the destructor of tables.
                step.Critical(u"%1: %2"_s.arg(t->TableName(), admin::FailureText(e)));
                return;
            }
        }
        tables.ledger = &Ledger();
        // Read before the next line switches the check off, otherwise Release would restore the
        // switched-off value.
        tables.checkPeriod = Ledger().CheckPeriod();
        Ledger().SetCheckPeriod(false);
        step.Progress();
    }
    if (!admin::CanContinueDataSteps(item))
        return;
    // The derived state of the warehouse (one unit of work), the invoices,
    // then the record checks.
    if (RebuildWarehouseState(item) && admin::CanContinueDataSteps(item))
        RunInvoiceDataSteps(item);
    // This condition does not depend on the result of RebuildWarehouseState. When the rebuild
    // returns false the invoice steps are skipped, but the record checks still run if they are
    // chosen and the data phase may continue.
    if (item->Options.CheckRecords && admin::CanContinueDataSteps(item)) {
        // The documents are checked through their own rules: their tables
        // run them again for these steps.
        for (TFTable* t : {&taObjH, &taObjP, &taSklOperH, &taSklOperP, &taVydaneFaktH, &taVydaneFaktP, &taPrijateFaktH,
                           &taPrijateFaktP})
            if (std::erase(tables.batch, t) > 0)
                t->CloseForBatch();
        // By now the eight document tables have been taken off the batch list, so Release will not
        // give up their batch state twice. They stay open for the checks, and taCenik, taPohyby
        // and taCenikR remain in the batch state until the end.
        CheckObjDocuments(item);
        CheckSklOperDocuments(item);
        CheckVydaneFaktDocuments(item);
        CheckPrijateFaktDocuments(item);
        CheckNegativeMovements(item);
    }
    TInvoiceStep step(item, u"Ukončení údržby skladu"_s);
    step.Start(1);
    // Called explicitly so that the restoring happens while the closing step is in progress. Left
    // to the destructor, it would come after that step had ended.
    tables.Release();
    step.Progress();
}

// CheckDocuments is given both tables and two callbacks, one for the header rules and one for the
// item rules. The hints these rules produce go to a local list and are dropped; errors and
// warnings are passed on.
void TdmS::CheckVydaneFaktDocuments(admin::TUdrzbaItem* item)
{
    CheckDocuments(
        item, u"Kontroly vydaných faktur"_s, taVydaneFaktH, taVydaneFaktP,
        [this](data::TCheckList& errors, data::TCheckList& warnings) {
            data::TCheckList hints;
            CheckVydaneFaktH(errors, warnings, hints, nullptr);
        },
        [this](data::TCheckList& errors, data::TCheckList& warnings) {
            data::TCheckList hints;
            CheckVydaneFaktP(errors, warnings, hints, nullptr);
        });
}

// The same arrangement as for the issued invoices, with the rules of the received side.
void TdmS::CheckPrijateFaktDocuments(admin::TUdrzbaItem* item)
{
    CheckDocuments(
        item, u"Kontroly přijatých faktur"_s, taPrijateFaktH, taPrijateFaktP,
        [this](data::TCheckList& errors, data::TCheckList& warnings) {
            data::TCheckList hints;
            CheckPrijateFaktH(errors, warnings, hints, nullptr);
        },
        [this](data::TCheckList& errors, data::TCheckList& warnings) {
            data::TCheckList hints;
            CheckPrijateFaktP(errors, warnings, hints, nullptr);
        });
}

// The recount comes first because the re-posting reads the headers from the database again and so
// posts the amounts the recount has just written. The question whether to continue is put before
// each further step, so a stop requested in one step keeps the following ones from starting.
void TdmS::RunInvoiceDataSteps(admin::TUdrzbaItem* item)
{
    RecountVydaneFaktStep(item);
    if (admin::CanContinueDataSteps(item))
        RecountPrijateFaktStep(item);
    // The recount runs regardless of these conditions; they limit only the re-posting, which needs
    // IsPU and the Repost option.
    if (!IsPU() || !item || !item->Options.Repost)
        return;
    if (admin::CanContinueDataSteps(item))
        PrepareInvoiceRepostingStep(item);
    if (admin::CanContinueDataSteps(item))
        PostVydaneFaktBatchStep(item);
    if (admin::CanContinueDataSteps(item))
        PostPrijateFaktBatchStep(item);
    // Reached also when the posting steps were skipped or stopped half way, since it is not tied
    // to CanContinueDataSteps.
    if (TInvoiceJournal* journal = InvoiceJournal())
        journal->AfterRepost(item);
}

// Appends bare conditions joined by "and", without "where", so a caller can add its own key range
// behind them. The count, the page of headers and the unit condition must all use this one text;
// if they differed, the set-wide statements would touch other invoices than those that were read.
void TdmS::AppendRepostConditions(SqlBuilder& q, const QString& alias, bool withItems)
{
    // The alias goes in as raw text and only the field name as an identifier. Callers therefore
    // pass a fixed alias such as h, or an empty one for a statement over a single table.
    const auto col = [&q, &alias](const QString& field) -> SqlBuilder& {
        if (!alias.isEmpty())
            q.raw(alias + u"."_s);
        return q.ident(field);
    };
    // In SQL a null compared by "not in" gives neither true nor false, and the row would drop out.
    // The coalesce turns an empty TypDokladu into '' so that the invoice is taken.
    q.raw(u"coalesce("_s);
    col(u"TypDokladu"_s).raw(u", '') not in ("_s).value(u"P"_s).raw(u", "_s).value(u"Z"_s).raw(u") and "_s);
    // There is no coalesce around ZpusobUctovani itself, so an invoice with an empty value there
    // is not re-posted.
    col(u"ZpusobUctovani"_s).raw(u" = "_s).value(u"A"_s).raw(u" and coalesce("_s);
    col(u"Uctovano"_s).raw(u", '') not in ("_s).value(u"M"_s).raw(u", "_s).value(u"R"_s).raw(u") and coalesce("_s);
    // An empty count is treated as 0. The two variants exclude each other and together cover the
    // invoices that meet the other conditions: a count of 3 belongs to the pass with items, 0 or
    // null to the pass without.
    col(u"PocetPolozek"_s).raw(withItems ? u", 0) <> 0"_s : u", 0) = 0"_s);
}

// Writes nothing to the invoices or the journal. It counts what the later passes will select and
// gives the sum to the step as its total.
void TdmS::PrepareInvoiceRepostingStep(admin::TUdrzbaItem* item)
{
    // Each invoice's old lines go in the unit that writes its new ones; the
    // step names the invoices the re-posting will take.
    TInvoiceStep step(item, u"Příprava zaúčtování vydaných a přijatých faktur"_s);
    try {
        db::Database& db = SharedDb();
        qint64 total = 0;
        // Four counts are added, both sides with and without items. As the two item variants do
        // not overlap, no invoice is counted twice.
        for (const bool received : {false, true})
            for (const bool withItems : {false, true}) {
                SqlBuilder q;
                q.raw(u"select count(*) from "_s).ident(db.requireTable(Side(received).header.TableName()));
                q.raw(u" where "_s);
                AppendRepostConditions(q, QString(), withItems);
                total += db.scalar(q).toLongLong();
            }
        step.Start(int(total));
    } catch (const std::exception& e) {
        step.Critical(admin::FailureText(e));
    }
}

// Invoices without items go first, in a pass of their own, because they are posted from the header
// alone and need no item query.
void TdmS::PostVydaneFaktBatchStep(admin::TUdrzbaItem* item)
{
    PostFaktBatch(item, false, false);
    if (admin::CanContinueDataSteps(item))
        PostFaktBatch(item, false, true);
}

void TdmS::PostPrijateFaktBatchStep(admin::TUdrzbaItem* item)
{
    PostFaktBatch(item, true, false);
    if (admin::CanContinueDataSteps(item))
        PostFaktBatch(item, true, true);
}

// Invoices are taken in pages of RepostChunk. Each page is first tried as one set-wide unit; if
// that throws, the unit is rolled back and the same page is repeated invoice by invoice, so that
// only the failing ones are left out and named. The paging key moves on either way, so a failing
// page cannot be read again and again.
void TdmS::PostFaktBatch(admin::TUdrzbaItem* item, bool received, bool withItems)
{
    const QString caption =
        (received ? u"Zaúčtování přijatých faktur - doklad "_s : u"Zaúčtování vydaných faktur - doklad "_s) +
        (withItems ? u"s položkami"_s : u"bez položek"_s);
    TInvoiceStep step(item, caption);
    // Without a journal there is nowhere to post, and the step ends before any query is made.
    TInvoiceJournal* journal = InvoiceJournal();
    if (!journal)
        return;
    const QString kind = InvoiceKindCaption(received);
    try {
        db::Database& db = SharedDb();
        const QString headerTable = db.requireTable(Side(received).header.TableName());
        const QString itemTable = db.requireTable(Side(received).itemTable);
        // Read once per pass; the header of every invoice in the pass is built with these same
        // settings.
        const TPostingSettings settings = ReadPostingSettings(received);
        {
            SqlBuilder q;
            q.raw(u"select count(*) from "_s).ident(headerTable).raw(u" where "_s);
            AppendRepostConditions(q, QString(), withItems);
            // The count is the total of the progress, and the paths below report one Progress per
            // invoice to match it. False means the data phase is to stop.
            if (!step.Start(db.scalar(q).toInt()))
                return;
        }
        // Done in the pass with items only, so that the same orphaned items are not named twice
        // for one side. The distinct makes one message per document even if it has several items.
        if (withItems) {
            // Items whose header is gone cannot be posted: named, left alone.
            SqlBuilder q;
            q.raw(u"select distinct p."_s).ident(u"DoklSRada"_s).raw(u", p."_s).ident(u"DoklSCislo"_s);
            q.raw(u" from "_s).ident(itemTable).raw(u" p where not exists (select 1 from "_s).ident(headerTable);
            q.raw(u" h where h."_s).ident(u"DoklSRada"_s).raw(u" = p."_s).ident(u"DoklSRada"_s);
            q.raw(u" and h."_s).ident(u"DoklSCislo"_s).raw(u" = p."_s).ident(u"DoklSCislo"_s).raw(u")"_s);
            db::Statement st = db.prepare(q);
            while (st.next())
                step.Critical(kind +
                              (received ? u" chyba nalezení hlavičky přijaté faktury "_s
                                        : u" chyba nalezení hlavičky faktury "_s) +
                              st.text(0) + st.text(1));
        }
        // The list has to begin with DoklSRada and DoklSCislo. The code below reads the key of a
        // row as at(0) and at(1), while the other values are found by name through the column map.
        const QStringList& fields = PostingHeaderFields();
        QHash<QString, int> column;
        for (int i = 0; i < fields.size(); ++i)
            column.insert(fields.at(i), i);
        QString lastRada, lastCislo;
        bool first = true;
        for (;;) {
            // One unit of up to RepostChunk invoices, read by key order.
            std::vector<QVariantList> headers;
            {
                SqlBuilder q;
                q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(headerTable).raw(u" where "_s);
                AppendRepostConditions(q, QString(), withItems);
                // Re-posted invoices still meet the conditions, because their Uctovano becomes A
                // and just M and R are excluded. Reading the first rows again would therefore
                // return the same page for ever, and the key must move on. After the last key
                // A/0100 the page goes on with A/0101 or B/0001, but not A/0099.
                if (!first) {
                    // The outer brackets hold the "or" together. Without them it would break out
                    // of the re-posting conditions in front of it.
                    q.raw(u" and ("_s).ident(u"DoklSRada"_s).raw(u" > "_s).value(lastRada).raw(u" or ("_s);
                    q.ident(u"DoklSRada"_s).raw(u" = "_s).value(lastRada).raw(u" and "_s).ident(u"DoklSCislo"_s);
                    q.raw(u" > "_s).value(lastCislo).raw(u"))"_s);
                }
                q.append(SqlBuilder::orderBy({u"DoklSRada"_s, u"DoklSCislo"_s}, {false, false}));
                q.raw(u" limit "_s).value(RepostChunk);
                db::Statement st = db.prepare(q);
                while (st.next()) {
                    QVariantList row;
                    row.reserve(fields.size());
                    for (int i = 0; i < fields.size(); ++i)
                        row << st.value(i);
                    headers.push_back(std::move(row));
                }
            }
            // Happens when no invoice is left after a full page, for instance when the number of
            // invoices is an exact multiple of RepostChunk.
            if (headers.empty())
                break;
            first = false;
            // Rows come sorted by key, so the first and the last of them bound the unit. The last
            // key also starts the next page.
            const QString firstRada = headers.front().at(0).toString();
            const QString firstCislo = headers.front().at(1).toString();
            lastRada = headers.back().at(0).toString();
            lastCislo = headers.back().at(1).toString();
            // The invoices of this unit: the re-posting conditions over the
            // key range of its headers.
            const auto unitCondition = [&](const QString& alias) {
                // The prefix is placed at the end of the raw pieces, directly before the field
                // name that follows. With the alias h the text reads h. and then the field,
                // without an alias just the field.
                const QString a = alias.isEmpty() ? QString() : alias + u"."_s;
                SqlBuilder q;
                AppendRepostConditions(q, alias, withItems);
                // Both ends of the range belong to it. For a page from A/0098 to B/0002 the
                // condition takes A/0098, A/0099, B/0001 and B/0002, but not A/0097 or B/0003.
                // Invoices inside the range that were not read, such as one with Uctovano M, are
                // kept out by the conditions placed in front.
                q.raw(u" and ("_s + a).ident(u"DoklSRada"_s).raw(u" > "_s).value(firstRada).raw(u" or ("_s + a);
                q.ident(u"DoklSRada"_s).raw(u" = "_s).value(firstRada).raw(u" and "_s + a).ident(u"DoklSCislo"_s);
                q.raw(u" >= "_s).value(firstCislo).raw(u")) and ("_s + a).ident(u"DoklSRada"_s).raw(u" < "_s);
                q.value(lastRada).raw(u" or ("_s + a).ident(u"DoklSRada"_s).raw(u" = "_s).value(lastRada);
                q.raw(u" and "_s + a).ident(u"DoklSCislo"_s).raw(u" <= "_s).value(lastCislo).raw(u"))"_s);
                return q;
            };
            // The items of the whole unit are read by one query and sorted out by document key,
            // instead of one query per invoice.
            QHash<TInvoiceKey, std::vector<TPostingItem>> items;
            if (withItems) {
                SqlBuilder q = PostingItemsSelect(received);
                // The join relies on PostingItemsSelect naming the item table p and ending where a
                // join can follow. The loop below also expects the document key in its first two
                // columns.
                q.raw(u" join "_s).ident(headerTable).raw(u" h on h."_s).ident(u"DoklSRada"_s).raw(u" = p."_s);
                q.ident(u"DoklSRada"_s).raw(u" and h."_s).ident(u"DoklSCislo"_s).raw(u" = p."_s);
                q.ident(u"DoklSCislo"_s).raw(u" where "_s).append(unitCondition(u"h"_s));
                db::Statement st = db.prepare(q);
                while (st.next())
                    items[{st.text(0), st.text(1)}].push_back(PostingItemOf(st));
            }
            // Shared by the set-wide attempt and the invoice-by-invoice repeat, so both build the
            // same posting for an invoice. A header whose items were not found gets an empty list
            // of rows, as does every invoice in the pass without items.
            const auto entriesOf = [&](const TFieldReader& value, const QString& rada, const QString& cislo) {
                const TPostingHeader header = PostingHeaderOf(settings, value);
                std::vector<TPostingRow> rows;
                if (withItems)
                    rows = GroupPostingItems(items.value({rada, cislo}));
                return BuildInvoicePosting(header, rows);
            };
            // The unit at once: its old lines in one statement, the new ones,
            // the headers marked in one statement. Any failure undoes the
            // unit, which then runs invoice by invoice below.
            bool done = false;
            try {
                // Leaving the block by an exception before commit undoes the transaction, so the
                // repeat below starts from the state before the unit.
                db::Transaction tx(db);
                // The old lines must go before the new ones are appended; in the opposite order
                // the removal would take the fresh lines as well.
                journal->RemoveBatchOf(headerTable, unitCondition(QString()));
                std::vector<TInvoiceJournal::TBatchInvoice> unit;
                unit.reserve(headers.size());
                for (const QVariantList& row : headers) {
                    // A name that is not in the column map gives the index -1, and
                    // QVariantList::value returns a null variant for it instead of failing.
                    const TFieldReader value = [&row, &column](const QString& name) {
                        return row.value(column.value(name, -1));
                    };
                    const QString rada = row.at(0).toString();
                    const QString cislo = row.at(1).toString();
                    unit.emplace_back(JournalDocumentOf(received, value), entriesOf(value, rada, cislo));
                }
                journal->AppendBatchMany(unit);
                db.exec(SqlBuilder::update(headerTable, {u"Uctovano"_s}, {u"A"_s}, unitCondition(QString())));
                tx.commit();
                done = true;
            } catch (const std::exception&) {
                // The message is not reported here. It could not be tied to one invoice, and the
                // repeat below meets the failure again and names the invoice concerned.
                done = false;
            }
            if (done) {
                bool stop = false;
                // The unit is already committed, so a stop here keeps its invoices and merely
                // prevents the next page. A page shorter than RepostChunk is the last one, which
                // saves one empty query.
                for (std::size_t n = 0; n < headers.size() && !stop; ++n)
                    stop = !step.Progress();
                if (stop || int(headers.size()) < RepostChunk)
                    break;
                continue;
            }
            // One transaction covers the page and a savepoint covers each invoice, so an invoice
            // that fails can be undone without losing its neighbours.
            db::Transaction tx(db);
            bool stop = false;
            for (const QVariantList& row : headers) {
                const TFieldReader value = [&row, &column](const QString& name) {
                    return row.value(column.value(name, -1));
                };
                const QString rada = row.at(0).toString();
                const QString cislo = row.at(1).toString();
                const QString designation = value(u"DokladS"_s).toString();
                db::Savepoint part(db);
                // The text also serves as the success flag: as long as it is empty, the invoice
                // has gone well so far.
                QString failure;
                try {
                    journal->RemoveBatch(rada, cislo);
                } catch (const std::exception& e) {
                    failure = kind +
                              u" Nepodařilo se smazat záznam %1 v deníku. Zrušte záznam ručně. "_s.arg(designation) +
                              admin::FailureText(e);
                }
                // Skipped when the removal failed, because appending would then leave the old
                // lines and the new ones side by side in the journal.
                if (failure.isEmpty())
                    try {
                        journal->AppendBatch(JournalDocumentOf(received, value), entriesOf(value, rada, cislo));
                        db.exec(
                            SqlBuilder::update(headerTable, {u"Uctovano"_s}, {u"A"_s},
                                               SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo})));
                    } catch (const std::exception& e) {
                        failure = kind + u" chyba zaúčtování "_s + designation + u": "_s + admin::FailureText(e);
                    }
                if (failure.isEmpty()) {
                    part.release();
                } else {
                    // The savepoint was opened before the removal, so the rollback also brings
                    // back the old lines. A failing invoice thus keeps its former posting and its
                    // former Uctovano.
                    part.rollback();
                    step.Critical(failure);
                }
                // Asked after the savepoint is settled, so a stop falls between two invoices and
                // not inside one.
                if (!step.Progress()) {
                    stop = true;
                    break;
                }
            }
            // Whole invoices only: what is done so far is kept.
            tx.commit();
            if (stop || int(headers.size()) < RepostChunk)
                break;
        }
    } catch (const std::exception& e) {
        // Reached by failures outside a single invoice, such as reading a page or committing it.
        // The units committed before stay, and the pass ends here.
        step.Critical(admin::FailureText(e));
    }
}

namespace {

// The two key fields must stay first, as RecountFaktStep takes the last key of a page from at(0)
// and at(1). The remaining values are looked up by name, so their order is free.
const QStringList kRecountHeaderFields = {u"DoklSRada"_s,  u"DoklSCislo"_s,    u"DokladS"_s,      u"DatumDPH"_s,
                                          u"Mena"_s,       u"Kurz"_s,          u"KurzMn"_s,       u"SazbaDPHz"_s,
                                          u"SazbaDPHs"_s,  u"SouhrnyDoklad"_s, u"CenySDPH"_s,     u"DPHZaokMist"_s,
                                          u"ZaokrDPHUp"_s, u"TypDPH"_s,        u"PocetPolozek"_s, u"ZaklDPHz"_s,
                                          u"ZaklDPHs"_s,   u"DPHz"_s,          u"DPHs"_s,         u"BezDane"_s};
// A header name that a side does not list is read as null, thus 0 or false. A field newly used in
// RecountOneInvoice has to be added to the list of its side, or its stored value is silently
// ignored.
const QStringList kReceivedHeaderFields = {u"UpravDPHz"_s, u"UpravDPHs"_s, u"Zaokrouhleni"_s};
const QStringList kIssuedHeaderFields = {u"UpravDPHz"_s,  u"UpravDPHs"_s,    u"ZaokCelkem"_s,
                                         u"KdyVyhotUD"_s, u"ZpusobUhrady"_s, u"RozpocetDPHZaok"_s};
// Every column that the recount may write to an item must be read here or in kReceivedItemFields,
// because the stored value is compared with the new one before writing.
const QStringList kRecountItemFields = {
    u"Klic"_s,      u"Mnozstvi"_s,  u"JednCena"_s,   u"JednCenaC"_s, u"SazbaDPH"_s, u"Zaloha"_s,    u"ZpracovatDPH"_s,
    u"ZakladDPH"_s, u"CelkemDPH"_s, u"TypPolozky"_s, u"Odepsat"_s,   u"TypSazby"_s, u"CelkemDPHC"_s};
const QStringList kReceivedItemFields = {u"Rozpustit"_s, u"Stornovano"_s, u"ZalohaProforma"_s};
const QStringList kIssuedItemFields = {u"ProcSlevy"_s, u"RecyklPopl"_s, u"AOdmenyN"_s};

// A total the recapitulation left open is stored as an empty value, not as 0.
QVariant RecountValue(const std::optional<double>& v) { return v ? QVariant(*v) : QVariant(); }

// Whether a recounted item value is the one stored: both empty, or equal
// as the value's kind compares (amounts exactly, so that any difference is
// written).
bool SameStoredValue(const QVariant& stored, const QVariant& wanted)
{
    // Empty and zero count as different: a stored null against a wanted 0.0 or false leads to a
    // write, which is how empty values get filled.
    if (stored.isNull() || wanted.isNull())
        return stored.isNull() == wanted.isNull();
    // The kind is taken from the wanted value, since the stored one may arrive in another type. A
    // flag stored as the number 1 equals a wanted true.
    switch (wanted.typeId()) {
        case QMetaType::Double:
            return stored.toDouble() == wanted.toDouble();
        case QMetaType::Bool:
            return stored.toBool() == wanted.toBool();
        default:
            return stored.toString() == wanted.toString();
    }
}

}  // namespace

// Goes through all invoices of one side by key, in pages of RepostChunk with one transaction per
// page and one savepoint per invoice. The calculation itself is in RecountOneInvoice, which
// signals a failure by throwing.
void TdmS::RecountFaktStep(admin::TUdrzbaItem* item, bool received)
{
    TInvoiceStep step(item,
                      received ? u"Přepočet součtů u přijatých faktur"_s : u"Přepočet součtů u vydaných faktur"_s);
    try {
        db::Database& db = SharedDb();
        const QString headerTable = db.requireTable(Side(received).header.TableName());
        const QString itemTable = db.requireTable(Side(received).itemTable);
        QStringList headerFields = kRecountHeaderFields;
        headerFields << (received ? kReceivedHeaderFields : kIssuedHeaderFields);
        QStringList itemFields = kRecountItemFields;
        itemFields << (received ? kReceivedItemFields : kIssuedItemFields);
        if (!step.Start(db.scalar(SqlBuilder().raw(u"select count(*) from "_s).ident(headerTable)).toInt()))
            return;
        // Runs in a transaction of its own before the first page is read, and for the issued side
        // only.
        if (!received)
            ClearMissingMemoKeys(headerTable);
        // The company's settings are read once before the loop, so the whole step recounts by the
        // same rules.
        const QString firmaMena = GetFirmaMena();
        const bool slovak = GetFirmaDPHSlovensko();
        const bool vatFromItems = GetFirmaPocitatDPHZPol();
        const bool cenyBezDPH = received && GetSklParCenyBezDPH();
        QString lastRada, lastCislo;
        bool first = true;
        for (;;) {
            std::vector<QVariantList> headers;
            {
                SqlBuilder q;
                q.raw(u"select "_s).identList(headerFields).raw(u" from "_s).ident(headerTable);
                if (!first) {
                    // This key range is the only condition of the query, so it needs no outer
                    // brackets, unlike the one in PostFaktBatch.
                    q.raw(u" where "_s).ident(u"DoklSRada"_s).raw(u" > "_s).value(lastRada).raw(u" or ("_s);
                    q.ident(u"DoklSRada"_s).raw(u" = "_s).value(lastRada).raw(u" and "_s).ident(u"DoklSCislo"_s);
                    q.raw(u" > "_s).value(lastCislo).raw(u")"_s);
                }
                q.append(SqlBuilder::orderBy({u"DoklSRada"_s, u"DoklSCislo"_s}, {false, false}));
                q.raw(u" limit "_s).value(RepostChunk);
                db::Statement st = db.prepare(q);
                while (st.next()) {
                    QVariantList row;
                    for (int i = 0; i < headerFields.size(); ++i)
                        row << st.value(i);
                    headers.push_back(std::move(row));
                }
            }
            if (headers.empty())
                break;
            first = false;
            lastRada = headers.back().at(0).toString();
            lastCislo = headers.back().at(1).toString();
            db::Transaction tx(db);
            bool stop = false;
            for (const QVariantList& row : headers) {
                // Gives the values as they were when the page was read. Changes made by the
                // recount are not visible through it, which is why RecountOneInvoice keeps its new
                // values in lists of its own.
                const auto v = [&row, &headerFields](const QString& name) {
                    return row.value(headerFields.indexOf(name));
                };
                const QString rada = v(u"DoklSRada"_s).toString();
                const QString cislo = v(u"DoklSCislo"_s).toString();
                // The same condition serves the header table and the item table, as both carry the
                // document key under the same two names.
                const SqlBuilder key = SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {rada, cislo});
                db::Savepoint part(db);
                try {
                    RecountOneInvoice(received, headerTable, itemTable, itemFields, key, v, firmaMena, slovak,
                                      vatFromItems, cenyBezDPH);
                    part.release();
                } catch (const std::exception& e) {
                    // The invoice stays as it was; the step goes on.
                    part.rollback();
                    step.Critical(u"Neprovedla se aktualizace hlavičky z položek"_s +
                                  (received ? u" pro doklad %1"_s : u" doklad: %1"_s).arg(v(u"DokladS"_s).toString()) +
                                  u" "_s + admin::FailureText(e));
                }
                // Counted for failed invoices too, so the progress reaches the total given to
                // Start.
                if (!step.Progress()) {
                    stop = true;
                    break;
                }
            }
            // Reached after a stop as well, so the invoices finished before it keep their recount.
            tx.commit();
            if (stop || int(headers.size()) < RepostChunk)
                break;
        }
    } catch (const std::exception& e) {
        step.Critical(admin::FailureText(e));
    }
}

// Empties the two text keys of headers that point to no row in the memo table; keys with a row
// stay as they are. If the memo table is not found nothing is changed, since every key would then
// look lost.
void TdmS::ClearMissingMemoKeys(const QString& headerTable)
{
    db::Database& db = SharedDb();
    const QString memo = db.findTable(u"LMEMO.DB"_s);
    if (memo.isEmpty())
        return;
    // Both columns are cleared in one transaction, so a failure on the second also undoes the
    // first.
    db::Transaction tx(db);
    for (const QString& field : {u"TextNahoruKlic"_s, u"TextDoluKlic"_s}) {
        SqlBuilder q;
        q.raw(u"update "_s).ident(headerTable).raw(u" set "_s).ident(field).raw(u" = null where "_s).ident(field);
        q.raw(u" is not null and not exists (select 1 from "_s).ident(memo).raw(u" m where m."_s).ident(u"Klic"_s);
        q.raw(u" = "_s).ident(headerTable).raw(u"."_s).ident(field).raw(u")"_s);
        db.exec(q);
    }
    tx.commit();
}

// Repairs the items, sums them into the header and writes the header in one update. It opens no
// transaction: the caller's savepoint undoes the item writes if a later step throws.
void TdmS::RecountOneInvoice(bool received, const QString& headerTable, const QString& itemTable,
                             const QStringList& itemFields, const SqlBuilder& key, const TFieldReader& v,
                             const QString& firmaMena, bool slovak, bool vatFromItems, bool cenyBezDPH)
{
    db::Database& db = SharedDb();
    const auto num = [&v](const QString& name) { return v(name).toDouble(); };
    const auto flag = [&v](const QString& name) { return v(name).toBool(); };
    const QString mena = v(u"Mena"_s).toString();
    // An empty currency counts as the company's own. With CZK as the company's currency, EUR is
    // foreign, while CZK and an empty field are not.
    const bool foreign = !mena.isEmpty() && mena != firmaMena;
    QStringList fields;
    QVariantList values;
    // The two lists run in parallel, one value per column name. The function does not look for
    // duplicates, so a column that may already be in the list must be replaced in place, as is
    // done for the copies further down.
    const auto set = [&fields, &values](const QString& name, const QVariant& value) {
        fields << name;
        values << value;
    };
    double zakladZ = num(u"ZaklDPHz"_s), zakladS = num(u"ZaklDPHs"_s), dphz = num(u"DPHz"_s), dphs = num(u"DPHs"_s),
           bezDane = num(u"BezDane"_s), celkem = 0;
    // The stored count decides whether the items are read at all. With 0 or an empty value the
    // items are left alone and the header's own amounts are used.
    int pocet = v(u"PocetPolozek"_s).toInt();
    if (pocet > 0) {
        TRecapHeader h;
        h.Received = received;
        // An invoice without a valid VAT date is recounted differently: no VAT from items, no rate
        // type on its items, and empty instead of zero in the reset columns.
        h.HasVatDate = v(u"DatumDPH"_s).toDate().isValid();
        h.VatFromItems = h.HasVatDate && vatFromItems;
        h.Foreign = foreign;
        h.SazbaDPHz = num(u"SazbaDPHz"_s);
        h.SazbaDPHs = num(u"SazbaDPHs"_s);
        h.SouhrnyDoklad = flag(u"SouhrnyDoklad"_s);
        h.CenySDPH = flag(u"CenySDPH"_s);
        h.Vat.PricesWithVat = h.CenySDPH;
        h.Vat.RoundUp = flag(u"ZaokrDPHUp"_s);
        h.Vat.ToTenths = slovak;
        h.Vat.Order = v(u"DPHZaokMist"_s).toInt();
        h.UpravDPHz = num(u"UpravDPHz"_s);
        h.UpravDPHs = num(u"UpravDPHs"_s);
        const QString typDPH = v(u"TypDPH"_s).toString();
        // An empty TypDPH is answered as false without asking IsTypDPHEU.
        h.TypDPHIsEU = !typDPH.isEmpty() && IsTypDPHEU(typDPH);
        if (received) {
            // On the received side the rounding is an input taken from the header. On the issued
            // side it is a result, worked out near the end of this block.
            h.Zaokrouhleni = num(u"Zaokrouhleni"_s);
            h.TypDPHSelfAssessed = !typDPH.isEmpty() && IsTypDPHSelfAssessed(typDPH);
            h.CenyBezDPH = cenyBezDPH;
        } else {
            h.ZaokCelkem = v(u"ZaokCelkem"_s).toInt();
            h.Cash.ZpusobUhrady = v(u"ZpusobUhrady"_s).toString();
            h.Cash.KdyVyhotUD = v(u"KdyVyhotUD"_s).toDate();
            h.Cash.RozpocetDPHZaok = flag(u"RozpocetDPHZaok"_s);
            h.Cash.Slovak = slovak;
        }
        // Every item repaired first, then summed from its repaired values.
        std::vector<TRecapItem> list;
        // Writes are collected and carried out after the select has ended, so the item table is
        // not updated while it is still being read.
        std::vector<std::pair<int, QVariantList>> repaired;
        QStringList itemWrite = {u"TypSazby"_s, u"CelkemDPH"_s, u"ZakladDPH"_s, u"TypPolozky"_s, u"CelkemDPHC"_s};
        if (received)
            itemWrite << u"Zaloha"_s << u"Rozpustit"_s << u"ZpracovatDPH"_s << u"Odepsat"_s << u"Stornovano"_s
                      << u"ZalohaProforma"_s;
        {
            SqlBuilder q;
            q.raw(u"select "_s).identList(itemFields).raw(u" from "_s).ident(itemTable).where(key);
            q.append(SqlBuilder::orderBy({u"Klic"_s}, {false}));
            db::Statement st = db.prepare(q);
            while (st.next()) {
                const auto iv = [&st, &itemFields](const QString& name) { return st.value(itemFields.indexOf(name)); };
                const double quantity = iv(u"Mnozstvi"_s).toDouble();
                // For issued invoices the discount reduces the price alone. RecyklPopl and
                // AOdmenyN are added per unit without discount: with a quantity of 3 and values of
                // 2 and 1 they add 6 and 3 to the line before the rounding. Received invoices use
                // price and quantity only.
                const auto lineTotal = [&](const QString& priceField) -> std::optional<double> {
                    const QVariant price = iv(priceField);
                    if (received)
                        return data::InvoiceLineTotal(price.toDouble(), quantity);
                    // An empty price is kept apart from zero here, though both become 0 for the
                    // totals through value_or below.
                    if (price.isNull())
                        return std::nullopt;
                    const double discounted = data::PriceAfterDiscount(price.toDouble(), iv(u"ProcSlevy"_s).toDouble());
                    return RoundEx(-2, iv(u"RecyklPopl"_s).toDouble() * quantity +
                                           data::InvoiceLineTotal(discounted, quantity) +
                                           iv(u"AOdmenyN"_s).toDouble() * quantity);
                };
                TRecapItem i;
                const QVariant rate = iv(u"SazbaDPH"_s);
                // An empty rate stays empty instead of becoming 0. It then matches none of the
                // header's rates, and on a received invoice it keeps the stored VAT from being
                // recalculated.
                if (!rate.isNull())
                    i.SazbaDPH = rate.toDouble();
                i.Zaloha = iv(u"Zaloha"_s).toBool();
                i.ZpracovatDPH = iv(u"ZpracovatDPH"_s).toBool();
                i.Rozpustit = received && iv(u"Rozpustit"_s).toBool();
                i.Odepsat = iv(u"Odepsat"_s).toBool();
                i.CaCelkem = lineTotal(u"JednCena"_s).value_or(0.0);
                i.CaCelkemC = lineTotal(u"JednCenaC"_s).value_or(0.0);
                i.ZakladDPH = iv(u"ZakladDPH"_s).toDouble();
                i.CelkemDPH = iv(u"CelkemDPH"_s).toDouble();
                QString typSazby = iv(u"TypSazby"_s).toString();
                // The first match wins. With header rates of 21 and 12 an item at 12 gets S and
                // one at 0 gets 0, while an item at 15 keeps the type it had.
                if (!h.HasVatDate)
                    typSazby.clear();
                else if (i.SazbaDPH && *i.SazbaDPH == h.SazbaDPHz)
                    typSazby = u"Z"_s;
                else if (i.SazbaDPH && *i.SazbaDPH == h.SazbaDPHs)
                    typSazby = u"S"_s;
                else if (i.SazbaDPH && *i.SazbaDPH == 0)
                    typSazby = u"0"_s;
                const double r = i.SazbaDPH.value_or(0.0);
                // Items of a summary document, advances, and received items without a rate keep
                // their stored VAT and base. The rest are calculated anew from the line total.
                if (!h.SouhrnyDoklad && !i.Zaloha && (!received || i.SazbaDPH)) {
                    i.CelkemDPH = LineVat(h.Vat, r, i.CaCelkem);
                    // With prices including VAT the base is what remains: a line of 121 with VAT
                    // of 21 gives 100. Otherwise the line total is itself the base.
                    i.ZakladDPH = h.CenySDPH ? i.CaCelkem - i.CelkemDPH : i.CaCelkem;
                }
                // The sum needs a number, so an invoice in the company's currency uses 0 here. The
                // stored column is not overwritten with that zero, because the list of written
                // values below takes the old one in that case.
                i.CelkemDPHC = foreign ? LineVat(h.Vat, r, i.CaCelkemC) : 0.0;
                i.CaDPH = i.CelkemDPH;
                QString typPolozky = iv(u"TypPolozky"_s).toString();
                // Only an empty type on an item that has a price is filled in; an item without a
                // price may keep an empty type.
                if (typPolozky.isEmpty() && !iv(u"JednCena"_s).isNull())
                    typPolozky = u"L"_s;
                // The values must stand in the same order as the names in itemWrite, because both
                // the comparison and the update pair them by position. The flags added for the
                // received side follow the same order.
                QVariantList w = {typSazby.isEmpty() ? QVariant() : QVariant(typSazby), i.CelkemDPH, i.ZakladDPH,
                                  typPolozky.isEmpty() ? QVariant() : QVariant(typPolozky),
                                  foreign ? QVariant(i.CelkemDPHC) : iv(u"CelkemDPHC"_s)};
                // Reading a flag as bool turns an empty one into false. SameStoredValue sees that
                // as a change, so the item is written and the empty flag disappears.
                if (received)
                    for (const QString& f : {u"Zaloha"_s, u"Rozpustit"_s, u"ZpracovatDPH"_s, u"Odepsat"_s,
                                             u"Stornovano"_s, u"ZalohaProforma"_s})
                        w << iv(f).toBool();
                // Only an item whose values change is written again: a
                // recount of consistent invoices costs no write per item.
                bool changed = false;
                // One difference is enough, and then the whole set of itemWrite columns is written
                // for that item.
                for (int k = 0; k < itemWrite.size() && !changed; ++k)
                    changed = !SameStoredValue(iv(itemWrite.at(k)), w.at(k));
                if (changed)
                    repaired.emplace_back(iv(u"Klic"_s).toInt(), std::move(w));
                // Unchanged items are summed as well; the comparison above decides only about
                // writing.
                list.push_back(i);
            }
        }
        // The document key is extended by Klic, so the update hits one item of this invoice.
        for (const auto& [klic, w] : repaired) {
            SqlBuilder itemKey = key;
            itemKey.raw(u" and "_s).ident(u"Klic"_s).raw(u" = "_s).value(klic);
            db.exec(SqlBuilder::update(itemTable, itemWrite, w, itemKey));
        }
        const TRecapResult r = RecapitulateInvoice(h, list);
        // The item updates have already run at this point. The exception makes the caller roll
        // back its savepoint, so an item with a rate unknown to the header leaves the invoice
        // exactly as it was.
        if (!r.ItemsOutsideRates.empty())
            throw std::runtime_error("Sazba DPH položky není v hlavičce dokladu.");
        // The reset columns get 0 on an invoice with a VAT date and are emptied on one without.
        // The list covers both sides, so a column the header does not have is passed over.
        const QVariant reset = h.HasVatDate ? QVariant(0.0) : QVariant();
        for (const QString& name : {u"ZaklDPHzC"_s, u"ZaklDPHsC"_s, u"DPHzC"_s, u"DPHsC"_s, u"BezDPHC"_s,
                                    u"ZaklDPHzCJ"_s, u"ZaklDPHsCJ"_s, u"DPHzCJ"_s, u"DPHsCJ"_s})
            if (Side(received).header.FindField(name))
                set(name, reset);
        // Plain numbers for the rounding calculation below, where an open total counts as 0. The
        // columns themselves are set from the optional values and may stay empty.
        zakladZ = r.ZaklDPHz.value_or(0);
        zakladS = r.ZaklDPHs.value_or(0);
        dphz = r.DPHz.value_or(0);
        dphs = r.DPHs.value_or(0);
        bezDane = r.BezDane.value_or(0);
        set(u"ZaklDPHz"_s, RecountValue(r.ZaklDPHz));
        set(u"DPHz"_s, RecountValue(r.DPHz));
        set(u"ZaklDPHs"_s, RecountValue(r.ZaklDPHs));
        set(u"DPHs"_s, RecountValue(r.DPHs));
        set(u"BezDane"_s, RecountValue(r.BezDane));
        set(u"ZakladDPHzJ"_s, RecountValue(r.ZakladDPHzJ));
        set(u"DPHzJ"_s, RecountValue(r.DPHzJ));
        set(u"ZakladDPHsJ"_s, RecountValue(r.ZakladDPHsJ));
        set(u"DPHsJ"_s, RecountValue(r.DPHsJ));
        set(u"BezDaneJ"_s, RecountValue(r.BezDaneJ));
        set(u"CelkemBezOzn"_s, RecountValue(r.CelkemBezOzn));
        if (received)
            set(u"CelkemRozpustit"_s, r.CelkemRozpustit);
        else
            set(u"CelkemBezOznC"_s, RecountValue(r.CelkemBezOznC));
        set(u"CelkemOdepsat"_s, r.CelkemOdepsat);
        set(u"PocetPolozek"_s, r.PocetPolozek);
        set(u"Zalohy"_s, r.Zalohy);
        double zalohyVlastni = r.ZalohyVlastni;
        QString error;
        // Conversion is done only when the recapitulation asks for it; otherwise its own
        // ZalohyVlastni is stored. A failed conversion abandons the invoice rather than storing a
        // wrong amount.
        if (r.ConvertZalohy &&
            !Ledger().ConvertCurrencyAmount(mena, num(u"KurzMn"_s), num(u"Kurz"_s), r.Zalohy, zalohyVlastni, error))
            throw std::runtime_error(error.toStdString());
        set(u"ZalohyVlastni"_s, zalohyVlastni);
        set(u"Celkem"_s, RecountValue(r.Celkem));
        double celkemVlastni = r.CelkemVlastni.value_or(0);
        // For a received invoice in a foreign currency the total is converted and the advances
        // part, already in the company's currency, is added afterwards: 2500 converted and 100
        // from advances give 2600. In the other cases the recapitulated value is stored directly
        // and may be empty.
        if (received && foreign) {
            if (!Ledger().ConvertCurrencyAmount(mena, num(u"KurzMn"_s), num(u"Kurz"_s), r.Celkem.value_or(0),
                                                celkemVlastni, error))
                throw std::runtime_error(error.toStdString());
            celkemVlastni += r.CelkemVlastniAdvances;
            set(u"CelkemVlastni"_s, celkemVlastni);
        } else {
            set(u"CelkemVlastni"_s, RecountValue(r.CelkemVlastni));
        }
        // The count found by the recapitulation replaces the stored one, so an invoice whose items
        // turn out to count as none continues in the branch for headers without items.
        pocet = r.PocetPolozek;
        celkem = r.Celkem.value_or(0);
        if (!received && !foreign) {
            // The rounding is what the total holds beyond its parts. A base of 100.40 and VAT of
            // 21.08 make 121.48; with a total of 121 the rounding is -0.48. When the five amounts
            // add up to 0 and CelkemBezOzn is 0 too, it is set to 0.
            const double table = SumOfFive(zakladZ, zakladS, dphz, dphs, bezDane);
            const double bezOzn = r.CelkemBezOzn.value_or(0);
            set(u"Zaokrouhleni"_s, table != 0 || bezOzn != 0 ? RoundEx(-2, celkem - table - bezOzn) : 0.0);
        }
    }
    if (pocet == 0) {
        // A header without items carries its amounts itself.
        const auto amount = [&](const QString& name) {
            // A value about to be written takes precedence over the stored one, so after a
            // recapitulation the copies use the new amounts.
            const int at = fields.indexOf(name);
            return at >= 0 ? values.at(at) : v(name);
        };
        const std::pair<const char*, const char*> copies[] = {{"ZakladDPHzJ", "ZaklDPHz"},
                                                              {"ZakladDPHsJ", "ZaklDPHs"},
                                                              {"DPHzJ", "DPHz"},
                                                              {"DPHsJ", "DPHs"},
                                                              {"BezDaneJ", "BezDane"}};
        for (const auto& [j, from] : copies) {
            const QVariant value = amount(QString::fromLatin1(from));
            // The recapitulation may have set the column already. Its value is then replaced in
            // place, since the same column must not appear twice in one update.
            if (const int at = fields.indexOf(QString::fromLatin1(j)); at >= 0)
                values[at] = value;
            else
                set(QString::fromLatin1(j), value);
        }
    }
    // Applies to foreign issued invoices with and without items. The rounding calculation above
    // skips foreign invoices, so Zaokrouhleni is not set twice.
    if (!received && foreign) {
        set(u"Zaokrouhleni"_s, 0.0);
        set(u"ZaokCelkem"_s, -2);
    }
    // On the received side the same empty flag is handled by the separate statement at the end.
    if (!received && v(u"SouhrnyDoklad"_s).isNull())
        set(u"SouhrnyDoklad"_s, false);
    if (!fields.isEmpty())
        db.exec(SqlBuilder::update(headerTable, fields, values, key));
    // A statement of its own, because coalesce works on the column's current value while the
    // update above carries ready values. Flags that are already true or false keep their value,
    // and the key limits the change to this invoice.
    if (received) {
        // The empty flags become false; the others keep their value.
        SqlBuilder q;
        q.raw(u"update "_s).ident(headerTable).raw(u" set "_s);
        bool firstFlag = true;
        for (const QString& name : {u"ZpracovatDPH"_s, u"DovozVyvoz"_s, u"Stornovano"_s, u"CenySDPH"_s,
                                    u"UhrazenoVse"_s, u"Ukonceno"_s, u"ZaokrDPHUp"_s, u"SouhrnyDoklad"_s}) {
            // The comma goes in front of each column except the first, so the list ends without a
            // stray one.
            if (!firstFlag)
                q.raw(u", "_s);
            firstFlag = false;
            q.ident(name).raw(u" = coalesce("_s).ident(name).raw(u", "_s).value(false).raw(u")"_s);
        }
        q.where(key);
        db.exec(q);
    }
}

void TdmS::RecountVydaneFaktStep(admin::TUdrzbaItem* item) { RecountFaktStep(item, false); }
void TdmS::RecountPrijateFaktStep(admin::TUdrzbaItem* item) { RecountFaktStep(item, true); }

}  // namespace pelorn::invoicing
