/*
 * Checks that one saved filter definition means the same in each form it is converted to: a
 * dataset filter, an expression, an SQL condition with bound parameters and a readable text. The
 * fixture supplies a small company table and a global gate that hides one field, and definitions
 * are mostly built through TViewFilter so that they have the stored line format. The dataset
 * filter and the SQL condition are both run and their record counts compared. Definitions that
 * cannot be used must come back empty.
 */
#include "framework/QSavedFilters.h"

#include "foundation/forms/DataControlsSupport.h"
#include "framework/QGridViews.h"

#include "platform/db/Database.h"

#include <gtest/gtest.h>

namespace pelorn::shell::test {
namespace {

// Five companies "Firma 1" ... "Firma 5" with Castka 10 ... 50; the field
// descriptions show every field but Poznamka.
class SavedFilters : public ::testing::Test {
protected:
    SavedFilters()
    {
        // The gate is global; the call returns the one it replaces, which the destructor puts back
        // so that later tests see their own.
        m_previousGate = SetViewFieldGate([](const dataset::TDataSet&, const dataset::TField& f, bool& readOnly) {
            readOnly = false;
            return f.FieldName() != QLatin1String("Poznamka");
        });
    }
    ~SavedFilters() override { SetViewFieldGate(std::move(m_previousGate)); }

    static QString Definition(const std::vector<TViewFilterCondition>& conditions)
    {
        TViewFilter filter;
        filter.Conditions = conditions;
        return filter.ToLines().join(QLatin1Char('\n'));
    }
    // The condition comes without the word "where", so it is added here, and its values travel
    // separately as parameters.
    int CountBySql(const TSavedFilterSql& condition)
    {
        return data.Database()
            .scalar(QStringLiteral("select count(*) from Firmy where ") + condition.Sql, condition.Params)
            .toInt();
    }

    pelorn::test::TFirmyData data{5};
    TViewFieldGate m_previousGate;
};

TEST_F(SavedFilters, EveryFormSelectsTheSameRecords)
{
    const QString definition =
        Definition({{QStringLiteral("Castka"), TViewFilterCond::GreaterEq, QStringLiteral("20"), {}},
                    {QStringLiteral("Nazev"), TViewFilterCond::NotContains, QStringLiteral("Firma 4"), {}}});

    const QString filterStr = SavedFilterToFilterStr(data.Table(), definition);
    ASSERT_FALSE(filterStr.isEmpty());
    EXPECT_EQ(SavedFilterToExpression(data.Table(), definition), filterStr);
    data.Table().SetFilter(filterStr);
    data.Table().SetFiltered(true);
    // Castka from 20 up leaves companies 2 to 5, and the second condition drops "Firma 4": three
    // remain. The SQL count below has to match.
    EXPECT_EQ(data.Table().RecordCount(), 3);

    const TSavedFilterSql sql = SavedFilterToSql(data.Table(), definition);
    ASSERT_FALSE(sql.IsEmpty());
    EXPECT_FALSE(sql.Sql.startsWith(QLatin1String("where"), Qt::CaseInsensitive));
    EXPECT_EQ(CountBySql(sql), 3);

    TViewFilter parsed;
    QString error;
    ASSERT_TRUE(parsed.FromLines(definition.split(QLatin1Char('\n')), error));
    EXPECT_EQ(SavedFilterToText(definition), parsed.ToReadableText());
    EXPECT_TRUE(SavedFilterToText(definition).contains(QLatin1String("Firma 4")));
}

TEST_F(SavedFilters, AValueWithApostropheAndOperatorsIsBoundNotPasted)
{
    data.Table().First();
    data.Table().Edit();
    // Stored in a real record, so that the count at the end can find exactly this text.
    data.Table().FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("O'Neil' or 1=1"));
    data.Table().Post();
    const QString definition =
        Definition({{QStringLiteral("Nazev"), TViewFilterCond::Equal, QStringLiteral("O'Neil' or 1=1"), {}}});
    const TSavedFilterSql sql = SavedFilterToSql(data.Table(), definition);
    ASSERT_FALSE(sql.IsEmpty());
    EXPECT_FALSE(sql.Sql.contains(QLatin1String("Neil")));
    EXPECT_TRUE(sql.Params.contains(QVariant(QStringLiteral("O'Neil' or 1=1"))));
    // One record of five matches: the quote and the "or" were compared as part of the value, not
    // read as SQL.
    EXPECT_EQ(CountBySql(sql), 1);
}

TEST_F(SavedFilters, AnythingWrongGivesAnEmptyResult)
{
    struct Case {
        const char* name;
        QString definition;
    };
    // These fail at different stages: no conditions at all, a line that cannot be parsed, a field
    // that is missing or hidden by the gate, and a value that is no number for a numeric field.
    const Case cases[] = {
        {"Empty", QString()},
        {"Blanks", QStringLiteral("  \n ")},
        {"Malformed", QStringLiteral("Nazev = 'x'")},
        {"UnknownField", Definition({{QStringLiteral("Heslo"), TViewFilterCond::Equal, QStringLiteral("x"), {}}})},
        {"FieldNotShown",
         Definition({{QStringLiteral("Poznamka"), TViewFilterCond::Contains, QStringLiteral("x"), {}}})},
        {"BadNumber",
         Definition({{QStringLiteral("Castka"), TViewFilterCond::Greater, QStringLiteral("10 or 1"), {}}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(SavedFilterToFilterStr(data.Table(), c.definition).isEmpty());
        EXPECT_TRUE(SavedFilterToExpression(data.Table(), c.definition).isEmpty());
        EXPECT_TRUE(SavedFilterToSql(data.Table(), c.definition).IsEmpty());
    }
    // The text form takes no dataset, so the cases about fields and number values do not apply to
    // it.
    EXPECT_TRUE(SavedFilterToText(QString()).isEmpty());
    EXPECT_TRUE(SavedFilterToText(QStringLiteral("Nazev = 'x'")).isEmpty());
}

}  // namespace
}  // namespace pelorn::shell::test
