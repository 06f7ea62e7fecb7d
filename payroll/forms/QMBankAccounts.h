#pragma once

#include <QString>

namespace pelorn {
class TFTable;
}

namespace pelorn::payroll {

// The bank account of a partner chosen for a payroll row: the accounts of
// the row's Firma in the address book (its own and its further accounts),
// shown under "Vyberte účet firmy <code> <full name>"; the chosen BaUcet,
// KodBanky and SpecSym go into the row, which is left in edit (nothing is
// stored). The firm code is a bound value. A row the user may not change
// shows "Navigátor nelze použít pokud není povolen zápis do údaje" under
// Caption and nothing opens. True when an account was taken.
bool PickPartnerAccount(TFTable& table, const QString& caption);

}  // namespace pelorn::payroll
