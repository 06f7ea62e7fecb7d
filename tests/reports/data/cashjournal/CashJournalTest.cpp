/*
 * Checks how cash journal lines and closing operations are spread into amount columns, written to
 * a work table and listed by the report types 2401 and 2416. The first two tests call the
 * spreading functions on plain values; the table tests then use those same functions as the
 * yardstick for the rows that BuildCashJournalTable leaves in the database. The report tests go
 * one level higher and run the reports on the same fixture data. Table and report tests alike
 * first fill the company's tables, then build, then read the result back.
 */
#include "reports/data/cashjournal/CashJournalTestSupport.h"

#include "foundation/FErrors.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/db/Statement.h"
#include "reports/engine/QqrModel.h"
#include "reports/engine/QqrXml.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepRun.h"
#include "tests/data/DataTestSupport.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace pelorn;
using namespace pelorn::reports;
using namespace pelorn::reports::cashjournal;
using namespace pelorn::reports::cashjournal::test;
using namespace Qt::Literals::StringLiterals;

namespace {

using TAmountList = std::vector<std::pair<QString, double>>;

// Every amount column is the expected value, 0 where none is given.
void ExpectAmounts(const TCashJournalAmounts& got, const TAmountList& expected)
{
    // The loop runs over the amount columns and not over the expected list, so an amount that
    // lands in a wrong column fails as well.
    for (const QString& c : CashJournalAmountColumns()) {
        double want = 0.0;
        // The search does not stop at the first hit: a column listed twice takes its last amount.
        for (const auto& [column, amount] : expected)
            if (column == c)
                want = amount;
        // The comparison allows a few units in the last binary place, which sums and differences
        // of hundredths need. A missed rounding, such as 1.005 where 1.01 is expected, still
        // fails.
        EXPECT_DOUBLE_EQ(got.Amount(c), want) << c.toStdString();
    }
}

// Receipt and Expense are set as opposites here. A line without direction needs both cleared
// afterwards, as the end of the Spreading test does.
TCashJournalSpread Spread(bool receipt, const char* agenda, const char* typDokladuS, const char* sloupec,
                          const char* typ, double vat, double total)
{
    TCashJournalSpread s;
    s.Receipt = receipt;
    s.Expense = !receipt;
    s.Agenda = QString::fromLatin1(agenda);
    s.TypDokladuS = QString::fromLatin1(typDokladuS);
    s.Sloupec = QString::fromLatin1(sloupec);
    s.SloupecTyp = QString::fromLatin1(typ);
    s.Vat = vat;
    s.Total = total;
    return s;
}

// The spreading of one line into the cash and bank totals, the VAT, the
// income or expense total and the numbered column.
TEST(CashJournal, Spreading)
{
    struct Case {
        const char* Name;
        TCashJournalSpread Line;
        TAmountList Expected;
    };
    // The net amount is the total less the VAT: 121.00 - 21.00 = 100.00 goes to column 09 and, by
    // type P, to S07; type V goes to S08 and type D to neither. A credit note, marked D in
    // TypDokladuS, swaps the VAT column between 18 and 25 and turns the net amount negative with
    // the VAT added: -(60.00 + 10.00) = -70.00.
    const Case cases[] = {
        {"cash receipt of the worked example",
         Spread(true, "P", "", "09", "P", 21.00, 121.00),
         {{u"S0105"_s, 121.00}, {u"S18"_s, 21.00}, {u"S07"_s, 100.00}, {u"S09"_s, 100.00}}},
        {"bank expense of a credit note in column 25",
         Spread(false, "B", "D", "25", "D", 10.00, 60.00),
         {{u"S04"_s, 60.00}, {u"S18"_s, 10.00}, {u"S25"_s, -70.00}}},
        {"bank receipt of a credit note puts its VAT into 25",
         Spread(true, "B", "D", "20", "P", 10.00, 60.00),
         {{u"S03"_s, 60.00}, {u"S25"_s, 10.00}, {u"S07"_s, -70.00}, {u"S20"_s, -70.00}}},
        {"cash expense into an expense column",
         Spread(false, "P", "", "12", "V", 42.00, 242.00),
         {{u"S0206"_s, 242.00}, {u"S25"_s, 42.00}, {u"S08"_s, 200.00}, {u"S12"_s, 200.00}}},
        {"receipt into column 18 adds the net amount to the VAT",
         Spread(true, "P", "", "18", "D", 21.00, 121.00),
         {{u"S0105"_s, 121.00}, {u"S18"_s, 121.00}}},
        {"another agenda gives no cash or bank total but its VAT",
         Spread(true, "ID", "", "11", "P", 5.00, 30.00),
         {{u"S18"_s, 5.00}, {u"S07"_s, 25.00}, {u"S11"_s, 25.00}}},
        {"column 5 fills only the totals by its type",
         Spread(true, "P", "", "05", "P", 0.0, 5000.00),
         {{u"S0105"_s, 5000.00}, {u"S07"_s, 5000.00}}},
        {"column 31 has no numbered column, a transit type no total",
         Spread(false, "B", "", "31", "X", 0.0, 80.00),
         {{u"S04"_s, 80.00}}},
        {"a column not in the register gives its number only",
         Spread(true, "B", "", "30", "", 0.0, 15.50),
         {{u"S03"_s, 15.50}, {u"S30"_s, 15.50}}},
        {"amounts round to hundredths",
         Spread(true, "P", "", "09", "P", 0.105, 1.005),
         {{u"S0105"_s, 1.01}, {u"S18"_s, 0.11}, {u"S07"_s, 0.90}, {u"S09"_s, 0.90}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        ExpectAmounts(SpreadCashJournalAmounts(c.Line), c.Expected);
    }

    // A line without direction: no cash or bank total, no VAT.
    TCashJournalSpread none = Spread(true, "P", "", "09", "P", 21.00, 121.00);
    // The VAT still comes off the net amount: 121.00 - 21.00 = 100.00 reaches S07 and S09,
    // although the 21.00 itself is booked nowhere.
    none.Receipt = false;
    none.Expense = false;
    ExpectAmounts(SpreadCashJournalAmounts(none), {{u"S07"_s, 100.00}, {u"S09"_s, 100.00}});
}

// The rows of a journal line and of a closing operation.
TEST(CashJournal, RowsOfLinesAndClosingOperations)
{
    // The amounts are those of the first spreading case, so the row must show the same four
    // columns.
    TCashJournalLine line;
    line.SmerPlatby = u"P"_s;
    line.Agenda = u"P"_s;
    line.Sloupec = u"09"_s;
    line.SloupecTyp = u"P"_s;
    line.Celkem = 121.00;
    line.Dph = 21.00;
    line.Prijmeni = u"Novák"_s;
    line.Druh = u"TR"_s;
    line.TypPrijmu = u"Z"_s;
    line.Klic = 3;
    // A VAT payer takes the VAT, a company that is none takes the whole amount.
    TCashJournalRow row = CashJournalRowOfLine(line, true);
    // Trideni is 0 for journal lines and 1 for closing operations. As the first sort field of both
    // orders it puts the operations after the lines.
    EXPECT_EQ(row.Trideni, 0);
    EXPECT_EQ(row.CaFirmaNazev, u"Novák"_s);
    EXPECT_EQ(row.TypPrijmu, u"Z"_s);
    EXPECT_EQ(row.Klic, 3);
    ExpectAmounts(row.Amounts, {{u"S0105"_s, 121.00}, {u"S18"_s, 21.00}, {u"S07"_s, 100.00}, {u"S09"_s, 100.00}});
    ExpectAmounts(CashJournalRowOfLine(line, false).Amounts,
                  {{u"S0105"_s, 121.00}, {u"S07"_s, 121.00}, {u"S09"_s, 121.00}});
    // The partner's name before its surname, cut to the column's size.
    line.Nazev = QString(60, u'N');
    // Prijmeni is still set at this point, so one check covers both rules: Nazev wins over it, and
    // its 60 characters come back as 50.
    EXPECT_EQ(CashJournalRowOfLine(line, true).CaFirmaNazev, QString(50, u'N'));

    TCashJournalClosingOp op;
    op.TypUzavOp = u"Z"_s;
    op.Castka = 200.00;
    op.Sloupec = u"11"_s;
    op.SloupecTyp = u"P"_s;
    op.Doklad = u"UO1"_s;
    // An operation of type Z yields no row, hence the optional result. The same operation changed
    // to type P does yield one.
    EXPECT_FALSE(CashJournalRowOfClosingOp(op).has_value());
    op.TypUzavOp = u"P"_s;
    const std::optional<TCashJournalRow> opRow = CashJournalRowOfClosingOp(op);
    // This has to stop the test on failure, because the checks below dereference the optional.
    ASSERT_TRUE(opRow.has_value());
    // The row of a closing operation takes its type as Druh and gets the fixed agenda UO and the
    // Klic 0.
    EXPECT_EQ(opRow->Trideni, 1);
    EXPECT_EQ(opRow->Agenda, u"UO"_s);
    EXPECT_EQ(opRow->Druh, u"P"_s);
    EXPECT_EQ(opRow->Klic, 0);
    EXPECT_EQ(opRow->Doklad, u"UO1"_s);
    EXPECT_TRUE(opRow->CaFirmaNazev.isEmpty() && opRow->DokladS.isEmpty() && opRow->TypPrijmu.isEmpty());
    // There is no VAT to take off, so the 200.00 goes whole into column 11 and, by type P, into
    // S07. No cash or bank total is filled.
    ExpectAmounts(opRow->Amounts, {{u"S07"_s, 200.00}, {u"S11"_s, 200.00}});
}

// The work table of the fixture company.
class CashJournalTable : public CashJournalTest {
protected:
    void SetUp() override
    {
        CashJournalTest::SetUp();
        // A skip or a failure inside the base SetUp ends only that call. Without this check Attach
        // would go on with a company database that may not be there.
        if (IsSkipped() || HasFatalFailure())
            return;
        // The company reaches the work tables, as in a report run: the
        // journal lines are written by one statement.
        Attach(true);
    }
    void TearDown() override
    {
        // Detaching comes before the base TearDown, which destroys the work database and then
        // hands over to LedgerTest. It passes a null database, so it also fits after a SetUp that
        // returned early.
        Attach(false);
        CashJournalTest::TearDown();
    }
    // m_attached has to follow each switch, because Work() chooses the database by it. A test that
    // builds in one database and reads from the other would not find its table.
    void Attach(bool attached)
    {
        AttachReportWorkDatabase(attached ? m_shared.get() : nullptr);
        m_attached = attached;
    }
    // The run's work database while attached, else one of its own.
    db::Database& Work() { return m_attached ? ReportWorkDatabase() : CashJournalTest::Work(); }
    bool m_attached = false;
    // The fixture's rows as the spreading makes them, in the work table's
    // order (closing operations after the journal lines).
    std::vector<TCashJournalRow> ExpectedRows(bool vatPayer, const QStringList& order) const
    {
        std::vector<TCashJournalRow> rows;
        for (const TCashJournalLine& l : Lines())
            rows.push_back(CashJournalRowOfLine(l, vatPayer));
        // Operations that yield no row, type Z in the fixture, drop out here, so the result can be
        // shorter than the lines and operations together.
        for (const TCashJournalClosingOp& op : ClosingOps())
            if (const auto r = CashJournalRowOfClosingOp(op))
                rows.push_back(*r);
        // The key is plain text. ISO dates sort correctly as text, and Klic does while it has one
        // digit, as in Fixture(); 10 would come before 2. A field name not handled here adds
        // nothing to the key, so a new sort field needs its own branch.
        auto key = [&order](const TCashJournalRow& r) {
            QStringList k;
            for (const QString& f : order) {
                if (f == u"Trideni"_s)
                    k << QString::number(r.Trideni);
                else if (f == u"KdyUcPripad"_s)
                    k << r.KdyUcPripad.toString(Qt::ISODate);
                else if (f == u"DoklRada"_s)
                    k << r.DoklRada;
                else if (f == u"DoklCislo"_s)
                    k << r.DoklCislo;
                else if (f == u"Klic"_s)
                    k << QString::number(r.Klic);
            }
            return k.join(u'|');
        };
        std::stable_sort(rows.begin(), rows.end(),
                         [&key](const TCashJournalRow& a, const TCashJournalRow& b) { return key(a) < key(b); });
        return rows;
    }
    // Both arguments go into the SQL as they are, so the caller quotes the column names. The
    // coalesce gives 0 when no line matches or all the values are null.
    double JournalSum(const QString& expression, const QString& where)
    {
        return Scalar(u"select coalesce(sum("_s + expression + u"), 0) from "_s +
                      db::quoteIdentifier(m_shared->requireTable(u"CDENIK.DB"_s)) + u" where "_s + where)
            .toDouble();
    }
};

// Klic closes both orders. The two lines of BA1 are equal in all the fields before it and would
// otherwise come in no fixed sequence.
const QStringList kByDate = {u"Trideni"_s, u"KdyUcPripad"_s, u"DoklCislo"_s, u"Klic"_s};
const QStringList kBySeries = {u"Trideni"_s, u"DoklRada"_s, u"DoklCislo"_s, u"KdyUcPripad"_s, u"Klic"_s};

TEST_P(CashJournalTable, TheWorkTableHoldsTheSpreadRowsOfEveryLineAndClosingOperation)
{
    Fixture();
    for (bool vatPayer : {true, false}) {
        SCOPED_TRACE(vatPayer ? "VAT payer" : "not a VAT payer");
        TDirectStepRunner runner;
        // The two passes read the same journal and differ only in vatPayer, so a difference
        // between their rows comes from the handling of the VAT.
        const TCashJournalBuild build = BuildCashJournalTable(*m_shared, Work(), runner, vatPayer);
        EXPECT_TRUE(build.Complete);
        for (const QStringList& order : {kByDate, kBySeries}) {
            const std::vector<TCashJournalRow> got = ReadCashJournalRows(Work(), build.Table, order);
            const std::vector<TCashJournalRow> want = ExpectedRows(vatPayer, order);
            // The sizes must agree before the loop, since want is indexed by the positions of got.
            ASSERT_EQ(got.size(), want.size());
            for (std::size_t i = 0; i < got.size(); ++i)
                EXPECT_EQ(got[i], want[i]) << "row " << i << " " << got[i].Doklad.toStdString();
        }
        // The totals against the journal itself.
        const QString cash = u"\"Agenda\" = 'P'"_s, bank = u"\"Agenda\" = 'B'"_s;
        // The last entry includes the fixture's credit note, whose net amount lands in S25 beside
        // the VAT. For a VAT payer that is 21.00 + 42.00 + 10.00 = 73.00 of VAT less 70.00, so
        // 3.00. Otherwise no VAT is booked and the note alone gives -60.00.
        const std::pair<QStringList, double> totals[] = {
            {{u"S0105"_s}, JournalSum(u"\"Celkem\""_s, cash + u" and \"SmerPlatby\" = 'P'"_s)},
            {{u"S0206"_s}, JournalSum(u"\"Celkem\""_s, cash + u" and \"SmerPlatby\" = 'V'"_s)},
            {{u"S03"_s}, JournalSum(u"\"Celkem\""_s, bank + u" and \"SmerPlatby\" = 'P'"_s)},
            {{u"S04"_s}, JournalSum(u"\"Celkem\""_s, bank + u" and \"SmerPlatby\" = 'V'"_s)},
            {{u"S18"_s, u"S25"_s},
             vatPayer ? JournalSum(u"coalesce(\"DPH\", 0)"_s, u"\"SmerPlatby\" in ('P', 'V')"_s) - 70.00 : -60.00},
        };
        for (const auto& [columns, amount] : totals)
            EXPECT_DOUBLE_EQ(SumCashJournalColumns(Work(), build.Table, columns), amount)
                << columns.join(u'+').toStdString();
    }
    // The journal's change time stamps every row, to the second.
    db::SqlBuilder q;
    // With distinct, a stamp shared by all rows comes back as a single record, so the second
    // next() must fail. The expected time is the one Fixture() stores in DatumCasZmenyDeniku.
    TDirectStepRunner runner;
    const TCashJournalBuild build = BuildCashJournalTable(*m_shared, Work(), runner, true);
    q.raw(u"select distinct "_s).ident(u"ZmenaDeniku"_s).raw(u" from "_s).ident(build.Table);
    db::Statement st = Work().prepare(q);
    ASSERT_TRUE(st.next());
    EXPECT_EQ(st.timestamp(0), QDateTime(QDate(2009, 1, 7), QTime(14, 35, 12)));
    EXPECT_FALSE(st.next());
}

// The journal lines are written by one statement; every kind of line it
// tells apart gives the row of the spreading, amounts a hair below a half
// hundredth included.
TEST_P(CashJournalTable, TheStatementOfTheLinesGivesTheRowsOfTheSpreading)
{
    // Fixture() is not called in this test, so this is the whole column register, and the journal
    // holds only the lines below. Column 9a is left out on purpose of the case that names it,
    // which therefore expects an empty type.
    const std::pair<const char*, const char*> register_[] = {{"09", "P"}, {"12", "V"}, {"18", "D"}, {"25", "D"},
                                                             {"05", "X"}, {"30", "V"}, {"31", "P"}};
    for (const auto& [sloupec, typ] : register_)
        Insert(u"LSLOUPCE.DB"_s, {u"Sloupec"_s, u"Nazev"_s, u"Typ"_s},
               {QString::fromLatin1(sloupec), QString::fromLatin1(sloupec), QString::fromLatin1(typ)});
    // SloupecTyp serves only the expected row. It is not written to the journal, so the build has
    // to find the type in the register by itself.
    struct Case {
        const char* Smer;
        const char* Agenda;
        const char* TypDokladuS;
        const char* Sloupec;
        const char* SloupecTyp;  // as the register gives it
        double Celkem, Dph;
    };
    // The credit note in column 25 shows how the parts meet for a VAT payer: 60.50 is the bank
    // expense, 10.50 the VAT in column 18, and -(60.50 + 10.50) = -71.00 the amount in column 25.
    const Case cases[] = {
        {"P", "P", "", "09", "P", 121.00, 21.00},  // the worked example
        {"V", "B", "D", "25", "D", 60.50, 10.50},  // a credit note expense in the VAT column
        {"P", "B", "D", "18", "D", 30.25, 5.25},   // a credit note receipt in the other VAT column
        {"V", "P", "", "18", "D", 12.10, 2.10},   {"P", "P", "", "12", "V", -50.00, -8.68},  // a negative line
        {"V", "B", "", "30", "V", 1.005, 0.005},  // held as 1.00499...: the half goes up
        {"P", "B", "", "31", "P", 2.675, 0.465},  // outside 9 to 30
        {"P", "P", "", "05", "X", 5000.00, 0.0},  // a transit column
        {"V", "P", "", "9a", "", 10.00, 1.00},    // not in the register, number 9
        {"P", "X", "", "", "", 7.77, 0.0},        // no column, another agenda
        {"", "P", "", "09", "P", 40.00, 4.00},    // no direction
        {"V", "", "D", "12", "V", 99.99, 17.35},
    };
    int n = 0;
    for (const Case& c : cases) {
        TCashJournalLine l;
        l.DoklRada = u"T"_s;
        // The number is padded because it sorts as text: 001 to 012 keep the order of the cases,
        // while a bare 10 would come before 2. The comparison of row i with Lines()[i] below
        // relies on this.
        l.DoklCislo = QString::number(++n).rightJustified(3, u'0');
        l.Klic = n;
        // The counter is also the day of March, so more than 31 cases would give invalid dates.
        l.KdyUcPripad = QDate(2008, 3, n);
        l.Doklad = u"T"_s + l.DoklCislo;
        l.Agenda = QString::fromLatin1(c.Agenda);
        l.SmerPlatby = QString::fromLatin1(c.Smer);
        l.TypDokladuS = QString::fromLatin1(c.TypDokladuS);
        l.Sloupec = QString::fromLatin1(c.Sloupec);
        l.SloupecTyp = QString::fromLatin1(c.SloupecTyp);
        l.Celkem = c.Celkem;
        l.Dph = c.Dph;
        // No partner is stored and the line names none, so the rows are expected without a name.
        AddLine(l, QString());
    }
    // Attached: one statement; a work database of its own: line by line.
    for (bool attached : {true, false})
        for (bool vatPayer : {true, false}) {
            SCOPED_TRACE(std::string(attached ? "attached, " : "own work database, ") +
                         (vatPayer ? "VAT payer" : "not a VAT payer"));
            // This must precede the calls of Work(), as it decides which database the build writes
            // to and the rows are read from.
            Attach(attached);
            TDirectStepRunner runner;
            const TCashJournalBuild build = BuildCashJournalTable(*m_shared, Work(), runner, vatPayer);
            EXPECT_TRUE(build.Complete);
            const std::vector<TCashJournalRow> got = ReadCashJournalRows(Work(), build.Table, kBySeries);
            // No closing operation was added, so the table must hold one row for each line and
            // nothing else.
            ASSERT_EQ(got.size(), Lines().size());
            for (std::size_t i = 0; i < got.size(); ++i)
                EXPECT_EQ(got[i], CashJournalRowOfLine(Lines()[i], vatPayer)) << "case " << i + 1;
        }
}

TEST_P(CashJournalTable, AStoppedBuildSaysItIsNotCompleteAndEachBuildIsNew)
{
    Fixture();
    struct Case {
        const char* Name;
        std::int64_t StopBefore;
        std::size_t Rows;  // written before the stop
    };
    // The closing operations come first: a stop in their pass leaves the
    // journal lines out.
    const Case cases[] = {
        {"stopped at once", 0, 0},
        {"stopped among the closing operations", 2, 2},
    };
    QStringList tables;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TDirectStepRunner runner;
        // Steps count from 0, so a stop before step 2 lets steps 0 and 1 run, and each of them
        // writes one row here. A stop before step 0 writes nothing, yet the table exists and can
        // be read.
        runner.StopBeforeStep = c.StopBefore;
        const TCashJournalBuild build = BuildCashJournalTable(*m_shared, Work(), runner, true);
        EXPECT_FALSE(build.Complete);
        EXPECT_EQ(ReadCashJournalRows(Work(), build.Table, kByDate).size(), c.Rows);
        tables << build.Table;
    }
    TDirectStepRunner runner;
    const TCashJournalBuild full = BuildCashJournalTable(*m_shared, Work(), runner, true);
    EXPECT_TRUE(full.Complete);
    // If the full build carried on in a table left by a stopped one, the closing operations
    // written before the stop would be in it twice.
    EXPECT_FALSE(tables.contains(full.Table));
    // The fixture has four closing operations, and the one of type Z gives no row, hence 3.
    EXPECT_EQ(ReadCashJournalRows(Work(), full.Table, kByDate).size(), Lines().size() + 3);
}

TEST_P(CashJournalTable, ColumnSumsOverAPeriod)
{
    Fixture();
    TDirectStepRunner runner;
    const TCashJournalBuild build = BuildCashJournalTable(*m_shared, Work(), runner, true);
    // Both bounds are included, so the internal document and the closing operations dated 31
    // December 2008 count for the year.
    db::SqlBuilder year2008;
    year2008.raw(u"("_s).ident(u"KdyUcPripad"_s).raw(u" >= "_s).value(QDate(2008, 1, 1)).raw(u") and ("_s);
    year2008.ident(u"KdyUcPripad"_s).raw(u" <= "_s).value(QDate(2008, 12, 31)).raw(u")"_s);
    struct Case {
        QStringList Columns;
        double All, In2008;
    };
    // Columns 09 and 10 together give 100.00 net of the sale and 70.00 of the line without
    // direction. S0105 is made of 121.00, of 50.00 from the line without a column and of the
    // 5000.00 opening balance, so 5171.00, of which 171.00 falls in 2008. An empty column list
    // must give 0.
    const Case cases[] = {
        // The sale and the line without direction.
        {{u"S09"_s, u"S10"_s}, 170.00, 170.00},
        // The internal document and the closing operation of type P.
        {{u"S11"_s}, 500.00, 500.00},
        // The rent of 2009 and the closing operation of type V.
        {{u"S16"_s}, 180.00, 80.00},
        // The opening balance of 2007 is cash of column 5.
        {{u"S0105"_s}, 5171.00, 171.00},
        {{}, 0.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Columns.join(u'+').toStdString());
        EXPECT_DOUBLE_EQ(SumCashJournalColumns(Work(), build.Table, c.Columns), c.All);
        EXPECT_DOUBLE_EQ(SumCashJournalColumns(Work(), build.Table, c.Columns, year2008), c.In2008);
    }
    // Only the amount columns can be named.
    EXPECT_THROW(SumCashJournalColumns(Work(), build.Table, {u"S09\"+1--"_s}), EAssertionFailed);
    // Klic is a real column of the work table, so it is refused for not being an amount column and
    // not for being unknown.
    EXPECT_THROW(SumCashJournalColumns(Work(), build.Table, {u"Klic"_s}), EAssertionFailed);
}

// The report types 2401 and 2416 through the catalogue's run.
class CashJournalReport : public CashJournalTest {
protected:
    // Leaves the report prepared: the caller reads the dataset and then calls EndPrepare itself. A
    // failed Prepare is only recorded, because a fatal assertion cannot be used in a function that
    // returns a value, so callers check the pointer.
    dataset::TDataSet* Run(TReportRec* report)
    {
        report->BeginPrepare();
        TPrepareRequest rq;
        EXPECT_TRUE(report->Prepare(rq));
        return report->Run().MainDataSet;
    }
};

TEST_P(CashJournalReport, ByDateAndBySeriesListTheJournalInTheirOrder)
{
    Fixture();
    struct Case {
        const char* File;
        const char* Type;
        QStringList Doklady;
    };
    // By date, PO3 of December 2007 comes first and PO4 of January 2009 is the last journal line.
    // UO4 of June 2008 still follows it, because Trideni ranks before the date. By series, the
    // same twelve rows run through BA, ID, PO and UO.
    const Case cases[] = {
        {"24010OS@JCH@Peněžní deník.txt",
         "2401",
         {u"PO3"_s, u"PO1"_s, u"BA1"_s, u"BA1"_s, u"PO2"_s, u"PO5"_s, u"BA2"_s, u"ID1"_s, u"PO4"_s, u"UO4"_s, u"UO1"_s,
          u"UO2"_s}},
        {"24160OS@JCH@Peněžní deník podle řad.txt",
         "2416",
         {u"BA1"_s, u"BA1"_s, u"BA2"_s, u"ID1"_s, u"PO1"_s, u"PO2"_s, u"PO3"_s, u"PO4"_s, u"PO5"_s, u"UO1"_s, u"UO2"_s,
          u"UO4"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.File);
        // Apart from the file name the two descriptions differ only in Typ and share the source
        // PenDenik.
        TReportRec* report = AddReport(QString::fromUtf8(c.File),
                                       "[Nastaveni]\r\nTyp=" + QByteArray(c.Type) + "\r\n[Data]\r\nZdroj=PenDenik\r\n");
        ASSERT_NE(report, nullptr);
        dataset::TDataSet* ds = Run(report);
        ASSERT_NE(ds, nullptr);
        EXPECT_EQ(ds->Name(), u"PenDenik"_s);
        EXPECT_TRUE(report->Run().DataSetNames.contains(u"PenDenik"_s));
        QStringList doklady;
        for (ds->First(); !ds->Eof(); ds->Next())
            doklady << ds->FieldByName(u"Doklad"_s)->AsString();
        EXPECT_EQ(doklady, c.Doklady);
        EXPECT_FALSE(report->IsIncomplete());
        report->EndPrepare();
    }
}

TEST_P(CashJournalReport, ThePeriodSelectsTheRowsAndAStopMarksTheReport)
{
    Fixture();
    TReportRec* report =
        AddReport(u"24010OS@JCH@Peněžní deník.txt"_s, "[Nastaveni]\r\nTyp=2401\r\n[Data]\r\nZdroj=PenDenik\r\n");
    ASSERT_NE(report, nullptr);
    // The period of the run, bound, over the work table's date.
    report->BeginPrepare();
    // The routine is called directly instead of through Prepare, with the period set by hand. The
    // bound includes 30 June 2008, which keeps BA2 and UO4 of that day and drops the six earlier
    // rows.
    TrppInfo info;
    info.Report = report;
    info.PeriodSql.raw(u"("_s).ident(u"KdyUcPripad"_s).raw(u" >= "_s).value(QDate(2008, 6, 30)).raw(u")"_s);
    ASSERT_TRUE(PrepareCashJournalByDateReport(info));
    QStringList doklady;
    for (info.DataSet->First(); !info.DataSet->Eof(); info.DataSet->Next())
        doklady << info.DataSet->FieldByName(u"Doklad"_s)->AsString();
    EXPECT_EQ(doklady, (QStringList{u"BA2"_s, u"ID1"_s, u"PO4"_s, u"UO4"_s, u"UO1"_s, u"UO2"_s}));
    report->EndPrepare();

    // A stopped build lists the rows written so far on pages marked incomplete.
    TDirectStepRunner runner;
    // One step runs before the stop. As the closing operations are written first, the single row
    // listed below is one of theirs.
    runner.StopBeforeStep = 1;
    SetStepRunner(&runner);
    dataset::TDataSet* ds = Run(report);
    // The runner is a local object behind a global setting. It is taken back before the next
    // ASSERT, which could leave the function and keep a pointer to a runner that is gone.
    SetStepRunner(nullptr);
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(ds->RecordCount(), 1);
    EXPECT_TRUE(report->IsIncomplete());
    // The list must hold this one message, so the stop is reported once and the completed
    // preparation before it reported nothing.
    EXPECT_EQ(m_boxes.texts, QStringList{u"Byla přerušena příprava dat"_s});
    report->EndPrepare();
}

// The shipped descriptions of 2401 and 2416 run on the fixture through the
// catalogue, and every field and SUM their template names is a column of
// the dataset the routine leaves.
TEST_P(CashJournalReport, TheShippedTemplateBindsToTheDataset)
{
    Fixture();
    const QDir shipped(QStringLiteral(PELORN_SHIPPED_REPORTS "/Ucetnictvi/Denik"));
    // One template serves both reports, so it is loaded once and each dataset is checked against
    // it.
    const qr::TQrReport t = qr::LoadTemplateFile(shipped.filePath(u"Predlohy/PenDenik.qr2"_s));
    for (const char* file : {"24010OS@11JCH@Peněžní deník.txt", "24160OS@JCH@Peněžní deník podle řad.txt"}) {
        SCOPED_TRACE(file);
        QFile in(shipped.filePath(QString::fromUtf8(file)));
        ASSERT_TRUE(in.open(QIODevice::ReadOnly));
        TReportRec* report = AddReport(QString::fromUtf8(file), in.readAll());
        ASSERT_NE(report, nullptr);
        dataset::TDataSet* ds = Run(report);
        ASSERT_NE(ds, nullptr);
        EXPECT_EQ(ds->Name(), t.DataSet);
        // Nine journal lines and the three closing operations that give a row.
        EXPECT_EQ(ds->RecordCount(), 12);
        static const QRegularExpression sum(u"SUM\\(PenDenik\\.(\\w+)\\)"_s);
        int bound = 0;
        for (const qr::TQrBand& band : t.Bands)
            for (const qr::TQrComponent& c : band.Components) {
                // A SUM in the expression takes precedence over Field. Only the first SUM of an
                // expression is looked at, and a component with neither is passed over.
                QString field = c.Field;
                if (const QRegularExpressionMatch m = sum.match(c.Expression); m.hasMatch())
                    field = m.captured(1);
                if (field.isEmpty())
                    continue;
                EXPECT_NE(ds->FindField(field), nullptr) << c.Name.toStdString() << " " << field.toStdString();
                ++bound;
            }
        // Without a lower limit the test would also pass if the template came out with empty bands
        // and nothing was checked.
        EXPECT_GT(bound, 14);
        report->EndPrepare();
    }
}

}  // namespace

// A TEST_P suite has no tests to run until it is instantiated, so a further parameterised fixture
// class needs a line of its own here.
PELORN_DATA_BOTH_ENGINES(CashJournalTable);
PELORN_DATA_BOTH_ENGINES(CashJournalReport);
