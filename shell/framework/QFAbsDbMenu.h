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
    void UpdatePopupMenu() { UpdateEditorMenu(); }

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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QAction* Add(QMenu* menu, const QString& name, const QString& caption, const QString& hint,
                 const QKeySequence& key = {});
    // The data of the focused control; false when there is none.
    bool Focused(TInterfaceToMarkedRows*& marks, TFFieldsInfo*& info, dataset::TField*& field) const;
    dataset::TDataSet* FocusedDataSet() const;

    TfmAbsDb* m_form;  // not owned: the menu's parent
    QMenu* m_zaznam = nullptr;
    QMenu* m_udaj = nullptr;
    QMenu* m_vzory = nullptr;
};

}  // namespace pelorn::shell
