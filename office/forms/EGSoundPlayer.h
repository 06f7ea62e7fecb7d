#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace pelorn::office {

// Plays the WAV file of a reminder. Playback errors are swallowed: a file
// that cannot be played plays nothing.
class TSoundPlayer {
public:
    virtual ~TSoundPlayer() = default;
    virtual void Play(const QString& fileName) = 0;
    virtual void Stop() = 0;
};

// The player of the scheduler's windows: through QtMultimedia, unless a
// factory was set (the tests set one, the offscreen platform has no audio).
std::unique_ptr<TSoundPlayer> MakeSoundPlayer();
// Sets the factory (empty: the QtMultimedia player again); answers the one set before.
std::function<std::unique_ptr<TSoundPlayer>()> SetSoundPlayerFactory(
    std::function<std::unique_ptr<TSoundPlayer>()> factory);

}  // namespace pelorn::office
