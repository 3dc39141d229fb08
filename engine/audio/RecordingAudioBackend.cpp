/*
 * Stands in for a sound device by writing each command to a list and tracking whether music is
 * loaded and paused. Public methods take the mutex, so calls and queries may come from different
 * threads. Nothing ends by itself: even music started without loop counts as playing until it is
 * paused or stopped.
 */
#include "engine/audio/RecordingAudioBackend.h"

#include <cstdio>
#include <utility>

namespace engine {

// The caller must already hold mutex_; it is not recursive, so locking again here would hang or
// worse.
void RecordingAudioBackend::record(std::string line) { calls_.push_back(std::move(line)); }

unsigned RecordingAudioBackend::playEffect(const std::string& file, bool loop, float pitch, float pan, float gain) {
    std::lock_guard<std::mutex> lock(mutex_);
    char settings[96];
    // %g drops trailing zeros, so the default settings read " pitch=1 pan=0 gain=1".
    std::snprintf(settings, sizeof settings, " pitch=%g pan=%g gain=%g", pitch, pan, gain);
    record("effect " + file + (loop ? " loop" : "") + settings);
    // Ids count up from 1, which keeps 0 free for "could not start".
    return nextEffectId_++;
}

void RecordingAudioBackend::stopAllEffects() {
    std::lock_guard<std::mutex> lock(mutex_);
    record("stop effects");
}

void RecordingAudioBackend::preloadEffect(const std::string& file) {
    std::lock_guard<std::mutex> lock(mutex_);
    record("preload " + file);
}

void RecordingAudioBackend::playMusic(const std::string& file, bool loop) {
    std::lock_guard<std::mutex> lock(mutex_);
    record("music " + file + (loop ? " loop" : ""));
    music_ = file;
    musicLoaded_ = true;
    musicPaused_ = false;
}

void RecordingAudioBackend::stopMusic(bool releaseData) {
    std::lock_guard<std::mutex> lock(mutex_);
    record(releaseData ? "stop music release" : "stop music");
    // music_ is left alone, so currentMusic() still names the last music started.
    musicLoaded_ = false;
    musicPaused_ = false;
}

void RecordingAudioBackend::pauseMusic() {
    std::lock_guard<std::mutex> lock(mutex_);
    record("pause music");
    // A pause without music is recorded but changes no state.
    if (musicLoaded_) musicPaused_ = true;
}

void RecordingAudioBackend::resumeMusic() {
    std::lock_guard<std::mutex> lock(mutex_);
    record("resume music");
    musicPaused_ = false;
}

bool RecordingAudioBackend::isMusicPlaying() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return musicLoaded_ && !musicPaused_;
}

bool RecordingAudioBackend::willPlayMusic() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return musicLoaded_;
}

std::vector<std::string> RecordingAudioBackend::calls() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // Returns a copy, which the caller can read without the lock while new calls are recorded.
    return calls_;
}

void RecordingAudioBackend::clearCalls() {
    std::lock_guard<std::mutex> lock(mutex_);
    calls_.clear();
}

std::string RecordingAudioBackend::currentMusic() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return music_;
}

}  // namespace engine
