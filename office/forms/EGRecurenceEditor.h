#pragma once

#include "data/QGSchedulerEvents.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QRadioButton;
class QSpinBox;
class QStackedWidget;

namespace pelorn::office {

// The recurrence editor: the rule of a recurring event with Czech texts
// (daily, weekly on chosen weekdays, monthly on a day or a weekday, yearly;
// every n; no end, after a count, or by a date). It only writes the rule.
class TfmGRecurenceEditor : public QDialog {
    Q_OBJECT
public:
    explicit TfmGRecurenceEditor(QWidget* parent = nullptr);

    void SetPattern(const data::TRecurrencePattern& pattern);
    data::TRecurrencePattern Pattern() const;
    // The user chose "Odstranit opakování".
    bool RemoveRequested() const { return m_remove; }

    QRadioButton* rbKind[4];
    QSpinBox* edInterval;
    QCheckBox* cbDay[7];
    QRadioButton* rbByDay;
    QRadioButton* rbByWeekday;
    QSpinBox* edMonthDay;
    QComboBox* cbWeekOfMonth;
    QComboBox* cbWeekday;
    QComboBox* cbMonth;
    QRadioButton* rbNoEnd;
    QRadioButton* rbCount;
    QRadioButton* rbUntil;
    QSpinBox* edCount;
    QDateEdit* edUntil;

private:
    void KindChanged();
    QStackedWidget* m_pages;
    bool m_remove = false;
};

}  // namespace pelorn::office
