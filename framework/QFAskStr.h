#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace pelorn {
class TFEdit;
}

namespace pelorn::shell {

// A one-text question: the prompt laPopis, the edit feStr, "&OK" (default)
// and "&Storno" (Esc).
class TfmAskStr : public QDialog {
    Q_OBJECT
public:
    explicit TfmAskStr(QWidget* parent = nullptr);
    QLabel* laPopis;
    TFEdit* feStr;
    QPushButton* btOK;
    QPushButton* btCancel;
};

// "Vytvořit kopii sestavy" with the prompt "Zadejte název kopie sestavy",
// the edit preset to Name. True on OK, and then Name is the edited text.
bool AskReportCopyName(QString& name);

}  // namespace pelorn::shell
