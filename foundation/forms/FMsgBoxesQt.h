#pragma once

#include "foundation/FMsgBoxes.h"

class QMessageBox;

// The message boxes and the wait cursor of a program with a display: modal
// QMessageBoxes owned by the active window, and the application's override
// cursor.

namespace pelorn {

class TQMessageBoxHandler : public TMsgBoxHandler {
public:
    int Show(const QString& caption, const QString& text, int flags) override;
    void BringToFront() override;

    // Builds the box of a flags value: the icon of its icon part (none for a
    // value that is no single icon), the Czech buttons of its button set in
    // their order, the default button; the caller owns and shows it.
    static QMessageBox* CreateBox(const QString& caption, const QString& text, int flags);
    // The Czech caption of a button identifier ("OK", "Storno", "&Ano", …).
    static QString ButtonCaption(int id);
};

// The screen cursor as the application's override cursor: Qt::ArrowCursor
// stands for "no override".
class TOverrideScreenCursor : public TScreenCursor {
public:
    Qt::CursorShape Cursor() const override;
    void SetCursor(Qt::CursorShape shape) override;
};

// Installs both for the whole run (call once the QApplication exists).
void InstallWindowMessageServices();

}  // namespace pelorn
