#pragma once

#include <QDialog>
#include <QString>

#include <cstdint>

class QLabel;
class QPushButton;
class QTimer;

namespace pelorn::shell {

// Warns that a record has stayed in edit without a change for too long (an
// edited record blocks other users) and counts down to the automatic
// cancellation of the changes.
//
// Results: "&Pokračovat" IDIGNORE (5): go on editing (also Esc; the only
// default button, so Enter never discards the user's changes); "&Uložit"
// IDYES (6): post the record; "&Zrušit" IDCANCEL (2): cancel the changes,
// also when the countdown runs out (IsTimedOut then tells the caller that
// the program cancelled them).
class TfmAbortEdit : public QDialog {
    Q_OBJECT
public:
    // Beeps and starts the one-second timer. IdleSeconds (the main window's
    // "TiToEd") goes into the information text.
    explicit TfmAbortEdit(int idleSeconds = 60, QWidget* parent = nullptr);
    ~TfmAbortEdit() override;

    // Countdown (the main window's "TiToAb"), the caption taken from the
    // data window and the dialog placed at its client origin. Call after
    // creation and before exec().
    void Setup(int countdown, QWidget* dataWindow);
    bool IsTimedOut() const { return m_elapsed >= m_countdown; }
    // One second of the countdown (the timer calls it).
    void TimerTick();

    int Countdown() const { return m_countdown; }
    int Elapsed() const { return m_elapsed; }

    QLabel* laInfo;
    QLabel* laTimeout;
    QLabel* laSec;
    QPushButton* btDaleEditovat;
    QPushButton* btUlozit;
    QPushButton* btZrusit;

    void reject() override;

private:
    QTimer* m_timer;
    std::uint16_t m_countdown = 60;
    std::uint16_t m_elapsed = 0;
};

}  // namespace pelorn::shell
