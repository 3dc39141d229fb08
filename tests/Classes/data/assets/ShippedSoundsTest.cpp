// Every sound the screens play is shipped, is what its file name says (MPEG audio for ".mp3",
// RIFF WAVE for ".wav"), decodes in the mixer and sounds: played on SDL's disk sound driver, the
// recording it writes is not silence. Effects are short; the music loops last long enough not to
// nag (several seconds).
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "GlobalNames.h"

namespace {

namespace fs = std::filesystem;

struct Sound {
    const char* name;
    double shortest;  // seconds
    double longest;
};

// Effects, the result jingles, the music loops.
const Sound SOUNDS[] = {
    {global::SOUND_CLICK, 0.03, 0.5},       {global::SOUND_HIT, 0.1, 1.0},        {global::SOUND_COIN, 0.1, 1.0},
    {global::SOUND_DROP, 0.1, 1.0},         {global::SOUND_START, 0.3, 2.0},      {global::SOUND_USER_CORRECT, 0.2, 1.5},
    {global::SOUND_USER_WRONG, 0.2, 1.5},   {"levelup.mp3", 0.5, 3.0},            {global::SOUND_REPORT_WIN, 1.5, 6.0},
    {global::SOUND_REPORT_LOSE, 1.5, 6.0},  {global::MUSIC_HOME, 8.0, 120.0},     {global::MUSIC_FINDING, 5.0, 120.0},
    {global::SOUND_PLAY, 8.0, 120.0},       {global::MUSIC_OFFLINE, 8.0, 120.0},
};

std::string head(const fs::path& file, size_t bytes) {
    std::ifstream in(file, std::ios::binary);
    std::string out(bytes, '\0');
    in.read(out.data(), static_cast<std::streamsize>(bytes));
    out.resize(static_cast<size_t>(in.gcount()));
    return out;
}

bool isMpegAudio(const std::string& start) {
    if (start.compare(0, 3, "ID3") == 0) return true;
    return start.size() >= 2 && static_cast<unsigned char>(start[0]) == 0xFF &&
           (static_cast<unsigned char>(start[1]) & 0xE0) == 0xE0;
}

// Bytes of the disk driver's recording that are not silence.
size_t soundingBytes(const fs::path& recording) {
    std::ifstream in(recording, std::ios::binary);
    size_t loud = 0;
    char sample[2];
    while (in.read(sample, 2))
        if (std::abs(static_cast<int16_t>(static_cast<uint8_t>(sample[0]) | (static_cast<uint8_t>(sample[1]) << 8))) > 200)
            ++loud;
    return loud;
}

}  // namespace

TEST(ShippedSounds, EverySoundIsItsFormatDecodesAndSounds) {
    const fs::path sounds = fs::path(QV_SOURCE_DIR) / "content/client/sound";
    const fs::path work = fs::temp_directory_path() / ("qv-sounds-" + std::to_string(::getpid()));
    fs::create_directories(work);
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIODELAY", "0", 1);
    for (const Sound& sound : SOUNDS) {
        SCOPED_TRACE(sound.name);
        const fs::path file = sounds / sound.name;
        ASSERT_TRUE(fs::is_regular_file(file));
        const std::string start = head(file, 12);
        if (fs::path(sound.name).extension() == ".mp3") {
            EXPECT_TRUE(isMpegAudio(start)) << "not MPEG audio";
        } else {
            EXPECT_EQ(start.substr(0, 4), "RIFF");
            EXPECT_EQ(start.substr(8, 4), "WAVE");
        }
        // Each sound is recorded into a file of its own.
        const fs::path recording = work / (std::string(sound.name) + ".raw");
        ::setenv("SDL_DISKAUDIOFILE", recording.c_str(), 1);
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_AUDIO), 0) << SDL_GetError();
        Mix_Init(MIX_INIT_MP3);
        ASSERT_EQ(Mix_OpenAudio(22050, AUDIO_S16SYS, 1, 1024), 0) << Mix_GetError();
        Mix_Music* music = Mix_LoadMUS(file.c_str());
        ASSERT_NE(music, nullptr) << Mix_GetError();
        const double seconds = Mix_MusicDuration(music);
        EXPECT_GE(seconds, sound.shortest);
        EXPECT_LE(seconds, sound.longest);
        ASSERT_EQ(Mix_PlayMusic(music, 0), 0) << Mix_GetError();
        // The driver writes as fast as it can; a fifth of a second is plenty for the start.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (soundingBytes(recording) < 200 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        Mix_HaltMusic();
        Mix_FreeMusic(music);
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        EXPECT_GE(soundingBytes(recording), 200u) << "the recording is silent";
    }
    ::unsetenv("SDL_AUDIODRIVER");
    ::unsetenv("SDL_DISKAUDIOFILE");
    ::unsetenv("SDL_DISKAUDIODELAY");
    fs::remove_all(work);
}
