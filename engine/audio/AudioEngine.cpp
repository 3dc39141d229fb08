/*
 * Forwards each audio call to the one installed backend, which is never null: construction
 * installs the recording one and setBackend() replaces null with it. The mutex guards the pointer
 * while it is swapped or fetched.
 */
#include "engine/audio/AudioEngine.h"

#include <utility>

#include "engine/audio/RecordingAudioBackend.h"

namespace engine {

AudioEngine& AudioEngine::shared() {
    // Created on first use and never deleted, so the engine stays usable while other static
    // objects are destroyed at exit.
    static AudioEngine* instance = new AudioEngine();
    return *instance;
}

AudioEngine::AudioEngine() : backend_(std::make_unique<RecordingAudioBackend>()) {}

void AudioEngine::setBackend(std::unique_ptr<AudioBackend> backend) {
    std::lock_guard<std::mutex> lock(mutex_);
    // The assignment destroys the previous backend, so references obtained earlier from
    // getBackend() end here.
    backend_ = backend ? std::move(backend) : std::make_unique<RecordingAudioBackend>();
}

AudioBackend& AudioEngine::getBackend() {
    std::lock_guard<std::mutex> lock(mutex_);
    return *backend_;
}

unsigned AudioEngine::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    return getBackend().playEffect(file, loop, pitch, pan, gain);
}
void AudioEngine::stopAllEffects() { getBackend().stopAllEffects(); }
void AudioEngine::preloadEffect(const std::string& file) { getBackend().preloadEffect(file); }
void AudioEngine::playBackgroundMusic(const std::string& file, bool loop) { getBackend().playMusic(file, loop); }
void AudioEngine::stopBackgroundMusic(bool releaseData) { getBackend().stopMusic(releaseData); }
void AudioEngine::pauseBackgroundMusic() { getBackend().pauseMusic(); }
void AudioEngine::resumeBackgroundMusic() { getBackend().resumeMusic(); }
bool AudioEngine::isBackgroundMusicPlaying() { return getBackend().isMusicPlaying(); }
bool AudioEngine::willPlayBackgroundMusic() { return getBackend().willPlayMusic(); }

}  // namespace engine
