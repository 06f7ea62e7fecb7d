// The program settings over the program's own main window: what the dialog
// changes reaches every open window at once and is in the user's INI at once.

#include "CompanyFormsTestSupport.h"

#include "company/forms/QFNastPrg.h"
#include "company/forms/QFNastPrgHost.h"
#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "foundation/FExIniFiles.h"
#include "shell/QFMain.h"
#include "framework/FrameworkTestSupport.h"
#include "framework/QFormServices.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QPushButton>

#include <gtest/gtest.h>

namespace pelorn::company::test {
namespace {

using data::CurrentUser;

class SettingsOnTheMainWindow : public UsersTest {
protected:
    void SetUp() override
    {
        UsersTest::SetUp();
        // The base SetUp can skip or fail, and its return ends only that function. Without this
        // check the main window would be built on a missing environment. TearDown still runs then,
        // with m_main null.
        if (IsSkipped() || HasFatalFailure())
            return;
        shell::MenuUpdateSuspended = false;
        data::PrgParam->SetIdStanice(QStringLiteral("ST1"));
        LogOn(1);
        m_main = shell::CreateForm<shell::TfmMain>();
        m_main->show();
        SetProgramSettingsHost(std::make_unique<TMainWindowSettingsHost<shell::TfmMain>>(*m_main));
    }
    void TearDown() override
    {
        // The host was built on the main window, so it has to go before the window is freed.
        SetProgramSettingsHost(nullptr);
        shell::SetColorDialogRunner({});
        if (m_main)
            shell::FreeForm(m_main);
        UsersTest::TearDown();
    }
    shell::TfmMain* m_main = nullptr;
};

TEST_P(SettingsOnTheMainWindow, ColourAndOptionReachEveryWindowAndTheIniAtOnce)
{
    shell::test::TTestIni windowsIni;
    auto* first = shell::CreateForm<shell::test::TTestMdiForm>();
    auto* second = shell::CreateForm<shell::test::TTestMdiOther>();
    ASSERT_TRUE(first->UseRootColors());
    ASSERT_TRUE(second->UseRootColors());
    ASSERT_TRUE(m_main->ConfDel());

    shell::SetColorDialogRunner([](QColorDialog& dialog) {
        dialog.setCurrentColor(QColor(0x20, 0x40, 0x60));
        return true;
    });
    // Registered before the dialog opens, because OpenProgramSettings returns only after the
    // dialog has closed.
    WhenModal<TfmNastPrg>([](TfmNastPrg* dialog) {
        dialog->cbConfDel->setChecked(false);
        dialog->btClRForm->click();
        dialog->btOK->click();
    });
    ASSERT_TRUE(OpenProgramSettings(2));

    // TColor keeps blue in the high byte and red in the low one, so red 0x20, green 0x40, blue
    // 0x60 becomes 0x604020.
    const shell::TColor chosen = 0x604020u;
    EXPECT_EQ(first->GetColorForm(), chosen);
    EXPECT_EQ(second->GetColorForm(), chosen);
    EXPECT_FALSE(m_main->ConfDel());
    // Read from the file on disk, not from the settings' shared image.
    QFile file(CurrentUser->GetIniFileName());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("clRForm=%1").arg(shell::ColorToIni(chosen))));
    EXPECT_TRUE(text.contains(QStringLiteral("ConfDel=0")));
    shell::FreeForm(first);
    shell::FreeForm(second);
}

PELORN_DATA_BOTH_ENGINES(SettingsOnTheMainWindow);

}  // namespace
}  // namespace pelorn::company::test
