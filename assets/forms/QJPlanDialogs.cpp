/*
 * Puts a plan's date and integer questions to the user through the shared value dialog with the
 * same two buttons, and answers true only for the OK result, so any other way out counts as no
 * answer.
 */
#include "assets/forms/QJPlanDialogs.h"

#include "framework/QFAskValue.h"

namespace pelorn::assets {

namespace {

using shell::TDlgButton;

const shell::TDlgButtons kOkStorno = {TDlgButton::OK, TDlgButton::Cancel};

bool IsOk(int result) { return result == shell::TDlgButtonResult(TDlgButton::OK); }

}  // namespace

bool TFormUcPlanQuestions::AskDate(const QString& caption, const QString& label, QDate& value)
{
    return IsOk(shell::AskValueDate(caption, kOkStorno, TDlgButton::OK, TDlgButton::Cancel, label, value));
}

bool TFormUcPlanQuestions::AskInteger(const QString& caption, const QString& label, int& value)
{
    return IsOk(shell::AskValueInt(caption, kOkStorno, TDlgButton::OK, TDlgButton::Cancel, label, value));
}

}  // namespace pelorn::assets
