/*
 * Checks the plain text side of CSV without a database: splitting text into records and records
 * into values, wrapping values for writing, turning the texts of the format boxes into characters,
 * and the code pages. Text is split in two stages, since a line break inside a wrapped value
 * belongs to the record and must survive until the record is split into values. The table-driven
 * cases run one test body over many inputs, and the quoting cases feed what was written back into
 * the splitter, so that writer and reader must agree.
 */
#include "exchange/csv/QCsvLines.h"

#include "foundation/FStrUtils.h"

#include <gtest/gtest.h>

namespace pelorn::exchange::csv {
namespace {

using namespace Qt::Literals::StringLiterals;

// One record with its separator and delimiter and the values expected from it. Name becomes part
// of the test's name, so it must be unique and made of letters, digits or underscores.
struct TSplitCase {
    const char* Name;
    QChar Separator;
    QChar Delimiter;
    QString Line;
    QStringList Values;
};

class SplitCsvLineCases : public ::testing::TestWithParam<TSplitCase> {};

TEST_P(SplitCsvLineCases, GivesTheValuesOfTheRecord)
{
    const TSplitCase& c = GetParam();
    // Starts with a leftover value to prove that SplitCsvLine replaces the list and does not
    // append to it.
    QStringList values{u"stale"_s};
    SplitCsvLine(c.Separator, c.Delimiter, c.Line, values);
    EXPECT_EQ(values, c.Values);
}

const QChar kApo = u'\'';
const QChar kQuote = u'"';
const QChar kSemi = u';';

// A delimiter wraps a value only when it is the first character, hence the kept quotes in
// BlanksKept. Inside a wrapped value a doubled delimiter gives one character: "a"";b" reads as
// a";b, because the pair does not close the value and the semicolon after it is still inside. A
// single delimiter not followed by a separator is kept, as in 'x'y'. A separator at the end of a
// line adds one more empty value.
INSTANTIATE_TEST_SUITE_P(
    Lines, SplitCsvLineCases,
    ::testing::Values(
        TSplitCase{"WrappedSeparator", kSemi, kApo, u"a;'b;c';d"_s, {u"a"_s, u"b;c"_s, u"d"_s}},
        TSplitCase{"TwoEmptyAtEnd", kSemi, kApo, u"a;;"_s, {u"a"_s, u""_s, u""_s}},
        TSplitCase{"LenientSingleDelimiter", kSemi, kApo, u"'x'y';z"_s, {u"x'y"_s, u"z"_s}},
        TSplitCase{"UnclosedRunsToTheEnd", kSemi, kApo, u"'abc"_s, {u"abc"_s}},
        TSplitCase{"EmptyFirst", kSemi, kApo, u";a"_s, {u""_s, u"a"_s}},
        TSplitCase{"EmptyLine", kSemi, kApo, u""_s, {u""_s}},
        TSplitCase{"Tab", u'\t', kQuote, u"a b\t\"c\td\"\t"_s, {u"a b"_s, u"c\td"_s, u""_s}},
        TSplitCase{"DoubledDelimiterIsOne", kSemi, kQuote, u"\"say \"\"hi\"\"\";2"_s, {u"say \"hi\""_s, u"2"_s}},
        TSplitCase{"OnlyDoubledDelimiter", kSemi, kQuote, u"\"\"\"\";\"\""_s, {u"\""_s, u""_s}},
        TSplitCase{"DelimiterThenSeparatorInside", kSemi, kQuote, u"\"a\"\";b\";c"_s, {u"a\";b"_s, u"c"_s}},
        TSplitCase{"LineBreakInside", kSemi, kQuote, u"\"first\r\nsecond\";x"_s, {u"first\r\nsecond"_s, u"x"_s}},
        TSplitCase{"BlanksKept", kSemi, kQuote, u" a ; \"b\" "_s, {u" a "_s, u" \"b\" "_s}},
        TSplitCase{"DelimiterInsideBareValue", kSemi, kQuote, u"5\"x;y"_s, {u"5\"x"_s, u"y"_s}}),
    [](const ::testing::TestParamInfo<TSplitCase>& info) { return std::string(info.param.Name); });

TEST(SplitCsvRecords, KeepsLineBreaksInsideWrappedValuesAndEndsRecordsAtOthers)
{
    // Mixes both kinds of line end and puts a break inside two wrapped values. In record B the
    // doubled quote just before the break must not count as the closing one.
    const QString text = u"Název;Poznámka\r\nA;\"dva\r\nřádky\"\r\nB;\"x\"\"\ny\"\nC;'z\r\n\r\nD;\"\""_s;
    const QStringList records = SplitCsvRecords(text, kSemi, kQuote);
    ASSERT_EQ(records.size(), 6);
    EXPECT_EQ(records[0], u"Název;Poznámka"_s);
    EXPECT_EQ(records[1], u"A;\"dva\r\nřádky\""_s);
    EXPECT_EQ(records[2], u"B;\"x\"\"\ny\""_s);
    EXPECT_EQ(records[3], u"C;'z"_s);  // the apostrophe is no delimiter here
    // An empty line between others is a record of its own and is not skipped.
    EXPECT_EQ(records[4], u""_s);
    EXPECT_EQ(records[5], u"D;\"\""_s);
    QStringList values;
    SplitCsvLine(kSemi, kQuote, records[2], values);
    // The record keeps its delimiters as written; only this second stage removes them and halves
    // the doubled quote.
    EXPECT_EQ(values, (QStringList{u"B"_s, u"x\"\ny"_s}));
}

TEST(SplitCsvRecords, EmptyTextHasNoRecordAndLastLineBreakIsOptional)
{
    EXPECT_TRUE(SplitCsvRecords(QString(), kSemi, kQuote).isEmpty());
    EXPECT_EQ(SplitCsvRecords(u"a\r\nb\r\n"_s, kSemi, kQuote), (QStringList{u"a"_s, u"b"_s}));
    // A carriage return alone ends a record too.
    EXPECT_EQ(SplitCsvRecords(u"a\rb"_s, kSemi, kQuote), (QStringList{u"a"_s, u"b"_s}));
}

// IsString tells a text field from a number, which matters in Text mode: there ab is wrapped and
// 12,5 is not.
struct TQuoteCase {
    const char* Name;
    QString Value;
    bool IsString;
    TCsvDelimiterMode Mode;
    QString Written;
};

class QuoteCsvValueCases : public ::testing::TestWithParam<TQuoteCase> {};

TEST_P(QuoteCsvValueCases, WrapsWhereTheModeSaysAndReadsBack)
{
    const TQuoteCase& c = GetParam();
    const QString written = QuoteCsvValue(c.Value, c.IsString, c.Mode, kSemi, kQuote);
    EXPECT_EQ(written, c.Written);
    QStringList values;
    // A second value is appended so that a wrapping that fails to close would swallow it and show
    // up here.
    SplitCsvLine(kSemi, kQuote, written + u";end"_s, values);
    EXPECT_EQ(values, (QStringList{c.Value, u"end"_s}));
}

using M = TCsvDelimiterMode;
// Needed wraps for a separator, a delimiter or a line break; Text also wraps strings, even empty
// ones; All wraps everything. A number holding the separator is wrapped in Text mode as well,
// since 1;5 would otherwise read back as two values.
INSTANTIATE_TEST_SUITE_P(
    Values, QuoteCsvValueCases,
    ::testing::Values(TQuoteCase{"NeededBare", u"ab"_s, true, M::Needed, u"ab"_s},
                      TQuoteCase{"NeededSeparator", u"a;b"_s, true, M::Needed, u"\"a;b\""_s},
                      TQuoteCase{"NeededLeadingDelimiter", u"\"a"_s, true, M::Needed, u"\"\"\"a\""_s},
                      TQuoteCase{"NeededInnerDelimiter", u"5\" disk"_s, true, M::Needed, u"\"5\"\" disk\""_s},
                      TQuoteCase{"NeededDelimiterThenSeparator", u"x\";y"_s, false, M::Needed, u"\"x\"\";y\""_s},
                      TQuoteCase{"NeededLineBreak", u"a\r\nb"_s, true, M::Needed, u"\"a\r\nb\""_s},
                      TQuoteCase{"NeededEmpty", u""_s, true, M::Needed, u""_s},
                      TQuoteCase{"TextString", u"ab"_s, true, M::Text, u"\"ab\""_s},
                      TQuoteCase{"TextEmptyString", u""_s, true, M::Text, u"\"\""_s},
                      TQuoteCase{"TextNumber", u"12,5"_s, false, M::Text, u"12,5"_s},
                      TQuoteCase{"TextNumberWithSeparator", u"1;5"_s, false, M::Text, u"\"1;5\""_s},
                      TQuoteCase{"AllNumber", u"7"_s, false, M::All, u"\"7\""_s},
                      TQuoteCase{"AllEmpty", u""_s, false, M::All, u"\"\""_s}),
    [](const ::testing::TestParamInfo<TQuoteCase>& info) { return std::string(info.param.Name); });

TEST(CsvFormatBoxes, SeparatorAndDelimiterTextsGiveTheirCharacters)
{
    EXPECT_EQ(ExportSeparatorFromText(u","_s), u',');
    EXPECT_EQ(ExportSeparatorFromText(kTabText), u'\t');
    EXPECT_EQ(ExportSeparatorFromText(u""_s), u';');
    // Export accepts exactly one character and falls back to the semicolon for anything else,
    // while import takes the first character and gives a blank for an empty text.
    EXPECT_EQ(ExportSeparatorFromText(u",;"_s), u';');
    EXPECT_EQ(ImportCharFromText(u",;"_s), u',');
    EXPECT_EQ(ImportCharFromText(kTabText), u'\t');
    EXPECT_EQ(ImportCharFromText(u""_s), u' ');
}

TEST(CsvCodePages, Utf8WithOrWithoutMarkAndWindows1250ReadTheSame)
{
    const QString czech = u"Žluťoučký kůň;Příliš"_s;
    EXPECT_EQ(DecodeCsvBytes(EncodeCsvText(czech, TCsvCodePage::Utf8, true)), czech);
    EXPECT_EQ(DecodeCsvBytes(czech.toUtf8()), czech);
    const QByteArray cp1250 = EncodeCsvText(czech, TCsvCodePage::Windows1250, true);
    // One byte for each character, so asking for the mark adds nothing in Windows-1250.
    EXPECT_EQ(cp1250.size(), czech.size());
    EXPECT_EQ(DecodeCsvBytes(cp1250), czech);
    EXPECT_TRUE(EncodeCsvText(u"a"_s, TCsvCodePage::Utf8, true).startsWith("\xEF\xBB\xBF"));
    EXPECT_EQ(EncodeCsvText(u"a"_s, TCsvCodePage::Utf8, false), QByteArray("a"));
}

TEST(CsvCodePages, FindsTheFirstCharacterWindows1250Lacks)
{
    // The question mark is in the text on purpose: a real one must not be mistaken for the
    // substitute of a character that cannot be encoded.
    EXPECT_EQ(FirstCharWithoutWindows1250(u"Kč? € ok"_s), -1);
    // Counted from zero: Z 0, ł 1, blank 2, ₽ 3. The ł exists in Windows-1250; the ¥ does not, but
    // it comes later.
    EXPECT_EQ(FirstCharWithoutWindows1250(u"Zł ₽ ¥"_s), 3);
    // The emoji takes two UTF-16 units, and the index is that of the first one.
    EXPECT_EQ(FirstCharWithoutWindows1250(u"a😀"_s), 1);
}

}  // namespace
}  // namespace pelorn::exchange::csv
