/*
 * Takes the ledger's shipped reports from seeded description file to finished PDF and compares the
 * printed text with expected lines. The fixture class builds the report tree and writes the
 * statement rows. The first test walks the collected reports against a table keyed by relative
 * path; a report without an entry fails, and so does an entry that no report used up. The second
 * test stops one preparation partway and looks for the incomplete mark. Questions, step runner,
 * current firm and template hooks are shared settings, so each is set before the runs that need it
 * and reset afterwards.
 */
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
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
#include "tests/data/DataTestSupport.h"
#include "tests/reports/data/PrintedPagesTestSupport.h"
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
    // The set at the end of the first test repeats these ranges by hand, 26 types in all. A type
    // added in one place alone is either never collected or reported as missing, so change both
    // together.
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
    // Order matters here: the tree is built from files the seeding has just laid down, and the
    // statement rows have to be in the shared database before a statement is prepared.
    void SetUp() override
    {
        // The text measures of the page layout need the application's fonts.
        qr::test::Measurer();
        LedgerReportsTest::SetUp();
        // A skip or a fatal failure in the base class only returns from the base class's own
        // SetUp, so it has to be asked for here before anything uses the databases.
        if (IsSkipped() || HasFatalFailure())
            return;
        // Without this check an empty seeding would give an empty tree and a much less telling
        // failure later.
        ASSERT_GT(SeedShippedReports(QStringLiteral(PELORN_SHIPPED_REPORTS), m_reports.path()).added, 0);
        m_tree = BuildStandardReportGroups(m_reports.path());
        m_tree->Reload(TReportCompany::Of(u'P'));
        Statements();
        // Only the address of the member is handed over, so TearDown has to withdraw it before the
        // fixture object is destroyed.
        SetReportQuestions(&m_answer);
    }
    // Undoes SetUp in reverse: open runs end first, then the tree goes, then the questions are
    // withdrawn, and the base class comes last.
    void TearDown() override
    {
        // The tree is null when SetUp returned early.
        if (m_tree)
            EndRuns(*m_tree);
        m_tree.reset();
        SetReportQuestions(nullptr);
        LedgerReportsTest::TearDown();
    }
    // Ends preparations still open in this group and, by recursion, in the groups below it. A
    // failed assertion between a run and its EndPrepare leaves the test at once, and that report
    // is still preparing when TearDown comes.
    static void EndRuns(TReportGroup& g)
    {
        for (const auto& r : g.Reports())
            if (r->Preparing())
                r->EndPrepare();
        for (const auto& s : g.Subgroups())
            EndRuns(*s);
    }
    // The ledger's reports a company of entrepreneurs is offered (a folder
    // shared by groups of other kinds counts once).
    static void Collect(TReportGroup& g, std::vector<TReportRec*>& out)
    {
        // The same company kind as in the Reload of SetUp, so the tree is filtered for the company
        // it was loaded for.
        const TReportCompany p = TReportCompany::Of(u'P');
        // The root has no parent and is entered without asking. A hidden group drops out together
        // with its whole subtree, even if a report below it would be shown.
        if (g.Parent() && !g.IsShown(p))
            return;
        // The collected pointers are borrowed from the tree and last only as long as the tree
        // keeps these records.
        for (const auto& r : g.Reports())
            if (r->IsShownForCompany(p) && IsLedgerReportType(r->GetTypeNumber()))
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
        // The values of both inserts below follow this order, seven to a row; a column added here
        // needs a value in each of them.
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
        // Each id gets the same rows, so the full, short and older forms of a statement can share
        // one list of expected lines. Labels hold Czech letters and go through fromUtf8; ids,
        // specs and formulas are plain ASCII.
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
        // Filled from the prepared datasets, so this has to be called after the run and before
        // EndPrepare. The keys compare case-sensitively: a template has to spell a dataset's name
        // exactly as the routine does.
        std::map<QString, dataset::TDataSet*> sets;
        for (const auto& ds : r.Run().PreparedDataSets)
            sets[ds->Name()] = ds.get();
        // An unknown dataset is recorded as a failure and the check goes on, so one run lists all
        // the broken references of a template instead of the first one.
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
        // Finds pairs of the form dataset.field inside an expression. Both parts have to start
        // with a letter, so a decimal number such as 1.5 is not taken for a reference.
        static const QRegularExpression reference(u"\\b([A-Za-z]\\w*)\\.([A-Za-z]\\w*)"_s);
        for (const qr::TQrBand& band : t.Bands) {
            // A band may go without a dataset, unlike the report itself, whose dataset was
            // required above.
            if (!band.DataSet.isEmpty()) {
                EXPECT_TRUE(sets.contains(band.DataSet)) << band.Name.toStdString();
            }
            for (const QString& e : {band.Expression, band.PrintCondition})
                for (const auto& m : reference.globalMatch(e))
                    field(m.captured(1), m.captured(2), band.Name);
            for (const qr::TQrComponent& c : band.Components) {
                // A component bound to a field has to name its dataset too, since an empty name is
                // looked up like any other and not found.
                if (!c.Field.isEmpty())
                    field(c.DataSet, c.Field, c.Name);
                for (const auto& m : reference.globalMatch(c.Expression))
                    field(m.captured(1), m.captured(2), c.Name);
            }
        }
    }

    // Prints the report for the fixture's period and returns the text of the PDF, leaving the
    // laid-out pages in m_pages. The tests read m_pages right after the call, before the next
    // print.
    QString Print(TReportRec& r, const QString& pdf, int selectionKind)
    {
        TPrepareRequest rq;
        rq.SelectionKind = selectionKind;
        rq.DateFrom = test::kFrom;
        rq.DateTo = test::kTo;
        // Both ends of the period have to be switched on; the heading expected below names both
        // dates.
        rq.FromActive = rq.ToActive = true;
        return qr::test::PrintToPdfText(r, rq, pdf, &m_pages);
    }

    // Owns the report records; the raw pointers the tests work with point into it.
    std::unique_ptr<TReportGroup> m_tree;
    test::ThousandsAnswer m_answer;
    std::vector<qr::TQrPage> m_pages;
};

// Goes over each collected report twice: a first run whose datasets are held against the template,
// then a print whose text is searched for the expected lines. Expectations do not stop the loop,
// so one bad report does not hide the others.
TEST_P(ShippedLedgerReports, EveryDescriptionFilePrintsItsAccountsAndAmounts)
{
    data::TBoFirma firma(nullptr);
    test::PreparePrintedHead(firma);

    // What each report prints of the fixture, by its folder and title (its
    // statements in crowns).
    // Runs of three or more blanks between columns read as two.
    struct Case {
        // Path relative to the reports root, with forward slashes, and the key by which a report
        // finds its case.
        const char* file;
        // Each text is searched for anywhere in the whole PDF, on its own. A group heading and a
        // group sum listed side by side are therefore not proved to belong together. Columns
        // within a text are parted by exactly two blanks.
        std::vector<const char*> texts;
        int selectionKind = skAll;
        std::vector<const char*> absent = {};
        const char* reference = nullptr;  // the image of the first page
    };
    const char* const period = "Období 1.3.2008 až 31.3.2008 (KdyUcPripad)";
    // The journal by sides (both sides of a line, the one-sided lines) and
    // by both accounts.
    const std::vector<const char*> sides = {period, "311100  602  Řádek FV1  ABC  ABC s.r.o.  1 210,00  0,00",
                                            "602  311100  Řádek FV1  ABC  ABC s.r.o.  0,00  1 210,00",
                                            "501200  Řádek ID2  50,00  0,00", "Celkem  3 169,99  3 149,99"};
    // Here a line counts once, whichever sides it has. The two-sided lines make 3 119,99; with the
    // one-sided 50,00 and 30,00 that is 3 199,99. The journal by sides adds 50,00 to the debit
    // alone and 30,00 to the credit alone, which gives its 3 169,99 and 3 149,99.
    const std::vector<const char*> both = {period, "FV1  311100  602  Řádek FV1  ABC  ABC s.r.o.  1 210,00",
                                           "ID3  602  Řádek ID3  30,00", "Celkem  3 199,99"};
    const std::vector<const char*> byAccount = {period, "Účet:  311100", "Celkem  3 169,99  3 149,99"};
    // Columns go in pairs of debit and credit: opening, movements, closing. For 211 that is 10
    // 000,00 - 200,00 + 1 309,99 = 11 109,99. The closing totals differ by 20,00, the same gap the
    // one-sided lines leave in the movements.
    const std::vector<const char*> trialBalance = {
        "211  Pokladna  10 000,00  200,00  1 309,99  0,00  11 109,99  0,00",
        "411  Základní kapitál  0,00  10 000,00  0,00  0,00  0,00  10 000,00",
        "Celkem  10 200,00  10 200,00  3 169,99  3 149,99  11 860,00  11 840,00"};
    // Account 701 has 10 000,00 on both sides. The journal's check sums below differ by that
    // amount: result and balance accounts give 320,00 + 13 119,99 = 13 439,99 in debit, against a
    // journal total of 23 439,99.
    const std::vector<const char*> closingAccounts = {
        "701  Počáteční účet rozvažný  10 000,00  10 000,00  0,00  0,00  0,00  0,00"};
    // Each account's movements close with their month's sums, which start
    // again under the next account.
    const std::vector<const char*> generalLedger = {"211  Pokladna  9 800,00  1 309,99  0,00  11 109,99",
                                                    "20.3.2008  1 210,00  0,00",
                                                    "Obraty za březen 2008  1 309,99  0,00",
                                                    "29.3.2008  0,00  99,99",
                                                    "Obraty za březen 2008  1 810,00  1 309,99",
                                                    "Celkem  3 169,99  3 149,99"};
    // These books go by analytic account: 311100 alone has 1 310,00 in debit, where the general
    // ledger's month sum of 1 810,00 also takes in the 500,00 of 311200.
    const std::vector<const char*> accountBooks = {"311100  Odběratelé tuzemští  0,00  0,00  1 310,00  1 309,99",
                                                   "29.3.2008  BV2  211  Řádek BV2  0,00  99,99",
                                                   "501100  Materiál daňový  200,00  0,00  0,00  0,00"};
    // The last column is debit less credit: 1 310,00 - 1 309,99 leaves 0,01 for 311100, and the
    // credit balance of 411 comes out negative.
    const std::vector<const char*> balanceAccounts = {
        "311100  Odběratelé tuzemští  0,00  0,00  1 310,00  1 309,99  0,01",
        "411  Základní kapitál  0,00  10 000,00  0,00  0,00  -10 000,00"};
    const std::vector<const char*> resultAccounts = {
        "501200  Materiál nedaňový  0,00  0,00  50,00  0,00  50,00",
        "602  Tržby z prodeje služeb  0,00  0,00  0,00  1 840,00  -1 840,00"};
    // The three-digit number after a label is the line number of the rows written by Statements,
    // so renumbering those rows changes these texts.
    const std::vector<const char*> balanceSheet = {"ke dni 31.3.2008", "v Kč", "AKTIVA CELKEM  001  11 610,00",
                                                   "Peníze  003  11 109,99", "PASIVA CELKEM  004  10 000,00"};
    const std::vector<const char*> profitAndLoss = {"ke dni 31.3.2008", "Výkony  001  1 840,00",
                                                    "Výsledek hospodaření za účetní období  003  1 790,00"};
    // Open items: F2 paid short by a hundredth stays open, the mark F1 of
    // two partners makes two items, F4 off by 0.004 is settled.
    const std::vector<const char*> openByAccount = {"Účet:  311100",
                                                    "F2  29.3.2008  BV2  2  ABC  Řádek BV2  0,00  99,99",
                                                    "Součet položky  100,00  99,99", "Celkem  900,00  99,99"};
    const std::vector<const char*> openByPartner = {"Firma:  XYZ  XYZ", "F1  10.3.2008  FV2  2  311200  Řádek FV2",
                                                    "Celkem  900,00  99,99"};
    // The total is the item of 1 210,00 plus F4 with 50,00. The list by account looks for the
    // credit row of F4 and the list by partner for its debit row, so between them both sides are
    // covered.
    const std::vector<const char*> settledByAccount = {
        "F4  1.1.2008  PS0  ABC  0,00  50,00", "Součet položky  1 210,00  1 210,00", "Celkem  1 260,00  1 260,00"};
    const std::vector<const char*> settledByPartner = {
        "Firma:  ABC  ABC s.r.o.", "F4  1.1.2008  PS0  311100  50,00  0,00", "Celkem  1 260,00  1 260,00"};
    // Takes the list by value, so the shared list stays as it was and the variant gets the
    // additional lines at its end.
    const auto with = [](std::vector<const char*> a, std::initializer_list<const char*> more) {
        a.insert(a.end(), more);
        return a;
    };
    // Grouped variants keep the lines and totals of the plain report and add a group heading and
    // sum. The sums obey the same rule as the totals: job Z1 has 1 409,99 in two-sided lines,
    // hence 1 459,99 and 1 439,99 by sides but 1 489,99 by both accounts. The closing entries add
    // up as 10 899,99 + 1 840,00 = 12 739,99.
    const std::vector<Case> cases = {
        {"Ucetnictvi/Denik/24300OS@68PRVN@Účetní deník.txt", sides},
        {"Ucetnictvi/Denik/24330OS@PRVN@Účetní deník podle obou účtů.txt", both},
        {"Ucetnictvi/Denik/24340OS@PRVN@Deník dle účtů.txt", with(byAccount, {"Obrat účtu  1 310,00  1 309,99"})},
        {"Ucetnictvi/Denik/StrediskaD/24300OS@68PRVN@Účetní deník po střediscích.txt",
         with(sides, {"Středisko:  S2", "Součet skupiny  500,00  500,00"})},
        {"Ucetnictvi/Denik/StrediskaD/24330OS@PRVN@Účetní deník podle obou účtů po střediscích.txt",
         with(both, {"Středisko:  S1", "Součet skupiny  1 210,00"})},
        {"Ucetnictvi/Denik/StrediskaD/24340OS@PRVN@Deník dle účtů po střediscích.txt",
         with(byAccount, {"Středisko:  S2", "Součet skupiny  500,00  500,00"})},
        {"Ucetnictvi/Denik/VykonyD/24300OS@68PRVN@Účetní deník po výkonech.txt",
         with(sides, {"Výkon:  V1", "Součet skupiny  1 710,00  1 710,00"})},
        {"Ucetnictvi/Denik/VykonyD/24330OS@PRVN@Účetní deník podle obou účtů po výkonech.txt",
         with(both, {"Výkon:  V1", "Součet skupiny  1 710,00"})},
        {"Ucetnictvi/Denik/VykonyD/24340OS@PRVN@Deník dle účtů po výkonech.txt",
         with(byAccount, {"Výkon:  V1", "Součet skupiny  1 710,00  1 710,00"})},
        {"Ucetnictvi/Denik/ZakazkyD/24300OS@68PRVN@Účetní deník po zakázkách.txt",
         with(sides, {"Zakázka:  Z1", "Součet skupiny  1 459,99  1 439,99"})},
        {"Ucetnictvi/Denik/ZakazkyD/24330OS@PRVN@Účetní deník podle obou účtů po zakázkách.txt",
         with(both, {"Zakázka:  Z1", "Součet skupiny  1 489,99"})},
        {"Ucetnictvi/Denik/ZakazkyD/24340OS@PRVN@Deník dle účtů po zakázkách.txt",
         with(byAccount, {"Zakázka:  Z1", "Součet skupiny  1 710,00  1 710,00"})},
        {"Ucetnictvi/Denik/FirmyD/24300OS@68PRVN@Účetní deník po firmách.txt",
         with(sides, {"Firma:  XYZ", "Součet skupiny  50,00  30,00"})},
        {"Ucetnictvi/Denik/FirmyD/24330OS@PRVN@Účetní deník podle obou účtů po firmách.txt",
         with(both, {"Firma:  ABC", "Součet skupiny  2 619,99"})},
        {"Ucetnictvi/Denik/FirmyD/24340OS@PRVN@Deník dle účtů po firmách.txt",
         with(byAccount, {"Firma:  ABC", "Součet skupiny  50,00  30,00"})},
        {"Ucetnictvi/Denik/UcetniUzaverka/24370OS@68PRVN@Uzavření účtů.txt",
         {"1 31.12.2008  702  211  10 899,99", "2 31.12.2008  602  710  1 840,00", "Celkem  12 739,99"}},
        {"Ucetnictvi/Denik/UcetniUzaverka/24371OS@PRVN@Otevření účtů.txt",
         {"3 31.12.2008  211  701  10 899,99", "Celkem  10 899,99"}},
        {"Ucetnictvi/Denik/Kontroly/24360OS@68PRVN@Kontrolní součty deníku.txt",
         {"Obraty deníku  23 439,99  23 419,99", "Výsledkové účty  320,00  1 840,00",
          "Rozvahové účty  13 119,99  11 579,99"}},
        {"Ucetnictvi/Denik/Saldokonto/Nevyrovnane/10400OS@68PRVN@Nevyrovnané položky po účtech.txt",
         with(openByAccount, {period})},
        {"Ucetnictvi/Denik/Saldokonto/Nevyrovnane/10410OS@PRVN@Nevyrovnané položky po firmách.txt",
         with(openByPartner, {period})},
        {"Ucetnictvi/Denik/Saldokonto/Vyrovnane/10400OS@68PRVN@Vyrovnané položky po účtech.txt", settledByAccount},
        {"Ucetnictvi/Denik/Saldokonto/Vyrovnane/10410OS@PRVN@Vyrovnané položky po firmách.txt", settledByPartner},
        {"Ucetnictvi/UctovyRozvrh/Saldokonto/Nevyrovnane/10400OS@68PRVN@Nevyrovnané položky po účtech.txt",
         openByAccount},
        {"Ucetnictvi/UctovyRozvrh/Saldokonto/Nevyrovnane/10410OS@PRVN@Nevyrovnané položky po firmách.txt",
         openByPartner},
        {"Ucetnictvi/UctovyRozvrh/Saldokonto/Vyrovnane/10400OS@68PRVN@Vyrovnané položky po účtech.txt",
         settledByAccount},
        {"Ucetnictvi/UctovyRozvrh/Saldokonto/Vyrovnane/10410OS@PRVN@Vyrovnané položky po firmách.txt",
         settledByPartner},
        {"Ucetnictvi/Prehledy/24350OS@68PRVN@Obratová předvaha.txt", trialBalance},
        {"Ucetnictvi/UctovyRozvrh/24350OS@68PRVN@Obratová předvaha.txt", trialBalance},
        {"Ucetnictvi/Prehledy/24380OS@PRVN@Obratová předvaha závěrkových účtů.txt", closingAccounts},
        {"Ucetnictvi/UctovyRozvrh/24380OS@PRVN@Obratová předvaha závěrkových účtů.txt", closingAccounts},
        {"Ucetnictvi/Prehledy/HlavniKniha/24310OS@68PRVN@Hlavní kniha.txt",
         generalLedger,
         skAll,
         {},
         "hlavni-kniha.png"},
        {"Ucetnictvi/UctovyRozvrh/HlavniKniha/24310OS@68PRVN@Hlavní kniha.txt", generalLedger},
        {"Ucetnictvi/Prehledy/HlavniKniha/24320OS@PRVN@Kniha analytické evidence.txt", accountBooks},
        {"Ucetnictvi/Prehledy/HlavniKniha/24390OS@PRVN@Účetní knihy vybraných zápisů.txt",
         with(accountBooks, {period})},
        {"Ucetnictvi/UctovyRozvrh/24320OS@PRVN@Účetní knihy.txt", accountBooks},
        // From the chart window on its current account: that account's
        // movements only.
        {"Ucetnictvi/UctovyRozvrh/24340OS@PRVN@Deník účtu.txt",
         {"Účet:  311100", "Obrat účtu  1 310,00  1 309,99"},
         skCurrent,
         {"Účet:  211", "Účet:  311200"}},
        {"Ucetnictvi/UctovyRozvrh/Rozvaha/10200OS@68PRVN@Stavy rozvahových účtů.txt", balanceAccounts},
        {"Ucetnictvi/Prehledy/Rozvaha/10200OS@68PRVN@Stavy rozvahových účtů.txt", balanceAccounts},
        {"Ucetnictvi/UctovyRozvrh/Rozvaha/10210OS@PRVN@Počáteční stavy rozvahových účtů.txt",
         {"k 1.3.2008", "211  Pokladna  10 000,00  0,00  0,00  0,00  10 000,00"},
         skAll,
         {"311100"}},
        {"Ucetnictvi/UctovyRozvrh/Vysledovka/10201OS@68PRVN@Výsledkové účty.txt", resultAccounts},
        {"Ucetnictvi/Prehledy/Vysledovka/10201OS@68PRVN@Výsledkové účty.txt", resultAccounts},
        // The synthetic account summed from its tax or its non-tax analytics.
        {"Ucetnictvi/UctovyRozvrh/Vysledovka/10204OS@PRVN@Daňové výsledkové účty.txt",
         {"501  Spotřeba materiálu  200,00  0,00  0,00  0,00  200,00"},
         skAll,
         {"501200"}},
        {"Ucetnictvi/UctovyRozvrh/Vysledovka/10205OS@PRVN@Nedaňové výsledkové účty.txt",
         {"501  Spotřeba materiálu  0,00  0,00  50,00  0,00  50,00"},
         skAll,
         {"501100"}},
        {"Ucetnictvi/Strediska/10200OS@PRVN@Rozvahové účty střediska.txt", balanceAccounts},
        {"Ucetnictvi/Strediska/10202OS@68PRVN@Výsledkové účty střediska.txt", resultAccounts},
        {"Ucetnictvi/Vykony/10200OS@PRVN@Rozvahové účty výkonu.txt", balanceAccounts},
        {"Ucetnictvi/Vykony/10202OS@68PRVN@Výsledkové účty výkonu.txt", resultAccounts},
        {"Ucetnictvi/Zakazky/10200OS@PRVN@Rozvahové účty zakázky.txt", balanceAccounts},
        {"Ucetnictvi/Zakazky/10202OS@68PRVN@Výsledkové účty zakázky.txt", resultAccounts},
        {"Ucetnictvi/Vykazy/00300OS@PRVN@Účty ve vzorcích výkazů.txt",
         {"211  Pokladna", "RP2  3B  P  u211", "RP8  2B  P  u311"}},
        {"Ucetnictvi/Vykazy/00100OS@P@Rozvaha v plném rozsahu.txt", balanceSheet, skAll, {}, "rozvaha.png"},
        {"Ucetnictvi/Vykazy/00110OS@P@Rozvaha ve zkráceném rozsahu.txt", balanceSheet},
        {"Ucetnictvi/Vykazy/00120OS@P@Výkaz zisku a ztráty v plném rozsahu.txt", profitAndLoss},
        {"Ucetnictvi/Vykazy/00130OS@P@Výkaz zisku a ztráty ve zkráceném rozsahu.txt", profitAndLoss},
        {"Ucetnictvi/Prehledy/Rozvaha/00100OS@P@Rozvaha v plném rozsahu.txt", balanceSheet},
        {"Ucetnictvi/Prehledy/Vysledovka/00100OS@P@Výkaz zisku a ztráty v plném rozsahu.txt", profitAndLoss},
        {"Ucetnictvi/Vykazy/00500OS@P@Rozvaha v plném rozsahu (vzor 2002).txt", balanceSheet},
        {"Ucetnictvi/Vykazy/00510OS@P@Výkaz zisku a ztráty v plném rozsahu (vzor 2002).txt", profitAndLoss},
        {"Ucetnictvi/Vykazy/00520OS@P@Výkaz zisku a ztráty v druhovém členění (vzor 2003).txt", profitAndLoss},
        {"Ucetnictvi/Vykazy/00530OS@P@Rozvaha v plném rozsahu (vzor 2003).txt", balanceSheet},
        {"Ucetnictvi/Vykazy/00540OS@P@Výkaz zisku a ztráty v druhovém členění (vzor 2004).txt", profitAndLoss},
        {"Ucetnictvi/Vykazy/00550OS@P@Rozvaha v plném rozsahu (vzor 2004).txt", balanceSheet},
    };
    // Points into the list above, which must not change from here on. A case leaves the map once
    // its report has printed; what remains at the end is a failure. That also catches a case whose
    // report is hidden from this company or has a type outside the filter.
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
        // Noted before the case is looked up, so a report without a case still counts as a shipped
        // type.
        types.insert(r->GetTypeNumber());
        const auto it = byFile.find(key);
        // A report without a case is printed all the same, with everything selected. Its text then
        // goes into the failure message, from which the missing case can be written.
        const Case* c = it == byFile.end() ? nullptr : it->second;
        const int selectionKind = c ? c->selectionKind : int(skAll);
        // The chart window stands on the customers' tax analytic.
        TFTable* chart = FindTableByName(u"taRozvrh"_s);
        ASSERT_NE(chart, nullptr);
        // A report run for the current account takes the row the chart stands on, so the row is
        // set before the run and again before the print, wherever the first run left the chart.
        ASSERT_TRUE(chart->Locate(u"Ucet"_s, u"311100"_s));
        // The routine's datasets against the template, then the print.
        ASSERT_NE(Run(r, selectionKind), nullptr);
        const QString predloha = r->ReadTemplateFile();
        ASSERT_TRUE(QFileInfo::exists(predloha)) << predloha.toStdString();
        CheckBinding(*r, qr::LoadTemplateFile(predloha));
        // Ends the checking run, since the print below prepares the report anew with its own
        // request.
        r->EndPrepare();
        ASSERT_TRUE(chart->Locate(u"Ucet"_s, u"311100"_s));
        const QString text = Print(*r, QDir(out.path()).filePath(u"r%1.pdf"_s.arg(++n)), selectionKind);
        EXPECT_FALSE(text.contains(qr::ErrorMark())) << text.toStdString();
        for (const QString& expected : {r->Title(), u"Stavby Říčany s.r.o."_s, u"Strana 1"_s})
            EXPECT_TRUE(text.contains(expected)) << expected.toStdString() << "\n" << text.toStdString();
        if (!c) {
            ADD_FAILURE() << "no case\n" << text.toStdString();
            continue;
        }
        // The whole text is added to a failure, because a missing line often turns out to be there
        // with a different amount or spacing.
        for (const char* expected : c->texts)
            EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << "\n" << text.toStdString();
        for (const char* unexpected : c->absent)
            EXPECT_FALSE(text.contains(QString::fromUtf8(unexpected))) << unexpected << "\n" << text.toStdString();
        // Pictures are compared for the first page only and on SQLite only; with the other engine
        // the texts alone decide.
        if (c->reference && GetParam() == data::test::Engine::Sqlite) {
            // Taking the front of an empty list would be undefined, hence an assertion and not an
            // expectation.
            ASSERT_FALSE(m_pages.empty());
            qr::test::ExpectPageLikeReference(
                m_pages.front(), QStringLiteral(PELORN_RENDER_REFERENCES "/") + QString::fromUtf8(c->reference));
        }
        // Removes the map's entry only; the case itself lives in the list. Were the same file
        // collected twice, the second pass would find no case and fail.
        byFile.erase(key);
    }
    // The firm is a local of this test, so it must not stay the current one for the tests that
    // follow.
    data::SetCurrentFirma(nullptr);
    SetTemplateHooks({});
    // Every case found its shipped file.
    for (const auto& [file, c] : byFile)
        ADD_FAILURE() << "not shipped: " << file.toStdString();
    // Each report type of the ledger has a shipped description file.
    std::set<int> all;
    // The filter lets no other type through, so the comparison below can fail only on a type for
    // which no report was collected.
    for (int t = 2430; t <= 2439; ++t)
        all.insert(t);
    for (int t : {10200, 10201, 10202, 10203, 10204, 10205, 10300, 10301, 10302, 10303, 10304, 10305, 10306, 10307,
                  10400, 10401})
        all.insert(t);
    EXPECT_EQ(types, all);
}

// The general ledger whose preparation was stopped after the debit sides:
// every page of the printed file says the report is not complete; printed
// again in full, no page says so.
TEST_P(ShippedLedgerReports, AStoppedPreparationMarksEveryPageOfThePdf)
{
    data::TBoFirma firma(nullptr);
    test::PreparePrintedHead(firma);
    // Enough movements of the customers for several pages.
    for (int i = 0; i < 90; ++i)
        AddLine(u"FX"_s, QString::number(i + 1), 1, {2008, 3, 1 + i % 28}, u"FX"_s, u"311100"_s, u"602   "_s, 10.0 + i);
    // A folder of this name stands under both Prehledy and UctovyRozvrh and each holds this file,
    // so either one serves the test.
    TReportGroup* group = m_tree->FindGroup(u"HlavniKniha"_s);
    ASSERT_NE(group, nullptr);
    TReportRec* report = group->FindReport(u"24310OS@68PRVN@Hlavní kniha.txt"_s);
    ASSERT_NE(report, nullptr);
    // Asked from the program instead of being written out, so a new wording does not break the
    // test.
    const QString mark = IncompleteReportText();
    TDirectStepRunner stopping;
    // The preparation ends before step 1, which leaves the report with the debit sides and without
    // what the later steps would add.
    stopping.StopBeforeStep = 1;
    QTemporaryDir out;
    // The stopped run goes first and the full one uses the same report object, so a mark left over
    // from the stop would show up in the second pass.
    for (const bool stopped : {true, false}) {
        SCOPED_TRACE(stopped ? "stopped" : "complete");
        SetStepRunner(stopped ? &stopping : nullptr);
        const QString text =
            Print(*report, QDir(out.path()).filePath(stopped ? u"stopped.pdf"_s : u"complete.pdf"_s), skAll);
        // Reset before the first assertion: a failing one leaves the test at once, and the shared
        // setting would go on pointing at a local runner.
        SetStepRunner(nullptr);
        // A single page could not show that the mark is repeated. The 90 added lines provide the
        // length: i % 28 keeps their dates within 1 to 28 March, and their amounts run from 10,00
        // to 99,00.
        ASSERT_GT(m_pages.size(), 1u);
        for (std::size_t i = 0; i < m_pages.size(); ++i)
            EXPECT_EQ(m_pages[i].PlainText().contains(mark), stopped) << "page " << i + 1;
        // The file says it as often as it has pages.
        EXPECT_EQ(text.count(mark), stopped ? qsizetype(m_pages.size()) : 0) << text.toStdString();
        EXPECT_TRUE(text.contains(u"Hlavní kniha"_s));
    }
    data::SetCurrentFirma(nullptr);
    SetTemplateHooks({});
}

}  // namespace

// Instantiates both tests once per database engine; the engine is what GetParam() returns.
PELORN_DATA_BOTH_ENGINES(ShippedLedgerReports);
