#pragma once

#include "platform/dataset/Refusal.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The payroll commands that change many rows at once: the new leave year,
// the leave carried over from the year before, the new year of the
// recurring tax reliefs, the clearing of chosen employee fields, and the
// lock and unlock of the monthly wages up to or from a date.
//
// The employee commands work on the marked employees when any are marked,
// else on every employee the employee table shows (its filter applies).
// Each asks its questions before it writes, then writes every row it
// concerns in one transaction or none of them, and shows the final count
// after the commit. Questions and messages go through the message boxes
// (foundation/FMsgBoxes.h); the year and date dialogs through TMBulkAsk.
// A command that cannot run answers its refusal and changes nothing: an
// employee row being edited, a missing right, or a row another station
// holds (the message names the holder).
namespace pelorn {
class TFTable;
}
namespace pelorn::db {
class Database;
class RecordLocks;
class SqlBuilder;
}  // namespace pelorn::db

namespace pelorn::payroll {

class TdmM;

// The dialogs of the bulk commands, which the windows show and the tests
// answer.
class TMBulkAsk {
public:
    virtual ~TMBulkAsk() = default;
    // The integer dialog with the year proposed; false on Cancel.
    virtual bool AskYear(const QString& caption, const QString& prompt, int& year) = 0;
    // The date dialog with the date proposed; false on Cancel.
    virtual bool AskDate(const QString& caption, const QString& prompt, QDate& date) = 0;
};

// What a bulk command did: the rows (or employees) it changed, the rows it
// left out as already there, and why it did not run.
struct TMBulkResult {
    int Count = 0;
    int Skipped = 0;
    dataset::TRefusal Refusal;
};

// The refusal codes of the bulk commands.
extern const QString kRefusalBulkUnsaved;
extern const QString kRefusalBulkLocked;

// "Doplnit záznamy" > "Dovolenou": for each employee with a leave row of
// the year before the asked year and none of that year, a row of the year
// with the entitlement of the year before and nothing taken, paid out or
// carried. Count: the rows made.
TMBulkResult CreateLeaveYearForEmployees(TdmM& module, TMBulkAsk& ask);
// The same for one employee in a unit of its own; true when the employee
// already had a row of the year (and nothing was made).
bool CreateLeaveYear(TdmM& module, const QString& prac, int rok);
// The same for every employee who is not excluded (Vyrazen), in one unit;
// answers the rows made.
int CreateLeaveYearForActive(TdmM& module, int rok);

// "Aktualizovat zůstatek dovolené": the employee's row of the asked year
// takes as days carried over the balance of the year before (entitlement
// and days carried less days taken and paid out). A row whose carried days
// are 0 takes it at once, a row with other carried days after a question;
// a balance of 0, or one the row has already, changes nothing. Count: the
// rows changed.
TMBulkResult UpdateCarriedLeaveForEmployees(TdmM& module, TMBulkAsk& ask);
// The same for one employee's row of the year (the question asked as
// above); true when it changed.
bool UpdateCarriedLeave(TdmM& module, const QString& prac, int rok);

// "Doplnit záznamy" > "Slevy a zvýhodnění": the recurring reliefs of the
// year before the asked year copied into that year with the amounts of its
// rules (a monthly spouse allowance of 2008 becomes the yearly amount; a
// monthly amount the month's credit, a yearly one the year's). A relief
// whose twin (type and name) the employee already has in that year is not
// copied again (Skipped). Count: the employees who got a row.
TMBulkResult CreateNonTaxableYearForEmployees(TdmM& module, TMBulkAsk& ask);
// The same for one employee in a unit of its own; true when a row was made.
bool CopyNonTaxableYear(TdmM& module, const QString& prac, int rok);
// The same for every employee who is not excluded (Vyrazen), in one unit;
// answers the employees who got a row.
int CopyNonTaxableYearForActive(TdmM& module, int rok);

// Clears the fields of the employees (a text becomes empty, a number 0, a
// date or time empty, other types keep their value) after the question,
// whose "%d" is the number of employees. Count: the employees cleared.
TMBulkResult ClearFieldsOfEmployees(TdmM& module, const QStringList& fields, const QString& question);
// "Vymazat údaje" > "Pro Hromadné oznámení zaměstnavatele": the code and
// date of the change reported to the health insurer.
TMBulkResult ClearHealthReportFields(TdmM& module);
// "Vymazat údaje" > "Po ročním zúčtování daně (údaje od jiných plátců)":
// the tax base and the tax paid at other payers, after a first warning.
TMBulkResult ClearTaxSettlementFields(TdmM& module);

// Who runs the lock of the wages: the main menu ("Uzavření mezd",
// "Otevření mezd", the run right of the period closing) or the monthly
// wages window (the right to change every wage).
enum class TWageLockCaller { MainMenu, WagesWindow };
// Locks every wage whose period date lies on or before the asked date, or
// unlocks every one on or after it, by one bound statement; the date is
// proposed from and kept in the report settings ("AskDateLock", "Datum").
// Count: the wages changed.
TMBulkResult LockWagesUpTo(TdmM& module, TMBulkAsk& ask, TWageLockCaller caller);
TMBulkResult UnlockWagesFrom(TdmM& module, TMBulkAsk& ask, TWageLockCaller caller);

// The frame the commands share, for the other payroll commands that write
// many rows in one transaction.
namespace bulk {
// Whether the table holds a record being edited or inserted, and the
// refusal that names it.
bool IsBeingEdited(const TFTable& table);
dataset::TRefusal UnsavedRefusal(const TFTable& table);
// Refused when the current user may not run the function of the entity.
dataset::TRefusal RunRightMissing(int entity);
// Refused, naming the holder, when another station holds a row of Table
// (its stored name) that Condition selects.
dataset::TRefusal HeldByOther(db::Database& database, db::RecordLocks* locks, const QString& table,
                              const db::SqlBuilder& condition);
// Refreshes the table, when it is browsing, once the unit under way on the
// database has committed.
void RefreshShownAfterCommit(db::Database& database, TFTable& table);
}  // namespace bulk

}  // namespace pelorn::payroll
