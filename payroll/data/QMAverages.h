#pragma once

#include "platform/dataset/Refusal.h"

#include <QDate>
#include <QString>
#include <QStringList>

// The two averages of the employees computed from the stored wages:
//  - the average hourly earnings of a reference period (usually the
//    calendar quarter before), from which wage compensations are paid
//    (MZAMEST.PrumVydelek);
//  - the daily average for sickness benefits over a reference period
//    (usually the twelve months before), from the wages and the wage
//    archive (MZAMEST.PrumerNemoc).
//
// Each computation makes its work table anew in the instance's work
// database (attached to the company database, so that one bound statement
// fills it from the employees and the grouped sums of the wages): one row
// per employee not removed from the staff, with the stored average and the
// new one side by side. A wage counts when the first day of its month lies
// in the period, both ends included.
//
// The transfer writes the new averages of the chosen employees (or of
// every row) and the stamp of the run into the company in one transaction,
// or nothing. It never writes an average computed from nothing to divide
// by: such employees keep their stored average and are named in the
// result.
namespace pelorn::payroll {

class TdmM;

// The work tables' names in the work database.
extern const QString kPrumVydelekTable;  // "MZAMPV"
extern const QString kPrumNemTable;      // "MZAMPN"

// Refusal codes: a period that is no period, the wage tables holding
// unsaved edits (the data module's message was shown), a row of the work
// table missing.
extern const QString kRefusalAveragesPeriod;
extern const QString kRefusalAveragesUnsaved;
extern const QString kRefusalAveragesNoRows;

// The period proposed for the average earnings: the calendar quarter
// before the quarter of Today.
void PrumVydelekDefaultPeriod(const QDate& today, QDate& from, QDate& to);
// The period proposed for the sickness average: from the first day of the
// month after Today's month a year ago to the last day of Today's month.
void PrumNemDefaultPeriod(const QDate& today, QDate& from, QDate& to);
// A date of the sickness period moved one month on after a transfer (the
// day clipped to the length of the month: 30.4. gives 30.5.).
QDate PrumNemNextPeriodDate(const QDate& date);
// Refused when either date is missing or the end precedes the start.
dataset::TRefusal CheckAveragesPeriod(const QDate& from, const QDate& to);

// The rows a computation made.
struct TAveragesComputation {
    int Rows = 0;
    dataset::TRefusal Refusal;
};

// Fills MZAMPV: Prac, KrestniJmeno, Prijmeni, PrumVydelek, ZaklPrVyd of
// the employee, OdprHod, HrMz, Nahr (the sums of OdpracovaneH, HrubaMzda,
// Nahrady of the period's wages) and NewPV (ComputePrumVydelekHod with the
// rounding order Rad). Refused with unsaved wage edits or a bad period;
// an engine error passes on.
TAveragesComputation ComputePrumVydelekTable(TdmM& module, const QDate& from, const QDate& to, int rad);
// Fills MZAMPN: Prac, KrestniJmeno, Prijmeni, PrumerNemoc of the employee,
// HrMz (HrubaMzda + MMzPr of the wages, HrubaMzda of the archive),
// ZdanitPrijem, KalDny (the planning calendar's days of each wage month,
// the archive row's own days; the month of the employment's start less the
// days before it, the month of its end only up to it), OmluvAbsence and
// NewPN (ComputePrumerNemoc). An employee whose absence still runs at the
// end of the period's last month (an unfinished absence of a wage of his
// whose DatumDo is that month's last day) has no row.
TAveragesComputation ComputePrumNemTable(TdmM& module, const QDate& from, const QDate& to);

// What a transfer did: the employees whose average changed, the employees
// chosen whose new average had nothing to divide by (they keep theirs).
struct TAveragesTransfer {
    int Count = 0;
    QStringList Kept;
    dataset::TRefusal Refusal;
};

// Writes NewPV of the rows of MZAMPV whose Prac is in Chosen (every row
// when it is empty) into MZAMEST.PrumVydelek, and PeriodEnd into
// MPARZPR.LastPrumVyd with Rad as ZaokrPrumNahr, in one transaction.
// Refused without the run right of 5030, while an employee is edited here
// or held by another station (naming the holder); nothing is written then.
TAveragesTransfer TransferPrumVydelek(TdmM& module, const QStringList& chosen, const QDate& periodEnd, int rad);
// The same for NewPN of MZAMPN into MZAMEST.PrumerNemoc, Stamp into
// MPARZPR.LastPrumNem; the run right of 5035.
TAveragesTransfer TransferPrumNem(TdmM& module, const QStringList& chosen, const QDate& stamp);
// The message naming the employees a transfer left with their stored
// average; empty when there are none.
QString KeptAveragesText(const TAveragesTransfer& transfer);

}  // namespace pelorn::payroll
