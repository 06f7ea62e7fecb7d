// The official blank PDF in the official-form window: "&Zobrazit v PDF"
// writes the filled copy into the work folder and opens it (the desktop's
// opener recorded), "&Odeslat e-mailem v PDF" hands it to the mail program
// (recorded), the print and the preview run over the blank's pages, and a
// missing blank is reported with nothing printed or written (offscreen).
#include "forms-official/forms/QFKDefTskp.h"
#include "forms-official/print/QTskpPdf.h"

#include "data/QDbFirma.h"
#include "forms-official/print/TskpPdfSupport.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QMailClient.h"
#include "reports/forms/QFPreview.h"
#include "reports/forms/QqrOutput.h"

#include <QDir>
#include <QFile>
#include <QMenu>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;
using shell::test::Flush;

// A form whose print part names the blank "blank.pdf" and its fields.
const QString kPdfDefinition =
    uR"(<?xml version="1.0" encoding="UTF-8"?>
<TskpDefinition DefID="dz_P" Version="1">
 <Title>Přihláška</Title>
 <Sections><Section Id="a" Title="Oddíl A"/></Sections>
 <Pages><Page Number="1"><Section Id="a"/></Page></Pages>
 <Fields>
  <Field Name="Nazev" Label="Název" Section="a" Kind="text"/>
  <Field Name="Platce" Label="Plátce" Section="a" Kind="flag"/>
 </Fields>
 <Print BlankPdf="blank.pdf">
  <PdfField Field="Nazev" Name="jmeno"/>
  <PdfField Field="Platce" Name="platce"/>
 </Print>
</TskpDefinition>
)"_s;
// The form opened by the tests. Its DefID picks the definition above, and its two values go into
// the blank's fields jmeno and platce. The last test swaps the ID by plain text replacement, so
// dz_P must not occur here in any other role.
const QString kPdfText = u"[FormHead]\r\nDefID=dz_P\r\n[Values]\r\nNazev=Novák a syn\r\nPlatce=TRUE\r\n"_s;

// Stands in for the printer: it keeps the pages of each Print call and reports success, so a test
// can count the jobs and look into their pages. The job settings are ignored.
class TPageRecordingTarget : public reports::qr::TQrPrintTarget {
public:
    bool Print(const std::vector<reports::qr::TQrPage>& pages, const reports::qr::TQrPrintJob&) override
    {
        Jobs.push_back(pages);
        return true;
    }
    std::vector<std::vector<reports::qr::TQrPage>> Jobs;
};

// Gives each test a temporary program folder and form folder, and points the program-wide hooks
// (PDF opener, print target, mail desktop) at recorders in the fixture. The hooks outlive a test
// while the recorders do not, so whatever SetUp sets, TearDown has to put back.
class TskpPdfWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell::test::EnsureApp();
        ASSERT_TRUE(m_dir.isValid());
        // Kept before it is replaced; otherwise later tests in the same process would be left with
        // a folder that is deleted along with m_dir.
        m_programDir = data::ProgramDir();
        data::SetProgramDir(m_dir.filePath(u"program"_s));
        m_forms = m_dir.filePath(u"forms"_s);
        ASSERT_TRUE(QDir().mkpath(m_forms));
        ASSERT_TRUE(QDir().mkpath(TskpBlankPdfFolder()));
        m_blank = TskpBlankPdfPath(u"blank.pdf"_s);
        Write(m_blank, test::BlankPdfWithFields());
        Write(QDir(m_forms).filePath(u"dz_P.fdr"_s), kPdfDefinition.toUtf8());
        // The same form without a blank: a copy of the definition gets another ID and loses its
        // Print element. That element spans several lines, so the dot has to match line ends too,
        // or nothing would be removed.
        Write(QDir(m_forms).filePath(u"dz_N.fdr"_s),
              QString(kPdfDefinition)
                  .replace(u"dz_P"_s, u"dz_N"_s)
                  .remove(QRegularExpression(u"<Print.*</Print>"_s, QRegularExpression::DotMatchesEverythingOption))
                  .toUtf8());
        // m_openWorks is read at each call, so a test can make the opener fail halfway through.
        TfmKDefTskp::SetPdfOpener([this](const QString& file) {
            m_opened << file;
            return m_openWorks;
        });
        TfmKDefTskp::SetPrintTarget(&m_target);
        shell::TMailDesktop desktop;
        // The program goes in front of its arguments, so one entry holds the whole command line.
        // Returning true lets the mail program count as started.
        desktop.StartDetached = [this](const QString& program, const QStringList& arguments) {
            m_started << (QStringList{program} + arguments);
            return true;
        };
        desktop.OpenUrl = [](const QUrl&) { return false; };
        m_mailBefore = shell::SetMailDesktop(desktop);
        m_boxes = std::make_unique<shell::test::TRecordingBoxes>();
    }
    void TearDown() override
    {
        // The window goes first, while the hooks and the print target it worked with are still in
        // place.
        m_window.reset();
        // A preview left open by one test would break the check in another that none is open.
        for (reports::TfmPreview* preview : reports::OpenPreviews())
            delete preview;
        TfmKDefTskp::SetPdfOpener({});
        TfmKDefTskp::SetPrintTarget(nullptr);
        TfmKDefTskp::SetPrintDialogRun({});
        shell::SetMailDesktop(m_mailBefore);
        data::SetProgramDir(m_programDir);
        Flush();
    }
    // A failed assertion here ends only this helper: the test is marked as failed, but the caller
    // runs on. The file is closed, and so fully written, when the QFile goes out of scope.
    static void Write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // Opens the form in a new window that replaces any earlier one; the returned reference holds
    // until the next Open or TearDown.
    TfmKDefTskp& Open(const QString& text)
    {
        m_window = std::make_unique<TfmKDefTskp>(m_forms);
        TFormFillerRequest request;
        request.DataText = text;
        QString error;
        EXPECT_TRUE(m_window->OpenForm(request, error)) << error.toStdString();
        m_window->show();
        Flush();
        // The menu is not popped up in these tests, so its signal is sent by hand for the items to
        // be set up before their visibility is checked.
        emit m_window->pmHotKeys->aboutToShow();
        return *m_window;
    }
    static QString FieldValue(const QString& file, const QString& name)
    {
        TTskpBlankPdf pdf;
        QString error;
        if (!pdf.Load(file, error))
            return error;
        for (const auto& f : pdf.Fields())
            if (f.Name == name)
                return f.Value;
        return u"<none>"_s;
    }
    // Copies are numbered from 1, as in dz_P(1).pdf. They lie in the program's work folder and not
    // under m_dir by name, so the tests delete them themselves.
    static QString WorkFile(int n) { return QDir(data::CurrentWorkDir()).filePath(u"dz_P(%1).pdf"_s.arg(n)); }

    QTemporaryDir m_dir;
    QString m_programDir;
    QString m_forms;
    QString m_blank;
    QStringList m_opened;
    bool m_openWorks = true;
    QList<QStringList> m_started;
    shell::TMailDesktop m_mailBefore;
    TPageRecordingTarget m_target;
    std::unique_ptr<shell::test::TRecordingBoxes> m_boxes;
    std::unique_ptr<TfmKDefTskp> m_window;
};

TEST_F(TskpPdfWindow, ShowInPdfWritesTheFilledCopyAndOpensIt)
{
    TfmKDefTskp& window = Open(kPdfText);
    ASSERT_TRUE(window.miOpenPDF->isVisible());
    ASSERT_TRUE(window.miSendViaEmailWithPDF->isVisible());
    EXPECT_EQ(window.miOpenPDF->text(), u"&Zobrazit v PDF"_s);
    EXPECT_EQ(window.miOpenPDF->shortcut(), QKeySequence(Qt::SHIFT | Qt::Key_F6));
    // A copy left by an earlier run would take its number, and the first one written here would no
    // longer be number 1.
    QFile::remove(WorkFile(1));
    QFile::remove(WorkFile(2));

    window.miOpenPDF->trigger();
    // Each run writes a copy of its own: the one before may still be open.
    window.miOpenPDF->trigger();
    EXPECT_TRUE(m_boxes->Texts.isEmpty()) << m_boxes->Texts.join(u'\n').toStdString();
    ASSERT_EQ(m_opened, (QStringList{WorkFile(1), WorkFile(2)}));
    EXPECT_EQ(window.LastPdfWorkFile(), WorkFile(2));
    for (const QString& file : m_opened) {
        EXPECT_EQ(FieldValue(file, u"jmeno"_s), u"Novák a syn"_s);
        EXPECT_EQ(FieldValue(file, u"platce"_s), u"TRUE"_s);
    }
    // The blank is left as it was.
    EXPECT_EQ(FieldValue(m_blank, u"jmeno"_s), QString());

    // An opener that fails is reported; the copy stays written.
    m_openWorks = false;
    // The first two copies still exist, so this run writes number 3.
    window.miOpenPDF->trigger();
    ASSERT_EQ(m_boxes->Texts.size(), 1);
    EXPECT_TRUE(m_boxes->Texts[0].startsWith(u"Soubor %1 nelze otevřít."_s.arg(WorkFile(3))))
        << m_boxes->Texts[0].toStdString();
    EXPECT_TRUE(QFile::exists(WorkFile(3)));
    for (int n = 1; n <= 3; ++n)
        QFile::remove(WorkFile(n));
}

TEST_F(TskpPdfWindow, SendByMailHandsTheFilledCopyToTheMailProgram)
{
    TfmKDefTskp& window = Open(kPdfText);
    QFile::remove(WorkFile(1));
    window.miSendViaEmailWithPDF->trigger();
    EXPECT_TRUE(m_boxes->Texts.isEmpty()) << m_boxes->Texts.join(u'\n').toStdString();
    EXPECT_TRUE(m_opened.isEmpty());
    ASSERT_EQ(m_started.size(), 1);
    // The subject is the Title of the form definition, and the attachment is the filled copy, not
    // the blank.
    EXPECT_EQ(m_started[0],
              (QStringList{u"xdg-email"_s, u"--utf8"_s, u"--subject"_s, u"Přihláška"_s, u"--attach"_s, WorkFile(1)}));
    EXPECT_EQ(FieldValue(WorkFile(1), u"jmeno"_s), u"Novák a syn"_s);
    QFile::remove(WorkFile(1));
}

TEST_F(TskpPdfWindow, PrintAndPreviewRunOverTheBlanksPages)
{
    TfmKDefTskp& window = Open(kPdfText);
    // The count comes from the blank: the definition itself has a single Page, which is what the
    // form without a blank reports below.
    EXPECT_EQ(window.PageCount(), 2);
    QString error;
    // With no page list given, both pages arrive in one job.
    ASSERT_TRUE(window.PrintPageList(std::nullopt, 1, u"tiskarna"_s, error)) << error.toStdString();
    ASSERT_EQ(m_target.Jobs.size(), 1u);
    const auto& pages = m_target.Jobs[0];
    ASSERT_EQ(pages.size(), 2u);
    ASSERT_FALSE(pages[0].Items.empty());
    // The page of the blank is an image at the head of the items, while the filled values are
    // found as text. A set flag prints as X, though the PDF field holds TRUE.
    EXPECT_EQ(pages[0].Items[0].Type, reports::qr::TQrPageItem::Kind::Image);
    EXPECT_TRUE(pages[0].PlainText().contains(u"Novák a syn"_s)) << pages[0].PlainText().toStdString();
    EXPECT_TRUE(pages[0].PlainText().contains(u"X"_s));

    reports::TfmPreview* preview = window.PreviewForm();
    ASSERT_NE(preview, nullptr);
    ASSERT_EQ(preview->Composite()->Pages.size(), 2u);
    // A picture is saved only when the variable names a folder; a failed save does not fail the
    // test.
    if (const QByteArray dir = qgetenv("PELORN_SCREENSHOTS"); !dir.isEmpty())
        preview->grab().save(QString::fromLocal8Bit(dir) + u"/TskpPdfPreview.png"_s);
}

TEST_F(TskpPdfWindow, AMissingBlankIsReportedAndNothingIsPrintedOrWritten)
{
    // The blank is gone before the form is opened, and opening still works: it is missed only when
    // a PDF, a printout or a preview is asked for.
    ASSERT_TRUE(QFile::remove(m_blank));
    TfmKDefTskp& window = Open(kPdfText);
    const QString missing = u"Předloha PDF %1 nebyla nalezena."_s.arg(QDir::toNativeSeparators(m_blank));
    QFile::remove(WorkFile(1));

    window.miOpenPDF->trigger();
    window.miSendViaEmailWithPDF->trigger();
    QString error;
    EXPECT_FALSE(window.PrintPageList(std::nullopt, 1, u"tiskarna"_s, error));
    EXPECT_EQ(error, missing);
    EXPECT_EQ(window.PreviewForm(), nullptr);
    // Four attempts but three boxes: PrintPageList hands its message back through error, while the
    // two menu items and the preview show theirs.
    EXPECT_EQ(m_boxes->Texts, (QStringList{missing, missing, missing}));
    EXPECT_TRUE(m_opened.isEmpty());
    EXPECT_TRUE(m_started.isEmpty());
    EXPECT_TRUE(m_target.Jobs.empty());
    EXPECT_TRUE(reports::OpenPreviews().isEmpty());
    EXPECT_FALSE(QFile::exists(WorkFile(1)));
}

// Every numbered name of the work file taken: nothing is written over.
TEST_F(TskpPdfWindow, NoFreeWorkFileNameIsReported)
{
    TfmKDefTskp& window = Open(kPdfText);
    QDir().mkpath(data::CurrentWorkDir());
    // With numbers 1 to 1000 taken, the search for a free name gives up; a single gap would be
    // used for the copy.
    for (int n = 1; n <= 1000; ++n)
        Write(WorkFile(n), "x");
    window.miOpenPDF->trigger();
    EXPECT_TRUE(m_opened.isEmpty());
    // The message names the file without a number, dz_P.pdf, since no numbered name was obtained.
    EXPECT_EQ(m_boxes->Texts, QStringList{u"Nelze vytvořit pracovní soubor %1."_s.arg(
                                  QDir::toNativeSeparators(QDir(data::CurrentWorkDir()).filePath(u"dz_P.pdf"_s)))});
    QFile taken(WorkFile(1));
    ASSERT_TRUE(taken.open(QIODevice::ReadOnly));
    EXPECT_EQ(taken.readAll(), QByteArray("x"));
    for (int n = 1; n <= 1000; ++n)
        QFile::remove(WorkFile(n));
}

TEST_F(TskpPdfWindow, AFormWithoutABlankOffersNoPdf)
{
    // Only the ID differs from the other tests, so the hidden menu items and the single page
    // follow from the missing Print element.
    TfmKDefTskp& window = Open(QString(kPdfText).replace(u"dz_P"_s, u"dz_N"_s));
    EXPECT_FALSE(window.miOpenPDF->isVisible());
    EXPECT_FALSE(window.miSendViaEmailWithPDF->isVisible());
    // It prints as the clean printout.
    EXPECT_EQ(window.PageCount(), 1);
}

}  // namespace
}  // namespace pelorn::forms_official
