/*
 * Checks two abilities of data windows: taking a field's value from a register window, and keeping
 * records as named text templates. In a lookup the firms window opens the banks window on the
 * field's current value; a double click carries the chosen code back, while Esc returns without
 * it. During a lookup the two windows refer to each other and a global lookup mode is on, so the
 * fixture resets that mode after each test. The template tests follow a name from saving through
 * the files on disk to a window opened later.
 */
#include "framework/QFAbsMdiData.h"

#include "AgendaTestSupport.h"
#include "FrameworkTestSupport.h"

#include "foundation/forms/FDBGrids.h"
#include "platform/dataset/TField.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

namespace pelorn::shell::test {
namespace {

using dataset::TDataSetState;

// The firms window in the main window, its bank field focused; the banks
// register is offered by the general registers' dispatcher.
class RegisterLookup : public ::testing::Test {
protected:
    // The lookup starts from the focused field, so the bank editor gets the focus here. The
    // dispatcher that offers the banks register is a member and already exists by now.
    void SetUp() override
    {
        SetTestIniFileName(ini.FileName());
        ShowMainActive(main);
        firmy = CreateForm<TfmTestFirmy>(data);
        Flush();
        firmy->edBanka->setFocus();
        Flush();
    }
    void TearDown() override
    {
        // Lookup mode is global and some tests end with it still on, which would carry over into
        // the next one.
        SetLookupMode(false);
        // A register opened for a lookup may have closed itself, leaving Instance null. One still
        // open is freed before the firms window, which its LookupCaller may point to.
        if (TfmTestBanky::Instance)
            FreeForm(TfmTestBanky::Instance);
        FreeForm(firmy);
        Flush();
    }
    // Reads the current record of the data set, so a value that was taken but not yet posted is
    // seen as well.
    QString Banka() { return data.taFirmy.FieldByName(QStringLiteral("Banka"))->AsString(); }

    TFakeMain main;
    TTestIni ini;
    TAgendaData data;
    TRecordingBoxes boxes;
    // Declared after data, to which it is bound, so it is built later and destroyed earlier.
    TBankyDispatcher dispatcher{data};
    TfmTestFirmy* firmy = nullptr;
};

TEST_F(RegisterLookup, CtrlUpOpensTheRegisterLocatedOnTheFieldsValue)
{
    ASSERT_EQ(QApplication::focusWidget(), firmy->edBanka);
    QTest::keyClick(firmy->edBanka, Qt::Key_Up, Qt::ControlModifier);
    Flush();
    TfmTestBanky* banky = TfmTestBanky::Instance;
    ASSERT_NE(banky, nullptr);
    EXPECT_EQ(firmy->LookupWindow(), banky);
    EXPECT_EQ(banky->LookupCaller(), firmy);
    EXPECT_TRUE(LookupMode());
    // The firm's bank is 0300, so the register must stand on that row and not on its first one,
    // 0100.
    EXPECT_EQ(data.taBanky.FieldByName(QStringLiteral("Kod"))->AsString(), QStringLiteral("0300"));
}

// Every MDI area swallows Ctrl+Tab in an application filter of its own, and
// the filter of an area made later runs first; inside a data window the
// window's meaning still wins, and only a key it leaves switches windows.
TEST_F(RegisterLookup, CtrlTabOpensTheRegisterAndOtherwiseSwitchesWindows)
{
    QMdiArea later;
    QPointer<TfmTestBanky> banky = CreateForm<TfmTestBanky>(data);
    // Creating the banks window made it the active one, so the firms window is brought back before
    // the key is sent.
    firmy->ShowAndActivate();
    firmy->edBanka->setFocus();
    Flush();
    ASSERT_EQ(main.Area->activeSubWindow(), firmy->SubWindow());
    QTest::keyClick(firmy->edBanka, Qt::Key_Tab, Qt::ControlModifier);
    Flush();
    EXPECT_EQ(firmy->LookupWindow(), banky.data());
    EXPECT_TRUE(LookupMode());
    // The first lookup is ended by hand, so that the second half starts outside lookup mode.
    SetLookupMode(false);

    // A field without a register: the key goes to the MDI area, which
    // activates the other window when Ctrl is released.
    firmy->ShowAndActivate();
    firmy->edNazev->setFocus();
    Flush();
    ASSERT_EQ(main.Area->activeSubWindow(), firmy->SubWindow());
    QTest::keyClick(firmy->edNazev, Qt::Key_Tab, Qt::ControlModifier);
    // keyClick pressed and released only Tab. The area changes windows when Ctrl goes up, so that
    // release is sent separately.
    QTest::keyRelease(firmy->edNazev, Qt::Key_Control);
    Flush();
    EXPECT_EQ(firmy->LookupWindow(), nullptr);
    EXPECT_EQ(main.Area->activeSubWindow(), banky->SubWindow());
}

TEST_F(RegisterLookup, ClickOnTheLookupLabelOpensTheRegister)
{
    // The focus is moved to another field first, so the register can only come from the label's
    // own field.
    firmy->edNazev->setFocus();
    Flush();
    EXPECT_TRUE(firmy->laBanka->LkpMode());
    EXPECT_EQ(firmy->laBanka->toolTip(), QStringLiteral("Klepnutí otevře seznam"));
    QTest::mouseClick(firmy->laBanka, Qt::LeftButton);
    Flush();
    ASSERT_NE(TfmTestBanky::Instance, nullptr);
    EXPECT_EQ(TfmTestBanky::Instance->LookupCaller(), firmy);
    EXPECT_EQ(data.taBanky.FieldByName(QStringLiteral("Kod"))->AsString(), QStringLiteral("0300"));
}

TEST_F(RegisterLookup, ChosenRecordIsTakenAndARegisterOpenedForTheLookupCloses)
{
    ASSERT_TRUE(firmy->OpenFieldLookup());
    QPointer<TfmTestBanky> banky = TfmTestBanky::Instance;
    ASSERT_TRUE(banky);
    // Both windows share the table, so moving its cursor is the same as picking a row in the
    // register's grid.
    ASSERT_TRUE(data.taBanky.Locate(QStringLiteral("Kod"), QStringLiteral("0800")));
    banky->GridDoubleClicked();
    Flush();
    EXPECT_EQ(Banka(), QStringLiteral("0800"));
    // The value is put into the record, but the record is not posted; saving it is left to the
    // user.
    EXPECT_EQ(data.taFirmy.State(), TDataSetState::dsEdit);
    EXPECT_TRUE(banky.isNull());
    EXPECT_FALSE(LookupMode());
    EXPECT_EQ(firmy->LookupWindow(), nullptr);
}

TEST_F(RegisterLookup, LongerRegisterFieldListIsPairedOnlyAsFarAsTheCallersList)
{
    // The register now lists two fields against the caller's one. Kod goes into Banka, while Nazev
    // has no partner and is dropped, so the firm's own name stays "Alfa".
    firmy->LookupFields = QStringLiteral("Kod;Nazev");
    ASSERT_TRUE(firmy->OpenFieldLookup());
    ASSERT_TRUE(data.taBanky.Locate(QStringLiteral("Kod"), QStringLiteral("0800")));
    TfmTestBanky::Instance->GridDoubleClicked();
    Flush();
    EXPECT_EQ(Banka(), QStringLiteral("0800"));
    EXPECT_EQ(data.taFirmy.FieldByName(QStringLiteral("Nazev"))->AsString(), QStringLiteral("Alfa"));
}

TEST_F(RegisterLookup, RegisterOpenBeforeStaysOpenAfterTheValueWasTaken)
{
    // Opened on its own and not by the lookup, which is what decides that it stays open
    // afterwards.
    QPointer<TfmTestBanky> banky = CreateForm<TfmTestBanky>(data);
    firmy->ShowAndActivate();
    firmy->edBanka->setFocus();
    Flush();
    ASSERT_TRUE(firmy->OpenFieldLookup());
    EXPECT_EQ(firmy->LookupWindow(), banky.data());
    ASSERT_TRUE(data.taBanky.Locate(QStringLiteral("Kod"), QStringLiteral("0100")));
    banky->GridDoubleClicked();
    Flush();
    EXPECT_EQ(Banka(), QStringLiteral("0100"));
    ASSERT_FALSE(banky.isNull());
    // The link to the caller is cut even though the window stays, so a later double click there is
    // no longer an answer to the firms window.
    EXPECT_EQ(banky->LookupCaller(), nullptr);
}

TEST_F(RegisterLookup, EscInTheRegisterReturnsWithoutChangingTheField)
{
    ASSERT_TRUE(firmy->OpenFieldLookup());
    TfmTestBanky* banky = TfmTestBanky::Instance;
    ASSERT_NE(banky, nullptr);
    // The cursor leaves 0300 first; otherwise an unchanged field could not show whether Esc had
    // taken the current row.
    ASSERT_TRUE(data.taBanky.Locate(QStringLiteral("Kod"), QStringLiteral("0800")));
    banky->FDBGrid1()->setFocus();
    QTest::keyClick(banky->FDBGrid1(), Qt::Key_Escape);
    Flush();
    EXPECT_EQ(Banka(), QStringLiteral("0300"));
    // The firm's record must not even have been put into edit.
    EXPECT_EQ(data.taFirmy.State(), TDataSetState::dsBrowse);
    EXPECT_FALSE(LookupMode());
}

// With more windows in the area (the program map opened first), the
// register opened for the lookup closes and the window that asked for it
// stays the active one, its editor focused: after Esc and after a choice.
TEST_F(RegisterLookup, ReturnFromTheRegisterGoesBackToTheCallersEditor)
{
    auto* map = new QWidget;
    map->setWindowTitle(QStringLiteral("Mapa programu"));
    auto* mapEdit = new QLineEdit(map);
    QMdiSubWindow* mapSub = main.Area->addSubWindow(map);
    mapSub->show();
    // The firms window is created again so that it comes after the map in the area, which gives
    // the area another window it could activate when the register closes.
    FreeForm(firmy);
    Flush();
    firmy = CreateForm<TfmTestFirmy>(data);
    Flush();
    // Esc goes first because it expects the original 0300; the choice then changes the field to
    // 0800.
    for (const bool choose : {false, true}) {
        SCOPED_TRACE(choose ? "chosen" : "Esc");
        firmy->ShowAndActivate();
        firmy->edBanka->setFocus();
        Flush();
        ASSERT_EQ(main.Area->activeSubWindow(), firmy->SubWindow());
        ASSERT_TRUE(firmy->OpenFieldLookup());
        QPointer<TfmTestBanky> banky = TfmTestBanky::Instance;
        ASSERT_TRUE(banky);
        Flush();
        // Makes sure the register really was the active window, or the return checked below would
        // prove nothing.
        ASSERT_EQ(main.Area->activeSubWindow(), banky->SubWindow());
        banky->FDBGrid1()->setFocus();
        if (choose) {
            ASSERT_TRUE(data.taBanky.Locate(QStringLiteral("Kod"), QStringLiteral("0800")));
            banky->GridDoubleClicked();
        } else {
            QTest::keyClick(banky->FDBGrid1(), Qt::Key_Escape);
        }
        Flush();
        EXPECT_TRUE(banky.isNull());
        EXPECT_EQ(main.Area->activeSubWindow(), firmy->SubWindow());
        EXPECT_NE(QApplication::focusWidget(), mapEdit);
        ASSERT_NE(QApplication::focusWidget(), nullptr);
        EXPECT_TRUE(firmy->isAncestorOf(QApplication::focusWidget()))
            << QApplication::focusWidget()->metaObject()->className();
        // After Esc the focus must be on the very editor that asked. After a choice it is enough
        // that it lies somewhere inside the firms window.
        if (!choose) {
            EXPECT_EQ(QApplication::focusWidget(), firmy->edBanka);
        }
        EXPECT_EQ(Banka(), choose ? QStringLiteral("0800") : QStringLiteral("0300"));
        EXPECT_FALSE(LookupMode());
    }
    mapSub->close();
    Flush();
}

TEST_F(RegisterLookup, DoubleClickOutsideLookupModeReturnsNothing)
{
    QPointer<TfmTestBanky> banky = CreateForm<TfmTestBanky>(data);
    // The same call that hands over a value during a lookup must do nothing here, as no caller is
    // waiting.
    banky->GridDoubleClicked();
    EXPECT_EQ(Banka(), QStringLiteral("0300"));
    EXPECT_FALSE(banky.isNull());
}

TEST_F(RegisterLookup, FieldWithoutRegisterOpensNothing)
{
    firmy->edNazev->setFocus();
    Flush();
    EXPECT_FALSE(firmy->OpenFieldLookup());
    EXPECT_EQ(TfmTestBanky::Instance, nullptr);
}

TEST_F(RegisterLookup, LockedMainTableRefusesTheValue)
{
    ASSERT_TRUE(firmy->OpenFieldLookup());
    // Locked only after the register is open, so the refusal has to come when the value is handed
    // back and not when the lookup starts.
    firmy->LockDetailEditors();
    EXPECT_FALSE(firmy->AreEditorsUnlocked());
    EXPECT_TRUE(firmy->edBanka->isReadOnly());
    ASSERT_TRUE(data.taBanky.Locate(QStringLiteral("Kod"), QStringLiteral("0800")));
    TfmTestBanky::Instance->GridDoubleClicked();
    Flush();
    EXPECT_EQ(Banka(), QStringLiteral("0300"));
    EXPECT_TRUE(boxes.Texts.contains(QStringLiteral("Tabulku Firmy nelze změnit")));
    firmy->UnlockDetailEditors();
    EXPECT_TRUE(firmy->AreEditorsUnlocked());
    EXPECT_FALSE(firmy->edBanka->isReadOnly());
}

// --- record templates ----------------------------------------------------------

class RecordTemplates : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetTestIniFileName(ini.FileName());
        ShowMainActive(main);
        form = CreateForm<TfmTestBanky>(data);
        Flush();
    }
    void TearDown() override
    {
        FreeForm(form);
        Flush();
    }
    QString Folder() const { return data.TemplateDir(); }

    TFakeMain main;
    TTestIni ini;
    TAgendaData data;
    TRecordingBoxes boxes;
    TfmTestBanky* form = nullptr;
};

TEST_F(RecordTemplates, TemplateIsSavedUnderTheWindowSectionAndUsedForANewRecord)
{
    // The window stands on bank 0100, so the template holds the name "Komerční banka", which the
    // new record gets below.
    ASSERT_TRUE(form->SaveTemplate(QStringLiteral("leden"), form->GetRecordTemplateText()));
    // The file name joins the window's section and the template name with its first letter raised:
    // GBanky and leden give GBankyLeden.txt.
    EXPECT_EQ(form->TemplateFileName(QStringLiteral("leden")),
              QDir(Folder()).filePath(QStringLiteral("GBankyLeden.txt")));
    EXPECT_TRUE(QFile::exists(QDir(Folder()).filePath(QStringLiteral("GBankyLeden.txt"))));
    EXPECT_EQ(form->TemplateNames(), QStringList{QStringLiteral("leden")});
    // The same name in another case is one template.
    ASSERT_TRUE(form->SaveTemplate(QStringLiteral("Leden"), form->GetRecordTemplateText()));
    EXPECT_EQ(form->TemplateNames().size(), 1);

    // The template inserts a new record with every field but the key.
    form->ApplyRecordTemplateText(form->LoadTemplateText(QStringLiteral("leden")));
    EXPECT_TRUE(data.taBanky.FieldByName(QStringLiteral("Kod"))->IsNull());
    // The template leaves the key empty, so the test supplies one before posting.
    data.taBanky.FieldByName(QStringLiteral("Kod"))->SetValue(QStringLiteral("0600"));
    data.taBanky.Post();
    EXPECT_EQ(
        data.Stored(QStringLiteral("GBANKY"), QStringLiteral("Kod"), QStringLiteral("0600"), QStringLiteral("Nazev"))
            .toString(),
        QStringLiteral("Komerční banka"));
}

TEST_F(RecordTemplates, NamesAreKeptAcrossWindowsAndTheLastDeletionRemovesTheList)
{
    ASSERT_TRUE(form->SaveTemplate(QStringLiteral("leden"), QStringLiteral("Nazev=A")));
    FreeForm(form);
    // The second window knows the first one's templates only through the files on disk.
    form = CreateForm<TfmTestBanky>(data);
    EXPECT_EQ(form->TemplateNames(), QStringList{QStringLiteral("leden")});
    EXPECT_EQ(form->LoadTemplateText(QStringLiteral("leden")), QStringLiteral("Nazev=A"));
    ASSERT_TRUE(form->DeleteTemplate(QStringLiteral("leden")));
    EXPECT_FALSE(QFile::exists(QDir(Folder()).filePath(QStringLiteral("GBankyLeden.txt"))));
    // The list file is checked after the window is gone, so it does not matter whether the
    // deletion or the closing removes it.
    FreeForm(form);
    form = nullptr;
    EXPECT_FALSE(QFile::exists(QDir(Folder()).filePath(QStringLiteral("GBanky.txt"))));
}

TEST_F(RecordTemplates, NameThatIsNoSingleFileNameComponentIsRefused)
{
    // A file beside the templates folder that a bad name could reach.
    const QString outside = QDir(data.Root()).filePath(QStringLiteral("GBankyX.txt"));
    {
        // The inner block closes the file, so its content is on disk before the names are tried.
        QFile f(outside);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("puvodni");
    }
    // Taken after the outside file was written, so the comparison at the end shows only what the
    // refused calls left behind.
    const QStringList before = QDir(data.Root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Covers steps into other folders with either slash, the parent folder alone, an empty name, a
    // leading space, and two characters that Windows does not allow in file names.
    const QString names[] = {QStringLiteral("../x"), QStringLiteral("..\\x"), QStringLiteral("a/b"),
                             QStringLiteral(".."),   QStringLiteral(""),      QStringLiteral(" leden"),
                             QStringLiteral("a:b"),  QStringLiteral("a*b")};
    for (const QString& name : names) {
        // Cleared for each name, so that the refused save must show exactly one message, the one
        // for this name.
        boxes.Texts.clear();
        EXPECT_FALSE(TfmAbsMdiData::IsValidTemplateName(name)) << name.toStdString();
        EXPECT_FALSE(form->SaveTemplate(name, QStringLiteral("Nazev=Z"))) << name.toStdString();
        EXPECT_EQ(boxes.Texts, QStringList{TfmAbsMdiData::InvalidTemplateNameText(name)}) << name.toStdString();
        EXPECT_FALSE(form->DeleteTemplate(name)) << name.toStdString();
        EXPECT_TRUE(form->LoadTemplateText(name).isEmpty());
    }
    EXPECT_TRUE(form->TemplateNames().isEmpty());
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("puvodni"));
    // Nothing was written anywhere but the folder itself.
    EXPECT_EQ(QDir(data.Root()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before);
    EXPECT_TRUE(QDir(Folder()).entryList(QDir::Files).isEmpty());
    // A space inside the name is allowed; only the leading one was refused.
    EXPECT_TRUE(TfmAbsMdiData::IsValidTemplateName(QStringLiteral("leden 2008")));
}

TEST_F(RecordTemplates, ListFileNamesOutsideTheFolderAreNotTaken)
{
    // The old window is freed before the list is written by hand, so its closing cannot change the
    // file. No template has been saved yet, so the folder may have to be created.
    FreeForm(form);
    QDir().mkpath(Folder());
    {
        QFile list(QDir(Folder()).filePath(QStringLiteral("GBanky.txt")));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        // The list has one name to a line. The second line leads out of the folder and is dropped,
        // while "leden" is kept although no template file was written for it.
        list.write("leden\n../../venku\n");
    }
    form = CreateForm<TfmTestBanky>(data);
    EXPECT_EQ(form->TemplateNames(), QStringList{QStringLiteral("leden")});
}

}  // namespace
}  // namespace pelorn::shell::test
