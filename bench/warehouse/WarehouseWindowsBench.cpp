// The stock movements browser, the price-list window and the stock documents
// window on a large company (100,000 items in 10 warehouses, 1,000,000
// movements, 100,000 stock documents) against the same steps on a small one
// (100 items, 1,000 movements, 100 documents): the windows read their tables
// through keyset cursors, so a step must not grow with the tables.
#include "warehouse/forms/QFSCenik.h"
#include "warehouse/forms/QFSklOper.h"
#include "warehouse/registers/QSPohyb.h"
#include "warehouse/registers/QSRegisters.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "foundation/forms/FDBGrids.h"
#include "invoicing/data/DataModS.h"
#include "invoicing/forms/QSFormServices.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QLNavigator.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Transaction.h"
#include "bench/BenchWindows.h"
#include "framework/QAllFormList.h"
#include "framework/QFAbsDbSearch.h"
#include "framework/QFMainLink.h"

#include <QApplication>
#include <QLineEdit>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>
#include <stdexcept>

using namespace pelorn;

namespace {

QString S(const char* text) { return QString::fromUtf8(text); }

using bench::Flush;
using bench::TBenchMain;

// Item k lies in warehouse k % 10 + 1; its name starts with one of three
// Czech words. Every hundredth movement is item 0's, so that it has 1 % of
// all movements (10,000 of a million); the others spread over the items.
QString Sklad(int k) { return QString::asprintf("%05d", k % 10 + 1); }
QString Polozka(int k) { return QString::asprintf("P%06d", k); }
QString Nazev(int k)
{
    static const char* const words[] = {"Šroub", "Čep", "Žárovka"};
    return S(words[k % 3]) + QString::asprintf(" %06d", k);
}

struct Company : bench::TBenchCompany {
    int items = 0, movements = 0;
    std::unique_ptr<data::TBoFirma> firma;
    std::unique_ptr<ledger::TdmL> dmL;
    std::unique_ptr<invoicing::TdmS> dmS;

    ~Company()
    {
        dmS.reset();
        dmL.reset();
        data::SetCurrentFirma(nullptr);
    }
};

void Fill(db::Database& database, int items, int movements)
{
    db::Transaction tx(database);
    for (int w = 1; w <= 10; ++w)
        database.queue(db::SqlBuilder::insert(database.requireTable(S("SSKLADY.DB")), {S("Sklad"), S("Nazev")},
                                              {QString::asprintf("%05d", w), QString::asprintf("Sklad %d", w)}));
    const QString item = db::SqlBuilder::insert(database.requireTable(S("SCENIK.DB")),
                                                {S("Sklad"), S("PolozkaSkladu"), S("Nazev"), S("TypPolozky"),
                                                 S("Jednotka"), S("NakupniCena"), S("ProdejniCena"), S("Mnozstvi")},
                                                QVariantList(8))
                             .sql();
    for (int k = 0; k < items; ++k)
        database.queue(item, {Sklad(k), Polozka(k), Nazev(k), S("Z"), S("ks"), 10.0 + k % 97, 12.0 + k % 97, 5.0});
    const QStringList fields = {S("Klic"),          S("Doklad"),        S("DoklRada"),     S("DoklCislo"),
                                S("KlicPol"),       S("Agenda"),        S("Datum"),        S("Sklad"),
                                S("PolozkaSkladu"), S("Nazev"),         S("Stornovano"),   S("Mnozstvi"),
                                S("Jednotka"),      S("ZaklJednVJedn"), S("SkladovaCena"), S("JednotkovaCena"),
                                S("Celkem"),        S("AktStavSkl"),    S("PorusCasPosl"), S("SmerToku")};
    const QString move =
        db::SqlBuilder::insert(database.requireTable(S("SPOHYBY.DB")), fields, QVariantList(fields.size())).sql();
    // Stock documents, a tenth of the movements' count, in two series;
    // every seventh cancelled and every eleventh in progress, so that the
    // list's rows are styled by their own flags.
    for (const auto& [rada, typ] : {std::pair{S("PRI"), S("N")}, std::pair{S("VYD"), S("R")}})
        database.queue(db::SqlBuilder::insert(database.requireTable(S("LDOKLADY.DB")),
                                              {S("Rada"), S("Nazev"), S("PristiCislo"), S("Agenda"), S("TypDokladu")},
                                              {rada, S("Řada ") + rada, S("1"), S("SO"), typ}));
    const QStringList docFields = {S("DoklSRada"),     S("DoklSCislo"), S("DokladS"),      S("Agenda"),
                                   S("TypDokladu"),    S("Sklad"),      S("KdyUskutUP"),   S("Text"),
                                   S("CelkemVlastni"), S("Stornovano"), S("Rozpracovano"), S("PocetPolozek")};
    const QString doc =
        db::SqlBuilder::insert(database.requireTable(S("SKLOPERH.DB")), docFields, QVariantList(docFields.size()))
            .sql();
    for (int d = 0; d < movements / 10; ++d) {
        const bool receipt = d % 2 == 0;
        const QString rada = receipt ? S("PRI") : S("VYD");
        const QString cislo = QString::asprintf("%07d", d / 2 + 1);
        database.queue(doc, {rada, cislo, rada + cislo, S("SO"), receipt ? S("N") : S("R"), Sklad(d),
                             QDate(2008, 1, 1).addDays(d * 365 / (movements / 10)), S("Doklad %1").arg(d),
                             100.0 + d % 97, d % 7 == 3, d % 11 == 5, 0});
    }
    for (int i = 0; i < movements; ++i) {
        const int k = i % 100 == 0 ? 0 : int((qint64(i) * 7919) % items);
        const QString cislo = QString::asprintf("%07d", i / 10);
        const bool receipt = i % 3 == 0;
        const double mnozstvi = 1.0 + i % 5;
        database.queue(move, {i + 1,
                              S("SV") + cislo,
                              S("SV"),
                              cislo,
                              i % 10 + 1,
                              S("SO"),
                              QDate(2008, 1, 1).addDays(i / 3000),
                              Sklad(k),
                              Polozka(k),
                              Nazev(k),
                              false,
                              receipt ? mnozstvi : -mnozstvi,
                              S("ks"),
                              1.0,
                              10.0 + i % 89,
                              12.0 + i % 89,
                              mnozstvi * (12.0 + i % 89),
                              double(i % 50 - 5),
                              false,
                              receipt ? 1 : -1});
    }
    tx.commit();
}

std::unique_ptr<Company>& current()
{
    static std::unique_ptr<Company> c;
    return c;
}

// The company of that size, made once and kept while the benchmarks of
// that size run.
Company& company(int items, int movements)
{
    auto& c = current();
    if (c && c->items == items && c->movements == movements)
        return *c;
    c.reset();
    c = std::make_unique<Company>();
    c->items = items;
    c->movements = movements;
    db::DatabaseOptions o = bench::CreateOptions();
    o.cacheKiB = 262144;
    c->OpenLocal(S("PelornSL"), o);
    c->OpenShared(bench::Engine::Sqlite, S("PelornSS"), QString(), o);
    tables::MakeTablesL(*c->shared);
    if (!tables::MakeTablesS(*c->shared))
        throw std::runtime_error("bench: tables");
    c->shared->exec(db::SqlBuilder::insert(c->shared->requireTable(S("SPARAMSKL.DB")), {S("Sklad"), S("MetodaSkladu")},
                                           {S("00001"), S("A")}));
    Fill(*c->shared, items, movements);
    c->firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
    c->firma->SetOznaceni(S("BENCH"));
    data::SetCurrentFirma(c->firma.get());
    data::CurrentUser->SetRight(data::FirmaAll, data::EntitySpravceFirem, true, data::RightAccessAllFirmy);
    data::CurrentUser->SetRight(data::FirmaAll, warehouse::registers::kEntitySkladoveSeznamy, true, data::RightFull);
    data::CurrentUser->SetRight(data::FirmaAll, 4020, true, data::RightFull);  // the stock documents
    QString error;
    c->dmL = std::make_unique<ledger::TdmL>();
    c->dmL->OpenData(c->local.get(), c->shared.get(), false, error);
    c->dmL->SetFirmaKind(S("P"));
    c->dmS = std::make_unique<invoicing::TdmS>(*c->dmL);
    if (!c->dmS->OpenData(c->local.get(), c->shared.get(), false, error))
        throw std::runtime_error("bench: " + error.toStdString());
    return *c;
}

int Items(const benchmark::State& state) { return int(state.range(0)); }
int Movements(const benchmark::State& state) { return int(state.range(1)); }

// The movements browser opened, painted and moved to the last movement.
// One opening before the timing reads the movements' index pages into the
// engine's cache, as any earlier work of the company would: timed alone, the
// first opening of a company just made measured the reading of the file
// (one iteration, 0.1 to 0.5 s from run to run), not the window.
void MovementsBrowser(benchmark::State& state)
{
    company(Items(state), Movements(state));
    TBenchMain main;
    warehouse::registers::ShowSPohybForm();
    Flush();
    invoicing::dmS->taPohyby.Last();
    Flush();
    if (warehouse::registers::fmSPohyb)
        shell::FreeForm(warehouse::registers::fmSPohyb.data());
    Flush();
    for (auto _ : state) {
        warehouse::registers::ShowSPohybForm();
        Flush();
        invoicing::dmS->taPohyby.Last();
        Flush();
        if (!warehouse::registers::fmSPohyb) {
            state.SkipWithError("the window did not open");
            break;
        }
        shell::FreeForm(warehouse::registers::fmSPohyb.data());
        Flush();
    }
}

// The price-list window created and painted.
void PriceListOpen(benchmark::State& state)
{
    company(Items(state), Movements(state));
    TBenchMain main;
    for (auto _ : state) {
        warehouse::forms::ShowSCenikForm();
        Flush();
        state.PauseTiming();
        if (warehouse::forms::fmSCenik)
            shell::FreeForm(warehouse::forms::fmSCenik.data());
        Flush();
        state.ResumeTiming();
    }
}

// One step in the opened price-list window, timed alone.
template <class Step>
void PriceListStep(benchmark::State& state, Step step)
{
    company(Items(state), Movements(state));
    TBenchMain main;
    warehouse::forms::ShowSCenikForm();
    Flush();
    warehouse::forms::TfmSCenik* w = warehouse::forms::fmSCenik;
    if (!w) {
        state.SkipWithError("the window did not open");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        w->SelectSklad(QString());
        invoicing::dmS->taCenik.First();
        Flush();
        state.ResumeTiming();
        step(state, *w);
        if (state.error_occurred())
            break;
        Flush();
    }
    shell::FreeForm(w);
    Flush();
}

void PriceListSwitch(benchmark::State& state)
{
    PriceListStep(state, [](benchmark::State& s, warehouse::forms::TfmSCenik& w) {
        if (!w.SelectSklad(S("00004")))
            s.SkipWithError("switch refused");
        Flush();
        w.SelectSklad(QString());
    });
}

// The fast search on the item's name: a prefix typed in small letters with
// Czech letters, of an item in the middle of the list.
void PriceListSearch(benchmark::State& state)
{
    PriceListStep(state, [](benchmark::State& s, warehouse::forms::TfmSCenik& w) {
        w.FDBGrid1()->setFocus();
        for (int c = 0; c < w.FDBGrid1()->ColumnCount(); ++c)
            if (dataset::TField* f = w.FDBGrid1()->ColumnField(c); f && f->FieldName() == S("Nazev"))
                w.FDBGrid1()->SetSelectedIndex(c);
        shell::TAgendaSearch* search = shell::TAgendaSearch::Of(&w);
        search->StartFastSearch(true);
        if (!search->FastSearching() || !search->edFastSearch()) {
            s.SkipWithError("no fast search on the name");
            return;
        }
        const int k = (company(Items(s), Movements(s)).items / 2) / 3 * 3 + 1;  // a "Čep"
        search->edFastSearch()->setText(Nazev(k).toLower());
        if (invoicing::dmS->taCenik.FieldByName(S("PolozkaSkladu"))->AsString() != Polozka(k))
            s.SkipWithError("not found");
        search->EndFastSearch(true);
    });
}

// The locate of the lookup mode by an item number.
void PriceListLocate(benchmark::State& state)
{
    PriceListStep(state, [](benchmark::State& s, warehouse::forms::TfmSCenik& w) {
        const QString polozka = Polozka(company(Items(s), Movements(s)).items - 7);
        w.LocateLookupValue(S("PolozkaSkladu"), polozka);
        if (invoicing::dmS->taCenik.FieldByName(S("PolozkaSkladu"))->AsString() != polozka)
            s.SkipWithError("not found");
    });
}

void PriceListLast(benchmark::State& state)
{
    PriceListStep(state, [](benchmark::State&, warehouse::forms::TfmSCenik&) { invoicing::dmS->taCenik.Last(); });
}

// The movements tab of item 0 (1 % of all movements), then back.
void PriceListMovementsTab(benchmark::State& state)
{
    PriceListStep(state, [](benchmark::State& s, warehouse::forms::TfmSCenik& w) {
        invoicing::dmS->taCenik.Locate(S("Sklad;PolozkaSkladu"), QVariant(QVariantList{Sklad(0), Polozka(0)}));
        Flush();
        w.ChangeGrid();
        Flush();
        TFTable& movements = invoicing::dmS->taCenikP;
        movements.Last();
        Flush();
        if (movements.IsEmpty() || movements.FieldByName(S("PolozkaSkladu"))->AsString() != Polozka(0))
            s.SkipWithError("the tab does not show the item's movements");
        w.ChangeGrid();
    });
}

// One step in the opened stock documents window at the root "Vše" on the
// first document (set up outside the timing), timed alone: the list's rows
// are painted with the window's colour rules (cancelled struck out, in
// progress red), each painted row read once.
template <class Step>
void StockDocumentsStep(benchmark::State& state, Step step)
{
    company(Items(state), Movements(state));
    TBenchMain main;
    warehouse::forms::ShowSklOperForm();
    Flush();
    warehouse::forms::TfmSklOper* w = warehouse::forms::fmSklOper;
    if (!w) {
        state.SkipWithError("the window did not open");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        w->twNavig()->setCurrentItem(w->twNavig()->topLevelItem(0));
        invoicing::dmS->taSklOperH.First();
        Flush();
        state.ResumeTiming();
        step(state, *w);
        if (state.error_occurred())
            break;
        Flush();
    }
    shell::FreeForm(w);
    Flush();
}

// The last stock document (Ctrl+End in the list), its page painted.
void StockDocumentsLast(benchmark::State& state)
{
    StockDocumentsStep(state, [](benchmark::State& s, warehouse::forms::TfmSklOper&) {
        invoicing::dmS->taSklOperH.Last();
        Flush();
        if (!invoicing::dmS->taSklOperH.Eof())
            s.SkipWithError("not at the last document");
    });
}

// Ten pages down the list by the keyboard from the first document, each
// page painted.
void StockDocumentsPages(benchmark::State& state)
{
    StockDocumentsStep(state,
                       [](benchmark::State&, warehouse::forms::TfmSklOper& w) { bench::PageDown(w.FDBGrid1(), 10); });
}

// A step that throws is that step's error: it is reported as skipped with
// the exception's message and the run goes on with the next step, instead
// of the exception ending the whole run.
template <void (*Step)(benchmark::State&)>
void Guarded(benchmark::State& state)
{
    const auto fail = [&state](const char* message) {
        if (!state.error_occurred())
            state.SkipWithError(message);
    };
    try {
        Step(state);
    } catch (const std::exception& e) {
        fail(e.what());
    } catch (...) {
        fail("an exception of an unknown type");
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunWindowBenchmarks(
        argc, argv,
        [] {
            invoicing::forms::RegisterInvoicingFormsServices();
            warehouse::registers::RegisterWarehouseRegisters();
            warehouse::forms::RegisterCenikFormServices();
            warehouse::forms::RegisterWarehouseFormsServices();
            // Grouped by size, so that each company is made once: the small one
            // (100 items, 1,000 movements), then the large one.
            const std::pair<const char*, void (*)(benchmark::State&)> steps[] = {
                {"MovementsBrowser", Guarded<MovementsBrowser>},
                {"PriceListOpen", Guarded<PriceListOpen>},
                {"PriceListSwitch", Guarded<PriceListSwitch>},
                {"PriceListSearch", Guarded<PriceListSearch>},
                {"PriceListLocate", Guarded<PriceListLocate>},
                {"PriceListLast", Guarded<PriceListLast>},
                {"PriceListMovementsTab", Guarded<PriceListMovementsTab>},
                {"StockDocumentsLast", Guarded<StockDocumentsLast>},
                {"StockDocumentsPages", Guarded<StockDocumentsPages>}};
            const int large = qEnvironmentVariableIntValue("PELORN_BENCH_MOVEMENTS");
            const std::pair<int, int> sizes[] = {{100, 1000}, {100000, large > 0 ? large : 1000000}};
            for (const auto& [items, movements] : sizes)
                for (const auto& [name, fn] : steps)
                    benchmark::RegisterBenchmark(name, fn)
                        ->Args({items, movements})
                        ->Unit(benchmark::kMillisecond)
                        ->MinTime(0.5);
        },
        [] {
            warehouse::forms::UnregisterWarehouseFormsServices();
            warehouse::forms::UnregisterCenikFormServices();
            warehouse::registers::UnregisterWarehouseRegisters();
            invoicing::forms::UnregisterInvoicingFormsServices();
            current().reset();
        });
}
