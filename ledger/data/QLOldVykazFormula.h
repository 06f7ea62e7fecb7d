#pragma once

#include <QString>

namespace pelorn::db {
class Database;
}

// The statement formulas of the DOS edition, translated into the formula
// language of the statements (docs/statement-formulas.md), and the removal
// of one statement's rows before its formulas are taken over.
namespace pelorn::ledger {

// The old language: line references "R" + digits, accounts of three to six
// characters (three digits first) read as their closing balance, ranges of
// synthetic accounts "311..315", numbers with a decimal point, "," standing
// for "+", the signs + - * / and round or square brackets; blanks between
// terms. A reference to a line up to LineLimit (a limit of 0 or more: the
// gross column of a balance sheet, whose lines up to the limit have a gross
// and an adjustment row) reads that line's gross row ("R12B"); with a
// negative limit it reads the line's net value ("R12"). Negate wraps the
// result as a negation ("-(...)") for an adjustment column kept with the
// opposite sign. Paired and Last describe the row being written (a line
// with two rows; the last form of the statement) and do not change the
// text in this language, whose previous-period values follow the
// statement's kind. An empty formula stays empty.
// False with ErrorText (Czech, naming the position) when a character or a
// term cannot be translated or the result does not parse; NewFormula then
// holds what was translated up to the fault.
bool ConvertOldVykazFormula(const QString& oldFormula, int lineLimit, bool negate, bool paired, bool last,
                            QString& newFormula, QString& errorText);

// Removes every row of one statement from the statement table of the
// company's shared part (a bound DELETE in the caller's unit).
void DeleteAlgoritmyOfVykaz(db::Database& database, const QString& vykazId);

}  // namespace pelorn::ledger
