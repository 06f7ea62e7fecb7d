#pragma once

#include <QString>
#include <QStringList>

#include <map>
#include <memory>

namespace pelorn::db {
class Database;
}

// A read-only view of the table descriptions ("GZTABLES.DB" of the general
// registers): the tables that may be taken over from another company, each
// with the caption that suits the kind of bookkeeping.
namespace pelorn::data {

class TBoMetaDataTable {
public:
    QString TableName;
    QString DisplayLabelJU;
    QString DisplayLabelDU;
    QString DisplayLabelPU;
    QString Type;

    // By the kind's first character: "C", "J" single-entry; "H" household;
    // "N", "P", "R", "V" double-entry; anything else the table name.
    QString DisplayLabelFor(const QString& kind) const;
    bool IsTypeS() const { return Type == QStringLiteral("S"); }
    // The table name without folder and extension, in upper case.
    QString TableKey() const;
};

// The table names sorted, each with its description once loaded.
class TBoMetaData {
public:
    // database: the general registers' database holding GZTABLES (not owned).
    explicit TBoMetaData(db::Database& database) : m_db(database) {}
    void Clear() { m_tables.clear(); }
    // The names of the tables offered for taking over (KO true). Returns true.
    bool LoadTableNames();
    int Count() const { return static_cast<int>(m_tables.size()); }
    QString Names(int index) const;
    // The entry's description, read on first access; null when no row of
    // that name exists (looked up again next time).
    const TBoMetaDataTable* GetTable(int index);

private:
    db::Database& m_db;                                             // not owned
    std::map<QString, std::unique_ptr<TBoMetaDataTable>> m_tables;  // sorted by name
};

}  // namespace pelorn::data
