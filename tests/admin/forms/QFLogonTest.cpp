/*
 * Tests LogOnUser() from start to result, and the TfmLogon form on its own. LogOnUser() does not
 * return while a logon window is open, so a LogonDriver made beforehand answers from a timer that
 * runs inside the window's event loop. A table of cases supplies the answers and the expected
 * names, attempt texts and error boxes, which are compared after the call returns. The cases run
 * in order against one database, so users added for one case are still there for those after it.
 */
#include "admin/forms/QFLogon.h"

#include "data/DataTestSupport.h"
#include "data/QBoLogon.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "foundation/forms/FormsTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <vector>

namespace pelorn::admin {
namespace {

using data::CurrentUser;
using data::DbUser;

// One answer given in the logon window.
struct Answer {
    bool cancel = false;
    QString user;
    QString password;
};

// Answers every logon window that becomes modal, in order, and records what
// each window offered.
class LogonDriver {
public:
    explicit LogonDriver(std::vector<Answer> answers) : m_answers(std::move(answers))
    {
        m_timer.setInterval(5);
        // The lambda holds the driver's address, so the driver must stay where it was built. The
        // timer is the last member and is destroyed first, before the state Poll() uses.
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Poll(); });
        m_timer.start();
    }

    QStringList offeredNames;
    QStringList attemptTexts;  // empty where the attempt was not shown
    int shown = 0;

private:
    void Poll()
    {
        auto* form = qobject_cast<TfmLogon*>(QApplication::activeModalWidget());
        // The timer keeps ticking while a window is open, so a window already answered is skipped.
        // A form object shown a second time would therefore get no further answer.
        if (!form || form == m_handled)
            return;
        m_handled = form;
        ++shown;
        offeredNames << form->feUser()->text();
        // Asks whether the label is hidden within the form, whatever the state of the form itself.
        // An empty string is still recorded, so entry n belongs to window n.
        attemptTexts << (form->laAttempt()->isVisibleTo(form) ? form->laAttempt()->text() : QString());
        // Checked before anything is typed, so a window after a failed attempt must also open with
        // an empty password.
        EXPECT_EQ(form->fePassword()->echoMode(), QLineEdit::Password);
        EXPECT_TRUE(form->fePassword()->text().isEmpty());
        if (m_next >= m_answers.size()) {
            ADD_FAILURE() << "more logon windows than answers";
            // Cancelling lets the modal call return, so a surplus window gives a failure instead
            // of a hanging test.
            form->btStorno()->click();
            return;
        }
        const Answer& a = m_answers[m_next++];
        if (a.cancel) {
            form->btStorno()->click();
            return;
        }
        form->feUser()->setText(a.user);
        form->fePassword()->setText(a.password);
        form->btOk()->click();
    }

    std::vector<Answer> m_answers;
    size_t m_next = 0;
    QPointer<TfmLogon> m_handled;
    QTimer m_timer;
};

// The offered list has one entry for each expected window, so comparing it also catches a window
// too few. The logged user is compared only when the logon is expected to succeed.
struct LogonCase {
    const char* name;
    bool moreUsers;  // another user and the administrator's password (the logon asks)
    int mode;
    QString proposed;
    std::vector<Answer> answers;
    bool loggedOn;
    QString loggedUser;
    QStringList offered;   // the names the windows offered, in order
    QStringList attempts;  // the attempt texts shown
    QStringList boxes;     // the error boxes, in order
};

class LogonWindow : public data::test::ProgramDataTest {
protected:
    void SetUp() override
    {
        test::EnsureApp();
        ProgramDataTest::SetUp();
        // A skip or fatal failure in the base SetUp() returns only from that function, so it has
        // to be tested here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        data::TBoUser admin(DbUser);
        admin.SetupAdministrator();
        // The administrator must come out as 1, because AddUsers() loads that record by this ID.
        ASSERT_EQ(admin.Save(), 1);
    }
    // A second user and the administrator's password: from now on the
    // logon must ask.
    void AddUsers()
    {
        data::TBoUser jana(DbUser);
        jana.SetUserName(QStringLiteral("Jana"));
        jana.SetDisplayName(QStringLiteral("Jana Nováková"));
        jana.SetPassword(QStringLiteral("jaro2008"));
        ASSERT_GT(jana.Save(), 1);

        data::TBoUser admin(DbUser);
        admin.SetID(1);
        admin.Load();
        admin.SetPassword(QStringLiteral("tajne"));
        ASSERT_EQ(admin.Save(), 1);
    }
};

const Answer kJana{false, QStringLiteral("Jana"), QStringLiteral("jaro2008")};
// The name exists and only the password is wrong, so the refusal comes from the password check.
const Answer kWrong{false, QStringLiteral("Jana"), QStringLiteral("zima")};
const Answer kCancel{true, {}, {}};

// Cases without more users must come first, since added users are not removed. In the
// three-failure case the windows show no attempt text, then 2 of 3, then 3 of 3; the first two
// failures give the wrong-logon box and the third only the giving-up box.
std::vector<LogonCase> Cases()
{
    const QString wrong = data::LogonWrongText();
    const QString givenUp = data::LogonGivenUpText();
    const QString spravce = QStringLiteral("Správce");
    return {
        {"AdministratorAloneWithoutPasswordAsksNothing",
         false,
         data::kLogonOrdinary,
         {},
         {},
         true,
         spravce,
         {},
         {},
         {}},
        {"RightPasswordLogsTheUserOn",
         true,
         data::kLogonOrdinary,
         {},
         {kJana},
         true,
         QStringLiteral("Jana"),
         {QString()},
         {QString()},
         {}},
        {"WrongThenRightShowsOneMessage",
         true,
         data::kLogonOrdinary,
         {},
         {kWrong, kJana},
         true,
         QStringLiteral("Jana"),
         {QString(), QStringLiteral("Jana")},
         {QString(), QStringLiteral("Pokus 2 z 3")},
         {wrong}},
        {"ThreeWrongAnswersGiveUp",
         true,
         data::kLogonOrdinary,
         {},
         {kWrong, kWrong, kWrong},
         false,
         {},
         {QString(), QStringLiteral("Jana"), QStringLiteral("Jana")},
         {QString(), QStringLiteral("Pokus 2 z 3"), QStringLiteral("Pokus 3 z 3")},
         {wrong, wrong, givenUp}},
        {"CancelLogsNobodyOn", true, data::kLogonOrdinary, {}, {kCancel}, false, {}, {QString()}, {QString()}, {}},
        {"ProposedUserIsOffered",
         true,
         data::kLogonProposedUser,
         spravce,
         {{false, spravce, QStringLiteral("tajne")}},
         true,
         spravce,
         {spravce},
         {QString()},
         {}},
    };
}

class LogonThroughWindow : public LogonWindow {};

TEST_P(LogonThroughWindow, FollowsTheAnswersGiven)
{
    bool usersAdded = false;
    for (const LogonCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        if (c.moreUsers && !usersAdded) {
            AddUsers();
            usersAdded = true;
        }
        m_boxes.texts.clear();
        // Each case starts with a fresh user who is not logged on and no last user name, so the
        // result and the first name offered cannot be left over from the case before.
        data::ReplaceCurrentUser(std::make_unique<data::TBoUser>(DbUser));
        CurrentUser->SetLoggedOn(false);
        data::PrgParam->SetLastUser(QString());

        // Must exist before LogOnUser() is called, because nothing after that call runs until the
        // last window has closed.
        LogonDriver driver(c.answers);
        const bool result = LogOnUser(c.mode, c.proposed);

        EXPECT_EQ(result, c.loggedOn);
        EXPECT_EQ(CurrentUser->LoggedOn(), c.loggedOn);
        if (c.loggedOn) {
            EXPECT_EQ(CurrentUser->UserName(), c.loggedUser);
        }
        EXPECT_EQ(driver.offeredNames, c.offered);
        EXPECT_EQ(driver.attemptTexts, c.attempts);
        EXPECT_EQ(m_boxes.texts, c.boxes);
        // The window's prompt is installed only while the logon runs.
        EXPECT_EQ(data::LogonPrompt(), nullptr);
        CurrentUser->SetLoggedOn(false);
    }
}
PELORN_DATA_BOTH_ENGINES(LogonThroughWindow);

TEST(LogonForm, KeepsNoPasswordAfterCancel)
{
    test::EnsureApp();
    TfmLogon form;
    form.Prepare(QStringLiteral("Jana"), 1);
    EXPECT_EQ(form.feUser()->text(), QStringLiteral("Jana"));
    EXPECT_TRUE(form.fePassword()->hasFocus() || !form.isVisible());
    form.fePassword()->setText(QStringLiteral("tajne"));
    // Queued before exec(), which blocks; the click runs once the dialog's event loop has started.
    QTimer::singleShot(0, &form, [&form] { form.btStorno()->click(); });
    EXPECT_EQ(form.exec(), QDialog::Rejected);
    EXPECT_TRUE(form.fePassword()->text().isEmpty());
}

TEST(LogonForm, HandsThePasswordOverOnceAndTrimsTheName)
{
    test::EnsureApp();
    TfmLogon form;
    form.Prepare(QString(), 1);
    form.feUser()->setText(QStringLiteral("  Jana "));
    form.fePassword()->setText(QStringLiteral("jaro2008"));
    EXPECT_EQ(form.UserName(), QStringLiteral("Jana"));
    EXPECT_EQ(form.TakePassword(), QStringLiteral("jaro2008"));
    // The first call empties the field as it returns the password, so a second call yields
    // nothing.
    EXPECT_TRUE(form.TakePassword().isEmpty());
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Přihlášení uživatele"));
}

}  // namespace
}  // namespace pelorn::admin
