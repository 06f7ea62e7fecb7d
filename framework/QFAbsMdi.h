#pragma once

#include "framework/QFAbs.h"

#include <QPointer>

#include <QMdiSubWindow>

namespace pelorn::shell {

// The base of every window that lives in the main window's MDI area: the
// agenda and register windows, manager lists and MDI wizards.
//
// Create puts the window into a QMdiSubWindow of the registered main window's
// MDI area (MdiArea(); a window created without one stays top-level). The
// frame is freed when the window is closed (the window with it). Showing the
// window enters it in the open-window list (RegisterWindow); destroying it
// clears its mark there (the entry stays) and the list tells the main window
// (TAllFormList::Changed). Left, Top, Width and Height are the frame's, in
// the MDI area's coordinates; the client area is the area's viewport.
class TfmAbsMdi : public TfmAbs {
    Q_OBJECT
public:
    explicit TfmAbsMdi(QWidget* parent = nullptr);
    ~TfmAbsMdi() override;

    // The frame around the window, or nullptr without an MDI area.
    QMdiSubWindow* SubWindow() const { return qobject_cast<QMdiSubWindow*>(m_frame.data()); }
    QWidget* FormWindow() override;

    // Enters the window in the open-window list (a known window is marked
    // shown again and takes its current caption; a new one gets its icon in
    // the list's image list) and tells the main window.
    virtual void RegisterWindow();
    // Hook for descendants; nothing in the base.
    virtual void ExtraLayout() {}
    // Width and height := the user's own size remembered last.
    virtual void RestoreUserSize();
    // SetBaseCaption, then the window caption := Text.
    virtual void SetCaptionText(const QString& text);

    int GetCenteredTop() override;
    int GetCenteredLeft() override;
    void KeepOnScreen() override;
    // Remembers the current placement as the user's, then the designed size.
    void RestoreDefaultSize() override;

    int UserTop() const { return m_userTop; }
    int UserLeft() const { return m_userLeft; }
    int UserWidth() const { return m_userWidth; }
    int UserHeight() const { return m_userHeight; }

    // The normal-state rectangle (also while minimised or maximised) and the
    // last minimised and maximised positions (-1, -1 when never).
    QRect NormalRect();
    QPoint MinimizedPos() const { return m_minPos; }
    QPoint MaximizedPos() const { return m_maxPos; }

    void ReadSettings(TExIniFile& ini) override;
    void WriteSettings(TExIniFile& ini) override;
    void ShowAndActivate() override;

protected:
    void FormCreate() override;
    void FormDestroy() override;
    void FormResize() override;
    virtual void FormShow();
    // Refreshes the main window's menus and re-lays the window out.
    virtual void FormActivate();

    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool IsFreedOnClose() override { return true; }
    bool IsShownOnCreate() override;
    void ApplyPlacement(const TFormPlacement& placement) override;
    TFormPlacement CurrentPlacement() override;

private:
    void AttachToMdiArea();
    void TrackFrame();

    // The frame, held as a plain widget: while the frame is being destroyed
    // it is no longer a QMdiSubWindow, and SubWindow() then answers nullptr.
    QPointer<QWidget> m_frame;
    int m_userTop = 0;
    int m_userLeft = 0;
    int m_userWidth = 0;
    int m_userHeight = 0;
    QRect m_normalRect;
    QPoint m_minPos{-1, -1};
    QPoint m_maxPos{-1, -1};
    bool m_registered = false;
    bool m_applyingSettings = false;
    // The frame is closing and asks the window first.
    bool m_frameClosing = false;
};

// True when the window lies inside the main window's client area (left ≥ 0,
// top ≥ 0, right and bottom edges short of the area's width and height); also
// at the top-left corner whatever its size, at left 0 with its bottom inside,
// and at top 0 with its right edge inside.
bool IsWithinMainClient(TfmAbs* form);
// IsDefaultSize and IsWithinMainClient: the main window's default-size
// command then toggles back with RestoreUserSize.
bool IsFormAtDefaultPlacement(TfmAbs* form);

}  // namespace pelorn::shell
