// The receivables and payables window and the payment-orders window on a
// small company, through the real windows offscreen.
#include "documents/forms/QCFormServices.h"
#include "documents/forms/QFCPZ.h"
#include "documents/forms/QFCPrevPrik.h"

#include "documents/data/PaymentsTestSupport.h"
#include "foundation/FExIniFiles.h"
#include "foundation/forms/FDBGrids.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QLNavigator.h"
#include "platform/dataset/TField.h"
#include "shell/framework/FrameworkTestSupport.h"
#include "shell/framework/QFAbsDbTabs.h"
#include "shell/framework/QMainCommandRegistry.h"

#include <QAction>
#include <QPushButton>
#include <QHeaderView>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <functional>

namespace pelorn::documents::forms {
namespace {

using namespace Qt::Literals::StringLiterals;
using shell::test::Flush;

class PZWindows : public test::PaymentsTest {
protected:
    void SetUp() override
    {
        shell::test::EnsureApp();
        PaymentsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_main = std::make_unique<shell::test::TFakeMain>();
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            data::CurrentUser->SetRight(firmaId, 1030, true, data::RightFull);
        AddSeries(u"PP"_s, u"1"_s, u"PP"_s);
        m_ledger->taDoklRady.Refresh();
        m_documents->taPokladna.SetMasterSource(nullptr);
    }
    void TearDown() override
    {
        for (shell::TfmAbs* form :
             {static_cast<shell::TfmAbs*>(fmCPZ.data()), static_cast<shell::TfmAbs*>(fmCPrevPrik.data())})
            shell::FreeForm(form);
        Flush();
        m_main.reset();
        PaymentsTest::TearDown();
    }
    // The window at its root: every series.
    TfmCPZ& OpenPZ()
    {
        ShowCPZForm();
        Flush();
        fmCPZ->twNavig()->setCurrentItem(fmCPZ->twNavig()->topLevelItem(0));
        m_documents->taPZ.Refresh();
        return *fmCPZ;
    }
    TfmCPrevPrik& OpenOrders()
    {
        ShowCPrevPrikForm();
        Flush();
        return *fmCPrevPrik;
    }
    void SelectSeries(shell::TfmAbsDbNvg& form, const QString& rada)
    {
        for (QTreeWidgetItemIterator it(form.twNavig()); *it; ++it)
            if (ledger::NodeRada(*it) == rada)
                form.twNavig()->setCurrentItem(*it);
    }

    std::unique_ptr<shell::test::TFakeMain> m_main;
};

TEST_P(PZWindows, LayoutFollowsTheCompanyKindAndThePostingRight)
{
    struct TCase {
        const char* kind;
        bool right;
        bool household, postingTab;
        const char* caption;
    };
    const TCase cases[] = {
        {"P", true, false, true, "Pohledávky a závazky"},
        {"P", false, false, false, "Pohledávky a závazky"},
        {"J", true, false, false, "Pohledávky a závazky"},
        {"H", true, true, false, "Plánované příjmy a výdaje"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + (c.right ? " right" : " no right"));
        m_ledger->SetFirmaKind(QString::fromLatin1(c.kind));
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            data::CurrentUser->SetRight(firmaId, 1050, c.right, 260);
        TfmCPZ& w = OpenPZ();
        EXPECT_EQ(w.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_EQ(w.ScrollBoxDU()->isVisibleTo(&w), c.household);
        EXPECT_EQ(w.ScrollBox1()->isVisibleTo(&w), !c.household);
        EXPECT_EQ(w.PostingTabShown(), c.postingTab);
        // The list opens at its left edge, its scroll bar with it.
        EXPECT_EQ(w.FDBGrid1()->horizontalHeader()->offset(), 0);
        EXPECT_EQ(w.FDBGrid1()->horizontalScrollBar()->value(), 0);
        w.UpdateCommands();
        EXPECT_EQ(w.Command(u"miSouvisejiciPZ"_s)->isVisible(), !c.household);
        EXPECT_EQ(w.Command(u"miZuctovatRozdilyPlateb"_s)->isVisible(), QLatin1String(c.kind) == u"P"_s);
        shell::test::SaveScreenshot(&w, u"pz-"_s + QString::fromLatin1(c.kind) + (c.right ? u"-right"_s : u""_s));
        shell::FreeForm(fmCPZ);
        Flush();
    }
}

TEST_P(PZWindows, RowColoursOfSettledCancelledAndInvoiceRecords)
{
    Insert(u"CPZ.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SmerPlatby"_s, u"Celkem"_s,
            u"Uhrazeno"_s, u"Zalohy"_s, u"UhrazenoDrive"_s, u"Stornovano"_s, u"UhrazenoVse"_s},
           {u"FV"_s, u"7"_s, u"FV7"_s, u"VF"_s, u"P"_s, 100.004, 100.0, 0.0, 0.0, false, false});
    Insert(u"CPZ.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SmerPlatby"_s, u"Celkem"_s,
            u"Uhrazeno"_s, u"Zalohy"_s, u"UhrazenoDrive"_s, u"Stornovano"_s, u"UhrazenoVse"_s},
           {u"FV"_s, u"8"_s, u"FV8"_s, u"PZ"_s, u"P"_s, 500.0, 0.0, 0.0, 0.0, true, false});
    Insert(u"CPZ.DB"_s,
           {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SmerPlatby"_s, u"Celkem"_s,
            u"Uhrazeno"_s, u"Zalohy"_s, u"UhrazenoDrive"_s, u"Stornovano"_s, u"UhrazenoVse"_s},
           {u"FV"_s, u"9"_s, u"FV9"_s, u"VF"_s, u"P"_s, 500.0, 0.0, 0.0, 0.0, false, false});
    TfmCPZ& w = OpenPZ();
    TFTable& t = m_documents->taPZ;
    t.Refresh();
    struct TCase {
        const char* dokladS;
        bool silver, grey, strike;
    };
    for (const TCase& c : {TCase{"FV7", true, false, false}, TCase{"FV8", true, false, true},
                           TCase{"FV9", false, true, false}, TCase{"FV1", false, false, false}}) {
        SCOPED_TRACE(c.dokladS);
        ASSERT_TRUE(t.Locate(u"DokladS"_s, QString::fromLatin1(c.dokladS)));
        bool silver = false, grey = false, strike = false;
        w.RowColours(silver, grey, strike);
        EXPECT_EQ(silver, c.silver);
        EXPECT_EQ(grey, c.grey);
        EXPECT_EQ(strike, c.strike);
    }
    // The grid paints each row by its own values, not the current record's:
    // on FV1, the rows FV7 (settled) and FV9 (an issued invoice's).
    ASSERT_TRUE(t.Locate(u"DokladS"_s, u"FV1"_s));
    for (const auto& [row, colour] : {std::pair{2, QColor(0xC0, 0xC0, 0xC0)}, std::pair{4, QColor(0xF0, 0xF0, 0xF0)}}) {
        QColor background(Qt::white);
        bool highlighted = false;
        w.FDBGrid1()->OnCalcCellColor(w.FDBGrid1(), 0, row, highlighted, false, background);
        EXPECT_EQ(background, colour) << row;
    }
    // While inserting, 0.004 to pay is not painted as settled.
    t.Append();
    t.FieldByName(u"DokladS"_s)->SetValue(u"FV10"_s);
    t.FieldByName(u"Celkem"_s)->SetValue(0.004);
    bool silver = true, grey = true, strike = true;
    w.RowColours(silver, grey, strike);
    EXPECT_FALSE(silver);
    t.Cancel();
    shell::test::SaveScreenshot(&w, u"pz-colours"_s);
}

TEST_P(PZWindows, PaymentsAndRelatedRecordsQueries)
{
    Insert(u"CBANKA.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s}, {u"BU"_s, u"1"_s, u"BU1"_s});
    Insert(u"CBANKAP.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"DokladS"_s, u"Castka"_s, u"KdyUcPripad"_s},
           {u"BU"_s, u"1"_s, 3, u"FV1"_s, 210.0, QDate(2008, 4, 1)});
    Insert(u"CDENIK.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"Doklad"_s, u"DokladS"_s, u"Celkem"_s,
            u"KdyUcPripad"_s, u"Uhrada"_s},
           {u"ZZ"_s, u"5"_s, 0, 1, u"ZZ5"_s, u"FV1"_s, 1000.0, QDate(2008, 5, 1), true});
    Insert(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SouvisejiciDoklad"_s},
           {u"FV"_s, u"5"_s, u"FV5"_s, u"PZ"_s, u"FV1"_s});
    Insert(u"CPZ.DB"_s, {u"DoklSRada"_s, u"DoklSCislo"_s, u"DokladS"_s, u"Agenda"_s, u"SouvisejiciDoklad"_s},
           {u"FV"_s, u"6"_s, u"FV6"_s, u"PZ"_s, u""_s});
    TfmCPZ& w = OpenPZ();
    m_documents->taPZ.Refresh();
    ASSERT_TRUE(m_documents->taPZ.Locate(u"DokladS"_s, u"FV1"_s));
    const auto rows = [this](const TSettlementQuery& q) {
        dataset::TQuery query;
        query.SetDatabase(m_shared.get());
        query.SetSQL(q.SqlText);
        for (auto it = q.Params.cbegin(); it != q.Params.cend(); ++it)
            query.ParamByName(it.key()).SetValue(it.value());
        query.Open();
        QStringList out;
        for (; !query.Eof(); query.Next())
            out << query.Fields(2 < query.FieldCount() ? 2 : 0)->AsString();
        return out;
    };
    EXPECT_EQ(rows(w.PaymentsQuery()), (QStringList{u"BU1"_s, u"ZZ5"_s}));
    // The related records never list the record itself, nor records with
    // an empty related document.
    const TSettlementQuery related = w.RelatedQuery();
    dataset::TQuery query;
    query.SetDatabase(m_shared.get());
    query.SetSQL(related.SqlText);
    for (auto it = related.Params.cbegin(); it != related.Params.cend(); ++it)
        query.ParamByName(it.key()).SetValue(it.value());
    query.Open();
    QStringList found;
    for (; !query.Eof(); query.Next())
        found << query.Fields(0)->AsString();
    EXPECT_EQ(found, QStringList{u"FV5"_s});
}

TEST_P(PZWindows, SelectedSeriesBeyondTheLastNodeSelectsTheLast)
{
    TfmCPZ& w = OpenPZ();
    w.SelectNodeIndex(99);
    int count = 0;
    for (QTreeWidgetItemIterator it(w.twNavig()); *it; ++it)
        ++count;
    EXPECT_EQ(w.SelectedNodeIndex(), count - 1);
}

TEST_P(PZWindows, CommandsAreRegistered)
{
    RegisterDocumentFormsServices();
    EXPECT_TRUE(shell::IsMainCommandRegistered(u"miLPZ"_s));
    EXPECT_TRUE(shell::IsMainCommandRegistered(u"miLPrevodniPrikazy"_s));
    EXPECT_NE(OpenCFormByClassName(u"TfmCPrevPrik"_s, true), nullptr);
    EXPECT_NE(OpenCFormByClassName(u"TfmCPZ"_s, true), nullptr);
    UnregisterDocumentFormsServices();
    EXPECT_FALSE(shell::IsMainCommandRegistered(u"miLPZ"_s));
}

TEST_P(PZWindows, PaymentOrdersPages)
{
    Insert(u"CPREPR.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"Datum"_s, u"DatumSpl"_s, u"PocetPolozek"_s},
           {u"PP"_s, u"1"_s, u"PP1"_s, QDate(2008, 6, 2), QDate(2008, 6, 2), 1});
    Insert(u"CPREPRP.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Firma"_s, u"Castka"_s},
           {u"PP"_s, u"1"_s, 1, u"ALFA"_s, 500.0});
    m_documents->taPrevPrik.Refresh();
    TfmCPrevPrik& w = OpenOrders();
    EXPECT_EQ(w.TabSet1()->count(), 3);
    EXPECT_EQ(w.TabSet1()->tabText(2), u"Položky v&šech příkazů"_s);
    shell::test::SaveScreenshot(&w, u"orders-list"_s);
    ASSERT_TRUE(w.ShowPage(TDocPage::Items));
    EXPECT_FALSE(w.ItemsReadOnly());
    shell::test::SaveScreenshot(&w, u"orders-items"_s);
    // The items of all orders at the root are read-only, the header editors off.
    w.twNavig()->setCurrentItem(w.twNavig()->topLevelItem(0));
    ASSERT_TRUE(w.ShowPage(TDocPage::AllItems));
    EXPECT_TRUE(w.ItemsReadOnly());
    w.UpdateCommands();
    EXPECT_FALSE(w.HeaderBox()->isEnabled());
    shell::test::SaveScreenshot(&w, u"orders-all-items"_s);
    // The partner's account is refused on read-only items.
    m_answers.texts.clear();
    EXPECT_FALSE(w.TakePartnerAccount({u"35-1"_s, u"0100"_s, u""_s}));
    EXPECT_EQ(m_answers.texts.last(), u"Navigátor nelze použít pokud není povolen zápis do údaje"_s);
    // F7 from the all items goes to the list.
    w.ChangeGrid();
    EXPECT_EQ(w.CurrentPage(), TDocPage::List);
    // A whole-order template is refused at the root.
    m_answers.texts.clear();
    w.ApplyTemplateText(u"Recs=0\rProVnitPotreby=Nájem"_s);
    EXPECT_EQ(m_answers.texts.last(), u"Nový příkaz podle vzoru lze uložit pouze do konkrétní řady dokladů. Vyberte "
                                      "řadu v obsahu (Alt+B)."_s);
    EXPECT_EQ(Rows(u"CPREPR.DB"_s), 1);
}

TEST_P(PZWindows, HomebankingNeedsRight200)
{
    for (const bool right : {true, false}) {
        SCOPED_TRACE(right);
        for (int firmaId : {data::FirmaAll, m_firma->ID()})
            data::CurrentUser->SetRight(firmaId, 1030, right, 200);
        TfmCPrevPrik& w = OpenOrders();
        w.CloseIfNoAccess();
        EXPECT_EQ(w.btExportHB()->isVisibleTo(&w), right);
        EXPECT_EQ(w.Command(u"miExportHB"_s)->isVisible(), right);
        shell::FreeForm(fmCPrevPrik);
        Flush();
    }
}

TEST_P(PZWindows, HomebankingExportsTheCurrentOrder)
{
    Insert(u"CPREPR.DB"_s, {u"DoklRada"_s, u"DoklCislo"_s, u"Doklad"_s, u"Datum"_s, u"DatumSpl"_s},
           {u"PP"_s, u"1"_s, u"PP1"_s, QDate(2008, 6, 2), QDate(2008, 6, 2)});
    m_documents->taPrevPrik.Refresh();
    for (int firmaId : {data::FirmaAll, m_firma->ID()})
        data::CurrentUser->SetRight(firmaId, 1030, true, 200);
    TfmCPrevPrik& w = OpenOrders();
    w.CloseIfNoAccess();
    ASSERT_TRUE(w.Header().Locate(u"Doklad"_s, u"PP1"_s));
    // The button and the command both run the export of the order shown;
    // this one has no items, so the export refuses it with its message.
    for (const auto& run : std::initializer_list<std::function<void()>>{
             [&] { w.btExportHB()->click(); }, [&] { w.Command(u"miExportHB"_s)->trigger(); }}) {
        m_answers.texts.clear();
        run();
        EXPECT_EQ(m_answers.texts, QStringList{u"Příkaz k úhradě neobsahuje žádnou položku, export nelze provést"_s});
    }
}

PELORN_DATA_BOTH_ENGINES(PZWindows);

}  // namespace
}  // namespace pelorn::documents::forms
