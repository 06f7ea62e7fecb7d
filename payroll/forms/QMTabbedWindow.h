#pragma once

#include "framework/QFColors.h"

#include <functional>
#include <initializer_list>

class QWidget;

namespace pelorn {
class TFDBGrid;
}
namespace pelorn::dataset {
class TField;
}
namespace pelorn::shell {
class TAbsDbTabSet;
}

// What the payroll windows with lower tabs of several tables (the personnel
// and the monthly wages windows) share.
namespace pelorn::payroll {

// The colour a payroll window opens with: the button face where the screen
// shows at most 8 bits per pixel, else the window's designed colour.
shell::TColor PayrollWindowColor(shell::TColor designed);

// The tab bars of a payroll window are painted in the window's colour, the
// selected tab included; a null bar is passed over.
void PaintTabSets(shell::TColor color, std::initializer_list<QWidget*> tabSets);

// Focuses the column of the field in the grid of the lower tab that shows
// the field's table: the tab is chosen first (a tab whose grid row cannot
// be stored is not left, and nothing is focused); gridOfTab gives the grid
// of a tab, null past the last one. False when no grid shows the field.
bool FocusFieldInLowerTabs(shell::TAbsDbTabSet* tabs, const std::function<TFDBGrid*(int)>& gridOfTab,
                           dataset::TField* field);

}  // namespace pelorn::payroll
