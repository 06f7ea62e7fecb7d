#pragma once

#include <QString>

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

}  // namespace pelorn::ledger
