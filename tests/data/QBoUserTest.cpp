/*
 * Checks user accounts, their passwords, company access and rights, and the rights list held in
 * memory. Many tests save one TBoUser and load the same row into a second, so they see what the
 * database kept and not what the first object remembers. Logins and password hashes go to GUSR,
 * company access to GUSRFI, and rights pass through one TOpravneni list per company into GUSRRI.
 * Signatures that depend on the creation seed in PrgParam are checked on load, and the resulting
 * warnings collect in m_boxes, which has to be cleared before the messages of a later load are
 * counted.
 */
#include "data/DataTestSupport.h"

#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbUser.h"
#include "data/QboAccessRights.h"
#include "platform/db/Database.h"

using namespace pelorn;
using namespace pelorn::data;
using pelorn::data::test::ProgramDataTest;

namespace {

class Users : public ProgramDataTest {
protected:
    // Stores a user with the given login, companies and one recorded right.
    int addUser(const QString& login, const QList<int>& companies = {})
    {
        TBoUser u(DbUser);
        u.SetUserName(login);
        u.SetDisplayName(login + QStringLiteral(" Novák"));
        // Access is granted before the single Save, which stores the user together with its
        // companies.
        for (int c : companies)
            u.SetFirmaAccess(c, true);
        const int id = u.Save();
        // EXPECT is used because the ASSERT macros return without a value and this function
        // returns an int. A failed save is reported with its message and the test goes on.
        EXPECT_GT(id, 0) << u.LastError().toStdString();
        return id;
    }
    int count(const QString& table) { return static_cast<int>(programDb().rowCount(table)); }
};

}  // namespace

// Works in memory only, so it is a plain TEST without the database fixture. An entry that was
// never set makes GetState return false but still sets state to 1, the default.
TEST(Opravneni, StatesKeysAndModified)
{
    TOpravneni r(7);
    int state = -1;
    EXPECT_FALSE(r.GetState(1010, 12, state));
    EXPECT_EQ(state, 1);
    // 0x80 | 2 is 130; without the top bit 2 remains. Setting a plain 2 later is therefore no
    // change.
    r.SetState(1010, 12, 0x80 | 2);  // low 7 bits
    EXPECT_TRUE(r.GetState(1010, 12, state));
    EXPECT_EQ(state, 2);
    EXPECT_TRUE(r.Modified());

    r.SetModified(false);
    r.SetState(1010, 12, 2);
    EXPECT_FALSE(r.Modified());  // unchanged value
    r.SetState(1010, 12, 0);
    EXPECT_TRUE(r.Modified());
    r.SetState(1010, 12, 0);
    EXPECT_TRUE(r.Modified());  // stays modified

    // Keys are text and sort as text: in "1010.12", "110.100" and "12.100" the second characters
    // 0, 1 and 2 decide. Numeric order would put 12 first.
    r.SetState(110, 100, 0);
    r.SetState(12, 100, 0);
    EXPECT_EQ(r.Items().firstKey(), QStringLiteral("1010.12"));
    EXPECT_LT(QStringLiteral("110.100"), QStringLiteral("12.100"));
    EXPECT_TRUE(r.Items().keys().indexOf(QStringLiteral("110.100")) <
                r.Items().keys().indexOf(QStringLiteral("12.100")));

    r.SetModified(false);
    // Removing an entry that does not exist leaves the flag off; only a real removal sets it.
    r.RemoveState(5, 5);
    EXPECT_FALSE(r.Modified());
    r.RemoveState(12, 100);
    EXPECT_TRUE(r.Modified());

    // The source is modified at this point, yet the copy has the same company and states with its
    // own flag off.
    const std::unique_ptr<TOpravneni> copy = r.Clone(false);
    EXPECT_EQ(copy->FirmaID(), 7);
    EXPECT_EQ(copy->Items(), r.Items());
    EXPECT_FALSE(copy->Modified());
}

// In an empty table the administrator gets id 1. Without a password, HasPassword is false and an
// empty string passes the check. The empty message list shows that loading freshly saved rows
// raises no warning.
TEST_P(Users, AdministratorOnNewDataGetsIdOneWithoutPasswordAndFullRights)
{
    TBoUser admin(DbUser);
    admin.SetupAdministrator();
    EXPECT_EQ(admin.Save(), 1);
    EXPECT_TRUE(admin.IsSpravce());
    EXPECT_FALSE(admin.HasPassword());
    EXPECT_FALSE(admin.SpravceHasPassword());

    TBoUser loaded(DbUser);
    loaded.SetID(1);
    loaded.Load();
    EXPECT_EQ(loaded.UserName(), QStringLiteral("Správce"));
    EXPECT_TRUE(loaded.CheckPassword(QString()));
    EXPECT_TRUE(loaded.HasRightIn(1, 7020, 102));
    EXPECT_TRUE(loaded.HasRightIn(1, 100, RightGroupAll));
    EXPECT_TRUE(loaded.HasAccessToAllFirmy());
    EXPECT_TRUE(m_boxes.texts.isEmpty());

    // Case counts in the login: with a small first letter the object is not taken for the
    // administrator.
    TBoUser lower(DbUser);
    lower.SetUserName(QStringLiteral("správce"));
    EXPECT_FALSE(lower.IsSpravce());
}

TEST_P(Users, CreateLoadByNameAndList)
{
    const int eva = addUser(QStringLiteral("Eva"), {5, 3});
    const int petr = addUser(QStringLiteral("Petr"));
    EXPECT_EQ(eva, 1);
    EXPECT_EQ(petr, 2);

    TBoUser u(DbUser);
    u.SetUserName(QStringLiteral("Eva"));
    ASSERT_TRUE(u.LoadByUserName());
    EXPECT_EQ(u.ID(), eva);
    EXPECT_EQ(u.DisplayName(), QStringLiteral("Eva Novák"));
    // The companies were granted as 5, 3 and come back as 3, 5, so the order of granting is not
    // kept.
    EXPECT_EQ(u.CompanyIds().Ids(), (std::vector<int>{3, 5}));

    TBoUser nobody(DbUser);
    nobody.SetUserName(QStringLiteral("eva"));  // exactly as written, with case
    EXPECT_FALSE(nobody.LoadByUserName());

    TBoUsers users(DbUsers, DbUser);
    users.LoadAll();
    ASSERT_EQ(users.Count(), 2);
    const auto names = users.FillNameList();
    EXPECT_EQ(names.at(0), qMakePair(QStringLiteral("Eva"), eva));
    EXPECT_EQ(names.at(1), qMakePair(QStringLiteral("Petr"), petr));
    bool found = false;
    const auto petrObject = users.FindUser(QStringLiteral("Petr"), &found);
    EXPECT_TRUE(found);
    EXPECT_EQ(petrObject->ID(), petr);
    // For an unknown login the found flag is the answer; the returned object is not examined.
    users.FindUser(QStringLiteral("Nikdo"), &found);
    EXPECT_FALSE(found);
}

// An object that already has an id is saved to that row even under a new login. If the rename
// inserted a row instead, the count would be 2. Company access and the new right must be there
// after a reload.
TEST_P(Users, RenameUpdatesInPlaceAndKeepsTheId)
{
    const int id = addUser(QStringLiteral("Eva"), {5});
    TBoUser u(DbUser);
    u.SetID(id);
    u.Load();
    u.SetRight(5, 1010, true, RightFull);
    u.SetUserName(QStringLiteral("Eva2"));
    ASSERT_EQ(u.Save(), id);
    EXPECT_EQ(count(QStringLiteral("GUSR")), 1);

    TBoUser again(DbUser);
    again.SetID(id);
    again.Load();
    EXPECT_EQ(again.UserName(), QStringLiteral("Eva2"));
    EXPECT_EQ(again.CompanyIds().Ids(), std::vector<int>{5});
    EXPECT_TRUE(again.HasRightIn(5, 1010, RightFull));
}

// The object carries three pending changes: a new login, company 7 and a right in company 6.
// Because the login is taken, none of them may reach the tables, so a save has to be all or
// nothing.
TEST_P(Users, RenameToAnExistingLoginIsRefusedAndNothingIsLost)
{
    const int eva = addUser(QStringLiteral("Eva"), {5});
    const int petr = addUser(QStringLiteral("Petr"), {6});
    TBoUser u(DbUser);
    u.SetID(petr);
    u.Load();
    u.SetRight(6, 1010, true, RightFull);
    u.SetFirmaAccess(7, true);
    u.SetUserName(QStringLiteral("Eva"));
    // -1 is the failure result; the text is then in LastError and the reason code in DbUser.
    EXPECT_EQ(u.Save(), -1);
    EXPECT_EQ(u.LastError(), QStringLiteral("Uživatel s přihlašovacím jménem 'Eva' již existuje."));
    EXPECT_EQ(DbUser->LastErrorCode(), TSaveUserError::NameTaken);
    EXPECT_EQ(u.ID(), petr);  // the object still names its row

    TBoUser p(DbUser);
    p.SetID(petr);
    p.Load();
    EXPECT_EQ(p.UserName(), QStringLiteral("Petr"));
    EXPECT_EQ(p.CompanyIds().Ids(), std::vector<int>{6});
    EXPECT_FALSE(p.HasRightIn(6, 1010, RightFull));  // the rights of the refused save were not written
    TBoUser e(DbUser);
    e.SetID(eva);
    e.Load();
    EXPECT_EQ(e.UserName(), QStringLiteral("Eva"));
    EXPECT_EQ(e.CompanyIds().Ids(), std::vector<int>{5});
    EXPECT_EQ(count(QStringLiteral("GUSR")), 2);

    // An object without a row fails in the same way and keeps id 0. The empty login and the one of
    // 25 characters, one over the limit, are refused with messages of their own.
    TBoUser fresh(DbUser);
    fresh.SetUserName(QStringLiteral("Petr"));
    EXPECT_EQ(fresh.Save(), -1);
    EXPECT_EQ(fresh.ID(), 0);
    TBoUser empty(DbUser);
    EXPECT_EQ(empty.Save(), -1);
    EXPECT_EQ(empty.LastError(), QStringLiteral("Přihlašovací jméno uživatele nesmí být prázdné."));
    TBoUser longName(DbUser);
    longName.SetUserName(QString(25, QLatin1Char('x')));
    EXPECT_EQ(longName.Save(), -1);
    EXPECT_EQ(longName.LastError(), QStringLiteral("Přihlašovací jméno uživatele může mít nejvýše 24 znaků."));
    EXPECT_EQ(count(QStringLiteral("GUSR")), 2);
}

// Both users get the same password, and the stored texts must still differ because each hash has
// its own salt.
TEST_P(Users, PasswordsAreSaltedHashesVerifiedByTheLibrary)
{
    const QString password = QStringLiteral("Heslo123");
    TBoUser a(DbUser);
    a.SetUserName(QStringLiteral("A"));
    a.SetPassword(password);
    ASSERT_GT(a.Save(), 0);
    TBoUser b(DbUser);
    b.SetUserName(QStringLiteral("B"));
    b.SetPassword(password);
    ASSERT_GT(b.Save(), 0);

    db::Statement st = programDb().prepare(QStringLiteral("select PwdSign from GUSR order by ID"));
    QStringList stored;
    while (st.next())
        stored << st.text(0);
    ASSERT_EQ(stored.size(), 2);
    EXPECT_FALSE(stored.at(0).contains(password));
    EXPECT_NE(stored.at(0), stored.at(1));
    // The encoded Argon2 text names its variant and carries its parameters and salt, so a password
    // can be verified from the stored column alone.
    EXPECT_TRUE(stored.at(0).startsWith(QStringLiteral("$argon2id$")));

    TBoUser loaded(DbUser);
    loaded.SetUserName(QStringLiteral("B"));
    ASSERT_TRUE(loaded.LoadByUserName());
    EXPECT_TRUE(loaded.HasPassword());
    EXPECT_TRUE(loaded.CheckPassword(password));
    EXPECT_FALSE(loaded.CheckPassword(QStringLiteral("heslo123")));
    EXPECT_FALSE(loaded.CheckPassword(QString()));

    // An empty password removes the old one in the object at once, before any save: the empty
    // string now passes and the former password does not.
    loaded.SetPassword(QString());
    EXPECT_FALSE(loaded.HasPassword());
    EXPECT_TRUE(loaded.CheckPassword(QString()));
    EXPECT_FALSE(loaded.CheckPassword(password));
}

// SpravceHasPassword answers for the stored administrator, not for the object it is called on. Eva
// is never saved here, yet her object sees the change as soon as the administrator is saved.
TEST_P(Users, AdministratorPasswordSeenFromAnotherUser)
{
    TBoUser admin(DbUser);
    admin.SetupAdministrator();
    ASSERT_EQ(admin.Save(), 1);
    TBoUser other(DbUser);
    other.SetUserName(QStringLiteral("Eva"));
    EXPECT_FALSE(other.SpravceHasPassword());
    admin.SetPassword(QStringLiteral("x"));
    ASSERT_EQ(admin.Save(), 1);
    EXPECT_TRUE(other.SpravceHasPassword());
    EXPECT_TRUE(admin.SpravceHasPassword());
}

TEST_P(Users, LogonSkipsOnlyForTheLoneAdministratorWithoutPassword)
{
    TBoUser admin(DbUser);
    admin.SetupAdministrator();
    ASSERT_EQ(admin.Save(), 1);
    // True while the administrator is the sole user and has no password. Adding Eva turns it off,
    // and deleting her turns it on again.
    EXPECT_TRUE(CanSkipLogon(*DbUser, *DbUsers));
    const int eva = addUser(QStringLiteral("Eva"));
    EXPECT_FALSE(CanSkipLogon(*DbUser, *DbUsers));
    DbUser->Delete(eva);
    EXPECT_TRUE(CanSkipLogon(*DbUser, *DbUsers));
    TBoUser lone(DbUser);
    EXPECT_TRUE(lone.LogOnAsAdministrator());
    EXPECT_TRUE(lone.LoggedOn());
    EXPECT_EQ(lone.ID(), 1);

    addUser(QStringLiteral("Petr"));
    // With Petr stored, the attempt fails and leaves the object as it was: not logged on and
    // without an id.
    TBoUser notAlone(DbUser);
    EXPECT_FALSE(notAlone.LogOnAsAdministrator());
    EXPECT_FALSE(notAlone.LoggedOn());
    EXPECT_EQ(notAlone.ID(), 0);

    admin.SetPassword(QStringLiteral("x"));
    ASSERT_EQ(admin.Save(), 1);
    EXPECT_FALSE(CanSkipLogon(*DbUser, *DbUsers));
}

// Changes rows through raw SQL, which does not renew the signatures, and then loads them. A user
// row that fails its check still loads but accepts neither the old password nor an empty one,
// while company and right rows that fail are left out.
TEST_P(Users, TamperedRowsAreReportedAndNotTrusted)
{
    TBoUser admin(DbUser);
    admin.SetupAdministrator();
    admin.SetPassword(QStringLiteral("tajne"));
    admin.SetFirmaAccess(5, true);
    admin.SetRight(5, 1010, true, RightFull);
    ASSERT_EQ(admin.Save(), 1);
    ASSERT_TRUE(m_boxes.texts.isEmpty());

    // Someone with file access removes the password and grants a company.
    programDb().exec(QStringLiteral("update GUSR set PwdSign = '' where ID = 1"));
    programDb().exec(QStringLiteral("insert into GUSRFI (UserID, FirmaID, Sign) values (1, 9, 0)"));

    TBoUser loaded(DbUser);
    loaded.SetID(1);
    loaded.Load();
    EXPECT_FALSE(loaded.SignatureValid());
    EXPECT_FALSE(loaded.CheckPassword(QString()));
    EXPECT_FALSE(loaded.CheckPassword(QStringLiteral("tajne")));
    EXPECT_FALSE(CanSkipLogon(*DbUser, *DbUsers));
    EXPECT_EQ(loaded.CompanyIds().Ids(), std::vector<int>{5});  // company 9 not taken
    ASSERT_FALSE(m_boxes.texts.isEmpty());
    // One box gathers the findings for the user row and the company rows, so both texts are looked
    // for in the first message.
    EXPECT_TRUE(
        m_boxes.texts.first().contains(QStringLiteral("Záznam uživatele Správce (ID 1) byl změněn mimo program")));
    EXPECT_TRUE(m_boxes.texts.first().contains(QStringLiteral("Přístup uživatele ID 1 k firmě ID 9")));
    EXPECT_EQ(m_boxes.icons.first(), MB_ICONWARNING);

    // A rights row changed outside: reported and not granted.
    programDb().exec(
        QStringLiteral("update GUSRRI set RightState = 0, Sign = Sign + 1 where UserID = 1 and FirmaID = 5 and "
                       "EntitaID = 1010 and RightID = 15"));
    // The statement above also shifts Sign by one, so it no longer matches the value saved with
    // the right. Clearing the messages limits the count below to the next load.
    m_boxes.texts.clear();
    TBoUser again(DbUser);
    again.SetID(1);
    again.Load();
    EXPECT_FALSE(again.HasRightIn(5, 1010, RightFull));
    // The altered user and company rows are still in the tables and are reported again in the
    // first box; the right follows in a second box.
    ASSERT_EQ(m_boxes.texts.size(), 2);
    EXPECT_EQ(m_boxes.texts.at(1),
              QStringLiteral("Právo 1010.15 uživatele ID 1 ve firmě ID 5 bylo změněno mimo program a nebude použito."));
}

// The rows themselves stay untouched: moving the seed by one is enough to make their signatures
// fail. Code that changes the seed therefore has to sign the tables again.
TEST_P(Users, ResigningUnderANewSeedMakesRowsValidAgain)
{
    const int id = addUser(QStringLiteral("Eva"), {5});
    TBoUser u(DbUser);
    u.SetID(id);
    u.Load();
    u.SetRight(5, 1010, true, RightRead);
    ASSERT_EQ(u.Save(), id);

    PrgParam->SetCreationSeed(PrgParam->CreationSeed() + 1);
    TBoUser stale(DbUser);
    stale.SetID(id);
    stale.Load();
    EXPECT_FALSE(stale.SignatureValid());

    // Signs under the seed now in force. It also covers rows that failed the check a moment ago,
    // so it does not depend on their old signatures.
    DbUser->ResignAllUserTables();
    // Drops the warnings raised by the stale load, so the final check concerns the fresh one.
    m_boxes.texts.clear();
    TBoUser fresh(DbUser);
    fresh.SetID(id);
    fresh.Load();
    EXPECT_TRUE(fresh.SignatureValid());
    EXPECT_EQ(fresh.CompanyIds().Ids(), std::vector<int>{5});
    EXPECT_TRUE(fresh.HasRightIn(5, 1010, RightRead));
    EXPECT_TRUE(m_boxes.texts.isEmpty()) << m_boxes.texts.join(u'\n').toStdString();
}

TEST_P(Users, SaveRightsTouchesOnlyTheListsCompany)
{
    const int id = addUser(QStringLiteral("Eva"), {5, 7});
    TBoUser u(DbUser);
    u.SetID(id);
    u.Load();
    u.SetRight(5, 1010, true, RightFull);
    u.SetRight(7, 1010, true, RightRead);
    ASSERT_EQ(u.Save(), id);

    // The list replaces what is stored for its company. In company 7 the right for 1010 disappears
    // because the list lacks it, and 1020 takes its place, while company 5 keeps its rights. State
    // 0 records a granted right.
    TOpravneni seven(7);
    seven.SetState(1020, RightEditAll, 0);
    DbUser->SaveRights(id, seven);

    TBoUser l(DbUser);
    l.SetID(id);
    l.Load();
    EXPECT_TRUE(l.HasRightIn(5, 1010, RightFull));
    EXPECT_FALSE(l.HasRightIn(7, 1010, RightRead));
    EXPECT_TRUE(l.HasRightIn(7, 1020, RightEditAll));
}

TEST_P(Users, DeleteRemovesRightsAndCompanyRowsOnlyOfThatUser)
{
    const int eva = addUser(QStringLiteral("Eva"), {5});
    const int petr = addUser(QStringLiteral("Petr"), {5});
    for (int id : {eva, petr}) {
        TBoUser u(DbUser);
        u.SetID(id);
        u.Load();
        u.GrantDefaultsB(5);
        ASSERT_EQ(u.Save(), id);
    }
    // Both users received the same defaults, so half of the rows belong to each. The test does not
    // need to know how many rights the defaults contain.
    const int rightsBefore = count(QStringLiteral("GUSRRI"));
    TBoUser u(DbUser);
    // The id alone is enough for Delete; the user is not loaded first.
    u.SetID(eva);
    u.Delete();
    EXPECT_EQ(count(QStringLiteral("GUSR")), 1);
    EXPECT_EQ(count(QStringLiteral("GUSRFI")), 1);
    EXPECT_EQ(count(QStringLiteral("GUSRRI")), rightsBefore / 2);
}

TEST_P(Users, CopyAccessAndFirmaAccessWithTemplate)
{
    const int eva = addUser(QStringLiteral("Eva"), {5});
    TBoUser e(DbUser);
    e.SetID(eva);
    e.Load();
    e.SetRight(5, 1010, true, RightRead);
    e.SetRight(1, 7030, true, 102);
    ASSERT_EQ(e.Save(), eva);

    TBoUser copy(DbUser);
    copy.SetUserName(QStringLiteral("Kopie"));
    // Takes over the companies and all the rights checked here, including one under company 1,
    // which is not in the company list. The copied rights count as modified, and after Save a
    // fresh load finds them under the new id.
    copy.CopyAccessFrom(e);
    EXPECT_EQ(copy.CompanyIds().Ids(), std::vector<int>{5});
    EXPECT_TRUE(copy.CompanyRights(5).Modified());
    const int id = copy.Save();
    ASSERT_GT(id, 0);
    TBoUser l(DbUser);
    l.SetID(id);
    l.Load();
    EXPECT_TRUE(l.HasRightIn(5, 1010, RightRead));
    EXPECT_TRUE(l.HasRightIn(1, 7030, 102));

    // The template belongs to company 1, but the list made from it carries number 8: its states
    // are taken over and its company number is not.
    TOpravneni templ(1);
    templ.SetState(1010, RightFull, 0);
    l.SetFirmaAccess(8, true, &templ);
    EXPECT_TRUE(l.HasFirmaAccess(8));
    EXPECT_EQ(l.CompanyRights(8).FirmaID(), 8);
    EXPECT_TRUE(l.HasRightIn(8, 1010, RightFull));
    // Withdrawing access also drops the rights list held for that company, so no rights remain
    // loaded for it.
    l.SetFirmaAccess(8, false);
    EXPECT_FALSE(l.HasFirmaAccess(8));
    EXPECT_FALSE(l.HasLoadedRights(8));
}

// A missing entry reads as 1, so that state needs no storage. Going from 2 back to 1 removes the
// entry: GetRightState gives 1 while GetState on the list returns false.
TEST_P(Users, RightStatesStoredOnlyForZeroAndTwo)
{
    const int id = addUser(QStringLiteral("Eva"), {5});
    TBoUser u(DbUser);
    u.SetID(id);
    u.Load();
    // The user has no access to company 6. The query still answers with the default, and
    // afterwards the object holds a rights list for that company.
    EXPECT_EQ(u.GetRightState(6, 1010, RightRead), 1);
    EXPECT_TRUE(u.HasLoadedRights(6));
    u.SetRightState(5, 1000, 2, RightGroupAll);
    EXPECT_EQ(u.GetRightState(5, 1000, RightGroupAll), 2);
    u.SetRightState(5, 1000, 1, RightGroupAll);
    EXPECT_EQ(u.GetRightState(5, 1000, RightGroupAll), 1);
    int state = 0;
    EXPECT_FALSE(u.CompanyRights(5).GetState(1000, RightGroupAll, state));
}

TEST_P(Users, IniFileNameFollowsTheLogonAndEncodesTheLogin)
{
    TBoUser u(DbUser);
    u.SetUserName(QStringLiteral("Jan/Novák"));
    EXPECT_EQ(u.GetIniFileName(), path(QStringLiteral("prog/Pelorn.ini")));
    u.SetLoggedOn(true);  // not the current user: no station session
    EXPECT_EQ(PrgParam->StationSessionId(), -1);
    // The slash would split the path, so it is written as %1, while the accented letter stays.
    // Used as a pattern for QString::arg, such a path would have that part replaced.
    EXPECT_EQ(u.GetIniFileName(), path(QStringLiteral("prog/PelornJan%1Novák.ini")));
}

// One missing table is enough to make AllUserTablesExist false. CreateUserTables then starts all
// of them afresh, not just the missing one: Eva's row is lost although GUSR was never dropped, and
// ids begin at 1 again.
TEST_P(Users, CreateUserTablesMakesThemNewAndEmpty)
{
    addUser(QStringLiteral("Eva"), {5});
    EXPECT_TRUE(DbUser->AllUserTablesExist());
    programDb().dropTable(QStringLiteral("GUSRFI"));
    EXPECT_FALSE(DbUser->AllUserTablesExist());
    DbUser->CreateUserTables();
    EXPECT_TRUE(DbUser->AllUserTablesExist());
    EXPECT_EQ(count(QStringLiteral("GUSR")), 0);
    EXPECT_TRUE(DbUser->CheckTable());
    EXPECT_EQ(DbUser->NewId(), 1);
}

// Covers the fixture's tests only; the plain Opravneni test takes no parameter and runs once.
PELORN_DATA_BOTH_ENGINES(Users);
