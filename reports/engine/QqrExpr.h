#pragma once

#include <QDateTime>
#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace pelorn::dataset {
class TDataSet;
class TField;
}  // namespace pelorn::dataset

// The expressions of report templates and the function registry.
//
// One language: field references "dataset.field"; numbers; texts in
// apostrophes (an apostrophe doubled inside); + - * / with + joining
// texts; comparisons = <> < > <= >= (texts in the Czech order); AND, OR,
// NOT; parentheses; function calls by name without regard to case, with
// or without an empty argument list. An expression is parsed once into a
// tree and evaluated per record. A function that fails gives the error
// result; an unknown function name gives it too and is reported once to
// the context, so that a template naming functions that come later still
// prints.
namespace pelorn::reports::qr {

// The kinds of values, in the engine's order.
enum class TQrKind { Integer, Floating, Text, Logical, Error };

struct TQrValue {
    TQrKind Kind = TQrKind::Error;
    qint32 Int = 0;
    double Float = 0;
    QString Text;  // the text, or the message of an error
    bool Bool = false;

    static TQrValue Integer(qint32 v);
    static TQrValue Floating(double v);
    static TQrValue String(const QString& v);
    static TQrValue Logical(bool v);
    static TQrValue Error(const QString& message = {});
    bool IsError() const { return Kind == TQrKind::Error; }
    bool IsNumber() const { return Kind == TQrKind::Integer || Kind == TQrKind::Floating; }
    double AsNumber() const { return Kind == TQrKind::Integer ? double(Int) : Float; }
};

// Text results of functions are cut to this many characters.
inline constexpr int kMaxTextResult = 255;
// What an error result prints as: never taken for a value.
QString ErrorMark();

// A value as a template prints it: numbers with the mask (FormatFloat,
// Czech notation; without a mask the general format), logical "Ano"/"Ne",
// an error as ErrorMark().
QString DisplayText(const TQrValue& value, const QString& mask = {});

// A field's value as the engine hands it on: texts as text; whole numbers
// as integer; floats and currency as floating; Booleans as logical; dates
// and date-times as text "d.m.yyyy" (the time added when not midnight),
// whatever the locale; a NULL number as 0.
TQrValue FieldValue(const dataset::TField& field);

// The arguments of a call as the last record read them, kept for the
// other calls of the same argument list (see TQrEvalContext::
// SharedArguments): the data sets the fields are read from, each with the
// RowEpoch it stood at, and the values read.
struct TQrSharedArguments {
    std::vector<std::pair<const dataset::TDataSet*, quint64>> Rows;
    std::shared_ptr<const std::vector<TQrValue>> Values;
};

// What expressions reach while they are evaluated.
class TQrEvalContext {
public:
    virtual ~TQrEvalContext() = default;
    // The dataset of a name (case-insensitive), null when there is none.
    virtual dataset::TDataSet* FindDataSet(const QString& name) = 0;
    virtual int PageNumber() const { return 1; }
    // Called once per run and name for a function that is not registered.
    virtual void UnknownFunction(const QString& name) { (void)name; }
    // Called when a function refuses what a template asks of it (READINI
    // of a file other than the report INIs): the call gives the error
    // result and the message is listed.
    virtual void FunctionRefused(const QString& name, const QString& message)
    {
        (void)name;
        (void)message;
    }
    // RESETEXPR: starts the aggregates of the template's expression
    // component of the name (case-insensitive) again; false when the run
    // has no expression component of that name.
    virtual bool ResetExpression(const QString& componentName)
    {
        (void)componentName;
        return false;
    }
    // The run's variables of SETVAR and GETVAR by upper-cased name: they
    // live as long as the context, one run.
    std::map<QString, TQrValue>& Variables() { return m_variables; }
    // Values of lookups kept for the run by function and arguments
    // (CachedPerRun): the data do not change while a report is made.
    QHash<QString, TQrValue>& RunCache() { return m_runCache; }
    // A function unit's own state for the run beside the RunCache (a memo
    // of a richer shape), under the unit's key; empty until the unit sets
    // it, gone with the context.
    std::shared_ptr<void>& RunState(const QString& unit) { return m_runState[unit]; }
    // The engine's store of argument lists read for one record: a row of a
    // template often calls several functions with the same fields (the
    // sickness benefits: twenty functions of fourteen fields), and those
    // fields are read once while their data sets stay on that record. By
    // the number the parser gave the list; the engine's own.
    TQrSharedArguments& SharedArguments(int list)
    {
        if (list >= int(m_sharedArguments.size()))
            m_sharedArguments.resize(size_t(list) + 1);
        return m_sharedArguments[size_t(list)];
    }

private:
    std::map<QString, TQrValue> m_variables;
    QHash<QString, TQrValue> m_runCache;
    QHash<QString, std::shared_ptr<void>> m_runState;
    std::vector<TQrSharedArguments> m_sharedArguments;
};

// One occurrence of a function in an expression. Aggregate runs in the
// aggregation step (once per printed record of the band's master dataset),
// Calculate gives the value, Reset starts again. Calculate gets the
// arguments already evaluated with their kinds.
class TQrFunction {
public:
    virtual ~TQrFunction() = default;
    virtual bool IsAggregate() const { return false; }
    virtual void Aggregate(const std::vector<TQrValue>& args) { (void)args; }
    virtual void Reset() {}
    virtual TQrValue Calculate(const std::vector<TQrValue>& args, TQrEvalContext& context) = 0;
};

// A registry entry: the name templates call, "syntax|explanation", the
// signature (category digit and one letter N, S, B, V or D per argument),
// the vendor, how an occurrence is made, the category text the function
// list groups it under ("Společné funkce programu", …), the kind of
// result it declares (Error where it declares none) and the counts of
// arguments it takes (empty: it takes none and ignores any given).
struct TQrFunctionEntry {
    QString Name;
    QString Description;
    QString Signature;
    QString Vendor;
    std::function<std::unique_ptr<TQrFunction>()> Create;
    QString CategoryText = {};
    TQrKind ResultKind = TQrKind::Error;
    std::vector<int> ArgumentCounts = {};
};

// The one function registry. The engine's own functions are registered
// when it is first used; a second registration of a name (without regard
// to case) is skipped and the first keeps its name.
class TQrFunctionLibrary {
public:
    static TQrFunctionLibrary& Instance();
    // False when the name was already taken.
    bool Register(TQrFunctionEntry entry);
    const TQrFunctionEntry* Find(const QString& name) const;
    const std::vector<TQrFunctionEntry>& Entries() const { return m_entries; }

private:
    TQrFunctionLibrary();
    std::vector<TQrFunctionEntry> m_entries;
};

// RegisterReportFunction with a plain function of the common shape: the
// result is an error unless the count of arguments is one of the allowed
// ones, and any exception while computing also gives the error result.
using TQrPlainFunction = std::function<TQrValue(const std::vector<TQrValue>& args, TQrEvalContext& context)>;
bool RegisterReportFunction(const QString& name, const QString& description, const QString& signature,
                            TQrPlainFunction function, std::vector<int> argumentCounts = {},
                            TQrKind resultKind = TQrKind::Error, const QString& categoryText = {});

// A lookup that rows of a template call thousands of times, its values kept
// in the context's RunCache by name and arguments: each distinct call reads
// the data once a run. A call that raises keeps nothing.
TQrPlainFunction CachedPerRun(const QString& name, TQrPlainFunction function);
// The key a call's value is kept under in the RunCache: the name and each
// argument with its kind.
QString RunCacheKey(const QString& name, const std::vector<TQrValue>& args);

// The state the program functions of the engine read: whether the main
// window's PrintDate option is on, and the open company's name. The
// windows and the company switch install them; without them the date
// prints and the company's name is empty.
void SetPrintDateOption(std::function<bool()> option);
void SetCompanyNameSource(std::function<QString()> source);
// The text PAGECOUNT gives while pages are laid out; the finished layout
// puts the page count in its place.
QString PageCountMark();

// Today's date for DATE, TIME and RepDatum (tests fix it).
void SetReportClock(std::function<QDateTime()> clock);
QDateTime ReportNow();

// The limits of one expression: its length in characters, and how deep
// parentheses, signs, NOT and function arguments nest in it. The parser
// refuses a text beyond them before it recurses or builds any further, so
// that no template can exhaust the stack of the layout; within them the
// tree stays shallow enough to be evaluated and freed by recursion.
inline constexpr int kMaxExpressionLength = 4096;
inline constexpr int kMaxExpressionNesting = 64;
// The parser's reason when the text is beyond the limits ("výraz je delší
// než 4096 znaků", "výraz je vnořen hlouběji než 64 úrovní"); empty when it
// is within them, whether or not it parses.
QString ExpressionLimitError(const QString& text);

// A parsed expression. Each parse makes its own function occurrences, so
// two expressions with SUM keep their own sums.
class TQrExpression {
public:
    TQrExpression();
    ~TQrExpression();
    TQrExpression(TQrExpression&&) noexcept;
    TQrExpression& operator=(TQrExpression&&) noexcept;

    // Never raises: a text that does not parse gives an expression whose
    // value is the error result with the parser's message ("Chybný výraz: "
    // and the text, or the reason of ExpressionLimitError and a full stop).
    static TQrExpression Parse(const QString& text);
    bool Valid() const;
    const QString& ParseError() const;

    TQrValue Evaluate(TQrEvalContext& context);
    // The aggregation step of every aggregate in the expression (their
    // arguments evaluated now).
    void Aggregate(TQrEvalContext& context);
    void Reset();
    bool HasAggregates() const;
    // The names of the functions it calls, upper-cased.
    QStringList FunctionNames() const;

    struct Node;

private:
    std::unique_ptr<Node> m_root;
    QString m_error;
};

}  // namespace pelorn::reports::qr
