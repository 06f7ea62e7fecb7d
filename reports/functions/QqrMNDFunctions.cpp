#include "QRepFunctions.h"
#include "QqrArguments.h"

#include "payroll/data/DataModM.h"
#include "payroll/data/QMFormulasDb.h"
#include "payroll/data/QMLookups.h"
#include "reports/engine/QqrExpr.h"

#include <stdexcept>

// The sickness benefits of an absence row, one function per figure and
// band: the days, the rate, the reduced daily base, the daily benefit and
// the amount. Every function takes the same fourteen arguments and returns
// its output of the payroll's one computation of the row, so that a
// printout and the payroll's windows never disagree. The first argument is
// the first day of the incapacity: its year chooses the rules (up to 2007
// three bands, from 2008 four), and an empty one gives zeros. A row of a
// report calls all twenty functions with the same arguments: the first call
// computes the row and keeps every output for the run.
namespace pelorn::reports::functions {

namespace qqrmnd {

using namespace Qt::Literals::StringLiterals;
using fnargs::TArgs;
using payroll::TNemDavkyVstup;
using payroll::TNemDavkyVystup;
using qr::TQrEvalContext;
using qr::TQrKind;
using qr::TQrValue;

const QString kCategoryMzdy = u"Funkce mezd"_s;
const QString kSyntax =
    u"(<ZacNep>, <APrac>, <ASkladba>, <ATypSkladby>, <ASazba>, <ADatumOd>, <ADatumDo>, <APrumDav>, <AHodZacN>, "
    u"<AHodKonN>, <ADnyMinMes>, <AOCRDny>, <AUprZv>, <AUprSn>)"_s;
// Texts at 1 to 4, 6 and 7; numbers elsewhere.
const QString kSignature = u"7SSSSNSSNNNNNNN"_s;
constexpr int kArgumentCount = 14;

// The figure of a band a function returns.
enum class TFigure { Dav, Dny, Sazba, VymZak, NDCas };

struct TFunction {
    const char16_t* Name;
    const char16_t* Explanation;
    TFigure Figure;
    int Band;  // 0 to 3
};

const TFunction kFunctions[] = {
    {u"CalcNemDavDav1", u"Nemocenské dávky: dávka 1", TFigure::Dav, 0},
    {u"CalcNemDavDav2", u"Nemocenské dávky: dávka 2", TFigure::Dav, 1},
    {u"CalcNemDavDav3", u"Nemocenské dávky: dávka 3", TFigure::Dav, 2},
    {u"CalcNemDavDav4", u"Nemocenské dávky: dávka 4", TFigure::Dav, 3},
    {u"CalcNemDavDny1", u"Nemocenské dávky: počet dnů 1", TFigure::Dny, 0},
    {u"CalcNemDavDny2", u"Nemocenské dávky: počet dnů 2", TFigure::Dny, 1},
    {u"CalcNemDavDny3", u"Nemocenské dávky: počet dnů 3", TFigure::Dny, 2},
    {u"CalcNemDavDny4", u"Nemocenské dávky: počet dnů 4", TFigure::Dny, 3},
    {u"CalcNemDavSazba1", u"Nemocenské dávky: sazba 1", TFigure::Sazba, 0},
    {u"CalcNemDavSazba2", u"Nemocenské dávky: sazba 2", TFigure::Sazba, 1},
    {u"CalcNemDavSazba3", u"Nemocenské dávky: sazba 3", TFigure::Sazba, 2},
    {u"CalcNemDavSazba4", u"Nemocenské dávky: sazba 4", TFigure::Sazba, 3},
    {u"CalcNemDavVymZak1", u"Nemocenské dávky: vyměřovací základ 1", TFigure::VymZak, 0},
    {u"CalcNemDavVymZak2", u"Nemocenské dávky: vyměřovací základ 2", TFigure::VymZak, 1},
    {u"CalcNemDavVymZak3", u"Nemocenské dávky: vyměřovací základ 3", TFigure::VymZak, 2},
    {u"CalcNemDavVymZak4", u"Nemocenské dávky: vyměřovací základ 4", TFigure::VymZak, 3},
    {u"CalcNemDavNDCas1", u"Nemocenské dávky: částka 1", TFigure::NDCas, 0},
    {u"CalcNemDavNDCas2", u"Nemocenské dávky: částka 2", TFigure::NDCas, 1},
    {u"CalcNemDavNDCas3", u"Nemocenské dávky: částka 3", TFigure::NDCas, 2},
    {u"CalcNemDavNDCas4", u"Nemocenské dávky: částka 4", TFigure::NDCas, 3},
};

double FigureOf(const TNemDavkyVystup& v, TFigure figure, int band)
{
    switch (figure) {
        case TFigure::Dav:
            return v.Dav[band];
        case TFigure::Dny:
            return v.Dny[band];
        case TFigure::Sazba:
            return v.Sazba[band];
        case TFigure::VymZak:
            return v.VymZak[band];
        case TFigure::NDCas:
            return v.Celkem[band];
    }
    return 0;
}

// The company's payroll tables; raises while no company is open.
db::Database& PayrollDb()
{
    if (!payroll::dmM)
        throw std::runtime_error("payroll data module missing");
    return payroll::dmM->SharedDb();
}

// Whether the organisation pays no benefits, read once a run.
bool MalaOrg(db::Database& company, TQrEvalContext& context)
{
    static const QString key = u"CalcNemDav"_s + QChar(0x1E) + u"MalaOrg"_s;
    QHash<QString, TQrValue>& cache = context.RunCache();
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return it->Bool;
    const bool malaOrg = payroll::GetMalaOrg(company);
    cache.insert(key, TQrValue::Logical(malaOrg));
    return malaOrg;
}

// The row's computation by the payroll, the arguments checked as the
// functions take them.
TNemDavkyVystup Compute(const TArgs& a, TQrEvalContext& context)
{
    TNemDavkyVstup v;
    v.ZacNep = fnargs::Date(a, 0);
    const QString prac = fnargs::Text(a, 1);
    fnargs::Text(a, 2);  // the component's code: checked, not used
    v.TypSkladby = fnargs::Text(a, 3);
    v.Sazba = fnargs::Number(a, 4);
    v.DatumOd = fnargs::Date(a, 5);
    v.DatumDo = fnargs::Date(a, 6);
    v.PrumDav = fnargs::Number(a, 7);
    v.HodZac = fnargs::Number(a, 8);
    v.HodKon = fnargs::Number(a, 9);
    v.DnyMinMes = fnargs::Number(a, 10);
    v.DnyOCR = fnargs::Number(a, 11);
    v.UprZv = fnargs::Number(a, 12);
    v.UprSn = fnargs::Number(a, 13);
    if (!v.ZacNep.isValid())
        return {};
    db::Database& company = PayrollDb();
    return payroll::ComputeNemocenskeDavky(company, MalaOrg(company, context), prac, v);
}

// The function's output: the run's kept outputs of the row, or the row
// computed once and every output kept.
// A figure's mark behind the row's key: one character of its own.
QChar FigureMark(const TFunction& function) { return QChar(u'A' + int(&function - kFunctions)); }

TQrValue Output(const TFunction& function, const TArgs& a, TQrEvalContext& context)
{
    QString key = qr::RunCacheKey(u"CalcNemDav"_s, a) + QChar(0x1E);
    const qsizetype mark = key.size();
    key += FigureMark(function);
    QHash<QString, TQrValue>& cache = context.RunCache();
    if (const auto it = cache.constFind(key); it != cache.constEnd())
        return *it;
    const TNemDavkyVystup computed = Compute(a, context);
    for (const TFunction& f : kFunctions) {
        key[mark] = FigureMark(f);
        cache.insert(key, TQrValue::Floating(FigureOf(computed, f.Figure, f.Band)));
    }
    return TQrValue::Floating(FigureOf(computed, function.Figure, function.Band));
}

void Register()
{
    for (const TFunction& f : kFunctions) {
        const QString name = QString::fromUtf16(f.Name);
        qr::RegisterReportFunction(
            name, name + kSyntax + u'|' + QString::fromUtf16(f.Explanation), kSignature,
            [&f](const TArgs& a, TQrEvalContext& context) { return Output(f, a, context); }, {kArgumentCount},
            TQrKind::Floating, kCategoryMzdy);
    }
}

}  // namespace qqrmnd

void RegisterQqrMNDFunctions() { qqrmnd::Register(); }

}  // namespace pelorn::reports::functions
