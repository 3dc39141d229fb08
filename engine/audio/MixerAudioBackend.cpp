/*
 * Plays effects and music through SDL2_mixer, or does nothing when built without SDL. Sounds are
 * loaded on first use and cached under the name the caller gave, not under the resolved path. The
 * caches own the mixer's handles until the destructor, except for music that stopMusic() is told
 * to release.
 */
#include "engine/audio/MixerAudioBackend.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Log.h"

#ifdef QV_WITH_SDL
#include <SDL.h>
#include <SDL_mixer.h>
#endif

namespace engine {

#ifdef QV_WITH_SDL

std::unique_ptr<MixerAudioBackend> MixerAudioBackend::open(PathResolver resolver) {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        log("AudioEngine: no sound device (%s); staying silent", SDL_GetError());
        return nullptr;
    }
    if (Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
        log("AudioEngine: cannot open the mixer (%s); staying silent", Mix_GetError());
        // Undoes the SDL start made above, since no object exists whose destructor would do it.
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    Mix_Init(MIX_INIT_OGG | MIX_INIT_MP3);
    // Up to 16 effects can sound at once; a further one is refused in playEffect().
    Mix_AllocateChannels(16);
    return std::unique_ptr<MixerAudioBackend>(new MixerAudioBackend(std::move(resolver)));
}

MixerAudioBackend::MixerAudioBackend(PathResolver resolver) : resolver_(std::move(resolver)) {}

MixerAudioBackend::~MixerAudioBackend() {
    // Playback stops before the sounds are freed, and they are freed before the mixer closes,
    // because the mixer must not read or free a sound after those points.
    Mix_HaltChannel(-1);
    Mix_HaltMusic();
    for (auto& [name, chunk] : chunks_) Mix_FreeChunk(chunk);
    for (auto& [name, music] : music_) Mix_FreeMusic(music);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

std::string MixerAudioBackend::resolve(const std::string& file) const {
    std::string path = resolver_ ? resolver_(file) : file;
    // A resolver that finds nothing may return an empty path; the plain name is tried then.
    return path.empty() ? file : path;
}

// Returns a handle that stays owned by the cache, or null. A failed load is not remembered, so the
// next request tries the file again.
Mix_Chunk* MixerAudioBackend::chunkFor(const std::string& file) {
    auto it = chunks_.find(file);
    if (it != chunks_.end()) return it->second;
    Mix_Chunk* chunk = Mix_LoadWAV(resolve(file).c_str());
    if (!chunk) {
        log("AudioEngine: cannot load effect \"%s\": %s", file.c_str(), Mix_GetError());
        return nullptr;
    }
    chunks_[file] = chunk;
    return chunk;
}

unsigned MixerAudioBackend::playEffect(const std::string& file, bool loop, float /*pitch*/, float pan, float gain) {
    // The mixer has no pitch control; every sound of the game plays at pitch 1 anyway.
    Mix_Chunk* chunk = chunkFor(file);
    if (!chunk) return 0;
    // Channel -1 asks for the first free one; a loop count of -1 repeats until halted, 0 plays
    // once.
    int channel = Mix_PlayChannel(-1, chunk, loop ? -1 : 0);
    if (channel < 0) {
        log("AudioEngine: no free channel for \"%s\"", file.c_str());
        return 0;
    }
    // Channels are reused, so volume and panning are set at every start to replace what the last
    // effect left. A gain of 0.5 gives 64 of 128.
    Mix_Volume(channel, int(std::lround(std::clamp(gain, 0.f, 1.f) * MIX_MAX_VOLUME)));
    float p = std::clamp(pan, -1.f, 1.f);
    // Only the side away from the pan gets quieter: pan 0.5 gives left 128 and right 255, and pan
    // 0 gives 255 on both.
    Mix_SetPanning(channel, Uint8(std::lround(255 * std::min(1.f, 1.f - p))), Uint8(std::lround(255 * std::min(1.f, 1.f + p))));
    // Channel numbers start at 0, which callers read as failure, hence the shift by one.
    return unsigned(channel) + 1;
}

void MixerAudioBackend::stopAllEffects() { Mix_HaltChannel(-1); }

void MixerAudioBackend::preloadEffect(const std::string& file) { chunkFor(file); }

void MixerAudioBackend::playMusic(const std::string& file, bool loop) {
    // The lookup inserts a null entry for a new name; the reference lets the load fill it in
    // place. A failed load must erase it again.
    Mix_Music*& music = music_[file];
    if (!music) music = Mix_LoadMUS(resolve(file).c_str());
    if (!music) {
        log("AudioEngine: cannot load music \"%s\": %s", file.c_str(), Mix_GetError());
        music_.erase(file);
        return;
    }
    if (Mix_PlayMusic(music, loop ? -1 : 1) != 0) {
        log("AudioEngine: cannot play music \"%s\": %s", file.c_str(), Mix_GetError());
        return;
    }
    // Set only after a successful start, so stopMusic() knows which cache entry to release.
    currentMusic_ = file;
}

void MixerAudioBackend::stopMusic(bool releaseData) {
    // Halting comes first so that the music is no longer in use when it is freed.
    Mix_HaltMusic();
    if (releaseData && !currentMusic_.empty()) {
        auto it = music_.find(currentMusic_);
        if (it != music_.end()) {
            Mix_FreeMusic(it->second);
            music_.erase(it);
        }
    }
    currentMusic_.clear();
}

void MixerAudioBackend::pauseMusic() { Mix_PauseMusic(); }
void MixerAudioBackend::resumeMusic() { Mix_ResumeMusic(); }
// The mixer still reports paused music as playing, so the pause has to be tested separately.
bool MixerAudioBackend::isMusicPlaying() const { return Mix_PlayingMusic() && !Mix_PausedMusic(); }
bool MixerAudioBackend::willPlayMusic() const { return Mix_PlayingMusic() != 0; }

#else

// Returning null here means no instance is ever made in this build; the members below only
// complete the class.
std::unique_ptr<MixerAudioBackend> MixerAudioBackend::open(PathResolver) {
    log("AudioEngine: sound output needs the SDL build; staying silent");
    return nullptr;
}
MixerAudioBackend::MixerAudioBackend(PathResolver resolver) : resolver_(std::move(resolver)) {}
MixerAudioBackend::~MixerAudioBackend() = default;
unsigned MixerAudioBackend::playEffect(const std::string&, bool, float, float, float) { return 0; }
void MixerAudioBackend::stopAllEffects() {}
void MixerAudioBackend::preloadEffect(const std::string&) {}
void MixerAudioBackend::playMusic(const std::string&, bool) {}
void MixerAudioBackend::stopMusic(bool) {}
void MixerAudioBackend::pauseMusic() {}
void MixerAudioBackend::resumeMusic() {}
bool MixerAudioBackend::isMusicPlaying() const { return false; }
bool MixerAudioBackend::willPlayMusic() const { return false; }

#endif

}  // namespace engine
