/*
 * Clips an employment to months of one year and counts the days of the period that is left.
 */
#include "reports/data/payroll/QRepEldp.h"

namespace pelorn::reports {

QDate ELDPDatumOd(const QDate& datumNastupu, int rok, int mesicOd)
{
    const QDate prvni(rok, mesicOd, 1);
    if (!prvni.isValid())
        return {};
    return datumNastupu.isValid() && datumNastupu > prvni ? datumNastupu : prvni;
}

QDate ELDPDatumDo(const QDate& datumUkonceni, int rok, int mesicDo)
{
    const QDate prvni(rok, mesicDo, 1);
    if (!prvni.isValid())
        return {};
    const QDate posledni(rok, mesicDo, prvni.daysInMonth());
    return datumUkonceni.isValid() && datumUkonceni < posledni ? datumUkonceni : posledni;
}

int ELDPDny(const QDate& datumOd, const QDate& datumDo)
{
    if (!datumOd.isValid() || !datumDo.isValid())
        return 0;
    // 1 to 31 January gives 30 + 1 = 31; an end before the start gives zero or less.
    return int(datumOd.daysTo(datumDo)) + 1;
}

}  // namespace pelorn::reports
