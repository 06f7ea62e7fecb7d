/*
 * Asks for a period, has the chart of accounts prepared for it as a table in the work database and
 * hands the opened table to the caller. ExecutePrepareUcRozvrh fills the dialog through Prepare
 * and runs it modally; Compute reads the dates back, runs the calculation and closes the dialog.
 * The calculation runs inside the dialog's own event handling, so its progress callback also lets
 * the user's clicks through. The flags m_running and m_stop tie the two together: the first turns
 * closing into a question, the second ends the run.
 */
#include "ledger/forms/QFPrepareUcRozvrh.h"

#include "foundation/FDateUtils.h"
#include "foundation/FErrors.h"
#include "foundation/FMsgBoxes.h"
#include "ledger/data/DataModL.h"
#include "ledger/data/DataModLRozvrh.h"
#include "platform/dataset/DataSetTypes.h"
#include "platform/dataset/TTable.h"
#include "platform/db/Database.h"
#include "platform/db/EngineError.h"
#include "framework/QFMainLink.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace pelorn::ledger {

namespace {

const QString kCaption = QStringLiteral("Aktualizace stavu účtů");
const QString kRunning = QStringLiteral("Probíhá přepočet obratů a zůstatků účtů za období");
const QString kStopQuestion =
    QStringLiteral("Probíhá přepočet stavu účtů účetního rozvrhu.\nOpravdu chcete výpočet přerušit?");

// 5 March 2024 gives "5.3.2024"; an invalid date gives an empty text, which UpdateShortcut reads
// as no date.
QString DateText(const QDate& date) { return date.isValid() ? date.toString(QStringLiteral("d.M.yyyy")) : QString(); }

}  // namespace

TUcRozvrhSource LedgerUcRozvrhSource()
{
    TUcRozvrhSource source;
    // Without an open company the source goes back as constructed, with none of the fields below
    // filled.
    if (!dmL || !dmL->IsFirmaOpen() || !dmL->dbS())
        return source;
    source.Company = dmL->dbS();
    source.Work = &LedgerWorkDatabase();
    source.DruhPS = dmL->FirmaString(QStringLiteral("DruhPS")).trimmed();
    source.SledovaneOd = dmL->FirmaDate(QStringLiteral("SledovaneObdobiOd"));
    source.SledovaneDo = dmL->FirmaDate(QStringLiteral("SledovaneObdobiDo"));
    return source;
}

TfmPrepareUcRozvrh::TfmPrepareUcRozvrh(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmPrepareUcRozvrh"));
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);
    auto* dates = new QGridLayout;
    edDatumOd = new QLineEdit(this);
    edDatumOd->setObjectName(QStringLiteral("edDatumOd"));
    edDatumDo = new QLineEdit(this);
    edDatumDo->setObjectName(QStringLiteral("edDatumDo"));
    auto* laOd = new QLabel(QStringLiteral("Období &od"), this);
    laOd->setBuddy(edDatumOd);
    auto* laDo = new QLabel(QStringLiteral("&do"), this);
    laDo->setBuddy(edDatumDo);
    dates->addWidget(laOd, 0, 0);
    dates->addWidget(edDatumOd, 0, 1);
    dates->addWidget(laDo, 0, 2);
    dates->addWidget(edDatumDo, 0, 3);
    layout->addLayout(dates);
    cbBezPrepoctu = new QCheckBox(QStringLiteral("Použít aktuální hodnoty účtového rozvrhu bez přepočtu"), this);
    cbBezPrepoctu->setObjectName(QStringLiteral("cbBezPrepoctu"));
    layout->addWidget(cbBezPrepoctu);
    laAkce = new QLabel(this);
    laAkce->setObjectName(QStringLiteral("laAkce"));
    layout->addWidget(laAkce);
    pbPrubeh = new QProgressBar(this);
    pbPrubeh->setObjectName(QStringLiteral("pbPrubeh"));
    pbPrubeh->setTextVisible(false);
    layout->addWidget(pbPrubeh);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btOK = new QPushButton(QStringLiteral("&OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btStorno = new QPushButton(QStringLiteral("&Storno"), this);
    btStorno->setObjectName(QStringLiteral("btStorno"));
    buttons->addWidget(btOK);
    buttons->addWidget(btStorno);
    layout->addLayout(buttons);
    connect(btOK, &QPushButton::clicked, this, [this] {
        if (!m_running)
            Compute();
    });
    // reject is overridden, so during a run this button asks about stopping and does not close the
    // dialog.
    connect(btStorno, &QPushButton::clicked, this, &TfmPrepareUcRozvrh::reject);
    connect(edDatumOd, &QLineEdit::textChanged, this, [this] { UpdateShortcut(); });
    connect(edDatumDo, &QLineEdit::textChanged, this, [this] { UpdateShortcut(); });
}

TfmPrepareUcRozvrh::~TfmPrepareUcRozvrh() = default;

void TfmPrepareUcRozvrh::Prepare(const TUcRozvrhSource& source, const QDate& datumOd, const QDate& datumDo, int mode,
                                 const QString& journalFilter)
{
    // The source and the filter are stored before the texts are set, because setText fires
    // textChanged and UpdateShortcut reads both.
    m_source = source;
    m_journalFilter = journalFilter;
    m_mode = mode;
    m_datumOd = datumOd;
    m_datumDo = datumDo;
    edDatumOd->setText(DateText(datumOd));
    edDatumDo->setText(DateText(datumDo));
    // Needed although setText may have called it already: when a text does not change, as with an
    // empty date in an empty edit, no signal comes.
    UpdateShortcut();
    // The stored values are preselected whenever they are offered.
    cbBezPrepoctu->setChecked(cbBezPrepoctu->isEnabled());
}

void TfmPrepareUcRozvrh::UpdateShortcut()
{
    // Offered only while the entered dates are the monitored period and no
    // journal filter narrows the lines: the chart's stored values are then
    // the period's values, as far as they are kept up to date.
    QDate od, dd;
    // An empty edit counts as read and leaves its date invalid; a half-typed date fails and
    // withdraws the offer until it can be read.
    const bool datesRead = (edDatumOd->text().trimmed().isEmpty() || TryStrToDate(edDatumOd->text(), od)) &&
                           (edDatumDo->text().trimmed().isEmpty() || TryStrToDate(edDatumDo->text(), dd));
    const bool eligible =
        datesRead && CanUseCurrentUcRozvrhValues(od, dd, m_journalFilter, m_source.SledovaneOd, m_source.SledovaneDo);
    cbBezPrepoctu->setEnabled(eligible);
    // A disabled box must not stay ticked. When the dates fit again the box is only enabled, and
    // the user ticks it anew.
    if (!eligible)
        cbBezPrepoctu->setChecked(false);
}

bool TfmPrepareUcRozvrh::ReadDates()
{
    const QDate today = QDate::currentDate();
    try {
        const QVariant od = DateEntryToVariant(edDatumOd->text(), today);
        const QVariant dd = DateEntryToVariant(edDatumDo->text(), today);
        const QDate dateOd = od.isNull() ? QDate() : od.toDate();
        const QDate dateDo = dd.isNull() ? QDate() : dd.toDate();
        // The order is checked only when both ends are given; a period of a single day passes.
        if (dateOd.isValid() && dateDo.isValid() && dateOd > dateDo) {
            MsgBoxError(kCaption, QStringLiteral("Počátek období leží za jeho koncem."));
            edDatumOd->setFocus();
            return false;
        }
        // Stored only after both dates have passed, so a refused entry leaves the earlier period
        // in place.
        m_datumOd = dateOd;
        m_datumDo = dateDo;
        return true;
    } catch (const EConvertError& e) {
        MsgBoxError(kCaption, e.message());
        return false;
    }
}

void TfmPrepareUcRozvrh::Compute()
{
    // The dialog stays open for the dates to be corrected.
    if (!ReadDates())
        return;
    if (!m_source.Company || !m_source.Work) {
        MsgBoxError(kCaption, QStringLiteral("Není otevřena žádná firma."));
        QDialog::reject();
        return;
    }
    TPrepareUcRozvrhParams params;
    params.DatumOd = m_datumOd;
    params.DatumDo = m_datumDo;
    params.JournalFilter = m_journalFilter;
    params.DruhPS = m_source.DruhPS;
    // Has to be read before the box is disabled below; afterwards isEnabled() would be false and
    // the stored values would never be used.
    params.UseCurrentValues = cbBezPrepoctu->isChecked() && cbBezPrepoctu->isEnabled();
    m_running = true;
    m_stop = false;
    edDatumOd->setEnabled(false);
    edDatumDo->setEnabled(false);
    cbBezPrepoctu->setEnabled(false);
    btOK->setEnabled(false);
    laAkce->setText(kRunning);
    QString table;
    QString error;
    try {
        table = PrepareUcRozvrh(*m_source.Company, *m_source.Work, params, [this](int step, int total) {
            pbPrubeh->setMaximum(total);
            pbPrubeh->setValue(step);
            // Lets the bar repaint and the clicks on Storno or the window's close button arrive.
            // Their question opens within this call, so the calculation waits until it is
            // answered.
            QCoreApplication::processEvents();
            // False asks the calculation to end.
            return !m_stop;
        });
    } catch (const dataset::EDatabaseError& e) {
        error = e.message();
    } catch (const db::EngineError& e) {
        error = e.message();
    }
    // Cleared before any message or closing, so that reject and closeEvent act normally again.
    m_running = false;
    if (!error.isEmpty()) {
        MsgBoxError(kCaption, error);
        QDialog::reject();
        return;
    }
    // A stop confirmed at the last step can still meet a finished table. The caller will get no
    // name for it, so it is dropped here.
    if (table.isEmpty() || m_stop) {
        if (!table.isEmpty())
            m_source.Work->dropTable(table);
        QDialog::reject();
        return;
    }
    m_resultTable = table;
    accept();
}

bool TfmPrepareUcRozvrh::AskStop()
{
    if (MsgBoxQuestion(kCaption, kStopQuestion, MB_YESNO | MB_ICONQUESTION) == IDYES)
        m_stop = true;
    // A confirmed stop stays: answering No to a later question does not take it back.
    return m_stop;
}

void TfmPrepareUcRozvrh::reject()
{
    if (m_running) {
        AskStop();  // the run ends at its next step and closes the dialog
        return;
    }
    QDialog::reject();
}

void TfmPrepareUcRozvrh::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Mode 1 starts the calculation without waiting for OK, and m_started keeps a second showing
    // from starting it again. The zero timer puts it off until the event loop runs, so it does not
    // run inside the show event.
    if (m_mode == 1 && !m_started) {
        m_started = true;
        QTimer::singleShot(0, this, [this] { Compute(); });
    }
}

void TfmPrepareUcRozvrh::closeEvent(QCloseEvent* event)
{
    if (m_running) {
        // The window must stay while Compute is still on the call stack and using its widgets;
        // after a confirmed stop Compute closes it itself.
        event->ignore();
        AskStop();
        return;
    }
    QDialog::closeEvent(event);
}

std::unique_ptr<dataset::TTable> ExecutePrepareUcRozvrh(const TUcRozvrhSource& source, QDate& datumOd, QDate& datumDo,
                                                        int mode, const QString& journalFilter)
{
    if (!source.Company || !source.Work)
        return nullptr;
    // Without a main window the dialog simply has no parent.
    shell::TMainFormLink* main = shell::MainFormLink();
    TfmPrepareUcRozvrh dialog(main ? main->MainWidget() : nullptr);
    dialog.Prepare(source, datumOd, datumDo, mode, journalFilter);
    // Storno, a stopped run and a failed one all end here, with the caller's dates untouched.
    if (dialog.exec() != QDialog::Accepted || dialog.ResultTable().isEmpty())
        return nullptr;
    // The user may have changed the period, so the caller gets back the one the table was computed
    // for.
    datumOd = dialog.DatumOd();
    datumDo = dialog.DatumDo();
    return OpenUcRozvrhTable(*source.Work, dialog.ResultTable());
}

std::unique_ptr<dataset::TTable> ExecutePrepareUcRozvrh(QDate& datumOd, QDate& datumDo, int mode,
                                                        const QString& journalFilter, int /*filterOptions*/,
                                                        const QString& /*headerText*/)
{
    // The ledger's source is taken afresh at each call, so it follows the company open at that
    // moment.
    return ExecutePrepareUcRozvrh(LedgerUcRozvrhSource(), datumOd, datumDo, mode, journalFilter);
}

}  // namespace pelorn::ledger
