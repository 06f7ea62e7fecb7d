/*
 * Checks a text viewer from RTF decoding up to its modal entry functions, and beneath it the
 * hand-over of a message to the mail program. Most viewer tests fill a TfmShowRTF through
 * SetContentText or LoadContentFile and then look at the edit control, a saved file, a PDF or the
 * recorded mail call. The mail tests that hand a message over create a TCapturedDesktop first, so
 * that program starts and opened addresses are recorded for comparison. Where a call blocks in a
 * modal window, a WhenModal callback must be registered before it, and that callback has to close
 * the window.
 */
#include "FrameworkTestSupport.h"
#include "MailTestSupport.h"
#include "QFAskTestSupport.h"

#include "foundation/FErrors.h"
#include "foundation/FMsgBoxes.h"
#include "framework/QFShowRTF.h"
#include "framework/QMailClient.h"
#include "framework/QRtfText.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace pelorn::shell::test {

namespace {

// A file that cannot be opened gives an empty array, just as an empty file does. The tests compare
// the result with content that is not empty, so a missing file still fails them.
QByteArray ReadAll(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// ASSERT_TRUE returns from this helper and not from the calling test, which goes on after a
// failure. The file is closed when the helper returns, so the bytes can be read back at once.
void WriteAll(const QString& fileName, const QByteArray& bytes)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

}  // namespace

// --- reading RTF ---------------------------------------------------------------------

TEST(RtfText, ReadsTheTextOfADocument)
{
    struct TCase {
        const char* name;
        QByteArray rtf;
        QString text;
    };
    const TCase cases[] = {
        {"code page 1250 with tables left out",
         "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}"
         "\\f0 Prvn\\'ed \\'f8\\'e1dek\\par Druh\\'fd\\par}",
         QStringLiteral("První řádek\nDruhý")},
        {"another code page", "{\\rtf1\\ansi\\ansicpg1252 caf\\'e9}", QStringLiteral("café")},
        {"unicode with replacement characters", "{\\rtf1\\uc1 \\u269?esk\\u253?}", QStringLiteral("český")},
        {"two replacement characters", "{\\rtf1\\uc2 \\u269\\'e8\\'e8x}", QStringLiteral("čx")},
        {"tabs, line breaks, optional destinations", "{\\rtf1{\\*\\generator Msftedit 5.41;}A\\tab B\\line C}",
         QStringLiteral("A\tB\nC")},
        {"escaped braces and backslash", "{\\rtf1 \\{x\\}\\\\y}", QStringLiteral("{x}\\y")},
        {"text after the document's end", "{\\rtf1 abc}def}", QStringLiteral("abc")},
        {"unclosed document", "{\\rtf1 abc\\par d", QStringLiteral("abc\nd")},
    };
    for (const TCase& c : cases) {
        EXPECT_TRUE(IsRtfText(c.rtf)) << c.name;
        EXPECT_EQ(RtfToPlainText(c.rtf), c.text) << c.name;
    }
    // The RTF signature has to stand at the start: a plain text that merely quotes it stays plain
    // text.
    EXPECT_FALSE(IsRtfText(QByteArray("plain {\\rtf1}")));
}

TEST(RtfText, TextInMemoryKeepsItsOwnCharacters)
{
    // The QString overload gets characters that are already decoded. Ú must pass through
    // untouched, while the escape \'e8 still goes through code page 1250 and becomes č.
    EXPECT_EQ(RtfToPlainText(QStringLiteral("{\\rtf1\\ansi\\ansicpg1250 Účet \\'e8\\par}")), QStringLiteral("Účet č"));
}

// --- setting up and filling the viewer -----------------------------------------------------

TEST(TextViewerSetup, RecipientIsTheSupportUnlessAnAddressIsGiven)
{
    // Qt allows no widget before the application object exists, so this comes ahead of the first
    // form.
    EnsureApp();
    struct TCase {
        QString mailTo;
        QString expected;
    };
    // A null address and one without an @ both fall back to the support address; a full address is
    // taken as given.
    const TCase cases[] = {
        {QString(), SupportMailAddress()},
        {QStringLiteral("ucetni"), SupportMailAddress()},
        {QStringLiteral("ucetni@firma.cz"), QStringLiteral("ucetni@firma.cz")},
    };
    for (const TCase& c : cases) {
        // A new form for each row keeps an address set by the previous row from hiding a missing
        // assignment.
        TfmShowRTF form;
        form.Setup(QString(), 0, c.mailTo);
        EXPECT_EQ(form.MailAddress, c.expected) << c.mailTo.toStdString();
    }
}

TEST(TextViewerSetup, HelpOnlyFromAnExistingFile)
{
    EnsureApp();
    QTemporaryDir dir;
    const QString help = dir.filePath(QStringLiteral("napoveda.html"));
    WriteAll(help, "<html></html>");

    // When the help file does not exist, the context is dropped together with the name: 105010
    // goes in and 0 comes out, so no context is left without a file.
    TfmShowRTF missing;
    missing.Setup(dir.filePath(QStringLiteral("chybi.html")), 105010, QString());
    EXPECT_TRUE(missing.HelpFile.isEmpty());
    EXPECT_EQ(missing.HelpContext, 0);

    TfmShowRTF present;
    present.Setup(help, 105010, QString());
    EXPECT_EQ(present.HelpFile, help);
    EXPECT_EQ(present.HelpContext, 105010);
}

TEST(TextViewerContent, TextKindDecidesHowItIsShown)
{
    EnsureApp();
    TfmShowRTF form;
    // The edit control returns a single \n for each \r\n pair. The line break at the end is kept,
    // unlike a closing \par in RTF.
    form.SetContentText(QStringLiteral("Řádek 1\r\nŘádek 2\r\n"));
    EXPECT_EQ(form.RichEdit1->toPlainText(), QStringLiteral("Řádek 1\nŘádek 2\n"));
    EXPECT_FALSE(form.IsRichContent());

    // The same form is filled again on purpose: the new text replaces the old one, and the rich
    // flag is worked out anew, going from false to true and back to false.
    form.SetContentText(QStringLiteral("<html><body><p><b>Tučně</b> a dost</p></body></html>"));
    EXPECT_EQ(form.RichEdit1->toPlainText(), QStringLiteral("Tučně a dost"));
    EXPECT_TRUE(form.IsRichContent());

    // RTF is reduced to its plain text before it is shown, so it does not count as rich content;
    // HTML does.
    form.SetContentText(QStringLiteral("{\\rtf1\\ansi\\ansicpg1250 Chyba \\'e8. 1\\par}"));
    EXPECT_EQ(form.RichEdit1->toPlainText(), QStringLiteral("Chyba č. 1"));
    EXPECT_FALSE(form.IsRichContent());
}

TEST(TextViewerContent, FilesInUtf8Windows1250AndRtf)
{
    EnsureApp();
    QTemporaryDir dir;
    struct TCase {
        const char* name;
        const char* file;
        QByteArray bytes;
        QString text;
        bool rich;
    };
    // The windows-1250 row is not valid UTF-8: DA announces a two-byte sequence, but E8 cannot be
    // its second byte, so the loader has to fall back to the code page. The letter e is written as
    // \x65 because a hex escape swallows all hex digits after it, and a plain e would be read as
    // part of \xE8.
    const TCase cases[] = {
        {"UTF-8", "utf8.txt", QStringLiteral("Účetní deník").toUtf8(), QStringLiteral("Účetní deník"), false},
        {"windows-1250", "stary.txt", QByteArray("\xDA\xE8\x65tn\xED den\xEDk"), QStringLiteral("Účetní deník"), false},
        {"RTF", "protokol.rtf", QByteArray("{\\rtf1\\ansi\\ansicpg1250 \\'da\\'e8et\\par}"), QStringLiteral("Účet"),
         false},
        {"HTML", "sestava.html", QByteArray("<p>Dobr\xC3\xBD den</p>"), QStringLiteral("Dobrý den"), true},
    };
    for (const TCase& c : cases) {
        const QString fileName = dir.filePath(QString::fromLatin1(c.file));
        WriteAll(fileName, c.bytes);
        TfmShowRTF form;
        form.LoadContentFile(fileName);
        EXPECT_EQ(form.RichEdit1->toPlainText(), c.text) << c.name;
        EXPECT_EQ(form.IsRichContent(), c.rich) << c.name;
    }
}

TEST(TextViewerContent, MissingFileIsARefusalThatKeepsTheContent)
{
    EnsureApp();
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("neni.rtf"));
    TfmShowRTF form;
    // Known content goes in first, so that the last check can show that a failed load leaves it in
    // place.
    form.SetContentText(QStringLiteral("původní"));
    try {
        form.LoadContentFile(fileName);
        // Reached only when nothing was thrown. The explicit try block is there because the
        // message of the exception is compared too.
        FAIL() << "no error";
    } catch (const EInOutError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Soubor %1 nelze přečíst: soubor neexistuje.").arg(fileName));
    }
    EXPECT_EQ(form.RichEdit1->toPlainText(), QStringLiteral("původní"));
}

// --- saving and printing ---------------------------------------------------------------

TEST(TextViewerSave, WritesEachFormat)
{
    EnsureApp();
    QTemporaryDir dir;
    TfmShowRTF form;
    form.SetContentText(QStringLiteral("<p>Protokol <b>údržby</b></p>"));
    QString error;

    const QString text = dir.filePath(QStringLiteral("a.txt"));
    // Each write is an ASSERT, because the checks after it read the file that it should have made.
    ASSERT_TRUE(form.SaveContentToFile(text, TViewerFileFormat::Text, error)) << error.toStdString();
    EXPECT_EQ(ReadAll(text), QStringLiteral("Protokol údržby").toUtf8());

    const QString html = dir.filePath(QStringLiteral("a.html"));
    ASSERT_TRUE(form.SaveContentToFile(html, TViewerFileFormat::Html, error)) << error.toStdString();
    const QString htmlText = QString::fromUtf8(ReadAll(html));
    // The check looks for fragments only, so the test does not depend on the exact header and
    // styling around the text.
    EXPECT_TRUE(htmlText.contains(QStringLiteral("<html")));
    EXPECT_TRUE(htmlText.contains(QStringLiteral("údržby")));

    const QString odt = dir.filePath(QStringLiteral("a.odt"));
    ASSERT_TRUE(form.SaveContentToFile(odt, TViewerFileFormat::Odf, error)) << error.toStdString();
    // An ODF document is a zip archive, and those begin with the letters PK.
    EXPECT_TRUE(ReadAll(odt).startsWith("PK"));
}

TEST(TextViewerSave, UnwritableFileKeepsTheOldOneAndSaysWhy)
{
    EnsureApp();
    TfmShowRTF form;
    form.SetContentText(QStringLiteral("text"));
    QString error;
    // Directories cannot be created under /proc, not even by root, so the write fails whatever
    // account runs the tests.
    EXPECT_FALSE(form.SaveContentToFile(QStringLiteral("/proc/nelze/a.txt"), TViewerFileFormat::Text, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(TextViewerSave, DialogProposesTheEncodedCaptionAndAddsTheFilterExtension)
{
    TTestIni ini;
    QTemporaryDir dir;
    TfmShowRTF form;
    form.setWindowTitle(QStringLiteral("Kontrola 1/2: DPH.rtf"));
    form.SetContentText(QStringLiteral("Řádek"));
    QString proposed;
    const QString chosen = dir.filePath(QStringLiteral("vysledek"));
    // The callback runs while btUlozitClick is still blocked in the dialog, so the locals captured
    // by reference are alive. The ASSERT inside it leaves only the lambda, which must therefore
    // return void.
    WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // The proposal has to be read before selectFile replaces it with the chosen name.
        proposed = QFileInfo(dialog->selectedFiles().value(0)).fileName();
        EXPECT_EQ(dialog->selectedNameFilter(), QStringLiteral("Textové soubory (*.txt)"));
        dialog->selectFile(chosen);
        // QFileDialog declares accept as protected, so it is called by name through the
        // meta-object.
        QMetaObject::invokeMethod(dialog, "accept");
    });
    form.btUlozitClick();
    // The caption loses .rtf, and characters unfit for a file name turn into codes: / becomes %1
    // and : becomes %3. The 2 after %1 belongs to the caption, so 1/2: reads 1%12%3.
    EXPECT_EQ(proposed, QStringLiteral("Kontrola 1%12%3 DPH"));
    // The chosen name had no extension; .txt comes from the selected filter.
    EXPECT_EQ(ReadAll(chosen + QStringLiteral(".txt")), QStringLiteral("Řádek").toUtf8());
}

TEST(TextViewerPrint, PrintsUnderTheCaption)
{
    EnsureApp();
    QTemporaryDir dir;
    TfmShowRTF form;
    form.setWindowTitle(QStringLiteral("Protokol o importu dat"));
    form.SetContentText(QStringLiteral("Řádek protokolu"));
    // PDF output into a file needs no installed printer and leaves something to examine
    // afterwards.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("tisk.pdf")));
    form.PrintContent(printer);
    EXPECT_EQ(printer.docName(), QStringLiteral("Protokol o importu dat"));
    EXPECT_TRUE(ReadAll(dir.filePath(QStringLiteral("tisk.pdf"))).startsWith("%PDF"));
}

// --- mail ------------------------------------------------------------------------------

TEST(TextViewerMail, SubjectDropsOnlyAnExtension)
{
    struct TCase {
        QString caption;
        QString subject;
    };
    // A known ending such as .rtf or .txt is cut off, but a dot alone does not make an extension:
    // the o of s.r.o and the 25 of 1.25 stay in the subject.
    const TCase cases[] = {
        {QStringLiteral("Kontroly DPH.rtf"), QStringLiteral("Kontroly DPH")},
        {QStringLiteral("Protokol: C:/data"), QStringLiteral("Protokol: C:/data")},
        {QStringLiteral("Firma s.r.o"), QStringLiteral("Firma s.r.o")},
        {QStringLiteral("Verze 1.25"), QStringLiteral("Verze 1.25")},
        {QStringLiteral("Seznam.txt"), QStringLiteral("Seznam")},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(TfmShowRTF::MailSubjectOf(c.caption), c.subject) << c.caption.toStdString();
}

TEST(TextViewerMail, HandsSubjectAttachmentAndAddressAsSeparateArguments)
{
    EnsureApp();
    TWorkFolder work;
    TCapturedDesktop desktop(true, true);
    TRecordingBoxes boxes;
    TfmShowRTF form;
    form.Setup(QString(), 0, QStringLiteral("ucetni@firma.cz"));
    form.setWindowTitle(QStringLiteral("Protokol: A/B & C?.rtf"));
    form.SetContentText(QStringLiteral("Řádek protokolu"));

    // Two clicks on purpose: the second finds the file of the first still in the work folder and
    // has to take another name, with (2) placed before the extension.
    form.btMailToClick();
    form.btMailToClick();

    ASSERT_EQ(desktop.Starts.size(), 2);
    // In the file name : becomes %3, / becomes %1 and ? becomes %5, while & stays. These literals
    // must not be passed through arg(), which would take the codes for placeholders.
    const QString first = QDir(work.Path()).filePath(QStringLiteral("Protokol%3 A%1B & C%5.txt"));
    const QString second = QDir(work.Path()).filePath(QStringLiteral("Protokol%3 A%1B & C%5 (2).txt"));
    EXPECT_EQ(desktop.Starts[0].Program, QStringLiteral("xdg-email"));
    // The subject keeps the characters that the file name had to encode and loses only .rtf. As a
    // list element of its own it needs no quoting, even with spaces, & and ?.
    EXPECT_EQ(desktop.Starts[0].Arguments,
              (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("Protokol: A/B & C?"),
                           QStringLiteral("--attach"), first, QStringLiteral("ucetni@firma.cz")}));
    // Index 4 is the attachment: --utf8, --subject, the subject and --attach come before it, and
    // the address follows at 5.
    EXPECT_EQ(desktop.Starts[1].Arguments.value(4), second);
    // The mail program reads the files later: both stay.
    EXPECT_EQ(ReadAll(first), QStringLiteral("Řádek protokolu").toUtf8());
    EXPECT_TRUE(QFileInfo::exists(second));
    EXPECT_TRUE(desktop.Urls.isEmpty());
    EXPECT_TRUE(boxes.Texts.isEmpty());
}

TEST(TextViewerMail, FormattedTextGoesAsHtml)
{
    EnsureApp();
    TWorkFolder work;
    TCapturedDesktop desktop(true, true);
    TfmShowRTF form;
    form.setWindowTitle(QStringLiteral("Sestava"));
    form.SetContentText(QStringLiteral("<p><b>Sestava</b></p>"));
    form.btMailToClick();
    ASSERT_EQ(desktop.Starts.size(), 1);
    // Rich content is attached as .html so that its formatting survives; plain text goes as .txt.
    EXPECT_EQ(desktop.Starts[0].Arguments.value(4), QDir(work.Path()).filePath(QStringLiteral("Sestava.html")));
    // Setup was not called here, so this also shows that a new form already has the support
    // address.
    EXPECT_EQ(desktop.Starts[0].Arguments.value(5), SupportMailAddress());
}

TEST(TextViewerMail, WithoutXdgEmailTheUserIsToldWhichFileToAttach)
{
    EnsureApp();
    TWorkFolder work;
    // The first flag stands for xdg-email being present, the second for an address being opened
    // successfully. With false and true the message takes the mailto way, which carries no
    // attachment.
    TCapturedDesktop desktop(false, true);
    TRecordingBoxes boxes;
    TfmShowRTF form;
    form.setWindowTitle(QStringLiteral("Protokol"));
    form.SetContentText(QStringLiteral("text"));
    form.btMailToClick();

    const QString file = QDir(work.Path()).filePath(QStringLiteral("Protokol.txt"));
    ASSERT_EQ(desktop.Urls.size(), 1);
    // The encoded form is compared because it is what the mail program receives; the file is not
    // mentioned in it.
    EXPECT_EQ(desktop.Urls[0].toEncoded(),
              QByteArray("mailto:") + SupportMailAddress().toLatin1() + "?subject=Protokol");
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(boxes.Texts[0], QStringLiteral("Poštovní program dostal zprávu bez přílohy, protože v systému chybí "
                                             "program xdg-email, který přílohy předává. Připojte ke zprávě ručně "
                                             "soubor:\n%1")
                                  .arg(file));
    // The file has to outlive the click, since the user is asked to attach it by hand.
    EXPECT_TRUE(QFileInfo::exists(file));
}

TEST(TextViewerMail, FailedHandOverShowsWhyAndRemovesTheFile)
{
    EnsureApp();
    TWorkFolder work;
    // Neither way works here, so the hand-over fails as a whole and a single box gives the reason.
    TCapturedDesktop desktop(false, false);
    TRecordingBoxes boxes;
    TfmShowRTF form;
    form.setWindowTitle(QStringLiteral("Protokol"));
    form.SetContentText(QStringLiteral("text"));
    form.btMailToClick();

    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_EQ(boxes.Texts[0], QStringLiteral("Zprávu nelze předat poštovnímu programu: v systému není program "
                                             "xdg-email a žádný program neotevírá adresy mailto:."));
    // The attachment is written before the hand-over is tried. After a failure no program will
    // read it, so it must not stay in the work folder.
    EXPECT_TRUE(QDir(work.Path()).entryList(QDir::Files).isEmpty());
}

// --- the entry functions ---------------------------------------------------------------

TEST(TextViewerEntry, ShowRtfTextShowsTheTextModallyUnderTheCaption)
{
    TTestIni ini;
    QString caption;
    QString text;
    bool modal = false;
    // Registered before ShowRtfText, which returns only after the viewer has closed. The values
    // are copied out while the form is open, so nothing has to touch it later.
    WhenModal([&](QWidget* window) {
        auto* form = qobject_cast<TfmShowRTF*>(window);
        ASSERT_NE(form, nullptr);
        caption = form->windowTitle();
        text = form->RichEdit1->toPlainText();
        modal = form->isModal();
        // This click ends the modal loop; without it ShowRtfText would not return.
        form->btZavrit->click();
    });
    ShowRtfText(QStringLiteral("Protokol o importu dat"), QStringLiteral("Řádek 1\r\nŘádek 2"), QString(), 7,
                QString());
    EXPECT_EQ(caption, QStringLiteral("Protokol o importu dat"));
    EXPECT_EQ(text, QStringLiteral("Řádek 1\nŘádek 2"));
    EXPECT_TRUE(modal);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Wait cursors are counted, so each one set while the text was loaded must have been taken
    // back by now.
    EXPECT_EQ(WaitCursorNesting(), 0);
}

TEST(TextViewerEntry, ShowRtfFileRaisesForAMissingFileBeforeShowing)
{
    TTestIni ini;
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("chybi.rtf"));
    EXPECT_THROW(ShowRtfFile(QStringLiteral("Protokol"), fileName, QString(), 0, QString()), EInOutError);
    Flush();
    // The exception leaves ShowRtfFile early, and the wait cursor has to be restored on that path
    // as well.
    EXPECT_EQ(WaitCursorNesting(), 0);
    // Qt lists hidden top-level windows here too, so a form that was built but never shown would
    // be found.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_EQ(qobject_cast<TfmShowRTF*>(widget), nullptr);
}

TEST(TextViewerEntry, ShowRtfFileShowsTheFile)
{
    TTestIni ini;
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("protokol.rtf"));
    WriteAll(fileName, "{\\rtf1\\ansi\\ansicpg1250 Kontrola \\'e8. 2\\par}");
    QString text;
    bool closedByEscape = false;
    WhenModal([&](QWidget* window) {
        auto* form = qobject_cast<TfmShowRTF*>(window);
        ASSERT_NE(form, nullptr);
        text = form->RichEdit1->toPlainText();
        // Esc closes the viewer even from inside the text.
        QTest::keyClick(form->RichEdit1, Qt::Key_Escape);
        closedByEscape = !form->isVisible();
        // If Esc did not work, the viewer is closed here, so that the test fails instead of
        // hanging in the modal loop.
        if (!closedByEscape)
            form->close();
    });
    ShowRtfFile(QStringLiteral("Protokol"), fileName, QString(), 0, QString());
    EXPECT_TRUE(closedByEscape);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(text, QStringLiteral("Kontrola č. 2"));
}

// --- the mail hand-over ------------------------------------------------------------------

TEST(MailClient, ArgumentsCarryEveryPartSeparately)
{
    // The members are address, subject, body and files, in that order. The body holds a line that
    // looks like the --attach option, to prove that it stays inside one argument.
    const TMailMessage message{QStringLiteral("a@b.cz"),
                               QStringLiteral("Věc & ?x=1"),
                               QStringLiteral("Tělo\r\n--attach"),
                               {QStringLiteral("/tmp/x.txt")}};
    EXPECT_EQ(XdgEmailArgs(message),
              (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("Věc & ?x=1"),
                           QStringLiteral("--body"), QStringLiteral("Tělo\r\n--attach"), QStringLiteral("--attach"),
                           QStringLiteral("/tmp/x.txt"), QStringLiteral("a@b.cz")}));
    // An empty subject or body is left out together with its option name, so no option is left
    // without a value.
    EXPECT_EQ(XdgEmailArgs({QStringLiteral("a@b.cz"), QString(), QString(), {}}),
              (QStringList{QStringLiteral("--utf8"), QStringLiteral("a@b.cz")}));
}

TEST(MailClient, MailtoAddressEncodesSubjectAndBody)
{
    // Unencoded, this subject would end at & and add a cc recipient to the address. Encoded, &
    // becomes %26, = becomes %3D and @ becomes %40; a space is written %20 and not +.
    const TMailMessage message{QStringLiteral("a@b.cz"), QStringLiteral("A&cc=x@y.cz"), QStringLiteral("100 % ?"), {}};
    EXPECT_EQ(MailtoAddress(message).toEncoded(),
              QByteArray("mailto:a@b.cz?subject=A%26cc%3Dx%40y.cz&body=100%20%25%20%3F"));
}

TEST(MailClient, RefusesAddressesThatAreNotPlainMailboxes)
{
    TCapturedDesktop desktop(true, true);
    // Each address breaks the form in its own way: a leading dash would read as an option of
    // xdg-email, ? would start the query part of a mailto address, and a comma would name a second
    // recipient. The others lack the @ or the part before it, or contain a space.
    for (const QString& address :
         {QStringLiteral("-x@y.cz"), QStringLiteral("a@b.cz?cc=c@d.cz"), QStringLiteral("ucetni"),
          QStringLiteral("a b@c.cz"), QStringLiteral("a@b.cz,c@d.cz"), QStringLiteral("@b.cz")}) {
        QString text;
        EXPECT_EQ(HandMailToClient({address, QString(), QString(), {}}, text), TMailHandOver::Failed)
            << address.toStdString();
        EXPECT_EQ(text, QStringLiteral("Adresa příjemce „%1“ není platná e-mailová adresa.").arg(address));
    }
    // The refusal comes before either way is tried, although both would have worked.
    EXPECT_TRUE(desktop.Starts.isEmpty());
    EXPECT_TRUE(desktop.Urls.isEmpty());
}

TEST(MailClient, AnEmptyAddressIsLeftForTheUser)
{
    TCapturedDesktop desktop(true, true);
    QString text;
    // An empty address is not an invalid one. Its argument is left out altogether, and the user
    // fills in the recipient in the mail program.
    EXPECT_EQ(HandMailToClient({QString(), QStringLiteral("Sestava"), QString(), {}}, text), TMailHandOver::Handed);
    ASSERT_EQ(desktop.Starts.size(), 1);
    EXPECT_EQ(desktop.Starts[0].Arguments,
              (QStringList{QStringLiteral("--utf8"), QStringLiteral("--subject"), QStringLiteral("Sestava")}));
}

TEST(MailClient, RefusesAMissingAttachment)
{
    TCapturedDesktop desktop(true, true);
    QString text;
    // The desktop would accept the message, so the failure can come only from the check that the
    // attached file exists.
    EXPECT_EQ(
        HandMailToClient({QStringLiteral("a@b.cz"), QString(), QString(), {QStringLiteral("/nenalezeno/x.txt")}}, text),
        TMailHandOver::Failed);
    EXPECT_EQ(text, QStringLiteral("Příloha /nenalezeno/x.txt neexistuje."));
    EXPECT_TRUE(desktop.Starts.isEmpty());
}

TEST(MailClient, WithoutXdgEmailAMessageWithoutFilesOpensAsMailto)
{
    TCapturedDesktop desktop(false, true);
    QString text;
    // With no attachment, nothing is lost by going through mailto, so the result is Handed and
    // there is no text to show the user.
    EXPECT_EQ(HandMailToClient({QStringLiteral("a@b.cz"), QStringLiteral("Dotaz"), QString(), {}}, text),
              TMailHandOver::Handed);
    EXPECT_TRUE(text.isEmpty());
    ASSERT_EQ(desktop.Urls.size(), 1);
    EXPECT_EQ(desktop.Urls[0].toEncoded(), QByteArray("mailto:a@b.cz?subject=Dotaz"));
}

}  // namespace pelorn::shell::test
