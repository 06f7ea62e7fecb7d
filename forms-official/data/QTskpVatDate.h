#pragma once

#include "platform/db/SqlBuilder.h"

#include <QString>

namespace pelorn::db {
class Database;
}

// The check of the documents whose VAT date differs from the date of their
// accounting event: which difference to look for, asked by the dialog
// "Rozdíl data DPH a data pro zaúčtování", and the bound condition of the
// answer over DatumDPH, KdyUcPripad and ZpracovatDPH (the receivables'
// names, the same in the cash, bank and internal documents).
namespace pelorn::forms_official {

// The dialog's answers (TfmRCheckDPH.CheckKind).
enum TVatDateCheck : int {
    vdcNone = -1,  // closed without "Z&kontrolovat"
    vdcDay = 0,    // the dates differ
    vdcMonth = 1,  // the months differ, within a year or across years
    vdcYear = 2,   // the years differ
};

// The dialog, installed by the windows; tests install their own answers.
class TVatCheckDialog {
public:
    virtual ~TVatCheckDialog() = default;
    // Shows the dialog modally; Kind := the answer (vdcNone when closed).
    virtual void Show(int& kind) = 0;
};
// The dialog installed (not owned); without one every question is
// cancelled.
void SetVatCheckDialog(TVatCheckDialog* dialog);

// Shows the installed dialog; true when one of the three kinds was chosen.
bool ShowVatCheckDialog(int& kind);

// The condition of Kind over the columns of the table Alias (none: the
// columns unqualified), only for documents marked for the VAT return
// (ZpracovatDPH bound true); empty for any other kind. Months and years are
// compared by the engine's date functions the program writes, a document
// without a VAT date never matches.
db::SqlBuilder VatDateCondition(const db::Database& database, int kind, const QString& alias = {});

// Asks the dialog, then Condition := the condition of the answer; false
// (Condition empty) when the question was cancelled.
bool BuildPZVatDateCondition(const db::Database& database, db::SqlBuilder& condition, const QString& alias = {});

}  // namespace pelorn::forms_official
