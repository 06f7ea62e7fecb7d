#pragma once

#include <QDate>
#include <QString>

#include <utility>
#include <vector>

// The marked days of the monthly attendance record: the days of absence
// and compensated leave of a wage, each with its code.
namespace pelorn::reports::wages {

// A compensation or absence row of a wage.
struct TAttendanceRow {
    QDate DatumOd, DatumDo;
    QString TypSkladby;
};

// The code of a day of a compensation ("D", "S") or an absence ("N", "O",
// "NV", "A"); empty for a kind that marks no day.
QString AttendanceDayCode(bool compensation, const QString& typSkladby);

// (day of the month, code) of every marked day of the rows, in row order:
// a row without both dates, ending before it starts or starting outside the
// month marks nothing; a row running past the month's end is cut at its
// last day.
std::vector<std::pair<int, QString>> MarkAttendanceDays(const std::vector<TAttendanceRow>& rows, bool compensation,
                                                        int rok, int mesic);

}  // namespace pelorn::reports::wages
