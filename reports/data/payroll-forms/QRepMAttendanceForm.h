#pragma once

#include <QStringList>

namespace pelorn::dataset {
class TDataSet;
}

// The monthly attendance record of the employees (the official form
// "no_06EvidDoch") made from the wages of a month.
namespace pelorn::reports::payroll_forms {

// Writes the record's values into Values — "Firma" (the open company's
// name), "Mes", "Rok", then for the n-th wage row (from 1) "EvCis"n,
// "JmZamce"n, "Den"d"R"n with the code of every marked day d (the
// compensations first, then the absences), "CelkNeodDnu"n (the number of
// those entries) and "CelkOdDnu"n (the worked days, two decimals; none for
// 0) — and hands the form text with an empty comment to the company's
// forms (SubmitPayrollForm). The compensation and absence rows of a wage
// are those of the datasets whose KlicMzdy is the wage's Klic (all rows of
// a dataset without KlicMzdy: a detail that follows the wage). A row
// running past the month's end marks the days up to its last day. The
// record sheet names it SubmitEvidDochWages. False when no form was stored.
bool BuildAttendanceFormValues(QStringList& values, dataset::TDataSet& wages, dataset::TDataSet& compensations,
                               int mesic, int rok, dataset::TDataSet& absences);

}  // namespace pelorn::reports::payroll_forms
