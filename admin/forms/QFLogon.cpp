/*
 * Asks for a login name and password in a modal window and passes them to the logon core.
 * LogOnUser installs a prompt object for the length of one logon; the core calls its Ask, which
 * builds a fresh window for the attempt, runs it and copies the entries out after OK. The password
 * stays in the edit only until it is taken, the window is cancelled or the window is destroyed.
 */
#include "admin/forms/QFLogon.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelorn::admin {

TfmLogon::TfmLogon(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmLogon"));
    setWindowTitle(QStringLiteral("Přihlášení uživatele"));
    setModal(true);

    m_feUser = new QLineEdit(this);
    m_feUser->setObjectName(QStringLiteral("feUser"));
    m_feUser->setMaxLength(50);
    m_fePassword = new QLineEdit(this);
    m_fePassword->setObjectName(QStringLiteral("fePassword"));
    m_fePassword->setEchoMode(QLineEdit::Password);
    m_fePassword->setMaxLength(128);
    m_laAttempt = new QLabel(this);
    m_laAttempt->setObjectName(QStringLiteral("laAttempt"));
    m_laAttempt->setVisible(false);

    auto* form = new QFormLayout;
    auto* laUser = new QLabel(QStringLiteral("&Uživatel:"), this);
    laUser->setBuddy(m_feUser);
    auto* laPassword = new QLabel(QStringLiteral("&Heslo:"), this);
    laPassword->setBuddy(m_fePassword);
    form->addRow(laUser, m_feUser);
    form->addRow(laPassword, m_fePassword);

    auto* buttons = new QDialogButtonBox(this);
    // The roles decide which signal of the button box a click raises: AcceptRole leads to accept
    // and RejectRole to reject.
    m_btOk = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    m_btOk->setObjectName(QStringLiteral("btOk"));
    m_btOk->setDefault(true);
    m_btStorno = buttons->addButton(QStringLiteral("&Storno"), QDialogButtonBox::RejectRole);
    m_btStorno->setObjectName(QStringLiteral("btStorno"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_laAttempt);
    layout->addWidget(buttons);
    setMinimumWidth(320);
}

TfmLogon::~TfmLogon()
{
    // The password never outlives the window, whatever ended it.
    TakePassword();
}

void TfmLogon::Prepare(const QString& proposedName, int attempt)
{
    m_feUser->setText(proposedName);
    m_feUser->selectAll();
    m_fePassword->clear();
    m_laAttempt->setVisible(attempt > 1);
    m_laAttempt->setText(QStringLiteral("Pokus %1 z %2").arg(attempt).arg(data::kLogonAttempts));
    // With a name offered the password is what remains to be typed.
    if (proposedName.isEmpty())
        m_feUser->setFocus();
    else
        m_fePassword->setFocus();
}

QString TfmLogon::UserName() const { return m_feUser->text().trimmed(); }

// The text is copied before the edit is cleared, so a second call returns an empty string. The
// destructor calls it just for the clearing.
QString TfmLogon::TakePassword()
{
    QString password = m_fePassword->text();
    m_fePassword->clear();
    return password;
}

// Both accept and reject end here, so this one place covers the Storno button and the Esc key.
// After OK the text has to stay, because Ask reads it once exec has returned.
void TfmLogon::done(int result)
{
    // A cancelled logon keeps no password in the edit.
    if (result != QDialog::Accepted)
        m_fePassword->clear();
    QDialog::done(result);
}

bool TLogonWindowPrompt::Ask(const QString& proposedName, int attempt, QString& userName, QString& password)
{
    TfmLogon form(m_parent);
    form.Prepare(proposedName, attempt);
    // On a cancelled window the caller's userName and password are left unchanged.
    if (form.exec() != QDialog::Accepted)
        return false;
    userName = form.UserName();
    password = form.TakePassword();
    return true;
}

bool LogOnUser(int mode, const QString& proposedUserName, QWidget* parent)
{
    TLogonWindowPrompt prompt(parent);
    data::TLogonPrompt* previous = data::SetLogonPrompt(&prompt);
    // Puts the previous prompt back on every way out, an exception included. It is declared after
    // prompt and so destroyed before it, which means the core does not keep a pointer to a prompt
    // that is gone.
    struct Restore {
        data::TLogonPrompt* previous;
        ~Restore() { data::SetLogonPrompt(previous); }
    } restore{previous};
    // The qualified name calls the logon core; the function here has the same name.
    return data::LogOnUser(mode, proposedUserName);
}

}  // namespace pelorn::admin
