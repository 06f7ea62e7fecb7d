/*
 * Times the rebuild of a warehouse's derived state from its stored documents, beside a floor that
 * writes the movements by plain SQL. Company puts headers and lines straight into the tables, with
 * no movement rows and with the items at zero stock. CompanyFor keeps one such company for both
 * benchmarks, so the one that runs second starts from the movements the first has left. A
 * TimedItem goes into RebuildWarehouseState and reports the steps while it runs.
 */
#include "invoicing/data/DataModS.h"

#include "bench/warehouse/WarehouseBenchSupport.h"
#include "admin/data/QGUdrzbaItem.h"
#include "data/DataModLsys.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/tables/MakeTables.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace pelorn;
using pelorn::bench::Engine;

namespace {

QString S(const char* text) { return QString::fromLatin1(text); }

// The item codes have five digits, so up to 100,000 items keep codes of equal length.
constexpr int kItems = 10000;
constexpr int kLinesPerDocument = 10;
// 100,000 documents of 10 lines; PELORN_BENCH_DOCUMENTS runs fewer.
int Documents()
{
    // Unset, unreadable, zero and negative values all end in the default. The company is filled by
    // this number and the rates are reckoned from it, so it must not change while the program
    // runs.
    const int n = qEnvironmentVariableIntValue("PELORN_BENCH_DOCUMENTS");
    return n > 0 ? n : 100000;
}

QString ItemCode(int k) { return QString::asprintf("P%05d", k); }

// A maintenance item that prints the time of each step.
class TimedItem : public admin::TUdrzbaItem {
public:
    // Both handlers hold this, so the object has to stay where it was made; a copy would still
    // write to the first one's caption.
    TimedItem() : TUdrzbaItem(S("Firma"))
    {
        OnStepBegin = [this](TUdrzbaItem&, const QString& caption) { m_caption = caption; };
        // The end event brings the time but not the caption, so the caption is kept from the begin
        // event. A step begun inside another would replace it. A step of 1500 ms prints as 1.50 s,
        // with a mark if there are critical messages.
        OnStepEnd = [this](TUdrzbaItem&, const QStringList&, const QStringList&, const QStringList& critical,
                           std::int64_t ms) {
            std::fprintf(stderr, "  %-55s %8.2f s%s\n", m_caption.toUtf8().constData(), double(ms) / 1000.0,
                         critical.isEmpty() ? "" : " (critical)");
        };
    }

protected:
    // The benchmark has no folders to maintain, so this item offers a null database and, below, an
    // empty list of rule modules.
    db::Database* FolderDatabase(const QString&) override { return nullptr; }
    std::vector<data::TdmAbs*> RuleModules(const QString&) const override { return {}; }

private:
    QString m_caption;
};

// A company with 10,000 items of one warehouse and the stock documents
// stored as rows: receipts and issues alternating, ten lines each.
struct Company : bench::TWarehouseCompany {
    // Fills all the rows first and opens the modules last. The documents bypass the line rules, so
    // whatever those rules would derive has to be given here or left to the rebuild.
    explicit Company(Engine engine)
    {
        MakeTables(engine, bench::ProcessSchema(S("whmaint")));
        db::Database& d = *shared;
        d.exec(db::SqlBuilder::insert(d.requireTable(S("SSKLADY.DB")), {S("Sklad"), S("Nazev")},
                                      {S("00001"), S("Zboží")}));
        // The receipt type PZ and the issue type VZ differ in code and direction; the code serves
        // as the name too.
        for (const auto& [typ, prijem] : {std::pair{S("PZ"), true}, std::pair{S("VZ"), false}})
            d.exec(db::SqlBuilder::insert(d.requireTable(S("STYPPOH.DB")),
                                          {S("TypPohybu"), S("Nazev"), S("Prijem"), S("Prevod"), S("PocStav")},
                                          {typ, typ, prijem, false, false}));
        d.exec(db::SqlBuilder::insert(
            d.requireTable(S("SPARAMSKL.DB")),
            {S("Sklad"), S("MetodaSkladu"), S("OceneniSkladu"), S("MinusProdej"), S("PTypPohybuZ"), S("VTypPohybuZ")},
            {S("00001"), S("B"), true, true, S("PZ"), S("VZ")}));
        {
            db::Transaction tx(d);
            const QString cenik = d.requireTable(S("SCENIK.DB"));
            // Quantity and price start at 0, so what an item shows after the rebuild comes from
            // the documents.
            for (int k = 0; k < kItems; ++k)
                d.queue(db::SqlBuilder::insert(cenik,
                                               {S("Sklad"), S("PolozkaSkladu"), S("TypPolozky"), S("Nazev"),
                                                S("Jednotka"), S("GenerovatPohyb"), S("Mnozstvi"), S("SkladovaCena")},
                                               {S("00001"), ItemCode(k), S("Z"), S("Zboží"), S("ks"), true, 0.0, 0.0}));
            const QString headers = d.requireTable(S("SKLOPERH.DB"));
            const QString lines = d.requireTable(S("SKLOPERP.DB"));
            const QStringList hf = {S("DoklSRada"),  S("DoklSCislo"), S("DokladS"), S("Agenda"),
                                    S("TypDokladu"), S("KdyUskutUP"), S("Prijem"),  S("PocetPolozek")};
            const QStringList lf = {S("DoklSRada"),   S("DoklSCislo"),    S("Klic"),       S("KlicSkladP"),
                                    S("Sklad"),       S("PolozkaSkladu"), S("Text"),       S("Mnozstvi"),
                                    S("Jednotka"),    S("ZaklJednVJedn"), S("JednCena"),   S("Pohyb"),
                                    S("NazevPohybu"), S("Prijem"),        S("PocStav"),    S("Prevod"),
                                    S("Inventura"),   S("Odepisovat"),    S("Stornovano"), S("AditMnozstvi")};
            // The texts are made once and reused for all rows. The values queued below must keep
            // the order of hf and lf.
            const QString hs = db::SqlBuilder::insert(headers, hf, QVariantList(hf.size())).sql();
            const QString ls = db::SqlBuilder::insert(lines, lf, QVariantList(lf.size())).sql();
            // Runs on across all documents and is not restarted in each, so a line key is unique
            // in the whole table.
            int klic = 0;
            const QDate start(2008, 1, 1);
            for (int n = 0; n < Documents(); ++n) {
                // Even n is a receipt and odd n an issue, while the number runs on through both
                // series: PRI1, VYD2, PRI3, VYD4.
                const bool prijem = n % 2 == 0;
                const QString rada = prijem ? S("PRI") : S("VYD");
                const QString cislo = QString::number(n + 1);
                // Spreads the documents evenly over the year in rising order: with 100,000 of them
                // the last adds 99,999 * 365 / 100,000 = 364 days, 30 December.
                const QDate datum = start.addDays((n * 365) / Documents());
                d.queue(hs, {rada, cislo, rada + cislo, S("SO"), prijem ? S("N") : S("R"), datum, prijem,
                             kLinesPerDocument});
                for (int l = 0; l < kLinesPerDocument; ++l) {
                    ++klic;
                    // Receipts bring 10 to 19 pieces and issues take 5 to 7, so an issue never
                    // takes more than the receipt before it brought.
                    const double mnozstvi = prijem ? 10 + l : 5 + l % 3;
                    // n / 2 is the same for a receipt and the issue after it, so both name the
                    // same items. For n = 2 and 3 at l = 3 that is 1 * 7 + 3 * 13 = 46, P00046: 13
                    // pieces come in at 13.0, 5 go out and 8 remain.
                    d.queue(ls, {rada,
                                 cislo,
                                 klic,
                                 klic,
                                 S("00001"),
                                 ItemCode((n / 2 * 7 + l * 13) % kItems),
                                 S("Zboží"),
                                 mnozstvi,
                                 S("ks"),
                                 1.0,
                                 10.0 + l,
                                 prijem ? S("PZ") : S("VZ"),
                                 prijem ? S("PZ") : S("VZ"),
                                 prijem,
                                 false,
                                 false,
                                 false,
                                 true,
                                 false,
                                 mnozstvi});
                }
            }
            tx.commit();
        }
        // Comes after the commit, so the modules open on tables that are already filled.
        OpenModules();
    }
};

std::unique_ptr<Company> g_company;
// Tells which engine g_company was built for; it means nothing while g_company is null.
Engine g_engine = Engine::Sqlite;

Company& CompanyFor(Engine engine)
{
    // The old company is destroyed before the new one is built. A plain assignment would do it the
    // other way round, and the old one's destructor would then set the current company of the new
    // one to null.
    if (!g_company || g_engine != engine) {
        g_company.reset();
        g_engine = engine;
        g_company = std::make_unique<Company>(engine);
    }
    return *g_company;
}

// The rebuild of the warehouse's derived state in one unit of work: the
// movements written again from 1,000,000 lines, the headers, quantities,
// prices and committed sums recounted. Each step's time goes to stderr.
void Rebuild(benchmark::State& state, Engine engine)
{
    Company& c = CompanyFor(engine);
    for (auto _ : state) {
        // Made anew for each pass, so no caption is carried over from an earlier one.
        TimedItem item;
        // Goes to stderr like the step times, which keeps both apart from the benchmark report on
        // standard output.
        std::fprintf(stderr, "%s, %d documents:\n", engine == Engine::Postgres ? "PostgreSQL" : "SQLite", Documents());
        if (!c.dmS->RebuildWarehouseState(&item))
            state.SkipWithError("the rebuild failed");
    }
    state.SetItemsProcessed(state.iterations() * Documents() * kLinesPerDocument);
}

// Its floor for the movements: the same movement rows written by plain SQL
// from the lines in one transaction.
void MovementsFloor(benchmark::State& state, Engine engine)
{
    Company& c = CompanyFor(engine);
    db::Database& d = *c.shared;
    const QString pohyby = d.requireTable(S("SPOHYBY.DB"));
    const QStringList mf = {
        S("Klic"),          S("DoklRada"),  S("DoklCislo"),   S("KlicPol"),        S("Doklad"),        S("Agenda"),
        S("Datum"),         S("TypPohybu"), S("NazevPohybu"), S("Sklad"),          S("PolozkaSkladu"), S("Nazev"),
        S("Stornovano"),    S("Mnozstvi"),  S("Jednotka"),    S("JednotkovaCena"), S("ZaklJednVJedn"), S("Prevod"),
        S("PocatecniStav"), S("Celkem"),    S("SmerToku"),    S("AditMnozstvi"),   S("PorusCasPosl"),  S("Zmeneno")};
    // One text for all rows; the 24 values queued below follow the order of mf.
    const QString insert = db::SqlBuilder::insert(pohyby, mf, QVariantList(mf.size())).sql();
    for (auto _ : state) {
        db::Transaction tx(d);
        // Clears what an earlier pass or a rebuild has left, inside the same transaction as the
        // new rows, so the keys can start from 1 again. The deletion counts in the measured time.
        d.exec(db::SqlBuilder::remove(pohyby));
        db::SqlBuilder q;
        // The loop reads these columns by position, 0 for DoklSRada up to 14 for Prijem, so a
        // column added in the middle shifts the numbers there.
        q.raw(S("select p.\"DoklSRada\", p.\"DoklSCislo\", p.\"Klic\", h.\"DokladS\", h.\"KdyUskutUP\", p.\"Pohyb\", "
                "p.\"NazevPohybu\", p.\"Sklad\", p.\"PolozkaSkladu\", p.\"Text\", p.\"Mnozstvi\", p.\"Jednotka\", "
                "p.\"JednCena\", p.\"ZaklJednVJedn\", p.\"Prijem\" from "))
            .ident(d.requireTable(S("SKLOPERP.DB")))
            .raw(S(" p join "))
            .ident(d.requireTable(S("SKLOPERH.DB")))
            .raw(S(" h on h.\"DoklSRada\" = p.\"DoklSRada\" and h.\"DoklSCislo\" = p.\"DoklSCislo\" order by "
                   "p.\"DoklSRada\", p.\"DoklSCislo\", p.\"Klic\""));
        db::Statement st = d.prepare(q);
        // The movements are numbered in the order of the select and get keys of their own; the key
        // of the line goes into KlicPol.
        int klic = 0;
        // Taken once, so all the rows of a pass carry the same time of change.
        const QDateTime now = QDateTime::currentDateTime();
        // The select reads lines and headers while the inserts go into the movements, so the rows
        // being written do not change the result being read.
        while (st.next()) {
            const bool prijem = st.boolean(14);
            // A line of an issue with 7 pieces at 12.0 and a unit of 1 gives a total of 84,
            // direction -1 and additive quantity -7; on a receipt the last two are positive.
            const double mnozstvi = st.real(10), zakl = st.real(13), cena = st.real(12);
            d.queue(insert, {++klic,
                             st.text(0),
                             st.text(1),
                             st.integer(2),
                             st.text(3),
                             S("SO"),
                             st.value(4),
                             st.text(5),
                             st.text(6),
                             st.text(7),
                             st.text(8),
                             st.text(9),
                             false,
                             mnozstvi,
                             st.text(11),
                             cena,
                             zakl,
                             false,
                             false,
                             mnozstvi * cena,
                             prijem ? 1 : -1,
                             (prijem ? 1 : -1) * mnozstvi * zakl,
                             false,
                             now});
        }
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * Documents() * kLinesPerDocument);
}

void registerAll(Engine engine)
{
    const QString suffix = engine == Engine::Postgres ? S("/Postgres") : S("/Sqlite");
    auto add = [&](const char* name, void (*fn)(benchmark::State&, Engine)) {
        // One iteration, as a single pass already handles a million lines by default.
        return benchmark::RegisterBenchmark((QLatin1String(name) + suffix).toUtf8().constData(), fn, engine)
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    };
    // Registered ahead of Rebuild, so when both run in this order the rebuild meets a movement
    // table that is already full.
    add("WarehouseMaintenance/MovementsFloor", MovementsFloor);
    add("WarehouseMaintenance/Rebuild", Rebuild);
}

}  // namespace

int main(int argc, char** argv)
{
    // Drops the company that is still kept, with its modules and databases, and does nothing if no
    // benchmark has made one.
    return bench::RunBenchmarks(argc, argv, registerAll, [] { g_company.reset(); });
}
