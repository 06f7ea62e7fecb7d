/*
 * Fills the shared TReportTypes registry with pairs of a report number and the routine that
 * prepares its data. The numbers and routines come from the included headers, one per group of
 * reports, and the movement reports add theirs through RegisterMovementReportTypes. Registration
 * has to run before a report of these types is looked up in the registry.
 */
#include "reports/data/invoicing/QRepInvoicingReports.h"

#include "reports/data/QRepTypes.h"
#include "reports/data/invoicing/QRepChecks.h"
#include "reports/data/invoicing/QRepIssuedDocs.h"
#include "reports/data/invoicing/QRepMovements.h"
#include "reports/data/invoicing/QRepOrders.h"
#include "reports/data/invoicing/QRepPriceList.h"
#include "reports/data/invoicing/QRepReceivedDocs.h"
#include "reports/data/invoicing/QRepStockState.h"
#include "reports/data/invoicing/QRepStockOps.h"

namespace pelorn::reports::invoicing {

void RegisterInvoicingReportTypes()
{
    TReportTypes& types = TReportTypes::Instance();
    // The list type stands for the whole set: once it is found, everything below, the movement
    // reports included, is taken as registered. It must therefore not be added anywhere else
    // beforehand, or the other types would be skipped.
    if (types.Find(kIssuedDocListType))
        return;
    types.Add(kIssuedDocListType, PrepareIssuedDocList);
    // Numbers 2801, 2802 and 2803 share one routine, which has no branch on the type, so a change
    // to its rows or columns reaches all three printed variants.
    for (int type : {kIssuedInvoiceType, kIssuedInvoicePostingType, kIssuedInvoiceSerialType})
        types.Add(type, PrepareIssuedInvoicePrint);
    types.Add(kIssuedDocFirmaLabelsType, PrepareIssuedDocFirmaLabels);
    types.Add(kIssuedDocHeaderLabelsType, PrepareIssuedDocHeaderLabels);
    types.Add(kIssuedDocPrijemceLabelsType, PrepareIssuedDocPrijemceLabels);
    types.Add(kIssuedDocRecyclingType, PrepareIssuedDocRecyclingItems);
    // The two received-invoice numbers likewise share a single routine.
    types.Add(kReceivedInvoiceType, PrepareReceivedInvoicePrint);
    types.Add(kReceivedInvoicePostingType, PrepareReceivedInvoicePrint);
    types.Add(kReceivedDocListType, PrepareReceivedDocList);
    types.Add(kCenikListType, PrepareCenikList);
    types.Add(kCenikMovementsByDateType, PrepareCenikMovementsByDate);
    types.Add(kCenikInStockType, PrepareCenikInStock);
    types.Add(kCenikBelowMinimumType, PrepareCenikBelowMinimum);
    types.Add(kCenikMovementsByTypeType, PrepareCenikMovementsByType);
    types.Add(kCenikLabelsType, PrepareCenikLabels);
    types.Add(kStockStateByItemType, PrepareStockStateByItem);
    types.Add(kStockStateByNameType, PrepareStockStateByName);
    types.Add(kObjHListType, PrepareObjHList);
    types.Add(kObjHProcessedType, PrepareObjHProcessed);
    types.Add(kObjHUnprocessedType, PrepareObjHUnprocessed);
    types.Add(kObjHPartlyProcessedType, PrepareObjHPartlyProcessed);
    types.Add(kObjHByIndexType, PrepareObjHByIndex);
    types.Add(kObjPItemTotalsType, PrepareObjPItemTotals);
    types.Add(kObjPListType, PrepareObjPList);
    types.Add(kObjPProcessedType, PrepareObjPProcessed);
    types.Add(kObjPUnprocessedType, PrepareObjPUnprocessed);
    types.Add(kObjPPartlyProcessedType, PrepareObjPPartlyProcessed);
    types.Add(kIssuedDocCheckType, PrepareIssuedDocCheck);
    types.Add(kIssuedDocMissingNumbersType, PrepareIssuedDocMissingNumbers);
    types.Add(kReceivedDocCheckType, PrepareReceivedDocCheck);
    types.Add(kReceivedDocMissingNumbersType, PrepareReceivedDocMissingNumbers);
    types.Add(kCenikCheckType, PrepareCenikCheck);
    types.Add(kObjCheckType, PrepareObjCheck);
    types.Add(kObjMissingNumbersType, PrepareObjMissingNumbers);
    types.Add(kSklOperCheckType, PrepareSklOperCheck);
    types.Add(kSklOperMissingNumbersType, PrepareSklOperMissingNumbers);
    // Called inside the guard above, so a repeated call of this function does not reach it either.
    RegisterMovementReportTypes();
    types.Add(kSklOperByIndexType, PrepareSklOperByIndex);
    types.Add(kSklOperWithItemsType, PrepareSklOperWithItems);
}

}  // namespace pelorn::reports::invoicing
