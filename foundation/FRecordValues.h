#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

namespace pelorn::dataset {
class TDataSet;
class TField;
}  // namespace pelorn::dataset

// Record-level operations of data entry: a record's values as an image and
// back, value comparison, duplication of a field from the previous record,
// the next value of a field, and the tests that enable sorting, searching,
// filtering and duplication on a field.

namespace pelorn {

// Asked before a duplicated value is written; clearing ACanRewrite keeps the
// field as it is.
using TDuplicateQueryEvent = std::function<void(dataset::TField* AField, const QVariant& ANewValue, bool& ACanRewrite)>;

// Null as an element of a record image, told apart from an unassigned
// (invalid) QVariant.
QVariant VarNull();
bool VarIsNull(const QVariant& v);

// The values of all fields of the current record, element i the value of
// field i (VarNull() for a null value).
QVariantList RecordToVarArray(dataset::TDataSet* dataSet);
// Writes an image back into every field that can be modified; a null or
// unassigned element clears the field.
void VarArrayToRecord(dataset::TDataSet* dataSet, const QVariantList& image);
// Copies every non-null field of Source into the field of the same name of
// Dest, where Dest has one.
void CopyRecordValues(dataset::TDataSet* source, dataset::TDataSet* dest);
// Two unassigned values are equal, an unassigned and any other value not;
// arrays are equal when they have the same bounds, are not empty and are
// equal element by element; numbers compare by value.
bool SameVariantValue(const QVariant& a, const QVariant& b);

// The next value after Value for the field's type: a string field counts
// on alphanumerically within its size (null gives Size zeros), numbers add
// one, booleans flip, dates go to the next day (null gives 1 January of the
// current year). A string value whose next value would not fit the field's
// size is refused with ERangeError (the number would otherwise wrap to
// zeros and repeat a number used before). Other types raise the internal
// error "neznamy typ v IncFieldValue".
QVariant IncFieldValue(dataset::TField* field, const QVariant& value);
// 0 for null; a numeric field's value; otherwise its text read as a number
// (0 when it is none).
double FieldAsFloat(dataset::TField* field);
// The name of a dataset in messages: a program table's DisplayLabel when it
// differs from its TableName, else the table name, else the component name.
QString DataSetCaption(dataset::TDataSet* dataSet);

// Takes the value of Field from the previous record into the current one
// (appending: from the last record). In browse state the record goes into
// edit first. The record being entered or edited is never left, so nothing
// typed so far can be lost. OnQuery may refuse the value. The dataset's Tag
// is 100 while it runs. True when the value was written.
bool DuplicateFromPreviousRecord(dataset::TDataSet* dataSet, dataset::TField* field,
                                 const TDuplicateQueryEvent& onQuery);

// The field exists and can be modified, and a program table's
// OnAskCanDuplicate handler (when it has one) agrees.
bool CanDuplicateField(dataset::TField* field);
// The field exists, is a stored field and not a memo or blob.
bool CanSortByField(dataset::TField* field);
bool CanSearchByField(dataset::TField* field);
bool CanFilterByField(dataset::TField* field);
bool CanTabField(dataset::TField* field);

// ---- Record templates ----
// A record template is text of "name=value" lines, one per field; the
// lines of a document's items carry a prefix before the name.

// The values of a template text by upper-cased field name; the first line
// of a name counts.
QHash<QString, QString> TemplateValues(const QString& text);
// One "name=value" line per field of the current record, Prefix before
// each name.
void AppendRecordLines(dataset::TDataSet& dataSet, const QString& prefix, QStringList& lines);
// The fields a template never writes: the primary key's (upper case) and
// the stamps UID, UZIVATEL and ZMENENO, which belong to the user applying
// the template.
QStringList KeyAndStampFields(dataset::TDataSet& dataSet);
// What a field gets whose name the template does not give.
enum class TMissingTemplateValue {
    Keep,  // its value stays
    Clear  // it is emptied
};
// Writes the template's values into every stored field that can be
// modified and is not in Kept (upper-case names), with the handler groups
// HeldEvents (dataset::THeldEvent flags) held meanwhile: the record's store
// runs its own rules.
void FillFromTemplate(dataset::TDataSet& dataSet, const QHash<QString, QString>& values, const QStringList& kept,
                      TMissingTemplateValue missing, unsigned heldEvents);

}  // namespace pelorn
