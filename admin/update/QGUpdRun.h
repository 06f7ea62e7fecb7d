#pragma once

#include "admin/update/QGUpdTransport.h"

#include <QString>
#include <QStringList>

namespace pelorn::dataset {
class TDataSet;
}

namespace pelorn::admin {

// The search: fetches the three catalogues from the update server or from a
// source folder (a folder, or a ".zip" archive unpacked into a private
// temporary folder), compares them with the installed state, leaves the
// offers in the offer tables and the summary in the log. SourcePath: in
// folder mode the path of any file in the base folder, or the archive; on
// return the base folder used. True when anything is offered. A refused
// catalogue or archive raises EUpdateError; a failed login answers false
// after its messages with StopFlag set.
bool SearchUpdates(TUpdateContext& ctx, bool fromFolder, QString& sourcePath, bool formsAll, const QString& yearText,
                   bool aktJazVer);

// The run: installs the ticked forms and lists at once and fetches and
// checks the program parts, writing the instruction file for their
// installation. Base is the base folder + "2008/" (folder mode).
// ProgramsPrepared tells whether program parts wait to be installed. The
// final report goes to the log (and a box with ctx.ShowMessages); failures
// of any step are reported in both modes. Returns that report.
QString RunUpdate(TUpdateContext& ctx, bool fromFolder, const QString& base, bool formsAll, bool& programsPrepared,
                  bool updatePrograms);

// The steps of the run, each answering whether everything it handled
// arrived and was installed.
bool UpdateForms(TUpdateContext& ctx, bool fromFolder, const QString& sourceDir, bool formsAll);
bool UpdateLists(TUpdateContext& ctx, bool fromFolder, const QString& sourceDir);
bool UpdateProgramParts(TUpdateContext& ctx, bool fromFolder, const QString& sourceDir);
// Writes Update/pelorn/webupd.inf for the offered program parts; true when
// at least one is offered. ExeFile: the running executable.
bool WriteUpdateInstructionFile(TUpdateContext& ctx, const QString& exeFile);

// The rows of the table whose Aktualizovat is true.
int CountMarkedRows(dataset::TDataSet& table);
// "major,minor,release+1,build" of a version text.
QString NextReleaseVersion(const QString& versionText);
// What one program part is: its name in the catalogue, the program file it
// installs (relative to the program folder, '/' separated), its version.
struct TProgramPart {
    QString UpdateName;
    QString ProgramFile;
    QString Version;
};
// The text the maker signs for a program part: the part's name, program
// file and version and the SHA-256 of its archive, one per line. Binding
// all four, a validly signed old part cannot pass for another part or a
// newer version.
QByteArray ProgramPartManifest(const TProgramPart& part, const QString& archiveSha256);
// The program file of a catalogue row: its folder "Path" and "ProgramName".
QString ProgramPartFile(const QString& path, const QString& programName);
// Whether the signature file (64 raw bytes or their Base64 text) is a valid
// signature by the key of the manifest of Part over the archive File.
bool VerifyProgramPart(const QString& file, const QString& signatureFile, const TProgramPart& part,
                       const QByteArray& publicKey);
// Whether Version is older than the version of the program file installed
// in ProgramDir (a file without a version counts as 0.0.0.0).
bool IsOlderThanInstalled(const QString& programDir, const TProgramPart& part);

// The update component's work for the instruction file: every listed
// archive is checked against its signature again (over its name, program
// file and version as the instruction file records them) and refused when
// older than the installed program file, unpacked into a private
// folder inside the program folder (entry names kept inside it) and, only
// when all are complete, its files are moved into the program folder one by
// one. False with Error when anything fails; a failure before the move
// leaves the program as it was. Installed lists the files replaced.
bool InstallProgramParts(const TUpdateFolders& folders, const QByteArray& publicKey, QStringList& installed,
                         QString& error);

// The program's own files cannot be changed (a package-managed installation).
bool IsProgramFolderReadOnly(const TUpdateFolders& folders);

}  // namespace pelorn::admin
