#pragma once

#include "framework/QFAbsMdi.h"

class QLabel;
class QListWidget;
class QPushButton;
class QStatusBar;

namespace pelorn::shell {

// A manager window: a list of named items (companies, users, grid views,
// official forms) with a column of command buttons beside it. Descendants
// fill the list (each item a name and its integer ID) and implement the
// commands; the base wires the buttons, the keys and the list to them.
//
// Buttons: "&Nová ..." (needs no selection), "K&opie ...", "Sm&azat",
// "&Vlastnosti ...", "&Použít" and "&Konec" (Esc). A command runs only while
// its button is enabled, and every command except "Nová" only with a
// selected item whose name is not empty. Keys: Enter → properties, Insert →
// new, Delete → delete (each consumed whether it ran or not), F5 →
// RefreshData (passed on).
//
// Rights: after construction and after every change of user the base first
// runs the root window's access check (the window closes when the user holds
// no rights on its entity) and then UpdateButtons, where descendants enable
// the commands the user may run.
class TfmAbsSpravce : public TfmAbsMdi {
    Q_OBJECT
public:
    explicit TfmAbsSpravce(QWidget* parent = nullptr);

    // --- operations descendants provide -------------------------------------
    // The text of the selected item; empty when nothing is selected.
    virtual QString GetSelectedName();
    virtual void DoNew() {}
    virtual void DoCopy() {}
    virtual void DoDelete() {}
    virtual void DoProperties() {}
    virtual void DoUse() {}
    // Closes the window.
    virtual void DoClose();
    virtual void UpdateButtons() {}
    virtual void ReloadList() {}
    // The first filling of the list, from FormCreate.
    virtual void InitList() {}

    // --- lists of ID-carrying items -------------------------------------------
    // Adds an item: its name and its ID.
    void AddItem(const QString& name, int id);
    // The selected item's ID; -1 when none is selected.
    int GetSelectedId();
    void RememberSelectedId() { m_rememberedId = GetSelectedId(); }
    // Selects the first item carrying RememberedId, else item 0.
    void SelectRememberedId();
    int IndexOfId(int id);
    bool ContainsId(int id) { return IndexOfId(id) != -1; }
    int GetIdAt(int index);
    int RememberedId() const { return m_rememberedId; }
    void SetRememberedId(int id) { m_rememberedId = id; }

    // A manager window without stored placement opens at the top left of
    // the main window's client area.
    int GetDefaultTop() override { return 1; }
    int GetDefaultLeft() override { return 1; }
    // The access check, then UpdateButtons.
    void CloseIfNoAccess() override;
    void FormKeyDown(QKeyEvent* event) override;

    QStatusBar* StatusBar1;
    QLabel* Label1;
    QListWidget* lbSeznam;
    QPushButton* btNovy;
    QPushButton* btZkopirovat;
    QPushButton* btSmazat;
    QPushButton* btVlastnosti;
    QPushButton* btPouzit;
    QPushButton* btKonec;

protected:
    // A button of the command column: at least the designed 75 x 25, wider
    // when its caption needs it.
    static QPushButton* NewSpravceButton(const QString& name, const QString& caption, QWidget* parent);
    void FormCreate() override;
    void FormActivate() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Runs Command when Button is enabled and (unless NeedsNoSelection) an
    // item with a name is selected.
    void RunCommand(QPushButton* button, void (TfmAbsSpravce::*command)(), bool needsNoSelection = false);

    int m_rememberedId = -1;
};

}  // namespace pelorn::shell
