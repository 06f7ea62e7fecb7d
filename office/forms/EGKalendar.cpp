/*
 * Shows the days of the calendar table in a grid and in a month calendar that follow each other. A
 * move in the grid reaches the month calendar through DataSetChanged, and a day picked there
 * reaches the grid through CalendarDateChosen and LocateDate; m_syncing stops either move from
 * echoing back. PaintMonth reads the marks of the month from the database when the window is
 * created, when the page changes and after a year has been generated. ShowCalendarReminders opens
 * the window on a day that has reminders.
 */
#include "office/forms/EGKalendar.h"

#include "data/DataModG.h"
#include "data/QGRegisters.h"
#include "foundation/FDBTable.h"
#include "foundation/FMsgBoxes.h"
#include "foundation/forms/FDBGrids.h"
#include "foundation/forms/FSysUtils.h"
#include "framework/QFAbsDbMenu.h"
#include "platform/dataset/ErrorBoundary.h"
#include "platform/dataset/TField.h"
#include "platform/db/Database.h"
#include "platform/db/SqlBuilder.h"
#include "platform/db/Statement.h"

#include <QAction>
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QTextCharFormat>

namespace pelorn::office {

using dataset::TDataSet;
using dataset::TDataSetState;
using db::SqlBuilder;
using namespace Qt::Literals::StringLiterals;

QPointer<TfmGKalendar> fmGKalendar;

namespace {

const QColor kWeekendText(128, 0, 0);  // maroon
const QColor kWeekendBack(240, 240, 240);
const QColor kHolidayBack(192, 220, 192);  // money green

// Counts up on entry and down in the destructor, so the count is right after an early return or an
// exception too. A counter lets scopes nest: two open scopes give 2, and m_syncing tests as false
// only when both are gone.
struct TSyncScope {
    int& counter;
    explicit TSyncScope(int& c) : counter(c) { ++counter; }
    ~TSyncScope() { --counter; }
};

}  // namespace

QColor KalendarRowBackground(const QDate& date, bool holiday)
{
    if (holiday)
        return kHolidayBack;
    // Qt numbers the days from Monday 1 to Sunday 7, so one comparison with Saturday (6) covers
    // the weekend; a Friday gives 5 and falls through to the invalid colour.
    if (date.isValid() && date.dayOfWeek() >= Qt::Saturday)
        return kWeekendBack;
    return {};
}

TfmGKalendar::TfmGKalendar(QWidget* parent)
    : TfmGAbsRegister(6050, GeneralModule().taKalendar, GeneralModule().dsKalendar, parent)
{
    setObjectName(u"fmGKalendar"_s);
    setWindowTitle(u"Kalendář"_s);
    SetGridColumns({u"Datum"_s, u"CaNazevDne"_s, u"Jmeno"_s, u"Svatek"_s});

    m_calendar = new QCalendarWidget(DetailPanel());
    m_calendar->setObjectName(u"Kalendar"_s);
    m_calendar->setLocale(QLocale(QLocale::Czech, QLocale::CzechRepublic));
    m_calendar->setFirstDayOfWeek(Qt::Monday);
    m_calendar->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    m_calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    QTextCharFormat weekend;
    weekend.setForeground(kWeekendText);
    m_calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    m_calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    auto* layout = new QHBoxLayout(DetailPanel());
    layout->addWidget(m_calendar);
    layout->addStretch();
    // A click on the day already selected emits clicked but not selectionChanged, while a move by
    // keyboard emits selectionChanged but not clicked, so both are connected.
    connect(m_calendar, &QCalendarWidget::clicked, this, &TfmGKalendar::CalendarDateChosen);
    connect(m_calendar, &QCalendarWidget::selectionChanged, this,
            [this] { CalendarDateChosen(m_calendar->selectedDate()); });
    connect(m_calendar, &QCalendarWidget::currentPageChanged, this, &TfmGKalendar::PaintMonth);
    // A double click (or Enter) on a day returns it in lookup mode.
    connect(m_calendar, &QCalendarWidget::activated, this, [this](const QDate& date) {
        CalendarDateChosen(date);
        GridDoubleClicked();
    });

    shell::TAbsDbMenu* menu = pmEditor();
    m_generate = menu->FunctionsMenu()->addAction(u"D&oplnit záznamy pro další rok"_s);
    m_generate->setObjectName(u"miGenerovat"_s);
    m_generate->setStatusTip(u"Vytvořit záznamy pro další rok"_s);
    m_generate->setToolTip(m_generate->statusTip());
    connect(m_generate, &QAction::triggered, this, [this] { GenerateNextYear(); });
    m_today = menu->FunctionsMenu()->addAction(u"&Dnes"_s);
    m_today->setObjectName(u"miDnes"_s);
    m_today->setStatusTip(u"Nastavit na dnešní datum"_s);
    m_today->setToolTip(m_today->statusTip());
    connect(m_today, &QAction::triggered, this, [this] { GoToday(); });
    connect(menu, &QMenu::aboutToShow, this, [this] { m_generate->setText(GenerateCaption()); });
}

TfmGKalendar::~TfmGKalendar() = default;

void TfmGKalendar::FormCreate()
{
    TfmGAbsRegister::FormCreate();
    FDBGrid1()->OnCalcCellColor = [](TFDBGrid* grid, int, int row, bool& highlighted, bool, QColor& background) {
        if (highlighted || !data::dmG || !grid->DataSetModel())
            return;
        TFTable& t = data::dmG->taKalendar;
        if (t.State() != TDataSetState::dsBrowse)
            return;
        QColor colour;
        const auto read = [&] {
            colour = KalendarRowBackground(t.FieldByName(u"Datum"_s)->Value().toDate(),
                                           t.FieldByName(u"Svatek"_s)->AsBoolean());
        };
        // The fields give the values of the current record. For another row the reader runs on
        // that row's buffer through WithRecord; without it each row would get the colour of the
        // current one.
        if (row == grid->DataSetModel()->CurrentRow()) {
            read();
        } else {
            dataset::GuardedCall([&] {
                if (const dataset::TRecordBuffer* rec = grid->DataSetModel()->RowRecord(row))
                    t.WithRecord(*rec, read);
            });
        }
        if (colour.isValid())
            background = colour;
    };
    // The window opens on today's row.
    LocateDate(QDate::currentDate());
    // currentPageChanged reports later page changes only, so the month shown at opening is painted
    // here.
    PaintMonth(m_calendar->yearShown(), m_calendar->monthShown());
}

QString TfmGKalendar::GenerateCaption()
{
    return u"Do&plnit záznamy pro rok %1"_s.arg(GeneralModule().NextCalendarDateToGenerate().year());
}

void TfmGKalendar::GenerateNextYear()
{
    TWaitCursorScope wait;
    TFTable& table = GeneralModule().taKalendar;
    // The destructor of enable below switches the controls on again, even when a step throws. That
    // happens at the end of the method, after the row has been located and the month painted.
    table.DisableControls();
    struct TEnable {
        TFTable& t;
        ~TEnable() { t.EnableControls(); }
    } enable{table};
    ReportedCall([&] {
        data::TKalendarGeneration made;
        if (const dataset::TRefusal refusal = GeneralModule().GenerateCalendarYear(made))
            MsgBoxError(windowTitle(), refusal.Message());
    });
    // The grid comes back to the day the month calendar shows, which the
    // new rows may hold now.
    LocateDate(m_calendar->selectedDate());
    PaintMonth(m_calendar->yearShown(), m_calendar->monthShown());
}

bool TfmGKalendar::LocateDate(const QDate& date)
{
    TFTable& table = GeneralModule().taKalendar;
    if (!table.Active() || !date.isValid())
        return false;
    // Stays false when Locate fails inside ReportedCall, so the caller sees an error as a day
    // without a row.
    bool found = false;
    ReportedCall([&] { found = table.Locate(u"Datum"_s, date); });
    return found;
}

void TfmGKalendar::GoToday()
{
    LocateDate(QDate::currentDate());
    // With m_syncing set, the selectionChanged caused by the next line makes CalendarDateChosen
    // return without a second search. The month calendar goes to today even when the table has no
    // row for it.
    TSyncScope sync(m_syncing);
    m_calendar->setSelectedDate(QDate::currentDate());
}

void TfmGKalendar::LocateLookupValue(const QString& keyFields, const QVariant& value)
{
    // A string of blanks counts as empty too; other values go on to the base class with their key
    // fields.
    if (value.isNull() || (value.typeId() == QMetaType::QString && value.toString().trimmed().isEmpty())) {
        LocateDate(QDate::currentDate());
        return;
    }
    TfmGAbsRegister::LocateLookupValue(keyFields, value);
}

void TfmGKalendar::DataSetChanged(TDataSet* dataSet)
{
    TfmGAbsRegister::DataSetChanged(dataSet);
    // m_calendar is null until the constructor has created it, and a notice that comes earlier is
    // dropped. A set m_syncing means that a move between grid and month calendar is already under
    // way.
    if (m_syncing || !m_calendar)
        return;
    TFTable& table = GeneralModule().taKalendar;
    if (dataSet != &table || !table.Active() || table.IsEmpty())
        return;
    const QDate date = table.FieldByName(u"Datum"_s)->Value().toDate();
    if (!date.isValid())
        return;
    TSyncScope sync(m_syncing);
    m_calendar->setSelectedDate(date);
}

void TfmGKalendar::CalendarDateChosen(const QDate& date)
{
    if (m_syncing)
        return;
    // Moving the table brings a DataSetChanged; the scope keeps it from setting the month calendar
    // again.
    TSyncScope sync(m_syncing);
    LocateDate(date);
}

void TfmGKalendar::PaintMonth(int year, int month)
{
    if (!m_calendar || !data::dmG || !data::dmG->dbS())
        return;
    // The month shown with the days around it.
    const QDate from = QDate(year, month, 1).addDays(-7);
    // For March 2025 the range runs from 22 February to 8 April, and the between below includes
    // both ends.
    const QDate to = QDate(year, month, 1).addMonths(1).addDays(7);
    // A null date clears the formats of all dates, so marks from an earlier painting do not
    // linger.
    m_calendar->setDateTextFormat(QDate(), QTextCharFormat());
    ReportedCall([&] {
        db::Database& db = *data::dmG->dbS();
        SqlBuilder q;
        q.raw(u"select "_s).identList({u"Datum"_s, u"Svatek"_s, u"Upozornit"_s}).raw(u" from "_s);
        q.ident(db.requireTable(u"GKALEND.DB"_s)).raw(u" where "_s).ident(u"Datum"_s).raw(u" between "_s);
        q.value(from).raw(u" and "_s).value(to);
        db::Statement st = db.prepare(q);
        while (st.next()) {
            // Columns count from 0 in the order of the select list: 0 Datum, 1 Svatek, 2
            // Upozornit. A reminder wins over a holiday, so a day with both is bold red.
            const bool holiday = st.boolean(1);
            const bool remind = st.boolean(2);
            if (!holiday && !remind)
                continue;
            QTextCharFormat format;
            format.setForeground(remind ? QColor(Qt::red) : kWeekendText);
            if (remind)
                format.setFontWeight(QFont::Bold);
            m_calendar->setDateTextFormat(st.date(0), format);
        }
    });
}

bool ShowGKalendarForm() { return ShowGRegisterForm(fmGKalendar); }

bool ShowCalendarReminders(const QDate& date)
{
    if (!data::dmG || !data::dmG->dbS() || !data::HasRemindersOnDate(date))
        return false;
    ShowGKalendarForm();
    // Opening can end without a window, and the pointer is null then.
    if (!fmGKalendar)
        return false;
    if (fmGKalendar->LocateDate(date))
        ReportedCall([] { fmGKalendar->FDBGrid1()->MarkedRows().ToggleMark(); });
    return true;
}

}  // namespace pelorn::office
