#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TQuery.h"
#include "reports/data/QRepRun.h"
#include "tests/reports/data/ledger/LedgerReportsTestSupport.h"

#include <gtest/gtest.h>

using namespace pelorn;
using namespace pelorn::reports;
using namespace pelorn::reports::ledger::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using TRows = std::vector<QStringList>;

class StatementAccounts : public LedgerReportsTest {
protected:
    void AddRow(const QString& vykazId, int radek, const QString& spec, const QString& text, const QString& vzorec)
    {
        Insert(u"LALGORIT.DB"_s, {u"VykazId"_s, u"Radek"_s, u"Spec"_s, u"Text"_s, u"Vzorec"_s},
               {vykazId, radek, spec, text, vzorec});
    }
};

// 10203: the chart is the master; for each account the statement rows that
// read it, "P" from the main part of the formula and "Z" from the part in
// braces, as the evaluator reads them: an analytic account's reference
// names its synthetic account too, a range its accounts between the bounds
// as texts, a range without a prefix nothing.
TEST_P(StatementAccounts, PairsOfAccountsAndStatementRows)
{
    AddRow(u"RP8"_s, 1, {}, u"Peníze"_s, u"u311100 + u211"_s);
    AddRow(u"RP8"_s, 2, u"B"_s, u"Pohledávky"_s, u"u311..321 {u411}"_s);
    AddRow(u"VP5"_s, 3, {}, u"Tržby"_s, u"-o602 {-o602 + u501100}"_s);
    AddRow(u"VP5"_s, 4, {}, u"Chybný"_s, u"311..321"_s);
    TReportRec* report = AddReport(u"102030OS@Účty ve vzorcích výkazů.txt"_s,
                                   "[Nastaveni]\r\nTyp=10203\r\n[Data]\r\nZdroj=UctyVzorce\r\n");
    ASSERT_NE(report, nullptr);
    dataset::TDataSet* main = Run(report);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->Name(), u"UctyVzorceP"_s);
    EXPECT_TRUE(report->Run().DataSetNames.contains(u"UctyVzorce"_s));
    ASSERT_EQ(report->Run().DetailLinks.size(), 1u);
    EXPECT_EQ(report->Run().DetailLinks[0].Master->Name(), u"UctyVzorce"_s);
    EXPECT_FALSE(report->IsIncomplete());

    auto& detail = dynamic_cast<dataset::TQuery&>(*main);
    const QStringList fields = {u"SkupinaVzorce"_s, u"VykazId"_s, u"Radek"_s, u"Spec"_s, u"Text"_s};
    struct TCase {
        QString Ucet;
        TRows Expected;
    };
    const TCase cases[] = {
        {u"211   "_s, {{u"P"_s, u"RP8"_s, u"1"_s, u""_s, u"Peníze"_s}}},
        {u"311   "_s,
         {{u"P"_s, u"RP8"_s, u"1"_s, u""_s, u"Peníze"_s}, {u"P"_s, u"RP8"_s, u"2"_s, u"B"_s, u"Pohledávky"_s}}},
        {u"311100"_s,
         {{u"P"_s, u"RP8"_s, u"1"_s, u""_s, u"Peníze"_s}, {u"P"_s, u"RP8"_s, u"2"_s, u"B"_s, u"Pohledávky"_s}}},
        {u"311200"_s, {{u"P"_s, u"RP8"_s, u"2"_s, u"B"_s, u"Pohledávky"_s}}},
        {u"321   "_s, {{u"P"_s, u"RP8"_s, u"2"_s, u"B"_s, u"Pohledávky"_s}}},
        {u"411   "_s, {{u"Z"_s, u"RP8"_s, u"2"_s, u"B"_s, u"Pohledávky"_s}}},
        {u"501   "_s, {{u"Z"_s, u"VP5"_s, u"3"_s, u""_s, u"Tržby"_s}}},
        {u"501100"_s, {{u"Z"_s, u"VP5"_s, u"3"_s, u""_s, u"Tržby"_s}}},
        {u"501200"_s, {}},
        {u"602   "_s, {{u"P"_s, u"VP5"_s, u"3"_s, u""_s, u"Tržby"_s}, {u"Z"_s, u"VP5"_s, u"3"_s, u""_s, u"Tržby"_s}}},
        {u"701   "_s, {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Ucet.toStdString());
        EXPECT_EQ(DetailRows(detail, c.Ucet, fields), c.Expected);
    }

    // The pairs table is the run's: gone when the run ends.
    const std::vector<TRunWorkTable> tables = report->Run().WorkTables;
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_TRUE(tables[0].Database->tableExists(tables[0].Name));
    report->EndPrepare();
    EXPECT_FALSE(tables[0].Database->tableExists(tables[0].Name));
}

// A walk stopped after the first statement row keeps its pairs and marks
// the report incomplete.
TEST_P(StatementAccounts, StoppedWalkKeepsThePairsFoundAndIsIncomplete)
{
    AddRow(u"RP8"_s, 1, {}, u"Peníze"_s, u"u211"_s);
    AddRow(u"RP8"_s, 2, {}, u"Kapitál"_s, u"-u411"_s);
    TReportRec* report = AddReport(u"102030OS@Účty ve vzorcích výkazů.txt"_s,
                                   "[Nastaveni]\r\nTyp=10203\r\n[Data]\r\nZdroj=UctyVzorce\r\n");
    ASSERT_NE(report, nullptr);
    TDirectStepRunner runner;
    runner.StopBeforeStep = 1;
    SetStepRunner(&runner);
    dataset::TDataSet* main = Run(report);
    SetStepRunner(nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(report->IsIncomplete());
    EXPECT_TRUE(m_boxes.texts.contains(u"Byla přerušena příprava dat"_s));
    auto& detail = dynamic_cast<dataset::TQuery&>(*main);
    EXPECT_EQ(DetailRows(detail, u"211   "_s, {u"Radek"_s}), TRows{{u"1"_s}});
    EXPECT_EQ(DetailRows(detail, u"411   "_s, {u"Radek"_s}), TRows{});
}

}  // namespace

PELORN_DATA_BOTH_ENGINES(StatementAccounts);
