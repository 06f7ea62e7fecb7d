// The checks of the cash documents and of the receivables and payables: the
// documents against their journal lines, the documents not posted and the
// variable symbols used twice, each with the series selected in the window.
#include "reports/data/documents/DocumentReportsTestSupport.h"

#include "data/DataModuleTestSupport.h"
#include "platform/dataset/TDataSet.h"
#include "reports/data/documents/QRepCashChecks.h"

#include <QDate>

namespace pelorn::reports::documents::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class CashChecks : public DocumentReportsTest {
protected:
    struct TCash {
        const char* Rada;
        const char* Cislo;
        double Castka;
        const char* Zpusob;  // null: unset
        const char* Uctovano;
        const char* VarSym;
    };
    void SetUp() override
    {
        DocumentReportsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_ledger->SetFirmaKind(u"P"_s);
        m_boxes.texts.clear();
    }
    void Add(const TCash& c)
    {
        const QString rada = QString::fromLatin1(c.Rada);
        const QString cislo = QString::fromLatin1(c.Cislo);
        Insert(u"CPOKL.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"Text"_s, u"CastkaVlastni"_s,
                u"ZpusobUctovani"_s, u"Uctovano"_s, u"VarSym"_s},
               {rada, cislo, rada + cislo, QDate(2008, 3, 10), u"Doklad "_s + rada + cislo, c.Castka,
                c.Zpusob ? QVariant(QString::fromLatin1(c.Zpusob)) : QVariant(), QString::fromLatin1(c.Uctovano),
                QString::fromLatin1(c.VarSym)});
    }
    void Line(const QString& doklad, double celkem)
    {
        Insert(u"CDENIK.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Doklad"_s, u"Celkem"_s},
               {doklad.left(2), doklad.mid(2), 0, ++m_poradi, doklad, celkem});
    }
    void SelectSeries(const QString& series) { SelectWindowSeries(u"fmCPokladna"_s, series); }
    std::string Run(int type, bool (*routine)(TrppInfo&), const QStringList& fields)
    {
        return RunReport(type, routine, fields);
    }

    int m_poradi = 0;
};

// The posting-state part takes the selected series only; the amount part
// compares every document in hundredths and leaves out one without lines.
TEST_P(CashChecks, DocumentsAgainstTheJournal)
{
    Add({"PK", "1", 100.00, "A", "A", ""});  // 60 + 40: agrees
    Line(u"PK1"_s, 60.00);
    Line(u"PK1"_s, 40.00);
    Add({"PK", "2", 100.00, "A", "A", ""});  // one hundredth short
    Line(u"PK2"_s, 99.99);
    Add({"PK", "3", 50.00, "N", "N", ""});  // no lines, none expected
    Add({"PK", "4", 70.00, "A", "A", ""});  // posted, its lines gone
    Add({"PX", "5", 10.00, "A", "A", ""});  // another series, disagrees
    Line(u"PX5"_s, 10.01);
    Add({"PX", "6", 20.00, "A", "A", ""});  // another series, lines gone
    SelectSeries(u"PK"_s);
    EXPECT_EQ(
        Run(kCashJournalAmountCheckType, PrepareCashJournalAmountCheckReport, {u"Doklad"_s, u"Castka"_s, u"Chyba"_s}),
        JoinedRows({u"PK2|100.00|Částka v prvotní evidenci neodpovídá částce v deníku"_s,
                    u"PK4|70.00|Chyba při mazání záznamu."_s,
                    u"PX5|10.00|Částka v prvotní evidenci neodpovídá částce v deníku"_s}));
    EXPECT_TRUE(m_info.Description.endsWith(u"Dokladová řada PK "_s));
    EXPECT_TRUE(m_boxes.texts.isEmpty());
}

// Not posted, except in the items of a summary document; an unset posting
// mode is not "S".
TEST_P(CashChecks, UnpostedDocuments)
{
    Add({"PK", "1", 1.0, "A", "N", ""});
    Add({"PK", "2", 1.0, "S", "N", ""});
    Add({"PK", "3", 1.0, "A", "A", ""});
    Add({"PK", "4", 1.0, nullptr, "N", ""});
    Add({"PX", "5", 1.0, "A", "N", ""});
    EXPECT_EQ(Run(kUnpostedCashDocumentsType, PrepareUnpostedCashDocumentsReport, {u"Doklad"_s}),
              JoinedRows({u"PK1"_s, u"PK4"_s, u"PX5"_s}));
    SelectSeries(u"PX"_s);
    EXPECT_EQ(Run(kUnpostedCashDocumentsType, PrepareUnpostedCashDocumentsReport, {u"Doklad"_s}),
              JoinedRows({u"PX5"_s}));
}

// A symbol counted twice among the selected documents lists every document
// with it, of any series; empty symbols are not counted.
TEST_P(CashChecks, VariableSymbolsUsedTwice)
{
    Add({"PK", "1", 1.0, "A", "A", "111"});
    Add({"PK", "2", 1.0, "A", "A", "111"});
    Add({"PK", "3", 1.0, "A", "A", "222"});
    Add({"PK", "4", 1.0, "A", "A", ""});
    Add({"PK", "5", 1.0, "A", "A", ""});
    Add({"PX", "6", 1.0, "A", "A", "111"});
    Add({"PX", "7", 1.0, "A", "A", "222"});
    SelectSeries(u"PK"_s);
    EXPECT_EQ(Run(kDuplicateVarSymType, PrepareDuplicateVarSymReport, {u"VarSym"_s, u"Pocet"_s, u"Doklad"_s}),
              JoinedRows({u"111|2|PK1"_s, u"111|2|PK2"_s, u"111|2|PX6"_s}));
}

// The same checks of the receivables and payables: the designation DokladS
// against the journal lines, the own-currency total, the series of the
// receivables window; advance payments and their settlements are never
// unposted.
TEST_P(CashChecks, ReceivablesAndPayables)
{
    struct TPZ {
        const char* Rada;
        const char* Cislo;
        double Celkem;
        const char* Typ;  // null: unset
        const char* Uctovano;
        const char* VarSym;
    };
    const TPZ docs[] = {
        {"FV", "1", 100.00, "F", "A", "111"},  // agrees with its lines
        {"FV", "2", 100.00, "F", "A", "111"},  // one hundredth short
        {"FV", "3", 10.00, "F", "N", "222"},   // unposted
        {"FV", "4", 10.00, "P", "N", "222"},   // an advance payment
        {"FV", "5", 10.00, "Z", "N", ""},      // its settlement
        {"FV", "6", 10.00, nullptr, "N", ""},  // no type
        {"FP", "7", 10.00, "F", "N", "111"},   // another series
    };
    for (const TPZ& d : docs) {
        const QString rada = QString::fromLatin1(d.Rada);
        const QString cislo = QString::fromLatin1(d.Cislo);
        Insert(u"CPZ.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"KdyUcPripad"_s, u"Text"_s, u"CelkemVlastni"_s,
                u"ZpusobUctovani"_s, u"Uctovano"_s, u"TypDokladu"_s, u"VarSym"_s},
               {rada, cislo, rada + cislo, QDate(2008, 3, 10), u"Doklad "_s + rada + cislo, d.Celkem, u"A"_s,
                QString::fromLatin1(d.Uctovano), d.Typ ? QVariant(QString::fromLatin1(d.Typ)) : QVariant(),
                QString::fromLatin1(d.VarSym)});
    }
    Line(u"FV1"_s, 100.00);
    Line(u"FV2"_s, 99.99);
    EXPECT_EQ(Run(kPZJournalAmountCheckType, PreparePZJournalAmountCheckReport, {u"Doklad"_s, u"Castka"_s, u"Chyba"_s}),
              JoinedRows({u"FV2|100.00|Částka v prvotní evidenci neodpovídá částce v deníku"_s}));
    EXPECT_EQ(Run(kPZUnpostedType, PreparePZUnpostedReport, {u"DokladS"_s}),
              JoinedRows({u"FP7"_s, u"FV3"_s, u"FV6"_s}));
    SetWindowNavigLookup([](const QString& window) -> const TNavigSelection* {
        static const TSeriesSelected fv(u"FV"_s);
        return window == u"fmCPZ"_s ? &fv : nullptr;
    });
    EXPECT_EQ(Run(kPZUnpostedType, PreparePZUnpostedReport, {u"DokladS"_s}), JoinedRows({u"FV3"_s, u"FV6"_s}));
    EXPECT_EQ(Run(kPZDuplicateVarSymType, PreparePZDuplicateVarSymReport, {u"VarSym"_s, u"Pocet"_s, u"DokladS"_s}),
              JoinedRows({u"111|2|FP7"_s, u"111|2|FV1"_s, u"111|2|FV2"_s, u"222|2|FV3"_s, u"222|2|FV4"_s}));
}

PELORN_DATA_BOTH_ENGINES(CashChecks);

}  // namespace
}  // namespace pelorn::reports::documents::test
