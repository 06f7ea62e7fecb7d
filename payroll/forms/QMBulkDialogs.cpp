/*
 * Connects the payroll commands that work over many rows with real dialogs and message boxes. The
 * commands ask through the TMBulkAsk interface, and RunBulkCommand turns their exceptions and
 * refusals into something the user sees.
 */
#include "payroll/forms/QMBulkDialogs.h"

#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FSysUtils.h"
#include "framework/QFAskValue.h"
#include "payroll/data/DataModM.h"

namespace pelorn::payroll {

using shell::TDlgButton;
using namespace Qt::Literals::StringLiterals;

bool TMBulkDialogs::AskYear(const QString& caption, const QString& prompt, int& year)
{
    return shell::AskValueInt(caption, {TDlgButton::OK, TDlgButton::Cancel}, TDlgButton::OK, TDlgButton::Cancel, prompt,
                              year) == IDOK;
}

bool TMBulkDialogs::AskDate(const QString& caption, const QString& prompt, QDate& date)
{
    return shell::AskValueDate(caption, {TDlgButton::OK, TDlgButton::Cancel}, TDlgButton::OK, TDlgButton::Cancel,
                               prompt, date) == IDOK;
}

TMBulkAsk& PayrollBulkDialogs()
{
    // One shared instance serves every caller; it holds no data of its own.
    static TMBulkDialogs dialogs;
    return dialogs;
}

TMBulkResult RunBulkCommand(const QString& caption, const std::function<TMBulkResult()>& command)
{
    TMBulkResult result;
    // If the command throws, the assignment never happens and the default-made result is returned,
    // so the caller gets a value in either case.
    ReportedCall([&] { result = command(); });
    if (result.Refusal)
        MsgBoxError(caption, result.Refusal.Message());
    return result;
}

void LockWagesFromMainMenu()
{
    // Without a payroll module the menu command does nothing. The result is dropped, because
    // RunBulkCommand has already shown any refusal.
    if (dmM)
        RunBulkCommand(u"Měsíční mzdy"_s,
                       [] { return LockWagesUpTo(*dmM, PayrollBulkDialogs(), TWageLockCaller::MainMenu); });
}

void UnlockWagesFromMainMenu()
{
    if (dmM)
        RunBulkCommand(u"Měsíční mzdy"_s,
                       [] { return UnlockWagesFrom(*dmM, PayrollBulkDialogs(), TWageLockCaller::MainMenu); });
}

}  // namespace pelorn::payroll
