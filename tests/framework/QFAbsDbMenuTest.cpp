/*
 * Drives the local menu of a database window over three sample banks and checks the state of the
 * data set, the stored rows and the message boxes. The AgendaMenu fixture opens the window with
 * its grid focused, and its helpers send keys or trigger freshly updated items. The mass change
 * fixtures build on it with a focused column, marked rows and answered dialogs. A modal dialog
 * blocks the call that opens it, so its answer is queued with WhenModal beforehand. The expected
 * counts and names rest on the sample rows 0100, 0300 and 0800.
 */
#include "framework/QFAbsDbMenu.h"

#include "AgendaTestSupport.h"
#include "FrameworkTestSupport.h"
#include "QFAskTestSupport.h"

#include "data/DRules.h"
#include "foundation/FFieldsInfo.h"
#include "foundation/forms/FDBGrids.h"
#include "foundation/forms/FFieldsInfoLink.h"
#include "platform/dataset/Refusal.h"
#include "platform/dataset/TField.h"
#include "framework/QFAbsDb.h"
#include "framework/QFAbsDbChange.h"
#include "framework/QFAbsDbStatus.h"
#include "framework/QFAskUlozJako.h"
#include "framework/QFAskZadaniHodnoty.h"
#include "platform/dataset/TMemTable.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QScopeGuard>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace pelorn::shell::test {
namespace {

using dataset::TDataSetState;
using namespace Qt::Literals::StringLiterals;

// The banks agenda open in the main window, its grid focused on 0100.
class AgendaMenu : public ::testing::Test {
protected:
    // The main window is shown active before the form is created, because a widget gets the
    // keyboard focus only in an active window. The grid receives its field information before the
    // menu is used, since the record commands depend on it.
    void SetUp() override
    {
        SetTestIniFileName(ini.FileName());
        ShowMainActive(main);
        form = CreateForm<TfmTestBanky>(data);
        Flush();
        // The field information of the grid, as a module's agenda has it.
        info.SetDataSource(&data.dsBanky);
        form->FDBGrid1()->SetFieldsInfo(&info);
        form->FDBGrid1()->setFocus();
        Flush();
        menu = form->pmEditor();
    }
    // The grid lets go of the field information before the form is freed; info itself is a member
    // of the fixture and lives on.
    void TearDown() override
    {
        form->FDBGrid1()->SetFieldsInfo(nullptr);
        FreeForm(form);
        Flush();
    }
    // Sends the key to whatever widget has the focus, so a shortcut takes the same way as a typed
    // key. Without a focused widget the helper fails and returns, but the calling test goes on.
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        QTest::keyClick(focus, static_cast<Qt::Key>(key), mods);
        Flush();
    }
    // The menu is updated first because the state of its items is worked out there. Qt ignores a
    // trigger on an action that was disabled, so the ASSERT turns a silent no-op into a failure.
    void Click(const char* item)
    {
        menu->UpdatePopupMenu();
        QAction* a = menu->Item(QLatin1String(item));
        ASSERT_NE(a, nullptr) << item;
        ASSERT_TRUE(a->isEnabled()) << item;
        a->trigger();
        Flush();
    }
    TDataSetState State() { return data.taBanky.State(); }
    QString Kod() { return data.taBanky.FieldByName(QStringLiteral("Kod"))->AsString(); }

    TFakeMain main;
    TTestIni ini;
    TAgendaData data;
    TFFieldsInfo info;
    TRecordingBoxes boxes;
    TfmTestBanky* form = nullptr;
    TAbsDbMenu* menu = nullptr;
};

TEST_F(AgendaMenu, CarriesTheRecordAndFieldItemsWithTheirKeys)
{
    // An empty key sequence states that the item must have no shortcut of its own. For miOpis the
    // keys are only text after the tab in the caption, which Qt shows in the shortcut column.
    const struct {
        const char* name;
        QString caption;
        QKeySequence key;
    } items[] = {
        {"miNavigator", QStringLiteral("&Navigátor"), QKeySequence(Qt::Key_F12)},
        {"miNovy", QStringLiteral("&Nový"), QKeySequence(Qt::CTRL | Qt::Key_N)},
        {"miSmazat", QStringLiteral("&Smazat"), QKeySequence(Qt::CTRL | Qt::Key_Y)},
        {"miEditovat", QStringLiteral("&Editovat"), QKeySequence()},
        {"miZrusitZmeny", QStringLiteral("&Zrušit změny"), QKeySequence()},
        {"miUlozitAAktualizovat", QStringLiteral("&Uložit a aktualizovat"), QKeySequence(Qt::Key_F9)},
        {"miOznacit", QStringLiteral("&Označit"), QKeySequence(Qt::Key_F8)},
        {"miTriditVzestupne", QStringLiteral("Třídit &vzestupně"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Z)},
        {"miTriditSestupne", QStringLiteral("Třídit &sestupně"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S)},
        {"miNetridit", QStringLiteral("&Netřídit"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_N)},
        {"miTabelator", QStringLiteral("&Tabelátor"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T)},
        {"miDuplikace", QStringLiteral("&Duplikace"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_D)},
        {"miOpis", QStringLiteral("&Opis\tShift+Alt+F6"), QKeySequence()},
    };
    for (const auto& i : items) {
        QAction* a = menu->Item(QLatin1String(i.name));
        ASSERT_NE(a, nullptr) << i.name;
        EXPECT_EQ(a->text(), i.caption) << i.name;
        EXPECT_EQ(a->shortcut(), i.key) << i.name;
    }
    // No sort has been chosen yet, so the unsorted item carries the check mark from the start.
    EXPECT_TRUE(menu->Item(QStringLiteral("miNetridit"))->isChecked());
    // The CSV commands and the analysis grid are there; commands whose
    // tools do not exist in this build are absent.
    EXPECT_NE(menu->Item(QStringLiteral("miDataExport")), nullptr);
    EXPECT_NE(menu->Item(QStringLiteral("miDataImport")), nullptr);
    ASSERT_NE(menu->Item(QStringLiteral("miOpenPivotGrid")), nullptr);
    EXPECT_EQ(menu->Item(QStringLiteral("miOpenPivotGrid"))->text(), QStringLiteral("Otevřít analytickou mřížku"));
    ASSERT_NE(menu->Item(QStringLiteral("miOpenExcel")), nullptr);
    EXPECT_EQ(menu->Item(QStringLiteral("miOpenExcel"))->text(), QStringLiteral("Otevřít v tabulkovém kalkulátoru"));
    // The listing sits in the reports submenu.
    EXPECT_EQ(menu->Item(QStringLiteral("miOpis"))->parent(),
              menu->Item(QStringLiteral("miSestavy")) ? menu->Item(QStringLiteral("miSestavy"))->menu() : nullptr);
}

// A right click (or the menu key) in a detail edit, a check box or the grid
// pops up the window's local menu with the focused field's commands, never
// the plain edit menu of the platform.
TEST_F(AgendaMenu, RightClickInADetailEditPopsUpTheLocalMenu)
{
    // Covers both ways of asking for a menu, and both kinds of control: edits, which take the
    // event themselves, and the grid, whose viewport takes it.
    const struct {
        const char* what;
        QWidget* control;
        QContextMenuEvent::Reason reason;
    } cases[] = {
        {"edit by mouse", form->edNazev, QContextMenuEvent::Mouse},
        {"edit by keyboard", form->edKod, QContextMenuEvent::Keyboard},
        {"grid by mouse", form->FDBGrid1()->viewport(), QContextMenuEvent::Mouse},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The viewport receives the mouse events, but the focus belongs to the grid around it, so
        // the two differ in that case.
        QWidget* focus = c.control == form->FDBGrid1()->viewport() ? form->FDBGrid1() : c.control;
        // On a loaded machine the window becomes active late; the focus
        // reaches the control only then.
        form->window()->activateWindow();
        focus->setFocus();
        ASSERT_TRUE(QTest::qWaitFor([focus] { return QApplication::focusWidget() == focus; }, 5000));
        Flush();
        // Whatever pops up is noted and closed (a platform menu would run
        // its own loop until then).
        QList<QWidget*> shown;
        // The field the window names while its menu is up (the focus may
        // move on once the popup closes, later on a loaded machine).
        dataset::TField* focusedField = nullptr;
        // Polls every 20 ms. It has to run before the event is sent, because a popup with its own
        // event loop would not return until something closes it.
        QTimer closer;
        closer.setInterval(20);
        QObject::connect(&closer, &QTimer::timeout, [&] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                shown << popup;
                focusedField = form->GetFocusedField();
                popup->close();
            }
        });
        closer.start();
        const QPoint at(5, 5);
        QContextMenuEvent event(c.reason, at, c.control->mapToGlobal(at));
        QApplication::sendEvent(c.control, &event);
        // A popup that does not block may appear a little later, so up to 10 turns of 20 ms, 200
        // ms in all, are allowed for it.
        for (int i = 0; i < 10 && shown.isEmpty(); ++i)
            QTest::qWait(20);
        closer.stop();
        // Exactly one popup may have been seen. A second one would mean that another menu opened
        // after the first was closed.
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0], menu) << shown[0]->metaObject()->className();
        EXPECT_TRUE(event.isAccepted());
        // The menu speaks of the field the click went to.
        if (auto* edit = qobject_cast<TFDBEdit*>(c.control)) {
            // The viewport is no TFDBEdit, so the grid case ends with the checks above and names
            // no field.
            EXPECT_EQ(focusedField, data.taBanky.FieldByName(edit->DataField()));
        }
    }
}

TEST_F(AgendaMenu, EnablesMarkingOnlyInBrowseAndNamesTheMarkItems)
{
    menu->UpdatePopupMenu();
    EXPECT_TRUE(menu->Item(QStringLiteral("miOznacit"))->isEnabled());
    EXPECT_EQ(menu->Item(QStringLiteral("miOznacit"))->text(), QStringLiteral("&Označit"));
    EXPECT_EQ(menu->Item(QStringLiteral("miOznacitVse"))->text(), QStringLiteral("Označit &všechny"));
    // Marking the current row turns both captions round: each item now offers to take marks away.
    data.taBanky.MarkedRows().SetMarked(true);
    menu->UpdatePopupMenu();
    EXPECT_EQ(menu->Item(QStringLiteral("miOznacit"))->text(), QStringLiteral("Zrušit &označení"));
    EXPECT_EQ(menu->Item(QStringLiteral("miOznacitVse"))->text(), QStringLiteral("Zrušit označení &všech"));

    // Edit and insert are tried in turn, and the Cancel at the end of each turn brings the table
    // back to browse for the next one. The record submenu must stay visible throughout, since
    // saving and cancelling are needed then.
    for (auto state : {TDataSetState::dsEdit, TDataSetState::dsInsert}) {
        if (state == TDataSetState::dsEdit)
            data.taBanky.Edit();
        else
            data.taBanky.Insert();
        menu->UpdatePopupMenu();
        EXPECT_FALSE(menu->Item(QStringLiteral("miOznacit"))->isEnabled());
        EXPECT_FALSE(menu->Item(QStringLiteral("miOznacitVse"))->isEnabled());
        EXPECT_TRUE(menu->Item(QStringLiteral("miZaznam"))->isVisible());
        data.taBanky.Cancel();
    }
}

// Locking acts in two ways: the record and field submenus disappear, while the navigator item
// stays in sight and is only disabled. Unlocking has to undo both, but it shows only after the
// next UpdatePopupMenu.
TEST_F(AgendaMenu, LockedEditorsHideTheDataEntriesForTheMainDataSet)
{
    form->LockDetailEditors();
    ASSERT_FALSE(form->AreEditorsUnlocked());
    menu->UpdatePopupMenu();
    EXPECT_FALSE(menu->Item(QStringLiteral("miZaznam"))->isVisible());
    EXPECT_FALSE(menu->Item(QStringLiteral("miUdaj"))->isVisible());
    EXPECT_FALSE(menu->Item(QStringLiteral("miNavigator"))->isEnabled());
    form->UnlockDetailEditors();
    menu->UpdatePopupMenu();
    EXPECT_TRUE(menu->Item(QStringLiteral("miZaznam"))->isVisible());
    EXPECT_TRUE(menu->Item(QStringLiteral("miNavigator"))->isEnabled());
}

TEST_F(AgendaMenu, CommandsNeedAFocusedDataControl)
{
    // The grid keeps the focus, yet without field information it does not count as a data control
    // for the menu.
    form->FDBGrid1()->SetFieldsInfo(nullptr);
    menu->UpdatePopupMenu();
    EXPECT_FALSE(menu->Item(QStringLiteral("miZaznam"))->isVisible());
    EXPECT_FALSE(menu->Item(QStringLiteral("miUdaj"))->isVisible());
    // The commands are called directly here, because hidden items do not stop a direct call. Each
    // must answer false and leave the table in browse.
    form->StatusBar1()->setFocus();
    Flush();
    EXPECT_FALSE(menu->RecordInsert());
    EXPECT_FALSE(menu->PostAndRefresh());
    EXPECT_EQ(State(), TDataSetState::dsBrowse);
}

TEST_F(AgendaMenu, RecordCommandsThroughTheMenu)
{
    Click("miNovy");
    ASSERT_EQ(State(), TDataSetState::dsInsert);
    // The values are set on the fields instead of being typed, so the test depends on the menu
    // commands and not on the grid's editor.
    data.taBanky.FieldByName(QStringLiteral("Kod"))->SetValue(QStringLiteral("2010"));
    data.taBanky.FieldByName(QStringLiteral("Nazev"))->SetValue(QStringLiteral("Fio banka"));
    Click("miUlozitAAktualizovat");
    EXPECT_EQ(State(), TDataSetState::dsBrowse);
    // The three sample banks and the new one make four.
    EXPECT_EQ(data.StoredCount(QStringLiteral("GBANKY")), 4);

    data.taBanky.First();
    // First has put the cursor on 0100, the record whose stored name is compared below. The
    // changed name must not reach the store, since the edit is cancelled.
    Click("miEditovat");
    ASSERT_EQ(State(), TDataSetState::dsEdit);
    data.taBanky.FieldByName(QStringLiteral("Nazev"))->SetValue(QStringLiteral("Jiná"));
    Click("miZrusitZmeny");
    EXPECT_EQ(State(), TDataSetState::dsBrowse);
    EXPECT_EQ(
        data.Stored(QStringLiteral("GBANKY"), QStringLiteral("Kod"), QStringLiteral("0100"), QStringLiteral("Nazev"))
            .toString(),
        QStringLiteral("Komerční banka"));

    // The cursor is still on 0100, so this is the record that goes, and four rows become three.
    // The empty box list at the end shows that neither saving nor deleting put up a message.
    Click("miSmazat");
    EXPECT_EQ(data.StoredCount(QStringLiteral("GBANKY")), 3);
    EXPECT_FALSE(
        data.Stored(QStringLiteral("GBANKY"), QStringLiteral("Kod"), QStringLiteral("0100"), QStringLiteral("Kod"))
            .isValid());
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join(u'|').toStdString();
}

// The same commands as through the menu, but reached by Ctrl+N, F9 and Ctrl+Y. It would fail if a
// shortcut did not work from the focused grid, even with the menu items in order.
TEST_F(AgendaMenu, RecordCommandsThroughTheKeys)
{
    Key(Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(State(), TDataSetState::dsInsert);
    data.taBanky.FieldByName(QStringLiteral("Kod"))->SetValue(QStringLiteral("2010"));
    data.taBanky.FieldByName(QStringLiteral("Nazev"))->SetValue(QStringLiteral("Fio banka"));
    Key(Qt::Key_F9);
    EXPECT_EQ(State(), TDataSetState::dsBrowse);
    EXPECT_EQ(data.StoredCount(QStringLiteral("GBANKY")), 4);

    data.taBanky.First();
    Key(Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(data.StoredCount(QStringLiteral("GBANKY")), 3);
}

// Two of the three rows are marked and one is left. The marks must go together with their rows,
// otherwise the count would still speak of records that no longer exist.
TEST_F(AgendaMenu, DeleteRemovesAllMarkedRowsAtOnce)
{
    data.taBanky.First();
    data.taBanky.MarkedRows().SetMarked(true);
    data.taBanky.Next();
    data.taBanky.MarkedRows().SetMarked(true);
    Click("miSmazat");
    EXPECT_EQ(data.StoredCount(QStringLiteral("GBANKY")), 1);
    EXPECT_EQ(data.taBanky.MarkedRows().Count(), 0);
}

TEST_F(AgendaMenu, F8MarksAndMovesOnStayingOnTheLastRecord)
{
    data.taBanky.First();
    const QString first = Kod();
    Key(Qt::Key_F8);
    EXPECT_EQ(data.taBanky.MarkedRows().Count(), 1);
    EXPECT_NE(Kod(), first);
    // On the last record there is nowhere to move on to, so F8 marks it and the cursor stays. With
    // the first record that makes two marks.
    data.taBanky.Last();
    const QString last = Kod();
    Key(Qt::Key_F8);
    EXPECT_EQ(Kod(), last);
    EXPECT_TRUE(data.taBanky.MarkedRows().IsMarked());
    EXPECT_EQ(data.taBanky.MarkedRows().Count(), 2);
    EXPECT_TRUE(menu->UnmarkAll());
    EXPECT_EQ(data.taBanky.MarkedRows().Count(), 0);
}

TEST_F(AgendaMenu, FailedSaveIsReportedAndTheRecordStaysInInsert)
{
    // Through the command (its answer) and through F9.
    for (bool byKey : {false, true}) {
        // Cleared in each round, so the single box expected below belongs to this save and not to
        // the one before.
        boxes.Texts.clear();
        Click("miNovy");
        // The code of an existing bank: the store refuses the duplicate key.
        data.taBanky.FieldByName(QStringLiteral("Kod"))->SetValue(QStringLiteral("0300"));
        data.taBanky.FieldByName(QStringLiteral("Nazev"))->SetValue(QStringLiteral("Dvojník"));
        if (byKey)
            Key(Qt::Key_F9);
        else
            EXPECT_FALSE(menu->PostAndRefresh());
        // The record must stay in insert so that the user can correct the code. The store still
        // holds three rows, because the refused record was not written.
        EXPECT_EQ(State(), TDataSetState::dsInsert) << byKey;
        ASSERT_EQ(boxes.Texts.size(), 1) << byKey;
        EXPECT_FALSE(boxes.Texts.first().isEmpty());
        EXPECT_EQ(data.StoredCount(QStringLiteral("GBANKY")), 3);
        // Drops the refused record, so that the second round starts from browse again.
        data.taBanky.Cancel();
    }
}

TEST_F(AgendaMenu, SortItemsFollowTheCycleAndOrderTheGrid)
{
    // The sort items act on the focused column, so the name column is chosen before they are
    // tested.
    form->FocusGridField(data.taBanky.FieldByName(QStringLiteral("Nazev")));
    Flush();
    menu->UpdatePopupMenu();
    EXPECT_TRUE(menu->Item(QStringLiteral("miTriditVzestupne"))->isEnabled());
    // From the unsorted state only the ascending sort can be chosen; the other two are disabled.
    // Ascending then leads to descending, and descending back to unsorted.
    EXPECT_FALSE(menu->Item(QStringLiteral("miTriditSestupne"))->isEnabled());
    EXPECT_FALSE(menu->Item(QStringLiteral("miNetridit"))->isEnabled());
    EXPECT_TRUE(menu->Item(QStringLiteral("miNetridit"))->isChecked());

    Click("miTriditVzestupne");
    data.taBanky.First();
    const QString firstAscending = Kod();
    menu->UpdatePopupMenu();
    EXPECT_TRUE(menu->Item(QStringLiteral("miTriditVzestupne"))->isChecked());
    EXPECT_FALSE(menu->Item(QStringLiteral("miTriditVzestupne"))->isEnabled());

    Click("miTriditSestupne");
    data.taBanky.Last();
    // The first record in ascending order must be the last in descending order. Comparing the two
    // ends avoids fixing how Czech letters are sorted.
    EXPECT_EQ(Kod(), firstAscending);
    menu->UpdatePopupMenu();
    EXPECT_TRUE(menu->Item(QStringLiteral("miTriditSestupne"))->isChecked());
    EXPECT_TRUE(menu->Item(QStringLiteral("miNetridit"))->isEnabled());
    Click("miNetridit");
    menu->UpdatePopupMenu();
    EXPECT_TRUE(menu->Item(QStringLiteral("miNetridit"))->isChecked());
}

TEST_F(AgendaMenu, TabulatorAndDuplicationFlagsBelongToTheFieldInformation)
{
    form->FocusGridField(data.taBanky.FieldByName(QStringLiteral("Nazev")));
    Flush();
    // Each item is a toggle that starts unchecked. The menu is updated before and after the click,
    // because the check mark is read from the field information at that moment.
    for (const char* item : {"miTabelator", "miDuplikace"}) {
        menu->UpdatePopupMenu();
        EXPECT_FALSE(menu->Item(QLatin1String(item))->isChecked()) << item;
        Click(item);
        menu->UpdatePopupMenu();
        EXPECT_TRUE(menu->Item(QLatin1String(item))->isChecked()) << item;
    }
    EXPECT_TRUE(fi::IsTabulator(&info, QStringLiteral("Nazev")));
    EXPECT_TRUE(fi::IsDuplicate(&info, QStringLiteral("Nazev")));
    // Only the focused column was changed, so the flags are kept per field and not for the whole
    // grid.
    EXPECT_FALSE(fi::IsTabulator(&info, QStringLiteral("Kod")));
}

TEST(AgendaMenuAccel, PrefixesCountDigitsThenLettersFromK)
{
    const struct {
        // The digits run out at 9, and 10 continues with K, which is the letter at 'A' + 10; 11
        // gives L. The ampersand makes the character the accelerator of the item.
        int n;
        const char* prefix;
    } cases[] = {{0, "&0. "}, {1, "&1. "}, {9, "&9. "}, {10, "&K. "}, {11, "&L. "}};
    for (const auto& c : cases)
        EXPECT_EQ(TAbsDbMenu::MenuAccelPrefix(c.n), QString::fromUtf8(c.prefix)) << c.n;
}

TEST_F(AgendaMenu, TemplateItemsListTheSavedTemplatesAndApplyOne)
{
    ASSERT_TRUE(form->SaveTemplate(QStringLiteral("Fio"), QStringLiteral("Nazev=Fio banka")));
    ASSERT_TRUE(form->SaveTemplate(QStringLiteral("Raiffeisen"), QStringLiteral("Nazev=Raiffeisenbank")));
    menu->UpdatePopupMenu();
    // The two templates, then the separator, "&Vytvořit nový vzor" and "&Smazat".
    const QList<QAction*> items = menu->TemplatesMenu()->actions();
    ASSERT_EQ(items.size(), 5);
    EXPECT_TRUE(items.at(2)->isSeparator());
    EXPECT_EQ(items.at(3)->objectName(), QStringLiteral("miVzoryNovy"));
    EXPECT_TRUE(items.at(4)->isVisible());
    EXPECT_TRUE(menu->TemplatesMenu()->menuAction()->isVisible());
    // The menu lists the templates in the order of TemplateNames, with the numbers starting from
    // 1. The position of Raiffeisen is looked up by name, so the test does not depend on how the
    // names are ordered.
    const QStringList names = form->TemplateNames();
    EXPECT_EQ(items.at(0)->text(), QStringLiteral("&1. ") + names.at(0));
    const int raif = names.indexOf(QStringLiteral("Raiffeisen"));
    ASSERT_GE(raif, 0);
    // A template inserts a new record and fills it.
    items.at(raif)->trigger();
    Flush();
    EXPECT_EQ(State(), TDataSetState::dsInsert);
    EXPECT_EQ(data.taBanky.FieldByName(QStringLiteral("Nazev"))->AsString(), QStringLiteral("Raiffeisenbank"));
    data.taBanky.Cancel();
}

// --- mass change -------------------------------------------------------------------------------

TEST(ChangeOperator, ComputesByFieldTypeWithHalvesToEvenForIntegers)
{
    EnsureApp();
    dataset::TMemTable t;
    t.AddFieldDef(QStringLiteral("Nazev"), dataset::TFieldType::ftString, 20);
    t.AddFieldDef(QStringLiteral("Pocet"), dataset::TFieldType::ftInteger);
    t.AddFieldDef(QStringLiteral("Castka"), dataset::TFieldType::ftFloat);
    t.Open();
    t.Append();
    // Integer results are rounded with halves to the even neighbour: 5 / 2 = 2.5 gives 2, 7 / 2 =
    // 3.5 gives 4, -5 / 2 = -2.5 gives -2, while 9 / 4 = 2.25 simply gives 2. An empty operand
    // leaves 5 as it is. A float keeps its fraction, so 10.5 / 4 is 2.625, and adding to a text
    // appends.
    const struct {
        const char* field;
        QVariant start;
        int op;
        QVariant value;
        QVariant expected;
    } cases[] = {
        {"Pocet", 5, coDivide, 2, 2},
        {"Pocet", 7, coDivide, 2, 4},
        {"Pocet", -5, coDivide, 2, -2},
        {"Pocet", 9, coDivide, 4, 2},
        {"Pocet", 6, coMultiply, 3, 18},
        {"Pocet", 5, coSubtract, 7, -2},
        {"Pocet", 5, coAdd, QString(), 5},
        {"Castka", 10.5, coAdd, 2, 12.5},
        {"Castka", 10.5, coDivide, 4, 2.625},
        {"Castka", 3.0, coSubtract, 0.5, 2.5},
        {"Nazev", QStringLiteral("Ab"), coAdd, QStringLiteral(" a.s."), QStringLiteral("Ab a.s.")},
    };
    for (const auto& c : cases) {
        dataset::TField* f = t.FieldByName(QLatin1String(c.field));
        f->SetValue(c.start);
        ApplyChangeOperator(c.op, *f, c.value);
        // Floats are turned into text here, so that the comparison does not depend on how the
        // field would format its own value.
        const QString got =
            f->DataType() == dataset::TFieldType::ftFloat ? QString::number(f->AsFloat()) : f->AsString();
        EXPECT_EQ(got, c.expected.toString()) << c.field << " " << c.start.toString().toStdString() << " op " << c.op
                                              << " " << c.value.toString().toStdString();
    }
    // A division by zero and an operator a text does not offer change nothing.
    dataset::TField* pocet = t.FieldByName(QStringLiteral("Pocet"));
    pocet->SetAsInteger(8);
    // The exception alone is not enough: the value is read again afterwards, since a half-done
    // change would leave something other than 8.
    EXPECT_THROW(ApplyChangeOperator(coDivide, *pocet, 0), dataset::EDatabaseError);
    EXPECT_EQ(pocet->AsInteger(), 8);
    dataset::TField* nazev = t.FieldByName(QStringLiteral("Nazev"));
    nazev->SetAsString(QStringLiteral("X"));
    EXPECT_THROW(ApplyChangeOperator(coSubtract, *nazev, QStringLiteral("Y")), dataset::EDatabaseError);
    EXPECT_EQ(nazev->AsString(), QStringLiteral("X"));
    // The appended row was never posted, so it is dropped here before the table goes away.
    t.Cancel();
}

// Adds the three things a mass change depends on: a selected grid column, marked rows, and a look
// at the stored names.
class AgendaMassChange : public AgendaMenu {
protected:
    // Searches the visible columns for the field and skips columns that have none. The closing
    // ASSERT catches a name that no column shows, because the selection would then still be on
    // another field.
    void FocusColumn(const QString& field)
    {
        TFDBGrid* grid = form->FDBGrid1();
        for (int col = 0; col < grid->model()->columnCount(); ++col) {
            if (grid->ColumnField(col) && grid->ColumnField(col)->FieldName() == field)
                grid->SetSelectedIndex(col);
        }
        grid->setFocus();
        Flush();
        ASSERT_EQ(grid->SelectedField()->FieldName(), field);
    }
    // This toggles, so calling it twice for the same row takes the mark away again. It also leaves
    // the cursor on that row.
    void MarkRow(const char* kod)
    {
        ASSERT_TRUE(data.taBanky.Locate(QStringLiteral("Kod"), QString::fromLatin1(kod), {}));
        form->FDBGrid1()->MarkedRows().ToggleMark();
    }
    // Reads the row from the store and not from the data set, so a change that was never saved
    // does not count.
    QString StoredName(const char* kod)
    {
        return data
            .Stored(QStringLiteral("GBANKY"), QStringLiteral("Kod"), QString::fromLatin1(kod), QStringLiteral("Nazev"))
            .toString();
    }
};

TEST_F(AgendaMassChange, ChangesExactlyTheMarkedRowsAfterBothQuestions)
{
    FocusColumn(QStringLiteral("Nazev"));
    MarkRow("0100");
    MarkRow("0800");
    // Answers every box with Yes while it is in scope, and keeps the texts in order for the checks
    // below.
    TAnsweringBoxes answers(IDYES);
    // Queued before ChangeFieldGlobally, because that call does not return until the value dialog
    // has been answered.
    WhenModal([](QWidget* w) {
        auto* d = qobject_cast<TfmZadaniHodnoty*>(w);
        ASSERT_NE(d, nullptr);
        // Entry 1 of the operation list appends the text: "Komerční banka" and " a.s." give
        // "Komerční banka a.s.". The leading blank belongs to the value.
        d->cmbOperace->setCurrentIndex(1);
        d->edText->setText(QStringLiteral(" a.s."));
        d->btnOK->click();
    });
    // The result is the number of changed records. 0300 is not marked, so its stored name is
    // compared as well and must be the old one.
    EXPECT_EQ(ChangeFieldGlobally(form), 2);
    ASSERT_EQ(answers.Texts.size(), 2);
    EXPECT_TRUE(answers.Texts.at(0).startsWith(QStringLiteral("Chcete změnit hodnotu ve vybraném údaji")));
    EXPECT_EQ(answers.Texts.at(1),
              QStringLiteral("Chcete opravdu změnit hodnoty ve všech záznamech vybraného údaje Nazev"));
    EXPECT_EQ(StoredName("0100"), QStringLiteral("Komerční banka a.s."));
    EXPECT_EQ(StoredName("0300"), QStringLiteral("ČSOB"));
    EXPECT_EQ(StoredName("0800"), QStringLiteral("Česká spořitelna a.s."));
    EXPECT_EQ(State(), TDataSetState::dsBrowse);
}

TEST_F(AgendaMassChange, WithoutMarksEveryRecordIsChangedAndNoMeansNothing)
{
    FocusColumn(QStringLiteral("Nazev"));
    {
        TAnsweringBoxes answers(IDNO);
        // A No to the first question returns -1 before the value dialog appears. Only one box is
        // recorded, so the second question was not asked.
        EXPECT_EQ(ChangeFieldGlobally(form), -1);
        EXPECT_EQ(answers.Texts.size(), 1);
    }
    TAnsweringBoxes answers(IDYES);
    WhenModal([](QWidget* w) {
        auto* d = qobject_cast<TfmZadaniHodnoty*>(w);
        ASSERT_NE(d, nullptr);
        // No operation is chosen here, so the preselected one applies, and it replaces the value
        // instead of appending to it.
        d->edText->setText(QStringLiteral("Banka"));
        d->btnOK->click();
    });
    // No row is marked, so the change covers all three records.
    EXPECT_EQ(ChangeFieldGlobally(form), 3);
    for (const char* kod : {"0100", "0300", "0800"})
        EXPECT_EQ(StoredName(kod), QStringLiteral("Banka")) << kod;
}

// Each changed record is saved with the table's rules and rights: a rule
// of the table sees every change, and a user whom the table refuses the
// edit changes nothing, whether or not the window knows its entity.
class AgendaMassChangeSaves : public AgendaMassChange {
protected:
    // Runs a whole mass change with the preselected operation and Yes to every question, and hands
    // back the number of changed records. The column and the marks must have been set before.
    int Change(const QString& text)
    {
        TAnsweringBoxes answers(IDYES);
        WhenModal([text](QWidget* w) {
            auto* d = qobject_cast<TfmZadaniHodnoty*>(w);
            ASSERT_NE(d, nullptr);
            d->edText->setText(text);
            d->btnOK->click();
        });
        return ChangeFieldGlobally(form);
    }
};

TEST_F(AgendaMassChangeSaves, EveryRecordRunsTheRulesOfTheTable)
{
    FocusColumn(QStringLiteral("Nazev"));
    QStringList ruled;
    // The rule runs in the step after each post, so it already sees the new name, as in "0100
    // Banka". The list must hold one entry for each marked row, which shows that the change goes
    // through the table's own saving and not around it.
    data::Rules(data.taBanky).InUnit(data::TUnitStep::AfterPost, [&ruled](dataset::TDataSet& ds) {
        ruled << ds.FieldByName(QStringLiteral("Kod"))->AsString() + u' ' +
                     ds.FieldByName(QStringLiteral("Nazev"))->AsString();
    });
    MarkRow("0100");
    MarkRow("0300");
    EXPECT_EQ(Change(QStringLiteral("Banka")), 2);
    EXPECT_EQ(ruled, QStringList({u"0100 Banka"_s, u"0300 Banka"_s}));
}

TEST_F(AgendaMassChangeSaves, NoRecordChangesWithoutTheRightOfTheTable)
{
    FocusColumn(QStringLiteral("Nazev"));
    // The hook refuses by raising, and only for edit and post, so reading and moving through the
    // table still work.
    data.taBanky.OnSysCheckRights = [](TFTable&, TTableChange change) {
        if (change == TTableChange::Edit || change == TTableChange::Post)
            dataset::TRefusal(u"NoRight"_s, u"Nemáte právo měnit záznamy"_s).Raise();
    };
    // The result is 0 and not -1: the questions and the dialog were answered, but no record could
    // be saved. -1 stands for a change that was given up or refused before that.
    EXPECT_EQ(Change(QStringLiteral("Jiná")), 0);
    data.taBanky.OnSysCheckRights = nullptr;
    EXPECT_EQ(StoredName("0100"), QStringLiteral("Komerční banka"));
    EXPECT_EQ(StoredName("0300"), QStringLiteral("ČSOB"));
    // A refused record must not leave the table hanging in edit.
    EXPECT_EQ(State(), TDataSetState::dsBrowse);
}

TEST_F(AgendaMassChange, KeyFieldIsRefusedBeforeTheValueDialog)
{
    FocusColumn(QStringLiteral("Kod"));
    // Had the value dialog opened, nothing would answer it.
    TAnsweringBoxes answers(IDYES);
    EXPECT_EQ(ChangeFieldGlobally(form), -1);
    // The first box is the opening question, answered with Yes. The second is the refusal, which
    // comes in place of the value dialog.
    ASSERT_EQ(answers.Texts.size(), 2);
    EXPECT_EQ(answers.Texts.at(1),
              QStringLiteral("Údaj, který chcete měnit je součástí klíče. Hromadnou změnu nelze provést"));
}

// --- closing, duplication, templates --------------------------------------------------------

TEST_F(AgendaMenu, ClosingWithAPendingRecordAsksAndFollowsTheAnswer)
{
    const QString question = QStringLiteral(
        "Chcete uložit provedené změny?\n\nAno - uložit změny\nNe - zrušit změny\nStorno - pokračovat v editaci");
    // The table asks for confirmation while the main window's option is off. The two differ on
    // purpose, so that the check after the Yes can tell which of them the table follows.
    data.taBanky.SetConfirmUsrPost(true);
    main.Confirm = false;
    data.taBanky.Insert();
    data.taBanky.FieldByName(QStringLiteral("Kod"))->SetValue(QStringLiteral("0600"));
    {
        TAnsweringBoxes answers(IDCANCEL);
        // Storno keeps the window open, and the unsaved record stays in insert for the next block
        // to work with.
        EXPECT_FALSE(form->FormCloseQuery());
        EXPECT_EQ(answers.Texts, QStringList{question});
        EXPECT_EQ(State(), TDataSetState::dsInsert);
    }
    {
        // Yes posts without the table's own confirmation (no second box),
        // then the confirmation follows the main window's option.
        TAnsweringBoxes answers(IDYES);
        EXPECT_TRUE(form->FormCloseQuery());
        EXPECT_EQ(answers.Texts, QStringList{question});
        EXPECT_EQ(data.StoredCount(QStringLiteral("GBANKY")), 4);
        EXPECT_FALSE(data.taBanky.ConfirmUsrPost());
    }
    // The cursor is still on the saved record 0600, which was stored without a name.
    data.taBanky.Edit();
    data.taBanky.FieldByName(QStringLiteral("Nazev"))->SetValue(QStringLiteral("Změněno"));
    {
        TAnsweringBoxes answers(IDNO);
        EXPECT_TRUE(form->FormCloseQuery());
        EXPECT_EQ(State(), TDataSetState::dsBrowse);
        // The name was never stored and the No threw the change away, so it must still be empty.
        EXPECT_TRUE(data.Stored(QStringLiteral("GBANKY"), QStringLiteral("Kod"), QStringLiteral("0600"),
                                QStringLiteral("Nazev"))
                        .toString()
                        .isEmpty());
    }
    // Nothing pending: no question.
    TAnsweringBoxes answers(IDCANCEL);
    // Storno is the prepared answer, so an unexpected question would make the call return false
    // and not only add a text.
    EXPECT_TRUE(form->FormCloseQuery());
    EXPECT_TRUE(answers.Texts.isEmpty());
}

TEST_F(AgendaMenu, DuplicateQueryAsksOnlyWithTheOptionOn)
{
    dataset::TField* nazev = data.taBanky.FieldByName(QStringLiteral("Nazev"));
    bool may = true;
    main.Dupl = false;
    {
        TAnsweringBoxes answers(IDNO);
        // With the option off the flag must come back as it went in. The prepared No would turn it
        // to false if a question were asked.
        form->GridDuplicateQuery(nazev, QStringLiteral("ČSOB"), may);
        EXPECT_TRUE(may);
        EXPECT_TRUE(answers.Texts.isEmpty());
    }
    main.Dupl = true;
    TAnsweringBoxes answers(IDNO);
    // The question shows the new value and the one it would overwrite, here the name of 0100,
    // where the window opened. A No clears the flag.
    form->GridDuplicateQuery(nazev, QStringLiteral("ČSOB"), may);
    EXPECT_FALSE(may);
    EXPECT_EQ(answers.Texts,
              QStringList{QStringLiteral("Chcete přepsat údaj Nazev?\nNový: ČSOB\nPůvodní: Komerční banka")});
    answers.Answer = IDYES;
    // The flag goes in as false from the step before, so the Yes has to set it to true and not
    // merely leave it alone.
    form->GridDuplicateQuery(nazev, QStringLiteral("ČSOB"), may);
    EXPECT_TRUE(may);
}

TEST_F(AgendaMenu, NewTemplateFromTheMenuTakesTheRecordAndKeepsTheKeyOutOfTheCopy)
{
    // The template text holds one field=value pair after another, separated by a carriage return.
    // The name of the record serves as the suggested template name.
    EXPECT_EQ(form->GetRecordAsTemplate(), QStringLiteral("Kod=0100\rNazev=Komerční banka"));
    EXPECT_EQ(form->GetTemplateDefaultName(), QStringLiteral("Komerční banka"));
    // The dialog is answered before it is opened: the suggested name is checked and then replaced
    // by KB, so the menu must show the typed name.
    WhenModal([](QWidget* w) {
        auto* d = qobject_cast<TfmUlozJako*>(w);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->edNazev->text(), QStringLiteral("Komerční banka"));
        d->edNazev->setText(QStringLiteral("KB"));
        d->btUlozit->click();
    });
    Click("miVzoryNovy");
    EXPECT_EQ(form->TemplateNames(), QStringList{QStringLiteral("KB")});
    menu->UpdatePopupMenu();
    // Unlike at(0), value(0) gives null on an empty list, so a missing template fails the ASSERT
    // below instead of crashing.
    QAction* first = menu->TemplatesMenu()->actions().value(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->text(), QStringLiteral("&1. KB"));
    first->trigger();
    Flush();
    EXPECT_EQ(State(), TDataSetState::dsInsert);
    // The record's text includes Kod=0100, yet the new record must start without a code. Copying
    // it would lead to a duplicate key when the record is saved.
    EXPECT_TRUE(data.taBanky.FieldByName(QStringLiteral("Kod"))->IsNull());
    EXPECT_EQ(data.taBanky.FieldByName(QStringLiteral("Nazev"))->AsString(), QStringLiteral("Komerční banka"));
    data.taBanky.Cancel();
}

TEST_F(AgendaMenu, SelectionAndViewsSubmenusFollowTheFocusAndTheOptions)
{
    main.SaveViews = true;
    menu->UpdatePopupMenu();
    EXPECT_TRUE(menu->Item(QStringLiteral("miVyberZaznamu"))->isVisible());
    EXPECT_TRUE(menu->Item(QStringLiteral("miPohledy"))->isVisible());
    // The views submenu has its own rebuild, which must be called after the option changes. With
    // automatic saving of views on, the item for saving the current view is hidden; with it off,
    // it is shown.
    menu->RebuildViewsMenu();
    EXPECT_FALSE(menu->Item(QStringLiteral("miSaveAktualniPohled"))->isVisible());
    main.SaveViews = false;
    menu->RebuildViewsMenu();
    EXPECT_TRUE(menu->Item(QStringLiteral("miSaveAktualniPohled"))->isVisible());
    // No filter defined: the filter item is disabled and reads "Vypnout".
    EXPECT_FALSE(menu->Item(QStringLiteral("miVypnoutFiltr"))->isEnabled());
    EXPECT_TRUE(menu->Item(QStringLiteral("miVypnoutFiltr"))->text().startsWith(QStringLiteral("Vypnout filt&r")));
    // The mass change works only from a grid.
    EXPECT_TRUE(menu->Item(QStringLiteral("miZmenaGlobalne"))->isEnabled());
    // Moves the focus from the grid to a detail edit of the same window. The menu has to be
    // updated again before the change shows.
    form->edNazev->setFocus();
    Flush();
    menu->UpdatePopupMenu();
    EXPECT_FALSE(menu->Item(QStringLiteral("miZmenaGlobalne"))->isEnabled());
}

TEST_F(AgendaMenu, ImportAndExportRunTheInstalledCommandsOfTheWindow)
{
    QStringList calls;
    // The commands are set on the class and not on one window, and each gets the window it was
    // called from. The lambdas write into the local list, so they must not outlive this test.
    TfmAbsDb::SetDataExchangeCommands({[&calls](TfmAbsDb& f) { calls << u"import "_s + f.objectName(); },
                                       [&calls](TfmAbsDb& f) { calls << u"export "_s + f.objectName(); }});
    menu->UpdatePopupMenu();
    // A window without an access entity needs no right.
    EXPECT_TRUE(menu->Item(u"miDataImport"_s)->isVisible());
    EXPECT_TRUE(menu->Item(u"miDataExport"_s)->isVisible());
    EXPECT_EQ(menu->Item(u"miDataImport"_s)->text(), u"&Import"_s);
    EXPECT_EQ(menu->Item(u"miDataExport"_s)->text(), u"&Export"_s);
    Click("miDataImport");
    Click("miDataExport");
    // The two clicks must run their own commands, in order and once each; swapped handlers would
    // show up here.
    EXPECT_EQ(calls, (QStringList{u"import "_s + form->objectName(), u"export "_s + form->objectName()}));
    // Takes the shared commands away again, since they hold a reference to a list that ends with
    // the test.
    TfmAbsDb::SetDataExchangeCommands({});
}

// The analysis grid and the spreadsheet come from the commands the office
// module installs: without one its item stays hidden, with it the item runs
// it for the window.
TEST_F(AgendaMenu, OfficeCommandsRunTheInstalledCommandOfTheWindow)
{
    // Pairs a menu item with the static setter that installs its command, so both commands go
    // through the same steps.
    struct Case {
        const char* item;
        void (*install)(std::function<void(TfmAbsDb&)>);
    };
    const Case cases[] = {
        {"miOpenPivotGrid", &TfmAbsDb::SetPivotGridCommand},
        {"miOpenExcel", &TfmAbsDb::SetExcelCommand},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        const QString item = QString::fromLatin1(c.item);
        menu->UpdatePopupMenu();
        // Checked before each install, so it also shows that the command of the previous turn has
        // really been taken away.
        EXPECT_FALSE(menu->Item(item)->isVisible());
        QStringList calls;
        dataset::TDataSet* over = nullptr;
        // Notes the window and also the data set that is active while the command runs, because a
        // command works on that data set.
        c.install([&calls, &over](TfmAbsDb& f) {
            calls << f.objectName();
            over = f.GetActiveDataSet();
        });
        // Uninstalls the command at the end of each turn, even if the turn ends early. It is
        // declared after calls and over, so it runs before the variables that the command refers
        // to are gone.
        const auto uninstall = qScopeGuard([&c] { c.install({}); });
        menu->UpdatePopupMenu();
        EXPECT_TRUE(menu->Item(item)->isVisible());
        // Only the installed command's item shows.
        for (const Case& other : cases) {
            // The other command is not installed, so its item must stay hidden. This would fail if
            // both items looked at the same command.
            if (&other != &c) {
                EXPECT_FALSE(menu->Item(QString::fromLatin1(other.item))->isVisible()) << other.item;
            }
        }
        Click(c.item);
        EXPECT_EQ(calls, QStringList{form->objectName()});
        EXPECT_EQ(over, &data.taBanky);
    }
}

}  // namespace
}  // namespace pelorn::shell::test
