#pragma once

#include "reports/data/QRepTypes.h"

#include <QDate>
#include <QString>

#include <vector>

// The financial statements' reports (types 10300 to 10307): the statement
// of the report's data source is computed for the report's period into a
// copy of its rows that belongs to the run, and printed from that copy. The
// balance sheets merge the gross and adjustment rows of each asset line
// into one printed line.
namespace pelorn::reports::ledger {

// Which rows of the statement a report prints.
enum class TStatementRows {
    All,
    NonZero,          // the current or the previous value is not zero
    Abridged,         // the rows of the abridged extent (Tisk)
    AbridgedNonZero,  // both
};

// The statement a report type prints for its data-source name; an empty id
// for a name the type does not know.
struct TStatementSource {
    QString VykazId;
    TStatementRows Rows = TStatementRows::All;
    // Printed through the balance sheet's merge of gross and adjustment rows.
    bool BalanceSheet = false;
    // The merge leaves out lines whose amounts are all exactly zero.
    bool SkipZeroLines = false;
};
// DatumDo is the end of the report's period (invalid: none), Today the
// date that stands for it when there is none.
TStatementSource StatementSourceOf(int reportType, const QString& sourceName, const QDate& datumDo, const QDate& today);

// "RP5" when the year of the period's end (today's without an end) is
// before 2008, else "RP8".
QString BalanceSheetIdForYear(const QDate& datumDo, const QDate& today);

// One row of a computed statement.
struct TStatementRow {
    QString VykazId;
    int Radek = 0;
    QString Spec;
    QString Oznaceni, Text, Vzorec;
    double Hodnota = 0;
    double MinulaHodnota = 0;
};

// One printed line of a balance sheet. A merged asset line ("0" in
// Trideni) carries its gross amount in Brutto, its adjustment (a negative
// amount) in Korekce, Hodnota 0 and the previous net amount; any other line
// ("1") carries Hodnota and MinulaHodnota of its row.
struct TBalanceSheetLine {
    TStatementRow Row;  // for a merged pair the texts and key of its second row
    double Brutto = 0;
    double Korekce = 0;
    QString Trideni;
};

// Merges the rows (in statement, line and Spec order): a "B" or "K" row
// and the row of the same line that follows it make one line; a lone "B"
// or "K" row is a line of its own. SkipZero leaves out the lines whose
// printed amounts are all exactly zero.
std::vector<TBalanceSheetLine> MergeBalanceSheetRows(const std::vector<TStatementRow>& rows, bool skipZero);

// The routine of the report types 10300 to 10307. The template's label
// "Jednotky" says "v celých tisících Kč" or "v Kč" by the answer to the
// thousands question, the label "KeDni" the end of the period ("ke dni
// 31.12.2008").
bool PrepareStatementReportOfType(int reportType, TrppInfo& info);

}  // namespace pelorn::reports::ledger
