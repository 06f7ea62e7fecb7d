/*
 * Exchanges customers, orders and store items with a web shop through semicolon-separated text
 * files. RunShopStep drives one step: it writes the files to send, runs the transfer program if
 * one is set, then reads the file that came back and stores it. Received bytes pass through
 * ReadShopCsv, which parses the whole file by its column list, and then Store, which updates or
 * inserts row by row in one transaction. Sent files take the opposite path, from WriteTableFile
 * through WriteShopCsv. The remaining functions keep order states in step with the program's own
 * orders, make the document series and hold the settings.
 */
#include "invoicing/data/QSEShop.h"

#include "data/QAccessEntities.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FStrUtils.h"
#include "platform/dataset/Refusal.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QHash>
#include <QLocale>
#include <QStringDecoder>

#include <cmath>
#include <vector>

namespace pelorn::invoicing::eshop {

using namespace Qt::Literals::StringLiterals;

namespace {

using T = TShopCsvType;

QList<TShopCsvColumn> Columns(std::initializer_list<TShopCsvColumn> list) { return QList<TShopCsvColumn>(list); }

// The columns of ORDERS.DB whose names differ from the file's.
QString OrdersField(const QString& column)
{
    // Store looks the returned name up among the table's fields and silently drops a column it
    // does not find. The spelling "MeasurenmentUnit" is therefore the table's own and has to stay
    // exactly as it is, or the unit would no longer be stored.
    if (column.compare(u"MeasurementUnit"_s, Qt::CaseInsensitive) == 0)
        return u"MeasurenmentUnit"_s;
    if (column.compare(u"DateFulFilment"_s, Qt::CaseInsensitive) == 0)
        return u"DateFulfilment"_s;
    return column;
}

// Store calls this after ForField, with the table's field name rather than the file's. A null
// stays null instead of turning into an empty text; a NumberPC of "12345678" is kept as
// "****5678".
QVariant KeptOrdersValue(const QString& field, const QVariant& value)
{
    if (field.compare(u"NumberPC"_s, Qt::CaseInsensitive) != 0 || value.isNull())
        return value;
    return MaskedCardNumber(value.toString());
}

// The codes have a fixed width and no closing semicolon, because a semicolon would split the
// field. None of the four characters put in belongs to a code, so no replacement can create a new
// one and the order of the steps does not matter.
QString Unescape(QString text)
{
    if (!text.contains(u"&#"_s))
        return text;
    text.replace(u"&#0059"_s, u";"_s);
    text.replace(u"&#0044"_s, u","_s);
    text.replace(u"&#0013"_s, u"\r"_s);
    text.replace(u"&#0010"_s, u"\n"_s);
    return text;
}

// The counterpart of Unescape. A raw semicolon would start a new field and a raw line end a new
// row, as the file knows no quoting. The codes contain none of the four characters, so a later
// step does not touch what an earlier one wrote.
QString Escape(QString text)
{
    text.replace(u';', u"&#0059"_s);
    text.replace(u',', u"&#0044"_s);
    text.replace(u'\r', u"&#0013"_s);
    text.replace(u'\n', u"&#0010"_s);
    return text;
}

// Fifteen significant digits hide the binary rest of a double: 0.1 + 0.2 is written as 0.3.
// Infinity and not-a-number become an empty field.
QString FormatFloat(double v)
{
    if (!std::isfinite(v))
        return {};
    QString s = QString::number(v, 'g', 15);
    // The 'g' format turns to an exponent for very large and very small values, and the file takes
    // plain decimals. 0.00001 first gives "1e-05", then "0.000010000000000", and ends as "0.00001"
    // once the zeros are cut.
    if (s.contains(u'e')) {
        s = QString::number(v, 'f', 15);
        // The decimal point stops the loop, so the zeros of a whole number survive: 1e15 loses its
        // fifteen decimals, then the point, and keeps all its digits.
        while (s.endsWith(u'0'))
            s.chop(1);
        if (s.endsWith(u'.'))
            s.chop(1);
    }
    return s;
}

// The digits of a part of a date or time; -1 when it is not one.
int DatePart(QStringView part)
{
    // Four characters are enough for a year and keep the sum below far from overflowing. Signs and
    // inner blanks are refused too, as they are not digits.
    if (part.isEmpty() || part.size() > 4)
        return -1;
    int v = 0;
    for (QChar c : part) {
        if (c < u'0' || c > u'9')
            return -1;
        v = v * 10 + (c.unicode() - u'0');
    }
    return v;
}

// Reads the parts by hand so that the outcome does not depend on the system's locale. Whatever is
// malformed throws EConvertError with the text as it came; ReadShopCsv adds the file, line and
// column to it.
QVariant ParseDate(QStringView text, bool withTime)
{
    // d.m.yyyy with an optional time h:m[:s] after a blank.
    const QStringView trimmed = text.trimmed();
    const qsizetype blank = trimmed.indexOf(u' ');
    const QStringView datePart = blank < 0 ? trimmed : trimmed.first(blank);
    const QStringView timePart = blank < 0 ? QStringView() : trimmed.sliced(blank + 1).trimmed();
    const auto fail = [&text] { return EConvertError(u"„%1“ není platné datum."_s.arg(text)); };
    int d[3] = {-1, -1, -1};
    qsizetype start = 0;
    for (int k = 0; k < 3; ++k) {
        // The first two parts end at a dot, the third takes the rest. "5.3.2024" gives d = {5, 3,
        // 2024}; "5.3" has no second dot and fails; a surplus dot lands in the third part, where
        // DatePart refuses it.
        const qsizetype dot = k < 2 ? datePart.indexOf(u'.', start) : datePart.size();
        if (dot < 0)
            throw fail();
        d[k] = DatePart(datePart.sliced(start, dot - start));
        start = dot + 1;
    }
    const QDate date(d[2], d[1], d[0]);
    if (d[0] < 0 || d[1] < 0 || d[2] < 0 || !date.isValid())
        throw fail();
    QTime time(0, 0);
    if (!timePart.isEmpty()) {
        // Seconds start at 0 because they may be left out, hours and minutes at -1 because they
        // may not. "10:30" gives {10, 30, 0}.
        int t[3] = {-1, -1, 0};
        int parts = 0;
        start = 0;
        // The bound of four lets a surplus part be counted, and so refused below, without being
        // written past the end of t. The start may equal the size, so "10:30:" yields an empty
        // third part and fails as well.
        while (start <= timePart.size() && parts < 4) {
            qsizetype colon = timePart.indexOf(u':', start);
            if (colon < 0)
                colon = timePart.size();
            if (parts < 3)
                t[parts] = DatePart(timePart.sliced(start, colon - start));
            ++parts;
            start = colon + 1;
        }
        time = QTime(t[0], t[1], t[2]);
        if (parts < 2 || parts > 3 || t[0] < 0 || t[1] < 0 || t[2] < 0 || !time.isValid())
            throw fail();
    }
    // The time has been checked by now even when it is not wanted, so a date column with a broken
    // time is refused rather than cut short.
    if (!withTime)
        return date;
    return QDateTime(date, time);
}

QString DecodeFile(const QByteArray& bytes)
{
    // Stateless makes a sequence cut off at the end of the file count as an error instead of
    // waiting for more bytes. The conversion happens when the result is assigned to the QString,
    // so hasError() has to be asked after that.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    // One invalid sequence makes the whole file windows-1250; the two encodings are not mixed
    // within a file. Plain ASCII reads the same either way.
    if (utf8.hasError())
        return DecodeWindows1250(bytes);
    // A byte order mark left in place would stick to the first column's name, trimmed() would not
    // remove it, and that column would not be recognised in the header.
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

// The value bound for a field of the table from a value of the file, in the
// field's own type (a number of the file may fill a logical field, a date-time
// a date field).
QVariant ForField(const db::FieldDef& field, const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    using F = db::FieldType;
    switch (field.type) {
        case F::Bool:
            return value.toBool();
        case F::Int16:
        case F::Int32:
            return value.toLongLong();
        case F::Float:
        case F::Money:
            return value.toDouble();
        case F::Date:
            return value.typeId() == QMetaType::QDateTime ? QVariant(value.toDateTime().date())
                                                          : QVariant(value.toDate());
        case F::Timestamp:
            return value.typeId() == QMetaType::QDate ? QVariant(value.toDate().startOfDay())
                                                      : QVariant(value.toDateTime());
        // A text longer than the field is cut without notice, so one long value does not stop the
        // import. A size of 0 means no limit is applied.
        case F::String: {
            const QString s = value.toString();
            return field.size > 0 && s.size() > field.size ? s.left(field.size) : s;
        }
        default:
            return value.toString();
    }
}

// The shop's orders and customers feed the orders agenda: storing a received
// file, following the program's orders and making the series of shop orders
// need the right to change every order of the logged-on user.
constexpr int kEntityObjednavky = data::EntityObjednavky;

// A received row is found by the table's index on the shop and the row's
// numbers (ix_EOrderNumber, ix_ECustomer). That index compares texts without
// regard to case; a text key compared by its column's own order could not
// seek it, and every row stored would read the whole table.
QString ShopKeyComparison(const db::TableDef& def, const QString& field)
{
    // A numeric key, or a name the definition does not have, is compared with a plain equals sign.
    const db::FieldDef* f = def.field(field);
    if (f && f->type == db::FieldType::String)
        return u" collate "_s + QLatin1String(db::kCollationCzechCI) + u" ="_s;
    return u" ="_s;
}

// What differs between the tables that Store fills. KeyColumns and Skipped hold the file's column
// names, matched without regard to case, while Kept is given the table's field name.
struct TStoreRule {
    QString Table;
    QStringList KeyColumns;                        // besides EStore
    QStringList Skipped;                           // columns of the file not kept
    QString (*FieldOf)(const QString&) = nullptr;  // the table's name of a column
    // The value kept of a column's value (the table's field name); none: as read.
    QVariant (*Kept)(const QString& field, const QVariant& value) = nullptr;
};

// Maps the file's columns to the table's fields, builds one update and one insert from that
// mapping, then tries the update for each row and inserts when no row was hit. All rows share one
// transaction, and the commit is reached after the last of them. Throws when the right is missing,
// a value cannot be read or a key column is absent.
TShopStoreResult Store(db::Database& shared, const QString& shopId, const QByteArray& file,
                       const QList<TShopCsvColumn>& columns, const TStoreRule& rule, const QString& fileName)
{
    CheckShopRights();
    // The whole file first: a bad value stores nothing.
    const TShopCsvData data = ReadShopCsv(file, columns, fileName);
    const QString table = shared.requireTable(rule.Table);
    const db::TableDef def = shared.tableDef(rule.Table);
    QStringList fields;
    QList<db::FieldDef> fieldDefs;
    QList<int> sources;
    QList<int> keyIndex;
    // keyIndex holds positions in data.Present, which are also the positions in each row. Without
    // a key column the rows could not be told apart, so the file is refused before anything is
    // written.
    for (const QString& key : rule.KeyColumns) {
        int found = -1;
        for (int i = 0; i < data.Present.size(); ++i)
            if (data.Present[i].Name.compare(key, Qt::CaseInsensitive) == 0)
                found = i;
        if (found < 0)
            throw EShopCsvError(u"Soubor %1 nemá sloupec %2."_s.arg(fileName, key));
        keyIndex.append(found);
    }
    // fields, fieldDefs and sources grow together and must stay parallel: entry i of each
    // describes the same stored column. A column that the table lacks is left out of all three, so
    // a shop may send more than the table can hold.
    for (int i = 0; i < data.Present.size(); ++i) {
        const QString name = data.Present[i].Name;
        if (rule.Skipped.contains(name, Qt::CaseInsensitive))
            continue;
        const QString field = rule.FieldOf ? rule.FieldOf(name) : name;
        bool known = false;
        for (const auto& f : def.fields)
            if (f.name.compare(field, Qt::CaseInsensitive) == 0) {
                fields.append(f.name);
                fieldDefs.append(f);
                known = true;
                break;
            }
        if (known)
            sources.append(i);
    }

    QStringList keyFields{u"EStore"_s};
    for (const QString& key : rule.KeyColumns)
        keyFields.append(rule.FieldOf ? rule.FieldOf(key) : key);

    // Per column stored: its value's place in a row, or the key it is.
    QList<int> keyOf;
    // With the header "OrderNumber;Name;ItemID" and the two order keys, keyIndex is {0, 2} and
    // sources is {0, 1, 2}, so keyOf becomes {0, -1, 1}. A value of -1 marks an ordinary column.
    for (int i = 0; i < sources.size(); ++i)
        keyOf.append(int(keyIndex.indexOf(sources[i])));

    // An update by the row's keys, and an insert when it changed nothing.
    // The keys are not set again: a column of an index set by an update
    // rewrites the index's entry even when its value stays.
    db::SqlBuilder update;
    update.raw(u"update "_s).ident(table).raw(u" set "_s);
    bool first = true;
    for (int i = 0; i < fields.size(); ++i) {
        if (keyOf[i] >= 0)
            continue;
        if (!first)
            update.raw(u", "_s);
        first = false;
        update.ident(fields[i]).raw(u" = ?"_s);
    }
    update.raw(u" where "_s);
    // The placeholders now run in the order set values, EStore, key columns. The binding in the
    // row loop follows the same order and has to change together with this text.
    for (int i = 0; i < keyFields.size(); ++i) {
        if (i)
            update.raw(u" and "_s);
        update.ident(keyFields[i]).raw(ShopKeyComparison(def, keyFields[i]) + u" ?"_s);
    }
    QStringList insertFields{u"Klic"_s, u"EStore"_s};
    insertFields += fields;
    db::SqlBuilder insert;
    insert.raw(u"insert into "_s).ident(table).raw(u" ("_s).identList(insertFields).raw(u") values ("_s);
    for (int i = 0; i < insertFields.size(); ++i)
        insert.raw(i ? u", ?"_s : u"?"_s);
    insert.raw(u")"_s);

    // The value is first brought to the field's type and then passed to the rule, so the rule sees
    // what would otherwise be stored.
    const auto kept = [&](int i, const QVariantList& row) {
        const QVariant v = ForField(fieldDefs[i], row[sources[i]]);
        return rule.Kept ? rule.Kept(fields[i], v) : v;
    };

    TShopStoreResult result;
    auto tx = shared.begin();
    db::SqlBuilder maxKey;
    maxKey.raw(u"select max("_s).ident(u"Klic"_s).raw(u") from "_s).ident(table);
    // Read inside the transaction that uses it. An empty table has no maximum, toLongLong() makes
    // that 0 and the first key is 1. The next keys are counted here without asking the table
    // again.
    qint64 nextKey = shared.scalar(maxKey).toLongLong() + 1;
    db::Statement updateSt = shared.prepare(update);
    db::Statement insertSt = shared.prepare(insert);
    QVariantList keys(keyIndex.size());
    for (const QVariantList& row : data.Rows) {
        // The keys: the shop, then the file's key columns (a missing one is 0).
        for (qsizetype k = 0; k < keyIndex.size(); ++k) {
            const QVariant& v = row[keyIndex[k]];
            keys[k] = v.isNull() ? QVariant(qlonglong(0)) : v;
        }
        // A key column is inserted from keys, not from the raw row, so a missing number is stored
        // as the same 0 the update searches for. Stored as null it would not compare equal, and
        // the next import would add the row again.
        const auto value = [&](int i) { return keyOf[i] >= 0 ? keys[keyOf[i]] : kept(i, row); };
        updateSt.reset();
        int p = 1;
        for (int i = 0; i < sources.size(); ++i)
            if (keyOf[i] < 0)
                updateSt.bind(p++, value(i));
        updateSt.bind(p++, shopId);
        for (const QVariant& v : keys)
            updateSt.bind(p++, v);
        // A row that appears twice in the file is added the first time and updated the second,
        // because the update already sees the insert of the same transaction.
        if (updateSt.exec() > 0) {
            ++result.Updated;
            continue;
        }
        insertSt.reset();
        p = 1;
        // The key is used up by inserts alone; an updated row keeps the Klic it has.
        insertSt.bind(p++, nextKey++);
        insertSt.bind(p++, shopId);
        for (int i = 0; i < sources.size(); ++i)
            insertSt.bind(p++, value(i));
        insertSt.exec();
        ++result.Added;
    }
    tx.commit();
    return result;
}

// Filled names the columns taken from the table (empty: every column the
// table has); the others are written empty.
QByteArray WriteTableFile(db::Database& shared, const QString& tableName, const QList<TShopCsvColumn>& columns,
                          const db::SqlBuilder& condition, const QStringList& order, const QStringList& filled = {})
{
    // Each column of the list stays in the file's header even when the table lacks it or filled
    // leaves it out; its values are then empty. The columns are matched by name without regard to
    // case, and the select is built from the ones found.
    const QString table = shared.requireTable(tableName);
    const db::TableDef def = shared.tableDef(tableName);
    QStringList select;
    QList<int> present;  // column → position in the select, or -1
    for (const TShopCsvColumn& c : columns) {
        int at = -1;
        for (const auto& f : def.fields)
            if (f.name.compare(c.Name, Qt::CaseInsensitive) == 0 &&
                (filled.isEmpty() || filled.contains(c.Name, Qt::CaseInsensitive))) {
                at = int(select.size());
                select.append(f.name);
                break;
            }
        present.append(at);
    }
    QList<QVariantList> rows;
    // With no column found there is nothing to select, and the result is a file with just its
    // header line.
    if (!select.isEmpty()) {
        db::SqlBuilder q;
        q.raw(u"select "_s).identList(select).raw(u" from "_s).ident(table);
        if (!condition.isEmpty())
            q.where(condition);
        if (!order.isEmpty())
            q.raw(u" order by "_s).identList(order);
        db::Statement st = shared.prepare(q);
        while (st.next()) {
            QVariantList row;
            for (int i = 0; i < columns.size(); ++i) {
                const int at = present[i];
                if (at < 0 || st.isNull(at)) {
                    row.append(QVariant());
                    continue;
                }
                // The file's column type decides how the value is read, not the table's, because
                // FormatShopValue later formats the value by that same type.
                switch (columns[i].Type) {
                    case T::Integer:
                        row.append(QVariant(qlonglong(st.int64(at))));
                        break;
                    case T::Float:
                        row.append(QVariant(st.real(at)));
                        break;
                    case T::Boolean:
                        row.append(QVariant(st.boolean(at)));
                        break;
                    case T::Date:
                    case T::DateTime: {
                        // The field may hold a plain date, so when no valid timestamp comes back
                        // the value is read as a date. An invalid date ends up as an empty field
                        // in FormatShopValue.
                        const QDateTime dt = st.timestamp(at);
                        row.append(dt.isValid() ? QVariant(dt) : QVariant(st.date(at)));
                        break;
                    }
                    default:
                        row.append(QVariant(st.text(at)));
                        break;
                }
            }
            rows.append(row);
        }
    }
    return WriteShopCsv(columns, rows);
}

}  // namespace

// The columns looked for in a received customers file. ReadShopCsv finds them by name, so the file
// may have them in another order or lack some, except CustomerNumber, which Store needs as the
// key. The columns that StoreShopCustomers skips are still parsed: a bad DateRegistered refuses
// the file although it is not stored.
const QList<TShopCsvColumn>& CustomersFileColumns()
{
    static const QList<TShopCsvColumn> list = Columns({
        {u"CustomerNumber"_s, T::Integer},
        {u"IDES"_s, T::Text, 30},
        {u"ID"_s, T::Text, 25},
        {u"Password"_s, T::Text},
        {u"Type"_s, T::Text, 15},
        {u"FirstName"_s, T::Text, 50},
        {u"LastName"_s, T::Text, 50},
        {u"Title"_s, T::Text, 10},
        {u"CompanyName"_s, T::Text, 150},
        {u"Address"_s, T::Text, 255},
        {u"ZIP"_s, T::Text, 10},
        {u"City"_s, T::Text, 50},
        {u"State"_s, T::Text, 50},
        {u"Country"_s, T::Text, 50},
        {u"DeliveringAddress"_s, T::Text, 255},
        {u"DeliveringZIP"_s, T::Text, 10},
        {u"DeliveringCity"_s, T::Text, 50},
        {u"DeliveringState"_s, T::Text, 50},
        {u"DeliveringCountry"_s, T::Text, 50},
        {u"Phone"_s, T::Text, 255},
        {u"Fax"_s, T::Text, 255},
        {u"EMail"_s, T::Text, 255},
        {u"CompanyID"_s, T::Text, 25},
        {u"TaxID"_s, T::Text, 25},
        {u"Dealer"_s, T::Boolean},
        {u"PriceCategory"_s, T::Text, 1},
        {u"Discount"_s, T::Float},
        {u"CustomerGroup"_s, T::Integer},
        {u"CustomerGroupActive"_s, T::Boolean},
        {u"OrderedAmount"_s, T::Float},
        {u"OrderedAmountWithVat"_s, T::Float},
        {u"Inform"_s, T::Boolean},
        {u"RequestedPassword"_s, T::Boolean},
        {u"DateSentPassword"_s, T::Date},
        {u"IsAddressChange"_s, T::Boolean},
        {u"DateAddressChanged"_s, T::Date},
        {u"Modified"_s, T::DateTime},
        {u"DateImported"_s, T::DateTime},
        {u"DateRegistered"_s, T::DateTime},
        {u"PartnerID"_s, T::Text, 50},
    });
    return list;
}

// The columns of a received orders file; OrderNumber and ItemID have to be there, as they form the
// key. A Date column such as DateReceived drops a time found in the file, a DateTime column such
// as DateDelivered keeps it.
const QList<TShopCsvColumn>& OrdersFileColumns()
{
    static const QList<TShopCsvColumn> list = Columns({
        {u"OrderNumber"_s, T::Integer},
        {u"DocumentNumber"_s, T::Text, 15},
        {u"DateReceived"_s, T::Date},
        {u"ItemID"_s, T::Integer},
        {u"CatalogueNumber"_s, T::Text, 25},
        {u"Name"_s, T::Text, 65},
        {u"Price"_s, T::Float},
        {u"PriceWithVat"_s, T::Float},
        {u"VAT"_s, T::Integer},
        {u"Count"_s, T::Float},
        {u"CustomerNumber"_s, T::Integer},
        {u"State"_s, T::Text, 25},
        {u"State_ID"_s, T::Integer},
        {u"DateDelivered"_s, T::DateTime},
        {u"PaymentMethod"_s, T::Text, 65},
        {u"DeliveryMethod"_s, T::Text, 65},
        {u"DeliveryMethodID"_s, T::Integer},
        {u"TaxDocument"_s, T::Integer},
        {u"AmountDiscount"_s, T::Float},
        {u"ProductDiscount"_s, T::Float},
        {u"SpDiscount"_s, T::Float},
        {u"Shipping"_s, T::Float},
        {u"ShippingWithVat"_s, T::Float},
        {u"Handling"_s, T::Float},
        {u"HandlingWithVat"_s, T::Float},
        {u"ShippingVat"_s, T::Float},
        {u"HandlingVat"_s, T::Float},
        {u"PriceSumWithoutVat"_s, T::Float},
        {u"PriceSumWithVat"_s, T::Float},
        {u"TotalWithVat"_s, T::Float},
        {u"Remark"_s, T::Text, 255},
        {u"Cancel"_s, T::Integer},
        {u"DateChanged"_s, T::DateTime},
        {u"MeasurementUnit"_s, T::Text, 15},
        {u"DateFulFilment"_s, T::DateTime},
        {u"Properties"_s, T::Integer},
        {u"GroupOrder"_s, T::Integer},
        {u"OnlinePayment"_s, T::Integer},
        {u"TypePC"_s, T::Integer},
        {u"NumberPC"_s, T::Text, 32},
        {u"ExpirationPC"_s, T::Date},
        {u"AddressPC"_s, T::Text, 255},
        {u"TextPC"_s, T::Text, 255},
        {u"Currency"_s, T::Text, 15},
        {u"Rate"_s, T::Float},
        {u"PartnerID"_s, T::Text, 50},
        {u"IDES"_s, T::Text, 32},
    });
    return list;
}

// The order here is the order of the columns written. The types serve this file alone: Cancel is a
// Boolean here and an Integer in the received orders, and DateDelivered goes without its time.
const QList<TShopCsvColumn>& OrdersUpdateColumns()
{
    static const QList<TShopCsvColumn> list = Columns({
        {u"OrderNumber"_s, T::Integer},
        {u"ItemID"_s, T::Integer},
        {u"State"_s, T::Text},
        {u"State_ID"_s, T::Integer},
        {u"DateDelivered"_s, T::Date},
        {u"Remark"_s, T::Text, 255},
        {u"Cancel"_s, T::Boolean},
        {u"CancelSubmitted"_s, T::Boolean},
    });
    return list;
}

// Built once by a lambda that runs on the first call. The order of the append steps is the order
// of the columns in the file, so a new column belongs at its place in the sequence, not simply at
// the end.
const QList<TShopCsvColumn>& StoreFileColumns()
{
    static const QList<TShopCsvColumn> list = [] {
        QList<TShopCsvColumn> l = Columns({
            {u"ItemID"_s, T::Integer},
            {u"CatalogueNumber"_s, T::Text, 25},
            {u"Producer"_s, T::Text, 50},
            {u"Name"_s, T::Text, 65},
            {u"Description"_s, T::Memo},
            {u"EnhDescription"_s, T::Memo},
            {u"Discount"_s, T::Float},
            {u"IsNew"_s, T::Boolean},
            {u"Price"_s, T::Float},
            {u"PriceWithVat"_s, T::Float},
            {u"Vat"_s, T::Float},
            {u"Added"_s, T::DateTime},
            {u"ValidTo"_s, T::DateTime},
            {u"Picture"_s, T::Text, 255},
            {u"BigPicture"_s, T::Text, 255},
        });
        for (const char* n : {"PriceA", "PriceB", "PriceC", "PriceD"})
            l.append({QString::fromLatin1(n), T::Float});
        // The prefix is the outer loop, so MinAmount1 to MinAmount4 come first and AmountPrice1 to
        // AmountPrice4 follow them.
        for (const char* prefix : {"MinAmount", "AmountPrice"})
            for (int i = 1; i <= 4; ++i)
                l.append({QString::fromLatin1(prefix) + QString::number(i), T::Float});
        l.append({u"AmountPriceByDealer"_s, T::Boolean});
        for (const char* n : {"Lump", "LumpWithVat", "LumpA", "LumpB", "LumpC", "LumpD"})
            l.append({QString::fromLatin1(n), T::Float});
        l += Columns({
            {u"Properties"_s, T::Integer},
            {u"NotInStore"_s, T::Boolean},
            {u"Preparing"_s, T::Boolean},
            {u"MeasurementUnit"_s, T::Text},
            {u"SellingNotAllowed"_s, T::Boolean},
            {u"Hidden"_s, T::Boolean},
            {u"CountInStore"_s, T::Float},
            {u"Sale"_s, T::Boolean},
            {u"Weight"_s, T::Float},
            {u"WeightOfPacking"_s, T::Float},
            {u"CountInPacking"_s, T::Float},
            {u"SaleAllPacking"_s, T::Boolean},
            {u"Guaranty"_s, T::Integer},
            {u"Term"_s, T::Integer},
            {u"SupplyStoreID"_s, T::Integer},
            {u"OnePerParcel"_s, T::Boolean},
        });
        for (int i = 1; i <= 5; ++i)
            l.append({u"ParStr"_s + QString::number(i), T::Text, 255});
        for (int i = 1; i <= 3; ++i)
            l.append({u"ParDat"_s + QString::number(i), T::DateTime});
        for (int i = 1; i <= 3; ++i)
            l.append({u"ParNum"_s + QString::number(i), T::Float});
        for (int i = 1; i <= 3; ++i)
            l.append({u"ParLog"_s + QString::number(i), T::Boolean});
        l += Columns({
            {u"TemplateCatalog"_s, T::Text, 50},
            {u"TemplateDetail"_s, T::Text, 50},
            {u"IDES"_s, T::Text, 32},
            {u"NeverInTopTen"_s, T::Boolean},
            {u"AlwaysInTopTen"_s, T::Boolean},
            {u"SimulateDailySale"_s, T::Float},
            {u"NonEnumerable"_s, T::Boolean},
            {u"InputFields"_s, T::Text, 255},
            {u"HidePrice"_s, T::Boolean},
            {u"StayOnTop"_s, T::Boolean},
        });
        return l;
    }();
    return list;
}

// Turns one value into a field that can be joined with semicolons; texts are escaped for that. A
// null value gives an empty field for every type, also for a Boolean, which is otherwise True or
// False.
QString FormatShopValue(const QVariant& value, TShopCsvType type)
{
    if (value.isNull() || !value.isValid())
        return {};
    switch (type) {
        case T::Integer:
            return QString::number(value.toLongLong());
        case T::Float:
            return FormatFloat(value.toDouble());
        case T::Boolean:
            return value.toBool() ? u"True"_s : u"False"_s;
        case T::Date:
        case T::DateTime: {
            // A DateTime column is written without its time, as dd.MM.yyyy. Both a QDate and a
            // QDateTime are accepted, because WriteTableFile may supply either.
            const QDate d = value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate();
            return d.isValid() ? d.toString(u"dd.MM.yyyy"_s) : QString();
        }
        case T::Text:
        case T::Memo:
            return Escape(value.toString());
    }
    return {};
}

namespace {

// One value of the file, read from its place in the file's text without a
// copy of its own unless it is a text (a large file has millions of them).
QVariant ParseValue(QStringView text, TShopCsvType type)
{
    // The result has the column's type. An empty number or date gives a null value, an empty text
    // gives an empty text and an empty Boolean gives false. A number or date that cannot be read
    // throws EConvertError.
    switch (type) {
        case T::Text:
        case T::Memo:
            return text.contains(u"&#"_s) ? Unescape(text.toString()) : text.toString();
        case T::Boolean:
            // An exact comparison without trimming: "true", "1" or "True" followed by a blank all
            // read as false.
            return text == u"True"_s;
        case T::Integer: {
            const QStringView t = text.trimmed();
            if (t.isEmpty())
                return {};
            bool ok = false;
            const qlonglong v = t.toLongLong(&ok);
            if (!ok)
                throw EConvertError(u"„%1“ není platné celé číslo."_s.arg(text));
            return v;
        }
        case T::Float: {
            const QStringView t = text.trimmed();
            if (t.isEmpty())
                return {};
            // The C locale refusing a group separator, made once: a copy per
            // value cost more than the parse itself on a large file.
            static const QLocale c = [] {
                // Refusing the group separator matters because a comma could be meant as a decimal
                // sign. With it accepted, "1,234" would quietly become 1234; here it is an error.
                QLocale l = QLocale::c();
                l.setNumberOptions(QLocale::RejectGroupSeparator);
                return l;
            }();
            bool ok = false;
            double v = 0;
            // A decimal comma written as an escape is taken as the decimal point: "12&#004450"
            // becomes "12.50" and reads as 12.5. The general Unescape would give a real comma,
            // which the C locale does not take as a decimal sign.
            if (t.contains(u"&#"_s)) {
                QString s = t.toString();
                s.replace(u"&#0044"_s, u"."_s);
                s.replace(u"&#0046"_s, u"."_s);
                v = c.toDouble(s, &ok);
            } else {
                v = c.toDouble(t, &ok);
            }
            if (!ok)
                throw EConvertError(u"„%1“ není platné číslo."_s.arg(text));
            return v;
        }
        case T::Date:
        case T::DateTime:
            if (text.trimmed().isEmpty())
                return {};
            return ParseDate(text, type == T::DateTime);
    }
    return {};
}

// The next line of the text from Pos on, without its LF and a CR before it;
// Pos moves past it. False at the end.
bool NextLine(QStringView text, qsizetype& pos, QStringView& line)
{
    if (pos >= text.size())
        return false;
    qsizetype end = text.indexOf(u'\n', pos);
    if (end < 0)
        end = text.size();
    line = text.sliced(pos, end - pos);
    if (line.endsWith(u'\r'))
        line.chop(1);
    // For a last line without LF this is one past the size, which the check at the top catches. A
    // file that ends in LF yields no extra empty line.
    pos = end + 1;
    return true;
}

// A line with n semicolons gives n + 1 fields: "1;;3" splits into "1", "" and "3". The views point
// into the decoded text, which must outlive them, and the vector is handed in so that its memory
// is reused from row to row.
void SplitFields(QStringView line, std::vector<QStringView>& fields)
{
    fields.clear();
    qsizetype start = 0;
    for (;;) {
        const qsizetype at = line.indexOf(u';', start);
        if (at < 0) {
            fields.push_back(line.sliced(start));
            return;
        }
        fields.push_back(line.sliced(start, at - start));
        start = at + 1;
    }
}

}  // namespace

QVariant ParseShopValue(const QString& text, TShopCsvType type) { return ParseValue(QStringView(text), type); }

// Parses the whole file before returning, so the caller gets all the rows or an exception. Present
// lists the known columns found in the header, and each row has one value for each entry of
// Present, in the same order. Columns of the file that are not in the list are ignored.
TShopCsvData ReadShopCsv(const QByteArray& bytes, const QList<TShopCsvColumn>& columns, const QString& fileName)
{
    const QString decoded = DecodeFile(bytes);
    const QStringView text(decoded);
    qsizetype pos = 0;
    QStringView line;
    int lineNo = 0;
    // The header: the first line that is not empty.
    bool haveHeader = false;
    while (NextLine(text, pos, line)) {
        ++lineNo;
        if (!line.isEmpty()) {
            haveHeader = true;
            break;
        }
    }
    // The header has to stand on the very first line; a file that begins with a blank line is
    // refused like an empty one.
    if (!haveHeader || lineNo != 1)
        throw EShopCsvError(u"Soubor %1 je prázdný.\nChybí řádek s názvy sloupců."_s.arg(fileName));
    std::vector<QStringView> header;
    SplitFields(line, header);
    TShopCsvData data;
    QList<qsizetype> at;  // file position per column of Present
    // Present follows the order of the column list, and at remembers the place in the file. For
    // orders, the header "ItemID;OrderNumber" gives Present = {OrderNumber, ItemID} and at = {1,
    // 0}. When a name is repeated in the header, its first place counts.
    for (const TShopCsvColumn& c : columns)
        for (size_t i = 0; i < header.size(); ++i)
            if (header[i].trimmed().compare(c.Name, Qt::CaseInsensitive) == 0) {
                data.Present.append(c);
                at.append(qsizetype(i));
                break;
            }
    std::vector<QStringView> values;
    // The number of line ends is at least the number of rows, since the header line takes one of
    // them, so the list does not grow while it is filled.
    data.Rows.reserve(text.count(u'\n'));
    while (NextLine(text, pos, line)) {
        ++lineNo;
        // A blank line is skipped but has been counted, so the number in an error message is the
        // line a text editor shows.
        if (line.isEmpty())
            continue;
        SplitFields(line, values);
        QVariantList row;
        row.reserve(at.size());
        for (qsizetype i = 0; i < at.size(); ++i) {
            // A row may be shorter than the header; its missing fields are parsed as empty ones.
            // Fields beyond the header are not looked at.
            const QStringView value = size_t(at[i]) < values.size() ? values[size_t(at[i])] : QStringView();
            try {
                row.append(ParseValue(value, data.Present[i].Type));
            } catch (const EConvertError& e) {
                // The column name and the message go into one arg call, which fills both places in
                // a single pass. The message quotes text from the file, and a percent sign with a
                // digit in it is therefore not taken for a place to fill.
                throw EShopCsvError(u"Soubor %1, řádek %2, sloupec %3: %4"_s.arg(fileName).arg(lineNo).arg(
                    data.Present[i].Name, e.message()));
            }
        }
        data.Rows.append(std::move(row));
    }
    return data;
}

// Writes the header line first, also when there are no rows. Lines end in LF, and a row shorter
// than the column list is filled up with empty fields.
QByteArray WriteShopCsv(const QList<TShopCsvColumn>& columns, const QList<QVariantList>& rows)
{
    QString text;
    QStringList names;
    for (const TShopCsvColumn& c : columns)
        names.append(c.Name);
    text += names.join(u';') + u'\n';
    for (const QVariantList& row : rows) {
        QStringList values;
        for (int i = 0; i < columns.size(); ++i)
            values.append(FormatShopValue(i < row.size() ? row[i] : QVariant(), columns[i].Type));
        text += values.join(u';') + u'\n';
    }
    const QByteArray bytes = EncodeWindows1250(text);
    // The bytes are decoded again and compared with the text, so a character that does not survive
    // the encoding stops the export and is named in the message, instead of reaching the shop as
    // something else.
    if (DecodeWindows1250(bytes) != text) {
        const QString back = DecodeWindows1250(bytes);
        for (qsizetype i = 0; i < text.size() && i < back.size(); ++i)
            if (text[i] != back[i])
                throw EShopCsvError(u"Znak „%1“ nelze zapsat v kódování windows-1250."_s.arg(text[i]));
    }
    return bytes;
}

// Either of the two rights is enough. Otherwise the refusal is raised as an exception, and callers
// such as Store and SyncShopOrderStates count on control not coming back; RunShopStep calls this
// before it runs any program that brings a file back.
void CheckShopRights()
{
    data::TBoUser* user = data::CurrentUser;
    if (!user || user->HasRight(kEntityObjednavky, data::RightFull) ||
        user->HasRight(kEntityObjednavky, data::RightEditAll))
        return;
    data::TBoUser::RightRefusal(data::RightEditAll, kEntityObjednavky).Raise();
}

// A company name that is more than blanks wins and is returned untrimmed. Otherwise the name is
// put together from the parts that are filled: "Dr", "A" and "B" give "Dr, A B".
QString ShopCustomerName(const QString& companyName, const QString& title, const QString& firstName,
                         const QString& lastName)
{
    if (!companyName.trimmed().isEmpty())
        return companyName;
    QString name;
    if (!title.isEmpty())
        name += title + u", "_s;
    if (!firstName.isEmpty())
        name += firstName + u' ';
    return name + lastName;
}

// Cuts at the first underscore, so "S1_A_2" gives sklad "S1" and polozka "A_2"; without an
// underscore the whole text is polozka and sklad is empty. The outputs must not be the same string
// as ides, which is read again after sklad is set.
void SplitShopItemIdes(const QString& ides, QString& sklad, QString& polozka)
{
    const qsizetype at = ides.indexOf(u'_');
    sklad = at < 0 ? QString() : ides.left(at);
    polozka = at < 0 ? ides : ides.mid(at + 1);
}

// The codes jump from 4 to 10, so an entry has to be found by its code and not by its place in the
// list. SyncShopOrderStates works with codes 1, 2, 3 and 10 of these.
const QList<std::pair<int, QString>>& ShopOrderStates()
{
    static const QList<std::pair<int, QString>> states = {{0, u"Přijatá"_s},       {1, u"Vyřizuje se"_s},
                                                          {2, u"Expedováno"_s},    {3, u"Částečně vyřízená"_s},
                                                          {4, u"Nelze vyřídit"_s}, {10, u"Stornováno"_s}};
    return states;
}

// The file's column names are the table's own here, so no name mapping is set. The three skipped
// columns appear in neither statement: an update leaves what the table holds in them, and an
// insert gives them no value.
TShopStoreResult StoreShopCustomers(db::Database& shared, const QString& shopId, const QByteArray& file)
{
    TStoreRule rule{u"CUSTOMERS.DB"_s, {u"CustomerNumber"_s}, {u"ID"_s, u"Password"_s, u"DateRegistered"_s}, nullptr};
    return Store(shared, shopId, file, CustomersFileColumns(), rule, u"customers.txt"_s);
}

// A row is one item of an order, so the key is the pair OrderNumber and ItemID. A row without an
// ItemID is stored under 0, which is the row ShopOrdersUpdateFile later picks.
TShopStoreResult StoreShopOrders(db::Database& shared, const QString& shopId, const QByteArray& file)
{
    // Payment cards: the program takes no payment by card, so it keeps only
    // what tells the card apart for the order (its type and the last four
    // digits of its number); the expiry and the holder's address are not kept.
    TStoreRule rule{u"ORDERS.DB"_s,
                    {u"OrderNumber"_s, u"ItemID"_s},
                    {u"ExpirationPC"_s, u"AddressPC"_s},
                    &OrdersField,
                    &KeptOrdersValue};
    return Store(shared, shopId, file, OrdersFileColumns(), rule, u"orders.txt"_s);
}

// Takes just the rows with ItemID 0, not the rows of the single items. Five columns are filled;
// Remark, Cancel and CancelSubmitted stay in the header with empty values, even if the table has
// fields of those names.
QByteArray ShopOrdersUpdateFile(db::Database& shared)
{
    return WriteTableFile(shared, u"ORDERS.DB"_s, OrdersUpdateColumns(), db::SqlBuilder::equals({u"ItemID"_s}, {0}),
                          {u"EStore"_s, u"OrderNumber"_s},
                          {u"OrderNumber"_s, u"ItemID"_s, u"State"_s, u"State_ID"_s, u"DateDelivered"_s});
}

// The empty condition selects every row, for all values of EStore; sorting by EStore and ItemID
// keeps the file's order stable between runs.
QByteArray ShopStoreFile(db::Database& shared)
{
    return WriteTableFile(shared, u"STORE.DB"_s, StoreFileColumns(), {}, {u"EStore"_s, u"ItemID"_s});
}

// Blanks and hyphens are dropped before counting, so "1234-5678" gives "****5678". A number of
// four characters or fewer is masked completely, as its last four would be the whole of it.
// Masking a masked number again changes nothing.
QString MaskedCardNumber(const QString& number)
{
    QString digits;
    for (const QChar c : number)
        if (c != u' ' && c != u'-')
            digits.append(c);
    if (digits.size() <= 4)
        return QString(digits.size(), u'*');
    return QString(digits.size() - 4, u'*') + digits.right(4);
}

// An empty result means that the text is not a valid shop number, and callers have to test for it.
// A blank text stands for shop 0001. Digits are kept as typed: "12" stays "12" and is not filled
// up with zeros, while "12345" is refused for its length.
QString NormalizedShopId(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return u"0001"_s;
    for (QChar c : t)
        if (c < u'0' || c > u'9')
            return {};
    return t.size() > 4 ? QString() : t;
}

// Works in both directions between ORDERS.DB and SOBJH.DB, joined by DokladS. The program's Stav
// moves the shop's state forward, and a cancellation in the shop marks the program's order as
// cancelled. The changes are collected first and written once the reading statement is closed, so
// no row is changed while it is being read.
int SyncShopOrderStates(db::Database& shared)
{
    CheckShopRights();
    const QString orders = shared.requireTable(u"ORDERS.DB"_s);
    const QString headers = shared.requireTable(u"SOBJH.DB"_s);
    // The loop below reads these columns by position: 0 Klic, 1 State_ID, 2 Stav, 3 Stornovano, 4
    // DoklSRada, 5 DoklSCislo. Orders in state 2 are left out, since neither rule below applies to
    // them.
    db::SqlBuilder read;
    read.raw(u"select o."_s)
        .ident(u"Klic"_s)
        .raw(u", o."_s)
        .ident(u"State_ID"_s)
        .raw(u", h."_s)
        .ident(u"Stav"_s)
        .raw(u", h."_s)
        .ident(u"Stornovano"_s)
        .raw(u", h."_s)
        .ident(u"DoklSRada"_s)
        .raw(u", h."_s)
        .ident(u"DoklSCislo"_s)
        .raw(u" from "_s)
        .ident(orders)
        .raw(u" o join "_s)
        .ident(headers)
        .raw(u" h on h."_s)
        .ident(u"DokladS"_s)
        .raw(u" = o."_s)
        .ident(u"DokladS"_s)
        .raw(u" where o."_s)
        .ident(u"DokladS"_s)
        .raw(u" <> ''"_s)
        .raw(u" and o."_s)
        .ident(u"State_ID"_s)
        .raw(u" <> "_s)
        .value(2);
    // One entry serves both kinds of change. A Klic other than 0 sets NewState on that row of
    // ORDERS.DB; a Klic of 0 marks the header named by Rada and Cislo as cancelled. Store numbers
    // an empty table from 1, which leaves 0 free for this.
    struct TChange {
        qint64 Klic;
        int NewState;
        QString Rada, Cislo;
    };
    QList<TChange> changes;
    {
        db::Statement st = shared.prepare(read);
        while (st.next()) {
            const int state = st.integer(1);
            const QString stav = st.text(2).trimmed();
            // A shop order in state 1 goes to 3 when Stav is "C" and to 2 when it is "V"; other
            // values leave it alone. State 10 changes the header instead, and just when Stornovano
            // is not set yet, so a repeated run finds nothing more to do there.
            if (state == 1 && (stav == u"C"_s || stav == u"V"_s))
                changes.append({st.int64(0), stav == u"C"_s ? 3 : 2, {}, {}});
            else if (state == 10 && !st.boolean(3))
                changes.append({0, 0, st.text(4), st.text(5)});
        }
    }
    // All changes go into one transaction, so a failure between two updates does not leave the
    // shop's table and the program's headers half matched.
    auto tx = shared.begin();
    int changed = 0;
    for (const TChange& c : changes) {
        if (c.Klic)
            changed += int(shared.exec(db::SqlBuilder::update(orders, {u"State_ID"_s}, {c.NewState},
                                                              db::SqlBuilder::equals({u"Klic"_s}, {c.Klic}))));
        else
            changed += int(shared.exec(
                db::SqlBuilder::update(headers, {u"Stornovano"_s}, {true},
                                       db::SqlBuilder::equals({u"DoklSRada"_s, u"DoklSCislo"_s}, {c.Rada, c.Cislo}))));
    }
    tx.commit();
    return changed;
}

QString ShopOrderSeriesCode(db::Database& shared)
{
    db::SqlBuilder q;
    q.raw(u"select "_s).ident(u"EDoklRadaObj"_s).raw(u" from "_s).ident(shared.requireTable(u"SPARAMSKL.DB"_s));
    const QString code = shared.scalar(q).toString().trimmed();
    // The code used when the setting is blank or SPARAMSKL.DB has no row. EnsureShopOrderSeries
    // searches and inserts with this same result, so both agree on the default.
    return code.isEmpty() ? u"eobj"_s : code;
}

// Returns true when the series exists or has just been made, and false with a text in error when
// its code was taken in the meantime. A missing right and other database errors leave as
// exceptions.
bool EnsureShopOrderSeries(db::Database& shared, int uid, QString& error)
{
    error.clear();
    const QString code = ShopOrderSeriesCode(shared);
    const QString series = shared.requireTable(u"LDOKLADY.DB"_s);
    // The right is checked after this test, so a user without it can still work with a series that
    // already exists.
    if (shared.rowCount(u"LDOKLADY.DB"_s, db::SqlBuilder::equals({u"Rada"_s}, {code})) > 0)
        return true;
    CheckShopRights();
    try {
        db::SqlBuilder mena;
        mena.raw(u"select "_s).ident(u"Mena"_s).raw(u" from "_s).ident(shared.requireTable(u"LFIRMA.DB"_s));
        const QString currency = shared.scalar(mena).toString();
        auto tx = shared.begin();
        shared.exec(db::SqlBuilder::insert(series,
                                           {u"Rada"_s, u"Nazev"_s, u"PristiCislo"_s, u"Agenda"_s, u"TypDokladu"_s,
                                            u"Mena"_s, u"PS"_s, u"Prijem"_s, u"Vydej"_s, u"UID"_s, u"Zmeneno"_s},
                                           {code, u"Objednávky z Eshopu"_s, u"0001"_s, u"O"_s, u"O"_s, currency, 0.0,
                                            0.0, 0.0, uid, QDateTime::currentDateTime()}));
        tx.commit();
    } catch (const db::EngineError& e) {
        // Another user may have inserted the same code between the test above and the insert. That
        // one case becomes a message; the rest is passed on to the caller.
        if (!e.isKeyViolation())
            throw;
        error = u"Vytvářený doklad %1 existuje v dokladových řadách."_s.arg(code);
        return false;
    }
    return true;
}

// --- the exchange with the shop -------------------------------------------------------

QString ShopSettingsFileName(const QString& companiesDir, const QString& companyFolder)
{
    // The folder's name is joined directly to the rest of the file name: "ABC" gives
    // ABCSMarvix.ini in companiesDir, beside the folder and not in it.
    return QDir(companiesDir).filePath(companyFolder + u"SMarvix.ini"_s);
}

// Missing entries give safe starting values: shop 0001 and all five switches off. A blank Command
// leaves the list empty, which RunShopStep takes as no transfer program being set.
TShopDialogSettings ReadShopSettings(const TExIniFile& ini)
{
    TShopDialogSettings s;
    s.Exchange.Folder = ini.ReadString(u"Main"_s, u"Path"_s, QString());
    s.Exchange.ShopId = ini.ReadString(u"Main"_s, u"ShopID"_s, u"0001"_s);
    const QString program = ini.ReadString(u"Main"_s, u"Command"_s, QString()).trimmed();
    if (!program.isEmpty()) {
        s.Exchange.Command << program;
        // The arguments are numbered from 1 and end at the first missing number: with CommandArg1
        // and CommandArg3 alone, just the first is used. The program stays in front of them, as
        // ShopStepArguments and RunShopStep expect.
        for (int n = 1;; ++n) {
            const QString key = u"CommandArg%1"_s.arg(n);
            if (!ini.ValueExists(u"Main"_s, key))
                break;
            s.Exchange.Command << ini.ReadString(u"Main"_s, key, QString());
        }
    }
    s.SendStore = ini.ReadBool(u"IWrite"_s, u"Store"_s, false);
    s.SendOrders = ini.ReadBool(u"IWrite"_s, u"Orders"_s, false);
    s.SendCustomers = ini.ReadBool(u"IWrite"_s, u"Customers"_s, false);
    s.ReceiveOrders = ini.ReadBool(u"IRead"_s, u"Orders"_s, false);
    s.ReceiveCustomers = ini.ReadBool(u"IRead"_s, u"Customers"_s, false);
    return s;
}

// The command and its arguments are read by ReadShopSettings but not written here, so a change
// made to them in s does not reach the ini, and the entries already there stay.
void WriteShopSettings(TExIniFile& ini, const TShopDialogSettings& s)
{
    ini.WriteString(u"Main"_s, u"Path"_s, s.Exchange.Folder);
    ini.WriteString(u"Main"_s, u"ShopID"_s, s.Exchange.ShopId);
    ini.WriteBool(u"IWrite"_s, u"Store"_s, s.SendStore);
    ini.WriteBool(u"IWrite"_s, u"Orders"_s, s.SendOrders);
    ini.WriteBool(u"IWrite"_s, u"Customers"_s, s.SendCustomers);
    ini.WriteBool(u"IRead"_s, u"Orders"_s, s.ReceiveOrders);
    ini.WriteBool(u"IRead"_s, u"Customers"_s, s.ReceiveCustomers);
}

QString ShopStepScript(TShopStep step)
{
    switch (step) {
        case TShopStep::ReceiveCustomers:
            return u"DownloadAllCustomers.osf"_s;
        case TShopStep::ReceiveOrders:
            return u"DownloadOrdersEx.osf"_s;
        case TShopStep::SendStore:
            return u"UploadStore.osf"_s;
        case TShopStep::SendOrderUpdates:
            return u"UpdateOrders.osf"_s;
    }
    // The switch has no default branch, so a compiler can warn when a new step is not handled.
    // This line is reached just by a value outside the enumeration.
    return {};
}

// The order is the configured arguments, the script, the shop and then the extra switch. Command
// {"prog", "-q"} with shop "12" and ReceiveOrders gives "-q", "DownloadOrdersEx.osf",
// "ShopKey=12". The shop number must be valid, as RunShopStep makes sure, or nothing would follow
// the equals sign.
QStringList ShopStepArguments(const TShopExchangeSettings& settings, TShopStep step)
{
    QStringList args = settings.Command.mid(1);
    args << ShopStepScript(step) << u"ShopKey="_s + NormalizedShopId(settings.ShopId);
    if (step == TShopStep::ReceiveCustomers || step == TShopStep::SendStore)
        args << u"vsechny=ano"_s;
    return args;
}

QString ShopInFolder(const TShopExchangeSettings& settings)
{
    return QDir::cleanPath(QDir(settings.Folder).filePath(u"Data/In"_s));
}

QString ShopOutFolder(const TShopExchangeSettings& settings)
{
    return QDir::cleanPath(QDir(settings.Folder).filePath(u"Data/Out"_s));
}

namespace {

// A received file goes into a folder beside Data/In named by the time.
bool MoveAside(const QString& file, const QString& dated, QString& error)
{
    if (!QDir().mkpath(dated)) {
        error = u"Složku %1 nelze vytvořit."_s.arg(QDir::toNativeSeparators(dated));
        return false;
    }
    const QFileInfo info(file);
    QString target = QDir(dated).filePath(info.fileName());
    // QFile::rename does not overwrite, so a free name is looked for: orders.txt, then
    // orders-2.txt, orders-3.txt. This happens within one run too, when RunShopStep moves an old
    // file away and later the received one into the same folder.
    for (int n = 2; QFile::exists(target); ++n)
        target = QDir(dated).filePath(u"%1-%2.%3"_s.arg(info.completeBaseName()).arg(n).arg(info.suffix()));
    if (!QFile::rename(file, target)) {
        error = u"Soubor %1 nelze přesunout do složky %2."_s.arg(QDir::toNativeSeparators(file),
                                                                 QDir::toNativeSeparators(dated));
        return false;
    }
    return true;
}

bool WriteFile(const QString& path, const QByteArray& bytes, QString& error)
{
    // QSaveFile writes to a temporary file and puts it in place at commit(), so whoever picks the
    // file up does not see half of it. After a failed write the previous file stays as it was.
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        error = u"Soubor %1 nelze zapsat: %2"_s.arg(QDir::toNativeSeparators(path), f.errorString());
        return false;
    }
    return true;
}

}  // namespace

// Checks the settings, writes the files to send, runs the program, then stores and moves away the
// file received. Each failure ends the step with a text in Message, including exceptions, which
// are caught below. The runner, when given, replaces the real start of the program.
TShopStepResult RunShopStep(db::Database& shared, const TShopExchangeSettings& settings, TShopStep step,
                            const TShopRunner& runner)
{
    TShopStepResult r;
    const QString shop = NormalizedShopId(settings.ShopId);
    if (shop.isEmpty()) {
        r.Message = u"Číslo prodejny „%1“ není platné: smí obsahovat nejvýše 4 číslice."_s.arg(settings.ShopId);
        return r;
    }
    if (settings.Folder.trimmed().isEmpty()) {
        r.Message = u"Není zadána složka programu pro přenos dat."_s;
        return r;
    }
    const bool receive = step == TShopStep::ReceiveCustomers || step == TShopStep::ReceiveOrders;
    const bool hasCommand = !settings.Command.isEmpty() && !settings.Command.first().trimmed().isEmpty();
    const QString in = ShopInFolder(settings);
    const QString out = ShopOutFolder(settings);
    const QString inFile =
        QDir(in).filePath(step == TShopStep::ReceiveCustomers ? u"customers.txt"_s : u"orders.txt"_s);
    // The time is taken once, so all files moved during this run share a folder. The "../" puts it
    // beside Data/In and not inside, and cleanPath resolves it to Data/In-<time>.
    const QString dated = QDir::cleanPath(
        QDir(in).filePath(u"../In-"_s + QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss-zzz"_s)));
    // Sending order updates with a program set also brings an orders file back, which is stored
    // like a normal receipt. Without a program that step ends once its file is written.
    const bool receivesFile = receive || (step == TShopStep::SendOrderUpdates && hasCommand);

    try {
        // A user who may not store what comes back runs nothing.
        if (receivesFile)
            CheckShopRights();
        // The files sent.
        if (!receive) {
            if (!QDir().mkpath(out)) {
                r.Message = u"Složku %1 nelze vytvořit."_s.arg(QDir::toNativeSeparators(out));
                return r;
            }
            // The contents are all built before the first file is written, so an error while
            // reading a table or encoding a text leaves Data/Out as it was.
            QList<std::pair<QString, QByteArray>> files;
            if (step == TShopStep::SendStore) {
                files.append({u"store.txt"_s, ShopStoreFile(shared)});
                // Written empty on purpose of replacement: content left in these two files by an
                // earlier run does not stay beside the new store.txt.
                files.append({u"levels.txt"_s, QByteArray()});
                files.append({u"inlevels.txt"_s, QByteArray()});
            } else {
                files.append({u"orders.txt"_s, ShopOrdersUpdateFile(shared)});
            }
            for (const auto& [name, bytes] : files)
                if (!WriteFile(QDir(out).filePath(name), bytes, r.Message))
                    return r;
        }
        // The command, with nothing of an earlier run left to be taken for its answer.
        if (hasCommand) {
            // If the old file cannot be moved, the program is not started, because afterwards
            // nothing would tell the old file from a new answer.
            if (receivesFile && QFile::exists(inFile) && !MoveAside(inFile, dated, r.Message))
                return r;
            const QString program = settings.Command.first();
            const QStringList args = ShopStepArguments(settings, step);
            const TRunOutput run =
                runner ? runner(program, args) : RunProgramResponsive(program, args, QString(), settings.TimeoutMs);
            r.CommandRun = true;
            if (!run.Succeeded()) {
                // Tells a program that ran and failed from one that could not be started, as the
                // user has to look for the cause in different places. A file waiting in Data/In is
                // not read in either case.
                r.Message = run.Started ? u"Program pro přenos dat %1 (%2) skončil chybou: %3"_s.arg(
                                              QDir::toNativeSeparators(program), ShopStepScript(step), run.ErrorText)
                                        : u"Program pro přenos dat %1 se nepodařilo spustit: %2"_s.arg(
                                              QDir::toNativeSeparators(program), run.ErrorText);
                if (!run.ErrorOutput.isEmpty())
                    r.Message += u"\n\nVýstup programu:\n"_s + run.ErrorOutput;
                return r;
            }
        }
        if (!receivesFile) {
            r.Ok = true;
            r.Message = hasCommand ? u"Soubory byly zapsány do složky %1 a předány programu pro přenos dat."_s.arg(
                                         QDir::toNativeSeparators(out))
                                   : u"Soubory byly zapsány do složky %1. Program pro přenos dat není nastaven, "
                                     u"odeslání zajistí jiná úloha."_s.arg(QDir::toNativeSeparators(out));
            return r;
        }
        QFile f(inFile);
        // After a run of the program, a file found here is its answer, since an older one was
        // moved away. Without a program it is whatever another job has put there.
        if (!f.exists()) {
            r.Message = u"Soubor %1 nebyl nalezen."_s.arg(QDir::toNativeSeparators(inFile));
            return r;
        }
        if (!f.open(QIODevice::ReadOnly)) {
            r.Message = u"Soubor %1 nelze číst: %2"_s.arg(QDir::toNativeSeparators(inFile), f.errorString());
            return r;
        }
        const QByteArray bytes = f.readAll();
        // Closed before MoveAside, because Windows does not let a file be renamed while it is open
        // this way.
        f.close();
        // The normalized number is passed on, so rows are stored under "0001" also when the
        // setting is blank. Sent order updates take the second branch, as what they bring back is
        // an orders file.
        r.Stored = step == TShopStep::ReceiveCustomers ? StoreShopCustomers(shared, shop, bytes)
                                                       : StoreShopOrders(shared, shop, bytes);
        QString moveError;
        // The rows are committed by now, so a failed move does not turn the step into a failure;
        // its text is added to the message. Reading the same file again would update those rows,
        // not add them twice.
        const bool moved = MoveAside(inFile, dated, moveError);
        r.Ok = true;
        r.Message = u"Soubor %1: přijato nových záznamů %2, aktualizovaných %3."_s.arg(QFileInfo(inFile).fileName())
                        .arg(r.Stored.Added)
                        .arg(r.Stored.Updated);
        if (!hasCommand)
            r.Message += u" Program pro přenos dat není nastaven: načten soubor, který do složky uložila jiná úloha."_s;
        if (!moved)
            r.Message += u"\n"_s + moveError;
    } catch (const Exception& e) {
        // When storing throws, the move above has not been reached and the received file is still
        // in Data/In. Files already written to Data/Out stay there as well.
        r.Ok = false;
        r.Message = e.message();
    } catch (const db::EngineError& e) {
        r.Ok = false;
        r.Message = QString::fromUtf8(e.what());
    } catch (const dataset::EDatabaseError& e) {
        r.Ok = false;
        r.Message = e.message();
    }
    return r;
}

}  // namespace pelorn::invoicing::eshop
