/*
 * Derives the panel list from a state and a width, without touching a widget. CompanyPanelIndex
 * repeats by hand the panel order that BuildStatusPanels produces, so the two must change
 * together.
 */
#include "shell/QMainStatus.h"

namespace pelorn::shell {

QList<TStatusPanel> BuildStatusPanels(const TStatusBarState& state, int barWidth)
{
    QList<TStatusPanel> panels;
    panels.append(TStatusPanel{});
    if (state.LogonProtected) {
        panels.append(TStatusPanel{state.UserName, 95, false});
        if (state.FirmaShared) {
            panels.append(TStatusPanel{state.FirmaDataDir, 24, true});
            panels.append(TStatusPanel{QString(), 20, false});
        }
        // 139 is 95 + 24 + 20, so an 800 pixel bar leaves 661 for panel 0.
        panels[0].Width = barWidth - (state.FirmaShared ? 139 : 95);
    } else {
        if (state.FirmaShared) {
            panels.append(TStatusPanel{state.FirmaDataDir, 24, true});
            panels.append(TStatusPanel{QString(), 20, false});
        }
        panels[0].Width = barWidth - 44;
    }
    return panels;
}

int CompanyPanelIndex(const TStatusBarState& state)
{
    if (!state.FirmaShared)
        return -1;
    return state.LogonProtected ? 2 : 1;
}

}  // namespace pelorn::shell
