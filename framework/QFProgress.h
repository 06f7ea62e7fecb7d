#pragma once

#include <QDialog>
#include <QString>

#include <exception>
#include <functional>

class QLabel;
class QProgressBar;
class QPushButton;

namespace pelorn::shell {

class TfmProgress;

// One unit of long work: Counter and Max are the window's own fields passed by
// reference (the callback may read and change them), Form lets it change the
// action text, UserData is what the caller gave to Prepare. Answers true to
// go on, false to stop.
using TProgressCallback = std::function<bool(int& Counter, int& Max, TfmProgress& Form, void* UserData)>;

// Runs long work unit by unit in the GUI thread inside a small modal window
// with an action text, a bar and "&Storno".
//
// Use: construct, Prepare, exec(). exec() answers IDOK (1) when all Max units
// ran and IDCANCEL (2) otherwise: Storno, a callback answering false, or a
// callback that raised. The run starts once, from the first showing of the
// window, never again (a re-activation while the callback shows a message box
// does not start a nested run). An exception of the callback never crosses
// the event loop: the run ends, the window closes with IDCANCEL and Error()
// holds the exception for the caller, who reports it (RethrowError).
// While the run goes on the window cannot be closed; Esc and the close box
// act as Storno.
class TfmProgress : public QDialog {
    Q_OBJECT
public:
    explicit TfmProgress(QWidget* parent = nullptr);
    ~TfmProgress() override;

    // Divisor is the number of bar updates aimed at; below 1 it counts as 1
    // (a zero would divide by zero). Step := max(Max div Divisor, 1).
    void Prepare(const QString& caption, const QString& actionText, int max, TProgressCallback callback, void* userData,
                 int divisor);

    void SetActionText(const QString& text);
    QString ActionText() const;

    int Counter() const { return m_counter; }
    int Max() const { return m_max; }
    int Step() const { return m_step; }
    bool Cancelled() const { return m_cancelled; }
    bool CanClose() const { return m_canClose; }
    // The bar's position (moved every Step units) and its maximum (the
    // prepared Max, also when the callback raises Max while running).
    int BarPosition() const;
    int BarMaximum() const;

    QPushButton* StornoButton() const { return m_btStorno; }

    // The exception the callback raised, or none.
    std::exception_ptr Error() const { return m_error; }
    // Raises the callback's exception again, when there was one.
    void RethrowError() const;

    // Storno: the running loop ends before the next unit; the window itself
    // closes only after the run has ended.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void Run();

    QLabel* m_laPopisAkce;
    QProgressBar* m_progressBar;
    QPushButton* m_btStorno;
    TProgressCallback m_callback;
    void* m_userData = nullptr;  // not owned
    int m_max = 0;
    int m_step = 1;
    int m_counter = 0;
    bool m_cancelled = false;
    bool m_canClose = false;
    bool m_started = false;
    std::exception_ptr m_error;
};

}  // namespace pelorn::shell
