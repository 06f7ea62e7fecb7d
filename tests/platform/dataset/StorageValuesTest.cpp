#include "TestDb.h"

#include "platform/dataset/StorageValues.h"
#include "platform/dataset/TQuery.h"
#include "platform/dataset/TTable.h"

#include "platform/db/Statement.h"
#include "platform/db/TableDef.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace pelorn::dataset;
using pelorn::dataset::test::Engine;
using pelorn::dataset::test::engineName;
using pelorn::dataset::test::EngineTest;
using pelorn::dataset::test::TestDb;
namespace db = pelorn::db;
using namespace Qt::Literals::StringLiterals;

namespace {

// A table of every stored field type; its rows repeat, change and empty
// their values from row to row, as a walk meets them.
class StorageValues : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        if (stopped())
            return;
        db::TableDescBuilder b;
        b.NewTableDesc(QStringLiteral("Vzorky.DB"), 2048);
        b.AddFieldDesc(QStringLiteral("Klic"), db::FieldType::Int32);
        b.AddFieldDesc(QStringLiteral("Text"), db::FieldType::String, 300);
        b.AddFieldDesc(QStringLiteral("Kod"), db::FieldType::String, 10);
        b.AddFieldDesc(QStringLiteral("Poznamka"), db::FieldType::BlobMemo);
        b.AddFieldDesc(QStringLiteral("Data"), db::FieldType::BlobBinary);
        b.AddFieldDesc(QStringLiteral("Ano"), db::FieldType::Bool);
        b.AddFieldDesc(QStringLiteral("Malo"), db::FieldType::Int16);
        b.AddFieldDesc(QStringLiteral("Pocet"), db::FieldType::Int32);
        b.AddFieldDesc(QStringLiteral("Cislo"), db::FieldType::Float);
        b.AddFieldDesc(QStringLiteral("Castka"), db::FieldType::Money);
        b.AddFieldDesc(QStringLiteral("Den"), db::FieldType::Date);
        b.AddFieldDesc(QStringLiteral("Cas"), db::FieldType::Time);
        b.AddFieldDesc(QStringLiteral("Kdy"), db::FieldType::Timestamp);
        b.AddPrimaryKey({QStringLiteral("Klic")});
        db.database().createTable(b.Finish());
        const QString longText = QString(280, QChar(u'ř'));
        const QString longOther = QString(279, QChar(u'ř')) + QChar(u'š');
        // Each text column: the same text again, another of the same length,
        // a prefix, NULL, the empty text stored as such, accented letters,
        // texts longer than those shared, a text after a NULL, and the same
        // text in three rows running.
        const QList<QVariantList> rows = {
            {1, u"FV"_s, u"00001"_s, u"poznámka"_s, QByteArray("ab"), 1, 5, 100, 1.5, 10.25, QDate(2008, 1, 15),
             QTime(8, 30, 0, 0), QDateTime(QDate(2008, 1, 15), QTime(8, 30, 0, 0))},
            {2, u"FV"_s, u"00001"_s, u"poznámka"_s, QByteArray("ab"), 1, 5, 100, 1.5, 10.25, QDate(2008, 1, 15),
             QTime(8, 30, 0, 0), QDateTime(QDate(2008, 1, 15), QTime(8, 30, 0, 0))},
            {3, u"FX"_s, u"0000"_s, u"poznámkA"_s, QByteArray("ac"), 0, -5, 101, 2.5, 10.5, QDate(2008, 1, 16),
             QTime(8, 30, 1, 0), QDateTime(QDate(2008, 1, 15), QTime(8, 30, 1, 0))},
            {4, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
             QVariant(), QVariant(), QVariant(), QVariant()},
            {5, u"FX"_s, u""_s, u""_s, QByteArray(""), 0, 0, 0, 0.0, 0.0, QDate(2008, 2, 29), QTime(0, 0, 0, 0),
             QDateTime(QDate(2008, 2, 29), QTime(0, 0, 0, 0))},
            {6, u"Žluťoučký kůň"_s, u"čř"_s, longText, QByteArray("\x00\x01", 2), 1, 32767, -2147483647, -0.001, 1e12,
             QDate(1900, 1, 1), QTime(23, 59, 59, 999), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999))},
            {7, u"Žluťoučký kůň"_s, u"čř"_s, longText, QByteArray("\x00\x01", 2), 1, 32767, -2147483647, -0.001, 1e12,
             QDate(1900, 1, 1), QTime(23, 59, 59, 999), QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999))},
            {8, u"Žluťoučký kůŇ"_s, u"čŘ"_s, longOther, QByteArray("\x00\x02", 2), 0, 1, 1, 1.0, 1.0,
             QDate(2100, 12, 31), QTime(12, 0, 0, 0), QDateTime(QDate(2100, 12, 31), QTime(12, 0, 0, 0))},
            {9, QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant(),
             QVariant(), QVariant(), QVariant(), QVariant()},
            {10, u"Žluťoučký kůŇ"_s, u"čŘ"_s, longOther, QByteArray("\x00\x02", 2), 0, 1, 1, 1.0, 1.0,
             QDate(2100, 12, 31), QTime(12, 0, 0, 0), QDateTime(QDate(2100, 12, 31), QTime(12, 0, 0, 0))},
            {11, u"\U0001F600 úsměv"_s, u" "_s, u"a"_s, QByteArray("a"), 1, 2, 3, 4.0, 5.0, QDate(2008, 1, 15),
             QTime(8, 30, 0, 0), QDateTime(QDate(2008, 1, 15), QTime(8, 30, 0, 0))},
            {12, u"\U0001F600 úsměv"_s, u" "_s, u"a"_s, QByteArray("a"), 1, 2, 3, 4.0, 5.0, QDate(2008, 1, 15),
             QTime(8, 30, 0, 0), QDateTime(QDate(2008, 1, 15), QTime(8, 30, 0, 0))},
            {13, u"\U0001F600 úsměv"_s, u" "_s, u"a"_s, QByteArray("a"), 1, 2, 3, 4.0, 5.0, QDate(2008, 1, 15),
             QTime(8, 30, 0, 0), QDateTime(QDate(2008, 1, 15), QTime(8, 30, 0, 0))},
        };
        for (const QVariantList& row : rows) {
            db.database().exec(
                QStringLiteral("insert into Vzorky (Klic, Text, Kod, Poznamka, Data, Ano, Malo, Pocet, "
                               "Cislo, Castka, Den, Cas, Kdy) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                row);
        }
        rowCount = static_cast<int>(rows.size());
    }

    // Every value of the table as each row read alone gives it: a fresh
    // statement per row, nothing shared with the rows before.
    QList<QVariantList> valuesReadAlone(TDataSet& fields)
    {
        QList<QVariantList> out;
        for (int klic = 1; klic <= rowCount; ++klic) {
            db::Statement st = db.database().prepare(QStringLiteral("select * from Vzorky where Klic = ?"));
            st.bind(1, klic);
            EXPECT_TRUE(st.next());
            QVariantList row;
            for (int c = 0; c < st.columnCount(); ++c) {
                TField* f = fields.FindField(st.columnName(c));
                if (f)
                    row << FieldFromStorage(f, st, c);
            }
            out << row;
        }
        return out;
    }

    // Whether two values are the same value of the same type (a QVariant
    // compares a NULL and an invalid value, or 1 and 1.0, as equal).
    static void ExpectSame(const QVariant& got, const QVariant& expected, const std::string& where)
    {
        EXPECT_EQ(got.isValid(), expected.isValid()) << where;
        EXPECT_EQ(got.isNull(), expected.isNull()) << where;
        EXPECT_EQ(got.typeId(), expected.typeId()) << where;
        EXPECT_EQ(got, expected) << where;
        if (got.typeId() == QMetaType::QString) {
            EXPECT_EQ(got.toString(), expected.toString()) << where;
        }
    }

    TestDb db{GetParam()};
    int rowCount = 0;
};

}  // namespace

// A walk reads every column of every row (texts shared with the row before
// or not, NULLs, empty texts, every field type) as each row read alone
// gives it; a row read twice reads the same.
TEST_P(StorageValues, SharedTextsReadAsEachRowReadAlone)
{
    if (stopped())
        return;
    TTable fields(&db.database());
    fields.SetTableName("Vzorky");
    fields.Open();
    const QList<QVariantList> alone = valuesReadAlone(fields);
    TStorageTexts texts;
    db::Statement st = db.database().prepare(QStringLiteral("select * from Vzorky order by Klic"));
    // Two buffers read in turn, as a walk reuses them: a slot holds the
    // value of the row before the last, or a text of its own at first.
    std::vector<QVariant> buffers[2];
    for (std::vector<QVariant>& b : buffers)
        b.assign(static_cast<size_t>(st.columnCount()), QVariant(u"a value before"_s));
    for (int pass = 0; pass < 2; ++pass) {
        int r = 0;
        while (st.next()) {
            int k = 0;
            for (int c = 0; c < st.columnCount(); ++c) {
                TField* f = fields.FindField(st.columnName(c));
                if (!f)
                    continue;
                QVariant& slot = buffers[r % 2][static_cast<size_t>(c)];
                ReadFieldFromStorage(slot, f, st, c, texts);
                ExpectSame(slot, alone.at(r).at(k++),
                           "pass " + std::to_string(pass) + ", row " + std::to_string(r + 1) + ", " +
                               f->FieldName().toStdString());
            }
            ++r;
        }
        EXPECT_EQ(r, rowCount);
    }
}

// The table and the query, kept and forward only, give the values each row
// read alone gives, walking forward and back; a value taken stays as it was
// after the cursor moved on and after the record that shares its text was
// edited.
TEST_P(StorageValues, DataSetsReadAsEachRowReadAlone)
{
    if (stopped())
        return;
    TTable table(&db.database());
    table.SetTableName("Vzorky");
    table.Open();
    const QList<QVariantList> alone = valuesReadAlone(table);
    TQuery kept(&db.database()), uni(&db.database());
    for (TQuery* q : {&kept, &uni})
        q->SetSQL(QStringLiteral("select * from Vzorky order by Klic"));
    uni.SetUniDirectional(true);
    kept.Open();
    uni.Open();
    const auto rowOf = [](TDataSet& ds) {
        QVariantList row;
        for (int i = 0; i < ds.FieldCount(); ++i)
            row << ds.Fields(i)->Value();
        return row;
    };
    for (TDataSet* ds : std::initializer_list<TDataSet*>{&table, &kept, &uni}) {
        const std::string name = ds == &table ? "table" : ds == &kept ? "query" : "forward-only query";
        int r = 0;
        for (ds->First(); !ds->Eof(); ds->Next(), ++r) {
            const QVariantList row = rowOf(*ds);
            ASSERT_LT(r, alone.size()) << name;
            ASSERT_EQ(row.size(), alone.at(r).size()) << name;
            for (int i = 0; i < row.size(); ++i)
                ExpectSame(row.at(i), alone.at(r).at(i),
                           name + ", row " + std::to_string(r + 1) + ", " + ds->Fields(i)->FieldName().toStdString());
        }
        EXPECT_EQ(r, rowCount) << name;
        if (ds == &uni)
            continue;
        r = rowCount - 1;
        for (ds->Last(); !ds->Bof(); ds->Prior(), --r) {
            const QVariantList row = rowOf(*ds);
            for (int i = 0; i < row.size(); ++i)
                ExpectSame(
                    row.at(i), alone.at(r).at(i),
                    name + ", back at row " + std::to_string(r + 1) + ", " + ds->Fields(i)->FieldName().toStdString());
        }
        EXPECT_EQ(r, -1) << name;
    }

    // Rows 6 and 7 share their texts; a text taken from row 6 stays after
    // moving on and after row 7's text is edited.
    ASSERT_TRUE(table.Locate("Klic", 6));
    const QString taken = table.FieldByName("Text")->AsString();
    const QVariant takenValue = table.FieldByName("Kod")->Value();
    table.Next();
    EXPECT_EQ(table.FieldByName("Text")->AsString(), u"Žluťoučký kůň"_s);
    table.Edit();
    table.FieldByName("Text")->SetAsString(u"Jiný text"_s);
    table.FieldByName("Kod")->SetAsString(u"xy"_s);
    table.Post();
    EXPECT_EQ(taken, u"Žluťoučký kůň"_s);
    EXPECT_EQ(takenValue, QVariant(u"čř"_s));
    table.Prior();
    EXPECT_EQ(table.FieldByName("Text")->AsString(), u"Žluťoučký kůň"_s) << "the row that shared the text";
    table.Next();
    EXPECT_EQ(table.FieldByName("Text")->AsString(), u"Jiný text"_s);
    EXPECT_EQ(table.FieldByName("Kod")->AsString(), u"xy"_s);
    table.Refresh();
    table.First();
    table.Refresh();
    const QList<QVariantList> afterEdit = valuesReadAlone(table);
    int r = 0;
    for (table.First(); !table.Eof(); table.Next(), ++r) {
        const QVariantList row = rowOf(table);
        for (int i = 0; i < row.size(); ++i)
            ExpectSame(
                row.at(i), afterEdit.at(r).at(i),
                "after the edit, row " + std::to_string(r + 1) + ", " + table.Fields(i)->FieldName().toStdString());
    }
}

// The lookup fields' key fields are found once, and again when their list
// of names changes while the data set is open.
TEST_P(StorageValues, LookupFollowsItsKeyFieldsWhenTheyChange)
{
    if (stopped())
        return;
    TTable codes(&db.database());
    codes.SetTableName("Vzorky");
    codes.Open();
    TTable t(&db.database());
    t.SetTableName("Vzorky");
    TField* lookup = t.AddLookupField("TextPodleKlice", TFieldType::ftString, 300, "Klic", &codes, "Pocet", "Text");
    t.AddCalcField("Dvakrat", TFieldType::ftInteger);
    t.OnCalcFields = [](TDataSet& ds) { ds.FieldByName("Dvakrat")->SetValue(ds.FieldByName("Klic")->AsInteger() * 2); };
    t.Open();
    ASSERT_TRUE(t.Locate("Klic", 3));
    EXPECT_EQ(t.FieldByName("TextPodleKlice")->AsString(), u"\U0001F600 úsměv"_s) << "row 11 has Pocet 3";
    EXPECT_EQ(t.FieldByName("Dvakrat")->AsInteger(), 6);
    ASSERT_TRUE(t.Locate("Klic", 11));
    EXPECT_TRUE(t.FieldByName("TextPodleKlice")->IsNull()) << "no row has Pocet 11";
    lookup->SetKeyFields("Pocet");
    t.First();
    EXPECT_EQ(t.FieldByName("TextPodleKlice")->AsString(), u"FV"_s) << "row 1 has Pocet 100, as row 2";
    ASSERT_TRUE(t.Locate("Klic", 10));
    EXPECT_EQ(t.FieldByName("TextPodleKlice")->AsString(), u"Žluťoučký kůŇ"_s) << "row 8 has Pocet 1, as row 10";
    EXPECT_EQ(t.FieldByName("Dvakrat")->AsInteger(), 20);
    lookup->SetKeyFields("Nic");
    EXPECT_THROW(t.First(), EDatabaseError) << "an unknown key field is refused as before";
}

PELORN_BOTH_ENGINES(StorageValues);
