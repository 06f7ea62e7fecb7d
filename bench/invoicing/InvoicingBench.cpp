/*
 * Times the invoice recapitulation over the items of one stored invoice, as a pure read and as
 * part of storing another item, next to a grouped SQL query over the same rows. A single database
 * in a temporary directory is filled at first use and shared by all the benchmarks. Each
 * recapitulation run reads the item rows afresh, works out the line amounts in C++ and passes them
 * with a fixed header to RecapitulateInvoice, so the database read is part of the figure. The
 * storing benchmark removes its item again, which keeps the item count the same for whatever runs
 * next.
 */
#include "invoicing/data/QSInvoiceAmounts.h"

#include "data/DataModUtils.h"
#include "data/tables/MakeTables.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace pelorn;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kItems = 1000;

// One company file with a received and an issued invoice of 1,000 items
// each: rates 19, 9 and 0 in turn, every twentieth item an advance.
struct Invoices {
    // Declared before the database so that it is destroyed after it: the file is closed before its
    // directory is removed.
    QTemporaryDir dir;
    std::unique_ptr<db::Database> shared;
    QString spfp, svfp, spfh;
    // The first key free after the filled items, 1001. It lives here and not in the benchmark,
    // because the library may call a benchmark function several times.
    int nextKlic = kItems + 1;

    Invoices()
    {
        db::DatabaseOptions o = db::Database::defaultOptions();
        o.create = true;
        shared = std::make_unique<db::Database>(u"PelornSS"_s);
        shared->setOptions(o);
        shared->setPath(dir.filePath(u"Pelorn-S.db"_s));
        shared->open();
        tables::MakeTablesS(*shared);
        spfp = shared->requireTable(u"SPFP.DB"_s);
        svfp = shared->requireTable(u"SVFP.DB"_s);
        spfh = shared->requireTable(u"SPFH.DB"_s);
        // One transaction around all 2,001 inserts, which spares a commit per row.
        auto tx = shared->begin();
        shared->exec(db::SqlBuilder::insert(spfh, {u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FP"_s, u"1"_s}));
        // Both tables get identical rows under the same key, so the received and issued figures
        // rest on equal input.
        for (const QString& table : {spfp, svfp})
            for (int i = 1; i <= kItems; ++i) {
                // Item 20, for example, has rate 9 (20 % 3 is 2), price 30 and quantity 1; being
                // an advance, it is stored with the unit price -30, while its base stays 30 and
                // its tax 2.7.
                const double rate = i % 3 == 0 ? 0.0 : i % 3 == 1 ? 19.0 : 9.0;
                const double price = 10.0 + i % 97;
                shared->exec(db::SqlBuilder::insert(
                    table,
                    {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Mnozstvi"_s, u"JednCena"_s, u"SazbaDPH"_s,
                     u"ZakladDPH"_s, u"CelkemDPH"_s, u"Zaloha"_s, u"ZpracovatDPH"_s},
                    {u"FP"_s, u"1"_s, i, 1.0 + i % 4, i % 20 == 0 ? -price : price, rate, price, price * rate / 100,
                     i % 20 == 0, false}));
            }
        tx.commit();
    }

    // The items of the invoice as the recapitulation reads them, with the
    // line amounts the item's calculated fields give.
    std::vector<invoicing::TRecapItem> ReadItems(const QString& table)
    {
        db::SqlBuilder q;
        q.raw(u"select "_s)
            .identList({u"SazbaDPH"_s, u"Zaloha"_s, u"ZpracovatDPH"_s, u"ZakladDPH"_s, u"CelkemDPH"_s, u"Mnozstvi"_s,
                        u"JednCena"_s})
            .raw(u" from "_s)
            .ident(table)
            .where(db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FP"_s, u"1"_s}));
        // The value indexes below follow the order of the select list, so a field added or moved
        // there must be moved here too.
        db::Statement st = shared->prepare(q);
        std::vector<invoicing::TRecapItem> items;
        const invoicing::TVatRounding r;
        while (st.next()) {
            invoicing::TRecapItem i;
            // A null rate leaves the field unset, distinct from a stored rate of 0; only the line
            // tax below treats the two alike.
            if (!st.isNull(0))
                i.SazbaDPH = st.value(0).toDouble();
            i.Zaloha = st.value(1).toBool();
            i.ZpracovatDPH = st.value(2).toBool();
            i.ZakladDPH = st.value(3).toDouble();
            i.CelkemDPH = st.value(4).toDouble();
            i.CaCelkem = data::InvoiceLineTotal(st.value(6).toDouble(), st.value(5).toDouble());
            i.CaDPH = invoicing::LineVat(r, i.SazbaDPH.value_or(0), i.CaCelkem);
            items.push_back(i);
        }
        return items;
    }
};

// Built on the first call and kept until exit. The benchmarks call it ahead of their timed loops,
// so the filling is never measured.
Invoices& invoices()
{
    static Invoices i;
    return i;
}

// The two rates match the nonzero rates of the filled items, 19 and 9.
invoicing::TRecapHeader Header(bool received)
{
    invoicing::TRecapHeader h;
    h.Received = received;
    h.HasVatDate = true;
    h.SazbaDPHz = 19;
    h.SazbaDPHs = 9;
    h.Cash = invoicing::TCashInvoice{u"H"_s, QDate(2008, 9, 15), false, 0, false};
    h.ZaokCelkem = 0;
    return h;
}

void BM_RecapitulationReceived(benchmark::State& state)
{
    Invoices& inv = invoices();
    for (auto _ : state) {
        const invoicing::TRecapResult r = invoicing::RecapitulateInvoice(Header(true), inv.ReadItems(inv.spfp));
        benchmark::DoNotOptimize(r.CelkemVlastni);
    }
}
BENCHMARK(BM_RecapitulationReceived)->Unit(benchmark::kMicrosecond);

void BM_RecapitulationIssued(benchmark::State& state)
{
    Invoices& inv = invoices();
    for (auto _ : state) {
        const invoicing::TRecapResult r = invoicing::RecapitulateInvoice(Header(false), inv.ReadItems(inv.svfp));
        benchmark::DoNotOptimize(r.CelkemVlastni);
    }
}
BENCHMARK(BM_RecapitulationIssued)->Unit(benchmark::kMicrosecond);

// The floor: the same items summed by the engine per rate class.
void BM_PlainSqlAggregation(benchmark::State& state)
{
    Invoices& inv = invoices();
    db::SqlBuilder q;
    q.raw(u"select "_s).ident(u"SazbaDPH"_s).raw(u", "_s).ident(u"Zaloha"_s).raw(u", sum(round("_s);
    q.ident(u"Mnozstvi"_s).raw(u" * "_s).ident(u"JednCena"_s).raw(u", 2)) from "_s).ident(inv.spfp);
    q.where(db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FP"_s, u"1"_s}));
    // Three rates, each with and without advances, give six rows.
    q.raw(u" group by "_s).ident(u"SazbaDPH"_s).raw(u", "_s).ident(u"Zaloha"_s);
    for (auto _ : state) {
        // Prepared anew in each iteration, as ReadItems does, so both sides pay for preparing.
        db::Statement st = inv.shared->prepare(q);
        double sum = 0;
        while (st.next())
            sum += st.value(2).toDouble();
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_PlainSqlAggregation)->Unit(benchmark::kMicrosecond);

// Storing one more item: the item, the recapitulation and the header in one
// unit of work (the item is removed again outside the timing).
void BM_StoreOneMoreItem(benchmark::State& state)
{
    Invoices& inv = invoices();
    for (auto _ : state) {
        const int klic = inv.nextKlic++;
        {
            // The inner block ends the transaction object's life before the timing is paused.
            auto tx = inv.shared->begin();
            inv.shared->exec(
                db::SqlBuilder::insert(inv.spfp,
                                       {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Mnozstvi"_s, u"JednCena"_s,
                                        u"SazbaDPH"_s, u"ZakladDPH"_s, u"CelkemDPH"_s, u"Zaloha"_s},
                                       {u"FP"_s, u"1"_s, klic, 1.0, 100.0, 19.0, 100.0, 19.0, false}));
            // Read on the same connection inside the open transaction, so the new item is already
            // among the 1,001 rows.
            const invoicing::TRecapResult r = invoicing::RecapitulateInvoice(Header(true), inv.ReadItems(inv.spfp));
            // The dereferenced amounts must all be present in the result; the row updated is the
            // header inserted when the database was filled.
            inv.shared->exec(db::SqlBuilder::update(
                inv.spfh, {u"ZaklDPHz"_s, u"DPHz"_s, u"ZaklDPHs"_s, u"DPHs"_s, u"BezDane"_s, u"CelkemVlastni"_s},
                {*r.ZaklDPHz, *r.DPHz, *r.ZaklDPHs, *r.DPHs, *r.BezDane, *r.CelkemVlastni},
                db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {u"FP"_s, u"1"_s})));
            tx.commit();
        }
        state.PauseTiming();
        // Without this the invoice would grow by one item per iteration and later iterations would
        // measure more work.
        inv.shared->exec(db::SqlBuilder::remove(
            inv.spfp, db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s}, {u"FP"_s, u"1"_s, klic})));
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StoreOneMoreItem)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
