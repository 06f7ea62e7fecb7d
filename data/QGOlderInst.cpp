/*
 * Recognizes folders of older installations by marker files, their sizes or program versions, and
 * brings the old catalogs in through import routines supplied by the caller. An import asks the
 * installed opener for a file, and one shared runner then does the progress calls, error handling
 * and closing. The overloads taking a conversion run only unpack its folders, option, flag and
 * callbacks into the general ones. The opener and the clipboard hook are file-wide state, so the
 * opener must be set before an import, which otherwise returns 0. The rest encodes sort flags,
 * builds a filter condition from a field, and starts a configured outside program.
 */
#include "data/QGOlderInst.h"

#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "foundation/FErrors.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FFileUtils.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FSqlTexts.h"
#include "foundation/FVerInfo.h"
#include "platform/dataset/TField.h"
#include "platform/db/EngineError.h"
#include "platform/db/Storage.h"

#include <QFileInfo>
#include <QProcess>

#include <algorithm>
#include <limits>

namespace pelorn::data {

namespace {

TFandFileOpener* g_opener = nullptr;  // not owned
std::function<void(const QString&)> g_clipboard;

// The file in the folder, its name matched without case; empty when absent.
QString FileIn(const QString& folder, const QString& name)
{
    const QString path = AddBackslash(folder) + name;
    if (QFileInfo(path).isFile())
        return path;
    // The search without case runs only when the exact spelling is absent. An empty result fails
    // isFile() below, so a miss and a folder of that name both come back as an empty string.
    const QString found = db::findPathIgnoringCase(path);
    return QFileInfo(found).isFile() ? found : QString();
}

bool HasFile(const QString& folder, const QString& name) { return !FileIn(folder, name).isEmpty(); }

bool HasFileOfSize(const QString& folder, const QString& name, qint64 size)
{
    const QString file = FileIn(folder, name);
    return !file.isEmpty() && GetFileSizeOf(file) == size;
}

// Takes the full path of a file, not a folder, so that the result of FileIn can be passed straight
// in; its empty string for a missing file answers false. Major and minor must both match exactly,
// so a newer version is refused too.
bool HasFileOfVersion(const QString& file, int major, int minor)
{
    if (file.isEmpty())
        return false;
    const TVersionInfo info(file);
    return info.Valid() && info.GetFileVersion().Major() == major && info.GetFileVersion().Minor() == minor;
}

bool IsVormYearFolder(const QString& folder, int year)
{
    return HasFile(folder, QStringLiteral("vorm%1.rdb").arg(year));
}

// Runs the opened file (null: nothing to do) through the import routine and
// closes it at the end.
int RunCatalogImport(std::unique_ptr<exchange::TFandData> file, exchange::TFandCatalog& catalog, int option, int step,
                     int stepCount, const TImportStepEvent& onStep, const TImportProgressEvent& onProgress,
                     quint8 flags, const TImportRoutine& importRoutine)
{
    // A null file counts as nothing to import, not as a failure.
    if (!file)
        return 0;
    // Closes the file on every way out: the early returns, a normal end and an exception leaving
    // the catch block. The reference stays valid because the parameter that owns the file outlives
    // this local.
    struct CloseAtEnd {
        exchange::TFandData& file;
        ~CloseAtEnd() { file.SetActive(false); }
    } closeAtEnd{*file};
    TWaitCursorScope wait;

    int cancel = 0;
    // The callbacks count in int, so a larger 64-bit record count is capped.
    const int recordCount = int(std::min<qint64>(file->RecordCount(), std::numeric_limits<int>::max()));
    // About ten progress reports per file: 250 records give a step of 25. With 7 records the
    // division gives 0, which is raised to 1 so that the step is never zero.
    const int progressStep = std::max(1, recordCount / 10);
    const QString fileName = file->FileName();
    // A callback answering false stops the import before any record is read, and the result is 0,
    // the same as for a missing file.
    if (onStep && !onStep(step, stepCount, fileName))
        return 0;
    if (onProgress && !onProgress(0, recordCount, fileName))
        return 0;
    if (!importRoutine)
        return 0;
    try {
        const int result = importRoutine(*file, catalog, flags, option, onProgress, cancel, progressStep);
        // The answer is ignored here, since the routine has already finished and there is nothing
        // left to stop.
        if (onProgress)
            onProgress(recordCount, recordCount, fileName);
        return result;
    } catch (const std::exception& e) {
        const QString text = QStringLiteral("Chyba při importu ") + fileName + QLatin1Char('\n') + ErrorText(e);
        if (TConversionRun* run = ActiveConversionRun()) {
            // A failure already raised as EConversionFailed goes on unchanged; passing it to Fail
            // again would report the same failure twice.
            if (dynamic_cast<const EConversionFailed*>(&e))
                throw;
            run->Fail(fileName, text);
        }
        MsgBoxError(QStringLiteral("Přenos dat"), text);
        // A value of its own, so that callers can tell a failed import from the 0 of one that was
        // not run.
        return kCatalogImportFailed;
    }
}

}  // namespace

// --- older installations ------------------------------------------------------

bool IsPelorn5xFolder(const QString& folder)
{
    return HasFile(folder, QStringLiteral("p.rdb")) && HasFileOfSize(folder, QStringLiteral("pelorn0.trg"), 523);
}

bool IsPelorn2000Folder(const QString& folder)
{
    const QString du = FileIn(folder, QStringLiteral("P2000DU.exe"));
    // When P2000DU.exe is present it alone decides: with another version the answer is false, even
    // if P2000.exe beside it would match.
    if (!du.isEmpty())
        return HasFileOfVersion(du, 2, 1);
    return HasFileOfVersion(FileIn(folder, QStringLiteral("P2000.exe")), 2, 1);
}

bool IsPelorn2007Folder(const QString& folder)
{
    return HasFileOfVersion(FileIn(folder, QStringLiteral("Pelorn2007.exe")), 9, 1);
}

bool IsVorm98Folder(const QString& folder)
{
    return HasFile(folder, QStringLiteral("vorm98.rdb")) && HasFileOfSize(folder, QStringLiteral("param3.000"), 1058);
}

bool IsVorm99Folder(const QString& folder)
{
    return HasFile(folder, QStringLiteral("vorm99.rdb")) && HasFileOfSize(folder, QStringLiteral("param3.000"), 1092);
}

bool IsVorm2000Folder(const QString& folder)
{
    // Unlike the years after it, 2000 also needs param3.000 with the exact size; for 2001 to 2007
    // the year's file is enough.
    return IsVormYearFolder(folder, 2000) && HasFileOfSize(folder, QStringLiteral("param3.000"), 1199);
}

bool IsVorm2001Folder(const QString& folder) { return IsVormYearFolder(folder, 2001); }
bool IsVorm2002Folder(const QString& folder) { return IsVormYearFolder(folder, 2002); }
bool IsVorm2003Folder(const QString& folder) { return IsVormYearFolder(folder, 2003); }
bool IsVorm2004Folder(const QString& folder) { return IsVormYearFolder(folder, 2004); }
bool IsVorm2005Folder(const QString& folder) { return IsVormYearFolder(folder, 2005); }
bool IsVorm2006Folder(const QString& folder) { return IsVormYearFolder(folder, 2006); }
bool IsVorm2007Folder(const QString& folder) { return IsVormYearFolder(folder, 2007); }

// Covers 2000 to 2007 only. Folders of 98 and 99 answer false here and have to be asked about
// separately.
bool IsVormFolder(const QString& folder)
{
    return IsVorm2000Folder(folder) || IsVorm2001Folder(folder) || IsVorm2002Folder(folder) ||
           IsVorm2003Folder(folder) || IsVorm2004Folder(folder) || IsVorm2005Folder(folder) ||
           IsVorm2006Folder(folder) || IsVorm2007Folder(folder);
}

// --- catalog import ------------------------------------------------------------

TFandFileOpener* SetFandFileOpener(TFandFileOpener* opener)
{
    // The previous opener is handed back so that a caller can restore it. Ownership stays with the
    // caller, who must keep the opener alive while it is set; null switches the imports off.
    TFandFileOpener* previous = g_opener;
    g_opener = opener;
    return previous;
}

int RunVormCatalogImport(exchange::TVormCatalog& catalog, const QVariantList& fileKey, int option, int step,
                         int stepCount, const TImportStepEvent& onStep, const TImportProgressEvent& onProgress,
                         quint8 flags, const TImportRoutine& importRoutine)
{
    if (!g_opener)
        return 0;
    return RunCatalogImport(g_opener->OpenVormFandFile(catalog, fileKey), catalog, option, step, stepCount, onStep,
                            onProgress, flags, importRoutine);
}

int RunPelorn5xCatalogImport(exchange::TPelorn5xCatalog& catalog, const QVariantList& fileKey, int option, int step,
                             int stepCount, const TImportStepEvent& onStep, const TImportProgressEvent& onProgress,
                             quint8 flags, const TImportRoutine& importRoutine)
{
    if (!g_opener)
        return 0;
    return RunCatalogImport(g_opener->OpenFandFile(catalog, fileKey), catalog, option, step, stepCount, onStep,
                            onProgress, flags, importRoutine);
}

int RunVormCatalogImport(TConversionRun& run, exchange::TVormCatalog& catalog, const QString& tableName, int step,
                         int stepCount, const TImportRoutine& importRoutine)
{
    // Without an address folder of its own, the run's root takes that place in the key, so the key
    // keeps four entries in the same order.
    const QString addressDir = run.AddressDir.isEmpty() ? run.Root : run.AddressDir;
    return RunVormCatalogImport(
        catalog, {run.Root, addressDir, run.Key, tableName}, run.Option, step, stepCount,
        [&run](int current, int total, const QString& fileName) { return run.Table(current, total, fileName); },
        [&run](int current, int total, const QString& fileName) { return run.Record(current, total, fileName); },
        run.Flag, importRoutine);
}

int RunPelorn5xCatalogImport(TConversionRun& run, exchange::TPelorn5xCatalog& catalog, const QString& tableName,
                             int step, int stepCount, const TImportRoutine& importRoutine)
{
    // The key is positional and differs from the other catalog's: root, company folder, data
    // folder, table. The lambdas may hold the run by reference because they are used only during
    // this call.
    return RunPelorn5xCatalogImport(
        catalog, {run.Root, run.CompanyDir, run.DataDir, tableName}, run.Option, step, stepCount,
        [&run](int current, int total, const QString& fileName) { return run.Table(current, total, fileName); },
        [&run](int current, int total, const QString& fileName) { return run.Record(current, total, fileName); },
        run.Flag, importRoutine);
}

// --- grid views ------------------------------------------------------------------

int EncodeSortFlags(bool ascending, bool secondFlag) { return (ascending ? 0 : 1) + (secondFlag ? 2 : 0); }

// Reverses EncodeSortFlags. The lowest bit is set for descending, so 0 means ascending; the second
// flag is the return value. For example, descending with the second flag is 1 + 2 = 3, which gives
// ascending = false and returns true.
bool DecodeSortFlags(int flags, bool& ascending)
{
    ascending = (flags & 1) == 0;
    return (flags & 2) != 0;
}

QString FieldConditionText(const dataset::TField& field)
{
    using dataset::TFieldType;
    const QString name = FilterFieldName(field.FieldName());
    // Null needs its own form, because in SQL a comparison with = is not true for null and would
    // find no row.
    if (field.IsNull())
        return name + QStringLiteral(" IS NULL");
    switch (field.DataType()) {
        case TFieldType::ftString:
        case TFieldType::ftDate:
        case TFieldType::ftTime:
        case TFieldType::ftDateTime:
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
        case TFieldType::ftLargeint:
        case TFieldType::ftBoolean:
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
            return name + QLatin1Char('=') + FilterFieldLiteral(field);
        // Other types, such as memos and blobs, are not compared by value; the condition then only
        // separates filled fields from empty ones and can match many rows.
        default:
            return name + QStringLiteral(" IS NOT NULL");
    }
}

// --- the outside reference program -----------------------------------------------

QString FindCompanionProgram()
{
    if (!PrgParam)
        return {};
    const QString configFile = PrgParam->ConfigFileName();
    if (!QFileInfo::exists(configFile))
        return {};
    // The setting is read anew on each call, so a changed path takes effect without a restart.
    TExIniFile ini(configFile);
    const QString path =
        ini.ReadString(QStringLiteral("ExternalPrograms"), QStringLiteral("CompanionProgram"), QString());
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    // A configured path that is a folder, is gone or cannot be executed gives the same empty
    // answer as no setting at all.
    return info.isFile() && info.isExecutable() ? info.absoluteFilePath() : QString();
}

bool IsCompanionInstalled() { return !FindCompanionProgram().isEmpty(); }

bool OpenCompanionForAccount(const QString& account)
{
    TWaitCursorScope wait;
    const QString program = FindCompanionProgram();
    if (program.isEmpty())
        return false;
    // Only the first three characters are passed on, so "518100" becomes "518"; a shorter account
    // goes whole.
    const QString synthetic = account.left(3);
    // The text is copied before the start, so it is on the clipboard even when the program then
    // fails to start. Without a hook this step is skipped.
    if (g_clipboard)
        g_clipboard(synthetic);
    return QProcess::startDetached(program, {synthetic});
}

// An empty function turns the copying off again.
void SetClipboardTextHook(std::function<void(const QString&)> hook) { g_clipboard = std::move(hook); }

}  // namespace pelorn::data
