#pragma once

#include "platform/db/SqlBuilder.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pelorn::db {
class Database;
}
namespace pelorn::dataset {
class TDataSet;
class TQuery;
}  // namespace pelorn::dataset
namespace pelorn::reports {
class TAuxQuery;
struct TrppInfo;
}  // namespace pelorn::reports

// What the payroll's official forms share: the form data text of a form
// record, its hand-over to the company's forms, the dates written always,
// the question on the period of a yearly tax form and the employee rows the
// forms are made from.
namespace pelorn::reports::payroll_forms {

// A form's value writer: adds the form's "Name=value" lines in its order
// (the line builders of the official forms).
using TPayrollFormValues = std::function<void(QStringList& values)>;

// The form data text: "[FormHead]", "DefID=" DefId, "[Values]", the value
// lines, one more CR LF, then "[Comment]" and the comment (each line ended
// by CR LF; an empty comment writes no line under "[Comment]"). Without a
// comment the text ends after the extra CR LF.
QString PayrollFormDataText(const QString& defId, const QStringList& values, const std::optional<QString>& comment);

// Where a finished form data text goes: the program hands it to the forms
// of the open company (a new form, opened for filling); true when the form
// was stored.
using TPayrollFormSink = std::function<bool(const QString& dataText)>;
// Sets the sink (an empty one: none) and returns the one set before.
TPayrollFormSink SetPayrollFormSink(TPayrollFormSink sink);

// Lets Values write the form's lines under the wait cursor and hands the
// data text (PayrollFormDataText) to the sink. An exception of the writer
// passes on and nothing is handed over. False when there is no sink or the
// sink refused the form.
bool SubmitPayrollForm(const QString& defId, const TPayrollFormValues& values, const std::optional<QString>& comment);

// A field of the current row of a form's query as text, as a date.
QString FieldText(const dataset::TDataSet& row, const QString& name);
QDateTime FieldDate(const dataset::TDataSet& row, const QString& name);
double FieldAmount(const dataset::TDataSet& row, const QString& name);

// The name of the run's main query: the report's data source, Default
// without one.
QString PayrollFormSourceName(const TrppInfo& info, const QString& defaultName);

// A date the form writes always: "d.m.yyyy" when the date is set, the name
// with an empty value when it is not (never a date of the zero day).
void AddPayrollDateAlways(QStringList& values, const QString& name, const QDate& date);
void AddPayrollDateAlways(QStringList& values, const QString& name, const QDateTime& date);

// Whether From..To is one whole calendar year (1 January to 31 December
// of one year).
bool IsWholeCalendarYear(const QDate& from, const QDate& to);
// True at once for a whole calendar year; otherwise asks whether to go on
// with the other period (Yes/No, No preset) and answers false only on No.
bool ConfirmTaxYearPeriod(const QDate& from, const QDate& to);

// "select * from" the employee table " tZ", with " where " and the record
// selection's condition (bound values) when there is one and " order by "
// OrderBy (the window's index fields, already joined) when it is not empty.
db::SqlBuilder PayrollEmployeeStatement(db::Database& company, const db::SqlBuilder& selection, const QString& orderBy);

// The variants of the window "Vytvoření formuláře" the forms are made in.
enum class TPayrollFormWindow {
    Plain,     // the employee rows
    Year,      // rows with their year shown
    Detail,    // one detail bound to the row
    Details,   // two details bound to the row
    Lookup,    // a detail of every row and a second one bound to the row
    Insurers,  // the insurer columns
};
// What the window calls for the row the user chose: the master on that
// row, the details of the variant (null where it has none), the run record.
using TPayrollFormProc = std::function<void(dataset::TDataSet& master, dataset::TDataSet* detail,
                                            dataset::TDataSet* detail2, const TrppInfo& info)>;
// Opens the window of the variant over copies of the queries (the
// program's windows install it); none installed: nothing opens.
using TPayrollFormWindowOpener =
    std::function<void(TPayrollFormWindow window, dataset::TQuery& master, dataset::TQuery* detail,
                       dataset::TQuery* detail2, TPayrollFormProc proc, const TrppInfo& info)>;
TPayrollFormWindowOpener SetPayrollFormWindowOpener(TPayrollFormWindowOpener opener);
// False when no opener is installed.
bool OpenPayrollFormWindow(TPayrollFormWindow window, dataset::TQuery& master, dataset::TQuery* detail,
                           dataset::TQuery* detail2, TPayrollFormProc proc, const TrppInfo& info);

// The employee rows of a form entry as the run's main dataset: the report
// query (named by the report's data source, "Zamestnanci" without one) on
// the company's database, PayrollEmployeeStatement with the record
// selection and the employee window's index order, opened and handed over
// with the field formats, the logo and the labels. Null when there is no
// company, the name is busy or the query does not open.
TAuxQuery* OpenPayrollEmployeeRows(TrppInfo& info, db::Database*& company);

// An entry of a form made from one employee row: the date of signature
// ("Dne") asked, the employee rows offered in the plain creation window;
// Generate makes the form of the row chosen (with the company's
// database). Always false: nothing is printed.
using TPayrollRowForm = std::function<void(dataset::TDataSet& row, db::Database& company)>;
bool PrepareEmployeeRowForm(TrppInfo& info, TPayrollRowForm generate);
// The comment of an employee's form: the first name, a blank, the surname.
QString EmployeeComment(const dataset::TDataSet& row);

// Binds the report numbers of the payroll forms to their routines (once).
void RegisterPayrollForms();

}  // namespace pelorn::reports::payroll_forms
