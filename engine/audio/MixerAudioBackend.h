// The real audio output through SDL2_mixer. open() fails (with a log line) when no sound device
// can be opened; the caller then keeps the silent output.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "engine/audio/AudioBackend.h"

struct Mix_Chunk;
typedef struct _Mix_Music Mix_Music;

namespace engine {

class MixerAudioBackend : public AudioBackend {
public:
    // Turns a sound name into a file path (the engine's search paths); the name itself by default.
    using PathResolver = std::function<std::string(const std::string&)>;

    // Null when SDL audio or the mixer cannot start.
    static std::unique_ptr<MixerAudioBackend> open(PathResolver resolver = {});
    ~MixerAudioBackend() override;

    unsigned playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) override;
    void stopAllEffects() override;
    void preloadEffect(const std::string& file) override;
    void playMusic(const std::string& file, bool loop) override;
    void stopMusic(bool releaseData) override;
    void pauseMusic() override;
    void resumeMusic() override;
    bool isMusicPlaying() const override;
    bool willPlayMusic() const override;

private:
    explicit MixerAudioBackend(PathResolver resolver);
    Mix_Chunk* chunkFor(const std::string& file);
    std::string resolve(const std::string& file) const;

    PathResolver resolver_;
    std::map<std::string, Mix_Chunk*> chunks_;
    std::map<std::string, Mix_Music*> music_;
    std::string currentMusic_;
};

}  // namespace engine
