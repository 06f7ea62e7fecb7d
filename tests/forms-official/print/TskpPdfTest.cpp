/*
 * Takes a blank PDF through loading, filling and printing, and compares the results with the known
 * geometry and texts of the generated blank. The fixture writes that blank into a temporary folder
 * and supplies a definition, which maps values to PDF fields or positions, and an input, which
 * answers for the values. Copies are written to the same folder and read back, both through the
 * class under test and through the command line tools qpdf, pdfinfo, pdftotext and pdfimages,
 * which must be installed. The refusal tests expect an error text and no output.
 */
#include "forms-official/print/QTskpPdf.h"

#include "TskpPdfSupport.h"
#include "forms-official/data/QTskpForm.h"
#include "tests/reports/engine/EngineTestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;
using reports::qr::TQrPageItem;

// Millimetres in one PDF point, 1/72 of an inch: 100 points are about 35.28 mm. PDF rectangles and
// the word boxes of pdftotext are in points, while the code under test reports millimetres.
constexpr double kPointMm = 25.4 / 72;

// GoogleTest builds a new fixture for each test, so the folder, the blank and any change to
// m_values stay within one test.
class TskpPdfTest : public ::testing::Test {
protected:
    // The file is closed when f goes out of scope, so the whole blank is on disk before a test
    // body loads it.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_blank = m_dir.filePath(u"blank.pdf"_s);
        QFile f(m_blank);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(test::BlankPdfWithFields());
    }

    // A definition with a text value, a flag and a literal, the PDF fields
    // given by Fields.
    static TTskpDefinition Definition(std::vector<TTskpPdfField> fields)
    {
        TTskpDefinition def;
        def.DefID = u"test_pdf"_s;
        def.Title = u"Zkušební tiskopis"_s;
        TTskpFieldDef name;
        name.Name = u"Nazev"_s;
        TTskpFieldDef flag;
        flag.Name = u"Platce"_s;
        flag.Kind = TTskpFieldKind::Flag;
        def.Fields = {name, flag};
        def.Print.BlankPdf = u"blank.pdf"_s;
        def.Print.PdfFields = std::move(fields);
        return def;
    }
    static std::vector<TTskpPdfField> Named()
    {
        // The numbers are page, x and y. They stay 0 where the value goes into a named PDF field;
        // a value placed by position has an empty PDF name instead and a page counted from 1.
        return {{u"Nazev"_s, u"jmeno"_s, 0, 0, 0}, {u"Platce"_s, u"platce"_s, 0, 0, 0}};
    }
    // Both callbacks hold the fixture's this pointer and look into m_values only when called. A
    // value changed later is therefore seen by an input made earlier, and an input must not
    // outlive its test. An unknown name gives an empty string.
    TTskpPrintInput Input(bool empty = false) const
    {
        TTskpPrintInput input;
        input.Title = u"Zkušební tiskopis"_s;
        input.Empty = empty;
        input.FieldText = [this](const QString& name) { return m_values.value(name); };
        input.FieldValue = [this](const QString& name) { return m_values.value(name); };
        return input;
    }
    // Returns the standard output. A program that does not start, runs over 30 seconds or ends
    // with a non-zero code gives a marker text with its name instead; none of the texts looked for
    // occurs in it, so the calling check fails and, where it prints the output, shows which tool
    // was at fault.
    static QString Run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return u"<%1 failed>"_s.arg(program);
        return QString::fromUtf8(p.readAllStandardOutput());
    }
    // The marker for an absent field keeps it apart from a field that is there but empty, which
    // the tests expect after printing an empty form.
    static QString FieldValue(const TTskpBlankPdf& pdf, const QString& name)
    {
        for (const auto& f : pdf.Fields())
            if (f.Name == name)
                return f.Value;
        return u"<none>"_s;
    }

    QTemporaryDir m_dir;
    QString m_blank;
    // Flags are held as the texts TRUE and FALSE, the same texts in which a check box of the PDF
    // is read back.
    QHash<QString, QString> m_values{{u"Nazev"_s, u"Novák a syn s.r.o."_s}, {u"Platce"_s, u"TRUE"_s}};
};

TEST_F(TskpPdfTest, ReadsPagesAndFieldsOfTheBlank)
{
    TTskpBlankPdf pdf;
    QString error;
    ASSERT_TRUE(pdf.Load(m_blank, error)) << error.toStdString();
    EXPECT_EQ(pdf.PageCount(), 2);
    const auto fields = pdf.Fields();
    ASSERT_EQ(fields.size(), 2u);
    EXPECT_EQ(fields[0].Name, u"jmeno"_s);
    EXPECT_TRUE(fields[0].Text);
    // Pages are counted from 1 here, unlike the vectors of pages and sheets.
    EXPECT_EQ(fields[0].Page, 1);
    // 100 700 300 720 in points, from the bottom: in mm from the top.
    EXPECT_NEAR(fields[0].Rect.x(), 100 * kPointMm, 0.1);
    // PDF measures upwards from the bottom edge, so the field's top at 720 on a page 842 high is
    // 122 points down, about 43.04 mm.
    EXPECT_NEAR(fields[0].Rect.y(), (842 - 720) * kPointMm, 0.1);
    EXPECT_NEAR(fields[0].Rect.width(), 200 * kPointMm, 0.1);
    EXPECT_NEAR(fields[0].Rect.height(), 20 * kPointMm, 0.1);
    EXPECT_EQ(fields[1].Name, u"platce"_s);
    EXPECT_TRUE(fields[1].Check);
    // The blank stores the state as the name /Off; the reader turns it into a flag's text.
    EXPECT_EQ(fields[1].Value, u"FALSE"_s);
}

TEST_F(TskpPdfTest, FillsTheNamedFieldsAndReadsThemBack)
{
    TTskpBlankPdf pdf;
    QString error;
    ASSERT_TRUE(pdf.Load(m_blank, error)) << error.toStdString();
    const QString work = m_dir.filePath(u"test_pdf(1).pdf"_s);
    // An older work file is replaced.
    {
        // The inner scope closes this file before WriteFilled has to replace it, which matters on
        // systems that lock open files.
        QFile old(work);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    const TTskpDefinition def = Definition(Named());
    ASSERT_TRUE(pdf.WriteFilled(def, Input(), reports::qr::test::Measurer(), work, error)) << error.toStdString();
    // Nothing with the .part suffix may be left beside the finished copy.
    EXPECT_FALSE(QFile::exists(work + u".part"_s));

    TTskpBlankPdf filled;
    ASSERT_TRUE(filled.Load(work, error)) << error.toStdString();
    EXPECT_EQ(filled.PageCount(), 2);
    EXPECT_EQ(FieldValue(filled, u"jmeno"_s), u"Novák a syn s.r.o."_s);
    EXPECT_EQ(FieldValue(filled, u"platce"_s), u"TRUE"_s);
    // The blank itself stays as it was.
    TTskpBlankPdf blank;
    ASSERT_TRUE(blank.Load(m_blank, error));
    EXPECT_EQ(FieldValue(blank, u"jmeno"_s), QString());
    // A separate tool judges the file's structure, since reading it back with the class that wrote
    // it could hide an error common to both.
    EXPECT_EQ(Run(u"qpdf"_s, {u"--check"_s, work}).contains(u"No syntax or stream encoding errors"_s), true);

    // "PrnEmpty": the fields stay empty, a ticked box is cleared.
    TTskpBlankPdf again;
    // Starts from the filled copy, not the blank: the name and the tick are in the file
    // beforehand, so the empty result shows that they were removed.
    ASSERT_TRUE(again.Load(work, error));
    const QString emptyWork = m_dir.filePath(u"test_pdf(2).pdf"_s);
    ASSERT_TRUE(again.WriteFilled(def, Input(true), reports::qr::test::Measurer(), emptyWork, error));
    TTskpBlankPdf empty;
    ASSERT_TRUE(empty.Load(emptyWork, error));
    EXPECT_EQ(FieldValue(empty, u"jmeno"_s), QString());
    EXPECT_EQ(FieldValue(empty, u"platce"_s), u"FALSE"_s);
}

TEST_F(TskpPdfTest, ValuesAtPositionsAreDrawnOverTheBlanksPages)
{
    TTskpBlankPdf pdf;
    QString error;
    ASSERT_TRUE(pdf.Load(m_blank, error)) << error.toStdString();
    // The name into its field, the name again at 20 mm, 100 mm of page 2.
    std::vector<TTskpPdfField> fields = Named();
    // The same value may be listed more than once, here for a named field and for a position.
    fields.push_back({u"Nazev"_s, QString(), 2, 20, 100});
    const QString work = m_dir.filePath(u"drawn.pdf"_s);
    ASSERT_TRUE(pdf.WriteFilled(Definition(fields), Input(), reports::qr::test::Measurer(), work, error))
        << error.toStdString();
    EXPECT_TRUE(Run(u"pdfinfo"_s, {work}).contains(QRegularExpression(u"Pages:\\s+2\\n"_s)));
    EXPECT_TRUE(Run(u"qpdf"_s, {u"--check"_s, work}).contains(u"No syntax or stream encoding errors"_s));
    // The values as text, the check mark in its box.
    const QString page1 = Run(u"pdftotext"_s, {u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, work, u"-"_s});
    const QString page2 = Run(u"pdftotext"_s, {u"-f"_s, u"2"_s, u"-l"_s, u"2"_s, work, u"-"_s});
    EXPECT_TRUE(page1.contains(u"Novák a syn s.r.o."_s)) << page1.toStdString();
    // Neither the captions nor the name contain a capital X, so it can only come from the ticked
    // box.
    EXPECT_TRUE(page1.contains(u"X"_s)) << page1.toStdString();
    EXPECT_TRUE(page2.contains(u"Novák a syn s.r.o."_s)) << page2.toStdString();
    // The positioned value stands at its point.
    const QString bbox = Run(u"pdftotext"_s, {u"-bbox"_s, u"-f"_s, u"2"_s, u"-l"_s, u"2"_s, work, u"-"_s});
    // With -bbox the tool lists every word with its box in points from the top left corner; the
    // first two numbers are the left and top edges.
    const QRegularExpression word(u"<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\"[^>]*>Novák</word>"_s);
    const auto match = word.match(bbox);
    ASSERT_TRUE(match.hasMatch()) << bbox.toStdString();
    // The text starts half a millimetre right of the given 20 mm, so xMin should be near 58.1
    // points. The height gets a wider tolerance, as the word's box depends on the font's measures.
    EXPECT_NEAR(match.captured(1).toDouble() * kPointMm, 20.5, 1.0);
    EXPECT_NEAR(match.captured(2).toDouble() * kPointMm, 100, 2.0);
    // The blank's pages are drawn as vectors, not as pictures: no image in
    // the file, and its captions and the field's frame look as on the blank.
    const QString images = Run(u"pdfimages"_s, {u"-list"_s, work});
    EXPECT_EQ(images.count(u'\n'), 2) << images.toStdString();  // the heading lines alone
    TTskpBlankPdf drawn;
    ASSERT_TRUE(drawn.Load(work, error)) << error.toStdString();
    std::vector<TTskpBlankPage> blankPages, drawnPages;
    // Without PDF fields both files are rendered with no values to place, which leaves just the
    // pages' own content to compare.
    TTskpDefinition bare = Definition({});
    ASSERT_TRUE(pdf.PrintPages(bare, 72, blankPages, error));
    ASSERT_TRUE(drawn.PrintPages(bare, 72, drawnPages, error));
    ASSERT_EQ(drawnPages.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // The caption's strip, above every value (72 dpi: points).
        const QRect strip(90, 842 - 775, 200, 25);
        // The strip covers 67 to 92 points from the top. The caption's baseline at 760 lies 82
        // points down and the text field begins at 122, so the caption is inside and the field is
        // not.
        const QImage a = QImage::fromData(blankPages[i].Picture).copy(strip);
        const QImage b = QImage::fromData(drawnPages[i].Picture).copy(strip);
        // Outlines against hinted glyphs: edges differ a little.
        EXPECT_LT(reports::qr::test::ImageDifference(a, b), 0.05);
        // Two white strips would pass the comparison above as well; counting dark pixels proves
        // that the caption is really there.
        int dark = 0;
        for (int y = 0; y < b.height(); ++y)
            for (int x = 0; x < b.width(); ++x)
                dark += qGray(b.pixel(x, y)) < 128;
        EXPECT_GT(dark, 50);
    }
}

// A form without its resources dictionary cannot take a value through
// Poppler (it fails on it): the copy is drawn, the values over the page.
TEST_F(TskpPdfTest, ABlankWithoutFormResourcesGetsTheValuesDrawn)
{
    TTskpBlankPdf pdf;
    QString error;
    ASSERT_TRUE(pdf.LoadData(test::BlankPdfWithFields(false), u"bez_dr.pdf"_s, error)) << error.toStdString();
    const TTskpDefinition def = Definition(Named());
    EXPECT_TRUE(pdf.DrawsFilledCopy(def));
    const QString work = m_dir.filePath(u"bez_dr(1).pdf"_s);
    ASSERT_TRUE(pdf.WriteFilled(def, Input(), reports::qr::test::Measurer(), work, error)) << error.toStdString();
    const QString text = Run(u"pdftotext"_s, {u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, work, u"-"_s});
    EXPECT_TRUE(text.contains(u"Novák a syn s.r.o."_s)) << text.toStdString();
    // With the resources the fields are filled.
    TTskpBlankPdf withResources;
    ASSERT_TRUE(withResources.Load(m_blank, error));
    // The definition is the same as above, so the answer differs only because of the blank's form
    // resources.
    EXPECT_FALSE(withResources.DrawsFilledCopy(def));
    // A file that only shows a form with resources somewhere, in an object
    // its cross-reference table does not name, is drawn as well: Poppler
    // reads the form the table names.
    QByteArray shown = test::BlankPdfWithFields(false);
    shown.insert(shown.indexOf("xref"),
                 "1 0 obj\n<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [5 0 R] "
                 "/DR << /Font << /Helv 7 0 R >> >> >> >>\nendobj\n");
    TTskpBlankPdf crafted;
    ASSERT_TRUE(crafted.LoadData(shown, u"podvrh.pdf"_s, error)) << error.toStdString();
    EXPECT_TRUE(crafted.DrawsFilledCopy(def));
}

TEST_F(TskpPdfTest, PrintedPagesAreTheBlankWithTheValuesInTheFields)
{
    TTskpBlankPdf pdf;
    QString error;
    ASSERT_TRUE(pdf.Load(m_blank, error)) << error.toStdString();
    std::vector<TTskpBlankPage> pages;
    // The resolution of 50 dpi makes the picture about 413 pixels wide, but the page size is
    // reported in millimetres and does not depend on it: 595 points are about 209.9 mm.
    ASSERT_TRUE(pdf.PrintPages(Definition(Named()), 50, pages, error)) << error.toStdString();
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_NEAR(pages[0].Width, 595 * kPointMm, 0.1);
    EXPECT_FALSE(QImage::fromData(pages[0].Picture).isNull());
    // Both named fields lie on page 1, so the second page has no boxes.
    ASSERT_EQ(pages[0].Boxes.size(), 2u);
    EXPECT_TRUE(pages[1].Boxes.empty());

    TTskpPrintInput input = Input();
    // The pages have to be rendered first and handed over here; the printer then lays the values
    // over them.
    input.Blank = pages;
    const TTskpPagePrinter printer(Definition(Named()), input, reports::qr::test::Measurer());
    ASSERT_TRUE(printer.OverBlank());
    ASSERT_EQ(printer.PageCount(), 2);
    const auto& sheet = printer.Sheets()[0];
    ASSERT_FALSE(sheet.Items.empty());
    // The page's picture comes first in the list, and the values follow it.
    EXPECT_EQ(sheet.Items[0].Type, TQrPageItem::Kind::Image);
    const auto names = reports::qr::test::ItemsOf(sheet, u"Nazev"_s);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0]->Text, u"Novák a syn s.r.o."_s);
    // The same inset of half a millimetre as in the drawn copy: 35.28 + 0.5 = 35.78 mm.
    EXPECT_NEAR(names[0]->X, 100 * kPointMm + 0.5, 0.1);
    EXPECT_GE(names[0]->Y, (842 - 720) * kPointMm);
    // Together with the check above this keeps the text's box within the field, from about 43.04
    // to 50.09 mm down the page; the 0.01 allows for rounding.
    EXPECT_LE(names[0]->Y + names[0]->Height, (842 - 700) * kPointMm + 0.01);
    const auto ticks = reports::qr::test::ItemsOf(sheet, u"Platce"_s);
    ASSERT_EQ(ticks.size(), 1u);
    EXPECT_EQ(ticks[0]->Text, u"X"_s);

    // An unticked flag prints no mark; the empty form prints the blank alone.
    m_values[u"Platce"_s] = u"FALSE"_s;
    // The input is reused as it is: its callbacks read m_values again, so a newly built printer
    // sees FALSE.
    EXPECT_TRUE(
        reports::qr::test::ItemsOf(
            TTskpPagePrinter(Definition(Named()), input, reports::qr::test::Measurer()).Sheets()[0], u"Platce"_s)
            .empty());
    input.Empty = true;
    const TTskpPagePrinter empty(Definition(Named()), input, reports::qr::test::Measurer());
    ASSERT_EQ(empty.PageCount(), 2);
    // The one item left is the page's picture; with values there were also the name and the tick.
    EXPECT_EQ(empty.Sheets()[0].Items.size(), 1u);
}

TEST_F(TskpPdfTest, AMissingOrDamagedBlankIsRefusedInCzechAndWritesNothing)
{
    // A third of the file still has the header and the first objects, but no cross-reference table
    // and no trailer.
    const QByteArray good = test::BlankPdfWithFields();
    const struct {
        const char* name;
        QByteArray bytes;  // null: no file
        const char16_t* message;
    } cases[] = {
        {"missing", QByteArray(), u"nebyla nalezena"},
        {"empty", QByteArray(""), u"nelze přečíst, soubor je poškozený"},
        {"not a pdf", QByteArray("Tohle není PDF.\n"), u"nelze přečíst, soubor je poškozený"},
        {"header only", QByteArray("%PDF-1.4\n%%EOF\n"), u"nelze přečíst, soubor je poškozený"},
        {"cut short", good.left(good.size() / 3), u"nelze přečíst, soubor je poškozený"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = m_dir.filePath(u"vadna.pdf"_s);
        // All cases share one file name, so what the previous case wrote must go first; otherwise
        // "missing" would depend on its place in the table.
        QFile::remove(file);
        // Null and empty differ here: QByteArray() leaves the file out, while QByteArray("") is
        // not null and creates a file of zero bytes.
        if (!c.bytes.isNull()) {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.bytes);
        }
        TTskpBlankPdf pdf;
        QString error;
        EXPECT_FALSE(pdf.Load(file, error));
        // Only the beginning of the word is compared, so its Czech ending may differ between the
        // messages.
        EXPECT_TRUE(error.startsWith(u"Předlo"_s)) << error.toStdString();
        EXPECT_TRUE(error.contains(QStringView(c.message))) << error.toStdString();
        EXPECT_TRUE(error.contains(QDir::toNativeSeparators(file))) << error.toStdString();
        // A failed load leaves an object without pages, and the calls below must refuse to work
        // with it.
        EXPECT_EQ(pdf.PageCount(), 0);
        // Nothing is printed or written from it.
        std::vector<TTskpBlankPage> pages;
        EXPECT_FALSE(pdf.PrintPages(Definition(Named()), 50, pages, error));
        EXPECT_TRUE(pages.empty());
        const QString work = m_dir.filePath(u"prace.pdf"_s);
        EXPECT_FALSE(pdf.WriteFilled(Definition(Named()), Input(), reports::qr::test::Measurer(), work, error));
        EXPECT_FALSE(QFile::exists(work));
    }
}

TEST_F(TskpPdfTest, AFieldTheBlankLacksIsRefused)
{
    TTskpBlankPdf pdf;
    QString error;
    ASSERT_TRUE(pdf.Load(m_blank, error));
    // One case names a PDF field that does not exist, the other has no PDF name and asks for page
    // 3 of a blank with two pages. Printing and writing must both refuse each of them.
    const std::vector<std::pair<TTskpPdfField, QString>> cases = {
        {{u"Nazev"_s, u"nazev_firmy"_s, 0, 0, 0}, u"nemá pole nazev_firmy"_s},
        {{u"Nazev"_s, QString(), 3, 10, 10}, u"nemá stranu 3"_s},
    };
    for (const auto& [field, message] : cases) {
        SCOPED_TRACE(message.toStdString());
        std::vector<TTskpBlankPage> pages;
        EXPECT_FALSE(pdf.PrintPages(Definition({field}), 50, pages, error));
        EXPECT_TRUE(error.contains(message)) << error.toStdString();
        EXPECT_TRUE(pages.empty());
        const QString work = m_dir.filePath(u"prace.pdf"_s);
        EXPECT_FALSE(pdf.WriteFilled(Definition({field}), Input(), reports::qr::test::Measurer(), work, error));
        EXPECT_TRUE(error.contains(message)) << error.toStdString();
        EXPECT_FALSE(QFile::exists(work));
    }
}

// Needs no fixture, as only paths are composed and no file is opened.
TEST(TskpBlankPdfPath, OnlyAPlainFileNameInTheBlanksFolder)
{
    const QString folder = TskpBlankPdfFolder();
    EXPECT_TRUE(folder.endsWith(u"DanovaKancelar/PredlohyPDF"_s)) << folder.toStdString();
    EXPECT_EQ(TskpBlankPdfPath(u"dphdp3.pdf"_s), QDir(folder).filePath(u"dphdp3.pdf"_s));
    // An empty result means the name was refused. The list covers no name at all, the parent
    // folder, both kinds of slash, a drive prefix, an absolute path and a line break; the
    // backslash and the drive prefix are expected to be refused on every platform, not just on
    // Windows.
    for (const QString& name :
         {u""_s, u".."_s, u"../x.pdf"_s, u"a/b.pdf"_s, u"a\\b.pdf"_s, u"c:x.pdf"_s, u"/etc/passwd"_s, u"a\nb.pdf"_s})
        EXPECT_TRUE(TskpBlankPdfPath(name).isEmpty()) << name.toStdString();
}

}  // namespace
}  // namespace pelorn::forms_official
