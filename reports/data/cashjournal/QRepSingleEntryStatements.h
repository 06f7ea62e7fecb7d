#pragma once

#include "reports/data/QRepTypes.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <array>

namespace pelorn::db {
class Database;
}
namespace pelorn::reports {
class TStepRunner;
}

// The year-end statements of single-entry books: the statement of assets
// and liabilities (report type 2412) read from the cash, bank, receivables
// and payables and the fixed assets, and the statement of income and
// expenditure (2413) read from the money journal.
namespace pelorn::reports::cashjournal {

inline constexpr int kAssetsLiabilitiesType = 2412;
inline constexpr int kIncomeExpenditureType = 2413;

// The twelve amounts of the statement of assets and liabilities at the
// start and at the end of a period, in the order of
// AssetsLiabilitiesColumns, and whether the asset walk ran to its end.
struct TAssetsAndLiabilities {
    double PokZac = 0.0, PokKon = 0.0;            // cash
    double BankZac = 0.0, BankKon = 0.0;          // bank accounts
    double PohZac = 0.0, PohKon = 0.0;            // open receivables, own currency
    double ZavazZac = 0.0, ZavazKon = 0.0;        // open payables, own currency
    double DlHmMajZac = 0.0, DlHmMajKon = 0.0;    // tax residual value of tangible assets ("H")
    double DlNhmMajZac = 0.0, DlNhmMajKon = 0.0;  // the same of intangible assets ("N")
    // False when the walk over the assets was stopped: the asset amounts
    // are those reached so far and the statement is not complete.
    bool Complete = false;
    std::array<double, 12> Values() const;
};

// "vmzPokZac", "vmzPokKon", "vmzBankZac", "vmzBankKon", "vmzPohZac",
// "vmzPohKon", "vmzZavazZac", "vmzZavazKon", "vmzDlHmMajZac",
// "vmzDlHmMajKon", "vmzDlNhmMajZac", "vmzDlNhmMajKon".
const QStringList& AssetsLiabilitiesColumns();

// The balance of the cash documents (CPOKL, Table "CPOKL.DB") or of the
// bank statement items (CBANKAP with its statement, "CBANKAP.DB") in own
// currency, receipts less expenses, each row counted once by its direction:
// at the start (AtStart) the rows dated before Date and the rows of the
// opening-balance kind DruhPS dated from Date on (an invalid Date: the
// opening-balance rows alone); at the end the rows dated up to Date (an
// invalid Date: every row). In hundredths.
double CashBalanceAt(db::Database& company, bool atStart, const QDate& date, const QString& druhPS);
double BankBalanceAt(db::Database& company, bool atStart, const QDate& date, const QString& druhPS);

// The statement over the company's data for the period From to To (an
// invalid To: no end; an invalid From: nothing lies before the start).
// The open receivables and payables are read with their payments' sums in
// one statement of the company's database (Work, the work database the
// company reaches, is kept for the callers and holds nothing of it). The
// walk over the assets (Runner, "Probíhá příprava dat pro sestavu") may be
// stopped: the result then says it is not complete. The company's
// opening-balance kind comes from LFIRMA.DruhPS. Engine errors pass on, and
// so does a document amount the engine does not hold as a number.
TAssetsAndLiabilities ComputeAssetsAndLiabilities(db::Database& company, db::Database& work, TStepRunner& runner,
                                                  const QDate& from, const QDate& to);

// The routine of 2412: the statement of the run's period as the one row of
// a work table that becomes the report's dataset. A stopped asset walk
// shows "Byla přerušena příprava dat" and marks the report incomplete; an
// engine error ends the run with its message.
bool PrepareAssetsLiabilitiesStatementReport(TrppInfo& info);

// The eight amounts of the statement of income and expenditure over a
// period, in the order of IncomeExpenditureColumns.
struct TIncomeExpenditure {
    double ProdZVS = 0.0;      // sales of goods and services: S09 + S10
    double OstPrijmy = 0.0;    // other income: S11 less the closing adjustments of income
    double UzavUprPrij = 0.0;  // closing operations of type "P"
    double NakupMZ = 0.0;      // purchases of material and goods: S12 + S13
    double Mzdy = 0.0;         // wages: S14
    double Pojistne = 0.0;     // insurance: S15
    double ProvRezie = 0.0;    // operating overheads: S16 less the closing adjustments of expenditure
    double UzavUprVyd = 0.0;   // closing operations of type "V"
};

// "VpvProdZVS", "VpvOstPrijmy", "VpvUzavUprPrij", "VpvNakupMZ", "VpvMzdy",
// "VpvPojistne", "VpvProvRezie", "VpvUzavUprVyd".
const QStringList& IncomeExpenditureColumns();

// The statement over the money journal's work table JournalTable (in Work)
// and the company's closing operations, the accounting dates from From to
// To; an invalid date leaves its end of the period open.
TIncomeExpenditure ComputeIncomeAndExpenditure(db::Database& company, db::Database& work, const QString& journalTable,
                                               const QDate& from, const QDate& to);

// The sum of Castka of the company's closing operations of the type in the
// period (an invalid date: open), in hundredths.
double SumClosingOperations(db::Database& company, const QString& typUzavOp, const QDate& from, const QDate& to);

// The routine of 2413: the money journal built for the run, the statement
// of the run's period written as the one row of a work table that becomes
// the report's dataset. A stopped build marks the report incomplete.
bool PrepareIncomeExpenditureStatementReport(TrppInfo& info);

}  // namespace pelorn::reports::cashjournal
