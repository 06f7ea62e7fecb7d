#include "reports/data/cashjournal/QRepCashJournalReports.h"

#include "reports/data/QRepTypes.h"
#include "reports/data/cashjournal/QRepCashJournal.h"
#include "reports/data/cashjournal/QRepCashJournalOverviews.h"
#include "reports/data/cashjournal/QRepSingleEntryStatements.h"

namespace pelorn::reports::cashjournal {

void RegisterCashJournalReportTypes()
{
    TReportTypes& types = TReportTypes::Instance();
    if (types.Find(kCashJournalByDateType))
        return;
    types.Add(kCashJournalByDateType, PrepareCashJournalByDateReport);
    types.Add(kCashJournalBySeriesType, PrepareCashJournalBySeriesReport);
    types.Add(kIncomeExpenditureType, PrepareIncomeExpenditureStatementReport);
    types.Add(kColumnEntriesType, PrepareColumnEntriesReport);
    types.Add(kColumnIncomeExpenseType, PrepareColumnIncomeExpenseReport);
    types.Add(kColumnByKindType, PrepareColumnByKindReport);
    types.Add(kColumnDailyType, PrepareColumnDailyReport);
    types.Add(kColumnDailyIncomeExpenseType, PrepareColumnDailyIncomeExpenseReport);
    types.Add(kColumnEntriesAllType, PrepareColumnEntriesReport);
    types.Add(10000, PrepareKindTotalsReport);
    types.Add(10001, PrepareKindIncomeExpenseReport);
    types.Add(10002, PrepareKindDailyReport);
    types.Add(10003, PrepareKindDailyIncomeExpenseReport);
    types.Add(10004, PrepareKindByColumnReport);
    types.Add(10005, PrepareKindEntriesReport);
    types.Add(10006, PrepareKindTurnoverReport);
    types.Add(10007, PrepareKindDailyTurnoverReport);
    types.Add(10008, PrepareKindIncomeExpenseNetReport);
    types.Add(10009, PrepareKindDailyIncomeExpenseNetReport);
}

}  // namespace pelorn::reports::cashjournal
