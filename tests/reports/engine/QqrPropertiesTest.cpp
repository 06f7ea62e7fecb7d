#include "reports/engine/QqrProperties.h"

#include <gtest/gtest.h>

namespace pelorn::reports::qr {
namespace {

using namespace Qt::Literals::StringLiterals;

TQrReport SmallTemplate()
{
    TQrReport r;
    r.Font.Name = u"Arial"_s;
    r.Font.Size = 9;
    TQrBand& title = r.AddBand(TQrBandType::Title, u"ZahlaviSestavy"_s);
    title.Height = 12;
    title.Add(TQrComponentType::Label, u"NazevSestavy"_s).Caption = u"Přehled"_s;
    r.AddBand(TQrBandType::GroupHeader, u"ZahlaviSkupinyS1"_s).Expression = u"Radky.Skupina"_s;
    TQrBand& detail = r.AddBand(TQrBandType::Detail, u"Detail"_s);
    TQrComponent& f = detail.Add(TQrComponentType::DataField, u"Text"_s);
    f.DataSet = u"Radky"_s;
    f.Field = u"Text"_s;
    return r;
}

QStringList Keys(const std::vector<TQrProperty>& properties)
{
    QStringList keys;
    for (const TQrProperty& p : properties)
        keys << p.Key;
    return keys;
}

TEST(TemplateProperties, EachKindShowsWhatItUses)
{
    TQrReport r = SmallTemplate();
    EXPECT_EQ(Keys(TemplateProperties(*r.FindBand(u"Detail"_s))),
              (QStringList{u"Type"_s, u"Name"_s, u"Height"_s, u"Enabled"_s, u"PrintCondition"_s}));
    EXPECT_TRUE(Keys(TemplateProperties(*r.FindBand(u"ZahlaviSkupinyS1"_s))).contains(u"NewPage"_s));
    const auto label = TemplateProperties(*r.FindBand(u"ZahlaviSestavy"_s), r.FindComponent(u"NazevSestavy"_s));
    EXPECT_TRUE(Keys(label).contains(u"Caption"_s));
    EXPECT_FALSE(Keys(label).contains(u"Field"_s));
    EXPECT_EQ(label.front().Value, u"Popisek"_s);
    EXPECT_TRUE(label.front().ReadOnly);
    const auto field = TemplateProperties(*r.FindBand(u"Detail"_s), r.FindComponent(u"Text"_s));
    EXPECT_TRUE(Keys(field).contains(u"Field"_s));
    EXPECT_FALSE(Keys(field).contains(u"Caption"_s));
    EXPECT_EQ(TemplateProperties(*r.FindBand(u"ZahlaviSestavy"_s))[2].Value, u"12"_s);
}

// Set from text, read back as the editor shows it; a refused value changes
// nothing and says why.
TEST(TemplateProperties, SetFromTextAndRefusals)
{
    struct Case {
        QString band, component, key, text;
        bool ok;
        QString shown;  // the value read back (ok) or the message (refused)
    };
    const Case cases[] = {
        {u"Detail"_s, u"Text"_s, u"Left"_s, u"12,5"_s, true, u"12,5"_s},
        {u"Detail"_s, u"Text"_s, u"Width"_s, u"40.25"_s, true, u"40,25"_s},
        {u"Detail"_s, u"Text"_s, u"Top"_s, u"-1"_s, false, u"Hodnota '-1' není pro vlastnost Nahoře (mm) platná."_s},
        {u"Detail"_s, u"Text"_s, u"FontSize"_s, u"velké"_s, false,
         u"Hodnota 'velké' není pro vlastnost Velikost písma (b) platná."_s},
        {u"Detail"_s, u"Text"_s, u"Bold"_s, u"Ano"_s, true, u"Ano"_s},
        {u"Detail"_s, u"Text"_s, u"Alignment"_s, u"vpravo"_s, true, u"vpravo"_s},
        {u"Detail"_s, u"Text"_s, u"Alignment"_s, u"doprava"_s, false,
         u"Hodnota 'doprava' není pro vlastnost Zarovnání platná."_s},
        {u"Detail"_s, u"Text"_s, u"Name"_s, u"detail"_s, false, u"Název detail již v předloze je."_s},
        {u"Detail"_s, u"Text"_s, u"Name"_s, u"Popis"_s, true, u"Popis"_s},
        {u"Detail"_s, u"Popis"_s, u"Caption"_s, u"x"_s, false, u"Hodnota 'x' není pro vlastnost Caption platná."_s},
        {u"ZahlaviSestavy"_s, u"NazevSestavy"_s, u"Caption"_s, u"Příliš žluťoučký kůň"_s, true,
         u"Příliš žluťoučký kůň"_s},
        {u"ZahlaviSkupinyS1"_s, QString(), u"NewPage"_s, u"ano"_s, true, u"Ano"_s},
        {u"Detail"_s, QString(), u"Height"_s, u"7"_s, true, u"7"_s},
        {u"Detail"_s, QString(), u"PrintCondition"_s, u"IsNotEmpty('Radky')"_s, true, u"IsNotEmpty('Radky')"_s},
        {u"Detail"_s, QString(), u"NewPage"_s, u"Ano"_s, false, u"Hodnota 'Ano' není pro vlastnost NewPage platná."_s},
    };
    TQrReport r = SmallTemplate();
    for (const Case& c : cases) {
        TQrBand* band = r.FindBand(c.band);
        ASSERT_NE(band, nullptr);
        TQrComponent* component = c.component.isEmpty() ? nullptr : r.FindComponent(c.component);
        const TQrReport before = r;
        QString error;
        EXPECT_EQ(SetTemplateProperty(r, *band, component, c.key, c.text, error), c.ok) << c.key.toStdString();
        if (!c.ok) {
            EXPECT_EQ(error, c.shown);
            EXPECT_TRUE(r == before) << "a refused value changes nothing";
            continue;
        }
        const QString name = c.key == u"Name"_s ? c.text : (component ? component->Name : QString());
        for (const TQrProperty& p : TemplateProperties(*band, name.isEmpty() ? nullptr : r.FindComponent(name))) {
            if (p.Key == c.key) {
                EXPECT_EQ(p.Value, c.shown) << c.key.toStdString();
            }
        }
    }
}

TEST(TemplateProperties, AddedComponentsGetFreeNamesAndRemovalFindsThem)
{
    TQrReport r = SmallTemplate();
    TQrBand& detail = *r.FindBand(u"Detail"_s);
    EXPECT_EQ(AddTemplateComponent(r, detail, TQrComponentType::Label).Name, u"Popisek1"_s);
    EXPECT_EQ(AddTemplateComponent(r, detail, TQrComponentType::Label).Name, u"Popisek2"_s);
    const TQrComponent& f = AddTemplateComponent(r, detail, TQrComponentType::DataField, u"Radky"_s, u"Castka"_s);
    EXPECT_EQ(f.Name, u"Pole1"_s);
    EXPECT_EQ(f.Field, u"Castka"_s);
    EXPECT_EQ(f.Font, r.Font);
    EXPECT_EQ(r.FindComponent(u"Popisek1"_s)->Caption, u"Popisek1"_s);
    EXPECT_TRUE(RemoveTemplateComponent(r, u"popisek1"_s));
    EXPECT_EQ(r.FindComponent(u"Popisek1"_s), nullptr);
    EXPECT_FALSE(RemoveTemplateComponent(r, u"Popisek1"_s));
    EXPECT_EQ(AddTemplateComponent(r, detail, TQrComponentType::Label).Name, u"Popisek1"_s);
}

// A sheet of labels in columns: the count is kept within its range, the
// width of a column follows the page's margins, and a detail component
// reaching into the next column is named (a disabled one and the other
// bands' components never are).
TEST(TemplateProperties, ColumnsOfASheetOfLabels)
{
    TQrReport r = SmallTemplate();
    r.Page.Width = 210;
    r.Page.Left = 5;
    r.Page.Right = 5;
    TQrBand& detail = *r.FindBand(u"Detail"_s);
    TQrComponent& text = *r.FindComponent(u"Text"_s);
    text.Left = 5;
    text.Width = 60;
    TQrComponent& hidden = detail.Add(TQrComponentType::Label, u"Skryty"_s);
    hidden.Left = 40;
    hidden.Width = 60;
    hidden.Enabled = false;
    r.FindComponent(u"NazevSestavy"_s)->Width = 150;
    EXPECT_TRUE(ComponentsBeyondColumn(r).isEmpty());

    struct Case {
        int columns;
        bool ok;
        double width;
        QStringList beyond;
    };
    const Case cases[] = {
        {3, true, 200.0 / 3, {}},
        {4, true, 50, {u"Detail.Text"_s}},
        {kMaxTemplateColumns, true, 20, {u"Detail.Text"_s}},
        {0, false, 20, {u"Detail.Text"_s}},
        {kMaxTemplateColumns + 1, false, 20, {u"Detail.Text"_s}},
        {1, true, 200, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns);
        QString error;
        EXPECT_EQ(SetTemplateColumns(r, c.columns, error), c.ok);
        EXPECT_EQ(error.isEmpty(), c.ok);
        if (!c.ok) {
            EXPECT_EQ(error, u"Hodnota '%1' není pro vlastnost Počet sloupců platná."_s.arg(c.columns));
        }
        EXPECT_DOUBLE_EQ(TemplateColumnWidth(r), c.width);
        EXPECT_EQ(ComponentsBeyondColumn(r), c.beyond);
    }
    // Exactly at the column's edge is inside it.
    QString error;
    ASSERT_TRUE(SetTemplateColumns(r, 3, error));
    text.Width = 200.0 / 3 - 5;
    EXPECT_TRUE(ComponentsBeyondColumn(r).isEmpty());
}

}  // namespace
}  // namespace pelorn::reports::qr
