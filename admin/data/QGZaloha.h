#pragma once

#include "foundation/FErrors.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <memory>
#include <vector>

namespace pelorn::data {
class TBoFirma;
}

// Backup archives: what goes into a backup of companies and program data,
// under which entry names, with which content file "obsah.ini" and company
// description files, and the writing of the archive itself.
//
// Entry names are relative, '/' separated and keep the case of the files on
// disk: files under the program folder are named relative to it ("DATA/<folder
// of the company>/LDATA/L/Pelorn-L.db", "Sestavy/...", "DATAPRG/POHLEDY/..."),
// files under a shared data folder elsewhere relative to that folder behind
// the prefix kSharedEntryPrefix. The content file and the description files
// lie at the archive root. Databases are never copied as live files: each
// goes into the archive as a consistent snapshot (the engine's online backup
// of an SQLite file; the rows of a server schema read in one repeatable-read
// transaction), stored under the entry name of the live file.
namespace pelorn::admin {

// The program-data groups by their codes, in the order the wizards list them.
inline constexpr int kGroupUzivatelskaNastaveni = 60;
inline constexpr int kGroupSestavy = 10;
inline constexpr int kGroupPohledyAFiltry = 50;
inline constexpr int kGroupSeznamyProgramu = 20;
inline constexpr int kGroupSystemoveTabulky = 40;
inline constexpr std::array<int, 5> kBackupGroupOrder = {60, 10, 50, 20, 40};

// The caption of a group in the wizards (empty for an unknown code).
QString BackupGroupCaption(int code);
// True (and the item) for a known code.
bool BackupGroupParamItem(int code, int* item);
// The table file names of groups 20 and 40 in their backup order; empty for
// the other groups.
QStringList BackupGroupTables(int code);

// The most entries one archive may hold, the content files included.
inline constexpr int kMaxZipFiles = 65530;
// Names in the archive.
inline constexpr const char* kContentFileName = "obsah.ini";
inline constexpr const char* kSharedEntryPrefix = "_SDILENA_/";
// The largest "obsah.ini" or "firma<ID>.ini" a restore reads: the program
// writes a few kilobytes.
inline constexpr qint64 kDescriptionFileLimit = 1024 * 1024;
// The largest user settings file a restore extracts (what a settings file
// may hold at all).
inline constexpr qint64 kSettingsFileLimit = 16 * 1024 * 1024;

// The snapshot of the tables of a group in one program data part
// ("DATAPRG/GDATA/L/Pelorn-GL-20.db" and the like).
QString GroupSnapshotEntry(int code, bool sharedPart);

// The backup was cancelled by the user.
class EUserCancelled : public Exception {
public:
    EUserCancelled();
};
// The file list is longer than kMaxZipFiles.
class ETooManyFilesForZip : public Exception {
public:
    ETooManyFilesForZip(const QString& message, qsizetype count);
    qsizetype Count() const { return m_count; }

private:
    qsizetype m_count;
};

// One row of the wizards' lists: a company (ID >= 0) or a group (Code >= 0).
class TZalohaItem {
public:
    virtual ~TZalohaItem() = default;
    int ID = -1;
    int Code = -1;
    QString Caption;

    virtual QString LocalFolder() const { return {}; }
    virtual QString SharedFolder() const { return {}; }
    bool IsFirma() const { return ID >= 0; }
    bool HasId(int id) const { return IsFirma() && ID == id; }
    bool HasCode(int code) const { return IsGroup() && Code == code; }
    bool IsGroup() const { return Code >= 0; }
};

// A file that goes into an archive and the entry name it gets.
struct TBackupFile {
    enum class Kind {
        File,           // copied as it is
        Database,       // an SQLite database file: the online backup's snapshot
        ServerDump,     // a company's shared part on the server: rows into a snapshot file
        GroupSnapshot,  // the tables of a group in one program data part
    };
    QString SourcePath;  // the file on disk (ServerDump: the company's data folder)
    QString EntryName;
    Kind Type = Kind::File;
    int Group = -1;           // GroupSnapshot: the group
    bool SharedPart = false;  // GroupSnapshot: the program data part
    int FirmaId = -1;         // ServerDump: the company
};

// The entry name of a file under the program folder or the shared data
// folder; empty for a file outside both (such a file is never stored).
QString BackupEntryName(const QString& filePath);
// Never stored: lock, temporary and backup files of editors ("*.lck",
// "*.tmp", "*.~*"), the engine's journals and use locks ("*-wal", "*-shm",
// "*-journal", "*.use").
bool IsExcludedFromBackup(const QString& fileName);

// A row of the backup wizard.
class TArchivaceItem : public TZalohaItem {
public:
    // A company row (the object is owned by the row).
    explicit TArchivaceItem(std::unique_ptr<data::TBoFirma> firma);
    // A group row with its times from the program parameters.
    explicit TArchivaceItem(int code);
    ~TArchivaceItem() override;

    data::TBoFirma* Firma() const { return m_firma.get(); }
    QDateTime KdyPouziti;
    QDateTime KdyZaloha;

    QString LocalFolder() const override;
    QString SharedFolder() const override;
    bool NeedsBackup() const;
    // Stores the backup time: the company's row, or the group's time in the
    // program parameters (saved).
    void SetBackupTime(const QDateTime& time);
    QString ContentSection() const;
    QString DescriptionFileName() const;
    void WriteDescription(const QString& fileName) const;
    // Appends the item's files.
    void AddFiles(std::vector<TBackupFile>& list, bool withIndexes) const;

private:
    std::unique_ptr<data::TBoFirma> m_firma;
};

// The default archive file name (without folder) for a choice of rows, as
// "MMDD<text>.zip"; empty when nothing is ticked. today gives month and day.
struct TArchiveNameChoice {
    int TickedFirmy = 0;
    int AllFirmy = 0;
    int TickedGroups = 0;
    QString SingleFirmaCaption;  // when exactly one row is ticked and it is a company
    QString SingleGroupCaption;  // when exactly one group is ticked
};
QString DefaultArchiveFileName(const TArchiveNameChoice& choice, const QDate& today);
// The name of one company's archive and of the groups' archive when each
// company gets its own file.
QString CompanyArchiveFileName(const QString& oznaceni, const QDate& today);
QString ProgramDataArchiveFileName(int tickedGroups, const QString& singleGroupCaption, const QDate& today);
// The twelve characters a file name cannot hold ("/\:*?\"<>()|'") as "%" and
// their position in lower-case hexadecimal, "%" doubled.
QString EncodeArchiveNameChars(const QString& text);

// The archive comment: the user's note (when it is not the prompt), the
// header and one line per item.
inline QString UserNotePrompt() { return QStringLiteral("<zde můžete napsat vlastní poznámku>"); }
QString BackupCommentHeader(const QDateTime& now);
QString BackupCommentText(const QString& userNote, const QStringList& captions, const QDateTime& now);

// One archive to write.
struct TBackupRequest {
    QString FileName;
    std::vector<const TArchivaceItem*> Items;  // not owned, in list order
    bool WithIndexes = false;
    int PackLevel = 1;  // deflate level 1..9
    // Parts of a split archive: the first part's and every further part's
    // size in bytes; 0: one file.
    qint64 FirstBlock = 0;
    qint64 NextBlock = 0;
    QString UserNote;
    // Runs before the files of group 60 are listed (the main window writes
    // its settings into the user's file).
    std::function<void()> BeforeUserSettings;
    // The phase label and the share done (0..1); false cancels (EUserCancelled).
    std::function<bool(const QString& label, double done)> Progress;
};

// Writes the archive of the request: the content and description files, the
// files of every item (snapshots of the databases), the comment. The archive
// is written under a temporary name in the target folder and takes the place
// of an existing file of the same name only when complete; nothing of the
// program's data changes. Raises EUserCancelled, ETooManyFilesForZip before
// any compression, or Exception with the Czech reason. The answer is the
// number of entries written.
qsizetype MakeBackupArchive(const TBackupRequest& request);

// The files of the request in archive order, content files first (for the
// count check and tests); the content files are written into workDir.
std::vector<TBackupFile> CollectBackupFiles(const TBackupRequest& request, const QString& workDir);

// The content file of an archive written into fileName.
void WriteContentFile(const QString& fileName, const std::vector<const TArchivaceItem*>& items, bool withIndexes);

// The clean path of `name` in the folder `dir`.
QString Joined(const QString& dir, const QString& name);

}  // namespace pelorn::admin
