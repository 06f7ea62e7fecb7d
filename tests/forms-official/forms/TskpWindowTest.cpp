// A new official form handed over as a form data text opens in the form
// window with the manager and is stored by its first Apply or Save; a
// stored locked form is shown read-only and printed as a PDF document; a
// user who may not save keeps no form window (offscreen).
#include "forms-official/forms/QFKAbsTskp.h"
#include "forms-official/forms/QFKDefTskp.h"
#include "forms-official/forms/QFKTiskopisy.h"
#include "forms-official/forms/QFKTskpManager.h"

#include "data/DataModuleTestSupport.h"
#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "foundation/FStrUtils.h"
#include "foundation/forms/FSysUtils.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFMsgList.h"
#include "framework/QFormServices.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/LedgerTestSupport.h"
#include "ledger/forms/QFLTexty.h"
#include "ledger/forms/QLFormServices.h"
#include "ledger/forms/QLRegisterCommands.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintPreviewDialog>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;
using shell::test::Flush;

const QString kSheet =
    u"[FormHead]\r\nDefID=ni_05IntrastatOdesl\r\nGroup=Statistika\r\n[Values]\r\nRok=2008\r\n"
    u"Mesic=2\r\nNazev=Firma s.r.o.\r\nPocRadku=1\r\nKodZbozi1=27101941\r\n"
    u"Popis1=Nafta <motorová> & olej\r\n"_s;

class TskpWindow : public data::test::CompanyEngineTest {
protected:
    void SetUp() override
    {
        shell::test::EnsureApp();
        data::test::CompanyEngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        OpenModules();
        m_main = std::make_unique<shell::test::TFakeMain>();
        m_boxes = std::make_unique<shell::test::TRecordingBoxes>();
        // Without right 102 no form window stays open.
        for (int right : {kRightTskpNew, kRightTskpOpenSave, kRightTskpPrint, kRightTskpExport})
            data::CurrentUser->SetRight(data::FirmaAll, kEntityTiskopisy, true, right);
    }
    void TearDown() override
    {
        if (m_form)
            shell::FreeForm(m_form);
        if (m_window)
            shell::FreeForm(m_window);
        if (fmKTiskopisy)
            shell::FreeForm(fmKTiskopisy);
        Flush();
        m_boxes.reset();
        m_main.reset();
        data::test::CompanyEngineTest::TearDown();
    }
    // A form stored as a new form of the company's table, locked when
    // Locked, opened in the form window (no definitions installed).
    TfmKDefTskp* OpenStored(const QString& text, bool locked)
    {
        TTskpDataText data;
        QString error;
        EXPECT_TRUE(ParseTskpDataText(text, data, error)) << error.toStdString();
        int klic = 0;
        const dataset::TRefusal refusal = DoOpenNovyTskp(*data::dmLsys->dbS(), data, klic);
        EXPECT_FALSE(refusal) << refusal.Message().toStdString();
        if (refusal)
            return nullptr;
        if (locked)
            data::dmLsys->dbS()->exec(u"UPDATE %1 SET \"UsrLock\" = ? WHERE \"Klic\" = ?"_s.arg(
                                          db::quoteIdentifier(data::dmLsys->dbS()->requireTable(kTskpTable))),
                                      {true, klic});
        return OpenStoredTskpForm(*data::dmLsys->dbS(), m_forms.path(), klic);
    }
    QTemporaryDir m_forms;
    QPointer<TfmKDefTskp> m_form;
    QPointer<TfmKDefTskp> m_window;
    std::unique_ptr<shell::test::TFakeMain> m_main;
    std::unique_ptr<shell::test::TRecordingBoxes> m_boxes;
};

// The store is tested on both engines with the data; the window on one.
INSTANTIATE_TEST_SUITE_P(Sqlite, TskpWindow, ::testing::Values(data::test::Engine::Sqlite), data::test::engineName);

TEST_P(TskpWindow, AStoredFormIsShownReadOnly)
{
    m_form = OpenStored(kSheet, true);
    ASSERT_NE(m_form, nullptr) << m_boxes->Texts.join(u'\n').toStdString();
    EXPECT_TRUE(m_boxes->Texts.isEmpty()) << m_boxes->Texts.join(u'\n').toStdString();
    Flush();
    EXPECT_EQ(CountRows(kTskpTable), 1);
    EXPECT_EQ(CountRows(kTskpTable, u"\"Klic\" = ? AND \"DefID\" = ?"_s, {m_form->Klic(), u"ni_05IntrastatOdesl"_s}),
              1);
    EXPECT_EQ(m_form->windowTitle(), u"Intrastat - odeslání"_s);
    EXPECT_TRUE(m_form->ReadOnly());
    EXPECT_TRUE(m_form->imZamek->isVisible());
    EXPECT_FALSE(m_form->sbtSave->isEnabled());
    EXPECT_FALSE(m_form->btApply->isEnabled());

    // The values in the order of the text, none editable.
    const QStringList names{u"Rok"_s, u"Mesic"_s, u"Nazev"_s, u"PocRadku"_s, u"KodZbozi1"_s, u"Popis1"_s};
    for (const QString& name : names) {
        auto* edit = qobject_cast<QLineEdit*>(m_form->FieldControl(name));
        ASSERT_NE(edit, nullptr) << name.toStdString();
        EXPECT_TRUE(edit->isReadOnly()) << name.toStdString();
    }
    EXPECT_EQ(qobject_cast<QLineEdit*>(m_form->FieldControl(u"Rok"_s))->text(), u"2008"_s);
    EXPECT_EQ(qobject_cast<QLineEdit*>(m_form->FieldControl(u"Popis1"_s))->text(), u"Nafta <motorová> & olej"_s);
    EXPECT_TRUE(m_form->btTisk->isVisibleTo(m_form) && m_form->btTisk->isEnabled());
    EXPECT_TRUE(m_form->miExport->isVisible());
    shell::test::SaveScreenshot(m_main->MainWidget(), u"KAbsTskp"_s);

    // The stored text as the producer wrote it, and the form as a PDF
    // document, written beside the target first.
    TTskpRow row;
    ASSERT_TRUE(LoadTskpRow(*data::dmLsys->dbS(), m_form->Klic(), row));
    EXPECT_EQ(row.Body, kSheet);
    QTemporaryDir dir;
    QString error;
    const QString pdf = dir.filePath(u"Intrastat.pdf"_s);
    ASSERT_TRUE(m_form->ExportToPdf(pdf, error)) << error.toStdString();
    QFile printed(pdf);
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    EXPECT_TRUE(printed.read(5) == "%PDF-");
    EXPECT_GT(printed.size(), 1000);
    EXPECT_FALSE(QFile::exists(pdf + u".part"_s));
    // The printed form carries the values as they stand.
    EXPECT_EQ(m_form->FieldPrintText(u"Popis1"_s), u"Nafta <motorová> & olej"_s);
    EXPECT_FALSE(m_form->ExportToPdf(dir.filePath(u"chybí/x.pdf"_s), error));
    EXPECT_FALSE(error.isEmpty());
}

// A text that is no form data text, or a user without the right to create
// a form: the reason in an error box, no window, no row.
TEST_P(TskpWindow, NothingOpensOrIsStoredOnARefusal)
{
    m_window = OpenTskpWithData(u"DefID=ni_05IntrastatOdesl\r\n"_s);
    EXPECT_EQ(m_window, nullptr);
    EXPECT_EQ(m_boxes->Texts, QStringList{u"Tiskopis nelze vytvořit.\nData tiskopisu musí začínat oddílem [FormHead] "
                                          u"(řádek 1: DefID=ni_05IntrastatOdesl)."_s});
    data::CurrentUser->SetRight(data::FirmaAll, kEntityTiskopisy, false, kRightTskpNew);
    m_window = OpenTskpWithData(kSheet);
    EXPECT_EQ(m_window, nullptr);
    ASSERT_EQ(m_boxes->Texts.size(), 2);
    EXPECT_EQ(m_boxes->Texts[1], data::TBoUser::RightRefusal(kRightTskpNew, kEntityTiskopisy).Message());
    EXPECT_EQ(CountRows(kTskpTable), 0);
}

// Without the print and export rights the window only shows the values.
TEST_P(TskpWindow, PrintingAndSavingFollowTheRights)
{
    for (int right : {kRightTskpPrint, kRightTskpExport})
        data::CurrentUser->SetRight(data::FirmaAll, kEntityTiskopisy, false, right);
    m_form = OpenStored(kSheet, true);
    ASSERT_NE(m_form, nullptr);
    EXPECT_FALSE(m_form->btTisk->isVisibleTo(m_form));
    EXPECT_FALSE(m_form->btTiskPrilohy->isVisibleTo(m_form));
    EXPECT_FALSE(m_form->btTiskPoznamky->isVisibleTo(m_form));
    EXPECT_FALSE(m_form->miExport->isVisible());
    EXPECT_NE(m_form->FieldControl(u"Popis1"_s), nullptr);
}

// The definition-driven window stores through its session: the first Apply
// makes the row, Save edits it and closes; a store that fails keeps the
// window and its values, and the retry stores once.
TEST_P(TskpWindow, ADefinitionFormIsStoredThroughItsSession)
{
    data::CurrentUser->SetRight(data::FirmaAll, kEntityTiskopisy, true, kRightTskpOpenSave);
    db::Database* shared = data::dmLsys->dbS();
    QTemporaryDir dir;
    ASSERT_TRUE(SeedTskpDefinitions(dir.path()).Errors.isEmpty());
    TfmKDefTskp window(dir.path());
    TFormFillerRequest request;
    request.DataText = kSheet;
    QString error;
    ASSERT_TRUE(window.OpenForm(request, error)) << error.toStdString();
    window.AttachSession(std::make_unique<TTskpFillSession>(*shared, request));
    window.show();

    SetTskpStoreTestHook([] { throw std::runtime_error("disk full"); });
    EXPECT_FALSE(window.Apply());
    SetTskpStoreTestHook({});
    ASSERT_FALSE(m_boxes->Texts.isEmpty());
    EXPECT_TRUE(m_boxes->Texts.back().contains(u"disk full"_s));
    EXPECT_EQ(CountRows(kTskpTable), 0);

    ASSERT_TRUE(window.Apply());
    EXPECT_TRUE(window.isVisible());
    const int klic =
        Scalar(u"SELECT MAX(\"Klic\") FROM %1"_s.arg(db::quoteIdentifier(shared->requireTable(kTskpTable)))).toInt();
    qobject_cast<QLineEdit*>(window.FieldControl(u"Mesic"_s))->insert(u"3"_s);
    ASSERT_TRUE(window.Save());
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(CountRows(kTskpTable), 1);
    TTskpRow row;
    ASSERT_TRUE(LoadTskpRow(*shared, klic, row));
    EXPECT_TRUE(row.Body.contains(u"Mesic=23\r\n"_s)) << row.Body.toStdString();
    EXPECT_EQ(row.Tskp, -1);
}

// "&Nový ..." offers the definitions valid today; the chosen one opens as a
// new empty form in the work area. Without any definition an error box.
TEST_P(TskpWindow, ANewFormIsChosenFromTheValidDefinitions)
{
    db::Database* shared = data::dmLsys->dbS();
    QTemporaryDir dir;
    EXPECT_EQ(OpenNewTskpForm(*shared, dir.path()), nullptr);
    ASSERT_FALSE(m_boxes->Texts.isEmpty());
    EXPECT_EQ(m_boxes->Texts.back(), u"Není nainstalována žádná platná definice tiskopisu."_s);

    ASSERT_TRUE(SeedTskpDefinitions(dir.path()).Errors.isEmpty());
    QStringList offered;
    QTimer::singleShot(0, [&offered] {
        auto* list = qobject_cast<shell::TfmMsgList*>(QApplication::activeModalWidget());
        ASSERT_NE(list, nullptr);
        for (int i = 0; i < list->lbMsgs->count(); ++i)
            offered << list->lbMsgs->item(i)->text();
        list->lbMsgs->setCurrentRow(int(offered.indexOf(u"Statistika - Intrastat - odeslání"_s)));
        list->btOpravit->click();
    });
    TfmKDefTskp* window = OpenNewTskpForm(*shared, dir.path());
    ASSERT_NE(window, nullptr);
    // Only the definitions valid today: the 2005 ones, not those of 2004;
    // the payroll's forms (valid without bounds) by their group first.
    QStringList statistics;
    for (const QString& text : offered)
        if (text.startsWith(u"Statistika"_s))
            statistics << text;
    EXPECT_EQ(statistics, (QStringList{u"Statistika - Intrastat - odeslání"_s, u"Statistika - Intrastat - přijetí"_s}));
    EXPECT_TRUE(offered.contains(u"Mzdy - Pracovní smlouva"_s)) << offered.join(u'\n').toStdString();
    EXPECT_TRUE(offered.front().startsWith(u"Mzdy - "_s));
    EXPECT_EQ(window->Form().DefID(), u"ni_05IntrastatOdesl"_s);
    ASSERT_EQ(m_main->Area->subWindowList().size(), 1);
    EXPECT_EQ(m_main->Area->subWindowList().front()->widget(), window);
    ASSERT_TRUE(window->Save());
    EXPECT_EQ(CountRows(kTskpTable, u"\"DefID\" = ?"_s, {u"ni_05IntrastatOdesl"_s}), 1);
    Flush();
    EXPECT_TRUE(m_main->Area->subWindowList().isEmpty());
}

// The Intrastat wizard's sheet: the manager and the new form in a form
// window of the work area, with no row until the first Apply; Apply makes
// the one row and Save edits it.
TEST_P(TskpWindow, AHandedOverFormOpensInTheFormWindowWithoutARow)
{
    data::CurrentUser->SetRight(data::FirmaAll, kEntityTiskopisy, true, kRightTskpOpenSave);
    m_window = OpenTskpWithData(kSheet);
    ASSERT_NE(m_window, nullptr) << m_boxes->Texts.join(u'\n').toStdString();
    Flush();
    EXPECT_TRUE(m_boxes->Texts.isEmpty()) << m_boxes->Texts.join(u'\n').toStdString();
    EXPECT_NE(fmKTiskopisy, nullptr);
    EXPECT_EQ(m_window->SubWindow() ? m_window->SubWindow()->mdiArea() : nullptr, m_main->Area);
    EXPECT_EQ(m_window->Form().DefID(), u"ni_05IntrastatOdesl"_s);
    EXPECT_EQ(m_window->windowTitle(), u"Intrastat - odeslání"_s);
    EXPECT_FALSE(m_window->ReadOnly());
    EXPECT_EQ(CountRows(kTskpTable), 0);
    shell::test::SaveScreenshot(m_main->MainWidget(), u"KDefTskpIntrastat"_s);

    ASSERT_TRUE(m_window->Apply());
    EXPECT_EQ(CountRows(kTskpTable, u"\"DefID\" = ? AND \"Tskp\" = -1"_s, {u"ni_05IntrastatOdesl"_s}), 1);
    const int klic = m_window->Klic();
    EXPECT_GT(klic, 0);
    ASSERT_TRUE(m_window->Save());
    Flush();
    EXPECT_EQ(CountRows(kTskpTable), 1);
    TTskpRow row;
    ASSERT_TRUE(LoadTskpRow(*data::dmLsys->dbS(), klic, row));
    EXPECT_TRUE(row.Body.contains(u"Popis1=Nafta <motorová> & olej\r\n"_s)) << row.Body.toStdString();
}

// The hand-over with a form-type descriptor: the manager, then for a type
// below 0 the new form of the lines in a form window (no row yet), with no
// lines the choice of the definitions valid today; a type of 0 or more
// opens no form window.
TEST_P(TskpWindow, OpenTskpInManagerOpensANewFormOfTheDataTextKind)
{
    const auto formWindows = [this] {
        int count = 0;
        for (QMdiSubWindow* sub : m_main->Area->subWindowList())
            count += qobject_cast<TfmKAbsTskp*>(sub->widget()) ? 1 : 0;
        return count;
    };
    const QStringList lines = kSheet.split(u"\r\n"_s, Qt::SkipEmptyParts);
    TTskp builtIn;
    builtIn.TypeNumber = 14;
    EXPECT_EQ(OpenTskpInManager(builtIn, &lines), nullptr);
    Flush();
    EXPECT_NE(fmKTiskopisy, nullptr);
    EXPECT_EQ(formWindows(), 0);
    EXPECT_TRUE(m_boxes->Texts.isEmpty()) << m_boxes->Texts.join(u'\n').toStdString();

    m_window = OpenTskpInManager(TTskp{}, &lines);
    ASSERT_NE(m_window, nullptr) << m_boxes->Texts.join(u'\n').toStdString();
    Flush();
    EXPECT_EQ(formWindows(), 1);
    EXPECT_EQ(m_window->Form().DefID(), u"ni_05IntrastatOdesl"_s);
    EXPECT_EQ(m_window->Form().Value(u"Popis1"_s), u"Nafta <motorová> & olej"_s);
    EXPECT_EQ(m_window->Klic(), 0);
    EXPECT_EQ(CountRows(kTskpTable), 0);
    shell::FreeForm(m_window);
    Flush();

    // No lines: the definitions to choose from; none is installed here.
    EXPECT_EQ(OpenTskpInManager(TTskp{}, nullptr), nullptr);
    EXPECT_EQ(m_boxes->Texts, QStringList{u"Není nainstalována žádná platná definice tiskopisu."_s});
    EXPECT_EQ(formWindows(), 0);
    EXPECT_EQ(CountRows(kTskpTable), 0);
}

// A user without right 102 (open and save) keeps no form window: a handed
// over form opens none, and an open window closes without a question when
// the main window finds the right taken away; nothing is stored.
TEST_P(TskpWindow, WithoutTheSaveRightNoFormWindowStays)
{
    data::CurrentUser->SetRight(data::FirmaAll, kEntityTiskopisy, false, kRightTskpOpenSave);
    EXPECT_EQ(OpenTskpWithData(kSheet), nullptr);
    Flush();
    EXPECT_TRUE(m_boxes->Texts.isEmpty()) << m_boxes->Texts.join(u'\n').toStdString();
    EXPECT_TRUE(m_main->Window.findChildren<TfmKAbsTskp*>().isEmpty());

    data::CurrentUser->SetRight(data::FirmaAll, kEntityTiskopisy, true, kRightTskpOpenSave);
    m_window = OpenTskpWithData(kSheet);
    ASSERT_NE(m_window, nullptr);
    qobject_cast<QLineEdit*>(m_window->FieldControl(u"Mesic"_s))->insert(u"3"_s);
    ASSERT_TRUE(m_window->IsModified());
    data::CurrentUser->SetRight(data::FirmaAll, kEntityTiskopisy, false, kRightTskpOpenSave);
    m_window->CloseIfNoAccess();
    Flush();
    EXPECT_EQ(m_window, nullptr);
    EXPECT_TRUE(m_boxes->Texts.isEmpty()) << m_boxes->Texts.join(u'\n').toStdString();
    EXPECT_EQ(CountRows(kTskpTable), 0);
}

// A new form's attachment begins with the company's identification, part of
// the form as read (no change to save), and the first store writes it.
TEST_P(TskpWindow, ANewFormsAttachmentNamesTheCompany)
{
    data::TBoFirma firma(nullptr);
    firma.SetNazev(u"Pila s.r.o."_s);
    firma.SetICO(u"12345678"_s);
    data::CurrentUser->SetRight(data::FirmaAll, data::EntitySpravceFirem, true, data::RightAccessAllFirmy);
    data::SetCurrentFirma(&firma);
    m_window = OpenTskpWithData(kSheet);
    data::SetCurrentFirma(nullptr);
    ASSERT_NE(m_window, nullptr) << m_boxes->Texts.join(u'\n').toStdString();
    EXPECT_EQ(m_window->rePrilohy->toPlainText(), u"Název: Pila s.r.o.\nIČO: 12345678"_s);
    EXPECT_FALSE(m_window->IsModified());
    ASSERT_TRUE(m_window->Apply());
    TFormFillerRequest stored;
    ASSERT_TRUE(ReadTskpFillerRequest(*data::dmLsys->dbS(), m_window->Klic(), stored));
    QTextDocument attachment;
    attachment.setHtml(stored.Priloha);
    EXPECT_EQ(attachment.toPlainText(), u"Název: Pila s.r.o.\nIČO: 12345678"_s);
}

// A company with the ledger open: the form window's texts lookup.
class TskpTextsLookup : public ledger::test::LedgerTest {
protected:
    void SetUp() override
    {
        shell::test::EnsureApp();
        ledger::test::LedgerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        m_main = std::make_unique<shell::test::TFakeMain>();
        m_boxes = std::make_unique<shell::test::TRecordingBoxes>();
        for (int right : {kRightTskpNew, kRightTskpOpenSave})
            data::CurrentUser->SetRight(data::FirmaAll, kEntityTiskopisy, true, right);
        ledger::RegisterLedgerFormsDispatcher();
        ledger::RegisterLedgerRegisterCommands();
    }
    void TearDown() override
    {
        if (ledger::fmLTexty)
            shell::FreeForm(ledger::fmLTexty);
        if (m_window)
            shell::FreeForm(m_window);
        if (fmKTiskopisy)
            shell::FreeForm(fmKTiskopisy);
        shell::SetLookupMode(false);
        Flush();
        shell::RegisterFormDispatcher(shell::TFormModule::LedgerRegisters, {});
        m_boxes.reset();
        m_main.reset();
        ledger::test::LedgerTest::TearDown();
    }
    QPointer<TfmKDefTskp> m_window;
    std::unique_ptr<shell::test::TFakeMain> m_main;
    std::unique_ptr<shell::test::TRecordingBoxes> m_boxes;
};

INSTANTIATE_TEST_SUITE_P(Sqlite, TskpTextsLookup, ::testing::Values(data::test::Engine::Sqlite),
                         data::test::engineName);

// F12 (and Ctrl+Up) in a text field opens the texts register as its lookup,
// positioned on the field's text; the chosen text comes back into the field.
TEST_P(TskpTextsLookup, F12InATextFieldTakesAText)
{
    ASSERT_NE(ledger::dmL, nullptr);
    dataset::TDataSet& texty = ledger::dmL->taTexty;
    ASSERT_TRUE(ReportedCall([&] {
        if (!texty.Active())
            texty.Open();
        texty.Append();
        texty.FieldByName(u"Text"_s)->SetAsString(u"Nafta motorová"_s);
        texty.Post();
    }));
    m_window = OpenTskpWithData(kSheet);
    ASSERT_NE(m_window, nullptr) << m_boxes->Texts.join(u'\n').toStdString();
    auto* popis = qobject_cast<QLineEdit*>(m_window->FieldControl(u"Popis1"_s));
    ASSERT_NE(popis, nullptr);
    m_window->ShowAndActivate();
    popis->setFocus();
    Flush();
    QTest::keyClick(popis, Qt::Key_F12);
    Flush();
    ASSERT_NE(ledger::fmLTexty, nullptr) << m_boxes->Texts.join(u'\n').toStdString();
    EXPECT_EQ(ledger::fmLTexty->LookupCaller(), m_window.data());
    shell::test::SaveScreenshot(m_main->MainWidget(), u"KDefTskpTexty"_s);
    ASSERT_TRUE(ReportedCall(
        [&] { ASSERT_TRUE(ledger::fmLTexty->MainDataSet()->Locate(u"Text"_s, u"Nafta motorová"_s, {})); }));
    ledger::fmLTexty->ReturnLookupValue(true);
    Flush();
    EXPECT_EQ(popis->text(), u"Nafta motorová"_s);
    EXPECT_EQ(m_window->Form().Value(u"Popis1"_s), u"Nafta motorová"_s);
    EXPECT_TRUE(m_window->IsModified());
}

}  // namespace
}  // namespace pelorn::forms_official
