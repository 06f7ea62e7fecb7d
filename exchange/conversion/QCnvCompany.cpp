/*
 * Converts one old company into a new one and offers the checks that can run before it.
 * ConvertCompany has the host create and open the company, writes the marker file, lets Fill
 * import the data in one transaction, then either drops the marker and runs the follow-up work or
 * deletes the company. Failures inside travel as exceptions: run.Fail throws, so code after it can
 * rely on what was just tested. The table lists and the 2007 edition's copy live in process-wide
 * registries that must be filled through the Install functions before a check or a conversion
 * reads them.
 */
#include "exchange/conversion/QCnvCompany.h"

#include "data/DAbs.h"
#include "data/DataModG.h"
#include "data/QDbFirma.h"
#include "data/QGImportLayouts.h"
#include "foundation/fand/QGFandCatalog.h"
#include "foundation/fand/QGFandData.h"
#include "foundation/FErrors.h"
#include "foundation/FMsgBoxes.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "platform/db/RecordLock.h"
#include "platform/db/SavepointJournal.h"
#include "platform/db/Session.h"
#include "platform/db/Transaction.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <bit>
#include <optional>
#include <utility>

namespace pelorn::exchange::conversion {

using namespace Qt::Literals::StringLiterals;

const std::vector<TConversionModule>& ConversionModules()
{
    // The row order is the order of the run and does not follow the bit values: S (16) stands
    // before M (8).
    static const std::vector<TConversionModule> modules = {
        {kModuleG, u"GDATA"_s, u"Data programu"_s}, {kModuleL, u"LDATA"_s, u"Seznamy"_s},
        {kModuleC, u"CDATA"_s, u"Účetnictví"_s},    {kModuleS, u"SDATA"_s, u"Sklady"_s},
        {kModuleM, u"MDATA"_s, u"Mzdy"_s},          {kModuleJ, u"JDATA"_s, u"Majetek"_s},
        {kModuleK, u"KDATA"_s, u"Kancelář"_s},
    };
    return modules;
}

// Bits that no module has are ignored, so a set of 0 gives an empty list. For 22 (2 + 4 + 16) the
// result is L, C, S.
std::vector<TConversionModule> ConversionModulesOf(int moduleSet)
{
    std::vector<TConversionModule> chosen;
    for (const TConversionModule& m : ConversionModules())
        if (moduleSet & m.Bit)
            chosen.push_back(m);
    return chosen;
}

namespace {

TOlderEditionCopy& InstalledOlderEditionCopy()
{
    // Being local to the function, the object is built on first use, so an installer may run
    // during static initialisation of another source file.
    static TOlderEditionCopy copy;
    return copy;
}

QHash<QString, QStringList>& ConversionTables()
{
    static QHash<QString, QStringList> tables;
    return tables;
}

// The folder is put in upper case so that installers and readers meet on one key whatever case
// they pass: "ldata" for Vorm gives "LDATA/V". A source other than Vorm and Pelorn2007 shares
// "/P".
QString TablesKey(const QString& moduleFolder, data::TConversionSource source)
{
    const char16_t* suffix = source == data::TConversionSource::Vorm         ? u"/V"
                             : source == data::TConversionSource::Pelorn2007 ? u"/7"
                                                                             : u"/P";
    return moduleFolder.toUpper() + QString::fromUtf16(suffix);
}

}  // namespace

// A second call for the same folder and source replaces the earlier list instead of adding to it;
// an empty list removes the entry.
void InstallConversionTables(const QString& moduleFolder, data::TConversionSource source, const QStringList& tables)
{
    if (tables.isEmpty())
        ConversionTables().remove(TablesKey(moduleFolder, source));
    else
        ConversionTables().insert(TablesKey(moduleFolder, source), tables);
}

QStringList MissingConversionLayouts(data::TConversionSource source, int version, int moduleSet)
{
    const QString program =
        source == data::TConversionSource::Vorm ? VormProgramKey(version) : PelornProgramKey(version);
    QStringList missing;
    for (const TConversionModule& m : ConversionModulesOf(moduleSet))
        for (const QString& table : ConversionTables().value(TablesKey(m.Folder, source))) {
            std::vector<data::TFandFieldLayout> fields;
            // The empty program key is tested first, so no layout is looked up without one and
            // each installed table then counts as missing. A layout that reads well but has no
            // fields counts as missing too. A table used by two modules is listed once.
            if ((program.isEmpty() || !data::ReadFandLayout(program, table, fields) || fields.empty()) &&
                !missing.contains(table))
                missing << table;
        }
    return missing;
}

QString MissingLayoutsText(const QStringList& tables)
{
    if (tables.isEmpty())
        return {};
    return u"Chybí popis struktury v metadatech.\n"_s + tables.join(u'\n');
}

QStringList MissingExportedFiles(TVormCatalog& catalog, const QString& root, const QString& addressDir,
                                 const QStringList& keys, int moduleSet)
{
    QStringList missing;
    // An inactive catalog gives the same empty answer as a complete folder, so the caller has to
    // know by itself whether the catalog was opened.
    if (!catalog.Active())
        return missing;
    for (const QString& key : keys)
        for (const TConversionModule& m : ConversionModulesOf(moduleSet))
            for (const QString& table : ConversionTables().value(TablesKey(m.Folder, data::TConversionSource::Vorm))) {
                // A table the catalog does not name is skipped by its step.
                if (!catalog.LocateFile(table))
                    continue;
                // VormEntryPath takes no table name: it works from the entry that LocateFile has
                // just found, so the two calls must stay in this order with no other lookup
                // between them.
                const QString path = catalog.VormEntryPath(root, addressDir, key);
                if (path.isEmpty() || QFileInfo::exists(ResolveFandPath(path)))
                    continue;
                // The company key is part of the line, so the duplicate test merges a table that
                // two modules share but keeps the same path apart for two companies.
                const QString line = key + u": "_s + QDir::toNativeSeparators(path);
                if (!missing.contains(line))
                    missing << line;
            }
    return missing;
}

QString MissingExportedFilesText(const QStringList& files)
{
    if (files.isEmpty())
        return {};
    return u"Chybí soubory exportovaných dat:\n"_s + files.join(u'\n') +
           u"\n\nExport dat je třeba nejprve provést v programu Vorm na počítači s Windows a složku programu "
           u"s exportovanými soubory zkopírovat na tento počítač."_s;
}

QString ReadPelornServerPath(data::TdmG& g, data::TConversionRun& run)
{
    const QString gpar = u"GPAR"_s;
    exchange::TPelorn5xCatalog* catalog = run.PelornCatalog();
    // Fail throws here, which is what makes the dereference of catalog below valid.
    if (!catalog || !catalog->Active() || !catalog->LocateFile(gpar))
        run.Fail(gpar, u"Chybí záznam o %1 v katalogu."_s.arg(gpar));
    std::unique_ptr<TFandData> file;
    {
        // The run is the active one only while the file is being opened; the block ends that
        // before the fields are read.
        data::TActiveConversionRun active(run);
        file = g.OpenFandFile(*catalog, run.Version, run.Root, run.CompanyDir, run.DataDir, gpar, QString());
    }
    if (!file)
        run.Fail(gpar, u"Nelze otevřít %1."_s.arg(gpar));
    TFandField* field = file->Fields().FindField(u"CestaServ"_s);
    if (!field)
        run.Fail(file->FileName(), u"Nenalezeny definice údajů tabulky GPar."_s);
    file->First();
    // Only the first record is read. A table without records gives an empty path, the same answer
    // as an empty field.
    QString path = file->Eof() ? QString() : field->AsString().trimmed();
    // An empty path has to stay empty, because that is how the caller learns that the data lie in
    // the company's own folder; a lone "\" would look like a server path.
    if (!path.isEmpty() && !path.endsWith(u'\\') && !path.endsWith(u'/'))
        path += u'\\';
    return path;
}

bool AskConversionCancel(data::TConversionRun& run)
{
    const int answer = MsgBoxQuestion(QString(),
                                      u"Chcete ukončit převod všech dat?\n\nAno - ukončit převod všech dat,\nNe - "
                                      u"ukončit pouze převod dat firmy,\nStorno - pokračovat v převodu."_s,
                                      MB_YESNOCANCEL);
    // Any answer other than Yes or No goes on, so closing the question does not abort the
    // conversion.
    if (answer != IDYES && answer != IDNO)
        return true;
    // Nothing is thrown here. The run is only marked, and Fill turns the mark into a failure
    // before it would commit.
    run.StopAll = answer == IDYES;
    run.SetStopped();
    return false;
}

std::vector<data::TdmAbs*> TConversionHost::Modules()
{
    std::vector<data::TdmAbs*> modules;
    // Folders for which the host has no module are left out, so the list holds no null pointers
    // but may be shorter than the table.
    for (const TConversionModule& m : ConversionModules())
        if (data::TdmAbs* module = Module(m.Folder))
            modules.push_back(module);
    return modules;
}

// Handing back the former copy lets a caller put it back later; an empty function uninstalls the
// current one.
TOlderEditionCopy InstallOlderEditionCopy(TOlderEditionCopy copy)
{
    return std::exchange(InstalledOlderEditionCopy(), std::move(copy));
}

QStringList ParadoxLockFiles(const QString& folder)
{
    static const QStringList names = {u"PDOXUSRS.LCK"_s, u"PDOXUSRS.NET"_s, u"PARADOX.LCK"_s};
    QStringList found;
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return found;
    // Every depth, names without regard to case; links are not followed.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoSymLinks, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (names.contains(it.fileName().toUpper()))
            found << path;
    }
    // The directory iterator promises no order, so the paths are sorted to give the same list each
    // time.
    found.sort();
    return found;
}

QString ParadoxLockQuestion(const QString& folder, const QStringList& lockFiles)
{
    QStringList shown;
    for (const QString& file : lockFiles)
        shown << QDir::toNativeSeparators(file);
    // arg is applied to the first literal alone, before the rest is joined on, so a "%1" inside a
    // lock file's path is not taken for a placeholder.
    return u"K datům %1 přistupuje ještě jiný program.\nUkončete nejprve ostatní programy.\n\n"_s.arg(
               QDir::toNativeSeparators(folder)) +
           u"Složka obsahuje soubory zámků:\n"_s + shown.join(u'\n') +
           u"\n\nSoubory zámků mohly zůstat ve zkopírované instalaci. Import může pokračovat jen tehdy, "
           u"když s daty nepracuje žádný jiný program.\n\n"
           u"Potvrzujete, že s daty nepracuje žádný jiný program?"_s;
}

bool IsConversionUnfinished(const QString& companyFolder)
{
    // Only the existence of the file counts; the old key written into it is not read here.
    return QFile::exists(QDir(companyFolder).filePath(QString::fromUtf16(kConversionMarker)));
}

namespace {

QString MarkerPath(TConversionHost& host)
{
    const QString folder = host.CompanyFolder();
    // Without a folder the path stays empty and ConvertCompany does without a marker; a path built
    // from an empty folder would point into the current directory.
    return folder.isEmpty() ? QString() : QDir(folder).filePath(QString::fromUtf16(kConversionMarker));
}

// The period check of the modules (and of the owner of the system events,
// whose check governs them all) off while the fill runs, restored after.
class TPeriodCheckOff {
public:
    void Add(data::TdmAbs* module)
    {
        if (!module)
            return;
        // The owner of the system events may also be one of the modules. A second entry for it
        // would save the value already switched off, not the original one.
        for (const auto& held : m_held)
            if (held.first == module)
                return;
        m_held.emplace_back(module, module->CheckPeriod());
        module->SetCheckPeriod(false);
    }
    ~TPeriodCheckOff()
    {
        for (auto it = m_held.rbegin(); it != m_held.rend(); ++it)
            it->first->SetCheckPeriod(it->second);
    }

private:
    std::vector<std::pair<data::TdmAbs*, bool>> m_held;
};

// The work log of one company: deleted before, read into the protocol
// after, and unnamed in every case.
class TCompanyLog {
public:
    TCompanyLog()
    {
        // The name has to be set first, since the next two lines ask for the path that follows
        // from it. Removing the old file keeps the lines of the previous company out of this
        // protocol.
        data::SetWorkLogFile(QString::fromUtf16(kConversionLogName));
        QDir().mkpath(QFileInfo(data::WorkLogFileName()).path());
        QFile::remove(data::WorkLogFileName());
    }
    ~TCompanyLog() { data::ClearWorkLogFile(); }
    QStringList Lines() const
    {
        QFile file(data::WorkLogFileName());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // Each line ends in CR LF, so "a", "b" splits into "a", "b" and an empty text, which is
        // dropped. An empty file thus gives no lines.
        QStringList lines = QString::fromUtf8(file.readAll()).split(u"\r\n"_s);
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast();
        return lines;
    }
};

// The owner the record locks of this program name (its user and station).
db::LockOwner RunOwner()
{
    const std::optional<db::LockOwner>& owner = db::Session::defaultSession().recordLockOwner();
    return owner ? *owner : db::LockOwner{};
}

// The guards are released in reverse order of declaration: the transaction ends first, then the
// exclusive use, and the period check comes back last, also when an exception leaves the function.
void Fill(TConversionHost& host, data::TConversionRun& run, const TCompanyConversion& company)
{
    db::Database* shared = host.SharedDatabase();
    if (!shared)
        run.Fail(QString(), u"Data firmy nejsou připojena."_s);
    const bool olderEdition = run.Source == data::TConversionSource::Pelorn2007;
    const std::vector<TConversionModule> modules = ConversionModulesOf(company.ModuleSet);
    TPeriodCheckOff periodCheck;
    periodCheck.Add(data::TdmAbs::SystemEventsOwner());
    if (olderEdition) {
        for (data::TdmAbs* module : host.Modules())
            periodCheck.Add(module);
    } else {
        for (const TConversionModule& m : modules)
            periodCheck.Add(host.Module(m.Folder));
    }

    // The run holds the new company's database for itself: no other station
    // or connection works with it while it fills.
    std::optional<db::ExclusiveUse> exclusive;
    try {
        // The optional lets the exclusive use outlive the try block, which is there only to turn
        // an engine error into a failure of the run.
        exclusive.emplace(*shared, RunOwner());
    } catch (const db::EngineError& e) {
        run.Fail(QString(), e.message());
    }
    // Every old record is a savepoint of the unit.
    const db::SavepointJournalsInMemory journals(*shared);
    db::Transaction unit(*shared);
    run.Unit = shared;
    data::TActiveConversionRun active(run);
    if (olderEdition) {
        // The 2007 edition's company is one table copy of its own order.
        const TOlderEditionCopy copy = InstalledOlderEditionCopy();
        // Calling an empty function would throw an error of the standard library; this test gives
        // the protocol a readable reason instead. The copy receives only the host and the run, so
        // ModuleSet has no effect on this edition.
        if (!copy)
            run.Fail(QString(), u"Převod dat firem této verze není k dispozici."_s);
        copy(host, run);
    } else {
        for (const TConversionModule& m : modules) {
            if (run.Stopped())
                break;
            run.SetStep(m.Caption);
            // The index is the position of the bit, not the turn in the run: S (16) reports 4
            // although it runs before M (8), which reports 3.
            const int index = std::countr_zero(static_cast<unsigned>(m.Bit));
            if (run.ModuleProgress)
                run.ModuleProgress(index, m.Caption, false);
            if (data::TdmAbs* module = host.Module(m.Folder)) {
                if (run.Source == data::TConversionSource::Vorm)
                    module->ImportVormData(run);
                else
                    module->ImportPelorn5xData(run);
            }
            // A module cut short by a stop is not reported as finished.
            if (run.ModuleProgress && !run.Stopped())
                run.ModuleProgress(index, m.Caption, true);
        }
    }
    // This must stand before the commit: a stop during the last module would otherwise keep a
    // partly filled company.
    if (run.Stopped())
        run.Fail(QString(), u"Uživatel přerušil převod dat."_s);
    unit.commit();
}

}  // namespace

TCompanyConversionResult ConvertCompany(TConversionHost& host, data::TConversionRun& run,
                                        const TCompanyConversion& company, QStringList& protocol)
{
    TCompanyConversionResult result;
    run.StartCompany();
    run.Unit = nullptr;
    QStringList lines{u"Firma "_s + company.OldKey + u" → "_s + company.Oznaceni};
    // Each return goes through here, so a protocol always ends with the verdict and a blank line.
    // Lines added to the run after this call would miss the protocol, and NewId must be final by
    // then.
    const auto finish = [&](bool converted) {
        result.Converted = converted;
        result.StopAll = run.StopAll && run.Stopped();
        lines << run.Lines();
        lines << (converted ? u"Data byla převedena."_s : u"Data nebyla převedena."_s);
        protocol << lines << QString();
        return result;
    };

    QString message;
    result.NewId = host.CreateCompany(company.Oznaceni, company.Nazev, message);
    // No company exists yet, so there is nothing to close or delete.
    if (result.NewId < 0) {
        run.RecordFailure(QString(), message);
        return finish(false);
    }

    bool converted = false;
    QString marker;
    {
        // The log is unnamed at the end of this block, so its lines are read inside it, and the
        // maintenance below no longer writes to it.
        TCompanyLog log;
        try {
            if (!host.OpenCompany(result.NewId, message))
                run.Fail(QString(), message);
            marker = MarkerPath(host);
            if (!marker.isEmpty()) {
                QFile file(marker);
                // Written before the fill starts, so that a crash at any point of the fill leaves
                // the marker behind.
                if (!file.open(QIODevice::WriteOnly) || file.write(company.OldKey.toUtf8()) < 0)
                    run.Fail(marker, u"Nelze zapsat soubor."_s);
            }
            Fill(host, run, company);
            // Reached only after Fill has committed; any exception leaves it false and leads to
            // the deletion below.
            converted = true;
        } catch (const data::EConversionFailed&) {
            // The failure is in the run's lines.
        } catch (const std::exception& e) {
            run.RecordFailure(QString(), ErrorText(e));
        }
        run.Unit = nullptr;
        const QStringList logLines = log.Lines();
        if (!logLines.isEmpty())
            run.AddLines(QStringList{QString()} + logLines);
    }

    if (converted) {
        if (!marker.isEmpty())
            QFile::remove(marker);
        // The program's rows that name the company, now that it is whole.
        for (const std::function<void()>& work : std::exchange(run.AfterCommit, {})) {
            try {
                work();
            } catch (const std::exception& e) {
                // The data are committed by now, so an error only adds a line and the remaining
                // work still runs.
                run.AddLine(u"Chyba: "_s + ErrorText(e));
            }
        }
        run.AddLines(host.RunMaintenance());
        return finish(true);
    }
    // The company is closed before its folders and database are removed, also when opening it had
    // failed.
    host.CloseCompany();
    // If the deletion fails, NewId keeps the ID, which tells the caller that the company still
    // exists.
    if (!host.DeleteCompany(result.NewId, message))
        run.AddLine(message);
    else
        result.NewId = -1;
    return finish(false);
}

}  // namespace pelorn::exchange::conversion
