/*
 * Runs record searches on a data source and keeps a history of them in an ini file. A search holds
 * pairs of field and text plus two option bits, and Locate turns them into one call on the data
 * set. The history keeps only names in memory; the pairs are in one ini section per search and
 * LoadSearch reads them when needed. AddSearch ties both together: it drops an equal stored
 * search, puts the new one on top, trims and saves. Load has to run before AddSearch if earlier
 * entries are to survive, because SaveList rewrites the list section from the names in memory.
 */
#include "framework/QGHledani.h"

#include "foundation/FExIniFiles.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TDataSource.h"

#include <QDateTime>
#include <QSet>
#include <QVariant>

namespace pelorn::shell {

namespace {

// Cnt, CS and FC are used both in a search's section and in the history list. Renaming one makes
// existing files fall back to the defaults given in the read calls.
const QString kCnt = QStringLiteral("Cnt");
const QString kCntMax = QStringLiteral("CntMax");
const QString kCS = QStringLiteral("CS");
const QString kFC = QStringLiteral("FC");

// Index 0 with "Name" gives "0.Name". Saving and loading both count from zero.
QString PairKey(int index, const char* suffix)
{
    return QString::number(index) + QLatin1Char('.') + QLatin1String(suffix);
}

}  // namespace

// --- THledani ---------------------------------------------------------------------------

THledani::THledani(dataset::TDataSource* dataSource) : THledani(dataSource, NewSearchName()) {}

THledani::THledani(dataset::TDataSource* dataSource, const QString& name) : m_dataSource(dataSource), m_name(name) {}

QString THledani::NewSearchName()
{
    // Only the latest time text is remembered, so the count starts again when the millisecond
    // changes. The statics have no lock; calls have to come from one thread.
    static QString lastBase;
    static int repeat = 0;
    const QString base = QLatin1Char('<') +
                         QDateTime::currentDateTime().toString(QStringLiteral("d.M.yyyy H:mm:ss.zzz")) +
                         QLatin1Char('>');
    if (base != lastBase) {
        lastBase = base;
        repeat = 1;
        return base;
    }
    // The first name of a millisecond has no suffix and counts as 1, so the second call gives "
    // #2".
    ++repeat;
    return base + QStringLiteral(" #") + QString::number(repeat);
}

void THledani::SetSingle(const QString& fieldName, const QString& value)
{
    // Clearing first makes a repeated call replace the earlier condition; AddPair alone would add
    // another one that also has to match.
    m_nodes.clear();
    m_options = kNotCaseSensitive | kPartialValue;
    AddPair(fieldName, value);
}

void THledani::SetValue(const QString& fieldName, const QString& value)
{
    for (const auto& node : m_nodes) {
        if (node->FieldName == fieldName) {
            node->Value = value;
            return;
        }
    }
}

void THledani::AddPair(const QString& fieldName, const QString& value)
{
    m_nodes.push_back(std::make_unique<THledaniNode>(this, fieldName, value));
}

void THledani::SetOptions(bool caseSensitive, bool wholeValue)
{
    // The bits are stored negated: a true argument leaves its bit clear. SetOptions(true, false)
    // gives 0 | 2 = 2, case-sensitive with partial values.
    m_options = (caseSensitive ? 0 : kNotCaseSensitive) | (wholeValue ? 0 : kPartialValue);
}

bool THledani::Locate() const
{
    if (m_nodes.empty() || !m_dataSource)
        return false;
    dataset::TDataSet* dataSet = m_dataSource->DataSet();
    if (!dataSet || !dataSet->Active())
        return false;
    try {
        QStringList fields;
        QVariantList values;
        for (const auto& node : m_nodes) {
            // Only a field of the data set may be named; the list separator
            // inside a name would make it two names.
            if (node->FieldName.contains(QLatin1Char(';')) || !dataSet->FindField(node->FieldName))
                return false;
            fields << node->FieldName;
            values << QVariant(node->Value);
        }
        dataset::TLocateOptions options = 0;
        if (!IsCaseSensitive())
            options |= dataset::loCaseInsensitive;
        if (!IsWholeValue())
            options |= dataset::loPartialKey;
        // One field takes its plain value, several take a list in the order of the joined names.
        // Pairs A and B give "A;B" and two values, so both lists must be filled in step.
        const QVariant keyValues = values.size() == 1 ? values.first() : QVariant(values);
        return dataSet->Locate(fields.join(QLatin1Char(';')), keyValues, options);
    } catch (...) {
        return false;
    }
}

void THledani::SaveToIni(TExIniFile& ini, const QString& section) const
{
    // Without erasing, pairs of an earlier, longer search would stay in the section and raise the
    // key count that LoadFromIni uses as its limit.
    ini.EraseSection(section);
    ini.WriteInteger(section, kCnt, Count());
    for (int i = 0; i < Count(); ++i) {
        ini.WriteString(section, PairKey(i, "Name"), Node(i).FieldName);
        ini.WriteString(section, PairKey(i, "Val"), Node(i).Value);
    }
    ini.WriteBool(section, kCS, IsCaseSensitive());
    ini.WriteBool(section, kFC, IsWholeValue());
}

void THledani::LoadFromIni(const TExIniFile& ini, const QString& section)
{
    // The keys are read only for their number. Two pairs are saved as Cnt, four pair keys, CS and
    // FC, so 7 / 2 gives a limit of 3 and the real count of 2 passes. A negative count becomes 0.
    QStringList keys;
    ini.ReadSection(section, keys);
    // Each pair takes two lines of the section: a larger count is not real.
    const int count = qBound(0, ini.ReadInteger(section, kCnt, 0), static_cast<int>(keys.size() / 2));
    SetOptions(ini.ReadBool(section, kCS, false), ini.ReadBool(section, kFC, false));
    for (int i = 0; i < count; ++i)
        AddPair(ini.ReadString(section, PairKey(i, "Name"), QString()),
                ini.ReadString(section, PairKey(i, "Val"), QString()));
}

void THledani::EraseFromIni(TExIniFile& ini, const QString& section) { ini.EraseSection(section); }

bool THledani::SameSearch(const THledani& other) const
{
    // Pairs are compared by position, so the same conditions in another order make a different
    // search. The name takes no part, which lets AddSearch recognise a repeated search under a new
    // name.
    if (Count() != other.Count() || m_options != other.m_options)
        return false;
    for (int i = 0; i < Count(); ++i) {
        if (Node(i).FieldName != other.Node(i).FieldName || Node(i).Value != other.Node(i).Value)
            return false;
    }
    return true;
}

// --- THledaniHist -----------------------------------------------------------------------

THledaniHist::THledaniHist(dataset::TDataSource* dataSource, const QString& historyName, const QString& iniFileName)
    : m_dataSource(dataSource), m_historyName(historyName), m_iniFileName(iniFileName)
{
}

QString THledaniHist::HistSection() const { return m_historyName + QStringLiteral(".sHist"); }

QString THledaniHist::SearchSection(const QString& name) const { return HistSection() + QLatin1Char('.') + name; }

void THledaniHist::Load()
{
    TExIniFile ini(m_iniFileName);
    const QString section = HistSection();
    m_names.clear();
    const int count = ini.ReadInteger(section, kCnt, 0);
    QSet<QString> seen;
    for (int i = 0; i < count; ++i) {
        const QString name = ini.ReadString(section, QString::number(i), QString());
        if (name.isEmpty())
            break;
        // Two entries of one name would share a section, so removing one would erase the pairs of
        // the other.
        if (seen.contains(name))
            continue;
        seen.insert(name);
        m_names << name;
    }
    SetMaxCount(ini, ini.ReadInteger(section, kCntMax, m_maxCount));
    m_caseSensitive = ini.ReadBool(section, kCS, false);
    m_wholeValue = ini.ReadBool(section, kFC, false);
}

std::unique_ptr<THledani> THledaniHist::LoadSearch(const TExIniFile& ini, const QString& name) const
{
    if (!m_names.contains(name))
        return nullptr;
    auto search = std::make_unique<THledani>(m_dataSource, name);
    search->LoadFromIni(ini, SearchSection(name));
    return search;
}

void THledaniHist::AddSearch(THledani& search)
{
    TExIniFile ini(m_iniFileName);
    for (int i = 0; i < m_names.size(); ++i) {
        const std::unique_ptr<THledani> stored = LoadSearch(ini, m_names.at(i));
        if (stored && stored->SameSearch(search)) {
            // The section goes first because its name is built from the list entry. The loop ends
            // here, so the index is not used after the removal.
            THledani::EraseFromIni(ini, SearchSection(m_names.at(i)));
            m_names.removeAt(i);
            break;
        }
    }
    m_caseSensitive = search.IsCaseSensitive();
    m_wholeValue = search.IsWholeValue();
    // A name still listed (a search named in another run in the same
    // millisecond) would make two entries share one section.
    if (m_names.contains(search.Name())) {
        const QString base = search.Name();
        // With "X" and "X #2" listed, a new "X" becomes "X #3". The caller's object is renamed
        // too, since it is passed by reference.
        int n = 2;
        while (m_names.contains(base + QStringLiteral(" #") + QString::number(n)))
            ++n;
        search.SetName(base + QStringLiteral(" #") + QString::number(n));
    }
    m_names.prepend(search.Name());
    // The section name comes from the search's name, so any renaming has to be done before this
    // line.
    search.SaveToIni(ini, SearchSection(search.Name()));
    Trim(ini);
    // Trim saves the list only when it drops something, so this call is needed for a history
    // within its limit.
    SaveList(ini);
    ini.UpdateFile();
}

void THledaniHist::SetMaxCount(int n)
{
    if (n <= 0 || n == m_maxCount)
        return;
    TExIniFile ini(m_iniFileName);
    SetMaxCount(ini, n);
    ini.UpdateFile();
}

void THledaniHist::SetMaxCount(TExIniFile& ini, int n)
{
    if (n <= 0 || n == m_maxCount)
        return;
    m_maxCount = n;
    Trim(ini);
}

void THledaniHist::Trim(TExIniFile& ini)
{
    if (m_names.size() <= m_maxCount)
        return;
    while (m_names.size() > m_maxCount) {
        // New searches go to the front, so the last name is the oldest. Its section is erased
        // while the name is still there to build the section name from.
        THledani::EraseFromIni(ini, SearchSection(m_names.last()));
        m_names.removeLast();
    }
    SaveList(ini);
}

void THledaniHist::SaveList(TExIniFile& ini) const
{
    const QString section = HistSection();
    // The section is rewritten whole; otherwise numbered entries above the new count would remain
    // after the list got shorter.
    ini.EraseSection(section);
    ini.WriteInteger(section, kCnt, static_cast<int>(m_names.size()));
    for (int i = 0; i < m_names.size(); ++i)
        ini.WriteString(section, QString::number(i), m_names.at(i));
    ini.WriteInteger(section, kCntMax, m_maxCount);
    ini.WriteBool(section, kCS, m_caseSensitive);
    ini.WriteBool(section, kFC, m_wholeValue);
}

}  // namespace pelorn::shell
