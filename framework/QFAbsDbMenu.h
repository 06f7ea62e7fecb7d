#pragma once

#include <QMenu>
#include <QPointer>

class QAction;

namespace pelorn {
class TInterfaceToMarkedRows;
class TFFieldsInfo;
namespace dataset {
class TDataSet;
class TField;
}  // namespace dataset
}  // namespace pelorn

namespace pelorn::shell {

class TfmAbsDb;

// The local menu of an agenda window (`pmEditor`): the navigator, the
// record commands (new, delete, edit, cancel, save and refresh, mark,
// unmark all), the field commands (sort, tabulator and duplication flags)
// and the saved record templates. Every command works on the data set of the focused data control;
// an in-place editor of a grid counts as the grid. Without a focused data
// control a command does nothing.
//
// The items' keys are window shortcuts: they work wherever the focus is
// inside the window. The menu pops up on a context-menu request that no
// child handled itself (the grid, labels, the scroll box).
class TAbsDbMenu : public QMenu {
    Q_OBJECT
public:
    explicit TAbsDbMenu(TfmAbsDb* form);

    // The accelerator prefix of run-time item N: "&" + the digit for 0 to 9,
    // else "&" + the letter of code 65 + N (10 gives K), then ". ".
    static QString MenuAccelPrefix(int n);

    // Refills the templates submenu `miVzory` with one item per saved
    // template of the window ("&1. " + name, ...); choosing one inserts a
    // new record filled from the template.
    void RebuildTemplatesMenu();
    QMenu* TemplatesMenu() const { return m_vzory; }

    // The item of a component name ("miNovy"), or nullptr.
    QAction* Item(const QString& name) const;

    // Shows, enables, checks and names the items for the focused control
    // (run before each popup).
    void UpdateEditorMenu();
    // UpdateEditorMenu, then the filter item's text and state, the mass
    // change (only from a grid) and the selection submenu's separator.
    void UpdatePopupMenu();

    // The record commands; false when there was nothing to work on or the
    // command failed (the failure is shown in an error box).
    bool RecordInsert();
    bool RecordEdit();
    bool RecordCancel();
    bool RecordDelete();
    // Posts a pending record, then refreshes the data set. A failed post is
    // shown and reported as false; the record then stays in edit.
    bool PostAndRefresh();
    bool ToggleMark();
    bool UnmarkAll();
    // Sets the sort direction of the focused field (0 none, 1 ascending,
    // 2 descending) and reorders the data set.
    bool SetFieldOrder(int order);
    // "D&uplikovat": the focused field takes its value from the previous
    // record (with the window's duplicate question); the focus then moves on.
    bool DuplicateField();
    // "N&aplnit implicitně": the focused control fills its default value.
    bool FillDefaultValue();
    // "Univerzální export" of the active data set (with the export right of
    // the window's agenda); the number of records written, -1 for none.
    int UniversalExport();
    bool MayExport() const;
    // "&Import" of CSV files needs the import right of the window's agenda.
    bool MayImport() const;
    // "&Vytvořit nový vzor" and "&Smazat" of the templates submenu.
    bool NewTemplate();
    bool DeleteTemplateAsked();
    // Refills the run-time view items at the top of "&Pohledy" (counted
    // from 0) and shows "&Uložit aktuální pohled" only while views are not
    // saved on closing.
    void RebuildViewsMenu();
    // The "&Funkce" submenu that descendants fill with their functions.
    QMenu* FunctionsMenu() const { return m_funkce; }
    // Pops up a submenu at Point (window coordinates) when at least one of
    // its items can be used; right-aligned at the window's top right corner.
    void PopupFunctionsMenu(QMenu* item, const QPoint& point, Qt::Alignment alignment);
    void PopupFunctionsMenuAtRight(QMenu* item);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* Add(QMenu* menu, const QString& name, const QString& caption, const QString& hint,
                 const QKeySequence& key = {});
    // The data of the focused control; false when there is none.
    bool Focused(TInterfaceToMarkedRows*& marks, TFFieldsInfo*& info, dataset::TField*& field) const;
    dataset::TDataSet* FocusedDataSet() const;

    TfmAbsDb* m_form;  // not owned: the menu's parent
    QMenu* m_vyber = nullptr;
    QAction* m_vyberTop = nullptr;
    QMenu* m_pohledy = nullptr;
    QAction* m_pohledyTop = nullptr;
    QMenu* m_funkce = nullptr;
    QMenu* m_zaznam = nullptr;
    QMenu* m_udaj = nullptr;
    QMenu* m_vzory = nullptr;
    QAction* m_vzoryTail = nullptr;
};

}  // namespace pelorn::shell
