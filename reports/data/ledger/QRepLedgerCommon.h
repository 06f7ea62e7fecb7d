#pragma once

#include "ledger/data/DataModLRozvrh.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/TableDef.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepStepStates.h"
#include "reports/data/QRepTypes.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <vector>

namespace pelorn::db {
class Database;
}
namespace pelorn::dataset {
class TQuery;
}

// What the ledger's report routines share: the account states of the
// report period, the run's work tables, the copy of the journal under the
// step runner and the report queries over the work tables.
namespace pelorn::reports::ledger {

// A quoted identifier of the routines' SQL.
inline QString Ident(const QString& name) { return db::quoteIdentifier(name); }

// Asks for the period of the account states and prepares them. The windows
// implement it with the dialog "Aktualizace stavu účtů", which confirms or
// changes the period, shows the progress and may be stopped; tests answer
// it directly.
class TAccountStatePrompt {
public:
    virtual ~TAccountStatePrompt() = default;
    // Params hold the period asked for (written back with the period the
    // user confirmed), the journal filter and the opening-balance kind.
    // Answers the name of the account-state table made in Work from
    // Company, or an empty text when the user cancelled or stopped.
    virtual QString Prepare(db::Database& company, db::Database& work,
                            pelorn::ledger::TPrepareUcRozvrhParams& params) = 0;
};
// The prompt installed (not owned); null prepares at once without asking.
void SetAccountStatePrompt(TAccountStatePrompt* prompt);
TAccountStatePrompt* AccountStatePrompt();

// The company settings the ledger reports read from LFIRMA.
struct TLedgerSettings {
    QString DruhPS;  // the opening-balance kind, trimmed
    QDate SledovaneOd, SledovaneDo;
    QString UcetKonecnyRozvazny, UcetZiskuAZtrat, UcetPocatecniRozvazny;
};
TLedgerSettings ReadLedgerSettings(db::Database& company);

// The database of the company's shared part the routines read.
db::Database* LedgerReportCompany();
// The company of a routine's run; null without a company or a report.
db::Database* LedgerRoutineCompany(const TrppInfo& info);
// The run's report query on the work database named SourceName + Suffix;
// null when the name is busy (the warning was shown).
TAuxQuery* CreateWorkQuery(TrppInfo& info, const QString& suffix = {});

// True when the report was started from the window whose table has that
// component name ("taDenik", "taRozvrh"); a report without a window's table
// counts as started elsewhere.
bool StartedFrom(const TrppInfo& info, const QString& tableName);
inline bool StartedFromJournal(const TrppInfo& info) { return StartedFrom(info, QStringLiteral("taDenik")); }

// The account states of the run's period: the journal filter is the
// selection's filter when the report came from the journal window (or
// JournalFilter when given). The period confirmed goes back into the run
// record. The table belongs to the run (dropped when it ends). Empty when
// the user cancelled.
QString PrepareReportAccountStates(TrppInfo& info, db::Database& company, bool journalSelection,
                                   const QString& journalFilter = {});
QString PrepareReportAccountStates(TrppInfo& info, db::Database& company,
                                   const pelorn::ledger::TPrepareUcRozvrhParams& params);

// The account of the current record of the report's window (the chart of
// accounts); empty without one.
QString CurrentAccountOfWindow(const TrppInfo& info);
// The lines posting on either side to the account of the current record
// of the report's window (the chart of accounts): one condition over both
// columns of the journal (Alias "t1." or "x."), the account bound.
db::SqlBuilder EitherSideOfCurrentAccount(const TrppInfo& info, const QString& alias);

// A new work table of the run with these columns, dropped when the run ends.
QString NewRunWorkTable(TrppInfo& info, const QString& prefix, const std::vector<db::FieldDef>& columns);
// Registers a work table the run drops when it ends.
void KeepRunWorkTable(TrppInfo& info, db::Database& work, const QString& name);
// The state of a record check whose messages go into a new check table
// ("<prefix>…") of the report work database, dropped when the run ends.
TSRepKontData StartRunCheckTable(TrppInfo& info, const QString& prefix);
// Opens `cursor` on the company's `table` (alias t1) narrowed by the
// report's selection, in the order of `orderFields`: the run's own cursor,
// so that the window's table keeps its filter, row and controls.
void OpenSelectedRecords(TrppInfo& info, db::Database& company, dataset::TQuery& cursor, const QString& table,
                         const QStringList& orderFields);

// A work table as the company's statements name it (in the attached work
// schema; the work database itself when it is the company's).
QString WorkTableRef(db::Database& company, const QString& name);
// A table of the company, quoted.
QString CompanyTableRef(db::Database& company, const QString& logicalName);

// Runs the statements on Company one step each under the step runner
// ("Příprava dat", Action). A walk that is stopped shows "Byla přerušena
// příprava dat", marks the report incomplete and answers false; the rows
// written so far stay.
bool RunCopySteps(TrppInfo& info, db::Database& company, const QString& action,
                  const std::vector<db::SqlBuilder>& statements);

// Keeps in the work table only the rows that pass Condition (over the work
// table's own columns). A condition the engine rejects shows "Pro tisk
// sestavy nelze použít nastavený filtr" and answers false.
bool NarrowWorkTable(db::Database& work, const QString& table, const db::SqlBuilder& condition);

// Fills MonthField with the first day of the month of DateField.
void FillMonthColumn(db::Database& work, const QString& table, const QString& dateField, const QString& monthField);

// Gives the query Statement's text with every bound value as a parameter
// of its own (":P1", ":P2", ...).
void SetBoundSql(dataset::TQuery& query, const db::SqlBuilder& statement);

// The SQL of BalanceOrResultKind of the first letter of Expression ("R",
// "V", "Z"), the letters bound.
db::SqlBuilder SqlBalanceOrResultKind(const QString& expression);

// An opening balance or a turnover on either side that is not zero in
// whole hundredths; Alias is "" or "t1.".
db::SqlBuilder AnyAmount(const QString& alias);
// The synthetic accounts (empty AU) with AnyAmount.
db::SqlBuilder SyntheticWithAmounts(const QString& alias);
// (TypUctu Op Letter), a missing type read as empty, the letter bound.
db::SqlBuilder TypeCondition(const QString& alias, const char* op, const QString& letter);
// (TypUctu in (A, B)), the letters bound.
db::SqlBuilder TypeIn(const QString& alias, const QString& a, const QString& b);
// Opens Detail (its ":Ucet" from Master's current row), records it as
// reopened for every row of Master and makes it the main dataset; false
// when it did not open.
bool OpenAccountDetail(TrppInfo& info, TAuxQuery& detail, dataset::TDataSet& master, const db::SqlBuilder& statement);

// Gives the run's report query (CreateReportQuery) Statement and opens it
// (the friendly message on a database error); its formats are copied and
// its name offered to the template. False when it did not open.
bool OpenRunQuery(TrppInfo& info, TAuxQuery& query, const db::SqlBuilder& statement);
// The main dataset's last touches: the run record's dataset and the
// template hook of the company's logo and labels.
void HandOver(TrppInfo& info, dataset::TDataSet* main);
// Records Detail as reopened for every row of Master.
void LinkDetail(TrppInfo& info, dataset::TQuery* detail, dataset::TDataSet* master);

// The columns of Table (in the work database) not named in Taken, each
// prefixed with Alias: for a select list that adds them to another table's.
QStringList OtherColumns(db::Database& database, const QString& table, const QString& alias, QStringList taken);

}  // namespace pelorn::reports::ledger
