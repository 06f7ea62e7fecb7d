#pragma once

#include "reports/data/QRepTypes.h"

// The reports of the office agenda's windows: the meter readings of the
// consumption window (KSPOTREB with the types of KTYPYSP) and the trips of
// the vehicle log (KJIZDY with the vehicles of KAUTA). The code selected in
// the window's tree (the consumption type, the vehicle) narrows a report
// and adds a line to its description.
namespace pelorn::reports::office {

inline constexpr int kSpotrebyListType = 6000;
inline constexpr int kSpotrebyTotalsType = 6001;
inline constexpr int kSpotrebyByDateType = 6002;
inline constexpr int kSpotrebyByMonthType = 6003;
inline constexpr int kJizdyListType = 6100;
inline constexpr int kJizdyBusinessType = 6101;
inline constexpr int kJizdyPrivateType = 6102;

// 6000: every reading (Spotreba, NazevSpotreby, Datum, Spotrebovano,
// SpotrebovanoSnizena, Jednotka, Sazba, SazbaSnizena, Pausal,
// CelkovaCastka, Zaloha, Rozdil = Zaloha - CelkovaCastka), by type, name
// and date. The amount of a reading is (KonStav - PocStav) * Sazba +
// (KonStavSnizena - PocStavSnizena) * SazbaSnizena + Pausal, an unset
// value counting as 0.
bool PrepareSpotrebyList(TrppInfo& info);
// 6001: CelkovaCastka per type (Spotreba, NazevSpotreby) of the selected
// readings; the window's type does not narrow it.
bool PrepareSpotrebyTotals(TrppInfo& info);
// 6002: CelkovaCastka and Zalohy per reading date.
bool PrepareSpotrebyByDate(TrppInfo& info);
// 6003: DenMesRok (the month's first day), MesRok ("MM/YYYY"), Celkem and
// Zalohy per month, over a work table of the run holding every reading.
bool PrepareSpotrebyByMonth(TrppInfo& info);
// 6100, 6101 and 6102: the trips with their vehicle, by vehicle, date and
// odometer: all, the business trips (Soukrome not set, an unset flag
// counting as a business trip) and the private ones.
bool PrepareJizdyList(TrppInfo& info);
bool PrepareJizdyBusiness(TrppInfo& info);
bool PrepareJizdyPrivate(TrppInfo& info);

// Registers the routines by their report types. Called once at start; a
// second call adds nothing.
void RegisterOfficeReportTypes();

}  // namespace pelorn::reports::office
