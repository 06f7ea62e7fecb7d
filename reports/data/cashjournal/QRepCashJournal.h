#pragma once

#include "platform/db/SqlBuilder.h"
#include "platform/db/TableDef.h"
#include "reports/data/QRepTypes.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace pelorn::db {
class Database;
}
namespace pelorn::reports {
class TAuxQuery;
class TReportRec;
class TStepRunner;
}  // namespace pelorn::reports

// The money journal of single-entry books: every receipt and expense of the
// journal (CDENIK) and every closing operation (CUZAVOP) spread into the
// numbered columns of cash, bank, VAT and the income and expense columns of
// the column register (LSLOUPCE), written as a work table. The report types
// 2401 (by date) and 2416 (by series) list that table; the statement of
// income and expenditure and the ledger's income-tax return read it through
// BuildCashJournalTable and SumCashJournalColumns, without a report run.
namespace pelorn::reports::cashjournal {

inline constexpr int kCashJournalByDateType = 2401;
inline constexpr int kCashJournalBySeriesType = 2416;

// The 28 amount columns of the work table, in order: S0105 (cash
// receipts), S0206 (cash expenses), S03 (bank receipts), S04 (bank
// expenses), S07 (income), S08 (expenditure), S09 ... S30 (the numbered
// columns; VAT goes into S18 and S25).
inline constexpr int kCashJournalAmountCount = 28;
const QStringList& CashJournalAmountColumns();

// The 28 amounts of a row in the order of CashJournalAmountColumns, each in
// hundredths already rounded.
struct TCashJournalAmounts {
    std::array<double, kCashJournalAmountCount> Values{};
    // The amount of a column; 0 for a name that is not an amount column.
    double Amount(const QString& column) const;
    bool operator==(const TCashJournalAmounts&) const = default;
};

// What the spreading of one journal line or closing operation reads.
struct TCashJournalSpread {
    bool Receipt = false;  // direction "P"
    bool Expense = false;  // direction "V"
    QString Agenda;        // "P" cash, "B" bank, others
    QString TypDokladuS;   // "D": a credit note
    QString Sloupec;       // the column of the register
    QString SloupecTyp;    // the column's type in the register ("P", "V", ...); empty when not found
    double Vat = 0.0;      // the VAT taken (0 for a company that is no VAT payer)
    double Total = 0.0;    // the amount including VAT
};

// The spreading of one line: the cash or bank total by direction and
// agenda, the VAT into S18 (receipts) or S25 (expenses), swapped for a
// credit note, the net amount (total - VAT; a credit note -(total + VAT))
// into S07 or S08 by the column's type and into the column of the number of
// Sloupec's leading digits when it lies from 9 to 30 (added to the VAT in
// 18 and 25).
TCashJournalAmounts SpreadCashJournalAmounts(const TCashJournalSpread& line);
// The value of the leading decimal digits of Sloupec; 0 without any.
int CashJournalColumnNumber(const QString& sloupec);
// Total less VAT; for a credit note ("D") -(total + VAT); in hundredths.
double CashJournalNetAmount(double total, double vat, const QString& typDokladuS);

// A row of the work table (ZmenaDeniku aside, which the build adds).
struct TCashJournalRow {
    int Trideni = 0;  // 0 a journal line, 1 a closing operation
    QDate KdyUcPripad;
    QString DoklRada, DoklCislo;
    int Klic = 0;
    QString Doklad, DokladS, Agenda, Text, CaFirmaNazev, Druh, TypPrijmu, Sloupec;
    TCashJournalAmounts Amounts;
    bool operator==(const TCashJournalRow&) const = default;
};

// A journal line with the values of its partner, kind and column.
struct TCashJournalLine {
    QDate KdyUcPripad;
    QString DoklRada, DoklCislo;
    int Klic = 0;
    QString Doklad, DokladS, TypDokladuS, Agenda, Text, Druh, Sloupec, SmerPlatby;
    double Celkem = 0.0;
    double Dph = 0.0;
    QString Nazev, Prijmeni;  // of the partner in the address book
    QString TypPrijmu;        // of the kind; empty when not found
    QString SloupecTyp;       // of the column; empty when not found
    bool Zdanovany = false;   // the kind is taxable
};
// The row of a journal line: Trideni 0, the partner's Nazev (else its
// Prijmeni), the VAT only for a VAT payer.
TCashJournalRow CashJournalRowOfLine(const TCashJournalLine& line, bool vatPayer);

// A closing operation with the type of its column.
struct TCashJournalClosingOp {
    QString TypUzavOp;
    QDate KdyUcPripad;
    double Castka = 0.0;
    QString Sloupec, Doklad, DoklRada, DoklCislo, Text;
    QString SloupecTyp;
};
// The row of a closing operation: none for the type "Z"; otherwise
// Trideni 1, Agenda "UO", Druh its type, no direction and no VAT.
std::optional<TCashJournalRow> CashJournalRowOfClosingOp(const TCashJournalClosingOp& op);

// The outcome of a build: the work table (in the work database) and
// whether both passes ran to the end. A stopped build keeps the rows
// written so far; whoever reads them must say they are not complete.
struct TCashJournalBuild {
    QString Table;
    bool Complete = false;
};

// A layout of a work table of the money journal: its columns (the
// journal's change time ZmenaDeniku follows them) and the values of the row
// of a journal line and of a closing operation (none: no row).
struct TCashJournalLayout {
    std::vector<db::FieldDef> Columns;
    std::function<std::optional<QVariantList>(const TCashJournalLine&)> Line;
    std::function<std::optional<QVariantList>(const TCashJournalClosingOp&)> ClosingOp;
};
// Builds a new work table of the layout (named Prefix + a number) in the
// two passes of BuildCashJournalTable.
TCashJournalBuild BuildCashJournalLayout(db::Database& company, db::Database& work, TStepRunner& runner,
                                         const TCashJournalLayout& layout, const QString& prefix);
// The columns every layout begins with: Trideni, KdyUcPripad, DoklRada,
// DoklCislo, Klic, Doklad, DokladS, Agenda, Text, CaFirmaNazev, Druh; and
// their values of a row (texts never null).
std::vector<db::FieldDef> CashJournalLeadingColumns();
QVariantList CashJournalLeadingValues(const TCashJournalRow& row);
// The text as stored: empty, never null.
QString StoredText(const QString& s);
// Whether the company's statements reach the work database's tables: the
// same database, or the run's work database attached to the company.
bool WorkReachableFromCompany(db::Database& company, db::Database& work);
// The work table as the company's statements name it: under the work
// schema when the work database is attached to the company.
// EAssertionFailed when it is neither the company nor attached to it.
QString WorkTableFromCompany(db::Database& company, db::Database& work, const QString& table);

// Builds a new work table of the money journal in Work from the company's
// closing operations ("Příprava z uzávěrkových operací"), then its journal
// lines ("Příprava sestavy peněžního deníku"), each pass a walk of Runner;
// a stopped pass ends the build. The journal lines are written by one
// statement when the company reaches the work database, else one by one.
// Every row carries the journal's change
// time (LFIRMA.DatumCasZmenyDeniku). VatPayer: the company takes the VAT
// from the journal. Engine errors pass on.
TCashJournalBuild BuildCashJournalTable(db::Database& company, db::Database& work, TStepRunner& runner, bool vatPayer);

// The sum of the named amount columns (a list of CashJournalAmountColumns)
// over the rows of the work table that meet Condition (bound, over the
// table's own columns; empty for all), in hundredths, 0 for no rows.
// EAssertionFailed for a name that is not an amount column.
double SumCashJournalColumns(db::Database& work, const QString& table, const QStringList& columns,
                             const db::SqlBuilder& condition = {});

// The declared size of a field of the company's tables (TablesC, TablesL);
// EAssertionFailed for a field not there.
int CompanyFieldSize(const QString& table, const QString& field);

// A copy of the company's column register (LSLOUPCE) with the fields named
// (Sloupec first) as a new work table of Work, for statements of the work
// database; its name.
QString CopyColumnRegister(db::Database& company, db::Database& work, const QStringList& fields);

// Whether the open company takes the VAT from the journal (TBoFirma's
// PlatDPH); false with no company.
bool CompanyIsVatPayer();

// The start of a routine: the open company's database and a new report
// query named Name (the report's data source when empty) on the work
// database (OnWork) or the company's; the query is null when there is no
// company or the name is busy (the frame's message was shown).
struct TReportStart {
    db::Database* Company = nullptr;
    TAuxQuery* Query = nullptr;
};
TReportStart StartReportQuery(TrppInfo& info, const QString& name, bool onWork);

// After a build of a report run that did not complete: "Byla přerušena
// příprava dat" and the report marked incomplete. Answers Complete.
bool MarkStoppedBuild(TReportRec& report, bool complete);
// The table a build made in Work for the report's run belongs to the run:
// it is dropped when the run ends, so no later run can list it.
void KeepRunTable(TReportRec& report, db::Database& work, const QString& table);

// The build of a report run (the run's step runner, the open company's VAT
// payment): a stopped build shows "Byla přerušena příprava dat" and marks
// the report incomplete.
TCashJournalBuild BuildCashJournalForReport(TReportRec& report, db::Database& company, db::Database& work);

// Opens the report's query over Statement and hands it to the run: the
// main dataset, its name offered to the template, the field formats and
// the company's logo and labels after loading. False when it does not open
// (the frame's message was shown).
bool OpenCashJournalReportQuery(TrppInfo& info, TAuxQuery& query, const db::SqlBuilder& statement);

// The routines of 2401 and 2416: the work table built for this run, listed
// with the record selection in the type's order ("Trideni, KdyUcPripad,
// DoklCislo, Klic" or "Trideni, DoklRada, DoklCislo, KdyUcPripad, Klic").
// A stopped build shows "Byla přerušena příprava dat" and marks the report
// incomplete; the rows written so far are listed.
bool PrepareCashJournalByDateReport(TrppInfo& info);
bool PrepareCashJournalBySeriesReport(TrppInfo& info);

}  // namespace pelorn::reports::cashjournal
