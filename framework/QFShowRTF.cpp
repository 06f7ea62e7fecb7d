/*
 * Shows a document in a text window and lets the user save, print or mail it. ShowRtfFile and
 * ShowRtfText create the form, call Setup, load the content and enter ShowModal, a local event
 * loop that lasts until the window closes. Loading sorts the content into RTF, which is reduced to
 * plain text, HTML or plain text, and m_richContent records whether it was taken as HTML. That
 * flag later picks the proposed save filter and the attachment format. Saving and mailing share
 * WriteDocument, which builds all the bytes in memory before it writes them.
 */
#include "framework/QFShowRTF.h"

#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "foundation/FErrors.h"
#include "foundation/FFileUtils.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FStrUtils.h"
#include "framework/QFMainLink.h"
#include "framework/QMailClient.h"
#include "framework/QRtfText.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPointer>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextDocumentWriter>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace pelorn::shell {

namespace {

// These strings are also compared with the dialog's selected filter in btUlozitClick, so the list
// and the comparison must use the same constants.
const QString kFilterHtml = QStringLiteral("Soubory HTML (*.html *.htm)");
const QString kFilterOdf = QStringLiteral("Dokumenty OpenDocument (*.odt)");
const QString kFilterText = QStringLiteral("Textové soubory (*.txt)");

// The format a file name's extension stands for; none for other extensions.
std::optional<TViewerFileFormat> FormatOfExtension(const QString& fileName)
{
    // Only the part after the last dot counts, in any letter case: "Zprava.v2.HTM" is Html, while
    // a name without a dot gives no format.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("html") || suffix == QLatin1String("htm"))
        return TViewerFileFormat::Html;
    if (suffix == QLatin1String("odt"))
        return TViewerFileFormat::Odf;
    if (suffix == QLatin1String("txt"))
        return TViewerFileFormat::Text;
    return std::nullopt;
}

QString ExtensionOf(TViewerFileFormat format)
{
    switch (format) {
        case TViewerFileFormat::Html:
            return QStringLiteral(".html");
        case TViewerFileFormat::Odf:
            return QStringLiteral(".odt");
        case TViewerFileFormat::Text:
            return QStringLiteral(".txt");
    }
    return QString();
}

QByteArray WriterFormatOf(TViewerFileFormat format)
{
    // Text also falls to "html" here, but DocumentBytes deals with Text before it asks for a
    // writer format.
    return format == TViewerFileFormat::Odf ? QByteArray("odf") : QByteArray("html");
}

// The bytes of the document in Format; false with ErrorText on failure.
bool DocumentBytes(const QTextDocument& document, TViewerFileFormat format, QByteArray& bytes, QString& errorText)
{
    if (format == TViewerFileFormat::Text) {
        // Plain text bypasses QTextDocumentWriter; formatting is dropped and the bytes are UTF-8,
        // which DecodeFileText recognises when the file is loaded again.
        bytes = document.toPlainText().toUtf8();
        return true;
    }
    // The writer closes its device when done (the OpenDocument writer does),
    // so it writes into memory first.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QTextDocumentWriter writer(&buffer, WriterFormatOf(format));
    if (!writer.write(&document)) {
        errorText = QStringLiteral("Dokument se nepodařilo převést do formátu %1.")
                        .arg(QString::fromLatin1(WriterFormatOf(format)));
        return false;
    }
    return true;
}

// Writes the document to Device in Format; false with ErrorText on failure.
bool WriteDocument(const QTextDocument& document, TViewerFileFormat format, QIODevice& device, QString& errorText)
{
    QByteArray bytes;
    if (!DocumentBytes(document, format, bytes, errorText))
        return false;
    // A short write counts as a failure too, not only the -1 of an error, so a cut-off document is
    // not reported as written.
    if (device.write(bytes) != bytes.size()) {
        errorText = device.errorString();
        return false;
    }
    return true;
}

// The text of a file's bytes: UTF-8 when they are valid UTF-8, otherwise
// windows-1250 (files of older program versions).
QString DecodeFileText(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end of the data an error instead of a state kept
    // for a next call. That matters because hasError decides on the fallback: "ž" in windows-1250
    // is the single byte 9E, which cannot start a UTF-8 character, so such a file goes to
    // DecodeWindows1250. Pure ASCII reads the same either way.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (!utf8.hasError())
        return text;
    return DecodeWindows1250(bytes);
}

// Qt's test is a guess from the tags near the start of the text; surrounding white space is
// removed first.
bool LooksLikeHtml(const QString& text) { return Qt::mightBeRichText(text.trimmed()); }

}  // namespace

TfmShowRTF::TfmShowRTF(QWidget* parent) : TfmAbs(parent)
{
    setObjectName(QStringLiteral("fmShowRTF"));
    setWindowFlag(Qt::Dialog);

    RichEdit1 = new QTextEdit(this);
    RichEdit1->setObjectName(QStringLiteral("RichEdit1"));
    // Long lines are not wrapped, so the horizontal bar is needed to reach their ends.
    RichEdit1->setLineWrapMode(QTextEdit::NoWrap);
    RichEdit1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    RichEdit1->setAcceptRichText(true);

    btMailTo = new QPushButton(QStringLiteral("&Odeslat"), this);
    btMailTo->setObjectName(QStringLiteral("btMailTo"));
    btTisk = new QPushButton(QStringLiteral("&Tisk"), this);
    btTisk->setObjectName(QStringLiteral("btTisk"));
    btUlozit = new QPushButton(QStringLiteral("&Uložit"), this);
    btUlozit->setObjectName(QStringLiteral("btUlozit"));
    btZavrit = new QPushButton(QStringLiteral("&Zavřít"), this);
    btZavrit->setObjectName(QStringLiteral("btZavrit"));
    btZavrit->setDefault(true);

    auto* strip = new QHBoxLayout;
    strip->addWidget(btMailTo);
    strip->addWidget(btTisk);
    strip->addWidget(btUlozit);
    strip->addStretch(1);
    strip->addWidget(btZavrit);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RichEdit1, 1);
    layout->addLayout(strip);

    connect(btMailTo, &QPushButton::clicked, this, &TfmShowRTF::btMailToClick);
    connect(btTisk, &QPushButton::clicked, this, &TfmShowRTF::btTiskClick);
    connect(btUlozit, &QPushButton::clicked, this, &TfmShowRTF::btUlozitClick);
    connect(btZavrit, &QPushButton::clicked, this, &TfmShowRTF::btZavritClick);

    resize(646, 346);
    setTabOrder(RichEdit1, btMailTo);
    RichEdit1->setFocus();
    // A usable address is in place even if Setup is never called; Setup replaces it.
    MailAddress = SupportMailAddress();
}

void TfmShowRTF::Setup(const QString& helpFile, int helpContext, const QString& mailTo)
{
    // A help file that does not exist is ignored and HelpFile keeps its value. FormKeyDown relies
    // on this: a non-empty HelpFile is what turns F1 on.
    if (!helpFile.isEmpty() && QFileInfo(helpFile).isFile()) {
        HelpFile = helpFile;
        HelpContext = helpContext;
    }
    // Only the presence of "@" is tested; an empty or other text falls back to the support
    // address.
    MailAddress = mailTo.contains(QLatin1Char('@')) ? mailTo : SupportMailAddress();
}

void TfmShowRTF::SetPlainContent(QString text)
{
    // The pair has to go before the single CR. In the other order "a\r\nb" would become "a\n\nb",
    // with an extra empty line.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    RichEdit1->setPlainText(text);
    // Each path that fills the editor sets this flag along with the content, because saving and
    // mailing choose their format by it.
    m_richContent = false;
}

void TfmShowRTF::SetContentText(const QString& text)
{
    // RTF is tested first and ends as plain text, so its formatting is not kept and the flag
    // becomes false.
    if (IsRtfText(text)) {
        SetPlainContent(RtfToPlainText(text));
    } else if (LooksLikeHtml(text)) {
        RichEdit1->setHtml(text);
        m_richContent = true;
    } else {
        SetPlainContent(text);
    }
}

void TfmShowRTF::LoadContentFile(const QString& fileName)
{
    QFile file(fileName);
    // isFile is asked before open so that a folder is refused as well. The message tells a missing
    // file from one that exists but cannot be opened.
    if (!QFileInfo(fileName).isFile() || !file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Soubor %1 nelze přečíst: %2")
                              .arg(fileName, QFileInfo::exists(fileName) ? file.errorString()
                                                                         : QStringLiteral("soubor neexistuje.")));
    const QByteArray bytes = file.readAll();
    // readAll returns what it got even when reading breaks off, so the error state is checked
    // before the bytes are used.
    if (file.error() != QFileDevice::NoError)
        throw EInOutError(QStringLiteral("Soubor %1 nelze přečíst: %2").arg(fileName, file.errorString()));
    // Tested on the raw bytes and whatever the extension is, so RTF content in a .txt file is
    // still converted.
    if (IsRtfText(bytes)) {
        SetPlainContent(RtfToPlainText(bytes));
        return;
    }
    const QString text = DecodeFileText(bytes);
    const auto format = FormatOfExtension(fileName);
    // A known extension decides alone: markup in a .txt file is shown as plain text. Only an
    // unknown extension, such as .log, lets the content decide.
    if (format == TViewerFileFormat::Html || (!format && LooksLikeHtml(text))) {
        RichEdit1->setHtml(text);
        m_richContent = true;
    } else {
        SetPlainContent(text);
    }
}

bool TfmShowRTF::SaveContentToFile(const QString& fileName, TViewerFileFormat format, QString& errorText) const
{
    errorText.clear();
    // QSaveFile writes to a temporary file and puts it in place of the target at commit, so a
    // failure before that leaves an existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        errorText = file.errorString();
        return false;
    }
    if (!WriteDocument(*RichEdit1->document(), format, file, errorText)) {
        // Discards the temporary file. The error text was already filled in by WriteDocument.
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        errorText = file.errorString();
        return false;
    }
    return true;
}

void TfmShowRTF::PrintContent(QPrinter& printer) const
{
    printer.setDocName(windowTitle());
    // Prints the whole content of the editor; the document name set above is what identifies the
    // job in the print queue.
    RichEdit1->print(&printer);
}

void TfmShowRTF::btUlozitClick()
{
    const QStringList filters{kFilterHtml, kFilterOdf, kFilterText};
    QFileDialog dialog(this, QStringLiteral("Uložit jako"),
                       QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation),
                       filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.selectNameFilter(m_richContent ? kFilterHtml : kFilterText);
    // The caption becomes the proposed name: "/" would be a folder there.
    dialog.selectFile(EncodeFileNameChars(MailSubjectOf(windowTitle())));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString fileName = dialog.selectedFiles().constFirst();
    // A known extension in the chosen name wins over the selected filter. Otherwise the filter
    // decides and its extension is added: "Smlouva 1.5" has the suffix "5", which is no known
    // format, so with the text filter it becomes "Smlouva 1.5.txt".
    std::optional<TViewerFileFormat> format = FormatOfExtension(fileName);
    if (!format) {
        const QString filter = dialog.selectedNameFilter();
        format = filter == kFilterOdf    ? TViewerFileFormat::Odf
                 : filter == kFilterText ? TViewerFileFormat::Text
                                         : TViewerFileFormat::Html;
        fileName += ExtensionOf(*format);
    }
    QString errorText;
    if (!SaveContentToFile(fileName, *format, errorText))
        MsgBoxError(QString(), QStringLiteral("Soubor %1 nelze uložit: %2").arg(fileName, errorText));
}

void TfmShowRTF::btTiskClick()
{
    // Checked first because the job goes straight to the default printer, with no print dialog in
    // which the user could notice the problem.
    if (QPrinterInfo::availablePrinterNames().isEmpty()) {
        MsgBoxError(QString(), QStringLiteral("Není nainstalována žádná tiskárna."));
        return;
    }
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    PrintContent(printer);
}

void TfmShowRTF::btMailToClick()
{
    const QString subject = MailSubjectOf(windowTitle());
    const TViewerFileFormat format = m_richContent ? TViewerFileFormat::Html : TViewerFileFormat::Text;
    QFile file;
    // On success the new file is already open for writing in file; on failure the name is empty
    // and nothing has to be removed.
    const QString fileName = CreateAttachmentFile(MailAttachmentFolder(), subject, ExtensionOf(format), file);
    if (fileName.isEmpty()) {
        MsgBoxError(QString(),
                    QStringLiteral("Soubor přílohy nelze vytvořit ve složce %1.").arg(MailAttachmentFolder()));
        return;
    }
    QString errorText;
    // flush is part of the success test because write may only have filled the buffer. The file is
    // closed before it is removed or handed to the mail client.
    const bool written = WriteDocument(*RichEdit1->document(), format, file, errorText) && file.flush();
    file.close();
    if (!written) {
        QFile::remove(fileName);
        MsgBoxError(QString(), QStringLiteral("Soubor %1 nelze uložit: %2").arg(fileName, errorText));
        return;
    }
    QString messageText;
    const TMailHandOver result = HandMailToClient({MailAddress, subject, QString(), {fileName}}, messageText);
    switch (result) {
        // The attachment is left in the folder after both handed results; only a failure removes
        // it.
        case TMailHandOver::Handed:
            break;
        case TMailHandOver::HandedWithoutAttachments:
            MsgBoxWarning(QString(), messageText);
            break;
        case TMailHandOver::Failed:
            // Nothing refers to the file any more.
            QFile::remove(fileName);
            MsgBoxError(QString(), messageText);
            break;
    }
    // Brings this window back to the front after the hand-over and any message box.
    raise();
    activateWindow();
}

void TfmShowRTF::btZavritClick() { close(); }

void TfmShowRTF::ShowModal()
{
    // Cleared on each call, so a form that was closed once can be shown again.
    m_closed = false;
    setWindowModality(Qt::ApplicationModal);
    show();
    RichEdit1->setFocus();
    QPointer<TfmShowRTF> self(this);
    // Handling an event may delete the form, so self is tested before any member is read; keep
    // this order. WaitForMoreEvents sleeps until something happens, so the loop does not use the
    // processor while idle. Hiding the window ends it as well.
    while (self && !m_closed && isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void TfmShowRTF::closeEvent(QCloseEvent* event)
{
    // The base class decides first. If it refuses the close, m_closed stays false and ShowModal
    // keeps running.
    TfmAbs::closeEvent(event);
    if (event->isAccepted())
        m_closed = true;
}

void TfmShowRTF::FormKeyDown(QKeyEvent* event)
{
    // Only a bare F1 with a known help file is handled here; other keys, and F1 with a modifier or
    // without a file, go to the base class.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier && !HelpFile.isEmpty()) {
        event->accept();
        QDesktopServices::openUrl(QUrl::fromLocalFile(HelpFile));
        return;
    }
    TfmAbs::FormKeyDown(event);
}

QString TfmShowRTF::MailSubjectOf(const QString& caption)
{
    // Matches a last dot followed by two to four letters or digits, at least one of them a letter.
    // "Faktura.rtf" becomes "Faktura" and "Archiv.7z" becomes "Archiv", while "Verze 1.25" stays
    // whole because its ending has digits only.
    static const QRegularExpression extension(QStringLiteral("\\.(?=[A-Za-z0-9]{2,4}$)[0-9]*[A-Za-z][A-Za-z0-9]*$"));
    QString subject = caption;
    const QRegularExpressionMatch match = extension.match(subject);
    // A caption that is nothing but an extension, such as ".txt", is kept, since cutting it would
    // leave an empty subject.
    if (match.hasMatch() && match.capturedStart() > 0)
        subject.truncate(match.capturedStart());
    return subject;
}

QString TfmShowRTF::MailAttachmentFolder()
{
    if (data::PrgParam) {
        const QString workDir = data::PrgParam->WorkDir();
        // The work folder is used only if it exists at this moment; otherwise control falls
        // through to the temporary folder, which is created on the first such call and shared by
        // later ones.
        if (QFileInfo(workDir).isDir())
            return workDir;
    }
    // Removed with its content when the program ends.
    static QTemporaryDir privateDir(QDir::tempPath() + QStringLiteral("/pelorn-posta-XXXXXX"));
    return privateDir.isValid() ? privateDir.path() : QString();
}

QString TfmShowRTF::CreateAttachmentFile(const QString& folder, const QString& subject, const QString& extension,
                                         QFile& file)
{
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return QString();
    // Characters are encoded before trimming, and an empty result gets a fixed name, so the file
    // name never consists of the extension alone.
    QString base = EncodeFileNameChars(subject).trimmed();
    if (base.isEmpty())
        base = QStringLiteral("Dokument");
    // The first free name is taken by creating it exclusively, so a name
    // that another window takes at the same moment is never shared.
    for (int n = 1; n < 1000; ++n) {
        const QString candidate =
            AddBackslash(folder) + base + (n == 1 ? QString() : QStringLiteral(" (%1)").arg(n)) + extension;
        file.setFileName(candidate);
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            return candidate;
        // If opening failed although the name is free, the cause is the folder itself, and further
        // numbers would fail too. The link test is needed because exists answers false for a link
        // whose target is missing, though its name is taken.
        if (!QFileInfo::exists(candidate) && !QFileInfo(candidate).isSymLink())
            return QString();
    }
    return QString();
}

void ShowRtfFile(const QString& caption, const QString& fileName, const QString& helpFile, int helpContext,
                 const QString& mailTo)
{
    TFormPtr<TfmShowRTF> form;
    {
        TWaitCursorScope wait;
        TMainFormLink* main = MainFormLink();
        form.reset(CreateForm<TfmShowRTF>(main ? main->MainWidget() : nullptr));
        form->Setup(helpFile, helpContext, mailTo);
        form->SetBaseCaption(caption);
        form->setWindowTitle(caption);
        // An exception from reading leaves the function here, so ShowModal is not reached for a
        // file that cannot be read.
        form->LoadContentFile(fileName);
    }
    form->ShowModal();
}

void ShowRtfText(const QString& caption, const QString& text, const QString& helpFile, int helpContext,
                 const QString& mailTo)
{
    TFormPtr<TfmShowRTF> form;
    {
        // The inner block ends the wait scope before ShowModal, which returns only when the user
        // closes the window.
        TWaitCursorScope wait;
        TMainFormLink* main = MainFormLink();
        form.reset(CreateForm<TfmShowRTF>(main ? main->MainWidget() : nullptr));
        form->Setup(helpFile, helpContext, mailTo);
        form->HelpContext = helpContext;
        form->SetBaseCaption(caption);
        form->setWindowTitle(caption);
        form->SetContentText(text);
    }
    form->ShowModal();
}

}  // namespace pelorn::shell
