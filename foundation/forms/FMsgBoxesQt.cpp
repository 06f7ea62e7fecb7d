/*
 * Turns a flags value into a modal QMessageBox and the answer back into a button identifier, and
 * drives the application's override cursor. CreateBox stores the identifier as a property on its
 * buttons, and Show reads it from the clicked one. InstallWindowMessageServices registers one
 * object for the boxes and one for the cursor.
 */
#include "foundation/forms/FMsgBoxesQt.h"

#include <QAbstractButton>
#include <QApplication>
#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace pelorn {

namespace {

QMessageBox::Icon IconOf(int flags)
{
    // The mask removes the button and default-button parts, so that only the icon part is
    // compared.
    switch (flags & MB_ICONMASK) {
        case MB_ICONERROR:
            return QMessageBox::Critical;
        case MB_ICONQUESTION:
            return QMessageBox::Question;
        case MB_ICONWARNING:
            return QMessageBox::Warning;
        case MB_ICONINFORMATION:
            return QMessageBox::Information;
        default:
            return QMessageBox::NoIcon;
    }
}

QMessageBox::ButtonRole RoleOf(int id)
{
    switch (id) {
        case IDOK:
        case IDRETRY:
        case IDIGNORE:
            return QMessageBox::AcceptRole;
        case IDYES:
            return QMessageBox::YesRole;
        case IDNO:
            return QMessageBox::NoRole;
        // Cancel and Abort land here together with unknown identifiers.
        default:
            return QMessageBox::RejectRole;
    }
}

}  // namespace

// The "&" marks the letter used as keyboard shortcut; an unknown identifier gives an empty
// caption.
QString TQMessageBoxHandler::ButtonCaption(int id)
{
    switch (id) {
        case IDOK:
            return QStringLiteral("OK");
        case IDCANCEL:
            return QStringLiteral("Storno");
        case IDABORT:
            return QStringLiteral("&Přerušit");
        case IDRETRY:
            return QStringLiteral("&Opakovat");
        case IDIGNORE:
            return QStringLiteral("&Ignorovat");
        case IDYES:
            return QStringLiteral("&Ano");
        case IDNO:
            return QStringLiteral("&Ne");
        default:
            return QString();
    }
}

QMessageBox* TQMessageBoxHandler::CreateBox(const QString& caption, const QString& text, int flags)
{
    auto* box = new QMessageBox(QApplication::activeWindow());
    box->setWindowTitle(caption);
    box->setText(text);
    // Keeps Qt from guessing rich text: a message containing "<b>" shows those characters as they
    // are.
    box->setTextFormat(Qt::PlainText);
    box->setIcon(IconOf(flags));
    const QList<int> ids = MsgBoxButtons(flags);
    const int defaultId = MsgBoxDefaultButton(flags);
    for (const int id : ids) {
        QPushButton* button = box->addButton(ButtonCaption(id), RoleOf(id));
        // Show depends on this property name; both places must change together.
        button->setProperty("pelornButtonId", id);
        if (id == defaultId)
            box->setDefaultButton(button);
        // Escape answers Cancel where the set has it, and OK for a lone OK.
        if (id == IDCANCEL || (ids.size() == 1 && id == IDOK))
            box->setEscapeButton(button);
    }
    return box;
}

int TQMessageBoxHandler::Show(const QString& caption, const QString& text, int flags)
{
    // The box is the caller's to delete, and the unique_ptr does so on return, after the clicked
    // button has been read.
    std::unique_ptr<QMessageBox> box(CreateBox(caption, text, flags));
    box->exec();
    QAbstractButton* clicked = box->clickedButton();
    if (!clicked) {
        // Closed without a button: the answer of Escape, or Cancel.
        QAbstractButton* escape = box->escapeButton();
        return escape ? escape->property("pelornButtonId").toInt() : IDCANCEL;
    }
    return clicked->property("pelornButtonId").toInt();
}

void TQMessageBoxHandler::BringToFront()
{
    // Without an active window of this application nothing happens.
    if (QWidget* window = QApplication::activeWindow()) {
        window->raise();
        window->activateWindow();
    }
}

Qt::CursorShape TOverrideScreenCursor::Cursor() const
{
    const QCursor* cursor = QGuiApplication::overrideCursor();
    return cursor ? cursor->shape() : Qt::ArrowCursor;
}

void TOverrideScreenCursor::SetCursor(Qt::CursorShape shape)
{
    // Override cursors form a stack. Emptying it first means that setting the wait cursor twice
    // still leaves one entry, and a single call with the arrow clears it. Overrides pushed by
    // other code go too.
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
    if (shape != Qt::ArrowCursor)
        QGuiApplication::setOverrideCursor(QCursor(shape));
}

void InstallWindowMessageServices()
{
    // Static, because the handlers are registered by address and must outlive this call; calling
    // again registers the same two objects.
    static TQMessageBoxHandler boxes;
    static TOverrideScreenCursor cursor;
    SetMsgBoxHandler(&boxes);
    SetScreenCursor(&cursor);
}

}  // namespace pelorn
