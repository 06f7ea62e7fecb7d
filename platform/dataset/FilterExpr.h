#pragma once

#include "platform/dataset/DataSetTypes.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace pelorn::dataset {

// Where a filter turned into SQL finds its columns and stored values.
struct FilterSqlContext {
    // The field of a name, or null when the table has none.
    std::function<const TField*(const QString& name)> field;
    // The column's SQL text (a quoted identifier).
    std::function<QString(const TField* field)> column;
    // A field's value in the form the storage keeps it.
    std::function<QVariant(const TField* field, const QVariant& value)> toStorage;
    // The collation for case-insensitive text comparison; empty: such
    // comparisons are not turned into SQL.
    QString caseInsensitiveCollation;
    // The collation of the Czech order for text comparisons (<, >); empty:
    // the column's own.
    QString caseSensitiveCollation;
};

// A filter expression as the program writes them:
//   Nazev = 'O''Neil' and (Cislo >= 10 or not Zruseno = 'TRUE')
//   Nazev = 'Nov*'             (a "*" in a compared text is a wildcard)
//   Datum >= '1.3.2008'        (dates day first, as the user types them)
//   Poznamka = NULL, Poznamka <> NULL, Poznamka is null
// Operators = <> != < <= > >=, and/or/not, parentheses; field names plain
// or in brackets ([Kod zeme]); texts in apostrophes, an apostrophe inside
// doubled. The text is parsed into a tree once; the tree is evaluated on a
// record or emitted as SQL with every literal bound as a parameter.
class FilterExpr {
public:
    enum class Kind { And, Or, Not, Compare, IsNull, Constant };
    enum class Op { Eq, Ne, Lt, Le, Gt, Ge };
    struct Operand {
        bool isField = false;
        QString field;     // field name when isField
        QVariant literal;  // QString for texts, double for numbers, bool, or NULL
        bool isText = false;
    };

    // Throws EDatabaseError "Chybný výraz filtru: ..." for a malformed text.
    static std::unique_ptr<FilterExpr> Parse(const QString& text);

    // The field of a name as a record reads it now; the dataset answers
    // (its FieldByName, which raises "Položka 'X' nenalezena" for an
    // unknown name).
    using FieldLookup = std::function<const TField*(const QString& name)>;

    // Evaluates on a record: Field gives its fields as they read now.
    bool Evaluate(const FieldLookup& field, TFilterOptions options) const;

    // Appends the condition to Sql and its values to Params. Returns false
    // (and appends nothing) when some part cannot be expressed in SQL
    // exactly as Evaluate decides it; the caller then evaluates in memory.
    bool ToSql(const FilterSqlContext& context, TFilterOptions options, QString& sql, QVariantList& params) const;

    // Like ToSql for the parts joined by "and" at the top that SQL can
    // express: a condition every record passing the whole expression meets
    // (a narrowing for the engine; the caller still evaluates the whole).
    // Returns false when no part can be expressed.
    bool ToSqlConjuncts(const FilterSqlContext& context, TFilterOptions options, QString& sql,
                        QVariantList& params) const;

    // The field names the expression reads.
    QStringList FieldNames() const;

    Kind kind() const { return m_kind; }

private:
    bool evalCompare(const FieldLookup& field, TFilterOptions options) const;
    bool compareSql(const FilterSqlContext& context, TFilterOptions options, QString& sql, QVariantList& params) const;

    Kind m_kind = Kind::Constant;
    Op m_op = Op::Eq;
    bool m_constant = true;
    bool m_negated = false;  // IsNull: "is not null"
    Operand m_left, m_right;
    std::vector<std::unique_ptr<FilterExpr>> m_children;
    friend class FilterParser;
};

// True when Text matches Pattern, "*" standing for any run of characters.
bool WildcardMatch(const QString& pattern, const QString& text, bool caseInsensitive);

// Compares two texts the Czech way (ch after h, diacritics second); returns
// negative, zero or positive.
int CzechCompare(const QString& a, const QString& b, bool caseInsensitive);

// Compares two non-null field values of one kind (numbers, dates, times,
// booleans, texts); texts the Czech way.
int CompareValues(const QVariant& a, const QVariant& b, bool caseInsensitive);

}  // namespace pelorn::dataset
