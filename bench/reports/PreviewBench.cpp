#include "bench/reports/ReportsBenchData.h"
#include "reports/engine/QqrAutoReport.h"
#include "reports/engine/QqrLayout.h"
#include "reports/forms/QFPreview.h"
#include "reports/forms/QqrOutput.h"

#include <QApplication>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>

// The preview of the 10,000-row list report: the time until page 1 is
// shown, against the time until the last page is made.
using namespace pelorn;
using namespace pelorn::reports;

namespace {

// One preview from the generated template to its last page; Generated,
// FirstPage and Whole receive the milliseconds until the template was made,
// until page 1 was shown and until the last page was made.
void RunPreview(dataset::TMemTable& t, double& generated, double& window, double& firstPage, double& whole,
                int& pages)
{
    qr::TAutoReportInputs in;
    in.Title = QStringLiteral("Doklady");
    in.Groups = QStringLiteral("Rada");
    in.Sums = QStringLiteral("Zaklad;Dph;Castka");
    QElapsedTimer timer;
    timer.start();
    auto report = std::make_shared<qr::TQrReport>(qr::GenerateAutoReport(t, in, qr::ReportMeasurer()).Report);
    generated = double(timer.nsecsElapsed()) / 1e6;
    auto sources = std::make_unique<qr::TQrDataSources>();
    sources->Add(t.Name(), &t);
    auto layout = std::make_unique<qr::TQrLayout>(*report, qr::ReportMeasurer(), *sources);
    auto* preview = new TfmPreview;
    firstPage = -1;
    // Page 1 is shown when the window has drawn it, which it tells by its
    // state change right after; one turn of the event loop may go on to
    // later pages, so the time is taken there and not after the turn.
    const auto shown = [&] {
        if (firstPage < 0 && preview->CurrentPage() == 1 && !preview->PageImage().isNull())
            firstPage = double(timer.nsecsElapsed()) / 1e6;
    };
    QObject::connect(preview, &TfmPreview::StateChanged, preview, shown);
    preview->StartLayout(std::move(layout), report, std::move(sources), nullptr, in.Title, [] {});
    preview->show();
    window = double(timer.nsecsElapsed()) / 1e6;
    while (preview->Producing()) {
        QCoreApplication::processEvents();
        shown();
    }
    whole = double(timer.nsecsElapsed()) / 1e6;
    pages = preview->PageCount();
    delete preview;
}

void BM_PreviewFirstPageAndWholeRun(benchmark::State& state)
{
    auto t = bench::Doklady(10000);
    double generated = 0, window = 0, first = 0, whole = 0, generatedSum = 0, windowSum = 0, firstSum = 0,
           wholeSum = 0;
    int pages = 0;
    for (auto _ : state) {
        RunPreview(*t, generated, window, first, whole, pages);
        generatedSum += generated;
        windowSum += window;
        firstSum += first;
        wholeSum += whole;
        state.SetIterationTime(whole / 1000.0);
    }
    const double n = double(state.iterations());
    state.counters["pages"] = pages;
    state.counters["template_ms"] = generatedSum / n;
    state.counters["window_ms"] = windowSum / n;
    state.counters["first_page_ms"] = firstSum / n;
    state.counters["whole_run_ms"] = wholeSum / n;
    state.counters["first_page_pct"] = wholeSum > 0 ? 100.0 * firstSum / wholeSum : 0;
}
BENCHMARK(BM_PreviewFirstPageAndWholeRun)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
