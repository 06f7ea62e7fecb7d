#include "TestDb.h"

#include "platform/dataset/DataSetModel.h"
#include "platform/dataset/ErrorBoundary.h"
#include "platform/dataset/FilterExpr.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TQuery.h"
#include "platform/dataset/TTable.h"

#include "platform/db/EngineError.h"
#include "platform/db/TableDef.h"
#include "platform/db/RecordLock.h"
#include "platform/db/Session.h"
#include "platform/db/Transaction.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>
#include <memory>

using namespace pelorn::dataset;
using pelorn::dataset::test::Engine;
using pelorn::dataset::test::engineName;
using pelorn::dataset::test::EngineTest;
using pelorn::dataset::test::TestDb;
namespace db = pelorn::db;

namespace {

QList<int> keysForward(TDataSet& t)
{
    QList<int> keys;
    for (t.First(); !t.Eof(); t.Next())
        keys << t.FieldByName("Klic")->AsInteger();
    return keys;
}

QList<int> keysBackward(TDataSet& t)
{
    QList<int> keys;
    for (t.Last(); !t.Bof(); t.Prior())
        keys << t.FieldByName("Klic")->AsInteger();
    return keys;
}

QStringList names(TDataSet& t)
{
    QStringList out;
    for (t.First(); !t.Eof(); t.Next())
        out << t.FieldByName("Nazev")->AsString();
    return out;
}

class Table : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (stopped())
            return;
        t.SetTableName("Firmy");
    }
    TestDb db{GetParam()};
    TTable t{&db.database()};
};

// A fresh database on each engine for the tests that make their own tables.
class Query : public EngineTest {
protected:
    TestDb db{GetParam()};
};

class TableSession : public EngineTest {
protected:
    TestDb base{GetParam()};
};

}  // namespace

TEST_P(Table, WalksAllRecordsAcrossItsWindowBothWays)
{
    {
        auto tx = db.database().begin();
        for (int i = 1; i <= 300; ++i)
            db.addFirma(i, QStringLiteral("F%1").arg(i, 3, 10, QLatin1Char('0')));
        tx.commit();
    }
    t.Open();
    QList<int> expected;
    for (int i = 1; i <= 300; ++i)
        expected << i;
    EXPECT_EQ(keysForward(t), expected);
    std::reverse(expected.begin(), expected.end());
    EXPECT_EQ(keysBackward(t), expected);
    EXPECT_EQ(t.RecordCount(), 300);
    t.First();
    EXPECT_EQ(t.MoveBy(149), 149);
    EXPECT_EQ(t.FieldByName("Klic")->AsInteger(), 150);
    EXPECT_EQ(t.RecNo(), 150);
    EXPECT_EQ(t.MoveBy(-200), -149);
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(t.FieldByName("Klic")->AsInteger(), 1);
    t.Last();
    EXPECT_TRUE(t.Eof());
    EXPECT_EQ(t.RecNo(), 300);
}

// A table of wide rows keeps fewer rows in its window and passes the value
// buffers of the rows it leaves on to the rows it reads: every value of
// every row is its own (a text that is NULL in this row and not in the row
// whose buffer it reuses included), walking on, back, by jumps and after a
// refresh.
TEST_P(Table, WalksWideRowsAcrossManyWindows)
{
    constexpr int kColumns = 200, kRows = 700;
    db::TableDescBuilder b;
    b.NewTableDesc(QStringLiteral("Siroka.DB"), 4096);
    b.AddFieldDesc(QStringLiteral("Klic"), db::FieldType::Int32);
    for (int c = 1; c < kColumns; ++c) {
        if (c % 2)
            b.AddFieldDesc(QStringLiteral("P%1").arg(c), db::FieldType::String, 12);
        else
            b.AddFieldDesc(QStringLiteral("P%1").arg(c), db::FieldType::Int32);
    }
    b.AddPrimaryKey({QStringLiteral("Klic")});
    db.database().createTable(b.Finish());
    // Odd columns texts, NULL in every third row from the column's own
    // offset on; even columns numbers, NULL in every fifth row.
    const auto expected = [](int row, int c) -> QVariant {
        if (c % 2)
            return (row + c) % 3 == 0 ? QVariant() : QVariant(QStringLiteral("r%1c%2").arg(row).arg(c));
        return (row + c) % 5 == 0 ? QVariant() : QVariant(row * 1000 + c);
    };
    {
        auto tx = db.database().begin();
        QString columns = QStringLiteral("\"Klic\""), marks = QStringLiteral("?");
        for (int c = 1; c < kColumns; ++c) {
            columns += QStringLiteral(", \"P%1\"").arg(c);
            marks += QStringLiteral(", ?");
        }
        db::Statement insert =
            db.database().prepare(QStringLiteral("insert into Siroka (%1) values (%2)").arg(columns, marks));
        for (int row = 1; row <= kRows; ++row) {
            QVariantList values{row};
            for (int c = 1; c < kColumns; ++c)
                values << expected(row, c);
            insert.reset();
            insert.bindAll(values);
            insert.exec();
        }
        tx.commit();
    }
    TTable w(&db.database());
    w.SetTableName("Siroka");
    w.Open();
    std::vector<const TField*> fields{nullptr};
    for (int c = 1; c < kColumns; ++c)
        fields.push_back(w.FieldByName(QStringLiteral("P%1").arg(c)));
    int mismatches = 0;
    const auto check = [&](const char* walk) {
        const int row = w.FieldByName("Klic")->AsInteger();
        for (int c = 1; c < kColumns; ++c) {
            const QVariant want = expected(row, c);
            const TField* f = fields[c];
            const bool same = want.isNull() ? f->IsNull()
                                            : !f->IsNull() && (c % 2 ? f->AsString() == want.toString()
                                                                     : f->AsInteger() == want.toInt());
            if (!same && ++mismatches <= 5)
                ADD_FAILURE() << walk << ": row " << row << " column P" << c << " is " << f->AsString().toStdString();
        }
        return row;
    };
    const auto walkForward = [&] {
        QList<int> rows;
        for (w.First(); !w.Eof(); w.Next())
            rows << check("forward");
        return rows;
    };
    QList<int> forward = walkForward(), backward;
    for (w.Last(); !w.Bof(); w.Prior())
        backward << check("backward");
    QList<int> all;
    for (int row = 1; row <= kRows; ++row)
        all << row;
    EXPECT_EQ(forward, all);
    EXPECT_EQ(backward, QList<int>(all.rbegin(), all.rend()));
    // Jumps across the window both ways.
    w.First();
    EXPECT_EQ(w.MoveBy(600), 600);
    EXPECT_EQ(check("jump on"), 601);
    EXPECT_EQ(w.MoveBy(-550), -550);
    EXPECT_EQ(check("jump back"), 51);
    EXPECT_EQ(w.MoveBy(400), 400);
    EXPECT_EQ(check("jump on again"), 451);
    w.Refresh();
    EXPECT_EQ(walkForward(), all) << "after a refresh";
    EXPECT_EQ(mismatches, 0);
}

// A walk that stores every record it visits: each record once, in the
// view's order, whether the store leaves the record at its place in the
// order or moves its key; walking back shows every record as stored.
TEST_P(Table, AWalkThatStoresEachRecordVisitsEachOnce)
{
    {
        auto tx = db.database().begin();
        for (int i = 1; i <= 300; ++i)
            db.addFirma(i, QStringLiteral("F%1").arg(i, 3, 10, QLatin1Char('0')));
        tx.commit();
    }
    t.Open();
    for (const bool moveKey : {false, true}) {
        SCOPED_TRACE(moveKey ? "key changed" : "key kept");
        t.SetIndexName("ixNazev");
        QList<int> visited;
        for (t.First(); !t.Eof(); t.Next()) {
            const int klic = t.FieldByName("Klic")->AsInteger();
            visited << klic;
            t.Edit();
            t.FieldByName("Pocet")->SetAsInteger(klic + (moveKey ? 1000 : 0));
            if (moveKey)
                t.FieldByName("Nazev")->SetAsString(t.FieldByName("Nazev")->AsString() + QStringLiteral("x"));
            t.Post();
            ASSERT_EQ(t.FieldByName("Klic")->AsInteger(), klic);
        }
        QList<int> expected;
        for (int i = 1; i <= 300; ++i)
            expected << i;
        EXPECT_EQ(visited, expected);
        for (t.Last(); !t.Bof(); t.Prior()) {
            const int klic = t.FieldByName("Klic")->AsInteger();
            ASSERT_EQ(t.FieldByName("Pocet")->AsInteger(), klic + (moveKey ? 1000 : 0)) << klic;
        }
        EXPECT_EQ(db.database()
                      .scalar(QStringLiteral("select count(*) from Firmy where Pocet = Klic + ?"), {moveKey ? 1000 : 0})
                      .toInt(),
                  300);
    }
}

// Keys with NULLs and long runs of equal values, walked across many
// windows in both directions, in ascending and descending indexes.
TEST_P(Table, WalksKeysWithNullsAndDuplicatesInEveryDirection)
{
    struct Expect {
        int klic;
        QVariant mesto;
        QVariant pocet;
    };
    std::vector<Expect> rows;
    {
        auto tx = db.database().begin();
        for (int i = 1; i <= 400; ++i) {
            const QVariant mesto = i % 3 == 0 ? QVariant() : QVariant(QStringLiteral("M%1").arg(i % 4));
            const QVariant pocet = i % 7 == 0 ? QVariant() : QVariant(i % 5);
            db.database().exec("insert into Firmy (Klic, Mesto, Pocet) values (?, ?, ?)", {i, mesto, pocet});
            rows.push_back({i, mesto, pocet});
        }
        tx.commit();
    }
    auto nullsFirst = [](const QVariant& a, const QVariant& b) {
        if (a.isNull() || b.isNull())
            return (a.isNull() ? 0 : 1) - (b.isNull() ? 0 : 1);
        return CompareValues(a, b, false);
    };
    // Mesto;Nazev ascending (Nazev all NULL, so the row decides ties).
    std::vector<Expect> byMesto = rows;
    std::stable_sort(byMesto.begin(), byMesto.end(),
                     [&](const Expect& a, const Expect& b) { return nullsFirst(a.mesto, b.mesto) < 0; });
    QList<int> expected;
    for (const Expect& e : byMesto)
        expected << e.klic;
    t.SetIndexName("ixMesto");
    t.Open();
    EXPECT_EQ(keysForward(t), expected);
    QList<int> reversed(expected.rbegin(), expected.rend());
    EXPECT_EQ(keysBackward(t), reversed);
    // Pocet descending: NULLs last, ties by the row in reverse.
    std::vector<Expect> byPocet = rows;
    std::sort(byPocet.begin(), byPocet.end(), [&](const Expect& a, const Expect& b) {
        const int c = nullsFirst(a.pocet, b.pocet);
        return c != 0 ? c > 0 : a.klic > b.klic;
    });
    expected.clear();
    for (const Expect& e : byPocet)
        expected << e.klic;
    t.SetIndexName("ixPocet");
    EXPECT_EQ(keysForward(t), expected);
    reversed = QList<int>(expected.rbegin(), expected.rend());
    EXPECT_EQ(keysBackward(t), reversed);
    // Position arithmetic agrees with the walk.
    t.First();
    t.MoveBy(250);
    EXPECT_EQ(t.RecNo(), 251);
    EXPECT_EQ(t.FieldByName("Klic")->AsInteger(), expected[250]);
    EXPECT_TRUE(t.FindKey({QVariant()}));
    EXPECT_TRUE(t.FieldByName("Pocet")->IsNull());
}

TEST_P(Table, OrdersByIndexNameOrFieldList)
{
    db.addFirma(1, "hrad", "Praha");
    db.addFirma(2, "Chata", "Brno");
    db.addFirma(3, "Cyril", "Praha");
    db.addFirma(4, QString::fromUtf8("Čáp"), "Brno");
    db.addFirma(5, "", "Brno");
    db.addFirma(6, "Hrad", "Praha");
    t.SetIndexName("ixNazev");
    t.Open();
    // Czech order, case-insensitive index: empty first, c, č, h, ch; equal
    // names in the order of their rows.
    EXPECT_EQ(names(t), QStringList({"", "Cyril", QString::fromUtf8("Čáp"), "hrad", "Hrad", "Chata"}));
    EXPECT_EQ(t.IndexFieldList(), "Nazev");
    t.SetIndexFieldNames("Mesto;Nazev");
    EXPECT_EQ(keysForward(t), QList<int>({5, 4, 2, 3, 1, 6}));
    EXPECT_EQ(keysBackward(t), QList<int>({6, 1, 3, 2, 4, 5}));
    t.SetIndexName("");
    EXPECT_EQ(keysForward(t), QList<int>({1, 2, 3, 4, 5, 6}));
    EXPECT_THROW(t.SetIndexName("ixNeni"), EDatabaseError);
}

TEST_P(Table, LocateAndLookupWithCzechCaseInsensitiveText)
{
    db.addFirma(1, "Alfa");
    db.addFirma(2, QString::fromUtf8("Čermák a syn"));
    db.addFirma(3, "Cermak");
    db.addFirma(4, QString::fromUtf8("čermák"));
    t.Open();
    EXPECT_TRUE(t.Locate("Nazev", QString::fromUtf8("ČERMÁK A SYN"), loCaseInsensitive));
    EXPECT_EQ(t.FieldByName("Klic")->AsInteger(), 2);
    EXPECT_FALSE(t.Locate("Nazev", QString::fromUtf8("ČERMÁK A SYN"), 0));
    EXPECT_EQ(t.FieldByName("Klic")->AsInteger(), 2) << "a failed locate stays";
    EXPECT_TRUE(t.Locate("Nazev", QString::fromUtf8("čermák"), loCaseInsensitive | loPartialKey));
    EXPECT_EQ(t.FieldByName("Klic")->AsInteger(), 2);
    EXPECT_TRUE(t.Locate("Nazev", QString::fromUtf8("čermák"), 0));
    EXPECT_EQ(t.FieldByName("Klic")->AsInteger(), 4);
    EXPECT_TRUE(t.Locate("Nazev;Klic", QVariantList({"cermak", 3}), loCaseInsensitive));
    EXPECT_EQ(t.FieldByName("Klic")->AsInteger(), 3);
    t.Next();
    EXPECT_EQ(t.FieldByName("Klic")->AsInteger(), 4) << "the cursor continues from the found record";

    t.First();
    EXPECT_EQ(t.Lookup("Klic", 2, "Nazev").toString(), QString::fromUtf8("Čermák a syn"));
    EXPECT_EQ(t.Lookup("Klic", 9, "Nazev"), QVariant());
    EXPECT_EQ(t.Lookup("Klic", 3, "Nazev;Klic"), QVariant(QVariantList({"Cermak", 3})));
    EXPECT_EQ(t.FieldByName("Klic")->AsInteger(), 1) << "lookup does not move";
}

// The fast search's step: the first record from the current one on, in the
// view's order, whose text begins with the prefix without regard to case;
// the engine finds it through the field's index (Czech order: "ch" after
// "h", "č" after "c").
TEST_P(Table, LocatePrefixFromFindsTheNextMatchInTheViewsOrder)
{
    const char* const rows[][2] = {{"Chata", "Brno"},     {"cep", "Praha"},  {"Čep", "Brno"},    {"Cihla", "Brno"},
                                   {"Čerpadlo", "Praha"}, {"Alfa", "Praha"}, {"čepice", "Brno"}, {"Chalupa", "Praha"}};
    for (int i = 0; i < 8; ++i)
        db.addFirma(i + 1, QString::fromUtf8(rows[i][0]), QString::fromUtf8(rows[i][1]));
    struct Case {
        const char* index;  // empty: the primary key
        bool brnoOnly;
        int from;  // the record the search starts on
        const char* prefix;
        int found;  // 0: none, the position stays
    };
    const Case cases[] = {
        {"", false, 1, "c", 1},        {"", false, 2, "c", 2},         {"", false, 1, "ch", 1},
        {"", false, 1, "ČE", 3},       {"", false, 3, "če", 3},        {"", false, 4, "če", 5},
        {"", false, 1, "Cep", 2},      {"", false, 1, "čepi", 7},      {"", false, 6, "ch", 8},
        {"", false, 1, "x", 0},        {"", false, 8, "ce", 0},        {"", false, 1, "Chat", 1},
        {"ixNazev", false, 6, "c", 2}, {"ixNazev", false, 6, "ch", 8}, {"ixMesto", true, 4, "c", 4},
        {"ixMesto", true, 4, "ch", 1}, {"ixMesto", true, 4, "Čep", 3}, {"ixMesto", true, 4, "cep", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.index) + " " + c.prefix + " from " + std::to_string(c.from));
        t.Close();
        t.SetIndexName(QString::fromLatin1(c.index));
        if (c.brnoOnly)
            t.SetRange({"Brno"}, {"Brno"});
        else
            t.CancelRange();
        t.Open();
        ASSERT_TRUE(t.Locate("Klic", c.from));
        EXPECT_EQ(t.LocatePrefixFrom("Nazev", QString::fromUtf8(c.prefix)), c.found != 0);
        EXPECT_EQ(t.FieldByName("Klic")->AsInteger(), c.found ? c.found : c.from);
        t.Next();  // the cursor goes on from the record found
        EXPECT_FALSE(t.Bof());
    }
    // A filter the engine cannot say is applied to each candidate.
    t.Close();
    t.CancelRange();
    t.SetIndexName(QString());
    t.Open();
    t.SetOnFilterRecord([](TDataSet& ds, bool& accept) { accept = ds.FieldByName("Klic")->AsInteger() != 3; });
    t.SetFiltered(true);
    t.First();
    EXPECT_TRUE(t.LocatePrefixFrom("Nazev", QString::fromUtf8("čep")));
    EXPECT_EQ(t.FieldByName("Klic")->AsInteger(), 7);
}

TEST_P(Table, FindKeyAndNearestOnTheCurrentIndex)
{
    db.addFirma(1, "Alfa", "Brno");
    db.addFirma(2, "Beta", "Praha");
    db.addFirma(3, "Gama", "Brno");
    t.SetIndexName("ixMesto");
    t.Open();
    EXPECT_TRUE(t.FindKey({"Brno", "Gama"}));
    EXPECT_EQ(t.FieldByName("Klic")->AsInteger(), 3);
    EXPECT_FALSE(t.FindKey({"Olomouc"}));
    t.FindNearest({"Olomouc"});
    EXPECT_EQ(t.FieldByName("Mesto")->AsString(), "Praha");
    t.SetKey();
    t.FieldByName("Mesto")->SetAsString("Brno");
    EXPECT_TRUE(t.GotoKey());
    EXPECT_EQ(t.FieldByName("Klic")->AsInteger(), 1);
}

TEST_P(Table, BookmarksFindTheRecordAgainAfterAResort)
{
    db.addFirma(1, "Zeta");
    db.addFirma(2, "Alfa");
    db.addFirma(3, "Omega");
    t.Open();
    t.Next();
    const TBookmark second = t.GetBookmark();
    t.Next();
    const TBookmark third = t.GetBookmark();
    EXPECT_LT(t.CompareBookmarks(second, third), 0);
    EXPECT_EQ(t.CompareBookmarks(third, third), 0);

    t.SetIndexName("ixNazev");
    EXPECT_EQ(t.FieldByName("Klic")->AsInteger(), 3) << "a re-sort keeps the current record";
    t.First();
    EXPECT_EQ(t.FieldByName("Klic")->AsInteger(), 2);
    t.GotoBookmark(third);
    EXPECT_EQ(t.FieldByName("Nazev")->AsString(), "Omega");
    t.Next();
    EXPECT_EQ(t.FieldByName("Nazev")->AsString(), "Zeta");

    const TBookmark restored = TDataSet::TextToBookmark(TDataSet::BookmarkToText(second));
    t.GotoBookmark(restored);
    EXPECT_EQ(t.FieldByName("Klic")->AsInteger(), 2);
    t.Delete();
    EXPECT_FALSE(t.BookmarkValid(second));
    EXPECT_TRUE(t.BookmarkValid(third));
    try {
        t.GotoBookmark(second);
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("Záznam nenalezen"));
    }
}

// The bookmark made from a row's key is the one the table gives the row it
// reads, and finds it; none while closed, for another count of values or
// without a primary key.
TEST_P(Table, BookmarksMadeFromKeysAreTheRowsOwn)
{
    db::TableDescBuilder b;
    b.NewTableDesc(QStringLiteral("Roky.DB"), 2048);
    b.AddFieldDesc(QStringLiteral("Prac"), db::FieldType::String, 10);
    b.AddFieldDesc(QStringLiteral("Rok"), db::FieldType::Int32);
    b.AddFieldDesc(QStringLiteral("Narok"), db::FieldType::Float);
    b.AddPrimaryKey({QStringLiteral("Prac"), QStringLiteral("Rok")});
    db.database().createTable(b.Finish());
    struct Row {
        const char* prac;
        int rok;
    };
    const Row rows[] = {{"Čáp", 2008}, {"Čáp", 2009}, {"abc", 2009}, {"ABC", 2009}, {"O'Brien", -1}};
    for (const Row& r : rows)
        db.database().exec("insert into Roky (Prac, Rok, Narok) values (?, ?, 20)", {QString::fromUtf8(r.prac), r.rok});
    TTable roky(&db.database());
    roky.SetTableName("Roky");
    EXPECT_TRUE(roky.BookmarkOfKey({QStringLiteral("abc"), 2009}).isEmpty()) << "closed";
    roky.Open();
    int seen = 0;
    for (roky.First(); !roky.Eof(); roky.Next(), ++seen) {
        const QVariantList key = {roky.FieldByName("Prac")->AsString(), roky.FieldByName("Rok")->AsInteger()};
        SCOPED_TRACE(key.at(0).toString().toStdString());
        EXPECT_EQ(roky.BookmarkOfKey(key), roky.GetBookmark());
    }
    EXPECT_EQ(seen, 5);
    for (const Row& r : rows) {
        roky.First();
        roky.GotoBookmark(roky.BookmarkOfKey({QString::fromUtf8(r.prac), r.rok}));
        EXPECT_EQ(roky.FieldByName("Prac")->AsString(), QString::fromUtf8(r.prac));
        EXPECT_EQ(roky.FieldByName("Rok")->AsInteger(), r.rok);
    }
    EXPECT_FALSE(roky.BookmarkValid(roky.BookmarkOfKey({QStringLiteral("abc"), 2010})));
    EXPECT_TRUE(roky.BookmarkOfKey({QStringLiteral("abc")}).isEmpty());
    // A table without a primary key has no bookmark of a key.
    db::TableDescBuilder free;
    free.NewTableDesc(QStringLiteral("Volne.DB"), 2048);
    free.AddFieldDesc(QStringLiteral("Text"), db::FieldType::String, 10);
    db.database().createTable(free.Finish());
    db.database().exec("insert into Volne (Text) values ('a')");
    TTable volne(&db.database());
    volne.SetTableName("Volne");
    volne.Open();
    ASSERT_FALSE(volne.Eof());
    EXPECT_FALSE(volne.GetBookmark().isEmpty());
    EXPECT_TRUE(volne.BookmarkOfKey({QStringLiteral("a")}).isEmpty());
}

TEST_P(Table, TwoDatasetsSeeEachOthersPostsAfterRefresh)
{
    db.addFirma(1, "Alfa");
    db.addFirma(2, "Beta");
    auto second = db.openSecond();
    TTable other(second.get());
    other.SetTableName("Firmy");
    t.Open();
    other.Open();

    t.Edit();
    t.FieldByName("Nazev")->SetAsString("Gama");
    t.Post();
    t.Append();
    t.FieldByName("Klic")->SetAsInteger(3);
    t.Post();
    EXPECT_EQ(other.FieldByName("Nazev")->AsString(), "Alfa");
    other.Refresh();
    EXPECT_EQ(other.FieldByName("Nazev")->AsString(), "Gama");
    EXPECT_EQ(other.RecordCount(), 3);

    other.Last();
    other.Delete();
    other.Edit();
    other.FieldByName("Nazev")->SetAsString("Delta");
    other.Post();
    t.Refresh();
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(keysForward(t), QList<int>({1, 2}));
    t.Last();
    EXPECT_EQ(t.FieldByName("Nazev")->AsString(), "Delta");
}

TEST_P(Table, DeleteMovesToTheNextRecordOrTheLast)
{
    for (int i = 1; i <= 3; ++i)
        db.addFirma(i, QStringLiteral("F%1").arg(i));
    t.Open();
    t.Next();
    t.Delete();
    EXPECT_EQ(t.FieldByName("Klic")->AsInteger(), 3);
    EXPECT_FALSE(t.Eof());
    t.Delete();
    EXPECT_EQ(t.FieldByName("Klic")->AsInteger(), 1);
    EXPECT_TRUE(t.Eof());
    t.Delete();
    EXPECT_TRUE(t.IsEmpty());
    try {
        t.Delete();
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("Nelze provést tuto operaci nad prázdnou datovou sadou"));
    }
    t.Edit();
    EXPECT_EQ(t.State(), TDataSetState::dsInsert) << "editing an empty table inserts";
    t.Cancel();
}

TEST_P(Table, DetailFollowsItsMaster)
{
    db.addFirma(1, "Alfa");
    db.addFirma(2, "Beta");
    db.addFirma(3, "Gama");
    db.addPolozka(1, 1, "a1");
    db.addPolozka(1, 2, "a2");
    db.addPolozka(2, 1, "b1");
    t.Open();
    TDataSource masterSource(&t);
    TTable detail(&db.database());
    detail.SetTableName("Polozky");
    detail.SetMasterSource(&masterSource);
    detail.SetMasterFields("Klic");
    detail.Open();
    auto texts = [&] {
        QStringList out;
        for (detail.First(); !detail.Eof(); detail.Next())
            out << detail.FieldByName("Text")->AsString();
        return out;
    };
    EXPECT_EQ(texts(), QStringList({"a1", "a2"}));
    int detailScrolls = 0;
    detail.AfterScroll = [&](TDataSet&) { ++detailScrolls; };
    t.Next();
    EXPECT_EQ(detailScrolls, 1);
    EXPECT_EQ(texts(), QStringList({"b1"}));
    t.Next();
    EXPECT_TRUE(detail.IsEmpty());
    EXPECT_EQ(detail.RecordCount(), 0);
    detail.Append();
    EXPECT_EQ(detail.FieldByName("Firma")->AsInteger(), 3) << "a new detail takes the master's key";
    detail.FieldByName("Radek")->SetAsInteger(1);
    detail.FieldByName("Text")->SetAsString("c1");
    t.First();
    EXPECT_EQ(db.database().rowCount("Polozky"), 4) << "the master's scroll posted the detail";
    EXPECT_EQ(texts(), QStringList({"a1", "a2"}));
    detail.SetMasterSource(nullptr);
    EXPECT_EQ(detail.RecordCount(), 4);
}

// A walk over the master with its controls off, as reports walk an agenda's
// tables: the detail, asked to follow, shows the current master's rows even
// when the master was opened while its notifications were silent.
TEST_P(Table, DetailFollowsAMasterOpenedWithItsControlsOff)
{
    db.addFirma(1, "Alfa");
    db.addFirma(2, "Beta");
    db.addPolozka(1, 1, "a1");
    db.addPolozka(1, 2, "a2");
    db.addPolozka(2, 1, "b1");
    TDataSource masterSource(&t);
    TTable detail(&db.database());
    detail.SetTableName("Polozky");
    detail.SetMasterSource(&masterSource);
    detail.SetMasterFields("Klic");
    t.DisableControls();
    t.Open();
    detail.Open();
    QList<QStringList> seen;
    for (t.First(); !t.Eof(); t.Next()) {
        detail.MasterChanged(false);
        QStringList texts;
        for (detail.First(); !detail.Eof(); detail.Next())
            texts << detail.FieldByName("Text")->AsString();
        seen << texts;
    }
    t.EnableControls();
    EXPECT_EQ(seen, QList<QStringList>({{"a1", "a2"}, {"b1"}}));
    masterSource.SetEnabled(false);
    EXPECT_EQ(detail.RecordCount(), 3) << "a disabled source links nothing";
}

TEST_P(Table, RangeOnAnIndexPrefix)
{
    db.addFirma(1, "Alfa", "Brno");
    db.addFirma(2, "Beta", "Praha");
    db.addFirma(3, "Gama", "Brno");
    db.addFirma(4, "Delta", "Ostrava");
    db.addFirma(5, "Epsilon", "");
    t.SetIndexName("ixMesto");
    t.Open();
    t.SetRange({"Brno"}, {"Brno"});
    EXPECT_EQ(keysForward(t), QList<int>({1, 3}));
    t.SetRange({"Brno", "B"}, {"Ostrava"});
    EXPECT_EQ(keysForward(t), QList<int>({3, 4}));
    t.SetRange({"C"}, {QVariant()});
    EXPECT_EQ(keysForward(t), QList<int>({4, 2}));
    t.SetRange({QVariant()}, {"Brno"});
    EXPECT_EQ(keysForward(t), QList<int>({5, 1, 3}));
    t.CancelRange();
    EXPECT_EQ(t.RecordCount(), 5);
}

TEST_P(Table, RecordLockAcrossTwoConnections)
{
    db.addFirma(1, "Alfa");
    db::RecordLocks::ensureLockTable(db.database());
    auto second = db.openSecond();
    db::RecordLocks locksA(db.database(), db::LockOwner{QString::fromUtf8("Novák"), "ST1", 1});
    db::RecordLocks locksB(*second, db::LockOwner{"Svoboda", "ST2", 2});
    TTable other(second.get());
    other.SetTableName("Firmy");
    t.SetRecordLocks(&locksA);
    other.SetRecordLocks(&locksB);
    t.Open();
    other.Open();

    t.Edit();
    t.FieldByName("Nazev")->SetAsString("Beta");
    try {
        other.Edit();
        ADD_FAILURE() << "the record is locked";
    } catch (const db::EngineError& e) {
        EXPECT_EQ(e.code(), db::EngineErrorCode::RecordLocked);
        EXPECT_EQ(e.message(), QString::fromUtf8("Záznam uzamčen uživatelem Novák."));
    }
    EXPECT_EQ(other.State(), TDataSetState::dsBrowse);
    // Deleting it is a save refused with the holder's name and station.
    try {
        other.Delete();
        ADD_FAILURE() << "the record is locked";
    } catch (const ERefused& e) {
        EXPECT_EQ(e.Refusal().Code(), kRefusalRecordLocked);
        EXPECT_EQ(e.message(), QString::fromUtf8("Záznam uzamčen uživatelem Novák (stanice ST1)."));
    }
    t.Post();
    other.Edit();
    EXPECT_EQ(other.FieldByName("Nazev")->AsString(), "Beta") << "edit re-reads the record";
    EXPECT_THROW(t.Edit(), db::EngineError);
    other.Cancel();
    t.Edit();
    t.Cancel();
    EXPECT_TRUE(locksA.locks().empty());
}

// Reads by index map the database file; a server database has none and
// opens all the same.
TEST_P(Table, OpeningMapsTheFileOfAnEmbeddedDatabase)
{
    t.Open();
    EXPECT_TRUE(t.Active());
    if (!server()) {
        EXPECT_GE(db.database().scalar("pragma mmap_size").toLongLong(), 256ll * 1024 * 1024);
    }
}

TEST_P(Table, StoredValuesRoundTrip)
{
    t.Open();
    t.Append();
    t.FieldByName("Klic")->SetAsInteger(7);
    t.FieldByName("Nazev")->SetAsString(QString::fromUtf8("Žluťoučký kůň úpěl ďábelské"));
    t.FieldByName("Pocet")->SetAsInteger(-5);
    t.FieldByName("Castka")->SetAsFloat(1234.56);
    t.FieldByName("Datum")->SetAsDate(QDate(2008, 2, 29));
    t.FieldByName("Aktivni")->SetAsBoolean(true);
    t.FieldByName("Poznamka")->SetAsString(QString::fromUtf8("dlouhý text poznámky přes dvacet znaků"));
    t.Post();
    t.Close();
    t.Open();
    EXPECT_EQ(t.FieldByName("Nazev")->AsString(), QString::fromUtf8("Žluťoučký kůň úpěl ď"));
    EXPECT_EQ(t.FieldByName("Pocet")->AsInteger(), -5);
    EXPECT_DOUBLE_EQ(t.FieldByName("Castka")->AsFloat(), 1234.56);
    EXPECT_EQ(t.FieldByName("Datum")->AsDate(), QDate(2008, 2, 29));
    EXPECT_TRUE(t.FieldByName("Aktivni")->AsBoolean());
    EXPECT_EQ(t.FieldByName("Poznamka")->AsString(), QString::fromUtf8("dlouhý text poznámky přes dvacet znaků"));
    EXPECT_EQ(db.database().scalar("select count(*) from Firmy where Mesto is null").toInt(), 1)
        << "an empty text is stored as NULL";
}

// A table without a key: the records are known by their row identity, which
// each engine gives out itself.
TEST_P(Table, RecordsOfATableWithoutKeyAreKnownByTheirRow)
{
    db::TableDescBuilder b;
    b.NewTableDesc(QStringLiteral("Texty.DB"), 2048);
    b.AddFieldDesc(QStringLiteral("Text"), db::FieldType::String, 20);
    db.database().createTable(b.Finish());
    TTable texty(&db.database());
    texty.SetTableName("Texty");
    texty.Open();
    for (const char* text : {"první", "druhý", "třetí", "druhý"}) {
        texty.Append();
        texty.FieldByName("Text")->SetAsString(QString::fromUtf8(text));
        texty.Post();
    }
    const TBookmark last = texty.GetBookmark();
    auto all = [&] {
        QStringList out;
        for (texty.First(); !texty.Eof(); texty.Next())
            out << texty.FieldByName("Text")->AsString();
        return out;
    };
    EXPECT_EQ(all(), QStringList({QString::fromUtf8("první"), QString::fromUtf8("druhý"), QString::fromUtf8("třetí"),
                                  QString::fromUtf8("druhý")}));
    texty.GotoBookmark(last);
    texty.Edit();
    texty.FieldByName("Text")->SetAsString(QString::fromUtf8("čtvrtý"));
    texty.Post();
    EXPECT_EQ(db.database().scalar("select count(*) from Texty where Text = ?", {QString::fromUtf8("druhý")}).toInt(),
              1)
        << "only the record posted changed";
    texty.First();
    texty.Next();
    texty.Delete();
    EXPECT_EQ(texty.FieldByName("Text")->AsString(), QString::fromUtf8("třetí"));
    EXPECT_EQ(all(),
              QStringList({QString::fromUtf8("první"), QString::fromUtf8("třetí"), QString::fromUtf8("čtvrtý")}));
    EXPECT_TRUE(texty.Locate("Text", QString::fromUtf8("ČTV"), loCaseInsensitive | loPartialKey));
    EXPECT_EQ(texty.RecNo(), 3);
    texty.Append();
    texty.FieldByName("Text")->SetAsString(QString::fromUtf8("\U0001F600 úsměv"));
    texty.Post();
    texty.First();
    EXPECT_TRUE(texty.Locate("Text", QString::fromUtf8("\U0001F600"), loPartialKey))
        << "a prefix counted in characters";
    EXPECT_EQ(texty.RecNo(), 4);
}

// Dates, times and stamps as keys: the cursor seeks from the values the
// engine gives back, which each engine spells in its own way.
TEST_P(Table, WalksKeysOfDatesTimesAndStamps)
{
    db::TableDescBuilder b;
    b.NewTableDesc(QStringLiteral("Udalosti.DB"), 2048);
    b.AddFieldDesc(QStringLiteral("Kdy"), db::FieldType::Timestamp);
    b.AddFieldDesc(QStringLiteral("Den"), db::FieldType::Date);
    b.AddFieldDesc(QStringLiteral("Cas"), db::FieldType::Time);
    b.AddPrimaryKey({QStringLiteral("Kdy")});
    b.AddIndexDesc(QStringLiteral("ixDenCas"), {QStringLiteral("Den"), QStringLiteral("Cas")},
                   db::ixMaintained | db::ixDescending);
    db.database().createTable(b.Finish());
    TTable u(&db.database());
    u.SetTableName("Udalosti");
    u.Open();
    const QDateTime start(QDate(2008, 2, 28), QTime(23, 59, 58, 500));
    for (int i = 0; i < 150; ++i) {
        u.Append();
        u.FieldByName("Kdy")->SetAsDateTime(start.addMSecs(qint64(i) * 250));
        u.FieldByName("Den")->SetAsDate(start.addMSecs(qint64(i) * 250).date());
        u.FieldByName("Cas")->SetValue(start.addMSecs(qint64(i) * 250).time());
        u.Post();
    }
    auto stamps = [&](bool forward) {
        QList<QDateTime> out;
        if (forward) {
            for (u.First(); !u.Eof(); u.Next())
                out << u.FieldByName("Kdy")->AsDateTime();
        } else {
            for (u.Last(); !u.Bof(); u.Prior())
                out << u.FieldByName("Kdy")->AsDateTime();
        }
        return out;
    };
    QList<QDateTime> expected;
    for (int i = 0; i < 150; ++i)
        expected << start.addMSecs(qint64(i) * 250);
    EXPECT_EQ(stamps(true), expected);
    u.SetIndexName("ixDenCas");
    QList<QDateTime> reversed(expected.rbegin(), expected.rend());
    EXPECT_EQ(stamps(true), reversed);
    EXPECT_EQ(stamps(false), expected);
    ASSERT_TRUE(u.Locate("Kdy", start.addMSecs(100 * 250), 0));
    EXPECT_EQ(u.RecNo(), 50);
    u.Edit();
    u.FieldByName("Cas")->SetValue(QTime(12, 0));
    u.Post();
    EXPECT_EQ(u.FieldByName("Kdy")->AsDateTime(), start.addMSecs(100 * 250));
}

TEST_P(Query, BindsParametersAndTypesColumnsFromTheCatalogue)
{
    db.addFirma(1, "O'Neil", "Brno");
    db.addFirma(2, "Beta", "Brno");
    db.addFirma(3, "Gama", "Praha");
    db.database().exec("update Firmy set Datum = '2008-03-15'");
    TQuery q(&db.database());
    q.SetSQL(
        "select Klic, Nazev, Datum, Pocet + 1 as Dalsi from Firmy where Mesto = :mesto and Nazev <> :nazev order by "
        "Klic");
    ASSERT_EQ(q.ParamCount(), 2);
    q.ParamByName("mesto").SetAsString("Brno");
    q.ParamByName("nazev").SetAsString("x' or '1'='1");
    q.Open();
    EXPECT_EQ(q.RecordCount(), 2);
    EXPECT_EQ(q.FieldByName("Nazev")->AsString(), "O'Neil");
    EXPECT_EQ(q.FieldByName("Datum")->DataType(), TFieldType::ftDate);
    EXPECT_EQ(q.FieldByName("Datum")->AsDate(), QDate(2008, 3, 15));
    EXPECT_EQ(q.FieldByName("Dalsi")->AsInteger(), 1);
    QStringList fieldNames;
    for (int i = 0; i < q.FieldCount(); ++i)
        fieldNames << q.Fields(i)->FieldName();
    EXPECT_EQ(fieldNames, QStringList({"Klic", "Nazev", "Datum", "Dalsi"})) << "the names as the text spells them";
    q.Last();
    EXPECT_EQ(q.FieldByName("Klic")->AsInteger(), 2);
    EXPECT_FALSE(q.CanModify());
    EXPECT_THROW(q.Edit(), EDatabaseError);
    q.Close();
    TQuery all(&db.database());
    all.SetSQL("select * from Polozky");
    all.Open();
    fieldNames.clear();
    for (int i = 0; i < all.FieldCount(); ++i)
        fieldNames << all.Fields(i)->FieldName();
    EXPECT_EQ(fieldNames, QStringList({"Firma", "Radek", "Text"})) << "the names as the table defines them";
    TQuery upd(&db.database());
    upd.SetSQL("update Firmy set Pocet = :p where Mesto = :m");
    upd.ParamByName("p").SetAsInteger(9);
    upd.ParamByName("m").SetAsString("Brno");
    EXPECT_EQ(upd.ExecSQL(), 2);
    try {
        upd.ParamByName("x");
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("Parametr 'x' nenalezen"));
    }
}

// A forward-only query walks its rows as a kept one does, with its
// calculated fields; First on the first row reads nothing again, after the
// end and after a refresh it starts over (with the parameters then in
// force); going back finds nothing.
TEST_P(Query, ForwardOnlyWalksTheRowsAsAKeptQueryDoes)
{
    db.addFirma(1, "Alfa", "Brno");
    db.addFirma(2, "Beta", "Brno");
    db.addFirma(3, "Gama", "Praha");
    db.addFirma(4, "Delta", "Brno");
    const auto walk = [](TQuery& q) {
        QStringList names;
        for (q.First(); !q.Eof(); q.Next())
            names << q.FieldByName("Nazev")->AsString() + q.FieldByName("Velky")->AsString();
        return names;
    };
    TQuery kept(&db.database()), uni(&db.database());
    for (TQuery* q : {&kept, &uni}) {
        q->AddCalcField("Velky", TFieldType::ftString, 20);
        q->OnCalcFields = [](TDataSet& ds) {
            ds.FieldByName("Velky")->SetValue(ds.FieldByName("Nazev")->AsString().toUpper());
        };
        q->SetSQL("select Klic, Nazev from Firmy where Mesto = :mesto order by Klic");
        q->ParamByName("mesto").SetAsString("Brno");
    }
    uni.SetUniDirectional(true);
    kept.Open();
    uni.Open();
    EXPECT_EQ(uni.FieldByName("Nazev")->AsString(), "Alfa");
    EXPECT_EQ(walk(uni), walk(kept));
    EXPECT_EQ(walk(uni), QStringList({"AlfaALFA", "BetaBETA", "DeltaDELTA"})) << "run again after the end";
    uni.First();
    uni.Next();
    EXPECT_EQ(uni.FieldByName("Klic")->AsInteger(), 2);
    EXPECT_EQ(uni.MoveBy(-1), 0) << "no going back";
    uni.ParamByName("mesto").SetAsString("Praha");
    uni.Refresh();
    EXPECT_EQ(walk(uni), QStringList({"GamaGAMA"}));
    uni.Last();
    EXPECT_EQ(uni.FieldByName("Nazev")->AsString(), "Gama");
    uni.ParamByName("mesto").SetAsString("Ostrava");
    uni.Refresh();
    EXPECT_TRUE(uni.IsEmpty());
    EXPECT_THROW(uni.SetUniDirectional(false), EDatabaseError) << "changed only while closed";
}

namespace {
class RecordingReporter : public TErrorReporter {
public:
    void ReportError(const QString& message, const QString&) override { messages << message; }
    QStringList messages;
};
}  // namespace

TEST(ErrorBoundary, SilentAbortStaysSilentOtherErrorsAreReported)
{
    RecordingReporter reporter;
    SetErrorReporter(&reporter);
    EXPECT_TRUE(GuardedCall([] {}));
    EXPECT_FALSE(GuardedCall([] { Abort(); }));
    EXPECT_TRUE(reporter.messages.isEmpty());
    EXPECT_FALSE(GuardedCall([] { throw EDatabaseError(QString::fromUtf8("Položka 'X' nenalezena")); }));
    EXPECT_FALSE(GuardedCall([] { throw db::EngineError::recordLocked("Novák"); }));
    EXPECT_FALSE(GuardedNotify([]() -> bool { throw std::runtime_error("boom"); }));
    EXPECT_EQ(reporter.messages, QStringList({QString::fromUtf8("Položka 'X' nenalezena"),
                                              QString::fromUtf8("Záznam uzamčen uživatelem Novák."), "boom"}));
    SetErrorReporter(nullptr);
}

TEST_P(Table, ItemModelShowsRowsAndEditsThroughTheRules)
{
    {
        auto tx = db.database().begin();
        for (int i = 1; i <= 200; ++i)
            db.addFirma(i, QStringLiteral("F%1").arg(i));
        tx.commit();
    }
    t.Open();
    t.FieldByName("Klic")->SetDisplayLabel(QString::fromUtf8("Klíč"));
    TDataSetModel model(&t);
    EXPECT_EQ(model.rowCount(), 200);
    EXPECT_EQ(model.columnCount(), t.FieldCount());
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("Klíč"));
    EXPECT_EQ(model.data(model.index(150, 1)).toString(), "F151");
    EXPECT_EQ(model.data(model.index(199, 0)).toString(), "200");
    EXPECT_EQ(t.FieldByName("Klic")->AsInteger(), 1) << "reading rows does not move the dataset";

    QList<int> seen;
    QObject::connect(&model, &TDataSetModel::currentRowChanged, [&](int row) { seen << row; });
    t.MoveBy(5);
    EXPECT_EQ(model.CurrentRow(), 5);
    ASSERT_TRUE(model.SetCurrentRow(120));
    EXPECT_EQ(t.FieldByName("Klic")->AsInteger(), 121);
    EXPECT_EQ(seen, QList<int>({5, 120}));

    EXPECT_TRUE(model.setData(model.index(120, 1), "abcdefghijklmnopqrstuvwxyz"));
    EXPECT_EQ(t.State(), TDataSetState::dsEdit);
    EXPECT_EQ(model.data(model.index(120, 1)).toString(), "abcdefghijklmnopqrst");
    RecordingReporter reporter;
    SetErrorReporter(&reporter);
    EXPECT_FALSE(model.setData(model.index(120, 3), "40000"));
    SetErrorReporter(nullptr);
    EXPECT_EQ(reporter.messages.size(), 1);
    t.Post();
    EXPECT_EQ(db.database().scalar("select Nazev from Firmy where Klic = 121").toString(), "abcdefghijklmnopqrst");
}

// At the end of the view the model puts the current row last without
// counting; a row stored after it since (the dataset still at its end)
// is counted in.
TEST_P(Table, ItemModelRowOfTheLastRecord)
{
    {
        auto tx = db.database().begin();
        for (int i = 1; i <= 150; ++i)
            db.addFirma(i * 2, QStringLiteral("F%1").arg(i));
        tx.commit();
    }
    t.Open();
    TDataSetModel model(&t);
    t.Last();
    EXPECT_TRUE(t.AtLastRecord());
    EXPECT_EQ(model.CurrentRow(), 149);
    EXPECT_EQ(model.data(model.index(149, 0)).toString(), "300");
    ASSERT_NE(model.RowRecord(149), nullptr);
    EXPECT_EQ(model.RowRecord(150), nullptr);
    db.addFirma(301, QStringLiteral("F301"));
    t.Refresh();
    EXPECT_TRUE(t.Eof());
    EXPECT_FALSE(t.AtLastRecord());
    EXPECT_EQ(model.rowCount(), 151);
    EXPECT_EQ(model.CurrentRow(), 149);
    EXPECT_EQ(t.FieldByName("Klic")->AsInteger(), 300);
    t.First();
    EXPECT_FALSE(t.AtLastRecord());
    EXPECT_EQ(model.CurrentRow(), 0);
}

// At the start of the view the model puts the current row first, known by
// the view's first row; a row stored before it since (the dataset still
// saying it is at its start) is counted in.
TEST_P(Table, ItemModelRowOfTheFirstRecord)
{
    {
        auto tx = db.database().begin();
        for (int i = 1; i <= 150; ++i)
            db.addFirma(i * 2, QStringLiteral("F%1").arg(i));
        tx.commit();
    }
    t.Open();
    TDataSetModel model(&t);
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(model.CurrentRow(), 0);
    t.Last();
    t.First();
    EXPECT_EQ(model.CurrentRow(), 0);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "2");
    db.addFirma(1, QStringLiteral("F0"));
    t.Refresh();
    EXPECT_TRUE(t.Bof());
    EXPECT_EQ(t.FieldByName("Klic")->AsInteger(), 2);
    EXPECT_EQ(model.rowCount(), 151);
    EXPECT_EQ(model.CurrentRow(), 1);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "1");
}

// A record found in the middle of the view gets its own row in the grid,
// whether its position is known from rows the grid read already or has to
// be counted: another data set's writes before it in between move it on.
TEST_P(Table, ItemModelRowOfARecordFoundInTheMiddle)
{
    {
        auto tx = db.database().begin();
        for (int i = 1; i <= 300; ++i)
            db.addFirma(i * 2, QStringLiteral("F%1").arg(i));
        tx.commit();
    }
    t.Open();
    TDataSetModel model(&t);
    TTable other(&db.database());
    other.SetTableName("Firmy");
    other.Open();
    const auto shows = [&](int klic, int row) {
        SCOPED_TRACE(klic);
        ASSERT_TRUE(t.Locate("Klic", klic));
        EXPECT_EQ(model.CurrentRow(), row);
        EXPECT_EQ(t.RecNo(), row + 1);
        EXPECT_EQ(model.data(model.index(row, 0)).toString(), QString::number(klic));
        for (int r : {row - 1, row + 1}) {
            const TRecordBuffer* rec = model.RowRecord(r);
            ASSERT_NE(rec, nullptr);
            EXPECT_EQ(rec->values.at(0).toInt(), klic + (r - row) * 2) << r;
        }
    };
    // Rows 128 to 191 read for painting: the record of row 149 among them.
    ASSERT_NE(model.RowRecord(150), nullptr);
    shows(300, 149);
    // Not among the rows read.
    t.First();
    shows(500, 249);
    // Two records stored before it by the other data set, one after it.
    for (int klic : {1, 3, 601}) {
        other.Append();
        other.FieldByName("Klic")->SetAsInteger(klic);
        other.FieldByName("Nazev")->SetAsString(QStringLiteral("N%1").arg(klic));
        other.Post();
    }
    t.Refresh();
    EXPECT_EQ(model.rowCount(), 303);
    shows(300, 151);
    ASSERT_NE(model.RowRecord(260), nullptr);
    shows(510, 256);
    // One of them deleted again by the other data set: the rows read
    // before it are one row further now.
    ASSERT_TRUE(other.Locate("Klic", 3));
    other.Delete();
    shows(512, 256);
    EXPECT_EQ(model.rowCount(), 302);
    shows(300, 150);
}

// While a record is edited or inserted, the grid shows the edit buffer in
// that record's row only; every other row shows its own stored values.
TEST_P(Table, ItemModelShowsTheEditedRecordInItsOwnRowOnly)
{
    {
        auto tx = db.database().begin();
        for (int i = 1; i <= 5; ++i)
            db.addFirma(i, QStringLiteral("F%1").arg(i));
        tx.commit();
    }
    t.Open();
    TDataSetModel model(&t);
    const auto column = [&](int col) {
        QStringList out;
        for (int row = 0; row < model.rowCount(); ++row)
            out << model.data(model.index(row, col)).toString();
        return out;
    };
    ASSERT_TRUE(model.SetCurrentRow(2));
    t.Edit();
    t.FieldByName("Nazev")->SetAsString("upraveno");
    EXPECT_EQ(column(1), QStringList({"F1", "F2", "upraveno", "F4", "F5"}));
    t.Cancel();
    EXPECT_EQ(column(1), QStringList({"F1", "F2", "F3", "F4", "F5"}));

    t.Append();
    t.FieldByName("Klic")->SetAsInteger(6);
    t.FieldByName("Nazev")->SetAsString("nova");
    EXPECT_EQ(model.rowCount(), 6);
    EXPECT_EQ(column(1), QStringList({"F1", "F2", "F3", "F4", "F5", "nova"}));
    EXPECT_EQ(column(0), QStringList({"1", "2", "3", "4", "5", "6"}));
    // Reading the other rows left the edit buffer alone.
    EXPECT_EQ(t.FieldByName("Nazev")->AsString(), "nova");
    t.Post();
    EXPECT_EQ(db.database().scalar("select Nazev from Firmy where Klic = 6").toString(), "nova");
}

// Record numbers and rows read by position are counted from the nearer
// end of the view or from a row of known position; each must agree with
// the view read in order from its start, in every order (NULLs, duplicates, a descending index,
// a range), at both ends, in the middle and across the end, and again after
// another station stored a row (what was known no longer holds).
TEST_P(Table, PositionsFromEitherEndAgreeWithTheOrderedView)
{
    constexpr int kRows = 2100;  // beyond twice the first bound of a count
    {
        auto tx = db.database().begin();
        for (int i = 1; i <= kRows; ++i) {
            const QVariant mesto = i % 3 == 0 ? QVariant() : QVariant(QStringLiteral("M%1").arg(i % 4));
            db.database().exec("insert into Firmy (Klic, Nazev, Mesto, Pocet) values (?, ?, ?, ?)",
                               {i, QStringLiteral("n%1").arg(i * 7919 % kRows, 4, 10, QLatin1Char('0')), mesto, i % 5});
        }
        tx.commit();
    }
    const auto peekKeys = [&](int first, int count) {
        std::vector<TRecordBuffer> recs;
        t.PeekRecords(first, count, recs);
        QList<int> out;
        for (const TRecordBuffer& r : recs)
            out << r.values.at(t.FieldByName("Klic")->Index()).toInt();
        return out;
    };
    struct Case {
        const char* index;
        bool range;  // Mesto "M1" only
    };
    for (const Case& c :
         {Case{"ixNazev", false}, Case{"ixMesto", false}, Case{"ixPocet", false}, Case{"ixMesto", true}}) {
        SCOPED_TRACE(std::string(c.index) + (c.range ? " range" : ""));
        t.Close();
        t.SetIndexName(QString::fromLatin1(c.index));
        if (c.range)
            t.SetRange({"M1"}, {"M1"});
        else
            t.CancelRange();
        t.Open();
        // The view in one ordered read from its start (nothing known yet).
        const QList<int> order = peekKeys(0, kRows);
        const int n = static_cast<int>(order.size());
        ASSERT_GT(n, 10);
        for (const int pos : {3, n / 2, n - 1100, n - 8}) {
            if (pos < 0 || pos >= n)
                continue;
            SCOPED_TRACE(pos);
            ASSERT_TRUE(t.Locate("Klic", order[pos]));
            EXPECT_EQ(t.RecNo(), pos + 1);
            EXPECT_EQ(t.RecNo(), pos + 1) << "known the second time";
            // Around the record found: across it, before it, after it.
            for (const auto& [first, count] : {std::pair{pos - 30, 64}, {pos - 90, 20}, {pos + 5, 20}, {pos, 1}}) {
                if (first < 0)
                    continue;
                EXPECT_EQ(peekKeys(first, count), order.mid(first, count)) << first << "+" << count;
            }
        }
        EXPECT_EQ(t.RecordCount(), n);
        EXPECT_EQ(peekKeys(n - 64, 64), order.mid(n - 64));
        EXPECT_EQ(peekKeys(n - 10, 64), order.mid(n - 10)) << "across the end";
        EXPECT_TRUE(peekKeys(n, 5).isEmpty());
        EXPECT_EQ(peekKeys(n / 2, 64), order.mid(n / 2, 64));
        EXPECT_EQ(peekKeys(n / 2 + 64, 64), order.mid(n / 2 + 64, 64)) << "the next block";
    }
    // Another station stores a row before the current one: the positions
    // known before no longer hold.
    t.Close();
    t.CancelRange();
    t.SetIndexName(QString());
    t.Open();
    ASSERT_TRUE(t.Locate("Klic", kRows - 3));
    EXPECT_EQ(t.RecNo(), kRows - 3);
    EXPECT_EQ(t.RecordCount(), kRows);
    EXPECT_EQ(peekKeys(kRows - 2, 2), QList<int>({kRows - 1, kRows}));
    auto other = db.openSecond();
    other->exec("insert into Firmy (Klic, Nazev) values (?, ?)", {0, "nula"});
    EXPECT_EQ(t.RecNo(), kRows - 2);
    EXPECT_EQ(peekKeys(kRows - 1, 2), QList<int>({kRows - 1, kRows}));
    EXPECT_EQ(peekKeys(0, 2), QList<int>({0, 1}));
    // A write of this connection through another dataset does the same.
    TTable second(&db.database());
    second.SetTableName("Firmy");
    second.Open();
    ASSERT_TRUE(second.Locate("Klic", 1));
    second.Delete();
    EXPECT_EQ(t.RecNo(), kRows - 3);
    EXPECT_EQ(peekKeys(0, 2), QList<int>({0, 2}));
}

// Rows around a record read from the record itself, and its position told
// only when it is near an end or known: each must agree with the view read
// in order from its start, in orders with NULLs, duplicates, a descending
// index and a range, across both ends of the view; a read that reaches an
// end makes the position known. A filter SQL cannot say takes the base's
// record-by-record way with the same answers.
TEST_P(Table, RowsNearARecordAgreeWithTheOrderedView)
{
    constexpr int kRows = 2600;  // beyond twice the bound, so that the middle is far from both ends
    constexpr int kBound = 1024;
    {
        auto tx = db.database().begin();
        for (int i = 1; i <= kRows; ++i) {
            const QVariant mesto = i % 3 == 0 ? QVariant() : QVariant(QStringLiteral("M%1").arg(i % 4));
            db.database().exec("insert into Firmy (Klic, Nazev, Mesto, Pocet) values (?, ?, ?, ?)",
                               {i, QStringLiteral("n%1").arg(i * 7919 % kRows, 4, 10, QLatin1Char('0')), mesto, i % 5});
        }
        tx.commit();
    }
    const auto keysOf = [&](const std::vector<TRecordBuffer>& recs) {
        QList<int> out;
        for (const TRecordBuffer& r : recs)
            out << r.values.at(t.FieldByName("Klic")->Index()).toInt();
        return out;
    };
    struct Case {
        const char* index;
        bool range;   // Mesto "M1" only
        bool filter;  // a filter of the program's own (odd keys)
    };
    for (const Case& c : {Case{"", false, false}, Case{"ixNazev", false, false}, Case{"ixMesto", false, false},
                          Case{"ixPocet", false, false}, Case{"ixMesto", true, false}, Case{"ixNazev", false, true}}) {
        SCOPED_TRACE(std::string(c.index) + (c.range ? " range" : "") + (c.filter ? " filter" : ""));
        t.Close();
        t.SetIndexName(QString::fromLatin1(c.index));
        if (c.range)
            t.SetRange({"M1"}, {"M1"});
        else
            t.CancelRange();
        t.SetOnFilterRecord(c.filter ? TFilterRecordEvent([](TDataSet& ds, bool& accept) {
            accept = ds.FieldByName("Klic")->AsInteger() % 2 == 1;
        })
                                     : TFilterRecordEvent());
        t.SetFiltered(c.filter);
        t.Open();
        std::vector<TRecordBuffer> all;
        t.PeekRecords(0, kRows, all);
        const QList<int> order = keysOf(all);
        const int n = static_cast<int>(order.size());
        ASSERT_GT(n, 100);
        for (const int pos : {2, n / 2, n - 5}) {
            SCOPED_TRACE(pos);
            t.Refresh();  // nothing known
            ASSERT_TRUE(t.Locate("Klic", order[pos]));
            const TRecordBuffer anchor = *t.ActiveBuffer();
            const bool near = pos < kBound || n - 1 - pos < kBound;
            if (!c.filter) {
                EXPECT_EQ(t.RecNoNear(anchor, kBound), near ? pos + 1 : 0);
            }
            for (const auto& [from, count] : {std::pair{-30, 64}, {-90, 20}, {5, 20}, {0, 1}, {-1, 1}, {1, 3}}) {
                std::vector<TRecordBuffer> recs;
                const int first = t.PeekRecordsNear(anchor, from, count, recs);
                const int lo = std::max(0, pos + from);
                EXPECT_EQ(first, lo - pos) << from << "+" << count;
                EXPECT_EQ(keysOf(recs), order.mid(lo, std::max(0, pos + from + count - lo))) << from << "+" << count;
            }
            // Across the end of the view: the anchor's position becomes known.
            std::vector<TRecordBuffer> tail;
            EXPECT_EQ(t.PeekRecordsNear(anchor, n - pos - 10, 64, tail), n - pos - 10);
            EXPECT_EQ(keysOf(tail), order.mid(n - 10));
            // Kept while nothing changes: on a server any other station's
            // transaction may make the table forget positions.
            const bool kept = GetParam() == Engine::Sqlite;
            if (kept) {
                EXPECT_EQ(t.RecNoNear(anchor, 0), pos + 1) << "known after the end was reached";
            }
            // Across the start likewise.
            t.Refresh();
            std::vector<TRecordBuffer> head;
            EXPECT_EQ(t.PeekRecordsNear(anchor, -pos - 10, 20, head), -pos);
            EXPECT_EQ(keysOf(head), order.mid(0, 10));
            if (kept) {
                EXPECT_EQ(t.RecNoNear(anchor, 0), pos + 1) << "known after the start was reached";
            }
            EXPECT_EQ(t.RecNoNear(anchor, -1), pos + 1);
            // Rows read from the anchor are known by position afterwards.
            std::vector<TRecordBuffer> byPosition;
            t.PeekRecords(std::max(0, pos - 3), 5, byPosition);
            EXPECT_EQ(keysOf(byPosition), order.mid(std::max(0, pos - 3), 5));
        }
    }
}

// A record found far from both ends of a large view gets an estimated row
// (the middle) without counting the rows before it; the rows around it are
// the view's rows in order; asking for rows far from it (the first, the
// last) numbers the rows afresh from the view's start with the same
// record current. Near an end the row is the true one at once.
TEST_P(Table, ItemModelEstimatesTheRowOfARecordFarFromBothEnds)
{
    constexpr int kRows = 2600;
    {
        auto tx = db.database().begin();
        for (int i = 1; i <= kRows; ++i)
            db.addFirma(i, QStringLiteral("F%1").arg(i));
        tx.commit();
    }
    std::unique_ptr<QCoreApplication> app;
    int argc = 1;
    char name[] = "pelorn_dataset_tests";
    char* argv[] = {name, nullptr};
    if (!QCoreApplication::instance())
        app = std::make_unique<QCoreApplication>(argc, argv);
    t.Open();
    TDataSetModel model(&t);
    QList<int> shifts;
    QObject::connect(&model, &TDataSetModel::rowsRenumbered, [&](int shift) { shifts << shift; });
    const auto klicOf = [&](int row) {
        const TRecordBuffer* rec = model.RowRecord(row);
        return rec ? rec->values.at(0).toInt() : -1;
    };
    // Near the start and near the end: true rows.
    for (const int klic : {20, kRows - 20}) {
        ASSERT_TRUE(t.Locate("Klic", klic));
        EXPECT_FALSE(model.Estimated());
        EXPECT_EQ(model.CurrentRow(), klic - 1);
    }
    for (const int klic : {1500, 1100}) {
        SCOPED_TRACE(klic);
        t.Refresh();
        ASSERT_TRUE(t.Locate("Klic", klic));
        ASSERT_TRUE(model.Estimated());
        const int estimate = kRows / 2;
        EXPECT_EQ(model.CurrentRow(), estimate);
        EXPECT_EQ(model.rowCount(), kRows);
        EXPECT_EQ(model.data(model.index(estimate, 0)).toString(), QString::number(klic));
        for (const int d : {-1, 1, -64, 63, -300, 300, -1000})
            EXPECT_EQ(klicOf(estimate + d), klic + d) << d;
        // Moving by rows keeps the numbering.
        ASSERT_TRUE(model.SetCurrentRow(estimate + 5));
        EXPECT_EQ(t.FieldByName("Klic")->AsInteger(), klic + 5);
        EXPECT_EQ(model.CurrentRow(), estimate + 5);
        // The first row is far from the record: not read until numbered afresh.
        EXPECT_EQ(model.RowRecord(0), nullptr);
        EXPECT_TRUE(model.Estimated());
        QCoreApplication::sendPostedEvents(&model);
        EXPECT_FALSE(model.Estimated());
        ASSERT_FALSE(shifts.isEmpty());
        EXPECT_EQ(shifts.takeLast(), klic - 1 - estimate);
        EXPECT_EQ(model.CurrentRow(), klic + 5 - 1);
        EXPECT_EQ(klicOf(0), 1);
        EXPECT_EQ(klicOf(kRows - 1), kRows);
        EXPECT_EQ(klicOf(klic + 5 - 2), klic + 4);
    }
}

// A detail's positions and walks stay within its master's record: the
// counts and seeks leave out the columns the link fixes.
TEST_P(Table, DetailPositionsStayWithinTheMaster)
{
    {
        auto tx = db.database().begin();
        for (int f = 1; f <= 3; ++f) {
            db.addFirma(f, QStringLiteral("F%1").arg(f));
            for (int r = 1; r <= 40; ++r)
                db.addPolozka(f, r * 2, QStringLiteral("%1/%2").arg(f).arg(r));
        }
        tx.commit();
    }
    t.Open();
    TDataSource masterSource(&t);
    TTable detail(&db.database());
    detail.SetTableName("Polozky");
    detail.SetMasterSource(&masterSource);
    detail.SetMasterFields("Klic");
    detail.Open();
    ASSERT_TRUE(t.Locate("Klic", 2));
    EXPECT_EQ(detail.RecordCount(), 40);
    ASSERT_TRUE(detail.Locate("Radek", 60));
    EXPECT_EQ(detail.RecNo(), 30);
    detail.First();
    EXPECT_EQ(detail.RecNo(), 1);
    detail.Prior();
    EXPECT_TRUE(detail.Bof());
    EXPECT_EQ(detail.FieldByName("Text")->AsString(), "2/1");
    detail.Last();
    detail.Next();
    EXPECT_TRUE(detail.Eof());
    EXPECT_EQ(detail.FieldByName("Text")->AsString(), "2/40");
    EXPECT_EQ(detail.RecNo(), 40);
    QStringList back;
    for (detail.Last(); !detail.Bof(); detail.Prior())
        back.prepend(detail.FieldByName("Text")->AsString());
    EXPECT_EQ(back.size(), 40);
    EXPECT_EQ(back.first(), "2/1");
    std::vector<TRecordBuffer> recs;
    detail.PeekRecords(35, 10, recs);
    ASSERT_EQ(recs.size(), 5u);
    EXPECT_EQ(recs.back().values.at(detail.FieldByName("Text")->Index()).toString(), "2/40");
}

// The row count of a view is remembered when the view changes (the root of
// a series navigator counted once), but a write of this connection or a
// commit of another station made while another view was shown is counted
// again on coming back: through a range (a series of the whole book) and
// through a master link (the items of one document).
TEST_P(Table, CountsOfEarlierViewsAreTakenAgainAfterAWrite)
{
    {
        auto tx = db.database().begin();
        for (int i = 1; i <= 60; ++i) {
            db.addFirma(i, QStringLiteral("n%1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("M%1").arg(i % 3));
            for (int r = 1; r <= 1 + i % 4; ++r)
                db.addPolozka(i, r, QStringLiteral("%1/%2").arg(i).arg(r));
        }
        tx.commit();
    }
    auto other = db.openSecond();
    TTable second(&db.database());
    second.SetTableName("Firmy");
    int next = 1000;
    // Each write adds or removes a row of the view shown first, while the
    // other view is shown; Table is the one shown, Klic and Firma the
    // firm's key and the item's master.
    struct Write {
        const char* name;
        std::function<void(TTable& shown, int klic, int firma)> add;
    };
    const std::vector<Write> writes = {
        {"a post of the table shown",
         [&](TTable& shown, int klic, int firma) {
             shown.Append();
             if (shown.TableName() == "Firmy") {
                 shown.FieldByName("Klic")->SetAsInteger(klic);
                 shown.FieldByName("Mesto")->SetAsString("M2");
             } else {
                 shown.FieldByName("Firma")->SetAsInteger(firma);
                 shown.FieldByName("Radek")->SetAsInteger(klic);
             }
             shown.Post();
         }},
        {"another dataset of this connection",
         [&](TTable& shown, int klic, int firma) {
             if (shown.TableName() == "Firmy") {
                 second.Open();
                 second.Append();
                 second.FieldByName("Klic")->SetAsInteger(klic);
                 second.FieldByName("Mesto")->SetAsString("M0");
                 second.Post();
                 second.Close();
             } else {
                 db.addPolozka(firma, klic, "nová");
             }
         }},
        {"a statement of this connection deleting",
         [&](TTable& shown, int, int firma) {
             if (shown.TableName() == "Firmy")
                 db.database().exec("delete from Firmy where Klic = ?", {3});
             else
                 db.database().exec("delete from Polozky where Firma = ? and Radek = ?", {firma, 1});
         }},
        {"another station's commit",
         [&](TTable& shown, int klic, int firma) {
             if (shown.TableName() == "Firmy")
                 other->exec("insert into Firmy (Klic, Nazev, Mesto) values (?, ?, ?)", {klic, "cizí", "M1"});
             else
                 other->exec("insert into Polozky (Firma, Radek, Text) values (?, ?, ?)", {firma, klic, "cizí"});
         }},
    };
    const auto count = [&](const QString& sql, const QVariantList& values) {
        return static_cast<int>(db.database().scalar(sql, values).toLongLong());
    };
    // The view is read as a grid does it: counted, its last row and the
    // position of the current one.
    const auto expectView = [&](TTable& table, int rows) {
        EXPECT_EQ(table.RecordCount(), rows);
        table.Last();
        EXPECT_EQ(table.RecNo(), rows);
        std::vector<TRecordBuffer> recs;
        table.PeekRecords(rows - 1, 5, recs);
        EXPECT_EQ(recs.size(), 1u);
    };

    t.SetIndexName("ixMesto");
    t.Open();
    TDataSource masterSource(&t);
    TTable detail(&db.database());
    detail.SetTableName("Polozky");
    detail.Open();
    for (const Write& w : writes) {
        SCOPED_TRACE(w.name);
        // Root -> series "M1" (the write while it is shown) -> root.
        t.CancelRange();
        expectView(t, count("select count(*) from Firmy", {}));
        t.SetRange({"M1"}, {"M1"});
        expectView(t, count("select count(*) from Firmy where Mesto = ?", {"M1"}));
        w.add(t, ++next, 0);
        t.CancelRange();
        expectView(t, count("select count(*) from Firmy", {}));

        // The items of firm 7 -> of firm 6 (the write to firm 7's items
        // while firm 6's are shown) -> of firm 7.
        detail.SetMasterSource(&masterSource);
        detail.SetMasterFields("Klic");
        t.SetIndexName(QString());
        ASSERT_TRUE(t.Locate("Klic", 7));
        expectView(detail, count("select count(*) from Polozky where Firma = ?", {7}));
        ASSERT_TRUE(t.Locate("Klic", 6));
        expectView(detail, count("select count(*) from Polozky where Firma = ?", {6}));
        w.add(detail, ++next, 7);
        ASSERT_TRUE(t.Locate("Klic", 7));
        expectView(detail, count("select count(*) from Polozky where Firma = ?", {7}));
        detail.SetMasterSource(nullptr);
        t.SetIndexName("ixMesto");
    }
}

// A suspended model (its grid not shown) shows no rows and reads nothing,
// however the dataset moves; resumed, it shows the view and its current row.
TEST_P(Table, SuspendedItemModelReadsNothing)
{
    {
        auto tx = db.database().begin();
        for (int i = 1; i <= 30; ++i)
            db.addFirma(i, QStringLiteral("F%1").arg(i));
        tx.commit();
    }
    t.Open();
    // Every record read through the view is judged by the filter.
    int judged = 0;
    t.SetOnFilterRecord([&](TDataSet&, bool& accept) {
        ++judged;
        accept = true;
    });
    t.SetFiltered(true);
    const auto moves = [&] {
        judged = 0;
        t.Refresh();
        t.First();
        t.MoveBy(7);
        EXPECT_TRUE(t.Locate("Klic", 20));
        return judged;
    };
    const int withoutModel = moves();
    TDataSetModel model(&t);
    EXPECT_EQ(model.rowCount(), 30);
    model.SetSuspended(true);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.CurrentRow(), -1);
    EXPECT_EQ(moves(), withoutModel) << "the suspended model read no rows";
    EXPECT_EQ(model.RowRecord(0), nullptr);
    t.Edit();
    t.FieldByName("Nazev")->SetAsString("x");
    t.Post();
    EXPECT_EQ(model.rowCount(), 0);
    model.SetSuspended(false);
    EXPECT_EQ(model.rowCount(), 30);
    EXPECT_EQ(model.CurrentRow(), 19);
    EXPECT_EQ(model.data(model.index(19, 1)).toString(), "x");
}

// A model made over an open data set reads its rows once; one made or
// reset while the data set's controls are held reads nothing until they
// are released, and then once.
TEST_P(Table, ItemModelReadsOnceAndNothingWhileControlsAreHeld)
{
    {
        auto tx = db.database().begin();
        for (int i = 1; i <= 30; ++i)
            db.addFirma(i, QStringLiteral("F%1").arg(i));
        tx.commit();
    }
    t.Open();
    // Every record read through the view is judged by the filter.
    int judged = 0;
    t.SetOnFilterRecord([&](TDataSet&, bool& accept) {
        ++judged;
        accept = true;
    });
    t.SetFiltered(true);
    ASSERT_TRUE(t.Locate("Klic", 20));
    judged = 0;
    t.RecordCount();
    t.RecNo();
    const int onePass = judged;
    ASSERT_GT(onePass, 0);
    judged = 0;
    {
        TDataSetModel model(&t);
        EXPECT_EQ(model.CurrentRow(), 19);
        EXPECT_EQ(judged, onePass) << "the rows read once";
    }
    t.DisableControls();
    judged = 0;
    TDataSetModel model(&t);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.CurrentRow(), -1);
    t.Refresh();
    ASSERT_TRUE(t.Locate("Klic", 20));
    const int withoutModel = judged;
    EXPECT_EQ(model.RowRecord(0), nullptr);
    EXPECT_EQ(judged, withoutModel) << "nothing read while held";
    t.EnableControls();
    EXPECT_EQ(model.rowCount(), 30);
    EXPECT_EQ(model.CurrentRow(), 19);
    EXPECT_EQ(judged - withoutModel, onePass);
}

TEST_P(TableSession, ClosedAndReopenedAroundARestructure)
{
    base.addFirma(1, "Alfa");
    base.addFirma(2, "Beta");
    db::Session session;
    db::Database database("FIRMA", &session);
    base.place(database);
    database.open();
    TTable t(&database);
    t.SetTableName("Firmy");
    t.Open();
    t.Next();
    TDataSource source(&t);
    int stateChanges = 0;
    source.OnStateChange = [&](TDataSource&) { ++stateChanges; };
    ASSERT_EQ(session.openDataSets(&database).size(), 1u);
    {
        auto closed = session.closeAllDataSets();
        EXPECT_FALSE(t.Active());
        EXPECT_TRUE(t.ControlsDisabled());
    }
    EXPECT_TRUE(t.Active());
    EXPECT_FALSE(t.ControlsDisabled());
    EXPECT_EQ(t.RecordCount(), 2);
    EXPECT_EQ(stateChanges, 0) << "the controls heard nothing while the table was away";
}

TEST_P(Table, ExclusiveOpenIsRefusedWhileAnotherConnectionUsesTheDatabase)
{
    db.addFirma(1, "Alfa");
    {
        auto second = db.openSecond();
        t.SetExclusive(true);
        try {
            t.Open();
            ADD_FAILURE() << "another connection has the database open";
        } catch (const db::EngineError& e) {
            EXPECT_EQ(e.code(), db::EngineErrorCode::DatabaseInUse);
        }
        EXPECT_FALSE(t.Active());
    }
    t.Open();
    EXPECT_TRUE(t.Active());
    t.Edit();
    t.FieldByName("Nazev")->SetAsString("Beta");
    t.Post();
    t.Close();
    t.SetExclusive(false);
    auto third = db.openSecond();
    EXPECT_EQ(third->scalar("select Nazev from Firmy").toString(), "Beta");
}

PELORN_BOTH_ENGINES(Table);
PELORN_BOTH_ENGINES(Query);
PELORN_BOTH_ENGINES(TableSession);
