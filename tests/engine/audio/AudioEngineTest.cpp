// The audio engine over the silent recording output, and the SDL2_mixer output on SDL's dummy
// sound driver with real WAV files.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioEngine.h"
#include "engine/audio/MixerAudioBackend.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/base/Log.h"

using engine::AudioEngine;
using engine::MixerAudioBackend;
using engine::RecordingAudioBackend;

TEST(AudioEngine, RecordsCallsAndKeepsMusicStateWhenSilent) {
    auto owned = std::make_unique<RecordingAudioBackend>();
    // The engine takes ownership of the output below, so this plain pointer is kept to read the
    // recorded calls. Use it only until setBackend(nullptr) replaces the output at the end of the
    // test.
    RecordingAudioBackend* silent = owned.get();
    AudioEngine& audio = AudioEngine::shared();
    audio.setBackend(std::move(owned));

    EXPECT_FALSE(audio.willPlayBackgroundMusic());
    // Even a silent effect gets a non-zero id; zero is what the mixer output returns for a failed
    // effect.
    EXPECT_NE(audio.playEffect("click.mp3"), 0u);
    audio.playBackgroundMusic("home.mp3", true);
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.pauseBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    EXPECT_TRUE(audio.willPlayBackgroundMusic()) << "paused music is still loaded";
    audio.resumeBackgroundMusic();
    EXPECT_TRUE(audio.isBackgroundMusicPlaying());
    audio.stopBackgroundMusic();
    EXPECT_FALSE(audio.isBackgroundMusicPlaying());
    EXPECT_FALSE(audio.willPlayBackgroundMusic());
    audio.stopAllEffects();

    // Six commands leave six entries in call order; the isBackgroundMusicPlaying and
    // willPlayBackgroundMusic queries in between leave none. Pitch, pan and gain show the
    // defaults, since playEffect was given just a name.
    EXPECT_EQ(silent->calls(), (std::vector<std::string>{"effect click.mp3 pitch=1 pan=0 gain=1", "music home.mp3 loop",
                                                         "pause music", "resume music", "stop music", "stop effects"}));
    audio.setBackend(nullptr);  // a fresh silent output, never none
    EXPECT_NE(dynamic_cast<RecordingAudioBackend*>(&audio.getBackend()), nullptr);
}

#ifdef QV_WITH_SDL

namespace {

// A short 16-bit mono sine tone.
void writeTone(const std::string& path, float seconds) {
    // Two bytes per sample: 0.2 s gives 4410 samples and 8820 data bytes.
    const uint32_t rate = 22050, samples = uint32_t(rate * seconds), dataBytes = samples * 2;
    std::ofstream out(path, std::ios::binary);
    auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
    auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
    // The RIFF size leaves out its own first 8 bytes: 4 for WAVE, 24 for the fmt chunk and 8 for
    // the data header make the 36.
    out.write("RIFF", 4); u32(36 + dataBytes); out.write("WAVE", 4);
    // The fields must agree with each other: PCM, one channel, the sample rate, bytes per second
    // (rate times 2), 2 bytes per frame, 16 bits per sample.
    out.write("fmt ", 4); u32(16); u16(1); u16(1); u32(rate); u32(rate * 2); u16(2); u16(16);
    out.write("data", 4); u32(dataBytes);
    // The cast goes through int16_t first because converting a negative double straight to an
    // unsigned type is undefined.
    for (uint32_t i = 0; i < samples; ++i) u16(uint16_t(int16_t(8000 * std::sin(i * 440.0 * 6.2831853 / rate))));
}

}  // namespace

TEST(MixerAudioBackend, PlaysPausesAndStopsRealFilesOnTheDummyDriver) {
    ::setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The process id keeps test runs going on at the same time out of each other's files.
    auto dir = std::filesystem::temp_directory_path() / ("qv-audio-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    writeTone((dir / "tone.wav").string(), 0.2f);
    writeTone((dir / "song.wav").string(), 2.f);
    std::vector<std::string> lines;
    engine::setLogToStderr(false);
    // The sink holds a reference to lines, so it has to be cleared before the test returns.
    engine::setLogSink([&](const std::string& line) { lines.push_back(line); });
    {
        // The callback turns a bare sound name into a path in the temporary folder. The enclosing
        // block destroys the mixer before the sink is cleared and the files are deleted.
        auto mixer = MixerAudioBackend::open([&](const std::string& name) { return (dir / name).string(); });
        ASSERT_NE(mixer, nullptr);
        EXPECT_NE(mixer->playEffect("tone.wav", false, 1.f, 0.f, 1.f), 0u);
        EXPECT_EQ(mixer->playEffect("missing.wav", false, 1.f, 0.f, 1.f), 0u);
        // Calling back() on an empty vector is undefined, so this has to stop the test first.
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find("missing.wav"), std::string::npos);

        mixer->playMusic("song.wav", true);
        EXPECT_TRUE(mixer->isMusicPlaying());
        mixer->pauseMusic();
        EXPECT_FALSE(mixer->isMusicPlaying());
        EXPECT_TRUE(mixer->willPlayMusic());
        mixer->resumeMusic();
        EXPECT_TRUE(mixer->isMusicPlaying());
        mixer->stopMusic(false);
        EXPECT_FALSE(mixer->willPlayMusic());
        // The previous song was stopped just above, so a file that cannot be opened must leave
        // silence rather than a state that claims to play.
        mixer->playMusic("nothing.ogg", true);
        EXPECT_FALSE(mixer->isMusicPlaying());
        mixer->stopAllEffects();
    }
    engine::setLogSink({});
    engine::setLogToStderr(true);
    std::filesystem::remove_all(dir);
}

#endif
