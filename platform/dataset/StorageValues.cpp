/*
 * Converts field values between the form a dataset holds and the form the engine stores.
 * StorageValue goes towards the engine and FieldFromStorage comes back; both make NULL of an empty
 * text, so a text field has one form of "no value". ReadFieldFromStorage serves walks over many
 * rows: it takes a text's raw bytes, lets TStorageTexts reuse the column's last decoded text and
 * leaves other values to FieldFromStorage.
 */
#include "platform/dataset/StorageValues.h"

#include "platform/db/Statement.h"

#include <cstring>

namespace pelorn::dataset {

TFieldType DataSetFieldType(db::FieldType type)
{
    switch (type) {
        case db::FieldType::String:
            return TFieldType::ftString;
        case db::FieldType::Date:
            return TFieldType::ftDate;
        case db::FieldType::BlobMemo:
            return TFieldType::ftMemo;
        case db::FieldType::BlobBinary:
            return TFieldType::ftBlob;
        case db::FieldType::Bool:
            return TFieldType::ftBoolean;
        case db::FieldType::Int16:
            return TFieldType::ftSmallint;
        case db::FieldType::Int32:
            return TFieldType::ftInteger;
        case db::FieldType::Float:
            return TFieldType::ftFloat;
        case db::FieldType::Money:
            return TFieldType::ftCurrency;
        case db::FieldType::Time:
            return TFieldType::ftTime;
        case db::FieldType::Timestamp:
            return TFieldType::ftDateTime;
    }
    return TFieldType::ftUnknown;
}

QVariant StorageValue(const TField* field, const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return QVariant();
    switch (field->DataType()) {
        case TFieldType::ftString:
        case TFieldType::ftMemo: {
            const QString s = value.toString();
            return s.isEmpty() ? QVariant() : QVariant(s);
        }
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint:
            // The integer widths are all bound as 64-bit integers, and a Boolean below as 0 or 1
            // of the same type.
            return QVariant(static_cast<qlonglong>(value.toLongLong()));
        case TFieldType::ftBoolean:
            return QVariant(static_cast<qlonglong>(value.toBool() ? 1 : 0));
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
            return QVariant(value.toDouble());
        case TFieldType::ftDate:
            // A date-time given to a date field drops its time first: 1.3.2008 14:30 is stored as
            // 1.3.2008.
            return db::storedDate(value.typeId() == QMetaType::QDateTime ? value.toDateTime().date() : value.toDate());
        case TFieldType::ftTime:
            return db::storedTime(value.toTime());
        case TFieldType::ftDateTime:
            return db::storedTimestamp(value.toDateTime());
        case TFieldType::ftBlob:
            return value.toByteArray();
        case TFieldType::ftUnknown:
            return value;
    }
    return value;
}

QVariant FieldFromStorage(const TField* field, db::Statement& st, int column)
{
    if (st.isNull(column))
        return QVariant();
    switch (field->DataType()) {
        case TFieldType::ftString:
        case TFieldType::ftMemo: {
            const QString s = st.text(column);
            return s.isEmpty() ? QVariant() : QVariant(s);
        }
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
            return QVariant(st.integer(column));
        case TFieldType::ftLargeint:
            return QVariant(static_cast<qlonglong>(st.int64(column)));
        case TFieldType::ftBoolean:
            return QVariant(st.boolean(column));
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
            return QVariant(st.real(column));
        case TFieldType::ftDate:
            return QVariant(st.date(column));
        case TFieldType::ftTime:
            return QVariant(st.time(column));
        case TFieldType::ftDateTime:
            return QVariant(st.timestamp(column));
        case TFieldType::ftBlob:
            return QVariant(st.blob(column));
        case TFieldType::ftUnknown:
            return st.value(column);
    }
    return st.value(column);
}

const QString& TStorageTexts::Text(int column, const char* data, int bytes)
{
    // Long texts (notes) seldom repeat and would only be copied once more.
    if (column < 0 || bytes > kLongText) {
        // A text of 256 bytes is still kept by its column, one of 257 comes here. The column's
        // kept text stays, so a short text before and after a long one is decoded once.
        m_other = QString::fromUtf8(data, bytes);
        return m_other;
    }
    // Column 4 with three entries present grows the list to five. Growing may move the entries, so
    // an earlier returned reference must not be used after this.
    if (static_cast<size_t>(column) >= m_columns.size())
        m_columns.resize(static_cast<size_t>(column) + 1);
    TColumn& c = m_columns[static_cast<size_t>(column)];
    const size_t n = static_cast<size_t>(bytes);
    // Known tells a column not read yet from one whose kept text has no bytes. The test for zero
    // length keeps memcmp away from a data pointer that may be null.
    if (c.Known && c.Bytes.size() == n && (n == 0 || std::memcmp(c.Bytes.data(), data, n) == 0))
        return c.Text;
    c.Text = QString::fromUtf8(data, bytes);
    c.Bytes.assign(data, n);
    c.Known = true;
    return c.Text;
}

void ReadFieldFromStorage(QVariant& slot, const TField* field, db::Statement& st, int column, TStorageTexts& texts)
{
    const TFieldType type = field->DataType();
    const char* data = nullptr;
    int bytes = 0;
    if ((type == TFieldType::ftString || type == TFieldType::ftMemo) && st.textUtf8(column, data, bytes)) {
        static const QString none;
        // Zero bytes go past the cache, so the column's kept text survives an empty row in
        // between.
        const QString& s = bytes > 0 ? texts.Text(column, data, bytes) : none;
        if (s.isEmpty()) {
            slot = QVariant();
            return;
        }
        // A slot that holds this very text already (a reused buffer, a
        // column that repeats) keeps it; one that holds another text takes
        // this one in place.
        if (slot.typeId() == QMetaType::QString && !slot.isNull()) {
            const QString& held = *static_cast<const QString*>(slot.constData());
            // The same address and length mean that the slot already shares the cached string, so
            // there is nothing to write. An equal text at another address is not compared but
            // simply assigned.
            if (held.constData() == s.constData() && held.size() == s.size())
                return;
            slot.setValue(s);
            return;
        }
        slot = QVariant(s);
        return;
    }
    slot = FieldFromStorage(field, st, column);
}

}  // namespace pelorn::dataset
