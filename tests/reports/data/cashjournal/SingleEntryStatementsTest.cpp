#include "reports/data/cashjournal/CashJournalTestSupport.h"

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

class SingleEntryStatements : public CashJournalTest {};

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
