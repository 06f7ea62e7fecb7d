/*
 * Shows due reminders in a table and plays one sound for them. Alert takes a fresh list, keeps a
 * copy in m_reminders and rebuilds the rows in the same order, which Chosen relies on to map
 * selected rows back to reminders. The player is made at the first sound and then kept; hiding the
 * window stops it through hideEvent.
 */
#include "office/forms/EGReminders.h"

#include "office/forms/EGSoundPlayer.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace pelorn::office {

TfmGReminders::TfmGReminders(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("fmGReminders"));
    setWindowTitle(QStringLiteral("Připomenutí"));
    lvReminders = new QTreeWidget(this);
    lvReminders->setHeaderLabels({QStringLiteral("Událost"), QStringLiteral("Začátek"), QStringLiteral("Konec")});
    lvReminders->setRootIsDecorated(false);
    lvReminders->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvReminders->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    auto* buttons = new QDialogButtonBox(this);
    auto* dismiss = buttons->addButton(QStringLiteral("Zrušit &připomenutí"), QDialogButtonBox::ActionRole);
    buttons->addButton(QStringLiteral("&Zavřít"), QDialogButtonBox::RejectRole);
    connect(dismiss, &QPushButton::clicked, this, &TfmGReminders::DismissRequested);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::hide);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lvReminders);
    layout->addWidget(buttons);
    resize(460, 240);
}

// Defined here because TSoundPlayer is only forward declared in the header, and unique_ptr needs
// the complete type to delete it.
TfmGReminders::~TfmGReminders() = default;

void TfmGReminders::Alert(const std::vector<data::TDueReminder>& reminders)
{
    auto same = [](const data::TDueReminder& a, const data::TDueReminder& b) {
        return a.EventID == b.EventID && a.Start == b.Start;
    };
    // Compared before m_reminders is overwritten; the size test comes first so that std::equal
    // cannot read past the end of the shown list.
    const bool changed = reminders.size() != m_reminders.size() ||
                         !std::equal(reminders.begin(), reminders.end(), m_reminders.begin(), same);
    m_reminders = reminders;
    lvReminders->clear();
    for (const data::TDueReminder& r : m_reminders) {
        auto* item = new QTreeWidgetItem(lvReminders);
        item->setText(0, r.Caption);
        item->setText(1, r.Start.toString(QStringLiteral("d.M.yyyy HH:mm")));
        item->setText(2, r.Finish.toString(QStringLiteral("d.M.yyyy HH:mm")));
    }
    if (m_reminders.empty()) {
        hide();
        return;
    }
    show();
    raise();
    // An unchanged list whose sound was already found does not start it again, so repeated alerts
    // only refresh the rows. While m_played is empty, the lookup runs again even for the same
    // list.
    if (!changed && isVisible() && !m_played.isEmpty())
        return;
    m_played = data::ReminderSoundFile(m_reminders);
    if (m_played.isEmpty())
        return;
    if (!m_player)
        m_player = MakeSoundPlayer();
    m_player->Play(m_played);
}

std::vector<data::TDueReminder> TfmGReminders::Chosen() const
{
    std::vector<data::TDueReminder> chosen;
    for (int i = 0; i < lvReminders->topLevelItemCount(); ++i)
        if (lvReminders->topLevelItem(i)->isSelected())
            chosen.push_back(m_reminders[i]);
    return chosen.empty() ? m_reminders : chosen;
}

void TfmGReminders::hideEvent(QHideEvent* event)
{
    if (m_player)
        m_player->Stop();
    QDialog::hideEvent(event);
}

}  // namespace pelorn::office
