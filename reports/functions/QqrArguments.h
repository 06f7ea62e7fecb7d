#pragma once

#include "reports/engine/QqrExpr.h"

#include <QDate>
#include <QString>

#include <functional>
#include <stdexcept>
#include <vector>

// Reading the arguments of the program's report functions. A reader that
// cannot take the argument it is given raises EArgument, which the
// registry turns into the error result of the call: a function never
// computes from an argument of a kind it does not take.
namespace pelorn::reports::functions::fnargs {

class EArgument : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

using TArgs = std::vector<qr::TQrValue>;

// A text argument; any other kind raises.
QString Text(const TArgs& args, size_t index);
// A number: an integer or floating value; raises for any other kind.
double Number(const TArgs& args, size_t index);
// A number read without checking its kind: an integer or floating value,
// or a text that reads as a number ("1234,5", "1234.5", blanks around it
// allowed); raises for a text that is no number and for a logical value.
double AnyNumber(const TArgs& args, size_t index);
// An integer argument (a year or month a function takes as integer only);
// any other kind raises, a floating value too.
int Integer(const TArgs& args, size_t index);
// A whole number (a year, a count, a percentage of increase): an integer, a
// floating value taken without its fraction, or the text of an integer
// ("2008"); raises otherwise.
int Whole(const TArgs& args, size_t index);
// A date given as its Czech text ("d.m.yyyy"): the null date for an empty
// text; raises for a text that is no date and for any other kind (a number
// is no date).
QDate Date(const TArgs& args, size_t index);

// Whether a function reads tables: rows of a list call it again and again,
// so each distinct call reads them once a run (qr::CachedPerRun).
enum class TReads { Nothing, Data };

// Registers a function of its arguments alone, taking as many arguments as
// its signature has letters, under the unit's category.
void RegisterUnitFunction(const QString& name, const QString& signature, const QString& description, qr::TQrKind kind,
                          const QString& category, std::function<qr::TQrValue(const TArgs&)> function,
                          TReads reads = TReads::Nothing);

}  // namespace pelorn::reports::functions::fnargs
