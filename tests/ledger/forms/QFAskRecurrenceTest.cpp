/*
 * Checks the recurrence calculation on its own and then through the modal dialog that uses it.
 * ByCount and UpTo build a TRecurrence, RecurrenceDates turns it into the dates of the copies or
 * into an error text, and the cases compare both. The dialog test hands a lambda to WhenModal
 * before it calls AskRecurrenceDates, because that call returns only when the dialog has been
 * closed.
 */
#include "ledger/forms/QFAskRecurrence.h"

#include "framework/FrameworkTestSupport.h"
#include "framework/QFAskTestSupport.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace pelorn::ledger::test {
namespace {

// Takes day, month and year, the reverse of QDate's own order.
QDate D(int d, int m, int y) { return QDate(y, m, d); }

TRecurrence ByCount(const QDate& start, int step, TRecurrenceUnit unit, int count)
{
    // ByCount is not set here, so the count cases rely on its default being true; UpTo is the one
    // that switches it off.
    TRecurrence r;
    r.Start = start;
    r.Step = step;
    r.Unit = unit;
    r.Count = count;
    return r;
}

TRecurrence UpTo(const QDate& start, int step, TRecurrenceUnit unit, const QDate& end)
{
    // The count of 0 would be refused in a recurrence by count; with ByCount false the end date
    // decides and the count plays no part.
    TRecurrence r = ByCount(start, step, unit, 0);
    r.ByCount = false;
    r.End = end;
    return r;
}

struct DatesCase {
    const char* name;
    TRecurrence recurrence;
    QList<QDate> dates;
};

TEST(RecurrenceDates, CopiesFollowTheIntervalFromTheRecordsDate)
{
    using U = TRecurrenceUnit;
    // The start is never among the copies. Each date is reckoned from the start, not from the copy
    // before: 31 January 2008 gives 29 February and then 31 March, where counting on from February
    // would give 29 March.
    const DatesCase cases[] = {
        {"days", ByCount(D(30, 12, 2008), 2, U::Den, 3), {D(1, 1, 2009), D(3, 1, 2009), D(5, 1, 2009)}},
        {"weeks", ByCount(D(1, 1, 2009), 1, U::Tyden, 2), {D(8, 1, 2009), D(15, 1, 2009)}},
        {"month ends keep the start's day where the month has it",
         ByCount(D(31, 1, 2008), 1, U::Mesic, 4),
         {D(29, 2, 2008), D(31, 3, 2008), D(30, 4, 2008), D(31, 5, 2008)}},
        {"quarters", ByCount(D(15, 11, 2008), 1, U::Ctvrtleti, 2), {D(15, 2, 2009), D(15, 5, 2009)}},
        {"leap day in other years", ByCount(D(29, 2, 2008), 1, U::Rok, 2), {D(28, 2, 2009), D(28, 2, 2010)}},
        {"two months", ByCount(D(10, 1, 2009), 2, U::Mesic, 2), {D(10, 3, 2009), D(10, 5, 2009)}},
        {"up to a date, the end included",
         UpTo(D(5, 1, 2009), 1, U::Mesic, D(5, 4, 2009)),
         {D(5, 2, 2009), D(5, 3, 2009), D(5, 4, 2009)}},
        {"up to a date between copies", UpTo(D(5, 1, 2009), 1, U::Mesic, D(4, 3, 2009)), {D(5, 2, 2009)}},
    };
    for (const DatesCase& c : cases) {
        // Filled beforehand, so that the check below proves that a success clears an old error
        // text.
        QString error = QStringLiteral("x");
        EXPECT_EQ(RecurrenceDates(c.recurrence, &error), c.dates) << c.name;
        EXPECT_TRUE(error.isEmpty()) << c.name;
    }
    EXPECT_EQ(RecurrenceDateTexts({D(1, 2, 2009), D(15, 11, 2010)}),
              (QStringList{QStringLiteral("01.02.2009"), QStringLiteral("15.11.2010")}));
}

TEST(RecurrenceDates, ImpossibleRecurrencesGiveNoDatesAndTheReason)
{
    using U = TRecurrenceUnit;
    struct Refusal {
        TRecurrence recurrence;
        const char* error;
    };
    // The limit of 999 holds for both ways of ending: daily copies from 1 January 2009 to 1
    // January 2020 would be 4017. In the last case the first copy would fall on 1 February, one
    // day after the end.
    const Refusal cases[] = {
        {ByCount(QDate(), 1, U::Mesic, 1), "Aktuální záznam nemá datum, od kterého by se mohl opakovat."},
        {ByCount(D(1, 1, 2009), 0, U::Mesic, 1), "Interval opakování musí být alespoň 1."},
        {ByCount(D(1, 1, 2009), 1, U::Mesic, 0), "Počet kopií musí být alespoň 1."},
        {ByCount(D(1, 1, 2009), 1, U::Den, 1000), "Počet kopií nesmí být větší než 999."},
        {UpTo(D(1, 1, 2009), 1, U::Den, D(1, 1, 2020)), "Počet kopií nesmí být větší než 999."},
        {UpTo(D(1, 1, 2009), 1, U::Mesic, QDate()), "Zadejte datum, do kterého se má záznam opakovat."},
        {UpTo(D(1, 1, 2009), 1, U::Mesic, D(31, 1, 2009)), "Do zadaného data nepřipadá žádná kopie."},
    };
    for (const Refusal& c : cases) {
        QString error;
        EXPECT_TRUE(RecurrenceDates(c.recurrence, &error).isEmpty()) << c.error;
        EXPECT_EQ(error, QString::fromUtf8(c.error));
    }
    // The highest count still accepted; the error argument may be left out.
    EXPECT_EQ(RecurrenceDates(ByCount(D(1, 1, 2009), 1, U::Den, 999)).size(), 999);
}

// The dialog shows the dates as the values change and gives them on OK.
TEST(RecurrenceDialog, OkGivesTheDatesShownAndCancelKeepsTheList)
{
    shell::test::EnsureApp();
    QString caption;
    QStringList shown;
    bool okWithoutDates = true;
    shell::test::WhenModal([&](QWidget* modal) {
        auto* dialog = qobject_cast<TfmAskRecurrence*>(modal);
        ASSERT_NE(dialog, nullptr);
        caption = dialog->windowTitle();
        // From 31 December the end leaves ten days, too few for the unit the dialog starts with,
        // so the list is empty and OK must be disabled.
        dialog->rbEnd->setChecked(true);
        dialog->dtpEnd->setDate(D(10, 1, 2009));
        okWithoutDates = dialog->btOK->isEnabled();
        dialog->rbCount->setChecked(true);
        // The index is the enum's value, so the items of the combo box have to stand in the order
        // of TRecurrenceUnit.
        dialog->cbUnit->setCurrentIndex(static_cast<int>(TRecurrenceUnit::Ctvrtleti));
        dialog->seCount->setValue(3);
        for (int i = 0; i < dialog->lbDates->count(); ++i)
            shown << dialog->lbDates->item(i)->text();
        dialog->btOK->click();
    });
    QStringList dates;
    ASSERT_TRUE(AskRecurrenceDates(dates, D(31, 12, 2008)));
    EXPECT_EQ(caption, QStringLiteral("Vytvoření opakované kopie aktuálního záznamu"));
    EXPECT_FALSE(okWithoutDates) << "no copy falls before the end date";
    const QStringList expected{QStringLiteral("31.03.2009"), QStringLiteral("30.06.2009"),
                               QStringLiteral("30.09.2009")};
    EXPECT_EQ(shown, expected);
    EXPECT_EQ(dates, expected);

    // The second round passes in the dates of the first, so a cancelled dialog that cleared or
    // replaced them would be noticed.
    shell::test::WhenModal([](QWidget* modal) {
        auto* dialog = qobject_cast<TfmAskRecurrence*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->btCancel->click();
    });
    EXPECT_FALSE(AskRecurrenceDates(dates, D(31, 12, 2008)));
    EXPECT_EQ(dates, expected);
}

}  // namespace
}  // namespace pelorn::ledger::test
