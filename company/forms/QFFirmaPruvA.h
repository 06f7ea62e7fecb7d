#pragma once

#include "framework/QFAbsPruv.h"

#include <QPointer>
#include <QString>
#include <QStringList>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QProgressBar;
class QRadioButton;
class QStackedWidget;

namespace pelorn::company {

// "Zavedení %s": the new-company wizard. Page 0 chooses the kind of
// bookkeeping, page 1 the designation, the name, the data folder, whether
// the data are shared (network) and the opening date of the books, page 2
// the source of the data (the new-company image of the kind and year, the
// example of the kind, or another company with an optional list of its
// tables), page 3 sums up and creates the company with a progress bar whose
// "&Storno" stops the work (the folders the creation made are removed).
//
// The folder is one plain folder name (no separator, not "." or "..", not
// empty); a taken designation is replaced by a unique one and shown. Right
// 100 of the companies manager (110) is checked when the wizard starts and
// again before the company is created.
class TfmFirmaPruvA : public shell::TfmAbsPruv {
    Q_OBJECT
public:
    explicit TfmFirmaPruvA(QWidget* parent = nullptr);
    ~TfmFirmaPruvA() override;

    void NextPage() override;
    void CancelWizard() override;
    void ShowPage() override;
    void UpdateWizardButtons() override;
    void StartWizard() override;

    // The kind chosen on page 0 ("J", "C", "P", "N", "R", "V", "H").
    QString Kind() const;
    void SetKind(const QString& kind);
    // The ID of the company created; -1 until one is.
    int CreatedId() const { return m_createdId; }
    // True while the company's data are being created.
    bool IsRunning() const { return m_running; }
    // Asks the running creation to stop at its next step.
    void RequestStop() { m_stopRequested = true; }
    // Checks the fields of the page; false with the Czech reason.
    bool ValidatePage(int page, QString& reason);
    // The folder proposed for a designation: its letters and digits without
    // accents in upper case (at most 20), "FIRMA" when none is left.
    static QString ProposeFolder(const QString& oznaceni);

    QButtonGroup* rgKind;
    QLineEdit* leOznaceni;
    QLineEdit* leNazev;
    QLineEdit* leAdresar;
    QCheckBox* cbSitovaData;
    QCheckBox* cbPlatceDPH;
    QDateEdit* deOtevreni;
    QRadioButton* rbNova;
    QRadioButton* rbPriklad;
    QRadioButton* rbJina;
    QComboBox* cbZdroj;
    QLineEdit* leTabulky;
    QLabel* lbSouhrn;
    QLabel* lbPrubeh;
    QProgressBar* pbPrubeh;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Creates the company; true when it was created (then offered to open).
    bool CreateFirma();
    bool Progress(int step, int subStep, const QString& tableName, int total);
    void UpdateCaptionForKind();
    void UpdateSummary();
    // The VAT payer box and the opening date follow the chosen kind (the
    // latest year with starting data) until the user changes the date.
    void SetIdentityDefaults();

    QStackedWidget* m_pages = nullptr;
    bool m_folderEdited = false;
    bool m_dateEdited = false;
    bool m_settingDefaults = false;
    QString m_defaultsKind;  // the kind the page's defaults were set for
    bool m_running = false;
    bool m_stopRequested = false;
    int m_createdId = -1;
};

// The one wizard while it runs.
extern QPointer<TfmFirmaPruvA> fmFirmaPruvA;

// Runs the new-company wizard modally and frees it afterwards (also on an
// error). The ID of the company created, or -1 (cancelled, refused, failed).
int ShowNewFirmaWizard();

}  // namespace pelorn::company
