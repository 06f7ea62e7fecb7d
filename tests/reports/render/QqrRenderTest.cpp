#include "reports/render/QqrRender.h"

#include "reports/engine/QqrAutoReport.h"
#include "tests/reports/engine/EngineTestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdlib>

namespace pelorn::reports::qr {
namespace {

using dataset::TFieldType;
using test::MakeTable;
using test::Measurer;

// Runs one of poppler's or qpdf's tools; its standard output.
QString Tool(const QString& program, const QStringList& arguments, int* exitCode = nullptr)
{
    QProcess p;
    p.start(program, arguments);
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

int PdfPageCount(const QString& file)
{
    const QString info = Tool(QStringLiteral("pdfinfo"), {file});
    for (const QString& line : info.split(QLatin1Char('\n')))
        if (line.startsWith(QStringLiteral("Pages:")))
            return line.mid(6).trimmed().toInt();
    return -1;
}

class Render : public ::testing::Test {
protected:
    void SetUp() override
    {
        Measurer();
        SetReportClock([] { return QDateTime(QDate(2008, 6, 30), QTime(14, 3, 9)); });
        SetCompanyNameSource([] { return QStringLiteral("Stavby Říčany s.r.o."); });
    }
    void TearDown() override
    {
        SetReportClock({});
        SetCompanyNameSource({});
    }

    // A small Czech list: series, number, date, text and amount.
    static std::unique_ptr<dataset::TMemTable> Doklady(int rows)
    {
        const char* texts[] = {"Příliš žluťoučký kůň úpěl ďábelské ódy", "Čerpací stanice Šumperk", "Účetní služby",
                               "Řezivo a dřevo", "Ovoce a zelenina"};
        std::vector<std::vector<QVariant>> data;
        for (int i = 0; i < rows; ++i)
            data.push_back({i < rows / 2 ? QStringLiteral("FA") : QStringLiteral("PO"), i + 1, QDate(2008, 1 + i % 12, 1 + i % 28),
                            QString::fromUtf8(texts[i % 5]), 100.25 * (i + 1)});
        auto t = MakeTable(QStringLiteral("Doklady"),
                           {{QStringLiteral("Rada"), TFieldType::ftString, 5},
                            {QStringLiteral("Cislo"), TFieldType::ftInteger},
                            {QStringLiteral("Datum"), TFieldType::ftDate},
                            {QStringLiteral("Text"), TFieldType::ftString, 40},
                            {QStringLiteral("Castka"), TFieldType::ftCurrency}},
                           data);
        t->FieldByName(QStringLiteral("Castka"))->SetDisplayFormat(QStringLiteral("#,##0.00"));
        t->FieldByName(QStringLiteral("Castka"))->SetDisplayLabel(QStringLiteral("Částka"));
        t->FieldByName(QStringLiteral("Text"))->SetDisplayLabel(QStringLiteral("Popis"));
        return t;
    }

    static std::vector<TQrPage> List(dataset::TMemTable& t, const QString& groups = {})
    {
        TAutoReportInputs in;
        in.Title = QStringLiteral("Přehled dokladů");
        in.Description = QStringLiteral("Všechny záznamy");
        in.Columns = QStringLiteral("Cislo;Datum;Text;Castka");
        in.Sums = QStringLiteral("Castka");
        in.Groups = groups;
        in.EmptyCaption = QStringLiteral("sestava je prázdná");
        TQrReport r = GenerateAutoReport(t, in, Measurer()).Report;
        TQrDataSources sources;
        sources.Add(t.Name(), &t);
        t.First();
        return LayoutReport(r, Measurer(), sources);
    }

    QTemporaryDir m_dir;
};

TEST_F(Render, AListReportInPdfKeepsItsCzechTextAndPages)
{
    auto t = Doklady(6);
    const std::vector<TQrPage> pages = List(*t, QStringLiteral("Rada"));
    const QString pdf = m_dir.filePath(QStringLiteral("doklady.pdf"));
    ASSERT_TRUE(WritePdf(pages, pdf, QStringLiteral("Přehled dokladů")));
    const QString text =
        Tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")}).replace(QChar(0x00A0), QLatin1Char(' '));
    for (const char* expected : {"Přehled dokladů", "Strana 1", "Všechny záznamy", "Stavby Říčany s.r.o.", "30.6.2008",
                                 "Cislo", "Datum", "Popis", "Částka", "Příliš žluťoučký kůň úpěl ďábelské ódy",
                                 "Čerpací stanice Šumperk", "601,50", "1 503,75", "2 105,25", "Záznamů: 3", "Záznamů: 6"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_EQ(PdfPageCount(pdf), int(pages.size()));
    const QString info = Tool(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("^Title: +Přehled dokladů$"),
                                                 QRegularExpression::MultilineOption)))
        << info.toStdString();
    const QString fonts = Tool(QStringLiteral("pdffonts"), {pdf});
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSans"))) << fonts.toStdString();
    int code = -1;
    Tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &code);
    EXPECT_EQ(code, 0);
}

TEST_F(Render, AMultiPagePdfHasEveryPageNumbered)
{
    auto t = Doklady(150);
    const std::vector<TQrPage> pages = List(*t);
    ASSERT_GE(pages.size(), 3u);
    const QString pdf = m_dir.filePath(QStringLiteral("dlouha.pdf"));
    ASSERT_TRUE(WritePdf(pages, pdf, QStringLiteral("Dlouhá")));
    EXPECT_EQ(PdfPageCount(pdf), int(pages.size()));
    for (size_t p = 1; p <= pages.size(); ++p) {
        const QString text = Tool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(p), QStringLiteral("-l"),
                                                                QString::number(p), pdf, QStringLiteral("-")});
        EXPECT_TRUE(text.contains(QStringLiteral("Strana %1").arg(p))) << p;
    }
}

// Page images against the references kept under tests/. Setting
// PELORN_REGENERATE_REFERENCES=1 writes the references anew (on purpose
// only, after a change of the layout has been checked by eye).
TEST_F(Render, PageImagesMatchTheirReferences)
{
    auto small = Doklady(4);
    auto empty = Doklady(0);
    struct Case {
        const char* name;
        dataset::TMemTable* table;
        QString groups;
    };
    const Case cases[] = {{"seznam", small.get(), {}}, {"skupiny", small.get(), QStringLiteral("Rada")},
                          {"prazdna", empty.get(), {}}};
    const bool regenerate = qgetenv("PELORN_REGENERATE_REFERENCES") == "1";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TQrPage> pages = List(*c.table, c.groups);
        ASSERT_EQ(pages.size(), 1u);
        const QImage image = RenderPageImage(pages[0], 60).convertToFormat(QImage::Format_RGB32);
        const QString reference = QStringLiteral(PELORN_RENDER_TEST_DIR "/reference/%1.png").arg(QLatin1String(c.name));
        if (regenerate) {
            ASSERT_TRUE(image.save(reference));
            continue;
        }
        const QImage expected(reference);
        ASSERT_FALSE(expected.isNull()) << reference.toStdString();
        ASSERT_EQ(image.size(), expected.size());
        EXPECT_LE(test::ImageDifference(image, expected), 0.002);
        // Something is drawn at all.
        qint64 dark = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        EXPECT_GT(dark, 100);
    }
}

}  // namespace
}  // namespace pelorn::reports::qr
