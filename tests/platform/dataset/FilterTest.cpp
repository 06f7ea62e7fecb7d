/*
 * Runs one list of filter expressions, options and expected keys against a stored table, on each
 * engine, and against a memory table. Both are filled with the same five records by one function,
 * and the keys found are sorted before they are compared, so record order plays no part. Other
 * tests parse an expression directly and check the SQL and bound values it yields, the parts that
 * SQL cannot take over, and the messages for malformed text. A filter handler and comparisons
 * between two fields are checked on the stored table.
 */
#include "TestDb.h"

#include "platform/dataset/FilterExpr.h"
#include "platform/dataset/TMemTable.h"
#include "platform/dataset/TTable.h"

#include <gtest/gtest.h>

using namespace pelorn::dataset;
using pelorn::dataset::test::Engine;
using pelorn::dataset::test::engineName;
using pelorn::dataset::test::EngineTest;
using pelorn::dataset::test::TestDb;

namespace {

struct FilterCase {
    // A quote inside a text is doubled, and * stands for any run of characters, even an empty one;
    // _ and % are ordinary characters. The pieces around a star must not overlap: 'nová*ková'
    // matches "nováková" with an empty run, but 'novák*ková' needs nine letters and the name has
    // eight.
    const char* filter;
    // With 0, case matters and * is a wildcard. foNoPartialCompare makes the star an ordinary
    // character, so 'Nov*' then finds nothing.
    TFilterOptions options;
    // A null text counts as an empty one, so record 4 passes both Nazev < 'D' and Nazev <> 'Nov*'.
    // Other kinds differ: the null date of record 3 is not below 1.3.2008, and the null Aktivni of
    // record 4 is not equal to FALSE.
    QList<int> keys;  // Klic of the records shown, in key order
};

// Klic Nazev       Mesto    Pocet Datum      Aktivni
// 1    O'Neil      Brno     5     1.3.2008   1
// 2    Novák       Praha    10    15.3.2008  0
// 3    nováková    Brno     -1    (null)     1
// 4    (null)      Ostrava  0     31.12.2007 (null)
// 5    Čermák      Praha    7     1.3.2008   0
const FilterCase kCases[] = {
    {"Nazev = 'O''Neil'", 0, {1}},
    {"Nazev <> 'O''Neil'", 0, {2, 3, 4, 5}},
    {"Nazev = 'Nov*'", 0, {2}},
    {"Nazev = 'nov*'", foCaseInsensitive, {2, 3}},
    {"Nazev = '*ák*'", 0, {2, 3, 5}},
    {"Nazev = '*k'", 0, {2, 5}},
    {"Nazev = '*Neil'", 0, {1}},
    {"Nazev = '*neil'", 0, {}},
    {"Nazev = '*Ne*'", 0, {1}},
    {"Nazev = '*NE*'", 0, {}},
    {"Nazev = 'nov*ová'", 0, {3}},
    {"Nazev = 'nová*ková'", 0, {3}},
    {"Nazev = 'novák*ková'", 0, {}},
    {"Nazev = 'n*v*k*'", 0, {3}},
    {"Nazev = '_*'", 0, {}},
    {"Nazev = '%*'", 0, {}},
    {"Nazev = '*'", 0, {1, 2, 3, 4, 5}},
    {"Nazev <> 'Nov*'", 0, {1, 3, 4, 5}},
    {"Nazev = '*Á*'", foCaseInsensitive, {2, 3, 5}},
    {"Nazev = 'Nov*'", foNoPartialCompare, {}},
    {"Nazev = ''", 0, {4}},
    {"Nazev = NULL", 0, {4}},
    {"Nazev is not null", 0, {1, 2, 3, 5}},
    {"Nazev = 'NOVÁK'", foCaseInsensitive, {2}},
    {"Nazev = 'NOVÁK'", 0, {}},
    {"Nazev < 'D'", 0, {4, 5}},
    {"Nazev < ''", 0, {}},
    {"Nazev >= ''", 0, {1, 2, 3, 4, 5}},
    {"Mesto = 'Brno' and Pocet > 0", 0, {1}},
    {"Mesto = 'Brno' or Mesto = 'Ostrava'", 0, {1, 3, 4}},
    {"not (Mesto = 'Praha')", 0, {1, 3, 4}},
    {"not Mesto = 'Praha' and Pocet >= 0", 0, {1, 4}},
    {"Pocet >= 5 and Pocet <= 7", 0, {1, 5}},
    {"Pocet <> 0", 0, {1, 2, 3, 5}},
    {"Pocet > 6.5", 0, {2, 5}},
    {"Pocet >= 6.5", 0, {2, 5}},
    {"Pocet < 6.5", 0, {1, 3, 4}},
    {"Pocet <= 6.5", 0, {1, 3, 4}},
    {"Pocet = 5.5", 0, {}},
    {"Pocet <> 5.5", 0, {1, 2, 3, 4, 5}},
    {"Pocet < 40000", 0, {1, 2, 3, 4, 5}},
    {"Pocet > 40000", 0, {}},
    {"Pocet <> 40000", 0, {1, 2, 3, 4, 5}},
    {"Pocet >= -40000", 0, {1, 2, 3, 4, 5}},
    {"Klic = 100000000000000000000", 0, {}},
    {"Klic < 100000000000000000000", 0, {1, 2, 3, 4, 5}},
    {"Datum = '1.3.2008'", 0, {1, 5}},
    {"Datum >= '1.3.2008'", 0, {1, 2, 5}},
    {"Datum < '01.03.2008'", 0, {4}},
    {"Datum = NULL", 0, {3}},
    {"Aktivni = 'TRUE'", 0, {1, 3}},
    {"Aktivni = FALSE", 0, {2, 5}},
    {"[Mesto] = 'Praha' and (Pocet = 10 or Nazev = 'Č*')", 0, {2, 5}},
    {"5 <= Pocet", 0, {1, 2, 5}},
};

void fill(TDataSet& t)
{
    struct Row {
        int klic;
        const char* nazev;
        const char* mesto;
        int pocet;
        QDate datum;
        // A QVariant and not a bool, because record 4 needs a third state: an invalid value, which
        // SetValue stores as null.
        QVariant aktivni;
    } rows[] = {
        {1, "O'Neil", "Brno", 5, QDate(2008, 3, 1), true},   {2, "Novák", "Praha", 10, QDate(2008, 3, 15), false},
        {3, "nováková", "Brno", -1, QDate(), true},          {4, "", "Ostrava", 0, QDate(2007, 12, 31), QVariant()},
        {5, "Čermák", "Praha", 7, QDate(2008, 3, 1), false},
    };
    for (const Row& r : rows) {
        t.Append();
        t.FieldByName("Klic")->SetAsInteger(r.klic);
        // Record 4 passes an empty text here, which the field keeps as null; the cases with Nazev
        // = NULL depend on that. In the same way the invalid date of record 3 becomes a null
        // Datum.
        t.FieldByName("Nazev")->SetAsString(QString::fromUtf8(r.nazev));
        t.FieldByName("Mesto")->SetAsString(QString::fromUtf8(r.mesto));
        t.FieldByName("Pocet")->SetAsInteger(r.pocet);
        t.FieldByName("Datum")->SetAsDate(r.datum);
        t.FieldByName("Aktivni")->SetValue(r.aktivni);
        t.Post();
    }
}

// Walks the records that pass the filter and returns their keys sorted. The walk moves the cursor
// and leaves it at the end of the data set.
QList<int> shown(TDataSet& t)
{
    QList<int> keys;
    for (t.First(); !t.Eof(); t.Next())
        keys << t.FieldByName("Klic")->AsInteger();
    std::sort(keys.begin(), keys.end());
    return keys;
}

// A stored table "Firmy" holding the rows of fill(), on each engine.
class StoredFilter : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // Once the base set-up has stopped the test, the table must not be opened or filled.
        if (stopped())
            return;
        t.SetTableName("Firmy");
        t.Open();
        fill(t);
    }
    // Must stay above t: the table takes the database's address when it is built, and members are
    // destroyed in reverse order, so the table goes before its database.
    TestDb db{GetParam()};
    TTable t{&db.database()};
};

}  // namespace

// The same cases through a stored table (the filter becomes SQL) and a
// memory table (the filter is evaluated per record): both must agree.
TEST_P(StoredFilter, CasesAgreeWithTheMemoryTable)
{
    for (const FilterCase& c : kCases) {
        // Filtering is off while the options and the text change, so the new options are never
        // applied to the text of the previous case.
        t.SetFiltered(false);
        t.SetFilterOptions(c.options);
        t.SetFilter(QString::fromUtf8(c.filter));
        t.SetFiltered(true);
        EXPECT_EQ(shown(t), c.keys) << c.filter;
        // The count must cover only the records that pass the filter, and it is checked apart from
        // the walk.
        EXPECT_EQ(t.RecordCount(), c.keys.size()) << c.filter;
    }
}

TEST(Filter, CasesOnMemoryTable)
{
    TMemTable t;
    t.AddFieldDef("Klic", TFieldType::ftInteger);
    t.AddFieldDef("Nazev", TFieldType::ftString, 20);
    t.AddFieldDef("Mesto", TFieldType::ftString, 20);
    // 40000 does not fit a smallint, so these cases show that a literal beyond the field's range
    // is still compared by value: Pocet < 40000 accepts every record and Pocet > 40000 none.
    t.AddFieldDef("Pocet", TFieldType::ftSmallint);
    t.AddFieldDef("Datum", TFieldType::ftDate);
    t.AddFieldDef("Aktivni", TFieldType::ftBoolean);
    t.Open();
    fill(t);
    for (const FilterCase& c : kCases) {
        t.SetFiltered(false);
        t.SetFilterOptions(c.options);
        t.SetFilter(QString::fromUtf8(c.filter));
        t.SetFiltered(true);
        EXPECT_EQ(shown(t), c.keys) << c.filter;
    }
}

TEST_P(StoredFilter, OnFilterRecordJoinsTheExpression)
{
    t.SetFilter("Mesto = 'Praha' or Mesto = 'Brno'");
    // The handler can only narrow what the expression lets through. Records 1, 2, 3 and 5 pass the
    // expression with Pocet 5, 10, -1 and 7, so the test for more than 5 leaves 2 and 5.
    t.SetOnFilterRecord([](TDataSet& d, bool& accept) { accept = d.FieldByName("Pocet")->AsInteger() > 5; });
    t.SetFiltered(true);
    EXPECT_EQ(shown(t), QList<int>({2, 5}));
    EXPECT_EQ(t.RecordCount(), 2);
    // An empty function removes the handler, and the records it had hidden return without
    // switching the filter off and on.
    t.SetOnFilterRecord({});
    EXPECT_EQ(shown(t), QList<int>({1, 2, 3, 5}));
}

// Two fields of one kind compared with each other, NULL equal to NULL.
TEST_P(StoredFilter, FieldsCompareWithEachOther)
{
    // The arguments are Firma, Radek and Text. The four rows cover both fields equal (a and c),
    // Firma smaller (b) and Firma larger (d).
    db.addPolozka(1, 1, "a");
    db.addPolozka(1, 2, "b");
    db.addPolozka(2, 2, "c");
    db.addPolozka(3, 1, "d");
    TTable p(&db.database());
    p.SetTableName("Polozky");
    p.Open();
    // The texts are not sorted here, so the expected lists also rely on the table giving its rows
    // in the order they were added.
    auto texts = [&] {
        QStringList out;
        for (p.First(); !p.Eof(); p.Next())
            out << p.FieldByName("Text")->AsString();
        return out;
    };
    const struct {
        const char* filter;
        QStringList texts;
    } cases[] = {
        {"Firma = Radek", {"a", "c"}},
        {"Firma <> Radek", {"b", "d"}},
        {"Firma < Radek", {"b"}},
        {"Radek <= Firma", {"a", "c", "d"}},
    };
    // Filtering stays on through the loop, so each new filter text has to take effect at once.
    p.SetFiltered(true);
    for (const auto& c : cases) {
        p.SetFilter(QString::fromUtf8(c.filter));
        EXPECT_EQ(texts(), c.texts) << c.filter;
        EXPECT_EQ(p.RecordCount(), c.texts.size()) << c.filter;
    }
}

TEST(Filter, ValuesAreBoundNeverPasted)
{
    auto expr = FilterExpr::Parse("Nazev = 'x'' or 1=1 --' and Pocet > 2");
    FilterSqlContext ctx;
    TMemTable t;
    t.AddFieldDef("Nazev", TFieldType::ftString, 20);
    t.AddFieldDef("Pocet", TFieldType::ftInteger);
    // Makes the fields without opening the table; the expression needs only their names and kinds,
    // not any data.
    t.CreateFields();
    // The context tells the expression how to find a field by name, how to write its column and
    // how to convert a value for storage. The conversion here returns the value unchanged, so the
    // parameters can be compared directly.
    ctx.field = [&](const QString& n) -> const TField* { return t.FindField(n); };
    ctx.column = [](const TField* f) { return "\"" + f->FieldName() + "\""; };
    ctx.toStorage = [](const TField*, const QVariant& v) { return v; };
    QString sql;
    QVariantList params;
    ASSERT_TRUE(expr->ToSql(ctx, 0, sql, params));
    // Each value leaves a ? in the SQL and joins the parameters in the same order. The doubled
    // quote was reduced to one while parsing, so the whole text, dashes included, arrives as a
    // single value.
    EXPECT_EQ(sql, "((\"Nazev\" = ?) AND (\"Pocet\" > ?))");
    EXPECT_EQ(params, QVariantList({QString("x' or 1=1 --"), 2.0}));

    // A wildcard: the parts and their lengths bound, the quote kept.
    sql.clear();
    params.clear();
    ASSERT_TRUE(FilterExpr::Parse("Nazev = 'O''*'")->ToSql(ctx, 0, sql, params));
    EXPECT_EQ(sql,
              "(CASE WHEN length(COALESCE(\"Nazev\",'')) >= ? THEN (substr(COALESCE(\"Nazev\",''), 1, ?) = ?) "
              "ELSE (1 = 0) END)");
    // Both numbers are the length of the prefix O': first the least length a name must have, then
    // the number of characters to compare. COALESCE lets a null name count as an empty text.
    EXPECT_EQ(params, QVariantList({2, 2, QString("O'")}));
    // An integer field meets the integer that gives the same rows.
    sql.clear();
    params.clear();
    ASSERT_TRUE(FilterExpr::Parse("Pocet >= 2.5")->ToSql(ctx, 0, sql, params));
    EXPECT_EQ(sql, "(\"Pocet\" >= ?)");
    // Among whole numbers, 2.5 or more means 3 or more, so the bound is rounded up and passed as
    // an integer.
    EXPECT_EQ(params, QVariantList({QVariant(qlonglong(3))}));
    // What SQL cannot say exactly stays with the per-record evaluation.
    const struct {
        // One example has several pieces that must be found one after another; the other is a
        // simple prefix, which goes into SQL when case matters but not when it is ignored.
        const char* text;
        TFilterOptions options;
    } inMemory[] = {{"Nazev = 'a*b*c*'", 0}, {"Nazev = 'a*'", foCaseInsensitive}};
    for (const auto& c : inMemory) {
        sql.clear();
        params.clear();
        EXPECT_FALSE(FilterExpr::Parse(c.text)->ToSql(ctx, c.options, sql, params)) << c.text;
    }
}

TEST(Filter, MalformedTextsAreRefused)
{
    struct Case {
        const char* text;
        // Positions in the messages count from 1: in "Nazev 'a'" the opening quote is the seventh
        // character.
        const char* message;
    } cases[] = {
        {"Nazev = 'abc", "Chybný výraz filtru: neukončený text"},
        {"(Nazev = 'a'", "Chybný výraz filtru: chybí pravá závorka"},
        {"Nazev 'a'", "Chybný výraz filtru: chybí porovnání na pozici 7"},
        {"", "Chybný výraz filtru: prázdný výraz"},
        {"Nazev = 'a' Pocet = 1", "Chybný výraz filtru: nečekaný text na pozici 13"},
    };
    for (const Case& c : cases) {
        try {
            FilterExpr::Parse(QString::fromUtf8(c.text));
            ADD_FAILURE() << c.text;
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.message)) << c.text;
        }
    }
    TMemTable t;
    t.AddFieldDef("Nazev", TFieldType::ftString, 20);
    t.Open();
    t.Append();
    t.FieldByName("Nazev")->SetAsString("a");
    t.Post();
    // The unknown name is accepted while filtering is off. The error comes when the filter is
    // switched on, which is why only that call stands inside the try.
    t.SetFilter("Neni = 1");
    try {
        t.SetFiltered(true);
        ADD_FAILURE();
    } catch (const EDatabaseError& e) {
        EXPECT_EQ(e.message(), QString::fromUtf8("Položka 'Neni' nenalezena"));
    }
}

TEST(Filter, PartsThatSqlCanSayNarrowTheRowsRead)
{
    // Three parts joined by "and". The first fits into SQL; the second is a wildcard that ignores
    // case. The third holds such a wildcard inside "not", and it is left out as a whole, its Pocet
    // comparison included.
    auto expr = FilterExpr::Parse("Mesto = 'Brno' and Nazev = 'nov*' and not (Pocet = 1 or Nazev = 'x*')");
    TMemTable t;
    t.AddFieldDef("Nazev", TFieldType::ftString, 20);
    t.AddFieldDef("Mesto", TFieldType::ftString, 20);
    t.AddFieldDef("Pocet", TFieldType::ftInteger);
    t.CreateFields();
    FilterSqlContext ctx;
    ctx.field = [&](const QString& n) -> const TField* { return t.FindField(n); };
    ctx.column = [](const TField* f) { return f->FieldName(); };
    ctx.toStorage = [](const TField*, const QVariant& v) { return v; };
    // Names the collation that equality uses when case is ignored; it appears in the SQL expected
    // below.
    ctx.caseInsensitiveCollation = "CZ_CI";
    QString sql;
    QVariantList params;
    EXPECT_FALSE(expr->ToSql(ctx, foCaseInsensitive, sql, params)) << "a case-insensitive wildcard stays in memory";
    EXPECT_TRUE(sql.isEmpty());
    // Keeps just the top-level parts that SQL can express. The result may let through too many
    // rows but never too few, so the whole expression must still be evaluated on each row read.
    ASSERT_TRUE(expr->ToSqlConjuncts(ctx, foCaseInsensitive, sql, params));
    EXPECT_EQ(sql, "(Mesto COLLATE CZ_CI = ?)");
    EXPECT_EQ(params, QVariantList({QString("Brno")}));
}

PELORN_BOTH_ENGINES(StoredFilter);
