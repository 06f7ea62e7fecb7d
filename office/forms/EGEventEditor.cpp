/*
 * Edits one scheduler event held as the copy m_event. LoadEvent takes the copy and fills the
 * fields; SavedEvent starts from the copy and lays the field values over it, so parts of the event
 * without a field survive. EditRecurrence is the exception: it writes its result into m_event at
 * once, and SavedEvent carries it out. A caller therefore loads first, runs the dialog and asks
 * for SavedEvent when it was accepted. The file dialog for sounds can be replaced for all editors
 * through SetBrowse.
 */
#include "office/forms/EGEventEditor.h"

#include "office/forms/EGRecurenceEditor.h"
#include "office/forms/EGSoundPlayer.h"

#include "data/QGReminders.h"
#include "data/QGSchedulerEvents.h"
#include "foundation/FMsgBoxes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimeEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace pelorn::office {

namespace {

// The position is the event's State value, stored by SavedEvent as the combo index, so reordering
// the texts would change the meaning of stored events.
const char16_t* const kStates[] = {u"Volný", u"Předběžně", u"Obsazený", u"Mimo kancelář"};
// 15 has to stay in this list, because LoadEvent falls back to it.
const int kReminderMinutes[] = {0, 5, 10, 15, 30, 60, 120, 240, 720, 1440, 2880, 10080};

// Picks the largest unit that divides evenly, days before hours since whole days are whole hours
// too: 2880 gives "2 dny", 240 "4 hodiny", 30 "30 minut". Zero is divisible by everything and so
// is taken first.
QString MinutesText(int minutes)
{
    if (minutes == 0)
        return QStringLiteral("0 minut");
    if (minutes % 1440 == 0)
        return minutes == 1440 ? QStringLiteral("1 den") : QStringLiteral("%1 dny").arg(minutes / 1440);
    if (minutes % 60 == 0)
        return minutes == 60 ? QStringLiteral("1 hodina") : QStringLiteral("%1 hodiny").arg(minutes / 60);
    return QStringLiteral("%1 minut").arg(minutes);
}

// One function shared by all editors, empty until SetBrowse sets it; returned by reference so that
// it can be replaced in place.
TfmGEventEditor::TBrowse& Browse()
{
    static TfmGEventEditor::TBrowse browse;
    return browse;
}

}  // namespace

// Hands back the previous function so the caller can restore it. An empty function brings back the
// normal file dialog.
TfmGEventEditor::TBrowse TfmGEventEditor::SetBrowse(TBrowse browse)
{
    auto previous = std::move(Browse());
    Browse() = std::move(browse);
    return previous;
}

TfmGEventEditor::TfmGEventEditor(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmGEventEditor"));
    setWindowTitle(QStringLiteral("Událost"));
    edCaption = new QLineEdit(this);
    edCaption->setMaxLength(255);
    edLocation = new QLineEdit(this);
    edLocation->setMaxLength(255);
    auto dateEdit = [this] {
        auto* e = new QDateEdit(this);
        e->setDisplayFormat(QStringLiteral("d.M.yyyy"));
        e->setCalendarPopup(true);
        return e;
    };
    auto timeEdit = [this] {
        auto* e = new QTimeEdit(this);
        e->setDisplayFormat(QStringLiteral("HH:mm"));
        return e;
    };
    edStartDate = dateEdit();
    edStartTime = timeEdit();
    edFinishDate = dateEdit();
    edFinishTime = timeEdit();
    cbAllDay = new QCheckBox(QStringLiteral("Celodenní událost"), this);
    connect(cbAllDay, &QCheckBox::toggled, this, &TfmGEventEditor::AllDayChanged);
    cbLabel = new QComboBox(this);
    // Items are added in label order, so the combo index is the label index that LoadEvent and
    // SavedEvent convert from and to a colour. The first label gets no swatch.
    for (int i = 0; i < data::EventLabelCount(); ++i) {
        QPixmap swatch(12, 12);
        swatch.fill(QColor(QRgb(data::EventLabelColor(i))));
        cbLabel->addItem(i ? QIcon(swatch) : QIcon(), data::EventLabelName(i));
    }
    cbState = new QComboBox(this);
    for (const char16_t* s : kStates)
        cbState->addItem(QString::fromUtf16(s));
    cbReminder = new QCheckBox(QStringLiteral("Připomenutí"), this);
    cbReminderMinutes = new QComboBox(this);
    // The minutes travel as item data: LoadEvent searches by them and SavedEvent reads them back,
    // so the texts can change freely.
    for (int m : kReminderMinutes)
        cbReminderMinutes->addItem(MinutesText(m), m);
    edMessage = new QPlainTextEdit(this);
    edSound = new QLineEdit(this);
    edSound->setMaxLength(240);
    btPlay = new QToolButton(this);
    btPlay->setText(QStringLiteral("▶"));
    btPlay->setToolTip(QStringLiteral("Přehrát zvuk"));
    btBrowse = new QToolButton(this);
    btBrowse->setText(QStringLiteral("…"));
    btBrowse->setToolTip(QStringLiteral("Vybrat zvukový soubor"));
    connect(btPlay, &QToolButton::clicked, this, &TfmGEventEditor::PlaySound);
    connect(btBrowse, &QToolButton::clicked, this, &TfmGEventEditor::BrowseSound);
    btRecurrence = new QPushButton(QStringLiteral("&Opakování…"), this);
    connect(btRecurrence, &QPushButton::clicked, this, &TfmGEventEditor::EditRecurrence);

    // Lines up widgets in one form row; the stretch at the end keeps them to the left at their own
    // size.
    auto row = [](std::initializer_list<QWidget*> widgets) {
        auto* l = new QHBoxLayout;
        for (QWidget* w : widgets)
            l->addWidget(w);
        l->addStretch();
        return l;
    };
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Předmět"), edCaption);
    form->addRow(QStringLiteral("Místo"), edLocation);
    form->addRow(QStringLiteral("Začátek"), row({edStartDate, edStartTime, cbAllDay}));
    form->addRow(QStringLiteral("Konec"), row({edFinishDate, edFinishTime}));
    form->addRow(QStringLiteral("Označení"), row({cbLabel, new QWidget(this), cbState}));
    form->addRow(QString(), row({cbReminder, cbReminderMinutes, btRecurrence}));
    auto* soundRow = new QHBoxLayout;
    soundRow->addWidget(edSound, 1);
    soundRow->addWidget(btPlay);
    soundRow->addWidget(btBrowse);
    form->addRow(QStringLiteral("Zvuk"), soundRow);
    form->addRow(QStringLiteral("Poznámka"), edMessage);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("&Storno"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    resize(520, 420);
}

// Defined here because the header only declares TSoundPlayer, and unique_ptr needs the full type
// to delete it.
TfmGEventEditor::~TfmGEventEditor() = default;

// Only hides the times. Their values stay, so unticking the box brings them back.
void TfmGEventEditor::AllDayChanged()
{
    edStartTime->setVisible(!cbAllDay->isChecked());
    edFinishTime->setVisible(!cbAllDay->isChecked());
}

// Every field is set from the event, while m_event keeps the whole of it for SavedEvent. If a step
// throws, the fields after it keep what they showed before.
void TfmGEventEditor::LoadEvent(const data::TSchedulerEvent& event)
{
    m_event = event;
    try {
        const bool allDay = (event.Options & data::kEventAllDay) != 0;
        edCaption->setText(event.Caption);
        edLocation->setText(event.Location);
        edStartDate->setDate(event.Start.date());
        edStartTime->setTime(event.Start.time());
        // An all-day event ends at the start of the day after its last day.
        const QDateTime finish = allDay ? event.Finish.addDays(-1) : event.Finish;
        // An all-day event with Start 1.5. and Finish 3.5., both at 0:00, shows 2.5. as its last
        // day; SavedEvent adds the day again. An invalid finish is shown as the start.
        edFinishDate->setDate(finish.isValid() ? finish.date() : event.Start.date());
        edFinishTime->setTime(finish.isValid() ? finish.time() : event.Start.time());
        cbAllDay->setChecked(allDay);
        cbLabel->setCurrentIndex(data::EventLabelIndex(event.LabelColor));
        // A state outside the list is drawn to its nearest end, such as 7 to 3, so the combo
        // always has a valid line for SavedEvent to store.
        cbState->setCurrentIndex(std::clamp(event.State, 0, cbState->count() - 1));
        cbReminder->setChecked((event.Options & data::kEventReminder) != 0);
        const int minutes = cbReminderMinutes->findData(event.ReminderMinutesBeforeStart);
        // A value missing from the list, such as 45, is shown as 15 minutes.
        cbReminderMinutes->setCurrentIndex(minutes >= 0 ? minutes : cbReminderMinutes->findData(15));
        edMessage->setPlainText(event.Message);
        btRecurrence->setText(event.RecurrenceInfo.isEmpty() ? QStringLiteral("&Opakování…")
                                                             : QStringLiteral("&Opakování (nastaveno)…"));
        edSound->setText(data::EventSoundFile(event));
        // setChecked emits toggled only when the box changes, so the times are shown or hidden
        // here in any case.
        AllDayChanged();
    } catch (const std::exception& e) {
        MsgBoxError(QString(), QStringLiteral("Nelze načíst hodnoty\r\n") + QString::fromUtf8(e.what()));
    }
}

// Does not change m_event, so it can be called repeatedly. If a step throws, the event is still
// returned with the values set up to then.
data::TSchedulerEvent TfmGEventEditor::SavedEvent() const
{
    data::TSchedulerEvent e = m_event;
    try {
        const bool allDay = cbAllDay->isChecked();
        e.Caption = edCaption->text();
        e.Location = edLocation->text();
        // Clears just the two bits this dialog controls and sets them from the boxes; other option
        // bits pass through.
        e.Options = (e.Options & ~(data::kEventAllDay | data::kEventReminder)) | (allDay ? data::kEventAllDay : 0) |
                    (cbReminder->isChecked() ? data::kEventReminder : 0);
        if (allDay) {
            e.Start = QDateTime(edStartDate->date(), QTime(0, 0));
            // The finish is exclusive, and a last day before the start counts as the start day:
            // start 1.5. with end 30.4. gives Finish 2.5. at 0:00.
            e.Finish = QDateTime(std::max(edFinishDate->date(), edStartDate->date()).addDays(1), QTime(0, 0));
        } else {
            e.Start = QDateTime(edStartDate->date(), edStartTime->time());
            // A finish before the start is raised to the start, giving an event of zero length
            // rather than a negative one.
            e.Finish = std::max(e.Start, QDateTime(edFinishDate->date(), edFinishTime->time()));
        }
        e.LabelColor = data::EventLabelColor(cbLabel->currentIndex());
        e.State = cbState->currentIndex();
        // Kept even with the reminder off. With it on, 15 minutes before a 10:00 start goes 900
        // seconds back to 9:45; for an all-day event that is 23:45 of the day before.
        e.ReminderMinutesBeforeStart = cbReminderMinutes->currentData().toInt();
        // The reminder is pending from its time before the start on.
        e.ReminderDate =
            cbReminder->isChecked() ? e.Start.addSecs(-qint64(e.ReminderMinutesBeforeStart) * 60) : QDateTime();
        e.Message = edMessage->toPlainText();
        data::SetEventSoundFile(e, edSound->text().trimmed());
    } catch (const std::exception& ex) {
        MsgBoxError(QString(), QStringLiteral("Chyba při ukládání dat\r\n") + QString::fromUtf8(ex.what()));
    }
    return e;
}

void TfmGEventEditor::PlaySound()
{
    const QString file = edSound->text().trimmed();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    // Made on the first play and kept for later ones; done() stops it.
    if (!m_player)
        m_player = MakeSoundPlayer();
    m_player->Play(file);
}

void TfmGEventEditor::BrowseSound()
{
    const QFileInfo current(edSound->text().trimmed());
    // The program's folder cannot be written on Linux and holds no sounds of
    // the user's: without a current file the dialog starts in the home folder.
    const QString folder =
        !current.filePath().isEmpty() && current.isFile() ? current.absolutePath() : QDir::homePath();
    const QString caption = QStringLiteral("Zvukový soubor");
    const QString filter = QStringLiteral("Zvukové soubory (*.wav)");
    // An empty result means nothing was chosen and leaves the field as it was.
    const QString chosen = Browse() ? Browse()(this, caption, folder, filter)
                                    : QFileDialog::getOpenFileName(this, caption, folder, filter);
    if (chosen.isEmpty())
        return;
    if (!data::IsReadableWaveFile(chosen)) {
        MsgBoxError(caption, QStringLiteral("Soubor \"%1\" nelze přečíst nebo není zvukovým souborem WAV.")
                                 .arg(QDir::toNativeSeparators(chosen)));
        return;
    }
    edSound->setText(chosen);
}

// Starts from the stored rule, or from the start date now in the field if none can be read.
// Cancelling leaves m_event untouched; otherwise rule and Type change together, so an event with a
// rule is a pattern and one without is single.
void TfmGEventEditor::EditRecurrence()
{
    TfmGRecurenceEditor editor(this);
    const QString text = QString::fromUtf8(m_event.RecurrenceInfo);
    if (const auto pattern = data::ReadRecurrencePattern(text)) {
        editor.SetPattern(*pattern);
    } else {
        // A new rule starts from the event's start.
        data::TRecurrencePattern p;
        // For Wednesday 15.5.2024 this gives weekday 3, day 15 and month 5, so each kind of rule
        // begins with a value that fits the event.
        const QDate start = edStartDate->date();
        p.Weekdays = {start.dayOfWeek()};
        p.MonthDay = start.day();
        p.Month = start.month();
        p.Weekday = start.dayOfWeek();
        editor.SetPattern(p);
    }
    // Opened before the event editor itself shows (a new recurring event):
    // centred over the window the event editor belongs to.
    if (!isVisible() && parentWidget()) {
        // A dialog not yet shown has no final size, and the centring below needs it.
        editor.adjustSize();
        const QWidget* owner = parentWidget()->window();
        // Subtracting the editor's own centre turns the owner's centre into a top left corner:
        // centre 800, 500 and an editor of 400 by 300 give 601, 351.
        editor.move(owner->mapToGlobal(owner->rect().center()) - editor.rect().center());
    }
    if (editor.exec() != QDialog::Accepted)
        return;
    if (editor.RemoveRequested()) {
        m_event.RecurrenceInfo.clear();
        m_event.Type = data::kEventSingle;
    } else {
        // The old info is passed in along with the new pattern, not replaced by a text built from
        // the pattern alone.
        m_event.RecurrenceInfo = data::ReplaceRecurrenceRule(m_event.RecurrenceInfo, editor.Pattern());
        m_event.Type = data::kEventPattern;
    }
    // The button text is the dialog's only sign of a rule, so it has to match the wording used in
    // LoadEvent.
    btRecurrence->setText(m_event.RecurrenceInfo.isEmpty() ? QStringLiteral("&Opakování…")
                                                           : QStringLiteral("&Opakování (nastaveno)…"));
}

// accept, reject and Escape all end here, so a sound still playing stops however the dialog is
// closed.
void TfmGEventEditor::done(int result)
{
    if (m_player)
        m_player->Stop();
    QDialog::done(result);
}

}  // namespace pelorn::office
