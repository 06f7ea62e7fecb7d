#pragma once

#include "reports/data/QRepTypes.h"

// The reports of the stock-movements window ("fmSPohyb"): the movements of
// the period in twelve orders, four of them without transfers between
// warehouses (3200-3209, 3212, 3213), and the stock value of the movements
// per debit and credit account (3210) and per document and accounts (3211).
namespace pelorn::reports::invoicing {

inline constexpr int kPohybyByDateType = 3200;
inline constexpr int kPohybyByTypeType = 3201;
inline constexpr int kPohybyByDocumentType = 3202;
inline constexpr int kPohybyByItemAltType = 3203;
inline constexpr int kPohybyNoTransferByDateType = 3204;
inline constexpr int kPohybyNoTransferByItemType = 3205;
inline constexpr int kPohybyByItemType = 3206;
inline constexpr int kPohybyByFirmaType = 3207;
inline constexpr int kPohybyByNameType = 3208;
inline constexpr int kPohybyByDateItemType = 3209;
inline constexpr int kPohybyAccountTotalsType = 3210;
inline constexpr int kPohybyDocAccountTotalsType = 3211;
inline constexpr int kPohybyNoTransferByFirmaDateType = 3212;
inline constexpr int kPohybyNoTransferByFirmaItemType = 3213;

// Registers 3200-3213 with the report types.
void RegisterMovementReportTypes();

// 3210, 3211: UcetMD, UcetDal (3211 Doklad before them) and Celkem, the sum
// of stock price times quantity times base units per unit of the selected
// movements; a movement with any of the three empty adds nothing.
bool PreparePohybyAccountTotals(TrppInfo& info);
bool PreparePohybyDocAccountTotals(TrppInfo& info);

}  // namespace pelorn::reports::invoicing
