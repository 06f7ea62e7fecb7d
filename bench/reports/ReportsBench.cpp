/*
 * Times the generated list report over 10,000 rows, once as far as the laid-out pages and once as
 * far as a PDF, against a plain text dump of the same rows, and the generator on a 40-column grid
 * against the generator told the result. The tables are built before the timed loops, so building
 * them is not measured. Each list run makes the template, registers the table as a data source
 * under its own name and lays out the pages. Fonts need the application object, so main makes it
 * before any benchmark runs.
 */
#include "bench/reports/ReportsBenchData.h"
#include "platform/dataset/DisplayFormat.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"
#include "reports/engine/QqrAutoReport.h"
#include "reports/engine/QqrLayout.h"
#include "reports/render/QqrRender.h"

#include <QDate>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>

#include <benchmark/benchmark.h>

#include <memory>

using namespace pelorn;
using namespace pelorn::reports::qr;
using dataset::TFieldType;

namespace {

const TQrTextMeasurer& Measurer()
{
    // Made at the first call, which comes from inside a benchmark and so after main has made the
    // application object; a namespace-scope object would be made before it.
    static TQtTextMeasurer measurer;
    return measurer;
}

TAutoReportInputs ListInputs()
{
    TAutoReportInputs in;
    in.Title = QStringLiteral("Doklady");
    in.Groups = QStringLiteral("Rada");
    // Field names of bench::Doklady joined by semicolons; a rename there has to be made here too.
    in.Sums = QStringLiteral("Zaklad;Dph;Castka");
    in.Orientation = 0;
    return in;
}

// The whole run: generate, lay out, write the PDF.
void BM_ListReportToPdf(benchmark::State& state)
{
    auto t = bench::Doklady(10000);
    QTemporaryDir dir;
    int pages = 0;
    for (auto _ : state) {
        TQrReport r = GenerateAutoReport(*t, ListInputs(), Measurer()).Report;
        TQrDataSources sources;
        // The raw pointer leaves the ownership with t, which lives past the loop and so past
        // sources.
        sources.Add(t->Name(), t.get());
        const std::vector<TQrPage> laid = LayoutReport(r, Measurer(), sources);
        pages = int(laid.size());
        WritePdf(laid, dir.filePath(QStringLiteral("doklady.pdf")), QStringLiteral("Doklady"));
    }
    state.counters["pages"] = pages;
    // kIsRate divides the value by the measured time, hence the pages of one run times the runs:
    // 200 pages in 3 runs count as 600.
    state.counters["pages_per_s"] = benchmark::Counter(double(pages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ListReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

// The layout alone (the page model, no PDF).
void BM_ListReportLayout(benchmark::State& state)
{
    auto t = bench::Doklady(10000);
    int pages = 0;
    for (auto _ : state) {
        TQrReport r = GenerateAutoReport(*t, ListInputs(), Measurer()).Report;
        TQrDataSources sources;
        sources.Add(t->Name(), t.get());
        pages = int(LayoutReport(r, Measurer(), sources).size());
    }
    state.counters["pages"] = pages;
    state.counters["pages_per_s"] = benchmark::Counter(double(pages) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ListReportLayout)->Unit(benchmark::kMillisecond)->Iterations(3);

// The floor: the same rows formatted by the same display formats and
// written as plain text lines.
void BM_SameRowsAsText(benchmark::State& state)
{
    auto t = bench::Doklady(10000);
    QTemporaryDir dir;
    for (auto _ : state) {
        QFile f(dir.filePath(QStringLiteral("doklady.txt")));
        f.open(QIODevice::WriteOnly);
        // Declared after f and so destroyed before it: the stream flushes its buffer while the
        // file is still open.
        QTextStream out(&f);
        // First is needed in each iteration, since the one before left the cursor at the end.
        for (t->First(); !t->Eof(); t->Next()) {
            QStringList line;
            for (int i = 0; i < t->FieldCount(); ++i) {
                dataset::TField* field = t->Fields(i);
                if (field->DataType() == TFieldType::ftCurrency)
                    line << dataset::FormatFloat(field->DisplayFormat(), field->AsFloat());
                else if (field->DataType() == TFieldType::ftDate)
                    line << dataset::FormatDateTime(QStringLiteral("d.m.yyyy"), field->AsDateTime());
                else
                    line << field->AsString();
            }
            out << line.join(QLatin1Char('\t')) << '\n';
        }
    }
}
BENCHMARK(BM_SameRowsAsText)->Unit(benchmark::kMillisecond)->Iterations(3);

// A grid of 40 columns: the generator with its fitting loop run to its end
// (nothing fits, so it shrinks, turns the page and wraps) ...
std::unique_ptr<dataset::TMemTable> Wide()
{
    auto t = std::make_unique<dataset::TMemTable>();
    t->SetName(QStringLiteral("Siroka"));
    for (int i = 0; i < 40; ++i)
        t->AddFieldDef(QStringLiteral("Sloupec%1").arg(i + 1),
                       i % 4 == 0 ? TFieldType::ftCurrency : TFieldType::ftString, 15);
    // No row is appended, so the time goes into the columns and not into data.
    t->Open();
    return t;
}

std::vector<TGridColumn> WideColumns()
{
    // The names repeat those of Wide, Sloupec1 to Sloupec40.
    std::vector<TGridColumn> columns;
    for (int i = 0; i < 40; ++i)
        columns.push_back({QStringLiteral("Sloupec%1").arg(i + 1), 1.0});
    return columns;
}

void BM_Generate40ColumnGrid(benchmark::State& state)
{
    auto t = Wide();
    const auto columns = WideColumns();
    for (auto _ : state)
        benchmark::DoNotOptimize(GenerateAutoReportFromGrid(*t, columns, QStringLiteral("Široká"), QString(), QString(),
                                                            reports::TReportMargins(), Measurer()));
}
BENCHMARK(BM_Generate40ColumnGrid)->Unit(benchmark::kMillisecond);

// ... against the generator given the decision it came to (the font size
// and orientation it chose, wrapping allowed): no fitting loop, the one
// layout of the columns (after one refused attempt without wrapping) and
// the other bands.
void BM_Generate40ColumnGridAtChosenSize(benchmark::State& state)
{
    auto t = Wide();
    const auto columns = WideColumns();
    // Run once outside the loop: only its font size and orientation are used, and its fitting is
    // not timed.
    const TAutoReportResult chosen = GenerateAutoReportFromGrid(*t, columns, QStringLiteral("Široká"), QString(),
                                                                QString(), reports::TReportMargins(), Measurer());
    TAutoReportInputs in;
    for (const TGridColumn& c : columns)
        in.Columns += c.FieldName + QLatin1Char(';');
    in.Font.Size = chosen.FontSize;
    // The cast drops a fraction, so the smallest size allowed does not lie above the font size:
    // 6.5 gives 6.
    in.MinFontSize = int(chosen.FontSize);
    in.Orientation = chosen.Landscape ? 2 : 1;
    in.WrapColumns = true;
    for (auto _ : state)
        benchmark::DoNotOptimize(GenerateAutoReport(*t, in, Measurer()));
}
BENCHMARK(BM_Generate40ColumnGridAtChosenSize)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    // Without a display the benchmarks render offscreen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
