#pragma once

#include "platform/dataset/TField.h"

#include "platform/db/TableDef.h"

#include <QVariant>

#include <string>
#include <vector>

namespace pelorn::db {
class Statement;
}

namespace pelorn::dataset {

// The field type of a stored field type.
TFieldType DataSetFieldType(db::FieldType type);
// A field's value in the form the engine stores it (texts, integers,
// doubles, dates as stored texts); NULL for NULL and for empty text.
QVariant StorageValue(const TField* field, const QVariant& value);
// A column of the statement's current row as a value of the field.
QVariant FieldFromStorage(const TField* field, db::Statement& st, int column);

// The texts last read from each column of a walk over rows. A row that
// stores the same text in a column as the row read before it (a series, a
// document number of its lines, a unit, a currency) shares that value
// instead of decoding and allocating it again; any other text is read as
// FieldFromStorage reads it. The values are the same either way: a text is
// shared only when its stored bytes are the same.
class TStorageTexts {
public:
    // Forgets the texts (the columns mean other fields from now on).
    void Clear() { m_columns.clear(); }
    // The text of the column's UTF-8 bytes, valid until the next call.
    const QString& Text(int column, const char* data, int bytes);

private:
    static constexpr int kLongText = 256;
    struct TColumn {
        std::string Bytes;
        QString Text;
        bool Known = false;
    };
    std::vector<TColumn> m_columns;
    QString m_other;  // the last text not kept by its column
};

// FieldFromStorage into Slot, texts shared through Texts.
void ReadFieldFromStorage(QVariant& slot, const TField* field, db::Statement& st, int column, TStorageTexts& texts);

}  // namespace pelorn::dataset
