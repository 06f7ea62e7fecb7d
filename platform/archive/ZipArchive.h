#pragma once

#include <QString>
#include <QStringList>

#include <stdexcept>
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

struct ZipOptions {
    int level = 9;        // deflate level 0..9 (0 stores)
    QString comment;      // archive comment
};

// Writes a zip archive of the given files. The archive is written to a new
// temporary file beside zipPath and renamed over zipPath only when complete,
// so an existing archive survives any failure. Raises ArchiveError.
void WriteZip(const QString& zipPath, const std::vector<ZipSource>& sources, const ZipOptions& options = {});

// Names of the entries of an archive, in archive order. Raises ArchiveError.
QStringList ZipEntryNames(const QString& zipPath);
// The archive comment. Raises ArchiveError.
QString ZipComment(const QString& zipPath);
// The content of one entry. Raises ArchiveError when it is missing.
QByteArray ReadZipEntry(const QString& zipPath, const QString& entryName);

}  // namespace pelorn::archive
