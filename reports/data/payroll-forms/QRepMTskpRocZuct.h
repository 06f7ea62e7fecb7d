#pragma once

#include "platform/db/Statement.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <array>
#include <cstddef>
#include <optional>
#include <vector>

namespace pelorn::db {
class Database;
}
namespace pelorn::dataset {
class TDataSet;
}
namespace pelorn::reports {
struct TrppInfo;
}

// The annual settlement of the tax advances: the settlement work table of
// the advance payers (the wages, the employees' yearly amounts, the totals),
// the printed table (4258) and the calculation form ("df_07DPFOZ54601_12").
namespace pelorn::reports::payroll_forms {

// The amount and count columns of the settlement table, in their order
// (after Prac, before the flag NezdCIsOK), and their names.
enum TSettlementColumn : int {
    scUhrnPrijZC,
    scPojistne,
    scZaklDane,
    scNezdC,
    scDuchod,
    scDetiC,
    scManzelMes,
    scManzelC,
    scCInvMes,
    scCInvC,
    scPInvMes,
    scPInvC,
    scZtppMes,
    scZtppC,
    scStudentMes,
    scStudentC,
    scDarC,
    scUrokUverMes,
    scUrokUverC,
    scPenzPojMes,
    scPenzPojC,
    scZivPojMes,
    scZivPojC,
    scOdboryC,
    scNezdCastkyCelkem,
    scDanZvyh,
    scDanSlevy,
    scDanSlevyDeti,
    scDanBonusy,
    scZalohaNaDan,
    scColumnCount
};
const QStringList& SettlementColumns();

// One set of values for an employee's row; a column not set counts 0.
struct TSettlementValues {
    std::array<double, scColumnCount> Values{};
    bool NezdCIsOK = true;  // the recorded non-taxable amounts are consistent
};

// Whether an item of kind Typ and amount Castka is consistent with the
// monthly credit of the kind: a kind without a monthly credit always is;
// "D" when the amount is a whole multiple of the unit, others when they
// equal it.
bool CheckMonthlyCreditAmount(const QString& typ, int rok, double castka);
// Adds an item of kind Typ to the values by its first letter ("A" ... "U"
// sums and counts; "Z" sets the basic part when Zaklad; "M" and "R" clear
// the flag).
void AddSettlementItem(TSettlementValues& values, const QString& typ, double castka, bool countMonths, double zaklad);

// The rows of the settlement table while it is being built, kept by
// personal number in the order they were made, and written into the table
// at the end: a set of values is added to an existing row (NezdC and Duchod
// replaced, the flag only cleared), or makes a new row.
class TSettlementWriter {
public:
    TSettlementWriter(db::Database& work, const QString& table);
    bool SettlementRowExists(const QString& prac) const { return m_index.contains(prac); }
    void StoreSettlementValues(const QString& prac, const TSettlementValues& values);
    // The personal numbers of the rows, in the order they were made.
    QStringList Pracs() const;
    // The totals of a row: the basic part of a signed declaration (Zaklad
    // less the pension, not below 0) when Basic, and the total of the
    // non-taxable parts.
    void CompleteRow(const QString& prac, bool basic, double zaklad);
    // Writes the rows not yet written into the table, in one transaction of
    // the work database; called once the passes are over.
    void Flush();

private:
    struct TRow {
        QString Prac;
        std::array<double, scColumnCount> Values{};
        bool NezdCIsOK = true;
    };
    db::Database& m_work;
    QString m_table;
    std::vector<TRow> m_rows;
    QHash<QString, std::size_t> m_index;
    std::size_t m_written = 0;
};

void CreateSettlementTable(db::Database& work, const QString& table);

// The prepared settlement of a run.
struct TSettlementData {
    QString Table;
    bool Complete = false;  // false: a pass was stopped (a stopped first pass runs no other)
};
// Keeps the run period and builds the table in three passes under the
// progress window; none without a company database.
std::optional<TSettlementData> PrepareSettlementData(TrppInfo& info);

struct TSTskpDPFOZ2554601V11 {
    int Rok = 0;
    QString PoplJmPrijm, PoplRodCis, PoplAdresa, PoplPSC;
    QHash<QString, double> Values;  // the settlement columns
};
// The record of the settlement row joined with the employee.
TSTskpDPFOZ2554601V11 ReadRocniZuct(dataset::TDataSet& row, db::Database& company, int rok);
void WriteRocniZuctValues(const TSTskpDPFOZ2554601V11& record, QStringList& values);

// Entry 4258: the printed settlement; 4259: the form of the chosen row,
// refused when the data were not prepared to the end.
bool PrepareSettlementReport(TrppInfo& info);
bool PrepareRocniZuctForm(TrppInfo& info);

}  // namespace pelorn::reports::payroll_forms
