/*
 * Works out which commands and choices a report offers, and performs the file operations behind
 * those commands. A report is an INI description file, whose name is built from base, kind and
 * state letters, company kinds and title, plus an optional template file; changing state or title
 * therefore means renaming the description. ManagerControls only reads, while the file operations
 * mostly answer an error text that is empty on success. BackupTemplate has to run before a
 * template is edited: AfterTemplateEdited compares the template with that backup to set the
 * changed state, and RestoreReport copies the backup back and reverses the state.
 */
#include "reports/data/QRepManager.h"

#include "foundation/FDBTable.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FFileUtils.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepSeed.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pelorn::reports {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kManagerNastaveni = u"Nastaveni"_s;

// A key that is absent reads as 1, so a description has to switch a control off explicitly with 0.
bool Key(const TExIniFile& ini, const char* name)
{
    return ini.ReadInteger(kManagerNastaveni, QString::fromLatin1(name), 1) != 0;
}

// The description file name of Report's parts with another base, state and
// title (no default flags).
QString DescriptionName(const TReportRec& report, const QString& base, QChar state, const QString& title)
{
    // A temporary record without a group serves only to compose the name; no file is touched.
    TReportRec parts(QString(), nullptr);
    parts.SetBaseName(base);
    parts.SetKindState(QString(report.KindLetter()) + state);
    parts.SetCompanyKinds(report.CompanyKinds());
    parts.SetTitle(title);
    return parts.FileName();
}

// Moves the description file to the name of Report's parts with State;
// names that differ only in letter case are the same file.
QString ChangeState(TReportRec& report, QChar state)
{
    const QString oldFull = report.FullFileName();
    const QString oldKind = report.KindState();
    // FullFileName depends on the state, so the old path and the old state must be taken before
    // this call.
    report.SetKindState(QString(report.KindLetter()) + state);
    const QString newFull = report.FullFileName();
    if (oldFull.compare(newFull, Qt::CaseInsensitive) == 0 || QFile::rename(oldFull, newFull))
        return {};
    // After a failed rename the file still has its old name, so the record has to return to the
    // old state to keep pointing at it.
    report.SetKindState(oldKind);
    return u"Chyba při aktualizaci definičního souboru \n%1"_s.arg(oldFull);
}

}  // namespace

TManagerControls ManagerControls(const TManagerContext& c)
{
    TManagerControls m;
    m.PreviewVisible = c.MayPrint;
    m.ChangeVisible = c.MayChange;
    // Without an installed printer the report is treated as not selected, so both cases leave
    // through the same early return with the remaining members at their defaults.
    TReportRec* r = c.PrinterInstalled ? c.Report : nullptr;
    if (!r) {
        // Rule 6: nothing but the period.
        m.PeriodFrom = m.PeriodTo = true;
        m.Checked = c.Checked;
        return m;
    }
    TExIniFile ini(r->FullFileName());
    bool preview = Key(ini, "acNahled"), print = Key(ini, "acTisk"), edit = Key(ini, "acUpravit");
    const bool restore = Key(ini, "acObnovit"), copy = Key(ini, "acZkopirovat"), remove = Key(ini, "acSmazat"),
               rename = Key(ini, "acRename");
    const QString templateFile = ini.ReadString(kManagerNastaveni, u"Predloha"_s, QString());
    QString orders = ini.ReadString(u"OrderBy"_s, u"OrderFlds"_s, QString());
    // Without a list in the OrderBy section, the first section whose name begins with "Data" and
    // that has a non-empty OrderFlds supplies it; later ones are ignored.
    if (orders.isEmpty()) {
        QStringList sections;
        ini.ReadSections(sections);
        for (const QString& s : sections)
            if (s.startsWith(u"Data"_s, Qt::CaseInsensitive) && orders.isEmpty())
                orders = ini.ReadString(s, u"OrderFlds"_s, QString());
    }
    // "Doklad; Datum;" gives the two entries "Doklad" and "Datum": the blank is trimmed and the
    // trailing semicolon adds nothing.
    for (const QString& o : orders.split(u';', Qt::SkipEmptyParts))
        m.Orders << o.trimmed();

    if (r->IsProgramWide()) {
        // Rule 2: no choices, copies, period or printer; no preview, print or default.
        m.UseDefaultPrinter = true;
        preview = print = false;
        m.SetDefault = false;
    } else {
        m.Current = Key(ini, "Aktualni");
        m.Marked = Key(ini, "Oznacene");
        m.All = Key(ini, "Vsechny");
        m.Filter = Key(ini, "PodleFiltru");
        // A stored count of zero or less is raised to one copy.
        m.CopiesValue = std::max(1, ini.ReadInteger(kManagerNastaveni, u"Kopii"_s, 1));
        m.Copies = Key(ini, "fseKopii");
        QStringList keys;
        ini.ReadSection(u"Obdobi"_s, keys);
        // The names of the keys do not matter, only their values. The flags accumulate, so "Od"
        // under one key and "Do" under another allow both bounds, just as a single "OdDo" does.
        for (const QString& k : keys) {
            const QString v = ini.ReadString(u"Obdobi"_s, k, QString()).trimmed();
            m.PeriodFrom = m.PeriodFrom || v.compare(u"Od"_s, Qt::CaseInsensitive) == 0 ||
                           v.compare(u"OdDo"_s, Qt::CaseInsensitive) == 0;
            m.PeriodTo = m.PeriodTo || v.compare(u"Do"_s, Qt::CaseInsensitive) == 0 ||
                         v.compare(u"OdDo"_s, Qt::CaseInsensitive) == 0;
        }
        m.ReportPrinter = true;
        m.UseDefaultPrinter = ini.ReadBool(kManagerNastaveni, u"PouzitVychoziTiskarnu"_s, true);
        m.Printer = ini.ReadString(kManagerNastaveni, u"Tiskarna"_s, QString());
        const QString source = ini.ReadString(kManagerNastaveni, u"ZdrojOznacenychZaznamu"_s, QString());
        if (!source.isEmpty()) {
            // The choices depend on the source table being found. When it is found but has no
            // marked rows, only the marked choice is withdrawn.
            if (TFTable* table = FindTableByName(source)) {
                if (table->MarkedRows().Count() == 0)
                    m.Marked = false;
            } else {
                // Current record, marked rows and filter all need the source table, so they go
                // when it is not found. All rows remains possible unless the loop below finds that
                // table in the Tabulky list of a Data section; then preview, print and edit are
                // refused as well.
                m.Current = m.Marked = m.Filter = false;
                QStringList sections;
                ini.ReadSections(sections);
                for (const QString& s : sections) {
                    if (!s.startsWith(u"Data"_s, Qt::CaseInsensitive))
                        continue;
                    for (const QString& name : ini.ReadString(s, u"Tabulky"_s, QString()).split(u';'))
                        if (name.trimmed().compare(source, Qt::CaseInsensitive) == 0)
                            m.All = preview = print = edit = false;
                }
            }
        }
        m.SetDefault = true;
        m.SetDefaultCaption =
            r->IsDefault(c.Company) ? u"Zrušit označení sestavy jako základní"_s : u"Nastavit jako základní sestavu"_s;
    }
    // Rule 9: a checked choice that is not allowed falls back.
    const bool allowed[] = {m.All, m.Current, m.Marked, m.Filter};
    // Reads the flags of m at the time of the call. A value outside the four kinds, such as the -1
    // used below for no choice, is not allowed.
    auto allowedKind = [&](int kind) {
        switch (kind) {
            case skAll:
                return m.All;
            case skCurrent:
                return m.Current;
            case skMarked:
                return m.Marked;
            case skFilter:
                return m.Filter;
            default:
                return false;
        }
    };
    m.Checked = c.Checked;
    // A program-wide report offers no record choices, so it is exempt and keeps the caller's
    // value.
    if (!r->IsProgramWide() && !allowedKind(m.Checked)) {
        // This order must match the array allowed index by index. For example, with marked rows
        // checked but none marked, and all rows switched off, the current record is taken if it is
        // allowed.
        const int order[] = {skAll, skCurrent, skMarked, skFilter};
        m.Checked = -1;
        for (int i = 0; i < 4 && m.Checked < 0; ++i)
            if (allowed[i])
                m.Checked = order[i];
    }
    // Still not allowed means that the fallback found nothing and Checked is -1, so there are no
    // rows to prepare.
    if (!r->IsProgramWide() && !allowedKind(m.Checked))
        preview = print = edit = false;
    // Rule 7: the current record and the marked rows have no period.
    if (m.Checked == skCurrent || m.Checked == skMarked)
        m.PeriodFrom = m.PeriodTo = false;
    // The user's rights are combined with the description's keys only here, after the rules above
    // have settled the local flags. Restoring additionally needs a modified report, deleting and
    // renaming a user-owned one.
    m.Preview = c.MayPrint && preview;
    m.Print = c.MayPrint && print;
    m.EditVisible = c.MayChange && !templateFile.isEmpty();
    m.Edit = m.EditVisible && edit;
    m.Restore = c.MayChange && restore && r->IsModified();
    m.Copy = c.MayChange && copy;
    m.Delete = c.MayChange && remove && r->IsUserOwned();
    m.Rename = c.MayChange && rename && r->IsUserOwned();
    m.SetDefault = c.MayChange && m.SetDefault;
    // Each line-break character becomes a blank, so a CR LF pair leaves two.
    m.Description = ReadIniSectionText(r->FullFileName(), u"Popis"_s).replace(u'\r', u' ').replace(u'\n', u' ');
    return m;
}

void WriteReportPrintKeys(const QString& descriptionFile, int copies, bool useDefault, const QString& printer)
{
    // A description that does not exist is left alone, so that no file holding only print settings
    // is created.
    if (!QFileInfo(descriptionFile).isFile())
        return;
    TExIniFile ini(descriptionFile);
    ini.WriteInteger(kManagerNastaveni, u"Kopii"_s, copies);
    ini.WriteBool(kManagerNastaveni, u"PouzitVychoziTiskarnu"_s, useDefault);
    // Choosing the default printer also clears the stored name, so no earlier printer stays behind
    // in the description.
    ini.WriteString(kManagerNastaveni, u"Tiskarna"_s, useDefault ? QString() : printer);
    ini.UpdateFile();
}

QString CopyReport(TReportRec& report, const QString& title, QString& newFileName)
{
    TReportGroup* group = report.Group();
    QString base = report.BaseName();
    // MakeCopyName works on a title too, but the copy gets the title passed by the caller; only
    // the new base is used.
    QString unusedTitle = report.Title();
    if (group)
        group->MakeCopyName(base, unusedTitle);
    // The copy starts in state K whatever the state of its source. newFileName is set before the
    // file operations, so it is filled even when an error is returned.
    newFileName = DescriptionName(report, base, u'K', title);
    const QString target = QDir(report.GetDirectory()).filePath(newFileName);
    if (QFileInfo::exists(target) || !QFile::copy(report.FullFileName(), target))
        return u"Soubor již existuje\n%1\nVyberte jiný název pro pojmenování kopie."_s.arg(target);
    const QString templateFile = report.ReadTemplateFile();
    if (!templateFile.isEmpty() && QFileInfo::exists(templateFile)) {
        // The copy gets a template file of its own. Sharing one would let an edit of the copy
        // change the source report as well.
        const QString copy = UniqueFileName(templateFile);
        if (!QFile::copy(templateFile, copy))
            return u"Soubor již existuje\n%1\nVyberte jiný název pro pojmenování kopie."_s.arg(copy);
        // A record for the new description is needed here, because report still refers to the
        // source and would have its own template entry overwritten.
        TReportRec copied(newFileName, group);
        copied.WriteTemplateFile(copy);
    }
    if (group)
        group->Reload(OpenReportCompany());
    return {};
}

QString RenameReport(TReportRec& report, const QString& title, QString& newFileName)
{
    // Base and state stay as they are; the title is the part the caller changes. The template is
    // not renamed.
    newFileName = DescriptionName(report, report.BaseName(), report.StateLetter(), title);
    const QString target = QDir(report.GetDirectory()).filePath(newFileName);
    if (QFileInfo::exists(target) || !QFile::rename(report.FullFileName(), target))
        return u"Soubor již existuje\n%1\nVyberte jiný název pro pojmenování sestavy."_s.arg(target);
    if (TReportGroup* group = report.Group())
        group->Reload(OpenReportCompany());
    return {};
}

QString DeleteReport(std::unique_ptr<TReportRec>& report)
{
    // Title and template path are taken first, because the description file and the record are
    // both gone by the time they are needed.
    const QString title = report->Title();
    const QString templateFile = report->ReadTemplateFile();
    if (!QFile::remove(report->FullFileName()))
        return u"Chyba při pokusu smazat sestavu \n%1"_s.arg(title);
    // Reset only once the description is removed, so a failure above leaves the caller its record.
    // If the template then cannot be removed, an error is returned although report is already
    // null; the caller has to test the pointer, not just the text.
    report.reset();
    if (!templateFile.isEmpty() && QFileInfo::exists(templateFile) && !QFile::remove(templateFile))
        return u"Chyba při pokusu smazat sestavu \n%1"_s.arg(templateFile);
    return {};
}

// The backup lies beside the template with only the extension changed. Backup, comparison and
// restore all take the name from here and so refer to the same file.
QString TemplateBackupName(const QString& templateFile) { return RemoveFileExt(templateFile) + u".qro"_s; }

QString BackupTemplate(const TReportRec& report)
{
    const QString templateFile = report.ReadTemplateFile();
    if (templateFile.isEmpty())
        return {};
    const QString backup = TemplateBackupName(templateFile);
    // An existing backup is never overwritten: it holds the template from before the first edit,
    // and a second copy would replace that with an edited one.
    if (QFileInfo::exists(backup))
        return {};
    if (QFile::copy(templateFile, backup)) {
        // The copy keeps the template's time, so that an unchanged template
        // compares equal.
        QFile b(backup);
        // setFileTime needs an open file, and ReadWrite opens it without truncating the content.
        if (b.open(QIODevice::ReadWrite))
            b.setFileTime(QFileInfo(templateFile).lastModified(), QFileDevice::FileModificationTime);
        return {};
    }
    return u"Chyba při zálohování souboru s předlohou sestavy\n%1\nOriginál předlohy nebude možno po případných "
           u"změnách obnovit."_s.arg(backup);
}

QString AfterTemplateEdited(TReportRec& report)
{
    const QString templateFile = report.ReadTemplateFile();
    if (templateFile.isEmpty())
        return {};
    const QString backup = TemplateBackupName(templateFile);
    qint64 size1 = 0, size2 = 0;
    QDateTime time1, time2;
    if (!GetFileSizeAndDate(templateFile, size1, time1))
        return u"Chyba při přístupu k souboru\n%1"_s.arg(templateFile);
    // A missing backup is an error here, since there is nothing to compare with.
    if (!GetFileSizeAndDate(backup, size2, time2))
        return u"Chyba při přístupu k souboru\n%1"_s.arg(backup);
    // Both must agree for the template to count as unchanged; an edit that keeps the size is still
    // noticed by its time.
    if (size1 == size2 && time1 == time2)
        return {};
    // S becomes R and K becomes X. A report already in R or X keeps its name however often it is
    // edited again.
    if (report.StateLetter() == u'S')
        return ChangeState(report, u'R');
    if (report.StateLetter() == u'K')
        return ChangeState(report, u'X');
    return {};
}

QString RestoreReport(TReportRec& report)
{
    if (!report.IsModified())
        return {};
    const QString templateFile = report.ReadTemplateFile();
    const QString backup = TemplateBackupName(templateFile);
    // QFile::copy does not overwrite an existing file, so the template has to be removed first.
    QFile::remove(templateFile);
    if (!QFile::copy(backup, templateFile))
        return u"Chyba při obnovení předlohy sestavy \n%1\nze záložního souboru\n%2"_s.arg(templateFile, backup);
    QFile t(templateFile);
    // With the backup's time restored, the next comparison after editing finds the two files equal
    // unless something really changed.
    if (t.open(QIODevice::ReadWrite))
        t.setFileTime(QFileInfo(backup).lastModified(), QFileDevice::FileModificationTime);
    // Reverses the change made after editing: R goes back to S, any other modified state to K. The
    // backup itself stays for later edits.
    return ChangeState(report, report.StateLetter() == u'R' ? u'S' : u'K');
}

bool SwitchReportLanguage(const QString& reportsRoot, const QString& code, int& kept)
{
    const QString folder = QDir(QDir(reportsRoot).filePath(u"JazykoveVerze"_s)).filePath(code);
    // Set before the folder test, so the caller reads 0 and not an old count when the language has
    // no folder.
    kept = 0;
    if (!QFileInfo(folder).isDir())
        return false;
    kept = SeedShippedReports(folder, reportsRoot).kept;
    return true;
}

QString KeptReportsText(int kept)
{
    // Zero gives an empty text, meaning there is nothing to tell the user; 3 gives the sentence
    // with "(3)".
    if (kept <= 0)
        return {};
    return u"Sestavy a předlohy změněné nebo vytvořené uživatelem (%1) zůstaly beze změny."_s.arg(kept);
}

}  // namespace pelorn::reports
