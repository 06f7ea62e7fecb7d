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
//
// The days of the incapacity are numbered from its first day (DatumOd less
// the DnyMinMes days of earlier months); a band takes the row's days whose
// number falls in its range. Daily benefits and amounts go up to whole
// crowns. A partial last day (HodKon) comes off the last band that has days
// for sickness and injury, and for nursing when the row ends inside the
// nursing limit.
//
// Up to 2007 (three bands; "N" sickness, "U" injury, "O" nursing, "P"
// maternity):
// - band 1: sickness and injury to day NDNemDny at NDSazba1 (the first
//   NDRedDny days on the further reduced base NDRedProc % of the part up to
//   NDMax1); maternity every day and nursing its paid days at the row's
//   rate;
// - band 2: sickness and injury on to day NDRedDny at NDSazba1 (when the
//   reduced days outlast band 1) or else the rest at NDSazba2; nursing the
//   paid days after the reduced ones at the row's rate;
// - band 3: with reduced first days, the days after them at NDSazba2 on the
//   base NDMax1 + NDMaxProc % of the part up to NDMax2 (nothing above it).
// A partial first day (HodZac) comes off the days of band 1.
//
// From 2008 (four bands): one reduced base for every band, NDRedProc % of
// the part up to NDMax1 (100 % for maternity) and NDMaxProc % of the part
// up to NDMax2;
// - band 1: sickness and injury to day NDNemDny at NDSazba1; nursing to the
//   nursing limit DnyOCR and maternity every day, at the row's rate;
// - band 2: sickness and injury to day NDNemDny2 at NDSazba2;
// - band 3: to day NDNemDny3 at NDSazba3;
// - band 4: every later day at NDSazba4.
// A partial first day comes off band 1's days for an incapacity begun
// before 30 June 2008; from that day band 1 keeps the day and its amount
// leaves the whole first day out.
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
