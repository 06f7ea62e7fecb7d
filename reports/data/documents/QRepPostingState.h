#pragma once

#include "reports/data/QRepTypes.h"

#include <QString>
#include <QStringList>

#include <cstdint>

namespace pelorn::db {
class Database;
class SqlBuilder;
}  // namespace pelorn::db

// The posting-state check of the accounting documents: for every document
// the two posting codes are compared with the number of journal lines that
// posting left for it, and every contradiction becomes a row of a check
// table that the check reports of cash, bank statements, internal documents
// and receivables and payables list.
namespace pelorn::reports::documents {

// What one document's codes and journal lines give, in this order: "Chybný
// způsob účtování "<mode>"" for a posting mode other than A, N, P, ?, S;
// "Chybné účtování "<state>"" for a posted state other than A, N, R, M; then
// at most one message of the decision table:
//   mode A, state A, no line: "Chyba při mazání záznamu.";
//   mode A, state A, more than one line, single-entry books only: "Chyba při
//     zaúčtování záznamu.";
//   mode A, state N, one line: "Chyba při zaúčtování záznamu.";
//   mode A, state N, more than one line: "Chyba při rozúčtování záznamu.";
//   mode A, state R or M, no line: "Chyba při mazání záznamu.";
//   mode N, state A, no line: "Chyba při odúčtování záznamu.";
//   mode N, state A, more than one line: "Chyba při rozúčtování záznamu.";
//   mode N, state N, one line or more: "Chyba při zaúčtování záznamu.";
//   mode N, state R or M, no line: "Chyba při mazání záznamu.";
// every other combination gives nothing.
QStringList PostingStateMessages(const QString& zpusobUctovani, const QString& uctovano, std::int64_t journalLines,
                                 bool doubleEntryBooks);

// The check table: Datum, Doklad and Text (the journal's sizes), Castka
// (money) and Chyba (80).
void CreatePostingCheckTable(db::Database& work, const QString& tableName);

// Fills the new check table TableName of the work database with the rows of
// the documents Documents selects from Company. Documents delivers by name
// the designation (DokladS for the agenda "PZ", else Doklad), Klic for the
// agenda "B" (bank-statement items), ZpusobUctovani, Uctovano, Text, Castka
// and the date (KdyVystaveno for "B", else KdyUcPripad); a column missing
// raises the dataset's "field not found" error. The journal lines are
// counted by one grouped query over the documents' designations: per
// designation for the agendas "P", "ID" and "PZ", per designation and item
// key for "B"; any other agenda counts no line. The documents are walked
// under the step runner ("Příprava dat", "Probíhá příprava dat pro
// sestavu"); a walk that is stopped shows "Byla přerušena příprava dat",
// keeps the rows written so far, marks the report incomplete and answers
// false.
bool RunPostingStateCheck(const QString& agenda, const QString& tableName, db::Database& company,
                          const db::SqlBuilder& documents, TrppInfo& info);

}  // namespace pelorn::reports::documents
