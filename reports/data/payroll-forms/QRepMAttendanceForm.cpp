/*
 * Walks the wage rows of a month, turns them into numbered value lines and submits those as one
 * form. BuildAttendanceFormValues supplies the writer that SubmitPayrollForm calls; the writer
 * puts the company and period first and leaves the employees to AddAttendanceEmployeeValues. For a
 * wage row, RowsOfWage collects the matching periods and MarkAttendanceDays spreads them over the
 * days of the month. The datasets are read through their own cursors, so the calls move the
 * caller's current rows.
 */
#include "reports/data/payroll-forms/QRepMAttendanceForm.h"

#include "forms-official/data/QTskpBody.h"
#include "foundation/QGGenUtils.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "reports/data/payroll-forms/QRepMTskp.h"
#include "reports/data/payroll-forms/QRepMTskpDohody.h"
#include "reports/data/payroll/QRepMAttendance.h"

namespace pelorn::reports::payroll_forms {

using namespace Qt::Literals::StringLiterals;
using forms_official::AddTskpAmount;
using forms_official::AddTskpInt;
using forms_official::AddTskpValue;

namespace {

// The rows of the wage Klic in Rows (every row without a KlicMzdy field).
std::vector<wages::TAttendanceRow> RowsOfWage(dataset::TDataSet& rows, const QVariant& klic)
{
    std::vector<wages::TAttendanceRow> out;
    // Without a Klic in the wages the key arrives as a null variant, whose toInt() is 0, so a
    // dataset with KlicMzdy then matches rows holding 0.
    const dataset::TField* key = rows.FindField(u"KlicMzdy"_s);
    for (rows.First(); !rows.Eof(); rows.Next()) {
        if (key && key->AsInteger() != klic.toInt())
            continue;
        out.push_back({rows.FieldByName(u"DatumOd"_s)->AsDate(), rows.FieldByName(u"DatumDo"_s)->AsDate(),
                       FieldText(rows, u"TypSkladby"_s)});
    }
    return out;
}

void AddAttendanceEmployeeValues(QStringList& values, dataset::TDataSet& wages, dataset::TDataSet& compensations,
                                 dataset::TDataSet& absences, int mesic, int rok)
{
    const dataset::TField* klic = wages.FindField(u"Klic"_s);
    int n = 1;
    for (wages.First(); !wages.Eof(); wages.Next(), ++n) {
        const QString suffix = QString::number(n);
        AddTskpValue(values, u"EvCis"_s + suffix, FieldText(wages, u"Prac"_s));
        AddTskpValue(values, u"JmZamce"_s + suffix,
                     FormatPersonName(FieldText(wages, u"Titul"_s), FieldText(wages, u"KrestniJmeno"_s),
                                      FieldText(wages, u"Prijmeni"_s), QString(), QString()));
        const QVariant key = klic ? klic->Value() : QVariant();
        int count = 0;
        // The two passes are counted separately: 3 compensation days and 2 absence days give
        // CelkNeodDnu 5, and a day marked in both passes counts twice.
        for (const bool compensation : {true, false}) {
            const auto days = wages::MarkAttendanceDays(RowsOfWage(compensation ? compensations : absences, key),
                                                        compensation, rok, mesic);
            for (const auto& [day, code] : days)
                AddTskpValue(values, u"Den"_s + QString::number(day) + u"R"_s + suffix, code);
            count += int(days.size());
        }
        AddTskpInt(values, u"CelkNeodDnu"_s + suffix, count);
        AddTskpAmount(values, u"CelkOdDnu"_s + suffix, -2, wages.FieldByName(u"OdpracovaneD"_s)->AsFloat());
    }
}

}  // namespace

bool BuildAttendanceFormValues(QStringList& values, dataset::TDataSet& wages, dataset::TDataSet& compensations,
                               int mesic, int rok, dataset::TDataSet& absences)
{
    return SubmitPayrollForm(
        u"no_06EvidDoch"_s,
        [&](QStringList& lines) {
            AddTskpValue(lines, u"Firma"_s, OpenPayrollFormCompany().Nazev);
            AddTskpInt(lines, u"Mes"_s, mesic);
            AddTskpInt(lines, u"Rok"_s, rok);
            AddAttendanceEmployeeValues(lines, wages, compensations, absences, mesic, rok);
            // The copy is made before the hand-over, so the caller has the lines even when the
            // form is refused; an exception while writing leaves Values as it was.
            values = lines;
        },
        QString());
}

}  // namespace pelorn::reports::payroll_forms
