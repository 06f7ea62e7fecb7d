#include "bench/reports/ReportsBenchData.h"
#include "reports/engine/QqrAutoReport.h"
#include "reports/engine/QqrLayout.h"
#include "reports/forms/QFPreview.h"
#include "reports/forms/QqrOutput.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>

#include <time.h>

// The preview of the 10,000-row list report: the time until page 1 is
// shown, against the time until the last page is made.
using namespace pelorn;
using namespace pelorn::reports;

namespace {

// The time of the GUI thread in milliseconds: what the preview costs,
// whatever else runs on the machine.
double ThreadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

// Milliseconds from the start of one preview: until the template was
// made, until the window was shown, until page 1 was shown and until the
// last page was made; by the wall clock and in the GUI thread's time.
struct TMarks {
    double Generated = 0, Window = 0, FirstPage = -1, Whole = 0;
};

// One preview from the generated template to its last page.
void RunPreview(dataset::TMemTable& t, TMarks& wall, TMarks& cpu, int& pages)
{
    qr::TAutoReportInputs in;
    in.Title = QStringLiteral("Doklady");
    in.Groups = QStringLiteral("Rada");
    in.Sums = QStringLiteral("Zaklad;Dph;Castka");
    wall = TMarks();
    cpu = TMarks();
    QElapsedTimer timer;
    const double cpu0 = ThreadCpuMs();
    timer.start();
    const auto mark = [&](double TMarks::*at) {
        wall.*at = double(timer.nsecsElapsed()) / 1e6;
        cpu.*at = ThreadCpuMs() - cpu0;
    };
    auto report = std::make_shared<qr::TQrReport>(qr::GenerateAutoReport(t, in, qr::ReportMeasurer()).Report);
    mark(&TMarks::Generated);
    auto sources = std::make_unique<qr::TQrDataSources>();
    sources->Add(t.Name(), &t);
    auto layout = std::make_unique<qr::TQrLayout>(*report, qr::ReportMeasurer(), *sources);
    auto* preview = new TfmPreview;
    // Page 1 is shown when the window has drawn it, which it tells by its
    // state change right after; one turn of the event loop may go on to
    // later pages, so the time is taken there and not after the turn.
    const auto shown = [&] {
        if (wall.FirstPage < 0 && preview->CurrentPage() == 1 && !preview->PageImage().isNull())
            mark(&TMarks::FirstPage);
    };
    QObject::connect(preview, &TfmPreview::StateChanged, preview, shown);
    preview->StartLayout(std::move(layout), report, std::move(sources), nullptr, in.Title, [] {});
    preview->show();
    mark(&TMarks::Window);
    while (preview->Producing()) {
        QCoreApplication::processEvents();
        shown();
    }
    mark(&TMarks::Whole);
    pages = preview->PageCount();
    delete preview;
}

void BM_PreviewFirstPageAndWholeRun(benchmark::State& state)
{
    auto t = bench::Doklady(10000);
    // The program warms the report font's caches in idle time after its
    // start (ScheduleReportFontWarmUp); a preview opened later finds them.
    WarmPreviewFonts();
    TMarks wall, cpu, wallSum, cpuSum, firstWall, firstCpu;
    int pages = 0;
    bool firstRun = true;
    const auto add = [](TMarks& sum, const TMarks& m) {
        sum.Generated += m.Generated;
        sum.Window += m.Window;
        sum.FirstPage += m.FirstPage;
        sum.Whole += m.Whole;
    };
    wallSum.FirstPage = cpuSum.FirstPage = 0;
    for (auto _ : state) {
        RunPreview(*t, wall, cpu, pages);
        if (firstRun) {
            firstWall = wall;
            firstCpu = cpu;
            firstRun = false;
        }
        add(wallSum, wall);
        add(cpuSum, cpu);
        state.SetIterationTime(wall.Whole / 1000.0);
    }
    const double n = double(state.iterations());
    const auto pct = [](double part, double whole) { return whole > 0 ? 100.0 * part / whole : 0.0; };
    state.counters["pages"] = pages;
    state.counters["template_ms"] = wallSum.Generated / n;
    state.counters["window_ms"] = wallSum.Window / n;
    state.counters["first_page_ms"] = wallSum.FirstPage / n;
    state.counters["whole_run_ms"] = wallSum.Whole / n;
    state.counters["first_page_pct"] = pct(wallSum.FirstPage, wallSum.Whole);
    // The same in the GUI thread's time (meaningful on a loaded machine).
    state.counters["cpu_first_page_ms"] = cpuSum.FirstPage / n;
    state.counters["cpu_whole_run_ms"] = cpuSum.Whole / n;
    state.counters["cpu_first_page_pct"] = pct(cpuSum.FirstPage, cpuSum.Whole);
    // The first preview of the process alone (the window's own caches cold).
    state.counters["first_run_pct"] = pct(firstWall.FirstPage, firstWall.Whole);
    state.counters["cpu_first_run_pct"] = pct(firstCpu.FirstPage, firstCpu.Whole);
}
BENCHMARK(BM_PreviewFirstPageAndWholeRun)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    // Without a display the benchmarks render offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
