#pragma once

#include "data/QGReminders.h"

#include <QDialog>

#include <memory>
#include <vector>

class QTreeWidget;

namespace pelorn::office {

class TSoundPlayer;

// The reminder window: the due reminders with their start; "Zrušit
// připomenutí" dismisses the chosen one(s), "Zavřít" hides the window. On
// alerting, the sound of the first reminder whose file exists is played;
// hiding the window stops it.
class TfmGReminders : public QDialog {
    Q_OBJECT
public:
    explicit TfmGReminders(QWidget* parent = nullptr);
    ~TfmGReminders() override;

    // Shows the list; plays its sound when the list differs from the one shown.
    void Alert(const std::vector<data::TDueReminder>& reminders);
    const std::vector<data::TDueReminder>& Shown() const { return m_reminders; }
    // The reminders chosen in the list (all when none is chosen).
    std::vector<data::TDueReminder> Chosen() const;
    // The file played last (empty: silence).
    const QString& PlayedFile() const { return m_played; }

    QTreeWidget* lvReminders;

signals:
    void DismissRequested();

protected:
    void hideEvent(QHideEvent* event) override;

private:
    std::vector<data::TDueReminder> m_reminders;
    std::unique_ptr<TSoundPlayer> m_player;
    QString m_played;
};

}  // namespace pelorn::office
