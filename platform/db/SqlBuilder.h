#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace pelorn::db {

// An identifier as SQL reads it: in double quotes, inner quotes doubled.
// "Nazev" -> "Nazev"; a name with a quote cannot break out of it.
QString quoteIdentifier(const QString& name);
// A text literal, apostrophes doubled. Only for the program's own fixed
// texts (schema defaults); outside values are always bound as parameters.
QString quoteLiteral(const QString& text);
// Escapes "%", "_" and the escape character "\" for a LIKE pattern with
// ESCAPE '\'.
QString escapeLike(const QString& text);

// Composes a statement from the program's own SQL words, quoted identifiers
// and bound values. Every outside value goes through value(), which appends
// a "?" and keeps the value for binding; raw() takes only text written in the
// program, never user input.
//
//   SqlBuilder q;
//   q.raw("select * from ").ident(table).raw(" where ").ident(field).raw(" = ").value(v);
//   auto st = db.prepare(q);
class SqlBuilder {
public:
    SqlBuilder() = default;
    explicit SqlBuilder(const QString& sqlText) : m_sql(sqlText) {}

    SqlBuilder& raw(const QString& sqlText);
    SqlBuilder& ident(const QString& name);
    // A table, optionally in an attached schema ("work"."Tmp").
    SqlBuilder& table(const QString& name, const QString& schema = {});
    // Identifiers joined by ", ".
    SqlBuilder& identList(const QStringList& names);
    SqlBuilder& value(const QVariant& v);
    // "?, ?, ?" for the values, each bound.
    SqlBuilder& valueList(const QVariantList& values);
    // Appends another builder's text and values.
    SqlBuilder& append(const SqlBuilder& other);
    // " where " + condition when the condition is not empty.
    SqlBuilder& where(const SqlBuilder& condition);

    bool isEmpty() const { return m_sql.isEmpty(); }
    const QString& sql() const { return m_sql; }
    const QVariantList& values() const { return m_values; }

    // insert into T (a, b) values (?, ?)
    static SqlBuilder insert(const QString& table, const QStringList& fields, const QVariantList& values);
    // update T set a = ?, b = ? [where ...]
    static SqlBuilder update(const QString& table, const QStringList& fields, const QVariantList& values,
                             const SqlBuilder& condition = {});
    // delete from T [where ...]
    static SqlBuilder remove(const QString& table, const SqlBuilder& condition = {});
    // (A) and (B); the non-empty one alone when the other is empty.
    static SqlBuilder combine(const SqlBuilder& a, const QString& op, const SqlBuilder& b);
    // f1 = ? and f2 = ? ... (IS NULL for a null value).
    static SqlBuilder equals(const QStringList& fields, const QVariantList& values);
    // The keyset condition that continues an ordered walk after (or before)
    // the row whose key is `key`, for an order by `fields` where
    // descending[i] tells the direction of field i. forward walks the order,
    // backward walks it in reverse; inclusive also takes the row itself.
    // NULL sorts before every value, as orderBy() orders. Uses a row-value
    // comparison when every field moves up and the key holds no NULL (an
    // index can seek it), else the expanded, NULL-aware or-form. Only the first
    // key.size() fields take part (seek by a prefix of the key). With
    // caseInsensitive strings compare in the Czech case-insensitive order (the
    // order of a case-insensitive index).
    static SqlBuilder keysetCondition(const QStringList& fields, const std::vector<bool>& descending,
                                      const QVariantList& key, bool forward, bool inclusive,
                                      bool caseInsensitive = false);
    // " order by f1 desc nulls last, f2 nulls first ..." in the walk
    // direction (NULL before every value on both engines); strings compare by
    // the collation of their column unless caseInsensitive names the Czech
    // case-insensitive order.
    static SqlBuilder orderBy(const QStringList& fields, const std::vector<bool>& descending, bool forward = true,
                              bool caseInsensitive = false);

private:
    QString m_sql;
    QVariantList m_values;
};

}  // namespace pelorn::db
