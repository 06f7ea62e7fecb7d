/*
 * Builds the pieces of text the program needs for dataset filters and for SQL. The literal
 * routines lean on two helpers, one that swaps the decimal comma for a point and one that quotes.
 * The statement routines first split the alternating list into names and values and reduce the
 * table name to its stored form, then leave the composing to SqlBuilder. Both primary-key
 * conditions walk the same checked field list, so the filter text and the bound clause name the
 * same columns in the same order.
 */
#include "foundation/FSqlTexts.h"

#include "foundation/FErrors.h"
#include "foundation/FRecordLocate.h"

#include "platform/dataset/DisplayFormat.h"
#include "platform/dataset/StorageValues.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/TableDef.h"

namespace pelorn {

using dataset::TFieldType;

namespace {

QString withPoint(QString text)
{
    // The program's number formatter writes the decimal comma and a
    // non-breaking space between thousands; only the comma becomes ".".
    return text.replace(dataset::CzechFormat::decimalSeparator(), QLatin1Char('.'));
}

QString quoted(const QString& s)
{
    // The doubling has to come before the outer apostrophes are added; done afterwards it would
    // double the delimiters as well.
    QString inner = s;
    inner.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + inner + QLatin1Char('\'');
}

void checkItems(const QVariantList& items)
{
    // An empty list has an even count and passes this test, which is why emptiness is tested
    // separately below.
    if (items.size() % 2 != 0)
        throw EAssertionFailed(QStringLiteral("Seznam [Nazev,Hodnota] musi obsahovat sudy pocet prvku"));
    if (items.isEmpty())
        throw EAssertionFailed(QStringLiteral("Seznam nesmi byt prazdny"));
}

void splitItems(const QVariantList& items, QStringList& names, QVariantList& values)
{
    checkItems(items);
    // Reading items[i + 1] relies on checkItems having refused an odd count. The list Rada, FA,
    // Cislo, 12 gives the names Rada, Cislo and the values FA, 12.
    for (int i = 0; i < items.size(); i += 2) {
        names << items[i].toString();
        values << items[i + 1];
    }
}

QString plainTableName(const QString& tableName)
{
    QString name = tableName;
    // Either kind of slash may end the folder part, and the later one wins. Without a slash both
    // searches answer -1 and the name stays whole; "data\2008/FIRMA.DB" is cut to "FIRMA.DB".
    const int slash = std::max(name.lastIndexOf(QLatin1Char('/')), name.lastIndexOf(QLatin1Char('\\')));
    if (slash >= 0)
        name = name.mid(slash + 1);
    return db::storedTableName(name);
}

// The key fields of the dataset's primary index, each checked to exist.
std::vector<dataset::TField*> primaryKeyFieldsOf(dataset::TDataSet* dataSet)
{
    std::vector<dataset::TField*> out;
    const db::IndexDef* pk = dataSet ? FindPrimaryIndexDef(dataSet) : nullptr;
    // A null dataset and a missing primary index both end in an empty list rather than an error,
    // so the conditions built from it are empty too. A caller that needs exactly one record has to
    // test for that.
    if (!pk)
        return out;
    for (const QString& name : pk->fields) {
        dataset::TField* f = dataSet->FindField(name);
        if (!f)
            throw EAssertionFailed(QStringLiteral("Udaj nenalezen"));
        out.push_back(f);
    }
    return out;
}

}  // namespace

QString FilterFloatStr(double x) { return withPoint(dataset::FormatFloat(QString(), x)); }

QString FilterBoolStr(bool b) { return b ? QStringLiteral("'TRUE'") : QStringLiteral("'FALSE'"); }

QString FilterDateStr(const QDate& d)
{
    // QDate::toString answers an empty text for an invalid date, which leaves just the two
    // apostrophes.
    return QLatin1Char('\'') + d.toString(QStringLiteral("dd.MM.yyyy")) + QLatin1Char('\'');
}

QString FilterDateTimeStr(const QDateTime& d)
{
    return QLatin1Char('\'') + d.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")) + QLatin1Char('\'');
}

QString FilterTimeStr(const QTime& t)
{
    return QLatin1Char('\'') + t.toString(QStringLiteral("hh:mm:ss")) + QLatin1Char('\'');
}

QString FilterQuotedStr(const QString& s) { return quoted(s); }

QString FilterFieldLiteral(const dataset::TField& field)
{
    // The empty text is no usable literal, so a caller composing a comparison must handle NULL
    // first, as PrimaryKeyFilterText does.
    if (field.IsNull())
        return QString();
    switch (field.DataType()) {
        case TFieldType::ftBoolean:
            return FilterBoolStr(field.AsBoolean());
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
            return FilterFloatStr(field.AsFloat());
        case TFieldType::ftDate:
            return FilterDateStr(field.AsDate());
        case TFieldType::ftTime:
            return FilterTimeStr(field.AsTime());
        case TFieldType::ftDateTime:
            return FilterDateTimeStr(field.AsDateTime());
        // The integer types share the 64-bit reading, so a large value is not narrowed on its way
        // to text. Like the floating-point types they are written without apostrophes.
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint:
            return QString::number(field.AsLargeInt());
        default:
            return quoted(field.AsString());
    }
}

QString FilterFieldName(const QString& name)
{
    // A leading digit alone is enough to require brackets: "2Cena" becomes [2Cena], while "Cislo2"
    // stays plain. Accented letters count as letters here, and an empty name comes out as [].
    bool plain = !name.isEmpty() && !name.at(0).isDigit();
    for (const QChar c : name)
        plain = plain && (c.isLetterOrNumber() || c == QLatin1Char('_'));
    return plain ? name : QLatin1Char('[') + name + QLatin1Char(']');
}

QString SqlFloatStr(const QString& format, double x) { return withPoint(dataset::FormatFloat(format, x)); }

QString SqlIntStr(qint64 n) { return QString::number(n); }

QString SqlBoolStr(bool b) { return FilterBoolStr(b); }

QString SqlQuotedStr(const QString& s) { return quoted(s); }

QString SqlDateStr(const QDate& d)
{
    return QLatin1Char('\'') + d.toString(QStringLiteral("MM/dd/yyyy")) + QLatin1Char('\'');
}

namespace {
// 12-hour clock with AM/PM, independent of the locale's names for them.
QString twelveHourTime(const QTime& t)
{
    // Hours 0 and 12 both leave remainder 0 and are shown as 12, told apart by the suffix:
    // 00:30:00 gives "12:30:00 AM", 12:30:00 gives "12:30:00 PM", and 14:05:09 gives "02:05:09
    // PM".
    int h = t.hour() % 12;
    if (h == 0)
        h = 12;
    return QStringLiteral("%1:%2:%3 %4")
        .arg(h, 2, 10, QLatin1Char('0'))
        .arg(t.minute(), 2, 10, QLatin1Char('0'))
        .arg(t.second(), 2, 10, QLatin1Char('0'))
        .arg(t.hour() < 12 ? QStringLiteral("AM") : QStringLiteral("PM"));
}
}  // namespace

QString SqlDateTimeStr(const QDateTime& d)
{
    return QLatin1Char('\'') + d.date().toString(QStringLiteral("MM/dd/yyyy")) + QLatin1Char(' ') +
           twelveHourTime(d.time()) + QLatin1Char('\'');
}

QString SqlTimeStr(const QTime& t) { return QLatin1Char('\'') + twelveHourTime(t) + QLatin1Char('\''); }

db::SqlBuilder SqlInsertText(const QString& tableName, const QVariantList& items)
{
    QStringList names;
    QVariantList values;
    splitItems(items, names, values);
    return db::SqlBuilder::insert(plainTableName(tableName), names, values);
}

db::SqlBuilder SqlUpdateText(const QString& tableName, const QVariantList& items, const db::SqlBuilder& where)
{
    QStringList names;
    QVariantList values;
    splitItems(items, names, values);
    return db::SqlBuilder::update(plainTableName(tableName), names, values, where);
}

db::SqlBuilder SqlDeleteText(const QString& tableName, const db::SqlBuilder& where)
{
    return db::SqlBuilder::remove(plainTableName(tableName), where);
}

QString SqlTableRef(const dataset::TTable& table) { return db::quoteIdentifier(plainTableName(table.TableName())); }

QString SqlTableRefInDir(const QString& schema, const dataset::TTable& table)
{
    if (schema.isEmpty())
        return SqlTableRef(table);
    return db::quoteIdentifier(schema) + QLatin1Char('.') + SqlTableRef(table);
}

bool IsPathName(const QString& databaseName)
{
    return databaseName.isEmpty() || databaseName.contains(QLatin1Char(':')) ||
           databaseName.contains(QLatin1Char('\\')) || databaseName.contains(QLatin1Char('/'));
}

QString TableFilePath(const dataset::TTable& table) { return table.Database() ? table.Database()->path() : QString(); }

QString SqlTableFileRef(const dataset::TTable& table) { return quoted(TableFilePath(table)); }

QString PrimaryKeyFilterText(dataset::TDataSet* dataSet)
{
    QString out;
    for (dataset::TField* f : primaryKeyFieldsOf(dataSet)) {
        // No blanks are needed around the word because each part stands in its own parentheses.
        if (!out.isEmpty())
            out += QLatin1String("and");
        const QString name = FilterFieldName(f->FieldName());
        // A null field would have an empty literal and leave "(Cislo=)", so it gets its own form.
        if (f->IsNull())
            out += QLatin1Char('(') + name + QLatin1String(" IS NULL)");
        else
            out += QLatin1Char('(') + name + QLatin1Char('=') + FilterFieldLiteral(*f) + QLatin1Char(')');
    }
    return out;
}

db::SqlBuilder PrimaryKeySqlWhere(const QString& alias, dataset::TDataSet* dataSet)
{
    db::SqlBuilder out;
    for (dataset::TField* f : primaryKeyFieldsOf(dataSet)) {
        if (!out.isEmpty())
            out.raw(QStringLiteral(" and "));
        out.raw(QStringLiteral("("));
        if (!alias.isEmpty())
            out.ident(alias).raw(QStringLiteral("."));
        out.ident(f->FieldName());
        // The null test is made on the stored form, since that is the value that would be bound.
        // In SQL a comparison with NULL by "=" is never true, hence the separate "is null" branch.
        const QVariant stored = dataset::StorageValue(f, f->Value());
        if (stored.isNull())
            out.raw(QStringLiteral(" is null)"));
        else
            out.raw(QStringLiteral(" = ")).value(stored).raw(QStringLiteral(")"));
    }
    return out;
}

QString CombineConditions(const QString& a, const QString& op, const QString& b)
{
    // The parentheses keep an "or" inside one part from regrouping with the other: "A=1 or B=2",
    // "and", "C=3" give (A=1 or B=2)and(C=3). The three texts go into a single arg call, so a "%2"
    // inside a condition is not taken for a placeholder.
    if (!a.isEmpty() && !b.isEmpty())
        return QStringLiteral("(%1)%2(%3)").arg(a, op, b);
    return a.isEmpty() ? b : a;
}

}  // namespace pelorn
