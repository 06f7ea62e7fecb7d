/*
 * Measures how fast stock issue documents of 100 lines are stored, in four ways and beside a
 * floor. Each benchmark builds a fresh Company with the timer paused, times the writing, and drops
 * the company with the timer paused again. The typed runs go through the header and line tables of
 * dmS, the bulk runs through TSklOperLineBulk, and the floor through queued SQL with no line
 * rules. They all derive item and quantity from one running line number n, so the same goods are
 * issued whichever way is taken.
 */
#include "invoicing/data/DataModS.h"

#include "bench/warehouse/WarehouseBenchSupport.h"
#include "data/DataModLsys.h"
#include "data/DataModUtils.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QboAccessRights.h"
#include "data/QAccessEntities.h"
#include "data/tables/MakeTables.h"
#include "ledger/data/DataModL.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Transaction.h"
#include "warehouse/data/QSklOperLineBulk.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>
#include <optional>
#include <stdexcept>

using namespace pelorn;
using pelorn::bench::Engine;

namespace {

QString S(const char* text) { return QString::fromLatin1(text); }

// ItemCode pads to five digits, and the item step of 7 used by the benchmarks shares no factor
// with 5,000, so the lines go round the whole price list before an item repeats. Another size
// should keep both true.
constexpr int kItems = 5000;
constexpr int kLinesPerDocument = 100;
// 1,000 documents; PELORN_BENCH_DOCUMENTS runs fewer for a quick look.
int Documents()
{
    // An unset variable or a text that is no number reads as 0, and so falls back to 1,000 as zero
    // and negative values do.
    const int n = qEnvironmentVariableIntValue("PELORN_BENCH_DOCUMENTS");
    return n > 0 ? n : 1000;
}
const QDate kDatum(2008, 3, 1);

QString ItemCode(int k) { return QString::asprintf("P%05d", k); }

// A company with 5,000 price-list items of one warehouse, plenty of stock
// each, an issue series and the issue movement type; made anew for every
// run, so that each run issues into the same stock.
struct Company : bench::TWarehouseCompany {
    // The record locks of the price-list items, as a station logged on
    // takes them.
    std::unique_ptr<db::RecordLocks> locks;

    // The rows come first, then the modules, then what hangs on the modules: dmS is null until
    // OpenModules has run, so the locks and the table settings cannot be made earlier.
    explicit Company(Engine engine)
    {
        MakeTables(engine, bench::ProcessSchema(S("stockdocs")));
        db::Database& d = *shared;
        d.exec(db::SqlBuilder::insert(d.requireTable(S("SSKLADY.DB")), {S("Sklad"), S("Nazev")},
                                      {S("00001"), S("Zboží")}));
        d.exec(db::SqlBuilder::insert(d.requireTable(S("STYPPOH.DB")),
                                      {S("TypPohybu"), S("Nazev"), S("Prijem"), S("Prevod"), S("PocStav")},
                                      {S("VZ"), S("Výdej"), false, false, false}));
        // VTypPohybuZ names the movement type VZ inserted just before. The benchmarks set no
        // movement type on a line themselves.
        d.exec(db::SqlBuilder::insert(
            d.requireTable(S("SPARAMSKL.DB")),
            {S("Sklad"), S("MetodaSkladu"), S("OceneniSkladu"), S("MinusProdej"), S("VTypPohybuZ")},
            {S("00001"), S("B"), false, false, S("VZ")}));
        // The series handler set further down answers with this code, and the program headers and
        // the floor use it too, so VYD has to agree in all these places.
        d.exec(db::SqlBuilder::insert(d.requireTable(S("LDOKLADY.DB")),
                                      {S("Rada"), S("Nazev"), S("PristiCislo"), S("Agenda"), S("TypDokladu")},
                                      {S("VYD"), S("Výdejky"), S("1"), S("SO"), S("R")}));
        {
            db::Transaction tx(d);
            const QString cenik = d.requireTable(S("SCENIK.DB"));
            // A million pieces outlast the default run: 100,000 lines over 5,000 items make 20
            // issues per item of at most 3 pieces, so no more than 60 leave the stock of one item.
            for (int k = 0; k < kItems; ++k)
                d.queue(
                    db::SqlBuilder::insert(cenik,
                                           {S("Sklad"), S("PolozkaSkladu"), S("TypPolozky"), S("Nazev"), S("Jednotka"),
                                            S("GenerovatPohyb"), S("Mnozstvi"), S("SkladovaCena")},
                                           {S("00001"), ItemCode(k), S("Z"), S("Zboží"), S("ks"), true, 1.0e6, 10.0}));
            tx.commit();
        }
        OpenModules();
        // The user writes the stock documents, as one with the right does.
        data::CurrentUser->SetRight(data::FirmaAll, data::EntitySpravceFirem, true, data::RightAccessAllFirmy);
        data::CurrentUser->SetRight(data::FirmaAll, data::EntitySkladoveOperace, true, data::RightFull);
        // A choice of series asked for through this handler is answered with VYD at once, with
        // nobody at the screen. The handler is set on the class and not on dmL, so it would
        // outlast this company if the destructor did not clear it.
        ledger::TdmL::SetSelectDoklRadaHandler(
            [](const QString&, const QStringList&, const QStringList&, QString& rada) {
                rada = S("VYD");
                return true;
            });
        // The lock table is ensured before RecordLocks is made on the database. The price list
        // gets a plain pointer, so this company stays the owner of the locks and has to outlive
        // that use.
        db::RecordLocks::ensureLockTable(*shared);
        locks = std::make_unique<db::RecordLocks>(*shared, db::LockOwner{S("Bench"), S("ST1"), 1});
        dmS->taCenik.SetRecordLocks(locks.get());
        // The loops post with nobody to confirm, so confirmation is switched off for both tables.
        // A table that OpenModules has already opened is left as it is.
        for (TFTable* t : {&dmS->taSklOperH, &dmS->taSklOperP}) {
            t->SetConfirmUsrPost(false);
            if (!t->Active())
                dmS->OpenTable(*t);
        }
    }
    // The price list lets go of the locks before they are destroyed, so it never holds a dangling
    // pointer. This body runs before the base destructor, which is why dmS can still be reached
    // here.
    ~Company()
    {
        ledger::TdmL::SetSelectDoklRadaHandler({});
        if (dmS)
            dmS->taCenik.SetRecordLocks(nullptr);
        locks.reset();
    }
};

// 100,000 issue lines typed into 1,000 documents through the line rules:
// item cascade, checks, availability under the item's lock, the movement
// with the price-list update, and the header totals. Typed, each line is
// stored in a unit of work of its own; filled by the program (an invoice
// ended into stock, an order loaded), all lines run inside one unit.
void IssueLines(benchmark::State& state, Engine engine, bool oneUnit)
{
    for (auto _ : state) {
        state.PauseTiming();
        // The company of the pass before is already gone, because the reset at the end of the loop
        // ran first. That order matters: the base destructor sets the current company to null,
        // which would undo the setting of a newer company.
        auto c = std::make_unique<Company>(engine);
        TFTable& h = c->dmS->taSklOperH;
        TFTable& p = c->dmS->taSklOperP;
        state.ResumeTiming();
        // Stays empty when oneUnit is false, and the commit below is then skipped. When it is
        // filled, it opens before the first header, so the headers belong to the unit as well as
        // the lines.
        std::optional<db::Transaction> unit;
        if (oneUnit)
            unit.emplace(*c->shared);
        int n = 0;
        for (int d = 0; d < Documents(); ++d) {
            h.Append();
            h.FieldByName(S("KdyUskutUP"))->SetValue(kDatum);
            h.Post();
            for (int l = 0; l < kLinesPerDocument; ++l, ++n) {
                // No document key is set on the line, so it relies on the header just posted; h
                // must stay on that record while its lines are written.
                p.Append();
                p.FieldByName(S("Sklad"))->SetValue(S("00001"));
                // Line n = 4 takes item 4 * 7 = 28, P00028, and quantity 1 + 4 % 3 = 2; n = 5,000
                // comes back to P00000. The 100 lines of one document therefore name 100 different
                // items.
                p.FieldByName(S("PolozkaSkladu"))->SetValue(ItemCode((n * 7) % kItems));
                p.FieldByName(S("Mnozstvi"))->SetAsFloat(1 + n % 3);
                p.Post();
            }
        }
        if (unit)
            unit->commit();
        state.PauseTiming();
        c.reset();
        state.ResumeTiming();
    }
    // Lines are counted, not documents: one pass of 1,000 documents reports 100,000 items, so the
    // rates of the variants can be set side by side.
    state.SetItemsProcessed(state.iterations() * Documents() * kLinesPerDocument);
}
// The same lines filled by the program through the bulk writer of lines:
// the headers stored through their rules (or, ProgramHeaders, made as the
// program makes the documents it fills: an invoice ended into stock, the
// opening stock), the lines filled from the items and written with their
// movements, the items' stock and the totals in the one unit of work.
void IssueLinesBulk(benchmark::State& state, Engine engine, bool programHeaders)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto c = std::make_unique<Company>(engine);
        TFTable& h = c->dmS->taSklOperH;
        state.ResumeTiming();
        // The unit opens before the bulk writer is made and is committed after the last document.
        // An exception on the way leaves the loop before the commit.
        db::Transaction unit(*c->shared);
        {
            // The calls keep an order: PrepareItems, BeginDocument, then FillLine and AppendLine
            // for each line of the document, and Finish once after the last document but before
            // the commit.
            warehouse::TSklOperLineBulk bulk(*c->dmS);
            int n = 0;
            QString error;
            for (int d = 0; d < Documents(); ++d) {
                QString rada, cislo;
                if (programHeaders) {
                    warehouse::TSSklOperHeader header;
                    header.Rada = S("VYD");
                    header.Datum = kDatum;
                    QString designation;
                    // The new header comes back as one joined designation, while BeginDocument
                    // takes series and number apart, so it is split here. If either call fails,
                    // the run ends with an exception.
                    if (!c->dmS->CreateSklOperHeader(header, designation, error) ||
                        !c->dmL->SplitDocumentNumber(designation, rada, cislo))
                        throw std::runtime_error("bench: " + error.toStdString());
                } else {
                    h.Append();
                    h.FieldByName(S("KdyUskutUP"))->SetValue(kDatum);
                    h.Post();
                    // This code sets neither series nor number on the header, so both are read
                    // from the record after Post.
                    rada = h.FieldByName(S("DoklSRada"))->AsString();
                    cislo = h.FieldByName(S("DoklSCislo"))->AsString();
                }
                // The document's items read and locked together.
                std::vector<std::pair<QString, QString>> items;
                // n has not moved yet, so n + l looks ahead to the values it takes in the line
                // loop below. For the second document n is 100 and the list starts at 700, P00700,
                // the item of its first line. The two formulas must change together.
                for (int l = 0; l < kLinesPerDocument; ++l)
                    items.emplace_back(S("00001"), ItemCode(((n + l) * 7) % kItems));
                bulk.PrepareItems(items);
                if (!bulk.BeginDocument(rada, cislo, error))
                    throw std::runtime_error("bench: " + error.toStdString());
                for (int l = 0; l < kLinesPerDocument; ++l, ++n) {
                    warehouse::TSklOperLineValues line;
                    // A line that FillLine refuses is not appended, as the condition stops at the
                    // first failure. Unit and unit price are left empty, so warehouse, item and
                    // quantity are all the caller gives.
                    if (!bulk.FillLine({.Sklad = S("00001"),
                                        .PolozkaSkladu = ItemCode((n * 7) % kItems),
                                        .Mnozstvi = double(1 + n % 3),
                                        .Jednotka = {},
                                        .JednCena = {}},
                                       line, error) ||
                        !bulk.AppendLine(line, error))
                        throw std::runtime_error("bench: " + error.toStdString());
                }
            }
            bulk.Finish();
            unit.commit();
        }
        state.PauseTiming();
        c.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Documents() * kLinesPerDocument);
}

// Registration takes functions of one signature, so these four wrappers fix the flag that tells
// the variants apart.
void IssueLinesBulkRuleHeaders(benchmark::State& state, Engine engine) { IssueLinesBulk(state, engine, false); }
void IssueLinesBulkProgramHeaders(benchmark::State& state, Engine engine) { IssueLinesBulk(state, engine, true); }
void IssueLinesTyped(benchmark::State& state, Engine engine) { IssueLines(state, engine, false); }
void IssueLinesOneUnit(benchmark::State& state, Engine engine) { IssueLines(state, engine, true); }

// Its floor: the same line rows and movement rows inserted and the items'
// quantities and stock prices updated by plain SQL in one transaction.
void IssueLinesFloor(benchmark::State& state, Engine engine)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto c = std::make_unique<Company>(engine);
        db::Database& d = *c->shared;
        state.ResumeTiming();
        // The floor stores no header rows, takes no record locks and reads no item first, so its
        // time is that of three statements per line and one commit.
        db::Transaction tx(d);
        const QStringList lineFields = {S("DoklSRada"),     S("DoklSCislo"), S("Klic"),       S("Sklad"),
                                        S("PolozkaSkladu"), S("Text"),       S("Mnozstvi"),   S("Jednotka"),
                                        S("ZaklJednVJedn"), S("JednCena"),   S("Celkem"),     S("AditMnozstvi"),
                                        S("Pohyb"),         S("Prijem"),     S("Odepisovat"), S("Zmeneno")};
        const QStringList moveFields = {S("Klic"),         S("DoklRada"),       S("DoklCislo"),     S("Agenda"),
                                        S("KlicPol"),      S("Doklad"),         S("Datum"),         S("TypPohybu"),
                                        S("Sklad"),        S("PolozkaSkladu"),  S("Nazev"),         S("Mnozstvi"),
                                        S("Jednotka"),     S("JednotkovaCena"), S("ZaklJednVJedn"), S("SmerToku"),
                                        S("AditMnozstvi"), S("SkladovaCena"),   S("Celkem")};
        // Only the SQL text is kept. The empty values hold a place for each field, and the real
        // ones are bound at each queue call, so their order there must follow lineFields.
        const QString lineInsert =
            db::SqlBuilder::insert(d.requireTable(S("SKLOPERP.DB")), lineFields, QVariantList(lineFields.size())).sql();
        const QString moveInsert =
            db::SqlBuilder::insert(d.requireTable(S("SPOHYBY.DB")), moveFields, QVariantList(moveFields.size())).sql();
        // Bound later as quantity, price, warehouse and item: first the columns to set, then the
        // key.
        const QString itemUpdate =
            db::SqlBuilder::update(d.requireTable(S("SCENIK.DB")), {S("Mnozstvi"), S("SkladovaCena")}, {0.0, 0.0},
                                   db::SqlBuilder::equals({S("Sklad"), S("PolozkaSkladu")}, {QString(), QString()}))
                .sql();
        int n = 0;
        for (int doc = 0; doc < Documents(); ++doc) {
            const QString cislo = QString::number(doc + 1);
            for (int l = 0; l < kLinesPerDocument; ++l, ++n) {
                // For n = 4 this gives P00028 and q = 2; the rows below then get key 5, amount 2 *
                // 10 = 20 and the additive quantity -2, negative because the goods leave.
                const int k = (n * 7) % kItems;
                const double q = 1 + n % 3;
                d.queue(lineInsert, {S("VYD"), cislo, n + 1, S("00001"), ItemCode(k), S("Zboží"), q, S("ks"), 1.0, 10.0,
                                     q * 10.0, -q, S("VZ"), false, true, QDateTime::currentDateTime()});
                d.queue(moveInsert,
                        {n + 1, S("VYD"), cislo, S("SO"), n + 1, S("VYD") + cislo, kDatum, S("VZ"), S("00001"),
                         ItemCode(k), S("Zboží"), q, S("ks"), 10.0, 1.0, -1, -q, 10.0, q * 10.0});
                // The new quantity is worked out from the opening million and not read back, so a
                // later issue of the same item starts from 1,000,000 again. What is measured is
                // the cost of the update, not a running balance.
                d.queue(itemUpdate, {1.0e6 - q, 10.0, S("00001"), ItemCode(k)});
            }
        }
        tx.commit();
        state.PauseTiming();
        c.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * Documents() * kLinesPerDocument);
}

void registerAll(Engine engine)
{
    const QString suffix = engine == Engine::Postgres ? S("/Postgres") : S("/Sqlite");
    // One iteration is enough work, as a pass stores the whole set of documents. The temporary
    // bytes of the name live to the end of the statement, and RegisterBenchmark has copied them by
    // then.
    auto add = [&](const char* name, void (*fn)(benchmark::State&, Engine)) {
        return benchmark::RegisterBenchmark((QLatin1String(name) + suffix).toUtf8().constData(), fn, engine)
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    };
    add("StockDocuments/IssueLines", IssueLinesTyped);
    add("StockDocuments/IssueLinesOneUnit", IssueLinesOneUnit);
    add("StockDocuments/IssueLinesBulk", IssueLinesBulkRuleHeaders);
    add("StockDocuments/IssueLinesBulkProgramHeaders", IssueLinesBulkProgramHeaders);
    add("StockDocuments/IssueLinesFloor", IssueLinesFloor);
}

}  // namespace

int main(int argc, char** argv) { return bench::RunBenchmarks(argc, argv, registerAll); }
