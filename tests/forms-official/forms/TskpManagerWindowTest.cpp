// The forms manager (offscreen) over the office module's forms table: the
// three views, the neighbour chosen after a delete, locked forms, a form
// shown in a window, the rights and a form another station holds.
#include "forms-official/forms/QFKTskpManager.h"

#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "forms-official/data/QTskpManager.h"
#include "data/tables/MakeTables.h"
#include "forms-official/forms/QFKAbsTskp.h"
#include "forms-official/forms/QFKDefTskp.h"
#include "foundation/forms/FStdCtrls.h"
#include "foundation/FExIniFiles.h"
#include "foundation/forms/FDBGrids.h"
#include "framework/FrameworkTestSupport.h"
#include "ledger/data/LedgerTestSupport.h"
#include "office/data/DataModK.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/RecordLock.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <QThread>
#include <QTreeView>

#include <gtest/gtest.h>

#include <memory>

namespace pelorn::forms_official {
namespace {

using namespace Qt::Literals::StringLiterals;
using shell::test::Flush;

// Answers the questions in turn (then No) and keeps what was shown.
class TAnswerBoxes : public TMsgBoxHandler {
public:
    TAnswerBoxes() { m_previous = SetMsgBoxHandler(this); }
    ~TAnswerBoxes() override { SetMsgBoxHandler(m_previous); }
    int Show(const QString&, const QString& text, int flags) override
    {
        Texts << text;
        return Answers.isEmpty() ? MsgBoxDefaultButton(flags) : Answers.takeFirst();
    }
    void BringToFront() override {}
    QStringList Texts;
    QList<int> Answers;

private:
    TMsgBoxHandler* m_previous;
};

class TskpManagerWindow : public ledger::test::LedgerTest {
protected:
    void SetUp() override
    {
        shell::test::EnsureApp();
        LedgerTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        data::CurrentUser->SetRight(data::FirmaAll, kEntityTiskopisy, true, data::RightFull);
        for (int right : {kRightTskpNew, kRightTskpOpenSave, kRightTskpDelete, kRightTskpLock, kRightTskpPrint})
            data::CurrentUser->SetRight(data::FirmaAll, kEntityTiskopisy, true, right);
        m_office = std::make_unique<office::TdmK>(*m_ledger);
        QString error;
        ASSERT_TRUE(m_office->OpenData(m_local.get(), m_shared.get(), false, error)) << error.toStdString();
        m_office->SetTableConfirmations(false, false);
        m_main = std::make_unique<shell::test::TFakeMain>();
        m_boxes = std::make_unique<TAnswerBoxes>();
    }
    void TearDown() override
    {
        for (TfmKAbsTskp* form : m_main ? m_main->Window.findChildren<TfmKAbsTskp*>() : QList<TfmKAbsTskp*>())
            shell::FreeForm(form);
        if (fmKTiskopisy)
            shell::FreeForm(fmKTiskopisy);
        Flush();
        m_boxes.reset();
        m_main.reset();
        m_office.reset();
        LedgerTest::TearDown();
    }
    // A form: key, kind, tax year, filing year, order in its group, locked.
    void AddForm(int klic, int tskp, int rok, int rokPodani, int order, bool locked = false)
    {
        Insert(
            u"KTSKP.DB"_s,
            {u"Klic"_s, u"Tskp"_s, u"UsrLock"_s, u"RokZdanovaciObdobi"_s, u"RokPodani"_s, u"AuxOrder"_s,
             u"AuxSubTskp"_s, u"Caption"_s, u"Period"_s, u"Body"_s, u"Characteristics"_s, u"Porizeno"_s, u"Zmeneno"_s},
            {klic, tskp, locked, rok, rokPodani, order, 0, u"Tiskopis %1"_s.arg(klic), u"%1"_s.arg(rok),
             u"[FormHead]\r\nDefID=7\r\n[Values]\r\nRok=%1\r\n"_s.arg(rok), u"Charakteristika %1"_s.arg(klic),
             QDateTime(QDate(2026, 1, 5), QTime(8, 0)), QDateTime(QDate(2026, 1, 6), QTime(9, 0))});
    }
    // The four forms of most tests: by tax period 2024 [4], 2025 [1, 2],
    // unset [3]; by filing year 2025 [4], 2026 [1, 2, 3].
    void AddFourForms()
    {
        AddForm(1, -7, 2025, 2026, 1);
        AddForm(2, -7, 2025, 2026, 2);
        AddForm(3, 14, kTskpYearUnset, 2026, 3);
        AddForm(4, -7, 2024, 2025, 4, true);
    }
    TfmKTiskopisy& Open()
    {
        m_office->taTskp.Refresh();
        ShowKTiskopisyForm();
        Flush();
        EXPECT_TRUE(fmKTiskopisy);
        return *fmKTiskopisy;
    }
    // The tree as "group: form, form" lines.
    static QStringList Tree(TfmKTiskopisy& form)
    {
        QStringList lines;
        auto* model = qobject_cast<QStandardItemModel*>(form.tvTiskopisy->model());
        for (int g = 0; g < model->rowCount(); ++g) {
            QStringList children;
            for (int i = 0; i < model->item(g)->rowCount(); ++i)
                children << model->item(g)->child(i)->text();
            lines << model->item(g)->text() + u": "_s + children.join(u", "_s);
        }
        return lines;
    }
    QVariant Form(int klic, const QString& field)
    {
        return Scalar(u"select %1 from %2 where \"Klic\" = ?"_s.arg(
                          db::quoteIdentifier(field), db::quoteIdentifier(m_shared->requireTable(u"KTSKP.DB"_s))),
                      {klic});
    }
    int TskpWindows() const { return static_cast<int>(m_main->Window.findChildren<TfmKDefTskp*>().size()); }

    std::unique_ptr<office::TdmK> m_office;
    std::unique_ptr<shell::test::TFakeMain> m_main;
    std::unique_ptr<TAnswerBoxes> m_boxes;
};

INSTANTIATE_TEST_SUITE_P(Sqlite, TskpManagerWindow, ::testing::Values(data::test::Engine::Sqlite),
                         data::test::engineName);

// The tree by tax year ("Nezařazeno" for the unset year) and by filing
// year, and the table with its captions and the characteristics of the row.
TEST_P(TskpManagerWindow, TheThreeViews)
{
    AddFourForms();
    TfmKTiskopisy& form = Open();
    EXPECT_EQ(form.windowTitle(), u"Tiskopisy"_s);
    form.SetView(TfmKTiskopisy::vwByObdobi);
    EXPECT_EQ(Tree(form),
              QStringList({u"Rok 2024: Tiskopis 4, 2024"_s, u"Rok 2025: Tiskopis 1, 2025, Tiskopis 2, 2025"_s,
                           u"Nezařazeno: Přiznání k DPH vz. 9"_s}));
    EXPECT_TRUE(form.tvTiskopisy->isVisibleTo(&form));
    EXPECT_FALSE(form.paGrid->isVisibleTo(&form));
    ASSERT_TRUE(form.SelectNodeByKey(2));
    shell::test::SaveScreenshot(form.FormWindow(), u"KTiskopisyObdobi"_s);

    form.SetView(TfmKTiskopisy::vwByPodani);
    EXPECT_EQ(Tree(form), QStringList({u"Rok 2025: Tiskopis 4, 2024"_s,
                                       u"Rok 2026: Tiskopis 1, 2025, Tiskopis 2, 2025, Přiznání k DPH vz. 9"_s}));
    EXPECT_EQ(form.SelectedKlic(), 2);
    shell::test::SaveScreenshot(form.FormWindow(), u"KTiskopisyPodani"_s);

    form.SetView(TfmKTiskopisy::vwGrid);
    Flush();
    EXPECT_FALSE(form.tvTiskopisy->isVisibleTo(&form));
    EXPECT_TRUE(form.paGrid->isVisibleTo(&form));
    QStringList headers;
    QAbstractItemModel* grid = form.grTiskopisy->model();
    for (int c = 0; c < grid->columnCount(); ++c)
        headers << grid->headerData(c, Qt::Horizontal).toString();
    EXPECT_EQ(headers,
              QStringList({u"Rok"_s, u"Tiskopis"_s, u"Typ"_s, u"Období"_s, u"Poznámka"_s, u"Pořízeno"_s, u"Změněno"_s,
                           u"Doba úprav"_s, u"Skupina"_s, u"Podskupina"_s, u"Rok podání"_s, u"Zamknuto"_s}));
    EXPECT_EQ(grid->rowCount(), 4);
    EXPECT_EQ(form.meCharakteristika->toPlainText(), u"Charakteristika 2"_s);
    shell::test::SaveScreenshot(form.FormWindow(), u"KTiskopisyTabulka"_s);

    // The navigator moves the row (by filing year: 4, 1, 2, 3) and the tree
    // follows it.
    form.nvNext->click();
    EXPECT_EQ(form.SelectedKlic(), 3);
    EXPECT_EQ(form.meCharakteristika->toPlainText(), u"Charakteristika 3"_s);
    form.nvPriorPage->click();
    EXPECT_EQ(form.SelectedKlic(), 4);
    // Typing looks for the text from the current row on in the selected
    // column.
    form.grTiskopisy->SetSelectedIndex(1);
    for (const QChar c : u"tiskopis 2"_s) {
        QKeyEvent key(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(form.grTiskopisy, &key);
    }
    EXPECT_EQ(form.SelectedKlic(), 2);
    // The header's menu hides a column; the last shown one stays.
    emit form.pmColumns->aboutToShow();
    ASSERT_EQ(form.pmColumns->actions().size(), 12);
    form.pmColumns->actions().at(2)->toggle();
    EXPECT_TRUE(form.grTiskopisy->isColumnHidden(2));
    for (int c = 0; c < 11; ++c)
        form.grTiskopisy->setColumnHidden(c, true);
    emit form.pmColumns->aboutToShow();
    EXPECT_FALSE(form.pmColumns->actions().at(11)->isEnabled());
}

// An empty forms table: the view list goes back to the first view when the
// window is activated and is disabled, and "Nový" is ready.
TEST_P(TskpManagerWindow, AnEmptyTableShowsTheFirstView)
{
    TfmKTiskopisy& form = Open();
    form.SetView(TfmKTiskopisy::vwGrid);
    EXPECT_EQ(form.View(), TfmKTiskopisy::vwGrid);
    auto* frame = qobject_cast<QMdiSubWindow*>(form.FormWindow());
    ASSERT_NE(frame, nullptr);
    m_main->Area->setActiveSubWindow(nullptr);
    m_main->Area->setActiveSubWindow(frame);
    Flush();
    EXPECT_EQ(form.View(), TfmKTiskopisy::vwByObdobi);
    EXPECT_FALSE(form.cbSetrideni->isEnabled());
    EXPECT_TRUE(form.btFA->isEnabled());
    EXPECT_FALSE(form.btVlastnosti->isEnabled());
}

// The view and the selected form are kept in the settings ("Ord", "Klc")
// and come back with them.
TEST_P(TskpManagerWindow, ViewAndFormAreRemembered)
{
    AddFourForms();
    TfmKTiskopisy& form = Open();
    form.SetView(TfmKTiskopisy::vwByPodani);
    ASSERT_TRUE(form.SelectNodeByKey(2));
    QTemporaryDir dir;
    TExIniFile ini(dir.filePath(u"Pelorn.ini"_s));
    form.WriteSettings(ini);
    EXPECT_EQ(ini.ReadInteger(form.GetIniSection(), u"Ord"_s, -1), 1);
    EXPECT_EQ(ini.ReadInteger(form.GetIniSection(), u"Klc"_s, -1), 2);

    form.SetView(TfmKTiskopisy::vwByObdobi);
    ASSERT_TRUE(form.SelectNodeByKey(4));
    form.ReadSettings(ini);
    form.InitList();
    EXPECT_EQ(form.View(), TfmKTiskopisy::vwByPodani);
    EXPECT_EQ(form.cbSetrideni->currentIndex(), 1);
    EXPECT_EQ(form.SelectedKlic(), 2);
}

// The neighbour selected after a delete: next sibling, previous sibling,
// first form of the next group, last form of the previous group; and a
// delete through the window's question.
TEST_P(TskpManagerWindow, NeighbourAfterADelete)
{
    AddFourForms();
    TfmKTiskopisy& form = Open();
    form.SetView(TfmKTiskopisy::vwByObdobi);
    const struct {
        int selected;
        int neighbour;
    } cases[] = {{1, 2}, {2, 1}, {4, 1}, {3, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selected);
        ASSERT_TRUE(form.SelectNodeByKey(c.selected));
        EXPECT_EQ(form.NeighbourKlic(), c.neighbour);
    }

    ASSERT_TRUE(form.SelectNodeByKey(1));
    m_boxes->Answers = {IDNO};
    form.btSmazat->click();
    EXPECT_EQ(m_boxes->Texts, QStringList{u"Chcete smazat tiskopis \nTiskopis 1, 2025?"_s});
    EXPECT_EQ(CountRows(u"KTSKP.DB"_s), 4);
    m_boxes->Answers = {IDYES};
    form.btSmazat->click();
    EXPECT_EQ(CountRows(u"KTSKP.DB"_s), 3);
    EXPECT_EQ(form.SelectedKlic(), 2);
}

// A locked form offers "Odemknout" and "Prohlédnout" and no delete; it
// opens read-only, and while its window shows it, it can be neither
// deleted nor locked, and opening brings that window to front. Copy makes
// a form of the external kind only.
TEST_P(TskpManagerWindow, LockedFormsOpenWindowsAndCopy)
{
    AddFourForms();
    TfmKTiskopisy& form = Open();
    ASSERT_TRUE(form.SelectNodeByKey(4));
    EXPECT_EQ(form.btZamknout->text(), u"Ode&mknout"_s);
    EXPECT_EQ(form.btVlastnosti->text(), u"&Prohlédnout"_s);
    EXPECT_FALSE(form.btSmazat->isEnabled());
    form.DoDelete();
    EXPECT_EQ(CountRows(u"KTSKP.DB"_s), 4);

    form.btVlastnosti->click();
    Flush();
    ASSERT_EQ(TskpWindows(), 1);
    EXPECT_TRUE(TfmKTiskopisy::FindOpenDefWindow(4)->ReadOnly());
    ASSERT_TRUE(form.SelectNodeByKey(4));
    EXPECT_FALSE(form.btZamknout->isEnabled());
    EXPECT_FALSE(form.btSmazat->isEnabled());
    form.btVlastnosti->click();
    Flush();
    EXPECT_EQ(TskpWindows(), 1);

    ASSERT_TRUE(form.SelectNodeByKey(1));
    EXPECT_EQ(form.btZamknout->text(), u"Za&mknout"_s);
    form.btZamknout->click();
    EXPECT_TRUE(Form(1, u"UsrLock"_s).toBool());
    EXPECT_EQ(form.SelectedKlic(), 1);
    EXPECT_EQ(form.btZamknout->text(), u"Ode&mknout"_s);

    ASSERT_TRUE(form.miZkopirovat->isVisible());
    form.miZkopirovat->trigger();
    EXPECT_EQ(CountRows(u"KTSKP.DB"_s), 5);
    ASSERT_TRUE(form.SelectNodeByKey(3));
    form.miZkopirovat->trigger();
    EXPECT_EQ(CountRows(u"KTSKP.DB"_s), 5);
    for (QAction* hidden : {form.miNahled, form.miExport, form.miExportVsech, form.miImport})
        EXPECT_FALSE(hidden->isVisible());
}

// A form shown in a window can be neither deleted nor locked; once the
// window closed the manager offers both again, and the row holds the time
// the window was open.
TEST_P(TskpManagerWindow, AClosedFormWindowFreesItsForm)
{
    AddFourForms();
    TfmKTiskopisy& form = Open();
    ASSERT_TRUE(form.SelectNodeByKey(1));
    form.btVlastnosti->click();
    Flush();
    ASSERT_EQ(TskpWindows(), 1);
    ASSERT_TRUE(form.SelectNodeByKey(1));
    EXPECT_FALSE(form.btSmazat->isEnabled());
    EXPECT_FALSE(form.btZamknout->isEnabled());
    EXPECT_EQ(Form(1, u"DobaOtevreni"_s).toDouble(), 0.0);
    ASSERT_TRUE(shell::CloseFormNow(TfmKTiskopisy::FindOpenDefWindow(1)));
    Flush();
    EXPECT_EQ(TskpWindows(), 0);
    // The window's open time went to its row.
    EXPECT_GT(Form(1, u"DobaOtevreni"_s).toDouble(), 0.0);
    EXPECT_EQ(form.SelectedKlic(), 1);
    EXPECT_TRUE(form.btSmazat->isEnabled());
    EXPECT_TRUE(form.btZamknout->isEnabled());
}

// A stored form of the built-in kind (value lines) opens from the manager
// in the form window with its note and texts; an edit replaces only its own
// line. The close question keeps the window on Storno and drops the change
// on No.
TEST_P(TskpManagerWindow, AStoredValueLineFormIsReopenedAndEdited)
{
    const QString body = u"Jmeno=1;0;Novák;Novák;\r\nZaklad=1;0;100;100 Kč;\r\n"_s;
    Insert(u"KTSKP.DB"_s,
           {u"Klic"_s, u"Tskp"_s, u"UsrLock"_s, u"RokZdanovaciObdobi"_s, u"RokPodani"_s, u"AuxOrder"_s, u"AuxSubTskp"_s,
            u"Caption"_s, u"UsrPozn"_s, u"Body"_s, u"Porizeno"_s, u"Zmeneno"_s, u"DobaUprav"_s},
           {5, 12, false, 2025, 2026, 1, 0, u"Zápočtový list"_s, u"pro Nováka"_s, body,
            QDateTime(QDate(2026, 1, 5), QTime(8, 0)), QDateTime(QDate(2026, 1, 6), QTime(9, 0)), 0.5});
    TfmKTiskopisy& form = Open();
    ASSERT_TRUE(form.SelectNodeByKey(5));
    form.btVlastnosti->click();
    Flush();
    TfmKDefTskp* window = TfmKTiskopisy::FindOpenDefWindow(5);
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->ReadOnly());
    EXPECT_EQ(window->windowTitle(), u"Zápočtový list"_s);
    EXPECT_EQ(window->fedPoznamka->text(), u"pro Nováka"_s);
    auto* jmeno = qobject_cast<TFEdit*>(window->FieldControl(u"Jmeno"_s));
    ASSERT_NE(jmeno, nullptr);
    EXPECT_EQ(jmeno->text(), u"Novák"_s);
    form.UpdateButtons();
    EXPECT_FALSE(form.btSmazat->isEnabled());  // shown in a window

    jmeno->selectAll();
    jmeno->insert(u"Dvořák"_s);
    QThread::msleep(5);  // some editing time
    ASSERT_TRUE(window->Apply());
    EXPECT_EQ(Form(5, u"Body"_s).toString(), u"Jmeno=1;0;Dvořák;Dvořák;\r\nZaklad=1;0;100;100 Kč;\r\n"_s);
    EXPECT_EQ(Form(5, u"Tskp"_s).toInt(), 12);
    EXPECT_EQ(Form(5, u"UsrPozn"_s).toString(), u"pro Nováka"_s);
    EXPECT_GT(Form(5, u"DobaUprav"_s).toDouble(), 0.5);
    shell::test::SaveScreenshot(window, u"KDefTskpHodnoty"_s);

    jmeno->selectAll();
    jmeno->insert(u"Malý"_s);
    auto* frame = qobject_cast<QMdiSubWindow*>(window->parentWidget());
    ASSERT_NE(frame, nullptr);
    m_boxes->Answers = {IDCANCEL};
    frame->close();
    Flush();
    ASSERT_EQ(TskpWindows(), 1);
    EXPECT_TRUE(m_boxes->Texts.back().startsWith(u"Chcete uložit provedené změny?"_s));
    m_boxes->Answers = {IDNO};
    frame->close();
    Flush();
    EXPECT_EQ(TskpWindows(), 0);
    EXPECT_EQ(Form(5, u"Body"_s).toString(), u"Jmeno=1;0;Dvořák;Dvořák;\r\nZaklad=1;0;100;100 Kč;\r\n"_s);
}

// "Načíst z výkazu" fills the fields named by the statement's rows for the
// period the user confirms; a cancelled period changes nothing.
TEST_P(TskpManagerWindow, TheStatementRequestFillsTheForm)
{
    for (const db::TableDef& def : tables::TablesC())
        if (def.name.compare(u"Cdenik.DB"_s, Qt::CaseInsensitive) == 0 && !m_shared->tableExists(u"Cdenik"_s))
            m_shared->createTable(def);
    for (const QString& ucet : {u"211"_s, u"601"_s})
        Insert(u"LROZVRH.DB"_s, {u"Ucet"_s, u"SU"_s, u"AU"_s, u"Nazev"_s, u"TypUctu"_s, u"PocetAU"_s},
               {ucet, ucet, u""_s, ucet, ucet == u"211"_s ? u"A"_s : u"V"_s, 0});
    Insert(u"CDENIK.DB"_s,
           {u"DoklRada"_s, u"DoklCislo"_s, u"Klic"_s, u"Poradi"_s, u"KdyUcPripad"_s, u"Druh"_s, u"UcetMD"_s, u"UcetD"_s,
            u"Celkem"_s},
           {u"B"_s, u"1"_s, 1, 1, QDate(2008, 2, 1), u""_s, u"211"_s, u"601"_s, 100.4});
    Insert(u"LALGORIT.DB"_s,
           {u"VykazId"_s, u"Radek"_s, u"Spec"_s, u"Tisk"_s, u"Oznaceni"_s, u"Text"_s, u"Vzorec"_s, u"Hodnota"_s,
            u"MinulaHodnota"_s},
           {u"VZ"_s, 1, u""_s, true, u"A."_s, u"Peníze"_s, u"u211"_s, 0.0, 7.6});
    QTemporaryDir dir;
    QFile file(dir.filePath(u"dz_V.fdr"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(
        uR"(<TskpDefinition DefID="dz_V" Version="1"><Title>Výkaz</Title><Year Value="Rok"/>
 <Statement Id="VZ"/><Sections><Section Id="a" Title="A"/></Sections><Pages><Page Number="1"><Section Id="a"/></Page></Pages>
 <Fields><Field Name="Rok" Label="Rok" Section="a" Kind="integer"/><Field Name="1" Label="Peníze" Section="a" Kind="amount"/>
 <Field Name="1_LAST" Label="Minule" Section="a" Kind="amount"/></Fields></TskpDefinition>)"_s.toUtf8());
    file.close();
    TfmKDefTskp window(dir.path());
    TFormFillerRequest request;
    request.DataText = u"[FormHead]\r\nDefID=dz_V\r\n[Values]\r\nRok=2008\r\n"_s;
    QString error;
    ASSERT_TRUE(window.OpenForm(request, error)) << error.toStdString();
    ASSERT_EQ(window.Form().Definition().StatementId, u"VZ"_s) << "the definition was not read";

    QDate askedTo;
    TfmKDefTskp::SetStatementPeriodDialog([&](QDate&, QDate& to) {
        askedTo = to;
        return false;
    });
    EXPECT_FALSE(window.LoadFromStatement());
    EXPECT_EQ(askedTo, QDate(2008, 12, 31));
    EXPECT_TRUE(window.Form().Value(u"1"_s).isEmpty());
    TfmKDefTskp::SetStatementPeriodDialog([](QDate&, QDate&) { return true; });
    EXPECT_TRUE(window.LoadFromStatement());
    TfmKDefTskp::SetStatementPeriodDialog({});
    EXPECT_EQ(window.Form().Value(u"1"_s), u"100"_s);
    EXPECT_EQ(window.Form().Value(u"1_LAST"_s), u"8"_s);
    EXPECT_EQ(qobject_cast<TFEdit*>(window.FieldControl(u"1"_s))->text(), u"100"_s);
}

// Without the rights of the official forms the buttons are hidden and a
// command run anyway changes nothing; a form another station holds is
// refused with the holder's name.
TEST_P(TskpManagerWindow, RightsAndAFormHeldElsewhere)
{
    AddFourForms();
    for (int right : {kRightTskpNew, kRightTskpOpenSave, kRightTskpDelete, kRightTskpLock})
        data::CurrentUser->SetRight(data::FirmaAll, kEntityTiskopisy, false, right);
    TfmKTiskopisy& form = Open();
    ASSERT_TRUE(form.SelectNodeByKey(1));
    for (QPushButton* button : {form.btFA, form.btVlastnosti, form.btSmazat, form.btZamknout})
        EXPECT_FALSE(button->isVisibleTo(&form)) << button->objectName().toStdString();
    EXPECT_FALSE(form.miZkopirovat->isVisible());
    form.ToggleLock();
    form.DoDelete();
    form.DoCopy();
    EXPECT_EQ(CountRows(u"KTSKP.DB"_s), 4);
    EXPECT_FALSE(Form(1, u"UsrLock"_s).toBool());
    EXPECT_EQ(m_boxes->Texts.size(), 1);  // the copy's refusal
    EXPECT_TRUE(m_boxes->Texts.value(0).startsWith(u"Nemáte"_s)) << m_boxes->Texts.join(u'|').toStdString();

    for (int right : {kRightTskpNew, kRightTskpOpenSave, kRightTskpDelete, kRightTskpLock})
        data::CurrentUser->SetRight(data::FirmaAll, kEntityTiskopisy, true, right);
    form.RefreshData();
    m_boxes->Texts.clear();
    db::RecordLocks::ensureLockTable(*m_shared);
    const std::unique_ptr<db::Database> station = OtherStation();
    db::RecordLocks theirs(*station, {u"Svoboda"_s, u"ST2"_s, 2});
    db::RecordLocks mine(*m_shared, {u"Novák"_s, u"ST1"_s, 1});
    m_office->taTskp.SetRecordLocks(&mine);
    ASSERT_TRUE(m_office->LocateTskp(1));
    theirs.acquire(m_shared->requireTable(u"KTSKP.DB"_s), m_office->taTskp.CurrentRecordKey());
    ASSERT_TRUE(form.SelectNodeByKey(1));
    form.btZamknout->click();
    m_boxes->Answers = {IDYES};
    form.btSmazat->click();
    EXPECT_EQ(CountRows(u"KTSKP.DB"_s), 4);
    EXPECT_FALSE(Form(1, u"UsrLock"_s).toBool());
    ASSERT_EQ(m_boxes->Texts.size(), 3);
    EXPECT_TRUE(m_boxes->Texts.at(0).contains(u"Svoboda"_s)) << m_boxes->Texts.at(0).toStdString();
    EXPECT_TRUE(m_boxes->Texts.at(2).contains(u"Svoboda"_s)) << m_boxes->Texts.at(2).toStdString();
    m_office->taTskp.SetRecordLocks(nullptr);
}

}  // namespace
}  // namespace pelorn::forms_official
