#pragma once

#include <QDateTime>
#include <QString>

namespace pelorn::office {

// The error values a cell can hold, written as other spreadsheet programs
// write them.
enum class TSheetError { None, Name, Ref, Div0, Value };
QString SheetErrorText(TSheetError error);
// The error of its text ("#DIV/0!" ...), None for any other text.
TSheetError SheetErrorFromText(const QString& text);

// The built-in number formats a cell uses: the general format and the three
// date formats chosen by a date-time value.
enum TSheetNumFmt : int { nfGeneral = 0, nfDate = 14, nfTime = 21, nfDateTime = 22 };
inline bool IsDateNumFmt(int numFmt) { return numFmt == nfDate || numFmt == nfTime || numFmt == nfDateTime; }

// The value of a cell: empty, a number, a text, a date-time (held as the
// serial number of days since 30.12.1899, the time of day as its fraction),
// a truth value or an error.
struct TSheetValue {
    enum Kind { Empty, Number, Text, Date, Bool, Error };
    Kind kind = Empty;
    double number = 0;  // numbers, dates, and 1/0 for truth values
    QString text;
    TSheetError error = TSheetError::None;

    static TSheetValue FromNumber(double value);
    static TSheetValue FromText(const QString& value);
    static TSheetValue FromDate(double serial);
    static TSheetValue FromBool(bool value);
    static TSheetValue FromError(TSheetError value);

    bool IsEmpty() const { return kind == Empty; }
    bool IsNumeric() const { return kind == Number || kind == Date; }
    bool IsError() const { return kind == Error; }
    bool operator==(const TSheetValue& other) const;
};

// Serial day numbers of date-times, to the millisecond.
double SheetSerialFromDateTime(const QDateTime& value);
QDateTime SheetDateTimeFromSerial(double serial);
// The serial of a date's start (0 for an invalid date).
double SheetSerialFromDate(const QDate& value);
// The format a date-time value is shown in: the date for a whole day, the
// time when the date part is 0 and there is a time of day, both otherwise.
int SheetDateFormatOf(double serial);

// A number as a Czech user reads it: decimal comma, no grouping, up to
// fifteen significant digits ("1,5", "-0,25", "1E+20").
QString SheetNumberText(double value);
// A number in the notation of formulas stored in files ("1.5").
QString SheetNumberFileText(double value);
// The text of a date-time serial in one of the date formats: "1.2.2008",
// "1.2.2008 13:05", "13:05:09".
QString SheetDateText(double serial, int numFmt);

// How a typed text is read: empty, a formula ("=" and something after it;
// Formula holds the text after "="), a number with a decimal comma and
// optional space grouping and exponent ("1,5", "-1 234,50", "1,5E3"), a date "d.m.yyyy" with an
// optional time "h:mm" or "h:mm:ss", a time alone, a truth value
// ("PRAVDA", "NEPRAVDA", any letter case), an error value ("#DIV/0!"), or
// plain text.
struct TSheetTypedInput {
    enum Kind { Empty, Formula, Value };
    Kind kind = Empty;
    TSheetValue value;  // for Value
    int numFmt = -1;    // the date format a date or time takes; -1 keeps the cell's format
    QString formula;    // for Formula, without the leading "="
};
TSheetTypedInput ParseSheetInput(const QString& text);

// A number read from a text the way arithmetic reads texts: the typed
// number forms above; false for anything else.
bool SheetTextToNumber(const QString& text, double* value);

}  // namespace pelorn::office
