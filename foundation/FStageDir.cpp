/*
 * Creates working folders, marks them as in use and clears away abandoned ones. The mark is an
 * flock held through an open descriptor of the folder: TStageDir takes it right after creating the
 * folder and gives it up last, and RemoveStaleStageDirs deletes only folders whose lock it could
 * take itself.
 */
#include "foundation/FStageDir.h"

#include "foundation/FErrors.h"
#include "foundation/FFileUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace pelorn {

namespace {

QString RandomSuffix()
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    QString suffix;
    for (int i = 0; i < 6; ++i)
        suffix += QLatin1Char(letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)]);
    return suffix;
}

}  // namespace

int LockFolder(const QString& path)
{
    // O_NOFOLLOW makes the open fail on a link. O_CLOEXEC keeps a started program from inheriting
    // the descriptor, which would hold the lock beyond its owner's end.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool IsFolderLocked(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Only EWOULDBLOCK means a holder; another flock failure reads as unlocked. If the probe gets
    // the lock, the close below gives it back.
    const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

TStageDir::TStageDir(const QString& parent, const QString& prefix)
{
    for (int tries = 0; tries < 100 && m_fd < 0; ++tries) {
        const QString candidate = QDir::cleanPath(parent + QLatin1Char('/') + prefix + RandomSuffix());
        // mkdir both tests and creates in one step. Only a name already taken is worth another
        // suffix; other errors would repeat, so they end the loop.
        if (::mkdir(QFile::encodeName(candidate).constData(), 0700) != 0) {
            if (errno == EEXIST)
                continue;
            break;
        }
        m_fd = LockFolder(candidate);
        if (m_fd < 0) {
            ::rmdir(QFile::encodeName(candidate).constData());
            break;
        }
        m_path = candidate;
    }
    if (m_fd < 0)
        throw EInOutError(QStringLiteral("Pracovní složku %1 nelze vytvořit.")
                              .arg(QDir::cleanPath(parent + QLatin1Char('/') + prefix + QStringLiteral("XXXXXX"))));
}

TStageDir::~TStageDir()
{
    // The tree goes before the descriptor is closed, so the lock covers the whole deletion.
    if (!m_keep)
        DeleteDirTree(m_path);
    ::close(m_fd);
}

QStringList RemoveStaleStageDirs(const QString& parent, const QStringList& prefixes)
{
    QStringList removed;
    // Hidden is needed because the default prefix begins with a dot.
    const QStringList names =
        QDir(parent).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString& name : names) {
        bool matches = false;
        for (const QString& prefix : prefixes)
            matches = matches || name.startsWith(prefix);
        if (!matches)
            continue;
        const QString path = QDir::cleanPath(parent + QLatin1Char('/') + name);
        const int fd = LockFolder(path);
        if (fd < 0)
            continue;  // its owner still works in it
        if (DeleteDirTree(path))
            removed.append(path);
        ::close(fd);
    }
    return removed;
}

}  // namespace pelorn
