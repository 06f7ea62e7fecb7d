#pragma once

namespace pelorn {
class TExIniFile;
}

// The ledger's register windows in the program: their main-window commands,
// their entries in the ledger's window dispatcher and their return at
// start-up.
namespace pelorn::ledger {

// Registers the menu commands of the registers ("miLRady", "miLSkupinyDPH",
// "miLMeny", "miLStrediska", "miLVykony", "miLZakazky", "miLTexty",
// "miUDruhyUctovani", "miUUctovyRozvrh", "miUUctoveTridy", "miLSloupce",
// "miKAdresy") and the openers the program map and other modules call by
// name, makes the register classes known to the ledger's dispatcher and
// puts the register rules of the ledger data module in place. Called once
// by the program's start-up, after the data modules exist.
void RegisterLedgerRegisterCommands();

// Recreates the ledger windows that were open at the last exit (section
// "StartUp" of the user's settings), only while a company is open: the
// document series, kinds, currencies, VAT types, centres, activities,
// jobs, the chart of accounts, the cash-journal columns, the account
// classes and the address book (the texts register is not reopened).
void ReopenLFormsAtStartUp(const TExIniFile& ini);

}  // namespace pelorn::ledger
