/*
 * Converts the loosely typed arguments of report functions into C++ values and registers functions
 * built on these readers. Each reader goes through At(), so a missing argument raises the same
 * exception as one of the wrong kind. The readers differ in strictness: some demand an exact kind,
 * others also accept text that can be parsed.
 */
#include "QqrArguments.h"

#include "foundation/FDateUtils.h"
#include "foundation/FStrUtils.h"

#include <QLocale>

#include <cmath>

namespace pelorn::reports::functions::fnargs {

using qr::TQrKind;
using qr::TQrValue;

namespace {

const TQrValue& At(const TArgs& args, size_t index)
{
    if (index >= args.size())
        throw EArgument("chybí argument");
    return args[index];
}

}  // namespace

QString Text(const TArgs& args, size_t index)
{
    const TQrValue& v = At(args, index);
    if (v.Kind != TQrKind::Text)
        throw EArgument("argument není text");
    return v.Text;
}

double Number(const TArgs& args, size_t index)
{
    const TQrValue& v = At(args, index);
    if (!v.IsNumber())
        throw EArgument("argument není číslo");
    return v.AsNumber();
}

double AnyNumber(const TArgs& args, size_t index)
{
    const TQrValue& v = At(args, index);
    if (v.IsNumber())
        return v.AsNumber();
    if (v.Kind != TQrKind::Text)
        throw EArgument("argument není číslo");
    QString text = v.Text.trimmed();
    // Either decimal sign is accepted: " 1234,5 " becomes "1234.5". Grouped digits fail, as
    // "1.234,5" turns into "1.234.5".
    text.replace(u',', u'.');
    bool ok = false;
    const double value = QLocale::c().toDouble(text, &ok);
    // The finite check also refuses texts that parse as infinity or NaN.
    if (!ok || !std::isfinite(value))
        throw EArgument("text argumentu není číslo");
    return value;
}

int Integer(const TArgs& args, size_t index)
{
    const TQrValue& v = At(args, index);
    if (v.Kind != TQrKind::Integer)
        throw EArgument("argument není celé číslo");
    return v.Int;
}

int Whole(const TArgs& args, size_t index)
{
    const TQrValue& v = At(args, index);
    switch (v.Kind) {
        case TQrKind::Integer:
            return v.Int;
        case TQrKind::Floating:
            // Checked before the cast, because converting a value outside the range of int is
            // undefined. Within the range the fraction is cut towards zero: 2.9 gives 2 and -2.9
            // gives -2.
            if (!std::isfinite(v.Float) || std::fabs(v.Float) >= 2147483648.0)
                throw EArgument("argument není celé číslo");
            return static_cast<int>(std::trunc(v.Float));
        case TQrKind::Text: {
            int value = 0;
            if (!TryStrToInt(v.Text.trimmed(), value))
                throw EArgument("text argumentu není celé číslo");
            return value;
        }
        default:
            throw EArgument("argument není celé číslo");
    }
}

QDate Date(const TArgs& args, size_t index)
{
    const QString text = Text(args, index).trimmed();
    if (text.isEmpty())
        return {};
    QDate date;
    if (TryStrToDate(text, date))
        return date;
    // A date-time field passes its time behind the date.
    QDateTime dateTime;
    if (TryStrToDateTime(text, dateTime))
        return dateTime.date();
    throw EArgument("text argumentu není datum");
}

void RegisterUnitFunction(const QString& name, const QString& signature, const QString& description, qr::TQrKind kind,
                          const QString& category, std::function<qr::TQrValue(const TArgs&)> function, TReads reads)
{
    // Adapts the function to the engine's form, which also passes an evaluation context; these
    // functions do not receive it.
    qr::TQrPlainFunction plain = [function = std::move(function)](const TArgs& args, qr::TQrEvalContext&) {
        return function(args);
    };
    if (reads == TReads::Data)
        plain = qr::CachedPerRun(name, std::move(plain));
    // The argument count is the signature's length less one, so a signature of three characters
    // registers two arguments.
    qr::RegisterReportFunction(name, description, signature, std::move(plain), {int(signature.size()) - 1}, kind,
                               category);
}

}  // namespace pelorn::reports::functions::fnargs
