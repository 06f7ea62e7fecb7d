/*
 * Checks the report templates generated from a dataset: which columns they get, how wide these
 * are, how they fit the page, and how bands and components are named. A test builds a small table,
 * passes it with its inputs to one of the generator functions and then looks up bands and
 * components of the resulting report by name. Two tests go further and lay the report out,
 * comparing the lines of text on the page. Widths are measured with the shared measurer, so
 * expected values are computed from it or forced by the inputs instead of being written down for
 * one font.
 */
#include "reports/engine/QqrAutoReport.h"

#include "reports/data/QRepRun.h"
#include "reports/engine/QqrLayout.h"
#include "reports/engine/QqrXml.h"
#include "tests/reports/engine/EngineTestSupport.h"

#include <QSet>

#include <gtest/gtest.h>

#include <cmath>

namespace pelorn::reports::qr {
namespace {

using dataset::TFieldType;
using test::Column;
using test::LinesOf;
using test::MakeTable;
using test::Measurer;

// The table most tests share. With the default three rows Rada holds FA, FA, PO, so grouping by it
// gives two groups; castka is 100, 200, 300 and Zaplaceno alternates starting with true. The Rada
// values repeat after five rows, and the day of the date follows the row number, so more than 31
// rows would give invalid dates.
std::unique_ptr<dataset::TMemTable> Doklady(int rows = 3)
{
    std::vector<std::vector<QVariant>> data;
    const char* rady[] = {"FA", "FA", "PO", "PO", "PO"};
    for (int i = 0; i < rows; ++i)
        data.push_back({QString::fromLatin1(rady[i % 5]), i + 1, QDate(2008, 1, i + 1), 100.0 * (i + 1),
                        QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy"), i % 2 == 0});
    auto t = MakeTable(QStringLiteral("Doklady"),
                       {{QStringLiteral("Rada"), TFieldType::ftString, 5},
                        {QStringLiteral("Cislo"), TFieldType::ftInteger},
                        {QStringLiteral("Datum"), TFieldType::ftDate},
                        {QStringLiteral("castka"), TFieldType::ftCurrency},
                        {QStringLiteral("Text"), TFieldType::ftString, 40},
                        {QStringLiteral("Zaplaceno"), TFieldType::ftBoolean}},
                       data);
    // The format reappears as the mask of the generated component and the label as the column's
    // caption. The field name starts with a small letter, which lets tests see that component
    // names are capitalised (TxtCastka) while expressions keep the field's own spelling
    // (Doklady.castka).
    t->FieldByName(QStringLiteral("castka"))->SetDisplayFormat(QStringLiteral("#,##0.00"));
    t->FieldByName(QStringLiteral("castka"))->SetDisplayLabel(QStringLiteral("Částka"));
    return t;
}

// Names of the column labels in the order they stand in the header band. The band is dereferenced
// unchecked, so the report must have one; a template without bands can't be passed here.
QStringList ColumnLabels(const TQrReport& r)
{
    QStringList out;
    for (const TQrComponent& c : r.FirstBand(TQrBandType::ColumnHeader)->Components)
        out << c.Name;
    return out;
}

// Rada is the grouping field and so is missing from the labels; the other five fields follow in
// the order the table defines them.
TEST(AutoReport, WithoutColumnsEveryFieldButTheGroupingOnesIsAColumn)
{
    auto t = Doklady();
    TAutoReportInputs in;
    in.Groups = QStringLiteral("Rada");
    const TQrReport r = GenerateAutoReport(*t, in, Measurer()).Report;
    EXPECT_EQ(ColumnLabels(r),
              (QStringList{QStringLiteral("TxtCislo"), QStringLiteral("TxtDatum"), QStringLiteral("TxtCastka"),
                           QStringLiteral("TxtText"), QStringLiteral("TxtZaplaceno")}));
    // Detail fields by name; a Boolean field through IF.
    const TQrBand* detail = r.FirstBand(TQrBandType::Detail);
    // An assertion that ends the test, since the lines below index up to the fifth component.
    ASSERT_EQ(detail->Components.size(), 5u);
    EXPECT_EQ(detail->Components[2].Name, QStringLiteral("Castka"));
    EXPECT_EQ(detail->Components[2].Mask, QStringLiteral("#,##0.00"));
    EXPECT_EQ(detail->Components[4].Type, TQrComponentType::Expression);
    EXPECT_EQ(detail->Components[4].Expression, QStringLiteral("IF(Doklady.Zaplaceno,'Ano','Ne')"));
}

TEST(AutoReport, AGridColumnTwiceItsDefaultWidthPrintsTwiceAsWide)
{
    auto t = Doklady();
    // Rada is a field of size 5, so its default width is taken as that of five letters X in the
    // default font.
    const double natural = Measurer().TextWidth(TQrFont(), QString(5, QLatin1Char('X')));
    for (double ratio : {1.0, 2.0}) {
        const TAutoReportResult r = GenerateAutoReportFromGrid(
            *t, {{QStringLiteral("Cislo"), 1.0}, {QStringLiteral("Rada"), ratio}}, QStringLiteral("Doklady"),
            QStringLiteral("Všechny záznamy"), QStringLiteral("sestava je prázdná"), TReportMargins(), Measurer());
        // The result is held const, while the component is looked up through a non-const report;
        // nothing is changed.
        const TQrComponent* label = const_cast<TQrReport&>(r.Report).FindComponent(QStringLiteral("TxtRada"));
        ASSERT_NE(label, nullptr);
        // Rounding comes after the multiplication: a natural width of 30.3 doubled gives 61,
        // whereas doubling the rounded 30 would give 60.
        EXPECT_EQ(label->Width, std::round(natural * ratio)) << ratio;
        EXPECT_EQ(r.FontSize, 8);
    }
}

// A narrow column's caption breaks between words, never inside one: the
// column takes the width of the caption's longest word, and a maximum
// width narrower than that word cuts it short with "…".
TEST(AutoReport, ANarrowColumnsCaptionWrapsOnlyBetweenWords)
{
    // Both fields hold a single character, so the captions and not the data decide how wide the
    // columns become.
    auto t = MakeTable(
        QStringLiteral("Doklady"),
        {{QStringLiteral("Uctovano"), TFieldType::ftString, 1}, {QStringLiteral("Rada"), TFieldType::ftString, 1}},
        {{QStringLiteral("A"), QStringLiteral("F")}});
    t->FieldByName(QStringLiteral("Uctovano"))->SetDisplayLabel(QStringLiteral("Účtováno metodou"));
    t->FieldByName(QStringLiteral("Rada"))->SetDisplayLabel(QStringLiteral("Účtováno"));
    struct Case {
        const char* what;
        // In the units of the component's Width. The value 0 adds no entry to MaxWidths, while 6
        // adds "Rada=6".
        double maxWidth;  // 0: none
        // Null stands for a caption that was cut, whose exact length depends on the font and is
        // therefore checked by its shape only.
        const char* caption;
    };
    const Case cases[] = {
        {"wide as its longest word", 0, "Účtováno"},
        {"held narrow by the maximum width", 6, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TAutoReportInputs in;
        if (c.maxWidth > 0)
            in.MaxWidths << QStringLiteral("Rada=%1").arg(c.maxWidth);
        TQrReport r = GenerateAutoReport(*t, in, Measurer()).Report;
        const TQrComponent* label = r.FindComponent(QStringLiteral("TxtRada"));
        ASSERT_NE(label, nullptr);
        // Wrapping the caption again with the label's own font and width shows how many lines it
        // takes in that column.
        const QStringList lines = WrapText(Measurer(), label->Font, label->Caption, label->Width);
        ASSERT_EQ(lines.size(), 1) << lines.join(u'|').toStdString();
        if (c.caption) {
            EXPECT_EQ(label->Caption, QString::fromUtf8(c.caption));
            EXPECT_GE(label->Width, Measurer().TextWidth(label->Font, QStringLiteral("Účtováno")));
        } else {
            EXPECT_EQ(label->Width, c.maxWidth);
            EXPECT_TRUE(label->Caption.endsWith(QChar(0x2026))) << label->Caption.toStdString();
            // With the ellipsis taken off, what is left must be the beginning of the full word, so
            // characters may be dropped only at its end.
            EXPECT_TRUE(QStringLiteral("Účtováno").startsWith(label->Caption.chopped(1)));
        }
        // Two words: one line each, neither broken.
        const TQrComponent* two = r.FindComponent(QStringLiteral("TxtUctovano"));
        ASSERT_NE(two, nullptr);
        EXPECT_EQ(WrapText(Measurer(), two->Font, two->Caption, two->Width).size(), 2);
    }
}

// A size of 4 under a minimum of 5 yields a report without bands, yet the requested font size is
// still stored in it.
TEST(AutoReport, AFontBelowTheMinimumGivesAnEmptyTemplate)
{
    auto t = Doklady();
    TAutoReportInputs in;
    in.Font.Size = 4;
    in.MinFontSize = 5;
    const TQrReport r = GenerateAutoReport(*t, in, Measurer()).Report;
    EXPECT_TRUE(r.Bands.empty());
    EXPECT_EQ(r.Font.Size, 4);
}

// Grouping by two fields makes Zaplaceno the second level, hence the suffix S2 and the two
// asterisks. With record counts on, the mark is appended to the count's expression; with them off,
// it gets a component of its own. Either way it belongs in the footer band of that level.
TEST(AutoReport, CountAndLevelMarksOfTheSecondLevel)
{
    auto t = Doklady();
    struct Case {
        bool recordCount;
        const char* name;
        const char* expression;
    };
    const Case cases[] = {
        {true, "PocetZaznamuS2", "'Záznamů: '+COUNT+'  **'"},
        {false, "ZnackaS2", "'**'"},
    };
    for (const Case& c : cases) {
        TAutoReportInputs in;
        in.Groups = QStringLiteral("Rada;Zaplaceno");
        in.LevelMarks = true;
        in.RecordCount = c.recordCount;
        TQrReport r = GenerateAutoReport(*t, in, Measurer()).Report;
        // The pointer leads into r, so r has to stay alive and unchanged while e is used.
        TQrComponent* e = r.FindComponent(QLatin1String(c.name), TQrComponentType::Expression);
        ASSERT_NE(e, nullptr) << c.name;
        EXPECT_EQ(e->Expression, QString::fromUtf8(c.expression));
        EXPECT_EQ(r.BandOf(*e)->Name, QStringLiteral("PataSkupinyS2"));
        // Without the reset a count would carry on from one group into the next.
        EXPECT_TRUE(e->ResetAfterPrint);
    }
}

// With no rows the page shows the empty caption and the column labels but neither sum nor count.
// With two rows the caption disappears, the amounts 100,00 and 200,00 are printed, and the summary
// adds 300,00 and the count 2.
TEST(AutoReport, TheEmptyCaptionOnlyForNoRowsDetailAndSummaryOnlyWithRows)
{
    for (int rows : {0, 2}) {
        SCOPED_TRACE(rows);
        auto t = Doklady(rows);
        TAutoReportInputs in;
        in.Columns = QStringLiteral("Cislo;castka");
        in.Sums = QStringLiteral("castka");
        // Leaves the page header out, so that its texts don't appear among the compared lines.
        in.PageHeader = false;
        in.EmptyCaption = QStringLiteral("sestava je prázdná");
        TQrReport r = GenerateAutoReport(*t, in, Measurer()).Report;
        TQrDataSources sources;
        // The name must be the one the generated expressions use, as in Doklady.castka. Only a
        // plain pointer is handed over, so t has to outlive the layout call.
        sources.Add(QStringLiteral("Doklady"), t.get());
        const std::vector<TQrPage> pages = LayoutReport(r, Measurer(), sources);
        ASSERT_EQ(pages.size(), 1u);
        const QStringList expected =
            rows == 0
                ? QStringList{QStringLiteral("sestava je prázdná"), QStringLiteral("Cislo"), QStringLiteral("Částka")}
                : QStringList{QStringLiteral("Cislo"),  QStringLiteral("Částka"),    QStringLiteral("1"),
                              QStringLiteral("100,00"), QStringLiteral("2"),         QStringLiteral("200,00"),
                              QStringLiteral("300,00"), QStringLiteral("Záznamů: 2")};
        EXPECT_EQ(LinesOf(pages[0]), expected);
    }
}

// Amounts of money without a display format of their own print as the
// grid shows them, with two decimals and grouped digits, in the rows and
// in the sums; plain numbers keep their general form.
TEST(AutoReport, AmountsWithoutADisplayFormatPrintWithDecimalsAndGroupedDigits)
{
    // The sums of the two rows are 1735 + 1234567.891 = 1236302.891, printed as 1 236 302,89, and
    // 1.5 + 2 = 3.5, printed as 3,5. The third decimal shows that amounts are rounded to two
    // places.
    auto t = MakeTable(
        QStringLiteral("Pohyby"),
        {{QStringLiteral("Castka"), TFieldType::ftCurrency}, {QStringLiteral("Mnozstvi"), TFieldType::ftFloat}},
        {{1735.0, 1.5}, {1234567.891, 2.0}});
    // The test means something only if the field really has no format of its own.
    ASSERT_TRUE(t->FieldByName(QStringLiteral("Castka"))->DisplayFormat().isEmpty());
    TAutoReportInputs in;
    in.Sums = QStringLiteral("Castka;Mnozstvi");
    in.PageHeader = false;
    TQrReport r = GenerateAutoReport(*t, in, Measurer()).Report;
    TQrDataSources sources;
    sources.Add(QStringLiteral("Pohyby"), t.get());
    const std::vector<TQrPage> pages = LayoutReport(r, Measurer(), sources);
    ASSERT_EQ(pages.size(), 1u);
    // The digit groups are parted by a blank (a non-breaking one or not).
    QStringList lines = LinesOf(pages[0]);
    // Makes both kinds of blank equal before the comparison.
    lines.replaceInStrings(QString(QChar(0x00A0)), QStringLiteral(" "));
    EXPECT_EQ(lines,
              (QStringList{QStringLiteral("Castka"), QStringLiteral("Mnozstvi"), QStringLiteral("1 735,00"),
                           QStringLiteral("1,5"), QStringLiteral("1 234 567,89"), QStringLiteral("2"),
                           QStringLiteral("1 236 302,89"), QStringLiteral("3,5"), QStringLiteral("Záznamů: 2")}));
}

// Columns held to exact widths (MinWidth = MaxWidth), 10 mm apart: the
// portrait band is 190 mm wide, the landscape one 277 mm.
TEST(AutoReport, FittingDecisions)
{
    // Inputs first, then the expected outcome from fontSize on. In orientation 0 lets the
    // generator choose, 1 keeps portrait and 2 asks for landscape.
    struct Case {
        const char* what;
        int columns;
        int width;
        int orientation;
        bool wrap;
        double fontSize;
        bool landscape;
        int rows;
        int unplaced;
    };
    // Four columns take 4 * 30 + 3 * 10 = 150 mm and fit portrait. Six take 230 mm, too much for
    // 190 but not for 277, so they turn the page unless the setting forbids it. Nine take 350 mm
    // and fit neither way, so the page stays portrait and the columns wrap, whatever the wrap flag
    // says. A single column of 250 mm can't be placed in portrait even by wrapping; it is reported
    // as unplaced and leaves no header row.
    const Case cases[] = {
        {"fits as it is", 4, 30, 0, false, 8, false, 1, 0},
        {"landscape when portrait fails", 6, 30, 0, false, 8, true, 1, 0},
        {"portrait kept by the setting, wrapped", 6, 30, 1, false, 8, false, 2, 0},
        {"landscape by the setting", 6, 30, 2, false, 8, true, 1, 0},
        {"nothing fits: wrapped although wrapping is off", 9, 30, 0, false, 8, false, 3, 0},
        {"nothing fits: wrapped as allowed", 9, 30, 0, true, 8, false, 3, 0},
        {"a column wider than the page is named", 1, 250, 1, false, 8, false, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Column> columns;
        std::vector<QVariant> row;
        TAutoReportInputs in;
        for (int i = 0; i < c.columns; ++i) {
            const QString name = QStringLiteral("Pole%1").arg(i + 1);
            columns.push_back({name, TFieldType::ftString, 10});
            row.push_back(name);
            // Equal minimum and maximum take the font out of the calculation, so the widths are
            // the same on every machine.
            in.MinWidths << QStringLiteral("%1=%2").arg(name).arg(c.width);
            in.MaxWidths << QStringLiteral("%1=%2").arg(name).arg(c.width);
        }
        in.Orientation = c.orientation;
        in.WrapColumns = c.wrap;
        auto t = MakeTable(QStringLiteral("Data"), columns, {row});
        const TAutoReportResult r = GenerateAutoReport(*t, in, Measurer());
        EXPECT_EQ(r.FontSize, c.fontSize);
        EXPECT_EQ(r.Landscape, c.landscape);
        EXPECT_EQ(r.HeaderRows, c.rows);
        EXPECT_EQ(r.Unplaced.size(), c.unplaced);
        const TQrBand* detail = r.Report.FirstBand(TQrBandType::Detail);
        // Each column must either have a detail component or be listed as unplaced; for the last
        // case that is 0 + 1 = 1.
        EXPECT_EQ(int(detail->Components.size()) + r.Unplaced.size(), c.columns) << "no column is lost";
        if (c.unplaced) {
            // The caption names the column that was left out, so a reader of the printed report
            // can tell it is missing.
            EXPECT_EQ(const_cast<TQrReport&>(r.Report).FindComponent(QStringLiteral("NevytisteneSloupce"))->Caption,
                      QStringLiteral("Nevytištěné sloupce: Pole1"));
        }
    }
}

// Every fourth column, starting with the first, is an amount and the rest are text. The default
// widths can't all fit side by side, so the header must take several rows while no column is
// dropped.
TEST(AutoReport, FortyColumnsOfAGridAllPrint)
{
    std::vector<Column> columns;
    std::vector<QVariant> row;
    std::vector<TGridColumn> grid;
    for (int i = 0; i < 40; ++i) {
        const QString name = QStringLiteral("Sloupec%1").arg(i + 1);
        columns.push_back({name, i % 4 == 0 ? TFieldType::ftCurrency : TFieldType::ftString, 12});
        row.push_back(i % 4 == 0 ? QVariant(double(i)) : QVariant(QStringLiteral("h%1").arg(i)));
        grid.push_back({name, 1.0});
    }
    auto t = MakeTable(QStringLiteral("Data"), columns, {row});
    const TAutoReportResult r = GenerateAutoReportFromGrid(*t, grid, QStringLiteral("Široká"), QString(), QString(),
                                                           TReportMargins(), Measurer());
    EXPECT_TRUE(r.Unplaced.isEmpty());
    EXPECT_GT(r.HeaderRows, 1);
    EXPECT_EQ(r.Report.FirstBand(TQrBandType::Detail)->Components.size(), 40u);
    // Every label stays inside the band.
    for (const TQrComponent& c : r.Report.FirstBand(TQrBandType::ColumnHeader)->Components)
        EXPECT_LE(c.Left + c.Width, r.Report.Page.UsableWidth() + 1e-6) << c.Name.toStdString();
    // Numeric columns are summed.
    EXPECT_NE(const_cast<TQrReport&>(r.Report).FindComponent(QStringLiteral("CelkemSloupec1")), nullptr);
    // Sloupec1 comes from i = 0 and is an amount, Sloupec2 from i = 1 is text and so must get no
    // total.
    EXPECT_EQ(const_cast<TQrReport&>(r.Report).FindComponent(QStringLiteral("CelkemSloupec2")), nullptr);
}

// Pins down the names of bands and components together with the expressions behind them. One field
// yields several related names: castka gives TxtCastka for the label, Castka for the value,
// CelkemCastka for the total and CelkemCastkaS1 for the total of the first group level. Renaming
// any of them in the generator makes this test fail.
TEST(AutoReport, TheContractNamesAndUniqueness)
{
    auto t = Doklady();
    TAutoReportInputs in;
    in.Groups = QStringLiteral("Rada");
    in.Columns = QStringLiteral("Cislo;castka;Text");
    // Nic is not a field of the table and must be skipped without disturbing the sums of the other
    // two.
    in.Sums = QStringLiteral("castka;Cislo;Nic");
    in.Description = QStringLiteral("Všechny záznamy");
    in.Title = QStringLiteral("Doklady");
    TQrReport r = GenerateAutoReport(*t, in, Measurer()).Report;
    QStringList bands;
    for (const TQrBand& b : r.Bands)
        bands << b.Name;
    // The order is compared too, and it is the order in which the bands are stored, not the one in
    // which they print: the group bands come last.
    EXPECT_EQ(bands,
              (QStringList{QStringLiteral("ZahlaviSloupcu"), QStringLiteral("ZahlaviSloupcuPodtrzeni"),
                           QStringLiteral("ZahlaviSestavy"), QStringLiteral("ZahlaviStrany"), QStringLiteral("Detail"),
                           QStringLiteral("PataStrany"), QStringLiteral("CelkoveSoucty"),
                           QStringLiteral("ZahlaviSkupinyS1"), QStringLiteral("PataSkupinyS1")}));
    const char* names[] = {"CisloStrany",    "DatumCas",      "NazevSestavy", "NastavenaFirma", "PodminkaVyberu",
                           "TxtCislo",       "TxtCastka",     "TxtText",      "Cislo",          "Castka",
                           "Text",           "TxtRadaS1",     "RadaS1",       "CelkemCastka",   "CelkemCislo",
                           "CelkemCastkaS1", "CelkemCisloS1", "PocetZaznamu", "PocetZaznamuS1"};
    for (const char* name : names)
        EXPECT_NE(r.FindComponent(QLatin1String(name)), nullptr) << name;
    EXPECT_EQ(r.FindComponent(QStringLiteral("CelkemNic")), nullptr) << "a field the dataset lacks is dropped";
    EXPECT_EQ(r.FindComponent(QStringLiteral("CisloStrany"))->Expression, QStringLiteral("'Strana '+PAGENUMBER"));
    EXPECT_EQ(r.FindComponent(QStringLiteral("DatumCas"))->Expression, QStringLiteral("RepDatum"));
    EXPECT_EQ(r.FindComponent(QStringLiteral("CelkemCastkaS1"))->Expression, QStringLiteral("SUM(Doklady.castka)"));
    EXPECT_EQ(r.FindBand(QStringLiteral("ZahlaviSkupinyS1"))->Expression, QStringLiteral("Doklady.Rada"));
    // The two conditions exclude each other, so the rows and the band for an empty dataset are
    // never printed together.
    EXPECT_EQ(r.FindBand(QStringLiteral("Detail"))->PrintCondition, QStringLiteral("IsNotEmpty('Doklady')"));
    EXPECT_EQ(r.FindBand(QStringLiteral("ZahlaviSestavy"))->PrintCondition, QStringLiteral("IsEmpty('Doklady')"));
    // One set serves bands and components alike, in upper case: a component may not share its name
    // with a band, nor differ from another one by case alone.
    QSet<QString> seen;
    for (const TQrBand& b : r.Bands) {
        EXPECT_FALSE(seen.contains(b.Name.toUpper())) << b.Name.toStdString();
        seen.insert(b.Name.toUpper());
        for (const TQrComponent& c : b.Components) {
            EXPECT_FALSE(c.Name.isEmpty());
            EXPECT_FALSE(seen.contains(c.Name.toUpper())) << c.Name.toStdString();
            seen.insert(c.Name.toUpper());
        }
    }
    // A generated template can be saved and read back as it is.
    EXPECT_TRUE(ReadTemplateXml(WriteTemplateXml(r), QStringLiteral("auto.qr2")) == r);
}

// Settings and margins must end up in the report's font, page and components. Of the margins the
// test checks the first value, which becomes the left one, and the last, which becomes the bottom
// one.
TEST(AutoReport, SettingsOfADescriptionFile)
{
    auto t = Doklady();
    TAutoTemplateSettings s;
    s.Columns = QStringLiteral("Cislo;Text");
    s.FontSize = 10;
    s.Font = QStringLiteral("Times New Roman");
    // Selects the date expression checked below, which differs from the RepDatum that the plain
    // inputs give in the test above.
    s.DateFormat = 2;
    s.PageNumber = false;
    const TQrReport r = GenerateAutoReportFromSettings(*t, s, TReportMargins{15, 12, 10, 8}, QStringLiteral("Doklady"),
                                                       QString(), false, Measurer())
                            .Report;
    EXPECT_EQ(r.Font.Name, QStringLiteral("Times New Roman"));
    EXPECT_EQ(r.Font.Size, 10);
    EXPECT_EQ(r.Page.Left, 15);
    EXPECT_EQ(r.Page.Bottom, 8);
    // A non-const copy, since r is const and the lookups need a report that isn't.
    TQrReport copy = r;
    EXPECT_EQ(copy.FindComponent(QStringLiteral("DatumCas"))->Expression, QStringLiteral("Date+' '+Time"));
    EXPECT_FALSE(copy.FindComponent(QStringLiteral("DatumCas"))->Enabled);
    // Switching the page number off keeps the component in the template but disabled, so it can
    // still be found by name.
    EXPECT_FALSE(copy.FindComponent(QStringLiteral("CisloStrany"))->Enabled);
}

}  // namespace
}  // namespace pelorn::reports::qr
