/*
 * Builds small report templates in code, lays them out over in-memory tables and checks the text
 * and position of the items that land on the pages. AddText and ListTemplate assemble bands and
 * components, Rows makes the data, and a TQrDataSources maps the data set name used in the
 * template to a table before LayoutReport, LayoutComposite or a stepped TQrLayout runs. The tests
 * own the tables and pass raw pointers, so a table has to outlive its layout run. A table that is
 * laid out twice is set back with First() before the second run. Positions are in millimetres from
 * the page edge, so the 10 mm margin is part of the expected numbers.
 */
#include "reports/engine/QqrLayout.h"

#include "tests/reports/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace pelorn::reports::qr {
namespace {

using namespace Qt::StringLiterals;
using dataset::TFieldType;
using test::ItemsOf;
using test::LinesOf;
using test::MakeTable;
using test::Measurer;

// Slack for positions compared as doubles: a value such as 80.0 / 3 has no exact binary form, so
// the layout's sum and the test's sum may differ in the last digits.
constexpr double kTolerance = 1e-6;

// Adds one text component and puts the text into the member that suits its type. Top is left alone
// and the band's height is not touched, so the caller sets both where they matter. The returned
// reference is to the component inside the band, which lets callers chain .Top, .Mask or .Font.
// The height is measured with the font as it is at this moment; a font changed through the
// returned reference does not measure it again.
TQrComponent& AddText(TQrBand& band, TQrComponentType type, const QString& name, const QString& text, double left,
                      double width)
{
    TQrComponent& c = band.Add(type, name);
    c.Left = left;
    c.Width = width;
    c.Height = Measurer().LineHeight(c.Font);
    if (type == TQrComponentType::Label)
        c.Caption = text;
    else if (type == TQrComponentType::Expression)
        c.Expression = text;
    else {
        // The text is split at its first dot: "Radky.Text" gives the data set "Radky" and the
        // field "Text". Without a dot the field would be empty.
        c.DataSet = text.section(QLatin1Char('.'), 0, 0);
        c.Field = text.section(QLatin1Char('.'), 1);
    }
    return c;
}

// A page 100 mm tall with 10 mm margins: a page header, a title, a column
// header, the detail, a page footer 8 mm high and a summary.
TQrReport ListTemplate()
{
    TQrReport r;
    // The same name that Rows gives its table and that the tests pass to sources.Add; a test that
    // renames the data set must also change the Text component below.
    r.DataSet = QStringLiteral("Radky");
    r.Page.Height = 100;
    AddText(r.AddBand(TQrBandType::PageHeader, QStringLiteral("Hlava")), TQrComponentType::Label,
            QStringLiteral("TxtHlava"), QStringLiteral("HLAVIČKA"), 0, 60)
        .Font.Bold = true;
    AddText(r.AddBand(TQrBandType::Title, QStringLiteral("Titul")), TQrComponentType::Label, QStringLiteral("TxtTitul"),
            QStringLiteral("TITUL"), 0, 60);
    AddText(r.AddBand(TQrBandType::ColumnHeader, QStringLiteral("Sloupce")), TQrComponentType::Label,
            QStringLiteral("TxtSloupce"), QStringLiteral("SLOUPCE"), 0, 60);
    AddText(r.AddBand(TQrBandType::Detail, QStringLiteral("Detail")), TQrComponentType::DataField,
            QStringLiteral("Text"), QStringLiteral("Radky.Text"), 0, 100);
    TQrBand& footer = r.AddBand(TQrBandType::PageFooter, QStringLiteral("Pata"));
    // A round height, kept apart from the font's line height, so that tests can work out the
    // footer's place in whole millimetres.
    footer.Height = 8;
    AddText(footer, TQrComponentType::Expression, QStringLiteral("Strana"),
            QStringLiteral("'Strana '+PAGENUMBER+' z '+PAGECOUNT"), 0, 60)
        .Top = 2;
    AddText(r.AddBand(TQrBandType::Summary, QStringLiteral("Souhrn")), TQrComponentType::Label,
            QStringLiteral("TxtSouhrn"), QStringLiteral("SOUHRN"), 0, 60);
    // Runs after the last AddBand so that it reaches each band of the template. A band that a test
    // adds later is not covered and needs its own height.
    for (TQrBand& b : r.Bands)
        if (b.Type != TQrBandType::PageFooter)
            b.Height = Measurer().LineHeight(r.Font);
    return r;
}

// Makes a table named "Radky" with one column, holding "řádek 1" up to "řádek <count>". Numbering
// from 1 lets a test rebuild the expected text from the row number. A count of 0 gives a table
// with its column but no rows, which the print condition test uses as the empty case.
std::unique_ptr<dataset::TMemTable> Rows(int count)
{
    std::vector<std::vector<QVariant>> rows;
    for (int i = 1; i <= count; ++i)
        rows.push_back({QStringLiteral("řádek %1").arg(i)});
    return MakeTable(QStringLiteral("Radky"), {{QStringLiteral("Text"), TFieldType::ftString, 40}}, rows);
}

TEST(Layout, BandsStandInTheirOrderOnEveryPage)
{
    auto radky = Rows(40);
    TQrReport r = ListTemplate();
    TQrDataSources sources;
    sources.Add(QStringLiteral("Radky"), radky.get());
    const std::vector<TQrPage> pages = LayoutReport(r, Measurer(), sources);
    // Three pages or more guarantee at least one page that is neither first nor last, where both
    // the title and the summary must be missing.
    ASSERT_GE(pages.size(), 3u);
    QStringList details;
    for (size_t p = 0; p < pages.size(); ++p) {
        SCOPED_TRACE(p);
        const QStringList lines = LinesOf(pages[p]);
        EXPECT_EQ(lines.value(0), QStringLiteral("HLAVIČKA"));
        // Index of the next expected line. Page 1 reads header, title, column header; later pages
        // read header, column header. value() gives an empty string past the end, so a page with
        // too few lines fails the comparison instead of reading out of range.
        int at = 1;
        if (p == 0) {
            EXPECT_EQ(lines.value(at++), QStringLiteral("TITUL"));
        }
        EXPECT_FALSE(p > 0 && lines.contains(QStringLiteral("TITUL")));
        EXPECT_EQ(lines.value(at++), QStringLiteral("SLOUPCE"));
        // The total is known only when the last page is done, yet the footer of page 1 must
        // already show it.
        EXPECT_EQ(lines.last(), QStringLiteral("Strana %1 z %2").arg(p + 1).arg(pages.size()));
        // Comparing two booleans checks both directions: the summary must be on the last page and
        // must not be on an earlier one.
        EXPECT_EQ(lines.contains(QStringLiteral("SOUHRN")), p + 1 == pages.size());
        for (const QString& l : lines)
            if (l.startsWith(QStringLiteral("řádek")))
                details << l;
        // The page footer stands at the bottom: its band begins where the
        // bottom margin and its own height leave it.
        const auto footer = ItemsOf(pages[p], QStringLiteral("Strana"));
        ASSERT_EQ(footer.size(), 1u);
        // 100 less the 10 mm margin and the 8 mm band puts the band at 82 mm; the component's Top
        // of 2 puts its text at 84 mm.
        EXPECT_NEAR(footer[0]->Y, 100 - 10 - 8 + 2, kTolerance);
        for (const TQrPageItem& i : pages[p].Items) {
            // Whatever is not the footer's text must end at or above 82 mm, where the footer band
            // begins.
            if (i.Source != QStringLiteral("Strana")) {
                EXPECT_LE(i.Y + i.Height, 100 - 10 - 8 + kTolerance) << i.Text.toStdString();
            }
        }
    }
    QStringList expected;
    for (int i = 1; i <= 40; ++i)
        expected << QStringLiteral("řádek %1").arg(i);
    // The details were gathered over all pages, so a row lost or printed twice at a page break
    // shows up here.
    EXPECT_EQ(details, expected) << "every row once, in order";
}

// A detail band printed for every row lists an unknown function and a
// refused READINI once for the run, and prints the error mark each time.
TEST(Layout, UnknownAndRefusedCallsAreListedOncePerRun)
{
    auto radky = Rows(30);
    TQrReport r = ListTemplate();
    TQrBand& detail = *r.FindBand(QStringLiteral("Detail"));
    // Both added expressions stand to the right of the Text field, which ends at 100, and are
    // evaluated again for each of the 30 rows.
    AddText(detail, TQrComponentType::Expression, QStringLiteral("Registr"),
            QStringLiteral("READREGISTRY('HKEY_CURRENT_USER', 'a', 'b')"), 100, 20);
    AddText(detail, TQrComponentType::Expression, QStringLiteral("Ini"),
            QStringLiteral("READINI('Pelorn.ini', 'Sekce', 'Klic', 'x')"), 130, 20);
    TQrDataSources sources;
    sources.Add(QStringLiteral("Radky"), radky.get());
    // The layout object is used directly because the lists of unknown functions and refused calls
    // are read from it after the run; LayoutReport hands back only the pages.
    TQrLayout layout(r, Measurer(), sources);
    layout.RunToEnd();
    EXPECT_EQ(layout.UnknownFunctions(), QStringList{QStringLiteral("READREGISTRY")});
    ASSERT_EQ(layout.RefusedCalls().size(), 1);
    EXPECT_TRUE(layout.RefusedCalls().front().contains(QStringLiteral("Pelorn.ini")));
    int marks = 0;
    // The comparison adds 1 for an item of either component that shows the error mark and 0 for
    // others, so the row texts do not count.
    for (const TQrPage& page : layout.Pages())
        for (const TQrPageItem& i : page.Items)
            marks +=
                (i.Source == QStringLiteral("Ini") || i.Source == QStringLiteral("Registr")) && i.Text == ErrorMark();
    // 30 rows with two failing expressions each: listing a call only once must not stop the mark
    // from being printed again.
    EXPECT_EQ(marks, 60);
}

// Drives the layout by hand. Each of the first two Step() calls completes one page and reports its
// zero-based index through OnPageReady before it returns. The 200 rows leave work to do after page
// two, so the false result of the third call comes from Cancel() and not from the end of the
// report.
TEST(Layout, PagesComeOneAtATimeAndCancelStops)
{
    auto radky = Rows(200);
    TQrReport r = ListTemplate();
    TQrDataSources sources;
    sources.Add(QStringLiteral("Radky"), radky.get());
    TQrLayout layout(r, Measurer(), sources);
    std::vector<int> ready;
    // The callback holds a reference to ready, so the vector has to live as long as the layout may
    // still call it.
    layout.OnPageReady = [&](int page) { ready.push_back(page); };
    EXPECT_TRUE(layout.Step());
    EXPECT_EQ(ready, std::vector<int>{0});
    EXPECT_EQ(layout.Pages().size(), 1u);
    EXPECT_TRUE(layout.Step());
    EXPECT_EQ(ready, (std::vector<int>{0, 1}));
    layout.Cancel();
    EXPECT_FALSE(layout.Step());
    EXPECT_TRUE(layout.Cancelled());
    // Cancelling keeps the two finished pages and adds no partial third one.
    EXPECT_EQ(layout.Pages().size(), 2u);
}

// The table has three groups in the order A, A, B, C. The header asks for a new page, but group A
// already stands at the start of the report, so it must not leave an empty page before it: three
// groups give exactly three pages.
TEST(Layout, AGroupHeaderWithNewPageStartsEachGroupOnAPage)
{
    auto t = MakeTable(
        QStringLiteral("Radky"),
        {{QStringLiteral("Skupina"), TFieldType::ftString, 5}, {QStringLiteral("Text"), TFieldType::ftString, 20}},
        {{QStringLiteral("A"), QStringLiteral("a1")},
         {QStringLiteral("A"), QStringLiteral("a2")},
         {QStringLiteral("B"), QStringLiteral("b1")},
         {QStringLiteral("C"), QStringLiteral("c1")}});
    TQrReport r = ListTemplate();
    TQrBand& header = r.AddBand(TQrBandType::GroupHeader, QStringLiteral("Skupiny"));
    header.Expression = QStringLiteral("Radky.Skupina");
    header.NewPage = true;
    // ListTemplate's height loop ran before this band existed, so the height is set here.
    header.Height = 5;
    AddText(header, TQrComponentType::Expression, QStringLiteral("SkupinaS1"),
            QStringLiteral("'Skupina '+Radky.Skupina"), 0, 60);
    TQrDataSources sources;
    sources.Add(QStringLiteral("Radky"), t.get());
    const std::vector<TQrPage> pages = LayoutReport(r, Measurer(), sources);
    ASSERT_EQ(pages.size(), 3u);
    const char* first[] = {"Skupina A", "Skupina B", "Skupina C"};
    for (int p = 0; p < 3; ++p) {
        const QStringList lines = LinesOf(pages[p]);
        // On page 1 the lines at 0, 1 and 2 are header, title and column header, so the group is
        // at 3. Later pages have no title, which moves it to 2.
        const int at = p == 0 ? 3 : 2;  // below the header, the title on page 1, the column header
        EXPECT_EQ(lines.value(at), QString::fromUtf8(first[p])) << p;
    }
}

// A sheet of labels: the detail bands of a report in three columns fill a
// row left to right, then the next row; a row that does not fit starts the
// next page at its left; the summary stands below the last row.
TEST(Layout, DetailBandsInColumnsFillRowsAcrossThenDownThePage)
{
    // Fourteen rows fill one page of twelve labels and leave two, so the second page starts with a
    // row that is not full.
    auto radky = Rows(14);
    TQrReport r;
    r.DataSet = QStringLiteral("Radky");
    r.Columns = 3;
    r.Page.Width = 100;  // 80 mm between the margins: columns of 80/3 mm
    r.Page.Height = 100;
    TQrBand& detail = r.AddBand(TQrBandType::Detail, QStringLiteral("Stitek"));
    detail.Height = 20;
    // Left 1 and width 25 end at 26 mm, inside the column width of about 26.67 mm.
    AddText(detail, TQrComponentType::DataField, QStringLiteral("Text"), QStringLiteral("Radky.Text"), 1, 25);
    TQrBand& summary = r.AddBand(TQrBandType::Summary, QStringLiteral("Souhrn"));
    summary.Height = 5;
    AddText(summary, TQrComponentType::Label, QStringLiteral("Konec"), QStringLiteral("KONEC"), 0, 30);
    TQrDataSources sources;
    sources.Add(QStringLiteral("Radky"), radky.get());
    const std::vector<TQrPage> pages = LayoutReport(r, Measurer(), sources);
    // Four rows of 20 mm in the 80 mm of a page: twelve labels on the
    // first, two and the summary below them on the second.
    ASSERT_EQ(pages.size(), 2u);
    for (int n = 1; n <= 14; ++n) {
        SCOPED_TRACE(n);
        // A zero-based index makes the place plain arithmetic. Label 14 has index 13: page 13 / 12
        // = 1, column 13 % 3 = 1, row 13 % 12 / 3 = 0, so X is 10 + 1 + 26.67 and Y is 10.
        const int index = n - 1;
        const TQrPage& page = pages[index / 12];
        // Stays null when the label is not on the page where it belongs; the assertion below then
        // ends the test before the pointer is used.
        const TQrPageItem* found = nullptr;
        for (const TQrPageItem& i : page.Items)
            if (i.Text == QStringLiteral("řádek %1").arg(n))
                found = &i;
        ASSERT_NE(found, nullptr);
        EXPECT_NEAR(found->X, 10 + 1 + (index % 3) * 80.0 / 3, kTolerance);
        // The wider slack of 0.5 mm is still far below the 20 mm of a row, so a label in the wrong
        // row fails.
        EXPECT_NEAR(found->Y - 10, (index % 12 / 3) * 20.0, 0.5);
    }
    const auto konec = ItemsOf(pages[1], QStringLiteral("Konec"));
    ASSERT_EQ(konec.size(), 1u);
    // The summary starts at the left margin, not in the free third column beside label 14, and
    // below the whole 20 mm row.
    EXPECT_NEAR(konec[0]->X, 10, kTolerance);
    EXPECT_NEAR(konec[0]->Y, 10 + 20, 0.5);
}

// Three groups; the group footer sums and counts its group, the summary
// the whole, the page footer the rows of its page.
TEST(Layout, AggregatesResetPerGroupPerPageAndTotalTheWhole)
{
    // The amounts run from 10.01 to 10.24 without starting again at a new group, so each row has
    // its own value and a row counted in the wrong group or page changes a sum.
    std::vector<std::vector<QVariant>> rows;
    const char* groups[] = {"A", "B", "C"};
    const int counts[] = {5, 12, 7};
    int n = 0;
    for (int g = 0; g < 3; ++g)
        for (int i = 0; i < counts[g]; ++i, ++n)
            rows.push_back({QString::fromLatin1(groups[g]), 0.01 * (n + 1) + 10});
    auto t = MakeTable(
        QStringLiteral("Radky"),
        {{QStringLiteral("Skupina"), TFieldType::ftString, 5}, {QStringLiteral("Castka"), TFieldType::ftCurrency}},
        rows);
    TQrReport r;
    r.DataSet = QStringLiteral("Radky");
    r.Page.Height = 90;
    const double h = Measurer().LineHeight(r.Font);
    TQrBand& detail = r.AddBand(TQrBandType::Detail, QStringLiteral("Detail"));
    detail.Height = h;
    AddText(detail, TQrComponentType::DataField, QStringLiteral("Castka"), QStringLiteral("Radky.Castka"), 0, 40).Mask =
        QStringLiteral("0.00");
    // Height 0 and no components: the band prints nothing and is there to define where a group
    // begins, through its expression.
    TQrBand& gh = r.AddBand(TQrBandType::GroupHeader, QStringLiteral("ZahlaviSkupinyS1"));
    gh.Expression = QStringLiteral("Radky.Skupina");
    gh.Height = 0;
    TQrBand& gf = r.AddBand(TQrBandType::GroupFooter, QStringLiteral("PataSkupinyS1"));
    // Parent ties the footer to its header by name. gh is read here after another AddBand, so the
    // test relies on band references staying valid while bands are added.
    gf.Parent = gh.Name;
    gf.Height = h;
    // The footer is printed once its group is complete, and Radky.Skupina must still give the name
    // of the group just ended, not that of the row that follows.
    TQrComponent& gs = AddText(gf, TQrComponentType::Expression, QStringLiteral("CelkemS1"),
                               QStringLiteral("'Skupina '+Radky.Skupina+': '+SUM(Radky.Castka)+' / '+COUNT"), 0, 150);
    // Without the reset, the sum and count of group B would go on from those of group A.
    gs.ResetAfterPrint = true;
    TQrBand& summary = r.AddBand(TQrBandType::Summary, QStringLiteral("CelkoveSoucty"));
    summary.Height = h;
    AddText(summary, TQrComponentType::Expression, QStringLiteral("Celkem"),
            QStringLiteral("'Celkem: '+SUM(Radky.Castka)"), 0, 100)
        .ResetAfterPrint = true;
    AddText(summary, TQrComponentType::Expression, QStringLiteral("PocetZaznamu"), QStringLiteral("'Záznamů: '+COUNT"),
            100, 60)
        .ResetAfterPrint = true;
    TQrBand& pf = r.AddBand(TQrBandType::PageFooter, QStringLiteral("PataStrany"));
    pf.Height = h;
    TQrComponent& ps = AddText(pf, TQrComponentType::Expression, QStringLiteral("StranaCelkem"),
                               QStringLiteral("SUM(Radky.Castka)"), 0, 40);
    ps.Mask = QStringLiteral("0.00");
    // The reset after each printed footer turns a running total into a sum per page. It must not
    // disturb the sums of the group footer and the summary, which use the same SUM over the same
    // field.
    ps.ResetAfterPrint = true;

    TQrDataSources sources;
    sources.Add(QStringLiteral("Radky"), t.get());
    const std::vector<TQrPage> pages = LayoutReport(r, Measurer(), sources);
    ASSERT_GE(pages.size(), 2u);

    // Group footers: the sums of their rows, computed here from the data.
    QStringList footers;
    // Back to 0 so that n again numbers the rows as it did when the table was filled.
    n = 0;
    qint64 total = 0;
    for (int g = 0; g < 3; ++g) {
        // Whole cents keep the expected sums free of rounding errors. Group A is 1001 + 1002 +
        // 1003 + 1004 + 1005 = 5015, so its footer must read "Skupina A: 50,15 / 5".
        qint64 cents = 0;
        for (int i = 0; i < counts[g]; ++i, ++n)
            cents += 1000 + n + 1;
        total += cents;
        // An expression without a mask prints no padding zeros, which the 'g' format matches: the
        // total of 24300 cents is expected as "243", not "243,00".
        footers << QStringLiteral("Skupina %1: %2 / %3")
                       .arg(QLatin1String(groups[g]),
                            QString::number(cents / 100.0, 'g', 12).replace(QLatin1Char('.'), QLatin1Char(',')))
                       .arg(counts[g]);
    }
    QStringList seen;
    QString summaryText, countText;
    for (const TQrPage& page : pages) {
        // The page footer sums the amounts that stand on its page.
        qint64 pageCents = 0;
        for (const TQrPageItem& i : page.Items) {
            // The printed text is turned back into cents. replace() changes its string in place,
            // so it works on a copy of the item's text, and llround corrects a product that lands
            // just beside a whole number.
            if (i.Source == QStringLiteral("Castka"))
                pageCents += std::llround(QString(i.Text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble() * 100);
            if (i.Source == QStringLiteral("CelkemS1"))
                seen << i.Text;
            if (i.Source == QStringLiteral("Celkem"))
                summaryText = i.Text;
            if (i.Source == QStringLiteral("PocetZaznamu"))
                countText = i.Text;
        }
        const auto footer = ItemsOf(page, QStringLiteral("StranaCelkem"));
        ASSERT_EQ(footer.size(), 1u);
        // Exactly two decimals here, since this component carries the mask "0.00".
        EXPECT_EQ(footer[0]->Text,
                  QString::number(pageCents / 100.0, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')));
    }
    EXPECT_EQ(seen, footers);
    EXPECT_EQ(summaryText, QStringLiteral("Celkem: ") +
                               QString::number(total / 100.0, 'g', 12).replace(QLatin1Char('.'), QLatin1Char(',')));
    // 5 + 12 + 7 rows.
    EXPECT_EQ(countText, QStringLiteral("Záznamů: 24"));
}

// RESETEXPR in a band printed after some rows starts the named
// expression's sum again, as its own reset after printing would; a name
// that is no expression component prints the error mark.
TEST(Layout, ResetExprStartsANamedExpressionsAggregatesAgain)
{
    // The boolean column marks the rows after which the sum is to start again: the second and the
    // fourth.
    auto t = MakeTable(
        QStringLiteral("Radky"),
        {{QStringLiteral("Castka"), TFieldType::ftCurrency}, {QStringLiteral("Konec"), TFieldType::ftBoolean}},
        {{10.0, false}, {20.0, true}, {5.0, false}, {7.0, true}, {1.0, false}});
    TQrReport r;
    r.DataSet = QStringLiteral("Radky");
    TQrBand& detail = r.AddBand(TQrBandType::Detail, QStringLiteral("Detail"));
    AddText(detail, TQrComponentType::Expression, QStringLiteral("Prubezne"), QStringLiteral("SUM(Radky.Castka)"), 0,
            40);
    // The child band follows its parent detail band and prints only where Konec is true, so the
    // reset takes effect after the marked row has been added and printed.
    TQrBand& child = r.AddBand(TQrBandType::Child, QStringLiteral("Mezisoucet"));
    child.Parent = detail.Name;
    child.PrintCondition = QStringLiteral("Radky.Konec");
    // The name is in lower case while the component is called "Prubezne": the lookup must not
    // depend on case.
    AddText(child, TQrComponentType::Expression, QStringLiteral("Nuluj"), QStringLiteral("RESETEXPR('prubezne')"), 0,
            40);
    // "Detail" is the name of a band, so it exists in the report but is not an expression
    // component.
    AddText(child, TQrComponentType::Expression, QStringLiteral("Chybne"), QStringLiteral("RESETEXPR('Detail')"), 50,
            40);
    for (TQrBand& b : r.Bands)
        b.Height = Measurer().LineHeight(r.Font);
    TQrDataSources sources;
    sources.Add(QStringLiteral("Radky"), t.get());
    const std::vector<TQrPage> pages = LayoutReport(r, Measurer(), sources);
    ASSERT_EQ(pages.size(), 1u);
    QStringList sums, resets, wrong;
    for (const TQrPageItem* i : ItemsOf(pages[0], QStringLiteral("Prubezne")))
        sums << i->Text;
    for (const TQrPageItem* i : ItemsOf(pages[0], QStringLiteral("Nuluj")))
        resets << i->Text;
    for (const TQrPageItem* i : ItemsOf(pages[0], QStringLiteral("Chybne")))
        wrong << i->Text;
    // 10, then 10 + 20 = 30 and a reset; 5, then 5 + 7 = 12 and a reset; then 1.
    EXPECT_EQ(sums, (QStringList{u"10"_s, u"30"_s, u"5"_s, u"12"_s, u"1"_s}));
    // RESETEXPR itself shows no text; the check holds whether its component leaves blank items or
    // none.
    EXPECT_TRUE(resets.join(QString()).isEmpty());
    // One mark for each of the two rows under which the child band prints.
    EXPECT_EQ(wrong, (QStringList{ErrorMark(), ErrorMark()}));
}

// A sub-detail grouped by month: under each master row the month groups
// start again, each footer sums its month's rows, and the report's own
// sums and counts still see the master rows only.
TEST(Layout, ASubDetailsGroupsSumTheirRowsUnderEachMasterRow)
{
    auto accounts = MakeTable(
        QStringLiteral("Ucty"),
        {{QStringLiteral("Ucet"), TFieldType::ftString, 6}, {QStringLiteral("Obrat"), TFieldType::ftCurrency}},
        {{QStringLiteral("311"), 100.0}, {QStringLiteral("321"), 50.0}});
    // The movements have no account column, so the same four rows are expected under both
    // accounts. This shows that the sub-detail is read from its first row again for the second
    // master row.
    auto lines = MakeTable(
        QStringLiteral("Pohyby"),
        {{QStringLiteral("Mesic"), TFieldType::ftString, 7}, {QStringLiteral("Castka"), TFieldType::ftCurrency}},
        {{QStringLiteral("01/2008"), 10.1},
         {QStringLiteral("01/2008"), 20.2},
         {QStringLiteral("02/2008"), 5.0},
         {QStringLiteral("03/2008"), 0.7}});
    TQrReport r;
    r.DataSet = QStringLiteral("Ucty");
    const double h = Measurer().LineHeight(r.Font);
    TQrBand& detail = r.AddBand(TQrBandType::Detail, QStringLiteral("Detail"));
    detail.Height = h;
    AddText(detail, TQrComponentType::DataField, QStringLiteral("Ucet"), QStringLiteral("Ucty.Ucet"), 0, 20);
    TQrBand& sub = r.AddBand(TQrBandType::SubDetail, QStringLiteral("PohybyDet"));
    sub.DataSet = QStringLiteral("Pohyby");
    sub.Height = h;
    AddText(sub, TQrComponentType::DataField, QStringLiteral("Castka"), QStringLiteral("Pohyby.Castka"), 10, 30).Mask =
        QStringLiteral("0.00");
    TQrBand& month = r.AddBand(TQrBandType::GroupHeader, QStringLiteral("ZahlaviMesice"));
    // The parent is the sub-detail band, so the group follows the rows of Pohyby and not those of
    // the report's own data set.
    month.Parent = sub.Name;
    month.Expression = QStringLiteral("Pohyby.Mesic");
    month.Height = 0;
    TQrBand& monthFooter = r.AddBand(TQrBandType::GroupFooter, QStringLiteral("PataMesice"));
    monthFooter.Parent = month.Name;
    monthFooter.Height = h;
    // SUM and COUNT here work on the rows of the sub-detail: the first month gives 10.1 + 20.2 =
    // 30.30 from 2 rows. The reset makes the next month, and the first month under the next
    // account, start from zero.
    AddText(monthFooter, TQrComponentType::Expression, QStringLiteral("ObratMesice"),
            QStringLiteral("'Obrat '+Pohyby.Mesic+': '+FORMATNUMERIC('0.00', SUM(Pohyby.Castka))+' / '+COUNT"), 10, 100)
        .ResetAfterPrint = true;
    TQrBand& summary = r.AddBand(TQrBandType::Summary, QStringLiteral("CelkoveSoucty"));
    summary.Height = h;
    // The same COUNT in the summary must count accounts: 2, not the 8 movement rows printed. The
    // sum is 100 + 50 = 150.
    AddText(summary, TQrComponentType::Expression, QStringLiteral("Celkem"),
            QStringLiteral("'Celkem '+FORMATNUMERIC('0.00', SUM(Ucty.Obrat))+' / '+COUNT"), 0, 100);

    TQrDataSources sources;
    sources.Add(QStringLiteral("Ucty"), accounts.get());
    sources.Add(QStringLiteral("Pohyby"), lines.get());
    const std::vector<TQrPage> pages = LayoutReport(r, Measurer(), sources);
    ASSERT_EQ(pages.size(), 1u);
    QStringList expected;
    for (const char* account : {"311", "321"})
        expected << QString::fromLatin1(account) << QStringLiteral("10,10") << QStringLiteral("20,20")
                 << QStringLiteral("Obrat 01/2008: 30,30 / 2") << QStringLiteral("5,00")
                 << QStringLiteral("Obrat 02/2008: 5,00 / 1") << QStringLiteral("0,70")
                 << QStringLiteral("Obrat 03/2008: 0,70 / 1");
    expected << QStringLiteral("Celkem 150,00 / 2");
    // Comparing the whole page also checks the order: account, rows of a month, that month's
    // footer, and the summary last.
    EXPECT_EQ(LinesOf(pages[0]), expected);
}

// Sums a currency column of ten thousand rows through a summary band; 0.10 has no exact binary
// form, so this is a long sum of inexact inputs.
TEST(Layout, TenThousandTenthsSumToExactlyOneThousand)
{
    std::vector<std::vector<QVariant>> rows(10000, std::vector<QVariant>{0.10});
    auto t = MakeTable(QStringLiteral("Radky"), {{QStringLiteral("Castka"), TFieldType::ftCurrency}}, rows);
    TQrReport r;
    r.DataSet = QStringLiteral("Radky");
    TQrBand& detail = r.AddBand(TQrBandType::Detail, QStringLiteral("Detail"));
    detail.Height = 0;
    // A disabled band prints nothing, but the rows still have to pass through the summary's SUM.
    detail.Enabled = false;  // sums only
    TQrBand& summary = r.AddBand(TQrBandType::Summary, QStringLiteral("CelkoveSoucty"));
    AddText(summary, TQrComponentType::Expression, QStringLiteral("Celkem"), QStringLiteral("SUM(Radky.Castka)"), 0, 50)
        .Mask = QStringLiteral("#,##0.00");
    TQrDataSources sources;
    sources.Add(QStringLiteral("Radky"), t.get());
    const std::vector<TQrPage> pages = LayoutReport(r, Measurer(), sources);
    ASSERT_EQ(pages.size(), 1u);
    // The comma in the mask stands for digit grouping and is printed as a no-break space, while
    // the point is printed as a decimal comma.
    EXPECT_EQ(LinesOf(pages[0]), QStringList{QStringLiteral("1\u00A0000,00")});
}

// The table holds a short row, a long one and another short one. The first run measures how many
// lines the long text takes; the second uses that number to choose a page height on which the long
// band fits alone but not together with a neighbour.
TEST(Layout, LongTextStretchesItsBandAndABandThatDoesNotFitMovesWhole)
{
    const QString text = QStringLiteral(
        "Příliš žluťoučký kůň úpěl ďábelské ódy a pak ještě dlouho běžel po louce, kde se pásly krávy a "
        "ovce, až doběhl k řece, přes kterou vedl úzký dřevěný most.");
    auto t = MakeTable(QStringLiteral("Radky"), {{QStringLiteral("Text"), TFieldType::ftString, 250}},
                       {{QStringLiteral("první")}, {text}, {QStringLiteral("za ním")}});
    TQrReport r;
    r.DataSet = QStringLiteral("Radky");
    const double h = Measurer().LineHeight(r.Font);
    TQrBand& detail = r.AddBand(TQrBandType::Detail, QStringLiteral("Detail"));
    detail.Height = h;
    TQrComponent& c =
        AddText(detail, TQrComponentType::DataField, QStringLiteral("Text"), QStringLiteral("Radky.Text"), 20, 40);
    c.AutoStretch = true;
    c.WordWrap = true;
    TQrDataSources sources;
    sources.Add(QStringLiteral("Radky"), t.get());

    // On a page with room: the long text's lines stand one under another,
    // none wider than the field, and the next row comes below them.
    std::vector<TQrPage> pages = LayoutReport(r, Measurer(), sources);
    ASSERT_EQ(pages.size(), 1u);
    const auto items = ItemsOf(pages[0], QStringLiteral("Text"));
    // Each printed line is an item of its own: the two short rows plus at least four lines of the
    // long text.
    ASSERT_GE(items.size(), 6u);
    QStringList words;
    // Leaves out the first and the last item, which belong to the short rows. Writing i + 1 < size
    // avoids subtracting from an unsigned size.
    for (size_t i = 1; i + 1 < items.size(); ++i) {
        EXPECT_LE(items[i]->Width, 40 + kTolerance);
        // The margin of 10 plus the component's Left of 20.
        EXPECT_NEAR(items[i]->X, 30, kTolerance);
        EXPECT_NEAR(items[i]->Y, items[1]->Y + double(i - 1) * h, kTolerance);
        words << items[i]->Text;
    }
    // The lines joined with single spaces must give the text back, so wrapping drops just the
    // space at each break and loses no word.
    EXPECT_EQ(words.join(QLatin1Char(' ')), text);
    EXPECT_EQ(items.back()->Text, QStringLiteral("za ním"));
    EXPECT_NEAR(items.back()->Y, items[items.size() - 2]->Y + h, kTolerance);

    // On a page where the long band does not fit below the first row, it
    // goes whole to the next page.
    const int lines = int(items.size()) - 2;
    // 20 is the top and bottom margin together, which leaves room for half a line more than the
    // long text. The first row with the long text needs one full line more, and so does the long
    // text with the last row, hence three pages.
    r.Page.Height = 20 + h * (lines + 0.5);
    // The table was already read by the first run, so it goes back to its first row.
    t->First();
    pages = LayoutReport(r, Measurer(), sources);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(LinesOf(pages[0]), QStringList{QStringLiteral("první")});
    EXPECT_EQ(LinesOf(pages[1]).join(QLatin1Char(' ')), text);
    // On its new page the moved band starts right at the top margin.
    EXPECT_NEAR(ItemsOf(pages[1], QStringLiteral("Text")).front()->Y, 10, kTolerance);
    EXPECT_EQ(LinesOf(pages[2]), QStringList{QStringLiteral("za ním")});
}

// The condition text of three lines in a page header: the rule designed
// under its one line stays under all three, the text beside it keeps its
// place, and the column header comes under the rule.
TEST(Layout, WhatStandsUnderAStretchedTextMovesDownWithIt)
{
    TQrReport r;
    r.DataSet = QStringLiteral("Radky");
    const double h = Measurer().LineHeight(r.Font);
    TQrBand& header = r.AddBand(TQrBandType::PageHeader, QStringLiteral("Hlava"));
    // As designed, the text takes h to 2h, the rule stands at 2h + 1 and 1 mm is left below it.
    // With three lines the text grows by 2h, so the rule is expected at 4h + 1 and the end of the
    // band at 4h + 2.
    header.Height = 2 * h + 2;
    TQrComponent& condition =
        AddText(header, TQrComponentType::Label, QStringLiteral("Podminka"),
                QStringLiteral("Všechny záznamy\r\nObdobí 1.3.2008 až 31.3.2008\r\nDokladová řada FV"), 0, 100);
    condition.Top = h;
    condition.AutoStretch = true;
    condition.WordWrap = true;
    // Same Top as the condition, but to the right of its 100 mm width: it stands beside the
    // stretched text and not under it, so it must not move.
    AddText(header, TQrComponentType::Label, QStringLiteral("Strana"), QStringLiteral("Strana 1"), 120, 30).Top = h;
    TQrComponent& rule = header.Add(TQrComponentType::HLine, QStringLiteral("Cara"));
    rule.Top = 2 * h + 1;
    rule.Width = 150;
    AddText(r.AddBand(TQrBandType::ColumnHeader, QStringLiteral("Sloupce")), TQrComponentType::Label,
            QStringLiteral("TxtSloupce"), QStringLiteral("SLOUPCE"), 0, 60);
    // The column header was the last band added, so back() reaches it.
    r.Bands.back().Height = h;
    auto t = Rows(1);
    TQrDataSources sources;
    sources.Add(QStringLiteral("Radky"), t.get());

    const std::vector<TQrPage> pages = LayoutReport(r, Measurer(), sources);
    ASSERT_EQ(pages.size(), 1u);
    const auto lines = ItemsOf(pages[0], QStringLiteral("Podminka"));
    ASSERT_EQ(lines.size(), 3u);
    const auto rules = ItemsOf(pages[0], QStringLiteral("Cara"));
    ASSERT_EQ(rules.size(), 1u);
    // The last line begins at 3h within the band; one line height and the designed gap of 1 mm
    // lead to the rule.
    EXPECT_NEAR(rules.front()->Y, lines.back()->Y + h + 1, kTolerance);
    EXPECT_NEAR(ItemsOf(pages[0], QStringLiteral("Strana")).front()->Y, lines.front()->Y, kTolerance);
    // The 1 mm designed below the rule is kept as well, so the stretched band pushes the next band
    // down by the full growth.
    EXPECT_NEAR(ItemsOf(pages[0], QStringLiteral("TxtSloupce")).front()->Y, rules.front()->Y + 1, kTolerance);
}

// One memo value of 400 words in a 30 mm column needs a band higher than the 54 mm that a page
// offers (80 less two margins and the 6 mm footer). Such a band cannot be moved whole, so it has
// to be continued from page to page.
TEST(Layout, ABandTallerThanAPageBreaksBetweenLinesAndLosesNothing)
{
    QStringList words;
    for (int i = 0; i < 400; ++i)
        words << QStringLiteral("slovo%1").arg(i);
    const QString text = words.join(QLatin1Char(' '));
    auto t = MakeTable(QStringLiteral("Radky"), {{QStringLiteral("Text"), TFieldType::ftMemo}}, {{text}});
    TQrReport r;
    r.DataSet = QStringLiteral("Radky");
    r.Page.Height = 80;
    TQrBand& detail = r.AddBand(TQrBandType::Detail, QStringLiteral("Detail"));
    TQrComponent& c =
        AddText(detail, TQrComponentType::DataField, QStringLiteral("Text"), QStringLiteral("Radky.Text"), 0, 30);
    c.AutoStretch = true;
    // The footer takes up room but has no components, so the items on the pages are lines of the
    // long text alone and can be gathered without a filter.
    TQrBand& footer = r.AddBand(TQrBandType::PageFooter, QStringLiteral("Pata"));
    footer.Height = 6;
    TQrDataSources sources;
    sources.Add(QStringLiteral("Radky"), t.get());
    const std::vector<TQrPage> pages = LayoutReport(r, Measurer(), sources);
    ASSERT_GE(pages.size(), 3u);
    QStringList all;
    for (const TQrPage& p : pages)
        for (const TQrPageItem& i : p.Items) {
            EXPECT_GE(i.Y, 10 - kTolerance);
            // The lower limit is 64 mm; a line that would cross it belongs on the next page.
            EXPECT_LE(i.Y + i.Height, 80 - 10 - 6 + kTolerance) << "above the page footer";
            all << i.Text;
        }
    // Read in page order, the lines must give the original text, so a page break neither drops nor
    // repeats a line.
    EXPECT_EQ(all.join(QLatin1Char(' ')), text);
}

// Runs one template over a table with two rows and over an empty one. Both are called "Radky", so
// the conditions, which name the data set as a string, need no change between the runs.
TEST(Layout, PrintConditionsFollowIsEmptyAndIsNotEmpty)
{
    auto full = Rows(2);
    auto empty = Rows(0);
    for (dataset::TMemTable* t : {full.get(), empty.get()}) {
        const bool hasRows = !t->IsEmpty();
        SCOPED_TRACE(hasRows);
        TQrReport r;
        r.DataSet = QStringLiteral("Radky");
        TQrBand& title = r.AddBand(TQrBandType::Title, QStringLiteral("ZahlaviSestavy"));
        title.PrintCondition = QStringLiteral("IsEmpty('Radky')");
        AddText(title, TQrComponentType::Label, QStringLiteral("Prazdna"), QStringLiteral("sestava je prázdná"), 0, 60);
        TQrBand& detail = r.AddBand(TQrBandType::Detail, QStringLiteral("Detail"));
        detail.PrintCondition = QStringLiteral("IsNotEmpty('Radky')");
        AddText(detail, TQrComponentType::DataField, QStringLiteral("Text"), QStringLiteral("Radky.Text"), 0, 60);
        TQrBand& summary = r.AddBand(TQrBandType::Summary, QStringLiteral("CelkoveSoucty"));
        summary.PrintCondition = QStringLiteral("IsNotEmpty('Radky')");
        AddText(summary, TQrComponentType::Expression, QStringLiteral("PocetZaznamu"),
                QStringLiteral("'Záznamů: '+COUNT"), 0, 60);
        TQrDataSources sources;
        sources.Add(QStringLiteral("Radky"), t);
        const std::vector<TQrPage> pages = LayoutReport(r, Measurer(), sources);
        // An empty data set still produces one page, which carries the title with its message.
        ASSERT_EQ(pages.size(), 1u);
        // Title and summary have opposite conditions, so one of them prints in each run; with rows
        // the count of 2 also shows that the rows were counted.
        const QStringList expected =
            hasRows ? QStringList{QStringLiteral("řádek 1"), QStringLiteral("řádek 2"), QStringLiteral("Záznamů: 2")}
                    : QStringList{QStringLiteral("sestava je prázdná")};
        EXPECT_EQ(LinesOf(pages[0]), expected);
    }
}

// A notice passed to LayoutReport has to appear near the top of each page. It is tried with the
// page header printed and with it disabled, since the header decides where the notice goes.
TEST(Layout, AnIncompleteRunMarksEveryPage)
{
    auto radky = Rows(40);
    for (bool withHeader : {true, false}) {
        SCOPED_TRACE(withHeader);
        TQrReport r = ListTemplate();
        if (!withHeader)
            r.FindBand(QStringLiteral("Hlava"))->Enabled = false;
        TQrDataSources sources;
        sources.Add(QStringLiteral("Radky"), radky.get());
        // Both passes of the loop read the same table, so it is put back on its first row before
        // each layout.
        radky->First();
        const std::vector<TQrPage> pages = LayoutReport(r, Measurer(), sources, QStringLiteral("Sestava není úplná."));
        ASSERT_GE(pages.size(), 2u);
        for (const TQrPage& p : pages) {
            const QStringList lines = LinesOf(p);
            // Second line when the page header is printed above it, first line otherwise.
            EXPECT_EQ(lines.value(withHeader ? 1 : 0), QStringLiteral("Sestava není úplná."));
            // The layout adds the notice itself, under the source name "NeuplnaSestava"; the
            // template has no such component. It starts at the 10 mm margin, or one line lower,
            // below the header band.
            EXPECT_NEAR(ItemsOf(p, QStringLiteral("NeuplnaSestava")).front()->Y,
                        withHeader ? 10 + Measurer().LineHeight(r.Font) : 10, kTolerance);
        }
    }
}

// Two reports with separate data are laid out as one run. The second part begins on a page of its
// own, while page numbers and the page count go through both parts.
TEST(Layout, ACompositeReportIsOnePageStream)
{
    auto first = Rows(40);
    auto second = Rows(3);
    // Rows names its table "Radky"; the new name matches the one it is added under for the second
    // part.
    second->SetName(QStringLiteral("Druhe"));
    TQrReport a = ListTemplate();
    TQrReport b = ListTemplate();
    b.DataSet = QStringLiteral("Druhe");
    // The field keeps its own data set name, set by AddText, so changing the report's DataSet
    // alone would leave the field pointing at "Radky".
    b.FindComponent(QStringLiteral("Text"))->DataSet = QStringLiteral("Druhe");
    TQrDataSources sa, sb;
    sa.Add(QStringLiteral("Radky"), first.get());
    sb.Add(QStringLiteral("Druhe"), second.get());
    std::vector<int> partPages;
    // partPages receives the number of pages that each part takes, in the order of the parts.
    const std::vector<TQrPage> pages = LayoutComposite({{&a, &sa}, {&b, &sb}}, Measurer(), &partPages);
    TQrDataSources alone;
    alone.Add(QStringLiteral("Radky"), first.get());
    first->First();
    // The first report laid out alone tells how many pages it needs, so the expected numbers do
    // not depend on the font's line height.
    const size_t firstPages = LayoutReport(a, Measurer(), alone).size();
    // The three rows of the second part fit on one further page.
    ASSERT_EQ(pages.size(), firstPages + 1);
    EXPECT_EQ(partPages, (std::vector<int>{int(firstPages), 1}));
    for (size_t p = 0; p < pages.size(); ++p)
        EXPECT_EQ(LinesOf(pages[p]).last(), QStringLiteral("Strana %1 z %2").arg(p + 1).arg(pages.size()));
    EXPECT_EQ(LinesOf(pages.back()).value(1), QStringLiteral("TITUL")) << "each part begins with its title";
}

}  // namespace
}  // namespace pelorn::reports::qr
