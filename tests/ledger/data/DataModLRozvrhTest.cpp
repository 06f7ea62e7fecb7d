/*
 * Checks how account balances are prepared: journal lines are summed by account into opening
 * balances and turnovers, joined to the chart and written to a work table. The fixture fills a
 * small company database by plain inserts, PrepareUcRozvrh builds the table in the separate work
 * database, and Read brings it back as a map by account. Amounts are compared for exact equality,
 * so a rounding error in the sums fails a test. The last two tests need no database: they check
 * the values worked out for one row, and the choice between the chart's stored values and a new
 * summing.
 */
#include "ledger/data/DataModLRozvrh.h"

#include "data/tables/MakeTables.h"
#include "data/DataTestSupport.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"
#include "platform/db/WorkDatabase.h"

#include <gtest/gtest.h>

#include <map>

namespace pelorn::ledger {
namespace {

using data::test::Engine;
using data::test::ProgramDataTest;

// Returns a reference into defs, so the list must outlive its use. Both callers hand the result to
// createTable within the same expression, which keeps a temporary list alive long enough. An
// unknown name throws, since there is no definition to refer to.
const db::TableDef& FindDef(const std::vector<db::TableDef>& defs, const QString& name)
{
    for (const db::TableDef& d : defs)
        if (d.name.compare(name, Qt::CaseInsensitive) == 0)
            return d;
    throw std::runtime_error("no such table");
}

// One journal line as AddJournal writes it: md goes to UcetMD and d to UcetD, and an invalid date
// is stored as null.
struct Line {
    const char* rada;
    const char* cislo;
    QDate datum;
    const char* druh;
    const char* md;
    const char* d;
    double celkem;
};

// The amounts default to zero, so most charts give just the first three values. The count of
// analytic accounts is stated by hand, as nothing here works it out from the rows.
struct ChartRow {
    const char* ucet;
    const char* typ;
    int pocetAU;
    double psmd = 0, psd = 0, obratMD = 0, obratD = 0;
};

// A company's shared part on the engine of the run holding only the chart
// of accounts and the journal, and the instance's work database.
class UcRozvrh : public ProgramDataTest {
protected:
    void SetUp() override
    {
        ProgramDataTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db::DatabaseOptions options = db::Database::defaultOptions();
        // The company database does not exist before the test, so opening it must be allowed to
        // create it. The option has to be set before open.
        options.create = true;
        m_company = std::make_unique<db::Database>(QStringLiteral("PelornLS"));
        m_company->setOptions(options);
        if (GetParam() == Engine::Postgres) {
            // The company gets a schema of its own beside the program's. The name is kept, because
            // TearDown drops a schema only when this is not empty.
            m_companySchema = m_schema + QStringLiteral("_firma");
            m_company->setServer(qEnvironmentVariable("PELORN_TEST_PG"), m_companySchema);
        } else {
            m_company->setPath(db::storageFile(db::StoragePart::CompanyShared, path(QStringLiteral("DATA/FIRMA"))));
        }
        m_company->open();
        m_company->createTable(FindDef(tables::TablesL(), QStringLiteral("Lrozvrh.DB")));
        m_company->createTable(FindDef(tables::TablesC(), QStringLiteral("Cdenik.DB")));
        m_work = std::make_unique<db::WorkDatabase>(path(QStringLiteral("WORK")));
    }

    void TearDown() override
    {
        // Both connections are closed before the schema is dropped, since a session still open on
        // it could hold the drop up. After a skipped SetUp the pointers are null and the schema
        // name is empty, so nothing happens here.
        m_work.reset();
        m_company.reset();
        if (!m_companySchema.isEmpty()) {
            // A new connection to another schema does the drop, as the company's own is closed by
            // now.
            db::Database admin;
            admin.setServer(qEnvironmentVariable("PELORN_TEST_PG"), QStringLiteral("public"));
            admin.open();
            admin.exec(QStringLiteral("drop schema if exists ") + db::quoteIdentifier(m_companySchema) +
                       QStringLiteral(" cascade"));
        }
        ProgramDataTest::TearDown();
    }

    void AddChart(const std::vector<ChartRow>& rows)
    {
        for (const ChartRow& r : rows) {
            const QString ucet = QString::fromUtf8(r.ucet);
            m_company->exec(db::SqlBuilder::insert(
                QStringLiteral("Lrozvrh"),
                {QStringLiteral("Ucet"), QStringLiteral("SU"), QStringLiteral("AU"), QStringLiteral("Nazev"),
                 QStringLiteral("TypUctu"), QStringLiteral("PSMD"), QStringLiteral("PSD"), QStringLiteral("ObratMD"),
                 QStringLiteral("ObratD"), QStringLiteral("PocetAU")},
                {ucet, ucet.left(3), ucet.mid(3), QStringLiteral("Účet ") + ucet, QString::fromUtf8(r.typ), r.psmd,
                 r.psd, r.obratMD, r.obratD, r.pocetAU}));
        }
    }

    void AddJournal(const std::vector<Line>& lines)
    {
        // Klic is 0 on every line, so the running number is what sets apart lines that agree in
        // the rest. It starts again at 1 with each call.
        int poradi = 0;
        for (const Line& l : lines) {
            m_company->exec(
                db::SqlBuilder::insert(QStringLiteral("Cdenik"),
                                       {QStringLiteral("DoklRada"), QStringLiteral("DoklCislo"), QStringLiteral("Klic"),
                                        QStringLiteral("Poradi"), QStringLiteral("KdyUcPripad"), QStringLiteral("Druh"),
                                        QStringLiteral("UcetMD"), QStringLiteral("UcetD"), QStringLiteral("Celkem")},
                                       {QString::fromUtf8(l.rada), QString::fromUtf8(l.cislo), 0, ++poradi,
                                        l.datum.isValid() ? QVariant(l.datum) : QVariant(), QString::fromUtf8(l.druh),
                                        QString::fromUtf8(l.md), QString::fromUtf8(l.d), l.celkem}));
        }
    }

    struct Row {
        QString typ;
        double psmd, psd, obratMD, obratD;
        double zustatek, ps, obrat;
        int sign;
        QString prevStr, nazevTypu, trida, caTyp;
        bool lzeUctovat;
    };
    // Copies the values out, so the table is closed again before the next preparation. A repeated
    // account would overwrite the earlier one, which is why the first test also compares the
    // number of rows.
    std::map<QString, Row> Read(const QString& table)
    {
        std::map<QString, Row> rows;
        std::unique_ptr<dataset::TTable> t = OpenUcRozvrhTable(m_work->database(), table);
        for (t->First(); !t->Eof(); t->Next()) {
            auto f = [&](const char* n) { return t->FieldByName(QLatin1String(n)); };
            rows[f("Ucet")->AsString()] =
                Row{f("TypUctu")->AsString(),   f("PSMD")->AsFloat(),          f("PSD")->AsFloat(),
                    f("ObratMD")->AsFloat(),    f("ObratD")->AsFloat(),        f("CaZustatek")->AsFloat(),
                    f("CaPS")->AsFloat(),       f("CaObrat")->AsFloat(),       f("CaSign")->AsInteger(),
                    f("CaPrevStr")->AsString(), f("CaNazevTypu")->AsString(),  f("CaTrida")->AsString(),
                    f("CaTyp")->AsString(),     f("CaLzeUctovat")->AsBoolean()};
        }
        return rows;
    }

    std::unique_ptr<db::Database> m_company;
    std::unique_ptr<db::WorkDatabase> m_work;
    QString m_companySchema;
};

// 211 has two analytic accounts and so becomes a sum row. 395 is of type R, which is settled as
// assets or liabilities only from its amounts.
const std::vector<ChartRow> kChart = {
    {"211", "A", 2}, {"211001", "A", 0}, {"211002", "A", 0}, {"311", "A", 0},
    {"395", "R", 0}, {"501", "N", 0},    {"601", "V", 0},    {"701", "Z", 0},
};

// Opening lines by kind and by date, turnovers within the period, later
// lines left out; analytic accounts summed into their synthetic row; amounts
// that binary doubles cannot hold add up exactly.
const std::vector<Line> kJournal = {
    {"PS", "1", QDate(2008, 1, 1), "PS", "211001", "701", 1000.10},
    {"PS", "2", QDate(2008, 3, 5), "PS", "701", "395", 50.00},     // opening kind inside the period
    {"B", "1", QDate(2007, 12, 31), "", "211002", "311", 200.20},  // before the period: opening
    {"B", "2", QDate(2008, 2, 1), "", "501", "211001", 0.10},
    {"B", "3", QDate(2008, 2, 2), "", "501", "211001", 0.20},
    {"B", "4", QDate(2008, 2, 3), "", "501", "211002", 0.30},
    {"ID", "1", QDate(2008, 3, 31), "", "311", "601", 1234.56},
    {"ID", "2", QDate(2008, 4, 1), "", "311", "601", 999.99},  // after the period: left out
    {"ID", "3", QDate(2008, 3, 15), "", "395", "601", 100.01},
    {"ID", "4", QDate(), "", "311", "211", 5.00},  // undated: day 0, before every start
};

TEST_P(UcRozvrh, OpeningBalancesAndTurnoversEqualTheJournalSums)
{
    AddChart(kChart);
    AddJournal(kJournal);
    TPrepareUcRozvrhParams p;
    // Both ends belong to the period: the line of 31 March counts as turnover and the one of 1
    // April is left out. Lines of kind PS are opening lines whatever their day, even that of 5
    // March.
    p.DatumOd = QDate(2008, 1, 1);
    p.DatumDo = QDate(2008, 3, 31);
    p.DruhPS = QStringLiteral("PS");
    const QString table = PrepareUcRozvrh(*m_company, m_work->database(), p);
    EXPECT_EQ(table, QStringLiteral("WROZVRH"));
    std::map<QString, Row> r = Read(table);
    ASSERT_EQ(r.size(), kChart.size());

    struct Expect {
        const char* ucet;
        double psmd, psd, obratMD, obratD;
    };
    // For 211 the debit opening is 1000.10 + 200.20 = 1200.30 and the credit turnover 0.10 + 0.20
    // + 0.30 = 0.60. For 601 the credit turnover is 1234.56 + 100.01 = 1334.57, without the 999.99
    // from April.
    const Expect expected[] = {
        {"211", 1200.30, 5.00, 0.00, 0.60},  // 211001 + 211002 + the undated line on 211 itself
        {"211001", 1000.10, 0.00, 0.00, 0.30}, {"211002", 200.20, 0.00, 0.00, 0.30},
        {"311", 5.00, 200.20, 1234.56, 0.00},  {"395", 0.00, 50.00, 100.01, 0.00},
        {"501", 0.00, 0.00, 0.60, 0.00},       {"601", 0.00, 0.00, 0.00, 1334.57},
        {"701", 50.00, 1000.10, 0.00, 0.00},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.ucet);
        const Row& row = r.at(QString::fromUtf8(e.ucet));
        // Compared exactly on purpose: adding 0.10 and 0.20 as doubles gives slightly more than
        // 0.30, so plain double sums would fail here.
        EXPECT_EQ(row.psmd, e.psmd);
        EXPECT_EQ(row.psd, e.psd);
        EXPECT_EQ(row.obratMD, e.obratMD);
        EXPECT_EQ(row.obratD, e.obratD);
    }
    // "R" with the debit side larger becomes assets; sums and signs follow.
    EXPECT_EQ(r.at(QStringLiteral("395")).typ, QStringLiteral("A"));
    EXPECT_EQ(r.at(QStringLiteral("395")).caTyp, QStringLiteral("A"));
    // The opening is 0 - 50.00 = -50.00, negative because the account counts as assets. With the
    // turnover of 100.01 the balance is 50.01.
    EXPECT_EQ(r.at(QStringLiteral("395")).ps, -50.00);
    EXPECT_EQ(r.at(QStringLiteral("395")).zustatek, 50.01);
    // Revenue grows on the credit side, so the sign -1 turns its credit turnover into a positive
    // 1334.57.
    EXPECT_EQ(r.at(QStringLiteral("601")).sign, -1);
    EXPECT_EQ(r.at(QStringLiteral("601")).obrat, 1334.57);
    EXPECT_EQ(r.at(QStringLiteral("601")).prevStr, QStringLiteral("D"));
    EXPECT_EQ(r.at(QStringLiteral("601")).nazevTypu, QStringLiteral("Výnosy"));
    EXPECT_EQ(r.at(QStringLiteral("501")).nazevTypu, QStringLiteral("Náklady"));
    EXPECT_EQ(r.at(QStringLiteral("211")).trida, QStringLiteral("2"));
    // An account that has analytic accounts takes no bookings itself; they belong on 211001 or
    // 211002.
    EXPECT_FALSE(r.at(QStringLiteral("211")).lzeUctovat);
    EXPECT_TRUE(r.at(QStringLiteral("211001")).lzeUctovat);
}

// Only the lines passing the journal filter count, whether the filter
// becomes SQL or is judged line by line; a bad filter is refused.
TEST_P(UcRozvrh, JournalFilterLimitsTheLinesSummed)
{
    AddChart(kChart);
    AddJournal(kJournal);
    TPrepareUcRozvrhParams p;
    p.DatumOd = QDate(2008, 1, 1);
    p.DatumDo = QDate(2008, 3, 31);
    p.DruhPS = QStringLiteral("PS");
    // The second filter compares two fields of a line. No B line has the same account on both
    // sides, so both filters pass the same lines and must give the same sums.
    for (const QString& filter :
         {QStringLiteral("DoklRada = 'B'"), QStringLiteral("DoklRada = 'B' and UcetMD <> UcetD")}) {
        SCOPED_TRACE(filter.toStdString());
        p.JournalFilter = filter;
        std::map<QString, Row> r = Read(PrepareUcRozvrh(*m_company, m_work->database(), p));
        // Of the opening lines just the 200.20 on 211002 is from series B; the 1000.10 from series
        // PS is gone.
        EXPECT_EQ(r.at(QStringLiteral("211")).psmd, 200.20);
        EXPECT_EQ(r.at(QStringLiteral("211")).obratD, 0.60);
        EXPECT_EQ(r.at(QStringLiteral("311")).psd, 200.20);
        EXPECT_EQ(r.at(QStringLiteral("311")).obratMD, 0.00);
        EXPECT_EQ(r.at(QStringLiteral("701")).psd, 0.00);
    }
    // A comparison without its right side. It must end in an error and not be taken as no filter
    // at all.
    p.JournalFilter = QStringLiteral("DoklRada = ");
    try {
        PrepareUcRozvrh(*m_company, m_work->database(), p);
        ADD_FAILURE() << "a malformed filter was accepted";
    } catch (const dataset::EDatabaseError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Chybný výraz filtru"))) << e.message().toStdString();
    }
}

// Without bounds every line is a turnover (opening lines only by kind); the
// stored values of the chart are copied as they are when asked to.
TEST_P(UcRozvrh, OpenPeriodAndCurrentValues)
{
    AddChart({{"311", "A", 0, 10.10, 0.20, 30.30, 0.40}, {"601", "V", 0}});
    AddJournal({{"ID", "1", QDate(2008, 3, 31), "", "311", "601", 7.77}, {"ID", "2", QDate(), "", "311", "601", 1.11}});
    // The defaults set no bounds, no opening kind and no filter.
    TPrepareUcRozvrhParams p;
    std::map<QString, Row> r = Read(PrepareUcRozvrh(*m_company, m_work->database(), p));
    // The chart stores 10.10 here, but the amounts come from the journal, which has no opening
    // line.
    EXPECT_EQ(r.at(QStringLiteral("311")).psmd, 0.0);
    // 7.77 + 1.11 = 8.88. Without a start of the period the undated line is a turnover too.
    EXPECT_EQ(r.at(QStringLiteral("311")).obratMD, 8.88);

    p.UseCurrentValues = true;
    const QString second = PrepareUcRozvrh(*m_company, m_work->database(), p);
    EXPECT_EQ(second, QStringLiteral("WROZVRH1"));  // the first one is still there
    r = Read(second);
    EXPECT_EQ(r.at(QStringLiteral("311")).psmd, 10.10);
    EXPECT_EQ(r.at(QStringLiteral("311")).obratD, 0.40);
    // 10.10 - 0.20 + 30.30 - 0.40 = 39.80, all of it from the stored values.
    EXPECT_EQ(r.at(QStringLiteral("311")).zustatek, 39.80);
    // The journal has 8.88 on the credit side of 601, so a zero shows that its lines were not
    // added to the copied values.
    EXPECT_EQ(r.at(QStringLiteral("601")).obratD, 0.0);
}

// Stopping from the progress leaves no work table behind.
TEST_P(UcRozvrh, StoppedPreparationLeavesNothing)
{
    AddChart(kChart);
    AddJournal(kJournal);
    for (int stopAt : {0, 1, 2}) {
        SCOPED_TRACE(stopAt);
        const QString table =
            PrepareUcRozvrh(*m_company, m_work->database(), {}, [stopAt](int step, int) { return step < stopAt; });
        // A stop is told by an empty name and not by an exception, so callers must check the name
        // before they open the table.
        EXPECT_TRUE(table.isEmpty());
        EXPECT_TRUE(m_work->database().tableNames().isEmpty());
    }
}

PELORN_DATA_BOTH_ENGINES(UcRozvrh);

TEST(UcRozvrhCalc, RowValuesFromTheAmounts)
{
    struct Case {
        const char* typ;
        TUcRozvrhAmounts a;
        const char* typOut;
        int sign;
        std::int64_t ps, obrat, zustatek;
        const char* prev;
        const char* nazev;
    };
    // The amounts are whole numbers in the order PSMD, PSD, ObratMD, ObratD. For A, 100 - 40 = 60,
    // 10 - 5 = 5 and together 65. For P the sign turns 0 - 100 into 100 and 10 - 30 into 20. R
    // compares the full sides: 50 against 50 gives A, and 50 against 51 gives P.
    const Case cases[] = {
        {"A", {100, 40, 10, 5}, "A", 1, 60, 5, 65, "M", "Aktiva"},
        {"P", {0, 100, 10, 30}, "P", -1, 100, 20, 120, "D", "Pasiva"},
        {"R", {50, 50, 0, 0}, "A", 1, 0, 0, 0, "M", "Aktiva"},  // equal sides: assets
        {"R", {50, 50, 0, 1}, "P", -1, 0, 1, 1, "D", "Pasiva"},
        {"N", {0, 0, 700, 100}, "N", 1, 0, 600, 600, "M", "Náklady"},
        {"V", {0, 0, 100, 700}, "V", -1, 0, 600, 600, "D", "Výnosy"},
        {"Z", {5, 0, 0, 0}, "Z", 1, 5, 0, 5, "M", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typ);
        const TUcRozvrhCalc r = CalcUcRozvrhRow(QStringLiteral("311001"), QString::fromUtf8(c.typ), 0, c.a);
        EXPECT_EQ(r.TypUctu, QString::fromUtf8(c.typOut));
        EXPECT_EQ(r.CaSign, c.sign);
        EXPECT_EQ(r.CaPS, c.ps);
        EXPECT_EQ(r.CaObrat, c.obrat);
        EXPECT_EQ(r.CaZustatek, c.zustatek);
        // The two side totals carry no sign, whatever the type of the account.
        EXPECT_EQ(r.CaZustatekMD, c.a.PSMD + c.a.ObratMD);
        EXPECT_EQ(r.CaZustatekD, c.a.PSD + c.a.ObratD);
        EXPECT_EQ(r.CaPrevStr, QString::fromUtf8(c.prev));
        EXPECT_EQ(r.CaNazevTypu, QString::fromUtf8(c.nazev));
        // The class is the first digit of the account number.
        EXPECT_EQ(r.CaTrida, QStringLiteral("3"));
    }
    // The same account with a different count of analytic accounts: none allows booking on it, two
    // forbid it.
    EXPECT_TRUE(CalcUcRozvrhRow(QStringLiteral("311"), QStringLiteral("A"), 0, {}).CaLzeUctovat);
    EXPECT_FALSE(CalcUcRozvrhRow(QStringLiteral("311"), QStringLiteral("A"), 2, {}).CaLzeUctovat);
}

TEST(UcRozvrhCalc, CurrentValuesOnlyForTheMonitoredPeriodWithoutFilter)
{
    const QDate od(2008, 1, 1), dd(2008, 12, 31);
    struct Case {
        QDate od, dd;
        const char* filter;
        QDate sOd, sDo;
        bool expected;
    };
    // The bounds asked for must equal the monitored ones exactly, and two missing dates count as
    // equal. A shorter period, an open start against a set one, or a filter needs a new summing,
    // since the stored values cover the whole monitored period and all its lines.
    const Case cases[] = {
        {od, dd, "", od, dd, true},
        {od, dd, "Druh = 'PS'", od, dd, false},
        {od, QDate(2008, 6, 30), "", od, dd, false},
        {QDate(), QDate(), "", QDate(), QDate(), true},  // no monitored period, no bounds
        {od, QDate(), "", od, QDate(), true},
        {QDate(), dd, "", od, dd, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CanUseCurrentUcRozvrhValues(c.od, c.dd, QString::fromUtf8(c.filter), c.sOd, c.sDo), c.expected);
}

}  // namespace
}  // namespace pelorn::ledger
