/*
 * Builds an employee's yearly declaration for income tax as a list of named form values. The entry
 * asks for the signing date and the year, opens the selected employees together with their
 * recurring amounts and children, and passes the three datasets to a window with a callback. For
 * the row the window hands back, the callback fills a record, turns it into values and submits it.
 * The answers do not travel through the callback: the generator reads them from the stored report
 * date and year, so the questions must have been answered first.
 */
#include "reports/data/payroll-forms/QRepMTskpProhl.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "forms-official/data/QTskpBody.h"
#include "foundation/QGGenUtils.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepTypes.h"
#include "reports/data/payroll-forms/QRepMTskp.h"

namespace pelorn::reports::payroll_forms {

using namespace Qt::Literals::StringLiterals;
using forms_official::AddTskpBool;
using forms_official::AddTskpDate;
using forms_official::AddTskpValue;

namespace {

}  // namespace

void WriteProhlPoplValues(const TSTskpZaProhlPopl& r, QStringList& values)
{
    AddTskpValue(values, u"Prijmeni"_s, r.Prijmeni);
    AddTskpValue(values, u"Jmeno"_s, r.Jmeno);
    AddTskpValue(values, u"Titul"_s, r.Titul);
    AddTskpValue(values, u"RodCis"_s, r.RodCis);
    AddTskpValue(values, u"CisPasu"_s, r.CisPasu);
    AddTskpValue(values, u"Adresa"_s, r.Adresa);
    AddTskpValue(values, u"PSC"_s, r.PSC);
    AddTskpBool(values, u"U1Uplatnuji1"_s, r.U1Uplatnuji1);
    AddTskpBool(values, u"U2BodA"_s, r.U2BodA);
    AddTskpBool(values, u"U2BodB"_s, r.U2BodB);
    AddTskpBool(values, u"U2BodC"_s, r.U2BodC);
    AddTskpBool(values, u"U2BodD"_s, r.U2BodD);
    AddTskpValue(values, u"Misto"_s, r.Misto);
    AddTskpDate(values, u"Datum"_s, r.Datum);
    // The numbering of the children starts at 1: the first child gives U3JmPrijmA1 and U3RodCisA1,
    // the second U3JmPrijmA2 and U3RodCisA2. No upper limit is applied here.
    for (int n = 0; n < r.Deti.size(); ++n) {
        AddTskpValue(values, u"U3JmPrijmA"_s + QString::number(n + 1), r.Deti[n].Jmeno);
        AddTskpValue(values, u"U3RodCisA"_s + QString::number(n + 1), r.Deti[n].RC);
    }
    values << QString();
}

TSTskpZaProhlPopl ReadProhlPopl(dataset::TDataSet& employee, dataset::TDataSet& recurring, dataset::TDataSet& children,
                                int year, const QString& companyMisto, const QDateTime& datum)
{
    TSTskpZaProhlPopl r;
    r.Prijmeni = FieldText(employee, u"Prijmeni"_s);
    r.Jmeno = FieldText(employee, u"KrestniJmeno"_s);
    r.Titul = FieldText(employee, u"Titul"_s);
    r.RodCis = FieldText(employee, u"RC"_s);
    // Just the street and the town go into the address; the postcode has a form value of its own
    // and is read separately below.
    r.Adresa = FormatAddress(FieldText(employee, u"Ulice"_s), QString(), QString(), QString(), QString(),
                             FieldText(employee, u"Misto"_s), QString(), QString(), false);
    r.PSC = FieldText(employee, u"PSC"_s);
    r.Misto = companyMisto;
    r.Datum = datum;

    const QString prac = FieldText(employee, u"Prac"_s);
    // Each kind letter is paired with the member it sets, so a further kind needs one more line
    // here and a flag in the record.
    const std::pair<QString, bool TSTskpZaProhlPopl::*> kinds[] = {{u"Z"_s, &TSTskpZaProhlPopl::U1Uplatnuji1},
                                                                   {u"C"_s, &TSTskpZaProhlPopl::U2BodA},
                                                                   {u"P"_s, &TSTskpZaProhlPopl::U2BodB},
                                                                   {u"T"_s, &TSTskpZaProhlPopl::U2BodC},
                                                                   {u"S"_s, &TSTskpZaProhlPopl::U2BodD}};
    // The query behind this dataset is restricted neither to the employee nor to the year, so both
    // are tested on each row. A flag is only ever raised: several rows of one kind give the same
    // result as one, and the amount plays no part.
    for (recurring.First(); !recurring.Eof(); recurring.Next()) {
        if (FieldText(recurring, u"Prac"_s) != prac || recurring.FieldByName(u"Rok"_s)->AsInteger() != year)
            continue;
        const QString typ = FieldText(recurring, u"Typ"_s);
        for (const auto& [letter, flag] : kinds)
            if (typ == letter)
                r.*flag = true;
    }
    // The personal number is not compared here, unlike above. The dataset must already hold just
    // this employee's children, which the :Prac parameter of its query provides.
    for (children.First(); !children.Eof(); children.Next())
        if (children.FieldByName(u"UplatnitNezdC"_s)->AsBoolean())
            r.Deti.append({FieldText(children, u"Jmeno"_s), FieldText(children, u"RC"_s)});
    return r;
}

bool GenerateProhlPopl(dataset::TDataSet& employee, dataset::TDataSet& recurring, dataset::TDataSet& children)
{
    // With no open company, or one of another class, the cast gives null and the town is left
    // empty; the form is still made.
    const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
    const TSTskpZaProhlPopl record = ReadProhlPopl(employee, recurring, children, StoredReportYear(),
                                                   firma ? firma->Misto() : QString(), StoredReportDate());
    return SubmitPayrollForm(
        u"df_07DPFOZ5457_18"_s, [&record](QStringList& values) { WriteProhlPoplValues(record, values); },
        record.Jmeno + u" "_s + record.Prijmeni);
}

bool PrepareProhlPoplForm(TrppInfo& info)
{
    int year = 0;
    // A cancelled date skips the question for the year. The local year is not used afterwards,
    // since the generator takes the stored one.
    if (!AskAndStoreReportDate(u"Dne"_s) || !AskReportYear(year, u"Zadejte rok, za který chcete zpracovat formulář"_s))
        return false;
    db::Database* company = nullptr;
    TAuxQuery* employees = OpenPayrollEmployeeRows(info, company);
    if (!employees)
        return false;
    TAuxQuery* recurring = CreateReportQuery(employees->Name() + u"Nez"_s, *info.Report, *company);
    // The second query is not attempted when the first failed, so the one test of children below
    // covers both.
    TAuxQuery* children = recurring ? CreateReportQuery(employees->Name() + u"De"_s, *info.Report, *company) : nullptr;
    if (!children)
        return false;

    // Every recurring amount; the children of the chosen row (their
    // parameter takes the row's Prac).
    recurring->SetSQL(u"select * from "_s + db::quoteIdentifier(company->requireTable(u"MOPNEZDC.DB"_s)) + u" tNez"_s);
    children->SetSQL(u"select * from "_s + db::quoteIdentifier(company->requireTable(u"MDETI.DB"_s)) +
                     u" tDe where ("_s + db::quoteIdentifier(u"Prac"_s) + u" = :Prac)"_s);
    OpenPayrollFormWindow(
        TPayrollFormWindow::Lookup, *employees, recurring, children,
        [](dataset::TDataSet& master, dataset::TDataSet* detail, dataset::TDataSet* detail2, const TrppInfo&) {
            if (detail && detail2)
                GenerateProhlPopl(master, *detail, *detail2);
        },
        info);
    return false;
}

}  // namespace pelorn::reports::payroll_forms
