/*
 * Derives the report INI path anew on each call, so a change of CurrentUser takes effect at once,
 * unless the process-wide override is non-empty.
 */
#include "data/QReportsIni.h"

#include "data/QBoUser.h"
#include "data/QDataGlobals.h"

#include <QDir>
#include <QFileInfo>

namespace pelorn::data {

namespace {
QString& Override()
{
    static QString fileName;
    return fileName;
}
}  // namespace

QString ReportsIniFileName()
{
    if (!Override().isEmpty())
        return Override();
    const QString userIni = CurrentUser ? CurrentUser->GetIniFileName() : QStringLiteral("Pelorn.ini");
    const QFileInfo info(userIni);
    // Only the last suffix is dropped: "a.b.ini" gives "a.b.Reports.Ini".
    const QString name = info.completeBaseName() + QStringLiteral(".Reports.Ini");
    // A bare name stays bare, since path() reports "." for it too.
    return info.path() == QStringLiteral(".") && !userIni.contains(QLatin1Char('/')) ? name
                                                                                     : QDir(info.path()).filePath(name);
}

void SetReportsIniFileName(const QString& fileName) { Override() = fileName; }

}  // namespace pelorn::data
