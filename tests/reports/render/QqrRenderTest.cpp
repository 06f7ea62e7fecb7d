/*
 * Lays out small Czech list reports and checks the result as PDF files, read back with the
 * command-line tools of poppler and qpdf, and as page images. Doklady builds the rows, List turns
 * them into laid-out pages, and the tests hand those pages to WritePdf, WritePdfThroughQt or
 * RenderPageImage. The fixture must fix the clock and the company name before layout, because both
 * are printed on the page and compared. One test needs no report and only compares two text
 * measurers. The external tools have to be installed where QProcess can find them.
 */
#include "reports/render/QqrRender.h"

#include "reports/engine/QqrAutoReport.h"
#include "tests/reports/engine/EngineTestSupport.h"

#include <QBuffer>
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
    // A tool that does not start or finish within 60 seconds is recorded as a failure, but the
    // caller goes on with whatever output there is.
    EXPECT_TRUE(p.waitForFinished(60000)) << program.toStdString();
    if (exitCode)
        *exitCode = p.exitCode();
    // The tools' output is decoded as UTF-8, which the comparisons with accented Czech text depend
    // on.
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Takes the number after the "Pages:" label of pdfinfo. Without such a line the result is -1,
// which can equal no real page count, so an unreadable file fails the comparison.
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
        // A fixed time keeps the printed date the same on every run; the first test looks for it
        // as 30.6.2008, a date none of its rows has.
        SetReportClock([] { return QDateTime(QDate(2008, 6, 30), QTime(14, 3, 9)); });
        SetCompanyNameSource([] { return QStringLiteral("Stavby Říčany s.r.o."); });
    }
    void TearDown() override
    {
        // Both sources are set outside the fixture object and would otherwise stay in force for
        // later tests of the same process.
        SetReportClock({});
        SetCompanyNameSource({});
    }

    // A small Czech list: series, number, date, text and amount.
    static std::unique_ptr<dataset::TMemTable> Doklady(int rows)
    {
        const char* texts[] = {"Příliš žluťoučký kůň úpěl ďábelské ódy", "Čerpací stanice Šumperk", "Účetní služby",
                               "Řezivo a dřevo", "Ovoce a zelenina"};
        std::vector<std::vector<QVariant>> data;
        // The first half of the rows is FA and the rest PO, so the rows arrive already ordered by
        // series, as grouping on Rada needs. Months wrap after 12 and days after 28, which keeps
        // each date valid, and zero rows give an empty table. Row i has the amount 100.25 * (i +
        // 1), for example 300.75 for i = 2.
        for (int i = 0; i < rows; ++i)
            data.push_back({i < rows / 2 ? QStringLiteral("FA") : QStringLiteral("PO"), i + 1,
                            QDate(2008, 1 + i % 12, 1 + i % 28), QString::fromUtf8(texts[i % 5]), 100.25 * (i + 1)});
        auto t = MakeTable(QStringLiteral("Doklady"),
                           {{QStringLiteral("Rada"), TFieldType::ftString, 5},
                            {QStringLiteral("Cislo"), TFieldType::ftInteger},
                            {QStringLiteral("Datum"), TFieldType::ftDate},
                            {QStringLiteral("Text"), TFieldType::ftString, 40},
                            {QStringLiteral("Castka"), TFieldType::ftCurrency}},
                           data);
        // In the pattern the comma stands for grouping and the dot for decimals; the printed text
        // has the Czech separators, so 1503.75 is expected as "1 503,75".
        t->FieldByName(QStringLiteral("Castka"))->SetDisplayFormat(QStringLiteral("#,##0.00"));
        // Only Castka and Text get a label. Cislo and Datum keep their field names as headings, so
        // the heading checks cover both cases.
        t->FieldByName(QStringLiteral("Castka"))->SetDisplayLabel(QStringLiteral("Částka"));
        t->FieldByName(QStringLiteral("Text"))->SetDisplayLabel(QStringLiteral("Popis"));
        return t;
    }

    // Goes the whole way from a table to pages: generates the automatic report, registers the
    // table under its own name as the data source, then lays the report out. Empty groups give a
    // plain list. The table is passed by reference and its current row moves.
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
        // Layout starts from the first row, wherever the table stood before.
        t.First();
        return LayoutReport(r, Measurer(), sources);
    }

    // The directory and its files are removed with the fixture, and each test has a fixture of its
    // own, so file names need to be unique only within one test.
    QTemporaryDir m_dir;
};

TEST_F(Render, AListReportInPdfKeepsItsCzechTextAndPages)
{
    auto t = Doklady(6);
    const std::vector<TQrPage> pages = List(*t, QStringLiteral("Rada"));
    const QString pdf = m_dir.filePath(QStringLiteral("doklady.pdf"));
    ASSERT_TRUE(WritePdf(pages, pdf, QStringLiteral("Přehled dokladů")));
    // The final "-" sends the text to standard output. Non-breaking spaces, used between
    // thousands, become plain ones so that the expected strings can be written with ordinary
    // spaces.
    const QString text = Tool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                             .replace(QChar(0x00A0), QLatin1Char(' '));
    // With six rows FA sums 100.25 + 200.50 + 300.75 = 601.50 and PO sums 401.00 + 501.25 + 601.50
    // = 1503.75, together 2105.25. The record counts are 3 for a group and 6 for the whole list.
    for (const char* expected :
         {"Přehled dokladů", "Strana 1", "Všechny záznamy", "Stavby Říčany s.r.o.", "30.6.2008", "Cislo", "Datum",
          "Popis", "Částka", "Příliš žluťoučký kůň úpěl ďábelské ódy", "Čerpací stanice Šumperk", "601,50", "1 503,75",
          "2 105,25", "Záznamů: 3", "Záznamů: 6"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    EXPECT_EQ(PdfPageCount(pdf), int(pages.size()));
    const QString info = Tool(QStringLiteral("pdfinfo"), {pdf});
    // The multiline option lets ^ and $ match at the Title line inside pdfinfo's longer output.
    EXPECT_TRUE(info.contains(
        QRegularExpression(QStringLiteral("^Title: +Přehled dokladů$"), QRegularExpression::MultilineOption)))
        << info.toStdString();
    const QString fonts = Tool(QStringLiteral("pdffonts"), {pdf});
    EXPECT_TRUE(fonts.contains(QStringLiteral("LiberationSans"))) << fonts.toStdString();
    int code = -1;
    Tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &code);
    // qpdf ends with 0 only when its check finds neither errors nor warnings.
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
    // Poppler counts pages from 1. Giving the same number as first and last page extracts that
    // page alone, so a number printed on another page cannot satisfy the check.
    for (size_t p = 1; p <= pages.size(); ++p) {
        const QString text =
            Tool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(p), QStringLiteral("-l"),
                                               QString::number(p), pdf, QStringLiteral("-")});
        EXPECT_TRUE(text.contains(QStringLiteral("Strana %1").arg(p))) << p;
    }
}

// Warming the caches of one measurer (and the glyphs drawn) leaves its
// widths and heights those of a measurer that never was.
TEST_F(Render, WarmedFontCachesMeasureAsColdOnes)
{
    TQtTextMeasurer warmed;
    const TQtTextMeasurer cold;
    TQrFont bold;
    bold.Bold = true;
    TQrFont large;
    large.Size = 12;
    // The 12-point font is left out of the warming on purpose of coverage: it shows that a font
    // first met afterwards also measures the same.
    WarmReportFonts(warmed, {TQrFont(), bold}, 96.0);
    for (const TQrFont& font : {TQrFont(), bold, large}) {
        SCOPED_TRACE(font.Size);
        for (const QString& text :
             {ReportSampleText(), QStringLiteral("Příliš žluťoučký kůň"), QStringLiteral("1 234,50")})
            EXPECT_DOUBLE_EQ(warmed.TextWidth(font, text), cold.TextWidth(font, text)) << text.toStdString();
        EXPECT_DOUBLE_EQ(warmed.LineHeight(font), cold.LineHeight(font));
        EXPECT_DOUBLE_EQ(warmed.Ascent(font), cold.Ascent(font));
    }
    // Equal results alone would also come from a measurer that ignores the bold flag; the wider
    // bold text rules that out.
    EXPECT_GT(warmed.TextWidth(bold, ReportSampleText()), warmed.TextWidth(TQrFont(), ReportSampleText()));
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
    // The cases hold plain pointers, so the two tables above must live until the loop ends.
    const Case cases[] = {
        {"seznam", small.get(), {}}, {"skupiny", small.get(), QStringLiteral("Rada")}, {"prazdna", empty.get(), {}}};
    const bool regenerate = qgetenv("PELORN_REGENERATE_REFERENCES") == "1";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TQrPage> pages = List(*c.table, c.groups);
        ASSERT_EQ(pages.size(), 1u);
        const QImage image = RenderPageImage(pages[0], 60).convertToFormat(QImage::Format_RGB32);
        const QString reference = QStringLiteral(PELORN_RENDER_TEST_DIR "/reference/%1.png").arg(QLatin1String(c.name));
        // A regenerating run saves the image and skips the comparison, so it passes without
        // proving anything about the layout.
        if (regenerate) {
            ASSERT_TRUE(image.save(reference));
            continue;
        }
        const QImage expected(reference);
        ASSERT_FALSE(expected.isNull()) << reference.toStdString();
        // The sizes are compared first and stop the test, since a pixel comparison means something
        // only for images of equal size.
        ASSERT_EQ(image.size(), expected.size());
        EXPECT_LE(test::ImageDifference(image, expected), 0.002);
        // Something is drawn at all.
        qint64 dark = 0;
        // Counts pixels darker than middle grey. Without this a blank page would pass against an
        // equally blank reference.
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                dark += qGray(image.pixel(x, y)) < 128;
        EXPECT_GT(dark, 100);
    }
}

// The report's own PDF writer draws what the painter draws: the page of a
// list with an underlined bold text, a character the template's font lacks
// (drawn in the wide fallback font) and a half-transparent picture,
// rasterised by poppler, against the painter's image of the same page. The
// fonts are embedded as subsets with their Unicode maps, the picture once,
// and a file that cannot be made gives false and leaves nothing.
TEST_F(Render, TheOwnPdfWriterDrawsWhatThePainterDraws)
{
    auto t = Doklady(4);
    std::vector<TQrPage> pages = List(*t, QStringLiteral("Rada"));
    ASSERT_EQ(pages.size(), 1u);
    TQrPageItem bold;
    bold.X = 20;
    bold.Baseline = 200;
    bold.Text = QStringLiteral("Podtržený tučný text");
    bold.Font.Size = 12;
    bold.Font.Bold = bold.Font.Underline = true;
    TQrPageItem snowman = bold;
    snowman.Baseline = 215;
    snowman.Text = QStringLiteral("Sníh ☃ padá");
    snowman.Font.Bold = snowman.Font.Underline = false;
    QImage picture(40, 20, QImage::Format_ARGB32);
    // An alpha of 128 makes the picture half transparent, which is what calls for the soft mask
    // checked below.
    picture.fill(QColor(200, 0, 0, 128));
    TQrPageItem image;
    image.Type = TQrPageItem::Kind::Image;
    image.X = 120;
    image.Y = 190;
    image.Width = 40;
    image.Height = 20;
    {
        // The buffer writes the PNG straight into the item's Picture; the block closes it before
        // the item is copied into the page.
        QBuffer buffer(&image.Picture);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
    }
    // The image item goes in twice with identical bytes, so the writer has a duplicate to store
    // once.
    pages[0].Items.insert(pages[0].Items.end(), {bold, snowman, image, image});

    const QString pdf = m_dir.filePath(QStringLiteral("vlastni.pdf"));
    ASSERT_TRUE(WritePdf(pages, pdf, QStringLiteral("Vlastní")));
    int code = -1;
    Tool(QStringLiteral("qpdf"), {QStringLiteral("--check"), pdf}, &code);
    EXPECT_EQ(code, 0);
    // Poppler's picture of the page against the painter's differs where
    // the two rasterisers smooth edges differently: no more than for the
    // same page written through Qt's PDF engine.
    const QImage painted = RenderPageImage(pages[0], 60);
    // Rasterises a PDF at 60 dots per inch, the painter's resolution, and crops it to the
    // painter's size. A picture that cannot be read counts as a difference of 1.0.
    const auto difference = [&](const QString& file) {
        const QString prefix = file + QStringLiteral("-strana");
        Tool(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("60"), QStringLiteral("-singlefile"),
                                          QStringLiteral("-png"), file, prefix});
        // Poppler rounds the page's pixels up, the painter to the nearest.
        const QImage drawn = QImage(prefix + QStringLiteral(".png")).copy(painted.rect());
        return drawn.isNull() ? 1.0 : test::ImageDifference(drawn, painted);
    };
    const QString throughQt = m_dir.filePath(QStringLiteral("qt.pdf"));
    ASSERT_TRUE(WritePdfThroughQt(pages, throughQt, QStringLiteral("Vlastní")));
    const double own = difference(pdf), qt = difference(throughQt);
    // The limit follows what Qt's own PDF gives: a difference of 0.010 there allows 0.014 here.
    // The added 0.002 leaves some room when Qt's difference is close to zero.
    EXPECT_LE(own, qt * 1.2 + 0.002) << own << " " << qt;

    // Text comes back from embedded subset fonts through their Unicode maps, so this also checks
    // the maps, including the one for the fallback character.
    const QString text = Tool(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    for (const char* expected : {"Podtržený tučný text", "Sníh ☃ padá", "Příliš žluťoučký kůň úpěl ďábelské ódy"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
    const QStringList fonts =
        Tool(QStringLiteral("pdffonts"), {pdf}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    // The first two lines of pdffonts are headings. Three fonts remain: the regular one, the bold
    // one and the fallback.
    ASSERT_EQ(fonts.size(), 3) << fonts.join(u'\n').toStdString();
    // Six capitals and a plus sign are the standard tag of a subset font; the three "yes" columns
    // say embedded, subset and with a Unicode map.
    for (const QString& font : fonts)
        EXPECT_TRUE(font.contains(
            QRegularExpression(QStringLiteral("^[A-Z]{6}\\+\\S+ +CID TrueType +Identity-H +yes yes yes"))))
            << font.toStdString();
    // The space after the name keeps a bold or other variant from matching.
    EXPECT_TRUE(fonts.join(u' ').contains(QStringLiteral("+DejaVuSans "))) << fonts.join(u'\n').toStdString();
    EXPECT_TRUE(fonts.join(u' ').contains(QStringLiteral("+LiberationSans-Bold "))) << fonts.join(u'\n').toStdString();
    // Two uses of one picture object, with its soft mask.
    const QStringList images = Tool(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts)
                                   .mid(2);
    QStringList objects;
    int masks = 0;
    for (const QString& line : images) {
        const QStringList columns = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // Column 2 of pdfimages holds the type and column 10 the object number, so a shorter line
        // must stop the test before it is indexed.
        ASSERT_GT(columns.size(), 10) << line.toStdString();
        if (columns[2] == QStringLiteral("image"))
            objects << columns[10];
        masks += columns[2] == QStringLiteral("smask");
    }
    ASSERT_EQ(objects.size(), 2) << images.join(u'\n').toStdString();
    // The list has a line for each use, so one stored picture drawn twice shows as two lines with
    // the same object number.
    EXPECT_EQ(objects[0], objects[1]);
    EXPECT_EQ(masks, 2);

    // The subdirectory is never created, so the file cannot be opened for writing.
    const QString missing = m_dir.filePath(QStringLiteral("chybi/vlastni.pdf"));
    EXPECT_FALSE(WritePdf(pages, missing, QStringLiteral("Vlastní")));
    EXPECT_FALSE(QFile::exists(missing));
}

}  // namespace
}  // namespace pelorn::reports::qr
