#pragma once

#include "office/pivot/QPivotEngine.h"
#include "office/pivot/QPivotSettings.h"

#include <QSet>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace pelorn::dataset {
class TDataSet;
class TMemTable;
}  // namespace pelorn::dataset

namespace pelorn::office {

// The bookkeeping letter of a kind of company (TypOrganizace) for the field
// descriptions: "H" a household, "P" double-entry books (P, N, R, V), "J"
// every other kind.
QString PivotBookkeepingLetter(const QString& typOrganizace);

// A field of the pivot over a dataset field: its settings, value type, and
// whether the descriptions offer it (a field not offered never enters an area).
struct TPivotLayoutField : TPivotField {
    dataset::TFieldType type = dataset::TFieldType::ftUnknown;
    bool offered = false;
};

// The fields of one pivot over a dataset: one per dataset field in the
// dataset's order, none in an area at the start. The moves keep the order
// within each area without gaps.
class TPivotLayout {
public:
    TPivotLayout(dataset::TDataSet& dataSet, const QSet<QString>& offered);
    ~TPivotLayout();
    TPivotLayout(TPivotLayout&&) noexcept;
    TPivotLayout& operator=(TPivotLayout&&) noexcept;

    std::vector<TPivotLayoutField>& Fields() { return m_fields; }
    const std::vector<TPivotLayoutField>& Fields() const { return m_fields; }
    // The index of the field of the name (letter case aside), -1 without one.
    int IndexOf(const QString& fieldName) const;
    // The fields of an area in their order.
    std::vector<int> InArea(int area) const;
    // The offered fields in no area, by caption in the Czech order.
    std::vector<int> Chooser() const;

    // Puts an offered field into an area before the field at Position of
    // that area (at its end for -1 or beyond); false for a field not offered.
    bool PutInArea(int field, int area, int position = -1);
    // Takes the field out of its area, back into the chooser.
    void Hide(int field);
    void MoveFirst(int field);
    void MoveLast(int field);
    void MoveLeft(int field);
    void MoveRight(int field);
    TPivotFieldMenuState MenuState(int field) const;

    // Reads the dataset from its first record (its controls disabled, the
    // record it stood on current again afterwards) and computes the grid.
    const TPivotResult& Compute(dataset::TDataSet& dataSet);
    // The group values of a field over the dataset's records with their
    // captions, in the field's sort order (ascending for a field unsorted):
    // what a filter can keep.
    std::vector<std::pair<QVariant, QString>> GroupValues(dataset::TDataSet& dataSet, int field) const;
    // The result of the last Compute (null before one).
    const TPivotResult* Result() const { return m_result.get(); }

    // The source rows of a cell of the last result: every dataset field of
    // each row in the cell, filled into Out (defined here, one field per
    // dataset field with its caption) in the dataset's order. The dataset's
    // record is kept. False, with Out untouched, without a result or for an
    // item outside it.
    bool CellDetail(dataset::TDataSet& dataSet, int rowItem, int columnItem, dataset::TMemTable& out) const;

private:
    void Renumber(int area);
    std::vector<TPivotLayoutField> m_fields;
    std::unique_ptr<TPivotEngine> m_engine;
    std::unique_ptr<TPivotResult> m_result;
};

// The sum of one column of a cell's detail.
struct TPivotDetailSum {
    QString fieldName;
    QString caption;
    double sum = 0;
    bool operator==(const TPivotDetailSum&) const = default;
};
// The sums of the visible numeric fields of a dataset over the records it
// shows (its filter applied), nulls left out, rounded to hundredths: the
// footer of a cell's detail, one sum under each numeric column. In field
// order; the record stays current.
std::vector<TPivotDetailSum> PivotDetailSums(dataset::TDataSet& dataSet);

// The filter row of a cell's detail: the current record passes when every
// field given a text shows that text (letter case aside) in its display
// text; an empty text and an unknown field keep every record.
bool PivotDetailRecordPasses(dataset::TDataSet& dataSet, const std::vector<std::pair<QString, QString>>& filters);

// The filter fields as the grid's printout shows them above the grid: a
// line for each field of the filter area in its order, with its caption and
// the captions of the values it keeps (", " between them; nothing while it
// keeps every value), then an empty line; no lines without filter fields.
// The dataset is read only for a field that keeps some values.
std::vector<QStringList> PivotFilterLines(const TPivotLayout& layout, dataset::TDataSet& dataSet);

// A table of a pivot grid as an in-memory dataset of text fields C1..Cn,
// one record per line: the grid's preview prints the table the window shows
// (PivotShownTable); the first form takes the whole grid, every group
// expanded (TPivotResult::Table()).
void PivotTableToDataSet(const std::vector<QStringList>& table, dataset::TMemTable& out);
void PivotTableToDataSet(const TPivotResult& result, dataset::TMemTable& out);

}  // namespace pelorn::office
