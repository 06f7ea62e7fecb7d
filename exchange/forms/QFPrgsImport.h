#pragma once

#include "framework/QFAbs.h"

#include <QString>

#include <functional>

class QGroupBox;
class QLabel;
class QListWidget;
class QProgressBar;
class QPushButton;

namespace pelorn::data {
class TConversionRun;
}

namespace pelorn::exchange::forms {

// The progress window "Import " of one company's conversion from older
// data: the modules of the run listed in bold as they start ("Seznamy ...")
// and checked as they end, the table under way with its counter and bar,
// the record counter and bar, "&OK" and "&Storno". The run stays in the
// GUI thread: it starts once, from the event loop after the window was first
// shown, and every progress call processes pending events. Storno only
// marks the request; the next progress call asks the cancel question of the
// conversion (Yes: stop everything, No: stop this company, Storno: go on).
class TfmPrgsImport : public shell::TfmAbs {
    Q_OBJECT
public:
    explicit TfmPrgsImport(QWidget* parent = nullptr);
    ~TfmPrgsImport() override;

    // The run whose callbacks the window becomes (table, record, module) and
    // the work that drives it (one company's transfer: answers whether the
    // company was converted); CloseWhenDone closes the window after a
    // successful run. OK is disabled, Storno enabled.
    void Setup(data::TConversionRun& run, std::function<bool()> work, bool closeWhenDone);
    // Shows the window modally until it closes; the run starts once it is
    // visible.
    void ShowModal();
    // Runs the work (the posted start calls it once; a nested or second
    // start is refused).
    void StartImport();

    bool ImportTableProgress(int current, int total, const QString& text);
    bool ImportRecordProgress(int current, int total, const QString& text);
    void BeginModule(int index, const QString& caption);
    void EndModule(int index);

    void btStornoClick();
    void btOKClick();

    bool Running() const { return m_running; }
    bool Finished() const { return m_finished; }
    bool Converted() const { return m_converted; }
    // The module lines as shown, a bold one between "<b>" and "</b>", each
    // with "[x] " when checked.
    QStringList ModuleLines() const;

    QGroupBox* gbModuly;
    QListWidget* clbModuly;
    QLabel* laTable;
    QLabel* laTabNo;
    QLabel* laRecNo;
    QProgressBar* pbTabNo;
    QProgressBar* pbRecNo;
    QPushButton* btOK;
    QPushButton* btStorno;

protected:
    QString GetIniSection() override { return QStringLiteral("PrgsImport"); }
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool CanCloseByEscape() override { return !m_running; }

private:
    // Whether the run goes on: a pending Storno asks the cancel question.
    bool GoesOn();
    // Fits a counter to the text "<total>/<total>".
    static void FitCounter(QLabel* counter, int total);

    data::TConversionRun* m_run = nullptr;  // not owned
    std::function<bool()> m_work;
    bool m_closeWhenDone = false;
    bool m_started = false;
    bool m_running = false;
    bool m_finished = false;
    bool m_converted = false;
    bool m_cancelRequested = false;
    bool m_cancelled = false;
    int m_tableTotal = 0;
};

}  // namespace pelorn::exchange::forms
