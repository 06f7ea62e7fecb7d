#include "data/QBoFirma.h"
#include "foundation/FExIniFiles.h"
#include "platform/dataset/TDataSet.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepPrint.h"
#include "reports/data/QRepQuestions.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepSeed.h"
#include "reports/engine/QqrExpr.h"
#include "reports/engine/QqrHooks.h"
#include "reports/engine/QqrModel.h"
#include "reports/engine/QqrXml.h"
#include "reports/forms/QqrOutput.h"
#include "reports/functions/QRepFunctions.h"
#include "tests/data/DataTestSupport.h"
#include "tests/reports/data/ledger/LedgerReportsTestSupport.h"
#include "tests/reports/engine/EngineTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace pelorn;
using namespace pelorn::reports;
using namespace pelorn::reports::ledger;
using namespace Qt::Literals::StringLiterals;

namespace {

// The ledger's report types: the journals, the ledger and the balances,
// the open items, the chart with balances and the statements.
bool IsLedgerReportType(int type)
{
    return (type >= 2430 && type <= 2439) || (type >= 10200 && type <= 10205) || (type >= 10300 && type <= 10307) ||
           type == 10400 || type == 10401;
}

// Every shipped description file of the ledger's groups, laid into the
// reports root by the seeding, runs on the fixture (March 2008) through the
// reports manager's run to a PDF file with its own template. The
// statements print small rows the test writes for each statement id the
// shipped reports ask for.
class ShippedLedgerReports : public pelorn::reports::ledger::test::LedgerReportsTest {
protected:
    void SetUp() override
    {
        // The text measures of the page layout need the application's fonts.
        qr::test::Measurer();
        LedgerReportsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_GT(SeedShippedReports(QStringLiteral(PELORN_SHIPPED_REPORTS), m_reports.path()).added, 0);
        m_tree = BuildStandardReportGroups(m_reports.path());
        m_tree->Reload(TReportCompany::Of(u'P'));
        Statements();
        SetReportQuestions(&m_answer);
    }
    void TearDown() override
    {
        if (m_tree)
            EndRuns(*m_tree);
        m_tree.reset();
        SetReportQuestions(nullptr);
        LedgerReportsTest::TearDown();
    }
    static void EndRuns(TReportGroup& g)
    {
        for (const auto& r : g.Reports())
            if (r->Preparing())
                r->EndPrepare();
        for (const auto& s : g.Subgroups())
            EndRuns(*s);
    }
    static void Collect(TReportGroup& g, std::vector<TReportRec*>& out)
    {
        for (const auto& r : g.Reports())
            if (IsLedgerReportType(r->GetTypeNumber()))
                out.push_back(r.get());
        for (const auto& s : g.Subgroups())
            Collect(*s, out);
    }

    // A balance sheet of three asset lines (gross and adjustment) and the
    // liabilities, and a profit and loss account of two lines and the
    // result, under every id the shipped statements ask for.
    void Statements()
    {
        const QString table = m_shared->requireTable(u"LALGORIT.DB"_s);
        const QStringList fields = {u"VykazId"_s,  u"Radek"_s, u"Spec"_s,  u"Tisk"_s,
                                    u"Oznaceni"_s, u"Text"_s,  u"Vzorec"_s};
        struct Row {
            int radek;
            const char *spec, *oznaceni, *text, *vzorec;
        };
        const Row balance[] = {
            {1, "B", "", "AKTIVA CELKEM", "R2B+R3B"},
            {1, "K", "", "AKTIVA CELKEM", "R2K+R3K"},
            {2, "B", "C.II.", "Pohledávky z obchodních vztahů", "u311"},
            {2, "K", "C.II.", "Pohledávky z obchodních vztahů", "0"},
            {3, "B", "C.IV.", "Peníze", "u211"},
            {3, "K", "C.IV.", "Peníze", "0"},
            {4, "", "", "PASIVA CELKEM", "R5"},
            {5, "", "A.I.", "Základní kapitál", "-u411"},
        };
        const Row result[] = {
            {1, "", "II.", "Výkony", "-o602"},
            {2, "", "B.", "Výkonová spotřeba", "o501"},
            {3, "", "**", "Výsledek hospodaření za účetní období", "R1-R2"},
        };
        for (const char* id : {"RP2", "RP3", "RP4", "RP8"})
            for (const Row& r : balance)
                m_shared->exec(db::SqlBuilder::insert(
                    table, fields,
                    {QString::fromLatin1(id), r.radek, QString::fromLatin1(r.spec), true, QString::fromUtf8(r.oznaceni),
                     QString::fromUtf8(r.text), QString::fromLatin1(r.vzorec)}));
        for (const char* id : {"VP2", "VP3", "VP4", "VP5"})
            for (const Row& r : result)
                m_shared->exec(db::SqlBuilder::insert(
                    table, fields,
                    {QString::fromLatin1(id), r.radek, QString::fromLatin1(r.spec), true, QString::fromUtf8(r.oznaceni),
                     QString::fromUtf8(r.text), QString::fromLatin1(r.vzorec)}));
    }

    // Every dataset and field the template names is one of the run's
    // datasets and its column.
    static void CheckBinding(TReportRec& r, const qr::TQrReport& t)
    {
        std::map<QString, dataset::TDataSet*> sets;
        for (const auto& ds : r.Run().PreparedDataSets)
            sets[ds->Name()] = ds.get();
        const auto field = [&sets](const QString& set, const QString& name, const QString& where) {
            const auto it = sets.find(set);
            if (it == sets.end()) {
                ADD_FAILURE() << where.toStdString() << ": no dataset " << set.toStdString();
                return;
            }
            EXPECT_NE(it->second->FindField(name), nullptr)
                << where.toStdString() << ": " << set.toStdString() << "." << name.toStdString();
        };
        EXPECT_TRUE(sets.contains(t.DataSet)) << t.DataSet.toStdString();
        static const QRegularExpression reference(u"\\b([A-Za-z]\\w*)\\.([A-Za-z]\\w*)"_s);
        for (const qr::TQrBand& band : t.Bands) {
            if (!band.DataSet.isEmpty())
                EXPECT_TRUE(sets.contains(band.DataSet)) << band.Name.toStdString();
            for (const QString& e : {band.Expression, band.PrintCondition})
                for (const auto& m : reference.globalMatch(e))
                    field(m.captured(1), m.captured(2), band.Name);
            for (const qr::TQrComponent& c : band.Components) {
                if (!c.Field.isEmpty())
                    field(c.DataSet, c.Field, c.Name);
                for (const auto& m : reference.globalMatch(c.Expression))
                    field(m.captured(1), m.captured(2), c.Name);
            }
        }
    }

    QString Print(TReportRec& r, const QString& pdf, int selectionKind)
    {
        qr::TQrReportOutput output;
        SetReportOutput(&output);
        qr::TQrPrinterTarget file;
        file.OutputFile = pdf;
        output.Target = &file;
        TPrepareRequest rq;
        rq.SelectionKind = selectionKind;
        rq.DateFrom = test::kFrom;
        rq.DateTo = test::kTo;
        rq.FromActive = rq.ToActive = true;
        const bool printed = RunManagedReport(r, false, rq, QString(), 1, true);
        SetReportOutput(nullptr);
        EXPECT_TRUE(printed);
        if (!printed)
            return {};
        QProcess p;
        p.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
        EXPECT_TRUE(p.waitForFinished(60000));
        QString text = QString::fromUtf8(p.readAllStandardOutput());
        text.replace(QChar(0x00A0), u' ');
        QProcess check;
        check.start(u"qpdf"_s, {u"--check"_s, pdf});
        EXPECT_TRUE(check.waitForFinished(60000));
        EXPECT_EQ(check.exitCode(), 0);
        return text;
    }

    std::unique_ptr<TReportGroup> m_tree;
    test::ThousandsAnswer m_answer;
};

TEST_P(ShippedLedgerReports, EveryDescriptionFilePrintsItsAccountsAndAmounts)
{
    qr::InstallTemplateHooks();
    functions::RegisterProgramReportFunctions();
    data::TBoFirma firma(nullptr);
    firma.SetNazev(u"Stavby Říčany s.r.o."_s);
    firma.SetICO(u"12345678"_s);
    data::SetCurrentFirma(&firma);
    // The chart window stands on the customers' tax analytic.
    ASSERT_TRUE(m_rozvrh->Locate(u"Ucet"_s, u"311100"_s));

    // What each report prints of the fixture, by its folder and title (its
    // statements in crowns).
    struct Case {
        const char* file;
        std::vector<const char*> texts;
        int selectionKind = skAll;
    };
    const std::vector<Case> cases = {};
    std::map<QString, const Case*> byFile;
    for (const Case& c : cases)
        byFile[QString::fromUtf8(c.file)] = &c;

    std::vector<TReportRec*> reports;
    Collect(*m_tree, reports);
    std::set<int> types;
    QTemporaryDir out;
    int n = 0;
    for (TReportRec* r : reports) {
        const QString key = QDir(m_reports.path()).relativeFilePath(r->FullFileName());
        SCOPED_TRACE(key.toStdString());
        types.insert(r->GetTypeNumber());
        const auto it = byFile.find(key);
        const Case* c = it == byFile.end() ? nullptr : it->second;
        const QString text =
            Print(*r, QDir(out.path()).filePath(u"r%1.pdf"_s.arg(++n)), c ? c->selectionKind : int(skAll));
        ASSERT_TRUE(r->Run().Template) << "no template";
        CheckBinding(*r, *r->Run().Template);
        EXPECT_FALSE(text.contains(qr::ErrorMark())) << text.toStdString();
        for (const QString& expected : {r->Title(), u"Stavby Říčany s.r.o."_s, u"Strana 1"_s})
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
        ASSERT_NE(c, nullptr) << "\n" << text.toStdString();
        for (const char* expected : c->texts)
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
        r->EndPrepare();
    }
    data::SetCurrentFirma(nullptr);
    SetTemplateHooks({});
    // Each report type of the ledger has a shipped description file.
    std::set<int> all;
    for (int t = 2430; t <= 2439; ++t)
        all.insert(t);
    for (int t : {10200, 10201, 10202, 10203, 10204, 10205, 10300, 10301, 10302, 10303, 10304, 10305, 10306, 10307,
                  10400, 10401})
        all.insert(t);
    EXPECT_EQ(types, all);
}

}  // namespace

PELORN_DATA_BOTH_ENGINES(ShippedLedgerReports);
