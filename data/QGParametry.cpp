/*
 * Keeps small user settings, lists of past entries and plain string lists in INI sections, by
 * default in the current user's INI file. Save and Load of a parameter open the file and hand it
 * to the virtual SaveToIni and LoadFromIni, which the history class extends with a count and
 * numbered keys. The string list uses the same layout but ties it to its lifetime, reading in the
 * constructor and writing in the destructor.
 */
#include "data/QGParametry.h"

#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FFileUtils.h"
#include "foundation/FMsgBoxes.h"

#include <QFileInfo>

#include <exception>

namespace pelorn::data {

namespace {

// The current user's INI; the shared data folder's "Pelorn.ini" before the
// data layer exists.
QString CurrentUserIni()
{
    if (CurrentUser)
        return CurrentUser->GetIniFileName();
    return AddBackslash(SharedDataDir()) + QStringLiteral("Pelorn.ini");
}

const QString kVal = QStringLiteral("Val");
const QString kCnt = QStringLiteral("Cnt");

}  // namespace

// --- TQParametr ----------------------------------------------------------------

TQParametr::TQParametr(QString name) : m_name(std::move(name)) {}

void TQParametr::SetValue(const QVariant& v) { m_value = v; }

QString TQParametr::GetIniFileName() const { return CurrentUserIni(); }

QString TQParametr::GetSection() const { return QStringLiteral("Params.") + GetName(); }

QString TQParametr::GetDefaultText() const
{
    const QVariant d = GetDefault();
    return d.isValid() ? d.toString() : QString();
}

// Goes through the virtual SetValue, so a descendant's side effects run on loading too. The value
// comes back as text, whatever type was saved.
void TQParametr::LoadFromIni(TExIniFile& ini) { SetValue(ini.ReadString(GetSection(), kVal, GetDefaultText())); }

void TQParametr::SaveToIni(TExIniFile& ini)
{
    ini.EraseSection(GetSection());
    // GetValue supplies the text, so an empty value puts the default into the file.
    ini.WriteString(GetSection(), kVal, GetValue().toString());
}

void TQParametr::Save()
{
    TExIniFile ini(GetIniFileName());
    SaveToIni(ini);
    ini.UpdateFile();
}

void TQParametr::Load()
{
    TExIniFile ini(GetIniFileName());
    LoadFromIni(ini);
}

bool TQParametr::SafeApply()
{
    try {
        return Apply();
    } catch (const std::exception& e) {
        MsgBoxError(QString(), GetName() + QStringLiteral(".Apply: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

QVariant TQParametr::GetValue() const
{
    // Invalid, null and empty-string values fall back to the default, while a number 0 or a false
    // counts as a real value and is returned.
    if (m_value.isValid() && !m_value.isNull() &&
        !(m_value.typeId() == QMetaType::QString && m_value.toString().isEmpty()))
        return m_value;
    return GetDefault();
}

// --- TQParametrHist --------------------------------------------------------------

TQParametrHist::TQParametrHist(QString name) : TQParametr(std::move(name)) {}

void TQParametrHist::SetValue(const QVariant& v)
{
    TQParametr::SetValue(v);
    AddToHistory(v);
}

bool TQParametrHist::AddToHistory(const QVariant& v)
{
    const QString text = v.toString();
    if (text.isEmpty())
        return true;
    for (int i = 0; i < m_history.size(); ++i) {
        const bool equal = m_caseSensitive ? m_history.at(i) == text : m_history.at(i).toUpper() == text.toUpper();
        if (equal) {
            // The old spelling stays: with case ignored, adding "abc" to a list holding "ABC"
            // moves "ABC" to the top.
            m_history.move(i, 0);
            return false;
        }
    }
    m_history.prepend(text);
    // One call adds at most one entry, so one removal is enough: with a limit of 15, a new
    // sixteenth text pushes out the last.
    if (m_maxCount >= 0 && m_history.size() > m_maxCount)
        m_history.removeLast();
    return true;
}

void TQParametrHist::RemoveFromHistory(const QVariant& v)
{
    const QString text = v.toString();
    for (int i = 0; i < m_history.size(); ++i) {
        if (m_history.at(i).compare(text, Qt::CaseInsensitive) == 0) {
            m_history.removeAt(i);
            break;
        }
    }
    // StoreValue bypasses SetValue and with it the history. GetValue answers the default
    // afterwards.
    if (Value().toString().compare(text, Qt::CaseInsensitive) == 0)
        StoreValue(QString());
}

void TQParametrHist::AddAll(const QStringList& list)
{
    // The last string ends up as the value and on top: "a", "b" gives the value "b" and the
    // history "b", "a".
    for (const QString& s : list)
        SetValue(s);
}

void TQParametrHist::LoadFromIni(TExIniFile& ini)
{
    TQParametr::LoadFromIni(ini);
    int n = ini.ReadInteger(GetSection(), kCnt, 0);
    if (m_maxCount >= 0)
        n = std::min(n, m_maxCount);
    // The base load has just put the value into the history through SetValue; clearing here keeps
    // the stored order and avoids a duplicate.
    m_history.clear();
    for (int i = 0; i < n; ++i) {
        const QString entry = ini.ReadString(GetSection(), QString::number(i), QString());
        if (entry.isEmpty())
            continue;
        if (m_onlyExistingDirs && !DirExists(entry))
            continue;
        if (m_onlyExistingFiles && !QFileInfo(entry).isFile())
            continue;
        m_history.append(entry);
    }
}

void TQParametrHist::SaveToIni(TExIniFile& ini)
{
    ini.EraseSection(GetSection());
    // Must precede the count and the entries, because the base method erases the section before
    // writing "Val".
    TQParametr::SaveToIni(ini);
    int n = static_cast<int>(m_history.size());
    if (m_maxCount >= 0)
        n = std::min(n, m_maxCount);
    ini.WriteInteger(GetSection(), kCnt, n);
    for (int i = 0; i < n; ++i)
        ini.WriteString(GetSection(), QString::number(i), m_history.at(i));
}

// --- TStringListIni ---------------------------------------------------------------

TStringListIni::TStringListIni(QString section, QString iniFileName)
    : m_section(std::move(section)), m_iniFileName(std::move(iniFileName))
{
    // Virtual calls made here and in the destructor do not reach a descendant's overrides, so its
    // section and file must be passed to the constructor.
    Load();
}

TStringListIni::~TStringListIni()
{
    // An exception leaving a destructor would end the program.
    try {
        Save();
    } catch (const std::exception& e) {
        MsgBoxWarning(QString(), QString::fromUtf8(e.what()));
    }
}

QString TStringListIni::GetIniFileName() const { return m_iniFileName.isEmpty() ? CurrentUserIni() : m_iniFileName; }

void TStringListIni::Save()
{
    TExIniFile ini(GetIniFileName());
    SaveToIni(ini);
    ini.UpdateFile();
}

void TStringListIni::Load()
{
    TExIniFile ini(GetIniFileName());
    LoadFromIni(ini);
}

void TStringListIni::SaveToIni(TExIniFile& ini) const
{
    // Erasing first removes surplus keys: after shrinking from five strings to three, "3" and "4"
    // would otherwise remain.
    ini.EraseSection(IniSection());
    ini.WriteInteger(IniSection(), kCnt, static_cast<int>(size()));
    for (int i = 0; i < size(); ++i)
        ini.WriteString(IniSection(), QString::number(i), at(i));
}

void TStringListIni::LoadFromIni(const TExIniFile& ini)
{
    const int n = ini.ReadInteger(IniSection(), kCnt, 0);
    for (int i = 0; i < n; ++i)
        append(ini.ReadString(IniSection(), QString::number(i), QString()));
}

}  // namespace pelorn::data
