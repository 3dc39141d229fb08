// The engine's audio: sound effects and one background music, played through the installed
// output (silent and recording until the desktop backend installs the SDL2_mixer one).
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "engine/audio/AudioBackend.h"

namespace engine {

class AudioEngine {
public:
    static AudioEngine& shared();

    // Takes ownership; null puts the silent recording output back.
    void setBackend(std::unique_ptr<AudioBackend> backend);
    AudioBackend& getBackend();

    unsigned playEffect(const std::string& file, bool loop = false, float pitch = 1.f, float pan = 0.f, float gain = 1.f);
    void stopAllEffects();
    void preloadEffect(const std::string& file);

    void playBackgroundMusic(const std::string& file, bool loop = true);
    void stopBackgroundMusic(bool releaseData = false);
    void pauseBackgroundMusic();
    void resumeBackgroundMusic();
    bool isBackgroundMusicPlaying();
    bool willPlayBackgroundMusic();

private:
    AudioEngine();

    std::mutex mutex_;
    std::unique_ptr<AudioBackend> backend_;
};

}  // namespace engine
