#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

namespace pelorn::company {

// "O aplikaci": the modal about box: the product's name and subtitle, its
// version and build, its maker and where the program's data lie. The e-mail
// label sends the mail to support (MailToSupport, the main window's command
// "miHotline"); without that command it is shown disabled.
class TfmAbout : public QDialog {
    Q_OBJECT
public:
    explicit TfmAbout(QWidget* parent = nullptr);
    ~TfmAbout() override;

    // Runs the mail to support; false when it is not available.
    bool MailToSupport();

    QLabel* laProdukt;
    QLabel* laVerze;
    QLabel* laVyrobce;
    QLabel* laUmisteni;
    QLabel* laEmail;
    QPushButton* btOK;
};

// Shows the about box modally and frees it.
void ShowAbout();

}  // namespace pelorn::company
