#include "data/QBoLogon.h"

#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbUser.h"
#include "foundation/FErrors.h"
#include "foundation/FMsgBoxes.h"

#include <memory>

namespace pelorn::data {

namespace {

TLogonPrompt* g_prompt = nullptr;  // not owned

void RequireGlobals()
{
    if (!DbUser || !DbUsers)
        throw EAssertionFailed(QStringLiteral("QBoLogon: chybi globalni objekty dat"));
}

// The password text is overwritten before it is released, so that it does
// not linger in freed memory longer than the check needs.
void Wipe(QString& text)
{
    text.fill(QChar(u'\0'));
    text.clear();
}

bool CurrentLoggedOn() { return CurrentUser && CurrentUser->LoggedOn(); }

}  // namespace

TLogonPrompt* SetLogonPrompt(TLogonPrompt* prompt)
{
    TLogonPrompt* previous = g_prompt;
    g_prompt = prompt;
    return previous;
}

TLogonPrompt* LogonPrompt() { return g_prompt; }

QString LogonWrongText() { return QStringLiteral("Neplatné jméno uživatele nebo heslo."); }

QString LogonGivenUpText()
{
    return QStringLiteral("Přihlášení se nezdařilo: třikrát bylo zadáno neplatné jméno uživatele nebo heslo.");
}

bool LogonRequired()
{
    RequireGlobals();
    return !CanSkipLogon(*DbUser, *DbUsers);
}

bool LogOnUser(int mode, const QString& proposedUserName)
{
    RequireGlobals();
    if (!LogonRequired()) {
        auto admin = std::make_unique<TBoUser>(DbUser);
        admin->SetID(1);
        admin->Load();
        ReplaceCurrentUser(std::move(admin));
        return CurrentLoggedOn();
    }
    if (!g_prompt)
        throw EAssertionFailed(QStringLiteral("QBoLogon: neni nastaveno okno prihlaseni"));
    if (AdministratorPasswordVanished(*DbUser, *DbUsers))
        MsgBoxWarning(QString(), AdministratorPasswordVanishedText());

    QString proposed = proposedUserName;
    if (mode != kLogonProposedUser || proposed.isEmpty())
        proposed = (PrgParam && !PrgParam->LastUser().isEmpty()) ? PrgParam->LastUser() : proposedUserName;

    for (int attempt = 1; attempt <= kLogonAttempts; ++attempt) {
        QString userName;
        QString password;
        if (!g_prompt->Ask(proposed, attempt, userName, password)) {
            Wipe(password);
            return CurrentLoggedOn();
        }
        auto user = std::make_unique<TBoUser>(DbUser);
        user->SetUserName(userName);
        const bool passed = !userName.isEmpty() && user->LoadByUserName() && user->CheckPassword(password);
        Wipe(password);
        if (passed) {
            ReplaceCurrentUser(std::move(user));
            return CurrentLoggedOn();
        }
        proposed = userName;
        MsgBoxError(QString(), attempt < kLogonAttempts ? LogonWrongText() : LogonGivenUpText());
    }
    return CurrentLoggedOn();
}

}  // namespace pelorn::data
