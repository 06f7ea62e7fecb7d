#pragma once

#include <QDate>
#include <QDialog>

#include <array>

class QLabel;
class QProgressBar;
class QPushButton;
class QRadioButton;

namespace pelorn {
class TFEdit;
}

namespace pelorn::documents {

// "Sledované období": the company's monitored period picked as a month, a
// quarter, the whole year or no limit, or typed as two dates; "&Nastavit"
// stores it and recounts every turnover under it in one unit of work.
class TfmCSledovaneObdobi : public QDialog {
    Q_OBJECT
public:
    explicit TfmCSledovaneObdobi(QWidget* parent = nullptr);

    TFEdit* feSledovaneObdobiOd;
    TFEdit* feSledovaneObdobiDo;
    std::array<QRadioButton*, 12> rbMesic{};  // rb1 .. rb12
    std::array<QRadioButton*, 4> rbQ{};       // rbQ1 .. rbQ4
    QRadioButton* rbRok;
    QRadioButton* rbNeomezene;
    QPushButton* btNastavit;
    QPushButton* btStorno;
    QLabel* laProgresBar;
    QProgressBar* pbPrepocet;

    // The edits from the stored period of the company.
    void LoadPeriodFromCompany();
    // The radio of the whole month, quarter or year From and To make (and
    // "neomezené období" without both) is turned on, every other off.
    void SyncPeriodRadios(const QDate& from, const QDate& to);
    void rbMesicClick(int month);
    void rbCtvrtletiClick(int quarter);
    void rbRokClick();
    void rbNeomezeneClick();
    void feSledovaneObdobiChange();
    // Stores the period and recounts; true when it was set (the dialog
    // then closes), false after a refusal shown in a box.
    bool btNastavitClick();
    // Today's date the radios count with (tests set it).
    QDate Today;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void SetDates(const QDate& from, const QDate& to);
    bool m_syncing = false;
};

// Shows the dialog modally over the company's stored period.
void ShowSledovaneObdobiDialog();

// Installs the documents module's windows into the others: the dialog into
// the kinds window and the page "Přepočet obratů účtů" into the company
// settings.
void InstallDocumentsForms();

}  // namespace pelorn::documents
