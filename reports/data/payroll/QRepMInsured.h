#pragma once

#include "reports/data/QRepTypes.h"

#include <QDate>
#include <QString>

#include <vector>

namespace pelorn::db {
class Database;
}

// The monthly lists of the insured employees for the social-security
// office (4237, 4238): per payroll month the wages with their
// social-insurance figures, padded with numbered empty lines to a form's
// page; 4237 also lists every employee marked for the office's overview
// (PrehlOSSZ). The one-character column PopisZam carries "Zaměstnanci"
// upwards on lines 8 to 18 of each month, lines of a category that pays no
// social insurance (SocPoj "0") not counted.
namespace pelorn::reports::wages {

// One line of a list. Klic: -1 a wage, 0 a marked employee, else the
// number of a filler line.
struct TInsuredLine {
    int Klic = -1;
    int Rok = 0, Mesic = 0;
    QDate MzOb;
    QString Prac, Titul, Prijmeni, KrestniJmeno, PopisZam = QStringLiteral(" ");
    double ZaklSP = 0, HrubaMzda = 0, SPZa = 0;
    QString OSSZ, SocPoj, Odvod;
    double OmluvAbsence = 0, VylouceneDoby = 0;
};
// A marked employee with the codes of the category.
struct TFlaggedEmployee {
    QString Prac, Titul, Prijmeni, KrestniJmeno, Odvod, OSSZ, SocPoj;
};

// The caption character of the counted line N of a month (0-based).
QString InsuredCaptionCharacter(int n);

// The lines of the list from the wage lines (ordered by period and
// surname): every month gets its marked employees (when Flagged is given;
// the last month only when it has a counted line or there are no wages)
// and filler lines numbered up to Limit with FillerCode as SocPoj; with no
// wages the filler lines have year and month 0. Ordered by period, Klic,
// surname and first name, the counted lines of a month captioned in that
// order.
std::vector<TInsuredLine> BuildInsuredListLines(const std::vector<TInsuredLine>& wages,
                                                const std::vector<TFlaggedEmployee>* flagged, const QString& fillerCode,
                                                int limit);

bool PrepareInsuredEmployeesReport(TrppInfo& info);      // 4237
bool PrepareInsuredEmployeesLongReport(TrppInfo& info);  // 4238

}  // namespace pelorn::reports::wages
