#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

namespace pelorn {
class TFEdit;
}

namespace pelorn::payroll {

class TdmM;

// The payroll period question "Mzdové období": laPopis (the caller's
// prompt, word-wrapped), "měsíc:" feMes and "rok:" feRok, "&OK" enabled only
// for a month 1 to 12 and a year 1991 to 2019, "&Storno".
class TfmAskMzOb : public QDialog {
    Q_OBJECT
public:
    explicit TfmAskMzOb(QWidget* parent = nullptr);
    void UpdateOkButton();

    QLabel* laPopis;
    TFEdit* feMes;
    TFEdit* feRok;
    QPushButton* btOK;
    QPushButton* btCancel;
};

// Asks for a payroll period, starting from the one Section of the user's
// "Reports.Ini" remembers (today's month when none). True on OK, with the
// period entered in Mesic and Rok; Section then remembers it, or with
// StoreFollowing the month after it.
bool AskMzOb(const QString& prompt, const QString& section, bool storeFollowing, int& mesic, int& rok);
// The section of the period the creation of wages remembers for the open
// company ("AskMzObVM-" and its ID), and the one of the payroll reports.
QString AskMzObSectionVM();
inline const QString kAskMzObSectionR = QStringLiteral("AskMzObR");

// The creation of the wages of a period as the monthly wages window runs
// it: the pre-check, "Opravdu vytvořit měsíční mzdy ...?", the period, the
// run in the progress window ("&Storno" stops it, the wages created before
// stay) with an error box for each wage that failed, and the number
// created. Answers that number.
int CreateMesMzdyCommand(TdmM& module);
// The period asked, then the run: false when the period is cancelled,
// else true with the period and the number of wages created.
bool AskAndCreateMesMzdy(TdmM& module, int& rok, int& mesic, int& count);
// The run alone in the progress window: the number of wages created.
int RunCreateMesMzdy(TdmM& module, int rok, int mesic);

}  // namespace pelorn::payroll
