#pragma once

#include "data/QGRegisters.h"

#include <QDate>
#include <QString>

// The sickness benefits of an absence row (sickness, work injury, nursing a
// family member, maternity) in up to four bands of days: the days, the
// rate, the reduced daily base, the daily benefit and the amount of each
// band, their sums and the amount of the row.
//
// The rules of the year in which the incapacity began apply: up to 2007
// three bands with reduced first days, from 2008 four bands. Pure functions
// of values: the caller passes the sickness-benefit parameters valid on the
// first day of the incapacity, the employee's daily working hours and
// whether the organisation pays no benefits (a small organisation).
namespace pelorn::payroll {

using data::TNDParams;

// The first year of the rules from 2008.
inline constexpr int kRokNemDavek2008 = 2008;
// The earliest year of an incapacity the benefits are computed for.
inline constexpr int kRokNejstarsiNeschopnosti = 1990;
// From this first day of an incapacity a partial first day is no longer
// paid in band 1 at all: the whole day is taken off the days its amount is
// computed from.
QDate DenZmenyPrvnihoDne2008();

// The fields of an absence row the benefits read (a null date stands for
// an empty one).
struct TNemDavkyVstup {
    QString TypSkladby;  // "N", "U", "O", "P"; "M" and "V" only for the reduced base from 2008
    QDate ZacNep;        // the first day of the incapacity
    double Sazba = 0;    // the row's rate for nursing and maternity
    QDate DatumOd, DatumDo;
    double PrumDav = 0;  // the daily assessment base before reduction
    double HodZac = 0, HodKon = 0;
    double DnyMinMes = 0;  // days of the same incapacity in earlier months
    double DnyOCR = 0;     // the nursing-days limit
    double UprZv = 0, UprSn = 0;
};

struct TNemDavkyVystup {
    double Sazba[4] = {}, VymZak[4] = {}, Dav[4] = {}, Dny[4] = {}, Celkem[4] = {};
    double DnySum = 0, CelkemSum = 0, CastkaPr = 0;
};

// Whether the benefits of a row are computed at all: not for a small
// organisation nor for an incapacity that began before 1990 or has no
// first day.
bool NemDavkyPocitat(bool malaOrg, const QDate& zacNep);

// The rules by the year of ZacNep; band 4 stays 0 up to 2007. denniHod:
// the employee's daily working hours.
TNemDavkyVystup ComputeNemocenskeDavky(const TNDParams& nd, bool malaOrg, double denniHod, const TNemDavkyVstup& vstup);
TNemDavkyVystup ComputeNemDavky2007(const TNDParams& nd, bool malaOrg, double denniHod, const TNemDavkyVstup& vstup);
TNemDavkyVystup ComputeNemDavky2008(const TNDParams& nd, bool malaOrg, double denniHod, const TNemDavkyVstup& vstup);

}  // namespace pelorn::payroll
