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
inline constexpr int kJizdyCheckType = 6120;
inline constexpr int kPostaListType = 6200;
inline constexpr int kPostaSentType = 6201;
inline constexpr int kPostaReceivedType = 6202;
inline constexpr int kPostaCheckType = 6220;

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
// 6120: the messages of the vehicle log's record checks (errors "Ch", then
// warnings "V") for every trip of the record selection, read by a cursor of
// the run: the window's table keeps its filter, row and controls. A row
// has the vehicle in Doklad, the trip's date, the driver in DokladS and
// the amount 0; listed by vehicle, date, errors before warnings and
// message. A stopped walk lists what it found, "Byla přerušena příprava
// dat" shown and the report marked incomplete. False without the office
// module or an open company.
bool PrepareJizdyCheck(TrppInfo& info);
// 6200, 6201 and 6202: the mail items, all, the sent ones (DruhPosty "O")
// and the received ones ("P"), by type, date and registration number. The
// mail type selected in the window's tree narrows them and adds the line
// "Typ pošty - <name> (<code>)".
bool PreparePostaList(TrppInfo& info);
bool PreparePostaSent(TrppInfo& info);
bool PreparePostaReceived(TrppInfo& info);
// 6220: the mail book's record checks as 6120 runs them: the registration
// number in Doklad, the item's date, its type in DoklRada and its subject
// in VarSym; listed by type, date, number, errors before warnings and
// message.
bool PreparePostaCheck(TrppInfo& info);

// Registers the routines by their report types. Called once at start; a
// second call adds nothing.
void RegisterOfficeReportTypes();

}  // namespace pelorn::reports::office
