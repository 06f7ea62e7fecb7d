/*
 * Builds the settings dialog of one pivot field and moves values between its controls and the
 * field. The constructor creates the controls, enables them by the field's type and area, and
 * loads the field's values. ApplyToField writes them back and has to be called separately, as the
 * buttons only close the dialog. The dialog works on the caller's field by reference, so the field
 * must outlive it. Loading and applying both branch on the area: summary kinds for data, sorting,
 * top values and grouping for columns and rows.
 */
#include "office/forms/EFmSetupPivotField.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <array>

namespace pelorn::office {

namespace {

// The grouping codes of the date options, in the dialog's order.
constexpr std::array<int, 8> kSetupDateCodes = {pgDay,        pgDayOfWeek, pgWeekOfMonth, pgDayOfYear,
                                                pgWeekOfYear, pgMonth,     pgQuarter,     pgYear};

}  // namespace

TfmSetupPivotField::TfmSetupPivotField(TPivotLayoutField& field, QWidget* parent) : QDialog(parent), m_field(field)
{
    setObjectName(QStringLiteral("fmSetupPivotField"));
    // Taken before LoadFromField renews the caption, so the title shows the caption as it came in.
    setWindowTitle(QStringLiteral("Vlastnosti (") + field.caption + QStringLiteral(")"));
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    layout->addLayout(top);

    // Radio buttons with the same parent exclude one another, so each group box holds an
    // independent choice.
    auto* gbSort = new QGroupBox(QStringLiteral(" Třídění "), this);
    auto* sortLayout = new QVBoxLayout(gbSort);
    rbNetridit = new QRadioButton(QStringLiteral("Netřídit"), gbSort);
    rbVzestupne = new QRadioButton(QStringLiteral("Vzestupně"), gbSort);
    rbSestupne = new QRadioButton(QStringLiteral("Sestupně"), gbSort);
    for (QRadioButton* b : {rbNetridit, rbVzestupne, rbSestupne})
        sortLayout->addWidget(b);
    top->addWidget(gbSort);

    auto* gbSummary = new QGroupBox(QStringLiteral(" Souhrn "), this);
    auto* summaryLayout = new QVBoxLayout(gbSummary);
    rbSoucet = new QRadioButton(QStringLiteral("Součet"), gbSummary);
    rbPrumer = new QRadioButton(QStringLiteral("Průměr"), gbSummary);
    rbMaximum = new QRadioButton(QStringLiteral("Maximum"), gbSummary);
    rbMinimum = new QRadioButton(QStringLiteral("Minimum"), gbSummary);
    rbPocet = new QRadioButton(QStringLiteral("Počet položek"), gbSummary);
    for (QRadioButton* b : {rbSoucet, rbPrumer, rbMaximum, rbMinimum, rbPocet})
        summaryLayout->addWidget(b);
    top->addWidget(gbSummary);

    auto* topValues = new QHBoxLayout;
    lbTop = new QLabel(QStringLiteral("Počet prvních N položek"), this);
    seTop = new QSpinBox(this);
    seTop->setRange(0, 1000000);
    lbTop->setBuddy(seTop);
    topValues->addWidget(lbTop);
    topValues->addWidget(seTop);
    topValues->addStretch();
    layout->addLayout(topValues);
    cbOthers = new QCheckBox(QStringLiteral("Zobrazit položky mimo skupinu"), this);
    layout->addWidget(cbOthers);

    gbGroup = new QGroupBox(QStringLiteral(" Skupinování "), this);
    auto* groupLayout = new QGridLayout(gbGroup);
    rbGroupValue = new QRadioButton(QStringLiteral("Skupina tvořena stejnou hodnotou"), gbGroup);
    rbGroupFirstChar = new QRadioButton(QStringLiteral("Skupina tvořena stejným prvním znakem"), gbGroup);
    groupLayout->addWidget(rbGroupValue, 0, 0);
    groupLayout->addWidget(rbGroupFirstChar, 1, 0);
    // Must keep the order of kSetupDateCodes: button i stands for code i when loading and
    // applying. The sixth text, "měsíce", thus pairs with pgMonth.
    const char* dates[] = {"dne", "dne týdne", "týdne měsíce", "dne roku", "týdne roku", "měsíce", "čtvrtletí", "roku"};
    // Rows 0 and 1 hold the two groupings above.
    int row = 2;
    for (const char* d : dates) {
        auto* b = new QRadioButton(QStringLiteral("Skupina tvořena stejnou hodnotou ") + QString::fromUtf8(d), gbGroup);
        rbGroupDates.push_back(b);
        groupLayout->addWidget(b, row++, 0);
    }
    layout->addWidget(gbGroup);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btPotvrdit = new QPushButton(QStringLiteral("Potvrdit"), this);
    btZrusit = new QPushButton(QStringLiteral("Zrušit"), this);
    btPotvrdit->setDefault(true);
    buttons->addWidget(btPotvrdit);
    buttons->addWidget(btZrusit);
    layout->addLayout(buttons);
    // Neither button writes the settings; after an accepted dialog the caller has to call
    // ApplyToField.
    connect(btPotvrdit, &QPushButton::clicked, this, &QDialog::accept);
    connect(btZrusit, &QPushButton::clicked, this, &QDialog::reject);

    // Both calls reach through the control pointers, so they come after the last control is
    // created.
    EnableControls();
    LoadFromField();
}

// Only enables or disables. A disabled control keeps its loaded value, and ApplyToField reads it
// like the others.
void TfmSetupPivotField::EnableControls()
{
    const TPivotSetupEnabling e = PivotSetupEnablingFor(m_field.type, m_field.area);
    for (QRadioButton* b : {rbNetridit, rbVzestupne, rbSestupne})
        b->setEnabled(e.sorting);
    for (QRadioButton* b : {rbSoucet, rbPrumer, rbMaximum, rbMinimum})
        b->setEnabled(e.summaries);
    // Has a flag of its own, so counting can be offered where the other summaries are not.
    rbPocet->setEnabled(e.countSummary);
    lbTop->setEnabled(e.topCount);
    seTop->setEnabled(e.topCount);
    cbOthers->setEnabled(e.showOthers);
    gbGroup->setEnabled(e.groupingBox);
    rbGroupValue->setEnabled(e.groupByValue);
    rbGroupFirstChar->setEnabled(e.groupByFirstChar);
    for (QRadioButton* b : rbGroupDates)
        b->setEnabled(e.groupByDate);
}

void TfmSetupPivotField::LoadFromField()
{
    m_suffix.clear();
    if (m_field.area == paData) {
        // Indexed by the summary code, so the buttons must follow the codes from psCount to
        // psAverage. The range check guards the index; a kind outside it leaves all five
        // unchecked.
        QRadioButton* kinds[] = {rbPocet, rbSoucet, rbMinimum, rbMaximum, rbPrumer};
        if (m_field.summaryKind >= psCount && m_field.summaryKind <= psAverage)
            kinds[m_field.summaryKind]->setChecked(true);
        m_suffix = PivotSummarySuffix(m_field.summaryKind);
    } else if (m_field.area == paColumn || m_field.area == paRow) {
        (m_field.sortOrder == soDescending  ? rbSestupne
         : m_field.sortOrder == soAscending ? rbVzestupne
                                            : rbNetridit)
            ->setChecked(true);
        seTop->setValue(m_field.topCount);
        cbOthers->setChecked(m_field.showOthers);
        if (m_field.groupInterval == pgValue)
            rbGroupValue->setChecked(true);
        else if (m_field.groupInterval == pgFirstChar)
            rbGroupFirstChar->setChecked(true);
        // An interval that matches no code leaves the date buttons as they are.
        for (size_t i = 0; i < kSetupDateCodes.size(); ++i)
            if (kSetupDateCodes[i] == m_field.groupInterval)
                rbGroupDates[i]->setChecked(true);
    }
    // The old suffix is stripped before the new one is added, so repeated loads don't pile up
    // suffixes. Outside the data area the suffix is empty. The constructor loads too, so the
    // field's caption is renewed even if the dialog is then cancelled.
    m_field.caption = PivotBaseCaption(m_field.caption) + m_suffix;
}

// Writes only the settings of the field's area; in other areas nothing changes. The caption is not
// touched: after a change of summary it takes LoadFromField to renew it.
void TfmSetupPivotField::ApplyToField()
{
    if (m_field.area == paData) {
        const std::pair<QRadioButton*, int> kinds[] = {
            {rbSoucet, psSum}, {rbPrumer, psAverage}, {rbMaximum, psMax}, {rbMinimum, psMin}, {rbPocet, psCount}};
        // With no button checked the field keeps its former kind.
        for (const auto& [button, kind] : kinds)
            if (button->isChecked())
                m_field.summaryKind = kind;
    } else if (m_field.area == paColumn || m_field.area == paRow) {
        // Neither direction checked means no sorting, unlike the summary and the grouping, which
        // then keep their old values.
        m_field.sortOrder = rbSestupne->isChecked() ? soDescending : rbVzestupne->isChecked() ? soAscending : soNone;
        m_field.topCount = seTop->value();
        m_field.showOthers = cbOthers->isChecked();
        if (rbGroupValue->isChecked())
            m_field.groupInterval = pgValue;
        else if (rbGroupFirstChar->isChecked())
            m_field.groupInterval = pgFirstChar;
        for (size_t i = 0; i < kSetupDateCodes.size(); ++i)
            if (rbGroupDates[i]->isChecked())
                m_field.groupInterval = kSetupDateCodes[i];
    }
}

}  // namespace pelorn::office
