#pragma once

#include "payroll/data/QMBulk.h"

#include <functional>

namespace pelorn::payroll {

// The program's own year and date dialogs of the payroll commands over
// many rows (AskValueInt, AskValueDate with OK and Cancel).
class TMBulkDialogs : public TMBulkAsk {
public:
    bool AskYear(const QString& caption, const QString& prompt, int& year) override;
    bool AskDate(const QString& caption, const QString& prompt, QDate& date) override;
};
TMBulkAsk& PayrollBulkDialogs();

// Runs a command over many rows: an error it raises is shown, and a refusal
// it answers in an error box under Caption. Answers the command's result.
TMBulkResult RunBulkCommand(const QString& caption, const std::function<TMBulkResult()>& command);

// "Uzavření mezd" and "Otevření mezd" of the main menu: the wages locked up
// to, or unlocked from, the date the user enters.
void LockWagesFromMainMenu();
void UnlockWagesFromMainMenu();

}  // namespace pelorn::payroll
