// The price-list bulk recalculation of sale prices and the stock posting by
// method A against plain SQL doing the same writes.
#include "documents/data/DataModC.h"
#include "invoicing/data/DataModS.h"
#include "warehouse/commands/QSCenikBulk.h"
#include "warehouse/commands/QSStockPostingA.h"

#include "bench/warehouse/WarehouseBenchSupport.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "foundation/FRounding.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <stdexcept>

using namespace pelorn;
using pelorn::bench::Engine;

namespace {

QString S(const char* text) { return QString::fromLatin1(text); }

// 100,000 items in 10 warehouses; the month's movements, 10 per stock
// document (PELORN_BENCH_ITEMS and PELORN_BENCH_MOVEMENTS scale them).
int Items()
{
    // An unset or non-numeric variable reads as 0, so that, zero and a negative value all fall
    // back to the default. The environment is read at each call. Fill sizes the tables with this
    // count and the benchmarks report throughput from it, so it has to stay the same for the whole
    // run.
    const int n = qEnvironmentVariableIntValue("PELORN_BENCH_ITEMS");
    return n > 0 ? n : 100000;
}
int Movements()
{
    const int n = qEnvironmentVariableIntValue("PELORN_BENCH_MOVEMENTS");
    return n > 0 ? n : 100000;
}
constexpr int kPerDocument = 10;

// The documents module is opened on the local and shared databases that the base owns, so it has
// to be destroyed before them. Members of the derived class go before those of the base, and the
// explicit reset spells that order out.
struct Company : bench::TWarehouseCompany {
    std::unique_ptr<documents::TdmC> dmC;

    ~Company() { dmC.reset(); }
};

// One filled company per engine, built on first use by company() and kept in a function static.
// All four benchmarks of an engine work on the same one, so what one of them writes is what the
// next one finds.
std::map<Engine, std::unique_ptr<Company>>& companies()
{
    static std::map<Engine, std::unique_ptr<Company>> c;
    return c;
}

// Both parts of an item's key come from the same k, so an item lies in exactly one warehouse and a
// movement that uses the same k hits an existing price-list row. For k = 7919 the pair is "00010"
// and "P007919".
QString Sklad(int k) { return QString::asprintf("%05d", k % 10 + 1); }
QString Polozka(int k) { return QString::asprintf("P%06d", k); }

// Writes the starting data in one transaction: the warehouses, price list, accounts, document
// series and the movements with their items and headers. Each large insert is built once as SQL
// text and queued again with new values for every row.
void Fill(db::Database& database)
{
    db::Transaction tx(database);
    const QString cenik = database.requireTable(S("SCENIK.DB"));
    for (int w = 1; w <= 10; ++w)
        database.queue(db::SqlBuilder::insert(database.requireTable(S("SSKLADY.DB")), {S("Sklad"), S("Uctovat")},
                                              {QString::asprintf("%05d", w), true}));
    // Only the SQL text is kept, so the eight empty values serve as placeholders. Their number has
    // to match the column list, and the values queued below have to follow its order.
    const QString item = db::SqlBuilder::insert(cenik,
                                                {S("Sklad"), S("PolozkaSkladu"), S("Nazev"), S("NakupniCena"),
                                                 S("Marze"), S("MarzeD1"), S("PocetMistZ"), S("ProdejniCena")},
                                                QVariantList(8))
                             .sql();
    for (int k = 0; k < Items(); ++k)
        database.queue(item, {Sklad(k), Polozka(k), S("Zboží"), 10.0 + k % 97, 20.0, 5.0, -1, 12.0});
    // These are the four accounts that the movements below post to: 131000 against 112000 for a
    // receipt and 504000 against 132000 for an issue.
    for (const char* ucet : {"504000", "132000", "131000", "112000"})
        database.queue(db::SqlBuilder::insert(database.requireTable(S("LROZVRH.DB")),
                                              {S("Ucet"), S("TypUctu"), S("PocetAU")}, {S(ucet), S("A"), 0}));
    // The series that Month() asks the posting to number its documents from. Unpost sets its next
    // number back to this same 1.
    database.queue(db::SqlBuilder::insert(database.requireTable(S("LDOKLADY.DB")),
                                          {S("Rada"), S("Nazev"), S("PristiCislo"), S("Agenda")},
                                          {S("ID"), S("Zaúčtování skladu"), S("1"), S("ID")}));
    const QStringList fields = {S("Klic"),          S("DoklRada"),   S("DoklCislo"), S("KlicPol"),
                                S("Doklad"),        S("Agenda"),     S("Datum"),     S("Sklad"),
                                S("PolozkaSkladu"), S("Stornovano"), S("Mnozstvi"),  S("ZaklJednVJedn"),
                                S("SkladovaCena"),  S("UcetMD"),     S("UcetDal"),   S("Zauctovano")};
    const QString move =
        db::SqlBuilder::insert(database.requireTable(S("SPOHYBY.DB")), fields, QVariantList(fields.size())).sql();
    const QString line =
        db::SqlBuilder::insert(database.requireTable(S("SKLOPERP.DB")),
                               {S("DoklSRada"), S("DoklSCislo"), S("Klic"), S("Sklad"), S("PolozkaSkladu")},
                               QVariantList(5))
            .sql();
    const QString head =
        db::SqlBuilder::insert(database.requireTable(S("SKLOPERH.DB")),
                               {S("DoklSRada"), S("DoklSCislo"), S("KdyUskutUP"), S("Uctovano")}, QVariantList(4))
            .sql();
    for (int i = 0; i < Movements(); ++i) {
        const QString cislo = QString::asprintf("%07d", i / kPerDocument);
        // 7919 and 100,000 have no common factor, so with the default counts the movements visit
        // every item once, in scattered instead of ascending order.
        const int k = (i * 7919) % Items();
        const QDate datum(2008, 3, 1 + (i / kPerDocument) % 31);
        if (i % kPerDocument == 0)
            database.queue(head, {S("SV"), cislo, datum, S("N")});
        // Every third movement is a receipt and the rest are issues. Ten movements in a row
        // contain both kinds, so a full document falls into two account pairs and gives two groups
        // when posted.
        const bool receipt = i % 3 == 0;
        database.queue(move, {i + 1, S("SV"), cislo, i % kPerDocument + 1, S("SV") + cislo, S("SO"), datum, Sklad(k),
                              Polozka(k), false, 1.0 + i % 5, 1.0, 10.0 + i % 89, receipt ? S("131000") : S("504000"),
                              receipt ? S("112000") : S("132000"), false});
        // The item repeats the series, number and line position that the movement carries as
        // DoklRada, DoklCislo and KlicPol. The posting floor relies on this match to find the item
        // from the movement.
        database.queue(line, {S("SV"), cislo, i % kPerDocument + 1, Sklad(k), Polozka(k)});
    }
    tx.commit();
}

// Returns the engine's company, creating and filling it on the first call. The benchmarks call it
// before their timing loop, so the setup does not count in the measured time.
Company& company(Engine engine)
{
    // A reference to the map's own slot: filling it below stores the company, and a std::map keeps
    // such references valid when the other engine is added.
    auto& c = companies()[engine];
    if (c)
        return *c;
    c = std::make_unique<Company>();
    c->MakeTables(engine, bench::ProcessSchema(S("cenik_posting")));
    if (!tables::MakeTablesC(*c->shared))
        throw std::runtime_error("bench: tables");
    c->shared->exec(db::SqlBuilder::insert(c->shared->requireTable(S("SPARAMSKL.DB")), {S("Sklad"), S("MetodaSkladu")},
                                           {S("00001"), S("A")}));
    Fill(*c->shared);
    // The current firm is set before the rights are granted and the modules opened. The company
    // keeps ownership and only a plain pointer is handed over, so the firm object has to stay
    // alive while it is current.
    c->firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
    data::SetCurrentFirma(c->firma.get());
    // The bulk commands need the right to change every item of the lists.
    data::CurrentUser->SetRight(data::FirmaAll, data::EntitySpravceFirem, true, data::RightAccessAllFirmy);
    data::CurrentUser->SetRight(data::FirmaAll, 4000, true, data::RightFull);
    QString error;
    // The invoicing module is built over the ledger module, so the ledger one is created and
    // opened first. The documents module follows, on the same two databases.
    c->dmL = std::make_unique<ledger::TdmL>();
    c->dmL->OpenData(c->local.get(), c->shared.get(), false, error);
    c->dmL->SetFirmaKind(S("P"));
    c->dmS = std::make_unique<invoicing::TdmS>(*c->dmL);
    if (!c->dmS->OpenData(c->local.get(), c->shared.get(), false, error))
        throw std::runtime_error("bench: " + error.toStdString());
    c->dmC = std::make_unique<documents::TdmC>();
    if (!c->dmC->OpenData(c->local.get(), c->shared.get(), false, error))
        throw std::runtime_error("bench: " + error.toStdString());
    // PostgreSQL plans queries from collected statistics, and freshly loaded tables may have none
    // until a background run gathers them. Collecting them here keeps the plans from depending on
    // when that happens.
    if (engine == Engine::Postgres)
        for (const char* table : {"SCENIK.DB", "SPOHYBY.DB", "SKLOPERP.DB", "SKLOPERH.DB"})
            c->shared->exec(S("analyze ") + db::quoteIdentifier(c->shared->requireTable(S(table))));
    return *c;
}

// "Přepočet prodejních cen" over every item: base margin 25, D1 10.
void RecalcPrices(benchmark::State& state, Engine engine)
{
    Company& c = company(engine);
    warehouse::TCenikBulk bulk(*c.dmS);
    const double margins[5] = {25, 10, 0, 0, 0};
    for (auto _ : state) {
        // The keys are read again inside the timed loop, because the floor also reads its rows
        // there.
        const std::vector<warehouse::TCenikKey> rows = bulk.ViewRows(true);
        QString error;
        if (!bulk.RecalcPrices(rows, false, margins, error))
            state.SkipWithError(error.toStdString().c_str());
    }
    state.SetItemsProcessed(state.iterations() * Items());
}

// Its floor: the same rows read and one prepared UPDATE per row with the
// same values (the prices of every level follow the new sale price, and the
// row's stamp names the user), in one transaction.
void RecalcPricesFloor(benchmark::State& state, Engine engine)
{
    Company& c = company(engine);
    db::Database& database = *c.shared;
    const QString cenik = database.requireTable(S("SCENIK.DB"));
    // The empty strings only shape the where clause. Every queued row binds eleven values: the
    // nine columns in this order, then Sklad and PolozkaSkladu.
    const QString update =
        db::SqlBuilder::update(cenik,
                               {S("Marze"), S("ProdejniCena"), S("MarzeD1"), S("CenaD1"), S("CenaD2"), S("CenaD3"),
                                S("CenaD4"), S("UID"), S("Zmeneno")},
                               QVariantList(9),
                               db::SqlBuilder::equals({S("Sklad"), S("PolozkaSkladu")}, {S(""), S("")}))
            .sql();
    const QVariant uid = data::CurrentUser ? QVariant(data::CurrentUser->ID()) : QVariant();
    for (auto _ : state) {
        db::SqlBuilder q;
        q.raw(S("select "))
            .identList({S("Sklad"), S("PolozkaSkladu"), S("NakupniCena"), S("Prirazka"), S("PocetMistZ"), S("MarzeD2"),
                        S("MarzeD3"), S("MarzeD4")});
        q.raw(S(" from "))
            .ident(cenik)
            .append(db::SqlBuilder::orderBy({S("Sklad"), S("PolozkaSkladu")}, {false, false}));
        struct Row {
            QString sklad, polozka;
            double nakupni, prirazka;
            int order;
            double d2, d3, d4;
        };
        std::vector<Row> rows;
        {
            // The block ends the read statement before the transaction opens, so no cursor is left
            // on the table while its rows are being updated. All rows are therefore held in memory
            // first.
            db::Statement st = database.prepare(q);
            while (st.next())
                rows.push_back({st.text(0), st.text(1), st.real(2), st.real(3), int(st.integer(4)), st.real(5),
                                st.real(6), st.real(7)});
        }
        db::Transaction tx(database);
        // Taken once, so all rows of a run carry the same stamp.
        const QDateTime now = QDateTime::currentDateTime();
        for (const Row& r : rows) {
            // The sale price is rounded first and every level is derived from the rounded value,
            // with the row's own PocetMistZ as the rounding order. A purchase price of 20 with no
            // Prirazka gives 1.25 * 20 = 25, D1 gives 1.1 * 25 = 27.5, and a level with margin 0
            // equals the sale price.
            const double prodejni = RoundEx(r.order, 1.25 * r.nakupni + r.prirazka);
            database.queue(
                update, {25.0, prodejni, 10.0, RoundEx(r.order, 1.1 * prodejni),
                         RoundEx(r.order, (r.d2 / 100 + 1) * prodejni), RoundEx(r.order, (r.d3 / 100 + 1) * prodejni),
                         RoundEx(r.order, (r.d4 / 100 + 1) * prodejni), uid, now, r.sklad, r.polozka});
        }
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * Items());
}

// Clears the posting marks so that the next run has work to do: the floor selects only movements
// with Zauctovano false and would find none after a first run. The updates and deletes have no
// where clause and touch whole tables, so callers pause the timer around it.
void Unpost(db::Database& database)
{
    db::Transaction tx(database);
    database.exec(S("update ") + db::quoteIdentifier(database.requireTable(S("SPOHYBY.DB"))) +
                      S(" set \"Zauctovano\" = ?, \"DokladUct\" = null, \"DatumUctA\" = null"),
                  {false});
    database.exec(S("update ") + db::quoteIdentifier(database.requireTable(S("SKLOPERP.DB"))) +
                      S(" set \"Uctovano\" = ?, \"DokladUctA\" = null, \"DatumUctA\" = null"),
                  {false});
    // Both tables are emptied completely, which loses no starting data because Fill writes nothing
    // to them. It also lets the floor number its documents from 1 again.
    for (const char* table : {"CINTDOKL.DB", "CDENIK.DB"})
        database.exec(S("delete from ") + db::quoteIdentifier(database.requireTable(S(table))));
    database.exec(S("update ") + db::quoteIdentifier(database.requireTable(S("LDOKLADY.DB"))) +
                  S(" set \"PristiCislo\" = '1'"));
    tx.commit();
}

// The range covers every date that Fill generates, and the floor selects the same days, so both
// post all the movements.
warehouse::TStockPostingAOptions Month()
{
    warehouse::TStockPostingAOptions o;
    o.DatumOd = QDate(2008, 3, 1);
    o.DatumDo = QDate(2008, 3, 31);
    o.PoDokladech = true;
    o.PoSkladech = false;
    o.Rada = S("ID");
    o.Uzavrit = false;
    return o;
}

// The month's movements posted grouped by documents.
void PostMonth(benchmark::State& state, Engine engine)
{
    Company& c = company(engine);
    warehouse::TStockPostingA posting(*c.dmS, *c.dmC);
    for (auto _ : state) {
        // The posting can be repeated only after its previous results are removed, and that
        // removal must not count in the measured time.
        state.PauseTiming();
        Unpost(*c.shared);
        state.ResumeTiming();
        warehouse::TStockPostingAResult result;
        if (!posting.Run(Month(), result))
            state.SkipWithError(result.Error.toStdString().c_str());
    }
    state.SetItemsProcessed(state.iterations() * Movements());
}

// Its floor: plain SQL that groups the same movements, inserts the same
// internal documents and journal lines, marks the movements and items and
// sets the headers, in one transaction.
void PostMonthFloor(benchmark::State& state, Engine engine)
{
    Company& c = company(engine);
    db::Database& database = *c.shared;
    const QString doc = db::SqlBuilder::insert(database.requireTable(S("CINTDOKL.DB")),
                                               {S("DoklRada"), S("DoklCislo"), S("Doklad"), S("KdyVystaveno"),
                                                S("KdyUcPripad"), S("UcetMD"), S("UcetD"), S("Castka"),
                                                S("CastkaVlastni"), S("Text"), S("ZpusobUctovani"), S("Uctovano")},
                                               QVariantList(12))
                            .sql();
    const QString journal =
        db::SqlBuilder::insert(database.requireTable(S("CDENIK.DB")),
                               {S("DoklRada"), S("DoklCislo"), S("Klic"), S("Doklad"), S("KdyUcPripad"), S("Agenda"),
                                S("UcetMD"), S("UcetD"), S("Celkem"), S("Text")},
                               QVariantList(10))
            .sql();
    const QString move = db::SqlBuilder::update(database.requireTable(S("SPOHYBY.DB")),
                                                {S("Zauctovano"), S("DokladUct"), S("DatumUctA")}, QVariantList(3),
                                                db::SqlBuilder::equals({S("Klic")}, {0}))
                             .sql();
    // The key values here are placeholders. When queued, the three marks come first and then the
    // series, number and line position taken from the movement.
    const QString item =
        db::SqlBuilder::update(database.requireTable(S("SKLOPERP.DB")),
                               {S("Uctovano"), S("DokladUctA"), S("DatumUctA")}, QVariantList(3),
                               db::SqlBuilder::equals({S("DoklSRada"), S("DoklSCislo"), S("Klic")}, {S(""), S(""), 0}))
            .sql();
    const QString head = db::SqlBuilder::update(
                             database.requireTable(S("SKLOPERH.DB")), {S("Uctovano"), S("DokladUctA"), S("DatumUctA")},
                             QVariantList(3), db::SqlBuilder::equals({S("DoklSRada"), S("DoklSCislo")}, {S(""), S("")}))
                             .sql();
    const QDate datum(2008, 3, 31);
    for (auto _ : state) {
        state.PauseTiming();
        Unpost(database);
        state.ResumeTiming();
        // One future internal document: the sum of its movements, the keys needed to mark them
        // afterwards, and the source document. Series and number are overwritten by each row,
        // which is harmless because a group shares one Doklad and Fill composes that from the two.
        struct Group {
            double celkem = 0.0;
            std::vector<std::pair<qint64, int>> moves;
            QString rada, cislo;
        };
        // Keyed by document and account pair. The map is sorted, so the numbers given out below
        // come in the same order on every run.
        std::map<std::tuple<QString, QString, QString>, Group> groups;
        db::SqlBuilder q;
        q.raw(S("select "))
            .identList({S("Doklad"), S("UcetMD"), S("UcetDal"), S("Mnozstvi"), S("ZaklJednVJedn"), S("SkladovaCena"),
                        S("Klic"), S("DoklRada"), S("DoklCislo"), S("KlicPol")});
        q.raw(S(" from ")).ident(database.requireTable(S("SPOHYBY.DB"))).raw(S(" where ")).ident(S("Datum"));
        q.raw(S(" between ")).value(QDate(2008, 3, 1)).raw(S(" and ")).value(datum);
        q.raw(S(" and ")).ident(S("Zauctovano")).raw(S(" = ")).value(false);
        {
            db::Statement st = database.prepare(q);
            while (st.next()) {
                Group& g = groups[{st.text(0), st.text(1), st.text(2)}];
                // Quantity times unit factor times stock price. In document 0 the receipts are
                // movements 0, 3, 6 and 9, giving 10 + 52 + 32 + 95 = 189, and the six issues add
                // up to 266. Receipts sort first by account, so 189 becomes ID1 and 266 becomes
                // ID2.
                g.celkem += st.real(3) * st.real(4) * st.real(5);
                g.moves.emplace_back(st.int64(6), int(st.integer(9)));
                g.rada = st.text(7);
                g.cislo = st.text(8);
            }
        }
        db::Transaction tx(database);
        int number = 0;
        for (const auto& [key, g] : groups) {
            const QString cislo = QString::number(++number);
            const QString doklad = S("ID") + cislo;
            // Rounded once on the finished sum, not per movement, so rounding differences do not
            // pile up. The document and its journal line get the same amount.
            const double castka = RoundEx(-2, g.celkem);
            const QString text = S("Zaúčtování skladu ") + std::get<0>(key);
            database.queue(doc, {S("ID"), cislo, doklad, datum, datum, std::get<1>(key), std::get<2>(key), castka,
                                 castka, text, S("A"), S("A")});
            database.queue(
                journal, {S("ID"), cislo, 1, doklad, datum, S("ID"), std::get<1>(key), std::get<2>(key), castka, text});
            // Two keyed updates per movement: the movement by its own key, and the item by
            // document and line position.
            for (const auto& [klic, klicPol] : g.moves) {
                database.queue(move, {true, doklad, datum, QVariant::fromValue(klic)});
                database.queue(item, {true, doklad, datum, g.rada, g.cislo, klicPol});
            }
            // Runs once per group, so a document with receipts and issues has its header written
            // twice and keeps the name of the later group, ID2 for document 0.
            database.queue(head, {S("A"), doklad, datum, g.rada, g.cislo});
        }
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * Movements());
}

// The engine is passed to the function as an extra argument. Only the PostgreSQL names get a
// suffix, as in PostMonthPostgres. The fixed count of one stops the library from choosing its own
// number of repetitions.
void registerAll(Engine engine)
{
    const QString suffix = engine == Engine::Postgres ? S("Postgres") : QString();
    auto add = [&](const char* name, void (*fn)(benchmark::State&, Engine)) {
        return benchmark::RegisterBenchmark((QLatin1String(name) + suffix).toUtf8().constData(), fn, engine)
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond);
    };
    add("RecalcPrices", RecalcPrices);
    add("RecalcPricesFloor", RecalcPricesFloor);
    add("PostMonth", PostMonth);
    add("PostMonthFloor", PostMonthFloor);
}

}  // namespace

int main(int argc, char** argv)
{
    // The callback lets the companies be dropped from within the run. Otherwise the function
    // static would hold them, with their modules and databases, until the program exits.
    return bench::RunBenchmarks(argc, argv, registerAll, [] { companies().clear(); });
}
