#pragma once

#include "framework/QFAbsPruv.h"
#include "payroll/data/QMZakPoj.h"

#include <QDate>
#include <QPointer>

#include <functional>
#include <memory>
#include <set>
#include <utility>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace pelorn {
class TFDBEdit;
class TFDBRadioGroup;
class TFEdit;
}  // namespace pelorn
namespace pelorn::reports {
class TReportRec;
}

namespace pelorn::payroll {

// "Zpracování výpočtu zákonného pojištění": the employer's statutory
// insurance of a past period in two pages. "Obdobi" takes the period (the
// previous calendar quarter proposed) and the rate, the rounding order and
// the rounding way, edited in place in the payroll parameters; "Vyber"
// shows the base, the rate, the premium and the minimum and offers the
// print ("Tisk") and the payable ("Přenos do PZ"); Finish stores the
// period's end in LastZakPoj. A period already handed over asks before
// another payable. The computation, the print table and the payable are the
// payroll data's (QMZakPoj.h).
class TfmMZakPoj : public shell::TfmAbsMdiPruv {
    Q_OBJECT
public:
    explicit TfmMZakPoj(QWidget* parent = nullptr);
    ~TfmMZakPoj() override;

    // "Obdobi" with the previous quarter of Today.
    void StartWizard() override;
    bool NextPage() override;
    void ShowCurrentPage() override;
    // Next on "Obdobi" only with two valid dates; Cancel only there; Back
    // only on "Vyber".
    void UpdateButtons() override;

    // "Tisk": the print table made anew and the report previewed; a failure
    // of the table is shown and no report is.
    void Button1Click();
    // "Přenos do PZ": the receivables and payables window, then the payable.
    void Button2Click();

    // The day the period is proposed from and the payable is issued on
    // (the system date unless a test sets it).
    static void SetToday(std::function<QDate()> today);

    const TZakPojVypocet& Result() const { return m_result; }

    QStackedWidget* nbPages;
    QWidget *Obdobi, *Vyber;
    TFEdit *feDatumOd, *feDatumDo;
    TFDBEdit* edSazba;
    TFDBRadioGroup *rgZaokrouhleni, *rgZpusob;
    TFEdit *feZaklad, *feSazbaPoj, *fePojistne, *feMinPojistne;
    QPushButton *Button1, *Button2;

protected:
    void InitAccessEntity() override;
    void FormDestroy() override;

private:
    bool Compute();
    void Finish();
    QDate Today() const;

    TZakPojVypocet m_result;
    // The periods this window made a payable of.
    std::set<std::pair<QDate, QDate>> m_transferred;
    // The report of the last print, kept while its preview shows it.
    std::unique_ptr<reports::TReportRec> m_report;
};

// The one wizard; empty while it is closed.
extern QPointer<TfmMZakPoj> fmMZakPoj;

// Creates the wizard when missing and shows it (started at "Obdobi" when
// made); true when it existed. Nothing without an open company.
bool ShowMZakPojForm();

}  // namespace pelorn::payroll
