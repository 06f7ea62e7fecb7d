#pragma once

#include "reports/data/QRepTypes.h"

// The reports of the closing operations (CUZAVOP): the lists by series and
// by operation type, the record checks of every operation and the numbers
// missing in a series.
namespace pelorn::reports::documents {

inline constexpr int kUzavOpBySeriesType = 2500;
inline constexpr int kUzavOpByTypeType = 2501;
inline constexpr int kUzavOpCheckType = 2520;
inline constexpr int kUzavOpMissingNumbersType = 2521;

// 2500 (by series, date and number) and 2501 (by operation type, date and
// number): the operations with their series, of the series selected in the
// closing operations' window and of the record selection.
bool PrepareUzavOpBySeriesReport(TrppInfo& info);
bool PrepareUzavOpByTypeReport(TrppInfo& info);
// 2520: the record checks of the operations (errors, then warnings) in the
// check table: Datum = KdyUcPripad, no symbol or partner, Castka.
bool PrepareUzavOpCheckReport(TrppInfo& info);
// 2521: the numbers missing in one series of the agenda "UO".
bool PrepareUzavOpMissingNumbersReport(TrppInfo& info);

}  // namespace pelorn::reports::documents
