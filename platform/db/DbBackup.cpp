/*
 * Copies a live SQLite file through the engine's online backup and tells whether a finished copy
 * can be read. The copying works on two raw sqlite3 handles, outside the Database class, and turns
 * the engine's result codes into EngineError. The reading test looks at the file header first and
 * then opens the file through a Database. Copying does not run that test; the caller decides when
 * to pay for it.
 */
#include "platform/db/DbBackup.h"

#include "platform/db/Database.h"
#include "platform/db/EngineError.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <memory>

namespace pelorn::db {

namespace {

struct SqliteCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using SqliteHandle = std::unique_ptr<sqlite3, SqliteCloser>;

SqliteHandle openFile(const QString& path, int flags, const QString& what)
{
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &raw, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    // SQLite can hand back a handle even when opening fails, and it must still be closed, so the
    // owner takes it before rc is looked at. The handle also holds the fuller error text.
    SqliteHandle db(raw);
    if (rc != SQLITE_OK) {
        const QString detail = raw ? QString::fromUtf8(sqlite3_errmsg(raw)) : QString::fromUtf8(sqlite3_errstr(rc));
        throw EngineError(EngineErrorCode::IoError,
                          QStringLiteral("Databázi %1 nelze otevřít pro zálohu (%2).").arg(path, what), detail);
    }
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, 10000);
    return db;
}

// The engine's quick integrity check of a closed file, run on a connection
// of the program (its collations order the indexes being checked).
bool quickCheck(const QString& file)
{
    try {
        Database database;
        DatabaseOptions options = Database::defaultOptions();
        options.readOnly = true;
        options.shared = false;
        database.setOptions(options);
        database.setPath(file);
        database.open();
        // An intact file gives the single row "ok", a damaged one gives messages instead. An
        // EngineError on the way counts as a failed check.
        return database.scalar(QStringLiteral("pragma quick_check")).toString() == QLatin1String("ok");
    } catch (const EngineError&) {
        return false;
    }
}

}  // namespace

QString snapshotEngineName() { return QStringLiteral("SQLite"); }

// The constant is major * 1000000 + minor * 1000 + patch, so the whole-number division leaves the
// major number.
int snapshotFormatVersion() { return SQLITE_VERSION_NUMBER / 1000000; }

void BackupDatabaseFile(const QString& source, const QString& target, const TSnapshotProgress& progress)
{
    if (!QFileInfo(source).isFile())
        throw EngineError::make(EngineErrorCode::DatabaseMissing, source);
    // exists() follows a symbolic link, so a link whose target is missing needs the second test.
    // The path must be free because cleanUp() removes whatever is there after a failure.
    if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
        throw EngineError(EngineErrorCode::IoError, QStringLiteral("Soubor %1 již existuje.").arg(target));

    bool done = false;
    const auto cleanUp = [&] {
        if (!done) {
            QFile::remove(target);
            QFile::remove(target + QStringLiteral("-journal"));
        }
    };
    try {
        SqliteHandle src = openFile(source, SQLITE_OPEN_READONLY, source);
        {
            SqliteHandle dst = openFile(target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, target);
            sqlite3_backup* backup = sqlite3_backup_init(dst.get(), "main", src.get(), "main");
            if (!backup)
                throw EngineError(EngineErrorCode::IoError,
                                  QStringLiteral("Zálohu databáze %1 nelze začít.").arg(source),
                                  QString::fromUtf8(sqlite3_errmsg(dst.get())));
            // Whole steps of pages: a step that finds the source changed by
            // another connection starts the copy again, so the result is
            // always one committed state.
            int rc = SQLITE_OK;
            for (;;) {
                rc = sqlite3_backup_step(backup, 1024);
                if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) {
                    sqlite3_sleep(20);
                    continue;
                }
                if (rc != SQLITE_OK)
                    break;
                // Asked after a step that leaves pages to copy, not after the last one: 3000 pages
                // give calls with 1024 and 2048 done, and a database of up to 1024 pages gives
                // none.
                if (progress && !progress(sqlite3_backup_pagecount(backup) - sqlite3_backup_remaining(backup),
                                          sqlite3_backup_pagecount(backup))) {
                    sqlite3_backup_finish(backup);
                    throw EngineError(EngineErrorCode::IoError,
                                      QStringLiteral("Záloha databáze %1 byla přerušena.").arg(source));
                }
            }
            const int finish = sqlite3_backup_finish(backup);
            if (rc != SQLITE_DONE || finish != SQLITE_OK) {
                // The step's error comes before that of finish. Codes may be extended ones, so
                // only the low byte is compared: 779 & 0xff is 11, SQLITE_CORRUPT.
                const int code = rc != SQLITE_DONE ? rc : finish;
                const bool damaged = (code & 0xff) == SQLITE_CORRUPT || (code & 0xff) == SQLITE_NOTADB;
                throw EngineError(damaged ? EngineErrorCode::DatabaseUnreadable : EngineErrorCode::IoError,
                                  QStringLiteral("Databázi %1 nelze zálohovat.").arg(source),
                                  QString::fromUtf8(sqlite3_errstr(code)));
            }
            // The copy stands alone: no write-ahead log belongs to it.
            sqlite3_exec(dst.get(), "pragma journal_mode=delete", nullptr, nullptr, nullptr);
        }
        done = true;
    } catch (...) {
        // Unwinding has closed both handles by now, so the copy's own connections no longer hold
        // the files being removed.
        cleanUp();
        throw;
    }
}

bool IsReadableSnapshot(const QString& file)
{
    if (!QFileInfo(file).isFile())
        return false;
    QFile f(file);
    // The literal's 15 characters and its closing zero byte make up the 16 bytes compared. An
    // empty file fails here, though SQLite would open it as a new database.
    if (!f.open(QIODevice::ReadOnly) || f.read(16) != QByteArray("SQLite format 3", 16))
        return false;
    f.close();
    return quickCheck(file);
}

}  // namespace pelorn::db
