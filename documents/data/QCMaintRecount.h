#pragma once

#include "documents/data/QCJournalAmounts.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace pelorn::db {
class Database;
class SqlBuilder;
}  // namespace pelorn::db

// The full recount of the totals that depend on the journal, done by the
// engine: the journal's lines are classed as opening balance, turnover or
// nothing by their kind and date against the monitored period and summed
// in whole hundredths by bound SQL grouped by account, kind, column and
// paid document; the register rows then take the sums. The contributions
// are those of ComputeJournalLineAmounts, said once more in SQL.
namespace pelorn::documents {

// Which derived values a recount rebuilds.
struct TRecountScope {
    bool Accounts = true;  // LROZVRH: PSMD, PSD, ObratMD, ObratD, SU, AU, PocetAU, synthetic rows
    bool Kinds = true;     // LDRUHY: Obrat
    bool Columns = true;   // LSLOUPCE: Obrat (books other than double entry)
    bool Payments = true;  // CPZ: paid amounts and dates from the journal and the documents, StavUhrad
    bool MesicRok = true;  // CDENIK: Mesic, Rok of every line
    // The totals are zeroed first and the synthetic accounts rolled up
    // last; without, the lines' sums are written onto totals zeroed before
    // (the maintenance runs those parts as steps of their own).
    bool Resets = true;
    // Only the accounts (the recount of the company settings' page).
    static TRecountScope AccountsOnly() { return {true, false, false, false, false}; }
};

// Called before each part of the recount with the parts done and their
// number; answering false cancels the recount.
using TRecountProgress = std::function<bool(int done, int total)>;

// Zeroes every total of the scope (see Resets) and rebuilds it from the
// journal, all inside one unit of work of Database (joined to the caller's
// when one is open). Settings carry the monitored period the lines are classed
// against, which need not be the stored one. False when Progress cancelled:
// the unit is rolled back and every total stays as it was (an outer unit of
// the caller is then doomed). A failure rolls back likewise and reaches the
// caller.
bool RecountJournalTotals(db::Database& database, const TJournalSettings& settings, const TRecountScope& scope,
                          const TRecountProgress& progress = {});

// The parts of the recount, each writing inside the open unit.
// Obrat of every kind and column := 0.
void ResetKindAndColumnTurnovers(db::Database& database);
// PSMD, PSD, ObratMD, ObratD, PocetAU := 0, SU and AU from Ucet, of every
// account.
void ResetChartOfAccountsTurnovers(db::Database& database);
// Every synthetic account with analytic accounts takes the sums of their
// PSMD, PSD, ObratMD, ObratD and their number in PocetAU.
void RecalcAccountTurnovers(db::Database& database);

// StavUhrad of every receivable and payable from its paid amounts, where it
// differs from the stored one.
void RecomputeAllPaymentStates(db::Database& database);
// The key of every money-journal column.
QStringList ColumnKeys(db::Database& database);

// A money column's value in whole hundredths as SQL, rounded as Hundredths()
// rounds (halves away from zero); NULL counts as 0.
QString HundredthsSql(const QString& quotedColumn);

// The contributions of every journal line as SQL, for the property test:
// one row per line with its Klic-free key (DoklRada, DoklCislo, Klic,
// Poradi) and CastkaPS, CastkaObrat, CastkaMinusDPH, CastkaDPH, SloupecDPH.
db::SqlBuilder JournalContributionsSql(db::Database& database, const TJournalSettings& settings);

}  // namespace pelorn::documents
