#include "QRepFunctions.h"
#include "QqrArguments.h"

#include "payroll/data/DataModM.h"
#include "payroll/data/QMFormulasDb.h"
#include "payroll/data/QMLookups.h"
#include "reports/engine/QqrExpr.h"

#include <memory>
#include <stdexcept>
#include <unordered_map>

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

// The same argument: of one kind and one value.
bool SameValue(const TQrValue& a, const TQrValue& b)
{
    if (a.Kind != b.Kind)
        return false;
    switch (a.Kind) {
        case TQrKind::Integer:
            return a.Int == b.Int;
        case TQrKind::Floating:
            return a.Float == b.Float;
        case TQrKind::Logical:
            return a.Bool == b.Bool;
        case TQrKind::Text:
        case TQrKind::Error:
            return a.Text == b.Text;
    }
    return false;
}

bool SameArguments(const TArgs& a, const TArgs& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!SameValue(a[i], b[i]))
            return false;
    return true;
}

// A row's arguments as the key of the run's memo: equal when SameArguments
// holds, and hashed once by the same parts (both zeros one number), so that
// no text is built for a row and a growing memo hashes no row again.
struct TArgsKey {
    TArgs Args;
    size_t Hash = 0;

    explicit TArgsKey(const TArgs& args) : Args(args)
    {
        QtPrivate::QHashCombine combine;
        for (const TQrValue& v : Args) {
            Hash = combine(Hash, int(v.Kind));
            switch (v.Kind) {
                case TQrKind::Integer:
                    Hash = combine(Hash, v.Int);
                    break;
                case TQrKind::Floating:
                    Hash = combine(Hash, v.Float == 0 ? 0.0 : v.Float);
                    break;
                case TQrKind::Logical:
                    Hash = combine(Hash, v.Bool);
                    break;
                case TQrKind::Text:
                case TQrKind::Error:
                    Hash = combine(Hash, v.Text);
                    break;
            }
        }
    }
    bool operator==(const TArgsKey& other) const { return Hash == other.Hash && SameArguments(Args, other.Args); }
};

struct TArgsKeyHash {
    size_t operator()(const TArgsKey& key) const { return key.Hash; }
};

// What a run keeps of the rows it computed: every row's outputs by its
// arguments, the row the last call asked for (the twenty functions of a
// row are called one after another with the same arguments), and the
// small-organisation flag, read once.
struct TRunMemo {
    std::unordered_map<TArgsKey, TNemDavkyVystup, TArgsKeyHash> Rows;
    TArgs LastArgs;
    TNemDavkyVystup Last;
    bool HasLast = false;
    int MalaOrg = -1;  // unknown until read
};

TRunMemo& Memo(TQrEvalContext& context)
{
    std::shared_ptr<void>& state = context.RunState(u"CalcNemDav"_s);
    if (!state)
        state = std::make_shared<TRunMemo>();
    return *static_cast<TRunMemo*>(state.get());
}

// The row's computation by the payroll, the arguments checked as the
// functions take them.
TNemDavkyVystup Compute(const TArgs& a, TRunMemo& memo)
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
    if (memo.MalaOrg < 0)
        memo.MalaOrg = payroll::GetMalaOrg(company) ? 1 : 0;
    return payroll::ComputeNemocenskeDavky(company, memo.MalaOrg == 1, prac, v);
}

// The function's output: of the row the last call asked for, of a row the
// run computed before, or of the row computed now and kept for the run. A
// row whose arguments cannot be read raises and keeps nothing.
TQrValue Output(const TFunction& function, const TArgs& a, TQrEvalContext& context)
{
    TRunMemo& memo = Memo(context);
    if (!memo.HasLast || !SameArguments(a, memo.LastArgs)) {
        TArgsKey key(a);
        auto it = memo.Rows.find(key);
        if (it == memo.Rows.end())
            it = memo.Rows.emplace(std::move(key), Compute(a, memo)).first;
        memo.Last = it->second;
        memo.LastArgs = a;
        memo.HasLast = true;
    }
    return TQrValue::Floating(FigureOf(memo.Last, function.Figure, function.Band));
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
