#pragma once

#include <QString>

// The logon rules: whether a logon is needed, the check of the name and
// password, three attempts, and the swap of the current user. The asking
// itself is a TLogonPrompt that the window layer installs (the logon window);
// this layer never shows a window of its own, only message boxes.
namespace pelorn::data {

// Asks the user for a login name and a password.
class TLogonPrompt {
public:
    virtual ~TLogonPrompt() = default;
    // One attempt (1, 2, 3) with the login name to offer; false when the
    // user cancelled. The password is handed back only for the check.
    virtual bool Ask(const QString& proposedName, int attempt, QString& userName, QString& password) = 0;
};

// Installs the prompt every logon uses from now on (not owned; null: none).
// Returns the one installed before.
TLogonPrompt* SetLogonPrompt(TLogonPrompt* prompt);
TLogonPrompt* LogonPrompt();

// How many wrong answers a logon takes before it gives up.
inline constexpr int kLogonAttempts = 3;

// The logon modes: the ordinary logon offers the last user's login name;
// with a proposed user it offers the given name (the restore offers "Správce").
inline constexpr int kLogonOrdinary = 0;
inline constexpr int kLogonProposedUser = 1;

// The messages of the logon.
QString LogonWrongText();    // after a wrong name or password, attempts left
QString LogonGivenUpText();  // after the last wrong attempt

// True when the logon must ask: anything but the built-in administrator
// alone without a password.
bool LogonRequired();

// Logs a user on as the current user (CurrentUser). Without a required logon
// the administrator (ID 1) is logged on without asking. Otherwise the prompt
// is asked up to kLogonAttempts times: the user is loaded by the login name
// given and the password checked (a row that failed its signature never
// passes); the first match logs the previous current user off, installs the
// new user object and logs it on (ReplaceCurrentUser). A wrong answer shows
// LogonWrongText in the error box while attempts remain, the last one
// LogonGivenUpText. A cancel or the given-up logon leaves the current user as
// it was. The result is whether the current user is logged on afterwards.
// Asserts that the data-layer globals exist and that a prompt is installed
// when one is needed.
bool LogOnUser(int mode, const QString& proposedUserName);

}  // namespace pelorn::data
