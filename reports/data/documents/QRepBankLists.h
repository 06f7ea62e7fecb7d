#pragma once

#include "platform/db/SqlBuilder.h"
#include "reports/data/QRepTypes.h"

#include <QStringList>

namespace pelorn::db {
class Database;
}
namespace pelorn::dataset {
class TDataSet;
}

// The lists of bank statements, internal documents and payment orders: the
// statements with their series, the bank book with the balance carried
// forward per series, the internal documents and the payment orders.
namespace pelorn::reports::documents {

inline constexpr int kBankStatementListType = 2100;
inline constexpr int kBankStatementList2Type = 2102;
inline constexpr int kBankBookType = 2103;
inline constexpr int kBankItemsListType = 2140;
inline constexpr int kIntDoklListType = 2202;
inline constexpr int kIntDoklWithPostingType = 2200;
inline constexpr int kIntDoklIndexedWithPostingType = 2201;
inline constexpr int kBankItemsWithPostingType = 2104;
inline constexpr int kBankItemsWithPosting2Type = 2105;
inline constexpr int kBankItemsWithPosting3Type = 2106;
inline constexpr int kPaymentOrderListType = 2300;
inline constexpr int kPaymentOrderIndexedListType = 2301;

// 2100 and 2102: the statements with their series, narrowed by the series
// selected in the bank window and the record selection, by series and date.
bool PrepareBankStatementListReport(TrppInfo& info);
// 2103: the statements (KdyVystaveno, Doklad, DoklRada, Nazev, Prevod,
// CelkemKredit, CelkemDebet, PocetPolozek, Poznamka, Mena) of the run's
// period and the window's series; with a period start one carried-forward
// row per series and currency with credits or debits before it (their
// sums, the average item count rounded to a whole number, Prevod
// "převod"). Always ordered by series, date and currency.
bool PrepareBankBookReport(TrppInfo& info);
// 2140: the bank items with the columns of their statement and of the
// series of the paid document (DoklSRada; empty for an item paying none)
// that the items lack, ordered as the bank window's items.
bool PrepareBankItemsListReport(TrppInfo& info);
// "select * from (<the bank items with the columns of their statement that
// they lack>[ and of the paid document's series (PaidSeries)]) t1".
db::SqlBuilder BankItemsWithStatement(db::Database& company, bool paidSeries);
// 2202: the internal documents with their series and partner, ordered as
// the internal documents' window.
bool PrepareIntDoklListReport(TrppInfo& info);
// 2200 (by series, date and number) and 2201 (as the window): the same with
// their journal lines as the detail (named SourceName + "P", by DokladS).
bool PrepareIntDoklWithPostingReport(TrppInfo& info);
bool PrepareIntDoklIndexedWithPostingReport(TrppInfo& info);
// 2104, 2105 and 2106: the bank items with their statement's columns,
// ordered as the window's items, and the journal lines of each item as the
// detail (by Poradi, Doklad and Klic); the template shows the bands of the
// type (SetDocumentReportBands).
bool PrepareBankItemsWithPostingReport(TrppInfo& info);
// The journal lines (with the partner's columns the lines lack, repeated
// names prefixed "Adr") of Master's current row as a detail query named
// the report's SourceName + "P": its parameters are the Keys, named as
// Master's fields, so that the run reopens it for every row of Master; it
// becomes the run's main dataset (DocumentBands: the template hook of the
// document's bands). False when it cannot be created or does not open.
bool OpenJournalDetail(TrppInfo& info, db::Database& company, dataset::TDataSet& master, const QStringList& keys,
                       const QStringList& order, bool documentBands);
// The rows of Select ("select ... from <table> Alias ...", without a
// where) that match Master's current row in the Keys, ordered by the
// Order fields (each of Alias), as a detail query named the report's
// SourceName + "P", reopened by the run for every row of Master; as
// OpenJournalDetail.
bool OpenDetailQuery(TrppInfo& info, db::Database& company, dataset::TDataSet& master, const QString& select,
                     const char* alias, const QStringList& keys, const QStringList& order, bool documentBands);
// 2300 (by series and number) and 2301 (as the payment orders' window):
// the payment orders with their series.
bool PreparePaymentOrderListReport(TrppInfo& info);
bool PreparePaymentOrderIndexedListReport(TrppInfo& info);

}  // namespace pelorn::reports::documents
