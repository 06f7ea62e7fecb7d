/*
 * Exercises the report preview window from the first laid-out page to printing, saving, mailing
 * and closing. The fixture builds a long list report, and Start() hands its layout to the window,
 * which makes pages while the event loop runs; tests therefore pump events with RunUntil() or
 * RunToEnd() before they look at results. Printers, message boxes and the desktop are replaced by
 * recorders, some of which can run a hook in the middle of an operation. The release callback
 * counted in m_released must come once per layout, whether it finishes, is cancelled or loses its
 * report record. Several tests change process-wide settings and put them back before they end.
 */
#include "reports/forms/QFPreview.h"
#include "framework/QWindowBar.h"

#include "data/QDbFirma.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepPrint.h"
#include "reports/engine/QqrAutoReport.h"
#include "reports/forms/QqrOutput.h"
#include "framework/QFUnivExport.h"
#include "tests/data/DataTestSupport.h"
#include "tests/reports/engine/EngineTestSupport.h"
#include "tests/framework/FrameworkTestSupport.h"
#include "tests/framework/QFAskTestSupport.h"
#include "tests/framework/MailTestSupport.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileDialog>
#include <QProcess>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <deque>

namespace pelorn::reports {
namespace {

using namespace Qt::Literals::StringLiterals;
using dataset::TFieldType;
using qr::test::MakeTable;
using qr::test::Measurer;

// The windows need the widget application; it is made before any test, so
// that no test of the engine makes the plain one first.
class TWidgetApplication : public ::testing::Environment {
public:
    void SetUp() override { shell::test::EnsureApp(); }
};
// The initializer runs before main() starts the tests, which is when an environment has to be
// registered. GoogleTest owns the object and deletes it; the constant exists only to force the
// call.
[[maybe_unused]] const ::testing::Environment* const kWidgetApplication =
    ::testing::AddGlobalTestEnvironment(new TWidgetApplication);

// Answers the questions in order (then the default button) and records the
// texts.
class Answers : public TMsgBoxHandler {
public:
    // Installs itself for its own lifetime and puts the former handler back, so nested instances
    // must be destroyed in reverse order of creation, as scopes do by themselves.
    Answers() : m_previous(SetMsgBoxHandler(this)) {}
    ~Answers() override { SetMsgBoxHandler(m_previous); }
    int Show(const QString&, const QString& text, int flags) override
    {
        // Recorded before the reply is chosen, so boxes answered by the default button are counted
        // too.
        Texts.append(text);
        if (Replies.empty())
            return MsgBoxDefaultButton(flags);
        const int r = Replies.front();
        // Taken off the queue before the hook runs, so a box opened from within During gets the
        // next reply and not this one again.
        Replies.pop_front();
        if (During)
            During();
        return r;
    }
    void BringToFront() override {}
    QStringList Texts;
    std::deque<int> Replies;
    std::function<void()> During;

private:
    TMsgBoxHandler* m_previous;
};

// Records the print jobs; may run something while "printing".
class Jobs : public qr::TQrPrintTarget {
public:
    // Reports success without printing. The hook runs before the return, so for the preview the
    // job is still in progress while During executes.
    bool Print(const std::vector<qr::TQrPage>& pages, const qr::TQrPrintJob& job) override
    {
        Printed.push_back(job);
        PageCount = int(pages.size());
        if (During)
            During();
        return true;
    }
    std::vector<qr::TQrPrintJob> Printed;
    int PageCount = 0;
    std::function<void()> During;
};

// Counts pages with the external pdfinfo tool, which must be on the path. It reads the line
// starting with the six characters "Pages:", so "Pages:   12" gives 12; without such a line the
// result is -1, which matches no expected count.
int PdfPages(const QString& file)
{
    QProcess p;
    p.start(u"pdfinfo"_s, {file});
    EXPECT_TRUE(p.waitForFinished(60000));
    for (const QString& line : QString::fromUtf8(p.readAllStandardOutput()).split(u'\n'))
        if (line.startsWith(u"Pages:"_s))
            return line.mid(6).trimmed().toInt();
    return -1;
}

// A list report of many rows in a preview window of a stand-in main window.
class Preview : public ::testing::Test {
protected:
    // The 1500 rows make the layout long enough for tests to catch it half done; a short table
    // could finish before the first check. The window gets a recording target and a fixed printer
    // name, so the tests do not depend on the printers installed.
    void SetUp() override
    {
        Measurer();
        std::vector<std::vector<QVariant>> rows;
        for (int i = 1; i <= 1500; ++i)
            rows.push_back({u"řádek %1"_s.arg(i), i * 1.5});
        m_table =
            MakeTable(u"Radky"_s, {{u"Text"_s, TFieldType::ftString, 30}, {u"Castka"_s, TFieldType::ftCurrency}}, rows);
        qr::TAutoReportInputs in;
        in.Title = u"Řádky"_s;
        m_template = std::make_shared<qr::TQrReport>(qr::GenerateAutoReport(*m_table, in, Measurer()).Report);
        m_preview = shell::CreateForm<TfmPreview>();
        m_preview->Target = &m_jobs;
        m_preview->CurrentPrinter = [] { return u"Tiskarna"_s; };
        m_preview->PrinterMakesCopies = [](const QString&) { return true; };
    }
    // Closing may ask a question if a test left pages in production, so one Yes is prepared. The
    // pointer is checked first because some tests close the window themselves.
    void TearDown() override
    {
        if (m_preview) {
            m_preview->Target = nullptr;
            Answers yes;
            yes.Replies = {IDYES};
            m_preview->close();
        }
        shell::test::Flush();
    }
    // Builds the layout over the sources before both are moved into the window. Moving the
    // unique_ptr leaves the sources object at its address, so what the layout refers to stays
    // valid. No report record is passed here, hence the null.
    void Start()
    {
        auto sources = std::make_unique<qr::TQrDataSources>();
        sources->Add(m_table->Name(), m_table.get());
        auto layout = std::make_unique<qr::TQrLayout>(*m_template, Measurer(), *sources);
        m_preview->StartLayout(std::move(layout), m_template, std::move(sources), nullptr, u"Řádky"_s,
                               [this] { ++m_released; });
        m_preview->show();
    }
    // Lets the event loop run until Condition holds (at most 60 s).
    bool RunUntil(const std::function<bool()>& condition)
    {
        // The condition is evaluated once more after the loop, so one that becomes true in the
        // last round still counts as success.
        QElapsedTimer t;
        t.start();
        while (!condition() && t.elapsed() < 60000)
            QCoreApplication::processEvents();
        return condition();
    }
    // If the window disappears meanwhile, the condition can never hold, and the result is false
    // after the full wait instead of a null access.
    bool RunToEnd()
    {
        return RunUntil([this] { return m_preview && !m_preview->Producing(); });
    }

    shell::test::TFakeMain m_main;
    shell::test::TTestIni m_ini;
    std::unique_ptr<dataset::TMemTable> m_table;
    std::shared_ptr<qr::TQrReport> m_template;
    // Not owned. It turns null when the window is deleted, which TearDown() and RunToEnd() check.
    QPointer<TfmPreview> m_preview;
    Jobs m_jobs;
    // Number of times the release callback ran; a test that starts a second layout resets it.
    int m_released = 0;
};

// Follows one layout from its first pages to its end: paging and cancelling work during
// production, printing and saving only after it.
TEST_F(Preview, PageOneIsShownAndPageableBeforeTheLastPageIsMade)
{
    shell::TWindowBar bar;
    bar.SetFormList(&m_main.List);
    Start();
    EXPECT_EQ(m_preview->windowTitle(), u"Náhled - Řádky"_s);
    // Three pages are enough to page forward, while the long table keeps production running for
    // the checks that follow.
    ASSERT_TRUE(RunUntil([this] { return m_preview->PageCount() >= 3; }));
    EXPECT_TRUE(m_preview->Producing());
    EXPECT_EQ(m_preview->State(), TPreviewState::Start);
    // The window bar shows the state's icon, as the frame does.
    ASSERT_EQ(bar.count(), 1);
    // Icons have no comparison operator; equal cache keys mean that two QIcon objects share the
    // same image data.
    const qint64 startIcon = m_preview->windowIcon().cacheKey();
    EXPECT_EQ(bar.item(0)->icon().cacheKey(), startIcon);
    EXPECT_EQ(m_preview->StatusText(), u"Probíhá příprava náhledu"_s);
    EXPECT_EQ(m_preview->CurrentPage(), 1);
    EXPECT_FALSE(m_preview->PageImage().isNull());
    // Printing and saving wait for the last page.
    EXPECT_FALSE(m_preview->Action(u"acPrint"_s)->isEnabled());
    EXPECT_FALSE(m_preview->Action(u"acSave"_s)->isEnabled());
    EXPECT_TRUE(m_preview->Action(u"acCancelPreview"_s)->isEnabled());
    m_preview->NextPage();
    EXPECT_EQ(m_preview->CurrentPage(), 2);
    // The data must not be released while pages are still being made from it.
    EXPECT_EQ(m_released, 0);

    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(m_preview->State(), TPreviewState::Finished);
    EXPECT_EQ(m_preview->StatusText(), u"Náhled je připraven"_s);
    ASSERT_EQ(bar.count(), 1);
    EXPECT_NE(m_preview->windowIcon().cacheKey(), startIcon);
    EXPECT_EQ(bar.item(0)->icon().cacheKey(), m_preview->windowIcon().cacheKey());
    // A preview need not sit in an MDI frame; when it does, the frame has to carry the new icon as
    // well.
    if (m_preview->SubWindow()) {
        EXPECT_EQ(m_preview->SubWindow()->windowIcon().cacheKey(), m_preview->windowIcon().cacheKey());
    }
    EXPECT_EQ(m_released, 1);
    EXPECT_GT(m_preview->PageCount(), 10);
    // Page 2 because NextPage() was called once during production; reaching the end must not move
    // the reader to another page.
    EXPECT_EQ(m_preview->PageText(), u"2 z %1"_s.arg(m_preview->PageCount()));
    EXPECT_TRUE(m_preview->Action(u"acPrint"_s)->isEnabled());
    EXPECT_FALSE(m_preview->Action(u"acCancelPreview"_s)->isEnabled());
    shell::test::SaveScreenshot(
        m_preview->SubWindow() ? static_cast<QWidget*>(m_preview->SubWindow()) : static_cast<QWidget*>(m_preview),
        u"Nahled"_s);
}

// Covers moving by keys, which stops at the first and last page, and the zoom, whose combo shows a
// percentage only for some values.
TEST_F(Preview, PagingKeysAndTheStoredZoom)
{
    m_preview->Settings().Z = 110;  // reached by zooming in twice, not restored
    Start();
    ASSERT_TRUE(RunToEnd());
    const int n = m_preview->PageCount();
    EXPECT_EQ(m_preview->ZoomComboText(), u"----"_s);
    // The stored 110 is ignored and the page opens at 100, yet the combo shows dashes until a zoom
    // is chosen.
    EXPECT_EQ(m_preview->Zoom(), 100);
    struct Case {
        Qt::Key key;
        Qt::KeyboardModifiers mods;
        int expected;
    };
    // The order matters, as each case starts from the page the previous one left: 1, 2, 3, 2, n,
    // n, 1, 1. The repeated n and 1 check that paging past either end stays put.
    const Case cases[] = {
        {Qt::Key_PageDown, Qt::NoModifier, 2}, {Qt::Key_PageDown, Qt::NoModifier, 3},
        {Qt::Key_PageUp, Qt::NoModifier, 2},   {Qt::Key_PageDown, Qt::ControlModifier, n},
        {Qt::Key_PageDown, Qt::NoModifier, n}, {Qt::Key_PageUp, Qt::ControlModifier, 1},
        {Qt::Key_PageUp, Qt::NoModifier, 1},
    };
    for (const Case& c : cases) {
        // Sent to the scroll area, which would by itself use these keys for scrolling; the window
        // has to turn them into page changes.
        QTest::keyClick(m_preview->findChild<QScrollArea*>(), c.key, c.mods);
        EXPECT_EQ(m_preview->CurrentPage(), c.expected) << c.key << " " << int(c.mods);
    }
    m_preview->ZoomIn();
    m_preview->ZoomIn();
    EXPECT_EQ(m_preview->Zoom(), 110);
    EXPECT_EQ(m_preview->ZoomComboText(), u"----"_s);
    // Two steps back from 110 give 100, and this time the combo names it.
    m_preview->ZoomOut();
    m_preview->ZoomOut();
    EXPECT_EQ(m_preview->ZoomComboText(), u"100%"_s);
    m_preview->SetZoom(150);
    EXPECT_EQ(m_preview->ZoomComboText(), u"150%"_s);
    // An A4 page is 210 mm wide: 210 / 25.4 * 96 gives 793.7 pixels at 96 dpi, and 150 % of that
    // rounds to 1191.
    EXPECT_EQ(m_preview->PageImage().width(), qRound(210 / 25.4 * 96 * 1.5));
}

// Both ways of stopping a running layout ask first; No leaves it running, Yes ends it and releases
// the data exactly once.
TEST_F(Preview, CancellingAndClosingWhileThePagesAreMade)
{
    Answers answers;
    Start();
    ASSERT_TRUE(RunUntil([this] { return m_preview->PageCount() >= 1; }));
    // No: the preparation goes on.
    answers.Replies = {IDNO};
    m_preview->CancelPreview();
    EXPECT_EQ(answers.Texts.value(0), u"Chcete ukončit přípravu náhledu?"_s);
    EXPECT_TRUE(m_preview->Producing());
    answers.Replies = {IDYES};
    m_preview->CancelPreview();
    // Cancelling also ends production, so the same wait serves; the state then tells a cancelled
    // layout from a finished one.
    ASSERT_TRUE(RunToEnd());
    EXPECT_EQ(m_preview->State(), TPreviewState::Cancelled);
    EXPECT_EQ(m_preview->StatusText(), u"Příprava náhledu byla přerušena"_s);
    EXPECT_EQ(m_released, 1);

    // A second preview is closed while it makes pages: it asks, No keeps it.
    m_preview->close();
    shell::test::Flush();
    m_preview = shell::CreateForm<TfmPreview>();
    m_released = 0;
    Start();
    ASSERT_TRUE(RunUntil([this] { return m_preview->PageCount() >= 1; }));
    answers.Texts.clear();
    answers.Replies = {IDNO};
    // close() returns false when the window refuses, so the answer No can be seen directly.
    EXPECT_FALSE(m_preview->close());
    EXPECT_EQ(answers.Texts.value(0), u"Probíhá příprava náhledu.\nOpravdu chcete náhled ukončit?"_s);
    answers.Replies = {IDYES};
    EXPECT_TRUE(m_preview->close());
    EXPECT_FALSE(m_preview->Producing());
    // Closing in the middle of production must release the data too, although the last page was
    // never made.
    EXPECT_EQ(m_released, 1);
}

// Closes the window from inside the print call: the first attempt is refused with a message, a
// second one during the same print goes through.
TEST_F(Preview, ClosingDuringPrintingIsRefusedOnce)
{
    Answers answers;
    Start();
    ASSERT_TRUE(RunToEnd());
    // Starts as true so that the check below fails if the hook never ran.
    bool first = true, second = true;
    // Print() calls the target before it returns, so this code runs while the window considers
    // itself printing.
    m_jobs.During = [&] {
        first = m_preview->close();
        EXPECT_FALSE(m_preview->Action(u"acPrint"_s)->isEnabled());
    };
    EXPECT_TRUE(m_preview->Print(false));
    EXPECT_FALSE(first);
    EXPECT_EQ(answers.Texts.value(0),
              u"Náhled nelze ukončit před dokončením tisku.\nPřerušte tisk nebo prosím vyčkejte."_s);
    EXPECT_EQ(m_preview->StatusText(), u"Tisk sestavy byl ukončen"_s);
    // The second attempt while printing closes.
    m_jobs.During = [&] {
        m_preview->close();
        second = m_preview->close();
    };
    answers.Texts.clear();
    m_preview->Print(false);
    EXPECT_TRUE(second);
    // Two attempts but a single message, so the second close was accepted without asking.
    EXPECT_EQ(answers.Texts.size(), 1);
}

// Checks the page range and copies handed to the print target, first with the recorder and then
// with a real PDF file.
TEST_F(Preview, PrintFromTheCurrentPageToAPdfFilePrinter)
{
    Start();
    ASSERT_TRUE(RunToEnd());
    const int n = m_preview->PageCount();
    m_preview->ShowPage(4);
    // The recorded job: pages 4 to the end, the settings' copies.
    m_preview->Settings().Cop = 2;
    EXPECT_TRUE(m_preview->PrintFromCurrentPage());
    ASSERT_EQ(m_jobs.Printed.size(), 1u);
    EXPECT_EQ(m_jobs.Printed[0].FromPage, 4);
    // Zero stands for no upper limit, so the job runs to the last page.
    EXPECT_EQ(m_jobs.Printed[0].ToPage, 0);
    EXPECT_EQ(m_jobs.Printed[0].Copies, 2);
    EXPECT_EQ(m_jobs.Printed[0].Printer, u"Tiskarna"_s);
    // A printer that makes no copies gets one job per copy.
    m_preview->PrinterMakesCopies = [](const QString&) { return false; };
    // One job was recorded before; two copies on such a printer add two more, which makes 3.
    m_preview->Print(false);
    EXPECT_EQ(m_jobs.Printed.size(), 3u);
    // Printed into a PDF file.
    QTemporaryDir dir;
    qr::TQrPrinterTarget file;
    file.OutputFile = QDir(dir.path()).filePath(u"tisk.pdf"_s);
    m_preview->Target = &file;
    m_preview->Settings().Cop = 1;
    EXPECT_TRUE(m_preview->PrintFromCurrentPage());
    // Printing starts at page 4, so three pages are left out: a report of 30 pages gives 27.
    EXPECT_EQ(PdfPages(file.OutputFile), n - 3);
    // The PDF target is a local of this test, and the job count below needs the recorder again.
    m_preview->Target = &m_jobs;
    // The main window's default-report commands on an active preview (F6)
    // print the report shown, without the dialog.
    const std::size_t jobs = m_jobs.Printed.size();
    EXPECT_TRUE(m_preview->HasDefaultReport());
    m_preview->PrintDefaultReport();
    EXPECT_EQ(m_jobs.Printed.size(), jobs + 1);
}

// Saves as PDF and as images, then reads the PDF back in another window. The second argument of
// SaveReport() picks the format: 0 for PDF, 1 for page images.
TEST_F(Preview, SaveAsPdfAndOpenItAgain)
{
    Answers answers;
    Start();
    ASSERT_TRUE(RunToEnd());
    const int n = m_preview->PageCount();
    QTemporaryDir dir;
    const QString base = QDir(dir.path()).filePath(TfmPreview::TitleFileName(u"Řádky 1.čtvrtletí / 2008"_s));
    // The dot and the slash are dropped and nothing is put in their place, so the two spaces
    // around the slash remain side by side.
    EXPECT_TRUE(base.endsWith(u"Řádky 1čtvrtletí  2008"_s));
    ASSERT_TRUE(m_preview->SaveReport(base, 0));
    EXPECT_EQ(PdfPages(base + u".pdf"_s), n);
    // A name with a dot is kept as typed.
    ASSERT_TRUE(m_preview->SaveReport(base + u".x"_s, 0));
    EXPECT_TRUE(QFile::exists(base + u".x"_s));
    // Pages as images, numbered.
    ASSERT_TRUE(m_preview->SaveReport(QDir(dir.path()).filePath(u"strany"_s), 1));
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(u"strany 001.png"_s)));
    // The number is padded to three digits, so page 42 would be "strany 042.png". The first and
    // the last file are checked.
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(u"strany %1.png"_s.arg(n, 3, 10, QLatin1Char('0')))));

    auto* opened = shell::CreateForm<TfmPreview>();
    EXPECT_TRUE(opened->OpenPdf(base + u".pdf"_s));
    EXPECT_EQ(opened->PageCount(), n);
    // The file name carries the quarter and the year but the title does not, so it must come from
    // the PDF itself.
    EXPECT_EQ(opened->Title(), u"Řádky"_s);
    EXPECT_FALSE(opened->PageImage().isNull());
    opened->LastPage();
    EXPECT_EQ(opened->CurrentPage(), n);
    // A file that cannot be read yields false and a message with its full path.
    EXPECT_FALSE(opened->OpenPdf(QDir(dir.path()).filePath(u"chybi.pdf"_s)));
    EXPECT_EQ(answers.Texts.value(0), u"Soubor %1 nelze přečíst"_s.arg(QDir(dir.path()).filePath(u"chybi.pdf"_s)));
    opened->close();
}

TEST_F(Preview, MailHandsThePdfFromAScratchFolderOfTheWorkFolder)
{
    shell::test::TWorkFolder work;
    const QString workDir = data::CurrentWorkDir();
    // The mail body is taken from this template file, so its folder and text have to exist before
    // mailing.
    QDir().mkpath(QFileInfo(data::EmailTemplateFileName()).path());
    QFile body(data::EmailTemplateFileName());
    ASSERT_TRUE(body.open(QIODevice::WriteOnly));
    body.write("Dobrý den,\nv příloze posíláme sestavu.");
    body.close();
    // Nothing goes to the system's temporary folder (shared with other
    // users and instances): the preview and the mail keep to the work folder.
    QTemporaryDir systemTemp;
    // Unset and empty are different states of the variable, so both the fact and the value are
    // kept for restoring.
    const bool tempWasSet = qEnvironmentVariableIsSet("TMPDIR");
    const QByteArray previousTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", systemTemp.path().toLocal8Bit());
    // A guard, because a failed ASSERT leaves the test at once and would otherwise leave later
    // tests with a deleted folder as their temporary one.
    const auto restoreTemp = qScopeGuard([tempWasSet, &previousTemp] {
        if (tempWasSet)
            qputenv("TMPDIR", previousTemp);
        else
            qunsetenv("TMPDIR");
    });
    Start();
    ASSERT_TRUE(RunToEnd());
    struct Case {
        QString runAddress;
        QString expected;
    };
    // One run with a recipient and one without, where the address argument has to be left out
    // altogether.
    const Case cases[] = {{u"klient@firma.cz"_s, u"klient@firma.cz"_s}, {QString(), QString()}};
    for (const Case& c : cases) {
        // A new recorder for each case, so the single start expected below belongs to this mail.
        shell::test::TCapturedDesktop desktop(true, true);
        m_preview->EmailAddress = c.runAddress;
        EXPECT_TRUE(m_preview->MailAsPdf());
        ASSERT_EQ(desktop.Starts.size(), 1);
        const QStringList args = desktop.Starts[0].Arguments;
        EXPECT_EQ(desktop.Starts[0].Program, u"xdg-email"_s);
        EXPECT_EQ(args.mid(0, 5), (QStringList{u"--utf8"_s, u"--subject"_s, u"Řádky"_s, u"--body"_s,
                                               u"Dobrý den,\nv příloze posíláme sestavu."_s}));
        EXPECT_EQ(args.value(5), u"--attach"_s);
        const QString pdf = args.value(6);
        EXPECT_TRUE(pdf.startsWith(workDir + u"/"_s)) << pdf.toStdString();
        EXPECT_TRUE(pdf.endsWith(u"/Řádky.pdf"_s)) << pdf.toStdString();
        EXPECT_TRUE(QFile::exists(pdf));
        // Seven arguments up to the attachment path, and an eighth only when there is an address.
        EXPECT_EQ(args.size(), c.expected.isEmpty() ? 7 : 8);
        // value() gives an empty string past the end of the list, so this line serves both cases.
        EXPECT_EQ(args.value(7), c.expected);
    }
    EXPECT_EQ(QDir(systemTemp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList());
}

// A reload of the report tree frees the report records. A preview still
// laying out a record's run stops there (the run's datasets go with the
// record), keeps the pages it made and lets go of the record.
TEST_F(Preview, ATreeReloadWhilePagesAreMadeStopsThePreviewAndDropsTheRecord)
{
    QTemporaryDir root;
    SetReportsRootDir(root.path());
    data::test::WriteFile(root.path() + u"/Ucetnictvi/00900OS@Řádky.txt"_s, "[Nastaveni]\r\nTyp=3\r\n");
    BuildReportGroupTree();
    ReloadReportGroups();
    TReportGroup* group = ReportRoot()->FindGroup(u"Ucetnictvi"_s);
    ASSERT_TRUE(group && group->Reports().size() == 1);
    TReportRec* record = group->Reports().front().get();
    record->BeginPrepare();
    // The plain pointer is taken before the table moves into the record; afterwards m_table is
    // null while the table stays at the same address. The record now owns it, so freeing the
    // record frees the rows the layout reads.
    dataset::TMemTable* rows = m_table.get();
    record->Run().PreparedDataSets.push_back(std::move(m_table));
    auto sources = std::make_unique<qr::TQrDataSources>();
    sources->Add(rows->Name(), rows);
    auto layout = std::make_unique<qr::TQrLayout>(*m_template, Measurer(), *sources);
    // The callback uses the record, so the preview must call it before the reload deletes that
    // record. It pairs with BeginPrepare() above.
    m_preview->StartLayout(std::move(layout), m_template, std::move(sources), record, u"Řádky"_s, [this, record] {
        ++m_released;
        record->EndPrepare();
    });
    m_preview->show();
    ASSERT_TRUE(RunUntil([this] { return m_preview->PageCount() >= 2; }));
    ASSERT_TRUE(m_preview->Producing());
    EXPECT_TRUE(PreviewShowsReport(m_preview, record));

    // The stop has to be complete when this call returns, which is why no events are processed
    // before the checks.
    ReloadReportGroups();
    EXPECT_FALSE(m_preview->Producing());
    EXPECT_EQ(m_preview->Report(), nullptr);
    EXPECT_EQ(m_preview->State(), TPreviewState::Cancelled);
    EXPECT_EQ(m_preview->StatusText(), u"Příprava náhledu byla přerušena"_s);
    EXPECT_EQ(m_released, 1);
    const int kept = m_preview->PageCount();
    EXPECT_GE(kept, 2);
    // The pages made stay readable, and no later slice touches the data.
    shell::test::Flush();
    // Shows a page after the table is gone, so the pages kept must not need the data any more.
    m_preview->LastPage();
    EXPECT_EQ(m_preview->CurrentPage(), kept);
    EXPECT_FALSE(m_preview->PageImage().isNull());
    EXPECT_EQ(m_preview->PageCount(), kept);
    // The new record of the same file is not taken for the old one.
    EXPECT_FALSE(PreviewShowsReport(m_preview, group->Reports().front().get()));
    SetReportsRootDir(QString());
    // The tree is shared by the whole process and still describes the scratch folder, which is
    // deleted when this test ends.
    BuildReportGroupTree();
}

// Composite reports (official forms of several sheets) come as a pending
// target with an owner; the next preview takes it, and saving writes a PDF
// per part, numbered; as images only the first part.
TEST_F(Preview, ACompositeTargetIsTakenOnceAndSavedAsAFilePerPart)
{
    // Three rows fit on one page, so the second part differs clearly from the long first one.
    std::vector<std::vector<QVariant>> few;
    for (int i = 1; i <= 3; ++i)
        few.push_back({u"list %1"_s.arg(i), i * 1.0});
    auto second =
        MakeTable(u"Listy"_s, {{u"Text"_s, TFieldType::ftString, 30}, {u"Castka"_s, TFieldType::ftCurrency}}, few);
    qr::TAutoReportInputs in;
    in.Title = u"Listy"_s;
    qr::TQrReport b = qr::GenerateAutoReport(*second, in, Measurer()).Report;
    qr::TQrDataSources sa, sb;
    sa.Add(m_table->Name(), m_table.get());
    sb.Add(second->Name(), second.get());
    auto composite = std::make_shared<TPreviewComposite>();
    composite->Title = u"Přiznání"_s;
    // Returns the pages of both parts in one list and fills in the page count of each part; saving
    // needs these counts to know where to split.
    composite->Pages =
        qr::LayoutComposite({{m_template.get(), &sa}, {&b, &sb}}, Measurer(), &composite->PartPageCounts);
    ASSERT_EQ(composite->PartPageCounts.size(), 2u);
    const int firstPart = composite->PartPageCounts[0];
    ASSERT_EQ(composite->PartPageCounts[1], 1);

    // A plain object is enough as owner, since only its identity is checked.
    QObject form;
    SetPreviewTarget(composite, &form, u"Formulář"_s);
    QPointer<TfmPreview> w = ShowPendingPreview();
    ASSERT_TRUE(w);
    EXPECT_EQ(ShowPendingPreview(), nullptr) << "the target is taken once";
    EXPECT_TRUE(PreviewHasOwnerObject(w));
    EXPECT_EQ(w->OwnerObject(), &form);
    EXPECT_EQ(w->OwnerText(), u"Formulář"_s);
    EXPECT_EQ(w->windowTitle(), u"Náhled - Přiznání"_s);
    EXPECT_EQ(w->PageCount(), firstPart + 1);
    // The pages were laid out before the window opened, so there is nothing to cancel.
    EXPECT_FALSE(w->Action(u"acCancelPreview"_s)->isEnabled());
    EXPECT_FALSE(PreviewHasOwnerObject(m_preview));

    QTemporaryDir dir;
    ASSERT_TRUE(w->SaveReport(QDir(dir.path()).filePath(u"Přiznání"_s), 0));
    EXPECT_EQ(PdfPages(QDir(dir.path()).filePath(u"Přiznání 001.pdf"_s)), firstPart);
    EXPECT_EQ(PdfPages(QDir(dir.path()).filePath(u"Přiznání 002.pdf"_s)), 1);
    EXPECT_FALSE(QFile::exists(QDir(dir.path()).filePath(u"Přiznání.pdf"_s)));
    ASSERT_TRUE(w->SaveReport(QDir(dir.path()).filePath(u"obraz"_s), 1));
    EXPECT_TRUE(QFile::exists(QDir(dir.path()).filePath(u"obraz %1.png"_s.arg(firstPart, 3, 10, QLatin1Char('0')))));
    // The image after the first part's last page must not exist, which shows that the second part
    // was left out.
    EXPECT_FALSE(
        QFile::exists(QDir(dir.path()).filePath(u"obraz %1.png"_s.arg(firstPart + 1, 3, 10, QLatin1Char('0')))));
    w->close();

    // A target without a composite (a single report) clears it.
    SetPreviewTarget(composite, &form, u"Formulář"_s);
    SetPreviewTarget(nullptr, nullptr, QString());
    EXPECT_EQ(ShowPendingPreview(), nullptr);
    shell::test::Flush();
}

// With the main window's modal-preview option the preview is a window of
// its own over the others, outside the MDI area, and no window list entry.
TEST_F(Preview, TheModalOptionOpensAModalWindowOutsideTheMdiArea)
{
    qr::TQrDataSources sources;
    sources.Add(m_table->Name(), m_table.get());
    const std::vector<qr::TQrPage> pages = qr::LayoutReport(*m_template, Measurer(), sources);
    const int n = int(pages.size());
    struct Case {
        bool modal;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        // The option is a callable kept beyond this statement, so it captures the case by value.
        // The options are global and are reset after the loop.
        SetPreviewOptions({{}, {}, [c] { return c.modal; }});
        QPointer<TfmPreview> w = OpenPagesPreview(pages, u"Řádky"_s);
        ASSERT_TRUE(w);
        EXPECT_EQ(w->IsModal(), c.modal);
        // The first check asks the preview's own flag, this one the modality Qt sees; the two must
        // agree.
        EXPECT_EQ(w->isModal(), c.modal);
        EXPECT_EQ(w->SubWindow() == nullptr, c.modal);
        EXPECT_EQ(w->PageCount(), n);
        EXPECT_EQ(w->windowTitle(), u"Náhled - Řádky"_s);
        // Closed through FormWindow(), so the same line works for the MDI and the modal form.
        EXPECT_TRUE(w->FormWindow()->close());
        // The window is freed later from the event loop, so the test gives it up to 20 * 10 ms and
        // stops as soon as the pointer is null.
        for (int i = 0; i < 20 && w; ++i)
            QTest::qWait(10);
        EXPECT_TRUE(w.isNull()) << "freed when closed";
    }
    SetPreviewOptions({});
}

// A preview does not stop the next one: listings of a grid open beside a
// preview that is still open, each in a window of its own, and no box
// asks to close the first.
TEST_F(Preview, SeveralPreviewsAreOpenSideBySide)
{
    Start();
    qr::TQrReportOutput output;
    SetReportOutput(&output);
    // The output is a local registered globally; the guard is declared after it and so unregisters
    // it before it is destroyed.
    const auto restore = qScopeGuard([] { SetReportOutput(nullptr); });
    Answers boxes;
    // A snapshot, so the two new windows can be told from those already open.
    const QList<TfmPreview*> before = OpenPreviews();
    ASSERT_TRUE(before.contains(m_preview.data()));
    ASSERT_TRUE(PrintGridAutoReport(*m_table, u"Řádky"_s, u"Žádné řádky"_s, true));
    ASSERT_TRUE(PrintGridAutoReport(*m_table, u"Řádky podruhé"_s, u"Žádné řádky"_s, true));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'|').toStdString();
    QList<QPointer<TfmPreview>> added;
    for (TfmPreview* w : OpenPreviews())
        if (!before.contains(w))
            added << w;
    ASSERT_EQ(added.size(), 2);
    EXPECT_EQ(added[0]->windowTitle(), u"Náhled - Řádky"_s);
    EXPECT_EQ(added[1]->windowTitle(), u"Náhled - Řádky podruhé"_s);
    EXPECT_TRUE(OpenPreviews().contains(m_preview.data())) << "the first stays open";
    // TearDown() closes only the fixture's own preview, so the added windows are closed here.
    for (const QPointer<TfmPreview>& w : added)
        if (w)
            w->FormWindow()->close();
    shell::test::Flush();
}

// Saving and opening a report start in the folder of export files, not in
// whatever folder the program happens to run in.
TEST_F(Preview, SaveAndOpenStartInTheExportFolder)
{
    Start();
    // Saving is disabled until the last page is made, and triggering a disabled action would do
    // nothing.
    ASSERT_TRUE(RunToEnd());
    QTemporaryDir exports;
    shell::SetExportFolderSource([&exports] { return exports.path(); });
    const auto restore = qScopeGuard([] { shell::SetExportFolderSource({}); });
    for (const char* action : {"acSave", "acOpen"}) {
        SCOPED_TRACE(action);
        bool asked = false;
        // Set up before the trigger, because the dialog blocks there until it is closed. A failed
        // ASSERT leaves only this lambda, and then the flag stays false and the check after the
        // trigger fails too.
        shell::test::WhenModal([&](QWidget* modal) {
            auto* dialog = qobject_cast<QFileDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            asked = true;
            EXPECT_EQ(dialog->directory().absolutePath(), QDir(exports.path()).absolutePath());
            // Rejecting lets the trigger return without saving or opening a file.
            dialog->reject();
        });
        QAction* command = m_preview->Action(QString::fromLatin1(action));
        ASSERT_NE(command, nullptr);
        command->trigger();
        EXPECT_TRUE(asked);
    }
}

}  // namespace
}  // namespace pelorn::reports
