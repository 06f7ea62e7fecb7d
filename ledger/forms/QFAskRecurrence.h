#pragma once

#include <QDate>
#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

class QComboBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QSpinBox;

// Recurring copies of a record: the dates on which copies of the current
// record are made, asked of the user.
namespace pelorn::ledger {

enum class TRecurrenceUnit { Den, Tyden, Mesic, Ctvrtleti, Rok };

// How a record recurs: every Step units after Start, either Count times or
// up to and including End.
struct TRecurrence {
    QDate Start;
    int Step = 1;
    TRecurrenceUnit Unit = TRecurrenceUnit::Mesic;
    bool ByCount = true;
    int Count = 1;
    QDate End;
};

// The most copies one recurrence makes.
inline constexpr int kMaxRecurrenceCopies = 999;

// The dates of the copies in order: Start + k × Step units for k = 1, 2, …
// Months, quarters and years are counted from Start itself, keeping its day
// (the last day of a shorter month instead, and again the start's day in a
// longer one). Empty, with the reason in ErrorText, when Start is no date,
// Step or Count is below 1, End is missing or comes before the first copy,
// or there would be more than kMaxRecurrenceCopies copies.
QList<QDate> RecurrenceDates(const TRecurrence& recurrence, QString* errorText = nullptr);

// The dates as the program writes dates: "dd.MM.yyyy".
QStringList RecurrenceDateTexts(const QList<QDate>& dates);

// The dialog "Vytvoření opakované kopie aktuálního záznamu": the date of the
// current record, the interval (a number of days, weeks, months, quarters or
// years), the extent (a number of copies, or up to a date) and the list of
// the resulting dates, kept up to date as the user changes the values. OK is
// enabled only while the list has dates.
class TfmAskRecurrence : public QDialog {
    Q_OBJECT
public:
    explicit TfmAskRecurrence(const QDate& startDate, QWidget* parent = nullptr);

    QLabel* laStart;
    QSpinBox* seStep;
    QComboBox* cbUnit;
    QRadioButton* rbCount;
    QSpinBox* seCount;
    QRadioButton* rbEnd;
    QDateEdit* dtpEnd;
    QListWidget* lbDates;
    QLabel* laInfo;
    QPushButton* btOK;
    QPushButton* btCancel;

    // The recurrence as the controls give it, and its dates.
    TRecurrence Recurrence() const;
    const QList<QDate>& Dates() const { return m_dates; }

private:
    void UpdateDates();

    QDate m_start;
    QList<QDate> m_dates;
};

// Asks for the dates of recurring copies of a record dated StartDate. True
// on OK, and then DateList holds the dates of the copies as date texts, in
// order; false leaves DateList unchanged.
bool AskRecurrenceDates(QStringList& dateList, const QDate& startDate);

}  // namespace pelorn::ledger
