// The printed invoice and the price-list labels run from their real windows
// offscreen: the node chosen in the window's tree limits what the report
// prints, and the preview window shows the pages made from the shipped
// description and template. Screenshots of the windows and the previews go
// to the build folder.
#include "invoicing/forms/QFSVydaneDokl.h"
#include "invoicing/forms/QSFormServices.h"
#include "warehouse/forms/QFSCenik.h"

#include "warehouse/forms/WarehouseWindowTestSupport.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QGRegisters.h"
#include "ledger/forms/QLNavigator.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"
#include "platform/db/WorkDatabase.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepTypes.h"
#include "reports/data/invoicing/QRepInvoicingReports.h"
#include "reports/engine/QqrExpr.h"
#include "reports/engine/QqrHooks.h"
#include "reports/engine/QqrLayout.h"
#include "reports/forms/QFPreview.h"
#include "reports/forms/QqrOutput.h"
#include "reports/functions/QRepFunctions.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAbsDbNvg.h"
#include "tests/data/DataTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTreeWidgetItemIterator>

#include <gtest/gtest.h>

namespace pelorn::invoicing::forms {
namespace {

using namespace Qt::Literals::StringLiterals;
using shell::test::Flush;

// Keeps the pages of a print job.
class TKeptPages : public reports::qr::TQrPrintTarget {
public:
    bool Print(const std::vector<reports::qr::TQrPage>& pages, const reports::qr::TQrPrintJob&) override
    {
        Pages = pages;
        return true;
    }
    std::vector<reports::qr::TQrPage> Pages;
};

// The labels question answers a fixed number of blank labels.
class BlankLabels : public reports::TReportQuestions {
public:
    bool AskDateTime(const QString&, const QString&, QDateTime&) override { return false; }
    bool AskInteger(const QString& caption, const QString&, int& value) override
    {
        captions << caption;
        value = answer;
        return true;
    }
    bool AskText(const QString&, const QString&, QString&, int) override { return false; }
    bool AskTwoDates(const QString&, const QString&, QDateTime&, const QString&, QDateTime&) override { return false; }
    bool PickLine(const QString&, const QStringList&, QString&) override { return false; }
    bool AskYesNo(const QString&, const QString&) override { return false; }
    int answer = 0;
    QStringList captions;
};

// A VAT-paying company with the issued-invoice series "FV" and "ZF", two
// warehouses in its price list, and the shipped printed invoice and price
// list labels in its reports folder.
class PrintedReportsWindow : public warehouse::test::WarehouseWindowTest {
protected:
    void SetUp() override
    {
        shell::test::EnsureApp();
        WarehouseWindowTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_general =
            data::test::OpenGeneralLocalWithRegisters(db::storageFile(db::StoragePart::ProgramLocal, m_dir.path()));
        ASSERT_NE(m_general, nullptr);
        data::SetGeneralDatabases(m_general.get(), &programDb());
        SetFirma({u"Mena"_s, u"DPHZaokMist"_s, u"ZaokCelkem"_s, u"ImplZpusobUctovani"_s}, {u"CZK"_s, 0, -2, u"N"_s});
        m_firma = std::make_unique<data::TBoFirma>(&data::DbFirma());
        m_firma->SetOznaceni(u"ABC"_s);
        m_firma->SetNazev(u"Stavby Říčany s.r.o."_s);
        m_firma->SetPlatDPH(true);
        data::SetCurrentFirma(m_firma.get());
        AddSeries(u"FV"_s, u"0003"_s, u"VF"_s);
        AddSeries(u"ZF"_s, u"0002"_s, u"VF"_s);
        m_ledger->taDoklRady.Refresh();
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            for (int entity : {4000, 4010, kEntityVydaneFaktury})
                data::CurrentUser->SetRight(firmaId, entity, true, data::RightFull);
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
        m_previousView = data::SetErrorWarningListView(&m_discrepancies);
        m_main = std::make_unique<shell::test::TFakeMain>();
        RegisterInvoicingFormsServices();
        warehouse::forms::RegisterCenikFormServices();

        reports::RegisterFrameworkReportTypes();
        reports::invoicing::RegisterInvoicingReportTypes();
        reports::qr::InstallTemplateHooks();
        reports::functions::RegisterProgramReportFunctions();
        reports::SetReportDatabase(QString(), m_shared.get());
        m_work = Server() ? std::make_unique<db::WorkDatabase>(*m_shared)
                          : std::make_unique<db::WorkDatabase>(m_reports.path());
        reports::SetReportDatabase(u"WORK"_s, &m_work->database());
        reports::SetReportOutput(&m_output);
        reports::SetAutoTemplateGenerator(&m_generator);
        reports::SetReportQuestions(&m_questions);
        reports::SetReportsRootDir(m_reports.path());
        Lay(u"Prodej/VydaneFaktury/00200OS@Faktura.txt"_s, u"Faktura.qr2"_s);
        Lay(u"Sklady/Cenik/00300OS@Štítky ceníku.txt"_s, u"StitkyCenik.qr2"_s);
        Lay(u"Sklady/Cenik/00100OS@Ceník.txt"_s);
        reports::BuildReportGroupTree();
        reports::ReloadReportGroups();
    }
    void TearDown() override
    {
        for (reports::TfmPreview* p : reports::OpenPreviews())
            p->close();
        if (fmSVydaneDokl)
            shell::FreeForm(fmSVydaneDokl);
        if (warehouse::forms::fmSCenik)
            shell::FreeForm(warehouse::forms::fmSCenik);
        Flush();
        reports::SetReportQuestions(nullptr);
        reports::SetReportOutput(nullptr);
        reports::SetAutoTemplateGenerator(nullptr);
        reports::SetReportsRootDir(QString());
        reports::BuildReportGroupTree();
        reports::ClearReportDatabases();
        reports::SetTemplateHooks({});
        m_work.reset();
        warehouse::forms::UnregisterCenikFormServices();
        UnregisterInvoicingFormsServices();
        m_main.reset();
        SetMsgBoxHandler(m_previousBoxes);
        data::SetErrorWarningListView(m_previousView);
        data::SetGeneralDatabases(nullptr, nullptr);
        data::SetCurrentFirma(nullptr);
        WarehouseWindowTest::TearDown();
        m_firma.reset();
        m_general.reset();
    }

    // The shipped description at Path with its template, in the same group
    // of the reports folder.
    void Lay(const QString& path, const QString& predloha = QString())
    {
        const QDir shipped(QStringLiteral(PELORN_SHIPPED_REPORTS));
        const QString dir = QFileInfo(path).path();
        ASSERT_TRUE(QDir(m_reports.path()).mkpath(dir + u"/Predlohy"_s));
        QStringList files = {path};
        if (!predloha.isEmpty())
            files << dir + u"/Predlohy/"_s + predloha;
        for (const QString& file : files)
            ASSERT_TRUE(QFile::copy(shipped.filePath(file), QDir(m_reports.path()).filePath(file)))
                << file.toStdString();
    }
    // The report File becomes the default report (F6) of the group, as the
    // reports manager makes it.
    static void MakeDefault(const QString& groupName, const QString& file)
    {
        reports::TReportGroup* group = reports::ReportRoot()->FindGroup(groupName);
        ASSERT_NE(group, nullptr);
        reports::TReportRec* report = group->FindReport(file);
        ASSERT_NE(report, nullptr);
        ASSERT_TRUE(report->SetDefault(reports::OpenReportCompany(), true));
        reports::ReloadReportGroups();
    }
    // An issued invoice of the series to Kupec a syn with one item.
    void Invoice(const QString& rada, const QString& cislo, const QString& dokladS, const QString& text)
    {
        Insert(u"SVFH.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"KdyVyhotUD"_s, u"FirmaNazev"_s,
                u"FirmaPSC"_s, u"FirmaMisto"_s, u"Celkem"_s, u"Mena"_s},
               {rada, cislo, dokladS, u"VF"_s, QDate(2026, 3, 5), u"Kupec a syn"_s, u"110 00"_s, u"Praha"_s, 242.0,
                u"Kč"_s});
        Insert(u"SVFP.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"Klic"_s, u"Text"_s, u"Mnozstvi"_s, u"Jednotka"_s, u"JednCena"_s,
                u"SazbaDPH"_s},
               {rada, cislo, 1, text, 1.0, u"ks"_s, 200.0, 21.0});
    }
    static void SelectSeries(shell::TfmAbsDbNvg& form, const QString& rada)
    {
        for (QTreeWidgetItemIterator it(form.twNavig()); *it; ++it)
            if (ledger::NodeRada(*it) == rada)
                form.twNavig()->setCurrentItem(*it);
        Flush();
    }
    // The preview opened last, once its last page is made (at most 60 s).
    static reports::TfmPreview* FinishedPreview()
    {
        const QList<reports::TfmPreview*> open = reports::OpenPreviews();
        if (open.isEmpty())
            return nullptr;
        QPointer<reports::TfmPreview> preview = open.back();
        QElapsedTimer t;
        t.start();
        while (preview && preview->Producing() && t.elapsed() < 60000)
            QCoreApplication::processEvents();
        Flush();
        return preview && !preview->Producing() ? preview.data() : nullptr;
    }
    // The pages of the preview, as its print command hands them to the
    // printer, and their text.
    static std::vector<reports::qr::TQrPage> PrintedPages(reports::TfmPreview& preview)
    {
        TKeptPages kept;
        preview.Target = &kept;
        preview.CurrentPrinter = [] { return u"Tiskarna"_s; };
        preview.PrinterMakesCopies = [](const QString&) { return true; };
        preview.Print(false);
        preview.Target = nullptr;
        return kept.Pages;
    }
    static QString Text(const std::vector<reports::qr::TQrPage>& pages)
    {
        QStringList texts;
        for (const reports::qr::TQrPage& page : pages)
            texts << page.PlainText();
        return texts.join(u"\n"_s);
    }

    std::unique_ptr<db::Database> m_general;
    std::unique_ptr<data::TBoFirma> m_firma;
    std::unique_ptr<shell::test::TFakeMain> m_main;
    std::unique_ptr<db::WorkDatabase> m_work;
    QTemporaryDir m_reports;
    reports::qr::TQrReportOutput m_output;
    reports::qr::TQrAutoTemplateGenerator m_generator{reports::qr::ReportMeasurer()};
    BlankLabels m_questions;
    warehouse::test::ScriptedBoxes m_boxes;
    warehouse::test::RecordingDiscrepancies m_discrepancies;
    TMsgBoxHandler* m_previousBoxes = nullptr;
    data::TErrorWarningListView* m_previousView = nullptr;
};
PELORN_DATA_BOTH_ENGINES(PrintedReportsWindow);

// F6 in the issued-invoices window with the series FV chosen in its tree:
// the printed invoice (the group's default report) previews the invoices of
// that series only, with the partner, the Czech item texts and the
// recapitulation.
TEST_P(PrintedReportsWindow, F6PrintsTheInvoicesOfTheChosenSeries)
{
    Invoice(u"FV"_s, u"0001"_s, u"FV0001"_s, u"Šroubovák křížový"_s);
    Invoice(u"FV"_s, u"0002"_s, u"FV0002"_s, u"Kabel měděný"_s);
    Invoice(u"ZF"_s, u"0001"_s, u"ZF0001"_s, u"Záloha na žluťoučký plech"_s);
    MakeDefault(u"VydaneFaktury"_s, u"00200OS@Faktura.txt"_s);

    ShowSVydaneDoklForm();
    Flush();
    ASSERT_TRUE(fmSVydaneDokl);
    TfmSVydaneDokl& w = *fmSVydaneDokl;
    SelectSeries(w, u"FV"_s);
    shell::test::SaveScreenshot(&w, u"issued-invoices-series-FV"_s);
    ASSERT_TRUE(w.HasDefaultReport());
    w.PreviewDefaultReport();

    reports::TfmPreview* preview = FinishedPreview();
    ASSERT_NE(preview, nullptr) << m_boxes.shown.join(u'\n').toStdString();
    const std::vector<reports::qr::TQrPage> pages = PrintedPages(*preview);
    const QString text = Text(pages);
    for (const QString& expected :
         {u"Stavby Říčany s.r.o."_s, u"č. FV0001"_s, u"č. FV0002"_s, u"Kupec a syn"_s, u"110 00 Praha"_s,
          u"Šroubovák křížový"_s, u"Kabel měděný"_s, u"Rekapitulace DPH"_s})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    for (const QString& other : {u"ZF0001"_s, u"žluťoučký"_s})
        EXPECT_FALSE(text.contains(other)) << other.toStdString();
    EXPECT_FALSE(text.contains(reports::qr::ErrorMark())) << text.toStdString();
    // Each invoice on its own page.
    EXPECT_EQ(preview->PageCount(), 2);
    EXPECT_EQ(pages.size(), 2u);
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    shell::test::SaveScreenshot(preview, u"issued-invoices-series-FV-preview"_s);
}

// F6 from the price-list window, warehouse 00002 chosen in the tree: the
// price list shows that warehouse's items only. The labels have no
// navigation condition: they print the selected rows of every warehouse,
// after the blank labels asked for.
TEST_P(PrintedReportsWindow, PriceListReportsFromTheWindowWithAWarehouseChosen)
{
    Insert(u"SCENIK.DB"_s, {u"Sklad"_s, u"PolozkaSkladu"_s, u"Nazev"_s, u"ProdejniCena"_s},
           {u"00002"_s, u"M1"_s, u"Plech pozinkovaný"_s, 125.5});
    m_questions.answer = 2;
    warehouse::forms::ShowSCenikForm();
    Flush();
    ASSERT_TRUE(warehouse::forms::fmSCenik);
    warehouse::forms::TfmSCenik& w = *warehouse::forms::fmSCenik;
    ASSERT_TRUE(w.SelectSklad(u"00002"_s));
    Flush();
    shell::test::SaveScreenshot(&w, u"price-list-warehouse-00002"_s);
    ASSERT_TRUE(w.HasDefaultReport());
    // The window answers the reports' question for its chosen node.
    const reports::TNavigSelection* navig = reports::FindWindowNavig(u"fmSCenik"_s);
    ASSERT_NE(navig, nullptr);
    EXPECT_EQ(navig->SelectedValue(), u"00002"_s);

    MakeDefault(u"Cenik"_s, u"00100OS@Ceník.txt"_s);
    w.PreviewDefaultReport();
    reports::TfmPreview* list = FinishedPreview();
    ASSERT_NE(list, nullptr) << m_boxes.shown.join(u'\n').toStdString();
    const QString listText = Text(PrintedPages(*list));
    EXPECT_TRUE(listText.contains(u"Plech pozinkovaný"_s)) << listText.toStdString();
    EXPECT_TRUE(listText.contains(u"M1"_s)) << listText.toStdString();
    for (const QString& other : {u"A1"_s, u"L3"_s})
        EXPECT_FALSE(listText.contains(other)) << other.toStdString() << "\n" << listText.toStdString();
    shell::test::SaveScreenshot(list, u"price-list-warehouse-00002-preview"_s);
    list->close();
    Flush();

    MakeDefault(u"Cenik"_s, u"00300OS@Štítky ceníku.txt"_s);
    w.PreviewDefaultReport();
    reports::TfmPreview* labels = FinishedPreview();
    ASSERT_NE(labels, nullptr) << m_boxes.shown.join(u'\n').toStdString();
    EXPECT_EQ(m_questions.captions.size(), 1);
    const std::vector<reports::qr::TQrPage> pages = PrintedPages(*labels);
    const QString text = Text(pages);
    for (const QString& expected : {u"Položka M1"_s, u"Položka A1"_s, u"Plech pozinkovaný"_s, u"125,50 Kč"_s})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(reports::qr::ErrorMark())) << text.toStdString();
    // The first filled label stands in the third cell of the first row (a
    // sheet of three columns of 70 mm and rows of 37 mm).
    ASSERT_EQ(pages.size(), 1u);
    const reports::qr::TQrPageItem* first = nullptr;
    for (const reports::qr::TQrPageItem& item : pages.front().Items)
        if (item.Text.startsWith(u"Položka "_s) && item.Text.size() > 8 &&
            (!first || item.Y < first->Y || (item.Y == first->Y && item.X < first->X)))
            first = &item;
    ASSERT_NE(first, nullptr);
    EXPECT_GT(first->X, 140.0);
    EXPECT_LT(first->Y, 37.5);
    // The two blank labels before it print nothing.
    for (const reports::qr::TQrPageItem& item : pages.front().Items) {
        if (item.Y < 37.5 && item.X < 140.0) {
            EXPECT_TRUE(item.Text.trimmed().isEmpty()) << item.Text.toStdString();
        }
    }
    shell::test::SaveScreenshot(labels, u"price-list-labels-preview"_s);
}

}  // namespace
}  // namespace pelorn::invoicing::forms
