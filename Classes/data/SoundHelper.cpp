/*
 * Gates sounds, music and vibration by three switches held in memory, and passes what is allowed
 * to the audio engine or the host's vibration function. The switches are read from the store when
 * the instance is created and again by update(); the two toggles write theirs back at once.
 * currentMusic remembers the last track started, so that asking for it again does not restart it.
 */
#include "data/SoundHelper.h"

#include <mutex>
#include <utility>

#include "GlobalNames.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/Log.h"
#include "engine/platform/UserDefault.h"

namespace {

// A local static is built on first use, so the host may install its function before any other part
// of the program has started up.
std::mutex& vibratorMutex() {
    static std::mutex m;
    return m;
}

SoundHelper::Vibrator& vibrator() {
    static SoundHelper::Vibrator v;
    return v;
}

}  // namespace

SoundHelper* SoundHelper::shared() {
    static SoundHelper* instance = [] {
        auto* helper = new SoundHelper();
        helper->initialize();
        return helper;
    }();
    return instance;
}

void SoundHelper::setVibrator(Vibrator v) {
    std::lock_guard<std::mutex> lock(vibratorMutex());
    vibrator() = std::move(v);
}

void SoundHelper::initialize() { update(); }

void SoundHelper::update() {
    engine::UserDefault& store = engine::UserDefault::shared();
    sfxEnabled = store.getBoolForKey(global::PREF_SFX_ENABLE.key, global::PREF_SFX_ENABLE.defaultValue);
    musicEnabled = store.getBoolForKey(global::PREF_MUSIC_ENABLE.key, global::PREF_MUSIC_ENABLE.defaultValue);
    vibrateEnabled = store.getBoolForKey(global::PREF_VIBRATE_ENABLE.key, global::PREF_VIBRATE_ENABLE.defaultValue);
}

std::string SoundHelper::__normalizePath(const std::string& name) { return name; }

void SoundHelper::play(const std::string& name) {
    if (!sfxEnabled) return;
    engine::AudioEngine::shared().playEffect(__normalizePath(name), false, 1.f, 0.f, 1.f);
}

void SoundHelper::startMusic(const std::string& name) {
    engine::AudioEngine& audio = engine::AudioEngine::shared();
    audio.stopBackgroundMusic(false);
    audio.playBackgroundMusic(__normalizePath(name), true);
    currentMusic = name;
}

// With music off the request is dropped and currentMusic stays as it was, so the name is not
// remembered for later.
void SoundHelper::playBackgroundMusic(const std::string& name) {
    if (!musicEnabled || name == currentMusic) return;
    startMusic(name);
}

void SoundHelper::pause(const std::string&) { engine::AudioEngine::shared().pauseBackgroundMusic(); }

void SoundHelper::resume(const std::string&) {
    if (musicEnabled) engine::AudioEngine::shared().resumeBackgroundMusic();
}

void SoundHelper::stop(const std::string&) {}

bool SoundHelper::updateEffectState() {
    sfxEnabled = !sfxEnabled;
    engine::UserDefault& store = engine::UserDefault::shared();
    store.setBoolForKey(global::PREF_SFX_ENABLE.key, sfxEnabled);
    store.flush();
    // The switch is tested only when a sound starts, so sounds already running have to be stopped
    // here.
    if (!sfxEnabled) engine::AudioEngine::shared().stopAllEffects();
    return sfxEnabled;
}

bool SoundHelper::updateMusicState(const std::string& name) {
    musicEnabled = !musicEnabled;
    engine::UserDefault& store = engine::UserDefault::shared();
    store.setBoolForKey(global::PREF_MUSIC_ENABLE.key, musicEnabled);
    store.flush();
    engine::AudioEngine& audio = engine::AudioEngine::shared();
    if (!musicEnabled) {
        if (audio.isBackgroundMusicPlaying()) audio.pauseBackgroundMusic();
    } else if (audio.willPlayBackgroundMusic()) {
        // Resuming keeps the position of a paused track. If nothing plays afterwards, the given
        // track is started from its beginning.
        audio.resumeBackgroundMusic();
        if (!audio.isBackgroundMusicPlaying()) startMusic(name);
    } else {
        startMusic(name);
    }
    return musicEnabled;
}

void SoundHelper::vibrateSmall() {
    if (!vibrateEnabled) return;
    // The lock stays held while the host's function runs, so that function must not call
    // setVibrator().
    std::lock_guard<std::mutex> lock(vibratorMutex());
    if (vibrator()) {
        vibrator()(50);
    } else {
        engine::log("SoundHelper: vibrate 50 ms (no host vibration)");
    }
}
