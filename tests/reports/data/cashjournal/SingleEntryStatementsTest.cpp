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

    // Cash, bank, receivables and payables with their payments and fixed
    // assets around the year 2008; the opening-balance kind is "PS".
    void StatementFixture()
    {
        SetFirma({u"DruhPS"_s}, {u"PS"_s});
        for (const auto& [rada, mena] : {std::pair{"PO", ""}, {"PE", "EUR"}, {"BA", ""}, {"ID", ""}})
            Insert(u"LDOKLADY.DB"_s, {u"Rada"_s, u"Mena"_s}, {QString::fromLatin1(rada), QString::fromLatin1(mena)});
        struct Payment {
            const char* Table;
            const char* Rada;
            int Cislo;
            QDate Kdy;
            const char* Smer;
            double Castka, CastkaVlastni;
            const char* Druh;
            const char* PaidRada;
            int PaidCislo;  // 0: pays nothing
        };
        const Payment payments[] = {
            {"CPOKL.DB", "PO", 1, {2007, 12, 31}, "P", 1000, 1000, "PS", "", 0},
            // Opening balances dated on the start, one of them an expense.
            {"CPOKL.DB", "PO", 2, {2008, 1, 1}, "P", 500, 500, "PS", "", 0},
            {"CPOKL.DB", "PO", 3, {2008, 1, 1}, "V", 200, 200, "PS", "", 0},
            {"CPOKL.DB", "PO", 4, {2007, 6, 1}, "V", 100, 100, "", "", 0},
            // FV1 paid partly before the start and partly within the year.
            {"CPOKL.DB", "PO", 5, {2008, 3, 10}, "P", 300, 300, "", "FV", 1},
            {"CPOKL.DB", "PO", 6, {2007, 11, 15}, "P", 400, 400, "", "FV", 1},
            {"CPOKL.DB", "PO", 7, {2009, 2, 1}, "P", 50, 50, "", "", 0},
            // A euro cash series pays the crown receivable FV2 and the euro payable FE1.
            {"CPOKL.DB", "PE", 1, {2008, 4, 1}, "P", 10, 250, "", "FV", 2},
            {"CPOKL.DB", "PE", 2, {2008, 7, 1}, "V", 40, 1000, "", "FE", 1},
            {"CBANKAP.DB", "BA", 1, {2008, 2, 1}, "P", 1000, 1000, "", "FV", 3},
            {"CBANKAP.DB", "BA", 2, {2008, 2, 1}, "V", 600, 600, "", "FP", 1},
            {"CBANKAP.DB", "BA", 3, {2007, 12, 31}, "P", 2000, 2000, "PS", "", 0},
            // An internal document: its Castka is the own amount paid.
            {"CINTDOKL.DB", "ID", 1, {2008, 5, 1}, "P", 100, 0, "", "FV", 4},
        };
        Insert(u"CBANKA.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"KdyVystaveno"_s},
               {u"BA"_s, u"1"_s, QDate(2008, 2, 1)});
        for (const Payment& p : payments) {
            const bool bank = QString::fromLatin1(p.Table) == u"CBANKAP.DB"_s;
            QStringList fields = {u"DoklRada"_s,      u"DoklCislo"_s, u"KdyUcPripad"_s, u"SmerPlatby"_s, u"Castka"_s,
                                  u"CastkaVlastni"_s, u"Druh"_s,      u"DoklSRada"_s,   u"DoklSCislo"_s};
            QVariantList values = {QString::fromLatin1(p.Rada),
                                   bank ? u"1"_s : QString::number(p.Cislo),
                                   p.Kdy,
                                   QString::fromLatin1(p.Smer),
                                   p.Castka,
                                   p.CastkaVlastni,
                                   QString::fromLatin1(p.Druh),
                                   QString::fromLatin1(p.PaidRada),
                                   p.PaidCislo ? QString::number(p.PaidCislo) : QString()};
            if (bank) {
                fields << u"Klic"_s;
                values << p.Cislo;
            }
            Insert(QString::fromLatin1(p.Table), fields, values);
        }
        struct Document {
            const char* Rada;
            int Cislo;
            QDate Kdy;
            const char* Smer;
            const char* Mena;
            double Celkem, CelkemVlastni, UhrazenoDrive;
            bool UhrazenoVse, Stornovano;
        };
        const Document documents[] = {
            {"FV", 1, {2007, 10, 1}, "P", "", 1000, 1000, 0, false, false},
            {"FV", 2, {2008, 3, 1}, "P", "", 500, 500, 0, false, false},
            {"FV", 3, {2007, 12, 1}, "P", "", 1000, 1000, 0, false, false},
            {"FV", 4, {2008, 4, 15}, "P", "", 300, 300, 0, false, false},
            {"FV", 5, {2007, 9, 1}, "P", "", 800, 800, 0, true, false},
            {"FV", 6, {2007, 9, 1}, "P", "", 700, 700, 0, false, true},
            {"FV", 7, {2009, 1, 10}, "P", "", 900, 900, 0, false, false},
            // Paid in part before the books began.
            {"FV", 8, {2007, 5, 1}, "P", "", 1000, 1000, 400, false, false},
            {"FP", 1, {2007, 12, 20}, "V", "", 1000, 1000, 0, false, false},
            {"FE", 1, {2008, 6, 1}, "V", "EUR", 100, 2500, 0, false, false},
        };
        for (const Document& d : documents)
            Insert(u"CPZ.DB"_s,
                   {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"TypDokladu"_s, u"KdyUcPripad"_s, u"SmerPlatby"_s,
                    u"Mena"_s, u"Celkem"_s, u"CelkemVlastni"_s, u"Zalohy"_s, u"ZalohyVlastni"_s, u"UhrazenoDrive"_s,
                    u"UhrazenoDriveVlastni"_s, u"UhrazenoVse"_s, u"Stornovano"_s},
                   {QString::fromLatin1(d.Rada), QString::number(d.Cislo),
                    QString::fromLatin1(d.Rada) + QString::number(d.Cislo), u"F"_s, d.Kdy, QString::fromLatin1(d.Smer),
                    QString::fromLatin1(d.Mena), d.Celkem, d.CelkemVlastni, 0.0, 0.0, d.UhrazenoDrive, d.UhrazenoDrive,
                    d.UhrazenoVse, d.Stornovano});
        struct Asset {
            const char* InvCislo;
            const char* Typ;
            QDate Zarazeni;
            double Cena;
        };
        const Asset assets[] = {{"A1", "H", {2006, 1, 1}, 100000},
                                {"A2", "H", {2008, 5, 1}, 50000},
                                {"B1", "N", {2007, 1, 1}, 60000},
                                {"C1", "D", {2007, 1, 1}, 9999}};
        for (const Asset& a : assets)
            Insert(u"JMAJETEK.DB"_s, {u"InvCislo"_s, u"Typ"_s, u"DatumZarazeni"_s, u"DanovaVstupniCena"_s},
                   {QString::fromLatin1(a.InvCislo), QString::fromLatin1(a.Typ), a.Zarazeni, a.Cena});
        const std::tuple<const char*, int, QDate, double, bool> improvements[] = {{"A1", 1, {2007, 6, 1}, 20000, true},
                                                                                  {"A1", 2, {2008, 6, 1}, 5000, true},
                                                                                  {"A1", 3, {2008, 7, 1}, 3000, false},
                                                                                  {"C1", 1, {2007, 6, 1}, 1000, true}};
        for (const auto& [inv, klic, datum, castka, zahrnout] : improvements)
            Insert(u"JTECHZHOD.DB"_s, {u"InvCislo"_s, u"Klic"_s, u"Datum"_s, u"Castka"_s, u"ZahrnoutDoCeny"_s},
                   {QString::fromLatin1(inv), klic, datum, castka, zahrnout});
        const std::tuple<const char*, QDate, double> depreciation[] = {{"A1", {2007, 12, 31}, 30000},
                                                                       {"A1", {2008, 12, 31}, 25000},
                                                                       {"A2", {2008, 12, 31}, 10000},
                                                                       {"B1", {2007, 12, 31}, 20000},
                                                                       {"B1", {2008, 12, 31}, 20000}};
        for (const auto& [inv, datum, castka] : depreciation)
            Insert(u"JDANODPISY.DB"_s, {u"InvCislo"_s, u"Datum"_s, u"Castka"_s},
                   {QString::fromLatin1(inv), datum, castka});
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
