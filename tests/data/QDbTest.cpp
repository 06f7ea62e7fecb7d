/*
 * Checks the building blocks of the data layer: the integer id list, table descriptions, row
 * signatures, and the database and business objects built on them. The first tests work purely in
 * memory. The ProgramTables tests run against the program database of the shared fixture, going
 * through the global DbUser, DbSession and DbSeznamSession objects, and programDb() gives them
 * direct SQL access beside those objects. Sessions are saved first, so that the lists, lookups and
 * deletions have rows to work on.
 */
#include "data/DataTestSupport.h"

#include "data/QBoSession.h"
#include "data/QDataGlobals.h"
#include "data/QDb.h"
#include "data/QDbSession.h"
#include "data/QDbUser.h"
#include "foundation/FErrors.h"
#include "platform/db/Database.h"

using namespace pelorn;
using namespace pelorn::data;
using pelorn::data::test::ProgramDataTest;

// A new list is sorted and drops duplicates without being told to. Add returns the position of the
// value, so 3 lands at 0 in front of 5, and adding 5 again reports its present place, 1.
TEST(IdList, SortedIgnoresDuplicates)
{
    TIdList list;
    EXPECT_EQ(list.Add(5), 0);
    EXPECT_EQ(list.Add(3), 0);
    EXPECT_EQ(list.Add(5), 1);  // the 5 already there
    EXPECT_EQ(list.Add(1), 0);
    EXPECT_EQ(list.Ids(), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(list.IndexOf(3), 1);
    EXPECT_EQ(list.IndexOf(4), -1);
    int index = -1;
    // On a miss Find still sets index, to the place where the value would be inserted: 4 belongs
    // between 3 at 1 and 5 at 2, giving 2. The result must therefore be checked before index is
    // taken as a match.
    EXPECT_FALSE(list.Find(4, index));
    EXPECT_EQ(index, 2);
    EXPECT_TRUE(list.Find(-7 + 12, index));
    EXPECT_EQ(index, 2);
}

TEST(IdList, DuplicatePolicies)
{
    TIdList accept;
    accept.SetDuplicates(TDuplicates::dupAccept);
    accept.Add(2);
    accept.Add(2);
    EXPECT_EQ(accept.Count(), 2);

    TIdList error;
    error.SetDuplicates(TDuplicates::dupError);
    error.Add(2);
    // FAIL leaves the test at once, so the count below is reached only after the expected
    // exception. It shows that the rejected value was not stored.
    try {
        error.Add(2);
        FAIL() << "duplicate accepted";
    } catch (const ERangeError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Duplicitní ID v seznamu není povoleno"));
    }
    EXPECT_EQ(error.Count(), 1);
}

TEST(IdList, UnsortedKeepsOrderAndEquals)
{
    TIdList list;
    // With sorting off, Add appends and returns the last position, and a repeated 5 is kept
    // although the duplicate policy was not changed. IndexOf then gives the first match.
    list.SetSorted(false);
    EXPECT_EQ(list.Add(5), 0);
    EXPECT_EQ(list.Add(-3), 1);
    EXPECT_EQ(list.Add(5), 2);
    EXPECT_EQ(list.Ids(), (std::vector<int>{5, -3, 5}));
    EXPECT_EQ(list.IndexOf(5), 0);
    // Turning sorting on reorders the values already held but does not remove duplicates: 5, -3, 5
    // becomes -3, 5, 5.
    list.SetSorted(true);
    EXPECT_EQ(list.Ids(), (std::vector<int>{-3, 5, 5}));
}

TEST(TblInfo, FieldsByNameWithoutCaseIndexesByFieldsWithCase)
{
    TTblInfo info;
    info.AddField(QStringLiteral("UserName"), db::FieldType::String, 24);
    info.AddIndex(QStringLiteral("ixUserName"), QStringLiteral("UserName"), db::ixUnique);
    EXPECT_TRUE(info.HasField(QStringLiteral("USERNAME"), db::FieldType::String, 24));
    EXPECT_FALSE(info.HasField(QStringLiteral("UserName"), db::FieldType::String, 25));
    EXPECT_FALSE(info.HasField(QStringLiteral("UserName"), db::FieldType::Int32, 24));
    EXPECT_TRUE(info.HasIndex(QStringLiteral("ixUserName"), QStringLiteral("UserName"), db::ixUnique));
    // Unlike the field name above, the field list of an index must match in case, and the options
    // must match too.
    EXPECT_FALSE(info.HasIndex(QStringLiteral("ixUserName"), QStringLiteral("USERNAME"), db::ixUnique));
    EXPECT_FALSE(info.HasIndex(QStringLiteral("ixUserName"), QStringLiteral("UserName"), db::ixCaseInsensitive));
}

TEST(RowSignatureTest, DeterministicAndSensitiveToEveryValueAndTheSeed)
{
    const QDateTime t(QDate(2008, 1, 1), QTime(1, 2, 3, 4));
    const QVariantList row{1, QStringLiteral("Eva"), t};
    EXPECT_EQ(RowSignature(row, 77), RowSignature(QVariantList{1, QStringLiteral("Eva"), t}, 77));
    EXPECT_NE(RowSignature(row, 77), RowSignature(row, 78));
    EXPECT_NE(RowSignature(row, 77), RowSignature(QVariantList{2, QStringLiteral("Eva"), t}, 77));
    EXPECT_NE(RowSignature(row, 77), RowSignature(QVariantList{1, QStringLiteral("Eva"), t.addMSecs(1)}, 77));
    // Both rows join to the text "abc", so the signature has to take in where one value ends and
    // the next begins.
    EXPECT_NE(RowSignature({QStringLiteral("ab"), QStringLiteral("c")}, 1),
              RowSignature({QStringLiteral("a"), QStringLiteral("bc")}, 1));
    // A null value becomes empty text, and a time keeps its milliseconds as three digits, which
    // lets the one millisecond step above change the signature.
    EXPECT_EQ(SignatureValueText(QVariant()), QString());
    EXPECT_EQ(SignatureValueText(true), QStringLiteral("1"));
    EXPECT_EQ(SignatureValueText(t), QStringLiteral("2008-01-01 01:02:03.004"));
}

using ProgramTables = ProgramDataTest;

// These tests take the engine as their parameter, so each one has to hold on both engines.
TEST_P(ProgramTables, StoredTablesMatchTheirDescriptions)
{
    EXPECT_TRUE(DbUser->TableExists());
    EXPECT_TRUE(DbUser->CheckTable());
    EXPECT_TRUE(DbSession->CheckTable());
    EXPECT_EQ(DbUser->DatabaseName(), path(QStringLiteral("prog/DATAPRG/GDATA/S")));
    EXPECT_EQ(DbUser->FullTableName(), path(QStringLiteral("prog/DATAPRG/GDATA/S/GUSR.DB")));

    // One field more in the table than described fails; one more described passes.
    std::unique_ptr<TTblInfo> lacking = DbUser->TableInfo();
    TTblInfo fewer;
    for (const TTblFieldInfo& f : lacking->Fields())
        if (f.Name != QStringLiteral("Sign"))
            fewer.AddField(f.Name, f.DataType, f.Size);
    for (const TTblIndexInfo& ix : lacking->Indexes())
        fewer.AddIndex(ix.Name, ix.Fields, ix.Options);
    EXPECT_FALSE(fewer.MatchesTable(programDb(), QStringLiteral("GUSR.DB")));
    lacking->AddField(QStringLiteral("Navic"), db::FieldType::Int32, 1);
    EXPECT_TRUE(lacking->MatchesTable(programDb(), QStringLiteral("GUSR.DB")));
    // A null description means there is nothing to compare, and the check passes.
    EXPECT_TRUE(TDb::CheckTableInfo(programDb(), QStringLiteral("GUSR.DB"), nullptr));
}

TEST_P(ProgramTables, CreateTableFromDescription)
{
    TTblInfo info(QString(), QStringLiteral("GPOKUS.DB"));
    info.AddField(QStringLiteral("ID"), db::FieldType::Int32, 1);
    info.AddField(QStringLiteral("Nazev"), db::FieldType::String, 30);
    // The primary index has no name, while the secondary one needs its own. The description is
    // then matched against the table created from it, so both kinds must survive the round trip.
    info.AddIndex(QString(), QStringLiteral("ID"), db::ixPrimary | db::ixUnique);
    info.AddIndex(QStringLiteral("ixNazev"), QStringLiteral("Nazev"), db::ixCaseInsensitive | db::ixMaintained);
    CreateTableFromTblInfo(info, programDb());
    EXPECT_TRUE(programDb().tableExists(QStringLiteral("GPOKUS.DB")));
    EXPECT_TRUE(info.MatchesTable(programDb(), QStringLiteral("GPOKUS.DB")));
}

TEST_P(ProgramTables, NewIdStartsAtTheTablesFirstId)
{
    EXPECT_EQ(DbUser->NewId(), 1);
    EXPECT_EQ(DbSession->NewId(), 1);
    // The new id is one above the highest stored, 5 + 1 = 6; the gap from 2 to 4 is not filled.
    // The calls before returned 1 on empty tables.
    programDb().exec(QStringLiteral("insert into GUSR (ID, UserName) values (1, 'a'), (5, 'b')"));
    EXPECT_EQ(DbUser->NewId(), 6);
}

TEST_P(ProgramTables, ListLoadsObjectsLazilyAndOnce)
{
    for (int i = 0; i < 3; ++i) {
        TBoSession s(DbSession);
        // Save returns the id given to the new row, so PC0, PC1 and PC2 get 1, 2 and 3. The checks
        // below rely on these ids.
        s.SetMyPCName(QStringLiteral("PC%1").arg(i));
        ASSERT_EQ(s.Save(), i + 1);
    }
    TBoSeznamSession list(DbSession, DbSeznamSession);
    int changes = 0;
    list.SetOnChange([&] { ++changes; });
    // Reload fills the list with ids only and reports a change for each of the three rows; the
    // objects stay null until asked for.
    list.Reload(true, true);
    EXPECT_EQ(list.Count(), 3);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(list.GetItem(0).Bo, nullptr);
    TBo* first = list.GetBo(0);
    // The second call returns the same pointer, so the object is loaded once and kept in its item.
    // Item 2 is still untouched afterwards.
    EXPECT_EQ(list.GetBo(0), first);
    EXPECT_EQ(static_cast<TBoSession*>(first)->MyPCName(), QStringLiteral("PC0"));
    EXPECT_EQ(list.GetItem(2).Bo, nullptr);

    EXPECT_EQ(list.FindById(99), nullptr);
    EXPECT_NE(list.GetItem(2).Bo, nullptr);  // every object loaded on the way

    list.RemoveById(2);
    EXPECT_EQ(list.Count(), 2);
    EXPECT_EQ(DbSeznamSession->ListIds(true, true)->Count(), 3);  // the row stays
    list.DeleteBo(list.FindById(3));
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(DbSeznamSession->ListIds(true, true)->Count(), 2);  // the row goes

    // The counter is reset because the reload and the removals ran the same callback. One item is
    // left at this point, and clearing it reports one change.
    changes = 0;
    list.Clear();
    EXPECT_EQ(changes, 1);
}

TEST_P(ProgramTables, CloneOfABusinessObjectIsABaseObjectWithItsId)
{
    TBoSession s(DbSession);
    EXPECT_FALSE(s.IsStored());
    EXPECT_EQ(s.ID(), 0);
    s.SetMyPCName(QStringLiteral("PC"));
    EXPECT_GT(s.Save(), 0);
    EXPECT_TRUE(s.IsStored());
    std::unique_ptr<TBo> copy = s.Clone();
    EXPECT_EQ(copy->ID(), s.ID());
    // Clone yields a plain TBo, not a TBoSession, so a copy must not be cast to the derived class.
    // Only the base part, such as the id, can be relied on.
    EXPECT_EQ(dynamic_cast<TBoSession*>(copy.get()), nullptr);
    EXPECT_TRUE(copy->SameId(s));
}

// Without this instantiation the parameterised tests above would be defined but not run.
PELORN_DATA_BOTH_ENGINES(ProgramTables);
