/*
 * Drives the message box functions through a recorder that keeps each box and answers with a
 * preset button, and the wait cursor functions through a fake screen. Both the box handler and the
 * screen cursor are global settings, so a test that replaces one puts the former one back at its
 * end. The wait cursor calls nest: begins and ends are counted, and the screen changes only on the
 * way from zero and back to it.
 */
#include "foundation/FMsgBoxes.h"

#include "foundation/SystemTestSupport.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

namespace pelorn {
namespace {

using test::TRecordingMsgBoxes;

TEST(MsgBoxes, EmptyCaptionShowsApplicationTitleOtherCaptionUnchanged)
{
    // The application name is global to the process, so it is put back before the assertions,
    // where a failing ASSERT would leave the test early.
    const QString previous = QCoreApplication::applicationName();
    QCoreApplication::setApplicationName(QStringLiteral("Pelorn 2008"));
    TRecordingMsgBoxes boxes;
    MsgBoxInfo(QString(), QStringLiteral("Hotovo."));
    MsgBoxInfo(QStringLiteral("Záloha"), QStringLiteral("Hotovo."));
    QCoreApplication::setApplicationName(previous);

    ASSERT_EQ(boxes.Boxes.size(), 2u);
    EXPECT_EQ(boxes.Boxes[0].Caption, QStringLiteral("Pelorn 2008"));
    EXPECT_EQ(boxes.Boxes[1].Caption, QStringLiteral("Záloha"));
}

struct TIconCase {
    const char* name;
    int (*box)(const QString&, const QString&, int);
    int buttons;
    int flags;
};

TEST(MsgBoxes, EachFunctionAddsItsIconUnlessTheCallerGaveOne)
{
    // Expected flags are the buttons, default button and icon added up: YesNo 4 + warning 48 = 52,
    // OkCancel 1 + information 64 = 65, YesNoCancel 3 + second default 256 + question 32 = 291.
    const TIconCase cases[] = {
        {"error OK", &MsgBoxError, MB_OK, 16},
        {"warning YesNo", &MsgBoxWarning, MB_YESNO, 52},
        {"info OkCancel", &MsgBoxInfo, MB_OKCANCEL, 65},
        {"question YesNoCancel def2", &MsgBoxQuestion, MB_YESNOCANCEL + MB_DEFBUTTON2, 291},
        // An icon the caller gave is kept, never added to the box's own
        // (32 + 32 would show the information icon on a question).
        {"error over warning", &MsgBoxError, MB_ICONWARNING, 48},
        {"question with its icon", &MsgBoxQuestion, MB_YESNO + MB_ICONQUESTION, 36},
        {"question with a warning", &MsgBoxQuestion, MB_YESNO + MB_ICONWARNING, 52},
    };
    for (const TIconCase& c : cases) {
        // A new recorder for each case keeps the box count at one. Its IDNO must come back even
        // from a box that has only an OK button, which shows that the answer is passed through
        // unchanged.
        TRecordingMsgBoxes boxes(IDNO);
        EXPECT_EQ(c.box(QStringLiteral("K"), QStringLiteral("T"), c.buttons), IDNO) << c.name;
        ASSERT_EQ(boxes.Boxes.size(), 1u) << c.name;
        EXPECT_EQ(boxes.Boxes[0].Flags, c.flags) << c.name;
        EXPECT_EQ(boxes.Boxes[0].Text, QStringLiteral("T")) << c.name;
    }
}

TEST(MsgBoxes, QuestionBringsApplicationToFrontWhateverTheAnswer)
{
    for (const int answer : {IDYES, IDNO}) {
        TRecordingMsgBoxes boxes(answer);
        EXPECT_EQ(MsgBoxQuestion(QStringLiteral("Dotaz"), QStringLiteral("Smazat záznam?"), MB_YESNO), answer);
        EXPECT_EQ(boxes.BroughtToFront, 1);
    }
    // A plain error box leaves the count at zero, so the call to the front belongs to the question
    // and not to every box.
    TRecordingMsgBoxes boxes;
    MsgBoxError(QStringLiteral("Chyba"), QStringLiteral("x"));
    EXPECT_EQ(boxes.BroughtToFront, 0);
}

TEST(MsgBoxes, ErrorListShowsAllLinesInOneBoxAndNothingWhenEmpty)
{
    TRecordingMsgBoxes boxes;
    MsgBoxErrorList(QStringLiteral("Kontrola"), {});
    EXPECT_TRUE(boxes.Boxes.empty());

    MsgBoxErrorList(QStringLiteral("Kontrola"), {QStringLiteral("Chybí datum."), QStringLiteral("Chybí částka.")});
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    // Each line ends with CR LF, the last one too.
    EXPECT_EQ(boxes.Boxes[0].Text, QStringLiteral("Chybí datum.\r\nChybí částka.\r\n"));
    EXPECT_EQ(boxes.Boxes[0].Flags, MB_OK + MB_ICONERROR);
}

TEST(MsgBoxes, AskSaveDespiteWarnings)
{
    {
        // The recorder would answer IDNO, so IDYES can only come from the path that asks nothing
        // when there are no warnings.
        TRecordingMsgBoxes boxes(IDNO);
        EXPECT_EQ(AskSaveDespiteWarnings(QStringLiteral("Faktura"), {}), IDYES);
        EXPECT_TRUE(boxes.Boxes.empty());
    }
    TRecordingMsgBoxes boxes(IDNO);
    EXPECT_EQ(AskSaveDespiteWarnings(QStringLiteral("Faktura"), {QStringLiteral("Datum je v budoucnu.")}), IDNO);
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_EQ(boxes.Boxes[0].Text, QStringLiteral("Datum je v budoucnu.\r\n\nChcete záznam  přesto uložit?"));
    EXPECT_EQ(boxes.Boxes[0].Flags, 52);
}

TEST(MsgBoxes, ButtonSetsAndDefaultButtons)
{
    EXPECT_EQ(MsgBoxButtons(MB_OK), (QList<int>{IDOK}));
    EXPECT_EQ(MsgBoxButtons(MB_YESNOCANCEL + MB_ICONQUESTION), (QList<int>{IDYES, IDNO, IDCANCEL}));
    EXPECT_EQ(MsgBoxButtons(MB_ABORTRETRYIGNORE), (QList<int>{IDABORT, IDRETRY, IDIGNORE}));
    EXPECT_EQ(MsgBoxDefaultButton(MB_YESNO), IDYES);
    EXPECT_EQ(MsgBoxDefaultButton(MB_YESNO + MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(MsgBoxDefaultButton(MB_YESNOCANCEL + MB_DEFBUTTON3), IDCANCEL);
    // A default beyond the set falls back to the first button.
    EXPECT_EQ(MsgBoxDefaultButton(MB_OK + MB_DEFBUTTON2), IDOK);
}

TEST(MsgBoxes, WithoutHandlerTheDefaultButtonAnswers)
{
    // With no handler nobody can answer, so the flags decide: MB_DEFBUTTON2 of Yes and No gives
    // IDNO, and no default flag gives the first button, IDOK.
    TMsgBoxHandler* previous = SetMsgBoxHandler(nullptr);
    EXPECT_EQ(MsgBoxQuestion(QStringLiteral("Dotaz"), QStringLiteral("Pokračovat?"), MB_YESNO + MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(MsgBoxWarning(QStringLiteral("Pozor"), QStringLiteral("x"), MB_OKCANCEL), IDOK);
    SetMsgBoxHandler(previous);
}

// Counts the calls to SetCursor. A test may also write Shape directly, which changes the cursor
// without raising Sets. The I-beam start value differs from the wait cursor, so a restored shape
// can be recognised.
class TFakeScreen : public TScreenCursor {
public:
    Qt::CursorShape Cursor() const override { return Shape; }
    void SetCursor(Qt::CursorShape shape) override
    {
        Shape = shape;
        ++Sets;
    }
    Qt::CursorShape Shape = Qt::IBeamCursor;
    int Sets = 0;
};

TEST(WaitCursor, OnlyTheOutermostPairTouchesTheScreen)
{
    TFakeScreen screen;
    TScreenCursor* previous = SetScreenCursor(&screen);
    for (int i = 0; i < 3; ++i)
        BeginWaitCursor();
    EXPECT_EQ(screen.Shape, Qt::WaitCursor);
    EXPECT_EQ(screen.Sets, 1);
    EXPECT_EQ(WaitCursorNesting(), 3);
    // Two ends bring the nesting from 3 to 1, so the wait cursor must still show. The third
    // reaches 0 and makes the second and last SetCursor call.
    EndWaitCursor();
    EndWaitCursor();
    EXPECT_EQ(screen.Shape, Qt::WaitCursor);
    EndWaitCursor();
    EXPECT_EQ(screen.Shape, Qt::IBeamCursor);
    EXPECT_EQ(screen.Sets, 2);
    // A fourth end changes nothing.
    EndWaitCursor();
    EXPECT_EQ(WaitCursorNesting(), 0);
    EXPECT_EQ(screen.Sets, 2);
    SetScreenCursor(previous);
}

TEST(WaitCursor, CursorSetInBetweenIsReplacedBySavedOneAndScopeSurvivesExceptions)
{
    TFakeScreen screen;
    TScreenCursor* previous = SetScreenCursor(&screen);
    try {
        // The scope's destructor runs while the exception unwinds the stack, before the handler is
        // entered, so the nesting is already 0 at the check below.
        TWaitCursorScope wait;
        screen.Shape = Qt::CrossCursor;  // other code changes the cursor
        throw std::runtime_error("práce selhala");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(WaitCursorNesting(), 0);
    // The end puts back the shape saved at the outermost begin, not the cross set in between.
    EXPECT_EQ(screen.Shape, Qt::IBeamCursor);
    SetScreenCursor(previous);
}

}  // namespace
}  // namespace pelorn
