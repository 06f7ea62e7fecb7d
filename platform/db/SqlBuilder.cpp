/*
 * Builds SQL text piece by piece together with the values bound to its placeholders. Names go into
 * the text quoted, while values go in as "?" and are kept in a parallel list, so the n-th
 * placeholder belongs to the n-th value and the order of the calls is the order of binding. The
 * static functions assemble whole statements and conditions from these pieces, and a condition is
 * itself a builder that where() or combine() takes in with its values. keysetCondition() and
 * orderBy() belong together: they must be given the same fields, directions and case setting for a
 * walk through the records to neither skip nor repeat rows.
 */
#include "platform/db/SqlBuilder.h"

#include "platform/db/Database.h"

namespace pelorn::db {

QString quoteIdentifier(const QString& name)
{
    QString out;
    out.reserve(name.size() + 2);
    out += QLatin1Char('"');
    // A quote inside the name is doubled so that it does not end the identifier: a"b becomes
    // "a""b".
    for (const QChar c : name) {
        if (c == QLatin1Char('"'))
            out += QLatin1Char('"');
        out += c;
    }
    out += QLatin1Char('"');
    return out;
}

// Doubles single quotes alone, so it's becomes 'it''s'; a backslash passes through unchanged.
QString quoteLiteral(const QString& text)
{
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString escapeLike(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // One pass over the source, so the backslashes added here are not escaped again: 50%_a becomes
    // 50\%\_a. Wildcards that should work as such are added after this call, and on SQLite the
    // LIKE needs an escape '\' clause, as it has no default escape character.
    for (const QChar c : text) {
        if (c == QLatin1Char('%') || c == QLatin1Char('_') || c == QLatin1Char('\\'))
            out += QLatin1Char('\\');
        out += c;
    }
    return out;
}

SqlBuilder& SqlBuilder::raw(const QString& sqlText)
{
    // Copied unchanged, so a placeholder written in this text would shift the pairing of all later
    // values unless its own value is supplied.
    m_sql += sqlText;
    return *this;
}

SqlBuilder& SqlBuilder::ident(const QString& name)
{
    m_sql += quoteIdentifier(name);
    return *this;
}

SqlBuilder& SqlBuilder::table(const QString& name, const QString& schema)
{
    // Schema and name are quoted apart, which leaves the dot outside the quotes as a separator:
    // "s"."t".
    if (!schema.isEmpty())
        m_sql += quoteIdentifier(schema) + QLatin1Char('.');
    m_sql += quoteIdentifier(name);
    return *this;
}

SqlBuilder& SqlBuilder::identList(const QStringList& names)
{
    for (int i = 0; i < names.size(); ++i) {
        if (i)
            m_sql += QLatin1String(", ");
        m_sql += quoteIdentifier(names.at(i));
    }
    return *this;
}

SqlBuilder& SqlBuilder::value(const QVariant& v)
{
    m_sql += QLatin1Char('?');
    m_values.append(v);
    return *this;
}

SqlBuilder& SqlBuilder::valueList(const QVariantList& values)
{
    for (int i = 0; i < values.size(); ++i) {
        if (i)
            m_sql += QLatin1String(", ");
        value(values.at(i));
    }
    return *this;
}

SqlBuilder& SqlBuilder::append(const SqlBuilder& other)
{
    // Text and values must be added together; this keeps the other builder's placeholders matched
    // to its values behind those already here.
    m_sql += other.m_sql;
    m_values += other.m_values;
    return *this;
}

SqlBuilder& SqlBuilder::where(const SqlBuilder& condition)
{
    // An empty condition adds no where clause at all, so an update() or remove() given one applies
    // to all rows of the table.
    if (!condition.isEmpty()) {
        m_sql += QLatin1String(" where ");
        append(condition);
    }
    return *this;
}

SqlBuilder SqlBuilder::insert(const QString& table, const QStringList& fields, const QVariantList& values)
{
    // Q_ASSERT is compiled out of release builds, so callers have to guarantee equal, non-empty
    // lists themselves.
    Q_ASSERT(fields.size() == values.size() && !fields.isEmpty());
    SqlBuilder q;
    q.raw(QStringLiteral("insert into ")).table(table).raw(QStringLiteral(" (")).identList(fields);
    q.raw(QStringLiteral(") values (")).valueList(values).raw(QStringLiteral(")"));
    return q;
}

SqlBuilder SqlBuilder::update(const QString& table, const QStringList& fields, const QVariantList& values,
                              const SqlBuilder& condition)
{
    Q_ASSERT(fields.size() == values.size() && !fields.isEmpty());
    SqlBuilder q;
    q.raw(QStringLiteral("update ")).table(table).raw(QStringLiteral(" set "));
    for (int i = 0; i < fields.size(); ++i) {
        if (i)
            q.raw(QStringLiteral(", "));
        q.ident(fields.at(i)).raw(QStringLiteral(" = ")).value(values.at(i));
    }
    // The condition comes last, so its values are bound after those of the set list.
    q.where(condition);
    return q;
}

SqlBuilder SqlBuilder::remove(const QString& table, const SqlBuilder& condition)
{
    SqlBuilder q;
    q.raw(QStringLiteral("delete from ")).table(table).where(condition);
    return q;
}

SqlBuilder SqlBuilder::combine(const SqlBuilder& a, const QString& op, const SqlBuilder& b)
{
    if (a.isEmpty())
        return b;
    if (b.isEmpty())
        return a;
    // Both sides are bracketed so that a mixture keeps its meaning: x or y combined by "and" with
    // z gives (x or y) and (z). A side returned alone above gets no brackets.
    Q_ASSERT(op.compare(QLatin1String("and"), Qt::CaseInsensitive) == 0 ||
             op.compare(QLatin1String("or"), Qt::CaseInsensitive) == 0);
    SqlBuilder q;
    q.raw(QStringLiteral("(")).append(a).raw(QStringLiteral(") ") + op + QStringLiteral(" (")).append(b);
    q.raw(QStringLiteral(")"));
    return q;
}

SqlBuilder SqlBuilder::equals(const QStringList& fields, const QVariantList& values)
{
    Q_ASSERT(fields.size() == values.size());
    SqlBuilder q;
    for (int i = 0; i < fields.size(); ++i) {
        if (i)
            q.raw(QStringLiteral(" and "));
        const QVariant& v = values.at(i);
        // In SQL "= NULL" is never true, so a null value becomes "is null" and binds nothing:
        // fields a, b with values 1, NULL give "a" = ? and "b" is null, with one value.
        if (!v.isValid() || v.isNull())
            q.ident(fields.at(i)).raw(QStringLiteral(" is null"));
        else
            q.ident(fields.at(i)).raw(QStringLiteral(" = ")).value(v);
    }
    return q;
}

SqlBuilder SqlBuilder::keysetCondition(const QStringList& fields, const std::vector<bool>& descending,
                                       const QVariantList& key, bool forward, bool inclusive, bool caseInsensitive)
{
    // A key shorter than the field list compares the leading fields alone; an exclusive walk then
    // passes over all rows that share this prefix.
    const int n = int(std::min<qsizetype>(fields.size(), key.size()));
    Q_ASSERT(n > 0 && descending.size() >= size_t(n));
    // Field i goes "up" in the walk when it ascends and we walk forward, or
    // descends and we walk backward. NULL sorts before every value (first
    // when ascending, last when descending), as the order by gives it.
    auto up = [&](int i) { return descending[size_t(i)] != forward; };
    auto isNull = [&](int i) { return !key.at(i).isValid() || key.at(i).isNull(); };
    // The collation must be the one orderBy() applies, otherwise the comparison and the sort would
    // disagree about which row comes next.
    auto column = [&](SqlBuilder& b, int i) -> SqlBuilder& {
        b.ident(fields.at(i));
        if (caseInsensitive)
            b.raw(QStringLiteral(" collate ") + QLatin1String(kCollationCzechCI));
        return b;
    };
    bool rowValue = true;  // every field up and no NULL in the key: one comparison an index can seek
    for (int i = 0; i < n; ++i)
        rowValue = rowValue && up(i) && !isNull(i);
    SqlBuilder q;
    if (rowValue) {
        // With a, b ascending, a forward walk and key (1, 5), this gives ("a", "b") > (?, ?). Rows
        // with NULL in the deciding field compare as unknown and drop out, which is right because
        // NULL lies before the key here.
        const QString op = QLatin1String(inclusive ? ">=" : ">");
        if (n == 1) {
            column(q, 0).raw(QLatin1Char(' ') + op + QLatin1Char(' ')).value(key.at(0));
            return q;
        }
        q.raw(QStringLiteral("("));
        for (int i = 0; i < n; ++i)
            column(i ? q.raw(QStringLiteral(", ")) : q, i);
        q.raw(QStringLiteral(") ") + op + QStringLiteral(" ("));
        q.valueList(key.mid(0, n)).raw(QStringLiteral(")"));
        return q;
    }
    // The expanded form: (f0 after k0) or (f0 = k0 and f1 after k1) or ...
    // [or (f0 = k0 and ... and fn = kn) when inclusive], NULL-aware.
    auto equal = [&](SqlBuilder& b, int j) {
        if (isNull(j))
            column(b, j).raw(QStringLiteral(" is null"));
        else
            column(b, j).raw(QStringLiteral(" = ")).value(key.at(j));
    };
    QList<SqlBuilder> terms;
    // Term i covers the rows that equal the key in the fields before i and lie after it in field
    // i. With a ascending, b descending and key (1, 5) forward, the result is (("a" > ?) or ("a" =
    // ? and ("b" < ? or "b" is null))), binding 1, 1, 5.
    for (int i = 0; i < n; ++i) {
        if (!up(i) && isNull(i))
            continue;  // nothing comes before NULL
        SqlBuilder t;
        for (int j = 0; j < i; ++j) {
            equal(t, j);
            t.raw(QStringLiteral(" and "));
        }
        if (up(i) && isNull(i)) {
            // NULL is lowest, so going up from it reaches the rows that have a value.
            column(t, i).raw(QStringLiteral(" is not null"));
        } else if (up(i)) {
            column(t, i).raw(QStringLiteral(" > ")).value(key.at(i));
        } else {
            // Going down, NULL rows come after the smaller values, and "<" alone would lose them.
            // The brackets keep this "or" from splitting the "and" chain before it.
            t.raw(QStringLiteral("("));
            column(t, i).raw(QStringLiteral(" < ")).value(key.at(i)).raw(QStringLiteral(" or "));
            column(t, i).raw(QStringLiteral(" is null)"));
        }
        terms.append(t);
    }
    // The strict terms leave out the key's own position, so an inclusive walk adds full equality
    // as one more term.
    if (inclusive) {
        SqlBuilder t;
        for (int j = 0; j < n; ++j) {
            if (j)
                t.raw(QStringLiteral(" and "));
            equal(t, j);
        }
        terms.append(t);
    }
    // No term is left when the walk is exclusive, all fields go down and the key is all NULL: no
    // row lies beyond that position.
    if (terms.isEmpty())
        return SqlBuilder(QStringLiteral("0"));
    q.raw(QStringLiteral("("));
    for (int i = 0; i < terms.size(); ++i) {
        if (i)
            q.raw(QStringLiteral(" or "));
        q.raw(QStringLiteral("(")).append(terms.at(i)).raw(QStringLiteral(")"));
    }
    q.raw(QStringLiteral(")"));
    return q;
}

SqlBuilder SqlBuilder::orderBy(const QStringList& fields, const std::vector<bool>& descending, bool forward,
                               bool caseInsensitive)
{
    SqlBuilder q;
    if (fields.isEmpty())
        return q;
    q.raw(QStringLiteral(" order by "));
    for (int i = 0; i < fields.size(); ++i) {
        if (i)
            q.raw(QStringLiteral(", "));
        q.ident(fields.at(i));
        if (caseInsensitive)
            q.raw(QStringLiteral(" collate ") + QLatin1String(kCollationCzechCI));
        // NULL before every value on every engine (a server puts it last
        // unless told; SQLite reads the words as its own default).
        const bool desc = (size_t(i) < descending.size() && descending[size_t(i)]) != !forward;
        q.raw(desc ? QStringLiteral(" desc nulls last") : QStringLiteral(" nulls first"));
    }
    return q;
}

}  // namespace pelorn::db
