// The shipped reports of the accounting documents run from their real
// windows offscreen: F6 in the cash book with a series chosen, the question
// of a receivables report and its cancel, and a check run from a filtered
// window that leaves the window's filter, row and controls as they were.
#include "documents/forms/DocumentWindowsTestSupport.h"
#include "documents/forms/QFCPZ.h"

#include "data/DataModG.h"
#include "data/tables/MakeTables.h"
#include "platform/dataset/TField.h"
#include "platform/db/WorkDatabase.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepPrint.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepTypes.h"
#include "reports/data/documents/QRepDocumentReports.h"
#include "reports/data/documents/QRepReceivables.h"
#include "reports/engine/QqrExpr.h"
#include "reports/engine/QqrHooks.h"
#include "reports/forms/QFPreview.h"
#include "reports/forms/QqrOutput.h"
#include "reports/functions/QRepFunctions.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTemporaryDir>

#include <map>

#include <gtest/gtest.h>

namespace pelorn::documents::forms {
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

// The date question of the receivables reports: answers Date, or cancels.
class DateQuestion : public reports::TReportQuestions {
public:
    bool AskDateTime(const QString& caption, const QString&, QDateTime& value) override
    {
        asked << caption;
        value = QDateTime(date, QTime());
        return ok;
    }
    bool AskInteger(const QString&, const QString&, int&) override { return false; }
    bool AskText(const QString&, const QString&, QString&, int) override { return false; }
    bool AskTwoDates(const QString&, const QString&, QDateTime&, const QString&, QDateTime&) override { return false; }
    bool PickLine(const QString&, const QStringList&, QString&) override { return false; }
    bool AskYesNo(const QString&, const QString&) override { return false; }
    QDate date{2008, 12, 31};
    bool ok = true;
    QStringList asked;
};

// The printer's settings with the year 2008 as the print period.
class PrintYear2008 : public reports::TPrintSettingsSource {
public:
    QString CurrentPrinter() const override { return u"Tiskarna"_s; }
    reports::TPrinterSettings LoadPrinterSettings(const QString&) const override { return {}; }
    void ReadPrintRange(bool& fromActive, QDate& from, bool& toActive, QDate& to) const override
    {
        fromActive = toActive = true;
        from = QDate(2008, 1, 1);
        to = QDate(2008, 12, 31);
    }
};

// The company of the document windows with the cash series PK and PE, the
// receivables FV1 and FP1, and the shipped cash book, cash check and open
// receivables to a date in its reports folder.
class DocumentReportsWindow : public DocumentWindowsFixture {
protected:
    QString MoreSharedTablesKey() const override { return DocumentWindowsFixture::MoreSharedTablesKey() + u"+S"_s; }
    void MakeMoreSharedTables(db::Database& shared) override
    {
        DocumentWindowsFixture::MakeMoreSharedTables(shared);
        ASSERT_TRUE(tables::MakeTablesS(shared));
    }
    void SetUp() override
    {
        DocumentWindowsFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            data::CurrentUser->SetRight(firmaId, 1030, true, data::RightFull);
        m_firma->SetNazev(u"Truhlářství Žďár"_s);
        AddSeries(u"PE"_s, u"1"_s, u"P"_s);
        m_ledger->taDoklRady.Refresh();
        reports::SetPrintSettingsSource(&m_year2008);
        // The reports see a company of double-entry books.
        if (!data::dmG) {
            data::dmG = &m_general;
            m_ownGeneral = true;
        }
        data::dmG->SetFirmaKind(true, u"P"_s);

        reports::RegisterFrameworkReportTypes();
        reports::documents::RegisterDocumentReportTypes();
        reports::qr::InstallTemplateHooks();
        reports::functions::RegisterProgramReportFunctions();
        reports::SetReportDatabase(QString(), m_shared.get());
        m_work = Server() ? std::make_unique<db::WorkDatabase>(*m_shared)
                          : std::make_unique<db::WorkDatabase>(m_reports.path());
        reports::SetReportDatabase(u"WORK"_s, &m_work->database());
        reports::SetReportOutput(&m_output);
        reports::SetReportQuestions(&m_questions);
        reports::SetReportsRootDir(m_reports.path());
        reports::documents::SetReceivablesToday([] { return QDate(2008, 6, 30); });
        Lay(u"Ucetnictvi/Pokladna/20000OS@79@Pokladní kniha.txt"_s, u"PokladniKniha.qr2"_s);
        Lay(u"Ucetnictvi/Pokladna/Kontroly/20210OS@79@Kontrola pokladních dokladů.txt"_s, u"KontrolaDokladu.qr2"_s);
        Lay(u"Ucetnictvi/PohledavkyZavazky/27070OS@Neuhrazené pohledávky k datu.txt"_s, u"PZKDatuPohl.qr2"_s);
        reports::BuildReportGroupTree();
        reports::ReloadReportGroups();
    }
    void TearDown() override
    {
        for (reports::TfmPreview* p : reports::OpenPreviews())
            p->close();
        if (fmCPZ)
            shell::FreeForm(fmCPZ);
        Flush();
        reports::documents::SetReceivablesToday({});
        reports::SetStepRunner(nullptr);
        reports::SetReportQuestions(nullptr);
        reports::SetPrintSettingsSource(nullptr);
        reports::SetReportOutput(nullptr);
        reports::SetReportsRootDir(QString());
        reports::BuildReportGroupTree();
        reports::ClearReportDatabases();
        reports::SetTemplateHooks({});
        m_work.reset();
        if (m_ownGeneral)
            data::dmG = nullptr;
        DocumentWindowsFixture::TearDown();
    }

    // The shipped description at Path with its template, in the same group
    // of the reports folder.
    void Lay(const QString& path, const QString& predloha)
    {
        const QDir shipped(QStringLiteral(PELORN_SHIPPED_REPORTS));
        const QString dir = QFileInfo(path).path();
        ASSERT_TRUE(QDir(m_reports.path()).mkpath(dir + u"/Predlohy"_s));
        for (const QString& file : {path, dir + u"/Predlohy/"_s + predloha})
            ASSERT_TRUE(QFile::copy(shipped.filePath(file), QDir(m_reports.path()).filePath(file)))
                << file.toStdString();
    }
    // The report of the description File in the group at Path.
    static reports::TReportRec* Report(const QStringList& path, const QString& file)
    {
        reports::TReportGroup* group = reports::ReportRoot();
        for (const QString& name : path) {
            reports::TReportGroup* next = nullptr;
            for (const auto& g : group->Subgroups())
                if (g->Name() == name)
                    next = g.get();
            if (!next)
                return nullptr;
            group = next;
        }
        return group->FindReport(file);
    }
    // A cash receipt of the series, numbered on.
    void Cash(const QString& rada, const QString& text, double castka)
    {
        const QString cislo = QString::number(++m_numbers[rada]);
        Insert(u"CPOKL.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyVystaveno"_s, u"KdyUcPripad"_s, u"SmerPlatby"_s,
                u"Druh"_s, u"Text"_s, u"Castka"_s, u"CastkaVlastni"_s, u"ZpusobUctovani"_s, u"Uctovano"_s},
               {rada, cislo, rada + cislo, QDate(2008, 3, 10), QDate(2008, 3, 10), u"P"_s, u"PR"_s, text, castka,
                castka, u"N"_s, u"N"_s});
        m_documents->taPokladna.Refresh();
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
    // The text of the pages the preview's print command hands to the printer.
    static QString PrintedText(reports::TfmPreview& preview)
    {
        TKeptPages kept;
        preview.Target = &kept;
        preview.CurrentPrinter = [] { return u"Tiskarna"_s; };
        preview.PrinterMakesCopies = [](const QString&) { return true; };
        preview.Print(false);
        preview.Target = nullptr;
        QStringList texts;
        for (const reports::qr::TQrPage& page : kept.Pages)
            texts << page.PlainText();
        return texts.join(u"\n"_s).replace(QChar(0x00A0), u' ');
    }

    std::unique_ptr<db::WorkDatabase> m_work;
    QTemporaryDir m_reports;
    reports::qr::TQrReportOutput m_output;
    DateQuestion m_questions;
    PrintYear2008 m_year2008;
    std::map<QString, int> m_numbers;
    data::TdmG m_general;
    bool m_ownGeneral = false;
};
PELORN_DATA_BOTH_ENGINES(DocumentReportsWindow);

// F6 in the cash book with the series PK chosen in its tree: the group's
// default report, the cash book, previews the documents of PK only and
// names the series in its condition line.
TEST_P(DocumentReportsWindow, F6InTheCashBookPrintsTheChosenSeries)
{
    Cash(u"PK"_s, u"Tržba za stoly"_s, 1234.0);
    Cash(u"PK"_s, u"Tržba za židle"_s, 566.0);
    Cash(u"PE"_s, u"Tržba v eurech"_s, 250.0);
    TfmCPokladna& w = OpenCash();
    SelectSeries(w, u"PK"_s);
    Flush();
    shell::test::SaveScreenshot(&w, u"cash-book-series-PK"_s);
    ASSERT_TRUE(w.HasDefaultReport());
    ASSERT_TRUE(reports::GroupHasDefaultReport(u"Pokladna"_s));
    w.PreviewDefaultReport();

    reports::TfmPreview* preview = FinishedPreview();
    ASSERT_NE(preview, nullptr) << m_answers.texts.join(u'\n').toStdString();
    const QString text = PrintedText(*preview);
    for (const QString& expected : {u"Pokladní kniha"_s, u"Truhlářství Žďár"_s, u"Dokladová řada PK"_s,
                                    u"Tržba za stoly"_s, u"Tržba za židle"_s, u"1 800,00"_s})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(u"Tržba v eurech"_s)) << text.toStdString();
    EXPECT_FALSE(text.contains(reports::qr::ErrorMark())) << text.toStdString();
    shell::test::SaveScreenshot(preview, u"cash-book-series-PK-preview"_s);
}

// The open receivables to a date from the receivables window ask their
// date; answered, the receivable issued by that day and unpaid prints (not
// the payable, nor the receivable without an issue date), cancelled,
// nothing is printed and no preview opens.
TEST_P(DocumentReportsWindow, ReceivablesToADateAskTheirDate)
{
    Insert(u"CPZ.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SmerPlatby"_s, u"TypDokladu"_s,
            u"KdyVystaveno"_s, u"DatumSpl"_s, u"FirmaNazev"_s, u"Celkem"_s, u"CelkemVlastni"_s, u"Uhrazeno"_s,
            u"UhrazVlastni"_s, u"Mena"_s, u"StavUhrad"_s},
           {u"FV"_s, u"3"_s, u"FV3"_s, u"PZ"_s, u"P"_s, u"F"_s, QDate(2008, 3, 1), QDate(2008, 3, 31), u"Alfa s.r.o."_s,
            1500.0, 1500.0, 0.0, 0.0, u"CZK"_s, u"N"_s});
    m_documents->taPZ.Refresh();
    ShowCPZForm();
    Flush();
    ASSERT_TRUE(fmCPZ);
    TfmCPZ& w = *fmCPZ;
    w.twNavig()->setCurrentItem(w.twNavig()->topLevelItem(0));
    reports::TReportGroup* group = reports::ReportRoot()->FindGroup(u"PohledavkyZavazky"_s);
    ASSERT_NE(group, nullptr);
    reports::TReportRec* report = group->FindReport(u"27070OS@Neuhrazené pohledávky k datu.txt"_s);
    ASSERT_NE(report, nullptr);
    ASSERT_TRUE(report->SetDefault(reports::OpenReportCompany(), true));
    reports::ReloadReportGroups();

    m_questions.ok = false;
    w.PreviewDefaultReport();
    Flush();
    EXPECT_EQ(m_questions.asked.size(), 1);
    EXPECT_TRUE(reports::OpenPreviews().isEmpty());

    m_questions.ok = true;
    w.PreviewDefaultReport();
    EXPECT_EQ(m_questions.asked.size(), 2);
    reports::TfmPreview* preview = FinishedPreview();
    ASSERT_NE(preview, nullptr) << m_answers.texts.join(u'\n').toStdString();
    const QString text = PrintedText(*preview);
    for (const QString& expected : {u"Neuhrazené pohledávky k datu"_s, u"FV3"_s, u"Alfa s.r.o."_s, u"1 500,00"_s})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    for (const QString& other : {u"FP1"_s, u"FV1"_s})
        EXPECT_FALSE(text.contains(other)) << other.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(reports::qr::ErrorMark())) << text.toStdString();
    shell::test::SaveScreenshot(preview, u"receivables-to-date-preview"_s);
}

// The cash check run on the filtered rows of the cash-book window, in full
// and stopped after its first document: the window keeps its filter, its
// current document and its controls; the stopped run says so on its page.
TEST_P(DocumentReportsWindow, CheckLeavesTheFilteredWindowAsItWas)
{
    Cash(u"PK"_s, u"První"_s, 100.0);
    Cash(u"PK"_s, u"Druhý"_s, 200.0);
    Cash(u"PK"_s, u"Třetí"_s, 300.0);
    Cash(u"PE"_s, u"Jiný"_s, 400.0);
    TfmCPokladna& w = OpenCash();
    SelectSeries(w, u"PK"_s);
    Flush();
    TFTable& table = m_documents->taPokladna;
    table.SetFilter(u"CastkaVlastni >= 200"_s);
    table.SetFiltered(true);
    Flush();
    ASSERT_TRUE(table.Locate(u"Text"_s, u"Třetí"_s));
    const QString filter = table.Filter();
    reports::TReportRec* check =
        Report({u"Ucetnictvi"_s, u"Pokladna"_s, u"Kontroly"_s}, u"20210OS@79@Kontrola pokladních dokladů.txt"_s);
    ASSERT_NE(check, nullptr);
    reports::TPrepareRequest request;
    request.SelectionKind = reports::skFilter;
    reports::TDirectStepRunner runner;
    reports::SetStepRunner(&runner);
    for (const std::int64_t stop : {std::int64_t(-1), std::int64_t(1)}) {
        SCOPED_TRACE(stop);
        runner.StopBeforeStep = stop;
        ASSERT_TRUE(reports::RunManagedReport(*check, true, request, QString(), 1, true));
        reports::TfmPreview* preview = FinishedPreview();
        ASSERT_NE(preview, nullptr) << m_answers.texts.join(u'\n').toStdString();
        const QString text = PrintedText(*preview);
        EXPECT_TRUE(text.contains(u"Kontrola pokladních dokladů"_s)) << text.toStdString();
        EXPECT_EQ(text.contains(reports::IncompleteReportText()), stop >= 0) << text.toStdString();
        preview->close();
        Flush();
        EXPECT_EQ(table.Filter(), filter);
        EXPECT_TRUE(table.Filtered());
        EXPECT_FALSE(table.ControlsDisabled());
        EXPECT_EQ(table.FieldByName(u"Text"_s)->AsString(), u"Třetí"_s);
        EXPECT_EQ(table.RecordCount(), 2);
    }
    shell::test::SaveScreenshot(&w, u"cash-book-after-check"_s);
}

}  // namespace
}  // namespace pelorn::documents::forms
