/*
 * Checks the financial overview of a company as at one day: the amounts computed from invoices,
 * cash documents and bank lines, the day taken when none is given, the report run showing the
 * amounts as one row, and the text lookups of report templates. FinancialOverview fills a small
 * company whose rows lie on either side of a rule, so a changed rule shifts a named sum. The run
 * and lookup fixtures derive from it and reuse those rows. Teardown goes in the reverse order of
 * setup, because databases and reports are registered or held by plain pointers. The expected sums
 * follow from Fixture, so changing one row affects several tests.
 */
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/tables/MakeTables.h"
#include "foundation/FExIniFiles.h"
#include "ledger/data/LedgerTestSupport.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/db/WorkDatabase.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepLedgerHelpers.h"
#include "reports/data/QRepOverview.h"
#include "reports/data/QRepRun.h"
#include "tests/data/DataTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace pelorn;
using namespace pelorn::reports;
using namespace Qt::Literals::StringLiterals;

namespace {

// The day D of the overview. With seven near-due days the due-soon window runs from 15.3.2008 to
// 22.3.2008 with both ends included, and the day, month and year turnovers stop at D.
const QDate kD(2008, 3, 15);

// A company with receivables and payables around 15.3.2008, cash documents
// in an own-currency and a euro series, two bank statements and the
// settings: own currency CZK, near-due days 7, opening-balance kind "PS".
class FinancialOverview : public ledger::test::LedgerTest {
protected:
    // The receivables and payables tables, made with the company's shared part.
    QString MoreSharedTablesKey() const override { return u"C"_s; }
    void MakeMoreSharedTables(db::Database& shared) override
    {
        LedgerTest::MakeMoreSharedTables(shared);
        QStringList failures;
        // ASSERT_TRUE leaves just this method when the tables cannot be made; the collected
        // failures are joined into the message, one per line.
        ASSERT_TRUE(tables::MakeTablesC(shared, {}, &failures)) << failures.join(u'\n').toStdString();
    }
    void SetUp() override
    {
        LedgerTest::SetUp();
        // A skip or a fatal failure in the base class returns from its own SetUp only, so it has
        // to be asked for here. Without the check the lines below would work on a company that may
        // not have been set up.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Column names and values are paired by position. The near-due days and the
        // opening-balance kind set here enter the expected sums below.
        SetFirma({u"Mena"_s, u"BlizkaSplat"_s, u"DruhPS"_s}, {u"CZK"_s, 7, u"PS"_s});
        // The empty name registers the company's database as the unnamed one, beside which the run
        // fixture adds a database named WORK.
        SetReportDatabase(QString(), m_shared.get());
    }
    void TearDown() override
    {
        // The registration holds a plain pointer to the shared database, so it is withdrawn before
        // the base class takes the company down. GoogleTest calls TearDown after a skipped SetUp
        // too.
        ClearReportDatabases();
        LedgerTest::TearDown();
    }

    // Adds one row to the table that holds both receivables (direction P) and payables (direction
    // V). The amount still open is the total less advances less payments: R2 gives 2000 - 100 -
    // 500 = 1400. The id serves as number and as document name, which lets a cash receipt refer to
    // the invoice, and it forms the payment symbol, so R3 gets VSR3. The series is FV for payables
    // as well.
    void AddPz(const QString& id, const char* smer, const char* stav, bool storno, const QDate& splatnost,
               const char* typ, double celkem, double zalohy, double uhrazeno, const QDate& kdy)
    {
        Insert(u"CPZ.DB"_s,
               {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"SmerPlatby"_s, u"StavUhrad"_s, u"Stornovano"_s,
                u"DatumSpl"_s, u"TypDokladu"_s, u"CelkemVlastni"_s, u"ZalohyVlastni"_s, u"UhrazVlastni"_s,
                u"KdyUcPripad"_s, u"VarSym"_s},
               {u"FV"_s, id, id, QString::fromLatin1(smer), QString::fromLatin1(stav), storno, splatnost,
                QString::fromLatin1(typ), celkem, zalohy, uhrazeno, kdy, u"VS"_s + id});
    }
    // Adds one cash document. Without dokladS the document names itself, PO and 1 giving PO1; with
    // the id of an invoice it counts as a payment of that invoice and stays out of the cash
    // turnover. The kind is a QVariant so that a row can have none.
    void AddCash(const QString& rada, const QString& cislo, const char* smer, double castka, const QVariant& druh,
                 const QString& sloupec, const QDate& kdy, const QString& dokladS = {})
    {
        Insert(u"CPOKL.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"DokladS"_s, u"SmerPlatby"_s, u"CastkaVlastni"_s, u"Druh"_s,
                u"Sloupec"_s, u"KdyUcPripad"_s, u"VarSym"_s},
               {rada, cislo, dokladS.isEmpty() ? rada + cislo : dokladS, QString::fromLatin1(smer), castka, druh,
                sloupec, kdy, u"P"_s + cislo});
    }
    // Adds a line to statement 1 of the series, booked on D. The lines of a statement differ by
    // klic alone, which also forms the payment symbol: key 2 gives B2. The statement heads are
    // inserted separately in Fixture.
    void AddBankLine(const QString& rada, int klic, const char* smer, double castka)
    {
        Insert(u"CBANKAP.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"SmerPlatby"_s, u"CastkaVlastni"_s, u"KdyUcPripad"_s,
                u"VarSym"_s},
               {rada, u"1"_s, klic, QString::fromLatin1(smer), castka, kD, u"B"_s + QString::number(klic)});
    }
    // Adds a document series. Its agenda decides in which table the lookups search for a document,
    // and its currency decides whether the cash and bank amounts count as foreign; an empty
    // currency means the company's own.
    void AddSeriesWithCurrency(const QString& rada, const QString& agenda, const QString& mena)
    {
        Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Nazev"_s, u"Agenda"_s, u"Mena"_s}, {rada, rada, agenda, mena});
    }

    // Fills the tables with the rows from which the expected sums are built. It is not called by
    // SetUp, so a test can look at the empty tables first.
    void Fixture()
    {
        AddSeriesWithCurrency(u"PO"_s, u"P"_s, QString());  // own currency, no code
        AddSeriesWithCurrency(u"PE"_s, u"P"_s, u"EUR"_s);
        AddSeriesWithCurrency(u"BA"_s, u"B"_s, u"CZK"_s);
        AddSeriesWithCurrency(u"BE"_s, u"B"_s, u"EUR"_s);
        AddSeriesWithCurrency(u"FV"_s, u"VF"_s, u"CZK"_s);
        Insert(u"LSLOUPCE.DB"_s, {u"Sloupec"_s, u"Nazev"_s, u"Typ"_s}, {u"01"_s, u"Tržby"_s, u"P"_s});
        Insert(u"LSLOUPCE.DB"_s, {u"Sloupec"_s, u"Nazev"_s, u"Typ"_s}, {u"99"_s, u"Průběžné"_s, u"X"_s});
        // Receivables: overdue, due on D and partly paid (an advance
        // invoice Z), due within the near-due days (a proforma P), later,
        // cancelled, paid, booked after D, paid in the year before.
        AddPz(u"R1"_s, "P", "N", false, {2008, 3, 1}, "F", 1000.00, 0, 0, {2008, 2, 1});
        // Due exactly on D, so its open 1400 counts both as overdue and as due soon. Its turnover
        // is 2000 - 100 = 1900, because advances reduce the turnover and payments do not.
        AddPz(u"R2"_s, "P", "C", false, kD, "Z", 2000.00, 100.00, 500.00, kD);
        // Due five days after D and so inside the near-due window. As a proforma booked on 10.3.
        // it counts in the turnover of the month and the year but not of the day.
        AddPz(u"R3"_s, "P", "N", false, {2008, 3, 20}, "P", 300.50, 0, 0, {2008, 3, 10});
        AddPz(u"R4"_s, "P", "N", false, {2008, 4, 30}, "F", 700.25, 0, 0, {2008, 1, 5});
        AddPz(u"R5"_s, "P", "N", true, {2008, 3, 1}, "F", 999.00, 0, 0, kD);
        // Fully paid, so nothing is open, yet its 400 belongs to the invoice turnover of D.
        AddPz(u"R6"_s, "P", "U", false, {2008, 3, 1}, "F", 400.00, 0, 400.00, kD);
        // Booked after D: the 50 is part of the open receivables, which are not limited by the
        // booking date, but not of any turnover. Due on 25.3., it lies beyond the last near-due
        // day 22.3.
        AddPz(u"R7"_s, "P", "N", false, {2008, 3, 25}, "F", 50.00, 0, 0, {2008, 3, 20});
        // Booked in December 2007, so the 80 must not appear in the turnover of the year 2008.
        AddPz(u"R8"_s, "P", "U", false, {2008, 1, 10}, "F", 80.00, 0, 80.00, {2007, 12, 20});
        // Payables: overdue, due on the last near-due day and partly paid, cancelled.
        AddPz(u"Z1"_s, "V", "N", false, {2008, 3, 10}, "F", 500.00, 0, 0, {2008, 3, 1});
        // 800 - 300 leaves 500 open, due on 22.3., the seventh day after D, which shows that the
        // last day of the window is included.
        AddPz(u"Z2"_s, "V", "C", false, {2008, 3, 22}, "F", 800.00, 0, 300.00, {2008, 3, 2});
        AddPz(u"Z3"_s, "V", "N", true, {2008, 3, 1}, "F", 900.00, 0, 0, {2008, 3, 2});
        // Cash: a receipt of D, a receipt paying R6, an opening balance, an
        // expense, euro receipt and expense, a receipt into the transit
        // column, a receipt after D, a receipt of February without a kind.
        AddCash(u"PO"_s, u"1"_s, "P", 1500.00, u"TR"_s, u"01"_s, kD);
        // Names invoice R6 as its document, so the 250 is in the total cash receipts but not in
        // the cash turnover, where the sale would count a second time beside its invoice.
        AddCash(u"PO"_s, u"2"_s, "P", 250.00, u"TR"_s, u"01"_s, kD, u"R6"_s);
        // The kind PS equals the opening-balance kind of the settings, so the 100 is a receipt but
        // no turnover of the year.
        AddCash(u"PO"_s, u"3"_s, "P", 100.00, u"PS"_s, u"01"_s, {2008, 1, 1});
        AddCash(u"PO"_s, u"4"_s, "V", 300.00, u"TR"_s, u"01"_s, {2008, 3, 10});
        AddCash(u"PE"_s, u"1"_s, "P", 2000.00, u"TR"_s, u"01"_s, {2008, 3, 5});
        AddCash(u"PE"_s, u"2"_s, "V", 400.00, u"TR"_s, u"01"_s, {2008, 3, 12});
        AddCash(u"PO"_s, u"5"_s, "P", 600.00, u"TR"_s, u"99"_s, kD);
        AddCash(u"PO"_s, u"6"_s, "P", 70.00, u"TR"_s, u"01"_s, {2008, 3, 20});
        // A missing kind has to count as ordinary turnover. In SQL a plain comparison of NULL with
        // the opening-balance kind is unknown and would drop the row, and with it the 45 that
        // separates the year from the month.
        AddCash(u"PO"_s, u"7"_s, "P", 45.00, QVariant(), u"01"_s, {2008, 2, 1});
        Insert(u"CBANKA.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s}, {u"BA"_s, u"1"_s});
        Insert(u"CBANKA.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s}, {u"BE"_s, u"1"_s});
        AddBankLine(u"BA"_s, 1, "P", 10000.00);
        AddBankLine(u"BA"_s, 2, "V", 2500.00);
        AddBankLine(u"BE"_s, 1, "P", 3000.00);
        AddBankLine(u"BE"_s, 2, "V", 1000.00);
    }

    // Compares amounts by column name. The check is not fatal, so one run reports each differing
    // column with its name.
    static void ExpectAmounts(const TFinancialOverview& o, const std::vector<std::pair<QString, double>>& expected)
    {
        for (const auto& [column, amount] : expected)
            EXPECT_DOUBLE_EQ(o.Amount(column), amount) << column.toStdString();
    }
};

// Each amount can be added up from Fixture. Open receivables are 1000 + 1400 + 300.50 + 700.25 +
// 50 = 3450.75. Cash receipts take in the opening balance, the transit column and the row after D:
// 1500 + 250 + 100 + 2000 + 600 + 70 + 45 = 4565. The invoice turnover is 1900 + 400 = 2300 for
// the day, 2600.50 with R3 for the month and 4300.75 with R1 and R4 for the year. Cancelled rows
// add nothing.
TEST_P(FinancialOverview, TheTwentySixAmountsOfASingleAndADoubleEntryCompany)
{
    Fixture();
    // The amounts that do not depend on the kind of bookkeeping.
    const std::vector<std::pair<QString, double>> common = {
        {u"pohCelkem"_s, 3450.75},    {u"pohPoSpl"_s, 2400.00},     {u"pohSplBrzy"_s, 1700.50},
        {u"zavCelkem"_s, 1000.00},    {u"zavPoSpl"_s, 500.00},      {u"zavSplBrzy"_s, 500.00},
        {u"poklVyd"_s, 700.00},       {u"poklPrij"_s, 4565.00},     {u"poklValVyd"_s, 400.00},
        {u"poklValPrij"_s, 2000.00},  {u"bankaVyd"_s, 3500.00},     {u"bankaPrij"_s, 13000.00},
        {u"bankaDevVyd"_s, 1000.00},  {u"bankaDevPrij"_s, 3000.00}, {u"obrDFakPrij"_s, 2300.00},
        {u"obrDZFakPrij"_s, 1900.00}, {u"obrDPFFakPrij"_s, 0.00},   {u"obrMFakPrij"_s, 2600.50},
        {u"obrMZFakPrij"_s, 1900.00}, {u"obrMPFFakPrij"_s, 300.50}, {u"obrRFakPrij"_s, 4300.75},
        {u"obrRZFakPrij"_s, 1900.00}, {u"obrRPFFakPrij"_s, 300.50},
    };
    // The three cash turnovers that differ. In double-entry books the day is 1500 + 600 = 2100,
    // the month adds the euro receipt of 2000 and the year the 45 of February. Single-entry books
    // are lower by 600 in each.
    struct Case {
        bool doubleEntry;
        double day, month, year;
    };
    // The transit column's receipt of D (600) counts only in double-entry books.
    const Case cases[] = {{true, 2100.00, 4100.00, 4145.00}, {false, 1500.00, 3500.00, 3545.00}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.doubleEntry ? "double-entry" : "single-entry");
        const TFinancialOverview o = ComputeFinancialOverview(*m_shared, kD, {}, c.doubleEntry);
        ExpectAmounts(o, common);
        ExpectAmounts(o, {{u"obrDPoklPrij"_s, c.day}, {u"obrMPoklPrij"_s, c.month}, {u"obrRPoklPrij"_s, c.year}});
        EXPECT_EQ(o.NearDueDays, 7);
    }
}

TEST_P(FinancialOverview, NoNearDueDaysAndEmptyTables)
{
    // Empty tables: every amount is zero.
    TFinancialOverview o = ComputeFinancialOverview(*m_shared, kD, {}, true);
    // The amounts are kept as whole hundredths, so zero can be compared exactly.
    for (std::int64_t h : o.Hundredths)
        EXPECT_EQ(h, 0);
    // Without near-due days the due-soon amounts are those due exactly on D.
    Fixture();
    // Sets only the near-due days. The selection further down still relies on the opening-balance
    // kind from SetUp, since its year turnover of 45 leaves out the opening 100.
    SetFirma({u"BlizkaSplat"_s}, {0});
    o = ComputeFinancialOverview(*m_shared, kD, {}, true);
    // The window shrinks to D itself: R2 alone is due soon with 1400, and no payable is due on D.
    // The overdue sum stays at 1000 + 1400.
    ExpectAmounts(o, {{u"pohSplBrzy"_s, 1400.00}, {u"zavSplBrzy"_s, 0.00}, {u"pohPoSpl"_s, 2400.00}});
    EXPECT_EQ(o.NearDueDays, 0);
    // A selection restricts every statement.
    db::SqlBuilder selection;
    // The condition refers to the table as t1, the alias the statements have to use for it. The
    // brackets keep it one unit when it is joined to further conditions.
    selection.raw(u"(t1."_s).ident(u"KdyUcPripad"_s).raw(u" <= "_s).value(QDate(2008, 3, 1)).raw(u")"_s);
    o = ComputeFinancialOverview(*m_shared, kD, selection, true);
    // Booked up to 1.3. are R1 and R4 with 1000 + 700.25, payable Z1 with 500, and the cash
    // receipts 100 + 45. Nothing booked on D passes, so the day's turnover is zero.
    ExpectAmounts(o, {{u"pohCelkem"_s, 1700.25},
                      {u"zavCelkem"_s, 500.00},
                      {u"poklPrij"_s, 145.00},
                      {u"obrDPoklPrij"_s, 0.00},
                      {u"obrRPoklPrij"_s, 45.00}});
}

// The date of a run without one lies in the company's year: its processed
// period, else its taxable period; today when it lies in it or the company
// sets neither.
TEST_P(FinancialOverview, WithoutADateTheOverviewIsAsAtADayOfTheCompanysYear)
{
    struct TDateCase {
        const char* Name;
        QVariant ProcessedFrom, ProcessedTo, TaxableFrom, TaxableTo;
        QDate Today, Expected;
    };
    const QVariant none;
    // The zero day of the date type, which counts as no date: in the open-end case the period has
    // no last day and today is kept.
    const QVariant zero = QDate(1899, 12, 30);
    // Today is moved to the nearest day of the period: past its end to the last day, before its
    // start to the first. The taxable period is used in the case where the processed one is
    // missing.
    const TDateCase cases[] = {
        {"past year", QDate(2008, 1, 1), QDate(2008, 12, 31), none, none, QDate(2025, 5, 5), QDate(2008, 12, 31)},
        {"within the year", QDate(2008, 1, 1), QDate(2008, 12, 31), none, none, QDate(2008, 6, 10), QDate(2008, 6, 10)},
        {"year not begun", QDate(2009, 1, 1), QDate(2009, 12, 31), none, none, QDate(2008, 12, 1), QDate(2009, 1, 1)},
        {"open end", QDate(2008, 1, 1), zero, none, none, QDate(2025, 5, 5), QDate(2025, 5, 5)},
        {"taxable period", none, none, QDate(2007, 7, 1), QDate(2008, 6, 30), QDate(2025, 5, 5), QDate(2008, 6, 30)},
        {"no periods", none, zero, none, none, QDate(2025, 5, 5), QDate(2025, 5, 5)},
    };
    for (const TDateCase& c : cases) {
        SCOPED_TRACE(c.Name);
        SetFirma({u"ZpracovavaneObdobiOd"_s, u"ZpracovavaneObdobiDo"_s, u"ZdanovaciObdobiOd"_s, u"ZdanovaciObdobiDo"_s},
                 {c.ProcessedFrom, c.ProcessedTo, c.TaxableFrom, c.TaxableTo});
        EXPECT_EQ(FinancialOverviewDefaultDate(*m_shared, c.Today), c.Expected);
    }
}

TEST(FinancialOverviewTexts, DaysText)
{
    // Czech plural forms: den for one, dny for two to four, dnů for the rest, which here includes
    // zero and a negative number.
    const std::pair<int, QString> cases[] = {
        {1, u"1 den"_s}, {2, u"2 dny"_s}, {4, u"4 dny"_s}, {5, u"5 dnů"_s}, {0, u"0 dnů"_s}, {-1, u"-1 dnů"_s},
    };
    for (const auto& [days, text] : cases)
        EXPECT_EQ(DaysText(days), text) << days;
}

// The routine of type 20001 in a preparation run: the report's dataset is
// the one-row work table.
class FinancialOverviewRun : public FinancialOverview {
protected:
    void SetUp() override
    {
        FinancialOverview::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterFrameworkReportTypes();
        // On the server the work database is built on the company's database, otherwise in the
        // temporary folder of the reports.
        m_work = Server() ? std::make_unique<db::WorkDatabase>(*m_shared)
                          : std::make_unique<db::WorkDatabase>(m_reports.path());
        SetReportDatabase(u"WORK"_s, &m_work->database());
        SetReportsRootDir(m_reports.path());
        m_root = std::make_unique<TReportGroup>(QString(), QString(), QString(), nullptr, false, false);
        m_group = m_root->AddSubgroup(u"Ucetnictvi"_s, u"Účetnictví"_s, QString());
        // The description must lie in the subgroup's folder before Reload, which reads the
        // folders; FindReport then looks it up by file name. The dataset gets its name Prehled
        // from the Zdroj key.
        data::test::WriteFile(QDir(m_reports.path()).filePath(u"Ucetnictvi/00100OS@Přehled.txt"_s),
                              "[Nastaveni]\r\nTyp=20001\r\n[Data]\r\nZdroj=Prehled\r\n[Obdobi]\r\nDatum=Do\r\n");
        m_root->Reload(TReportCompany::Of(u'P'));
        m_report = m_group->FindReport(u"00100OS@Přehled.txt"_s);
        ASSERT_NE(m_report, nullptr);
    }
    void TearDown() override
    {
        // m_report stays null when SetUp ended early. It and m_group point into the tree, so an
        // open preparation is ended before the tree goes.
        if (m_report)
            m_report->EndPrepare();
        m_root.reset();
        SetReportsRootDir(QString());
        ClearReportDatabases();
        // A work database on the server lives on the company's connection.
        m_work.reset();
        FinancialOverview::TearDown();
    }
    // Prepares the report and returns its main dataset. The preparation stays open so that the
    // rows can be read; the test ends it before the next call, and TearDown ends the last one. An
    // invalid date leaves the upper limit inactive, so the routine has to choose the day itself.
    dataset::TDataSet* Run(const QDate& to)
    {
        m_report->BeginPrepare();
        TPrepareRequest rq;
        rq.DateTo = to;
        rq.ToActive = to.isValid();
        EXPECT_TRUE(m_report->Prepare(rq));
        return m_report->Run().MainDataSet;
    }

    QTemporaryDir m_reports;
    std::unique_ptr<db::WorkDatabase> m_work;
    std::unique_ptr<TReportGroup> m_root;
    TReportGroup* m_group = nullptr;
    TReportRec* m_report = nullptr;
};

TEST_P(FinancialOverviewRun, TheRunShowsOneRowAsAtTheDateOrADayOfTheCompanysYear)
{
    Fixture();
    // Kind P makes the run use double-entry rules, hence 2100 for the cash turnover of the day;
    // kind J below gives 1500.
    m_ledger->SetFirmaKind(u"P"_s);
    dataset::TDataSet* ds = Run(kD);
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(ds->Name(), u"Prehled"_s);
    EXPECT_EQ(ds->RecordCount(), 1);
    EXPECT_DOUBLE_EQ(ds->FieldByName(u"pohCelkem"_s)->AsFloat(), 3450.75);
    EXPECT_DOUBLE_EQ(ds->FieldByName(u"obrDPoklPrij"_s)->AsFloat(), 2100.00);
    EXPECT_DOUBLE_EQ(ds->FieldByName(u"obrRPFFakPrij"_s)->AsFloat(), 300.50);
    EXPECT_EQ(ds->FieldByName(u"DatumDo"_s)->AsDateTime().date(), kD);
    EXPECT_EQ(ds->FieldByName(u"dnyBlizSpl"_s)->AsString(), u"7 dnů"_s);
    EXPECT_EQ(m_report->Run().Description, u"Všechny záznamy\r\nk 15.3.2008"_s);
    EXPECT_TRUE(m_report->Run().DataSetNames.contains(u"Prehled"_s));
    m_report->EndPrepare();

    // A single-entry company leaves out the transit column; without a date
    // the overview is as at a day of the company's year: the last day of
    // the processed year 2008, looked at later.
    m_ledger->SetFirmaKind(u"J"_s);
    SetFirma({u"ZpracovavaneObdobiOd"_s, u"ZpracovavaneObdobiDo"_s}, {QDate(2008, 1, 1), QDate(2008, 12, 31)});
    ds = Run(QDate());
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(ds->FieldByName(u"DatumDo"_s)->AsDateTime().date(), QDate(2008, 12, 31));
    EXPECT_EQ(m_report->Run().Description, u"Všechny záznamy\r\nk 31.12.2008"_s);
    m_report->EndPrepare();
    ds = Run(kD);
    EXPECT_DOUBLE_EQ(ds->FieldByName(u"obrDPoklPrij"_s)->AsFloat(), 1500.00);
}

// The lookups of report templates, none of which moves a window's row.
class ReportLookups : public FinancialOverview {};

TEST_P(ReportLookups, DocumentsAndRegisters)
{
    Fixture();
    AddSeriesWithCurrency(u"ID"_s, u"ID"_s, QString());
    Insert(u"CINTDOKL.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"VarSym"_s}, {u"ID"_s, u"1"_s, u"INT1"_s});
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s, u"DIC"_s, u"Splatnost"_s, u"Stat"_s},
           {u"ABC"_s, u"ABC s.r.o."_s, u"CZ12345678"_s, 14, u"CZ"_s});
    Insert(u"LDRUHY.DB"_s, {u"Druh"_s, u"Nazev"_s, u"TypPrijmu"_s}, {u"TR"_s, u"Tržby"_s, u"Z"_s});
    Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"Nazev"_s}, {u"311   "_s, u"Odběratelé"_s});
    // The row number is taken before the lookups, which run while the cases are being built, and
    // is compared after them.
    const int before = m_ledger->taAdresy.RecNo();
    struct Case {
        QString what, got, expected;
    };
    // The agenda of the series selects the table: bank lines need the key, cash and internal
    // documents do not, and invoices are found in the receivables. What is not found gives an
    // empty text, or zero for the due days. The account 311100 is shortened to 311, which is
    // stored padded with blanks to six characters.
    const Case cases[] = {
        {u"bank line 2 uses the key"_s, VarSymOfDocument(u"BA"_s, u"1"_s, 2), u"B2"_s},
        {u"bank line 1"_s, VarSymOfDocument(u"BA"_s, u"1"_s, 1), u"B1"_s},
        {u"cash ignores the key"_s, VarSymOfDocument(u"PO"_s, u"4"_s, 99), u"P4"_s},
        {u"internal document"_s, VarSymOfDocument(u"ID"_s, u"1"_s, 0), u"INT1"_s},
        {u"invoice in the receivables"_s, VarSymOfDocument(u"FV"_s, u"R3"_s, 0), u"VSR3"_s},
        {u"unknown series"_s, VarSymOfDocument(u"XX"_s, u"1"_s, 0), QString()},
        {u"due date of an invoice"_s, DueDateTextOfDocument(u"FV"_s, u"R3"_s), u"20.3.2008"_s},
        {u"no due date of cash"_s, DueDateTextOfDocument(u"PO"_s, u"1"_s), QString()},
        {u"no such invoice"_s, DueDateTextOfDocument(u"FV"_s, u"R99"_s), QString()},
        {u"synthetic account of 311100"_s, SyntheticAccountName(u"311100"_s), u"Odběratelé"_s},
        {u"partner name"_s, GetAdresaNazevByFirma(u"ABC"_s), u"ABC s.r.o."_s},
        {u"partner VAT number"_s, GetAdresaDICByFirma(u"ABC"_s), u"CZ12345678"_s},
        {u"partner country"_s, GetAdresaStatByFirma(u"ABC"_s), u"CZ"_s},
        {u"unknown partner"_s, GetAdresaNazevByFirma(u"XYZ"_s), QString()},
        {u"column type"_s, GetSloupecTyp(u"99"_s), u"X"_s},
        {u"column name"_s, GetSloupecNazev(u"01"_s), u"Tržby"_s},
        {u"income type"_s, GetDruhTypPrijmu(u"TR"_s), u"Z"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what.toStdString();
    EXPECT_EQ(GetAdresaSplatnostByFirma(u"ABC"_s), 14);
    EXPECT_EQ(GetAdresaSplatnostByFirma(u"XYZ"_s), 0);
    EXPECT_EQ(m_ledger->taAdresy.RecNo(), before);
}

TEST(ReportLookupTexts, CompanyAddressLineWithAndWithoutPOBox)
{
    data::TBoFirma firma(nullptr);
    // The trailing blank of the name must not reach the address line.
    firma.SetNazev(u"Firma s.r.o. "_s);
    firma.SetUlice(u"Dlouhá"_s);
    firma.SetCisloPopisne(u"12"_s);
    firma.SetPSC(u"11000"_s);
    firma.SetMisto(u"Praha"_s);
    data::SetCurrentFirma(&firma);
    EXPECT_EQ(CompanyAddressLine(), u"Firma s.r.o., Dlouhá 12, 11000 Praha"_s);
    firma.SetPOBox(u"45"_s);
    EXPECT_EQ(CompanyAddressLine(), u"Firma s.r.o., Dlouhá 12 , P.O.Box 45, 11000 Praha"_s);
    // The current company is a pointer to the local object, so it is withdrawn before that object
    // goes out of scope. Without a company the line is empty.
    data::SetCurrentFirma(nullptr);
    EXPECT_EQ(CompanyAddressLine(), QString());
}

}  // namespace

// GoogleTest runs a parameterised suite only where it is instantiated, so each derived fixture
// needs its own line here, although it inherits the setup.
PELORN_DATA_BOTH_ENGINES(FinancialOverview);
PELORN_DATA_BOTH_ENGINES(FinancialOverviewRun);
PELORN_DATA_BOTH_ENGINES(ReportLookups);
