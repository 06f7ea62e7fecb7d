/*
 * Checks how the workbook parses, computes, displays and stores cell formulas. The parameterized
 * cases share one fixture: it fills column A, types a formula into C1 and compares the displayed
 * text, so number format and error codes are checked along with the value. The later tests work on
 * their own workbooks and cover the two notations, references to other sheets through rename,
 * delete and undo, functions registered at run time, and the limit on nesting.
 */
#include "office/sheet/QWorkbook.h"

#include <gtest/gtest.h>

using namespace pelorn::office;

namespace {

// Both texts are UTF-8. The expected one is what the cell displays, so fractions carry a decimal
// comma.
struct FormulaCase {
    const char* formula;  // typed, in the Czech notation
    const char* shown;
};

// Column A: 10, 4, a text, nothing, PRAVDA, 1.2.2008 (day 39479), the text "5".
class SheetFormula : public ::testing::TestWithParam<FormulaCase> {
protected:
    // SetCellText takes the column before the row, while SetCellValue and DisplayText take the
    // sheet, the row and then the column. The cases depend on these exact cells, so changing one
    // shifts many expected results.
    void SetUp() override
    {
        book.SetCellText(0, 0, QStringLiteral("10"));
        book.SetCellText(0, 1, QStringLiteral("4"));
        book.SetCellText(0, 2, QStringLiteral("text"));
        // Row index 3 is skipped, so A4 stays empty; cases below read it as 0 and as an empty
        // text.
        book.SetCellText(0, 4, QStringLiteral("PRAVDA"));
        book.SetCellText(0, 5, QStringLiteral("1.2.2008"));
        // Set as a value because typing 5 would give a number. As a text it still adds up in
        // A1+A7, but SUM and COUNT pass over it in a range.
        book.SetCellValue(0, 6, 0, TSheetValue::FromText(QStringLiteral("5")));
    }
    TWorkbook book;
};

TEST_P(SheetFormula, ComputesWhatASpreadsheetComputes)
{
    const FormulaCase& c = GetParam();
    // Column 2, row 0 is C1, outside the cells the formulas refer to, so no case refers to itself.
    book.SetCellText(2, 0, QString::fromUtf8(c.formula));
    EXPECT_EQ(book.DisplayText(0, 0, 2), QString::fromUtf8(c.shown)) << c.formula;
}

// The minus sign binds tighter than the power, so -A2^2 is (-4)^2 = 16. Powers group from the
// left: 2^3^2 is 8^2 = 64, not 2^9 = 512.
INSTANTIATE_TEST_SUITE_P(Arithmetic, SheetFormula,
                         ::testing::Values(FormulaCase{"=A1+A2", "14"}, FormulaCase{"=A1-A2*2", "2"},
                                           FormulaCase{"=(A1-A2)*2", "12"}, FormulaCase{"=-A2^2", "16"},
                                           FormulaCase{"=2^3^2", "64"}, FormulaCase{"=A1/A2", "2,5"},
                                           FormulaCase{"=A1+A7", "15"}, FormulaCase{"=A4+1", "1"},
                                           FormulaCase{"=A5+1", "2"}, FormulaCase{"=A6+1", "39480"},
                                           FormulaCase{"=$A$1*2", "20"}, FormulaCase{"=A$1+$A2", "14"},
                                           FormulaCase{"= 1,5 * 2 ", "3"}, FormulaCase{"=\"a\"\"b\"", "a\"b"}));

// SUM(A1:A7) is 10 + 4 + 39479 = 39493, leaving out the texts and PRAVDA. Given directly, PRAVDA
// counts as 1 and "2" as 2. COUNT skips an argument that is an error, whereas SUM passes the error
// on. With no numbers at all, MAX and SUM give 0.
INSTANTIATE_TEST_SUITE_P(Functions, SheetFormula,
                         ::testing::Values(
                             // References give only their numbers and dates; given values are read as numbers.
                             FormulaCase{"=SUM(A1:A7)", "39493"}, FormulaCase{"=SUM(A1;A2;1,5)", "15,5"},
                             FormulaCase{"=SUM(A1;\"2\")", "12"}, FormulaCase{"=SUM(A1;PRAVDA)", "11"},
                             FormulaCase{"=sum(A2:A1)", "14"}, FormulaCase{"=AVERAGE(A1:A2)", "7"},
                             FormulaCase{"=COUNT(A1:A7)", "3"}, FormulaCase{"=COUNT(A1;\"x\";\"3\";PRAVDA)", "3"},
                             FormulaCase{"=COUNT(A1;1/0)", "1"}, FormulaCase{"=MAX(A1:A2;-3)", "10"},
                             FormulaCase{"=MIN(A1:A2;-3)", "-3"}, FormulaCase{"=MAX(A3)", "0"},
                             FormulaCase{"=SUM(B1:B9)", "0"}));

// Numbers sort before texts and texts before logical values. In binary 0,1+0,2 is not exactly 0,3,
// so equality has to allow for rounding. Czech order puts "ch" after "h", hence "čáp" before
// "chata"; plain character codes would reverse them.
INSTANTIATE_TEST_SUITE_P(Comparison, SheetFormula,
                         ::testing::Values(FormulaCase{"=A1>A2", "PRAVDA"}, FormulaCase{"=A1<>10", "NEPRAVDA"},
                                           FormulaCase{"=A3=\"TEXT\"", "PRAVDA"}, FormulaCase{"=A1<A3", "PRAVDA"},
                                           FormulaCase{"=A5>A3", "PRAVDA"}, FormulaCase{"=A4=0", "PRAVDA"},
                                           FormulaCase{"=A4=\"\"", "PRAVDA"}, FormulaCase{"=0,1+0,2=0,3", "PRAVDA"},
                                           FormulaCase{"=\"čáp\"<\"chata\"", "PRAVDA"}, FormulaCase{"=A2>=4", "PRAVDA"},
                                           FormulaCase{"=A2<=3", "NEPRAVDA"}));

// The limits are one step outside the sheet: XFD is the last column and 1048576 the last row.
// 10^400 overflows a double. In 1/0+Xyz the left operand's error wins. SUM(A1,A2) does not parse
// because the comma is the decimal sign, and SUM() fails on its argument count.
INSTANTIATE_TEST_SUITE_P(Errors, SheetFormula,
                         ::testing::Values(FormulaCase{"=A1/A4", "#DIV/0!"}, FormulaCase{"=A1/0", "#DIV/0!"},
                                           FormulaCase{"=0^-1", "#DIV/0!"}, FormulaCase{"=AVERAGE(A3:A4)", "#DIV/0!"},
                                           FormulaCase{"=SUM(A1:A2;A1/0)", "#DIV/0!"}, FormulaCase{"=A1+A3", "#VALUE!"},
                                           FormulaCase{"=SUM(A1;\"x\")", "#VALUE!"}, FormulaCase{"=A1:A2+1", "#VALUE!"},
                                           FormulaCase{"=10^400", "#VALUE!"}, FormulaCase{"=FOO(A1)", "#NAME?"},
                                           FormulaCase{"=Xyz+1", "#NAME?"}, FormulaCase{"=A0+1", "#REF!"},
                                           FormulaCase{"=XFE1", "#REF!"}, FormulaCase{"=A1048577", "#REF!"},
                                           FormulaCase{"='Chybí'!A1", "#REF!"}, FormulaCase{"=#REF!+1", "#REF!"},
                                           FormulaCase{"=1/0+Xyz", "#DIV/0!"},
                                           // Texts that do not parse keep their text and show #NAME?.
                                           FormulaCase{"=SUM(A1", "#NAME?"}, FormulaCase{"=1+", "#NAME?"},
                                           FormulaCase{"=SUM(A1,A2)", "#NAME?"}, FormulaCase{"=\"abc", "#NAME?"},
                                           FormulaCase{"=SUM()", "#VALUE!"}));

// The two notations: the Czech one typed and shown, the file one stored.
TEST(SheetFormulaText, CzechAndFileNotations)
{
    struct Case {
        const char* czech;
        const char* file;
    };
    // Numbers are written out anew and not copied: 0,5E-3 is stored as 0.0005. A null file text
    // marks a formula that must not parse.
    const Case cases[] = {
        {"SUM(A1;2,5)", "SUM(A1,2.5)"},
        {"'List 2'!B3+$C$4", "'List 2'!B3+$C$4"},
        {"(A1+1)*-2>=PRAVDA", "(A1+1)*-2>=TRUE"},
        {"\"x;y\"&\"z\"", nullptr},  // "&" is no operator here
        {"MAX(List2!A1:B2;0,5E-3)", "MAX(List2!A1:B2,0.0005)"},
    };
    TWorkbook book;
    book.AddSheet();
    book.AddSheet();
    book.RenameSheet(2, QStringLiteral("List2"));
    // Taken after the rename, because the cases refer to both 'List 2' and List2.
    const TSheetNameLookup names = book.SheetNames();
    for (const Case& c : cases) {
        const auto f = TSheetFormula::Parse(QString::fromUtf8(c.czech), TFormulaSyntax::Czech, names);
        if (!c.file) {
            EXPECT_FALSE(f->Valid()) << c.czech;
            // An invalid formula still returns an object, and it gives back the typed text
            // unchanged even when asked for the file notation.
            EXPECT_EQ(f->Text(TFormulaSyntax::File, names), QString::fromUtf8(c.czech));
            continue;
        }
        ASSERT_TRUE(f->Valid()) << c.czech;
        EXPECT_EQ(f->Text(TFormulaSyntax::File, names), QString::fromUtf8(c.file));
        const auto back = TSheetFormula::Parse(QString::fromUtf8(c.file), TFormulaSyntax::File, names);
        // Compared with the parsed formula's own Czech text, since the typed one may be spelled
        // differently, as 0,5E-3 is.
        EXPECT_EQ(back->Text(TFormulaSyntax::Czech, names), f->Text(TFormulaSyntax::Czech, names));
    }
}

// A formula follows its sheet through a rename and gives #REF! once the
// sheet is gone; the undo brings the sheet and the value back.
TEST(SheetFormulaText, OtherSheetsByIdentity)
{
    TWorkbook book;
    book.AddSheet();
    book.SetCellText(1, 0, 0, QStringLiteral("7"));
    book.SetCellText(0, 0, 0, QStringLiteral("='List 2'!A1*2"));
    EXPECT_EQ(book.DisplayText(0, 0, 0), QStringLiteral("14"));
    ASSERT_EQ(book.RenameSheet(1, QStringLiteral("Data")), TSheetRename::Renamed);
    // The quotes go because the new name has no space.
    EXPECT_EQ(book.EditText(0, 0, 0), QStringLiteral("=Data!A1*2"));
    book.SetCellText(1, 0, 0, QStringLiteral("8"));
    EXPECT_EQ(book.DisplayText(0, 0, 0), QStringLiteral("16"));
    // DeleteActiveSheet works on the active sheet, so the referenced one has to be made active
    // first.
    book.SetActiveSheet(1);
    ASSERT_TRUE(book.DeleteActiveSheet([] { return true; }));
    EXPECT_EQ(book.DisplayText(0, 0, 0), QStringLiteral("#REF!"));
    // Only the reference is lost; the rest of the formula stays editable.
    EXPECT_EQ(book.EditText(0, 0, 0), QStringLiteral("=#REF!*2"));
    book.Undo();
    EXPECT_EQ(book.SheetCount(), 2);
    // One undo step restores the sheet with its last value, 8, and the reference to it: 8 * 2 =
    // 16.
    EXPECT_EQ(book.DisplayText(0, 0, 0), QStringLiteral("16"));
}

// The function table grows: a function registered later is found by the
// next recalculation.
TEST(SheetFormulaFunctions, TableCanGrow)
{
    TWorkbook book;
    book.SetCellText(0, 0, QStringLiteral("=TWICEOF(3;A2)"));
    EXPECT_EQ(book.DisplayText(0, 0, 0), QStringLiteral("#NAME?"));
    // Registered in lower case and found from TWICEOF, so case does not matter. The numbers 1 and
    // 2 bound the argument count.
    RegisterSheetFunction({QStringLiteral("twiceof"), 1, 2, [](const std::vector<TFormulaArg>& args) {
                               double sum = 0;
                               for (const auto& a : args)
                                   for (const auto& v : a.values)
                                       sum += v.number;
                               return TSheetValue::FromNumber(2 * sum);
                           }});
    // Registering does not involve the workbook, so the cell has to be recalculated explicitly. A2
    // is empty and adds nothing: 2 * 3 = 6.
    book.Recalculate();
    EXPECT_EQ(book.DisplayText(0, 0, 0), QStringLiteral("6"));
    // An edit of a referenced cell recalculates by itself: 2 * (3 + 1) = 8.
    book.SetCellText(0, 1, QStringLiteral("1"));
    EXPECT_EQ(book.DisplayText(0, 0, 0), QStringLiteral("8"));
    // Three arguments exceed the maximum of 2, which gives #VALUE! because the name itself is
    // known.
    book.SetCellText(1, 0, QStringLiteral("=TWICEOF(1;2;3)"));
    EXPECT_EQ(book.DisplayText(0, 0, 1), QStringLiteral("#VALUE!"));
}

// Hostile texts neither crash nor hang: deep nesting is refused.
TEST(SheetFormulaFunctions, DeepNestingIsRefused)
{
    TWorkbook book;
    // The brackets are balanced, so the depth alone is what makes this formula fail.
    book.SetCellText(
        0, 0,
        QStringLiteral("=") + QString(5000, QLatin1Char('(')) + QStringLiteral("1") + QString(5000, QLatin1Char(')')));
    EXPECT_EQ(book.DisplayText(0, 0, 0), QStringLiteral("#NAME?"));
    // A chain of signs nests as well, without any brackets.
    book.SetCellText(0, 1, QStringLiteral("=") + QString(3000, QLatin1Char('-')) + QStringLiteral("1"));
    EXPECT_EQ(book.DisplayText(0, 1, 0), QStringLiteral("#NAME?"));
    // Ordinary nesting must still work: 1 + -(-2) = 3.
    book.SetCellText(0, 2, QStringLiteral("=((((1))))+-(-2)"));
    EXPECT_EQ(book.DisplayText(0, 2, 0), QStringLiteral("3"));
}

}  // namespace
