// The import of an ABO statement file through the bank statement rules
// against plain SQL inserting the same resulting rows, and the ABO and the
// ČSOB XML readers alone.
#include "documents/bankfiles/HBStatementRows.h"
#include "documents/data/DataModC.h"
#include "documents/homebanking/QCHBImport.h"

#include "bench/documents/BankBenchSupport.h"
#include "bench/ledger/BenchChart.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/DataModLsys.h"
#include "data/QDbFirma.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FStrUtils.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/DbMaintenance.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>

#include <map>
#include <memory>

using namespace pelorn;
using namespace Qt::Literals::StringLiterals;
using pelorn::bench::benchServer;
using pelorn::bench::Engine;
using pelorn::bench::Insert;

namespace {

constexpr int kReceivables = bench::kBankReceivables;
constexpr int kItemsPerStatement = 250;

class SilentBoxes : public TMsgBoxHandler {
public:
    int Show(const QString&, const QString&, int flags) override
    {
        ++shown;
        return MsgBoxDefaultButton(flags);
    }
    void BringToFront() override {}
    int shown = 0;
};

class SilentUi : public documents::homebanking::THBImportUi {
public:
    QStringList ChooseFiles(const QString&, const QString&) override { return {}; }
    bool ConfirmReimport(const QString&) override { return false; }
    void Error(const QString&) override {}
    void Info(const QString&) override {}
};

// A double-entry company with the chart of 500 accounts, the statement
// series "BU" of the own account 1234567890 read as ABO, the series "BS" of
// the floor and 10,000 open receivables of 1,210 each with the variable
// symbols 8000001 to 8010000.
struct Company : bench::TBankCompany {};

std::map<Engine, std::unique_ptr<Company>>& companies()
{
    static std::map<Engine, std::unique_ptr<Company>> c;
    return c;
}

Company& company(Engine engine)
{
    auto& c = companies()[engine];
    if (c)
        return *c;
    c = std::make_unique<Company>();
    c->OpenLocal(u"PelornLL"_s);
    c->OpenShared(engine, u"PelornLS"_s, bench::ProcessSchema(u"homebanking"_s));
    c->FillStatementCompany(u"08001"_s);
    Insert(*c->shared, u"LFIRMAUC.DB"_s,
           {u"NazevUctu"_s, u"BaUcet"_s, u"KodBanky"_s, u"PouzivaHB"_s, u"FormatHB"_s, u"DoklRada"_s},
           {u"BU"_s, u"1234567890"_s, u"0300"_s, true, u"ABO"_s, u"BU"_s});
    c->OpenModules({1010, 1020, 1050, 1070});
    return *c;
}

// An ABO file of N movement lines in statements of 250: every third pays
// a receivable by its variable symbol, the others are incoming payments
// without a symbol. Each statement's 074 states its balances and
// turnovers, which its items reconcile.
QByteArray AboFile(int n)
{
    QString text;
    const QString own = u"0000001234567890"_s;
    const auto figure = [](qint64 hundredths, QChar sign) {
        return PadLeftZeros(QString::number(hundredths), 14) + sign;
    };
    for (int first = 0; first < n; first += kItemsPerStatement) {
        const int statement = first / kItemsPerStatement + 1;
        QString items;
        qint64 credit = 0;
        for (int i = first; i < std::min(n, first + kItemsPerStatement); ++i) {
            const QString vs = i % 3 == 0 ? QString::number(8000001 + (i / 3) % kReceivables) : QString();
            const qint64 hundredths = i % 3 == 0 ? 121000 : 10000;
            credit += hundredths;
            QString line = (u"075"_s + own + u"0000000987654321"_s).leftJustified(48, u' ') +
                           PadLeftZeros(QString::number(hundredths), 12) + u"2"_s + PadLeftZeros(vs, 10);
            line = line.leftJustified(73, u' ') + u"0100"_s + u"0308"_s + PadLeftZeros(QString(), 10);
            line = line.leftJustified(97, u' ') + u"Platba %1"_s.arg(i).leftJustified(20, u' ');
            line = line.leftJustified(117, u' ') + u"00203"_s + u"240308"_s;
            items += line + u"\r\n"_s;
        }
        text += u"074"_s + own + u"Firma"_s.leftJustified(20, u' ') + u"240308"_s + figure(0, u'+') +
                figure(credit, u'+') + figure(0, u'0') + figure(credit, u'0') +
                PadLeftZeros(QString::number(statement % 1000), 3) + u"250308"_s + u"\r\n"_s + items;
    }
    return EncodeWindows1250(text);
}

// What a run of the import or of the floor wrote into its series taken
// away again, and the receivables unpaid: a repeated run (repetitions)
// meets the company as the first one did, not its own statement numbers.
void ClearSeries(Company& c, const QString& rada)
{
    db::Database& s = *c.shared;
    db::Transaction tx(s);
    for (const QString& table : {u"CBANKA.DB"_s, u"CBANKAP.DB"_s, u"CDENIK.DB"_s})
        s.exec(u"delete from %1 where \"DoklRada\" = ?"_s.arg(db::quoteIdentifier(s.requireTable(table))), {rada});
    s.exec(
        u"update %1 set \"Uhrazeno\" = 0, \"UhrazVlastni\" = 0, \"DatumPrvniUhrady\" = null, "
        "\"DatumPoslUhrady\" = null, \"StavUhrad\" = null"_s.arg(db::quoteIdentifier(s.requireTable(u"CPZ.DB"_s))));
    s.exec(u"update %1 set \"PristiCislo\" = '08001' where \"Rada\" = ?"_s.arg(
               db::quoteIdentifier(s.requireTable(u"LDOKLADY.DB"_s))),
           {rada});
    tx.commit();
    // A working company's server vacuums the rows a clearing leaves dead
    // in the background; repetitions that follow each other at once give
    // it no time to, and every run would read the dead rows of all the
    // runs before it. The benchmark vacuums them itself, outside the timing.
    if (s.isServer())
        for (const QString& table : {u"CBANKA.DB"_s, u"CBANKAP.DB"_s, u"CDENIK.DB"_s, u"CPZ.DB"_s, u"LDOKLADY.DB"_s})
            db::compactTable(s, table);
}

void Import(benchmark::State& state, Engine engine)
{
    Company& c = company(engine);
    const QByteArray file = AboFile(int(state.range(0)));
    SilentBoxes boxes;
    TMsgBoxHandler* previous = SetMsgBoxHandler(&boxes);
    SilentUi ui;
    documents::homebanking::THBImport import(*c.dmC, ui);
    documents::homebanking::THBSeriesSettings settings;
    import.GetRadaHBSettings(u"BU"_s, settings);
    for (auto _ : state) {
        state.PauseTiming();
        ClearSeries(c, u"BU"_s);
        c.dmL->taDoklRady.Refresh();
        state.ResumeTiming();
        QString message;
        if (!import.ProcessHBFile(file, u"bench.gpc"_s, settings, message))
            state.SkipWithError(message.toUtf8().constData());
    }
    SetMsgBoxHandler(previous);
    state.counters["boxes"] = boxes.shown;
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The floor: the same headers, items, journal lines of the paying items
// and updates of the paid receivables by plain SQL in one transaction.
void InsertRowsSql(benchmark::State& state, Engine engine)
{
    Company& c = company(engine);
    db::Database& s = *c.shared;
    const int n = int(state.range(0));
    const QString banka = s.requireTable(u"CBANKA.DB"_s), bankap = s.requireTable(u"CBANKAP.DB"_s),
                  denik = s.requireTable(u"CDENIK.DB"_s), pz = s.requireTable(u"CPZ.DB"_s);
    const QDate date(2008, 3, 25);
    for (auto _ : state) {
        state.PauseTiming();
        ClearSeries(c, u"BS"_s);
        state.ResumeTiming();
        db::Transaction tx(s);
        QString cislo;
        for (int i = 0; i < n; ++i) {
            if (i % kItemsPerStatement == 0) {
                cislo = u"S%1"_s.arg(i / kItemsPerStatement + 1);
                s.queue(db::SqlBuilder::insert(
                    banka,
                    {u"Doklad"_s, u"DoklRada"_s, u"DoklCislo"_s, u"KdyVystaveno"_s, u"Poznamka"_s, u"CelkemKredit"_s,
                     u"CelkemDebet"_s, u"PocetPolozek"_s, u"ZaznamPS"_s, u"Kurz"_s, u"KurzMn"_s},
                    {u"BS"_s + cislo, u"BS"_s, cislo, date, u"bench.gpc"_s, 0.0, 0.0, kItemsPerStatement, false, 1.0,
                     1.0}));
            }
            const bool pays = i % 3 == 0;
            const int fv = 1 + (i / 3) % kReceivables;
            const double castka = pays ? 1210.0 : 100.0;
            s.queue(db::SqlBuilder::insert(
                bankap, {u"Klic"_s,         u"DoklRada"_s, u"DoklCislo"_s,     u"BaUcet"_s,         u"KodBanky"_s,
                         u"SmerPlatby"_s,   u"Castka"_s,   u"CastkaVlastni"_s, u"VarSym"_s,         u"KonSym"_s,
                         u"Text"_s,         u"MenaCizi"_s, u"KdyUcPripad"_s,   u"ZpusobUctovani"_s, u"Uctovano"_s,
                         u"ZpracovatDPH"_s, u"DokladS"_s,  u"DoklSRada"_s,     u"DoklSCislo"_s,     u"Druh"_s,
                         u"UcetMD"_s,       u"UcetD"_s},
                {i + 1,
                 u"BS"_s,
                 cislo,
                 u"987654321"_s,
                 u"0100"_s,
                 u"P"_s,
                 castka,
                 castka,
                 pays ? QString::number(8000000 + fv) : QString(),
                 u"0308"_s,
                 u"Platba %1"_s.arg(i),
                 u"Kč"_s,
                 date,
                 pays ? u"A"_s : u"P"_s,
                 pays ? u"A"_s : u"N"_s,
                 false,
                 pays ? u"FV"_s + QString::number(fv) : QString(),
                 pays ? u"FV"_s : QString(),
                 pays ? QString::number(fv) : QString(),
                 pays ? u"PR"_s : QString(),
                 pays ? u"100001"_s : QString(),
                 pays ? u"110001"_s : QString()}));
            if (!pays)
                continue;
            s.queue(db::SqlBuilder::insert(
                denik,
                {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"Agenda"_s,
                 u"Text"_s, u"Druh"_s, u"UcetMD"_s, u"UcetD"_s, u"SmerPlatby"_s, u"Celkem"_s, u"Uhrada"_s,
                 u"DoklSRada"_s, u"DoklSCislo"_s, u"Mesic"_s, u"Rok"_s, u"Zmeneno"_s},
                {u"BS"_s, cislo, i + 1, 0, u"BS"_s + cislo, date, u"B"_s, u"Platba"_s, u"PR"_s, u"100001"_s,
                 u"110001"_s, u"P"_s, castka, true, u"FV"_s, QString::number(fv), 3, 2008,
                 QDateTime::currentDateTime()}));
            s.queue(
                u"update %1 set \"Uhrazeno\" = \"Uhrazeno\" + ?, \"UhrazVlastni\" = \"UhrazVlastni\" + ? where "
                "\"DoklSRada\" = ? and \"DoklSCislo\" = ?"_s.arg(db::quoteIdentifier(pz)),
                {castka, castka, u"FV"_s, QString::number(fv)});
        }
        s.exec(db::SqlBuilder::update(s.requireTable(u"LDOKLADY.DB"_s), {u"PristiCislo"_s}, {u"S999"_s}));
        tx.commit();
    }
    state.SetItemsProcessed(state.iterations() * n);
}

// The reader alone: lines per second.
void ReadAbo(benchmark::State& state)
{
    const QByteArray file = AboFile(int(state.range(0)));
    for (auto _ : state) {
        const documents::bankfiles::THBParseResult r = documents::bankfiles::ParseHBAbo(file, u"1234567890"_s, false);
        benchmark::DoNotOptimize(r.Rows.data());
    }
    const int lines = int(state.range(0)) + (int(state.range(0)) + kItemsPerStatement - 1) / kItemsPerStatement;
    state.counters["lines/s"] =
        benchmark::Counter(double(lines) * double(state.iterations()), benchmark::Counter::kIsRate);
}

// A ČSOB XML statement file of the same movements (statements of 250, every
// third paying by its variable symbol), windows-1250 as the bank writes it.
QByteArray XmlCsobFile(int n)
{
    QString text = u"<?xml version=\"1.0\" encoding=\"windows-1250\"?>\r\n<FINSTA>\r\n"_s;
    for (int i = 0; i < n; ++i) {
        if (i % kItemsPerStatement == 0) {
            if (i > 0)
                text += u"</FINSTA03>\r\n"_s;
            text +=
                u"<FINSTA03>\r\n<S25_CISLO_UCTU>1234567890/0300</S25_CISLO_UCTU>\r\n<S28_CISLO_VYPISU>%1"
                "</S28_CISLO_VYPISU>\r\n<S62_DATUM>25.03.2008</S62_DATUM>\r\n"_s.arg(i / kItemsPerStatement + 1);
        }
        const QString vs = i % 3 == 0 ? QString::number(8000001 + (i / 3) % kReceivables) : QString();
        text +=
            u"<FINSTA05>\r\n<S61_CD_INDIK>C</S61_CD_INDIK>\r\n<S61_CASTKA>%1</S61_CASTKA>\r\n"
            "<PART_ACCNO>987654321</PART_ACCNO>\r\n<PART_BANK_ID>0100</PART_BANK_ID>\r\n"
            "<S86_VARSYMOUR>%2</S86_VARSYMOUR>\r\n<S86_KONSTSYM>0308</S86_KONSTSYM>\r\n"
            "<PART_ACC_ID>Platba %3 – účet</PART_ACC_ID>\r\n<DPROCD>24.03.2008</DPROCD>\r\n"
            "<DOM_ZAHR>DOM</DOM_ZAHR>\r\n</FINSTA05>\r\n"_s.arg(i % 3 == 0 ? u"1210,00"_s : u"100,00"_s, vs)
                .arg(i);
    }
    text += u"</FINSTA03>\r\n</FINSTA>\r\n"_s;
    return EncodeWindows1250(text);
}

// The XML reader alone, movements per second (each movement an element of
// eleven values, against a line of the ABO file).
void ReadXmlCsob(benchmark::State& state)
{
    const QByteArray file = XmlCsobFile(int(state.range(0)));
    std::size_t rows = 0;
    for (auto _ : state) {
        const documents::bankfiles::THBParseResult r = documents::bankfiles::ParseHBXmlCsob(file, u"1234567890"_s);
        rows = r.Rows.size();
        benchmark::DoNotOptimize(r.Rows.data());
    }
    state.counters["rows"] = double(rows);
    state.counters["movements/s"] =
        benchmark::Counter(double(state.range(0)) * double(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["bytes"] = double(file.size());
}

void registerAll(Engine engine)
{
    const QString suffix = engine == Engine::Postgres ? u"Postgres"_s : QString();
    auto add = [&](const char* name, void (*fn)(benchmark::State&, Engine)) {
        return benchmark::RegisterBenchmark((QLatin1String(name) + suffix).toUtf8().constData(), fn, engine);
    };
    const int n = qEnvironmentVariableIntValue("PELORN_BENCH_HB_LINES") > 0
                      ? qEnvironmentVariableIntValue("PELORN_BENCH_HB_LINES")
                      : 100000;
    add("ImportAboStatements", Import)->Arg(n)->Iterations(1)->Unit(benchmark::kMillisecond);
    add("InsertStatementRowsSql", InsertRowsSql)->Arg(n)->Iterations(1)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunBenchmarks(
        argc, argv,
        [](Engine engine) {
            if (engine == Engine::Sqlite) {
                benchmark::RegisterBenchmark("ReadAboFile", ReadAbo)->Arg(100000)->Unit(benchmark::kMillisecond);
                // One small statement (the size of a fuzz input) and a large file.
                benchmark::RegisterBenchmark("ReadXmlCsobFile", ReadXmlCsob)
                    ->Arg(10)
                    ->Arg(100000)
                    ->Unit(benchmark::kMicrosecond);
            }
            registerAll(engine);
        },
        [] { companies().clear(); });
}
