#pragma once

#include "platform/db/SqlBuilder.h"

#include <QString>
#include <QStringList>

namespace pelorn::db {
class Database;
}
namespace pelorn::dataset {
class TDataSet;
}
namespace pelorn::reports {
struct TrppInfo;
}

// The attendance record of a pay period ("no_06EvidDoch") listing the
// selected employees.
namespace pelorn::reports::payroll_forms {

// "Firma", "Mes", "Rok", then "EvCis<n>" and "JmZamce<n>" of every row of
// the employee query from its first row (numbered from 1).
void WriteEvidDochValues(QStringList& values, dataset::TDataSet& employees, const QString& firma, int rok, int mesic);
// The comment: the surname and the first name of the row the query stands
// on after the pass (the last employee; a blank without rows).
QString EvidDochComment(dataset::TDataSet& employees);

// Entry 4137: the pay period asked, the form made at once from the
// selected employees. Always false.
bool PrepareEvidDochForm(TrppInfo& info);

// The wages of the pay period (Rok, Mesic) that the record selection keeps
// (Selection, when not empty, joined by "and"), in Order.
db::SqlBuilder EvidDochWageStatement(db::Database& company, int mesic, int rok, const db::SqlBuilder& selection,
                                     const QString& order);
// The rows of a wage detail table (compensations MNAHR with a non-zero
// Celkem, absences MNEODPR) of the wages of the pay period.
db::SqlBuilder EvidDochDetailStatement(db::Database& company, const QString& detailTable, int mesic, int rok,
                                       bool nonZeroTotal);

// Entry 4266: the pay period asked, the form made at once from the wages
// of the period with their compensations and absences. Always false.
bool PrepareEvidDochFromWagesForm(TrppInfo& info);

}  // namespace pelorn::reports::payroll_forms
