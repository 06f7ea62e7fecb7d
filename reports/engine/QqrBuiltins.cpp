/*
 * Supplies the functions that report expressions can call: totals over printed records, work with
 * texts, numbers, logic and dates, and access to the run's datasets, variables and two INI files.
 * RegisterEngineBuiltins is the way in from outside and ties a name, a signature and a help text
 * to an implementation. Plain functions receive evaluated arguments and the run's context, read
 * the arguments through the small readers at the top, and hand dates to one another as Czech text.
 * The aggregates and COUNTER instead keep state in objects made by a factory, which Reset must
 * clear before a new group of records. Values shared between expressions live in the context's
 * Variables().
 */
#include "reports/engine/QqrBuiltins.h"

#include "data/QDbFirma.h"
#include "data/QReportsIni.h"
#include "foundation/FDateUtils.h"
#include "foundation/FExIniFiles.h"
#include "platform/dataset/DisplayFormat.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TQuery.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace pelorn::reports::qr {

using namespace Qt::StringLiterals;

namespace {

using TArgs = std::vector<TQrValue>;

// A reader that cannot take the argument it is given raises; the entry
// turns that into the error result.
struct EWrongArgument : std::runtime_error {
    EWrongArgument() : std::runtime_error("argument") {}
};

// Returns a reference into the argument list, so it is valid only as long as that list is. The
// index is not checked: a function may read only as many arguments as its registered signature has
// letters. Numbers are not converted to text here; STR does that.
const QString& TextArg(const TArgs& a, size_t i)
{
    if (a[i].Kind != TQrKind::Text)
        throw EWrongArgument();
    return a[i].Text;
}

// Accepts integer and floating values alike and widens them to double. A text that looks like a
// number is still refused; STRTOINT and STRTONUM convert one.
double NumberArg(const TArgs& a, size_t i)
{
    if (!a[i].IsNumber())
        throw EWrongArgument();
    return a[i].AsNumber();
}

// A whole number: an integer, or a floating value without a fraction.
int WholeArg(const TArgs& a, size_t i)
{
    const double v = NumberArg(a, i);
    // The range is tested on the double, before the cast, because casting a value that int cannot
    // hold is undefined. 3.0 gives 3, while 2.5, 3000000000, an infinity and a NaN (which never
    // equals itself) raise.
    if (std::trunc(v) != v || v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
        throw EWrongArgument();
    return int(v);
}

// A date as the engine hands it over: the Czech text "d.m.yyyy", a time
// may follow. A number is no date.
QDate DateArg(const TArgs& a, size_t i)
{
    // The time part is dropped here, so the callers work on whole days.
    const QDate d = StrToDateTime(TextArg(a, i).trimmed()).date();
    if (!d.isValid())
        throw EWrongArgument();
    return d;
}

// Dates go back as the same kind of text DateArg reads, which lets date functions be nested, as in
// EXTRACTDAY(CALCDATE(...)).
TQrValue DateValue(const QDate& d) { return TQrValue::String(CzechDateText(d)); }

// A number as integer when it is whole and fits, as floating otherwise.
TQrValue NumberValue(double v)
{
    // Both limits belong to the integer range: 2147483647 stays an integer, 2147483648 becomes
    // floating. The test also keeps infinities and NaN away from the cast.
    if (std::trunc(v) == v && v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max())
        return TQrValue::Integer(qint32(v));
    return TQrValue::Floating(v);
}

// --- aggregates --------------------------------------------------------------------------------

// MIN, MAX and AVERAGE over the printed records, reset as SUM is; a value
// that is no number makes the result an error, no record gives 0.
class ExtremeFunction : public TQrFunction {
public:
    enum class Kind { Min, Max, Average };
    explicit ExtremeFunction(Kind kind) : m_kind(kind) {}
    bool IsAggregate() const override { return true; }
    void Aggregate(const TArgs& args) override
    {
        // One bad value marks the whole group: the flag stays set, whatever good values follow,
        // until Reset.
        if (args.size() != 1 || !args[0].IsNumber()) {
            m_error = true;
            return;
        }
        const double v = args[0].AsNumber();
        // The first value seeds both extremes. Without this the initial 0 would win as the minimum
        // of 5 and 8, or as the maximum of -5 and -8.
        if (m_count == 0)
            m_min = m_max = v;
        m_min = std::min(m_min, v);
        m_max = std::max(m_max, v);
        m_sum += v;
        ++m_count;
    }
    // Has to clear the error flag along with the totals, or a bad value in one group would spoil
    // the following ones. A count of 0 also makes the next value seed the extremes again.
    void Reset() override
    {
        m_min = m_max = m_sum = 0;
        m_count = 0;
        m_error = false;
    }
    // Reads only what Aggregate collected; the argument's present value is not added, so repeated
    // calls give the same result. After 2, 4 and 9 the three kinds give 2, 9 and 5, as floating
    // values even for integer input.
    TQrValue Calculate(const TArgs& args, TQrEvalContext&) override
    {
        if (m_error || args.size() != 1)
            return TQrValue::Error();
        switch (m_kind) {
            case Kind::Min:
                return TQrValue::Floating(m_min);
            case Kind::Max:
                return TQrValue::Floating(m_max);
            case Kind::Average:
                // The test for a zero count avoids a division by zero when nothing has been
                // collected.
                return TQrValue::Floating(m_count ? m_sum / m_count : 0.0);
        }
        return TQrValue::Error();
    }

private:
    Kind m_kind;
    double m_min = 0, m_max = 0, m_sum = 0;
    qint32 m_count = 0;
    bool m_error = false;
};

// COUNTER: the number of times this occurrence was printed since the last
// reset, counting the present one (1, 2, 3 … down a detail band).
class CounterFunction : public TQrFunction {
public:
    void Reset() override { m_count = 0; }
    // The counting happens in the evaluation itself, not in Aggregate, so a second evaluation for
    // the same record would advance the number once more.
    TQrValue Calculate(const TArgs&, TQrEvalContext&) override { return TQrValue::Integer(++m_count); }

private:
    qint32 m_count = 0;
};

// --- texts ---------------------------------------------------------------------------------------

TQrValue Str(const TArgs& a, TQrEvalContext&)
{
    // Returns the error value itself, so a message it carries is kept instead of being turned into
    // ordinary text.
    if (a[0].IsError())
        return a[0];
    return TQrValue::String(DisplayText(a[0]));
}

TQrValue Pretty(const TArgs& a, TQrEvalContext&)
{
    // The whole text is lowered first, so capitals further on are lost too: "nOVÁ PRAHA" becomes
    // "Nová praha".
    const QString t = TextArg(a, 0).toLower();
    return TQrValue::String(t.isEmpty() ? t : t.left(1).toUpper() + t.mid(1));
}

// COPY(text, from, count): from the 1-based position; before the first
// character counts as the first.
TQrValue Copy(const TArgs& a, TQrEvalContext&)
{
    const QString& t = TextArg(a, 0);
    // Only the start is moved, the count is not shortened: COPY("abcdef", 0, 3) gives "abc".
    const int from = std::max(1, WholeArg(a, 1));
    const int count = WholeArg(a, 2);
    if (count <= 0 || from > t.size())
        return TQrValue::String(QString());
    // A count that runs past the end takes what is there: COPY("abcdef", 5, 10) gives "ef".
    return TQrValue::String(t.mid(from - 1, count));
}

// Shared by PADLEFT, PADRIGHT and PADLEFTZERO. With left set the text is right-justified, so the
// fill goes in front of it.
TQrValue Pad(const TArgs& a, bool left, QChar fill)
{
    QString t;
    // Only zero filling takes a number, and it drops the fraction: 7.9 on a width of 3 gives
    // "007". With blanks a number falls through to TextArg and raises.
    if (a[0].IsNumber() && fill == u'0')
        t = QString::number(qint64(std::trunc(a[0].AsNumber())));
    else
        t = TextArg(a, 0);
    // The width comes from the report's expression, so it is capped to keep one call from building
    // a huge text.
    const int width = std::min(WholeArg(a, 1), kMaxTextResult);
    // A text that already fills the width is returned whole, never cut; a zero or negative width
    // therefore changes nothing.
    if (t.size() >= width)
        return TQrValue::String(t);
    return TQrValue::String(left ? t.rightJustified(width, fill) : t.leftJustified(width, fill));
}

// INSERTSTR(text, inserted, position): the inserted text before the
// 1-based position; beyond the end it is appended.
TQrValue InsertStr(const TArgs& a, TQrEvalContext&)
{
    // A copy, because insert below changes the text in place and the arguments are constant.
    QString t = TextArg(a, 0);
    const QString& inserted = TextArg(a, 1);
    // The upper bound is one past the last character, which is where appending happens: "abc" with
    // position 10 gives 4, so the insertion is at index 3. A position below 1 inserts at the
    // front.
    const int at = std::clamp(WholeArg(a, 2), 1, int(t.size()) + 1);
    return TQrValue::String(t.insert(at - 1, inserted));
}

// STRETCHSTR(text, count): the text spaced out, count blanks between each
// two of its characters.
TQrValue StretchStr(const TArgs& a, TQrEvalContext&)
{
    const QString& t = TextArg(a, 0);
    const int count = WholeArg(a, 1);
    if (count < 0)
        return TQrValue::Error();
    // Both the gap and the loop are held by kMaxTextResult. The loop checks the length before it
    // adds, so the result can pass the limit by at most one gap and one character. "abc" with 2
    // gives "a  b  c".
    const QString gap(std::min(count, kMaxTextResult), u' ');
    QString stretched;
    for (qsizetype i = 0; i < t.size() && stretched.size() <= kMaxTextResult; ++i) {
        if (i > 0)
            stretched += gap;
        stretched += t.at(i);
    }
    return TQrValue::String(stretched);
}

TQrValue Chr(const TArgs& a, TQrEvalContext&)
{
    const int code = WholeArg(a, 0);
    // The range is checked before the cast to char16_t, which would silently cut larger codes.
    // Surrogates are refused because one alone is half of a pair and no character.
    if (code < 1 || code > 0xFFFF || QChar::isSurrogate(char16_t(code)))
        return TQrValue::Error();
    return TQrValue::String(QString(QChar(char16_t(code))));
}

// MEMOLINE(text, line): the 1-based line of a text of several lines; an
// empty text beyond the last.
TQrValue MemoLine(const TArgs& a, TQrEvalContext&)
{
    // Carriage returns go first, so "a\r\nb" splits into "a" and "b" with nothing left at the line
    // ends. The text is copied because remove changes it. An empty text still yields one empty
    // line, and a trailing line feed adds an empty last one.
    const QStringList lines = QString(TextArg(a, 0)).remove(u'\r').split(u'\n');
    const int line = WholeArg(a, 1);
    if (line < 1)
        return TQrValue::Error();
    return TQrValue::String(line <= lines.size() ? lines.at(line - 1) : QString());
}

// --- numbers -------------------------------------------------------------------------------------

TQrValue IntPart(const TArgs& a, TQrEvalContext&) { return NumberValue(std::trunc(NumberArg(a, 0))); }

// The sign stays with the fraction: -2.75 gives -0.75. INT cuts toward zero in the same way, so
// the two parts add up to the number.
TQrValue FracPart(const TArgs& a, TQrEvalContext&)
{
    const double v = NumberArg(a, 0);
    return TQrValue::Floating(v - std::trunc(v));
}

TQrValue Abs(const TArgs& a, TQrEvalContext&)
{
    // An integer stays an integer, except the smallest one: -2147483648 has no positive
    // counterpart in 32 bits, so it takes the floating path below.
    if (a[0].Kind == TQrKind::Integer && a[0].Int != std::numeric_limits<qint32>::min())
        return TQrValue::Integer(std::abs(a[0].Int));
    return TQrValue::Floating(std::fabs(NumberArg(a, 0)));
}

TQrValue Sqrt(const TArgs& a, TQrEvalContext&)
{
    const double v = NumberArg(a, 0);
    // Ends in an error value instead of letting the NaN of std::sqrt reach later calculations.
    if (v < 0)
        return TQrValue::Error();
    return TQrValue::Floating(std::sqrt(v));
}

// DIV(a, b): the whole quotient, cut toward zero.
TQrValue Div(const TArgs& a, TQrEvalContext&)
{
    const double x = NumberArg(a, 0), y = NumberArg(a, 1);
    // Tested before the division, which in floating point would give an infinity or NaN rather
    // than fail. Otherwise -7 and 2 give -3, not -4.
    if (y == 0)
        return TQrValue::Error();
    return NumberValue(std::trunc(x / y));
}

// The mask is the first argument and the number the second, the order in which FormatFloat takes
// them.
TQrValue FormatNumeric(const TArgs& a, TQrEvalContext&)
{
    return TQrValue::String(dataset::FormatFloat(TextArg(a, 0), NumberArg(a, 1)));
}

TQrValue Currency(const TArgs& a, TQrEvalContext&)
{
    // The comma and point are mask symbols, not the characters printed: 1234.5 comes out as "1
    // 234,50 Kč".
    return TQrValue::String(dataset::FormatFloat(u"#,##0.00 \"Kč\""_s, NumberArg(a, 0)));
}

TQrValue StrToInt(const TArgs& a, TQrEvalContext&)
{
    bool ok = false;
    // The text must be a whole number in full and fit 32 bits. An empty text, "12,5" or
    // "3000000000" clears ok and gives an error, not 0.
    const qint32 v = TextArg(a, 0).trimmed().toInt(&ok);
    return ok ? TQrValue::Integer(v) : TQrValue::Error();
}

TQrValue StrToNum(const TArgs& a, TQrEvalContext&)
{
    // An empty optional means the text is no number; it becomes an error so that it cannot be
    // mistaken for a real 0.
    const std::optional<double> v = dataset::ParseFloatText(TextArg(a, 0));
    return v ? TQrValue::Floating(*v) : TQrValue::Error();
}

// --- logic ---------------------------------------------------------------------------------------

TQrValue TypeOf(const TArgs& a, TQrEvalContext&)
{
    switch (a[0].Kind) {
        case TQrKind::Integer:
            return TQrValue::String(u"Celé číslo"_s);
        case TQrKind::Floating:
            return TQrValue::String(u"Číslo"_s);
        case TQrKind::Text:
            return TQrValue::String(u"Text"_s);
        case TQrKind::Logical:
            return TQrValue::String(u"Logická hodnota"_s);
        case TQrKind::Error:
            return TQrValue::String(u"Chyba"_s);
    }
    return TQrValue::Error();
}

// ISNULL: an empty value. The engine hands an empty field over as an empty
// text, an empty number as 0, so only a text can be empty.
TQrValue IsNull(const TArgs& a, TQrEvalContext&)
{
    if (a[0].IsError())
        return a[0];
    // A text of blanks alone counts as empty because of the trimming. Numbers, 0 included, and
    // logical values give FALSE.
    return TQrValue::Logical(a[0].Kind == TQrKind::Text && a[0].Text.trimmed().isEmpty());
}

// --- dates ---------------------------------------------------------------------------------------

TQrValue DateDiff(const TArgs& a, TQrEvalContext&)
{
    // Counts from the first date to the second: 1.1.2024 to 31.1.2024 gives 30, and the reverse
    // order gives -30. Times of day play no part.
    return TQrValue::Integer(qint32(DateArg(a, 0).daysTo(DateArg(a, 1))));
}

TQrValue CalcDate(const TArgs& a, TQrEvalContext&)
{
    // The shifts are passed on as days, months, years, the order of the registered signature. A
    // time after the date is lost, since DateArg returns the day only.
    const QDate d = IncDate(DateArg(a, 0), WholeArg(a, 1), WholeArg(a, 2), WholeArg(a, 3));
    if (!d.isValid())
        return TQrValue::Error();
    return DateValue(d);
}

// CALCTIME(time, seconds, minutes, hours): a time of day "h:mm:ss" (or
// "h:mm") moved and taken round midnight; a date with or without its time
// moves its date too and keeps the date form, the time left out at
// midnight. Counted in whole seconds on the calendar, free of any clock
// change.
TQrValue CalcTime(const TArgs& a, TQrEvalContext&)
{
    const QString text = TextArg(a, 0).trimmed();
    // Widened to 64 bits before multiplying, because hours times 3600 could overflow an int.
    // Negative shifts move back in time.
    const qint64 shift = qint64(WholeArg(a, 1)) + 60 * qint64(WholeArg(a, 2)) + 3600 * qint64(WholeArg(a, 3));
    constexpr qint64 kDay = 24 * 3600;
    // The formatter takes a date with a time, so the 1 January 2000 is only a carrier and is not
    // printed. The seconds passed in must lie between 0 and 86399.
    const auto timeText = [](qint64 seconds) {
        return dataset::FormatDateTime(dataset::CzechFormat::longTimeFormat(),
                                       QDateTime(QDate(2000, 1, 1), QTime(0, 0).addSecs(int(seconds))));
    };
    QTime time;
    // The bare time is tried first; only a text that is not one is read as a date below.
    if (TryStrToTime(text, time)) {
        // The remainder of a negative number is negative in C++, hence the added day and the
        // second remainder. 0:10:00 moved by -1 hour is 600 - 3600 = -3000, which becomes 83400,
        // that is 23:10:00. Fractions of a second are dropped.
        const qint64 seconds = ((time.msecsSinceStartOfDay() / 1000 + shift) % kDay + kDay) % kDay;
        return TQrValue::String(timeText(seconds));
    }
    QDateTime moment;
    if (!TryStrToDateTime(text, moment) || !moment.date().isValid())
        throw EWrongArgument();
    // Puts the moment on one line of seconds counted from Julian day 0, so a shift over midnight,
    // a month or a year needs no special case.
    const qint64 total = moment.date().toJulianDay() * kDay + moment.time().msecsSinceStartOfDay() / 1000 + shift;
    // Integer division cuts toward zero, but a negative total needs rounding down, so that the
    // seconds left over stay between 0 and 86399. For -1 the day is -1 and the rest 86399.
    const qint64 day = total >= 0 ? total / kDay : (total - kDay + 1) / kDay;
    const qint64 seconds = total - day * kDay;
    const QDate date = QDate::fromJulianDay(day);
    if (!date.isValid())
        return TQrValue::Error();
    QString result = CzechDateText(date);
    // 31.12.2024 23:30:00 moved by 45 minutes leaves 900 seconds of the next day, giving 1.1.2025
    // 0:15:00. A result exactly at midnight is the date alone.
    if (seconds != 0)
        result += u' ' + timeText(seconds);
    return TQrValue::String(result);
}

TQrValue ReformatDate(const TArgs& a, TQrEvalContext&)
{
    // The time is set to midnight whatever the argument held, so a format asking for hours would
    // show none of it.
    return TQrValue::String(dataset::FormatDateTime(TextArg(a, 1), QDateTime(DateArg(a, 0), QTime(0, 0))));
}

// Serves DAYSTRING and MONTHSTRING, which differ only in the format passed: one element that
// prints a full name.
TQrValue DateName(const TArgs& a, const QString& format)
{
    return TQrValue::String(dataset::FormatDateTime(format, QDateTime(DateArg(a, 0), QTime(0, 0))));
}

// --- the run's datasets ----------------------------------------------------------------------------

dataset::TDataSet& DataSetArg(const TArgs& a, size_t i, TQrEvalContext& c)
{
    // The lookup goes through the run's context, so the reports name a dataset by text. An unknown
    // name raises, which lets the callers use the reference without a test.
    dataset::TDataSet* ds = c.FindDataSet(TextArg(a, i).trimmed());
    if (!ds)
        throw EWrongArgument();
    return *ds;
}

TQrValue RecordCount(const TArgs& a, TQrEvalContext& c)
{
    dataset::TDataSet& ds = DataSetArg(a, 0, c);
    // A closed dataset counts as 0 records and is not asked for its count.
    return TQrValue::Integer(ds.Active() ? ds.RecordCount() : 0);
}

TQrValue AtEof(const TArgs& a, TQrEvalContext& c)
{
    dataset::TDataSet& ds = DataSetArg(a, 0, c);
    // A closed or empty dataset counts as being at its end. The order matters: Eof is asked only
    // of an open dataset that has records.
    return TQrValue::Logical(!ds.Active() || ds.IsEmpty() || ds.Eof());
}

// FIELDLEN('dataset.field'): the declared length of a text field (0 for
// fields of other kinds).
TQrValue FieldLen(const TArgs& a, TQrEvalContext& c)
{
    const QString name = TextArg(a, 0).trimmed();
    const int dot = name.indexOf(u'.');
    // Covers both a missing dot (-1) and a dot in first place (0), which would leave the dataset
    // name empty. The first dot splits, so any later one belongs to the field name.
    if (dot <= 0)
        return TQrValue::Error();
    dataset::TDataSet* ds = c.FindDataSet(name.left(dot));
    // An unknown dataset leaves the field null as well, so the single test below handles both
    // cases.
    dataset::TField* f = ds ? ds->FindField(name.mid(dot + 1)) : nullptr;
    if (!f)
        return TQrValue::Error();
    return TQrValue::Integer(f->Size());
}

// Brings a parameter's value into the kinds expressions know, with dates in the same text form as
// the date functions use.
TQrValue FromVariant(const QVariant& v)
{
    switch (v.typeId()) {
        case QMetaType::Int:
        case QMetaType::Short:
        case QMetaType::UShort:
            // These types fit 32 bits without loss. The wider ones below go through NumberValue,
            // which picks integer or floating by the value.
            return TQrValue::Integer(v.toInt());
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float:
            return NumberValue(v.toDouble());
        case QMetaType::Bool:
            return TQrValue::Logical(v.toBool());
        case QMetaType::QDate:
            return DateValue(v.toDate());
        case QMetaType::QDateTime: {
            const QDateTime dt = v.toDateTime();
            QString text = CzechDateText(dt.date());
            // Midnight is left out, as CALCTIME does, so a plain date stays a plain date.
            if (dt.time() != QTime(0, 0))
                text += u' ' + dataset::FormatDateTime(dataset::CzechFormat::longTimeFormat(), dt);
            return TQrValue::String(text);
        }
        default:
            return TQrValue::String(v.isNull() ? QString() : v.toString());
    }
}

// QUERYPARAM('dataset', 'parameter'): the value a parameter of one of the
// run's queries holds.
TQrValue QueryParam(const TArgs& a, TQrEvalContext& c)
{
    // Only a query has parameters; for another kind of dataset the cast gives null and the result
    // is an error.
    auto* query = dynamic_cast<dataset::TQuery*>(&DataSetArg(a, 0, c));
    if (!query)
        return TQrValue::Error();
    const QString name = TextArg(a, 1).trimmed();
    // Names are compared without regard to case, and the first match wins.
    for (int i = 0; i < query->ParamCount(); ++i)
        if (query->Params(i).Name().compare(name, Qt::CaseInsensitive) == 0)
            return FromVariant(query->Params(i).Value());
    return TQrValue::Error();
}

// --- run-local variables ---------------------------------------------------------------------------

QString VariableName(const TArgs& a)
{
    // The one place that shapes variable names. SETVAR, GETVAR, VAR, VAREXISTS and DELETEVAR all
    // go through it, so ' total ' and 'TOTAL' mean the same variable; a new function on variables
    // must use it too.
    const QString name = TextArg(a, 0).trimmed().toUpper();
    if (name.isEmpty())
        throw EWrongArgument();
    return name;
}

TQrValue SetVar(const TArgs& a, TQrEvalContext& c)
{
    // An earlier value of the same name is replaced, whatever its kind. The value is also the
    // result, so the expression that stores it can print it or calculate with it.
    c.Variables()[VariableName(a)] = a[1];
    return a[1];
}

TQrValue GetVar(const TArgs& a, TQrEvalContext& c)
{
    // Uses find, not the index operator, which would create the missing variable and make
    // VAREXISTS report it from then on.
    const auto it = c.Variables().find(VariableName(a));
    return it == c.Variables().end() ? TQrValue::Error() : it->second;
}

// RESETEXPR('component'): the named expression component of the template
// starts its aggregates again; an empty text, so that it prints nothing.
TQrValue ResetExpr(const TArgs& a, TQrEvalContext& c)
{
    const QString name = TextArg(a, 0).trimmed();
    // The empty name is rejected before the context is asked. A false answer from ResetExpression
    // becomes an error value, so a mistyped component name does not pass unnoticed.
    if (name.isEmpty() || !c.ResetExpression(name))
        return TQrValue::Error();
    return TQrValue::String(QString());
}

// --- the report INI files --------------------------------------------------------------------------

// READINI(file, section, key, default) reads only the two report INIs, named
// without a folder: the user's "Reports.Ini" (the remembered answers) and
// the instance's "Sestavy.ini". Any other file is refused.
TQrValue ReadIni(const TArgs& a, TQrEvalContext& c)
{
    // The text given is only compared with the two names; the path that is opened comes from the
    // data functions. A name with a folder in front matches neither.
    const QString file = TextArg(a, 0).trimmed();
    QString path;
    if (file.compare(u"Reports.Ini"_s, Qt::CaseInsensitive) == 0)
        path = data::ReportsIniFileName();
    else if (file.compare(u"Sestavy.ini"_s, Qt::CaseInsensitive) == 0)
        path = data::SestavyIniFileName();
    if (path.isEmpty()) {
        const QString message = u"READINI čte jen soubory Reports.Ini a Sestavy.ini, ne \"%1\"."_s.arg(file);
        // The refusal is reported to the run as well as returned, with the same message in both
        // places. An empty path from the data functions ends here too.
        c.FunctionRefused(u"READINI"_s, message);
        return TQrValue::Error(message);
    }
    // A file that does not exist yet is no error: the caller's default is the answer, just as for
    // a missing key.
    if (!QFileInfo::exists(path))
        return TQrValue::String(TextArg(a, 3));
    const TExIniFile ini(path);
    return TQrValue::String(ini.ReadString(TextArg(a, 1), TextArg(a, 2), TextArg(a, 3)));
}

}  // namespace

// Adds the functions to the library given. In a signature the first character is the category and
// each letter after it is one argument: S a text, N a number, V any value. The letters must agree
// with the readers the implementation uses.
void RegisterEngineBuiltins(TQrFunctionLibrary& library)
{
    using K = TQrKind;
    // Registers a function without state of its own. The argument count is the signature's length
    // less the category character: "7SNN" gives 3, and "5" gives 0 for a constant such as TRUE.
    const auto add = [&](const char16_t* name, const char16_t* signature, const char16_t* description,
                         TQrPlainFunction f, K kind) {
        const QString s = QString::fromUtf16(signature);
        library.Register(EngineEntry(QString::fromUtf16(name), QString::fromUtf16(description), s, std::move(f),
                                     {int(s.size()) - 1}, kind));
    };
    // Registers a factory rather than a function, because each use needs its own totals; a shared
    // object would mix the records of different expressions. The kind is captured by value, since
    // the factory is called after this function has returned.
    const auto aggregate = [&](const char16_t* name, const char16_t* description, ExtremeFunction::Kind kind) {
        library.Register({QString::fromUtf16(name),
                          QString::fromUtf16(description),
                          u"3N"_s,
                          u"Pelorn"_s,
                          [kind] { return std::make_unique<ExtremeFunction>(kind); },
                          CategoryOfSignature(u"3"_s),
                          K::Floating,
                          {1}});
    };

    aggregate(u"MIN", u"MIN(<X>)|Nejmenší z hodnot X za vytištěné záznamy", ExtremeFunction::Kind::Min);
    aggregate(u"MAX", u"MAX(<X>)|Největší z hodnot X za vytištěné záznamy", ExtremeFunction::Kind::Max);
    aggregate(u"AVERAGE", u"AVERAGE(<X>)|Průměr hodnot X za vytištěné záznamy", ExtremeFunction::Kind::Average);

    add(u"STR", u"7V", u"STR(<X>)|Hodnota jako text (čísla s desetinnou čárkou, logické Ano/Ne)", Str, K::Text);
    add(
        u"UPPER", u"7S", u"UPPER(<S>)|Text velkými písmeny",
        [](const TArgs& a, TQrEvalContext&) { return TQrValue::String(TextArg(a, 0).toUpper()); }, K::Text);
    add(
        u"LOWER", u"7S", u"LOWER(<S>)|Text malými písmeny",
        [](const TArgs& a, TQrEvalContext&) { return TQrValue::String(TextArg(a, 0).toLower()); }, K::Text);
    add(u"PRETTY", u"7S", u"PRETTY(<S>)|Text s prvním písmenem velkým a ostatními malými", Pretty, K::Text);
    add(u"COPY", u"7SNN", u"COPY(<S>, <Od>, <Počet>)|Část textu od pozice Od (od 1) o délce Počet", Copy, K::Text);
    add(
        u"TRIM", u"7S", u"TRIM(<S>)|Text bez mezer na začátku a na konci",
        [](const TArgs& a, TQrEvalContext&) { return TQrValue::String(TextArg(a, 0).trimmed()); }, K::Text);
    // Counts UTF-16 units, the same units COPY and INSERTSTR use for positions. A character
    // outside the basic plane counts as 2.
    add(
        u"STRLEN", u"7S", u"STRLEN(<S>)|Počet znaků textu",
        [](const TArgs& a, TQrEvalContext&) { return TQrValue::Integer(qint32(TextArg(a, 0).size())); }, K::Integer);
    add(
        u"PADLEFT", u"7SN", u"PADLEFT(<S>, <Délka>)|Text doplněný zleva mezerami na Délku",
        [](const TArgs& a, TQrEvalContext&) { return Pad(a, true, u' '); }, K::Text);
    add(
        u"PADRIGHT", u"7SN", u"PADRIGHT(<S>, <Délka>)|Text doplněný zprava mezerami na Délku",
        [](const TArgs& a, TQrEvalContext&) { return Pad(a, false, u' '); }, K::Text);
    // The first argument is V, not S, so that Pad can receive a number as well as a text.
    add(
        u"PADLEFTZERO", u"7VN", u"PADLEFTZERO(<X>, <Délka>)|Text nebo celé číslo doplněné zleva nulami na Délku",
        [](const TArgs& a, TQrEvalContext&) { return Pad(a, true, u'0'); }, K::Text);
    add(u"INSERTSTR", u"7SSN", u"INSERTSTR(<S>, <Vkládaný>, <Pozice>)|Vloží text do S před Pozici (od 1)", InsertStr,
        K::Text);
    add(u"STRETCHSTR", u"7SN", u"STRETCHSTR(<S>, <Mezery>)|Text proložený mezerami: Mezery mezer mezi každé dva znaky",
        StretchStr, K::Text);
    add(u"CHR", u"7N", u"CHR(<Kód>)|Znak daného kódu", Chr, K::Text);

    add(u"INT", u"2N", u"INT(<X>)|Celá část čísla", IntPart, K::Integer);
    add(u"FRAC", u"2N", u"FRAC(<X>)|Desetinná část čísla", FracPart, K::Floating);
    add(u"ABS", u"2N", u"ABS(<X>)|Absolutní hodnota", Abs, K::Floating);
    add(u"SQRT", u"2N", u"SQRT(<X>)|Druhá odmocnina", Sqrt, K::Floating);
    add(u"DIV", u"2NN", u"DIV(<X>, <Y>)|Celočíselný podíl X a Y", Div, K::Integer);
    add(u"FORMATNUMERIC", u"7SN",
        u"FORMATNUMERIC(<Maska>, <X>)|Číslo podle masky (\"# ##0,00\" se zapíše \"#,##0.00\")", FormatNumeric, K::Text);
    add(u"CURRENCY", u"7N", u"CURRENCY(<X>)|Částka v korunách: \"1 234,50 Kč\"", Currency, K::Text);
    add(u"STRTOINT", u"7S", u"STRTOINT(<S>)|Celé číslo zapsané textem", StrToInt, K::Integer);
    add(u"STRTONUM", u"7S", u"STRTONUM(<S>)|Číslo zapsané textem (desetinná čárka nebo tečka)", StrToNum, K::Floating);

    add(
        u"TRUE", u"5", u"TRUE|Logická pravda", [](const TArgs&, TQrEvalContext&) { return TQrValue::Logical(true); },
        K::Logical);
    add(
        u"FALSE", u"5", u"FALSE|Logická nepravda",
        [](const TArgs&, TQrEvalContext&) { return TQrValue::Logical(false); }, K::Logical);
    add(u"TYPEOF", u"6V", u"TYPEOF(<X>)|Druh hodnoty: Celé číslo, Číslo, Text, Logická hodnota nebo Chyba", TypeOf,
        K::Text);
    add(u"ISNULL", u"5V", u"ISNULL(<X>)|Vrací TRUE pro prázdný text", IsNull, K::Logical);

    add(u"DATEDIFF", u"1SS", u"DATEDIFF(<Datum1>, <Datum2>)|Počet dnů od Data1 do Data2", DateDiff, K::Integer);
    add(
        u"EXTRACTDAY", u"1S", u"EXTRACTDAY(<Datum>)|Den v měsíci",
        [](const TArgs& a, TQrEvalContext&) { return TQrValue::Integer(DateArg(a, 0).day()); }, K::Integer);
    add(
        u"EXTRACTMONTH", u"1S", u"EXTRACTMONTH(<Datum>)|Měsíc data",
        [](const TArgs& a, TQrEvalContext&) { return TQrValue::Integer(DateArg(a, 0).month()); }, K::Integer);
    add(
        u"EXTRACTYEAR", u"1S", u"EXTRACTYEAR(<Datum>)|Rok data",
        [](const TArgs& a, TQrEvalContext&) { return TQrValue::Integer(DateArg(a, 0).year()); }, K::Integer);
    add(
        u"DAYOFWEEK", u"1S", u"DAYOFWEEK(<Datum>)|Den v týdnu: 1 pondělí … 7 neděle",
        [](const TArgs& a, TQrEvalContext&) { return TQrValue::Integer(DateArg(a, 0).dayOfWeek()); }, K::Integer);
    // Weeks follow ISO 8601, so days around New Year may belong to a week of the neighbouring
    // year: 1.1.2021 gives 53 and 30.12.2024 gives 1.
    add(
        u"WEEKOFYEAR", u"1S", u"WEEKOFYEAR(<Datum>)|Číslo týdne v roce (týden začíná pondělím)",
        [](const TArgs& a, TQrEvalContext&) { return TQrValue::Integer(DateArg(a, 0).weekNumber()); }, K::Integer);
    add(
        u"DAYSTRING", u"1S", u"DAYSTRING(<Datum>)|Jméno dne v týdnu: pondělí … neděle",
        [](const TArgs& a, TQrEvalContext&) { return DateName(a, u"dddd"_s); }, K::Text);
    add(
        u"MONTHSTRING", u"1S", u"MONTHSTRING(<Datum>)|Jméno měsíce: leden … prosinec",
        [](const TArgs& a, TQrEvalContext&) { return DateName(a, u"mmmm"_s); }, K::Text);
    add(u"CALCDATE", u"1SNNN", u"CALCDATE(<Datum>, <Dny>, <Měsíce>, <Roky>)|Datum posunuté o roky, měsíce a dny",
        CalcDate, K::Text);
    add(u"CALCTIME", u"1SNNN",
        u"CALCTIME(<Čas>, <Sekundy>, <Minuty>, <Hodiny>)|Čas (nebo datum s časem) posunutý o sekundy, minuty a hodiny",
        CalcTime, K::Text);
    add(u"REFORMATDATE", u"1SS",
        u"REFORMATDATE(<Datum>, <Formát>)|Datum ve formátu (d, dd, ddd, dddd, m … mmmm, yy, yyyy)", ReformatDate,
        K::Text);
    // Takes the day from ReportNow, not from the system clock directly, and returns it as text
    // that the other date functions accept.
    add(
        u"PRINTDATE", u"1", u"PRINTDATE|Datum tisku sestavy",
        [](const TArgs&, TQrEvalContext&) { return DateValue(ReportNow().date()); }, K::Text);

    // Registered directly because add takes only plain functions, and COUNTER needs an object that
    // remembers its count.
    library.Register({u"COUNTER"_s, u"COUNTER|Pořadí vytištění (1, 2, 3 …)"_s, u"6"_s, u"Pelorn"_s,
                      [] { return std::make_unique<CounterFunction>(); }, CategoryOfSignature(u"6"_s), K::Integer});
    add(u"RECORDCOUNT", u"4S", u"RECORDCOUNT(<'tabulka'>)|Počet záznamů tabulky sestavy", RecordCount, K::Integer);
    add(u"EOF", u"4S", u"EOF(<'tabulka'>)|Vrací TRUE, stojí-li tabulka za posledním záznamem", AtEof, K::Logical);
    add(u"FIELDLEN", u"4S", u"FIELDLEN(<'tabulka.pole'>)|Délka textového pole", FieldLen, K::Integer);
    add(u"MEMOLINE", u"7SN", u"MEMOLINE(<S>, <Řádek>)|Řádek víceřádkového textu (od 1)", MemoLine, K::Text);
    // The kind of the result depends on the value held, so no fixed one can be named; K::Error
    // stands in that place here and for SETVAR, GETVAR and VAR.
    add(u"QUERYPARAM", u"4SS", u"QUERYPARAM(<'tabulka'>, <'parametr'>)|Hodnota parametru dotazu sestavy", QueryParam,
        K::Error);

    add(u"SETVAR", u"7SV", u"SETVAR(<'jméno'>, <X>)|Uloží X do proměnné sestavy a vrátí ji", SetVar, K::Error);
    add(u"GETVAR", u"7S", u"GETVAR(<'jméno'>)|Hodnota proměnné sestavy", GetVar, K::Error);
    add(u"VAR", u"7S", u"VAR(<'jméno'>)|Hodnota proměnné sestavy (jako GETVAR)", GetVar, K::Error);
    add(
        u"VAREXISTS", u"7S", u"VAREXISTS(<'jméno'>)|Vrací TRUE, je-li proměnná sestavy uložena",
        [](const TArgs& a, TQrEvalContext& c) { return TQrValue::Logical(c.Variables().count(VariableName(a)) > 0); },
        K::Logical);
    // The number of erased entries answers the question and does the work in one step: 1 if the
    // variable was there, 0 if not.
    add(
        u"DELETEVAR", u"7S", u"DELETEVAR(<'jméno'>)|Zruší proměnnou sestavy; vrací TRUE, byla-li uložena",
        [](const TArgs& a, TQrEvalContext& c) { return TQrValue::Logical(c.Variables().erase(VariableName(a)) > 0); },
        K::Logical);

    add(u"RESETEXPR", u"3S",
        u"RESETEXPR(<'komponenta'>)|Vynuluje součty a počty výrazu předlohy daného jména; vrací prázdný text",
        ResetExpr, K::Text);

    // Takes four texts and returns a text, so a number read from the file needs STRTOINT or
    // STRTONUM before calculating with it.
    add(u"READINI", u"7SSSS",
        u"READINI(<Soubor>, <Sekce>, <Klíč>, <Výchozí>)|Hodnota ze souboru Reports.Ini nebo Sestavy.ini", ReadIni,
        K::Text);
}

}  // namespace pelorn::reports::qr
