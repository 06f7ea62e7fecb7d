#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

class QDateEdit;
class QPushButton;

namespace pelorn::shell {

// The period question: "O&bdobí od" and "&do" with date pickers, "&OK"
// (default) and "&Storno" (Esc).
class TfmAskObdobi : public QDialog {
    Q_OBJECT
public:
    explicit TfmAskObdobi(QWidget* parent = nullptr);
    QDateEdit* dtpOd;
    QDateEdit* dtpDo;
    QPushButton* btOK;
    QPushButton* btCancel;
};

// Asks for a period. True on OK, and then both dates are taken from the
// pickers; false leaves them unchanged.
bool AskPeriod(QDate& dateFrom, QDate& dateTo, const QString& caption);

}  // namespace pelorn::shell
