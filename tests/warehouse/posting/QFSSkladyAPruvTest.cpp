// The stock posting wizard through its real window offscreen, over the
// posting fixture's company; screenshots of its pages go to the build folder.
#include "warehouse/posting/QFSSkladyAPruv.h"

#include "warehouse/data/StockPostingATestSupport.h"
#include "warehouse/registers/StockReportsTestSupport.h"

#include "framework/FrameworkTestSupport.h"
#include "framework/QFormServices.h"
#include "data/QDbFirma.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextEdit>

#include <gtest/gtest.h>

namespace pelorn::warehouse {
namespace {

using namespace Qt::Literals::StringLiterals;

// Drives the wizard by clicking its buttons and checks the page index, the texts, the message
// boxes and the posted documents. PageIndex runs 0 for the period, 1 and 2 for the check before
// and after it ran, 3 for the parameters and 4 for the run and its result. A test enters its
// movements with Add before it clicks through the pages. SetUp puts m_boxes in place of the
// message box handler, so a question takes its answer from there and its text can be compared;
// TearDown puts the previous handler back.
class SkladyAPruvWindow : public test::StockPostingTest {
protected:
    void SetUp() override
    {
        // Qt needs the application object before any widget is made.
        shell::test::EnsureApp();
        StockPostingTest::SetUp();
        // A skip or a fatal failure inside the base SetUp returns only from that function, so it
        // has to be asked for here before the window is built on the base's data.
        if (IsSkipped() || HasFatalFailure())
            return;
        m_previousBoxes = SetMsgBoxHandler(&m_boxes);
        // ID is a series of internal documents and SP is not. PostingByDocumentsAndAgain relies on
        // SP standing in the documents' series to get its refusal.
        SetSklPar({u"DoklRadaUctObd"_s, u"DoklRadaUctDokl"_s, u"UctovatPoDokl"_s}, {u"ID"_s, u"SP"_s, false});
        m_form = new TfmSSkladyAPruv(*m_sklad, *m_documents);
        m_form->show();
        // March 2008.
        m_form->feDatumOd->setDate(D(1));
        m_form->feDatumDo->setDate(D(31));
    }
    void TearDown() override
    {
        // The window was built on *m_sklad and *m_documents, so it goes before the base TearDown.
        // If it has already been deleted, or SetUp returned early, the pointer is null and delete
        // does nothing.
        delete m_form.data();
        // Runs before the handler is put back, so a box raised by pending events still lands in
        // m_boxes.
        shell::test::Flush();
        SetMsgBoxHandler(m_previousBoxes);
        StockPostingTest::TearDown();
    }
    // The folder lies beside the test executable. Neither result is looked at, so a picture that
    // cannot be written does not fail the test.
    void Shot(const QString& name)
    {
        const QString folder = QCoreApplication::applicationDirPath() + u"/screenshots"_s;
        QDir().mkpath(folder);
        m_form->grab().save(folder + u"/SkladyAPruv-"_s + name + u".png"_s);
    }
    // click() does nothing on a disabled button, so a Next the wizard does not allow leaves the
    // page as it was.
    void Next() { m_form->bibDalsi->click(); }

    // Becomes null by itself if the window is deleted on closing.
    QPointer<TfmSSkladyAPruv> m_form;
    test::ScriptedBoxes m_boxes;
    TMsgBoxHandler* m_previousBoxes = nullptr;
};
PELORN_DATA_BOTH_ENGINES(SkladyAPruvWindow);

TEST_P(SkladyAPruvWindow, CheckErrorsKeepTheUserOnTheCheckPage)
{
    Add({1, u"SV"_s, u"1"_s, 1, D(5)});
    // The empty last value is the debit account (UcetMD), the one error the check has to find.
    Add({2, u"SV"_s, u"2"_s, 1, D(6), u""_s});
    // The period page: the month follows the dates and the last posted period is empty.
    EXPECT_TRUE(m_form->rbMesic[2]->isChecked());
    EXPECT_EQ(m_form->windowTitle(), u"Průvodce zaúčtováním skladu metodou A"_s);
    EXPECT_FALSE(m_form->bibZpet->isVisible());
    // The argument is the month's number, while rbMesic counts from zero: 2 gives 1 to 29 February
    // 2008 and checks rbMesic[1].
    m_form->rbMesicClick(2);
    EXPECT_EQ(m_form->feDatumOd->date(), D(1, 2));
    EXPECT_EQ(m_form->feDatumDo->date(), D(29, 2));
    EXPECT_TRUE(m_form->rbMesic[1]->isChecked());
    // The end, 28 January, now lies before the start, 1 February, which disables Next.
    m_form->feDatumDo->setDate(D(28, 1));
    EXPECT_FALSE(m_form->bibDalsi->isEnabled());
    // Puts both dates back to March, which enables Next again for the clicks below.
    m_form->rbMesicClick(3);
    Shot(u"obdobi"_s);

    Next();
    EXPECT_EQ(m_form->PageIndex, 1);
    EXPECT_EQ(m_form->nbPages->currentWidget(), m_form->paKontroly);
    // The first Next only shows the check page with placeholders; the second one runs the check
    // and fills in the counts.
    EXPECT_EQ(m_form->laCntZauct->text(), u"..."_s);
    Next();
    EXPECT_EQ(m_form->PageIndex, 2);
    EXPECT_TRUE(m_form->ErrorsFound);
    EXPECT_FALSE(m_form->bibDalsi->isEnabled());
    // Both movements are counted as checked, and only SV2 as wrong.
    EXPECT_EQ(m_form->laCntZauct->text(), u"2"_s);
    EXPECT_EQ(m_form->laErrZauct->text(), u"1"_s);
    EXPECT_EQ(m_form->laInfoWasErr->text(),
              u"Kontrolované záznamy Pohybů obsahují chyby.\nUkončete průvodce zaúčtováním a chyby opravte."_s);
    EXPECT_TRUE(m_form->btKontrolaReport->isVisible());
    // Fields are separated by tabs. The accounts stand as debit/credit, so the missing debit
    // leaves "/132000".
    EXPECT_TRUE(
        m_form->CheckReportText().contains(u"SV2\t06.03.2008\t00001\tZ1\tHřebík\t/132000\tChyba: "
                                           u"Nevyplněný účet Má dáti"_s));
    // The check's protocol is left in the work folder.
    QFile protocol(QDir(data::CurrentWorkDir()).filePath(u"Kontroly ZauctA.rtf"_s));
    // Despite its .rtf name the protocol is read as plain UTF-8 lines, with each message on a line
    // of its own.
    ASSERT_TRUE(protocol.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(protocol.readAll()).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), u"Kontrola záznamů pohybů"_s);
    EXPECT_TRUE(lines.contains(u"Chyba: Nevyplněný účet Má dáti"_s)) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(m_boxes.shown.isEmpty()) << m_boxes.shown.join(u'\n').toStdString();
    Shot(u"kontroly-chyby"_s);
    // Back to the period; nothing was posted.
    m_form->bibZpet->click();
    // Back from the check's result goes straight to the period, not to page 1.
    EXPECT_EQ(m_form->PageIndex, 0);
    EXPECT_TRUE(Documents().isEmpty());
}

TEST_P(SkladyAPruvWindow, PostingByDocumentsAndAgain)
{
    Add({1, u"SV"_s, u"1"_s, 1, D(5)});
    // The last two values give the amount: 2 × 7 = 14.00, expected below on ID2.
    Add({2, u"SV"_s, u"2"_s, 1, D(6), u"131000"_s, u"112000"_s, 2, 7});
    Next();
    Next();  // the check, no error
    EXPECT_EQ(m_form->PageIndex, 2);
    EXPECT_FALSE(m_form->ErrorsFound);
    EXPECT_TRUE(m_form->bibDalsi->isEnabled());
    EXPECT_EQ(m_form->laInfoWasErr->text(),
              u"Kontrolované záznamy Pohybů jsou bez chyby.\nMůžete pokračovat tlačítkem Další."_s);
    EXPECT_FALSE(m_form->btKontrolaReport->isVisible());
    Next();
    EXPECT_EQ(m_form->PageIndex, 3);
    EXPECT_EQ(m_form->edUzavritDo->date(), D(31));
    // By documents: the series of documents, the other one disabled.
    m_form->ckPoDokladech->setChecked(true);
    EXPECT_FALSE(m_form->edRadaObdobi->isEnabled());
    EXPECT_TRUE(m_form->edRadaDoklady->isEnabled());
    m_form->ckPoSkladech->setChecked(false);
    Shot(u"parametry"_s);

    // A series that is not one of internal documents refuses the run.
    Next();
    // The run starts on entering page 4, and a refused run stays there too, with Back enabled so
    // that the parameters can be corrected.
    EXPECT_EQ(m_form->PageIndex, 4);
    EXPECT_EQ(m_boxes.shown, QStringList{u"Chyby v nastavení zaúčtování: Dokladová řada pro zaúčtování není interní "
                                         u"doklad."_s});
    EXPECT_EQ(m_form->reinfo->toPlainText(), u"Chyba vstupních podmínek zaúčtování metodou A"_s);
    EXPECT_TRUE(m_form->bibZpet->isEnabled());
    m_form->bibZpet->click();
    EXPECT_EQ(m_form->PageIndex, 3);
    m_form->edRadaDoklady->setText(u"ID"_s);
    Next();
    EXPECT_EQ(m_form->bibDalsi->text(), u"&Dokončit"_s);
    EXPECT_TRUE(m_form->reinfo->toPlainText().contains(u"Zaúčtování metodou A bylo provedeno"_s))
        << m_form->reinfo->toPlainText().toStdString();
    // By documents, each stock document gets its own internal document: SV1 becomes ID1 and SV2
    // becomes ID2.
    EXPECT_EQ(Documents(),
              (QStringList{u"ID1 100.00 Zaúčtování skladu SV1 [] "_s, u"ID2 14.00 Zaúčtování skladu SV2 [] "_s}));
    Shot(u"dokonceni"_s);
    // After a run without failure Back stays disabled; "Dokončit" closes.
    EXPECT_FALSE(m_form->bibZpet->isEnabled());
    Next();
    // Closing may delete the window, so the null test has to come first.
    EXPECT_TRUE(m_form.isNull() || m_form->IsClosed());
}

// An open movements browser that keeps an unsaved record while Refuse is set.
class MovementsWindowStub : public shell::test::TTestMdiForm {
public:
    MovementsWindowStub() : TTestMdiForm(u"fmSPohyb"_s, u"Pohyby skladových položek"_s) {}
    bool Refuse = false;

protected:
    void closeEvent(QCloseEvent* event) override
    {
        // An ignored close event keeps a Qt window open, which is how the stub plays a window that
        // cannot be closed.
        if (Refuse)
            event->ignore();
        else
            TTestMdiForm::closeEvent(event);
    }
};

TEST_P(SkladyAPruvWindow, TheStockWindowsCloseBeforeTheRun)
{
    Add({1, u"SV"_s, u"1"_s, 1, D(5)});
    QPointer<MovementsWindowStub> pohyby = new MovementsWindowStub;
    pohyby->show();
    pohyby->Refuse = true;
    // Lets the wizard find the stub under the name TfmSPohyb; other names get null.
    shell::RegisterFormDispatcher(shell::TFormModule::InvoicingWarehouse,
                                  [&pohyby](const QString& name, bool) -> shell::TfmAbs* {
                                      return name == u"TfmSPohyb"_s ? pohyby.data() : nullptr;
                                  });
    Next();
    Next();
    Next();
    ASSERT_EQ(m_form->PageIndex, 3);
    // A window that cannot close stops the run before anything is posted.
    Next();
    EXPECT_EQ(m_boxes.shown, QStringList{u"Zaúčtování metodou A: Okno „Pohyby skladových položek“ se nepodařilo "
                                         u"zavřít. Uložte nebo zrušte v něm rozpracovaný záznam a spusťte zaúčtování "
                                         u"znovu."_s});
    EXPECT_TRUE(Documents().isEmpty());
    EXPECT_TRUE(m_form->bibZpet->isEnabled());
    // Closing it, the run goes on.
    pohyby->Refuse = false;
    // Back leads to page 3, and the next click starts the run afresh.
    m_form->bibZpet->click();
    Next();
    EXPECT_TRUE(pohyby.isNull() || pohyby->isHidden());
    EXPECT_EQ(Documents().size(), 1);
    // The dispatcher refers to the local pohyby, so it is removed before that variable goes out of
    // scope.
    shell::RegisterFormDispatcher(shell::TFormModule::InvoicingWarehouse, {});
    delete pohyby.data();
}

TEST_P(SkladyAPruvWindow, APostedPeriodIsConfirmedFirst)
{
    SetSklPar({u"DatumOdZauctA"_s, u"DatumDoZauctA"_s}, {D(1), D(31)});
    // The parameters were written after SetUp had made the window; starting the wizard again makes
    // it show them as the last posted period.
    m_form->StartWizard();
    EXPECT_EQ(m_form->feDatumOldOd->date(), D(1));
    m_form->feDatumOd->setDate(D(1));
    m_form->feDatumDo->setDate(D(31));
    m_boxes.answers = {IDNO};
    Next();
    // Answering No keeps the user on the period page.
    EXPECT_EQ(m_form->PageIndex, 0);
    ASSERT_EQ(m_boxes.shown.size(), 1);
    EXPECT_TRUE(
        m_boxes.shown[0].contains(u"Zadané období se překrývá s posledním zaúčtovaným obdobím 01.03.2008 - "
                                  u"31.03.2008."_s));
    m_boxes.answers = {IDYES};
    Next();
    EXPECT_EQ(m_form->PageIndex, 1);
    // Skipping the check goes straight to the parameters.
    m_form->ckSkipChk->setChecked(true);
    Next();
    EXPECT_EQ(m_form->PageIndex, 3);
}

// The two buttons preview the wizard's reports for its period: the check's
// messages, and the posting by warehouses or without them.
TEST_P(SkladyAPruvWindow, TheCheckAndThePostingAsReports)
{
    // Output gains one template and one page text with each preview: index 0 is the check's
    // report, 1 and 2 are the two postings.
    test::TShippedReports shipped(*m_shared);
    ASSERT_TRUE(shipped.Ok());
    Add({1, u"SV"_s, u"1"_s, 1, D(5)});
    Add({2, u"SV"_s, u"2"_s, 1, D(6), u""_s, u"132000"_s, 2, 7});
    Next();
    Next();
    ASSERT_TRUE(m_form->ErrorsFound);
    m_form->btKontrolaReport->click();
    ASSERT_EQ(shipped.Output.Templates, QStringList{u"ChybyZauctovani.qr2"_s})
        << m_boxes.shown.join(u'\n').toStdString();
    for (const QString& expected : {u"Chyby a varování zaúčtování skladu metodou A"_s, u"01.03.2008 až 31.03.2008"_s,
                                    u"SV2"_s, u"Hřebík"_s, u"Nevyplněný účet Má dáti"_s, u"Počet hlášení:"_s})
        EXPECT_TRUE(shipped.Output.Pages[0].contains(expected)) << expected.toStdString() << "\n"
                                                                << shipped.Output.Pages[0].toStdString();
    // The report lists only movements with a message, so the correct SV1 must be missing.
    EXPECT_FALSE(shipped.Output.Pages[0].contains(u"SV1"_s));

    // The account given, the period is posted by warehouses.
    m_shared->exec(db::SqlBuilder::update(m_shared->requireTable(u"SPOHYBY.DB"_s), {u"UcetMD"_s}, {u"504000"_s},
                                          db::SqlBuilder::equals({u"Klic"_s}, {2})));
    // Back returns to the period, so the two clicks that follow repeat the check on the corrected
    // movement.
    m_form->bibZpet->click();
    Next();
    Next();
    ASSERT_FALSE(m_form->ErrorsFound);
    Next();
    m_form->ckPoSkladech->setChecked(true);
    Next();
    ASSERT_TRUE(m_form->reinfo->toPlainText().contains(u"Zaúčtování metodou A bylo provedeno"_s))
        << m_form->reinfo->toPlainText().toStdString();
    m_form->btnShowUct->click();
    ASSERT_EQ(shipped.Output.Templates.size(), 2);
    EXPECT_EQ(shipped.Output.Templates[1], u"ZauctovaniA.qr2"_s);
    const QString bySklad = shipped.Output.Pages[1];
    // 114,00 is the sum of both movements, 100.00 + 14.00, written with the decimal comma of the
    // report.
    for (const QString& expected : {u"Zaúčtování skladu metodou A po skladech"_s, u"01.03.2008 až 31.03.2008"_s,
                                    u"00001"_s, u"ID1"_s, u"504000"_s, u"132000"_s, u"114,00"_s, u"Celkem za sklad"_s})
        EXPECT_TRUE(bySklad.contains(expected)) << expected.toStdString() << "\n" << bySklad.toStdString();

    // Without warehouses the same documents, no warehouse totals.
    m_form->ckPoSkladech->setChecked(false);
    // The box is read at each preview: the other template is chosen without posting again.
    m_form->btnShowUct->click();
    ASSERT_EQ(shipped.Output.Templates.size(), 3);
    EXPECT_EQ(shipped.Output.Templates[2], u"ZauctovaniAs.qr2"_s);
    EXPECT_TRUE(shipped.Output.Pages[2].contains(u"114,00"_s)) << shipped.Output.Pages[2].toStdString();
    EXPECT_FALSE(shipped.Output.Pages[2].contains(u"Celkem za sklad"_s));
}

}  // namespace
}  // namespace pelorn::warehouse
