#include "platform/dataset/TMemTable.h"
#include "reports/engine/QqrAutoReport.h"
#include "reports/engine/QqrLayout.h"
#include "reports/forms/QFPreview.h"
#include "reports/forms/QqrOutput.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>

#include <benchmark/benchmark.h>

#include <memory>

// The preview of the 10,000-row list report: the time until page 1 is
// shown, against the time until the last page is made.
using namespace pelorn;
using namespace pelorn::reports;
using dataset::TFieldType;

namespace {

std::unique_ptr<dataset::TMemTable> Doklady(int rows)
{
    auto t = std::make_unique<dataset::TMemTable>();
    t->SetName(QStringLiteral("Doklady"));
    t->AddFieldDef(QStringLiteral("Rada"), TFieldType::ftString, 5);
    t->AddFieldDef(QStringLiteral("Cislo"), TFieldType::ftInteger);
    t->AddFieldDef(QStringLiteral("Datum"), TFieldType::ftDate);
    t->AddFieldDef(QStringLiteral("Firma"), TFieldType::ftString, 20);
    t->AddFieldDef(QStringLiteral("Text"), TFieldType::ftString, 30);
    t->AddFieldDef(QStringLiteral("Zaklad"), TFieldType::ftCurrency);
    t->AddFieldDef(QStringLiteral("Dph"), TFieldType::ftCurrency);
    t->AddFieldDef(QStringLiteral("Castka"), TFieldType::ftCurrency);
    t->Open();
    for (int i = 0; i < rows; ++i) {
        t->Append();
        t->FieldByName(QStringLiteral("Rada"))->SetValue(i < rows / 2 ? QStringLiteral("FA") : QStringLiteral("PO"));
        t->FieldByName(QStringLiteral("Cislo"))->SetValue(i + 1);
        t->FieldByName(QStringLiteral("Datum"))->SetValue(QDate(2008, 1, 1).addDays(i % 366));
        t->FieldByName(QStringLiteral("Firma"))->SetValue(QStringLiteral("Dodavatel č. %1").arg(i % 97));
        t->FieldByName(QStringLiteral("Text"))->SetValue(QStringLiteral("Příliš žluťoučký kůň %1").arg(i));
        t->FieldByName(QStringLiteral("Zaklad"))->SetValue(100.0 + i % 1000);
        t->FieldByName(QStringLiteral("Dph"))->SetValue((100.0 + i % 1000) * 0.19);
        t->FieldByName(QStringLiteral("Castka"))->SetValue((100.0 + i % 1000) * 1.19);
        t->Post();
    }
    for (const char* f : {"Zaklad", "Dph", "Castka"})
        t->FieldByName(QLatin1String(f))->SetDisplayFormat(QStringLiteral("#,##0.00"));
    return t;
}

// One preview from the generated template to its last page; FirstPage and
// Whole receive the milliseconds until page 1 was shown and until the last
// page was made.
void RunPreview(dataset::TMemTable& t, double& firstPage, double& whole, int& pages)
{
    qr::TAutoReportInputs in;
    in.Title = QStringLiteral("Doklady");
    in.Groups = QStringLiteral("Rada");
    in.Sums = QStringLiteral("Zaklad;Dph;Castka");
    QElapsedTimer timer;
    timer.start();
    auto report = std::make_shared<qr::TQrReport>(qr::GenerateAutoReport(t, in, qr::ReportMeasurer()).Report);
    auto sources = std::make_unique<qr::TQrDataSources>();
    sources->Add(t.Name(), &t);
    auto layout = std::make_unique<qr::TQrLayout>(*report, qr::ReportMeasurer(), *sources);
    auto* preview = new TfmPreview;
    preview->StartLayout(std::move(layout), report, std::move(sources), nullptr, in.Title, [] {});
    preview->show();
    firstPage = -1;
    while (preview->Producing()) {
        QCoreApplication::processEvents();
        if (firstPage < 0 && preview->CurrentPage() == 1 && !preview->PageImage().isNull())
            firstPage = double(timer.nsecsElapsed()) / 1e6;
    }
    whole = double(timer.nsecsElapsed()) / 1e6;
    pages = preview->PageCount();
    delete preview;
}

void BM_PreviewFirstPageAndWholeRun(benchmark::State& state)
{
    auto t = Doklady(10000);
    double first = 0, whole = 0, firstSum = 0, wholeSum = 0;
    int pages = 0;
    for (auto _ : state) {
        RunPreview(*t, first, whole, pages);
        firstSum += first;
        wholeSum += whole;
        state.SetIterationTime(whole / 1000.0);
    }
    const double n = double(state.iterations());
    state.counters["pages"] = pages;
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
