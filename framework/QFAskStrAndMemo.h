#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;

namespace pelorn {
class TFEdit;
}

namespace pelorn::shell {

// The request letter's body: "zadost.txt" in the user's own application data
// folder (the request-letter report reads the same file). Settable for tests.
QString RequestTextFileName();
void SetRequestTextFileName(const QString& fileName);

// "Žádost": the subject "Věc:" (feStr) and the body "Obsah věci:" (Memo),
// with "Smazat", "Načíst", "&Uložit", "&OK" (default) and "&Storno".
class TfmAskStrAndMemo : public QDialog {
    Q_OBJECT
public:
    explicit TfmAskStrAndMemo(QWidget* parent = nullptr);

    // Replaces the body with a text file (UTF-8; windows-1250 for a file
    // that is not valid UTF-8). False with an error box when unreadable.
    bool LoadFromFile(const QString& fileName);
    // Writes the body as UTF-8; false with an error box when it cannot.
    bool SaveToFile(const QString& fileName);

    TFEdit* feStr;
    QPlainTextEdit* Memo;
    QPushButton* btSmazat;
    QPushButton* btLoad;
    QPushButton* btSave;
    QPushButton* btOK;
    QPushButton* btCancel;

private:
    void btSmazatClick();
    void btLoadClick();
    void btSaveClick();
};

// Asks for the request's subject and body. The subject lives in the user's
// Reports.Ini (section "AskText", key "Zadost"), the body in
// RequestTextFileName(); both are loaded first and written on OK. True on
// OK only when both were written: a write failure is reported here, before
// any report would print a stale letter.
bool AskRequestText();

}  // namespace pelorn::shell
