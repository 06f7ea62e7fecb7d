/*
 * Maps storage parts to database file paths, maps module folders to parts, and finds paths whose
 * spelling differs from the disk in case. The first two work on names alone; only the path search
 * looks at the file system.
 */
#include "platform/db/Storage.h"

#include <QDir>
#include <QFileInfo>

namespace pelorn::db {

// Joins names without checking that the file exists: root "/data/x" with CompanyShared gives
// "/data/x/Pelorn-S.db". A value outside the enumeration gives an empty string.
QString storageFile(StoragePart part, const QString& root)
{
    const QDir dir(root);
    switch (part) {
        case StoragePart::ProgramLocal:
            return dir.filePath(QLatin1String(kProgramLocalFile));
        case StoragePart::ProgramShared:
            return dir.filePath(QLatin1String(kProgramSharedFile));
        case StoragePart::CompanyLocal:
            return dir.filePath(QLatin1String(kCompanyLocalFile));
        case StoragePart::CompanyShared:
            return dir.filePath(QLatin1String(kCompanySharedFile));
    }
    return {};
}

// On false, *part keeps its earlier value; the pointer must not be null. "cdata" with "s" gives
// CompanyShared.
bool storagePartOf(const QString& moduleFolder, const QString& partLetter, StoragePart* part)
{
    const QString folder = moduleFolder.toUpper();
    const QString letter = partLetter.toUpper();
    if (letter != QLatin1String("L") && letter != QLatin1String("S"))
        return false;
    const bool local = letter == QLatin1String("L");
    if (folder == QLatin1String("GDATA")) {
        *part = local ? StoragePart::ProgramLocal : StoragePart::ProgramShared;
        return true;
    }
    static const QStringList modules = {QStringLiteral("LDATA"), QStringLiteral("CDATA"), QStringLiteral("KDATA"),
                                        QStringLiteral("JDATA"), QStringLiteral("SDATA"), QStringLiteral("MDATA")};
    if (!modules.contains(folder))
        return false;
    *part = local ? StoragePart::CompanyLocal : StoragePart::CompanyShared;
    return true;
}

QString findPathIgnoringCase(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QString clean = QDir::cleanPath(path);
    if (QFileInfo::exists(clean))
        return clean;
    const bool absolute = clean.startsWith(QLatin1Char('/'));
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // The walk needs a folder to list from the start, so a relative path begins at "."; the "./"
    // this adds is removed at the end.
    QString current = absolute ? QStringLiteral("/") : QStringLiteral(".");
    for (const QString& part : parts) {
        const QDir dir(current);
        QString next = dir.filePath(part);
        if (!QFileInfo::exists(next)) {
            const QStringList entries =
                dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
            QString match;
            int found = 0;
            for (const QString& e : entries)
                if (e.compare(part, Qt::CaseInsensitive) == 0) {
                    match = e;
                    ++found;
                }
            // Neither no match nor several can be resolved: "data" beside "Data" and "DATA" gives
            // an empty result.
            if (found != 1)
                return {};
            next = dir.filePath(match);
        }
        current = next;
    }
    if (!absolute && current.startsWith(QLatin1String("./")))
        current = current.mid(2);
    return current;
}

}  // namespace pelorn::db
