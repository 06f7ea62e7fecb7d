// The rules of the users' administration that the windows only show: who
// may manage users, who is never deleted, the password change and the group
// states of the rights tree.

#include "CompanyFormsTestSupport.h"

#include "data/QDataGlobals.h"
#include "data/QDbUser.h"
#include "data/QboAccessRights.h"
#include "foundation/FErrors.h"

#include <gtest/gtest.h>

namespace pelorn::company::test {
namespace {

using data::CurrentUser;
using data::DbUser;
using data::FirmaAll;
using data::TBoUser;

// The three texts differ only in the quoted word. The tests compare them whole, line break
// included, and take an empty string as "allowed".
const QString kNoCreate = QStringLiteral("Nemáte přístupové oprávnění\n'založit' pro Správce uživatelů.");
const QString kNoChange = QStringLiteral("Nemáte přístupové oprávnění\n'změnit' pro Správce uživatelů.");
const QString kNoDelete = QStringLiteral("Nemáte přístupové oprávnění\n'smazat' pro Správce uživatelů.");

class UserRules : public UsersTest {};

// Each of the three rights is asked for separately: Petr, who gets only RightZmenit, may change
// users but is still refused creating and deleting them.
TEST_P(UserRules, ManagingUsersNeedsTheRightsOfTheUsersManager)
{
    const int petr = AddUser(QStringLiteral("Petr"), QString(), [](TBoUser& u) {
        u.SetRight(FirmaAll, data::EntitySpravceUzivatelu, true, data::RightZmenit);
    });
    struct Case {
        const char* who;
        int id;
        QString create, change, remove;
    };
    const Case cases[] = {
        {"administrator", 1, {}, {}, {}},
        {"user with right 102", petr, kNoCreate, {}, kNoDelete},
        {"user with the rights of a new user", m_jana, kNoCreate, kNoChange, kNoDelete},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.who);
        auto actor = Load(c.id);
        EXPECT_EQ(actor->ManageUsersRefusal(data::RightZalozit), c.create);
        EXPECT_EQ(actor->ManageUsersRefusal(data::RightZmenit), c.change);
        EXPECT_EQ(actor->ManageUsersRefusal(data::RightSmazat), c.remove);
        // CanChangeRights has to agree with the refusal for RightZmenit: true for the
        // administrator and Petr, whose expected text is empty, and false for Jana.
        EXPECT_EQ(actor->CanChangeRights(), c.change.isEmpty());
    }
}

TEST_P(UserRules, StoreRefusesWithoutTheRightAndChangesNothing)
{
    auto jana = Load(m_jana);
    TBoUser fresh(DbUser);
    fresh.SetUserName(QStringLiteral("Nový"));
    // A user not yet stored has ID 0 and counts as a creation, so the missing right to create is
    // what refuses it. The ID stays 0 after the refusal, which lets the administrator store the
    // same object further down.
    EXPECT_EQ(jana->StoreUser(fresh), kNoCreate);
    EXPECT_EQ(fresh.ID(), 0);

    // A second object of the same user takes the edit, so the acting object keeps its loaded data.
    // Being her own record does not help Jana: the right to change is still needed.
    auto herself = Load(m_jana);
    herself->SetDisplayName(QStringLiteral("Změněno"));
    EXPECT_EQ(jana->StoreUser(*herself), kNoChange);
    EXPECT_NE(Load(m_jana)->DisplayName(), QStringLiteral("Změněno"));

    auto admin = Load(1);
    admin->SetDisplayName(QStringLiteral("Změněno"));
    // Jana lacks the right to change as well, yet the administrator's text is expected. The rule
    // protecting his record therefore decides before the general right does.
    EXPECT_EQ(jana->StoreUser(*admin), QStringLiteral("Správce programu může měnit jen on sám."));

    EXPECT_EQ(admin->StoreUser(fresh), QString());
    EXPECT_GT(fresh.ID(), m_jana);

    // Right 102 reaches every user but the administrator.
    auto withRight = Load(m_jana);
    withRight->SetRight(FirmaAll, data::EntitySpravceUzivatelu, true, data::RightZmenit);
    ASSERT_GT(withRight->Save(), 0);
    // The administrator's store gave the object an ID, so this call is a change and RightZmenit is
    // enough. As a creation it would be refused, because Jana still has no right to create.
    EXPECT_EQ(withRight->StoreUser(fresh), QString());
    EXPECT_EQ(withRight->StoreUser(*admin), QStringLiteral("Správce programu může měnit jen on sám."));
    // The row is loaded afresh because the object in hand carries the new name whether or not it
    // was stored.
    EXPECT_NE(Load(1)->DisplayName(), QStringLiteral("Změněno"));
}

TEST_P(UserRules, AdministratorAndTheUserAtWorkAreNeverDeleted)
{
    const int petr = AddUser(QStringLiteral("Petr"), QString(), [](TBoUser& u) {
        u.SetRight(FirmaAll, data::EntitySpravceUzivatelu, true, data::RightSmazat);
    });
    auto admin = Load(1);
    auto withRight = Load(petr);
    // The administrator deleting himself breaks two rules at once, being both user 1 and the user
    // at work. The text shows that the rule for user 1 is applied first.
    EXPECT_EQ(admin->DeleteUser(1), QStringLiteral("Správce programu nelze smazat."));
    EXPECT_EQ(withRight->DeleteUser(1), QStringLiteral("Správce programu nelze smazat."));
    // Petr holds RightSmazat, so nothing but the rule about the user at work can refuse him here.
    EXPECT_EQ(withRight->DeleteUser(petr), QStringLiteral("Přihlášeného uživatele nelze smazat."));
    EXPECT_EQ(Load(m_jana)->DeleteUser(petr), kNoDelete);
    EXPECT_EQ(Load(1)->UserName(), QStringLiteral("Správce"));
    EXPECT_EQ(Load(petr)->UserName(), QStringLiteral("Petr"));

    EXPECT_EQ(withRight->DeleteUser(m_jana), QString());
    // Loading a deleted user does not fail but gives an object with an empty name. The rights are
    // read by user ID on their own, so rows left behind by the delete would show in the count.
    EXPECT_TRUE(Load(m_jana)->UserName().isEmpty());
    data::TOpravneni rights(FirmaAll);
    DbUser->LoadRights(m_jana, rights);
    EXPECT_EQ(rights.Count(), 0);
}

TEST_P(UserRules, PasswordChangeChecksTheOldOneAndTheNewOneLogsOn)
{
    // Hashes are compared as stored texts where possible: every check of a
    // password costs a slow hash.
    auto jana = Load(m_jana);
    jana->SetPassword(QStringLiteral("jaro2008"));
    ASSERT_EQ(jana->Save(), m_jana);
    const QString oldSign = jana->PwdSign();
    struct Case {
        const char* what;
        QString oldPassword, newPassword, confirmation, error;
    };
    // Each case breaks one rule only. In the second the old password is right and the confirmation
    // differs just in the case of its first letter, so the comparison has to be case-sensitive.
    const Case refused[] = {
        {"wrong old password", QStringLiteral("zima"), QStringLiteral("leto"), QStringLiteral("leto"),
         TBoUser::WrongOldPasswordText()},
        {"confirmation differs", QStringLiteral("jaro2008"), QStringLiteral("leto"), QStringLiteral("Leto"),
         TBoUser::PasswordConfirmationText()},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(jana->ChangeOwnPassword(c.oldPassword, c.newPassword, c.confirmation), c.error);
        // A refused change must leave both the stored row and the object in memory with the old
        // sign; otherwise a later save of the object could still store the new one.
        EXPECT_EQ(Load(m_jana)->PwdSign(), oldSign);
        EXPECT_EQ(jana->PwdSign(), oldSign);
    }
    // The cases above compare with what these functions return, so the wording itself is fixed
    // only here.
    EXPECT_EQ(TBoUser::WrongOldPasswordText(), QStringLiteral("Původní heslo není správné."));
    EXPECT_EQ(TBoUser::PasswordConfirmationText(), QStringLiteral("Nové heslo a jeho potvrzení se neshodují."));

    ASSERT_EQ(jana->ChangeOwnPassword(QStringLiteral("jaro2008"), QStringLiteral("leto"), QStringLiteral("leto")),
              QString());
    auto stored = Load(m_jana);
    EXPECT_NE(stored->PwdSign(), oldSign);
    EXPECT_EQ(jana->PwdSign(), stored->PwdSign());
    // Only the password changed: the rights stay as stored.
    EXPECT_EQ(stored->GetRightState(FirmaAll, 1010, data::RightFull), 0);

    TOnePrompt prompt(QStringLiteral("Jana"), QStringLiteral("leto"));
    // The prompt is a local object, so the previous one is put back before the test ends and no
    // pointer to it remains. Asked being 1 shows that the new password was accepted at the first
    // attempt.
    data::TLogonPrompt* previous = data::SetLogonPrompt(&prompt);
    const bool loggedOn = data::LogOnUser(data::kLogonOrdinary, QString());
    data::SetLogonPrompt(previous);
    EXPECT_TRUE(loggedOn);
    EXPECT_EQ(CurrentUser->UserName(), QStringLiteral("Jana"));
    EXPECT_EQ(prompt.Asked, 1);
}

TEST_P(UserRules, GroupStateFollowsItsChildren)
{
    const data::TAccessEntity& soubor = *data::FindAccessEntity(100);
    const data::TAccessEntity& spravceFirem = *data::FindAccessEntity(110);
    auto jana = Load(m_jana);
    // The defaults of a new user give the companies manager only two of
    // its three rights: the group is mixed, stored as state 2 and not granted.
    jana->UpdateGroupStates(FirmaAll);
    EXPECT_EQ(jana->EntityLevel(FirmaAll, soubor), data::RightMixed);
    EXPECT_EQ(jana->GetRightState(FirmaAll, 100, data::RightGroupAll), data::RightStateMixed);
    ASSERT_GT(jana->Save(), 0);
    auto stored = Load(m_jana);
    EXPECT_EQ(stored->GetRightState(FirmaAll, 100, data::RightGroupAll), data::RightStateMixed);
    EXPECT_FALSE(stored->HasRightIn(FirmaAll, 100, data::RightGroupAll));

    // A level set on the group is passed down to its children: the companies manager becomes fully
    // granted and the users manager gets its right to delete. RightGroupNone below takes them away
    // the same way.
    jana->SetEntityLevel(FirmaAll, soubor, data::RightGroupAll);
    EXPECT_EQ(jana->EntityLevel(FirmaAll, soubor), data::RightGroupAll);
    EXPECT_TRUE(jana->IsFullyGranted(FirmaAll, spravceFirem));
    EXPECT_TRUE(jana->HasRightIn(FirmaAll, data::EntitySpravceUzivatelu, data::RightSmazat));

    jana->SetEntityLevel(FirmaAll, soubor, data::RightGroupNone);
    EXPECT_EQ(jana->EntityLevel(FirmaAll, soubor), data::RightGroupNone);
    EXPECT_FALSE(jana->HasAnyRight(FirmaAll, spravceFirem));

    // One function granted to a child is enough to turn the group from none to mixed, here without
    // a call of UpdateGroupStates.
    jana->SetEntityFunction(FirmaAll, spravceFirem, data::RightZalozit, true);
    EXPECT_EQ(jana->EntityLevel(FirmaAll, soubor), data::RightMixed);
}

TEST_P(UserRules, AgendaKeepsOneLevel)
{
    const data::TAccessEntity& pokladna = *data::FindAccessEntity(1010);
    auto jana = Load(m_jana);
    jana->SetEntityLevel(FirmaAll, pokladna, data::RightEditOwn);
    EXPECT_EQ(jana->EntityLevel(FirmaAll, pokladna), data::RightEditOwn);
    // The state asked for with RightFull is 1 although the level is RightEditOwn, so the state
    // alone does not tell the level; EntityLevel does.
    EXPECT_EQ(jana->GetRightState(FirmaAll, 1010, data::RightFull), 1);
    // A group level given to an agenda is a programming error, so it raises an assertion instead
    // of returning a refusal text.
    EXPECT_THROW(jana->SetEntityLevel(FirmaAll, pokladna, data::RightGroupAll), pelorn::EAssertionFailed);
}

PELORN_DATA_BOTH_ENGINES(UserRules);

}  // namespace
}  // namespace pelorn::company::test
