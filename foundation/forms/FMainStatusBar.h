#pragma once

#include <QStatusBar>

#include <functional>

class QLabel;

namespace pelorn {

// The lock keys that are on.
struct TLockKeyState {
    bool Caps = false;
    bool Scroll = false;
    bool Num = false;
};

// The status bar of the main window: five panels; the first shows the
// application's current hint (a status tip of any widget) on one line,
// panels 1 to 3 show "CAPS", "SCRL" and "NUM" while those lock keys are on.
class TFMainStatusBar : public QStatusBar {
    Q_OBJECT
    Q_PROPERTY(bool ShowAppHint READ ShowAppHint WRITE SetShowAppHint)
    Q_PROPERTY(bool ShowKeyStatus READ ShowKeyStatus WRITE SetShowKeyStatus)
public:
    // Owner: the main window whose keys the bar watches (not owned; the bar
    // is its child). Panel 0 is the owner's width minus 200 pixels wide,
    // panels 1 to 3 35 pixels with centred text, panel 4 95 pixels.
    // ShowAppHint starts True without watching hints (the main window turns
    // it on); ShowKeyStatus is switched on.
    explicit TFMainStatusBar(QWidget* owner);
    ~TFMainStatusBar() override;

    bool ShowAppHint() const { return m_showAppHint; }
    // True starts showing the application's hints in panel 0; False stops.
    void SetShowAppHint(bool value);
    bool ShowKeyStatus() const { return m_showKeyStatus; }
    // True watches the owner's lock keys; False empties panels 1 to 3 and
    // stops watching.
    void SetShowKeyStatus(bool value);

    int PanelCount() const { return m_panels.size(); }
    QLabel* Panel(int index) const { return m_panels.value(index); }

    // Updates the lock-key panels when ShowKeyStatus is on.
    virtual void Refresh();

    // Tells which lock keys are on; the default reads the keyboard LEDs the
    // kernel publishes (/sys/class/leds).
    std::function<TLockKeyState()> LockKeyState;
    // The LED state of the keyboards of this computer.
    static TLockKeyState KeyboardLeds();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowHint(const QString& hint);

    QWidget* m_owner;  // not owned
    QList<QLabel*> m_panels;
    bool m_showAppHint = true;
    bool m_hintInstalled = false;
    bool m_showKeyStatus = false;
};

}  // namespace pelorn
