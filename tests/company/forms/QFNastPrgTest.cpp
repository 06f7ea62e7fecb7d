// The program settings: the right that guards them, the options written
// back through the main window's setters, and the switch of the shared data
// folder that fails back to the user who worked before.

#include "CompanyFormsTestSupport.h"

#include "company/forms/QFNastPrg.h"
#include "company/forms/QFNastPrgHost.h"
#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "data/QboAccessRights.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFormServices.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace pelorn::company::test {
namespace {

using data::CurrentUser;
using data::FirmaAll;
using shell::TMainOptions;

// The complete text of the refusal box, compared character for character. The line break stands
// before the name of the right, and the name of the guarded agenda ends the sentence.
const QString kRefused = QStringLiteral("Nemáte přístupové oprávnění\n'změnit' pro Nastavení programu.");

// --- the right ----------------------------------------------------------------------

class ProgramSettingsRight : public UsersTest {};

// Petr has the right withdrawn before he is saved, Jana keeps what a new user gets. Both calls
// return false, so the return value alone does not tell a refusal from a cancelled dialog; the box
// texts and the shown flag do.
TEST_P(ProgramSettingsRight, RefusedWithoutRight102OfTheProgramSettings)
{
    const int petr = AddUser(QStringLiteral("Petr"), QString(), [](data::TBoUser& u) {
        u.SetRight(FirmaAll, data::EntityNastaveniProgramu, false, data::RightZmenit);
    });
    LogOn(petr);
    TScriptedBoxes boxes;
    bool shown = false;
    // One handler serves both openings. The refused call opens no dialog, so the handler keeps
    // waiting and closes the one that Jana gets.
    WhenModal<TfmNastPrg>([&](TfmNastPrg* dialog) {
        shown = true;
        dialog->reject();
    });
    EXPECT_FALSE(OpenProgramSettings(-1));
    EXPECT_EQ(boxes.Texts, QStringList{kRefused});
    EXPECT_FALSE(fmNastPrg);

    // The rights of a new user include the program settings.
    LogOn(m_jana);
    // Drops Petr's refusal, so that the empty list below speaks for Jana's opening alone.
    boxes.Texts.clear();
    // False again, but this time because the handler rejected a dialog that did open.
    EXPECT_FALSE(OpenProgramSettings(-1));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(boxes.Texts.isEmpty());
    EXPECT_FALSE(fmNastPrg);
}

PELORN_DATA_BOTH_ENGINES(ProgramSettingsRight);

// --- the options ----------------------------------------------------------------------

// A main window as far as the settings use it: its options and setters,
// each call recorded.
class TFakeMainWindow {
public:
    const TMainOptions& Options() const { return O; }
// Makes a setter that stores the value in the named field of O and then adds its own name to
// Calls. The # operator turns the name into text, so SetConfDel is recorded as "SetConfDel" and a
// test can look for it under that name.
#define PELORN_FAKE_SETTER(Name, Type, Field) \
    void Name(Type v)                         \
    {                                         \
        O.Field = v;                          \
        Calls << QStringLiteral(#Name);       \
    }
    PELORN_FAKE_SETTER(SetBackupDir, const QString&, DirZaloh)
    PELORN_FAKE_SETTER(SetClRForm, shell::TColor, clRForm)
    PELORN_FAKE_SETTER(SetClRGrid, shell::TColor, clRGrid)
    PELORN_FAKE_SETTER(SetClRCalc, shell::TColor, clRCalc)
    PELORN_FAKE_SETTER(SetClRLkp, shell::TColor, clRLkp)
    PELORN_FAKE_SETTER(SetClRSel, shell::TColor, clRSel)
    PELORN_FAKE_SETTER(SetHints, bool, Hints)
    PELORN_FAKE_SETTER(SetBackgroundFile, const QString&, BkgFile)
    PELORN_FAKE_SETTER(SetBackgroundMode, int, Bkg)
    PELORN_FAKE_SETTER(SetAskDupl, bool, AskDupl)
    PELORN_FAKE_SETTER(SetZipEmail, bool, ZipEmail)
    PELORN_FAKE_SETTER(SetUkladatPohledy, bool, UkladatPohledy)
    PELORN_FAKE_SETTER(SetHlasitVarovani, bool, HlasitVarovani)
    PELORN_FAKE_SETTER(SetSpravaKlientu, bool, SpravaKlientu)
    PELORN_FAKE_SETTER(SetDetailOnNewRec, bool, DetailOnNewRec)
    PELORN_FAKE_SETTER(SetProxyServer, const QString&, ProxyServer)
    PELORN_FAKE_SETTER(SetProxyPort, const QString&, ProxyPort)
    PELORN_FAKE_SETTER(SetConfPost, bool, ConfPost)
    PELORN_FAKE_SETTER(SetConfDel, bool, ConfDel)
    PELORN_FAKE_SETTER(SetInsInForm, bool, InsInForm)
    PELORN_FAKE_SETTER(SetSepThousand, bool, SepThousand)
    PELORN_FAKE_SETTER(SetModalPreview, bool, ModalPreview)
    PELORN_FAKE_SETTER(SetInterfaceModeOption, int, IM)
    PELORN_FAKE_SETTER(SetAbandonTimeout, int, TiToAb)
    PELORN_FAKE_SETTER(SetEditTimeoutEnabled, bool, TiEdEn)
    PELORN_FAKE_SETTER(SetV1000, bool, V1000)
#undef PELORN_FAKE_SETTER
    void SetEditTimeout(int seconds)
    {
        O.TiToEd = seconds;
        Calls << QStringLiteral("SetEditTimeout %1").arg(seconds);
    }
    // These three change no option. They only leave their place in the order of calls, which the
    // OK test checks.
    void InvalidateBackground() { Calls << QStringLiteral("InvalidateBackground"); }
    void ApplyShowHint() { Calls << QStringLiteral("ApplyShowHint"); }
    void SaveSettings() { Calls << QStringLiteral("SaveSettings"); }

    TMainOptions O;
    QStringList Calls;
};

// Puts the fake main window behind the real host template, with a test INI and a logged-on user in
// place of a database. GoogleTest builds a new fixture for each test, so the options and the
// recorded calls start afresh. The destructor removes the host while m_main, which the host was
// built on, still exists.
class ProgramSettingsOptions : public ::testing::Test {
protected:
    ProgramSettingsOptions()
    {
        // Without this right OpenProgramSettings would refuse the user and the dialog would not
        // open.
        m_user.User.SetRight(FirmaAll, data::EntityNastaveniProgramu, true, data::RightZmenit);
        // Recognisable values for the dialog to load; the OK test looks for each of them in its
        // control before changing anything.
        m_main.O.DirZaloh = QStringLiteral("/zalohy/pelorn");
        m_main.O.BkgFile = QStringLiteral("/obrazky/pozadi.bmp");
        m_main.O.TiToEd = 45;
        SetProgramSettingsHost(std::make_unique<TMainWindowSettingsHost<TFakeMainWindow>>(m_main));
    }
    ~ProgramSettingsOptions() override
    {
        SetProgramSettingsHost(nullptr);
        shell::SetColorDialogRunner({});
    }

    shell::test::TTestIni m_ini;
    shell::test::TLoggedOnUser m_user;
    TFakeMainWindow m_main;
};

// The handler first checks that the controls show the host's options, then changes four of them
// and presses OK. What came back is judged by the options themselves and by the order of the
// recorded calls.
TEST_F(ProgramSettingsOptions, OkWritesTheOptionsBackThroughTheMainWindow)
{
    const TMainOptions before = m_main.O;
    shell::SetColorDialogRunner([](QColorDialog& dialog) {
        dialog.setCurrentColor(QColor(0x12, 0x34, 0x56));
        return true;
    });
    WhenModal<TfmNastPrg>([](TfmNastPrg* dialog) {
        EXPECT_EQ(dialog->pcStranky->currentIndex(), 1);
        EXPECT_EQ(dialog->cbDirProZalohy->currentText(), QStringLiteral("/zalohy/pelorn"));
        EXPECT_EQ(dialog->cbBkgFaceFile->currentText(), QStringLiteral("/obrazky/pozadi.bmp"));
        EXPECT_TRUE(dialog->cbConfDel->isChecked());
        EXPECT_EQ(dialog->seTiToEd->value(), 45);
        dialog->cbConfDel->setChecked(false);
        dialog->cbDirProZalohy->setEditText(QStringLiteral("/jinde"));
        dialog->seTiToEd->setValue(90);
        dialog->btClRForm->click();
        dialog->btOK->click();
    });
    EXPECT_TRUE(OpenProgramSettings(1));

    // Built from the copy taken before the dialog, with just the four edited fields replaced.
    // Comparing the whole structure also catches an option that the dialog changed without being
    // asked.
    TMainOptions expected = before;
    expected.ConfDel = false;
    expected.DirZaloh = QStringLiteral("/jinde");
    expected.TiToEd = 90;
    // Red 0x12, green 0x34, blue 0x56, stored with blue in the high byte.
    expected.clRForm = 0x563412u;
    EXPECT_TRUE(m_main.O == expected);
    // Keeps the start position in the next check from becoming negative; with fewer than four
    // calls the test stops here.
    ASSERT_GE(m_main.Calls.size(), 4);
    // The calls that act on the new options come after the plain setters, and saving comes last of
    // all. Saving any earlier would leave out what is set after it.
    EXPECT_EQ(m_main.Calls.mid(m_main.Calls.size() - 4),
              (QStringList{QStringLiteral("InvalidateBackground"), QStringLiteral("ApplyShowHint"),
                           QStringLiteral("SetEditTimeout 90"), QStringLiteral("SaveSettings")}));
    EXPECT_TRUE(m_main.Calls.contains(QStringLiteral("SetConfDel")));
    EXPECT_TRUE(m_main.Calls.contains(QStringLiteral("SetClRForm")));
}

TEST_F(ProgramSettingsOptions, CancelChangesNothingAndPagesAreSelected)
{
    // The page asked for, the tab index expected and the object name of the control that should
    // have the focus. An empty name skips the focus check. Page -1 asks for no particular page and
    // ends on the first one, as 0 does.
    struct Case {
        int page;
        int index;
        const char* focused;
    };
    for (const Case& c : {Case{-1, 0, ""}, Case{0, 0, ""}, Case{2, 2, "cbBkgFaceFile"}}) {
        SCOPED_TRACE(c.page);
        TfmNastPrg dialog;
        dialog.Load();
        dialog.show();
        dialog.activateWindow();
        dialog.SelectPage(c.page);
        EXPECT_EQ(dialog.pcStranky->currentIndex(), c.index);
        if (*c.focused) {
            EXPECT_EQ(dialog.focusWidget() ? dialog.focusWidget()->objectName() : QString(),
                      QString::fromLatin1(c.focused));
        }
        // An edit that must be lost, since the dialog is rejected right after it.
        dialog.cbHints->setChecked(false);
        dialog.reject();
    }
    // Checked after all three dialogs, so neither loading, nor choosing a page, nor rejecting may
    // call a setter.
    EXPECT_TRUE(m_main.Calls.isEmpty());
    EXPECT_TRUE(m_main.O.Hints);

    // With no host there is no main window to take options from. The folder page stays usable,
    // while the other two pages are disabled.
    SetProgramSettingsHost(nullptr);
    TfmNastPrg withoutHost;
    withoutHost.Load();
    EXPECT_TRUE(withoutHost.tsAdresare->isEnabled());
    EXPECT_FALSE(withoutHost.tsProstredi->isEnabled());
    EXPECT_FALSE(withoutHost.tsVzhled->isEnabled());
}

// --- the shared data folder -------------------------------------------------------------

class DataFolderSwitch : public data::test::InstallationTest {
protected:
    void SetUp() override
    {
        // Widgets need an application object, so it is made sure of before anything else is set
        // up.
        shell::test::EnsureApp();
        InstallationTest::SetUp();
        data::PrgParam->ConnectData(false);
    }
    void TearDown() override
    {
        // The chooser set by the test captures its local variables by reference, so it must not
        // outlive the test.
        SetDataFolderChooser({});
        if (CurrentUser)
            CurrentUser->SetLoggedOn(false);
        InstallationTest::TearDown();
    }
};

// Eva works in the old folder and picks a new one whose tables refuse to open. The switch has to
// return to the old folder, log Eva on again and show the old path in the dialog, without ending
// the program.
TEST_F(DataFolderSwitch, FailedSwitchLeavesThePreviousUserLoggedOn)
{
    data::TBoUser eva(data::DbUser);
    eva.SetUserName(QStringLiteral("Eva"));
    eva.GrantDefaultsB(FirmaAll);
    const int evaId = eva.Save();
    // Id 1 is the administrator. A higher id lets the last checks tell Eva's return from a
    // fallback to user 1.
    ASSERT_GT(evaId, 1);
    {
        auto user = std::make_unique<data::TBoUser>(data::DbUser);
        user->SetID(evaId);
        user->Load();
        // The loaded object is moved in, so the test keeps no pointer of its own and reads the
        // user through CurrentUser from here on.
        data::ReplaceCurrentUser(std::move(user));
    }
    ASSERT_TRUE(CurrentUser->LoggedOn());
    const QString oldDir = data::PrgParam->NetFileDir();
    const QString target = path(QStringLiteral("share"));
    QDir().mkpath(target);
    // Fails for every folder but the old one. The attempt on the new folder therefore ends with
    // the error text, while the return to the old folder succeeds.
    data::PrgParam->SetOnReopenGeneralData([oldDir](QString& errorText) {
        if (data::PrgParam->NetFileDir() == oldDir)
            return true;
        errorText = QStringLiteral("Obecné tabulky nelze otevřít.");
        return false;
    });
    // Counts requests to end the program. It has to stay at zero, because the way back to the old
    // folder works.
    int terminated = 0;
    data::PrgParam->SetOnTerminate([&] { ++terminated; });
    SetDataFolderChooser([&](QWidget*, const QString& current) {
        EXPECT_EQ(current, oldDir);
        return target;
    });

    TScriptedBoxes boxes;
    boxes.Answers = {IDYES};  // fill the empty folder with program data
    TfmNastPrg dialog;
    dialog.Load();
    EXPECT_EQ(dialog.feNetFileDir->text(), oldDir);
    EXPECT_FALSE(dialog.ChangeDataFolder());

    // Only the last box is compared, since the question about filling the empty folder is answered
    // before it. The text names the folder that failed and ends with the message set by the
    // reopening handler.
    EXPECT_EQ(boxes.Texts.last(),
              QStringLiteral("Chyba při připojování dat %1\r\rObecné tabulky nelze otevřít.").arg(target));
    ASSERT_TRUE(CurrentUser->LoggedOn());
    // Id and name are both compared, so being logged on as somebody else would not pass.
    EXPECT_EQ(CurrentUser->ID(), evaId);
    EXPECT_EQ(CurrentUser->UserName(), QStringLiteral("Eva"));
    EXPECT_FALSE(CurrentUser->IsAdministrator());
    EXPECT_EQ(terminated, 0);
    EXPECT_EQ(dialog.feNetFileDir->text(), oldDir);
}

}  // namespace
}  // namespace pelorn::company::test
