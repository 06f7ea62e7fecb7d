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

#include <QDir>

#include <algorithm>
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

bool CopyTable(const QString& oldCompanyDir, const QString& subFolder, TFTable& dest, const QString& oldName,
               const TOlderRecordProgress& recordProgress, const TOlderRowAdjustment& adjustment,
               TOlderCopyCounts* counts)
{
    const QString name = oldName.isEmpty() ? dest.TableName() : oldName;
    TOlderCopyCounts local;
    TOlderCopyCounts& c = counts ? *counts : local;
    c = {};
    int total = 0;
    try {
        const std::unique_ptr<db::Database> old = OpenOlderEditionDatabase(oldCompanyDir, subFolder);
        const QString from = old->requireTable(name);
        total = static_cast<int>(old->rowCount(from));
        TBatchHold hold(dest);
        if (!hold.Held())
            throw dataset::EAbort();
        db::Database* target = dest.Database();
        if (!target)
            throw Exception(u"Tabulka %1 není otevřena."_s.arg(dest.TableName()));
        const QString to = target->requireTable(dest.TableName());

        // One pair per old field that the target also has, by name.
        const db::TableDef sourceDef = old->tableDef(from);
        const db::TableDef targetDef = target->tableDef(to);
        QStringList targetFields;
        for (const db::FieldDef& f : targetDef.fields)
            targetFields << f.name;
        QStringList oldColumns;
        std::vector<int> targetIndex;
        for (const db::FieldDef& g : sourceDef.fields) {
            const int i = targetDef.fieldIndex(g.name);
            if (i < 0)
                continue;
            oldColumns << g.name;
            targetIndex.push_back(i);
        }

        auto tx = target->begin();
        target->exec(SqlBuilder::remove(to));
        if (recordProgress)
            recordProgress(0, total);
        if (!oldColumns.isEmpty()) {
            SqlBuilder select;
            select.raw(u"select "_s).identList(oldColumns).raw(u" from "_s).ident(from);
            db::Statement rows = old->prepare(select);
            TOlderRow row(targetFields);
            const QVariant stamp = CurrentUser ? QVariant(CurrentUser->ID()) : QVariant();
            int position = 0;
            while (rows.next()) {
                if (recordProgress && position > 0)
                    recordProgress(position, total);
                row.Clear();
                for (size_t k = 0; k < targetIndex.size(); ++k) {
                    const int i = targetIndex[k];
                    const QVariant value =
                        ReadAs(rows, static_cast<int>(k), targetDef.fields[static_cast<size_t>(i)].type);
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
                QStringList fields;
                QVariantList values;
                for (int i = 0; i < static_cast<int>(targetFields.size()); ++i)
                    if (row.IsSet(i)) {
                        fields << targetFields.at(i);
                        values << row.ValueAt(i);
                    }
                if (!fields.isEmpty())
                    target->queue(SqlBuilder::insert(to, fields, values));
                ++position;
            }
            c.Transferred = position;
        }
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
        const QString path = OldTablePath(oldCompanyDir, subFolder, name);
        // In a company's conversion the failed table fails the company,
        // whose unit the copy has joined.
        if (TConversionRun* run = ActiveConversionRun()) {
            const auto* engine = dynamic_cast<const db::EngineError*>(&e);
            if (engine && (engine->code() == db::EngineErrorCode::TableMissing ||
                           engine->code() == db::EngineErrorCode::DatabaseMissing)) {
                // The old company does not have the table: skipped.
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
