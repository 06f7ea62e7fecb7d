#pragma once

#include "platform/dataset/TField.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace pelorn::dataset {
class TDataSet;
}
namespace pelorn::db {
class Database;
}

namespace pelorn::office {

// The codes of a pivot field's settings.
enum TPivotArea : int { paNone = -1, paColumn = 0, paRow = 1, paFilter = 2, paData = 3 };
enum TPivotSummary : int { psCount = 0, psSum = 1, psMin = 2, psMax = 3, psAverage = 4 };
enum TPivotSortOrder : int { soNone = 0, soAscending = 1, soDescending = 2 };
enum TPivotGrouping : int {
    pgValue = 0,
    pgDay = 2,
    pgDayOfWeek = 3,
    pgDayOfYear = 4,
    pgWeekOfMonth = 5,
    pgWeekOfYear = 6,
    pgMonth = 7,
    pgQuarter = 8,
    pgYear = 9,
    pgFirstChar = 14,
};

// One field of the pivot: the dataset field it reads and where it stands.
struct TPivotField {
    QString fieldName;
    QString caption;
    int area = paNone;
    int areaIndex = 0;  // the order within the area
    int summaryKind = psSum;
    int sortOrder = soAscending;
    int topCount = 0;  // 0: every value
    bool showOthers = false;
    int groupInterval = pgValue;
    // The group values kept (empty: all); read for every field in an area.
    QVariantList filterValues;
};

// The group value of a source value under a grouping interval: a null stays
// null; dates give the date, the day of the week (1 Monday .. 7), the day of
// the year, the week of the month (Monday-first weeks), the ISO week, the
// month, the quarter or the year; texts their first character.
QVariant PivotGroupValue(const QVariant& value, int interval);

// The summary of a set of values, nulls left out.
struct TPivotAgg {
    std::int64_t count = 0;
    double sum = 0;
    double min = 0;
    double max = 0;
    void Add(double value);
    void Merge(const TPivotAgg& other);
    // The value of a summary kind; null when no value counted (a count is 0).
    QVariant Value(int summaryKind) const;
};

// An entry of an axis: a group value at its level, a group's total, the
// others of a top-values list, or the grand total.
struct TPivotItem {
    enum Kind { Value, Total, Others, GrandTotal };
    Kind kind = Value;
    int node = 0;       // the axis node whose cells the item shows
    int level = 0;      // 0 for the outermost field
    QVariantList path;  // the group values from the outermost level down
    QString caption;
};

class TPivotResult;

// The pivot engine. It reads the rows once, through AddRow with the values
// of Fields() in their order (only the fields in an area), and gives the
// grid by Compute. Texts sort by the Czech collation of the engine layer.
class TPivotEngine {
public:
    explicit TPivotEngine(std::vector<TPivotField> fields);
    ~TPivotEngine();

    // The fields in an area, ordered: filters, rows, columns, data; the
    // order AddRow takes their values in.
    const std::vector<TPivotField>& Fields() const { return m_used; }
    QStringList FieldNames() const;

    void AddRow(const QVariant* values);
    // Reads the dataset from its first record, field by field; the record it
    // stood on is not restored here (the caller keeps its bookmark).
    void ReadDataSet(dataset::TDataSet& dataSet);

    // Reads a table of the engine in one query of the fields in areas (the
    // table's name goes through the engine's catalogue, the field names are
    // quoted); the fields typed ftDate or ftDateTime in Types are read as
    // dates, those typed ftString as texts, the rest in their stored form. The result equals ReadDataSet's over the
    // same rows.
    void ReadTable(db::Database& database, const QString& table, const std::map<QString, dataset::TFieldType>& types);

    TPivotResult Compute() const;

    // True when a row (values in the order of Fields()) lies in the cell of a
    // row item and a column item (either may be a total); false for others'
    // items only when the row's group is among the shown values.
    bool RowInCell(const QVariant* values, const TPivotResult& result, int rowItem, int columnItem) const;
    // Whether a row passes the filter values.
    bool RowPassesFilters(const QVariant* values) const;

private:
    struct Impl;
    std::vector<TPivotField> m_used;
    std::unique_ptr<Impl> m_impl;
};

// The computed grid: the row and column items in display order (every
// group expanded, a group's total after its members, the grand total last)
// and the summaries of their cells for each data field.
class TPivotResult {
public:
    const std::vector<TPivotItem>& Rows() const { return m_rows; }
    const std::vector<TPivotItem>& Columns() const { return m_columns; }
    const std::vector<TPivotField>& RowFields() const { return m_rowFields; }
    const std::vector<TPivotField>& ColumnFields() const { return m_columnFields; }
    const std::vector<TPivotField>& DataFields() const { return m_dataFields; }
    // The value of a data field in a cell (null when nothing counted); the
    // minimum, maximum and average of dates are dates.
    QVariant Cell(int row, int column, int dataField) const;
    // The display text of a cell value: counts whole, the rest rounded to
    // hundredths with a decimal comma.
    QString CellText(int row, int column, int dataField) const;

    // The grid as a table of texts: the header rows (the column groups, then
    // the data captions), then one line per row item.
    std::vector<QStringList> Table() const;
    // The same over some of the items (indexes into Rows() and Columns(), in
    // their order): the grid with folded groups.
    std::vector<QStringList> Table(const std::vector<int>& rows, const std::vector<int>& columns) const;

private:
    friend class TPivotEngine;
    std::vector<TPivotItem> m_rows, m_columns;
    std::vector<TPivotField> m_rowFields, m_columnFields, m_dataFields;
    std::vector<bool> m_dateData;                 // per data field: its values were dates
    std::vector<std::vector<TPivotAgg>> m_cells;  // [row * columns + column][data field]
    // Others' items: the group values they stand for, per item index.
    std::vector<QVariantList> m_rowOthers, m_columnOthers;
};

// Groups of an axis folded in the grid, each known by its path (the group
// values from the outermost level down). A folded group shows its total
// alone; its members, deeper groups and others' items are left out.
using TPivotFolds = std::vector<QVariantList>;
// The items of an axis the grid shows under the folds, in their order.
std::vector<int> PivotShownItems(const std::vector<TPivotItem>& items, const TPivotFolds& folds);
// The group that the heading of an item at a level of an axis of Levels
// fields stands for: the path of the item's group at that level, when that
// group has members (a level above the innermost); false otherwise (the
// innermost level, the grand total, others' items at that level).
bool PivotGroupOfHeading(const TPivotItem& item, int level, int levels, QVariantList* path);
// Folds a group, or unfolds it when folded.
void PivotToggleFold(TPivotFolds& folds, const QVariantList& path);
// The grid as the window shows it under the folds: the table of the shown
// items of both axes, the first heading of each group that folds marked
// "▾ " while open and "▸ " while folded. The window and its print preview
// both show this table.
std::vector<QStringList> PivotShownTable(const TPivotResult& result, const TPivotFolds& rowFolds,
                                         const TPivotFolds& columnFolds);

// The exports of the grid, every group expanded. The format follows the
// file name's extension, letter case aside: ".html", ".xml", ".txt"; any
// other is a workbook.
enum class TPivotExportFormat { Workbook, Html, Xml, Text };
TPivotExportFormat PivotExportFormatOf(const QString& fileName);
QByteArray PivotToText(const TPivotResult& result);  // tab-separated, windows-1250, CR LF
QByteArray PivotToHtml(const TPivotResult& result, const QString& title);
QByteArray PivotToXml(const TPivotResult& result);
// The grid as a workbook of one sheet: the headings bold, the cells as
// numbers (counts whole, the rest rounded to hundredths) or dates. False,
// with the writer's message in Error, when the file cannot be written.
bool PivotToWorkbook(const TPivotResult& result, const QString& fileName, QString* error = nullptr);

}  // namespace pelorn::office
