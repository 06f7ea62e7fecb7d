/*
 * Checks how a memory table orders, finds, copies and numbers its records. The fixture posts four
 * records whose keys are out of order, so insertion order and index order give different results.
 * The tests then sort, bookmark, edit, delete and load, and follow the row number that is nonzero
 * only while the fields read a current record in browse state.
 */
#include "platform/dataset/TMemTable.h"

#include <gtest/gtest.h>

using namespace pelorn::dataset;

namespace {

class MemTable : public ::testing::Test {
protected:
    void SetUp() override
    {
        t.AddFieldDef("Kod", TFieldType::ftInteger);
        t.AddFieldDef("Nazev", TFieldType::ftString, 20);
        t.Open();
        add(3, "chata");
        add(1, "Hrad");
        add(2, QString::fromUtf8("čáp"));
        add(4, "cesta");
    }
    void add(int kod, const QString& nazev)
    {
        t.Append();
        t.FieldByName("Kod")->SetAsInteger(kod);
        t.FieldByName("Nazev")->SetAsString(nazev);
        t.Post();
    }
    // Gives the keys in the table's present order. The walk moves the cursor to the end, so a test
    // that relies on the current record must not call it in between.
    QList<int> kody()
    {
        QList<int> out;
        for (t.First(); !t.Eof(); t.Next())
            out << t.FieldByName("Kod")->AsInteger();
        return out;
    }
    TMemTable t;
};

}  // namespace

TEST_F(MemTable, KeepsInsertionOrderOrTheIndexOrder)
{
    EXPECT_EQ(kody(), QList<int>({3, 1, 2, 4}));
    t.SetIndexFieldNames("Kod");
    EXPECT_EQ(kody(), QList<int>({1, 2, 3, 4}));
    t.SetIndexFieldNames("Nazev", true);
    EXPECT_EQ(kody(), QList<int>({4, 2, 1, 3})) << "Czech order: c, č, h, ch";
    // The last argument reverses the order.
    t.SetIndexFieldNames("Kod", false, true);
    EXPECT_EQ(kody(), QList<int>({4, 3, 2, 1}));
}

TEST_F(MemTable, BookmarkSurvivesAResortAndAnEdit)
{
    t.First();
    t.Next();
    const TBookmark bm = t.GetBookmark();
    t.SetIndexFieldNames("Nazev");
    EXPECT_EQ(t.FieldByName("Kod")->AsInteger(), 1) << "a re-sort keeps the current record";
    t.First();
    t.GotoBookmark(bm);
    EXPECT_EQ(t.FieldByName("Nazev")->AsString(), "Hrad");
    t.Edit();
    t.FieldByName("Nazev")->SetAsString("Alfa");
    t.Post();
    EXPECT_EQ(t.GetBookmark(), bm);
    // "Alfa" sorts before every other name, so the posted record becomes the first; its bookmark
    // follows the record, not the position.
    EXPECT_EQ(t.RecNo(), 1) << "the edited record moved to its sorted place";
}

TEST_F(MemTable, DeleteEmptyAndLoad)
{
    t.SetIndexFieldNames("Kod");
    t.Locate("Kod", 2);
    t.Delete();
    // After a delete the cursor stands on the record that followed in index order: 3 comes after
    // 2.
    EXPECT_EQ(t.FieldByName("Kod")->AsInteger(), 3);
    EXPECT_EQ(kody(), QList<int>({1, 3, 4}));

    TMemTable copy;
    copy.AddFieldDef("Kod", TFieldType::ftInteger);
    copy.AddFieldDef("Jine", TFieldType::ftString, 5);
    // The copy was never opened; loading fills it and leaves it ready to read. Fields are matched
    // by name: Kod is copied, and Jine, which the source lacks, stays null.
    copy.LoadFromDataSet(t);
    EXPECT_EQ(copy.RecordCount(), 3);
    copy.Last();
    EXPECT_EQ(copy.FieldByName("Kod")->AsInteger(), 4);
    EXPECT_TRUE(copy.FieldByName("Jine")->IsNull());

    t.EmptyTable();
    EXPECT_TRUE(t.IsEmpty());
    EXPECT_EQ(t.StoredRecordCount(), 0);
}

TEST_F(MemTable, RowEpochNamesTheRecordTheFieldsReadInBrowseOnly)
{
    t.First();
    const quint64 first = t.RowEpoch();
    ASSERT_NE(first, 0u);
    EXPECT_EQ(t.RowEpoch(), first) << "nothing moved";
    t.Next();
    const quint64 second = t.RowEpoch();
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, first);
    t.Prior();
    EXPECT_NE(t.RowEpoch(), first) << "back on a record: a new number, never an old one";

    // Edit and insert read the edit buffer: no number; a post gives a new one.
    const quint64 beforeEdit = t.RowEpoch();
    t.Edit();
    EXPECT_EQ(t.RowEpoch(), 0u);
    t.FieldByName("Nazev")->SetAsString("jiný");
    t.Post();
    EXPECT_NE(t.RowEpoch(), 0u);
    EXPECT_NE(t.RowEpoch(), beforeEdit);
    t.Append();
    EXPECT_EQ(t.RowEpoch(), 0u);
    t.Cancel();
    EXPECT_NE(t.RowEpoch(), 0u);

    // A peeked record is not the current one.
    std::vector<TRecordBuffer> page;
    t.PeekRecords(0, 1, page);
    ASSERT_EQ(page.size(), 1u);
    // Starts at 1 so that a 0 afterwards proves that the function ran and read 0.
    quint64 whilePeeked = 1;
    t.WithRecord(page[0], [&] { whilePeeked = t.RowEpoch(); });
    EXPECT_EQ(whilePeeked, 0u);

    // Another data set never shares a number; a closed one has none.
    TMemTable other;
    other.AddFieldDef("Kod", TFieldType::ftInteger);
    other.Open();
    other.Append();
    other.FieldByName("Kod")->SetAsInteger(1);
    other.Post();
    EXPECT_NE(other.RowEpoch(), 0u);
    EXPECT_NE(other.RowEpoch(), t.RowEpoch());
    other.Close();
    EXPECT_EQ(other.RowEpoch(), 0u);
}
