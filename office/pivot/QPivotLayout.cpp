/*
 * Keeps which dataset fields stand in which area of a pivot, runs the engine over that arrangement
 * and turns the outcome into tables and sums. Moves within an area go through PutInArea, which
 * renumbers it, so a field's index there is its place. Compute gives the engine a copy of the
 * settings and keeps engine and result together; CellDetail needs both, so it works only after a
 * Compute. Passes over the rows hold a guard that brings the dataset's record back.
 */
#include "office/pivot/QPivotLayout.h"

#include "foundation/FRounding.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"
#include "platform/db/Database.h"

#include <algorithm>

namespace pelorn::office {

using dataset::TDataSet;
using dataset::TFieldType;

QString PivotBookkeepingLetter(const QString& typOrganizace)
{
    // The comparisons are exact, letter case included, so "p" ends at "J".
    if (typOrganizace == QLatin1String("H"))
        return QStringLiteral("H");
    for (const char* kind : {"P", "N", "R", "V"})
        if (typOrganizace == QLatin1String(kind))
            return QStringLiteral("P");
    return QStringLiteral("J");
}

namespace {

// The dataset's record and controls, as they were, come back at the end of a pass.
class TPivotKeptRecord {
public:
    explicit TPivotKeptRecord(TDataSet& dataSet) : m_dataSet(dataSet)
    {
        // Controls go off before the pass moves the record. An empty dataset has no place to come
        // back to, so no bookmark is taken.
        m_dataSet.DisableControls();
        m_hadRecord = !m_dataSet.IsEmpty();
        if (m_hadRecord)
            m_bookmark = m_dataSet.GetBookmark();
    }
    ~TPivotKeptRecord()
    {
        // The return to the record comes before the controls go on again, so they are still
        // disabled during that move.
        if (m_hadRecord && m_dataSet.BookmarkValid(m_bookmark))
            m_dataSet.GotoBookmark(m_bookmark);
        m_dataSet.EnableControls();
    }
    // A copy would restore the record and enable the controls a second time.
    TPivotKeptRecord(const TPivotKeptRecord&) = delete;
    TPivotKeptRecord& operator=(const TPivotKeptRecord&) = delete;

private:
    TDataSet& m_dataSet;
    dataset::TBookmark m_bookmark;
    bool m_hadRecord = false;
};

}  // namespace

// Fields are taken in dataset order, so the index the other methods use is the field's position in
// the dataset at construction.
TPivotLayout::TPivotLayout(TDataSet& dataSet, const QSet<QString>& offered)
{
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const dataset::TField* f = dataSet.Fields(i);
        TPivotLayoutField field;
        field.fieldName = f->FieldName();
        field.caption = f->DisplayLabel();
        field.type = f->DataType();
        field.offered = IsAnalysisField(offered, f->FieldName());
        // A data field sums by default, a text can only be counted.
        field.summaryKind = f->IsNumeric() ? psSum : psCount;
        m_fields.push_back(field);
    }
}

TPivotLayout::~TPivotLayout() = default;
// A move hands over engine and result by pointer, so a reference got from Compute stays good in
// the layout that takes them, until its next Compute.
TPivotLayout::TPivotLayout(TPivotLayout&&) noexcept = default;
TPivotLayout& TPivotLayout::operator=(TPivotLayout&&) noexcept = default;

int TPivotLayout::IndexOf(const QString& fieldName) const
{
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Gives an empty list for paNone, which lets Renumber and MenuState take the area of a field that
// stands nowhere. The sort is stable, so equal indexes keep dataset order.
std::vector<int> TPivotLayout::InArea(int area) const
{
    std::vector<int> out;
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].area == area && area != paNone)
            out.push_back(int(i));
    std::stable_sort(out.begin(), out.end(),
                     [this](int a, int b) { return m_fields[size_t(a)].areaIndex < m_fields[size_t(b)].areaIndex; });
    return out;
}

std::vector<int> TPivotLayout::Chooser() const
{
    std::vector<int> out;
    for (size_t i = 0; i < m_fields.size(); ++i)
        if (m_fields[i].offered && m_fields[i].area == paNone)
            out.push_back(int(i));
    // Fields whose captions compare equal stay in dataset order.
    std::stable_sort(out.begin(), out.end(), [this](int a, int b) {
        return db::compareCzech(m_fields[size_t(a)].caption, m_fields[size_t(b)].caption, true) < 0;
    });
    return out;
}

void TPivotLayout::Renumber(int area)
{
    // Closes gaps: indexes 0, 2, 3 become 0, 1, 2. InArea returns a list of its own, so writing
    // the indexes does not disturb the walk.
    int n = 0;
    for (int i : InArea(area))
        m_fields[size_t(i)].areaIndex = n++;
}

// Position counts the places left once the field itself is taken out. With A, B, C in an area,
// putting A at 1 first leaves B, C and then gives B, A, C.
bool TPivotLayout::PutInArea(int field, int area, int position)
{
    if (field < 0 || field >= int(m_fields.size()) || !m_fields[size_t(field)].offered)
        return false;
    if (area < paColumn || area > paData)
        return false;
    TPivotLayoutField& f = m_fields[size_t(field)];
    const int from = f.area;
    // The field leaves its old area before the members are listed; otherwise a move within one
    // area would list it twice.
    f.area = paNone;
    Renumber(from);
    std::vector<int> members = InArea(area);
    if (position < 0 || position > int(members.size()))
        position = int(members.size());
    members.insert(members.begin() + position, field);
    f.area = area;
    // Every member gets its index anew, since those behind the insertion point shift by one.
    for (size_t i = 0; i < members.size(); ++i)
        m_fields[size_t(members[i])].areaIndex = int(i);
    return true;
}

// A bad index throws here through at(), while PutInArea answers false for one.
void TPivotLayout::Hide(int field)
{
    TPivotLayoutField& f = m_fields.at(size_t(field));
    const int from = f.area;
    f.area = paNone;
    f.areaIndex = 0;
    Renumber(from);
}

// A field in no area stays there, since PutInArea refuses paNone.
void TPivotLayout::MoveFirst(int field) { PutInArea(field, m_fields.at(size_t(field)).area, 0); }

void TPivotLayout::MoveLast(int field) { PutInArea(field, m_fields.at(size_t(field)).area, -1); }

void TPivotLayout::MoveLeft(int field)
{
    const TPivotLayoutField& f = m_fields.at(size_t(field));
    // Without this test the first field would ask for position -1, which means the end of the
    // area.
    if (f.areaIndex > 0)
        PutInArea(field, f.area, f.areaIndex - 1);
}

void TPivotLayout::MoveRight(int field)
{
    const TPivotLayoutField& f = m_fields.at(size_t(field));
    // For the last field the position falls beyond the shortened list and becomes its end: of
    // three fields, the one at 2 asks for 3, two are left, and it lands at 2 again.
    PutInArea(field, f.area, f.areaIndex + 1);
}

TPivotFieldMenuState TPivotLayout::MenuState(int field) const
{
    const TPivotLayoutField& f = m_fields.at(size_t(field));
    return PivotFieldMenuState(f.area, f.areaIndex, int(InArea(f.area).size()));
}

const TPivotResult& TPivotLayout::Compute(TDataSet& dataSet)
{
    // The copy drops the value type and the offered flag, and later moves in the layout do not
    // reach the engine's settings.
    std::vector<TPivotField> fields(m_fields.begin(), m_fields.end());
    m_engine = std::make_unique<TPivotEngine>(std::move(fields));
    {
        // The guard ends with this block, so the record is back and the controls are on before the
        // grid is computed.
        TPivotKeptRecord kept(dataSet);
        m_engine->ReadDataSet(dataSet);
    }
    m_result = std::make_unique<TPivotResult>(m_engine->Compute());
    return *m_result;
}

std::vector<std::pair<QVariant, QString>> TPivotLayout::GroupValues(TDataSet& dataSet, int field) const
{
    // Works on a copy of the field, alone in the row area and without its filter and top count, so
    // values now filtered out are listed too. The grouping interval stays: a date grouped by month
    // lists months.
    TPivotField f = m_fields.at(size_t(field));
    f.area = paRow;
    f.areaIndex = 0;
    f.topCount = 0;
    f.filterValues.clear();
    if (f.sortOrder == soNone)
        f.sortOrder = soAscending;
    TPivotEngine engine({f});
    {
        TPivotKeptRecord kept(dataSet);
        engine.ReadDataSet(dataSet);
    }
    std::vector<std::pair<QVariant, QString>> values;
    const TPivotResult result = engine.Compute();
    // With a single row field the group value is at path position 0; the kind test leaves out the
    // grand total.
    for (const auto& item : result.Rows())
        if (item.kind == TPivotItem::Value)
            values.emplace_back(item.path.value(0), item.caption);
    return values;
}

bool TPivotLayout::CellDetail(TDataSet& dataSet, int rowItem, int columnItem, dataset::TMemTable& out) const
{
    if (!m_result || rowItem < 0 || columnItem < 0 || rowItem >= int(m_result->Rows().size()) ||
        columnItem >= int(m_result->Columns().size()))
        return false;
    // New definitions need the table closed and empty.
    if (out.Active())
        out.EmptyTable();
    out.Close();
    out.ClearFieldDefs();
    for (int i = 0; i < dataSet.FieldCount(); ++i) {
        const dataset::TField* f = dataSet.Fields(i);
        out.AddFieldDef(f->FieldName(), f->DataType(), f->Size());
    }
    out.Open();
    out.EmptyTable();
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        out.Fields(i)->SetDisplayLabel(dataSet.Fields(i)->DisplayLabel());

    // RowInCell takes values in the order of the engine's Fields(). These are the fields of the
    // last Compute, not of the present layout, so moves made since then do not change which rows
    // match.
    std::vector<dataset::TField*> used;
    for (const auto& f : m_engine->Fields())
        used.push_back(dataSet.FieldByName(f.fieldName));
    std::vector<QVariant> values(used.size());
    TPivotKeptRecord kept(dataSet);
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        for (size_t i = 0; i < used.size(); ++i)
            values[i] = used[i]->Value();
        if (!m_engine->RowInCell(values.data(), *m_result, rowItem, columnItem))
            continue;
        out.Append();
        // Fields pair up by position, as the definitions were added in dataset order.
        for (int i = 0; i < dataSet.FieldCount(); ++i)
            out.Fields(i)->SetValue(dataSet.Fields(i)->Value());
        out.Post();
    }
    out.First();
    return true;
}

std::vector<TPivotDetailSum> PivotDetailSums(TDataSet& dataSet)
{
    std::vector<TPivotDetailSum> sums;
    std::vector<dataset::TField*> numeric;
    for (int i = 0; i < dataSet.FieldCount(); ++i)
        if (dataSet.Fields(i)->IsNumeric() && dataSet.Fields(i)->Visible())
            numeric.push_back(dataSet.Fields(i));
    std::vector<double> totals(numeric.size(), 0.0);
    TPivotKeptRecord kept(dataSet);
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next())
        for (size_t i = 0; i < numeric.size(); ++i)
            if (!numeric[i]->Value().isNull())
                totals[i] += numeric[i]->Value().toDouble();
    // Rounding comes once, on the total: 0.004 added three times gives 0.01, where rounding each
    // value first would give 0.
    for (size_t i = 0; i < numeric.size(); ++i)
        sums.push_back({numeric[i]->FieldName(), numeric[i]->DisplayLabel(), RoundEx(-2, totals[i])});
    return sums;
}

bool PivotDetailRecordPasses(TDataSet& dataSet, const std::vector<std::pair<QString, QString>>& filters)
{
    for (const auto& [fieldName, text] : filters) {
        // Blanks around the text do not count, and blanks alone filter nothing.
        const QString wanted = text.trimmed();
        if (wanted.isEmpty())
            continue;
        const dataset::TField* field = dataSet.FindField(fieldName);
        if (field && !field->DisplayText().contains(wanted, Qt::CaseInsensitive))
            return false;
    }
    return true;
}

std::vector<QStringList> PivotFilterLines(const TPivotLayout& layout, TDataSet& dataSet)
{
    std::vector<QStringList> lines;
    // The captions come in the order of GroupValues, not of filterValues, and a kept value that no
    // record has gets no caption.
    for (int field : layout.InArea(paFilter)) {
        const TPivotLayoutField& f = layout.Fields()[size_t(field)];
        QStringList kept;
        if (!f.filterValues.isEmpty())
            for (const auto& [value, caption] : layout.GroupValues(dataSet, field))
                if (f.filterValues.contains(value))
                    kept << caption;
        lines.push_back({f.caption, kept.join(QStringLiteral(", "))});
    }
    if (!lines.empty())
        lines.push_back({QString()});
    return lines;
}

void PivotTableToDataSet(const TPivotResult& result, dataset::TMemTable& out)
{
    PivotTableToDataSet(result.Table(), out);
}

void PivotTableToDataSet(const std::vector<QStringList>& table, dataset::TMemTable& out)
{
    // The widest line sets the number of fields. Lines of 3 and 5 cells give C1 to C5, and the
    // first record leaves C4 and C5 unset.
    int width = 0;
    for (const auto& line : table)
        width = std::max(width, int(line.size()));
    // New definitions need the table closed and empty.
    if (out.Active())
        out.EmptyTable();
    out.Close();
    out.ClearFieldDefs();
    for (int c = 0; c < width; ++c)
        out.AddFieldDef(QStringLiteral("C%1").arg(c + 1), TFieldType::ftString, 255);
    out.Open();
    out.EmptyTable();
    for (const auto& line : table) {
        out.Append();
        for (int c = 0; c < int(line.size()); ++c)
            out.Fields(c)->SetValue(line[c]);
        out.Post();
    }
    out.First();
}

}  // namespace pelorn::office
