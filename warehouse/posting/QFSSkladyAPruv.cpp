/*
 * Walks the user through posting a period's stock movements by method A: choose the period, check
 * the movements, set the parameters, run. PageIndex counts five states from 0 to 4, and states 1
 * and 2 share one page, before and after the check. NextPage and PriorPage change the state, then
 * call ShowCurrentStatePage, UpdateButtons and AfterPageChange in that order; entering state 4
 * starts RunPosting. The checking and posting themselves belong to m_posting, whose outcomes are
 * kept in m_check and m_result for the texts shown here. The open window is held in s_instance.
 */
#include "warehouse/posting/QFSSkladyAPruv.h"
#include "platform/dataset/DataSetTypes.h"

#include "foundation/FMsgBoxes.h"
#include "data/QDbFirma.h"
#include "ledger/data/DataModLRozvrh.h"
#include "reports/data/QRepHelpers.h"
#include "framework/QFormServices.h"
#include "warehouse/registers/QSStockReports.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextEdit>
#include <QVBoxLayout>

namespace pelorn::warehouse {

using namespace Qt::Literals::StringLiterals;

namespace {

QPointer<TfmSSkladyAPruv> s_instance;

const char* const kMonths[] = {"leden",    "únor",  "březen", "duben", "květen",   "červen",
                               "červenec", "srpen", "září",   "říjen", "listopad", "prosinec"};

// The lowest date, 1.1.1900, stands for no date: Qt shows the special text, a blank, in its place.
// SetDate and DateOf translate between that and a null QDate, so code that needs the value goes
// through them and tests isValid.
QDateEdit* DateEdit(QWidget* parent, bool readOnly = false)
{
    auto* e = new QDateEdit(parent);
    e->setDisplayFormat(u"dd.MM.yyyy"_s);
    e->setCalendarPopup(!readOnly);
    e->setReadOnly(readOnly);
    e->setSpecialValueText(u" "_s);
    e->setMinimumDate(QDate(1900, 1, 1));
    return e;
}

void SetDate(QDateEdit* e, const QDate& date) { e->setDate(date.isValid() ? date : e->minimumDate()); }

QDate DateOf(const QDateEdit* e) { return e->date() == e->minimumDate() ? QDate() : e->date(); }

}  // namespace

TfmSSkladyAPruv* TfmSSkladyAPruv::Instance() { return s_instance.data(); }

TfmSSkladyAPruv::TfmSSkladyAPruv(invoicing::TdmS& warehouse, documents::TdmC& documents, QWidget* parent)
    : TfmAbsMdiPruv(parent), m_posting(warehouse, documents)
{
    setObjectName(u"fmSSkladyAPruv"_s);
    setWindowTitle(u"Průvodce zaúčtováním skladu metodou A"_s);
    s_instance = this;
    LastPage = 4;
    auto* main = new QVBoxLayout(paMain);
    nbPages = new QStackedWidget(paMain);
    main->addWidget(nbPages);
    ProgressBar1 = new QProgressBar(paMain);
    ProgressBar2 = new QProgressBar(paMain);
    ProgressBar2->setMaximum(5);
    main->addWidget(ProgressBar1);
    main->addWidget(ProgressBar2);

    // The period.
    paObdobi = new QWidget(nbPages);
    {
        auto* l = new QGridLayout(paObdobi);
        l->addWidget(new QLabel(u"Průvodce zaúčtováním skladu metodou A Do zpracování budou \npřevzaty záznamy z "
                                u"pohybů, spadající do zadaného období."_s,
                                paObdobi),
                     0, 0, 1, 6);
        l->addWidget(new QLabel(u"měsíc"_s, paObdobi), 1, 0);
        for (int m = 0; m < 12; ++m) {
            rbMesic[m] = new QRadioButton(QString::fromUtf8(kMonths[m]), paObdobi);
            // Without this Qt would keep one button of the group checked; here all twelve must be
            // able to go out when the dates are not one whole month. A click on the checked button
            // does switch it off, and SyncMonthButtons sets it again.
            rbMesic[m]->setAutoExclusive(false);
            l->addWidget(rbMesic[m], 2 + m % 6, 1 + m / 6);
            connect(rbMesic[m], &QRadioButton::clicked, this, [this, m] { rbMesicClick(m + 1); });
        }
        l->addWidget(new QLabel(u"&Období pro zaúčtování skladu"_s, paObdobi), 8, 0);
        feDatumOd = DateEdit(paObdobi);
        feDatumDo = DateEdit(paObdobi);
        l->addWidget(feDatumOd, 8, 1);
        l->addWidget(new QLabel(u"-"_s, paObdobi), 8, 2);
        l->addWidget(feDatumDo, 8, 3);
        l->addWidget(new QLabel(u"Poslední zaúčtované období"_s, paObdobi), 9, 0);
        feDatumOldOd = DateEdit(paObdobi, true);
        feDatumOldDo = DateEdit(paObdobi, true);
        l->addWidget(feDatumOldOd, 9, 1);
        l->addWidget(new QLabel(u"-"_s, paObdobi), 9, 2);
        l->addWidget(feDatumOldDo, 9, 3);
        for (QDateEdit* e : {feDatumOd, feDatumDo})
            connect(e, &QDateEdit::dateChanged, this, [this] {
                SyncMonthButtons();
                AfterPageChange();
            });
    }
    nbPages->addWidget(paObdobi);

    // The check.
    paKontroly = new QWidget(nbPages);
    {
        auto* l = new QGridLayout(paKontroly);
        l->addWidget(new QLabel(u"Kontrola prověří možné chyby a nesrovnalosti v záznamech Pohybů. "_s, paKontroly), 0,
                     0, 1, 5);
        l->addWidget(new QLabel(u"Kontrolovaná agenda"_s, paKontroly), 1, 0);
        l->addWidget(new QLabel(u"chyby"_s, paKontroly), 1, 2);
        l->addWidget(new QLabel(u"varování"_s, paKontroly), 1, 3);
        l->addWidget(new QLabel(u"záznamů"_s, paKontroly), 1, 4);
        laPohyby = new QLabel(u"Seznam pohybů"_s, paKontroly);
        imZauct = new QLabel(u"✓"_s, paKontroly);
        laErrZauct = new QLabel(u"..."_s, paKontroly);
        laWarnZauct = new QLabel(u"..."_s, paKontroly);
        laCntZauct = new QLabel(u"..."_s, paKontroly);
        l->addWidget(laPohyby, 2, 0);
        l->addWidget(imZauct, 2, 1);
        l->addWidget(laErrZauct, 2, 2);
        l->addWidget(laWarnZauct, 2, 3);
        l->addWidget(laCntZauct, 2, 4);
        ckSkipChk = new QCheckBox(u"&vynechat kontrolu"_s, paKontroly);
        l->addWidget(ckSkipChk, 3, 0, 1, 2);
        laInfoWasErr = new QLabel(paKontroly);
        laInfoWasErr->setToolTip(u"Kontrolují se jen záznamy zahrnuté do zpracování."_s);
        l->addWidget(laInfoWasErr, 4, 0, 1, 4);
        btKontrolaReport = new QPushButton(u"Z&obrazit"_s, paKontroly);
        btKontrolaReport->setToolTip(u"Zobrazit seznam chyb a varování"_s);
        l->addWidget(btKontrolaReport, 4, 4);
        connect(btKontrolaReport, &QPushButton::clicked, this, [this] { btKontrolaReportClick(); });
    }
    nbPages->addWidget(paKontroly);

    // The posting parameters.
    paForms = new QWidget(nbPages);
    {
        auto* l = new QGridLayout(paForms);
        l->addWidget(new QLabel(u"Nastavení parametrů pro zaúčtování skladu metodou A"_s, paForms), 0, 0, 1, 3);
        ckPoDokladech = new QCheckBox(u"Zaúčtovat po dokladech"_s, paForms);
        ckPoSkladech = new QCheckBox(u"Zaúčtovat sklady samostatně"_s, paForms);
        l->addWidget(ckPoDokladech, 1, 0, 1, 3);
        l->addWidget(ckPoSkladech, 2, 0, 1, 3);
        l->addWidget(new QLabel(u"Řada dokladů pro účtování za období"_s, paForms), 3, 0);
        edRadaObdobi = new QLineEdit(paForms);
        edRadaObdobi->setMaxLength(5);
        l->addWidget(edRadaObdobi, 3, 1);
        l->addWidget(new QLabel(u"Řada dokladů pro účtování po dokladech"_s, paForms), 4, 0);
        edRadaDoklady = new QLineEdit(paForms);
        edRadaDoklady->setMaxLength(5);
        l->addWidget(edRadaDoklady, 4, 1);
        ckUzavrit = new QCheckBox(u"Nastavit uzavřené období skladu"_s, paForms);
        ckUzavrit->setChecked(true);
        l->addWidget(ckUzavrit, 5, 0);
        l->addWidget(new QLabel(u"do"_s, paForms), 5, 1);
        edUzavritDo = DateEdit(paForms, true);
        l->addWidget(edUzavritDo, 5, 2);
        connect(ckPoDokladech, &QCheckBox::toggled, this, [this] { ckPoDokladechClick(); });
    }
    nbPages->addWidget(paForms);

    // The run.
    paDokonceni = new QWidget(nbPages);
    {
        auto* l = new QVBoxLayout(paDokonceni);
        btnShowUct = new QPushButton(u"Náhled zaúčtování"_s, paDokonceni);
        btnShowUct->setToolTip(u"Zobrazí opis zaúčtování"_s);
        reinfo = new QTextEdit(paDokonceni);
        reinfo->setReadOnly(true);
        l->addWidget(reinfo);
        l->addWidget(btnShowUct);
        connect(btnShowUct, &QPushButton::clicked, this, [this] { btnShowUctClick(); });
    }
    nbPages->addWidget(paDokonceni);

    resize(640, 420);
    StartWizard();
    // StartWizard set the dates with m_syncing on, which held the month buttons back, so the
    // previous month's button is checked only here.
    SyncMonthButtons();
}

TfmSSkladyAPruv::~TfmSSkladyAPruv()
{
    if (s_instance == this)
        s_instance = nullptr;
}

// The pointer is cleared when the form is torn down, not only in the destructor, so a window on
// its way out is not handed out again by Instance. The comparison leaves the pointer to another
// window untouched.
void TfmSSkladyAPruv::FormDestroy()
{
    TfmAbsMdiPruv::FormDestroy();
    if (s_instance == this)
        s_instance = nullptr;
}

// Fills the first page and the parameters with defaults. On 31 March 2024 addMonths gives 29
// February, so the period offered is 1.2.2024 to 29.2.2024.
void TfmSSkladyAPruv::StartWizard()
{
    PageIndex = 0;
    // The previous month.
    const QDate previous = QDate::currentDate().addMonths(-1);
    m_syncing = true;
    SetDate(feDatumOd, QDate(previous.year(), previous.month(), 1));
    SetDate(feDatumDo, QDate(previous.year(), previous.month(), previous.daysInMonth()));
    m_syncing = false;
    // If the stored parameters cannot be read, p keeps its default values and the wizard still
    // opens.
    TStockPostingA::TParams p;
    try {
        p = m_posting.ReadParams();
    } catch (const std::exception&) {
    }
    SetDate(feDatumOldOd, p.DatumOdZauctA);
    SetDate(feDatumOldDo, p.DatumDoZauctA);
    ckPoDokladech->setChecked(p.UctovatPoDokl);
    // Called directly because toggled is emitted only on a change: an unchecked box set to
    // unchecked again would leave both series edits enabled.
    ckPoDokladechClick();
    edRadaObdobi->setText(p.DoklRadaUctObd);
    edRadaDoklady->setText(p.DoklRadaUctDokl);
    ckPoSkladech->setChecked(true);
    ShowCurrentStatePage();
    UpdateButtons();
    AfterPageChange();
}

// The year is taken from the start date when there is one, otherwise from today. With 15.6.2024 in
// feDatumOd, a click on únor gives 1.2.2024 to 29.2.2024. m_syncing covers the moment when only
// one of the two dates has changed; the buttons are matched once at the end.
void TfmSSkladyAPruv::rbMesicClick(int month)
{
    if (m_syncing)
        return;
    m_syncing = true;
    const int year = DateOf(feDatumOd).isValid() ? DateOf(feDatumOd).year() : QDate::currentDate().year();
    const QDate first(year, month, 1);
    SetDate(feDatumOd, first);
    SetDate(feDatumDo, QDate(year, month, first.daysInMonth()));
    m_syncing = false;
    SyncMonthButtons();
    AfterPageChange();
}

// Derives the buttons from the dates, so typed and clicked periods look alike. 1.4.2024 to
// 30.4.2024 checks duben; 1.4.2024 to 29.4.2024, or a period over two months, checks none.
void TfmSSkladyAPruv::SyncMonthButtons()
{
    if (m_syncing)
        return;
    m_syncing = true;
    const QDate od = DateOf(feDatumOd), doDne = DateOf(feDatumDo);
    const bool wholeMonth = od.isValid() && doDne.isValid() && od.day() == 1 && od.year() == doDne.year() &&
                            od.month() == doDne.month() && doDne.day() == doDne.daysInMonth();
    for (int m = 0; m < 12; ++m)
        rbMesic[m]->setChecked(wholeMonth && od.month() == m + 1);
    m_syncing = false;
}

void TfmSSkladyAPruv::ckPoDokladechClick()
{
    const bool byDocuments = ckPoDokladech->isChecked();
    edRadaObdobi->setEnabled(!byDocuments);
    edRadaDoklady->setEnabled(byDocuments);
}

// State 2 shows the same page as state 1, so the counts written by RunMovementChecks stay in view.
void TfmSSkladyAPruv::ShowCurrentStatePage()
{
    QWidget* pages[] = {paObdobi, paKontroly, paKontroly, paForms, paDokonceni};
    nbPages->setCurrentWidget(pages[std::clamp(PageIndex, 0, 4)]);
}

// Only the first state depends on the dates; in the others UpdateButtons or the running step
// decides about bibDalsi. A single day, with both dates equal, is accepted.
void TfmSSkladyAPruv::AfterPageChange()
{
    if (PageIndex == 0) {
        const QDate od = DateOf(feDatumOd), doDne = DateOf(feDatumDo);
        bibDalsi->setEnabled(od.isValid() && doDne.isValid() && doDne >= od);
    }
}

// Sets the buttons for the state just entered, so PageIndex must be changed first. State 1 also
// wipes the counts of an earlier check, since the user can come back and choose another period.
void TfmSSkladyAPruv::UpdateButtons()
{
    bibDalsi->setText(PageIndex == 4 ? u"&Dokončit"_s : u"&Další >>"_s);
    bibStorno->setVisible(PageIndex <= 2);
    switch (PageIndex) {
        case 0:
            bibDalsi->setDefault(false);
            bibZpet->setVisible(false);
            ProgressBar1->setVisible(false);
            ProgressBar2->setVisible(false);
            break;
        case 1: {
            bibDalsi->setDefault(true);
            bibDalsi->setEnabled(true);
            ckSkipChk->setVisible(true);
            QFont f = laPohyby->font();
            f.setBold(false);
            laPohyby->setFont(f);
            for (QLabel* l : {laErrZauct, laWarnZauct, laCntZauct})
                l->setText(u"..."_s);
            for (QWidget* w : {static_cast<QWidget*>(imZauct), static_cast<QWidget*>(laInfoWasErr),
                               static_cast<QWidget*>(ProgressBar1), static_cast<QWidget*>(ProgressBar2),
                               static_cast<QWidget*>(btKontrolaReport)})
                w->setVisible(false);
            ErrorsFound = false;
            bibZpet->setVisible(true);
            bibZpet->setEnabled(true);
            break;
        }
        case 2:
            (ErrorsFound ? bibStorno : bibDalsi)->setDefault(true);
            bibZpet->setVisible(true);
            bibZpet->setEnabled(true);
            bibDalsi->setEnabled(!ErrorsFound);
            break;
        case 3:
            ProgressBar1->setVisible(false);
            ProgressBar2->setVisible(false);
            bibZpet->setVisible(true);
            bibZpet->setEnabled(true);
            bibDalsi->setEnabled(true);
            bibDalsi->setDefault(true);
            SetDate(edUzavritDo, DateOf(feDatumDo));
            break;
        case 4:
            ProgressBar1->setVisible(true);
            ProgressBar2->setVisible(true);
            bibDalsi->setDefault(false);
            // There is no way back during the run or after a posting that succeeded; RunPosting
            // enables the button again when it fails, so that the parameters can be corrected.
            bibZpet->setEnabled(false);
            reinfo->clear();
            break;
        default:
            break;
    }
}

// Does the work of the state being left, then moves on and refreshes the page. It returns false
// when the user declines the period warnings and when the wizard is closed from the last state.
// The result of the posting does not change the return value.
bool TfmSSkladyAPruv::NextPage()
{
    switch (PageIndex) {
        case 0: {
            // A period posted before, or one in the closed stock period, is
            // confirmed first.
            QStringList warnings;
            try {
                warnings = m_posting.PeriodWarnings(DateOf(feDatumOd), DateOf(feDatumDo));
            } catch (const std::exception&) {
            }
            if (!warnings.isEmpty() &&
                MsgBoxQuestion(windowTitle(), warnings.join(u'\n') + u"\n\nChcete pokračovat?"_s) != IDYES)
                return false;
            PageIndex = 1;
            break;
        }
        case 1:
            if (ckSkipChk->isChecked()) {
                PageIndex = 3;
            } else {
                ErrorsFound = false;
                // The check runs while PageIndex is still 1. UpdateButtons for state 2 then reads
                // ErrorsFound, so the flag must be set before it is called.
                ErrorsFound = !RunMovementChecks();
                PageIndex = 2;
            }
            break;
        case 2:
        case 3:
            ++PageIndex;
            break;
        default:
            CloseWizard(true);
            return false;
    }
    ShowCurrentStatePage();
    UpdateButtons();
    AfterPageChange();
    if (PageIndex == 4)
        RunPosting();
    return true;
}

// From the last state it goes back one step to the parameters; from 1, 2 or 3 it returns to the
// period, so a changed period passes through the check state again.
bool TfmSSkladyAPruv::PriorPage()
{
    if (PageIndex == 0)
        return false;
    PageIndex = PageIndex == 4 ? 3 : 0;
    ShowCurrentStatePage();
    UpdateButtons();
    AfterPageChange();
    return true;
}

// Returns what RunChecks answered, which NextPage turns into ErrorsFound. A protocol that cannot
// be saved is reported but does not alter that answer.
bool TfmSSkladyAPruv::RunMovementChecks()
{
    ProgressBar1->setVisible(true);
    ckSkipChk->setVisible(false);
    // The progress callback lets Qt process events, so clicks arrive during the check; with both
    // buttons off they cannot change the state in the middle of it.
    bibDalsi->setEnabled(false);
    bibZpet->setEnabled(false);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QFont bold = laPohyby->font();
    bold.setBold(true);
    laPohyby->setFont(bold);
    // The messages go to the work database the reports read (on a server
    // the temporary tables of the company's own connection).
    const bool ok = m_posting.RunChecks(DateOf(feDatumOd), DateOf(feDatumDo), m_check, &reports::ReportWorkDatabase(),
                                        [this](int, int position, int total) {
                                            // A maximum of 0 would turn the bar into Qt's busy
                                            // indicator, so a total of 0 is raised to 1.
                                            ProgressBar1->setMaximum(std::max(1, total));
                                            ProgressBar1->setValue(position);
                                            if (position % 8 == 0)
                                                QApplication::processEvents();
                                            return true;
                                        });
    bold.setBold(false);
    laPohyby->setFont(bold);
    imZauct->setVisible(true);
    laCntZauct->setText(QString::number(m_check.Rows));
    laErrZauct->setText(QString::number(m_check.Errors));
    laWarnZauct->setText(QString::number(m_check.Warnings));
    ProgressBar1->setVisible(false);
    QApplication::restoreOverrideCursor();
    // The protocol stays in the work folder until the next check.
    QString protocolError;
    if (!TStockPostingA::SaveCheckProtocol(m_check, data::CurrentWorkDir(), protocolError))
        MsgBoxError(windowTitle(), protocolError);
    laInfoWasErr->setText(TStockPostingA::CheckOutcomeText(m_check));
    laInfoWasErr->setStyleSheet(m_check.Errors >= 1 || m_check.Interrupted ? u"color: red"_s : QString());
    laInfoWasErr->setVisible(true);
    // Warnings count as well: 0 errors and 3 warnings still give a list to look at.
    btKontrolaReport->setVisible(m_check.Errors + m_check.Warnings > 0);
    bibDalsi->setEnabled(ok);
    bibZpet->setEnabled(true);
    return ok;
}

// Takes a snapshot of the parameters for one run. Rada comes from the edit that belongs to the
// chosen way of posting. The closing of the stock period is passed only as a flag; edUzavritDo
// merely shows the end of the chosen period.
TStockPostingAOptions TfmSSkladyAPruv::Options() const
{
    TStockPostingAOptions o;
    o.DatumOd = DateOf(feDatumOd);
    o.DatumDo = DateOf(feDatumDo);
    o.PoDokladech = ckPoDokladech->isChecked();
    o.PoSkladech = ckPoSkladech->isChecked();
    o.Rada = (o.PoDokladech ? edRadaDoklady : edRadaObdobi)->text().trimmed();
    o.Uzavrit = ckUzavrit->isChecked();
    return o;
}

// Appends at the end of the document, wherever the user has placed the cursor. The weight and
// colour are set on each call, so red or bold from one line does not run into the next.
void TfmSSkladyAPruv::AddInfo(const QString& text, bool bold, bool red)
{
    QTextCharFormat format;
    format.setFontWeight(bold ? QFont::Bold : QFont::Normal);
    format.setForeground(red ? QBrush(Qt::red) : palette().text());
    QTextCursor cursor = reinfo->textCursor();
    cursor.movePosition(QTextCursor::End);
    if (!reinfo->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(QString(text).replace(u"\r\n"_s, u"\n"_s), format);
}

// Runs when state 4 is entered, in this order: the settings are checked, the windows that show the
// data are closed, then the posting runs. A failure reported at any of these steps enables
// bibZpet, and going forward from the parameters again starts a new attempt.
bool TfmSSkladyAPruv::RunPosting()
{
    const TStockPostingAOptions options = Options();
    QString error;
    if (!m_posting.CheckSettings(options.Rada, error)) {
        MsgBoxError(u"Chyby v nastavení zaúčtování"_s, error);
        if (options.PoDokladech)
            edRadaDoklady->setFocus();
        AddInfo(u"Chyba vstupních podmínek zaúčtování metodou A"_s, false, true);
        bibZpet->setEnabled(true);
        return false;
    }
    // The stock documents and the movements browser show what the run
    // writes: they close first, and one that keeps an unsaved record (its
    // user cancelled the closing) stops the run before anything is posted.
    for (const QString& className : {u"TfmSklOper"_s, u"TfmSPohyb"_s}) {
        QPointer<shell::TfmAbs> form = shell::FindModuleFormByClassName(className, false);
        // Closing can delete the window, so the guarded pointer is tested again afterwards. A
        // window that is not open, agreed to close, is gone or is hidden is passed over; one still
        // on screen stops the run.
        if (!form || form->close() || !form || form->isHidden())
            continue;
        MsgBoxError(u"Zaúčtování metodou A"_s,
                    u"Okno „%1“ se nepodařilo zavřít. Uložte nebo zrušte v něm rozpracovaný záznam a spusťte "
                    u"zaúčtování znovu."_s.arg(form->windowTitle()));
        AddInfo(u"Chyba vstupních podmínek zaúčtování metodou A"_s, false, true);
        bibZpet->setEnabled(true);
        return false;
    }
    // Events are processed during the run, so the buttons that open the report and finish the
    // wizard stay off until it ends.
    btnShowUct->setEnabled(false);
    bibDalsi->setEnabled(false);
    ProgressBar2->setValue(0);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const bool ok = m_posting.Run(options, m_result, [this](int stage, int position, int total) {
        ProgressBar2->setValue(stage);
        ProgressBar1->setMaximum(std::max(1, total));
        ProgressBar1->setValue(position);
        QApplication::processEvents();
        return true;
    });
    QApplication::restoreOverrideCursor();
    for (const QString& line : m_result.Lines) {
        // Failures and headings are told apart by their wording alone. If the texts that m_posting
        // writes into Lines change, these comparisons must change with them, or the lines come out
        // in plain type.
        const bool failure = line.startsWith(u"Zaúčtování metodou A skončilo"_s) || line.startsWith(u"Nastala"_s) ||
                             line.startsWith(u"Při aktualizaci"_s) || line.startsWith(u"Chyba"_s);
        const bool heading =
            line == u"Zahájeno zaúčtování metodou A"_s || line == u"Zaúčtování metodou A bylo provedeno"_s;
        AddInfo(line, heading, failure);
    }
    if (!ok)
        bibZpet->setEnabled(true);
    ProgressBar1->setValue(0);
    ProgressBar2->setValue(0);
    btnShowUct->setEnabled(true);
    bibDalsi->setEnabled(true);
    return ok;
}

// Writes the messages of the last check as text, one row for each with tabs between the columns.
// Passing all nine values to one arg call replaces them in a single pass, so a % sign inside a
// name is not taken for a placeholder.
QString TfmSSkladyAPruv::CheckReportText() const
{
    QStringList lines{u"%1 až %2"_s.arg(feDatumOd->text(), feDatumDo->text()), QString()};
    for (const TStockPostingAMessage& m : m_check.Messages)
        lines << u"%1\t%2\t%3\t%4\t%5\t%6/%7\t%8: %9"_s.arg(
            m.Doklad, m.Datum.toString(u"dd.MM.yyyy"_s), m.Sklad, m.PolozkaSkl, m.NazevPolSkl, m.UcetMD, m.UcetDal,
            m.TypChyby == u"Ch"_s ? u"Chyba"_s : u"Upozornění"_s, m.Hlaseni);
    return lines.join(u'\n');
}

// The report needs the messages RunChecks left in the work database. The period cannot be edited
// on the check page, so the dates passed here are those of the check.
void TfmSSkladyAPruv::btKontrolaReportClick()
{
    registers::RunStockPeriodReport(registers::kPohybyKontrolyGroup, u"ChybyZauctovani.qr2"_s, DateOf(feDatumOd),
                                    DateOf(feDatumDo));
}

// The box is read when the report is asked for, not when the posting ran. It stands on the
// parameters page, which can no longer be reached after a successful run, so the two agree.
QString TfmSSkladyAPruv::PostingReportTemplate() const
{
    return ckPoSkladech->isChecked() ? u"ZauctovaniA.qr2"_s : u"ZauctovaniAs.qr2"_s;
}

void TfmSSkladyAPruv::btnShowUctClick()
{
    registers::RunStockPeriodReport(registers::kPohybyGroup, PostingReportTemplate(), DateOf(feDatumOd),
                                    DateOf(feDatumDo));
}

// A window that is already open is brought forward with its state kept, and the arguments are then
// not used. A refused creation gives null; other exceptions pass to the caller.
TfmSSkladyAPruv* ShowSSkladyAPruvForm(invoicing::TdmS& warehouse, documents::TdmC& documents, QWidget* parent)
{
    if (TfmSSkladyAPruv* form = TfmSSkladyAPruv::Instance()) {
        form->ShowAndActivate();
        return form;
    }
    TfmSSkladyAPruv* form = nullptr;
    try {
        // Created through the framework so that the window joins the main
        // window's open-window list and is refused without the right.
        form = shell::CreateForm<TfmSSkladyAPruv>(warehouse, documents, parent);
    } catch (const dataset::EAbort&) {
        return nullptr;  // the refusal was shown
    }
    form->ShowAndActivate();
    return form;
}

}  // namespace pelorn::warehouse
