#pragma once

#include "platform/db/SqlBuilder.h"
#include "reports/data/QRepTypes.h"

#include <QDate>
#include <QString>

// The cash-book reports of the documents' windows: the cash documents of
// CPOKL with their series, and the balance carried forward from before the
// report's period.
namespace pelorn::reports::documents {

// The report types.
inline constexpr int kCashBookByDateType = 2000;
inline constexpr int kCashBookSummaryType = 2001;
inline constexpr int kCashDocumentListType = 2002;
inline constexpr int kCashDevelopmentType = 2003;
inline constexpr int kCashDocumentsWithPostingType = 2004;
inline constexpr int kCashDocumentsWithItemsType = 2005;
inline constexpr int kCashBookPeriodType = 2006;
inline constexpr int kCashDocumentsWithPosting2Type = 2007;
inline constexpr int kCashDocumentsWithPosting3Type = 2008;
inline constexpr int kCashBookByNumberType = 2009;

// A period's rows and the rows before it, as bound conditions (empty: all
// rows).
struct TPeriodSplit {
    db::SqlBuilder Period;
    db::SqlBuilder Opening;
};

// The conditions of a book with its balance carried forward, over the
// window's selected series (field DoklRada) and PeriodCondition. With a
// period start, Opening is (DateField < start) and Description becomes
// "Všechny záznamy" CR LF "Období od <start>"; without one Opening is empty
// and Description stays. A series selected in the window WindowName narrows
// both and adds the line "Dokladová řada <series> ".
TPeriodSplit BuildOpeningBalanceConditions(const QString& windowName, const QString& dateField,
                                           const QDate& periodStart, QString& description,
                                           const db::SqlBuilder& periodCondition);
// Period := Condition; Opening := (DateField < start), empty without a start.
TPeriodSplit SplitPeriodConditions(const QString& dateField, const db::SqlBuilder& condition, const QDate& periodStart);

// 2000 and 2009: the cash book, every document with its series' name and
// currency, and with a period start one carried-forward row per series,
// currency and direction whose sums before the start are not zero (date
// CarryForwardDate(), Prevod "převod"); ordered by series, date and number
// (2000) or series, number and date (2009), then direction, so that the
// carried-forward rows of a series come in one order. The period is the run's
// PeriodSql; the record selection is not applied.
bool PrepareCashBookByDateReport(TrppInfo& info);
bool PrepareCashBookByNumberReport(TrppInfo& info);
// 2001: the short cash book (KdyUcPripad, DoklRada, Nazev, SmerPlatby,
// Prevod, CastkaVlastni) with carried-forward rows per series and
// direction, ordered by series, date and direction.
bool PrepareCashBookSummaryReport(TrppInfo& info);
// 2002: the selected cash documents with their series, ordered by series,
// date and number.
bool PrepareCashDocumentListReport(TrppInfo& info);
// 2003: the receipts ("PokladnaPrijmyVyvojPV") and the expenses
// ("PokladnaVydajeVyvojPV", the main dataset) of the selected cash
// documents summed per day (KdyUcPripad, CastkaVlastni), without the
// transit columns of single-entry books and the opening balances.
bool PrepareCashDevelopmentReport(TrppInfo& info);
// 2004, 2007 and 2008: the selected cash documents with their series,
// ordered as the cash-book window's table, and the journal lines of each
// as the detail (SourceName + "P", by Poradi, Doklad and Klic); the
// template shows the bands of the type.
bool PrepareCashDocumentsWithPostingReport(TrppInfo& info);
// 2005: the same documents with the items of a summary document as the
// detail (SourceName + "P", by Klic).
bool PrepareCashDocumentsWithItemsReport(TrppInfo& info);
// 2006: the selected cash documents copied to a work table of the run, then
// listed for the run's period (KdyUcPripad, DoklRada, DoklCislo, Doklad,
// Druh, Text, Firma, FirmaNazev, FirmaJmeno, SmerPlatby, Prevod,
// CastkaVlastni, Castka) with, given a period start, one carried-forward
// row per direction whose sum before the start is not zero; ordered by
// date, series, number and direction. No series of the window applies.
bool PrepareCashBookPeriodReport(TrppInfo& info);

}  // namespace pelorn::reports::documents
