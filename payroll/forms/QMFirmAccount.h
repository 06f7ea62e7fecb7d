#pragma once

#include <QString>

namespace pelorn {
class TFTable;
}

namespace pelorn::payroll {

// The bank account of a firm of the address book chosen into the current
// row of Table (an insurer, a recurring or a monthly deduction): the firm's
// own account and its further ones in the record list "Vyberte účet firmy"
// with the code and the firm's full name; the chosen BaUcet, KodBanky and
// SpecSym go into the row, which is put into edit and stays there (nothing
// is stored). A table that may not be written shows "Navigátor nelze
// použít pokud není povolen zápis do údaje" under Caption. True when an
// account was chosen.
bool PickFirmAccount(const QString& caption, TFTable& table, const QString& firma);

}  // namespace pelorn::payroll
