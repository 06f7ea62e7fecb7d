#pragma once

#include "reports/data/QRepTypes.h"

// The journal in other shapes, from the journal window ("fmCDenik", whose
// series narrows them): its lines by column and kind (2405), its lines by
// date without the transit columns (single-entry books) and the opening
// balances (2406), and the journal assembled from the primary documents
// (2403): cash documents, internal documents, bank items and, in
// double-entry books, receivables and payables, one row each, in 21 typed
// columns (KdyUcPripad, DoklRada, NazevDoklRady, Doklad, Klic, DokladS,
// TypDokladuS, UcetMD, UcetD, Firma, Nazev, Text, VarSym, SmerPlatby,
// DatumDPH, CastkaVlastni, DPH, Druh, Stredisko, Vykon, Zakazka), ordered
// by Doklad. 2405 and 2406 carry the journal's columns with the series'
// name (NazevDoklRady), the kind's (NazevDruhu) and the column's type and
// name (Typ, NazevSloupce).
namespace pelorn::reports::cashjournal {

inline constexpr int kPrimaryDocumentJournalType = 2403;
inline constexpr int kJournalLinesByColumnType = 2405;
inline constexpr int kJournalLinesByDateType = 2406;

bool PreparePrimaryDocumentJournalReport(TrppInfo& info);
bool PrepareJournalLinesByColumnReport(TrppInfo& info);
bool PrepareJournalLinesByDateReport(TrppInfo& info);

}  // namespace pelorn::reports::cashjournal
