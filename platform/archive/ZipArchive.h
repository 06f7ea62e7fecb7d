#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace pelorn::archive {

// A failure to read or write an archive; the message is Czech and names the file.
class ArchiveError : public std::runtime_error {
public:
    explicit ArchiveError(const QString& message);
    QString message() const { return m_message; }

private:
    QString m_message;
};

struct ZipSource {
    QString filePath;   // the file on disk
    QString entryName;  // its name in the archive, '/' separated, UTF-8 stored
};

// Progress of a long archive operation: the share done, 0.0 to 1.0. A false
// answer cancels the operation (WriteZip, ExtractZipEntries raise
// ArchiveCancelled and leave nothing half written).
using ZipProgress = std::function<bool(double done)>;

struct ZipOptions {
    int level = 9;    // deflate level 0..9 (0 stores)
    QString comment;  // archive comment
};

// The operation was cancelled through its progress callback.
class ArchiveCancelled : public ArchiveError {
public:
    using ArchiveError::ArchiveError;
};

// Writes a zip archive of the given files. The archive is written to a new
// temporary file beside zipPath and renamed over zipPath only when complete,
// so an existing archive survives any failure. Raises ArchiveError.
// The progress (none: no reports, no cancel) runs while the entries are compressed.
void WriteZip(const QString& zipPath, const std::vector<ZipSource>& sources, const ZipOptions& options = {},
              const ZipProgress& progress = {});

// Names of the entries of an archive, in archive order. Raises ArchiveError.
QStringList ZipEntryNames(const QString& zipPath);
// The archive comment. Raises ArchiveError.
QString ZipComment(const QString& zipPath);
// The largest entry ReadZipEntry reads into memory unless told otherwise.
inline constexpr qint64 kZipEntryMemoryLimit = 64 * 1024 * 1024;
// The content of one entry, read in blocks and never beyond maxSize bytes.
// Raises ArchiveError when it is missing, damaged or larger than maxSize
// ("Soubor %2 archivu %1 je příliš velký (%3 bajtů, nejvýše %4).").
QByteArray ReadZipEntry(const QString& zipPath, const QString& entryName, qint64 maxSize = kZipEntryMemoryLimit);

// One entry as the archive lists it.
struct ZipEntryInfo {
    QString name;         // as stored (older archives may use '\')
    qint64 size = 0;      // uncompressed bytes
    bool isDir = false;   // a folder entry (name ends with a separator)
    bool isLink = false;  // a symbolic link (Unix attributes of the entry)
};
// The entries of an archive in archive order. Raises ArchiveError.
std::vector<ZipEntryInfo> ZipEntries(const QString& zipPath);

// The relative path an entry name may be extracted to: '\' read as '/',
// empty and "." components dropped. Empty (refused) for an absolute name, a
// drive letter ("C:"), a ".." component or a name with nothing left, so that
// no entry can ever name a place outside the folder it is extracted into.
QString SafeEntryPath(const QString& entryName);

// One entry to extract, the path, relative to the target folder, it goes to,
// and the most bytes it may have once extracted (negative: no limit of its
// own; the free space of the target still bounds it).
struct ZipExtractItem {
    QString entryName;
    QString relativePath;
    qint64 maxSize = -1;
};

// Extracts the listed entries below targetDir (created when missing).
// Every relative path must pass SafeEntryPath, and no folder on the way
// below targetDir may be a symbolic link; otherwise ArchiveError is raised
// before anything is written. Link entries are refused the same way. Each
// file is written under a temporary name in its folder and renamed over the
// target only when complete, so an existing file is replaced whole or not
// at all, and a link at the target is replaced, never written through.
// The archive is opened once for all items. Before anything is written, an
// item larger than its limit is refused ("Soubor %2 archivu %1 je příliš
// velký (%3 bajtů, nejvýše %4).") and so is an archive whose items need more
// than the free space of the target folder ("Pro rozbalení archivu %1 není
// na disku dost místa: potřeba %2 bajtů, volných %3."); an entry that
// yields more bytes than it declared is refused as damaged while it streams.
// Raises ArchiveError (ArchiveCancelled when the progress cancels).
void ExtractZipEntries(const QString& zipPath, const QString& targetDir, const std::vector<ZipExtractItem>& items,
                       const ZipProgress& progress = {});

// How often this process has opened an archive for reading: once per call
// of the readers above, ExtractZipEntries included (once for all its items).
quint64 ZipReadOpenCount();

// Splits the complete archive zipPath into the parts of a standard split
// archive that zip tools join ("zip -s 0"): "<name>.z01", "<name>.z02", ...
// and, last, zipPath itself. The first part holds at most firstBlock bytes,
// every other one at most nextBlock bytes (each at least 64 kB); a header
// never spans two parts. Every part is written under a temporary name and
// the parts take their names only when all are complete; parts of an older
// split archive of the same name beyond the new count are removed. Answers
// the part files in order. An archive that already fits one part stays as
// it is. Raises ArchiveError (also for archives in the zip64 format).
QStringList SplitZip(const QString& zipPath, qint64 firstBlock, qint64 nextBlock);
// True when zipPath is the last part of a split archive.
bool IsSplitZip(const QString& zipPath);
// Joins the parts of the split archive whose last part is zipPath into the
// new single archive outPath. A missing part raises ArchiveError naming it.
void JoinSplitZip(const QString& zipPath, const QString& outPath);

}  // namespace pelorn::archive
