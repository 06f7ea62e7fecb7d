/*
 * Answers questions about paths, names, files and drives on a Linux file system, and changes files
 * and folder trees there. The public functions share no state between calls. Copying and searching
 * list a folder through EntryNames and let LStat decide how each entry is treated, while tree
 * deletion works on open folder descriptors. Path comparisons and drive queries go through
 * NormalisedPath, so a path that is yet to be created still leads to an existing folder. Tree
 * copies and searches add up their results with AddSignedCounts, which lets a walk go on after a
 * failure and still end negative.
 */
#include "foundation/FFileUtils.h"

#include "foundation/FMasks.h"
#include "foundation/FVerInfo.h"
#include "platform/archive/ZipArchive.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace pelorn {

namespace {

// The order is part of the encoding: EncodeFileNameChars writes a character's position and
// DecodeFileNameChars looks it up again, so reordering changes what already encoded names mean.
// More than 15 characters would no longer fit the single hexadecimal digit.
const QString kForbidden = QStringLiteral("/\\:*?\"<>[]|'");

bool HiddenName(const QString& name) { return name.startsWith(QLatin1Char('.')); }

// Entry facts without following a link.
struct TEntry {
    bool exists = false;
    bool link = false;
    bool dir = false;
    bool file = false;
    qint64 size = 0;
};

// Any lstat failure, not just a missing entry, returns the default entry with every flag false.
// For a link, dir and file stay false even when its target is a folder or file.
TEntry LStat(const QString& path)
{
    TEntry e;
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return e;
    e.exists = true;
    e.link = S_ISLNK(st.st_mode);
    e.dir = S_ISDIR(st.st_mode);
    e.file = S_ISREG(st.st_mode);
    e.size = st.st_size;
    return e;
}

// Names in a folder, without "." and "..", in the order the listing gives.
QStringList EntryNames(const QString& dir)
{
    QStringList names;
    QDir d(dir);
    // QDir::System is needed for links whose target is missing, and for pipes and sockets; Qt
    // would leave them out otherwise. Names with a leading "." are included, so callers that don't
    // want them test HiddenName themselves.
    names = d.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::NoSort);
    return names;
}

// The absolute, clean form of a path with the links of its existing part
// resolved; the part that does not exist yet is appended as written.
QString NormalisedPath(const QString& path)
{
    QString abs = QDir::cleanPath(QDir(path).absolutePath());
    QString existing = abs;
    QStringList rest;
    // Climbs until something exists, collecting the missing names in front so that they keep their
    // order. If /data links to /mnt/d and /data/new/x does not exist, rest becomes new, x and the
    // result is /mnt/d/new/x. The test for "/" ends the loop, since the parent of the root is the
    // root itself.
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/")) {
        rest.prepend(QFileInfo(existing).fileName());
        existing = QFileInfo(existing).path();
    }
    QString canonical = QFileInfo(existing).canonicalFilePath();
    // canonicalFilePath gives empty text when the entry cannot be resolved; the unresolved path is
    // then used instead.
    if (canonical.isEmpty())
        canonical = existing;
    for (const QString& part : rest)
        canonical = AddBackslash(canonical) + part;
    return QDir::cleanPath(canonical);
}

// Whether an OS-style listing mask matches: "*.*" stands for every name, as
// the program has always used it; everything else is the program's mask.
bool ListingMaskMatches(const QString& name, const QString& mask)
{
    if (mask == QLatin1String("*.*"))
        return true;
    return MatchesMask(name, mask);
}

// Empties the folder open at fd and closes fd. Never follows a link: every
// entry is examined with lstat semantics and sub-folders are opened with
// O_NOFOLLOW relative to their parent.
bool EmptyDirAt(int fd)
{
    // On success the stream owns fd and closedir closes it; on failure fd still belongs to this
    // function, which is why it is closed by hand.
    DIR* d = ::fdopendir(fd);
    if (!d) {
        ::close(fd);
        return false;
    }
    bool ok = true;
    while (true) {
        // readdir returns null both at the end of the folder and on an error. Only errno tells
        // them apart, so it must be cleared before each call.
        errno = 0;
        struct dirent* entry = ::readdir(d);
        if (!entry) {
            if (errno != 0)
                ok = false;
            break;
        }
        // The name lies in the stream's own buffer and remains valid through the recursion below,
        // because the sub-folder is read through a different stream.
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        struct stat st {};
        if (::fstatat(fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
            ok = false;
            continue;
        }
        if (S_ISDIR(st.st_mode)) {
            // Entries can be unlinked only from a folder the user may write to and search, so
            // missing rights are added before the folder is opened and emptied.
            if ((st.st_mode & S_IWUSR) == 0 || (st.st_mode & S_IXUSR) == 0)
                ::fchmodat(fd, name, st.st_mode | S_IRWXU, 0);
            // O_NOFOLLOW makes the open fail if a link has taken the folder's place since fstatat
            // looked at it. The recursive call takes over sub and closes it.
            const int sub = ::openat(fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0 || !EmptyDirAt(sub))
                ok = false;
            // Tried even after a failure inside the sub-folder; a folder that still has entries is
            // refused by the system, and ok ends up false either way.
            if (::unlinkat(fd, name, AT_REMOVEDIR) != 0)
                ok = false;
        } else if (::unlinkat(fd, name, 0) != 0) {
            ok = false;
        }
    }
    ::closedir(d);
    return ok;
}

// Copies one regular file, replacing whatever entry Dst was (a link at Dst is
// replaced, never written through).
bool CopyOneFile(const QString& src, const QString& dst)
{
    // QFile::copy does not overwrite, so an existing entry has to go first. LStat also sees a link
    // whose target is missing, which a check that follows links would report as absent. A folder
    // at dst is left alone and counts as a failure.
    const TEntry target = LStat(dst);
    if (target.exists) {
        if (target.dir)
            return false;
        if (!QFile::remove(dst))
            return false;
    }
    return QFile::copy(src, dst);
}

// Recreates the link with its target text unchanged, so a relative target is then resolved from
// the new place. The source is read before dst is touched: an unreadable link leaves the old entry
// standing.
bool CopyOneLink(const QString& src, const QString& dst)
{
    const QByteArray from = QFile::encodeName(src);
    QByteArray target(4096, '\0');
    // readlink adds no terminating zero, so one byte of the buffer is kept back and the array is
    // cut to the length returned.
    const ssize_t n = ::readlink(from.constData(), target.data(), target.size() - 1);
    if (n < 0)
        return false;
    target.truncate(n);
    const TEntry existing = LStat(dst);
    if (existing.exists) {
        if (existing.dir)
            return false;
        if (!QFile::remove(dst))
            return false;
    }
    return ::symlink(target.constData(), QFile::encodeName(dst).constData()) == 0;
}

// Returns the bytes copied, or a negative number once something failed. With a 100-byte file
// copied, a failed entry and then a 50-byte file, result goes 100, -101, -151.
qint64 CopyTree(const QString& src, const QString& dst)
{
    // A link standing where a folder of the copy belongs is replaced, never
    // written through.
    const TEntry existing = LStat(dst);
    if (existing.link && !QFile::remove(dst))
        return -1;
    if (!QDir().mkpath(dst))
        return -1;
    qint64 result = 0;
    for (const QString& name : EntryNames(src)) {
        if (HiddenName(name))
            continue;
        const QString from = AddBackslash(src) + name;
        const QString to = AddBackslash(dst) + name;
        const TEntry e = LStat(from);
        if (!e.exists) {
            result = AddSignedCounts(result, -1);
        } else if (e.link) {
            if (!CopyOneLink(from, to))
                result = AddSignedCounts(result, -1);
        } else if (e.dir) {
            result = AddSignedCounts(result, CopyTree(from, to));
        } else if (e.file) {
            if (CopyOneFile(from, to))
                result = AddSignedCounts(result, e.size);
            else
                result = AddSignedCounts(result, -1);
        }
        // Devices, pipes and sockets are not data of the program: skipped.
    }
    return result;
}

// Appends to list without clearing it, each folder directly before its own subfolders. A folder
// that cannot be read adds nothing and reports nothing.
void ListSubDirsInto(const QString& dir, QStringList& list, bool recursive)
{
    for (const QString& name : EntryNames(dir)) {
        if (HiddenName(name))
            continue;
        const QString path = AddBackslash(dir) + name;
        const TEntry e = LStat(path);
        if (!e.dir || e.link)
            continue;
        list.append(path);
        if (recursive)
            ListSubDirsInto(path, list, true);
    }
}

// Matches are appended to whatever list already holds. A subfolder that disappears during the walk
// returns -1, which turns the total negative, although the matches found so far stay in the list.
qint64 FindFilesIn(const QString& dir, const TMask& mask, bool recursive, QStringList& list)
{
    if (!DirExists(dir))
        return -1;
    qint64 count = 0;
    for (const QString& name : EntryNames(dir)) {
        if (HiddenName(name))
            continue;
        const QString path = AddBackslash(dir) + name;
        const TEntry e = LStat(path);
        // With recursive set, a folder is entered whatever its name, without asking the mask. A
        // link to a folder goes to the mask test like a file.
        if (recursive && e.dir && !e.link) {
            count = AddSignedCounts(count, FindFilesIn(path, mask, true, list));
        } else if (mask.Matches(name)) {
            list.append(path);
            count = AddSignedCounts(count, 1);
        }
    }
    return count;
}

// Device numbers of the block device holding Path (its nearest existing
// folder); false when not known.
bool DeviceOf(const QString& path, dev_t& device)
{
    QString existing = NormalisedPath(path);
    // stat needs something that exists; a path still to be created is judged by the folder that
    // would hold it.
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/"))
        existing = QFileInfo(existing).path();
    struct stat st {};
    if (::stat(QFile::encodeName(existing).constData(), &st) != 0)
        return false;
    device = st.st_dev;
    return true;
}

// Whether the block device holding Path is removable, read from sysfs (a
// partition inherits the flag of its disk). False when not known.
bool OnRemovableMedium(const QString& path)
{
    dev_t device{};
    if (!DeviceOf(path, device))
        return false;
    // For device 8:1 this is /sys/dev/block/8:1, a link into the device tree. File systems without
    // a block device have no such entry, and the empty canonical path then gives false.
    const QString sys = QStringLiteral("/sys/dev/block/%1:%2").arg(major(device)).arg(minor(device));
    const QString real = QFileInfo(sys).canonicalFilePath();
    if (real.isEmpty())
        return false;
    // A whole disk has the flag in its own folder; a partition's folder lies inside that of its
    // disk, so the parent is tried second. The first file that opens decides, and its line end is
    // trimmed before the comparison.
    for (const QString& candidate :
         {real + QStringLiteral("/removable"), QFileInfo(real).path() + QStringLiteral("/removable")}) {
        QFile f(candidate);
        if (f.open(QIODevice::ReadOnly))
            return f.readAll().trimmed() == "1";
    }
    return false;
}

QString NearestExistingFolder(const QString& path)
{
    QString existing = NormalisedPath(path);
    while (!QFileInfo::exists(existing) && existing != QLatin1String("/"))
        existing = QFileInfo(existing).path();
    return existing;
}

}  // namespace

QString ForbiddenFileNameChars() { return kForbidden; }

QString AddBackslash(const QString& path)
{
    // Empty text must stay empty: with a separator added it would turn from a relative path into
    // the root.
    if (path.isEmpty() || path.endsWith(QLatin1Char('/')))
        return path;
    return path + QLatin1Char('/');
}

bool IsFullPath(const QString& path) { return path.startsWith(QLatin1Char('/')); }

bool DirExists(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

QString GetExeDir()
{
    // applicationDirPath needs the application object. Before that exists, the folder is taken
    // from the kernel's link to the running executable.
    if (QCoreApplication::instance())
        return AddBackslash(QCoreApplication::applicationDirPath());
    return AddBackslash(QFileInfo(QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath()).path());
}

QString GetTempDir() { return AddBackslash(QDir::tempPath()); }

QString GetShortPath(const QString& path) { return QFileInfo(path).canonicalFilePath(); }

QString RemoveFileExt(const QString& s)
{
    const qsizetype dot = s.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? s : s.left(dot);
}

QString ExtractFileNameNoExt(const QString& path)
{
    // The folder part is removed before the extension is cut, so a dot in a folder name does no
    // harm: /a.b/c gives c. Without a "/" lastIndexOf returns -1 and the whole text is taken.
    const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
    return RemoveFileExt(name);
}

bool IsValidFileName(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (const QChar c : s) {
        if (c == QLatin1Char('/') || c == QLatin1Char(':'))
            continue;
        if (kForbidden.contains(c))
            return false;
    }
    return true;
}

QString RemoveInvalidFileChars(const QString& s)
{
    QString result;
    result.reserve(s.size());
    for (const QChar c : s)
        if (!kForbidden.contains(c))
            result.append(c);
    return result;
}

QString EncodeFileNameChars(const QString& s)
{
    QString result;
    result.reserve(s.size());
    for (const QChar c : s) {
        const qsizetype pos = kForbidden.indexOf(c);
        // ":" is at index 2 and becomes "%3"; "'" is at index 11 and becomes "%C". Doubling "%"
        // keeps a literal one distinct from a code.
        if (pos >= 0)
            result += QLatin1Char('%') + QString::number(pos + 1, 16).toUpper();
        else if (c == QLatin1Char('%'))
            result += QStringLiteral("%%");
        else
            result += c;
    }
    return result;
}

QString DecodeFileNameChars(const QString& s)
{
    QString result;
    result.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c != QLatin1Char('%') || i + 1 >= s.size()) {
            result += c;
            continue;
        }
        // Takes the character after "%" in the same pass, so one code always uses two characters
        // and a digit following it stays text: "a%34" gives "a:4".
        const QChar next = s[++i];
        bool ok = false;
        const int pos = QString(next).toInt(&ok, 16);
        if (ok && pos >= 1 && pos <= kForbidden.size())
            result += kForbidden[pos - 1];
        else if (next == QLatin1Char('%'))
            result += QLatin1Char('%');
        // "%" followed by anything else drops both.
    }
    return result;
}

// The cast shows a negative number as its two's complement bits, without a minus sign: 255 gives
// FF, -1 gives sixteen F.
QString IntToHexDigits(qint64 n) { return QString::number(static_cast<quint64>(n), 16).toUpper(); }

qint64 HexToInt(const QString& s)
{
    bool ok = false;
    // A value outside the range of qint64 also fails to convert and gives 0, so the result alone
    // does not tell an error from a real zero.
    const qint64 value = s.trimmed().toLongLong(&ok, 16);
    return ok ? value : 0;
}

bool ContainsAnyChar(const QString& s, const QString& chars)
{
    for (const QChar c : chars)
        if (s.contains(c))
            return true;
    return false;
}

bool SamePath(const QString& a, const QString& b) { return NormalisedPath(a) == NormalisedPath(b); }

bool IsPathWithin(const QString& path, const QString& dir)
{
    const QString p = NormalisedPath(path);
    const QString d = NormalisedPath(dir);
    // For the root, AddBackslash leaves "/" as it is, so every absolute path counts as lying
    // within it.
    return p == d || p.startsWith(AddBackslash(d));
}

qint64 AddSignedCounts(qint64 a, qint64 b)
{
    // The size of the other operand is subtracted so that a later success cannot lift a failure
    // back to zero or above: 3 and -1 give -4, and adding 5 gives -9.
    if (a < 0)
        return a - std::llabs(b);
    if (b < 0)
        return b - std::llabs(a);
    return a + b;
}

QString UniqueFileName(const QString& fileName)
{
    // A link with a missing target counts as taken here. The name is only found, not reserved, so
    // another process may create it before the caller does.
    if (!LStat(fileName).exists)
        return fileName;
    const QFileInfo info(fileName);
    const QString folder = AddBackslash(info.path());
    const QString name = info.fileName();
    // Only the last dot separates the extension: x.tar.gz becomes "x.tar (2).gz". A name without a
    // dot gets the number at its end.
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot < 0 ? name : name.left(dot);
    const QString ext = dot < 0 ? QString() : name.mid(dot);
    for (int n = 2;; ++n) {
        const QString candidate = QStringLiteral("%1 (%2)%3").arg(base, QString::number(n), ext);
        if (!LStat(folder + candidate).exists)
            return folder + candidate;
    }
}

QString MakeTempFileName(const QString& dir, const QString& ext)
{
    QTemporaryFile file(AddBackslash(dir) + QStringLiteral("_XXXXXX") + ext);
    // Without this the file would be deleted as soon as the object goes out of scope, and the
    // caller would get the name of nothing.
    file.setAutoRemove(false);
    if (!file.open())
        return QString();
    return file.fileName();
}

bool IsDirWritable(const QString& dir)
{
    // Really creates a file instead of reading permission bits, so a read-only mount or a full
    // disk can show up as well.
    const QString name = MakeTempFileName(dir, QStringLiteral(".tmp"));
    if (name.isEmpty())
        return false;
    QFile::remove(name);
    return true;
}

QString CreateUniqueSubDir(const QString& dir, const QString& name)
{
    QString clean = RemoveInvalidFileChars(name).trimmed();
    if (clean.isEmpty())
        clean = QStringLiteral("_Dir0");
    QString path = AddBackslash(dir) + clean;
    // The check has to come before mkpath, which also succeeds for a folder that already exists.
    // Name "a:b" is cleaned to "ab", and if that is taken, "_Dir1ab" is tried next.
    for (int n = 1; LStat(path).exists; ++n)
        path = AddBackslash(dir) + QStringLiteral("_Dir%1%2").arg(n).arg(clean);
    if (!QDir().mkpath(path))
        return QString();
    return path;
}

bool DeleteDirTree(const QString& dir)
{
    if (dir.isEmpty())
        return false;
    const QByteArray path = QFile::encodeName(dir);
    const TEntry e = LStat(dir);
    if (!e.exists)
        return false;
    // A link is unlinked here; a regular file or other non-folder is left untouched and gives
    // false.
    if (e.link || !e.dir)
        return e.link && ::unlink(path.constData()) == 0;
    struct stat st {};
    if (::lstat(path.constData(), &st) == 0 && ((st.st_mode & S_IWUSR) == 0 || (st.st_mode & S_IXUSR) == 0))
        ::chmod(path.constData(), st.st_mode | S_IRWXU);
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // EmptyDirAt closes fd itself, so it must not be closed again here. The folder can be removed
    // only after its entries are gone.
    bool ok = EmptyDirAt(fd);
    if (::rmdir(path.constData()) != 0)
        ok = false;
    return ok;
}

qint64 CopyDirTree(const QString& src, const QString& dst)
{
    const TEntry s = LStat(src);
    // isDir follows links, so src itself may be a link to a folder and its contents are copied;
    // links are kept as links only below it.
    if (!s.exists || !QFileInfo(src).isDir())
        return -1;
    // CopyTree creates dst before it lists src. With dst inside src, the listing would find the
    // new folder and copy it into itself again and again.
    if (SamePath(src, dst) || IsPathWithin(dst, src))
        return -1;
    return CopyTree(src, dst);
}

void ListSubDirs(const QString& dir, QStringList& list, bool recursive) { ListSubDirsInto(dir, list, recursive); }

qint64 FindFilesByMask(const QString& dir, const QString& mask, bool recursive, QStringList& list)
{
    // The mask is compiled once and shared by the whole recursion.
    const TMask compiled(mask);
    return FindFilesIn(dir, compiled, recursive, list);
}

bool DirHasNoFiles(const QString& dir)
{
    if (!DirExists(dir))
        return true;
    QStringList found;
    // A walk that failed partway has a negative count, which is not 0, so the folder is not
    // reported as empty.
    return FindFilesByMask(dir, QStringLiteral("*"), true, found) == 0;
}

qint64 CopyFilesByMask(const QString& srcDir, const QString& dstDir, const QString& mask)
{
    if (!DirExists(srcDir))
        return -1;
    QDir().mkpath(dstDir);
    // Decides by the state of the folder and not by the result of mkpath; a link to a folder is
    // accepted too.
    if (!DirExists(dstDir))
        return -1;
    qint64 count = 0;
    for (const QString& name : EntryNames(srcDir)) {
        const QString from = AddBackslash(srcDir) + name;
        const TEntry e = LStat(from);
        // Takes regular files and links, except links that lead to a folder. A link with a missing
        // target passes, as isDir is false for it. Names beginning with "." are not skipped here,
        // unlike in CopyDirTree.
        if (!(e.file || (e.link && !QFileInfo(from).isDir())) || !ListingMaskMatches(name, mask))
            continue;
        const QString to = AddBackslash(dstDir) + name;
        if (!(e.link ? CopyOneLink(from, to) : CopyOneFile(from, to)))
            return -1;
        ++count;
    }
    return count;
}

qint64 DeleteFilesByMask(const QString& dir, const QString& mask)
{
    qint64 count = 0;
    bool failed = false;
    for (const QString& name : EntryNames(dir)) {
        const QString path = AddBackslash(dir) + name;
        const TEntry e = LStat(path);
        // dir is false for a link, so a matching link to a folder is deleted as the link. A
        // missing folder lists no names and gives 0.
        if (e.dir || !ListingMaskMatches(name, mask))
            continue;
        if (QFile::remove(path))
            ++count;
        else
            failed = true;
    }
    return failed ? -1 : count;
}

bool SaveStrToFile(const QString& fileName, const QString& s)
{
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // The result of write needs no check: QSaveFile remembers a write error, and commit then
    // returns false and leaves the target as it was.
    file.write(s.toUtf8());
    return file.commit();
}

bool AppendStrToFile(const QString& fileName, const QString& s)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // Other writers of the program wait while this text is appended, so that
    // texts of two processes never interleave.
    const int fd = file.handle();
    if (::flock(fd, LOCK_EX) != 0)
        return false;
    const QByteArray bytes = s.toUtf8();
    // The flush must happen while the lock is held, since QFile buffers the text and could
    // otherwise write it after another process has got its turn.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    ::flock(fd, LOCK_UN);
    return written;
}

qint64 GetFileSizeOf(const QString& fileName)
{
    const QFileInfo info(fileName);
    return info.exists() ? info.size() : -1;
}

bool GetFileSizeAndDate(const QString& fileName, qint64& size, QDateTime& dateTime)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        return false;
    size = info.size();
    if (!info.isDir())
        dateTime = info.lastModified().toLocalTime();
    return true;
}

QDateTime GetFileDateTime(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.exists())
        throw EInOutError(QStringLiteral("Soubor %1 neexistuje.").arg(fileName));
    return info.lastModified().toLocalTime();
}

QString GetFileVersionText(const QString& fileName)
{
    const TVersionInfo info(fileName);
    if (!info.Valid())
        return QString();
    const TFixedFileVersion v = info.GetFileVersion();
    return QStringLiteral("%1.%2.%3.%4").arg(v.Major()).arg(v.Minor()).arg(v.Release()).arg(v.Build());
}

bool SameFileContent(const QString& a, const QString& b)
{
    QFile fa(a);
    QFile fb(b);
    if (!fa.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Soubor %1 nelze otevřít: %2").arg(a, fa.errorString()));
    if (!fb.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Soubor %1 nelze otevřít: %2").arg(b, fb.errorString()));
    // Different sizes settle the answer without reading; from here on both files are compared in
    // blocks of 65,536 bytes.
    if (fa.size() != fb.size())
        return false;
    constexpr qint64 chunk = 1 << 16;
    while (!fa.atEnd()) {
        const QByteArray ba = fa.read(chunk);
        const QByteArray bb = fb.read(chunk);
        if (ba != bb)
            return false;
        // Ends the loop when a read delivers nothing although the end was not reported, which
        // would otherwise repeat forever.
        if (ba.isEmpty())
            break;
    }
    return true;
}

bool IsNetworkDrive(const QString& path)
{
    struct statfs fs {};
    if (::statfs(QFile::encodeName(NearestExistingFolder(path)).constData(), &fs) != 0)
        return false;
    // The type of f_type differs between platforms. The unsigned cast lets constants with the top
    // bit set, such as 0xFF534D42, match where it is a signed 32-bit value.
    switch (static_cast<unsigned long>(fs.f_type)) {
        case 0x6969UL:      // NFS
        case 0x517BUL:      // SMB
        case 0xFF534D42UL:  // CIFS
        case 0xFE534D42UL:  // SMB2
        case 0x564C0000UL:  // NCP
        case 0x5346414FUL:  // AFS
        case 0x00C36400UL:  // Ceph
        case 0x01021997UL:  // 9P
        case 0x65735546UL:  // FUSE (sshfs and other remote mounts)
            return true;
        default:
            return false;
    }
}

// When the medium cannot be determined, OnRemovableMedium gives false and the drive counts as
// fixed.
bool IsFixedOrNetworkDrive(const QString& path) { return IsNetworkDrive(path) || !OnRemovableMedium(path); }

bool IsFloppyDrive(const QString& path)
{
    if (!OnRemovableMedium(path))
        return false;
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(NearestExistingFolder(path)).constData(), &fs) != 0)
        return true;  // a removable drive without a medium
    // f_blocks is counted in units of f_frsize. The limit is 2,457,600 bytes, and a medium of
    // exactly that size is no longer below it.
    const unsigned long long bytes = static_cast<unsigned long long>(fs.f_blocks) * fs.f_frsize;
    return bytes < 2400ULL * 1024ULL;
}

qint64 DiskFreeMegabytes(const QString& path)
{
    // Empty text would otherwise resolve to the current folder and report the space there.
    if (path.isEmpty())
        return -1;
    struct statvfs fs {};
    if (::statvfs(QFile::encodeName(NearestExistingFolder(path)).constData(), &fs) != 0)
        return -1;
    // f_bavail leaves out blocks reserved for the superuser, unlike f_bfree. Halves round up:
    // 1,572,864 free bytes are 1.5 MB and give 2.
    const long double bytes = static_cast<long double>(fs.f_bavail) * fs.f_frsize;
    return static_cast<qint64>(std::llround(bytes / 1048576.0L));
}

bool ZipFiles(const QString& zipName, const QStringList& files, const QString& comment, int packLevel, bool storePaths,
              QString& errorText)
{
    std::vector<archive::ZipSource> sources;
    sources.reserve(size_t(files.size()));
    for (const QString& file : files) {
        const QFileInfo info(file);
        QString entry = info.fileName();
        if (storePaths) {
            // The path is made absolute and cleaned first, so no ".." part gets into the entry
            // name: /home/u/../v/a.txt is stored as home/v/a.txt.
            entry = QDir::cleanPath(info.absoluteFilePath());
            while (entry.startsWith(QLatin1Char('/')))
                entry.remove(0, 1);
        }
        sources.push_back({file, entry});
    }
    try {
        archive::WriteZip(zipName, sources, {packLevel, comment});
    } catch (const archive::ArchiveError& e) {
        // Only ArchiveError becomes a false result; any other exception passes on to the caller.
        errorText = e.message();
        return false;
    }
    errorText.clear();
    return true;
}

}  // namespace pelorn
