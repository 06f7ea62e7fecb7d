/*
 * Makes the "no_06EvidDoch" attendance form for a pay period in two ways. PrepareEvidDochForm
 * lists the selected employees and submits the form directly. PrepareEvidDochFromWagesForm opens
 * three queries, on wages, compensations and absences, and passes them to
 * BuildAttendanceFormValues. Both ask for the period first and stop without a form if it is not
 * given.
 */
#include "reports/data/payroll-forms/QRepMTskpEvidDoch.h"

#include "forms-official/data/QTskpBody.h"
#include "platform/dataset/TDataSet.h"
#include "reports/data/QRepHelpers.h"
#include "payroll/data/DataModM.h"
#include "platform/db/Database.h"
#include "reports/data/payroll-forms/QRepMAttendanceForm.h"
#include "reports/data/payroll-forms/QRepMTskp.h"
#include "reports/data/payroll-forms/QRepMTskpDohody.h"
#include "reports/data/payroll/QRepMCommon.h"
#include "reports/data/payroll/QRepMEmployees.h"

namespace pelorn::reports::payroll_forms {

using namespace Qt::Literals::StringLiterals;
using forms_official::AddTskpInt;
using forms_official::AddTskpValue;

// Rewinds the query itself and leaves it past the last row, so the caller's position is lost. The
// counter is raised before use: the third row gives EvCis3 and JmZamce3. Note that rok comes
// before mesic here, the reverse of the statement builders below; both are int, so the compiler
// won't catch a swap.
void WriteEvidDochValues(QStringList& values, dataset::TDataSet& employees, const QString& firma, int rok, int mesic)
{
    AddTskpValue(values, u"Firma"_s, firma);
    AddTskpInt(values, u"Mes"_s, mesic);
    AddTskpInt(values, u"Rok"_s, rok);
    int n = 0;
    for (employees.First(); !employees.Eof(); employees.Next()) {
        const QString number = QString::number(++n);
        AddTskpValue(values, u"EvCis"_s + number, FieldText(employees, u"Prac"_s));
        AddTskpValue(values, u"JmZamce"_s + number, EmployeeNameText(employees));
    }
}

// Moves the query to its last row. The emptiness check comes first because there would be no row
// to read the names from.
QString EvidDochComment(dataset::TDataSet& employees)
{
    if (employees.IsEmpty())
        return u" "_s;
    employees.Last();
    return FieldText(employees, u"Prijmeni"_s) + u" "_s + FieldText(employees, u"KrestniJmeno"_s);
}

bool PrepareEvidDochForm(TrppInfo& info)
{
    int mesic = 0, rok = 0;
    if (!wages::AskPayrollPeriod(mesic, rok))
        return false;
    db::Database* company = nullptr;
    TAuxQuery* employees = OpenPayrollEmployeeRows(info, company);
    if (!employees)
        return false;
    const QString firma = OpenPayrollFormCompany().Nazev;
    // The comment argument is evaluated before SubmitPayrollForm runs and moves the shared query
    // to its last row. That does no harm to the list, because WriteEvidDochValues starts again
    // from the first row.
    SubmitPayrollForm(
        u"no_06EvidDoch"_s, [&](QStringList& values) { WriteEvidDochValues(values, *employees, firma, rok, mesic); },
        EvidDochComment(*employees));
    return false;
}

db::SqlBuilder EvidDochWageStatement(db::Database& company, int mesic, int rok, const db::SqlBuilder& selection,
                                     const QString& order)
{
    using wages::Id;
    db::SqlBuilder q;
    q.raw(u"select * from "_s + Id(company.requireTable(u"MMZDY.DB"_s)) + u" tM where ("_s + Id(u"Rok"_s) + u" = "_s)
        .value(rok)
        .raw(u") and ("_s + Id(u"Mesic"_s) + u" = "_s)
        .value(mesic)
        .raw(u")"_s);
    // The parentheses keep an "or" inside the selection from reaching past the period condition:
    // "period and (a or b)" must not become "period and a or b", which would let in other months.
    if (!selection.isEmpty())
        q.raw(u" and ("_s).append(selection).raw(u")"_s);
    if (!order.isEmpty())
        q.raw(u" order by "_s + order);
    return q;
}

// Detail rows are tied to wages through KlicMzdy and Klic. The record selection is not applied
// here, so the result covers the whole period, including details of wages the selection leaves
// out.
db::SqlBuilder EvidDochDetailStatement(db::Database& company, const QString& detailTable, int mesic, int rok,
                                       bool nonZeroTotal)
{
    using wages::Id;
    db::SqlBuilder q;
    q.raw(u"select * from "_s + Id(company.requireTable(detailTable)) + u" tNah where "_s + Id(u"KlicMzdy"_s) +
          u" in (select "_s + Id(u"Klic"_s) + u" from "_s + Id(company.requireTable(u"MMZDY.DB"_s)) + u" where "_s +
          Id(u"Rok"_s) + u" = "_s)
        .value(rok)
        .raw(u" and "_s + Id(u"Mesic"_s) + u" = "_s)
        .value(mesic)
        .raw(u")"_s);
    // In SQL a null Celkem does not satisfy this comparison, so such rows drop out together with
    // the zero ones.
    if (nonZeroTotal)
        q.raw(u" and "_s + Id(u"Celkem"_s) + u" <> 0"_s);
    return q;
}

bool PrepareEvidDochFromWagesForm(TrppInfo& info)
{
    int mesic = 0, rok = 0;
    if (!wages::AskPayrollPeriod(mesic, rok))
        return false;
    db::Database* company = nullptr;
    TAuxQuery* rows = wages::CreateWageReportQuery(info, u"Mzdy"_s, company);
    if (!rows)
        return false;
    const QString name = rows->Name();
    TAuxQuery* compensations = CreateReportQuery(name + u"Nah"_s, *info.Report, *company);
    TAuxQuery* absences = CreateReportQuery(name + u"Ne"_s, *info.Report, *company);
    if (!compensations || !absences)
        return false;
    db::SqlBuilder selection;
    ApplyReportSelection(info, nullptr, selection);
    // Follows the current index of the wage table; without the dmM module the order is empty and
    // EvidDochWageStatement adds no "order by".
    const QString order = payroll::dmM ? IndexFieldsForOrderBy(payroll::dmM->taMzdy) : QString();
    if (!wages::HandOverReportQuery(info, *rows, EvidDochWageStatement(*company, mesic, rok, selection, order), true))
        return false;
    SetReportQueryStatement(*compensations, EvidDochDetailStatement(*company, u"MNAHR.DB"_s, mesic, rok, true));
    SetReportQueryStatement(*absences, EvidDochDetailStatement(*company, u"MNEODPR.DB"_s, mesic, rok, false));
    // The statements must be set before opening, and all three queries must be ready before the
    // values are built from them.
    if (!compensations->OpenChecked() || !absences->OpenChecked())
        return false;
    QStringList values;
    BuildAttendanceFormValues(values, *rows, *compensations, mesic, rok, *absences);
    return false;
}

}  // namespace pelorn::reports::payroll_forms
