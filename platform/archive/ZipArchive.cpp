/*
 * Writes, lists, reads and extracts zip archives through libzip, and splits an archive into parts
 * or joins the parts again by editing the zip records directly. Reading functions open the archive
 * anew on each call and throw ArchiveError on failure. Writing goes to temporary files that are
 * renamed to their final names once complete; joining instead writes straight to a new file.
 * Extraction checks the whole list of items before it writes. Splitting and joining mirror each
 * other: both move the local entries unchanged and recompute the part numbers and offsets held in
 * the central directory and the end record.
 */
#include "platform/archive/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>
#include <QTemporaryFile>

#include <zip.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace pelorn::archive {

// The text is kept twice: as UTF-8 bytes for what(), and as a QString for callers that show it.
ArchiveError::ArchiveError(const QString& message) : std::runtime_error(message.toStdString()), m_message(message) {}

namespace {

QString zipErrorText(zip_error_t* error) { return QString::fromUtf8(zip_error_strerror(error)); }

QString archiveErrorText(zip_t* za) { return QString::fromUtf8(zip_strerror(za)); }

// Closes by zip_discard, which drops pending changes, so a handle that goes out of scope during an
// exception writes nothing. WriteZip must therefore call zip_close itself.
struct ZipCloser {
    void operator()(zip_t* za) const
    {
        if (za)
            zip_discard(za);
    }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

std::atomic<quint64> g_readOpens{0};

ZipHandle openForReading(const QString& zipPath)
{
    // Counted before the open, so failed attempts are included. Relaxed order is enough because
    // the counter guards no other data.
    g_readOpens.fetch_add(1, std::memory_order_relaxed);
    int code = 0;
    const QByteArray path = QFile::encodeName(zipPath);
    zip_t* za = zip_open(path.constData(), ZIP_RDONLY, &code);
    if (!za) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        // The text is copied into a QString before zip_error_fini frees what the error structure
        // holds.
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        throw ArchiveError(QStringLiteral("Archiv %1 nelze otevřít: %2").arg(zipPath, text));
    }
    return ZipHandle(za);
}

}  // namespace

quint64 ZipReadOpenCount() { return g_readOpens.load(std::memory_order_relaxed); }

void WriteZip(const QString& zipPath, const std::vector<ZipSource>& sources, const ZipOptions& options,
              const ZipProgress& progress)
{
    const QFileInfo target(zipPath);
    // The new archive is made under an exclusive temporary name in the target
    // folder, so the rename below stays on one file system.
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    // Opening creates the file and so reserves the name; it is then closed, because libzip opens
    // the path itself. Until the rename succeeds, the destructor of temp removes the file when an
    // exception leaves the function.
    if (!temp.open())
        throw ArchiveError(QStringLiteral("Archiv %1 nelze vytvořit: %2").arg(zipPath, temp.errorString()));
    const QString tempPath = temp.fileName();
    temp.close();

    int code = 0;
    zip_t* raw = zip_open(QFile::encodeName(tempPath).constData(), ZIP_TRUNCATE, &code);
    if (!raw) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        throw ArchiveError(QStringLiteral("Archiv %1 nelze vytvořit: %2").arg(zipPath, text));
    }
    ZipHandle za(raw);

    // libzip reports and asks for cancellation while zip_close compresses.
    struct CallbackState {
        const ZipProgress* progress;
        bool cancelled = false;
    } state{&progress};
    // The callbacks are plain C function pointers and can capture nothing, so they reach the
    // caller's function through the address of state, which has to live until zip_close returns.
    if (progress) {
        zip_register_progress_callback_with_state(
            za.get(), 0.01,
            [](zip_t*, double done, void* ud) {
                // A false from the caller is remembered rather than acted on here; the cancel
                // callback below hands it to libzip. Once set, the flag is not cleared by a later
                // true.
                auto* st = static_cast<CallbackState*>(ud);
                if (!(*st->progress)(done))
                    st->cancelled = true;
            },
            nullptr, &state);
        zip_register_cancel_callback_with_state(
            za.get(), [](zip_t*, void* ud) { return static_cast<CallbackState*>(ud)->cancelled ? 1 : 0; }, nullptr,
            &state);
    }

    // Out-of-range levels are pulled in: 12 becomes 9, and -1 becomes 0, which stores without
    // compression.
    const int level = std::clamp(options.level, 0, 9);
    for (const ZipSource& source : sources) {
        const QFileInfo info(source.filePath);
        if (!info.isFile())
            throw ArchiveError(
                QStringLiteral("Soubor %1 nelze přidat do archivu: soubor neexistuje.").arg(source.filePath));
        // Only a reference to the file is registered here. Its data is read during zip_close, so
        // the source files must stay in place until then.
        zip_source_t* zs = zip_source_file(za.get(), QFile::encodeName(source.filePath).constData(), 0, -1);
        if (!zs)
            throw ArchiveError(QStringLiteral("Soubor %1 nelze přidat do archivu: %2")
                                   .arg(source.filePath, archiveErrorText(za.get())));
        const QByteArray name = source.entryName.toUtf8();
        // With ZIP_FL_OVERWRITE a later source of the same entry name replaces the earlier one
        // instead of failing. On success the archive owns zs; on failure it is still ours and has
        // to be freed.
        const zip_int64_t index = zip_file_add(za.get(), name.constData(), zs, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(zs);
            throw ArchiveError(QStringLiteral("Soubor %1 nelze přidat do archivu: %2")
                                   .arg(source.filePath, archiveErrorText(za.get())));
        }
        // Level 0 needs the store method explicitly, because libzip takes level 0 with deflate as
        // its default compression level.
        const zip_int32_t method = level == 0 ? ZIP_CM_STORE : ZIP_CM_DEFLATE;
        if (zip_set_file_compression(za.get(), zip_uint64_t(index), method, zip_uint32_t(level)) < 0)
            throw ArchiveError(QStringLiteral("Archiv %1: %2").arg(zipPath, archiveErrorText(za.get())));
        zip_file_set_mtime(za.get(), zip_uint64_t(index), time_t(info.lastModified().toSecsSinceEpoch()), 0);
    }
    if (!options.comment.isEmpty()) {
        const QByteArray comment = options.comment.toUtf8();
        if (zip_set_archive_comment(za.get(), comment.constData(), zip_uint16_t(comment.size())) < 0)
            throw ArchiveError(QStringLiteral("Archiv %1: %2").arg(zipPath, archiveErrorText(za.get())));
    }
    if (zip_close(za.get()) < 0) {
        // Cancelling also makes zip_close fail, so the flag decides which exception the caller
        // gets. After a failure za is still valid and ZipCloser discards it.
        if (state.cancelled)
            throw ArchiveCancelled(QStringLiteral("Zápis archivu %1 byl přerušen.").arg(zipPath));
        throw ArchiveError(QStringLiteral("Archiv %1 nelze zapsat: %2").arg(zipPath, archiveErrorText(za.get())));
    }
    // A successful zip_close has already freed the archive; keeping the pointer would free it a
    // second time.
    za.release();

    // libzip writes nothing for an archive without entries; an empty archive
    // is still a valid file for the callers.
    if (!QFileInfo::exists(tempPath)) {
        QFile empty(tempPath);
        // The four bytes given are followed by 18 zero bytes, which makes the 22 bytes of an end
        // record with no entries and no comment.
        static const char endRecord[22] = {'P', 'K', 5, 6};
        if (!empty.open(QIODevice::WriteOnly) || empty.write(endRecord, sizeof endRecord) != sizeof endRecord)
            throw ArchiveError(QStringLiteral("Archiv %1 nelze zapsat: %2").arg(zipPath, empty.errorString()));
    }
    // rename replaces an existing archive in one step, so a reader sees either the old file or the
    // complete new one.
    if (::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(zipPath).constData()) != 0) {
        QFile::remove(tempPath);
        throw ArchiveError(
            QStringLiteral("Archiv %1 nelze zapsat: %2").arg(zipPath, QString::fromLocal8Bit(strerror(errno))));
    }
}

QStringList ZipEntryNames(const QString& zipPath)
{
    ZipHandle za = openForReading(zipPath);
    QStringList names;
    // The names come in the archive's index order, folder entries included.
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i)
        names << QString::fromUtf8(zip_get_name(za.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS));
    return names;
}

QString ZipComment(const QString& zipPath)
{
    ZipHandle za = openForReading(zipPath);
    int length = 0;
    // The length is taken from libzip because the comment need not end with a zero byte. An
    // archive without a comment gives a null QString.
    const char* comment = zip_get_archive_comment(za.get(), &length, ZIP_FL_ENC_GUESS);
    return comment ? QString::fromUtf8(comment, length) : QString();
}

namespace {

// Builds the exception without throwing it, so that the throw stays visible at the caller's check.
ArchiveError TooLarge(const QString& zipPath, const QString& entryName, zip_uint64_t size, qint64 maxSize)
{
    return ArchiveError(QStringLiteral("Soubor %2 archivu %1 je příliš velký (%3 bajtů, nejvýše %4).")
                            .arg(zipPath, entryName)
                            .arg(size)
                            .arg(maxSize));
}

}  // namespace

QByteArray ReadZipEntry(const QString& zipPath, const QString& entryName, qint64 maxSize)
{
    ZipHandle za = openForReading(zipPath);
    const QByteArray name = entryName.toUtf8();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(za.get(), name.constData(), 0, &st) < 0)
        throw ArchiveError(QStringLiteral("Archiv %1 neobsahuje soubor %2.").arg(zipPath, entryName));
    // A negative maxSize means no limit. The test uses the declared size, so an oversized entry is
    // refused before it is unpacked.
    if (maxSize >= 0 && st.size > zip_uint64_t(maxSize))
        throw TooLarge(zipPath, entryName, st.size, maxSize);
    zip_file_t* file = zip_fopen(za.get(), name.constData(), 0);
    if (!file)
        throw ArchiveError(
            QStringLiteral("Soubor %2 archivu %1 nelze číst: %3").arg(zipPath, entryName, archiveErrorText(za.get())));
    // Read in blocks: the declared size is only a claim of the archive.
    QByteArray data;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (;;) {
        const zip_int64_t read = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()));
        // The declared size is the ceiling for the collected data, so an entry that unpacks to
        // more than it claims stops at the first surplus block. With 100000 declared bytes, full
        // blocks give 65536 and then 34464, and the next read must return 0.
        if (read < 0 || zip_uint64_t(data.size()) + zip_uint64_t(read) > st.size) {
            zip_fclose(file);
            throw ArchiveError(QStringLiteral("Soubor %2 archivu %1 nelze číst.").arg(zipPath, entryName));
        }
        if (read == 0)
            break;
        data.append(buffer.constData(), qsizetype(read));
    }
    zip_fclose(file);
    // Too little data is an error as well, so the caller gets exactly the declared number of bytes
    // or an exception.
    if (zip_uint64_t(data.size()) != st.size)
        throw ArchiveError(QStringLiteral("Soubor %2 archivu %1 nelze číst.").arg(zipPath, entryName));
    return data;
}

std::vector<ZipEntryInfo> ZipEntries(const QString& zipPath)
{
    ZipHandle za = openForReading(zipPath);
    std::vector<ZipEntryInfo> entries;
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    // libzip returns -1 for a null archive; the lower bound keeps a negative count from becoming a
    // huge reservation.
    entries.reserve(size_t(std::max<zip_int64_t>(count, 0)));
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS, &st) < 0)
            throw ArchiveError(QStringLiteral("Archiv %1 nelze číst: %2").arg(zipPath, archiveErrorText(za.get())));
        ZipEntryInfo info;
        info.name = QString::fromUtf8(st.name);
        info.size = (st.valid & ZIP_STAT_SIZE) ? qint64(st.size) : 0;
        // Zip has no separate folder flag that is set reliably; a trailing separator marks a
        // folder. The backslash covers archives whose names use Windows separators.
        info.isDir = info.name.endsWith(QLatin1Char('/')) || info.name.endsWith(QLatin1Char('\\'));
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // For entries made on Unix the upper 16 bits of the attributes hold the file mode. For
        // 0xA1FF0000 the shift gives 0xA1FF, and the type mask leaves 0xA000, which is S_IFLNK. On
        // other systems these bits mean something else, hence the test of the system.
        if (zip_file_get_external_attributes(za.get(), zip_uint64_t(i), 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX)
            info.isLink = ((attributes >> 16) & S_IFMT) == S_IFLNK;
        entries.push_back(info);
    }
    return entries;
}

// Turns an entry name into a clean relative path with forward slashes, or into an empty string
// when it must not be used. "a\.\b//c.txt" becomes "a/b/c.txt". A name made up only of dots and
// slashes such as "./" also ends up empty, so callers treat empty as refused.
QString SafeEntryPath(const QString& entryName)
{
    QString name = entryName;
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (name.startsWith(QLatin1Char('/')))
        return {};
    // A drive letter ("C:" or "C:/...") belongs to another system's absolute path.
    if (name.size() >= 2 && name.at(1) == QLatin1Char(':') && name.at(0).isLetter())
        return {};
    QStringList parts;
    for (const QString& part : name.split(QLatin1Char('/'))) {
        if (part.isEmpty() || part == QLatin1String("."))
            continue;
        // A ".." is refused even where the path would stay inside, as in "a/../b", so no part has
        // to be resolved. A zero character would cut the path short in the system calls that take
        // C strings.
        if (part == QLatin1String("..") || part.contains(QChar(0)))
            return {};
        parts.append(part);
    }
    return parts.join(QLatin1Char('/'));
}

namespace {

bool isLinkPath(const QString& path)
{
    // lstat looks at the link itself, where stat would follow it. A path that does not exist
    // counts as no link.
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Creates the folders of relative below root; raises when one on the way is a link.
void makeFoldersBelow(const QString& root, const QString& relativeFolder, const QString& zipPath)
{
    QString path = root;
    for (const QString& part : relativeFolder.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        path += QLatin1Char('/') + part;
        // The link test has to come before isDir, which follows links and would accept a link to a
        // folder outside root. It is repeated at each level because one link anywhere on the way
        // redirects the levels below it.
        if (isLinkPath(path))
            throw ArchiveError(QStringLiteral("Archiv %1: cesta %2 vede přes symbolický odkaz, soubory do ní nelze "
                                              "rozbalit.")
                                   .arg(zipPath, path));
        if (!QFileInfo(path).isDir() && !QDir().mkdir(path))
            throw ArchiveError(QStringLiteral("Archiv %1: složku %2 nelze vytvořit.").arg(zipPath, path));
    }
}

}  // namespace

void ExtractZipEntries(const QString& zipPath, const QString& targetDir, const std::vector<ZipExtractItem>& items,
                       const ZipProgress& progress)
{
    // Works in two passes over one open handle: the first resolves each item to an index, a clean
    // path and a size, the second unpacks. Files already renamed into place stay there when a
    // later one fails or the user cancels.
    ZipHandle za = openForReading(zipPath);
    // Every item is checked before the first byte is written.
    struct Planned {
        // The position in the archive found while checking; the second pass opens by it, so the
        // entry unpacked is the very one that was checked, even if names repeat.
        zip_uint64_t index;
        QString relative;
        // The size declared by the archive, used for the total and as the exact length that the
        // unpacked data must have.
        zip_uint64_t size;
    };
    std::vector<Planned> plan;
    plan.reserve(items.size());
    zip_uint64_t total = 0;
    for (const ZipExtractItem& item : items) {
        // The path comes from the item, not from the entry name, so a caller may store an entry
        // under another name; it is checked here all the same.
        const QString relative = SafeEntryPath(item.relativePath);
        if (relative.isEmpty() || relative != SafeEntryPath(relative))
            throw ArchiveError(QStringLiteral("Archiv %1: soubor %2 by se rozbalil mimo cílovou složku; archiv nebude "
                                              "rozbalen.")
                                   .arg(zipPath, item.entryName));
        const QByteArray name = item.entryName.toUtf8();
        const zip_int64_t index = zip_name_locate(za.get(), name.constData(), ZIP_FL_ENC_GUESS);
        if (index < 0)
            throw ArchiveError(QStringLiteral("Archiv %1 neobsahuje soubor %2.").arg(zipPath, item.entryName));
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // Same mode test as in ZipEntries. One link among the items refuses the whole extraction,
        // at a point where nothing has been written.
        if (zip_file_get_external_attributes(za.get(), zip_uint64_t(index), 0, &system, &attributes) == 0 &&
            system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK)
            throw ArchiveError(QStringLiteral("Archiv %1: soubor %2 je symbolický odkaz; archiv nebude rozbalen.")
                                   .arg(zipPath, item.entryName));
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(za.get(), zip_uint64_t(index), 0, &st) < 0)
            throw ArchiveError(QStringLiteral("Archiv %1 nelze číst: %2").arg(zipPath, archiveErrorText(za.get())));
        if (item.maxSize >= 0 && st.size > zip_uint64_t(item.maxSize))
            throw TooLarge(zipPath, item.entryName, st.size, item.maxSize);
        plan.push_back({zip_uint64_t(index), relative, st.size});
        total += st.size;
    }
    if (!QDir().mkpath(targetDir))
        throw ArchiveError(QStringLiteral("Archiv %1: složku %2 nelze vytvořit.").arg(zipPath, targetDir));
    // Made absolute and clean after the folder exists, so that later paths are built by simply
    // appending to it.
    const QString root = QDir::cleanPath(QFileInfo(targetDir).absoluteFilePath());
    // The declared sizes must fit the disk before the first byte is written.
    const QStorageInfo storage(root);
    if (storage.isValid() && storage.bytesAvailable() >= 0 && total > zip_uint64_t(storage.bytesAvailable()))
        throw ArchiveError(QStringLiteral("Pro rozbalení archivu %1 není na disku dost místa: potřeba %2 bajtů, "
                                          "volných %3.")
                               .arg(zipPath)
                               .arg(total)
                               .arg(storage.bytesAvailable()));

    zip_uint64_t done = 0;
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    for (const Planned& p : plan) {
        const qsizetype slash = p.relative.lastIndexOf(QLatin1Char('/'));
        const QString folder = slash < 0 ? QString() : p.relative.left(slash);
        // Done for each file just before it is written, so links created by then on the way are
        // noticed too.
        makeFoldersBelow(root, folder, zipPath);
        const QString target = root + QLatin1Char('/') + p.relative;
        // isDir follows links, so a link to a folder is let through here: the rename below
        // replaces the link itself and does not write to where it points.
        if (QFileInfo(target).isDir() && !isLinkPath(target))
            throw ArchiveError(QStringLiteral("Archiv %1: soubor %2 nelze zapsat, je to složka.").arg(zipPath, target));

        // The temporary file lies in the folder of the target, so the rename stays on one file
        // system. On any exception before the rename its destructor removes it, and an existing
        // target keeps its old content.
        QTemporaryFile out(QFileInfo(target).absolutePath() + QStringLiteral("/.rozbaleni.XXXXXX"));
        if (!out.open())
            throw ArchiveError(QStringLiteral("Soubor %1 nelze vytvořit: %2").arg(target, out.errorString()));
        zip_file_t* file = zip_fopen_index(za.get(), p.index, 0);
        if (!file)
            throw ArchiveError(QStringLiteral("Soubor %2 archivu %1 nelze číst: %3")
                                   .arg(zipPath, p.relative, archiveErrorText(za.get())));
        zip_uint64_t written = 0;
        for (;;) {
            const zip_int64_t read = zip_fread(file, buffer.data(), zip_uint64_t(buffer.size()));
            if (read < 0) {
                zip_fclose(file);
                throw ArchiveError(QStringLiteral("Soubor %2 archivu %1 je poškozen.").arg(zipPath, p.relative));
            }
            if (read == 0)
                break;
            // Checked before the write, so surplus data never reaches the disk and the space check
            // above keeps its meaning.
            if (written + zip_uint64_t(read) > p.size) {
                zip_fclose(file);
                throw ArchiveError(QStringLiteral("Soubor %2 archivu %1 je poškozen.").arg(zipPath, p.relative));
            }
            if (out.write(buffer.constData(), read) != read) {
                zip_fclose(file);
                throw ArchiveError(QStringLiteral("Soubor %1 nelze zapsat: %2").arg(target, out.errorString()));
            }
            written += zip_uint64_t(read);
            done += zip_uint64_t(read);
            // Called after each block with the share of all items together: with a total of 200000
            // bytes the first full block reports about 0.33. The test of total avoids a division
            // by zero when the items are all empty.
            if (progress && total > 0 && !progress(double(done) / double(total))) {
                zip_fclose(file);
                throw ArchiveCancelled(QStringLiteral("Rozbalování archivu %1 bylo přerušeno.").arg(zipPath));
            }
        }
        zip_fclose(file);
        // A short entry is caught here, after the loop has already excluded a long one.
        if (written != p.size)
            throw ArchiveError(QStringLiteral("Soubor %2 archivu %1 je poškozen.").arg(zipPath, p.relative));
        // flush hands Qt's buffer to the system and fsync puts it on the disk. Doing both before
        // the rename keeps a crash from leaving the final name on an incomplete file.
        if (!out.flush() || ::fsync(out.handle()) != 0)
            throw ArchiveError(QStringLiteral("Soubor %1 nelze zapsat: %2").arg(target, out.errorString()));
        // QTemporaryFile creates files for the owner alone; an extracted file should be readable
        // like an ordinary one (0644).
        out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                           QFileDevice::ReadOther);
        out.close();
        if (::rename(QFile::encodeName(out.fileName()).constData(), QFile::encodeName(target).constData()) != 0)
            throw ArchiveError(
                QStringLiteral("Soubor %1 nelze zapsat: %2").arg(target, QString::fromLocal8Bit(strerror(errno))));
        // Switched off only after a successful rename, since until then the destructor has to
        // clean up the temporary file.
        out.setAutoRemove(false);
    }
    // The end is reported even when nothing was unpacked. The answer is ignored, as there is
    // nothing left to cancel.
    if (progress)
        progress(1.0);
}

}  // namespace pelorn::archive

namespace pelorn::archive {

namespace {

// Zip stores numbers with the low byte first: 0x34 0x12 reads as 0x1234. The quint8 casts prevent
// sign extension of bytes above 0x7f. The caller must make sure that both bytes exist.
quint16 Get16(const QByteArray& b, qsizetype at) { return quint16(quint8(b[at])) | quint16(quint8(b[at + 1])) << 8; }

quint32 Get32(const QByteArray& b, qsizetype at) { return quint32(Get16(b, at)) | quint32(Get16(b, at + 2)) << 16; }

void Put16(QByteArray& b, qsizetype at, quint16 v)
{
    b[at] = char(v & 0xff);
    b[at + 1] = char(v >> 8);
}

void Put32(QByteArray& b, qsizetype at, quint32 v)
{
    Put16(b, at, quint16(v & 0xffff));
    Put16(b, at + 2, quint16(v >> 16));
}

// The parts being written: a new part starts when the current one is full,
// or early when a record that may not span parts does not fit.
class PartWriter {
public:
    // The first part is opened at once, so disk() and parts().back() are valid from the start.
    PartWriter(const QString& zipPath, qint64 first, qint64 next) : m_zipPath(zipPath), m_first(first), m_next(next)
    {
        open();
    }
    // Zip counts parts from 0, while PartName counts from 1: disk 0 is the file ".z01".
    int disk() const { return int(m_parts.size()) - 1; }
    // The place of the next byte within the current part. After a write that filled the part
    // exactly it points past its end, so keepTogether has to be called before a record's position
    // is taken.
    qint64 offset() const { return m_used; }
    // Keeps a record of this many bytes in one part.
    void keepTogether(qint64 bytes)
    {
        if (bytes > capacity())
            throw ArchiveError(
                QStringLiteral("Archiv %1: velikost části je menší než jeden záznam archivu.").arg(m_zipPath));
        // A record that fills the part exactly still fits. With a capacity of 65536 and 65500
        // bytes used, a record of 46 bytes would end at 65546 and so starts a new part, leaving
        // the old one shorter.
        if (m_used + bytes > capacity())
            open();
    }
    void write(const char* data, qint64 bytes)
    {
        while (bytes > 0) {
            // A new part is opened only when there are more bytes to write, so data ending exactly
            // on a boundary leaves no empty part behind.
            if (m_used == capacity())
                open();
            const qint64 n = std::min(bytes, capacity() - m_used);
            if (m_parts.back()->write(data, n) != n)
                throw ArchiveError(
                    QStringLiteral("Archiv %1 nelze zapsat: %2").arg(m_zipPath, m_parts.back()->errorString()));
            m_used += n;
            data += n;
            bytes -= n;
        }
    }
    void write(const QByteArray& b) { write(b.constData(), b.size()); }
    std::vector<std::unique_ptr<QTemporaryFile>>& parts() { return m_parts; }

private:
    // Depends on how many parts exist, so it changes from the first to the next size as soon as
    // the second part is opened.
    qint64 capacity() const { return m_parts.size() <= 1 ? m_first : m_next; }
    void open()
    {
        // Earlier parts stay open in m_parts, in part order. If splitting fails, destroying the
        // vector removes the temporary files.
        auto part = std::make_unique<QTemporaryFile>(QFileInfo(m_zipPath).absolutePath() + QStringLiteral("/.") +
                                                     QFileInfo(m_zipPath).fileName() + QStringLiteral(".XXXXXX"));
        if (!part->open())
            throw ArchiveError(QStringLiteral("Archiv %1 nelze vytvořit: %2").arg(m_zipPath, part->errorString()));
        m_parts.push_back(std::move(part));
        m_used = 0;
    }

    QString m_zipPath;
    qint64 m_first;
    qint64 m_next;
    qint64 m_used = 0;
    std::vector<std::unique_ptr<QTemporaryFile>> m_parts;
};

QString PartName(const QString& zipPath, int number)
{
    // completeBaseName drops just the last suffix: part 1 of "a.b.zip" is "a.b.z01", and part 12
    // is "a.b.z12".
    const QFileInfo info(zipPath);
    return info.absolutePath() + QLatin1Char('/') + info.completeBaseName() +
           QStringLiteral(".z%1").arg(number, 2, 10, QLatin1Char('0'));
}

}  // namespace

// Returns the names in part order, with zipPath itself as the last part. An archive that fits into
// firstBlock is left as it is.
QStringList SplitZip(const QString& zipPath, qint64 firstBlock, qint64 nextBlock)
{
    constexpr qint64 kMinPart = 64 * 1024;
    // Smaller requests are raised: 10000 becomes 65536.
    firstBlock = std::max(firstBlock, kMinPart);
    nextBlock = std::max(nextBlock, kMinPart);
    QFile in(zipPath);
    if (!in.open(QIODevice::ReadOnly))
        throw ArchiveError(QStringLiteral("Archiv %1 nelze otevřít: %2").arg(zipPath, in.errorString()));
    const qint64 size = in.size();
    if (size <= firstBlock)
        return {zipPath};

    // The end record: its signature searched back over the longest comment.
    const qint64 tailSize = std::min<qint64>(size, 22 + 65535);
    in.seek(size - tailSize);
    const QByteArray tail = in.read(tailSize);
    qsizetype eocd = -1;
    // The signature may also occur by chance inside the comment, so the record must in addition
    // end, with its comment length, exactly at the end of the file.
    for (qsizetype i = tail.size() - 22; i >= 0; --i)
        if (Get32(tail, i) == 0x06054b50u && i + 22 + Get16(tail, i + 20) == tail.size()) {
            eocd = i;
            break;
        }
    if (eocd < 0)
        throw ArchiveError(QStringLiteral("Archiv %1 nemá platný konec.").arg(zipPath));
    const QByteArray end = tail.mid(eocd);
    const quint16 entries = Get16(end, 10);
    const quint32 cdSize = Get32(end, 12);
    const quint32 cdOffset = Get32(end, 16);
    // Non-zero disk numbers mean an archive already split; the all-ones values are zip64's sign
    // that the real number is kept elsewhere. The sum is made in 64 bits, so it cannot wrap.
    if (Get16(end, 4) != 0 || Get16(end, 6) != 0 || cdOffset == 0xffffffffu || entries == 0xffff ||
        qint64(cdOffset) + cdSize > size)
        throw ArchiveError(
            QStringLiteral("Archiv %1 nelze rozdělit (formát zip64 nebo již rozdělený archiv).").arg(zipPath));
    in.seek(cdOffset);
    const QByteArray cd = in.read(cdSize);

    // The entries in the order of their local headers.
    struct Entry {
        qsizetype cdAt;
        quint32 localOffset;
    };
    std::vector<Entry> list;
    for (qsizetype at = 0; at < cd.size();) {
        if (at + 46 > cd.size() || Get32(cd, at) != 0x02014b50u)
            throw ArchiveError(QStringLiteral("Archiv %1 má poškozený obsah.").arg(zipPath));
        list.push_back({at, Get32(cd, at + 42)});
        // A directory header is 46 fixed bytes followed by name, extra field and comment; with an
        // 8-byte name and nothing else the next one starts 54 bytes further.
        at += 46 + Get16(cd, at + 28) + Get16(cd, at + 30) + Get16(cd, at + 32);
    }
    // Indexes are sorted instead of the list, because the directory is later written in its own
    // original order.
    std::vector<size_t> order(list.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return list[a].localOffset < list[b].localOffset; });

    PartWriter out(zipPath, firstBlock, nextBlock);
    out.write(QByteArray("PK\x07\x08", 4));  // the split archive's marker
    // Only numbers of fixed width are changed in the copy, so the positions in cdAt hold for both.
    QByteArray newCd = cd;
    QByteArray buffer;
    for (size_t k = 0; k < order.size(); ++k) {
        const Entry& e = list[order[k]];
        // An entry is taken to reach up to the next local header, or the directory for the last
        // one. Headers at 0 and 1500 with the directory at 4000 give 1500 and 2500 bytes, and a
        // data descriptor after the data is copied along without being parsed.
        const quint32 next = k + 1 < order.size() ? list[order[k + 1]].localOffset : cdOffset;
        in.seek(e.localOffset);
        const QByteArray header = in.read(30);
        if (header.size() != 30 || Get32(header, 0) != 0x04034b50u)
            throw ArchiveError(QStringLiteral("Archiv %1 má poškozený obsah.").arg(zipPath));
        const qint64 headerSize = 30 + Get16(header, 26) + Get16(header, 28);
        // Only the local header must stay whole; the compressed data may run across parts. The
        // call may open a new part, so it has to precede disk() and offset() below.
        out.keepTogether(headerSize);
        Put16(newCd, e.cdAt + 34, quint16(out.disk()));
        Put32(newCd, e.cdAt + 42, quint32(out.offset()));
        in.seek(e.localOffset);
        for (qint64 left = qint64(next) - e.localOffset; left > 0;) {
            buffer = in.read(std::min<qint64>(left, 1 << 20));
            if (buffer.isEmpty())
                throw ArchiveError(QStringLiteral("Archiv %1 nelze číst.").arg(zipPath));
            out.write(buffer);
            left -= buffer.size();
        }
    }
    // The directory, one header never across two parts, then the end record whole in the last part.
    int cdDisk = -1;
    quint32 cdStart = 0;
    std::vector<int> cdDisks;
    for (const Entry& e : list) {
        const qint64 length = 46 + Get16(newCd, e.cdAt + 28) + Get16(newCd, e.cdAt + 30) + Get16(newCd, e.cdAt + 32);
        out.keepTogether(length);
        // Taken after keepTogether for the first header, since that call may have moved the
        // directory's start to a new part.
        if (cdDisk < 0) {
            cdDisk = out.disk();
            cdStart = quint32(out.offset());
        }
        cdDisks.push_back(out.disk());
        out.write(newCd.constData() + e.cdAt, length);
    }
    QByteArray newEnd = end;
    out.keepTogether(newEnd.size());
    const int lastDisk = out.disk();
    // Without any entries the directory is empty and is said to start where the end record does.
    if (cdDisk < 0) {
        cdDisk = lastDisk;
        cdStart = quint32(out.offset());
    }
    // The end record holds the number of headers in its own part beside the total. For headers on
    // disks 1, 1, 2, 2, 2 with the end record on disk 2 this is 3. The total and the directory
    // size stay as they were.
    const auto onLastDisk = std::count(cdDisks.begin(), cdDisks.end(), lastDisk);
    Put16(newEnd, 4, quint16(lastDisk));
    Put16(newEnd, 6, quint16(cdDisk));
    Put16(newEnd, 8, quint16(onLastDisk));
    Put32(newEnd, 16, cdStart);
    out.write(newEnd);

    // Every part complete: they take their names.
    std::vector<std::unique_ptr<QTemporaryFile>>& parts = out.parts();
    QStringList names;
    for (size_t i = 0; i + 1 < parts.size(); ++i)
        names << PartName(zipPath, int(i) + 1);
    names << zipPath;
    in.close();
    // All parts are flushed before any is renamed, so a full disk shows up while the original
    // archive is still untouched.
    for (size_t i = 0; i < parts.size(); ++i) {
        if (!parts[i]->flush())
            throw ArchiveError(QStringLiteral("Archiv %1 nelze zapsat: %2").arg(zipPath, parts[i]->errorString()));
        parts[i]->close();
    }
    // zipPath is the last name, so the original is replaced only after the other parts are in
    // place.
    for (size_t i = 0; i < parts.size(); ++i) {
        if (::rename(QFile::encodeName(parts[i]->fileName()).constData(),
                     QFile::encodeName(names[qsizetype(i)]).constData()) != 0)
            throw ArchiveError(QStringLiteral("Archiv %1 nelze zapsat: %2")
                                   .arg(names[qsizetype(i)], QString::fromLocal8Bit(strerror(errno))));
        parts[i]->setAutoRemove(false);
        QFile(names[qsizetype(i)])
            .setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                            QFileDevice::ReadOther);
    }
    // Removes parts left by an earlier, longer split: with three parts now, ".z01" and ".z02" are
    // in use and the search starts at ".z03", ending at the first gap.
    for (int n = int(parts.size());; ++n) {
        const QString stale = PartName(zipPath, n);
        if (!QFileInfo::exists(stale))
            break;
        QFile::remove(stale);
    }
    return names;
}

namespace {

// The end record of an archive file: its bytes and where it starts.
QByteArray EndRecord(QFile& in, qint64* at)
{
    const qint64 size = in.size();
    // For a file of 100000 bytes the tail starts at 34443; an end record without comment is found
    // at 65535 in it, which gives 99978, 22 bytes before the end.
    const qint64 tailSize = std::min<qint64>(size, 22 + 65535);
    in.seek(size - tailSize);
    const QByteArray tail = in.read(tailSize);
    for (qsizetype i = tail.size() - 22; i >= 0; --i)
        if (Get32(tail, i) == 0x06054b50u && i + 22 + Get16(tail, i + 20) == tail.size()) {
            *at = size - tailSize + i;
            return tail.mid(i);
        }
    // Empty means no end record, also for files shorter than 22 bytes; *at is then left unchanged.
    return {};
}

}  // namespace

bool IsSplitZip(const QString& zipPath)
{
    QFile in(zipPath);
    if (!in.open(QIODevice::ReadOnly))
        return false;
    qint64 at = 0;
    const QByteArray end = EndRecord(in, &at);
    // The end record lies in the last part, so zipPath must name that one. A file that cannot be
    // opened or has no end record counts as not split.
    return !end.isEmpty() && Get16(end, 4) != 0;
}

void JoinSplitZip(const QString& zipPath, const QString& outPath)
{
    QFile last(zipPath);
    if (!last.open(QIODevice::ReadOnly))
        throw ArchiveError(QStringLiteral("Archiv %1 nelze otevřít: %2").arg(zipPath, last.errorString()));
    qint64 endAt = 0;
    QByteArray end = EndRecord(last, &endAt);
    if (end.isEmpty())
        throw ArchiveError(QStringLiteral("Archiv %1 nemá platný konec.").arg(zipPath));
    const int lastDisk = Get16(end, 4);
    const int cdDisk = Get16(end, 6);
    // cdDisk is later used as an index into starts, which has lastDisk + 1 elements.
    if (cdDisk > lastDisk)
        throw ArchiveError(QStringLiteral("Archiv %1 má poškozený obsah.").arg(zipPath));
    QStringList parts;
    for (int i = 1; i <= lastDisk; ++i)
        parts << PartName(zipPath, i);
    parts << zipPath;
    // Where each part begins in the joined archive (the marker of the first one left out).
    std::vector<qint64> starts;
    qint64 total = 0;
    for (int i = 0; i < parts.size(); ++i) {
        const QFileInfo info(parts[i]);
        if (!info.isFile())
            throw ArchiveError(QStringLiteral("Část %1 děleného archivu chybí.").arg(parts[i]));
        // Parts of 65536 and 65536 bytes, with the end record at 1000 in the third, start at -4,
        // 65532 and 131068. The -4 makes offset 4 in the first part, just behind the marker,
        // position 0 in the result.
        starts.push_back(total - (i == 0 ? 4 : 0));
        total += (i + 1 == parts.size() ? endAt : info.size()) - (i == 0 ? 4 : 0);
    }
    QFile out(outPath);
    // NewOnly makes the call fail when outPath already exists, so no file is overwritten.
    if (!out.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        throw ArchiveError(QStringLiteral("Soubor %1 nelze vytvořit: %2").arg(outPath, out.errorString()));
    // The local entries as they are; the directory is read and rewritten.
    QByteArray directory;
    qint64 cdAbsolute = starts[size_t(cdDisk)] + Get32(end, 16);
    for (int i = 0; i < parts.size(); ++i) {
        QFile in(parts[i]);
        if (!in.open(QIODevice::ReadOnly))
            throw ArchiveError(QStringLiteral("Část %1 děleného archivu nelze číst.").arg(parts[i]));
        qint64 from = i == 0 ? 4 : 0;
        if (i == 0 && in.read(4) != QByteArray("PK\x07\x08", 4))
            throw ArchiveError(QStringLiteral("Archiv %1 není dělený archiv.").arg(zipPath));
        // The last part is read up to its end record, which is written anew at the end.
        const qint64 partEnd = i + 1 == parts.size() ? endAt : in.size();
        in.seek(from);
        for (qint64 pos = from; pos < partEnd;) {
            const QByteArray chunk = in.read(std::min<qint64>(partEnd - pos, 1 << 20));
            if (chunk.isEmpty())
                throw ArchiveError(QStringLiteral("Část %1 děleného archivu nelze číst.").arg(parts[i]));
            const qint64 absolute = starts[size_t(i)] + pos;
            // Bytes before the directory go out; the directory is collected.
            const qint64 beforeCd = std::clamp<qint64>(cdAbsolute - absolute, 0, chunk.size());
            if (beforeCd > 0 && out.write(chunk.constData(), beforeCd) != beforeCd)
                throw ArchiveError(QStringLiteral("Soubor %1 nelze zapsat: %2").arg(outPath, out.errorString()));
            // With the directory at 1000, a chunk of 300 bytes at 900 sends 100 bytes out and adds
            // 200 here. The directory may cross parts, so it is gathered whole before its headers
            // are read.
            directory.append(chunk.mid(beforeCd));
            pos += chunk.size();
        }
    }
    const quint16 entries = Get16(end, 10);
    qsizetype at = 0;
    for (int n = 0; n < entries; ++n) {
        if (at + 46 > directory.size() || Get32(directory, at) != 0x02014b50u)
            throw ArchiveError(QStringLiteral("Archiv %1 má poškozený obsah.").arg(zipPath));
        const int disk = Get16(directory, at + 34);
        // Guards the index into starts on the next step against a part number that does not exist.
        if (disk > lastDisk)
            throw ArchiveError(QStringLiteral("Archiv %1 má poškozený obsah.").arg(zipPath));
        // The offset within a part becomes one within the whole file: disk 1, offset 500, with the
        // starts above gives 66032.
        Put32(directory, at + 42, quint32(starts[size_t(disk)] + Get32(directory, at + 42)));
        Put16(directory, at + 34, 0);
        at += 46 + Get16(directory, at + 28) + Get16(directory, at + 30) + Get16(directory, at + 32);
    }
    // Drops whatever followed the last counted header, so the size stored below matches the
    // headers.
    directory.truncate(at);
    Put16(end, 4, 0);
    Put16(end, 6, 0);
    Put16(end, 8, entries);
    Put32(end, 12, quint32(directory.size()));
    // Has to be read before the directory is written, while the position is still the directory's
    // start.
    Put32(end, 16, quint32(out.pos()));
    // The flush belongs to the test because a write may only have filled the buffer, and a full
    // disk would show up there.
    if (out.write(directory) != directory.size() || out.write(end) != end.size() || !out.flush())
        throw ArchiveError(QStringLiteral("Soubor %1 nelze zapsat: %2").arg(outPath, out.errorString()));
}

}  // namespace pelorn::archive
