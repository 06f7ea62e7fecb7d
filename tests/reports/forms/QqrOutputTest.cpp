/*
 * Checks the way from laid-out pages to paper: page ranges, copies, and pages produced bit by bit
 * from the event loop. Rows, ListOf and Pages build a table, a list report over it and its pages.
 * The range test writes a real PDF and reads it back with external tools, while the copies test
 * uses a target that only records its jobs. The producer tests build the layout themselves,
 * because they watch it grow while events are processed.
 */
#include "reports/forms/QqrOutput.h"

#include "reports/engine/QqrAutoReport.h"
#include "reports/engine/QqrProducer.h"
#include "tests/reports/engine/EngineTestSupport.h"

#include <QCoreApplication>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::reports::qr {
namespace {

using dataset::TFieldType;
using test::MakeTable;
using test::Measurer;

std::unique_ptr<dataset::TMemTable> Rows(int count)
{
    std::vector<std::vector<QVariant>> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({QStringLiteral("řádek %1").arg(i), i * 1.5});
    return MakeTable(
        QStringLiteral("Radky"),
        {{QStringLiteral("Text"), TFieldType::ftString, 30}, {QStringLiteral("Castka"), TFieldType::ftCurrency}}, rows);
}

TQrReport ListOf(dataset::TMemTable& t)
{
    TAutoReportInputs in;
    in.Title = QStringLiteral("Řádky");
    return GenerateAutoReport(t, in, Measurer()).Report;
}

// The table, the report and the sources end with this function, so the returned pages must not
// need them any more.
std::vector<TQrPage> Pages(int rows)
{
    auto t = Rows(rows);
    TQrReport r = ListOf(*t);
    TQrDataSources sources;
    sources.Add(t->Name(), t.get());
    return LayoutReport(r, Measurer(), sources);
}

QString PdfText(const QString& file)
{
    QProcess p;
    // The dash as output name makes pdftotext write to standard output, where the text is read.
    p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Records the jobs instead of printing them.
class RecordingTarget : public TQrPrintTarget {
public:
    // Returning true reports the job as done, so a caller with several jobs goes on to the next.
    bool Print(const std::vector<TQrPage>& pages, const TQrPrintJob& job) override
    {
        Jobs.push_back(job);
        PageCounts.push_back(int(pages.size()));
        return true;
    }
    std::vector<TQrPrintJob> Jobs;
    std::vector<int> PageCounts;
};

TEST(Printing, APageRangePrintsOnlyThosePages)
{
    const std::vector<TQrPage> pages = Pages(400);
    // At least four pages are needed, else the check that page 4 is left out would prove nothing.
    ASSERT_GE(pages.size(), 4u);
    QTemporaryDir dir;
    TQrPrinterTarget target;
    target.OutputFile = dir.filePath(QStringLiteral("rozsah.pdf"));
    TQrPrintJob job;
    job.FromPage = 2;
    job.ToPage = 3;
    job.Title = QStringLiteral("Řádky");
    ASSERT_TRUE(target.Print(pages, job));
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {target.OutputFile});
    ASSERT_TRUE(info.waitForFinished(60000));
    // The line break in the pattern closes the number, so a count of 20 pages does not pass for 2.
    EXPECT_TRUE(
        QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression(QStringLiteral("Pages: +2\\n"))));
    const QString text = PdfText(target.OutputFile);
    // Pages keep their numbers from the whole report: the two-page file shows 2 and 3, not 1 and
    // 2.
    EXPECT_FALSE(text.contains(QStringLiteral("Strana 1")));
    EXPECT_TRUE(text.contains(QStringLiteral("Strana 2")));
    EXPECT_TRUE(text.contains(QStringLiteral("Strana 3")));
    EXPECT_FALSE(text.contains(QStringLiteral("Strana 4")));
}

TEST(Printing, CopiesAreOneJobWhenTheDriverMakesThemElseOneJobEach)
{
    const std::vector<TQrPage> pages = Pages(5);
    TQrPrintJob job;
    job.Printer = QStringLiteral("Kancelář");
    job.Copies = 3;
    {
        RecordingTarget target;
        ASSERT_TRUE(PrintReportPages(pages, job, true, target));
        ASSERT_EQ(target.Jobs.size(), 1u);
        EXPECT_EQ(target.Jobs[0].Copies, 3);
        EXPECT_EQ(target.Jobs[0].Printer, QStringLiteral("Kancelář"));
    }
    {
        // With false for the driver, three copies become three jobs of one copy each, and each job
        // carries the full set of pages.
        RecordingTarget target;
        ASSERT_TRUE(PrintReportPages(pages, job, false, target));
        ASSERT_EQ(target.Jobs.size(), 3u);
        for (const TQrPrintJob& j : target.Jobs)
            EXPECT_EQ(j.Copies, 1);
        EXPECT_EQ(target.PageCounts, (std::vector<int>{int(pages.size()), int(pages.size()), int(pages.size())}));
    }
}

TEST(Printing, PagesArriveFromTheEventLoopOneByOne)
{
    auto t = Rows(500);
    TQrReport r = ListOf(*t);
    TQrDataSources sources;
    // The sources get a plain pointer, so the table is declared before the producer and outlives
    // it.
    sources.Add(t->Name(), t.get());
    TQrPageProducer producer(std::make_unique<TQrLayout>(r, Measurer(), sources));
    std::vector<int> ready;
    // The flag starts as true, so the later check for false shows that the signal really delivered
    // its value.
    bool finished = false, cancelled = true;
    QObject::connect(&producer, &TQrPageProducer::PageReady, [&](int page) { ready.push_back(page); });
    QObject::connect(&producer, &TQrPageProducer::Finished, [&](bool c) {
        finished = true;
        cancelled = c;
    });
    producer.Start();
    EXPECT_TRUE(ready.empty()) << "nothing is laid out before the loop runs";
    QCoreApplication::processEvents();
    EXPECT_EQ(ready, std::vector<int>{0}) << "one page per slice";
    // The bound on the turns makes a producer that never finishes fail at the assertion below
    // instead of hanging the test.
    for (int i = 0; i < 1000 && !finished; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(finished);
    EXPECT_FALSE(cancelled);
    EXPECT_EQ(ready.size(), producer.Layout().Pages().size());
    EXPECT_GE(ready.size(), 5u);
}

TEST(Printing, ACancelEndsProductionBetweenPages)
{
    auto t = Rows(300);
    TQrReport r = ListOf(*t);
    TQrDataSources sources;
    sources.Add(t->Name(), t.get());
    TQrPageProducer producer(std::make_unique<TQrLayout>(r, Measurer(), sources));
    bool finished = false, cancelled = false;
    QObject::connect(&producer, &TQrPageProducer::PageReady, [&](int page) {
        // Pages count from 0, so the cancel comes from within the signal of the second page; that
        // page stays, which gives the two pages expected below.
        if (page == 1)
            producer.Cancel();
    });
    QObject::connect(&producer, &TQrPageProducer::Finished, [&](bool c) {
        finished = true;
        cancelled = c;
    });
    producer.Start();
    for (int i = 0; i < 1000 && !finished; ++i)
        QCoreApplication::processEvents();
    ASSERT_TRUE(finished);
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(producer.Layout().Pages().size(), 2u);
}

}  // namespace
}  // namespace pelorn::reports::qr
