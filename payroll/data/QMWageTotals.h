#pragma once

#include <QString>
#include <QVariant>

#include <unordered_map>
#include <utility>
#include <vector>

// The stored totals of a monthly wage record: the sums of its eight detail
// tables (absences, compensations, supplements, components, piece work,
// deductions, non-taxable parts and benefits), each read by one bound query
// over the wage's rows (KlicMzdy), so that inside a detail row's save the
// sums see the row just written. Amounts are rounded to hundredths.
namespace pelorn::db {
class Database;
}

namespace pelorn::payroll {

// The non-taxable parts of a wage by the year of the wage: up to 2004 every
// row counts as a non-taxable amount; in 2005 type "D" is a tax bonus; from
// 2006 types "Z", "N", "C", "P", "T", "S", "V", "L" are credits and "D" the
// bonus. FillInt1 (the cut of the minimum wage for the tax bonus) is 50 for
// a row "C" with a positive amount, 75 for a row "P" with one; of several
// such rows the last one decides.
struct TNezdCTotals {
    double NezdCastky = 0, DanZvyh = 0, DanSleva = 0;
    int FillInt1 = 0;
};
// Adds one row (in table order) to the sums.
void AddNezdCRow(int rok, const QString& typ, double castka, TNezdCTotals& totals);

// The absence sums: Neodpr (amounts), NemocD (days of "N" and "U"),
// NeprKalDny (days of "N", "O", "C", "M", "P", "V", "U"), the days of components
// marked as excused absence and as excluded periods, FillDbl4 (the unpaid
// leave "E" and "R" with its partial first and last days by the employee's
// daily hours) and NeodprPracDny (working days).
struct TNeodprTotals {
    double Neodpr = 0, NemocD = 0, NeprKalDny = 0, OmluvAbsencePr = 0, VylouceneDobyPr = 0, FillDbl4 = 0,
           NeodprPracDny = 0;
};
// The compensation sums: Nahrady (amounts), DovolenaD (days of leave "D"
// and of paid-out leave "P"), FillDbl3 (days of rows that count against the
// time worked).
struct TNahrTotals {
    double Nahrady = 0, DovolenaD = 0, FillDbl3 = 0;
};

struct TMzdaTotals {
    TNeodprTotals Neodpr;
    TNahrTotals Nahr;
    TNezdCTotals NezdC;
    double Priplatky = 0, Slozky = 0, UkolovaMzda = 0, Srazky = 0, Davky = 0;
};

// The sums over the rows of the wage KlicMzdy in the company's tables.
TNeodprTotals ReadNeodprTotals(db::Database& company, int klicMzdy, double denniHod);
TNahrTotals ReadNahrTotals(db::Database& company, int klicMzdy);
TNezdCTotals ReadNezdCTotals(db::Database& company, int klicMzdy, int rok);
// Supplements: each row's amount by its type (ComputePriplatek).
double ReadPriplatky(db::Database& company, int klicMzdy);
// Piece work: quantity times rate of each row.
double ReadUkolovaMzda(db::Database& company, int klicMzdy);
// The sum of a stored amount field of a detail table over the wage's rows
// (MSLOZKY Celkem, MSRAZKY Castka, MDAVKY Castka); Table and Field come from
// the program, never from input.
double ReadDetailSum(db::Database& company, const QString& table, const QString& field, int klicMzdy);
// Every total of the wage with the key (its year and employee give the
// non-taxable rules and the daily hours).
TMzdaTotals ReadMzdaTotals(db::Database& company, int klicMzdy, int rok, const QString& prac);
// The totals of many wages at once, the same as ReadMzdaTotals gives each:
// every detail table read by one query in the order of its wages and keys
// (the employees' daily hours and the components' flags read once each).
// A wage without rows has zero totals; rows of other wages are skipped.
struct TMzdaTotalsOf {
    int Klic = 0, Rok = 0;
    QString Prac;
};
std::unordered_map<int, TMzdaTotals> ReadMzdaTotalsAll(db::Database& company, const std::vector<TMzdaTotalsOf>& wages);
// The wage's fields and their values of every total (OmluvAbsence and
// VylouceneDoby, which the user may type over, are not among them).
std::vector<std::pair<QString, QVariant>> MzdaTotalValues(const TMzdaTotals& t);

}  // namespace pelorn::payroll
