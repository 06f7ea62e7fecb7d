#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QLabel;
class QListWidget;
class QPushButton;

namespace pelorn::shell {

// The check-list question: the prompt laVyberte, the check list cklbItems,
// "&OK" (default; enabled while at least one item is ticked) and "&Storno".
class TfmVyberMzN : public QDialog {
    Q_OBJECT
public:
    explicit TfmVyberMzN(QWidget* parent = nullptr);
    // Caption and prompt; item i is ticked when UseListChecks and
    // Checks[i] != 0, or when not UseListChecks and CheckAll.
    void Setup(const QString& caption, const QString& prompt, const QStringList& items, const QList<int>& checks,
               bool useListChecks, bool checkAll);
    void UpdateOkButton();
    // The tick state of every item as 0 or 1.
    QList<int> CheckStates() const;

    QLabel* laVyberte;
    QListWidget* cklbItems;
    QPushButton* btOK;
    QPushButton* btCancel;
};

// True on OK. Checks always receives the final tick states (0/1), also after
// Storno; it is resized to the number of items.
bool AskCheckedItems(const QString& caption, const QString& prompt, const QStringList& items, QList<int>& checks,
                     bool useListChecks, bool checkAll);

}  // namespace pelorn::shell
