/*
 * Runs other programs with QProcess in two ways: awaited, where the caller gets exit code and
 * error text, and detached, where success means only that the program was started. The desktop
 * tasks (display settings, web pages, mail) are built on the detached way and pass arguments as
 * lists, so no shell splits or expands them. Web and mail addresses are first turned into encoded
 * URLs, then handed to the xdg tools. Some functions report a failure in a message box, others
 * return it as text, so a caller has to know which kind it uses before adding a message of its
 * own.
 */
#include "foundation/FExtPrograms.h"

#include "foundation/FFileUtils.h"
#include "foundation/FMsgBoxes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTextStream>

namespace pelorn {

namespace {

// The command as a user reads it: arguments with blanks or quotes in quotes.
QString CommandText(const QString& program, const QStringList& arguments)
{
    QStringList parts;
    for (const QString& part : QStringList(program) + arguments) {
        // An empty argument is quoted too, otherwise it would vanish from the joined text. For
        // example, "DUdoz" with the argument "my data" reads: DUdoz "my data". The result is meant
        // for messages; the processes get the unquoted list.
        if (part.isEmpty() || part.contains(QRegularExpression(QStringLiteral("[\\s\"']"))))
            parts << QLatin1Char('"') + QString(part).replace(QLatin1Char('"'), QStringLiteral("\\\"")) +
                         QLatin1Char('"');
        else
            parts << part;
    }
    return parts.join(QLatin1Char(' '));
}

// Looks the program up on the search path first, so a missing one gives false before a process is
// set up. True says nothing about what the program does afterwards; it keeps running when the
// local QProcess object is destroyed.
bool StartDetached(const QString& program, const QStringList& arguments)
{
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return false;
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    return process.startDetached();
}

// Whether an address is fit for the recipient of a mailto: address: no
// blanks or control characters, no query delimiters, no leading "-".
bool PlainAddress(const QString& address)
{
    // A leading "-" could be taken for an option by a command-line program. An empty address
    // passes these tests, because there is no character to refuse.
    if (address.startsWith(QLatin1Char('-')))
        return false;
    for (const QChar c : address)
        if (c.isSpace() || c.category() == QChar::Other_Control || c == QLatin1Char('?') || c == QLatin1Char('&') ||
            c == QLatin1Char('#'))
            return false;
    return true;
}

// Standard output of a short helper program; empty on any failure.
QString HelperOutput(const QString& program, const QStringList& arguments)
{
    // Blocks the caller: up to 5 s for the start and 5 s for the run, plus 1 s after a kill. It
    // therefore suits only helpers that answer quickly and need no input.
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return QString();
    QProcess process;
    process.setProgram(path);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(5000))
        return QString();
    if (!process.waitForFinished(5000)) {
        process.kill();
        // Gives the killed process time to end before its QProcess object is destroyed.
        process.waitForFinished(1000);
        return QString();
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QString();
    // Trimming removes the line end after the answer, which would otherwise become part of a file
    // name in GetMailClientPath.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

}  // namespace

// Blocks without handling events until the program ends or the time is up. A negative timeoutMs
// waits without limit; the time counts from the successful start. Started, Finished and Crashed
// tell how far the run got, and ErrorText is filled for a failed start, a timeout, a crash and a
// non-zero exit code.
TRunResult RunProgramAndWait(const QString& program, const QStringList& arguments, const QString& workDir,
                             int timeoutMs)
{
    TRunResult result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    // The program's output goes straight to this program's own output channels, so there is
    // nothing to collect here.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1)) {
        result.ErrorText = process.errorString();
        return result;
    }
    result.Started = true;
    if (!process.waitForFinished(timeoutMs < 0 ? -1 : timeoutMs)) {
        process.kill();
        // kill only requests the end; waiting for it ensures that the process is gone when the
        // caller continues.
        process.waitForFinished(-1);
        result.ErrorText = QStringLiteral("Program nebyl dokončen v určeném čase.");
        return result;
    }
    result.Finished = true;
    result.Crashed = process.exitStatus() != QProcess::NormalExit;
    // The exit code has no meaning after a crash, so -1 stands in for it.
    result.ExitCode = result.Crashed ? -1 : process.exitCode();
    if (result.Crashed)
        result.ErrorText = QStringLiteral("Program byl předčasně ukončen.");
    else if (result.ExitCode != 0)
        result.ErrorText = QStringLiteral("Program skončil s kódem %1.").arg(result.ExitCode);
    return result;
}

// Like RunProgramAndWait, but keeps the user interface alive by alternating waits of 10 ms with
// event handling, and collects the program's error output. Event handlers run inside this call, so
// callers must expect their own slots to be entered before it returns. An empty keepWaiting means
// that only the timeout can stop the program.
TRunOutput RunProgramResponsive(const QString& program, const QStringList& arguments, const QString& workDir,
                                int timeoutMs, const std::function<bool()>& keepWaiting)
{
    TRunOutput result;
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    if (!workDir.isEmpty())
        process.setWorkingDirectory(workDir);
    process.setProcessChannelMode(QProcess::SeparateChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    // Standard output is discarded; only the error channel is piped and kept for the caller.
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start();
    if (!process.waitForStarted(-1)) {
        result.ErrorText = process.errorString();
        return result;
    }
    result.Started = true;
    QElapsedTimer clock;
    clock.start();
    bool stopped = false, late = false;
    // The state is tested again on each pass because the process can also end while events are
    // being handled, and waitForFinished returns false for a process that is no longer running.
    while (process.state() != QProcess::NotRunning) {
        if (process.waitForFinished(10))
            break;
        result.ErrorOutput += QString::fromLocal8Bit(process.readAllStandardError());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        // keepWaiting is asked after the events, so a click on a cancel button handled just before
        // takes effect in the same pass. It is asked before the clock, so a stop by the user wins
        // over a timeout. With timeoutMs 0 the program still gets the first wait of 10 ms.
        if (keepWaiting && !keepWaiting())
            stopped = true;
        else if (timeoutMs >= 0 && clock.elapsed() > timeoutMs)
            late = true;
        if (stopped || late) {
            process.kill();
            process.waitForFinished(-1);
            break;
        }
    }
    // Fetches what arrived after the last read in the loop, including the output of a program that
    // ended within the first wait.
    result.ErrorOutput += QString::fromLocal8Bit(process.readAllStandardError());
    result.ErrorOutput = result.ErrorOutput.trimmed();
    // A stopped or late program returns here with Started set but without Finished or an exit
    // code; the error output gathered so far is kept.
    if (stopped) {
        result.ErrorText = QStringLiteral("Program byl zastaven uživatelem.");
        return result;
    }
    if (late) {
        result.ErrorText = QStringLiteral("Program nebyl dokončen v určeném čase.");
        return result;
    }
    result.Finished = true;
    result.Crashed = process.exitStatus() != QProcess::NormalExit;
    result.ExitCode = result.Crashed ? -1 : process.exitCode();
    if (result.Crashed)
        result.ErrorText = QStringLiteral("Program byl předčasně ukončen.");
    else if (result.ExitCode != 0)
        result.ErrorText = QStringLiteral("Program skončil s kódem %1.").arg(result.ExitCode);
    return result;
}

bool RunDUdozAndWait(const QString& programDir, const QString& workDir, const QString& dataPath, int x, int y,
                     const QString& title)
{
    Q_UNUSED(workDir);
    Q_UNUSED(x);
    Q_UNUSED(y);
    Q_UNUSED(title);
    const QString program = AddBackslash(programDir) + QStringLiteral("DUdoz");
    const QStringList arguments{dataPath};
    // The arguments go to the process as a list; CommandText below builds the readable form only
    // for the message.
    const TRunResult run = RunProgramAndWait(program, arguments);
    if (run.Succeeded())
        return true;
    MsgBoxError(QString(), QStringLiteral("Chyba v provedení programu %1").arg(CommandText(program, arguments)) +
                               QStringLiteral("\n") + run.ErrorText);
    return false;
}

bool ShowDisplaySettings()
{
    // Tried in this order; the first program that starts ends the search, so on a system with
    // several of them the earlier entry wins.
    const QList<QPair<QString, QStringList>> candidates{
        {QStringLiteral("gnome-control-center"), {QStringLiteral("display")}},
        {QStringLiteral("systemsettings"), {QStringLiteral("kcm_kscreen")}},
        {QStringLiteral("xfce4-display-settings"), {}},
        {QStringLiteral("lxqt-config-monitor"), {}},
        {QStringLiteral("arandr"), {}},
    };
    for (const auto& [program, arguments] : candidates)
        if (StartDetached(program, arguments))
            return true;
    MsgBoxError(QString(),
                QStringLiteral("Nastavení obrazovky nelze otevřít: v systému není program pro nastavení obrazovky."));
    return false;
}

QUrl WebPageUrl(const QString& url)
{
    const QString text = url.trimmed();
    if (text.isEmpty())
        return QUrl();
    static const QRegularExpression schemeRe(QStringLiteral("^([A-Za-z][A-Za-z0-9+.\\-]*):(.*)$"),
                                             QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = schemeRe.match(text);
    // "host:8080" is a host with a port, not a scheme.
    const bool hasScheme = m.hasMatch() && !(m.captured(2).size() > 0 && m.captured(2)[0].isDigit());
    QString full = text;
    if (hasScheme) {
        const QString scheme = m.captured(1).toLower();
        if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && scheme != QLatin1String("mailto"))
            return QUrl();
    } else {
        full = QStringLiteral("http://") + text;
    }
    QUrl result(full, QUrl::TolerantMode);
    if (!result.isValid())
        return QUrl();
    // A mailto URL has no host part, so it is exempt from this test.
    if (result.scheme() != QLatin1String("mailto") && result.host().isEmpty())
        return QUrl();
    return result;
}

bool OpenWebPage(const QString& url)
{
    const QUrl address = WebPageUrl(url);
    if (!address.isValid()) {
        MsgBoxError(QString(), QStringLiteral("Adresu %1 nelze otevřít.").arg(url));
        return false;
    }
    // The encoded form is passed on, so blanks and accented letters reach xdg-open as percent
    // codes.
    if (StartDetached(QStringLiteral("xdg-open"), {QString::fromUtf8(address.toEncoded())}))
        return true;
    MsgBoxError(QString(), QStringLiteral("Adresu %1 nelze otevřít: v systému není program xdg-open.").arg(url));
    return false;
}

QUrl MailtoUrl(const QString& address, const QString& subject, const QString& body)
{
    // "@" is left unencoded to keep the address readable to mail programs. Subject and body are
    // encoded before the parts are joined, so their own "&" cannot start a new field: subject
    // "A&B" with body "x" gives "?subject=A%26B&body=x".
    QByteArray text = "mailto:" + QUrl::toPercentEncoding(address, "@");
    QByteArrayList query;
    if (!subject.isEmpty())
        query << "subject=" + QUrl::toPercentEncoding(subject);
    if (!body.isEmpty())
        query << "body=" + QUrl::toPercentEncoding(body);
    if (!query.isEmpty())
        text += "?" + query.join('&');
    // The text is already encoded, so it is parsed as it stands, without tolerant corrections.
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

QStringList XdgEmailArguments(const QString& address, const QString& subject, const QString& body,
                              const QStringList& attachments)
{
    QStringList arguments;
    // Paths are made absolute because the mail program may run with a different current folder.
    for (const QString& file : attachments)
        arguments << QStringLiteral("--attach") << QFileInfo(file).absoluteFilePath();
    arguments << QString::fromUtf8(MailtoUrl(address, subject, body).toEncoded());
    return arguments;
}

// Hands the message to the user's mail program; true means that the helper was started, not that
// the mail was sent. No message box is shown: the reason for false is in errorText, which is empty
// after success.
bool SendMapiMail(const QString& address, const QString& subject, const QString& body, const QStringList& attachments,
                  bool showDialog, QString& errorText)
{
    Q_UNUSED(showDialog);
    errorText.clear();
    if (!PlainAddress(address)) {
        errorText = QStringLiteral("Adresa příjemce %1 není platná e-mailová adresa.").arg(address);
        return false;
    }
    for (const QString& file : attachments) {
        if (!QFileInfo(file).isFile()) {
            errorText = QStringLiteral("Příloha %1 neexistuje.").arg(file);
            return false;
        }
    }
    if (StartDetached(QStringLiteral("xdg-email"), XdgEmailArguments(address, subject, body, attachments)))
        return true;
    // The xdg-open way below carries only a mailto URL without files. Going on would silently lose
    // the attachments, so the call fails and names them instead.
    if (!attachments.isEmpty()) {
        QStringList names;
        for (const QString& file : attachments)
            names << QFileInfo(file).absoluteFilePath();
        errorText = QStringLiteral(
                        "Zprávu s přílohami nelze předat poštovnímu programu, protože v systému "
                        "chybí program xdg-email. Zpráva nebyla odeslána. Přílohy: %1")
                        .arg(names.join(QStringLiteral(", ")));
        return false;
    }
    if (StartDetached(QStringLiteral("xdg-open"), {QString::fromUtf8(MailtoUrl(address, subject, body).toEncoded())}))
        return true;
    errorText =
        QStringLiteral("Zprávu nelze předat poštovnímu programu: v systému není program xdg-email ani xdg-open.");
    return false;
}

// Takes the program from a command line, dropping its arguments. A quoted path may contain blanks:
// "/a b/c" %u gives /a b/c. Without a closing quote the whole rest is taken; an unquoted command
// ends at the first blank, so mail %u gives mail.
QString MailClientPathFromCommand(const QString& command)
{
    const QString text = command.trimmed();
    if (text.startsWith(QLatin1Char('"'))) {
        const qsizetype end = text.indexOf(QLatin1Char('"'), 1);
        return end < 0 ? text.mid(1) : text.mid(1, end - 1);
    }
    const qsizetype blank = text.indexOf(QRegularExpression(QStringLiteral("\\s")));
    return blank < 0 ? text : text.left(blank);
}

// Asks xdg-mime for the desktop entry that handles mailto, then reads the program from its Exec
// line. An empty result means that some step found nothing.
QString GetMailClientPath()
{
    const QString desktopName =
        HelperOutput(QStringLiteral("xdg-mime"),
                     {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/mailto")});
    // The answer must be a bare file name, since it is looked up in the applications folders next.
    if (desktopName.isEmpty() || desktopName.contains(QLatin1Char('/')))
        return QString();
    const QString entry = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopName);
    QFile file(entry);
    if (entry.isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return QString();
    QTextStream in(&file);
    bool inEntry = false;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        // Each group header switches the flag, because other groups, such as extra actions, can
        // have Exec lines of their own.
        if (line.startsWith(QLatin1Char('[')))
            inEntry = line == QLatin1String("[Desktop Entry]");
        else if (inEntry && line.startsWith(QLatin1String("Exec="))) {
            const QString program = MailClientPathFromCommand(line.mid(5));
            if (program.isEmpty())
                return QString();
            // A bare program name is resolved on the search path, which gives an empty string when
            // it is not found there.
            return IsFullPath(program) ? program : QStandardPaths::findExecutable(program);
        }
    }
    return QString();
}

// Unlike StartDetached, passes the name to QProcess without a prior lookup, so a failed start
// yields a system error text. errorText may be null and is left unchanged on success.
bool StartProgramDetached(const QString& program, const QStringList& arguments, QString* errorText)
{
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setStandardInputFile(QProcess::nullDevice());
    if (process.startDetached())
        return true;
    if (errorText)
        *errorText = process.errorString();
    return false;
}

}  // namespace pelorn
