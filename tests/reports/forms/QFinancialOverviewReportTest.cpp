/*
 * Takes one shipped report the whole way from ledger rows to a PDF file and checks the text and
 * the page image. The fixture builds on the ledger's database fixture and adds more shared tables,
 * a work database, a copy of the shipped reports in a temporary root and a report tree over it.
 * The test first goes through the manager's run, then prepares the same report step by step to get
 * its pages as objects. The report settings hold pointers to fixture members, so TearDown clears
 * them before those members go.
 */
#include "data/tables/MakeTables.h"
#include "foundation/FFileUtils.h"
#include "ledger/data/LedgerTestSupport.h"
#include "platform/db/WorkDatabase.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepOverview.h"
#include "reports/data/QRepPrint.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepTypes.h"
#include "reports/engine/QqrExpr.h"
#include "reports/engine/QqrHooks.h"
#include "reports/forms/QqrOutput.h"
#include "reports/render/QqrRender.h"
#include "tests/reports/engine/EngineTestSupport.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The shipped report of type 20001 from the manager's run to a PDF file.
namespace pelorn::reports {
namespace {

using namespace Qt::Literals::StringLiterals;

// Runs a program and returns its standard output. Failing to start or taking over 60 seconds fails
// the test, but the output is still returned, so the caller goes on. pdfinfo and pdftotext have to
// be on the search path.
QString Tool(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return QString::fromUtf8(p.readAllStandardOutput());
}

class FinancialOverviewReport : public ledger::test::LedgerTest {
protected:
    // The receivables and payables tables, made with the company's shared part.
    QString MoreSharedTablesKey() const override { return u"C"_s; }
    // The base class makes its tables first, then set C goes into the same database; the collected
    // failures become the assertion's message.
    void MakeMoreSharedTables(db::Database& shared) override
    {
        LedgerTest::MakeMoreSharedTables(shared);
        QStringList failures;
        ASSERT_TRUE(tables::MakeTablesC(shared, {}, &failures)) << failures.join(u'\n').toStdString();
    }
    void SetUp() override
    {
        qr::test::Measurer();
        LedgerTest::SetUp();
        // A skip or fatal failure in the base SetUp leaves just that function, so without this
        // return the lines below would use databases that may not exist.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The 7 given for BlizkaSplat is what the test looks for as "7 dnů" in the PDF.
        SetFirma({u"Mena"_s, u"BlizkaSplat"_s, u"DruhPS"_s}, {u"CZK"_s, 7, u"PS"_s});
        m_ledger->SetFirmaKind(u"P"_s);
        // Advances and payments are stored as 0, so the whole of celkem is still open.
        const auto pz = [this](const char* id, const char* smer, const QDate& spl, double celkem, const QDate& kdy) {
            Insert(u"CPZ.DB"_s,
                   {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"SmerPlatby"_s, u"StavUhrad"_s, u"Stornovano"_s,
                    u"DatumSpl"_s, u"TypDokladu"_s, u"CelkemVlastni"_s, u"ZalohyVlastni"_s, u"UhrazVlastni"_s,
                    u"KdyUcPripad"_s},
                   {u"FV"_s, QString::fromLatin1(id), QString::fromLatin1(id), QString::fromLatin1(smer), u"N"_s, false,
                    spl, u"F"_s, celkem, 0.0, 0.0, kdy});
        };
        // As at 15.3.2008 the first row is 14 days overdue and the second falls due in 5 days,
        // within the 7 set above. The first row's KdyUcPripad is the report day itself, so that
        // day must count.
        pz("R1", "P", {2008, 3, 1}, 12345.50, {2008, 3, 15});
        pz("Z1", "V", {2008, 3, 20}, 800.00, {2008, 3, 2});
        Insert(u"CPOKL.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"DokladS"_s, u"SmerPlatby"_s, u"CastkaVlastni"_s, u"KdyUcPripad"_s},
               {u"PO"_s, u"1"_s, u"PO1"_s, u"P"_s, 1500.00, QDate(2008, 3, 15)});

        m_work = Server() ? std::make_unique<db::WorkDatabase>(*m_shared)
                          : std::make_unique<db::WorkDatabase>(m_root.path());
        SetReportDatabase(QString(), m_shared.get());
        SetReportDatabase(u"WORK"_s, &m_work->database());
        RegisterFrameworkReportTypes();
        qr::InstallTemplateHooks();
        // The shipped reports, as the program lays them into its reports root.
        ASSERT_GT(CopyDirTree(QStringLiteral(PELORN_SHIPPED_REPORTS), m_root.path()), 0);
        SetReportsRootDir(m_root.path());
        m_tree = std::make_unique<TReportGroup>(QString(), QString(), QString(), nullptr, false, false);
        m_group = m_tree->AddSubgroup(u"Ucetnictvi"_s, u"Účetnictví"_s, u"PRVNJCH"_s);
        // Comes after the copying and the setting of the root, because the reports to be found
        // have to be there when the tree is loaded.
        m_tree->Reload(TReportCompany::Of(u'P'));
        SetReportOutput(&m_output);
        qr::SetCompanyNameSource([] { return u"Stavby Říčany s.r.o."_s; });
    }
    void TearDown() override
    {
        // Settings are cleared before the objects they point to are destroyed, and the base class
        // goes last because it holds the shared database. This also runs when SetUp returned
        // early; resetting a null pointer is harmless.
        qr::SetCompanyNameSource({});
        SetReportOutput(nullptr);
        m_tree.reset();
        SetReportsRootDir(QString());
        ClearReportDatabases();
        m_work.reset();
        LedgerTest::TearDown();
    }

    QTemporaryDir m_root;
    QTemporaryDir m_out;
    std::unique_ptr<db::WorkDatabase> m_work;
    std::unique_ptr<TReportGroup> m_tree;
    // Not owned; it belongs to m_tree and is invalid once that is reset.
    TReportGroup* m_group = nullptr;
    qr::TQrReportOutput m_output;
};

TEST_P(FinancialOverviewReport, FromTheManagersRunToAPdfFile)
{
    TReportRec* r = m_group->FindReport(u"00900OS@Finanční přehled k datu.txt"_s);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->GetTypeNumber(), kFinancialOverviewType);
    EXPECT_TRUE(r->HasPeriod());
    qr::TQrPrinterTarget file;
    file.OutputFile = QDir(m_out.path()).filePath(u"prehled.pdf"_s);
    m_output.Target = &file;
    TPrepareRequest rq;
    rq.DateTo = QDate(2008, 3, 15);
    rq.ToActive = true;
    ASSERT_TRUE(RunManagedReport(*r, false, rq, QString(), 1, true));
    EXPECT_FALSE(r->Preparing());
    // The line end in the pattern keeps 10 or 12 pages from passing as 1.
    EXPECT_EQ(Tool(u"pdfinfo"_s, {file.OutputFile}).contains(QRegularExpression(u"Pages:\\s+1\\n"_s)), true);
    const QString text = Tool(u"pdftotext"_s, {u"-layout"_s, file.OutputFile, u"-"_s});
    // The page says whose overview it is and which page it is.
    for (const QString& expected : {u"Finanční přehled"_s, u"Stavby Říčany s.r.o."_s, u"Strana 1"_s, u"k 15.3.2008"_s,
                                    u"Pohledávky (neuhrazené)"_s, u"Po splatnosti k datu"_s, u"12 345,50"_s,
                                    u"800,00"_s, u"1 500,00"_s, u"7 dnů"_s, u"Stav k datu"_s})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();

    // The page image against the reference kept under tests/.
    r->BeginPrepare();
    // Prepare and Produce run between BeginPrepare and EndPrepare; the pages are held by value and
    // used after that.
    rq.Purpose = rpPrint;
    ASSERT_TRUE(r->Prepare(rq));
    const std::vector<qr::TQrPage> pages = m_output.Produce(*r);
    r->EndPrepare();
    ASSERT_EQ(pages.size(), 1u);
    const QImage image = qr::RenderPageImage(pages[0], 60);
    const QString reference = QStringLiteral(PELORN_FORMS_TEST_DIR "/reference/financni_prehled.png");
    // With the variable set to 1 the fresh image overwrites the reference and is then compared
    // with itself.
    if (qgetenv("PELORN_REGENERATE_REFERENCES") == "1") {
        ASSERT_TRUE(image.save(reference));
    }
    const QImage expected(reference);
    ASSERT_FALSE(expected.isNull()) << reference.toStdString();
    // The images needn't be identical: a difference of 0.001 passes, 0.003 fails.
    EXPECT_LE(qr::test::ImageDifference(image, expected), 0.002);

    // Without a date the overview of the books of 2008 is as at the last
    // day of the company's year, not as at the day it is printed.
    SetFirma({u"ZpracovavaneObdobiOd"_s, u"ZpracovavaneObdobiDo"_s}, {QDate(2008, 1, 1), QDate(2008, 12, 31)});
    // DateTo stays unset, so the expected 31.12.2008 has to come from ZpracovavaneObdobiDo.
    TPrepareRequest undated;
    ASSERT_TRUE(RunManagedReport(*r, false, undated, QString(), 1, true));
    // This run wrote to the same prehled.pdf, so the first run's text had to be read before it.
    const QString undatedText = Tool(u"pdftotext"_s, {u"-layout"_s, file.OutputFile, u"-"_s});
    EXPECT_TRUE(undatedText.contains(u"k 31.12.2008"_s)) << undatedText.toStdString();

    // A run whose preparation was stopped prints its mark on every page.
    r->BeginPrepare();
    ASSERT_TRUE(r->Prepare(rq));
    // Set after Prepare and before Produce, so the pages are made with the mark.
    r->MarkIncomplete();
    const std::vector<qr::TQrPage> marked = m_output.Produce(*r);
    r->EndPrepare();
    // The loop below would pass without checking anything if there were no pages.
    ASSERT_FALSE(marked.empty());
    for (const qr::TQrPage& page : marked)
        EXPECT_TRUE(qr::test::LinesOf(page).contains(IncompleteReportText()));
}

}  // namespace
// The bodies of a TEST_P suite run only once the suite is instantiated.
PELORN_DATA_BOTH_ENGINES(FinancialOverviewReport);
}  // namespace pelorn::reports
