#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

namespace pelorn::dataset {
class TDataSet;
}
namespace pelorn::reports {
struct TrppInfo;
}

// The employee's declaration for the withholding of income tax
// ("df_07DPFOZ5457_18") of a chosen year.
namespace pelorn::reports::payroll_forms {

// One child of the declaration.
struct TProhlPoplChild {
    QString Jmeno;
    QString RC;
};

// The form record of the declaration.
struct TSTskpZaProhlPopl {
    QString Prijmeni, Jmeno, Titul, RodCis, CisPasu, Adresa, PSC;
    bool U1Uplatnuji1 = false;  // recurring amount of kind "Z"
    bool U2BodA = false;        // "C"
    bool U2BodB = false;        // "P"
    bool U2BodC = false;        // "T"
    bool U2BodD = false;        // "S"
    QString Misto;
    QDateTime Datum;
    QList<TProhlPoplChild> Deti;  // the claimed children only, in their order
};

// The values of the form in their order; the children's lines stand as one
// block behind "Datum", followed by an empty line (also without children).
void WriteProhlPoplValues(const TSTskpZaProhlPopl& record, QStringList& values);

// Fills the record from the employee's row (Employee at its current row),
// the recurring amounts (every row of the table: those of the employee and
// the year set the flags, compared whole and case-sensitively), the
// employee's children (from the first row; only those with UplatnitNezdC),
// the company's town and the date of signature.
TSTskpZaProhlPopl ReadProhlPopl(dataset::TDataSet& employee, dataset::TDataSet& recurring, dataset::TDataSet& children,
                                int year, const QString& companyMisto, const QDateTime& datum);

// The generator: the record from the rows, the year and date answered
// (StoredReportYear, StoredReportDate) and the open company's town, handed
// over as the form with the employee's name as the comment.
bool GenerateProhlPopl(dataset::TDataSet& employee, dataset::TDataSet& recurring, dataset::TDataSet& children);

// Entry 4138: the date of signature ("Dne") and the year asked, the
// employee rows of the record selection, every recurring amount and the
// children of the chosen employee offered in the creation window. Always
// false: nothing is printed.
bool PrepareProhlPoplForm(TrppInfo& info);

}  // namespace pelorn::reports::payroll_forms
