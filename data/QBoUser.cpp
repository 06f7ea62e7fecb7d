/*
 * Holds a program user: the account, the password check, the companies the user may open and the
 * rights recorded for each of them. Rights are kept as one set per company, plus a set for all
 * companies (FirmaAll), and CompanyRights reads a set from the database when it is first needed.
 * Checks choose which of those sets applies, while edits change the sets in memory and bring the
 * group states up to date; Save then writes the account and the modified sets in one transaction.
 * The signed-in user also decides whether other users may be created, changed or deleted, and
 * methods that return a text report success by an empty one. The functions at the end remember on
 * the station that the administrator once had a password, which decides whether the logon may be
 * skipped.
 */
#include "data/QBoUser.h"

#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QboAccessRights.h"
#include "foundation/FErrors.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FFileUtils.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FSysInfo.h"
#include "platform/crypto/PasswordHash.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Transaction.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>

#include <optional>

namespace pelorn::data {

namespace {

// Not owned: SetCurrentFirma stores the bare pointer, so the company object must outlive its use
// here. Null means that no company is open, and HasRight then reads the rights for all companies.
const TFirmaIdentity* g_currentFirma = nullptr;
const QString kSpravce = QStringLiteral("Správce");

// Shows the row-signature mismatches the last loads found, in one box.
void ReportSignatureFailures(TDbUser& db)
{
    const QStringList failures = db.TakeSignatureFailures();
    if (!failures.isEmpty())
        MsgBoxWarning(QString(), failures.join(QLatin1Char('\n')));
}

// RightNone and RightGroupNone can themselves be recorded as granted, because choosing "no access"
// stores them with state 0. Checks for real access must therefore filter them out.
bool IsLevelOfAccess(int rightId) { return rightId != RightGroupNone && rightId != RightNone && rightId != RightMixed; }

}  // namespace

const TFirmaIdentity* CurrentFirma() { return g_currentFirma; }
void SetCurrentFirma(const TFirmaIdentity* firma) { g_currentFirma = firma; }

TBoUser::TBoUser(TDbUser* db) : TBo(db) {}

TBoUser::~TBoUser() = default;

void TBoUser::DoChange()
{
    if (m_onChange)
        m_onChange();
}

// --- storage -----------------------------------------------------------------

void TBoUser::Load()
{
    // Everything is emptied first, so a missing row leaves a user with the ID but no name;
    // ChangeOwnPassword recognises a missing user by that. The rights are dropped too and come
    // back through CompanyRights on demand.
    ClearRights();
    m_userName.clear();
    m_displayName.clear();
    m_pwdSign.clear();
    m_views.clear();
    m_companyIds.Clear();
    m_signatureValid = true;
    TUserRow row;
    if (DbUser()->LoadUserById(ID(), row, m_companyIds)) {
        m_userName = row.UserName;
        m_displayName = row.DisplayName;
        m_views = row.Views;
        m_pwdSign = row.PwdSign;
        m_signatureValid = row.SignatureValid;
    }
    ReportSignatureFailures(*DbUser());
}

bool TBoUser::LoadByUserName()
{
    // The name already set in m_userName is the search key, so it is not cleared as in Load.
    // FindUser sets it before the call.
    ClearRights();
    m_displayName.clear();
    m_signatureValid = true;
    TUserRow row;
    // A local list, so the companies held so far are replaced only when the user is found.
    TIdList companies;
    const bool found = DbUser()->LoadUserByName(m_userName, row, companies);
    if (found) {
        SetID(row.ID);
        m_displayName = row.DisplayName;
        m_views = row.Views;
        m_pwdSign = row.PwdSign;
        m_signatureValid = row.SignatureValid;
        m_companyIds = companies;
    }
    ReportSignatureFailures(*DbUser());
    return found;
}

int TBoUser::Save()
{
    TWaitCursorScope wait;
    m_lastError.clear();
    try {
        // The commit is reached only after the user row and the modified rights sets are written.
        // A refused user row or an engine error leaves the method before it, with the reason in
        // m_lastError.
        auto tx = DbUser()->Database().begin();
        const int id = DbUser()->SaveUser(ID(), m_userName, m_companyIds, m_pwdSign, m_views, m_displayName);
        if (id < 0) {
            m_lastError = DbUser()->LastError();
            return -1;
        }
        // A set that was never asked for is not in m_rights, and one that was merely read is not
        // marked modified, so their stored rights stay untouched.
        for (const auto& rights : m_rights)
            if (rights->Modified())
                DbUser()->SaveRights(id, *rights);
        tx.commit();
        // Set after the commit, so a failed save leaves a new user without an ID and the next
        // attempt still counts as creating one.
        SetID(id);
        if (id == 1 && HasPassword())
            RememberAdministratorPassword();
        return id;
    } catch (const db::EngineError& e) {
        m_lastError = QStringLiteral("Uživatele %1 se nepodařilo uložit: %2").arg(m_userName, e.message());
        return -1;
    }
}

void TBoUser::Assign(const TBo& other)
{
    TBo::Assign(other);
    // An object of another type passes on just the base part.
    const auto* user = dynamic_cast<const TBoUser*>(&other);
    if (!user)
        return;
    // The sets are cloned because they are held by shared pointers: sharing them would let an edit
    // of the copy change the source as well. Each clone keeps its modified mark, so edits still
    // unsaved in the source are written when the copy is saved.
    m_rights.clear();
    for (auto it = user->m_rights.cbegin(); it != user->m_rights.cend(); ++it)
        m_rights.insert(it.key(), std::shared_ptr<TOpravneni>(it.value()->Clone(it.value()->Modified())));
    m_companyIds = user->m_companyIds;
    m_userName = user->m_userName;
    m_displayName = user->m_displayName;
    m_pwdSign = user->m_pwdSign;
    m_views = user->m_views;
    m_signatureValid = user->m_signatureValid;
    m_onChange = user->m_onChange;
    // Comes last because for the current user it may start a station session, which needs the ID
    // and the name copied above. It also calls the change callback, by now the one taken from the
    // source, if the logon state differs.
    SetLoggedOn(user->m_loggedOn);
}

void TBoUser::CopyAccessFrom(TBoUser& other)
{
    // Replaces this user's companies and rights with those of the other user; name, password and
    // views stay. Sets the other user has not read yet are loaded by its CompanyRights.
    ClearRights();
    m_companyIds.Clear();
    const std::vector<int> companies = other.CompanyIds().Ids();
    for (int firmaId : companies) {
        m_companyIds.Add(firmaId);
        // Cloned as modified, since the rights are new for this user and Save would otherwise skip
        // them.
        m_rights.insert(firmaId, std::shared_ptr<TOpravneni>(other.CompanyRights(firmaId).Clone(true)));
    }
    // Copied separately, because the set for all companies exists whether or not the user has any
    // company listed.
    m_rights.insert(FirmaAll, std::shared_ptr<TOpravneni>(other.CompanyRights(FirmaAll).Clone(true)));
}

// --- rights storage ------------------------------------------------------------

TOpravneni& TBoUser::CompanyRights(int firmaId)
{
    // Returns the set held in m_rights, creating it on first use. The reference is good until that
    // entry is replaced or removed, for example by ClearRights, Assign, SetFirmaAccess or
    // GrantDefaults, so it should not be kept across them.
    auto it = m_rights.find(firmaId);
    if (it == m_rights.end()) {
        auto rights = std::make_shared<TOpravneni>(firmaId);
        // A user without a stored ID has no rights to read and starts with an empty set.
        if (ID() > 0) {
            DbUser()->LoadRights(ID(), *rights);
            ReportSignatureFailures(*DbUser());
        }
        // Filling the set from the database is not an edit. With the mark cleared here, Save
        // writes the set only after a later change.
        rights->SetModified(false);
        it = m_rights.insert(firmaId, rights);
    }
    return *it.value();
}

int TBoUser::GetRightState(int firmaId, int entityId, int rightId)
{
    // State 0 means granted. The starting value 1 stands for a right that is not recorded, the
    // same meaning SetRightState gives it.
    int state = 1;
    CompanyRights(firmaId).GetState(entityId, rightId, state);
    return state;
}

void TBoUser::SetRight(int firmaId, int entityId, bool grant, int rightId)
{
    if (grant)
        CompanyRights(firmaId).SetState(entityId, rightId, 0);
    else
        CompanyRights(firmaId).RemoveState(entityId, rightId);
}

void TBoUser::SetRightState(int firmaId, int entityId, int state, int rightId)
{
    // States 0 and 2 are recorded, and any other value removes the record. Callers pass 1 to clear
    // a right.
    if (state == 0 || state == 2)
        CompanyRights(firmaId).SetState(entityId, rightId, state);
    else
        CompanyRights(firmaId).RemoveState(entityId, rightId);
}

void TBoUser::SetFirmaAccess(int firmaId, bool grant, const TOpravneni* templateRights)
{
    // Granting access without a template adds the company and leaves its rights as they are. With
    // a template, a modified copy under this company's ID replaces the whole set held in memory,
    // so earlier unsaved edits of that company are dropped.
    if (grant) {
        m_companyIds.Add(firmaId);
        if (templateRights) {
            std::shared_ptr<TOpravneni> copy(templateRights->Clone(true));
            copy->SetFirmaID(firmaId);
            m_rights.insert(firmaId, copy);
        }
    } else if (m_companyIds.Contains(firmaId)) {
        m_companyIds.Remove(firmaId);
        // Without the entry, Save no longer writes rights for the company that was just taken
        // away.
        m_rights.remove(firmaId);
    }
}

void TBoUser::WriteCreatorUid(dataset::TDataSet& dataSet) const
{
    // EditRefusal later compares this field with the user's ID to recognise the user's own
    // records. Data without a UID field is left alone.
    if (dataset::TField* uid = dataSet.FindField(QStringLiteral("UID")))
        uid->SetAsInteger(ID());
}

// --- logon and identity ------------------------------------------------------------

void TBoUser::SetLoggedOn(bool flag)
{
    // Repeating the same state does nothing, so a station session is not started or ended twice.
    if (flag == m_loggedOn)
        return;
    // Has to change before the session starts, because GetIniFileName picks the shared or the
    // personal file by this flag.
    m_loggedOn = flag;
    // Other user objects, such as copies being edited, change their flag and call the callback
    // without touching the station session.
    if (this == CurrentUser && PrgParam) {
        if (flag && ID() == 1 && HasPassword())
            RememberAdministratorPassword();
        if (flag)
            PrgParam->StartStationSession(ID(), m_userName, GetIniFileName());
        else
            PrgParam->EndStationSession();
        SyncRecordLockOwner();
    }
    DoChange();
}

bool TBoUser::LogOnAsAdministrator()
{
    TdbUsers users(&DbUser()->Database());
    // No password is asked for on this path, so everything depends on the conditions in
    // CanSkipLogon.
    if (!CanSkipLogon(*DbUser(), users))
        return false;
    // The ID and the loaded name must be in place before SetLoggedOn, which hands both to the
    // station session.
    SetID(1);
    Load();
    SetLoggedOn(true);
    return true;
}

void TBoUser::SetupAdministrator()
{
    // Fills the object in memory with the default rights for all companies and no company of its
    // own. The password is not touched, and the caller has to save the user.
    m_userName = kSpravce;
    m_displayName = GetRegisteredOwner();
    if (m_displayName.isEmpty())
        m_displayName = GetWindowsUserName();
    m_views.clear();
    ClearRights();
    m_companyIds.Clear();
    GrantDefaultsA(FirmaAll);
}

bool TBoUser::IsSpravce() const { return m_userName == kSpravce; }

bool TBoUser::SpravceHasPassword()
{
    // The administrator's own object answers from memory, including a password not saved yet. For
    // anyone else, user 1 is read from the database.
    if (IsSpravce())
        return HasPassword();
    TBoUser admin(DbUser());
    admin.SetID(1);
    admin.Load();
    return admin.HasPassword();
}

// An empty text clears the password instead of being hashed, and CheckPassword then accepts just
// an empty text.
void TBoUser::SetPassword(const QString& text) { m_pwdSign = text.isEmpty() ? QString() : crypto::HashPassword(text); }

bool TBoUser::CheckPassword(const QString& text) const
{
    // A row whose signature does not match rejects every password, even the right one or an empty
    // one for a user without a password.
    if (!m_signatureValid)
        return false;
    if (!HasPassword())
        return text.isEmpty();
    return crypto::VerifyPassword(m_pwdSign, text);
}

QString TBoUser::GetIniFileName() const
{
    const QString folder = AddBackslash(SharedDataDir());
    // Before logon this gives Pelorn.ini. After logon, a user named user1 gets Pelornuser1.ini if
    // the name needs no encoding; encoding the name keeps it usable as part of a file name.
    if (!m_loggedOn)
        return folder + QStringLiteral("Pelorn.ini");
    return folder + QStringLiteral("Pelorn") + EncodeFileNameChars(m_userName) + QStringLiteral(".ini");
}

// --- rights checks -----------------------------------------------------------------

bool TBoUser::HasRight(int entityId, int rightId)
{
    const TAccessEntity* entity = FindAccessEntity(entityId);
    if (!entity)
        return false;
    // A company-bound entity is checked in the open company. Global entities, and all entities
    // while no company is open, are checked in the set for all companies. An unknown entity gives
    // no right.
    if (!entity->Global() && CurrentFirma())
        return HasRightOn(CurrentFirma()->FirmaId(), *entity, rightId);
    return IsGranted(FirmaAll, entity->ID(), rightId);
}

bool TBoUser::HasRightIn(int firmaId, int entityId, int rightId)
{
    const TAccessEntity* entity = FindAccessEntity(entityId);
    return entity && HasRightOn(firmaId, *entity, rightId);
}

bool TBoUser::HasRightOn(int firmaId, const TAccessEntity& entity, int rightId)
{
    // The order decides which set counts. A listed company is judged by its own set alone: if
    // company 7 is listed and lacks the right, the answer is no even when the set for all
    // companies grants it. That set steps in just for companies not listed, and then only if the
    // user may access all companies.
    if (firmaId == FirmaAll || entity.Global())
        return IsGranted(FirmaAll, entity.ID(), rightId);
    if (HasFirmaAccess(firmaId))
        return IsGranted(firmaId, entity.ID(), rightId);
    if (HasAccessToAllFirmy())
        return IsGranted(FirmaAll, entity.ID(), rightId);
    return false;
}

// Reads the set for all companies directly. Asking through HasRightOn could lead back here for a
// company that is not listed.
bool TBoUser::HasAccessToAllFirmy() { return IsGranted(FirmaAll, EntitySpravceFirem, RightAccessAllFirmy); }

bool TBoUser::CanOpenFirma(int firmaId) { return HasFirmaAccess(firmaId) || HasAccessToAllFirmy(); }

bool TBoUser::CanOpenEntity(int entityId)
{
    const TAccessEntity* entity = FindAccessEntity(entityId);
    if (!entity)
        return false;
    // Where an entity offers levels, they alone decide, and a granted function does not open it.
    // Functions count for entities that have no levels.
    const TAccessRights& rights = entity->LevelRights().Count() > 0 ? entity->LevelRights() : entity->FunctionRights();
    for (int i = 0; i < rights.Count(); ++i)
        if (IsLevelOfAccess(rights.Items(i)->ID) && HasRight(entityId, rights.Items(i)->ID))
            return true;
    return false;
}

QString TBoUser::RefusalText(int rightId, int entityId)
{
    const TAccessRight* right = AccessRights().FindById(rightId);
    const TAccessEntity* entity = FindAccessEntity(entityId);
    // Unknown IDs are shown as numbers. Both values go into one arg call, so a percent sign in the
    // first caption is not taken as a place for the second.
    return QStringLiteral("Nemáte přístupové oprávnění\n'%1' pro %2.")
        .arg(right ? right->Caption() : QString::number(rightId),
             entity ? entity->Caption() : QString::number(entityId));
}

dataset::TRefusal TBoUser::RightRefusal(int rightId, int entityId)
{
    return {kRefusalRightMissing, RefusalText(rightId, entityId)};
}

dataset::TRefusal TBoUser::AppendRefusal(int entityId)
{
    // Any of these levels allows adding records. A refusal names RightAppend, the level that would
    // be enough.
    for (int level : {RightFull, RightEditAll, RightEditOwn, RightAppend})
        if (HasRight(entityId, level))
            return {};
    return RightRefusal(RightAppend, entityId);
}

dataset::TRefusal TBoUser::EditRefusal(int entityId, const dataset::TDataSet& dataSet)
{
    if (HasRight(entityId, RightFull) || HasRight(entityId, RightEditAll))
        return {};
    // A record that names no creator can only be edited with the right to
    // edit every record.
    const dataset::TField* uid = dataSet.FindField(QStringLiteral("UID"));
    // For user 5, a record with UID 5 needs RightEditOwn, while UID 8, an empty UID or a missing
    // field needs RightEditAll. The refusal names the right that was lacking in that case.
    if (uid && !uid->IsNull() && uid->AsInteger() == ID())
        return HasRight(entityId, RightEditOwn) ? dataset::TRefusal() : RightRefusal(RightEditOwn, entityId);
    return RightRefusal(RightEditAll, entityId);
}

dataset::TRefusal TBoUser::DeleteRefusal(int entityId)
{
    // Having created the record makes no difference here, unlike in editing.
    return HasRight(entityId, RightFull) ? dataset::TRefusal() : RightRefusal(RightFull, entityId);
}

// The check methods raise the refusal that the matching Refusal method returns, so both ways
// follow the same rule.
void TBoUser::CheckCanAppend(int entityId) { AppendRefusal(entityId).RaiseIfRefused(); }

void TBoUser::CheckCanEdit(int entityId, const dataset::TDataSet& dataSet)
{
    EditRefusal(entityId, dataSet).RaiseIfRefused();
}

void TBoUser::CheckCanDelete(int entityId) { DeleteRefusal(entityId).RaiseIfRefused(); }

// No company means the set for all companies.
int TBoUser::FirmaOf(const TFirmaIdentity* firma) const { return firma ? firma->FirmaId() : FirmaAll; }

TRightsSummary TBoUser::GetRightsSummary(const TFirmaIdentity* firma, const TAccessEntity& entity)
{
    return SummaryFor(FirmaOf(firma), firma, entity);
}

TRightsSummary TBoUser::SummaryFor(int firmaId, const TFirmaIdentity* firma, const TAccessEntity& entity)
{
    // The results of these lookups are used without a test, so the list of rights must contain
    // RightMixed, RightFull and RightNone.
    const int mixedImage = AccessRights().FindById(RightMixed)->ImageIndex;
    TRightsSummary result;
    // Both flags stay true for an entity without functions, and the choice of image below uses
    // that to recognise the case.
    bool allGranted = true;
    bool noneGranted = true;
    const TAccessRights& functions = entity.FunctionRights();
    for (int i = 0; i < functions.Count(); ++i) {
        const TAccessRight* right = functions.Items(i);
        if (HasRightOn(firmaId, entity, right->ID)) {
            if (!result.Text.isEmpty())
                result.Text += QLatin1Char('\r');
            result.Text += right->Hint;
            noneGranted = false;
        } else {
            allGranted = false;
        }
    }
    const TAccessRight* level = nullptr;
    const TAccessRights& levels = entity.LevelRights();
    // Takes the first held level in the order the entity lists them, so that order matters if
    // several are recorded.
    for (int i = 0; i < levels.Count() && !level; ++i)
        if (HasRightOn(firmaId, entity, levels.Items(i)->ID))
            level = levels.Items(i);
    // The level's hint goes ahead of the function hints, one hint to a line, separated by a
    // carriage return.
    if (level)
        result.Text = result.Text.isEmpty() ? level->Hint : level->Hint + QLatin1Char('\r') + result.Text;

    // The image of an entity with children comes from the children alone, computed by recursion,
    // while the text still describes its own rights. Children with images 3 and 3 give 3; 3 and 5
    // give the mixed image. Children not available for the company are skipped, and if none
    // remains the image is mixed.
    if (entity.Children().Count() > 0) {
        int image = -1;
        for (int i = 0; i < entity.Children().Count(); ++i) {
            const TAccessEntity& child = *entity.Children().Items(i);
            if (!child.IsAvailableFor(firma))
                continue;
            const int childImage = SummaryFor(firmaId, firma, child).ImageIndex;
            if (image == -1) {
                image = childImage;
            } else if (childImage != image) {
                image = mixedImage;
                break;
            }
        }
        result.ImageIndex = image == -1 ? mixedImage : image;
        return result;
    }

    const int fullImage = AccessRights().FindById(RightFull)->ImageIndex;
    const int noneImage = AccessRights().FindById(RightNone)->ImageIndex;
    const bool offersLevels = levels.Count() > 0;
    // From here the image combines the level with the functions. Without functions the level's own
    // image is used. With all functions held, RightFull keeps its image and a lower level shows as
    // mixed. With none held, RightFull shows as mixed and a lower level keeps its image. An entity
    // that offers levels but has none recorded is mixed.
    if (allGranted && noneGranted) {
        result.ImageIndex = level ? level->ImageIndex : mixedImage;
    } else if (allGranted) {
        if (level)
            result.ImageIndex = level->ID == RightFull ? level->ImageIndex : mixedImage;
        else
            result.ImageIndex = offersLevels ? mixedImage : fullImage;
    } else if (noneGranted) {
        if (level)
            result.ImageIndex = level->ID == RightFull ? mixedImage : level->ImageIndex;
        else
            result.ImageIndex = offersLevels ? mixedImage : noneImage;
    } else {
        result.ImageIndex = mixedImage;
    }
    return result;
}

int TBoUser::RightsImage(const TFirmaIdentity* firma, const TAccessEntity& entity)
{
    return GetRightsSummary(firma, entity).ImageIndex;
}

int TBoUser::CurrentRightsImage(const TAccessEntity& entity)
{
    // With no company open, a company-bound entity has nothing to be judged by, and the image
    // index is 0.
    if (CurrentFirma())
        return RightsImage(CurrentFirma(), entity);
    if (entity.Global())
        return RightsImage(nullptr, entity);
    return 0;
}

QString TBoUser::RightsText(const TFirmaIdentity* firma, const TAccessEntity& entity)
{
    return GetRightsSummary(firma, entity).Text;
}

QString TBoUser::CurrentRightsText(const TAccessEntity& entity) { return RightsText(CurrentFirma(), entity); }

bool TBoUser::IsFullyGranted(int firmaId, const TAccessEntity& entity)
{
    // A group must hold RightGroupAll, another entity RightFull if it offers it, and in both cases
    // every function offered. The given set is read as it is, without the choice of set made in
    // HasRightOn. An entity that offers no rights counts as fully granted.
    if (entity.LevelRights().Contains(RightGroupAll)) {
        if (!IsGranted(firmaId, entity.ID(), RightGroupAll))
            return false;
    } else if (entity.LevelRights().Contains(RightFull) && !IsGranted(firmaId, entity.ID(), RightFull)) {
        return false;
    }
    const TAccessRights& functions = entity.FunctionRights();
    for (int i = 0; i < functions.Count(); ++i)
        if (!IsGranted(firmaId, entity.ID(), functions.Items(i)->ID))
            return false;
    return true;
}

bool TBoUser::HasAnyRight(int firmaId, const TAccessEntity& entity)
{
    // Some right must be recorded as granted: a level that gives access or
    // a function right. Nothing recorded means no right.
    const TAccessRights& levels = entity.LevelRights();
    for (int i = 0; i < levels.Count(); ++i)
        if (IsLevelOfAccess(levels.Items(i)->ID) && IsGranted(firmaId, entity.ID(), levels.Items(i)->ID))
            return true;
    const TAccessRights& functions = entity.FunctionRights();
    for (int i = 0; i < functions.Count(); ++i)
        if (IsGranted(firmaId, entity.ID(), functions.Items(i)->ID))
            return true;
    return false;
}

void TBoUser::GrantDefaults(int firmaId, bool setA)
{
    // The set for all companies is not a company, so it is kept out of the list of companies.
    if (firmaId != FirmaAll)
        m_companyIds.Add(firmaId);
    // Starts from an empty set that replaces the present one at the end, so rights granted before
    // are not merged with the defaults.
    auto rights = std::make_shared<TOpravneni>(firmaId);
    // Walks the whole tree of entities; a std::function is used so that the lambda can call
    // itself.
    std::function<void(const TAccessEntity&)> walk = [&](const TAccessEntity& e) {
        const TAccessRights& levels = setA ? e.DefaultLevelA() : e.DefaultLevelB();
        const TAccessRights& functions = setA ? e.DefaultFunctionA() : e.DefaultFunctionB();
        for (int i = 0; i < levels.Count(); ++i)
            rights->SetState(e.ID(), levels.Items(i)->ID, 0);
        for (int i = 0; i < functions.Count(); ++i)
            rights->SetState(e.ID(), functions.Items(i)->ID, 0);
        for (int i = 0; i < e.Children().Count(); ++i)
            walk(*e.Children().Items(i));
    };
    walk(AccessEntityRoot());
    // Marked as modified, so the next Save stores the defaults.
    rights->SetModified(true);
    m_rights.insert(firmaId, rights);
}

void TBoUser::GrantDefaultsA(int firmaId) { GrantDefaults(firmaId, true); }
void TBoUser::GrantDefaultsB(int firmaId) { GrantDefaults(firmaId, false); }

// --- administration of users ----------------------------------------------------------

bool TBoUser::MayManageUsers(int rightId) { return IsAdministrator() || HasRight(EntitySpravceUzivatelu, rightId); }

bool TBoUser::CanChangeRights() { return MayManageUsers(RightZmenit); }

QString TBoUser::ManageUsersRefusal(int rightId)
{
    return MayManageUsers(rightId) ? QString() : RefusalText(rightId, EntitySpravceUzivatelu);
}

QString TBoUser::ChangeUserRefusal(const TBoUser& edited)
{
    // Tested before the right to manage users, so that holding RightZmenit is not enough to edit
    // user 1.
    if (edited.ID() == 1 && !IsAdministrator())
        return QStringLiteral("Správce programu může měnit jen on sám.");
    // A positive ID marks a user already stored, which needs the right to change; a new one needs
    // the right to create.
    return ManageUsersRefusal(edited.ID() > 0 ? RightZmenit : RightZalozit);
}

QString TBoUser::StoreUser(TBoUser& edited)
{
    // This object is the acting user and the argument is the one being stored. The refusal is
    // tested again here, so the rule holds even if the caller did not ask first.
    const QString refusal = ChangeUserRefusal(edited);
    if (!refusal.isEmpty())
        return refusal;
    if (edited.Save() < 0)
        return edited.LastError();
    return {};
}

QString TBoUser::DeleteUserRefusal(int userId)
{
    // The first two conditions come before the rights, so they bind the administrator as well.
    if (userId == 1)
        return QStringLiteral("Správce programu nelze smazat.");
    if (userId == ID())
        return QStringLiteral("Přihlášeného uživatele nelze smazat.");
    return ManageUsersRefusal(RightSmazat);
}

QString TBoUser::DeleteUser(int userId)
{
    const QString refusal = DeleteUserRefusal(userId);
    if (!refusal.isEmpty())
        return refusal;
    try {
        // An engine error is turned into a text for the caller. Other exceptions pass through.
        DbUser()->Delete(userId);
    } catch (const db::EngineError& e) {
        return QStringLiteral("Uživatele se nepodařilo smazat: %1").arg(e.message());
    }
    return {};
}

QString TBoUser::ProgramSettingsRefusal()
{
    return HasRight(EntityNastaveniProgramu, RightZmenit) ? QString()
                                                          : RefusalText(RightZmenit, EntityNastaveniProgramu);
}

QString TBoUser::WrongOldPasswordText() { return QStringLiteral("Původní heslo není správné."); }

QString TBoUser::PasswordConfirmationText() { return QStringLiteral("Nové heslo a jeho potvrzení se neshodují."); }

QString TBoUser::SetPasswordConfirmed(const QString& newPassword, const QString& confirmation)
{
    if (newPassword != confirmation)
        return PasswordConfirmationText();
    // Changes the password in memory; it reaches the database with the next Save.
    SetPassword(newPassword);
    return {};
}

QString TBoUser::ChangeOwnPassword(const QString& oldPassword, const QString& newPassword, const QString& confirmation)
{
    // The check and the store work on the row as stored, so that neither a
    // password changed meanwhile elsewhere nor this object's unsaved
    // companies and rights slip in.
    TBoUser stored(DbUser());
    stored.SetID(ID());
    if (ID() > 0)
        stored.Load();
    // Load keeps the ID even when there is no row, so an empty name is the sign that the user is
    // not stored.
    if (ID() <= 0 || stored.UserName().isEmpty())
        return QStringLiteral("Uživatel %1 není uložen.").arg(m_userName);
    if (!stored.CheckPassword(oldPassword))
        return WrongOldPasswordText();
    if (newPassword != confirmation)
        return PasswordConfirmationText();
    stored.SetPassword(newPassword);
    if (stored.Save() < 0)
        return QStringLiteral("Heslo se nepodařilo uložit: %1").arg(stored.LastError());
    // Takes over the new hash, as a later Save of this object would otherwise write the old
    // password back.
    m_pwdSign = stored.PwdSign();
    return {};
}

// --- editing rights ----------------------------------------------------------------------

namespace {

// How much of what an entity offers is held; UpdateGroupStates passes these values from the
// children up to their group.
enum class TCoverage { None, Full, Mixed };

// Equal values stay and different ones become Mixed. Once Mixed, the result cannot change back:
// Full with None gives Mixed, and Mixed with Full gives Mixed.
TCoverage Combine(TCoverage a, TCoverage b) { return a == b ? a : TCoverage::Mixed; }

bool IsGroup(const TAccessEntity& entity) { return entity.HasOnlyGroupLevels(); }

}  // namespace

int TBoUser::EntityLevel(int firmaId, const TAccessEntity& entity)
{
    // A group keeps its mixed state under RightGroupAll with the value RightStateMixed, so that
    // right is read first. The result -1 means that no level is recorded.
    if (IsGroup(entity)) {
        const int all = GetRightState(firmaId, entity.ID(), RightGroupAll);
        if (all == 0)
            return RightGroupAll;
        if (all == RightStateMixed)
            return RightMixed;
        return IsGranted(firmaId, entity.ID(), RightGroupNone) ? RightGroupNone : -1;
    }
    const TAccessRights& levels = entity.LevelRights();
    for (int i = 0; i < levels.Count(); ++i)
        if (IsGranted(firmaId, entity.ID(), levels.Items(i)->ID))
            return levels.Items(i)->ID;
    return -1;
}

bool TBoUser::SameCompanyRights(int firmaId, int otherFirmaId, const TAccessEntity& entity)
{
    // Groups only summarise their children and global entities are read for
    // all companies alone, so only the company-bound agendas and functions
    // are compared.
    if (!IsGroup(entity) && !entity.Global()) {
        for (const TAccessRights* rights : {&entity.LevelRights(), &entity.FunctionRights()})
            for (int i = 0; i < rights->Count(); ++i) {
                const int rightId = rights->Items(i)->ID;
                // Compares what each set grants, so a right missing from both counts as equal.
                if (IsGranted(firmaId, entity.ID(), rightId) != IsGranted(otherFirmaId, entity.ID(), rightId))
                    return false;
            }
    }
    for (int i = 0; i < entity.Children().Count(); ++i)
        if (!SameCompanyRights(firmaId, otherFirmaId, *entity.Children().Items(i)))
            return false;
    return true;
}

std::vector<int> TBoUser::CompaniesFollowingAll(const TAccessEntity& entity)
{
    // A company follows if its rights for this entity and everything below it match those for all
    // companies; differences elsewhere in the tree do not matter.
    std::vector<int> result;
    for (int id : m_companyIds.Ids())
        if (id != FirmaAll && SameCompanyRights(id, FirmaAll, entity))
            result.push_back(id);
    return result;
}

void TBoUser::SetEntityLevel(int firmaId, const TAccessEntity& entity, int levelRightId)
{
    if (!entity.LevelRights().Contains(levelRightId))
        throw EAssertionFailed(QStringLiteral("SetEntityLevel: uroven neni nabizena"));
    // The followers must be found before the change, because afterwards the set for all companies
    // differs and they would no longer match. If company 4 matches it and company 9 does not, a
    // change for all companies also reaches 4 and leaves 9 alone.
    const std::vector<int> followers = firmaId == FirmaAll ? CompaniesFollowingAll(entity) : std::vector<int>();
    ApplyEntityLevel(firmaId, entity, levelRightId);
    for (int id : followers)
        ApplyEntityLevel(id, entity, levelRightId);
}

void TBoUser::ApplyEntityLevel(int firmaId, const TAccessEntity& entity, int levelRightId)
{
    // Clears every level the entity offers before recording the chosen one, so that one level
    // remains. A group without children is handled the same way, as it has nothing to pass the
    // level on to.
    if (!IsGroup(entity) || entity.Children().Count() == 0) {
        const TAccessRights& levels = entity.LevelRights();
        for (int i = 0; i < levels.Count(); ++i)
            SetRightState(firmaId, entity.ID(), 1, levels.Items(i)->ID);
        SetRightState(firmaId, entity.ID(), 0, levelRightId);
    } else {
        // For a group with children, the choice goes to everything below it: RightGroupAll grants
        // all, and any other level takes all away.
        const bool all = levelRightId == RightGroupAll;
        std::function<void(const TAccessEntity&)> pass = [&](const TAccessEntity& e) {
            if (IsGroup(e)) {
                // A nested group with children is not written here, because UpdateGroupStates
                // derives its state from them. An empty one has no such source and must be
                // recorded directly.
                if (e.Children().Count() == 0) {
                    SetRightState(firmaId, e.ID(), 1, all ? RightGroupNone : RightGroupAll);
                    SetRightState(firmaId, e.ID(), 0, all ? RightGroupAll : RightGroupNone);
                }
            } else {
                const TAccessRights& levels = e.LevelRights();
                for (int i = 0; i < levels.Count(); ++i)
                    SetRightState(firmaId, e.ID(), 1, levels.Items(i)->ID);
                // "No access" is recorded as RightNone with state 0, not just as missing levels.
                // Entities that offer no levels get no level record.
                if (levels.Count() > 0)
                    SetRightState(firmaId, e.ID(), 0, all ? RightFull : RightNone);
                const TAccessRights& functions = e.FunctionRights();
                for (int i = 0; i < functions.Count(); ++i)
                    SetRight(firmaId, e.ID(), all, functions.Items(i)->ID);
            }
            for (int i = 0; i < e.Children().Count(); ++i)
                pass(*e.Children().Items(i));
        };
        for (int i = 0; i < entity.Children().Count(); ++i)
            pass(*entity.Children().Items(i));
    }
    // Runs after the entities are written, since the group states are computed from them.
    UpdateGroupStates(firmaId);
}

void TBoUser::SetEntityFunction(int firmaId, const TAccessEntity& entity, int rightId, bool grant)
{
    if (!entity.FunctionRights().Contains(rightId))
        throw EAssertionFailed(QStringLiteral("SetEntityFunction: pravo neni nabizeno"));
    // Found before the change for the same reason as in SetEntityLevel.
    const std::vector<int> followers = firmaId == FirmaAll ? CompaniesFollowingAll(entity) : std::vector<int>();
    SetRight(firmaId, entity.ID(), grant, rightId);
    UpdateGroupStates(firmaId);
    for (int id : followers) {
        SetRight(id, entity.ID(), grant, rightId);
        UpdateGroupStates(id);
    }
}

void TBoUser::UpdateGroupStates(int firmaId)
{
    // The coverage of an entity: whether it holds every right it offers,
    // none, or some. A group's own coverage is that of its children.
    std::function<TCoverage(const TAccessEntity&)> update = [&](const TAccessEntity& e) -> TCoverage {
        // Stays empty while there are no children, which differs from children that hold nothing.
        std::optional<TCoverage> children;
        for (int i = 0; i < e.Children().Count(); ++i) {
            // Children come first, so nested groups already have their new state when their parent
            // is computed.
            const TCoverage child = update(*e.Children().Items(i));
            children = children ? Combine(*children, child) : child;
        }
        if (IsGroup(e)) {
            // An empty group keeps its recorded level and just reports it upwards.
            if (!children) {
                const int level = EntityLevel(firmaId, e);
                return level == RightGroupAll ? TCoverage::Full
                                              : (level == RightMixed ? TCoverage::Mixed : TCoverage::None);
            }
            // Both records are removed first, so that an old RightGroupNone cannot remain beside a
            // new RightGroupAll.
            SetRightState(firmaId, e.ID(), 1, RightGroupAll);
            SetRightState(firmaId, e.ID(), 1, RightGroupNone);
            if (*children == TCoverage::Full)
                SetRightState(firmaId, e.ID(), 0, RightGroupAll);
            else if (*children == TCoverage::None)
                SetRightState(firmaId, e.ID(), 0, RightGroupNone);
            else
                SetRightState(firmaId, e.ID(), RightStateMixed, RightGroupAll);
            return *children;
        }
        bool allFunctions = true;
        bool anyFunction = false;
        const TAccessRights& functions = e.FunctionRights();
        for (int i = 0; i < functions.Count(); ++i) {
            if (IsGranted(firmaId, e.ID(), functions.Items(i)->ID))
                anyFunction = true;
            else
                allFunctions = false;
        }
        // These starting values let an entity without levels be judged by its functions alone.
        bool fullLevel = true;
        bool noLevel = true;
        if (e.LevelRights().Count() > 0) {
            const int level = EntityLevel(firmaId, e);
            fullLevel = level == RightFull;
            noLevel = level == -1 || level == RightNone;
        } else if (functions.Count() == 0) {
            // An entity that offers neither levels nor functions would otherwise count as Full;
            // this makes it None.
            fullLevel = false;
        }
        // RightFull with one of two functions granted is neither Full nor None, so it ends as
        // Mixed.
        if (fullLevel && allFunctions)
            return TCoverage::Full;
        if (noLevel && !anyFunction)
            return TCoverage::None;
        return TCoverage::Mixed;
    };
    // Starts at the root because a change in one entity can alter the state of every group above
    // it.
    update(AccessEntityRoot());
}

// --- TBoUsers ------------------------------------------------------------------------

TBoUsers::TBoUsers(TdbUsers* dbList, TDbUser* db)
    : TBoList([](TDb* d) { return std::make_unique<TBoUser>(static_cast<TDbUser*>(d)); }, dbList, db)
{
}

void TBoUsers::LoadAll()
{
    Clear();
    const std::unique_ptr<TIdList> ids = static_cast<TdbUsers*>(DbList())->LoadUserIds();
    for (int id : ids->Ids())
        AddId(id);
}

QList<QPair<QString, int>> TBoUsers::FillNameList()
{
    QList<QPair<QString, int>> names;
    for (int i = 0; i < Count(); ++i)
        names.append({Items(i)->UserName(), Items(i)->ID()});
    return names;
}

std::unique_ptr<TBoUser> TBoUsers::FindUser(const QString& userName, bool* found)
{
    auto user = std::make_unique<TBoUser>(static_cast<TDbUser*>(Db()));
    user->SetUserName(userName);
    // The user object is returned in either case. When nobody has the name, it carries just the
    // name that was sought, and the optional flag tells the two cases apart.
    const bool ok = user->LoadByUserName();
    if (found)
        *found = ok;
    return user;
}

namespace {

const QString kLogonSection = QStringLiteral("Prihlaseni");

// The key of the shared data this station works with (folder, or server and
// schema) in its own configuration.
QString SharedDataKey()
{
    // PrgParam must be set, which both callers test first. Cleaning the path makes "/data/x/" and
    // "/data/x" give the same key.
    const QString place = PrgParam->DatabaseServer().isEmpty() ? QDir::cleanPath(PrgParam->NetFileDir())
                                                               : PrgParam->DatabaseServer() + QLatin1Char('#') +
                                                                     QString::fromLatin1(kProgramSharedSchema);
    // The first 16 hexadecimal digits of the hash keep the key short and free of path characters,
    // while different data places still get separate marks on one station.
    return QStringLiteral("SpravceMelHeslo_") +
           QString::fromLatin1(QCryptographicHash::hash(place.toUtf8(), QCryptographicHash::Sha256).toHex().left(16));
}

}  // namespace

void RememberAdministratorPassword()
{
    if (!PrgParam)
        return;
    try {
        QDir().mkpath(QFileInfo(PrgParam->ConfigFileName()).absolutePath());
        TExIniFile ini(PrgParam->ConfigFileName());
        // Nothing is written once the mark is set, so repeated logons leave the file alone.
        if (ini.ReadBool(kLogonSection, SharedDataKey(), false))
            return;
        ini.WriteBool(kLogonSection, SharedDataKey(), true);
        ini.UpdateFile();
    } catch (const EIniFileError&) {
        // Only the warning about a vanished password depends on it.
    }
}

bool StationKnewAdministratorPassword()
{
    if (!PrgParam)
        return false;
    try {
        const TExIniFile ini(PrgParam->ConfigFileName());
        return ini.ReadBool(kLogonSection, SharedDataKey(), false);
    } catch (const EIniFileError&) {
        return true;  // unknown: the logon asks
    }
}

bool CanSkipLogon(TDbUser& dbUser, TdbUsers& dbUsers)
{
    // The logon may be skipped only if user 1 is the sole user, its row has a valid signature and
    // no password, and this station has not recorded one for these data. An unreadable
    // configuration file counts as recorded, so the logon is then shown.
    if (dbUsers.UserCount() != 1)
        return false;
    TUserRow row;
    TIdList companies;
    if (!dbUser.LoadUserById(1, row, companies))
        return false;
    ReportSignatureFailures(dbUser);
    return row.SignatureValid && row.PwdSign.isEmpty() && !StationKnewAdministratorPassword();
}

bool AdministratorPasswordVanished(TDbUser& dbUser, TdbUsers& dbUsers)
{
    // The counterpart of CanSkipLogon: the sole user 1 has no password now, though the station
    // remembers one. The signature of the row plays no part in the result.
    if (dbUsers.UserCount() != 1 || !StationKnewAdministratorPassword())
        return false;
    TUserRow row;
    TIdList companies;
    return dbUser.LoadUserById(1, row, companies) && row.PwdSign.isEmpty();
}

QString AdministratorPasswordVanishedText()
{
    return QStringLiteral(
        "Správce programu nemá v datech programu heslo, ačkoli ho na této stanici dříve měl.\n"
        "Data uživatelů mohla být změněna mimo program. Přihlaste se a heslo správce nastavte "
        "znovu; data programu chraňte přístupovými právy k jejich složce.");
}

}  // namespace pelorn::data
