#pragma once

#include "data/QBoLogon.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pelorn::admin {

// The logon window: the login name (offered with the proposed one) and the
// password, with the buttons OK and "&Storno". Modal; the password edit
// never shows its text, and the text is wiped from the edit as soon as it
// has been read.
class TfmLogon : public QDialog {
    Q_OBJECT
public:
    explicit TfmLogon(QWidget* parent = nullptr);
    ~TfmLogon() override;

    // Prepares one attempt: the login name edit holds ProposedName (selected,
    // so that typing replaces it) and has the focus, the password edit is
    // empty; from the second attempt on the attempt is named in the window.
    void Prepare(const QString& proposedName, int attempt);
    // The login name as typed, without surrounding spaces.
    QString UserName() const;
    // Hands the password over and empties the edit.
    QString TakePassword();

    QLineEdit* feUser() const { return m_feUser; }
    QLineEdit* fePassword() const { return m_fePassword; }
    QPushButton* btOk() const { return m_btOk; }
    QPushButton* btStorno() const { return m_btStorno; }
    QLabel* laAttempt() const { return m_laAttempt; }

protected:
    void done(int result) override;

private:
    QLineEdit* m_feUser = nullptr;
    QLineEdit* m_fePassword = nullptr;
    QPushButton* m_btOk = nullptr;
    QPushButton* m_btStorno = nullptr;
    QLabel* m_laAttempt = nullptr;
};

// The logon's prompt that asks through TfmLogon, one modal window per attempt.
class TLogonWindowPrompt : public data::TLogonPrompt {
public:
    // Parent: the window the logon window is modal to (may be null).
    explicit TLogonWindowPrompt(QWidget* parent = nullptr) : m_parent(parent) {}
    bool Ask(const QString& proposedName, int attempt, QString& userName, QString& password) override;

private:
    QWidget* m_parent;  // not owned
};

// Logs a user on through the logon window: installs a TLogonWindowPrompt
// for the duration (the prompt installed before is put back afterwards)
// and runs the logon core (data::LogOnUser). Answers whether a user is
// logged on.
bool LogOnUser(int mode, const QString& proposedUserName, QWidget* parent = nullptr);

}  // namespace pelorn::admin
