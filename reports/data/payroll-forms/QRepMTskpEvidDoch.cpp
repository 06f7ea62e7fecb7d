#include "reports/data/payroll-forms/QRepMTskpEvidDoch.h"

#include "forms-official/data/QTskpBody.h"
#include "platform/dataset/TDataSet.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/payroll-forms/QRepMTskp.h"
#include "reports/data/payroll-forms/QRepMTskpDohody.h"
#include "reports/data/payroll/QRepMEmployees.h"

namespace pelorn::reports::payroll_forms {

using namespace Qt::Literals::StringLiterals;
using forms_official::AddTskpInt;
using forms_official::AddTskpValue;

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
    SubmitPayrollForm(
        u"no_06EvidDoch"_s, [&](QStringList& values) { WriteEvidDochValues(values, *employees, firma, rok, mesic); },
        EvidDochComment(*employees));
    return false;
}

}  // namespace pelorn::reports::payroll_forms
