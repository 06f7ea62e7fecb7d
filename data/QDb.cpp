/*
 * Gives the program tables their database, structure checks, new IDs and row signatures. The TDb
 * and TDbList objects work on the database handed to them or fall back to ProgramSharedDatabase,
 * which opens one lazily and keeps it while the configuration stays the same. TTblInfo carries a
 * table's structure between a definition, the check against the stored table and its creation.
 * TIdList keeps integer IDs in order by binary search, and RowSignature hashes the texts that
 * SignatureValueText makes of a row's values.
 */
#include "data/QDb.h"

#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "foundation/FErrors.h"
#include "foundation/FFileUtils.h"
#include "data/tables/MakeTables.h"
#include "platform/db/Database.h"
#include "platform/db/Storage.h"

#include <QFileInfo>

#include <algorithm>

namespace pelorn::data {

namespace {

// The owned database and g_programSharedKey belong together: the key records the configuration
// under which the database was opened.
std::unique_ptr<db::Database> g_programShared;
db::Database* g_givenProgramShared = nullptr;  // not owned
QString g_programSharedKey;

QString ProgramTablesFolder() { return AddBackslash(SharedProgramDataDir()) + QStringLiteral("GDATA/S"); }

// Index options as the description compares them: whether the engine keeps
// the index maintained is no part of the structure.
unsigned ComparedOptions(unsigned options) { return options & ~unsigned(db::ixMaintained); }

}  // namespace

db::Database& ProgramSharedDatabase()
{
    // A database given by the caller takes precedence, and the configuration is then not looked
    // at.
    if (g_givenProgramShared)
        return *g_givenProgramShared;
    const QString server = PrgParam ? PrgParam->DatabaseServer() : QString();
    const QString file = db::storageFile(db::StoragePart::ProgramShared, SharedProgramDataDir());
    // The key identifies the configured place: the file path alone without a server, or for a
    // server named "srv" the text "srv#pelorn_gdata_s". A changed key makes the next call reopen
    // the database.
    const QString key = server.isEmpty() ? file : server + QLatin1Char('#') + QString::fromLatin1(kProgramSharedSchema);
    if (g_programShared && g_programSharedKey == key && g_programShared->isOpen())
        return *g_programShared;
    // Destroys the old database before the new one is opened, so references returned by earlier
    // calls must no longer be used.
    g_programShared.reset();
    auto database = std::make_unique<db::Database>(QStringLiteral("PelornGS"));
    db::DatabaseOptions options = db::Database::defaultOptions();
    options.create = true;
    database->setOptions(options);
    if (server.isEmpty())
        database->setPath(file);
    else
        database->setServer(server, QString::fromLatin1(kProgramSharedSchema));
    database->open();
    // Stored only after open() has succeeded. If opening throws, g_programShared stays null and
    // the next call tries again.
    g_programShared = std::move(database);
    g_programSharedKey = key;
    return *g_programShared;
}

void SetProgramSharedDatabase(db::Database* database) { g_givenProgramShared = database; }

// Affects only the database made from the configuration; one set through SetProgramSharedDatabase
// stays in effect until it is replaced by null.
void CloseProgramSharedDatabase()
{
    g_programShared.reset();
    g_programSharedKey.clear();
}

const db::TableDef& SharedProgramTableDef(const QString& fileName)
{
    for (const db::TableDef& def : tables::TablesG2())
        if (def.name.compare(fileName, Qt::CaseInsensitive) == 0)
            return def;
    throw EAssertionFailed(QStringLiteral("Neznama tabulka programu ") + fileName);
}

// --- TDb ---------------------------------------------------------------------

int TDb::NewId() { return -1; }

void TDb::Delete(int) {}

std::unique_ptr<TTblInfo> TDb::TableInfo() const { return nullptr; }

bool TDb::TableExists() { return Database().tableExists(TableName()); }

bool TDb::CheckTable()
{
    const std::unique_ptr<TTblInfo> info = TableInfo();
    return CheckTableInfo(Database(), TableName(), info.get());
}

bool TDb::CheckTableInfo(db::Database& database, const QString& tableName, const TTblInfo* info)
{
    if (!info)
        return true;
    return info->MatchesTable(database, tableName);
}

void TDb::CreateTable()
{
    // Without a description, as in the base class, no table is created.
    const std::unique_ptr<TTblInfo> info = TableInfo();
    if (info)
        CreateTableFromInfo(Database(), TableName(), *info);
}

void TDb::CreateTableFromInfo(db::Database& database, const QString& tableName, const TTblInfo& info)
{
    CreateTableFromTblInfo(info, database, tableName);
}

QString TDb::DatabaseName() const
{
    // A database with an empty folder reports the folder of the program tables instead, although
    // Database() still returns the database itself.
    if (m_database && !m_database->folder().isEmpty())
        return m_database->folder();
    return ProgramTablesFolder();
}

QString TDb::FullTableName() const { return AddBackslash(DatabaseName()) + TableName(); }

db::Database& TDb::Database() const { return m_database ? *m_database : ProgramSharedDatabase(); }

int TDb::NextIdFrom(const QString& tableName, int firstId)
{
    db::Database& database = Database();
    const QString stored = database.requireTable(tableName);
    const QVariant max = database.maxValue(stored, QStringLiteral("ID"));
    const int value = max.isNull() ? 0 : max.toInt();
    // A highest ID of 7 gives 8. An empty table yields a null maximum, which counts as 0 and gives
    // firstId, as does a real maximum of 0. Nothing is reserved here: until a row with the new ID
    // is stored, a second call returns the same number.
    return value == 0 ? firstId : value + 1;
}

// --- TDbList -----------------------------------------------------------------

QString TDbList::DatabaseName() const
{
    if (m_database && !m_database->folder().isEmpty())
        return m_database->folder();
    return ProgramTablesFolder();
}

db::Database& TDbList::Database() const { return m_database ? *m_database : ProgramSharedDatabase(); }

// --- TIdList -----------------------------------------------------------------

bool TIdList::Find(int id, int& index) const
{
    // Requires ascending order. Everything below low is smaller than id and, while the loop runs
    // on, everything above high is not smaller, so low ends at the insertion point: 5 in {3, 7, 9}
    // gives index 1 and false.
    int low = 0;
    int high = Count() - 1;
    bool found = false;
    while (low <= high) {
        const int mid = (low + high) / 2;
        if (m_ids[static_cast<size_t>(mid)] < id) {
            low = mid + 1;
        } else {
            high = mid - 1;
            if (m_ids[static_cast<size_t>(mid)] == id) {
                found = true;
                // With low at mid and high at mid - 1 the loop ends on this match. Under dupAccept
                // it continues to the left for the first equal ID: 7 in {3, 7, 7, 9} matches at 1,
                // then 3 moves low to 1, the result.
                if (m_duplicates != TDuplicates::dupAccept)
                    low = mid;
            }
        }
    }
    index = low;
    return found;
}

int TIdList::Add(int id)
{
    // An unsorted list appends at the end and does not consult the duplicates setting.
    if (!m_sorted) {
        m_ids.push_back(id);
        return Count() - 1;
    }
    int index = 0;
    if (Find(id, index)) {
        switch (m_duplicates) {
            case TDuplicates::dupIgnore:
                return index;
            case TDuplicates::dupError:
                throw ERangeError(QStringLiteral("Duplicitní ID v seznamu není povoleno"));
            case TDuplicates::dupAccept:
                break;
        }
    }
    // Find left index at the insertion point, so inserting there keeps the order the binary search
    // relies on.
    m_ids.insert(m_ids.begin() + index, id);
    return index;
}

int TIdList::IndexOf(int id) const
{
    if (m_sorted) {
        int index = 0;
        return Find(id, index) ? index : -1;
    }
    // Without order only a linear search works; it returns the first occurrence.
    const auto it = std::find(m_ids.begin(), m_ids.end(), id);
    return it == m_ids.end() ? -1 : static_cast<int>(it - m_ids.begin());
}

// The index must refer to an existing entry, since it is not checked here.
void TIdList::Delete(int index) { m_ids.erase(m_ids.begin() + index); }

void TIdList::Remove(int id)
{
    // Takes out one occurrence per call, so equal IDs under dupAccept need repeated calls. An
    // absent ID changes nothing.
    const int index = IndexOf(id);
    if (index >= 0)
        Delete(index);
}

void TIdList::SetSorted(bool value)
{
    // Duplicates collected while unsorted survive the sort, even under dupIgnore, because that
    // setting is applied only when Add inserts.
    if (value && !m_sorted)
        std::sort(m_ids.begin(), m_ids.end());
    m_sorted = value;
}

// --- TTblInfo ----------------------------------------------------------------

std::unique_ptr<TTblInfo> TTblInfo::FromTableDef(const db::TableDef& def)
{
    // The database name stays empty, as a definition does not say where its table lives. Index
    // fields are joined by ";", the form that HasIndex compares and ToTableDef splits again.
    auto info = std::make_unique<TTblInfo>(QString(), def.name);
    for (const db::FieldDef& f : def.fields)
        info->AddField(f.name, f.type, f.size);
    for (const db::IndexDef& ix : def.indexes)
        info->AddIndex(ix.name, ix.fields.join(QLatin1Char(';')), ix.options);
    return info;
}

void TTblInfo::AddField(const QString& name, db::FieldType type, int size) { m_fields.push_back({name, type, size}); }

void TTblInfo::AddIndex(const QString& name, const QString& fields, unsigned options)
{
    m_indexes.push_back({name, fields, options});
}

bool TTblInfo::HasField(const QString& name, db::FieldType type, int size) const
{
    return std::any_of(m_fields.begin(), m_fields.end(), [&](const TTblFieldInfo& f) {
        return f.Name.compare(name, Qt::CaseInsensitive) == 0 && f.DataType == type && f.Size == size;
    });
}

bool TTblInfo::HasIndex(const QString& name, const QString& fields, unsigned options) const
{
    return std::any_of(m_indexes.begin(), m_indexes.end(), [&](const TTblIndexInfo& ix) {
        // The fields are compared as one text, so their order counts: "A;B" does not match "B;A".
        return ix.Name.compare(name, Qt::CaseInsensitive) == 0 && ix.Fields == fields &&
               ComparedOptions(ix.Options) == ComparedOptions(options);
    });
}

bool TTblInfo::MatchesTable(db::Database& database, const QString& tableName) const
{
    const db::TableDef def = database.tableDef(tableName);
    for (const db::FieldDef& f : def.fields)
        if (!HasField(f.name, f.type, f.size))
            return false;
    for (const db::IndexDef& ix : def.indexes)
        if (!HasIndex(ix.name, ix.fields.join(QLatin1Char(';')), ix.options))
            return false;
    return true;
}

db::TableDef TTblInfo::ToTableDef(const QString& tableName) const
{
    db::TableDescBuilder b;
    b.NewTableDesc(tableName.isEmpty() ? TableName : tableName, 2048);
    for (const TTblFieldInfo& f : m_fields)
        b.AddFieldDesc(f.Name, f.DataType, f.Size);
    // The primary key is added in a pass of its own, ahead of the other indexes, wherever it
    // stands in the list. Its name is not passed on, only its fields.
    for (const TTblIndexInfo& ix : m_indexes)
        if (ix.Options & db::ixPrimary)
            b.AddPrimaryKey(ix.Fields.split(QLatin1Char(';')));
    for (const TTblIndexInfo& ix : m_indexes)
        if (!(ix.Options & db::ixPrimary))
            b.AddIndexDesc(ix.Name, ix.Fields.split(QLatin1Char(';')), ix.Options);
    return b.Finish();
}

void CreateTableFromTblInfo(const TTblInfo& info, db::Database& database, const QString& tableName)
{
    database.createTable(info.ToTableDef(tableName));
}

// --- row signatures ----------------------------------------------------------

QString SignatureValueText(const QVariant& value)
{
    // Null gives the same empty text as an empty string, so RowSignature cannot tell the two
    // apart.
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
        case QMetaType::Bool:
            return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        case QMetaType::QDateTime:
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss.zzz"));
        case QMetaType::QDate:
            return value.toDate().toString(QStringLiteral("yyyy-MM-dd"));
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
            // The integer types share one form, so 5 gives "5" whether it arrives as Int or
            // LongLong. Changing any format in this switch changes the signatures of rows that
            // hold such values.
            return QString::number(value.toLongLong());
        default:
            return value.toString();
    }
}

std::int32_t RowSignature(const QVariantList& values, std::int32_t seed)
{
    // FNV-1a over the seed and the values' texts, each ended by a unit
    // separator so that ("ab", "c") and ("a", "bc") differ, then mixed.
    std::uint32_t h = 2166136261u;
    auto feed = [&h](const QByteArray& bytes) {
        for (char c : bytes) {
            // The cast keeps bytes from 0x80 up in the range 128 to 255. Where char is signed they
            // would otherwise be sign-extended and alter the upper bits of the hash.
            h ^= static_cast<std::uint8_t>(c);
            h *= 16777619u;
        }
        h ^= 0x1Fu;
        h *= 16777619u;
    };
    // The seed goes in first as decimal text, so it influences every later step; the values follow
    // in list order, and reordering them changes the result.
    feed(QByteArray::number(seed));
    for (const QVariant& v : values)
        feed(SignatureValueText(v).toUtf8());
    // The shifts and odd multipliers spread each bit over the whole word. Each step is reversible
    // in 32 bits, so the mixing adds no collisions.
    h ^= h >> 16;
    h *= 0x85EBCA6Bu;
    h ^= h >> 13;
    h *= 0xC2B2AE35u;
    h ^= h >> 16;
    return static_cast<std::int32_t>(h);
}

std::int32_t RowSignature(const QVariantList& values)
{
    // The seed is read from PrgParam on each call, so signatures made before and after it changes
    // are not comparable.
    return RowSignature(values, PrgParam ? PrgParam->CreationSeed() : 0);
}

}  // namespace pelorn::data
