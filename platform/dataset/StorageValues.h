#pragma once

#include "platform/dataset/TField.h"

#include "platform/db/TableDef.h"

#include <QVariant>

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

}  // namespace pelorn::dataset
