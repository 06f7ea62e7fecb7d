#pragma once

#include "foundation/FErrors.h"

#include "platform/dataset/DataSetTypes.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace pelorn::db {
struct IndexDef;
}
namespace pelorn::dataset {
class TDataSet;
class TDataSource;
class TField;
class TTable;
}  // namespace pelorn::dataset

// Record location past the master link and the filter of a table, and the
// record key: the primary key of a record as a text that finds it again.

namespace pelorn {

class TExIniFile;
class TFTable;

// What LocateExStart suspended, so that LocateExEnd can undo it. Owned by
// the caller between the two calls.
struct TLocateExParams {
    bool IgnoreMaster = false;                          // suspend the master link
    bool IgnoreFilter = false;                          // suspend the filter
    bool DisableControls = false;                       // disable the bound controls
    bool KeepPosition = false;                          // return to the current record afterwards
    dataset::TDataSource* SavedMasterSource = nullptr;  // not owned
    bool WasFiltered = false;
    dataset::TBookmark SavedBookmark;
};

class ELocateEx : public Exception {
public:
    using Exception::Exception;
};

class ELookupEx : public Exception {
public:
    using Exception::Exception;
};

// Suspends what Params asks for and locates. A closed table raises ELocateEx
// "Nelze provést hledání nad zavřenou tabulkou (%s).", a table in edit,
// insert or key entry "Nelze provést hledání nad rozeditovanou tabulkou
// (%s)." (the table's name), both with the flags cleared so that
// LocateExEnd does nothing. A failing search raises ELocateEx
// "LocateExStart on <fields>" and the engine's message on the next line;
// the suspended state stays recorded for LocateExEnd.
bool LocateExStart(dataset::TTable& table, const QString& keyFields, const QVariant& keyValues,
                   dataset::TLocateOptions options, TLocateExParams& params);
// Puts back the master link, the filter and the position, and enables the controls.
void LocateExEnd(dataset::TTable& table, TLocateExParams& params);
void ClearLocateExFlags(TLocateExParams& params);

// The value of ResultFields (a QVariantList for several) of the record whose
// KeyFields hold KeyValues, or Default. In browse state the table's master
// link and filter are suspended as asked and the table is restored to its
// link, filter and record in every case, also when the lookup fails. While a
// record is being edited or inserted the search runs on a second table
// object, so the record in edit is not touched (a calculated result field
// then raises "Nelze provést hledání %s nad tabulkou (%s) se změněným
// záznamem."). A closed table raises ELookupEx "Nelze provést hledání nad
// zavřenou tabulkou (%s)."; a failing search ELookupEx "LookupEx on
// <fields>" with the engine's message on the next line.
QVariant LookupEx(dataset::TTable& table, const QString& keyFields, const QVariant& keyValues,
                  const QString& resultFields, const QVariant& defaultValue, bool ignoreMaster, bool ignoreFilter);

// ---- Record keys ----
// The primary-key values of the current record, each escaped and followed by
// ";" (Rada = 'A;B\C', Cislo = 7 gives A\;B\\C;7;). Values are written
// locale-independently: "." decimals, dates month.day.year ("03.15.2008"),
// times "hh:mm:ss", booleans "True"/"False". Empty without a primary index.
QString RecordKeyToStr(dataset::TDataSet* dataSet);
// Makes the record of the key text current (browse state required: an
// EAssertionFailed "ATable.State<>dsBrowse" otherwise). False without a
// primary index, for a text of another number of values, or when no record
// has the key. The index order, master link and controls are as before
// afterwards; a found record stays current.
bool LocateByKeyStr(dataset::TTable& table, const QString& keyText);
// The key texts of the marked rows in the order of the marks. True on
// success; on a failure the table's marks and the list are cleared and the
// result is false. Filter, master link and position are restored.
bool MarkedRowsToKeyList(TFTable& table, QStringList& list);
// Marks the records of the key texts; answers how many were found.
int KeyListToMarkedRows(TFTable& table, const QStringList& list);
// Writes the current record's key text as "PK" of the section Prefix +
// the table name without extension, after erasing that section. Key texts
// of any length are kept; one holding a line break (which a settings line
// cannot) is not written.
void SaveRecordKeyToIni(dataset::TTable& table, TExIniFile& ini, const QString& sectionPrefix);
bool LoadRecordKeyFromIni(dataset::TTable& table, TExIniFile& ini, const QString& sectionPrefix);

// ---- Indexes ----
// The primary index of a table dataset, or null (other datasets have none).
const db::IndexDef* FindPrimaryIndexDef(dataset::TDataSet* dataSet);
// The fields of the primary index in index order (empty without one).
std::vector<dataset::TField*> PrimaryKeyFields(dataset::TDataSet* dataSet);
// The fields of every unique index in index order (a field shared by two
// indexes appears twice).
std::vector<dataset::TField*> UniqueIndexFields(dataset::TTable& table);
// The fields of the table's current order (";"-separated).
QString ActiveIndexFields(dataset::TTable& table);
// The leading fields of the current order that the master link binds.
std::vector<dataset::TField*> MasterLinkFields(dataset::TTable& table);
// Whether an index has exactly FieldName as its field list, case-sensitive
// when CaseSensitive, case-insensitive otherwise.
bool HasIndexOnField(dataset::TTable& table, const QString& fieldName, bool caseSensitive);

// ---- Small routines ----
// "\" doubled, ";" written as "\;".
QString EscapeKeyValue(const QString& value);
// One value per ";"-ended entry; "\\" and "\;" give "\" and ";", a backslash
// before anything else is dropped with that character.
QStringList UnescapeKeyList(const QString& keyText);
// "" for NULL, else the value in the key text's form.
QString FieldKeyText(const dataset::TField& field);
// Empty text clears the field; other text is read in the key text's form.
void SetFieldText(dataset::TField& field, const QString& text);

}  // namespace pelorn
