#pragma once

#include <QLineEdit>
#include <QToolButton>
#include <QWidget>

#include <functional>

class QTimer;

// An integer edit with an embedded up/down button pair. Enter and the
// vertical arrows move the focus like the data controls; the buttons change
// the value and repeat while held.

namespace pelorn {

// A button that repeats its click while held: first after 400 ms, then
// every 100 ms; the release over the button clicks once more as usual.
class TFTimerSpeedButton : public QToolButton {
    Q_OBJECT
public:
    explicit TFTimerSpeedButton(QWidget* parent = nullptr);
    bool AllowTimer() const { return m_allowTimer; }
    void SetAllowTimer(bool value) { m_allowTimer = value; }
    bool FocusRect() const { return m_focusRect; }
    void SetFocusRect(bool value)
    {
        m_focusRect = value;
        update();
    }
    QTimer* RepeatTimer() const { return m_timer; }

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void TimerExpired();
    QTimer* m_timer = nullptr;  // owned by the button, made on first use
    bool m_allowTimer = false;
    bool m_focusRect = false;
};

// Two repeating buttons stacked vertically.
class TFSpinButton : public QWidget {
    Q_OBJECT
public:
    explicit TFSpinButton(QWidget* parent = nullptr);

    TFTimerSpeedButton* UpButton() const { return m_up; }
    TFTimerSpeedButton* DownButton() const { return m_down; }
    QWidget* FocusControl() const { return m_focusControl; }
    void SetFocusControl(QWidget* control) { m_focusControl = control; }

    std::function<void()> OnUpClick;
    std::function<void()> OnDownClick;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    void Pressed(TFTimerSpeedButton* button);
    void LayoutButtons();
    TFTimerSpeedButton* m_up;
    TFTimerSpeedButton* m_down;
    TFTimerSpeedButton* m_focused;
    QWidget* m_focusControl = nullptr;  // not owned
};

class TFSpinEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit TFSpinEdit(QWidget* parent = nullptr);

    // The text as an integer; MinValue when the text is none.
    int Value() const;
    // Stores the value clamped to MinValue..MaxValue.
    void SetValue(int value);
    int MinValue() const { return m_minValue; }
    void SetMinValue(int value) { m_minValue = value; }
    int MaxValue() const { return m_maxValue; }
    void SetMaxValue(int value) { m_maxValue = value; }
    int Increment() const { return m_increment; }
    void SetIncrement(int value) { m_increment = value; }
    bool EditorEnabled() const { return m_editorEnabled; }
    void SetEditorEnabled(bool value) { m_editorEnabled = value; }
    TFSpinButton* Button() const { return m_button; }

    virtual bool IsValidChar(const QString& key) const;
    virtual void UpClick();
    virtual void DownClick();
    int CheckValue(int value) const;

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    TFSpinButton* m_button;  // owned by the edit
    int m_minValue = 0;
    int m_maxValue = 0;
    int m_increment = 1;
    bool m_editorEnabled = true;
};

}  // namespace pelorn
