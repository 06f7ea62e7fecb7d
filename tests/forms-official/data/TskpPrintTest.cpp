// The printed pages of official forms: the printed text of an item, the
// clean printout (sections, values, sheets of a long page, "Ostatní
// údaje", the empty form) and the values in the boxes of an authored
// layout.
#include "forms-official/data/QTskpPrint.h"

#include "forms-official/data/QTskpForm.h"

#include <gtest/gtest.h>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;
using reports::qr::TQrFont;
using reports::qr::TQrPage;
using reports::qr::TQrPageItem;

// Every character 0.2 mm per point wide, lines 0.4 mm per point high.
class TFixedMeasurer : public reports::qr::TQrTextMeasurer {
public:
    double TextWidth(const TQrFont& font, const QString& text) const override
    {
        return 0.2 * font.Size * double(text.size());
    }
    double LineHeight(const TQrFont& font) const override { return 0.4 * font.Size; }
    double Ascent(const TQrFont& font) const override { return 0.3 * font.Size; }
};

TEST(TskpPrint, PrintFieldValueFollowsTheItemsAndOptions)
{
    struct Case {
        const char* item;
        const char* text;
        int kind;
        bool ti;
        bool np;
        const char* expected;
    };
    const Case cases[] = {
        // The filing kinds: nothing on the chosen one, struck out on the others.
        {"$RADNE", "x", kTskpFilingCorrective, false, false, "======"},
        {"$OPRAVNE", "x", kTskpFilingCorrective, false, false, ""},
        {"$DODATECNE", "x", kTskpFilingCorrective, false, false, "======"},
        {"$RADNE", "", kTskpFilingRegular, false, true, ""},  // not turned into "-"
        {"$RADNE", "", 0, false, false, "======"},
        // "&" items: the text with "TI", a single blank without it.
        {"&Jmeno", "Novák", 0, true, false, "Novák"},
        {"&Jmeno", "Novák", 0, false, false, " "},
        {"&Jmeno", "", 0, false, true, " "},
        {"&Jmeno", "", 0, true, true, "-"},
        {"&$Slovo", "x", 0, true, false, "Slovo"},
        // "$" literals and plain fields.
        {"$Kč", "x", 0, false, false, "Kč"},
        {"Zaklad", "1 000", 0, false, false, "1 000"},
        {"Zaklad", "", 0, false, false, ""},
        {"Zaklad", "", 0, false, true, "-"},
    };
    for (const Case& c : cases) {
        TTskpItemOptions options;
        options.FilingKind = c.kind;
        options.ItemTexts = c.ti;
        options.DashForEmpty = c.np;
        EXPECT_EQ(PrintFieldValue(QString::fromUtf8(c.item), QString::fromUtf8(c.text), options),
                  QString::fromUtf8(c.expected))
            << c.item << " " << c.text << " " << c.kind << c.ti << c.np;
    }
}

// The definition: page 1 with a section of Rows fields, page 2 with one
// calculated field.
TTskpDefinition Definition(int rows, const QString& print = {})
{
    QString fields;
    for (int i = 1; i <= rows; ++i)
        fields += u"<Field Name=\"P%1\" Label=\"Položka %1\" Section=\"a\" Kind=\"text\"/>"_s.arg(i);
    const QString xml =
        uR"(<?xml version="1.0" encoding="UTF-8"?>
<TskpDefinition DefID="dz_T" Version="1"><Title>Výkaz</Title>
 <FilingKinds Regular="ckRadne" Corrective="ckOpravne" Supplementary="ckDodatecne"/>
 <Sections><Section Id="a" Title="Oddíl A"/><Section Id="b" Title="Oddíl B"/></Sections>
 <Pages><Page Number="1"><Section Id="a"/></Page><Page Number="2"><Section Id="b"/></Page></Pages>
 <Fields>%1
  <Field Name="ckRadne" Label="řádné" Section="b" Kind="flag"/>
  <Field Name="ckOpravne" Label="opravné" Section="b" Kind="flag"/>
  <Field Name="ckDodatecne" Label="dodatečné" Section="b" Kind="flag"/>
  <Field Name="Zaklad" Label="Základ" Section="b" Kind="amount"/>
  <Field Name="Dan" Label="Daň" Section="b" Kind="amount"><Rule>F.Zaklad * 0.2</Rule></Field>
 </Fields>%2
</TskpDefinition>
)"_s.arg(fields, print);
    TTskpDefinition def;
    QString error;
    EXPECT_TRUE(ParseTskpDefinition(xml.toUtf8(), u"dz_T.fdr"_s, def, error)) << error.toStdString();
    return def;
}

TTskpPrintInput Input(const TTskpValues& values)
{
    TTskpPrintInput input;
    input.Title = u"Výkaz"_s;
    input.Company = u"Firma s.r.o."_s;
    input.Period = u"2008"_s;
    input.FilingKindText = u"řádné"_s;
    input.FieldText = [values](const QString& name) { return values.value(name); };
    return input;
}

QStringList Lines(const TQrPage& page) { return page.PlainText().split(u'\n'); }

const TQrPageItem* ItemOf(const TQrPage& page, const QString& text)
{
    for (const TQrPageItem& item : page.Items)
        if (item.Text == text)
            return &item;
    return nullptr;
}

// A short form prints one sheet per page of the definition with the head,
// the sections, the labels with their values (calculated marked) and the
// sheet number of the whole form.
TEST(TskpPrint, TheCleanPrintoutListsSectionsLabelsAndValues)
{
    const TFixedMeasurer measurer;
    const TTskpDefinition def = Definition(2);
    const TTskpPagePrinter printer(def, Input({{u"P1"_s, u"jedna"_s}, {u"Zaklad"_s, u"100"_s}, {u"Dan"_s, u"20"_s}}),
                                   measurer);
    EXPECT_FALSE(printer.HasLayout());
    ASSERT_EQ(printer.PageCount(), 2);
    const QStringList first = Lines(printer.Sheets()[0]);
    EXPECT_EQ(first.mid(0, 6), (QStringList{u"Výkaz"_s, u"Firma s.r.o."_s, u"Období: 2008"_s, u"Typ: řádné"_s,
                                            u"Oddíl A"_s, u"Položka 1"_s}));
    EXPECT_EQ(first[6], u"jedna"_s);  // the value beside its label
    EXPECT_EQ(first.back(), u"Strana 1 z 2"_s);
    const QStringList second = Lines(printer.Sheets()[1]);
    EXPECT_TRUE(second.contains(u"Daň *"_s));
    EXPECT_TRUE(second.contains(u"20"_s));
    EXPECT_EQ(second.back(), u"Strana 2 z 2"_s);
    // The page printer: a page past the last adds nothing and ends the run.
    std::vector<TQrPage> out;
    EXPECT_TRUE(printer.PrintPage(2, out));
    EXPECT_FALSE(printer.PrintPage(3, out));
    EXPECT_FALSE(printer.PrintPage(0, out));
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].PlainText(), printer.Sheets()[1].PlainText());
}

// A page longer than a sheet continues on further sheets: every sheet has
// its own footer numbered among all sheets, and the continuation is headed
// by the title; no item stands below the body or on the footer's line.
TEST(TskpPrint, APageLongerThanASheetGetsSheetsWithTheirOwnFooters)
{
    const TFixedMeasurer measurer;
    const TTskpDefinition def = Definition(120);
    TTskpValues values;
    for (int i = 1; i <= 120; ++i)
        values.insert(u"P%1"_s.arg(i), u"hodnota %1"_s.arg(i));
    const TTskpPagePrinter printer(def, Input(values), measurer);
    ASSERT_GE(printer.PageCount(), 3);  // page 1 on two sheets at least, page 2 on one
    const int count = printer.PageCount();
    QStringList all;
    for (int n = 0; n < count; ++n) {
        const TQrPage& sheet = printer.Sheets()[size_t(n)];
        const QStringList lines = Lines(sheet);
        EXPECT_EQ(lines.back(), u"Strana %1 z %2"_s.arg(n + 1).arg(count)) << n;
        EXPECT_EQ(lines.count(u"Strana %1 z %2"_s.arg(n + 1).arg(count)), 1) << n;
        EXPECT_EQ(lines.front(), u"Výkaz"_s) << n;
        const TQrPageItem* footer = ItemOf(sheet, lines.back());
        ASSERT_NE(footer, nullptr);
        for (const TQrPageItem& item : sheet.Items) {
            if (&item != footer) {
                EXPECT_LT(item.Y + item.Height, footer->Y) << item.Text.toStdString();
            }
        }
        all << lines;
    }
    // Every row printed once, in order.
    int last = 0;
    for (int i = 1; i <= 120; ++i) {
        const int at = int(all.indexOf(u"hodnota %1"_s.arg(i)));
        EXPECT_GT(at, last) << i;
        last = at;
    }
    EXPECT_TRUE(Lines(printer.Sheets().back()).contains(u"Oddíl B"_s));
}

// The values the definition does not name print in "Ostatní údaje" on a
// page of their own; the empty form prints the labels without values.
TEST(TskpPrint, UnknownValuesAndTheEmptyForm)
{
    const TFixedMeasurer measurer;
    const TTskpDefinition plain = Definition(1);
    const TTskpDefinition def =
        TskpDefinitionWithFallback(&plain, u"dz_T"_s, {{u"P1"_s, u"jedna"_s}, {u"Neznamy"_s, u"cizí"_s}});
    const TTskpValues values{{u"P1"_s, u"jedna"_s}, {u"Neznamy"_s, u"cizí"_s}};
    const TTskpPagePrinter printer(def, Input(values), measurer);
    ASSERT_EQ(printer.PageCount(), 3);
    const QStringList other = Lines(printer.Sheets()[2]);
    EXPECT_TRUE(other.contains(kTskpOtherSection));
    const int at = int(other.indexOf(u"Neznamy"_s));
    ASSERT_GE(at, 0);
    EXPECT_EQ(other.value(at + 1), u"cizí"_s);

    TTskpPrintInput empty = Input(values);
    empty.Empty = true;
    empty.Items.DashForEmpty = true;
    const TTskpPagePrinter blank(def, empty, measurer);
    ASSERT_EQ(blank.PageCount(), 3);
    for (const TQrPage& sheet : blank.Sheets()) {
        EXPECT_FALSE(sheet.PlainText().contains(u"jedna"_s));
        EXPECT_FALSE(sheet.PlainText().contains(u"cizí"_s));
        EXPECT_FALSE(Lines(sheet).contains(u"-"_s));
    }
    EXPECT_TRUE(Lines(blank.Sheets()[0]).contains(u"Položka 1"_s));
}

// An authored layout: each box of a layout page gets its item's printed
// text inside the box; the filing kinds not chosen are struck out; a text
// wider than its box is printed smaller to fit; the empty form leaves the
// boxes empty.
TEST(TskpPrint, AnAuthoredLayoutPrintsEachValueInItsBox)
{
    const TFixedMeasurer measurer;
    const TTskpDefinition def = Definition(1,
                                           uR"(<Print><Page Number="1">
  <Box Field="Zaklad" X="120" Y="50" Width="40" Height="6"/>
  <Box Field="$RADNE" X="20" Y="30" Width="20" Height="5"/>
  <Box Field="$OPRAVNE" X="50" Y="30" Width="20" Height="5"/>
  <Box Field="P1" X="20" Y="80" Width="15" Height="5"/>
  <Box Field="&amp;Dan" X="120" Y="60" Width="40" Height="6"/>
 </Page><Page Number="2"><Box Field="$Kč" X="10" Y="10" Width="10" Height="5"/></Page></Print>)"_s);
    TTskpPrintInput input = Input({{u"Zaklad"_s, u"1 000"_s}, {u"P1"_s, u"text položky"_s}, {u"Dan"_s, u"200"_s}});
    input.Items.FilingKind = kTskpFilingCorrective;
    const TTskpPagePrinter printer(def, input, measurer);
    ASSERT_TRUE(printer.HasLayout());
    ASSERT_EQ(printer.PageCount(), 2);
    const TQrPage& sheet = printer.Sheets()[0];
    const auto inside = [](const TQrPageItem* item, double x, double y, double w, double h) {
        return item && item->X >= x && item->X + item->Width <= x + w && item->Y >= y &&
               item->Y + item->Height <= y + h;
    };
    EXPECT_TRUE(inside(ItemOf(sheet, u"1 000"_s), 120, 50, 40, 6));
    EXPECT_TRUE(inside(ItemOf(sheet, u"======"_s), 20, 30, 20, 5));
    EXPECT_EQ(ItemOf(sheet, u"======"_s)->Source, u"$RADNE"_s);
    const TQrPageItem* longText = ItemOf(sheet, u"text položky"_s);
    EXPECT_TRUE(inside(longText, 20, 80, 15, 5));
    EXPECT_LT(longText->Font.Size, 10);
    EXPECT_EQ(ItemOf(sheet, u"200"_s), nullptr);  // "&" without "TI": a blank, dropped
    int struck = 0;
    for (const TQrPageItem& item : sheet.Items)
        struck += item.Text == u"======"_s;
    EXPECT_EQ(struck, 1);  // "$OPRAVNE" is the chosen kind
    EXPECT_EQ(printer.Sheets()[1].PlainText(), u"Kč"_s);
    EXPECT_EQ(sheet.PlainText().count(u"Strana"_s), 0);

    input.Items.ItemTexts = true;
    EXPECT_TRUE(inside(ItemOf(TTskpPagePrinter(def, input, measurer).Sheets()[0], u"200"_s), 120, 60, 40, 6));
    input.Empty = true;
    const TTskpPagePrinter blank(def, input, measurer);
    EXPECT_TRUE(blank.Sheets()[0].Items.empty());
}

}  // namespace
}  // namespace pelorn::forms_official
