/*
 * Connects report type numbers with the routines that prepare the reports. One function holds a
 * table of number and routine pairs and hands each pair to the shared TReportTypes instance; no
 * report is prepared here. The constants and routines come from the included headers, from the
 * cash book and bank lists to the journal, the receivables and the VAT lists. A static flag makes
 * the table pass through once in a process, and the table itself is gone when that pass ends.
 */
#include "reports/data/documents/QRepDocumentReports.h"

#include "reports/data/documents/QRepBankLists.h"
#include "reports/data/documents/QRepCashBook.h"
#include "reports/data/documents/QRepCashChecks.h"
#include "reports/data/documents/QRepClosingOps.h"
#include "reports/data/documents/QRepJournal.h"
#include "reports/data/documents/QRepReceivables.h"
#include "reports/data/documents/QRepVatDateLists.h"
#include "reports/data/documents/QRepVatDuplicates.h"

namespace pelorn::reports::documents {

// Has to run before a report of one of these numbers is looked up, because this call is what
// enters them in TReportTypes. It takes nothing and returns nothing, so a caller cannot tell from
// it whether this call did the work or an earlier one had.
void RegisterDocumentReportTypes()
{
    // Initialising a function-local static runs the lambda on the first call, and the language
    // makes concurrent first callers wait until it has finished. If an exception left the lambda,
    // the static would stay uninitialised and the next call would start again from the first row,
    // including rows that had already been added.
    static const bool registered = [] {
        // Each row pairs a number with a routine that takes the run's TrppInfo and returns bool,
        // so 2500 leads to PrepareUzavOpBySeriesReport and 2720 to PreparePZCheckReport. Several
        // numbers may share a routine, as the three types of cash documents with posting do. A new
        // report needs a row here besides its constant and its routine. The compiler reports
        // neither a forgotten row nor a number paired with the wrong routine, since the routines
        // all fit the same type. The rows follow no numeric order.
        const std::pair<int, TReportRoutine> types[] = {
            {kCashBookByDateType, PrepareCashBookByDateReport},
            {kCashBookSummaryType, PrepareCashBookSummaryReport},
            {kCashDocumentListType, PrepareCashDocumentListReport},
            {kCashBookByNumberType, PrepareCashBookByNumberReport},
            {kCashDevelopmentType, PrepareCashDevelopmentReport},
            {kCashDocumentsWithPostingType, PrepareCashDocumentsWithPostingReport},
            {kCashDocumentsWithPosting2Type, PrepareCashDocumentsWithPostingReport},
            {kCashDocumentsWithPosting3Type, PrepareCashDocumentsWithPostingReport},
            {kCashDocumentsWithItemsType, PrepareCashDocumentsWithItemsReport},
            {kCashBookPeriodType, PrepareCashBookPeriodReport},
            {kBankStatementListType, PrepareBankStatementListReport},
            {kBankStatementList2Type, PrepareBankStatementListReport},
            {kBankBookType, PrepareBankBookReport},
            {kBankItemsListType, PrepareBankItemsListReport},
            {kIntDoklListType, PrepareIntDoklListReport},
            {kIntDoklWithPostingType, PrepareIntDoklWithPostingReport},
            {kIntDoklIndexedWithPostingType, PrepareIntDoklIndexedWithPostingReport},
            {kBankItemsWithPostingType, PrepareBankItemsWithPostingReport},
            {kBankItemsWithPosting2Type, PrepareBankItemsWithPostingReport},
            {kBankItemsWithPosting3Type, PrepareBankItemsWithPostingReport},
            {kPaymentOrderListType, PreparePaymentOrderListReport},
            {kPaymentOrderIndexedListType, PreparePaymentOrderIndexedListReport},
            {kCashJournalAmountCheckType, PrepareCashJournalAmountCheckReport},
            {kUnpostedCashDocumentsType, PrepareUnpostedCashDocumentsReport},
            {kDuplicateVarSymType, PrepareDuplicateVarSymReport},
            {kPZStateType, PreparePZStateReport},
            {kPZOverdueReceivablesType, PreparePZOverdueReceivablesReport},
            {kPZPartnerListByDateType, PreparePZPartnerListByDateReport},
            {kPrijVydPType, PreparePrijVydPReport},
            {kPrijVydSByDirectionType, PreparePrijVydSByDirectionReport},
            {kPZSeriesListBySeriesType, PreparePZSeriesListBySeriesReport},
            {kPZListType, PreparePZListReport},
            {kPZOpenReceivablesByDateType, PreparePZOpenReceivablesByDateReport},
            {kPZOpenPayablesByDateType, PreparePZOpenPayablesByDateReport},
            {kPZDueAgingType, PreparePZDueAgingReport},
            {kPZOverpaidType, PreparePZOverpaidReport},
            {kPrijVydSByPartnerType, PreparePrijVydSByPartnerReport},
            {kPZPartnerListByPartnerType, PreparePZPartnerListByPartnerReport},
            {kPZSeriesListByPartnerType, PreparePZSeriesListByPartnerReport},
            {kPZPartnerTotalsType, PreparePZPartnerTotalsReport},
            {kPZAgingType, PreparePZAgingReport},
            {kPZJournalAmountCheckType, PreparePZJournalAmountCheckReport},
            {kPZUnpostedType, PreparePZUnpostedReport},
            {kPZDuplicateVarSymType, PreparePZDuplicateVarSymReport},
            {kCashMissingNumbersType, PrepareCashMissingNumbersReport},
            {kPZCheckType, PreparePZCheckReport},
            {kCashCheckType, PrepareCashDocumentCheckReport},
            {kBankCheckType, PrepareBankErrorsReport},
            {kIntDoklCheckType, PrepareIntDoklErrorsReport},
            {kPaymentOrderCheckType, PreparePaymentOrderErrorsReport},
            {kPZMissingNumbersType, PreparePZMissingNumbersReport},
            {kCashVatDateType, PrepareCashVatDateReport},
            {kBankVatDateType, PrepareBankVatDateReport},
            {kIntDoklVatDateType, PrepareIntDoklVatDateReport},
            {kPZVatDateType, PreparePZVatDateReport},
            {kJournalByDateType, PrepareJournalByDateReport},
            {kJournalByColumnType, PrepareJournalByColumnReport},
            {kJournalCheckType, PrepareJournalCheckReport},
            {kJournalWithoutSourceType, PrepareJournalWithoutSourceReport},
            {kJournalMissingNumbersType, PrepareJournalMissingNumbersReport},
            {kUzavOpBySeriesType, PrepareUzavOpBySeriesReport},
            {kVatDuplicatesByAmountsType, PrepareVatDuplicatesByAmountsReport},
            {kVatDuplicatesByTypeType, PrepareVatDuplicatesByTypeReport},
            {kVatDuplicatesByDateType, PrepareVatDuplicatesByDateReport},
            {kVatDuplicatesByPartnerType, PrepareVatDuplicatesByPartnerReport},
            {kVatDuplicatesByPartnerTypeType, PrepareVatDuplicatesByPartnerTypeReport},
            {kVatSummaryByKindType, PrepareVatSummaryByKindReport},
            {kBankJournalCheckType, PrepareBankJournalCheckReport},
            {kBankMissingNumbersType, PrepareBankMissingNumbersReport},
            {kBankUnpostedType, PrepareBankUnpostedReport},
            {kBankDuplicateVarSymType, PrepareBankDuplicateVarSymReport},
            {kIntDoklJournalCheckType, PrepareIntDoklJournalCheckReport},
            {kIntDoklMissingNumbersType, PrepareIntDoklMissingNumbersReport},
            {kIntDoklUnpostedType, PrepareIntDoklUnpostedReport},
            {kPaymentOrderMissingNumbersType, PreparePaymentOrderMissingNumbersReport},
            {kUzavOpByTypeType, PrepareUzavOpByTypeReport},
            {kUzavOpCheckType, PrepareUzavOpCheckReport},
            {kUzavOpMissingNumbersType, PrepareUzavOpMissingNumbersReport},
            {kPZToDateByDirectionType, PreparePZToDateByDirectionReport},
            {kPZToDateByCurrencyType, PreparePZToDateByCurrencyReport},
            {kPZToDateByPartnerType, PreparePZToDateByPartnerReport},
            {kPZToDateByPartnerNameType, PreparePZToDateByPartnerNameReport},
            {kPZOpenReceivablesToDateType, PreparePZOpenReceivablesToDateReport},
            {kPZOpenPayablesToDateType, PreparePZOpenPayablesToDateReport},
        };
        // Rows are added from top to bottom. Nothing here looks for a number that stands twice, so
        // keeping the numbers unique is up to whoever edits the table.
        for (const auto& [number, routine] : types)
            TReportTypes::Instance().Add(number, routine);
        // The value carries no result; the lambda returns something only so that a static can be
        // initialised from it.
        return true;
    }();
    // The variable is never read, and this keeps compilers from warning about it.
    Q_UNUSED(registered);
}

}  // namespace pelorn::reports::documents
