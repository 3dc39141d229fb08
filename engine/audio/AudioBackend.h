// What the audio engine asks of a sound output: the SDL2_mixer one on the desktop, a silent one
// that records every call when there is no sound device (tests, headless runs).
#pragma once

#include <string>

namespace engine {

class AudioBackend {
public:
    virtual ~AudioBackend() = default;

    // Returns an id for the started effect, 0 when it could not start.
    virtual unsigned playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) = 0;
    virtual void stopAllEffects() = 0;
    virtual void preloadEffect(const std::string& file) = 0;

    virtual void playMusic(const std::string& file, bool loop) = 0;
    // releaseData false keeps the decoded music for a quick restart.
    virtual void stopMusic(bool releaseData) = 0;
    virtual void pauseMusic() = 0;
    virtual void resumeMusic() = 0;
    virtual bool isMusicPlaying() const = 0;
    // True while music is loaded and would play on resume (playing or paused).
    virtual bool willPlayMusic() const = 0;
};

}  // namespace engine
