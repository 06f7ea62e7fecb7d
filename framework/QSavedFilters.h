#pragma once

#include <QString>
#include <QVariantList>

namespace pelorn::dataset {
class TDataSet;
}

// Conversions of a saved filter definition (the structured conditions a view
// or the filter history stores, one "COND=" line per condition) into the forms
// other parts of the program need. None of them raises: a definition that is
// empty after trimming, malformed, or naming a field the data set does not
// have or the field descriptions do not show gives an empty result.
namespace pelorn::shell {

// The data set's filter text for the definition.
QString SavedFilterToFilterStr(const dataset::TDataSet& dataSet, const QString& definition);
// The filter expression of the definition (the same text the data set
// evaluates; kept apart for callers that show or store the expression).
QString SavedFilterToExpression(const dataset::TDataSet& dataSet, const QString& definition);

// An SQL condition without the leading "WHERE": quoted column names, every
// value a bound parameter in Params, in order.
struct TSavedFilterSql {
    QString Sql;
    QVariantList Params;
    bool IsEmpty() const { return Sql.isEmpty(); }
};
TSavedFilterSql SavedFilterToSql(const dataset::TDataSet& dataSet, const QString& definition);

// A readable text of the definition ("Název obsahuje Nov a Částka je větší
// 10"), the fields under their display labels in the data set when given.
QString SavedFilterToText(const QString& definition, const dataset::TDataSet* dataSet = nullptr);

}  // namespace pelorn::shell
