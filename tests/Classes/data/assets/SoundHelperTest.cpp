// The sound switches and music rules over the silent recording audio output, with the
// preferences in a temporary writable directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/SoundHelper.h"
#include "engine/audio/AudioEngine.h"
#include "engine/audio/RecordingAudioBackend.h"
#include "engine/base/Log.h"
#include "engine/platform/FileUtils.h"
#include "engine/platform/UserDefault.h"

namespace {

// The sound helper, the audio engine and the preferences are shared by the whole process, so each
// test starts by putting all three back to a known state.
class SoundHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running side by side out of each other's directory.
        dir_ = std::filesystem::temp_directory_path() / ("qv-sound-" + std::to_string(::getpid()));
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        engine::FileUtils::shared().setWritablePath(dir_.string() + "/");
        // The writable path must already point at the empty directory, so that the reload finds no
        // stored switches and the defaults apply.
        engine::UserDefault::shared().reload();
        auto backend = std::make_unique<engine::RecordingAudioBackend>();
        // The raw pointer is taken before ownership moves to the audio engine. It can be used
        // until TearDown replaces the backend.
        audio_ = backend.get();
        engine::AudioEngine::shared().setBackend(std::move(backend));
        engine::setLogToStderr(false);
        helper_ = SoundHelper::shared();
        // The helper keeps copies of the switches, so it has to read them again after the reload.
        // Its current music is cleared too; otherwise a "home.mp3" left by an earlier test would
        // count as already playing and would not start.
        helper_->update();
        helper_->currentMusic.clear();
        vibrations_.clear();
        SoundHelper::setVibrator([this](int ms) { vibrations_.push_back(ms); });
    }
    void TearDown() override {
        // The vibrator refers to this fixture and must be taken out before the fixture is gone.
        SoundHelper::setVibrator(nullptr);
        engine::AudioEngine::shared().setBackend(nullptr);
        engine::setLogToStderr(true);
        std::filesystem::remove_all(dir_);
    }
    // The calls that reached the audio engine since the last look.
    std::vector<std::string> takeCalls() {
        // The list is copied before it is cleared, so each check sees just the calls made since
        // the previous one.
        auto calls = audio_->calls();
        audio_->clearCalls();
        return calls;
    }

    std::filesystem::path dir_;
    engine::RecordingAudioBackend* audio_ = nullptr;
    SoundHelper* helper_ = nullptr;
    std::vector<int> vibrations_;
};

using Calls = std::vector<std::string>;

}  // namespace

TEST_F(SoundHelperTest, SwitchesDefaultToOnAndFollowTheStore) {
    EXPECT_TRUE(helper_->sfxEnabled);
    EXPECT_TRUE(helper_->musicEnabled);
    EXPECT_TRUE(helper_->vibrateEnabled);
    engine::UserDefault::shared().setBoolForKey("music_enable", false);
    engine::UserDefault::shared().setBoolForKey("vibrate_enable", false);
    // The sound effects key was not touched, so that switch must stay on while the other two
    // follow the store.
    helper_->update();
    EXPECT_TRUE(helper_->sfxEnabled);
    EXPECT_FALSE(helper_->musicEnabled);
    EXPECT_FALSE(helper_->vibrateEnabled);
    helper_->vibrateSmall();
    EXPECT_TRUE(vibrations_.empty());
}

TEST_F(SoundHelperTest, SameMusicTwiceDoesNotRestartAndNewMusicReplacesIt) {
    helper_->playBackgroundMusic("home.mp3");
    helper_->playBackgroundMusic("home.mp3");
    // Two requests leave a single start. The stop comes first even though nothing was playing.
    EXPECT_EQ(takeCalls(), (Calls{"stop music", "music home.mp3 loop"}));
    helper_->playBackgroundMusic("finding.mp3");
    EXPECT_EQ(takeCalls(), (Calls{"stop music", "music finding.mp3 loop"})) << "stopped, keeping its data";
    EXPECT_EQ(helper_->currentMusic, "finding.mp3");
}

TEST_F(SoundHelperTest, MusicOffPausesAndOnResumesWithoutRestarting) {
    helper_->playBackgroundMusic("home.mp3");
    takeCalls();
    // Each call flips the stored switch and returns its new value, here from on to off.
    EXPECT_FALSE(helper_->updateMusicState("home.mp3"));
    EXPECT_EQ(takeCalls(), (Calls{"pause music"}));
    // A request made while music is off must not replace the paused track either: switching on
    // again resumes it instead of starting "play.mp3".
    helper_->playBackgroundMusic("play.mp3");
    helper_->resume("play.mp3");
    EXPECT_TRUE(takeCalls().empty()) << "no music while it is switched off";
    EXPECT_TRUE(helper_->updateMusicState("home.mp3"));
    EXPECT_EQ(takeCalls(), (Calls{"resume music"}));
    EXPECT_TRUE(audio_->isMusicPlaying());
    // Reloading drops the values in memory, so what is read next comes from the file. The default
    // passed is the opposite of the expected value, so a key that was never stored would fail the
    // check.
    engine::UserDefault::shared().reload();
    EXPECT_TRUE(engine::UserDefault::shared().getBoolForKey("music_enable", false)) << "stored and flushed";
}

TEST_F(SoundHelperTest, MusicOnWithNothingLoadedStartsTheNamedMusic) {
    helper_->updateMusicState("home.mp3");  // off, nothing was playing
    EXPECT_TRUE(takeCalls().empty());
    helper_->updateMusicState("home.mp3");
    // With no paused track to resume, switching on has to start the named one from the beginning.
    EXPECT_EQ(takeCalls(), (Calls{"stop music", "music home.mp3 loop"}));
    helper_->playBackgroundMusic("home.mp3");
    EXPECT_TRUE(takeCalls().empty()) << "the started music counts as the current one";
}

TEST_F(SoundHelperTest, EffectsPlayOnceAtUnitSettingsAndStopWhenSwitchedOff) {
    helper_->play("click.mp3");
    EXPECT_EQ(takeCalls(), (Calls{"effect click.mp3 pitch=1 pan=0 gain=1"}));
    EXPECT_FALSE(helper_->updateEffectState());
    EXPECT_EQ(takeCalls(), (Calls{"stop effects"}));
    helper_->play("click.mp3");
    EXPECT_TRUE(takeCalls().empty());
    engine::UserDefault::shared().reload();
    EXPECT_FALSE(engine::UserDefault::shared().getBoolForKey("sfx_enable", true));
    EXPECT_TRUE(helper_->updateEffectState());
    EXPECT_TRUE(takeCalls().empty()) << "switching on starts nothing";
}

TEST_F(SoundHelperTest, PauseAndStopFollowTheRules) {
    helper_->playBackgroundMusic("home.mp3");
    takeCalls();
    helper_->pause("home.mp3");
    // The paused track must survive this call, because the resume below still has to find it.
    helper_->stop("home.mp3");
    EXPECT_EQ(takeCalls(), (Calls{"pause music"})) << "stop does nothing";
    helper_->resume("home.mp3");
    EXPECT_EQ(takeCalls(), (Calls{"resume music"}));
    helper_->vibrateSmall();
    // The recorded value is the length in milliseconds, from one single call.
    EXPECT_EQ(vibrations_, (std::vector<int>{50}));
}
