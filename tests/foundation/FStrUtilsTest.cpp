/*
 * Checks text helpers: number reading, code increments, searching, padding, escaping, accents,
 * encodings, word splitting and value conversion. Many tests run a table of inputs and expected
 * results through one function, and no test leaves state for another. Positions count from 1, with
 * 0 for not found. Bad input is mostly answered with false, zero or an empty text, so the tests
 * spell out which of these applies. Results that depend on the locale are built with its decimal
 * separator rather than a fixed comma.
 */
#include "foundation/FStrUtils.h"

#include <gtest/gtest.h>

#include <QObject>

using namespace pelorn;

namespace {

// Leading spaces and a sign are accepted, and 0x, $ or x marks a hexadecimal number; a trailing
// space or any leftover character refuses the whole text.
TEST(TryStrToInt, ReadsDecimalAndHexadecimalIntegers)
{
    // Hexadecimal input may fill all 32 bits and is taken as a bit pattern, so 0xFFFFFFFF is -1,
    // while decimal 2147483648 is one too large and fails. The lowest int is written as a
    // subtraction because 2147483648 does not fit an int literal.
    const struct {
        const char* text;
        bool ok;
        int value;
    } cases[] = {
        {"31", true, 31},
        {"  31", true, 31},
        {"+31", true, 31},
        {"-31", true, -31},
        {"0x1F", true, 31},
        {"0X1f", true, 31},
        {"$1F", true, 31},
        {"x1F", true, 31},
        {"X1f", true, 31},
        {"-0x10", true, -16},
        {"0xFFFFFFFF", true, -1},
        {"$7FFFFFFF", true, 2147483647},
        {"2147483647", true, 2147483647},
        {"-2147483648", true, int(-2147483647 - 1)},
        {"2147483648", false, 0},
        {"0x1FFFFFFFF", false, 0},
        {"0x", false, 0},
        {"12abc", false, 0},
        {"31 ", false, 0},
        {"", false, 0},
        {"-", false, 0},
        {"1.5", false, 0},
        {"0", true, 0},
    };
    for (const auto& c : cases) {
        // No row expects 12345, so a success that forgets to store its result is noticed.
        int v = 12345;
        EXPECT_EQ(TryStrToInt(QString::fromUtf8(c.text), v), c.ok) << c.text;
        // The variable is checked after a success only; what it holds after a failure is left
        // open.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
        // A failure and a real 0 look the same here, so callers who must tell them apart need the
        // check on the next line.
        EXPECT_EQ(StrToIntOrZero(QString::fromUtf8(c.text)), c.ok ? c.value : 0) << c.text;
        EXPECT_EQ(IsIntegerStr(QString::fromUtf8(c.text)), c.ok) << c.text;
    }
    EXPECT_EQ(StrToIntDef0(QString()), 0);
}

// The increment runs from the right: 9 becomes 0 and Z becomes A, each with a carry, and other
// characters are passed over. In FA-Z99 the carry goes through 99 and Z, crosses the dash and
// turns A into B. A carry that leaves the left end puts a 1 in front, which is also why a lone
// dash gives 1-.
TEST(IncAlphaNum, CarriesThroughDigitsAndLetters)
{
    const struct {
        const char* from;
        const char* to;
    } cases[] = {
        {"FA0099", "FA0100"},
        {"FA-Z99", "FB-A00"},
        {"z", "1a"},
        {"A-9", "B-0"},
        {"ZZ", "1AA"},
        {"09", "10"},
        {"", "1"},
        {"a9", "b0"},
        {"-", "1-"},
        {"2008/0001", "2008/0002"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IncAlphaNum(QString::fromUtf8(c.from)), QString::fromUtf8(c.to));
}

TEST(CountOccurrences, CountsOverlappingButPosNthDoesNot)
{
    // The text to find comes first, the text to search second.
    EXPECT_EQ(CountOccurrences(QStringLiteral(".."), QStringLiteral("a..b..")), 2);
    // Three dots hold two pairs that share the middle dot.
    EXPECT_EQ(CountOccurrences(QStringLiteral(".."), QStringLiteral("...")), 2);
    EXPECT_EQ(CountOccurrences(QStringLiteral("x"), QString()), 0);
    // In xabyabz the second ab starts at the fifth character; a third or a zeroth occurrence gives
    // 0.
    EXPECT_EQ(PosNth(QStringLiteral("ab"), QStringLiteral("xabyabz"), 2), 5);
    EXPECT_EQ(PosNth(QStringLiteral("ab"), QStringLiteral("xabyabz"), 3), 0);
    EXPECT_EQ(PosNth(QStringLiteral("ab"), QStringLiteral("xabyabz"), 0), 0);
    // The search goes on behind the whole match, so the second pair starts at 3 and not at 2.
    EXPECT_EQ(PosNth(QStringLiteral(".."), QStringLiteral("...."), 2), 3);
}

TEST(PadAndReplace, FillAndTrimCodeTexts)
{
    EXPECT_EQ(PadLeftZeros(QStringLiteral("123"), 6), QStringLiteral("000123"));
    // Padding never shortens: a text longer than the width is kept whole.
    EXPECT_EQ(PadLeftZeros(QStringLiteral("1234567"), 6), QStringLiteral("1234567"));
    EXPECT_EQ(PadLeftSpaces(QStringLiteral("7"), 3), QStringLiteral("  7"));
    EXPECT_EQ(PadRightSpaces(QStringLiteral("7"), 3), QStringLiteral("7  "));
    EXPECT_EQ(PadLeftWith(QStringLiteral("7"), u'*', 3), QStringLiteral("**7"));
    EXPECT_EQ(ReplaceLeadingChars(u'0', QStringLiteral("000123"), u' '), QStringLiteral("   123"));
    // A null character as the replacement removes the characters instead of exchanging them.
    EXPECT_EQ(ReplaceLeadingChars(u'0', QStringLiteral("000123"), QChar()), QStringLiteral("123"));
    EXPECT_EQ(ReplaceTrailingChars(u'0', QStringLiteral("12300"), u'_'), QStringLiteral("123__"));
    EXPECT_EQ(ReplaceTrailingChars(u'0', QStringLiteral("000"), QChar()), QString());
    // One pass from the left: the four letters make two matches, and the result is not searched
    // again, which would shorten it to a-a.
    EXPECT_EQ(ReplaceAll(QStringLiteral("aa"), QStringLiteral("aaaa-a"), QStringLiteral("a")), QStringLiteral("aa-a"));
    // An empty search text leaves the input unchanged.
    EXPECT_EQ(ReplaceAll(QString(), QStringLiteral("abc"), QStringLiteral("x")), QStringLiteral("abc"));
    EXPECT_EQ(ReplaceAll(QStringLiteral("A"), QStringLiteral("aA"), QStringLiteral("x")), QStringLiteral("ax"));
    EXPECT_EQ(RemovePrefix(QStringLiteral("fm"), QStringLiteral("fmMain")), QStringLiteral("Main"));
    // The prefix must match in case as well.
    EXPECT_EQ(RemovePrefix(QStringLiteral("FM"), QStringLiteral("fmMain")), QStringLiteral("fmMain"));
    EXPECT_EQ(RemoveChar(QStringLiteral("1 234 567"), u' '), QStringLiteral("1234567"));
    EXPECT_EQ(RemoveTrailingChar(QStringLiteral("a/"), u'/'), QStringLiteral("a"));
    EXPECT_EQ(RemoveTrailingChar(QString(), u'/'), QString());
    EXPECT_EQ(EnsureTrailingDot(QString()), QStringLiteral("."));
    EXPECT_EQ(EnsureTrailingDot(QStringLiteral("Hotovo.")), QStringLiteral("Hotovo."));
    EXPECT_EQ(EnsureTrailingStr(QStringLiteral("a;"), QStringLiteral(";")), QStringLiteral("a;"));
    EXPECT_EQ(EnsureTrailingStr(QStringLiteral("a"), QStringLiteral(";")), QStringLiteral("a;"));
    EXPECT_EQ(CharString(u'-', 3), QStringLiteral("---"));
    // A null character gives an empty text, not three NUL characters.
    EXPECT_EQ(CharString(QChar(), 3), QString());
    EXPECT_EQ(CharString(u'-', 0), QString());
    EXPECT_EQ(LeftChars(QStringLiteral("abc"), 5), QStringLiteral("abc"));
    EXPECT_EQ(RightChars(QStringLiteral("abc"), 2), QStringLiteral("bc"));
    // QString::right returns the whole text for a negative count, so this case needs separate
    // handling.
    EXPECT_EQ(RightChars(QStringLiteral("abc"), -1), QString());
}

TEST(LineAndMarkupTexts, AreFlattenedAndEscaped)
{
    EXPECT_EQ(XmlEscapeText(QStringLiteral("a<b & \"c\"")), QStringLiteral("a&lt;b &amp; &quot;c&quot;"));
    // The ampersand is escaped even where it already starts an entity, so escaping twice changes
    // the text; the apostrophe stays as it is.
    EXPECT_EQ(XmlEscapeText(QStringLiteral("it's > &amp;")), QStringLiteral("it's &gt; &amp;amp;"));
    // Only the CR LF pair becomes a space; a lone LF stays.
    EXPECT_EQ(CrLfToSpace(QStringLiteral("a\r\nb\nc")), QStringLiteral("a b\nc"));
    // A whole run of line breaks and spaces shrinks to one space.
    EXPECT_EQ(ToSingleLine(QStringLiteral("a\r\n\r\nb  \n c")), QStringLiteral("a b c"));
    EXPECT_EQ(StripBoldTags(QStringLiteral("<b>Tučně</b>")), QStringLiteral("Tučně"));
    // An opening tag without its closing tag gives an empty text, not the text behind the tag.
    EXPECT_EQ(StripBoldTags(QStringLiteral("<b>x")), QString());
    EXPECT_EQ(StripBoldTags(QStringLiteral("obyčejně")), QStringLiteral("obyčejně"));
    EXPECT_EQ(EncloseInApostrophes(QStringLiteral("x")), QStringLiteral("'x'"));
    EXPECT_EQ(EncloseInSpaces(QStringLiteral("x")), QStringLiteral(" x "));
}

TEST(StripCzechDiacritics, ReplacesCzechAndSlovakLettersAndKeepsTheRest)
{
    EXPECT_EQ(StripCzechDiacritics(QStringLiteral("Příliš žluťoučký kůň")), QStringLiteral("Prilis zlutoucky kun"));
    // Upper and lower case are listed in the same order, so a wrong pair shows at the same place
    // in both halves.
    EXPECT_EQ(StripCzechDiacritics(QStringLiteral("ĽŔÁÄĹČÉĚÍĎŇÓÔÖŘŮÚÜÝŠŤŽ ľŕáäĺčéěíďňóôöřůúüýšťž")),
              QStringLiteral("LRAALCEEIDNOOORUUUYSTZ lraalceeidnoooruuuystz"));
    // Characters without a base letter in the table stay as they are: never NUL.
    const QString others = QStringLiteral("Łódź € „x“ § ß");
    // Ł and ź stay while the ó between them loses its accent, so the decision is made letter by
    // letter.
    const QString stripped = StripCzechDiacritics(others);
    EXPECT_EQ(stripped, QStringLiteral("Łodź € „x“ § ß"));
    EXPECT_FALSE(stripped.contains(QChar(u'\0')));
    // Decomposed input (a letter followed by a combining caron) is composed first.
    EXPECT_EQ(StripCzechDiacritics(QStringLiteral("C\u030Cesko")), QStringLiteral("Cesko"));
}

TEST(NextAccentVariant, CyclesThroughTheLettersOfEachBase)
{
    // Each letter must lead to the one behind it in this text; the repeated A at the end closes
    // the circle.
    const QString cycle = QStringLiteral("AÁÂÄĂĄA");
    for (qsizetype i = 0; i + 1 < cycle.size(); ++i)
        EXPECT_EQ(NextAccentVariant(cycle[i]), cycle[i + 1]);
    // The L letters do not come back to the plain one: after L come Ľ, Ł and Ĺ, and then Ľ again.
    EXPECT_EQ(NextAccentVariant(u'L'), QChar(u'Ľ'));
    EXPECT_EQ(NextAccentVariant(u'Ľ'), QChar(u'Ł'));
    EXPECT_EQ(NextAccentVariant(u'Ł'), QChar(u'Ĺ'));
    EXPECT_EQ(NextAccentVariant(u'Ĺ'), QChar(u'Ľ'));
    EXPECT_EQ(NextAccentVariant(u'ĺ'), QChar(u'ľ'));
    EXPECT_EQ(NextAccentVariant(u'z'), QChar(u'ž'));
    EXPECT_EQ(NextAccentVariant(u'ż'), QChar(u'z'));
    EXPECT_EQ(NextAccentVariant(u'u'), QChar(u'ú'));
    EXPECT_EQ(NextAccentVariant(u'ů'), QChar(u'ü'));
    // Characters without accented forms come back unchanged.
    EXPECT_EQ(NextAccentVariant(u'q'), QChar(u'q'));
    EXPECT_EQ(NextAccentVariant(u'7'), QChar(u'7'));
}

TEST(BinaryText, EncodesBytesAsPrintableTextAndBack)
{
    // Byte 1 is written as the digit 1 and A as itself, while the dollar sign and the line feed
    // become $ and their decimal codes, 36 and 10. The length is given explicitly, so the array
    // does not depend on a terminating NUL.
    const QByteArray bytes("\x01\x41\x24\x0A", 4);
    EXPECT_EQ(EncodeBinaryText(bytes), QStringLiteral("1A$36$10"));
    EXPECT_EQ(DecodeBinaryText(QStringLiteral("1A$36$10")), bytes);
    // All 256 byte values in one array, so the round trip also shows that neighbouring codes are
    // not read into each other.
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all += char(b);
    EXPECT_EQ(DecodeBinaryText(EncodeBinaryText(all)), all);
    // A byte above 127 becomes the character with the same code, here 0xC8.
    EXPECT_EQ(EncodeBinaryText(QByteArray("\xC8", 1)), QString(QChar(0xC8)));
    EXPECT_EQ(EncodeBinaryText(QByteArray("#", 1)), QStringLiteral("$35"));
    EXPECT_EQ(EncodeBinaryText(QByteArray("\x07\x7F\x1F", 3)),
              QString(QStringLiteral("7") + QChar(0x7F) + QStringLiteral("$31")));
    // Some texts decode to nothing at all: the word NullBookmark, and a text with a raw tab, where
    // even the readable letters before it are dropped.
    EXPECT_TRUE(DecodeBinaryText(QStringLiteral("NullBookmark")).isEmpty());
    EXPECT_TRUE(DecodeBinaryText(QStringLiteral("AB\tC")).isEmpty());
}

TEST(IsValidBankAccountNumber, AppliesTheModulo11Rule)
{
    // An empty number passes, so a caller that requires an account must check for that itself.
    EXPECT_TRUE(IsValidBankAccountNumber(QString()));
    EXPECT_FALSE(IsValidBankAccountNumber(QStringLiteral("19 2000145399")));
    // The weights from the right are 1, 2, 4, 8, 5, 10, 9, 7, 3, 6. Here they give
    // 9+18+12+40+20+10+12 = 121, which is 11 times 11; with a last digit of 8 the sum is 120 and
    // the number fails.
    EXPECT_TRUE(IsValidBankAccountNumber(QStringLiteral("2000145399")));
    EXPECT_FALSE(IsValidBankAccountNumber(QStringLiteral("2000145398")));
    // Leading zeros add nothing to the sum: 9 plus twice 1 is 11.
    EXPECT_TRUE(IsValidBankAccountNumber(QStringLiteral("000019")));
    EXPECT_TRUE(IsValidBankAccountNumber(QStringLiteral("0000000000000000000000002000145399")));
}

TEST(StartsAndEnds, EmptyPrefixNeverStartsAndEmptySuffixAlwaysEnds)
{
    // Unlike QString::startsWith, which accepts an empty prefix; the suffix check below does
    // accept an empty one.
    EXPECT_FALSE(StrStartsWith(QStringLiteral("abc"), QString()));
    EXPECT_TRUE(StrStartsWith(QStringLiteral("abc"), QStringLiteral("ab")));
    EXPECT_FALSE(StrStartsWith(QStringLiteral("abc"), QStringLiteral("AB")));
    EXPECT_TRUE(StrEndsWith(QStringLiteral("abc"), QString()));
    EXPECT_TRUE(StrEndsWith(QStringLiteral("abc"), QStringLiteral("bc")));
    EXPECT_FALSE(StrEndsWith(QStringLiteral("abc"), QStringLiteral("BC")));
    EXPECT_EQ(FirstChar(QString()), QChar());
    EXPECT_EQ(LastChar(QStringLiteral("ab")), QChar(u'b'));
    // An empty text holds no character that is not a digit, so callers who need a number must also
    // check the length.
    EXPECT_TRUE(IsAllDigits(QString()));
    EXPECT_FALSE(IsAllDigits(QStringLiteral("12a")));
    EXPECT_TRUE(IsIdentChar(u'_'));
    // A letter in Unicode terms is not enough; accented letters are refused in identifiers.
    EXPECT_FALSE(IsLetterOrUnderscore(u'č'));
    EXPECT_EQ(UpperFirstChar(QStringLiteral("čtvrtek")), QStringLiteral("Čtvrtek"));
    EXPECT_EQ(LowerFirstChar(QStringLiteral("ŘÍJEN")), QStringLiteral("řÍJEN"));
    // Case is ignored, accents are not.
    EXPECT_TRUE(SameTextLocale(QStringLiteral("Žluťoučký"), QStringLiteral("žLUŤOUČKÝ")));
    EXPECT_FALSE(SameTextLocale(QStringLiteral("kun"), QStringLiteral("kůň")));
    EXPECT_EQ(MaxStr(QStringLiteral("b"), QStringLiteral("a")), QStringLiteral("b"));
    // The comparison follows character codes, where capital B comes before small a.
    EXPECT_EQ(MaxStr(QStringLiteral("B"), QStringLiteral("a")), QStringLiteral("a"));
}

TEST(WordsAndJoins, SkipEmptyParts)
{
    const QString delims = QStringLiteral(" ,;");
    // Runs of delimiters count as one, so there are three words, and beta starts at the ninth
    // character.
    const QString s = QStringLiteral("  alfa, beta;;gama ");
    EXPECT_EQ(WordCount(s, delims), 3);
    EXPECT_EQ(WordPosition(2, s, delims), 9);
    EXPECT_EQ(ExtractWord(3, s, delims), QStringLiteral("gama"));
    EXPECT_EQ(ExtractWord(4, s, delims), QString());
    EXPECT_EQ(WordPosition(0, s, delims), 0);
    EXPECT_EQ(WordCount(QString(), delims), 0);

    EXPECT_EQ(JoinNonEmpty(QString(), QStringLiteral("B"), QStringLiteral(", ")), QStringLiteral("B"));
    EXPECT_EQ(JoinNonEmpty(QStringLiteral("A"), QString(), QStringLiteral(", ")), QStringLiteral("A"));
    EXPECT_EQ(JoinNonEmpty(QStringLiteral("A"), QStringLiteral("B"), QStringLiteral(", ")), QStringLiteral("A, B"));
    // The text is changed in place and also returned. The first call finds it empty and so adds no
    // separator.
    QString acc;
    AppendWithSeparator(acc, QStringLiteral(" and "), QStringLiteral("(a=1)"));
    EXPECT_EQ(AppendWithSeparator(acc, QStringLiteral(" and "), QStringLiteral("(b=2)")),
              QStringLiteral("(a=1) and (b=2)"));
    EXPECT_EQ(acc, QStringLiteral("(a=1) and (b=2)"));

    // Booleans are written as ano and ne, and the empty value leaves no double separator.
    EXPECT_EQ(JoinValues({1, true, QString(), QStringLiteral("x")}, QStringLiteral(";")), QStringLiteral("1;ano;x"));
    // An object pointer is written as its class name.
    QObject object;
    EXPECT_EQ(JoinValues({qint64(5000000000LL), false, QChar(u'c'), QVariant::fromValue(&object)}, QStringLiteral("|")),
              QStringLiteral("5000000000|ne|c|QObject"));
    EXPECT_EQ(JoinValues({1.5}, QStringLiteral(";")), QString(QStringLiteral("1") + LocaleDecimalSeparator() + u'5'));

    QString name, value;
    SplitNameValue(QStringLiteral(" Klic = Hodnota "), name, value);
    EXPECT_EQ(name, QStringLiteral("Klic"));
    EXPECT_EQ(value, QStringLiteral("Hodnota"));
    // Without an equals sign the whole text is the value. The name still holds Klic from the call
    // before, so this also checks that it is cleared.
    SplitNameValue(QStringLiteral("abc"), name, value);
    EXPECT_EQ(name, QString());
    EXPECT_EQ(value, QStringLiteral("abc"));
    // Only the first equals sign splits; later ones belong to the value.
    EXPECT_EQ(ValuePart(QStringLiteral("a=b=c")), QStringLiteral("b=c"));
}

// Has just the one method the join needs from a list element, so the test compiles only while
// JoinFieldNames asks for nothing more.
struct NamedField {
    QString name;
    const QString& FieldName() const { return name; }
};

TEST(JoinFieldNames, JoinsTheNamesOfNonEmptyFields)
{
    const NamedField a{QStringLiteral("Rada")}, none{QString()}, b{QStringLiteral("Cislo")};
    // The function takes the list as an initializer list or as a vector, and an empty list gives
    // an empty text.
    EXPECT_EQ(JoinFieldNames(std::initializer_list<const NamedField*>{&a, &none, &b}, QStringLiteral(";")),
              QStringLiteral("Rada;Cislo"));
    EXPECT_EQ(JoinFieldNames(std::vector<const NamedField*>{}, QStringLiteral(";")), QString());
}

TEST(FreeListObjects, DeletesEveryObjectAndKeepsTheCount)
{
    // Counts living objects through a pointer to the test's own counter, since a local class
    // cannot have static data members.
    struct Counted {
        int* alive;
        explicit Counted(int* a) : alive(a) { ++*alive; }
        ~Counted() { --*alive; }
    };
    int alive = 0;
    // The null entry checks that gaps in the list are tolerated.
    std::vector<Counted*> list{new Counted(&alive), nullptr, new Counted(&alive)};
    ASSERT_EQ(alive, 2);
    FreeListObjects(list);
    EXPECT_EQ(alive, 0);
    // The length stays and each slot becomes null, so no pointer to a deleted object remains.
    EXPECT_EQ(list, (std::vector<Counted*>{nullptr, nullptr, nullptr}));
}

TEST(CommaTextItem, ReadsItemsAsStringListsDo)
{
    // Commas and spaces both separate, quotes keep a space inside an item, and a doubled quote
    // stands for one. Two commas in a row enclose an empty item, and the comma at the end adds
    // another, which makes six.
    const QString text = QStringLiteral("alfa, \"beta gama\",,\"a\"\"b\" delta,");
    const char* expected[] = {"alfa", "beta gama", "", "a\"b", "delta", ""};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(CommaTextItem(text, i), QString::fromUtf8(expected[i])) << i;
    // An index out of range gives the same empty text as an empty item, so the result cannot serve
    // as an end mark.
    EXPECT_EQ(CommaTextItem(text, 6), QString());
    EXPECT_EQ(CommaTextItem(text, -1), QString());
}

TEST(Conversions, GiveZeroInsteadOfRaising)
{
    EXPECT_DOUBLE_EQ(StrToFloatOrZero(QStringLiteral("abc")), 0.0);
    EXPECT_DOUBLE_EQ(StrToFloatOrZero(QString(QStringLiteral(" 12") + LocaleDecimalSeparator() + u'5')), 12.5);
    // A space inside the number is accepted too.
    EXPECT_TRUE(IsFloatStr(QString(QStringLiteral("1 2") + LocaleDecimalSeparator() + u'5')));
    EXPECT_FALSE(IsFloatStr(QStringLiteral("1x")));
    EXPECT_TRUE(IsDateStr(QStringLiteral("5.3.2008")));
    // The form is right but February has no 31st day, so the calendar is checked as well.
    EXPECT_FALSE(IsDateStr(QStringLiteral("31.2.2008")));
    EXPECT_EQ(BoolTo01(true), QStringLiteral("1"));
    // Text behind the leading 1 does not matter.
    EXPECT_TRUE(StrIsTrue01(QStringLiteral("1abc")));
    EXPECT_FALSE(StrIsTrue01(QString()));
    EXPECT_EQ(BoolToAnoNe(false), QStringLiteral("ne"));
    EXPECT_TRUE(VarIsNullOrEmpty(QVariant()));
    // A variant that has a type but no value counts as null, while a stored 0 is a value.
    EXPECT_TRUE(VarIsNullOrEmpty(QVariant(QMetaType::fromType<int>(), nullptr)));
    EXPECT_FALSE(VarIsNullOrEmpty(QVariant(0)));
    EXPECT_EQ(VarAsString(QVariant()), QString());
    EXPECT_DOUBLE_EQ(VarAsFloat(QVariant(QStringLiteral("2.5"))), 2.5);
    EXPECT_FALSE(VarAsBoolean(QVariant()));
    EXPECT_TRUE(Implies(false, false));
    EXPECT_FALSE(Implies(true, false));
    // Cuts toward zero; rounding down would give -3.
    EXPECT_EQ(IntPart(-2.7), -2.0);
    EXPECT_EQ(MinInteger(3, -3), -3);
    EXPECT_EQ(MaxDouble(1.5, 2.5), 2.5);
    EXPECT_EQ(IfThenStr(false, QStringLiteral("a"), QStringLiteral("b")), QStringLiteral("b"));
}

TEST(FloatToStrGeneral, WritesFifteenSignificantDigits)
{
    // Fifteen digits hide the binary error of 0.1 + 0.2. A whole number of fifteen digits is
    // written out, while 1e15 needs sixteen and switches to the exponent form; on the small side
    // 0.0001 is still plain and 1e-5 is not.
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {0.5, "0,5"},
        {0.0, "0"},
        {-12.25, "-12,25"},
        {1e15, "1E15"},
        {123456789012345.0, "123456789012345"},
        {0.1 + 0.2, "0,3"},
        {1e-5, "1E-5"},
        {0.0001, "0,0001"},
        {1.5e-7, "1,5E-7"},
        {100.0, "100"},
        {2.0 / 3.0, "0,666666666666667"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FloatToStrGeneral(c.value, u','), QString::fromUtf8(c.text)) << c.value;
}

}  // namespace

TEST(Windows1250, CzechLettersRoundTripAndMissingCharactersBecomeQuestionMarks)
{
    const QString czech = QStringLiteral("Příliš žluťoučký kůň úpěl ďábelské ódy ŘŠČŽÝÁÍÉŮÚĚŤĎŇ");
    const QByteArray bytes = pelorn::EncodeWindows1250(czech);
    // The encoding uses one byte for a character, so both lengths must agree.
    EXPECT_EQ(bytes.size(), czech.size());
    EXPECT_EQ(static_cast<unsigned char>(bytes.at(1)), 0xF8u);  // ř
    EXPECT_EQ(pelorn::DecodeWindows1250(bytes), czech);
    // The euro sign has a place at 0x80; omega has none and becomes a question mark.
    EXPECT_EQ(pelorn::EncodeWindows1250(QStringLiteral("a€Ωb")), QByteArray("a\x80?b"));
    // Every byte reads as one character, the undefined ones included.
    QByteArray all;
    // The counter is an int because a char type could not reach 256 and the loop would not end.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const QString decoded = pelorn::DecodeWindows1250(all);
    ASSERT_EQ(decoded.size(), 256);
    // Getting the same bytes back shows that no two of them decode to the same character.
    EXPECT_EQ(pelorn::EncodeWindows1250(decoded), all);
}

// Each search runs after the occurrence found before, and the positions in
// the shortened texts add up: a one-character text's own position, a longer
// text's position less the characters it covers beyond the first.
TEST(PosOfOccurrence, PositionsOfRepeatedSearches)
{
    struct Case {
        const char* sub;
        const char* text;
        int n;
        int expected;
    };
    // In xabyabz the first ab is at 2, and in the remaining yabz it is at 2 again, which adds up
    // to 4, where PosNth gives 5. Likewise abc three times in a row gives 1+1+1 = 3. An empty
    // search text, an empty text or a count below 1 gives 0.
    const Case cases[] = {
        {",", "a,b,c", 1, 2},  {",", "a,b,c", 2, 4},       {",", "a,b,c", 3, 0}, {",", "a,b,c", 0, 0},
        {",", "a,b,c", -1, 0}, {"ab", "xabyabz", 2, 4},    {"aa", "aaaa", 2, 2}, {"", "abc", 1, 0},
        {"x", "", 1, 0},       {"abc", "abcabcabc", 3, 3},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PosOfOccurrence(QString::fromUtf8(c.sub), QString::fromUtf8(c.text), c.n), c.expected)
            << c.sub << " in " << c.text << " #" << c.n;
}
