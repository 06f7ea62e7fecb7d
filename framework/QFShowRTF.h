#pragma once

#include "framework/QFAbs.h"

#include <QString>

class QFile;
class QPrinter;
class QPushButton;
class QTextEdit;
class QTextDocument;

namespace pelorn::shell {

// The formats in which the viewer writes its text.
enum class TViewerFileFormat { Html, Odf, Text };

// The text viewer: a modal window that shows a text the program produced (a
// protocol, a report), lets the user edit it and save, print or mail it.
//
// The text is held as a rich-text document: HTML is shown formatted, plain
// text as it is, and an RTF document as its text (QRtfText). "&Uložit" writes
// HTML, an OpenDocument text or plain text; "&Odeslat" attaches the text to
// a message for the desktop's mail program, as HTML when the document is
// formatted and as plain text otherwise.
//
// The window keeps no settings: it opens in its designed size every time.
class TfmShowRTF : public TfmAbs {
    Q_OBJECT
public:
    explicit TfmShowRTF(QWidget* parent = nullptr);

    // HelpFile becomes the window's help (F1 opens it) only when it names an
    // existing file, and then HelpContext its context. MailAddress := MailTo
    // when it contains "@", otherwise the support address.
    void Setup(const QString& helpFile, int helpContext, const QString& mailTo);

    // Replaces the content with Text: an RTF document, HTML or plain text.
    void SetContentText(const QString& text);
    // Replaces the content with the content of the file (RTF, HTML or plain
    // text; UTF-8, or windows-1250 when the bytes are not UTF-8). A file
    // that cannot be read raises EInOutError and leaves the content as it was.
    void LoadContentFile(const QString& fileName);
    // The content is formatted (HTML), not plain text.
    bool IsRichContent() const { return m_richContent; }

    // Writes the content in Format to the file; an existing file is replaced
    // only once the new one is complete. False with ErrorText on failure.
    bool SaveContentToFile(const QString& fileName, TViewerFileFormat format, QString& errorText) const;
    // Prints the content on Printer with the caption as the document name.
    void PrintContent(QPrinter& printer) const;

    // "&Uložit": the save dialog proposes the caption (without extension,
    // characters that cannot stand in a file name encoded) in the documents
    // folder; the chosen file's extension, or else the chosen filter, gives
    // the format. A failure is shown in an error box.
    void btUlozitClick();
    // "&Tisk": prints on the default printer; without any printer the error
    // box "Není nainstalována žádná tiskárna." is shown.
    void btTiskClick();
    // "&Odeslat": writes the content to a new file in the work folder (named
    // after the subject, created exclusively, never replacing another) and
    // hands a message with it to the mail program (QMailClient) addressed to
    // MailAddress, the subject the caption without its extension. The file
    // stays until the program ends, because the mail program reads it after
    // the hand-over; when nothing was handed over it is deleted at once. A
    // failure shows its text in an error box; a message that went without
    // the file shows which file to attach by hand.
    void btMailToClick();
    void btZavritClick();

    // Shows the window modally until it is closed.
    void ShowModal();

    // The subject of "&Odeslat": Caption without a trailing extension (a
    // final "." followed by two to four letters and digits, at least one
    // letter);
    // colons and slashes stay.
    static QString MailSubjectOf(const QString& caption);
    // The folder of the mail attachments: the running instance's work folder,
    // or, while the program has none, a private temporary folder removed when
    // the program ends.
    static QString MailAttachmentFolder();
    // Creates a new file for the attachment in Folder, exclusively: the
    // subject with the characters that cannot stand in a file name encoded
    // ("Dokument" when nothing remains) plus Extension; when that name is
    // taken, the first free one with " (n)" before the extension. Returns its
    // path with the file open for writing in File, or empty when no file
    // could be created.
    static QString CreateAttachmentFile(const QString& folder, const QString& subject, const QString& extension,
                                        QFile& file);

    QString MailAddress;
    QString HelpFile;
    int HelpContext = 0;

    QTextEdit* RichEdit1;
    QPushButton* btMailTo;
    QPushButton* btTisk;
    QPushButton* btUlozit;
    QPushButton* btZavrit;

    void FormKeyDown(QKeyEvent* event) override;

protected:
    void LoadFormSettings() override {}
    void SaveFormSettings() override {}
    void closeEvent(QCloseEvent* event) override;

private:
    void SetPlainContent(QString text);
    bool m_richContent = false;
    bool m_closed = false;
};

// Shows the content of FileName in the viewer, modally, under Caption. The
// window is created, set up and filled under the wait cursor; a file that
// cannot be read raises EInOutError before the window is shown (the window
// is freed, the wait cursor restored).
void ShowRtfFile(const QString& caption, const QString& fileName, const QString& helpFile, int helpContext,
                 const QString& mailTo);
// The same for a text held in memory (RTF, HTML or plain text); the help
// context is set even without a help file.
void ShowRtfText(const QString& caption, const QString& text, const QString& helpFile, int helpContext,
                 const QString& mailTo);

}  // namespace pelorn::shell
