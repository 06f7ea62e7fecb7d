#include "exchange/conversion/QCnvTaxOfficeReports.h"

#include "foundation/FErrors.h"
#include "foundation/FFileUtils.h"
#include "platform/db/Storage.h"
#include "reports/engine/QqrXml.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pelorn::exchange::conversion {

using namespace Qt::Literals::StringLiterals;

namespace {

// One name of a folder entry, never a path: a name copied from another
// system may hold that system's separator.
bool IsSafeName(const QString& name)
{
    if (name.isEmpty() || name == u"."_s || name == u".."_s)
        return false;
    for (const QChar c : name)
        if (c == u'/' || c == u'\\' || c.unicode() < 0x20)
            return false;
    return true;
}

// The entry of the folder whose name equals Name without regard to case
// (the exact spelling wins); empty when there is none.
QString EntryIgnoringCase(const QString& dir, const QString& name)
{
    if (QFileInfo(QDir(dir).filePath(name)).exists() || QFileInfo(QDir(dir).filePath(name)).isSymLink())
        return name;
    const QStringList entries =
        QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        if (entry.compare(name, Qt::CaseInsensitive) == 0)
            return entry;
    return {};
}

struct TCopyState {
    QString SourceRoot;  // the old tree, its links resolved
    int Copied = 0;
    int Kept = 0;
    QStringList Lines;
};

// The folder Name of Dir on the program's side, made when missing; empty
// (with its protocol line) when a file or a link stands in its place.
QString TargetFolder(const QString& dir, const QString& name, const QString& shown, TCopyState& state)
{
    const QString existing = EntryIgnoringCase(dir, name);
    const QString target = QDir(dir).filePath(existing.isEmpty() ? name : existing);
    if (!existing.isEmpty()) {
        const QFileInfo info(target);
        if (!info.isSymLink() && info.isDir())
            return target;
        state.Lines << u"Složku %1 nelze doplnit: na jejím místě je soubor nebo odkaz."_s.arg(shown);
        return {};
    }
    if (!QDir().mkpath(target)) {
        state.Lines << u"Složku %1 nelze vytvořit."_s.arg(shown);
        return {};
    }
    return target;
}

void CopyTree(const QString& source, const QString& target, const QString& shownPrefix, TCopyState& state)
{
    const QFileInfoList entries =
        QDir(source).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& info : entries) {
        const QString name = info.fileName();
        const QString shown = shownPrefix + u'/' + name;
        if (!IsSafeName(name)) {
            state.Lines << u"Položka %1 nemá přípustný název, nebyla zkopírována."_s.arg(shown);
            continue;
        }
        QString file = info.filePath();
        if (info.isSymLink()) {
            // Only a file inside the old tree; a folder behind a link is
            // never entered.
            const QString resolved = info.canonicalFilePath();
            if (resolved.isEmpty() || !QFileInfo(resolved).isFile() || !IsPathWithin(resolved, state.SourceRoot)) {
                state.Lines << u"Odkaz %1 nevede na soubor uvnitř složky sestav, nebyl zkopírován."_s.arg(shown);
                continue;
            }
            file = resolved;
        } else if (info.isDir()) {
            const QString folder = TargetFolder(target, name, shown, state);
            if (!folder.isEmpty())
                CopyTree(info.filePath(), folder, shown, state);
            continue;
        } else if (!info.isFile()) {
            state.Lines << u"Položka %1 není soubor, nebyla zkopírována."_s.arg(shown);
            continue;
        }
        // Nothing the program has is overwritten, whatever the case of its
        // name.
        if (!EntryIgnoringCase(target, name).isEmpty()) {
            ++state.Kept;
            continue;
        }
        const QString copy = QDir(target).filePath(name);
        if (!QFile::copy(file, copy)) {
            state.Lines << u"Soubor %1 nelze zkopírovat."_s.arg(shown);
            continue;
        }
        QFile::setPermissions(copy, QFile::permissions(copy) | QFileDevice::WriteOwner);
        ++state.Copied;
        if (name.endsWith(u".qr2"_s, Qt::CaseInsensitive)) {
            try {
                reports::qr::LoadTemplateFile(copy);
            } catch (const std::exception& e) {
                state.Lines << u"Předlohu %1 program neumí otevřít: %2"_s.arg(shown, ErrorText(e));
            }
        }
    }
}

}  // namespace

QStringList InstallTaxOfficeReports(const QString& oldRoot, const QString& reportsDir)
{
    if (!db::findPathIgnoringCase(
             QDir(reportsDir).filePath(u"DanovaKancelar/Predlohy/"_s + QString::fromUtf16(kTaxOfficeMarkerTemplate)))
             .isEmpty())
        return {};
    TCopyState state;
    bool found = false;
    for (const QString& tree : {u"DanovaKancelar"_s, u"JazykoveVerze"_s}) {
        const QString source = db::findPathIgnoringCase(QDir(oldRoot).filePath(u"Sestavy/"_s + tree));
        if (source.isEmpty() || !QFileInfo(source).isDir())
            continue;
        found = true;
        state.SourceRoot = QFileInfo(source).canonicalFilePath();
        if (!QDir().mkpath(reportsDir)) {
            state.Lines << u"Složku %1 nelze vytvořit."_s.arg(QDir::toNativeSeparators(reportsDir));
            break;
        }
        const QString target = TargetFolder(reportsDir, tree, tree, state);
        if (!target.isEmpty())
            CopyTree(state.SourceRoot, target, tree, state);
    }
    if (!found)
        return {};
    QStringList lines{u"Sestavy daňové kanceláře"_s,
                      u"Zkopírováno souborů: %1, ponecháno stávajících: %2."_s.arg(state.Copied).arg(state.Kept)};
    return lines + state.Lines;
}

}  // namespace pelorn::exchange::conversion
