#pragma once

#include <QString>

namespace pelorn::db {
class Database;
}

// Name lookups of the payroll registers by their keys, read from the
// company's shared database by one keyed query each (no dataset is moved).
namespace pelorn::payroll {

// Nazev of the workplace (Mpracov); empty when there is none.
QString GetPracovisteNazev(db::Database& company, const QString& pracoviste);
// The employee's (MZAMEST, by personal number Prac) title, first name,
// surname and title after the name, joined by single blanks (the empty ones
// left out); empty when there is none.
QString GetZamestFullName(db::Database& company, const QString& prac);

}  // namespace pelorn::payroll
