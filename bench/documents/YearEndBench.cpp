// The year-end closing of a double-entry company (the chart as at D, the
// closing journal, the opening internal documents, the payments of the
// closed period moved to the earlier-period fields, the documents of the
// closed period removed with their journal lines, the receivables walked)
// against plain SQL doing the same row work in one transaction on a twin
// company, on 100,000 and 1,000,000 journal lines.
#include "documents/data/DataModC.h"

#include "bench/BenchCompany.h"
#include "bench/ledger/BenchChart.h"
#include "bench/ledger/BenchJournal.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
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
using pelorn::bench::Engine;

namespace {

using bench::benchServer;

// The closing date: three quarters of the journal lie in the closed period.
const QDate kD(2008, 9, 30);

QString Name(const QString& name) { return db::quoteIdentifier(name); }

// A double-entry company: the chart of 500 accounts, the journal of the
// ledger benchmark's builder with every line an internal document of its
// own (series "ID"), every 100th line paying one of 1,000 receivables, the
// company accounts of the closing set.
struct Company : bench::TBenchCompany {
    Company(Engine engine, int rows, const QString& name)
    {
        OpenLocal(u"PelornLL"_s + name);
        OpenShared(engine, u"PelornLS"_s + name,
                   u"pelorn_bench_yearend_%1_%2_%3"_s.arg(QCoreApplication::applicationPid()).arg(rows).arg(name));
        tables::MakeTablesL(*shared);
        tables::MakeTablesC(*shared);
        bench::fillChart(*shared);
        bench::fillJournal(*shared, rows);
        db::Database& db = *shared;
        const QString denik = Name(db.requireTable(u"CDENIK.DB"_s));
        const QString intDokl = Name(db.requireTable(u"CINTDOKL.DB"_s));
        db::Transaction tx = db.begin();
        db.exec(u"update %1 set %2 = 'PR' where coalesce(%2, '') = ''"_s.arg(denik, Name(u"Druh"_s)));
        db.exec(
            u"update %1 set %2 = ?, %3 = 'P', %4 = 'FV', %5 = cast(cast(%6 as integer) % 1000 as text) "
            "where cast(%6 as integer) % 100 = 0"_s.arg(denik, Name(u"Uhrada"_s), Name(u"SmerPlatby"_s),
                                                        Name(u"DoklSRada"_s), Name(u"DoklSCislo"_s),
                                                        Name(u"DoklCislo"_s)),
            {true});
        db.exec(
            u"insert into %1 (%2, %3, %4, %5, %6, %7, %8, %9, %10) select %2, %3, %4, %5, %6, %7, %11, ?, "
            "'A' from %12"_s
                .arg(intDokl, Name(u"DoklRada"_s), Name(u"DoklCislo"_s), Name(u"KdyUcPripad"_s), Name(u"Druh"_s),
                     Name(u"UcetMD"_s), Name(u"UcetD"_s), Name(u"Castka"_s), Name(u"ZpracovatDPH"_s),
                     Name(u"Uctovano"_s))
                .arg(Name(u"Celkem"_s), denik),
            {false});
        for (const char* druh : {"PR", "PS"})
            db.exec(db::SqlBuilder::insert(db.requireTable(u"LDRUHY.DB"_s), {u"Druh"_s, u"Nazev"_s, u"SmerPlatby"_s},
                                           {QString::fromLatin1(druh), QString::fromLatin1(druh), u"P"_s}));
        db.exec(db::SqlBuilder::insert(db.requireTable(u"LDOKLADY.DB"_s), {u"Rada"_s, u"Agenda"_s, u"Mena"_s},
                                       {u"ID"_s, u"ID"_s, u"CZK"_s}));
        db::Statement st = db.prepare(
            u"insert into %1 (%2, %3, %4, %5, %6, %7, %8, %9, %10, %11) values ('FV', ?, ?, 'PZ', 'P', 'CZK', "
            "100000, 100000, 'A', ?)"_s
                .arg(Name(db.requireTable(u"CPZ.DB"_s)), Name(u"DoklSRada"_s), Name(u"DoklSCislo"_s),
                     Name(u"DokladS"_s), Name(u"Agenda"_s), Name(u"SmerPlatby"_s), Name(u"Mena"_s), Name(u"Celkem"_s),
                     Name(u"CelkemVlastni"_s), Name(u"ZpusobUctovani"_s))
                .arg(Name(u"KdyUcPripad"_s)));
        for (int i = 0; i < 1000; ++i) {
            st.bind(1, QString::number(i));
            st.bind(2, u"FV"_s + QString::number(i));
            st.bind(3, QDate(2008, 1, 1).addDays(i % 360));
            st.exec();
            st.reset();
        }
        tx.commit();
        if (engine == Engine::Postgres)
            bench::analyzeOwnTables(db);
    }

    ~Company() {}
};

// The ledger and the documents modules open on a company, with the right
// of the company settings.
struct Modules {
    std::unique_ptr<data::TBoFirma> firma;
    std::unique_ptr<ledger::TdmL> dmL;
    std::unique_ptr<documents::TdmC> dmC;

    explicit Modules(Company& c)
    {
        firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
        data::SetCurrentFirma(firma.get());
        data::CurrentUser->SetFirmaAccess(firma->ID(), true);
        for (int firmaId : {data::FirmaAll, firma->ID()})
            data::CurrentUser->SetRight(firmaId, data::EntityNastaveniFirmy, true, data::RightZmenit);
        QString error;
        dmL = std::make_unique<ledger::TdmL>();
        dmL->OpenData(c.local.get(), c.shared.get(), false, error);
        dmL->SetFirmaKind(u"P"_s);
        c.shared->exec(db::SqlBuilder::update(c.shared->requireTable(u"LFIRMA.DB"_s),
                                              {u"DruhPS"_s, u"Mena"_s, u"UcetKonecnyRozvazny"_s,
                                               u"UcetPocatecniRozvazny"_s, u"UcetZiskuAZtrat"_s, u"UcetHV"_s},
                                              {u"PS"_s, u"CZK"_s, u"199001"_s, u"199002"_s, u"199003"_s, u"199004"_s}));
        dmL->taFirma.Refresh();
        dmC = std::make_unique<documents::TdmC>();
        dmC->OpenData(c.local.get(), c.shared.get(), false, error);
    }

    ~Modules()
    {
        dmC.reset();
        dmL.reset();
        data::SetCurrentFirma(nullptr);
    }
};

double Seconds(const QElapsedTimer& t) { return double(t.nsecsElapsed()) / 1e9; }

// The floor: the closing's row work by plain SQL in one transaction.
void PlainClosing(db::Database& db)
{
    const QString denik = Name(db.requireTable(u"CDENIK.DB"_s));
    const QString intDokl = Name(db.requireTable(u"CINTDOKL.DB"_s));
    const QString pz = Name(db.requireTable(u"CPZ.DB"_s));
    db::Transaction tx = db.begin();
    // The chart as at D, both sides.
    struct TBalance {
        QString Ucet;
        double Balance = 0;
    };
    std::vector<TBalance> chart;
    for (const QString& side : {u"UcetMD"_s, u"UcetD"_s}) {
        db::Statement st = db.prepare(u"select %1, sum(%2) from %3 where %4 <= ? group by %1"_s.arg(
            Name(side), Name(u"Celkem"_s), denik, Name(u"KdyUcPripad"_s)));
        st.bind(1, kD);
        while (st.next())
            chart.push_back({st.text(0), side == u"UcetMD"_s ? st.real(1) : -st.real(1)});
    }
    // The payments of the closed period into the earlier-period fields, by
    // one update from their grouped sums.
    db.exec(
        u"update %1 set %2 = coalesce(%1.%2, 0) + g.s, %3 = coalesce(%1.%3, 0) - g.s from (select %4 r, %5 c, "
        "sum(%6) s from %7 where %8 = ? and %9 <= ? group by %4, %5) g where %1.%4 = g.r and %1.%5 = g.c"_s.arg(
            pz, Name(u"UhrazenoDrive"_s), Name(u"Uhrazeno"_s), Name(u"DoklSRada"_s), Name(u"DoklSCislo"_s),
            Name(u"Celkem"_s), denik, Name(u"Uhrada"_s), Name(u"KdyUcPripad"_s)),
        {true, kD});
    // The closed period's documents and their journal lines.
    db.exec(u"delete from %1 where exists (select 1 from %2 h where h.%3 = %1.%3 and h.%4 = %1.%4 and h.%5 <= ?)"_s.arg(
                denik, intDokl, Name(u"DoklRada"_s), Name(u"DoklCislo"_s), Name(u"KdyUcPripad"_s)),
            {kD});
    db.exec(u"delete from %1 where %2 <= ?"_s.arg(intDokl, Name(u"KdyUcPripad"_s)), {kD});
    // The opening rows: two closing lines and an opening document per
    // account with a balance.
    int n = 0;
    for (const TBalance& b : chart) {
        if (b.Balance == 0)
            continue;
        for (int k = 0; k < 2; ++k)
            db.exec(
                db::SqlBuilder::insert(db.requireTable(u"CDENIKZO.DB"_s),
                                       {u"Poradi"_s, u"KdyUcPripad"_s, u"Text"_s, u"UcetMD"_s, u"UcetD"_s, u"Celkem"_s},
                                       {++n, kD, u"Uzavření"_s, b.Ucet, u"199001"_s, b.Balance}));
        db.exec(db::SqlBuilder::insert(
            db.requireTable(u"CINTDOKL.DB"_s),
            {u"DoklRada"_s, u"DoklCislo"_s, u"KdyUcPripad"_s, u"Druh"_s, u"UcetMD"_s, u"Castka"_s},
            {u"ID"_s, u"0%1"_s.arg(n), kD.addDays(1), u"PS"_s, b.Ucet, b.Balance}));
    }
    tx.commit();
}

// One run: the closing through the documents module on one company, the
// floor on its twin.
void YearEnd(benchmark::State& state, Engine engine)
{
    if (engine == Engine::Postgres && benchServer().isEmpty()) {
        state.SkipWithError("PELORN_TEST_PG is not set");
        return;
    }
    const int rows = int(state.range(0));
    double closing = 0, floor = 0;
    for (auto _ : state) {
        {
            Company company(engine, rows, u"c"_s);
            Modules modules(company);
            QString error;
            QElapsedTimer t;
            t.start();
            const auto result = modules.dmC->YearEndClosing(u"ID"_s, kD, error);
            closing = Seconds(t);
            if (result != documents::TdmC::TMaintResult::Done)
                state.SkipWithError(error.toStdString().c_str());
        }
        Company twin(engine, rows, u"f"_s);
        QElapsedTimer t;
        t.start();
        PlainClosing(*twin.shared);
        floor = Seconds(t);
    }
    state.counters["closing_s"] = closing;
    state.counters["floor_s"] = floor;
    state.counters["ratio"] = floor > 0 ? closing / floor : 0;
}

void YearEndSqlite(benchmark::State& state) { YearEnd(state, Engine::Sqlite); }
void YearEndPostgres(benchmark::State& state) { YearEnd(state, Engine::Postgres); }

}  // namespace

BENCHMARK(YearEndSqlite)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(YearEndPostgres)->Arg(100000)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond);

// The benchmarks register themselves.
int main(int argc, char** argv)
{
    return bench::RunBenchmarks(argc, argv, [] {});
}
