/*
 * Checks top-level windows from creation to release: the name of their INI section, stored
 * settings and placement, keys, errors while creating, and access rights. The settings tests
 * follow one cycle: CreateForm reads the section, the test changes the window, FreeForm writes the
 * section if a user is logged on, and the file or a second window is then examined. Tests that
 * replace program-wide state, such as the current user, the program parameters or the colour
 * dialog runner, must put it back before their local objects go.
 */
#include "FrameworkTestSupport.h"

#include "data/DataTestSupport.h"
#include "data/QBoPrgParam.h"
#include "data/QboAccessRights.h"
#include "data/QDataGlobals.h"
#include "foundation/FExIniFiles.h"
#include "framework/QFormServices.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TField.h"
#include "platform/dataset/TMemTable.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPointer>
#include <QScreen>
#include <QTest>

namespace pelorn::shell::test {
namespace {

QRect ScreenRect() { return QGuiApplication::primaryScreen()->geometry(); }
// Stored positions count from the corner of the work area, window positions from the screen's. If
// the work area begins at y 25, a window at y 55 is stored with T=30.
QPoint WorkOffset() { return QGuiApplication::primaryScreen()->availableGeometry().topLeft(); }

struct TSectionCase {
    const char* name;
    const char* section;
};

TEST(RootWindowSection, FollowsTheComponentName)
{
    EnsureApp();
    // Only a name with the prefix is cut: "fmUzivatelePrehled" loses "fm" and keeps 8 characters,
    // while "xyCPokladna" keeps all 11. A short name such as "fmAb" just loses the prefix.
    const TSectionCase cases[] = {
        {"fmCPokladna", "CPokladn"},  // "fm" dropped, cut to 8 characters
        {"fmAb", "Ab"},
        {"FmCPokladna", "FmCPokladna"},  // the prefix is case-sensitive
        {"xyCPokladna", "xyCPokladna"},
        {"fmUzivatelePrehled", "Uzivatel"},
    };
    for (const auto& c : cases) {
        TTestForm form(QString::fromLatin1(c.name));
        EXPECT_EQ(form.GetIniSection(), QString::fromLatin1(c.section)) << c.name;
    }
}

TEST(RootWindowSection, LocalSectionAddsTheStation)
{
    EnsureApp();
    // The global pointer is kept and put back at the end, because param is a local object and
    // would leave it dangling.
    auto* previous = data::PrgParam;
    data::TBoPrgParam param(nullptr, nullptr);
    param.SetIdStanice(QStringLiteral("ST01"));
    data::PrgParam = &param;
    TTestForm form(QStringLiteral("fmCPokladna"));
    // The limit of 8 characters applies to the window's part only; the dot and the station come
    // after it.
    EXPECT_EQ(form.GetLocalIniSection(), QStringLiteral("CPokladn.ST01"));
    data::PrgParam = previous;
}

TEST(RootWindowSettings, WrittenOnDestroyAndReadOnTheNextOpen)
{
    TTestIni ini;
    TLoggedOnUser user;
    const QPoint offset = WorkOffset();
    {
        TTestForm* form = CreateForm<TTestForm>(QStringLiteral("fmCPokladna"));
        form->SetBounds(offset.x() + 40, offset.y() + 30, 420, 310);
        SetColorDialogRunner([](QColorDialog& dialog) {
            // Red 0x56 becomes the lowest byte of the stored value, green 0x34 the middle and blue
            // 0x12 the highest: 0x123456.
            dialog.setCurrentColor(QColor(0x56, 0x34, 0x12));
            return true;
        });
        form->ChangeFormColor();
        SetColorDialogRunner({});
        // The settings are written here, so the file is opened only afterwards.
        FreeForm(form);
    }
    {
        TExIniFile file(ini.FileName());
        const QString s = QStringLiteral("CPokladn");
        // Choosing a colour of its own switches the window off the root colour. The default true
        // would show a missing key as a failure.
        EXPECT_FALSE(file.ReadBool(s, QStringLiteral("RootColors"), true));
        EXPECT_EQ(file.ReadInteger(s, QStringLiteral("clForm"), 0), 0x123456);
        EXPECT_EQ(file.ReadInteger(s, QStringLiteral("WS"), -9), 0);
        EXPECT_EQ(file.ReadInteger(s, QStringLiteral("L"), -9), 40);
        EXPECT_EQ(file.ReadInteger(s, QStringLiteral("T"), -9), 30);
        EXPECT_EQ(file.ReadInteger(s, QStringLiteral("W"), -9), 420);
        EXPECT_EQ(file.ReadInteger(s, QStringLiteral("H"), -9), 310);
        // -1 is a value really written here, which is why the default for a missing key has to be
        // another number.
        EXPECT_EQ(file.ReadInteger(s, QStringLiteral("MinX"), -9), -1);
        EXPECT_EQ(file.ReadInteger(s, QStringLiteral("MaxY"), -9), -1);
    }
    const QString text = ini.Text();
    const QStringList order = {QStringLiteral("RootColors="), QStringLiteral("clForm="), QStringLiteral("WS="),
                               QStringLiteral("L="),          QStringLiteral("T="),      QStringLiteral("W="),
                               QStringLiteral("H="),          QStringLiteral("MinX="),   QStringLiteral("MinY="),
                               QStringLiteral("MaxX="),       QStringLiteral("MaxY=")};
    int at = -1;
    for (const QString& key : order) {
        // The newline ties the match to the start of a line, so "L=" is not found at the end of a
        // longer key. A missing key gives -1, which is never greater than the last position and
        // fails too.
        const int next = text.indexOf(QLatin1Char('\n') + key);
        EXPECT_GT(next, at) << "keys are written in their order: " << key.toStdString();
        at = next;
    }

    // A second window of the same name shares the section, so it must open with the place and
    // colour of the first.
    TTestForm* again = CreateForm<TTestForm>(QStringLiteral("fmCPokladna"));
    EXPECT_EQ(again->geometry(), QRect(offset.x() + 40, offset.y() + 30, 420, 310));
    EXPECT_EQ(again->GetColorForm(), 0x123456u);
    EXPECT_FALSE(again->UseRootColors());
    FreeForm(again);
}

TEST(RootWindowSettings, NothingWrittenWithoutALoggedOnUser)
{
    TTestIni ini;
    TLoggedOnUser user(false);
    TTestForm* form = CreateForm<TTestForm>(QStringLiteral("fmCPokladna"));
    // Changes the bounds, so there would be something to store if a user were logged on.
    form->SetBounds(10, 10, 200, 100);
    FreeForm(form);
    TExIniFile file(ini.FileName());
    EXPECT_FALSE(file.ValueExists(QStringLiteral("CPokladn"), QStringLiteral("W")));
    EXPECT_TRUE(ini.Text().isEmpty());
}

TEST(RootWindowSettings, RootColorsIgnoreTheStoredFormColour)
{
    TTestIni ini;
    TLoggedOnUser user;
    TFakeMain main;
    {
        TExIniFile file(ini.FileName());
        // Both keys are stored on purpose: RootColors has to win over clForm, so the window takes
        // the main window's colour and not the stored red.
        file.WriteBool(QStringLiteral("TestOkno"), QStringLiteral("RootColors"), true);
        file.WriteInteger(QStringLiteral("TestOkno"), QStringLiteral("clForm"), 0x0000FF);
        file.UpdateFile();
    }
    TTestForm* form = CreateForm<TTestForm>();
    EXPECT_TRUE(form->UseRootColors());
    EXPECT_EQ(form->GetColorForm(), main.RootColor);
    EXPECT_EQ(form->palette().color(QPalette::Window), ColorToQColor(main.RootColor));
    FreeForm(form);
}

TEST(RootWindowSettings, FirstOpenIsCentredOverTheMainClientArea)
{
    TTestIni ini;
    TLoggedOnUser user;
    TFakeMain main;
    const QRect client = MainClientRect(true);
    TTestForm* form = CreateForm<TTestForm>();
    EXPECT_EQ(form->size(), QSize(300, 200)) << "the designed size";
    // Without stored values the centred position is taken as a work-area
    // position, as any stored one would be.
    EXPECT_EQ(form->Left() - WorkOffset().x(), client.left() + (client.width() - 300) / 2);
    // With the client area's top at 50 and its height 600, the window belongs at 50 + (600 - 200)
    // / 2 = 250, counted from the top of the work area.
    EXPECT_EQ(form->Top() - WorkOffset().y(), client.top() + (client.height() - 200) / 2);
    FreeForm(form);
}

TEST(RootWindowSettings, PositionBeyondTheScreenIsPulledBack)
{
    TTestIni ini;
    TLoggedOnUser user;
    const QRect screen = ScreenRect();
    struct TCase {
        int l, t;
    };
    // One position lies beyond the lower right corner and one beyond the upper left, so both
    // directions of the correction are tried.
    for (const TCase c : {TCase{screen.width() + 500, screen.height() + 400}, TCase{-700, -300}}) {
        {
            TExIniFile file(ini.FileName());
            for (const auto& [key, value] :
                 {std::pair{"L", c.l}, std::pair{"T", c.t}, std::pair{"W", 300}, std::pair{"H", 200}})
                file.WriteInteger(QStringLiteral("TestOkno"), QString::fromLatin1(key), value);
            file.UpdateFile();
        }
        TTestForm* form = CreateForm<TTestForm>();
        EXPECT_GE(form->Left(), 0);
        EXPECT_GE(form->Top(), 0);
        // QRect::right() is the last pixel inside: on a screen 1920 wide it is 1919, and a window
        // may end at 1920.
        EXPECT_LE(form->Left() + form->Width(), screen.right() + 1);
        EXPECT_LE(form->Top() + form->Height(), screen.bottom() + 1);
        FreeForm(form);
    }
}

TEST(RootWindowKeys, EscapeClosesUnlessTheWindowRefuses)
{
    TTestIni ini;
    TLoggedOnUser user;
    for (bool allowed : {true, false}) {
        TTestForm* form = CreateForm<TTestForm>();
        form->CloseByEscape = allowed;
        auto* edit = new QLineEdit(form);
        form->show();
        form->activateWindow();
        QApplication::setActiveWindow(form);
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        // The edit has the focus and gets the key first; the form must notice Esc even so.
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_EQ(form->isVisible(), !allowed) << "key preview sees Esc typed in the edit";
        // Closing only hides this window, so the form is still there to be asked and must be freed
        // in both passes.
        FreeForm(form);
    }
}

TEST(RootWindowKeys, CtrlF11RestoresTheDesignedSize)
{
    TTestIni ini;
    TLoggedOnUser user;
    TTestForm* form = CreateForm<TTestForm>();
    form->show();
    form->activateWindow();
    QApplication::setActiveWindow(form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    // Moves the window off its designed 300x200, so the key has something to restore.
    form->resize(500, 450);
    EXPECT_FALSE(form->IsDefaultSize());
    QTest::keyClick(form, Qt::Key_F11, Qt::ControlModifier);
    EXPECT_EQ(form->size(), QSize(300, 200));
    EXPECT_TRUE(form->IsDefaultSize());
    FreeForm(form);
}

// A window whose settings cannot be read.
class TBrokenSettingsForm : public TTestForm {
public:
    // The exception leaves the virtual call made while CreateForm runs, so the caller never gets a
    // window.
    void ReadSettings(TExIniFile&) override { throw std::runtime_error("vadné nastavení"); }
};

TEST(RootWindowCreation, FailureInFormCreateIsShownAndRaised)
{
    TTestIni ini;
    TLoggedOnUser user;
    TRecordingBoxes boxes;
    EXPECT_THROW(CreateForm<TBrokenSettingsForm>(), std::runtime_error);
    ASSERT_EQ(boxes.Texts.size(), 1);
    // The class has no Q_OBJECT, so its meta-object is that of TTestForm and the message carries
    // that name. The object name follows in angle brackets, then the exception's text.
    EXPECT_EQ(boxes.Texts.at(0), QStringLiteral("TTestForm.FormCreate <fmTestOkno>: vadné nastavení"));
}

TEST(RootWindowServices, ShowAndActivateRestoresAMinimisedWindow)
{
    TTestIni ini;
    TLoggedOnUser user;
    TTestForm* form = CreateForm<TTestForm>();
    form->showMinimized();
    // The state codes are 0 for normal, 1 for minimised and, as the MDI tests show, 2 for
    // maximised.
    EXPECT_EQ(form->WindowStateCode(), 1);
    form->ShowAndActivate();
    EXPECT_EQ(form->WindowStateCode(), 0);
    EXPECT_TRUE(form->isVisible());
    FreeForm(form);
}

TEST(RootWindowServices, ThousandSeparatorFollowsTheMainWindowsOption)
{
    TTestIni ini;
    TLoggedOnUser user;
    TFakeMain main;
    // The three fields cover the cases: a number with a format, a number without one, and a text
    // whose format looks numeric.
    dataset::TMemTable table;
    table.AddFieldDef(QStringLiteral("Castka"), dataset::TFieldType::ftFloat);
    table.AddFieldDef(QStringLiteral("Kurz"), dataset::TFieldType::ftFloat);
    table.AddFieldDef(QStringLiteral("Text"), dataset::TFieldType::ftString, 10);
    table.Open();
    table.FieldByName(QStringLiteral("Castka"))->SetDisplayFormat(QStringLiteral("0.00"));
    table.FieldByName(QStringLiteral("Text"))->SetDisplayFormat(QStringLiteral("0.00"));
    TTestForm* form = CreateForm<TTestForm>();
    form->AddOwnedDataSet(&table);
    main.Sep = true;
    form->ApplyThousandSeparator();
    // Called twice to show that the comma is not added again: ",0.00" must not become ",,0.00".
    form->ApplyThousandSeparator();
    EXPECT_EQ(table.FieldByName(QStringLiteral("Castka"))->DisplayFormat(), QStringLiteral(",0.00")) << "once";
    EXPECT_EQ(table.FieldByName(QStringLiteral("Kurz"))->DisplayFormat(), QString()) << "no format: untouched";
    EXPECT_EQ(table.FieldByName(QStringLiteral("Text"))->DisplayFormat(), QStringLiteral("0.00")) << "not numeric";
    // Switching the option off takes the comma away again, back to the format set at first.
    main.Sep = false;
    form->ApplyThousandSeparator();
    EXPECT_EQ(table.FieldByName(QStringLiteral("Castka"))->DisplayFormat(), QStringLiteral("0.00"));
    FreeForm(form);
}

TEST(RootWindowServices, FormClassNameDropsNamespaces)
{
    EnsureApp();
    TTestForm form;
    EXPECT_EQ(FormClassName(&form), QStringLiteral("TTestForm"));
    EXPECT_EQ(FormClassName(&TfmAbs::staticMetaObject), QStringLiteral("TfmAbs"));
}

// --- access ----------------------------------------------------------------------

// A window guarded by the cash book's rights.
class TGuardedForm : public TTestForm {
public:
    // Creation checks the rights of the entity set here; 1010 is the same number the test changes
    // the user's rights for.
    void InitAccessEntity() override { m_accessEntity = data::FindAccessEntity(1010); }
};

class WindowAccess : public data::test::ProgramDataTest {
protected:
    void SetUp() override
    {
        // Comes before the base set-up, so the application object exists before anything that may
        // need it.
        EnsureApp();
        ProgramDataTest::SetUp();
    }
};

TEST_P(WindowAccess, NoRightsLevelRefusesTheWindow)
{
    TTestIni ini;
    data::TBoUser user(data::DbUser);
    data::TBoUser* previous = data::CurrentUser;
    data::CurrentUser = &user;
    ASSERT_NE(data::FindAccessEntity(1010), nullptr);
    const QString caption = data::FindAccessEntity(1010)->Caption();

    // State 0 on this level refuses the window and state 1, used further down, lets it open: the
    // level denies when held instead of granting.
    user.SetRightState(data::FirmaAll, 1010, 0, TfmAbs::kNoRightsLevel);
    EXPECT_THROW(CreateForm<TGuardedForm>(), dataset::EAbort) << "a silent abort";
    // One box only: the refusal is shown once, and the EAbort that follows is not reported as a
    // second error.
    ASSERT_EQ(m_boxes.texts.size(), 1);
    EXPECT_EQ(m_boxes.texts.at(0), QStringLiteral("Nemáte přístupové oprávnění pro %1.").arg(caption));
    EXPECT_EQ(m_boxes.icons.at(0), MB_ICONERROR);

    QPointer<TfmAbs> restored;
    TExIniFile file(ini.FileName());
    // The key is the class name the window reports, which is TTestForm for a TGuardedForm as well.
    file.WriteBool(QStringLiteral("StartUp"), QStringLiteral("TTestForm"), true);
    // The creating function throws EAbort again, but RestoreStartupForm keeps it in, returns false
    // and leaves the pointer null.
    EXPECT_FALSE(RestoreStartupForm(file, QStringLiteral("TTestForm"), restored, false, [] {
        return static_cast<TfmAbs*>(CreateForm<TGuardedForm>());
    })) << "a refused window does not stop the start-up";
    EXPECT_FALSE(restored);

    user.SetRightState(data::FirmaAll, 1010, 1, TfmAbs::kNoRightsLevel);  // the level no longer held
    // The same user object is still current, so the changed right takes effect on the next
    // creation without a new logon.
    TGuardedForm* form = CreateForm<TGuardedForm>();
    EXPECT_EQ(form->AccessEntity(), data::FindAccessEntity(1010));
    FreeForm(form);
    // Restored before the local user is destroyed, since later tests read the same global pointer.
    data::CurrentUser = previous;
}

PELORN_DATA_BOTH_ENGINES(WindowAccess);

}  // namespace
}  // namespace pelorn::shell::test
