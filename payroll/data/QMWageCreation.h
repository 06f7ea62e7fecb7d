#pragma once

#include "platform/dataset/Refusal.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

namespace pelorn {
class TFTable;
}

// The creation of the monthly wages of a payroll period: every employee in
// employment that month who has no wage of it yet gets one, with the
// employee's recurring deductions, tax reliefs and wage components copied
// into its detail tables, its totals summed and the values its fields
// propose. Each wage is one unit of work; nothing here shows a window.
namespace pelorn::payroll {

class TdmM;

// --- the rules of a period ----------------------------------------------------------------------
// Whether an employee is due a wage of the period that begins on
// PeriodFirst: the months of entry (Nastup) and leaving (Ukonceni) count in
// full, a missing date leaves its side open; an excluded employee (Vyrazen)
// or one only listed in the overviews (PrehlOSSZ) never is.
bool IsDueInPeriod(const QDate& periodFirst, const QDate& nastup, const QDate& ukonceni, bool vyrazen, bool prehlOSSZ);
// Whether Day lies within Od..Do, both inclusive, a missing date open.
bool IsValidOn(const QDate& day, const QDate& od, const QDate& doDne);
// The period that follows: December is followed by January of the next year.
void IncMzOb(int& mesic, int& rok);
// Whether the period dialog accepts the texts: a month 1 to 12 and a year
// from 1991 to 2019, or to the year after Today's when that is later, both
// whole numbers.
bool IsMzObEntryValid(const QString& mesic, const QString& rok, const QDate& today = QDate::currentDate());

// --- the copies of the recurring items ---------------------------------------------------------
// Each appends rows to the wage KlicMzdy by bound statements, in the unit
// under way (or one of its own), with keys of the tables' generators and the
// current user as the creator; the tables' rules do not run (the caller sums
// the totals once).
// The recurring deductions valid on the period's first day (MOPSR into
// MSRAZKY, every field of the same name).
void CopyOpSrToMzda(TdmM& module, const QString& prac, int rok, int mesic, int klicMzdy);
// The recurring tax reliefs of the year with an amount (MOPNEZDC into MNEZDC).
void CopyOpNezdCToMzda(TdmM& module, const QString& prac, int rok, int klicMzdy);
// The recurring wage components, each into the table of its kind: "A"
// absences, "D" other benefits, "P" supplements, "N" compensations, "S"
// wage components (the rate into Sazba for type "P", else into Celkem);
// any other kind is skipped.
void CopyOpSlozToMzda(TdmM& module, const QString& prac, int rok, int klicMzdy);
// The three copies in one unit, then the totals of the module's current
// wage (in edit or insert) recounted; a wage not being inserted is stored.
// Nothing without a personal number, month or year.
void CopyOpakovaneToMzda(TdmM& module, const QString& prac, int rok, int mesic, int klicMzdy);

// --- the run ------------------------------------------------------------------------------------
// Whether a period can be created now: a refusal "V personalistice není
// pořízen žádný pracovník. ..." without employees, "Tabulka %s obsahuje
// neuložený záznam. ..." naming the first employee or wage table with a
// record not saved; empty when it can.
dataset::TRefusal CanCreateMesMzdy(TdmM& module);
// Whether the planning calendar gives the period its working days (the fund
// of every wage created): a question to confirm (kRefusalPlanKalMissing, "V
// plánovacím kalendáři není zadán počet pracovních dnů měsíce %d.%d. ...")
// when it does not, empty when it does.
extern const QString kRefusalPlanKalMissing;
dataset::TRefusal CheckPlanKalMzOb(TdmM& module, int rok, int mesic);

// The state of one run.
struct TMzCreateMzOb {
    QDate Datum;  // the period's first day
    int Rok = 0;
    int Mesic = 0;
    int Pocet = 0;  // the wages created so far
};

// One run over the employees (ordered by personal number): Step creates
// the wage of the next employee when due. The wages created stand marked in
// the module's wages table once the run ends (Finish, or the destructor).
class TMzCreateRun {
public:
    TMzCreateRun(TdmM& module, int rok, int mesic);
    ~TMzCreateRun();
    TMzCreateRun(const TMzCreateRun&) = delete;
    TMzCreateRun& operator=(const TMzCreateRun&) = delete;

    int EmployeeCount() const;
    const TMzCreateMzOb& State() const { return m_state; }
    // The next employee; false when none was left. A wage that could not be
    // created leaves nothing of it and its reason in Error (empty otherwise).
    bool Step(QString& error);
    bool AtEnd() const;
    // The keys of the wages created, in the order of creation.
    const QList<int>& Created() const { return m_created; }
    // The wages table shows the new wages, marked (once).
    void Finish();

    // Runs inside a wage's unit after its detail rows, before the wage is
    // stored (a failure there tests the unit).
    std::function<void(const QString& prac, int klicMzdy)> AfterDetails;

private:
    // The wage of the employee, in one unit under the employee's record
    // lock; 0 when it already exists.
    int CreateMesMzda(const QString& prac);

    TdmM& m_module;
    TMzCreateMzOb m_state;
    struct TEmployee;
    std::vector<TEmployee> m_employees;
    std::size_t m_next = 0;
    QList<int> m_created;
    std::unique_ptr<TFTable> m_wage;  // the cursor the new wages are written through
public:
    struct TOpakovane;

private:
    std::unique_ptr<TOpakovane> m_opakovane;
    bool m_finished = false;
};

// What the run reports while it goes: after each employee (false stops
// it), and each wage that could not be created.
class TMzCreateProgress {
public:
    virtual ~TMzCreateProgress() = default;
    virtual bool Advance(int done, int total) = 0;
    virtual void Failed(const QString& message) = 0;
};

// The whole run without a window: the number of wages created.
int CreateMesMzdy(TdmM& module, int rok, int mesic, TMzCreateProgress& progress);

}  // namespace pelorn::payroll
