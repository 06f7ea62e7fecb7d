#pragma once

#include "platform/db/SqlBuilder.h"
#include "reports/data/QRepTypes.h"

#include <QString>

namespace pelorn::db {
class Database;
}
namespace pelorn::dataset {
class TDataSet;
}

// The overviews of the money journal (CDENIK, alias t2) by the columns of
// its register (LSLOUPCE, alias t1), and the pieces the overviews of the
// family share. A VAT payer's overviews show net amounts in the ordinary
// columns and the VAT of income in column "18", of expenses in "25".
namespace pelorn::reports::cashjournal {

// --- the family's pieces ------------------------------------------------------------------

// The amount of a journal line: Celkem less DPH for a VAT payer, else
// Celkem (a null DPH or Celkem read as 0).
QString ColumnAmountExpr(bool vatPayer);
// The sum of Expression in whole hundredths as an amount (0 for no value).
QString AmountSumExpr(const db::Database& database, const QString& expression);
// "sum(Celkem) as Celkem, sum(DPH) as DPH" for a VAT payer, else the DPH 0.
QString ColumnSumsExpr(const db::Database& database, bool vatPayer);
// The lines of a direction: (t2.SmerPlatby = ?).
db::SqlBuilder DirectionCondition(const QString& smerPlatby);
// The transit columns (type "X" of the register under Alias) left out of
// single-entry books; empty for double-entry books. A line without a column
// stays.
db::SqlBuilder ColumnExclusion(bool doubleEntry, const char* alias = "t1");
// The opening-balance lines (kind DruhPS) left out; lines without a kind stay.
db::SqlBuilder OpeningBalanceExclusion(const QString& druhPS);
// A text value as a column of the declared size: cast(? as varchar(size)).
db::SqlBuilder TypedText(const QString& value, int size);
// The declared size of LSLOUPCE.Nazev.
int ColumnNameSize();
// The kind of the company's opening-balance lines (LFIRMA.DruhPS).
QString OverviewDruhPS();
// The run's period on the journal's date added to the run's period
// condition (and its text), and the record selection taken (Query gets the
// selection's filter).
db::SqlBuilder OverviewRunCondition(TrppInfo& info, dataset::TDataSet* query);

// --- the overviews by column (types 10100 to 10105) ----------------------------------------

inline constexpr int kColumnEntriesType = 10100;
inline constexpr int kColumnIncomeExpenseType = 10101;
inline constexpr int kColumnByKindType = 10102;
inline constexpr int kColumnDailyType = 10103;
inline constexpr int kColumnDailyIncomeExpenseType = 10104;
inline constexpr int kColumnEntriesAllType = 10105;

// 10100, 10105: the lines by column with the amount of each, for a VAT
// payer of kind J also the VAT of each line as a row of column "18" (type
// "OP", receipts) or "25" ("OV", expenses).
bool PrepareColumnEntriesReport(TrppInfo& info);
// 10101: "SloupcePrehlPVSPrijem" and "SloupcePrehlPVSVydaje" (the main
// dataset), the sums per column of receipts and of expenses, the VAT of a
// VAT payer in columns "18" and "25"; transit columns (single-entry) and
// opening balances left out.
bool PrepareColumnIncomeExpenseReport(TrppInfo& info);
// 10102: the column asked for (nothing when the question is cancelled) by
// kind and direction.
bool PrepareColumnByKindReport(TrppInfo& info);
// 10103: the sums per day, column type, column and direction, for a VAT
// payer of kind J with the VAT rows of "18" and "25".
bool PrepareColumnDailyReport(TrppInfo& info);
// 10104: "SloupceVyvojPVDenPrijmy" and "SloupceVyvojPVDenVydaje" (the main
// dataset), the sums of receipts and of expenses per day.
bool PrepareColumnDailyIncomeExpenseReport(TrppInfo& info);

// --- the overviews by kind (types 10000 to 10009) -------------------------------------------
//
// The journal (t2) with its kinds (LDRUHY, t1): a line of a kind missing
// from the register stays with an empty name. Druh is the line's kind. The
// direction is grouped only in single-entry books.

// 10000: sums by column type, kind (and direction) with the kind's budget.
bool PrepareKindTotalsReport(TrppInfo& info);
// 10001: "DruhyPrehlPVDPrijmy" and "DruhyPrehlPVDVydaje" (the main dataset),
// receipts and expenses per kind, gross; transit columns (single-entry) and
// opening balances left out. 10008: the same without VAT.
bool PrepareKindIncomeExpenseReport(TrppInfo& info);
bool PrepareKindIncomeExpenseNetReport(TrppInfo& info);
// 10002: sums by column type, kind, day (and direction).
bool PrepareKindDailyReport(TrppInfo& info);
// 10003: "DruhyVyvojPVDPrijmy" (the main dataset) and "DruhyVyvojPVDVydaje",
// per day and kind, gross; 10009: without VAT.
bool PrepareKindDailyIncomeExpenseReport(TrppInfo& info);
bool PrepareKindDailyIncomeExpenseNetReport(TrppInfo& info);
// 10004: sums by direction, column type, column and kind.
bool PrepareKindByColumnReport(TrppInfo& info);
// 10005: the lines with their kind and column.
bool PrepareKindEntriesReport(TrppInfo& info);
// 10006: "DruhyPrehlPVDPrijmy", sums per kind of either direction, opening
// balances left out; 10007: "DruhyVyvojPVDPrijmy", the same per day.
bool PrepareKindTurnoverReport(TrppInfo& info);
bool PrepareKindDailyTurnoverReport(TrppInfo& info);

}  // namespace pelorn::reports::cashjournal
