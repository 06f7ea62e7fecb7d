/*
 * Parses report expressions from text, evaluates them against small in-memory tables and compares
 * the kind, value and printed text of each result with literals. The fixture supplies the tables,
 * fixed hooks for clock, company name and print-date option, and a context that finds data sets by
 * name and records complaints about functions. One-off checks parse a fresh expression per call,
 * while aggregate tests keep the expression object, because sums and counts live in it between
 * calls. Variables live in the context instead. Hooks, registered functions and the ini file name
 * lie outside the fixture, so setup and cleanup order matters.
 */
#include "reports/engine/QqrExpr.h"

#include "tests/reports/engine/EngineTestSupport.h"

#include "data/QReportsIni.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace pelorn::reports::qr {
namespace {

using namespace Qt::StringLiterals;

using dataset::TFieldType;
using test::MakeTable;

// Evaluation context with fixed answers. It records each complaint it receives as it comes, so a
// test can check both what was reported and how often.
class Context : public TQrEvalContext {
public:
    dataset::TDataSet* FindDataSet(const QString& name) override
    {
        // The first set whose name matches without regard to case wins, which is why doklady.POCET
        // and IsNotEmpty('doklady') reach the table named Doklady.
        for (dataset::TDataSet* ds : Sets)
            if (ds->Name().compare(name, Qt::CaseInsensitive) == 0)
                return ds;
        // Null is the normal answer for an unknown name. Evaluation has to turn it into an error
        // value, as the cases Nikde.Text and IsEmpty('Nikde') expect.
        return nullptr;
    }
    // The constant behind the expected text "Strana 3" for 'Strana '+PAGENUMBER.
    int PageNumber() const override { return 3; }
    // Appends without looking for duplicates, so a name reported twice would be listed twice. The
    // test that expects one entry therefore checks the reporting side, not this list.
    void UnknownFunction(const QString& name) override { Unknown << name; }
    void FunctionRefused(const QString& name, const QString& message) override { Refused << name + u": "_s + message; }
    // Borrowed pointers: the tables must outlive every evaluation that uses this context. Tests
    // swap the list to make a name resolve to another table or to nothing.
    std::vector<dataset::TDataSet*> Sets;
    QStringList Unknown;
    QStringList Refused;
};

// Gives each test the same one-record table, an empty table and repeatable surroundings, so that
// expected texts can be written as literals.
class Expressions : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The single record is picked for its edge cases: an amount with a decimal part, a time
        // with one-digit hour, minute and second parts (9:05:07), and a midnight date-time whose
        // time must not be printed. Tests read the fields without calling First(), so they rely on
        // the table standing on this record.
        m_doklady =
            MakeTable(QStringLiteral("Doklady"),
                      {{QStringLiteral("Text"), TFieldType::ftString, 60},
                       {QStringLiteral("Pocet"), TFieldType::ftInteger},
                       {QStringLiteral("Castka"), TFieldType::ftCurrency},
                       {QStringLiteral("Zaplaceno"), TFieldType::ftBoolean},
                       {QStringLiteral("Datum"), TFieldType::ftDate},
                       {QStringLiteral("Vznik"), TFieldType::ftDateTime},
                       {QStringLiteral("Vznik2"), TFieldType::ftDateTime}},
                      {{QStringLiteral("Žluťoučký kůň"), 7, 1234.5, true, QDate(2008, 3, 5),
                        QDateTime(QDate(2008, 12, 1), QTime(9, 5, 7)), QDateTime(QDate(2008, 1, 2), QTime(0, 0))}});
        // A table with a field but no records, for IsEmpty and EOF.
        m_prazdne = MakeTable(QStringLiteral("Prazdne"), {{QStringLiteral("A"), TFieldType::ftInteger}}, {});
        m_context.Sets = {m_doklady.get(), m_prazdne.get()};
        // A fixed moment makes Date, Time, RepDatum and PRINTDATE predictable: 30.6.2008 and
        // 14:03:09.
        SetReportClock([] { return QDateTime(QDate(2008, 6, 30), QTime(14, 3, 9)); });
        SetCompanyNameSource([] { return QStringLiteral("Stavby Říčany s.r.o."); });
        // The lambda reads the member when the option is asked for, not now, so a test can still
        // change m_printDate after SetUp has run.
        SetPrintDateOption([this] { return m_printDate; });
    }
    void TearDown() override
    {
        // The hooks outlive the fixture, and the print-date hook holds a pointer to it. Without
        // this reset, a later evaluation could call into a destroyed object.
        SetReportClock({});
        SetCompanyNameSource({});
        SetPrintDateOption({});
    }

    // Parses anew on each call, so no aggregate state carries over from one call to the next.
    // m_context is shared by the calls of a test, so variables and the lists of unknown and
    // refused functions do carry over.
    TQrValue Eval(const QString& text)
    {
        TQrExpression e = TQrExpression::Parse(text);
        return e.Evaluate(m_context);
    }

    // An expression, the kind of its value and the text a template prints.
    struct Printed {
        // UTF-8, converted with fromUtf8 before parsing, because many cases hold Czech letters.
        const char* expression;
        TQrKind kind;
        // Compared with toStdString, which also gives UTF-8. Error cases name the printed mark
        // #CHYBA here.
        const char* printed;
    };
    // Runs the cases in order against the one context. A failed case does not stop the following
    // ones, since only EXPECT checks are used.
    void ExpectPrinted(std::initializer_list<Printed> cases)
    {
        for (const Printed& c : cases) {
            // The checks below are the same lines for each case, so the expression has to be added
            // to the failure message to tell which one failed.
            SCOPED_TRACE(c.expression);
            const TQrValue v = Eval(QString::fromUtf8(c.expression));
            EXPECT_EQ(int(v.Kind), int(c.kind));
            EXPECT_EQ(DisplayText(v).toStdString(), c.printed);
        }
    }

    // Declared before m_context, hence destroyed after it, so the raw pointers in the context do
    // not outlive the tables they point to.
    std::unique_ptr<dataset::TMemTable> m_doklady, m_prazdne;
    Context m_context;
    bool m_printDate = true;
};

// Shows where results leave the kind of their operands. 7/2 is Floating 3,5 although both sides
// are integers, and 2147483647+1 becomes Floating 2147483648 instead of wrapping round at 32 bits.
// 0.1+0.2=0.3 must hold, though in plain doubles the sum is 0.30000000000000004, so equality
// cannot be a bitwise comparison.
TEST_F(Expressions, ValuesKindsAndPrintedTexts)
{
    // Kinds are not converted silently except when + joins a number to a text: 'a'-1, '1'=1, 1 and
    // 2, and an IF whose condition is a number all give errors. IF takes exactly three arguments.
    // Date fields arrive as Text, so + joins them like any other text. A text that fails to parse
    // still evaluates, to an error value, and needs no separate check here.
    ExpectPrinted({
        // arithmetic and precedence
        {"1+2*3", TQrKind::Integer, "7"},
        {"(1+2)*3", TQrKind::Integer, "9"},
        {"7/2", TQrKind::Floating, "3,5"},
        {"-2*-3", TQrKind::Integer, "6"},
        {"2147483647+1", TQrKind::Floating, "2147483648"},
        {"1/0", TQrKind::Error, "#CHYBA"},
        {"0.1+0.2=0.3", TQrKind::Logical, "Ano"},
        // texts: apostrophes doubled, joined by +, numbers joined as text
        {"'Příliš ''žluťoučký'' kůň'", TQrKind::Text, "Příliš 'žluťoučký' kůň"},
        {"'Strana '+PAGENUMBER", TQrKind::Text, "Strana 3"},
        {"'Částka: '+Doklady.Castka", TQrKind::Text, "Částka: 1234,5"},
        {"'a'-1", TQrKind::Error, "#CHYBA"},
        // comparisons: texts in the Czech order (ch after h, č after c)
        {"'chata'>'hrad'", TQrKind::Logical, "Ano"},
        {"'čas'>'cesta'", TQrKind::Logical, "Ano"},
        {"'Ábel'<'Bedřich'", TQrKind::Logical, "Ano"},
        {"2<>2", TQrKind::Logical, "Ne"},
        {"1<=1 and not (2>=3) or 1=0", TQrKind::Logical, "Ano"},
        {"1 and 2", TQrKind::Error, "#CHYBA"},
        {"'1'=1", TQrKind::Error, "#CHYBA"},
        // IF, with a function name in another case
        {"IF(Doklady.Zaplaceno,'Ano','Ne')", TQrKind::Text, "Ano"},
        {"if(Doklady.Pocet>10, 'hodně', 'málo')", TQrKind::Text, "málo"},
        {"If(1, 'a', 'b')", TQrKind::Error, "#CHYBA"},
        {"IF(1=1,'a')", TQrKind::Error, "#CHYBA"},
        {"IF(1=1,'a','b','c')", TQrKind::Error, "#CHYBA"},
        // fields by type; dates as "d.m.yyyy", the time only when not midnight
        {"Doklady.Text", TQrKind::Text, "Žluťoučký kůň"},
        {"doklady.POCET", TQrKind::Integer, "7"},
        {"Doklady.Castka", TQrKind::Floating, "1234,5"},
        {"Doklady.Zaplaceno", TQrKind::Logical, "Ano"},
        {"Doklady.Datum", TQrKind::Text, "5.3.2008"},
        {"Doklady.Vznik", TQrKind::Text, "1.12.2008 9:05:07"},
        {"Doklady.Vznik2", TQrKind::Text, "2.1.2008"},
        {"Doklady.Nic", TQrKind::Error, "#CHYBA"},
        {"Nikde.Text", TQrKind::Error, "#CHYBA"},
        // the engine's and the program's functions
        {"Date+' '+Time", TQrKind::Text, "30.6.2008 14:03:09"},
        {"RepDatum", TQrKind::Text, "30.6.2008"},
        {"NastavenaFirma", TQrKind::Text, "Stavby Říčany s.r.o."},
        {"IsEmpty('Prazdne')", TQrKind::Logical, "Ano"},
        {"IsNotEmpty('doklady')", TQrKind::Logical, "Ano"},
        {"IsEmpty('Nikde')", TQrKind::Error, "#CHYBA"},
        {"IsEmpty(1)", TQrKind::Error, "#CHYBA"},
        {"IsEmpty()", TQrKind::Error, "#CHYBA"},
        {"IsEmpty('Doklady','Prazdne')", TQrKind::Error, "#CHYBA"},
        // texts that do not parse
        {"'neukončený", TQrKind::Error, "#CHYBA"},
        {"1 +", TQrKind::Error, "#CHYBA"},
        {"Doklady.", TQrKind::Error, "#CHYBA"},
    });
}

// With the option off the result is still a Text holding one space, neither an empty text nor an
// error, so it can be joined to other texts.
TEST_F(Expressions, RepDatumWithoutThePrintDateOptionIsOneBlank)
{
    m_printDate = false;
    const TQrValue v = Eval(QStringLiteral("RepDatum"));
    EXPECT_EQ(v.Kind, TQrKind::Text);
    EXPECT_EQ(v.Text, QStringLiteral(" "));
}

TEST_F(Expressions, MasksFormatNumbersTheCzechWay)
{
    // The mask is written with a comma for groups and a point for decimals, but the output uses a
    // no-break space (U+00A0) and a comma. 1234.5*1000 = 1234500 prints as 1 234 500,00.
    EXPECT_EQ(DisplayText(Eval(QStringLiteral("Doklady.Castka*1000")), QStringLiteral("#,##0.00")),
              QStringLiteral("1\u00A0234\u00A0500,00"));
    // A mask also applies to an Integer: 7 gains the decimal place the mask asks for.
    EXPECT_EQ(DisplayText(Eval(QStringLiteral("Doklady.Pocet")), QStringLiteral("0.0")), QStringLiteral("7,0"));
}

TEST_F(Expressions, RegistryKeepsTheFirstOfANameAndCutsLongTexts)
{
    // This is the same library that evaluation consults, so each registration below can be checked
    // both by looking the entry up and by calling the function.
    auto& library = TQrFunctionLibrary::Instance();
    // The engine's IF keeps its name against a program function.
    EXPECT_FALSE(
        RegisterReportFunction(QStringLiteral("if"), QStringLiteral("if|jiné"), QStringLiteral("7"),
                               [](const std::vector<TQrValue>&, TQrEvalContext&) { return TQrValue::Integer(1); }));
    // A refused registration must leave the old entry whole. The vendor is unchanged, and the call
    // still picks 'a' instead of returning the rival's 1.
    EXPECT_EQ(library.Find(QStringLiteral("IF"))->Vendor, QStringLiteral("Pelorn"));
    EXPECT_EQ(DisplayText(Eval(QStringLiteral("IF(1=1,'a','b')"))), QStringLiteral("a"));

    // The callback reads a[0] without checking the size, so a wrong argument count has to be
    // stopped before the callback runs. The calls with no argument and with two arguments further
    // down check that.
    ASSERT_TRUE(RegisterReportFunction(QStringLiteral("TestDlouhy"), QStringLiteral("TestDlouhy(<N>)|Dlouhý text"),
                                       QStringLiteral("7N"),
                                       [](const std::vector<TQrValue>& a, TQrEvalContext&) {
                                           // The argument sets the length of the result, so one
                                           // function can give texts both under and over the
                                           // limit.
                                           return TQrValue::String(QString(a[0].Int, QChar(0x0159)));
                                       },
                                       {1}));
    // Names are compared without regard to case, so this counts as a duplicate. The signature
    // check below proves that the first entry survived.
    EXPECT_FALSE(
        RegisterReportFunction(QStringLiteral("TESTDLOUHY"), QStringLiteral("x|y"), QStringLiteral("7"),
                               [](const std::vector<TQrValue>&, TQrEvalContext&) { return TQrValue::Integer(0); }));
    const TQrFunctionEntry* e = library.Find(QStringLiteral("testdlouhy"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Signature, QStringLiteral("7N"));
    // The registration passed no vendor, so this is the one given to program functions by default,
    // unlike the vendor of the engine's IF above.
    EXPECT_EQ(e->Vendor, QStringLiteral("Trelvik software"));
    // 300 characters are cut to 255, while 3 stay as they are. The letter used takes two bytes in
    // UTF-8, so this also shows that the limit counts characters, not bytes.
    EXPECT_EQ(Eval(QStringLiteral("TestDlouhy(300)")).Text, QString(255, QChar(0x0159)));
    EXPECT_EQ(Eval(QStringLiteral("TestDlouhy(3)")).Text, QString(3, QChar(0x0159)));
    EXPECT_TRUE(Eval(QStringLiteral("TestDlouhy()")).IsError());
    EXPECT_TRUE(Eval(QStringLiteral("TestDlouhy(1,2)")).IsError());
    // A function that throws gives the error result.
    ASSERT_TRUE(RegisterReportFunction(
        QStringLiteral("TestPada"), QStringLiteral("TestPada|Selže"), QStringLiteral("7"),
        [](const std::vector<TQrValue>&, TQrEvalContext&) -> TQrValue { throw std::runtime_error("selhání"); }));
    // The exception must not leave Evaluate, and the error must win over the text it is joined to.
    EXPECT_TRUE(Eval(QStringLiteral("'x'+TestPada")).IsError());

    // The program functions of the generated layouts, as registered.
    const QStringList names = {QStringLiteral("RepDatum"), QStringLiteral("IsEmpty"), QStringLiteral("IsNotEmpty"),
                               QStringLiteral("NastavenaFirma")};
    // Paired with names by index, so both lists must keep the same order and length.
    const QStringList signatures = {QStringLiteral("7"), QStringLiteral("4S"), QStringLiteral("4S"),
                                    QStringLiteral("7")};
    for (int i = 0; i < names.size(); ++i) {
        const TQrFunctionEntry* f = library.Find(names[i]);
        ASSERT_NE(f, nullptr) << names[i].toStdString();
        EXPECT_EQ(f->Signature, signatures[i]);
        // The description starts with the call form, then a bar and the explanation. Cutting at
        // the bar and then at the parenthesis leaves the bare name: "TestDlouhy(<N>)|Dlouhý text"
        // would give TestDlouhy.
        EXPECT_EQ(f->Description.section(QLatin1Char('|'), 0, 0).section(QLatin1Char('('), 0, 0), names[i]);
    }
    // What asks the user or reads the registry is not offered.
    for (const char* name : {"OKBOX", "INPUTBOX", "READREGISTRY", "SETSTRPROP", "YESNOBOX"})
        EXPECT_EQ(library.Find(QLatin1String(name)), nullptr) << name;
}

TEST_F(Expressions, AnUnknownFunctionGivesTheErrorAndIsListedOnce)
{
    TQrExpression e = TQrExpression::Parse(QStringLiteral("'Kč: '+CastkaSlovy(Doklady.Castka)"));
    // An unknown function is no syntax error. The name is only missed at evaluation, so the
    // expression counts as valid.
    EXPECT_TRUE(e.Valid());
    EXPECT_TRUE(e.Evaluate(m_context).IsError());
    // The second evaluation must fail like the first but add no second entry to the context's
    // list.
    EXPECT_TRUE(e.Evaluate(m_context).IsError());
    EXPECT_EQ(m_context.Unknown, QStringList{QStringLiteral("CastkaSlovy")});
}

TEST_F(Expressions, SumAndCountAggregateAndReset)
{
    TQrExpression sum = TQrExpression::Parse(QStringLiteral("SUM(Doklady.Castka)"));
    // COUNT stands inside a larger expression here, so Aggregate has to reach aggregates below the
    // top of the tree, and Evaluate has to join the running count to the text.
    TQrExpression count = TQrExpression::Parse(QStringLiteral("'Záznamů: '+COUNT"));
    EXPECT_TRUE(sum.HasAggregates());
    EXPECT_FALSE(TQrExpression::Parse(QStringLiteral("Doklady.Castka")).HasAggregates());
    // The table does not move, so the same record is added three times: 3 * 1234.5 = 3703.5, and
    // the count is 3.
    for (int i = 0; i < 3; ++i) {
        sum.Aggregate(m_context);
        count.Aggregate(m_context);
    }
    EXPECT_EQ(DisplayText(sum.Evaluate(m_context), QStringLiteral("#,##0.00")), QStringLiteral("3\u00A0703,50"));
    EXPECT_EQ(DisplayText(count.Evaluate(m_context)), QStringLiteral("Záznamů: 3"));
    sum.Reset();
    count.Reset();
    // After a reset, the sum of no records is 0, not an error, and the count starts again from 0.
    EXPECT_EQ(sum.Evaluate(m_context).Float, 0.0);
    EXPECT_EQ(DisplayText(count.Evaluate(m_context)), QStringLiteral("Záznamů: 0"));
}

TEST_F(Expressions, SumOfTenThousandTenthsIsExact)
{
    TQrExpression sum = TQrExpression::Parse(QStringLiteral("SUM(Doklady.Castka)"));
    // The record is changed through Edit and Post, so the sum reads a posted value of 0.10.
    m_doklady->Edit();
    m_doklady->FieldByName(QStringLiteral("Castka"))->SetValue(0.10);
    m_doklady->Post();
    // A control sum in plain doubles. 0.1 has no exact binary form, so 10000 additions pile up a
    // rounding error.
    double naive = 0;
    for (int i = 0; i < 10000; ++i) {
        sum.Aggregate(m_context);
        naive += 0.10;
    }
    // Guards the premise: if the plain sum came out exact, the next check would prove nothing.
    ASSERT_NE(naive, 1000.0) << "the floating sum drifts; the report's must not";
    // Compared for exact equality on purpose, since a tolerance would hide the drift this test is
    // about.
    EXPECT_EQ(sum.Evaluate(m_context).Float, 1000.0);
    EXPECT_EQ(DisplayText(sum.Evaluate(m_context), QStringLiteral("#,##0.00")), QStringLiteral("1\u00A0000,00"));
}

// Texts nested n times around a core: "(" n times, the core, ")" n times.
QString Nested(const QString& open, const QString& core, const QString& close, int n)
{
    // The whole closing text is repeated, so it may carry further arguments. With the IF pieces
    // used below and n = 2 it builds IF(1=1,IF(1=1,'a','b'),'b').
    return open.repeated(n) + core + close.repeated(n);
}

// Covers two limits, 64 levels of nesting and 4096 characters, each with a case at the limit and
// one just past it. A text far past both is reported as too long, so the length is judged before
// the depth.
TEST_F(Expressions, TextsBeyondTheLimitsAreRefusedBeforeTheyRecurse)
{
    const QString tooDeep = QStringLiteral("Chybný výraz: výraz je vnořen hlouběji než 64 úrovní.");
    const QString tooLong = QStringLiteral("Chybný výraz: výraz je delší než 4096 znaků.");
    struct Case {
        const char* what;
        QString text;
        QString error;  // empty: parses
        // Used only when the case parses. Refused cases leave it empty.
        const char* printed;
    };
    // 10 and 2047 ones are as long as the limit allows: the sum's tree is
    // 2047 levels deep and still evaluates and goes without fault.
    const QString longestSum = QStringLiteral("10") + QStringLiteral("+1").repeated(2047);
    // The longest sum has 2 + 2047*2 = 4096 characters and the value 10 + 2047 = 2057, and one
    // more digit makes it too long. The sign case has 63 minus signs and a plus, 64 levels in all,
    // and an odd number of minus signs gives -1. The mixed case repeats only 40 times, under 64,
    // yet must be refused, so signs, parentheses and NOT count towards one common depth.
    const Case cases[] = {
        {"parentheses at the limit", Nested(u"("_s, u"1"_s, u")"_s, 64), {}, "1"},
        {"parentheses beyond it", Nested(u"("_s, u"1"_s, u")"_s, 65), tooDeep, ""},
        {"thousands of parentheses", Nested(u"("_s, u"1"_s, u")"_s, 2000), tooDeep, ""},
        {"signs", u"-"_s.repeated(63) + u"+1"_s, {}, "-1"},
        {"signs beyond the limit", u"-"_s.repeated(3000) + u"1"_s, tooDeep, ""},
        {"NOT", u"NOT "_s.repeated(64) + u"1=1"_s, {}, "Ano"},
        {"NOT beyond the limit", u"NOT "_s.repeated(65) + u"1=1"_s, tooDeep, ""},
        {"function arguments", Nested(u"IF(1=1,"_s, u"'a'"_s, u",'b')"_s, 64), {}, "a"},
        {"function arguments beyond the limit", Nested(u"IF(1=1,"_s, u"'a'"_s, u",'b')"_s, 65), tooDeep, ""},
        {"mixed kinds", Nested(u"-(NOT "_s, u"1"_s, u")"_s, 40), tooDeep, ""},
        {"the longest sum", longestSum, {}, "2057"},
        {"one character too long", longestSum + u"0"_s, tooLong, ""},
        {"megabytes of parentheses", Nested(u"("_s, u"1"_s, u")"_s, 1 << 20), tooLong, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TQrExpression e = TQrExpression::Parse(c.text);
        EXPECT_EQ(e.Valid(), c.error.isEmpty());
        EXPECT_EQ(e.ParseError(), c.error);
        // Evaluate may be called on an expression that did not parse. It gives an error value
        // whose Text is the parse message.
        const TQrValue v = e.Evaluate(m_context);
        if (c.error.isEmpty()) {
            EXPECT_EQ(DisplayText(v).toStdString(), c.printed);
        } else {
            EXPECT_TRUE(v.IsError());
            EXPECT_EQ(v.Text, c.error);
        }
        // The reader's check gives the same reason, and nothing for a text
        // within the limits.
        const QString reason = ExpressionLimitError(c.text);
        EXPECT_EQ(reason.isEmpty(), c.error.isEmpty());
        if (!c.error.isEmpty()) {
            // The limit check returns the bare reason. Parse puts the prefix before it and a full
            // stop after it, so the wording has to stay the same in both places.
            EXPECT_EQ(QStringLiteral("Chybný výraz: %1.").arg(reason), c.error);
        }
    }
    // A text that does not parse for another reason is no limit's concern.
    EXPECT_EQ(ExpressionLimitError(QStringLiteral("1 +")), QString());
    // The parentheses stand inside an unfinished text literal, so they are characters and not
    // nesting, and 3001 characters are within the length limit.
    EXPECT_EQ(ExpressionLimitError(u"'"_s + u"("_s.repeated(3000)), QString());
}

// The engine's own functions: texts, numbers and dates in Czech forms,
// the run's datasets; a wrong kind or count gives the error result.
TEST_F(Expressions, EngineFunctionsComputeFromTheirArgumentsInCzechForms)
{
    // DIV cuts towards zero: 3 + -3 = 0, where rounding down would give -1. CALCDATE takes days,
    // months, years and keeps to the month's end, so 31.1.2008 plus a month is 29.2.2008. CALCTIME
    // takes seconds, minutes, hours. A bare time wraps at midnight: 8:05 less 9 hours and 10
    // seconds is 23:04:50. A value with a date moves to the next day instead: 31.12.2008 23:30
    // plus 30 minutes prints 1.1.2009, without the midnight time.
    ExpectPrinted({
        {"STR(Doklady.Castka)+' / '+STR(7)+' / '+Str(1=1)", TQrKind::Text, "1234,5 / 7 / Ano"},
        {"UPPER('žluť')+LOWER('ČR')+PRETTY('pRAHA 4')", TQrKind::Text, "ŽLUŤčrPraha 4"},
        {"UPPER(1)", TQrKind::Error, "#CHYBA"},
        {"COPY('Účetnictví', 3, 4)", TQrKind::Text, "etni"},
        {"COPY('abc', 5, 2)", TQrKind::Text, ""},
        {"COPY('abc', 1)", TQrKind::Error, "#CHYBA"},
        {"'['+TRIM('  a b ')+']'", TQrKind::Text, "[a b]"},
        {"STRLEN('kůň')", TQrKind::Integer, "3"},
        {"'['+PADLEFT('ab', 4)+PADRIGHT('cd', 3)+']'", TQrKind::Text, "[  abcd ]"},
        {"PADLEFTZERO(42, 5)+' '+PADLEFTZERO('123', 2)", TQrKind::Text, "00042 123"},
        {"INSERTSTR('abef', 'cd', 3)+' '+INSERTSTR('ab', 'x', 9)", TQrKind::Text, "abcdef abx"},
        {"STRETCHSTR('FAKTURA', 1)", TQrKind::Text, "F A K T U R A"},
        {"'['+STRETCHSTR('Daň', 2)+STRETCHSTR('x', 3)+STRETCHSTR('', 1)+STRETCHSTR('ab', 0)+']'", TQrKind::Text,
         "[D  a  ňxab]"},
        {"STRETCHSTR('ab', -1)", TQrKind::Error, "#CHYBA"},
        {"STRETCHSTR(12, 1)", TQrKind::Error, "#CHYBA"},
        {"CHR(353)", TQrKind::Text, "š"},
        {"CHR(0)", TQrKind::Error, "#CHYBA"},
        {"MEMOLINE('první'+CHR(13)+CHR(10)+'druhý', 2)", TQrKind::Text, "druhý"},
        {"MEMOLINE('první', 3)", TQrKind::Text, ""},
        {"INT(-7.8)", TQrKind::Integer, "-7"},
        {"FRAC(2.25)", TQrKind::Floating, "0,25"},
        {"ABS(-3)", TQrKind::Integer, "3"},
        {"ABS(-2.5)", TQrKind::Floating, "2,5"},
        {"SQRT(16)", TQrKind::Floating, "4"},
        {"SQRT(-1)", TQrKind::Error, "#CHYBA"},
        {"DIV(7, 2)+DIV(-7, 2)", TQrKind::Integer, "0"},
        {"DIV(1, 0)", TQrKind::Error, "#CHYBA"},
        {"FORMATNUMERIC('#,##0.00', Doklady.Castka)", TQrKind::Text, "1\u00A0234,50"},
        {"CURRENCY(Doklady.Castka)", TQrKind::Text, "1\u00A0234,50 Kč"},
        {"CURRENCY('1234')", TQrKind::Error, "#CHYBA"},
        {"STRTOINT(' 42 ')", TQrKind::Integer, "42"},
        {"STRTOINT('4,2')", TQrKind::Error, "#CHYBA"},
        {"STRTONUM('1 234,5')", TQrKind::Floating, "1234,5"},
        {"STRTONUM('x')", TQrKind::Error, "#CHYBA"},
        {"TRUE and not FALSE", TQrKind::Logical, "Ano"},
        {"TYPEOF(1)+', '+TYPEOF(Doklady.Castka)+', '+TYPEOF('a')+', '+TYPEOF(1=1)", TQrKind::Text,
         "Celé číslo, Číslo, Text, Logická hodnota"},
        {"ISNULL('  ')", TQrKind::Logical, "Ano"},
        {"ISNULL(0)", TQrKind::Logical, "Ne"},
        // dates: "d.m.yyyy" texts, a date field with its time, a number is no date
        {"DATEDIFF('28.2.2008', '1.3.2008')", TQrKind::Integer, "2"},
        {"DATEDIFF(Doklady.Datum, 1)", TQrKind::Error, "#CHYBA"},
        {"DATEDIFF('30.2.2008', '1.3.2008')", TQrKind::Error, "#CHYBA"},
        {"EXTRACTDAY(Doklady.Vznik)*100+EXTRACTMONTH(Doklady.Vznik)", TQrKind::Integer, "112"},
        {"EXTRACTYEAR('5.3.2008')", TQrKind::Integer, "2008"},
        {"DAYOFWEEK('5.3.2008')", TQrKind::Integer, "3"},
        {"WEEKOFYEAR('31.12.2008')", TQrKind::Integer, "1"},
        {"DAYSTRING('5.3.2008')+' '+MONTHSTRING(Doklady.Datum)", TQrKind::Text, "středa březen"},
        {"CALCDATE('31.1.2008', 0, 1, 0)", TQrKind::Text, "29.2.2008"},
        {"CALCDATE('29.2.2008', 1, 0, 1)", TQrKind::Text, "1.3.2009"},
        {"CALCTIME('23:30:00', 0, 45, 0)", TQrKind::Text, "0:15:00"},
        {"CALCTIME('8:05', -10, 0, -9)", TQrKind::Text, "23:04:50"},
        {"CALCTIME(TIME, 0, 0, 24)", TQrKind::Text, "14:03:09"},
        {"CALCTIME('31.12.2008 23:30:00', 0, 30, 0)", TQrKind::Text, "1.1.2009"},
        {"CALCTIME(Doklady.Vznik, 3, 0, 48)", TQrKind::Text, "3.12.2008 9:05:10"},
        {"CALCTIME('1.3.2008', 0, 0, -1)", TQrKind::Text, "29.2.2008 23:00:00"},
        {"CALCTIME('25:00', 0, 0, 0)", TQrKind::Error, "#CHYBA"},
        {"CALCTIME(1, 0, 0, 0)", TQrKind::Error, "#CHYBA"},
        {"CALCTIME('8:00', 0.5, 0, 0)", TQrKind::Error, "#CHYBA"},
        {"REFORMATDATE('5.3.2008', 'dd.mm.yyyy')", TQrKind::Text, "05.03.2008"},
        {"REFORMATDATE('x', 'd')", TQrKind::Error, "#CHYBA"},
        {"PRINTDATE", TQrKind::Text, "30.6.2008"},
        // the run's datasets
        {"RECORDCOUNT('Doklady')", TQrKind::Integer, "1"},
        {"RECORDCOUNT('Nikde')", TQrKind::Error, "#CHYBA"},
        {"EOF('Prazdne')", TQrKind::Logical, "Ano"},
        {"FIELDLEN('Doklady.Text')", TQrKind::Integer, "60"},
        {"FIELDLEN('Doklady.Nic')", TQrKind::Error, "#CHYBA"},
        {"QUERYPARAM('Doklady', 'Od')", TQrKind::Error, "#CHYBA"},
    });
    // Shows that the #CHYBA cases above come from functions refusing their arguments. A missing or
    // misspelt function would print the same mark but be listed here.
    EXPECT_TRUE(m_context.Unknown.isEmpty()) << m_context.Unknown.join(u", "_s).toStdString();
}

TEST_F(Expressions, MinMaxAverageAndCounterAggregateAndResetAsSumDoes)
{
    TQrExpression min = TQrExpression::Parse(u"MIN(Doklady.Castka)"_s);
    TQrExpression max = TQrExpression::Parse(u"MAX(Doklady.Pocet)"_s);
    TQrExpression average = TQrExpression::Parse(u"AVERAGE(Doklady.Castka)"_s);
    TQrExpression counter = TQrExpression::Parse(u"COUNTER"_s);
    // Minimum -20, average 121.5 / 3 = 40.5. The maximum is taken from the integer field, where
    // 100.5 is stored as 100. The negative amount comes second, so neither the first nor the last
    // value can pass for the minimum.
    const double amounts[] = {100.5, -20, 41};
    for (double amount : amounts) {
        m_doklady->Edit();
        m_doklady->FieldByName(u"Castka"_s)->SetValue(amount);
        m_doklady->FieldByName(u"Pocet"_s)->SetValue(int(amount));
        m_doklady->Post();
        // The counter is left out on purpose, because evaluating it is what moves it on.
        for (TQrExpression* e : {&min, &max, &average})
            e->Aggregate(m_context);
        EXPECT_EQ(counter.Evaluate(m_context).Kind, TQrKind::Integer);
    }
    EXPECT_EQ(min.Evaluate(m_context).Float, -20.0);
    EXPECT_EQ(max.Evaluate(m_context).Float, 100.0);
    EXPECT_DOUBLE_EQ(average.Evaluate(m_context).Float, 40.5);
    // Three evaluations in the loop and this one make 4. After the reset the next evaluation gives
    // 1 again.
    EXPECT_EQ(counter.Evaluate(m_context).Int, 4);
    for (TQrExpression* e : {&min, &max, &average, &counter})
        e->Reset();
    // The average of no values is 0, so the division by a zero count has to be avoided.
    EXPECT_EQ(average.Evaluate(m_context).Float, 0.0);
    EXPECT_EQ(counter.Evaluate(m_context).Int, 1);
    // A text among the values makes the result an error until the reset.
    TQrExpression wrong = TQrExpression::Parse(u"MAX(Doklady.Text)"_s);
    wrong.Aggregate(m_context);
    EXPECT_TRUE(wrong.Evaluate(m_context).IsError());
    wrong.Reset();
    // The error belongs to the aggregated state, not to the expression, so Reset has to clear it
    // together with the values.
    EXPECT_FALSE(wrong.Evaluate(m_context).IsError());
}

TEST_F(Expressions, VariablesLiveForTheRunOfTheirContext)
{
    // SETVAR also returns the value it stores, so it prints something where it stands.
    EXPECT_EQ(DisplayText(Eval(u"SETVAR('Mezisoučet', 12.5)"_s)), u"12,5"_s);
    // Each Eval parses a new expression, so the value can only have come through the context.
    // Variable names ignore case, accented letters included.
    EXPECT_EQ(DisplayText(Eval(u"GETVAR('mezisoučet')*2"_s)), u"25"_s);
    EXPECT_TRUE(Eval(u"VAREXISTS('MEZISOUČET')"_s).Bool);
    EXPECT_TRUE(Eval(u"DELETEVAR('Mezisoučet')"_s).Bool);
    // DELETEVAR tells whether there was something to delete, so the second call gives false and
    // not an error.
    EXPECT_FALSE(Eval(u"DELETEVAR('Mezisoučet')"_s).Bool);
    EXPECT_TRUE(Eval(u"GETVAR('Mezisoučet')"_s).IsError());
    EXPECT_TRUE(Eval(u"VAR('Mezisoučet')"_s).IsError());
    Eval(u"SETVAR('Sazba', 'snížená')"_s);
    EXPECT_EQ(DisplayText(Eval(u"VAR('sazba')"_s)), u"snížená"_s);
    EXPECT_TRUE(Eval(u"SETVAR('', 1)"_s).IsError());
    // A second context stands for another run. The x set in m_context must not be visible in it.
    Context another;
    Eval(u"SETVAR('x', 'první běh')"_s);
    EXPECT_TRUE(TQrExpression::Parse(u"GETVAR('x')"_s).Evaluate(another).IsError());
}

// READINI reads the user's Reports.Ini; any other file is refused and
// listed, and what asks the user or reads the system is not offered.
TEST_F(Expressions, ReadIniReadsOnlyTheReportInis)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString ini = dir.filePath(u"Pelornjan.Reports.Ini"_s);
    // Sets the real file behind the name Reports.Ini. The name in an expression is only a key to
    // this path, which here even has a different file name.
    data::SetReportsIniFileName(ini);
    // The file does not exist yet, so the default given as the last argument comes back and no
    // error is raised.
    EXPECT_EQ(Eval(u"READINI('Reports.Ini', 'Obdobi', 'Rok', 'žádný')"_s).Text, u"žádný"_s);
    {
        // The inner block closes the file, and so flushes it, before READINI reads it.
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Obdobi]\r\nRok=2008\r\n");
    }
    // The new file must be noticed although the last read found none, and its name is accepted in
    // another case.
    EXPECT_EQ(Eval(u"READINI('reports.ini', 'Obdobi', 'Rok', '')"_s).Text, u"2008"_s);
    // The name outlives the test, while the directory is deleted with dir, so it is cleared here.
    data::SetReportsIniFileName({});

    // Another ini file, a path that merely ends in the allowed name, and an absolute path. The
    // second shows that the whole text is compared, not just its last part.
    for (const QString& file : {u"Pelorn.ini"_s, u"../Reports.Ini"_s, u"/etc/passwd"_s}) {
        SCOPED_TRACE(file.toStdString());
        const TQrValue v = Eval(u"READINI('%1', 'a', 'b', 'c')"_s.arg(file));
        EXPECT_TRUE(v.IsError());
    }
    EXPECT_EQ(m_context.Refused.size(), 3);
    // value(0) gives an empty string for an empty list, so a missing refusal fails the check
    // instead of stopping the program. The first "READINI: " is added by the context, the rest is
    // the engine's message.
    EXPECT_TRUE(m_context.Refused.value(0).startsWith(u"READINI: READINI čte jen soubory Reports.Ini a Sestavy.ini"_s));
    EXPECT_TRUE(Eval(u"READREGISTRY('HKEY_CURRENT_USER', 'a', 'b')"_s).IsError());
    // Only the registry function counts as unknown. The refused READINI calls are listed
    // separately, since that function exists.
    EXPECT_EQ(m_context.Unknown, QStringList{u"READREGISTRY"_s});
}

// A context that counts how often the expressions look a data set up.
class CountingContext : public Context {
public:
    dataset::TDataSet* FindDataSet(const QString& name) override
    {
        // Counts failed lookups too, since it runs before the search.
        ++Lookups;
        return Context::FindDataSet(name);
    }
    int Lookups = 0;
};

TEST_F(Expressions, CallsOfOneRecordWithTheSameFieldsReadThemOnceAndFollowEveryChange)
{
    ASSERT_TRUE(RegisterReportFunction(QStringLiteral("TestSpoj"), QStringLiteral("TestSpoj|Spojí argumenty"),
                                       QStringLiteral("7"), [](const std::vector<TQrValue>& a, TQrEvalContext&) {
                                           // Each argument is printed and followed by a bar, so
                                           // the text shows which values the call received and in
                                           // what order, for example 1|Říjen|1.10.2008|.
                                           QString text;
                                           for (const TQrValue& v : a)
                                               text += DisplayText(v) + u'|';
                                           return TQrValue::String(text);
                                       }));
    auto radky = MakeTable(QStringLiteral("Radky"),
                           {{QStringLiteral("Kod"), TFieldType::ftInteger},
                            {QStringLiteral("Nazev"), TFieldType::ftString, 20},
                            {QStringLiteral("Datum"), TFieldType::ftDate}},
                           {{1, QStringLiteral("Říjen"), QDate(2008, 10, 1)},
                            {2, QStringLiteral("Listopad"), QDate(2008, 11, 2)},
                            {3, QStringLiteral("Prosinec"), QDate(2008, 12, 3)}});
    CountingContext context;
    context.Sets = {radky.get()};
    // Three columns of a template with one argument list, one with a
    // constant in it.
    std::vector<TQrExpression> columns;
    // Three separate expression objects parsed from the same text, so a saved lookup has to be
    // shared between expressions, not kept inside one.
    for (int i = 0; i < 3; ++i)
        columns.push_back(TQrExpression::Parse(QStringLiteral("TestSpoj(Radky.Kod, Radky.Nazev, Radky.Datum)")));
    TQrExpression withConstant = TQrExpression::Parse(QStringLiteral("TestSpoj(Radky.Kod, 'x', Radky.Datum)"));
    // Evaluates the columns one after another, so a later column that got outdated arguments from
    // an earlier one would show.
    const auto row = [&](const QString& expected) {
        for (TQrExpression& e : columns)
            EXPECT_EQ(e.Evaluate(context).Text, expected);
    };

    const QStringList expected = {u"1|Říjen|1.10.2008|"_s, u"2|Listopad|2.11.2008|"_s, u"3|Prosinec|3.12.2008|"_s};
    int n = 0;
    for (radky->First(); !radky->Eof(); radky->Next()) {
        SCOPED_TRACE(n);
        // Counted afresh for each record, so savings on one record cannot hide repeated lookups on
        // another.
        context.Lookups = 0;
        row(expected[n]);
        // Read apart, the three calls would look the data set up for each
        // of their three fields.
        EXPECT_LT(context.Lookups, 3 * 3);
        // This call shares two fields with the columns but has a constant between them, so it must
        // not be given their argument list. For the first record the expected text is built as 1,
        // |x|, 1.10.2008 and a closing bar.
        EXPECT_EQ(withConstant.Evaluate(context).Text,
                  expected[n].section(u'|', 0, 0) + u"|x|"_s + expected[n].section(u'|', 2, 2) + u'|');
        ++n;
    }
    // Makes sure the loop really visited the three records, as an empty pass would check nothing.
    EXPECT_EQ(n, 3);

    // A change of the record the fields read: being edited, cancelled,
    // posted, and another record.
    radky->First();
    row(expected[0]);
    radky->Edit();
    radky->FieldByName(QStringLiteral("Nazev"))->SetAsString(QStringLiteral("Leden"));
    // A value set during an edit shows at once, before Post, although the table still stands on
    // the same record.
    row(u"1|Leden|1.10.2008|"_s);
    radky->Cancel();
    // Cancel brings back the old value, so arguments read during the edit must not be used again.
    row(expected[0]);
    radky->Edit();
    radky->FieldByName(QStringLiteral("Kod"))->SetAsInteger(7);
    radky->Post();
    // Only the code changed. Říjen in the expected text also shows that the cancelled name left no
    // trace.
    row(u"7|Říjen|1.10.2008|"_s);
    radky->Last();
    row(expected[2]);

    // The name found as another data set: its record.
    auto jine = MakeTable(QStringLiteral("Radky"),
                          {{QStringLiteral("Kod"), TFieldType::ftInteger},
                           {QStringLiteral("Nazev"), TFieldType::ftString, 20},
                           {QStringLiteral("Datum"), TFieldType::ftDate}},
                          {{9, QStringLiteral("Jiná"), QDate(2009, 1, 9)}});
    // Both tables are called Radky and both still exist, so only the pointer tells them apart.
    // Arguments remembered by name alone would still show the December record.
    context.Sets = {jine.get()};
    row(u"9|Jiná|9.1.2009|"_s);
    // No data set of the name: every field an error, the call as well.
    context.Sets = {};
    // The expected text is built by the callback, so error arguments are handed on to it and
    // appear as three marks.
    for (TQrExpression& e : columns)
        EXPECT_EQ(e.Evaluate(context).Text, ErrorMark() + u'|' + ErrorMark() + u'|' + ErrorMark() + u'|');
}

}  // namespace
}  // namespace pelorn::reports::qr
