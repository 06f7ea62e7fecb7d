/*
 * Connects the report type numbers of the money journal, its statements, overviews and
 * developments with the routines that prepare their datasets. The numbers come from the headers of
 * the family, apart from the dimension overviews, which enter their own.
 */
#include "reports/data/cashjournal/QRepCashJournalReports.h"

#include "reports/data/QRepTypes.h"
#include "reports/data/cashjournal/QRepCashJournal.h"
#include "reports/data/cashjournal/QRepCashJournalByAccount.h"
#include "reports/data/cashjournal/QRepCashJournalOverviews.h"
#include "reports/data/cashjournal/QRepDevelopment.h"
#include "reports/data/cashjournal/QRepJournalVariants.h"
#include "reports/data/cashjournal/QRepSingleEntryStatements.h"

namespace pelorn::reports::cashjournal {

void RegisterCashJournalReportTypes()
{
    TReportTypes& types = TReportTypes::Instance();
    // The first entry stands for the whole list: once it is found, nothing more is entered. It
    // therefore has to stay among the additions below.
    if (types.Find(kCashJournalByDateType))
        return;
    types.Add(kCashJournalByDateType, PrepareCashJournalByDateReport);
    types.Add(kCashJournalBySeriesType, PrepareCashJournalBySeriesReport);
    types.Add(kExtendedCashJournalType, PrepareExtendedCashJournalReport);
    types.Add(kCompactCashJournalType, PrepareCompactCashJournalReport);
    types.Add(kCashJournalColumnSummaryType, PrepareCashJournalColumnSummaryReport);
    types.Add(kAssetsLiabilitiesType, PrepareAssetsLiabilitiesStatementReport);
    types.Add(kIncomeExpenditureType, PrepareIncomeExpenditureStatementReport);
    types.Add(kColumnEntriesType, PrepareColumnEntriesReport);
    types.Add(kColumnIncomeExpenseType, PrepareColumnIncomeExpenseReport);
    types.Add(kColumnByKindType, PrepareColumnByKindReport);
    types.Add(kColumnDailyType, PrepareColumnDailyReport);
    types.Add(kColumnDailyIncomeExpenseType, PrepareColumnDailyIncomeExpenseReport);
    // The same routine as for kColumnEntriesType, entered under a second number.
    types.Add(kColumnEntriesAllType, PrepareColumnEntriesReport);
    // Enters the kinds, centres, activities, jobs and partners without a check of its own, so it
    // relies on the one at the top against a second entry.
    RegisterDimensionOverviewTypes();
    types.Add(kBankDevelopmentType, PrepareBankDevelopmentReport);
    types.Add(kMonthlyDevelopmentType, PrepareMonthlyDevelopmentReport);
    types.Add(kDailyDevelopmentType, PrepareDailyDevelopmentReport);
    types.Add(kMonthlyDayDevelopmentType, PrepareMonthlyDayDevelopmentReport);
    types.Add(kPrimaryDocumentJournalType, PreparePrimaryDocumentJournalReport);
    types.Add(kJournalLinesByColumnType, PrepareJournalLinesByColumnReport);
    types.Add(kJournalLinesByDateType, PrepareJournalLinesByDateReport);
}

}  // namespace pelorn::reports::cashjournal
