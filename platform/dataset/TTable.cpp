#include "platform/dataset/TTable.h"

#include "platform/dataset/EngineAdapter.h"
#include "platform/dataset/FilterExpr.h"
#include "platform/dataset/SaveUnit.h"
#include "platform/dataset/StorageValues.h"

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/RecordLock.h"
#include "platform/db/Statement.h"
#include "platform/db/Transaction.h"

#include <QtEndian>

#include <cstring>

#include <algorithm>
#include <optional>

namespace pelorn::dataset {

using db::SqlBuilder;

namespace {

// Rows fetched per query: small when the cursor jumps, growing while it
// walks on in one direction (a scan), so that queries stay few.
constexpr int kBatch = 64;
constexpr int kBatchMax = 1024;
constexpr int kWindowMax = 4 * kBatchMax;
// The values the window holds at most: a table of wide rows keeps fewer
// rows, so that a long walk passes the value buffers of the rows it left
// on to the rows it reads instead of allocating a buffer a row.
constexpr int kWindowValues = 32 * 1024;

// One write of the dataset: a savepoint inside the save's unit of work (a
// refused statement then leaves the unit usable), its own transaction
// outside one.
class WriteStep {
public:
    explicit WriteStep(db::Database& database)
    {
        if (database.transactionDepth() > 0)
            m_savepoint.emplace(database);
        else
            m_transaction.emplace(database.begin());
    }
    void done()
    {
        if (m_savepoint)
            m_savepoint->release();
        if (m_transaction)
            m_transaction->commit();
    }

private:
    std::optional<db::Savepoint> m_savepoint;
    std::optional<db::Transaction> m_transaction;
};

bool isText(const TField* f) { return f->DataType() == TFieldType::ftString || f->DataType() == TFieldType::ftMemo; }

// The rows whose text Column begins with Prefix in the Czech
// case-insensitive comparison: the stretch of the index's order from the
// prefix to the prefix followed by U+FFFF, which the collation sorts after
// every character. A prefix ending in "c" also takes the stretch of "ch",
// which the collation sorts as one letter after "h". The substring test
// leaves out accented neighbours inside the stretch.
SqlBuilder prefixStretch(const QString& column, const QString& prefix)
{
    const QString collate = QStringLiteral(" collate ") + QLatin1String(db::kCollationCzechCI);
    const QString top = QString(QChar(0xFFFF));
    auto stretch = [&](const QString& from) {
        SqlBuilder b;
        b.raw(QStringLiteral("(")).ident(column).raw(collate + QStringLiteral(" >= ")).value(from);
        b.raw(QStringLiteral(" and ")).ident(column).raw(collate + QStringLiteral(" < ")).value(from + top);
        b.raw(QStringLiteral(")"));
        return b;
    };
    SqlBuilder range = stretch(prefix);
    if (prefix.endsWith(QLatin1Char('c'), Qt::CaseInsensitive)) {
        range = SqlBuilder::combine(range, QStringLiteral("or"), stretch(prefix + QLatin1Char('h')));
    }
    SqlBuilder start;
    start.raw(QStringLiteral("substr(")).ident(column).raw(QStringLiteral(", 1, "));
    start.value(static_cast<int>(prefix.toUcs4().size()));
    start.raw(QStringLiteral(")") + collate + QStringLiteral(" = ")).value(prefix);
    return SqlBuilder::combine(range, QStringLiteral("and"), start);
}

// Whether an index of the table leads with the field in the Czech
// case-insensitive order, so that the stretch of a prefix is a seek in it.
bool prefixIndexed(const db::TableDef& def, const TField* field)
{
    for (const db::IndexDef& ix : def.indexes) {
        if (ix.caseInsensitive() && !ix.fields.isEmpty() &&
            ix.fields.first().compare(field->FieldName(), Qt::CaseInsensitive) == 0) {
            return true;
        }
    }
    return false;
}

// Whether an index of the table orders the field in the Czech
// case-insensitive order, so that an equality is a seek only when it is
// compared without case too.
bool ciIndexed(const db::TableDef& def, const TField* field)
{
    for (const db::IndexDef& ix : def.indexes) {
        if (!ix.caseInsensitive())
            continue;
        for (const QString& name : ix.fields) {
            if (name.compare(field->FieldName(), Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

// Appends SQL with "?" placeholders and their values to a builder.
void appendWithParams(SqlBuilder& q, const QString& sql, const QVariantList& params)
{
    const QStringList parts = sql.split(QLatin1Char('?'));
    for (int i = 0; i < parts.size(); ++i) {
        q.raw(parts[i]);
        if (i + 1 < parts.size())
            q.value(params.at(i));
    }
}

SqlBuilder rawSql(const QString& text)
{
    SqlBuilder b;
    b.raw(text);
    return b;
}

// Bookmarks: a tag ('K' primary-key values, 'R' row id) and the stored
// values, each a kind byte and its bytes. Compact and cheap to make, as
// every row read carries one.
void appendKeyValue(QByteArray& b, const QVariant& v)
{
    char buf[8];
    switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::Int:
        case QMetaType::Bool:
            b.append('i');
            qToBigEndian<qint64>(v.toLongLong(), buf);
            b.append(buf, 8);
            break;
        case QMetaType::Double: {
            b.append('d');
            const double d = v.toDouble();
            quint64 bits;
            std::memcpy(&bits, &d, 8);
            qToBigEndian<quint64>(bits, buf);
            b.append(buf, 8);
            break;
        }
        case QMetaType::QByteArray: {
            const QByteArray data = v.toByteArray();
            b.append('b');
            qToBigEndian<qint32>(static_cast<qint32>(data.size()), buf);
            b.append(buf, 4);
            b.append(data);
            break;
        }
        default:
            if (v.isNull() || !v.isValid()) {
                b.append('n');
            } else {
                const QByteArray text = v.toString().toUtf8();
                b.append('t');
                qToBigEndian<qint32>(static_cast<qint32>(text.size()), buf);
                b.append(buf, 4);
                b.append(text);
            }
            break;
    }
}

QByteArray encodeKey(char tag, const QVariantList& values)
{
    QByteArray b;
    b.reserve(1 + 13 * values.size());
    b.append(tag);
    for (const QVariant& v : values)
        appendKeyValue(b, v);
    return b;
}

bool decodeKey(const QByteArray& b, char& tag, QVariantList& values)
{
    values.clear();
    if (b.isEmpty())
        return false;
    tag = b[0];
    int i = 1;
    const char* p = b.constData();
    while (i < b.size()) {
        const char kind = p[i++];
        if (kind == 'n') {
            values << QVariant();
        } else if (kind == 'i' || kind == 'd') {
            if (i + 8 > b.size())
                return false;
            if (kind == 'i') {
                values << QVariant(static_cast<qlonglong>(qFromBigEndian<qint64>(p + i)));
            } else {
                const quint64 bits = qFromBigEndian<quint64>(p + i);
                double d;
                std::memcpy(&d, &bits, 8);
                values << QVariant(d);
            }
            i += 8;
        } else if (kind == 't' || kind == 'b') {
            if (i + 4 > b.size())
                return false;
            const int n = qFromBigEndian<qint32>(p + i);
            i += 4;
            if (n < 0 || i + n > b.size())
                return false;
            if (kind == 't')
                values << QVariant(QString::fromUtf8(p + i, n));
            else
                values << QVariant(QByteArray(p + i, n));
            i += n;
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

// ---------------------------------------------------------------- master link

void TMasterDataLink::ActiveChanged() { m_detail.MasterChanged(true); }

void TMasterDataLink::DataSetChanged() { m_detail.MasterChanged(false); }

void TMasterDataLink::RecordChanged(TField*) { m_detail.MasterChanged(false); }

// ---------------------------------------------------------------- setup

TTable::TTable(db::Database* database) : m_masterLink(*this) { SetDatabase(database); }

TTable::~TTable()
{
    try {
        CloseForDestruction();
    } catch (const std::exception&) {
        // A table going away is closed whatever its handlers say.
    }
    if (m_session)
        m_session->unregisterDataSet(this);
}

void TTable::SetDatabase(db::Database* database)
{
    if (Active())
        throw EDatabaseError(QStringLiteral("Databázi lze změnit jen u zavřené tabulky"));
    if (m_session)
        m_session->unregisterDataSet(this);
    m_db = database;
    m_session = m_db ? m_db->session() : nullptr;
    if (m_session)
        m_session->registerDataSet(this);
    m_defLoaded = false;
}

void TTable::SetTableName(const QString& name)
{
    if (Active())
        throw EDatabaseError(QStringLiteral("Název tabulky lze změnit jen u zavřené tabulky"));
    m_tableName = name;
    m_defLoaded = false;
}

void TTable::CheckDatabase() const
{
    if (!m_db)
        throw EDatabaseError(QStringLiteral("Tabulka %1 nemá nastavenou databázi").arg(m_tableName));
}

void TTable::LoadDef()
{
    CheckDatabase();
    if (!m_db->isOpen())
        m_db->open();
    m_stored = m_db->requireTable(m_tableName);
    m_def = m_db->tableDef(m_stored);
    m_defLoaded = true;
}

const db::TableDef& TTable::TableDef()
{
    if (!m_defLoaded)
        LoadDef();
    return m_def;
}

QStringList TTable::IndexNames()
{
    QStringList names;
    for (const db::IndexDef& ix : TableDef().indexes) {
        if (!ix.primary())
            names << ix.name;
    }
    return names;
}

db::RecordLocks* TTable::RecordLocks() const
{
    if (m_locks)
        return m_locks;
    return m_db ? m_db->recordLocks() : nullptr;
}

void TTable::SetExclusive(bool value)
{
    if (Active())
        throw EDatabaseError(QStringLiteral("Výhradní přístup lze změnit jen u zavřené tabulky"));
    m_exclusive = value;
}

void TTable::InternalInitFieldDefs(std::vector<TFieldDef>& defs)
{
    LoadDef();
    for (size_t i = 0; i < m_def.fields.size(); ++i) {
        const db::FieldDef& f = m_def.fields[i];
        TFieldDef d;
        d.name = f.name;
        d.type = DataSetFieldType(f.type);
        d.size = f.type == db::FieldType::String ? f.size : 0;
        for (const db::ValCheckDef& c : m_def.checks) {
            if (c.fieldNo == static_cast<int>(i) + 1 && c.required)
                d.required = true;
        }
        defs.push_back(d);
    }
}

void TTable::InternalOpen()
{
    PrepareConnectionForDataSets(*m_db);
    if (m_exclusive && !m_exclusiveUse) {
        db::LockOwner owner;
        if (db::RecordLocks* locks = RecordLocks())
            owner = locks->owner();
        m_exclusiveUse = std::make_unique<db::ExclusiveUse>(*m_db, owner);
    }
    m_dataFields.clear();
    m_selectList.clear();
    m_texts.Clear();
    m_selectColumn.assign(FieldCount(), -1);
    for (const db::FieldDef& f : m_def.fields) {
        TField* field = FieldByName(f.name);
        m_selectColumn[field->Index()] = 1 + static_cast<int>(m_dataFields.size());
        m_dataFields.push_back(field);
    }
    m_pkFields.clear();
    if (const db::IndexDef* pk = m_def.primaryKey()) {
        for (const QString& n : pk->fields)
            m_pkFields.push_back(FieldByName(n)->Index());
    }
    BuildOrder();
    m_masterApplied = false;
    m_masterValues.clear();
    if (MasterOpen() && !m_masterFields.isEmpty()) {
        TDataSet* master = m_masterLink.DataSet();
        const std::vector<TField*> masterFields = master->FieldList(m_masterFields);
        const std::vector<TField*> links = FieldList(IndexFieldList());
        if (links.size() < masterFields.size()) {
            throw EDatabaseError(
                QStringLiteral("Index tabulky %1 nemá dost položek pro vazbu na nadřízenou tabulku").arg(m_tableName));
        }
        for (size_t i = 0; i < masterFields.size(); ++i) {
            m_masterValues << StorageValue(links[i], links[i]->ConvertValue(masterFields[i]->Value()));
        }
        m_masterApplied = true;
    }
    BuildWhere();
    ForgetPositions();
    m_window.clear();
    m_pos = -1;
    m_inGap = false;
}

void TTable::InternalClose()
{
    if (!m_lockedKey.isEmpty()) {
        if (db::RecordLocks* locks = RecordLocks())
            locks->release(m_stored, m_lockedKey);
        m_lockedKey.clear();
    }
    ForgetPositions();
    m_window.clear();
    m_pos = -1;
    m_inGap = false;
    m_exclusiveUse.reset();
}

void TTable::closeForRestructure()
{
    DisableControls();
    Close();
    m_defLoaded = false;
}

void TTable::reopenAfterRestructure()
{
    try {
        Open();
    } catch (...) {
        EnableControls();
        throw;
    }
    EnableControls();
}

// ---------------------------------------------------------------- order, conditions

void TTable::SetIndexName(const QString& name)
{
    if (name == m_indexName && m_indexFieldNames.isEmpty())
        return;
    if (Active()) {
        bool known = name.isEmpty();
        for (const db::IndexDef& ix : m_def.indexes)
            known = known || ix.name.compare(name, Qt::CaseInsensitive) == 0;
        if (!known)
            throw EDatabaseError(QStringLiteral("Index '%1' tabulky %2 nenalezen").arg(name, m_tableName));
    }
    m_indexName = name;
    m_indexFieldNames.clear();
    ApplyOrderChange();
}

void TTable::SetIndexFieldNames(const QString& names)
{
    if (names == m_indexFieldNames && m_indexName.isEmpty())
        return;
    if (Active())
        FieldList(names);
    m_indexFieldNames = names;
    m_indexName.clear();
    ApplyOrderChange();
}

void TTable::ApplyOrderChange()
{
    if (!Active())
        return;
    CheckBrowseMode();
    const TBookmark bm = GetBookmark();
    BuildOrder();
    if (m_masterApplied)
        MasterChanged(true);
    BuildWhere();
    ViewChanged();
    if (!bm.isEmpty() && BookmarkValid(bm))
        GotoBookmark(bm);
    else
        ResyncFirst();
}

QString TTable::IndexFieldList() const
{
    if (!m_indexFieldNames.isEmpty())
        return m_indexFieldNames;
    const db::IndexDef* chosen = nullptr;
    for (const db::IndexDef& ix : m_def.indexes) {
        if (m_indexName.isEmpty() ? ix.primary() : ix.name.compare(m_indexName, Qt::CaseInsensitive) == 0) {
            chosen = &ix;
            break;
        }
    }
    return chosen ? chosen->fields.join(QLatin1Char(';')) : QString();
}

void TTable::BuildOrder()
{
    m_order.clear();
    bool desc = false, ci = false;
    QStringList names;
    if (!m_indexFieldNames.isEmpty()) {
        names = m_indexFieldNames.split(QLatin1Char(';'), Qt::SkipEmptyParts);
        // An index that begins with these fields gives the order its kind
        // (so that the engine walks that index); a plain ascending
        // case-sensitive one is preferred.
        int best = -1;
        for (const db::IndexDef& ix : m_def.indexes) {
            if (ix.fields.size() < names.size())
                continue;
            bool prefix = true;
            for (int i = 0; i < names.size() && prefix; ++i) {
                prefix = ix.fields[i].compare(names[i].trimmed(), Qt::CaseInsensitive) == 0;
            }
            if (!prefix)
                continue;
            const int score = (ix.caseInsensitive() ? 0 : 2) + (ix.descending() ? 0 : 1);
            if (score > best) {
                best = score;
                ci = ix.caseInsensitive();
                desc = ix.descending();
            }
        }
    } else {
        const db::IndexDef* chosen = nullptr;
        for (const db::IndexDef& ix : m_def.indexes) {
            if (m_indexName.isEmpty() ? ix.primary() : ix.name.compare(m_indexName, Qt::CaseInsensitive) == 0) {
                chosen = &ix;
                break;
            }
        }
        if (!chosen && !m_indexName.isEmpty()) {
            throw EDatabaseError(QStringLiteral("Index '%1' tabulky %2 nenalezen").arg(m_indexName, m_tableName));
        }
        if (chosen) {
            names = chosen->fields;
            desc = chosen->descending();
            ci = chosen->caseInsensitive();
        }
    }
    for (const QString& n : names) {
        const TField* f = FieldByName(n.trimmed());
        OrderCol c;
        c.name = f->FieldName();
        c.field = f->Index();
        c.desc = desc;
        c.ci = ci && isText(f);
        m_order.push_back(c);
    }
    OrderCol rowid;
    rowid.desc = desc;
    m_order.push_back(rowid);
    m_keyField.assign(FieldCount(), 0);
    for (const OrderCol& c : m_order) {
        if (c.field >= 0)
            m_keyField[c.field] = 1;
    }
    for (int fi : m_pkFields)
        m_keyField[fi] = 1;
}

SqlBuilder TTable::Column(const OrderCol& c) const
{
    SqlBuilder b;
    if (c.field < 0) {
        b.raw(QStringLiteral("rowid"));
    } else {
        b.ident(c.name);
        if (c.ci)
            b.raw(QStringLiteral(" collate ") + QLatin1String(db::kCollationCzechCI));
    }
    return b;
}

SqlBuilder TTable::OrderBy(bool forward) const
{
    SqlBuilder q;
    q.raw(QStringLiteral(" order by "));
    for (size_t i = 0; i < m_order.size(); ++i) {
        if (i)
            q.raw(QStringLiteral(", "));
        q.append(Column(m_order[i]));
        const bool up = m_order[i].desc != forward;
        q.raw(up ? QStringLiteral(" asc") : QStringLiteral(" desc"));
    }
    return q;
}

SqlBuilder TTable::Equal(const OrderCol& c, const QVariant& v) const
{
    SqlBuilder b;
    if (v.isNull()) {
        b.append(Column(c)).raw(QStringLiteral(" is null"));
    } else {
        b.append(Column(c)).raw(QStringLiteral(" = ")).value(v);
    }
    return b;
}

// The conditions, in walk order, that together give the rows strictly after
// Key in the walk (forward: the index order; backward: its reverse). Each is
// an equality on a prefix and one bound on the next column, which an index
// seeks directly; NULL sorts lowest, as the engine orders it.
std::vector<SqlBuilder> TTable::AfterTerms(const QVariantList& key, bool forward) const
{
    std::vector<SqlBuilder> terms;
    const int n = static_cast<int>(std::min<size_t>(m_order.size(), key.size()));
    // The leading columns that the master link or the range fix hold no
    // row before or after a key of the view: their terms are left out, so
    // that the engine seeks the fixed values instead of walking the range
    // of the first of them.
    const int from = KeyInFixedColumns(key) ? static_cast<int>(m_fixedValues.size()) : 0;
    for (int i = n - 1; i >= from; --i) {
        SqlBuilder prefix;
        for (int j = 0; j < i; ++j)
            prefix = SqlBuilder::combine(prefix, QStringLiteral("and"), Equal(m_order[j], key[j]));
        const OrderCol& c = m_order[i];
        const QVariant& v = key[i];
        const bool up = c.desc != forward;
        std::vector<SqlBuilder> bounds;
        if (up) {
            SqlBuilder b;
            if (v.isNull())
                b.append(Column(c)).raw(QStringLiteral(" is not null"));
            else
                b.append(Column(c)).raw(QStringLiteral(" > ")).value(v);
            bounds.push_back(b);
        } else if (!v.isNull()) {
            SqlBuilder b;
            b.append(Column(c)).raw(QStringLiteral(" < ")).value(v);
            bounds.push_back(b);
            if (c.field >= 0) {
                SqlBuilder n2;
                n2.append(Column(c)).raw(QStringLiteral(" is null"));
                bounds.push_back(n2);
            }
        }
        for (const SqlBuilder& b : bounds)
            terms.push_back(SqlBuilder::combine(prefix, QStringLiteral("and"), b));
    }
    return terms;
}

bool TTable::KeyInFixedColumns(const QVariantList& key) const
{
    if (m_fixedValues.isEmpty() || key.size() < m_fixedValues.size())
        return false;
    for (int i = 0; i < m_fixedValues.size(); ++i) {
        const QVariant& a = key[i];
        const QVariant& b = m_fixedValues[i];
        if (a.isNull() || b.isNull()) {
            if (a.isNull() != b.isNull())
                return false;
        } else if (m_order[i].ci && a.typeId() == QMetaType::QString && b.typeId() == QMetaType::QString) {
            if (db::compareCzech(a.toString(), b.toString(), true) != 0)
                return false;
        } else if (a != b) {
            return false;
        }
    }
    return true;
}

// The rows whose key (from column From on) lies at or after (Lower) or at or
// before the values in the index order. A NULL value opens the bound.
SqlBuilder TTable::BoundCondition(const std::vector<OrderCol>& cols, const QVariantList& values, int from,
                                  bool lower) const
{
    if (from >= values.size() || from >= static_cast<int>(cols.size()))
        return SqlBuilder();
    const QVariant& v = values[from];
    if (v.isNull())
        return SqlBuilder();
    const OrderCol& c = cols[from];
    // Towards larger stored values: a lower bound of an ascending column or
    // an upper bound of a descending one.
    const bool towardsLarger = lower != c.desc;
    const SqlBuilder rest = BoundCondition(cols, values, from + 1, lower);
    SqlBuilder strict;
    if (towardsLarger) {
        strict.append(Column(c)).raw(QStringLiteral(" > ")).value(v);
    } else {
        strict.raw(QStringLiteral("(")).append(Column(c)).raw(QStringLiteral(" < ")).value(v);
        strict.raw(QStringLiteral(" or ")).append(Column(c)).raw(QStringLiteral(" is null)"));
    }
    SqlBuilder equal = SqlBuilder::combine(Equal(c, v), QStringLiteral("and"), rest);
    SqlBuilder both = SqlBuilder::combine(strict, QStringLiteral("or"), equal);
    if (towardsLarger) {
        // A seekable bound for the index in front of the exact condition.
        SqlBuilder seek;
        seek.append(Column(c)).raw(QStringLiteral(" >= ")).value(v);
        return SqlBuilder::combine(seek, QStringLiteral("and"), both);
    }
    return both;
}

void TTable::BuildWhere()
{
    SqlBuilder where;
    m_fixedValues.clear();
    if (m_masterApplied) {
        for (int i = 0; i < m_masterValues.size() && i < static_cast<int>(m_order.size()) - 1; ++i) {
            where = SqlBuilder::combine(where, QStringLiteral("and"), Equal(m_order[i], m_masterValues[i]));
            m_fixedValues << m_masterValues[i];
        }
    }
    if (m_rangeActive) {
        QVariantList start, end;
        const int n =
            static_cast<int>(std::min<size_t>(m_order.size() - 1, std::max(m_rangeStart.size(), m_rangeEnd.size())));
        for (int i = 0; i < n; ++i) {
            const TField* f = Fields(m_order[i].field);
            start << (i < m_rangeStart.size() ? StorageValue(f, f->ConvertValue(m_rangeStart[i])) : QVariant());
            end << (i < m_rangeEnd.size() ? StorageValue(f, f->ConvertValue(m_rangeEnd[i])) : QVariant());
        }
        // Leading fields with one value are plain equalities the index seeks.
        int i = 0;
        while (i < n && !start[i].isNull() && start[i] == end[i] && !m_order[i].ci) {
            where = SqlBuilder::combine(where, QStringLiteral("and"), Equal(m_order[i], start[i]));
            if (i >= m_fixedValues.size())
                m_fixedValues << start[i];
            ++i;
        }
        where = SqlBuilder::combine(where, QStringLiteral("and"), BoundCondition(m_order, start, i, true));
        where = SqlBuilder::combine(where, QStringLiteral("and"), BoundCondition(m_order, end, i, false));
    }
    m_filterInSql = false;
    if (const FilterExpr* expr = ActiveFilterExpr()) {
        FilterSqlContext ctx;
        ctx.field = [this](const QString& name) -> const TField* { return FindField(name); };
        ctx.column = [](const TField* f) { return db::quoteIdentifier(f->FieldName()); };
        ctx.toStorage = [this](const TField* f, const QVariant& v) { return StorageValue(f, v); };
        ctx.caseInsensitiveCollation = QLatin1String(db::kCollationCzechCI);
        ctx.caseSensitiveCollation = QLatin1String(db::kCollationCzech);
        QString sql;
        QVariantList params;
        if (expr->ToSql(ctx, FilterOptions(), sql, params)) {
            SqlBuilder f;
            appendWithParams(f, sql, params);
            where = SqlBuilder::combine(where, QStringLiteral("and"), f);
            m_filterInSql = true;
        } else {
            // The parts SQL can say narrow the rows read; every row read is
            // still judged by the whole expression.
            sql.clear();
            params.clear();
            if (expr->ToSqlConjuncts(ctx, FilterOptions(), sql, params)) {
                SqlBuilder f;
                appendWithParams(f, sql, params);
                where = SqlBuilder::combine(where, QStringLiteral("and"), f);
            }
        }
    }
    m_where = where;
}

db::SqlBuilder TTable::ViewCondition(bool* complete) const
{
    if (complete)
        *complete = !Filtered() || (!OnFilterRecord() && (!ActiveFilterExpr() || m_filterInSql));
    return m_where;
}

void TTable::InternalFilterChanged()
{
    BuildWhere();
    ViewChanged();
}

// ---------------------------------------------------------------- reading

QString TTable::SelectList() const
{
    // Made once per set of fields: every read of a row asks for it.
    if (m_selectList.isEmpty()) {
        QString s = QStringLiteral("rowid");
        for (const TField* f : m_dataFields)
            s += QStringLiteral(", ") + db::quoteIdentifier(f->FieldName());
        m_selectList = s;
    }
    return m_selectList;
}

QVariant TTable::StorageValue(const TField* field, const QVariant& value) const
{
    return dataset::StorageValue(field, value);
}

QVariant TTable::FieldFromStorage(const TField* field, db::Statement& st, int column) const
{
    return dataset::FieldFromStorage(field, st, column);
}

TTable::Row TTable::ReadRow(db::Statement& st) const
{
    Row r;
    const int fieldCount = FieldCount();
    if (!m_spare.empty()) {
        // A buffer of a row left: every data field is read into its slot
        // below (a text the slot holds already is kept), the others emptied.
        r.rec.values = std::move(m_spare.back());
        m_spare.pop_back();
        r.rec.values.resize(fieldCount);
        const int read = static_cast<int>(m_selectColumn.size());
        for (int i = 0; i < fieldCount; ++i)
            if (i >= read || m_selectColumn[i] < 0)
                r.rec.values[i] = QVariant();
    } else {
        r.rec.values.resize(fieldCount);
    }
    r.rowid = st.int64(0);
    bool exact = false;
    for (size_t i = 0; i < m_dataFields.size(); ++i) {
        const TField* f = m_dataFields[i];
        const int col = static_cast<int>(i) + 1;
        QVariant& v = r.rec.values[f->Index()];
        ReadFieldFromStorage(v, f, st, col, m_texts);
        if (!m_keyField[f->Index()] || exact)
            continue;
        switch (f->DataType()) {
            case TFieldType::ftString:
            case TFieldType::ftMemo:
                exact = v.isNull() && !st.isNull(col);
                break;
            case TFieldType::ftDate:
            case TFieldType::ftTime:
            case TFieldType::ftDateTime:
                exact = !v.isNull() && StorageValue(f, v).toString() != st.text(col);
                break;
            case TFieldType::ftFloat:
            case TFieldType::ftCurrency:
            case TFieldType::ftUnknown:
                exact = st.kind(col) != db::driver::ValueKind::Real && !st.isNull(col);
                break;
            default:
                exact = st.kind(col) != db::driver::ValueKind::Integer && !st.isNull(col);
                break;
        }
    }
    if (exact) {
        for (const OrderCol& c : m_order) {
            r.rawKey << (c.field < 0 ? QVariant(static_cast<qlonglong>(r.rowid)) : st.value(m_selectColumn[c.field]));
        }
    }
    if (m_pkFields.empty()) {
        // A row id: the tag, the kind and eight bytes, written in one go.
        QByteArray bm(10, Qt::Uninitialized);
        bm[0] = 'R';
        bm[1] = 'i';
        qToBigEndian<qint64>(r.rowid, bm.data() + 2);
        r.rec.bookmark = bm;
        return r;
    }
    QByteArray bm;
    bm.reserve(1 + 13 * static_cast<int>(m_pkFields.size()));
    bm.append('K');
    for (int fi : m_pkFields) {
        appendKeyValue(bm, exact ? st.value(m_selectColumn[fi]) : StorageValue(Fields(fi), r.rec.values[fi]));
    }
    r.rec.bookmark = bm;
    return r;
}

QVariantList TTable::RowKey(const Row& row) const
{
    return row.rawKey.isEmpty() ? KeyOf(row.rec, row.rowid) : row.rawKey;
}

void TTable::Fetch(const SqlBuilder& extra, bool forward, int limit, std::vector<Row>& out) const
{
    SqlBuilder q;
    q.raw(QStringLiteral("select ") + SelectList() + QStringLiteral(" from ")).ident(m_stored);
    q.where(SqlBuilder::combine(m_where, QStringLiteral("and"), extra));
    q.append(OrderBy(forward));
    q.raw(QStringLiteral(" limit ")).value(limit);
    db::Statement st = m_db->prepare(q);
    while (st.next())
        out.push_back(ReadRow(st));
}

void TTable::FetchAfter(const QVariantList& key, bool forward, int limit, std::vector<Row>& out) const
{
    for (const SqlBuilder& term : AfterTerms(key, forward)) {
        const int need = limit - static_cast<int>(out.size());
        if (need <= 0)
            break;
        Fetch(term, forward, need, out);
    }
}

int TTable::WindowMax() const { return std::clamp(kWindowValues / std::max(1, FieldCount()), 4 * kBatch, kWindowMax); }

int TTable::BatchMax() const { return WindowMax() / 4; }

void TTable::KeepSpare(Row& dropped)
{
    // A trim drops up to two batches at once.
    if (static_cast<int>(m_spare.size()) < 2 * BatchMax() &&
        dropped.rec.values.capacity() >= static_cast<std::size_t>(FieldCount()))
        m_spare.push_back(std::move(dropped.rec.values));
}

void TTable::DropWindow()
{
    // The value buffers of the rows left serve the rows read next.
    for (Row& row : m_window)
        KeepSpare(row);
    m_window.clear();
}

void TTable::SetWindow(std::vector<Row> rows, int pos)
{
    m_runBatch = kBatch;
    DropWindow();
    m_window.assign(std::make_move_iterator(rows.begin()), std::make_move_iterator(rows.end()));
    m_pos = pos;
    m_inGap = false;
}

void TTable::TrimWindow()
{
    // Trimmed in one go once it has grown a batch beyond its bound.
    const int windowMax = WindowMax();
    if (static_cast<int>(m_window.size()) <= windowMax + BatchMax())
        return;
    // The value buffers of the rows dropped serve the rows read next.
    while (static_cast<int>(m_window.size()) > windowMax) {
        const bool front = m_pos > static_cast<int>(m_window.size()) / 2;
        Row& dropped = front ? m_window.front() : m_window.back();
        KeepSpare(dropped);
        if (front) {
            m_window.pop_front();
            --m_pos;
        } else {
            m_window.pop_back();
        }
    }
}

bool TTable::InternalFirst(TRecordBuffer& rec)
{
    std::vector<Row> rows;
    Fetch(SqlBuilder(), true, kBatch, rows);
    if (rows.empty()) {
        m_window.clear();
        m_pos = -1;
        m_inGap = false;
        return false;
    }
    SetWindow(std::move(rows), 0);
    rec = m_window[0].rec;
    return true;
}

bool TTable::InternalLast(TRecordBuffer& rec)
{
    std::vector<Row> rows;
    Fetch(SqlBuilder(), false, kBatch, rows);
    if (rows.empty()) {
        m_window.clear();
        m_pos = -1;
        m_inGap = false;
        return false;
    }
    std::reverse(rows.begin(), rows.end());
    const int last = static_cast<int>(rows.size()) - 1;
    SetWindow(std::move(rows), last);
    rec = m_window[m_pos].rec;
    return true;
}

bool TTable::InternalNext(TRecordBuffer& rec)
{
    if (m_inGap) {
        std::vector<Row> rows;
        FetchAfter(m_gapKey, true, kBatch, rows);
        if (rows.empty())
            return false;
        SetWindow(std::move(rows), 0);
        rec = m_window[0].rec;
        return true;
    }
    if (m_pos < 0 || m_window.empty())
        return false;
    if (m_pos + 1 >= static_cast<int>(m_window.size())) {
        m_runBatch = m_runForward ? std::min(2 * m_runBatch, BatchMax()) : kBatch;
        m_runForward = true;
        std::vector<Row> rows;
        FetchAfter(RowKey(m_window.back()), true, m_runBatch, rows);
        if (rows.empty())
            return false;
        for (Row& r : rows)
            m_window.push_back(std::move(r));
    }
    ++m_pos;
    TrimWindow();
    rec = m_window[m_pos].rec;
    return true;
}

bool TTable::InternalPrior(TRecordBuffer& rec)
{
    if (m_inGap) {
        std::vector<Row> rows;
        FetchAfter(m_gapKey, false, kBatch, rows);
        if (rows.empty())
            return false;
        std::reverse(rows.begin(), rows.end());
        const int last = static_cast<int>(rows.size()) - 1;
        SetWindow(std::move(rows), last);
        rec = m_window[m_pos].rec;
        return true;
    }
    if (m_pos < 0 || m_window.empty())
        return false;
    if (m_pos == 0) {
        m_runBatch = m_runForward ? kBatch : std::min(2 * m_runBatch, BatchMax());
        m_runForward = false;
        std::vector<Row> rows;
        FetchAfter(RowKey(m_window.front()), false, m_runBatch, rows);
        if (rows.empty())
            return false;
        for (Row& r : rows)
            m_window.push_front(std::move(r));
        m_pos += static_cast<int>(rows.size());
    }
    --m_pos;
    TrimWindow();
    rec = m_window[m_pos].rec;
    return true;
}

SqlBuilder TTable::BookmarkCondition(const TBookmark& bookmark) const
{
    char tag = 0;
    QVariantList values;
    if (!decodeKey(bookmark, tag, values))
        return rawSql(QStringLiteral("1 = 0"));
    SqlBuilder c;
    if (tag == 'R' && values.size() == 1) {
        c.raw(QStringLiteral("rowid = ")).value(values[0]);
        return c;
    }
    if (tag != 'K' || values.size() != static_cast<int>(m_pkFields.size()))
        return rawSql(QStringLiteral("1 = 0"));
    for (size_t i = 0; i < m_pkFields.size(); ++i) {
        SqlBuilder e;
        const QString name = Fields(m_pkFields[i])->FieldName();
        if (values[static_cast<int>(i)].isNull())
            e.ident(name).raw(QStringLiteral(" is null"));
        else
            e.ident(name).raw(QStringLiteral(" = ")).value(values[static_cast<int>(i)]);
        c = SqlBuilder::combine(c, QStringLiteral("and"), e);
    }
    return c;
}

bool TTable::ReadByBookmark(const TBookmark& bookmark, bool withinView, Row& row) const
{
    SqlBuilder q;
    q.raw(QStringLiteral("select ") + SelectList() + QStringLiteral(" from ")).ident(m_stored);
    SqlBuilder cond = BookmarkCondition(bookmark);
    if (withinView)
        cond = SqlBuilder::combine(m_where, QStringLiteral("and"), cond);
    q.where(cond);
    q.raw(QStringLiteral(" limit 1"));
    db::Statement st = m_db->prepare(q);
    if (!st.next())
        return false;
    row = ReadRow(st);
    return true;
}

bool TTable::InternalGotoBookmark(const TBookmark& bookmark, TRecordBuffer& rec)
{
    Row row;
    if (!ReadByBookmark(bookmark, true, row))
        return false;
    rec = row.rec;
    std::vector<Row> rows;
    rows.push_back(std::move(row));
    SetWindow(std::move(rows), 0);
    return true;
}

bool TTable::InternalGotoPosted(const TBookmark& bookmark, TRecordBuffer& rec)
{
    Row row;
    if (!ReadByBookmark(bookmark, true, row))
        return false;
    rec = row.rec;
    // A record edited in place, still current and at its place in the
    // order, keeps the window around it: a walk that stores each record it
    // visits reads the following rows once, not again after every store.
    const bool inPlace = !m_inGap && m_pos >= 0 && m_pos < static_cast<int>(m_window.size()) &&
                         m_window[m_pos].rec.bookmark == row.rec.bookmark && RowKey(m_window[m_pos]) == RowKey(row);
    if (inPlace) {
        m_window[m_pos] = std::move(row);
        return true;
    }
    std::vector<Row> rows;
    rows.push_back(std::move(row));
    SetWindow(std::move(rows), 0);
    return true;
}

int TTable::CompareBookmarks(const TBookmark& a, const TBookmark& b) const
{
    if (a.isEmpty() || b.isEmpty())
        return TDataSet::CompareBookmarks(a, b);
    char ta = 0, tb = 0;
    QVariantList va, vb;
    if (!decodeKey(a, ta, va) || !decodeKey(b, tb, vb) || ta != tb || va.size() != vb.size()) {
        return TDataSet::CompareBookmarks(a, b);
    }
    for (int i = 0; i < va.size(); ++i) {
        const QVariant& x = va[i];
        const QVariant& y = vb[i];
        int c;
        if (x.isNull() || y.isNull())
            c = (x.isNull() ? 0 : 1) - (y.isNull() ? 0 : 1);
        else
            c = CompareValues(x, y, false);
        if (c != 0)
            return c;
    }
    return 0;
}

TBookmark TTable::BookmarkOfKey(const QVariantList& values) const
{
    if (!Active() || m_pkFields.empty() || values.size() != static_cast<qsizetype>(m_pkFields.size()))
        return {};
    QVariantList stored;
    stored.reserve(values.size());
    for (size_t i = 0; i < m_pkFields.size(); ++i)
        stored << StorageValue(Fields(m_pkFields[i]), values.at(static_cast<qsizetype>(i)));
    return encodeKey('K', stored);
}

QString TTable::LockKey(const TBookmark& bookmark) const
{
    char tag = 0;
    QVariantList values;
    decodeKey(bookmark, tag, values);
    QStringList parts;
    for (const QVariant& v : values) {
        if (v.typeId() == QMetaType::Double)
            parts << QString::number(v.toDouble(), 'g', 17);
        else
            parts << v.toString();
    }
    return (tag == 'R' ? QStringLiteral("#") : QString()) + parts.join(QLatin1Char('\t'));
}

QString TTable::CurrentRecordKey() const
{
    const TBookmark bm = GetBookmark();
    return bm.isEmpty() ? QString() : LockKey(bm);
}

// ---------------------------------------------------------------- writing

void TTable::InternalEdit(TRecordBuffer& rec)
{
    CheckDatabase();
    db::RecordLocks* locks = RecordLocks();
    QString key;
    if (locks) {
        key = LockKey(rec.bookmark);
        locks->acquire(m_stored, key);
    }
    Row row;
    bool found = false;
    try {
        found = ReadByBookmark(rec.bookmark, false, row);
    } catch (...) {
        if (locks)
            locks->release(m_stored, key);
        throw;
    }
    if (!found) {
        if (locks)
            locks->release(m_stored, key);
        throw EDatabaseError(QStringLiteral("Záznam byl mezitím smazán jiným uživatelem"));
    }
    m_lockedKey = key;
    rec.values = row.rec.values;
    rec.values.resize(FieldCount());
    rec.bookmark = row.rec.bookmark;
}

void TTable::InternalCancel()
{
    if (m_lockedKey.isEmpty())
        return;
    const QString key = m_lockedKey;
    m_lockedKey.clear();
    if (db::RecordLocks* locks = RecordLocks())
        locks->release(m_stored, key);
}

void TTable::InternalBeginSave(TSaveUnit& unit)
{
    CheckDatabase();
    unit.Join(*m_db);
}

void TTable::InternalPost(TRecordBuffer& rec, bool inserting)
{
    CheckDatabase();
    QStringList names;
    QVariantList values;
    for (const TField* f : m_dataFields) {
        names << f->FieldName();
        values << StorageValue(f, rec.values.at(f->Index()));
    }
    qint64 rowid = 0;
    {
        // A refused write (a key violation) undoes only itself, so that the
        // save's error handler may correct the record and write it again.
        WriteStep step(*m_db);
        if (inserting) {
            m_db->exec(SqlBuilder::insert(m_stored, names, values));
            // Only a record without a key is known by its row (on the
            // server asking for it is a round trip of its own).
            if (m_pkFields.empty())
                rowid = m_db->lastInsertRowId();
        } else {
            const std::int64_t changed =
                m_db->exec(SqlBuilder::update(m_stored, names, values, BookmarkCondition(rec.bookmark)));
            if (changed == 0)
                throw EDatabaseError(QStringLiteral("Záznam byl mezitím smazán jiným uživatelem"));
            char tag = 0;
            QVariantList old;
            decodeKey(rec.bookmark, tag, old);
            if (tag == 'R' && !old.isEmpty())
                rowid = old[0].toLongLong();
        }
        step.done();
    }
    m_lastRowId = rowid;
    ForgetPositions();
    if (!m_pkFields.empty()) {
        QVariantList pk;
        for (int fi : m_pkFields)
            pk << StorageValue(Fields(fi), rec.values.at(fi));
        rec.bookmark = encodeKey('K', pk);
    } else {
        rec.bookmark = encodeKey('R', {QVariant(static_cast<qlonglong>(rowid))});
    }
}

QVariantList TTable::KeyOf(const TRecordBuffer& rec, qint64 rowid) const
{
    QVariantList key;
    for (const OrderCol& c : m_order) {
        key << (c.field < 0 ? QVariant(static_cast<qlonglong>(rowid))
                            : StorageValue(Fields(c.field), rec.values.at(c.field)));
    }
    return key;
}

void TTable::InternalDelete(const TRecordBuffer& rec)
{
    CheckDatabase();
    Row row;
    if (!ReadByBookmark(rec.bookmark, false, row)) {
        throw EDatabaseError(QStringLiteral("Záznam byl mezitím smazán jiným uživatelem"));
    }
    // The lock of a record in edit is this dataset's own and goes after the
    // commit; any other record is locked for the delete alone, inside the
    // unit, so that a rolled-back delete leaves no lock behind either.
    db::RecordLocks* locks = RecordLocks();
    const QString key = LockKey(rec.bookmark);
    const bool ownLock = locks && key == m_lockedKey;
    if (locks && !ownLock)
        locks->acquire(m_stored, key);
    try {
        WriteStep step(*m_db);
        m_db->exec(SqlBuilder::remove(m_stored, BookmarkCondition(rec.bookmark)));
        step.done();
    } catch (...) {
        if (locks && !ownLock)
            locks->release(m_stored, key);
        throw;
    }
    if (locks && !ownLock)
        locks->release(m_stored, key);
    ForgetPositions();
    m_gapKey = RowKey(row);
    m_inGap = true;
    m_window.clear();
    m_pos = -1;
}

void TTable::InternalRefresh()
{
    ForgetPositions();
    ClearWindow();
}

void TTable::ClearWindow()
{
    DropWindow();
    m_pos = -1;
    m_inGap = false;
}

// ---------------------------------------------------------------- searching

bool TTable::InternalFindRecord(const std::vector<TField*>& fields, const QVariantList& values, TLocateOptions options,
                                TRecordBuffer& rec)
{
    for (const TField* f : fields) {
        if (f->FieldKind() != TFieldKind::fkData)
            return TDataSet::InternalFindRecord(fields, values, options, rec);
    }
    SqlBuilder cond;
    QVariantList converted;
    for (size_t i = 0; i < fields.size(); ++i) {
        const TField* f = fields[i];
        const QVariant& v = values.at(static_cast<int>(i));
        SqlBuilder c;
        if (isText(f)) {
            const QString s = v.isNull() ? QString() : v.toString();
            converted << s;
            const QString collate = (options & loCaseInsensitive)
                                        ? QStringLiteral(" collate ") + QLatin1String(db::kCollationCzechCI)
                                        : QString();
            if (options & loPartialKey) {
                if (s.isEmpty())
                    continue;
                // substr counts characters, not UTF-16 units.
                c.raw(QStringLiteral("substr(")).ident(f->FieldName()).raw(QStringLiteral(", 1, "));
                c.value(static_cast<int>(s.toUcs4().size()));
                c.raw(QStringLiteral(")") + collate + QStringLiteral(" = ")).value(s);
            } else if (s.isEmpty()) {
                c.raw(QStringLiteral("("))
                    .ident(f->FieldName())
                    .raw(QStringLiteral(" is null or "))
                    .ident(f->FieldName());
                c.raw(QStringLiteral(" = '')"));
            } else if (collate.isEmpty() && ciIndexed(m_def, f)) {
                // The exact value beside the same comparison without case,
                // which an index built without case seeks; alone the exact
                // comparison reads the whole table.
                c.ident(f->FieldName())
                    .raw(QStringLiteral(" collate ") + QLatin1String(db::kCollationCzechCI) + QStringLiteral(" = "))
                    .value(s);
                c.raw(QStringLiteral(" and ")).ident(f->FieldName()).raw(QStringLiteral(" = ")).value(s);
            } else {
                c.ident(f->FieldName()).raw(collate + QStringLiteral(" = ")).value(s);
            }
        } else {
            const QVariant value = v.isNull() ? QVariant() : f->ConvertValue(v);
            converted << value;
            const QVariant stored = StorageValue(f, value);
            if (stored.isNull())
                c.ident(f->FieldName()).raw(QStringLiteral(" is null"));
            else
                c.ident(f->FieldName()).raw(QStringLiteral(" = ")).value(stored);
        }
        cond = SqlBuilder::combine(cond, QStringLiteral("and"), c);
    }
    // One text looked for by its beginning without regard to case: through
    // the field's index when it has one (see InternalFindPrefixFrom).
    SqlBuilder candidates;
    if (fields.size() == 1 && isText(fields[0]) && (options & loPartialKey) && (options & loCaseInsensitive) &&
        !converted.value(0).toString().isEmpty() && prefixIndexed(m_def, fields[0])) {
        candidates = prefixStretch(fields[0]->FieldName(), converted.value(0).toString());
    }
    const auto fetch = [&](const SqlBuilder& extra, int limit, std::vector<Row>& out) {
        if (!candidates.isEmpty())
            FetchPrefixCandidates(candidates, extra, limit, out);
        else
            Fetch(SqlBuilder::combine(cond, QStringLiteral("and"), extra), true, limit, out);
    };
    std::vector<Row> rows;
    fetch(SqlBuilder(), kBatch, rows);
    while (!rows.empty()) {
        for (Row& row : rows) {
            bool match = true;
            for (size_t i = 0; i < fields.size() && match; ++i) {
                match = ValuesMatch(fields[i], row.rec.values.at(fields[i]->Index()), converted.at(static_cast<int>(i)),
                                    options);
            }
            if (match && RecordAccepted(row.rec)) {
                rec = row.rec;
                return true;
            }
        }
        if (static_cast<int>(rows.size()) < kBatch)
            break;
        const QVariantList lastKey = RowKey(rows.back());
        rows.clear();
        for (const SqlBuilder& term : AfterTerms(lastKey, true)) {
            const int need = kBatch - static_cast<int>(rows.size());
            if (need <= 0)
                break;
            fetch(term, need, rows);
        }
    }
    return false;
}

bool TTable::InternalFindNearest(const QVariantList& values, TRecordBuffer& rec)
{
    QVariantList stored;
    for (int i = 0; i < values.size() && i < static_cast<int>(m_order.size()) - 1; ++i) {
        const TField* f = Fields(m_order[i].field);
        stored << StorageValue(f, f->ConvertValue(values[i]));
    }
    std::vector<Row> rows;
    Fetch(BoundCondition(m_order, stored, 0, true), true, kBatch, rows);
    for (size_t i = 0; i < rows.size(); ++i) {
        TRecordBuffer candidate = rows[i].rec;
        if (RecordAccepted(candidate)) {
            rec = candidate;
            std::vector<Row> window(std::make_move_iterator(rows.begin() + static_cast<long>(i)),
                                    std::make_move_iterator(rows.end()));
            SetWindow(std::move(window), 0);
            return true;
        }
    }
    return false;
}

// The candidates' rows of the view in its order: the candidates are found
// through the searched field's index first and then read by row id, so
// that the engine never walks the view's own order over the whole table to
// find them.
void TTable::FetchPrefixCandidates(const SqlBuilder& candidates, const SqlBuilder& extra, int limit,
                                   std::vector<Row>& out) const
{
    const QString t = QStringLiteral("pelorn_t");
    SqlBuilder q;
    q.raw(QStringLiteral("select ") + SelectList() + QStringLiteral(" from (select ") + t +
          QStringLiteral(".rowid as rowid"));
    for (const db::FieldDef& f : m_def.fields) {
        q.raw(QStringLiteral(", ") + t + QLatin1Char('.')).ident(f.name);
    }
    q.raw(QStringLiteral(" from (select rowid as pelorn_r from ")).ident(m_stored);
    q.where(candidates);
    q.raw(QStringLiteral(") pelorn_m cross join ")).ident(m_stored).raw(QLatin1Char(' ') + t);
    q.raw(QStringLiteral(" where ") + t + QStringLiteral(".rowid = pelorn_m.pelorn_r) pelorn_v"));
    q.where(SqlBuilder::combine(m_where, QStringLiteral("and"), extra));
    q.append(OrderBy(true));
    q.raw(QStringLiteral(" limit ")).value(limit);
    db::Statement st = m_db->prepare(q);
    while (st.next())
        out.push_back(ReadRow(st));
}

bool TTable::InternalFindPrefixFrom(const TField* field, const QString& prefix, TRecordBuffer& rec, bool& handled)
{
    handled = false;
    if (!field || field->DataSet() != this || field->FieldKind() != TFieldKind::fkData || !isText(field) ||
        prefix.isEmpty() || m_selectColumn.at(field->Index()) < 0) {
        return false;
    }
    Row current;
    if (!ReadByBookmark(GetBookmark(), true, current))
        return false;
    handled = true;
    const int fi = field->Index();
    auto matches = [&](Row& row) {
        return row.rec.values.at(fi).toString().startsWith(prefix, Qt::CaseInsensitive) && RecordAccepted(row.rec);
    };
    if (matches(current)) {
        rec = current.rec;
        return true;
    }
    // Through the field's index when it has one; otherwise the view's own
    // walk with the prefix as a condition, which finds an early match early.
    const SqlBuilder candidates = prefixStretch(field->FieldName(), prefix);
    const bool indexed = prefixIndexed(m_def, field);
    QVariantList from = RowKey(current);
    for (;;) {
        std::vector<Row> rows;
        for (const SqlBuilder& term : AfterTerms(from, true)) {
            const int need = kBatch - static_cast<int>(rows.size());
            if (need <= 0)
                break;
            if (indexed)
                FetchPrefixCandidates(candidates, term, need, rows);
            else
                Fetch(SqlBuilder::combine(candidates, QStringLiteral("and"), term), true, need, rows);
        }
        for (Row& row : rows) {
            if (matches(row)) {
                rec = row.rec;
                return true;
            }
        }
        if (static_cast<int>(rows.size()) < kBatch)
            return false;
        from = RowKey(rows.back());
    }
}

// ---------------------------------------------------------------- positions

void TTable::CheckKnownPositions()
{
    const db::ChangeStamp stamp = m_db->changeStamp();
    if (stamp == m_knownStamp)
        return;
    ForgetPositions();
    m_knownStamp = stamp;
}

void TTable::ForgetPositions()
{
    m_knownCount = -1;
    m_known.clear();
    m_viewCounts.clear();
}

void TTable::ViewChanged()
{
    m_known.clear();
    m_knownCount = -1;
    if (m_db && !m_db->isServer()) {
        for (const ViewCount& v : m_viewCounts) {
            if (v.where == m_where.sql() && v.values == m_where.values()) {
                m_knownCount = v.count;
                break;
            }
        }
    }
    ClearWindow();
}

int TTable::CountView()
{
    SqlBuilder q;
    q.raw(QStringLiteral("select count(*) from ")).ident(m_stored);
    q.where(m_where);
    m_knownCount = static_cast<int>(m_db->scalar(q).toLongLong());
    if (m_db->isServer())
        return m_knownCount;
    for (auto it = m_viewCounts.begin(); it != m_viewCounts.end(); ++it) {
        if (it->where == m_where.sql() && it->values == m_where.values()) {
            m_viewCounts.erase(it);
            break;
        }
    }
    constexpr size_t kViewsMax = 8;
    if (m_viewCounts.size() >= kViewsMax)
        m_viewCounts.pop_front();
    m_viewCounts.push_back(ViewCount{m_where.sql(), m_where.values(), m_knownCount});
    return m_knownCount;
}

void TTable::LearnPosition(int pos, const QVariantList& key)
{
    for (auto it = m_known.begin(); it != m_known.end(); ++it) {
        if (it->pos == pos) {
            m_known.erase(it);
            break;
        }
    }
    // As many as the rows a grid keeps read for painting.
    constexpr size_t kKnownMax = 2048;
    if (m_known.size() >= kKnownMax)
        m_known.pop_front();
    m_known.push_back(Known{pos, key});
}

qint64 TTable::CountTerms(const std::vector<SqlBuilder>& terms, qint64 limit) const
{
    qint64 n = 0;
    for (const SqlBuilder& term : terms) {
        if (n >= limit)
            break;
        SqlBuilder q;
        q.raw(QStringLiteral("select count(*) from (select 1 from ")).ident(m_stored);
        q.where(SqlBuilder::combine(m_where, QStringLiteral("and"), term));
        q.raw(QStringLiteral(" limit ")).value(limit - n).raw(QStringLiteral(") pelorn_c"));
        n += m_db->scalar(q).toLongLong();
    }
    return n;
}

int TTable::InternalRecordCount()
{
    if (Filtered() && ((ActiveFilterExpr() && !m_filterInSql) || OnFilterRecord())) {
        return TDataSet::InternalRecordCount();
    }
    CheckKnownPositions();
    // Known while nothing changed since it was counted; a server's count is
    // taken fresh (its stamp may miss another station's commit).
    if (m_knownCount >= 0 && !m_db->isServer())
        return m_knownCount;
    return CountView();
}

// Rows of the view by position, read from the nearest place of known
// position: the first row, the last (the row count known), or a row whose
// position was counted or read before. An offset walk from the start costs
// the rows before the first one read, so rows near the end or near the
// current record are read by seeking from there instead.
void TTable::InternalPeekRecords(int first, int count, std::vector<TRecordBuffer>& out)
{
    if (Filtered() && ((ActiveFilterExpr() && !m_filterInSql) || OnFilterRecord())) {
        TDataSet::InternalPeekRecords(first, count, out);
        return;
    }
    CheckKnownPositions();
    const int end = first + count;
    // The rows walked over and not returned, by each way.
    int cost = first;
    bool fromEnd = false;
    const Known* from = nullptr;
    if (m_knownCount >= 0 && m_knownCount - end < cost) {
        cost = std::max(0, m_knownCount - end);
        fromEnd = true;
    }
    for (const Known& k : m_known) {
        const int c = k.pos < first ? first - k.pos - 1 : k.pos >= end ? k.pos - end : 0;
        if (c < cost) {
            cost = c;
            from = &k;
            fromEnd = false;
        }
    }
    std::vector<Row> rows;
    if (from) {
        const int p = from->pos;
        const QVariantList key = from->key;
        if (first < p) {
            std::vector<Row> before;
            FetchAfter(key, false, p - first, before);
            // Read backwards from the row before P; kept up to the end asked for.
            for (int i = static_cast<int>(before.size()) - 1; i >= 0; --i) {
                if (p - 1 - i < end)
                    rows.push_back(std::move(before[i]));
            }
        }
        if (first <= p && p < end) {
            SqlBuilder self;
            self.raw(QStringLiteral("rowid = ")).value(key.last());
            Fetch(self, true, 1, rows);
        }
        if (end > p + 1) {
            std::vector<Row> after;
            FetchAfter(key, true, end - p - 1, after);
            const int skip = std::max(0, first - p - 1);
            for (int i = skip; i < static_cast<int>(after.size()); ++i)
                rows.push_back(std::move(after[i]));
        }
    } else if (fromEnd) {
        const int hi = std::min(end, m_knownCount);
        if (hi > first) {
            SqlBuilder q;
            q.raw(QStringLiteral("select ") + SelectList() + QStringLiteral(" from ")).ident(m_stored);
            q.where(m_where);
            q.append(OrderBy(false));
            q.raw(QStringLiteral(" limit ")).value(hi - first).raw(QStringLiteral(" offset ")).value(m_knownCount - hi);
            db::Statement st = m_db->prepare(q);
            while (st.next())
                rows.push_back(ReadRow(st));
            std::reverse(rows.begin(), rows.end());
        }
    } else {
        SqlBuilder q;
        q.raw(QStringLiteral("select ") + SelectList() + QStringLiteral(" from ")).ident(m_stored);
        q.where(m_where);
        q.append(OrderBy(true));
        q.raw(QStringLiteral(" limit ")).value(count).raw(QStringLiteral(" offset ")).value(first);
        db::Statement st = m_db->prepare(q);
        while (st.next())
            rows.push_back(ReadRow(st));
    }
    if (!rows.empty()) {
        // Every row read: a record found among the rows a grid has read
        // needs no count of the rows before it.
        for (size_t i = 0; i < rows.size(); ++i)
            LearnPosition(first + static_cast<int>(i), RowKey(rows[i]));
    }
    for (Row& r : rows) {
        CalculateFields(r.rec);
        out.push_back(std::move(r.rec));
    }
}

// The position of the current record, counted from the nearer end of the
// view: the rows before it and the rows after it are counted in growing
// bounds until one of the counts ends, so that a record near the end costs
// about as little as one near the start.
int TTable::InternalRecNo(const TRecordBuffer& current)
{
    if (FilteredBeyondSql())
        return TDataSet::InternalRecNo(current);
    CheckKnownPositions();
    Row row;
    if (!ReadByBookmark(current.bookmark, true, row))
        return 0;
    const QVariantList key = RowKey(row);
    if (const int known = KnownPosition(key); known >= 0)
        return known + 1;
    const std::vector<SqlBuilder> before = AfterTerms(key, false);
    const std::vector<SqlBuilder> after = AfterTerms(key, true);
    int pos = 0;
    for (qint64 bound = 1024;; bound *= 8) {
        const qint64 b = CountTerms(before, bound);
        if (b < bound) {
            pos = static_cast<int>(b);
            break;
        }
        const qint64 a = CountTerms(after, bound);
        if (a < bound) {
            if (m_knownCount < 0)
                CountView();
            pos = m_knownCount - 1 - static_cast<int>(a);
            break;
        }
    }
    LearnPosition(pos, key);
    return pos + 1;
}

bool TTable::FilteredBeyondSql() const
{
    return Filtered() && ((ActiveFilterExpr() && !m_filterInSql) || OnFilterRecord());
}

int TTable::KnownPosition(const QVariantList& key) const
{
    for (const Known& k : m_known) {
        // The row id (the order's last column) tells most rows apart at once.
        if (!key.isEmpty() && k.key.size() == key.size() && k.key.last() == key.last() && k.key == key)
            return k.pos;
    }
    return -1;
}

// As InternalRecNo with the counts from either end stopped at Bound: a
// record far from both ends and of no known position answers 0 after
// about 2 x Bound index entries instead of the rows up to the nearer end.
int TTable::InternalRecNoNear(const TRecordBuffer& rec, int bound)
{
    if (FilteredBeyondSql())
        return TDataSet::InternalRecNoNear(rec, bound);
    CheckKnownPositions();
    Row row;
    if (!ReadByBookmark(rec.bookmark, true, row))
        return 0;
    const QVariantList key = RowKey(row);
    if (const int known = KnownPosition(key); known >= 0)
        return known + 1;
    if (bound <= 0)
        return 0;
    int pos = -1;
    if (const qint64 b = CountTerms(AfterTerms(key, false), bound); b < bound) {
        pos = static_cast<int>(b);
    } else if (const qint64 a = CountTerms(AfterTerms(key, true), bound); a < bound) {
        if (m_knownCount < 0)
            CountView();
        pos = m_knownCount - 1 - static_cast<int>(a);
    }
    if (pos < 0)
        return 0;
    LearnPosition(pos, key);
    return pos + 1;
}

// The rows around the anchor by seeking the order from its key either way.
// A read that finds fewer rows before the anchor than asked has reached the
// start of the view, which gives the anchor's position (so one that finds
// fewer after it, with the row count); the rows read are then known by
// position like those read by PeekRecords.
int TTable::InternalPeekRecordsNear(const TRecordBuffer& anchor, int from, int count, std::vector<TRecordBuffer>& out)
{
    if (FilteredBeyondSql())
        return TDataSet::InternalPeekRecordsNear(anchor, from, count, out);
    CheckKnownPositions();
    Row self;
    if (!ReadByBookmark(anchor.bookmark, true, self))
        return from;
    const QVariantList key = RowKey(self);
    const int end = from + count;
    std::vector<Row> rows;
    int first = from;
    int anchorPos = KnownPosition(key);
    if (from < 0) {
        std::vector<Row> before;
        FetchAfter(key, false, -from, before);
        const int n = static_cast<int>(before.size());
        if (n < -from) {
            first = -n;
            anchorPos = n;
        }
        // Before[i] lies at offset -(i + 1).
        for (int i = n - 1; i >= 0; --i) {
            if (-(i + 1) < end)
                rows.push_back(std::move(before[i]));
        }
    }
    if (from <= 0 && end > 0)
        rows.push_back(self);
    if (end > 1) {
        std::vector<Row> after;
        FetchAfter(key, true, end - 1, after);
        const int n = static_cast<int>(after.size());
        if (n < end - 1 && anchorPos < 0) {
            if (m_knownCount < 0)
                CountView();
            anchorPos = m_knownCount - 1 - n;
        }
        const int skip = std::max(0, from - 1);
        if (rows.empty())
            first = skip + 1;
        for (int i = skip; i < n; ++i)
            rows.push_back(std::move(after[i]));
    }
    if (anchorPos >= 0) {
        LearnPosition(anchorPos, key);
        for (size_t i = 0; i < rows.size(); ++i) {
            LearnPosition(anchorPos + first + static_cast<int>(i), RowKey(rows[i]));
        }
    }
    for (Row& r : rows) {
        CalculateFields(r.rec);
        out.push_back(std::move(r.rec));
    }
    return first;
}

// ---------------------------------------------------------------- ranges, master

void TTable::SetRange(const QVariantList& startValues, const QVariantList& endValues)
{
    if (Active())
        CheckBrowseMode();
    m_rangeStart = startValues;
    m_rangeEnd = endValues;
    m_rangeActive = true;
    if (Active()) {
        BuildWhere();
        ViewChanged();
        ResyncFirst();
    }
}

void TTable::CancelRange()
{
    if (!m_rangeActive)
        return;
    if (Active())
        CheckBrowseMode();
    m_rangeActive = false;
    m_rangeStart.clear();
    m_rangeEnd.clear();
    if (Active()) {
        BuildWhere();
        ViewChanged();
        ResyncFirst();
    }
}

void TTable::SetMasterSource(TDataSource* source)
{
    if (source && source->DataSet() == this) {
        throw EDatabaseError(QStringLiteral("Tabulka nemůže být sama sobě nadřízenou"));
    }
    m_masterLink.SetDataSource(source);
    MasterChanged(true);
}

void TTable::SetMasterFields(const QString& fields)
{
    m_masterFields = fields;
    MasterChanged(true);
}

// The master as it is now. The link's own state follows the master's
// notifications, which stay silent while the master's controls are off: a
// master opened then would still look closed, and a detail asked to follow
// it would show the rows of every master.
bool TTable::MasterOpen() const
{
    const TDataSource* source = m_masterLink.DataSource();
    const TDataSet* master = m_masterLink.DataSet();
    return source && source->Enabled() && master && master->Active();
}

void TTable::MasterChanged(bool force)
{
    if (!Active() || m_order.empty())
        return;
    QVariantList values;
    bool apply = false;
    if (MasterOpen() && !m_masterFields.isEmpty()) {
        TDataSet* master = m_masterLink.DataSet();
        const std::vector<TField*> masterFields = master->FieldList(m_masterFields);
        const std::vector<TField*> links = FieldList(IndexFieldList());
        if (links.size() < masterFields.size()) {
            throw EDatabaseError(
                QStringLiteral("Index tabulky %1 nemá dost položek pro vazbu na nadřízenou tabulku").arg(m_tableName));
        }
        for (size_t i = 0; i < masterFields.size(); ++i) {
            values << StorageValue(links[i], links[i]->ConvertValue(masterFields[i]->Value()));
        }
        apply = true;
    }
    if (!force && apply == m_masterApplied && values == m_masterValues)
        return;
    CheckBrowseMode();
    m_masterValues = values;
    m_masterApplied = apply;
    BuildWhere();
    ViewChanged();
    ResyncFirst();
}

void TTable::DoOnNewRecord()
{
    if (m_masterApplied && MasterOpen()) {
        TDataSet* master = m_masterLink.DataSet();
        const std::vector<TField*> masterFields = master->FieldList(m_masterFields);
        const std::vector<TField*> links = FieldList(IndexFieldList());
        for (size_t i = 0; i < masterFields.size() && i < links.size(); ++i) {
            links[i]->SetValue(masterFields[i]->Value());
        }
    }
    TDataSet::DoOnNewRecord();
}

}  // namespace pelorn::dataset
