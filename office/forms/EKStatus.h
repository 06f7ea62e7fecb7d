#pragma once

#include <QDialog>

#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace pelorn::office {

// "Tabulkový kalkulátor": the question whether to fill the spreadsheet from
// a grid, then the progress of the fill with its stop button. "Naplnit"
// runs the callback (the fill) and closes the dialog with OK; "Zrušit"
// closes it with Cancel before the fill, and during the fill ("Přerušit")
// only records the stop, which the fill sees at its next report.
class TfmKStatus : public QDialog {
    Q_OBJECT
public:
    explicit TfmKStatus(QWidget* parent = nullptr);

    void SetCallback(std::function<void()> callback) { m_callback = std::move(callback); }
    // Adds the step to the bar; answers whether the user asked to stop
    // after the fill began (the stop flag is set then).
    bool StepProgress(bool& stop, double step);
    bool Started() const { return m_started; }
    bool StopRequested() const { return m_stop; }
    double Position() const { return m_position; }

    QLabel* lbDotaz;
    QLabel* lbPrubeh;
    QProgressBar* pbPrubeh;
    QPushButton* btNaplnit;
    QPushButton* btZrusit;

public slots:
    void reject() override;

private:
    void Fill();
    void Stop();

    std::function<void()> m_callback;
    bool m_started = false;
    bool m_stop = false;
    double m_position = 0;
};

}  // namespace pelorn::office
