#include "data/QDbFirma.h"

#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "foundation/FFileUtils.h"

#include <QDir>
#include <QStandardPaths>

namespace pelorn::data {

namespace {

QString g_programDir;
QString g_installDir;
QString g_openFirmaTemplatesDir;
QString g_workLogFile;

// Left + "/" + right, with no doubled separator and nothing added to an empty left.
QString Join(const QString& left, const QString& right)
{
    QString l = left;
    while (l.size() > 1 && l.endsWith(QLatin1Char('/')))
        l.chop(1);
    return AddBackslash(l) + right;
}

QString StripTrailingSeparator(QString dir)
{
    while (dir.size() > 1 && dir.endsWith(QLatin1Char('/')))
        dir.chop(1);
    return dir;
}

}  // namespace

void InitProgramDir(const QStringList& arguments)
{
    if (arguments.size() > 1 && !arguments.at(1).isEmpty()) {
        SetProgramDir(arguments.at(1));
        return;
    }
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    SetProgramDir(Join(base, QStringLiteral("Pelorn")));
}

void SetProgramDir(const QString& dir)
{
    g_programDir = StripTrailingSeparator(dir);
}

void SetInstallDir(const QString& dir)
{
    g_installDir = StripTrailingSeparator(dir);
}

QString ProgramDir()
{
    if (g_programDir.isEmpty())
        return StripTrailingSeparator(GetExeDir());
    return g_programDir;
}

QString InstallDir()
{
    if (g_installDir.isEmpty())
        return StripTrailingSeparator(GetExeDir());
    return g_installDir;
}

QString SharedDataDir()
{
    if (PrgParam)
        return PrgParam->NetFileDir();
    return ProgramDir();
}

QString ProgramDataDir() { return Join(ProgramDir(), QString::fromLatin1(kProgramDataFolder)); }
QString SharedProgramDataDir() { return Join(SharedDataDir(), QString::fromLatin1(kProgramDataFolder)); }
QString LocalCompaniesDir() { return Join(ProgramDir(), QString::fromLatin1(kCompaniesFolder)); }
QString SharedCompaniesDir() { return Join(SharedDataDir(), QString::fromLatin1(kCompaniesFolder)); }

QString LocalDataSubdir(const QString& name)
{
    // A company folder name is one path component; anything else would
    // reach outside the companies folder.
    if (!IsValidFirmaFolderName(name))
        return {};
    return Join(LocalCompaniesDir(), name);
}

QString WorkRootDir() { return Join(ProgramDataDir(), QString::fromLatin1(kWorkFolder)); }

QString CurrentWorkDir()
{
    if (PrgParam)
        return PrgParam->WorkDir();
    return Join(WorkRootDir(), QStringLiteral("Wrk0"));
}

QString ReportsDir() { return Join(ProgramDir(), QStringLiteral("Sestavy")); }
QString TaxOfficeReportsDir() { return Join(ReportsDir(), QStringLiteral("DanovaKancelar")); }
QString TaxOfficeTemplatesDir() { return Join(TaxOfficeReportsDir(), QStringLiteral("Predlohy")); }
QString SestavyIniFileName() { return Join(CurrentWorkDir(), QStringLiteral("Sestavy.ini")); }
QString ViewsDir() { return Join(ProgramDataDir(), QStringLiteral("POHLEDY")); }
QString UserViewsDir() { return Join(ViewsDir(), QStringLiteral("UZIVATELSKE")); }
QString HistoryViewsDir() { return Join(ViewsDir(), QStringLiteral("HISTORIE")); }
QString SystemViewsDir() { return Join(ViewsDir(), QStringLiteral("SYSTEMOVE")); }
QString LastViewsDir() { return Join(ViewsDir(), QStringLiteral("POSLEDNI")); }

QString TemplatesDir()
{
    if (!g_openFirmaTemplatesDir.isEmpty())
        return g_openFirmaTemplatesDir;
    return Join(SharedProgramDataDir(), QStringLiteral("Vzory"));
}

void SetOpenFirmaTemplatesDir(const QString& dir)
{
    g_openFirmaTemplatesDir = StripTrailingSeparator(dir);
}

QString VersionBackupDir()
{
    QString majorMinor = QStringLiteral("0.0");
    if (PrgParam)
        majorMinor = PrgParam->VersionMajorMinor();
    majorMinor.remove(QLatin1Char('.'));
    return Join(Join(QDir::homePath(), QStringLiteral("ZALOHY")), QStringLiteral("PELORNv") + majorMinor);
}

QString UtilsDir() { return Join(InstallDir(), QStringLiteral("UTILS")); }
QString HelpDir() { return Join(InstallDir(), QStringLiteral("HELP")); }
QString LightHelpFileName() { return Join(HelpDir(), QStringLiteral("ruzovoduv.chm")); }
QString InstructionsHelpFileName() { return Join(HelpDir(), QStringLiteral("Pokyny.chm")); }
QString RepairProgramFileName() { return Join(InstallDir(), QStringLiteral("Radadar")); }
QString ResourceDir()
{
    return Join(Join(InstallDir(), QString::fromLatin1(kProgramDataFolder)), QStringLiteral("RESOURCE"));
}
QString ProgramResourceDir() { return ResourceDir(); }
QString MapResourceDir() { return Join(ResourceDir(), QStringLiteral("MAPA")); }
QString OrderTemplateFileName() { return Join(ResourceDir(), QStringLiteral("Objednavka.rtf")); }
QString SupplierFileName() { return Join(ResourceDir(), QStringLiteral("Dodavatel.txt")); }
QString EmailTemplateFileName() { return Join(ResourceDir(), QStringLiteral("EmailSablona.txt")); }
QString XmlSchemaFileName() { return Join(ProgramResourceDir(), QStringLiteral("XMLDocumentSchema.xsd")); }

QString ImagesDir()
{
    return Join(Join(InstallDir(), QString::fromLatin1(kProgramDataFolder)), QStringLiteral("OBRAZY"));
}
QString GDataImageDir() { return Join(ImagesDir(), QStringLiteral("GDATA")); }
QString AccountingImageName() { return QStringLiteral("UC"); }
QString AccountingImageDir() { return Join(ImagesDir(), AccountingImageName()); }
QString ExamplesImageDir() { return Join(AccountingImageDir(), QStringLiteral("PRIKLADY")); }
QString ExampleFirmaImageDir(const QString& kind) { return Join(ExamplesImageDir(), ExampleFolderOfKind(kind)); }
QString NewFirmaImageRootDir() { return Join(AccountingImageDir(), QStringLiteral("NOVA")); }
QString NewFirmaCommonImageDir() { return Join(NewFirmaImageRootDir(), QStringLiteral("SPOLECNE")); }
QString NewFirmaImageDir(const QString& kind) { return Join(NewFirmaImageRootDir(), NewFirmaFolderOfKind(kind)); }
QString NewFirmaYearImageDir(const QString& kind, int year)
{
    return Join(NewFirmaImageDir(kind), QString::number(year));
}

QString ExampleFolderOfKind(const QString& kind)
{
    if (kind == QLatin1String("J"))
        return QStringLiteral("JU");
    if (kind == QLatin1String("C"))
        return QStringLiteral("JUNev");
    if (kind == QLatin1String("P"))
        return QStringLiteral("PU");
    if (kind == QLatin1String("N"))
        return QStringLiteral("PUNev");
    if (kind == QLatin1String("R") || kind == QLatin1String("V"))
        return QStringLiteral("PURozPri");
    return QStringLiteral("DU");
}

QString NewFirmaFolderOfKind(const QString& kind)
{
    // Single-entry bookkeeping has no image of its own: it is the part common
    // to all kinds, spelled as that folder is.
    if (kind == QLatin1String("J"))
        return QStringLiteral("SPOLECNE");
    return ExampleFolderOfKind(kind);
}

void SetWorkLogFile(const QString& name) { g_workLogFile = Join(CurrentWorkDir(), name); }
void ClearWorkLogFile() { g_workLogFile.clear(); }
QString WorkLogFileName() { return g_workLogFile; }

bool WriteWorkLogLine(const QString& text)
{
    if (g_workLogFile.isEmpty())
        return true;
    return AppendStrToFile(g_workLogFile, text + QStringLiteral("\r\n"));
}

bool IsValidFirmaFolderName(const QString& name)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty() || trimmed == QLatin1String(".") || trimmed == QLatin1String(".."))
        return false;
    if (trimmed != name)
        return false;
    return !ContainsAnyChar(name, ForbiddenFileNameChars()) && !name.contains(QChar(0));
}

}  // namespace pelorn::data
