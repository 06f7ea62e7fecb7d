/*
 * Checks that a pivot engine groups rows, summarises cells and exports its result correctly,
 * against SQL GROUP BY and against sums worked out by hand. Ten shared lines feed two fixtures.
 * PivotEngineTest stores them in a database table and in an in-memory dataset, computes from both
 * and compares the cells with rounded SQL groups, with NaN standing for null. PivotFixture makes a
 * new engine in Run and gives it the lines in the order of the engine's field names, so Run must
 * come before a direct call of Rows. Its tests cover sorting, top values, folding, drill-down and
 * export.
 */
#include "office/pivot/QPivotEngine.h"

#include "foundation/FRounding.h"
#include "foundation/FStrUtils.h"
#include "platform/dataset/TMemTable.h"
#include "platform/db/Statement.h"
#include "tests/data/DataTestSupport.h"

#include <QDate>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <numeric>

#include <map>

using namespace pelorn;
using namespace pelorn::office;

namespace {

// Journal-like lines: account, date, amount (nulls among them), centre.
struct Line {
    // Held as UTF-8 because an account can have Czech letters, so it is decoded with fromUtf8; the
    // centres are plain ASCII and go through fromLatin1.
    const char* ucet;
    QDate datum;
    // A QVariant rather than a double, so that an unknown amount can be told from zero.
    QVariant castka;
    const char* stredisko;
};

// The sums many expectations below rest on: Hrad 100 - 30 + 8.5 = 78.5, Chata 50.5 + 75 + 1.75 =
// 127.25, Cena 12 and Čáp 20.25, together 238. Cena and Čáp have one null amount each, so eight of
// the ten lines carry a number. Centre B has no line in 2025. Changing a line, or the order in
// which the accounts first appear, shifts expected captions, sums and table positions further
// down.
const std::vector<Line>& Lines()
{
    static const std::vector<Line> lines = {
        {"Hrad", QDate(2026, 1, 15), 100.0, "A"},      {"Chata", QDate(2026, 2, 1), 50.5, "B"},
        {"Cena", QDate(2026, 1, 31), QVariant(), "A"}, {"Čáp", QDate(2026, 4, 10), 20.25, "A"},
        {"Hrad", QDate(2026, 7, 4), -30.0, "B"},       {"Chata", QDate(2025, 12, 24), 75.0, "A"},
        {"Cena", QDate(2026, 10, 5), 12.0, "B"},       {"Hrad", QDate(2025, 11, 11), 8.5, "A"},
        {"Čáp", QDate(2026, 4, 12), QVariant(), "B"},  {"Chata", QDate(2026, 2, 28), 1.75, "A"},
    };
    return lines;
}

// The caption starts as the field name, so a test that wants another heading overwrites it. The
// index is the place within the area: with Stredisko at 0 and Ucet at 1 the accounts nest inside
// the centres. The defaults give the first place, a sum and ungrouped values.
TPivotField Field(const char* name, int area, int index = 0, int summary = psSum, int interval = pgValue)
{
    TPivotField f;
    f.fieldName = QString::fromLatin1(name);
    f.caption = f.fieldName;
    f.area = area;
    f.areaIndex = index;
    f.summaryKind = summary;
    f.groupInterval = interval;
    return f;
}

// The fixture in the engine's database, read back through the engine layer
// and, separately, field by field from an in-memory dataset.
class PivotEngineTest : public data::test::ProgramDataTest {
protected:
    void SetUp() override
    {
        ProgramDataTest::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so this one has to
        // stop by itself before it touches the database.
        if (IsSkipped())
            return;
        auto& db = programDb();
        db.exec(QStringLiteral(
            "create table PIVOTFIX (Ucet varchar(20), Datum date, Castka double precision, Stredisko varchar(5))"));
        // The values go in as parameters, so an empty QVariant arrives as an SQL null and dates
        // need no text form of either engine.
        for (const auto& l : Lines())
            db.exec(QStringLiteral("insert into PIVOTFIX values (?, ?, ?, ?)"),
                    {QString::fromUtf8(l.ucet), l.datum, l.castka, QString::fromLatin1(l.stredisko)});
        // The same four columns and ten lines once more in memory, so that the two reads start
        // from equal data and their results can be compared directly.
        m_table.AddFieldDef(QStringLiteral("Ucet"), dataset::TFieldType::ftString, 20);
        m_table.AddFieldDef(QStringLiteral("Datum"), dataset::TFieldType::ftDate);
        m_table.AddFieldDef(QStringLiteral("Castka"), dataset::TFieldType::ftFloat);
        m_table.AddFieldDef(QStringLiteral("Stredisko"), dataset::TFieldType::ftString, 5);
        m_table.Open();
        for (const auto& l : Lines()) {
            m_table.Append();
            m_table.FieldByName(QStringLiteral("Ucet"))->SetValue(QString::fromUtf8(l.ucet));
            m_table.FieldByName(QStringLiteral("Datum"))->SetValue(l.datum);
            m_table.FieldByName(QStringLiteral("Castka"))->SetValue(l.castka);
            m_table.FieldByName(QStringLiteral("Stredisko"))->SetValue(QString::fromLatin1(l.stredisko));
            m_table.Post();
        }
    }

    // Both engines must be built from the same fields, since their finished tables are compared
    // text by text. Each reads the fixture by its own path. One result is enough for the caller,
    // because a difference between the two has already failed the test here.
    TPivotResult ComputeBothWays(TPivotEngine& fromEngine, TPivotEngine& fromDataSet)
    {
        fromEngine.ReadTable(programDb(), QStringLiteral("PIVOTFIX"),
                             {{QStringLiteral("Datum"), dataset::TFieldType::ftDate},
                              {QStringLiteral("Ucet"), dataset::TFieldType::ftString},
                              {QStringLiteral("Stredisko"), dataset::TFieldType::ftString}});
        fromDataSet.ReadDataSet(m_table);
        TPivotResult a = fromEngine.Compute();
        const TPivotResult b = fromDataSet.Compute();
        EXPECT_EQ(a.Table(), b.Table()) << "the engine's read and the dataset's read differ";
        return a;
    }

    // SQL groups: text of each key column joined by "|" -> rounded value.
    std::map<QString, double> SqlGroups(const QString& sql)
    {
        std::map<QString, double> out;
        auto st = programDb().prepare(sql);
        while (st.next()) {
            QStringList key;
            // The last column is the value and stays out of the key. A query that selects a value
            // alone therefore gets the empty key, and that is where the callers look up a grand
            // total.
            for (int i = 0; i + 1 < st.columnCount(); ++i)
                key << st.text(i);
            // A map of doubles has no place for null, so a group whose amounts are all null is
            // kept as NaN. The key still exists, which tells such a group from one that SQL did
            // not return.
            out[key.join(QLatin1Char('|'))] =
                st.isNull(st.columnCount() - 1) ? std::nan("") : RoundEx(-2, st.real(st.columnCount() - 1));
        }
        return out;
    }

    dataset::TMemTable m_table;
};

// Builds the same key as SqlGroups from an item's path, so that the two can be looked up against
// each other: account Hrad gives "Hrad" and the month January gives "1". Values that are not
// strings go through toLongLong, which suits the month, quarter and year numbers used here but
// would not tell fractions apart.
QString ItemKey(const TPivotItem& item)
{
    QStringList parts;
    for (const auto& v : item.path)
        parts << (v.typeId() == QMetaType::QString ? v.toString() : QString::number(v.toLongLong()));
    return parts.join(QLatin1Char('|'));
}

// Rounds as SqlGroups does, with null as NaN, so that an average such as 78.5 / 3 can be compared
// exactly although the database and the engine may differ in the last bits.
double Rounded(const QVariant& v) { return v.isNull() ? std::nan("") : RoundEx(-2, v.toDouble()); }

// NaN is unequal to itself, so two nulls would fail a plain EXPECT_EQ and need their own branch. A
// null on one side alone still fails in either branch.
void ExpectSameNumber(double expected, double actual, const QString& where)
{
    if (std::isnan(expected))
        EXPECT_TRUE(std::isnan(actual)) << where.toStdString();
    else
        EXPECT_EQ(expected, actual) << where.toStdString();
}

// Nulls must count neither as zero nor as a row. Cena has the amounts null and 12, so its count is
// 1 and its average 12, not 6; over the whole table the average is 238 / 8 = 29.75, not 23.8.
TEST_P(PivotEngineTest, EachSummaryIgnoresNullsAsGroupByDoes)
{
    const struct {
        int kind;
        const char* sql;
    } cases[] = {
        {psCount, "count(Castka)"}, {psSum, "sum(Castka)"},     {psMin, "min(Castka)"},
        {psMax, "max(Castka)"},     {psAverage, "avg(Castka)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        const std::vector<TPivotField> fields = {Field("Ucet", paRow), Field("Castka", paData, 0, c.kind)};
        TPivotEngine a(fields), b(fields);
        const TPivotResult r = ComputeBothWays(a, b);
        const auto groups =
            SqlGroups(QStringLiteral("select Ucet, %1 from PIVOTFIX group by Ucet").arg(QLatin1String(c.sql)));
        const auto total = SqlGroups(QStringLiteral("select %1 from PIVOTFIX").arg(QLatin1String(c.sql)));
        // One row for each SQL group and one for the grand total. This check comes before the
        // loop, which visits the engine's rows and would not notice a missing account.
        ASSERT_EQ(r.Rows().size(), groups.size() + 1);
        for (size_t i = 0; i < r.Rows().size(); ++i) {
            const auto& item = r.Rows()[i];
            const double expected =
                item.kind == TPivotItem::GrandTotal ? total.at(QString()) : groups.at(ItemKey(item));
            // With no column field the result has a single column, so column 0 holds the whole
            // row's summary.
            ExpectSameNumber(expected, Rounded(r.Cell(int(i), 0, 0)), item.caption);
        }
    }
}

// Rows by account, columns by a date grouping, a filter value: every cell,
// subtotal and total against GROUP BY.
TEST_P(PivotEngineTest, RowsColumnsAndFilterMatchGroupBy)
{
    // Takes the month from the ISO text of the date, a form both database engines can be asked
    // for. The cast to integer turns "01" into 1; without it the key would read "Hrad|01" and
    // never meet the engine's "Hrad|1".
    const QString month = QStringLiteral("cast(substr(cast(Datum as varchar(10)), 6, 2) as integer)");
    const QString year = QStringLiteral("cast(substr(cast(Datum as varchar(10)), 1, 4) as integer)");
    const struct {
        int interval;
        // The quarter relies on integer division: month 3 gives (3 - 1) / 3 + 1 = 1 and month 4
        // gives (4 - 1) / 3 + 1 = 2.
        QString sql;
    } cases[] = {
        {pgMonth, month},
        {pgQuarter, QStringLiteral("(%1 - 1) / 3 + 1").arg(month)},
        {pgYear, year},
    };
    for (const auto& c : cases) {
        // The empty centre stands for no filter. The filter field is then still in the layout but
        // has no values to keep, and every centre must pass.
        for (const char* centre : {"", "A"}) {
            SCOPED_TRACE(c.sql.toStdString() + " centre " + centre);
            std::vector<TPivotField> fields = {Field("Ucet", paRow), Field("Datum", paColumn, 0, psSum, c.interval),
                                               Field("Castka", paData), Field("Stredisko", paFilter)};
            const QString where = *centre ? QStringLiteral(" where Stredisko = 'A'") : QString();
            // The filter field is the last one in the list, so back() reaches it. The SQL
            // condition above must name the same centre.
            if (*centre)
                fields.back().filterValues = {QString::fromLatin1(centre)};
            TPivotEngine a(fields), b(fields);
            const TPivotResult r = ComputeBothWays(a, b);
            const auto cells = SqlGroups(
                QStringLiteral("select Ucet, %1, sum(Castka) from PIVOTFIX%2 group by Ucet, %1").arg(c.sql, where));
            const auto byRow =
                SqlGroups(QStringLiteral("select Ucet, sum(Castka) from PIVOTFIX%1 group by Ucet").arg(where));
            const auto byColumn =
                SqlGroups(QStringLiteral("select %1, sum(Castka) from PIVOTFIX%2 group by %1").arg(c.sql, where));
            const auto total = SqlGroups(QStringLiteral("select sum(Castka) from PIVOTFIX%1").arg(where));
            // Counts the cells that SQL knows. The loop walks the engine's own items, so a group
            // the engine lost would go unseen without this count.
            size_t filled = 0;
            for (size_t ri = 0; ri < r.Rows().size(); ++ri)
                for (size_t ci = 0; ci < r.Columns().size(); ++ci) {
                    const auto& row = r.Rows()[ri];
                    const auto& col = r.Columns()[ci];
                    const bool rowTotal = row.kind == TPivotItem::GrandTotal,
                               colTotal = col.kind == TPivotItem::GrandTotal;
                    // A total row is keyed by its column and a total column by its row; an inner
                    // cell joins both in the order of the SQL columns, such as "Chata|2".
                    const QString key = rowTotal   ? ItemKey(col)
                                        : colTotal ? ItemKey(row)
                                                   : ItemKey(row) + QLatin1Char('|') + ItemKey(col);
                    const auto& source = rowTotal && colTotal ? total : rowTotal ? byColumn : colTotal ? byRow : cells;
                    // The corner where both totals meet uses the empty key explicitly, because the
                    // key built above comes from a grand total item and not from a group.
                    const auto it = source.find(rowTotal && colTotal ? QString() : key);
                    const QVariant value = r.Cell(int(ri), int(ci), 0);
                    // A pair that SQL does not return has no lines behind it, and its cell must be
                    // null rather than zero. A pair whose amounts are all null, such as Cena in
                    // January, is found and goes on to the comparison.
                    if (it == source.end()) {
                        EXPECT_TRUE(value.isNull()) << key.toStdString();
                        continue;
                    }
                    ++filled;
                    ExpectSameNumber(it->second, Rounded(value), key);
                }
            // By month without a filter there are 8 pairs, 4 accounts, 7 months and 1 grand total,
            // so 20 of the 5 x 8 cells are filled. The other 20 were checked to be null.
            EXPECT_EQ(filled, cells.size() + byRow.size() + byColumn.size() + 1);
        }
    }
}

// Supplies the engines as parameters of the TEST_P cases above; without an instantiation those
// cases would have nothing to run with.
PELORN_DATA_BOTH_ENGINES(PivotEngineTest);

// ---------------------------------------------------------------------------
// The rest reads the fixture from memory only.

class PivotFixture : public ::testing::Test {
protected:
    // Replaces the engine on each call, so what a test asks of m_engine afterwards concerns its
    // latest Run.
    TPivotResult Run(const std::vector<TPivotField>& fields)
    {
        // Must be set before the loop, since Rows asks this engine for its field names.
        m_engine = std::make_unique<TPivotEngine>(fields);
        for (const auto& row : Rows())
            m_engine->AddRow(row.data());
        return m_engine->Compute();
    }
    // Puts the values of a line in the order in which the engine names its fields, because AddRow
    // gets a bare pointer with no names. A field outside the four columns throws from at() instead
    // of shifting the values. Before the first Run there is no engine to ask.
    std::vector<std::vector<QVariant>> Rows() const
    {
        std::vector<std::vector<QVariant>> rows;
        for (const auto& l : Lines()) {
            const std::map<QString, QVariant> byName = {
                {QStringLiteral("Ucet"), QString::fromUtf8(l.ucet)},
                {QStringLiteral("Datum"), l.datum},
                {QStringLiteral("Castka"), l.castka},
                {QStringLiteral("Stredisko"), QString::fromLatin1(l.stredisko)}};
            std::vector<QVariant> row;
            for (const auto& name : m_engine->FieldNames())
                row.push_back(byName.at(name));
            rows.push_back(row);
        }
        return rows;
    }
    static QStringList Captions(const std::vector<TPivotItem>& items)
    {
        QStringList out;
        for (const auto& i : items)
            out << i.caption;
        return out;
    }
    std::unique_ptr<TPivotEngine> m_engine;
};

// In Czech, "ch" is a letter of its own after h, and č follows c. Ascending is therefore Cena,
// Čáp, Hrad, Chata, while an order by character codes would give Cena, Chata, Hrad, Čáp. The grand
// total stays last even when the order is descending.
TEST_F(PivotFixture, SortOrdersFollowTheCzechCollation)
{
    const struct {
        int order;
        QStringList captions;
    } cases[] = {
        {soNone, {"Hrad", "Chata", "Cena", "Čáp", "Celkový součet"}},  // as first read
        {soAscending, {"Cena", "Čáp", "Hrad", "Chata", "Celkový součet"}},
        {soDescending, {"Chata", "Hrad", "Čáp", "Cena", "Celkový součet"}},
    };
    for (const auto& c : cases) {
        auto f = Field("Ucet", paRow);
        f.sortOrder = c.order;
        EXPECT_EQ(Captions(Run({f, Field("Castka", paData)}).Rows()), c.captions) << c.order;
    }
}

// The accounts are chosen by their sums but shown in caption order, so Hrad stands before the
// larger Chata. The others gather 20.25 + 12 = 32.25. The grand total stays 238 even when they are
// not shown, although the two visible rows add up to 205.75.
TEST_F(PivotFixture, TopValuesWithAndWithoutTheOthers)
{
    // Sums: Chata 127.25, Hrad 78.5, Čáp 20.25, Cena 12.
    const struct {
        bool others;
        QStringList captions;
        std::vector<double> sums;
    } cases[] = {
        {false, {"Hrad", "Chata", "Celkový součet"}, {78.5, 127.25, 238}},
        {true, {"Hrad", "Chata", "Ostatní", "Celkový součet"}, {78.5, 127.25, 32.25, 238}},
    };
    for (const auto& c : cases) {
        auto f = Field("Ucet", paRow);
        f.topCount = 2;
        f.showOthers = c.others;
        const TPivotResult r = Run({f, Field("Castka", paData)});
        EXPECT_EQ(Captions(r.Rows()), c.captions);
        for (size_t i = 0; i < c.sums.size() && i < r.Rows().size(); ++i)
            EXPECT_EQ(Rounded(r.Cell(int(i), 0, 0)), c.sums[i]) << i;
    }
}

// Folded groups: a folded group of an outer field shows its total alone
// (members, others' items and all), the rest stays; the lines shown are
// those of the whole grid.
TEST_F(PivotFixture, FoldedGroupsShowTheirTotalsAlone)
{
    const QVariantList a{QStringLiteral("A")}, b{QStringLiteral("B")};
    const struct {
        const char* what;
        int top;  // of the accounts, with the others; 0: every account
        // A fold is the path of a group, here the centre alone. The case with both folded gives B
        // before A to show that the order of the folds does not matter, and a path that no group
        // has changes nothing.
        TPivotFolds folds;
        QStringList shown;
    } cases[] = {
        {"nothing folded",
         0,
         {},
         {"Cena", "Čáp", "Hrad", "Chata", "A Celkem", "Cena", "Čáp", "Hrad", "Chata", "B Celkem", "Celkový součet"}},
        {"A folded", 0, {a}, {"A Celkem", "Cena", "Čáp", "Hrad", "Chata", "B Celkem", "Celkový součet"}},
        {"both folded", 0, {b, a}, {"A Celkem", "B Celkem", "Celkový součet"}},
        {"a group not in the grid",
         0,
         {{QStringLiteral("C")}},
         {"Cena", "Čáp", "Hrad", "Chata", "A Celkem", "Cena", "Čáp", "Hrad", "Chata", "B Celkem", "Celkový součet"}},
        {"the others inside", 1, {}, {"Hrad", "Ostatní", "A Celkem", "Chata", "Ostatní", "B Celkem", "Celkový součet"}},
        {"the others folded along", 1, {a}, {"A Celkem", "Chata", "Ostatní", "B Celkem", "Celkový součet"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto ucet = Field("Ucet", paRow, 1);
        // The top count applies inside each centre: in A the largest is Hrad with 108.5 and in B
        // it is Chata with 50.5, although Chata leads over both centres together.
        ucet.topCount = c.top;
        ucet.showOthers = c.top > 0;
        const TPivotResult r = Run(
            {Field("Stredisko", paRow, 0), ucet, Field("Datum", paColumn, 0, psSum, pgYear), Field("Castka", paData)});
        const std::vector<int> shown = PivotShownItems(r.Rows(), c.folds);
        QStringList captions;
        for (int i : shown)
            captions << r.Rows()[size_t(i)].caption;
        EXPECT_EQ(captions, c.shown);
        std::vector<int> columns(r.Columns().size());
        std::iota(columns.begin(), columns.end(), 0);
        const auto whole = r.Table();
        const auto folded = r.Table(shown, columns);
        // Heading lines come before the items, one for each column field and one of captions, so
        // there are two here and item n stands on line n + 2 of the whole table.
        const size_t heads = r.ColumnFields().size() + 1;
        ASSERT_EQ(folded.size(), heads + shown.size());
        for (size_t i = 0; i < folded.size(); ++i)
            EXPECT_EQ(folded[i], whole[i < heads ? i : heads + size_t(shown[i - heads])]) << i;
        // Columns fold the same way: the years have no outer field, so nothing folds.
        EXPECT_EQ(PivotShownItems(r.Columns(), c.folds), columns);
    }
}

// The headings that fold: those of an outer field's group, on its members,
// its others' item and its total; never the innermost field or the grand total.
TEST_F(PivotFixture, HeadingsOfOuterGroupsFoldAndUnfold)
{
    auto ucet = Field("Ucet", paRow, 1);
    ucet.topCount = 1;
    ucet.showOthers = true;
    const TPivotResult r = Run({Field("Stredisko", paRow, 0), ucet, Field("Castka", paData)});
    // Hrad, Ostatní, A Celkem, Chata, Ostatní, B Celkem, Celkový součet.
    const struct {
        // The item is a position in the list above and the level is the row field the heading
        // belongs to, 0 for the centre and 1 for the account.
        int item, level;
        const char* group;  // null: no group
    } cases[] = {
        {0, 0, "A"},     {0, 1, nullptr}, {1, 0, "A"}, {1, 1, nullptr}, {2, 0, "A"},
        {2, 1, nullptr}, {3, 0, "B"},     {5, 0, "B"}, {6, 0, nullptr}, {6, 1, nullptr},
    };
    for (const auto& c : cases) {
        QVariantList path;
        // The 2 is the number of row fields, which tells the function that level 1 is the
        // innermost and has nothing to fold.
        const bool found = PivotGroupOfHeading(r.Rows()[size_t(c.item)], c.level, 2, &path);
        EXPECT_EQ(found, c.group != nullptr) << c.item << "," << c.level;
        if (c.group) {
            EXPECT_EQ(path, QVariantList{QString::fromLatin1(c.group)}) << c.item << "," << c.level;
        }
    }
    // With one field nothing folds.
    QVariantList path;
    EXPECT_FALSE(PivotGroupOfHeading(r.Rows()[0], 0, 1, &path));
    // Toggling adds a path that is absent and removes one that is present: A, B and A again leave
    // B alone.
    TPivotFolds folds;
    PivotToggleFold(folds, {QStringLiteral("A")});
    PivotToggleFold(folds, {QStringLiteral("B")});
    EXPECT_EQ(folds.size(), 2u);
    PivotToggleFold(folds, {QStringLiteral("A")});
    EXPECT_EQ(folds, (TPivotFolds{{QStringLiteral("B")}}));
}

// The table the window and its preview show: the shown items' table, with
// the first heading of each group that folds marked open or folded; no
// other text differs.
TEST_F(PivotFixture, ShownTableMarksTheGroupsThatFold)
{
    const QVariantList a{QStringLiteral("A")}, b{QStringLiteral("B")};
    struct Mark {
        // Positions in the shown table, heading lines and heading columns included, so they move
        // when an earlier group is folded.
        int line, column;
        const char* text;
    };
    const auto centresInRows =
        std::vector<TPivotField>{Field("Stredisko", paRow, 0), Field("Ucet", paRow, 1),
                                 Field("Datum", paColumn, 0, psSum, pgYear), Field("Castka", paData)};
    // Column 0 holds the account headings, so A takes columns 1 to 3 and B starts at 4. B has a
    // single year, as its lines are all from 2026.
    const auto centresInColumns =
        std::vector<TPivotField>{Field("Ucet", paRow, 0), Field("Stredisko", paColumn, 0),
                                 Field("Datum", paColumn, 1, psSum, pgYear), Field("Castka", paData, 0)};
    // With a sum and a count each column item takes two table columns. The folded total of A fills
    // columns 1 and 2, and B moves to 3.
    auto twoData = centresInColumns;
    twoData.push_back(Field("Castka", paData, 1, psCount));
    const struct {
        const char* what;
        std::vector<TPivotField> fields;
        TPivotFolds rowFolds, columnFolds;
        std::vector<Mark> marks;
    } cases[] = {
        // Lines: two of headings, then Cena..Chata of A, A Celkem, the same of B.
        {"rows open", centresInRows, {}, {}, {{2, 0, "▾ A"}, {7, 0, "▾ B"}}},
        {"a row group folded", centresInRows, {a}, {}, {{2, 0, "▸ A Celkem"}, {3, 0, "▾ B"}}},
        {"both row groups folded", centresInRows, {a, b}, {}, {{2, 0, "▸ A Celkem"}, {3, 0, "▸ B Celkem"}}},
        {"column folds leave the rows", centresInRows, {}, {a}, {{2, 0, "▾ A"}, {7, 0, "▾ B"}}},
        // Columns: A 2025, A 2026, A Celkem, B 2026, B Celkem, the grand total.
        {"columns open", centresInColumns, {}, {}, {{0, 1, "▾ A"}, {0, 4, "▾ B"}}},
        {"a column group folded", centresInColumns, {}, {b}, {{0, 1, "▾ A"}, {0, 4, "▸ B Celkem"}}},
        {"two data fields a column", twoData, {}, {a}, {{0, 1, "▸ A Celkem"}, {0, 3, "▾ B"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TPivotResult r = Run(c.fields);
        const auto shown = PivotShownTable(r, c.rowFolds, c.columnFolds);
        // The expectation starts from the unmarked table of the shown items and gets the marks one
        // by one, so the final comparison also catches a mark where none belongs.
        auto expected = r.Table(PivotShownItems(r.Rows(), c.rowFolds), PivotShownItems(r.Columns(), c.columnFolds));
        for (const Mark& m : c.marks) {
            ASSERT_LT(size_t(m.line), expected.size());
            ASSERT_LT(m.column, expected[size_t(m.line)].size());
            // The mark stands before the heading's own text.
            const QString text = QString::fromUtf8(m.text);
            // The triangle and the space are two QString characters, so mid(2) is the bare
            // heading: "▸ A Celkem" must have replaced "A Celkem".
            EXPECT_EQ(text.mid(2), expected[size_t(m.line)][m.column]) << m.line << "," << m.column;
            expected[size_t(m.line)][m.column] = text;
        }
        EXPECT_EQ(shown, expected);
    }
    // The whole grid, as exported, carries no mark.
    const TPivotResult r = Run(centresInRows);
    EXPECT_EQ(PivotShownTable(r, {}, {}).size(), r.Table().size());
    for (const auto& line : r.Table())
        for (const QString& text : line)
            EXPECT_FALSE(text.startsWith(QStringLiteral("▾")) || text.startsWith(QStringLiteral("▸")));
}

// With neither row nor column fields the result is a single cell over all ten lines. The smallest
// and largest date must stay dates, shown without leading zeros, while the count is a number. It
// is 10 and not 8, because no date is null.
TEST_F(PivotFixture, SummariesOfDatesAreDates)
{
    const struct {
        int kind;
        QVariant expected;
        const char* text;
    } cases[] = {
        {psMin, QDate(2025, 11, 11), "11.11.2025"},
        {psMax, QDate(2026, 10, 5), "5.10.2026"},
        {psCount, qlonglong(10), "10"},
    };
    for (const auto& c : cases) {
        const TPivotResult r = Run({Field("Datum", paData, 0, c.kind)});
        EXPECT_EQ(r.Cell(0, 0, 0), c.expected) << c.kind;
        EXPECT_EQ(r.CellText(0, 0, 0), QString::fromLatin1(c.text)) << c.kind;
    }
}

TEST(PivotGroupValue, DateIntervalsAndFirstCharacter)
{
    // 17.12.2026 is a Thursday; December 2026 starts on a Tuesday; 1.1.2027 is in ISO week 53 of 2026.
    const QDate d(2026, 12, 17);
    // Weeks start on Monday. The first week of December 2026 is therefore the 1st to the 6th, the
    // 7th opens the second, and the 17th falls in the third. Days of the week count from Monday as
    // 1. A time of day is dropped when grouping by day, and null stays null instead of turning
    // into a month number.
    const struct {
        QVariant value;
        int interval;
        QVariant expected;
    } cases[] = {
        {d, pgValue, d},
        {d, pgDay, d},
        {QDateTime(d, QTime(13, 5)), pgDay, d},
        {d, pgDayOfWeek, 4},
        {d, pgDayOfYear, 351},
        {d, pgWeekOfMonth, 3},
        {QDate(2026, 12, 6), pgWeekOfMonth, 1},
        {QDate(2026, 12, 7), pgWeekOfMonth, 2},
        {d, pgWeekOfYear, 51},
        {QDate(2027, 1, 1), pgWeekOfYear, 53},
        {d, pgMonth, 12},
        {d, pgQuarter, 4},
        {QDate(2026, 3, 31), pgQuarter, 1},
        {d, pgYear, 2026},
        {QStringLiteral("Čáp"), pgFirstChar, QStringLiteral("Č")},
        {QVariant(), pgMonth, QVariant()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PivotGroupValue(c.value, c.interval), c.expected)
            << c.interval << " " << c.value.toString().toStdString();
}

// Asks for each cell which rows belong to it, adds their amounts up and compares the sum with the
// cell. Hrad has 8.5 in 2025 and 100 - 30 = 70 in 2026, so its total column must find all three
// rows and reach 78.5.
TEST_F(PivotFixture, DrillDownListsExactlyTheRowsOfTheCell)
{
    auto year = Field("Datum", paColumn, 0, psSum, pgYear);
    const TPivotResult r = Run({Field("Ucet", paRow), year, Field("Castka", paData)});
    const auto rows = Rows();
    for (size_t ri = 0; ri < r.Rows().size(); ++ri)
        for (size_t ci = 0; ci < r.Columns().size(); ++ci) {
            TPivotAgg behind;
            // The amount is the last value of a row because Castka is the last field given to Run.
            // Null amounts are left out, so a cell without numbers compares as NaN on both sides.
            for (const auto& row : rows)
                if (m_engine->RowInCell(row.data(), r, int(ri), int(ci)) && !row.back().isNull())
                    behind.Add(row.back().toDouble());
            ExpectSameNumber(Rounded(behind.Value(psSum)), Rounded(r.Cell(int(ri), int(ci), 0)),
                             QStringLiteral("%1,%2").arg(ri).arg(ci));
        }
}

TEST(PivotExport, FormatFollowsTheExtensionWhateverItsCase)
{
    // A name without a known extension falls back to the workbook, as the last case shows.
    const struct {
        const char* name;
        TPivotExportFormat format;
    } cases[] = {
        {"a.txt", TPivotExportFormat::Text},      {"a.TXT", TPivotExportFormat::Text},
        {"a.Html", TPivotExportFormat::Html},     {"a.XML", TPivotExportFormat::Xml},
        {"a.xlsx", TPivotExportFormat::Workbook}, {"Pelorn_AT", TPivotExportFormat::Workbook},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PivotExportFormatOf(QString::fromLatin1(c.name)), c.format) << c.name;
}

TEST_F(PivotFixture, ExportsMatchTheirGoldenForms)
{
    auto year = Field("Datum", paColumn, 0, psSum, pgYear);
    year.caption = QStringLiteral("Rok");
    // With one top account Chata keeps its row, and the others add up to 8.5 in 2025 and 100 - 30
    // + 12 + 20.25 = 102.25 in 2026.
    auto ucet = Field("Ucet", paRow);
    ucet.caption = QStringLiteral("Účet");
    ucet.topCount = 1;
    ucet.showOthers = true;
    auto castka = Field("Castka", paData);
    // Angle brackets, an ampersand and quotes in one caption make the HTML and XML outputs show
    // their escaping; the text output takes them unchanged.
    castka.caption = QStringLiteral("Částka <souč> & \"spol\"");
    const TPivotResult r = Run({ucet, year, castka});
    const std::vector<QStringList> table = {
        {"Rok", "2025", "2026", "Celkový součet"},  {"Účet", castka.caption, castka.caption, castka.caption},
        {"Chata", "75", "52,25", "127,25"},         {"Ostatní", "8,5", "102,25", "110,75"},
        {"Celkový součet", "83,5", "154,5", "238"},
    };
    ASSERT_EQ(r.Table(), table);

    QString text, html, xml;
    // Cells are separated by tabs and each line ends in CR LF, the last one included.
    for (const auto& line : table)
        text += line.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    EXPECT_EQ(PivotToText(r), EncodeWindows1250(text));
    // Checks the bytes without the encoder used in the line above. The e is written as \x65
    // because a plain letter e would be read as one more digit of \xe8.
    EXPECT_TRUE(PivotToText(r).contains("\xda\xe8\x65\x74"));  // "Účet" in windows-1250

    html = QStringLiteral(
        "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>Analytická mřížka</title>\n</head>\n"
        "<body>\n<table border=\"1\">\n");
    // The first two lines, the years and the captions, are header cells. The row headings further
    // down are ordinary cells.
    for (size_t i = 0; i < table.size(); ++i) {
        html += QStringLiteral("<tr>");
        for (const auto& cell : table[i])
            html += QStringLiteral("<%1>%2</%1>")
                        .arg(i < 2 ? QStringLiteral("th") : QStringLiteral("td"), cell.toHtmlEscaped());
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</table>\n</body>\n</html>\n");
    EXPECT_EQ(PivotToHtml(r, QStringLiteral("Analytická mřížka")), html.toUtf8());
    EXPECT_TRUE(html.contains(QStringLiteral("Částka &lt;souč&gt; &amp; &quot;spol&quot;")));

    xml = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<pivot>\n");
    for (size_t i = 0; i < table.size(); ++i) {
        const QString tag = i < 2 ? QStringLiteral("header") : QStringLiteral("row");
        xml += QStringLiteral("    <%1>\n").arg(tag);
        for (const auto& cell : table[i])
            xml += QStringLiteral("        <cell>%1</cell>\n").arg(cell.toHtmlEscaped());
        xml += QStringLiteral("    </%1>\n").arg(tag);
    }
    xml += QStringLiteral("</pivot>\n");
    const QByteArray written = PivotToXml(r);
    EXPECT_EQ(QString::fromUtf8(written).toStdString(), xml.toStdString());

    // A real parser confirms that the output is well-formed XML, which a comparison of texts alone
    // would not show. With --noout it prints nothing but its complaints, and the exit code carries
    // the verdict.
    const QString xmllint = QStandardPaths::findExecutable(QStringLiteral("xmllint"));
    ASSERT_FALSE(xmllint.isEmpty()) << "xmllint is one of the build's packages";
    QTemporaryDir dir;
    data::test::WriteFile(dir.filePath(QStringLiteral("a.xml")), written);
    QProcess lint;
    lint.start(xmllint, {QStringLiteral("--noout"), dir.filePath(QStringLiteral("a.xml"))});
    // The exit code means something only after the process has ended, and the temporary folder
    // must outlive the reading of the file.
    ASSERT_TRUE(lint.waitForFinished());
    EXPECT_EQ(lint.exitCode(), 0) << lint.readAllStandardError().toStdString();
}

}  // namespace
