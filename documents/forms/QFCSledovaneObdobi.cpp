/*
 * Lets the user choose the company's monitored period and stores it through dmC. The two date
 * edits hold the period; the radios are only a view of it and a quick way to fill it. A click on a
 * radio writes the edits, and a change in the edits comes back through feSledovaneObdobiChange to
 * SyncPeriodRadios, which sets every radio anew. The flag m_syncing breaks that circle while the
 * code itself is writing. Nothing is stored before btNastavitClick, and at the end the dialog and
 * a settings page are registered with other modules.
 */
#include "documents/forms/QFCSledovaneObdobi.h"

#include "documents/data/DataModC.h"
#include "documents/forms/QFLPreuctovani.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FStdCtrls.h"
#include "ledger/data/DataModL.h"
#include "ledger/forms/QFLDruhy.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace pelorn::documents {

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kCaption = u"Sledované období"_s;

QRadioButton* NewRadio(QWidget* parent, const QString& name, const QString& caption)
{
    auto* radio = new QRadioButton(caption, parent);
    radio->setObjectName(name);
    // The dialog turns the radios on and off itself: none may be on.
    radio->setAutoExclusive(false);
    return radio;
}

TFEdit* NewDateEdit(QWidget* parent, const QString& name)
{
    auto* edit = new TFEdit(parent);
    edit->setObjectName(name);
    edit->SetEditValueType(TEditValueType::evtDate);
    edit->SetDisplayFormat(u"dd.MM.yyyy"_s);
    edit->SetFrame(true);
    return edit;
}

// First day of a quarter: quarter 3 gives month (3 - 1) * 3 + 1 = 7, so 1 July. Quarters count
// from 1 to 4.
QDate QuarterFirst(int year, int quarter) { return QDate(year, (quarter - 1) * 3 + 1, 1); }

// Goes two months on from the quarter's first day and takes that month's length: quarter 2 of 2024
// starts on 1 April, which leads to 1 June and so to 30 June.
QDate QuarterLast(int year, int quarter)
{
    const QDate first = QuarterFirst(year, quarter).addMonths(2);
    return QDate(year, first.month(), first.daysInMonth());
}

}  // namespace

TfmCSledovaneObdobi::TfmCSledovaneObdobi(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowSystemMenuHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint),
      Today(QDate::currentDate())
{
    setObjectName(u"fmCSledovaneObdobi"_s);
    setWindowTitle(kCaption);
    setModal(true);
    feSledovaneObdobiOd = NewDateEdit(this, u"feSledovaneObdobiOd"_s);
    feSledovaneObdobiDo = NewDateEdit(this, u"feSledovaneObdobiDo"_s);
    auto* laOd = new QLabel(u"&Sledované období"_s, this);
    laOd->setBuddy(feSledovaneObdobiOd);
    auto* dates = new QHBoxLayout;
    dates->addWidget(laOd);
    dates->addWidget(feSledovaneObdobiOd);
    dates->addWidget(new QLabel(u"-"_s, this));
    dates->addWidget(feSledovaneObdobiDo);

    auto* panel = new QGroupBox(this);
    panel->setObjectName(u"paObdobi"_s);
    auto* grid = new QGridLayout(panel);
    // The captions are UTF-8 literals with the '&' mark before the shortcut letter, hence fromUtf8
    // below; the quarters are plain ASCII and use fromLatin1.
    static const char* const months[] = {"&leden",    "&únor",  "&březen", "&duben", "&květen",   "&červen",
                                         "č&ervenec", "&srpen", "z&áří",   "&říjen", "&listopad", "&prosinec"};
    for (int m = 1; m <= 12; ++m) {
        QRadioButton* radio = NewRadio(panel, u"rb%1"_s.arg(m), QString::fromUtf8(months[m - 1]));
        rbMesic[static_cast<size_t>(m - 1)] = radio;
        // Two columns of six: month 8 lands in row 1 of column 1. Column 2 holds the four
        // quarters, then the whole year in row 4 and no limit in row 5.
        grid->addWidget(radio, (m - 1) % 6, (m - 1) / 6);
        // Connected to clicked, which setChecked does not emit, so SyncPeriodRadios can set the
        // radios without starting these handlers. The month is captured by value because the loop
        // variable is gone when the click comes.
        connect(radio, &QRadioButton::clicked, this, [this, m] { rbMesicClick(m); });
    }
    static const char* const quarters[] = {"I.", "II.", "III.", "IV."};
    for (int q = 1; q <= 4; ++q) {
        QRadioButton* radio = NewRadio(panel, u"rbQ%1"_s.arg(q), QString::fromLatin1(quarters[q - 1]));
        rbQ[static_cast<size_t>(q - 1)] = radio;
        grid->addWidget(radio, q - 1, 2);
        connect(radio, &QRadioButton::clicked, this, [this, q] { rbCtvrtletiClick(q); });
    }
    rbRok = NewRadio(panel, u"rbRok"_s, u"&celý rok"_s);
    grid->addWidget(rbRok, 4, 2);
    connect(rbRok, &QRadioButton::clicked, this, [this] { rbRokClick(); });
    rbNeomezene = NewRadio(panel, u"rbNeomezene"_s, u"&neomezené období"_s);
    grid->addWidget(rbNeomezene, 5, 2);
    connect(rbNeomezene, &QRadioButton::clicked, this, [this] { rbNeomezeneClick(); });

    laProgresBar = new QLabel(u"Aktualizace"_s, this);
    laProgresBar->setObjectName(u"laProgresBar"_s);
    laProgresBar->hide();
    pbPrepocet = new QProgressBar(this);
    pbPrepocet->setObjectName(u"pbPrepocet"_s);
    pbPrepocet->setTextVisible(false);
    pbPrepocet->setValue(0);

    btNastavit = new QPushButton(u"&Nastavit"_s, this);
    btNastavit->setObjectName(u"btNastavit"_s);
    // Buttons in a QDialog are auto-default, and Enter in a date edit would press one of them;
    // turning this off keeps Enter from storing or closing.
    btNastavit->setAutoDefault(false);
    btStorno = new QPushButton(u"&Zavřít"_s, this);
    btStorno->setObjectName(u"btStorno"_s);
    btStorno->setAutoDefault(false);
    // The dialog is accepted only after the period was stored, so a refusal leaves it open with
    // the typed dates.
    connect(btNastavit, &QPushButton::clicked, this, [this] {
        if (btNastavitClick())
            accept();
    });
    connect(btStorno, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btNastavit);
    buttons->addWidget(btStorno);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(dates);
    layout->addWidget(panel);
    layout->addWidget(laProgresBar);
    layout->addWidget(pbPrepocet);
    layout->addLayout(buttons);

    for (TFEdit* edit : {feSledovaneObdobiOd, feSledovaneObdobiDo})
        connect(edit, &QLineEdit::textChanged, this, [this] { feSledovaneObdobiChange(); });
    // Enter in the upper bound goes to "Nastavit" and stores nothing.
    feSledovaneObdobiDo->OnKeyEnterPress = [this](QWidget*, QWidget*& next) { next = btNastavit; };
}

void TfmCSledovaneObdobi::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    feSledovaneObdobiOd->setFocus();
}

// Shows the stored period. The radios are set explicitly as well, because two empty dates put into
// edits already empty cause no textChanged, and "neomezené období" would stay off. Without the
// ledger module both dates count as unset.
void TfmCSledovaneObdobi::LoadPeriodFromCompany()
{
    const QDate od = ledger::dmL ? ledger::dmL->FirmaDate(u"SledovaneObdobiOd"_s) : QDate();
    const QDate doDate = ledger::dmL ? ledger::dmL->FirmaDate(u"SledovaneObdobiDo"_s) : QDate();
    SetDates(od, doDate);
    SyncPeriodRadios(od, doDate);
}

void TfmCSledovaneObdobi::SetDates(const QDate& from, const QDate& to)
{
    for (const auto& [edit, date] : {std::pair{feSledovaneObdobiOd, from}, std::pair{feSledovaneObdobiDo, to}}) {
        // An unset bound is shown as an empty edit, the same form in which btNastavitClick reads
        // no limit.
        if (date.isValid())
            edit->SetAsDate(date);
        else
            edit->clear();
    }
}

// Compares the pair with each whole period, so 1 April to 30 June 2024 turns on quarter II only
// and 1 April to 29 June turns on none. The year comes from the lower bound. A single missing
// bound matches nothing, since "neomezené období" needs both to be missing.
void TfmCSledovaneObdobi::SyncPeriodRadios(const QDate& from, const QDate& to)
{
    if (m_syncing)
        return;
    m_syncing = true;
    const bool both = from.isValid() && to.isValid();
    const int year = from.isValid() ? from.year() : 0;
    for (int m = 1; m <= 12; ++m) {
        const QDate first(year, m, 1);
        rbMesic[static_cast<size_t>(m - 1)]->setChecked(both && from == first &&
                                                        to == QDate(year, m, first.daysInMonth()));
    }
    for (int q = 1; q <= 4; ++q)
        rbQ[static_cast<size_t>(q - 1)]->setChecked(both && from == QuarterFirst(year, q) &&
                                                    to == QuarterLast(year, q));
    rbRok->setChecked(both && from == QDate(year, 1, 1) && to == QDate(year, 12, 31));
    rbNeomezene->setChecked(!from.isValid() && !to.isValid());
    m_syncing = false;
}

// Takes the month in the year of Today, not in the year typed: month 2 with Today in 2024 gives 1
// to 29 February 2024. The flag holds back the sync while only one of the edits is written; the
// call afterwards sees both, and turns the radio on again if the click on a non-exclusive radio
// had turned it off.
void TfmCSledovaneObdobi::rbMesicClick(int month)
{
    if (m_syncing)
        return;
    const QDate from(Today.year(), month, 1);
    m_syncing = true;
    SetDates(from, QDate(from.year(), month, from.daysInMonth()));
    m_syncing = false;
    SyncPeriodRadios(feSledovaneObdobiOd->AsDate(), feSledovaneObdobiDo->AsDate());
}

void TfmCSledovaneObdobi::rbCtvrtletiClick(int quarter)
{
    if (m_syncing)
        return;
    // Unlike the months and the whole year, a quarter stays in the year of the lower bound: with 1
    // March 2022 typed, quarter IV gives 1 October to 31 December 2022. Today supplies the year
    // only for an empty or invalid bound.
    const QDate current = feSledovaneObdobiOd->text().trimmed().isEmpty() ? QDate() : feSledovaneObdobiOd->AsDate();
    const int year = current.isValid() ? current.year() : Today.year();
    // Written without the flag: the edits' change handler turns the radio on.
    SetDates(QuarterFirst(year, quarter), QuarterLast(year, quarter));
}

void TfmCSledovaneObdobi::rbRokClick()
{
    if (m_syncing)
        return;
    m_syncing = true;
    SetDates(QDate(Today.year(), 1, 1), QDate(Today.year(), 12, 31));
    m_syncing = false;
    SyncPeriodRadios(feSledovaneObdobiOd->AsDate(), feSledovaneObdobiDo->AsDate());
}

void TfmCSledovaneObdobi::rbNeomezeneClick()
{
    if (m_syncing)
        return;
    m_syncing = true;
    // Default-constructed dates are invalid, so SetDates clears both edits.
    SetDates({}, {});
    m_syncing = false;
    SyncPeriodRadios({}, {});
}

void TfmCSledovaneObdobi::feSledovaneObdobiChange()
{
    // Text that is empty or not yet a full date counts as no date, so AsDate is not asked for a
    // value while the user is still typing.
    const auto date = [](TFEdit* edit) {
        return edit->text().trimmed().isEmpty() || !edit->IsValidDate() ? QDate() : edit->AsDate();
    };
    SyncPeriodRadios(date(feSledovaneObdobiOd), date(feSledovaneObdobiDo));
}

// Reads both bounds, stores them through dmC and reports the result. An empty edit leaves its
// bound as an invalid QDate, which stands for no limit on that side; text that is no date ends the
// whole action before anything is stored.
bool TfmCSledovaneObdobi::btNastavitClick()
{
    if (!dmC)
        return false;
    QDate bounds[2];
    const TFEdit* edits[2] = {feSledovaneObdobiOd, feSledovaneObdobiDo};
    for (int i = 0; i < 2; ++i) {
        if (edits[i]->text().trimmed().isEmpty())
            continue;
        if (!edits[i]->IsValidDate()) {
            MsgBoxWarning(kCaption, u"„%1“ není platné datum."_s.arg(edits[i]->text().trimmed()));
            return false;
        }
        bounds[i] = edits[i]->AsDate();
    }
    laProgresBar->setText(u"Aktualizace součtových údajů ..."_s);
    laProgresBar->show();
    // The store below runs in this same call without returning to the event loop, so the label is
    // painted at once instead of waiting for the next paint event.
    laProgresBar->repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString error;
    const TdmC::TMaintResult result =
        dmC->StoreSledovaneObdobi(bounds[0], bounds[1], error, [this](int done, int total) {
            pbPrepocet->setMaximum(total);
            pbPrepocet->setValue(done);
            return true;
        });
    // Restored before the result is examined, so the wait cursor is gone on both ways out and
    // before a message box opens.
    QApplication::restoreOverrideCursor();
    if (result != TdmC::TMaintResult::Done) {
        laProgresBar->hide();
        MsgBoxWarning(kCaption, error);
        return false;
    }
    // The kinds window may not be open; when it is, its totals status has to follow the new
    // period.
    if (ledger::fmLDruhy)
        ledger::fmLDruhy->UpdateTotalsStatus();
    laProgresBar->setText(u"Sledované období bylo nastaveno"_s);
    MsgBoxInfo(QApplication::applicationDisplayName(), u"Sledované období bylo nastaveno"_s);
    return true;
}

// The period is loaded before exec, so the dialog opens with its dates and radios set. The result
// of exec is not needed, because storing happens inside the dialog.
void ShowSledovaneObdobiDialog()
{
    TfmCSledovaneObdobi dialog(QApplication::activeWindow());
    dialog.LoadPeriodFromCompany();
    dialog.exec();
}

void InstallDocumentsForms()
{
    // The hook is a static member of the kinds window's class, so it can be set before any such
    // window exists.
    ledger::TfmLDruhy::ShowSledovaneObdobiDialogHook = [] { ShowSledovaneObdobiDialog(); };
    company::RegisterFirmaSettingsPage(u"tsPreuctovani"_s, 700,
                                       [](QWidget* parent) { return new TfmLPreuctovani(parent); });
}

}  // namespace pelorn::documents
