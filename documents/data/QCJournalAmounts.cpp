/*
 * Splits one journal line into its share of balances, turnovers, VAT columns and paid amounts.
 * Money is turned into whole hundredths at the start and stays integer, so adding up many lines
 * gathers no binary error, and the result depends on the three arguments alone.
 */
#include "documents/data/QCJournalAmounts.h"

#include "foundation/FRounding.h"

#include <cmath>

namespace pelorn::documents {

using namespace Qt::Literals::StringLiterals;

// An invalid date passes both bounds, so an undated line counts as inside even when a period is
// set.
bool TJournalSettings::IsInSledovaneObdobi(const QDate& date) const
{
    if (!SledovaneOd.isValid() && !SledovaneDo.isValid())
        return true;
    if (SledovaneOd.isValid() && date.isValid() && date < SledovaneOd)
        return false;
    if (SledovaneDo.isValid() && date.isValid() && date > SledovaneDo)
        return false;
    return true;
}

// llround absorbs the binary error of the scaling: 0.29 * 100.0 lands just under 29, and a plain
// cast would cut it to 28.
std::int64_t Hundredths(double amount) { return std::llround(RoundEx(-2, amount) * 100.0); }

double FromHundredths(std::int64_t hundredths) { return static_cast<double>(hundredths) / 100.0; }

TJournalLineAmounts ComputeJournalLineAmounts(const TJournalLine& line, const TJournalSettings& settings,
                                              const TPaidDocument& paid)
{
    TJournalLineAmounts a;
    const std::int64_t celkem = Hundredths(line.Celkem);
    const std::int64_t dph = line.DPH ? Hundredths(*line.DPH) : 0;
    const bool psKind = !settings.DruhPS.isEmpty() && line.Druh == settings.DruhPS;
    const bool inPeriod = settings.IsInSledovaneObdobi(line.KdyUcPripad);
    const bool beforePeriod =
        settings.SledovaneOd.isValid() && line.KdyUcPripad.isValid() && line.KdyUcPripad < settings.SledovaneOd;
    if (psKind || beforePeriod)
        a.CastkaPS = celkem;
    // The kind outranks the date: a DruhPS line dated inside the period stays out of the turnover.
    if (!psKind && inPeriod)
        a.CastkaObrat = celkem;

    // Zero means the line pays nothing; a "V" line of 100 paying a "P" document gives -10000.
    int sign = 0;
    if (line.Uhrada && paid.Found)
        sign = line.SmerPlatby == paid.SmerPlatby ? 1 : -1;
    a.CastkaVlastniZn = celkem * sign;
    const bool homeCurrency = paid.Mena.isEmpty() || paid.Mena == settings.Mena;
    a.CastkaZn = homeCurrency ? celkem * sign : 0;

    const bool creditNote = line.TypDokladuS == u"D"_s;
    // A credit note with Celkem -121 and DPH 21 gives 12100 - 2100 = 10000.
    const std::int64_t withoutVat = creditNote ? -celkem - dph : celkem - dph;
    if (line.DPH)
        a.Castka = withoutVat;
    if (!settings.IsDoubleEntry() && inPeriod)
        a.CastkaMinusDPH = withoutVat;
    if (settings.IsSingleEntry()) {
        if (inPeriod)
            a.CastkaDPH = dph;
        const bool income = line.SmerPlatby == u"P"_s;
        const bool expense = line.SmerPlatby == u"V"_s;
        a.SloupecDPH = (income && !creditNote) || (expense && creditNote) ? u"18"_s : u"25"_s;
    }
    a.SUMD = line.UcetMD.left(3);
    a.SUD = line.UcetD.left(3);
    return a;
}

}  // namespace pelorn::documents
