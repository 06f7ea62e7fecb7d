#include "office/sheet/QWorkbook.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace pelorn::office;

namespace {

struct InputCase {
    const char* typed;
    TSheetValue::Kind kind;
    double number;      // numbers, dates and truth values
    const char* shown;  // the text the cell shows afterwards
    int numFmt;
};

class SheetInput : public ::testing::TestWithParam<InputCase> {};

// What a Czech user types becomes the value a person means: the decimal
// comma, day-first dates with an optional time, times, truth values and
// error values; anything else stays text exactly as typed.
TEST_P(SheetInput, TypedTextBecomesItsValue)
{
    const InputCase& c = GetParam();
    TWorkbook book;
    book.SetCellText(1, 2, QString::fromUtf8(c.typed));
    const TSheetValue v = book.Value(0, 2, 1);
    EXPECT_EQ(v.kind, c.kind) << c.typed;
    if (c.kind == TSheetValue::Text) {
        EXPECT_EQ(v.text, QString::fromUtf8(c.typed));
    } else if (c.kind != TSheetValue::Empty && c.kind != TSheetValue::Error) {
        EXPECT_DOUBLE_EQ(v.number, c.number) << c.typed;
    }
    EXPECT_EQ(book.DisplayText(0, 2, 1), QString::fromUtf8(c.shown)) << c.typed;
    const TSheetCell* cell = book.Sheet(0).Cell(2, 1);
    EXPECT_EQ(cell ? cell->style.numFmt : 0, c.numFmt) << c.typed;
}

// Serial numbers: 1.2.2008 is day 39479 after 30.12.1899.
INSTANTIATE_TEST_SUITE_P(
    Cases, SheetInput,
    ::testing::Values(
        InputCase{"1,5", TSheetValue::Number, 1.5, "1,5", 0},
        InputCase{"-0,25", TSheetValue::Number, -0.25, "-0,25", 0}, InputCase{",5", TSheetValue::Number, 0.5, "0,5", 0},
        InputCase{"1 234,50", TSheetValue::Number, 1234.5, "1234,5", 0},
        InputCase{"42", TSheetValue::Number, 42, "42", 0}, InputCase{"1,5E3", TSheetValue::Number, 1500, "1500", 0},
        InputCase{"1.2.2008", TSheetValue::Date, 39479, "1.2.2008", 14},
        InputCase{"1. 2. 2008", TSheetValue::Date, 39479, "1.2.2008", 14},
        InputCase{"29.2.2008 13:30", TSheetValue::Date, 39507.5625, "29.2.2008 13:30", 22},
        InputCase{"6:00", TSheetValue::Date, 0.25, "6:00:00", 21},
        InputCase{"pravda", TSheetValue::Bool, 1, "PRAVDA", 0},
        InputCase{"NEPRAVDA", TSheetValue::Bool, 0, "NEPRAVDA", 0},
        InputCase{"#DIV/0!", TSheetValue::Error, 0, "#DIV/0!", 0},
        // Not numbers or dates for a Czech user: texts, kept as typed.
        InputCase{"1.5", TSheetValue::Text, 0, "1.5", 0}, InputCase{"30.2.2008", TSheetValue::Text, 0, "30.2.2008", 0},
        InputCase{"1 23,5", TSheetValue::Text, 0, "1 23,5", 0}, InputCase{"12ab", TSheetValue::Text, 0, "12ab", 0},
        InputCase{"Žluťoučký kůň", TSheetValue::Text, 0, "Žluťoučký kůň", 0},
        InputCase{"=", TSheetValue::Text, 0, "=", 0}, InputCase{"", TSheetValue::Empty, 0, "", 0},
        // Grouping by a no-break space, signs, exponents and their limits.
        InputCase{"12\u00A0345\u00A0678", TSheetValue::Number, 12345678, "12345678", 0},
        InputCase{"+5", TSheetValue::Number, 5, "5", 0},
        InputCase{" -1,5E-3 ", TSheetValue::Number, -0.0015, "-0,0015", 0},
        InputCase{"1E999", TSheetValue::Text, 0, "1E999", 0}, InputCase{"1E1234", TSheetValue::Text, 0, "1E1234", 0},
        InputCase{"1234 567", TSheetValue::Text, 0, "1234 567", 0}, InputCase{"1,", TSheetValue::Text, 0, "1,", 0},
        InputCase{"-", TSheetValue::Text, 0, "-", 0}, InputCase{"1E+", TSheetValue::Text, 0, "1E+", 0}));

// The reading of numbers by hand agrees with the pattern that describes
// typed numbers, over every short text of the characters that matter.
TEST(SheetInputNumber, ReadsWhatThePatternDescribes)
{
    const QRegularExpression pattern(
        QStringLiteral("^([+-]?)((?:\\d{1,3}(?:[ \\x{00A0}]\\d{3})+)|\\d*)(?:,(\\d+))?(?:[Ee]([+-]?\\d{1,3}))?$"));
    const auto byPattern = [&pattern](const QString& text, double* value) {
        const auto m = pattern.match(text.trimmed());
        if (!m.hasMatch() || (m.capturedLength(2) == 0 && m.capturedLength(3) == 0))
            return false;
        QString digits = m.captured(2);
        digits.remove(QLatin1Char(' '));
        digits.remove(QChar(0x00A0));
        QString number = m.captured(1) + (digits.isEmpty() ? QStringLiteral("0") : digits);
        if (m.capturedLength(3) > 0)
            number += QLatin1Char('.') + m.captured(3);
        if (m.capturedLength(4) > 0)
            number += QLatin1Char('e') + m.captured(4);
        bool ok = false;
        *value = number.toDouble(&ok);
        return ok && std::isfinite(*value);
    };
    const QString alphabet = QStringLiteral("10 ,+-E") + QChar(0x00A0);
    int texts = 0, numbers = 0;
    // Every text of up to five of these characters, and longer ones built from pieces.
    std::vector<QString> all = {QString()};
    for (int length = 1; length <= 5; ++length) {
        std::vector<QString> longer;
        for (const QString& t : all)
            if (t.size() == length - 1)
                for (QChar c : alphabet)
                    longer.push_back(t + c);
        all.insert(all.end(), longer.begin(), longer.end());
    }
    for (const char* extra : {"123 456 789,125", "1 000 000", "9999999999999999999", "0,000000000000001e-300",
                              "+12,5e+12", "1 2345", "12 345,", "\u00A0 42 \u00A0"})
        all.push_back(QString::fromUtf8(extra));
    for (const QString& t : all) {
        double mine = 0, reference = 0;
        const bool read = SheetTextToNumber(t, &mine);
        ASSERT_EQ(read, byPattern(t, &reference)) << '"' << t.toStdString() << '"';
        if (read) {
            EXPECT_EQ(mine, reference) << '"' << t.toStdString() << '"';
            ++numbers;
        }
        ++texts;
    }
    EXPECT_GT(numbers, 100);
    EXPECT_GT(texts, 30000);
}

// A formula is what follows "=", computed at once and edited in the Czech notation.
TEST(SheetInputFormula, EqualsStartsAFormula)
{
    TWorkbook book;
    book.SetCellText(1, 2, QStringLiteral("1,5"));
    book.SetCellText(1, 3, QStringLiteral("2"));
    book.SetCellText(1, 4, QStringLiteral("=SUM(B3:B4)*2,5"));
    EXPECT_DOUBLE_EQ(book.Value(0, 4, 1).number, 8.75);
    EXPECT_EQ(book.EditText(0, 4, 1), QStringLiteral("=SUM(B3:B4)*2,5"));
    EXPECT_EQ(book.FormulaText(0, 4, 1), QStringLiteral("SUM(B3:B4)*2.5"));
    EXPECT_EQ(book.DisplayText(0, 4, 1), QStringLiteral("8,75"));
}

// Entering what the cell shows for editing gives back the same value.
TEST(SheetInputFormula, EditTextEntersBackToTheSameValue)
{
    TWorkbook book;
    const QStringList typed = {QStringLiteral("0,1"),     QStringLiteral("123456789012,5"),
                               QStringLiteral("1E+20"),   QStringLiteral("31.12.2026 23:59:58"),
                               QStringLiteral("0:00:01"), QStringLiteral("-7"),
                               QStringLiteral("=1/3")};
    for (int i = 0; i < typed.size(); ++i) {
        book.SetCellText(0, i, typed[i]);
        const TSheetValue before = book.Value(0, i, 0);
        book.SetCellText(1, i, book.EditText(0, i, 0));
        EXPECT_EQ(book.Value(0, i, 1), before)
            << typed[i].toStdString() << " shown as " << book.EditText(0, i, 0).toStdString();
    }
}

// A date goes in with the format its value calls for; the cell's earlier
// format does not stay.
TEST(SheetInputDate, DateFormatFollowsTheValue)
{
    struct Case {
        QDateTime value;
        int numFmt;
        const char* shown;
    };
    const Case cases[] = {
        {QDateTime(QDate(2008, 2, 1), QTime(0, 0)), 14, "1.2.2008"},
        {QDateTime(QDate(2008, 2, 1), QTime(8, 5, 30)), 22, "1.2.2008 8:05"},
        {QDateTime(QDate(1899, 12, 30), QTime(8, 5, 30)), 21, "8:05:30"},
        {QDateTime(), 14, "30.12.1899"},  // an empty date is the value 0
    };
    TWorkbook book;
    int row = 0;
    for (const Case& c : cases) {
        book.SetCellDate(0, row, QDateTime(QDate(2000, 1, 1), QTime(10, 0)));
        book.SetCellDate(0, row, c.value);
        EXPECT_EQ(book.Sheet(0).Cell(row, 0)->style.numFmt, c.numFmt) << row;
        EXPECT_EQ(book.Value(0, row, 0).kind, TSheetValue::Date);
        EXPECT_EQ(book.DisplayText(0, row, 0), QString::fromUtf8(c.shown));
        ++row;
    }
    EXPECT_DOUBLE_EQ(book.Value(0, 3, 0).number, 0);

    // A date without a time of day: the date format, an invalid one the value 0.
    book.SetCellDate(1, 0, QDate(2008, 2, 1));
    book.SetCellDate(1, 1, QDate());
    EXPECT_EQ(book.Value(0, 0, 1), TSheetValue::FromDate(39479));
    EXPECT_EQ(book.Value(0, 1, 1), TSheetValue::FromDate(0));
    EXPECT_EQ(book.Sheet(0).Cell(0, 1)->style.numFmt, nfDate);
    EXPECT_EQ(book.Sheet(0).Cell(1, 1)->style.numFmt, nfDate);
}

}  // namespace
