// Vibration on the desktop: a rumble on the first SDL haptic device (a game pad, for example)
// when the build has SDL and such a device exists, otherwise a log line per request.
#pragma once

namespace desktophost {

class DesktopHaptics {
public:
    ~DesktopHaptics();

    // `useDevices` false keeps to the log line (tests, machines where probing input devices is
    // unwanted). Returns whether a device will rumble.
    bool open(bool useDevices);
    void vibrate(int milliseconds);
    void close();

    bool hasDevice() const { return device_ != nullptr; }

private:
    void* device_ = nullptr;
    bool subsystemStarted_ = false;
};

}  // namespace desktophost
