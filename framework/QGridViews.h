#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QWidget;

namespace pelorn {
class TFDBGrid;
namespace dataset {
class TDataSet;
class TDataSource;
class TField;
}  // namespace dataset
}  // namespace pelorn

// Grid views: the user's arrangement of the grids of one data window kept as
// a plain text file (columns, their order and widths, the sort order, the
// tabulator and duplication flags and each table's filter).
//
// A view text is a list of lines. A grid section starts with "[*" + grid key
// + "]"; inside it the parts "[COLUMNS]", "[ORDER]", "[TABULATORS]",
// "[DUPLICATORS]", "[FILTEROPTIONS]" and "[FILTER]" hold entry lines
// name + "." + key + "=" + value. Files are windows-1250 text with CR LF line
// ends.
//
// Views come from editable files, so nothing in them is trusted: a field the
// grid's data set does not have is passed over, a column is shown only for a
// field the field descriptions show, and a filter is a list of structured
// conditions (field, condition, values) checked against the table and turned
// into a filter expression whose values are literals, never expression text.
//
// Everything runs in the GUI thread.

namespace pelorn::shell {

// One view file found in a folder.
struct TViewFrm {
    QString Prefix;    // window name, or window name + "-" + grid key for the filter history
    QString Title;     // the view's title shown to the user
    QString Number;    // the five-digit number of the file name
    QString FileName;  // full path
    bool IsSystem = false;
};

// --- the text --------------------------------------------------------------------

// Splits an entry line at the first "." and the first "=" after it; false
// when the line has no "." or no "=" after it.
bool SplitViewLine(const QString& line, QString& name, QString& key, QString& value);
// Splits a grid key at its first "_" (no "_": the name alone).
void SplitGridViewKey(const QString& gridKey, QString& gridName, QString& tableName);
// The non-empty lines of one part of one grid section (keys and part names
// compared without regard to case).
QStringList GetGridViewPart(const QString& gridKey, const QString& partName, const QStringList& lines);
// The value of the first entry line with that name and key in that part of
// that section.
bool FindViewValue(const QString& gridKey, const QString& partName, const QString& entryName, QString& value,
                   const QStringList& lines, const QString& entryKey);
// Replaces that entry line by name + "." + key + "=" + value or inserts it as
// the part's last line. A part missing from the section is added at the end
// of the section, a missing section at the end of the text, so the value is
// always stored where readers look for it.
void SetViewValue(const QString& gridKey, const QString& partName, const QString& entryName, const QString& value,
                  QStringList& lines, const QString& entryKey);

// Reads a view file (windows-1250, any line ends). False with a Czech
// message when it cannot be read.
bool ReadViewFile(const QString& fileName, QStringList& lines, QString& error);
// Writes the lines as windows-1250 with CR LF, replacing the file only once
// the new content is complete. False with a Czech message on failure.
bool SaveLinesToFile(const QString& fileName, const QStringList& lines, QString& error);

// --- the filter --------------------------------------------------------------------

// The conditions a filter offers; the Czech names are those the user picks
// and those the FILTER part stores.
enum class TViewFilterCond {
    Contains,
    StartsWith,
    EndsWith,
    Equal,
    NotContains,
    IsNull,
    NotNull,
    Greater,
    Less,
    GreaterEq,
    LessEq,
    EmptyOrNull,
    Between,
    NotEqual,
};
QString ViewFilterCondName(TViewFilterCond cond);
// The number of values the condition takes (0, 1 or 2).
int ViewFilterCondValueCount(TViewFilterCond cond);
// The conditions offered for a field, by its type.
QList<TViewFilterCond> ViewFilterCondsForField(const dataset::TField& field);

struct TViewFilterCondition {
    QString Field;
    TViewFilterCond Cond = TViewFilterCond::Equal;
    QString Value1;
    QString Value2;
    bool operator==(const TViewFilterCondition& o) const = default;
};

// A filter: conditions that all hold. Its text form (the FILTER part and a
// table's AdvFilterDfmText) is one line per condition:
//   "COND=" field "|" condition name "|" value 1 "|" value 2
// with "%", "|", CR and LF in the parts written as "%25", "%7C", "%0D", "%0A".
struct TViewFilter {
    std::vector<TViewFilterCondition> Conditions;
    bool IsEmpty() const { return Conditions.empty(); }
    QStringList ToLines() const;
    // Reads the text form; empty lines are passed over. False with
    // "Neplatný zápis filtru: " + the line for anything else.
    bool FromLines(const QStringList& lines, QString& error);
    // The filter as a data-set filter expression: field names in brackets,
    // values as literals (texts quoted, numbers and dates checked). Every
    // field must be a field of the data set that the field descriptions
    // show; otherwise false with "Položku '<name>' nelze použít ve filtru.";
    // a value that does not suit the field gives "Byla zadána neplatná
    // hodnota v podmínce pro výběr.\nOperaci nelze provést.". An empty
    // filter gives an empty text.
    bool ToFilterText(const dataset::TDataSet& dataSet, QString& text, QString& error) const;
    // A readable text of the conditions ("Název obsahuje Nov a Částka je
    // větší 10"): each field under its display label in the data set when
    // one is given and has the field, else under its name.
    QString ToReadableText(const dataset::TDataSet* dataSet = nullptr) const;
};

// Whether the field descriptions show a field of a data set to the open
// company; ReadOnly receives the description's read-only flag. The default
// asks the general data module's descriptions (false without a table name or
// without the module); a program part may install another answer (tests use
// this to work without the descriptions database). Returns the previous one.
using TViewFieldGate =
    std::function<bool(const dataset::TDataSet& dataSet, const dataset::TField& field, bool& readOnly)>;
TViewFieldGate SetViewFieldGate(TViewFieldGate gate);
bool ViewFieldShown(const dataset::TDataSet& dataSet, const dataset::TField& field, bool* readOnly = nullptr);

// --- grids and windows ---------------------------------------------------------------

// Component name + "_" + the table's TableName; the name alone without a table.
QString GridViewKey(const TFDBGrid* grid);
// Appends the grid's section without its "[*" line.
void SaveGridToLines(TFDBGrid* grid, QStringList& lines);
// Every TFDBGrid of the window in component order.
QList<TFDBGrid*> CollectViewGrids(QWidget* window);
// Appends the sections of every grid of the window.
void SaveViewToLines(QWidget* window, QStringList& lines);
bool SaveViewToFile(QWidget* window, const QString& fileName, QString& error);
// Applies a view text to the window's grids; a data window then runs its
// OnLoadPohledMetaData.
void ApplyViewLines(QWidget* window, const QStringList& lines);
// False when the file does not exist (nothing changes); otherwise applies it
// and, for a TfmAbs window, sets the caption to the base caption + " - " +
// the view's title when the file name has one.
bool LoadViewFile(QWidget* window, const QString& fileName);
// False when the data set of a grid is being edited, inserted or in set-key state.
bool AllGridsBrowsing(const QList<TFDBGrid*>& grids);

// Loads the grid's FILTER part of the text into Filter and, when Apply,
// makes it the table's filter (case-insensitive unless CaseSensitive;
// Filtered as given when the filter is not empty). An error is shown in an
// error box and false returned; the table's filter is then left as it was.
bool ApplyGridFilter(const QStringList& lines, TFDBGrid* grid, TViewFilter& filter, bool caseSensitive, bool apply,
                     bool filtered);
// Writes a filter-history file for the grid.
bool SaveFilterFile(TFDBGrid* grid, const TViewFilter& filter, const QString& fileName, bool caseSensitive,
                    QString& error);

// 64 without a grid or field; otherwise from the font and the field's display width.
int DefaultColumnWidth(TFDBGrid* grid, dataset::TField* field);
// The table's display label from the table descriptions, else the data set's name.
QString DataSourceCaption(dataset::TDataSource* source);

// --- file names --------------------------------------------------------------------

QString FilterHistoryDir();
// The window's name as view files use it (its component name).
QString ViewWindowName(const QWidget* window);
// LastViewsDir + kind + "_" + window name + ".txt" (kind: the open company's
// TypOrganizace, empty without one).
QString LastViewFileName(const QWidget* window);
// Folder + window name + "_00000_Základní.txt".
QString DefaultViewFileName(const QString& folder, const QString& windowName);
// Folder + prefix + "_" + nnnnn + "_" + title + ".txt" with nnnnn = 00000,
// 00010, 00020 ... the first that does not exist. The title must pass
// CheckViewTitle (an empty text otherwise).
QString NewViewFileName(const QString& folder, const QString& prefix, const QString& title);
// Cuts a file name (without folder and extension) at "_": prefix, number and
// the rest as the title; with KeepFirst the first "_" stays in the prefix.
void SplitViewFileName(const QString& name, bool keepFirst, QString& prefix, QString& number, QString& title);
// Appends a TViewFrm per "*.txt" file of the folder whose prefix equals the
// given one without regard to case, in name order. Links are passed over.
void ListViews(const QString& folder, const QString& prefix, bool isSystem, bool keepFirst,
               std::vector<TViewFrm>& list);

// A view or filter title typed by the user becomes part of a file name: it
// must be one name component. False with a Czech message when it is empty,
// contains a folder separator, ".." or one of * ? : < > | " or a control
// character.
bool CheckViewTitle(const QString& title, QString& error);
// True when the path names a file directly inside the folder (after
// resolving "." and ".." and without following links).
bool PathIsInFolder(const QString& path, const QString& folder);
// The text without * / \ ? : < > | and the double quote.
QString CleanFileNameText(const QString& text);

// Shows only the grid's columns of the fields, in their order (nothing
// changes without fields); the fields of the visible columns in their
// visual order.
void ShowGridColumns(TFDBGrid* grid, const QStringList& fields);
QStringList GridColumnFields(const TFDBGrid* grid);

}  // namespace pelorn::shell
