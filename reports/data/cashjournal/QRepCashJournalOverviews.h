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
// The lines of a direction: (t2.SmerPlatby = ?), or of the table Alias.
db::SqlBuilder DirectionCondition(const QString& smerPlatby, const char* alias = "t2");
// The transit columns (type "X" of the register under Alias) left out of
// single-entry books; empty for double-entry books. A line without a column
// stays.
db::SqlBuilder ColumnExclusion(bool doubleEntry, const char* alias = "t1");
// The opening-balance lines (kind DruhPS of the journal t2, or of the table
// Alias) left out; lines without a kind stay.
db::SqlBuilder OpeningBalanceExclusion(const QString& druhPS, const char* alias = "t2");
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

// --- the overviews by kind, cost centre, activity, job and partner ---------------------
//
// The journal (t2) grouped by the code of a register (t1: LDRUHY, LSTRED,
// LVYKONY, LZAKAZKY, LADRESY): the code is the line's, a line whose code
// is not in the register stays with an empty name. Sums are named Celkem
// and DPH. The direction is grouped in single-entry books only, for the
// partners by the report's type. The pairs of receipts and expenses leave
// out transit columns (single-entry) and opening balances, the turnover
// reports opening balances. Kinds: 10000 to 10009 with the fixed names
// "DruhyPrehlPVDPrijmy"/"DruhyPrehlPVDVydaje" (10001, 10008; the expenses
// main) and "DruhyVyvojPVDPrijmy"/"DruhyVyvojPVDVydaje" (10003, 10009; the
// receipts main), 10006 and 10007 one query of the receipts' name. Cost
// centres 15000 to 15022, activities 16000 to 16022, jobs 17000 to 17022,
// partners 18000 to 18023: the pairs under the data source with "P" and
// "V", turnover with "P".
void RegisterDimensionOverviewTypes();

}  // namespace pelorn::reports::cashjournal
