// The cash-book reports: the book with its balance carried forward per
// series, currency and direction, the short book and the list of documents,
// each narrowed by the series selected in the cash-book window.
#include "reports/data/documents/DocumentReportsTestSupport.h"

#include "data/DataModuleTestSupport.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TQuery.h"
#include "reports/data/documents/QRepBankLists.h"
#include "reports/data/documents/QRepCashBook.h"

#include <QDate>

namespace pelorn::reports::documents::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using cashjournal::test::PreparedDataSet;

// Every test starts from the seven cash documents that SetUp writes, so their sums before and
// after 1.2.2008 are the base of the expected rows below. A test first adds its own records and
// sets the window lookup, then runs a routine. Run, or the inherited RunReport, leaves the report
// in m_report and its result in m_info, which the test reads until the next run replaces them.
class CashReports : public DocumentReportsTest {
protected:
    void SetUp() override
    {
        DocumentReportsTest::SetUp();
        // A skip or a fatal failure in the base SetUp only leaves that function, so without this
        // check the inserts below would still run.
        if (IsSkipped() || HasFatalFailure())
            return;
        for (const auto& [rada, nazev, mena] : {std::tuple{"PK", "Pokladna", "CZK"}, std::tuple{"PE", "Eura", "EUR"}})
            Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"Agenda"_s, u"Mena"_s},
                   {QString::fromLatin1(rada), QString::fromLatin1(nazev), u"P"_s, QString::fromLatin1(mena)});
        // Before February: receipts and expenses of PK; in PE a receipt and
        // its reversal that sum to nothing.
        Cash("PK", "1", {2008, 1, 5}, "P", 1000.00, 1000.00);
        // PK has receipts of 1000.00 and expenses of 300.00 before February. The reports carry
        // them forward as two rows, not as a net 700.00.
        Cash("PK", "2", {2008, 1, 10}, "V", 300.00, 300.00);
        // The own-currency amount comes first and the amount in the currency of the series second,
        // here 2500.00 and 100.00. The reversal below cancels both, so PE has nothing to carry
        // forward.
        Cash("PE", "1", {2008, 1, 7}, "P", 2500.00, 100.00);
        Cash("PE", "2", {2008, 1, 8}, "P", -2500.00, -100.00);
        // In February.
        Cash("PK", "3", {2008, 2, 3}, "P", 500.50, 500.50);
        Cash("PK", "4", {2008, 2, 5}, "V", 200.00, 200.00);
        // The only PE document of February. It shows up wherever PE is not narrowed away, and as
        // an expense it stays out of the receipts.
        Cash("PE", "3", {2008, 2, 4}, "V", 1250.00, 50.00);
    }
    // The designation is the series joined with the number, so PK and 1 give PK1 and the text
    // "Doklad PK1". Expected rows in several tests rely on both forms.
    void Cash(const char* rada, const char* cislo, QDate kdy, const char* smer, double vlastni, double castka)
    {
        const QString r = QString::fromLatin1(rada);
        const QString c = QString::fromLatin1(cislo);
        Insert(u"CPOKL.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"SmerPlatby"_s, u"Text"_s,
                u"CastkaVlastni"_s, u"Castka"_s},
               {r, c, r + c, kdy, QString::fromLatin1(smer), u"Doklad "_s + r + c, vlastni, castka});
    }
    // The lookup hands out a pointer, so the selection lives in the fixture and not in the lambda,
    // where it would be gone on return. The series is captured by value because the lookup is
    // called after this method has ended. Windows other than the cash book get null. An empty
    // series still gives a selection, only one that names no series.
    void SelectSeries(const QString& series)
    {
        SetWindowNavigLookup([this, series](const QString& window) -> const TNavigSelection* {
            m_selected = TSeriesSelected(series);
            return window == u"fmCPokladna"_s ? &m_selected : nullptr;
        });
    }
    // The start day itself belongs to the period. The parentheses keep the condition one operand
    // when it is joined with others. The date has to agree with DateFrom in Run, or the documents
    // and the balance carried forward would be split at different days.
    static db::SqlBuilder FromFebruary(const QString& dateField)
    {
        db::SqlBuilder c(u"("_s);
        c.ident(dateField).raw(u" >= "_s).value(QDate(2008, 2, 1)).raw(u")"_s);
        return c;
    }
    // Runs the routine for a period from 1.2.2008 (or none) and answers the
    // rows of Fields.
    std::string Run(int type, bool (*routine)(TrppInfo&), bool fromFebruary, const QStringList& fields,
                    const QString& dateField = u"KdyUcPripad"_s)
    {
        m_report = Report(type, u"Pokladna"_s);
        // A fresh record for each run, so that no period, data set or header text of an earlier
        // run in the same test reaches this one.
        m_info = TrppInfo{};
        m_info.Report = m_report.get();
        // The routines append their lines to this text, which is why the expected headers start
        // with it and continue after a line break.
        m_info.Description = u"Všechny záznamy"_s;
        // The period is given twice: as a date, and as a condition on the date column. The caller
        // names that column because the bank statements are dated by KdyVystaveno and not by
        // KdyUcPripad. Without a period, dateField has no effect.
        if (fromFebruary) {
            m_info.DateFrom = QDate(2008, 2, 1);
            m_info.PeriodSql = FromFebruary(dateField);
        }
        // A refused routine yields a text that matches no expected rows, so the comparison in the
        // test fails with a readable reason.
        if (!routine(m_info))
            return "not prepared";
        // This has to be an EXPECT, since the fatal ASSERT macros need a function returning void.
        EXPECT_EQ(m_info.DataSet->Name(), u"Pokladna"_s);
        return RowsText(m_info.DataSet, fields);
    }
    void TearDown() override
    {
        // A test skipped in SetUp has no report yet, hence the null check. Preparation is ended
        // before the report is released, and both happen before the base fixture is taken down.
        if (m_report)
            m_report->EndPrepare();
        m_report.reset();
        DocumentReportsTest::TearDown();
    }

    TSeriesSelected m_selected{QString()};
};

// The order of these names is the order of the columns in the expected rows. Prevod is empty for a
// document and "převod" for a row carried forward.
const QStringList kBookFields = {u"DoklRada"_s, u"Nazev"_s,         u"KdyUcPripad"_s, u"DoklCislo"_s, u"SmerPlatby"_s,
                                 u"Prevod"_s,   u"CastkaVlastni"_s, u"Castka"_s,      u"Mena"_s};

// Carried-forward rows per series, currency and direction before the
// documents, none where the sums before the start are zero, and no
// carried-forward rows nor header lines without a period start.
TEST_P(CashReports, BookCarriesTheBalanceForward)
{
    // The carried rows have no number and the date 1.1.1000, which puts them before each document
    // of their series. PK gets 1000.00 for P and 300.00 for V. PE gets none, as 2500.00 - 2500.00
    // is zero, and starts with its document of 4.2.2008.
    EXPECT_EQ(
        Run(kCashBookByDateType, PrepareCashBookByDateReport, true, kBookFields),
        JoinedRows(
            {u"PE|Eura|4.2.2008|3|V||1250.00|50.00|EUR"_s, u"PK|Pokladna|1.1.1000||P|převod|1000.00|1000.00|CZK"_s,
             u"PK|Pokladna|1.1.1000||V|převod|300.00|300.00|CZK"_s, u"PK|Pokladna|3.2.2008|3|P||500.50|500.50|CZK"_s,
             u"PK|Pokladna|5.2.2008|4|V||200.00|200.00|CZK"_s}));
    EXPECT_EQ(m_info.Description, u"Všechny záznamy\r\nObdobí od 1.2.2008"_s);

    // Without a period start all seven documents are listed, and the PE receipt and its reversal
    // appear as two rows although they cancel out.
    EXPECT_EQ(
        Run(kCashBookByNumberType, PrepareCashBookByNumberReport, false, kBookFields),
        JoinedRows({u"PE|Eura|7.1.2008|1|P||2500.00|100.00|EUR"_s, u"PE|Eura|8.1.2008|2|P||-2500.00|-100.00|EUR"_s,
                    u"PE|Eura|4.2.2008|3|V||1250.00|50.00|EUR"_s, u"PK|Pokladna|5.1.2008|1|P||1000.00|1000.00|CZK"_s,
                    u"PK|Pokladna|10.1.2008|2|V||300.00|300.00|CZK"_s, u"PK|Pokladna|3.2.2008|3|P||500.50|500.50|CZK"_s,
                    u"PK|Pokladna|5.2.2008|4|V||200.00|200.00|CZK"_s}));
    EXPECT_EQ(m_info.Description, u"Všechny záznamy"_s);
}

// The series selected in the cash-book window narrows the documents and
// the balance carried forward, and names itself in the header.
TEST_P(CashReports, SelectedSeriesNarrowsEveryReport)
{
    // The selection has to be in place before the run, because the routine asks for it while it
    // prepares the report.
    SelectSeries(u"PK"_s);
    // The PE expense of 4.2.2008 is missing here, and the carried sums are those of PK alone.
    EXPECT_EQ(Run(kCashBookSummaryType, PrepareCashBookSummaryReport, true,
                  {u"DoklRada"_s, u"KdyUcPripad"_s, u"SmerPlatby"_s, u"Prevod"_s, u"CastkaVlastni"_s}),
              JoinedRows({u"PK|1.1.1000|P|převod|1000.00"_s, u"PK|1.1.1000|V|převod|300.00"_s,
                          u"PK|3.2.2008|P||500.50"_s, u"PK|5.2.2008|V||200.00"_s}));
    // The series line follows the period line and ends with a space, which the exact comparison
    // includes.
    EXPECT_EQ(m_info.Description, u"Všechny záznamy\r\nObdobí od 1.2.2008\r\nDokladová řada PK "_s);

    EXPECT_EQ(Run(kCashDocumentListType, PrepareCashDocumentListReport, false,
                  {u"Doklad"_s, u"Nazev"_s, u"Mena"_s, u"Text"_s}),
              JoinedRows({u"PK1|Pokladna|CZK|Doklad PK1"_s, u"PK2|Pokladna|CZK|Doklad PK2"_s,
                          u"PK3|Pokladna|CZK|Doklad PK3"_s, u"PK4|Pokladna|CZK|Doklad PK4"_s}));
    EXPECT_EQ(m_info.Description, u"Všechny záznamy\r\nDokladová řada PK "_s);

    // A window without a selected series: every series, no series line.
    SelectSeries(QString());
    // The window is still found here, but its selection is empty. That must act like no selection:
    // both series are listed, and the header stays as Run set it.
    EXPECT_EQ(Run(kCashBookSummaryType, PrepareCashBookSummaryReport, false, {u"DoklRada"_s, u"CastkaVlastni"_s}),
              JoinedRows({u"PE|2500.00"_s, u"PE|-2500.00"_s, u"PE|1250.00"_s, u"PK|1000.00"_s, u"PK|300.00"_s,
                          u"PK|500.50"_s, u"PK|200.00"_s}));
    EXPECT_EQ(m_info.Description, u"Všechny záznamy"_s);
}

// The bank book carries credits and debits forward per series with the
// average item count, leaves out a series without movement before the
// start, and is ordered by series and date also without a period start.
TEST_P(CashReports, BankBookCarriesForwardAndIsAlwaysOrdered)
{
    Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"Agenda"_s, u"Mena"_s}, {u"BU"_s, u"Banka"_s, u"B"_s, u"CZK"_s});
    Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"Agenda"_s, u"Mena"_s}, {u"BV"_s, u"Úvěr"_s, u"B"_s, u"CZK"_s});
    // The statements are deliberately out of order, so the expected order cannot come from the
    // order of insertion. BV1 has the earliest date but belongs to the later series, which shows
    // that the series is sorted before the date.
    const std::tuple<const char*, QDate, double, double, int> statements[] = {
        {"BV1", {2008, 1, 5}, 0.0, 0.0, 1},
        {"BU3", {2008, 2, 10}, 50.0, 10.0, 2},
        {"BU1", {2008, 1, 15}, 1000.0, 200.0, 3},
        {"BU2", {2008, 1, 20}, 0.0, 0.0, 1},
    };
    for (const auto& [doklad, kdy, kredit, debet, polozky] : statements) {
        const QString d = QString::fromLatin1(doklad);
        // The first two characters of the designation are the series and the rest is the number:
        // BU3 gives BU and 3.
        Insert(u"CBANKA.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyVystaveno"_s, u"CelkemKredit"_s, u"CelkemDebet"_s,
                u"PocetPolozek"_s},
               {d.left(2), d.mid(2), d, kdy, kredit, debet, polozky});
    }
    const QStringList fields = {u"DoklRada"_s,     u"KdyVystaveno"_s, u"Doklad"_s,      u"Prevod"_s,
                                u"CelkemKredit"_s, u"CelkemDebet"_s,  u"PocetPolozek"_s};
    // BU1 and BU2 fall before the start: credits 1000.00 + 0.00, debits 200.00 + 0.00, and an
    // average item count of (3 + 1) / 2 = 2. BV1 has neither credit nor debit, so BV gets no row
    // at all.
    EXPECT_EQ(Run(kBankBookType, PrepareBankBookReport, true, fields, u"KdyVystaveno"_s),
              JoinedRows({u"BU|1.1.1000||převod|1000.00|200.00|2"_s, u"BU|10.2.2008|BU3||50.00|10.00|2"_s}));
    EXPECT_EQ(Run(kBankBookType, PrepareBankBookReport, false, fields),
              JoinedRows({u"BU|15.1.2008|BU1||1000.00|200.00|3"_s, u"BU|20.1.2008|BU2||0.00|0.00|1"_s,
                          u"BU|10.2.2008|BU3||50.00|10.00|2"_s, u"BV|5.1.2008|BV1||0.00|0.00|1"_s}));
    EXPECT_EQ(Run(kBankStatementListType, PrepareBankStatementListReport, false, {u"Doklad"_s, u"Nazev"_s}),
              JoinedRows({u"BU1|Banka"_s, u"BU2|Banka"_s, u"BU3|Banka"_s, u"BV1|Úvěr"_s}));
}

// 2140 joins the series of the paid document, not the statement's, and
// takes the statement's columns the items lack.
TEST_P(CashReports, BankItemsWithThePaidDocumentsSeries)
{
    Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"Agenda"_s}, {u"BU"_s, u"Banka"_s, u"B"_s});
    Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"Agenda"_s}, {u"FV"_s, u"Faktury vydané"_s, u"PZ"_s});
    Insert(u"CBANKA.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyVystaveno"_s},
           {u"BU"_s, u"1"_s, u"BU1"_s, QDate(2008, 3, 31)});
    // The second item names no paid document's series. It must stay in the list with an empty name
    // rather than drop out of the join.
    for (const auto& [klic, doklSRada] : {std::pair{1, "FV"}, std::pair{2, ""}})
        Insert(u"CBANKAP.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"DoklSRada"_s},
               {u"BU"_s, u"1"_s, klic, QString::fromLatin1(doklSRada)});
    // SelectSeries answers only for the cash-book window, so the bank window needs its own lookup.
    // The selection is static because the returned pointer must outlive the call.
    SetWindowNavigLookup([](const QString& window) -> const TNavigSelection* {
        static const TSeriesSelected bu(u"BU"_s);
        return window == u"fmCBanka"_s ? &bu : nullptr;
    });
    QStringList rows = QString::fromStdString(Run(kBankItemsListType, PrepareBankItemsListReport, false,
                                                  {u"Klic"_s, u"Doklad"_s, u"KdyVystaveno"_s, u"Nazev"_s}))
                           .split(u'\n');
    // The rows are compared as a set, so they are sorted here first.
    rows.sort();
    // The name is "Faktury vydané" from FV, not "Banka" from the statement's BU. The designation
    // and date come from the statement, as the items were inserted without them.
    EXPECT_EQ(rows, (QStringList{u"1|BU1|31.3.2008|Faktury vydané"_s, u"2|BU1|31.3.2008|"_s}));
}

// The internal documents with their series and partner, and the payment
// orders by series and number, each narrowed by its window's series.
TEST_P(CashReports, InternalDocumentsAndPaymentOrders)
{
    Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"Agenda"_s}, {u"ID"_s, u"Interní"_s, u"ID"_s});
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"ABC"_s, u"ABC s.r.o."_s});
    for (const auto& [rada, cislo, firma] :
         {std::tuple{"ID", "2", "ABC"}, std::tuple{"ID", "1", ""}, std::tuple{"IE", "1", "ABC"}})
        Insert(u"CINTDOKL.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"Firma"_s},
               {QString::fromLatin1(rada), QString::fromLatin1(cislo),
                QString::fromLatin1(rada) + QString::fromLatin1(cislo), QString::fromLatin1(firma)});
    // PP 2 goes in before PP 1, so the list has to sort by number within the series to give the
    // expected order.
    for (const auto& [rada, cislo] : {std::pair{"PP", "2"}, std::pair{"PQ", "1"}, std::pair{"PP", "1"}})
        Insert(u"CPREPR.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s},
               {QString::fromLatin1(rada), QString::fromLatin1(cislo)});
    EXPECT_EQ(Run(kPaymentOrderListType, PreparePaymentOrderListReport, false, {u"DoklRada"_s, u"DoklCislo"_s}),
              JoinedRows({u"PP|1"_s, u"PP|2"_s, u"PQ|1"_s}));
    // One lookup serves both windows with different series, so a report that asked for the wrong
    // window would come out with the wrong rows or none.
    SetWindowNavigLookup([](const QString& window) -> const TNavigSelection* {
        static const TSeriesSelected id(u"ID"_s);
        static const TSeriesSelected pq(u"PQ"_s);
        return window == u"fmCIntDokl"_s ? &id : window == u"fmCPrevPrik"_s ? &pq : nullptr;
    });
    EXPECT_EQ(Run(kPaymentOrderListType, PreparePaymentOrderListReport, false, {u"DoklRada"_s, u"DoklCislo"_s}),
              JoinedRows({u"PQ|1"_s}));
    // Without the window's table no order is asked for: compared as a set.
    QStringList internal =
        QString::fromStdString(Run(kIntDoklListType, PrepareIntDoklListReport, false, {u"Doklad"_s, u"Firma"_s}))
            .split(u'\n');
    internal.sort();
    // ID1 has no partner and is still listed, while IE1 is left out by the series selected in the
    // window.
    EXPECT_EQ(internal, (QStringList{u"ID1|"_s, u"ID2|ABC"_s}));
}

// The receipts and expenses per day: the series of the window narrows them;
// documents of the opening-balance kind never count, those in a transit
// column only in double-entry books, a document without kind or column
// always.
TEST_P(CashReports, DevelopmentPerDay)
{
    // Sets the kind that marks an opening balance. PK6 below carries it and must not count in
    // either run.
    SetFirma({u"DruhPS"_s}, {u"PS"_s});
    for (const auto& [sloupec, typ] : {std::pair{"05", "X"}, std::pair{"20", "P"}})
        Insert(u"LSLOUPCE.DB"_s, {u"Sloupec"_s, u"Nazev"_s, u"Typ"_s},
               {QString::fromLatin1(sloupec), u"Sloupec"_s, QString::fromLatin1(typ)});
    const std::tuple<const char*, const char*, double, const char*, const char*> more[] = {
        {"5", "P", 100.00, "05", ""}, {"6", "P", 40.00, "20", "PS"}, {"7", "V", 20.00, "20", ""}};
    // The added receipts fall on 3.2.2008 and the expense on 5.2.2008, the days of PK3 and PK4, so
    // they change daily sums instead of adding days. The direction is compared through
    // std::string, because comparing two char pointers would compare addresses.
    for (const auto& [cislo, smer, castka, sloupec, druh] : more)
        Insert(u"CPOKL.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"SmerPlatby"_s, u"CastkaVlastni"_s,
                u"Sloupec"_s, u"Druh"_s},
               {u"PK"_s, QString::fromLatin1(cislo), u"PK"_s + QString::fromLatin1(cislo),
                QDate(2008, 2, smer == std::string("P") ? 3 : 5), QString::fromLatin1(smer), castka,
                QString::fromLatin1(sloupec), QString::fromLatin1(druh)});
    const QStringList fields = {u"KdyUcPripad"_s, u"CastkaVlastni"_s};
    // The report holds a second data set for the receipts, while m_info points to the expenses. It
    // is fetched from m_report, so this may be called only after a run and always shows the latest
    // one.
    const auto receipts = [this, &fields] {
        return RowsText(PreparedDataSet(m_report.get(), u"PokladnaPrijmyVyvojPV"_s), fields);
    };
    // On 5.2.2008 the sum is PK4 with 200.00 and PK7 with 20.00, which gives 220.00. PK7 counts
    // because its column 20 is not a transit column.
    EXPECT_EQ(RunReport(kCashDevelopmentType, PrepareCashDevelopmentReport, fields, u"Pokladna"_s),
              JoinedRows({u"10.1.2008|300.00"_s, u"4.2.2008|1250.00"_s, u"5.2.2008|220.00"_s}));
    EXPECT_EQ(m_info.DataSet->Name(), u"PokladnaVydajeVyvojPV"_s);
    // For 3.2.2008 only the 500.50 of PK3 remains: PK5 is in the transit column 05 and PK6 is an
    // opening balance.
    EXPECT_EQ(receipts(),
              JoinedRows({u"5.1.2008|1000.00"_s, u"7.1.2008|2500.00"_s, u"8.1.2008|-2500.00"_s, u"3.2.2008|500.50"_s}));

    SelectSeries(u"PK"_s);
    // With this kind of books the transit column counts as well, so PK5 adds its 100.00 to the
    // receipts of 3.2.2008, giving 600.50. PK6 stays out.
    m_ledger->SetFirmaKind(u"P"_s);
    EXPECT_EQ(RunReport(kCashDevelopmentType, PrepareCashDevelopmentReport, fields, u"Pokladna"_s),
              JoinedRows({u"10.1.2008|300.00"_s, u"5.2.2008|220.00"_s}));
    EXPECT_EQ(receipts(), JoinedRows({u"5.1.2008|1000.00"_s, u"3.2.2008|600.50"_s}));
}

// The cash documents as the master, with their journal lines (2004, 2007,
// 2008, the partner's name beside each line) or the items of a summary
// document (2005) as the detail; the window's series narrows the master.
TEST_P(CashReports, DocumentsWithTheirPostingOrItems)
{
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s}, {u"ALFA"_s, u"Alfa s.r.o."_s});
    int poradi = 0;
    // PK1 has two lines, of which only the first has a partner. PK2 and PK4 have none, and the PE
    // line belongs to a document the selected series leaves out.
    for (const auto& [rada, cislo, celkem, firma] :
         {std::tuple{"PK", "1", 600.0, "ALFA"}, std::tuple{"PK", "1", 400.0, ""}, std::tuple{"PK", "3", 500.5, ""},
          std::tuple{"PE", "3", 1250.0, ""}})
        Insert(u"CDENIK.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Doklad"_s, u"Celkem"_s, u"Firma"_s},
               {QString::fromLatin1(rada), QString::fromLatin1(cislo), 0, ++poradi,
                QString::fromLatin1(rada) + QString::fromLatin1(cislo), celkem, QString::fromLatin1(firma)});
    // The items are inserted with key 2 before key 1, but are expected in key order.
    for (const auto& [klic, castka] : {std::pair{2, 30.0}, std::pair{1, 70.0}})
        Insert(u"CPOKLSD.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"CastkaVlastni"_s},
               {u"PK"_s, u"4"_s, klic, castka});
    SelectSeries(u"PK"_s);
    struct TCase {
        int Type;
        bool (*Routine)(TrppInfo&);
        QStringList Fields;
        QStringList Rows;  // each master row => its detail rows, sorted
    };
    // A document without journal lines keeps its master row with an empty detail. A line without a
    // partner keeps its place with an empty name.
    const QStringList posting = {u"PK1 => PK1|600.00|Alfa s.r.o.\nPK1|400.00|"_s, u"PK2 => "_s, u"PK3 => PK3|500.50|"_s,
                                 u"PK4 => "_s};
    const TCase cases[] = {
        {kCashDocumentsWithPostingType,
         PrepareCashDocumentsWithPostingReport,
         {u"Doklad"_s, u"Celkem"_s, u"Nazev"_s},
         posting},
        {kCashDocumentsWithPosting2Type,
         PrepareCashDocumentsWithPostingReport,
         {u"Doklad"_s, u"Celkem"_s, u"Nazev"_s},
         posting},
        {kCashDocumentsWithPosting3Type,
         PrepareCashDocumentsWithPostingReport,
         {u"Doklad"_s, u"Celkem"_s, u"Nazev"_s},
         posting},
        {kCashDocumentsWithItemsType,
         PrepareCashDocumentsWithItemsReport,
         {u"Klic"_s, u"CastkaVlastni"_s},
         {u"PK1 => "_s, u"PK2 => "_s, u"PK3 => "_s, u"PK4 => 1|70.00\n2|30.00"_s}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Type);
        // Fatal, because the checks below read the data set that only a prepared report provides.
        ASSERT_NE(RunReport(c.Type, c.Routine, c.Fields, u"Pokladna"_s), "not prepared");
        EXPECT_EQ(m_info.DataSet->Name(), u"PokladnaP"_s);
        // The first list labels each master row in the result, and the second names the key
        // columns, series and number, that tie the detail to it.
        const QStringList rows = DetailRowsPerMaster({u"Doklad"_s}, {u"DoklRada"_s, u"DoklCislo"_s}, c.Fields);
        EXPECT_EQ(rows, c.Rows);
        // RunReport gives no opening text, so the header begins with the line break that precedes
        // the series line.
        EXPECT_EQ(m_info.Description, u"\r\nDokladová řada PK "_s);
    }
}

// 2006 lists the period of every series (the window's series does not
// narrow it) with the balance before the start carried forward per
// direction; a start the period does not use carries nothing forward.
TEST_P(CashReports, PeriodBookCarriesEachDirectionForward)
{
    SelectSeries(u"PK"_s);
    const QStringList fields = {u"KdyUcPripad"_s, u"DoklRada"_s, u"DoklCislo"_s,     u"SmerPlatby"_s,
                                u"Prevod"_s,      u"Text"_s,     u"CastkaVlastni"_s, u"Castka"_s};
    // Run is not used because this report takes its start from DateFrom and UseDateFrom, with no
    // PeriodSql. DateFrom is set in both runs, so the flag alone makes the difference.
    const auto run = [&](bool useFrom) {
        m_report = Report(kCashBookPeriodType, u"Pokladna"_s);
        m_info = TrppInfo{};
        m_info.Report = m_report.get();
        m_info.DateFrom = QDate(2008, 2, 1);
        m_info.UseDateFrom = useFrom;
        return PrepareCashBookPeriodReport(m_info) ? RowsText(m_info.DataSet, fields) : "not prepared";
    };
    // The carried rows name no series, because they sum all of them: receipts are 1000.00 +
    // 2500.00 - 2500.00 = 1000.00, expenses 300.00. The documents follow by date across the
    // series, so the PE one stands between the two of PK.
    EXPECT_EQ(run(true), JoinedRows({u"1.1.1000|||P|převod||1000.00|1000.00"_s, u"1.1.1000|||V|převod||300.00|300.00"_s,
                                     u"3.2.2008|PK|3|P||Doklad PK3|500.50|500.50"_s,
                                     u"4.2.2008|PE|3|V||Doklad PE3|1250.00|50.00"_s,
                                     u"5.2.2008|PK|4|V||Doklad PK4|200.00|200.00"_s}));
    EXPECT_TRUE(m_info.Description.contains(u"1.2.2008"_s)) << m_info.Description.toStdString();
    // The selected series must not be named in the header either, as it does not narrow this
    // report.
    EXPECT_FALSE(m_info.Description.contains(u"Dokladová řada"_s));
    // Ends the preparation of the first report before the next run replaces it in m_report.
    m_report->EndPrepare();
    EXPECT_EQ(
        run(false),
        JoinedRows({u"5.1.2008|PK|1|P||Doklad PK1|1000.00|1000.00"_s, u"7.1.2008|PE|1|P||Doklad PE1|2500.00|100.00"_s,
                    u"8.1.2008|PE|2|P||Doklad PE2|-2500.00|-100.00"_s, u"10.1.2008|PK|2|V||Doklad PK2|300.00|300.00"_s,
                    u"3.2.2008|PK|3|P||Doklad PK3|500.50|500.50"_s, u"4.2.2008|PE|3|V||Doklad PE3|1250.00|50.00"_s,
                    u"5.2.2008|PK|4|V||Doklad PK4|200.00|200.00"_s}));
}

PELORN_DATA_BOTH_ENGINES(CashReports);

}  // namespace
}  // namespace pelorn::reports::documents::test
