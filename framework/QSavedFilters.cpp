/*
 * Turns a saved filter definition into filter text, an SQL condition with bound parameters, or
 * readable words. The definition is parsed afresh on each call. The SQL does not come straight
 * from the conditions: they become filter text first, which is parsed again as an expression and
 * then translated, so the SQL starts from the same text as the data set's filter. The readable
 * words skip that text and come from the parsed conditions.
 */
#include "framework/QSavedFilters.h"

#include "framework/QGridViews.h"

#include "platform/dataset/FilterExpr.h"
#include "platform/dataset/StorageValues.h"
#include "platform/dataset/TDataSet.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"

#include <QStringList>

namespace pelorn::shell {

using dataset::FilterExpr;
using dataset::TDataSet;
using dataset::TField;

namespace {

// The parsed definition, or nothing for an empty or malformed one.
std::optional<TViewFilter> ParseDefinition(const QString& definition)
{
    if (definition.trimmed().isEmpty())
        return std::nullopt;
    TViewFilter filter;
    QString error;
    // A definition that parses but holds no condition is treated like a malformed one, so callers
    // have just one empty case to test.
    if (!filter.FromLines(definition.split(QLatin1Char('\n')), error) || filter.IsEmpty())
        return std::nullopt;
    return filter;
}

}  // namespace

QString SavedFilterToFilterStr(const TDataSet& dataSet, const QString& definition)
{
    const auto filter = ParseDefinition(definition);
    if (!filter)
        return {};
    QString text;
    QString error;
    try {
        if (!filter->ToFilterText(dataSet, text, error))
            return {};
    } catch (const std::exception&) {
        return {};
    }
    return text;
}

QString SavedFilterToExpression(const TDataSet& dataSet, const QString& definition)
{
    return SavedFilterToFilterStr(dataSet, definition);
}

TSavedFilterSql SavedFilterToSql(const TDataSet& dataSet, const QString& definition)
{
    const QString text = SavedFilterToFilterStr(dataSet, definition);
    if (text.isEmpty())
        return {};
    try {
        const std::unique_ptr<FilterExpr> expr = FilterExpr::Parse(text);
        dataset::FilterSqlContext context;
        // The callbacks borrow the data set; the context lives no longer than this call, so the
        // reference stays valid.
        context.field = [&dataSet](const QString& name) -> const TField* { return dataSet.FindField(name); };
        context.column = [](const TField* field) { return db::quoteIdentifier(field->FieldName()); };
        context.toStorage = [](const TField* field, const QVariant& value) {
            return dataset::StorageValue(field, value);
        };
        context.caseInsensitiveCollation = QLatin1String(db::kCollationCzechCI);
        context.caseSensitiveCollation = QLatin1String(db::kCollationCzech);
        TSavedFilterSql result;
        // ToSql fills the result directly, so a failure returns a fresh empty one and nothing
        // written until then gets out.
        if (!expr->ToSql(context, dataSet.FilterOptions(), result.Sql, result.Params))
            return {};
        return result;
    } catch (const std::exception&) {
        return {};
    }
}

QString SavedFilterToText(const QString& definition, const dataset::TDataSet* dataSet)
{
    const auto filter = ParseDefinition(definition);
    return filter ? filter->ToReadableText(dataSet).trimmed() : QString();
}

}  // namespace pelorn::shell
