/*
 * Turns value lines into a form data text and leads a report request to the point where such a
 * text is made. PrepareEmployeeRowForm asks for the date, opens the employee query and passes a
 * callback to the creation window; the callback runs the form's generator, which ends in
 * SubmitPayrollForm. The sink and the window opener are process-wide hooks that must be installed
 * beforehand, otherwise no form is stored and no window opens. RegisterPayrollForms ties report
 * numbers to the routines that start this path.
 */
#include "reports/data/payroll-forms/QRepMTskp.h"

#include "forms-official/data/QTskpBody.h"
#include "foundation/FDateUtils.h"
#include "foundation/FMsgBoxes.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "payroll/data/DataModM.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepTypes.h"
#include "reports/data/payroll-forms/QRepMTskpDohody.h"
#include "reports/data/payroll-forms/QRepMTskpEldp.h"
#include "reports/data/payroll-forms/QRepMTskpEvidDoch.h"
#include "reports/data/payroll-forms/QRepMTskpInfo.h"
#include "reports/data/payroll-forms/QRepMTskpNastup.h"
#include "reports/data/payroll/QRepMCommon.h"
#include "reports/data/payroll-forms/QRepMTskpPotvrzeni.h"
#include "reports/data/payroll-forms/QRepMTskpProhl.h"
#include "reports/data/payroll-forms/QRepMTskpRocZuct.h"
#include "reports/data/payroll-forms/QRepMTskpZPPP.h"
#include "reports/data/payroll-forms/QRepMTskpZapList.h"

namespace pelorn::reports::payroll_forms {

using namespace Qt::Literals::StringLiterals;

namespace {

// The static inside the function is built on first use, so a sink can be installed even while
// other global objects are still being initialised.
TPayrollFormSink& Sink()
{
    static TPayrollFormSink sink;
    return sink;
}

TPayrollFormWindowOpener& WindowOpener()
{
    static TPayrollFormWindowOpener opener;
    return opener;
}

}  // namespace

// For DefId "F", the line "A=1" and the comment "x", the lines are [FormHead], DefID=F, [Values],
// A=1, a blank one, [Comment] and x. An absent comment and an empty one differ: the empty one
// still writes the [Comment] heading.
QString PayrollFormDataText(const QString& defId, const QStringList& values, const std::optional<QString>& comment)
{
    const QString crlf = u"\r\n"_s;
    QString text = u"[FormHead]"_s + crlf + u"DefID="_s + defId + crlf + u"[Values]"_s + crlf;
    for (const QString& line : values)
        text += line + crlf;
    text += crlf;
    if (comment) {
        text += u"[Comment]"_s + crlf;
        if (!comment->isEmpty())
            text += *comment + crlf;
    }
    return text;
}

TPayrollFormSink SetPayrollFormSink(TPayrollFormSink sink)
{
    // A moved-from std::function has an unspecified state, so the new sink is assigned right after
    // the move. Returning the old one lets a caller put it back later.
    TPayrollFormSink before = std::move(Sink());
    Sink() = std::move(sink);
    return before;
}

bool SubmitPayrollForm(const QString& defId, const TPayrollFormValues& values, const std::optional<QString>& comment)
{
    QString text;
    {
        // The inner block ends the wait cursor before the sink is called, so it does not stay on
        // while the sink works on the form.
        TWaitCursorScope wait;
        QStringList lines;
        // Calling an empty std::function would throw, so a missing writer yields a form without
        // value lines.
        if (values)
            values(lines);
        text = PayrollFormDataText(defId, lines, comment);
    }
    // The local copy keeps the callable alive if the sink installs another one while it runs.
    const TPayrollFormSink sink = Sink();
    return sink && sink(text);
}

// The field is dereferenced without a check, here and in the two readers below, so a name must
// exist in the query; use FindField for an optional column.
QString FieldText(const dataset::TDataSet& row, const QString& name) { return row.FieldByName(name)->AsString(); }

QDateTime FieldDate(const dataset::TDataSet& row, const QString& name) { return row.FieldByName(name)->AsDateTime(); }

double FieldAmount(const dataset::TDataSet& row, const QString& name) { return row.FieldByName(name)->AsFloat(); }

QString PayrollFormSourceName(const TrppInfo& info, const QString& defaultName)
{
    const QString name = info.Report ? info.Report->Run().SourceName : QString();
    return name.isEmpty() ? defaultName : name;
}

void AddPayrollDateAlways(QStringList& values, const QString& name, const QDate& date)
{
    // startOfDay gives the first valid moment of the day, which also works in time zones where a
    // clock change skips midnight.
    if (date.isValid() && !date.isNull())
        forms_official::AddTskpDate(values, name, date.startOfDay());
    else
        forms_official::AddTskpValue(values, name, QString());
}

void AddPayrollDateAlways(QStringList& values, const QString& name, const QDateTime& date)
{
    if (date.isValid())
        forms_official::AddTskpDate(values, name, date);
    else
        forms_official::AddTskpValue(values, name, QString());
}

// 1.1.2023 to 31.12.2023 passes; 1.2.2023 to 31.12.2023 fails on the month, and 1.1.2022 to
// 31.12.2023 on the differing years. An invalid date at either end gives false, so
// ConfirmTaxYearPeriod asks about it too.
bool IsWholeCalendarYear(const QDate& from, const QDate& to)
{
    return from.isValid() && to.isValid() && from.year() == to.year() && from.month() == 1 && from.day() == 1 &&
           to.month() == 12 && to.day() == 31;
}

bool ConfirmTaxYearPeriod(const QDate& from, const QDate& to)
{
    if (IsWholeCalendarYear(from, to))
        return true;
    const QString question =
        u"Období (ve správci sestav) pro zpracování ročního zúčtování daně by mělo být rok, nyní máte zadané období "
        u"od %1 do %2. Chcete pokračovat?"_s.arg(CzechDateText(from), CzechDateText(to));
    return MsgBoxQuestion(QString(), question, MB_YESNO | MB_DEFBUTTON2) != IDNO;
}

db::SqlBuilder PayrollEmployeeStatement(db::Database& company, const db::SqlBuilder& selection, const QString& orderBy)
{
    db::SqlBuilder statement;
    statement.raw(u"select * from "_s).ident(company.requireTable(u"MZAMEST.DB"_s)).raw(u" tZ "_s);
    if (!selection.isEmpty())
        statement.raw(u"\r\n where "_s).append(selection);
    // The order is pasted in as raw text, neither quoted nor bound, so it must be built from
    // column names and not from user input.
    if (!orderBy.isEmpty())
        statement.raw(u" order by "_s + orderBy);
    return statement;
}

TPayrollFormWindowOpener SetPayrollFormWindowOpener(TPayrollFormWindowOpener opener)
{
    TPayrollFormWindowOpener before = std::move(WindowOpener());
    WindowOpener() = std::move(opener);
    return before;
}

bool OpenPayrollFormWindow(TPayrollFormWindow window, dataset::TQuery& master, dataset::TQuery* detail,
                           dataset::TQuery* detail2, TPayrollFormProc proc, const TrppInfo& info)
{
    // A copy is called, so replacing the opener while the window is up does not destroy the
    // running callable. A false result means that no opener was there; it says nothing about what
    // the user did in the window.
    const TPayrollFormWindowOpener opener = WindowOpener();
    if (!opener)
        return false;
    opener(window, master, detail, detail2, std::move(proc), info);
    return true;
}

TAuxQuery* OpenPayrollEmployeeRows(TrppInfo& info, db::Database*& company)
{
    // This call also sets Company, which the statement below dereferences, so the null check has
    // to come first. The query must exist before ApplyReportSelection, which takes it as an
    // argument.
    TAuxQuery* employees = wages::CreateWageReportQuery(info, u"Zamestnanci"_s, company);
    if (!employees)
        return nullptr;
    db::SqlBuilder selection;
    ApplyReportSelection(info, employees, selection);
    // Without the payroll module there is no index to read, and the rows come without an order by
    // clause.
    const QString order = payroll::dmM ? IndexFieldsForOrderBy(payroll::dmM->taZamest) : QString();
    if (!wages::HandOverReportQuery(info, *employees, PayrollEmployeeStatement(*company, selection, order), true))
        return nullptr;
    return employees;
}

bool PrepareEmployeeRowForm(TrppInfo& info, TPayrollRowForm generate)
{
    // The date is asked before any query is opened, so a refusal costs nothing. It is stored, and
    // the generators read it back through StoredReportDate.
    if (!AskAndStoreReportDate(u"Dne"_s))
        return false;
    db::Database* company = nullptr;
    TAuxQuery* employees = OpenPayrollEmployeeRows(info, company);
    if (!employees)
        return false;
    OpenPayrollFormWindow(
        TPayrollFormWindow::Plain, *employees, nullptr, nullptr,
        [generate = std::move(generate)](dataset::TDataSet& master, dataset::TDataSet*, dataset::TDataSet*,
                                         const TrppInfo&) {
            // The database is looked up again when the row is chosen instead of keeping the
            // pointer from the opening; with none found, no form is made.
            if (db::Database* database = FindReportDatabase(QString()))
                generate(master, *database);
        },
        info);
    return false;
}

QString EmployeeComment(const dataset::TDataSet& row)
{
    return FieldText(row, u"KrestniJmeno"_s) + u" "_s + FieldText(row, u"Prijmeni"_s);
}

void RegisterPayrollForms()
{
    static bool registered = false;
    // The flag is set before the first Add, so a repeated call cannot enter the numbers twice.
    if (registered)
        return;
    registered = true;
    TReportTypes& types = TReportTypes::Instance();
    types.Add(4126, PreparePrihlNemPojForm);
    types.Add(4128, PreparePracSmlouvaForm);
    types.Add(4129, PrepareZapListForm);
    types.Add(4130, PrepareDohodaPracCinForm);
    types.Add(4131, PrepareDohodaProvPrForm);
    types.Add(4132, PrepareRozPracPomForm);
    types.Add(4133, PrepareInfONastZamForm);
    types.Add(4134, PrepareInfOUkonZamForm);
    types.Add(4135, PreparePlatVymerForm);
    types.Add(4136, PrepareDohOHmotOdpovForm);
    types.Add(4137, PrepareEvidDochForm);
    types.Add(4138, PrepareProhlPoplForm);
    types.Add(4256, PrepareTaxCertificateReport);
    types.Add(4258, PrepareSettlementReport);
    types.Add(4259, PrepareRocniZuctForm);
    types.Add(4261, PrepareELDPForm);
    types.Add(4263, PreparePotvrzeni15Form);
    types.Add(4264, PrepareInsurerOverviewForm);
    types.Add(4265, PreparePotvrzeni16Form);
    types.Add(4266, PrepareEvidDochFromWagesForm);
}

}  // namespace pelorn::reports::payroll_forms
