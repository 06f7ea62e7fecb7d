#pragma once

#include "data/Qbo.h"
#include "data/QDb.h"
#include "data/QDbUser.h"
#include "data/QFirmaIdentity.h"

#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace pelorn::dataset {
class TDataSet;
class TRefusal;
}  // namespace pelorn::dataset

namespace pelorn::data {

class TAccessEntity;
class TdbUsers;

// The code of every refusal for a right the user does not hold.
inline const QString kRefusalRightMissing = QStringLiteral("RightMissing");

// The open company, or null (not owned; set by the company switch).
const TFirmaIdentity* CurrentFirma();
void SetCurrentFirma(const TFirmaIdentity* firma);

// The result of a rights summary: the hints of the granted rights and the
// image index that sums them up.
struct TRightsSummary {
    QString Text;
    int ImageIndex = -1;
};

// One user: login name, display name, password hash, the companies the user
// may open, the rights per company and the view list. The global CurrentUser
// is the user of this run; further instances edit, look up or copy users.
//
// Passwords are never stored: PwdSign holds a salted Argon2id hash text, and
// an empty PwdSign is the explicit state "no password".
class TBoUser : public TBo {
public:
    explicit TBoUser(TDbUser* db);
    ~TBoUser() override;

    TDbUser* DbUser() const { return static_cast<TDbUser*>(Db()); }

    // --- storage ---------------------------------------------------------
    // Reads the row of ID (names and lists cleared first); a missing row
    // leaves them empty. A row whose signature fails is reported.
    void Load() override;
    // Reads the row of UserName and takes its ID; false when none.
    bool LoadByUserName();
    // Stores the row, the company list and every modified rights list in
    // one transaction. Returns the ID; -1 when the store was refused or
    // failed, with everything rolled back, the object's own ID unchanged and
    // LastError() telling why.
    int Save() override;
    const QString& LastError() const { return m_lastError; }
    void Assign(const TBo& other) override;
    // Replaces own companies and rights by copies of the other user's.
    void CopyAccessFrom(TBoUser& other);

    const QString& UserName() const { return m_userName; }
    void SetUserName(const QString& v) { m_userName = v; }
    const QString& DisplayName() const { return m_displayName; }
    void SetDisplayName(const QString& v) { m_displayName = v; }
    const QString& PwdSign() const { return m_pwdSign; }
    void SetPwdSign(const QString& v) { m_pwdSign = v; }
    const QStringList& Views() const { return m_views; }
    void SetViews(const QStringList& v) { m_views = v; }
    void ClearViews() { m_views.clear(); }
    TIdList& CompanyIds() { return m_companyIds; }
    const TIdList& CompanyIds() const { return m_companyIds; }
    // False when the user row failed its signature at the last load: the
    // password check then refuses.
    bool SignatureValid() const { return m_signatureValid; }

    void SetOnChange(std::function<void()> f) { m_onChange = std::move(f); }
    void DoChange();

    // --- rights storage --------------------------------------------------
    // The rights of the company, loaded on first use.
    TOpravneni& CompanyRights(int firmaId);
    bool HasLoadedRights(int firmaId) const { return m_rights.contains(firmaId); }
    int GetRightState(int firmaId, int entityId, int rightId);
    void SetRight(int firmaId, int entityId, bool grant, int rightId);
    // States 0 and 2 are stored; any other removes the item.
    void SetRightState(int firmaId, int entityId, int state, int rightId);
    bool HasFirmaAccess(int firmaId) const { return m_companyIds.Contains(firmaId); }
    void SetFirmaAccess(int firmaId, bool grant, const TOpravneni* templateRights = nullptr);
    // Sets the dataset's field "UID" to ID when it has one.
    void WriteCreatorUid(dataset::TDataSet& dataSet) const;

    // --- logon and identity ----------------------------------------------
    bool LoggedOn() const { return m_loggedOn; }
    // For the current user, starts or ends the station session; fires OnChange.
    void SetLoggedOn(bool flag);
    // Logs on as the built-in administrator (ID 1) without asking, but only
    // while CanSkipLogon holds: the administrator has no password and is the
    // only user. Otherwise nothing changes and the result is false; the
    // caller runs the normal logon.
    bool LogOnAsAdministrator();
    void SetupAdministrator();
    bool IsSpravce() const;
    bool SpravceHasPassword();
    bool HasPassword() const { return !m_pwdSign.isEmpty(); }
    // An empty text removes the password; any other stores a new hash.
    void SetPassword(const QString& text);
    // Without a password only the empty text passes; with one the library
    // verifies the text against the hash. Always false for a row that failed
    // its signature.
    bool CheckPassword(const QString& text) const;
    // The per-user INI: shared data folder + "Pelorn" + the login made safe
    // for file names + ".ini"; "Pelorn.ini" while nobody is logged on.
    QString GetIniFileName() const;

    // --- rights checks ---------------------------------------------------
    bool HasRight(int entityId, int rightId);
    bool HasRightIn(int firmaId, int entityId, int rightId);
    bool HasRightOn(int firmaId, const TAccessEntity& entity, int rightId);
    bool HasAccessToAllFirmy();
    // The user may open the company: listed, or right 666 on 110 granted.
    bool CanOpenFirma(int firmaId);
    // A granted level (11..15 of an agenda, 1 of a group) or, for a
    // function, any function right: what opening or showing needs.
    bool CanOpenEntity(int entityId);
    // The rights a new, changed or deleted record of an agenda needs, as
    // refusals: empty when the user may, otherwise RightRefusal of the
    // right missing. A new record needs the right to append (or any higher
    // level); a change the right to edit all records, or for a record whose
    // UID names this user the right to edit his own; a delete full rights.
    dataset::TRefusal AppendRefusal(int entityId);
    dataset::TRefusal EditRefusal(int entityId, const dataset::TDataSet& dataSet);
    dataset::TRefusal DeleteRefusal(int entityId);
    // Each passes or raises its refusal (dataset::ERefused).
    void CheckCanAppend(int entityId);
    void CheckCanEdit(int entityId, const dataset::TDataSet& dataSet);
    void CheckCanDelete(int entityId);
    // The refusal text for a right and an entity.
    static QString RefusalText(int rightId, int entityId);
    // The refusal of a missing right: code kRefusalRightMissing, RefusalText.
    static dataset::TRefusal RightRefusal(int rightId, int entityId);
    TRightsSummary GetRightsSummary(const TFirmaIdentity* firma, const TAccessEntity& entity);
    int RightsImage(const TFirmaIdentity* firma, const TAccessEntity& entity);
    int CurrentRightsImage(const TAccessEntity& entity);
    QString RightsText(const TFirmaIdentity* firma, const TAccessEntity& entity);
    QString CurrentRightsText(const TAccessEntity& entity);
    bool IsFullyGranted(int firmaId, const TAccessEntity& entity);
    bool HasAnyRight(int firmaId, const TAccessEntity& entity);
    void GrantDefaultsA(int firmaId);
    void GrantDefaultsB(int firmaId);

    // --- administration of users (asked of the user at work) ---------------
    // The built-in administrator, user 1.
    bool IsAdministrator() const { return ID() == 1; }
    // Whether this user may use a function of the users manager (entity
    // 7020): 100 new users, 102 changes of users and of anybody's rights, 103
    // deleting users. The administrator always may, so that the users can
    // never be locked out of their own administration.
    bool MayManageUsers(int rightId);
    // Empty when MayManageUsers, otherwise the refusal text naming the right
    // and "Správce uživatelů".
    QString ManageUsersRefusal(int rightId);
    // Whether this user may change rights, his own included: the
    // administrator or right 102 of entity 7020.
    bool CanChangeRights();
    // Empty when this user may change Edited: a new user needs right 100, a
    // stored one 102, and the administrator (ID 1) is changed only by
    // himself, so that no right given to another user reaches his password.
    // Otherwise the refusal text.
    QString ChangeUserRefusal(const TBoUser& edited);
    // Stores Edited after ChangeUserRefusal. Empty on success, otherwise the
    // refusal or the reason of the failure; a refused or failed store changes
    // nothing stored.
    QString StoreUser(TBoUser& edited);
    // Empty when this user may delete the user with that ID, otherwise why
    // not: the administrator (ID 1) is never deleted, nor the user at work,
    // and right 103 is needed.
    QString DeleteUserRefusal(int userId);
    // Deletes the user with its rights and company rows after
    // DeleteUserRefusal; empty on success, otherwise the refusal or failure.
    QString DeleteUser(int userId);
    // Changes this user's own password: the old one must pass CheckPassword
    // against the stored row and the new one must be typed twice alike (an
    // empty new password removes it). Only the password of the stored row
    // changes; companies and rights stay as stored. Empty on success,
    // otherwise the Czech reason with nothing changed.
    QString ChangeOwnPassword(const QString& oldPassword, const QString& newPassword, const QString& confirmation);
    // Sets a new password typed twice (the users manager for another user);
    // empty on success, otherwise PasswordConfirmationText and nothing set.
    QString SetPasswordConfirmed(const QString& newPassword, const QString& confirmation);
    // Empty when this user may change the program settings (right 102 of
    // "Nastavení programu", 7030, held for all companies), otherwise the
    // refusal text.
    QString ProgramSettingsRefusal();
    static QString WrongOldPasswordText();
    static QString PasswordConfirmationText();

    // --- editing rights (the rights tree of the users manager) ---------------
    // The level recorded for the entity in the company: the granted level
    // right of an agenda (10..15), 0 or 1 of a group, RightMixed for a group
    // recorded as mixed; -1 when none is recorded.
    int EntityLevel(int firmaId, const TAccessEntity& entity);
    // Sets a level right. An agenda keeps only that level. A group passes it
    // down its whole subtree: 1 gives every agenda 15 and every function
    // right, 0 gives every agenda 10 and removes every function right. The
    // group states are then recomputed.
    // Set for all companies (FirmaAll), the change is inherited by every
    // company of the user whose rights in the entity's subtree were those
    // held for all companies; a company set apart keeps its own.
    void SetEntityLevel(int firmaId, const TAccessEntity& entity, int levelRightId);
    // Grants or removes a function right, then recomputes the group states;
    // inherited as SetEntityLevel.
    void SetEntityFunction(int firmaId, const TAccessEntity& entity, int rightId, bool grant);
    // Recomputes every group of the tree from its children: all of them
    // holding every right gives level 1, none holding any right level 0,
    // anything else right 1 recorded with RightStateMixed.
    void UpdateGroupStates(int firmaId);

private:
    bool IsGranted(int firmaId, int entityId, int rightId) { return GetRightState(firmaId, entityId, rightId) == 0; }
    int FirmaOf(const TFirmaIdentity* firma) const;
    TRightsSummary SummaryFor(int firmaId, const TFirmaIdentity* firma, const TAccessEntity& entity);
    void GrantDefaults(int firmaId, bool setA);
    void ApplyEntityLevel(int firmaId, const TAccessEntity& entity, int levelRightId);
    // The company-bound agendas and functions of the subtree hold the same
    // rights in both companies.
    bool SameCompanyRights(int firmaId, int otherFirmaId, const TAccessEntity& entity);
    std::vector<int> CompaniesFollowingAll(const TAccessEntity& entity);
    void ClearRights() { m_rights.clear(); }

    QString m_userName;
    QString m_displayName;
    QString m_pwdSign;
    QStringList m_views;
    TIdList m_companyIds;
    QMap<int, std::shared_ptr<TOpravneni>> m_rights;
    bool m_loggedOn = false;
    bool m_signatureValid = true;
    QString m_lastError;
    std::function<void()> m_onChange;
};

// The list of all users.
class TBoUsers : public TBoList {
public:
    TBoUsers(TdbUsers* dbList, TDbUser* db);
    void LoadAll();
    void Reload() { LoadAll(); }
    TBoUser* Items(int index) { return static_cast<TBoUser*>(GetBo(index)); }
    // Login names with their IDs, in list order.
    QList<QPair<QString, int>> FillNameList();
    // A new user object over the list's access object, looked up by login name;
    // the caller owns it and tests IsStored()/the result of the lookup.
    std::unique_ptr<TBoUser> FindUser(const QString& userName, bool* found = nullptr);
};

// True when the logon may be skipped: the built-in administrator (ID 1) has
// no password, is the only user, and this station never knew him with a
// password in these shared data. Any other user makes every logon ask.
bool CanSkipLogon(TDbUser& dbUser, TdbUsers& dbUsers);
// The users' rows are signed only to notice changes made outside the
// program by mistake: whoever can write the data files can also sign them,
// so the files themselves must be protected by their permissions. What the
// station's own configuration (outside the shared data) keeps instead: that
// the administrator had a password in the shared data it works with, noted
// when he logs on with one or it is saved. A password that then vanished
// from the data never lets the logon be skipped silently.
void RememberAdministratorPassword();
bool StationKnewAdministratorPassword();
// The administrator is the only user, has no password in the data, and this
// station knew him with one: the logon asks and warns with
// AdministratorPasswordVanishedText.
bool AdministratorPasswordVanished(TDbUser& dbUser, TdbUsers& dbUsers);
QString AdministratorPasswordVanishedText();

}  // namespace pelorn::data
