#pragma once

#include <QDate>

// The dates and days of a row of the pension-insurance record sheet (ELDP):
// the period of insurance of an employee within the months of a year,
// bounded by the start and the end of the employment. The payroll
// report data and the record sheet call them by other names too:
// MzELPDDatumOd / InsurancePeriodStart = ELDPDatumOd, MzELPDDatumDo /
// InsurancePeriodEnd = ELDPDatumDo, MzELPDDny / InclusiveDayCount = ELDPDny.
namespace pelorn::reports {

// The later of the first day of the month and the start of the employment
// (a null start: the first day); no date for a year or month that makes no
// date.
QDate ELDPDatumOd(const QDate& datumNastupu, int rok, int mesicOd);
// The last day of the month, or the end of the employment when it is given
// and earlier; no date for a year or month that makes no date.
QDate ELDPDatumDo(const QDate& datumUkonceni, int rok, int mesicDo);
// The days from the first to the last date, both counted; 0 when either is
// no date.
int ELDPDny(const QDate& datumOd, const QDate& datumDo);

}  // namespace pelorn::reports
