#include "platform/db/WorkDatabase.h"

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/Storage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdlib>

namespace pelorn::db {

WorkDatabase::WorkDatabase(const QString& parentFolder)
{
    m_db = std::make_unique<Database>(QStringLiteral("Work"));
    m_folder = makePrivateFolder(parentFolder.isEmpty() ? QDir::tempPath() : parentFolder);
    openFile();
}

QString WorkDatabase::makePrivateFolder(const QString& parent)
{
    if (!QDir().mkpath(parent))
        throw EngineError::make(EngineErrorCode::ReadOnly, parent);
    // mkdtemp creates a new folder with a unique name, readable by us alone.
    QByteArray tmpl = QFile::encodeName(QDir(parent).filePath(QStringLiteral("pelorn-work-XXXXXX")));
    if (!::mkdtemp(tmpl.data()))
        throw EngineError::make(EngineErrorCode::ReadOnly, parent, QString::fromLocal8Bit(std::strerror(errno)));
    return QFile::decodeName(tmpl);
}

void WorkDatabase::openFile()
{
    m_db->setPath(filePath());
    DatabaseOptions o;
    o.create = true;
    o.shared = false;
    m_db->setOptions(o);
    try {
        m_db->open();
    } catch (...) {
        QDir().rmdir(m_folder);
        throw;
    }
}

bool WorkDatabase::renewIfRemoved()
{
    if (m_server || !m_db->isOpen() || m_db->transactionDepth() > 0 || QFileInfo::exists(filePath()))
        return false;
    const QString oldFolder = m_folder;
    const QString parent = QFileInfo(oldFolder).absolutePath();
    // The new folder beside where the old one was, or in the temporary
    // folder when that place is gone too.
    const QString newFolder = makePrivateFolder(QFileInfo::exists(parent) ? parent : QDir::tempPath());
    const QString newFile = QDir(newFolder).filePath(QLatin1String(kWorkFile));
    // The open connection still reads the removed file: its work tables go
    // over into the new file, so that tables a window shows stay there.
    try {
        m_db->exec(QStringLiteral("vacuum into ?"), {newFile});
    } catch (const EngineError&) {
        QFile::remove(newFile);  // the new file starts empty
    }
    m_db->close();
    QDir(oldFolder).removeRecursively();  // what a cleaner left of it
    m_folder = newFolder;
    openFile();
    return true;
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
