#include "reports/engine/QqrExpr.h"

#include "tests/reports/engine/EngineTestSupport.h"

#include <gtest/gtest.h>

namespace pelorn::reports::qr {
namespace {

using namespace Qt::StringLiterals;

using dataset::TFieldType;
using test::MakeTable;

class Context : public TQrEvalContext {
public:
    dataset::TDataSet* FindDataSet(const QString& name) override
    {
        for (dataset::TDataSet* ds : Sets)
            if (ds->Name().compare(name, Qt::CaseInsensitive) == 0)
                return ds;
        return nullptr;
    }
    int PageNumber() const override { return 3; }
    void UnknownFunction(const QString& name) override { Unknown << name; }
    std::vector<dataset::TDataSet*> Sets;
    QStringList Unknown;
};

class Expressions : public ::testing::Test {
protected:
    void SetUp() override
    {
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
        m_prazdne = MakeTable(QStringLiteral("Prazdne"), {{QStringLiteral("A"), TFieldType::ftInteger}}, {});
        m_context.Sets = {m_doklady.get(), m_prazdne.get()};
        SetReportClock([] { return QDateTime(QDate(2008, 6, 30), QTime(14, 3, 9)); });
        SetCompanyNameSource([] { return QStringLiteral("Stavby Říčany s.r.o."); });
        SetPrintDateOption([this] { return m_printDate; });
    }
    void TearDown() override
    {
        SetReportClock({});
        SetCompanyNameSource({});
        SetPrintDateOption({});
    }

    TQrValue Eval(const QString& text)
    {
        TQrExpression e = TQrExpression::Parse(text);
        return e.Evaluate(m_context);
    }

    std::unique_ptr<dataset::TMemTable> m_doklady, m_prazdne;
    Context m_context;
    bool m_printDate = true;
};

TEST_F(Expressions, ValuesKindsAndPrintedTexts)
{
    struct Case {
        const char* expression;
        TQrKind kind;
        const char* printed;
    };
    const Case cases[] = {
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
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expression);
        const TQrValue v = Eval(QString::fromUtf8(c.expression));
        EXPECT_EQ(int(v.Kind), int(c.kind));
        EXPECT_EQ(DisplayText(v).toStdString(), c.printed);
    }
}

TEST_F(Expressions, RepDatumWithoutThePrintDateOptionIsOneBlank)
{
    m_printDate = false;
    const TQrValue v = Eval(QStringLiteral("RepDatum"));
    EXPECT_EQ(v.Kind, TQrKind::Text);
    EXPECT_EQ(v.Text, QStringLiteral(" "));
}

TEST_F(Expressions, MasksFormatNumbersTheCzechWay)
{
    EXPECT_EQ(DisplayText(Eval(QStringLiteral("Doklady.Castka*1000")), QStringLiteral("#,##0.00")),
              QStringLiteral("1\u00A0234\u00A0500,00"));
    EXPECT_EQ(DisplayText(Eval(QStringLiteral("Doklady.Pocet")), QStringLiteral("0.0")), QStringLiteral("7,0"));
}

TEST_F(Expressions, RegistryKeepsTheFirstOfANameAndCutsLongTexts)
{
    auto& library = TQrFunctionLibrary::Instance();
    // The engine's IF keeps its name against a program function.
    EXPECT_FALSE(
        RegisterReportFunction(QStringLiteral("if"), QStringLiteral("if|jiné"), QStringLiteral("7"),
                               [](const std::vector<TQrValue>&, TQrEvalContext&) { return TQrValue::Integer(1); }));
    EXPECT_EQ(library.Find(QStringLiteral("IF"))->Vendor, QStringLiteral("Pelorn"));
    EXPECT_EQ(DisplayText(Eval(QStringLiteral("IF(1=1,'a','b')"))), QStringLiteral("a"));

    ASSERT_TRUE(RegisterReportFunction(QStringLiteral("TestDlouhy"), QStringLiteral("TestDlouhy(<N>)|Dlouhý text"),
                                       QStringLiteral("7N"),
                                       [](const std::vector<TQrValue>& a, TQrEvalContext&) {
                                           return TQrValue::String(QString(a[0].Int, QChar(0x0159)));
                                       },
                                       {1}));
    EXPECT_FALSE(
        RegisterReportFunction(QStringLiteral("TESTDLOUHY"), QStringLiteral("x|y"), QStringLiteral("7"),
                               [](const std::vector<TQrValue>&, TQrEvalContext&) { return TQrValue::Integer(0); }));
    const TQrFunctionEntry* e = library.Find(QStringLiteral("testdlouhy"));
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Signature, QStringLiteral("7N"));
    EXPECT_EQ(e->Vendor, QStringLiteral("Trelvik software"));
    EXPECT_EQ(Eval(QStringLiteral("TestDlouhy(300)")).Text, QString(255, QChar(0x0159)));
    EXPECT_EQ(Eval(QStringLiteral("TestDlouhy(3)")).Text, QString(3, QChar(0x0159)));
    EXPECT_TRUE(Eval(QStringLiteral("TestDlouhy()")).IsError());
    EXPECT_TRUE(Eval(QStringLiteral("TestDlouhy(1,2)")).IsError());
    // A function that throws gives the error result.
    ASSERT_TRUE(RegisterReportFunction(
        QStringLiteral("TestPada"), QStringLiteral("TestPada|Selže"), QStringLiteral("7"),
        [](const std::vector<TQrValue>&, TQrEvalContext&) -> TQrValue { throw std::runtime_error("selhání"); }));
    EXPECT_TRUE(Eval(QStringLiteral("'x'+TestPada")).IsError());

    // The program functions of the generated layouts, as registered.
    const QStringList names = {QStringLiteral("RepDatum"), QStringLiteral("IsEmpty"), QStringLiteral("IsNotEmpty"),
                               QStringLiteral("NastavenaFirma")};
    const QStringList signatures = {QStringLiteral("7"), QStringLiteral("4S"), QStringLiteral("4S"),
                                    QStringLiteral("7")};
    for (int i = 0; i < names.size(); ++i) {
        const TQrFunctionEntry* f = library.Find(names[i]);
        ASSERT_NE(f, nullptr) << names[i].toStdString();
        EXPECT_EQ(f->Signature, signatures[i]);
        EXPECT_EQ(f->Description.section(QLatin1Char('|'), 0, 0).section(QLatin1Char('('), 0, 0), names[i]);
    }
    // What asks the user or reads the registry is not offered.
    for (const char* name : {"OKBOX", "INPUTBOX", "READREGISTRY", "SETSTRPROP", "YESNOBOX"})
        EXPECT_EQ(library.Find(QLatin1String(name)), nullptr) << name;
}

TEST_F(Expressions, AnUnknownFunctionGivesTheErrorAndIsListedOnce)
{
    TQrExpression e = TQrExpression::Parse(QStringLiteral("'Kč: '+CastkaSlovy(Doklady.Castka)"));
    EXPECT_TRUE(e.Valid());
    EXPECT_TRUE(e.Evaluate(m_context).IsError());
    EXPECT_TRUE(e.Evaluate(m_context).IsError());
    EXPECT_EQ(m_context.Unknown, QStringList{QStringLiteral("CastkaSlovy")});
}

TEST_F(Expressions, SumAndCountAggregateAndReset)
{
    TQrExpression sum = TQrExpression::Parse(QStringLiteral("SUM(Doklady.Castka)"));
    TQrExpression count = TQrExpression::Parse(QStringLiteral("'Záznamů: '+COUNT"));
    EXPECT_TRUE(sum.HasAggregates());
    EXPECT_FALSE(TQrExpression::Parse(QStringLiteral("Doklady.Castka")).HasAggregates());
    for (int i = 0; i < 3; ++i) {
        sum.Aggregate(m_context);
        count.Aggregate(m_context);
    }
    EXPECT_EQ(DisplayText(sum.Evaluate(m_context), QStringLiteral("#,##0.00")), QStringLiteral("3\u00A0703,50"));
    EXPECT_EQ(DisplayText(count.Evaluate(m_context)), QStringLiteral("Záznamů: 3"));
    sum.Reset();
    count.Reset();
    EXPECT_EQ(sum.Evaluate(m_context).Float, 0.0);
    EXPECT_EQ(DisplayText(count.Evaluate(m_context)), QStringLiteral("Záznamů: 0"));
}

TEST_F(Expressions, SumOfTenThousandTenthsIsExact)
{
    TQrExpression sum = TQrExpression::Parse(QStringLiteral("SUM(Doklady.Castka)"));
    m_doklady->Edit();
    m_doklady->FieldByName(QStringLiteral("Castka"))->SetValue(0.10);
    m_doklady->Post();
    double naive = 0;
    for (int i = 0; i < 10000; ++i) {
        sum.Aggregate(m_context);
        naive += 0.10;
    }
    ASSERT_NE(naive, 1000.0) << "the floating sum drifts; the report's must not";
    EXPECT_EQ(sum.Evaluate(m_context).Float, 1000.0);
    EXPECT_EQ(DisplayText(sum.Evaluate(m_context), QStringLiteral("#,##0.00")), QStringLiteral("1\u00A0000,00"));
}

// Texts nested n times around a core: "(" n times, the core, ")" n times.
QString Nested(const QString& open, const QString& core, const QString& close, int n)
{
    return open.repeated(n) + core + close.repeated(n);
}

TEST_F(Expressions, TextsBeyondTheLimitsAreRefusedBeforeTheyRecurse)
{
    const QString tooDeep = QStringLiteral("Chybný výraz: výraz je vnořen hlouběji než 64 úrovní.");
    const QString tooLong = QStringLiteral("Chybný výraz: výraz je delší než 4096 znaků.");
    struct Case {
        const char* what;
        QString text;
        QString error;  // empty: parses
        const char* printed;
    };
    // 10 and 2047 ones are as long as the limit allows: the sum's tree is
    // 2047 levels deep and still evaluates and goes without fault.
    const QString longestSum = QStringLiteral("10") + QStringLiteral("+1").repeated(2047);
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
            EXPECT_EQ(QStringLiteral("Chybný výraz: %1.").arg(reason), c.error);
        }
    }
    // A text that does not parse for another reason is no limit's concern.
    EXPECT_EQ(ExpressionLimitError(QStringLiteral("1 +")), QString());
    EXPECT_EQ(ExpressionLimitError(u"'"_s + u"("_s.repeated(3000)), QString());
}

}  // namespace
}  // namespace pelorn::reports::qr
