/*
 * Runs a four-state wizard window that takes a period, checks its Intrastat records and lists the
 * sheets built from them. PageIndex holds the state: 0 asks for the period, 1 waits before the
 * check, 2 shows its result and 3 shows the sheets; states 1 and 2 share one page widget. NextPage
 * and PriorPage change the state, then call UpdateButtons and after it AfterPageChange, an order
 * the Next button depends on. The two date fields are the single source of the period for the
 * check, the error report and the sheets. Checking and building are done by functions in the
 * invoicing namespace.
 */
#include "warehouse/registers/QSIntrastatPruv.h"
#include "warehouse/registers/QSStockReports.h"

#include "data/QBoFirma.h"
#include "data/QBoUser.h"
#include "data/QDbFirma.h"
#include "forms-official/forms/QFKTiskopisy.h"
#include "foundation/FMsgBoxes.h"
#include "invoicing/data/DataModS.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/DataModLRozvrh.h"
#include "reports/data/QRepHelpers.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/ErrorBoundary.h"
#include "framework/QFAbs.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace pelorn::warehouse::registers {

using namespace Qt::Literals::StringLiterals;

// Holds the one open window. A QPointer turns null by itself when the window is destroyed, so
// ShowSIntrastatPruvForm can test it to choose between activating and creating.
QPointer<TfmSIntrastatPruv> fmSIntrastatPruv;

namespace {

// Calendar order matters: the constructor pairs index m with month m + 1, so index 6, "červenec",
// becomes month 7. The letters need fromUtf8 when turned into a QString.
const char* const kMonths[] = {"leden",    "únor",  "březen", "duben", "květen",   "červen",
                               "červenec", "srpen", "září",   "říjen", "listopad", "prosinec"};

// The parent passed in owns the returned field, so callers only keep the pointer.
QDateEdit* DateEdit(QWidget* parent, const QString& name)
{
    auto* edit = new QDateEdit(parent);
    edit->setObjectName(name);
    edit->setDisplayFormat(u"dd.MM.yyyy"_s);
    edit->setCalendarPopup(true);
    return edit;
}

}  // namespace

TfmSIntrastatPruv::TfmSIntrastatPruv(QWidget* parent) : TfmAbsMdiPruv(parent)
{
    setObjectName(u"fmSIntrastatPruv"_s);
    SetCaptionText(u"Průvodce výkazu Intrastat"_s);
    Notebook1 = new QStackedWidget(paMain);
    Notebook1->setObjectName(u"Notebook1"_s);

    // Period.
    paObdobi = new QWidget;
    // The page is created without a parent; adding it to Notebook1 further down hands over its
    // ownership. The other two pages work the same way.
    paObdobi->setObjectName(u"paObdobi"_s);
    auto* label8 = new QLabel(
        u"Průvodce formulářem Intrastatu provede kontrolu záznamů Intrastatu a\nvytvoří "
        u"formuláře daňového přiznání. Do zpracování budou převzaty\nvšechny záznamy z "
        u"prvotních dokladů, které mají datum spadající do\nzadaného období."_s,
        paObdobi);
    label8->setObjectName(u"Label8"_s);
    auto* months = new QGridLayout;
    grMesic = new QButtonGroup(this);
    // Both the group and the buttons' own auto-exclusivity are switched off, because Qt will not
    // leave an exclusive set with nothing checked. SyncMonthButtons needs that state when the
    // period is not one whole month.
    grMesic->setExclusive(false);
    for (int m = 0; m < 12; ++m) {
        auto* rb = new QRadioButton(QString::fromUtf8(kMonths[m]), paObdobi);
        rb->setAutoExclusive(false);
        rb->setProperty("Tag", m + 1);
        rbMesic.push_back(rb);
        grMesic->addButton(rb, m + 1);
        // Fills two columns of six rows: m = 5 (June) lands in row 5, column 0, and m = 6 (July)
        // in row 0, column 1.
        months->addWidget(rb, m % 6, m / 6);
        // Connected to clicked, not toggled: setChecked in SyncMonthButtons emits only toggled, so
        // updating the buttons from the dates does not change the dates in return.
        connect(rb, &QRadioButton::clicked, this, [this, m](bool) { rbMesicClick(m + 1); });
    }
    // Must stay in the same order as kMonths, since both are indexed by the same m.
    static const char* const names[] = {"rbLeden",    "rbUnor",  "rbBrezen", "rbDuben", "rbKveten",   "rbCerven",
                                        "rbCervenec", "rbSrpen", "rbZari",   "rbRijen", "rbListopad", "rbProsinec"};
    for (int m = 0; m < 12; ++m)
        rbMesic[size_t(m)]->setObjectName(QString::fromLatin1(names[m]));
    feDatumOd = DateEdit(paObdobi, u"feDatumOd"_s);
    feDatumDo = DateEdit(paObdobi, u"feDatumDo"_s);
    connect(feDatumOd, &QDateEdit::dateChanged, this, [this] { DatesChanged(); });
    connect(feDatumDo, &QDateEdit::dateChanged, this, [this] { DatesChanged(); });
    auto* period = new QHBoxLayout;
    auto* periodLabel = new QLabel(u"&Období pro zpracování Intrastatu"_s, paObdobi);
    periodLabel->setBuddy(feDatumOd);
    period->addWidget(periodLabel);
    period->addWidget(feDatumOd);
    period->addWidget(new QLabel(u"-"_s, paObdobi));
    period->addWidget(feDatumDo);
    period->addStretch(1);
    auto* p0 = new QVBoxLayout(paObdobi);
    p0->addWidget(label8);
    p0->addLayout(months);
    p0->addLayout(period);
    p0->addStretch(1);
    Notebook1->addWidget(paObdobi);

    // Check.
    paKontroly = new QWidget;
    paKontroly->setObjectName(u"paKontroly"_s);
    auto* checkText =
        new QLabel(u"Kontrola prověří možné chyby a nesrovnalosti v záznamech Intrastatu. "_s, paKontroly);
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(u"Kontrolovaná agenda"_s, paKontroly), 0, 0);
    grid->addWidget(new QLabel(u"chyby"_s, paKontroly), 0, 1);
    grid->addWidget(new QLabel(u"varování"_s, paKontroly), 0, 2);
    grid->addWidget(new QLabel(u"záznamů"_s, paKontroly), 0, 3);
    laIntrastat = new QLabel(u"Seznam Intrastatu"_s, paKontroly);
    laIntrastat->setObjectName(u"laIntrastat"_s);
    laErrIntra = new QLabel(u"..."_s, paKontroly);
    laErrIntra->setObjectName(u"laErrIntra"_s);
    laWarnIntra = new QLabel(u"..."_s, paKontroly);
    laWarnIntra->setObjectName(u"laWarnIntra"_s);
    laCntIntra = new QLabel(u"..."_s, paKontroly);
    laCntIntra->setObjectName(u"laCntIntra"_s);
    grid->addWidget(laIntrastat, 1, 0);
    grid->addWidget(laErrIntra, 1, 1);
    grid->addWidget(laWarnIntra, 1, 2);
    grid->addWidget(laCntIntra, 1, 3);
    ckSkipChk = new QCheckBox(u"&vynechat kontrolu"_s, paKontroly);
    ckSkipChk->setObjectName(u"ckSkipChk"_s);
    laInfoWasErr = new QLabel(paKontroly);
    laInfoWasErr->setObjectName(u"laInfoWasErr"_s);
    laInfoWasErr->setWordWrap(true);
    btKontrolaReport = new QPushButton(u"Z&obrazit"_s, paKontroly);
    btKontrolaReport->setObjectName(u"btKontrolaReport"_s);
    btKontrolaReport->setToolTip(u"Zobrazit seznam chyb a varování"_s);
    connect(btKontrolaReport, &QPushButton::clicked, this, [this] { btKontrolaReportClick(); });
    ProgressBar1 = new QProgressBar(paKontroly);
    ProgressBar1->setObjectName(u"ProgressBar1"_s);
    auto* p1 = new QVBoxLayout(paKontroly);
    p1->addWidget(checkText);
    p1->addLayout(grid);
    p1->addWidget(ckSkipChk);
    p1->addWidget(laInfoWasErr);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btKontrolaReport);
    buttons->addStretch(1);
    p1->addLayout(buttons);
    p1->addWidget(ProgressBar1);
    p1->addStretch(1);
    Notebook1->addWidget(paKontroly);

    // Sheets.
    paForms = new QWidget;
    paForms->setObjectName(u"paForms"_s);
    auto* formsText = new QLabel(
        u"Tlačítkem Otevřít nebo poklepáním na řádek s formulářem otevřete\nformulář, pro "
        u"uložení do správce tiskopisů, tisk nebo kontrolu. "_s,
        paForms);
    lbTiskopisy = new QListWidget(paForms);
    lbTiskopisy->setObjectName(u"lbTiskopisy"_s);
    // The value table has no other trigger than this signal, so whoever fills the list must select
    // a row to show its values, as UpdateButtons does in state 3.
    connect(lbTiskopisy, &QListWidget::currentRowChanged, this, [this] { ShowSheetValues(); });
    connect(lbTiskopisy, &QListWidget::itemDoubleClicked, this, [this] { btnShowFormClick(); });
    tbHodnoty = new QTableWidget(0, 2, paForms);
    tbHodnoty->setObjectName(u"tbHodnoty"_s);
    tbHodnoty->setHorizontalHeaderLabels({u"Údaj"_s, u"Hodnota"_s});
    tbHodnoty->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tbHodnoty->horizontalHeader()->setStretchLastSection(true);
    btnShowForm = new QPushButton(u"&Otevřít"_s, paForms);
    btnShowForm->setObjectName(u"btnShowForm"_s);
    connect(btnShowForm, &QPushButton::clicked, this, [this] { btnShowFormClick(); });
    auto* p2 = new QVBoxLayout(paForms);
    p2->addWidget(formsText);
    p2->addWidget(new QLabel(u"Vytvořené tiskopisy"_s, paForms));
    auto* lists = new QHBoxLayout;
    lists->addWidget(lbTiskopisy, 1);
    lists->addWidget(tbHodnoty, 2);
    p2->addLayout(lists, 1);
    p2->addWidget(btnShowForm, 0, Qt::AlignLeft);
    Notebook1->addWidget(paForms);

    auto* main = new QVBoxLayout(paMain);
    main->addWidget(Notebook1, 1);
    resize(640, 460);
}

TfmSIntrastatPruv::~TfmSIntrastatPruv()
{
    // Clears the pointer before the base destructors run, and only if it still refers to this
    // window, so that destroying one instance cannot drop the reference to another.
    if (fmSIntrastatPruv == this)
        fmSIntrastatPruv = nullptr;
}

void TfmSIntrastatPruv::StartWizard()
{
    TfmAbsMdiPruv::StartWizard();
    // Matches the highest state that NextPage assigns to PageIndex; adding a state means changing
    // both.
    LastPage = 3;
    PageIndex = 0;
    const auto [from, to] = invoicing::IntrastatDefaultPeriod(QDate::currentDate());
    // Setting a date emits dateChanged. The guard keeps DatesChanged from reacting to a new start
    // paired with the old end; the buttons are synchronized once, after both dates are in place.
    m_syncGuard = true;
    feDatumOd->setDate(from);
    feDatumDo->setDate(to);
    m_syncGuard = false;
    UpdateButtons();
    SyncMonthButtons();
    AfterPageChange();
}

void TfmSIntrastatPruv::rbMesicClick(int month)
{
    if (m_syncGuard)
        return;
    m_syncGuard = true;
    // The year comes from the start date, even if the period reaches into the next year. With a
    // start of 15.11.2024, clicking February gives 1.2.2024, and one month on less one day gives
    // 29.2.2024, so month lengths and leap years need no table.
    const QDate first(feDatumOd->date().year(), month, 1);
    feDatumOd->setDate(first);
    feDatumDo->setDate(first.addMonths(1).addDays(-1));
    m_syncGuard = false;
    // Also needed when the clicked month was already chosen: without exclusivity the click
    // unchecks the button, and this call checks it again.
    SyncMonthButtons();
    AfterPageChange();
}

// Runs after a change to either date alone, so a period may be reversed for a while. Moving the
// start of 1.3.–31.3. to 1.4. disables Next until the end date is at least 1.4. as well.
void TfmSIntrastatPruv::DatesChanged()
{
    if (m_syncGuard)
        return;
    SyncMonthButtons();
    AfterPageChange();
}

void TfmSIntrastatPruv::SyncMonthButtons()
{
    // The former guard value is restored instead of being set to false, so a call made inside a
    // guarded section would leave that section guarded.
    const bool guard = m_syncGuard;
    m_syncGuard = true;
    const int month = invoicing::IntrastatWholeMonth(feDatumOd->date(), feDatumDo->date());
    // At most one button ends up checked; when the month returned is outside 1 to 12, all twelve
    // are cleared.
    for (int m = 0; m < 12; ++m)
        rbMesic[size_t(m)]->setChecked(month == m + 1);
    m_syncGuard = guard;
}

bool TfmSIntrastatPruv::NextPage()
{
    switch (PageIndex) {
        case 0:
            PageIndex = 1;
            break;
        case 1:
            // Skipping goes straight to the sheets, past state 2. Otherwise the check runs to its
            // end inside this call, and ErrorsFound must be set before UpdateButtons below, which
            // decides from it whether Next is enabled.
            if (ckSkipChk->isChecked())
                PageIndex = 3;
            else {
                ErrorsFound = false;
                ErrorsFound = !RunIntrastatChecks();
                PageIndex = 2;
            }
            break;
        case 2:
            PageIndex = 3;
            break;
        default:
            // Next on the sheets page finishes the wizard. Returning at once means no page refresh
            // follows the closing.
            CloseWizard(true);
            return false;
    }
    UpdateButtons();
    AfterPageChange();
    return true;
}

// Going back does not retrace the path exactly: state 2 returns to the period, and state 3 returns
// to state 1 even if the check had been run. The sheets are then reached again only by a new check
// or by skipping it.
bool TfmSIntrastatPruv::PriorPage()
{
    switch (PageIndex) {
        case 1:
        case 2:
            PageIndex = 0;
            break;
        case 3:
            PageIndex = 1;
            break;
        default:
            return false;
    }
    UpdateButtons();
    AfterPageChange();
    return true;
}

// More than a repaint: entering state 1 wipes the counts and ErrorsFound, and entering state 3
// rebuilds the sheets. A call without a change of state therefore repeats that work.
void TfmSIntrastatPruv::UpdateButtons()
{
    switch (PageIndex) {
        case 0:
            // Next's enabled state is not set here but in AfterPageChange. Coming back from a
            // failed check, Next is still disabled until that call compares the dates.
            Notebook1->setCurrentWidget(paObdobi);
            bibDalsi->setText(u"&Další >>"_s);
            bibDalsi->setDefault(false);
            bibZpet->setVisible(false);
            bibStorno->setVisible(true);
            break;
        case 1:
            Notebook1->setCurrentWidget(paKontroly);
            bibDalsi->setText(u"&Další >>"_s);
            bibDalsi->setDefault(true);
            bibDalsi->setEnabled(true);
            ckSkipChk->setVisible(true);
            laIntrastat->setStyleSheet(QString());
            for (QLabel* l : {laErrIntra, laWarnIntra, laCntIntra})
                l->setText(u"..."_s);
            laInfoWasErr->setVisible(false);
            ProgressBar1->setVisible(false);
            btKontrolaReport->setVisible(false);
            ErrorsFound = false;
            bibZpet->setVisible(true);
            bibZpet->setEnabled(true);
            bibStorno->setVisible(true);
            break;
        case 2:
            // The counts and message written by RunIntrastatChecks stay on the page, so nothing is
            // reset here. With errors, Next is disabled and Cancel becomes the default button;
            // Back stays enabled so the period can be changed.
            Notebook1->setCurrentWidget(paKontroly);
            bibDalsi->setText(u"&Další >>"_s);
            bibDalsi->setDefault(!ErrorsFound);
            bibStorno->setDefault(ErrorsFound);
            bibZpet->setEnabled(true);
            bibDalsi->setEnabled(!ErrorsFound);
            break;
        default:
            bibDalsi->setText(u"&Dokončit"_s);
            bibDalsi->setDefault(false);
            bibDalsi->setEnabled(true);
            bibZpet->setVisible(true);
            bibZpet->setEnabled(true);
            bibStorno->setVisible(false);
            Notebook1->setCurrentWidget(paForms);
            // Built on each entry, because the period may have changed since the last visit. The
            // list must be filled before the first row is selected, as that selection fills the
            // value table.
            BuildIntrastatForms();
            lbTiskopisy->setFocus();
            if (lbTiskopisy->count() > 0)
                lbTiskopisy->setCurrentRow(0);
            break;
    }
}

void TfmSIntrastatPruv::AfterPageChange()
{
    // Equal dates are accepted, giving a one-day period. In other states UpdateButtons alone
    // decides about Next.
    if (PageIndex == 0)
        bibDalsi->setEnabled(feDatumDo->date() >= feDatumOd->date());
}

bool TfmSIntrastatPruv::RunIntrastatChecks()
{
    ProgressBar1->setVisible(true);
    ProgressBar1->setValue(0);
    ckSkipChk->setVisible(false);
    // Next and Back are disabled before the work starts because the progress callback processes
    // events, and a click on either would otherwise change the state in the middle of the check.
    bibDalsi->setEnabled(false);
    bibZpet->setEnabled(false);
    laIntrastat->setStyleSheet(u"font-weight: bold"_s);
    {
        TWaitCursorScope wait;
        // Emptied first, so that if the check throws, the counts shown below are not those of an
        // earlier run.
        m_check = {};
        try {
            if (!invoicing::dmS)
                throw std::logic_error("Intrastat: chybí datový modul fakturace a skladu");
            // The messages go to the work database the reports read.
            m_check =
                invoicing::CheckIntrastatPeriod(invoicing::dmS->SharedDatabase(), reports::ReportWorkDatabase(),
                                                feDatumOd->date(), feDatumDo->date(), [this](int done, int total) {
                                                    // A total of 0 is raised to 1, since a QProgressBar
                                                    // with the range 0 to 0 shows a busy indicator
                                                    // instead of a value. Events are processed only when
                                                    // done is a multiple of 8, such as 8, 16 or 24,
                                                    // which limits the cost of repainting.
                                                    ProgressBar1->setMaximum(std::max(1, total));
                                                    ProgressBar1->setValue(done);
                                                    if (done % 8 == 0)
                                                        QApplication::processEvents();
                                                });
        } catch (const std::exception& e) {
            // A missing data module arrives here too, through the exception thrown above. The
            // failure becomes part of the result, and the code below shows it like any other
            // outcome.
            m_check.Interrupted = true;
            m_check.InterruptReason = QString::fromUtf8(e.what());
        }
    }
    laIntrastat->setStyleSheet(QString());
    laCntIntra->setText(QString::number(m_check.Records));
    laErrIntra->setText(QString::number(m_check.Errors));
    laWarnIntra->setText(QString::number(m_check.Warnings));
    ProgressBar1->setVisible(false);
    laInfoWasErr->setText(m_check.OutcomeText());
    laInfoWasErr->setStyleSheet(m_check.OutcomeIsError() ? u"color: red"_s : QString());
    laInfoWasErr->setVisible(true);
    // Warnings alone are enough to offer the report: 0 errors and 2 warnings show the button.
    // State 1 hides it again, so it is offered only while the dates are still those that were
    // checked.
    btKontrolaReport->setVisible(m_check.Errors + m_check.Warnings > 0 || m_check.Interrupted);
    // The protocol stays in the work folder until the next check replaces it.
    QString protocolError;
    // A failed save is reported but does not affect whether the check passed.
    if (!invoicing::SaveIntrastatProtocol(m_check.Protocol, data::CurrentWorkDir(), protocolError))
        MsgBoxError(windowTitle(), protocolError);
    // These button settings are provisional. NextPage then enters state 2, where UpdateButtons
    // enables Back in either case and sets Next from ErrorsFound, the negated return value.
    const bool passed = m_check.Passed();
    bibDalsi->setEnabled(passed);
    bibZpet->setEnabled(passed);
    return passed;
}

void TfmSIntrastatPruv::btKontrolaReportClick()
{
    RunStockPeriodReport(kSkladoveOperaceKontrolyGroup, u"ChybyIntrastat.qr2"_s, feDatumOd->date(), feDatumDo->date());
}

// Fills m_sheets and the list in the same order, so a list row serves as the index into m_sheets
// for ShowSheetValues and btnShowFormClick. Without the data module both stay empty.
void TfmSIntrastatPruv::BuildIntrastatForms()
{
    lbTiskopisy->clear();
    m_sheets.clear();
    if (!invoicing::dmS)
        return;
    TWaitCursorScope wait;
    // The cast gives null when the current company object is not a TBoFirma; IntrastatReporterOf
    // gets that null together with the taFirma table.
    const auto* firma = dynamic_cast<const data::TBoFirma*>(data::CurrentFirma());
    const invoicing::TIntrastatReporter reporter =
        invoicing::IntrastatReporterOf(firma, &invoicing::dmS->Ledger().taFirma);
    m_sheets = invoicing::BuildIntrastatSheets(invoicing::dmS->SharedDatabase(), feDatumOd->date(), feDatumDo->date(),
                                               reporter, QDate::currentDate());
    for (const invoicing::TIntrastatSheet& sheet : m_sheets)
        lbTiskopisy->addItem(sheet.Caption);
    // The list at least as wide as its longest name with the frame and room
    // for a scroll bar, so that no sheet's name is cut; the values take the
    // rest.
    lbTiskopisy->setMinimumWidth(lbTiskopisy->sizeHintForColumn(0) + 2 * lbTiskopisy->frameWidth() +
                                 lbTiskopisy->verticalScrollBar()->sizeHint().width());
}

void TfmSIntrastatPruv::ShowSheetValues()
{
    tbHodnoty->setRowCount(0);
    const int row = lbTiskopisy->currentRow();
    // The current row is -1 when nothing is selected; the table has already been emptied by then.
    if (row < 0 || row >= int(m_sheets.size()))
        return;
    for (const QString& line : m_sheets[size_t(row)].Lines) {
        // Splits at the first equals sign only: "A=B=C" gives the name "A" and the value "B=C".
        // Lines without the sign are left out of the table, though they remain in the sheet.
        const qsizetype eq = line.indexOf(u'=');
        if (eq < 0)
            continue;
        const int r = tbHodnoty->rowCount();
        tbHodnoty->insertRow(r);
        tbHodnoty->setItem(r, 0, new QTableWidgetItem(line.left(eq)));
        tbHodnoty->setItem(r, 1, new QTableWidgetItem(line.mid(eq + 1)));
    }
}

void TfmSIntrastatPruv::btnShowFormClick()
{
    const int row = lbTiskopisy->currentRow();
    // Reached from the button as well as by double-click, and the button can be pressed with an
    // empty list.
    if (row < 0 || row >= int(m_sheets.size()))
        return;
    // The sheet becomes a new official form of the company, shown for
    // saving and printing.
    forms_official::OpenTskpWithData(m_sheets[size_t(row)].Text());
}

// Returns true only when an open window was brought forward; that window keeps its state and
// period, as StartWizard is not called again. Creating a new window returns false, and so does a
// start ended by EAbort. Other exceptions pass on to the caller.
bool ShowSIntrastatPruvForm()
{
    if (fmSIntrastatPruv) {
        fmSIntrastatPruv->ShowAndActivate();
        return true;
    }
    TWaitCursorScope wait;
    try {
        fmSIntrastatPruv = shell::CreateForm<TfmSIntrastatPruv>();
        if (fmSIntrastatPruv)
            fmSIntrastatPruv->StartWizard();
    } catch (const dataset::EAbort&) {
        // The refusal was shown.
    }
    return false;
}

}  // namespace pelorn::warehouse::registers
