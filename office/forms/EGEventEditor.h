#pragma once

#include "data/QGScheduler.h"

#include <QDialog>

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTimeEdit;
class QToolButton;

namespace pelorn::office {

class TSoundPlayer;

// The event editor of the scheduler: caption, location, start, finish,
// all-day, label, state, reminder, message, the recurrence, and the sound
// file played for the event's reminder (with its play and browse buttons).
class TfmGEventEditor : public QDialog {
    Q_OBJECT
public:
    explicit TfmGEventEditor(QWidget* parent = nullptr);
    ~TfmGEventEditor() override;

    // Fills the fields from the event; an error shows "Nelze načíst hodnoty"
    // with its text and the editor goes on.
    void LoadEvent(const data::TSchedulerEvent& event);
    // The event with the fields' values (the sound file into
    // "FileNameSound"); an error shows "Chyba při ukládání dat" with its text.
    data::TSchedulerEvent SavedEvent() const;

    // Plays the sound file when it is given and exists; errors are swallowed.
    void PlaySound();
    // The open dialog for a WAV file, from the current file's folder when
    // that file exists, else from the user's home. A chosen file that is not
    // a readable WAV file is refused with a message and changes nothing.
    void BrowseSound();
    // Edits the recurrence in the recurrence editor.
    void EditRecurrence();

    // The open dialog (the tests replace it): parent, caption, folder, filter.
    using TBrowse = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;
    static TBrowse SetBrowse(TBrowse browse);

    QLineEdit* edCaption;
    QLineEdit* edLocation;
    QDateEdit* edStartDate;
    QTimeEdit* edStartTime;
    QDateEdit* edFinishDate;
    QTimeEdit* edFinishTime;
    QCheckBox* cbAllDay;
    QComboBox* cbLabel;
    QComboBox* cbState;
    QCheckBox* cbReminder;
    QComboBox* cbReminderMinutes;
    QPlainTextEdit* edMessage;
    QLineEdit* edSound;
    QToolButton* btPlay;
    QToolButton* btBrowse;
    QPushButton* btRecurrence;

protected:
    void done(int result) override;

private:
    void AllDayChanged();
    data::TSchedulerEvent m_event;
    std::unique_ptr<TSoundPlayer> m_player;
};

}  // namespace pelorn::office
