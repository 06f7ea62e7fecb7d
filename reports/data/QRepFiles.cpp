/*
 * Keeps a process-wide tree of report groups and the definition files in their directories. A
 * report's flags, company kinds and title live in its file name, which TReportRec takes apart and
 * puts together again, so changing a default means renaming the file. Other settings are read from
 * the file at each call. ReloadReportGroups builds the tree when needed, replaces the records in
 * every group and then calls the listener. Watchers hear of each record as it is freed, so that no
 * one keeps a pointer to it.
 */
#include "reports/data/QRepFiles.h"

#include "data/DataModG.h"
#include "data/QDbFirma.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/FStrUtils.h"
#include "platform/dataset/FilterExpr.h"
#include "reports/data/QRepRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace pelorn::reports {

namespace {

const QString kRepNastaveni = QStringLiteral("Nastaveni");

// Default bits of the company kinds (bit 0: no company open).
int KindBit(QChar kind)
{
    switch (kind.unicode()) {
        case 'H':
            return 1;
        case 'J':
            return 2;
        case 'P':
            return 3;
        case 'C':
            return 4;
        case 'N':
            return 7;
        default:
            return -1;
    }
}

QString DecodeFileText(const QByteArray& bytes)
{
    // Strict UTF-8 is tried first, and one bad sequence sends the whole file to Windows-1250.
    // Stateless makes a sequence cut off at the end count as an error too.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return DecodeWindows1250(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

QString& RootDirOverride()
{
    static QString dir;
    return dir;
}

struct TReportTree {
    std::unique_ptr<TReportGroup> root;
    // Declared after the root so that it is destroyed before it: this record points to the root as
    // its group.
    std::unique_ptr<TReportRec> gridReport;
};

TReportTree& Tree()
{
    static TReportTree tree;
    return tree;
}

}  // namespace

TReportCompany OpenReportCompany()
{
    if (!data::dmG || !data::dmG->IsFirmaOpen())
        return TReportCompany::None();
    const QString kind = data::dmG->FirmaKind();
    // A company without a kind passes a null character, for which KindBit has no bit.
    return TReportCompany::Of(kind.isEmpty() ? QChar() : kind.at(0));
}

// Bit 0 is written as a leading zero and the other bits, shifted down by one, as a decimal number:
// 6 gives 3, 7 gives 03, 1 gives 0, and no flags give no text.
QString EncodeDefaultFlags(std::uint8_t flags)
{
    if (flags == 0)
        return {};
    if (flags == 1)
        return QStringLiteral("0");
    const QString rest = QString::number(flags >> 1);
    return (flags & 1) ? QStringLiteral("0") + rest : rest;
}

// The inverse of EncodeDefaultFlags: 03 gives 3 << 1 = 6, and the leading zero adds bit 0 for 7.
// Text that is no number, the empty one included, gives no flags.
std::uint8_t DecodeDefaultFlags(const QString& number)
{
    bool ok = false;
    const int n = number.toInt(&ok);
    if (!ok || n < 0)
        return 0;
    // A zero alone stands for bit 0 and nothing else.
    if (n == 0)
        return 1;
    const std::uint8_t bits = std::uint8_t((n << 1) & 0xFF);
    // A leading zero before the number keeps bit 0 with the others.
    return number.startsWith(QLatin1Char('0')) ? std::uint8_t(bits | 1) : bits;
}

int DefaultFlagBit(const TReportCompany& company) { return company.open ? KindBit(company.kind) : 0; }

// Returns the lines of a section as they stand, joined by carriage returns. The result is empty
// when the file cannot be opened or has no such section.
QString ReadIniSectionText(const QString& fileName, const QString& section)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QString text = DecodeFileText(f.readAll());
    QStringList lines = text.split(QLatin1Char('\n'));
    // Without this, headings in files with CR LF line ends would not match, because the whole line
    // is compared.
    for (QString& l : lines)
        if (l.endsWith(QLatin1Char('\r')))
            l.chop(1);
    const QString head = QLatin1Char('[') + section + QLatin1Char(']');
    int i = 0;
    while (i < lines.size() && lines.at(i).compare(head, Qt::CaseInsensitive) != 0)
        ++i;
    if (i >= lines.size())
        return {};
    QStringList out;
    for (++i; i < lines.size(); ++i) {
        const QString& l = lines.at(i);
        // An empty line ends the section as well as the next heading does, so keys after a gap are
        // not returned.
        if (l.isEmpty() || l.startsWith(QLatin1Char('[')))
            break;
        out << l;
    }
    return out.join(QLatin1Char('\r'));
}

bool IsFirstEngineTemplate(const QString& fileName)
{
    return QFileInfo(fileName).suffix().compare(QStringLiteral("qr2"), Qt::CaseInsensitive) == 0;
}

// --- TReportRec ------------------------------------------------------------------------

TReportRec::TReportRec(const QString& fileName, TReportGroup* group) : m_group(group) { ParseFileName(fileName); }

namespace {
// Never freed: the report tree's records are freed at exit, and they tell
// the watchers, whichever of the two was made first.
std::vector<std::pair<int, std::function<void(TReportRec*)>>>& RecWatchers()
{
    static auto* watchers = new std::vector<std::pair<int, std::function<void(TReportRec*)>>>;
    return *watchers;
}
}  // namespace

int AddReportRecWatcher(std::function<void(TReportRec* freed)> watcher)
{
    // Numbers start at 1 and are not used again, so an outdated one cannot remove somebody else's
    // watcher.
    static int lastId = 0;
    RecWatchers().emplace_back(++lastId, std::move(watcher));
    return lastId;
}

void RemoveReportRecWatcher(int id)
{
    std::erase_if(RecWatchers(), [id](const auto& w) { return w.first == id; });
}

TReportRec::~TReportRec()
{
    // A copy: a watcher may remove itself while it is told.
    const auto watchers = RecWatchers();
    // The record's name and group can still be read at this point. A watcher removed by another
    // during this round is still called, since the copy holds it.
    for (const auto& [id, watcher] : watchers)
        watcher(this);
    EndPrepare();
}

void TReportRec::ParseFileName(const QString& fileName)
{
    m_baseName.clear();
    m_kindState.clear();
    m_companyKinds.clear();
    m_title.clear();
    m_defaultFlags = 0;
    m_withoutAt = false;
    // An empty name leaves an empty record, as BuildReportGroupTree makes for the grid report.
    if (fileName.isEmpty())
        return;
    QString stem = fileName;
    // Only the last dot ends the stem, so a title may contain dots.
    const int dot = stem.lastIndexOf(QLatin1Char('.'));
    if (dot >= 0)
        stem.truncate(dot);
    const int a = stem.indexOf(QLatin1Char('@'));
    // Without an @ the whole stem is the title, and the flag lets FileName give the same form
    // back.
    if (a < 0) {
        m_withoutAt = true;
        m_title = stem;
        return;
    }
    // The second @ is optional. With only one, the title follows it directly and there are neither
    // flags nor kinds.
    const int b = stem.indexOf(QLatin1Char('@'), a + 1);
    QString number;
    if (b >= 0) {
        for (QChar c : stem.mid(a + 1, b - a - 1)) {
            if (c.isDigit())
                number += c;
            else
                m_companyKinds += c;
        }
    }
    m_defaultFlags = DecodeDefaultFlags(number);
    // The two characters before the @ are the kind and state. The limits cover a shorter start:
    // with a single character the base name is empty and m_kindState gets just that one.
    m_baseName = stem.left(std::max(0, a - 2));
    m_kindState = stem.mid(std::max(0, a - 2), std::min(a, 2));
    m_title = stem.mid((b >= 0 ? b : a) + 1);
}

// Puts the name together so that ParseFileName reads the same fields back from it.
QString TReportRec::FileName() const
{
    if (m_withoutAt && m_defaultFlags == 0 && m_companyKinds.isEmpty() && m_baseName.isEmpty() && m_kindState.isEmpty())
        return m_title + QStringLiteral(".txt");
    QString name = m_baseName + m_kindState + QLatin1Char('@');
    if (m_defaultFlags != 0 || !m_companyKinds.isEmpty())
        name += EncodeDefaultFlags(m_defaultFlags) + m_companyKinds + QLatin1Char('@');
    return name + m_title + QStringLiteral(".txt");
}

QString TReportRec::GetDirectory() const { return m_group ? m_group->Directory() : ReportsRootDir(); }

QString TReportRec::FullFileName() const { return QDir(GetDirectory()).filePath(FileName()); }

bool TReportRec::IsDefault(const TReportCompany& company) const
{
    const int bit = DefaultFlagBit(company);
    return bit >= 0 && (m_defaultFlags & (1u << bit)) != 0;
}

// Stores the default by renaming the file. Returns false when the company's kind has no bit or
// when the rename fails, and after a failed rename the record is as it was.
bool TReportRec::SetDefault(const TReportCompany& company, bool value)
{
    const int bit = DefaultFlagBit(company);
    if (bit < 0)
        return false;
    // Both names are taken before the flags change, because FileName is computed from them.
    const QString oldName = FileName();
    const QString oldFull = FullFileName();
    if (value)
        m_defaultFlags = std::uint8_t(m_defaultFlags | (1u << bit));
    else
        m_defaultFlags = std::uint8_t(m_defaultFlags & ~(1u << bit));
    // Once a flag has brought the @ into the name it stays there, even after the flag is cleared.
    m_withoutAt = m_withoutAt && m_defaultFlags == 0;
    const QString newName = FileName();
    // The flag already had this value, so the disk is left alone.
    if (newName == oldName)
        return true;
    const QDir dir(GetDirectory());
    // An existing file with the new name is not overwritten.
    if (!QFile::exists(oldFull) || QFile::exists(dir.filePath(newName)) ||
        !QFile::rename(oldFull, dir.filePath(newName))) {
        // Parsing the old name restores the flags and m_withoutAt together, so the record still
        // matches its file.
        ParseFileName(oldName);
        MsgBoxError(QString(), QStringLiteral("Chyba při aktualizaci definičního souboru \n%1").arg(oldFull));
        return false;
    }
    return true;
}

// Empty company kinds mean every kind. With no company open the answer is false.
bool TReportRec::IsShownForCompany(const TReportCompany& company) const
{
    return company.open &&
           (m_companyKinds.isEmpty() || (!company.kind.isNull() && m_companyKinds.contains(company.kind)));
}

bool TReportRec::IsEnvelope() const { return m_group && m_group->Name() == QStringLiteral("Obalky"); }

bool TReportRec::IsModified() const
{
    // The letter X counts both as modified and as the user's own, so it appears here and in
    // IsUserOwned.
    const QChar s = StateLetter();
    return s == QLatin1Char('R') || s == QLatin1Char('X');
}

bool TReportRec::IsUserOwned() const
{
    const QChar s = StateLetter();
    return s == QLatin1Char('K') || s == QLatin1Char('U') || s == QLatin1Char('X');
}

bool TReportRec::IsProgramWide() const { return m_group && m_group->ShownWithoutCompany(); }

// Pictures go in pairs, the plain one and then the changed one: D gives 14, or 15 when modified. U
// has a single picture for both.
int TReportRec::ImageIndex() const
{
    const int changed = IsModified() ? 1 : 0;
    switch (KindLetter().unicode()) {
        case 'D':
            return 14 + changed;
        case 'E':
            return 8 + changed;
        case 'F':
            return 18 + changed;
        case 'G':
            return 10 + changed;
        case 'O':
            return 16 + changed;
        case 'U':
            return 13;
        default:
            return 6 + changed;
    }
}

int TReportRec::GetTypeNumber() const
{
    TExIniFile ini(FullFileName());
    return ini.ReadInteger(kRepNastaveni, QStringLiteral("Typ"), -1);
}

// The folder is taken relative to the report's own directory, and an absolute one is used as it
// is. Backslashes become slashes so that the path works on every platform. No template in the
// settings gives an empty result.
QString TReportRec::ReadTemplateFile() const
{
    TExIniFile ini(FullFileName());
    const QString name = ini.ReadString(kRepNastaveni, QStringLiteral("Predloha"), QString());
    if (name.isEmpty())
        return {};
    const QString dir = ini.ReadString(kRepNastaveni, QStringLiteral("PredlohaDir"), QStringLiteral("Predlohy"));
    QString folder = dir;
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return QDir(QDir(GetDirectory()).filePath(folder)).filePath(name);
}

// Only the bare file name is stored and PredlohaDir is not touched, so ReadTemplateFile will look
// for the file in the folder already set there.
void TReportRec::WriteTemplateFile(const QString& fileName) const
{
    TExIniFile ini(FullFileName());
    ini.WriteString(kRepNastaveni, QStringLiteral("Predloha"), QFileInfo(fileName).fileName());
    ini.UpdateFile();
}

// A print range of 1 rules a period out; otherwise there is one when the section holds at least
// one key that is not blank. A missing range counts as 4.
bool TReportRec::HasPeriod() const
{
    TExIniFile ini(FullFileName());
    if (ini.ReadInteger(kRepNastaveni, QStringLiteral("RozsahTisku"), 4) == 1)
        return false;
    QStringList keys;
    ini.ReadSection(QStringLiteral("Obdobi"), keys);
    keys.removeAll(QString());
    return !keys.isEmpty();
}

// LoadReports sorts with this order and AddReport searches by it, so both must go on using it.
int TReportRec::CompareByFileName(const TReportRec& a, const TReportRec& b)
{
    return dataset::CzechCompare(a.FileName(), b.FileName(), false);
}

// --- TReportGroup ------------------------------------------------------------------------

TReportGroup::TReportGroup(const QString& name, const QString& caption, const QString& companyKinds,
                           TReportGroup* parent, bool shownWithoutCompany, bool alwaysShown)
    : m_name(name),
      m_caption(caption),
      m_companyKinds(companyKinds),
      m_parent(parent),
      m_shownWithoutCompany(shownWithoutCompany),
      m_alwaysShown(alwaysShown)
{
}

TReportGroup::~TReportGroup() = default;

// The group owns the new subgroup. The returned pointer stays good when more are added, since only
// the owning pointers move in the vector.
TReportGroup* TReportGroup::AddSubgroup(const QString& name, const QString& caption, const QString& companyKinds,
                                        bool shownWithoutCompany, bool alwaysShown)
{
    m_subgroups.push_back(
        std::make_unique<TReportGroup>(name, caption, companyKinds, this, shownWithoutCompany, alwaysShown));
    return m_subgroups.back().get();
}

// Looks through the direct subgroups before going deeper, so a near group wins over a deeper one
// of the same name. The group itself is not compared.
TReportGroup* TReportGroup::FindGroup(const QString& name) const
{
    for (const auto& g : m_subgroups)
        if (g->Name() == name)
            return g.get();
    for (const auto& g : m_subgroups)
        if (TReportGroup* found = g->FindGroup(name))
            return found;
    return nullptr;
}

// Searches this group only, not its subgroups, and the case of the name matters.
TReportRec* TReportGroup::FindReport(const QString& fileName) const
{
    for (const auto& r : m_reports)
        if (r->FileName() == fileName)
            return r.get();
    return nullptr;
}

// The group's own default comes first, then the first one found in the subgroups, in their order.
TReportRec* TReportGroup::FindDefaultReport() const
{
    if (m_defaultReport)
        return m_defaultReport;
    for (const auto& g : m_subgroups)
        if (TReportRec* r = g->FindDefaultReport())
            return r;
    return nullptr;
}

// Hands the record over to the caller, searching the subgroups too; null when it is nowhere. The
// record still points to its old group until AddReport gives it a new one.
std::unique_ptr<TReportRec> TReportGroup::RemoveReport(TReportRec* report)
{
    for (auto it = m_reports.begin(); it != m_reports.end(); ++it) {
        if (it->get() == report) {
            // Moved out before the erase, which would otherwise destroy the record.
            std::unique_ptr<TReportRec> taken = std::move(*it);
            m_reports.erase(it);
            // Cleared so that the group does not point to a record it no longer owns.
            if (m_defaultReport == report)
                m_defaultReport = nullptr;
            return taken;
        }
    }
    for (const auto& g : m_subgroups)
        if (auto taken = g->RemoveReport(report))
            return taken;
    return nullptr;
}

// Takes ownership and inserts the report in sorted order, after any that compare equal. The report
// must not be null, and the group's list must already be sorted.
TReportRec* TReportGroup::AddReport(std::unique_ptr<TReportRec> report)
{
    report->SetGroup(this);
    // Taken before the move below, which leaves the report pointer null.
    TReportRec* raw = report.get();
    auto pos = std::upper_bound(m_reports.begin(), m_reports.end(), report,
                                [](const auto& a, const auto& b) { return TReportRec::CompareByFileName(*a, *b) < 0; });
    m_reports.insert(pos, std::move(report));
    return raw;
}

// The root adds nothing to the path: its child A gives A, and B under A gives A/B.
QString TReportGroup::GetPath() const
{
    if (!m_parent)
        return {};
    const QString up = m_parent->GetPath();
    return up.isEmpty() ? m_name : up + QLatin1Char('/') + m_name;
}

QString TReportGroup::Directory() const
{
    const QString path = GetPath();
    return path.isEmpty() ? ReportsRootDir() : QDir(ReportsRootDir()).filePath(path);
}

int TReportGroup::Depth() const
{
    int depth = 0;
    for (const TReportGroup* g = m_parent; g; g = g->m_parent)
        ++depth;
    return depth;
}

// Adds to the list without clearing it, so a second call would double the records; Reload clears
// first. The root reads no files of its own.
void TReportGroup::LoadReports(const TReportCompany& company)
{
    m_defaultReport = nullptr;
    if (m_parent) {
        const QDir dir(Directory());
        const QStringList names = dir.entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
        for (const QString& name : names) {
            if (!name.endsWith(QStringLiteral(".txt"), Qt::CaseInsensitive))
                continue;
            m_reports.push_back(std::make_unique<TReportRec>(name, this));
            // When several files are marked as default for the company, the last in directory
            // order wins. The pointer survives the sort below, which moves the owners and not the
            // records.
            if (m_reports.back()->IsDefault(company))
                m_defaultReport = m_reports.back().get();
        }
        std::stable_sort(m_reports.begin(), m_reports.end(),
                         [](const auto& a, const auto& b) { return TReportRec::CompareByFileName(*a, *b) < 0; });
    }
    for (const auto& g : m_subgroups)
        g->LoadReports(company);
}

void TReportGroup::ClearReports()
{
    // Cleared before the records are freed, because their watchers run meanwhile and must not find
    // a default that is going away.
    m_defaultReport = nullptr;
    m_reports.clear();
    for (const auto& g : m_subgroups)
        g->ClearReports();
}

void TReportGroup::Reload(const TReportCompany& company)
{
    ClearReports();
    LoadReports(company);
}

// A hidden parent hides everything below it, even a group marked as always shown. Empty company
// kinds admit every kind of an open company.
bool TReportGroup::IsShown(const TReportCompany& company) const
{
    if (!m_parent)
        return true;
    if (!m_parent->IsShown(company))
        return false;
    const bool forCompany =
        company.open && (m_companyKinds.isEmpty() || (!company.kind.isNull() && m_companyKinds.contains(company.kind)));
    return forCompany || m_alwaysShown || (m_shownWithoutCompany && !company.open);
}

// Changes both arguments to values that no report of this group has; subgroups are not searched.
void TReportGroup::MakeCopyName(QString& base, QString& title) const
{
    auto baseTaken = [this](const QString& b) {
        return std::any_of(m_reports.begin(), m_reports.end(), [&](const auto& r) { return r->BaseName() == b; });
    };
    auto titleTaken = [this](const QString& t) {
        return std::any_of(m_reports.begin(), m_reports.end(), [&](const auto& r) { return r->Title() == t; });
    };
    QString longer = base;
    QString candidate = IncAlphaNum(longer);
    while (baseTaken(candidate)) {
        // On a clash the name is made longer before the next try, so each round tests a different
        // and longer start.
        longer += QStringLiteral("ZA");
        candidate = IncAlphaNum(longer);
    }
    base = candidate;
    const QString word = QStringLiteral("Kopie");
    QString copyTitle = word + QLatin1Char(' ') + title;
    // A copy of Title becomes Kopie Title, and while that is taken Kopie(2) Title, Kopie(3) Title
    // and so on.
    for (int n = 2; titleTaken(copyTitle); ++n)
        copyTitle = word + QStringLiteral("(%1) ").arg(n) + title;
    title = copyTitle;
}

// --- the process-wide tree -------------------------------------------------------------------

QString ReportsRootDir() { return RootDirOverride().isEmpty() ? data::ReportsDir() : RootDirOverride(); }

// An empty directory brings back data::ReportsDir().
void SetReportsRootDir(const QString& dir) { RootDirOverride() = dir; }

void BuildReportGroupTree()
{
    TReportTree& t = Tree();
    // Freed before the root it points to. Every group and record pointer from the old tree is
    // invalid after this.
    t.gridReport.reset();
    t.root.reset();
    t.root = BuildStandardReportGroups(ReportsRootDir());
    t.gridReport = std::make_unique<TReportRec>(QString(), t.root.get());
}

std::function<void()>& ReloadedListener()
{
    static std::function<void()> listener;
    return listener;
}

// There is one listener; a new one replaces it, and an empty one turns the call off.
void SetReportGroupsReloadedListener(std::function<void()> listener) { ReloadedListener() = std::move(listener); }

void ReloadReportGroups()
{
    if (!Tree().root)
        BuildReportGroupTree();
    // The groups stay and only their records are replaced, so pointers to groups outlive a reload
    // while pointers to reports do not.
    Tree().root->Reload(OpenReportCompany());
    if (ReloadedListener())
        ReloadedListener()();
}

TReportGroup* ReportRoot() { return Tree().root.get(); }

// Null until the tree has been built. A reload keeps this record, since it is not in any group's
// list.
TReportRec* GridReportRec() { return Tree().gridReport.get(); }

}  // namespace pelorn::reports
