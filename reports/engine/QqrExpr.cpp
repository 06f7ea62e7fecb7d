#include "reports/engine/QqrExpr.h"

#include "reports/engine/QqrBuiltins.h"

#include "foundation/FDateUtils.h"
#include "platform/dataset/DisplayFormat.h"
#include "platform/dataset/FilterExpr.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"

#include <QSet>
#include <QVarLengthArray>

#include <bit>
#include <cmath>
#include <limits>
#include <mutex>
#include <stdexcept>

namespace pelorn::reports::qr {

using dataset::TFieldType;

// --- values ----------------------------------------------------------------------------------

TQrValue TQrValue::Integer(qint32 v)
{
    TQrValue r;
    r.Kind = TQrKind::Integer;
    r.Int = v;
    return r;
}

TQrValue TQrValue::Floating(double v)
{
    TQrValue r;
    r.Kind = TQrKind::Floating;
    r.Float = v;
    return r;
}

TQrValue TQrValue::String(const QString& v)
{
    TQrValue r;
    r.Kind = TQrKind::Text;
    r.Text = v;
    return r;
}

TQrValue TQrValue::Logical(bool v)
{
    TQrValue r;
    r.Kind = TQrKind::Logical;
    r.Bool = v;
    return r;
}

TQrValue TQrValue::Error(const QString& message)
{
    TQrValue r;
    r.Text = message;
    return r;
}

QString ErrorMark() { return QStringLiteral("#CHYBA"); }

QString DisplayText(const TQrValue& value, const QString& mask)
{
    switch (value.Kind) {
        case TQrKind::Integer:
            return mask.isEmpty() ? QString::number(value.Int) : dataset::FormatFloat(mask, value.Int);
        case TQrKind::Floating:
            return dataset::FormatFloat(mask, value.Float);
        case TQrKind::Text:
            return value.Text;
        case TQrKind::Logical:
            return value.Bool ? QStringLiteral("Ano") : QStringLiteral("Ne");
        case TQrKind::Error:
            return ErrorMark();
    }
    return {};
}

TQrValue FieldValue(const dataset::TField& field)
{
    switch (field.DataType()) {
        case TFieldType::ftSmallint:
        case TFieldType::ftInteger:
            return TQrValue::Integer(field.IsNull() ? 0 : field.AsInteger());
        case TFieldType::ftLargeint: {
            const qint64 v = field.IsNull() ? 0 : field.AsLargeInt();
            if (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max())
                return TQrValue::Integer(qint32(v));
            return TQrValue::Floating(double(v));
        }
        case TFieldType::ftFloat:
        case TFieldType::ftCurrency:
            return TQrValue::Floating(field.IsNull() ? 0.0 : field.AsFloat());
        case TFieldType::ftBoolean:
            return TQrValue::Logical(!field.IsNull() && field.AsBoolean());
        // The date from the calendar alone: a date made into a moment of the
        // local time would ask the system's time zone for every row.
        case TFieldType::ftDate:
            return TQrValue::String(field.IsNull() ? QString() : CzechDateText(field.AsDate()));
        case TFieldType::ftDateTime: {
            if (field.IsNull())
                return TQrValue::String(QString());
            const QDateTime dt = field.AsDateTime();
            QString text = CzechDateText(dt.date());
            if (dt.time() != QTime(0, 0))
                text += QLatin1Char(' ') + dataset::FormatDateTime(dataset::CzechFormat::longTimeFormat(), dt);
            return TQrValue::String(text);
        }
        case TFieldType::ftTime:
            return TQrValue::String(field.IsNull()
                                        ? QString()
                                        : dataset::FormatDateTime(dataset::CzechFormat::longTimeFormat(),
                                                                  QDateTime(QDate(1899, 12, 30), field.AsTime())));
        default:
            return TQrValue::String(field.AsString());
    }
}

// --- program-wide state ----------------------------------------------------------------------

namespace {

std::function<bool()>& PrintDateOption()
{
    static std::function<bool()> option;
    return option;
}
std::function<QString()>& CompanyName()
{
    static std::function<QString()> source;
    return source;
}
std::function<QDateTime()>& Clock()
{
    static std::function<QDateTime()> clock;
    return clock;
}

QString ShortDate(const QDate& d)
{
    return dataset::FormatDateTime(dataset::CzechFormat::shortDateFormat(), QDateTime(d, QTime(0, 0)));
}

}  // namespace

void SetPrintDateOption(std::function<bool()> option) { PrintDateOption() = std::move(option); }
void SetCompanyNameSource(std::function<QString()> source) { CompanyName() = std::move(source); }
void SetReportClock(std::function<QDateTime()> clock) { Clock() = std::move(clock); }
QDateTime ReportNow() { return Clock() ? Clock()() : QDateTime::currentDateTime(); }

// --- the registry and the engine's functions -----------------------------------------------------

namespace {

const QString kVendor = QStringLiteral("Pelorn");
const QString kProgramVendor = QStringLiteral("Trelvik software");

// A function of the common shape over a plain callable.
class PlainFunction : public TQrFunction {
public:
    PlainFunction(TQrPlainFunction f, std::vector<int> counts) : m_f(std::move(f)), m_counts(std::move(counts)) {}
    TQrValue Calculate(const std::vector<TQrValue>& args, TQrEvalContext& context) override
    {
        if (!m_counts.empty() && std::find(m_counts.begin(), m_counts.end(), int(args.size())) == m_counts.end())
            return TQrValue::Error();
        try {
            return m_f(args, context);
        } catch (...) {
            return TQrValue::Error();
        }
    }

private:
    TQrPlainFunction m_f;
    std::vector<int> m_counts;
};

// SUM: whole hundredths are summed as integers, so that amounts add up
// exactly; as soon as a value is not a whole number of hundredths the
// floating sum is taken.
class SumFunction : public TQrFunction {
public:
    bool IsAggregate() const override { return true; }
    void Aggregate(const std::vector<TQrValue>& args) override
    {
        if (args.size() != 1 || !args[0].IsNumber()) {
            m_error = true;
            return;
        }
        const double v = args[0].AsNumber();
        m_float += v;
        const double hundredths = v * 100.0;
        const double whole = std::round(hundredths);
        if (std::fabs(hundredths - whole) < 1e-6 && std::fabs(whole) < 9.0e15)
            m_cents += static_cast<qint64>(whole);
        else
            m_exact = false;
    }
    void Reset() override
    {
        m_cents = 0;
        m_float = 0;
        m_exact = true;
        m_error = false;
    }
    TQrValue Calculate(const std::vector<TQrValue>& args, TQrEvalContext&) override
    {
        if (m_error || args.size() != 1)
            return TQrValue::Error();
        return TQrValue::Floating(m_exact ? double(m_cents) / 100.0 : m_float);
    }

private:
    qint64 m_cents = 0;
    double m_float = 0;
    bool m_exact = true;
    bool m_error = false;
};

class CountFunction : public TQrFunction {
public:
    bool IsAggregate() const override { return true; }
    void Aggregate(const std::vector<TQrValue>&) override { ++m_count; }
    void Reset() override { m_count = 0; }
    TQrValue Calculate(const std::vector<TQrValue>&, TQrEvalContext&) override { return TQrValue::Integer(m_count); }

private:
    qint32 m_count = 0;
};

const QString kProgramCategory = QStringLiteral("Společné funkce programu");

TQrFunctionEntry Plain(const QString& name, const QString& description, const QString& signature, const QString& vendor,
                       TQrPlainFunction f, std::vector<int> counts = {}, TQrKind resultKind = TQrKind::Error)
{
    TQrFunctionEntry entry{name, description, signature, vendor,
                           [f = std::move(f), counts] { return std::make_unique<PlainFunction>(f, counts); }};
    entry.CategoryText = vendor == kVendor ? CategoryOfSignature(signature) : kProgramCategory;
    entry.ResultKind = resultKind;
    entry.ArgumentCounts = std::move(counts);
    return entry;
}

TQrValue DataSetEmptiness(const std::vector<TQrValue>& args, TQrEvalContext& context, bool wantEmpty)
{
    if (args[0].Kind != TQrKind::Text)
        return TQrValue::Error();
    dataset::TDataSet* ds = context.FindDataSet(args[0].Text.trimmed());
    if (!ds)
        return TQrValue::Error();
    const bool empty = !ds->Active() || ds->IsEmpty();
    return TQrValue::Logical(wantEmpty ? empty : !empty);
}

}  // namespace

TQrFunctionLibrary::TQrFunctionLibrary()
{
    // The engine's own functions first: they keep their names.
    Register(Plain(
        QStringLiteral("IF"),
        QStringLiteral("IF(<podmínka>, <hodnota1>, <hodnota2>)|Vrací hodnotu1, platí-li podmínka, jinak hodnotu2"),
        QStringLiteral("5BVV"), kVendor,
        [](const std::vector<TQrValue>& a, TQrEvalContext&) {
            if (a[0].Kind != TQrKind::Logical)
                return TQrValue::Error();
            return a[0].Bool ? a[1] : a[2];
        },
        {3}, TQrKind::Error));
    Register({QStringLiteral("SUM"),
              QStringLiteral("SUM(<X>)|Součet hodnot X za vytištěné záznamy"),
              QStringLiteral("3N"),
              kVendor,
              [] { return std::make_unique<SumFunction>(); },
              CategoryOfSignature(QStringLiteral("3")),
              TQrKind::Floating,
              {1}});
    Register({QStringLiteral("COUNT"), QStringLiteral("COUNT|Počet vytištěných záznamů"), QStringLiteral("3"), kVendor,
              [] { return std::make_unique<CountFunction>(); }, CategoryOfSignature(QStringLiteral("3")),
              TQrKind::Integer});
    Register(Plain(
        QStringLiteral("PAGENUMBER"), QStringLiteral("PAGENUMBER|Číslo stránky"), QStringLiteral("6"), kVendor,
        [](const std::vector<TQrValue>&, TQrEvalContext& c) { return TQrValue::Integer(c.PageNumber()); }, {},
        TQrKind::Integer));
    Register(Plain(
        QStringLiteral("PAGECOUNT"), QStringLiteral("PAGECOUNT|Počet stránek sestavy"), QStringLiteral("6"), kVendor,
        [](const std::vector<TQrValue>&, TQrEvalContext&) { return TQrValue::String(PageCountMark()); }, {},
        TQrKind::Text));
    Register(Plain(
        QStringLiteral("DATE"), QStringLiteral("DATE|Dnešní datum"), QStringLiteral("1"), kVendor,
        [](const std::vector<TQrValue>&, TQrEvalContext&) { return TQrValue::String(ShortDate(ReportNow().date())); },
        {}, TQrKind::Text));
    Register(Plain(
        QStringLiteral("TIME"), QStringLiteral("TIME|Čas"), QStringLiteral("1"), kVendor,
        [](const std::vector<TQrValue>&, TQrEvalContext&) {
            return TQrValue::String(dataset::FormatDateTime(dataset::CzechFormat::longTimeFormat(), ReportNow()));
        },
        {}, TQrKind::Text));
    RegisterEngineBuiltins(*this);
    // The program's functions that generated layouts call.
    Register(Plain(
        QStringLiteral("RepDatum"),
        QStringLiteral("RepDatum|Vrací dnešní datum v závislosti na nastavení parametru firmy."), QStringLiteral("7"),
        kProgramVendor,
        [](const std::vector<TQrValue>&, TQrEvalContext&) {
            const bool on = PrintDateOption() ? PrintDateOption()() : true;
            return TQrValue::String(on ? ShortDate(ReportNow().date()) : QStringLiteral(" "));
        },
        {}, TQrKind::Text));
    Register(Plain(
        QStringLiteral("IsEmpty"), QStringLiteral("IsEmpty('tabulka')|Vrací TRUE, pokud je 'tabulka' prázdná"),
        QStringLiteral("4S"), kProgramVendor,
        [](const std::vector<TQrValue>& a, TQrEvalContext& c) { return DataSetEmptiness(a, c, true); }, {1},
        TQrKind::Logical));
    Register(Plain(
        QStringLiteral("IsNotEmpty"), QStringLiteral("IsNotEmpty('tabulka')|Vrací TRUE, pokud je 'tabulka' neprázdná"),
        QStringLiteral("4S"), kProgramVendor,
        [](const std::vector<TQrValue>& a, TQrEvalContext& c) { return DataSetEmptiness(a, c, false); }, {1},
        TQrKind::Logical));
    Register(Plain(
        QStringLiteral("NastavenaFirma"), QStringLiteral("NastavenaFirma|Vrací název zpracovávané firmy"),
        QStringLiteral("7"), kProgramVendor,
        [](const std::vector<TQrValue>&, TQrEvalContext&) {
            return TQrValue::String(CompanyName() ? CompanyName()() : QString());
        },
        {}, TQrKind::Text));
}

TQrFunctionEntry EngineEntry(const QString& name, const QString& description, const QString& signature,
                             TQrPlainFunction function, std::vector<int> argumentCounts, TQrKind resultKind)
{
    return Plain(name, description, signature, kVendor, std::move(function), std::move(argumentCounts), resultKind);
}

QString CategoryOfSignature(const QString& signature)
{
    static const QString names[] = {QStringLiteral("Datum & čas"), QStringLiteral("Mat & trig"),
                                    QStringLiteral("Statistické"), QStringLiteral("Databáze"),
                                    QStringLiteral("Logické"),     QStringLiteral("Informační"),
                                    QStringLiteral("Jiné")};
    const int digit = signature.isEmpty() ? 0 : signature.at(0).digitValue();
    return digit >= 1 && digit <= 7 ? names[digit - 1] : QString();
}

TQrFunctionLibrary& TQrFunctionLibrary::Instance()
{
    static TQrFunctionLibrary library;
    return library;
}

bool TQrFunctionLibrary::Register(TQrFunctionEntry entry)
{
    if (Find(entry.Name))
        return false;
    m_entries.push_back(std::move(entry));
    return true;
}

const TQrFunctionEntry* TQrFunctionLibrary::Find(const QString& name) const
{
    for (const TQrFunctionEntry& e : m_entries)
        if (e.Name.compare(name, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

bool RegisterReportFunction(const QString& name, const QString& description, const QString& signature,
                            TQrPlainFunction function, std::vector<int> argumentCounts, TQrKind resultKind,
                            const QString& categoryText)
{
    TQrFunctionEntry entry =
        Plain(name, description, signature, kProgramVendor, std::move(function), std::move(argumentCounts));
    entry.ResultKind = resultKind;
    entry.CategoryText = categoryText;
    return TQrFunctionLibrary::Instance().Register(std::move(entry));
}

QString RunCacheKey(const QString& name, const std::vector<TQrValue>& args)
{
    QString key = name;
    for (const TQrValue& v : args) {
        key += QChar(0x1F);
        key += QChar(u'0' + int(v.Kind));
        switch (v.Kind) {
            case TQrKind::Integer:
                key += QString::number(v.Int);
                break;
            case TQrKind::Floating:
                // The value's bits: exact, and far cheaper than its shortest
                // decimal text (a row of a list builds many keys); both
                // zeros are one.
                key += QString::number(v.Float == 0 ? quint64(0) : std::bit_cast<quint64>(v.Float), 16);
                break;
            case TQrKind::Logical:
                key += v.Bool ? u'1' : u'0';
                break;
            case TQrKind::Text:
            case TQrKind::Error:
                key += v.Text;
                break;
        }
    }
    return key;
}

TQrPlainFunction CachedPerRun(const QString& name, TQrPlainFunction function)
{
    return [name, function = std::move(function)](const std::vector<TQrValue>& args, TQrEvalContext& context) {
        const QString key = RunCacheKey(name, args);
        QHash<QString, TQrValue>& cache = context.RunCache();
        if (const auto it = cache.constFind(key); it != cache.constEnd())
            return *it;
        TQrValue value = function(args, context);
        cache.insert(key, value);
        return value;
    };
}

// The text PAGECOUNT gives while pages are laid out; the finished layout
// puts the page count in its place.
QString PageCountMark() { return QStringLiteral("\uE000#\uE000"); }

// --- the tree --------------------------------------------------------------------------------

struct TQrExpression::Node {
    enum class Kind { Constant, Field, Negate, Not, Binary, Call, Unknown } Type = Kind::Constant;
    TQrValue Value;       // constant
    QString Left, Right;  // field: dataset and field; binary: operator in Left; call and unknown: name in Left
    std::vector<std::unique_ptr<Node>> Children;
    std::unique_ptr<TQrFunction> Function;
    bool Reported = false;
    // A call whose arguments are fields and constants, at least two of them
    // fields: the number of its argument list, shared by every call of the
    // same list (-1: the call reads its own), and the data sets its fields
    // are read from.
    int SharedList = -1;
    QStringList SharedDataSets;
};

namespace {

using Node = TQrExpression::Node;

struct Token {
    enum class Kind { End, Number, Text, Name, Op, LParen, RParen, Comma, Dot } Type = Kind::End;
    QString Text;
    double Number = 0;
    bool Whole = false;
};

// A text beyond the limits of one expression: the parser stops at once,
// before its recursion or the tree can grow with the input.
class LimitError : public std::runtime_error {
public:
    explicit LimitError(const QString& reason) : std::runtime_error("limit"), Reason(reason) {}
    QString Reason;
};

QString TooLongText() { return QStringLiteral("výraz je delší než %1 znaků").arg(kMaxExpressionLength); }

QString TooDeepText() { return QStringLiteral("výraz je vnořen hlouběji než %1 úrovní").arg(kMaxExpressionNesting); }

// The number of an argument list of fields and constants, by its text:
// the same fields of the same data sets, as written, and the same
// constants give the same number in every expression of the program.
int ArgumentListNumber(const QString& text)
{
    static std::mutex guard;
    static QHash<QString, int> numbers;
    const std::lock_guard lock(guard);
    const auto it = numbers.constFind(text);
    if (it != numbers.constEnd())
        return *it;
    const int number = int(numbers.size());
    numbers.insert(text, number);
    return number;
}

// Numbers the argument list of a call whose arguments are fields and
// constants, with at least two fields: the calls of one record with the
// same list read the fields once (Eval).
void ShareArguments(Node& call)
{
    QString text;
    QStringList dataSets;
    int fields = 0;
    for (const auto& child : call.Children) {
        if (child->Type == Node::Kind::Field) {
            text += QLatin1Char('F') + child->Left + QChar(0x1F) + child->Right + QChar(0x1E);
            if (!dataSets.contains(child->Left))
                dataSets << child->Left;
            ++fields;
        } else if (child->Type == Node::Kind::Constant) {
            text += QLatin1Char('C') + RunCacheKey(QString(), {child->Value}) + QChar(0x1E);
        } else {
            return;
        }
    }
    if (fields < 2)
        return;
    call.SharedList = ArgumentListNumber(text);
    call.SharedDataSets = dataSets;
}

class Parser {
public:
    explicit Parser(const QString& text) : m_s(text)
    {
        if (m_s.size() > kMaxExpressionLength)
            throw LimitError(TooLongText());
        Advance();
    }

    std::unique_ptr<Node> Parse()
    {
        auto n = Or();
        if (m_t.Type != Token::Kind::End)
            throw std::runtime_error("unexpected");
        return n;
    }

private:
    // One level of nesting (parentheses, a sign, NOT, a function's
    // arguments) while it is parsed; the parser's recursion grows only here.
    class Nest {
    public:
        explicit Nest(int& depth) : m_depth(depth)
        {
            if (m_depth >= kMaxExpressionNesting)
                throw LimitError(TooDeepText());
            ++m_depth;
        }
        ~Nest() { --m_depth; }
        Nest(const Nest&) = delete;
        Nest& operator=(const Nest&) = delete;

    private:
        int& m_depth;
    };

    void Advance()
    {
        while (m_p < m_s.size() && m_s[m_p].isSpace())
            ++m_p;
        m_t = Token();
        if (m_p >= m_s.size())
            return;
        const QChar c = m_s[m_p];
        if (c.isDigit()) {
            const int start = m_p;
            while (m_p < m_s.size() && m_s[m_p].isDigit())
                ++m_p;
            bool whole = true;
            if (m_p + 1 < m_s.size() && m_s[m_p] == QLatin1Char('.') && m_s[m_p + 1].isDigit()) {
                whole = false;
                ++m_p;
                while (m_p < m_s.size() && m_s[m_p].isDigit())
                    ++m_p;
            }
            m_t.Type = Token::Kind::Number;
            m_t.Number = m_s.mid(start, m_p - start).toDouble();
            m_t.Whole = whole && m_t.Number <= std::numeric_limits<qint32>::max();
            return;
        }
        if (c == QLatin1Char('\'')) {
            QString text;
            ++m_p;
            for (;;) {
                if (m_p >= m_s.size())
                    throw std::runtime_error("unterminated");
                if (m_s[m_p] == QLatin1Char('\'')) {
                    if (m_p + 1 < m_s.size() && m_s[m_p + 1] == QLatin1Char('\'')) {
                        text += QLatin1Char('\'');
                        m_p += 2;
                        continue;
                    }
                    ++m_p;
                    break;
                }
                text += m_s[m_p++];
            }
            m_t.Type = Token::Kind::Text;
            m_t.Text = text;
            return;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            const int start = m_p;
            while (m_p < m_s.size() && (m_s[m_p].isLetterOrNumber() || m_s[m_p] == QLatin1Char('_')))
                ++m_p;
            m_t.Type = Token::Kind::Name;
            m_t.Text = m_s.mid(start, m_p - start);
            return;
        }
        ++m_p;
        switch (c.unicode()) {
            case '(':
                m_t.Type = Token::Kind::LParen;
                return;
            case ')':
                m_t.Type = Token::Kind::RParen;
                return;
            case ',':
                m_t.Type = Token::Kind::Comma;
                return;
            case '.':
                m_t.Type = Token::Kind::Dot;
                return;
            case '+':
            case '-':
            case '*':
            case '/':
            case '=':
                m_t.Type = Token::Kind::Op;
                m_t.Text = c;
                return;
            case '<':
            case '>':
                m_t.Type = Token::Kind::Op;
                m_t.Text = c;
                if (m_p < m_s.size() &&
                    (m_s[m_p] == QLatin1Char('=') || (c == QLatin1Char('<') && m_s[m_p] == QLatin1Char('>'))))
                    m_t.Text += m_s[m_p++];
                return;
            default:
                throw std::runtime_error("character");
        }
    }

    bool IsKeyword(const char* word) const
    {
        return m_t.Type == Token::Kind::Name && m_t.Text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    static std::unique_ptr<Node> Binary(const QString& op, std::unique_ptr<Node> a, std::unique_ptr<Node> b)
    {
        auto n = std::make_unique<Node>();
        n->Type = Node::Kind::Binary;
        n->Left = op;
        n->Children.push_back(std::move(a));
        n->Children.push_back(std::move(b));
        return n;
    }

    std::unique_ptr<Node> Or()
    {
        auto n = And();
        while (IsKeyword("OR")) {
            Advance();
            n = Binary(QStringLiteral("OR"), std::move(n), And());
        }
        return n;
    }
    std::unique_ptr<Node> And()
    {
        auto n = NotTerm();
        while (IsKeyword("AND")) {
            Advance();
            n = Binary(QStringLiteral("AND"), std::move(n), NotTerm());
        }
        return n;
    }
    std::unique_ptr<Node> NotTerm()
    {
        if (IsKeyword("NOT")) {
            const Nest nest(m_depth);
            Advance();
            auto n = std::make_unique<Node>();
            n->Type = Node::Kind::Not;
            n->Children.push_back(NotTerm());
            return n;
        }
        return Comparison();
    }
    std::unique_ptr<Node> Comparison()
    {
        auto n = Additive();
        if (m_t.Type == Token::Kind::Op && (m_t.Text == QLatin1String("=") || m_t.Text.startsWith(QLatin1Char('<')) ||
                                            m_t.Text.startsWith(QLatin1Char('>')))) {
            const QString op = m_t.Text;
            Advance();
            n = Binary(op, std::move(n), Additive());
        }
        return n;
    }
    std::unique_ptr<Node> Additive()
    {
        auto n = Multiplicative();
        while (m_t.Type == Token::Kind::Op && (m_t.Text == QLatin1String("+") || m_t.Text == QLatin1String("-"))) {
            const QString op = m_t.Text;
            Advance();
            n = Binary(op, std::move(n), Multiplicative());
        }
        return n;
    }
    std::unique_ptr<Node> Multiplicative()
    {
        auto n = Unary();
        while (m_t.Type == Token::Kind::Op && (m_t.Text == QLatin1String("*") || m_t.Text == QLatin1String("/"))) {
            const QString op = m_t.Text;
            Advance();
            n = Binary(op, std::move(n), Unary());
        }
        return n;
    }
    std::unique_ptr<Node> Unary()
    {
        if (m_t.Type == Token::Kind::Op && m_t.Text == QLatin1String("-")) {
            const Nest nest(m_depth);
            Advance();
            auto n = std::make_unique<Node>();
            n->Type = Node::Kind::Negate;
            n->Children.push_back(Unary());
            return n;
        }
        if (m_t.Type == Token::Kind::Op && m_t.Text == QLatin1String("+")) {
            const Nest nest(m_depth);
            Advance();
            return Unary();
        }
        return Primary();
    }
    std::unique_ptr<Node> Primary()
    {
        auto n = std::make_unique<Node>();
        switch (m_t.Type) {
            case Token::Kind::Number:
                n->Value = m_t.Whole ? TQrValue::Integer(qint32(m_t.Number)) : TQrValue::Floating(m_t.Number);
                Advance();
                return n;
            case Token::Kind::Text:
                n->Value = TQrValue::String(m_t.Text);
                Advance();
                return n;
            case Token::Kind::LParen: {
                const Nest nest(m_depth);
                Advance();
                auto inner = Or();
                Expect(Token::Kind::RParen);
                return inner;
            }
            case Token::Kind::Name: {
                const QString name = m_t.Text;
                Advance();
                if (m_t.Type == Token::Kind::Dot) {
                    Advance();
                    if (m_t.Type != Token::Kind::Name)
                        throw std::runtime_error("field");
                    n->Type = Node::Kind::Field;
                    n->Left = name;
                    n->Right = m_t.Text;
                    Advance();
                    return n;
                }
                n->Left = name;
                if (m_t.Type == Token::Kind::LParen) {
                    const Nest nest(m_depth);
                    Advance();
                    if (m_t.Type != Token::Kind::RParen) {
                        n->Children.push_back(Or());
                        while (m_t.Type == Token::Kind::Comma) {
                            Advance();
                            n->Children.push_back(Or());
                        }
                    }
                    Expect(Token::Kind::RParen);
                }
                if (const TQrFunctionEntry* e = TQrFunctionLibrary::Instance().Find(name)) {
                    n->Type = Node::Kind::Call;
                    n->Function = e->Create();
                    ShareArguments(*n);
                } else {
                    n->Type = Node::Kind::Unknown;
                }
                return n;
            }
            default:
                throw std::runtime_error("operand");
        }
    }
    void Expect(Token::Kind kind)
    {
        if (m_t.Type != kind)
            throw std::runtime_error("expected");
        Advance();
    }

    QString m_s;
    int m_p = 0;
    Token m_t;
    int m_depth = 0;
};

bool NearlyEqual(double a, double b) { return std::fabs(a - b) <= 1e-9 * std::max({1.0, std::fabs(a), std::fabs(b)}); }

TQrValue Arithmetic(const QString& op, const TQrValue& a, const TQrValue& b)
{
    if (a.IsError() || b.IsError())
        return TQrValue::Error();
    if (op == QLatin1String("+") && (a.Kind == TQrKind::Text || b.Kind == TQrKind::Text))
        return TQrValue::String(DisplayText(a) + DisplayText(b));
    if (!a.IsNumber() || !b.IsNumber())
        return TQrValue::Error();
    if (a.Kind == TQrKind::Integer && b.Kind == TQrKind::Integer && op != QLatin1String("/")) {
        qint64 r = 0;
        if (op == QLatin1String("+"))
            r = qint64(a.Int) + b.Int;
        else if (op == QLatin1String("-"))
            r = qint64(a.Int) - b.Int;
        else
            r = qint64(a.Int) * b.Int;
        if (r >= std::numeric_limits<qint32>::min() && r <= std::numeric_limits<qint32>::max())
            return TQrValue::Integer(qint32(r));
        return TQrValue::Floating(double(r));
    }
    const double x = a.AsNumber(), y = b.AsNumber();
    if (op == QLatin1String("+"))
        return TQrValue::Floating(x + y);
    if (op == QLatin1String("-"))
        return TQrValue::Floating(x - y);
    if (op == QLatin1String("*"))
        return TQrValue::Floating(x * y);
    if (y == 0)
        return TQrValue::Error();
    return TQrValue::Floating(x / y);
}

TQrValue Compare(const QString& op, const TQrValue& a, const TQrValue& b)
{
    if (a.IsError() || b.IsError())
        return TQrValue::Error();
    int c = 0;
    if (a.IsNumber() && b.IsNumber()) {
        const double x = a.AsNumber(), y = b.AsNumber();
        c = NearlyEqual(x, y) ? 0 : (x < y ? -1 : 1);
    } else if (a.Kind == TQrKind::Text && b.Kind == TQrKind::Text) {
        c = dataset::CzechCompare(a.Text, b.Text, false);
    } else if (a.Kind == TQrKind::Logical && b.Kind == TQrKind::Logical) {
        c = int(a.Bool) - int(b.Bool);
    } else {
        return TQrValue::Error();
    }
    if (op == QLatin1String("="))
        return TQrValue::Logical(c == 0);
    if (op == QLatin1String("<>"))
        return TQrValue::Logical(c != 0);
    if (op == QLatin1String("<"))
        return TQrValue::Logical(c < 0);
    if (op == QLatin1String(">"))
        return TQrValue::Logical(c > 0);
    if (op == QLatin1String("<="))
        return TQrValue::Logical(c <= 0);
    return TQrValue::Logical(c >= 0);
}

TQrValue Eval(Node& n, TQrEvalContext& ctx);

std::vector<TQrValue> Arguments(Node& n, TQrEvalContext& ctx)
{
    std::vector<TQrValue> args;
    args.reserve(n.Children.size());
    for (auto& child : n.Children)
        args.push_back(Eval(*child, ctx));
    return args;
}

// The row each data set of a shared argument list stands at now; false
// when one of them is on no record that RowEpoch names (then the call
// reads its own arguments).
using TRows = QVarLengthArray<std::pair<const dataset::TDataSet*, quint64>, 4>;
bool RowsOf(const Node& call, TQrEvalContext& ctx, TRows& rows)
{
    rows.clear();
    for (const QString& name : call.SharedDataSets) {
        const dataset::TDataSet* ds = ctx.FindDataSet(name);
        const quint64 epoch = ds ? ds->RowEpoch() : 0;
        if (epoch == 0)
            return false;
        rows.append({ds, epoch});
    }
    return true;
}

bool SameRows(const TRows& rows, const TQrSharedArguments& kept)
{
    return kept.Values && std::equal(rows.begin(), rows.end(), kept.Rows.begin(), kept.Rows.end());
}

// The arguments of a call of a shared list: those the calls before read
// while every data set of the list stood on the same record, else read now
// and kept for the calls that follow. Only fields and constants are
// shared, and a field reads nothing but its record's value, so a call gets
// exactly the values it would read itself.
std::shared_ptr<const std::vector<TQrValue>> SharedArguments(Node& call, TQrEvalContext& ctx)
{
    TRows rows;
    const bool onRecords = RowsOf(call, ctx, rows);
    if (onRecords) {
        const TQrSharedArguments& kept = ctx.SharedArguments(call.SharedList);
        if (SameRows(rows, kept))
            return kept.Values;
    }
    auto values = std::make_shared<const std::vector<TQrValue>>(Arguments(call, ctx));
    TRows after;
    if (onRecords && RowsOf(call, ctx, after) && after == rows) {
        TQrSharedArguments& kept = ctx.SharedArguments(call.SharedList);
        kept.Rows.assign(rows.begin(), rows.end());
        kept.Values = values;
    }
    return values;
}

TQrValue Eval(Node& n, TQrEvalContext& ctx)
{
    switch (n.Type) {
        case Node::Kind::Constant:
            return n.Value;
        case Node::Kind::Field: {
            dataset::TDataSet* ds = ctx.FindDataSet(n.Left);
            dataset::TField* f = ds && ds->Active() ? ds->FindField(n.Right) : nullptr;
            if (!f)
                return TQrValue::Error();
            return FieldValue(*f);
        }
        case Node::Kind::Negate: {
            const TQrValue v = Eval(*n.Children[0], ctx);
            if (v.Kind == TQrKind::Integer && v.Int != std::numeric_limits<qint32>::min())
                return TQrValue::Integer(-v.Int);
            if (v.IsNumber())
                return TQrValue::Floating(-v.AsNumber());
            return TQrValue::Error();
        }
        case Node::Kind::Not: {
            const TQrValue v = Eval(*n.Children[0], ctx);
            return v.Kind == TQrKind::Logical ? TQrValue::Logical(!v.Bool) : TQrValue::Error();
        }
        case Node::Kind::Binary: {
            const TQrValue a = Eval(*n.Children[0], ctx);
            const TQrValue b = Eval(*n.Children[1], ctx);
            if (n.Left == QLatin1String("AND") || n.Left == QLatin1String("OR")) {
                if (a.Kind != TQrKind::Logical || b.Kind != TQrKind::Logical)
                    return TQrValue::Error();
                return TQrValue::Logical(n.Left == QLatin1String("AND") ? (a.Bool && b.Bool) : (a.Bool || b.Bool));
            }
            if (n.Left.size() == 1 && QStringLiteral("+-*/").contains(n.Left))
                return Arithmetic(n.Left, a, b);
            return Compare(n.Left, a, b);
        }
        case Node::Kind::Call: {
            TQrValue r;
            try {
                if (n.SharedList >= 0)
                    r = n.Function->Calculate(*SharedArguments(n, ctx), ctx);
                else
                    r = n.Function->Calculate(Arguments(n, ctx), ctx);
            } catch (...) {
                r = TQrValue::Error();
            }
            if (r.Kind == TQrKind::Text && r.Text.size() > kMaxTextResult)
                r.Text.truncate(kMaxTextResult);
            return r;
        }
        case Node::Kind::Unknown:
            if (!n.Reported) {
                n.Reported = true;
                ctx.UnknownFunction(n.Left);
            }
            return TQrValue::Error();
    }
    return TQrValue::Error();
}

void AggregateNode(Node& n, TQrEvalContext& ctx)
{
    if (n.Type == Node::Kind::Call && n.Function->IsAggregate()) {
        n.Function->Aggregate(Arguments(n, ctx));
        return;
    }
    for (auto& child : n.Children)
        AggregateNode(*child, ctx);
}

void ResetNode(Node& n)
{
    if (n.Type == Node::Kind::Call)
        n.Function->Reset();
    for (auto& child : n.Children)
        ResetNode(*child);
}

bool HasAggregate(const Node& n)
{
    if (n.Type == Node::Kind::Call && n.Function->IsAggregate())
        return true;
    for (const auto& child : n.Children)
        if (HasAggregate(*child))
            return true;
    return false;
}

void Names(const Node& n, QStringList& out)
{
    if (n.Type == Node::Kind::Call || n.Type == Node::Kind::Unknown)
        out << n.Left.toUpper();
    for (const auto& child : n.Children)
        Names(*child, out);
}

}  // namespace

TQrExpression::TQrExpression() = default;
TQrExpression::~TQrExpression() = default;
TQrExpression::TQrExpression(TQrExpression&&) noexcept = default;
TQrExpression& TQrExpression::operator=(TQrExpression&&) noexcept = default;

TQrExpression TQrExpression::Parse(const QString& text)
{
    TQrExpression e;
    try {
        e.m_root = Parser(text).Parse();
    } catch (const LimitError& limit) {
        // The text itself may be megabytes: the message names the limit.
        e.m_root.reset();
        e.m_error = QStringLiteral("Chybný výraz: %1.").arg(limit.Reason);
    } catch (const std::exception&) {
        e.m_root.reset();
        e.m_error = QStringLiteral("Chybný výraz: %1").arg(text);
    }
    return e;
}

QString ExpressionLimitError(const QString& text)
{
    try {
        Parser(text).Parse();
    } catch (const LimitError& limit) {
        return limit.Reason;
    } catch (const std::exception&) {
        // Any other fault of the text is the parser's error when it is laid out.
    }
    return {};
}

bool TQrExpression::Valid() const { return m_root != nullptr; }

const QString& TQrExpression::ParseError() const { return m_error; }

TQrValue TQrExpression::Evaluate(TQrEvalContext& context)
{
    return m_root ? Eval(*m_root, context) : TQrValue::Error(m_error);
}

void TQrExpression::Aggregate(TQrEvalContext& context)
{
    if (m_root)
        AggregateNode(*m_root, context);
}

void TQrExpression::Reset()
{
    if (m_root)
        ResetNode(*m_root);
}

bool TQrExpression::HasAggregates() const { return m_root && HasAggregate(*m_root); }

QStringList TQrExpression::FunctionNames() const
{
    QStringList out;
    if (m_root)
        Names(*m_root, out);
    return out;
}

}  // namespace pelorn::reports::qr
