#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace pelorn {
class TFSpinEdit;
}

namespace pelorn::shell {

// The logged-on user's "Reports.Ini" (data::ReportsIniFileName) that keeps
// the answers of the report questions (section "fmAskInteger", key
// "seNumber"); settable for tests.
QString ReportsIniFileName();
void SetReportsIniFileName(const QString& fileName);

// The integer question: laAsk (two lines), the spin edit seNumber, "&OK"
// (default) and "&Storno" (Esc). It starts with the number remembered in
// Reports.Ini and writes the spin edit's text back there when destroyed,
// also after Storno.
class TfmAskInteger : public QDialog {
    Q_OBJECT
public:
    explicit TfmAskInteger(QWidget* parent = nullptr);
    ~TfmAskInteger() override;
    // Limits, then the remembered value (taken before and after the limits).
    void SetLimits(int min, int max);

    QLabel* laAsk;
    TFSpinEdit* seNumber;
    QPushButton* btOK;
    QPushButton* btStorno;
};

// True on OK; Value is always set to the spin edit's value. Left and Top
// place the window unless -1.
bool AskInteger(int& value, int min, int max, const QString& caption, const QString& question, int left = -1,
                int top = -1);

}  // namespace pelorn::shell
