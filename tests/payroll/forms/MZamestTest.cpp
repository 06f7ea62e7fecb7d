// The personnel window "Personalistika": its lower tabs over the
// employee's detail tables and their images, the three pages of the card
// and the Enter walk between them, the next personal number, the forms
// shown by their report files, and the commands over many employees.
#include "data/QAccessEntities.h"
#include "data/QDbFirma.h"
#include "data/QboAccessRights.h"
#include "foundation/FExIniFiles.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBCtrls.h"
#include "foundation/forms/FDBGrids.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFAskTestSupport.h"
#include "framework/QFAskValue.h"
#include "foundation/forms/FStdCtrls.h"
#include "data/QReportsIni.h"
#include "data/QBoUser.h"
#include "data/QDataGlobals.h"
#include "framework/QFAbsDbFunkce.h"
#include "framework/QFAbsDbTabs.h"
#include "framework/QFColors.h"
#include "framework/QGridViews.h"
#include "framework/QMainCommandRegistry.h"
#include "payroll/PayrollTestSupport.h"
#include "payroll/forms/MWindowCaptions.h"
#include "payroll/data/QMBulk.h"
#include "payroll/data/QMDefaults.h"
#include "payroll/forms/EMZamest.h"
#include "payroll/forms/QMBankAccounts.h"
#include "payroll/forms/QMFormsCommands.h"
#include "platform/dataset/TField.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace pelorn::payroll::test {
namespace {

using namespace Qt::Literals::StringLiterals;
using shell::test::Flush;

// Answers every question Yes and remembers every box.
class TZamestYesBoxes : public TMsgBoxHandler {
public:
    int Show(const QString&, const QString& text, int flags) override
    {
        Texts << text;
        return (flags & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK;
    }
    void BringToFront() override {}
    QStringList Texts;
};

class TYears : public TMBulkAsk {
public:
    bool AskYear(const QString&, const QString&, int& year) override
    {
        year = 2009;
        return true;
    }
    bool AskDate(const QString&, const QString&, QDate&) override { return false; }
};

class MZamest : public PayrollTest {
protected:
    void SetUp() override
    {
        PayrollTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        FillCompany();
        // O'BRIEN has no leave row.
        m_shared->exec(
            u"delete from %1 where \"Prac\" = ?"_s.arg(db::quoteIdentifier(m_shared->requireTable(u"MDOVOL.DB"_s))),
            {u"O'BRIEN"_s});
        m_payroll->taZa2Dovol.Refresh();
        m_previous = SetMsgBoxHandler(&m_boxes);
        m_main = std::make_unique<shell::test::TFakeMain>();
        m_main->Window.show();
        RegisterPayrollFormsCommands();
        TfmMZamest::LastZaPrac().clear();
        TfmMZamest::LastZaOdvod().clear();
    }
    void TearDown() override
    {
        if (m_main) {
            for (QMdiSubWindow* sub : m_main->Area->subWindowList())
                if (auto* form = qobject_cast<shell::TfmAbs*>(sub->widget()))
                    shell::FreeForm(form);
            Flush();
            UnregisterPayrollFormsCommands();
        }
        m_main.reset();
        SetMsgBoxHandler(m_previous);
        PayrollTest::TearDown();
    }
    TfmMZamest* Open()
    {
        EXPECT_FALSE(ShowMZamestForm());
        Flush();
        return fmMZamest.data();
    }
    void Locate(const QString& prac) { ASSERT_TRUE(m_payroll->taZamest.Locate(u"Prac"_s, prac)); }

    std::unique_ptr<shell::test::TFakeMain> m_main;
    TZamestYesBoxes m_boxes;
    TMsgBoxHandler* m_previous = nullptr;
};

TEST_P(MZamest, EveryLowerTabAndEveryPageOfTheCard)
{
    const data::TAgendaDef* agenda = shell::FindAgendaCommand(u"miMPersonalistika"_s);
    ASSERT_NE(agenda, nullptr);
    EXPECT_EQ(agenda->FormClassName(), u"TfmMZamest"_s);
    TfmMZamest* window = Open();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), u"Personalistika"_s);
    EXPECT_EQ(window->AccessEntity(), data::FindAccessEntity(data::EntityPersonalistika));
    EXPECT_EQ(shell::GridColumnFields(window->FDBGrid1()),
              (QStringList{u"Prac"_s, u"Titul"_s, u"KrestniJmeno"_s, u"Prijmeni"_s, u"ZaPrijmenim"_s, u"Ulice"_s,
                           u"PSC"_s, u"Misto"_s}));
    EXPECT_EQ(window->GetReportGroup(), u"Personalistika"_s);
    ASSERT_EQ(window->TabSet1()->count(), TfmMZamest::kLowerTabCount);
    EXPECT_EQ(window->GetTabImageIndex(TfmMZamest::tabSeznam), -1);
    shell::test::SaveScreenshot(window, u"MZamest-Seznam"_s);
    Locate(u"NOV1"_s);
    for (int tab = TfmMZamest::tabOpSloz; tab < TfmMZamest::kLowerTabCount; ++tab) {
        SCOPED_TRACE(tab);
        window->TabSet1()->setCurrentIndex(tab);
        Flush();
        EXPECT_EQ(window->TabSet1()->currentIndex(), tab);
        for (int other = 0; other < TfmMZamest::kLowerTabCount; ++other)
            EXPECT_EQ(window->GridOfTab(other)->isVisibleTo(window), other == tab);
        EXPECT_EQ(window->GridOfTab(tab)->DataSource()->DataSet(), window->TableOfTab(tab));
        EXPECT_EQ(window->GetActiveDataSource(), window->GridOfTab(tab)->DataSource());
        shell::test::SaveScreenshot(window, u"MZamest-tab%1"_s.arg(tab));
    }
    // The leave tab shows whether the employee has a leave row.
    window->TabSet1()->setCurrentIndex(TfmMZamest::tabDovol);
    EXPECT_EQ(window->GetTabImageIndex(TfmMZamest::tabDovol), shell::kStateImageZalPolozkyOn);
    Locate(u"O'BRIEN"_s);
    EXPECT_EQ(window->GetTabImageIndex(TfmMZamest::tabDovol), shell::kStateImageZalPolozkyOff);
    window->TabSet1()->setCurrentIndex(TfmMZamest::tabSeznam);

    const char* const pages[] = {"paPracPomer", "paZarazeni", "paOstatni"};
    for (int page = 0; page < 3; ++page) {
        window->TbSZam()->setCurrentIndex(page);
        Flush();
        EXPECT_EQ(window->CurrentPage()->objectName(), QString::fromLatin1(pages[page]));
        shell::test::SaveScreenshot(window, u"MZamest-"_s + QString::fromLatin1(pages[page]));
    }
    window->TSBydl()->setCurrentIndex(1);
    EXPECT_EQ(window->CurrentAddressPage()->objectName(), u"paPrechBydl"_s);
}

// The columns of the list and of the nine detail grids are headed by the
// captions of their fields' descriptions; the codes of the card show their
// names beside them, never typed.
TEST_P(MZamest, TheColumnsCaptionsAndTheNamesOfTheCodes)
{
    ApplyShippedDescriptions();
    TfmMZamest* window = Open();
    ASSERT_NE(window, nullptr);
    for (int tab = 0; tab < TfmMZamest::kLowerTabCount; ++tab) {
        SCOPED_TRACE(tab);
        ExpectColumnsCaptioned(window->GridOfTab(tab));
    }
    Locate(u"NOV1"_s);
    Flush();
    const struct {
        const char* editor;
        const char* name;
    } names[] = {
        {"CaNazevOdvodu", "Hlavní pracovní poměr"},
        {"CaNazevPojist", "Všeobecná zdravotní pojišťovna"},
        {"CaNazevPracoviste", "Dílna"},
    };
    for (const auto& n : names) {
        auto* edit = qobject_cast<TFDBEdit*>(window->Editor(QString::fromLatin1(n.editor)));
        ASSERT_NE(edit, nullptr) << n.editor;
        EXPECT_EQ(edit->text(), QString::fromUtf8(n.name));
        EXPECT_TRUE(edit->isReadOnly()) << n.editor;
    }
    window->TbSZam()->setCurrentIndex(1);
    Flush();
    shell::test::SaveScreenshot(window, u"MZamest-Popisky"_s);
}

// A field's grid column is reached on the lower tab of its table; the
// window opens in its designed colour, which the three tab bars take; a
// template of an employee is named after the surname.
TEST_P(MZamest, TheFieldsTabTheColoursAndTheTemplatesName)
{
    TfmMZamest* window = Open();
    ASSERT_NE(window, nullptr);
    Locate(u"NOV1"_s);
    for (const auto& [table, field, tab] :
         {std::tuple{&m_payroll->taZa2Dovol, u"Narok"_s, int(TfmMZamest::tabDovol)},
          std::tuple{&m_payroll->taZa2RocVz, u"ZaklSP"_s, int(TfmMZamest::tabRocVz)},
          std::tuple{&m_payroll->taZamest, u"Prijmeni"_s, int(TfmMZamest::tabSeznam)}}) {
        SCOPED_TRACE(field.toStdString());
        dataset::TField* f = table->FieldByName(field);
        window->FocusGridField(f);
        Flush();
        EXPECT_EQ(window->TabSet1()->currentIndex(), tab);
        EXPECT_EQ(window->GridOfTab(tab)->SelectedField(), f);
    }
    const shell::TColor designed = 0x00F1CDCDu;
    EXPECT_EQ(window->GetColorForm(), designed);
    EXPECT_FALSE(window->GetDefaultUseRootColors());
    for (QWidget* tabs : {static_cast<QWidget*>(window->TabSet1()), static_cast<QWidget*>(window->TbSZam()),
                          static_cast<QWidget*>(window->TSBydl())})
        EXPECT_EQ(tabs->palette().color(QPalette::Window), shell::ColorToQColor(designed))
            << tabs->objectName().toStdString();
    EXPECT_EQ(window->GetTemplateDefaultName(), u"Novák"_s);
}

// The function panel under the pages' tab bar covers none of the address
// editors beside it.
TEST_P(MZamest, TheFunctionPanelLeavesTheAddressEditorsFree)
{
    TfmMZamest* window = Open();
    ASSERT_NE(window, nullptr);
    Flush();
    auto* panel = window->findChild<shell::TAbsDbFunctionPanel*>();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->isVisible());
    const QRect panelRect(panel->mapTo(window, QPoint(0, 0)), panel->size());
    for (const char16_t* field : {u"Ulice", u"PSC", u"Misto"}) {
        QWidget* edit = window->Editor(QString::fromUtf16(field));
        ASSERT_NE(edit, nullptr);
        const QRect editRect(edit->mapTo(window, QPoint(0, 0)), edit->size());
        EXPECT_FALSE(panelRect.intersects(editRect)) << QString::fromUtf16(field).toStdString();
    }
}

// Enter in AU moves to the classification; in a single-entry company AU is
// hidden and Enter in the usual advance does it; the last editor of the
// third page goes back to the first.
TEST_P(MZamest, TheEnterKeyWalksThePages)
{
    TfmMZamest* window = Open();
    ASSERT_NE(window, nullptr);
    const auto enter = [window](const char16_t* field) {
        auto* edit = static_cast<TFDBEdit*>(window->Editor(QString::fromUtf16(field)));
        QWidget* next = nullptr;
        if (edit->OnKeyEnterPress)
            edit->OnKeyEnterPress(edit, next);
        return window->CurrentPage()->objectName();
    };
    EXPECT_FALSE(window->Editor(u"AU"_s)->isHidden());
    EXPECT_EQ(enter(u"Zaloha"), u"paPracPomer"_s);
    EXPECT_EQ(enter(u"AU"), u"paZarazeni"_s);
    EXPECT_EQ(enter(u"ZdanitPrijem"), u"paOstatni"_s);
    EXPECT_EQ(enter(u"ZPDatumZmeny"), u"paPracPomer"_s);
    UseSingleEntry();
    window->FirmaChanged();
    EXPECT_TRUE(window->Editor(u"AU"_s)->isHidden());
    EXPECT_EQ(enter(u"Zaloha"), u"paZarazeni"_s);
}

// With employees 1, 7 and ABC (besides NOV1, NOV2, O'BRIEN) and 7 entered
// last, a new employee gets 8; after the code NOV the provider decides.
TEST_P(MZamest, TheNextPersonalNumber)
{
    for (const QString& prac : {u"1"_s, u"7"_s, u"ABC"_s})
        Insert(u"MZAMEST.DB"_s, {u"Prac"_s, u"Prijmeni"_s}, {prac, u"Test"_s});
    m_payroll->taZamest.Refresh();
    TfmMZamest* window = Open();
    ASSERT_NE(window, nullptr);
    dataset::TField* prac = m_payroll->taZamest.FieldByName(u"Prac"_s);
    TfmMZamest::LastZaPrac() = u"7"_s;
    EXPECT_EQ(window->ZamestFieldDefault(prac).toString(), u"8"_s);
    TfmMZamest::LastZaPrac() = u"NOV"_s;
    EXPECT_EQ(window->ZamestFieldDefault(prac), ZamestDefaultValue(*m_payroll, prac));
    TfmMZamest::LastZaOdvod() = u"DPP"_s;
    EXPECT_EQ(window->ZamestFieldDefault(m_payroll->taZamest.FieldByName(u"Odvod"_s)).toString(), u"DPP"_s);
    // A typed personal number is remembered.
    Locate(u"NOV2"_s);
    m_payroll->taZamest.Edit();
    m_payroll->taZamest.FieldByName(u"Odvod"_s)->SetAsString(u"HPP"_s);
    EXPECT_EQ(TfmMZamest::LastZaOdvod(), u"HPP"_s);
    m_payroll->taZamest.Cancel();
    // Both are kept in the window's section of the settings.
    shell::test::TTestIni file;
    {
        TExIniFile ini(file.FileName());
        window->WriteSettings(ini);
        TfmMZamest::LastZaPrac().clear();
        TfmMZamest::LastZaOdvod().clear();
        window->ReadSettings(ini);
        EXPECT_EQ(ini.ReadString(window->GetIniSection(), u"LastZaPrac"_s, {}), u"NOV"_s);
    }
    EXPECT_EQ(TfmMZamest::LastZaPrac(), u"NOV"_s);
    EXPECT_EQ(TfmMZamest::LastZaOdvod(), u"HPP"_s);
}

// An item of "Tiskopisy" is shown when its report file is in the reports
// folder (found without regard to case); without both the submenu is hidden.
TEST_P(MZamest, TheFormsFollowTheirReportFiles)
{
    TfmMZamest* window = Open();
    ASSERT_NE(window, nullptr);
    window->UpdateTiskopisy();
    EXPECT_FALSE(window->miTiskopisy()->menuAction()->isVisible());
    const QString dir = PersonnelFormsReportDir();
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile file(QDir(dir).filePath(u"02010FS@JCPRVN@FORMULÁŘ POTVRZENÍ O ZAMĚSTNÁNÍ.TXT"_s));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    window->UpdateTiskopisy();
    EXPECT_TRUE(window->miTiskopisy()->menuAction()->isVisible());
    const QList<QAction*> items = window->miTiskopisy()->actions();
    ASSERT_EQ(items.size(), 2);
    EXPECT_FALSE(items.at(0)->isVisible()) << "no file of the sickness insurance form";
    EXPECT_TRUE(items.at(1)->isVisible());
    QDir(dir).removeRecursively();
}

// The clearing command works on the marked employees; the new leave year
// through the window's command; a tab whose row cannot be stored is kept.
TEST_P(MZamest, TheCommandsAndATabThatCannotBeLeft)
{
    Update(u"MZAMEST.DB"_s, {}, {}, {u"ZPKodZmeny"_s}, {u"1"_s});
    m_payroll->taZamest.Refresh();
    TfmMZamest* window = Open();
    ASSERT_NE(window, nullptr);
    TYears years;
    window->SetBulkAsk(&years);
    Locate(u"NOV2"_s);
    m_payroll->taZamest.MarkedRows().SetMarked(true);
    QAction* clear = window->Command(u"ProHromadnoznmenzamstnavatele2"_s);
    ASSERT_NE(clear, nullptr);
    clear->trigger();
    EXPECT_EQ(CountRows(u"MZAMEST.DB"_s, u"\"ZPKodZmeny\" = '1'"_s), 2);
    EXPECT_EQ(CountRows(u"MZAMEST.DB"_s, u"\"Prac\" = 'NOV2' and \"ZPKodZmeny\" = '1'"_s), 0);
    EXPECT_TRUE(m_boxes.Texts.contains(u"Bylo provedeno smazání hodnot v údajích ve 1 záznamech"_s));
    m_payroll->taZamest.MarkedRows().UnmarkAll();

    window->Command(u"Dovolenou2"_s)->trigger();
    EXPECT_EQ(CountRows(u"MDOVOL.DB"_s, u"\"Rok\" = 2009 and \"Narok\" = 20"_s), 2) << "O'BRIEN has no 2008 leave";
    // An employee being edited refuses the command with its message.
    m_payroll->taZamest.Edit();
    window->Command(u"Aktualizovatzstatekzminroku1"_s)->trigger();
    EXPECT_TRUE(m_boxes.Texts.last().contains(u"obsahuje neuložený záznam"_s)) << m_boxes.Texts.last().toStdString();
    m_payroll->taZamest.Cancel();

    // A leave row that cannot be stored (the year the employee has) keeps its tab.
    Locate(u"NOV1"_s);
    window->TabSet1()->setCurrentIndex(TfmMZamest::tabDovol);
    Flush();
    TFTable& dovol = m_payroll->taZa2Dovol;
    dovol.Append();
    dovol.FieldByName(u"Rok"_s)->SetAsInteger(2008);
    window->TabSet1()->setCurrentIndex(TfmMZamest::tabDeti);
    Flush();
    EXPECT_EQ(window->TabSet1()->currentIndex(), TfmMZamest::tabDovol);
    EXPECT_TRUE(window->GridOfTab(TfmMZamest::tabDovol)->isVisibleTo(window));
    dovol.Cancel();
    window->TabSet1()->setCurrentIndex(TfmMZamest::tabDeti);
    Flush();
    EXPECT_EQ(window->TabSet1()->currentIndex(), TfmMZamest::tabDeti);
}

// The program's own dialogs: the year of the new leave in the window, the
// date of the main menu's closing of the wages.
TEST_P(MZamest, TheYearAndDateDialogs)
{
    data::SetReportsIniFileName(m_dir.path() + u"/Reports.Ini"_s);
    TfmMZamest* window = Open();
    ASSERT_NE(window, nullptr);
    const auto answer = [](const QString& screenshot, const QString& text) {
        shell::test::WhenModal([screenshot, text](QWidget* modal) {
            auto* dialog = qobject_cast<shell::TfmAskValue*>(modal);
            ASSERT_NE(dialog, nullptr);
            shell::test::SaveScreenshot(dialog, screenshot);
            dialog->Edits().first()->setText(text);
            dialog->Button(shell::TDlgButton::OK)->click();
        });
    };
    answer(u"MZamest-rok-dovolene"_s, u"2009"_s);
    window->Command(u"Dovolenou2"_s)->trigger();
    EXPECT_EQ(CountRows(u"MDOVOL.DB"_s, u"\"Rok\" = 2009"_s), 2);

    // Without the run right of the closing nothing is asked.
    shell::FindMainCommand(u"miMUzav"_s)();
    EXPECT_TRUE(m_boxes.Texts.last().startsWith(u"Nemáte"_s)) << m_boxes.Texts.last().toStdString();
    data::CurrentUser->SetRight(data::FirmaAll, data::EntityUzavreniMezd, true, data::RightPouzit);
    ASSERT_TRUE(shell::IsMainCommandRegistered(u"miMUzav"_s));
    ASSERT_TRUE(shell::IsMainCommandRegistered(u"miMOtev"_s));
    answer(u"MMzdy-zamknout-do-data"_s, u"31.3.2008"_s);
    shell::FindMainCommand(u"miMUzav"_s)();
    EXPECT_EQ(CountRows(u"MMZDY.DB"_s, u"\"Ukonceno\" = ?"_s, {true}), 4);
    EXPECT_EQ(m_boxes.Texts.last(), u"Měsíční mzdy byly zamknuty"_s);
    answer(u"MMzdy-odemknout-od-data"_s, u"1.3.2008"_s);
    shell::FindMainCommand(u"miMOtev"_s)();
    EXPECT_EQ(CountRows(u"MMZDY.DB"_s, u"\"Ukonceno\" = ?"_s, {true}), 2);
    data::SetReportsIniFileName({});
}

// The registers that fill several fields at once.
TEST_P(MZamest, LookupsThatFillSeveralFields)
{
    TfmMZamest* window = Open();
    ASSERT_NE(window, nullptr);
    struct TCase {
        const char16_t* formClass;
        TFTable* table;
        const char16_t* field;
        const char16_t* registerFields;
        const char16_t* callerFields;
    };
    const TCase cases[] = {
        {u"TfmGObce", &m_payroll->taZamest, u"Misto", u"PSC;Obec", u"PSC;Misto"},
        {u"TfmGObce", &m_payroll->taZamest, u"PSC", u"PSC;Obec", u"PSC;Misto"},
        {u"TfmMSkladby", &m_payroll->taZa2OpSloz, u"Skladba", u"Skladba;DruhSkladby;TypSkladby;Nazev",
         u"Skladba;DruhSkladby;TypSkladby;Nazev"},
        {u"TfmMSkladby", &m_payroll->taZa2Nesch, u"Skladba", u"Skladba;TypSkladby;Nazev", u"Skladba;TypSkladby;Nazev"},
        {u"TfmMPojist", &m_payroll->taZamest, u"Pojistovna", u"", u""},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.field).toStdString());
        QString registerFields, callerFields;
        window->MapLookupFields(QString::fromUtf16(c.formClass), c.table->FieldByName(QString::fromUtf16(c.field)),
                                registerFields, callerFields);
        EXPECT_EQ(registerFields, QString::fromUtf16(c.registerFields));
        EXPECT_EQ(callerFields, QString::fromUtf16(c.callerFields));
    }
}

// The account of a recurring deduction from the partner's accounts: a code
// with an apostrophe is a value like any other; a partner without accounts
// shows an empty list and the row keeps its account.
TEST_P(MZamest, TheDeductionTakesAnAccountOfThePartner)
{
    Insert(u"LADRESY.DB"_s, {u"Firma"_s, u"Nazev"_s, u"BaUcet"_s, u"KodBanky"_s},
           {u"O'NEIL"_s, u"O'Neil s.r.o."_s, u"19-2000145399"_s, u"0800"_s});
    Insert(u"LADRUCT.DB"_s, {u"Firma"_s, u"BaUcet"_s, u"KodBanky"_s, u"SpecSym"_s},
           {u"O'NEIL"_s, u"2000145399"_s, u"0100"_s, u"77"_s});
    Insert(u"MOPSR.DB"_s, {u"Klic"_s, u"Prac"_s, u"Nazev"_s, u"Firma"_s}, {901, u"NOV1"_s, u"Půjčka"_s, u"O'NEIL"_s});
    Insert(u"MOPSR.DB"_s, {u"Klic"_s, u"Prac"_s, u"Nazev"_s, u"Firma"_s, u"BaUcet"_s},
           {902, u"NOV2"_s, u"Výživné"_s, u"NIKDO"_s, u"123"_s});
    m_payroll->taZa2OpSr.Refresh();
    m_payroll->Ledger().taAdresy.Refresh();
    TfmMZamest* window = Open();
    ASSERT_NE(window, nullptr);
    TFTable& opSr = m_payroll->taZa2OpSr;
    Locate(u"NOV1"_s);
    QString title;
    int rows = -1;
    shell::test::WhenModal([&](QWidget* modal) {
        title = modal->windowTitle();
        if (auto* grid = modal->findChild<TFDBGrid*>(u"FDBGrid1"_s))
            rows = grid->model()->rowCount();
        shell::test::SaveScreenshot(modal, u"MZamest-ucet-firmy"_s);
        // The second row: the further account.
        if (auto* grid = modal->findChild<TFDBGrid*>(u"FDBGrid1"_s))
            grid->DataSource()->DataSet()->Next();
        modal->findChild<QPushButton*>(u"btOK"_s)->click();
    });
    EXPECT_TRUE(PickPartnerAccount(opSr, u"Opakované srážky"_s));
    EXPECT_EQ(title, u"Vyberte účet firmy O'NEIL O'Neil s.r.o."_s);
    EXPECT_EQ(rows, 2);
    EXPECT_EQ(opSr.State(), dataset::TDataSetState::dsEdit) << "left in edit, nothing stored";
    EXPECT_EQ(opSr.FieldByName(u"BaUcet"_s)->AsString(), u"2000145399"_s);
    EXPECT_EQ(opSr.FieldByName(u"KodBanky"_s)->AsString(), u"0100"_s);
    EXPECT_EQ(opSr.FieldByName(u"SpecSym"_s)->AsString(), u"77"_s);
    opSr.Cancel();

    Locate(u"NOV2"_s);
    shell::test::WhenModal([](QWidget* modal) { modal->close(); });
    EXPECT_FALSE(PickPartnerAccount(opSr, u"Opakované srážky"_s));
    EXPECT_EQ(opSr.FieldByName(u"BaUcet"_s)->AsString(), u"123"_s);
    EXPECT_EQ(opSr.State(), dataset::TDataSetState::dsBrowse);
}

PELORN_DATA_BOTH_ENGINES(MZamest);

}  // namespace
}  // namespace pelorn::payroll::test
