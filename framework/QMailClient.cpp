/*
 * Passes a message to the user's mail program and reports how far it got. The recipient and the
 * attachments are checked before anything is started; then xdg-email is tried, and after it a
 * mailto: address, which carries no attachments here. Both ways out go through a replaceable pair
 * of functions, with the real ones used where none is installed. Success means that the other
 * program took the message over, not that it was sent.
 */
#include "framework/QMailClient.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace pelorn::shell {

namespace {

bool RealStartDetached(const QString& program, const QStringList& arguments)
{
    // Looking the program up first lets a missing one return false, which sends HandMailToClient
    // on to the mailto: way.
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return false;
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    // The detached program gets an empty input instead of sharing this process's.
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached();
}

bool RealOpenUrl(const QUrl& url) { return QDesktopServices::openUrl(url); }

TMailDesktop& InstalledDesktop()
{
    static TMailDesktop desktop;
    return desktop;
}

bool StartDetached(const QString& program, const QStringList& arguments)
{
    const TMailDesktop& desktop = InstalledDesktop();
    // Each function falls back on its own, so a replacement may set just one of them.
    return desktop.StartDetached ? desktop.StartDetached(program, arguments) : RealStartDetached(program, arguments);
}

bool OpenUrl(const QUrl& url)
{
    const TMailDesktop& desktop = InstalledDesktop();
    return desktop.OpenUrl ? desktop.OpenUrl(url) : RealOpenUrl(url);
}

QString AbsolutePath(const QString& file) { return QDir::cleanPath(QFileInfo(file).absoluteFilePath()); }

}  // namespace

QString SupportMailAddress() { return QStringLiteral("podpora@pelorn.cz"); }

TMailDesktop SetMailDesktop(TMailDesktop desktop)
{
    // Returning the old pair lets the caller put it back later; the moved-from object is
    // overwritten at once.
    TMailDesktop previous = std::move(InstalledDesktop());
    InstalledDesktop() = std::move(desktop);
    return previous;
}

// A check of form, not of existence: "jan@firma" passes. An empty address fails, so callers that
// allow one must test for it first.
bool IsPlainMailAddress(const QString& address)
{
    // xdg-email gets the address as a bare argument and would take a leading "-" for an option.
    if (address.startsWith(QLatin1Char('-')))
        return false;
    const qsizetype at = address.indexOf(QLatin1Char('@'));
    // Refuses a missing "@", one at either end, and a second one.
    if (at <= 0 || at == address.size() - 1 || address.indexOf(QLatin1Char('@'), at + 1) >= 0)
        return false;
    for (const QChar c : address) {
        // "?", "&", "#" and "%" have a meaning of their own in a mailto: address, and a comma
        // separates recipients.
        if (c.isSpace() || c.category() == QChar::Other_Control || c == QLatin1Char('?') || c == QLatin1Char('&') ||
            c == QLatin1Char('#') || c == QLatin1Char('%') || c == QLatin1Char(','))
            return false;
    }
    return true;
}

QStringList XdgEmailArgs(const TMailMessage& message)
{
    // "--utf8": the texts that follow are UTF-8, whatever the locale says.
    QStringList arguments{QStringLiteral("--utf8")};
    if (!message.Subject.isEmpty())
        arguments << QStringLiteral("--subject") << message.Subject;
    if (!message.Body.isEmpty())
        arguments << QStringLiteral("--body") << message.Body;
    for (const QString& file : message.Attachments)
        arguments << QStringLiteral("--attach") << AbsolutePath(file);
    // An empty address is left for the user to fill in.
    if (!message.Address.isEmpty())
        arguments << message.Address;
    return arguments;
}

// The parts are encoded one by one, so that an "&" inside a subject does not start a new field: "A
// & B" becomes "A%20%26%20B". Attachments are left out.
QUrl MailtoAddress(const TMailMessage& message)
{
    QByteArray text = "mailto:" + QUrl::toPercentEncoding(message.Address, "@");
    QByteArrayList query;
    if (!message.Subject.isEmpty())
        query << "subject=" + QUrl::toPercentEncoding(message.Subject);
    if (!message.Body.isEmpty())
        query << "body=" + QUrl::toPercentEncoding(message.Body);
    if (!query.isEmpty())
        text += "?" + query.join('&');
    // The text is already encoded, so it is parsed as it stands, with no repairs.
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

TMailHandOver HandMailToClient(const TMailMessage& message, QString& messageText)
{
    // Cleared first, so that a text left afterwards belongs to this call; plain success leaves it
    // empty.
    messageText.clear();
    if (!message.Address.isEmpty() && !IsPlainMailAddress(message.Address)) {
        messageText = QStringLiteral("Adresa příjemce „%1“ není platná e-mailová adresa.").arg(message.Address);
        return TMailHandOver::Failed;
    }
    QStringList files;
    for (const QString& file : message.Attachments) {
        // A directory is refused too. One bad file stops the whole message before any program is
        // started.
        if (!QFileInfo(file).isFile()) {
            messageText = QStringLiteral("Příloha %1 neexistuje.").arg(file);
            return TMailHandOver::Failed;
        }
        files << AbsolutePath(file);
    }
    if (StartDetached(QStringLiteral("xdg-email"), XdgEmailArgs(message)))
        return TMailHandOver::Handed;
    if (OpenUrl(MailtoAddress(message))) {
        // With attachments the hand-over is partial, and the text lists the full paths for the
        // user to attach by hand.
        if (files.isEmpty())
            return TMailHandOver::Handed;
        messageText = QStringLiteral(
                          "Poštovní program dostal zprávu bez přílohy, protože v systému chybí program "
                          "xdg-email, který přílohy předává. Připojte ke zprávě ručně soubor:\n%1")
                          .arg(files.join(QLatin1Char('\n')));
        return TMailHandOver::HandedWithoutAttachments;
    }
    messageText = QStringLiteral(
        "Zprávu nelze předat poštovnímu programu: v systému není program xdg-email "
        "a žádný program neotevírá adresy mailto:.");
    return TMailHandOver::Failed;
}

}  // namespace pelorn::shell
