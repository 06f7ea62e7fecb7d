// The reports of the books run from their real windows offscreen: the
// journal window's chosen series and marked lines, the bank window's series
// and the chart window's current account limit what the report previews; a
// cancelled question previews nothing; a household's reports manager shows
// its own group captions. The shipped descriptions and templates are seeded
// into the reports folder as the program seeds them. Screenshots of the
// windows and the previews go to the build folder.
#include "documents/forms/DocumentWindowsTestSupport.h"

#include "data/DataModG.h"
#include "data/QAccessEntities.h"
#include "data/QBoFirma.h"
#include "documents/forms/QCFormServices.h"
#include "documents/forms/QFCDenik.h"
#include "documents/forms/QFCDocuments.h"
#include "framework/QFAskObdobi.h"
#include "ledger/data/DataModLRozvrh.h"
#include "ledger/data/QLStartingData.h"
#include "platform/db/SqlBuilder.h"
#include "ledger/forms/QFLRozvrh.h"
#include "platform/db/Database.h"
#include "reports/data/QRepFiles.h"
#include "reports/data/QRepPrint.h"
#include "reports/data/QRepRun.h"
#include "reports/data/QRepSeed.h"
#include "reports/data/QRepTypes.h"
#include "reports/data/cashjournal/QRepCashJournalReports.h"
#include "reports/data/ledger/QRepLedgerCommon.h"
#include "reports/data/ledger/QRepLedgerReports.h"
#include "reports/engine/QqrExpr.h"
#include "reports/engine/QqrHooks.h"
#include "reports/engine/QqrLayout.h"
#include "reports/forms/QFPreview.h"
#include "reports/forms/QFSestavy.h"
#include "reports/forms/QqrOutput.h"
#include "reports/functions/QRepFunctions.h"
#include "tests/data/DataTestSupport.h"
#include "tests/framework/FrameworkTestSupport.h"
#include "tests/framework/QFAskTestSupport.h"

#include <QCoreApplication>
#include <QDateEdit>
#include <QPushButton>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <tuple>
#include <vector>

namespace pelorn::documents::forms {
namespace {

using namespace Qt::Literals::StringLiterals;
using shell::test::Flush;

// Keeps the pages of a print job.
class TKeptPages : public reports::qr::TQrPrintTarget {
public:
    bool Print(const std::vector<reports::qr::TQrPage>& pages, const reports::qr::TQrPrintJob&) override
    {
        Pages = pages;
        return true;
    }
    std::vector<reports::qr::TQrPage> Pages;
};

// The stored print period of the user: March 2008.
class March2008 : public reports::TPrintSettingsSource {
public:
    QString CurrentPrinter() const override { return {}; }
    reports::TPrinterSettings LoadPrinterSettings(const QString&) const override { return {}; }
    void ReadPrintRange(bool& fromActive, QDate& from, bool& toActive, QDate& to) const override
    {
        fromActive = toActive = true;
        from = QDate(2008, 3, 1);
        to = QDate(2008, 3, 31);
    }
};

// The dialog of the account states, cancelled by the user; counts its calls.
class CancelledAccountStates : public reports::ledger::TAccountStatePrompt {
public:
    QString Prepare(db::Database&, db::Database&, pelorn::ledger::TPrepareUcRozvrhParams&) override
    {
        ++asked;
        return {};
    }
    int asked = 0;
};

// The reports manager over the test's settings file.
class TTestSestavy : public reports::TfmSestavy {
public:
    QString GetIniFileName() override { return shell::test::TestIniFileName(); }
};

// The document windows' company (double entry, the series PK, BU, BV, FV)
// with journal lines of March 2008 on the customers' account 311001 and the
// shipped reports of every group in its reports folder.
class BooksReportsWindow : public DocumentWindowsFixture {
protected:
    void SetUp() override
    {
        DocumentWindowsFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_dmG.SetFirmaKind(true, u"P"_s);
        m_dmGBefore = data::dmG;
        data::dmG = &m_dmG;
        m_firma->SetNazev(u"Stavby Říčany s.r.o."_s);
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            for (int entity : {1010, 1020, 1030, 1040, 1050, 1060, 1070, 1110, 1140, data::EntitySpravceSestav})
                data::CurrentUser->SetRight(firmaId, entity, true, data::RightFull);

        reports::RegisterFrameworkReportTypes();
        reports::ledger::RegisterLedgerReportTypes();
        reports::cashjournal::RegisterCashJournalReportTypes();
        reports::qr::InstallTemplateHooks();
        reports::functions::RegisterProgramReportFunctions();
        reports::SetReportDatabase(QString(), m_shared.get());
        reports::AttachReportWorkDatabase(m_shared.get());
        reports::SetReportOutput(&m_output);
        reports::SetPrintSettingsSource(&m_period);
        reports::SetReportsRootDir(m_reports.path());
        ASSERT_GT(reports::SeedShippedReports(QStringLiteral(PELORN_SHIPPED_REPORTS), m_reports.path()).added, 0);
        reports::BuildReportGroupTree();
        reports::ReloadReportGroups();
        m_shell = std::make_unique<shell::test::TTestIni>();
    }
    void TearDown() override
    {
        for (reports::TfmPreview* p : reports::OpenPreviews())
            p->close();
        Flush();
        if (m_manager)
            delete m_manager.data();
        if (ledger::fmLRozvrh)
            shell::FreeForm(ledger::fmLRozvrh);
        Flush();
        reports::ledger::SetAccountStatePrompt(nullptr);
        reports::SetPrintSettingsSource(nullptr);
        reports::SetReportOutput(nullptr);
        reports::SetReportsRootDir(QString());
        reports::BuildReportGroupTree();
        reports::AttachReportWorkDatabase(nullptr);
        reports::ClearReportDatabases();
        reports::SetTemplateHooks({});
        if (m_dmGBefore || data::dmG == &m_dmG)
            data::dmG = m_dmGBefore;
        m_shell.reset();
        DocumentWindowsFixture::TearDown();
    }

    // The books of the company: P double entry, J single entry, H a household.
    void SetKind(const QString& kind)
    {
        m_ledger->SetFirmaKind(kind);
        m_dmG.SetFirmaKind(true, kind);
        m_firma->SetTypOrganizace(kind);
        reports::ReloadReportGroups();
    }
    // A journal line of the series.
    void Line(const QString& rada, const QString& cislo, const QDate& date, const QString& md, const QString& d,
              double celkem, const QString& agenda = {}, const QString& smer = {}, const QString& sloupec = {})
    {
        Insert(u"CDENIK.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Doklad"_s, u"KdyUcPripad"_s, u"Druh"_s,
                u"UcetMD"_s, u"UcetD"_s, u"Celkem"_s, u"Text"_s, u"Agenda"_s, u"SmerPlatby"_s, u"Sloupec"_s},
               {rada, cislo, 1, 0, rada + cislo, date, u"PR"_s, md, d, celkem, u"Řádek "_s + rada + cislo, agenda, smer,
                sloupec});
    }
    // The double-entry lines: two invoices FV, a payment BU of the first,
    // a cash sale PK.
    void DoubleEntryLines()
    {
        Line(u"FV"_s, u"1"_s, {2008, 3, 5}, u"311001"_s, u"604000"_s, 1210.0);
        Line(u"FV"_s, u"2"_s, {2008, 3, 12}, u"311001"_s, u"604000"_s, 500.0);
        Line(u"BU"_s, u"1"_s, {2008, 3, 20}, u"221000"_s, u"311001"_s, 1000.0);
        Line(u"PK"_s, u"1"_s, {2008, 3, 25}, u"211000"_s, u"604000"_s, 300.0);
        m_documents->taDenik.Refresh();
        m_ledger->taRozvrh.Refresh();
    }
    TfmCDenik& OpenJournal()
    {
        ShowCDenikForm();
        Flush();
        EXPECT_TRUE(fmCDenik);
        return *fmCDenik;
    }
    int JournalLines() const
    {
        return m_shared
            ->scalar(u"select count(*) from "_s + db::quoteIdentifier(m_shared->requireTable(u"CDENIK.DB"_s)))
            .toInt();
    }

    // The preview opened last, once its last page is made (at most 60 s).
    static reports::TfmPreview* FinishedPreview()
    {
        const QList<reports::TfmPreview*> open = reports::OpenPreviews();
        if (open.isEmpty())
            return nullptr;
        QPointer<reports::TfmPreview> preview = open.back();
        QElapsedTimer t;
        t.start();
        while (preview && preview->Producing() && t.elapsed() < 60000)
            QCoreApplication::processEvents();
        Flush();
        return preview && !preview->Producing() ? preview.data() : nullptr;
    }
    // The text of the pages the preview's print command hands the printer;
    // runs of blanks read as one.
    static QString PrintedText(reports::TfmPreview& preview)
    {
        TKeptPages kept;
        preview.Target = &kept;
        preview.CurrentPrinter = [] { return u"Tiskarna"_s; };
        preview.PrinterMakesCopies = [](const QString&) { return true; };
        preview.Print(false);
        preview.Target = nullptr;
        QStringList texts;
        for (const reports::qr::TQrPage& page : kept.Pages)
            texts << page.PlainText();
        return texts.join(u"\n"_s).simplified();
    }
    // The text of the preview the window's command opened, the preview then
    // closed; empty when none opened.
    QString PreviewText(const QString& screenshot)
    {
        reports::TfmPreview* preview = FinishedPreview();
        if (!preview) {
            ADD_FAILURE() << "no preview\n" << m_answers.texts.join(u'\n').toStdString();
            return {};
        }
        const QString text = PrintedText(*preview);
        EXPECT_FALSE(text.contains(reports::qr::ErrorMark())) << text.toStdString();
        shell::test::SaveScreenshot(preview, screenshot);
        preview->close();
        Flush();
        return text;
    }
    static void ExpectTexts(const QString& text, const QStringList& present, const QStringList& absent)
    {
        for (const QString& p : present)
            EXPECT_TRUE(text.contains(p)) << p.toStdString() << "\n" << text.toStdString();
        for (const QString& a : absent)
            EXPECT_FALSE(text.contains(a)) << a.toStdString() << "\n" << text.toStdString();
    }

    data::TdmG m_dmG;
    data::TdmG* m_dmGBefore = nullptr;
    std::unique_ptr<shell::test::TTestIni> m_shell;
    QTemporaryDir m_reports;
    reports::qr::TQrReportOutput m_output;
    March2008 m_period;
    QPointer<reports::TfmSestavy> m_manager;
};
PELORN_DATA_BOTH_ENGINES(BooksReportsWindow);

// F6 in the journal window with the series FV chosen in its tree: the
// journal (the group's default report) lists the lines of FV only, under
// the header line of the series. A trial balance laid into the journal's
// group by the user, run from its menu with one line marked, takes its
// turnovers from that line alone.
TEST_P(BooksReportsWindow, JournalWindowSeriesAndMarkedLines)
{
    DoubleEntryLines();
    TfmCDenik& w = OpenJournal();
    SelectSeries(w, u"FV"_s);
    Flush();
    shell::test::SaveScreenshot(&w, u"books-journal-series-FV"_s);
    ASSERT_TRUE(reports::GroupHasDefaultReport(w.GetReportGroup()));
    w.PreviewDefaultReport();
    ExpectTexts(PreviewText(u"books-journal-series-FV-preview"_s),
                {u"Účetní deník"_s, u"Dokladová řada FV"_s, u"Řádek FV1"_s, u"Řádek FV2"_s, u"1 210,00"_s},
                {u"Řádek BU1"_s, u"Řádek PK1"_s});

    // The trial balance over the marked lines of the journal.
    const QDir root(m_reports.path());
    ASSERT_TRUE(QFile::copy(root.filePath(u"Ucetnictvi/Prehledy/Predlohy/Predvaha.qr2"_s),
                            root.filePath(u"Ucetnictvi/Denik/Predlohy/Predvaha.qr2"_s)));
    const QString file = u"24351OS@PRVN@Obratová předvaha označených řádků.txt"_s;
    data::test::WriteFile(root.filePath(u"Ucetnictvi/Denik/"_s + file),
                          "[Nastaveni]\r\nTyp=2435\r\nPredloha=Predvaha.qr2\r\nZdrojOznacenychZaznamu=taDenik\r\n"
                          "[Data]\r\nZdroj=Predvaha\r\n[Obdobi]\r\nKdyUcPripad=OdDo\r\n");
    reports::ReloadReportGroups();
    TFTable& denik = m_documents->taDenik;
    ASSERT_TRUE(denik.Locate(u"DoklRada;DoklCislo"_s, QVariantList{u"FV"_s, u"1"_s}));
    denik.MarkedRows().SetMarked(true);
    ASSERT_EQ(denik.MarkedRows().Count(), 1);
    w.PrintGroupReport(file, false);
    // 311 and 604 moved by the marked invoice alone (both invoices: 1 710,00).
    ExpectTexts(PreviewText(u"books-trial-balance-marked-preview"_s),
                {u"Obratová předvaha"_s, u"Označené záznamy"_s, u"311"_s, u"604"_s, u"1 210,00"_s},
                {u"1 710,00"_s, u"221"_s, u"211"_s});
    EXPECT_TRUE(m_answers.texts.isEmpty()) << m_answers.texts.join(u'\n').toStdString();
}

// The journal of the current account run from the chart window's menu:
// the lines of 311001 on either side, no other account's.
TEST_P(BooksReportsWindow, ChartWindowCurrentAccount)
{
    DoubleEntryLines();
    ledger::ShowLRozvrhForm();
    Flush();
    ASSERT_TRUE(ledger::fmLRozvrh);
    ledger::TfmLRozvrh& w = *ledger::fmLRozvrh;
    EXPECT_EQ(w.GetReportGroup(), u"UctovyRozvrh"_s);
    ASSERT_TRUE(m_ledger->taRozvrh.Locate(u"Ucet"_s, u"311001"_s));
    Flush();
    shell::test::SaveScreenshot(&w, u"books-chart-311001"_s);
    w.PrintGroupReport(u"24340OS@PRVN@Deník účtu.txt"_s, false);
    ExpectTexts(PreviewText(u"books-chart-311001-preview"_s),
                {u"Deník účtu"_s, u"311001"_s, u"Řádek FV1"_s, u"Řádek FV2"_s, u"Řádek BU1"_s, u"1 710,00"_s},
                {u"Řádek PK1"_s});
    EXPECT_TRUE(m_answers.texts.isEmpty()) << m_answers.texts.join(u'\n').toStdString();
}

// The account states' dialog cancelled: F6 of the journal window previews
// nothing, says nothing and changes nothing.
TEST_P(BooksReportsWindow, ACancelledQuestionPrintsNothing)
{
    DoubleEntryLines();
    CancelledAccountStates prompt;
    reports::ledger::SetAccountStatePrompt(&prompt);
    TfmCDenik& w = OpenJournal();
    SelectSeries(w, u"FV"_s);
    Flush();
    const int lines = JournalLines();
    w.PreviewDefaultReport();
    Flush();
    EXPECT_EQ(prompt.asked, 1);
    EXPECT_TRUE(reports::OpenPreviews().isEmpty());
    EXPECT_TRUE(m_answers.texts.isEmpty()) << m_answers.texts.join(u'\n').toStdString();
    EXPECT_EQ(JournalLines(), lines);
    // The report is free for the next run, which previews.
    reports::ledger::SetAccountStatePrompt(nullptr);
    w.PreviewDefaultReport();
    ExpectTexts(PreviewText(u"books-journal-after-cancel-preview"_s), {u"Dokladová řada FV"_s}, {});
}

// Bad input entered in the windows themselves: a period whose start lies
// after its end given in the journal window's "Období tisku"; the chart
// window without a current account (its filter shows none); its current
// account deleted meanwhile by another station. Each is said in Czech,
// nothing is previewed, the account states are not asked for and nothing
// stored changes.
TEST_P(BooksReportsWindow, BadInputFromTheWindowsPrintsNothing)
{
    DoubleEntryLines();
    CancelledAccountStates prompt;
    reports::ledger::SetAccountStatePrompt(&prompt);
    const QString rozvrh = db::quoteIdentifier(m_shared->requireTable(u"LROZVRH.DB"_s));
    const auto accounts = [&] { return m_shared->scalar(u"select count(*) from "_s + rozvrh).toInt(); };
    const int lines = JournalLines();
    int stored = accounts();
    const auto expectRefused = [&](const QString& message) {
        Flush();
        EXPECT_TRUE(reports::OpenPreviews().isEmpty());
        ASSERT_EQ(m_answers.texts.size(), 1) << m_answers.texts.join(u'\n').toStdString();
        EXPECT_TRUE(m_answers.texts.front().contains(message)) << m_answers.texts.front().toStdString();
        m_answers.texts.clear();
        EXPECT_EQ(prompt.asked, 0);
        EXPECT_EQ(JournalLines(), lines);
        EXPECT_EQ(accounts(), stored);
    };

    // The journal for 31.3. to 1.3.2008.
    TfmCDenik& journal = OpenJournal();
    QString caption;
    shell::test::WhenModal([&caption](QWidget* w) {
        caption = w->windowTitle();
        auto* d = qobject_cast<shell::TfmAskObdobi*>(w);
        ASSERT_NE(d, nullptr);
        d->dtpOd->setDate(QDate(2008, 3, 31));
        d->dtpDo->setDate(QDate(2008, 3, 1));
        d->btOK->click();
    });
    journal.PrintGroupReport(u"24300OS@68PRVN@Účetní deník.txt"_s, true);
    EXPECT_EQ(caption, u"Období tisku"_s);
    expectRefused(u"Počátek období 31.3.2008 leží za jeho koncem 1.3.2008."_s);
    // Its chosen series would narrow the account's journal too.
    shell::FreeForm(fmCDenik);
    Flush();

    // The account's journal from the chart window showing no account.
    ledger::ShowLRozvrhForm();
    Flush();
    ASSERT_TRUE(ledger::fmLRozvrh);
    ledger::TfmLRozvrh& chart = *ledger::fmLRozvrh;
    TFTable& table = m_ledger->taRozvrh;
    table.SetFilter(u"Ucet = '999999'"_s);
    table.SetFiltered(true);
    Flush();
    ASSERT_TRUE(table.IsEmpty());
    shell::test::SaveScreenshot(&chart, u"books-chart-no-account"_s);
    const QString file = u"24340OS@PRVN@Deník účtu.txt"_s;
    chart.PrintGroupReport(file, false);
    expectRefused(u"Není vybrán žádný záznam"_s);

    // Its current account deleted by another station.
    table.SetFiltered(false);
    table.SetFilter(QString());
    ASSERT_TRUE(table.Locate(u"Ucet"_s, u"604000"_s));
    m_shared->exec(u"delete from "_s + rozvrh + u" where \"Ucet\" = ?"_s, {u"604000"_s});
    stored = accounts();
    chart.PrintGroupReport(file, false);
    expectRefused(u"Vybraný záznam již neexistuje"_s);

    // A sound request previews again.
    ASSERT_TRUE(table.Locate(u"Ucet"_s, u"311001"_s));
    reports::ledger::SetAccountStatePrompt(nullptr);
    chart.PrintGroupReport(file, false);
    ExpectTexts(PreviewText(u"books-chart-after-bad-input-preview"_s), {u"Řádek FV1"_s, u"Řádek BU1"_s}, {});
}

// Single-entry books: the money journal (F6) and the journal by columns and
// kinds run from the journal window with the series PK chosen show the
// series in their header and list its lines only.
TEST_P(BooksReportsWindow, MoneyJournalOfTheChosenSeries)
{
    SetKind(u"J"_s);
    Line(u"PK"_s, u"1"_s, {2008, 3, 10}, {}, {}, 121.0, u"P"_s, u"P"_s, u"11"_s);
    Line(u"PK"_s, u"2"_s, {2008, 3, 11}, {}, {}, 45.0, u"P"_s, u"V"_s, u"18"_s);
    Line(u"BU"_s, u"1"_s, {2008, 3, 12}, {}, {}, 777.0, u"B"_s, u"P"_s, u"11"_s);
    m_documents->taDenik.Refresh();
    TfmCDenik& w = OpenJournal();
    EXPECT_EQ(w.windowTitle(), u"Peněžní deník"_s);
    SelectSeries(w, u"PK"_s);
    Flush();
    shell::test::SaveScreenshot(&w, u"books-money-journal-series-PK"_s);
    ASSERT_TRUE(reports::GroupHasDefaultReport(w.GetReportGroup()));
    w.PreviewDefaultReport();
    ExpectTexts(PreviewText(u"books-money-journal-series-PK-preview"_s),
                {u"Peněžní deník"_s, u"Dokladová řada PK"_s, u"121,00"_s, u"45,00"_s}, {u"777,00"_s});
    w.PrintGroupReport(u"24050OS@JCH@Deník podle sloupců a druhů.txt"_s, false);
    ExpectTexts(PreviewText(u"books-columns-and-kinds-series-PK-preview"_s),
                {u"Deník podle sloupců a druhů"_s, u"Dokladová řada PK"_s, u"Řádek PK1"_s, u"Řádek PK2"_s},
                {u"Řádek BU1"_s});
    EXPECT_TRUE(m_answers.texts.isEmpty()) << m_answers.texts.join(u'\n').toStdString();
}

// The development of income and expenditure run from the bank statements'
// window with the series BU chosen: the items of BU in the period only.
TEST_P(BooksReportsWindow, BankDevelopmentOfTheChosenSeries)
{
    SetKind(u"J"_s);
    AddStatement();  // BU/1: a receipt of 100.00 on 10 March
    // Another series in the period, the same series before it.
    for (const auto& [rada, cislo, date, castka] : {std::tuple{u"BV"_s, u"1"_s, QDate(2008, 3, 12), 777.0},
                                                    std::tuple{u"BU"_s, u"2"_s, QDate(2008, 2, 15), 333.0}}) {
        Insert(u"CBANKA.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"KdyVystaveno"_s, u"PocetPolozek"_s},
               {rada, cislo, rada + cislo, date, 1});
        Insert(u"CBANKAP.DB"_s,
               {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Text"_s, u"SmerPlatby"_s, u"Castka"_s, u"CastkaVlastni"_s,
                u"KdyUcPripad"_s, u"ZpusobUctovani"_s},
               {rada, cislo, 1, u"Platba"_s, u"P"_s, castka, castka, date, u"N"_s});
    }
    m_documents->taBanka.Refresh();
    m_documents->taBankaP.Refresh();
    ShowCBankaForm();
    Flush();
    ASSERT_TRUE(fmCBanka);
    TfmCBanka& w = *fmCBanka;
    SelectSeries(w, u"BU"_s);
    Flush();
    shell::test::SaveScreenshot(&w, u"books-bank-series-BU"_s);
    w.PrintGroupReport(u"21010OS@Vývoj příjmů a výdajů na bankovních účtech.txt"_s, false);
    ExpectTexts(PreviewText(u"books-bank-development-BU-preview"_s),
                {u"Vývoj příjmů a výdajů na bankovních účtech"_s, u"Období 1.3.2008 až 31.3.2008"_s,
                 u"Dokladová řada BU"_s, u"100,00"_s},
                {u"777,00"_s, u"333,00"_s});
    EXPECT_TRUE(m_answers.texts.isEmpty()) << m_answers.texts.join(u'\n').toStdString();
}

// A household's reports manager names the groups of its books as a
// household does; a company of single-entry books sees the companies'
// names.
TEST_P(BooksReportsWindow, HouseholdReportGroupCaptions)
{
    struct Case {
        const char* Kind;
        QStringList Shown, Hidden;
        std::vector<QStringList> Titles;  // of the three groups after the columns
    };
    const QStringList household = {u"Skupiny"_s, u"Místa"_s, u"Činnosti"_s, u"Osoby"_s};
    const QStringList company = {u"Sloupce"_s, u"Střediska"_s, u"Výkony"_s, u"Zakázky"_s};
    const auto titles = [](const QStringList& whose) {
        std::vector<QStringList> out;
        for (const QString& w : whose)
            out.push_back({u"Přehled podle "_s + w, u"Doklady podle "_s + w, u"Denní přehled podle "_s + w,
                           u"Příjmy a výdaje podle "_s + w, u"Obraty podle "_s + w});
        return out;
    };
    for (const Case& c : {Case{"H", household, company, titles({u"míst"_s, u"činností"_s, u"osob"_s})},
                          Case{"J", company, household, titles({u"středisek"_s, u"výkonů"_s, u"zakázek"_s})}}) {
        SCOPED_TRACE(c.Kind);
        SetKind(QString::fromLatin1(c.Kind));
        m_manager = shell::CreateForm<TTestSestavy>();
        m_manager->PrinterInstalled = [] { return true; };
        m_manager->RebuildTree();
        m_manager->show();
        Flush();
        const auto found = [this](const QString& text) {
            return !m_manager->Tree()->findItems(text, Qt::MatchExactly | Qt::MatchRecursive).isEmpty();
        };
        for (const QString& s : c.Shown)
            EXPECT_TRUE(found(s)) << s.toStdString();
        for (const QString& h : c.Hidden)
            EXPECT_FALSE(found(h)) << h.toStdString();
        // The groups of places, activities and persons (centres, activities
        // and jobs) list their own reports.
        for (int g = 1; g < 4; ++g) {
            const QList<QTreeWidgetItem*> items =
                m_manager->Tree()->findItems(c.Shown[g], Qt::MatchExactly | Qt::MatchRecursive);
            ASSERT_EQ(items.size(), 1) << c.Shown[g].toStdString();
            QStringList reports;
            for (int i = 0; i < items.front()->childCount(); ++i)
                if (items.front()->child(i)->childCount() == 0)
                    reports << items.front()->child(i)->text(0);
            EXPECT_EQ(reports.size(), c.Titles[g - 1].size()) << reports.join(u", "_s).toStdString();
            for (const QString& t : c.Titles[g - 1])
                EXPECT_TRUE(reports.contains(t)) << t.toStdString() << ": " << reports.join(u", "_s).toStdString();
        }
        ASSERT_TRUE(m_manager->SelectGroup(u"Sloupce"_s));
        Flush();
        shell::test::SaveScreenshot(m_manager->SubWindow() ? static_cast<QWidget*>(m_manager->SubWindow())
                                                           : static_cast<QWidget*>(m_manager.data()),
                                    u"books-reports-manager-"_s + QString::fromLatin1(c.Kind));
        ASSERT_TRUE(m_manager->SelectGroup(u"Strediska"_s));
        Flush();
        shell::test::SaveScreenshot(m_manager->SubWindow() ? static_cast<QWidget*>(m_manager->SubWindow())
                                                           : static_cast<QWidget*>(m_manager.data()),
                                    u"books-reports-manager-places-"_s + QString::fromLatin1(c.Kind));
        delete m_manager.data();
        Flush();
    }
}

// The balance sheet run from the reports manager: for a year whose layout
// the company lacks it says so; with the account states' dialog cancelled
// it is silent; either way nothing is previewed and no stored statement
// value changes.
TEST_P(BooksReportsWindow, StatementsOfABadPeriodOrACancelledDialogPrintNothing)
{
    DoubleEntryLines();
    for (const pelorn::ledger::TStartingTable& t : pelorn::ledger::StartingData(u"P"_s, 2008)) {
        if (t.tableName.compare(u"LAlgorit.DB"_s, Qt::CaseInsensitive) != 0)
            continue;
        const QString stored = m_shared->requireTable(t.tableName);
        for (const pelorn::ledger::TStartingRow& row : t.rows)
            m_shared->exec(db::SqlBuilder::insert(stored, row.fields, row.values));
    }
    const QString algorit = db::quoteIdentifier(m_shared->requireTable(u"LALGORIT.DB"_s));
    m_shared->exec(u"update "_s + algorit + u" set \"Hodnota\" = 7, \"MinulaHodnota\" = 5"_s);
    const auto values = [&] {
        return m_shared
            ->scalar(u"select count(*) from "_s + algorit + u" where \"Hodnota\" = 7 and \"MinulaHodnota\" = 5"_s)
            .toInt();
    };
    const int rows = values();
    ASSERT_GT(rows, 100);
    CancelledAccountStates prompt;
    reports::ledger::SetAccountStatePrompt(&prompt);

    m_manager = shell::CreateForm<TTestSestavy>();
    m_manager->PrinterInstalled = [] { return true; };
    m_manager->MayDo = [](int) { return true; };
    m_manager->RebuildTree();
    m_manager->show();
    Flush();
    ASSERT_TRUE(m_manager->SelectGroup(u"Vykazy"_s));
    ASSERT_TRUE(m_manager->SelectReport(u"00100OS@P@Rozvaha v plném rozsahu.txt"_s));
    Flush();
    struct Case {
        const char* Name;
        const char *From, *To;
        int Asked;            // the dialog's calls so far
        const char* Message;  // a part of the one message, or none
    };
    const Case cases[] = {
        {"2007: the layout of 2005 is not the company's", "1.1.2007", "31.12.2007", 0, "RP5"},
        {"March 2008, the dialog cancelled", "1.3.2008", "31.3.2008", 1, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        m_manager->findChild<QLineEdit*>(u"DatumOd"_s)->setText(QString::fromLatin1(c.From));
        m_manager->findChild<QLineEdit*>(u"DatumDo"_s)->setText(QString::fromLatin1(c.To));
        m_answers.texts.clear();
        EXPECT_FALSE(m_manager->PreviewReport());
        Flush();
        EXPECT_EQ(prompt.asked, c.Asked);
        EXPECT_TRUE(reports::OpenPreviews().isEmpty());
        if (c.Message) {
            ASSERT_EQ(m_answers.texts.size(), 1) << m_answers.texts.join(u'\n').toStdString();
            EXPECT_TRUE(m_answers.texts.front().contains(QString::fromLatin1(c.Message)))
                << m_answers.texts.front().toStdString();
        } else {
            EXPECT_TRUE(m_answers.texts.isEmpty()) << m_answers.texts.join(u'\n').toStdString();
        }
        EXPECT_EQ(values(), rows);
    }
    shell::test::SaveScreenshot(m_manager->SubWindow() ? static_cast<QWidget*>(m_manager->SubWindow())
                                                       : static_cast<QWidget*>(m_manager.data()),
                                u"books-reports-manager-balance-sheet"_s);
}

}  // namespace
}  // namespace pelorn::documents::forms
