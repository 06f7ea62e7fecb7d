#pragma once

#include <QString>

namespace pelorn::dataset {
class TField;
}

// The texts of field values in CSV files. They do not depend on the
// station's locale: numbers with a decimal comma and no thousands
// separator, dates "d.m.yyyy", date-times followed by "h:mm:ss" (left out
// at midnight), booleans "PRAVDA"/"NEPRAVDA".
namespace pelorn::exchange::csv {

inline const QString kTrueText = QStringLiteral("PRAVDA");
inline const QString kFalseText = QStringLiteral("NEPRAVDA");

// The text of the field's value; empty for an empty field.
QString FieldExportText(const dataset::TField* field);

// Stores a text read from a file into the field: a boolean field becomes
// true exactly for "PRAVDA" in any case and false for anything else (an
// empty text included); every other field reads the text as its edit reads
// typed text (an empty text leaves a number or date empty). A text the
// field cannot take raises the field's own EDatabaseError.
void SetFieldFromText(dataset::TField* field, const QString& text);

// Whether the import may write the field: a stored field that is none of
// the system fields (Uzivatel, Zmeneno, UID), which only the rules of the
// data module set.
bool IsImportTarget(const dataset::TField* field);
// The system fields the data modules stamp.
bool IsSystemStampField(const QString& fieldName);

}  // namespace pelorn::exchange::csv
