#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace pelorn::data {
class TBoUser;
}

namespace pelorn::company {

// The password dialog "Změna hesla": the old password (only when the user
// changes his own), the new one and its confirmation, "&OK" and "&Storno".
// The edits never show their text, and the texts are wiped when the dialog
// closes. OK runs the check through the user's rules and stays open with the
// reason in the error box when it fails.
class TfmZmenaHesla : public QDialog {
    Q_OBJECT
public:
    // Own: the user changes his own stored password (the old one is asked
    // and checked against the stored row, and the new one is stored at
    // once); otherwise a new password is set on User, stored with it later.
    TfmZmenaHesla(data::TBoUser* user, bool own, QWidget* parent = nullptr);
    ~TfmZmenaHesla() override;

    QLineEdit* feStare;
    QLineEdit* feNove;
    QLineEdit* feNove2;
    QPushButton* btOK;
    QPushButton* btStorno;

    void accept() override;

protected:
    void done(int result) override;

private:
    data::TBoUser* m_user;  // not owned
    bool m_own;
};

// The logged-on user changes his own password; true when it was changed.
bool ChangeOwnPassword(QWidget* parent = nullptr);
// A new password for User (typed twice), kept on the object until it is
// stored; true when one was set.
bool AskNewPassword(data::TBoUser& user, QWidget* parent = nullptr);

}  // namespace pelorn::company
