#pragma once

#include <QString>

namespace pelorn::data {

// "Reports.Ini": the remembered answers of the report questions, one file
// per program user beside his INI (TBoUser::GetIniFileName): the user's INI
// name with ".Reports.Ini" in place of ".ini" ("Pelornjan.Reports.Ini"), so
// that no other user's or station's answer lands in a report. While nobody
// is logged on it belongs to the INI of no user ("Pelorn.Reports.Ini").
QString ReportsIniFileName();
// A fixed file in place of the user's (tests; empty: the user's again).
void SetReportsIniFileName(const QString& fileName);

}  // namespace pelorn::data
