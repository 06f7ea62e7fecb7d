/*
 * Edits a recurrence rule in a modal-style dialog and converts it both ways between a
 * TRecurrencePattern and the controls. SetPattern loads a rule and Pattern reads one back, while
 * KindChanged keeps the detail page in step with the chosen kind. The controls are the only store
 * of the rule, so whatever a control cannot show is adjusted on loading. A separate flag,
 * m_remove, reports that the recurrence is to be dropped instead of changed.
 */
#include "office/forms/EGRecurenceEditor.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace pelorn::office {

using data::TRecurrenceEnd;
using data::TRecurrenceKind;

namespace {

// Monday comes first: the rule's weekday number is the index here plus one, so 1 is Monday and 7
// is Sunday. The check boxes and the weekday list both depend on this order.
const char16_t* const kWeekdays[] = {u"pondělí", u"úterý", u"středa", u"čtvrtek", u"pátek", u"sobota", u"neděle"};
const char16_t* const kMonths[] = {u"leden",    u"únor",  u"březen", u"duben", u"květen",   u"červen",
                                   u"červenec", u"srpen", u"září",   u"říjen", u"listopad", u"prosinec"};
// The weeks of a month offered, with their numbers in the rule.
const std::pair<int, const char16_t*> kWeeks[] = {
    {1, u"první"}, {2, u"druhý"}, {3, u"třetí"}, {4, u"čtvrtý"}, {-1, u"poslední"}};

}  // namespace

// Builds all controls, then fills them from a default pattern. Radio buttons exclude one another
// within the same parent widget, so the kind, the day choice and the end choice stay three
// independent groups only while their parents differ.
TfmGRecurenceEditor::TfmGRecurenceEditor(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmGRecurenceEditor"));
    setWindowTitle(QStringLiteral("Opakování události"));
    auto* kinds = new QGroupBox(QStringLiteral("Opakovat"), this);
    auto* kindLayout = new QVBoxLayout(kinds);
    const char16_t* kindNames[] = {u"&Denně", u"&Týdně", u"&Měsíčně", u"&Ročně"};
    // The button index doubles as the numeric value of TRecurrenceKind, so the captions must keep
    // the order of that enumeration.
    for (int i = 0; i < 4; ++i) {
        rbKind[i] = new QRadioButton(QString::fromUtf16(kindNames[i]), kinds);
        kindLayout->addWidget(rbKind[i]);
        connect(rbKind[i], &QRadioButton::toggled, this, &TfmGRecurenceEditor::KindChanged);
    }
    kindLayout->addStretch();

    auto* detail = new QWidget(this);
    auto* detailLayout = new QVBoxLayout(detail);
    auto* everyRow = new QHBoxLayout;
    everyRow->addWidget(new QLabel(QStringLiteral("Každý (každých)"), detail));
    edInterval = new QSpinBox(detail);
    edInterval->setRange(1, 999);
    everyRow->addWidget(edInterval);
    everyRow->addWidget(new QLabel(QStringLiteral("den / týden / měsíc / rok"), detail));
    everyRow->addStretch();
    detailLayout->addLayout(everyRow);

    // The order in which pages are added is their index in KindChanged: 0 daily, 1 weekly, 2
    // monthly and yearly together.
    m_pages = new QStackedWidget(detail);
    m_pages->addWidget(new QWidget(m_pages));  // daily: nothing more
    auto* weekly = new QWidget(m_pages);
    auto* weeklyLayout = new QGridLayout(weekly);
    for (int i = 0; i < 7; ++i) {
        cbDay[i] = new QCheckBox(QString::fromUtf16(kWeekdays[i]), weekly);
        weeklyLayout->addWidget(cbDay[i], i / 4, i % 4);
    }
    m_pages->addWidget(weekly);
    auto* monthly = new QWidget(m_pages);
    auto* monthlyLayout = new QGridLayout(monthly);
    rbByDay = new QRadioButton(QStringLiteral("Dne"), monthly);
    rbByWeekday = new QRadioButton(QStringLiteral("Každý"), monthly);
    edMonthDay = new QSpinBox(monthly);
    edMonthDay->setRange(1, 31);
    cbWeekOfMonth = new QComboBox(monthly);
    // The week number travels as item data because the position cannot yield it: the last entry
    // has index 4 but stands for -1.
    for (const auto& [number, name] : kWeeks)
        cbWeekOfMonth->addItem(QString::fromUtf16(name), number);
    cbWeekday = new QComboBox(monthly);
    for (const char16_t* name : kWeekdays)
        cbWeekday->addItem(QString::fromUtf16(name));
    cbMonth = new QComboBox(monthly);
    for (const char16_t* name : kMonths)
        cbMonth->addItem(QString::fromUtf16(name));
    monthlyLayout->addWidget(new QLabel(QStringLiteral("Měsíc"), monthly), 0, 0);
    monthlyLayout->addWidget(cbMonth, 0, 1);
    monthlyLayout->addWidget(rbByDay, 1, 0);
    monthlyLayout->addWidget(edMonthDay, 1, 1);
    monthlyLayout->addWidget(rbByWeekday, 2, 0);
    monthlyLayout->addWidget(cbWeekOfMonth, 2, 1);
    monthlyLayout->addWidget(cbWeekday, 2, 2);
    m_pages->addWidget(monthly);
    detailLayout->addWidget(m_pages);

    auto* ends = new QGroupBox(QStringLiteral("Rozsah opakování"), this);
    auto* endLayout = new QGridLayout(ends);
    rbNoEnd = new QRadioButton(QStringLiteral("Bez konce"), ends);
    rbCount = new QRadioButton(QStringLiteral("Konec po počtu opakování"), ends);
    rbUntil = new QRadioButton(QStringLiteral("Konec dne"), ends);
    edCount = new QSpinBox(ends);
    edCount->setRange(1, 999);
    edUntil = new QDateEdit(ends);
    edUntil->setDisplayFormat(QStringLiteral("d.M.yyyy"));
    edUntil->setCalendarPopup(true);
    endLayout->addWidget(rbNoEnd, 0, 0);
    endLayout->addWidget(rbCount, 1, 0);
    endLayout->addWidget(edCount, 1, 1);
    endLayout->addWidget(rbUntil, 2, 0);
    endLayout->addWidget(edUntil, 2, 1);

    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("&Storno"), QDialogButtonBox::RejectRole);
    auto* remove = buttons->addButton(QStringLiteral("&Odstranit opakování"), QDialogButtonBox::DestructiveRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A button with the destructive role triggers neither accepted nor rejected of the button box,
    // so it needs its own connection. The dialog then closes as accepted, just as with OK, and
    // only m_remove tells the two apart; it is set first so that it is readable once accept()
    // reports the result.
    connect(remove, &QPushButton::clicked, this, [this] {
        m_remove = true;
        accept();
    });

    auto* top = new QHBoxLayout;
    top->addWidget(kinds);
    top->addWidget(detail, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(ends);
    layout->addWidget(buttons);
    // Must stay last: checking the first kind button fires KindChanged, which uses m_pages and
    // cbMonth.
    SetPattern({});
}

// Runs for the button switched off as well as for the one switched on, so it reads the state of
// the buttons afresh and a repeated call does no harm.
void TfmGRecurenceEditor::KindChanged()
{
    int kind = 0;
    for (int i = 0; i < 4; ++i)
        if (rbKind[i]->isChecked())
            kind = i;
    // Yearly is kind 3 but has no page of its own: min(3, 2) shows the monthly page, where the
    // month list is then enabled for it alone.
    m_pages->setCurrentIndex(std::min(kind, 2));
    cbMonth->setEnabled(kind == 3);
}

// Spin boxes pull values into their range, so an interval of 0 is shown, and later returned, as 1.
// Kind is used as an index unchecked and has to be 0 to 3.
void TfmGRecurenceEditor::SetPattern(const data::TRecurrencePattern& p)
{
    rbKind[static_cast<int>(p.Kind)]->setChecked(true);
    edInterval->setValue(p.Interval);
    for (int i = 0; i < 7; ++i)
        cbDay[i]->setChecked(p.Weekdays.contains(i + 1));
    (p.ByWeekday ? rbByWeekday : rbByDay)->setChecked(true);
    edMonthDay->setValue(p.MonthDay);
    // findData answers -1 for a week number not on offer, which max turns into the first entry; a
    // stored -1 is found at index 4.
    cbWeekOfMonth->setCurrentIndex(std::max(0, cbWeekOfMonth->findData(p.WeekOfMonth)));
    cbWeekday->setCurrentIndex(std::clamp(p.Weekday, 1, 7) - 1);
    cbMonth->setCurrentIndex(std::clamp(p.Month, 1, 12) - 1);
    (p.End == TRecurrenceEnd::AfterCount ? rbCount
     : p.End == TRecurrenceEnd::ByDate   ? rbUntil
                                         : rbNoEnd)
        ->setChecked(true);
    edCount->setValue(p.Count);
    // A rule without an end date proposes today, so the field holds a usable date if the user
    // switches to that ending.
    edUntil->setDate(p.Until.isValid() ? p.Until : QDate::currentDate());
    // setChecked emits nothing when the kind was already selected, so the page and the month list
    // are set here in either case.
    KindChanged();
}

// Builds the rule from the controls. Only fields that matter for the chosen kind and ending are
// filled; the others keep the defaults of TRecurrencePattern, even if their hidden or unused
// controls hold something else.
data::TRecurrencePattern TfmGRecurenceEditor::Pattern() const
{
    data::TRecurrencePattern p;
    for (int i = 0; i < 4; ++i)
        if (rbKind[i]->isChecked())
            p.Kind = static_cast<TRecurrenceKind>(i);
    p.Interval = edInterval->value();
    // Day numbers come out in ascending order: with Wednesday and Friday ticked, i is 2 and 4 and
    // the list becomes 3, 5.
    if (p.Kind == TRecurrenceKind::Weekly)
        for (int i = 0; i < 7; ++i)
            if (cbDay[i]->isChecked())
                p.Weekdays << i + 1;
    // Both the day of the month and the week with its weekday are returned; ByWeekday says which
    // of them applies.
    if (p.Kind == TRecurrenceKind::Monthly || p.Kind == TRecurrenceKind::Yearly) {
        p.ByWeekday = rbByWeekday->isChecked();
        p.MonthDay = edMonthDay->value();
        p.WeekOfMonth = cbWeekOfMonth->currentData().toInt();
        p.Weekday = cbWeekday->currentIndex() + 1;
    }
    if (p.Kind == TRecurrenceKind::Yearly)
        p.Month = cbMonth->currentIndex() + 1;
    p.End = rbCount->isChecked()   ? TRecurrenceEnd::AfterCount
            : rbUntil->isChecked() ? TRecurrenceEnd::ByDate
                                   : TRecurrenceEnd::Never;
    if (p.End == TRecurrenceEnd::AfterCount)
        p.Count = edCount->value();
    if (p.End == TRecurrenceEnd::ByDate)
        p.Until = edUntil->date();
    return p;
}

}  // namespace pelorn::office
