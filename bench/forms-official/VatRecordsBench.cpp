// The VAT records of one 2008 quarter: 50,000 cash, bank and internal
// documents and 20,000 received and issued invoices with 100,000 items,
// each document with amounts at both rates. GenerateVatRecords against one
// plain INSERT … SELECT per pass and rate producing the same rows into the
// attached work table; ComputeLineSums against a plain GROUP BY of the
// records.
#include "forms-official/data/QDphRadky.h"
#include "forms-official/data/QDphZaznamy.h"

#include "bench/BenchCompany.h"
#include "data/tables/MakeTables.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "platform/db/WorkDatabase.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>

using namespace pelorn;
using namespace Qt::Literals::StringLiterals;
using pelorn::bench::Engine;

namespace {

constexpr int kCash = 20000, kBank = 15000, kInternal = 15000;
constexpr int kInvoices = 10000;  // of each direction
constexpr int kItems = 5;
// Both ends belong to the period, as the plain SQL selects DatumDPH from kFrom up to and including
// kTo. The span is 91 days in the leap year 2008 (31 + 29 + 31), and DayOf relies on that number.
const QDate kFrom(2008, 1, 1), kTo(2008, 3, 31);

// One filled company per engine, with the shared database coming from the base class and the work
// database added here.
struct Company : bench::TBenchCompany {
    std::unique_ptr<db::WorkDatabase> work;

    // The work database is released first, while the base's shared database it was attached to
    // still exists.
    ~Company() { work.reset(); }
};

// Keeps the filled companies between benchmarks, so that each engine pays for Fill once. The map
// owns them until main's callback clears it.
std::map<Engine, std::unique_ptr<Company>>& companies()
{
    static std::map<Engine, std::unique_ptr<Company>> c;
    return c;
}

// Spreads the documents over the quarter without leaving it: i = 0 gives 1 January, i = 90 gives
// 31 March and i = 91 starts again at 1 January. Changing kFrom or kTo means changing the 91 as
// well, or documents may drop out of the period.
QDate DayOf(int i) { return kFrom.addDays(i % 91); }

// Writes the whole data set in one transaction. The VAT types and partners used by the documents
// are queued before them, and the codes must agree: the SQL passes use an inner join on TypDPH, so
// a document with a type not entered here would yield no record.
void Fill(db::Database& s)
{
    db::Transaction tx(s);
    // Each type gets one line code per rate, used for both the base and the tax: codes.at(0) for Z
    // and codes.at(1) for S. For UT that is 210 at rate Z and 220 at rate S.
    const auto type = [&](const QString& typ, const QString& plneni, const QStringList& codes) {
        s.queue(db::SqlBuilder::insert(
            s.requireTable(u"LSDPH.DB"_s),
            {u"TypDPH"_s, u"Plneni"_s, u"EU"_s, u"Kraceni"_s, u"Zahranicni"_s, u"ERadekZakladZ"_s, u"ERadekDanZ"_s,
             u"ERadekZakladS"_s, u"ERadekDanS"_s},
            {typ, plneni, false, false, false, codes.at(0), codes.at(0), codes.at(1), codes.at(1)}));
    };
    type(u"UT"_s, u"U"_s, {u"210"_s, u"220"_s});
    type(u"PT"_s, u"P"_s, {u"310"_s, u"320"_s});
    for (int f = 0; f < 100; ++f)
        s.queue(db::SqlBuilder::insert(s.requireTable(u"LADRESY.DB"_s), {u"Firma"_s, u"Nazev"_s, u"Misto"_s, u"DIC"_s},
                                       {u"F%1"_s.arg(f), u"Partner %1"_s.arg(f), u"Praha"_s, u"CZ%1"_s.arg(f)}));
    // These twelve columns pair by position with the twelve entries that the values lambda
    // returns, so the two lists must change together. DatumUskutDPH is not among them, which is
    // why the plain SQL falls back to DatumDPH.
    const QStringList common{u"Text"_s,     u"Firma"_s,      u"TypDPH"_s,     u"ZpracovatDPH"_s,
                             u"DatumDPH"_s, u"ESazbaDPHz"_s, u"ESazbaDPHs"_s, u"ZaklDPHz"_s,
                             u"DPHz"_s,     u"ZaklDPHs"_s,   u"DPHs"_s,       u"BezDane"_s};
    // Both rates carry non-zero amounts, so each cash, bank and internal document gives two
    // records. For i = 8 the row has partner F8, 9 January, 101 and 20 at rate Z and 50 and 4.5 at
    // rate S. The tax is simply a varied number, not computed from the base.
    const auto values = [](int i, const QString& typ) {
        return QVariantList{u"Doklad %1"_s.arg(i), u"F%1"_s.arg(i % 100), typ,  true, DayOf(i), 19.0, 9.0,
                            100.0 + i % 7,         19.0 + i % 7,          50.0, 4.5,  0.0};
    };
    for (int i = 0; i < kCash; ++i)
        s.queue(db::SqlBuilder::insert(
            s.requireTable(u"CPOKL.DB"_s), QStringList{u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s} + common,
            QVariantList{u"PO"_s, QString::number(i), u"PO%1"_s.arg(i)} + values(i, u"UT"_s)));
    // A hundred rows share one DoklCislo, and Klic tells them apart: i = 250 becomes number 2 with
    // Klic 250. In the plain SQL all hundred therefore carry the same Doklad, BV2.
    for (int i = 0; i < kBank; ++i)
        s.queue(db::SqlBuilder::insert(s.requireTable(u"CBANKAP.DB"_s),
                                       QStringList{u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s} + common,
                                       QVariantList{u"BV"_s, QString::number(i / 100), i} + values(i, u"PT"_s)));
    for (int i = 0; i < kInternal; ++i)
        s.queue(db::SqlBuilder::insert(
            s.requireTable(u"CINTDOKL.DB"_s), QStringList{u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s} + common,
            QVariantList{u"ID"_s, QString::number(i), u"ID%1"_s.arg(i)} + values(i, u"PT"_s)));
    // Received invoices use type PT and issued ones UT, so the two directions end up on different
    // line codes.
    for (const auto& [headers, items, rada, typ] : {std::tuple{u"SPFH.DB"_s, u"SPFP.DB"_s, u"FP"_s, u"PT"_s},
                                                    std::tuple{u"SVFH.DB"_s, u"SVFP.DB"_s, u"FV"_s, u"UT"_s}}) {
        // The header has amounts of its own, 10.0 and 1.9, at rate Z only. Its S amounts are zero,
        // so the header pass for S inserts nothing.
        for (int i = 0; i < kInvoices; ++i) {
            const QString cislo = QString::number(i);
            s.queue(db::SqlBuilder::insert(
                s.requireTable(headers),
                {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Text"_s, u"Firma"_s, u"FirmaNazev"_s, u"TypDPH"_s,
                 u"ZpracovatDPH"_s, u"Stornovano"_s, u"DatumDPH"_s, u"SazbaDPHz"_s, u"SazbaDPHs"_s, u"ZakladDPHzJ"_s,
                 u"DPHzJ"_s, u"ZakladDPHsJ"_s, u"DPHsJ"_s, u"BezDaneJ"_s},
                {rada, cislo, rada + cislo, u"Faktura"_s, u"F1"_s, u"Partner 1"_s, typ, true, false, DayOf(i), 19.0,
                 9.0, 10.0, 1.9, 0.0, 0.0, 0.0}));
            // Odd items take rate Z and even ones S, which makes three Z items and two S items per
            // invoice. Item 2, for example, has base 200, tax 18 and rate 9.
            for (int k = 1; k <= kItems; ++k)
                s.queue(db::SqlBuilder::insert(
                    s.requireTable(items),
                    {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"TypDPH"_s, u"TypSazby"_s, u"ZakladDPH"_s,
                     u"CelkemDPH"_s, u"SazbaDPH"_s, u"ZpracovatDPH"_s, u"Stornovano"_s},
                    {rada, cislo, k, typ, k % 2 ? u"Z"_s : u"S"_s, 100.0 * k, k % 2 ? 19.0 * k : 9.0 * k,
                     k % 2 ? 19.0 : 9.0, true, false}));
        }
    }
    tx.commit();
}

// Returns the engine's company, building it on the first call. The benchmarks call it ahead of
// their timed loops, so the building is not measured.
Company& company(Engine engine)
{
    // A reference to the map's own slot, so the assignment below is what caches the company. Map
    // references stay valid when the other engine's entry is added.
    auto& c = companies()[engine];
    if (c)
        return *c;
    c = std::make_unique<Company>();
    // The server outlives this process, unlike a temporary directory, so the schema is dropped
    // before the company is opened and its tables are made.
    const QString schema = bench::ProcessSchema(u"vat"_s);
    if (engine == Engine::Postgres)
        bench::DropServerSchema(schema);
    c->OpenShared(engine, u"PelornLS"_s, schema);
    tables::MakeTablesL(*c->shared);
    tables::MakeTablesC(*c->shared);
    tables::MakeTablesS(*c->shared);
    Fill(*c->shared);
    // On Postgres the work database is built on the shared connection, otherwise in the company's
    // own directory. Attaching it lets statements on the shared database address its tables
    // through the name work.
    c->work = engine == Engine::Postgres ? std::make_unique<db::WorkDatabase>(*c->shared)
                                         : std::make_unique<db::WorkDatabase>(c->dir.path());
    c->work->attachTo(*c->shared);
    return *c;
}

std::int64_t Records(db::Database& work)
{
    db::Statement st = work.prepare(u"select count(*) from \"ZazPvDPH\""_s);
    return st.next() ? st.int64(0) : 0;
}

// The work table is set up inside the timed loop here and in VatRecordsSql, so both times include
// that cost. The counter is read after the loop and describes what the last iteration left.
void VatRecords(benchmark::State& state, Engine engine)
{
    Company& c = company(engine);
    for (auto _ : state) {
        forms_official::CreateVatWorkTable(c.work->database());
        forms_official::GenerateVatRecords(*c.shared, c.work->database(), {kFrom, kTo, u"14"_s, false, {}});
    }
    state.counters["records"] = double(Records(c.work->database()));
}

// One statement per pass and rate: the document's columns and its VAT
// type's line codes for the rate, the amounts as stored.
void VatRecordsSql(benchmark::State& state, Engine engine)
{
    Company& c = company(engine);
    db::Database& s = *c.shared;
    const QString target = u"\"work\".\"ZazPvDPH\""_s;
    const QString columns =
        u"(\"Doklad\", \"Agenda\", \"Text\", \"Firma\", \"FirmaNazev\", \"FirmaDIC\", \"DatumDPH\", "
        u"\"DatumUskutDPH\", \"TypDPH\", \"Plneni\", \"TypDokladuDPH\", \"RadekZaklad\", \"RadekDan\", "
        u"\"Zahranicni\", \"EU\", \"Kraceni\", \"SazbaDPH\", \"Sazba\", \"Zaklad\", \"DPH\")"_s;
    // Runs one insert for one source and rate. The caller's from text must define the alias t1 for
    // the row holding the date, type and partner, and where must be empty or end in "and", since
    // the common conditions follow it directly. The select list matches the column list by
    // position, twenty entries each. The inner join on the VAT type supplies the line codes, while
    // the left join on addresses keeps documents without a known partner. Rows with both base and
    // tax at zero are left out.
    const auto pass = [&](const QString& table, const QString& agenda, const QString& doklad, const QString& rate,
                          const QString& zaklad, const QString& dph, const QString& sazba, const QString& from,
                          const QString& where) {
        db::SqlBuilder q(u"insert into "_s + target + u" "_s + columns + u" select "_s + doklad + u", "_s);
        q.value(agenda).raw(
            u", t1.\"Text\", t1.\"Firma\", tA.\"Nazev\", tA.\"DIC\", t1.\"DatumDPH\", "
            u"coalesce(t1.\"DatumUskutDPH\", t1.\"DatumDPH\"), t1.\"TypDPH\", tD.\"Plneni\", "
            u"tD.\"TypDokladuDPH\", tD.\"ERadekZaklad"_s +
            rate + u"\", tD.\"ERadekDan"_s + rate + u"\", tD.\"Zahranicni\", tD.\"EU\", tD.\"Kraceni\", "_s + sazba +
            u", "_s);
        q.value(rate).raw(u", "_s + zaklad + u", "_s + dph + u" from "_s + from + u" join "_s);
        q.ident(s.requireTable(u"LSDPH.DB"_s)).raw(u" tD on tD.\"TypDPH\" = t1.\"TypDPH\" left join "_s);
        q.ident(s.requireTable(u"LADRESY.DB"_s)).raw(u" tA on tA.\"Firma\" = t1.\"Firma\" where "_s + where);
        q.raw(u" t1.\"ZpracovatDPH\" = "_s).value(true).raw(u" and t1.\"DatumDPH\" >= "_s).value(kFrom);
        q.raw(u" and t1.\"DatumDPH\" <= "_s).value(kTo);
        q.raw(u" and ("_s + zaklad + u" <> 0 or "_s + dph + u" <> 0)"_s);
        s.exec(q);
        (void)table;
    };
    // Each iteration runs fourteen inserts, seven per rate. From Fill's rows, rate Z gives 50,000
    // documents, 20,000 headers and 60,000 items, and rate S gives 50,000 documents and 40,000
    // items, together 220,000 records.
    for (auto _ : state) {
        forms_official::CreateVatWorkTable(c.work->database());
        db::Transaction tx(s);
        for (const QString& rate : {u"Z"_s, u"S"_s}) {
            // The document and header columns end in a lower-case rate letter (ZaklDPHz), while
            // the line code columns of LSDPH.DB and TypSazby use the capital one.
            const QString r = rate.toLower();
            for (const auto& [table, agenda, doklad] :
                 {std::tuple{u"CPOKL.DB"_s, u"P"_s, u"t1.\"Doklad\""_s},
                  std::tuple{u"CBANKAP.DB"_s, u"B"_s, u"t1.\"DoklRada\" || t1.\"DoklCislo\""_s},
                  std::tuple{u"CINTDOKL.DB"_s, u"ID"_s, u"t1.\"Doklad\""_s}})
                pass(table, agenda, doklad, rate, u"t1.\"ZaklDPH"_s + r + u"\""_s, u"t1.\"DPH"_s + r + u"\""_s,
                     u"t1.\"ESazbaDPH"_s + r + u"\""_s, db::quoteIdentifier(s.requireTable(table)) + u" t1"_s, {});
            for (const auto& [headers, items, agenda] :
                 {std::tuple{u"SPFH.DB"_s, u"SPFP.DB"_s, u"PF"_s}, std::tuple{u"SVFH.DB"_s, u"SVFP.DB"_s, u"VF"_s}}) {
                pass(headers, agenda, u"t1.\"DoklSRada\" || t1.\"DoklSCislo\""_s, rate,
                     u"t1.\"ZakladDPH"_s + r + u"J\""_s, u"t1.\"DPH"_s + r + u"J\""_s, u"t1.\"SazbaDPH"_s + r + u"\""_s,
                     db::quoteIdentifier(s.requireTable(headers)) + u" t1"_s,
                     u"coalesce(t1.\"Stornovano\", 0) = 0 and"_s);
                // An item row stores a single rate, so TypSazby picks the items belonging to this
                // pass, and without it each item would be inserted twice. The date, type and
                // partner come from the header, joined as t1. A null Stornovano counts as 0 on
                // both levels.
                pass(items, agenda, u"i.\"DoklSRada\" || i.\"DoklSCislo\""_s, rate, u"i.\"ZakladDPH\""_s,
                     u"i.\"CelkemDPH\""_s, u"i.\"SazbaDPH\""_s,
                     db::quoteIdentifier(s.requireTable(items)) + u" i join "_s +
                         db::quoteIdentifier(s.requireTable(headers)) +
                         u" t1 on t1.\"DoklSRada\" = i.\"DoklSRada\" and t1.\"DoklSCislo\" = i.\"DoklSCislo\""_s,
                     u"i.\"TypSazby\" = '"_s + rate +
                         u"' and coalesce(i.\"Stornovano\", 0) = 0 and coalesce(t1.\"Stornovano\", 0) = 0 and"_s);
            }
        }
        tx.commit();
    }
    state.counters["records"] = double(Records(c.work->database()));
}

// Generating the records happens once, before the loop, so only the summing is timed. The lines
// are created anew in each iteration because ComputeLineSums writes its results into them.
void LineSums(benchmark::State& state, Engine engine)
{
    Company& c = company(engine);
    forms_official::CreateVatWorkTable(c.work->database());
    forms_official::GenerateVatRecords(*c.shared, c.work->database(), {kFrom, kTo, u"14"_s, false, {}});
    for (auto _ : state) {
        forms_official::TReturnLines lines = forms_official::CreateReturnLines(u"14"_s);
        forms_official::ComputeLineSums(c.work->database(), lines);
        benchmark::DoNotOptimize(lines.RadkyZaklad.GetLine(0).Halere);
    }
}

// Runs on the work database's own connection, hence the table name without the work prefix. The
// tax query also groups by Kraceni, which Fill sets to false for both types, so here it splits no
// group.
void LineSumsSql(benchmark::State& state, Engine engine)
{
    Company& c = company(engine);
    forms_official::CreateVatWorkTable(c.work->database());
    forms_official::GenerateVatRecords(*c.shared, c.work->database(), {kFrom, kTo, u"14"_s, false, {}});
    db::Database& w = c.work->database();
    for (auto _ : state) {
        double sum = 0;
        for (
            const QString& q :
            {u"select \"RadekZaklad\", sum(\"Zaklad\") from \"ZazPvDPH\" group by \"RadekZaklad\""_s,
             u"select \"RadekDan\", \"Kraceni\", sum(\"DPH\") from \"ZazPvDPH\" group by \"RadekDan\", \"Kraceni\""_s}) {
            db::Statement st = w.prepare(q);
            // The sum is the last column in both queries, index 1 in the first and index 2 in the
            // second.
            while (st.next())
                sum += st.real(st.columnCount() - 1);
        }
        benchmark::DoNotOptimize(sum);
    }
}

void registerAll(Engine engine)
{
    const QString suffix = engine == Engine::Postgres ? u"Postgres"_s : QString();
    // The temporary UTF-8 buffer lives until the end of the statement, and the library copies the
    // name by then. The iteration counts set below are fixed, so the library does not search for
    // its own.
    auto add = [&](const char* name, void (*fn)(benchmark::State&, Engine)) {
        return benchmark::RegisterBenchmark((QLatin1String(name) + suffix).toUtf8().constData(), fn, engine)
            ->Unit(benchmark::kMillisecond);
    };
    add("VatRecords", VatRecords)->Iterations(3);
    add("VatRecordsSql", VatRecordsSql)->Iterations(3);
    add("LineSums", LineSums)->Iterations(5);
    add("LineSumsSql", LineSumsSql)->Iterations(5);
}

}  // namespace

int main(int argc, char** argv)
{
    // The callback destroys the cached companies explicitly instead of leaving their databases to
    // static destruction.
    return bench::RunBenchmarks(argc, argv, registerAll, [] { companies().clear(); });
}
