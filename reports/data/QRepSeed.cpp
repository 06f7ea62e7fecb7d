/*
 * Brings the reports root in line with the shipped tree, one file at a time, and counts each file
 * as added, replaced or kept. A report description is matched by what its name stands for, a
 * template by its backup and its bytes, and other files by existence alone. The choice is complete
 * before CopyFile runs, because that call removes the target first. The print keys are the one
 * thing carried across a replacement: they are read from the old description before the copy and
 * written back after it.
 */
#include "reports/data/QRepSeed.h"

#include "data/QDbFirma.h"
#include "foundation/FErrors.h"
#include "foundation/FExIniFiles.h"
#include "reports/data/QRepFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace pelorn::reports {

namespace {

const QString kSeedNastaveni = QStringLiteral("Nastaveni");
const QStringList kPrintKeys = {QStringLiteral("Kopii"), QStringLiteral("PouzitVychoziTiskarnu"),
                                QStringLiteral("Tiskarna")};

// Both marks are needed: a ".txt" without "@" is handled like any other file, so it is added when
// missing and otherwise left alone.
bool IsDescriptionFile(const QString& name)
{
    return name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive) && name.contains(QLatin1Char('@'));
}

bool IsTemplateFile(const QString& name) { return IsFirstEngineTemplate(name); }

// The same report under whatever state and flags its name now carries.
QString FindSameReport(const QDir& dir, const TReportRec& shipped)
{
    const QStringList names = dir.entryList({QStringLiteral("*.txt"), QStringLiteral("*.TXT")}, QDir::Files);
    // State and default flags are left out of the comparison, so a report renamed by a change of
    // state is still found. With several matches the first in the directory listing wins.
    for (const QString& name : names) {
        const TReportRec r(name, nullptr);
        if (r.BaseName() == shipped.BaseName() && r.KindLetter() == shipped.KindLetter() &&
            r.Title() == shipped.Title())
            return name;
    }
    return {};
}

void CopyFile(const QString& from, const QString& to)
{
    // A report folder new in the shipped tree may not exist under the root yet.
    QDir().mkpath(QFileInfo(to).absolutePath());
    // QFile::copy refuses to overwrite, so an existing target has to be removed first.
    if (QFile::exists(to) && !QFile::remove(to))
        throw EInOutError(QStringLiteral("Soubor %1 nelze přepsat.").arg(to));
    if (!QFile::copy(from, to))
        throw EInOutError(QStringLiteral("Soubor %1 nelze zapsat.").arg(to));
    // Shipped files are installed read-only; the copy is the user's to change.
    QFile::setPermissions(to, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
}

// True when the template the description file names has a backup beside
// it: the user has edited it.
bool TemplateHasBackup(const QString& descriptionFile)
{
    TExIniFile ini(descriptionFile);
    const QString name = ini.ReadString(kSeedNastaveni, QStringLiteral("Predloha"), QString());
    // A description that names no template has nothing whose backup could be looked for.
    if (name.isEmpty())
        return false;
    QString folder = ini.ReadString(kSeedNastaveni, QStringLiteral("PredlohaDir"), QStringLiteral("Predlohy"));
    // The folder may be stored with Windows separators, which QDir does not split on other
    // platforms.
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QDir dir(QDir(QFileInfo(descriptionFile).absolutePath()).filePath(folder));
    // completeBaseName drops just the last suffix: a template "A.b.ext" is looked up as "A.b.qro".
    return QFile::exists(dir.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".qro")));
}

bool SameContent(const QString& a, const QString& b)
{
    QFile fa(a), fb(b);
    // A file that cannot be opened counts as different, so the caller goes on to replace the
    // template.
    if (!fa.open(QIODevice::ReadOnly) || !fb.open(QIODevice::ReadOnly))
        return false;
    return fa.size() == fb.size() && fa.readAll() == fb.readAll();
}

// The same report apart from the print keys the user may have set.
bool SameReport(const QString& shippedFile, const QString& presentFile)
{
    TExIniFile a(shippedFile);
    TExIniFile b(presentFile);
    QStringList sa, sb;
    a.ReadSections(sa);
    b.ReadSections(sb);
    // The lists are compared in order, so the same sections in another sequence make the reports
    // differ.
    if (sa != sb)
        return false;
    auto lines = [](const TExIniFile& ini, const QString& section) {
        QStringList l;
        ini.ReadSectionValues(section, l);
        // Print keys are dropped from this one section on both sides: "Kopii=2" against "Kopii=1"
        // leaves the reports equal, while the same key in another section still counts.
        if (section.compare(kSeedNastaveni, Qt::CaseInsensitive) == 0)
            l.erase(std::remove_if(l.begin(), l.end(),
                                   [](const QString& line) {
                                       const QString key = line.section(QLatin1Char('='), 0, 0);
                                       return kPrintKeys.contains(key, Qt::CaseInsensitive);
                                   }),
                    l.end());
        return l;
    };
    for (const QString& section : sa)
        if (lines(a, section) != lines(b, section))
            return false;
    return true;
}

}  // namespace

TSeedResult SeedShippedReports(const QString& shippedDir, const QString& reportsDir)
{
    TSeedResult result;
    const QDir shipped(shippedDir);
    // Without a shipped tree there is nothing to lay out: the counts stay zero and no error is
    // raised.
    if (!shipped.exists())
        return result;
    QDirIterator it(shippedDir, QDir::Files, QDirIterator::Subdirectories);
    // An error from CopyFile ends the walk; files handled before it stay as they were written.
    while (it.hasNext()) {
        const QString source = it.next();
        const QString relative = shipped.relativeFilePath(source);
        const QString target = QDir(reportsDir).filePath(relative);
        const QFileInfo info(target);
        const QString name = info.fileName();
        if (IsDescriptionFile(name)) {
            const TReportRec shippedRec(name, nullptr);
            const QDir folder(info.absolutePath());
            const QString present = folder.exists() ? FindSameReport(folder, shippedRec) : QString();
            // No file here stands for this report, so it is added under its shipped name.
            if (present.isEmpty()) {
                CopyFile(source, target);
                ++result.added;
                continue;
            }
            const QString presentPath = folder.filePath(present);
            const TReportRec presentRec(present, nullptr);
            // Any one of the three is enough to keep the file: a state other than S, an edited
            // template, or content that already matches.
            if (presentRec.StateLetter() != QLatin1Char('S') || TemplateHasBackup(presentPath) ||
                SameReport(source, presentPath)) {
                ++result.kept;
                continue;
            }
            // Collected by position in kPrintKeys, which the write-back below relies on. A missing
            // key and an empty one both become an empty string.
            QStringList values;
            {
                TExIniFile old(presentPath);
                for (const QString& key : kPrintKeys)
                    values << (old.ValueExists(kSeedNastaveni, key) ? old.ReadString(kSeedNastaveni, key, QString())
                                                                    : QString());
            }
            // Copied under the present name, not the shipped one, so the flags that name carries
            // survive and no second file for the same report appears.
            CopyFile(source, presentPath);
            {
                TExIniFile fresh(presentPath);
                // Empty values are skipped, so the shipped setting stands for them. With an old
                // Kopii of 2 and no Tiskarna, Kopii becomes 2 and Tiskarna stays as shipped.
                for (int i = 0; i < kPrintKeys.size(); ++i)
                    if (!values.at(i).isEmpty())
                        fresh.WriteString(kSeedNastaveni, kPrintKeys.at(i), values.at(i));
                fresh.UpdateFile();
            }
            ++result.replaced;
        } else if (!info.exists()) {
            CopyFile(source, target);
            ++result.added;
        } else if (IsTemplateFile(name) &&
                   !QFile::exists(
                       QDir(info.absolutePath()).filePath(info.completeBaseName() + QStringLiteral(".qro"))) &&
                   !SameContent(source, target)) {
            // Reached when the template exists without a ".qro" beside it and its bytes differ;
            // the contents are read last, after the cheaper tests.
            CopyFile(source, target);
            ++result.replaced;
        } else {
            ++result.kept;
        }
    }
    return result;
}

QString ShippedReportsDir() { return QDir(data::InstallDir()).filePath(QStringLiteral("Sestavy")); }

}  // namespace pelorn::reports
