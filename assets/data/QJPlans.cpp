/*
 * Computes yearly depreciation amounts, spreads them into dated rows, and splits a lease's cost
 * over calendar years. CalcPlanOdpisu yields one amount a year, and PlanRows turns such a list
 * into rows from a start date; CalcPlanDanNakladu builds a yearly list of its own. Both
 * calculations carry a remaining value down year by year and hand out either the list or a
 * refusal. No state outlives a call; rates and yearly sums are fetched through TPlanData.
 */
#include "assets/data/QJPlans.h"

#include "foundation/FDateUtils.h"
#include "foundation/FRounding.h"

namespace pelorn::assets {

using dataset::TRefusal;
using namespace Qt::Literals::StringLiterals;

namespace {

// Starts a new result instead of marking the one under way, so years already computed are dropped
// and a refused plan stays empty.
TPlanResult Refused(const QString& code, const QString& message)
{
    TPlanResult result;
    result.Refusal = TRefusal(code, message);
    return result;
}

TPlanResult ZeroRate(const QString& what, const QString& skupina, const QDate& datum)
{
    return Refused(kPlanZeroRate,
                   u"Odpisová skupina %1 má k datu %2 nulovou hodnotu údaje „%3“. Opravte "
                   u"odpisové sazby. Plán odpisů nebyl vytvořen."_s.arg(skupina, CzechDateText(datum), what));
}

}  // namespace

int GetRokOdpisu(int n, const QDate& date) { return date.year() + n - 1; }

int GetRokDatumu(const QDate& date) { return date.isValid() ? date.year() : 0; }

TPlanResult CalcPlanOdpisu(const TPlanInput& input, TPlanData& data)
{
    TPlanResult result;
    if (!input.DatumZarazeni.isValid())
        return Refused(kPlanNoRates,
                       u"Není zadáno datum zařazení majetku %1. Plán odpisů nebyl vytvořen."_s.arg(input.InvCislo));
    double R = input.VstupniCena;  // the value still to depreciate
    double B = input.VstupniCena;  // the base of the straight-line method
    int m = 0;                     // years since the latest appreciation, 0 = none yet
    const bool disposed = input.DatumVyrazeni.isValid();
    for (int n = 1;; ++n) {
        if (n > kMaxPlanYears)
            return Refused(kPlanTooLong,
                           u"Plán odpisů majetku %1 by byl delší než %2 let. Zkontrolujte vstupní cenu, způsob "
                           u"odepisování a odpisové sazby skupiny %3. Plán odpisů nebyl vytvořen."_s.arg(
                               input.InvCislo, QString::number(kMaxPlanYears), input.OdpisovaSkupina));
        // Rates are looked up on each anniversary, so a rate row that starts to apply midway
        // through the plan is used from that year on.
        const QDate datum = IncYears(input.DatumZarazeni, n - 1);
        data::TOdpSazby rates;
        if (!data.Rates(input.OdpisovaSkupina, input.ZvyseniSazProc, datum, rates))
            return Refused(kPlanNoRates, u"Nenalezen záznam odpisových sazeb pro datum %1."_s.arg(
                                             CzechDateText(input.DatumZarazeni)));
        const int Y = GetRokOdpisu(n, input.DatumZarazeni);
        const double T = data.TechZhodVRoce(Y);
        const double E = data.OdpisyVRoce(Y);
        // Appreciation joins both values before the year's amount is computed, so it is
        // depreciated from its own year.
        R += T;
        B += T;
        const bool last = disposed && Y == input.DatumVyrazeni.year();
        // In the first year an appreciation simply raises the price and the first-year rate still
        // applies. Later it sets m to 1: with sums in years 3 and 5, m runs 0, 0, 1, 2, 1, 2.
        if (n > 1) {
            if (T > 0)
                m = 1;
            else if (m > 0)
                ++m;
        }
        double A = 0;
        // A recorded sum replaces the computed one, without halving or rounding, and no
        // coefficient is checked; the rate row above must exist even so.
        if (E != 0) {
            A = E;
        } else if (input.Zpusob == u"Z"_s) {
            if (m > 0) {
                if (rates.KoefZvysCena <= 0)
                    return ZeroRate(u"Koeficient pro zvýšenou cenu"_s, input.OdpisovaSkupina, datum);
                const double d = rates.KoefZvysCena - (m - 1);
                A = d > 0 ? 2 * R / d : R;
            } else if (n == 1) {
                if (rates.KoefPrvniRok <= 0)
                    return ZeroRate(u"Koeficient pro první rok"_s, input.OdpisovaSkupina, datum);
                A = R / rates.KoefPrvniRok + input.ZvyseniSazProc * R / 100.0;
            } else {
                if (rates.KoefDalsiRoky <= 0)
                    return ZeroRate(u"Koeficient pro další roky"_s, input.OdpisovaSkupina, datum);
                // A price of 100000 with coefficients 5 and 6 and no increase gives 20000 in year
                // 1, then 2 * 80000 / 5 = 32000, 24000, 16000 and 8000. Once d is used up the
                // whole rest is taken, which also avoids a division by zero.
                const double d = rates.KoefDalsiRoky - (n - 1);
                A = d > 0 ? 2 * R / d : R;
            }
            if (last)
                A /= 2;
            A = RoundUpEx(0, A);
        } else if (input.Zpusob == u"R"_s) {
            const double rate = m > 0 ? rates.SazbaZvysenaCena : n == 1 ? rates.SazbaPrvniRok : rates.SazbaDalsiRoky;
            if (rate <= 0)
                return ZeroRate(m > 0    ? u"Sazba pro zvýšenou cenu"_s
                                : n == 1 ? u"Sazba pro první rok"_s
                                         : u"Sazba pro další roky"_s,
                                input.OdpisovaSkupina, datum);
            A = B * rate / 100.0;
            if (last)
                A /= 2;
            A = RoundUpEx(0, A);
        } else if (input.Zpusob == u"D"_s) {
            if (input.PocetDilu <= 0)
                return Refused(kPlanZeroParts,
                               u"Počet let pro odepisování majetku %1 musí být alespoň 1. Plán odpisů nebyl "
                               u"vytvořen."_s.arg(input.InvCislo));
            // 1000 over 3 years gives 334, 334 and 332, the last cut by the cap below.
            A = RoundUpEx(0, B / input.PocetDilu);
        } else {
            break;
        }
        R -= A;
        // R is negative here, so adding it cuts the amount to what was left: 900 left and 1000
        // computed give 900.
        if (R < 0)
            A += R;
        result.Amounts.push_back(A);
        if (last || R <= 0)
            break;
    }
    return result;
}

std::vector<TPlanRow> PlanRows(const std::vector<double>& amounts, const QDate& start, bool yearly, bool spread,
                               const std::function<bool(int year)>& skipYear)
{
    std::vector<TPlanRow> rows;
    if (!start.isValid())
        return rows;
    const int M = start.month();
    const int count = int(amounts.size());
    for (int i = 0; i < count; ++i) {
        const int Y = start.year() + i;
        if (skipYear && skipYear(Y))
            continue;
        const double P = amounts[size_t(i)];
        if (yearly) {
            rows.push_back({QDate(Y, 12, 31), P});
        } else if (spread) {
            // A start in April puts 9 months in the first year and 3 in the last. A single amount
            // keeps to the months from the start to December.
            const int k = i == 0 ? 13 - M : (i == count - 1 && count > 1 ? M - 1 : 12);
            if (k == 0) {
                // A January start leaves the last year no month: the amount
                // joins the last month written, or stands alone in January
                // when no earlier row was written.
                if (!rows.empty())
                    rows.back().Castka = RoundEx(-2, rows.back().Castka + P);
                else
                    rows.push_back({LastDayOfMonth(QDate(Y, 1, 1)), RoundEx(-2, P)});
                continue;
            }
            for (int j = 1; j <= k; ++j) {
                const int month = i == 0 ? M + j - 1 : j;
                rows.push_back({LastDayOfMonth(QDate(Y, month, 1)), RoundEx(-2, P / k)});
            }
        } else {
            int year = Y;
            for (int j = 1; j <= 12; ++j) {
                // From November the months run 11, 12, 1 and so on to 10; the step to January
                // moves the year on, except when January is the start itself.
                const int month = ((M + j - 2) % 12) + 1;
                if (month == 1 && j > 1)
                    year = Y + 1;
                rows.push_back({LastDayOfMonth(QDate(year, month, 1)), RoundEx(-2, P / 12)});
            }
        }
    }
    return rows;
}

TPlanResult CalcPlanDanNakladu(double celkoveNajemne, int pocMesicuLeasingu, const QDate& datumZarazeni)
{
    if (pocMesicuLeasingu <= 0)
        return Refused(kPlanZeroMonths,
                       u"Počet měsíců leasingu musí být alespoň 1. Plán daňových nákladů nebyl "
                       u"vytvořen."_s);
    if (!datumZarazeni.isValid())
        return Refused(kPlanZeroMonths, u"Není zadáno datum zařazení. Plán daňových nákladů nebyl vytvořen."_s);
    TPlanResult result;
    double C = celkoveNajemne;
    const double p = C / pocMesicuLeasingu;
    double amount = RoundEx(-2, (13 - datumZarazeni.month()) * p);
    const double yearly = RoundEx(-2, 12 * p);
    for (int n = 1;; ++n) {
        // A zero amount would leave C unchanged and the loop without progress. A total of 0 passes
        // and gives a single amount of 0.
        if (n > kMaxPlanYears || (amount == 0 && C > 0))
            return Refused(
                kPlanZeroMonths,
                u"Roční daňový náklad leasingu od %1 vychází nulový. Zkontrolujte celkové nájemné a počet "
                u"měsíců leasingu. Plán daňových nákladů nebyl vytvořen."_s.arg(CzechDateText(datumZarazeni)));
        // 36000 over 36 months from April gives 9000, 12000, 12000 and 3000. A short lease is cut
        // already in the first year.
        C -= amount;
        if (C < 0)
            amount += C;
        result.Amounts.push_back(amount);
        if (C <= 0)
            break;
        amount = yearly;
    }
    return result;
}

}  // namespace pelorn::assets
