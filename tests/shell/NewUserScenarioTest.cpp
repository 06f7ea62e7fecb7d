// What a new user does on the program's real windows: the first start on an
// empty data folder, the wizard for a double-entry VAT payer of 2008, an
// account added and changed in the chart of accounts, a partner added to
// the address book, a backup and its restore, a user with restricted rights
// set up; at the next start she logs on and is refused where she may not
// write. Pictures of the windows are kept (ScreenshotDir).

#include "StartUpTestSupport.h"

#include "admin/forms/QFZalArchivace.h"
#include "admin/forms/QFZalObnova.h"
#include "company/forms/QFFirmaNastaveni.h"
#include "company/forms/QFFirmaPages.h"
#include "company/forms/QFFirmaPruvA.h"
#include "company/forms/QFFirmy.h"
#include "company/forms/QFRightsEditor.h"
#include "company/forms/QFUzivVlast.h"
#include "company/forms/QFUzivatele.h"
#include "company/forms/QFZmenaHesla.h"
#include "data/QBoFirma.h"
#include "data/QboAccessRights.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QFLAdresy.h"
#include "ledger/forms/QFLRozvrh.h"
#include "platform/dataset/TDataSet.h"
#include "platform/dataset/TField.h"
#include "reports/data/QRepFiles.h"
#include "reports/forms/QFSestavy.h"
#include "framework/FrameworkTestSupport.h"
#include "shell/QFGrMapa.h"
#include "shell/QMainCommandsBars.h"
#include "framework/QMainCommandRegistry.h"
#include "framework/QFViewEditor.h"
#include "framework/QGridViews.h"
#include "framework/QWindowBar.h"
#include "foundation/forms/FDBGrids.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QHeaderView>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

namespace pelorn::shell {
namespace {

using namespace test;

constexpr const char* kCompany = "Novák";
constexpr const char* kZip = "zalohy/novak.zip";

// The main window's command by its menu item, run as a click would.
void Command(const char* name)
{
    const TMainCommandHandler handler = FindMainCommand(QString::fromLatin1(name));
    ASSERT_TRUE(handler) << name;
    handler();
    Flush();
}

// The record toolbar's button (První ... Obnovit z databáze) of the main window.
QAction* RecordButton(TfmMain* main, const char* name)
{
    QToolBar* bar = main->CommandBars()->Toolbar(QStringLiteral("barManagerBar4"));
    return bar ? bar->findChild<QAction*>(QString::fromLatin1(name)) : nullptr;
}

// Types the text into a data window's edit of the field, as a user would:
// click, select all, type, leave with Tab.
void Type(QWidget* window, const QString& field, const QString& text)
{
    auto* edit = window->findChild<QLineEdit*>(QStringLiteral("ed") + field);
    ASSERT_NE(edit, nullptr) << field.toStdString();
    edit->setFocus();
    edit->selectAll();
    // Key by key with its text (letters with diacritics have no key code).
    for (const QChar ch : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(ch));
        QApplication::sendEvent(edit, &release);
    }
    QTest::keyClick(edit, Qt::Key_Tab);
    Flush();
}

class NewUser : public StartUp {
protected:
    // The main window and a data window made active for the record toolbar.
    static void Activate(TfmMain* main, TfmAbsMdi* window)
    {
        main->MdiArea()->setActiveSubWindow(window->SubWindow());
        Flush();
        main->UpdateMenus();
    }
    // The new-company wizard from the companies window: the double-entry
    // kind, the designation and name, the opening date and the VAT payer,
    // Next to the end; the company is opened when the wizard asks.
    void SetUpCompany(TfmMain* main)
    {
        // No company yet: the program map offers its making on the
        // administration sheet; the user opens "Soubor > Firmy".
        ASSERT_NE(fmGrMapa, nullptr);
        EXPECT_EQ(fmGrMapa->GetCurrentPageId(), QStringLiteral("IdSprava"));
        EXPECT_EQ(company::fmFirmy, nullptr);
        Command("miSFirmy");
        ASSERT_NE(company::fmFirmy, nullptr);
        SaveScreenshot(company::fmFirmy->FormWindow(), QStringLiteral("Scenar02Firmy"));
        bool seen = false;
        pelorn::test::WhenModalShown<company::TfmFirmaPruvA>([&](company::TfmFirmaPruvA* wizard) {
            seen = true;
            // No empty picture column beside the pages.
            EXPECT_FALSE(wizard->paImage->isVisible());
            SaveScreenshot(wizard, QStringLiteral("Scenar03Pruvodce"));
            wizard->SetKind(QStringLiteral("P"));
            wizard->bibDalsi->click();
            EXPECT_EQ(wizard->focusWidget(), wizard->leOznaceni) << "typing goes into the designation";
            EXPECT_EQ(wizard->deOtevreni->date(), QDate(2008, 1, 1)) << "the latest year with starting data";
            wizard->leOznaceni->setText(QString::fromUtf8(kCompany));
            wizard->leNazev->setText(QStringLiteral("Jan Novák s.r.o."));
            wizard->cbPlatceDPH->setChecked(true);
            SaveScreenshot(wizard, QStringLiteral("Scenar04PruvodceIdentita"));
            for (int i = 0; i < 6 && !wizard->IsClosed(); ++i) {
                if (wizard->PageIndex == wizard->LastPage)
                    SaveScreenshot(wizard, QStringLiteral("Scenar05PruvodceSouhrn"));
                wizard->bibDalsi->click();
            }
            if (!wizard->IsClosed())
                wizard->bibStorno->click();
        });
        m_boxes.answers.push_back(IDYES);  // "Chcete ji otevřít?"
        company::fmFirmy->btNovy->click();
        Flush();
        ASSERT_TRUE(seen);
        ASSERT_TRUE(main->IsFirmaOpen()) << m_boxes.texts.join(u'|').toStdString();
        EXPECT_EQ(main->Firma()->Oznaceni(), QString::fromUtf8(kCompany));
        EXPECT_TRUE(main->Firma()->PlatDPH());
        EXPECT_TRUE(main->Firma()->IsPU());
        SaveScreenshot(main, QStringLiteral("Scenar06FirmaOtevrena"));

        // The periods of the settings run from the opening date to the end
        // of its year, the VAT period of the VAT payer too.
        Command("miYNastaveniFirmy");
        company::TfmFirmaNastaveni* settings = company::fmFirmaNastaveni;
        ASSERT_NE(settings, nullptr);
        auto* obdobi = static_cast<company::TfmLFirmaObdobiPage*>(settings->PageByCaption(QStringLiteral("Období")));
        ASSERT_NE(obdobi, nullptr);
        for (const char* period : {"ZpracovavaneObdobi", "SledovaneObdobi", "ZdanovaciObdobi"}) {
            const QString name = QString::fromLatin1(period);
            EXPECT_EQ(static_cast<QLineEdit*>(obdobi->Control(name + QStringLiteral("Od")))->text(),
                      QStringLiteral("1.1.2008"))
                << period;
            EXPECT_EQ(static_cast<QLineEdit*>(obdobi->Control(name + QStringLiteral("Do")))->text(),
                      QStringLiteral("31.12.2008"))
                << period;
        }
        EXPECT_EQ(obdobi->leObdobiDPHOd->text(), QStringLiteral("1.1.2008"));
        EXPECT_EQ(obdobi->leObdobiDPHDo->text(), QStringLiteral("31.12.2008"));
        settings->pcStranky->setCurrentWidget(obdobi);
        SaveScreenshot(settings->FormWindow(), QStringLiteral("Scenar06NastaveniObdobi"));
        FreeForm(settings);
        Flush();
    }

    void AddAndChangeAnAccount(TfmMain* main)
    {
        Command("miUUctovyRozvrh");
        ledger::TfmLRozvrh* rozvrh = ledger::fmLRozvrh;
        ASSERT_NE(rozvrh, nullptr) << m_boxes.texts.join(u'|').toStdString();
        Activate(main, rozvrh);
        dataset::TDataSet* table = rozvrh->MainDataSet();
        EXPECT_GT(table->RecordCount(), 50) << "the chart of the starting data";
        ExpectFirstColumnInView(rozvrh->FDBGrid1(), "Ucet");
        // The columns under their Czech labels from the first company on.
        EXPECT_EQ(table->FieldByName(QStringLiteral("Ucet"))->DisplayLabel(), QStringLiteral("Účet"));
        EXPECT_EQ(table->FieldByName(QStringLiteral("Nazev"))->DisplayLabel(), QStringLiteral("Název"));
        RecordButton(main, "nbInsert")->trigger();
        Flush();
        ASSERT_EQ(table->State(), dataset::TDataSetState::dsInsert);
        Type(rozvrh, QStringLiteral("Ucet"), QStringLiteral("518100"));
        Type(rozvrh, QStringLiteral("Nazev"), QStringLiteral("Nájemné"));
        SaveScreenshot(main, QStringLiteral("Scenar07UcetNovy"));
        m_boxes.texts.clear();
        RecordButton(main, "nbPost")->trigger();
        Flush();
        EXPECT_EQ(table->State(), dataset::TDataSetState::dsBrowse) << m_boxes.texts.join(u'|').toStdString();
        ASSERT_TRUE(table->Locate(QStringLiteral("Ucet"), QStringLiteral("518100")));

        RecordButton(main, "nbEdit")->trigger();
        Flush();
        ASSERT_EQ(table->State(), dataset::TDataSetState::dsEdit);
        Type(rozvrh, QStringLiteral("Nazev"), QStringLiteral("Nájemné kanceláře"));
        RecordButton(main, "nbPost")->trigger();
        Flush();
        EXPECT_EQ(table->State(), dataset::TDataSetState::dsBrowse) << m_boxes.texts.join(u'|').toStdString();
        EXPECT_EQ(table->Lookup(QStringLiteral("Ucet"), QStringLiteral("518100"), QStringLiteral("Nazev")).toString(),
                  QStringLiteral("Nájemné kanceláře"));
        SaveScreenshot(main, QStringLiteral("Scenar08UcetZmeneny"));
        NarrowTheChart(main, rozvrh);
    }

    // A register opens with its first column at the left edge of the grid,
    // not scrolled to where its hidden columns lie.
    static void ExpectFirstColumnInView(TFDBGrid* grid, const char* field)
    {
        int column = -1;
        for (int c = 0; c < grid->ColumnCount(); ++c)
            if (grid->ColumnField(c)->FieldName() == QLatin1String(field))
                column = c;
        ASSERT_GE(column, 0) << field;
        EXPECT_EQ(grid->horizontalHeader()->visualIndex(column), 0) << field;
        EXPECT_EQ(grid->horizontalHeader()->offset(), 0);
        EXPECT_EQ(grid->columnViewportPosition(column), 0) << field;
    }

    // A submenu of the data window's local menu as the tools menu pops it up
    // at the window's right edge (Shift+F3, Shift+F5).
    static QMenu* PoppedUp(const char* command)
    {
        Command(command);
        return qobject_cast<QMenu*>(QApplication::activePopupWidget());
    }
    static void Choose(QMenu* popup, const char* item)
    {
        for (QAction* action : popup->actions())
            if (action->objectName() == QLatin1String(item)) {
                popup->close();
                action->trigger();
                Flush();
                return;
            }
        ADD_FAILURE() << "no item " << item << " in " << popup->title().toStdString();
    }

    // In the chart of accounts a column hidden in the view editor, the chart
    // narrowed to the changed account by the filter of the focused field and
    // the filter switched off, the view saved: opened again, the window shows
    // the view with the filter off, ready to be switched on.
    void NarrowTheChart(TfmMain* main, ledger::TfmLRozvrh* rozvrh)
    {
        dataset::TDataSet* table = rozvrh->MainDataSet();
        const int all = table->RecordCount();
        TFDBGrid* grid = rozvrh->FDBGrid1();
        ASSERT_TRUE(table->Locate(QStringLiteral("Ucet"), QStringLiteral("518100")));
        // The focus goes where a click on the name cell puts it.
        const auto clickName = [&] {
            main->activateWindow();
            QApplication::setActiveWindow(main);
            grid->setFocus();
            for (int c = 0; c < grid->ColumnCount(); ++c)
                if (grid->ColumnField(c)->FieldName() == QLatin1String("Nazev"))
                    grid->SetSelectedIndex(c);
            Flush();
        };
        clickName();
        ASSERT_EQ(rozvrh->GetFocusedField(), table->FieldByName(QStringLiteral("Nazev")));
        ASSERT_TRUE(rozvrh->VisibleColumnFields(grid).contains(QStringLiteral("TypUctu")))
            << rozvrh->VisibleColumnFields(grid).join(u'|').toStdString();

        QMenu* views = PoppedUp("miNastrojePohledy");
        ASSERT_NE(views, nullptr) << "Shift+F5 pops up the views submenu";
        EXPECT_EQ(views->title(), QStringLiteral("&Pohledy"));
        bool edited = false;
        pelorn::test::WhenModalShown<TfmViewSet>([&](TfmViewSet* editor) {
            edited = true;
            editor->pcSets->setCurrentIndex(0);
            QStringList fields;
            for (int i = 0; i < editor->lbSlpc->count(); ++i) {
                fields << editor->lbSlpc->item(i)->data(Qt::UserRole).toString();
                if (fields.last() == QLatin1String("TypUctu"))
                    editor->lbSlpc->item(i)->setCheckState(Qt::Unchecked);
            }
            EXPECT_TRUE(fields.contains(QStringLiteral("TypUctu"))) << fields.join(u'|').toStdString();
            SaveScreenshot(editor, QStringLiteral("Scenar08aPohled"));
            editor->btnOK->click();
        });
        Choose(views, "miUpravaPohledu");
        ASSERT_TRUE(edited);
        EXPECT_FALSE(rozvrh->VisibleColumnFields(grid).contains(QStringLiteral("TypUctu")));
        EXPECT_EQ(table->RecordCount(), all);

        clickName();
        QMenu* selection = PoppedUp("miNastrojeVyberZaznamu");
        ASSERT_NE(selection, nullptr) << "Shift+F3 pops up the selection submenu";
        EXPECT_EQ(selection->title(), QStringLiteral("&Výběr záznamů"));
        edited = false;
        pelorn::test::WhenModalShown<TfmViewSet>([&](TfmViewSet* editor) {
            edited = true;
            EXPECT_EQ(editor->pcSets->currentIndex(), 1) << "the filter page";
            EXPECT_EQ(editor->PSCFltB->ConditionCount(), 1);
            if (editor->PSCFltB->ConditionCount() == 1) {
                EXPECT_EQ(editor->PSCFltB->Filter().Conditions[0].Value1, QStringLiteral("Nájemné kanceláře"));
            }
            SaveScreenshot(editor, QStringLiteral("Scenar08bFiltr"));
            editor->btnOK->click();
        });
        Choose(selection, "miFiltr");
        ASSERT_TRUE(edited);
        EXPECT_EQ(table->RecordCount(), 1);
        EXPECT_EQ(table->FieldByName(QStringLiteral("Ucet"))->AsString(), QStringLiteral("518100"));
        SaveScreenshot(main, QStringLiteral("Scenar08cFiltrovano"));

        selection = PoppedUp("miNastrojeVyberZaznamu");
        ASSERT_NE(selection, nullptr);
        Choose(selection, "miVypnoutFiltr");
        EXPECT_EQ(table->RecordCount(), all) << "the filter switched off";
        views = PoppedUp("miNastrojePohledy");
        ASSERT_NE(views, nullptr);
        Choose(views, "miSaveAktualniPohled");
        FreeForm(rozvrh);
        Flush();

        Command("miUUctovyRozvrh");
        rozvrh = ledger::fmLRozvrh;
        ASSERT_NE(rozvrh, nullptr);
        Activate(main, rozvrh);
        grid = rozvrh->FDBGrid1();
        const QStringList columns = rozvrh->VisibleColumnFields(grid);
        EXPECT_TRUE(columns.contains(QStringLiteral("Nazev")));
        EXPECT_FALSE(columns.contains(QStringLiteral("TypUctu"))) << "the saved view is applied again";
        EXPECT_EQ(rozvrh->MainDataSet()->RecordCount(), all);
        grid->setFocus();
        Flush();
        selection = PoppedUp("miNastrojeVyberZaznamu");
        ASSERT_NE(selection, nullptr);
        Choose(selection, "miVypnoutFiltr");
        EXPECT_EQ(rozvrh->MainDataSet()->RecordCount(), 1) << "the saved filter switched on";
        FreeForm(rozvrh);
        Flush();
    }

    // Ctrl+P pressed in the journal, through the main window's shortcut:
    // the reports manager opens on the journal's report group.
    void ReportsManagerOnTheAgendasGroup(TfmMain* main)
    {
        Command("miCDenik");
        auto* journal = dynamic_cast<TfmAbsMdiData*>(ActiveMdiForm());
        ASSERT_NE(journal, nullptr) << m_boxes.texts.join(u'|').toStdString();
        const QString group = journal->GetReportGroup();
        EXPECT_EQ(group, QStringLiteral("Denik"));
        Activate(main, journal);
        main->activateWindow();
        (void)QTest::qWaitForWindowActive(main);
        ASSERT_EQ(reports::ReportsManager(), nullptr);
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : main, Qt::Key_P,
                        Qt::ControlModifier);
        Flush();
        reports::TfmSestavy* manager = reports::ReportsManager();
        ASSERT_NE(manager, nullptr) << "Ctrl+P opens the reports manager";
        ASSERT_NE(manager->SelectedGroup(), nullptr);
        EXPECT_EQ(manager->SelectedGroup()->Name(), group);
        SaveScreenshot(main, QStringLiteral("Scenar08dSpravceSestav"));
        FreeForm(manager);
        FreeForm(journal);
        Flush();
    }

    // A partner typed into the address book and stored; answers whether it was.
    bool AddPartner(TfmMain* main, const QString& code, const QString& name, const QString& picture)
    {
        Command("miKAdresy");
        ledger::TfmLAdresy* adresy = ledger::fmLAdresy;
        EXPECT_NE(adresy, nullptr) << m_boxes.texts.join(u'|').toStdString();
        if (!adresy)
            return false;
        Activate(main, adresy);
        dataset::TDataSet* table = adresy->MainDataSet();
        RecordButton(main, "nbInsert")->trigger();
        Flush();
        if (table->State() != dataset::TDataSetState::dsInsert)
            return false;
        Type(adresy, QStringLiteral("Firma"), code);
        Type(adresy, QStringLiteral("Nazev"), name);
        SaveScreenshot(main, picture);
        RecordButton(main, "nbPost")->trigger();
        Flush();
        const bool stored =
            table->State() == dataset::TDataSetState::dsBrowse && table->Locate(QStringLiteral("Firma"), code);
        FreeForm(adresy);
        Flush();
        return stored;
    }
    // The captions of the window bar at the main window's left edge.
    static QStringList BarCaptions(TfmMain* main)
    {
        QStringList captions;
        for (int i = 0; i < main->WindowBar()->count(); ++i)
            captions << main->WindowBar()->item(i)->text();
        return captions;
    }
    QStringList Partners(TfmMain* main)
    {
        Command("miKAdresy");
        QStringList codes;
        if (ledger::TfmLAdresy* adresy = ledger::fmLAdresy) {
            // Opened again and again, the window is in the bar each time.
            EXPECT_TRUE(BarCaptions(main).contains(adresy->windowTitle()))
                << BarCaptions(main).join(u'|').toStdString();
            dataset::TDataSet* table = adresy->MainDataSet();
            for (table->First(); !table->Eof(); table->Next())
                codes << table->FieldByName(QStringLiteral("Firma"))->AsString();
            FreeForm(adresy);
            Flush();
        }
        return codes;
    }

    void BackUpAndRestore(TfmMain* main)
    {
        const QString zip = path(QString::fromLatin1(kZip));
        QDir().mkpath(QFileInfo(zip).path());
        bool backedUp = false;
        pelorn::test::WhenModalShown<admin::TfmZalArchivace>([&](admin::TfmZalArchivace* backup) {
            SaveScreenshot(backup, QStringLiteral("Scenar10Zalohovani"));
            backup->cbZipName->setEditText(zip);
            backup->bibDalsi->click();
            backedUp = backup->IsClosed();
            if (!backedUp)
                backup->bibStorno->click();
        });
        m_boxes.texts.clear();
        Command("miYZalohovaniDat");
        ASSERT_TRUE(backedUp) << m_boxes.texts.join(u'|').toStdString();
        EXPECT_TRUE(m_boxes.texts.contains(QStringLiteral("Záloha byla vytvořena.")))
            << m_boxes.texts.join(u'|').toStdString();
        ASSERT_TRUE(QFileInfo(zip).isFile());

        // A partner typed by mistake after the backup goes with the restore.
        ASSERT_TRUE(AddPartner(main, QStringLiteral("OMYL"), QStringLiteral("Omylem zapsaný"),
                               QStringLiteral("Scenar11AdresaOmylem")));
        bool restored = false;
        pelorn::test::WhenModalShown<admin::TfmZalObnova>([&](admin::TfmZalObnova* restore) {
            restore->cbZipName->setEditText(zip);
            Flush();
            // The company alone: the program data stay as they are now.
            int ticked = 0;
            for (int i = 0; i < restore->RowCount(); ++i)
                if (restore->Row(i)->HasId(m_firmaId)) {
                    restore->cklbZaloha->topLevelItem(i)->setCheckState(0, Qt::Checked);
                    ++ticked;
                }
            EXPECT_EQ(ticked, 1);
            SaveScreenshot(restore, QStringLiteral("Scenar12Obnova"));
            restore->bibDalsi->click();
            restored = restore->ModalResult() == IDOK;
            if (!restore->IsClosed())
                restore->bibStorno->click();
        });
        m_boxes.texts.clear();
        Command("miYObnovaDat");
        ASSERT_TRUE(restored) << m_boxes.texts.join(u'|').toStdString();
        EXPECT_EQ(m_boxes.texts.last(), QStringLiteral("Obnova dat ze zálohy byla dokončena."));
        // The restored company opens with what the backup held.
        if (!main->IsFirmaOpen()) {
            QString error;
            ASSERT_TRUE(main->OpenFirmaByIdEx(m_firmaId, error, false)) << error.toStdString();
        }
        const QStringList partners = Partners(main);
        EXPECT_TRUE(partners.contains(QStringLiteral("DODAV"))) << partners.join(u'|').toStdString();
        EXPECT_FALSE(partners.contains(QStringLiteral("OMYL"))) << partners.join(u'|').toStdString();
    }

    // Jana: a password, the company, the address book only to read.
    void AddRestrictedUser()
    {
        Command("miSUzivatele");
        company::TfmUzivatele* users = company::fmUzivatele;
        ASSERT_NE(users, nullptr);
        bool seen = false;
        pelorn::test::WhenModalShown<company::TfmUzivVlast>([&](company::TfmUzivVlast* dialog) {
            seen = true;
            dialog->feUserName->setText(QStringLiteral("Jana"));
            pelorn::test::WhenModalShown<company::TfmZmenaHesla>([](company::TfmZmenaHesla* password) {
                SaveScreenshot(password, QStringLiteral("Scenar13HesloJany"));
                password->feNove->setText(QStringLiteral("jaro2008"));
                password->feNove2->setText(QStringLiteral("jaro2008"));
                password->btOK->click();
            });
            dialog->btHeslo->click();
            for (int i = 0; i < dialog->lwFirmy->count(); ++i)
                if (dialog->lwFirmy->item(i)->data(Qt::UserRole).toInt() == m_firmaId)
                    dialog->lwFirmy->item(i)->setCheckState(Qt::Checked);
            ASSERT_TRUE(dialog->Prava->SelectEntity(6020));
            QComboBox* level = dialog->Prava->cbUroven;
            const int read = level->findData(data::RightRead);
            ASSERT_GE(read, 0);
            level->setCurrentIndex(read);
            emit level->activated(read);
            SaveScreenshot(dialog, QStringLiteral("Scenar14UzivatelJana"));
            dialog->btOK->click();
        });
        users->btNovy->click();
        Flush();
        ASSERT_TRUE(seen);
        SaveScreenshot(users->FormWindow(), QStringLiteral("Scenar15Uzivatele"));
        bool listed = false;
        for (int i = 0; i < users->lbSeznam->count(); ++i)
            listed = listed || users->lbSeznam->item(i)->text() == QStringLiteral("Jana");
        EXPECT_TRUE(listed);
        FreeForm(users);
        Flush();
    }

    int m_firmaId = -1;
};

TEST_F(NewUser, SetsUpACompanyWorksInItAndARestrictedUserIsRefused)
{
    // --- the first start, the administrator alone ---
    auto first = NewStartUp();
    TStartUp* s = first.get();
    first->SetMessageLoop([&] {
        TfmMain* main = s->MainForm();
        SaveScreenshot(main, QStringLiteral("Scenar01PrvniStart"));
        SetUpCompany(main);
        if (!HasFatalFailure() && main->IsFirmaOpen()) {
            m_firmaId = main->Firma()->ID();
            AddAndChangeAnAccount(main);
            ReportsManagerOnTheAgendasGroup(main);
            EXPECT_TRUE(AddPartner(main, QStringLiteral("DODAV"), QStringLiteral("Dodavatel a.s."),
                                   QStringLiteral("Scenar09AdresaNova")))
                << m_boxes.texts.join(u'|').toStdString();
            BackUpAndRestore(main);
            AddRestrictedUser();
        }
        // Leaving, the program recommends a backup of the company used since
        // its last one: not now.
        m_boxes.answers.clear();
        m_boxes.answers.push_back(IDNO);
        main->close();
    });
    ASSERT_EQ(first->Start(), TStartUpResult::LoggedOn) << m_boxes.texts.join(u'|').toStdString();
    first->Run();
    first->Shutdown();
    first.reset();
    ASSERT_FALSE(HasFailure());

    // --- the next start: Jana logs on ---
    m_boxes.texts.clear();
    m_boxes.answers.clear();
    m_boxes.answers.push_back(IDYES);  // the companies window offered again
    m_prompt.user = QStringLiteral("Jana");
    m_prompt.secret = QStringLiteral("jaro2008");
    auto second = NewStartUp();
    s = second.get();
    second->SetMessageLoop([&] {
        TfmMain* main = s->MainForm();
        EXPECT_EQ(data::CurrentUser->UserName(), QStringLiteral("Jana"));
        ASSERT_NE(company::fmFirmy, nullptr);
        company::TfmFirmy* firmy = company::fmFirmy;
        ASSERT_EQ(firmy->lbSeznam->count(), 1);
        firmy->lbSeznam->setCurrentRow(0);
        firmy->UpdateButtons();
        firmy->btPouzit->click();
        Flush();
        ASSERT_TRUE(main->IsFirmaOpen()) << m_boxes.texts.join(u'|').toStdString();
        m_boxes.texts.clear();
        EXPECT_FALSE(
            AddPartner(main, QStringLiteral("JANA"), QStringLiteral("Nesmí"), QStringLiteral("Scenar16JanaAdresar")));
        EXPECT_TRUE(m_boxes.texts.contains(QStringLiteral("Nemáte přístupové oprávnění\n'zápis nových' pro Adresář.")))
            << m_boxes.texts.join(u'|').toStdString();
        EXPECT_TRUE(Partners(main).contains(QStringLiteral("DODAV")));
        m_boxes.answers.clear();
        m_boxes.answers.push_back(IDNO);
        main->close();
    });
    ASSERT_EQ(second->Start(), TStartUpResult::LoggedOn) << m_boxes.texts.join(u'|').toStdString();
    EXPECT_GE(m_prompt.asked, 1) << "two users: the logon asks";
    second->Run();
    second->Shutdown();
}

}  // namespace
}  // namespace pelorn::shell
