/*
 * Turns a recurrence rule into the list of copy dates and runs the dialog in which the user sets
 * that rule. RecurrenceDates does the calculation without touching a widget; the dialog gathers
 * its controls into a TRecurrence, passes it there after a change and shows either the dates or
 * the reason there are none. The last result stays in m_dates, which decides whether OK can be
 * pressed. AskRecurrenceDates hands that same list to its caller as texts, so the caller gets
 * exactly what was on screen.
 */
#include "ledger/forms/QFAskRecurrence.h"

#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace pelorn::ledger {

namespace {

const QString kDateFormat = QStringLiteral("dd.MM.yyyy");

// The k-th date after Start; invalid beyond the calendar's end.
QDate NthDate(const QDate& start, TRecurrenceUnit unit, qint64 units)
{
    // Counting from the start, not from the previous copy, keeps the day from drifting: monthly
    // from 31.01.2023 gives 28.02.2023 and then 31.03.2023, where stepping from February would
    // give 28.03.2023.
    switch (unit) {
        case TRecurrenceUnit::Den:
            return start.addDays(units);
        case TRecurrenceUnit::Tyden:
            return start.addDays(7 * units);
        case TRecurrenceUnit::Mesic:
            // The limit is tested while the number is still 64-bit, because Step has no upper
            // bound in RecurrenceDates and the cast to int could otherwise overflow. 12 * 10000
            // months are 10000 years; the quarter and year cases apply the same span in their own
            // units.
            return units > 12 * 10000 ? QDate() : start.addMonths(static_cast<int>(units));
        case TRecurrenceUnit::Ctvrtleti:
            return units > 4 * 10000 ? QDate() : start.addMonths(static_cast<int>(3 * units));
        case TRecurrenceUnit::Rok:
            return units > 10000 ? QDate() : start.addYears(static_cast<int>(units));
    }
    // Reached only with a value outside the enumeration; RecurrenceDates then reports it like a
    // date beyond the calendar.
    return {};
}

void SetError(QString* errorText, const QString& text)
{
    if (errorText)
        *errorText = text;
}

}  // namespace

QList<QDate> RecurrenceDates(const TRecurrence& r, QString* errorText)
{
    // Cleared first, so a string reused from an earlier call does not keep an old message after a
    // success.
    SetError(errorText, {});
    if (!r.Start.isValid()) {
        SetError(errorText, QStringLiteral("Aktuální záznam nemá datum, od kterého by se mohl opakovat."));
        return {};
    }
    if (r.Step < 1) {
        SetError(errorText, QStringLiteral("Interval opakování musí být alespoň 1."));
        return {};
    }
    if (r.ByCount && r.Count < 1) {
        SetError(errorText, QStringLiteral("Počet kopií musí být alespoň 1."));
        return {};
    }
    // Rejecting a too large Count here means that a series by count cannot reach the limit test
    // inside the loop; that one serves only a series by end date.
    if (r.ByCount && r.Count > kMaxRecurrenceCopies) {
        SetError(errorText, QStringLiteral("Počet kopií nesmí být větší než %1.").arg(kMaxRecurrenceCopies));
        return {};
    }
    if (!r.ByCount && !r.End.isValid()) {
        SetError(errorText, QStringLiteral("Zadejte datum, do kterého se má záznam opakovat."));
        return {};
    }
    QList<QDate> dates;
    // The loop needs no condition of its own: Step is at least 1, so the dates keep rising until
    // the count, the end date, the copy limit or the calendar stops them.
    for (qint64 k = 1;; ++k) {
        // Tested before the next date is computed, so a series whose last copy lies just inside
        // the calendar does not fail on a date it does not need.
        if (r.ByCount && dates.size() == r.Count)
            break;
        const QDate date = NthDate(r.Start, r.Unit, k * r.Step);
        // The result is all or nothing: the dates collected so far are dropped, so a caller cannot
        // mistake a cut series for a complete one.
        if (!date.isValid()) {
            SetError(errorText, QStringLiteral("Data kopií přesahují rozsah kalendáře."));
            return {};
        }
        // End itself still counts: monthly from 15.01.2024 to 15.04.2024 gives three copies, and k
        // = 4 (15.05.2024) ends the loop. Standing before the limit test, this lets a series of
        // exactly 999 copies through; only a 1000th date within End is an error.
        if (!r.ByCount && date > r.End)
            break;
        if (dates.size() == kMaxRecurrenceCopies) {
            SetError(errorText, QStringLiteral("Počet kopií nesmí být větší než %1.").arg(kMaxRecurrenceCopies));
            return {};
        }
        dates << date;
    }
    // Only a series by end date can be empty here, when its first copy already falls after End.
    if (dates.isEmpty())
        SetError(errorText, QStringLiteral("Do zadaného data nepřipadá žádná kopie."));
    return dates;
}

QStringList RecurrenceDateTexts(const QList<QDate>& dates)
{
    QStringList texts;
    texts.reserve(dates.size());
    for (const QDate& d : dates)
        texts << d.toString(kDateFormat);
    return texts;
}

// The controls get their starting values before their change signals are connected, so UpdateDates
// cannot run while some of the widgets it reads are still uninitialised pointers. The call at the
// end fills the list for the first time.
TfmAskRecurrence::TfmAskRecurrence(const QDate& startDate, QWidget* parent) : QDialog(parent), m_start(startDate)
{
    setObjectName(QStringLiteral("fmAskRecurrence"));
    setWindowTitle(QStringLiteral("Vytvoření opakované kopie aktuálního záznamu"));

    laStart = new QLabel(QStringLiteral("Datum aktuálního záznamu: %1")
                             .arg(startDate.isValid() ? startDate.toString(kDateFormat) : QString()),
                         this);
    laStart->setObjectName(QStringLiteral("laStart"));

    auto* gbInterval = new QGroupBox(QStringLiteral("Interval opakování"), this);
    seStep = new QSpinBox(gbInterval);
    seStep->setObjectName(QStringLiteral("seStep"));
    seStep->setRange(1, 999);
    seStep->setValue(1);
    cbUnit = new QComboBox(gbInterval);
    cbUnit->setObjectName(QStringLiteral("cbUnit"));
    // The order must match TRecurrenceUnit, because the index is cast to the enumeration in
    // Recurrence() and from it in the line below.
    cbUnit->addItems({QStringLiteral("den"), QStringLiteral("týden"), QStringLiteral("měsíc"),
                      QStringLiteral("čtvrtletí"), QStringLiteral("rok")});
    cbUnit->setCurrentIndex(static_cast<int>(TRecurrenceUnit::Mesic));
    auto* laStep = new QLabel(QStringLiteral("&Počet jednotek:"), gbInterval);
    laStep->setBuddy(seStep);
    auto* laUnit = new QLabel(QStringLiteral("&Jednotka:"), gbInterval);
    laUnit->setBuddy(cbUnit);
    auto* intervalLayout = new QGridLayout(gbInterval);
    intervalLayout->addWidget(laStep, 0, 0);
    intervalLayout->addWidget(seStep, 0, 1);
    intervalLayout->addWidget(laUnit, 1, 0);
    intervalLayout->addWidget(cbUnit, 1, 1);

    auto* gbExtent = new QGroupBox(QStringLiteral("Rozsah opakování"), this);
    rbCount = new QRadioButton(QStringLiteral("Počet &kopií:"), gbExtent);
    rbCount->setObjectName(QStringLiteral("rbCount"));
    rbCount->setChecked(true);
    seCount = new QSpinBox(gbExtent);
    seCount->setObjectName(QStringLiteral("seCount"));
    seCount->setRange(1, kMaxRecurrenceCopies);
    seCount->setValue(1);
    rbEnd = new QRadioButton(QStringLiteral("Opakovat &do data:"), gbExtent);
    rbEnd->setObjectName(QStringLiteral("rbEnd"));
    dtpEnd = new QDateEdit(gbExtent);
    dtpEnd->setObjectName(QStringLiteral("dtpEnd"));
    dtpEnd->setCalendarPopup(true);
    dtpEnd->setDisplayFormat(kDateFormat);
    // Only a proposal: the date edit stays disabled until rbEnd is chosen, and RecurrenceDates
    // ignores End while ByCount is set.
    dtpEnd->setDate(startDate.isValid() ? startDate.addYears(1) : QDate::currentDate());
    dtpEnd->setEnabled(false);
    auto* extentGroup = new QButtonGroup(gbExtent);
    extentGroup->addButton(rbCount);
    extentGroup->addButton(rbEnd);
    auto* extentLayout = new QGridLayout(gbExtent);
    extentLayout->addWidget(rbCount, 0, 0);
    extentLayout->addWidget(seCount, 0, 1);
    extentLayout->addWidget(rbEnd, 1, 0);
    extentLayout->addWidget(dtpEnd, 1, 1);

    auto* laDates = new QLabel(QStringLiteral("Data kopií:"), this);
    lbDates = new QListWidget(this);
    lbDates->setObjectName(QStringLiteral("lbDates"));
    lbDates->setSelectionMode(QAbstractItemView::NoSelection);
    lbDates->setFocusPolicy(Qt::NoFocus);
    laDates->setBuddy(lbDates);
    laInfo = new QLabel(this);
    laInfo->setObjectName(QStringLiteral("laInfo"));
    laInfo->setWordWrap(true);

    btOK = new QPushButton(QStringLiteral("&OK"), this);
    btOK->setObjectName(QStringLiteral("btOK"));
    btOK->setDefault(true);
    btCancel = new QPushButton(QStringLiteral("&Storno"), this);
    btCancel->setObjectName(QStringLiteral("btCancel"));
    // Tests the list again besides the button's enabled state, so the dialog cannot be accepted by
    // this button without dates.
    connect(btOK, &QPushButton::clicked, this, [this] {
        if (!m_dates.isEmpty())
            accept();
    });
    connect(btCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* left = new QVBoxLayout;
    left->addWidget(laStart);
    left->addWidget(gbInterval);
    left->addWidget(gbExtent);
    left->addWidget(laInfo);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(laDates);
    right->addWidget(lbDates);
    auto* body = new QHBoxLayout;
    body->addLayout(left, 3);
    body->addLayout(right, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btOK);
    buttons->addWidget(btCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body);
    layout->addLayout(buttons);
    resize(460, 300);

    connect(seStep, &QSpinBox::valueChanged, this, &TfmAskRecurrence::UpdateDates);
    connect(cbUnit, &QComboBox::currentIndexChanged, this, &TfmAskRecurrence::UpdateDates);
    connect(seCount, &QSpinBox::valueChanged, this, &TfmAskRecurrence::UpdateDates);
    connect(dtpEnd, &QDateEdit::dateChanged, this, &TfmAskRecurrence::UpdateDates);
    // One connection serves both radio buttons: the group is exclusive, so choosing rbEnd unchecks
    // rbCount and arrives here with byCount false.
    connect(rbCount, &QRadioButton::toggled, this, [this](bool byCount) {
        seCount->setEnabled(byCount);
        dtpEnd->setEnabled(!byCount);
        UpdateDates();
    });
    UpdateDates();
}

TRecurrence TfmAskRecurrence::Recurrence() const
{
    TRecurrence r;
    r.Start = m_start;
    r.Step = seStep->value();
    // A combo box without a selection has index -1; clamping turns it into 0 (Den) instead of an
    // invalid enumerator.
    r.Unit = static_cast<TRecurrenceUnit>(std::clamp(cbUnit->currentIndex(), 0, 4));
    r.ByCount = rbCount->isChecked();
    r.Count = seCount->value();
    r.End = dtpEnd->date();
    return r;
}

// The one place that changes m_dates, so the list, the message and the OK button stay in step. An
// error leaves the list empty, shows its text in place of the count and disables OK.
void TfmAskRecurrence::UpdateDates()
{
    QString error;
    m_dates = RecurrenceDates(Recurrence(), &error);
    lbDates->clear();
    lbDates->addItems(RecurrenceDateTexts(m_dates));
    laInfo->setText(error.isEmpty() ? QStringLiteral("Počet kopií: %1").arg(m_dates.size()) : error);
    btOK->setEnabled(!m_dates.isEmpty());
}

bool AskRecurrenceDates(QStringList& dateList, const QDate& startDate)
{
    TfmAskRecurrence dialog(startDate, QApplication::activeWindow());
    if (dialog.exec() != QDialog::Accepted || dialog.Dates().isEmpty())
        return false;
    dateList = RecurrenceDateTexts(dialog.Dates());
    return true;
}

}  // namespace pelorn::ledger
