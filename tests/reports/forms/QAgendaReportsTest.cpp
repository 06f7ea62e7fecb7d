/*
 * Drives the report commands of an agenda window and checks what reaches the report output. The
 * fixture makes a fresh general database, writes three report descriptions into a temporary
 * reports root, registers a report type whose routine only logs its call, and then opens the
 * window. A command therefore leaves its trace in two places: the routine's log holds the title
 * and period, and the fixture's output holds what was previewed, printed or listed. The listing
 * test swaps that output for the program's own generator with a page-keeping target, and puts the
 * fixture's output back afterwards.
 */
#include "data/DataModG.h"
#include "data/QGRegisters.h"
#include "data/tables/MakeTables.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBGrids.h"
#include "platform/dataset/TDataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Storage.h"
#include "platform/db/TableDef.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepPrint.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepTypes.h"
#include "reports/forms/QqrOutput.h"
#include "framework/QFAskObdobi.h"
#include "framework/QReportTables.h"
#include "tests/data/DataTestSupport.h"
#include "tests/framework/AgendaTestSupport.h"
#include "tests/framework/QFAskTestSupport.h"

#include <QDateEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

// The report commands of an agenda window: the group's default report (F6),
// else the listing of its grid, and the report items of its local menu.
namespace pelorn::reports {
namespace {

using namespace Qt::Literals::StringLiterals;

// Has to equal the Typ=99002 written into the descriptions in SetUp; this number ties those files
// to the logging routine.
constexpr int kAgendaType = 99002;

struct TRoutineCall {
    QString Title;
    QDate From, To;
};
// The log is static because the routine that fills it is registered once per process and outlives
// each fixture. SetUp empties it, so a count such as size() == 1 covers the current test only.
std::vector<TRoutineCall>& Calls()
{
    static std::vector<TRoutineCall> calls;
    return calls;
}

class AgendaOutput : public TReportOutput {
public:
    void Preview(TReportRec& report) override { Previewed << report.GetTitle(); }
    void Print(TReportRec& report, const QString&, int) override { Printed << report.GetTitle(); }
    void WritePdf(TReportRec&, const QString&) override {}
    void GridReport(TReportRec&, dataset::TDataSet& dataSet, const QString& title, const QString& emptyText,
                    bool preview, const QString&) override
    {
        // Four fields joined by '|': dataset name, title, text for an empty listing, and náhled
        // (preview) or tisk (print). The tests cut them apart with section(), so section(u'|', 2)
        // gives the last two, such as "sestava je prázdná|náhled".
        Listings << u"%1|%2|%3|%4"_s.arg(dataSet.Name(), title, emptyText, preview ? u"náhled"_s : u"tisk"_s);
    }
    QStringList Previewed, Printed, Listings;
};

class TfmReportBanky : public shell::test::TfmTestBanky {
public:
    using TfmTestBanky::TfmTestBanky;
    QString GetReportGroup() override { return Group; }
    // Public and changeable so that a test can move the open window to another group. The initial
    // value matches the folder into which Write puts the descriptions.
    QString Group = u"Pokladna"_s;
};

class AgendaReports : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The general data the windows read their field descriptions from.
        db::DatabaseOptions options = db::Database::defaultOptions();
        options.create = true;
        m_general = std::make_unique<db::Database>(u"PelornGL"_s);
        m_general->setPath(db::storageFile(db::StoragePart::ProgramLocal, m_root.path() + u"/g"_s));
        m_general->setOptions(options);
        m_general->open();
        ASSERT_TRUE(tables::MakeTablesG1(*m_general));
        data::SetGeneralDatabases(m_general.get(), m_general.get());
        // With kind P the description marked H stays out of the menu; the menu test counts on two
        // items from three files.
        m_dmG.SetFirmaKind(true, u"P"_s);
        data::dmG = &m_dmG;
        SetReportsRootDir(m_root.path());
        Write(u"00100OS@4@Pokladní kniha.txt"_s, "[Nastaveni]\r\nTyp=99002\r\n");
        // The [Obdobi] section makes this report ask for a period. Its menu item reads "Doklady
        // (za období)", while GetTitle() still gives "Doklady".
        Write(u"00200OS@Doklady.txt"_s, "[Nastaveni]\r\nTyp=99002\r\n[Obdobi]\r\nDatum=OdDo\r\n");
        Write(u"00300OS@H@Jen daňová evidence.txt"_s, "[Nastaveni]\r\nTyp=99002\r\n");
        // The type registry is a singleton that lasts over all tests of the process, while SetUp
        // runs before each, so only the first run adds the type. The lambda captures nothing of
        // the fixture and may outlive it.
        if (!TReportTypes::Instance().Find(kAgendaType))
            TReportTypes::Instance().Add(kAgendaType, [](TrppInfo& info) {
                Calls().push_back({info.Report->GetTitle(), info.DateFrom, info.DateTo});
                return true;
            });
        Calls().clear();
        // Built only after the root folder, the descriptions and the company's kind are set,
        // because the groups are read from those files and filtered by that kind.
        BuildReportGroupTree();
        ReloadReportGroups();
        SetReportOutput(&m_output);
        m_window = shell::CreateForm<TfmReportBanky>(m_data);
        m_window->show();
    }
    // The window goes first, while its data and the output still exist. The global pointers are
    // then cleared, since they point to members that die with the fixture.
    void TearDown() override
    {
        shell::FreeForm(m_window);
        SetReportOutput(nullptr);
        SetReportsRootDir(QString());
        BuildReportGroupTree();
        data::dmG = nullptr;
        data::SetGeneralDatabases(nullptr, nullptr);
        // Destroyed here and not left to the destructor: m_root is declared later and so is
        // destroyed earlier, which would remove the folder while the database in it was still
        // held.
        m_general.reset();
    }
    void Write(const QString& name, const QByteArray& content)
    {
        data::test::WriteFile(m_root.path() + u"/Ucetnictvi/Pokladna/"_s + name, content);
    }
    QList<QAction*> ReportItems(QMenu& menu) const
    {
        QList<QAction*> items;
        // The prefix leaves out the menu's fixed commands, such as miZakladniSestava and
        // miSpravceSestav.
        for (QAction* a : menu.actions())
            if (a->objectName().startsWith(u"miReport"_s))
                items << a;
        return items;
    }

    shell::test::TFakeMain m_main;
    shell::test::TTestIni m_ini;
    std::unique_ptr<db::Database> m_general;
    data::TdmG m_dmG;
    shell::test::TAgendaData m_data;
    QTemporaryDir m_root;
    AgendaOutput m_output;
    TfmReportBanky* m_window = nullptr;
};

TEST_F(AgendaReports, F6PreviewsTheGroupsDefaultReportElseTheListing)
{
    ASSERT_TRUE(m_window->HasDefaultReport());
    m_window->PreviewDefaultReport();
    EXPECT_EQ(m_output.Previewed, QStringList{u"Pokladní kniha"_s});
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_TRUE(m_output.Listings.isEmpty());
    m_window->PrintDefaultReport();
    EXPECT_EQ(m_output.Printed, QStringList{u"Pokladní kniha"_s});

    // A group without a default report: the listing of the grid.
    m_window->Group = u"Banka"_s;
    m_window->PreviewDefaultReport();
    // Still one: the second F6 went to the listing and previewed no report.
    EXPECT_EQ(m_output.Previewed.size(), 1);
    ASSERT_EQ(m_output.Listings.size(), 1);
    EXPECT_EQ(m_output.Listings[0].section(u'|', 2), u"sestava je prázdná|náhled"_s);
    EXPECT_EQ(m_output.Listings[0].section(u'|', 0, 0), m_data.taBanky.Name());
}

TEST_F(AgendaReports, TheMenuListsTheGroupsReportsAndAReportWithAPeriodAsksForIt)
{
    QMenu menu;
    m_window->RebuildReportsMenu(&menu);
    const QList<QAction*> items = ReportItems(menu);
    QStringList titles;
    for (QAction* a : items)
        titles << a->text();
    // The report of single-entry books is not offered to a double-entry company.
    EXPECT_EQ(titles, (QStringList{u"Pokladní kniha"_s, u"Doklady (za období)"_s}));
    EXPECT_TRUE(items[0]->font().bold());
    EXPECT_FALSE(items[1]->font().bold());
    ASSERT_NE(menu.findChild<QAction*>(u"miZakladniSestava"_s), nullptr);
    ASSERT_NE(menu.findChild<QAction*>(u"miSpravceSestav"_s), nullptr);
    // Built again, the items are not doubled.
    m_window->RebuildReportsMenu(&menu);
    EXPECT_EQ(ReportItems(menu).size(), 2);

    QString caption;
    // Set up before trigger(), because the modal dialog runs inside that call; by the time it
    // returns, the dates are entered and caption is filled.
    shell::test::WhenModal([&caption](QWidget* w) {
        caption = w->windowTitle();
        auto* d = qobject_cast<shell::TfmAskObdobi*>(w);
        ASSERT_NE(d, nullptr);
        d->dtpOd->setDate(QDate(2008, 3, 1));
        d->dtpDo->setDate(QDate(2008, 3, 31));
        d->btOK->click();
    });
    ReportItems(menu)[1]->trigger();
    EXPECT_EQ(caption, u"Období tisku"_s);
    EXPECT_EQ(m_output.Previewed, QStringList{u"Doklady"_s});
    ASSERT_EQ(Calls().size(), 1u);
    EXPECT_EQ(Calls()[0].From, QDate(2008, 3, 1));
    EXPECT_EQ(Calls()[0].To, QDate(2008, 3, 31));

    // Storno prints nothing; a report without a period asks nothing.
    shell::test::WhenModal([](QWidget* w) { w->close(); });
    ReportItems(menu)[1]->trigger();
    EXPECT_EQ(m_output.Previewed.size(), 1);
    // No dialog handler is set for this call, as the report has no [Obdobi] section.
    ReportItems(menu)[0]->trigger();
    EXPECT_EQ(m_output.Previewed, (QStringList{u"Doklady"_s, u"Pokladní kniha"_s}));
}

// A window registers a table of its own; reports find it by name while the
// window is open, and no longer once it is closed.
TEST_F(AgendaReports, AWindowsOwnTableIsFoundByNameWhileTheWindowIsOpen)
{
    EXPECT_EQ(FindTableByName(u"taBanky"_s), nullptr);
    shell::RegisterReportTable(m_window, m_data.taBanky);
    EXPECT_EQ(FindTableByName(u"taBanky"_s), &m_data.taBanky);
    EXPECT_TRUE(IsWindowTable(u"taBanky"_s));
    EXPECT_EQ(FindTableByName(u"taFirmy"_s), nullptr);
    shell::FreeForm(m_window);
    // Cleared so that TearDown does not free the same window again.
    m_window = nullptr;
    shell::test::Flush();
    EXPECT_EQ(FindTableByName(u"taBanky"_s), nullptr);
    EXPECT_FALSE(IsWindowTable(u"taBanky"_s));
}

// A window whose grid shows the rows of a wide in-memory table.
class TfmSiroky : public shell::TfmAbsDb {
public:
    explicit TfmSiroky(dataset::TDataSource& source) : m_source(source)
    {
        setObjectName(u"fmSiroky"_s);
        setWindowTitle(u"Široké okno"_s);
    }
    QString GetIniFileName() override { return shell::test::TestIniFileName(); }

protected:
    void FormCreate() override
    {
        // The source is added before the base class's FormCreate runs; the test afterwards finds
        // the grid with a column for each field of the table.
        AddDataSource(&m_source);
        TfmAbsDb::FormCreate();
    }

private:
    // Held by reference, so the source has to outlive the window.
    dataset::TDataSource& m_source;
};

class PageTarget : public qr::TQrPrintTarget {
public:
    bool Print(const std::vector<qr::TQrPage>& pages, const qr::TQrPrintJob& job) override
    {
        // Copied, so the test can read the pages after the print call has returned.
        Pages = pages;
        Title = job.Title;
        return true;
    }
    std::vector<qr::TQrPage> Pages;
    QString Title;
};

// The program's output with the listing printed at once on the target
// instead of shown in the preview window.
class PrintedListingOutput : public qr::TQrReportOutput {
public:
    void GridReport(TReportRec& gridReport, dataset::TDataSet& dataSet, const QString& title, const QString& emptyText,
                    bool, const QString& printer) override
    {
        // Passes false in place of the caller's preview flag, so the base class prints to Target
        // and the pages are there once PrintListing returns.
        TQrReportOutput::GridReport(gridReport, dataSet, title, emptyText, false, printer);
    }
};

// The listing of a window whose grid shows forty columns, through the
// program's generator and layout: it is titled by the table's caption, every
// column the grid shows is printed with its label and both rows' values
// (wrapped onto further header rows rather than left out), and a column
// hidden in the grid is not.
TEST_F(AgendaReports, AListingOfFortyGridColumnsPrintsEveryShownColumn)
{
    db::TableDescBuilder b;
    b.NewTableDesc(u"SIROKY.DB"_s, 4096);
    b.AddFieldDesc(u"Klic"_s, db::FieldType::Int32);
    QStringList names;
    for (int i = 1; i <= 41; ++i) {
        // Two digits with a leading zero, S01x to S41x and values r1v01 to r2v41, so no label or
        // value is part of another and contains() cannot match the wrong column.
        names << u"S%1x"_s.arg(i, 2, 10, QChar(u'0'));
        b.AddFieldDesc(names.last(), db::FieldType::String, 12);
    }
    b.AddPrimaryKey({u"Klic"_s});
    m_general->createTable(b.Finish());
    for (int r = 1; r <= 2; ++r) {
        QVariantList values{r};
        for (int i = 1; i <= 41; ++i)
            values << u"r%1v%2"_s.arg(r).arg(i, 2, 10, QChar(u'0'));
        // One "?" for Klic and 41 times ", ?" make 42 placeholders, matching the row number and
        // the 41 strings in values.
        m_general->exec(u"insert into SIROKY (Klic, %1) values (?%2)"_s.arg(names.join(u", "_s), u", ?"_s.repeated(41)),
                        values);
    }
    TFTable table(m_general.get());
    table.SetName(u"taSiroky"_s);
    // The listing is titled by the dataset's caption.
    table.SetDisplayLabel(u"Široký seznam"_s);
    table.SetTableName(u"SIROKY"_s);
    table.Open();
    dataset::TDataSource source;
    source.SetDataSet(&table);
    auto* window = shell::CreateForm<TfmSiroky>(source);
    window->show();
    auto* grid = window->findChild<TFDBGrid*>(u"FDBGrid1"_s);
    ASSERT_NE(grid, nullptr);
    ASSERT_EQ(grid->ColumnCount(), 42);
    // The key column and the last column are hidden in the grid.
    grid->setColumnHidden(0, true);
    // Indexes count from 0: column 0 is Klic and 41 is S41x, which leaves the forty columns S01x
    // to S40x shown.
    grid->setColumnHidden(41, true);

    shell::test::TRecordingBoxes boxes;
    PageTarget target;
    PrintedListingOutput output;
    output.Target = &target;
    SetReportOutput(&output);
    window->PrintListing();
    // output and target are locals of this test, so the global pointer must leave them before they
    // go out of scope.
    SetReportOutput(&m_output);

    ASSERT_FALSE(target.Pages.empty());
    EXPECT_EQ(target.Title, u"Široký seznam"_s);
    QString text;
    for (const qr::TQrPage& page : target.Pages)
        text += page.PlainText() + u'\n';
    EXPECT_TRUE(text.contains(u"Široký seznam"_s));
    for (int i = 1; i <= 40; ++i) {
        const QString n = QString::number(i).rightJustified(2, u'0');
        EXPECT_TRUE(text.contains(u"S%1x"_s.arg(n))) << "label of column " << i;
        EXPECT_TRUE(text.contains(u"r1v%1"_s.arg(n))) << "first row, column " << i;
        EXPECT_TRUE(text.contains(u"r2v%1"_s.arg(n))) << "second row, column " << i;
    }
    EXPECT_FALSE(text.contains(u"S41x"_s));
    EXPECT_FALSE(text.contains(u"r1v41"_s));
    // The heading means "columns not printed"; its absence, with the forty labels found above,
    // shows that wide rows were wrapped and nothing was dropped.
    EXPECT_FALSE(text.contains(u"Nevytištěné sloupce"_s));
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'\n').toStdString();
    // The window is freed and pending events are flushed before the table closes, since its grid
    // still reads the table through source.
    shell::FreeForm(window);
    shell::test::Flush();
    table.Close();
}

}  // namespace
}  // namespace pelorn::reports
