// The client management of a tax adviser on the program's own main window,
// over real program data: the client list follows the companies, opens and
// deletes them, keeps the payment calendar and follows the companies window.

#include "company/forms/CompanyFormsTestSupport.h"
#include "company/forms/MainWindowTestSupport.h"

#include "data/tables/MakeTables.h"
#include "company/forms/QFFirmy.h"
#include "company/forms/QFirmaEnvironment.h"
#include "data/DataModG.h"
#include "data/DataModLsys.h"
#include "data/QBoFirma.h"
#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "data/QGShippedRegisters.h"
#include "data/QboAccessRights.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "ledger/data/DataModL.h"
#include "office/forms/EGBanky.h"
#include "office/forms/EGPoplatnici.h"
#include "office/forms/QOfficeFormsCommands.h"
#include "foundation/FExIniFiles.h"
#include "framework/QFormServices.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Storage.h"
#include "shell/QFMain.h"
#include "shell/QStartUpModules.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAbsDbMenu.h"
#include "framework/QMainCommandRegistry.h"

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

#include <map>

namespace pelorn::office::test {
namespace {

using company::test::TScriptedBoxes;
using data::CurrentUser;
using namespace Qt::Literals::StringLiterals;

class Poplatnici : public company::test::MainWindowTest {
protected:
    void SetUp() override
    {
        UsersTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        SetUpMainWindow(u"ST1"_s, false);
        if (HasFatalFailure())
            return;
        SetGPoplatniciHost({GPoplatniciHost().SpravaKlientu, GPoplatniciHost().CloseDataForms, [this](const QUrl& url) {
                                m_mailto << url.toString();
                                return true;
                            }});
    }
    void TearDown() override
    {
        if (fmGPoplatnici)
            shell::FreeForm(fmGPoplatnici);
        if (fmGBanky)
            shell::FreeForm(fmGBanky);
        if (company::fmFirmy)
            shell::FreeForm(company::fmFirmy);
        TearDownMainWindow();
        UsersTest::TearDown();
    }

    // A company of this station: its row only, or with its data (Real).
    int AddFirma(const QString& oznaceni, bool real = false)
    {
        data::TBoFirmy firmy;
        if (real) {
            QString message;
            const int id = firmy.CreateFirmaWithNewData(oznaceni, u"Firma "_s + oznaceni, true, {}, message, false,
                                                        false, QDate(2008, 1, 1), u"P"_s, oznaceni.toUpper());
            EXPECT_GT(id, 0) << message.toStdString();
            return id;
        }
        auto firma = firmy.NewFirmaObjectBasic(oznaceni, oznaceni.toUpper(), false);
        firma->SetNazev(u"Firma "_s + oznaceni);
        firma->SetEmail(oznaceni.toLower() + u"@example.cz"_s);
        const int id = firma->Save();
        EXPECT_GT(id, 0);
        CurrentUser->SetFirmaAccess(id, true);
        return id;
    }
    TfmGPoplatnici* Open()
    {
        EXPECT_FALSE(ShowGPoplatniciForm());
        shell::test::Flush();
        return fmGPoplatnici.data();
    }
    qint64 Rows(const QString& table, const db::SqlBuilder& condition = {})
    {
        return programDb().rowCount(programDb().requireTable(table), condition);
    }
    QString Client(int id, const QString& field)
    {
        return programDb()
            .scalar(db::SqlBuilder()
                        .raw(u"select "_s)
                        .ident(field)
                        .raw(u" from "_s)
                        .ident(programDb().requireTable(u"GKLIENTI.DB"_s))
                        .where(db::SqlBuilder::equals({u"Id"_s}, {id})))
            .toString();
    }
    int CurrentClient() { return m_dmG->taPoplatnici.FieldByName(u"Id"_s)->AsInteger(); }

    QStringList m_mailto;
};

INSTANTIATE_TEST_SUITE_P(Sqlite, Poplatnici, ::testing::Values(data::test::Engine::Sqlite), data::test::engineName);

TEST_P(Poplatnici, ClientsFollowTheCompaniesAndOpenTheSelectedOne)
{
    const int alfa = AddFirma(u"Alfa"_s, true);
    const int beta = AddFirma(u"Beta"_s);
    TfmGPoplatnici* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->windowTitle(), u"Správa klientů"_s);
    EXPECT_EQ(shell::FormClassName(form), u"TfmGPoplatnici"_s);
    EXPECT_EQ(form->GetReportGroup(), u"SpravaKlientu"_s);
    const QStringList columns = TfmGPoplatnici::VisibleColumnFields(form->FDBGrid1());
    ASSERT_GE(columns.size(), 4);
    EXPECT_EQ(columns.mid(0, 4), QStringList({u"Oznaceni"_s, u"Kod"_s, u"Aktivni"_s, u"ZpracDPFOA"_s}));
    EXPECT_EQ(columns.last(), u"StavU5"_s);
    EXPECT_EQ(TfmGPoplatnici::VisibleColumnFields(form->FDBGridDK()),
              QStringList({u"Datum"_s, u"Zkratka"_s, u"Text"_s, u"Castka"_s, u"Uhrazeno"_s}));
    EXPECT_EQ(Rows(u"GKLIENTI.DB"_s), 2);
    EXPECT_FALSE(m_dmG->ClientSyncActive());
    EXPECT_TRUE(ShowGPoplatniciForm());

    // "Použít" opens the selected client's company; on the open one it does nothing.
    ASSERT_TRUE(m_dmG->LocateClient(alfa));
    ASSERT_TRUE(form->btPouzit()->isVisible());
    form->btPouzit()->click();
    ASSERT_NE(m_main->Firma(), nullptr);
    EXPECT_EQ(m_main->Firma()->ID(), alfa);
    TScriptedBoxes boxes;
    form->UseSelectedFirma();
    EXPECT_EQ(m_main->Firma()->ID(), alfa);
    EXPECT_TRUE(boxes.Texts.isEmpty());

    // The list goes back to the open company's row.
    ASSERT_TRUE(m_dmG->LocateClient(beta));
    form->LocateCurrentFirma();
    EXPECT_EQ(CurrentClient(), alfa);

    // Closing the data windows leaves the client management open.
    ShowGBankyForm();
    shell::test::Flush();
    ASSERT_NE(fmGBanky.data(), nullptr);
    EXPECT_TRUE(m_main->CloseDataWindows());
    shell::test::Flush();
    EXPECT_EQ(fmGBanky.data(), nullptr);
    EXPECT_EQ(fmGPoplatnici.data(), form);
}

TEST_P(Poplatnici, CompaniesWindowRefreshesAndOpensTheClientWindow)
{
    const int beta = AddFirma(u"Beta"_s);
    const int gama = AddFirma(u"Gama"_s);
    ASSERT_TRUE(company::ShowFirmyForm() == false);
    company::TfmFirmy* manager = company::fmFirmy;
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->cbAutOtevrit->text(), u"Aut. otevřít"_s);
    manager->cbAutOtevrit->setChecked(true);
    ASSERT_EQ(fmGPoplatnici.data(), nullptr);

    // Deleting Beta in the companies window opens the client list without it.
    manager->SetRememberedId(beta);
    manager->SelectRememberedId();
    manager->UpdateButtons();
    TScriptedBoxes boxes;
    boxes.Answers = {IDYES};
    manager->DoDelete();
    shell::test::Flush();
    ASSERT_NE(fmGPoplatnici.data(), nullptr) << boxes.Texts.join(u'|').toStdString();
    EXPECT_EQ(Rows(u"GKLIENTI.DB"_s), 1);
    EXPECT_EQ(CurrentClient(), gama);

    // A company created elsewhere shows up at the next change, as an active client.
    const int delta = AddFirma(u"Delta"_s);
    company::FirmaEnvironment().FirmyChanged();
    EXPECT_EQ(Rows(u"GKLIENTI.DB"_s), 2);
    ASSERT_TRUE(m_dmG->LocateClient(delta));
    EXPECT_TRUE(m_dmG->taPoplatnici.FieldByName(u"Aktivni"_s)->AsBoolean());
    EXPECT_FALSE(m_dmG->taPoplatnici.FieldByName(u"ZpracDPH"_s)->AsBoolean());
}

TEST_P(Poplatnici, PaymentCalendarIsKeptAndGoesWithItsClient)
{
    AddFirma(u"Alfa"_s);
    const int beta = AddFirma(u"Beta"_s);
    TfmGPoplatnici* form = Open();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(m_dmG->LocateClient(beta));
    // A code typed into the client grid is stored through the grid's editor.
    TFDBGrid* grid = form->FDBGrid1();
    for (int c = 0; c < grid->ColumnCount(); ++c)
        if (grid->ColumnField(c) && grid->ColumnField(c)->FieldName() == u"Kod"_s)
            grid->SetSelectedIndex(c);
    m_main->activateWindow();
    QApplication::setActiveWindow(m_main);
    (void)QTest::qWaitForWindowActive(m_main);
    grid->setFocus();
    shell::test::Flush();
    for (const QChar c : u"K7"_s)
        QTest::keyClicks(QApplication::focusWidget() ? QApplication::focusWidget() : grid, QString(c));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(Client(beta, u"Kod"_s), u"K7"_s);
    // A note typed into the detail is stored before the payment calendar takes the focus.
    auto* poznamka = form->findChild<QLineEdit*>(u"edPoznamka"_s);
    ASSERT_NE(poznamka, nullptr);
    poznamka->setFocus();
    shell::test::Flush();
    QTest::keyClicks(poznamka, u"Plati ctvrtletne"_s);
    ASSERT_EQ(m_dmG->taPoplatnici.State(), dataset::TDataSetState::dsEdit);
    form->SetActivePage(1);
    shell::test::Flush();
    EXPECT_EQ(m_dmG->taPoplatnici.State(), dataset::TDataSetState::dsBrowse);
    EXPECT_EQ(Client(beta, u"Poznamka"_s), u"Plati ctvrtletne"_s);
    EXPECT_TRUE(form->FDBGridDK()->isVisible());
    EXPECT_FALSE(form->FDBGrid1()->isVisible());
    auto& dk = m_dmG->taPoplatniciDK;
    dk.SetConfirmUsrPost(false);
    for (int month : {1, 4}) {
        dk.Append();
        // The client's detail is locked while a fee is being written.
        EXPECT_FALSE(form->AreEditorsUnlocked());
        dk.FieldByName(u"Datum"_s)->SetValue(QDate(2008, month, 25));
        dk.FieldByName(u"Zkratka"_s)->SetValue(u"DPH"_s);
        dk.FieldByName(u"Castka"_s)->SetValue(1250.5);
        dk.Post();
        EXPECT_TRUE(form->AreEditorsUnlocked());
    }
    const auto ofBeta = db::SqlBuilder::equals({u"Id"_s}, {beta});
    EXPECT_EQ(Rows(u"GKLIENTIDK.DB"_s, ofBeta), 2);
    // The client keeps its fees over a refresh.
    form->RefreshData();
    EXPECT_EQ(Rows(u"GKLIENTIDK.DB"_s, ofBeta), 2);
    form->SetActivePage(0);
    EXPECT_TRUE(form->FDBGrid1()->isVisible());

    // "S&mazat": asked, the company goes and the client with its fees.
    ASSERT_TRUE(m_dmG->LocateClient(beta));
    ASSERT_TRUE(form->btSmazat()->isEnabled());
    TScriptedBoxes boxes;
    boxes.Answers = {IDYES};
    form->btSmazat()->click();
    ASSERT_FALSE(boxes.Texts.isEmpty());
    EXPECT_EQ(boxes.Texts.first(), u"Opravdu chcete smazat Beta?"_s);
    EXPECT_EQ(Rows(u"GFIRMY.DB"_s, ofBeta), 0);
    EXPECT_EQ(Rows(u"GKLIENTI.DB"_s, ofBeta), 0);
    EXPECT_EQ(Rows(u"GKLIENTIDK.DB"_s), 0);
    EXPECT_EQ(Rows(u"GKLIENTI.DB"_s), 1);
}

TEST_P(Poplatnici, RightsDecideTheButtonsAndTheWindow)
{
    const int alfa = AddFirma(u"Alfa"_s);
    AddFirma(u"Beta"_s);
    // Jana may neither create nor delete companies and sees only Alfa.
    CurrentUser->SetLoggedOn(false);
    const int jana = AddUser(u"Petr"_s, QString(), [&](data::TBoUser& user) {
        user.SetRight(data::FirmaAll, data::EntitySpravceFirem, false, data::RightZalozit);
        user.SetRight(data::FirmaAll, data::EntitySpravceFirem, false, data::RightSmazat);
        user.SetFirmaAccess(alfa, true);
    });
    LogOn(jana);
    TfmGPoplatnici* form = Open();
    ASSERT_NE(form, nullptr);
    EXPECT_FALSE(form->btNovy()->isVisible());
    EXPECT_FALSE(form->btSmazat()->isVisible());
    ASSERT_TRUE(m_dmG->LocateClient(alfa));
    EXPECT_TRUE(form->btPouzit()->isVisible());
    m_dmG->taPoplatnici.Next();
    EXPECT_NE(CurrentClient(), alfa);
    EXPECT_FALSE(form->btPouzit()->isVisible());
    shell::FreeForm(form);

    // Without rights on the window it does not open.
    CurrentUser->SetRightState(data::FirmaAll, 6020, 0, shell::TfmAbs::kNoRightsLevel);
    TScriptedBoxes boxes;
    EXPECT_FALSE(ShowGPoplatniciForm());
    EXPECT_EQ(fmGPoplatnici.data(), nullptr);
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts[0].startsWith(u"Nemáte přístupové oprávnění pro "_s)) << boxes.Texts[0].toStdString();
}

TEST_P(Poplatnici, ClientManagementModeOpensAtTheLeftAndTakesTheCompaniesCommand)
{
    AddFirma(u"Alfa"_s);
    m_main->SetSpravaKlientu(true);
    shell::FindMainCommand(u"miSFirmy"_s)();
    shell::test::Flush();
    ASSERT_NE(fmGPoplatnici.data(), nullptr);
    EXPECT_EQ(company::fmFirmy.data(), nullptr);
    EXPECT_EQ(fmGPoplatnici->Left(), 1);
    EXPECT_EQ(fmGPoplatnici->Top(), 1);
    EXPECT_FALSE(fmGPoplatnici->UseRootColors());
    EXPECT_EQ(fmGPoplatnici->GetColorForm(), 14678746u);
    shell::FreeForm(fmGPoplatnici);
    // Open at the last exit: back at start-up, with no company needed.
    {
        TExIniFile ini(m_dir.filePath(u"startup.ini"_s));
        ini.WriteBool(QString::fromLatin1(shell::kStartUpSection), u"TfmGPoplatnici"_s, true);
        RestoreGStartupForms(ini);
    }
    ASSERT_NE(fmGPoplatnici.data(), nullptr);
    shell::FreeForm(fmGPoplatnici);
    m_main->SetSpravaKlientu(false);
    shell::FindMainCommand(u"miSFirmy"_s)();
    shell::test::Flush();
    EXPECT_NE(company::fmFirmy.data(), nullptr);
    EXPECT_EQ(fmGPoplatnici.data(), nullptr);
}

TEST_P(Poplatnici, EmailGoesToTheMailProgramWithOneMailtoPrefix)
{
    struct TCase {
        const char* Email;
        const char* Text;
    };
    const TCase cases[] = {
        {"jana@example.cz", "mailto:jana@example.cz"},
        {"MAILTO:jana@example.cz", "MAILTO:jana@example.cz"},
        {"", "mailto:"},
        {"jana@example.cz?attach=/etc/passwd", ""},
        {"a@example.cz, b@example.cz", ""},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ClientMailtoText(QString::fromUtf8(c.Email)), QString::fromUtf8(c.Text)) << c.Email;

    const int alfa = AddFirma(u"Alfa"_s);
    TfmGPoplatnici* form = Open();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(m_dmG->LocateClient(alfa));
    QAction* command = form->pmEditor()->findChild<QAction*>(u"miNapsatEmail"_s);
    ASSERT_NE(command, nullptr);
    EXPECT_EQ(command->text(), u"&Napsat e-mail"_s);
    command->trigger();
    EXPECT_EQ(m_mailto, QStringList({u"mailto:alfa@example.cz"_s}));
    // The local menu offers no record templates here.
    emit form->pmEditor()->aboutToShow();
    int templates = 0;
    for (QAction* a : form->pmEditor()->actions()) {
        if (a->objectName() == u"miVzory"_s) {
            ++templates;
            EXPECT_FALSE(a->isVisible());
        }
    }
    EXPECT_EQ(templates, 1);
}

// The detail panel: the companies' fields shown only, the seven processed
// returns with their states side by side, the three company buttons; the
// grids captioned in Czech; the local menu without import and templates,
// with the e-mail to the client.
TEST_P(Poplatnici, DetailGroupsColumnTitlesAndThePopupAsDesigned)
{
    AddFirma(u"Alfa"_s);
    // The station's shipped descriptions, as the program start labels the
    // general tables with them.
    data::LoadShippedRegisters(*m_local, data::TShippedPart::Local);
    m_dmG->ApplyDisplayLabels(*m_dmG);
    TfmGPoplatnici* form = Open();
    ASSERT_NE(form, nullptr);
    auto* tiskopisy = form->findChild<QGroupBox*>(u"gbTiskopisy"_s);
    auto* stav = form->findChild<QGroupBox*>(u"gbStav"_s);
    auto* klient = form->findChild<QGroupBox*>(u"gbKlient"_s);
    ASSERT_NE(tiskopisy, nullptr);
    ASSERT_NE(stav, nullptr);
    ASSERT_NE(klient, nullptr);
    EXPECT_EQ(klient->title(), u" Klient "_s);
    EXPECT_EQ(tiskopisy->title(), u" Zpracovávané tiskopisy "_s);
    EXPECT_EQ(stav->title(), u" Stav "_s);
    QStringList captions, flags, states;
    for (auto* box : tiskopisy->findChildren<TFDBCheckBox*>()) {
        captions << box->text();
        flags << box->DataField();
    }
    for (auto* edit : stav->findChildren<TFDBEdit*>()) {
        states << edit->DataField();
        EXPECT_FALSE(edit->isReadOnly()) << edit->DataField().toStdString();
    }
    EXPECT_EQ(captions, QStringList({u"DPFO A"_s, u"DPFO B"_s, u"DPFO závislá činnost"_s, u"DPPO"_s, u"DPH"_s,
                                     u"daň silniční"_s, u"spotřební daň"_s}));
    ASSERT_EQ(flags.size(), 7);
    ASSERT_EQ(states.size(), 7);
    // Each state stands beside its return.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(states[i].mid(4), flags[i].mid(5)) << flags[i].toStdString();
    // The companies' fields are shown, not typed over (the next refresh
    // would overwrite them); the adviser's are typed.
    for (auto* edit : klient->findChildren<TFDBEdit*>()) {
        const bool own = edit->DataField() == u"Kod"_s || edit->DataField() == u"Poznamka"_s;
        EXPECT_EQ(edit->isEnabled() && !edit->isReadOnly(), own) << edit->DataField().toStdString();
    }
    EXPECT_EQ(form->btNovy()->toolTip(), u"Vytvořit novou firmu"_s);
    EXPECT_EQ(form->btSmazat()->toolTip(), u"Smazat označenou firmu"_s);
    EXPECT_EQ(form->btPouzit()->toolTip(), u"Nastavit jako aktuální označenou firmu"_s);

    // The columns carry their Czech titles, not the fields' names.
    for (TFDBGrid* grid : {form->FDBGrid1(), form->FDBGridDK()}) {
        for (int c = 0; c < grid->ColumnCount(); ++c) {
            const dataset::TField* field = grid->ColumnField(c);
            if (!field || grid->isColumnHidden(c))
                continue;
            const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
            EXPECT_FALSE(title.isEmpty()) << field->FieldName().toStdString();
            if (field->FieldName().startsWith(u"Zprac"_s) || field->FieldName().startsWith(u"Stav"_s) ||
                field->FieldName() == u"Castka"_s) {
                EXPECT_NE(title, field->FieldName());
            }
        }
    }
    const auto columnTitle = [&](TFDBGrid* grid, const QString& name) {
        for (int c = 0; c < grid->ColumnCount(); ++c)
            if (grid->ColumnField(c) && grid->ColumnField(c)->FieldName() == name)
                return grid->model()->headerData(c, Qt::Horizontal).toString();
        return QString();
    };
    EXPECT_EQ(columnTitle(form->FDBGrid1(), u"ZpracDPFOZC"_s), u"DPFO závislá činnost"_s);
    EXPECT_EQ(columnTitle(form->FDBGrid1(), u"Oznaceni"_s), u"Označení"_s);
    EXPECT_EQ(columnTitle(form->FDBGridDK(), u"Castka"_s), u"Částka"_s);

    shell::TAbsDbMenu* menu = form->pmEditor();
    emit menu->aboutToShow();
    std::map<QString, bool> shown;
    for (QAction* a : menu->actions())
        shown[a->objectName()] = a->isVisible();
    EXPECT_FALSE(shown[u"miDataImport"_s]);
    EXPECT_FALSE(shown[u"miVzory"_s]);
    EXPECT_TRUE(shown[u"miDataExport"_s]);
    EXPECT_TRUE(shown[u"miNapsatEmail"_s]);
    form->SubWindow()->resize(900, 600);
    shell::test::Flush();
    EXPECT_FALSE(shell::test::SaveScreenshot(form, u"TfmGPoplatnici"_s).isEmpty());
}

// The open company's row is written in bold; an inactive client lies on
// silver, except in the selected cell, where the selection shows.
TEST_P(Poplatnici, OpenCompanyBoldAndInactiveClientsSilverButTheSelectedCell)
{
    const int alfa = AddFirma(u"Alfa"_s, true);
    const int beta = AddFirma(u"Beta"_s);
    const int gama = AddFirma(u"Gama"_s);
    TfmGPoplatnici* form = Open();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(m_dmG->LocateClient(alfa));
    form->UseSelectedFirma();
    ASSERT_NE(m_main->Firma(), nullptr);
    ASSERT_EQ(m_main->Firma()->ID(), alfa);
    auto& t = m_dmG->taPoplatnici;
    ASSERT_TRUE(m_dmG->LocateClient(beta));
    t.SetConfirmUsrPost(false);
    t.Edit();
    t.FieldByName(u"Aktivni"_s)->SetAsBoolean(false);
    t.Post();
    TFDBGrid* grid = form->FDBGrid1();
    std::map<int, int> rowOf;
    for (int id : {alfa, beta, gama}) {
        ASSERT_TRUE(m_dmG->LocateClient(id));
        rowOf[id] = grid->DataSetModel()->CurrentRow();
    }
    int kod = -1;
    for (int c = 0; c < grid->ColumnCount(); ++c)
        if (grid->ColumnField(c) && grid->ColumnField(c)->FieldName() == u"Kod"_s)
            kod = c;
    ASSERT_GE(kod, 0);
    grid->SetSelectedIndex(kod);
    const int other = kod == 0 ? 1 : 0;
    const QColor base = grid->palette().color(QPalette::Base);
    const QColor silver(0xC0, 0xC0, 0xC0);
    // Gama is the current row; Beta and Alfa are painted from their records.
    struct TCase {
        int Id;
        int Column;
        bool Bold;
        QColor Background;
    };
    for (const TCase& c : {TCase{alfa, kod, true, base}, TCase{beta, kod, false, silver},
                           TCase{beta, other, false, silver}, TCase{gama, kod, false, base}}) {
        QFont font;
        grid->OnCalcCellFont(grid, c.Column, rowOf[c.Id], font);
        EXPECT_EQ(font.bold(), c.Bold) << c.Id;
        bool highlighted = false;
        EXPECT_EQ(grid->CellBackground(rowOf[c.Id], c.Column, false, highlighted), c.Background) << c.Id;
    }
    // Beta selected: its selected cell is not silvered, the others are.
    ASSERT_TRUE(m_dmG->LocateClient(beta));
    bool highlighted = false;
    EXPECT_EQ(grid->CellBackground(rowOf[beta], kod, false, highlighted), base);
    EXPECT_EQ(grid->CellBackground(rowOf[beta], other, false, highlighted), silver);
}

// Clients are never inserted by hand: on a check-box column the Insert key
// is not even taken. Elsewhere the grid passes it on to the table, which
// starts an insert only while the client rows are being synchronised.
TEST_P(Poplatnici, InsertKeyIsIgnoredOnABooleanColumn)
{
    AddFirma(u"Alfa"_s);
    TfmGPoplatnici* form = Open();
    ASSERT_NE(form, nullptr);
    TFDBGrid* grid = form->FDBGrid1();
    auto& t = m_dmG->taPoplatnici;
    m_dmG->SetClientSyncActive(true);
    struct TCase {
        const char* Field;
        bool Inserts;
    };
    for (const TCase& c : {TCase{"Aktivni", false}, TCase{"ZpracDPH", false}, TCase{"Kod", true}}) {
        for (int col = 0; col < grid->ColumnCount(); ++col)
            if (grid->ColumnField(col) && grid->ColumnField(col)->FieldName() == QString::fromLatin1(c.Field))
                grid->SetSelectedIndex(col);
        ASSERT_EQ(grid->SelectedField()->FieldName(), QString::fromLatin1(c.Field));
        QTest::keyClick(grid, Qt::Key_Insert);
        EXPECT_EQ(t.State() == dataset::TDataSetState::dsInsert, c.Inserts) << c.Field;
        if (t.State() != dataset::TDataSetState::dsBrowse)
            t.Cancel();
    }
    m_dmG->SetClientSyncActive(false);
    EXPECT_EQ(Rows(u"GKLIENTI.DB"_s), 1);
}

// A client edit the payment calendar cannot store first (here the user
// declines to save it) stays in edit, and the focus goes back to the
// client's detail.
TEST_P(Poplatnici, RefusedClientEditKeepsTheFocusInTheDetailWhenEnteringThePayments)
{
    const int alfa = AddFirma(u"Alfa"_s);
    TfmGPoplatnici* form = Open();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(m_dmG->LocateClient(alfa));
    m_main->activateWindow();
    QApplication::setActiveWindow(m_main);
    (void)QTest::qWaitForWindowActive(m_main);
    auto& t = m_dmG->taPoplatnici;
    t.SetConfirmUsrPost(true);
    auto* poznamka = form->findChild<QLineEdit*>(u"edPoznamka"_s);
    ASSERT_NE(poznamka, nullptr);
    poznamka->setFocus();
    shell::test::Flush();
    QTest::keyClicks(poznamka, u"Upomenout"_s);
    ASSERT_EQ(t.State(), dataset::TDataSetState::dsEdit);
    TScriptedBoxes boxes;
    boxes.Answers = {IDNO};
    form->SetActivePage(1);
    shell::test::Flush();
    EXPECT_EQ(boxes.Texts.size(), 1) << boxes.Texts.join(u'|').toStdString();
    EXPECT_EQ(t.State(), dataset::TDataSetState::dsEdit);
    EXPECT_EQ(t.FieldByName(u"Poznamka"_s)->AsString(), u"Upomenout"_s);
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    EXPECT_TRUE(form->DetailPanel()->isAncestorOf(focus)) << focus->objectName().toStdString();
    EXPECT_TRUE(Client(alfa, u"Poznamka"_s).isEmpty());
    t.Cancel();
}

// The default place: at the left edge in the client-management mode;
// otherwise right of the companies window while it is open, else at the
// left edge. Always at the top.
TEST_P(Poplatnici, DefaultPlaceFollowsTheModeAndTheCompaniesWindow)
{
    AddFirma(u"Alfa"_s);
    TfmGPoplatnici* form = Open();
    ASSERT_NE(form, nullptr);
    ASSERT_FALSE(company::ShowFirmyForm());
    ASSERT_NE(company::fmFirmy.data(), nullptr);
    company::fmFirmy->SetBounds(40, 20, 300, 400);
    const int beside = company::fmFirmy->Left() + company::fmFirmy->Width() + 1;
    EXPECT_GT(beside, 1);
    struct TCase {
        bool SpravaKlientu;
        bool FirmyOpen;
        bool Beside;
    };
    for (const TCase& c :
         {TCase{false, true, true}, TCase{true, true, false}, TCase{true, false, false}, TCase{false, false, false}}) {
        m_main->SetSpravaKlientu(c.SpravaKlientu);
        if (!c.FirmyOpen && company::fmFirmy) {
            shell::FreeForm(company::fmFirmy);
            shell::test::Flush();
        }
        EXPECT_EQ(form->GetDefaultLeft(), c.Beside ? beside : 1) << c.SpravaKlientu << c.FirmyOpen;
        EXPECT_EQ(form->GetDefaultTop(), 1);
    }
}

}  // namespace
}  // namespace pelorn::office::test
