#include "reports/engine/QqrXml.h"

#include "foundation/FErrors.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::reports::qr {
namespace {

// One band of every kind, each with a component of another kind, every
// property set away from its default somewhere.
TQrReport EveryKind()
{
    TQrReport r;
    r.Title = QStringLiteral("Přehled dokladů");
    r.DataSet = QStringLiteral("Doklady");
    r.Font.Name = QStringLiteral("Times New Roman");
    r.Font.Size = 9.5;
    r.Page.Orientation = TQrOrientation::Landscape;
    r.Page.Left = 15;
    r.Page.Bottom = 12.5;

    TQrBand& title = r.AddBand(TQrBandType::Title, QStringLiteral("ZahlaviSestavy"));
    title.Height = 20;
    title.PrintCondition = QStringLiteral("IsEmpty('Doklady')");
    TQrComponent& caption = title.Add(TQrComponentType::Label, QStringLiteral("Prazdna"));
    caption.Caption = QStringLiteral("sestava je prázdná");
    caption.Left = 80;
    caption.Top = 8;
    caption.Width = 40;
    caption.Height = 4;
    caption.Alignment = TQrAlignment::Center;
    caption.Font.Italic = true;

    TQrBand& page = r.AddBand(TQrBandType::PageHeader, QStringLiteral("ZahlaviStrany"));
    TQrComponent& logo = page.Add(TQrComponentType::Image, QStringLiteral("LogoFirmy"));
    logo.Width = 30;
    logo.Height = 10;
    logo.Picture = QByteArray("\x89PNG\r\n", 6);

    TQrBand& columns = r.AddBand(TQrBandType::ColumnHeader, QStringLiteral("ZahlaviSloupcu"));
    TQrComponent& box = columns.Add(TQrComponentType::Rectangle, QStringLiteral("Ramecek"));
    box.Width = 190;
    box.Height = 6;
    box.PenWidth = 0.5;
    TQrBand& child = r.AddBand(TQrBandType::Child, QStringLiteral("ZahlaviSloupcuPodtrzeni"));
    child.Parent = QStringLiteral("ZahlaviSloupcu");
    child.Add(TQrComponentType::HLine, QStringLiteral("Podtrzeni")).Width = 190;

    TQrBand& group = r.AddBand(TQrBandType::GroupHeader, QStringLiteral("ZahlaviSkupinyS1"));
    group.Expression = QStringLiteral("Doklady.Rada");
    group.NewPage = true;
    TQrComponent& rada = group.Add(TQrComponentType::Expression, QStringLiteral("RadaS1"));
    rada.Expression = QStringLiteral("Doklady.Rada");
    rada.Font.Bold = true;
    rada.AutoSize = true;

    TQrBand& detail = r.AddBand(TQrBandType::Detail, QStringLiteral("Detail"));
    detail.PrintCondition = QStringLiteral("IsNotEmpty('Doklady')");
    TQrComponent& castka = detail.Add(TQrComponentType::DataField, QStringLiteral("Castka"));
    castka.DataSet = QStringLiteral("Doklady");
    castka.Field = QStringLiteral("Castka");
    castka.Mask = QStringLiteral("#,##0.00");
    castka.Alignment = TQrAlignment::Right;
    castka.Transparent = false;
    castka.AutoStretch = true;
    castka.WordWrap = true;

    TQrBand& sub = r.AddBand(TQrBandType::SubDetail, QStringLiteral("ZauctDet"));
    sub.DataSet = QStringLiteral("Zauctovani");
    sub.Enabled = false;
    sub.Add(TQrComponentType::VLine, QStringLiteral("Svisla")).Height = 4;
    TQrBand& subHeader = r.AddBand(TQrBandType::SubDetailHeader, QStringLiteral("ZauctZahl"));
    subHeader.Parent = QStringLiteral("ZauctDet");

    TQrBand& footer = r.AddBand(TQrBandType::GroupFooter, QStringLiteral("PataSkupinyS1"));
    footer.Parent = QStringLiteral("ZahlaviSkupinyS1");
    TQrComponent& sum = footer.Add(TQrComponentType::Expression, QStringLiteral("CelkemCastkaS1"));
    sum.Expression = QStringLiteral("SUM(Doklady.Castka)");
    sum.ResetAfterPrint = true;
    sum.Enabled = false;
    sum.Font.Underline = true;

    r.AddBand(TQrBandType::Summary, QStringLiteral("CelkoveSoucty")).Height = 7.125;
    r.AddBand(TQrBandType::PageFooter, QStringLiteral("PataStrany")).Height = 15;
    return r;
}

QByteArray Golden()
{
    QFile f(QStringLiteral(PELORN_ENGINE_TEST_DIR "/golden/every_kind.qr2"));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << f.fileName().toStdString();
    return f.readAll();
}

TEST(TemplateFile, EveryKindIsWrittenAsTheGoldenFileAndReadBackEqual)
{
    const TQrReport r = EveryKind();
    const QByteArray xml = WriteTemplateXml(r);
    EXPECT_EQ(xml.toStdString(), Golden().toStdString());
    EXPECT_EQ(WriteTemplateXml(r), xml) << "written twice, byte for byte the same";
    const TQrReport back = ReadTemplateXml(xml, QStringLiteral("every_kind.qr2"));
    EXPECT_TRUE(back == r);
    EXPECT_EQ(WriteTemplateXml(back), xml);
}

// A sheet of labels keeps its columns; a template in one column is written
// without them.
TEST(TemplateFile, ColumnsAreWrittenOnlyForMoreThanOne)
{
    TQrReport r = EveryKind();
    EXPECT_FALSE(WriteTemplateXml(r).contains("columns="));
    r.Columns = 3;
    const QByteArray xml = WriteTemplateXml(r);
    EXPECT_TRUE(xml.contains("columns=\"3\""));
    EXPECT_EQ(ReadTemplateXml(xml, QStringLiteral("Stitky.qr2")).Columns, 3);
}

TEST(TemplateFile, SavedAndLoadedThroughAFile)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("Doklady.qr2"));
    SaveTemplateFile(EveryKind(), file);
    EXPECT_TRUE(LoadTemplateFile(file) == EveryKind());
}

TEST(TemplateFile, RefusedInputsNameTheFileAndTheLine)
{
    struct Case {
        const char* what;
        QByteArray xml;
        const char* message;
    };
    const QByteArray head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    const Case cases[] = {
        {"not well formed", head + "<report version=\"1\">\n<band type=\"detail\">\n</report>\n",
         "Předlohu sestavy Chybna.qr2 nelze načíst (řádek 4): soubor není platný dokument XML"},
        {"unknown element", head + "<report version=\"1\">\n<page/>\n<script>x</script>\n</report>\n",
         "Předlohu sestavy Chybna.qr2 nelze načíst (řádek 4): neznámý prvek <script>."},
        {"unknown property", head + "<report version=\"1\">\n<band type=\"detail\" colour=\"red\"/>\n</report>\n",
         "Předlohu sestavy Chybna.qr2 nelze načíst (řádek 3): neznámá vlastnost colour prvku <band>."},
        {"value out of range",
         head + "<report version=\"1\">\n<band type=\"detail\">\n<component type=\"label\" "
                "fontsize=\"900\"/>\n</band>\n</report>\n",
         "Předlohu sestavy Chybna.qr2 nelze načíst (řádek 4): hodnota 900 vlastnosti fontsize je mimo povolený "
         "rozsah."},
        {"not a number", head + "<report version=\"1\">\n<page width=\"nan\"/>\n</report>\n",
         "Předlohu sestavy Chybna.qr2 nelze načíst (řádek 3): hodnota „nan“ vlastnosti width není platná."},
        {"no columns", head + "<report version=\"1\" columns=\"0\"/>\n",
         "Předlohu sestavy Chybna.qr2 nelze načíst (řádek 2): hodnota 0 vlastnosti columns je mimo povolený rozsah."},
        {"columns not a number", head + "<report version=\"1\" columns=\"tři\"/>\n",
         "Předlohu sestavy Chybna.qr2 nelze načíst (řádek 2): hodnota „tři“ vlastnosti columns není platná."},
        {"unknown band kind", head + "<report version=\"1\">\n<band type=\"script\"/>\n</report>\n",
         "Předlohu sestavy Chybna.qr2 nelze načíst (řádek 3): hodnota „script“ vlastnosti type není platná."},
        {"another program's template", head + "<TfrxReport Version=\"4.0\"/>\n",
         "Předlohu sestavy Chybna.qr2 nelze načíst (řádek 2): soubor není předloha sestavy tohoto programu."},
        {"binary template", QByteArray("TPF0\x0cTQuickRep\x00\x01", 16),
         "Předlohu sestavy Chybna.qr2 nelze načíst (řádek 1): soubor není platný dokument XML"},
        {"later format", head + "<report version=\"2\"/>\n",
         "Předlohu sestavy Chybna.qr2 nelze načíst (řádek 2): nepodporovaná verze formátu předlohy „2“."},
        {"document type with entities",
         head +
             "<!DOCTYPE report [<!ENTITY x SYSTEM \"file:///etc/passwd\">]>\n<report version=\"1\" title=\"&x;\"/>\n",
         "Předlohu sestavy Chybna.qr2 nelze načíst (řádek 2): definice typu dokumentu (DTD) není v předloze povolena."},
        {"margins larger than the page",
         head + "<report version=\"1\">\n<page width=\"50\" left=\"30\" right=\"30\"/>\n</report>\n",
         "Předlohu sestavy Chybna.qr2 nelze načíst (řádek 1): okraje stránky jsou větší než stránka."},
        {"huge file", head + "<report version=\"1\" title=\"" + QByteArray(kTemplateMaxBytes, 'x') + "\"/>\n",
         "Předlohu sestavy Chybna.qr2 nelze načíst (řádek 1): soubor je větší než 16 MB."},
        // Every expression is parsed when the report is laid out: one beyond
        // the parser's limits never gets that far.
        {"print condition nested too deep",
         head + "<report version=\"1\">\n<band type=\"detail\" condition=\"" + QByteArray(1000, '(') + "1=1" +
             QByteArray(1000, ')') + "\"/>\n</report>\n",
         "Předlohu sestavy Chybna.qr2 nelze načíst (řádek 3): vlastnost condition: výraz je vnořen hlouběji než 64 "
         "úrovní."},
        {"group expression of signs",
         head + "<report version=\"1\">\n<band type=\"groupheader\" expression=\"" + QByteArray(65, '-') +
             "1\"/>\n</report>\n",
         "Předlohu sestavy Chybna.qr2 nelze načíst (řádek 3): vlastnost expression: výraz je vnořen hlouběji než 64 "
         "úrovní."},
        {"component expression too long",
         head + "<report version=\"1\">\n<band type=\"detail\">\n<component type=\"expression\" expression=\"" +
             QByteArray("1+").repeated(3000) + "1\"/>\n</band>\n</report>\n",
         "Předlohu sestavy Chybna.qr2 nelze načíst (řádek 4): vlastnost expression: výraz je delší než 4096 znaků."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            ReadTemplateXml(c.xml, QStringLiteral("/sestavy/Chybna.qr2"));
            ADD_FAILURE() << "loaded";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
    }
}

TEST(TemplateFile, AFileThatIsMissingOrTooLargeIsRefused)
{
    QTemporaryDir dir;
    EXPECT_THROW(LoadTemplateFile(dir.filePath(QStringLiteral("Nic.qr2"))), Exception);
    QFile big(dir.filePath(QStringLiteral("Velka.qr2")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    ASSERT_TRUE(big.resize(kTemplateMaxBytes + 1));
    big.close();
    try {
        LoadTemplateFile(big.fileName());
        ADD_FAILURE() << "loaded";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Předlohu sestavy Velka.qr2 nelze načíst (řádek 1): soubor je větší než 16 MB."));
    }
}

TEST(TemplateModel, LookupsByNameAreTypedAndMissingNamesGiveNull)
{
    TQrReport r = EveryKind();
    EXPECT_NE(r.FindComponent(QStringLiteral("logofirmy"), TQrComponentType::Image), nullptr);
    EXPECT_EQ(r.FindComponent(QStringLiteral("LogoFirmy"), TQrComponentType::Label), nullptr);
    EXPECT_EQ(r.FindComponent(QStringLiteral("Stredisko")), nullptr);
    ASSERT_NE(r.FindBand(QStringLiteral("ZauctDet")), nullptr);
    EXPECT_EQ(r.FindBand(QStringLiteral("ZauctDet"))->Type, TQrBandType::SubDetail);
    EXPECT_EQ(r.FindBand(QStringLiteral("Nic")), nullptr);
    TQrComponent* sum = r.FindComponent(QStringLiteral("CelkemCastkaS1"));
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(r.BandOf(*sum)->Name, QStringLiteral("PataSkupinyS1"));
}

}  // namespace
}  // namespace pelorn::reports::qr
