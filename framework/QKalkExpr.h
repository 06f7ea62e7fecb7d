#pragma once

#include <QString>

namespace pelorn::shell {

// The outcome of evaluating an arithmetic expression typed by the user.
struct TExprResult {
    bool Ok = false;
    double Value = 0;
    QString Error;  // Czech reason when Ok is false
};

// Evaluates the calculator's arithmetic: numbers with "," or "." as the
// decimal separator (digit groups may be separated by blanks, "1 234,50"),
// the operators + - * / with the usual precedence, unary plus and minus and
// parentheses. Nothing else is accepted: the text is parsed by this routine
// alone and never handed to a script engine. Refusals: an empty text,
// an unexpected character or end, a missing parenthesis, division by zero
// and a result outside the range of a double, each with its Czech reason.
TExprResult EvaluateArithmetic(const QString& text);

// The text read as a number: blanks (also non-breaking ones) dropped, every
// "." and "," taken as the decimal separator; an empty or unreadable text
// gives 0 and, when given, Ok false.
double StrToFloatLoose(const QString& text, bool* ok = nullptr);

// The value as the calculator shows it in its edits: up to 15 significant
// digits with the locale's decimal separator and no digit groups ("1234,5").
QString CalcFloatToStr(double value);

// The value with two decimals and the locale's digit groups ("%n":
// "1 000,00" in Czech); a negative zero shows as zero.
QString FormatAmountN(double value);

}  // namespace pelorn::shell
