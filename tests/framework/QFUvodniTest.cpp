/*
 * Checks where the startup splash window appears, that it leaves the settings alone, and how it
 * shows the version and progress. The fixture puts its own parameters object in the global
 * PrgParam, and each test names an INI file through SetLastIni before creating the form, because
 * the position depends on what is stored there. StoreMain writes a main window placement into that
 * file when a test needs one; otherwise the splash is expected in the middle of the primary
 * screen.
 */
#include "FrameworkTestSupport.h"

#include "data/QBoPrgParam.h"
#include "data/QDataGlobals.h"
#include "foundation/FExIniFiles.h"
#include "framework/QFUvodni.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>

namespace pelorn::shell::test {
namespace {

// The splash reads the last logged-on user's INI through the parameters object.
class SplashWindow : public ::testing::Test {
protected:
    SplashWindow() : m_previous(data::PrgParam)
    {
        EnsureApp();
        data::PrgParam = &param;
    }
    // The body runs before the members are destroyed, so the global never points to a dead param.
    ~SplashWindow() override { data::PrgParam = m_previous; }

    void StoreMain(int l, int t, int w, int h)
    {
        TExIniFile file(ini.FileName());
        for (const auto& [key, value] : {std::pair{"L", l}, std::pair{"T", t}, std::pair{"W", w}, std::pair{"H", h}})
            file.WriteInteger(QStringLiteral("Main"), QString::fromLatin1(key), value);
        // Brings the values into the file itself, since the splash and ini.Text() do not read
        // through this object.
        file.UpdateFile();
    }

    TTestIni ini;
    data::TBoPrgParam param{nullptr, nullptr};

private:
    data::TBoPrgParam* m_previous;
};

QRect Screen() { return QGuiApplication::primaryScreen()->geometry(); }

TEST_F(SplashWindow, CentredOnTheScreenWithoutTheMainWindowsPlacement)
{
    param.SetLastIni(ini.FileName());
    TfmUvodni* splash = CreateForm<TfmUvodni>();
    EXPECT_EQ(splash->x(), (Screen().width() - splash->width()) / 2);
    EXPECT_EQ(splash->y(), (Screen().height() - splash->height()) / 2);
    FreeForm(splash);
}

TEST_F(SplashWindow, CentredOnTheScreenBeforeTheFirstLogon)
{
    // An empty name stands for a program no user has logged on to yet, so there is no file to take
    // a placement from.
    param.SetLastIni(QString());
    TfmUvodni* splash = CreateForm<TfmUvodni>();
    EXPECT_EQ(splash->x(), (Screen().width() - splash->width()) / 2);
    FreeForm(splash);
}

TEST_F(SplashWindow, CentredInTheStoredMainWindowPulledOntoTheScreen)
{
    param.SetLastIni(ini.FileName());
    const int w = 600;
    const int h = 500;
    // The left edge lies 300 pixels beyond the screen. On a screen 1920 wide, 2220 is pulled back
    // to 1320, so that the 600 pixels just fit, and the splash is centred within that.
    StoreMain(Screen().width() + 300, 40, w, h);
    TfmUvodni* splash = CreateForm<TfmUvodni>();
    const int l = Screen().width() - w;  // pulled back onto the screen
    EXPECT_EQ(splash->x(), l + (w - splash->width()) / 2);
    EXPECT_EQ(splash->y(), 40 + (h - splash->height()) / 2);
    FreeForm(splash);
}

TEST_F(SplashWindow, NeverWritesSettings)
{
    param.SetLastIni(ini.FileName());
    TLoggedOnUser user;
    StoreMain(10, 20, 800, 600);
    const QString before = ini.Text();
    TfmUvodni* splash = CreateForm<TfmUvodni>();
    // Moving and then freeing the form is when a window that remembers its placement would save
    // it. The stored text must still be the same afterwards.
    splash->move(0, 0);
    FreeForm(splash);
    EXPECT_EQ(ini.Text(), before);
}

TEST_F(SplashWindow, ShowsTheVersionAndStepsTheProgress)
{
    param.SetLastIni(ini.FileName());
    TfmUvodni* splash = CreateForm<TfmUvodni>();
    EXPECT_EQ(splash->VersionLabel()->text(), param.VersionCaption());
    EXPECT_TRUE(splash->VersionLabel()->text().startsWith(QStringLiteral("verze ")));
    EXPECT_TRUE(splash->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(splash->Progress()->geometry(), QRect(32, 293, 188, 6));
    EXPECT_EQ(splash->Progress()->maximum(), TfmUvodni::kStartupSteps);
    EXPECT_EQ(splash->size(), QSize(splash->Image()->width() + 6, splash->Image()->height() + 6))
        << "the client size follows the outer frame";
    for (int step = 1; step <= TfmUvodni::kStartupSteps; ++step) {
        splash->StepIt();
        EXPECT_EQ(splash->Progress()->value(), step);
    }
    splash->StepIt();
    EXPECT_EQ(splash->Progress()->value(), TfmUvodni::kStartupSteps) << "never beyond the maximum";
    // The limit is the current maximum of the bar and not the constant: once it is raised by 5,
    // the next step moves on from kStartupSteps.
    splash->Progress()->setMaximum(TfmUvodni::kStartupSteps + 5);  // the reference build adds its steps
    splash->StepIt();
    EXPECT_EQ(splash->Progress()->value(), TfmUvodni::kStartupSteps + 1);
    FreeForm(splash);
}

}  // namespace
}  // namespace pelorn::shell::test
