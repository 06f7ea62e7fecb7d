#pragma once

#include <QDate>
#include <QString>

namespace pelorn {
class TFTable;
}
namespace pelorn::dataset {
class TDataSet;
}
namespace pelorn::db {
class Database;
class SqlBuilder;
}  // namespace pelorn::db

// Small routines the payroll parts share: quarters, progress steps, name
// and birth-number texts, bank data checks, the largest numeric personal
// number and the leave an employee has left.
namespace pelorn::payroll {

// The quarter before the month's quarter: months 1-3 give 1 October to 31
// December of the year before, 4-6 1 January to 31 March, 7-9 1 April to
// 30 June, 10-12 1 July to 30 September. Another month leaves both
// outputs as they are.
void PreviousQuarterRange(int rok, int mesic, QDate& from, QDate& to);
// How many rows pass between two progress updates of a run over Count
// rows: 1 below 50, 5 below 100, 10 below 500, else 30.
int ProgressStep(int count);

// The parts before and after the last blank; without a blank the whole text
// is the part after and the part before is empty.
QString TextBeforeLastBlank(const QString& text);
QString TextAfterLastBlank(const QString& text);
// A Czech female surname ends in "á" (of any case).
bool IsFemaleSurname(const QString& prijmeni);
// A woman's birth number has 5 or 6 as its third character.
bool IsRodneCisloZena(const QString& rc);
// "Surname First name", then ", " and the title, then ", " and the title
// after the name, each when given.
QString FormatNameSurnameFirst(const QString& titul, const QString& krestniJmeno, const QString& prijmeni,
                               const QString& zaPrijmenim);

// An account that is given (not empty, not only dashes, which mark a field
// that does not apply) and is no valid Czech account: its prefix and
// number each checked on their own (IsValidBankAccount).
bool IsBankAccountInvalid(const QString& account);
// An account given without a bank code, or a bank code the register of
// banks does not hold (an unreadable register holds none).
bool IsBankCodeInvalid(const QString& account, const QString& kodBanky);

// The posting rows whose partner, bank account or symbols do not apply.
bool PostingRowHasNoPartner(int id);
bool PostingRowHasNoBankAccount(int id);
bool PostingRowHasNoSymbols(int id);

// The largest value of the text field among the table's rows whose text is
// an integer, and 0 at least (0 when none is).
double MaxIntegerFieldValue(db::Database& company, const QString& table, const QString& field);
// The employee's leave left in the month: the year's entitlement and the
// days carried from the year before (MDOVOL) less the leave days of the
// employee's monthly wages of that year up to the month.
double RemainingLeave(db::Database& company, const QString& prac, int rok, int mesic);

// The integer Klic of the dataset's current row; 0 when it has no such
// field, no row, or the value cannot be read.
int GetKlicValue(dataset::TDataSet& dataSet);
// Moves a browsing dataset to the row with the Klic (a key of 0 or more);
// false in another state, for a negative key, when no row has it or the
// search fails.
bool LocateByKlic(dataset::TDataSet& dataSet, int klic);
// Every field of Target that Source has by name and that may be changed
// takes Source's value (the current rows of both).
void CopyQueryFieldValues(dataset::TDataSet& target, const dataset::TDataSet& source);

// Adds to the company's Table every row of the same table in Source whose
// KeyField value the table lacks, with the values of the fields both tables
// have (a null value left to the table's default) and this user's stamps,
// in one transaction; rows the table has keep their values. Answers the
// rows added.
int MergeMissingRows(db::Database& company, const QString& table, const QString& keyField, db::Database& source);

// Posts the dataset's record with its BeforePost rules held and without the
// post confirmation; the stamps and the rights still apply, and the rules
// work again afterwards, also after an error.
void PostWithoutEvents(TFTable& table);
// Deletes the current row without asking; the confirmation is back after
// the call, also after an error.
void DeleteWithoutConfirmation(TFTable& table);
// Posts the record being inserted; while the engine refuses it because its
// key (KeyField) is taken, the key changes and the post runs again, up to
// 99 attempts in all: a text key gets 2, 3, ... appended to its first text
// (cut to the field's size), an integer key its first value plus the
// number of failed attempts. Any other error, and the key violation of the
// last attempt, reach the caller with the record still in insert.
void PostWithKeyRetry(TFTable& table, const QString& keyField);

// The payroll's folder of other files: the company's data folder +
// "MDATA/Ostatni"; empty without one. The overload without an argument
// takes the data folder of the open company.
QString PayrollOtherDir(const QString& companyDataDir);
QString PayrollOtherDir();
// Whether that folder exists or was made with its missing parents below
// the company's data folder; a symbolic link on the way (or a file of a
// folder's name) is never followed and fails.
bool ForcePayrollOtherDir(const QString& companyDataDir);
bool ForcePayrollOtherDir();

// Makes the work table Table of the work database anew, empty, with the
// columns of Query (read in the work database). The name is one plain
// identifier (letters, digits, "_"; not beginning with a digit); any other
// raises EDatabaseError and nothing is made.
void CreateEmptyTableLikeQuery(db::Database& work, const QString& table, const db::SqlBuilder& query);

}  // namespace pelorn::payroll
