#include "reports/engine/QqrHooks.h"

#include "data/QGRegisters.h"
#include "data/tables/MakeTables.h"
#include "platform/dataset/TQuery.h"
#include "platform/db/Database.h"
#include "reports/data/QRepRun.h"
#include "reports/engine/QqrLayout.h"
#include "reports/engine/QqrXml.h"
#include "tests/reports/data/ReportsTestSupport.h"
#include "tests/reports/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

namespace pelorn::reports::test {
namespace {

using namespace qr;
using qr::test::ItemsOf;
using qr::test::LinesOf;
using qr::test::Measurer;

class EngineRun : public ReportDataTest {
protected:
    void SetUp() override
    {
        ReportDataTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        AddDoklad(1, QStringLiteral("FA"), 1, QDate(2008, 2, 10), 100.0);
        AddDoklad(2, QStringLiteral("FA"), 2, QDate(2008, 3, 5), 250.5);
        AddDoklad(3, QStringLiteral("PO"), 7, QDate(2008, 3, 20), 80.0);
    }

    bool Prepare(TReportRec& r)
    {
        TPrepareRequest rq;
        r.BeginPrepare();
        return r.Prepare(rq);
    }

    static TQrComponent& Field(TQrBand& band, const QString& name, const QString& dataSet, const QString& field,
                               double left)
    {
        TQrComponent& c = band.Add(TQrComponentType::DataField, name);
        c.DataSet = dataSet;
        c.Field = field;
        c.Left = left;
        c.Width = 30;
        c.Height = 4;
        return c;
    }
};

TEST_P(EngineRun, SubDetailRowsComeFromTheDetailQueryOfEachMasterRow)
{
    TReportRec* r = AddReport(QStringLiteral("00010OS@Detail.txt"),
                              "[Nastaveni]\nZdrojOznacenychZaznamu=taDoklady\nPredloha=Hlava.qr2\n"
                              "[Data1]\nZdroj=Hlava\n[Data2]\nZdroj=Polozky\n\n"
                              "[Hlava]\nselect ID, Rada from Doklady order by ID\n\n"
                              "[Polozky]\nselect Cislo, Datum from Doklady where ID >= :ID order by ID\n");
    ASSERT_NE(r, nullptr);
    ASSERT_TRUE(Prepare(*r)) << m_boxes.texts.join(u'\n').toStdString();
    auto t = std::make_shared<TQrReport>();
    t->DataSet = QStringLiteral("Hlava");
    TQrBand& detail = t->AddBand(TQrBandType::Detail, QStringLiteral("Detail"));
    Field(detail, QStringLiteral("Rada"), QStringLiteral("Hlava"), QStringLiteral("Rada"), 0);
    TQrBand& sub = t->AddBand(TQrBandType::SubDetail, QStringLiteral("PolozkyDet"));
    sub.DataSet = QStringLiteral("Polozky");
    Field(sub, QStringLiteral("Cislo"), QStringLiteral("Polozky"), QStringLiteral("Cislo"), 10).Alignment =
        TQrAlignment::Right;
    Field(sub, QStringLiteral("Datum"), QStringLiteral("Polozky"), QStringLiteral("Datum"), 40);
    TQrBand& subHead = t->AddBand(TQrBandType::SubDetailHeader, QStringLiteral("PolozkyZahl"));
    subHead.Parent = sub.Name;
    TQrComponent& caption = subHead.Add(TQrComponentType::Label, QStringLiteral("TxtPolozky"));
    caption.Caption = QStringLiteral("položky:");
    caption.Left = 10;
    caption.Width = 30;
    caption.Height = 4;
    r->Run().Template = t;
    AfterReportLoaded(*r, *t);
    TQrDataSources sources;
    AddRunDataSources(*r, sources);
    const std::vector<TQrPage> pages = LayoutReport(*t, Measurer(), sources);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(
        LinesOf(pages[0]),
        (QStringList{QStringLiteral("FA"), QStringLiteral("položky:"), QStringLiteral("1"), QStringLiteral("10.2.2008"),
                     QStringLiteral("2"), QStringLiteral("5.3.2008"), QStringLiteral("7"), QStringLiteral("20.3.2008"),
                     QStringLiteral("FA"), QStringLiteral("položky:"), QStringLiteral("2"), QStringLiteral("5.3.2008"),
                     QStringLiteral("7"), QStringLiteral("20.3.2008"), QStringLiteral("PO"), QStringLiteral("položky:"),
                     QStringLiteral("7"), QStringLiteral("20.3.2008")}));
    // The detail rows stand below their master's row, inside the margin.
    const auto numbers = ItemsOf(pages[0], QStringLiteral("Cislo"));
    ASSERT_EQ(numbers.size(), 6u);
    EXPECT_NEAR(numbers[0]->X + numbers[0]->Width, 10 + 10 + 30, 1e-6) << "numbers right-aligned in their field";
    r->EndPrepare();
}

TEST_P(EngineRun, ASmallerFormIsPlacedOnTheA4PageAndTheSelectionIsCaptioned)
{
    TReportRec* r =
        AddReport(QStringLiteral("00010OS@Mala.txt"),
                  "[Nastaveni]\nZdrojOznacenychZaznamu=taDoklady\nA4=0\nMensiA4Vyska=100\nMensiA4Sirka=150\n"
                  "[Data1]\nZdroj=Datamodul\nTabulky=taDoklady\n");
    ASSERT_NE(r, nullptr);
    TPrepareRequest rq;
    rq.SmallerPlacement = 2;
    r->BeginPrepare();
    ASSERT_TRUE(r->Prepare(rq));
    TQrReport t;
    t.DataSet = QStringLiteral("taDoklady");
    TQrBand& detail = t.AddBand(TQrBandType::Detail, QStringLiteral("Detail"));
    TQrComponent& selection = detail.Add(TQrComponentType::Label, QStringLiteral("PodminkaVyberu"));
    selection.Width = 100;
    selection.Height = 4;
    Field(detail, QStringLiteral("Cislo"), QStringLiteral("taDoklady"), QStringLiteral("Cislo"), 0).Top = 5;
    bool hookRan = false;
    r->Run().AfterLoadHook = [&](TReportRec&) { hookRan = true; };
    AfterReportLoaded(*r, t);
    EXPECT_TRUE(hookRan);
    EXPECT_EQ(t.Page.Top, (297.0 - 100) / 2);
    EXPECT_EQ(t.Page.Bottom, (297.0 - 100) / 2);
    EXPECT_EQ(t.Page.Left, 210.0 - 150);
    EXPECT_EQ(t.Page.Right, 0);
    EXPECT_EQ(t.FirstBand(TQrBandType::Detail)->Height, 100);
    TQrDataSources sources;
    AddRunDataSources(*r, sources);
    const std::vector<TQrPage> pages = LayoutReport(t, Measurer(), sources);
    // A detail band of the form's height: one form per page, in the
    // middle of the page's right part.
    ASSERT_EQ(pages.size(), 3u);
    for (const TQrPage& p : pages) {
        const auto caption = ItemsOf(p, QStringLiteral("PodminkaVyberu"));
        ASSERT_EQ(caption.size(), 1u);
        EXPECT_EQ(caption[0]->Text.trimmed(), QStringLiteral("Všechny záznamy"));
        EXPECT_EQ(caption[0]->Y, 98.5);
        EXPECT_EQ(caption[0]->X, 60);
    }
    r->EndPrepare();
}

TEST_P(EngineRun, DocumentHooksSwitchTheOptionalSectionsByType)
{
    TReportRec* r = AddReport(QStringLiteral("02007OS@Pokladni doklad.txt"),
                              "[Nastaveni]\nTyp=2007\n[Data1]\nZdroj=Datamodul\nTabulky=taDoklady\n");
    ASSERT_NE(r, nullptr);
    r->BeginPrepare();
    auto t = std::make_shared<TQrReport>();
    t->AddBand(TQrBandType::GroupHeader, QStringLiteral("ZahlaviSkupiny"));
    t->AddBand(TQrBandType::Child, QStringLiteral("ZauctZahl")).Enabled = false;
    TQrBand& det = t->AddBand(TQrBandType::SubDetail, QStringLiteral("ZauctDet"));
    det.Enabled = false;
    det.Add(TQrComponentType::Expression, QStringLiteral("UctCastka")).Enabled = false;
    t->AddBand(TQrBandType::SubDetail, QStringLiteral("VyrobniCislaDet"));
    t->AddBand(TQrBandType::PageHeader, QStringLiteral("Hlava"))
        .Add(TQrComponentType::Image, QStringLiteral("LogoFirmy"))
        .Picture = "stary obrazek";
    r->Run().Template = t;
    SetDocumentReportBands(*r);
    EXPECT_TRUE(t->FindBand(QStringLiteral("ZahlaviSkupiny"))->NewPage);
    EXPECT_TRUE(t->FindBand(QStringLiteral("ZauctZahl"))->Enabled);
    EXPECT_TRUE(t->FindBand(QStringLiteral("ZauctDet"))->Enabled);
    EXPECT_TRUE(t->FindComponent(QStringLiteral("UctCastka"))->Enabled);
    EXPECT_FALSE(t->FindBand(QStringLiteral("VyrobniCislaDet"))->Enabled);
    EXPECT_TRUE(t->FindComponent(QStringLiteral("LogoFirmy"))->Picture.isEmpty())
        << "no logo file: the picture is cleared";
    r->EndPrepare();
}

// The labels "Stredisko", "Vykon" and "Zakazka" take their captions from
// the field descriptions of the run's tables; with no company open only the
// row for all kinds counts, and a label without a row keeps its caption.
TEST_P(EngineRun, LabelsTakeTheirCaptionsFromTheFieldDescriptions)
{
    std::unique_ptr<db::Database> local = OpenLocalGeneralDb();
    ASSERT_TRUE(tables::MakeTablesG1(*local));
    data::SetGeneralDatabases(local.get(), &programDb());
    {
        dataset::TTable fields(local.get());
        fields.SetTableName(QStringLiteral("GZFIELDS"));
        fields.Open();
        const std::tuple<const char*, const char*, const char*> rows[] = {
            {"Stredisko", "", "Středisko"}, {"Stredisko", "P", "Nákladové středisko"}, {"Vykon", "P", "Výkon"}};
        for (const auto& [field, kind, label] : rows) {
            fields.Append();
            // The descriptions name a table as the program's tables do.
            fields.FieldByName(QStringLiteral("TableName"))->SetValue(m_doklady->TableName());
            fields.FieldByName(QStringLiteral("FieldName"))->SetValue(QString::fromUtf8(field));
            fields.FieldByName(QStringLiteral("ProVorm"))->SetValue(QString::fromUtf8(kind));
            fields.FieldByName(QStringLiteral("DisplayLabel"))->SetValue(QString::fromUtf8(label));
            fields.Post();
        }
    }
    TReportRec* r = AddReport(QStringLiteral("02001OS@Doklad.txt"), "[Nastaveni]\nTyp=2001\n");
    ASSERT_NE(r, nullptr);
    r->BeginPrepare();
    r->Run().DataSets.push_back({QStringLiteral("taDoklady"), m_doklady.get()});
    auto t = std::make_shared<TQrReport>();
    TQrBand& header = t->AddBand(TQrBandType::PageHeader, QStringLiteral("Hlava"));
    for (const char* name : {"Stredisko", "Vykon", "Zakazka"})
        header.Add(TQrComponentType::Label, QLatin1String(name)).Caption = QStringLiteral("původní");
    header.Add(TQrComponentType::Image, QStringLiteral("LogoFirmy2")).Picture = "stary obrazek";
    r->Run().Template = t;
    SetReportLogoAndLabels(*r);
    EXPECT_EQ(t->FindComponent(QStringLiteral("Stredisko"))->Caption, QStringLiteral("Středisko"));
    EXPECT_EQ(t->FindComponent(QStringLiteral("Vykon"))->Caption, QStringLiteral("původní"));
    EXPECT_EQ(t->FindComponent(QStringLiteral("Zakazka"))->Caption, QStringLiteral("původní"));
    EXPECT_TRUE(t->FindComponent(QStringLiteral("LogoFirmy2"))->Picture.isEmpty());
    r->EndPrepare();
    data::SetGeneralDatabases(nullptr, nullptr);
}

PELORN_DATA_BOTH_ENGINES(EngineRun);

}  // namespace
}  // namespace pelorn::reports::test
