#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace pelorn::db {
class Database;
}

// The company's financial statements as the statement-algorithm table
// LALGORIT holds them, and the descriptors of the statements the program
// knows (the layout year and title of each statement id).
namespace pelorn::ledger {

struct TVykazDesc {
    QString Id;    // "RP5", "VP", ...
    int Rok = -1;  // the year of the official layout
    QString Title;
};

class TVykazyDesc {
public:
    static const std::vector<TVykazDesc>& All();
    // The layout year of the statement, -1 for an unknown id.
    static int GetRok(const QString& vykazId);
    // Its title, empty for an unknown id.
    static QString GetTitle(const QString& vykazId);
};

// "Algoritmus %1 - %2 chybí v seznamu algoritmů výkazů firmy." with the
// statement id and its title.
QString MissingVykazAlgorithmText(const QString& vykazId);

// True when the company's LALGORIT holds rows of the statement; otherwise
// false with MissingVykazAlgorithmText in ErrorText.
bool CheckVykazAlgorithmExists(db::Database& company, const QString& vykazId, QString& errorText);

// The stored values of a statement as the official forms read them: the
// rows of the company's LALGORIT read once. A row is named "R" and its
// number ("R12"), or "RB"/"RK" and its number for the gross and the
// adjustment row of a balance-sheet line ("RB3", "RK3"). The values are
// those of the last computation stored (ComputeVykaz); Year is the year the
// caller asks them for.
class TVykaz {
public:
    TVykaz(db::Database& company, int year, const QString& vykazId);
    int Year() const { return m_year; }
    const QString& VykazId() const { return m_vykazId; }
    // The current and previous-period values (null when not stored); false
    // when the statement has no such row.
    bool GetRowValues(const QString& rowName, QVariant& current, QVariant& previous) const;
    // The row's designation and text; false when there is no such row.
    bool GetRowTexts(const QString& rowName, QString& text1, QString& text2) const;

private:
    struct TRow {
        QVariant Hodnota, MinulaHodnota;
        QString Oznaceni, Text;
    };
    const TRow* Find(const QString& rowName) const;

    int m_year;
    QString m_vykazId;
    QHash<QString, TRow> m_rows;  // by "R12", "RB3", "RK3"
};

// The ids of the statements shipped with the program for a kind of
// bookkeeping (the starting data's LALGORIT rows), in their order.
QStringList ShippedVykazIds(const QString& kind);

// Writes the shipped rows of a statement into a company that has no row of
// it, in one transaction; answers the rows written. A statement the company
// has already is never overwritten: 0 with "Výkaz %1 už ve firmě je, jeho
// řádky zůstávají beze změny."; a statement not shipped for the kind: 0 with
// "Výkaz %1 se s programem pro tento druh účetnictví nedodává.".
int LoadShippedVykaz(db::Database& company, const QString& kind, const QString& vykazId, QString& errorText);

}  // namespace pelorn::ledger
