#pragma once

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace pelorn::db {
class Database;
}
namespace pelorn::dataset {
class TTable;
}

// Account-state preparation: the chart of accounts with its opening balances
// and turnovers recomputed from the journal for a period, written into a work
// table of its own ("WROZVRH", made unique) that the statements and the
// ledger reports read.
namespace pelorn::ledger {

// The stem of the account-state work table's name.
inline constexpr const char* kUcRozvrhWorkTable = "WROZVRH";

// The calculated columns the account-state table adds to the fields of the
// chart of accounts, in their order (those of the chart's calculated fields:
// CaTyp is the effective type, "R" resolved as in TypUctu).
QStringList UcRozvrhCalcFieldNames();

// What to prepare.
struct TPrepareUcRozvrhParams {
    QDate DatumOd;          // null: no lower bound (no line counts as earlier)
    QDate DatumDo;          // null: no upper bound (no line counts as later)
    QString JournalFilter;  // a filter expression over the journal; empty: every line
    QString DruhPS;         // the opening-balance kind (LFIRMA.DruhPS); empty: none
    // Take the chart's stored opening balances and turnovers as they are,
    // without reading the journal.
    bool UseCurrentValues = false;
};

// True when the chart's stored values may stand for the period: no journal
// filter and both dates equal the company's monitored period (a null bound
// equals a null bound only).
bool CanUseCurrentUcRozvrhValues(const QDate& datumOd, const QDate& datumDo, const QString& journalFilter,
                                 const QDate& sledovaneOd, const QDate& sledovaneDo);

// Progress of the preparation: Step of Total done. A false answer stops the
// preparation.
using TPrepareUcRozvrhProgress = std::function<bool(int step, int total)>;

// One chart row's four amounts in whole hundredths, and the values the
// account-state table computes from them.
struct TUcRozvrhAmounts {
    std::int64_t PSMD = 0, PSD = 0, ObratMD = 0, ObratD = 0;
};
struct TUcRozvrhCalc {
    QString TypUctu;  // "R" resolved to "A" or "P"; other types unchanged
    std::int64_t CaZustatekMD = 0, CaZustatekD = 0, CaPS = 0, CaObrat = 0, CaZustatek = 0;  // hundredths
    int CaSign = 1;
    QString CaTrida, CaPrevStr, CaNazevTypu;
    bool CaLzeUctovat = false;
};
// The calculated values of one row: type "R" becomes "A" when PSMD + ObratMD
// >= PSD + ObratD, else "P"; CaSign is -1 for "P" and "V", else +1;
// CaPS = (PSMD - PSD) x CaSign, CaObrat = (ObratMD - ObratD) x CaSign,
// CaZustatek = CaPS + CaObrat; CaPrevStr "D" when the credit balance is the
// larger, else "M"; CaTrida the account's first character; CaLzeUctovat when
// the account has no analytic accounts. Exact: every amount is in hundredths.
TUcRozvrhCalc CalcUcRozvrhRow(const QString& ucet, const QString& typUctu, int pocetAU, const TUcRozvrhAmounts& a);

// Prepares the account-state table. Company holds the chart (LROZVRH) and
// the journal (CDENIK); the table is made in Work under a free name made of
// "WROZVRH" and a number, with every field of the chart and the calculated
// columns, one row per chart row.
//
// Unless Params.UseCurrentValues, the four amounts are recomputed: every
// journal line passing the filter adds its Celkem to the row of its UcetMD
// (debit) and UcetD (credit) and, for an account with an analytic part,
// also to the row of its first three characters. Lines of the opening-balance
// kind and lines dated before DatumOd go to PSMD/PSD, the other lines up to
// DatumDo to ObratMD/ObratD, later lines nowhere. Amounts are summed exactly
// in hundredths (each line taken at its value rounded to hundredths) and
// rounded once when stored.
//
// Answers the stored name of the new work table, or an empty text when the
// progress callback stopped it (nothing is left behind then). A malformed
// filter raises the dataset layer's "Chybný výraz filtru: ..."; database
// failures raise the engine's error.
QString PrepareUcRozvrh(db::Database& company, db::Database& work, const TPrepareUcRozvrhParams& params,
                        const TPrepareUcRozvrhProgress& progress = {});

// The account-state table open on its first row (ordered by Ucet). The
// caller owns it; the table itself stays in the work database.
std::unique_ptr<dataset::TTable> OpenUcRozvrhTable(db::Database& work, const QString& tableName);

// The work database of this running instance for the ledger's work tables:
// a private file made on first use, removed when the program ends, and made
// anew (with its tables) when something removed it under the running program.
db::Database& LedgerWorkDatabase();

}  // namespace pelorn::ledger
