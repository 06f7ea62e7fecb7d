/*
 * Scripts message boxes and the logon prompt, and puts users into the program data for the company
 * window tests. TScriptedBoxes takes over the message box handler while it lives. UsersTest::SetUp
 * stores the administrator before anyone else, so that he gets ID 1, and then Jana through
 * AddUser. LogOn replaces the global current user, which TearDown logs off again.
 */
#include "CompanyFormsTestSupport.h"

#include "data/QDataGlobals.h"
#include "framework/FrameworkTestSupport.h"

namespace pelorn::company::test {

TScriptedBoxes::TScriptedBoxes() : m_previous(SetMsgBoxHandler(this)) {}

// Handlers nest, so scripted boxes must be destroyed in the reverse order of their creation.
TScriptedBoxes::~TScriptedBoxes() { SetMsgBoxHandler(m_previous); }

int TScriptedBoxes::Show(const QString&, const QString& text, int flags)
{
    Texts << text;
    // With one answer queued, the first box takes it and the second gets its default button.
    return Answers.isEmpty() ? MsgBoxDefaultButton(flags) : Answers.takeFirst();
}

bool TOnePrompt::Ask(const QString&, int, QString& userName, QString& password)
{
    ++Asked;
    userName = m_name;
    password = m_password;
    return true;
}

void UsersTest::SetUp()
{
    shell::test::EnsureApp();
    ProgramDataTest::SetUp();
    // A skip or a fatal failure in the base SetUp only returns from that method, so it is checked
    // here before the database is used.
    if (IsSkipped() || HasFatalFailure())
        return;
    data::TBoUser admin(data::DbUser);
    admin.SetupAdministrator();
    ASSERT_EQ(admin.Save(), 1) << admin.LastError().toStdString();
    m_jana = AddUser(QStringLiteral("Jana"), QString());
}

void UsersTest::TearDown()
{
    if (data::CurrentUser)
        data::CurrentUser->SetLoggedOn(false);
    ProgramDataTest::TearDown();
}

int UsersTest::AddUser(const QString& name, const QString& password, const std::function<void(data::TBoUser&)>& adjust)
{
    data::TBoUser user(data::DbUser);
    user.SetUserName(name);
    user.SetPassword(password);
    user.GrantDefaultsB(data::FirmaAll);
    if (adjust)
        adjust(user);
    const int id = user.Save();
    EXPECT_GT(id, 1) << user.LastError().toStdString();
    return id;
}

void UsersTest::LogOn(int id)
{
    auto user = std::make_unique<data::TBoUser>(data::DbUser);
    user->SetID(id);
    user->Load();
    data::ReplaceCurrentUser(std::move(user));
    ASSERT_TRUE(data::CurrentUser->LoggedOn());
}

std::unique_ptr<data::TBoUser> UsersTest::Load(int id)
{
    auto user = std::make_unique<data::TBoUser>(data::DbUser);
    user->SetID(id);
    user->Load();
    return user;
}

}  // namespace pelorn::company::test
