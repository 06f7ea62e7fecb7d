#pragma once

#include <QChar>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

// Report files and report groups.
//
// Every report is a description file (an INI text, "*.txt") in the folder of
// its report group, optionally with a template in the folder PredlohaDir
// ("Predlohy") below it. The description file's name carries the report's
// sort key, kind, state, default flags, company kinds and title:
//
//   <base><kind><state>@<flags><codes>@<title>.txt   "00100OS@64PRVN@Deník dle účtů.txt"
//   <base><kind><state>@<title>.txt                  "00010OS@Seznam.txt" (no flags, no codes)
//
// State letters: S shipped, R shipped with a changed template, K a user's
// copy, X a copy with a changed template, U a report of the user's own.
namespace pelorn {
class TFTable;
}
namespace pelorn::dataset {
class TDataSet;
}

namespace pelorn::reports {

class TReportRec;
class TReportGroup;
struct TReportRunState;
struct TPrepareRequest;

// The company a report question is asked for: whether one is open and the
// kind letter of its bookkeeping (TypOrganizace: H, J, P, C, N, R, V).
struct TReportCompany {
    bool open = false;
    QChar kind;
    static TReportCompany None() { return {}; }
    static TReportCompany Of(QChar kind) { return {true, kind}; }
};

// The company open in the program now (the general data module's record of
// it); none when there is no general data module.
TReportCompany OpenReportCompany();

// The default-report flags: one byte, bit 0 for "no company open", bits 1,
// 2, 3, 4 and 7 for the kinds H, J, P, C and N. The number in a file name
// is the byte shifted right by one bit; "0" alone stands for bit 0. Bit 0
// together with other bits is written as "0" followed by the number of the
// other bits ("064": no company and N), which no older name uses, so every
// older name decodes as before and no bit is lost.
QString EncodeDefaultFlags(std::uint8_t flags);
std::uint8_t DecodeDefaultFlags(const QString& number);
// The bit of a company kind's default, or -1 for kinds that have none (R, V
// and any other letter: such companies get no default report).
int DefaultFlagBit(const TReportCompany& company);

// The raw text of a section ([Popis], an SQL section): the lines after the
// line "[Section]" (compared without case) up to the first empty line, the
// next line beginning with "[" or the end, joined with CR. Empty when the
// file or the section is missing. Read as UTF-8 when the file is valid
// UTF-8, else as windows-1250.
QString ReadIniSectionText(const QString& fileName, const QString& section);
// True for a template of the report engine (extension ".qr2", any case).
bool IsFirstEngineTemplate(const QString& fileName);

// One report: a description file of a group.
class TReportRec {
public:
    // Parses the file name; an empty name gives empty parts.
    TReportRec(const QString& fileName, TReportGroup* group);
    TReportRec(const TReportRec&) = delete;
    TReportRec& operator=(const TReportRec&) = delete;
    virtual ~TReportRec();

    const QString& BaseName() const { return m_baseName; }
    const QString& KindState() const { return m_kindState; }
    const QString& CompanyKinds() const { return m_companyKinds; }
    const QString& Title() const { return m_title; }
    std::uint8_t DefaultFlags() const { return m_defaultFlags; }
    TReportGroup* Group() const { return m_group; }  // not owned
    void SetGroup(TReportGroup* group) { m_group = group; }

    void SetBaseName(const QString& v) { m_baseName = v; }
    void SetKindState(const QString& v) { m_kindState = v; }
    void SetCompanyKinds(const QString& v) { m_companyKinds = v; }
    void SetTitle(const QString& v) { m_title = v; }
    void SetDefaultFlags(std::uint8_t v) { m_defaultFlags = v; }

    // The name built back from the parts (a name without "@" comes back as
    // it was, so that its file is found again).
    QString FileName() const;
    // The group's folder (the reports root plus the group path).
    QString GetDirectory() const;
    QString FullFileName() const;
    QString GetTitle() const { return m_title; }

    bool IsDefault(const TReportCompany& company) const;
    // Sets or clears the default flag of the company's kind and renames the
    // description file when its name changes. A kind without a default bit
    // changes nothing (false). A failed rename keeps the file and the record
    // as they were, shows "Chyba při aktualizaci definičního souboru \n%s"
    // with the old full name, and answers false.
    bool SetDefault(const TReportCompany& company, bool value);

    bool IsShownForCompany(const TReportCompany& company) const;
    bool IsGeneral() const { return m_companyKinds.contains(QLatin1Char('G')); }
    bool IsEnvelope() const;
    QChar KindLetter() const { return m_kindState.size() >= 1 ? m_kindState.at(0) : QChar(); }
    QChar StateLetter() const { return m_kindState.size() >= 2 ? m_kindState.at(1) : QChar(); }
    bool IsModified() const;
    bool IsUserOwned() const;
    bool IsProgramWide() const;
    int ImageIndex() const;

    // [Nastaveni] Typ of the description file, -1 when absent.
    int GetTypeNumber() const;
    // The full template file name, empty when [Nastaveni] Predloha is empty.
    QString ReadTemplateFile() const;
    // Writes the name part of FileName to [Nastaveni] Predloha.
    void WriteTemplateFile(const QString& fileName) const;
    // True when the report offers a period: RozsahTisku is not 1 and
    // [Obdobi] has a key.
    bool HasPeriod() const;

    // Czech order of the full file names, case-sensitive.
    static int CompareByFileName(const TReportRec& a, const TReportRec& b);

    // --- the preparation run (QRepRun.h) ---------------------------------------------
    bool Preparing() const { return m_run != nullptr; }
    // Ends any earlier run and starts an empty one.
    void BeginPrepare();
    // Gives the borrowed tables back (filters, options, positions, controls)
    // and frees every dataset of the run; harmless without a run.
    void EndPrepare();
    // The state of the run; only while Preparing.
    TReportRunState& Run() const;
    // The run proper (after BeginPrepare): answers whether there is
    // something to show. Failures are shown in an information box captioned
    // with the marked-records table's display label and answer false.
    bool Prepare(const TPrepareRequest& request);
    // The preparation was stopped: the report is incomplete and every page
    // says so.
    void MarkIncomplete();
    bool IsIncomplete() const;
    // Lends the run a table a window or a data module owns: it joins the
    // run's tables (once) with its filter, options and position saved, so
    // that EndPrepare gives it back as it was; the run never frees it.
    void LendTable(TFTable* table);
    // Copies display formats and widths of same-named fields from the
    // report's tables to DataSet's fields.
    void CopyFieldFormats(dataset::TDataSet& dataSet) const;

private:
    void ParseFileName(const QString& fileName);
    bool PrepareSteps(const TPrepareRequest& request, TFTable*& markedTable);
    void SaveFilters();
    void RestoreFilters();

    QString m_baseName;
    QString m_kindState;
    QString m_companyKinds;
    QString m_title;
    std::uint8_t m_defaultFlags = 0;
    bool m_withoutAt = false;         // the name had no "@"
    TReportGroup* m_group = nullptr;  // not owned
    std::unique_ptr<TReportRunState> m_run;
};

// One folder of the report tree.
class TReportGroup {
public:
    TReportGroup(const QString& name, const QString& caption, const QString& companyKinds, TReportGroup* parent,
                 bool shownWithoutCompany, bool alwaysShown);
    TReportGroup(const TReportGroup&) = delete;
    TReportGroup& operator=(const TReportGroup&) = delete;
    ~TReportGroup();

    const QString& Name() const { return m_name; }
    const QString& Caption() const { return m_caption; }
    const QString& CompanyKinds() const { return m_companyKinds; }
    bool AlwaysShown() const { return m_alwaysShown; }
    bool ShownWithoutCompany() const { return m_shownWithoutCompany; }
    TReportGroup* Parent() const { return m_parent; }
    const std::vector<std::unique_ptr<TReportRec>>& Reports() const { return m_reports; }
    const std::vector<std::unique_ptr<TReportGroup>>& Subgroups() const { return m_subgroups; }
    TReportRec* DefaultReport() const { return m_defaultReport; }  // not owned
    void SetDefaultReport(TReportRec* report) { m_defaultReport = report; }

    TReportGroup* AddSubgroup(const QString& name, const QString& caption, const QString& companyKinds,
                              bool shownWithoutCompany = false, bool alwaysShown = false);
    // A direct child of that name, else the first found depth-first.
    TReportGroup* FindGroup(const QString& name) const;
    // A report of this group (not of subgroups) with exactly this file name.
    TReportRec* FindReport(const QString& fileName) const;
    // DefaultReport, else the first found depth-first in the subgroups.
    TReportRec* FindDefaultReport() const;
    // Takes the report out of this group or a subgroup; the caller owns it.
    std::unique_ptr<TReportRec> RemoveReport(TReportRec* report);
    // Adds a report (a new copy) and keeps the Czech order.
    TReportRec* AddReport(std::unique_ptr<TReportRec> report);

    // The Names of the chain below the root joined by "/".
    QString GetPath() const;
    QString Directory() const;
    int Depth() const;

    // Loads the "*.txt" files of this group's folder and of every subgroup;
    // the default report for Company is the last such file enumerated.
    void LoadReports(const TReportCompany& company);
    void ClearReports();
    void Reload(const TReportCompany& company);

    bool IsShown(const TReportCompany& company) const;
    // The base and title of a copy: IncAlphaNum of the base ("ZA" appended
    // while taken), "Kopie " + title ("Kopie(2) " + title ... while taken).
    void MakeCopyName(QString& base, QString& title) const;

private:
    QString m_name;
    QString m_caption;
    QString m_companyKinds;
    TReportGroup* m_parent;  // not owned
    bool m_shownWithoutCompany;
    bool m_alwaysShown;
    std::vector<std::unique_ptr<TReportRec>> m_reports;
    std::vector<std::unique_ptr<TReportGroup>> m_subgroups;
    TReportRec* m_defaultReport = nullptr;  // not owned
};

// The standard tree of report groups below ReportsRoot (the two groups that
// depend on a "config.ini" are made only when it is present). Reports are
// not loaded.
std::unique_ptr<TReportGroup> BuildStandardReportGroups(const QString& reportsRoot);

// The process-wide tree: BuildReportGroupTree makes it anew (the old tree
// and grid-printing record are freed), ReloadReportGroups loads its reports
// for the open company.
void BuildReportGroupTree();
void ReloadReportGroups();
// Told after ReloadReportGroups made the report records anew (the reports
// manager rebuilds its tree); empty: nobody.
void SetReportGroupsReloadedListener(std::function<void()> listener);
TReportGroup* ReportRoot();
// The unnamed report record of grid printing, bound to the root.
TReportRec* GridReportRec();
// Told when a report record is about to be freed (a reload of the report
// tree or a deletion makes the records anew), while the record and its run
// are still whole: a window that keeps the record (a preview still laying
// out the run's datasets) lets go of it there. Answers the watcher's number
// for RemoveReportRecWatcher.
int AddReportRecWatcher(std::function<void(TReportRec* freed)> watcher);
void RemoveReportRecWatcher(int id);
// The root folder of the report tree; data::ReportsDir() unless a test set
// another one.
QString ReportsRootDir();
void SetReportsRootDir(const QString& dir);

}  // namespace pelorn::reports
