#pragma once

#include "framework/QFAbsPruv.h"

#include <QDate>
#include <QPointer>
#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace pelorn::assets {

// "Průvodce zaúčtováním majetku": three pages that post the events of the
// fixed assets of a period into internal documents (TdmJ::
// PostAssetsToJournal), or, in the transfer mode ("Průvodce přenosem do
// pohledávek a závazků"), turn the leasing instalments of the period into
// payables (TdmJ::TransferLeasingToPZ). Page 1 asks for the period (and the
// lead days of the due dates), page 2 runs the job and offers its protocol.
//
// The job runs in the GUI thread; the window stays painted because the run
// processes pending events after each source row, and it refuses to close
// until the job is over. The window only asks and shows: the settings check
// and the runs are the data module's.
class TfmJZauctPruv : public shell::TfmAbsMdiPruv {
    Q_OBJECT
public:
    // Transfer: false posts the assets into the journal, true transfers the
    // instalments into payables.
    explicit TfmJZauctPruv(bool transfer, QWidget* parent = nullptr);
    ~TfmJZauctPruv() override;

    bool IsTransfer() const { return m_transfer; }
    // Switches the mode (caption, panels, access entity 8040 or 8050);
    // refused with the access message, the mode kept, when the user holds
    // no rights on the new mode's entity.
    bool SetTransfer(bool transfer);

    // Page 0 with the mode's caption and panels, the lead days 5 in the
    // transfer mode; nothing without an open company.
    void StartWizard() override;
    // Page 1 needs the settings check first; page 2 finishes the wizard.
    bool NextPage() override;
    bool PriorPage() override;
    void ShowCurrentPage() override;
    // The buttons of the page entered; entering page 2 runs the job.
    void UpdateButtons() override;

    // The check of the module's parameters before page 1 is left: the
    // message list of the data module's reason; true when it passes.
    bool CheckSettings();
    // False while the job runs: the window then refuses to close.
    bool MayClose() const { return m_mayClose; }
    // The lines of the last job's protocol.
    const QStringList& Protocol() const { return m_protocol; }
    // The date a blank date edit is proposed from: the first and the last
    // day of the month before Today.
    static QDate DefaultDatumOd(const QDate& today);
    static QDate DefaultDatumDo(const QDate& today);

    // A date edit left: blank stays blank, other text is completed against
    // today and written back; an entry that is no date is refused with the
    // conversion's message.
    void DateEditExit(QLineEdit* edit);
    void btSestavyKontrolClick();
    void btParClick();
    void btProtokolClick();
    void btOpenIDClick();
    void btOpenPZClick();

    // Called after each source row of the job (the window's events are
    // processed first); tests look at the window there.
    static void SetAfterRowHook(std::function<void(TfmJZauctPruv&)> hook);

    QStackedWidget* nbPages;
    QWidget *Strana1, *Strana2, *Strana3;
    // The panels of the two modes on each page.
    QWidget *paZauct1, *paPrenos1, *paZauct2, *paPrenos2, *paZauct3, *paPrenos3;
    QLabel* laObdobi;
    QLineEdit* fedDatumOd;
    QLineEdit* fedDatumDo;
    QLineEdit* fePredstihPZ;
    QPushButton *btSestavyKontrol, *btSestavyKontrolLeas, *btPar, *btParPZ;
    // Page 2 of each mode: progress, result, error and closing texts.
    QLabel *laProbiha, *laVysledek, *laChyba, *laDokoncit;
    QLabel *laProbihaPZ, *laVysledekPZ, *laChybaPZ, *laDokoncitPZ;
    QPushButton *btProtokol, *btOpenID, *btProtokolPZ, *btOpenPZ;

protected:
    void InitAccessEntity() override;
    void FormDestroy() override;
    void closeEvent(QCloseEvent* event) override;

private:
    enum class TJobEnd { Done, Back, Failed };
    TJobEnd RunJob();
    void ShowModePanels();
    QDate Today() const;

    bool m_transfer;
    bool m_mayClose = true;
    bool m_inDateExit = false;
    // The page shown before the current one; -1 after a start.
    int m_lastShown = -1;
    QStringList m_protocol;
};

// The one wizard; empty while it is closed.
extern QPointer<TfmJZauctPruv> fmJZauctPruv;

// Brings the wizard to front or creates it, under the wait cursor, sets
// the mode and starts it again at page 0 (a wizard whose job runs is only
// brought to front). True when the window existed.
bool ShowJZauctPruvForm(bool transfer);
// The main menu's two commands.
bool ShowJZauctovaniForm();
bool ShowJPrenosPZForm();

}  // namespace pelorn::assets
