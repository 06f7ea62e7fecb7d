/*
 * Checks the cash journal split by bank account, first as plain arithmetic and then as prepared
 * reports. The spreading test feeds hand-built lines to the two spread functions and compares each
 * amount slot. The fixture's tests write a report definition for one type, prepare it and read its
 * main dataset as text or as a row count. Reading has to happen between Run and EndPrepare,
 * because the work tables go when the run ends. The last test also installs a step runner that
 * halts a build midway, and it must be cleared before later builds can complete.
 */
#include "reports/data/cashjournal/CashJournalTestSupport.h"

#include "data/QBoFirma.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "reports/data/QRepRun.h"
#include "reports/data/cashjournal/QRepCashJournalByAccount.h"
#include "tests/data/DataTestSupport.h"

#include <gtest/gtest.h>

using namespace pelorn;
using namespace pelorn::reports;
using namespace pelorn::reports::cashjournal;
using namespace pelorn::reports::cashjournal::test;
using namespace Qt::Literals::StringLiterals;

namespace {

TAccountSpread Line(bool receipt, const char* agenda, const char* sloupec, const char* typ, bool taxable, bool main,
                    double vat, double total)
{
    TAccountSpread s;
    s.Receipt = receipt;
    // Derived from the receipt flag, so a line built here has exactly one direction.
    s.Expense = !receipt;
    s.Agenda = QString::fromLatin1(agenda);
    s.Sloupec = QString::fromLatin1(sloupec);
    s.SloupecTyp = QString::fromLatin1(typ);
    s.Taxable = taxable;
    s.MainAccount = main;
    s.Vat = vat;
    s.Total = total;
    return s;
}

// The extended layout's amounts S05 ... S42 and the compact layout's.
TEST(CashJournal, ByBankAccountSpreading)
{
    struct Case {
        const char* Name;
        TAccountSpread Line;
        std::vector<std::pair<int, double>> Extended;  // column number, amount
    };
    // Vat is contained in Total: 121.00 with 21.00 VAT puts the gross 121.00 in S07 and S11 but
    // the net 100.00 in the line's own column S20. In the column 5 case the own column is also the
    // cash receipt column, so S05 ends at 100.00.
    const Case cases[] = {
        {"taxable bank receipt of the main account in column 20",
         Line(true, "B", "20", "P", true, true, 21.00, 121.00),
         {{7, 121.00}, {11, 121.00}, {20, 100.00}}},
        {"no main account: another account",
         Line(true, "B", "20", "P", true, false, 21.00, 121.00),
         {{9, 121.00}, {11, 121.00}, {20, 100.00}}},
        {"non-taxable expense of column 20",
         Line(false, "B", "20", "V", false, false, 0.0, 80.00),
         {{10, 80.00}, {14, 80.00}, {20, 80.00}}},
        {"non-taxable cash expense in column 11: below 17 no total",
         Line(false, "P", "11", "V", false, false, 0.0, 50.00),
         {{6, 50.00}, {11, 50.00}}},
        {"cash receipt of column 5: the net amount replaces the total",
         Line(true, "P", "05", "P", false, false, 21.00, 121.00),
         {{5, 100.00}}},
        {"column 43 fills no numbered column",
         Line(true, "P", "43", "P", true, false, 0.0, 10.00),
         {{5, 10.00}, {11, 10.00}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const std::array<double, 38> a = SpreadExtendedAmounts(c.Line);
        // Slot 0 holds S05 and slot 37 holds S42. Columns a case does not list must be zero, so an
        // amount landing in a wrong column fails too.
        for (int n = 5; n <= 42; ++n) {
            double want = 0.0;
            for (const auto& [column, amount] : c.Extended)
                if (column == n)
                    want = amount;
            EXPECT_DOUBLE_EQ(a[std::size_t(n - 5)], want) << "S" << n;
        }
    }
    struct CompactCase {
        const char* Name;
        TAccountSpread Line;
        std::array<double, 10> Expected;  // S01 ... S08, Prijem, Vydaj
    };
    // Prijem and Vydaj take the net amount while the account column keeps the gross: 242.00 with
    // 42.00 VAT gives 242.00 in S04 and 200.00 in both S08 and Vydaj.
    const CompactCase compact[] = {
        {"bank expense of the main account",
         Line(false, "B", "12", "V", false, true, 42.00, 242.00),
         {0, 0, 0, 242.00, 0, 0, 0, 200.00, 0, 200.00}},
        {"bank receipt of another account",
         Line(true, "B", "20", "P", false, false, 0.0, 1000.00),
         {0, 0, 0, 0, 1000.00, 0, 1000.00, 0, 1000.00, 0}},
        {"cash receipt of a transit column",
         Line(true, "P", "05", "X", false, false, 0.0, 30.00),
         {30.00, 0, 0, 0, 0, 0, 0, 0, 30.00, 0}},
    };
    for (const CompactCase& c : compact) {
        SCOPED_TRACE(c.Name);
        const std::array<double, 10> a = SpreadCompactAmounts(c.Line);
        for (std::size_t i = 0; i < a.size(); ++i)
            EXPECT_DOUBLE_EQ(a[i], c.Expected[i]) << i;
    }
}

class CashJournalByBankAccount : public CashJournalTest {
protected:
    void TearDown() override
    {
        // A failed ASSERT leaves the test body before its own reset, and the runner installed
        // there is a local that is gone by now.
        SetStepRunner(nullptr);
        CashJournalTest::TearDown();
    }
    std::string Rows(TReportRec* report, const QStringList& fields)
    {
        return RowsText(report->Run().MainDataSet, fields);
    }
    // Returns the report still prepared, so the caller must call EndPrepare. The result can be
    // null, since the EXPECT below records the failure without leaving; callers therefore assert
    // on it first.
    TReportRec* Run(int type)
    {
        TReportRec* report =
            AddReport(u"%1OS@Peněžní deník.txt"_s.arg(type),
                      "[Nastaveni]\r\nTyp=" + QByteArray::number(type) + "\r\n[Data]\r\nZdroj=RPenDen\r\n");
        EXPECT_NE(report, nullptr);
        if (report) {
            report->BeginPrepare();
            // Also holds for a stopped build: Prepare still returns true, and only IsIncomplete
            // tells the difference.
            EXPECT_TRUE(report->Prepare(TPrepareRequest{})) << m_boxes.texts.join(u'\n').toStdString();
        }
        return report;
    }
};

TEST_P(CashJournalByBankAccount, TheSummaryOfAnEmptyJournalHasItsThreeTitleRows)
{
    TReportRec* report = Run(kCashJournalColumnSummaryType);
    ASSERT_NE(report, nullptr);
    // Without journal lines the amounts of the title rows are blank, not 0.00.
    EXPECT_EQ(Rows(report, {u"Sloupec"_s, u"NazevSloupce"_s, u"Prijem"_s, u"Vydaj"_s}),
              "|Peníze v hotovosti||\n|Peníze na bankovních účtech||\n|Zisk||");
    report->EndPrepare();
}

TEST_P(CashJournalByBankAccount, TheLayoutsOfTheMainAccountAndTheSummary)
{
    Fixture();
    // Must precede Run: marking series BA as the main account is what sends the BA documents to
    // the main account's columns.
    Insert(u"LFIRMAUC.DB"_s, {u"NazevUctu"_s, u"Hlavni"_s, u"DoklRada"_s}, {u"KB"_s, true, u"BA"_s});
    EXPECT_EQ(MainBankAccountSeries(), u"BA"_s);
    TReportRec* report = Run(kCashJournalColumnSummaryType);
    ASSERT_NE(report, nullptr);
    // The title rows count gross amounts: cash receipts are 121.00 + 5000.00 + 50.00 = 5171.00 and
    // cash expenses 242.00 + 100.00 = 342.00. The column rows are net of VAT, so the receipt of
    // 121.00 shows as 100.00 in column 09.
    EXPECT_EQ(Rows(report, {u"Sloupec"_s, u"NazevSloupce"_s, u"Prijem"_s, u"Vydaj"_s}),
              "|Peníze v hotovosti|5171.00|342.00\n"
              "|Peníze na bankovních účtech|1000.00|60.00\n"
              "|Zisk|1670.00|380.00\n"
              "||50.00|0.00\n"
              "05|Sloupec 05|5000.00|0.00\n"
              "09|Sloupec 09|100.00|0.00\n"
              "11|Sloupec 11|300.00|0.00\n"
              "12|Sloupec 12|0.00|200.00\n"
              "16|Sloupec 16|0.00|100.00\n"
              "20|Sloupec 20|1000.00|0.00\n"
              "25|Sloupec 25|0.00|-70.00");
    report->EndPrepare();

    // Each run lists the layout of its own type.
    report = Run(kCompactCashJournalType);
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->Run().MainDataSet->FindField(u"Prijem"_s));
    EXPECT_FALSE(report->Run().MainDataSet->FindField(u"S42"_s));
    // The bank receipt of the main account's series in S03.
    const std::string compact = "PO3|0.00|0.00\nPO1|0.00|0.00\nBA1|1000.00|0.00\n";
    // Compares only the leading rows; a shorter result still fails, as substr then returns less
    // than the expected text.
    EXPECT_EQ(Rows(report, {u"Doklad"_s, u"S03"_s, u"S05"_s}).substr(0, compact.size()), compact);
    report->EndPrepare();
    report = Run(kExtendedCashJournalType);
    ASSERT_NE(report, nullptr);
    EXPECT_FALSE(report->Run().MainDataSet->FindField(u"Prijem"_s));
    // The kind TR is not marked taxable: its total of column 20 is non-taxable.
    const std::string extended = "PO3|0.00|0.00|0.00\nPO1|0.00|0.00|0.00\nBA1|1000.00|1000.00|1000.00\n";
    EXPECT_EQ(Rows(report, {u"Doklad"_s, u"S07"_s, u"S13"_s, u"S20"_s}).substr(0, extended.size()), extended);
    report->EndPrepare();
}

// A build stopped half way marks its report incomplete and is never used
// again: its table goes when its run ends, and the next runs of either
// layout build their own table, complete and of their own columns.
TEST_P(CashJournalByBankAccount, AStoppedBuildIsNeverReused)
{
    Fixture();
    // Moves the dataset's cursor and leaves it at the end.
    const auto count = [](TReportRec* report) {
        int n = 0;
        dataset::TDataSet* ds = report->Run().MainDataSet;
        for (ds->First(); !ds->Eof(); ds->Next())
            ++n;
        return n;
    };
    TDirectStepRunner stopping;
    stopping.StopBeforeStep = 3;
    // Has to be set before Run, which does the whole build inside Prepare.
    SetStepRunner(&stopping);
    TReportRec* report = Run(kExtendedCashJournalType);
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->IsIncomplete());
    const int partial = count(report);
    // Copied, because the names are needed after EndPrepare has ended the run. The assertion below
    // keeps the loop over them from passing on an empty list.
    const std::vector<TRunWorkTable> stopped = report->Run().WorkTables;
    ASSERT_FALSE(stopped.empty());
    report->EndPrepare();
    for (const TRunWorkTable& t : stopped)
        EXPECT_FALSE(t.Database->tableExists(t.Name)) << t.Name.toStdString();
    SetStepRunner(nullptr);

    struct Case {
        int Type;
        const char* Own;    // a column of the layout
        const char* Other;  // a column of the other layout
    };
    // Negative until a first full count exists, so the first pass has nothing to compare with.
    int complete = -1;
    // The layouts alternate, so each run follows one of the other layout, starting right after the
    // stopped extended build. A table carried over would show the wrong columns.
    for (const Case& c :
         {Case{kCompactCashJournalType, "Prijem", "S42"}, Case{kExtendedCashJournalType, "S42", "Prijem"},
          Case{kCompactCashJournalType, "Prijem", "S42"}}) {
        SCOPED_TRACE(c.Type);
        report = Run(c.Type);
        ASSERT_NE(report, nullptr);
        EXPECT_FALSE(report->IsIncomplete());
        EXPECT_NE(report->Run().MainDataSet->FindField(QString::fromLatin1(c.Own)), nullptr);
        EXPECT_EQ(report->Run().MainDataSet->FindField(QString::fromLatin1(c.Other)), nullptr);
        const int rows = count(report);
        // Proves that the stopped build really was cut short, and that its rows were not taken
        // over.
        EXPECT_GT(rows, partial);
        if (complete >= 0) {
            // Both layouts list the same journal lines, so their row counts must agree.
            EXPECT_EQ(rows, complete);
        }
        complete = rows;
        for (const TRunWorkTable& t : report->Run().WorkTables)
            for (const TRunWorkTable& s : stopped)
                EXPECT_NE(t.Name, s.Name);
        report->EndPrepare();
    }
}

}  // namespace

// The TEST_P cases need this instantiation to run; the plain TEST of the spreading does not depend
// on it.
PELORN_DATA_BOTH_ENGINES(CashJournalByBankAccount);
