#pragma once

#include <QString>

namespace pelorn::dataset {
class TTable;
}

// The descriptions of tables and fields (GZTABLES, GZFIELDS in the local
// program database): captions, hints, read-only flags and pick lists per
// kind of bookkeeping. Rows are delivered with the program; nothing here
// writes them. The general data module wraps these lookups for its callers.
namespace pelorn::data {

// One row of GZFIELDS.
struct TFieldInfo {
    QString TableName, FieldName, ProVorm;
    int FieldOrder = 0;
    bool ReadOnly = false, Visible = false, Calculated = false;
    QString LKForm, LKFields, DisplayLabel, ShortHint, Description;
};

// The derived code of a kind of bookkeeping: "C" gives "J"; "N", "R" and
// "V" give "P"; every other value maps to itself.
QString DerivedKind(const QString& kind);

// Whether a row with the kind letters ProVorm applies to a company of the
// kind; false without an open company.
bool FieldRowAppliesToKind(const QString& proVorm, const QString& kind, bool companyOpen);

// The row describing the field for a company of the kind (the empty kind
// with no company open): the row for all kinds, else the kind's own letter,
// else the derived letter. A table is named without regard to case, as the
// program's tables are everywhere (the descriptions name it in capitals, as
// a table component stores its name); the field name matches as stored.
bool FindFieldInfo(const QString& tableName, const QString& fieldName, const QString& kind, TFieldInfo& out);

// The fields of a table take their descriptions for a company of the kind:
// a described field its DisplayLabel (also an empty one, which shows the
// field's name) and Tag 1 when the description names a pick list, else 0;
// a field not described keeps its label and gets Tag 0. A data module's
// tables get them at the company's opening; a window's own table of a
// company's data (the posting page's journal lines) when it opens.
void ApplyFieldDescriptions(dataset::TTable& table, const QString& kind);

// The caption of a table (key: the TableName, "_" and the Tag when the Tag
// is not 0) for the kind: "H" the household caption, "J" or "C" the
// single-entry one, any other kind and no open company the double-entry
// one; the empty text when the table is not described. The table is named
// without regard to case.
QString TableDisplayLabelFor(const QString& tableName, int tag, const QString& kind, bool companyOpen);

}  // namespace pelorn::data
