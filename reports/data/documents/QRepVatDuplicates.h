#pragma once

#include "reports/data/QRepTypes.h"

#include <QString>
#include <QStringList>

// The documents entered twice before a VAT return: the VAT-relevant
// documents of every agenda whose VAT amounts (and VAT type, VAT date or
// partner) coincide with another one's, and their sums per kind.
namespace pelorn::reports::documents {

inline constexpr int kVatDuplicatesByAmountsType = 20101;
inline constexpr int kVatDuplicatesByTypeType = 20102;
inline constexpr int kVatDuplicatesByDateType = 20103;
inline constexpr int kVatDuplicatesByPartnerType = 20104;
inline constexpr int kVatDuplicatesByPartnerTypeType = 20105;
inline constexpr int kVatSummaryByKindType = 20106;

// A new work table of the run with the VAT documents of the run's period
// (DatumDPH from DateFrom to DateTo, each when set) marked for the VAT
// return: DoklRada, DoklCislo, Doklad, Agenda ("P", "B", "ID", or the
// receivable's own), DatumDPH, TypDPH, VarSym, ParZnak, KdyVystaveno,
// KdyUcPripad, Text, Druh, Firma, CastkaVlastni and the VAT columns, of the
// cash documents, the items of cash summary documents (their own dates, VAT
// type, text, partner and amounts, the rest of their document), the
// receivables and payables, the bank items (the statement's designation and
// date of issue) and the internal documents; its name.
QString BuildVatDocumentsTable(TrppInfo& info);

// 20101 to 20105: every VAT document whose compared columns (Columns) equal
// those of another one, amounts compared in hundredths, ordered by the
// compared columns so that a group stands together.
bool PrepareVatDuplicatesReport(TrppInfo& info, const QStringList& columns);
bool PrepareVatDuplicatesByAmountsReport(TrppInfo& info);
bool PrepareVatDuplicatesByTypeReport(TrppInfo& info);
bool PrepareVatDuplicatesByDateReport(TrppInfo& info);
bool PrepareVatDuplicatesByPartnerReport(TrppInfo& info);
bool PrepareVatDuplicatesByPartnerTypeReport(TrppInfo& info);
// 20106: Druh and the sums of CastkaVlastni and the VAT columns per kind,
// summed in hundredths, by kind.
bool PrepareVatSummaryByKindReport(TrppInfo& info);

}  // namespace pelorn::reports::documents
