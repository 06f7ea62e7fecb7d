#include "reports/data/ledger/QRepStatements.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FFileUtils.h"
#include "ledger/data/QLStartingData.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepPrint.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "reports/data/ledger/QRepLedgerCommon.h"
#include "reports/data/ledger/QRepLedgerReports.h"
#include "reports/engine/QqrExpr.h"
#include "reports/engine/QqrHooks.h"
#include "reports/engine/QqrModel.h"
#include "reports/engine/QqrXml.h"
#include "reports/forms/QqrOutput.h"
#include "tests/data/DataTestSupport.h"
#include "tests/reports/data/ledger/LedgerReportsTestSupport.h"
#include "tests/reports/engine/EngineTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

using namespace pelorn;
using namespace pelorn::reports;
using namespace pelorn::reports::ledger;
using namespace Qt::Literals::StringLiterals;

namespace {

// --- the choice of the statement and the merge of the asset lines ----------------

TEST(StatementSources, EachTypeNamesItsStatementAndRows)
{
    const QDate in2007(2007, 12, 31), in2008(2008, 12, 31), today(2011, 5, 1);
    using enum TStatementRows;
    struct Case {
        int type;
        const char* source;
        QDate datumDo;
        const char* id;
        TStatementRows rows;
        bool balanceSheet, skipZero;
    };
    const Case cases[] = {
        {10300, "AlgoritmyRozvahaZ2", in2008, "RZ2", All, true, false},
        {10300, "algoritmyrozvahap", in2008, "RP", All, true, false},
        {10303, "AlgoritmyRozvahaZ3", in2008, "RP3", Abridged, true, true},
        {10303, "AlgoritmyRozvahaPUNP3", in2008, "NR3", All, true, true},
        {10305, "AlgoritmyRozvahaP3", in2008, "RP4", All, true, true},
        {10307, "AlgoritmyRozvahaP3", in2007, "RP5", All, true, true},
        {10307, "AlgoritmyRozvahaZ3", in2008, "RP8", Abridged, true, true},
        {10307, "AlgoritmyRozvahaP3", QDate(), "RP8", All, true, true},
        {10307, "AlgoritmyRozvahaPUNP4", in2008, "NR5", All, true, true},
        {10301, "KRoz2", in2008, "KR2", All, false, false},
        {10301, "FinAnZ", in2008, "FAZ", All, false, false},
        {10302, "VykazZSDZ3", in2008, "VP3", AbridgedNonZero, false, false},
        {10302, "PrehZVK3", in2008, "ZK3", NonZero, false, false},
        {10302, "PrehZVK4", in2008, "", All, false, false},
        {10304, "VykazZSUPUNP4", in2008, "NV4", NonZero, false, false},
        {10306, "VykazZSDP3", in2008, "VP5", NonZero, false, false},
        {10306, "VykazZSUZ3", in2008, "VU5", AbridgedNonZero, false, false},
        {10306, "PDPPO3", in2008, "DP5", All, false, false},
        {10306, "CashFlow3", in2008, "CF5", All, false, false},
        {10301, "AlgoritmyRozvahaP", in2008, "", All, false, false},
        {10307, "Neznamy", in2008, "", All, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.source);
        const TStatementSource s = StatementSourceOf(c.type, QString::fromLatin1(c.source), c.datumDo, today);
        EXPECT_EQ(s.VykazId, QString::fromLatin1(c.id));
        EXPECT_EQ(s.Rows, c.rows);
        EXPECT_EQ(s.BalanceSheet, c.balanceSheet);
        EXPECT_EQ(s.SkipZeroLines, c.skipZero);
    }
    // Without an end of the period the current year decides.
    EXPECT_EQ(BalanceSheetIdForYear(QDate(), QDate(2007, 6, 1)), u"RP5"_s);
    EXPECT_EQ(BalanceSheetIdForYear(QDate(2008, 1, 1), QDate(2007, 6, 1)), u"RP8"_s);
}

TStatementRow Row(int radek, const char* spec, double hodnota, double minula)
{
    TStatementRow r;
    r.VykazId = u"RP8"_s;
    r.Radek = radek;
    r.Spec = QString::fromLatin1(spec);
    r.Text = u"Řádek %1%2"_s.arg(radek).arg(r.Spec);
    r.Hodnota = hodnota;
    r.MinulaHodnota = minula;
    return r;
}

TEST(BalanceSheetMerge, PairsBecomeOneLineAndZeroLinesGoWhenAsked)
{
    const std::vector<TStatementRow> rows = {
        Row(1, "B", 1000.10, 900.00),
        Row(1, "K", -200.05, -100.00),  // a pair
        Row(2, "B", 0, 0),
        Row(2, "K", 0, 0),      // a pair of zeros
        Row(3, "K", -5.00, 0),  // an adjustment alone
        Row(4, "", 0, 0),       // an ordinary zero line
        Row(5, "", 300.00, 0),  // an ordinary line
    };
    struct Line {
        int radek;
        const char* spec;
        double brutto, korekce, hodnota, minula;
        const char* trideni;
    };
    const std::vector<Line> all = {
        {1, "K", 1000.10, -200.05, 0, 800.00, "0"},
        {2, "K", 0, 0, 0, 0, "0"},
        {3, "K", 0, -5.00, 0, 0, "0"},
        {4, "", 0, 0, 0, 0, "1"},
        {5, "", 0, 0, 300.00, 0, "1"},
    };
    for (const bool skipZero : {false, true}) {
        SCOPED_TRACE(skipZero ? "non-zero lines" : "every line");
        std::vector<Line> expected;
        for (const Line& l : all)
            if (!skipZero || l.brutto != 0 || l.korekce != 0 || l.hodnota != 0 || l.minula != 0)
                expected.push_back(l);
        const std::vector<TBalanceSheetLine> lines = MergeBalanceSheetRows(rows, skipZero);
        ASSERT_EQ(lines.size(), expected.size());
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const Line& e = expected[i];
            const TBalanceSheetLine& l = lines[i];
            EXPECT_EQ(l.Row.Radek, e.radek);
            EXPECT_EQ(l.Row.Spec, QString::fromLatin1(e.spec));
            EXPECT_EQ(l.Row.Text, u"Řádek %1%2"_s.arg(e.radek).arg(QString::fromLatin1(e.spec)));
            EXPECT_DOUBLE_EQ(l.Brutto, e.brutto);
            EXPECT_DOUBLE_EQ(l.Korekce, e.korekce);
            EXPECT_DOUBLE_EQ(l.Row.Hodnota, e.hodnota);
            EXPECT_DOUBLE_EQ(l.Row.MinulaHodnota, e.minula);
            EXPECT_EQ(l.Trideni, QString::fromLatin1(e.trideni));
        }
    }
}

// --- the reports over a company ----------------------------------------------------------

// The account-state dialog: Storno, or OK on the period asked.
class AccountStateDialog : public TAccountStatePrompt {
public:
    QString Prepare(db::Database& company, db::Database& work, pelorn::ledger::TPrepareUcRozvrhParams& params) override
    {
        ++asked;
        return cancel ? QString() : pelorn::ledger::PrepareUcRozvrh(company, work, params);
    }
    bool cancel = false;
    int asked = 0;
};

// A company of entrepreneurs with the shipped chart and statements, and a
// year 2008 whose journal is known to the crown:
// - opening balances (kind "PS"): cash 211 10 000, bank 221 50 000, a
//   machine 022 120 000 with its depreciation 082 30 000, capital 411
//   100 000, a supplier 321 50 000 (each against 701, which nets to 0);
// - sales 604 20 000 with VAT 343 3 800 to 311; goods 504 12 000 with VAT
//   2 280 from 321; depreciation 551 1 500; wages 521 8 000 to 331; a bank
//   fee 518 1 234.56; the customer pays 10 000 to the bank;
// - a sale of 2009 that no statement of 2008 sees.
// At 31.12.2008: assets gross 202 565.44, adjustments -31 500, net
// 171 065.44 = liabilities; the result is a loss of 2 734.56; VAT 343 is a
// liability of 1 520.
class StatementReports : public pelorn::reports::ledger::test::LedgerReportsTest {
protected:
    void SetUp() override
    {
        LedgerReportsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The shipped chart and statements of entrepreneurs in place of the
        // fixture's chart, and a journal of its own.
        for (const char* table : {"CDENIK.DB", "CDENIKZO.DB"})
            m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(QString::fromLatin1(table)), {}));
        for (const pelorn::ledger::TStartingTable& t : pelorn::ledger::StartingData(u"P"_s, 2008)) {
            if (t.tableName.compare(u"Lrozvrh.DB"_s, Qt::CaseInsensitive) != 0 &&
                t.tableName.compare(u"LAlgorit.DB"_s, Qt::CaseInsensitive) != 0)
                continue;
            const QString stored = m_shared->requireTable(t.tableName);
            m_shared->exec(db::SqlBuilder::remove(stored, {}));
            for (const pelorn::ledger::TStartingRow& row : t.rows)
                m_shared->exec(db::SqlBuilder::insert(stored, row.fields, row.values));
        }
        Journal();
        SetReportQuestions(&m_answer);
        SetAccountStatePrompt(&m_dialog);
        // The shipped statements, as the program lays them into its reports
        // root: the statements and the current ones among the overviews.
        const QDir from(QStringLiteral(PELORN_SHIPPED_REPORTS));
        for (const QString& shipped :
             {u"Ucetnictvi/Vykazy"_s, u"Ucetnictvi/Prehledy/Rozvaha"_s, u"Ucetnictvi/Prehledy/Vysledovka"_s})
            ASSERT_GT(CopyDirTree(from.filePath(shipped), QDir(m_reports.path()).filePath(shipped)), 0);
        TReportGroup* prehledy = m_group->AddSubgroup(u"Prehledy"_s, u"Přehledy"_s, u"PRVN"_s);
        m_shipped = {m_group->AddSubgroup(u"Vykazy"_s, u"Výkazy"_s, u"PRVN"_s),
                     prehledy->AddSubgroup(u"Rozvaha"_s, u"Rozvaha"_s, QString()),
                     prehledy->AddSubgroup(u"Vysledovka"_s, u"Výsledovka"_s, QString())};
        int n = 0;
        for (const auto& [type, source] : std::vector<std::pair<int, const char*>>{{10307, "AlgoritmyRozvahaP3"},
                                                                                   {10307, "AlgoritmyRozvahaZ3"},
                                                                                   {10306, "VykazZSDP3"},
                                                                                   {10306, "VykazZSDZ3"},
                                                                                   {10301, "VykazZSP"}}) {
            ++n;
            const QString file = u"%1OS@Výkaz %2.txt"_s.arg(n, 5, 10, QLatin1Char('0')).arg(n);
            ASSERT_NE(AddReport(file, u"[Nastaveni]\r\nTyp=%1\r\n[Data]\r\nZdroj=%2\r\n"_s.arg(type)
                                          .arg(QString::fromLatin1(source))
                                          .toUtf8()),
                      nullptr);
            m_files[QString::fromLatin1(source)] = file;
        }
    }
    void TearDown() override
    {
        for (TReportGroup* g : m_shipped)
            for (const auto& r : g->Reports())
                if (r->Preparing())
                    r->EndPrepare();
        SetReportQuestions(nullptr);
        LedgerReportsTest::TearDown();
    }

    void Journal()
    {
        const QDate open(2008, 1, 1);
        const struct {
            QDate date;
            const char *druh, *md, *d;
            double celkem;
        } lines[] = {
            {open, "PS", "211", "701", 10000},          {open, "PS", "221", "701", 50000},
            {open, "PS", "022", "701", 120000},         {open, "PS", "701", "082", 30000},
            {open, "PS", "701", "411", 100000},         {open, "PS", "701", "321", 50000},
            {{2008, 3, 15}, "FV", "311", "604", 20000}, {{2008, 3, 15}, "FV", "311", "343", 3800},
            {{2008, 3, 20}, "FP", "504", "321", 12000}, {{2008, 3, 20}, "FP", "343", "321", 2280},
            {{2008, 3, 31}, "ID", "551", "082", 1500},  {{2008, 4, 10}, "BV", "221", "311", 10000},
            {{2008, 4, 30}, "ID", "521", "331", 8000},  {{2008, 6, 30}, "BV", "518", "221", 1234.56},
            {{2009, 1, 5}, "FV", "211", "604", 999},
        };
        int cislo = 0;
        for (const auto& l : lines)
            AddLine(QString::fromLatin1(l.druh), QString::number(++cislo), 1, l.date, QString::fromLatin1(l.druh),
                    QString::fromLatin1(l.md), QString::fromLatin1(l.d), l.celkem);
    }

    // Runs the report of that data source for 2008; the main dataset or null.
    dataset::TDataSet* Run(const char* source, const QDate& from = {2008, 1, 1}, const QDate& to = {2008, 12, 31})
    {
        return RunReport(m_group->FindReport(m_files.at(QString::fromLatin1(source))), from, to);
    }
    dataset::TDataSet* RunReport(TReportRec* report, const QDate& from = {2008, 1, 1}, const QDate& to = {2008, 12, 31})
    {
        m_report = report;
        EXPECT_NE(m_report, nullptr);
        if (!m_report)
            return nullptr;
        if (m_report->Preparing())
            m_report->EndPrepare();
        return LedgerReportsTest::Run(m_report, skAll, from, to);
    }

    struct Printed {
        QString spec, trideni;
        double brutto = 0, korekce = 0, hodnota = 0, minula = 0;
        bool tisk = false;
    };
    // The printed lines by their line number, in the order printed.
    static std::vector<std::pair<int, Printed>> Lines(dataset::TDataSet& ds)
    {
        std::vector<std::pair<int, Printed>> lines;
        const bool balanceSheet = ds.FindField(u"Trideni"_s) != nullptr;
        for (ds.First(); !ds.Eof(); ds.Next()) {
            Printed p;
            p.spec = ds.FieldByName(u"Spec"_s)->AsString();
            p.hodnota = ds.FieldByName(u"Hodnota"_s)->AsFloat();
            p.minula = ds.FieldByName(u"MinulaHodnota"_s)->AsFloat();
            if (balanceSheet) {
                p.trideni = ds.FieldByName(u"Trideni"_s)->AsString();
                p.brutto = ds.FieldByName(u"Brutto"_s)->AsFloat();
                p.korekce = ds.FieldByName(u"Korekce"_s)->AsFloat();
            } else {
                p.tisk = ds.FieldByName(u"Tisk"_s)->AsBoolean();
            }
            lines.emplace_back(ds.FieldByName(u"Radek"_s)->AsInteger(), p);
        }
        return lines;
    }
    static std::map<int, Printed> ByLine(const std::vector<std::pair<int, Printed>>& lines)
    {
        return {lines.begin(), lines.end()};
    }
    // The lines of a statement the shipped data mark for the abridged extent.
    std::set<int> AbridgedLines(const QString& vykazId)
    {
        std::set<int> lines;
        db::SqlBuilder q;
        q.raw(u"select "_s).ident(u"Radek"_s).raw(u" from "_s).ident(m_shared->requireTable(u"LALGORIT.DB"_s));
        q.raw(u" where "_s).ident(u"VykazId"_s).raw(u" = "_s).value(vykazId);
        q.raw(u" and "_s).ident(u"Tisk"_s).raw(u" = "_s).value(true);
        db::Statement st = m_shared->prepare(q);
        while (st.next())
            lines.insert(st.integer(0));
        return lines;
    }
    double Stored(const char* vykazId, int radek, const char* spec)
    {
        db::SqlBuilder q;
        q.raw(u"select "_s).ident(u"Hodnota"_s).raw(u" from "_s).ident(m_shared->requireTable(u"LALGORIT.DB"_s));
        q.raw(u" where "_s).ident(u"VykazId"_s).raw(u" = "_s).value(QString::fromLatin1(vykazId));
        q.raw(u" and "_s).ident(u"Radek"_s).raw(u" = "_s).value(radek);
        if (*spec)
            q.raw(u" and "_s).ident(u"Spec"_s).raw(u" = "_s).value(QString::fromLatin1(spec));
        return m_shared->scalar(q).toDouble();
    }

    std::vector<TReportGroup*> m_shipped;
    TReportRec* m_report = nullptr;
    std::map<QString, QString> m_files;
    test::ThousandsAnswer m_answer;
    AccountStateDialog m_dialog;
};

// The balance sheet and the profit and loss account of 2008 agree with
// each other and with the books, in crowns and in whole thousands.
TEST_P(StatementReports, BalanceSheetAndProfitAndLossAgreeInCrownsAndThousands)
{
    struct Case {
        bool thousands;
        double aktivaBrutto, aktivaKorekce, aktivaMinula, pasiva, vysledek, penize, banka, dph, stroj, odpisy;
    };
    const Case cases[] = {
        {false, 202565.44, -31500.00, 150000.00, 171065.44, -2734.56, 10000.00, 58765.44, 1520.00, 120000.00,
         -31500.00},
        // Every line rounded to thousands, the totals adding the rounded lines.
        {true, 203, -32, 150, 171, -3, 10, 59, 2, 120, -32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.thousands ? "thousands" : "crowns");
        m_answer.thousands = c.thousands;
        dataset::TDataSet* ds = Run("AlgoritmyRozvahaP3");
        ASSERT_NE(ds, nullptr);
        const auto lines = Lines(*ds);
        const auto line = ByLine(lines);
        // The merged asset lines first, then the others, each by line.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.front().second.trideni, u"0"_s);
        EXPECT_EQ(lines.back().second.trideni, u"1"_s);
        for (std::size_t i = 1; i < lines.size(); ++i)
            EXPECT_TRUE(
                lines[i - 1].second.trideni < lines[i].second.trideni ||
                (lines[i - 1].second.trideni == lines[i].second.trideni && lines[i - 1].first < lines[i].first));
        ASSERT_TRUE(line.contains(1) && line.contains(67) && line.contains(84));
        EXPECT_DOUBLE_EQ(line.at(1).brutto, c.aktivaBrutto);
        EXPECT_DOUBLE_EQ(line.at(1).korekce, c.aktivaKorekce);
        EXPECT_DOUBLE_EQ(line.at(1).hodnota, 0);
        EXPECT_DOUBLE_EQ(line.at(1).minula, c.aktivaMinula);
        // AKTIVA CELKEM (net) equals PASIVA CELKEM, now and at the start.
        EXPECT_DOUBLE_EQ(line.at(1).brutto + line.at(1).korekce, line.at(67).hodnota);
        EXPECT_DOUBLE_EQ(line.at(67).hodnota, c.pasiva);
        EXPECT_DOUBLE_EQ(line.at(67).minula, c.aktivaMinula);
        EXPECT_DOUBLE_EQ(line.at(84).hodnota, c.vysledek);
        EXPECT_DOUBLE_EQ(line.at(59).brutto, c.penize);
        EXPECT_DOUBLE_EQ(line.at(60).brutto, c.banka);
        EXPECT_DOUBLE_EQ(line.at(109).hodnota, c.dph);
        EXPECT_DOUBLE_EQ(line.at(16).brutto, c.stroj);
        EXPECT_DOUBLE_EQ(line.at(16).korekce, c.odpisy);
        // Lines without any amount are left out (B.I.1.).
        EXPECT_FALSE(line.contains(5));
        const auto& captions = m_report->Run().LabelCaptions;
        EXPECT_EQ(captions, (std::vector<std::pair<QString, QString>>{
                                {u"Jednotky"_s, c.thousands ? u"v celých tisících Kč"_s : u"v Kč"_s},
                                {u"KeDni"_s, u"ke dni 31.12.2008"_s}}));
        // The values are stored for the algorithms window.
        EXPECT_DOUBLE_EQ(Stored("RP8", 67, ""), c.pasiva);
        EXPECT_DOUBLE_EQ(Stored("RP8", 1, "B"), c.aktivaBrutto);

        // The profit and loss account's result is the balance sheet's.
        ds = Run("VykazZSDP3");
        ASSERT_NE(ds, nullptr);
        const auto vzz = ByLine(Lines(*ds));
        ASSERT_TRUE(vzz.contains(60));
        EXPECT_DOUBLE_EQ(vzz.at(60).hodnota, c.vysledek);
        EXPECT_DOUBLE_EQ(vzz.at(1).hodnota, c.thousands ? 20 : 20000.00);
        // Only lines with a value: nothing was sold of own production.
        EXPECT_FALSE(vzz.contains(5));
    }
    EXPECT_EQ(m_answer.asked.size(), 4);
    EXPECT_EQ(m_answer.asked.front(), u"Přepočet výkazů/Hodnoty výkazů vypočítat v tisících?"_s);
}

// Every account of the shipped chart lands in the statements exactly once:
// with a movement on each balance-sheet account against a cycle of the
// result accounts (classes 5 and 6), debits and credits alternating and no two amounts
// alike, the balance sheet still balances and its result is that of the
// profit and loss account.
TEST_P(StatementReports, EveryAccountOfTheChartLandsOnceInTheStatements)
{
    m_shared->exec(db::SqlBuilder::remove(m_shared->requireTable(u"CDENIK.DB"_s), {}));
    QStringList balance, result;
    db::SqlBuilder q;
    q.raw(u"select "_s).ident(u"Ucet"_s).raw(u" from "_s).ident(m_shared->requireTable(u"LROZVRH.DB"_s));
    db::Statement st = m_shared->prepare(q);
    while (st.next()) {
        const QString ucet = st.text(0).trimmed();
        if (ucet.at(0) <= u'4')
            balance << ucet;
        else if (ucet.at(0) <= u'6')
            result << ucet;
    }
    ASSERT_GT(balance.size(), 100);
    ASSERT_GT(result.size(), 50);
    const qsizetype lines = std::max(balance.size(), result.size());
    for (qsizetype i = 0; i < lines; ++i) {
        const QString account = balance.at(i % balance.size());
        const QString counter = result.at(i % result.size());
        const double amount = 100.0 + double(i) * 1.37;
        const bool debit = i % 2 == 0;
        AddLine(u"ID"_s, QString::number(i + 1), 1, {2008, 5, 1}, u"ID"_s, debit ? account : counter,
                debit ? counter : account, amount);
    }
    dataset::TDataSet* ds = Run("AlgoritmyRozvahaP3");
    ASSERT_NE(ds, nullptr);
    const auto rozvaha = ByLine(Lines(*ds));
    ASSERT_TRUE(rozvaha.contains(1) && rozvaha.contains(67) && rozvaha.contains(84));
    EXPECT_NEAR(rozvaha.at(1).brutto + rozvaha.at(1).korekce, rozvaha.at(67).hodnota, 0.001);
    EXPECT_NE(rozvaha.at(84).hodnota, 0);
    ds = Run("VykazZSDP3");
    ASSERT_NE(ds, nullptr);
    const auto vzz = ByLine(Lines(*ds));
    ASSERT_TRUE(vzz.contains(60));
    EXPECT_NEAR(vzz.at(60).hodnota, rozvaha.at(84).hodnota, 0.001);
}

// The abridged extents print only the lines the layout marks for them.
TEST_P(StatementReports, AbridgedStatementsPrintTheirLinesOnly)
{
    for (const auto& [source, id] : {std::pair{"AlgoritmyRozvahaZ3", u"RP8"_s}, std::pair{"VykazZSDZ3", u"VP5"_s}}) {
        SCOPED_TRACE(source);
        dataset::TDataSet* ds = Run(source);
        ASSERT_NE(ds, nullptr);
        const std::set<int> abridged = AbridgedLines(id);
        const auto lines = ByLine(Lines(*ds));
        EXPECT_FALSE(lines.empty());
        for (const auto& [radek, p] : lines)
            EXPECT_TRUE(abridged.contains(radek)) << radek;
        // The totals and the lines of a letter or a numeral are there, their items not.
        if (id == u"RP8"_s) {
            EXPECT_TRUE(lines.contains(1));
            EXPECT_TRUE(lines.contains(58));   // C.IV.
            EXPECT_FALSE(lines.contains(59));  // C.IV.1.
        } else {
            EXPECT_TRUE(lines.contains(60));
            EXPECT_TRUE(lines.contains(8));    // B.
            EXPECT_FALSE(lines.contains(10));  // B.2.
        }
    }
}

// A statement the company has no algorithm of prints nothing and says why;
// so does a cancelled account-state dialog, quietly, and a computation that
// fails, with the engine's message; the stored values stay.
TEST_P(StatementReports, MissingAlgorithmCancelledPeriodAndFailedComputationPrintNothing)
{
    // The year 2007 takes the balance sheet of 2005, which is not shipped.
    m_boxes.texts.clear();
    EXPECT_EQ(Run("AlgoritmyRozvahaP3", {2007, 1, 1}, {2007, 12, 31}), nullptr);
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_TRUE(m_boxes.texts.front().contains(u"RP5"_s)) << m_boxes.texts.front().toStdString();
    // The statements of 2001 are not shipped either.
    m_boxes.texts.clear();
    EXPECT_EQ(Run("VykazZSP"), nullptr);
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_EQ(m_dialog.asked, 0);

    m_dialog.cancel = true;
    m_boxes.texts.clear();
    EXPECT_EQ(Run("AlgoritmyRozvahaP3"), nullptr);
    EXPECT_EQ(m_dialog.asked, 1);
    EXPECT_TRUE(m_boxes.texts.isEmpty());
    EXPECT_DOUBLE_EQ(Stored("RP8", 67, ""), 0);

    // A formula that does not parse stops the computation with the
    // engine's message; nothing prints and nothing is stored.
    m_dialog.cancel = false;
    m_shared->exec(
        db::SqlBuilder::update(m_shared->requireTable(u"LALGORIT.DB"_s), {u"Vzorec"_s}, {u"u211+"_s},
                               db::SqlBuilder::equals({u"VykazId"_s, u"Radek"_s, u"Spec"_s}, {u"RP8"_s, 59, u"B"_s})));
    EXPECT_EQ(Run("AlgoritmyRozvahaP3"), nullptr);
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_TRUE(m_boxes.texts.front().contains(u"Výkaz RP8, řádek 59B"_s)) << m_boxes.texts.front().toStdString();
    EXPECT_DOUBLE_EQ(Stored("RP8", 67, ""), 0);
}

// The run's copies of the statement are dropped when the run ends.
TEST_P(StatementReports, TheRunsWorkTablesGoWithIt)
{
    ASSERT_NE(Run("AlgoritmyRozvahaP3"), nullptr);
    const std::vector<TRunWorkTable> tables = m_report->Run().WorkTables;
    EXPECT_GE(tables.size(), 3u);  // the account states, the copy, the printed lines
    for (const TRunWorkTable& t : tables)
        EXPECT_TRUE(t.Database->tableExists(t.Name)) << t.Name.toStdString();
    m_report->EndPrepare();
    for (const TRunWorkTable& t : tables)
        EXPECT_FALSE(t.Database->tableExists(t.Name)) << t.Name.toStdString();
}

// Every shipped report of the current statements (of the statements and of
// the overviews of the balance sheet and the results) runs on the company
// (the older layouts, which the shipped data do not hold, run in
// ShippedLedgerReports on rows of their own), and its template
// names only datasets and fields its routine gives, and the labels the
// routine fills.
TEST_P(StatementReports, ShippedReportsBindToTheirRoutines)
{
    const QRegularExpression reference(u"\\b([A-Za-z]\\w*)\\.([A-Za-z]\\w*)"_s);
    std::vector<TReportRec*> reports;
    for (TReportGroup* g : m_shipped)
        for (const auto& r : g->Reports())
            if (r->GetTypeNumber() >= 10306 && r->GetTypeNumber() <= 10307)
                reports.push_back(r.get());
    std::set<QString> sources;
    for (TReportRec* r : reports) {
        SCOPED_TRACE(r->FileName().toStdString());
        dataset::TDataSet* ds = RunReport(r);
        ASSERT_NE(ds, nullptr);
        const TExIniFile ini(r->FullFileName());
        const QString predloha = ini.ReadString(u"Nastaveni"_s, u"Predloha"_s, QString());
        sources.insert(ini.ReadString(u"Data"_s, u"Zdroj"_s, QString()));
        qr::TQrReport t =
            qr::LoadTemplateFile(QDir(QFileInfo(r->FullFileName()).path()).filePath(u"Predlohy/"_s + predloha));
        EXPECT_EQ(t.DataSet, ds->Name());
        for (const qr::TQrBand& band : t.Bands)
            for (const qr::TQrComponent& c : band.Components) {
                if (!c.Field.isEmpty()) {
                    EXPECT_EQ(c.DataSet, ds->Name()) << c.Name.toStdString();
                    EXPECT_NE(ds->FindField(c.Field), nullptr) << c.Field.toStdString();
                }
                for (const auto& m : reference.globalMatch(c.Expression)) {
                    if (m.captured(1) == ds->Name()) {
                        EXPECT_NE(ds->FindField(m.captured(2)), nullptr) << c.Expression.toStdString();
                    }
                }
            }
        for (const auto& [label, caption] : m_report->Run().LabelCaptions)
            EXPECT_NE(t.FindComponent(label, qr::TQrComponentType::Label), nullptr) << label.toStdString();
        m_report->EndPrepare();
    }
    EXPECT_EQ(sources,
              (std::set<QString>{u"AlgoritmyRozvahaP3"_s, u"AlgoritmyRozvahaZ3"_s, u"VykazZSDP3"_s, u"VykazZSDZ3"_s}));
}

// The shipped balance sheet from the manager's run to a PDF file: the
// official head, the merged asset lines and the liabilities, in Czech
// notation.
class StatementReportsPrinted : public StatementReports {
protected:
    void SetUp() override
    {
        // The text measures of the page layout need the application's fonts.
        qr::test::Measurer();
        StatementReports::SetUp();
    }
};

TEST_P(StatementReportsPrinted, ShippedBalanceSheetPrintsToPdf)
{
    data::TBoFirma firma(nullptr);
    test::PreparePrintedHead(firma);
    qr::TQrReportOutput output;
    SetReportOutput(&output);
    QTemporaryDir out;
    qr::TQrPrinterTarget file;
    file.OutputFile = QDir(out.path()).filePath(u"rozvaha.pdf"_s);
    output.Target = &file;
    TReportRec* r = m_shipped.front()->FindReport(u"00100OS@P@Rozvaha v plném rozsahu.txt"_s);
    ASSERT_NE(r, nullptr);
    TPrepareRequest rq;
    rq.DateFrom = QDate(2008, 1, 1);
    rq.DateTo = QDate(2008, 12, 31);
    rq.FromActive = rq.ToActive = true;
    const bool printed = RunManagedReport(*r, false, rq, QString(), 1, true);
    SetReportOutput(nullptr);
    data::SetCurrentFirma(nullptr);
    SetTemplateHooks({});
    ASSERT_TRUE(printed);
    const auto tool = [](const QString& program, const QStringList& args, int* exitCode = nullptr) {
        QProcess p;
        p.start(program, args);
        EXPECT_TRUE(p.waitForFinished(60000));
        if (exitCode)
            *exitCode = p.exitCode();
        return QString::fromUtf8(p.readAllStandardOutput());
    };
    QString text = tool(u"pdftotext"_s, {u"-layout"_s, file.OutputFile, u"-"_s});
    text.replace(QChar(0x00A0), u' ');
    for (const QString& expected :
         {u"Rozvaha v plném rozsahu"_s, u"Stavby Říčany s.r.o."_s, u"IČO: 12345678"_s, u"ke dni 31.12.2008"_s,
          u"v Kč"_s, u"Strana 1"_s, u"AKTIVA CELKEM"_s, u"202 565,44"_s, u"-31 500,00"_s, u"171 065,44"_s,
          u"150 000,00"_s, u"PASIVA CELKEM"_s, u"-2 734,56"_s, u"Stát - daňové závazky a dotace"_s, u"1 520,00"_s})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
    EXPECT_FALSE(text.contains(qr::ErrorMark())) << text.toStdString();
    int exitCode = -1;
    tool(u"qpdf"_s, {u"--check"_s, file.OutputFile}, &exitCode);
    EXPECT_EQ(exitCode, 0);
}

}  // namespace

PELORN_DATA_BOTH_ENGINES(StatementReports);
PELORN_DATA_BOTH_ENGINES(StatementReportsPrinted);
