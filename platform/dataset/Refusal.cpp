/*
 * Builds refusals as values and turns them into exceptions: a rule makes one, and Raise puts a
 * copy into ERefused for the save loop or window that catches it.
 */
#include "platform/dataset/Refusal.h"

namespace pelorn::dataset {

TRefusal::TRefusal(QString code, QString message, TRefusalKind kind)
    : m_code(std::move(code)), m_message(std::move(message)), m_kind(kind)
{
}

TRefusal TRefusal::Confirm(QString decision, QString question, QString caption)
{
    TRefusal refusal(std::move(decision), std::move(question), TRefusalKind::Confirm);
    refusal.m_caption = std::move(caption);
    return refusal;
}

TRefusal TRefusal::Choose(QString decision, QString question, QString caption)
{
    TRefusal refusal(std::move(decision), std::move(question), TRefusalKind::Choose);
    refusal.m_caption = std::move(caption);
    return refusal;
}

void TRefusal::RaiseIfRefused() const
{
    if (IsRefused())
        Raise();
}

void TRefusal::Raise() const { throw ERefused(*this); }

TRefusal TRefusal::RecordLocked(const QString& user, const QString& station)
{
    // Without a station the user name stands alone; user A at station 3 reads "A (stanice 3)".
    const QString holder = station.isEmpty() ? user : QStringLiteral("%1 (stanice %2)").arg(user, station);
    return {kRefusalRecordLocked, QStringLiteral("Záznam uzamčen uživatelem %1.").arg(holder)};
}

// The base class is initialised first, so the message is read before the refusal is moved from.
ERefused::ERefused(TRefusal refusal) : EDatabaseError(refusal.Message()), m_refusal(std::move(refusal)) {}

}  // namespace pelorn::dataset
