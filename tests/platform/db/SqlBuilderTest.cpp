/*
 * Pins down the SQL text and bound values the builder produces, then runs the same pieces against
 * real tables. The plain tests compare strings and need no database. The parameterized ones open a
 * database per test, fill a small table and check what comes back: keyset conditions and orderings
 * walk a table page by page in both directions, and a byte-wise collation must form the same
 * groups as the Czech column's own.
 */
#include "DbTestSupport.h"

#include "platform/db/ByteCollation.h"
#include "platform/db/SqlBuilder.h"

namespace pelorn::db::test {
namespace {

TEST(SqlText, QuotesIdentifiersLiteralsAndLikePatterns)
{
    EXPECT_EQ(quoteIdentifier(QStringLiteral("Nazev")), QStringLiteral("\"Nazev\""));
    EXPECT_EQ(quoteIdentifier(QStringLiteral("a\"b")), QStringLiteral("\"a\"\"b\""));
    EXPECT_EQ(quoteLiteral(QStringLiteral("O'Neil")), QStringLiteral("'O''Neil'"));
    // The raw text is 50%_a\b. The backslash is escaped along with both wildcards, since a bare
    // one would otherwise be read as escaping the character after it.
    EXPECT_EQ(escapeLike(QStringLiteral("50%_a\\b")), QStringLiteral("50\\%\\_a\\\\b"));
}

TEST(SqlText, StatementBuildersBindEveryValue)
{
    const SqlBuilder ins = SqlBuilder::insert(
        QStringLiteral("Lfirmy"), {QStringLiteral("Klic"), QStringLiteral("Nazev")}, {1, QStringLiteral("x'y")});
    // The apostrophe in x'y needs no quoting here because the text holds only placeholders; the
    // value travels separately, in column order.
    EXPECT_EQ(ins.sql(), QStringLiteral("insert into \"Lfirmy\" (\"Klic\", \"Nazev\") values (?, ?)"));
    EXPECT_EQ(ins.values(), (QVariantList{1, QStringLiteral("x'y")}));

    const SqlBuilder upd = SqlBuilder::update(
        QStringLiteral("T"), {QStringLiteral("Nazev"), QStringLiteral("Pocet")}, {QStringLiteral("x"), 3},
        SqlBuilder::equals({QStringLiteral("Rada"), QStringLiteral("Cislo")}, {QStringLiteral("FA"), QVariant()}));
    EXPECT_EQ(upd.sql(),
              QStringLiteral("update \"T\" set \"Nazev\" = ?, \"Pocet\" = ? where \"Rada\" = ? and \"Cislo\" is null"));
    // Two set values plus FA make three. The null Cislo becomes "is null" and binds nothing,
    // because "= ?" with a null would match no row.
    EXPECT_EQ(upd.values().size(), 3);
    EXPECT_EQ(SqlBuilder::remove(QStringLiteral("T")).sql(), QStringLiteral("delete from \"T\""));

    SqlBuilder a(QStringLiteral("A = 1")), b(QStringLiteral("B = 1"));
    // An empty left side yields the other condition alone, without operator or parentheses, so
    // conditions can be accumulated starting from nothing.
    EXPECT_EQ(SqlBuilder::combine({}, QStringLiteral("and"), b).sql(), QStringLiteral("B = 1"));
    EXPECT_EQ(SqlBuilder::combine(a, QStringLiteral("and"), b).sql(), QStringLiteral("(A = 1) and (B = 1)"));
}

TEST(SqlText, KeysetConditionSeeksWithRowValuesWhereItCan)
{
    const QStringList f = {QStringLiteral("Rada"), QStringLiteral("Cislo")};
    EXPECT_EQ(SqlBuilder::keysetCondition(f, {false, false}, {QStringLiteral("FA"), 5}, true, false).sql(),
              QStringLiteral("(\"Rada\", \"Cislo\") > (?, ?)"));
    // Reading two descending fields backward is ascending again, so one row comparison suffices;
    // the last flag lets the row at the key itself match, turning > into >=.
    EXPECT_EQ(SqlBuilder::keysetCondition(f, {true, true}, {QStringLiteral("FA"), 5}, false, true).sql(),
              QStringLiteral("(\"Rada\", \"Cislo\") >= (?, ?)"));
    // One value for two fields seeks on the leading field only.
    EXPECT_EQ(SqlBuilder::keysetCondition(f, {false, false}, {QStringLiteral("FA")}, true, true, true).sql(),
              QStringLiteral("\"Rada\" collate CZ_CI >= ?"));
    // Mixed directions rule out a single row comparison, so it is spelled out per field.
    // Descending Cislo puts NULL last, so rows with NULL still follow 5 and need their own test.
    EXPECT_EQ(SqlBuilder::keysetCondition(f, {false, true}, {QStringLiteral("FA"), 5}, true, false).sql(),
              QStringLiteral("((\"Rada\" > ?) or (\"Rada\" = ? and (\"Cislo\" < ? or \"Cislo\" is null)))"));
    // NULL sorts first, so every non-null Rada follows a null key; within the null group Cislo
    // decides.
    EXPECT_EQ(SqlBuilder::keysetCondition(f, {false, false}, {QVariant(), 5}, true, false).sql(),
              QStringLiteral("((\"Rada\" is not null) or (\"Rada\" is null and \"Cislo\" > ?))"));
    // Nothing sorts before NULL, so seeking backward from it gives a constant false condition.
    EXPECT_EQ(SqlBuilder::keysetCondition(f, {false, false}, {QVariant()}, false, false).sql(), QStringLiteral("0"));
    // Going backward flips each direction along with its NULL placement, making the order an exact
    // mirror.
    EXPECT_EQ(SqlBuilder::orderBy(f, {false, true}, false).sql(),
              QStringLiteral(" order by \"Rada\" desc nulls last, \"Cislo\" nulls first"));
}

using Keyset = EngineTest;
PELORN_BOTH_ENGINES(Keyset);

// Pages through a table both ways with mixed directions and a Czech key,
// the way a windowed data set does.
TEST_P(Keyset, PagesForwardAndBackWithoutGapsOrRepeats)
{
    Database& db = openDb(QStringLiteral("t.db"));
    db.exec(QStringLiteral("create table D(Rada text collate CZ, Cislo integer)"));
    const QStringList rady = {QStringLiteral("Čb"), QStringLiteral("Cb"), QStringLiteral("ch"), QStringLiteral("h")};
    for (const QString& r : rady)
        for (int i = 1; i <= 5; ++i)
            db.exec(QStringLiteral("insert into D values (?, ?)"), {r, i});
    // NULL keys sort first and must neither be lost nor repeated.
    db.exec(QStringLiteral("insert into D values (null, 1), (null, null), ('h', null), ('Cb', null)"));
    const QStringList fields = {QStringLiteral("Rada"), QStringLiteral("Cislo")};
    const std::vector<bool> desc = {false, true};

    auto page = [&](const QVariantList& after, bool forward) {
        SqlBuilder q(QStringLiteral("select Rada, Cislo from D"));
        // Only an empty list means "start from the beginning". A key made of NULLs still has two
        // elements and does seek.
        if (!after.isEmpty())
            q.where(SqlBuilder::keysetCondition(fields, desc, after, forward, false));
        q.append(SqlBuilder::orderBy(fields, desc, forward)).raw(QStringLiteral(" limit 6"));
        QList<QVariantList> rows;
        auto st = db.prepare(q);
        while (st.next())
            rows.append({st.value(0), st.value(1)});
        return rows;
    };
    QList<QVariantList> all;
    QVariantList after;
    // The seek excludes the key row, so each page starts just past the last one. Four pages of six
    // cover the 24 rows and a fifth, empty one ends the loop. The third page ends at (h, 1), so
    // the fourth must pick up (h, NULL) first.
    for (;;) {
        const auto rows = page(after, true);
        if (rows.isEmpty())
            break;
        all += rows;
        after = rows.last();
    }
    ASSERT_EQ(all.size(), 24);
    EXPECT_EQ(all.at(0), (QVariantList{QVariant(), qlonglong(1)}));
    EXPECT_EQ(all.at(1), (QVariantList{QVariant(), QVariant()}));  // descending: NULL last
    EXPECT_EQ(all.at(2), (QVariantList{QStringLiteral("Cb"), qlonglong(5)}));
    EXPECT_EQ(all.at(7), (QVariantList{QStringLiteral("Cb"), QVariant()}));
    EXPECT_EQ(all.at(8), (QVariantList{QStringLiteral("Čb"), qlonglong(5)}));
    EXPECT_EQ(all.at(13), (QVariantList{QStringLiteral("h"), qlonglong(5)}));
    // Czech order treats "ch" as a letter after "h", so its rows close the list.
    EXPECT_EQ(all.last(), (QVariantList{QStringLiteral("ch"), qlonglong(1)}));

    QList<QVariantList> back;
    after = all.last();
    // The exclusive seek never returns its starting row, so it is added by hand.
    back.prepend(after);
    for (;;) {
        const auto rows = page(after, false);
        if (rows.isEmpty())
            break;
        // Backward pages arrive in reverse, so prepending row by row restores forward order. The
        // last seek starts from (NULL, 1) and must find nothing.
        for (const auto& r : rows)
            back.prepend(r);
        after = rows.last();
    }
    EXPECT_EQ(back, all);
}

// Grouping by the bytes collation gives the groups of the Czech column's
// own collation (which holds only identical texts equal), texts the Czech
// order puts side by side or holds equal but for the tie-break included.
TEST_P(Keyset, BytesCollationGroupsAsTheCzechColumn)
{
    Database& db = openDb(QStringLiteral("g.db"));
    db.exec(QStringLiteral("create table G(Rada text collate CZ, Castka integer)"));
    const QStringList texts = {QStringLiteral("ch"), QStringLiteral("Ch"),      QStringLiteral("h"),
                               QStringLiteral("á"),  QStringLiteral("a\u0301"), QStringLiteral("a"),
                               QStringLiteral("ch"), QStringLiteral("á"),       QString()};
    int n = 0;
    for (const QString& t : texts)
        db.exec(QStringLiteral("insert into G values (?, ?)"), {t.isNull() ? QVariant() : QVariant(t), ++n});
    const QString bytes = QStringLiteral(" collate ") + quoteIdentifier(QString::fromLatin1(kCollationBytes));
    const auto groups = [&db](const QString& sql) {
        QStringList out;
        auto st = db.prepare(sql);
        while (st.next())
            out << (st.isNull(0) ? QStringLiteral("null") : st.text(0)) + QLatin1Char('|') +
                       QString::number(st.integer(1)) + QLatin1Char('|') + QString::number(st.integer(2));
        // The two collations may emit groups in different orders; sorting leaves only their
        // content to compare.
        out.sort();
        return out;
    };
    const QStringList czech = groups(QStringLiteral("select Rada, count(*), sum(Castka) from G group by Rada"));
    // Nine rows form seven groups: "ch" and the precomposed "á" occur twice, while "a" with a
    // combining accent stays apart and NULL has its own group.
    EXPECT_EQ(czech.size(), 7);
    EXPECT_EQ(groups(QStringLiteral("select Rada%1, count(*), sum(Castka) from G group by 1").arg(bytes)), czech);
    // Rows 1 and 7 hold "ch", giving 8; counting "Ch" as equal would add 2.
    EXPECT_EQ(db.scalar(QStringLiteral("select sum(Castka) from G where Rada%1 = ?").arg(bytes), {QStringLiteral("ch")})
                  .toInt(),
              8);
}

}  // namespace
}  // namespace pelorn::db::test
