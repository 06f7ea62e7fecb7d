#pragma once

#include "framework/QFAbsDb.h"

#include <QTreeWidget>

#include <memory>

class QLabel;
class QSplitter;

namespace pelorn {
class TFTable;
}
namespace pelorn::data {
struct TCheckList;
}
namespace pelorn::dataset {
class TTable;
class TDataSource;
}  // namespace pelorn::dataset
namespace pelorn::reports {
class TNavigSelection;
}

namespace pelorn::shell {

class TfmAbsDbNvg;

// The navigator tree of an agenda window: no root decoration, nodes never
// collapse once expanded, and the keys its window routes to the grid are
// kept from the window's shortcuts so that the window sees them first.
class TNavigatorTree : public QTreeWidget {
    Q_OBJECT
public:
    explicit TNavigatorTree(TfmAbsDbNvg& form, QWidget* parent);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    TfmAbsDbNvg& m_form;
};

// The grid-and-detail agenda window with a navigator tree at the left of its
// detail area: the tree lists groupings of the agenda's records (document
// series, stock groups, months) and choosing a node filters the grid. The
// base owns the tree's panel and its width setting ("NvgW"), routes record
// keys typed in the tree to the grid and locks the tree with the detail
// editors; descendants fill the tree (with NavigatorUpdating set while they
// rebuild it) and react to its changes.
//
// Keys in the tree (modifiers exactly as listed): Enter moves to the detail;
// Insert, F2, F12, F4, Ctrl+Enter, F8 and Ctrl+F8 move the focus to the grid
// and are handed to it; Ctrl+Delete likewise but the tree sees the key too;
// Alt+F8 is handed to the grid with the Alt modifier and the focus stays in
// the tree; Esc moves the focus to the grid. Other keys stay with the tree.
class TfmAbsDbNvg : public TfmAbsDb {
    Q_OBJECT
public:
    static constexpr int kDesignedNavigatorWidth = 117;

    explicit TfmAbsDbNvg(QWidget* parent = nullptr);
    ~TfmAbsDbNvg() override;

    QWidget* paNavig() const { return m_paNavig; }
    QLabel* laObsah() const { return m_laObsah; }
    TNavigatorTree* twNavig() const { return m_twNavig; }
    QSplitter* Splitter2() const { return m_splitter2; }

    // A table of the window (usually a register of the module that the tree
    // lists) and its data source, which descendants open and use as the
    // master source of detail tables. Owned by the window.
    dataset::TTable& NavigatorTable() const { return *m_navigatorTable; }
    dataset::TDataSource& NavigatorSource() const { return *m_navigatorSource; }

    // Set by descendants while they rebuild the tree; their change handlers
    // do nothing meanwhile.
    bool NavigatorUpdating = false;

    // Rebuilds the tree when Table's data changed; nothing in the base.
    void RefreshNavigatorFor(TFTable* /*table*/) override {}
    // The navigator command: a double click in the tree, or the lookup key
    // while the tree has the focus; nothing in the base.
    virtual void NavigatorAction() {}
    // The control that takes the record commands typed in the tree: the grid
    // when it can take the focus, else none.
    virtual QWidget* GetNavigatorTarget();

    // The width of the navigator panel.
    int NavigatorWidth() const;
    void SetNavigatorWidth(int width);
    int DesignedNavigatorWidth() const { return m_designedNavigatorWidth; }
    int RememberedNavigatorWidth() const { return m_rememberedNavigatorWidth; }
    int PendingNavigatorWidth() const { return m_pendingNavigatorWidth; }

    // Removes every node of the tree (with the data they carry).
    void ClearNavigator();
    // True when a node below the top level is selected.
    bool HasSubNodeSelected() const;
    // The code the selected node stands for (a document series, the code of
    // a register row), by which the reports started from the window narrow
    // their data; empty for the root and for no node. The default is the
    // current node's data when it reads as text (the node types of the
    // modules' navigators convert to their code).
    virtual QString NavigatorSelectedCode() const;
    // The window's navigation as the reports ask for it: it answers
    // NavigatorSelectedCode, and has a selection when that is not empty.
    const reports::TNavigSelection& ReportNavig() const { return *m_reportNavig; }

    // In the tree: NavigatorAction, and false (no lookup opened).
    bool OpenFieldLookup() override;
    // The detail editors, then the tree (when enabled) are locked.
    void LockDetailEditors() override;
    // Re-enables the tree when the lock disabled it, then unlocks the
    // detail editors; nothing while no lock is held.
    void UnlockDetailEditors();
    // The data source of the focused control, else the window's first one.
    dataset::TDataSource* GetActiveDataSource() override;
    dataset::TDataSet* GetActiveDataSet();

    // Reads "NvgW" (default: the current width) to apply with the view mode.
    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    // The inherited layout, then a navigator width read from the settings.
    void SetViewMode(int mode) override;
    // Except in the list layout: the navigator width is remembered and set
    // back to its designed width.
    void RestoreDefaultSize() override;
    // Width and height and, except in the list layout, the navigator width
    // remembered by RestoreDefaultSize.
    void RestoreUserSize() override;

    // The keys of the tree (see the class comment); accepting the event
    // consumes the key.
    void twNavigKeyDown(QKeyEvent* event);
    // Whether the tree handles the key itself rather than a window shortcut.
    static bool IsNavigatorKey(int key, Qt::KeyboardModifiers modifiers);
    // The focus to the detail: the first detail editor.
    void FocusDetail();

    void FormKeyDown(QKeyEvent* event) override;

protected:
    void FormCreate() override;
    void FormDestroy() override;

private:
    void PostKeyToTarget(QWidget* target, QKeyEvent* event, Qt::KeyboardModifiers modifiers);

    QWidget* m_paNavig = nullptr;
    QLabel* m_laObsah = nullptr;
    TNavigatorTree* m_twNavig = nullptr;
    QSplitter* m_splitter2 = nullptr;
    std::unique_ptr<dataset::TTable> m_navigatorTable;
    std::unique_ptr<dataset::TDataSource> m_navigatorSource;
    std::unique_ptr<reports::TNavigSelection> m_reportNavig;
    int m_navigatorWidth = kDesignedNavigatorWidth;
    int m_designedNavigatorWidth = kDesignedNavigatorWidth;
    int m_rememberedNavigatorWidth = kDesignedNavigatorWidth;
    int m_pendingNavigatorWidth = -1;
    bool m_navigatorLocked = false;
};

// Installs the window lookup of the reports (reports::SetWindowNavigLookup):
// a window name finds the open navigator window of that object name and
// answers its ReportNavig; a window that is closed (its FormDestroy has run)
// or deleted answers nothing. Every navigator window installs it when it is
// made, replacing a stand-in a test may have installed.
void InstallWindowNavigLookup();

// Shows the check results of a record edited in a navigator window under
// "Nesrovnalosti - <Caption>", as ShowDiscrepanciesMdi does; when the picked
// line's field has neither editor nor grid column, the window's first
// control in tab order gets the focus only when it is a data-aware editor of
// the window's active data source. True: the caller refuses the post.
bool ShowDiscrepanciesNvg(TfmAbsDbNvg* form, const QString& caption, const data::TCheckList& errors,
                          const data::TCheckList& warnings);

}  // namespace pelorn::shell
