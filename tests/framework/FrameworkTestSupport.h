#pragma once

#include "data/QBoUser.h"
#include "data/QboAccessRights.h"
#include "foundation/FMsgBoxes.h"
#include "framework/QAllFormList.h"
#include "framework/QFAbs.h"
#include "framework/QFAbsMdi.h"
#include "framework/QFMainLink.h"

#include <QMdiArea>
#include <QStringList>
#include <QTemporaryDir>
#include <QWidget>

#include <memory>

namespace pelorn::shell::test {

// The one QApplication of the test program (offscreen platform).
void EnsureApp();
// Processes pending events (deferred deletes included).
void Flush();
// The folder the pictures of windows go to: the one PELORN_SCREENSHOTS
// names, or "screenshots" beside the test program (made when missing).
QString ScreenshotDir();
// Saves the window as Name.png in ScreenshotDir (pictures of the windows for
// their description and for a look at what a user sees); answers the file.
QString SaveScreenshot(QWidget* window, const QString& name);

// Records every message box and answers with its default button.
class TRecordingBoxes : public TMsgBoxHandler {
public:
    TRecordingBoxes();
    ~TRecordingBoxes() override;
    int Show(const QString& caption, const QString& text, int flags) override;
    void BringToFront() override {}
    QStringList Texts;
    QList<int> Flags;

private:
    TMsgBoxHandler* m_previous;
};

// A stand-in for the program's main window: an 800 × 600 MDI area, the
// open-window list and the options, registered while it lives.
class TFakeMain : public TMainFormLink {
public:
    TFakeMain();
    ~TFakeMain() override;

    QWidget* MainWidget() override { return &Window; }
    QMdiArea* MdiArea() override { return Area; }
    TAllFormList& AllFormList() override { return List; }
    TColor RootColorForm() const override { return RootColor; }
    bool ShowHints() const override { return Hints; }
    bool SepThousand() const override { return Sep; }
    bool AskDupl() const override { return Dupl; }
    bool ConfPost() const override { return Confirm; }
    bool UkladatPohledy() const override { return SaveViews; }
    void UpdateAllMenus() override { ++AllMenuUpdates; }
    void UpdateWindowMenu() override { ++WindowMenuUpdates; }
    bool IsMainDestroying() const override { return false; }

private:
    bool m_appReady = (EnsureApp(), true);

public:
    QWidget Window;
    QMdiArea* Area;
    TAllFormList List;
    TColor RootColor = 0x00C0FFEEu;
    bool Hints = true;
    bool Sep = false;
    bool Dupl = true;
    bool Confirm = true;
    bool SaveViews = true;
    int AllMenuUpdates = 0;
    int WindowMenuUpdates = 0;
};

// A user logged on for the length of a test (without a station session),
// put in place of CurrentUser and taken back after.
class TLoggedOnUser {
public:
    explicit TLoggedOnUser(bool loggedOn = true);
    ~TLoggedOnUser();
    data::TBoUser User{nullptr};

private:
    data::TBoUser* m_previous;
};

// The settings file of the test windows (a fresh file per test); makes sure
// the application exists, as every window test needs it.
class TTestIni {
public:
    TTestIni();
    ~TTestIni();
    QString FileName() const { return m_fileName; }
    // Reads the whole file as it is on disk ("" when missing).
    QString Text() const;

private:
    QTemporaryDir m_dir;
    QString m_fileName;
};

// The settings file every test window reads and writes.
void SetTestIniFileName(const QString& fileName);
QString TestIniFileName();

// A top-level window of 300 × 200 named as the test asks.
class TTestForm : public TfmAbs {
    Q_OBJECT
public:
    explicit TTestForm(const QString& name = QStringLiteral("fmTestOkno"), QWidget* parent = nullptr);
    QString GetIniFileName() override { return TestIniFileName(); }
    bool CanCloseByEscape() override { return CloseByEscape; }
    bool CloseByEscape = true;
};

// An MDI window of 300 × 200.
class TTestMdiForm : public TfmAbsMdi {
    Q_OBJECT
public:
    explicit TTestMdiForm(const QString& name = QStringLiteral("fmTestMdi"),
                          const QString& caption = QStringLiteral("Testovací okno"));
    QString GetIniFileName() override { return TestIniFileName(); }
};

// A second MDI window class.
class TTestMdiOther : public TfmAbsMdi {
    Q_OBJECT
public:
    explicit TTestMdiOther(const QString& caption = QStringLiteral("Druhé okno"));
    QString GetIniFileName() override { return TestIniFileName(); }
};

}  // namespace pelorn::shell::test
