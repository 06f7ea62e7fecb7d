#pragma once

#include "bench/BenchCompany.h"
#include "framework/QAllFormList.h"
#include "framework/QFMainLink.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QWidget>

// What the window benchmarks share: the events a window posts handled, and
// the program's main window as far as the windows need one.
namespace pelorn::bench {

// Runs the posted events, the deferred deletions among them.
inline void Flush()
{
    for (int i = 0; i < 3; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
}

// Pages a grid (or any focusable list) down by the keyboard from where it
// stands, each page handled and painted before the next.
inline void PageDown(QWidget* grid, int pages)
{
    grid->setFocus();
    for (int i = 0; i < pages; ++i) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
        QCoreApplication::sendEvent(grid, &press);
        QCoreApplication::processEvents();
    }
}

// An MDI area and the list of open windows, set as the main window while
// it lives.
class TBenchMain : public shell::TMainFormLink {
public:
    TBenchMain()
    {
        Window.resize(1200, 900);
        Area = new QMdiArea(&Window);
        Area->setGeometry(0, 0, 1200, 900);
        Window.show();
        shell::SetMainFormLink(this);
    }
    ~TBenchMain() override
    {
        Area->closeAllSubWindows();
        Flush();
        shell::SetMainFormLink(nullptr);
    }
    QWidget* MainWidget() override { return &Window; }
    QMdiArea* MdiArea() override { return Area; }
    shell::TAllFormList& AllFormList() override { return List; }
    shell::TColor RootColorForm() const override { return 0x00FFFFFFu; }
    bool ShowHints() const override { return false; }
    bool SepThousand() const override { return false; }
    void UpdateAllMenus() override {}
    void UpdateWindowMenu() override {}
    bool IsMainDestroying() const override { return false; }

    QWidget Window;
    QMdiArea* Area;
    shell::TAllFormList List;
};

// The main of a window benchmark: RunBenchmarks with a QApplication, on
// the offscreen platform unless another is asked for, the windows'
// settings kept in a folder of this run.
template <class Register, class Release>
int RunWindowBenchmarks(int argc, char** argv, Register registerBenches, Release release)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    return RunBenchmarks<QApplication>(argc, argv, registerBenches, release);
}

}  // namespace pelorn::bench
