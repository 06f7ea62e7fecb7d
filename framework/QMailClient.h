#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// Handing a message to the desktop's mail program. The program never sends
// mail itself: the user sees every message in his mail program and sends it
// from there.
//
// With xdg-email installed, the message goes to it as an argument vector
// (subject, body, attachments and the address each as arguments of their
// own), never through a shell and never as a URL text put together from the
// parts. Without it, a message without attachments opens as a mailto: address
// whose subject and body are percent-encoded; attachments then cannot be
// passed, and the caller is told which files the user has to attach himself.
// The hand-over starts the mail program and returns at once: the mail program
// reads attached files later, so the caller keeps them.

namespace pelorn::shell {

// The maker's technical support mailbox: the recipient of the support report
// and of a viewer's mail when no recipient was given.
QString SupportMailAddress();

// The parts of the desktop the hand-over uses. Tests put their own in place
// to see what would be started; an empty member means the real one.
struct TMailDesktop {
    // Starts Program (found on the search path) detached with Arguments;
    // false when it is not installed or cannot be started.
    std::function<bool(const QString& program, const QStringList& arguments)> StartDetached;
    // Opens a mailto: address with the desktop's mail program; false on failure.
    std::function<bool(const QUrl& url)> OpenUrl;
};
// Installs Desktop for every later hand-over and returns the one before.
TMailDesktop SetMailDesktop(TMailDesktop desktop);

struct TMailMessage {
    QString Address;
    QString Subject;
    QString Body;
    QStringList Attachments;  // paths of existing files
};

enum class TMailHandOver {
    Handed,                    // the mail program has the whole message
    HandedWithoutAttachments,  // the mail program has the message, the files must be attached by hand
    Failed                     // nothing was handed over
};

// A plain mailbox address: one "@" with text on both sides, no blanks,
// control characters, "?", "&", "#", "%" or "," and no leading "-" (which
// would read as an option).
bool IsPlainMailAddress(const QString& address);

// The arguments for xdg-email: "--utf8", "--subject" and the subject (when
// not empty), "--body" and the body (when not empty), "--attach" and the
// absolute path for every attachment, then the address (none when it is
// empty: the user fills it in).
QStringList XdgEmailArgs(const TMailMessage& message);
// The mailto: address with the subject and body percent-encoded (no
// attachments: a mailto: address cannot carry them).
QUrl MailtoAddress(const TMailMessage& message);

// Hands Message to the mail program (see the file comment). Refuses, with
// Failed and a Czech Message, an address that is neither empty (the user
// fills it in) nor a plain mailbox address, and an attachment that is not an
// existing file. HandedWithoutAttachments
// comes with a Message that names the files the user has to attach; Failed
// with one that says why.
TMailHandOver HandMailToClient(const TMailMessage& message, QString& messageText);

}  // namespace pelorn::shell
