#pragma once

#include <QString>

#include <functional>

// Consistent copies of live database files for backups.
namespace pelorn::db {

// The storage format of the copies BackupDatabaseFile makes, recorded in a
// backup so that a restore can refuse a copy it cannot read: the engine's
// name and the major number of its file format.
QString snapshotEngineName();  // "SQLite"
int snapshotFormatVersion();   // 3

// Progress of a copy: pages done and total; false stops it.
using TSnapshotProgress = std::function<bool(qint64 done, qint64 total)>;

// Copies the SQLite database file source into the new file target with the
// engine's online backup: the copy is one consistent state of the database
// (the last committed transaction before the copy ended), also while other
// connections and stations read and write it, and never a file copied while
// it changes. The copy has no journal or write-ahead log of its own. It is
// not checked here (the check reads the whole file again and would double
// the time of a backup); a restore checks every copy with
// IsReadableSnapshot before it replaces anything. target must not exist. Raises EngineError (DatabaseMissing for a
// missing source, DatabaseUnreadable for a damaged one, IoError otherwise); a stopped or failed copy leaves no target
// file.
void BackupDatabaseFile(const QString& source, const QString& target, const TSnapshotProgress& progress = {});

// True when the file is an SQLite database of the snapshot format the engine
// can open and its quick integrity check passes.
bool IsReadableSnapshot(const QString& file);

}  // namespace pelorn::db
