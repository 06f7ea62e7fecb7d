#pragma once

#include <QString>
#include <QStringList>

namespace pelorn {

// A staging folder: work that replaces data (a restore, a new company) is
// built in a folder of its own beside its place and moved in by rename only
// when complete. The folder is made exclusively as "<Parent>/<Prefix>XXXXXX"
// and held under an exclusive advisory lock (flock on the folder itself) for
// as long as this object lives; the lock follows the folder when it is
// renamed. A process that is killed loses its lock with it, so
// RemoveStaleStageDirs of a later run or another instance tells a stage whose
// owner has ended from one that is being built.
class TStageDir {
public:
    // Raises pelorn::EInOutError "Pracovní složku %1 nelze vytvořit." when the
    // folder cannot be made or locked.
    TStageDir(const QString& parent, const QString& prefix = QStringLiteral(".obnova-"));
    // Removes the folder with everything in it unless Keep() was called.
    ~TStageDir();
    TStageDir(const TStageDir&) = delete;
    TStageDir& operator=(const TStageDir&) = delete;

    const QString& Path() const { return m_path; }
    // The folder was moved into its place: it stays (the lock is still held
    // until this object goes).
    void Keep() { m_keep = true; }

private:
    QString m_path;
    int m_fd = -1;
    bool m_keep = false;
};

// Takes an exclusive advisory lock on the existing folder Path (no link) and
// answers the descriptor that holds it, or -1 when another process holds it
// or the folder cannot be opened. The caller closes the descriptor.
int LockFolder(const QString& path);
// True while some live process holds the lock of the folder (a stage being
// built or a folder being swapped).
bool IsFolderLocked(const QString& path);

// Removes, in Parent, every folder whose name starts with one of Prefixes
// and whose lock no live process holds, with everything in it (links are
// removed, never followed). Answers the folders removed.
QStringList RemoveStaleStageDirs(const QString& parent, const QStringList& prefixes);

}  // namespace pelorn
