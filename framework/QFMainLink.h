#pragma once

#include "framework/QFColors.h"

class QMdiArea;
class QRect;
class QWidget;

// What the window classes need of the program's main window, and the
// process-wide place where the main window makes itself known.
//
// The main window implements TMainFormLink and registers itself with
// SetMainFormLink when it is created (and unregisters with nullptr before it
// is destroyed). Without a registered main window the window classes behave
// as in a program that has none yet (the splash, the logon): no MDI area, no
// open-window list, program colours from the window's own settings.

namespace pelorn::shell {

class TAllFormList;

class TMainFormLink {
public:
    virtual ~TMainFormLink() = default;

    // The main window itself (top-level, not owned).
    virtual QWidget* MainWidget() = 0;
    // The MDI client area in which MDI windows live; its viewport is the
    // client area used for centring and keeping windows inside.
    virtual QMdiArea* MdiArea() = 0;
    // The list of open MDI windows behind the window bar.
    virtual TAllFormList& AllFormList() = 0;

    // Program options of the main window's settings.
    virtual TColor RootColorForm() const = 0;  // "clRForm"
    virtual bool ShowHints() const = 0;        // "Hints"
    virtual bool SepThousand() const = 0;      // "SepThousand"
    // Record options of the main window's settings; a program without a main
    // window asks, confirms and saves views as the defaults do.
    virtual bool AskDupl() const { return true; }         // "AskDupl": ask before duplication overwrites
    virtual bool ConfPost() const { return true; }        // "ConfPost": tables confirm their posts
    virtual bool UkladatPohledy() const { return true; }  // "UkladatPohledy": views saved on close

    // Refreshes every menu and toolbar state (after an MDI window was activated).
    virtual void UpdateAllMenus() = 0;
    // Refreshes the commands of the "Okno" menu (an MDI window moved, resized
    // or was destroyed).
    virtual void UpdateWindowMenu() = 0;
    // True while the main window is being destroyed.
    virtual bool IsMainDestroying() const = 0;
};

// Registers the main window (not owned); nullptr unregisters it.
void SetMainFormLink(TMainFormLink* link);
// The registered main window, or nullptr.
TMainFormLink* MainFormLink();
// The registered main window's MDI area, or nullptr.
QMdiArea* MdiArea();
// The main window's client area: the MDI area's viewport rectangle in
// screen coordinates (Global) or in its own coordinates; an empty rectangle
// without a main window.
QRect MainClientRect(bool global);

}  // namespace pelorn::shell
