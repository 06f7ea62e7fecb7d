/*
 * Implements the users manager window: a list of users with actions to create, copy, delete and
 * edit them. New, copy and properties each prepare a temporary user object and pass it to
 * EditUser, which runs the properties dialog and, once the user is stored, reloads the list and
 * selects him. Deleting goes straight through CurrentUser. Buttons are enabled by the rights of
 * the user at work, and the new, copy and delete actions check those rights again before acting.
 */
#include "company/forms/QFUzivatele.h"

#include "company/forms/QFUzivVlast.h"
#include "company/forms/QFZmenaHesla.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbUser.h"
#include "data/QboAccessRights.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/DataSetTypes.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include <memory>

namespace pelorn::company {

// A QPointer turns null by itself when the window is destroyed, so testing it is enough to tell
// whether the manager is open.
QPointer<TfmUzivatele> fmUzivatele;

namespace {

bool SomeoneLoggedOn() { return data::CurrentUser && data::CurrentUser->LoggedOn(); }

bool MayManage(int rightId) { return SomeoneLoggedOn() && data::CurrentUser->MayManageUsers(rightId); }

// Empty when the user at work may use the function, else the refusal.
QString Refusal(int rightId)
{
    // With nobody logged on there is no user object to ask, so the static text for the right is
    // used; it must not be empty, as callers take an empty text as permission.
    return SomeoneLoggedOn() ? data::CurrentUser->ManageUsersRefusal(rightId)
                             : data::TBoUser::RefusalText(rightId, data::EntitySpravceUzivatelu);
}

}  // namespace

TfmUzivatele::TfmUzivatele(QWidget* parent) : TfmAbsSpravce(parent)
{
    setObjectName(QStringLiteral("fmUzivatele"));
    SetCaptionText(QStringLiteral("Uživatelé"));
    Label1->setText(QStringLiteral("&Uživatelé:"));
    btNovy->setText(QStringLiteral("&Nový ..."));
    btPouzit->setText(QStringLiteral("Změnit &heslo ..."));
}

TfmUzivatele::~TfmUzivatele() = default;

void TfmUzivatele::InitAccessEntity() { m_accessEntity = data::FindAccessEntity(data::EntitySpravceUzivatelu); }

void TfmUzivatele::InitList()
{
    ReloadList();
    UpdateButtons();
}

// Leaves the list empty when the user tables are not open. It does not restore the earlier
// selection; callers that need it use SelectId afterwards.
void TfmUzivatele::ReloadList()
{
    lbSeznam->clear();
    if (!data::DbUsers || !data::DbUser)
        return;
    data::TBoUsers users(data::DbUsers, data::DbUser);
    users.LoadAll();
    QList<QPair<QString, int>> names = users.FillNameList();
    // Order by ID, not by name: the pairs (Jana, 3) and (Admin, 1) are listed as Admin, Jana.
    std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& [name, id] : names)
        AddItem(name, id);
    if (lbSeznam->count() > 0 && lbSeznam->currentRow() < 0)
        lbSeznam->setCurrentRow(0);
}

// The base class selects by its remembered ID, so that is set first; the buttons depend on the
// selection and come last.
void TfmUzivatele::SelectId(int id)
{
    SetRememberedId(id);
    SelectRememberedId();
    UpdateButtons();
}

void TfmUzivatele::RefreshData()
{
    // Read before ReloadList, which clears the list and the selection with it.
    const int id = GetSelectedId();
    ReloadList();
    SelectId(id);
}

void TfmUzivatele::UpdateButtons()
{
    const int id = GetSelectedId();
    btNovy->setEnabled(MayManage(data::RightZalozit));
    btZkopirovat->setEnabled(id > 0 && MayManage(data::RightZalozit));
    btSmazat->setEnabled(id > 0 && SomeoneLoggedOn() && data::CurrentUser->DeleteUserRefusal(id).isEmpty());
    // Needs only a selected user, because EditUser opens the dialog read-only when changes are
    // refused.
    btVlastnosti->setEnabled(id > 0);
    btPouzit->setEnabled(SomeoneLoggedOn() && data::CurrentUser->ID() > 0);
}

bool TfmUzivatele::EditUser(data::TBoUser& user)
{
    const bool readOnly = !SomeoneLoggedOn() || !data::CurrentUser->ChangeUserRefusal(user).isEmpty();
    if (!ShowUzivVlast(user, nullptr, readOnly, this))
        return false;
    // The user at work who changed himself works on with what was stored.
    if (SomeoneLoggedOn() && user.ID() == data::CurrentUser->ID()) {
        // The dialog edited a separate object, so CurrentUser must be loaded again to get the new
        // names and rights. This precedes SelectId, whose button update asks CurrentUser.
        data::CurrentUser->Load();
        data::CurrentUser->DoChange();
    }
    ReloadList();
    SelectId(user.ID());
    return true;
}

void TfmUzivatele::DoNew()
{
    if (const QString refusal = Refusal(data::RightZalozit); !refusal.isEmpty()) {
        MsgBoxError(QString(), refusal);
        return;
    }
    data::TBoUser user(data::DbUser);
    user.GrantDefaultsB(data::FirmaAll);
    EditUser(user);
}

// Loads the selected user only as a source; the dialog edits a second, new object, so the selected
// user himself is not changed.
void TfmUzivatele::DoCopy()
{
    const int id = GetSelectedId();
    if (id <= 0)
        return;
    if (const QString refusal = Refusal(data::RightZalozit); !refusal.isEmpty()) {
        MsgBoxError(QString(), refusal);
        return;
    }
    data::TBoUser source(data::DbUser);
    source.SetID(id);
    source.Load();
    data::TBoUser user(data::DbUser);
    user.CopyAccessFrom(source);
    EditUser(user);
}

void TfmUzivatele::DoDelete()
{
    const int id = GetSelectedId();
    if (id <= 0 || !SomeoneLoggedOn())
        return;
    // Taken while the user is still in the list, for the question below.
    const QString name = GetSelectedName();
    if (const QString refusal = data::CurrentUser->DeleteUserRefusal(id); !refusal.isEmpty()) {
        MsgBoxError(QString(), refusal);
        return;
    }
    // MB_DEFBUTTON2 makes No the default, so pressing Enter does not delete.
    if (MsgBoxQuestion(QString(), QStringLiteral("Smazat uživatele %1?").arg(name), MB_YESNO | MB_DEFBUTTON2) != IDYES)
        return;
    if (const QString error = data::CurrentUser->DeleteUser(id); !error.isEmpty()) {
        MsgBoxError(QString(), error);
        return;
    }
    ReloadList();
    UpdateButtons();
}

void TfmUzivatele::DoProperties()
{
    const int id = GetSelectedId();
    if (id <= 0)
        return;
    data::TBoUser user(data::DbUser);
    user.SetID(id);
    user.Load();
    // An empty login name after Load is taken as a user who is no longer stored, for example
    // deleted elsewhere while this list was open. The list is then refreshed instead of editing an
    // empty object.
    if (user.UserName().isEmpty()) {
        MsgBoxError(QString(), QStringLiteral("Uživatel již neexistuje."));
        RefreshData();
        return;
    }
    EditUser(user);
}

void TfmUzivatele::DoUse() { ChangeOwnPassword(this); }

bool ShowUzivateleForm()
{
    if (fmUzivatele) {
        fmUzivatele->ShowAndActivate();
        return true;
    }
    try {
        fmUzivatele = shell::CreateForm<TfmUzivatele>();
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    }
    return false;
}

shell::TfmAbs* FindUzivateleForm(const QString& className, bool open)
{
    if (className != shell::FormClassName(&TfmUzivatele::staticMetaObject))
        return nullptr;
    if (!fmUzivatele && open)
        ShowUzivateleForm();
    // Still null when the window is closed and open is false, or when its creation was refused.
    return fmUzivatele;
}

void RefreshUzivateleForm()
{
    if (fmUzivatele)
        fmUzivatele->RefreshData();
}

}  // namespace pelorn::company
