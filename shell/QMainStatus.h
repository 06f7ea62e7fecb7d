#pragma once

#include <QList>
#include <QString>

namespace pelorn::shell {

// The hint of the main window's status bar away from the company panel.
inline constexpr const char* kStatusBarHint = "Stavový řádek aplikace";

// What the status bar of the main window shows.
struct TStatusBarState {
    bool LogonProtected = false;  // the administrator has a password
    QString UserName;             // the logged-on user
    bool FirmaShared = false;     // a company is open and keeps its data in the shared folder
    QString FirmaDataDir;         // that company's effective data folder
};

// One panel of the bar; panel 0 takes hints and texts.
struct TStatusPanel {
    QString Text;
    int Width = 0;
    bool OwnerDrawn = false;  // the company panel with the network symbol
};

// The panels for the state and the bar's width: with logon protected a user
// panel of 95 pixels follows panel 0; with a company in the shared folder an
// owner-drawn panel of 24 pixels with the data folder as its text and an
// empty one of 20 pixels follow. Panel 0 gets the rest (bar width less 139,
// 95 or 44).
QList<TStatusPanel> BuildStatusPanels(const TStatusBarState& state, int barWidth);
// Index of the company panel, -1 when there is none.
int CompanyPanelIndex(const TStatusBarState& state);
}  // namespace pelorn::shell
