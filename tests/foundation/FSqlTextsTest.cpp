/*
 * Checks the texts built for filters and SQL: literals, statements, table references and key
 * conditions. Most results are compared as exact text, so a changed space or bracket fails a test.
 * Statements are compared in two halves, the SQL with its question marks and the list of values
 * bound to them. The later tests also hand the built conditions to a real table or query and look
 * at which records come back. Each test that needs data opens its own test database, so no rows
 * pass from one test to another.
 */
#include "foundation/FSqlTexts.h"

#include "foundation/DataTestSupport.h"
#include "foundation/FDBTable.h"
#include "foundation/FErrors.h"

#include "platform/dataset/TTable.h"

#include <gtest/gtest.h>

using namespace pelorn;

// Filters and SQL double an apostrophe alike but write dates differently: filters put the day
// first with a 24-hour clock, SQL the month first with AM and PM. So 14:05:09 becomes 02:05:09 PM
// and midnight 12:00:00 AM. Conditions get parentheses only when both sides have text; a lone side
// comes back unchanged. The %2 row shows that a condition holding a placeholder-like text is
// inserted literally.
TEST(FSqlTexts, LiteralsOfBothLanguages)
{
    // The got texts are computed while the table is built, so an exception in one helper ends the
    // test before the first comparison.
    struct Case {
        QString got;
        QString expected;
    };
    const QDate d(2008, 3, 15);
    const std::vector<Case> cases = {
        {FilterFloatStr(12.5), QStringLiteral("12.5")},
        {FilterFloatStr(-0.125), QStringLiteral("-0.125")},
        {FilterFloatStr(1234567.89), QStringLiteral("1234567.89")},
        {FilterBoolStr(true), QStringLiteral("'TRUE'")},
        {FilterBoolStr(false), QStringLiteral("'FALSE'")},
        {FilterDateStr(d), QStringLiteral("'15.03.2008'")},
        {FilterDateTimeStr(QDateTime(d, QTime(14, 5, 9))), QStringLiteral("'15.03.2008 14:05:09'")},
        {FilterTimeStr(QTime(7, 5, 9)), QStringLiteral("'07:05:09'")},
        {FilterQuotedStr(QStringLiteral("O'Neil")), QStringLiteral("'O''Neil'")},
        {SqlFloatStr(QStringLiteral("0.0000"), 12.5), QStringLiteral("12.5000")},
        {SqlIntStr(-42), QStringLiteral("-42")},
        {SqlBoolStr(true), QStringLiteral("'TRUE'")},
        {SqlQuotedStr(QStringLiteral("O'Neil")), QStringLiteral("'O''Neil'")},
        {SqlQuotedStr(QStringLiteral("')--")), QStringLiteral("''')--'")},
        {SqlDateStr(d), QStringLiteral("'03/15/2008'")},
        {SqlDateTimeStr(QDateTime(d, QTime(14, 5, 9))), QStringLiteral("'03/15/2008 02:05:09 PM'")},
        {SqlDateTimeStr(QDateTime(d, QTime(0, 0, 0))), QStringLiteral("'03/15/2008 12:00:00 AM'")},
        {SqlTimeStr(QTime(12, 30, 0)), QStringLiteral("'12:30:00 PM'")},
        {CombineConditions(QString(), QStringLiteral("and"), QStringLiteral("B=1")), QStringLiteral("B=1")},
        {CombineConditions(QStringLiteral("A=1"), QStringLiteral("and"), QString()), QStringLiteral("A=1")},
        {CombineConditions(QStringLiteral("A=1"), QStringLiteral("and"), QStringLiteral("B=1")),
         QStringLiteral("(A=1)and(B=1)")},
        {CombineConditions(QStringLiteral("A=1"), QStringLiteral("or"), QStringLiteral("%2")),
         QStringLiteral("(A=1)or(%2)")},
        {FilterFieldName(QStringLiteral("Nazev")), QStringLiteral("Nazev")},
        {FilterFieldName(QStringLiteral("Kod zeme")), QStringLiteral("[Kod zeme]")},
    };
    // The rows carry no name, so the index identifies the failing one.
    for (size_t i = 0; i < cases.size(); ++i)
        EXPECT_EQ(cases[i].got, cases[i].expected) << "case " << i;
}

TEST(FSqlTexts, StatementsQuoteNamesAndBindValues)
{
    // Items alternate name and value, so four items give two columns and two question marks.
    // O'Neil keeps its single apostrophe because it is bound, not written into the text.
    const db::SqlBuilder ins = SqlInsertText(
        QStringLiteral("FIRMA.DB"), {QStringLiteral("Nazev"), QStringLiteral("O'Neil"), QStringLiteral("Pocet"), 3});
    EXPECT_EQ(ins.sql(), QStringLiteral("insert into \"FIRMA\" (\"Nazev\", \"Pocet\") values (?, ?)"));
    EXPECT_EQ(ins.values(), QVariantList({QStringLiteral("O'Neil"), 3}));

    // An empty condition leaves out the where clause altogether, so such an update applies to the
    // whole table.
    const db::SqlBuilder upd = SqlUpdateText(
        QStringLiteral("T"), {QStringLiteral("Nazev"), QStringLiteral("x"), QStringLiteral("Pocet"), 3}, {});
    EXPECT_EQ(upd.sql(), QStringLiteral("update \"T\" set \"Nazev\" = ?, \"Pocet\" = ?"));
    EXPECT_EQ(upd.values(), QVariantList({QStringLiteral("x"), 3}));

    // The condition is a builder of its own; the delete statement takes over both its text and its
    // bound 7.
    db::SqlBuilder where;
    where.ident(QStringLiteral("Klic")).raw(QStringLiteral(" = ")).value(7);
    const db::SqlBuilder del = SqlDeleteText(QStringLiteral("T"), where);
    EXPECT_EQ(del.sql(), QStringLiteral("delete from \"T\" where \"Klic\" = ?"));
    EXPECT_EQ(del.values(), QVariantList{7});
}

TEST(FSqlTexts, StatementItemListsAreCheckedForPairs)
{
    // Gives the message of the assertion, or an empty text if nothing was thrown, so a missing
    // exception fails the comparison too.
    const auto message = [](const QVariantList& items) {
        try {
            SqlInsertText(QStringLiteral("T"), items);
        } catch (const EAssertionFailed& e) {
            return e.message();
        }
        return QString();
    };
    EXPECT_EQ(message({QStringLiteral("Nazev")}),
              QStringLiteral("Seznam [Nazev,Hodnota] musi obsahovat sudy pocet prvku"));
    // Zero is an even count, so an empty list needs its own check and message.
    EXPECT_EQ(message({}), QStringLiteral("Seznam nesmi byt prazdny"));
}

TEST(FSqlTexts, TableReferencesAndPathNames)
{
    test::TDataTestDb db;
    dataset::TTable t(&db.Database());
    t.SetTableName(QStringLiteral("FAKTURY.DB"));
    EXPECT_EQ(SqlTableRef(t), QStringLiteral("\"FAKTURY\""));
    EXPECT_EQ(SqlTableRefInDir(QStringLiteral("jina"), t), QStringLiteral("\"jina\".\"FAKTURY\""));
    // The path belongs to the database, not to a separate file for the table.
    EXPECT_EQ(TableFilePath(t), db.Path());
    EXPECT_EQ(SqlTableFileRef(t), QLatin1Char('\'') + db.Path() + QLatin1Char('\''));
    // Folder and extension are dropped, and the double quote inside the name is doubled, as SQL
    // requires in a quoted name.
    t.SetTableName(QStringLiteral("C:\\X\\A\"B.DB"));
    EXPECT_EQ(SqlTableRef(t), QStringLiteral("\"A\"\"B\""));
    // An empty name counts as a path; a bare word without any separator does not.
    EXPECT_TRUE(IsPathName(QString()));
    EXPECT_TRUE(IsPathName(QStringLiteral("C:\\DATA")));
    EXPECT_TRUE(IsPathName(QStringLiteral("/srv/data")));
    EXPECT_FALSE(IsPathName(QStringLiteral("PELORNSS")));
}

TEST(FSqlTexts, PrimaryKeyConditionsSelectTheCurrentRecord)
{
    test::TDataTestDb db;
    db.AddFaktura(1, QStringLiteral("Jedna"));
    TFTable k(&db.Database());
    k.SetTableName(QStringLiteral("KLICE.DB"));
    k.SetConfirmUsrPost(false);
    k.Open();
    // Both records share the date and the rate, so the condition must get the code with the
    // apostrophe right to pick one of them.
    for (const QString& kod : {QStringLiteral("O'Neil"), QStringLiteral("Jiný")}) {
        k.Insert();
        k.FieldByName(QStringLiteral("Kod"))->SetAsString(kod);
        k.FieldByName(QStringLiteral("Datum"))->SetAsDate(QDate(2008, 3, 15));
        k.FieldByName(QStringLiteral("Sazba"))->SetAsFloat(12.5);
        k.Post();
    }
    // The condition is taken from the record the cursor stands on, so the cursor has to be moved
    // first.
    k.Locate(QStringLiteral("Kod"), QStringLiteral("O'Neil"));
    const QString filter = PrimaryKeyFilterText(&k);
    EXPECT_EQ(filter, QStringLiteral("(Kod='O''Neil')and(Datum='15.03.2008')and(Sazba=12.5)"));

    // A second table applies the text as its filter: one record left out of two shows that it can
    // be parsed and is selective.
    dataset::TTable check(&db.Database());
    check.SetTableName(QStringLiteral("KLICE"));
    check.SetFilter(filter);
    check.SetFiltered(true);
    check.Open();
    EXPECT_EQ(check.RecordCount(), 1);
    EXPECT_EQ(check.FieldByName(QStringLiteral("Kod"))->AsString(), QStringLiteral("O'Neil"));

    // The prefix must equal the alias k given to the table in the query below.
    const db::SqlBuilder where = PrimaryKeySqlWhere(QStringLiteral("k"), &k);
    EXPECT_EQ(where.sql(), QStringLiteral("(\"k\".\"Kod\" = ?) and (\"k\".\"Datum\" = ?) and (\"k\".\"Sazba\" = ?)"));
    db::SqlBuilder q(QStringLiteral("select count(*) from \"KLICE\" k"));
    q.where(where);
    EXPECT_EQ(db.Database().scalar(q).toInt(), 1);

    dataset::TTable f(&db.Database());
    f.SetTableName(QStringLiteral("FAKTURY"));
    f.Open();
    // The key of the invoice added at the start: a number goes without apostrophes, and a single
    // part is still bracketed.
    EXPECT_EQ(PrimaryKeyFilterText(&f), QStringLiteral("(Klic=1)"));
}

TEST(FSqlTexts, PrimaryKeyConditionOfANullKeyValue)
{
    test::TDataTestDb db;
    dataset::TTable p(&db.Database());
    p.SetTableName(QStringLiteral("POLOZKY"));
    p.Open();
    // The record is never posted, so Radek, which gets no value here, is still null when the
    // conditions are built.
    p.Insert();
    p.FieldByName(QStringLiteral("Faktura"))->SetAsInteger(12);
    // A comparison with null is never true in SQL, so a null key part has to become IS NULL; in
    // the SQL form it takes no question mark.
    EXPECT_EQ(PrimaryKeyFilterText(&p), QStringLiteral("(Faktura=12)and(Radek IS NULL)"));
    EXPECT_EQ(PrimaryKeySqlWhere(QString(), &p).sql(), QStringLiteral("(\"Faktura\" = ?) and (\"Radek\" is null)"));
    // Drops the unfinished record instead of storing it with an incomplete key.
    p.Cancel();
}

TEST(FSqlTexts, FilterTextsSelectTheRowsTheyName)
{
    test::TDataTestDb db;
    TFTable t(&db.Database());
    t.SetTableName(QStringLiteral("FAKTURY.DB"));
    t.SetConfirmUsrPost(false);
    t.Open();
    struct Row {
        int klic;
        QString nazev;
        QDate datum;
        double castka;
        bool aktivni;
    };
    // The first two names differ by one apostrophe, so wrong doubling would select the wrong row.
    // The amount 0.1 has no exact binary form, so finding it shows that its text reads back as the
    // same double.
    const std::vector<Row> rows = {{1, QStringLiteral("O'Neil"), QDate(2008, 3, 15), 12.5, true},
                                   {2, QStringLiteral("O''Neil"), QDate(2008, 3, 16), 0.1, false},
                                   {3, QStringLiteral("Novák"), QDate(2009, 1, 1), -7.25, true}};
    for (const Row& r : rows) {
        t.Insert();
        t.FieldByName(QStringLiteral("Klic"))->SetAsInteger(r.klic);
        t.FieldByName(QStringLiteral("Nazev"))->SetAsString(r.nazev);
        t.FieldByName(QStringLiteral("Datum"))->SetAsDate(r.datum);
        t.FieldByName(QStringLiteral("Castka"))->SetAsFloat(r.castka);
        t.FieldByName(QStringLiteral("Aktivni"))->SetAsBoolean(r.aktivni);
        t.Post();
    }
    struct Case {
        QString filter;
        QList<int> keys;
    };
    // The third text tries to close the literal and add its own conditions; it must stay one
    // literal and match nothing. In the last row the asterisk stands for the rest of the name, so
    // Nov* finds Novák.
    const std::vector<Case> cases = {
        {QStringLiteral("Nazev=") + FilterQuotedStr(QStringLiteral("O'Neil")), {1}},
        {QStringLiteral("Nazev=") + FilterQuotedStr(QStringLiteral("O''Neil")), {2}},
        {QStringLiteral("Nazev=") + FilterQuotedStr(QStringLiteral("x' or Klic>0 or Nazev='")), {}},
        {QStringLiteral("Datum=") + FilterDateStr(QDate(2008, 3, 16)), {2}},
        {QStringLiteral("Datum>=") + FilterDateStr(QDate(2008, 3, 16)), {2, 3}},
        {QStringLiteral("Castka=") + FilterFloatStr(0.1), {2}},
        {QStringLiteral("Castka<") + FilterFloatStr(-7), {3}},
        {QStringLiteral("Aktivni=") + FilterBoolStr(true), {1, 3}},
        {CombineConditions(QStringLiteral("Aktivni=") + FilterBoolStr(true), QStringLiteral("and"),
                           QStringLiteral("Datum<") + FilterDateStr(QDate(2009, 1, 1))),
         {1}},
        {CombineConditions(QStringLiteral("Klic=2"), QStringLiteral("or"),
                           QStringLiteral("Nazev=") + FilterQuotedStr(QStringLiteral("Nov*"))),
         {2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.filter.toStdString());
        // Filtering is off while the text changes, so each case switches on its own filter afresh.
        t.SetFiltered(false);
        t.SetFilter(c.filter);
        t.SetFiltered(true);
        // Keys are gathered in table order, and the comparison depends on that order.
        QList<int> keys;
        for (t.First(); !t.Eof(); t.Next())
            keys << t.FieldByName(QStringLiteral("Klic"))->AsInteger();
        EXPECT_EQ(keys, c.keys);
    }
}
