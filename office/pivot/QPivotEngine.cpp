#include "office/pivot/QPivotEngine.h"

#include "foundation/FRounding.h"
#include "foundation/FStrUtils.h"
#include "platform/dataset/TDataSet.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/xlsx/XlsxWriter.h"

#include <QDate>
#include <QDateTime>
#include <QFileInfo>
#include <QXmlStreamWriter>

#include <algorithm>
#include <numeric>
#include <cmath>
#include <map>
#include <unordered_map>

namespace pelorn::office {

namespace {

// A group value in a form that hashes and compares quickly.
struct GroupKey {
    enum Kind : int { Null, Number, Text, Date, Stamp };
    int kind = Null;
    double number = 0;
    QString text;
    bool operator==(const GroupKey& o) const { return kind == o.kind && number == o.number && text == o.text; }
};

struct GroupKeyHash {
    size_t operator()(const GroupKey& k) const
    {
        return k.kind == GroupKey::Text ? qHash(k.text) : std::hash<double>()(k.number) ^ size_t(k.kind);
    }
};

GroupKey KeyOf(const QVariant& v)
{
    GroupKey k;
    if (v.isNull() || !v.isValid())
        return k;
    switch (v.typeId()) {
        case QMetaType::QString:
            k.kind = GroupKey::Text;
            k.text = v.toString();
            break;
        case QMetaType::QDate:
            k.kind = GroupKey::Date;
            k.number = double(v.toDate().toJulianDay());
            break;
        case QMetaType::QDateTime:
            k.kind = GroupKey::Stamp;
            k.number = double(v.toDateTime().toMSecsSinceEpoch());
            break;
        default:
            k.kind = GroupKey::Number;
            k.number = v.toDouble();
            break;
    }
    return k;
}

int CompareKeys(const GroupKey& a, const GroupKey& b)
{
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    if (a.kind == GroupKey::Text)
        return db::compareCzech(a.text, b.text);
    return a.number < b.number ? -1 : (a.number > b.number ? 1 : 0);
}

QDate DateOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    if (v.typeId() == QMetaType::QString)
        return db::dateFromStored(v.toString().left(10));
    return v.toDate();
}

// A stored date "YYYY-MM-DD..." read from the engine's bytes without a text
// in between; other forms through the engine layer's reading.
QDate StoredDate(const db::Statement& st, int column)
{
    const char* p = nullptr;
    int n = 0;
    if (st.textUtf8(column, p, n) && n >= 10 && p[4] == '-' && p[7] == '-') {
        auto digits = [&](int from, int count) {
            int v = 0;
            for (int i = from; i < from + count; ++i) {
                if (p[i] < '0' || p[i] > '9')
                    return -1;
                v = v * 10 + (p[i] - '0');
            }
            return v;
        };
        const int y = digits(0, 4), m = digits(5, 2), d = digits(8, 2);
        if (y >= 0 && m >= 0 && d >= 0)
            return QDate(y, m, d);
    }
    return db::dateFromStored(st.text(column).left(10));
}

struct VecHash {
    size_t operator()(const std::vector<int>& v) const
    {
        size_t h = 1469598103934665603ull;
        for (int x : v)
            h = (h ^ size_t(unsigned(x))) * 1099511628211ull;
        return h;
    }
};

QString ValueText(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.typeId()) {
        case QMetaType::QString:
            return v.toString();
        case QMetaType::QDate:
            return v.toDate().toString(QStringLiteral("d.M.yyyy"));
        case QMetaType::QDateTime:
            return v.toDateTime().toString(QStringLiteral("d.M.yyyy H:mm:ss"));
        default:
            return FloatToStrGeneral(v.toDouble(), QLatin1Char(','));
    }
}

const QString kTotal = QStringLiteral(" Celkem");
const QString kGrandTotal = QStringLiteral("Celkový součet");
const QString kOthers = QStringLiteral("Ostatní");

// One axis as a tree; node 0 is the grand total.
struct Node {
    int parent = -1;
    int level = -1;
    int id = -1;  // value id at its level
    std::vector<int> children;
    bool others = false;
    std::vector<int> members;  // the nodes an others' node stands for
};

}  // namespace

QVariant PivotGroupValue(const QVariant& value, int interval)
{
    if (value.isNull() || !value.isValid())
        return {};
    if (interval == pgFirstChar)
        return value.toString().left(1);
    if (interval < pgDay || interval > pgYear)
        return value;
    const QDate d = DateOf(value);
    if (!d.isValid())
        return {};
    switch (interval) {
        case pgDay:
            return d;
        case pgDayOfWeek:
            return d.dayOfWeek();
        case pgDayOfYear:
            return d.dayOfYear();
        case pgWeekOfMonth:
            return (d.day() + QDate(d.year(), d.month(), 1).dayOfWeek() - 2) / 7 + 1;
        case pgWeekOfYear:
            return d.weekNumber();
        case pgMonth:
            return d.month();
        case pgQuarter:
            return (d.month() - 1) / 3 + 1;
        default:
            return d.year();
    }
}

void TPivotAgg::Add(double value)
{
    if (count == 0 || value < min)
        min = value;
    if (count == 0 || value > max)
        max = value;
    sum += value;
    ++count;
}

void TPivotAgg::Merge(const TPivotAgg& other)
{
    if (other.count == 0)
        return;
    if (count == 0 || other.min < min)
        min = other.min;
    if (count == 0 || other.max > max)
        max = other.max;
    sum += other.sum;
    count += other.count;
}

QVariant TPivotAgg::Value(int summaryKind) const
{
    if (summaryKind == psCount)
        return qlonglong(count);
    if (count == 0)
        return {};
    switch (summaryKind) {
        case psMin:
            return min;
        case psMax:
            return max;
        case psAverage:
            return sum / double(count);
        default:
            return sum;
    }
}

// ---------------------------------------------------------------------------

struct TPivotEngine::Impl {
    int filters = 0, rows = 0, columns = 0, data = 0;
    // Per axis field (rows, then columns): the values met, by id.
    struct Dict {
        std::unordered_map<GroupKey, int, GroupKeyHash> ids;
        std::vector<QVariant> values;
        std::vector<GroupKey> keys;
        int IdOf(const QVariant& v)
        {
            GroupKey k = KeyOf(v);
            auto [it, added] = ids.try_emplace(k, int(values.size()));
            if (added) {
                values.push_back(v);
                keys.push_back(std::move(k));
            }
            return it->second;
        }
    };
    std::vector<Dict> dicts;
    std::vector<std::vector<GroupKey>> filterKeys;  // per used field; empty: no filter
    std::unordered_map<std::vector<int>, int, VecHash> leaves;
    std::vector<TPivotAgg> leafAggs;  // (data + 1) per leaf, the last the row count
    std::vector<int> key;
    std::vector<bool> dateData;  // per data field: dates were read
};

TPivotEngine::TPivotEngine(std::vector<TPivotField> fields) : m_impl(std::make_unique<Impl>())
{
    for (int area : {int(paFilter), int(paRow), int(paColumn), int(paData)}) {
        std::vector<TPivotField> in;
        for (const auto& f : fields)
            if (f.area == area)
                in.push_back(f);
        std::stable_sort(in.begin(), in.end(), [](const auto& a, const auto& b) { return a.areaIndex < b.areaIndex; });
        for (auto& f : in)
            m_used.push_back(std::move(f));
        const int n = int(in.size());
        (area == paFilter   ? m_impl->filters
         : area == paRow    ? m_impl->rows
         : area == paColumn ? m_impl->columns
                            : m_impl->data) = n;
    }
    m_impl->dicts.resize(size_t(m_impl->rows + m_impl->columns));
    m_impl->filterKeys.resize(m_used.size());
    for (size_t i = 0; i < m_used.size(); ++i)
        for (const auto& v : m_used[i].filterValues)
            m_impl->filterKeys[i].push_back(KeyOf(v));
    m_impl->key.resize(m_impl->dicts.size());
    m_impl->dateData.resize(size_t(m_impl->data));
}

TPivotEngine::~TPivotEngine() = default;

QStringList TPivotEngine::FieldNames() const
{
    QStringList names;
    for (const auto& f : m_used)
        names << f.fieldName;
    return names;
}

bool TPivotEngine::RowPassesFilters(const QVariant* values) const
{
    for (size_t i = 0; i < m_used.size(); ++i) {
        const auto& keys = m_impl->filterKeys[i];
        if (keys.empty() || m_used[i].area == paData)
            continue;
        const GroupKey k = KeyOf(PivotGroupValue(values[i], m_used[i].groupInterval));
        if (std::find(keys.begin(), keys.end(), k) == keys.end())
            return false;
    }
    return true;
}

void TPivotEngine::AddRow(const QVariant* values)
{
    Impl& d = *m_impl;
    if (!RowPassesFilters(values))
        return;
    const int first = d.filters;
    for (size_t i = 0; i < d.dicts.size(); ++i) {
        const auto& f = m_used[size_t(first) + i];
        const QVariant& v = values[size_t(first) + i];
        d.key[i] = d.dicts[i].IdOf(f.groupInterval == pgValue ? v : PivotGroupValue(v, f.groupInterval));
    }
    const size_t width = size_t(d.data) + 1;
    auto [it, added] = d.leaves.try_emplace(d.key, int(d.leaves.size()));
    if (added)
        d.leafAggs.resize(d.leafAggs.size() + width);
    TPivotAgg* aggs = &d.leafAggs[size_t(it->second) * width];
    const int dataFirst = first + int(d.dicts.size());
    for (int i = 0; i < d.data; ++i) {
        const QVariant& v = values[dataFirst + i];
        if (v.isNull() || !v.isValid())
            continue;
        switch (v.typeId()) {
            case QMetaType::QString:
                aggs[i].Add(0);  // texts are counted only
                break;
            case QMetaType::QDate:
            case QMetaType::QDateTime:
                aggs[i].Add(double(DateOf(v).toJulianDay()));
                d.dateData[size_t(i)] = true;
                break;
            default:
                aggs[i].Add(v.toDouble());
        }
    }
    aggs[d.data].Add(1);
}

void TPivotEngine::ReadDataSet(dataset::TDataSet& dataSet)
{
    std::vector<dataset::TField*> fields;
    for (const auto& f : m_used)
        fields.push_back(dataSet.FieldByName(f.fieldName));
    std::vector<QVariant> values(fields.size());
    for (dataSet.First(); !dataSet.Eof(); dataSet.Next()) {
        for (size_t i = 0; i < fields.size(); ++i)
            values[i] = fields[i]->Value();
        AddRow(values.data());
    }
}

void TPivotEngine::ReadTable(db::Database& database, const QString& table,
                             const std::map<QString, dataset::TFieldType>& types)
{
    QStringList columns;
    std::vector<int> kinds;  // 0 as stored, 1 date, 2 timestamp, 3 text
    for (const auto& f : m_used) {
        columns << db::quoteIdentifier(f.fieldName);
        const auto it = types.find(f.fieldName);
        const auto type = it == types.end() ? dataset::TFieldType::ftUnknown : it->second;
        kinds.push_back(type == dataset::TFieldType::ftDate       ? 1
                        : type == dataset::TFieldType::ftDateTime ? 2
                        : type == dataset::TFieldType::ftString   ? 3
                                                                  : 0);
    }
    auto st = database.prepare(QStringLiteral("select ") + columns.join(QStringLiteral(", ")) +
                               QStringLiteral(" from ") + db::quoteIdentifier(database.requireTable(table)));
    std::vector<QVariant> values(m_used.size());
    std::vector<std::unordered_map<std::string, QVariant>> texts(m_used.size());
    const char* text = nullptr;
    int bytes = 0;
    while (st.next()) {
        for (int i = 0; i < int(values.size()); ++i) {
            if (st.isNull(i))
                values[size_t(i)] = QVariant();
            else if (kinds[size_t(i)] == 1)
                values[size_t(i)] = StoredDate(st, i);
            else if (kinds[size_t(i)] == 2)
                values[size_t(i)] = db::timestampFromStored(st.text(i));
            else if (kinds[size_t(i)] == 3 && st.textUtf8(i, text, bytes)) {
                // Texts repeat: each distinct one is decoded once.
                auto [it, added] = texts[size_t(i)].try_emplace(std::string(text, size_t(bytes)));
                if (added)
                    it->second = st.value(i);
                values[size_t(i)] = it->second;
            } else
                values[size_t(i)] = st.value(i);
        }
        AddRow(values.data());
    }
}

TPivotResult TPivotEngine::Compute() const
{
    const Impl& d = *m_impl;
    TPivotResult r;
    auto slice = [&](int from, int n) {
        return std::vector<TPivotField>(m_used.begin() + from, m_used.begin() + from + n);
    };
    r.m_rowFields = slice(d.filters, d.rows);
    r.m_columnFields = slice(d.filters + d.rows, d.columns);
    r.m_dataFields = slice(d.filters + d.rows + d.columns, d.data);
    r.m_dateData = d.dateData;
    const size_t width = size_t(d.data) + 1;

    // The trees of both axes and the leaves' nodes.
    struct Axis {
        std::vector<Node> nodes{Node{}};
        std::map<std::vector<int>, int> byPath;
    } axes[2];
    std::vector<std::pair<std::vector<int>, std::vector<int>>> leafChains(d.leaves.size());
    for (const auto& [key, leaf] : d.leaves) {
        for (int a = 0; a < 2; ++a) {
            Axis& ax = axes[a];
            const int from = a == 0 ? 0 : d.rows;
            const int n = a == 0 ? d.rows : d.columns;
            std::vector<int> chain{0};
            std::vector<int> path;
            for (int l = 0; l < n; ++l) {
                path.push_back(key[size_t(from + l)]);
                auto [it, added] = ax.byPath.try_emplace(path, int(ax.nodes.size()));
                if (added) {
                    Node node;
                    node.parent = chain.back();
                    node.level = l;
                    node.id = path.back();
                    ax.nodes.push_back(node);
                    ax.nodes[size_t(node.parent)].children.push_back(it->second);
                }
                chain.push_back(it->second);
            }
            (a == 0 ? leafChains[size_t(leaf)].first : leafChains[size_t(leaf)].second) = std::move(chain);
        }
    }
    // The cells of every pair of nodes.
    std::unordered_map<std::uint64_t, std::vector<TPivotAgg>> cells;
    for (size_t leaf = 0; leaf < leafChains.size(); ++leaf) {
        const TPivotAgg* aggs = &d.leafAggs[leaf * width];
        for (int rn : leafChains[leaf].first)
            for (int cn : leafChains[leaf].second) {
                auto& cell = cells[(std::uint64_t(unsigned(rn)) << 32) | unsigned(cn)];
                if (cell.empty())
                    cell.resize(width);
                for (size_t i = 0; i < width; ++i)
                    cell[i].Merge(aggs[i]);
            }
    }
    auto cellOf = [&](int rn, int cn) -> const std::vector<TPivotAgg>* {
        auto it = cells.find((std::uint64_t(unsigned(rn)) << 32) | unsigned(cn));
        return it == cells.end() ? nullptr : &it->second;
    };

    // Order the children, keep the top values, and list the items.
    for (int a = 0; a < 2; ++a) {
        Axis& ax = axes[a];
        const auto& fields = a == 0 ? r.m_rowFields : r.m_columnFields;
        const Impl::Dict* dicts = d.dicts.data() + (a == 0 ? 0 : d.rows);
        const size_t count = ax.nodes.size();
        for (size_t ni = 0; ni < count; ++ni) {
            auto children = ax.nodes[ni].children;
            if (children.empty())
                continue;
            const TPivotField& f = fields[size_t(ax.nodes[size_t(children[0])].level)];
            const Impl::Dict& dict = dicts[ax.nodes[size_t(children[0])].level];
            // Unsorted values stand in the order they were first read.
            std::sort(children.begin(), children.end(),
                      [&](int x, int y) { return ax.nodes[size_t(x)].id < ax.nodes[size_t(y)].id; });
            if (f.sortOrder != soNone)
                std::stable_sort(children.begin(), children.end(), [&](int x, int y) {
                    const int c = CompareKeys(dict.keys[size_t(ax.nodes[size_t(x)].id)],
                                              dict.keys[size_t(ax.nodes[size_t(y)].id)]);
                    return f.sortOrder == soDescending ? c > 0 : c < 0;
                });
            if (f.topCount > 0 && int(children.size()) > f.topCount) {
                // The largest by the first data field's summary (by the row count without one).
                auto rank = [&](int n) {
                    const auto* cell = a == 0 ? cellOf(n, 0) : cellOf(0, n);
                    if (!cell)
                        return -HUGE_VAL;
                    const QVariant v = d.data > 0 ? (*cell)[0].Value(r.m_dataFields[0].summaryKind)
                                                  : QVariant(double((*cell)[size_t(d.data)].count));
                    return v.isNull() ? -HUGE_VAL : v.toDouble();
                };
                std::vector<int> byRank = children;
                std::stable_sort(byRank.begin(), byRank.end(), [&](int x, int y) { return rank(x) > rank(y); });
                std::vector<int> dropped(byRank.begin() + f.topCount, byRank.end());
                std::vector<int> kept;
                for (int c : children)
                    if (std::find(dropped.begin(), dropped.end(), c) == dropped.end())
                        kept.push_back(c);
                if (f.showOthers) {
                    Node others;
                    others.parent = int(ni);
                    others.level = ax.nodes[size_t(children[0])].level;
                    others.others = true;
                    others.members = dropped;
                    kept.push_back(int(ax.nodes.size()));
                    ax.nodes.push_back(others);
                }
                children = kept;
            }
            ax.nodes[ni].children = children;
        }
    }

    auto valueOf = [&](int a, const Node& n) {
        return d.dicts[size_t((a == 0 ? 0 : d.rows) + n.level)].values[size_t(n.id)];
    };
    for (int a = 0; a < 2; ++a) {
        const Axis& ax = axes[a];
        auto& items = a == 0 ? r.m_rows : r.m_columns;
        auto& othersList = a == 0 ? r.m_rowOthers : r.m_columnOthers;
        const int levels = a == 0 ? d.rows : d.columns;
        std::function<void(int, const QVariantList&)> walk = [&](int ni, const QVariantList& path) {
            for (int c : ax.nodes[size_t(ni)].children) {
                const Node& n = ax.nodes[size_t(c)];
                TPivotItem item;
                item.node = c;
                item.level = n.level;
                item.path = path;
                if (n.others) {
                    item.kind = TPivotItem::Others;
                    item.caption = kOthers;
                    QVariantList members;
                    for (int m : n.members)
                        members << valueOf(a, ax.nodes[size_t(m)]);
                    items.push_back(item);
                    othersList.push_back(members);
                    continue;
                }
                const QVariant v = valueOf(a, n);
                item.path << v;
                item.caption = ValueText(v);
                if (n.level + 1 < levels) {
                    walk(c, item.path);
                    item.kind = TPivotItem::Total;
                    item.caption += kTotal;
                }
                items.push_back(item);
                othersList.emplace_back();
            }
        };
        walk(0, {});
        TPivotItem grand;
        grand.kind = TPivotItem::GrandTotal;
        grand.caption = kGrandTotal;
        items.push_back(grand);
        othersList.emplace_back();
    }

    // The cells of the items, others' items merging their members.
    auto members = [&](int a, int node) {
        const Node& n = axes[a].nodes[size_t(node)];
        return n.others ? n.members : std::vector<int>{node};
    };
    r.m_cells.resize(r.m_rows.size() * r.m_columns.size());
    for (size_t ri = 0; ri < r.m_rows.size(); ++ri)
        for (size_t ci = 0; ci < r.m_columns.size(); ++ci) {
            auto& out = r.m_cells[ri * r.m_columns.size() + ci];
            out.resize(width);
            for (int rn : members(0, r.m_rows[ri].node))
                for (int cn : members(1, r.m_columns[ci].node))
                    if (const auto* cell = cellOf(rn, cn))
                        for (size_t i = 0; i < width; ++i)
                            out[i].Merge((*cell)[i]);
        }
    return r;
}

bool TPivotEngine::RowInCell(const QVariant* values, const TPivotResult& result, int rowItem, int columnItem) const
{
    if (!RowPassesFilters(values))
        return false;
    const Impl& d = *m_impl;
    auto matches = [&](const TPivotItem& item, const QVariantList& others, int first) {
        if (item.kind == TPivotItem::GrandTotal)
            return true;
        for (int l = 0; l < item.path.size(); ++l) {
            const auto& f = m_used[size_t(first + l)];
            if (!(KeyOf(PivotGroupValue(values[first + l], f.groupInterval)) == KeyOf(item.path[l])))
                return false;
        }
        if (item.kind != TPivotItem::Others)
            return true;
        const auto& f = m_used[size_t(first + item.level)];
        const GroupKey k = KeyOf(PivotGroupValue(values[first + item.level], f.groupInterval));
        return std::any_of(others.begin(), others.end(), [&](const QVariant& v) { return KeyOf(v) == k; });
    };
    return matches(result.Rows()[size_t(rowItem)], result.m_rowOthers[size_t(rowItem)], d.filters) &&
           matches(result.Columns()[size_t(columnItem)], result.m_columnOthers[size_t(columnItem)], d.filters + d.rows);
}

// ---------------------------------------------------------------------------

QVariant TPivotResult::Cell(int row, int column, int dataField) const
{
    const auto& cell = m_cells[size_t(row) * m_columns.size() + size_t(column)];
    const int kind = m_dataFields[size_t(dataField)].summaryKind;
    const QVariant v = cell[size_t(dataField)].Value(kind);
    // The least, the greatest and the average of dates are dates.
    if (m_dateData[size_t(dataField)] && !v.isNull() && (kind == psMin || kind == psMax || kind == psAverage))
        return QDate::fromJulianDay(qint64(std::floor(v.toDouble())));
    return v;
}

QString TPivotResult::CellText(int row, int column, int dataField) const
{
    const QVariant v = Cell(row, column, dataField);
    if (v.isNull())
        return {};
    if (m_dataFields[size_t(dataField)].summaryKind == psCount)
        return QString::number(v.toLongLong());
    if (v.typeId() == QMetaType::QDate)
        return ValueText(v);
    return FloatToStrGeneral(RoundEx(-2, v.toDouble()), QLatin1Char(','));
}

std::vector<QStringList> TPivotResult::Table() const
{
    std::vector<int> rows(m_rows.size()), columns(m_columns.size());
    std::iota(rows.begin(), rows.end(), 0);
    std::iota(columns.begin(), columns.end(), 0);
    return Table(rows, columns);
}

std::vector<QStringList> TPivotResult::Table(const std::vector<int>& rows, const std::vector<int>& columns) const
{
    std::vector<QStringList> table;
    const int heads = std::max<int>(1, int(m_rowFields.size()));
    const int dataCount = std::max<int>(1, int(m_dataFields.size()));
    for (size_t l = 0; l < m_columnFields.size(); ++l) {
        QStringList line;
        for (int i = 0; i < heads; ++i)
            line << (i == 0 ? m_columnFields[l].caption : QString());
        for (int ci : columns) {
            const auto& item = m_columns[size_t(ci)];
            for (int dField = 0; dField < dataCount; ++dField) {
                QString text;
                if (item.kind == TPivotItem::GrandTotal)
                    text = l == 0 ? item.caption : QString();
                else if (int(l) == item.level)
                    text = item.caption;
                else if (int(l) < item.path.size())
                    text = ValueText(item.path[int(l)]);
                line << text;
            }
        }
        table.push_back(line);
    }
    QStringList captions;
    for (int i = 0; i < heads; ++i)
        captions << (i < int(m_rowFields.size()) ? m_rowFields[size_t(i)].caption : QString());
    for (size_t c = 0; c < columns.size(); ++c)
        for (int dField = 0; dField < dataCount; ++dField)
            captions << (m_dataFields.empty() ? QString() : m_dataFields[size_t(dField)].caption);
    table.push_back(captions);
    for (int ri : rows) {
        const auto& item = m_rows[size_t(ri)];
        QStringList line;
        for (int i = 0; i < heads; ++i) {
            if (item.kind == TPivotItem::GrandTotal)
                line << (i == 0 ? item.caption : QString());
            else if (i == item.level)
                line << item.caption;
            else
                line << (i < item.path.size() ? ValueText(item.path[i]) : QString());
        }
        for (int ci : columns)
            for (int dField = 0; dField < dataCount; ++dField)
                line << (m_dataFields.empty() ? QString() : CellText(ri, ci, dField));
        table.push_back(line);
    }
    return table;
}

namespace {

// Whether an item lies inside a group of the path: deeper than the group's
// level, under the same values.
bool PivotItemInsideGroup(const TPivotItem& item, const QVariantList& group)
{
    if (item.kind == TPivotItem::GrandTotal || item.level < group.size() || item.path.size() < group.size())
        return false;
    for (qsizetype i = 0; i < group.size(); ++i)
        if (item.path[i] != group[i])
            return false;
    return true;
}

}  // namespace

std::vector<int> PivotShownItems(const std::vector<TPivotItem>& items, const TPivotFolds& folds)
{
    std::vector<int> shown;
    for (size_t i = 0; i < items.size(); ++i)
        if (std::none_of(folds.begin(), folds.end(),
                         [&](const QVariantList& group) { return PivotItemInsideGroup(items[i], group); }))
            shown.push_back(int(i));
    return shown;
}

bool PivotGroupOfHeading(const TPivotItem& item, int level, int levels, QVariantList* path)
{
    if (item.kind == TPivotItem::GrandTotal || level < 0 || level + 1 >= levels || item.level < level ||
        item.path.size() <= level)
        return false;
    *path = item.path.mid(0, level + 1);
    return true;
}

void PivotToggleFold(TPivotFolds& folds, const QVariantList& path)
{
    const auto it = std::find(folds.begin(), folds.end(), path);
    if (it == folds.end())
        folds.push_back(path);
    else
        folds.erase(it);
}

std::vector<QStringList> PivotShownTable(const TPivotResult& result, const TPivotFolds& rowFolds,
                                         const TPivotFolds& columnFolds)
{
    const std::vector<int> rows = PivotShownItems(result.Rows(), rowFolds);
    const std::vector<int> columns = PivotShownItems(result.Columns(), columnFolds);
    std::vector<QStringList> table = result.Table(rows, columns);
    const int headerLines = int(result.ColumnFields().size()) + 1;
    const int headColumns = std::max<int>(1, int(result.RowFields().size()));
    const int columnsPerItem = std::max<int>(1, int(result.DataFields().size()));
    // The first heading of each group that folds gets its mark.
    auto mark = [&table](int line, int column, const TPivotFolds& folds, const QVariantList& path) {
        if (line >= int(table.size()) || column >= table[size_t(line)].size())
            return;
        const bool folded = std::find(folds.begin(), folds.end(), path) != folds.end();
        QString& text = table[size_t(line)][column];
        text = (folded ? QStringLiteral("▸ ") : QStringLiteral("▾ ")) + text;
    };
    auto markAxis = [&mark](const std::vector<TPivotItem>& items, const std::vector<int>& shown, int levels,
                            const TPivotFolds& folds, const std::function<std::pair<int, int>(int, int)>& cellOf) {
        for (int level = 0; level + 1 < levels; ++level) {
            QVariantList last;
            for (size_t i = 0; i < shown.size(); ++i) {
                QVariantList path;
                if (!PivotGroupOfHeading(items[size_t(shown[i])], level, levels, &path)) {
                    last.clear();
                } else if (path != last) {
                    last = path;
                    const auto [line, column] = cellOf(level, int(i));
                    mark(line, column, folds, path);
                }
            }
        }
    };
    markAxis(result.Rows(), rows, int(result.RowFields().size()), rowFolds, [headerLines](int level, int i) {
        return std::pair{headerLines + i, level};
    });
    markAxis(result.Columns(), columns, int(result.ColumnFields().size()), columnFolds,
             [headColumns, columnsPerItem](int level, int i) {
                 return std::pair{level, headColumns + i * columnsPerItem};
             });
    return table;
}

// ---------------------------------------------------------------------------

TPivotExportFormat PivotExportFormatOf(const QString& fileName)
{
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext == QLatin1String("html"))
        return TPivotExportFormat::Html;
    if (ext == QLatin1String("xml"))
        return TPivotExportFormat::Xml;
    if (ext == QLatin1String("txt"))
        return TPivotExportFormat::Text;
    return TPivotExportFormat::Workbook;
}

QByteArray PivotToText(const TPivotResult& result)
{
    QString text;
    for (const auto& line : result.Table())
        text += line.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    return EncodeWindows1250(text);
}

QByteArray PivotToHtml(const TPivotResult& result, const QString& title)
{
    QString html = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") +
                   title.toHtmlEscaped() + QStringLiteral("</title>\n</head>\n<body>\n<table border=\"1\">\n");
    const auto table = result.Table();
    const size_t headerRows = result.ColumnFields().size() + 1;
    for (size_t i = 0; i < table.size(); ++i) {
        const QString cell = i < headerRows ? QStringLiteral("th") : QStringLiteral("td");
        html += QStringLiteral("<tr>");
        for (const auto& text : table[i])
            html += QStringLiteral("<%1>%2</%1>").arg(cell, text.toHtmlEscaped());
        html += QStringLiteral("</tr>\n");
    }
    html += QStringLiteral("</table>\n</body>\n</html>\n");
    return html.toUtf8();
}

QByteArray PivotToXml(const TPivotResult& result)
{
    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("pivot"));
    const auto table = result.Table();
    const size_t headerRows = result.ColumnFields().size() + 1;
    for (size_t i = 0; i < table.size(); ++i) {
        xml.writeStartElement(i < headerRows ? QStringLiteral("header") : QStringLiteral("row"));
        for (const auto& text : table[i])
            xml.writeTextElement(QStringLiteral("cell"), text);
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return out;
}

bool PivotToWorkbook(const TPivotResult& result, const QString& fileName, QString* error)
{
    const auto table = result.Table();
    const int headerRows = int(result.ColumnFields().size()) + 1;
    const int heads = std::max<int>(1, int(result.RowFields().size()));
    const int dataCount = int(result.DataFields().size());
    std::vector<std::vector<xlsx::TXlsxCell>> rows;
    for (int r = 0; r < int(table.size()); ++r) {
        std::vector<xlsx::TXlsxCell> line;
        for (int c = 0; c < int(table[size_t(r)].size()); ++c) {
            xlsx::TXlsxCell cell;
            if (r < headerRows || c < heads || dataCount == 0) {
                cell.bold = true;
                if (!table[size_t(r)][c].isEmpty())
                    cell.value = table[size_t(r)][c];
            } else {
                const int dataField = (c - heads) % dataCount;
                const QVariant v = result.Cell(r - headerRows, (c - heads) / dataCount, dataField);
                if (v.isNull() || v.typeId() == QMetaType::QDate)
                    cell.value = v;
                else if (result.DataFields()[size_t(dataField)].summaryKind == psCount)
                    cell.value = v.toLongLong();
                else
                    cell.value = RoundEx(-2, v.toDouble());
            }
            line.push_back(cell);
        }
        rows.push_back(std::move(line));
    }
    return xlsx::WriteXlsxSheet(fileName, QStringLiteral("Analytická mřížka"), rows, error);
}

}  // namespace pelorn::office
