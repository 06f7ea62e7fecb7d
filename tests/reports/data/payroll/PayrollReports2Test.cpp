/*
 * Checks the payroll calculation helpers as plain functions, then runs numbered payroll reports
 * against a filled company database. Each report test changes rows with Insert, Update or AddWage,
 * and Prepare writes a small description file, reloads the report tree and prepares the report.
 * The rows are then read from Run().MainDataSet and compared with fixed texts or with the result
 * of a separate SQL query. The fixture installs program-wide hooks (report databases, root folder,
 * question handlers) in SetUp and takes them down in TearDown, so one test leaves nothing for the
 * next. A test that prepares a second report calls EndPrepare on the first one before that.
 */
#include "payroll/PayrollTestSupport.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/WorkDatabase.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepHelpers.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepTypes.h"
#include "reports/data/payroll/QRepEldp.h"
#include "reports/data/payroll/QRepMAttendance.h"
#include "reports/data/payroll/QRepMCoins.h"
#include "reports/data/payroll/QRepMEmployees.h"
#include "reports/data/payroll/QRepMReports2.h"
#include "tests/data/DataTestSupport.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// QString. These macros open and close that namespace when Qt is built inside one. The function is
// inline so that several test sources linked together may each define it.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
QT_END_NAMESPACE

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using namespace pelorn::reports;
using namespace pelorn::reports::wages;

// The order matters: the expected vectors of the Pieces test match these values position by
// position. AddDenominations writes the same values into the register for the report tests.
const std::vector<double> kUsual = {5000, 2000, 1000, 500, 200, 100, 50, 20, 10, 5, 2, 1};

// The whole part of an amount goes into the largest denominations first;
// the rest and the denominations are whole crowns, halves to the even one.
TEST(PayrollCoinBreakdown, Pieces)
{
    struct Case {
        double Amount;
        std::vector<double> Denominations;
        std::vector<int> Expected;
    };
    // 1234 is 1000 + 200 + 20 + 10 + 2 + 2, hence a 1 at the positions of 1000, 200, 20 and 10 and
    // a 2 at that of 2. The amount 3 with only 5 and 2 available gives one piece of 2; the
    // remaining 1 is dropped without an error.
    const Case cases[] = {
        {1234, kUsual, {0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 2, 0}},
        {1234.40, kUsual, {0, 0, 1, 0, 1, 0, 0, 1, 1, 0, 2, 0}},
        {0.40, kUsual, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {3, {5, 2}, {0, 1}},
        {2.5, {1}, {2}},        // 2.5 rounds to 2
        {3.5, {1}, {4}},        // 3.5 rounds to 4
        {7, {0.4, 1}, {0, 7}},  // a denomination rounding to 0 takes nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(BreakdownCoins(c.Amount, c.Denominations), c.Expected) << c.Amount;
    // These names are the field names of the breakdown datasets, which the report tests below read
    // as p5000, p200 and so on. A fraction keeps its decimal point whatever the display format of
    // amounts.
    EXPECT_EQ(CoinColumnName(5000), u"p5000"_s);
    EXPECT_EQ(CoinColumnName(0.5), u"p0.5"_s);
}

// An employee with an end date must be in employment on the period's first
// day; one without an end date belongs to every month from the month of the
// start on.
TEST(PayrollEmployment, InPeriod)
{
    struct Case {
        QDate Start, End;
        bool Expected;
    };
    // All cases are judged against March 2008; an invalid QDate means that side is open. A start
    // on 15 March shows the two rules side by side: without an end date the employee belongs to
    // the month, with the end of 31 May he does not, because he was not yet employed on 1 March.
    const Case cases[] = {
        {{}, {}, true},
        {{2008, 3, 15}, {}, true},
        {{2008, 3, 31}, {}, true},
        {{2008, 4, 1}, {}, false},
        {{2008, 1, 1}, {2008, 3, 1}, true},
        {{2008, 1, 1}, {2008, 2, 29}, false},
        {{}, {2008, 5, 31}, true},
        {{2008, 3, 15}, {2008, 5, 31}, false},
        {{2008, 3, 1}, {2008, 3, 1}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsEmployedInPeriod(c.Start, c.End, 2008, 3), c.Expected)
            << c.Start.toString(Qt::ISODate).toStdString() << " " << c.End.toString(Qt::ISODate).toStdString();
    // With both dates open a valid month would give true, as the first case shows, so the false
    // here comes from the impossible month alone.
    EXPECT_FALSE(IsEmployedInPeriod({}, {}, 2008, 13));
}

// The attendance record marks each day of a row of the month with its
// kind's code; a row running past the month's end stops at its last day, a
// row starting before the month or of another kind marks nothing.
TEST(PayrollAttendance, MarkedDays)
{
    // Turns the marked days into one text such as "N3 N4 N5". The days are not sorted, so the
    // comparison also fixes their order: by row, then by day.
    const auto text = [](const std::vector<std::pair<int, QString>>& days) {
        QStringList out;
        for (const auto& [day, code] : days)
            out << u"%1%2"_s.arg(code).arg(day);
        return out.join(u' ');
    };
    struct Case {
        bool Compensation;
        std::vector<TAttendanceRow> Rows;
        const char* Expected;
    };
    // The printed code is not always the kind of the row: U is marked as N, E as NV, R as A, and P
    // as D. The Compensation flag chooses which kinds count, so P marks nothing without it and N
    // nothing with it. A row whose end is missing or lies before its start marks nothing either.
    const Case cases[] = {
        {false, {{{2008, 3, 3}, {2008, 3, 5}, u"N"_s}}, "N3 N4 N5"},
        {false, {{{2008, 3, 30}, {2008, 4, 2}, u"U"_s}}, "N30 N31"},
        {false, {{{2008, 2, 28}, {2008, 3, 2}, u"N"_s}}, ""},
        {false, {{{2008, 3, 1}, {2008, 3, 1}, u"E"_s}, {{2008, 3, 2}, {2008, 3, 2}, u"R"_s}}, "NV1 A2"},
        {false, {{{2008, 3, 1}, {2008, 3, 1}, u"O"_s}, {{2008, 3, 4}, {2008, 3, 4}, u"P"_s}}, "O1"},
        {false, {{{2008, 3, 5}, {2008, 3, 4}, u"N"_s}, {{2008, 3, 5}, {}, u"N"_s}}, ""},
        {true, {{{2008, 3, 10}, {2008, 3, 11}, u"S"_s}, {{2008, 3, 12}, {2008, 3, 12}, u"P"_s}}, "S10 S11 D12"},
        {true, {{{2008, 3, 1}, {2008, 3, 1}, u"N"_s}}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(text(MarkAttendanceDays(c.Rows, c.Compensation, 2008, 3)), QString::fromUtf8(c.Expected))
            << c.Expected;
    // The same row that marked nothing in March is run for the month it starts in. It is cut at 29
    // February, the last day of that month in a leap year.
    EXPECT_EQ(text(MarkAttendanceDays({{{2008, 2, 28}, {2008, 3, 2}, u"N"_s}}, false, 2008, 2)), u"N28 N29"_s);
}

// The dates of a pension-record row: the month bounded by the employment,
// the days counted with both ends.
TEST(PayrollPensionDates, Routines)
{
    struct Case {
        QDate Start, End;
        int Rok, MesicOd, MesicDo;
        QDate From, To;
        int Days;
    };
    // From is the later of the employment's start and the first day of MesicOd; To is the earlier
    // of its end and the last day of MesicDo. For an employment from 1 June 2007 to 10 February
    // 2008 and months 1 to 2 of 2008 this gives 1 January to 10 February, 31 + 10 = 41 days. Month
    // 13 gives invalid dates, which count as 0 days.
    const Case cases[] = {
        {{}, {}, 2008, 1, 12, {2008, 1, 1}, {2008, 12, 31}, 366},
        {{2008, 3, 15}, {2008, 3, 15}, 2008, 3, 3, {2008, 3, 15}, {2008, 3, 15}, 1},
        {{2007, 6, 1}, {2008, 2, 10}, 2008, 1, 2, {2008, 1, 1}, {2008, 2, 10}, 41},
        {{2008, 2, 20}, {}, 2008, 2, 2, {2008, 2, 20}, {2008, 2, 29}, 10},
        {{}, {}, 2008, 13, 13, {}, {}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.From.toString(Qt::ISODate).toStdString());
        const QDate from = ELDPDatumOd(c.Start, c.Rok, c.MesicOd);
        const QDate to = ELDPDatumDo(c.End, c.Rok, c.MesicDo);
        EXPECT_EQ(from, c.From);
        EXPECT_EQ(to, c.To);
        // The days are counted from the two computed dates, not from the expected ones, so the
        // three routines are checked as the chain they form.
        EXPECT_EQ(ELDPDny(from, to), c.Days);
    }
    // One missing end is enough for 0 days, whichever side it is on.
    EXPECT_EQ(ELDPDny({2008, 3, 1}, {}), 0);
    EXPECT_EQ(ELDPDny({}, {2008, 3, 1}), 0);
}

// Stands in for the user. The date and number questions are confirmed without touching the passed
// variables, so the values the caller put there stay in force; the text, line and yes/no questions
// are declined.
class NoQuestions : public TReportQuestions {
public:
    bool AskDateTime(const QString&, const QString&, QDateTime&) override { return true; }
    bool AskInteger(const QString&, const QString&, int&) override { return true; }
    bool AskText(const QString&, const QString&, QString&, int) override { return false; }
    bool AskTwoDates(const QString& caption, const QString&, QDateTime&, const QString&, QDateTime&) override
    {
        // Only the two-date questions are recorded; the EmployeeLists test looks for the caption
        // here.
        asked << caption;
        return true;
    }
    bool PickLine(const QString&, const QStringList&, QString&) override { return false; }
    bool AskYesNo(const QString&, const QString&) override { return false; }
    QStringList asked;
};

// The payroll company of the module's tests with the report frame on it.
class PayrollReports2 : public PayrollFilledTest {
protected:
    void SetUp() override
    {
        PayrollFilledTest::SetUp();
        // The base SetUp may skip the test or fail, and then the members below must not be built
        // on it. GoogleTest still calls TearDown in that case, so TearDown has to cope with m_root
        // and m_work being null.
        if (IsSkipped() || HasFatalFailure())
            return;
        RegisterPayrollReports2();
        SetReportDatabase(QString(), m_shared.get());
        // On the server engine the work database is built on the shared connection; otherwise it
        // lives in the temporary folder that also holds the report descriptions.
        m_work = Server() ? std::make_unique<db::WorkDatabase>(*m_shared)
                          : std::make_unique<db::WorkDatabase>(m_reports.path());
        SetReportDatabase(u"WORK"_s, &m_work->database());
        AttachReportWorkDatabase(m_shared.get());
        SetReportsRootDir(m_reports.path());
        m_root = std::make_unique<TReportGroup>(QString(), QString(), QString(), nullptr, false, false);
        m_root->AddSubgroup(u"Mzdy"_s, u"Mzdy"_s, QString());
        // The hook receives a pointer to a member of this fixture, and the period handler below
        // captures this. Both have to be removed in TearDown, or they would outlive the object
        // they point to.
        SetReportQuestions(&m_questions);
        SetPayrollPeriodQuestion([this](int& mesic, int& rok) {
            mesic = 3;
            rok = 2008;
            // The flag is read when the question is asked, so a test can cancel the period after
            // SetUp by setting m_periodAnswer to false.
            return m_periodAnswer;
        });
    }
    void TearDown() override
    {
        // The hooks go first, while the objects they refer to still exist. The registered
        // databases are cleared before m_work is destroyed, because the registration holds a plain
        // pointer into it, and the base fixture is torn down last because m_work may be built on
        // m_shared.
        SetPayrollPeriodQuestion({});
        SetReportQuestions(nullptr);
        m_root.reset();
        SetReportsRootDir(QString());
        AttachReportWorkDatabase(nullptr);
        ClearReportDatabases();
        m_work.reset();
        PayrollFilledTest::TearDown();
    }
    // Writes a minimal description of the given type, reloads the tree so that it is found, and
    // prepares it. With expectShown false the preparation is expected to be refused, yet the
    // record is still returned for further checks. Null comes back only when the report was not
    // found. The checks inside are EXPECT ones because the ASSERT macros cannot be used in a
    // function returning a value, so callers test the pointer themselves.
    TReportRec* Prepare(int type, bool expectShown = true)
    {
        // Both places of %1 are filled by the one arg call: type 4231 gives "14231OS@Mzdy
        // 4231.txt".
        const QString file = u"1%1OS@Mzdy %1.txt"_s.arg(type);
        data::test::WriteFile(QDir(m_reports.path()).filePath(u"Mzdy/"_s + file),
                              "[Nastaveni]\r\nTyp=" + QByteArray::number(type) + "\r\n[Data]\r\nZdroj=Mzdy\r\n");
        m_root->Reload(TReportCompany::Of(u'J'));
        TReportGroup* group = m_root->FindGroup(u"Mzdy"_s);
        TReportRec* report = group ? group->FindReport(file) : nullptr;
        EXPECT_NE(report, nullptr);
        if (!report)
            return nullptr;
        report->BeginPrepare();
        EXPECT_EQ(report->Prepare({}), expectShown) << m_boxes.texts.join(u'\n').toStdString();
        return report;
    }
    // Gives each row as its fields joined by "|", with "?" for a field the dataset lacks and "-"
    // for a null, so that neither can pass for an empty value. A null dataset gives one telling
    // line instead of an empty list, which could match an expected empty result.
    static QStringList Rows(dataset::TDataSet* ds, const QStringList& fields)
    {
        QStringList out;
        if (!ds)
            return {u"no dataset"_s};
        for (ds->First(); !ds->Eof(); ds->Next()) {
            QStringList row;
            for (const QString& f : fields) {
                dataset::TField* field = ds->FindField(f);
                row << (!field ? u"?"_s : field->IsNull() ? u"-"_s : field->AsString());
            }
            out << row.join(u'|');
        }
        // Sorting makes the comparison independent of the report's order, so expected lists must
        // be sorted too. The tests that check an order walk the dataset themselves.
        out.sort();
        return out;
    }
    // Not part of SetUp, because EmptyDenominationsRegister needs the register without any rows.
    void AddDenominations()
    {
        for (double d : kUsual)
            Insert(u"MPLATIDL.DB"_s, {u"Castka"_s}, {d});
    }

    // Members are destroyed in reverse order, so the temporary folder below would go before this
    // database. The explicit reset in TearDown releases the database while its folder still
    // exists.
    std::unique_ptr<db::WorkDatabase> m_work;
    QTemporaryDir m_reports;
    std::unique_ptr<TReportGroup> m_root;
    NoQuestions m_questions;
    bool m_periodAnswer = true;
};

// The cash part of the wages (4231) and their advances (4230): the persons
// the engine finds by its own query, with the period and the pieces.
TEST_P(PayrollReports2, WageCoinBreakdown)
{
    // The four wages cover the cases of the cash part Dobirka - NaUcet: wage 4 leaves 1234.40,
    // wage 3 exactly 0, wage 1 a negative -100 and wage 2 only 0.60. Just the two positive ones
    // may appear. Wage 3 is the only one given an advance, which report 4230 picks up.
    AddDenominations();
    const QStringList klic = {u"Klic"_s};
    Update(u"MMZDY.DB"_s, klic, {4}, {u"Dobirka"_s, u"NaUcet"_s, u"Zaloha"_s}, {1234.40, 0.0, 0.0});
    Update(u"MMZDY.DB"_s, klic, {3}, {u"Dobirka"_s, u"NaUcet"_s, u"Zaloha"_s}, {15000.0, 15000.0, 3000.0});
    Update(u"MMZDY.DB"_s, klic, {1}, {u"Dobirka"_s, u"NaUcet"_s, u"Zaloha"_s}, {100.0, 200.0, 0.0});
    Update(u"MMZDY.DB"_s, klic, {2}, {u"Dobirka"_s, u"NaUcet"_s, u"Zaloha"_s}, {0.60, 0.0, 0.0});
    const QString wages = m_shared->requireTable(u"MMZDY.DB"_s);
    // Takes an SQL expression, selects the wages where it is above 0 and gives "amount|month.2008"
    // with two decimals, sorted like the output of Rows.
    const auto expected = [&](const QString& amount) {
        db::Statement st =
            m_shared->prepare(u"select "_s + amount + u", "_s + db::quoteIdentifier(u"Mesic"_s) + u" from "_s +
                              db::quoteIdentifier(wages) + u" where "_s + amount + u" > 0"_s);
        QStringList out;
        while (st.next())
            out << u"%1|%2.2008"_s.arg(st.value(0).toDouble(), 0, 'f', 2).arg(st.value(1).toInt());
        out.sort();
        return out;
    };
    const QString cash =
        u"("_s + db::quoteIdentifier(u"Dobirka"_s) + u" - "_s + db::quoteIdentifier(u"NaUcet"_s) + u")"_s;
    TReportRec* report = Prepare(4231);
    ASSERT_NE(report, nullptr);
    dataset::TDataSet* ds = report->Run().MainDataSet;
    // The dataset gives amounts as text with a decimal comma and no trailing zeros. Each is read
    // back as a number and written with two decimals, so "1234,4" becomes "1234.40" and matches
    // the text built from the query.
    QStringList got = Rows(ds, {u"Castka"_s, u"MzOb"_s});
    for (QString& r : got)
        r = u"%1|%2"_s.arg(r.section(u'|', 0, 0).replace(u',', u'.').toDouble(), 0, 'f', 2).arg(r.section(u'|', 1));
    EXPECT_EQ(got, expected(cash));
    // The columns are deliberately not in the order of value. The amount 0.60 rounds to one whole
    // crown and so needs one piece of 1, while 1234.40 loses its fraction and needs the pieces of
    // 1234.
    EXPECT_EQ(Rows(ds, {u"Castka"_s, u"p1000"_s, u"p200"_s, u"p20"_s, u"p10"_s, u"p2"_s, u"p5000"_s, u"p1"_s}),
              (QStringList{u"0,6|0|0|0|0|0|0|1"_s, u"1234,4|1|1|1|1|2|0|0"_s}));
    report->EndPrepare();

    report = Prepare(4230);
    ASSERT_NE(report, nullptr);
    // 3000 is paid as 2000 + 1000. The other wages have an advance of 0 and give no row.
    EXPECT_EQ(Rows(report->Run().MainDataSet, {u"MzOb"_s, u"Castka"_s, u"p2000"_s, u"p1000"_s}),
              (QStringList{u"3.2008|3000|1|1"_s}));
    report->EndPrepare();
}

// The employees' standing advances (4125) carry no period.
TEST_P(PayrollReports2, EmployeeAdvanceCoinBreakdown)
{
    AddDenominations();
    // All advances are set to 0 first, so that NOV1 is the only employee with an amount to break
    // down: 2500 = 2000 + 500.
    Update(u"MZAMEST.DB"_s, {}, {}, {u"Zaloha"_s}, {0.0});
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV1"_s}, {u"Zaloha"_s}, {2500.0});
    TReportRec* report = Prepare(4125);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(Rows(report->Run().MainDataSet, {u"MzOb"_s, u"Castka"_s, u"p2000"_s, u"p500"_s}),
              (QStringList{u"-|2500|1|1"_s}));  // no period
}

// Without denominations nothing is built and the user is told why.
TEST_P(PayrollReports2, EmptyDenominationsRegister)
{
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {4}, {u"Dobirka"_s, u"NaUcet"_s}, {1234.0, 0.0});
    // The wage has 1234 to pay in cash, so the refusal comes from the empty register and not from
    // a lack of rows.
    TReportRec* report = Prepare(4231, false);
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(m_boxes.texts.join(u'\n').contains(u"Číselník platidel je prázdný"_s))
        << m_boxes.texts.join(u'\n').toStdString();
}

// 4127: the employees in employment in March 2008 without a wage of it; the
// wages' employees are left out by the engine's own query.
TEST_P(PayrollReports2, EmployeesWithoutWage)
{
    const QStringList fields = {u"Prac"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"DatumNastupu"_s, u"DatumUkonceni"_s};
    // Every employee of the fixture gets an early start and no end, which puts them all in
    // employment in March. For them only the existence of a March wage decides.
    Update(u"MZAMEST.DB"_s, {}, {}, {u"DatumNastupu"_s, u"DatumUkonceni"_s}, {QDate(2007, 1, 1), QVariant()});
    // Each added employee stands for one edge of the employment rule: a start within the month
    // without an end, a start after it, an end on the last day before it, a start and end both
    // within it, and an end exactly on its first day.
    Insert(u"MZAMEST.DB"_s, fields, {u"NEW15"_s, u"Jan"_s, u"Nový"_s, QDate(2008, 3, 15), QVariant()});
    Insert(u"MZAMEST.DB"_s, fields, {u"APRIL"_s, u"Eva"_s, u"Dubnová"_s, QDate(2008, 4, 1), QVariant()});
    Insert(u"MZAMEST.DB"_s, fields, {u"LEFT"_s, u"Ota"_s, u"Odešlý"_s, QDate(2007, 1, 1), QDate(2008, 2, 29)});
    Insert(u"MZAMEST.DB"_s, fields, {u"SHORT"_s, u"Iva"_s, u"Krátká"_s, QDate(2008, 3, 15), QDate(2008, 3, 20)});
    Insert(u"MZAMEST.DB"_s, fields, {u"STAYS"_s, u"Petr"_s, u"Trvalý"_s, QDate(2007, 1, 1), QDate(2008, 3, 1)});

    // In employment by the rule, without a March wage by a query of its own.
    db::Statement st = m_shared->prepare(
        u"select "_s + db::quoteIdentifier(u"Prac"_s) + u" from "_s +
        db::quoteIdentifier(m_shared->requireTable(u"MZAMEST.DB"_s)) + u" z where not exists (select 1 from "_s +
        db::quoteIdentifier(m_shared->requireTable(u"MMZDY.DB"_s)) + u" w where w."_s + db::quoteIdentifier(u"Prac"_s) +
        u" = z."_s + db::quoteIdentifier(u"Prac"_s) + u" and w."_s + db::quoteIdentifier(u"Rok"_s) +
        u" = 2008 and w."_s + db::quoteIdentifier(u"Mesic"_s) + u" = 3)"_s);
    QStringList withoutWage;
    while (st.next())
        withoutWage << st.value(0).toString();
    QStringList expected;
    // The three employees outside the rule are left out by name instead of by calling
    // IsEmployedInPeriod, so a mistake in that routine cannot hide in the expected list. SHORT is
    // out although he worked in March, because he has an end date and was not employed on the 1st.
    for (const QString& p : withoutWage)
        if (p != u"APRIL"_s && p != u"LEFT"_s && p != u"SHORT"_s)
            expected << p + u"|2008|3"_s;
    expected.sort();
    // Makes sure the two borderline employees are really in the expected list; otherwise a report
    // without them could still match.
    ASSERT_TRUE(expected.contains(u"NEW15|2008|3"_s));
    ASSERT_TRUE(expected.contains(u"STAYS|2008|3"_s));

    TReportRec* report = Prepare(4127);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(Rows(report->Run().MainDataSet, {u"Prac"_s, u"Rok"_s, u"Mesic"_s}), expected);
    report->EndPrepare();

    // A cancelled period question has to refuse the report instead of running it for some default
    // month.
    m_periodAnswer = false;
    Prepare(4127, false);
}

// 4106 lists only employees with an insurer change; 4122 asks its dates.
TEST_P(PayrollReports2, EmployeeLists)
{
    // Every change date is set to null first, and then only NOV2 gets one. The date alone is
    // enough to be listed; no change code is set for that employee.
    Update(u"MZAMEST.DB"_s, {}, {}, {u"ZPKodZmeny"_s, u"ZPDatumZmeny"_s}, {QString(), QVariant()});
    Update(u"MZAMEST.DB"_s, {u"Prac"_s}, {u"NOV2"_s}, {u"ZPDatumZmeny"_s}, {QDate(2008, 3, 1)});
    TReportRec* report = Prepare(4106);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(Rows(report->Run().MainDataSet, {u"Prac"_s}), (QStringList{u"NOV2"_s}));
    report->EndPrepare();

    report = Prepare(4122);
    ASSERT_NE(report, nullptr);
    // The insurer change does not matter here: all employees of the fixture are listed.
    EXPECT_EQ(Rows(report->Run().MainDataSet, {u"Prac"_s}), (QStringList{u"NOV1"_s, u"NOV2"_s, u"O'BRIEN"_s}));
    EXPECT_TRUE(m_questions.asked.contains(u"Parametry pro Přihlášku zaměstnance k sociálnímu pojištění"_s));
}

// The listings of one query: the tax kinds always narrow the wages, the
// counts give one line per insurer and period, a second wage of a period
// is found; each checked against a query of its own.
TEST_P(PayrollReports2, WageListings)
{
    const QString wages = db::quoteIdentifier(m_shared->requireTable(u"MMZDY.DB"_s));
    // Runs a query and gives its rows in the form Rows produces, joined by "|" and sorted. A null
    // becomes an empty text here but "-" in Rows, so the compared columns must hold values.
    const auto column = [&](const QString& sql) {
        QStringList out;
        for (db::Statement st = m_shared->prepare(sql); st.next();) {
            QStringList row;
            for (int i = 0; i < st.columnCount(); ++i)
                row << st.value(i).toString();
            out << row.join(u'|');
        }
        out.sort();
        return out;
    };
    const QString q = u"\""_s;
    // All wages get kind Z and then wage 4 gets S, so both reports have something to list and each
    // must leave out the wages of the other.
    Update(u"MMZDY.DB"_s, {}, {}, {u"TypDan"_s}, {u"Z"_s});
    Update(u"MMZDY.DB"_s, {u"Klic"_s}, {4}, {u"TypDan"_s}, {u"S"_s});
    for (const QString& kind : {u"Z"_s, u"S"_s}) {
        TReportRec* report = Prepare(kind == u"Z"_s ? 4234 : 4235);
        ASSERT_NE(report, nullptr);
        const QStringList expected = column(u"select "_s + q + u"Klic"_s + q + u" from "_s + wages + u" where "_s + q +
                                            u"TypDan"_s + q + u" = '"_s + kind + u"'"_s);
        // An empty expectation would be met by a report that lists nothing, so the test insists on
        // at least one wage of each kind.
        EXPECT_FALSE(expected.isEmpty());
        EXPECT_EQ(Rows(report->Run().MainDataSet, {u"Klic"_s}), expected) << kind.toStdString();
        report->EndPrepare();
    }

    TReportRec* report = Prepare(4239);
    ASSERT_NE(report, nullptr);
    // The query groups by column position, so its first three columns have to stay the insurer,
    // year and month, in the order of the fields passed to Rows.
    EXPECT_EQ(Rows(report->Run().MainDataSet, {u"Pojistovna"_s, u"Rok"_s, u"Mesic"_s, u"PocetMezd"_s}),
              column(u"select "_s + q + u"Pojistovna"_s + q + u", "_s + q + u"Rok"_s + q + u", "_s + q + u"Mesic"_s +
                     q + u", count(*) from "_s + wages + u" group by 1, 2, 3"_s));
    report->EndPrepare();

    report = Prepare(4241);
    ASSERT_NE(report, nullptr);
    // No employee has two wages in one period yet, so the list must be empty. The wage added next
    // is the second one of NOV1 for March and produces the single row with the count 2.
    EXPECT_EQ(Rows(report->Run().MainDataSet, {u"Prac"_s}), QStringList());
    report->EndPrepare();
    AddWage(30, u"NOV1"_s, 2008, 3, 1000);
    report = Prepare(4241);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(Rows(report->Run().MainDataSet, {u"Rok"_s, u"Mesic"_s, u"Prac"_s, u"Pocet"_s}),
              (QStringList{u"2008|3|NOV1|2"_s}));
    report->EndPrepare();

    // The absences of every wage with the wage's fields, in each order.
    for (int type : {4222, 4223, 4224, 4225}) {
        report = Prepare(type);
        ASSERT_NE(report, nullptr);
        // Both sides are sorted, so for the four types this compares which absences are listed and
        // with which wage, not the order that tells the types apart.
        EXPECT_EQ(Rows(report->Run().MainDataSet, {u"KlicMzdy"_s, u"Rok"_s}),
                  column(u"select a."_s + q + u"KlicMzdy"_s + q + u", w."_s + q + u"Rok"_s + q + u" from "_s +
                         db::quoteIdentifier(m_shared->requireTable(u"MNEODPR.DB"_s)) + u" a join "_s + wages +
                         u" w on w."_s + q + u"Klic"_s + q + u" = a."_s + q + u"KlicMzdy"_s + q))
            << type;
        report->EndPrepare();
    }
}

// 4202: the sums and averages of each employee's wages (NOV1 with three).
TEST_P(PayrollReports2, WageAverages)
{
    AddWage(31, u"NOV1"_s, 2008, 4, 1000);
    // With one net wage for all, the expected net sum is simply 500 times the number of wages:
    // 1500 for the three wages of NOV1. The gross sum and average come from the query.
    Update(u"MMZDY.DB"_s, {}, {}, {u"CistaMzda"_s}, {500.0});
    TReportRec* report = Prepare(4202);
    ASSERT_NE(report, nullptr);
    const QString q = u"\""_s;
    QStringList expected;
    for (db::Statement st = m_shared->prepare(
             u"select "_s + q + u"Prac"_s + q + u", sum("_s + q + u"HrubaMzda"_s + q + u"), count(*) from "_s +
             db::quoteIdentifier(m_shared->requireTable(u"MMZDY.DB"_s)) + u" group by "_s + q + u"Prac"_s + q);
         st.next();)
        expected << u"%1|%2|%3|%4|%5"_s.arg(st.value(0).toString())
                        .arg(st.value(1).toDouble(), 0, 'f', 2)
                        .arg(st.value(1).toDouble() / st.value(2).toInt(), 0, 'f', 2)
                        .arg(500.0 * st.value(2).toInt(), 0, 'f', 2)
                        .arg(st.value(2).toInt());
    expected.sort();
    // Guards the setup: the average is a real test only if NOV1 has the third wage added above.
    ASSERT_TRUE(expected.filter(u"NOV1|"_s).join(QString()).endsWith(u"|3"_s)) << expected.join(u' ').toStdString();
    dataset::TDataSet* ds = report->Run().MainDataSet;
    ASSERT_NE(ds, nullptr);
    // The values are read as numbers and written with two decimals, the same way as the expected
    // ones, so the decimal comma of AsString plays no part.
    QStringList got;
    for (ds->First(); !ds->Eof(); ds->Next())
        got << u"%1|%2|%3|%4|%5"_s.arg(ds->FieldByName(u"Prac"_s)->AsString())
                   .arg(ds->FieldByName(u"HMCelk"_s)->AsFloat(), 0, 'f', 2)
                   .arg(ds->FieldByName(u"HMPrum"_s)->AsFloat(), 0, 'f', 2)
                   .arg(ds->FieldByName(u"CMCelk"_s)->AsFloat(), 0, 'f', 2)
                   .arg(ds->FieldByName(u"Pocet"_s)->AsInteger());
    got.sort();
    EXPECT_EQ(got, expected);
}

// 4219: every wage once with the sums of its compensation days and hours,
// supplement hours and absence days, found by a query of its own (0 for
// a wage without them); a stopped run is marked incomplete.
TEST_P(PayrollReports2, WorkedTime)
{
    const QStringList klic = {u"Klic"_s};
    // Compensation rows 7 and 8 both belong to wage 4, which makes its sums 2 + 1.5 = 3.5 days and
    // 16 + 12 = 28 hours. The hours worked are set alike for all wages and stand as the fixed
    // "20|160" in the expected lines.
    Update(u"MNAHR.DB"_s, klic, {7}, {u"Dny"_s, u"Hod"_s}, {2.0, 16.0});
    Insert(u"MNAHR.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Dny"_s, u"Hod"_s}, {8, 4, 1.5, 12.0});
    Insert(u"MPRIPL.DB"_s, {u"Klic"_s, u"KlicMzdy"_s, u"Hod"_s}, {1, 3, 7.25});
    Update(u"MNEODPR.DB"_s, klic, {1}, {u"Dny"_s}, {3.0});
    Update(u"MMZDY.DB"_s, {}, {}, {u"OdpracovaneD"_s, u"OdpracovaneH"_s}, {20.0, 160.0});
    const QString q = u"\""_s;
    // Builds a subquery that sums one field of one detail table for the wage of the outer query.
    // Separate subqueries are needed because joining several detail tables at once would repeat
    // rows and inflate the sums; coalesce turns a wage without rows into 0.
    const auto sum = [&](const QString& table, const QString& field) {
        return u"(select coalesce(sum("_s + q + field + q + u"), 0) from "_s +
               db::quoteIdentifier(m_shared->requireTable(table)) + u" d where d."_s + q + u"KlicMzdy"_s + q +
               u" = w."_s + q + u"Klic"_s + q + u")"_s;
    };
    QStringList expected;
    for (db::Statement st =
             m_shared->prepare(u"select "_s + q + u"Klic"_s + q + u", "_s + sum(u"MNAHR.DB"_s, u"Dny"_s) + u", "_s +
                               sum(u"MNAHR.DB"_s, u"Hod"_s) + u", "_s + sum(u"MPRIPL.DB"_s, u"Hod"_s) + u", "_s +
                               sum(u"MNEODPR.DB"_s, u"Dny"_s) + u" from "_s +
                               db::quoteIdentifier(m_shared->requireTable(u"MMZDY.DB"_s)) + u" w"_s);
         st.next();)
        expected << u"%1|%2|%3|%4|%5|20|160"_s.arg(st.value(0).toInt())
                        .arg(st.value(1).toDouble())
                        .arg(st.value(2).toDouble())
                        .arg(st.value(3).toDouble())
                        .arg(st.value(4).toDouble());
    expected.sort();
    // Checks that the data covers both ends: wage 1 has no detail rows at all, and wage 4 has two
    // in the same table.
    ASSERT_TRUE(expected.contains(u"1|0|0|0|0|20|160"_s)) << expected.join(u' ').toStdString();
    ASSERT_TRUE(expected.contains(u"4|3.5|28|0|0|20|160"_s)) << expected.join(u' ').toStdString();

    TReportRec* report = Prepare(4219);
    ASSERT_NE(report, nullptr);
    QStringList got = Rows(report->Run().MainDataSet,
                           {u"Klic"_s, u"NahrD"_s, u"NahrH"_s, u"PriplH"_s, u"NeodprD"_s, u"OdprD"_s, u"OdprH"_s});
    for (QString& r : got)
        r.replace(u',', u'.');
    EXPECT_EQ(got, expected);
    EXPECT_FALSE(report->Run().Incomplete);
    report->EndPrepare();

    // Stopped before the third wage: the two wages written, the report
    // marked incomplete.
    TDirectStepRunner runner;
    // Steps are counted from 0, so stopping before step 2 lets two wages through.
    runner.StopBeforeStep = 2;
    SetStepRunner(&runner);
    report = Prepare(4219);
    // The runner is a local object, so it is taken out right after the run and before any ASSERT
    // could leave the test early. The stopped report still counts as shown: Prepare is expected to
    // succeed, and only the flag and the message tell that data are missing.
    SetStepRunner(nullptr);
    ASSERT_NE(report, nullptr);
    EXPECT_TRUE(report->Run().Incomplete);
    EXPECT_TRUE(m_boxes.texts.contains(u"Byla přerušena příprava dat"_s));
    EXPECT_EQ(report->Run().MainDataSet->RecordCount(), 2);
}

// 4260: per employee and year the calendar days of the months with a wage,
// the excluded periods, the assessment base, the first and last month and
// the number of wages.
TEST_P(PayrollReports2, PensionYears)
{
    AddWage(20, u"NOV1"_s, 2007, 11, 15000);
    AddWage(21, u"NOV2"_s, 2007, 5, 14000);
    AddWage(22, u"NOV2"_s, 2007, 7, 14000);
    const QStringList klic = {u"Klic"_s};
    // Each tuple is the wage's key, its base and its excluded days. For NOV2 in 2007 the wages 21
    // and 22 add up to 14000 + 14000.5 = 28000.50 and 3 + 1 = 4 days.
    for (const auto& [k, zakl, vyloucene] :
         {std::tuple{1, 20000.0, 0.0}, std::tuple{3, 20000.0, 2.0}, std::tuple{2, 18000.0, 0.0},
          std::tuple{4, 18500.0, 0.0}, std::tuple{20, 15000.0, 0.0}, std::tuple{21, 14000.0, 3.0},
          std::tuple{22, 14000.5, 1.0}})
        Update(u"MMZDY.DB"_s, klic, {k}, {u"ZaklSP"_s, u"VylouceneDoby"_s}, {zakl, vyloucene});
    // June 2007 is in the calendar although nobody has a wage in it. It lies between the May and
    // July wages of NOV2, whose year must therefore give 31 + 31 = 62 days and not 92, even though
    // its first and last months are 5 and 7.
    for (const auto& [rok, mesic, dny] :
         {std::tuple{2008, 2, 29.0}, std::tuple{2008, 3, 31.0}, std::tuple{2007, 11, 30.0}, std::tuple{2007, 5, 31.0},
          std::tuple{2007, 7, 31.0}, std::tuple{2007, 6, 30.0}})
        Insert(u"MPLANKAL.DB"_s, {u"Rok"_s, u"Mesic"_s, u"KalDny"_s}, {rok, mesic, dny});

    TReportRec* report = Prepare(4260);
    ASSERT_NE(report, nullptr);
    dataset::TDataSet* ds = report->Run().MainDataSet;
    ASSERT_NE(ds, nullptr);
    // Not sorted on purpose, since the order of employees and years is part of the check.
    QStringList got;
    for (ds->First(); !ds->Eof(); ds->Next())
        got << u"%1|%2|%3|%4|%5|%6|%7|%8"_s.arg(ds->FieldByName(u"Prac"_s)->AsString())
                   .arg(ds->FieldByName(u"Rok"_s)->AsInteger())
                   .arg(ds->FieldByName(u"KalDny"_s)->AsFloat())
                   .arg(ds->FieldByName(u"VylouceneDoby"_s)->AsFloat())
                   .arg(ds->FieldByName(u"VymerZakl"_s)->AsFloat(), 0, 'f', 2)
                   .arg(ds->FieldByName(u"MesOd"_s)->AsInteger())
                   .arg(ds->FieldByName(u"MesDo"_s)->AsInteger())
                   .arg(ds->FieldByName(u"PocetMezd"_s)->AsInteger());
    // In the order of the employees and years; June 2007 had no wage.
    EXPECT_EQ(got, (QStringList{u"NOV1|2007|30|0|15000.00|11|11|1"_s, u"NOV1|2008|60|2|40000.00|2|3|2"_s,
                                u"NOV2|2007|62|4|28000.50|5|7|2"_s, u"NOV2|2008|60|0|36500.00|2|3|2"_s}));
}

// The listings order surnames the Czech way ("Ch" after "H", "Č" after
// "C"): the wages of a month by surname.
TEST_P(PayrollReports2, CzechOrder)
{
    const QStringList klic = {u"Klic"_s};
    // The same tax kind for all wages lets report 4234 list all four of them.
    Update(u"MMZDY.DB"_s, {}, {}, {u"TypDan"_s}, {u"Z"_s});
    for (const auto& [k, prijmeni] :
         {std::pair{1, u"Chalupa"_s}, std::pair{2, u"Hora"_s}, std::pair{3, u"Čermák"_s}, std::pair{4, u"Cibulka"_s}})
        Update(u"MMZDY.DB"_s, klic, {k}, {u"Prijmeni"_s}, {prijmeni});
    for (int type : {4234, 4219}) {
        TReportRec* report = Prepare(type);
        ASSERT_NE(report, nullptr);
        dataset::TDataSet* ds = report->Run().MainDataSet;
        ASSERT_NE(ds, nullptr);
        QStringList got;
        for (ds->First(); !ds->Eof(); ds->Next())
            got << ds->FieldByName(u"Prijmeni"_s)->AsString();
        // The period comes before the surname: wages 1 and 2 are of February, 3 and 4 of March,
        // which is why Hora stands before Cibulka. Comparing character codes would put Chalupa
        // before Hora, and ignoring the accent would put Čermák before Cibulka.
        EXPECT_EQ(got, (QStringList{u"Hora"_s, u"Chalupa"_s, u"Cibulka"_s, u"Čermák"_s})) << type;
        report->EndPrepare();
    }
}

// The employee reports order their texts the Czech way too: the insurer
// changes by surname, the children of an employee by name, the employee
// lists in the window's order of personal numbers.
TEST_P(PayrollReports2, EmployeeReportsCzechOrder)
{
    // Keeps the dataset's own order, unlike Rows, because the order is what this test checks.
    const auto texts = [](dataset::TDataSet* ds, const QString& field) {
        QStringList out;
        if (ds)
            for (ds->First(); !ds->Eof(); ds->Next())
                out << ds->FieldByName(field)->AsString();
        return out;
    };
    // Insurer, change code and date are the same for everyone, so only the surname can decide the
    // order.
    Update(u"MZAMEST.DB"_s, {}, {}, {u"Pojistovna"_s, u"ZPKodZmeny"_s, u"ZPDatumZmeny"_s},
           {u"111"_s, u"P"_s, QDate(2008, 3, 1)});
    const QStringList prac = {u"Prac"_s};
    for (const auto& [p, prijmeni] :
         {std::pair{u"NOV1"_s, u"Chalupa"_s}, std::pair{u"NOV2"_s, u"Hora"_s}, std::pair{u"O'BRIEN"_s, u"Čermák"_s}})
        Update(u"MZAMEST.DB"_s, prac, {p}, {u"Prijmeni"_s}, {prijmeni});
    TReportRec* report = Prepare(4106);
    ASSERT_NE(report, nullptr);
    // This is exactly the reverse of the order by personal number (NOV1, NOV2, O'BRIEN), and also
    // of the order by character codes.
    EXPECT_EQ(texts(report->Run().MainDataSet, u"Prijmeni"_s), (QStringList{u"Čermák"_s, u"Hora"_s, u"Chalupa"_s}));
    report->EndPrepare();

    // Every employee gets the same four children, so the result does not depend on which employee
    // the dataset stands at. Twelve rows are added but four are expected, because the dataset
    // holds the children of one employee at a time.
    for (const QString& p : {u"NOV1"_s, u"NOV2"_s, u"O'BRIEN"_s})
        for (const QString& jmeno : {u"Chrudoš"_s, u"Hynek"_s, u"Čeněk"_s, u"Cyril"_s})
            Insert(u"MDETI.DB"_s, {u"Prac"_s, u"Jmeno"_s}, {p, jmeno});
    report = Prepare(4104);
    ASSERT_NE(report, nullptr);
    EXPECT_EQ(texts(report->Run().MainDataSet, u"Jmeno"_s),
              (QStringList{u"Cyril"_s, u"Čeněk"_s, u"Hynek"_s, u"Chrudoš"_s}));
    report->EndPrepare();
}

// Tests written with TEST_P run only when their fixture is instantiated with parameters, which is
// done here. The plain TEST cases above need no database and run without it.
PELORN_DATA_BOTH_ENGINES(PayrollReports2);

}  // namespace
}  // namespace pelorn::payroll::test
