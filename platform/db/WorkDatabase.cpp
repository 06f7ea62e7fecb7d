#include "platform/db/WorkDatabase.h"

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Storage.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

namespace pelorn::db {

WorkDatabase::WorkDatabase(const QString& parentFolder)
{
    const QString parent = parentFolder.isEmpty() ? QDir::tempPath() : parentFolder;
    if (!QDir().mkpath(parent))
        throw EngineError::make(EngineErrorCode::ReadOnly, parent);
    // mkdtemp creates a new folder with a unique name, readable by us alone.
    QByteArray tmpl = QFile::encodeName(QDir(parent).filePath(QStringLiteral("pelorn-work-XXXXXX")));
    if (!::mkdtemp(tmpl.data()))
        throw EngineError::make(EngineErrorCode::ReadOnly, parent, QString::fromLocal8Bit(std::strerror(errno)));
    m_folder = QFile::decodeName(tmpl);
    m_db = std::make_unique<Database>(QStringLiteral("Work"));
    m_db->setPath(filePath());
    DatabaseOptions o;
    o.create = true;
    o.shared = false;
    m_db->setOptions(o);
    try {
        m_db->open();
    } catch (...) {
        m_db.reset();
        QDir().rmdir(m_folder);
        throw;
    }
}

WorkDatabase::WorkDatabase(Database& server) : m_server(&server)
{
    if (!server.isServer() || !server.isOpen())
        throw EngineError::make(EngineErrorCode::InvalidStatement,
                                QStringLiteral("pracovní tabulky na serveru vyžadují otevřenou databázi na serveru"));
    m_db = std::make_unique<Database>(QStringLiteral("Work"));
    m_db->openOn(driver::temporaryTablesOf(server.connection()), server.path() + QStringLiteral("#pg_temp"));
}

WorkDatabase::~WorkDatabase()
{
    m_db.reset();
    if (m_server)
        return;
    const QString file = filePath();
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm"), QStringLiteral(".use")})
        QFile::remove(file + suffix);
    if (!QDir().rmdir(m_folder))
        QDir(m_folder).removeRecursively();  // removes links themselves, never what they point to
}

QString WorkDatabase::filePath() const
{
    if (m_server)
        return {};
    return QDir(m_folder).filePath(QLatin1String(kWorkFile));
}

void WorkDatabase::attachTo(Database& db, const QString& schema)
{
    if (m_server) {
        if (&db != m_server)
            throw EngineError::make(EngineErrorCode::InvalidStatement,
                                    QStringLiteral("pracovní tabulky patří k jiné databázi"));
        db.connection().mapWorkSchema(schema);
        db.m_attached.insert(schema, QString());
        return;
    }
    db.attach(schema, filePath());
}

}  // namespace pelorn::db
