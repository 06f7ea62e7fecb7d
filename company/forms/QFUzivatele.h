#pragma once

#include "framework/QFAbsSpravce.h"

#include <QPointer>

namespace pelorn::data {
class TBoUser;
}

namespace pelorn::company {

// "Uživatelé": the users manager. The list holds every user's login name;
// "&Nová ..." makes a new user with the default rights of a new user
// (GrantDefaultsB), "K&opie ..." a new user with the selected user's
// companies and rights (CopyAccessFrom), "Sm&azat" deletes the selected
// user after a question, "&Vlastnosti ..." opens TfmUzivVlast for him and
// "Změnit &heslo ..." lets the logged-on user change his own password.
//
// The window guards the users manager's entity (7020) itself: new users
// need right 100, changes 102, deleting 103 (the administrator always may),
// and the buttons follow the rights of the user at work; the administrator
// (ID 1) and the logged-on user are never deleted. Without right 102 the
// properties are shown read-only.
class TfmUzivatele : public shell::TfmAbsSpravce {
    Q_OBJECT
public:
    explicit TfmUzivatele(QWidget* parent = nullptr);
    ~TfmUzivatele() override;

    void DoNew() override;
    void DoCopy() override;
    void DoDelete() override;
    void DoProperties() override;
    void DoUse() override;
    void UpdateButtons() override;
    void ReloadList() override;
    void InitList() override;
    void InitAccessEntity() override;
    // Reloads the list, keeping the selected user selected.
    void RefreshData() override;

private:
    // Runs the properties dialog on User; true when it was stored, and then
    // the list is reloaded with the user selected.
    bool EditUser(data::TBoUser& user);
    void SelectId(int id);
};

// The one users manager while it is open.
extern QPointer<TfmUzivatele> fmUzivatele;

// Brings the users manager to front or creates it; true when it existed.
// A refusal to create it (its message shown) gives false and no window.
bool ShowUzivateleForm();
// The users manager for a window dispatcher: for the class name
// "TfmUzivatele" the open window, or with Open a new one; null otherwise.
shell::TfmAbs* FindUzivateleForm(const QString& className, bool open);
// Reloads an open users manager (after a switch of the data folder, a
// restore or a conversion); nothing when none is open.
void RefreshUzivateleForm();

}  // namespace pelorn::company
