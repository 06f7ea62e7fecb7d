#pragma once

#include "documents/bankfiles/HBStatementRows.h"

#include <QStringList>

#include <functional>
#include <initializer_list>
#include <vector>

// What the statement readers share: the bad line as an exception inside a
// reader, the cutting and checking of a row's fields, the lines of a text
// file and the account rule of the reader contract.
namespace pelorn::documents::bankfiles::detail {

// The currency symbol of the payments in the home currency ("Kč").
QString CurrencySymbol();

// A line the reader cannot read: the whole file is refused.
struct THBLineError {
    int Line = 0;
    QString Reason;
};
[[noreturn]] void BadLine(int line, const QString& reason);

// The file's text in windows-1250, cut into lines at CR LF, LF or CR.
QStringList DecodedLines(const QByteArray& bytes);
// The same lines as views into Text (the decoded file, which must outlive
// them): a large file is cut without a string per line.
std::vector<QStringView> LineViews(const QString& text);
// The characters From to To (1-based, both included) of a line; a shorter
// line gives a shorter or empty text.
QString Mid(const QString& line, int from, int to);
QStringView MidView(QStringView line, int from, int to);
// The leading run of "0" removed.
QString StripZeros(QStringView text);
// A date by the mask; an empty (or blank) text gives the null date, a text
// that is no date is a bad line "Chybný formát datumu" (Strict) or the
// null date.
QDate DateByMask(const QString& mask, QStringView text, int line, bool strict);
// A date the record must hold: empty or no date is a bad line "Chybný
// formát datumu".
QDate RequiredDate(const QString& mask, QStringView text, int line);
// Hundredths written as whole digits (blanks around allowed); anything
// else is a bad line.
double HundredthsAmount(QStringView text, int line);
// The same amount as whole hundredths, for sums that must agree exactly.
qint64 HundredthsValue(QStringView text, int line);

// A field of a fixed-position record: its 1-based first and last position
// and its name.
struct TRecordField {
    int From, To;
    const char16_t* Name;
};
// A record shorter than the last of its fields is refused: "Záznam 075 je
// zkrácen na 100 znaků, chybí datum splatnosti (znaky 123–128)" ("znak 61"
// for a field of one position), with the first field the record lacks.
// No field of a cut record is read.
void RequireFields(QStringView line, int lineNo, const QString& type, std::initializer_list<TRecordField> fields);

// A decimal text with the separators given (Decimal, and Ignored removed
// first); an empty text gives Empty, anything else that is no number is a
// bad line.
double DecimalAmount(const QString& text, QChar decimal, const QString& ignored, int line,
                     std::optional<double> empty = 0.0);

// Appends a header row, applying the account rule of the contract to
// FileAccount (it becomes the header's account unless it already is the
// series' account) and setting StatementDate.
void AddHeader(THBParseResult& result, THBRow row, const QString& seriesAccount);
// Checks and cuts an item row and appends it: the symbols must be digits
// of at most 10 (a bad line otherwise), the texts are cut to their widths.
void AddItem(THBParseResult& result, THBRow row, int line);
// Runs a reader's body: a bad line or a failing conversion becomes the
// answer's message and line.
THBParseResult RunReader(const std::function<void(THBParseResult&)>& body);

}  // namespace pelorn::documents::bankfiles::detail
