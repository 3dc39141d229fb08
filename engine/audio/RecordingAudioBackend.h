// The silent audio output: keeps the music state a real device would have and records every
// call as a line ("effect click.mp3", "music home.mp3 loop", "pause music", ...).
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

namespace engine {

class RecordingAudioBackend : public AudioBackend {
public:
    unsigned playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override;
    void stopAllEffects() override;
    void preloadEffect(const std::string& file) override;
    void playMusic(const std::string& file, bool loop) override;
    void stopMusic(bool releaseData) override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() const override;
    bool willPlayMusic() const override;

    std::vector<std::string> calls() const;
    void clearCalls();
    std::string currentMusic() const;

private:
    void record(std::string line);

    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::string music_;
    bool musicLoaded_ = false;
    bool musicPaused_ = false;
    unsigned nextEffectId_ = 1;
};

}  // namespace engine
