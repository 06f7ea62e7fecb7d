/*
 * Checks how a user's access rights are recorded, resolved and refused, from the registry of
 * rights and agendas up to the rights stored per company. The fixture saves one user, Eva, and the
 * tests load their own copies of her or build new users for the default grants. Many checks depend
 * on the current company, shared state set through SetCurrentFirma before asking, while calls such
 * as HasRightIn name the company themselves. A refusal arrives as an exception whose message names
 * the right needed and the agenda.
 */
#include "data/DataTestSupport.h"

#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TMemTable.h"

#include <optional>

using namespace pelorn;
using namespace pelorn::data;
using dataset::TFieldType;
using pelorn::data::test::ProgramDataTest;

namespace {

// A company reduced to its id and its kind. In these tests kind 0 is single-entry, 1 double-entry
// and 2 a household.
class Firma : public TFirmaIdentity {
public:
    Firma(int id, int kind) : m_id(id), m_kind(kind) {}
    int FirmaId() const override { return m_id; }
    int RightsKind() const override { return m_kind; }

private:
    int m_id;
    int m_kind;
};

class Rights : public ProgramDataTest {
protected:
    // Eva may open company 5 only. Company 5: cash book level 13, bank
    // statements level 11, company settings function 102. Company 1: cash
    // book level 15 and program settings 102.
    void SetUp() override
    {
        ProgramDataTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked here before the database is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        TBoUser eva(DbUser);
        eva.SetUserName(QStringLiteral("Eva"));
        eva.SetFirmaAccess(5, true);
        eva.SetRight(5, 1010, true, RightEditOwn);
        eva.SetRight(5, 1020, true, RightRead);
        eva.SetRight(5, 7010, true, 102);
        eva.SetRight(1, 1010, true, RightFull);
        eva.SetRight(1, 7030, true, 102);
        // The tests need the stored id both to load Eva again and to mark records as created by
        // her.
        m_eva = eva.Save();
        ASSERT_GT(m_eva, 0);
    }
    // Reads Eva from the database on each call. A right that a test adds to the copy stays in that
    // copy unless it is saved, so cases do not influence each other.
    std::unique_ptr<TBoUser> eva()
    {
        auto u = std::make_unique<TBoUser>(DbUser);
        u->SetID(m_eva);
        u->Load();
        return u;
    }
    // A record of an agenda with or without the creator field.
    std::unique_ptr<dataset::TMemTable> record(std::optional<int> uid, bool withUid = true)
    {
        // Gives three kinds of record: created by a given user, with an empty UID when no uid is
        // passed, and without the UID field when withUid is false.
        auto t = std::make_unique<dataset::TMemTable>();
        t->AddFieldDef(QStringLiteral("Klic"), TFieldType::ftInteger);
        if (withUid)
            t->AddFieldDef(QStringLiteral("UID"), TFieldType::ftInteger);
        t->Open();
        t->Append();
        t->FieldByName(QStringLiteral("Klic"))->SetAsInteger(1);
        if (withUid && uid)
            t->FieldByName(QStringLiteral("UID"))->SetAsInteger(*uid);
        t->Post();
        return t;
    }
    // Runs a check; the refusal's text, or empty when it passed.
    template <typename F>
    QString refusal(F check)
    {
        // Messages from earlier checks are cleared, so what is found afterwards belongs to this
        // check.
        m_boxes.texts.clear();
        try {
            check();
        } catch (const dataset::ERefused& e) {
            // A value with its code; the data layer shows nothing.
            EXPECT_EQ(e.Refusal().Code(), kRefusalRightMissing);
            EXPECT_TRUE(m_boxes.texts.isEmpty()) << m_boxes.texts.join(u'|').toStdString();
            return e.message();
        }
        // A check that shows a message but raises nothing must not count as passed. The marker
        // returned for it equals neither the empty text nor any expected refusal.
        return m_boxes.texts.isEmpty() ? QString() : QStringLiteral("<message without refusal>");
    }

    int m_eva = 0;
};

}  // namespace

// The registry is the same for all users and needs no database, so this test runs without the
// fixture.
TEST(AccessRegistry, RightsAndTree)
{
    EXPECT_EQ(AccessRights().Count(), 21);
    EXPECT_EQ(AccessRights().FindById(14)->Caption(), QStringLiteral("zápis a změna všech"));
    EXPECT_EQ(AccessRights().FindById(66)->ImageIndex, 6);
    EXPECT_EQ(AccessRights().FindById(999), nullptr);
    const TAccessEntity& root = AccessEntityRoot();
    EXPECT_EQ(root.ID(), 1);
    EXPECT_EQ(root.Children().Count(), 8);
    EXPECT_EQ(FindAccessEntity(1010)->Caption(), QStringLiteral("Pokladna"));
    EXPECT_TRUE(FindAccessEntity(7240)->Global());
    EXPECT_EQ(FindAccessEntity(4711), nullptr);
    EXPECT_TRUE(FindAccessEntity(100)->HasOnlyGroupLevels());
    EXPECT_FALSE(FindAccessEntity(1000)->HasOnlyGroupLevels());
    // Availability by company kind; the price list 2050 exists nowhere.
    EXPECT_FALSE(FindAccessEntity(1110)->IsAvailable(5, 0));
    // The arguments are the company id and its kind. Agenda 1110 is missing in company 5 of kind 0
    // but present in company 1 of the same kind, so company 1 is not narrowed by kind here.
    EXPECT_TRUE(FindAccessEntity(1110)->IsAvailable(5, 1));
    EXPECT_TRUE(FindAccessEntity(1110)->IsAvailable(1, 0));
    EXPECT_FALSE(FindAccessEntity(1110)->IsAvailable(5, 8));
    EXPECT_FALSE(FindAccessEntity(7210)->IsAvailable(5, 1));  // global
    EXPECT_FALSE(FindAccessEntity(2050)->IsAvailable(1, 0));
    const Firma household(5, 2);
    EXPECT_TRUE(FindAccessEntity(6040)->IsAvailableFor(&household));
    EXPECT_FALSE(FindAccessEntity(1040)->IsAvailableFor(&household));
    // With no company there is no kind to compare, and the agenda counts as available.
    EXPECT_TRUE(FindAccessEntity(1040)->IsAvailableFor(nullptr));
}

TEST_P(Rights, ResolutionPerUserCompanyAndAgenda)
{
    struct Case {
        const char* what;
        std::optional<int> openFirma;
        bool grantAllFirmy;
        int entity;
        int right;
        bool expected;
    };
    // A right is matched exactly, and a higher level does not include a lower one. Company 1 holds
    // level 15 for the cash book, so asking for 13 there gives false even when company 6 may use
    // its rights. Agenda 7030 is global and is answered from company 1 although company 5 is open.
    const Case cases[] = {
        {"listed company uses its own rows", 5, false, 1010, RightEditOwn, true},
        {"listed company: other level refused", 5, false, 1010, RightFull, false},
        {"listed company: second agenda", 5, false, 1020, RightRead, true},
        {"listed company: nothing recorded", 5, false, 1030, RightFull, false},
        {"listed company: function right", 5, false, 7010, 102, true},
        {"unlisted company without 666 refuses all", 6, false, 1010, RightFull, false},
        {"unlisted company without 666: even company 1 rights", 6, false, 1010, RightEditOwn, false},
        {"unlisted company with 666 uses company 1", 6, true, 1010, RightFull, true},
        {"unlisted company with 666: company 1 lacks level 13", 6, true, 1010, RightEditOwn, false},
        {"no company asks company 1", std::nullopt, false, 1010, RightFull, true},
        {"global entity ignores the open company", 5, false, 7030, 102, true},
        {"global entity: unrecorded function", 5, false, 7050, 101, false},
        {"unknown entity", 5, false, 4711, RightFull, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto u = eva();
        // The grant is made on this pass's copy and is not saved, so the next case starts without
        // it.
        if (c.grantAllFirmy)
            u->SetRight(1, EntitySpravceFirem, true, RightAccessAllFirmy);
        EXPECT_EQ(u->HasAccessToAllFirmy(), c.grantAllFirmy);
        // Declared outside the condition so that the company lives until the checks that use its
        // address are done.
        std::optional<Firma> firma;
        if (c.openFirma)
            firma.emplace(*c.openFirma, 1);
        SetCurrentFirma(firma ? &*firma : nullptr);
        EXPECT_EQ(u->HasRight(c.entity, c.right), c.expected);
        // Asking by company id must give the same answer as asking through the current company.
        if (c.openFirma) {
            EXPECT_EQ(u->HasRightIn(*c.openFirma, c.entity, c.right), c.expected);
            // Company 5 is on Eva's list; any other one opens only with the right to all
            // companies.
            EXPECT_EQ(u->CanOpenFirma(*c.openFirma), *c.openFirma == 5 || c.grantAllFirmy);
        }
        SetCurrentFirma(nullptr);
    }
}

TEST_P(Rights, RecordChecksWithTheCaptionOfTheRightNeeded)
{
    const Firma five(5, 1);
    SetCurrentFirma(&five);
    auto u = eva();
    // The four records differ only in their creator: Eva, another user, nobody, and no such field.
    const auto own = record(m_eva);
    const auto others = record(m_eva + 1);
    const auto noCreator = record(std::nullopt);
    const auto noUidField = record(std::nullopt, false);
    // Level 13 covers new records and the user's own ones. For a record of someone else, or one
    // whose creator cannot be told, editing needs level 14, and deleting needs 15.
    EXPECT_EQ(refusal([&] { u->CheckCanAppend(1010); }), QString());
    EXPECT_EQ(refusal([&] { u->CheckCanEdit(1010, *own); }), QString());
    EXPECT_EQ(refusal([&] { u->CheckCanEdit(1010, *others); }),
              QStringLiteral("Nemáte přístupové oprávnění\n'zápis a změna všech' pro Pokladna."));
    EXPECT_EQ(refusal([&] { u->CheckCanEdit(1010, *noCreator); }),
              QStringLiteral("Nemáte přístupové oprávnění\n'zápis a změna všech' pro Pokladna."));
    EXPECT_EQ(refusal([&] { u->CheckCanEdit(1010, *noUidField); }),
              QStringLiteral("Nemáte přístupové oprávnění\n'zápis a změna všech' pro Pokladna."));
    EXPECT_EQ(refusal([&] { u->CheckCanDelete(1010); }),
              QStringLiteral("Nemáte přístupové oprávnění\n'bez omezení' pro Pokladna."));
    // The refusals are left to the caller to show, so no message box may have appeared.
    EXPECT_TRUE(m_boxes.icons.isEmpty());

    // Read-only: nothing but reading, also on a table without a creator field.
    EXPECT_EQ(refusal([&] { u->CheckCanAppend(1020); }),
              QStringLiteral("Nemáte přístupové oprávnění\n'zápis nových' pro Bankovní výpisy."));
    EXPECT_EQ(refusal([&] { u->CheckCanEdit(1020, *noUidField); }),
              QStringLiteral("Nemáte přístupové oprávnění\n'zápis a změna všech' pro Bankovní výpisy."));
    // The caption follows the record: for her own record the missing right is changing own ones,
    // while without a creator field it is changing all.
    EXPECT_EQ(refusal([&] { u->CheckCanEdit(1020, *own); }),
              QStringLiteral("Nemáte přístupové oprávnění\n'zápis a změna vlastních' pro Bankovní výpisy."));

    // Full level passes every check, with or without a creator.
    u->SetRight(5, 1030, true, RightFull);
    EXPECT_EQ(refusal([&] { u->CheckCanEdit(1030, *noUidField); }), QString());
    EXPECT_EQ(refusal([&] { u->CheckCanDelete(1030); }), QString());
    // An agenda missing from the registry has no caption, so its number is put in the message.
    EXPECT_EQ(refusal([&] { u->CheckCanAppend(4711); }),
              QStringLiteral("Nemáte přístupové oprávnění\n'zápis nových' pro 4711."));
}

TEST_P(Rights, OpeningNeedsAGrantedLevel)
{
    const Firma five(5, 1);
    SetCurrentFirma(&five);
    auto u = eva();
    EXPECT_TRUE(u->CanOpenEntity(1010));
    EXPECT_TRUE(u->CanOpenEntity(1020));
    EXPECT_FALSE(u->CanOpenEntity(1030));  // nothing recorded
    // A recorded RightNone is a row of its own, unlike agenda 1030 above with nothing recorded,
    // yet both keep the agenda closed.
    u->SetRight(5, 1030, true, RightNone);
    EXPECT_FALSE(u->CanOpenEntity(1030));  // "no rights" recorded
    EXPECT_TRUE(u->CanOpenEntity(7010));   // a function with its right
    EXPECT_FALSE(u->CanOpenEntity(7040));
    EXPECT_FALSE(u->CanOpenEntity(1000));  // group level of an agenda group not granted
    EXPECT_FALSE(u->HasAnyRight(5, *FindAccessEntity(1030)));
    EXPECT_TRUE(u->HasAnyRight(5, *FindAccessEntity(1010)));
    const Firma six(6, 1);
    // The cash book that opens in company 5 stays closed in company 6, which is not on Eva's list.
    SetCurrentFirma(&six);
    EXPECT_FALSE(u->CanOpenEntity(1010));  // company not open to the user
}

TEST_P(Rights, DefaultGrants)
{
    TBoUser a(DbUser);
    // The grants are made in memory on a user that is not saved, so the rights of company 9 count
    // as modified.
    a.GrantDefaultsA(9);
    EXPECT_TRUE(a.HasFirmaAccess(9));
    EXPECT_TRUE(a.HasRightIn(9, 1010, RightFull));
    EXPECT_TRUE(a.HasRightIn(9, 1000, 200));
    EXPECT_TRUE(a.HasRightIn(9, 7000, RightGroupAll));
    EXPECT_EQ(a.GetRightState(9, 7020, 103), 0);  // recorded, though a global entity asks company 1
    // The right is recorded under company 9, but a global agenda is looked up in company 1, where
    // this user has nothing.
    EXPECT_FALSE(a.HasRightIn(9, 7020, 103));
    EXPECT_TRUE(a.IsFullyGranted(9, *FindAccessEntity(1020)));
    EXPECT_TRUE(a.CompanyRights(9).Modified());

    TBoUser b(DbUser);
    b.GrantDefaultsB(9);
    EXPECT_TRUE(b.HasRightIn(9, 1010, RightFull));
    // The second set gives the full level but only part of the cash book's functions, 260 and not
    // 251, so the agenda is not fully granted.
    EXPECT_TRUE(b.HasRightIn(9, 1010, 260));
    EXPECT_FALSE(b.HasRightIn(9, 1010, 251));
    EXPECT_FALSE(b.HasRightIn(9, 7000, RightGroupAll));
    EXPECT_FALSE(b.HasRightIn(9, 110, 666));
    EXPECT_FALSE(b.IsFullyGranted(9, *FindAccessEntity(1010)));

    TBoUser admin(DbUser);
    // For company 1 no entry in the list of companies is made; the right to all companies takes
    // its place.
    admin.GrantDefaultsA(1);
    EXPECT_FALSE(admin.HasFirmaAccess(1));
    EXPECT_TRUE(admin.HasAccessToAllFirmy());
}

// A new user starts without the companies manager's creating and deleting
// (as without the users manager's rights); the administrator holds them. The
// other functions of the new user's set stay.
TEST_P(Rights, ANewUserMayNeitherCreateNorDeleteCompanies)
{
    TBoUser user(DbUser);
    user.GrantDefaultsB(FirmaAll);
    TBoUser admin(DbUser);
    admin.GrantDefaultsA(FirmaAll);
    for (int right : {RightZalozit, RightSmazat, RightAccessAllFirmy}) {
        SCOPED_TRACE(right);
        EXPECT_FALSE(user.HasRightIn(FirmaAll, EntitySpravceFirem, right));
        EXPECT_TRUE(admin.HasRightIn(FirmaAll, EntitySpravceFirem, right));
    }
    EXPECT_TRUE(user.HasRightIn(FirmaAll, 120, RightPouzit));
    EXPECT_TRUE(user.HasRightIn(FirmaAll, 130, RightPouzit));
    EXPECT_TRUE(user.HasRightIn(FirmaAll, 7050, RightPouzit));
    EXPECT_TRUE(user.HasRightIn(FirmaAll, 1010, RightFull));
    // None of the three rights above is granted, so the summary picture of the companies manager
    // is the empty one.
    EXPECT_EQ(user.RightsImage(nullptr, *FindAccessEntity(EntitySpravceFirem)), 0);
}

TEST_P(Rights, SummaryImages)
{
    const Firma doubleEntry(5, 1);
    const Firma singleEntry(5, 0);
    auto u = eva();
    // Cash book: level 13 and no function right granted.
    TRightsSummary cash = u->GetRightsSummary(&doubleEntry, *FindAccessEntity(1010));
    // The picture follows the level: 13 gives 3 here, and the full level gives 5 further down.
    // Picture 6 stands for a mixed group.
    EXPECT_EQ(cash.ImageIndex, 3);
    EXPECT_EQ(cash.Text, AccessRights().FindById(13)->Hint);
    // Levels differ between the agendas: SOME.
    EXPECT_EQ(u->RightsImage(&doubleEntry, *FindAccessEntity(1000)), 6);

    TBoUser full(DbUser);
    full.GrantDefaultsA(5);
    EXPECT_EQ(full.RightsImage(&doubleEntry, *FindAccessEntity(1010)), 5);
    EXPECT_EQ(full.RightsImage(&doubleEntry, *FindAccessEntity(1000)), 5);
    // One agenda lowered that a single-entry company does not have: only the
    // double-entry summary sees it.
    full.SetRight(5, 1110, false, RightFull);
    full.SetRight(5, 1110, true, RightRead);
    EXPECT_EQ(full.RightsImage(&doubleEntry, *FindAccessEntity(1000)), 6);
    EXPECT_EQ(full.RightsImage(&singleEntry, *FindAccessEntity(1000)), 5);
    // A function with every right: FULL; with none: EMPTY.
    EXPECT_EQ(full.RightsImage(&doubleEntry, *FindAccessEntity(7010)), 5);
    EXPECT_EQ(u->RightsImage(&doubleEntry, *FindAccessEntity(7040)), 0);

    SetCurrentFirma(nullptr);
    // The picture needs a company for an agenda that is not global. HasRight behaves differently:
    // with no company open it asks company 1 and would find level 15 there.
    EXPECT_EQ(u->CurrentRightsImage(*FindAccessEntity(1010)), 0);
    EXPECT_EQ(u->CurrentRightsImage(*FindAccessEntity(7030)), 5);
    SetCurrentFirma(&doubleEntry);
    EXPECT_EQ(u->CurrentRightsImage(*FindAccessEntity(1010)), 3);
    EXPECT_EQ(u->CurrentRightsText(*FindAccessEntity(1010)), AccessRights().FindById(13)->Hint);
}

// The rights set for all companies are inherited by every company of the user
// that follows them; a company set apart keeps its own. Stored and read back,
// then asked through the checks the data modules make.
TEST_P(Rights, CompaniesInheritTheRightsSetForAllCompanies)
{
    constexpr int kAdresar = 6020;
    // An empty level means that the case does not set it. What is set first matters, because a
    // company counts as following only while its level equals the one for all companies.
    struct Case {
        const char* what;
        std::optional<int> forAll;   // level set for all companies
        std::optional<int> forFive;  // level set for company 5
        bool fiveFirst;              // company 5 set before all companies
        int expectedFive;
        int expectedSix;
    };
    // In "one set apart keeps its own" company 5 is moved to append while the level for all is
    // still full, so the later change to read reaches company 6 only. In "one set after all" both
    // first drop to none, and then company 5 alone is raised to append.
    const Case cases[] = {
        {"read for all", RightRead, std::nullopt, false, RightRead, RightRead},
        {"write for all", RightAppend, std::nullopt, false, RightAppend, RightAppend},
        {"none for all", RightNone, std::nullopt, false, RightNone, RightNone},
        {"read for one", std::nullopt, RightRead, false, RightRead, RightFull},
        {"none for one", std::nullopt, RightNone, false, RightNone, RightFull},
        {"one set apart keeps its own", RightRead, RightAppend, true, RightAppend, RightRead},
        {"one set after all", RightNone, RightAppend, false, RightAppend, RightNone},
        {"both the same, then all again", RightRead, RightRead, true, RightRead, RightRead},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TBoUser u(DbUser);
        // The cases share one database within the test, so the position in the array, u0 to u7,
        // gives each user a name of its own.
        u.SetUserName(QStringLiteral("u%1").arg(&c - cases));
        u.GrantDefaultsB(FirmaAll);
        // Both companies start from the rights for all companies, which makes them followers until
        // one is changed.
        u.SetFirmaAccess(5, true, &u.CompanyRights(FirmaAll));
        u.SetFirmaAccess(6, true, &u.CompanyRights(FirmaAll));
        const TAccessEntity& adresar = *FindAccessEntity(kAdresar);
        if (c.forFive && c.fiveFirst)
            u.SetEntityLevel(5, adresar, *c.forFive);
        if (c.forAll)
            u.SetEntityLevel(FirmaAll, adresar, *c.forAll);
        if (c.forFive && !c.fiveFirst)
            u.SetEntityLevel(5, adresar, *c.forFive);
        const int id = u.Save();
        ASSERT_GT(id, 0);

        // A second object loads the user, so the inherited levels must have been saved and not
        // just held in memory.
        TBoUser stored(DbUser);
        stored.SetID(id);
        stored.Load();
        EXPECT_EQ(stored.EntityLevel(5, adresar), c.expectedFive);
        EXPECT_EQ(stored.EntityLevel(6, adresar), c.expectedSix);
        // A case that sets nothing for all companies keeps the full level from the default grants.
        // Setting company 5 must not change it.
        EXPECT_EQ(stored.EntityLevel(FirmaAll, adresar), c.forAll.value_or(RightFull));
        for (const auto& [firmaId, level] : {std::pair{5, c.expectedFive}, std::pair{6, c.expectedSix}}) {
            const Firma firma(firmaId, 1);
            SetCurrentFirma(&firma);
            // Adding records is refused below the append level, which here means read and none.
            EXPECT_EQ(stored.AppendRefusal(kAdresar).IsRefused(), level < RightAppend) << firmaId;
            // Because of the exact match this holds for the read level alone; the append and full
            // levels answer no.
            EXPECT_EQ(stored.HasRight(kAdresar, RightRead), level == RightRead) << firmaId;
            EXPECT_EQ(stored.CanOpenEntity(kAdresar), level != RightNone) << firmaId;
            SetCurrentFirma(nullptr);
        }
        // Another agenda is untouched.
        EXPECT_EQ(stored.EntityLevel(5, *FindAccessEntity(1010)), RightFull);
    }
}

// A function right removed for all companies goes from the companies that
// followed them, and the group above them is recomputed.
TEST_P(Rights, AFunctionRightRemovedForAllCompaniesIsInherited)
{
    TBoUser u(DbUser);
    u.GrantDefaultsA(FirmaAll);
    u.SetFirmaAccess(5, true, &u.CompanyRights(FirmaAll));
    // Company 5 was given the rights for all companies and has not been changed since, so it loses
    // 251 as well. Function 250 stays, which shows that only the named function is taken away.
    u.SetEntityFunction(FirmaAll, *FindAccessEntity(1010), 251, false);
    EXPECT_FALSE(u.HasRightIn(5, 1010, 251));
    EXPECT_TRUE(u.HasRightIn(5, 1010, 250));
    // The company settings' only function: the group "Ostatní" above it is
    // no longer whole, in the company as for all companies.
    ASSERT_EQ(u.EntityLevel(5, *FindAccessEntity(7000)), RightGroupAll);
    // Losing this one function turns the group above from RightGroupAll into RightMixed. The
    // group's level is stored with the rights, so it has to be worked out again for company 5 as
    // well as for all companies.
    u.SetEntityFunction(FirmaAll, *FindAccessEntity(7010), 102, false);
    EXPECT_FALSE(u.HasRightIn(5, 7010, 102));
    EXPECT_EQ(u.EntityLevel(5, *FindAccessEntity(7000)), RightMixed);
    EXPECT_EQ(u.EntityLevel(FirmaAll, *FindAccessEntity(7000)), RightMixed);
}

// The parameterised tests run only once they are instantiated, so without this line the Rights
// cases would not be executed.
PELORN_DATA_BOTH_ENGINES(Rights);
