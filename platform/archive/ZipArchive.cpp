#include "platform/archive/ZipArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

namespace pelorn::archive {

ArchiveError::ArchiveError(const QString& message)
    : std::runtime_error(message.toStdString()), m_message(message)
{
}

namespace {

QString zipErrorText(zip_error_t* error)
{
    return QString::fromUtf8(zip_error_strerror(error));
}

QString archiveErrorText(zip_t* za)
{
    return QString::fromUtf8(zip_strerror(za));
}

struct ZipCloser {
    void operator()(zip_t* za) const
    {
        if (za)
            zip_discard(za);
    }
};
using ZipHandle = std::unique_ptr<zip_t, ZipCloser>;

ZipHandle openForReading(const QString& zipPath)
{
    int code = 0;
    const QByteArray path = QFile::encodeName(zipPath);
    zip_t* za = zip_open(path.constData(), ZIP_RDONLY, &code);
    if (!za) {
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        const QString text = zipErrorText(&error);
        zip_error_fini(&error);
        throw ArchiveError(QStringLiteral("Archiv %1 nelze otevřít: %2").arg(zipPath, text));
    }
    return ZipHandle(za);
}

}  // namespace

void WriteZip(const QString& zipPath, const std::vector<ZipSource>& sources, const ZipOptions& options)
{
    const QFileInfo target(zipPath);
    // The new archive is made under an exclusive temporary name in the target
    // folder, so the rename below stays on one file system.
    QTemporaryFile temp(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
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

    const int level = std::clamp(options.level, 0, 9);
    for (const ZipSource& source : sources) {
        const QFileInfo info(source.filePath);
        if (!info.isFile())
            throw ArchiveError(QStringLiteral("Soubor %1 nelze přidat do archivu: soubor neexistuje.").arg(source.filePath));
        zip_source_t* zs = zip_source_file(za.get(), QFile::encodeName(source.filePath).constData(), 0, -1);
        if (!zs)
            throw ArchiveError(QStringLiteral("Soubor %1 nelze přidat do archivu: %2").arg(source.filePath, archiveErrorText(za.get())));
        const QByteArray name = source.entryName.toUtf8();
        const zip_int64_t index = zip_file_add(za.get(), name.constData(), zs, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        if (index < 0) {
            zip_source_free(zs);
            throw ArchiveError(QStringLiteral("Soubor %1 nelze přidat do archivu: %2").arg(source.filePath, archiveErrorText(za.get())));
        }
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
    if (zip_close(za.get()) < 0)
        throw ArchiveError(QStringLiteral("Archiv %1 nelze zapsat: %2").arg(zipPath, archiveErrorText(za.get())));
    za.release();

    // libzip writes nothing for an archive without entries; an empty archive
    // is still a valid file for the callers.
    if (!QFileInfo::exists(tempPath)) {
        QFile empty(tempPath);
        static const char endRecord[22] = {'P', 'K', 5, 6};
        if (!empty.open(QIODevice::WriteOnly) || empty.write(endRecord, sizeof endRecord) != sizeof endRecord)
            throw ArchiveError(QStringLiteral("Archiv %1 nelze zapsat: %2").arg(zipPath, empty.errorString()));
    }
    if (::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(zipPath).constData()) != 0) {
        QFile::remove(tempPath);
        throw ArchiveError(QStringLiteral("Archiv %1 nelze zapsat: %2").arg(zipPath, QString::fromLocal8Bit(strerror(errno))));
    }
}

QStringList ZipEntryNames(const QString& zipPath)
{
    ZipHandle za = openForReading(zipPath);
    QStringList names;
    const zip_int64_t count = zip_get_num_entries(za.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i)
        names << QString::fromUtf8(zip_get_name(za.get(), zip_uint64_t(i), ZIP_FL_ENC_GUESS));
    return names;
}

QString ZipComment(const QString& zipPath)
{
    ZipHandle za = openForReading(zipPath);
    int length = 0;
    const char* comment = zip_get_archive_comment(za.get(), &length, ZIP_FL_ENC_GUESS);
    return comment ? QString::fromUtf8(comment, length) : QString();
}

QByteArray ReadZipEntry(const QString& zipPath, const QString& entryName)
{
    ZipHandle za = openForReading(zipPath);
    const QByteArray name = entryName.toUtf8();
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(za.get(), name.constData(), 0, &st) < 0)
        throw ArchiveError(QStringLiteral("Archiv %1 neobsahuje soubor %2.").arg(zipPath, entryName));
    zip_file_t* file = zip_fopen(za.get(), name.constData(), 0);
    if (!file)
        throw ArchiveError(QStringLiteral("Soubor %2 archivu %1 nelze číst: %3").arg(zipPath, entryName, archiveErrorText(za.get())));
    QByteArray data;
    data.resize(qsizetype(st.size));
    const zip_int64_t read = zip_fread(file, data.data(), st.size);
    zip_fclose(file);
    if (read < 0 || zip_uint64_t(read) != st.size)
        throw ArchiveError(QStringLiteral("Soubor %2 archivu %1 nelze číst.").arg(zipPath, entryName));
    return data;
}

}  // namespace pelorn::archive
