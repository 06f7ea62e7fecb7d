#pragma once

#include <QList>
#include <QPixmap>
#include <QRect>
#include <QStringList>
#include <QTabBar>

#include <functional>

namespace pelorn::shell {

class TfmAbsDb;

// --- the shared state images -------------------------------------------------------

// The images of record and page states that every data window shares: the
// status bar's filter mark and the pictures the agenda windows give their
// tabs. 14 x 14 pixels each, with a transparent background, in this order
// (the index is what GetTabImageIndex answers):
//   0 "EditMode", 1 "InsertMode", 2 "BrowseMode", 3 "FiltrMode",
//   4 "AppendMode", 5 "ZalSeznam", 6 "ZalPolozkyOn", 7 "ZalPolozkyOff",
//   8 "ZalDetailOn", 9 "ZalDetailOff", 10 "ZalVse",
//   11 "ZauctovaniOnRucne", 12 "ZauctovaniOff", 13 "ZalTextyOn",
//   14 "ZalTextyOff", 15 "ZauctovaniOnAuto".
// Built on first use (a GUI application must exist) and kept for the run.
inline constexpr int kStateImageSize = 14;
inline constexpr int kStateImageCount = 16;
inline constexpr int kStateImageFiltrMode = 3;
// A detail tab with rows (a written sheet) and without (an empty one).
inline constexpr int kStateImageZalPolozkyOn = 6;
inline constexpr int kStateImageZalPolozkyOff = 7;
const QList<QPixmap>& StateImages();
// The names of the images, in the order above.
const QStringList& StateImageNames();

// --- the tab set of the agenda window ----------------------------------------------

// `TabSet1` of an agenda window: the tabs under its grid (hidden until a
// descendant adds tabs and shows it), 21 pixels high. The window draws the
// tabs itself: a tab for which the window's GetTabImageIndex answers an
// index of the state images is 15 pixels wider, shows that image at its left
// edge 2 pixels down and its text, centred, 15 pixels further right; the
// text of every tab is drawn from 2 pixels below the tab's top.
//
// The tab set never takes the focus. A change of the current tab runs the window's TabSet1Change; when that
// refuses the change, the previous tab becomes current again.
class TAbsDbTabSet : public QTabBar {
    Q_OBJECT
public:
    static constexpr int kHeight = 21;
    static constexpr int kImageShift = 15;
    // The margin between a tab's outline and the area the window draws in.
    static constexpr int kTabMargin = 4;

    TAbsDbTabSet(TfmAbsDb* form, QWidget* parent);

    // The image of tab Index from the window (-1 for none).
    int TabImageIndex(int index) const;
    // Where tab Index shows its image (empty without one) and its text.
    QRect TabImageRect(int index) const;
    QRect TabTextRect(int index) const;
    // The window is going away: the tab set asks it nothing more.
    void DetachForm() { m_form = nullptr; }
    // A second tab set of the window (the items' tabs of a document window):
    // its images and its changes go to these functions instead of the
    // window's TabSet1 hooks.
    void SetHooks(std::function<int(int index)> imageIndex, std::function<void(int newTab, bool& allow)> change);

protected:
    QSize tabSizeHint(int index) const override;
    QSize minimumTabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    void CurrentTabChanged(int index);

    TfmAbsDb* m_form;  // not owned: the window that holds the tab set
    std::function<int(int)> m_imageHook;
    std::function<void(int, bool&)> m_changeHook;
    int m_lastIndex = -1;
    bool m_reverting = false;
};

}  // namespace pelorn::shell
