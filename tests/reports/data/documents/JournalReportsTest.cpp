// The reports of the journal window over the journal: the listings with
// the names of series, kinds, columns and partners, the lines without a
// source document and the numbers missing in a series.
#include "reports/data/documents/DocumentReportsTestSupport.h"

#include "reports/data/documents/QRepJournal.h"

#include <QDate>

namespace pelorn::reports::documents::test {
namespace {

using namespace Qt::Literals::StringLiterals;

class JournalReports : public DocumentReportsTest {
protected:
    struct TLine {
        const char* Rada;
        const char* Cislo;
        int Klic;
        QDate Datum;
        const char* Druh;
        const char* Sloupec;
        const char* Firma;
        double Celkem;
    };
    void SetUp() override
    {
        DocumentReportsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const auto& [rada, agenda] :
             {std::pair{u"PK"_s, u"P"_s}, {u"BU"_s, u"B"_s}, {u"ID"_s, u"ID"_s}, {u"FV"_s, u"PZ"_s}})
            AddSeries(rada, u"1"_s, agenda);
        Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"Nazev"_s, u"SmerPlatby"_s}, {u"PR"_s, u"Prodej"_s, u"P"_s});
        Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"Nazev"_s, u"SmerPlatby"_s}, {u"NA"_s, u"Nákup"_s, u"V"_s});
        Insert(u"LSLOUPCE.DB"_s, {u"Sloupec"_s, u"Nazev"_s}, {u"11"_s, u"Tržby"_s});
        Insert(u"LSLOUPCE.DB"_s, {u"Sloupec"_s, u"Nazev"_s}, {u"05"_s, u"Materiál"_s});
        Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"ALFA"_s, u"Alfa s.r.o."_s});
    }
    void Add(const TLine& l)
    {
        const QString rada = QString::fromLatin1(l.Rada), cislo = QString::fromLatin1(l.Cislo);
        Insert(u"CDENIK.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"Druh"_s,
                u"Sloupec"_s, u"Firma"_s, u"Text"_s, u"Celkem"_s},
               {rada, cislo, l.Klic, ++m_poradi, rada + cislo, l.Datum, QString::fromLatin1(l.Druh),
                QString::fromLatin1(l.Sloupec), QString::fromLatin1(l.Firma), u"Řádek "_s + rada + cislo, l.Celkem});
    }
    void SelectSeries(const QString& series) { SelectWindowSeries(u"fmCDenik"_s, series); }
    std::string Run(int type, bool (*routine)(TrppInfo&), const QStringList& fields)
    {
        return RunReport(type, routine, fields, u"Denik"_s);
    }

    int m_poradi = 0;
};

// Every line with the names of its series, kind, column and partner, in
// the two orders; the window's series narrows both.
TEST_P(JournalReports, ListingsWithTheNamesOfTheirRegisters)
{
    Add({"PK", "1", 0, QDate(2008, 3, 10), "PR", "11", "ALFA", 100.0});
    Add({"BU", "1", 1, QDate(2008, 3, 5), "NA", "05", "", 40.0});
    Add({"PK", "2", 0, QDate(2008, 3, 1), "NA", "05", "BETA", 30.0});  // a partner not in the address book
    const QStringList fields = {u"Doklad"_s, u"Nazev"_s, u"DruhNazev"_s, u"SloupecNazev"_s, u"AdrNazev"_s};
    EXPECT_EQ(Run(kJournalByDateType, PrepareJournalByDateReport, fields),
              JoinedRows({u"PK2|Řada PK|Nákup|Materiál|"_s, u"BU1|Řada BU|Nákup|Materiál|"_s,
                          u"PK1|Řada PK|Prodej|Tržby|Alfa s.r.o."_s}));
    EXPECT_EQ(Run(kJournalByColumnType, PrepareJournalByColumnReport, {u"Sloupec"_s, u"Druh"_s, u"Doklad"_s}),
              JoinedRows({u"05|NA|PK2"_s, u"05|NA|BU1"_s, u"11|PR|PK1"_s}));
    SelectSeries(u"PK"_s);
    EXPECT_EQ(Run(kJournalByDateType, PrepareJournalByDateReport, {u"Doklad"_s}), JoinedRows({u"PK2"_s, u"PK1"_s}));
    EXPECT_TRUE(m_info.Description.endsWith(u"Dokladová řada PK "_s));
}

// A bank line needs the item of its key, a cash or internal document line
// its document; in double-entry books a receivable of the line's series and
// number is a source too.
TEST_P(JournalReports, LinesWithoutTheirSourceDocument)
{
    Add({"BU", "1", 1, QDate(2008, 3, 1), "PR", "11", "", 10.0});  // its item is there
    Add({"BU", "1", 2, QDate(2008, 3, 2), "PR", "11", "", 20.0});  // the item of key 2 is not
    Add({"PK", "1", 0, QDate(2008, 3, 3), "PR", "11", "", 30.0});
    Add({"ID", "1", 0, QDate(2008, 3, 4), "PR", "11", "", 40.0});
    Add({"FV", "1", 0, QDate(2008, 3, 5), "PR", "11", "ALFA", 50.0});
    Add({"PK", "9", 0, QDate(2008, 3, 6), "PR", "11", "", 60.0});  // its document was deleted
    Insert(u"CBANKAP.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s}, {u"BU"_s, u"1"_s, 1});
    Insert(u"CPOKL.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s}, {u"PK"_s, u"1"_s, u"PK1"_s});
    Insert(u"CINTDOKL.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s}, {u"ID"_s, u"1"_s, u"ID1"_s});
    Insert(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s}, {u"FV"_s, u"1"_s, u"FV1"_s});
    const QStringList fields = {u"Doklad"_s, u"KdyUcPripad"_s, u"Celkem"_s, u"Chyba"_s};
    const QString missing = u"Doklad neexistuje v prvotní evidenci"_s;
    m_ledger->SetFirmaKind(u"J"_s);
    EXPECT_EQ(Run(kJournalWithoutSourceType, PrepareJournalWithoutSourceReport, fields),
              JoinedRows({u"BU1|2.3.2008|20.00|"_s + missing, u"FV1|5.3.2008|50.00|"_s + missing,
                          u"PK9|6.3.2008|60.00|"_s + missing}));
    m_ledger->SetFirmaKind(u"P"_s);
    EXPECT_EQ(Run(kJournalWithoutSourceType, PrepareJournalWithoutSourceReport, {u"Doklad"_s}),
              JoinedRows({u"BU1"_s, u"PK9"_s}));
    SelectSeries(u"PK"_s);
    EXPECT_EQ(Run(kJournalWithoutSourceType, PrepareJournalWithoutSourceReport, {u"Doklad"_s}), JoinedRows({u"PK9"_s}));
}

// The gaps of a series as its journal lines show them (a document of
// several lines counts once); the receivables' series are offered in
// double-entry books only.
TEST_P(JournalReports, NumbersMissingInASeriesOfTheJournal)
{
    for (const char* cislo : {"1", "1", "2", "5"})
        Add({"PK", cislo, 0, QDate(2008, 3, 1), "PR", "11", "", 1.0});
    for (const char* cislo : {"1", "3"})
        Add({"FV", cislo, 0, QDate(2008, 3, 1), "PR", "11", "", 1.0});
    const struct {
        const char* Kind;
        const char* Pick;
        const char* Rows;
    } cases[] = {
        {"J", "PK", "3 až 4"},
        {"J", "FV", "not prepared"},
        {"P", "FV", "2"},
        {"P", "PK", "3 až 4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Kind) + " " + c.Pick);
        m_ledger->SetFirmaKind(QString::fromLatin1(c.Kind));
        cashjournal::test::PickColumn pick(QString::fromLatin1(c.Pick));
        SetReportQuestions(&pick);
        EXPECT_EQ(Run(kJournalMissingNumbersType, PrepareJournalMissingNumbersReport, {u"Rozmezi"_s}), c.Rows);
        SetReportQuestions(nullptr);
    }
}

PELORN_DATA_BOTH_ENGINES(JournalReports);

}  // namespace
}  // namespace pelorn::reports::documents::test
