#include "data/QGOlderEditionCopy.h"

#include "foundation/FDBTable.h"
#include "data/QBoPrgParam.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QGConversionRun.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"
#include "platform/db/Storage.h"
#include "platform/db/TableDef.h"
#include "platform/db/Transaction.h"
#include "platform/paradox/ParadoxTable.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <climits>
#include <map>
#include <utility>

namespace pelorn::data {

using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

// --- TOlderRow -----------------------------------------------------------------------

TOlderRow::TOlderRow(QStringList targetFields)
    : m_fields(std::move(targetFields)), m_values(m_fields.size()), m_set(static_cast<size_t>(m_fields.size()), false)
{
}

QVariant TOlderRow::Value(const QString& field) const
{
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0)
            return m_values.at(i);
    return {};
}

void TOlderRow::Set(const QString& field, const QVariant& value)
{
    for (qsizetype i = 0; i < m_fields.size(); ++i)
        if (m_fields.at(i).compare(field, Qt::CaseInsensitive) == 0) {
            SetAt(static_cast<int>(i), value);
            return;
        }
}

void TOlderRow::SetAt(int index, const QVariant& value)
{
    m_values[index] = value;
    m_set[static_cast<size_t>(index)] = true;
}

void TOlderRow::Clear()
{
    for (QVariant& v : m_values)
        v = QVariant();
    std::fill(m_set.begin(), m_set.end(), false);
}

// --- the copy ------------------------------------------------------------------------

namespace {

// The old value of a column as the target field's type keeps it, so that a
// value reaches either engine as the field's own kind.
QVariant ReadAs(const db::Statement& row, int column, db::FieldType type)
{
    if (row.isNull(column))
        return {};
    switch (type) {
        case db::FieldType::String:
        case db::FieldType::BlobMemo:
            return row.text(column);
        case db::FieldType::BlobBinary:
            return row.blob(column);
        case db::FieldType::Bool:
            return row.int64(column) != 0;
        case db::FieldType::Int16:
        case db::FieldType::Int32:
            return QVariant::fromValue<qlonglong>(row.int64(column));
        case db::FieldType::Float:
        case db::FieldType::Money:
            return row.real(column);
        case db::FieldType::Date:
            return row.date(column);
        case db::FieldType::Time:
            return row.time(column);
        case db::FieldType::Timestamp:
            return row.timestamp(column);
    }
    return {};
}

// A value of a Paradox table as the target field's type keeps it; null when
// the old value has no meaning there (a text where a number belongs).
QVariant ConvertParadoxValue(const QVariant& value, db::FieldType type)
{
    if (value.isNull())
        return {};
    const int kind = value.typeId();
    switch (type) {
        case db::FieldType::String:
        case db::FieldType::BlobMemo:
            if (kind == QMetaType::QDate)
                return value.toDate().toString(u"d.M.yyyy"_s);
            return value.toString();
        case db::FieldType::BlobBinary:
            return kind == QMetaType::QString ? value.toString().toUtf8() : value.toByteArray();
        case db::FieldType::Bool:
            if (kind == QMetaType::QString)
                return value.toString().trimmed().startsWith(u'A', Qt::CaseInsensitive);
            return value.toBool();
        case db::FieldType::Int16:
        case db::FieldType::Int32: {
            if (kind == QMetaType::Double)
                return QVariant::fromValue<qlonglong>(qRound64(value.toDouble()));
            bool ok = false;
            const qlonglong v = value.toLongLong(&ok);
            return ok ? QVariant::fromValue<qlonglong>(v) : QVariant();
        }
        case db::FieldType::Float:
        case db::FieldType::Money: {
            bool ok = false;
            const double v = value.toDouble(&ok);
            return ok ? QVariant(v) : QVariant();
        }
        case db::FieldType::Date:
            if (kind == QMetaType::QDate)
                return value;
            return kind == QMetaType::QDateTime ? QVariant(value.toDateTime().date()) : QVariant();
        case db::FieldType::Time:
            if (kind == QMetaType::QTime)
                return value;
            return kind == QMetaType::QDateTime ? QVariant(value.toDateTime().time()) : QVariant();
        case db::FieldType::Timestamp:
            if (kind == QMetaType::QDateTime)
                return value;
            return kind == QMetaType::QDate ? QVariant(value.toDate().startOfDay()) : QVariant();
    }
    return {};
}

// The old table's path as the user knows the older edition's folder: the
// module folder and the table's file.
QString OldTablePath(const QString& oldCompanyDir, const QString& subFolder, const QString& name)
{
    QString folder = subFolder;
    folder.replace(u'\\', u'/');
    QString file = name;
    if (!file.endsWith(u".DB"_s, Qt::CaseInsensitive))
        file += u".DB"_s;
    return QDir::cleanPath(JoinPath(JoinPath(oldCompanyDir, folder), file));
}

// The old table's Paradox file "<OldCompanyDir>/<SubFolder>/<name>.DB" when
// it exists, its names found without regard to case; empty otherwise. The
// module folder's backslashes separate folders; a folder that would lead
// out of the company's folder (an absolute path, "..") names no file.
QString FindOlderParadoxTable(const QString& oldCompanyDir, const QString& subFolder, const QString& name)
{
    QString folder = subFolder;
    folder.replace(u'\\', u'/');
    if (folder.startsWith(u'/') || (folder.size() > 1 && folder.at(1) == u':'))
        return {};
    QStringList parts = folder.split(u'/', Qt::SkipEmptyParts);
    QString file = name;
    if (!file.endsWith(u".DB"_s, Qt::CaseInsensitive))
        file += u".DB"_s;
    parts << file;
    for (const QString& part : parts)
        if (part == u"."_s || part == u".."_s || part.contains(u'/'))
            return {};
    const QString found = db::findPathIgnoringCase(oldCompanyDir + u'/' + parts.join(u'/'));
    if (found.isEmpty())
        return {};
    const QFileInfo info(found);
    const QString root = QFileInfo(oldCompanyDir).canonicalFilePath();
    // A link inside the old folder must not lead out of it either.
    if (!info.isFile() || root.isEmpty() || !info.canonicalFilePath().startsWith(root + u'/'))
        return {};
    return found;
}

// Where the old rows come from: a database of this program's kind or a
// Paradox table; the fields by name, the rows one after another, each value
// as the target's field type keeps it.
class TOlderSource {
public:
    virtual ~TOlderSource() = default;
    virtual QStringList Fields() const = 0;
    virtual int Total() const = 0;
    virtual bool Next() = 0;
    virtual QVariant Value(int field, db::FieldType type) = 0;
    // Values that could not be read in full (a memo without its file).
    virtual QStringList Warnings() const { return {}; }
};

class TOlderDatabaseSource : public TOlderSource {
public:
    TOlderDatabaseSource(const QString& oldCompanyDir, const QString& subFolder, const QString& name)
        : m_db(OpenOlderEditionDatabase(oldCompanyDir, subFolder))
    {
        const QString from = m_db->requireTable(name);
        m_total = static_cast<int>(m_db->rowCount(from));
        for (const db::FieldDef& g : m_db->tableDef(from).fields)
            m_fields << g.name;
        SqlBuilder select;
        select.raw(u"select "_s).identList(m_fields).raw(u" from "_s).ident(from);
        m_rows = std::make_unique<db::Statement>(m_db->prepare(select));
    }
    QStringList Fields() const override { return m_fields; }
    int Total() const override { return m_total; }
    bool Next() override { return m_rows->next(); }
    QVariant Value(int field, db::FieldType type) override { return ReadAs(*m_rows, field, type); }

private:
    std::unique_ptr<db::Database> m_db;
    std::unique_ptr<db::Statement> m_rows;
    QStringList m_fields;
    int m_total = 0;
};

class TOlderParadoxSource : public TOlderSource {
public:
    explicit TOlderParadoxSource(const QString& path) : m_table(path) {}
    QStringList Fields() const override
    {
        QStringList names;
        for (const paradox::TPxField& f : m_table.Fields())
            names << f.Name;
        return names;
    }
    int Total() const override { return static_cast<int>(std::min<quint32>(m_table.RecordCount(), INT_MAX)); }
    bool Next() override { return m_table.Next(); }
    QVariant Value(int field, db::FieldType type) override { return ConvertParadoxValue(m_table.Value(field), type); }
    QStringList Warnings() const override { return m_table.Warnings(); }

private:
    paradox::TParadoxTable m_table;
};

// Holds the target for batch work for the copy and gives it back in every
// case. Exclusive use is taken only when no unit of work is open on the
// target: inside one (a company's conversion) the owner of the unit holds
// the database already, and the engine cannot take exclusive use within an
// open unit.
class TBatchHold {
public:
    explicit TBatchHold(TFTable& table) : m_table(table)
    {
        db::Database* target = m_table.Database();
        m_held = m_table.OpenForBatch(!(target && target->transactionDepth() > 0));
    }
    ~TBatchHold()
    {
        if (m_held)
            try {
                m_table.CloseForBatch();
            } catch (const std::exception&) {
                // The table keeps the state the failed restore left.
            }
    }
    TBatchHold(const TBatchHold&) = delete;
    TBatchHold& operator=(const TBatchHold&) = delete;
    bool Held() const { return m_held; }

private:
    TFTable& m_table;
    bool m_held = false;
};

// The key of a target row for the protocol: the primary key's values (or
// the first field's) joined by ", ".
QString RowKey(const TOlderRow& row, const db::TableDef& def)
{
    QStringList fields;
    if (const db::IndexDef* key = def.primaryKey())
        fields = key->fields;
    if (fields.isEmpty() && !def.fields.empty())
        fields << def.fields.front().name;
    QStringList values;
    for (const QString& f : fields)
        values << row.Value(f).toString();
    return values.join(u", "_s);
}

// The inserts of the copied rows, prepared once per table and each row's
// values bound to them. A row names only the fields it sets, so that the
// others keep their defaults; rows that set the same fields (as a table's
// rows mostly do) share one statement.
class TOlderInserts {
public:
    TOlderInserts(db::Database& target, const QString& table, const QStringList& fields)
        : m_target(target), m_table(table), m_fields(fields)
    {
    }

    void Store(const TOlderRow& row)
    {
        std::vector<bool>& mask = m_mask;
        mask.assign(static_cast<size_t>(m_fields.size()), false);
        bool any = false;
        for (int i = 0; i < static_cast<int>(m_fields.size()); ++i)
            if (row.IsSet(i))
                mask[static_cast<size_t>(i)] = any = true;
        if (!any)
            return;
        auto it = m_inserts.find(mask);
        if (it == m_inserts.end()) {
            QStringList named;
            for (int i = 0; i < static_cast<int>(m_fields.size()); ++i)
                if (mask[static_cast<size_t>(i)])
                    named << m_fields.at(i);
            SqlBuilder text;
            text.raw(u"insert into "_s).ident(m_table).raw(u" ("_s).identList(named).raw(u") values ("_s);
            for (qsizetype i = 0; i < named.size(); ++i)
                text.raw(i == 0 ? u"?"_s : u", ?"_s);
            text.raw(u")"_s);
            it = m_inserts.emplace(mask, m_target.prepare(text)).first;
        }
        db::Statement& insert = it->second;
        int position = 1;
        for (int i = 0; i < static_cast<int>(m_fields.size()); ++i)
            if (mask[static_cast<size_t>(i)])
                insert.bind(position++, row.ValueAt(i));
        insert.queue();
    }

private:
    db::Database& m_target;
    QString m_table;
    QStringList m_fields;
    std::map<std::vector<bool>, db::Statement> m_inserts;
    std::vector<bool> m_mask;  // the fields the row at hand sets
};

void CopyWarning(TOlderCopyCounts& counts, const QString& path, const QString& text)
{
    counts.Warnings << text;
    if (TConversionRun* run = ActiveConversionRun())
        run->Report(path, text);
}

bool CopyTable(const QString& oldCompanyDir, const QString& subFolder, TFTable& dest, const QString& oldName,
               const TOlderRecordProgress& recordProgress, const TOlderRowAdjustment& adjustment,
               TOlderCopyCounts* counts)
{
    const QString name = oldName.isEmpty() ? dest.TableName() : oldName;
    TOlderCopyCounts local;
    TOlderCopyCounts& c = counts ? *counts : local;
    c = {};
    int total = 0;
    // The 2007 edition's Paradox table when the old folder holds it, else
    // the table of a database of this program's kind.
    const QString paradoxPath = FindOlderParadoxTable(oldCompanyDir, subFolder, name);
    const QString path = paradoxPath.isEmpty() ? OldTablePath(oldCompanyDir, subFolder, name) : paradoxPath;
    try {
        std::unique_ptr<TOlderSource> source;
        if (paradoxPath.isEmpty())
            source = std::make_unique<TOlderDatabaseSource>(oldCompanyDir, subFolder, name);
        else
            source = std::make_unique<TOlderParadoxSource>(paradoxPath);
        total = source->Total();
        TBatchHold hold(dest);
        if (!hold.Held())
            throw dataset::EAbort();
        db::Database* target = dest.Database();
        if (!target)
            throw Exception(u"Tabulka %1 není otevřena."_s.arg(dest.TableName()));
        const QString to = target->requireTable(dest.TableName());

        // One pair per old field that the target also has, by name.
        const db::TableDef targetDef = target->tableDef(to);
        QStringList targetFields;
        for (const db::FieldDef& f : targetDef.fields)
            targetFields << f.name;
        std::vector<std::pair<int, int>> pairs;  // old field, target field
        const QStringList oldFields = source->Fields();
        for (int k = 0; k < static_cast<int>(oldFields.size()); ++k) {
            const int i = targetDef.fieldIndex(oldFields.at(k));
            if (i >= 0)
                pairs.emplace_back(k, i);
        }

        auto tx = target->begin();
        target->exec(SqlBuilder::remove(to));
        if (recordProgress)
            recordProgress(0, total);
        if (!pairs.empty()) {
            TOlderRow row(targetFields);
            TOlderInserts inserts(*target, to, targetFields);
            const QVariant stamp = CurrentUser ? QVariant(CurrentUser->ID()) : QVariant();
            const QString table = QFileInfo(path).fileName();
            int position = 0;
            while (source->Next()) {
                if (recordProgress && position > 0)
                    recordProgress(position, total);
                row.Clear();
                for (const auto& [k, i] : pairs) {
                    const QVariant value = source->Value(k, targetDef.fields[static_cast<size_t>(i)].type);
                    // A null old value leaves the new row's default.
                    if (!value.isNull())
                        row.SetAt(i, value);
                }
                if (adjustment)
                    adjustment(row);
                // The old stamps name the old installation's users, who are
                // other people here: the row is the converting user's.
                row.Set(u"Uzivatel"_s, stamp);
                row.Set(u"UID"_s, stamp);
                // A text longer than its field is cut; the whole old value
                // is listed so that nothing is lost without a trace.
                for (int i = 0; i < static_cast<int>(targetFields.size()); ++i) {
                    const db::FieldDef& f = targetDef.fields[static_cast<size_t>(i)];
                    if (f.type != db::FieldType::String || f.size <= 0 || !row.IsSet(i))
                        continue;
                    const QString text = row.ValueAt(i).toString();
                    if (text.size() <= f.size)
                        continue;
                    row.SetAt(i, text.left(f.size));
                    CopyWarning(c, path,
                                u"Tabulka %1, záznam %2: text pole %3 byl zkrácen na %4 znaků, původní hodnota: %5"_s
                                    .arg(table, RowKey(row, targetDef), f.name)
                                    .arg(f.size)
                                    .arg(text));
                }
                inserts.Store(row);
                ++position;
            }
            c.Transferred = position;
        }
        for (const QString& warning : source->Warnings())
            CopyWarning(c, path, warning);
        tx.commit();
        if (recordProgress)
            recordProgress(total, total);
        c.NotTransferred = total - c.Transferred;
        return true;
    } catch (const EAbortPrevodAll&) {
        throw;
    } catch (const EAbortPrevodCurrent&) {
        throw;
    } catch (const std::exception& e) {
        c.Transferred = 0;
        c.Errors = 1;
        c.NotTransferred = total;
        c.ErrorText = dynamic_cast<const dataset::EAbort*>(&e) ? QString() : ErrorText(e);
        // In a company's conversion the failed table fails the company,
        // whose unit the copy has joined.
        if (TConversionRun* run = ActiveConversionRun()) {
            const auto* engine = dynamic_cast<const db::EngineError*>(&e);
            if (engine && (engine->code() == db::EngineErrorCode::TableMissing ||
                           engine->code() == db::EngineErrorCode::DatabaseMissing)) {
                // The old company does not have the table: skipped, which
                // is no error of the copy.
                c.Errors = 0;
                c.NotTransferred = 0;
                c.ErrorText.clear();
                run->FileSkipped(path);
                return false;
            }
            run->Fail(path, c.ErrorText.isEmpty() ? u"Tabulku nelze zapsat."_s : c.ErrorText);
        }
        if (!c.ErrorText.isEmpty())
            MsgBoxError(QString(), u"Chyba při převodu dat z tabulky '%1'\n%2"_s.arg(path, c.ErrorText));
        return false;
    }
}

}  // namespace

std::unique_ptr<db::Database> OpenOlderEditionDatabase(const QString& oldCompanyDir, const QString& subFolder)
{
    QString folder = subFolder;
    folder.replace(u'\\', u'/');
    const QStringList parts = folder.split(u'/', Qt::SkipEmptyParts);
    db::StoragePart part = db::StoragePart::CompanyShared;
    if (parts.size() != 2 || !db::storagePartOf(parts.at(0), parts.at(1), &part) ||
        (part != db::StoragePart::CompanyShared && part != db::StoragePart::CompanyLocal))
        throw Exception(u"Složka %1 není složkou dat firmy."_s.arg(subFolder));
    auto database = std::make_unique<db::Database>(u"PelornOlderEdition"_s);
    db::DatabaseOptions options = db::Database::defaultOptions();
    options.create = false;
    options.readOnly = true;
    database->setOptions(options);
    database->setPath(db::storageFile(part, oldCompanyDir));
    database->open();
    return database;
}

bool CopyOlderEditionTable(const QString& oldCompanyDir, const QString& subFolder, TFTable& dest,
                           const QString& sourceName, const TOlderRecordProgress& recordProgress,
                           TOlderCopyCounts* counts)
{
    return CopyTable(oldCompanyDir, subFolder, dest, sourceName, recordProgress, {}, counts);
}

bool CopyOlderEditionTableByRows(const QString& oldCompanyDir, const QString& subFolder, TFTable& dest,
                                 const QString& oldName, const TOlderRecordProgress& recordProgress,
                                 const TOlderRowAdjustment& adjustment, TOlderCopyCounts* counts)
{
    return CopyTable(oldCompanyDir, subFolder, dest, oldName, recordProgress, adjustment, counts);
}

}  // namespace pelorn::data
