// Sound effects, background music and the player's three switches (effects, music, vibration),
// kept in the user-default store. One instance for the program.
#pragma once

#include <functional>
#include <string>

class SoundHelper {
public:
    // Created on first use, never destroyed.
    static SoundHelper* shared();

    // Both read the three switches from the store.
    void initialize();
    void update();

    void play(const std::string& name);
    void playBackgroundMusic(const std::string& name);
    void pause(const std::string& name);
    void resume(const std::string& name);
    void stop(const std::string& name);

    // Each toggles its switch, stores it and returns the new value.
    bool updateEffectState();
    bool updateMusicState(const std::string& name);
    void vibrateSmall();

    // The host's vibration call (milliseconds); the host bridge installs it. Unset, the
    // request is only logged.
    using Vibrator = std::function<void(int milliseconds)>;
    static void setVibrator(Vibrator vibrator);

    bool sfxEnabled = true;
    bool musicEnabled = true;
    bool vibrateEnabled = true;
    std::string currentMusic;

private:
    SoundHelper() = default;
    void startMusic(const std::string& name);
    std::string __normalizePath(const std::string& name);
};
