/*
 * Sends message boxes of every kind through one function, ShowBox, and keeps the nested wait
 * cursor. The public box functions settle the icon and the text; ShowBox reports a box opened
 * inside a save unit, resolves the caption and lets the installed handler show the box or, without
 * one, answers with the default button. Handler, reporter, screen cursor and wait state are
 * process-wide variables without locking, and the setters return the previous value so that a
 * caller can put it back.
 */
#include "foundation/FMsgBoxes.h"

#include "foundation/FBoxInsideUnit.h"
#include "platform/dataset/SaveUnit.h"

#include <QCoreApplication>
#include <QtDebug>

#include <utility>

namespace pelorn {

namespace {

TMsgBoxHandler* g_msgBoxHandler = nullptr;  // not owned
TScreenCursor* g_screenCursor = nullptr;    // not owned

// The wait cursor's process-wide state; GUI thread only.
int g_waitNesting = 0;
// Has a meaning only while a wait is pending whose outermost BeginWaitCursor found a screen
// cursor.
Qt::CursorShape g_savedCursor = Qt::ArrowCursor;

TBoxInsideUnitReporter g_boxInsideUnitReporter = nullptr;

// Reporting does not stop the box: ShowBox goes on to show it.
void ReportBoxInsideUnit(const QString& text)
{
    if (g_boxInsideUnitReporter)
        g_boxInsideUnitReporter(text);
    else
        qCritical().noquote() << "Message box inside a save's unit of work:" << text;
}

int ShowBox(const QString& caption, const QString& text, int flags)
{
    if (dataset::TSaveUnit::Current())
        ReportBoxInsideUnit(text);
    const QString shown = MsgBoxCaption(caption);
    if (g_msgBoxHandler)
        return g_msgBoxHandler->Show(shown, text, flags);
    // No display: nobody can answer, so the box takes its default button.
    qWarning().noquote() << shown << ":" << text;
    return MsgBoxDefaultButton(flags);
}

QString LinesText(const QStringList& lines)
{
    QString text;
    for (const QString& line : lines)
        text += line + QStringLiteral("\r\n");
    return text;
}

}  // namespace

// Read when an outermost wait begins, so a change during a running wait shows from the next one
// on.
Qt::CursorShape WaitCursor = Qt::WaitCursor;

TMsgBoxHandler* SetMsgBoxHandler(TMsgBoxHandler* handler)
{
    TMsgBoxHandler* previous = g_msgBoxHandler;
    g_msgBoxHandler = handler;
    return previous;
}

TMsgBoxHandler* MsgBoxHandler() { return g_msgBoxHandler; }

TBoxInsideUnitReporter SetBoxInsideUnitReporter(TBoxInsideUnitReporter reporter)
{
    return std::exchange(g_boxInsideUnitReporter, reporter);
}

QList<int> MsgBoxButtons(int flags)
{
    switch (flags & MB_TYPEMASK) {
        case MB_OKCANCEL:
            return {IDOK, IDCANCEL};
        case MB_ABORTRETRYIGNORE:
            return {IDABORT, IDRETRY, IDIGNORE};
        case MB_YESNOCANCEL:
            return {IDYES, IDNO, IDCANCEL};
        case MB_YESNO:
            return {IDYES, IDNO};
        case MB_RETRYCANCEL:
            return {IDRETRY, IDCANCEL};
        default:
            return {IDOK};
    }
}

int MsgBoxDefaultButton(int flags)
{
    const QList<int> buttons = MsgBoxButtons(flags);
    // Dividing by 256 turns the flag into an index from 0: MB_DEFBUTTON3 gives 512 / 256 = 2,
    // which is past the end of a Yes/No set, so IDYES is returned.
    const int index = (flags & MB_DEFMASK) / MB_DEFBUTTON2;
    return index < buttons.size() ? buttons[index] : buttons.front();
}

QString MsgBoxCaption(const QString& caption)
{
    return caption.isEmpty() ? QCoreApplication::applicationName() : caption;
}

namespace {

// The buttons with the box's own icon; an icon the caller gave is kept (an
// icon added to another would make a third one: a question showing the
// information icon).
int WithIcon(int buttons, int icon) { return (buttons & MB_ICONMASK) ? buttons : buttons + icon; }

}  // namespace

int MsgBoxError(const QString& caption, const QString& text, int buttons)
{
    return ShowBox(caption, text, WithIcon(buttons, MB_ICONERROR));
}

int MsgBoxWarning(const QString& caption, const QString& text, int buttons)
{
    return ShowBox(caption, text, WithIcon(buttons, MB_ICONWARNING));
}

int MsgBoxInfo(const QString& caption, const QString& text, int buttons)
{
    return ShowBox(caption, text, WithIcon(buttons, MB_ICONINFORMATION));
}

int MsgBoxQuestion(const QString& caption, const QString& text, int buttons)
{
    // MB_YESNO alone becomes 4 + 32 = 36, while MB_YESNO + MB_ICONWARNING stays 52.
    const int result = ShowBox(caption, text, WithIcon(buttons, MB_ICONQUESTION));
    if (g_msgBoxHandler)
        g_msgBoxHandler->BringToFront();
    return result;
}

void MsgBoxErrorList(const QString& caption, const QStringList& lines)
{
    if (lines.isEmpty())
        return;
    ShowBox(caption, LinesText(lines), MB_OK + MB_ICONERROR);
}

int AskSaveDespiteWarnings(const QString& caption, const QStringList& warnings)
{
    if (warnings.isEmpty())
        return IDYES;
    const QString text = LinesText(warnings) + QStringLiteral("\n") + QStringLiteral("Chcete záznam  přesto uložit?");
    // No default-button flag is given, so the first button is the default and without a handler
    // the answer is IDYES.
    return ShowBox(caption, text, MB_ICONWARNING + MB_YESNO);
}

// Swap the object while no wait is pending: the saved shape comes from the one installed when the
// outermost wait began.
TScreenCursor* SetScreenCursor(TScreenCursor* screen)
{
    TScreenCursor* previous = g_screenCursor;
    g_screenCursor = screen;
    return previous;
}

void BeginWaitCursor()
{
    if (g_waitNesting == 0 && g_screenCursor) {
        g_savedCursor = g_screenCursor->Cursor();
        g_screenCursor->SetCursor(WaitCursor);
    }
    ++g_waitNesting;
}

void EndWaitCursor()
{
    // With a count of -1 the next BeginWaitCursor would miss the test for 0 and neither save nor
    // set the cursor.
    if (g_waitNesting <= 0)
        return;
    --g_waitNesting;
    if (g_waitNesting == 0 && g_screenCursor)
        g_screenCursor->SetCursor(g_savedCursor);
}

int WaitCursorNesting() { return g_waitNesting; }

}  // namespace pelorn
