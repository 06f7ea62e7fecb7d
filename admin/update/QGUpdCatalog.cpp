/*
 * Reads the update catalogues into memory tables, compares them with the installed state and fills
 * the tables of offers. A server load fills a source table and refuses it whole when a name or
 * version in it is unacceptable; a reload fills the matching installed table; a comparison then
 * walks the source rows and appends an offer for those that pass. All state lives in the
 * TGUpdateTables handed in, so source and installed tables, and for forms the group selection,
 * must be loaded before comparing. The walks move the cursors of these tables. The path, name and
 * version helpers here also serve the later fetching and installing.
 */
#include "admin/update/QGUpdCatalog.h"

#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "data/QGUpdateTables.h"
#include "foundation/FFileUtils.h"
#include "platform/dataset/TField.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <optional>

namespace pelorn::admin {

using dataset::TDataSet;
using dataset::TMemTable;

// Folders are joined to file names by plain concatenation throughout the update, so they pass
// through here first: "C:\Data" becomes "C:/Data/".
QString Slash(QString dir)
{
    dir.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // An empty folder must stay empty: a lone "/" would turn a relative name into one at the root
    // of the file system.
    if (!dir.isEmpty() && !dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir;
}

namespace {

QString S(const char* s) { return QString::fromLatin1(s); }

// How a refused name is shown: control characters as "?", an empty name
// described in words.
QString ShownName(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("(prázdný název)");
    QString shown = name;
    // Format characters are replaced as well because some, such as U+202E, are invisible and
    // reorder the text around them in the message.
    for (QChar& c : shown)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QLatin1Char('?');
    return shown;
}

// Refuses the whole catalogue in the table when one of the named fields
// holds a name that may not become a file name (an empty name included),
// a variant or a folder that may not. Every row is checked whole.
void CheckCatalogueNames(TMemTable& table, const char* catalogue, const QStringList& nameFields,
                         const QString& variantsField = QString(), const QString& pathField = QString())
{
    // Optional, because an empty name is itself a refused value and an empty string could not mean
    // "nothing found".
    std::optional<QString> bad;
    table.First();
    // The walk ends after the first row with a refused value; one is enough to reject the
    // catalogue.
    while (!table.Eof() && !bad) {
        for (const QString& field : nameFields) {
            const QString value = table.FieldByName(field)->AsString();
            if (!IsSafeUpdateFileName(value)) {
                bad = value;
                break;
            }
        }
        // VariantNames drops empty pieces, so a form without variants passes, while an empty value
        // in one of the name fields does not.
        if (!bad && !variantsField.isEmpty()) {
            for (const QString& v : VariantNames(table.FieldByName(variantsField)->AsString()))
                if (!IsSafeUpdateFileName(v)) {
                    bad = v;
                    break;
                }
        }
        // An empty path is accepted and stands for the program folder itself.
        if (!bad && !pathField.isEmpty()) {
            const QString path = table.FieldByName(pathField)->AsString();
            if (!IsSafeUpdateSubPath(path))
                bad = path;
        }
        table.Next();
    }
    if (bad) {
        // Emptied before the throw, so that a caller who catches the error cannot go on comparing
        // with the refused rows.
        table.EmptyTable();
        throw EUpdateError(
            QStringLiteral("Katalog %1 obsahuje nepřípustný název souboru: %2").arg(S(catalogue), ShownName(*bad)));
    }
    table.First();
}

void LoadCatalogue(TMemTable& table, const data::TGUpdateTables& t, const QString& file)
{
    // A missing file is no error and leaves the table empty. For a source catalogue the comparison
    // then finds nothing to offer; for an installed one each source row counts as not installed.
    table.EmptyTable();
    if (QFileInfo::exists(file))
        t.mtDefsCSVFormat.LoadFromFile(table, file);
    table.First();
}

bool SameDate(const QVariant& a, const QVariant& b)
{
    // A null date equals only another null: null and null are the same, null and 2024-12-31
    // differ. It has to be settled before the conversion to a date.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    return a.toDateTime() == b.toDateTime();
}

bool YearPasses(const QVariant& platnostDo, int year)
{
    // No end date means still valid. Only the year counts: an end of 2023-03-31 passes for 2023
    // and fails for 2024. The search hands in year 0 when its year text is not a number, and then
    // dated forms pass too.
    return platnostDo.isNull() || platnostDo.toDateTime().date().year() >= year;
}

}  // namespace

TUpdateFolders TUpdateFolders::UnderRoot(const QString& root, const QString& programDir)
{
    TUpdateFolders f;
    // Normalized once, so the parts below can be appended directly: root "/srv/p" gives
    // "/srv/p/Update/". The program folder is a separate argument because it need not lie below
    // the root.
    const QString r = Slash(root);
    f.UpdateDir = r + QStringLiteral("Update/");
    f.LocalFormsDir = r + QStringLiteral("Forms/DataPrg/Defs/");
    f.LocalListsDir = r + QStringLiteral("Forms/DataPrg/Lists/");
    f.ProgramDir = Slash(programDir);
    f.GroupSelectionFile = r + QStringLiteral("DATAPRG/SelDefGr.txt");
    f.ConfigFileName = r + QStringLiteral("DATAPRG/Pelorn.cfg");
    return f;
}

TUpdateFolders TUpdateFolders::FromPrgParam()
{
    TUpdateFolders f = UnderRoot(data::PrgParam->ProgramDir(), data::PrgParam->ExeDir());
    f.ConfigFileName = data::PrgParam->ConfigFileName();
    // Derived from the configuration file name set just above, so the order of the two lines
    // matters. absolutePath() has no "/" at its end, hence the one in the literal.
    f.GroupSelectionFile = QFileInfo(f.ConfigFileName).absolutePath() + QStringLiteral("/SelDefGr.txt");
    return f;
}

bool IsSafeUpdateFileName(const QString& name)
{
    // The length is counted in UTF-16 units. The test for ".." also refuses it in the middle, as
    // in "a..b".
    if (name.isEmpty() || name.size() > 200 || name.startsWith(QLatin1Char('.')) || name.startsWith(QLatin1Char(' ')) ||
        name.contains(QStringLiteral("..")))
        return false;
    // Letters and digits are judged by Unicode, so Czech names pass. "/", "\" and ":" are not in
    // the set, which is what keeps out separators and drives, and neither is the comma that
    // separates variants.
    static const QString extra = QStringLiteral(" _-.#+()");
    for (const QChar c : name)
        if (!c.isLetterOrNumber() && !extra.contains(c))
            return false;
    return true;
}

bool IsSafeUpdateSubPath(const QString& path)
{
    QString p = path;
    // Both separators are unified first, so "bin\tools" is judged as the segments "bin" and
    // "tools", and a leading "\" is refused like a leading "/".
    p.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (p.startsWith(QLatin1Char('/')))
        return false;
    // Each segment follows the rule for file names, so "../x" fails on its first segment and
    // "C:/x" on the colon. Skipping empty parts lets "" and a trailing "/" as in "bin/" pass.
    for (const QString& segment : p.split(QLatin1Char('/'), Qt::SkipEmptyParts))
        if (!IsSafeUpdateFileName(segment))
            return false;
    // The split above hides empty segments in the middle, so "a//b" has to be caught here.
    return !p.contains(QStringLiteral("//"));
}

void ProcessUpdateMessages()
{
    // Handlers that run here may set the stop flag. That is why the comparisons take the flag by
    // reference and read it right after this call.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

// --- catalogues -------------------------------------------------------------------

void LoadServerFormCatalogue(data::TGUpdateTables& t, const QString& dir)
{
    LoadCatalogue(t.mtUpdDefs, t, Slash(dir) + S(kFormsCatalogue));
    // DefID and the variants later form file names such as "DefID.fde" and "DefID#variant.fdr", so
    // both are checked before an offer can carry them.
    CheckCatalogueNames(t.mtUpdDefs, kFormsCatalogue, {QStringLiteral("DefID")}, QStringLiteral("VariantySestav"));
}

void LoadServerListCatalogue(data::TGUpdateTables& t, const QString& dir)
{
    LoadCatalogue(t.mtUpdLists, t, Slash(dir) + S(kListsCatalogue));
    // Seznam is the first part of the names "Seznam_Version.fab" and "Seznam_Version.fav";
    // FetchFile checks the composed name again.
    CheckCatalogueNames(t.mtUpdLists, kListsCatalogue, {QStringLiteral("Seznam")});
}

void LoadServerProgramCatalogue(data::TGUpdateTables& t, const QString& dir)
{
    LoadCatalogue(t.mtUpdPrgs, t, Slash(dir) + S(kProgramCatalogue));
    // Both names are required in each row, while Path may be empty.
    CheckCatalogueNames(t.mtUpdPrgs, kProgramCatalogue, {QStringLiteral("UpdateName"), QStringLiteral("ProgramName")},
                        QString(), QStringLiteral("Path"));
    // A version is one to four numbers joined by dots: it is signed and
    // written into the instruction file as it stands.
    static const QRegularExpression version(QStringLiteral("^[0-9]{1,9}(\\.[0-9]{1,9}){0,3}$"));
    // One bad version refuses the catalogue whole, as a bad name does, and again the table is
    // emptied before the throw.
    for (t.mtUpdPrgs.First(); !t.mtUpdPrgs.Eof(); t.mtUpdPrgs.Next()) {
        const QString value = t.mtUpdPrgs.FieldByName(QStringLiteral("Version"))->AsString();
        if (!version.match(value).hasMatch()) {
            t.mtUpdPrgs.EmptyTable();
            throw EUpdateError(QStringLiteral("Katalog %1 obsahuje nepřípustnou verzi: %2")
                                   .arg(S(kProgramCatalogue), ShownName(value)));
        }
    }
    t.mtUpdPrgs.First();
}

void ReloadLocalFormCatalogue(data::TGUpdateTables& t, const TUpdateFolders& f)
{
    // Replaces the rows in memory, so changes not yet saved to the file are lost.
    LoadCatalogue(t.mtLocalDefs, t, f.LocalFormsDir + S(kFormsCatalogue));
}

void ReloadLocalListCatalogue(data::TGUpdateTables& t, const TUpdateFolders& f)
{
    LoadCatalogue(t.mtLocalLists, t, f.LocalListsDir + S(kListsCatalogue));
}

void LoadLocalFormCatalogue(data::TGUpdateTables& t, const TUpdateFolders& f)
{
    // Neither empties the table nor looks for the file first; ReloadLocalFormCatalogue does both
    // and is the one for a fresh state.
    t.mtDefsCSVFormat.LoadFromFile(t.mtLocalDefs, f.LocalFormsDir + S(kFormsCatalogue));
}

void SaveLocalFormCatalogue(data::TGUpdateTables& t, const TUpdateFolders& f)
{
    // The folder need not exist yet when the first forms are installed.
    QDir().mkpath(f.LocalFormsDir);
    t.mtDefsCSVFormat.SaveToFile(t.mtLocalDefs, f.LocalFormsDir + S(kFormsCatalogue));
}

void SaveLocalListCatalogue(data::TGUpdateTables& t, const TUpdateFolders& f)
{
    QDir().mkpath(f.LocalListsDir);
    t.mtDefsCSVFormat.SaveToFile(t.mtLocalLists, f.LocalListsDir + S(kListsCatalogue));
}

// --- comparison -------------------------------------------------------------------

void CompareFormCatalogues(data::TGUpdateTables& t, int year, const bool& stopFlag, bool formsAll, bool aktJazVer)
{
    // Each source row passes the group selection, then the comparison with the installed row of
    // the same DefID, then the test of the year; a row not skipped by then becomes an offer.
    // Locate moves the cursors of the installed and group tables, while the loop runs on the
    // source table alone.
    TMemTable& upd = t.mtUpdDefs;
    TMemTable& local = t.mtLocalDefs;
    TMemTable& sel = t.mtSelectDefs;
    TMemTable& groups = t.mtSelDefGr;
    sel.EmptyTable();
    upd.First();
    while (!upd.Eof()) {
        ProcessUpdateMessages();
        if (stopFlag)
            break;
        auto field = [&upd](const char* name) { return upd.FieldByName(QString::fromLatin1(name)); };
        const QVariant platnostOd = field("PlatnostOd")->Value();
        const QVariant platnostDo = field("PlatnostDo")->Value();
        bool skip = false;
        // A group counts as selected unless listed with Select false.
        if (groups.Locate(QStringLiteral("Group"), field("Skupina")->AsString())) {
            const QVariant select = groups.FieldByName(QStringLiteral("Select"))->Value();
            if (!select.isNull() && !select.toBool())
                skip = true;
        }
        // Without aktJazVer the offer carries no variants, and so the later run fetches none for
        // it.
        const QString variants = aktJazVer ? field("VariantySestav")->AsString() : QString();
        bool onlyPeriod = false;
        int verzeRepLocal = 0;
        if (!skip && local.Locate(QStringLiteral("DefID"), field("DefID")->AsString())) {
            const int lVerze = local.FieldByName(QStringLiteral("Verze"))->AsInteger();
            const int lRep = local.FieldByName(QStringLiteral("VerzeRep"))->AsInteger();
            const int sVerze = field("Verze")->AsInteger();
            const int sRep = field("VerzeRep")->AsInteger();
            // The dates are compared apart from the versions, so a changed validity alone is
            // enough for an offer.
            const bool datesEqual = SameDate(local.FieldByName(QStringLiteral("PlatnostOd"))->Value(), platnostOd) &&
                                    SameDate(local.FieldByName(QStringLiteral("PlatnostDo"))->Value(), platnostDo);
            // formsAll waives the version and year tests for installed forms. A form that is not
            // installed is still held to the year below.
            if (!formsAll) {
                // Installed 3/5 against 3/5 with equal dates is skipped; against 3/6 it is
                // offered, because the second number is lower here.
                if (lVerze >= sVerze && lRep >= sRep && datesEqual)
                    skip = true;
                if (!YearPasses(platnostDo, year))
                    skip = true;
            }
            // With equal versions and other dates only the catalogue row has to change. Such an
            // offer has size 0, and UpdateForms stores its row without fetching a file.
            onlyPeriod = lVerze == sVerze && lRep == sRep && !datesEqual;
            verzeRepLocal = lRep;
        } else if (!skip && !YearPasses(platnostDo, year)) {
            skip = true;
        }
        if (!skip) {
            const int verzeRepUpdate = field("VerzeRep")->AsInteger();
            const bool bezTisku = field("BezTisku")->AsBoolean();
            sel.Append();
            sel.FieldByName(QStringLiteral("DefID"))->SetValue(field("DefID")->Value());
            sel.FieldByName(QStringLiteral("Aktualizovat"))->SetValue(true);
            sel.FieldByName(QStringLiteral("Verze"))->SetValue(field("Verze")->Value());
            // Stays 0 for a form that is not installed. FetchFormFiles uses this pair of numbers
            // to decide about the layout.
            sel.FieldByName(QStringLiteral("VerzeRepLocal"))->SetValue(verzeRepLocal);
            sel.FieldByName(QStringLiteral("VerzeRepUpdate"))->SetValue(verzeRepUpdate);
            sel.FieldByName(QStringLiteral("Velikost"))->SetValue(onlyPeriod ? 0 : field("Velikost")->AsInteger());
            for (const char* name : {"PlatnostOd", "PlatnostDo", "Skupina", "Podskupina", "Nazev", "Barva", "Poradi",
                                     "PopisZmen", "BezTisku"})
                sel.FieldByName(QString::fromLatin1(name))->SetValue(field(name)->Value());
            sel.FieldByName(QStringLiteral("VariantySestav"))
                ->SetValue(variants.isEmpty() ? QVariant() : QVariant(variants));
            // The layout adds no size when the form is not printed or the installed one is
            // current: local 5 against 5 counts nothing. An update number of 0 says nothing about
            // the version, so the size is counted.
            const bool noReport = bezTisku || (!formsAll && verzeRepUpdate != 0 && verzeRepLocal >= verzeRepUpdate);
            sel.FieldByName(QStringLiteral("VelikostReport"))
                ->SetValue(noReport ? 0 : field("VelikostReport")->AsInteger());
            sel.FieldByName(QStringLiteral("VelikostReportVariants"))
                ->SetValue(variants.isEmpty() ? 0 : field("VelikostReportVariants")->AsInteger());
            sel.FieldByName(QStringLiteral("OnlyPeriod"))->SetValue(onlyPeriod);
            // UpdateForms sets this once the files have arrived and installs only rows that have
            // it.
            sel.FieldByName(QStringLiteral("UploadOK"))->SetValue(false);
            sel.Post();
        }
        upd.Next();
    }
    sel.First();
}

void CompareListCatalogues(data::TGUpdateTables& t, const bool& stopFlag)
{
    TMemTable& upd = t.mtUpdLists;
    TMemTable& sel = t.mtSelectLists;
    sel.EmptyTable();
    upd.First();
    while (!upd.Eof()) {
        ProcessUpdateMessages();
        if (stopFlag)
            break;
        const QVariant id = upd.FieldByName(QStringLiteral("ID"))->Value();
        // The right side reads the installed row on which Locate has just stopped, so the order
        // matters. Installed 4 against 5 is offered, 5 against 5 is not.
        const bool offer = !t.mtLocalLists.Locate(QStringLiteral("ID"), id) ||
                           t.mtLocalLists.FieldByName(QStringLiteral("Version"))->AsInteger() <
                               upd.FieldByName(QStringLiteral("Version"))->AsInteger();
        if (offer) {
            sel.Append();
            for (const char* name : {"ID", "Seznam", "PlatiOd", "Caption", "DataFile", "Version", "Size", "Popis"})
                sel.FieldByName(QString::fromLatin1(name))
                    ->SetValue(upd.FieldByName(QString::fromLatin1(name))->Value());
            sel.FieldByName(QStringLiteral("Aktualizovat"))->SetValue(true);
            sel.FieldByName(QStringLiteral("UploadOK"))->SetValue(false);
            sel.Post();
        }
        upd.Next();
    }
    sel.First();
}

void CompareProgramCatalogue(data::TGUpdateTables& t, const TUpdateFolders& f, const bool& stopFlag)
{
    TMemTable& upd = t.mtUpdPrgs;
    TMemTable& sel = t.mtSelectPrgs;
    sel.EmptyTable();
    upd.First();
    while (!upd.Eof()) {
        ProcessUpdateMessages();
        if (stopFlag)
            break;
        QString path = upd.FieldByName(QStringLiteral("Path"))->AsString();
        path.replace(QLatin1Char('\\'), QLatin1Char('/'));
        QString file = f.ProgramDir + path;
        // With an empty Path the text already ends with the "/" of ProgramDir, and a second one
        // must not follow.
        if (!file.endsWith(QLatin1Char('/')))
            file += QLatin1Char('/');
        file += upd.FieldByName(QStringLiteral("ProgramName"))->AsString();
        // The installed state is read from the program file itself, as there is no installed
        // catalogue of program parts. A file without a version gives an empty text, which parses
        // as 0.0.0.0.
        const TVersion local = ParseVersion(LocalFileVersion(file));
        const TVersion server = ParseVersion(upd.FieldByName(QStringLiteral("Version"))->AsString());
        bool offer = false;
        // The major numbers must agree in both cases and the build number is not compared. From
        // 5.2.7 to 5.3.0 is offered only with TestMinor; from 5.2.7 to 5.2.8 is offered either
        // way.
        if (upd.FieldByName(QStringLiteral("TestMinor"))->AsBoolean())
            offer = local.Major == server.Major &&
                    (local.Minor < server.Minor || (local.Minor == server.Minor && local.Release < server.Release));
        else
            offer = local.Major == server.Major && local.Minor == server.Minor && local.Release < server.Release;
        if (offer) {
            sel.Append();
            // Copied by field name, so the order of the columns in the two tables may differ. No
            // tick is set here: UpdateProgramParts takes each offered row.
            for (int i = 0; i < upd.FieldCount(); ++i)
                sel.FieldByName(upd.Fields(i)->FieldName())->SetValue(upd.Fields(i)->Value());
            sel.Post();
        }
        upd.Next();
    }
    sel.First();
}

TVersion ParseVersion(const QString& text)
{
    int parts[4] = {0, 0, 0, 0};
    // Splitting an empty text would give one empty part, which is not a number; skipping it makes
    // "no version" 0.0.0.0.
    if (!text.isEmpty()) {
        const QStringList texts = text.split(QLatin1Char('.'));
        // "2.10" gives {2, 10, 0, 0}; "1..3" raises the error for its empty middle part.
        for (int i = 0; i < texts.size() && i < 4; ++i) {
            bool ok = false;
            const int value = texts[i].toInt(&ok, 10);
            if (!ok)
                throw EConvertError(QStringLiteral("'%1' není platné celé číslo.").arg(texts[i]));
            parts[i] = value;
        }
    }
    return {parts[0], parts[1], parts[2], parts[3]};
}

QString LocalFileVersion(const QString& fileName)
{
    if (!QFileInfo::exists(fileName))
        return QString();
    return GetFileVersionText(fileName);
}

QStringList VariantNames(const QString& variantySestav)
{
    QStringList names;
    // Names are not trimmed: "EN,,DE" gives EN and DE, but "EN, DE" gives " DE", which the name
    // check refuses for its leading blank.
    for (const QString& name : variantySestav.split(QLatin1Char(','), Qt::SkipEmptyParts))
        if (!name.isEmpty())
            names << name;
    return names;
}

// --- form groups ----------------------------------------------------------------

void LoadFormGroupSelection(data::TGUpdateTables& t, const TUpdateFolders& f)
{
    TMemTable& groups = t.mtSelDefGr;
    if (!groups.Active())
        groups.Open();
    groups.EmptyTable();
    // The selection's own file wins; once SaveFormGroupSelection has written it, the section in
    // the configuration file is no longer read.
    if (QFileInfo::exists(f.GroupSelectionFile)) {
        t.mtDefsCSVFormat.LoadFromFile(groups, f.GroupSelectionFile);
    } else if (QFileInfo::exists(f.ConfigFileName)) {
        // A selection that older versions kept in the configuration file.
        QFile cfg(f.ConfigFileName);
        if (cfg.open(QIODevice::ReadOnly)) {
            // Worked on as raw bytes, which leaves the decoding to the table loader.
            const QList<QByteArray> lines = cfg.readAll().split('\n');
            QByteArray rows;
            bool inSection = false;
            for (QByteArray line : lines) {
                if (line.endsWith('\r'))
                    line.chop(1);
                // The order of the three tests matters: the next section ends the walk before its
                // header could become a row, and the own header is recognized last, so it is not
                // collected either.
                if (inSection && line.startsWith('['))
                    break;
                if (inSection && !line.trimmed().isEmpty())
                    rows += line + "\r\n";
                if (line == "[SelDefGr]")
                    inSection = true;
            }
            if (!rows.isEmpty())
                t.mtDefsCSVFormat.LoadFromBytes(groups, rows);
        }
    }
    groups.First();
}

void SaveFormGroupSelection(data::TGUpdateTables& t, const TUpdateFolders& f)
{
    TMemTable& groups = t.mtSelDefGr;
    if (!groups.Active())
        groups.Open();
    // Brings the table out of an unfinished edit before it is written.
    groups.CheckBrowseMode();
    QDir().mkpath(QFileInfo(f.GroupSelectionFile).absolutePath());
    t.mtDefsCSVFormat.SaveToFile(groups, f.GroupSelectionFile);
}

void PrepareFormGroups(data::TGUpdateTables& t, const TUpdateFolders& f)
{
    // The stored selection has to be in place before the installed groups are looked up in it;
    // otherwise each group would be appended as selected and a stored refusal lost.
    LoadFormGroupSelection(t, f);
    ReloadLocalFormCatalogue(t, f);
    TMemTable& local = t.mtLocalDefs;
    TMemTable& groups = t.mtSelDefGr;
    local.First();
    while (!local.Eof()) {
        const QString group = local.FieldByName(QStringLiteral("Skupina"))->AsString();
        // A group already listed keeps its stored choice. An appended group is found by the next
        // form of the same group, so it is added once.
        if (!groups.Locate(QStringLiteral("Group"), group)) {
            groups.Append();
            groups.FieldByName(QStringLiteral("Group"))->SetValue(group.isEmpty() ? QVariant() : QVariant(group));
            groups.FieldByName(QStringLiteral("Select"))->SetValue(true);
            groups.Post();
        }
        local.Next();
    }
    groups.First();
}

}  // namespace pelorn::admin
