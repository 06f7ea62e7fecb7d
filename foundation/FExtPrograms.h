#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>

// Starting external programs, opening web pages and handing mail to the
// desktop's mail program. Programs are always started with an argument
// vector, never through a shell, and a run counts as successful only when
// the program ended normally with exit code 0.

namespace pelorn {

struct TRunResult {
    bool Started = false;   // the program could be started
    bool Finished = false;  // it ended (normally or by a signal) in time
    bool Crashed = false;   // it ended by a signal
    int ExitCode = -1;      // valid when Finished and not Crashed
    QString ErrorText;      // why it failed, empty on success

    bool Succeeded() const { return Started && Finished && !Crashed && ExitCode == 0; }
};

// Runs Program with Arguments in WorkDir (empty: the current folder) and
// waits for it, without limit when TimeoutMs is negative. A program still
// running after the timeout is killed. Standard input is closed; the output
// channels are those of this process.
TRunResult RunProgramAndWait(const QString& program, const QStringList& arguments, const QString& workDir = QString(),
                             int timeoutMs = -1);

// The same for a program a window waits for: the program's error output is
// kept (ErrorOutput), and while it runs the application's events are
// processed every 10 ms, so the window stays responsive. KeepWaiting, asked
// as often, ends the program when it answers false (ErrorText then says the
// run was stopped).
struct TRunOutput : TRunResult {
    QString ErrorOutput;
};
TRunOutput RunProgramResponsive(const QString& program, const QStringList& arguments, const QString& workDir,
                                int timeoutMs, const std::function<bool()>& keepWaiting = {});
// Runs the conversion program "DUdoz" of ProgramDir on DataPath (one
// argument, exactly as given) and waits for it. True only when it ended
// normally with exit code 0; otherwise the error box shows "Chyba v provedení
// programu %s" with the command and False is returned. WorkDir, X, Y and
// Title (the console window of the original) are accepted and not used.
bool RunDUdozAndWait(const QString& programDir, const QString& workDir, const QString& dataPath, int x, int y,
                     const QString& title);

// The desktop's display settings, started detached. False (after an error
// box) when none of the known settings programs is installed.
bool ShowDisplaySettings();

// The address to open for a text: http, https and mailto addresses are kept
// as they are (the scheme in any case); text without a scheme gets
// "http://"; any other scheme is refused (an invalid QUrl).
QUrl WebPageUrl(const QString& url);
// Opens the address (WebPageUrl) in the desktop's default program. A refused
// address shows "Adresu %s nelze otevřít." in the error box; False then and
// when no opener could be started.
bool OpenWebPage(const QString& url);

// The mailto: address of a message (no attachments).
QUrl MailtoUrl(const QString& address, const QString& subject, const QString& body);
// The arguments handing a message to xdg-email: each attachment as its
// absolute path after "--attach", then the mailto: address.
QStringList XdgEmailArguments(const QString& address, const QString& subject, const QString& body,
                              const QStringList& attachments);

// Hands one message to the desktop's mail program, which shows it to the
// user for sending (ShowDialog is always in effect: a desktop mail program
// never sends unseen). With attachments the message goes through xdg-email;
// where that is not installed, the message is not handed over and ErrorText
// says that attachments cannot be passed and names the files. Without
// attachments a mailto: address is opened when xdg-email is missing.
// False with ErrorText on any failure; a missing attachment is refused.
bool SendMapiMail(const QString& address, const QString& subject, const QString& body, const QStringList& attachments,
                  bool showDialog, QString& errorText);

// The program of a desktop entry's Exec command: the text between the first
// two double quotes when it begins with one, otherwise its first word.
QString MailClientPathFromCommand(const QString& command);
// The executable of the desktop's default mail program (the handler of
// mailto: addresses); empty when it cannot be found.
QString GetMailClientPath();

// Starts Program with Arguments detached, visibly and without a shell, and
// does not wait for it. False with the reason in ErrorText (when given) when
// it could not be started.
bool StartProgramDetached(const QString& program, const QStringList& arguments, QString* errorText = nullptr);

}  // namespace pelorn
