/*
 * Plays a reminder's sound through QSoundEffect, or through whatever player a set factory makes;
 * both public functions reach that one factory through Factory().
 */
#include "office/forms/EGSoundPlayer.h"

#include <QFileInfo>
#include <QSoundEffect>
#include <QUrl>

namespace pelorn::office {

namespace {

class TQtSoundPlayer : public TSoundPlayer {
public:
    void Play(const QString& fileName) override
    {
        try {
            // Tested before the stop, so a missing file leaves a sound that is already playing
            // alone.
            if (!QFileInfo(fileName).isFile())
                return;
            m_effect.stop();
            m_effect.setSource(QUrl::fromLocalFile(fileName));
            m_effect.play();
        } catch (...) {
            // A sound that cannot be played is not an error of the reminder.
        }
    }
    void Stop() override { m_effect.stop(); }

private:
    QSoundEffect m_effect;
};

std::function<std::unique_ptr<TSoundPlayer>()>& Factory()
{
    // Built on first use, so a factory can be set even during static initialisation.
    static std::function<std::unique_ptr<TSoundPlayer>()> factory;
    return factory;
}

}  // namespace

std::unique_ptr<TSoundPlayer> MakeSoundPlayer()
{
    if (Factory())
        return Factory()();
    return std::make_unique<TQtSoundPlayer>();
}

std::function<std::unique_ptr<TSoundPlayer>()> SetSoundPlayerFactory(
    std::function<std::unique_ptr<TSoundPlayer>()> factory)
{
    auto previous = std::move(Factory());
    Factory() = std::move(factory);
    return previous;
}

}  // namespace pelorn::office
