// The received-invoices window on a large invoice book (100,000 invoices of
// 10 items, 1,000,000 items, in two series) against the same steps on a
// small one (100 invoices, 1,000 items): the window reads its tables through
// keyset cursors, so a step must not grow with the book. A plain-SQL floor
// of each step on the large book (the rows the step shows, read by their
// indexes) is measured beside it.
#include "invoicing/forms/QFSPrijateDokl.h"
#include "invoicing/forms/QSFormServices.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QboAccessRights.h"
#include "data/tables/MakeTables.h"
#include "foundation/forms/FDBGrids.h"
#include "invoicing/data/DataModS.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QLNavigator.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"
#include "bench/BenchWindows.h"
#include "framework/QAllFormList.h"
#include "framework/QFMainLink.h"

#include <QApplication>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <utility>

using namespace pelorn;
using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kItemsPerInvoice = 10;

using bench::Flush;
using bench::TBenchMain;

// Invoice i (from 0) lies in series "FP" when even, "FX" when odd, numbered
// in its series from 1; its designation is the series and the number.
QString Rada(int i) { return i % 2 == 0 ? u"FP"_s : u"FX"_s; }
QString Cislo(int i) { return QString::asprintf("%07d", i / 2 + 1); }
QString DokladS(int i) { return Rada(i) + Cislo(i); }

struct Company : bench::TBenchCompany {
    int invoices = 0;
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

void Fill(db::Database& database, int invoices)
{
    db::Transaction tx(database);
    database.exec(db::SqlBuilder::update(database.requireTable(u"LFIRMA.DB"_s),
                                         {u"Mena"_s, u"DPHZaokMist"_s, u"ZaokCelkem"_s, u"ImplZpusobUctovani"_s},
                                         {u"CZK"_s, 0, -2, u"N"_s}));
    database.exec(db::SqlBuilder::insert(database.requireTable(u"LMENY.DB"_s),
                                         {u"Mena"_s, u"Nazev"_s, u"Kurz"_s, u"Mnozstvi"_s},
                                         {u"CZK"_s, u"Koruna"_s, 1.0, 1.0}));
    database.exec(db::SqlBuilder::insert(database.requireTable(u"LDRUHY.DB"_s),
                                         {u"Druh"_s, u"TypDPH"_s, u"SmerPlatby"_s}, {u"PFQ"_s, u"PD"_s, u"V"_s}));
    database.exec(
        db::SqlBuilder::insert(database.requireTable(u"LSDPH.DB"_s), {u"TypDPH"_s, u"Plneni"_s}, {u"PD"_s, u"P"_s}));
    for (const QString& rada : {u"FP"_s, u"FX"_s})
        database.exec(db::SqlBuilder::insert(database.requireTable(u"LDOKLADY.DB"_s),
                                             {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"TypDokladu"_s},
                                             {rada, u"Řada "_s + rada, Cislo(invoices + 1), u"PF"_s, u"F"_s}));
    database.exec(db::SqlBuilder::insert(database.requireTable(u"SSKLADY.DB"_s), {u"Sklad"_s, u"Nazev"_s},
                                         {u"00001"_s, u"Zboží"_s}));
    const QStringList headerFields = {
        u"DoklSRada"_s,  u"DoklSCislo"_s,  u"DokladS"_s,  u"Agenda"_s,     u"TypDokladu"_s, u"KdyUskutUP"_s,
        u"KdyVyhotUD"_s, u"DatumSpl"_s,    u"DatumDPH"_s, u"Text"_s,       u"Druh"_s,       u"Mena"_s,
        u"TypDPH"_s,     u"VarSym"_s,      u"Firma"_s,    u"FirmaNazev"_s, u"Celkem"_s,     u"CelkemVlastni"_s,
        u"ZaklDPHz"_s,   u"DPHz"_s,        u"Ukonceno"_s, u"Stornovano"_s, u"CenySDPH"_s,   u"PocetPolozek"_s,
        u"Uctovano"_s,   u"ZpracovatDPH"_s};
    const QString header =
        db::SqlBuilder::insert(database.requireTable(u"SPFH.DB"_s), headerFields, QVariantList(headerFields.size()))
            .sql();
    const QStringList itemFields = {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s,     u"TypPolozky"_s, u"Text"_s,
                                    u"Mnozstvi"_s,  u"Jednotka"_s,   u"JednCena"_s, u"ZakladDPH"_s,  u"CelkemDPH"_s,
                                    u"SazbaDPH"_s,  u"TypDPH"_s,     u"Druh"_s,     u"Stornovano"_s, u"ZpracovatDPH"_s};
    const QString item =
        db::SqlBuilder::insert(database.requireTable(u"SPFP.DB"_s), itemFields, QVariantList(itemFields.size())).sql();
    const QDate first(2008, 1, 1);
    for (int i = 0; i < invoices; ++i) {
        const QDate date = first.addDays(i * 365 / invoices);
        database.queue(header, {Rada(i),
                                Cislo(i),
                                DokladS(i),
                                u"PF"_s,
                                u"F"_s,
                                date,
                                date,
                                date.addDays(14),
                                date,
                                u"Došlá faktura "_s + DokladS(i),
                                u"PFQ"_s,
                                u"CZK"_s,
                                u"PD"_s,
                                QString::number(2008000000 + i),
                                QString::asprintf("D%05d", i % 5000),
                                QString::asprintf("Dodavatel %05d s.r.o.", i % 5000),
                                1190.0,
                                1190.0,
                                1000.0,
                                190.0,
                                true,
                                false,
                                false,
                                kItemsPerInvoice,
                                u"N"_s,
                                true});
        for (int k = 1; k <= kItemsPerInvoice; ++k)
            database.queue(item, {Rada(i), Cislo(i), k, u"L"_s, u"Položka "_s + QString::number(k), 1.0, u"ks"_s, 100.0,
                                  100.0, 19.0, 19.0, u"PD"_s, u"PFQ"_s, false, true});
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
Company& company(int invoices)
{
    auto& c = current();
    if (c && c->invoices == invoices)
        return *c;
    c.reset();
    c = std::make_unique<Company>();
    c->invoices = invoices;
    db::DatabaseOptions o = bench::CreateOptions();
    o.cacheKiB = 262144;
    c->OpenLocal(u"PelornSL"_s, o);
    c->OpenShared(bench::Engine::Sqlite, u"PelornSS"_s, QString(), o);
    tables::MakeTablesL(*c->shared);
    if (!tables::MakeTablesS(*c->shared) || !tables::MakeTablesC(*c->shared))
        throw std::runtime_error("bench: tables");
    c->shared->exec(db::SqlBuilder::insert(c->shared->requireTable(u"SPARAMSKL.DB"_s), {u"Sklad"_s, u"MetodaSkladu"_s},
                                           {u"00001"_s, u"A"_s}));
    Fill(*c->shared, invoices);
    c->firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
    c->firma->SetOznaceni(u"BENCH"_s);
    c->firma->SetPlatDPH(true);
    data::SetCurrentFirma(c->firma.get());
    data::CurrentUser->SetRight(data::FirmaAll, data::EntitySpravceFirem, true, data::RightAccessAllFirmy);
    data::CurrentUser->SetRight(data::FirmaAll, invoicing::kEntityPrijateFaktury, true, data::RightFull);
    QString error;
    c->dmL = std::make_unique<ledger::TdmL>();
    if (!c->dmL->OpenData(c->local.get(), c->shared.get(), false, error))
        throw std::runtime_error("bench: " + error.toStdString());
    c->dmL->SetFirmaKind(u"P"_s);
    c->dmS = std::make_unique<invoicing::TdmS>(*c->dmL);
    if (!c->dmS->OpenData(c->local.get(), c->shared.get(), false, error))
        throw std::runtime_error("bench: " + error.toStdString());
    return *c;
}

int Invoices(const benchmark::State& state) { return int(state.range(0)); }

TFTable& Headers() { return invoicing::dmS->taPrijateFaktH; }

void SelectSeries(invoicing::forms::TfmSPrijateDokl& w, const QString& rada)
{
    for (QTreeWidgetItemIterator it(w.twNavig()); *it; ++it)
        if (ledger::NodeRada(*it) == rada) {
            w.twNavig()->setCurrentItem(*it);
            return;
        }
}

// The window created and painted on its list. One opening and closing
// before the timing takes what the process does once (styles, fonts, the
// first statements prepared) out of both books' figures alike.
void Open(benchmark::State& state)
{
    company(Invoices(state));
    TBenchMain main;
    invoicing::forms::ShowSPrijateDoklForm();
    Flush();
    if (invoicing::forms::fmSPrijateDokl)
        shell::FreeForm(invoicing::forms::fmSPrijateDokl.data());
    Flush();
    for (auto _ : state) {
        invoicing::forms::ShowSPrijateDoklForm();
        Flush();
        state.PauseTiming();
        if (!invoicing::forms::fmSPrijateDokl)
            state.SkipWithError("the window did not open");
        else
            shell::FreeForm(invoicing::forms::fmSPrijateDokl.data());
        Flush();
        state.ResumeTiming();
    }
}

// One step in the opened window at the root "Vše" on the first invoice
// (set up outside the timing), timed alone.
template <class Step>
void WindowStep(benchmark::State& state, Step step)
{
    company(Invoices(state));
    TBenchMain main;
    invoicing::forms::ShowSPrijateDoklForm();
    Flush();
    invoicing::forms::TfmSPrijateDokl* w = invoicing::forms::fmSPrijateDokl;
    if (!w) {
        state.SkipWithError("the window did not open");
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        SelectSeries(*w, QString());
        Headers().First();
        Flush();
        state.ResumeTiming();
        step(state, *w);
        Flush();
    }
    shell::FreeForm(w);
    Flush();
}

// Root -> series "FP" -> root.
void RootSeries(benchmark::State& state)
{
    WindowStep(state, [](benchmark::State& s, invoicing::forms::TfmSPrijateDokl& w) {
        SelectSeries(w, u"FP"_s);
        Flush();
        if (Headers().FieldByName(u"DoklSRada"_s)->AsString() != u"FP"_s)
            s.SkipWithError("series not shown");
        SelectSeries(w, QString());
    });
}

// The last invoice (Ctrl+End in the list).
void Last(benchmark::State& state)
{
    WindowStep(state, [](benchmark::State& s, invoicing::forms::TfmSPrijateDokl&) {
        Headers().Last();
        Flush();
        if (Headers().FieldByName(u"DoklSCislo"_s)->AsString() != Cislo(Invoices(s) - 1))
            s.SkipWithError("not the last invoice");
    });
}

// An invoice near the end found by its designation, as the journal's jump
// to the source document does it.
void LocateByNumber(benchmark::State& state)
{
    WindowStep(state, [](benchmark::State& s, invoicing::forms::TfmSPrijateDokl&) {
        const QString doklad = DokladS(Invoices(s) - 7);
        if (!invoicing::forms::ShowSInvoiceByDoklad(u"PF"_s, doklad) ||
            Headers().FieldByName(u"DokladS"_s)->AsString() != doklad)
            s.SkipWithError("not found");
    });
}

// Pages down the list by the keyboard from the first invoice, each page
// painted: as many pages as the small book holds below its first page (at
// most ten), the same number on both books, so that both move as far.
constexpr int kSmallBook = 100;

void ScrollPages(benchmark::State& state)
{
    WindowStep(state, [](benchmark::State& s, invoicing::forms::TfmSPrijateDokl& w) {
        TFDBGrid* grid = w.FDBGrid1();
        const int visible = std::max(1, grid->viewport()->height() / std::max(1, grid->rowHeight(0)));
        const int pages = std::clamp(kSmallBook / visible - 1, 1, 10);
        bench::PageDown(grid, pages);
        s.counters["pages"] = pages;
        if (Headers().RecNo() <= 1)
            s.SkipWithError("the list did not move");
    });
}

// The items page of the last invoice, then back to the list.
void ItemsOfLast(benchmark::State& state)
{
    WindowStep(state, [](benchmark::State& s, invoicing::forms::TfmSPrijateDokl& w) {
        Headers().Last();
        Flush();
        w.ShowPage(documents::forms::TDocPage::Items);
        Flush();
        if (invoicing::dmS->taPrijateFaktP.RecordCount() != kItemsPerInvoice)
            s.SkipWithError("items not shown");
        w.ShowPage(documents::forms::TDocPage::List);
    });
}

// The plain-SQL floor on the same book: a page of 40 headers from the
// first, the series' first page, the last header, one header by its
// designation, ten pages of 40 headers, and the 10 items of one invoice,
// each read whole by its index.
void ReadRows(db::Statement st, int& rows)
{
    while (st.next())
        for (int c = 0; c < st.columnCount(); ++c)
            if (!st.isNull(c))
                ++rows;
}

void Floor(benchmark::State& state)
{
    Company& c = company(Invoices(state));
    db::Database& database = *c.shared;
    const QString h = database.requireTable(u"SPFH.DB"_s);
    const QString p = database.requireTable(u"SPFP.DB"_s);
    // A page of headers in key order from the first or from the last.
    const auto page = [&](bool desc, int limit) {
        const QString dir = desc ? u" desc"_s : QString();
        db::SqlBuilder q;
        q.raw(u"select * from "_s).ident(h).raw(u" order by "_s).ident(u"DoklSRada"_s).raw(dir + u", "_s);
        q.ident(u"DoklSCislo"_s).raw(dir + u" limit "_s + QString::number(limit));
        return q;
    };
    const int n = c.invoices;
    for (auto _ : state) {
        int rows = 0;
        ReadRows(database.prepare(page(false, 40)), rows);
        {
            db::SqlBuilder q;
            q.raw(u"select * from "_s).ident(h).raw(u" where "_s).ident(u"DoklSRada"_s).raw(u" = "_s).value(u"FP"_s);
            q.raw(u" order by "_s).ident(u"DoklSCislo"_s).raw(u" limit 40"_s);
            ReadRows(database.prepare(q), rows);
        }
        ReadRows(database.prepare(page(true, 40)), rows);
        {
            db::SqlBuilder q;
            // Through the designation's case-insensitive index, the exact
            // value checked beside it.
            q.raw(u"select * from "_s).ident(h).raw(u" where "_s).ident(u"DokladS"_s);
            q.raw(u" collate "_s + QLatin1String(db::kCollationCzechCI) + u" = "_s).value(DokladS(n - 7));
            q.raw(u" and "_s).ident(u"DokladS"_s).raw(u" = "_s).value(DokladS(n - 7));
            ReadRows(database.prepare(q), rows);
        }
        ReadRows(database.prepare(page(false, 400)), rows);
        {
            db::SqlBuilder q;
            q.raw(u"select * from "_s)
                .ident(p)
                .where(db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {Rada(n - 1), Cislo(n - 1)}));
            ReadRows(database.prepare(q), rows);
        }
        benchmark::DoNotOptimize(rows);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    return bench::RunWindowBenchmarks(
        argc, argv,
        [] {
            invoicing::forms::RegisterInvoicingFormsServices();
            // Grouped by size, so that each company is made once: the small book,
            // then the large one.
            const std::pair<const char*, void (*)(benchmark::State&)> steps[] = {{"Open", Open},
                                                                                 {"RootSeries", RootSeries},
                                                                                 {"Last", Last},
                                                                                 {"LocateByNumber", LocateByNumber},
                                                                                 {"ScrollPages", ScrollPages},
                                                                                 {"ItemsOfLast", ItemsOfLast},
                                                                                 {"Floor", Floor}};
            // Every step the same number of timed iterations on both books, so that
            // a step slower on the large book is not measured over fewer of them;
            // repeated (PELORN_BENCH_REPETITIONS, 5 by default) for medians.
            const int large = qEnvironmentVariableIntValue("PELORN_BENCH_INVOICES");
            const int repetitions = qEnvironmentVariableIntValue("PELORN_BENCH_REPETITIONS");
            for (const int invoices : {kSmallBook, large > 0 ? large : 100000})
                for (const auto& [name, fn] : steps)
                    benchmark::RegisterBenchmark(name, fn)
                        ->Arg(invoices)
                        ->Unit(benchmark::kMillisecond)
                        ->Iterations(fn == Open    ? 5
                                     : fn == Floor ? 200
                                                   : 20)
                        ->Repetitions(repetitions > 0 ? repetitions : 5)
                        ->ReportAggregatesOnly(true);
        },
        [] {
            invoicing::forms::UnregisterInvoicingFormsServices();
            current().reset();
        });
}
