#pragma once

#include "reports/data/QRepStepStates.h"
#include "reports/data/QRepTypes.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace pelorn::data {
struct TCheckList;
}
namespace pelorn::dataset {
class TDataSet;
}
namespace pelorn::documents {
class TdmC;
}

// The checks of the cash book and of the receivables and payables: the
// documents against the journal, the documents not posted and the variable
// symbols used more than once.
namespace pelorn::reports::documents {

inline constexpr int kCashJournalAmountCheckType = 2020;
inline constexpr int kUnpostedCashDocumentsType = 2023;
inline constexpr int kDuplicateVarSymType = 2024;

// 2020: the posting-state check of the selected cash documents (those of
// the series selected in the cash-book window), then every cash document,
// whatever the selection, whose own-currency amount differs in hundredths
// from the sum of its journal lines, with "Částka v prvotní evidenci
// neodpovídá částce v deníku"; a document without journal lines is left to
// the posting-state check. The columns of the posting-check table. A
// stopped check lists what it found, the report marked incomplete.
bool PrepareCashJournalAmountCheckReport(TrppInfo& info);
// 2023: the selected cash documents not posted (Uctovano N), except those
// posted in the items of a summary document (ZpusobUctovani S), by series,
// date and number.
bool PrepareUnpostedCashDocumentsReport(TrppInfo& info);
// 2024: every cash document whose variable symbol occurs more than once
// among the selected documents (Pocet: how often), empty symbols not
// counted, by symbol, series and number.
bool PrepareDuplicateVarSymReport(TrppInfo& info);

inline constexpr int kPZJournalAmountCheckType = 2722;
inline constexpr int kPZUnpostedType = 2723;
inline constexpr int kPZDuplicateVarSymType = 2724;

// The same checks of the receivables and payables (CPZ, the series of the
// receivables window, the designation DokladS against the journal lines'
// Doklad, CelkemVlastni): 2722 as 2020; 2723 the documents not posted,
// except advance payments and their settlements (TypDokladu "P", "Z"), by
// series, date and number; 2724 as 2024.
bool PreparePZJournalAmountCheckReport(TrppInfo& info);
bool PreparePZUnpostedReport(TrppInfo& info);
bool PreparePZDuplicateVarSymReport(TrppInfo& info);

// The same checks of the bank items (with their statement's columns:
// KdyVystaveno, the statement's Doklad; the journal lines of the item's
// series, number and key; ordered by series, date of issue and number) and
// of the internal documents; the items of a summary document (ZpusobUctovani
// "S") are never listed as not posted. 2124 lists the items with their
// statement's columns.
inline constexpr int kBankJournalCheckType = 2120;
inline constexpr int kBankUnpostedType = 2123;
inline constexpr int kBankDuplicateVarSymType = 2124;
inline constexpr int kIntDoklJournalCheckType = 2220;
inline constexpr int kIntDoklUnpostedType = 2223;
bool PrepareBankJournalCheckReport(TrppInfo& info);
bool PrepareBankUnpostedReport(TrppInfo& info);
bool PrepareBankDuplicateVarSymReport(TrppInfo& info);
bool PrepareIntDoklJournalCheckReport(TrppInfo& info);
bool PrepareIntDoklUnpostedReport(TrppInfo& info);

// The numbers missing in a series of the bank statements ("B"), internal
// documents ("ID") and payment orders ("PP").
inline constexpr int kBankMissingNumbersType = 2122;
inline constexpr int kIntDoklMissingNumbersType = 2222;
inline constexpr int kPaymentOrderMissingNumbersType = 2321;
bool PrepareBankMissingNumbersReport(TrppInfo& info);
bool PrepareIntDoklMissingNumbersReport(TrppInfo& info);
bool PreparePaymentOrderMissingNumbersReport(TrppInfo& info);

inline constexpr int kCashMissingNumbersType = 2022;
inline constexpr int kPZCheckType = 2720;
inline constexpr int kPZMissingNumbersType = 2721;

// 2720: the record checks of the receivables module (errors, then
// warnings) over the receivables and payables of the series selected in
// the receivables window and of the record selection, read by a cursor of
// the run (the window's own table keeps its filter, row and controls). One
// check-table row per message, "Ch" or "V", with the document's date of
// issue, designation, series, symbol, partner, text and own-currency total;
// listed by series, document, errors before warnings and message. A stopped
// check lists what it found, the report marked incomplete. False without
// the documents module.
bool PreparePZCheckReport(TrppInfo& info);
// 2022 and 2721: the numbers missing in one series the user picks among the
// cash series (agenda "P") or the series of the receivables and payables
// ("PZ", "PF", "VF"), with the record selection; the line "Dokladová řada
// <series> " is added to the run's description. False when no series is
// chosen or the build is stopped.
bool PrepareCashMissingNumbersReport(TrppInfo& info);
bool PreparePZMissingNumbersReport(TrppInfo& info);

// A check of the documents module's records as the reports run it: the
// records of Table of the series selected in Window (SeriesField) and of the
// record selection, read in Order by a cursor of the run; Check fills the
// messages of the cursor's row, Document gives its values in the check
// table. The rows of the check table by series, document, errors before
// warnings and message; a stopped walk lists what it found, the report
// marked incomplete. False without the documents module.
struct TRecordCheck {
    QString Table;
    // Items: the table of their heads. The window's series, selection and
    // period name the heads; the items of the chosen heads are checked.
    QString HeadTable;
    QString Window;
    QString SeriesField;
    QStringList Order;
    QString WorkPrefix;
    // The progress window's action text of the walk.
    QString Action = QStringLiteral("Probíhá příprava dat pro sestavu");
    std::function<void(::pelorn::documents::TdmC&, dataset::TDataSet&, ::pelorn::data::TCheckList& errors,
                       ::pelorn::data::TCheckList& warnings)>
        Check;
    std::function<TCheckedDocument(dataset::TDataSet&)> Document;
};
bool PrepareRecordCheckReport(TrppInfo& info, const TRecordCheck& check);
// The same over several tables in turn (heads, then items) into one check
// table; a stopped walk ends the run with what was written.
bool PrepareRecordCheckReport(TrppInfo& info, const std::vector<TRecordCheck>& checks);

// 2021, 2121, 2221 and 2320: the record checks of the cash documents, of
// the bank statements (heads, then items), of the internal documents and of
// the payment orders (heads, then items), as 2720 runs them. A head gives its designation, series,
// date and text (statements: credit less debit, orders: their total); an
// item its series and number as the designation, its partner, symbol,
// paid document, text and amount, with no date.
inline constexpr int kCashCheckType = 2021;
inline constexpr int kBankCheckType = 2121;
inline constexpr int kIntDoklCheckType = 2221;
inline constexpr int kPaymentOrderCheckType = 2320;
bool PrepareCashDocumentCheckReport(TrppInfo& info);
bool PrepareBankErrorsReport(TrppInfo& info);
bool PrepareIntDoklErrorsReport(TrppInfo& info);
bool PreparePaymentOrderErrorsReport(TrppInfo& info);
// The numbers missing in NumberField of Table in one series the user picks
// among those of the agendas (AskDocumentSeries), with the record
// selection; the line "Dokladová řada <series> " added to the description.
bool PrepareSeriesMissingNumbersReport(TrppInfo& info, const QString& table, const QString& seriesField,
                                       const QString& numberField, const QStringList& agendas);

}  // namespace pelorn::reports::documents
