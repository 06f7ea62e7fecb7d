/*
 * Asks for a password in one dialog with two modes: the logged-on user changing his own, or a new
 * one being set on a given user object. ChangeOwnPassword and AskNewPassword pick the mode and run
 * the dialog, accept leaves the checking to the user object, and done empties the edits on
 * closing.
 */
#include "company/forms/QFZmenaHesla.h"

#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/FMsgBoxes.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace pelorn::company {

namespace {

QLineEdit* PasswordEdit(QWidget* parent, const char* name)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

void Wipe(QLineEdit* edit)
{
    // The edit's own buffer is overwritten before it is released.
    edit->setText(QString(edit->text().size(), QChar(u'\0')));
    edit->clear();
}

}  // namespace

TfmZmenaHesla::TfmZmenaHesla(data::TBoUser* user, bool own, QWidget* parent) : QDialog(parent), m_user(user), m_own(own)
{
    setObjectName(QStringLiteral("fmZmenaHesla"));
    setWindowTitle(QStringLiteral("Změna hesla"));
    setModal(true);
    // All three edits are created in both modes, because accept or done uses them; without own,
    // feStare is merely hidden.
    feStare = PasswordEdit(this, "feStare");
    feNove = PasswordEdit(this, "feNove");
    feNove2 = PasswordEdit(this, "feNove2");
    auto* form = new QFormLayout;
    auto* userLabel = new QLabel(user ? user->UserName() : QString(), this);
    userLabel->setObjectName(QStringLiteral("laUzivatel"));
    form->addRow(QStringLiteral("Uživatel:"), userLabel);
    if (own)
        form->addRow(QStringLiteral("&Původní heslo:"), feStare);
    else
        feStare->hide();
    form->addRow(QStringLiteral("&Nové heslo:"), feNove);
    form->addRow(QStringLiteral("Nové heslo &znovu:"), feNove2);
    auto* buttons = new QDialogButtonBox(this);
    btOK = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    btStorno = buttons->addButton(QStringLiteral("&Storno"), QDialogButtonBox::RejectRole);
    btOK->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    (own ? feStare : feNove)->setFocus();
}

TfmZmenaHesla::~TfmZmenaHesla() = default;

// The user object returns an empty text on success. On an error the dialog stays open with the
// typed texts kept, so they can be corrected.
void TfmZmenaHesla::accept()
{
    if (!m_user)
        return;
    const QString error = m_own ? m_user->ChangeOwnPassword(feStare->text(), feNove->text(), feNove2->text())
                                : m_user->SetPasswordConfirmed(feNove->text(), feNove2->text());
    if (!error.isEmpty()) {
        MsgBoxError(QString(), error);
        return;
    }
    QDialog::accept();
}

// Both accept and reject end here, so the edits are emptied whichever way the dialog closes. On OK
// this runs after accept has read the texts; emptying them earlier would pass empty passwords to
// the check.
void TfmZmenaHesla::done(int result)
{
    Wipe(feStare);
    Wipe(feNove);
    Wipe(feNove2);
    QDialog::done(result);
}

bool ChangeOwnPassword(QWidget* parent)
{
    // With nobody logged on there is no password to change, so false is returned without opening
    // the dialog.
    if (!data::CurrentUser || !data::CurrentUser->LoggedOn())
        return false;
    TfmZmenaHesla dialog(data::CurrentUser, true, parent);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    MsgBoxInfo(QString(), QStringLiteral("Heslo bylo změněno."));
    return true;
}

bool AskNewPassword(data::TBoUser& user, QWidget* parent)
{
    TfmZmenaHesla dialog(&user, false, parent);
    // No message is shown on success, since the password is so far only set on the object and the
    // caller still has to store it.
    return dialog.exec() == QDialog::Accepted;
}

}  // namespace pelorn::company
