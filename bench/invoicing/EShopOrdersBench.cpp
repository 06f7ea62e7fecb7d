/*
 * Measures receiving a shop's order file whose rows are already stored, next to a plain SQL
 * update-or-insert of equivalent rows. Both benchmarks work on one database, built on first use
 * and loaded once through StoreShopOrders. They address the same shop, order and item numbers, so
 * they rewrite existing rows and neither depends on running first. Parsing the file is part of the
 * first measurement, whereas the second starts from values prepared in memory.
 */
#include "invoicing/data/QSEShop.h"

#include "data/tables/MakeTables.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QDate>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace pelorn;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kOrders = 10'000;
constexpr int kRowsPerOrder = 10;  // the order row and nine items: 100,000 rows

// A company file whose ORDERS.DB already holds every row of the file, and
// the received orders.txt of 100,000 rows.
struct Orders {
    // Declared first so that it is destroyed last: the database closes before its directory is
    // removed.
    QTemporaryDir dir;
    std::unique_ptr<db::Database> shared;
    QByteArray file;
    QString table;

    Orders()
    {
        // The file does not exist yet, so the create option has to be set before open.
        db::DatabaseOptions o = db::Database::defaultOptions();
        o.create = true;
        shared = std::make_unique<db::Database>(u"PelornSS"_s);
        shared->setOptions(o);
        shared->setPath(dir.filePath(u"Pelorn-S.db"_s));
        shared->open();
        tables::MakeTablesS(*shared);
        table = shared->requireTable(u"ORDERS.DB"_s);
        QString text =
            u"OrderNumber;DocumentNumber;DateReceived;ItemID;CatalogueNumber;Name;Price;PriceWithVat;VAT;"
            u"Count;CustomerNumber;State;State_ID;Remark;Cancel;MeasurementUnit\n"_s;
        // Each line is filled from n and item. Order 501, item 5 becomes document E-501, catalogue
        // number K5, prices 105.50 and 125.17, count 2 and customer 1.
        for (int n = 1; n <= kOrders; ++n)
            for (int item = 0; item < kRowsPerOrder; ++item)
                text +=
                    u"%1;E-%1;05.03.2008;%2;K%2;Zboží č. %2;%3.50;%4.17;19;%5;%6;Vyřizuje se;1;Poznámka&#0044 "
                    u"text;0;ks\n"_s.arg(n)
                        .arg(item)
                        .arg(100 + item)
                        .arg(120 + item)
                        .arg(1 + item % 4)
                        .arg(n % 500);
        file = text.toUtf8();
        // This first load puts the rows in place, so that the same file received later finds each
        // of them.
        invoicing::eshop::StoreShopOrders(*shared, u"0001"_s, file);
    }
};

Orders& Data()
{
    // Built on the first call, which both benchmarks make before their timed loop.
    static Orders orders;
    return orders;
}

// Receiving the file again: every row an update.
void BM_EShopReceiveOrdersAgain(benchmark::State& state)
{
    Orders& d = Data();
    for (auto _ : state) {
        const auto r = invoicing::eshop::StoreShopOrders(*d.shared, u"0001"_s, d.file);
        // A row inserted or passed over would make the time incomparable with the plain SQL, so a
        // count other than 100,000 marks the run as failed.
        if (r.Updated != kOrders * kRowsPerOrder)
            state.SkipWithError("not every row was an update");
    }
    state.SetItemsProcessed(state.iterations() * kOrders * kRowsPerOrder);
}
// Wall-clock time is reported because time spent waiting for the disk would not show up in CPU
// time.
BENCHMARK(BM_EShopReceiveOrdersAgain)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: the same rows, already as values, upserted by plain SQL (an
// update by the row's keys, an insert when it changed nothing) in one
// transaction.
void BM_EShopPlainSqlUpsert(benchmark::State& state)
{
    Orders& d = Data();
    // The order of this list is also the order of binding. The update binds these fourteen values
    // and then the three keys, and the insert binds Klic and the three keys first.
    const QStringList fields{u"DocumentNumber"_s,
                             u"DateReceived"_s,
                             u"CatalogueNumber"_s,
                             u"Name"_s,
                             u"Price"_s,
                             u"PriceWithVat"_s,
                             u"VAT"_s,
                             u"Count"_s,
                             u"CustomerNumber"_s,
                             u"State"_s,
                             u"State_ID"_s,
                             u"Remark"_s,
                             u"Cancel"_s,
                             u"MeasurenmentUnit"_s};
    db::SqlBuilder update;
    update.raw(u"update "_s).ident(d.table).raw(u" set "_s);
    for (int i = 0; i < fields.size(); ++i)
        update.raw(i ? u", "_s : u""_s).ident(fields[i]).raw(u" = ?"_s);
    // The shop number compared as the index on shop, order and item compares it.
    update.raw(u" where "_s)
        .ident(u"EStore"_s)
        .raw(u" collate "_s + QLatin1String(db::kCollationCzechCI) + u" = ? and "_s)
        .ident(u"OrderNumber"_s)
        .raw(u" = ? and "_s)
        .ident(u"ItemID"_s)
        .raw(u" = ?"_s);
    QStringList all{u"Klic"_s, u"EStore"_s, u"OrderNumber"_s, u"ItemID"_s};
    all += fields;
    // The null values only give the builder one placeholder per column. Just the SQL text is used,
    // and the real values are bound row by row.
    const db::SqlBuilder insert = db::SqlBuilder::insert(d.table, all, QVariantList(all.size()));
    struct Row {
        int n, item;
        QString doc, cat, name;
        double price, withVat, count;
        int customer;
    };
    // The strings are built ahead of the loop, so the measured time holds only binding and
    // execution.
    std::vector<Row> rows;
    rows.reserve(kOrders * kRowsPerOrder);
    for (int n = 1; n <= kOrders; ++n)
        for (int item = 0; item < kRowsPerOrder; ++item)
            rows.push_back({n, item, u"E-%1"_s.arg(n), u"K%1"_s.arg(item), u"Zboží č. %1"_s.arg(item), 100.5 + item,
                            120.17 + item, double(1 + item % 4), n % 500});
    const QDate date(2008, 3, 5);
    const QString state1 = u"Vyřizuje se"_s, remark = u"Poznámka, text"_s, unit = u"ks"_s, shop = u"0001"_s;
    for (auto _ : state) {
        auto tx = d.shared->begin();
        db::Statement up = d.shared->prepare(update);
        db::Statement in = d.shared->prepare(insert.sql());
        // Keys for new rows continue after the highest one. On an empty table max gives null,
        // which converts to 0, so numbering would start at 1. The number advances only when a row
        // is inserted.
        qint64 next = d.shared->scalar(u"select max(\"Klic\") from \"%1\""_s.arg(d.table)).toLongLong() + 1;
        for (const Row& r : rows) {
            up.reset();
            up.bindAll({r.doc, date, r.cat, r.name, r.price, r.withVat, 19, r.count, r.customer, state1, 1, remark,
                        false, unit, shop, r.n, r.item});
            // An update that changed at least one row settles it, and the insert is reached only
            // for a key not yet in the table.
            if (up.exec() > 0)
                continue;
            in.reset();
            in.bindAll({next++, shop, r.n, r.item, r.doc, date, r.cat, r.name, r.price, r.withVat, 19, r.count,
                        r.customer, state1, 1, remark, false, unit});
            in.exec();
        }
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * kOrders * kRowsPerOrder);
}
BENCHMARK(BM_EShopPlainSqlUpsert)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
