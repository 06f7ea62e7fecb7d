/*
 * Exercises the logon of a program user end to end: when a prompt is needed, which answers pass,
 * which messages appear and what is recorded afterwards. Each test stores users through TBoUser,
 * scripts the prompt's answers and calls LogOnUser, then compares CurrentUser, the station
 * session, the message texts and what the prompt was offered. The prompt, CurrentUser and PrgParam
 * are shared state, so the fixture puts the earlier prompt back after each test, and the
 * table-driven test resets users and recordings between its cases.
 */
#include "data/DataTestSupport.h"

#include "data/QBoLogon.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbSession.h"
#include "data/QDbUser.h"
#include "foundation/FErrors.h"
#include "platform/db/Database.h"

#include <deque>

using namespace pelorn;
using namespace pelorn::data;
using pelorn::data::test::ProgramDataTest;

namespace {

// Answers the logon from a script and records what it was offered; an
// answer with a null name cancels.
class ScriptedPrompt : public TLogonPrompt {
public:
    bool Ask(const QString& proposedName, int attempt, QString& userName, QString& password) override
    {
        // Recorded before the script is consulted, so a cancelled prompt counts as an attempt too.
        proposed.append(proposedName);
        attempts.append(attempt);
        // A cancelling answer is not popped: it stays at the front and cancels later prompts until
        // the test replaces the script. Running out of answers also cancels, so an unexpected
        // extra prompt ends the logon instead of looping.
        if (answers.empty() || answers.front().first.isNull())
            return false;
        userName = answers.front().first;
        password = answers.front().second;
        answers.pop_front();
        return true;
    }
    std::deque<std::pair<QString, QString>> answers;
    QStringList proposed;
    QList<int> attempts;
};

class Logon : public ProgramDataTest {
protected:
    void SetUp() override
    {
        ProgramDataTest::SetUp();
        // The logon code now holds a pointer to a member of this fixture, so it must be withdrawn
        // before the fixture is destroyed.
        m_previousPrompt = SetLogonPrompt(&m_prompt);
    }
    void TearDown() override
    {
        // Restores the saved prompt even when the test itself installed another one or none.
        SetLogonPrompt(m_previousPrompt);
        ProgramDataTest::TearDown();
    }
    void addAdministrator(const QString& password)
    {
        TBoUser admin(DbUser);
        admin.SetupAdministrator();
        admin.SetPassword(password);
        // A fatal assertion leaves only this helper, not the calling test. It also fixes the
        // administrator's ID as 1, which later tests rely on.
        ASSERT_EQ(admin.Save(), 1) << admin.LastError().toStdString();
    }
    int addUser(const QString& login, const QString& password)
    {
        TBoUser u(DbUser);
        u.SetUserName(login);
        u.SetPassword(password);
        const int id = u.Save();
        // Non-fatal because ASSERT macros need a function returning void, and this one returns the
        // new ID.
        EXPECT_GT(id, 0) << u.LastError().toStdString();
        return id;
    }

    ScriptedPrompt m_prompt;
    TLogonPrompt* m_previousPrompt = nullptr;
};

// Must equal the name that SetupAdministrator() gives, since the tests both type it and compare it
// with UserName().
const QString kAdmin = QStringLiteral("Správce");
const QString kCancel;  // a null name cancels

}  // namespace

TEST_P(Logon, RulesOfAskingCheckingAndGivingUp)
{
    // One scenario. expectedPrompts also decides what LogonRequired() must say, and messages must
    // match in content and order; user matters only if loggedOn is true.
    struct Case {
        const char* name;
        QString adminPassword;
        bool otherUser;
        std::vector<std::pair<QString, QString>> answers;
        int expectedPrompts;
        bool loggedOn;
        QString user;
        QStringList messages;
    };
    const QString wrong = LogonWrongText();
    const QString givenUp = LogonGivenUpText();
    // The wrong answers differ in kind: a bad password, another user's password, an unknown name,
    // and a name or password differing only in letter case. After three failures the boxes read
    // wrong, wrong, givenUp, so the third failure shows only the final text. In "login names are
    // exact" the prompt count is 2 because "eva" is refused and the cancel is counted as well.
    const std::vector<Case> cases = {
        {"lone administrator without password", {}, false, {}, 0, true, kAdmin, {}},
        {"administrator with password",
         QStringLiteral("tajne"),
         false,
         {{kAdmin, QStringLiteral("tajne")}},
         1,
         true,
         kAdmin,
         {}},
        {"other users make even the passwordless administrator ask",
         {},
         true,
         {{QStringLiteral("Eva"), QStringLiteral("heslo")}},
         1,
         true,
         QStringLiteral("Eva"),
         {}},
        {"passwordless administrator among other users passes with an empty password",
         {},
         true,
         {{kAdmin, {}}},
         1,
         true,
         kAdmin,
         {}},
        {"three wrong answers give up",
         QStringLiteral("tajne"),
         true,
         {{kAdmin, QStringLiteral("x")},
          {QStringLiteral("Eva"), QStringLiteral("tajne")},
          {QStringLiteral("Nikdo"), {}}},
         3,
         false,
         {},
         {wrong, wrong, givenUp}},
        {"wrong then right",
         QStringLiteral("tajne"),
         true,
         {{QStringLiteral("Eva"), QStringLiteral("HESLO")}, {QStringLiteral("Eva"), QStringLiteral("heslo")}},
         2,
         true,
         QStringLiteral("Eva"),
         {wrong}},
        {"login names are exact",
         QStringLiteral("tajne"),
         true,
         {{QStringLiteral("eva"), QStringLiteral("heslo")}, {kCancel, {}}},
         2,
         false,
         {},
         {wrong}},
        {"cancel", QStringLiteral("tajne"), false, {{kCancel, {}}}, 1, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        programDb().exec(QStringLiteral("delete from GUSRRI"));
        programDb().exec(QStringLiteral("delete from GUSRFI"));
        programDb().exec(QStringLiteral("delete from GUSR"));
        // Without this the user of the preceding case would still be logged on, and a cancelled
        // logon would then return true, as the test of swapping users shows.
        CurrentUser->SetLoggedOn(false);
        addAdministrator(c.adminPassword);
        if (c.otherUser)
            addUser(QStringLiteral("Eva"), QStringLiteral("heslo"));
        m_prompt.answers.assign(c.answers.begin(), c.answers.end());
        m_prompt.proposed.clear();
        m_prompt.attempts.clear();
        m_boxes.texts.clear();

        // Asked before LogOnUser, while nobody is logged on and the users just stored are the only
        // ones.
        EXPECT_EQ(LogonRequired(), c.expectedPrompts > 0);
        EXPECT_EQ(LogOnUser(kLogonOrdinary, QString()), c.loggedOn);
        EXPECT_EQ(m_prompt.attempts.size(), c.expectedPrompts);
        // Attempts are numbered from 1, so three prompts must report 1, 2, 3.
        for (int i = 0; i < m_prompt.attempts.size(); ++i)
            EXPECT_EQ(m_prompt.attempts.at(i), i + 1);
        EXPECT_EQ(CurrentUser->LoggedOn(), c.loggedOn);
        if (c.loggedOn) {
            EXPECT_EQ(CurrentUser->UserName(), c.user);
        }
        EXPECT_EQ(m_boxes.texts, c.messages);
    }
}

TEST_P(Logon, MessagesOfTheLogon)
{
    EXPECT_EQ(LogonWrongText(), QStringLiteral("Neplatné jméno uživatele nebo heslo."));
    EXPECT_EQ(LogonGivenUpText(),
              QStringLiteral("Přihlášení se nezdařilo: třikrát bylo zadáno neplatné jméno uživatele nebo heslo."));
}

TEST_P(Logon, OffersTheLastUserOrTheProposedOneAndThenWhatWasTyped)
{
    addAdministrator(QStringLiteral("tajne"));
    addUser(QStringLiteral("Eva"), QStringLiteral("heslo"));
    PrgParam->SetLastUser(QStringLiteral("Eva"));
    // The first prompt offers Eva, the stored last user. Petr is refused, so the second prompt
    // offers Petr, the name just typed, and is then cancelled.
    m_prompt.answers = {{QStringLiteral("Petr"), QStringLiteral("x")}, {kCancel, {}}};
    EXPECT_FALSE(LogOnUser(kLogonOrdinary, QString()));
    EXPECT_EQ(m_prompt.proposed, (QStringList{QStringLiteral("Eva"), QStringLiteral("Petr")}));

    m_prompt.proposed.clear();
    // Replaces the whole script, because the cancel from the first part is still at its front.
    m_prompt.answers = {{kAdmin, QStringLiteral("tajne")}};
    // The stored last user is still Eva here, so seeing the administrator offered proves that the
    // passed name takes precedence.
    EXPECT_TRUE(LogOnUser(kLogonProposedUser, kAdmin));
    EXPECT_EQ(m_prompt.proposed, QStringList{kAdmin});
    EXPECT_EQ(PrgParam->LastUser(), kAdmin);  // the station session records the new user
}

TEST_P(Logon, NewLogonSwapsTheCurrentUserAndLogsTheOldOneOff)
{
    addAdministrator(QStringLiteral("tajne"));
    const int eva = addUser(QStringLiteral("Eva"), QStringLiteral("heslo"));
    m_prompt.answers = {{QStringLiteral("Eva"), QStringLiteral("heslo")}};
    ASSERT_TRUE(LogOnUser(kLogonOrdinary, QString()));
    TBoUser* first = CurrentUser;
    EXPECT_EQ(first->ID(), eva);
    // Kept because StationSessionId() changes with the next logon, and the old session row is read
    // afterwards.
    const int evaSession = PrgParam->StationSessionId();
    ASSERT_GT(evaSession, 0);

    m_prompt.answers = {{kAdmin, QStringLiteral("tajne")}};
    ASSERT_TRUE(LogOnUser(kLogonOrdinary, QString()));
    EXPECT_EQ(CurrentUser->ID(), 1);
    EXPECT_TRUE(CurrentUser->LoggedOn());
    const int adminSession = PrgParam->StationSessionId();
    EXPECT_NE(adminSession, evaSession);
    TSessionRow row;
    ASSERT_TRUE(DbSession->ReadSession(evaSession, row));
    EXPECT_TRUE(row.CasOdhlaseni.isValid());  // the old user was logged off
    ASSERT_TRUE(DbSession->ReadSession(adminSession, row));
    EXPECT_EQ(row.IDUser, 1);
    EXPECT_FALSE(row.CasOdhlaseni.isValid());

    // A failed logon leaves the user who works logged on.
    m_prompt.answers = {{kCancel, {}}};
    // The result tells whether somebody is logged on, not whether this prompt succeeded: the
    // cancel returns true because the administrator remains, with the same session ID.
    EXPECT_TRUE(LogOnUser(kLogonOrdinary, QString()));
    EXPECT_EQ(CurrentUser->ID(), 1);
    EXPECT_EQ(PrgParam->StationSessionId(), adminSession);
}

// The column is written by SQL, bypassing TBoUser::Save(). Eva's logon must then be refused with
// the ordinary wrong-name-or-password text, and the second answer cancels to end the asking.
TEST_P(Logon, RowChangedOutsideTheProgramNeverPasses)
{
    addAdministrator(QStringLiteral("tajne"));
    addUser(QStringLiteral("Eva"), QStringLiteral("heslo"));
    // Someone with file access removes Eva's password.
    programDb().exec(QStringLiteral("update GUSR set PwdSign = '' where UserName = 'Eva'"));
    m_prompt.answers = {{QStringLiteral("Eva"), {}}, {kCancel, {}}};
    EXPECT_FALSE(LogOnUser(kLogonOrdinary, QString()));
    EXPECT_FALSE(CurrentUser->LoggedOn());
    EXPECT_TRUE(m_boxes.texts.contains(LogonWrongText()));
}

TEST_P(Logon, APasswordRemovedInTheDataNeverSkipsTheLogonSilently)
{
    // The administrator alone, with a password this station has seen.
    addAdministrator(QStringLiteral("tajne"));
    // Storing the administrator with a password is enough for the station to know of it; no logon
    // has to happen first.
    EXPECT_TRUE(StationKnewAdministratorPassword());
    // Whoever can write the data files removes it and signs the row again,
    // as the program itself would.
    TBoUser admin(DbUser);
    admin.SetID(1);
    admin.Load();
    admin.SetPassword(QString());
    // Returning 1 again shows that the existing row was updated rather than a second user added.
    ASSERT_EQ(admin.Save(), 1) << admin.LastError().toStdString();
    ASSERT_FALSE(admin.HasPassword());

    // A lone administrator without a password normally skips the prompt; here the station's
    // knowledge of the earlier password forces one. The logon still succeeds, but with exactly one
    // message saying that the password vanished.
    EXPECT_TRUE(LogonRequired());
    m_prompt.answers = {{kAdmin, {}}};
    EXPECT_TRUE(LogOnUser(kLogonOrdinary, QString()));
    EXPECT_EQ(m_prompt.attempts.size(), 1);
    EXPECT_EQ(m_boxes.texts, QStringList{AdministratorPasswordVanishedText()});
    EXPECT_EQ(CurrentUser->UserName(), kAdmin);
}

// Counterpart of the preceding test: the data are alike, a lone administrator without a password,
// and only what the station knew differs.
TEST_P(Logon, AStationThatNeverKnewAPasswordStillSkipsTheLogonOfTheLoneAdministrator)
{
    addAdministrator(QString());
    EXPECT_FALSE(StationKnewAdministratorPassword());
    EXPECT_FALSE(LogonRequired());
    EXPECT_TRUE(LogOnUser(kLogonOrdinary, QString()));
    EXPECT_TRUE(m_prompt.attempts.isEmpty());
    EXPECT_TRUE(m_boxes.texts.isEmpty());
}

TEST_P(Logon, AskingWithoutAPromptIsAProgrammingError)
{
    // The password makes a prompt necessary; a lone administrator without one would log on without
    // reaching the missing prompt.
    addAdministrator(QStringLiteral("tajne"));
    SetLogonPrompt(nullptr);
    // A missing prompt must throw and not be treated as a cancel, which would merely return false.
    EXPECT_THROW(LogOnUser(kLogonOrdinary, QString()), EAssertionFailed);
    EXPECT_FALSE(CurrentUser->LoggedOn());
}

// TEST_P bodies run only when their suite is instantiated with parameters, so the fixture has to
// be named here.
PELORN_DATA_BOTH_ENGINES(Logon);
