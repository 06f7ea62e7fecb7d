#pragma once

#include "platform/db/SqlBuilder.h"
#include "reports/data/QRepTypes.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The overviews of receivables and payables (CPZ): the plain lists in their
// orders, the unpaid, overdue and due-soon documents, the overpaid ones and
// the planned income and expense, each narrowed by the series selected in
// the receivables window and by the record selection.
namespace pelorn::reports::documents {

inline constexpr int kPZStateType = 2700;
inline constexpr int kPZOverdueReceivablesType = 2701;
inline constexpr int kPZPartnerListByDateType = 2702;
inline constexpr int kPrijVydPType = 2703;
inline constexpr int kPrijVydSByDirectionType = 2704;
// 2706: the documents with their series (as 2705), ordered as the
// receivables' window; no order without the window's table.
inline constexpr int kPZListType = 2706;
bool PreparePZListReport(TrppInfo& info);
inline constexpr int kPZSeriesListBySeriesType = 2705;
inline constexpr int kPZOpenReceivablesByDateType = 2707;
inline constexpr int kPZOpenPayablesByDateType = 2708;
inline constexpr int kPZDueAgingType = 2710;
inline constexpr int kPZOverpaidType = 2712;
inline constexpr int kPrijVydSByPartnerType = 2716;
inline constexpr int kPZPartnerListByPartnerType = 2717;
inline constexpr int kPZSeriesListByPartnerType = 2718;
inline constexpr int kPZPartnerTotalsType = 2719;
inline constexpr int kPZAgingType = 2730;

// The day the receivables' reports take as today: the system date, or
// what the source set last answers (tests); an empty source restores the
// system date.
void SetReceivablesToday(std::function<QDate()> today);
QDate ReceivablesToday();

// The condition of 2700 by its title, tested in lower case as "contains"
// in this order (always with StavUhrad N or C, not cancelled, not marked
// settled): "neuhrazené" nothing more; "po splatnosti" DatumSpl <= today;
// "splatné brzy" today <= DatumSpl <= today + DueSoonDays. Any other title
// gives no condition. Stornovano and UhrazenoVse unset count as false.
db::SqlBuilder PZStateCondition(const QString& title, const QDate& today, int dueSoonDays);

// The caption of the label "NazevSestavy" of the receivables' overviews
// (2700, 2712, the aging and the state to a date) for the report's title,
// compared exactly: "Neuhrazené" gives "Nezaplacené pohledávky a závazky",
// "Po splatnosti" and "Splatné brzy" the base with those words in lower
// case; the base of a household is "Plánované příjmy a výdaje". Any other
// title: empty (the template's caption stays).
QString PZTitleCaption(const QString& title, bool household);
// Gives the run's label "NazevSestavy" the caption of PZTitleCaption for
// the open company (the logo and labels of the frame still follow).
void SetPZTitleLabel(TrppInfo& info);
// 2703: "Plánované pohledávky a závazky" in single- or double-entry books,
// "Plánované příjmy a výdaje" for a household; 2704, 2716 and 2725: "Stav
// pohledávek a závazků" or "Stav příjmů a výdajů". These templates keep
// their logo and labels as they are.
void SetPrijVydPTitleLabel(TrppInfo& info);
void SetPrijVydSTitleLabel(TrppInfo& info);

// 2700: every column of CPZ under the title's condition, ordered as the
// receivables window shows them within each currency: Mena, the fields of
// the window's index (taPZ), KdyVystaveno.
bool PreparePZStateReport(TrppInfo& info);
// That order; Mena and KdyVystaveno alone without the window's table.
QStringList PZStateOrder();
// 2701: the unpaid receivables due before today (a document due today is
// not yet overdue) with their partner's address, by partner and issue date.
bool PreparePZOverdueReceivablesReport(TrppInfo& info);
// 2702 (by issue date) and 2717 (by partner): the documents with their
// series and partner.
bool PreparePZPartnerListByDateReport(TrppInfo& info);
bool PreparePZPartnerListByPartnerReport(TrppInfo& info);
// 2703 "PrijVydP": the documents not settled in either currency, by due
// date.
bool PreparePrijVydPReport(TrppInfo& info);
// 2704 (by direction) and 2716 (by partner) "PrijVydS": the documents with
// their partner.
bool PreparePrijVydSByDirectionReport(TrppInfo& info);
bool PreparePrijVydSByPartnerReport(TrppInfo& info);
// 2705 (by series) and 2718 (by partner): the documents with their series.
bool PreparePZSeriesListBySeriesReport(TrppInfo& info);
bool PreparePZSeriesListByPartnerReport(TrppInfo& info);
// 2707 (receivables) and 2708 (payables): asks "Zadejte datum"; the open
// documents of the direction issued up to that date (all of them for an
// empty date) with their partner, by partner and issue date. Payments made
// after the date still count. False, with nothing prepared, when the
// question is cancelled.
bool PreparePZOpenReceivablesByDateReport(TrppInfo& info);
bool PreparePZOpenPayablesByDateReport(TrppInfo& info);
// 2719: the own-currency totals (summed in whole hundredths) of the
// selected documents not cancelled, per direction and partner (SmerPlatby,
// Firma, FirmaNazev, FirmaJmeno, CelkemVlastni), by direction and total.
bool PreparePZPartnerTotalsReport(TrppInfo& info);
// 2712: the overpaid documents not cancelled, by currency, series, the
// run's order and issue date.
bool PreparePZOverpaidReport(TrppInfo& info);

// One due-date group of the aging: a document belongs to it when its due
// date satisfies both (DatumSpl Op1 Date1) and (DatumSpl Op2 Date2).
struct TAgingGroup {
    int GrSplat = 0;
    const char* Op1 = "";
    QDate Date1;
    const char* Op2 = "";
    QDate Date2;
};
// The groups of 2710 (Overdue false: overdue in 0, then 1, 7, 30, 60, 90,
// 180, 365, 999) or 2730 (Overdue true: -999, -365, -180, -90, -60, -30,
// -7, -1, then 1 to 999), their bounds stepped from Today by months and
// years first, then by days. Together they cover every due date once.
std::vector<TAgingGroup> AgingGroups(const QDate& today, bool overdue);

// 2710 and 2730: the open documents (as 2700 "Neuhrazené") with their group
// GrSplat (an integer) before every column of CPZ, from one statement with
// one bound part per group, ordered by group and due date.
bool PreparePZDueAgingReport(TrppInfo& info);
bool PreparePZAgingReport(TrppInfo& info);

inline constexpr int kPZToDateByDirectionType = 2709;
inline constexpr int kPZToDateByCurrencyType = 2711;
inline constexpr int kPZToDateByPartnerType = 1008;
inline constexpr int kPZToDateByPartnerNameType = 2713;
inline constexpr int kPZOpenReceivablesToDateType = 2714;
inline constexpr int kPZOpenPayablesToDateType = 2715;

// The progress texts of the seven walks of the state to a date: the
// payments of the cash documents, the cash items, the bank items, the
// internal documents, their items, the journal, and the states.
const QStringList& PZToDateActions();

// The state to a date: asks "Platby ke dni", then recomputes Uhrazeno,
// UhrazVlastni and StavUhrad of every row of the work table Table (the
// selected documents) from the payments recorded up to that date (all of
// them for an empty date): the sums per paid document, direction and
// currency of each source, signed by the document's direction and counted
// in the document's currency only where the currencies agree; the state by
// the documents' payment rule. False when the question is cancelled or a
// walk is stopped (the report then marked incomplete). Date: the answer.
bool ComputePZPaymentsToDate(TrppInfo& info, db::Database& company, const QString& table, QDate& date);

// 2709, 2711, 1008, 2713: the selected documents with their partner (the
// partner's columns whose names CPZ holds too are named "Adr" + name) as
// they stood at the date, issued within the run's period, in the order
// given.
bool PreparePZToDateReport(TrppInfo& info, const QStringList& order);
// 2714 (receivables, "P") and 2715 (payables, "V"): those still unpaid at
// the date (issued up to it), by partner and issue date.
bool PreparePZOpenToDateReport(TrppInfo& info, const QString& direction);
bool PreparePZToDateByDirectionReport(TrppInfo& info);
bool PreparePZToDateByCurrencyReport(TrppInfo& info);
bool PreparePZToDateByPartnerReport(TrppInfo& info);
bool PreparePZToDateByPartnerNameReport(TrppInfo& info);
bool PreparePZOpenReceivablesToDateReport(TrppInfo& info);
bool PreparePZOpenPayablesToDateReport(TrppInfo& info);

}  // namespace pelorn::reports::documents
