#include "reports/data/cashjournal/CashJournalTestSupport.h"

#include "foundation/FErrors.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "reports/data/QRepRun.h"
#include "reports/data/cashjournal/QRepSingleEntryStatements.h"
#include "reports/engine/QqrModel.h"
#include "reports/engine/QqrXml.h"
#include "tests/data/DataTestSupport.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace pelorn;
using namespace pelorn::reports;
using namespace pelorn::reports::cashjournal;
using namespace pelorn::reports::cashjournal::test;
using namespace Qt::Literals::StringLiterals;

namespace {

class SingleEntryStatements : public CashJournalTest {
protected:
    void SetUp() override
    {
        CashJournalTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The company reaches the run's work tables, as when it opens.
        AttachReportWorkDatabase(m_shared.get());
    }
    void TearDown() override
    {
        SetStepRunner(nullptr);
        AttachReportWorkDatabase(nullptr);
        CashJournalTest::TearDown();
    }

    // The statement's amounts in the columns' order, as text.
    static std::string AmountsText(const std::array<double, 12>& values)
    {
        QStringList out;
        for (std::size_t i = 0; i < values.size(); ++i)
            out << AssetsLiabilitiesColumns().at(qsizetype(i)) + u"="_s + QString::number(values[i], 'f', 2);
        return out.join(u' ').toStdString();
    }
};

// The statement of income and expenditure over periods of the fixture: the
// closing adjustments lower other income and overheads, both ends of the
// period count, an open end is no bound.
TEST_P(SingleEntryStatements, IncomeExpenditure)
{
    Fixture();
    TDirectStepRunner runner;
    const TCashJournalBuild build = BuildCashJournalTable(*m_shared, Work(), runner, true);
    ASSERT_TRUE(build.Complete);
    struct Case {
        const char* Name;
        QDate From, To;
        // ProdZVS, OstPrijmy, UzavUprPrij, NakupMZ, Mzdy, Pojistne, ProvRezie, UzavUprVyd
        std::array<double, 8> Expected;
    };
    const Case cases[] = {
        // The sale of 10.1. and the line of 30.6.; the internal document of
        // 31.12. less the adjustment; the material; the overheads adjusted to 0.
        {"the year 2008", {2008, 1, 1}, {2008, 12, 31}, {170.00, 300.00, 200.00, 200.00, 0, 0, 0.00, 80.00}},
        {"the first day counts", {2008, 1, 10}, {2008, 12, 31}, {170.00, 300.00, 200.00, 200.00, 0, 0, 0.00, 80.00}},
        {"without the first and the last day",
         {2008, 1, 11},
         {2008, 12, 30},
         {70.00, 0.00, 0.00, 200.00, 0, 0, 0.00, 0.00}},
        // The rent of 2009 comes in.
        {"an open end", {2008, 1, 1}, {}, {170.00, 300.00, 200.00, 200.00, 0, 0, 100.00, 80.00}},
        {"an open start and end", {}, {}, {170.00, 300.00, 200.00, 200.00, 0, 0, 100.00, 80.00}},
        {"no lines", {2010, 1, 1}, {2010, 12, 31}, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TIncomeExpenditure v = ComputeIncomeAndExpenditure(*m_shared, Work(), build.Table, c.From, c.To);
        const std::array<double, 8> got = {v.ProdZVS, v.OstPrijmy, v.UzavUprPrij, v.NakupMZ,
                                           v.Mzdy,    v.Pojistne,  v.ProvRezie,   v.UzavUprVyd};
        for (std::size_t i = 0; i < got.size(); ++i)
            EXPECT_DOUBLE_EQ(got[i], c.Expected[i]) << IncomeExpenditureColumns().at(qsizetype(i)).toStdString();
    }
    // The closing adjustments against the table itself.
    EXPECT_DOUBLE_EQ(
        SumClosingOperations(*m_shared, u"P"_s, {}, {}),
        Scalar(u"select sum(\"Castka\") from "_s + db::quoteIdentifier(m_shared->requireTable(u"CUZAVOP.DB"_s)) +
               u" where \"TypUzavOp\" = 'P'"_s)
            .toDouble());
}

// The statement of assets and liabilities over periods of the fixture:
// the opening-balance rows counted once by their direction (an expense on
// the start day lowers the start), receivables paid before and within the
// period, a payment from a series of another currency that settles only in
// own currency, an internal document paying by its Castka, documents
// settled, cancelled or recorded late, an asset put into use within the
// period and one of another type.
TEST_P(SingleEntryStatements, AssetsLiabilities)
{
    StatementFixture();
    struct Case {
        const char* Name;
        QDate From, To;
        // Pok, Bank, Poh, Zavaz, DlHmMaj, DlNhmMaj: start and end
        std::array<double, 12> Expected;
    };
    const Case cases[] = {
        {"the year 2008",
         {2008, 1, 1},
         {2008, 12, 31},
         {1600, 1150, 2000, 2400, 2200, 1350, 1000, 1900, 90000, 110000, 40000, 20000}},
        // Without a start only the opening balances and nothing open before it.
        {"no start", {}, {2008, 12, 31}, {1300, 1150, 2000, 2400, 0, 1350, 0, 1900, 0, 110000, 0, 20000}},
        // The late receipt and the late receivable count at an open end, the
        // assets with every improvement and depreciation.
        {"an open end",
         {2008, 1, 1},
         {},
         {1600, 1200, 2000, 2400, 2200, 2250, 1000, 1900, 90000, 110000, 40000, 20000}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TDirectStepRunner runner;
        const TAssetsAndLiabilities v =
            ComputeAssetsAndLiabilities(*m_shared, ReportWorkDatabase(), runner, c.From, c.To);
        EXPECT_TRUE(v.Complete);
        EXPECT_EQ(AmountsText(v.Values()), AmountsText(c.Expected));
    }

    // The balances at an open end against plain sums of the tables.
    const auto directed = [&](const QString& table) {
        return Scalar(
                   u"select sum(case when \"SmerPlatby\" = 'P' then \"CastkaVlastni\" else -\"CastkaVlastni\" end) "
                   "from "_s +
                   db::quoteIdentifier(m_shared->requireTable(table)))
            .toDouble();
    };
    TDirectStepRunner runner;
    const TAssetsAndLiabilities all = ComputeAssetsAndLiabilities(*m_shared, ReportWorkDatabase(), runner, {}, {});
    EXPECT_DOUBLE_EQ(all.PokKon, directed(u"CPOKL.DB"_s));
    EXPECT_DOUBLE_EQ(all.BankKon, directed(u"CBANKAP.DB"_s));

    // A walk stopped after the first asset: its values alone, not complete.
    runner.StopBeforeStep = 1;
    const TAssetsAndLiabilities stopped =
        ComputeAssetsAndLiabilities(*m_shared, ReportWorkDatabase(), runner, {2008, 1, 1}, {2008, 12, 31});
    EXPECT_FALSE(stopped.Complete);
    EXPECT_EQ(AmountsText(stopped.Values()),
              AmountsText({1600, 1150, 2000, 2400, 2200, 1350, 1000, 1900, 90000, 70000, 0, 0}));

    // Payments that name a document only nearly pay nothing: its series in
    // small letters or with a blank after it, its number with a blank
    // before it, or no number.
    const std::pair<const char*, QString> near[] = {{"fv", u"1"_s}, {"FV ", u"1"_s}, {"FV", u" 1"_s}, {"FV", {}}};
    int number = 100;
    for (const auto& [rada, cislo] : near)
        Insert(u"CPOKL.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"KdyUcPripad"_s, u"SmerPlatby"_s, u"Castka"_s, u"CastkaVlastni"_s,
                u"DoklSRada"_s, u"DoklSCislo"_s},
               {u"PO"_s, QString::number(number++), QDate(2008, 3, 1), u"P"_s, 700.0, 700.0, QString::fromLatin1(rada),
                cislo});
    {
        TDirectStepRunner runner;
        const TAssetsAndLiabilities v =
            ComputeAssetsAndLiabilities(*m_shared, ReportWorkDatabase(), runner, {2008, 1, 1}, {2008, 12, 31});
        // The cash grows by the four receipts; the documents stay open as they were.
        EXPECT_EQ(AmountsText(v.Values()),
                  AmountsText({1600, 1150 + 2800, 2000, 2400, 2200, 1350, 1000, 1900, 90000, 110000, 40000, 20000}));
    }
}

// The routine of 2412 through the catalogue: one row of the twelve amounts
// of the run's period; a stopped asset walk marks the report; a failing
// insert of the open documents ends the run with the engine's message.
TEST_P(SingleEntryStatements, AssetsLiabilitiesReport)
{
    StatementFixture();
    TReportRec* report =
        AddReport(u"24120OS@JC@Výkaz o majetku a závazcích.txt"_s,
                  "[Nastaveni]\r\nTyp=2412\r\n[Data]\r\nZdroj=VykazMZ\r\n[Obdobi]\r\nKdyUcPripad=OdDo\r\n");
    ASSERT_NE(report, nullptr);
    TPrepareRequest rq;
    rq.DateFrom = QDate(2008, 1, 1);
    rq.DateTo = QDate(2008, 12, 31);
    rq.FromActive = rq.ToActive = true;
    for (bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "whole");
        m_boxes.texts.clear();
        TDirectStepRunner runner;
        runner.StopBeforeStep = stopped ? 0 : -1;
        SetStepRunner(&runner);
        report->BeginPrepare();
        EXPECT_TRUE(report->Prepare(rq));
        SetStepRunner(nullptr);
        dataset::TDataSet* ds = report->Run().MainDataSet;
        ASSERT_NE(ds, nullptr);
        EXPECT_EQ(ds->Name(), u"VykazMZ"_s);
        EXPECT_EQ(ds->RecordCount(), 1);
        EXPECT_EQ(RowsText(ds, AssetsLiabilitiesColumns()),
                  stopped ? "1600.00|1150.00|2000.00|2400.00|2200.00|1350.00|1000.00|1900.00|0.00|0.00|0.00|0.00"
                          : "1600.00|1150.00|2000.00|2400.00|2200.00|1350.00|1000.00|1900.00|90000.00|110000.00|"
                            "40000.00|20000.00");
        EXPECT_EQ(report->IsIncomplete(), stopped);
        EXPECT_EQ(m_boxes.texts, stopped ? QStringList{u"Byla přerušena příprava dat"_s} : QStringList{});
        report->EndPrepare();
    }

    // Receivables that cannot be copied end the run with the engine's
    // message, never as zeros: a text where CPZ keeps its total.
    const QString cpz = db::quoteIdentifier(m_shared->requireTable(u"CPZ.DB"_s));
    m_shared->exec(u"alter table "_s + cpz + u" rename column \"Celkem\" to \"CelkemPuvodni\""_s);
    m_shared->exec(u"alter table "_s + cpz + u" add column \"Celkem\" text"_s);
    m_shared->exec(u"update "_s + cpz + u" set \"Celkem\" = 'nelze'"_s);
    QString message;
    try {
        TDirectStepRunner runner;
        ComputeAssetsAndLiabilities(*m_shared, ReportWorkDatabase(), runner, {2008, 1, 1}, {2008, 12, 31});
    } catch (const std::exception& e) {
        message = ErrorText(e);
    }
    ASSERT_FALSE(message.isEmpty());
    m_boxes.texts.clear();
    report->BeginPrepare();
    EXPECT_FALSE(report->Prepare(rq));
    EXPECT_EQ(m_boxes.texts, QStringList{message});
    EXPECT_EQ(report->Run().MainDataSet, nullptr);
    report->EndPrepare();
}

// The routine of 2413: one row of the eight amounts of the run's period; a
// stopped build marks the report.
TEST_P(SingleEntryStatements, IncomeExpenditureReport)
{
    Fixture();
    TReportRec* report =
        AddReport(u"24130OS@JC@Výkaz o příjmech a výdajích.txt"_s,
                  "[Nastaveni]\r\nTyp=2413\r\n[Data]\r\nZdroj=VykazPV\r\n[Obdobi]\r\nKdyUcPripad=OdDo\r\n");
    ASSERT_NE(report, nullptr);
    for (bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped" : "whole");
        TDirectStepRunner runner;
        runner.StopBeforeStep = stopped ? 0 : -1;
        SetStepRunner(&runner);
        report->BeginPrepare();
        TPrepareRequest rq;
        rq.DateFrom = QDate(2008, 1, 1);
        rq.DateTo = QDate(2008, 12, 31);
        rq.FromActive = rq.ToActive = true;
        EXPECT_TRUE(report->Prepare(rq));
        SetStepRunner(nullptr);
        dataset::TDataSet* ds = report->Run().MainDataSet;
        ASSERT_NE(ds, nullptr);
        EXPECT_EQ(ds->Name(), u"VykazPV"_s);
        EXPECT_EQ(ds->RecordCount(), 1);
        EXPECT_EQ(ds->FieldCount(), 8);
        // A build stopped at once has no rows to sum, only the closing operations.
        EXPECT_DOUBLE_EQ(ds->FieldByName(u"VpvProdZVS"_s)->AsFloat(), stopped ? 0.00 : 170.00);
        EXPECT_DOUBLE_EQ(ds->FieldByName(u"VpvOstPrijmy"_s)->AsFloat(), stopped ? -200.00 : 300.00);
        EXPECT_DOUBLE_EQ(ds->FieldByName(u"VpvUzavUprVyd"_s)->AsFloat(), 80.00);
        EXPECT_EQ(report->IsIncomplete(), stopped);
        report->EndPrepare();
    }
}

// The shipped description of 2413 runs through the catalogue, and its
// template prints the eight amounts of the dataset.
TEST_P(SingleEntryStatements, TheShippedStatementBindsToItsDataset)
{
    Fixture();
    const QDir shipped(QStringLiteral(PELORN_SHIPPED_REPORTS "/Ucetnictvi/Denik/UcetniUzaverka"));
    const QString file = u"24130OS@JC@Výkaz o příjmech a výdajích.txt"_s;
    QFile in(shipped.filePath(file));
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    TReportRec* report = AddReport(file, in.readAll());
    ASSERT_NE(report, nullptr);
    report->BeginPrepare();
    ASSERT_TRUE(report->Prepare(TPrepareRequest{}));
    dataset::TDataSet* ds = report->Run().MainDataSet;
    ASSERT_NE(ds, nullptr);
    const qr::TQrReport t = qr::LoadTemplateFile(shipped.filePath(u"Predlohy/VykazPV.qr2"_s));
    EXPECT_EQ(ds->Name(), t.DataSet);
    QStringList printed;
    for (const qr::TQrBand& band : t.Bands)
        for (const qr::TQrComponent& c : band.Components)
            if (!c.Field.isEmpty()) {
                EXPECT_NE(ds->FindField(c.Field), nullptr) << c.Field.toStdString();
                printed << c.Field;
            }
    printed.sort();
    QStringList columns = IncomeExpenditureColumns();
    columns.sort();
    EXPECT_EQ(printed, columns);
    report->EndPrepare();
}

}  // namespace

PELORN_DATA_BOTH_ENGINES(SingleEntryStatements);
