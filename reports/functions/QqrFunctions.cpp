/*
 * Supplies the functions that report expressions can call by name and registers them with the
 * report function library. Each one takes a list of typed values, checks their kinds, computes,
 * and hands back a value or an error value, so a bad argument shows up in the report's expression
 * and not as a failure of the run. Dates go in and come out as text, which lets one function's
 * result feed another. Some names are bound to functions written here, others to functions
 * declared in the included headers. Registration goes through a few helpers that settle how many
 * arguments are accepted, whether results are kept for the run, and whether the function reports a
 * wrong count itself.
 */
#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "data/QDbFirma.h"
#include "data/QReportsIni.h"
#include "documents/data/QCJournalAmounts.h"
#include "exchange/conversion/QCnvHelpers.h"
#include "foundation/FAmountWords.h"
#include "foundation/FDateUtils.h"
#include "foundation/FDBTable.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FRounding.h"
#include "foundation/FStrUtils.h"
#include "office/data/DataModK.h"
#include "platform/dataset/DisplayFormat.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/ReadingQuery.h"
#include "platform/db/SqlBuilder.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "reports/functions/QRepFunctionState.h"
#include "reports/functions/QRepFunctions.h"
#include "reports/functions/QqrFunctionsGeneral.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pelorn::reports::functions {

namespace general {

using namespace Qt::Literals::StringLiterals;

// Blanks around the text are cut before the conversion. Unlike TryStrToDateTime in CalcPenale,
// this form gives no success flag, so the callers go on with whatever date comes back.
QDateTime ReadDateText(const QString& text) { return StrToDateTime(text.trimmed()); }

// Gives the date as a text value, not as a number. Functions such as AddDays and IncMonth insist
// on a text for their date, so a result made here can be nested in them.
TQrValue DateResult(const QDate& date) { return TQrValue::String(CzechDateText(date)); }

namespace {

// Shared by Add and AddChecking, so both ways of registering put their functions under one
// category.
const QString kCategory = u"Společné funkce programu"_s;
// Section of the user's reports ini that holds the remembered dates; IniDate reads from it.
const QString kAskDate = u"AskDate"_s;
// Section of the same ini for remembered texts, used with IniText.
const QString kAskText = u"AskText"_s;

// A whole number given as an integer, or as a floating value without a
// fraction; false for anything else.
bool WholeNumber(const TQrValue& v, int& out)
{
    // An integer is taken as it is. When the result is false, out keeps the value it had, so
    // callers must test the result before using it.
    if (IsInteger(v)) {
        out = v.Int;
        return true;
    }
    // Finiteness and range are tested before the cast, because converting a double that does not
    // fit an int is undefined in C++. The limit is the same on both sides of zero: 2.0 gives 2,
    // -3.0 gives -3, while 2.5 and 3000000000.0 are refused.
    if (IsFloating(v) && std::isfinite(v.Float) && v.Float == std::trunc(v.Float) &&
        std::fabs(v.Float) <= double(std::numeric_limits<qint32>::max())) {
        out = int(v.Float);
        return true;
    }
    return false;
}

// The decimal text of a number as the functions that take texts read it.
QString NumberText(const TQrValue& v)
{
    // The value must already be known to be a number: anything that is not an integer is read
    // through Float. A floating value gets a decimal comma, an integer has no separator at all.
    return IsInteger(v) ? QString::number(v.Int) : FloatToStrGeneral(v.Float, u',');
}

// --- amounts and sums -----------------------------------------------------------------------------

// The penalty for the days between the due date and the payment date, or
// today's date when there is no payment date (whole days, so that a report
// printed twice in a day shows the same penalty).
TQrValue CalcPenale(const TArgs& a, TQrEvalContext&)
{
    // Both dates have to be texts, and the amount and the rate have to be floating, since they are
    // read through Float below. An integer in either place gives the error value.
    if (!IsText(a[0]) || !IsText(a[1]) || !IsFloating(a[2]) || !IsFloating(a[3]))
        return TQrValue::Error();
    // A document without a due date cannot be late, so it costs nothing and is no error. Texts
    // that do not parse as dates end in zero in the same way.
    if (a[0].Text.trimmed().isEmpty())
        return TQrValue::Floating(0);
    QDateTime due, paid;
    if (!TryStrToDateTime(a[0].Text.trimmed(), due))
        return TQrValue::Floating(0);
    // The missing payment date becomes midnight of the report's day, which keeps the hour of
    // printing out of the day count. The date comes from ReportNow, so it follows the report's
    // clock.
    if (a[1].Text.trimmed().isEmpty())
        paid = QDateTime(qr::ReportNow().date(), QTime(0, 0));
    else if (!TryStrToDateTime(a[1].Text.trimmed(), paid))
        return TQrValue::Floating(0);
    // Paying early or exactly on the due date gives zero; without this test an early payment would
    // produce a negative penalty.
    if (due >= paid)
        return TQrValue::Floating(0);
    // Milliseconds are divided by the length of a day, so a time of day in either text gives a
    // fraction of a day. The rate is in percent per day: 10000 paid 10 days late at 0.05 gives
    // 10000 * 10 * 0.05 / 100 = 50.
    const double daysLate = double(due.msecsTo(paid)) / 86400000.0;
    return TQrValue::Floating(a[2].Float * daysLate * a[3].Float / 100.0);
}

// What is left to pay, in whole hundredths as the settlements count it.
TQrValue ZbyvaPlatit(const TArgs& a, TQrEvalContext&)
{
    // All the arguments are checked before any is read, so one value of another kind spoils the
    // whole result and is not counted as zero.
    for (const TQrValue& v : a)
        if (!IsFloating(v))
            return TQrValue::Error();
    using documents::Hundredths;
    // Each amount is turned into whole hundredths before adding, so binary fractions do not pile
    // up. For 1000.10 less 300.05, 200 and 0 the count is 100010 - 50005 = 50005, which is 500.05.
    // An overpaid document gives a negative rest.
    const std::int64_t settled = Hundredths(a[1].Float) + Hundredths(a[2].Float) + Hundredths(a[3].Float);
    return TQrValue::Floating(documents::FromHundredths(Hundredths(a[0].Float) - settled));
}

TQrValue VysledovkaRentabilita(const TArgs& a, TQrEvalContext&)
{
    // Both amounts must be floating; they are read through Float right after this check.
    if (!IsFloating(a[0]) || !IsFloating(a[1]))
        return TQrValue::Error();
    // The result is the profit as a percentage of the costs: revenues of 120000 against costs of
    // 100000 give 20, and a loss comes out negative. Zero costs give 0, since there is nothing to
    // divide by.
    const double vynosy = a[0].Float, naklady = a[1].Float;
    return TQrValue::Floating(naklady == 0 ? 0.0 : (vynosy - naklady) * 100.0 / naklady);
}

TQrValue CalcJizdyNahrady(const TArgs& a, TQrEvalContext&)
{
    // The distance in a[1] must be an integer, while the amounts from a[2] on must be floating.
    // The loop below starts at 2 for that reason.
    if (!IsLogical(a[0]) || !IsInteger(a[1]))
        return TQrValue::Error();
    for (size_t i = 2; i < a.size(); ++i)
        if (!IsFloating(a[i]))
            return TQrValue::Error();
    // The arguments are handed over in a different order than the report gives them: the flag
    // first, then the amounts from a[5] back to a[2], and the distance last. Swapping two of the
    // amounts would still compile, so any change in the order has to be checked against
    // CalcCelkemNahrady.
    return TQrValue::Floating(
        office::TdmK::CalcCelkemNahrady(a[0].Bool, a[5].Float, a[4].Float, a[3].Float, a[2].Float, double(a[1].Int)));
}

// "Stornováno" for a cancelled document, else the amount as it came.
TQrValue Storno(const TArgs& a, TQrEvalContext&)
{
    // The amount must be a number even for a cancelled document, where it is not printed.
    if (!IsLogical(a[0]) || !a[1].IsNumber())
        return TQrValue::Error();
    // The amount is passed through with its own kind, so a document that is not cancelled gives a
    // number although the function is registered as text.
    return a[0].Bool ? TQrValue::String(u"Stornováno"_s) : a[1];
}

// RoundAriEx and RoundUpEx: a number rounded to a multiple of 10 to the
// power O; a wrong count or kind carries the function's message. An integer
// amount is rounded too.
TQrValue Rounded(const TArgs& a, const QString& name, double (*round)(int, double))
{
    // The message is made up before the checks from the name handed in by the registration, which
    // keeps this body common to both roundings.
    const QString message = u"Chybný datový typ ve funkci "_s + name;
    int order = 0;
    // The size is tested first, and the condition stops there, so a[0] and a[1] are not read from
    // a list that is too short. The order may come as 2 or as 2.0, but not as 2.5.
    if (a.size() != 2 || !a[0].IsNumber() || !WholeNumber(a[1], order))
        return TQrValue::Error(message);
    // The rounding function takes the order first and the number second, the reverse of the order
    // in the report's call.
    return TQrValue::Floating(round(order, a[0].AsNumber()));
}

// --- dates --------------------------------------------------------------------------------------

// A date text with its time when that is not midnight; empty for an empty
// text.
TQrValue DateTimeToStr(const TArgs& a, TQrEvalContext&)
{
    // Only a number is an error here. A logical value, like an empty or blank text, gives an empty
    // text through the next test.
    if (a[0].IsNumber())
        return TQrValue::Error();
    if (!IsText(a[0]) || a[0].Text.trimmed().isEmpty())
        return TQrValue::String(QString());
    const QDateTime value = ReadDateText(a[0].Text);
    QString text = CzechDateText(value.date());
    // Midnight is also what a date without a time reads as, so the two cannot be told apart and
    // both print the date alone. The hour has no leading zero, minutes and seconds do: five past
    // seven prints as 7:05:00.
    if (value.time() != QTime(0, 0))
        text += u" "_s + value.time().toString(u"H:mm:ss"_s);
    return TQrValue::String(text);
}

TQrValue EncodeDate(const TArgs& a, TQrEvalContext&)
{
    // All three must be integers; a floating 2024.0 is refused here, unlike in the functions that
    // use WholeNumber.
    if (!IsInteger(a[0]) || !IsInteger(a[1]) || !IsInteger(a[2]))
        return TQrValue::Error();
    // The order is year, month, day. QDate does not carry an excess day over into the next month:
    // 30 February is simply invalid, and the test below turns it into the error value.
    const QDate date(a[0].Int, a[1].Int, a[2].Int);
    if (!date.isValid())
        return TQrValue::Error();
    return DateResult(date);
}

// The day of a date text without its time; the null date "0.0.0000" stays
// empty.
TQrValue DateTimeToDate(const TArgs& a, TQrEvalContext&)
{
    if (!IsText(a[0]))
        return TQrValue::Error();
    // The text names no calendar day, so it is caught before the conversion. Only this exact
    // spelling, after trimming, is recognised; any other text goes on to ReadDateText.
    if (a[0].Text.trimmed() == u"0.0.0000"_s)
        return TQrValue::String(QString());
    return DateResult(ReadDateText(a[0].Text).date());
}

TQrValue AddDays(const TArgs& a, TQrEvalContext&)
{
    // The count may be a floating value without a fraction, so 14.0 works like 14. IncDay, which
    // goes through MovedDate, takes integers only.
    int count = 0;
    if (!IsText(a[0]) || !WholeNumber(a[1], count))
        return TQrValue::Error();
    // The time is dropped before the days are added, so the result is a plain date even when the
    // text had a time.
    return DateResult(IncDays(ReadDateText(a[0].Text).date(), count));
}

// Common body of IncDay, IncMonth and IncYear: the registration picks the step by passing the
// function to move with. The count must be an integer, and any time in the text is lost.
TQrValue MovedDate(const TArgs& a, QDate (*move)(const QDate&, int))
{
    if (!IsText(a[0]) || !IsInteger(a[1]))
        return TQrValue::Error();
    return DateResult(move(ReadDateText(a[0].Text).date(), a[1].Int));
}

TQrValue LongMonthNames(const TArgs& a, TQrEvalContext&)
{
    int month = 0;
    // The range is checked before a date is built, since month 13 would give an invalid QDate.
    if (!WholeNumber(a[0], month) || month < 1 || month > 12)
        return TQrValue::Error();
    // The year 2000 and day 1 only make up a full date for the formatter, which takes nothing but
    // the month name from it. Day 1 exists in every month, so the date is valid for 1 to 12.
    return TQrValue::String(dataset::FormatDateTime(u"mmmm"_s, QDateTime(QDate(2000, month, 1), QTime(0, 0))));
}

// --- remembered answers of the report questions (the user's Reports.Ini) ------------------------

TQrValue IniText(const QString& section, const QString& key)
{
    // The ini object is made for this one read and nothing is kept here between calls. A missing
    // key gives an empty text, not an error.
    TExIniFile ini(data::ReportsIniFileName());
    return TQrValue::String(ini.ReadString(section, key, QString()));
}

TQrValue IniDate(const QString& key)
{
    // When no answer has been stored, the current date is the default, so a report still gets a
    // usable date. The time part is dropped.
    TExIniFile ini(data::ReportsIniFileName());
    return DateResult(ini.ReadDateTime(kAskDate, key, QDateTime::currentDateTime()).date());
}

// --- amounts in words and texts -------------------------------------------------------------

TQrValue CastkaSlovy(const TArgs& a, TQrEvalContext&)
{
    const QString message = u"Chybný datový typ ve funkci CastkaSlovy"_s;
    // The count is checked before a[0] is read, and a wrong one carries the same message as a
    // wrong kind.
    if (a.size() != 1)
        return TQrValue::Error(message);
    // The cast settles which form of AmountToWords is called: whole numbers go in as qint64,
    // floating amounts as double in the next branch.
    if (IsInteger(a[0]))
        return TQrValue::String(AmountToWords(qint64(a[0].Int)));
    if (IsFloating(a[0]))
        return TQrValue::String(AmountToWords(a[0].Float));
    // A logical value gives its word in English, while a text falls through to the message at the
    // end.
    if (IsLogical(a[0]))
        return TQrValue::String(a[0].Bool ? u"True"_s : u"False"_s);
    return TQrValue::Error(message);
}

TQrValue CastkaSlovem(const TArgs& a, TQrEvalContext&)
{
    const QString message = u"Chybný datový typ ve funkci CastkaSlovem"_s;
    // Logical values are refused here, although CastkaSlovy turns them into a word.
    if (a.size() != 1 || !a[0].IsNumber())
        return TQrValue::Error(message);
    const QString words = IsInteger(a[0]) ? AmountToWords(qint64(a[0].Int)) : AmountToWords(a[0].Float);
    // The words are made just as in CastkaSlovy; only the blanks between them are taken out, so
    // that the amount stands as one word.
    return TQrValue::String(RemoveChar(words, u' '));
}

// Each character followed by the count of blanks (1 when not given); a
// logical value gives its word without spacing.
TQrValue VlozMezery(const TArgs& a, TQrEvalContext&)
{
    const QString message = u"Chybný datový typ ve funkci VlozMezery"_s;
    // An empty list has to be refused before a[0] is looked at. An error value passed in is
    // replaced by this function's own message.
    if (a.empty() || a.size() > 2 || a[0].IsError())
        return TQrValue::Error(message);
    int count = 1;
    // The count is checked before the logical case, so a wrong count is an error even where no
    // spacing would be done.
    if (a.size() == 2 && !WholeNumber(a[1], count))
        return TQrValue::Error(message);
    if (IsLogical(a[0]))
        return TQrValue::String(a[0].Bool ? u"True"_s : u"False"_s);
    const QString text = IsText(a[0]) ? a[0].Text : NumberText(a[0]);
    // Zero or a negative count means no spacing, and the text goes back unchanged.
    if (count <= 0)
        return TQrValue::String(text);
    // Only as much as a text result can hold is made.
    const QString blanks(std::min(count, qr::kMaxTextResult), u' ');
    QString out;
    // The blanks also follow the last character: "AB" with a count of 2 gives "A  B  ", six
    // characters long.
    for (QChar ch : text) {
        // The length is tested before each step, so the text may pass the limit by one character
        // and its blanks, but then it stops growing. Without this a long text with a large count
        // would take up memory for characters that no result can hold.
        if (out.size() > qr::kMaxTextResult)
            break;
        out += ch;
        out += blanks;
    }
    return TQrValue::String(out);
}

// S put in front of T until the text has at least Len characters; an
// empty S leaves T as it is.
TQrValue PadLeftStr(const TArgs& a, TQrEvalContext&)
{
    // Len must be an integer and S a text, whatever kind the padded value is.
    if (!IsInteger(a[1]) || !IsText(a[2]))
        return TQrValue::Error();
    // For a logical value the text stays empty, so the result then consists of the fill alone.
    QString text;
    if (IsText(a[0]))
        text = a[0].Text;
    else if (a[0].IsNumber())
        text = NumberText(a[0]);
    else if (!IsLogical(a[0]))
        return TQrValue::Error();
    const QString& fill = a[2].Text;
    const int length = a[1].Int;
    // A text that is long enough is returned whole, not cut to Len. Zero and negative lengths end
    // here too, and the test for an empty fill keeps the division below from dividing by zero.
    if (fill.isEmpty() || text.size() >= length)
        return TQrValue::String(text);
    // The number of whole fills is rounded up and a fill is not cut, so the result can be longer
    // than Len. For "7", Len 5 and "abc" it is (5 - 1 + 3 - 1) / 3 = 2, giving "abcabc7". Counting
    // in 64 bits keeps a Len near the top of int from overflowing.
    const qint64 times = (qint64(length) - text.size() + fill.size() - 1) / fill.size();
    // The printed text keeps only its beginning: the fill repeated.
    if (times * fill.size() > qr::kMaxTextResult)
        return TQrValue::String(fill.repeated((qr::kMaxTextResult + fill.size()) / fill.size()));
    // The cast to int loses nothing: the fill has at least one character and its total length has
    // just been found to be within kMaxTextResult.
    return TQrValue::String(fill.repeated(int(times)) + text);
}

TQrValue Psc6(const TArgs& a, TQrEvalContext&)
{
    if (!IsText(a[0]))
        return TQrValue::Error();
    // The blank goes in after the third character without looking at the rest, so "11000" becomes
    // "110 00". The text is expected without a blank of its own, and one shorter than three
    // characters just gets a blank at its end.
    return TQrValue::String(a[0].Text.left(3) + u" "_s + a[0].Text.mid(3));
}

TQrValue PositionOf(const TArgs& a, TQrEvalContext&)
{
    int n = 0;
    // The searched part comes first and the text to search second. The occurrence may be given as
    // 2 or as 2.0.
    if (!IsText(a[0]) || !IsText(a[1]) || !WholeNumber(a[2], n))
        return TQrValue::Error();
    return TQrValue::Integer(PosOfOccurrence(a[0].Text, a[1].Text, n));
}

TQrValue GetListItem(const TArgs& a, TQrEvalContext&)
{
    if (!IsText(a[0]) || !IsInteger(a[1]))
        return TQrValue::Error();
    // The index is passed on unchanged, so where counting starts and what an index outside the
    // list gives are up to CommaTextItem.
    return TQrValue::String(CommaTextItem(a[0].Text, a[1].Int));
}

// The pointer to member chooses which part of the split name is returned, so the four name
// functions share one check and one way of splitting. The name is split anew at each call.
TQrValue NamePart(const TArgs& a, QString exchange::conversion::TPersonName::*part)
{
    if (!IsText(a[0]))
        return TQrValue::Error();
    return TQrValue::String(exchange::conversion::SplitPersonName(a[0].Text).*part);
}

// --- named datasets -----------------------------------------------------------------------------

// The run's dataset of the name, else the table of that name that a data
// module or a window offers.
dataset::TDataSet* NamedDataSet(const QString& name, TQrEvalContext& context)
{
    // The run's own dataset comes first, so it hides a table of the same name offered elsewhere.
    // The result can be null when neither place knows the name.
    if (dataset::TDataSet* ds = context.FindDataSet(name))
        return ds;
    return FindTableByName(name);
}

TQrValue FloatAsString(const TArgs& a, TQrEvalContext& context)
{
    if (!AllText(a))
        return TQrValue::Error();
    const QString name = a[0].Text.trimmed();
    const QString fieldName = a[1].Text.trimmed();
    // Both places are looked up and tried in turn, which NamedDataSet does not do: when the run's
    // dataset lacks the field, the table of the same name still gets its chance. The cast only
    // gives both pointers one type for the list.
    for (dataset::TDataSet* ds : {context.FindDataSet(name), static_cast<dataset::TDataSet*>(FindTableByName(name))}) {
        if (!ds)
            continue;
        // An empty field name gives an empty text, but only once a dataset has been found; with an
        // unknown dataset the call still ends in the error value.
        if (fieldName.isEmpty())
            return TQrValue::String(QString());
        // The first dataset that has the field decides. If it is closed or has no rows the answer
        // is an empty text, and the second dataset is not asked.
        if (const dataset::TField* field = ds->FindField(fieldName))
            return TQrValue::String(ds->Active() && !ds->IsEmpty() ? field->AsString() : QString());
    }
    return TQrValue::Error();
}

// Brings a table name to one form for comparing: "faktury.db" and " FAKTURY " both become
// "FAKTURY". Upper case is made before the ending is tested, so ".db" in any case is cut off.
QString StorageName(const QString& table)
{
    QString name = table.trimmed().toUpper();
    if (name.endsWith(u".DB"_s))
        name.chop(3);
    return name;
}

// The rows of a dataset's table, restricted by a filter text of the
// dataset layer whose values are bound. Never SQL text from a template:
// a text that does not parse as a filter gives the error result and
// nothing runs; the tables no report reads are never counted.
TQrValue GetRecordCountEx(const TArgs& a, TQrEvalContext& context)
{
    if (!AllText(a))
        return TQrValue::Error();
    // The cast gives null for a missing dataset and also for one that is not a TTable, since only
    // a table has a stored name whose rows can be counted.
    auto* table = dynamic_cast<dataset::TTable*>(NamedDataSet(a[0].Text.trimmed(), context));
    if (!table || !table->Database() || !table->Database()->isOpen())
        return TQrValue::Error();
    db::Database& database = *table->Database();
    // The count runs on the name the database itself returns for the table, and an empty name
    // means it has no such table.
    const QString stored = database.findTable(table->TableName());
    if (stored.isEmpty())
        return TQrValue::Error();
    // Both the stored name and the name the dataset carries are compared, each through
    // StorageName, so a difference in case or a ".DB" ending does not let a refused table through.
    // This has to stay ahead of the count.
    for (const QString& refused : db::tablesReportsMayNotRead())
        if (StorageName(refused) == StorageName(stored) || StorageName(refused) == StorageName(table->TableName()))
            return TQrValue::Error();
    // Left empty, the condition restricts nothing, so a blank filter text counts all the rows.
    db::SqlBuilder condition;
    if (!a[1].Text.trimmed().isEmpty()) {
        // The filter reads the fields of the stored table, whatever the
        // dataset shows now.
        dataset::TTable fields(&database);
        // The name is set before CreateFields, which needs to know whose fields to make. This
        // separate object also leaves the report's own dataset, with its position and filter,
        // untouched.
        fields.SetTableName(table->TableName());
        fields.CreateFields();
        condition = DataSetFilterToSql(fields, a[1].Text, 0);
        // A filter was given, so empty SQL here means that it did not parse. Going on would count
        // the whole table and pass the number off as the filtered one.
        if (condition.sql().isEmpty())
            return TQrValue::Error();
    }
    const std::int64_t count = SqlRecordCount(database, stored, condition);
    // The count is 64 bits wide but the result holds 32, so anything above 2147483647 is reported
    // as that limit and does not wrap to a negative number.
    return TQrValue::Integer(qint32(std::min<std::int64_t>(count, std::numeric_limits<qint32>::max())));
}

// --- registration ---------------------------------------------------------------------------------

void Add(const QString& name, const QString& signature, const QString& description, qr::TQrPlainFunction function,
         TQrKind kind, std::vector<int> counts)
{
    // The signature comes before the description in the helpers here, but after it in
    // RegisterReportFunction. Both are texts, so the compiler would not notice a swap.
    qr::RegisterReportFunction(name, description, signature, std::move(function), std::move(counts), kind, kCategory);
}

// The allowed count is the signature's count of arguments.
void Add(const QString& name, const QString& signature, const QString& description, qr::TQrPlainFunction function,
         TQrKind kind)
{
    // The first character of a signature is not an argument, hence the minus one: "7SSNN" allows
    // exactly 4. Functions with optional arguments have to use the form with explicit counts.
    Add(name, signature, description, std::move(function), kind, {int(signature.size()) - 1});
}

// A lookup over the company's registers, which rows of a list call again
// and again: each distinct call reads the data once a run.
void AddLookup(const QString& name, const QString& signature, const QString& description, qr::TQrPlainFunction function,
               TQrKind kind)
{
    // Only a function whose answer depends on its arguments alone during a run belongs here. One
    // that reads the current row would go on returning the value of the first row asked.
    Add(name, signature, description, qr::CachedPerRun(name, std::move(function)), kind);
}

// A function that checks the count of its arguments itself, so that a
// wrong count carries its message too; any other failure while computing
// gives the error result.
class CheckingFunction : public qr::TQrFunction {
public:
    explicit CheckingFunction(qr::TQrPlainFunction f) : m_f(std::move(f)) {}
    TQrValue Calculate(const TArgs& args, TQrEvalContext& context) override
    {
        // An error value that the function returns passes through with its message; only an
        // exception is replaced by the plain error value, so none gets out into the engine.
        try {
            return m_f(args, context);
        } catch (...) {
            return TQrValue::Error();
        }
    }

private:
    qr::TQrPlainFunction m_f;
};

void AddChecking(const QString& name, const QString& signature, const QString& description,
                 qr::TQrPlainFunction function, TQrKind kind, std::vector<int> counts)
{
    // The entry is built by hand because it needs a factory of its own. Each call of the factory
    // copies the captured function into a new CheckingFunction, so the entry can serve many
    // expressions.
    qr::TQrFunctionEntry entry{
        name,
        description,
        signature,
        u"Trelvik software"_s,
        [function = std::move(function)] { return std::make_unique<CheckingFunction>(function); },
        kCategory,
        kind,
        std::move(counts)};
    qr::TQrFunctionLibrary::Instance().Register(std::move(entry));
}

// A function without arguments: any arguments given are ignored.
void AddNoArgs(const QString& name, const QString& description, qr::TQrPlainFunction function, TQrKind kind)
{
    // The empty list of counts means no limit on arguments. It differs from {0}, which the
    // captions use to refuse them.
    Add(name, u"7"_s, description, std::move(function), kind, {});
}

// Despite its name the value is not fixed: the function given is called anew at each evaluation,
// not once at registration. Settings and answers changed after the start are therefore seen by the
// next report.
qr::TQrPlainFunction Const(std::function<TQrValue()> value)
{
    return [value = std::move(value)](const TArgs&, TQrEvalContext&) { return value(); };
}

}  // namespace

// Fills the library entry by entry. In most descriptions the part before the bar shows the form of
// the call and the part after it says what the function does. The names are used by report
// templates, so renaming one breaks the templates that call it.
void RegisterAll()
{
    using K = TQrKind;
    Add(u"CalcPenale"_s, u"7SSNN"_s, u"CalcPenale(<Splatnost>,<Uhrazeno>,<Částka>,<Penále%>)|Výpočet penále"_s,
        CalcPenale, K::Floating);
    Add(u"ZbyvaPlatit"_s, u"7NNNN"_s,
        u"ZbyvaPlatit(<C>,<U>,<Z>,<D>)|Zbývá platit <Celková částka>,<Uhrazeno>,<Zálohy>,<Uhrazeno dříve>"_s,
        ZbyvaPlatit, K::Floating);
    Add(u"VysledovkaRentabilita"_s, u"7NN"_s,
        u"VysledovkaRentabilita(<Vynosy>,<Naklady>)|Vrací rentabilitu pro výsledovku"_s, VysledovkaRentabilita,
        K::Floating);
    Add(u"CalcJizdyNahrady"_s, u"7BNNNNN"_s,
        u"CalcNahrady(<Soukromě>,<Vzdálenost>,<Náhr.km>,|<Náklady PHM>,<Stravné>,<Náklady>)|Vypočte celkové náhrady"_s,
        CalcJizdyNahrady, K::Floating);
    // RepDatum is the engine's own.
    Add(u"CalcFullBaUcet"_s, u"7SS"_s, u"CalcFullBaUcet(<Ucet>,<KodBanky>)|Vrací AUcet/AKodBanky"_s, CalcFullBaUcet,
        K::Text);
    Add(u"PSC6"_s, u"7S"_s, u"PSC6(<S>)|Vloží mezeru do PSČ"_s, Psc6, K::Text);
    Add(u"GetRecordCountEx"_s, u"7SS"_s, u"GetRecordCountEx(<ATable>,<AWhere>)|Počet záznamů v tabulce"_s,
        GetRecordCountEx, K::Integer);
    Add(
        u"QuotedStr"_s, u"7S"_s, u"QuotedStr(<AText>)|Doplnění apostrofů"_s,
        [](const TArgs& a, TQrEvalContext&) {
            return IsText(a[0]) ? TQrValue::String(EncloseInApostrophes(a[0].Text)) : TQrValue::Error();
        },
        K::Text);
    Add(u"DateTimeToStr"_s, u"7N"_s, u"DateTimeToStr(<Ciselny datum>)|Převede datum z číselného tvaru na textový"_s,
        DateTimeToStr, K::Text);
    Add(
        u"BoolToDisplayStr"_s, u"7B"_s, u"BoolToDisplayStr(<L>)|Převede logickou hodnotu do tvaru pro zobrazení"_s,
        [](const TArgs& a, TQrEvalContext&) {
            return IsLogical(a[0]) ? TQrValue::String(BoolToAnoNe(a[0].Bool)) : TQrValue::Error();
        },
        K::Text);
    // Zadost, DatumOd and DatumDo are read straight from the ini by IniText and IniDate; the other
    // remembered answers go through the Stored... helpers. All of them are read when the
    // expression is evaluated.
    AddNoArgs(u"StringZadostFromINI"_s,
              u"StringZadostFromINI|Přečte hodnotu TextZadost v sekci AskText, ReportIniSoubor"_s,
              Const([] { return IniText(kAskText, u"Zadost"_s); }), K::Text);
    AddNoArgs(u"StringFromINI"_s, u"StringFromINI|Přečte hodnotu TextPlnaMoc v sekci AskText, ReportIniSoubor"_s,
              Const([] { return TQrValue::String(StoredPowerOfAttorneyText()); }), K::Text);
    AddNoArgs(u"DatumFromINI"_s, u"DatumFromINI|Přečte hodnotu Datum v sekci AskDate, ReportIniSoubor"_s,
              Const([] { return DateResult(StoredReportDate().date()); }), K::Text);
    AddNoArgs(u"MzObFromINI"_s, u"MzObFromINI|Přečte hodnotu Mzdové období  v sekci AskDate, ReportIniSoubor"_s,
              Const([] { return DateResult(StoredReportMzOb().date()); }), K::Text);
    AddNoArgs(u"DatumOdFromINI"_s, u"DatumOdFromINI|Přečte hodnotu DatumOd v sekci AskDate, ReportIniSoubor"_s,
              Const([] { return IniDate(u"DatumOd"_s); }), K::Text);
    AddNoArgs(u"DatumDoFromINI"_s, u"DatumDoFromINI|Přečte hodnotu DatumDo v sekci AskDate, ReportIniSoubor"_s,
              Const([] { return IniDate(u"DatumDo"_s); }), K::Text);
    // The year is returned as a text, so an expression that wants to calculate with it has to
    // convert it first.
    AddNoArgs(u"RokFromINI"_s, u"RokFromINI|Přečte hodnotu Rok v sekci AskDate, ReportIniSoubor"_s,
              Const([] { return TQrValue::String(QString::number(StoredReportYear())); }), K::Text);
    Add(u"EncodeDate"_s, u"7NNN"_s, u"EncodeDate(<Rok>,<Mesic>,<Den>)|Převede do datumového tvaru"_s, EncodeDate,
        K::Text);
    Add(u"DateTimeToDate"_s, u"7N"_s, u"DateTimeToDate(<ADatumACas>)|Převede ADatumACas na ADatum"_s, DateTimeToDate,
        K::Text);
    AddLookup(u"NazevTridy"_s, u"7S"_s, u"NazevTridy(<S>)|Vrací název třídy účtů"_s, NazevTridy, K::Text);
    Add(u"TypUctuRVZ"_s, u"7S"_s, u"TypUctuRVZ(<S>)|Určí typ účtu - rozvažný, výsledkový, závěrkový"_s, TypUctuRVZ,
        K::Text);
    Add(u"LongMonthNames"_s, u"7N"_s, u"LongMonthNames(<Číslo měsíce>)|Vrátí jméno měsíce"_s, LongMonthNames, K::Text);
    // Only a truly empty S1 gives way to S2; a text of blanks counts as given, because nothing is
    // trimmed.
    Add(
        u"PrvniOrDruhy"_s, u"7SS"_s, u"PrvniOrDruhy(<S1>,<S2>)|Vrací S1 pokud je zadáno, jinak S2"_s,
        [](const TArgs& a, TQrEvalContext&) {
            if (!AllText(a))
                return TQrValue::Error();
            return TQrValue::String(a[0].Text.isEmpty() ? a[1].Text : a[0].Text);
        },
        K::Text);
    Add(u"NormBaUcet"_s, u"7S"_s, u"NormBaUcet(<S>)|Převede bankovní účet do tvaru bez pomlčky 0000000000000000"_s,
        NormBaUcet, K::Text);
    AddChecking(u"CastkaSlovy"_s, u"7N"_s, u"CastkaSlovy(<X>)|Převede číslo z rozsahu [1,999999] na vyjádření slovy"_s,
                CastkaSlovy, K::Text, {1});
    AddChecking(u"CastkaSlovem"_s, u"7N"_s,
                u"CastkaSlovem(<X>)|Převede číslo z rozsahu [1,999999] na vyjádření jedním slovem"_s, CastkaSlovem,
                K::Text, {1});
    // Both counts are listed because the blank count is optional; the length of the signature
    // alone would allow only 2.
    AddChecking(u"VlozMezery"_s, u"7SN"_s, u"VlozMezery(<Text>,<PocetMezer>)|Text proloží mezerami"_s, VlozMezery,
                K::Text, {1, 2});
    Add(u"PADLEFTSTR"_s, u"7SNS"_s, u"PADLEFTSTR(<T>,<Len>,<S>)|Fills up the string T to Len characters S."_s,
        PadLeftStr, K::Text);
    Add(u"Storno"_s, u"7BN"_s, u"Storno(<B>,<N>)|Stornovanému dokladu přiřadí text \"Stornováno\""_s, Storno, K::Text);
    Add(u"AddDays"_s, u"7DN"_s, u"AddDays(<Datum>,<Poc.dnů>)|Zvýší Datum o počet dnů"_s, AddDays, K::Text);
    // This entry and the next two differ only in the function passed to MovedDate, which does the
    // checking and the conversion for them.
    Add(
        u"IncMonth"_s, u"7DN"_s, u"IncMonth(<Datum>,<Poč.měsíců>)|Zvýší datum o počet měsíců"_s,
        [](const TArgs& a, TQrEvalContext&) { return MovedDate(a, IncMonths); }, K::Text);
    Add(
        u"IncDay"_s, u"7DN"_s, u"IncDays(<Datum>,<Poč.dnů>)|Zvýší datum o počet dnů"_s,
        [](const TArgs& a, TQrEvalContext&) { return MovedDate(a, IncDays); }, K::Text);
    Add(
        u"IncYear"_s, u"7DN"_s, u"IncYears(<Datum>,<Poč. let>)|Zvýší datum o počet let"_s,
        [](const TArgs& a, TQrEvalContext&) { return MovedDate(a, IncYears); }, K::Text);
    Add(u"PositionOf"_s, u"7SSN"_s, u"PositionOf(<Podretezec>,<Text>,<KolikatyVyskyt>)|Pozice znaku v stringu"_s,
        PositionOf, K::Integer);
    Add(u"GetListItem"_s, u"7SN"_s,
        u"GetListItem(<const ACSVList: string>,<AItemIndex: integer>)|Vrací položku seznamu identifikovanou pořadím "
        u"AItemIndex"_s,
        GetListItem, K::Text);
    using exchange::conversion::TPersonName;
    // In spite of their names, the four Remove functions return the named part of the full name
    // and do not give back the rest without it.
    Add(
        u"RemoveJmeno"_s, u"7S"_s, u"RemoveJmeno(<CeléJméno>)|Vyjme křestní jméno z celého jména"_s,
        [](const TArgs& a, TQrEvalContext&) { return NamePart(a, &TPersonName::FirstName); }, K::Text);
    Add(
        u"RemovePrijmeni"_s, u"7S"_s, u"RemovePrijmeni(<CeléJméno>)|Vyjme příjmení z celého jména"_s,
        [](const TArgs& a, TQrEvalContext&) { return NamePart(a, &TPersonName::Surname); }, K::Text);
    Add(
        u"RemoveTitul"_s, u"7S"_s, u"RemoveTitul(<CeléJméno>)|Vyjme titul z celého jména"_s,
        [](const TArgs& a, TQrEvalContext&) { return NamePart(a, &TPersonName::TitlesBefore); }, K::Text);
    Add(
        u"RemoveHodnost"_s, u"7S"_s, u"RemoveHodnost(<CeléJméno>)|Vyjme zkratku uváděnou za příjmením z celého jména"_s,
        [](const TArgs& a, TQrEvalContext&) { return NamePart(a, &TPersonName::TitlesAfter); }, K::Text);
    AddLookup(u"OznDPH"_s, u"7SS"_s, u"OznDPH(<D>,<Z>)|Vrací označení podle datumu <D> a zkratky <Z> "_s, OznDPH,
              K::Text);
    Add(u"OznDPHSaz"_s, u"7N"_s, u"OznDPHs(<ASazba>)|Vrací označení sazby DPH podle <ASazba>"_s, OznDPHSaz, K::Text);
    // The argument may be left out, so OznDPH0 can be called with an empty list and must not read
    // a[0] without checking the size.
    Add(u"OznDPH0"_s, u"7S"_s, u"OznDPH0(<S>)|Vrací označení DPH0"_s, OznDPH0, K::Text, {0, 1});
    Add(u"UDZnamPredv"_s, u"7S"_s, u"UDZnamPredv(<Typ>)|Vrací znaménko pro předvahu podle typu účtu"_s, UDZnamPredv,
        K::Floating);
    Add(u"UDZnamOb"_s, u"7S"_s, u"UDZnamOb(<Typ>)|Vrací znaménko pro zůstatek podle typu účtu"_s, UDZnamOb,
        K::Floating);
    Add(u"NazevTypuUzavOp"_s, u"7S"_s, u"NazevTypuUzavOp(<Typ>)|Vrací název typu uzávěrkové operace"_s, NazevTypuUzavOp,
        K::Text);
    Add(u"NazevTypuUctu"_s, u"7S"_s, u"NazevTypuUctu(<Účet>)|Vrací název typu účtu"_s, NazevTypuUctu, K::Text);
    Add(u"RozvrhNazevTypuUctu"_s, u"7S"_s, u"RozvrhNazevTypuUctu(<Účet>)|Vrací název typu účtu rozvrhu"_s,
        RozvrhNazevTypuUctu, K::Text);
    AddLookup(u"RozvrhNazev"_s, u"7S"_s, u"RozvrhNazev(<Účet>)|Vrací název účtu rozvrhu"_s, RozvrhNazev, K::Text);
    // Registered without the per-run cache, since the same two names give another value as the
    // dataset moves from row to row.
    Add(u"FloatAsString"_s, u"7SS"_s, u"FloatAsString(<Table>,<Field>)|Řetězec číselného údaje Field.AsString"_s,
        FloatAsString, K::Text);
    // Tests whether the characters of the text form an integer. A value that is itself a number is
    // not a text and gives the error value.
    Add(
        u"IsInteger"_s, u"7S"_s, u"IsInteger(<S>)|Je řetězec typu Integer"_s,
        [](const TArgs& a, TQrEvalContext&) {
            return IsText(a[0]) ? TQrValue::Logical(IsIntegerStr(a[0].Text)) : TQrValue::Error();
        },
        K::Logical);
    AddNoArgs(u"DateSeparator"_s, u"DateSeparator|Vrací oddělovač datumu"_s,
              Const([] { return TQrValue::String(u"."_s); }), K::Text);
    // The name in capitals only goes into the error message; the function is registered under the
    // mixed-case one. The same holds for RoundUpEx.
    AddChecking(u"RoundAriEx"_s, u"7NN"_s,
                u"RoundAriEx(<N>,<O>)|provede aritm. zaokrouhlení <N> za zadaný počet desetinných míst <O>"_s,
                [](const TArgs& a, TQrEvalContext&) { return Rounded(a, u"ROUNDARIEX"_s, RoundEx); }, K::Floating, {2});
    AddChecking(u"RoundUpEx"_s, u"7NN"_s,
                u"RoundUpEx(<N>,<O>)|provede zaokrouhlení nahoru <N> za zadaný počet desetinných míst <O>"_s,
                [](const TArgs& a, TQrEvalContext&) { return Rounded(a, u"ROUNDUPEX"_s, RoundUpEx); }, K::Floating,
                {2});
    // IsEmpty and IsNotEmpty are the engine's own.
    AddLookup(u"DatSplatByDokl"_s, u"7SSN"_s,
              u"GetDatSplatByDokl(<DoklRada>,<DoklCislo>,<Klic>)|Vrací datum splatnosti podle dokladu"_s,
              DatSplatByDokl, K::Text);
    AddLookup(u"VarSymByDokl"_s, u"7SSN"_s,
              u"GetVarSymByDokl(<DoklRada>,<DoklCislo>,<Klic>)|Vrací variabilní symbol podle dokladu"_s, VarSymByDokl,
              K::Text);
    AddNoArgs(u"IsJednoduche"_s, u"IsJednoduche|Vede zpracovávaná firma daňovou evidenci"_s, IsJednoduche, K::Logical);
    AddNoArgs(u"IsDomaci"_s, u"IsDomaci|Vede zpracovávaná firma domácí účetnictví"_s, IsDomaci, K::Logical);
    AddNoArgs(u"IsPodvojne"_s, u"IsPodvojne|Vede zpracovávaná firma účetnictví"_s, IsPodvojne, K::Logical);
    // The captions refuse arguments.
    Add(u"CapSloupec"_s, u"7"_s, u"CapSloupec|Popis údaje sloupec"_s, CapSloupec, K::Text, {0});
    // The explicit {0} is what the signature "7" would give as well. AddNoArgs would not do here,
    // because it lets arguments pass.
    Add(u"CapStredisko"_s, u"7"_s, u"CapStredisko|Popis sloupce střediska"_s, CapStredisko, K::Text, {0});
    Add(u"CapVykon"_s, u"7"_s, u"CapVykon|Popis sloupce výkonu"_s, CapVykon, K::Text, {0});
    Add(u"CapZakazka"_s, u"7"_s, u"CapZakazka|Popis sloupce zakázky"_s, CapZakazka, K::Text, {0});
    Add(u"NazevTypuSloupce"_s, u"7S"_s, u"NazevTypuSloupce(<Typ>)|Vrací název typu sloupce"_s, NazevTypuSloupce,
        K::Text);
    AddLookup(u"GetStredNazev"_s, u"7S"_s, u"GetStredNazev(<Stredisko>)|Vrací název střediska"_s, GetStredNazev,
              K::Text);
    AddLookup(u"GetZakazkyNazev"_s, u"7S"_s, u"GetZakazkyNazev(<Zakazka>)|Vrací název zakázky"_s, GetZakazkyNazev,
              K::Text);
    AddLookup(u"GetVykonyNazev"_s, u"7S"_s, u"GetVykonyNazev(<Vykon>)|Vrací název výkonu"_s, GetVykonyNazev, K::Text);
    AddLookup(u"MistoBanky"_s, u"7SS"_s, u"(<Ucet>,<Kod banky>)|Vrací místo (sídlo) banky z účtů vlastní firmy"_s,
              MistoBanky, K::Text);
    // The program parameters may not exist yet, and the pointer is tested at each evaluation; the
    // version is then an empty text.
    AddNoArgs(u"VerzeProgramu"_s, u"VerzeProgramu|Vrací verzi programu"_s,
              Const([] { return TQrValue::String(data::PrgParam ? data::PrgParam->VersionText3() : QString()); }),
              K::Text);
    AddNoArgs(u"Uzivatel"_s, u"Uzivatel|Vrací jméno přihlášeného uživatele"_s,
              Const([] { return TQrValue::String(StateUserName()); }), K::Text);
    // NastavenaFirma is the engine's own.
    AddNoArgs(u"PelornUsrIni"_s, u"PelornUsrIni|Vrací ini soubor s informacemi o uživatelském nastavení programu"_s,
              Const([] { return TQrValue::String(StateUserIniFileName()); }), K::Text);
    AddNoArgs(u"ReportIni"_s, u"ReportIni|Vrací ini soubor s informacemi o nastavení sestavy"_s,
              Const([] { return TQrValue::String(data::SestavyIniFileName()); }), K::Text);
    AddNoArgs(u"PrintDate"_s, u"PrintDate|Vrací zda tisknout datum"_s,
              Const([] { return TQrValue::Logical(StatePrintDate()); }), K::Logical);
    AddNoArgs(u"PrintOznFy"_s, u"PrintOznFy|Vrací zda tisknout označení firmy"_s,
              Const([] { return TQrValue::Logical(StatePrintOznFy()); }), K::Logical);
    AddNoArgs(u"CaptionFirmy"_s, u"CaptionFirmy|Vrací jednořádkový popis zpracovávané firmy"_s, CaptionFirmy, K::Text);
    // From here to GetAdresyKodBanky the entries are lookups by the firm's short code, cached
    // because a list tends to ask for the same firm on many rows. GetAdresySplatnost is the only
    // one of them declared as an integer.
    AddLookup(u"NazevFirmy"_s, u"7S"_s, u"NazevFirmy(<AZkratka>)|Vrací název firmy z adresáře firem"_s, NazevFirmy,
              K::Text);
    AddLookup(u"GetAdresyTelefon"_s, u"7S"_s,
              u"GetAdresyTelefon(<S>)|Vrací telefonní číslo z adresáře firem podle zkratky"_s, GetAdresyTelefon,
              K::Text);
    AddLookup(u"GetAdresyPSC"_s, u"7S"_s, u"GetAdresyPSC(<S>)|Vrací PSČ z adresáře firem podle zkratky"_s, GetAdresyPSC,
              K::Text);
    AddLookup(
        u"GetAdresyNazevInformativni"_s, u"7S"_s,
        u"GetAdresyNazevInformativni(<S>)|Vrací název firmy nebo příjmení a místo z adresáře firem podle zkratky"_s,
        GetAdresyNazevInformativni, K::Text);
    AddLookup(u"GetAdresyUlice"_s, u"7S"_s, u"GetAdresyUlice(<S>)|Vrací ulici z adresáře firem podle zkratky"_s,
              GetAdresyUlice, K::Text);
    AddLookup(u"GetAdresyMisto"_s, u"7S"_s, u"GetAdresyMisto(<S>)|Vrací místo z adresáře firem podle zkratky"_s,
              GetAdresyMisto, K::Text);
    AddLookup(u"GetAdresyMobil"_s, u"7S"_s,
              u"GetAdresyMobil(<S>)|Vrací telefonní číslo mobilu z adresáře firem podle zkratky"_s, GetAdresyMobil,
              K::Text);
    AddLookup(u"GetAdresyEmail"_s, u"7S"_s,
              u"GetAdresyEmail(<S>)|Vrací telefonní číslo emailu z adresáře firem podle zkratky"_s, GetAdresyEmail,
              K::Text);
    AddLookup(u"GetAdresyFax"_s, u"7S"_s, u"GetAdresyFax(<S>)|Vrací faxové číslo z adresáře firem podle zkratky"_s,
              GetAdresyFax, K::Text);
    AddLookup(u"GetAdresySplatnost"_s, u"7S"_s,
              u"GetAdresySplatnost(<S>)|Vrací splatnost z adresáře firem podle zkratky"_s, GetAdresySplatnost,
              K::Integer);
    AddLookup(u"GetAdresyBaUcet"_s, u"7S"_s,
              u"GetAdresyBaUcet(<S>)|Vrací bankovní účet z adresáře firem podle zkratky"_s, GetAdresyBaUcet, K::Text);
    AddLookup(u"GetAdresyKodBanky"_s, u"7S"_s,
              u"GetAdresyKodBanky(<S>)|Vrací kód banky z adresáře firem podle zkratky"_s, GetAdresyKodBanky, K::Text);
    AddLookup(u"GetSloupceNazev"_s, u"7S"_s, u"GetSloupceNazev(<S>)|Vrací popis sloupce ze seznamu sloupců"_s,
              GetSloupceNazev, K::Text);
}

}  // namespace general

// Nothing in this code registers itself at program start, so this has to be called before a report
// uses any of the names above.
void RegisterQqrFunctions() { general::RegisterAll(); }

}  // namespace pelorn::reports::functions
