// The re-posting of every invoice by data maintenance (the module's
// maintenance steps: reading and grouping the items, removing each
// invoice's old lines, writing its entries through the posting core,
// marking the header, then the turnovers recounted from the journal)
// against plain SQL inserting the same journal rows in one transaction, and
// the two recount steps over the same invoices.
#include "invoicing/data/DataModS.h"

#include "admin/data/QGUdrzbaItem.h"
#include "bench/BenchCompany.h"
#include "bench/ledger/BenchChart.h"
#include "bench/ledger/BenchJournal.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/tables/MakeTables.h"
#include "documents/data/DataModC.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace pelorn;
using namespace Qt::Literals::StringLiterals;
using pelorn::bench::benchServer;
using pelorn::bench::Engine;
using pelorn::bench::Exec;
using pelorn::bench::InsertStatement;

namespace {

// Times the maintenance of a generated company's invoices and sets it against a bulk insert of the
// journal rows that run left. MakeCompany creates the tables, has Fill insert the invoices in one
// transaction and then opens the data modules over them. Repost runs the maintenance first without
// and then with re-posting, reads the journal back, empties it and inserts the same rows again
// through one prepared statement. The order matters: the insert takes its rows from the journal,
// so it has to come after the re-posting. BenchItem carries the options and step callbacks into
// the maintenance.
class BenchItem : public admin::TUdrzbaItem {
public:
    BenchItem() : TUdrzbaItem(u"Firma"_s) {}

protected:
    db::Database* FolderDatabase(const QString&) override { return nullptr; }
    std::vector<data::TdmAbs*> RuleModules(const QString&) const override { return {}; }
};

// A double-entry VAT payer with the chart of 500 accounts, the ledger, the
// documents and the invoicing modules open, and N invoices posted
// automatically: half received, half issued, 1 to 10 items each over three
// posting groups (item types L, Z and S), every fifth invoice rounded.
struct Company : bench::TBenchCompany {
    // Fill reads this as its loop limit, so it has to be set before Fill is called; left at 0, no
    // invoice is inserted.
    int invoices = 0;
    std::unique_ptr<data::TBoFirma> firma;
    std::unique_ptr<ledger::TdmL> dmL;
    std::unique_ptr<documents::TdmC> dmC;
    std::unique_ptr<invoicing::TdmS> dmS;

    // The modules go first, in the reverse order of their making, because dmS was built on a
    // reference to *dmL. Resetting them here, not leaving it to the member destructors, has them
    // gone before the current firm is unset. The firm object itself is freed after this body, once
    // the global pointer to it is cleared.
    ~Company()
    {
        dmS.reset();
        dmC.reset();
        dmL.reset();
        data::SetCurrentFirma(nullptr);
    }

    // Runs after the tables are made and before the modules are opened, so the rows go in by plain
    // SQL and pass through no module rule.
    void Fill()
    {
        db::Database& db = *shared;
        db::Transaction tx = db.begin();
        // VAT type U goes with issued invoices and P with received ones; the item and header rows
        // below use the same two codes.
        db.exec(db::SqlBuilder::insert(db.requireTable(u"LSDPH.DB"_s),
                                       {u"TypDPH"_s, u"Plneni"_s, u"UcetDPHz"_s, u"UcetDPHs"_s},
                                       {u"U"_s, u"U"_s, u"199001"_s, u"199002"_s}));
        db.exec(db::SqlBuilder::insert(db.requireTable(u"LSDPH.DB"_s),
                                       {u"TypDPH"_s, u"Plneni"_s, u"UcetDPHz"_s, u"UcetDPHs"_s},
                                       {u"P"_s, u"P"_s, u"198001"_s, u"198002"_s}));
        for (const char* druh : {"K1", "K2", "K3", "ZR", "ZV"})
            db.exec(db::SqlBuilder::insert(db.requireTable(u"LDRUHY.DB"_s), {u"Druh"_s, u"UcetMD"_s, u"UcetD"_s},
                                           {QString::fromLatin1(druh), u"180001"_s, u"180002"_s}));
        // ZR and ZV, named here for the rounding of received and issued invoices, are two of the
        // kinds inserted just above.
        db.exec(
            db::SqlBuilder::insert(db.requireTable(u"SPARAMSKL.DB"_s),
                                   {u"Sklad"_s, u"PFDruhZaokr"_s, u"PFTextZaokr"_s, u"VFDruhZaokr"_s, u"VFTextZaokr"_s},
                                   {u"00001"_s, u"ZR"_s, u"Zaokrouhlení"_s, u"ZV"_s, u"Zaokrouhlení"_s}));
        // The order has to match the header's values list at the end of the loop, since the values
        // carry no names and are bound by position. Both header tables take this one list.
        const QStringList headerFields = {
            u"DoklSRada"_s,  u"DoklSCislo"_s,   u"DokladS"_s,       u"TypDokladu"_s,   u"KdyUskutUP"_s,
            u"KdyVyhotUD"_s, u"DatumDPH"_s,     u"Mena"_s,          u"Text"_s,         u"Druh"_s,
            u"UcetMD"_s,     u"UcetDal"_s,      u"TypDPH"_s,        u"ZpracovatDPH"_s, u"ZaklDPHz"_s,
            u"DPHz"_s,       u"ZaklDPHs"_s,     u"DPHs"_s,          u"BezDane"_s,      u"DPHzJ"_s,
            u"DPHsJ"_s,      u"Zaokrouhleni"_s, u"CelkemVlastni"_s, u"PocetPolozek"_s, u"ZpusobUctovani"_s,
            u"Uctovano"_s,   u"SazbaDPHz"_s,    u"SazbaDPHs"_s,     u"ZpusobUhrady"_s};
        const QStringList itemFields = {u"DoklSRada"_s,  u"DoklSCislo"_s, u"Klic"_s,      u"Mnozstvi"_s,
                                        u"JednCena"_s,   u"SazbaDPH"_s,   u"ZakladDPH"_s, u"CelkemDPH"_s,
                                        u"Zaloha"_s,     u"UcetMD"_s,     u"UcetDal"_s,   u"Druh"_s,
                                        u"TypPolozky"_s, u"TypSazby"_s,   u"TypDPH"_s,    u"ZpracovatDPH"_s};
        // Prepared once ahead of the loop and run again for each row, so the filling does not pay
        // for parsing the same insert thousands of times.
        db::Statement spfh = InsertStatement(db, u"SPFH.DB"_s, headerFields);
        db::Statement svfh = InsertStatement(db, u"SVFH.DB"_s, headerFields);
        db::Statement spfp = InsertStatement(db, u"SPFP.DB"_s, itemFields);
        db::Statement svfp = InsertStatement(db, u"SVFP.DB"_s, itemFields);
        const QDate date(2008, 3, 15);
        static const char* const kTypes[] = {"L", "Z", "S"};
        static const char* const kKinds[] = {"K1", "K2", "K3"};
        for (int n = 0; n < invoices; ++n) {
            const bool received = n % 2 == 0;
            const QString rada = received ? u"FP"_s : u"FV"_s;
            // One counter numbers both series, so FP gets the even numbers and FV the odd ones:
            // invoice 42 is FP 0000042.
            const QString cislo = QString::number(n).rightJustified(7, u'0');
            // Runs 1 to 10 and starts over. As even n are received, those have 1, 3, 5, 7 or 9
            // items and the issued ones 2, 4, 6, 8 or 10.
            const int count = 1 + n % 10;
            double zaklZ = 0, zaklS = 0, dphz = 0, dphs = 0;
            db::Statement& items = received ? spfp : svfp;
            for (int k = 0; k < count; ++k) {
                // The rate changes with k % 2 while the type and kind change with k % 3, so an
                // invoice of six or more items has each type at both rates.
                const bool basic = k % 2 == 0;
                // A whole amount from 100 to 999 that depends on n and k alone, so every run gets
                // the same data: n = 3, k = 2 gives 100 + 47 = 147.
                const double base = 100.0 + (n * 7 + k * 13) % 900;
                // Base times the percentage is the VAT in hundredths, hence the division after the
                // rounding: 147 × 19 = 2793 gives 27.93.
                const double vat = std::round(base * (basic ? 19 : 9)) / 100;
                (basic ? zaklZ : zaklS) += base;
                (basic ? dphz : dphs) += vat;
                const QString account = received ? u"%1001"_s.arg(150 + k % 3) : u"%1001"_s.arg(160 + k % 3);
                const QVariantList values = {rada,
                                             cislo,
                                             k + 1,
                                             1.0,
                                             base,
                                             basic ? 19.0 : 9.0,
                                             base,
                                             vat,
                                             false,
                                             received ? account : u"110001"_s,
                                             received ? u"140001"_s : account,
                                             QString::fromLatin1(kKinds[k % 3]),
                                             QString::fromLatin1(kTypes[k % 3]),
                                             basic ? u"Z"_s : u"S"_s,
                                             received ? u"P"_s : u"U"_s,
                                             false};
                Exec(items, values);
            }
            // Falls on n ending in 0 or 5, which are the received invoices with one item and the
            // issued ones with six.
            const double rounding = n % 5 == 0 ? -0.2 : 0.0;
            // The header total has to agree with the items just written. Invoice 0 has one item of
            // 100 with 19 VAT, so it comes to 100 + 19 - 0.2 = 118.8.
            const double total = zaklZ + zaklS + dphz + dphs + rounding;
            const QVariantList values = {rada,
                                         cislo,
                                         rada + cislo,
                                         u"F"_s,
                                         date,
                                         date,
                                         date,
                                         u"CZK"_s,
                                         u"Faktura"_s,
                                         u"K1"_s,
                                         received ? u"150001"_s : u"110001"_s,
                                         received ? u"140001"_s : u"160001"_s,
                                         received ? u"P"_s : u"U"_s,
                                         true,
                                         zaklZ,
                                         dphz,
                                         zaklS,
                                         dphs,
                                         0.0,
                                         dphz,
                                         dphs,
                                         rounding,
                                         total,
                                         count,
                                         u"A"_s,
                                         u"A"_s,
                                         19.0,
                                         9.0,
                                         u"B"_s};
            Exec(received ? spfh : svfh, values);
        }
        tx.commit();
    }
};

// The steps depend on each other: the count is set and the tables exist before Fill, and the firm
// is current before the first module is made.
std::unique_ptr<Company> MakeCompany(Engine engine, int invoices)
{
    auto c = std::make_unique<Company>();
    c->invoices = invoices;
    c->OpenLocal(u"PelornLL"_s);
    c->OpenShared(engine, u"PelornLS"_s, bench::ProcessSchema(u"repost"_s));
    tables::MakeTablesL(*c->shared);
    tables::MakeTablesC(*c->shared);
    tables::MakeTablesS(*c->shared);
    bench::fillChart(*c->shared);
    c->Fill();
    c->firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
    c->firma->SetPlatDPH(true);
    // This takes a plain pointer; the company keeps ownership and unsets it in its destructor.
    data::SetCurrentFirma(c->firma.get());
    QString error;
    c->dmL = std::make_unique<ledger::TdmL>();
    c->dmL->OpenData(c->local.get(), c->shared.get(), false, error);
    c->dmL->SetFirmaKind(u"P"_s);
    c->dmC = std::make_unique<documents::TdmC>();
    c->dmC->OpenData(c->local.get(), c->shared.get(), false, error);
    // Takes the ledger module by reference, so dmL has to exist by now and outlive dmS.
    c->dmS = std::make_unique<invoicing::TdmS>(*c->dmL);
    c->dmS->OpenData(c->local.get(), c->shared.get(), false, error);
    // Done after the rows are in, so that the planner's statistics describe the filled tables and
    // not empty ones.
    if (engine == Engine::Postgres)
        bench::analyzeOwnTables(*c->shared);
    return c;
}

// The journal rows as they stand, for the plain-SQL floor.
std::vector<QVariantList> ReadJournal(db::Database& db, QStringList& fields)
{
    // This order is used three times: for the columns selected, for the values within a row and
    // for the columns of the insert in Repost.
    fields = {u"DoklRada"_s,   u"DoklCislo"_s,   u"Klic"_s,   u"Poradi"_s, u"Doklad"_s, u"KdyUcPripad"_s,
              u"Agenda"_s,     u"TypDokladuS"_s, u"Text"_s,   u"Druh"_s,   u"UcetMD"_s, u"UcetD"_s,
              u"SmerPlatby"_s, u"Celkem"_s,      u"Uhrada"_s, u"Mesic"_s,  u"Rok"_s,    u"Zmeneno"_s};
    db::SqlBuilder q;
    q.raw(u"select "_s).identList(fields).raw(u" from "_s).ident(db.requireTable(u"CDENIK.DB"_s));
    // There is no order by, so the rows come, and are later inserted, in whatever order the engine
    // returns them.
    db::Statement st = db.prepare(q);
    std::vector<QVariantList> rows;
    // The whole journal is held in memory, so the later insert is not slowed by reading.
    while (st.next()) {
        QVariantList row;
        for (int i = 0; i < fields.size(); ++i)
            row << st.value(i);
        rows.push_back(std::move(row));
    }
    return rows;
}

double Seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

// One run: the maintenance with re-posting (its parts from the steps'
// times), the two recount steps alone, and the floor.
void Repost(benchmark::State& state, Engine engine)
{
    // Checked before the company is made, as a Postgres run without a configured server could not
    // open its shared database.
    if (engine == Engine::Postgres && benchServer().isEmpty()) {
        state.SkipWithError("PELORN_TEST_PG is not set");
        return;
    }
    std::unique_ptr<Company> c = MakeCompany(engine, int(state.range(0)));
    db::Database& db = *c->shared;
    // Each iteration overwrites these figures, except post, which is added to; the counters thus
    // describe the single iteration that both registrations ask for.
    double repost = 0, recount = 0, floor = 0, turnovers = 0, post = 0;
    qint64 lines = 0;
    for (auto _ : state) {
        {
            // The run without re-posting has its own item and timer in this block, so nothing of
            // it gets into the step times collected below.
            BenchItem item;
            item.Options.Repost = false;
            QElapsedTimer t;
            t.start();
            c->dmS->RunWarehouseMaintenance(&item);
            recount = Seconds(t);
        }
        BenchItem item;
        item.Options.Repost = true;
        std::map<QString, std::int64_t> stepTimes;
        QString caption;
        // The end callback is not told the caption, so the begin callback keeps it; the pair works
        // as long as steps do not overlap.
        item.OnStepBegin = [&caption](admin::TUdrzbaItem&, const QString& c) { caption = c; };
        item.OnStepEnd = [&](admin::TUdrzbaItem&, const QStringList&, const QStringList&, const QStringList& critical,
                             std::int64_t ms) {
            // A caption that comes up more than once is summed; a new key starts at 0.
            stepTimes[caption] += ms;
            // This marks the run as failed with the first critical message but does not leave the
            // loop: the rest of the body still runs.
            if (!critical.isEmpty())
                state.SkipWithError(critical.first().toStdString().c_str());
        };
        QElapsedTimer t;
        t.start();
        c->dmS->RunWarehouseMaintenance(&item);
        repost = Seconds(t);
        // The step times are in milliseconds. A caption that never came up reads as 0 here.
        turnovers = double(stepTimes[c->dmL->JournalCaption()]) / 1000;
        // The posting steps are recognised by the beginning of their caption, so a change of that
        // wording would leave post at 0.
        for (const auto& [name, ms] : stepTimes)
            if (name.startsWith(u"Zaúčtování"_s))
                post += double(ms) / 1000;
        QStringList fields;
        const std::vector<QVariantList> rows = ReadJournal(db, fields);
        lines = qint64(rows.size());
        // The table has to be empty, or the same rows would be in it twice. Deleting before the
        // timer starts keeps its cost out of the floor.
        db.exec(u"delete from "_s + db::quoteIdentifier(db.requireTable(u"CDENIK.DB"_s)));
        QElapsedTimer f;
        f.start();
        {
            db::Transaction tx = db.begin();
            QStringList quoted, marks;
            // Names and placeholders grow together, so the statement has one mark per column.
            for (const QString& name : fields) {
                quoted << db::quoteIdentifier(name);
                marks << u"?"_s;
            }
            db::Statement st =
                db.prepare(u"insert into "_s + db::quoteIdentifier(db.requireTable(u"CDENIK.DB"_s)) + u" ("_s +
                           quoted.join(u", "_s) + u") values ("_s + marks.join(u", "_s) + u")"_s);
            for (const QVariantList& row : rows) {
                // Parameters are numbered from 1 and the row's values from 0.
                for (int i = 0; i < row.size(); ++i)
                    st.bind(i + 1, row.at(i));
                st.exec();
                st.reset();
            }
            // The commit belongs to the measured time, because that is where the engine makes the
            // rows durable.
            tx.commit();
        }
        floor = Seconds(f);
    }
    state.counters["lines"] = double(lines);
    // These counters are the figures to compare. The benchmark's own time covers the whole
    // iteration, with both maintenance runs, the reading, the deleting and the floor.
    state.counters["repost_s"] = repost;
    state.counters["post_steps_s"] = post;
    state.counters["turnover_recount_s"] = turnovers;
    state.counters["recount_steps_s"] = recount;
    state.counters["floor_s"] = floor;
    // A floor of 0 would divide by zero, so the ratio is then given as 0. With 30 s of re-posting
    // over a 5 s floor it is 6.
    state.counters["ratio"] = floor > 0 ? repost / floor : 0;
    state.counters["ratio_post_steps"] = floor > 0 ? post / floor : 0;
}

void RepostSqlite(benchmark::State& state) { Repost(state, Engine::Sqlite); }
void RepostPostgres(benchmark::State& state) { Repost(state, Engine::Postgres); }

}  // namespace

// The argument is the number of invoices, read through state.range(0); Postgres gets a tenth of
// it. Without the fixed iteration count the library would choose one itself.
BENCHMARK(RepostSqlite)->Arg(100000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(RepostPostgres)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

// The benchmarks register themselves.
int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, [] {});
}
