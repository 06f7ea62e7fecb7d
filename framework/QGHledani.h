#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace pelorn {
class TExIniFile;
}
namespace pelorn::dataset {
class TDataSource;
}

namespace pelorn::shell {

class THledani;

// One condition of a search: a field and the text searched for in it.
class THledaniNode {
public:
    THledaniNode(THledani* owner, const QString& fieldName, const QString& value)
        : m_owner(owner), FieldName(fieldName), Value(value)
    {
    }
    THledani* Owner() const { return m_owner; }  // not owned

private:
    THledani* m_owner;

public:
    QString FieldName;
    QString Value;
};

// A search for records of one data source: field/value conditions applied
// with the data set's Locate. The pairs may come from the user's settings
// file, which the user can edit: Locate accepts a field name only when it is
// a field of the data set, and the data set layer binds the values (a
// partial value is compared as a prefix, so "%" and "_" are plain
// characters).
class THledani {
public:
    // Option bits: bit 0 set = not case-sensitive, bit 1 set = partial value.
    static constexpr int kNotCaseSensitive = 1;
    static constexpr int kPartialValue = 2;

    // A new search named by NewSearchName, not case-sensitive, partial value.
    explicit THledani(dataset::TDataSource* dataSource);
    // A search of that name (one read from a history).
    THledani(dataset::TDataSource* dataSource, const QString& name);

    dataset::TDataSource* DataSource() const { return m_dataSource; }  // not owned
    const QString& Name() const { return m_name; }
    void SetName(const QString& name) { m_name = name; }
    int Options() const { return m_options; }
    bool IsCaseSensitive() const { return (m_options & kNotCaseSensitive) == 0; }
    bool IsWholeValue() const { return (m_options & kPartialValue) == 0; }
    int Count() const { return static_cast<int>(m_nodes.size()); }
    const THledaniNode& Node(int index) const { return *m_nodes.at(static_cast<size_t>(index)); }

    // Drops every pair, resets the options to the defaults and adds one pair.
    void SetSingle(const QString& fieldName, const QString& value);
    // The value of the first pair of that field name (compared exactly);
    // nothing when there is none.
    void SetValue(const QString& fieldName, const QString& value);
    void AddPair(const QString& fieldName, const QString& value);
    void SetOptions(bool caseSensitive, bool wholeValue);

    // Moves the data set to the first record matching every pair (not
    // case-sensitive unless IsCaseSensitive, a prefix unless IsWholeValue).
    // False without pairs, without an open data set, when a pair names no
    // field of the data set, when nothing matches or on any error.
    bool Locate() const;

    // The search's own section: erased, then "Cnt", "i.Name", "i.Val", "CS", "FC".
    void SaveToIni(TExIniFile& ini, const QString& section) const;
    // Reads "Cnt", "CS", "FC" and appends the pairs ("" for a missing key).
    // A count above what the section can hold is cut to it.
    void LoadFromIni(const TExIniFile& ini, const QString& section);
    static void EraseFromIni(TExIniFile& ini, const QString& section);
    // Same number of pairs, same option bits, pair by pair the same field
    // name and value (case-sensitive).
    bool SameSearch(const THledani& other) const;

    // "<", the current date and time to the millisecond, ">"; a name already
    // given in this run gets " #2", " #3", ... so that no two searches share
    // a name (the name is also the search's settings section).
    static QString NewSearchName();

private:
    dataset::TDataSource* m_dataSource;  // not owned
    QString m_name;
    int m_options = kNotCaseSensitive | kPartialValue;
    std::vector<std::unique_ptr<THledaniNode>> m_nodes;
};

// The most-recent-first history of the searches of one data source in one
// window, kept in the user's settings file.
//
// The history section is HistoryName + ".sHist", where HistoryName names the
// window's settings section and the data source, so that two windows never
// share a history. Each search has the section HistoryName + ".sHist." + its
// name. At most MaxCount searches remain (3 unless the file says otherwise).
class THledaniHist {
public:
    // IniFileName: the user's settings file (the window's GetIniFileName).
    THledaniHist(dataset::TDataSource* dataSource, const QString& historyName, const QString& iniFileName);

    dataset::TDataSource* DataSource() const { return m_dataSource; }  // not owned
    QString HistSection() const;
    QString SearchSection(const QString& name) const;
    const QStringList& Names() const { return m_names; }
    int MaxCount() const { return m_maxCount; }
    bool CaseSensitive() const { return m_caseSensitive; }
    bool WholeValue() const { return m_wholeValue; }

    // Reads the history section: "Cnt" names (stopping at the first empty
    // one; a name listed twice counts once), "CntMax", "CS", "FC".
    void Load();
    // A search of this history read from its section; null when the name
    // is not listed.
    std::unique_ptr<THledani> LoadSearch(const TExIniFile& ini, const QString& name) const;
    // Puts the search at the top: an equal stored search is removed first,
    // the history takes its options, its section is written, then the list
    // is trimmed to MaxCount and saved. A name already listed is made unique
    // first. Writes the file; EIniFileError when it cannot.
    void AddSearch(THledani& search);
    // Ignored unless N is positive and differs; otherwise trims the history.
    void SetMaxCount(int n);
    void SetMaxCount(TExIniFile& ini, int n);
    // Removes the oldest names (and their sections) above MaxCount, then
    // saves the list; nothing when it is within the limit.
    void Trim(TExIniFile& ini);
    void SaveList(TExIniFile& ini) const;

private:
    dataset::TDataSource* m_dataSource;  // not owned
    QString m_historyName;
    QString m_iniFileName;
    QStringList m_names;
    int m_maxCount = 3;
    bool m_caseSensitive = false;
    bool m_wholeValue = false;
};

}  // namespace pelorn::shell
