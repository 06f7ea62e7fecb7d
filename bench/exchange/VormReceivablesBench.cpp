// The conversion of the other older product's receivables and payables:
// 100,000 records of its POHLZAV (designations of the company's series,
// every tenth one numbered in "opz", partners of the address book, kinds of
// both directions, every other one with a VAT date) read from the old FAND
// file through the module's step in one unit of work, each record in its
// own record unit, against plain SQL inserting the same rows of the
// receivables and payables in one transaction.
#include "bench/BenchCompany.h"
#include "bench/exchange/ConversionBenchSupport.h"
#include "data/DataModG.h"
#include "data/DataModLsys.h"
#include "data/QDbFirma.h"
#include "data/QGConversionRun.h"
#include "data/QGRegisters.h"
#include "data/tables/MakeTables.h"
#include "exchange/conversion/modules/OldFilesSupport.h"
#include "exchange/conversion/modules/QCnvCImport.h"
#include "foundation/fand/QGFandCatalog.h"
#include "ledger/data/DataModL.h"
#include "platform/db/Database.h"
#include "platform/db/SavepointJournal.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Transaction.h"

#include <QDir>

#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace pelorn;
using namespace pelorn::exchange::conversion::test;
using namespace Qt::Literals::StringLiterals;
using pelorn::bench::Engine;

namespace {

// The order of the fields is shared by three places: the declared layout, the old file and the 15
// values of each record built in company(). Only the texts carry a width, and the values made here
// must fit it; the designation has 30 characters to itself.
const TLayout kPohlzav = {{u"DatumVyst", 'D'}, {u"DatumSpl", 'D'}, {u"Datum", 'D'},    {u"Doklad", 'A', 30},
                          {u"Text", 'A', 20},  {u"Druh", 'A', 5},  {u"Firma", 'A', 5}, {u"Vykon", 'A', 5},
                          {u"Celkem", 'R'},    {u"DatumDPH", 'D'}, {u"BezDaneZ", 'R'}, {u"DphZ", 'R'},
                          {u"BezDaneS", 'R'},  {u"DphS", 'R'},     {u"BezDane0", 'R'}};
// The address book holds partners F0 to F199 and the records pick theirs by i % kPartners, so a
// reference always finds its partner.
constexpr int kPartners = 200;

// Record i: its old designation and what the step makes of it.
struct TBenchReceivable {
    // The old file gets doklad, druh, firma and the VAT date; rada and cislo are the series and
    // number expected from the step, which the plain SQL side writes directly.
    QString doklad, rada, cislo, druh, firma;
    bool vat = false;
};
// Depends on nothing but i, so the old file and the plain SQL rows can be made apart and still
// agree. Record 10 gives "F/100010", series "F", number "/100010", kind PR, partner F10 and a VAT
// date; record 19 gives "5000019", series "opz", number "0002", kind NA, partner F19 and none.
TBenchReceivable ReceivableOf(int i)
{
    TBenchReceivable r;
    // Records 9, 19, 29 and so on carry a bare number that starts with none of the company's
    // series. Their new numbers run without a gap from "0001", as i / 10 + 1 counts just these
    // records. The padding does not cut, so record 99999 gets the five digits of 10000.
    if (i % 10 == 9) {
        r.doklad = QString::number(5000000 + i);
        r.rada = u"opz"_s;
        r.cislo = QString::number(i / 10 + 1).rightJustified(4, u'0');
    } else {
        // The designation starts with the series "F" that the setup creates, and the slash stays
        // with the number, so that series and number put together give the old text again.
        r.doklad = u"F/"_s + QString::number(100000 + i);
        r.rada = u"F"_s;
        r.cislo = u"/"_s + QString::number(100000 + i);
    }
    r.druh = i % 2 ? u"NA"_s : u"PR"_s;
    // Every third record has the code "00000", which stands for no partner: the plain SQL side
    // leaves out the partner's columns for it.
    r.firma = i % 3 == 0 ? u"00000"_s : u"F"_s + QString::number(i % kPartners);
    // The same even records are of kind PR, so a VAT date occurs only with that kind. Changing one
    // of the two rules changes which combinations are measured.
    r.vat = i % 2 == 0;
    return r;
}

// The order of the members is the order of release reversed: dmL goes first, then dmLsys, then the
// old installation, and the databases of the base last. Moving a member would change that.
struct Company : bench::TBenchCompany {
    bench::TOldInstallation old;
    std::unique_ptr<data::TdmLsys> dmLsys;
    std::unique_ptr<ledger::TdmL> dmL;
};

// One company per engine for the whole process, shared by both benchmarks, as building it means
// writing the whole old file.
std::map<Engine, std::unique_ptr<Company>>& companies()
{
    static std::map<Engine, std::unique_ptr<Company>> c;
    return c;
}

// The values stand in the order of kPartnerFields. The plain SQL side also reads them by position,
// for example at(10) for the bank account, so a value put in between would shift its columns
// without any error from the compiler.
QVariantList PartnerValues(int p)
{
    return {u"F"_s + QString::number(p),
            u"Odběratel %1"_s.arg(p),
            u"Jan"_s,
            u"Novák"_s,
            u"Dlouhá %1"_s.arg(p),
            u"Brno"_s,
            u"60200"_s,
            QString(),
            QString::number(10000000 + p),
            u"CZ"_s + QString::number(10000000 + p),
            QString::number(1000000 + p),
            u"0800"_s,
            QString()};
}
const QStringList kPartnerFields = {u"Firma"_s,  u"Nazev"_s,    u"KrestniJmeno"_s, u"Prijmeni"_s, u"Ulice"_s,
                                    u"Misto"_s,  u"PSC"_s,      u"Stat"_s,         u"ICO"_s,      u"DIC"_s,
                                    u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s};

// Builds the engine's company at the first call and returns the same one later. The old file is
// written with the n of that first call, so all callers for an engine must pass the same number.
Company& company(Engine engine, int n)
{
    auto& c = companies()[engine];
    if (c)
        return *c;
    c = std::make_unique<Company>();
    c->old.Open(c->dir.path(), true);
    c->OpenLocal(u"PelornLL"_s);
    const QString schema = bench::ProcessSchema(u"vormreceivables"_s);
    // Clears away a schema of this name that the server may still hold, so that the tables are
    // made in an empty one.
    if (engine == Engine::Postgres)
        bench::DropServerSchema(schema);
    c->OpenShared(engine, u"PelornLS"_s, schema);
    db::Database& s = *c->shared;
    tables::MakeTablesL(s);
    tables::MakeTablesC(s);
    // The series "opz" is left out on purpose of this list: Reset() deletes it before each pass,
    // so a row for it would not survive to the first one.
    for (const auto& [rada, agenda] : {std::pair{"F", "VF"}, std::pair{"P1", "P"}, std::pair{"B1", "B"}})
        s.exec(db::SqlBuilder::insert(s.requireTable(u"LDOKLADY.DB"_s),
                                      {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s},
                                      {QString::fromLatin1(rada), u"Řada"_s, u"0001"_s, QString::fromLatin1(agenda)}));
    // The two kinds that the records use, one for each direction of payment: PR with "P" and NA
    // with "V". The plain SQL side writes the same letters into SmerPlatby.
    s.exec(db::SqlBuilder::insert(s.requireTable(u"LDRUHY.DB"_s), {u"Druh"_s, u"SmerPlatby"_s, u"Sloupec"_s},
                                  {u"PR"_s, u"P"_s, u"11"_s}));
    s.exec(db::SqlBuilder::insert(s.requireTable(u"LDRUHY.DB"_s), {u"Druh"_s, u"SmerPlatby"_s, u"Sloupec"_s},
                                  {u"NA"_s, u"V"_s, u"12"_s}));
    for (int p = 0; p < kPartners; ++p)
        s.exec(db::SqlBuilder::insert(s.requireTable(u"LADRESY.DB"_s), kPartnerFields, PartnerValues(p)));
    QString error;
    c->dmLsys = std::make_unique<data::TdmLsys>();
    c->dmLsys->OpenData(c->local.get(), c->shared.get(), false, error);
    c->dmL = std::make_unique<ledger::TdmL>();
    c->dmL->OpenData(c->local.get(), c->shared.get(), false, error);
    c->dmL->SetFirmaKind(u"P"_s);
    // This goes to the database past the module's already open table, which is why taFirma is
    // refreshed right after it.
    s.exec(db::SqlBuilder::update(s.requireTable(u"LFIRMA.DB"_s), {u"Mena"_s, u"ImplZpusobUctovani"_s},
                                  {u"CZK"_s, u"A"_s}));
    c->dmL->taFirma.Refresh();
    exchange::conversion::InstallDocumentsConversion();

    // The old company: the layout, the catalog and the file.
    c->old.Declare(u"Vorm2005"_s, u"POHLZAV"_s, kPohlzav);
    bench::WriteCatalog(c->dir.path(), data::TConversionSource::Vorm, {"POHLZAV"});
    std::vector<QVariantList> records;
    records.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        const TBenchReceivable r = ReceivableOf(i);
        // The day stays between 1 and 28 so that it exists in every month, February included.
        // Record 13 gives 14 February 2008. InsertReceivablesSql() repeats the same formula, and
        // the two must stay equal.
        const QDate date(2008, 1 + i % 12, 1 + i % 28);
        // The amounts are the same in each record, 1000 + 210 = 1210, and only the VAT date
        // differs: it is a null value for the odd records.
        records.push_back({date, date.addDays(14), date, r.doklad, u"Faktura"_s, r.druh, r.firma, u"V1"_s, 1210.0,
                           r.vat ? QVariant(date) : QVariant(), 1000.0, 210.0, 0.0, 0.0, 0.0});
    }
    bench::WriteOldFile(c->dir.filePath(u"FIRMA1/POHLZAV.DAT"_s), kPohlzav, records);
    return *c;
}

// Empties the receivables and puts the series "opz" and its next number
// back as they were before the step.
void Reset(db::Database& s)
{
    // All receivables go, but of the series only "opz", since the others belong to the setup and
    // are not written again.
    s.exec(db::SqlBuilder::remove(s.requireTable(u"CPZ.DB"_s)));
    s.exec(db::SqlBuilder::remove(s.requireTable(u"LDOKLADY.DB"_s), db::SqlBuilder::equals({u"Rada"_s}, {u"opz"_s})));
}

// The step in the company's unit of work, as the conversion runs it: the
// module's entry for the other product over a catalog that names only
// POHLZAV (its other steps find no file and are skipped).
void ConvertReceivables(benchmark::State& state, Engine engine)
{
    const int n = int(state.range(0));
    Company& c = *bench::MakeOrSkip(state, [&] { return &company(engine, n); });
    db::Database& s = *c.shared;
    data::TConversionRun run = bench::ConversionRun(data::TConversionSource::Vorm, c.dir.path(), c.dir.path(), s);
    // Looked up once, outside the measured time, by the module's name and the old product; the
    // loop then only calls it.
    const data::TConversionEntry entry = data::ConversionEntryOf(u"CDATA"_s, data::TConversionSource::Vorm);
    // The entry works with the open company's ledger module, which is this
    // company's while it runs (the process keeps a company per engine).
    ledger::TdmL* const openLedger = std::exchange(ledger::dmL, c.dmL.get());
    for (auto _ : state) {
        state.PauseTiming();
        Reset(s);
        run.StartCompany();
        state.ResumeTiming();
        // The transaction is declared last and so ends first, while the journals' setting and the
        // active run still hold.
        data::TActiveConversionRun active(run);
        const db::SavepointJournalsInMemory journals(s);
        db::Transaction tx(s);
        entry(*c.dmL, run);
        tx.commit();
        if (run.Failed()) {
            const std::string reason = run.FailureReason().toStdString();
            state.SkipWithError(reason.c_str());
        }
    }
    // Gives the global pointer its former value, so that it does not go on pointing to this
    // engine's company when the other engine's is used or the map is emptied.
    ledger::dmL = openLedger;
    state.counters["receivables"] = double(s.rowCount(s.requireTable(u"CPZ.DB"_s)));
    state.SetItemsProcessed(state.iterations() * n);
}

// The floor: the same rows by plain SQL in one transaction, the partners'
// values known beforehand.
void InsertReceivablesSql(benchmark::State& state, Engine engine)
{
    const int n = int(state.range(0));
    Company& c = *bench::MakeOrSkip(state, [&] { return &company(engine, n); });
    db::Database& s = *c.shared;
    const QString cpz = s.requireTable(u"CPZ.DB"_s);
    for (auto _ : state) {
        state.PauseTiming();
        Reset(s);
        state.ResumeTiming();
        db::Transaction tx(s);
        for (int i = 0; i < n; ++i) {
            const TBenchReceivable r = ReceivableOf(i);
            // A QDateTime made of a valid date and an empty time stands at midnight, so these
            // columns hold the bare day.
            const QDateTime date(QDate(2008, 1 + i % 12, 1 + i % 28), QTime());
            const bool receipt = r.druh == u"PR"_s;
            // The row is put together in parts because its columns depend on the record: 29 are
            // always there, a partner adds 12 and a VAT date 9. Each part must append as many
            // values as names, since the two lists are paired by position. Columns left out are
            // not mentioned in the insert at all.
            QStringList fields{u"KdyVystaveno"_s, u"KdyUcPripad"_s, u"DatumSpl"_s, u"DoklSRada"_s, u"DoklSCislo"_s,
                               u"DokladS"_s,      u"Poznamka"_s,    u"Text"_s,     u"Druh"_s};
            // The designation joins series and number: "F" + "/100010" gives the old text back,
            // while a numbered record becomes "opz0002" and only Poznamka still holds its old
            // number.
            QVariantList values{date,         date,  date.addDays(14), r.rada, r.cislo, r.rada + r.cislo, r.doklad,
                                u"Faktura"_s, r.druh};
            if (r.firma != u"00000"_s) {
                // The same remainder as in ReceivableOf(), so the copied name, address and account
                // belong to the partner whose code is in r.firma.
                const QVariantList p = PartnerValues(i % kPartners);
                fields << u"Firma"_s << u"BaUcet"_s << u"KodBanky"_s << u"SpecSym"_s << u"FirmaNazev"_s
                       << u"FirmaJmeno"_s << u"FirmaUlice"_s << u"FirmaMisto"_s << u"FirmaPSC"_s << u"FirmaStat"_s
                       << u"FirmaICO"_s << u"FirmaDIC"_s;
                values << r.firma << p.at(10) << p.at(11) << p.at(12) << p.at(1) << u"Jan Novák"_s << p.at(4) << p.at(5)
                       << p.at(6) << p.at(7) << p.at(8) << p.at(9);
            }
            fields << u"Vykon"_s << u"Celkem"_s << u"CelkemVlastni"_s;
            values << u"V1"_s << 1210.0 << 1210.0;
            if (r.vat) {
                fields << u"DatumDPH"_s << u"ESazbaDPHz"_s << u"ESazbaDPHs"_s << u"TypDPH"_s << u"ZaklDPHz"_s
                       << u"DPHz"_s << u"ZaklDPHs"_s << u"DPHs"_s << u"BezDane"_s;
                values << date << 19.0 << 9.0 << (receipt ? u"U"_s : u"P"_s) << 1000.0 << 210.0 << 0.0 << 0.0 << 0.0;
            }
            fields << u"SmerPlatby"_s << u"VarSym"_s << u"KonSym"_s << u"ZpracovatDPH"_s << u"ZpusobUctovani"_s
                   << u"Mena"_s << u"Kurz"_s << u"KurzMn"_s << u"Agenda"_s << u"Stornovano"_s << u"DovozVyvoz"_s
                   << u"Zalohy"_s << u"ZalohyVlastni"_s << u"Uhrazeno"_s << u"UhrazVlastni"_s << u"UID"_s
                   << u"Zmeneno"_s;
            // Only a receipt carries its number as VarSym; a payment gets an empty text there.
            values << (receipt ? u"P"_s : u"V"_s) << (receipt ? r.cislo : QString()) << QString() << r.vat << u"A"_s
                   << u"CZK"_s << 1.0 << 1 << u"PZ"_s << false << false << 0.0 << 0.0 << 0.0 << 0.0 << 1
                   << QDateTime::currentDateTime();
            // One statement is queued per record, and its text takes one of four shapes, by
            // whether there is a partner and a VAT date.
            s.queue(db::SqlBuilder::insert(cpz, fields, values));
        }
        tx.commit();
    }
    state.counters["receivables"] = double(s.rowCount(cpz));
    state.SetItemsProcessed(state.iterations() * n);
}

void registerAll(Engine engine)
{
    const QString suffix = engine == Engine::Postgres ? u"Postgres"_s : QString();
    auto add = [&](const char* name, void (*fn)(benchmark::State&, Engine)) {
        return benchmark::RegisterBenchmark((QLatin1String(name) + suffix).toUtf8().constData(), fn, engine);
    };
    // An unset, unreadable or negative variable gives the default of 100,000.
    const int n =
        qEnvironmentVariableIntValue("PELORN_BENCH_PZ") > 0 ? qEnvironmentVariableIntValue("PELORN_BENCH_PZ") : 100000;
    // Both benchmarks get the same n, as the company built for the first one serves the second
    // too.
    add("ConvertVormReceivables", ConvertReceivables)->Arg(n)->Iterations(1)->Unit(benchmark::kMillisecond);
    add("InsertVormReceivablesSql", InsertReceivablesSql)->Arg(n)->Iterations(1)->Unit(benchmark::kMillisecond);
}

}  // namespace

int main(int argc, char** argv)
{
    // Emptying the map releases the companies before the program's statics are destroyed.
    return bench::RunBenchmarks(argc, argv, registerAll, [] { companies().clear(); });
}
