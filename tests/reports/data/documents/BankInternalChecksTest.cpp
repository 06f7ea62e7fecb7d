// The checks of the bank statements, internal documents and payment
// orders: the items and documents against their journal lines, those not
// posted, the variable symbols used twice among bank items and the numbers
// missing in a series.
#include "reports/data/documents/DocumentReportsTestSupport.h"

#include "platform/dataset/TQuery.h"
#include "reports/data/documents/QRepBankLists.h"
#include "reports/data/documents/QRepCashChecks.h"

#include <QDate>

namespace pelorn::reports::documents::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class BankInternalChecks : public DocumentReportsTest {
protected:
    void SetUp() override
    {
        DocumentReportsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_ledger->SetFirmaKind(u"P"_s);
        m_boxes.texts.clear();
    }
    void Statement(const QString& rada, const QString& cislo)
    {
        Insert(u"CBANKA.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyVystaveno"_s},
               {rada, cislo, rada + cislo, QDate(2008, 3, 31)});
    }
    void Item(const QString& rada, const QString& cislo, int klic, double castka, const QString& zpusob,
              const QString& uctovano, const QString& varSym = {})
    {
        Insert(u"CBANKAP.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Text"_s, u"CastkaVlastni"_s, u"ZpusobUctovani"_s,
                u"Uctovano"_s, u"VarSym"_s},
               {rada, cislo, klic, u"Položka %1"_s.arg(klic), castka, zpusob, uctovano, varSym});
    }
    void Line(const QString& rada, const QString& cislo, int klic, const QString& doklad, double celkem)
    {
        Insert(u"CDENIK.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Doklad"_s, u"Celkem"_s},
               {rada, cislo, klic, ++m_poradi, doklad, celkem});
    }
    void Internal(const QString& rada, const QString& cislo, double castka, const QString& zpusob,
                  const QString& uctovano)
    {
        Insert(u"CINTDOKL.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"Text"_s, u"CastkaVlastni"_s,
                u"ZpusobUctovani"_s, u"Uctovano"_s},
               {rada, cislo, rada + cislo, QDate(2008, 3, 10), u"Doklad "_s + rada + cislo, castka, zpusob, uctovano});
    }
    void SelectSeries(const QString& window, const QString& series) { SelectWindowSeries(window, series); }
    std::string Run(int type, bool (*routine)(TrppInfo&), const QStringList& fields)
    {
        return RunReport(type, routine, fields);
    }

    int m_poradi = 0;
};

// Each bank item against the journal lines of its own key, in hundredths;
// the posting-state part counts the lines per item and takes the selected
// series only, the amount part every item. Messages in Czech order ("ch"
// after "h").
TEST_P(BankInternalChecks, BankItemsAgainstTheJournal)
{
    Statement(u"BU"_s, u"1"_s);
    Statement(u"BX"_s, u"1"_s);
    Item(u"BU"_s, u"1"_s, 1, 100.0, u"A"_s, u"A"_s);  // 60 + 40
    Line(u"BU"_s, u"1"_s, 1, u"BU1"_s, 60.0);
    Line(u"BU"_s, u"1"_s, 1, u"BU1"_s, 40.0);
    Item(u"BU"_s, u"1"_s, 2, 50.0, u"A"_s, u"A"_s);  // one hundredth short
    Line(u"BU"_s, u"1"_s, 2, u"BU1"_s, 49.99);
    Item(u"BU"_s, u"1"_s, 3, 30.0, u"A"_s, u"A"_s);  // its line gone
    Item(u"BX"_s, u"1"_s, 1, 10.0, u"A"_s, u"A"_s);  // another series, too much
    Line(u"BX"_s, u"1"_s, 1, u"BX1"_s, 10.01);
    Item(u"BX"_s, u"1"_s, 2, 20.0, u"A"_s, u"A"_s);  // another series, its line gone
    SelectSeries(u"fmCBanka"_s, u"BU"_s);
    EXPECT_EQ(Run(kBankJournalCheckType, PrepareBankJournalCheckReport,
                  {u"Doklad"_s, u"Datum"_s, u"Text"_s, u"Castka"_s, u"Chyba"_s}),
              JoinedRows({u"BU1|31.3.2008|Položka 2|50.00|Částka v prvotní evidenci neodpovídá částce v deníku"_s,
                          u"BU1|31.3.2008|Položka 3|30.00|Chyba při mazání záznamu."_s,
                          u"BX1|31.3.2008|Položka 1|10.00|Částka v prvotní evidenci neodpovídá částce v deníku"_s}));
    EXPECT_TRUE(m_info.Description.endsWith(u"Dokladová řada BU "_s));
}

// An internal document against every journal line of its designation,
// whatever their series.
TEST_P(BankInternalChecks, InternalDocumentsAgainstTheJournal)
{
    Internal(u"ID"_s, u"1"_s, 100.0, u"A"_s, u"A"_s);
    Line(u"ID"_s, u"1"_s, 0, u"ID1"_s, 70.0);
    Line(u"XX"_s, u"7"_s, 0, u"ID1"_s, 30.0);  // another series, the same designation
    Internal(u"ID"_s, u"2"_s, 100.0, u"A"_s, u"A"_s);
    Line(u"ID"_s, u"2"_s, 0, u"ID2"_s, 100.01);
    EXPECT_EQ(Run(kIntDoklJournalCheckType, PrepareIntDoklJournalCheckReport, {u"Doklad"_s, u"Chyba"_s}),
              JoinedRows({u"ID2|Částka v prvotní evidenci neodpovídá částce v deníku"_s}));
}

// Not posted, except the items of a summary document; bank items with the
// columns of their statement by series, date of issue and number.
TEST_P(BankInternalChecks, NotPosted)
{
    Statement(u"BU"_s, u"2"_s);
    Statement(u"BU"_s, u"1"_s);
    Item(u"BU"_s, u"2"_s, 1, 1.0, u"A"_s, u"N"_s);
    Item(u"BU"_s, u"1"_s, 1, 1.0, u"A"_s, u"N"_s);
    Item(u"BU"_s, u"1"_s, 2, 1.0, u"S"_s, u"N"_s);
    Item(u"BU"_s, u"1"_s, 3, 1.0, u"A"_s, u"A"_s);
    EXPECT_EQ(Run(kBankUnpostedType, PrepareBankUnpostedReport, {u"Doklad"_s, u"Klic"_s, u"KdyVystaveno"_s}),
              JoinedRows({u"BU1|1|31.3.2008"_s, u"BU2|1|31.3.2008"_s}));
    Internal(u"ID"_s, u"1"_s, 1.0, u"A"_s, u"N"_s);
    Internal(u"ID"_s, u"2"_s, 1.0, u"S"_s, u"N"_s);
    Internal(u"IX"_s, u"3"_s, 1.0, u"N"_s, u"N"_s);
    EXPECT_EQ(Run(kIntDoklUnpostedType, PrepareIntDoklUnpostedReport, {u"Doklad"_s}), JoinedRows({u"ID1"_s, u"IX3"_s}));
    SelectSeries(u"fmCIntDokl"_s, u"IX"_s);
    EXPECT_EQ(Run(kIntDoklUnpostedType, PrepareIntDoklUnpostedReport, {u"Doklad"_s}), JoinedRows({u"IX3"_s}));
}

// A symbol used twice among the items of the selected series lists every
// item with it, also of another series; empty symbols are not counted.
TEST_P(BankInternalChecks, BankItemsWithASymbolUsedTwice)
{
    Statement(u"BU"_s, u"1"_s);
    Statement(u"BX"_s, u"1"_s);
    Item(u"BU"_s, u"1"_s, 1, 1.0, u"A"_s, u"A"_s, u"111"_s);
    Item(u"BU"_s, u"1"_s, 2, 1.0, u"A"_s, u"A"_s, u"111"_s);
    Item(u"BU"_s, u"1"_s, 3, 1.0, u"A"_s, u"A"_s, u"222"_s);
    Item(u"BU"_s, u"1"_s, 4, 1.0, u"A"_s, u"A"_s);
    Item(u"BU"_s, u"1"_s, 5, 1.0, u"A"_s, u"A"_s);
    Item(u"BX"_s, u"1"_s, 1, 1.0, u"A"_s, u"A"_s, u"111"_s);
    Item(u"BX"_s, u"1"_s, 2, 1.0, u"A"_s, u"A"_s, u"222"_s);
    SelectSeries(u"fmCBanka"_s, u"BU"_s);
    EXPECT_EQ(Run(kBankDuplicateVarSymType, PrepareBankDuplicateVarSymReport,
                  {u"VarSym"_s, u"Pocet"_s, u"Doklad"_s, u"Klic"_s, u"KdyVystaveno"_s}),
              JoinedRows({u"111|2|BU1|1|31.3.2008"_s, u"111|2|BU1|2|31.3.2008"_s, u"111|2|BX1|1|31.3.2008"_s}));
}

// The gaps of a series the user picks among those of the agenda.
TEST_P(BankInternalChecks, NumbersMissingInASeries)
{
    for (const auto& [rada, agenda] :
         {std::pair{u"BU"_s, u"B"_s}, {u"ID"_s, u"ID"_s}, {u"PP"_s, u"PP"_s}, {u"PK"_s, u"P"_s}})
        AddSeries(rada, u"1"_s, agenda);
    for (const char* cislo : {"1", "4"}) {
        const QString c = QString::fromLatin1(cislo);
        Statement(u"BU"_s, c);
        Internal(u"ID"_s, c, 1.0, u"A"_s, u"A"_s);
        Insert(u"CPREPR.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s}, {u"PP"_s, c, u"PP"_s + c});
    }
    const struct {
        const char* Pick;
        int Type;
        bool (*Routine)(TrppInfo&);
        const char* Rows;
    } cases[] = {
        {"BU", kBankMissingNumbersType, PrepareBankMissingNumbersReport, "2 až 3"},
        {"ID", kIntDoklMissingNumbersType, PrepareIntDoklMissingNumbersReport, "2 až 3"},
        {"PP", kPaymentOrderMissingNumbersType, PreparePaymentOrderMissingNumbersReport, "2 až 3"},
        {"PK", kBankMissingNumbersType, PrepareBankMissingNumbersReport, "not prepared"},
        {"BU", kPaymentOrderMissingNumbersType, PreparePaymentOrderMissingNumbersReport, "not prepared"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Pick) + " in " + std::to_string(c.Type));
        cashjournal::test::PickColumn pick(QString::fromLatin1(c.Pick));
        SetReportQuestions(&pick);
        EXPECT_EQ(Run(c.Type, c.Routine, {u"Rozmezi"_s}), c.Rows);
        SetReportQuestions(nullptr);
    }
}

// The internal documents and the bank items with their journal lines: the
// detail query reopened for a master row shows that row's lines only (a
// bank item's by its key), with the partner's name.
TEST_P(BankInternalChecks, ListsWithTheirJournalLines)
{
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"ALFA"_s, u"Alfa s.r.o."_s});
    Internal(u"ID"_s, u"2"_s, 10.0, u"A"_s, u"A"_s);
    Internal(u"ID"_s, u"1"_s, 30.0, u"A"_s, u"A"_s);
    Statement(u"BU"_s, u"1"_s);
    Item(u"BU"_s, u"1"_s, 1, 100.0, u"A"_s, u"A"_s);
    Item(u"BU"_s, u"1"_s, 2, 50.0, u"A"_s, u"A"_s);
    const auto line = [this](const QString& rada, const QString& cislo, int klic, const QString& doklad, double celkem,
                             const QString& firma) {
        Insert(
            u"CDENIK.DB"_s,
            {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Doklad"_s, u"DokladS"_s, u"Celkem"_s, u"Firma"_s},
            {rada, cislo, klic, ++m_poradi, doklad, u"S"_s + QString::number(m_poradi), celkem, firma});
    };
    line(u"ID"_s, u"1"_s, 0, u"ID1"_s, 20.0, u"ALFA"_s);
    line(u"ID"_s, u"1"_s, 0, u"ID1"_s, 10.0, QString());
    line(u"ID"_s, u"2"_s, 0, u"ID2"_s, 10.0, QString());
    line(u"BU"_s, u"1"_s, 1, u"BU1"_s, 100.0, u"ALFA"_s);
    line(u"BU"_s, u"1"_s, 2, u"BU1"_s, 50.0, QString());
    struct TCase {
        int Type;
        bool (*Routine)(TrppInfo&);
        QStringList Keys;
        QStringList MasterRows;  // key values of the master's rows, sorted
        QStringList DetailRows;  // the detail's rows for each of them
    };
    const TCase cases[] = {
        {kIntDoklWithPostingType,
         PrepareIntDoklWithPostingReport,
         {u"DoklRada"_s, u"DoklCislo"_s},
         {u"ID|1"_s, u"ID|2"_s},
         {u"ID1|20.00|Alfa s.r.o.\nID1|10.00|"_s, u"ID2|10.00|"_s}},
        {kBankItemsWithPostingType,
         PrepareBankItemsWithPostingReport,
         {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s},
         {u"BU|1|1"_s, u"BU|1|2"_s},
         {u"BU1|100.00|Alfa s.r.o."_s, u"BU1|50.00|"_s}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Type);
        ASSERT_EQ(Run(c.Type, c.Routine, {u"Doklad"_s, u"Celkem"_s, u"Nazev"_s}).empty(), false);
        EXPECT_EQ(m_info.DataSet->Name(), u"KontrolaP"_s);
        // Without the window's table the bank items have no order: each
        // master row with its lines, sorted.
        const QStringList rows = DetailRowsPerMaster(c.Keys, c.Keys, {u"Doklad"_s, u"Celkem"_s, u"Nazev"_s});
        QStringList expected;
        for (int i = 0; i < c.MasterRows.size(); ++i)
            expected << c.MasterRows.at(i) + u" => "_s + c.DetailRows.at(i);
        EXPECT_EQ(rows, expected);
    }
}

PELORN_DATA_BOTH_ENGINES(BankInternalChecks);

}  // namespace
}  // namespace pelorn::reports::documents::test
