#pragma once

#include <QString>
#include <QStringList>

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

}  // namespace pelorn::reports::payroll_forms
