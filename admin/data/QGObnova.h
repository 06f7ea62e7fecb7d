#pragma once

#include "admin/data/QGZaloha.h"
#include "platform/archive/ZipArchive.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace pelorn::data {
class TBoFirma;
class TBoFirmy;
}  // namespace pelorn::data
namespace pelorn::db {
class Database;
}

// The restore of a backup archive: its content read and checked, the
// program-data groups and the companies restored. Nothing here shows a
// window; the questions go through TObnovaPrompts, which the restore wizard
// answers.
//
// A restore never destroys what it replaces before the new data are
// complete: a company is extracted into a staging folder beside its target,
// its databases checked (and their tables made), and only then swapped in
// by renames; the tables of a group are replaced in one transaction. Every
// path an archive names is checked: entry names stay inside their target
// folder, a company folder name is one path component, and every folder the
// restore deletes lies inside the companies folder.
namespace pelorn::admin {

// The user asked to stop the restore.
class EObnovaUserAbort : public Exception {
public:
    EObnovaUserAbort() : Exception(QStringLiteral("Obnova byla přerušena uživatelem.")) {}
};
// A company's restore failed; the message says why.
class EObnovaError : public Exception {
public:
    using Exception::Exception;
};

// One row of the restore list: a company of the archive or a group.
class TObnovaItem : public TZalohaItem {
public:
    QString Adresar;          // the company's folder name from its description
    QString LocalRelFolder;   // "DATA/" + Adresar: the archive folder of its L part
    QString ZipRoot;          // the archive folder of its S part
    QString DescriptionFile;  // the extracted "firma<ID>.ini"
    bool Ticked = false;

    // Decisions of the restore (DecideFirmy).
    bool AsNew = false;
    QString NewName;
    bool Overwrite = false;
    QString FirmaDataDir;
    QString FirmaLocalDir;
    QString Folder;
    bool Shared = false;
    bool LocationChanged = false;

    QString LocalFolder() const override { return LocalRelFolder; }
    QString SharedFolder() const override { return ZipRoot; }
};

// The archive folder of a company's S part: the folder of the first entry
// named "Pelorn-S.db" (without case) whose folder's last path segment is the
// company folder name (without case; a whole segment, so "FIRMA" never
// matches "MOJEFIRMA"). Without such an entry the answer is Adresar alone
// followed by "/S-nenalezeno", which selects nothing.
QString FindZipRoot(const std::vector<archive::ZipEntryInfo>& entries, const QString& adresar);

// The content of an archive as its content files describe it.
class TZalohaObsah {
public:
    TZalohaObsah();
    ~TZalohaObsah();

    // Reads the archive: its entries, comment, "obsah.ini" and the company
    // descriptions (copied into a private work folder of this object). A
    // file that is no readable archive raises archive::ArchiveError.
    void Load(const QString& zipPath);

    const QString& FileName() const { return m_fileName; }
    const QString& Comment() const { return m_comment; }
    const QString& MajorText() const { return m_major; }
    const QString& IdStanice() const { return m_idStanice; }
    bool VcetneIndexu() const { return m_vcetneIndexu; }
    const QString& DatabaseEngine() const { return m_engine; }
    int DatabaseFormat() const { return m_format; }
    // Made by the same major version as the running program.
    bool VersionOk() const;
    // Its databases are of a storage this program reads.
    bool FormatOk() const;
    bool CanRestore() const { return VersionOk() && FormatOk(); }
    // Why the archive cannot be restored (empty when it can).
    QString RefusalText() const;

    const std::vector<archive::ZipEntryInfo>& Entries() const { return m_entries; }
    std::vector<std::unique_ptr<TObnovaItem>>& Items() { return m_items; }
    TObnovaItem* FirmaItem(int id);
    TObnovaItem* GroupItem(int code);
    bool HasEntry(const QString& name) const;

private:
    QString m_fileName;
    QString m_comment;
    QString m_major;
    QString m_idStanice;
    bool m_vcetneIndexu = false;
    QString m_engine;
    int m_format = 0;
    std::vector<archive::ZipEntryInfo> m_entries;
    std::vector<std::unique_ptr<TObnovaItem>> m_items;
    struct Work;
    std::unique_ptr<Work> m_work;
};

// The questions and reports of a restore. The defaults answer as a run
// without a window would: no overwrite, no new names, message boxes through
// the foundation, the logon of the data layer.
class TObnovaPrompts {
public:
    virtual ~TObnovaPrompts() = default;
    // "Data ... budou přepsána daty ze zálohy. ..." (IDYES, IDNO, IDCANCEL).
    virtual int AskOverwrite(const QString& text);
    // The restore mode of a company that exists with another data location:
    // 0 overwrite local, 1 overwrite shared, 2 new local, 3 new shared, 4 cancel.
    virtual int AskRestoreMode(const QString& name, bool isShared);
    // A name for a new company, proposed unique in the list; false: cancelled.
    virtual bool AskNewFirmaName(data::TBoFirmy& list, QString& name);
    virtual void StepRunning(int) {}
    virtual void StepDone(int) {}
    virtual void StepFailed(int) {}
    // Progress of the extraction (step >= 0) and of the table creators (step < 0).
    virtual bool Progress(int, int, const QString&, int) { return true; }
    virtual bool AbortRequested() { return false; }
    virtual void ProcessMessages() {}
    // The data sets of the data modules closed and reopened around the
    // program data's tables.
    virtual void CloseAllDataSets() {}
    virtual void ReopenDataSets() {}
    // The main window rereads and rewrites its settings (group 60).
    virtual void AfterUserSettings() {}
    virtual bool LogOn(int mode, const QString& proposedUserName);
};

// The question of an overwritten company whose location matches.
QString OverwriteQuestionText(const QString& caption);
// The caption of a company's step in the step list.
QString FirmaStepCaption(const TObnovaItem& item);
// False (after the error box "Data %s jsou používána.\nObnova %s nebude
// provedena.") when a database below the folder is open elsewhere.
bool CheckFolderFree(const QString& folder, const QString& name);

// One run of the restore over the ticked rows of a content.
class TObnova {
public:
    TObnova(TZalohaObsah& obsah, TObnovaPrompts& prompts);

    bool Shared = false;  // restore companies as shared data
    bool NoAsk = false;   // overwrite a company of the same name ("Oznaceni") without asking

    // The ticked groups, then the ticked companies. True when everything
    // ticked was restored; otherwise Skipped and Failed say what was not.
    // Refused (false, nothing restored) when group 40 is ticked and the
    // current user is not the administrator.
    bool Restore();
    // The groups; true when group 40 was restored. Abandoned: the program
    // data were in use and nothing but group 60 was restored.
    bool RestoreProgramData(int& stepIndex, bool& abandoned);
    void DecideFirmy(data::TBoFirmy& list, bool listRestored);
    void RestoreFirmy(data::TBoFirmy& list, int& stepIndex);
    // Restores one company into the folders of its decision.
    void RestoreFirmaFiles(data::TBoFirma& firma, TObnovaItem& item);

    // The captions of the steps in the order they run (groups; the
    // companies are added once decided).
    QStringList StepCaptions() const { return m_steps; }
    const QStringList& Skipped() const { return m_skipped; }
    const QStringList& Failed() const { return m_failed; }
    // "Obnova dat ze zálohy byla dokončena." or the warning "... nebyla
    // dokončena." with what failed or was skipped.
    QString FinalMessage(bool success) const;
    bool AnyFirmaTicked() const;
    bool GroupTicked(int code) const;

private:
    void CheckAbort();
    void RestoreGroupFiles(int code);
    void RestoreGroupTables(int code);

    TZalohaObsah& m_obsah;
    TObnovaPrompts& m_prompts;
    db::Database* m_localDb = nullptr;   // not owned; set while the groups' tables are restored
    db::Database* m_sharedDb = nullptr;  // not owned
    QStringList m_steps;
    QStringList m_skipped;
    QStringList m_failed;
};

}  // namespace pelorn::admin
