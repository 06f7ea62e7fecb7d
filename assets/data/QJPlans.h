#pragma once

#include "data/QGRegisters.h"
#include "platform/dataset/Refusal.h"

#include <QDate>
#include <QString>

#include <functional>
#include <vector>

// Depreciation plans of an asset and the yearly tax costs of a leased asset,
// as plain functions of their inputs: no window, no table, no question. The
// rates and the yearly sums reach them through TPlanData, so that a plan can
// be computed from a database (TdmJ) or from a table of cases.
namespace pelorn::assets {

// What a plan reads besides the asset's own fields.
class TPlanData {
public:
    virtual ~TPlanData() = default;
    // The rate row of the group valid on the date; false when none applies.
    virtual bool Rates(const QString& odpisovaSkupina, int zvyseniSazProc, const QDate& datum,
                       data::TOdpSazby& out) = 0;
    // The technical appreciation included in the price in a calendar year.
    virtual double TechZhodVRoce(int rok) = 0;
    // The depreciation already applied (tax) or posted (accounting) in a
    // calendar year.
    virtual double OdpisyVRoce(int rok) = 0;
};

// The asset's fields a plan is made from.
struct TPlanInput {
    QString InvCislo;
    QString OdpisovaSkupina;
    // R straight-line, Z accelerated, D equal parts (accounting only); any
    // other method makes no plan.
    QString Zpusob;
    double VstupniCena = 0;  // the entry price without appreciation
    QDate DatumZarazeni;
    QDate DatumVyrazeni;  // null: not disposed
    int ZvyseniSazProc = 0;
    bool IsTax = true;
    int PocetDilu = 0;  // the number of years of method D
};

// A plan: the amount of each depreciation year, entry i belonging to the
// calendar year of the placing date + i. A refused plan has no amounts and
// its refusal says why; nothing may be written from it.
struct TPlanResult {
    std::vector<double> Amounts;
    dataset::TRefusal Refusal;
};

// The codes of a plan's refusals.
inline const QString kPlanNoRates = QStringLiteral("AssetPlanNoRates");
inline const QString kPlanZeroRate = QStringLiteral("AssetPlanZeroRate");
inline const QString kPlanZeroParts = QStringLiteral("AssetPlanZeroParts");
inline const QString kPlanTooLong = QStringLiteral("AssetPlanTooLong");
inline const QString kPlanZeroMonths = QStringLiteral("AssetPlanZeroMonths");

// The last guard of every plan loop: no plan runs longer. The longest group
// depreciates for 50 years; appreciation late in its life lengthens the plan
// by at most the period of the increased price, and a straight-line plan
// after appreciation by its increased rate; no real plan comes near.
inline constexpr int kMaxPlanYears = 200;

// The yearly plan. Amounts are rounded up to whole crowns (RoundUpEx) unless
// the year was applied or posted already (its sum stands as it is); the
// disposal year is halved before it is rounded; the last amount takes only
// what is left. Refused, with a Czech message naming the group and the
// date, when a year has no rate row ("Nenalezen záznam odpisových sazeb pro
// datum %s." with the placing date), when the rate or the coefficient a year
// uses is not above 0, when PocetDilu of method D is not above 0, and when
// the plan would outrun kMaxPlanYears.
TPlanResult CalcPlanOdpisu(const TPlanInput& input, TPlanData& data);

// year(date) + n − 1; GetRokDatumu: the year of a date, 0 for none.
int GetRokOdpisu(int n, const QDate& date);
int GetRokDatumu(const QDate& date);

// One row a plan writes.
struct TPlanRow {
    QDate Datum;
    double Castka = 0;
};

// The rows of a plan from the start date S: yearly one row on 31 December of
// year(S) + i; monthly with Spread the months of each year from S's month in
// the first year, to the month before it in the last, whole years between,
// each month RoundEx(P / k, hundredths); monthly without Spread twelve rows
// from S's month on, each RoundEx(P / 12, hundredths). A start in January
// leaves the last year of a spread plan no month: its amount goes into the
// last row written, so that the rows add up to the plan. SkipYear(year)
// tells a year that keeps its applied rows and gets none.
std::vector<TPlanRow> PlanRows(const std::vector<double>& amounts, const QDate& start, bool yearly, bool spread,
                               const std::function<bool(int year)>& skipYear);

// The leasing tax costs by calendar year from the placing date: the months
// of the first year at CelkoveNajemne / PocMesicuLeasingu a month, then
// twelve months a year, each RoundEx to hundredths, the last taking what is
// left. Refused when PocMesicuLeasingu is not above 0 or a yearly amount
// comes out 0 while costs remain.
TPlanResult CalcPlanDanNakladu(double celkoveNajemne, int pocMesicuLeasingu, const QDate& datumZarazeni);

}  // namespace pelorn::assets
