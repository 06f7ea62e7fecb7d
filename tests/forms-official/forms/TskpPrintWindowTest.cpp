// Printing from the official-form window: the print dialog's run (copies,
// the page list, the empty form, a cancelled dialog), the preview in the
// report preview, the direct print, the text attachment on the current
// printer, and an authored layout in a PDF checked with poppler's tools
// (offscreen; jobs recorded, no real printer).
#include "forms-official/forms/QFKDefTskp.h"

#include "foundation/FExIniFiles.h"
#include "foundation/forms/FStdCtrls.h"
#include "framework/FrameworkTestSupport.h"
#include "reports/forms/QFPreview.h"
#include "reports/forms/QqrOutput.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPrinterInfo>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;
using shell::test::Flush;

const QString kPrintDefinition =
    uR"(<?xml version="1.0" encoding="UTF-8"?>
<TskpDefinition DefID="dz_T" Version="1">
 <Title>Přiznání</Title>
 <Year Value="Rok"/>
 <FilingKinds Regular="ckRadne" Corrective="ckOpravne" Supplementary="ckDodatecne"/>
 <Sections><Section Id="a" Title="Oddíl A"/><Section Id="b" Title="Oddíl B"/><Section Id="c" Title="Oddíl C"/></Sections>
 <Pages><Page Number="1"><Section Id="a"/><Section Id="b"/></Page><Page Number="2"><Section Id="c"/></Page></Pages>
 <Fields>
  <Field Name="Rok" Label="Rok" Section="a" Kind="integer"/>
  <Field Name="ckRadne" Label="řádné" Section="a" Kind="flag"/>
  <Field Name="ckOpravne" Label="opravné" Section="a" Kind="flag"/>
  <Field Name="ckDodatecne" Label="dodatečné" Section="a" Kind="flag"/>
  <Field Name="Zaklad" Label="Základ" Section="b" Kind="amount"/>
  <Field Name="Dan" Label="Daň" Section="b" Kind="amount"><Rule>FORMROUND(F.Zaklad * 0.19, 0)</Rule></Field>
  <Field Name="Pozn" Label="Poznámka" Section="c" Kind="text"/>
 </Fields>%1
</TskpDefinition>
)"_s;

// The authored layout of the form "dz_L": the filing kinds, the year and
// the two amounts on page 1, the note on page 2 (boxes in mm).
const QString kPrintLayout =
    uR"(
 <Print>
  <Page Number="1">
   <Box Field="$RADNE" X="20" Y="30" Width="18" Height="5"/>
   <Box Field="$OPRAVNE" X="45" Y="30" Width="18" Height="5"/>
   <Box Field="$DODATECNE" X="70" Y="30" Width="18" Height="5"/>
   <Box Field="Rok" X="150" Y="20" Width="20" Height="6"/>
   <Box Field="Zaklad" X="110" Y="60" Width="45" Height="6"/>
   <Box Field="Dan" X="110" Y="70" Width="45" Height="6"/>
  </Page>
  <Page Number="2"><Box Field="Pozn" X="30" Y="200.5" Width="120" Height="7"/></Page>
 </Print>)"_s;

const QString kPrintText =
    u"[FormHead]\r\nDefID=dz_T\r\n[Values]\r\nRok=2008\r\nckRadne=TRUE\r\nZaklad=2000\r\nDan=380\r\n"
    u"Neznamy=cizí\r\n"_s;

// The jobs sent to the printer: each job's pages as text.
class TRecordingTarget : public reports::qr::TQrPrintTarget {
public:
    struct TJob {
        QStringList Pages;
        int Copies = 0;
        QString Printer;
    };
    bool Print(const std::vector<reports::qr::TQrPage>& pages, const reports::qr::TQrPrintJob& job) override
    {
        TJob recorded;
        for (const reports::qr::TQrPage& page : pages)
            recorded.Pages << page.PlainText();
        recorded.Copies = job.Copies;
        recorded.Printer = job.Printer;
        Jobs.push_back(recorded);
        if (During)
            During();
        return Accept;
    }
    std::vector<TJob> Jobs;
    bool Accept = true;
    std::function<void()> During;  // runs while a job prints
};

class TskpPrintWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        shell::test::EnsureApp();
        ASSERT_TRUE(m_dir.isValid());
        Write(u"dz_T.fdr"_s, kPrintDefinition.arg(QString()));
        Write(u"dz_L.fdr"_s, kPrintDefinition.arg(kPrintLayout).replace(u"dz_T"_s, u"dz_L"_s));
        m_ini = m_dir.filePath(u"uzivatel.ini"_s);
        TTskpMainLink link;
        link.MainIniFile = [this] { return m_ini; };
        SetTskpMainLink(link);
        TfmKDefTskp::SetPrintTarget(&m_target);
        m_boxes = std::make_unique<shell::test::TRecordingBoxes>();
    }
    void TearDown() override
    {
        m_window.reset();
        TfmKDefTskp::SetPrintTarget(nullptr);
        TfmKDefTskp::SetPrintDialogRun({});
        TfmKAbsTskp::SetTextPrinter({});
        SetTskpMainLink({});
        for (reports::TfmPreview* preview : reports::OpenPreviews())
            delete preview;
        Flush();
    }
    void Write(const QString& name, const QString& text)
    {
        QFile file(m_dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
    }
    TfmKDefTskp& Open(const QString& text, TTskpLook look = TTskpLook{true, false, Qt::blue})
    {
        m_window = std::make_unique<TfmKDefTskp>(m_dir.path(), look);
        TFormFillerRequest request;
        request.DataText = text;
        QString error;
        EXPECT_TRUE(m_window->OpenForm(request, error)) << error.toStdString();
        m_window->show();
        Flush();
        return *m_window;
    }
    bool MainBool(const QString& key) const
    {
        TExIniFile ini(m_ini);
        return ini.ReadBool(u"Main"_s, key, false);
    }

    QTemporaryDir m_dir;
    QString m_ini;
    TRecordingTarget m_target;
    std::unique_ptr<shell::test::TRecordingBoxes> m_boxes;
    std::unique_ptr<TfmKDefTskp> m_window;
};

// The print dialog's run as a table: what the user chose in the dialog and
// how it ended, against the jobs printed, the window's copies afterwards
// and the main window's settings. "PrnEmpty" is cleared after every run.
TEST_F(TskpPrintWindow, ThePrintDialogRunHonoursCopiesPagesAndTheEmptyForm)
{
    struct Case {
        const char* what;
        const char* pages;  // null: all pages
        int copies;
        bool empty;
        bool cancel;
        int jobs;
        QList<int> printed;  // the sheet numbers of each job
        int copiesAfter;
    };
    const Case cases[] = {
        {"page 2 twice, 3 copies", "2,2", 3, false, false, 3, {2, 2}, 3},
        {"all pages once", nullptr, 1, false, false, 1, {1, 2, 3}, 1},
        {"the empty form", "1", 2, true, false, 2, {1}, 2},
        {"cancelled", "1", 5, true, true, 0, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        m_target.Jobs.clear();
        {
            TExIniFile ini(m_ini);
            ini.WriteBool(u"Main"_s, u"PrnEmpty"_s, true);  // left over: cleared by the run
            ini.WriteInteger(u"Main"_s, u"Kopii"_s, 1);
        }
        TfmKDefTskp& window = Open(kPrintText);
        ASSERT_EQ(window.PageCount(), 3);  // two pages and "Ostatní údaje"
        int dialogs = 0;
        TfmKDefTskp::SetPrintDialogRun([&](TfmPrintTskpDlg& dialog) {
            ++dialogs;
            EXPECT_EQ(dialog.PageCount(), 3);
            EXPECT_EQ(dialog.fseKopii->value(), 1);
            EXPECT_TRUE(dialog.fckPrintEmptyTskp->isVisibleTo(&dialog));
            EXPECT_FALSE(dialog.fckPrintEmptyTskp->isChecked());
            (c.pages ? dialog.rbVybrane : dialog.rbVse)->setChecked(true);
            dialog.edVybrane->setText(c.pages ? QString::fromLatin1(c.pages) : QString());
            dialog.fseKopii->setValue(c.copies);
            dialog.fckPrintEmptyTskp->setChecked(c.empty);
            if (c.cancel)
                return TfmPrintTskpDlg::Cancelled;
            dialog.btTiskClick();
            return dialog.Result();
        });
        window.btTisk->click();
        Flush();
        EXPECT_EQ(dialogs, 1);
        ASSERT_EQ(int(m_target.Jobs.size()), c.jobs);
        for (const TRecordingTarget::TJob& job : m_target.Jobs) {
            EXPECT_EQ(job.Copies, 1);
            ASSERT_EQ(job.Pages.size(), c.printed.size());
            for (qsizetype i = 0; i < c.printed.size(); ++i) {
                EXPECT_TRUE(job.Pages[i].endsWith(u"Strana %1 z 3"_s.arg(c.printed[i]))) << job.Pages[i].toStdString();
                EXPECT_TRUE(job.Pages[i].contains(u"Přiznání"_s));
            }
            // The values, or none on the empty form (the labels stay).
            if (c.printed.contains(1)) {
                const QString first = job.Pages[c.printed.indexOf(1)];
                EXPECT_TRUE(first.contains(u"Základ"_s));
                EXPECT_EQ(first.contains(u"2000"_s), !c.empty) << first.toStdString();
                EXPECT_EQ(first.contains(u"ano"_s), !c.empty);
            }
        }
        if (c.printed.contains(3)) {
            EXPECT_TRUE(m_target.Jobs[0].Pages.back().contains(u"cizí"_s));  // "Ostatní údaje"
        }
        EXPECT_EQ(window.Copies(), c.copiesAfter);
        EXPECT_FALSE(MainBool(u"PrnEmpty"_s));
        TExIniFile ini(m_ini);
        EXPECT_EQ(ini.ReadInteger(u"Main"_s, u"Kopii"_s, 0), c.cancel ? 1 : c.copies);
        EXPECT_TRUE(window.btTisk->isEnabled());
        EXPECT_TRUE(m_boxes->Texts.isEmpty()) << m_boxes->Texts.join(u'\n').toStdString();
    }
}

// The window keeps the copies in its settings; the next dialog starts with
// them. A printer that refuses the job is reported.
TEST_F(TskpPrintWindow, CopiesComeBackAndARefusedJobIsReported)
{
    QTemporaryDir dir;
    TExIniFile settings(dir.filePath(u"okno.ini"_s));
    settings.WriteInteger(u"fmKDefTskp"_s, u"Kopii"_s, 4);
    TfmKDefTskp& window = Open(kPrintText);
    window.ReadSettings(settings);
    EXPECT_EQ(window.Copies(), 4);
    int shown = 0;
    TfmKDefTskp::SetPrintDialogRun([&](TfmPrintTskpDlg& dialog) {
        shown = dialog.fseKopii->value();
        dialog.rbVse->setChecked(true);
        dialog.btTiskClick();
        return dialog.Result();
    });
    m_target.Accept = false;
    window.PreviewDefaultReport();
    EXPECT_EQ(shown, 4);
    EXPECT_EQ(m_target.Jobs.size(), 4u);
    ASSERT_EQ(m_boxes->Texts.size(), 1);
    EXPECT_EQ(m_boxes->Texts[0], u"Tiskopis nelze vytisknout, tiskárna není dostupná."_s);
    window.WriteSettings(settings);
    EXPECT_EQ(settings.ReadInteger(u"fmKDefTskp"_s, u"Kopii"_s, 0), 4);

    // The direct print: every page once, without the dialog.
    m_target.Accept = true;
    m_target.Jobs.clear();
    shown = -1;
    window.PrintDefaultReport();
    EXPECT_EQ(shown, -1);
    ASSERT_EQ(m_target.Jobs.size(), 1u);
    EXPECT_EQ(m_target.Jobs[0].Pages.size(), 3);

    // A printer that makes copies itself gets one job of them all; the
    // current printer stands for none chosen.
    TTskpMainLink link = TskpMainLink();
    link.PrinterMakesCopies = [](const QString& printer) { return printer == u"Laser"_s; };
    link.PrinterName = [] { return u"Laser"_s; };
    SetTskpMainLink(link);
    for (const QString& printer : {u"Laser"_s, QString(), u"Jehličková"_s}) {
        m_target.Jobs.clear();
        QString error;
        ASSERT_TRUE(window.PrintPageList(QList<int>{1}, 3, printer, error));
        const bool copying = printer != u"Jehličková"_s;
        ASSERT_EQ(m_target.Jobs.size(), copying ? 1u : 3u) << printer.toStdString();
        EXPECT_EQ(m_target.Jobs[0].Copies, copying ? 3 : 1);
        EXPECT_EQ(m_target.Jobs[0].Printer, printer.isEmpty() ? u"Laser"_s : printer);
    }
}

// A form without an installed definition prints as the clean printout of
// its values; no copies print nothing; while a job prints the window does
// not close.
TEST_F(TskpPrintWindow, AFormWithoutADefinitionAndTheWindowWhilePrinting)
{
    TfmKDefTskp& window = Open(u"[FormHead]\r\nDefID=dz_Nic\r\n[Values]\r\nJmeno=Novák\r\nCastka=15\r\n"_s);
    ASSERT_EQ(window.PageCount(), 1);
    QString error;
    ASSERT_TRUE(window.PrintPageList(std::nullopt, 0, {}, error));
    EXPECT_TRUE(m_target.Jobs.empty());
    bool closed = true;
    m_target.During = [&] {
        EXPECT_TRUE(window.Printing());
        closed = window.close();
    };
    ASSERT_TRUE(window.PrintPageList(std::nullopt, 1, u"Laser"_s, error)) << error.toStdString();
    EXPECT_FALSE(closed);
    EXPECT_FALSE(window.Printing());
    ASSERT_EQ(m_boxes->Texts.size(), 1);
    EXPECT_EQ(m_boxes->Texts[0], u"Prosím vyčkejte až se dokončí tisk."_s);
    ASSERT_EQ(m_target.Jobs.size(), 1u);
    EXPECT_EQ(m_target.Jobs[0].Printer, u"Laser"_s);
    EXPECT_EQ(m_target.Jobs[0].Pages, QStringList(u"dz_Nic\nOstatní údaje\nJmeno\nNovák\nCastka\n15\nStrana 1 z 1"_s));
}

// "&Náhled" of the dialog: every page in one composite of the report
// preview, the form window its owner; nothing is printed.
TEST_F(TskpPrintWindow, ThePreviewShowsTheFormInTheReportPreview)
{
    TfmKDefTskp& window = Open(kPrintText);
    TfmKDefTskp::SetPrintDialogRun([](TfmPrintTskpDlg& dialog) {
        dialog.btNahledClick();
        return dialog.Result();
    });
    window.PreviewDefaultReport();
    Flush();
    EXPECT_TRUE(m_target.Jobs.empty());
    const QList<reports::TfmPreview*> previews = reports::OpenPreviews();
    ASSERT_EQ(previews.size(), 1);
    reports::TfmPreview* preview = previews[0];
    ASSERT_NE(preview->Composite(), nullptr);
    ASSERT_EQ(preview->Composite()->Pages.size(), 3u);
    EXPECT_EQ(preview->OwnerObject(), &window);
    EXPECT_EQ(preview->Title(), window.windowTitle());
    EXPECT_TRUE(preview->Composite()->Pages[2].PlainText().contains(u"Ostatní údaje"_s));
    if (const QByteArray dir = qgetenv("PELORN_SCREENSHOTS"); !dir.isEmpty())
        preview->grab().save(QString::fromLocal8Bit(dir) + u"/TskpPrintPreview.png"_s);
}

// "Ti&sk přílohy" and "Ti&sk poznámek" print the text on the current
// printer without a dialog; a printer that fails is reported.
TEST_F(TskpPrintWindow, TheAttachmentAndTheNotesPrintOnTheCurrentPrinter)
{
    TfmKDefTskp& window = Open(kPrintText);
    window.rePrilohy->setPlainText(u"Příloha k přiznání"_s);
    window.rePoznamky->setPlainText(u"Jen pro nás"_s);
    QStringList printed;
    bool works = true;
    TfmKAbsTskp::SetTextPrinter([&](QTextDocument& document, const QString&) {
        printed << document.toPlainText() + u" | "_s + document.metaInformation(QTextDocument::DocumentTitle);
        return works;
    });
    window.btTiskPrilohy->click();
    window.btTiskPoznamky->click();
    ASSERT_EQ(printed.size(), 2);
    EXPECT_EQ(printed[0], u"Příloha k přiznání | "_s + window.windowTitle() + u" - textová příloha"_s);
    EXPECT_TRUE(printed[1].startsWith(u"Jen pro nás | "_s));
    EXPECT_TRUE(m_boxes->Texts.isEmpty());
    works = false;
    EXPECT_FALSE(window.PrintText(window.rePrilohy));
    ASSERT_EQ(m_boxes->Texts.size(), 1);
    EXPECT_EQ(m_boxes->Texts[0], u"Přílohu se nepodařilo vytisknout, tiskárna není dostupná."_s);

    // The program's printer without any printer installed: reported too.
    TfmKAbsTskp::SetTextPrinter({});
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        EXPECT_FALSE(window.PrintText(window.rePoznamky));
        ASSERT_EQ(m_boxes->Texts.size(), 2);
        EXPECT_EQ(m_boxes->Texts[1], u"Poznámky se nepodařilo vytisknout, tiskárna není dostupná."_s);
    }
}

// A run of a poppler tool; empty when it is missing or fails.
QString PopplerTool(const QString& program, const QStringList& arguments)
{
    QProcess tool;
    tool.start(program, arguments);
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return {};
    return QString::fromUtf8(tool.readAllStandardOutput());
}

// An authored layout printed to PDF: every printed word inside its box of
// the definition (within 0.5 mm, read by pdftotext -bbox), the filing
// kinds not chosen struck out, one PDF page per layout page.
TEST_F(TskpPrintWindow, AnAuthoredLayoutPutsEveryValueInItsBox)
{
    TfmKDefTskp& window = Open(
        u"[FormHead]\r\nDefID=dz_L\r\n[Values]\r\nRok=2008\r\nckOpravne=TRUE\r\nZaklad=12345,5\r\n"
        u"Pozn=Opraveno podle kontroly\r\n"_s);
    ASSERT_EQ(window.PageCount(), 2);
    reports::qr::TQrPrinterTarget pdf;
    pdf.OutputFile = m_dir.filePath(u"rozvrzeni.pdf"_s);
    TfmKDefTskp::SetPrintTarget(&pdf);
    QString error;
    ASSERT_TRUE(window.PrintPageList(std::nullopt, 1, {}, error)) << error.toStdString();
    const QString bbox = PopplerTool(u"pdftotext"_s, {u"-bbox"_s, pdf.OutputFile, u"-"_s});
    if (bbox.isEmpty())
        GTEST_SKIP() << "pdftotext is not installed";
    const QString info = PopplerTool(u"pdfinfo"_s, {pdf.OutputFile});
    EXPECT_TRUE(info.contains(QRegularExpression(u"Pages:\\s+2\\b"_s))) << info.toStdString();

    struct Box {
        int page;
        double x, y, w, h;
        QString text;  // the words expected in it
    };
    const QString zaklad = qobject_cast<QLineEdit*>(window.FieldControl(u"Zaklad"_s))->text();
    const QString dan = qobject_cast<QLineEdit*>(window.FieldControl(u"Dan"_s))->text();
    const std::vector<Box> boxes = {
        {1, 20, 30, 18, 5, u"======"_s}, {1, 70, 30, 18, 5, u"======"_s},
        {1, 150, 20, 20, 6, u"2008"_s},  {1, 110, 60, 45, 6, zaklad},
        {1, 110, 70, 45, 6, dan},        {2, 30, 200.5, 120, 7, u"Opraveno podle kontroly"_s},
    };
    // The words of each page, in mm.
    struct Word {
        int page;
        double x0, y0, x1, y1;
        QString text;
    };
    std::vector<Word> words;
    const QStringList pages = bbox.split(u"<page "_s);
    const QRegularExpression word(
        u"<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"_s);
    const double mm = 25.4 / 72;
    for (qsizetype p = 1; p < pages.size(); ++p)
        for (auto m = word.globalMatch(pages[p]); m.hasNext();) {
            const auto w = m.next();
            words.push_back({int(p), w.captured(1).toDouble() * mm, w.captured(2).toDouble() * mm,
                             w.captured(3).toDouble() * mm, w.captured(4).toDouble() * mm, w.captured(5)});
        }
    std::vector<bool> used(words.size(), false);
    for (const Box& box : boxes) {
        SCOPED_TRACE(box.text.toStdString());
        for (const QString& expected : box.text.split(u' ', Qt::SkipEmptyParts)) {
            bool found = false;
            for (size_t i = 0; i < words.size() && !found; ++i) {
                const Word& w = words[i];
                if (used[i] || w.page != box.page || w.text != expected || w.x0 < box.x - 0.5 || w.y0 < box.y - 0.5 ||
                    w.x1 > box.x + box.w + 0.5 || w.y1 > box.y + box.h + 0.5)
                    continue;
                found = used[i] = true;
            }
            EXPECT_TRUE(found) << expected.toStdString();
        }
    }
    // Nothing else printed: "$OPRAVNE" is the chosen kind.
    EXPECT_EQ(std::count(used.begin(), used.end(), true), qsizetype(words.size()));

    const QString check = PopplerTool(u"qpdf"_s, {u"--check"_s, pdf.OutputFile});
    if (!check.isEmpty()) {
        EXPECT_TRUE(check.contains(u"No syntax or stream encoding errors"_s)) << check.toStdString();
    }
}

}  // namespace
}  // namespace pelorn::forms_official
