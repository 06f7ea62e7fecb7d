#pragma once

#include <Qt>
#include <QString>
#include <QStringList>

// The program's message boxes and its one nested wait cursor.
//
// Every window, data module and library routine reports errors, warnings and
// information and asks its questions through these functions. Callers pass a
// button set and a default-button flag; each function adds its icon value by
// arithmetic addition and returns the identifier of the chosen button, so
// callers compare results with IDOK, IDYES and the others.
//
// The boxes themselves are shown by a TMsgBoxHandler. The window library
// installs one that shows a modal QMessageBox; tests install their own. Without
// a handler (a program without a display) a box answers with its default
// button and its text goes to the diagnostic output.

namespace pelorn {

// Button sets.
inline constexpr int MB_OK = 0;
inline constexpr int MB_OKCANCEL = 1;
inline constexpr int MB_ABORTRETRYIGNORE = 2;
inline constexpr int MB_YESNOCANCEL = 3;
inline constexpr int MB_YESNO = 4;
inline constexpr int MB_RETRYCANCEL = 5;
// Icons.
inline constexpr int MB_ICONERROR = 16;
inline constexpr int MB_ICONQUESTION = 32;
inline constexpr int MB_ICONWARNING = 48;
inline constexpr int MB_ICONINFORMATION = 64;
// Default buttons.
inline constexpr int MB_DEFBUTTON1 = 0;
inline constexpr int MB_DEFBUTTON2 = 256;
inline constexpr int MB_DEFBUTTON3 = 512;
inline constexpr int MB_DEFBUTTON4 = 768;

// Masks of the three parts of a flags value.
inline constexpr int MB_TYPEMASK = 0x0F;
inline constexpr int MB_ICONMASK = 0xF0;
inline constexpr int MB_DEFMASK = 0xF00;

// Button identifiers.
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDABORT = 3;
inline constexpr int IDRETRY = 4;
inline constexpr int IDIGNORE = 5;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

// Shows message boxes. Show is called with the caption already resolved
// (MsgBoxCaption) and the full flags value; it returns a button identifier.
class TMsgBoxHandler {
public:
    virtual ~TMsgBoxHandler() = default;
    virtual int Show(const QString& caption, const QString& text, int flags) = 0;
    // Brings the application to the front (after a question).
    virtual void BringToFront() = 0;
};

// Installs the handler that shows all boxes from now on (nullptr: none).
// Returns the handler installed before. The handler is not owned.
TMsgBoxHandler* SetMsgBoxHandler(TMsgBoxHandler* handler);
TMsgBoxHandler* MsgBoxHandler();

// The identifiers of the buttons of a flags value's button set, in the order
// the box shows them; an unknown set counts as MB_OK.
QList<int> MsgBoxButtons(int flags);
// The identifier of the default button of a flags value: MB_DEFBUTTONn picks
// the n-th button of the set, the first when the set has fewer.
int MsgBoxDefaultButton(int flags);

// The caption to show: an empty caption gives the application title
// (QCoreApplication::applicationName); any other is returned unchanged.
QString MsgBoxCaption(const QString& caption);

int MsgBoxError(const QString& caption, const QString& text, int buttons = MB_OK);
int MsgBoxWarning(const QString& caption, const QString& text, int buttons = MB_OK);
int MsgBoxInfo(const QString& caption, const QString& text, int buttons = MB_OK);
// Like the others; afterwards the application is brought to the front,
// whatever the answer.
int MsgBoxQuestion(const QString& caption, const QString& text, int buttons = MB_YESNO);

// All lines in one error box with an OK button (every line followed by CR LF).
// An empty list shows nothing.
void MsgBoxErrorList(const QString& caption, const QStringList& lines);

// Asks whether a record is to be saved despite the warnings of its checks.
// Without warnings IDYES at once; otherwise the warnings (every line followed
// by CR LF), a line feed and the question in a Yes/No warning box (flags 52);
// returns IDYES or IDNO.
int AskSaveDespiteWarnings(const QString& caption, const QStringList& warnings);

// The screen cursor of the program, set by the wait cursor. The window
// library installs one over the application's override cursor; without one
// the wait cursor only counts.
class TScreenCursor {
public:
    virtual ~TScreenCursor() = default;
    virtual Qt::CursorShape Cursor() const = 0;
    virtual void SetCursor(Qt::CursorShape shape) = 0;
};

// Installs the screen cursor (not owned); returns the one installed before.
TScreenCursor* SetScreenCursor(TScreenCursor* screen);

// The cursor shown while work runs. Programs may change it before use.
extern Qt::CursorShape WaitCursor;

// The outermost BeginWaitCursor saves the screen cursor and shows the wait
// cursor; nested calls only count. The matching outermost EndWaitCursor puts
// the saved cursor back, replacing whatever was set in between; an
// EndWaitCursor without a pending Begin does nothing.
void BeginWaitCursor();
void EndWaitCursor();
// The current nesting depth (0 when no wait cursor is shown).
int WaitCursorNesting();

// Brackets work with the wait cursor, so that an exception never leaves it on.
class TWaitCursorScope {
public:
    TWaitCursorScope() { BeginWaitCursor(); }
    ~TWaitCursorScope() { EndWaitCursor(); }
    TWaitCursorScope(const TWaitCursorScope&) = delete;
    TWaitCursorScope& operator=(const TWaitCursorScope&) = delete;
};

}  // namespace pelorn
