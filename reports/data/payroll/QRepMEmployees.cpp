/*
 * Prepares the reports over the employee register. The plain lists open the selected employees in
 * the window's order, some after a question whose refusal ends the run, and the detail reports
 * hang a second query on that master, matched by Prac. The list of employees without a wage is
 * computed instead: it asks for a period, tests each employee against the wages and writes the
 * missing ones to a work table, which the final query joins back to the register. The period
 * question is a function installed through SetPayrollPeriodQuestion.
 */
#include "reports/data/payroll/QRepMEmployees.h"
#include "reports/data/payroll/QRepMCommon.h"
#include "reports/data/payroll/QRepMDetails.h"

#include "payroll/data/DataModM.h"
#include "platform/db/Database.h"
#include "platform/db/Statement.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/ledger/QRepLedgerCommon.h"

#include <utility>

namespace pelorn::reports::wages {

using namespace Qt::Literals::StringLiterals;

bool IsEmployedInPeriod(const QDate& datumNastupu, const QDate& datumUkonceni, int rok, int mesic)
{
    const QDate first(rok, mesic, 1);
    // A month such as 0 or 13 makes no valid date, and nobody counts as employed in it.
    if (!first.isValid())
        return false;
    // For March 2024 an employee who left on 5 March still counts if the start is 1 March or
    // earlier; one who left on 29 February does not.
    if (datumUkonceni.isValid())
        return datumUkonceni >= first && (!datumNastupu.isValid() || datumNastupu <= first);
    // First plus a month less a day is the last day whatever the month's length: 1 February 2024
    // gives 1 March, then 29 February.
    return !datumNastupu.isValid() || datumNastupu <= first.addMonths(1).addDays(-1);
}

namespace {
TPayrollPeriodQuestion& PeriodQuestion()
{
    // Created on first use, so it exists no matter how early SetPayrollPeriodQuestion is called.
    static TPayrollPeriodQuestion question;
    return question;
}

QString EmployeeOrder() { return payroll::dmM ? CzechWindowOrder(&payroll::dmM->taZamest) : QString(); }

// The selected employees narrowed by Extra, in Order (the window's order
// when empty), as the run's main dataset.
bool OpenEmployees(TrppInfo& info, const db::SqlBuilder& extra, const QString& order, TAuxQuery** master = nullptr)
{
    return OpenSelectedRows(info, u"MZAMEST.DB"_s, u"tZ"_s, extra, order.isEmpty() ? EmployeeOrder() : order, true,
                            master);
}
}  // namespace

void SetPayrollPeriodQuestion(TPayrollPeriodQuestion question) { PeriodQuestion() = std::move(question); }

bool AskPayrollPeriod(int& mesic, int& rok)
{
    const TPayrollPeriodQuestion& question = PeriodQuestion();
    // An empty function counts as a refusal, and mesic and rok keep what the caller put in.
    return question && question(mesic, rok);
}

bool PrepareEmployeeListReport(TrppInfo& info) { return OpenEmployees(info, {}, QString()); }

bool PrepareEmployeeListWithDateReport(TrppInfo& info)
{
    return AskAndStoreReportDate(u"Dne"_s) && OpenEmployees(info, {}, QString());
}

bool PrepareEmployeeRegistrationReport(TrppInfo& info)
{
    return AskRegistrationFormDates() && OpenEmployees(info, {}, QString());
}

bool PrepareEmployeeDetailReport(TrppInfo& info, int type)
{
    // The sub-register and its order field, texts in the Czech order.
    struct TDetail {
        const char* Table;
        const char* Order;
        bool Text;
    };
    // Indexed by type - 4100, so the entries must stay in the order of the report numbers: 4103
    // takes index 3, MDOVOL.DB ordered by Rok.
    static const TDetail details[] = {
        {"MOPSLOZ.DB", "DruhSkladby", true}, {"MOPSR.DB", "Nazev", true}, {"MOPNEZDC.DB", "Rok", false},
        {"MDOVOL.DB", "Rok", false},         {"MDETI.DB", "Jmeno", true}, {"MPRIJM.DB", "DatumOd", false},
    };
    if (type < 4100 || type > 4105)
        return false;
    const TDetail& detail = details[type - 4100];
    const QString order = Id(QString::fromLatin1(detail.Order));
    TAuxQuery* master = nullptr;
    if (!OpenEmployees(info, {}, QString(), &master))
        return false;
    // Not null here: OpenEmployees has just succeeded, and it depends on the same database lookup.
    db::Database* company = FindReportDatabase(QString());
    db::SqlBuilder statement;
    statement.raw(u"select * from "_s + Id(company->requireTable(QString::fromLatin1(detail.Table))) +
                  u" tP where ("_s + Id(u"Prac"_s) + u" = :Prac) order by "_s +
                  (detail.Text ? CzechOrdered(order) : order));
    return OpenReportDetailQuery(info, *company, *master, statement, {u"Prac"_s});
}

bool PrepareInsurerChangesReport(TrppInfo& info)
{
    if (!AskEmployerNoticeParams())
        return false;
    db::SqlBuilder changed;
    // The outer brackets keep the two alternatives together as one condition when the selection is
    // added with and.
    changed.raw(u"(("_s).ident(u"ZPKodZmeny"_s).raw(u" <> "_s).value(QString()).raw(u") or ("_s);
    changed.ident(u"ZPDatumZmeny"_s).raw(u" is not null))"_s);
    return OpenEmployees(info, changed,
                         CzechOrdered(Id(u"Pojistovna"_s)) + u", "_s + Id(u"ZPDatumZmeny"_s) + u", "_s +
                             CzechOrdered(Id(u"Prijmeni"_s)));
}

bool PrepareEmployeesWithoutWageReport(TrppInfo& info)
{
    int mesic = 0, rok = 0;
    if (!AskPayrollPeriod(mesic, rok))
        return false;
    db::Database* company = nullptr;
    TAuxQuery* query = CreateWageReportQuery(info, u"ZamBezMzdy"_s, company);
    if (!query)
        return false;
    db::SqlBuilder selection;
    ApplyReportSelection(info, nullptr, selection);
    db::SqlBuilder walk;
    walk.raw(u"select "_s + Id(u"Prac"_s) + u", "_s + Id(u"DatumNastupu"_s) + u", "_s + Id(u"DatumUkonceni"_s) +
             u" from "_s + Id(company->requireTable(u"MZAMEST.DB"_s)) + u" tZ"_s);
    walk.where(selection);
    const QString order = EmployeeOrder();
    if (!order.isEmpty())
        walk.raw(u" order by "_s + order);
    struct TEmployee {
        QString Prac;
        QDate Start, End;
    };
    std::vector<TEmployee> employees;
    // The list is read in full first, because its size is the walk's step count. A null date
    // becomes an invalid QDate, which IsEmployedInPeriod takes as not given.
    for (db::Statement st = company->prepare(walk); st.next();)
        employees.push_back({st.value(0).toString(), st.value(1).toDate(), st.value(2).toDate()});

    const QString table = ledger::NewRunWorkTable(info, u"MBezMzdy"_s,
                                                  {{u"Prac"_s, db::FieldType::String, 10},
                                                   {u"Rok"_s, db::FieldType::Int32, 1},
                                                   {u"Mesic"_s, db::FieldType::Int32, 1}});
    db::Database& work = ReportWorkDatabase();
    db::Statement insert = PrepareWorkInsert(work, table, 3);
    db::SqlBuilder exists;
    exists.raw(u"select count(*) from "_s + Id(company->requireTable(u"MMZDY.DB"_s)) + u" where "_s);
    exists.raw(Id(u"Prac"_s) + u" = ? and "_s + Id(u"Rok"_s) + u" = ? and "_s + Id(u"Mesic"_s) + u" = ?"_s);
    db::Statement wage = company->prepare(exists.sql());
    std::size_t next = 0;
    // A failed insert throws and ends the run: no list without the employee.
    RunWorkWalk(info, u"Probíhá příprava dat pro sestavu"_s, static_cast<std::int64_t>(employees.size()), [&] {
        // RunWorkWalk makes at most one step per employee, so the index stays in range. It
        // advances before the early returns, so a skipped employee is not tested again.
        const TEmployee& e = employees[next++];
        if (!IsEmployedInPeriod(e.Start, e.End, rok, mesic))
            return;
        wage.bind(1, e.Prac).bind(2, rok).bind(3, mesic);
        const bool hasWage = wage.next() && wage.value(0).toLongLong() > 0;
        wage.reset();
        if (hasWage)
            return;
        insert.bind(1, e.Prac).bind(2, rok).bind(3, mesic);
        insert.exec();
        insert.reset();
    });

    // A stopped walk does not end the run: the rows written so far are still listed, in a report
    // marked incomplete. The work table leads the join, so only employees found without a wage
    // appear.
    db::SqlBuilder statement;
    statement.raw(u"select * from "_s + ledger::WorkTableRef(*company, table) + u" t1 left outer join "_s +
                  Id(company->requireTable(u"MZAMEST.DB"_s)) + u" tZ on (tZ."_s + Id(u"Prac"_s) + u" = t1."_s +
                  Id(u"Prac"_s) + u")"_s);
    return HandOverReportQuery(info, *query, statement, true);
}

}  // namespace pelorn::reports::wages
