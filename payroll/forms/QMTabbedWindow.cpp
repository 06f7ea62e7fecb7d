/*
 * Gives payroll windows a colour suited to the screen, paints their tab bars with it, and moves
 * the focus to the column of a given field. No state is kept between calls; focusing works on the
 * tab set and grids the caller hands in.
 */
#include "payroll/forms/QMTabbedWindow.h"

#include "foundation/forms/FDBGrids.h"
#include "framework/QFAbsDbTabs.h"
#include "platform/dataset/TDataSource.h"
#include "platform/dataset/TField.h"

#include <QGuiApplication>
#include <QPalette>
#include <QScreen>
#include <QWidget>

namespace pelorn::payroll {

shell::TColor PayrollWindowColor(shell::TColor designed)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen && screen->depth() <= 8 ? shell::clBtnFace : designed;
}

void PaintTabSets(shell::TColor color, std::initializer_list<QWidget*> tabSets)
{
    const QColor c = shell::ColorToQColor(color);
    for (QWidget* tabs : tabSets) {
        if (!tabs)
            continue;
        QPalette pal = tabs->palette();
        pal.setColor(QPalette::Window, c);
        pal.setColor(QPalette::Button, c);
        tabs->setPalette(pal);
        tabs->setAutoFillBackground(true);
    }
}

bool FocusFieldInLowerTabs(shell::TAbsDbTabSet* tabs, const std::function<TFDBGrid*(int)>& gridOfTab,
                           dataset::TField* field)
{
    if (!tabs || !field)
        return false;
    // The search stops at the first null grid, so of two tabs on the same data set the lower
    // number wins.
    for (int tab = 0; TFDBGrid* grid = gridOfTab(tab); ++tab) {
        if (!grid->DataSource() || grid->DataSource()->DataSet() != field->DataSet())
            continue;
        if (tabs->currentIndex() != tab)
            tabs->setCurrentIndex(tab);
        // The tab set may have refused the change; true still tells the caller that a grid with
        // this data set was found, though the focus has not moved.
        if (tabs->currentIndex() != tab || !grid->isVisible() || !grid->isEnabled())
            return true;
        grid->setFocus();
        for (int c = 0; c < grid->ColumnCount(); ++c)
            if (grid->ColumnField(c) == field) {
                grid->SetSelectedIndex(c);
                break;
            }
        return true;
    }
    return false;
}

}  // namespace pelorn::payroll
