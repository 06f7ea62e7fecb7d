#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

// Named parameters: small settings a window remembers for the user (the last
// folder, file name, expressions, user names), each in its own section
// "Params.<name>" of the user's INI file (or another file a descendant names).
// A window declares a descendant with its own name and, where needed, another
// file or a default.
namespace pelorn {
class TExIniFile;
}

namespace pelorn::data {

class TQParametr {
public:
    // name: the parameter's name (the class name of the descendant).
    explicit TQParametr(QString name = QStringLiteral("TQParametr"));
    virtual ~TQParametr() = default;

    const QVariant& Value() const { return m_value; }
    virtual void SetValue(const QVariant& v);
    virtual QString GetName() const { return m_name; }
    // The current user's INI file.
    virtual QString GetIniFileName() const;
    // "Params." + GetName().
    virtual QString GetSection() const;
    // Applies the value to the program; the base does nothing and answers false.
    virtual bool Apply() { return false; }
    // The default; unassigned in the base.
    virtual QVariant GetDefault() const { return {}; }
    // The default as text; empty when unassigned.
    virtual QString GetDefaultText() const;
    // Reads "Val" (default GetDefaultText()) into the value.
    virtual void LoadFromIni(TExIniFile& ini);
    // Erases the section, then writes "Val".
    virtual void SaveToIni(TExIniFile& ini);
    void Save();
    void Load();
    // Apply(); an error is shown as "<name>.Apply: <message>" and answers false.
    bool SafeApply();
    // The value when not empty, otherwise the default.
    QVariant GetValue() const;

protected:
    void StoreValue(const QVariant& v) { m_value = v; }

private:
    QString m_name;
    QVariant m_value;
};

// A named parameter with a history of past values, most recent first.
class TQParametrHist : public TQParametr {
public:
    explicit TQParametrHist(QString name = QStringLiteral("TQParametrHist"));

    // Stores the value and adds it to the history.
    void SetValue(const QVariant& v) override;
    void LoadFromIni(TExIniFile& ini) override;
    void SaveToIni(TExIniFile& ini) override;
    virtual void SetMaxCount(int n) { m_maxCount = n; }
    // Moves an equal entry to the top (false) or inserts the text at the top
    // (true), dropping the oldest beyond MaxCount; an empty text changes
    // nothing (true).
    virtual bool AddToHistory(const QVariant& v);
    // Deletes the entry equal to the text (without case); a present value
    // equal to it becomes empty.
    void RemoveFromHistory(const QVariant& v);
    // SetValue of each string in order.
    void AddAll(const QStringList& list);

    const QStringList& History() const { return m_history; }
    int MaxCount() const { return m_maxCount; }
    bool CaseSensitive() const { return m_caseSensitive; }
    void SetCaseSensitive(bool v) { m_caseSensitive = v; }
    void SetOnlyExistingDirs(bool v) { m_onlyExistingDirs = v; }
    void SetOnlyExistingFiles(bool v) { m_onlyExistingFiles = v; }

private:
    QStringList m_history;
    int m_maxCount = 15;  // negative: no limit
    bool m_caseSensitive = false;
    bool m_onlyExistingDirs = false;
    bool m_onlyExistingFiles = false;
};

// A string list that loads itself from an INI section when created and saves
// itself when destroyed. Section "Cnt" and keys "0".."Cnt-1".
class TStringListIni : public QStringList {
public:
    // section: the section (the descendant's class name); iniFileName: the
    // file, empty for the current user's INI. Loads at once.
    explicit TStringListIni(QString section = QStringLiteral("TStringListIni"), QString iniFileName = {});
    // Saves first. A failure to write is reported as a warning, never raised.
    virtual ~TStringListIni();
    TStringListIni(const TStringListIni&) = delete;
    TStringListIni& operator=(const TStringListIni&) = delete;

    virtual QString GetIniFileName() const;
    virtual QString IniSection() const { return m_section; }
    void Save();
    void Load();
    void SaveToIni(TExIniFile& ini) const;
    // Appends the stored strings (the list is not cleared first).
    void LoadFromIni(const TExIniFile& ini);

private:
    QString m_section;
    QString m_iniFileName;
};

}  // namespace pelorn::data
